// Simulation steps of generated designs of the test-only step components:
// accepted steps per second for RC ladders and resistor grids of 10 to 2000
// nodes and a chain of 50 diodes; the same circuits in ngspice's transient
// analysis with its step held to ours (1 / rate) over the same number of
// steps; and the whole vexo-bench process on the 500-node grid.
//
// The comparison benchmarks (Versus/...) report ours and ngspice's steps
// per second and their ratio (above 1: we are faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "core/circuit.h"
#include "core/design_file.h"
#include "core/headless_run.h"
#include "platform/services.h"
#include "step_measure.h"
#include "support/core/step_components.h"
#include "support/core/step_designs.h"
#include "tests/core/solver/spice_network.h"

namespace {

constexpr double kRate = 1000.0;

struct Design {
    std::string kind;
    int n;
};

// A generated design, saved through the program's save path and loaded
// again, as the tool and the program would meet it.
std::unique_ptr<CCircuit> LoadGenerated(const Design& d, std::string* savedPath = nullptr,
                                        const std::filesystem::path& dir = {}) {
    auto made = MakeStepDesign(d.kind, d.n, kRate);
    if (!made) return nullptr;
    spicecheck::TempDir scratch;
    const std::filesystem::path folder = dir.empty() ? scratch.Path() : dir;
    const std::string path = (folder / (d.kind + std::to_string(d.n) + ".wzn")).string();
    if (!SaveDesignFile(*made, path)) return nullptr;
    if (savedPath) *savedPath = path;
    DesignLoadResult loaded = LoadDesignFile(path);
    return std::move(loaded.design);
}

void Steps(benchmark::State& state, Design d) {
    UiService quiet;
    ServiceScope scope(&quiet);
    auto design = LoadGenerated(d);
    if (!design) {
        state.SkipWithError("cannot make the design");
        return;
    }
    step_measure::MeasureSteps(state, *design);
}

// Numbering the nets for the solver when a run starts.
void OrderNodes(benchmark::State& state, Design d) {
    UiService quiet;
    ServiceScope scope(&quiet);
    for (auto _ : state) {
        state.PauseTiming();
        auto design = MakeStepDesign(d.kind, d.n, kRate);
        state.ResumeTiming();
        benchmark::DoNotOptimize(design->OrderNodes());
        state.PauseTiming();
        design.reset();
        state.ResumeTiming();
    }
}

// Ours and ngspice's steps per second over the same number of steps of
// the same circuit and the same fixed step.
void Versus(benchmark::State& state, Design d, int steps) {
    UiService quiet;
    ServiceScope scope(&quiet);
    for (auto _ : state) {
        auto design = LoadGenerated(d);
        if (!design) {
            state.SkipWithError("cannot make the design");
            return;
        }
        step_measure::CompareWithNgspice(state, *design, SpiceTransientDeck(*design, kRate, steps), steps);
    }
}

// The whole tool process: load the 500-node grid, 1000 steps, print.
void ToolProcess(benchmark::State& state) {
    UiService quiet;
    ServiceScope scope(&quiet);
    spicecheck::TempDir dir;
    std::string path;
    if (!LoadGenerated({"grid", 500}, &path, dir.Path())) {
        state.SkipWithError("cannot make the design");
        return;
    }
    const std::string tool = std::string(VEXO_TOOLS_DIR) + "/vexo-bench";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const spicecheck::ProcessResult p = spicecheck::RunProcess({tool, path, "--steps", "1000"}, dir.Path());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (!p.started || p.exitCode != 0) {
            state.SkipWithError(("vexo-bench failed:\n" + p.output).c_str());
            return;
        }
    }
}

const Design kDesigns[] = {
    {"rc", 10},     {"rc", 100},     {"rc", 500},     {"rc", 2000},     {"grid", 10},
    {"grid", 100},  {"grid", 500},   {"grid", 2000},  {"diodes", 50},
};

// Enough steps that ngspice's millisecond clock measures something.
int StepsFor(const Design& d) {
    if (d.n <= 10) return 50000;
    if (d.n <= 100) return 10000;
    if (d.n <= 500) return 2000;
    return 1000;
}

const bool registered = [] {
    LinkStepComponentClasses();
    for (const Design& d : kDesigns) {
        const std::string name = d.kind + "/" + std::to_string(d.n);
        benchmark::RegisterBenchmark(("Step/" + name).c_str(), Steps, d)->Unit(benchmark::kMicrosecond);
    }
    for (const Design& d : kDesigns) {
        const std::string name = d.kind + "/" + std::to_string(d.n);
        benchmark::RegisterBenchmark(("Versus/" + name).c_str(), Versus, d, StepsFor(d))
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    for (const Design& d : {Design{"rc", 2000}, Design{"grid", 2000}})
        benchmark::RegisterBenchmark(("OrderNodes/" + d.kind + "/" + std::to_string(d.n)).c_str(), OrderNodes, d)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ToolProcess/grid500/steps1000", ToolProcess)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
