// The movie rasteriser painting a 550 x 400 buffer with 200 and 2,000
// mixed shapes (opaque, 50% alpha, gradients, strokes), anti-aliased and
// not, into 32-bit and 8-bit buffers. Items are pixels: items_per_second
// is the painted pixel rate.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/swf/swf_writer.h"
#include "swf/bit_buffer.h"
#include "swf/edges.h"
#include "swf/rasterizer.h"
#include "swf/timeline.h"

namespace {

using namespace swf;

constexpr int kWidth = 550;
constexpr int kHeight = 400;

// A movie of `count` shapes scattered over the frame (fixed seed).
gen::Movie MixedShapes(int count) {
    uint32_t state = 12345;
    // Takes bits 16 to 30 of the state, a value from 0 to 32767, and folds it into 0 to n - 1, so
    // n must be above zero. The state starts anew in each call of MixedShapes, so the first 200
    // shapes of a 2,000-shape movie are those of the 200-shape one.
    auto next = [&state](int n) {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF) % n;
    };
    gen::MovieWriter w(Rect{0, kWidth * 20, 0, kHeight * 20});
    for (int i = 0; i < count; ++i) {
        gen::ShapeBuilder s(true);
        const int size = 20 + next(100);
        // Positions and sizes are in twips, 20 to a pixel: a size of 50 pixels gives d = 1000.
        const int x = next(kWidth) * 20, y = next(kHeight) * 20, d = size * 20;
        const uint32_t colour = ColorWord(next(256), next(256), next(256));
        // A SWF gradient is defined on a square 32768 units wide around the origin. With a 16.16
        // scale of d * 2 it becomes d twips wide (2000 / 65536 * 32768 = 1000), and the
        // translation centres it on the shape.
        Matrix g = MatrixScale(d * 2, d * 2);
        g.tx = x + d / 2;
        g.ty = y + d / 2;
        switch (i % 5) {
            case 0: s.fills.push_back(gen::SolidFill(colour)); break;
            case 1: s.fills.push_back(gen::SolidFill((colour & 0xFFFFFF) | 0x80000000u)); break;
            case 2: s.fills.push_back(gen::GradientFill(0x10, g, {{0, colour}, {255, 0xFFFFFFFF}})); break;
            case 3: s.fills.push_back(gen::GradientFill(0x12, g, {{0, 0xFFFFFFFF}, {255, colour}})); break;
            // Widths of 20, 120 or 220 twips: 1, 6 or 11 pixels.
            default: s.lines.push_back({static_cast<uint16_t>(20 + 100 * next(3)), colour}); break;
        }
        s.MoveTo(x, y);
        if (i % 5 != 4) s.Fill1(1);
        if (i % 5 == 4) s.Line(1);
        s.CurveTo(x + d, y - d / 4, x + d, y + d / 2).LineTo(x + d / 2, y + d).CurveTo(x - d / 4, y + d, x, y);
        w.Tag(gen::kDefineShape3, gen::DefineShapeBody(static_cast<uint16_t>(i + 1), Rect{0, 20000, 0, 20000}, s));
    }
    w.ShowFrame();
    return w.Finish();
}

void PaintShapes(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool aa = state.range(1) != 0;
    const int depth = static_cast<int>(state.range(2));
    Screen().Reset();
    // Create is given no depth, so the screen's depth has to be set before the buffer is made.
    Screen().depth = depth;
    CBitBuffer buffer;
    buffer.Create(kWidth, kHeight);
    const gen::Movie movie = MixedShapes(count);
    Timeline timeline;
    timeline.AddData(movie.bytes.data(), movie.bytes.size());
    timeline.SeekFrame(0, false);
    Rasterizer r;
    r.Attach(buffer, Rect{0, kWidth, 0, kHeight}, aa);
    EdgePools pools;
    std::vector<EdgeTarget> targets;
    targets.reserve(static_cast<size_t>(count));
    ShapeEdgeBuilder builder;
    // Scales twips to raster units, one per pixel without anti-aliasing and four per pixel in each
    // direction with it: 20 twips become 1 or 4.
    const Matrix m = aa ? MatrixScale(kFixedOne / 5, kFixedOne / 5) : MatrixScale(kFixedOne / 20, kFixedOne / 20);
    for (int i = 0; i < count; ++i) {
        targets.push_back(pools.Target(aa, &r));
        if (Character* c = timeline.FindCharacter(static_cast<uint16_t>(i + 1))) {
            builder.BuildShape(targets.back(), &timeline, *c, m, CxIdentity(), nullptr);
        }
    }
    // The edges were built once above and are added again in each pass, so the timing covers
    // painting and not shape building.
    for (auto _ : state) {
        r.BeginPaint();
        for (EdgeTarget& t : targets) r.AddEdges(t.edges, t.fills, nullptr);
        r.Paint();
        benchmark::DoNotOptimize(buffer.Bitmap()->Row(0));
    }
    // A pass counts as 550 * 400 = 220,000 pixels whatever the number of shapes.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    for (EdgeTarget& t : targets) t.Release();
}

BENCHMARK(PaintShapes)
    ->ArgNames({"shapes", "aa", "depth"})
    ->ArgsProduct({{200, 2000}, {0, 1}, {32, 8}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
