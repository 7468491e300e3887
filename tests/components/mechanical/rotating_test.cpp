// The constant speed motor, the flywheel and the shaft coupling in the
// shared network, checked against the closed forms of their equations.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/mechanical_handles.h"
#include "components/mechanical/rotating.h"
#include "core/context.h"
#include "core/headless_run.h"
#include "core/design_file.h"
#include "core/part_archive.h"
#include "mechanical_fixture.h"
#include "support/core/fake_property_page.h"
#include "support/core/part_fixtures.h"
#include "support/mechanical/mechanical_designs.h"
#include "text/value_label.h"

namespace {

using namespace mechanical_test;

// The layout is tied to the design that SetUp leaves behind. A test that replaces design must
// place parts through a layout of its own or through a builder, as the tests below do.
class RotatingTest : public MechanicalTest {
protected:
    void SetUp() override {
        // The base goes first, because the layout is constructed from the design it prepares.
        MechanicalTest::SetUp();
        layout = std::make_unique<ElectronicLayout>(*design);
    }
    template <class C>
    C* Place(C* part, CPoint at, int anchor = 0) {
        layout->Place(part, at, 0, anchor);
        return part;
    }
    // Read at the call, so a test that swaps in another design must ask for the rate after the
    // swap.
    double Rate() const { return design->sampleRate; }

    std::unique_ptr<ElectronicLayout> layout;
};

TEST_F(RotatingTest, FlywheelUnderAConstantTorqueFollowsTheClosedForm) {
    auto* wheel = Place(new CFlywheel, CPoint(160, 160), kFlywheelLowerShaft);
    const double J = 0.1, T = 0.25;  // the default 100 g m²
    Add(new CTorqueStamp(wheel->GetTerminal(0), T));
    HeadlessRun run(*design);
    const double r = Rate();
    for (int n = 1; n <= 40; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        // Backward Euler from rest: a step adds T / (r J) to the speed, and the angle then
        // advances by the speed just reached. The angle is therefore T / (J r²) times 1 + 2 + ...
        // + n, for n = 3 the factor 6 = 3 * 4 / 2. The tolerances widen with n because rounding
        // adds up over the steps.
        EXPECT_NEAR(wheel->GetAngularVelocity(), n * T / (r * J), 1e-12 * n);
        EXPECT_NEAR(wheel->GetAngle(), T * n * (n + 1) / (2.0 * J * r * r), 1e-12 * n * n);
        // Both shafts carry the angle; the probe reads the same.
        EXPECT_EQ(wheel->GetTerminal(1)->Value(), wheel->GetTerminal(0)->Value());
        EXPECT_NEAR(wheel->GetProbeValue(0x20, 0, 0), wheel->GetAngle(), 0.0);
    }
    // 100 g m² under 0.1 N m gains 1 rad/s per simulated second.
    EXPECT_NEAR(wheel->GetProbeValue(0x80, 0, 0), T / J, 1e-9);
    // The probe's 0x100 quantity is the kinetic energy, so it follows the square of the speed and
    // would not show its sign.
    EXPECT_NEAR(wheel->GetProbeValue(0x100, 0, 0), J * std::pow(wheel->GetAngularVelocity(), 2) / 2.0, 1e-12);
}

TEST_F(RotatingTest, FreeMotorTurnsItsSetSpeedEitherWay) {
    for (int dir : {1, 0}) {
        SCOPED_TRACE(dir);
        // Both directions start from a fresh design at angle zero, with a local layout because the
        // fixture's belongs to the earlier design.
        design = NewElectronicDesign();
        ElectronicLayout lay(*design);
        auto* motor = new CVelSource;
        lay.Place(motor, CPoint(64, 64));
        motor->direction = static_cast<uint16_t>(dir);
        SetLabelValue(*motor, 60.0, 4);
        HeadlessRun run(*design);
        // One simulated second of steps. At 60 rpm that is one whole turn, hence 2 pi below,
        // positive for direction 1 and negative for 0.
        const int steps = static_cast<int>(std::lround(Rate()));
        ASSERT_EQ(run.Run(steps), steps);
        EXPECT_NEAR(motor->GetTerminal(0)->Value(), (dir ? 1.0 : -1.0) * 6.2831853071796, 1e-9);
        std::string text;
        EXPECT_EQ(motor->Describe(text, 0, design.get(), 0, 0), dir ? 15 : 14);
        // Just the text before the first comma is compared. Without a comma, find answers npos and
        // substr takes the whole text.
        EXPECT_EQ(text.substr(0, text.find(',')), dir ? "60 rpm" : "-60 rpm");
    }
}

TEST_F(RotatingTest, MotorUnderLoadLagsTheLoadOverItsStiffnessEachStep) {
    auto* motor = Place(new CVelSource, CPoint(64, 64));
    motor->direction = 1;
    SetLabelValue(*motor, 60.0, 4);
    Add(new CTorqueStamp(motor->GetTerminal(0), -2.0));
    HeadlessRun run(*design);
    const double r = Rate();
    double before = 0.0;
    for (int n = 1; n <= 10; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        const double now = motor->GetTerminal(0)->Value();
        // The motor holds the shaft through a spring of stiffness 1000, so a load of 2 N m bends
        // it by 2 / 1000 = 0.002 rad. That lag is lost anew in every step: the next advance starts
        // from the angle actually reached, and after 10 steps the shaft is 0.02 rad behind.
        EXPECT_NEAR(now - before, 6.2831853071796 / r - 0.002, 1e-12);
        // The motor's spring balances the load: the torques at the node sum to 0.
        EXPECT_NEAR(motor->GetTerminal(0)->Current(), 0.0, 1e-9);
        before = now;
    }
}

TEST_F(RotatingTest, MotorOnFlywheelsApproachesItsSpeedGeometrically) {
    FlywheelCouplingParts parts;
    design = BuildFlywheelCoupling(&parts);
    HeadlessRun run(*design);
    const double r = Rate();
    const double J = 2 * kExampleFlywheelGramMetres / 1000.0;  // the coupling sums the inertias
    // The motor's torque over a step is 1000 (w - wn) / r and the flywheels need J r (wn - wp),
    // with wp the speed before the step. Setting them equal gives w - wn = q (w - wp), so the gap
    // to the set speed shrinks by q per step, and from rest wn = w (1 - q^n).
    const double q = J * r * r / (1000.0 + J * r * r);
    const double w = kExampleMotorRpm * 6.2831853071796 / 60.0;
    double angle = 0.0;
    for (int n = 1; n <= 30; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        const double wn = w * (1.0 - std::pow(q, n));
        // The angle advances by the speed at the end of the step, so wn must be worked out first.
        angle += wn / r;
        // The coupling makes the two flywheels turn as one, so both must meet the same speed and
        // angle.
        for (CFlywheel* f : {parts.first, parts.second}) {
            EXPECT_NEAR(f->GetAngularVelocity(), wn, 1e-9);
            EXPECT_NEAR(f->GetAngle(), angle, 1e-9);
        }
    }
}

TEST_F(RotatingTest, RotorFramesAnimateByAngleOrJumpWhenFast) {
    auto* motor = Place(new CVelSource, CPoint(64, 64));
    const double r = 5.0;
    // At 5 steps a second, faster than about 4.77 rad/s jumps six frames.
    motor->displayState = 3;
    // A fast rotor jumps from displayState, modulo 16: 3 + 6 = 9 forwards, and 3 - 6 = -3 or 13
    // backwards. The second result also shows that the first call left displayState at 3.
    EXPECT_EQ(motor->RotorFrame(0.0, 4.8, r), 9);
    EXPECT_EQ(motor->RotorFrame(0.0, -4.8, r), 13);
    EXPECT_EQ(motor->RotorFrame(0.0, 4.7, r), 0);
    // Sixteen frames make a turn and a positive angle counts them down, so one sixteenth goes from
    // 0 to 15. The factor 1.01 keeps the angle clear of the frame's edge.
    EXPECT_EQ(motor->RotorFrame(2 * M_PI / 16 * 1.01, 0.0, r), 15);
    // An angle that is not a number shows the rest frame.
    EXPECT_EQ(motor->RotorFrame(NAN, 0.0, r), 0);
}

TEST_F(RotatingTest, FlywheelTurnsWithItsKnobThroughADragSpring) {
    auto* wheel = Place(new CFlywheel, CPoint(160, 160), kFlywheelLowerShaft);
    CRotateKnob* knob = wheel->Knob();
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->GetControlledPart(), wheel);
    HeadlessRun run(*design);
    // The second argument is the phase of the drag: 0 begins it, 1 moves the target by the given
    // angle and 2 lets go. The steps run between 1 and 2, while the spring is still attached.
    wheel->AccumulateInertia(design.get(), 0, 0, 0.0, 0);
    wheel->AccumulateInertia(design.get(), 1, 0, 0.5, 0);
    EXPECT_EQ(wheel->dragging, 1);
    ASSERT_EQ(run.Run(200), 200);
    // The spring has pulled it (with its damping by backward Euler) near
    // the target.
    EXPECT_NEAR(wheel->GetAngle(), 0.5, 0.05);
    wheel->AccumulateInertia(design.get(), 2, 0, 0.0, 0);
    EXPECT_EQ(wheel->dragging, 0);
}

TEST_F(RotatingTest, MotorPageOffersTheDirections) {
    auto* motor = Place(new CVelSource, CPoint(64, 64));
    motor->direction = 1;
    FakePropertyPage page;
    page.AddControl(kIdDirectionCombo);
    page.AddControl(kIdSpeedCaption);
    motor->InitPropertyPage(&page);
    ASSERT_EQ(page.GetListCount(kIdDirectionCombo), 2);
    EXPECT_EQ(page.GetListItemText(kIdDirectionCombo, 0), "Clockwise");
    EXPECT_EQ(page.GetListItemText(kIdDirectionCombo, 1), "Anticlockwise");
    // The list index is the stored direction itself, so the order of the two entries matters: 1 is
    // anticlockwise, the sense in which the angle grows.
    EXPECT_EQ(page.GetListSelection(kIdDirectionCombo), 1);
    EXPECT_EQ(page.GetControlText(kIdSpeedCaption), "Angular Velocity:");
    EXPECT_EQ(motor->propertyPageId, kPageVelSource);
}

TEST_F(RotatingTest, StoredFormsRoundTrip) {
    FlywheelCouplingParts parts;
    design = BuildFlywheelCoupling(&parts);
    {
        HeadlessRun run(*design);
        // A few steps give angles, momentum and frames values other than their defaults, so a
        // field lost in the file shows up as a difference.
        ASSERT_EQ(run.Run(7), 7);
    }
    parts.motor->angleOffset = 0.75;
    // The design must outlive the comparisons, since the pointers in parts lead into it. Values
    // are compared exactly because storing them must not round them.
    auto back = RoundTrip(*design);
    ASSERT_NE(back, nullptr);
    auto* motor = Find<CVelSource>(*back);
    auto* first = Find<CFlywheel>(*back, 0);
    auto* second = Find<CFlywheel>(*back, 1);
    ASSERT_TRUE(motor && first && second);
    EXPECT_EQ(motor->direction, 1);
    EXPECT_EQ(motor->angleOffset, 0.75);
    EXPECT_EQ(motor->shaftAngle, parts.motor->shaftAngle);
    EXPECT_EQ(motor->targetAngle, parts.motor->targetAngle);
    EXPECT_EQ(ValueLabelOf(*motor)->GetUnitText(), "rpm");
    EXPECT_EQ(first->inertia.p, parts.first->inertia.p);
    EXPECT_EQ(first->inertia.x, parts.first->inertia.x);
    EXPECT_EQ(first->wheel.animationFrame, parts.first->wheel.animationFrame);
    EXPECT_EQ(first->wheel.Teeth(), 8);
    ASSERT_EQ(first->GetTerminalCount(), 2);
    auto* a = dynamic_cast<CMechTerm*>(first->GetTerminal(0));
    auto* b = dynamic_cast<CMechTerm*>(first->GetTerminal(1));
    ASSERT_TRUE(a && b);
    // Partners are links between objects, so they have to lead to the newly read terminals, in
    // both directions.
    EXPECT_EQ(a->GetPartner(), b);
    EXPECT_EQ(b->GetPartner(), a);
    EXPECT_EQ(a->previousPosition, parts.first->GetTerminal(0)->Value());
    ASSERT_NE(first->Knob(), nullptr);
    EXPECT_EQ(first->Knob()->GetControlledPart(), first);
    // The loaded design runs on from where it stood.
    HeadlessRun run(*back);
    EXPECT_EQ(run.Run(3), 3);
    // The original stayed at step 7, so a larger angle shows that the copy continued from the
    // stored state instead of starting again at zero.
    EXPECT_GT(second->GetAngle(), parts.second->GetAngle());
}

}  // namespace

namespace {

using namespace mechanical_test;

class FlywheelFilesTest : public MechanicalTest {};

// Looks at direct children alone. A count, unlike Knob(), also reveals a second knob made beside
// one that came from the file.
int KnobsOf(CPart& part) {
    int n = 0;
    for (CPart* c = part.firstChild; c; c = c->next) n += dynamic_cast<CRotateKnob*>(c) != nullptr;
    return n;
}

// A flywheel saved under every older word loads back whole: its shafts,
// their partners, one knob and its label. Files of version 3 and older
// carry no knob of their own; the loader makes it.
TEST_F(FlywheelFilesTest, EveryFileVersionLoadsBack) {
    CFlywheel free;
    free.AttachToCircuit(nullptr);
    for (uint16_t version : kPartFuzzFileVersions) {
        if (version > kThisFileVersion) continue;
        SCOPED_TRACE(version);
        const std::vector<uint8_t> bytes = SavePartTree(free, version, false, false);
        // Reading depends on the version in the shared context, so it has to match the one the
        // bytes were written under.
        Ctx().fileVersion = version;
        std::unique_ptr<CPart> back;
        std::string failure;
        try {
            CArchive in(bytes.data(), bytes.size());
            back.reset(ReadPartObject(in));
            EXPECT_EQ(in.BytesLeft(), 0u);
        } catch (const CArchiveException& e) {
            // The message is kept instead of failing here, so that the context is restored first
            // on either path.
            failure = e.what();
        }
        Ctx().fileVersion = kThisFileVersion;
        EXPECT_EQ(failure, "");
        // After a failed read back is empty and the cast yields null, so the assertion ends the
        // test before the part is used.
        auto* wheel = dynamic_cast<CFlywheel*>(back.get());
        ASSERT_NE(wheel, nullptr);
        // The part is read alone, without a design load around it, so the test runs the after-load
        // step itself before it checks terminals and knobs.
        wheel->AfterLoad(nullptr, 0);
        ASSERT_EQ(wheel->GetTerminalCount(), 2);
        auto* a = dynamic_cast<CMechTerm*>(wheel->GetTerminal(0));
        auto* b = dynamic_cast<CMechTerm*>(wheel->GetTerminal(1));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->GetPartner(), b);
        EXPECT_EQ(KnobsOf(*wheel), 1);
        ASSERT_NE(wheel->Knob(), nullptr);
        EXPECT_EQ(wheel->Knob()->GetControlledPart(), wheel);
        EXPECT_NE(ValueLabelOf(*wheel), nullptr);
    }
}

// The example as a file of version 3 holds it: it loads, every flywheel
// has its shafts and one knob, and it runs as saved.
TEST_F(FlywheelFilesTest, VersionThreeDesignLoadsAndRuns) {
    FlywheelCouplingParts parts;
    design = BuildFlywheelCoupling(&parts);
    const std::vector<uint8_t> bytes = SaveVersion3Design(*design);
    DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
    ASSERT_EQ(loaded.error, "");
    ASSERT_NE(loaded.design, nullptr);
    for (int k = 0; k < 2; ++k) {
        auto* wheel = Find<CFlywheel>(*loaded.design, k);
        ASSERT_NE(wheel, nullptr);
        EXPECT_EQ(wheel->GetTerminalCount(), 2);
        EXPECT_EQ(KnobsOf(*wheel), 1);
        EXPECT_EQ(wheel->Knob()->GetControlledPart(), wheel);
    }
    HeadlessRun run(*loaded.design);
    ASSERT_EQ(run.Run(10), 10);
    auto* second = Find<CFlywheel>(*loaded.design, 1);
    // The design was saved before any step and the flywheels have no drive of their own, so a
    // positive angle shows that the motor still reaches the second one after loading.
    EXPECT_GT(second->GetAngle(), 0.0);
}

}  // namespace
