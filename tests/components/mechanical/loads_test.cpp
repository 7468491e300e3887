// The force, the torque and the pulley: what they push into the shared
// network against the closed forms of their equations, the force's key,
// the torque's page, the pulley's rope, and their stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/mechanical_handles.h"
#include "components/mechanical/loads.h"
#include "components/mechanical/rotating.h"
#include "core/headless_run.h"
#include "mechanical_fixture.h"
#include "support/core/fake_property_page.h"
#include "support/mechanical/mechanical_designs.h"
#include "text/value_label.h"

namespace {

using namespace mechanical_test;

// Holds a terminal's node near 0 with a stiff spring to the reference, as a
// fixed anchor would: its position is the force over the stiffness.
class CSpringToReference : public CMechComp {
public:
    CSpringToReference(CTerminal* target, double k) : target_(target), k_(k) {}
    void Stamp(CMatrix& m) override { StampToReference(m, k_, 0.0, target_); }
    int GetElementKind() override { return 5; }

private:
    CTerminal* target_;
    double k_;
};

class LoadsTest : public MechanicalTest {
protected:
    void SetUp() override {
        MechanicalTest::SetUp();
        layout = std::make_unique<ElectronicLayout>(*design);
    }
    // A free wire from the terminal's far end, away from the part, so that
    // it counts as joined (mechanical wires run level or at 45 degrees).
    void FreeWire(CComponent& part, int terminal = 0) {
        const CPoint end = ElectronicLayout::FarEnd(part, terminal);
        const int away = end.x <= part.bounds.left ? -32 : 32;
        auto* t = dynamic_cast<CMechTerm*>(part.GetTerminal(terminal));
        const int kind = t ? t->kind : kWireLinear;
        // A wire joins at its first free end: leftwards, its start is
        // held first by a wire rising to it (not in line, so the two stay
        // apart).
        if (away < 0) layout->Wire(end + CSize(2 * away, -away), end + CSize(away, 0), kind);
        layout->Wire(end, end + CSize(away, 0), kind);
    }
    std::unique_ptr<ElectronicLayout> layout;
};

TEST_F(LoadsTest, TorqueOnAFlywheelGainsSpeedAtTOverJ) {
    for (int direction : {1, 0}) {
        SCOPED_TRACE(direction);
        design = NewElectronicDesign();
        layout = std::make_unique<ElectronicLayout>(*design);
        auto* wheel = layout->Place(new CFlywheel, CPoint(160, 160), 0, kFlywheelLowerShaft);
        auto* torque = layout->Place(new CTorque, ElectronicLayout::FarEnd(*wheel, kFlywheelUpperShaft));
        torque->direction = static_cast<int16_t>(direction);
        EXPECT_DOUBLE_EQ(LabelValue(ValueLabelOf(*torque)), 0.1);
        HeadlessRun run(*design);
        const double r = design->sampleRate, J = 0.1, T = direction ? 0.1 : -0.1;
        for (int n = 1; n <= 50; ++n) {
            ASSERT_EQ(run.Run(1), 1);
            const double expected = n * T / (r * J);
            EXPECT_NEAR(wheel->GetAngularVelocity(), expected, 1e-9 * std::fabs(expected));
        }
        // 1 rad/s per simulated second, clockwise negative.
        EXPECT_NEAR(wheel->GetProbeValue(0x80, 0, 0), direction ? 1.0 : -1.0, 1e-9);
    }
}

TEST_F(LoadsTest, LoadsOnALooseTerminalStampNothing) {
    auto* torque = layout->Place(new CTorque, CPoint(64, 64));
    auto* force = layout->Place(new CForce, CPoint(64, 160));
    auto* pulley = layout->Place(new CPulley, CPoint(64, 256));
    force->SetControlState(nullptr, 1);
    for (CLoadPart* part : {static_cast<CLoadPart*>(torque), static_cast<CLoadPart*>(force),
                            static_cast<CLoadPart*>(pulley)}) {
        EXPECT_FALSE(part->IsJoined());
    }
    HeadlessRun run(*design);
    ASSERT_EQ(run.Run(3), 3);
    for (CLoadPart* part : {static_cast<CLoadPart*>(torque), static_cast<CLoadPart*>(force),
                            static_cast<CLoadPart*>(pulley)}) {
        EXPECT_EQ(part->GetTerminal(0)->Value(), 0.0);
        EXPECT_EQ(part->GetTerminal(0)->Current(), 0.0);
    }
}

TEST_F(LoadsTest, ForceKeyStatesPushEitherWayOrNotAtAll) {
    auto* force = layout->Place(new CForce, CPoint(200, 200));
    SetLabelValue(*force, 2.0, 4);
    const double k = 1000.0;
    Add(new CSpringToReference(force->GetTerminal(0), k));
    FreeWire(*force);
    struct Case {
        int state;
        double position;
    };
    const Case cases[] = {{0, 0.0}, {1, 2.0 / k}, {2, 0.0}, {3, -2.0 / k}};
    HeadlessRun run(*design);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        force->SetControlState(nullptr, c.state);
        ASSERT_EQ(run.Run(1), 1);
        // The model's leak is far below the tolerance.
        EXPECT_NEAR(force->GetTerminal(0)->Value(), c.position, 1e-9);
    }
    // The key's upper half turns it on forwards, its lower half backwards;
    // a second press and release on the same half turns it off.
    CDirectionKey* key = nullptr;
    for (CPart* p = force->firstChild; p && !key; p = p->next) key = dynamic_cast<CDirectionKey*>(p);
    ASSERT_NE(key, nullptr);
    const int upper = key->bounds.top + 2, lower = key->bounds.bottom - 2;
    const std::pair<int, int> presses[] = {{upper, 1}, {upper, 0}, {lower, 3}, {lower, 2}, {upper, 1}};
    for (const auto& [y, direction] : presses) {
        key->OnMouseDown(design.get(), key->bounds.left + 4, y);
        key->OnMouseUp(design.get(), key->bounds.left + 4, y);
        EXPECT_EQ(force->direction, direction) << y;
    }
}

TEST_F(LoadsTest, PulleyDropsItsLoadAndNeverLiftsItAboveItsStart) {
    auto* pulley = layout->Place(new CPulley, CPoint(200, 200));
    FreeWire(*pulley);
    ASSERT_TRUE(pulley->IsJoined());
    {
        HeadlessRun run(*design);
        const double r = design->sampleRate, g = design->gravity;
        for (int n = 1; n <= 20; ++n) {
            ASSERT_EQ(run.Run(1), 1);
            EXPECT_NEAR(pulley->load.GetVelocity(), g * n / r, 1e-9 * g * n / r);
            EXPECT_GE(pulley->load.GetPosition(), 0.0);
        }
    }
    // Pushed upwards, the stop holds it at its start.
    design = NewElectronicDesign();
    layout = std::make_unique<ElectronicLayout>(*design);
    pulley = layout->Place(new CPulley, CPoint(200, 200));
    FreeWire(*pulley);
    Add(new CTorqueStamp(pulley->GetTerminal(0), -30.0));
    HeadlessRun again(*design);
    ASSERT_EQ(again.Run(20), 20);
    EXPECT_GT(pulley->GetTerminal(0)->Value(), -1e-4);
    EXPECT_LE(pulley->GetTerminal(0)->Value(), 0.0);
}

TEST_F(LoadsTest, PulleyHeldStillCarriesTheWeightOfItsLoad) {
    for (double gravity : {9.81, 10.0}) {
        SCOPED_TRACE(gravity);
        design = NewElectronicDesign();
        design->gravity = gravity;
        layout = std::make_unique<ElectronicLayout>(*design);
        auto* pulley = layout->Place(new CPulley, CPoint(200, 200));
        FreeWire(*pulley);
        const double k = 1e9;
        Add(new CSpringToReference(pulley->GetTerminal(0), k));
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(200), 200);
        // The anchor's spring takes the 1000 g load's weight.
        EXPECT_NEAR(pulley->GetTerminal(0)->Value() * k, gravity, 1e-4 * gravity);
        EXPECT_NEAR(pulley->Weight(), gravity, 1e-12);
    }
}

TEST_F(LoadsTest, PulleyResizeStopsAtItsShortestAndDropPutsTheLoadBack) {
    auto* pulley = layout->Place(new CPulley, CPoint(200, 200));
    const int top = pulley->bounds.top;
    ASSERT_EQ(pulley->bounds.Height(), CPulley::kMinimumHeight);
    struct Case {
        int delta, answer, height;
    };
    const Case cases[] = {{0, 1, 196}, {40, 1, 236}, {-24, 1, 212}, {-40, 0, 196}, {-8, 0, 196}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        EXPECT_EQ(pulley->CheckResize(design.get(), 0, 300, 0, 300 + c.delta, 0), c.answer);
        EXPECT_EQ(pulley->bounds.Height(), c.height);
        EXPECT_EQ(pulley->bounds.top, top);
    }
    // The handles follow the bottom.
    for (int k = 0; k < 2; ++k) EXPECT_EQ(pulley->Handle(k)->bounds.top, pulley->bounds.bottom - 5 - 4);
    // A resize keeps the fallen load; a move puts it back.
    pulley->load.x = 0.02;
    pulley->Drop(design.get());
    EXPECT_DOUBLE_EQ(pulley->load.GetPosition(), 0.02);
    EXPECT_EQ(pulley->resized, 0);
    pulley->Drop(design.get());
    EXPECT_EQ(pulley->load.GetPosition(), 0.0);
}

TEST_F(LoadsTest, PulleyLoadFallenForMinutesDrawsAtTheRopesEnd) {
    auto* pulley = layout->Place(new CPulley, CPoint(200, 200));
    const std::pair<double, int> table[] = {
        {0.0, 17}, {0.001, 21}, {1e30, 195}, {-1e30, 17}, {NAN, 17}, {INFINITY, 17}};
    for (const auto& [position, depth] : table) {
        SCOPED_TRACE(position);
        pulley->load.offset = position;
        pulley->load.x = 0.0;
        bool shown = false;
        EXPECT_EQ(pulley->LoadDepth(kAnimation, shown), depth);
        pulley->DrawBody(kAnimation);
    }
    // Without animation the load hangs at its rest place.
    bool shown = false;
    pulley->load.offset = 0.03;
    EXPECT_EQ(pulley->LoadDepth(0, shown), 17);
}

TEST_F(LoadsTest, TorquePageOffersTheDirections) {
    auto* torque = layout->Place(new CTorque, CPoint(64, 64));
    FakePropertyPage page;
    page.AddControl(kIdDirectionCombo);
    page.AddControl(kIdSpeedCaption);
    torque->InitPropertyPage(&page);
    ASSERT_EQ(page.GetListCount(kIdDirectionCombo), 2);
    EXPECT_EQ(page.GetListItemText(kIdDirectionCombo, 1), "Anticlockwise");
    EXPECT_EQ(page.GetListSelection(kIdDirectionCombo), 0);
    EXPECT_EQ(page.GetControlText(kIdSpeedCaption), "Torque:");
    EXPECT_EQ(torque->propertyPageId, kPageVelSource);
    page.saving = true;
    page.text[kIdDirectionCombo] = "1";
    torque->DoPropertyExchange(page);
    EXPECT_EQ(torque->direction, 1);
}

TEST_F(LoadsTest, StoredFormsRoundTrip) {
    auto* torque = layout->Place(new CTorque, CPoint(64, 64));
    torque->direction = 1;
    ValueLabelOf(*torque)->number.SetRangeKind(5);
    auto* force = layout->Place(new CForce, CPoint(64, 200));
    force->direction = 3;
    auto* pulley = layout->Place(new CPulley, CPoint(200, 200));
    pulley->load.x = 0.125;
    pulley->load.p = 0.5;
    auto back = RoundTrip(*design);
    ASSERT_NE(back, nullptr);
    auto* t = Find<CTorque>(*back);
    auto* f = Find<CForce>(*back);
    auto* p = Find<CPulley>(*back);
    ASSERT_TRUE(t && f && p);
    EXPECT_EQ(t->direction, 1);
    EXPECT_EQ(ValueLabelOf(*t)->number.GetRangeKind(), 9);
    EXPECT_EQ(f->direction, 3);
    EXPECT_EQ(p->load.x, 0.125);
    EXPECT_EQ(p->load.p, 0.5);
    // Loading counts as a resize: the next drop keeps the load.
    EXPECT_EQ(p->resized, 1);
    EXPECT_NE(p->Handle(0), nullptr);
    EXPECT_NE(p->Handle(1), nullptr);
}

}  // namespace
