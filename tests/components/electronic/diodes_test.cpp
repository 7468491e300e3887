// The diode, the LEDs, the zener diode and the thyristor in running
// designs: brightness from the current and its panel copies, the knees,
// the zener's breakdown, the thyristor's triggering and latching; their
// retired classes and their stored forms.
#include <gtest/gtest.h>

#include <cmath>

#include "components/electronic/diodes.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/junctions.h"
#include "core/registry.h"
#include "junction_fixture.h"

namespace {

using namespace electronic_test;

using DiodeTest = JunctionTest;

// The expected values come from cutting the current down to whole milliamperes and then limiting
// it to 0 to 10. 4.7 mA gives 4 and 9.9 mA gives 9, so nothing is rounded up. Reverse current and
// NAN both give 0.
TEST(LedBrightnessTest, OneStepPerMilliampereUpToTen) {
    struct Case {
        double amperes;
        int brightness;
    };
    const Case cases[] = {
        {-0.002, 0}, {0.0, 0}, {0.0009, 0}, {0.001, 1}, {0.0047, 4}, {0.0099, 9},
        {0.01, 10},  {0.0100001, 10}, {0.5, 10}, {NAN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(LedBrightness(c.amperes), c.brightness) << c.amperes;
}

// A rail through a resistor into the LED's anode, its cathode earthed.
template <class Led>
Led* LedCircuit(JunctionTest& t, double volts, double ohms, bool reversed = false) {
    auto* led = t.Put(new Led);
    CVoltRail* rail = t.Rail(volts);
    CEarth* earth = t.Earth();
    t.Feed(rail, led, reversed ? 1 : 0, ohms);
    t.Wire(earth, led, reversed ? 0 : 1);
    return led;
}

TEST_F(DiodeTest, AnLedShowsTheBrightnessOfItsCurrentAndItsPanelCopyFollows) {
    struct Case {
        double ohms;
        bool reversed;
        int brightness;
    };
    // About 4.7 mA, 10.5 mA, reversed.
    for (const Case& c : {Case{1570.0, false, 4}, Case{700.0, false, 10}, Case{1000.0, true, 0}}) {
        SCOPED_TRACE(c.ohms);
        Fresh();
        CLED* led = LedCircuit<CLED>(*this, 9.0, c.ohms, c.reversed);
        auto* copy = dynamic_cast<CLED*>(led->CreateBlockCopy());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->isBlockCopy, 1);
        // 7 is the expected brightness of none of the three cases, so a copy that the run leaves
        // untouched fails the comparison below.
        copy->displayState = 7;
        Run();
        const double i = led->GetTerminal(0)->Current();
        EXPECT_EQ(led->displayState, c.brightness) << i;
        EXPECT_EQ(led->displayState, LedBrightness(i));
        EXPECT_EQ(copy->displayState, led->displayState);
        // The copy has to outlive Run(), which is what brings its brightness into line with the
        // LED's. This test then deletes it itself.
        delete copy;
    }
}

TEST_F(DiodeTest, TheKneesOfTheThreeColours) {
    // At about 2 mA each LED sits some 0.2 V above its knee; green lies
    // 0.2 V above red, yellow half way.
    double drop[3] = {};
    // The three colours are held through their common base CDiode, which is enough to reach the
    // terminals and the knee in `model`.
    CDiode* leds[3] = {};
    for (int k = 0; k < 3; ++k) {
        Fresh();
        if (k == 0) leds[k] = LedCircuit<CLED>(*this, 9.0, 3600.0);
        if (k == 1) leds[k] = LedCircuit<CLED_G>(*this, 9.0, 3600.0);
        if (k == 2) leds[k] = LedCircuit<CLED_Y>(*this, 9.0, 3600.0);
        Run();
        // All three LEDs use the same 3600 ohms, so their currents stay close: about 2.0 mA with
        // 1.8 V across the LED, 1.95 mA with 2.0 V. The drops can therefore be compared directly,
        // and the 0.02 V tolerance covers the small difference in current.
        drop[k] = TerminalDifference(leds[k]->GetTerminal(0), leds[k]->GetTerminal(1));
        EXPECT_GT(drop[k], leds[k]->model.m_knee);
        EXPECT_LT(drop[k], leds[k]->model.m_knee + 0.4);
    }
    EXPECT_DOUBLE_EQ(CLED::kKnee, 1.567);
    EXPECT_NEAR(drop[1] - drop[0], 0.2, 0.02);
    EXPECT_NEAR(drop[2] - drop[0], 0.1, 0.02);
}

TEST_F(DiodeTest, TheZenerLeaksUntilItsBreakdownThenHoldsItsVoltage) {
    struct Case {
        double volts;     // across the zener and 1 kohm
        bool forward;     // terminal 1 above terminal 0
        double minAmps, maxAmps;
        double minDrop, maxDrop;  // V(t0) - V(t1), or V(t1) - V(t0) forward
    };
    // In breakdown the resistor takes what the zener leaves: (9 - 5.1) V over 1 kohm is 3.9 mA,
    // and (12 - 5.1) V gives 6.9 mA. Forward, (9 - 0.7) V gives 8.3 mA. While only the leak flows,
    // the resistor drops microvolts to a tenth of a millivolt at most, so nearly the whole rail
    // stands across the zener.
    const Case cases[] = {
        {3.0, false, 0.0, 1e-9, 2.99, 3.0},     // off: the leak only
        {4.7, false, 0.0, 1e-7, 4.69, 4.7},     // below the knee of the breakdown line
        {9.0, false, 3.5e-3, 4.2e-3, 4.8, 5.5}, // broken down near 5.1 V
        {12.0, false, 6.4e-3, 7.2e-3, 4.8, 5.6},
        {9.0, true, 8.0e-3, 8.6e-3, 0.4, 0.95}, // forward: a plain diode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.volts << (c.forward ? " forward" : " reverse"));
        Fresh();
        auto* z = Put(new CZener);
        CVoltRail* rail = Rail(c.volts);
        Feed(rail, z, c.forward ? 1 : 0, 1000.0);
        Wire(Earth(), z, c.forward ? 0 : 1);
        Run();
        // Measuring from the fed terminal to the earthed one keeps the drop positive in both
        // directions, so one pair of limits serves both. The current takes fabs for the same
        // reason.
        const int high = c.forward ? 1 : 0;
        const double drop = TerminalDifference(z->GetTerminal(high), z->GetTerminal(1 - high));
        const double amps = std::fabs(z->GetTerminal(0)->Current());
        EXPECT_GE(amps, c.minAmps);
        EXPECT_LE(amps, c.maxAmps);
        EXPECT_GE(drop, c.minDrop);
        EXPECT_LE(drop, c.maxDrop);
    }
}

TEST_F(DiodeTest, TheBreakdownStartsAtTheLabelVoltageLessTheForwardDropPlusTheKnee) {
    // The breakdown line leaves its leak segment when V(t0) - V(t1) passes
    // 4.4 V + 0.35 V = 4.75 V.
    for (double volts : {4.74, 4.76}) {
        Fresh();
        auto* z = Put(new CZener);
        // The rail is wired without a resistor, so the zener sees exactly the rail voltage. 4.74 V
        // and 4.76 V then lie 10 mV either side of the 4.75 V corner.
        Wire(Rail(volts), z, 0);
        Wire(Earth(), z, 1);
        Run();
        EXPECT_NEAR(z->GetBreakdownOffset(), 4.4, 1e-12);
        // Segments up to 2 belong to the leak, and 3 upwards to the conducting part of the
        // breakdown line.
        if (volts < 4.75) EXPECT_LE(z->breakdown.m_state, 2) << volts;
        else EXPECT_GE(z->breakdown.m_state, 3) << volts;
    }
}

TEST_F(DiodeTest, AZenerLabelBelowTheForwardDropBreaksDownAtTheKnee) {
    auto* z = Put(new CZener);
    ValueLabelOf(*z)->number.SetValue(0.3);
    EXPECT_EQ(z->GetBreakdownOffset(), 0.0);
    ValueLabelOf(*z)->number.SetValue(NAN);
    EXPECT_EQ(z->GetBreakdownOffset(), 0.0);
}

TEST_F(DiodeTest, EachDiodeOfAChainDropsItsJunctionVoltage) {
    design = BuildDiodeChain(5);
    Run();
    for (int i = 0; i < 5; ++i) {
        CDiode* d = Find<CDiode>(*design, i);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->GetTerminal(0)->IsConnected());
        EXPECT_TRUE(d->GetTerminal(1)->IsConnected());
        const double v = TerminalDifference(d->GetTerminal(0), d->GetTerminal(1));
        EXPECT_GT(v, 0.4);
        EXPECT_LT(v, 0.8);
        // The current seen at the anode terminal must agree with the one the diode reports for
        // itself.
        EXPECT_NEAR(d->GetTerminal(0)->Current(), d->GetCurrent(), 1e-9);
    }
}

// Terminal 0 is the anode, 1 the gate and 2 the cathode. Build() sets all three pointers, so it
// has to come before any other helper, and again after each Fresh().
class ThyristorTest : public JunctionTest {
protected:
    // Anode from a rail through 1 kohm, cathode earthed, gate from a second
    // rail through 1 kohm.
    void Build(double anodeVolts) {
        scr = Put(new CThyristor);
        anode = Rail(anodeVolts);
        gate = Rail(0.0);
        Feed(anode, scr, 0, 1000.0);
        Feed(gate, scr, 1, 1000.0);
        Wire(Earth(), scr, 2);
    }
    double AnodeCurrent() const { return scr->GetTerminal(0)->Current(); }
    // Only the rail's label changes here; the tests call Run() afterwards to let the circuit
    // respond.
    void SetRail(CVoltRail* r, double volts) { ValueLabelOf(*r)->number.SetValue(volts); }

    CThyristor* scr = nullptr;
    CVoltRail* anode = nullptr;
    CVoltRail* gate = nullptr;
};

TEST_F(ThyristorTest, OffWithoutGateCurrentAtAnyAnodeVoltageBelowItsRating) {
    // The top value, 390 V, also checks that the part survives, since a destroyed thyristor could
    // pass no current and still look off.
    for (double volts : {1.0, 12.0, 100.0, 390.0}) {
        Fresh();
        Build(volts);
        Run(5);
        EXPECT_FALSE(scr->IsDestroyed()) << volts;
        EXPECT_LT(std::fabs(AnodeCurrent()), 1e-6) << volts;
    }
}

TEST_F(ThyristorTest, AGatePulseLatchesItUntilTheAnodeCurrentFallsAway) {
    Build(12.0);
    Run();
    EXPECT_LT(std::fabs(AnodeCurrent()), 1e-6);
    SetRail(gate, 5.0);
    Run();
    EXPECT_GT(AnodeCurrent(), 0.010);  // on: about 11 mA through 1 kohm
    SetRail(gate, 0.0);
    Run();
    EXPECT_GT(AnodeCurrent(), 0.010) << "latched without gate current";
    // The run at 0 V is essential: it lets the anode current die away with the gate already at 0
    // V. Raising the anode to 12 V again without it would leave the thyristor latched, and the
    // last check would fail.
    SetRail(anode, 0.0);
    Run();
    SetRail(anode, 12.0);
    Run();
    EXPECT_LT(std::fabs(AnodeCurrent()), 1e-6) << "off once the anode current fell away";
}

TEST_F(ThyristorTest, ResetStateTurnsItOff) {
    Build(12.0);
    // A conducting state and a lit display are planted by hand, so the reset has something to undo
    // without a run. The off condition is segment 3 with zero slope, not segment 0.
    scr->model.m_state = 4;
    scr->displayState = 3;
    scr->ResetState();
    EXPECT_EQ(scr->model.m_state, 3);
    EXPECT_EQ(scr->model.m_slope, 0.0);
    EXPECT_EQ(scr->displayState, 0);
}

// --- Retired classes and stored forms ---

TEST_F(DiodeTest, RetiredDiodesAndLedsTakeTheirOrientationsAndBounds) {
    GetPartRegistry();
    struct Case {
        const char* retired;
        const char* made;
        int orientation;
        CRect rel;
        int extraBottom;
    };
    const Case cases[] = {
        {"CDiodeD", "CDiode", 0, CRect(-12, 0, 12, 24), 0}, {"CDiodeR", "CDiode", 3, CRect(-12, 0, 12, 24), 0},
        {"CDiodeU", "CDiode", 2, CRect(-12, 0, 12, 24), 0}, {"CDiodeL", "CDiode", 1, CRect(-12, 0, 12, 24), 0},
        {"CLEDH", "CLED", 7, CRect(-12, 0, 20, 24), 2},     {"CLEDH_G", "CLED_G", 7, CRect(-12, 0, 20, 24), 2},
        {"CLEDH_Y", "CLED_Y", 7, CRect(-12, 0, 20, 24), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retired);
        CDiode* d = FromRetired<CDiode>(c.retired);
        ASSERT_NE(d, nullptr);
        Add(d);
        EXPECT_STREQ(d->GetRuntimeClass()->m_lpszClassName, c.made);
        ASSERT_NE(d->legacyClass, nullptr);
        // The bottom edge is noted before the adaptation because the expected value is relative:
        // the retired LEDs grow by 2 there, while the diodes keep theirs.
        const int bottom = d->bounds.bottom;
        d->AdaptFromLegacyClass(d->legacyClass);
        EXPECT_EQ(d->orientation, c.orientation);
        EXPECT_EQ(d->terminalRelBounds, c.rel);
        EXPECT_EQ(d->bounds.bottom, bottom + c.extraBottom);
        ASSERT_EQ(d->GetTerminalCount(), 2);
    }
}

TEST_F(DiodeTest, ThePartsKeepTheirClassesLabelsAndPictorialFormThroughAFile) {
    auto* d = Put(new CDiode);
    auto* g = Put(new CLED_G);
    auto* p = new CLED_Y;
    p->SetPictorial();
    Put(p);
    auto* z = Put(new CZener);
    // 6.8 differs from the 5.1 V a new zener has, so a label lost in the file would show. It also
    // carries through to the offset checked below: 6.8 - 0.7 = 6.1 V.
    ValueLabelOf(*z)->SetMantissa(6.8, kPrefixNone);
    Put(new CThyristor);
    g->displayState = 6;
    std::unique_ptr<CCircuit> back = RoundTrip(*design);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(Find<CDiode>(*back), nullptr);
    EXPECT_EQ(Find<CDiode>(*back)->GetTerminalCount(), d->GetTerminalCount());
    ASSERT_NE(Find<CLED_G>(*back), nullptr);
    EXPECT_EQ(Find<CLED_G>(*back)->displayState, 6);
    ASSERT_NE(Find<CLED_Y>(*back), nullptr);
    EXPECT_TRUE(Find<CLED_Y>(*back)->IsPictorial());
    std::string name;
    // The stored name reflects both the colour and the pictorial form, so this check fails if
    // either is lost on the way through the file.
    EXPECT_EQ(Find<CLED_Y>(*back)->GetXmlClassName(name), "pictorial-yellow-led");
    ASSERT_NE(Find<CZener>(*back), nullptr);
    EXPECT_NEAR(LabelValue(ValueLabelOf(*Find<CZener>(*back))), 6.8, 1e-12);
    EXPECT_NEAR(Find<CZener>(*back)->GetBreakdownOffset(), 6.1, 1e-12);
    ASSERT_NE(Find<CThyristor>(*back), nullptr);
    EXPECT_EQ(Find<CThyristor>(*back)->GetTerminalCount(), 3);
}

}  // namespace
