// What the step benchmarks share: measuring accepted steps of a running
// design, running a transient deck in ngspice and reading its statistics,
// and reporting the two side by side.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <string_view>

#include "core/circuit.h"
#include "core/headless_run.h"
#include "core/solver/matrix.h"
#include "tests/core/solver/spice_network.h"

namespace step_measure {

// Accepted steps per second, solve passes per step and the solver's
// unknowns of a design run headless (past its first steps, whose models
// still switch).
inline void MeasureSteps(benchmark::State& state, CCircuit& design) {
    HeadlessRun run(design);
    run.Run(20);
    int64_t accepted = 0, passes = 0;
    for (auto _ : state) {
        accepted += design.Step() ? 1 : 0;
        passes += design.GetLastStepPasses();
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(accepted), benchmark::Counter::kIsRate);
    state.counters["solves/step"] = accepted ? static_cast<double>(passes) / static_cast<double>(accepted) : 0.0;
    state.counters["unknowns"] = static_cast<double>(design.GetSolver().GetUntiedCount());
}

struct NgspiceTimes {
    double analysisSeconds = -1.0;
    double accepted = -1.0;
    double processSeconds = 0.0;
    std::string error;
};

inline double StatOf(const std::string& out, std::string_view key) {
    const size_t at = out.find(key);
    if (at == std::string::npos) return -1.0;
    const size_t eol = out.find('\n', at);
    return spicecheck::detail::ParseDouble(std::string_view(out).substr(at + key.size(), eol - at - key.size()))
        .value_or(-1.0);
}

// Runs a deck whose control block ends with "rusage all".
inline NgspiceTimes RunNgspiceTransient(const std::string& deck) {
    NgspiceTimes t;
    spicecheck::TempDir dir;
    {
        std::ofstream out(dir.Path() / "deck.cir", std::ios::binary);
        out << deck;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const spicecheck::ProcessResult p = spicecheck::RunProcess({"ngspice", "-b", "deck.cir"}, dir.Path());
    t.processSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!p.started) {
        t.error = "ngspice could not be started";
        return t;
    }
    t.analysisSeconds = StatOf(p.output, "Transient analysis time =");
    t.accepted = StatOf(p.output, "Accepted timepoints =");
    if (t.analysisSeconds < 0 || t.accepted < 0) t.error = "no run statistics from ngspice:\n" + p.output;
    return t;
}

// Runs `steps` steps of the design and the deck in ngspice, and reports
// both rates and their ratio (above 1: we are faster).
inline void CompareWithNgspice(benchmark::State& state, CCircuit& design, const std::string& deck, int steps) {
    HeadlessRun run(design);
    const auto t0 = std::chrono::steady_clock::now();
    const int accepted = run.Run(steps);
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const NgspiceTimes ng = RunNgspiceTransient(deck);
    if (!ng.error.empty()) {
        state.SkipWithError(ng.error.c_str());
        return;
    }
    state.SetIterationTime(ours);
    const double oursRate = accepted / ours;
    // ngspice reports its analysis time in milliseconds: at least one.
    const double theirRate = ng.accepted / std::max(ng.analysisSeconds, 1e-3);
    state.counters["ours_steps/s"] = oursRate;
    state.counters["ngspice_steps/s"] = theirRate;
    state.counters["ngspice_points"] = ng.accepted;
    state.counters["ratio"] = oursRate / theirRate;
    state.counters["ngspice_process_s"] = ng.processSeconds;
}

}  // namespace step_measure
