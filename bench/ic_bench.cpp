// Simulation steps of the analogue ICs: the 555 astable flashing a lamp
// and an op-amp relaxation oscillator (op-amp, three resistors and a
// capacitor), whose three model stages add transition passes. Accepted
// steps per second and solve passes per step, over whole periods.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "core/circuit.h"
#include "core/class_links.h"
#include "core/design_file.h"
#include "platform/services.h"
#include "step_measure.h"
#include "support/electronic/ic_designs.h"

namespace {

constexpr double kRate = 1000.0;

struct Circuit {
    const char* name;
    std::function<std::unique_ptr<CCircuit>()> build;
};

const Circuit kCircuits[] = {
    // About 0.68 s a period.
    {"555-astable", [] { return BuildAstable(1000.0, 10000.0, 47e-6, kRate); }},
    // About 22 ms a period (2 RC ln 3).
    {"opamp-relaxation", [] { return BuildOpampRelaxation(1e-6, kRate * 10.0); }},
};

void Steps(benchmark::State& state, const Circuit& c) {
    UiService quiet;
    ServiceScope scope(&quiet);
    auto made = c.build();
    const std::vector<uint8_t> bytes = SaveDesignToBytes(*made);
    DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
    if (!loaded.design) {
        state.SkipWithError("cannot make the design");
        return;
    }
    step_measure::MeasureSteps(state, *loaded.design);
}

const bool registered = [] {
    LinkElectronicClasses();
    for (const Circuit& c : kCircuits)
        benchmark::RegisterBenchmark((std::string("Step/") + c.name).c_str(), Steps, c)->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
