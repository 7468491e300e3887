/*
 * Checks a design on its own: its defaults, the numbers it hands out for nodes, probe colours and
 * components, its flags, its logic levels, and how it converts values for display. Each test
 * starts from a design that InitDefaults has filled, adds test parts to it and then reads the
 * design or the parts back. Numbering depends on which parts are in the design, so parts are added
 * before numbers are freed or looked up. The fixture resets the shared core context before and
 * after each test, and a scripted service collects the status texts.
 */
#include "core/circuit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/context.h"
#include "core/profile_settings.h"
#include "platform/services.h"
#include "support/core/test_parts.h"
#include "text/question_range.h"

namespace {

class CircuitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        RegisterTestPartClasses();
        design_.InitDefaults();
    }
    void TearDown() override { ResetCoreContext(); }

    ScriptedUiService ui_;
    ServiceScope scope_{&ui_};
    ScopedTestPartHooks hooks_;
    CCircuit design_;
};

TEST_F(CircuitTest, NewDesignDefaults) {
    const CCircuit& d = design_;
    EXPECT_EQ(d.gridSize, 8);
    EXPECT_EQ(d.GetNextFreeNode(), 1);
    EXPECT_EQ(d.GetStoredFlags(), 0x697324D7u);
    EXPECT_EQ(d.GetFlags2(), 0xFFFFFFFFu);
    EXPECT_EQ(d.GetDesignFormatVersion(), 3);
    EXPECT_EQ(d.GetLogicFamily(), 0);
    EXPECT_DOUBLE_EQ(d.GetLogicSupply(), 5.0);
    // Agrees with the 74ACT row at 5 V in the logic level tests: -5 * 0.06 = -0.3.
    EXPECT_DOUBLE_EQ(d.GetLogicLevels().highOutputCurrent, -0.3);
    EXPECT_EQ(d.meterSamples, 20);
    EXPECT_DOUBLE_EQ(d.minimumSampleRate, 20.0);
    EXPECT_EQ(d.soundSampleRate, 11025);
    EXPECT_DOUBLE_EQ(d.sampleRate, 5.0);
    EXPECT_EQ(d.autoPlaySound, 1);
    EXPECT_EQ(d.soundSampleLength, 9999);
    EXPECT_EQ(d.autoPlayLength, 552);
    EXPECT_EQ(d.chipSettingFirst, 255);
    EXPECT_EQ(d.chipSetting, 255);
    EXPECT_DOUBLE_EQ(d.chipSettingDouble, 0.2);
    EXPECT_EQ(d.chipType18, "16F84");
    EXPECT_EQ(d.chipType28, "16F873");
    EXPECT_EQ(d.programmer, "- Select -");
    EXPECT_EQ(d.chipPackage, "18 pin PIC");
    EXPECT_EQ(d.programmerPort, 1);
    EXPECT_EQ(d.GetProgramLanguage(), 99);
    EXPECT_EQ(d.GetProductTableEntry(1), 0x10B2);
    EXPECT_EQ(d.GetProductTableEntry(2), 0x2080);
    EXPECT_EQ(d.GetProductTableEntry(0), 0);
    EXPECT_DOUBLE_EQ(d.gravity, 10.0);
    EXPECT_EQ(d.signedCurrents, 1);
    EXPECT_EQ(d.mainDesign, 1);
    EXPECT_EQ(d.GetDefaultFont(), ProcessDefaultFont());
    EXPECT_EQ(d.GetExtent(), CRect(0, 0, 1600, 1400));
    EXPECT_EQ(design_.GetQuestionRange().GetDesign(), &design_);
    // The five groups checked below are already there, so a design counts as empty as long as the
    // groups hold nothing.
    EXPECT_TRUE(d.IsEmpty());

    // The groups stand in the chain OTHERS, COMPONENTS, WIRES, PROBES,
    // FLOWOBJECTS, each under its name.
    const char* names[] = {"OTHERS", "COMPONENTS", "WIRES", "PROBES", "FLOWOBJECTS"};
    int codes[] = {kGroupOthers, kGroupComponents, kGroupWires, kGroupProbes, kGroupFlowObjects};
    CPart* g = design_.firstChild;
    for (int i = 0; i < 5; ++i, g = g->next) {
        ASSERT_NE(g, nullptr) << i;
        EXPECT_EQ(g, d.GetGroup(codes[i])) << names[i];
        EXPECT_EQ(g, d.GetGroupByName(names[i])) << names[i];
    }
    // The chain ends after the fifth group, so a group added later has to be added to the lists
    // above as well.
    EXPECT_EQ(g, nullptr);
}

TEST_F(CircuitTest, AnimationOffHidesTheAnimatedDisplayBits) {
    // kAnimation is not among the stored bits, so GetFlags leaves out the arrow and handle bits.
    // They stay stored: after the toggle they come back without being set again.
    design_.SetStoredFlags(kCurrentArrows | kShowValues | kForceArrows | kHandlesShown | kFileLocked);
    EXPECT_EQ(design_.GetFlags(), kShowValues | kFileLocked);
    design_.ToggleFlags(kAnimation);
    EXPECT_EQ(design_.GetFlags(), kShowValues | kFileLocked | kCurrentArrows | kForceArrows | kHandlesShown | kAnimation);
    EXPECT_EQ(DesignFlags(&design_), design_.GetFlags());
}

TEST_F(CircuitTest, NodeNumbersStayDense) {
    CTestPart* a = NewTestComponent(0);
    CTestPart* b = NewTestComponent(0);
    CTestPart* c = NewTestComponent(0);
    for (CTestPart* p : {a, b, c}) {
        // The parts have to be in the design, because FreeNode gives a new number to whichever
        // part holds the highest one.
        design_.AddChild(p);
        p->node = design_.AllocateNode();
    }
    EXPECT_EQ(a->node, 1);
    EXPECT_EQ(c->node, 3);
    EXPECT_EQ(design_.GetNextFreeNode(), 4);

    design_.FreeNode(0);  // the reference node is never freed
    EXPECT_EQ(design_.GetNextFreeNode(), 4);
    design_.FreeNode(4);  // not in use
    EXPECT_EQ(design_.GetNextFreeNode(), 4);
    // Node 3 is the highest, so c moves from 3 to 1 and the counter drops from 4 to 3. The numbers
    // in use stay without a gap.
    design_.FreeNode(1);  // the highest node moves into the freed number
    EXPECT_EQ(design_.GetNextFreeNode(), 3);
    EXPECT_EQ(c->node, 1);
    EXPECT_EQ(b->node, 2);
    design_.FreeNode(2);  // the highest only lowers the counter
    EXPECT_EQ(design_.GetNextFreeNode(), 2);
    // The freed part still carries its old number; FreeNode does not clear it, so whoever frees a
    // node must stop using that number.
    EXPECT_EQ(b->node, 2);
    EXPECT_EQ(c->node, 1);
}

TEST_F(CircuitTest, NodeCounterDoesNotWrapOntoTheReferenceNode) {
    // 65534 is the last node handed out. The counter then rests at 65535, since one more step in
    // 16 bits would give 0, the reference node. Further requests get -1 and leave the counter
    // alone.
    design_.SetNextFreeNode(65534);
    EXPECT_EQ(design_.AllocateNode(), 65534);
    EXPECT_EQ(design_.AllocateNode(), -1);
    EXPECT_EQ(design_.AllocateNode(), -1);
    EXPECT_EQ(design_.GetNextFreeNode(), 65535);
    // Freeing the highest node lowers the counter to 65534, so allocation works again.
    design_.FreeNode(65534);
    EXPECT_EQ(design_.AllocateNode(), 65534);
}

TEST_F(CircuitTest, FourProbeColoursAndNoFifth) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(design_.AllocateProbeColour(), i);
    EXPECT_EQ(design_.FindFreeProbeColour(), -1);
    EXPECT_EQ(design_.AllocateProbeColour(), -1);
    EXPECT_EQ(design_.GetProbeCount(), 4);
    design_.FreeProbeColour(2);
    EXPECT_EQ(design_.GetProbeCount(), 3);
    design_.FreeProbeColour(2);  // already free
    EXPECT_EQ(design_.GetProbeCount(), 3);
    // Finding a colour does not claim it: the allocation that follows still gets 2.
    EXPECT_EQ(design_.FindFreeProbeColour(), 2);
    EXPECT_EQ(design_.AllocateProbeColour(), 2);
}

TEST_F(CircuitTest, ProbesByColour) {
    CTestPart* blue = NewTestPart(TestPartKind::Probe);
    blue->colour = 1;
    CTestPart* green = NewTestPart(TestPartKind::Probe);
    green->colour = 3;
    design_.AddChild(blue);
    design_.AddChild(green);
    EXPECT_EQ(design_.FindProbeByColour(3), green);
    EXPECT_EQ(design_.FindProbeByColour(0), nullptr);
    EXPECT_EQ(design_.GetFirstProbe(), blue);
    CTestPart speaker(TestPartKind::Probe);
    design_.soundProbe = &speaker;
    // Colour 4 lies past the four allocated colours and stands for the sound probe, which is not
    // in the probe group.
    EXPECT_EQ(design_.FindProbeByColour(4), &speaker);
    // The speaker is a local and is destroyed before the fixture's design, so the pointer must not
    // outlive it.
    design_.soundProbe = nullptr;

    // Handed to another design, the probes keep their colours there.
    CCircuit other;
    other.InitDefaults();
    blue->Select(kDrawNoRedraw);
    design_.MoveProbesTo(&other);
    EXPECT_EQ(design_.GroupFirst(kGroupProbes), nullptr);
    EXPECT_EQ(other.FindProbeByColour(1), blue);
    // The receiving design has to mark the colours as used as well; otherwise it would hand out 1
    // or 3 a second time.
    EXPECT_TRUE(other.IsProbeColourUsed(3));
    EXPECT_FALSE(other.IsProbeColourUsed(0));
    EXPECT_EQ(other.GetProbeCount(), 2);
}

TEST_F(CircuitTest, ComponentsHearSoundEventsAndLogicPartsReset) {
    CTestPart* gate = NewTestComponent(7);
    CTestPart* resistor = NewTestComponent(0);
    CTestPart* flow = NewTestPart(TestPartKind::FlowObject);
    // Same element kind as the gate but in another group: neither the sound event nor the reset
    // may reach it.
    flow->elementKind = 7;
    design_.AddChild(gate);
    design_.AddChild(resistor);
    design_.AddChild(flow);
    design_.NotifyComponents(2);
    EXPECT_EQ(gate->soundEvents, 1);
    EXPECT_EQ(resistor->soundEvents, 1);
    EXPECT_EQ(flow->soundEvents, 0);
    design_.SetLogicFamily(kLogic74HC, 15, false);
    EXPECT_EQ(gate->resets, 0);
    // The third argument asks for the reset. Family and supply are the same as in the call before,
    // so the reset does not depend on a change.
    design_.SetLogicFamily(kLogic74HC, 15, true);
    EXPECT_EQ(gate->resets, 1);
    EXPECT_EQ(resistor->resets, 0);
    EXPECT_EQ(flow->resets, 0);
    EXPECT_DOUBLE_EQ(design_.GetLogicLevels().inputThreshold, 7.5);
}

TEST_F(CircuitTest, DisplayConversions) {
    const double pi = 3.14159265358979;
    // Quantity 0x20 is negated, turned into degrees and reduced by whole turns: -5 * pi / 2 gives
    // 450, then 90. Quantity 0x40 is negated and shown per minute, so 2 * pi gives -60. With unit
    // 1 both stay in radians but are still negated. Quantity 0x2 loses its sign when
    // signedCurrents is 0, while 0x1 keeps it.
    struct Case {
        uint32_t quantity;
        double value;
        int16_t angleUnit, speedUnit;
        int signedCurrents;
        double shown;
    } cases[] = {
        {0x2, -0.5, 0, 0, 1, -0.5},
        {0x2, -0.5, 0, 0, 0, 0.5},
        {0x20, -pi / 2, 0, 0, 1, 90.0},
        {0x20, pi / 2, 0, 0, 1, -90.0},  // the remainder keeps the sign of -value
        {0x20, -5 * pi / 2, 0, 0, 1, 90.0},
        {0x20, -pi / 2, 1, 0, 1, pi / 2},
        {0x40, 2 * pi, 0, 0, 1, -60.0},
        {0x40, 2.0, 0, 1, 1, -2.0},
        {0x80, 3.0, 0, 0, 1, -3.0},
        {0x1, -4.0, 0, 0, 0, -4.0},
    };
    for (const Case& c : cases) {
        design_.angleUnit = c.angleUnit;
        design_.angularSpeedUnit = c.speedUnit;
        design_.signedCurrents = c.signedCurrents;
        EXPECT_NEAR(design_.ConvertQuantityForDisplay(c.value, c.quantity), c.shown, 1e-9)
            << std::hex << c.quantity << " " << c.value;
    }
}

TEST_F(CircuitTest, UnitTexts) {
    design_.angleUnit = 0;
    design_.angularSpeedUnit = 0;
    EXPECT_EQ(design_.GetQuantityUnitText(0x1), "V");
    EXPECT_EQ(design_.GetQuantityUnitText(0x1000), "m");
    EXPECT_EQ(design_.GetQuantityUnitText(0x8000), "m/s");
    // Unit texts are UTF-8, so a sign outside ASCII takes two bytes.
    EXPECT_EQ(design_.GetQuantityUnitText(0x4000), "m/s\xC2\xB2");
    EXPECT_EQ(design_.GetQuantityUnitText(0x20), "\xC2\xB0");
    EXPECT_EQ(design_.GetQuantityUnitText(0x40), "rpm");
    EXPECT_EQ(design_.GetQuantityUnitText(0x800), "kg");
    EXPECT_EQ(design_.GetQuantityUnitText(0x10000), "s");
    // Each quantity is a single bit; two bits together match no unit and give an empty text.
    EXPECT_EQ(design_.GetQuantityUnitText(0x3), "");
    design_.angleUnit = 1;
    design_.angularSpeedUnit = 1;
    EXPECT_EQ(design_.GetQuantityUnitText(0x20), "rad");
    EXPECT_EQ(design_.GetQuantityUnitText(0x40), "rad/s");
}

TEST_F(CircuitTest, PausingShowsItsText) {
    // The return value is the state before the call, so the three calls give 0, 1 and 1, and only
    // the two that change something add a status text.
    EXPECT_EQ(design_.SetPaused(1), 0);
    EXPECT_EQ(design_.SetPaused(1), 1);  // no change, no text
    // Cleared first, so that the 1 checked below must come from resuming.
    design_.idleStepRequest = 0;
    EXPECT_EQ(design_.SetPaused(0), 1);
    ASSERT_EQ(ui_.status.size(), 2u);
    EXPECT_EQ(ui_.status[0], "Simulation paused.");
    EXPECT_EQ(ui_.status[1], "Simulation restarted.");
    EXPECT_EQ(design_.idleStepRequest, 1);
}

TEST_F(CircuitTest, ProgramLanguageByName) {
    design_.SetProgramLanguage("Assembly");
    EXPECT_EQ(design_.GetProgramLanguage(), 2);
    design_.SetProgramLanguage("BASIC (Revolution)");
    EXPECT_EQ(design_.GetProgramLanguage(), 1);
    design_.SetProgramLanguage("BASIC (STAMP)");
    EXPECT_EQ(design_.GetProgramLanguage(), 0);
}

TEST_F(CircuitTest, FreeComponentNumbers) {
    auto add = [&](uint32_t n, CRect r, TestPartKind kind = TestPartKind::Component) {
        CTestPart* p = NewTestPart(kind, r);
        p->number = n;
        design_.AddChild(p);
        return p;
    };
    // Never added to the design, so it does not count itself and is deleted at the end. Its
    // rectangle is on the main sheet, which decides whose numbers are looked at.
    CTestPart* probe = NewTestComponent(0, 0, CRect(10, 10, 20, 20));
    add(1, CRect(0, 0, 10, 10));
    add(3, CRect(40, 0, 50, 10));
    EXPECT_EQ(design_.FindFreeComponentNumber(probe), 2u);
    add(2, CRect(80, 0, 90, 10));
    // A duplicate from a file never makes a number be handed out twice.
    add(2, CRect(120, 0, 130, 10));
    // The numbers present are 1, 3, 2 and 2. The lowest missing one is 4, although four parts have
    // been added.
    EXPECT_EQ(design_.FindFreeComponentNumber(probe), 4u);
    // Other classes do not count.
    add(4, CRect(160, 0, 170, 10), TestPartKind::MechComp);
    EXPECT_EQ(design_.FindFreeComponentNumber(probe), 4u);

    // On a block page only that page's components count.
    CRect page = BlockPageRect(3);
    CTestPart* inBlock = NewTestComponent(0, 0, CRect(page.left + 10, page.top + 10, page.left + 20, page.top + 20));
    // The numbers on the main sheet do not count here, so numbering starts again at 1.
    EXPECT_EQ(design_.FindFreeComponentNumber(inBlock), 1u);
    add(1, CRect(page.left + 50, page.top + 50, page.left + 60, page.top + 60));
    CRect other = BlockPageRect(4);
    add(2, CRect(other.left + 50, other.top + 50, other.left + 60, other.top + 60));
    // The 2 lies on page 4 and is ignored; only the 1 on page 3 is taken.
    EXPECT_EQ(design_.FindFreeComponentNumber(inBlock), 2u);
    delete inBlock;
    delete probe;
}

TEST(ScaleByThousandsTest, StepsOfAThousandAndCountsFromDamagedFiles) {
    EXPECT_EQ(ScaleByThousands(5.0, 2, true), 5e6);
    // Dividing by a thousand twice may round, unlike the exact 5e6 above, so this check allows a
    // tiny difference.
    EXPECT_DOUBLE_EQ(ScaleByThousands(5.0, 2, false), 5e-6);
    EXPECT_EQ(ScaleByThousands(5.0, 0, true), 5.0);
    // A count of zero or less leaves the value unchanged.
    EXPECT_EQ(ScaleByThousands(5.0, -3, true), 5.0);
    // Counts far beyond any number's range give what the full count would.
    EXPECT_EQ(ScaleByThousands(1e-300, 2000000000, true), HUGE_VAL);
    EXPECT_EQ(ScaleByThousands(-1e300, 2000000000, true), -HUGE_VAL);
    EXPECT_EQ(ScaleByThousands(1e300, 2000000000, false), 0.0);
    // 240 steps are a factor of 1e720, more than the whole range of a double from 4.9e-324 to
    // about 1.8e308. Any nonzero value has therefore overflowed or become 0 by then, and further
    // steps would not change the result.
    EXPECT_EQ(ScaleByThousands(4.9e-324, 240, true), HUGE_VAL);  // the smallest number, the cut
    EXPECT_EQ(ScaleByThousands(1.7e308, 240, false), 0.0);
    // Zero has to stay zero; multiplying it by a factor that had already become infinite would
    // give NaN.
    EXPECT_EQ(ScaleByThousands(0.0, 2000000000, true), 0.0);
}

TEST_F(CircuitTest, SnapToGrid) {
    // With a grid of 8 the results match adding 4 and dividing with truncation toward zero: 12
    // gives 16 / 8 * 8 = 16, and 11 gives 15 / 8 * 8 = 8. Below zero this pulls toward the origin:
    // -5 gives -1 / 8 = 0, while -12 gives -8.
    struct Case {
        CPoint in, out;
    } cases[] = {{{3, 4}, {0, 8}}, {{12, 11}, {16, 8}}, {{-3, -4}, {0, 0}}, {{-5, -12}, {0, -8}}, {{100003, 4}, {100000, 8}}};
    for (const Case& c : cases) {
        CPoint p = c.in;
        design_.SnapToGrid(p);
        EXPECT_EQ(p, c.out) << c.in.x << "," << c.in.y;
    }
}

}  // namespace
