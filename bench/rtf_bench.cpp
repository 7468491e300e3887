// Reading and rewriting rich-text blocks of growing size: the work must grow
// linearly with the block (deeply nested, table-heavy and escape-heavy text
// included).
#include <benchmark/benchmark.h>

#include <string>

#include "text/rtf/rich_text_layout.h"
#include "text/rtf/rtf_reader.h"
#include "text/rtf/rtf_rewrite.h"
#include "text/rtf/rtf_writer.h"

namespace {

// The header opens the outer group and the return closes it, so the braces balance for every
// count, and zero paragraphs still gives a header-only block. Each paragraph appends the same
// text, so the size grows linearly with the count.
std::string Sample(int64_t paragraphs) {
    std::string rtf =
        R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil Symbol;}}{\colortbl ;\red255\green0\blue0;})";
    for (int64_t i = 0; i < paragraphs; ++i)
        rtf += R"(\pard\qc\plain\f0\fs20 Text \b bold\b0  {\i italic} \\fs20 \{x\} caf\'e9 \u937?\f1 W\cf1 r\cell\par)";
    return rtf + "}";
}

// All groups open before the first one closes, so the reader meets depth + 1 open groups at once:
// Nested(2) gives {\rtf1 {\b x{\b x}}}.
std::string Nested(int64_t depth) {
    std::string rtf = "{\\rtf1 ";
    for (int64_t i = 0; i < depth; ++i) rtf += "{\\b x";
    for (int64_t i = 0; i < depth; ++i) rtf += "}";
    return rtf + "}";
}

void BM_ReadRtf(benchmark::State& state) {
    const std::string rtf = Sample(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(ReadRtf(rtf));
    // The block is built once before the loop, so its size times the iterations is the number of
    // bytes read.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rtf.size()));
    state.SetComplexityN(state.range(0));
}
// Runs 16, 64, 256, 1024, 4096 and 16384 paragraphs, and fits the times to a linear curve.
BENCHMARK(BM_ReadRtf)->RangeMultiplier(4)->Range(16, 16384)->Complexity(benchmark::oN);

void BM_ReadDeeplyNested(benchmark::State& state) {
    const std::string rtf = Nested(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(ReadRtf(rtf));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadDeeplyNested)->RangeMultiplier(4)->Range(64, 65536)->Complexity(benchmark::oN);

void BM_WriteRtf(benchmark::State& state) {
    // Parsed outside the loop, so that only writing is timed.
    const RichTextDocument doc = ReadRtf(Sample(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(WriteRtf(doc));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteRtf)->RangeMultiplier(4)->Range(16, 16384)->Complexity(benchmark::oN);

// Both rewrites start from the same unchanged text, so the fitted time is their sum.
void BM_Rewrites(benchmark::State& state) {
    const std::string rtf = Sample(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScaleRtfFontSizes(rtf, 1.28));
        benchmark::DoNotOptimize(FixSymbolFontCharset(rtf));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Rewrites)->RangeMultiplier(4)->Range(16, 16384)->Complexity(benchmark::oN);

void BM_LayoutFit(benchmark::State& state) {
    const RichTextDocument doc = ReadRtf(Sample(state.range(0)));
    // The rectangle stays 200 by 60 while the text grows sixteenfold between the two sizes.
    for (auto _ : state) benchmark::DoNotOptimize(LayoutRichText(nullptr, doc, CRect(0, 0, 200, 60), RichTextDefaults{}, false));
}
BENCHMARK(BM_LayoutFit)->Arg(4)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
