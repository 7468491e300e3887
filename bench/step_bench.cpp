// Simulation steps of generated designs of the test-only step components:
// accepted steps per second for RC ladders and resistor grids of 10 to 2000
// nodes, diode chains of 10 to 1000 diodes and diode ladders fed from a
// rail (numbered by their edit history); the same circuits in
// ngspice's transient analysis with its step held to ours (1 / rate) over
// the same number of steps; the electronic parts themselves (a chain of
// logic gates, a ripple chain of counters, a ladder of NPN stages and a 555
// tone into a loudspeaker load) against the netlist the program writes for
// them; whether a design of about a hundred parts steps at audio rate in
// real time; a classroom design of 1,000 mixed parts at its own rate; and
// the whole vexo-bench process against the whole ngspice
// process on the same circuit, start-up apart.
//
// The comparison benchmarks (Versus/...) report ours and ngspice's steps
// per second, the ratio of ngspice's time to ours over the same simulated
// time (above 1: we are faster), our solve passes per step and the time of
// one pass. bench/step_table.sh runs them pinned and prints their medians.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/class_links.h"
#include "core/design_file.h"
#include "core/headless_run.h"
#include "core/solver/matrix.h"
#include "export/spice_netlist.h"
#include "platform/services.h"
#include "step_measure.h"
#include "support/core/step_components.h"
#include "support/core/step_designs.h"
#include "support/electronic/classroom_design.h"
#include "support/electronic/electronic_designs.h"
#include "support/electronic/junction_designs.h"
#include "support/electronic/logic_designs.h"
#include "support/electronic/sound_designs.h"
#include "tests/core/solver/spice_network.h"

namespace {

constexpr double kRate = 1000.0;

struct Design {
    std::string kind;
    int n;
};

// A generated design, saved through the program's save path and loaded
// again, as the tool and the program would meet it. A chain laid out
// longer than a design file's coordinates reach (rc/500 and more,
// diodes/1000) cannot be saved; where no file is asked for, it is stepped
// as built.
std::unique_ptr<CCircuit> LoadGenerated(const Design& d, std::string* savedPath = nullptr,
                                        const std::filesystem::path& dir = {}) {
    auto made = MakeStepDesign(d.kind, d.n, kRate);
    if (!made) return nullptr;
    spicecheck::TempDir scratch;
    const std::filesystem::path folder = dir.empty() ? scratch.Path() : dir;
    const std::string path = (folder / (d.kind + std::to_string(d.n) + ".wzn")).string();
    if (!SaveDesignFile(*made, path)) {
        if (savedPath) return nullptr;
        return made;
    }
    if (savedPath) *savedPath = path;
    DesignLoadResult loaded = LoadDesignFile(path);
    return std::move(loaded.design);
}

// STEP_BENCH_RANK_ONE=off|on|auto sets the solver's rank-one updates for
// the in-process rows (unset: the solver's default), so that both can be
// measured on the same build.
void ApplyRankOneSetting(CCircuit& design) {
    const char* v = std::getenv("STEP_BENCH_RANK_ONE");
    if (!v) return;
    const std::string mode = v;
    if (mode == "off") design.GetSolver().SetRankOneUpdates(CMatrix::RankOne::Off);
    else if (mode == "on") design.GetSolver().SetRankOneUpdates(CMatrix::RankOne::On);
    else if (mode == "auto") design.GetSolver().SetRankOneUpdates(CMatrix::RankOne::Automatic);
}

// STEP_BENCH_ORDER=node makes the solver eliminate in node order (unset or
// anything else: the order it chooses), in process and in the whole
// processes (vexo-bench --node-order), so that both can be measured on the
// same build.
bool NodeOrderAsked() {
    const char* v = std::getenv("STEP_BENCH_ORDER");
    return v && std::string(v) == "node";
}

void ApplyOrderSetting(CCircuit& design) {
    if (NodeOrderAsked()) design.GetSolver().SetEliminationOrder(CMatrix::Order::kNodeOrder);
}

// STEP_BENCH_PASSES=whole makes every solve pass of a step search every
// part and solve the whole system (unset or anything else: only what the
// pass changed), in process and in the whole processes (vexo-bench
// --whole-passes), so that both can be measured on the same build.
bool WholePassesAsked() {
    const char* v = std::getenv("STEP_BENCH_PASSES");
    return v && std::string(v) == "whole";
}

void ApplyPassSetting(CCircuit& design) {
    if (WholePassesAsked()) design.SetPassScope(CCircuit::PassScope::kWholeDesign);
}

// The envelope of the last analysed system in node order and in the order
// eliminated (entries of the factor storage).
void ReportEnvelope(benchmark::State& state, CCircuit& design) {
    state.counters["envelope_node"] = static_cast<double>(design.GetSolver().GetNodeOrderEnvelope());
    state.counters["envelope"] = static_cast<double>(design.GetSolver().GetEnvelope());
}

void Steps(benchmark::State& state, Design d) {
    UiService quiet;
    ServiceScope scope(&quiet);
    auto design = LoadGenerated(d);
    if (!design) {
        state.SkipWithError("cannot make the design");
        return;
    }
    ApplyRankOneSetting(*design);
    ApplyOrderSetting(*design);
    ApplyPassSetting(*design);
    step_measure::MeasureSteps(state, *design);
    ReportEnvelope(state, *design);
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
        ApplyRankOneSetting(*design);
        ApplyOrderSetting(*design);
        ApplyPassSetting(*design);
        step_measure::CompareWithNgspice(state, *design, SpiceTransientDeck(*design, kRate, steps), steps);
        ReportEnvelope(state, *design);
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

// Circuits of the electronic parts. Their reference in ngspice is the
// netlist the program exports (the gates and counters are the model
// library's digital parts behind level bridges, the 555 its behavioural
// subcircuit), except for the transistors: their deck is the one of the
// outside checks, whose junction models fit the program's piecewise-linear
// junctions (the exported netlist's default bipolar model does not).
enum class Reference { kExportedNetlist, kJunctionDeck };

struct PartCircuit {
    const char* name;
    std::function<std::unique_ptr<CCircuit>()> build;
    Reference reference;
    int steps;
};

const PartCircuit kPartCircuits[] = {
    // ngspice resolves every gate's 1 ns delay at each clock edge in time
    // points of its own (about 250 a step here): fewer steps keep its run
    // short.
    {"gate-chain/64", [] { return BuildInverterChain(64); }, Reference::kExportedNetlist, 400},
    {"counter-chain/8", [] { return BuildCounterRipple(8); }, Reference::kExportedNetlist, 5000},
    {"npn-stage/10", [] { return BuildInverterLadder(10); }, Reference::kJunctionDeck, 5000},
    {"npn-stage/50", [] { return BuildInverterLadder(50); }, Reference::kJunctionDeck, 2000},
    // A tenth of a second of the real-time sound design.
    {"555-tone/100", [] { return BuildAudioOscillator(); }, Reference::kExportedNetlist, 4410},
};

// The design saved through the program's save path and loaded again.
std::unique_ptr<CCircuit> Reloaded(std::unique_ptr<CCircuit> made) {
    if (!made) return nullptr;
    const std::vector<uint8_t> bytes = SaveDesignToBytes(*made);
    DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
    return std::move(loaded.design);
}

double RateOf(const CCircuit& design) { return design.sampleRate > 0.0 ? design.sampleRate : kRate; }

void PartVersus(benchmark::State& state, const PartCircuit& c) {
    UiService quiet;
    ServiceScope scope(&quiet);
    for (auto _ : state) {
        auto design = Reloaded(c.build());
        if (!design) {
            state.SkipWithError("cannot make the design");
            return;
        }
        ApplyRankOneSetting(*design);
        ApplyOrderSetting(*design);
        ApplyPassSetting(*design);
        if (c.reference == Reference::kJunctionDeck) {
            // From its operating point: from all nodes at zero ngspice's
            // first point does not converge on a long ladder.
            const std::string control = step_measure::TransientControl(RateOf(*design), c.steps, false);
            step_measure::CompareWithNgspice(state, *design,
                                             step_measure::WithControl(ElectronicSpiceDeck(*design, nullptr), control),
                                             c.steps);
        } else {
            const std::string control = step_measure::TransientControl(RateOf(*design), c.steps);
            std::ostringstream netlist;
            WriteSpiceNetlist(*design, netlist, "deck.cir");
            step_measure::CompareWithNgspice(state, *design, step_measure::WithControl(netlist.str(), control),
                                             c.steps, SpiceModelLibrary(), kSpiceModelLibraryName);
        }
    }
}

// A design built anew for every iteration, `steps` accepted steps of it:
// accepted steps per second of wall time and how many times real time that
// is at `realRate` steps per simulated second (0: the design's own rate).
// Answers that rate, or 0 when the design could not be made or refused
// its steps.
double RealTimeRun(benchmark::State& state, const std::function<std::unique_ptr<CCircuit>()>& build, int steps,
                   double realRate) {
    double rate = 0.0;
    for (auto _ : state) {
        auto design = Reloaded(build());
        if (!design) {
            state.SkipWithError("cannot make the design");
            return 0.0;
        }
        ApplyOrderSetting(*design);
        ApplyPassSetting(*design);
        int components = 0;
        for (CPart* p = design->GroupFirst(kGroupComponents); p; p = p->next) ++components;
        const step_measure::OurRun ours = step_measure::RunOurs(*design, steps);
        if (ours.accepted < steps) {
            state.SkipWithError("the design refused its steps");
            return 0.0;
        }
        state.SetIterationTime(ours.seconds);
        step_measure::ReportOurs(state, ours);
        rate = static_cast<double>(ours.accepted) / std::max(ours.seconds, 1e-9);
        const double real = realRate > 0.0 ? realRate : RateOf(*design);
        state.counters["components"] = components;
        state.counters["sample_rate"] = real;
        state.counters["x_realtime"] = rate / real;
    }
    return rate;
}

// The sound design for one simulated second at 44,100 steps a second:
// accepted steps per second of wall time, and whether that is real time.
void RealTimeSound(benchmark::State& state) {
    UiService quiet;
    ServiceScope scope(&quiet);
    const double rate =
        RealTimeRun(state, [] { return BuildAudioOscillator(); }, static_cast<int>(kAudioRate), kAudioRate);
    state.counters["reaches_44100"] = rate >= kAudioRate ? 1.0 : 0.0;
}

// The 1,000-part classroom design at the rate its parts ask for, over
// 2,000 steps.
void Classroom(benchmark::State& state) {
    UiService quiet;
    ServiceScope scope(&quiet);
    RealTimeRun(state, [] { return BuildClassroom(); }, 2000, 0.0);
}

// An indicator board of LEDs, lamps, fuses and resistors (the parts whose
// rating checks and displays follow every step), at its own rate.
void Board(benchmark::State& state, int rows) {
    UiService quiet;
    ServiceScope scope(&quiet);
    auto design = BuildIndicatorBoard(rows);
    step_measure::MeasureSteps(state, *design);
}

// The time vexo-bench gives its steps, from its report on standard error.
double ReportedStepSeconds(const std::string& output) {
    const size_t at = output.find(" steps in ");
    if (at == std::string::npos) return -1.0;
    return std::strtod(output.c_str() + at + 10, nullptr);
}

// The whole vexo-bench process with 1000 steps against the whole ngspice
// process on the same circuit, each with its start-up apart: vexo-bench
// with no steps (loading and starting the run, printing the terminals),
// and ngspice's process time less its analysis time.
void WholeProcess(benchmark::State& state, Design d) {
    UiService quiet;
    ServiceScope scope(&quiet);
    constexpr int kSteps = 1000;
    spicecheck::TempDir dir;
    std::string path;
    auto design = LoadGenerated(d, &path, dir.Path());
    if (!design) {
        state.SkipWithError("cannot make the design");
        return;
    }
    const std::string deck = SpiceTransientDeck(*design, kRate, kSteps);
    const std::string tool = std::string(VEXO_TOOLS_DIR) + "/vexo-bench";
    std::string output;
    // The process's wall time, its output kept; negative when it failed.
    auto timed = [&](const char* steps) {
        std::vector<std::string> args = {tool, path, "--steps", steps};
        if (NodeOrderAsked()) args.push_back("--node-order");
        if (WholePassesAsked()) args.push_back("--whole-passes");
        const auto t0 = std::chrono::steady_clock::now();
        const spicecheck::ProcessResult p = spicecheck::RunProcess(args, dir.Path());
        output = p.output;
        if (!p.started || p.exitCode != 0) return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        const double startup = timed("0");
        const double whole = startup < 0.0 ? -1.0 : timed("1000");
        if (whole < 0.0) {
            state.SkipWithError(("vexo-bench failed:\n" + output).c_str());
            return;
        }
        const double steps = ReportedStepSeconds(output);
        const step_measure::NgspiceTimes ng = step_measure::RunNgspiceTransient(deck);
        if (!ng.error.empty()) {
            state.SkipWithError(ng.error.c_str());
            return;
        }
        state.SetIterationTime(whole);
        state.counters["vexo_process_s"] = whole;
        state.counters["vexo_startup_s"] = startup;
        state.counters["vexo_steps_s"] = steps;
        state.counters["ngspice_process_s"] = ng.processSeconds;
        state.counters["ngspice_analysis_s"] = ng.analysisSeconds;
        state.counters["ngspice_startup_s"] = ng.processSeconds - ng.analysisSeconds;
        state.counters["ratio_process"] = ng.processSeconds / std::max(whole, 1e-9);
        state.counters["ratio_steps"] = std::max(ng.analysisSeconds, 1e-3) / std::max(steps, 1e-9);
    }
}

// The peak resident set of the vexo-bench process on a generated design,
// with no steps (loading and starting the run) and with 1000 steps: what
// the design and the compiled step hold, in megabytes.
void Memory(benchmark::State& state, Design d) {
    UiService quiet;
    ServiceScope scope(&quiet);
    spicecheck::TempDir dir;
    std::string path;
    if (!LoadGenerated(d, &path, dir.Path())) {
        state.SkipWithError("cannot make the design");
        return;
    }
    const std::string tool = std::string(VEXO_TOOLS_DIR) + "/vexo-bench";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const spicecheck::ProcessResult none = spicecheck::RunProcess({tool, path, "--steps", "0"}, dir.Path());
        const spicecheck::ProcessResult run = spicecheck::RunProcess({tool, path, "--steps", "1000"}, dir.Path());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (!none.started || none.exitCode != 0 || !run.started || run.exitCode != 0) {
            state.SkipWithError(("vexo-bench failed:\n" + none.output + run.output).c_str());
            return;
        }
        state.counters["startup_rss_mb"] = static_cast<double>(none.peakRssKb) / 1024.0;
        state.counters["peak_rss_mb"] = static_cast<double>(run.peakRssKb) / 1024.0;
    }
}

const Design kDesigns[] = {
    {"rc", 10},     {"rc", 100},     {"rc", 500},     {"rc", 2000},     {"grid", 10},
    {"grid", 100},  {"grid", 500},   {"grid", 2000},  {"diodes", 10},  {"diodes", 50},
    {"diodes", 200}, {"diodes", 1000}, {"dladder", 10}, {"dladder", 50}, {"dladder", 200},
    {"rladder", 10}, {"rladder", 50}, {"rladder", 200},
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
    LinkElectronicClasses();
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
    for (const PartCircuit& c : kPartCircuits)
        benchmark::RegisterBenchmark((std::string("Versus/") + c.name).c_str(), PartVersus, c)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    for (const int rows : {100, 500})
        benchmark::RegisterBenchmark(("Step/board/" + std::to_string(rows)).c_str(), Board, rows)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RealTime/555-tone/100", RealTimeSound)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Classroom/1000", Classroom)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    for (const Design& d : {Design{"grid", 32 * 32}, Design{"rc", 100}, Design{"dladder", 10}, Design{"dladder", 50},
                            Design{"dladder", 200}, Design{"rladder", 10}, Design{"rladder", 50},
                            Design{"rladder", 200}, Design{"diodes", 50}})
        benchmark::RegisterBenchmark(("WholeProcess/" + d.kind + "/" + std::to_string(d.n)).c_str(), WholeProcess, d)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    for (const Design& d : {Design{"grid", 500}, Design{"grid", 2000}})
        benchmark::RegisterBenchmark(("Memory/" + d.kind + "/" + std::to_string(d.n)).c_str(), Memory, d)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ToolProcess/grid500/steps1000", ToolProcess)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
