// Simulation steps of mechanical assemblies: the shipped example (a
// constant speed motor turning two coupled flywheels), the chain and gears
// example, and trains of 10 to 1000 meshing cog pairs on one shaft line
// between a motor and a flywheel. Each pair ties its two shafts by a ratio
// link, so a whole train keeps one unknown: the counters show it.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/circuit.h"
#include "platform/services.h"
#include "step_measure.h"
#include "support/mechanical/mechanical_designs.h"

namespace {

void Assembly(benchmark::State& state, std::unique_ptr<CCircuit> (*build)()) {
    UiService quiet;
    ServiceScope scope(&quiet);
    auto design = build();
    step_measure::MeasureSteps(state, *design);
}

std::unique_ptr<CCircuit> FlywheelCoupling() { return BuildFlywheelCoupling(); }
std::unique_ptr<CCircuit> ChainAndGears() { return BuildChainAndGears(); }

void CogTrain(benchmark::State& state) {
    UiService quiet;
    ServiceScope scope(&quiet);
    auto design = BuildCogTrain(static_cast<int>(state.range(0)));
    step_measure::MeasureSteps(state, *design);
}

}  // namespace

BENCHMARK_CAPTURE(Assembly, FlywheelCoupling, &FlywheelCoupling)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Assembly, ChainAndGears, &ChainAndGears)->Unit(benchmark::kMicrosecond);
BENCHMARK(CogTrain)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
