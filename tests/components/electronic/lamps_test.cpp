// The signal lamp, the filament lamp and the seven-segment display in
// running designs: brightness steps and light values, the filament's
// square-root current, the light an LDR beside a lamp sees, the segments'
// lit threshold, panel copies, stored segment states and the destruction
// of the whole display by one segment.
#include <gtest/gtest.h>

#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/generators.h"
#include "components/electronic/lamps.h"
#include "components/electronic/resistive.h"
#include "core/part_geometry.h"
#include "core/registry.h"
#include "junction_fixture.h"

namespace {

using namespace electronic_test;

// Builds small circuits around lamps and seven-segment displays, runs them headless for a few
// steps and compares the displayed step, light and current with worked values. The lamp tests put
// a voltage straight across a lamp with Across; the display tests call Build first, then feed
// single anodes from a current source or through a resistor. Panel copies are made before the run,
// because they have to follow their original through it. Fresh replaces the design, so parts from
// before it must not be used afterwards.
class LampTest : public JunctionTest {
protected:
    // A rail of `volts` straight across the lamp, t2 earthed.
    template <class Lamp>
    Lamp* Across(Lamp* lamp, double volts) {
        Put(lamp);
        Wire(Rail(volts), lamp, 0);
        Wire(Earth(), lamp, 1);
        return lamp;
    }
};

TEST_F(LampTest, BrightnessStepsAndLightFollowTheLampVoltage) {
    struct Case {
        int kind;  // 0 signal lamp, 1 filament lamp, 2 pictorial filament lamp
        double volts;
        int step;
        double light;
    };
    // The signal lamp rows fit 2 |V| - 2 cut to a whole step: 1.6 V gives 1.2, so step 1, and 1.4
    // V gives 0.8, so step 0. The plain filament rows fit V - 2: 11.9 V gives 9.9, so step 9.
    // Light is a separate value: at 1.6 V the signal lamp shows a step but gives no light, while
    // the filament at 2.9 V gives light at step 0.
    const Case cases[] = {
        {0, 6.0, 10, 990.0}, {0, 2.0, 2, 30.0},   {0, 1.4, 0, 0.0},  {0, 1.6, 1, 0.0},  {0, -6.0, 10, 990.0},
        {1, 3.0, 1, 7.4},    {1, 2.9, 0, 3.034},  {1, 11.9, 9, 988.714}, {1, 12.0, 10, 1000.0},
        {2, 1.0, 1, 27.759}, {2, 0.85, 0, 3.628},   {2, 3.6, 10, 1000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " at " << c.volts << " V");
        Fresh();
        CComponent* lamp = nullptr;
        if (c.kind == 0) {
            lamp = Across(new CBulb, c.volts);
        } else {
            auto* f = new CFilament;
            if (c.kind == 2) f->SetPictorial();
            lamp = Across(f, c.volts);
        }
        Run();
        ASSERT_FALSE(lamp->IsDestroyed());
        EXPECT_EQ(lamp->displayState, c.step);
        EXPECT_NEAR(lamp->GetLightOutput(), c.light, 0.01);
        if (c.kind == 0) {
            // The signal lamp behaves as 100 ohms and the current keeps its sign, so -6 V gives
            // -0.06 A although step and light match those at +6 V.
            EXPECT_NEAR(lamp->GetTerminal(0)->Current(), c.volts / 100.0, 1e-9);
        }
    }
}

TEST_F(LampTest, TheFilamentCurrentFollowsTheSquareRootOfItsVoltage) {
    // k (sqrt(V / 0.06 + 1) - 1), k the power times the lamp's factor; the
    // model's lines are chords of that curve 0.06 V long.
    struct Case {
        bool pictorial;
        double watts, volts;
    };
    for (const Case& c : {Case{false, 10.0, 12.0}, Case{false, 10.0, 4.0}, Case{false, 24.0, 9.5},
                          Case{true, 1.0, 3.5}, Case{false, 10.0, 0.5}}) {
        SCOPED_TRACE(::testing::Message() << c.watts << " W at " << c.volts << " V");
        Fresh();
        auto* f = new CFilament;
        if (c.pictorial) f->SetPictorial();
        Put(f);
        ValueLabelOf(*f)->number.SetValue(c.watts);
        Wire(Rail(c.volts), f, 0);
        Wire(Earth(), f, 1);
        Run();
        const double k = c.watts * (c.pictorial ? 0.042626 : 0.0063239);
        const double closed = k * (std::sqrt(c.volts / 0.06 + 1.0) - 1.0);
        // The tolerance is relative because a chord of this curve lies slightly below it between
        // its ends. For 10 W at 12 V, k is 0.063239 and the root term is 14.177 - 1, giving about
        // 0.833 A.
        EXPECT_NEAR(f->GetTerminal(0)->Current(), closed, 0.01 * closed);
    }
    // The rated point: 10 W at 12 V is 0.83 A.
    EXPECT_NEAR(10.0 * 0.0063239 * (std::sqrt(12.0 / 0.06 + 1.0) - 1.0), 10.0 / 12.0, 0.003);
}

TEST_F(LampTest, ALitLampBesideAnLdrLowersItsResistance) {
    for (bool lit : {false, true}) {
        SCOPED_TRACE(lit);
        Fresh();
        CBulb* bulb = Across(new CBulb, lit ? 6.0 : 0.0);
        Run();
        auto* ldr = Add(new CLDR);
        // The LDR's centre 24 units right of the lamp's centre.
        const CPoint want = bulb->bounds.CenterPoint() + CSize(24, 0);
        ldr->Offset(want - ldr->bounds.CenterPoint());
        // The LDR joins after the run, so it is linked by hand. No further step follows, and the
        // light it sees is what the finished run left in the bulb.
        LinkOpticalPartners(ldr, design.get());
        const double dark = CLDR::kDarkConductance;
        if (lit) EXPECT_GT(ldr->GetConductance(), 100.0 * dark);
        else EXPECT_DOUBLE_EQ(ldr->GetConductance(), dark);
        EXPECT_EQ(bulb->LinkLightSource(nullptr), 2);
    }
}

TEST_F(LampTest, PanelCopiesShowTheLampAndTheFilamentCopyHasNoLabel) {
    CBulb* bulb = Across(new CBulb, 4.0);
    auto* copy = dynamic_cast<CBulb*>(bulb->CreateBlockCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->isBlockCopy, 1);
    Run();
    EXPECT_EQ(copy->displayState, bulb->displayState);
    // Step 6 is 2 * 4 - 2. Checking the number as well keeps two equally dark lamps from passing
    // as a match.
    EXPECT_EQ(copy->displayState, 6);
    EXPECT_DOUBLE_EQ(copy->light, bulb->light);
    delete copy;

    auto* filament = Add(new CFilament);
    std::unique_ptr<CPart> filamentCopy(filament->CreateBlockCopy());
    ASSERT_NE(filamentCopy, nullptr);
    auto* fc = dynamic_cast<CFilament*>(filamentCopy.get());
    ASSERT_NE(fc, nullptr);
    EXPECT_EQ(fc->GetValueChild(), nullptr);
    EXPECT_NE(filament->GetValueChild(), nullptr);
}

TEST_F(LampTest, TheLampsAboveTheirRatingsAreDestroyed) {
    CBulb* bulb = Across(new CBulb, 9.1);
    Run();
    EXPECT_TRUE(bulb->IsDestroyed());
    // The first bulb goes with the old design, so its destruction is checked before this. The
    // limit itself is still allowed: 9.0 V survives where 9.1 V does not.
    Fresh();
    CBulb* safe = Across(new CBulb, 9.0);
    auto* f = Across(new CFilament, 15.1);
    Run();
    EXPECT_FALSE(safe->IsDestroyed());
    EXPECT_TRUE(f->IsDestroyed());
}

TEST_F(LampTest, RetiredLampsTakeTheirLayouts) {
    // The result is dropped; the call is made only for its effect, before the retired class names
    // are used.
    GetPartRegistry();
    ExpectRetiredLayout(*design, "CBulbH", "CBulb", 1, CRect(-12, 0, 12, 24));
    ExpectRetiredLayout(*design, "CFilamentH", "CFilament", 3, CRect(-12, 0, 12, 24));
}

// --- The seven-segment display ---

class DisplayTest : public JunctionTest {
protected:
    // These are terminal numbers, not segment indices; SegmentOf turns an anode's number into its
    // segment.
    static constexpr int kA = 8, kB = 7, kG = 0, kCathode = 4;
    CSevenSegmentDisplay* display = nullptr;

    void Build(bool cathodeEarthed = true) {
        display = Put(new CSevenSegmentDisplay);
        if (cathodeEarthed) Wire(Earth(), display, kCathode);
    }
    // A current source of `amps` into the anode terminal.
    void Drive(int anode, double amps) {
        auto* source = Put(new CCurrent);
        ValueLabelOf(*source)->number.SetValue(amps);
        // Terminal 0 of the source feeds the anode and terminal 1 is earthed, so the current
        // returns only if Build has earthed the cathode.
        Tie(source, 0, display, anode);
        Wire(Earth(), source, 1);
    }
    static int SegmentOf(int terminal) {
        // Entry i is the anode terminal of segment i: terminal 8 is segment 0 and terminal 0 is
        // segment 6. The cathode, 4, is not in the list and gives -1.
        const int order[] = {kA, kB, 6, 3, 2, 1, kG, 5};
        for (int i = 0; i < 8; ++i)
            if (order[i] == terminal) return i;
        return -1;
    }
};

TEST_F(DisplayTest, ASegmentLightsFromTenMilliamperes) {
    struct Case {
        double amps;
        bool lit;
    };
    for (const Case& c : {Case{0.00999, false}, Case{0.010, true}, Case{0.02, true}, Case{0.0, false}}) {
        SCOPED_TRACE(c.amps);
        Fresh();
        Build();
        Drive(kA, c.amps);
        Run();
        const CSevenSegmentLED& a = display->Segment(SegmentOf(kA));
        // A lit segment shows its resting picture plus 3. The rows at 0.00999 A and 0.010 A put
        // the threshold at exactly 10 mA, with 10 mA itself lit.
        EXPECT_EQ(a.displayState, CSevenSegmentLED::kBarAcross + (c.lit ? 3 : 0));
        EXPECT_NEAR(display->GetTerminal(kA)->Current(), c.amps, 1e-9);
        // The other segments stay dark.
        EXPECT_EQ(display->Segment(SegmentOf(kB)).displayState, CSevenSegmentLED::kBar);
    }
}

TEST_F(DisplayTest, WithTheCathodeOpenEverySegmentStaysDark) {
    Build(false);
    Feed(Rail(5.0), display, kA, 150.0);
    Feed(Rail(5.0), display, kG, 150.0);
    Run();
    // Dark is compared with each segment's own resting picture, since the segments do not all rest
    // on the same one.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(display->Segment(i).displayState, display->Segment(i).baseImageKind) << i;
    EXPECT_NEAR(display->GetTerminal(kA)->Current(), 0.0, 1e-6);
}

TEST_F(DisplayTest, APanelCopyMirrorsEverySegment) {
    Build();
    // At 150 ohms, 10 mA takes 1.5 V, so the segment lights as long as it drops less than 3.5 V of
    // the 5 V.
    Feed(Rail(5.0), display, kA, 150.0);
    Feed(Rail(5.0), display, kG, 150.0);
    std::unique_ptr<CPart> copyPart(display->CreateBlockCopy());
    auto* copy = dynamic_cast<CSevenSegmentDisplay*>(copyPart.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTerminalCount(), 0);
    Run();
    EXPECT_EQ(display->Segment(SegmentOf(kA)).displayState, CSevenSegmentLED::kBarAcross + 3);
    EXPECT_EQ(display->Segment(SegmentOf(kG)).displayState, CSevenSegmentLED::kBarAcross + 3);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(copy->Segment(i).displayState, display->Segment(i).displayState) << i;
}

TEST_F(DisplayTest, StoredSegmentStatesComeBackBeforeTheFirstStep) {
    Build();
    const int shown[8] = {4, 3, 0, 4, 3, 0, 1, 5};
    for (int i = 0; i < 8; ++i) display->Segment(i).displayState = static_cast<uint16_t>(shown[i]);
    // No step is run on the loaded design, so the states can only come from the file.
    auto loaded = RoundTrip(*design);
    ASSERT_NE(loaded, nullptr);
    auto* d = Find<CSevenSegmentDisplay>(*loaded);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->GetTerminalCount(), 9);
    for (int i = 0; i < 8; ++i) {
        // The value is compared with the literal table, not with the saved display, so a change
        // made while saving would show as well.
        EXPECT_EQ(d->Segment(i).displayState, shown[i]) << i;
        // Laid out again over the loaded display's own terminals.
        EXPECT_EQ(d->Segment(i).GetTerminal(1), d->GetTerminal(kCathode)) << i;
        EXPECT_EQ(d->Segment(i).owner, d);
    }
    // The comparison is by pointer: a segment must use the display's own terminal, not an equal
    // copy, or it would sit outside the circuit.
    EXPECT_EQ(d->Segment(SegmentOf(kA)).GetTerminal(0), d->GetTerminal(kA));
}

TEST_F(DisplayTest, AnOverloadedSegmentDestroysTheWholeDisplay) {
    Build();
    Feed(Rail(5.0), display, kG, 150.0);
    Feed(Rail(9.0), display, kB, 10.0);
    Run();
    ASSERT_TRUE(display->IsDestroyed());
    auto* marker = MarkerOf(display);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->messageId, kMsgPeakCurrent);
    // The marker sits over the segment on the sheet, no segment keeps one.
    const CPoint b = display->bounds.TopLeft() + CSize(30, 12);
    // The marker reaches 28 units before the segment's point and 40 beyond it, a square of 68.
    EXPECT_EQ(marker->bounds, CRect(b.x - 28, b.y - 28, b.x + 40, b.y + 40));
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(display->Segment(i).IsDestroyed()) << i;
        // Segment G was fed normally, yet it must be dark too, because one failed segment takes
        // the whole display out.
        EXPECT_EQ(display->Segment(i).displayState, display->Segment(i).baseImageKind) << i;
    }
}

TEST_F(DisplayTest, DeletingADisplayReleasesEachTerminalOnce) {
    const uint16_t before = static_cast<uint16_t>(design->GetNextFreeNode());
    auto* d = Add(new CSevenSegmentDisplay);
    ASSERT_EQ(d->GetTerminalCount(), 9);
    EXPECT_EQ(design->GetNextFreeNode(), before + 9);
    design->RemoveChild(d);
    delete d;
    // The segments share the display's terminals. Releasing one through both would push the count
    // below its starting value, and missing one would leave it above.
    EXPECT_EQ(design->GetNextFreeNode(), before);
}

}  // namespace
