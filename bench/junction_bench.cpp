// Simulation steps of junction devices and transistors: a ladder of 50 NPN
// inverter stages and a chain of 100 diodes with resistors. Accepted steps
// per second and solve passes per step; then the same circuits (the SPICE
// deck of the outside checks, whose models fit the piecewise-linear
// junctions) in ngspice's transient analysis with its step held to ours
// (1 / rate) over the same number of steps.
//
// The comparison benchmarks (Versus/...) report ours and ngspice's steps
// per second and their ratio (above 1: we are faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "core/class_links.h"
#include "core/circuit.h"
#include "core/design_file.h"
#include "core/headless_run.h"
#include "core/solver/matrix.h"
#include "platform/services.h"
#include "step_measure.h"
#include "support/electronic/electronic_designs.h"
#include "support/electronic/junction_designs.h"
#include "tests/core/solver/spice_network.h"

namespace {

constexpr double kRate = 1000.0;
constexpr int kSteps = 2000;

struct Circuit {
    const char* name;
    std::function<std::unique_ptr<CCircuit>()> build;
};

const Circuit kCircuits[] = {
    {"npn-ladder/50", [] { return BuildInverterLadder(50); }},
    {"diode-chain/100", [] { return BuildDiodeChain(100); }},
};

// The design saved through the program's save path and loaded again.
std::unique_ptr<CCircuit> Reloaded(const Circuit& c) {
    auto made = c.build();
    const std::vector<uint8_t> bytes = SaveDesignToBytes(*made);
    DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
    return std::move(loaded.design);
}

void Steps(benchmark::State& state, const Circuit& c) {
    UiService quiet;
    ServiceScope scope(&quiet);
    auto design = Reloaded(c);
    if (!design) {
        state.SkipWithError("cannot make the design");
        return;
    }
    step_measure::MeasureSteps(state, *design);
}

// The operating-point deck turned into a fixed-step transient.
std::string TransientDeck(CCircuit& design) {
    return step_measure::WithControl(ElectronicSpiceDeck(design, nullptr),
                                     step_measure::TransientControl(kRate, kSteps, false));
}

void Versus(benchmark::State& state, const Circuit& c) {
    UiService quiet;
    ServiceScope scope(&quiet);
    for (auto _ : state) {
        auto design = Reloaded(c);
        if (!design) {
            state.SkipWithError("cannot make the design");
            return;
        }
        step_measure::CompareWithNgspice(state, *design, TransientDeck(*design), kSteps);
    }
}

const bool registered = [] {
    LinkElectronicClasses();
    for (const Circuit& c : kCircuits)
        benchmark::RegisterBenchmark((std::string("Step/") + c.name).c_str(), Steps, c)->Unit(benchmark::kMicrosecond);
    for (const Circuit& c : kCircuits)
        benchmark::RegisterBenchmark((std::string("Versus/") + c.name).c_str(), Versus, c)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
