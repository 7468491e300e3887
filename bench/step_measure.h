// What the step benchmarks share: measuring accepted steps of a running
// design, running a transient deck in ngspice and reading its statistics,
// and reporting the two side by side.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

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

// Runs a deck whose control block ends with "rusage all". With a model
// library, the library is written beside the deck as `libraryName` and
// ngspice reads the deck in its PSpice mode, as the program's netlists ask.
inline NgspiceTimes RunNgspiceTransient(const std::string& deck, std::string_view library = {},
                                        const char* libraryName = "") {
    NgspiceTimes t;
    spicecheck::TempDir dir;
    {
        std::ofstream out(dir.Path() / "deck.cir", std::ios::binary);
        out << deck;
    }
    std::vector<std::string> args = {"ngspice", "-b", "deck.cir"};
    if (!library.empty()) {
        std::ofstream(dir.Path() / libraryName, std::ios::binary) << library;
        args = {"ngspice", "-D", "ngbehavior=ps", "-b", "deck.cir"};
    }
    const auto t0 = std::chrono::steady_clock::now();
    const spicecheck::ProcessResult p = spicecheck::RunProcess(args, dir.Path());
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

// The transient of `steps` steps of 1 / rate, the step held fixed and the
// integration backward Euler (gear of order 1, as the program steps), with
// run statistics at the end: the lines that go before a deck's ".end".
inline std::string TransientControl(double rate, int steps, bool fromZero = true) {
    const double dt = 1.0 / rate;
    char line[160];
    std::snprintf(line, sizeof line, "tran %.17g %.17g 0 %.17g%s\n", dt, dt * steps, dt, fromZero ? " uic" : "");
    return std::string(".options acct method=gear maxord=1\n.control\n") + line + "rusage all\n.endc\n";
}

// The deck with its operating-point line (if any) taken out and the
// control lines put before its last ".end" (in either case).
inline std::string WithControl(std::string deck, const std::string& control) {
    // The start of the last line that reads ".end" (not ".ends", ".endc").
    size_t end = std::string::npos;
    for (size_t at = 0; at < deck.size();) {
        size_t eol = deck.find('\n', at);
        if (eol == std::string::npos) eol = deck.size();
        std::string line = deck.substr(at, eol - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        for (char& ch : line) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (line == ".end") end = at;
        if (line == ".op") {
            deck.erase(at, eol + 1 - at);
            continue;
        }
        at = eol + 1;
    }
    if (end == std::string::npos) return deck + control + ".end\n";
    deck.insert(end, control);
    return deck;
}

// Steps the design until `steps` steps are accepted (or a step is
// refused `steps` times in a row); answers the wall time they took, and
// the accepted steps and solve passes.
struct OurRun {
    double seconds = 0.0;
    int64_t accepted = 0;
    int64_t passes = 0;
};
inline OurRun RunOurs(CCircuit& design, int steps) {
    HeadlessRun run(design);
    OurRun r;
    const auto t0 = std::chrono::steady_clock::now();
    while (r.accepted < steps) {
        // One step at a time so that every accepted step's passes count.
        if (run.Run(1) != 1) break;
        ++r.accepted;
        r.passes += design.GetLastStepPasses();
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r;
}

// Our step's own figures: accepted steps per second, solve passes per
// accepted step and the time of one pass.
inline void ReportOurs(benchmark::State& state, const OurRun& ours) {
    const double seconds = std::max(ours.seconds, 1e-9);
    state.counters["ours_steps/s"] = static_cast<double>(ours.accepted) / seconds;
    state.counters["solves/step"] =
        ours.accepted ? static_cast<double>(ours.passes) / static_cast<double>(ours.accepted) : 0.0;
    state.counters["us/pass"] = ours.passes ? 1e6 * seconds / static_cast<double>(ours.passes) : 0.0;
}

// Runs `steps` steps of the design and the deck in ngspice (the same
// simulated time), and reports both rates and the ratio of ngspice's
// analysis time to ours (above 1: we are faster). ngspice may take more
// time points than our steps (at logic edges, or where it cuts its step):
// its rate is our steps over its time, and its points are shown apart.
inline void CompareWithNgspice(benchmark::State& state, CCircuit& design, const std::string& deck, int steps,
                               std::string_view library = {}, const char* libraryName = "") {
    const OurRun ours = RunOurs(design, steps);
    if (ours.accepted < steps) {
        state.SkipWithError("the design refused its steps");
        return;
    }
    const NgspiceTimes ng = RunNgspiceTransient(deck, library, libraryName);
    if (!ng.error.empty()) {
        state.SkipWithError(ng.error.c_str());
        return;
    }
    state.SetIterationTime(ours.seconds);
    ReportOurs(state, ours);
    // ngspice reports its analysis time in milliseconds: at least one.
    const double theirs = std::max(ng.analysisSeconds, 1e-3);
    state.counters["ngspice_steps/s"] = steps / theirs;
    state.counters["ngspice_points"] = ng.accepted;
    state.counters["ratio"] = theirs / std::max(ours.seconds, 1e-9);
    state.counters["ngspice_process_s"] = ng.processSeconds;
}

}  // namespace step_measure
