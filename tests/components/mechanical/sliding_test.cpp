// The mass on its track and the carts: the mass against the closed forms
// of its equations and its stops, its knob and its track's width; the
// carts' collisions, track ends, drags and page; both stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/mechanical_handles.h"
#include "components/mechanical/sliding.h"
#include "components/mechanical/springs.h"
#include "core/circuit_hooks.h"
#include "core/context.h"
#include "core/headless_run.h"
#include "mechanical_fixture.h"
#include "support/core/fake_property_page.h"
#include "support/mechanical/sliding_designs.h"
#include "text/value_label.h"

namespace {

using namespace mechanical_test;

class SlidingTest : public MechanicalTest {
protected:
    void SetUp() override {
        MechanicalTest::SetUp();
        layout = std::make_unique<ElectronicLayout>(*design);
    }
    CMassComp* PlaceMass(double kg = 1.0) {
        auto* m = new CMassComp;
        layout->Place(m, CPoint(160, 160), 0, 1);
        SetLabelValue(*m, kg, 5);
        return m;
    }
    CTrolleys* PlaceCarts() { return layout->Place(new CTrolleys, CPoint(48, 160)); }

    std::unique_ptr<ElectronicLayout> layout;
};

TEST_F(SlidingTest, MassUnderAConstantForceFollowsTheClosedForm) {
    design->SetSampleRate(100.0);
    CMassComp* mass = PlaceMass(2.0);
    const double F = 0.5, m = 2.0, r = 100.0;
    Add(new CTorqueStamp(mass->RightTerminal(), F));
    HeadlessRun run(*design);
    // Backward Euler: v_n = n F / (m r), x_n = F n (n + 1) / (2 m r²),
    // 11.6 mm in 30 steps, within the track.
    for (int n = 1; n <= 30; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        EXPECT_NEAR(mass->GetVelocity(), n * F / (m * r), 1e-12);
        EXPECT_NEAR(mass->GetPosition(), 0.02 + F * n * (n + 1) / (2 * m * r * r), 1e-12);
        // Both ends carry the block's place.
        EXPECT_EQ(mass->LeftTerminal()->Value(), mass->RightTerminal()->Value());
    }
    EXPECT_NEAR(mass->GetProbeValue(16, 0, 0), F / m, 1e-9);
    EXPECT_NEAR(mass->GetProbeValue(256, 0, 0), m * std::pow(mass->GetVelocity(), 2) / 2, 1e-15);
    EXPECT_EQ(mass->GetProbeValue(4, 0, 0), mass->GetPosition());
    EXPECT_EQ(mass->GetProbeQuantities(0, 0), 0x11Cu);
}

TEST_F(SlidingTest, MassStaysAtItsStopsUnderForcesBelowTheSoftLimit) {
    struct Case {
        double force;
        double stop;  // world place of the stop met
    };
    for (const Case& c : {Case{9.5, 0.04}, Case{-9.5, 0.0}, Case{4.0, 0.04}}) {
        SCOPED_TRACE(c.force);
        design = NewElectronicDesign();
        design->SetSampleRate(100.0);
        layout = std::make_unique<ElectronicLayout>(*design);
        CMassComp* mass = PlaceMass(0.5);
        Add(new CTorqueStamp(mass->RightTerminal(), c.force));
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(300), 300);
        EXPECT_TRUE(mass->IsEngaged());
        const double beyond = (mass->GetPosition() - c.stop) * (c.force > 0 ? 1 : -1);
        EXPECT_GE(beyond, 0.0);
        EXPECT_LE(beyond, 1e-5);
        // The stop holds the force: the block is at rest.
        EXPECT_NEAR(mass->GetVelocity(), 0.0, 1e-9);
    }
}

TEST_F(SlidingTest, ResetBringsTheBlockBackBetweenItsStops) {
    MassOnSpringParts s;
    design = BuildMassOnSpring(&s);
    {
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(7), 7);
    }
    ASSERT_NE(s.mass->RightTerminal()->Value(), 0.0);
    for (CComponent* c : {static_cast<CComponent*>(s.mass), static_cast<CComponent*>(s.spring)}) c->ResetState();
    EXPECT_EQ(s.mass->GetPosition(), 0.02);
    EXPECT_EQ(s.mass->GetVelocity(), 0.0);
    // The stops stand where a new part's do, in node terms from rest.
    EXPECT_DOUBLE_EQ(s.mass->leftStop.effective, -0.02);
    EXPECT_DOUBLE_EQ(s.mass->rightStop.effective, 0.02);
    EXPECT_DOUBLE_EQ(s.spring->lowerStop.effective, -0.0125);
    EXPECT_DOUBLE_EQ(s.spring->upperStop.effective, 0.006);
    EXPECT_EQ(s.spring->model.GetExtension(), 0.0);
}

TEST_F(SlidingTest, WideningTheTrackMovesTheRightStop) {
    CMassComp* mass = PlaceMass();
    const int right = mass->bounds.right;
    // A drag from the right half: 80 units wider.
    EXPECT_EQ(mass->CheckResize(design.get(), right - 10, 0, right + 70, 0, 0), 1);
    EXPECT_EQ(mass->GetWidth(), 320);
    EXPECT_DOUBLE_EQ(mass->rightStop.GetNominal(), 0.06);
    EXPECT_EQ(mass->RightTerminal()->start.x, right + 80);
    // Narrower than the minimum: clamped to it, the stop back at 0.04.
    EXPECT_EQ(mass->CheckResize(design.get(), mass->bounds.right - 10, 0, mass->bounds.right - 500, 0, 0), 0);
    EXPECT_EQ(mass->GetWidth(), 240);
    EXPECT_DOUBLE_EQ(mass->rightStop.GetNominal(), 0.04);
    // Widened again, a force drives it to the new stop.
    mass->CheckResize(design.get(), mass->bounds.right - 10, 0, mass->bounds.right + 70, 0, 0);
    Add(new CTorqueStamp(mass->RightTerminal(), 5.0));
    HeadlessRun run(*design);
    ASSERT_EQ(run.Run(400), 400);
    EXPECT_GE(mass->GetPosition(), 0.06);
    EXPECT_LE(mass->GetPosition(), 0.06 + 1e-5);
}

TEST_F(SlidingTest, KnobPullsTheBlockThroughAStiffSpring) {
    design->SetSampleRate(1000.0);
    CMassComp* mass = PlaceMass(1000.0);  // heavy: it hardly moves in a step
    ASSERT_NE(mass->Knob(), nullptr);
    HeadlessRun run(*design);
    mass->AccumulateInertia(design.get(), 0, 0, 0.0, 0);
    mass->AccumulateInertia(design.get(), 1, 0, 0.005, 0);
    EXPECT_DOUBLE_EQ(mass->dragTarget, 0.025);
    ASSERT_EQ(run.Run(1), 1);
    // The inertial force balances the pull 4000 N/m x (target - place).
    const double u = mass->RightTerminal()->Value();
    EXPECT_GT(u, 0.0);
    EXPECT_NEAR(mass->mass.F, 4000.0 * (0.005 - u), 1e-9);
    mass->AccumulateInertia(design.get(), 2, 0, 0.0, 0);
    EXPECT_EQ(mass->dragging, 0);
}

TEST_F(SlidingTest, DamagedMassesStampNoInertia) {
    for (double grams : {0.0, -5.0, double(NAN), double(INFINITY)}) {
        SCOPED_TRACE(grams);
        design = NewElectronicDesign();
        layout = std::make_unique<ElectronicLayout>(*design);
        CMassComp* mass = PlaceMass();
        ValueLabelOf(*mass)->number.SetValue(grams);
        mass->mass.p = 1.0;
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(3), 3);
        EXPECT_EQ(mass->LabelMass(), 0.0);
        EXPECT_EQ(mass->GetVelocity(), 0.0);
        EXPECT_TRUE(std::isfinite(mass->GetPosition()));
    }
}

TEST_F(SlidingTest, HoverTellsSpeedAndPlaceOverTheBlock) {
    CMassComp* mass = PlaceMass();
    std::string text;
    const int block = mass->bounds.left + 22 + 80 + 10;
    EXPECT_TRUE(mass->HasInfoAt(block, 0));
    EXPECT_EQ(mass->Describe(text, 0, design.get(), block, 0), 13);
    EXPECT_NE(text.find(", "), std::string::npos) << text;
    // Beside the block only where a rod is joined.
    EXPECT_FALSE(mass->HasInfoAt(mass->bounds.left + 5, 0));
    EXPECT_EQ(mass->Describe(text, 0, design.get(), mass->bounds.left + 5, 0), 13);
    EXPECT_EQ(text.find(", "), std::string::npos) << text;
}

// --- Carts ---

struct CartCase {
    const char* name;
    double x1, x2, v1, v2;
    int type;
    double grams1, grams2;
    int steps;
    double expectV1, expectV2;
};

TEST_F(SlidingTest, CartsCollideStopAndPass) {
    const CartCase cases[] = {
        {"elastic", 0.0, 0.02, 0.1, 0.0, 0, 1000, 1000, 6, 0.0, 0.1},
        {"inelastic", 0.0, 0.02, 0.1, 0.0, 1, 1000, 1000, 6, 0.05, 0.05},
        {"semi-elastic", 0.0, 0.02, 0.1, 0.0, 2, 1000, 1000, 6, 0.025, 0.075},
        {"heavier first", 0.0, 0.02, 0.1, 0.0, 0, 3000, 1000, 6, 0.05, 0.15},
        // Overlapping at equal speeds: never a collision.
        {"equal velocities", 0.031, 0.03, 0.05, 0.05, 0, 1000, 1000, 5, 0.05, 0.05},
        {"track ends", 0.01, 0.095, -0.5, 0.5, 0, 1000, 1000, 1, 0.0, 0.0},
        // Overlapping but drawing apart: no collision.
        {"receding overlap", 0.05, 0.04, 0.1, 0.2, 0, 1000, 1000, 1, 0.1, 0.2},
        // Masses a damaged file gives collide as equal ones.
        {"zero masses", 0.0, 0.02, 0.1, 0.0, 0, 0, 0, 6, 0.0, 0.1},
        {"negative masses", 0.0, 0.02, 0.1, 0.0, 1, -1000, -500, 6, 0.05, 0.05},
    };
    for (const CartCase& c : cases) {
        SCOPED_TRACE(c.name);
        design = NewElectronicDesign();
        design->SetSampleRate(20.0);
        layout = std::make_unique<ElectronicLayout>(*design);
        CTrolleys* carts = PlaceCarts();
        carts->x1 = c.x1;
        carts->x2 = c.x2;
        carts->V1 = c.v1;
        carts->V2 = c.v2;
        carts->collisionType = c.type;
        ValueLabelOf(*carts)->number.SetValue(c.grams1);
        auto* second = dynamic_cast<CValue*>(ValueLabelOf(*carts)->next);
        ASSERT_NE(second, nullptr);
        second->number.SetValue(c.grams2);
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(c.steps), c.steps);
        EXPECT_NEAR(carts->V1, c.expectV1, 1e-12);
        EXPECT_NEAR(carts->V2, c.expectV2, 1e-12);
        EXPECT_GE(carts->x1, 0.0);
        EXPECT_LE(carts->x2, carts->TrackLength());
    }
}

TEST_F(SlidingTest, CollidingCartsMeetWhereTheirPathsCross) {
    design->SetSampleRate(20.0);
    CTrolleys* carts = PlaceCarts();
    carts->V1 = 0.1;
    carts->x2 = 0.0225;
    HeadlessRun run(*design);
    // Step 5 would carry cart 1 to 0.025, past cart 2: both stand where
    // cart 1 meets it, 0.0225 m, and cart 2 leaves at 0.1 m/s.
    ASSERT_EQ(run.Run(5), 5);
    EXPECT_NEAR(carts->x1, 0.0225, 1e-15);
    EXPECT_NEAR(carts->x2, 0.0225, 1e-15);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_NEAR(carts->x2, 0.0275, 1e-15);
    EXPECT_NEAR(carts->x1, 0.0225, 1e-15);
}

TEST_F(SlidingTest, DraggedCartStopsAgainstTheOther) {
    design->SetSampleRate(20.0);
    CTrolleys* carts = PlaceCarts();
    carts->x2 = 0.05;
    HeadlessRun run(*design);
    carts->AccumulateInertia(design.get(), 0, 0, 0.0, 0);
    carts->AccumulateInertia(design.get(), 1, 0, 0.08, 0);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(carts->x1, 0.05);
    EXPECT_EQ(carts->x2, 0.05);
    EXPECT_EQ(carts->V1, 0.0);
    EXPECT_EQ(carts->V2, 0.0);
    // Dragged below the track's start it rests at 0.
    carts->AccumulateInertia(design.get(), 1, 0, -0.2, 0);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(carts->x1, 0.0);
    carts->AccumulateInertia(design.get(), 2, 0, 0.0, 0);
    // Cart 2 dragged: it follows the target at the speed it is moved.
    carts->AccumulateInertia(design.get(), 0, 1, 0.0, 0);
    carts->AccumulateInertia(design.get(), 1, 1, 0.01, 0);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_DOUBLE_EQ(carts->x2, 0.06);
    EXPECT_DOUBLE_EQ(carts->V2, 0.2);
}

TEST_F(SlidingTest, CartsPageBoundsEachPositionByItsOwnRange) {
    CTrolleys* carts = PlaceCarts();
    carts->x1 = 0.01;
    carts->x2 = 0.05;
    FakePropertyPage page;
    for (int id : {kIdCart1Velocity, kIdCart2Velocity, kIdCart1Mass, kIdCart2Mass, kIdCollisionCombo,
                   kIdCart1Position, kIdCart2Position})
        page.AddControl(id);
    carts->InitPropertyPage(&page);
    ASSERT_EQ(page.GetListCount(kIdCollisionCombo), 3);
    EXPECT_EQ(page.GetListItemText(kIdCollisionCombo, 0), "Elastic");
    EXPECT_EQ(page.GetListItemText(kIdCollisionCombo, 1), "Inelastic");
    EXPECT_EQ(page.GetListItemText(kIdCollisionCombo, 2), "Semi-elastic");
    page.saving = false;
    carts->DoPropertyExchange(page);
    EXPECT_EQ(page.GetControlText(kIdCart1Position), "10");
    EXPECT_EQ(page.GetControlText(kIdCart2Position), "50");
    struct Case {
        const char* typed1;
        const char* typed2;
        double x1, x2;
        bool red1, red2;
    };
    // Cart 1 within 0..x2, then cart 2 within x1..w: each box by its own
    // range, a position outside it refused, and the carts never cross.
    for (const Case& c : {Case{"30", "90", 0.03, 0.09, false, false}, Case{"80", "5", 0.01, 0.05, true, true},
                          Case{"-4", "150", 0.01, 0.05, true, true}, Case{"50", "30", 0.05, 0.05, false, true}}) {
        SCOPED_TRACE(c.typed1);
        carts->x1 = 0.01;
        carts->x2 = 0.05;
        for (int id : {kIdCart1Position, kIdCart2Position}) carts->OnPropertyEditNotify(&page, id, 1);
        EXPECT_TRUE(design->IsPaused());
        page.SetControlText(kIdCart1Position, c.typed1);
        page.SetControlText(kIdCart2Position, c.typed2);
        page.SetControlText(kIdCollisionCombo, "Semi-elastic");
        page.saving = true;
        carts->DoPropertyExchange(page);
        EXPECT_NEAR(carts->x1, c.x1, 1e-12);
        EXPECT_NEAR(carts->x2, c.x2, 1e-12);
        EXPECT_EQ(page.IsRed(kIdCart1Position), c.red1);
        EXPECT_EQ(page.IsRed(kIdCart2Position), c.red2);
        EXPECT_EQ(carts->collisionType, 2);
        // Taking the values lets the design run on.
        EXPECT_FALSE(design->IsPaused());
    }
}

// Typing into a position box pauses the run for a while. The pause is no
// edit: the page compares the design before and after it takes the box,
// and a value the box's range refused leaves the cart where it stood, so
// nothing changed and nothing may be marked.
TEST_F(SlidingTest, ThePauseWhileAPositionIsTypedIsNoEditOfTheDesign) {
    CTrolleys* carts = PlaceCarts();
    carts->x1 = 0.01;
    carts->x2 = 0.05;
    FakePropertyPage page;
    page.AddControl(kIdCart2Position);
    const auto snapshotPaused = [&] { return design->WriteAsSnapshot([&] { return design->IsPaused(); }); };
    ASSERT_FALSE(design->IsPaused());
    carts->OnPropertyEditNotify(&page, kIdCart2Position, 1);
    EXPECT_TRUE(design->IsPaused());
    EXPECT_EQ(snapshotPaused(), 0);
    EXPECT_TRUE(design->IsPaused()) << "writing the step ended the pause";
    page.SetControlText(kIdCart2Position, "-1000000");
    page.saving = true;
    carts->DoPropertyExchange(page);
    EXPECT_NEAR(carts->x2, 0.05, 1e-12);
    EXPECT_FALSE(design->IsPaused());
    // A pause of the user's own is the design's: its steps hold it.
    design->SetPaused(1);
    carts->OnPropertyEditNotify(&page, kIdCart2Position, 1);
    EXPECT_EQ(snapshotPaused(), 1);
}

TEST_F(SlidingTest, TheCollisionComboStandsOutsideTheNumberBandAndItsChoiceSetsTheType) {
    // The property bar turns every placeholder of 40001-44998 into a number
    // box; the combo box must keep its own kind.
    EXPECT_TRUE(kIdCollisionCombo > 44998 && kIdCollisionCombo <= 50000);
    CTrolleys* carts = PlaceCarts();
    FakePropertyPage page;
    page.AddControl(kIdCollisionCombo);
    carts->InitPropertyPage(&page);
    for (int choice : {2, 0, 1}) {
        SCOPED_TRACE(choice);
        page.SetListSelection(kIdCollisionCombo, choice);
        page.saving = true;
        carts->DoPropertyExchange(page);
        EXPECT_EQ(carts->collisionType, choice);
        page.saving = false;
        carts->DoPropertyExchange(page);
        EXPECT_EQ(page.GetControlText(kIdCollisionCombo), page.GetListItemText(kIdCollisionCombo, choice));
    }
}

TEST_F(SlidingTest, CartsResizeWithinTheirLimitsAndRefreshThePropertyBar) {
    CTrolleys* carts = PlaceCarts();
    carts->x2 = 0.1;
    const int right = carts->bounds.right;
    EXPECT_EQ(carts->CheckResize(design.get(), right - 5, 0, right - 105, 0, 0), 0);
    EXPECT_EQ(carts->bounds.Width(), CTrolleys::kMinimumWidth);
    EXPECT_EQ(carts->CheckResize(design.get(), right - 5, 0, right + 395, 0, 0), 1);
    EXPECT_DOUBLE_EQ(carts->TrackLength(), 0.2);
    // Narrowed again, the carts stay on the track.
    carts->x2 = 0.2;
    carts->x1 = 0.15;
    EXPECT_EQ(carts->CheckResize(design.get(), carts->bounds.right - 5, 0, carts->bounds.right - 205, 0, 0), 1);
    EXPECT_DOUBLE_EQ(carts->x2, 0.15);
    EXPECT_DOUBLE_EQ(carts->x1, 0.15);

    class CountingUi : public ScriptedUiService {
    public:
        void UpdateActivePropertyBar(const void* part) override {
            if (part) ++refreshes;
        }
        int refreshes = 0;
    } ui;
    ServiceScope scope(&ui, nullptr, nullptr);
    HeadlessRun run(*design);
    ASSERT_EQ(run.Run(3), 3);
    EXPECT_EQ(ui.refreshes, 3);
}

// Probes are stood in for by plain parts of the probe group, all attached
// to one part while the scope lasts.
class ProbeTargetScope {
public:
    explicit ProbeTargetScope(CPart* target) : saved_(GetCircuitPartHooks().probeTarget) {
        target_ = target;
        GetCircuitPartHooks().probeTarget = [](CPart*) { return target_; };
    }
    ~ProbeTargetScope() { GetCircuitPartHooks().probeTarget = saved_; }

private:
    static inline CPart* target_ = nullptr;
    CPart* (*saved_)(CPart*);
};

TEST_F(SlidingTest, CartsFindAndHoldTheirProbes) {
    CTrolleys* carts = PlaceCarts();
    ProbeTargetScope attached(carts);
    auto* probe = new CPart;
    probe->bounds = carts->GetCart2Rect();
    design->GroupAppend(kGroupProbes, probe);
    carts->V2 = -0.1;
    {
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(2), 2);
    }
    EXPECT_EQ(carts->Cart1Probe(), nullptr);
    EXPECT_EQ(carts->Cart2Probe(), probe);
    // The probe rides its cart.
    EXPECT_EQ(probe->bounds, carts->GetCart2Rect());
    // While resized, the probe has no place; afterwards the cart's again.
    carts->BeginResize();
    EXPECT_TRUE(probe->bounds.IsRectEmpty());
    carts->EndResize();
    EXPECT_EQ(probe->bounds, carts->GetCart2Rect());
    // Deleting the part takes its probes along.
    carts->PrepareDelete(design.get());
    EXPECT_TRUE(probe->selected);
    // The probe goes first: the carts forget it.
    design->GroupRemove(kGroupProbes, probe);
    delete probe;
    EXPECT_EQ(carts->Cart2Probe(), nullptr);
}

TEST_F(SlidingTest, CartsStoredFormKeepsTheMotionAndTheProbeLinks) {
    CTrolleys* carts = PlaceCarts();
    carts->x1 = 0.02;
    carts->x2 = 0.07;
    carts->V1 = 0.03;
    carts->V2 = -0.01;
    carts->collisionType = 2;
    {
        auto back = RoundTrip(*design);
        ASSERT_NE(back, nullptr);
        auto* read = Find<CTrolleys>(*back);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->x1, 0.02);
        EXPECT_EQ(read->x2, 0.07);
        EXPECT_EQ(read->V1, 0.03);
        EXPECT_EQ(read->V2, -0.01);
        EXPECT_EQ(read->collisionType, 2);
        EXPECT_EQ(read->Cart1Probe(), nullptr);
        EXPECT_EQ(read->Cart2Probe(), nullptr);
        EXPECT_EQ(read->GetTerminalCount(), 1);
        EXPECT_EQ(read->propertyPageId, kPageCarts);
        // The page shows the loaded places in millimetres.
        EXPECT_EQ(read->x2Number.FormatWithUnit(), "70mm");
    }
    // With a probe on cart 1, the link record carries it.
    auto* probe = new CPart;
    design->GroupAppend(kGroupProbes, probe);
    carts->SetCartProbes(probe, nullptr);
    auto back = RoundTrip(*design);
    ASSERT_NE(back, nullptr);
    auto* read = Find<CTrolleys>(*back);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->Cart1Probe(), nullptr);
    EXPECT_EQ(read->Cart2Probe(), nullptr);
    EXPECT_EQ(read->GetCircuit(), back.get());
}

TEST_F(SlidingTest, MassStoredFormRoundTripsAndOldFilesGainTheirHandles) {
    design->SetSampleRate(100.0);
    CMassComp* mass = PlaceMass(2.0);
    Add(new CTorqueStamp(mass->RightTerminal(), 1.0));
    {
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(7), 7);
    }
    auto back = RoundTrip(*design);
    ASSERT_NE(back, nullptr);
    auto* read = Find<CMassComp>(*back);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mass.m, mass->mass.m);
    EXPECT_EQ(read->mass.x, mass->mass.x);
    EXPECT_EQ(read->mass.p, mass->mass.p);
    EXPECT_EQ(read->mass.offset, mass->mass.offset);
    EXPECT_EQ(read->rightStop.GetNominal(), 0.04);
    EXPECT_EQ(read->rightStop.GetOffset(), mass->rightStop.GetOffset());
    // The stops keep their sides, which their records do not hold.
    EXPECT_EQ(read->leftStop.side, 0);
    EXPECT_EQ(read->rightStop.side, 1);
    EXPECT_FALSE(read->IsEngaged());
    ASSERT_NE(read->Knob(), nullptr);
    ASSERT_EQ(read->GetTerminalCount(), 2);
    EXPECT_EQ(read->LeftTerminal()->GetPartner(), read->RightTerminal());

    // A file of version 3: the old mass record, no knob, no resize handles.
    // Made outside any design, so that the record holds the part alone
    // (and without its label, whose record needs a design to be read).
    auto old = std::make_unique<CMassComp>();
    old->CreateDefaultChildren();
    old->ResetState();
    for (CPart* c = old->firstChild; c;) {
        CPart* next = c->next;
        if (dynamic_cast<CKnob*>(c) || dynamic_cast<CResize*>(c) || dynamic_cast<CValue*>(c)) {
            old->RemoveChild(c);
            delete c;
        }
        c = next;
    }
    old->mass.x = 0.003;
    old->mass.p = 0.7;
    Ctx().fileVersion = 3;
    std::vector<uint8_t> bytes;
    {
        CArchive out(bytes);
        out.WriteObject(old.get());
    }
    CArchive in(bytes.data(), bytes.size());
    std::unique_ptr<CObject> object(in.ReadOwnedObject(RUNTIME_CLASS(CMassComp)));
    Ctx().fileVersion = 4;
    auto* loaded = dynamic_cast<CMassComp*>(object.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTerminalCount(), 2);
    ASSERT_NE(loaded->Knob(), nullptr);
    EXPECT_EQ(loaded->Knob()->GetControlledPart(), loaded);
    int handles = 0;
    for (CPart* c = loaded->firstChild; c; c = c->next) handles += dynamic_cast<CResize*>(c) != nullptr;
    EXPECT_EQ(handles, 2);
    // Reset: at rest in the middle of its track.
    EXPECT_EQ(loaded->mass.p, 0.0);
    EXPECT_EQ(loaded->GetPosition(), 0.02);
    EXPECT_EQ(loaded->rightStop.GetNominal(), 0.04);
}

}  // namespace
