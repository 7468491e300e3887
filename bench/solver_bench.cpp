// The network solver: one solve of random sparse networks by size, the same
// solve when only the sources changed (the kept factorisation), a solve loop
// with model switches on a diode ladder, and, for comparison on the very
// same decks, ngspice's operating-point analysis run as a process.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/solver/matrix.h"
#include "core/solver/state.h"
#include "platform/random.h"
#include "tests/core/solver/spice_network.h"

namespace {

using namespace spicecheck;

// Untied nodes only (no voltage sources), about four resistors per node and
// a current source at every tenth node. The seed depends on the size only,
// so the ngspice runs below get the same decks.
Network BenchNetwork(int nodes) { return MakeRandomNetwork(nodes, 1000u + static_cast<uint32_t>(nodes), 0, nodes / 10 + 1); }

struct Prepared {
    explicit Prepared(int nodes) : net(BenchNetwork(nodes)), stamped(net) {
        if (!m.Allocate(static_cast<unsigned>(nodes + 1))) return;
        stamped.Stamp(m);
        m.BuildLinkForest();
        ok = true;
    }
    Network net;
    StampedNetwork stamped;
    CMatrix m;
    bool ok = false;
};

// Clear, stamp and solve with a changed conductance each time, so that every
// iteration factorises.
void BM_Solve(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    Prepared p(nodes);
    if (!p.ok) {
        state.SkipWithError("allocation failed");
        return;
    }
    const double ohms = p.net.resistors[0].ohms;
    int flip = 0;
    const uint64_t before = p.m.GetFactorisationCount();
    for (auto _ : state) {
        p.net.resistors[0].ohms = (flip ^= 1) ? ohms * 1.5 : ohms;
        p.m.Clear();
        p.stamped.Stamp(p.m);
        p.m.Solve();
        benchmark::DoNotOptimize(p.m.GetSolution()[nodes / 2]);
    }
    state.counters["nodes"] = nodes;
    state.counters["factorisations"] =
        benchmark::Counter(double(p.m.GetFactorisationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Solve)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The same with only the sources changed: the kept factorisation is reused
// and a solve costs one forward and back substitution.
void BM_SolveSourcesOnly(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    Prepared p(nodes);
    if (!p.ok) {
        state.SkipWithError("allocation failed");
        return;
    }
    double scale = 1.0;
    p.m.Clear();
    p.stamped.Stamp(p.m);
    p.m.Solve();
    const uint64_t before = p.m.GetFactorisationCount();
    for (auto _ : state) {
        scale = -scale;
        for (auto& i : p.net.isources) i.amps *= -1.0;
        p.m.Clear();
        p.stamped.Stamp(p.m);
        p.m.Solve();
        benchmark::DoNotOptimize(p.m.GetSolution()[nodes / 2]);
    }
    state.counters["nodes"] = nodes;
    state.counters["factorisations"] =
        benchmark::Counter(double(p.m.GetFactorisationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SolveSourcesOnly)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A ladder: a 2 V source at node 1, 10 ohm between neighbouring nodes and a
// diode from every node to ground. One iteration is the solve loop of a step
// from all diodes below the knee: solve, find the earliest crossing, switch
// that one model, until ten models have switched (eleven solves).
void BM_DiodeLadderTenSwitches(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    const unsigned n = static_cast<unsigned>(sections + 1);
    std::vector<Terminal> terms(static_cast<size_t>(4 * sections + 2));
    for (int k = 1; k <= sections; ++k) {
        terms[4 * k - 4].node = static_cast<uint16_t>(k);      // diode anode
        terms[4 * k - 3].node = 0;                              // diode cathode
        terms[4 * k - 2].node = static_cast<uint16_t>(k);      // resistor to the next node
        terms[4 * k - 1].node = static_cast<uint16_t>(k + 1 <= sections ? k + 1 : 0);
    }
    terms[4 * sections].node = 1;
    terms[4 * sections + 1].node = 0;
    CDiodeModel off;
    off.m_input = 0.0;
    off.SwitchState();
    off.BeginStep();
    std::vector<CDiodeModel> diodes(static_cast<size_t>(sections), off);
    auto stamp = [&](CMatrix& m) {
        m.AddIdealSource(2.0, &terms[4 * sections], &terms[4 * sections + 1]);
        for (int k = 0; k < sections; ++k) {
            const CDiodeModel& d = diodes[k];
            m.AddBranch(d.m_slope, d.m_intercept, &terms[4 * k], &terms[4 * k + 1], &terms[4 * k], &terms[4 * k + 1]);
            m.AddConductance(k + 1 < sections ? 0.1 : 0.0, &terms[4 * k + 2], &terms[4 * k + 3]);
        }
    };
    CMatrix m;
    int64_t switches = 0, solves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(diodes.begin(), diodes.end(), off);
        ProcessRandom().Seed(1);
        state.ResumeTiming();
        if (!m.Allocate(n)) {
            state.SkipWithError("allocation failed");
            return;
        }
        stamp(m);
        m.BuildLinkForest();
        for (int done = 0;; ++done) {
            m.Clear();
            stamp(m);
            m.Solve();
            ++solves;
            const double* v = m.GetSolution();
            CState* out = nullptr;
            double fraction = 2.0;
            for (int k = 0; k < sections; ++k) diodes[k].FindTransition(out, fraction, v[k + 1]);
            if (!out || done == 10) break;
            out->SwitchState();
            ++switches;
        }
    }
    state.counters["sections"] = sections;
    state.counters["switches"] = benchmark::Counter(double(switches), benchmark::Counter::kAvgIterations);
    state.counters["solves"] = benchmark::Counter(double(solves), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DiodeLadderTenSwitches)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// ngspice, as a process on the deck of BM_Solve of the same size: real time
// of the whole run, and ngspice's own analysis time as a counter. The run
// without .op measures start-up and reading the deck.
void RunNgspiceBench(benchmark::State& state, bool withOp) {
    const int nodes = static_cast<int>(state.range(0));
    const std::string deck = SpiceDeck(BenchNetwork(nodes), withOp);
    double analysis = 0.0;
    for (auto _ : state) {
        const SpiceRun run = RunNgspice(deck, false);
        if (!run.process.started || run.process.exitCode != 0) {
            state.SkipWithError("ngspice did not run");
            return;
        }
        analysis += run.analysisSeconds;
    }
    state.counters["nodes"] = nodes;
    state.counters["analysis_ms"] = benchmark::Counter(analysis * 1000.0, benchmark::Counter::kAvgIterations);
}
void BM_NgspiceOp(benchmark::State& state) { RunNgspiceBench(state, true); }
void BM_NgspiceStartupOnly(benchmark::State& state) { RunNgspiceBench(state, false); }
BENCHMARK(BM_NgspiceOp)->Arg(500)->Arg(2000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_NgspiceStartupOnly)->Arg(500)->Arg(2000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
