// Sources and rails: what each stamps, the battery with and without the
// internal-resistance option, a battery joined to nothing, conflicting
// rails, the rail connector, retired classes and the stored forms.
#include <gtest/gtest.h>

#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/handles.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/circuit_size_manager.h"
#include "core/headless_run.h"
#include "core/registry.h"
#include "electronic_fixture.h"
#include "text/value_label.h"

namespace {

using namespace electronic_test;

// Checks the batteries, rails and rail connectors at three depths. The electrical tests stamp one
// part on a small rig, which numbers the nets by hand and reads voltage and current back by
// terminal index, or lay out a circuit and step it headless. The geometry and naming tests look at
// the part objects directly. The legacy tests build a part under a retired class name, set up its
// old state and then call AdaptFromLegacyClass, while the storage tests write the whole design and
// search the copy. Parts handed to Add join the fixture's design, whose flags also decide how a
// battery stamps.
class SourceTest : public ElectronicTest {
protected:
    // Changes one bit of the design's stored flags and leaves the others as they were. The setting
    // stays on the design until the next call, so it has to be made before the rig is solved.
    void InternalResistance(bool on) {
        const uint32_t f = design->GetStoredFlags();
        design->SetStoredFlags(on ? f | kBatteryResistance : f & ~uint32_t{kBatteryResistance});
    }
};

TEST_F(SourceTest, BatteriesFeedALoadWithAndWithoutInternalResistance) {
    // One battery, option and load, with the voltage expected between the battery's terminals.
    struct Case {
        bool nineVolt;
        bool internal;
        double loadOhms;
        double across;  // positive minus negative terminal
    };
    // With the option on, 1 ohm sits in series with the load and the two divide 9 V: a 1 ohm load
    // gets 9 * 1/2 = 4.5 V, and a 9 ohm load gets 9 * 9/10 = 8.1 V. With it off the load gets the
    // full 9 V.
    for (const Case& c : {Case{false, false, 1.0, 9.0}, Case{false, true, 1.0, 4.5}, Case{true, false, 1.0, 9.0},
                          Case{true, true, 1.0, 4.5}, Case{false, true, 9.0, 8.1}}) {
        SCOPED_TRACE(::testing::Message() << (c.nineVolt ? "9V battery" : "battery") << (c.internal ? ", 1 ohm inside" : "")
                                          << ", load " << c.loadOhms);
        // Set on each pass, off as well as on, because the design keeps the flag from the case
        // before.
        InternalResistance(c.internal);
        CComponent* b = c.nineVolt ? static_cast<CComponent*>(Add(new CBattery9V)) : Add(new CBattery);
        // The two classes number their terminals in opposite order: the plain battery has its
        // positive end at index 0, the 9 V battery at index 1.
        const int plus = c.nineVolt ? 1 : 0, minus = c.nineVolt ? 0 : 1;
        StampRig rig(*b, {1, 2});
        // These stand for the load's two ends on nets 1 and 2. A conductance has no direction, so
        // the same pair serves both battery classes although their polarity on the nets is
        // reversed.
        RigTerminal p, n;
        p.node = 1;
        n.node = 2;
        ASSERT_TRUE(rig.Solve([&](CMatrix& m) { m.AddConductance(1.0 / c.loadOhms, &p, &n); }));
        EXPECT_NEAR(rig.V(plus) - rig.V(minus), c.across, 1e-9);
        // The leak holds the negative end at the reference.
        EXPECT_NEAR(rig.V(minus), 0.0, 1e-5);  // up to the rounding of a 5e-10 S leak
        // The current that leaves by the positive terminal comes back by the negative one.
        EXPECT_NEAR(rig.I(plus), -c.across / c.loadOhms, 1e-6);
        // Current counts as positive where it enters the part. For 8.1 V across 9 ohms, the
        // positive terminal reads -0.9 A and this one +0.9 A.
        EXPECT_NEAR(rig.I(minus), c.across / c.loadOhms, 1e-6);
    }
}

TEST_F(SourceTest, ABatteryJoinedToNothingHasADefinedPotential) {
    auto* b = Add(new CBattery);
    StampRig rig(*b, {1, 2});
    // No load is added, so nothing outside the battery ties either net to the reference. The
    // battery's own leak has to make the matrix solvable, and as no current flows the two voltages
    // come out exact.
    ASSERT_TRUE(rig.Solve(nullptr));
    EXPECT_EQ(rig.V(1), 0.0);
    EXPECT_EQ(rig.V(0), 9.0);
}

TEST_F(SourceTest, RailsHoldTheirNetAgainstTheReference) {
    struct Case {
        const char* name;
        // A factory rather than a finished part, so that a rail joins the design only when its
        // case is reached.
        std::function<CComponent*()> make;
        double volts;
    };
    const Case cases[] = {
        {"voltage rail", [&] { return Add(new CVoltRail); }, 9.0},
        {"adjustable rail in the middle", [&] { return Add(new CVSlide); }, 5.0},
        {"zero-volt rail", [&] { return Add(new CVZero); }, 0.0},
        {"earth", [&] { return Add(new CEarth); }, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComponent* rail = c.make();
        ASSERT_EQ(rail->GetTerminalCount(), 1);
        StampRig rig(*rail, {1});
        RigTerminal load;
        load.node = 1;
        // A load of 10 ohms to the reference does not move the rail.
        ASSERT_TRUE(rig.Solve([&](CMatrix& m) { m.AddConductance(0.1, &load, nullptr); }));
        EXPECT_EQ(rig.V(0), c.volts);
        EXPECT_EQ(rig.links, 1u);  // an ideal link, not a resistance
        // The 0.1 S load draws a tenth of the rail's voltage in amperes: 0.9 A from the 9 V rail,
        // read as -0.9 because it leaves the part.
        EXPECT_NEAR(rig.I(0), -c.volts / 10.0, 1e-12);
    }
}

TEST_F(SourceTest, TheAdjustableRailFollowsItsSlider) {
    auto* rail = Add(new CVSlide);
    auto* slider = dynamic_cast<CSlider*>(rail->GetSliderChild());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetOwner(), rail);
    EXPECT_TRUE(rail->RotatesAboutCentre());
    CValue* label = ValueLabelOf(*rail);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetString(), "5V");
    struct Case {
        int position;
        double volts;
    };
    // The travel runs from 3 to 23 and the voltage falls as the position rises, by 10 / 20 = 0.5 V
    // a step. Position 13 is ten steps down: 10 - 10 * 0.5 = 5 V.
    for (const Case& c : {Case{3, 10.0}, Case{13, 5.0}, Case{23, 0.0}}) {
        // Moved before the rig is built and solved, so that the stamp is made from the new
        // position.
        slider->SetPosition(design.get(), c.position);
        StampRig rig(*rail, {1});
        ASSERT_TRUE(rig.Solve(nullptr));
        EXPECT_EQ(rig.V(0), c.volts) << c.position;
    }
}

TEST_F(SourceTest, TheRailConnectorJoinsItsNetsExactly) {
    // The control block's input rail is built and stamps as the plain one,
    // on rail terminals.
    for (CRailThru* rail : {static_cast<CRailThru*>(Add(new CRailThru)), Add<CRailThru>(new CCtrlBlockRail)}) {
        SCOPED_TRACE(rail->GetRuntimeClass()->m_lpszClassName);
        ASSERT_EQ(rail->GetTerminalCount(), 2);
        // t1 points left, t2 right; they cross over the rail.
        EXPECT_EQ(rail->GetTerminal(0)->GetSide(), 3);
        EXPECT_EQ(rail->GetTerminal(1)->GetSide(), 1);
        EXPECT_EQ(rail->GetTerminal(0)->GetClickArea(), nullptr);
        // Just one of the two crossing terminals offers a click area, the one at index 1.
        EXPECT_NE(rail->GetTerminal(1)->GetClickArea(), nullptr);
        EXPECT_EQ(rail->GetHitClass(), 4u);
        StampRig rig(*rail, {1, 2});
        RigTerminal feed;
        feed.node = 1;
        // The source drives net 1, where terminal 0 sits. Reading exactly 3.25 V at terminal 1, on
        // net 2, shows that the rail joins the nets without any drop; a small resistance would not
        // count as a second ideal link.
        ASSERT_TRUE(rig.Solve([&](CMatrix& m) { m.AddIdealSource(3.25, &feed, nullptr); }));
        EXPECT_EQ(rig.V(1), 3.25);
        EXPECT_EQ(rig.links, 2u);
    }
}

TEST_F(SourceTest, BothEndsOfARailConnectorShowTheSameIndicator) {
    auto* rail = Add(new CRailThru);
    CTerminal* a = rail->GetTerminal(0);
    CTerminal* b = rail->GetTerminal(1);
    // Whatever the two ends found, none shows an indicator when one has none.
    a->markerCode = kMarkerNone;
    b->markerCode = kMarkerPlain;
    NodeSolution solution = design->GetSolution();
    // The markers were set by hand to disagree, and this call has to bring them level.
    rail->ReadTerminalResults(solution);
    EXPECT_EQ(a->markerCode, b->markerCode);
}

TEST_F(SourceTest, ConflictingRailsOnOneNetStillGiveAStep) {
    // Two rails of different values joined by a wire: the solver resolves
    // the conflicting loop; the step is accepted and nothing is not a number.
    ElectronicLayout lay(*design);
    auto* nine = lay.Place(new CVoltRail, CPoint(96, 96));
    auto* five = lay.Place(new CVoltRail, CPoint(200, 96));
    // The other rail keeps its default of 9 V, so the wire joins 9 V to 5 V.
    SetLabelValue(*five, 5.0, kPrefixNone);
    lay.Wire(CPoint(96, 96), CPoint(200, 96));
    // Placed on the 9 V rail's own point, so the resistor's near end shares that net. The earth at
    // its far end gives the current a path to the reference.
    auto* load = lay.Place(new CResistor, CPoint(96, 96));
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*load, 1));
    HeadlessRun run(*design);
    ASSERT_EQ(run.Run(2), 2);
    const double v = nine->GetTerminal(0)->Value();
    EXPECT_TRUE(std::isfinite(v));
    // Both rails sit on one net and must report one voltage. Which value the solver settles on is
    // left open here.
    EXPECT_EQ(v, five->GetTerminal(0)->Value());
    EXPECT_TRUE(std::isfinite(load->GetTerminal(0)->Current()));
}

TEST_F(SourceTest, ElementKindsAndTypeNames) {
    struct Case {
        CComponent* part;
        int kind;
    };
    CBattery battery;
    CBattery9V nine;
    CVoltRail rail;
    CVSlide slide;
    CVZero zero;
    CEarth earth;
    CRailThru thru;
    CCtrlBlockRail block;
    // Both batteries share kind 4, and the fixed and adjustable rails share kind 5. The zero-volt
    // rail and the earth hold the same potential but have kinds of their own, and the control
    // block's rail takes the connector's 0.
    for (const Case& c : {Case{&battery, 4}, Case{&nine, 4}, Case{&rail, 5}, Case{&slide, 5}, Case{&zero, 10},
                          Case{&earth, 9}, Case{&thru, 0}, Case{&block, 0}}) {
        EXPECT_EQ(c.part->GetElementKind(), c.kind) << c.part->GetRuntimeClass()->m_lpszClassName;
    }
    std::string name;
    EXPECT_EQ(battery.GetTypeName(name), "Battery");
    // The 9 V battery is always pictorial.
    EXPECT_TRUE(nine.IsPictorial());
    EXPECT_EQ(thru.maxP, 1e30);
    EXPECT_EQ(thru.maxRV, 1e30);
    EXPECT_EQ(battery.maxV, kUnrated);
}

TEST_F(SourceTest, TheNineVoltBatteryMeasuresFromItsNegativeTerminal) {
    auto* nine = Add(new CBattery9V);
    ASSERT_EQ(nine->GetTerminalCount(), 2);
    // Index 0 is the negative snap, so a voltage taken against the second terminal comes out
    // positive.
    EXPECT_EQ(nine->GetSecondTerminal(), nine->GetTerminal(0));
    auto* label = ValueLabelOf(*nine);
    // The label is a CDummyValue, yet it still reads as a value of 9 like an ordinary one.
    ASSERT_NE(dynamic_cast<CDummyValue*>(label), nullptr);
    EXPECT_EQ(LabelValue(label), 9.0);
}

TEST_F(SourceTest, TheTerminalsSitWhereThePicturesShowThePolarity) {
    // The cell's long plate and its "+" are at the top; the 9 V battery has
    // both snaps on top, the positive one on the left.
    for (bool pictorial : {false, true}) {
        SCOPED_TRACE(pictorial ? "pictorial" : "schematic");
        auto* cell = new CBattery;
        // Chosen before the battery joins the design, so that it is already pictorial when Add
        // sets it up.
        if (pictorial) cell->SetPictorial();
        Add(cell);
        ASSERT_EQ(cell->GetTerminalCount(), 2);
        // Screen y grows downwards, so the smaller y of terminal 0 puts the positive end on top.
        EXPECT_LT(cell->GetTerminal(0)->GetNearEnd().y, cell->GetTerminal(1)->GetNearEnd().y);
    }
    auto* nine = Add(new CBattery9V);
    ASSERT_EQ(nine->GetTerminalCount(), 2);
    const CPoint negative = nine->GetTerminal(0)->GetNearEnd();
    const CPoint positive = nine->GetTerminal(1)->GetNearEnd();
    EXPECT_EQ(negative.y, positive.y);
    // Terminal 1 is the positive snap, and a smaller x means further left.
    EXPECT_LT(positive.x, negative.x);
}

TEST_F(SourceTest, TurningABatteryASideMovesItsLabelOneUnitLower) {
    // Against the plain component turn of an equal battery.
    auto* b = Add(new CBattery);
    auto* plain = Add(new CBattery);
    // Laid exactly over the first battery, so that the label positions of the two can be compared
    // directly.
    plain->Offset(b->bounds.TopLeft() - plain->bounds.TopLeft());
    // Each turn starts from the orientation the last one left: 1, 2, 7, then 6. The odd ones lay
    // the battery on its side and expect the label one unit lower; the even ones expect no
    // difference.
    for (int o : {1, 2, 7, 6}) {
        SCOPED_TRACE(o);
        ASSERT_EQ(b->ApplyRotation(o, b->orientation, 0, 0, {}, 0, 0), 0);
        // The qualified name calls the base class version and bypasses the battery's own override,
        // which gives the turn to compare against.
        ASSERT_EQ(plain->CComponent::ApplyRotation(o, plain->orientation, 0, 0, {}, 0, 0), 0);
        const int lower = (o % 2) ? 1 : 0;
        EXPECT_EQ(b->firstChild->bounds.top, plain->firstChild->bounds.top + lower);
        EXPECT_EQ(b->firstChild->bounds.left, plain->firstChild->bounds.left);
        // Put back level for the next turn.
        b->firstChild->Offset(CSize(0, plain->firstChild->bounds.top - b->firstChild->bounds.top));
    }
    // The loop ended at orientation 6. Asking for the orientation the part already has returns
    // that number instead of the 0 of a completed turn.
    EXPECT_EQ(b->ApplyRotation(6, 6, 0, 0, {}, 0, 0), 6);
}

// --- Retired classes ---

TEST_F(SourceTest, ANegativeRailFromAnOldFileBecomesARailOfNegativeValue) {
    // Called for its effect, with the result unused: the registry has to exist before a retired
    // class name is looked up.
    GetPartRegistry();
    auto* rail = FromRetired<CVoltRail>("CVNeg");
    ASSERT_NE(rail, nullptr);
    Add(rail);
    CValue* label = ValueLabelOf(*rail);
    // A factor other than 1, so that the check below can tell that the adaptation resets it.
    label->number.SetDisplayFactor(0.5);
    label->SetMantissa(12.0, kPrefixNone);
    ASSERT_NE(rail->legacyClass, nullptr);
    // The old class stored a positive number and implied the sign by its name. The adaptation
    // moves the sign into the value: 12 becomes -12, and the label text follows.
    rail->AdaptFromLegacyClass(rail->legacyClass);
    EXPECT_EQ(LabelValue(label), -12.0);
    EXPECT_EQ(label->number.GetDisplayFactor(), 1.0);
    EXPECT_EQ(label->number.GetRangeKind(), 2);
    EXPECT_EQ(label->GetString(), "-12V");

    auto* pos = FromRetired<CVoltRail>("CVPos");
    ASSERT_NE(pos, nullptr);
    Add(pos);
    // An arbitrary other range kind, which the adaptation must bring back to 2. The positive rail
    // keeps its value, here the default 9.
    ValueLabelOf(*pos)->number.SetRangeKind(5);
    pos->AdaptFromLegacyClass(pos->legacyClass);
    EXPECT_EQ(LabelValue(ValueLabelOf(*pos)), 9.0);
    EXPECT_EQ(ValueLabelOf(*pos)->number.GetRangeKind(), 2);
}

TEST_F(SourceTest, OldSidewaysBatteriesTakeTheirTurnAndTheCurrentBounds) {
    GetPartRegistry();
    struct Case {
        const char* retired;
        int orientation;
        int grows;  // bounds taller at each end
    };
    // The sideways classes gain 2 units at the top and 2 at the bottom, so they end 4 taller. The
    // upside-down one keeps its bounds.
    for (const Case& c : {Case{"CBatteryR", 1, 2}, Case{"CBatteryL", 7, 2}, Case{"CBatteryD", 6, 0}}) {
        SCOPED_TRACE(c.retired);
        auto* b = FromRetired<CBattery>(c.retired);
        ASSERT_NE(b, nullptr);
        Add(b);
        // Position and first terminal are noted beforehand, because the adaptation changes the
        // part in place.
        const CRect before = b->bounds;
        const CPoint label = b->firstChild->bounds.TopLeft();
        CTerminal* first = b->GetTerminal(0);
        b->AdaptFromLegacyClass(b->legacyClass);
        EXPECT_EQ(b->orientation, c.orientation);
        EXPECT_EQ(b->terminalRelBounds, CRect(-12, 0, 12, 24));
        EXPECT_EQ(b->bounds.top, before.top - c.grows);
        EXPECT_EQ(b->bounds.bottom, before.bottom + c.grows);
        // The label moves up together with the top edge, by 2 for the sideways batteries and by 0
        // for the other.
        EXPECT_EQ(b->firstChild->bounds.top, label.y - c.grows);
        // Upside down keeps the terminal order: no re-ordering for D.
        if (c.orientation == 6) {
            EXPECT_EQ(b->GetTerminal(0), first);
        }
    }
}

TEST_F(SourceTest, OldRailEndsBecomeRailConnectorsWithTwoTerminals) {
    GetPartRegistry();
    for (const char* name : {"CRailEnd", "CRailEndL"}) {
        SCOPED_TRACE(name);
        auto* rail = FromRetired<CRailThru>(name);
        ASSERT_NE(rail, nullptr);
        // An old rail end: one terminal pointing out of one end.
        rail->AttachToCircuit(design.get());
        // Clears the terminals the part has as a current connector, so that the single old one can
        // be built by hand.
        rail->DeleteTerminals();
        rail->bounds = CRect(100, 100, 112, 116);
        const bool leftEnd = std::string(name) == "CRailEndL";
        // CRailEndL has its terminal on the right edge, x = 112, pointing right (side 1). CRailEnd
        // has it on the left edge, x = 100, pointing left (side 3).
        CTerminal* old = rail->AddTerminal(leftEnd ? 1 : 3, leftEnd ? 112 : 100, 108, 0, 0);
        old->markerCode = kMarkerPlain;
        // The array is rebuilt from the new terminal, as GetTerminalCount and the adaptation work
        // from it.
        rail->BuildTerminalArray(old);
        design->AddChild(rail);
        ASSERT_EQ(rail->GetTerminalCount(), 1);
        rail->AdaptFromLegacyClass(rail->legacyClass);
        EXPECT_EQ(rail->GetTerminalCount(), 2);
        EXPECT_EQ(rail->orientation, 0);
        EXPECT_EQ(rail->bounds.Size(), CSize(20, 8));
        // The new rail is 20 wide and starts from the middle of the old box, (100 + 112) / 2 =
        // 106, reaching out on the terminal's side: 106 to 126 for CRailEndL, 86 to 106 for
        // CRailEnd.
        EXPECT_EQ(rail->bounds.left, leftEnd ? 106 : 86);
        // The new terminal took the old one's marker.
        for (CTerminal* t : rail->Terminals()) EXPECT_EQ(t->markerCode, kMarkerPlain);
        // The old terminal stays the one it was; the new one points the other way.
        EXPECT_NE(rail->GetTerminal(0)->GetSide(), rail->GetTerminal(1)->GetSide());
        EXPECT_EQ(rail->firstChild, rail->GetTerminal(0));
    }
}

// --- Stored forms ---

TEST_F(SourceTest, SourcesAndRailsSurviveTheDesignFile) {
    ElectronicLayout lay(*design);
    auto* battery = lay.Place(new CBattery, CPoint(96, 96));
    SetLabelValue(*battery, 4.5, kPrefixNone);
    auto* slide = lay.Place(new CVSlide, CPoint(300, 96));
    // Position 8 is away from the middle, so a slider that came back at its default would be
    // noticed.
    dynamic_cast<CSlider*>(slide->GetSliderChild())->SetPosition(design.get(), 8);
    lay.Place(new CVZero, CPoint(400, 96));
    auto* thru = lay.Place(new CRailThru, CPoint(496, 96));
    auto* block = new CCtrlBlockRail;
    // Zero makes this an output rail. It is set before the part is placed because the terminals
    // are made according to it.
    block->input = 0;
    block->name = "Speed";
    block->railIndex = 7;
    // The top bit is set, so the tag must come through storage with its sign as well as its bits.
    block->panelTag = -559038737;  // 0xDEADBEEF
    lay.Place(block, CPoint(600, 96));
    std::vector<std::string> warnings;
    auto loaded = RoundTrip(*design, &warnings);
    ASSERT_NE(loaded, nullptr);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    auto* b = Find<CBattery>(*loaded);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(LabelValue(ValueLabelOf(*b)), 4.5);
    auto* s = Find<CVSlide>(*loaded);
    ASSERT_NE(s, nullptr);
    auto* slider = dynamic_cast<CSlider*>(s->GetSliderChild());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->state, 8);
    EXPECT_EQ(slider->GetOwner(), s);
    // Position 8 is five steps past the start at 3, each worth 5 percent of 10 V: 10 * (1 - 0.25)
    // = 7.5 V.
    EXPECT_DOUBLE_EQ(EffectiveLabelValue(ValueLabelOf(*s)), 10.0 * (1 - 0.05 * 5));
    auto* zero = Find<CVZero>(*loaded);
    ASSERT_NE(zero, nullptr);
    auto* caption = dynamic_cast<CText*>(zero->firstChild);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetString(), "0V");
    auto* t = Find<CRailThru>(*loaded);
    ASSERT_NE(t, nullptr);
    // A control block rail is also a CRailThru, so the first match may be that one. The second
    // match is then the plain connector.
    if (dynamic_cast<CCtrlBlockRail*>(t)) t = Find<CRailThru>(*loaded, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetTerminalCount(), 2);
    EXPECT_EQ(t->bounds, thru->bounds);
    auto* r = Find<CCtrlBlockRail>(*loaded);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->input, 0);
    EXPECT_EQ(r->name, "Speed");
    EXPECT_EQ(r->railIndex, 7);
    EXPECT_EQ(r->panelTag, -559038737);
    EXPECT_NE(dynamic_cast<CCBRailTerminal*>(r->GetTerminal(0)), nullptr);
}

TEST_F(SourceTest, ARailConnectorStoredTallerThanItsRailKeepsItsBottom) {
    auto* thru = Add(new CRailThru);
    thru->bounds.top -= 10;  // as an older layout left it
    const int bottom = thru->bounds.bottom;
    auto loaded = RoundTrip(*design);
    ASSERT_NE(loaded, nullptr);
    auto* t = Find<CRailThru>(*loaded);
    ASSERT_NE(t, nullptr);
    // The stored top was 10 units too high. Loading restores the height of 8 by moving the top
    // down, so the bottom edge stays where the design had it.
    EXPECT_EQ(t->bounds.bottom, bottom);
    EXPECT_EQ(t->bounds.Height(), 8);
}

TEST_F(SourceTest, ControlBlockRailsNameThemselvesAndBelongOutsideTheSheet) {
    CCtrlBlockRail in;
    CCtrlBlockRail out;
    // The other rail keeps its default and is an input, so the two names below cover both
    // directions.
    out.input = 0;
    std::string name;
    EXPECT_EQ(in.GetDefaultName(name), "Block input");
    EXPECT_EQ(out.GetDefaultName(name), "Block output");
    // The trailing space belongs to the name: Describe puts the name directly before the text it
    // is given, so "Motor " and "on" give "Motor on".
    in.name = "Motor ";
    std::string text = "on";
    EXPECT_EQ(in.Describe(text, 0, design.get(), 0, 0), 0);
    EXPECT_EQ(text, "Motor on");
    // An output rail makes its side-3 terminal first: t1 points right.
    out.AttachToCircuit(design.get());
    ASSERT_EQ(out.GetTerminalCount(), 2);
    EXPECT_EQ(out.GetTerminal(0)->GetSide(), 1);
    in.AttachToCircuit(design.get());
    EXPECT_EQ(in.GetTerminal(0)->GetSide(), 3);
    // Inside the sheet limits it may not be dropped.
    in.Offset(CSize(200 - in.bounds.left, 200 - in.bounds.top));
    // Makes sure that the rail, now at (200, 200), really lies inside the limits; otherwise the
    // refusal below would show nothing about them.
    ASSERT_TRUE(IsPartInsideLimits(&in));
    EXPECT_FALSE(in.CanDropHere(design.get()));
}

}  // namespace
