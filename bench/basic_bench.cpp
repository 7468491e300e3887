// BASIC program generation of one flowchart: each walk step collects the
// design's blocks afresh and searches the visited list and the labels
// linearly. A chain of 75, 150 and 300 blocks: an output, a wait, an
// add-one and a decision waiting on itself (its side exit wired back to its
// entry), repeated, then a stop.
#include <benchmark/benchmark.h>

#include <string>

#include "core/circuit.h"
#include "platform/services.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_decision.h"
#include "programming/flowchart/flow_output.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_variables.h"
#include "support/flowchart/flowchart_designs.h"

namespace {

void GenerateProgram(benchmark::State& state) {
    UiService quiet;
    ServiceScope scope(&quiet);
    auto design = NewElectronicDesign();
    design->SetProgramLanguage("BASIC (STAMP)");
    FlowchartLayout layout(*design);
    CFlowStart* start = layout.Head(new CFlowStart, CPoint(200, 100));
    int blocks = 1;
    for (int k = 0; blocks + 4 < state.range(0); ++k, blocks += 4) {
        auto* out = layout.Next(new CFlowOutput);
        out->pinName = "Output" + std::to_string(k % 8);
        out->UpdateCaption();
        layout.Next(new CFlowWait);
        layout.Next(new CFlowIncrement)->name = "n" + std::to_string(k % 10);
        auto* d = layout.Next(new CFlowDecision);
        d->inputLabel = "Input" + std::to_string(k % 8);
        d->UpdateCaption();
        const CPoint entry = ElectronicLayout::FarEnd(*d, 0);
        const CPoint side = ElectronicLayout::FarEnd(*d, 2);
        layout.Layout().Path({side, CPoint(side.x + 24, side.y), CPoint(side.x + 24, entry.y), entry});
    }
    layout.Next(new CFlowStop);
    std::string program;
    if (start->GenerateProgram(program) == 824) state.SkipWithError("the flowchart is not wired");
    for (auto _ : state) {
        start->GenerateProgram(program);
        benchmark::DoNotOptimize(program.data());
    }
    state.counters["blocks"] = static_cast<double>(blocks + 1);
    state.counters["bytes"] = static_cast<double>(program.size());
}

BENCHMARK(GenerateProgram)->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
