// Simulation steps of LC and RC ladders of 10, 100 and 500 sections, each
// section a series inductor (or resistor) and a capacitor to earth, driven
// from a 5 V rail: accepted steps per second. In the LC ladder every
// inductor looks for a resonance partner among the capacitors and compares
// ten samples of energy history with it every step.
#include <benchmark/benchmark.h>

#include <memory>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/reactive.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/circuit.h"
#include "core/headless_run.h"
#include "platform/services.h"
#include "support/electronic/electronic_designs.h"
#include "text/value_label.h"

namespace {

constexpr double kRate = 10000.0;

// A ladder of `sections` sections: series inductors (LC) or resistors
// (RC), 10 mH or 100 ohms, with 1 uF from each joint to earth.
std::unique_ptr<CCircuit> MakeLadder(bool inductive, int sections) {
    auto design = NewElectronicDesign();
    design->SetSampleRate(kRate);
    ElectronicLayout lay(*design);
    auto* rail = lay.Place(new CVoltRail, CPoint(96, 96));
    ValueLabelOf(*rail)->number.SetValue(5.0);
    auto* earth = lay.Place(new CEarth, CPoint(96, 400));
    int row = 2000;
    auto tie = [&](CPoint a, CPoint b) {
        lay.Path({a, CPoint(a.x, row), CPoint(b.x, row), b});
        row += 16;
    };
    CPoint from = ElectronicLayout::FarEnd(*rail, 0);
    const CPoint ground = ElectronicLayout::FarEnd(*earth, 0);
    for (int k = 0; k < sections; ++k) {
        CComponent* series = inductive ? static_cast<CComponent*>(new CInductor) : new CResistor;
        lay.Place(series, CPoint(200 + 96 * k, 96));
        ValueLabelOf(*series)->number.SetValue(inductive ? 0.01 : 100.0);
        auto* shunt = lay.Place(new CCapacitor, CPoint(200 + 96 * k + 48, 200));
        ValueLabelOf(*shunt)->number.SetValue(1e-6);
        tie(from, ElectronicLayout::FarEnd(*series, 0));
        tie(ElectronicLayout::FarEnd(*series, 1), ElectronicLayout::FarEnd(*shunt, 0));
        tie(ElectronicLayout::FarEnd(*shunt, 1), ground);
        from = ElectronicLayout::FarEnd(*series, 1);
    }
    return design;
}

void Ladder(benchmark::State& state, bool inductive) {
    UiService quiet;
    ServiceScope scope(&quiet);
    auto design = MakeLadder(inductive, static_cast<int>(state.range(0)));
    HeadlessRun run(*design);
    run.Run(20);  // past the first ten samples of history
    int64_t accepted = 0;
    for (auto _ : state) accepted += design->Step() ? 1 : 0;
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(accepted), benchmark::Counter::kIsRate);
    state.counters["sections"] = static_cast<double>(state.range(0));
}

void LcLadder(benchmark::State& state) { Ladder(state, true); }
void RcLadder(benchmark::State& state) { Ladder(state, false); }

BENCHMARK(LcLadder)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(RcLadder)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
