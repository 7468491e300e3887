// Loads a design, runs simulation steps without a window and prints the
// node value and current of every component terminal: a tool for measuring
// and checking the simulation.
//
//   vexo-bench DESIGN [--steps N] [--rate R] [--trace CLASS:NUMBER:TERMINAL] [--probe-data] [--sound FILE]
//              [--node-order] [--whole-passes]
//
// N accepted steps are run (1 by default), at R steps per simulated second
// when given (else the design's own rate). The time the steps took goes to
// standard error; standard output gets one line per terminal of every
// component, in group and chain order:
//   class name, component number, terminal index, node, value, current
// separated by tabs, the numbers with 9 significant digits.
// With --trace, standard output gets instead one line per accepted step:
// the step number and the node value of that terminal of the component of
// that class and component number, separated by a tab.
// With --probe-data the run records as under a recording scope, and
// standard output gets instead the probe-data table of every quantity the
// probes measure (tab-separated, CR LF between rows, as the clipboard gets
// it), followed by a line end.
// With --sound the design records sound (as after "Record sound"), and the
// loudspeaker's sample is written to FILE as a WAV file after the steps.
// With --node-order the solver eliminates the unknowns in node order
// rather than in the order it chooses; with --whole-passes every solve pass
// of a step asks every part for its next model switch and solves the whole
// system, rather than only the blocks the pass changed (either for
// measuring one against the other: the output is the same).
// Exit codes: 0 all steps run, 1 the design could not be read, the terminal
// was not found or fewer steps were accepted, or the design has no
// loudspeaker or its sound file was not written, 2 usage, 3 standard output
// could not be written.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/circuit.h"
#include "core/component.h"
#include "core/design_file.h"
#include "core/headless_run.h"
#include "core/solver/matrix.h"
#include "core/terminal.h"
#include "instruments/probe.h"
#include "instruments/sound_sample.h"
#include "platform/tool_output.h"
#include "support/core/step_components.h"

namespace {

constexpr const char* kUsage =
    "usage: vexo-bench DESIGN [--steps N] [--rate R] [--trace CLASS:NUMBER:TERMINAL] [--probe-data] "
    "[--sound FILE] [--node-order] [--whole-passes]\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

template <class T>
bool Parse(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

struct TraceTarget {
    std::string className;
    unsigned number = 0;
    int terminal = 0;
};

// CLASS:NUMBER:TERMINAL.
bool ParseTrace(std::string_view text, TraceTarget& out) {
    const size_t a = text.find(':');
    const size_t b = a == std::string_view::npos ? a : text.find(':', a + 1);
    if (b == std::string_view::npos || a == 0) return false;
    out.className = std::string(text.substr(0, a));
    return Parse(text.substr(a + 1, b - a - 1), out.number) && Parse(text.substr(b + 1), out.terminal) &&
           out.terminal >= 0;
}

const CTerminal* FindTraced(CCircuit& design, const TraceTarget& target) {
    CPartIterator it(&design);
    while (CPart* p = it.Next()) {
        auto* c = dynamic_cast<CComponent*>(p);
        if (c && c->componentNumber == target.number && target.className == c->GetRuntimeClass()->m_lpszClassName)
            return c->GetTerminal(target.terminal);
    }
    return nullptr;
}

int Run(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    // The test-only step components can be named by the designs measured.
    LinkStepComponentClasses();
    std::string path;
    long steps = 1;
    double rate = 0.0;
    bool haveRate = false;
    bool tracing = false;
    bool probeData = false;
    bool nodeOrder = false;
    bool wholePasses = false;
    std::string soundPath;
    TraceTarget target;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--steps" && i + 1 < argc) {
            if (!Parse(std::string_view(argv[++i]), steps) || steps < 0) return Usage();
        } else if (a == "--rate" && i + 1 < argc) {
            if (!Parse(std::string_view(argv[++i]), rate) || !(rate > 0.0)) return Usage();
            haveRate = true;
        } else if (a == "--trace" && i + 1 < argc) {
            if (!ParseTrace(argv[++i], target)) return Usage();
            tracing = true;
        } else if (a == "--probe-data") {
            probeData = true;
        } else if (a == "--node-order") {
            nodeOrder = true;
        } else if (a == "--whole-passes") {
            wholePasses = true;
        } else if (a == "--sound" && i + 1 < argc) {
            soundPath = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else if (path.empty()) {
            path = a;
        } else {
            return Usage();
        }
    }
    if (path.empty()) return Usage();

    DesignLoadResult loaded = LoadDesignFile(path);
    if (!loaded.design) {
        std::fprintf(stderr, "vexo-bench: %s\n", loaded.error.c_str());
        return 1;
    }
    RaiseTestFault("steps");
    CCircuit& design = *loaded.design;
    if (haveRate) design.sampleRate = rate;
    if (nodeOrder) design.GetSolver().SetEliminationOrder(CMatrix::Order::kNodeOrder);
    if (wholePasses) design.SetPassScope(CCircuit::PassScope::kWholeDesign);

    const CTerminal* traced = nullptr;
    if (tracing && !(traced = FindTraced(design, target))) {
        std::fprintf(stderr, "vexo-bench: no terminal %d of %s %u\n", target.terminal, target.className.c_str(),
                     target.number);
        return 1;
    }

    if (tracing && probeData) return Usage();
    HeadlessRun run(design);
    run.GetHost().scopeRecording = probeData;
    CSoundSample* sound = nullptr;
    if (!soundPath.empty()) {
        auto* probe = dynamic_cast<CProbe*>(design.soundProbe);
        if (!probe || !probe->soundSample) {
            std::fprintf(stderr, "vexo-bench: the design has no loudspeaker\n");
            return 1;
        }
        sound = probe->soundSample;
        design.SetSoundRecording(1);
    }
    std::string out;
    const auto t0 = std::chrono::steady_clock::now();
    long accepted = 0;
    if (traced) {
        // One step at a time, the terminal's value after each.
        for (long s = 0; s < std::min<long>(steps, 1L << 30); ++s) {
            if (run.Run(1) != 1) break;
            ++accepted;
            out += fmt::format("{}\t{:.9g}\n", accepted, traced->Value());
        }
    } else if (steps > 0) {
        accepted = run.Run(static_cast<int>(std::min<long>(steps, 1L << 30)));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A sound that cannot be written fails the run: its one message (which
    // names the file) is the last word, with no measurement before it.
    if (sound) {
        std::string reason;
        if (!sound->SaveWavFile(soundPath, reason)) {
            std::fprintf(stderr, "vexo-bench: %s\n", reason.c_str());
            return 1;
        }
    }
    std::fprintf(stderr, "vexo-bench: %ld steps in %.6f s (%.1f steps/s)\n", accepted, seconds,
                 seconds > 0.0 ? static_cast<double>(accepted) / seconds : 0.0);
    if (probeData) out = design.BuildProbeDataText(design.MeasuredProbeQuantities()) + "\n";
    CPartIterator it(&design);
    while (CPart* p = it.Next()) {
        if (traced || probeData) break;
        auto* c = dynamic_cast<CComponent*>(p);
        if (!c) continue;
        const char* name = c->GetRuntimeClass()->m_lpszClassName;
        for (int t = 0; t < c->GetTerminalCount(); ++t) {
            const CTerminal* term = c->GetTerminal(t);
            out += fmt::format("{}\t{}\t{}\t{}\t{:.9g}\t{:.9g}\n", name, c->componentNumber, t, term->node, term->Value(),
                               term->Current());
        }
    }
    // A failed write is found when the output is checked at the end.
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (accepted < steps) {
        std::fprintf(stderr, "vexo-bench: only %ld of %ld steps were accepted\n", accepted, steps);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareToolOutput();
    return RunTool("vexo-bench", 1, 3, [&] { return Run(argc, argv); });
}
