// Capacitors, the inductor and the transformer: the companion models against
// the closed forms of their integration, the resonance partner search and
// the trapezoidal switch (also with the capacitor after the inductor in the
// list), the charge display, ratings, stored forms and retired classes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/reactive.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/headless_run.h"
#include "core/registry.h"
#include "core/wire_net.h"
#include "electronic_fixture.h"
#include "platform/property_page.h"
#include "support/core/fake_property_page.h"
#include "text/value_label.h"

namespace {

using namespace electronic_test;

// The tests use three kinds of rig. Some lay out a small circuit in the fixture's design and step
// it with HeadlessRun, comparing voltages, currents and charges with recurrences worked out by
// hand. Some let a StampRig stamp and solve a single part. The rest call a part's own methods on
// state written straight into its fields. Circuits are set up before the run starts: sample rate,
// parts, values, ties, then any starting charge. Loops that step a circuit per case replace the
// shared design first, so no earlier part takes part in the next solve.
class ReactiveTest : public ElectronicTest {
protected:
    // Reads the solved terminal values, so it means something only after a step has run. The sign
    // follows the order of the arguments; the defaults suit two-terminal parts, and the
    // transformer test passes 0 and 3 for its right coil.
    static double Across(CComponent* c, int a = 0, int b = 1) {
        return c->GetTerminal(a)->Value() - c->GetTerminal(b)->Value();
    }

    // A capacitor of `farads` charged to `volts` in a loop with an inductor
    // of `henries` and, when `ohms` > 0, a resistor; the capacitor's lower
    // plate earthed. With `capacitorLast` the capacitor goes to the tail of
    // the component list, after the inductor.
    struct Tank {
        CCapacitor* c = nullptr;
        CInductor* l = nullptr;
    };
    // The resistor, if there is one, sits between the inductor's far end and the capacitor's lower
    // plate, so the loop stays a single series path. Nothing drives the loop: all it ever has is
    // the energy the capacitor starts with.
    Tank BuildTank(double farads, double henries, double volts, double ohms, bool capacitorLast, double rate) {
        design->SetSampleRate(rate);
        ElectronicLayout lay(*design);
        Tank t;
        t.c = lay.Place(new CCapacitor, CPoint(96, 96));
        ValueLabelOf(*t.c)->number.SetValue(farads);
        t.l = lay.Place(new CInductor, CPoint(300, 96));
        ValueLabelOf(*t.l)->number.SetValue(henries);
        auto* earth = lay.Place(new CEarth, CPoint(500, 96));
        lay.Tie(*t.c, 0, *t.l, 0);
        if (ohms > 0.0) {
            auto* r = lay.Place(new CResistor, CPoint(700, 96));
            ValueLabelOf(*r)->number.SetValue(ohms);
            lay.Tie(*t.l, 1, *r, 0);
            lay.Tie(*r, 1, *t.c, 1);
        } else {
            lay.Tie(*t.l, 1, *t.c, 1);
        }
        lay.Tie(*t.c, 1, *earth, 0);
        if (capacitorLast) design->ReorderPart(t.c, 0);
        // The starting state is a charge, not a voltage, and must be in place before the first
        // step. For 1 uF at 5 V it is 5e-6 C, which holds 0.5 * 1e-6 * 25 = 12.5 uJ.
        t.c->charge = farads * volts;
        return t;
    }
    // Voltage and current are squared, so neither the polarity of the ring nor the direction in
    // which the terminal counts its current matters. Both must come from the same finished step,
    // or the sum would mix two moments of the swing.
    static double Energy(const Tank& t) {
        const double v = Across(t.c);
        const double i = t.l->GetTerminal(0)->Current();
        return 0.5 * t.c->GetCapacitance() * v * v + 0.5 * t.l->GetInductance() * i * i;
    }

};

// --- Companion models against their integration ---

TEST_F(ReactiveTest, AnRcCircuitChargesAsBackwardEulerSays) {
    // 5 V through 1 k into 100 uF at 1000 steps a second: each step takes
    // the capacitor 1 / (1 + h/RC) of the rest of the way.
    design->SetSampleRate(1000.0);
    ElectronicLayout lay(*design);
    auto* battery = lay.Place(new CBattery, CPoint(96, 96));
    SetLabelValue(*battery, 5.0, kPrefixNone);
    auto* r = lay.Place(new CResistor, CPoint(300, 96));
    SetLabelValue(*r, 1.0, kPrefixKilo);
    auto* c = lay.Place(new CCapacitor, CPoint(500, 96));
    ValueLabelOf(*c)->number.SetValue(100e-6);
    auto* earth = lay.Place(new CEarth, CPoint(700, 96));
    lay.Tie(*battery, 0, *r, 0);
    lay.Tie(*r, 1, *c, 0);
    lay.Tie(*c, 1, *battery, 1);
    lay.Tie(*battery, 1, *earth, 0);
    EXPECT_FALSE(RenumberNetsIfInconsistent(*design));
    HeadlessRun run(*design);
    // What shrinks by this factor is the gap to 5 V. h/RC is 0.001 / 0.1 = 0.01, so the factor is
    // 1/1.01 = 0.990: the first step reaches 0.0495 V, and step 300 about 4.75 V.
    const double keep = 1.0 / (1.0 + 1e-3 / (1e3 * 100e-6));
    for (int n = 1; n <= 300; ++n) {
        // Run returns the number of steps it made. Asserting it ends the test as soon as a step is
        // missing, instead of comparing stale voltages with the next expected value.
        ASSERT_EQ(run.Run(1), 1);
        const double expected = 5.0 * (1.0 - std::pow(keep, n));
        ASSERT_NEAR(Across(c), expected, 1e-6) << "step " << n;
        // The tolerance is the one for the voltage carried over to charge: 1e-6 V * 100e-6 F =
        // 1e-10 C.
        ASSERT_NEAR(c->charge, 100e-6 * expected, 1e-10);
    }
    // Current and energy as probes read them.
    EXPECT_NEAR(c->GetProbeValue(2, 0, 0), (5.0 - Across(c)) / 1000.0, 1e-6);
    EXPECT_NEAR(c->GetProbeValue(256, 0, 0), 0.5 * 100e-6 * Across(c) * Across(c), 1e-9);
    // Compared exactly, unlike the lines above: the probe has to hand out the stored charge
    // itself, not one worked out again from the terminal voltage.
    EXPECT_EQ(c->GetProbeValue(512, 0, 0), c->charge);
    // 0x303 is 512 + 256 + 2 + 1, so the mask holds the bits for charge, energy and current that
    // were just read, and the lowest bit.
    EXPECT_EQ(c->GetProbeQuantities(0, 0), 0x303u);
}

TEST_F(ReactiveTest, AnRlCircuitBuildsItsCurrentAsBackwardEulerSays) {
    design->SetSampleRate(1000.0);
    ElectronicLayout lay(*design);
    auto* battery = lay.Place(new CBattery, CPoint(96, 96));
    SetLabelValue(*battery, 10.0, kPrefixNone);
    auto* r = lay.Place(new CResistor, CPoint(300, 96));
    SetLabelValue(*r, 100.0, kPrefixNone);
    auto* l = lay.Place(new CInductor, CPoint(500, 96));
    ValueLabelOf(*l)->number.SetValue(1.0);
    auto* earth = lay.Place(new CEarth, CPoint(700, 96));
    lay.Tie(*battery, 0, *r, 0);
    lay.Tie(*r, 1, *l, 0);
    lay.Tie(*l, 1, *battery, 1);
    lay.Tie(*battery, 1, *earth, 0);
    HeadlessRun run(*design);
    // i(n) = V/R (1 - (L/h / (L/h + R))^n).
    const double keep = 1000.0 / (1000.0 + 100.0);
    // One step treats the inductor as a resistance of L/h = 1 H / 0.001 s = 1000 ohms against the
    // 100 ohms in series, so the gap to the final 0.1 A shrinks by 1000/1100 = 0.909 a step. Step
    // 1 gives 9.09 mA, and after step 100 only about 7 uA are missing.
    for (int n = 1; n <= 100; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        const double expected = 0.1 * (1.0 - std::pow(keep, n));
        // Only the size is compared; which way the terminal counts its current as positive is not
        // part of this check.
        ASSERT_NEAR(std::fabs(l->GetTerminal(0)->Current()), expected, 1e-7) << "step " << n;
    }
    const double i = l->GetTerminal(0)->Current();
    EXPECT_NEAR(l->GetProbeValue(256, 0, 0), 0.5 * i * i, 1e-12);
    // Constant current: the inductor's energy no longer moves, so it looks
    // for no partner.
    EXPECT_EQ(l->GetPartner(), nullptr);
}

TEST_F(ReactiveTest, AnInductanceOfZeroOrBelowIsAnIdealShort) {
    // NaN belongs in this list because it compares false with everything: a test for "zero or
    // below" would let it through, and L/h would then put NaN into the matrix.
    for (double henries : {0.0, -1e-3, std::nan("")}) {
        SCOPED_TRACE(henries);
        design = NewElectronicDesign();
        auto* l = Add(new CInductor);
        ValueLabelOf(*l)->number.SetValue(henries);
        l->PrepareStep();
        StampRig rig(*l);
        ASSERT_TRUE(rig.Solve([&](CMatrix& m) {
            // 1 A driven through the inductor from node 1 to node 2, each
            // node held to ground by 1 ohm.
            const TerminalRef ground = TerminalRef::At(0), one = TerminalRef::At(1), two = TerminalRef::At(2);
            m.AddBranch(0.0, 1.0, ground, ground, ground, one);
            // The two 1 ohm paths tie the nodes to ground. The short only makes the nodes equal to
            // each other, so without these paths nothing would fix their common voltage.
            m.AddConductance(1.0, one, ground);
            m.AddConductance(1.0, two, ground);
        }));
        // One link and exactly equal voltages show a true joining of the two nodes. A very large
        // conductance in its place would leave a small difference and count no link.
        EXPECT_EQ(rig.links, 1u);
        EXPECT_DOUBLE_EQ(rig.V(0), rig.V(1));
        EXPECT_TRUE(std::isfinite(rig.V(0)));
    }
}

// The step collects ideal links only from the parts whose class does not
// say it stamps none (kStepNoLinks): a class that says so must stamp no link
// whatever its value, and one that can short must not say so.
TEST_F(ReactiveTest, APartThatSaysItStampsNoLinkStampsNone) {
    // The parts are made by a function so that each one comes into being when its own case runs,
    // not when the table is built.
    struct Case {
        const char* name;
        std::function<CComponent*()> make;
    };
    auto valued = [this](CComponent* c, double value) {
        Add(c);
        ValueLabelOf(*c)->number.SetValue(value);
        return c;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"capacitor as made", [&] { return Add(new CCapacitor); }},
        {"capacitor of 0 F", [&] { return valued(new CCapacitor, 0.0); }},
        {"capacitor below 0 F", [&] { return valued(new CCapacitor, -1e-6); }},
        {"capacitor of no number", [&] { return valued(new CCapacitor, nan); }},
        {"electrolytic as made", [&] { return Add(new CECapacitor); }},
        {"electrolytic of 0 F", [&] { return valued(new CECapacitor, 0.0); }},
        {"resistor as made", [&] { return Add(new CResistor); }},
        {"resistor of 0 ohms", [&] { return valued(new CResistor, 0.0); }},
        {"inductor of 0 H", [&] { return valued(new CInductor, 0.0); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CComponent* part = k.make();
        part->PrepareStep();
        StampRig rig(*part);
        // Both nodes get a path to ground of their own, so the matrix can be solved even when the
        // part under test stamps little or nothing.
        ASSERT_TRUE(rig.Solve([](CMatrix& m) {
            m.AddConductance(1.0, TerminalRef::At(1), TerminalRef::At(0));
            m.AddConductance(1.0, TerminalRef::At(2), TerminalRef::At(0));
        }));
        const bool saysNone = (part->GetStepTraits() & CComponent::kStepNoLinks) != 0;
        // The check goes one way only. A part that claims no links must stamp none, while a part
        // without the claim may stamp any number. The 0 H inductor stamps one link, as the test
        // above shows, so it passes only by not making the claim.
        EXPECT_FALSE(saysNone && rig.links != 0) << rig.links << " links";
    }
}

// --- Resonance partner and trapezoidal integration ---

TEST_F(ReactiveTest, AnLcPairKeepsItsEnergyOnceTheCapacitorIntegratesTrapezoidally) {
    // 10 mH and 1 uF ring at about 1.6 kHz; 100 000 steps a second give 63
    // steps a period, at which backward Euler alone loses about 1 % of the
    // energy every step.
    for (bool capacitorLast : {false, true}) {
        SCOPED_TRACE(capacitorLast ? "capacitor after the inductor" : "capacitor first");
        design = NewElectronicDesign();
        const Tank t = BuildTank(1e-6, 0.01, 5.0, 0.0, capacitorLast, 100000.0);
        if (capacitorLast) {
            // Makes sure the reordering took effect; otherwise both rounds of the loop would test
            // the same order.
            EXPECT_NE(design->GroupFirst(kGroupComponents), t.c);
        }
        HeadlessRun run(*design);
        // The partner test looks at ten energy samples, so the capacitor cannot change its
        // integration before these exist. Twelve steps fill the history, and only then is the
        // reference energy taken.
        ASSERT_EQ(run.Run(12), 12);
        EXPECT_EQ(t.l->GetPartner(), t.c);
        EXPECT_EQ(t.c->trapezoidal, 1);
        const double start = Energy(t);
        // The steps before the switch still lose about 1 % each, which leaves roughly 11 of the
        // 12.5 uJ. The bound is half the starting energy, so it only rules out a switch that came
        // far too late.
        EXPECT_GT(start, 0.5 * 0.5 * 1e-6 * 25.0);
        double lowest = start, highest = start;
        for (int n = 0; n < 6000; ++n) {  // about 95 periods
            ASSERT_EQ(run.Run(1), 1);
            lowest = std::min(lowest, Energy(t));
            highest = std::max(highest, Energy(t));
        }
        // The band of 2 % either way has to hold over all 6000 steps. With backward Euler the
        // energy would have shrunk by 1.01 to the power of 6000, to practically nothing.
        EXPECT_GT(lowest, 0.98 * start);
        EXPECT_LT(highest, 1.02 * start);
        EXPECT_EQ(t.l->GetPartner(), t.c);
    }
}

TEST_F(ReactiveTest, ALossyLoopKeepsBackwardEuler) {
    // 150 ohms in series at 10 000 steps a second lose more than 40 % of
    // the energy per step: no partner, and the energy dies away.
    const Tank t = BuildTank(1e-6, 0.01, 5.0, 150.0, false, 10000.0);
    // With h = 0.1 ms, hR/L is 1.5 and h*h/(LC) is 1, so a backward Euler step leaves on average
    // about 1 / (1 + 1.5 + 1) = 0.29 of the energy. That is far past the loss a partner may show.
    HeadlessRun run(*design);
    for (int n = 0; n < 40; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        EXPECT_EQ(t.l->GetPartner(), nullptr) << "step " << n;
        EXPECT_EQ(t.c->trapezoidal, 0);
    }
    // The loop started with 12.5 uJ, so this bound is less than a ten-thousandth of it.
    EXPECT_LT(Energy(t), 1e-9);
}

TEST_F(ReactiveTest, ThePartnerTestReadsTheLastTenSamples) {
    auto* l = Add(new CInductor);
    auto* c = Add(new CCapacitor);
    struct Case {
        const char* name;
        std::vector<double> inductor, capacitor;  // oldest first
        bool partner;
    };
    // Every row keeps the sum of the two energies at 5 except where it names a loss or gain. The
    // last sample then sums to 2.9 (42 % lost), 5.03 (0.6 % gained) or 5.02 (0.4 % gained). In the
    // last two rows the sum is constant and only the inductor's own steps differ: 1, 1, 1 stands
    // still twice running, while 1, 1, 2, 2 never does.
    const std::vector<Case> cases = {
        {"energy swinging between the two", {0, 1, 2, 3, 4, 4.5, 4, 3, 2, 1}, {5, 4, 3, 2, 1, 0.5, 1, 2, 3, 4}, true},
        {"a loss of 40 % in one sample", {0, 1, 2, 3, 4, 4.5, 4, 3, 2, 1}, {5, 4, 3, 2, 1, 0.5, 1, 2, 3, 1.9}, false},
        {"a gain above 0.5 %", {0, 1, 2, 3, 4, 4.5, 4, 3, 2, 1}, {5, 4, 3, 2, 1, 0.5, 1, 2, 3, 4.03}, false},
        {"a gain of 0.4 %", {0, 1, 2, 3, 4, 4.5, 4, 3, 2, 1}, {5, 4, 3, 2, 1, 0.5, 1, 2, 3, 4.02}, true},
        {"the inductor's energy still for two samples", {1, 1, 1, 2, 3, 4, 3, 2, 1, 0}, {4, 4, 4, 3, 2, 1, 2, 3, 4, 5},
         false},
        {"the inductor's energy still for one sample", {1, 1, 2, 2, 3, 4, 3, 2, 1, 0}, {4, 4, 3, 3, 2, 1, 2, 3, 4, 5},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The histories are rings, and the answer must not depend on where the newest sample lies.
        // Index 0 puts it in the first slot, 9 in the last, and 3 makes the samples wrap in the
        // middle.
        for (int h : {0, 3, 9}) {
            design->historyIndex = static_cast<uint16_t>(h);
            // The oldest sample sits just after the current index.
            EnergyHistory el{}, ec{};
            for (int s = 0; s < 10; ++s) {
                // With h = 3, sample 0 goes to slot 4 and sample 9 to slot (3 + 1 + 9) % 10 = 3,
                // the current index. A new sample order here would have to keep the oldest in the
                // slot after the index.
                el[static_cast<size_t>((h + 1 + s) % 10)] = k.inductor[static_cast<size_t>(s)] * 1e-6;
                ec[static_cast<size_t>((h + 1 + s) % 10)] = k.capacitor[static_cast<size_t>(s)] * 1e-6;
            }
            c->energy = ec;
            l->energy = el;
            EXPECT_EQ(l->IsResonantPartner(*c), k.partner) << "history index " << h;
        }
    }
}

// --- Charge display ---

class RecordingCapacitor : public CCapacitor {
public:
    // One call of DrawChargeBars. Polarity 1 or 2 paints in the colour of that display state, and
    // 0 paints the plain picture back over a bar that shrinks.
    struct Bar {
        int start, length, bar, polarity;
        bool operator==(const Bar&) const = default;
    };
    // Notes the call and then passes it on, so the drawing code of the base class runs in these
    // tests too.
    void DrawChargeBars(int start, int length, int bar, int polarity) override {
        bars.push_back({start, length, bar, polarity});
        CCapacitor::DrawChargeBars(start, length, bar, polarity);
    }
    std::vector<Bar> bars;
};

TEST_F(ReactiveTest, TheChargeShowsAsBarsOfItsPolarity) {
    struct Case {
        double farads, volts;
        int first, second;
    };
    // The expected lengths fit one unit for every 25 uC, whatever the sign, with the first bar
    // filling to 24 before the second begins. 100 uF at 7 V holds 700 uC, which is 28 units: 24
    // and 4. At 12 V it is 48, both bars full; 5 uC is less than one unit and shows no bar.
    for (const Case& k : {Case{1e-6, 5.0, 0, 0}, Case{100e-6, 5.0, 20, 0}, Case{100e-6, 12.0, 24, 24},
                          Case{100e-6, 7.0, 24, 4}, Case{100e-6, -5.0, 20, 0}}) {
        SCOPED_TRACE(::testing::Message() << k.farads << " F at " << k.volts << " V");
        auto* c = Add(new RecordingCapacitor);
        c->charge = k.farads * k.volts;
        const auto [first, second] = CCapacitor::BarTargets(c->charge);
        EXPECT_EQ(first, k.first);
        EXPECT_EQ(second, k.second);
        c->UpdateChargeDisplay(c->displayState, c->firstBar, c->secondBar);
        // The polarity follows the sign of the charge even when the charge is too small for a bar,
        // as in the first case.
        EXPECT_EQ(c->displayState, k.volts > 0 ? 1 : 2);
        EXPECT_EQ(c->firstBar, k.first);
        EXPECT_EQ(c->secondBar, k.second);
        // A new capacitor has no bars, so each one is drawn from 0 to its full target, and a bar
        // with target 0 must cause no call at all.
        std::vector<RecordingCapacitor::Bar> expected;
        if (k.first) expected.push_back({0, k.first, 0, c->displayState});
        if (k.second) expected.push_back({0, k.second, 1, c->displayState});
        EXPECT_EQ(c->bars, expected);
    }
}

TEST_F(ReactiveTest, AReversedChargeRedrawsThePlatesBeforeAnyBar) {
    auto* c = Add(new RecordingCapacitor);
    c->charge = 100e-6 * 12.0;
    c->UpdateChargeDisplay(c->displayState, c->firstBar, c->secondBar);
    // Less charge: the bars shrink, painted back with the plain picture.
    c->bars.clear();
    c->charge = 100e-6 * 6.0;
    c->UpdateChargeDisplay(c->displayState, c->firstBar, c->secondBar);
    // At 6 V the targets are 24 and 0. The first bar keeps its length and is not drawn again; only
    // the 24 units of the second are painted back.
    EXPECT_EQ(c->bars, (std::vector<RecordingCapacitor::Bar>{{0, 24, 1, 0}}));
    // The other polarity: both bars start from nothing in the new colour.
    c->bars.clear();
    c->charge = -100e-6 * 8.0;
    c->UpdateChargeDisplay(c->displayState, c->firstBar, c->secondBar);
    EXPECT_EQ(c->displayState, 2);
    // The first bar was 24 long before and is 24 long now, yet it must be drawn: its old length
    // counts for nothing once the polarity has changed. If the lengths were kept, the bar would
    // stay in the old colour.
    EXPECT_EQ(c->bars, (std::vector<RecordingCapacitor::Bar>{{0, 24, 0, 2}, {0, 8, 1, 2}}));
    // Without animation the bars wait; the polarity still follows.
    design->ToggleFlags(kAnimation);
    // The toggle turns animation off only because it was on until here. The next charge is
    // positive again, so this step also covers a change of polarity without drawing.
    c->bars.clear();
    c->charge = 100e-6 * 8.0;
    c->UpdateChargeDisplay(c->displayState, c->firstBar, c->secondBar);
    EXPECT_EQ(c->displayState, 1);
    EXPECT_TRUE(c->bars.empty());
    // The length is 0 although the target for 800 uC is 24: the change of polarity cleared it, and
    // no bar has been drawn since.
    EXPECT_EQ(c->firstBar, 0);
}

// --- Ratings ---

TEST_F(ReactiveTest, ReverseVoltageDestroysOnlyTheElectrolytic) {
    struct Case {
        bool electrolytic;
        double volts;  // V(t1) - V(t2)
        bool destroyed;
    };
    // The cases come in pairs around each limit, and a voltage exactly on the limit is survived.
    // The electrolytic stands from -3 to 35 V, the plain capacitor 100 V either way round.
    for (const Case& k : {Case{true, -3.01, true}, Case{true, -3.0, false}, Case{true, 35.0, false},
                          Case{true, 35.01, true}, Case{false, -100.0, false}, Case{false, 100.0, false},
                          Case{false, 100.01, true}, Case{false, -100.01, true}}) {
        SCOPED_TRACE(::testing::Message() << (k.electrolytic ? "electrolytic " : "capacitor ") << k.volts);
        design = NewElectronicDesign();
        ElectronicLayout lay(*design);
        CCapacitor* c = k.electrolytic ? lay.Place(new CECapacitor, CPoint(96, 96))
                                       : lay.Place(new CCapacitor, CPoint(96, 96));
        auto* rail = lay.Place(new CVoltRail, CPoint(300, 96));
        ValueLabelOf(*rail)->number.SetValue(k.volts);
        auto* earth = lay.Place(new CEarth, CPoint(500, 96));
        lay.Tie(*c, 0, *rail, 0);
        lay.Tie(*c, 1, *earth, 0);
        HeadlessRun run(*design);
        // The rail lies straight across the capacitor with no resistor between, so the first step
        // already shows the full voltage and one step is enough to decide.
        ASSERT_EQ(run.Run(1), 1);
        EXPECT_EQ(c->IsDestroyed(), k.destroyed);
    }
}

// --- Transformer ---

TEST_F(ReactiveTest, ATransformerOfRatioTwentyStepsDownAndReflectsItsLoad) {
    // 240 V across the left coil; the right coil open, or loaded by 120
    // ohms: n V1 / (n^2 + 1/R) across it.
    for (double ohms : {0.0, 120.0}) {
        SCOPED_TRACE(ohms);
        design = NewElectronicDesign();
        design->SetSampleRate(1000.0);
        ElectronicLayout lay(*design);
        auto* tr = lay.Place(new CTransformer, CPoint(96, 96));
        EXPECT_EQ(tr->GetRatio(), 20.0);
        auto* rail = lay.Place(new CVoltRail, CPoint(300, 96));
        ValueLabelOf(*rail)->number.SetValue(240.0);
        auto* earth = lay.Place(new CEarth, CPoint(500, 96));
        lay.Tie(*tr, 1, *rail, 0);
        lay.Tie(*tr, 2, *earth, 0);
        // The right coil has no wire to the left one, so its lower end is earthed too; both coils
        // are then measured against the same reference.
        lay.Tie(*tr, 3, *earth, 0);
        if (ohms > 0.0) {
            auto* load = lay.Place(new CResistor, CPoint(700, 96));
            SetLabelValue(*load, ohms, kPrefixNone);
            lay.Tie(*tr, 0, *load, 0);
            lay.Tie(*load, 1, *earth, 0);
        }
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(3), 3);
        // Open, the formula gives 20 * 240 / 400 = 12 V. With 120 ohms the divisor is 400.0083, so
        // the voltage drops only to about 11.99975 V, a difference the tolerance of 1e-9 still
        // resolves.
        const double v2 = ohms > 0.0 ? 20.0 * 240.0 / (400.0 + 1.0 / ohms) : 12.0;
        EXPECT_NEAR(Across(tr, 0, 3), v2, 1e-9);
        // The left coil carries the load current over 20 besides the
        // magnetising current, which 240 V builds in 10 H over three steps.
        const double loadCurrent = ohms > 0.0 ? v2 / ohms : 0.0;
        // Taking the model's magnetising current away leaves the reflected load: about 0.1 A on
        // the right becomes 5 mA on the left. The magnetising part checked next grows by 240 / (10
        // * 1000) = 24 mA a step, to 72 mA after three.
        EXPECT_NEAR(std::fabs(tr->GetTerminal(1)->Current() - tr->GetModel().m_i), loadCurrent / 20.0, 1e-9);
        EXPECT_NEAR(std::fabs(tr->GetModel().m_i), 3 * 240.0 / (10.0 * 1000.0), 1e-9);
        EXPECT_FALSE(tr->IsDestroyed());
    }
}

TEST_F(ReactiveTest, TheTransformerPageAndToolBarShowItsRatioUnit) {
    auto* tr = Add(new CTransformer);
    FakePropertyPage page;
    // The control starts with an empty text, so the text found afterwards can only come from
    // InitPropertyPage.
    page.AddControl(45518, "");
    tr->InitPropertyPage(&page);
    EXPECT_EQ(page.GetControlText(45518), ": 1");
    CControlToolBarLayout layout;
    tr->GetToolbarItems(layout, 0);
    // The ratio unit is expected as the last item, after any others. The check has to stop the
    // test on an empty layout, because count - 1 would otherwise turn into a huge index.
    ASSERT_GE(layout.count, 1);
    const CControlToolBarItem& item = layout.items[static_cast<size_t>(layout.count - 1)];
    EXPECT_EQ(item.commandId, 36057);
    EXPECT_EQ(item.caption, ": 1");
    EXPECT_EQ(item.width, 30);
    // The labels read "20:" and "1".
    EXPECT_EQ(ValueLabelOf(*tr)->GetString(), "20:");
    EXPECT_TRUE(tr->RotatesAboutCentre());
}

// --- Stored forms and retired classes ---

TEST_F(ReactiveTest, SavingKeepsTheChargeAndRebuildsThePolarityDisplay) {
    auto* c = Add(new CCapacitor);
    c->charge = 4.25e-6;
    // A display state that differs from the fresh one shows that it is not carried over: after
    // loading it must be 0 again, while the charges return bit for bit, sign included.
    c->displayState = 1;
    auto* e = Add(new CECapacitor);
    e->charge = -1.5e-3;
    auto* l = Add(new CInductor);
    ValueLabelOf(*l)->number.SetValue(0.5);
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    ASSERT_NE(loaded, nullptr);
    auto* c2 = Find<CCapacitor>(*loaded);
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->charge, 4.25e-6);
    EXPECT_EQ(c2->displayState, 0);
    auto* e2 = Find<CECapacitor>(*loaded);
    ASSERT_NE(e2, nullptr);
    EXPECT_EQ(e2->charge, -1.5e-3);
    auto* l2 = Find<CInductor>(*loaded);
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(l2->GetInductance(), 0.5);
    EXPECT_EQ(l2->GetPartner(), nullptr);
}

TEST_F(ReactiveTest, RetiredClassesComeBackTurnedWithTheirBounds) {
    // The result is not used; the call is made so that the registry exists before the retired
    // names are looked up.
    GetPartRegistry();
    struct Case {
        const char* retired;
        const char* made;
        int orientation;
        CRect bounds;
    };
    // The four electrolytics share the same square bounds, so only the orientation, 0 to 3, tells
    // them apart. The inductor's bounds are 8 wide and 24 high and lie off centre, from -2 to 6.
    for (const Case& k : {Case{"CCapacitorH", "CCapacitor", 1, CRect(-12, 0, 12, 24)},
                          Case{"CECapacitorU", "CECapacitor", 0, CRect(-12, 0, 12, 24)},
                          Case{"CECapacitorR", "CECapacitor", 1, CRect(-12, 0, 12, 24)},
                          Case{"CECapacitorD", "CECapacitor", 2, CRect(-12, 0, 12, 24)},
                          Case{"CECapacitorL", "CECapacitor", 3, CRect(-12, 0, 12, 24)},
                          Case{"CInductorH", "CInductor", 3, CRect(-2, 0, 6, 24)}})
        ExpectRetiredLayout(*design, k.retired, k.made, k.orientation, k.bounds);
}

TEST_F(ReactiveTest, ADamagedChargeIsReadAsNone) {
    auto* c = Add(new CCapacitor);
    // An infinite charge would spread through every later solve, so after saving and loading it
    // has to come back as exactly 0.
    c->charge = std::numeric_limits<double>::infinity();
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    ASSERT_NE(loaded, nullptr);
    auto* c2 = Find<CCapacitor>(*loaded);
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->charge, 0.0);
    // NaN has no integer value, and converting it to one is undefined in C++, so the bar lengths
    // have to be settled as 0 before any conversion.
    EXPECT_EQ(CCapacitor::BarTargets(std::nan("")), std::make_pair(0, 0));
}

}  // namespace
