// The cog pair and the chain drive: their ratio links in the shared
// network, the layout of their shafts, their page, their stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "components/electronic/mechanical_handles.h"
#include "components/mechanical/gears.h"
#include "components/mechanical/loads.h"
#include "components/mechanical/rotating.h"
#include "core/context.h"
#include "core/headless_run.h"
#include "core/part_archive.h"
#include "mechanical_fixture.h"
#include "support/core/fake_property_page.h"
#include "support/core/part_fixtures.h"
#include "support/mechanical/mechanical_designs.h"
#include "text/value_label.h"

namespace {

using namespace mechanical_test;

constexpr double kRadPerRpm = 0.10471975511966;

class GearsTest : public MechanicalTest {
protected:
    void SetUp() override {
        MechanicalTest::SetUp();
        layout = std::make_unique<ElectronicLayout>(*design);
    }
    // A pair of the counts, built before it is placed with its terminal
    // `anchor` at `at`.
    CTwoCogs* PlacePair(int na, int nb, CPoint at, int anchor) {
        auto* pair = new CTwoCogs;
        pair->SetCircuit(design.get());
        pair->Build(na, nb);
        return layout->Place(pair, at, 0, anchor);
    }
    // A motor of `w` rad/s whose shaft meets the point.
    CVelSource* Motor(double w, CPoint at) {
        auto* motor = layout->Place(new CVelSource, at);
        motor->direction = w >= 0 ? 1 : 0;
        SetLabelValue(*motor, std::fabs(w) / kRadPerRpm, 4);
        return motor;
    }
    std::unique_ptr<ElectronicLayout> layout;
};

int Knobs(CPart& part) {
    int n = 0;
    for (CPart* c = part.firstChild; c; c = c->next) n += dynamic_cast<CRotateKnob*>(c) != nullptr;
    return n;
}

// The speed of a terminal over the last step.
struct Tracker {
    CTerminal* t;
    double last = 0.0;
    double Step(double r) {
        const double w = (t->Value() - last) * r;
        last = t->Value();
        return w;
    }
};

TEST_F(GearsTest, RatiosFollowFromTheTerminalVelocities) {
    struct Case {
        int na, nb;
        bool chain;
        double drive;       // rad/s on the driven shaft
        bool driveSecond;   // the motor turns wheel 2 (else wheel 1)
        double ratio;       // speed of the other wheel per driven speed
    };
    const Case cases[] = {
        {8, 8, false, 1.0, false, -1.0},
        {8, 40, false, 5.0, false, -0.2},
        {16, 24, false, 2.0, true, -1.5},
        {0, 0, true, 1.0, true, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.na << ":" << c.nb << (c.chain ? " chain" : ""));
        design = NewElectronicDesign();
        layout = std::make_unique<ElectronicLayout>(*design);
        const CPoint at(200, 400);
        const int anchor = c.driveSecond ? kDriveSecondLower : kDriveFirstLower;
        CGearDrive* drive = c.chain ? static_cast<CGearDrive*>(layout->Place(new CChain, at, 0, anchor))
                                    : PlacePair(c.na, c.nb, at, anchor);
        Motor(c.drive, at);
        Tracker driven{drive->GetTerminal(anchor)};
        Tracker other{drive->GetTerminal(c.driveSecond ? kDriveFirstLower : kDriveSecondLower)};
        HeadlessRun run(*design);
        const double r = design->sampleRate;
        for (int n = 1; n <= 30; ++n) {
            ASSERT_EQ(run.Run(1), 1);
            const double w1 = driven.Step(r), w2 = other.Step(r);
            EXPECT_NEAR(w2, c.ratio * w1, 1e-12 * std::fabs(w1) + 1e-15);
            // Each shaft's two ends share the angle.
            EXPECT_EQ(drive->GetTerminal(kDriveFirstUpper)->Value(), drive->GetTerminal(kDriveFirstLower)->Value());
            EXPECT_EQ(drive->GetTerminal(kDriveSecondUpper)->Value(), drive->GetTerminal(kDriveSecondLower)->Value());
        }
        // The light wheels barely load the motor: the driven shaft turns at
        // the motor's speed.
        EXPECT_NEAR(drive->GetTerminal(anchor)->Value() * r / 30.0, c.drive, 1e-3 * c.drive);
    }
}

TEST_F(GearsTest, DriverPowerIsTheLoadsPlusTheShaftFriction) {
    // A motor turns the 8-tooth wheel at 1 rad/s; a torque of 0.1 N m on
    // the 16-tooth wheel's shaft opposes its turning.
    auto* pair = PlacePair(8, 16, CPoint(200, 400), kDriveFirstLower);
    auto* motor = Motor(1.0, CPoint(200, 400));
    auto* load = layout->Place(new CTorque, ElectronicLayout::FarEnd(*pair, kDriveSecondLower));
    load->direction = 1;  // anticlockwise, against the wheel's clockwise turning
    ASSERT_TRUE(load->IsJoined());
    Tracker first{pair->GetTerminal(kDriveFirstLower)};
    Tracker second{pair->GetTerminal(kDriveSecondLower)};
    HeadlessRun run(*design);
    const double r = design->sampleRate, b = CGearDrive::kFriction;
    for (int n = 1; n <= 20; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        const double w1 = first.Step(r), w2 = second.Step(r);
        if (n < 3) continue;  // the motor's lag settles in the first steps
        EXPECT_NEAR(w2, -0.5 * w1, 1e-12);
        const double in = std::fabs(motor->GetTerminal(0)->Current() * w1);
        const double out = std::fabs(load->GetTerminal(0)->Current() * w2);
        // The load's own one-sided model leaks a little (its off state).
        EXPECT_NEAR(out, 0.1 * std::fabs(w2), 1e-9 * out);
        EXPECT_NEAR(in - out, b * (w1 * w1 + w2 * w2), 1e-12);
    }
}

TEST_F(GearsTest, KnobsTurnTheirWheelsThroughDragSprings) {
    // A free 8:8 pair: dragging the second wheel's knob half a radian turns
    // it there and the first wheel the other way.
    auto* pair = PlacePair(8, 8, CPoint(200, 400), kDriveFirstLower);
    ASSERT_NE(pair->Knob(1), nullptr);
    EXPECT_EQ(pair->Knob(1)->GetControlledPart(), pair);
    HeadlessRun run(*design);
    pair->AccumulateInertia(design.get(), 0, 1, 0.0, 0);
    pair->AccumulateInertia(design.get(), 1, 1, 0.5, 0);
    EXPECT_EQ(pair->drag2, 1);
    EXPECT_EQ(pair->drag1, 0);
    ASSERT_EQ(run.Run(50), 50);
    EXPECT_NEAR(pair->AngleOf(1), 0.5, 1e-6);
    EXPECT_NEAR(pair->AngleOf(0), -0.5, 1e-6);
    pair->AccumulateInertia(design.get(), 2, 1, 0.0, 0);
    EXPECT_EQ(pair->drag2, 0);
}

TEST_F(GearsTest, EightToFortyDrawsTheLongAxle) {
    auto* pair = PlacePair(8, 40, CPoint(200, 400), kDriveFirstLower);
    EXPECT_EQ(pair->cog1.AxleDistance(0), 83);
    EXPECT_EQ(pair->cog2.AxleDistance(0), 60);
    EXPECT_DOUBLE_EQ(pair->inertia1.GetMass(), 1.12e-9);
    EXPECT_DOUBLE_EQ(pair->inertia2.GetMass(), 7.0e-7);
    const std::pair<std::pair<int, int>, int> table[] = {
        {{8, 16}, 33}, {{8, 24}, 51}, {{8, 40}, 83}, {{16, 40}, 76}, {{8, 8}, 0}, {{40, 8}, 0}, {{24, 16}, 0}};
    for (const auto& [counts, axle] : table) EXPECT_EQ(CTwoCogs::AxleOverrideFor(counts.first, counts.second), axle);
}

TEST_F(GearsTest, ShaftsLieOnTheGridWhereTheDiagonalsMeetTheOutline) {
    // A new pair is 8:8; the second wheel's upper shaft ends 4 units up and
    // right of (12, -12) from where the part was built.
    auto* pair = new CTwoCogs;
    pair->AttachToCircuit(design.get());
    ASSERT_EQ(pair->GetTerminalCount(), 4);
    EXPECT_EQ(pair->cog1.Teeth(), 8);
    EXPECT_EQ(pair->cog2.Teeth(), 8);
    EXPECT_EQ(pair->bounds, CRect(-68, -12, 12, 36));
    // Both centres lie on the 45-degree lines through their shafts' ends.
    for (int wheel = 0; wheel < 2; ++wheel) {
        const CPoint c = pair->Wheel(wheel).Centre() + CSize(pair->bounds.left, pair->bounds.top);
        for (int index : wheel == 0 ? std::vector<int>{kDriveFirstUpper, kDriveFirstLower}
                                    : std::vector<int>{kDriveSecondUpper, kDriveSecondLower}) {
            auto* t = dynamic_cast<CMechTerm*>(pair->GetTerminal(index));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->start.x + t->start.y, c.x + c.y) << index;
            EXPECT_EQ(t->anchor, c) << index;
        }
    }
    // Partners: 0 with 3, 1 with 2; the carrying terminals draw the arrows.
    auto* t0 = dynamic_cast<CMechTerm*>(pair->GetTerminal(0));
    auto* t3 = dynamic_cast<CMechTerm*>(pair->GetTerminal(3));
    auto* t1 = dynamic_cast<CMechTerm*>(pair->GetTerminal(1));
    auto* t2 = dynamic_cast<CMechTerm*>(pair->GetTerminal(2));
    EXPECT_EQ(t0->GetPartner(), t3);
    EXPECT_EQ(t1->GetPartner(), t2);
    EXPECT_EQ(t2->showsDirection, 1);
    EXPECT_EQ(t0->showsDirection, 0);
    EXPECT_EQ(Knobs(*pair), 2);
    // The chain's fixed layout.
    auto* chain = new CChain;
    chain->AttachToCircuit(design.get());
    EXPECT_EQ(chain->bounds, CRect(-164, -12, 12, 100));
    const CPoint expectedStarts[4] = {CPoint(176, 0), CPoint(80, 0), CPoint(0, 80), CPoint(64, 112)};
    for (int i = 0; i < 4; ++i) {
        auto* t = dynamic_cast<CMechTerm*>(chain->GetTerminal(i));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->start - CSize(chain->bounds.left, chain->bounds.top), expectedStarts[i]) << i;
    }
    delete pair;
    delete chain;
}

TEST_F(GearsTest, PlacingShaftTerminalsPadsToTheGrid) {
    struct Case {
        CPoint centre;
        CSize size, grown;
        CPoint pad, upper, lower;
        int upperSide, lowerSide;
    };
    const Case cases[] = {
        {{115, 51}, {168, 103}, {176, 112}, {6, 4}, {176, 0}, {64, 112}, 1, 2},
        {{19, 51}, {168, 103}, {176, 112}, {6, 4}, {80, 0}, {0, 80}, 0, 3},
        {{16, 16}, {32, 32}, {40, 40}, {4, 4}, {40, 0}, {0, 40}, 1, 2},
        {{3, 2}, {10, 10}, {24, 16}, {7, 4}, {16, 0}, {0, 16}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre.x << "," << c.centre.y);
        CSize size = c.size;
        CPoint pad;
        CMechComp::ShaftPoints points;
        EXPECT_FALSE(CMechComp::PlaceShaftTerminals(c.centre.x, c.centre.y, size, pad, points));
        EXPECT_EQ(size, c.grown);
        EXPECT_EQ(pad, c.pad);
        EXPECT_EQ(points.upper, c.upper);
        EXPECT_EQ(points.lower, c.lower);
        EXPECT_EQ(points.upperSide, c.upperSide);
        EXPECT_EQ(points.lowerSide, c.lowerSide);
        size = c.size;
        EXPECT_TRUE(CMechComp::PlaceShaftTerminals(c.centre.x, c.centre.y, size, pad, points));
    }
}

TEST_F(GearsTest, PageRebuildsExactlyWhenACountChanges) {
    struct Case {
        int first, second;      // selections (indices of 8, 16, 24, 40)
        int na, nb;             // the pair afterwards
        bool rightEdgeKept;     // else the left edge
        bool rebuilt;
    };
    const Case cases[] = {
        {2, 0, 24, 8, true, true},    // left combo: the right edge stays
        {0, 3, 8, 40, false, true},   // right combo: the left edge stays
        {1, 2, 16, 24, false, true},  // both changed: rebuilt as chosen
        {0, 0, 8, 8, false, false},   // neither: nothing happens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "," << c.second);
        design = NewElectronicDesign();
        layout = std::make_unique<ElectronicLayout>(*design);
        auto* pair = PlacePair(8, 8, CPoint(400, 400), kDriveFirstLower);
        pair->inertia1.p = 3.0;  // motion a rebuild would reset
        const CRect before = pair->bounds;
        FakePropertyPage page;
        page.AddControl(kIdFirstCogCombo);
        page.AddControl(kIdSecondCogCombo);
        pair->InitPropertyPage(&page);
        ASSERT_EQ(page.GetListCount(kIdFirstCogCombo), 4);
        EXPECT_EQ(page.GetListItemText(kIdSecondCogCombo, 3), "40");
        EXPECT_EQ(page.GetListSelection(kIdFirstCogCombo), 0);
        // The exchange takes the combos' selections as their indices.
        page.text[kIdFirstCogCombo] = std::to_string(c.first);
        page.text[kIdSecondCogCombo] = std::to_string(c.second);
        page.saving = true;
        pair->DoPropertyExchange(page);
        EXPECT_EQ(pair->cog1.Teeth(), c.na);
        EXPECT_EQ(pair->cog2.Teeth(), c.nb);
        EXPECT_EQ(pair->bounds.top, before.top);
        if (c.rebuilt) {
            EXPECT_EQ(pair->inertia1.p, 0.0);
            if (c.rightEdgeKept) EXPECT_EQ(pair->bounds.right, before.right);
            else EXPECT_EQ(pair->bounds.left, before.left);
        } else {
            EXPECT_EQ(pair->inertia1.p, 3.0);
            EXPECT_EQ(pair->bounds, before);
        }
        EXPECT_EQ(pair->GetTerminalCount(), 4);
        EXPECT_EQ(Knobs(*pair), 2);
    }
}

TEST_F(GearsTest, SettingTextsOtherThanTwoCountsLeaveThePair) {
    auto* pair = PlacePair(16, 24, CPoint(400, 400), kDriveFirstLower);
    for (const char* text : {"Orient:3", "", "16", "16:", ":24", "16:24:8", "a:b", "16 :24"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(pair->ApplyOrientationName(text, design.get()));
        EXPECT_EQ(pair->cog1.Teeth(), 16);
        EXPECT_EQ(pair->cog2.Teeth(), 24);
    }
    // A count outside the four becomes 8; many rebuilds keep two knobs.
    EXPECT_TRUE(pair->ApplyOrientationName("12:40", design.get()));
    EXPECT_EQ(pair->cog1.Teeth(), 8);
    EXPECT_EQ(pair->cog2.Teeth(), 40);
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(pair->ApplyOrientationName(k % 2 ? "8:8" : "24:16", design.get()));
    EXPECT_EQ(Knobs(*pair), 2);
    EXPECT_EQ(pair->GetTerminalCount(), 4);
}

TEST_F(GearsTest, ProbesAndHoverPickTheWheelUnderThePointer) {
    auto* pair = PlacePair(8, 8, CPoint(400, 400), kDriveFirstLower);
    pair->inertia1.SetMass(1.0);
    pair->inertia1.p = 2.0;   // wheel 1 at 2 rad/s
    pair->inertia2.SetMass(1.0);
    pair->inertia2.p = -2.0;
    const int split = pair->bounds.left + pair->SplitX();
    EXPECT_EQ(pair->GetProbeValue(0x40, split - 1, pair->bounds.top), 2.0);
    EXPECT_EQ(pair->GetProbeValue(0x40, split, pair->bounds.top), -2.0);
    CRect rect;
    pair->GetAttachRect(rect, split - 1, pair->bounds.top);
    EXPECT_EQ(rect.right, split);
    pair->GetAttachRect(rect, split + 5, pair->bounds.top);
    EXPECT_EQ(rect.left, split);
    std::string text;
    // Inside a wheel's picture: speed and angle.
    const CPoint c1 = pair->cog1.Centre() + CSize(pair->bounds.left, pair->bounds.top);
    EXPECT_EQ(pair->Describe(text, 0, design.get(), c1.x, c1.y), 15);
    EXPECT_NE(text.find(", "), std::string::npos);
    // Below the diagonal, off the pictures: the second wheel's speed only.
    EXPECT_EQ(pair->Describe(text, 0, design.get(), pair->bounds.right - 1, pair->bounds.bottom - 1), 14);
    EXPECT_EQ(text.find(", "), std::string::npos);
}

TEST_F(GearsTest, StoredFormsRoundTripAndOldFilesGetTheirKnobs) {
    ChainAndGearsParts parts;
    design = BuildChainAndGears(&parts);
    {
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(5), 5);
    }
    auto back = RoundTrip(*design);
    ASSERT_NE(back, nullptr);
    auto* gears = Find<CTwoCogs>(*back);
    auto* chain = Find<CChain>(*back);
    ASSERT_TRUE(gears && chain);
    EXPECT_EQ(gears->cog1.Teeth(), 8);
    EXPECT_EQ(gears->cog2.Teeth(), 40);
    EXPECT_EQ(gears->inertia2.p, parts.gears->inertia2.p);
    EXPECT_EQ(gears->inertia1.x, parts.gears->inertia1.x);
    EXPECT_EQ(chain->inertia2.x, parts.chain->inertia2.x);
    EXPECT_EQ(gears->friction1.GetCoefficient(), CGearDrive::kFriction);
    EXPECT_EQ(Knobs(*gears), 2);
    EXPECT_EQ(Knobs(*chain), 2);
    EXPECT_EQ(gears->Knob(1)->GetControlledPart(), gears);
    // Under every older word (drives on their own): whole again, two knobs
    // each.
    CTwoCogs freePair;
    freePair.AttachToCircuit(nullptr);
    ASSERT_TRUE(freePair.ApplyOrientationName("8:40", nullptr));
    freePair.inertia1.p = 0.25;
    CChain freeChain;
    freeChain.AttachToCircuit(nullptr);
    for (uint16_t version : kPartFuzzFileVersions) {
        if (version > kThisFileVersion) continue;
        SCOPED_TRACE(version);
        for (CGearDrive* drive : {static_cast<CGearDrive*>(&freePair), static_cast<CGearDrive*>(&freeChain)}) {
            const std::vector<uint8_t> bytes = SavePartTree(*drive, version, false, false);
            const std::unique_ptr<CPart> read = ReadBackPart(bytes, version);
            auto* loaded = dynamic_cast<CGearDrive*>(read.get());
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->GetTerminalCount(), 4);
            EXPECT_EQ(Knobs(*loaded), 2);
            EXPECT_EQ(loaded->cog2.Teeth(), drive->cog2.Teeth());
            // Old files hold no motion: the pair starts at rest.
            EXPECT_EQ(loaded->inertia1.p, version <= 3 ? 0.0 : drive->inertia1.p);
            EXPECT_EQ(loaded->friction1.GetCoefficient(), CGearDrive::kFriction);
        }
    }
}

}  // namespace
