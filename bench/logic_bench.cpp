// Simulation steps of logic parts: a clock driving a chain of 64 inverters,
// and a ripple chain of eight binary counters whose outputs drive logic
// indicators; each beside a resistor grid with as many unknowns. Accepted
// steps per second and solve passes per step.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/circuit.h"
#include "core/design_file.h"
#include "core/headless_run.h"
#include "core/solver/matrix.h"
#include "platform/services.h"
#include "step_measure.h"
#include "support/core/step_designs.h"
#include "support/electronic/logic_designs.h"

namespace {

// The design saved through the program's save path and loaded again.
std::unique_ptr<CCircuit> Reloaded(std::unique_ptr<CCircuit> made) {
    const std::vector<uint8_t> bytes = SaveDesignToBytes(*made);
    DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
    return std::move(loaded.design);
}

// The unknowns of a design's solver after a few steps.
int UnknownsOf(const std::function<std::unique_ptr<CCircuit>()>& build) {
    auto design = Reloaded(build());
    if (!design) return 0;
    HeadlessRun run(*design);
    run.Run(2);
    return static_cast<int>(design->GetSolver().GetUntiedCount());
}

void Logic(benchmark::State& state, const std::function<std::unique_ptr<CCircuit>()>& build) {
    UiService quiet;
    ServiceScope scope(&quiet);
    auto design = Reloaded(build());
    if (!design) {
        state.SkipWithError("cannot make the design");
        return;
    }
    step_measure::MeasureSteps(state, *design);
}

// A resistor grid with about as many unknowns as the logic design.
void Grid(benchmark::State& state, const std::function<std::unique_ptr<CCircuit>()>& build) {
    UiService quiet;
    ServiceScope scope(&quiet);
    const int n = UnknownsOf(build);
    auto design = MakeStepDesign("grid", n + 1);
    if (!design) {
        state.SkipWithError("cannot make the grid");
        return;
    }
    step_measure::MeasureSteps(state, *design);
}

const std::function<std::unique_ptr<CCircuit>()> kInverters = [] { return BuildInverterChain(64); };
const std::function<std::unique_ptr<CCircuit>()> kCounters = [] { return BuildCounterRipple(8); };

BENCHMARK_CAPTURE(Logic, inverter_chain_64, kInverters);
BENCHMARK_CAPTURE(Grid, grid_like_inverter_chain_64, kInverters);
BENCHMARK_CAPTURE(Logic, counter_ripple_8, kCounters);
BENCHMARK_CAPTURE(Grid, grid_like_counter_ripple_8, kCounters);

}  // namespace

BENCHMARK_MAIN();
