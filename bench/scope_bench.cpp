// The scope view's model: a new sample with four probe curves on two
// traces (points buffered, handed to the graph every 50 samples as the
// timers do), and drawing the graph with a curve of 9999 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/circuit.h"
#include "core/headless_run.h"
#include "graphics/bitmap.h"
#include "instruments/graph_model.h"
#include "instruments/probe.h"
#include "instruments/quantities.h"
#include "instruments/scope.h"
#include "platform/services.h"
#include "measured_part.h"

namespace {

// The four probes with a scope bound to their design, both traces on.
struct ScopeOnFourProbes : FourProbes {
    ScopeOnFourProbes() {
        // Every ring filled, so that each step has its samples.
        for (int i = 0; i < CProbe::kRingSize; ++i) design->RecordSamples();
        host.scopeRecording = false;
        scope.Create(nullptr);
        CScopeToolbar& s = design->GetScopeSettings();
        for (int t = 0; t < 2; ++t) {
            s.Trace(t).enabled = 1;
            s.Trace(t).xMaximum.SetMantissa(1e6, 4);
            s.Trace(t).yQuantity = t == 0 ? kQuantityVoltage : kQuantityCurrent;
        }
        scope.Bind(design.get());
        scope.StartRefreshTimer();
    }
    CScope scope;
};

void BM_OnNewSampleFourCurvesTwoTraces(benchmark::State& state) {
    ScopeOnFourProbes f;
    // Binding reset the time base: the rings hold their values, but count
    // as recorded again.
    f.design->samplesRecorded = CProbe::kRingSize;
    int step = 0;
    for (auto _ : state) {
        if (++step > 9000) step = 1;
        f.scope.OnNewSample(step);
        if (step % 50 == 0) {
            state.PauseTiming();
            // The graph would otherwise grow without end.
            if (step == 9000) {
                f.scope.Graph()->ClearTrace(0);
                f.scope.Graph()->ClearTrace(1);
            }
            state.ResumeTiming();
            f.scope.FlushAll();
        }
    }
    if (!f.scope.IsRecording() || (f.scope.Model()->Curve(0, 0).x.empty() && state.iterations() > 100))
        state.SkipWithError("no points reached the graph");
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_OnNewSampleFourCurvesTwoTraces);

void BM_DrawA9999PointCurve(benchmark::State& state) {
    CGraphModel m;
    m.SetPlotSize(800, 400);
    m.SetRanges(0, 0, 10, -1.2, 1.2);
    m.SetXGrid(0, 0.4, 5, true, true);
    m.SetYGrid(0, 0.1, 5, true, true);
    std::vector<double> x, y;
    for (int i = 0; i < 9999; ++i) {
        x.push_back(i / 999.9);
        y.push_back(std::sin(i / 100.0));
    }
    m.AppendPoints(0, 0, x, y);
    CBitmap out;
    for (auto _ : state) {
        m.Render(out);
        benchmark::DoNotOptimize(out.Row(0));
    }
    state.SetItemsProcessed(state.iterations() * 9999);
}
BENCHMARK(BM_DrawA9999PointCurve);

}  // namespace

BENCHMARK_MAIN();
