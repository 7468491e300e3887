// Probe recording: four probes of three quantities each (voltage, current
// and power) sample at every accepted step while a scope records. Measured
// as the design's recording pass, which runs once per step and calls every
// probe, and as one probe's RecordSample alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/circuit.h"
#include "core/headless_run.h"
#include "instruments/probe.h"
#include "platform/services.h"
#include "measured_part.h"

namespace {

void BM_RecordFourProbesOfThreeQuantities(benchmark::State& state) {
    FourProbes f;
    for (CProbe* p : f.probes)
        if (!p || p->PlaneCount() != 3) state.SkipWithError("the probes did not attach");
    for (auto _ : state) {
        f.design->RecordSamples();
        benchmark::DoNotOptimize(f.design->samplesRecorded);
    }
    state.SetItemsProcessed(state.iterations() * 4 * 3);
}
BENCHMARK(BM_RecordFourProbesOfThreeQuantities);

void BM_RecordSampleOneProbe(benchmark::State& state) {
    FourProbes f;
    CProbe* p = f.probes[0];
    if (!p) state.SkipWithError("the probe did not attach");
    int i = 0;
    for (auto _ : state) {
        p->RecordSample(i);
        if (++i == CProbe::kRingSize) i = 0;
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_RecordSampleOneProbe);

}  // namespace

BENCHMARK_MAIN();
