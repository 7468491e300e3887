// The motor, the generator, the solenoid and the micro switch in the shared
// network: the closed forms of their equations, the friction switch, the
// rotor frames, ratings, stored forms, XML elements and the examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "../../core/solver/spice_network.h"
#include "../../export/xml_check.h"
#include "components/electronic/sources.h"
#include "components/mechanical/electromech.h"
#include "components/mechanical/gears.h"
#include "components/mechanical/rotating.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/headless_run.h"
#include "core/part_archive.h"
#include "core/registry.h"
#include "mechanical_fixture.h"
#include "support/core/part_fixtures.h"
#include "support/mechanical/electromech_designs.h"
#include "support/mechanical/mechanical_designs.h"
#include "text/value_label.h"

namespace {

using namespace mechanical_test;

// The tests restate the equations from these: the winding current is kGw * (V + kKe * w) and the
// shaft torque is -kKt times that current, so a positive supply turns the shaft at a negative
// speed.
constexpr double kGw = CMotorEM::kWindingConductance;
constexpr double kKe = CMotorEM::kBackEmfFactor;
constexpr double kKt = CMotorEM::kTorqueFactor;

// layout places parts into *design, so the base SetUp has to run first. A test that swaps the
// design makes a new layout before it places parts through it again.
class ElectromechTest : public MechanicalTest {
protected:
    void SetUp() override {
        MechanicalTest::SetUp();
        layout = std::make_unique<ElectronicLayout>(*design);
    }
    // A rail of `volts` on winding terminal 0 of the part, terminal 1 earthed.
    template <class C>
    C* OnRail(C* part, double volts, CVoltRail** railOut = nullptr) {
        // The parts are chained by position: the winding's first terminal goes at the rail's free
        // end, and the earth at the far end of the second. railOut hands back the rail so that a
        // test can change the voltage during a run.
        auto* rail = layout->Place(new CVoltRail, CPoint(160, 96));
        SetLabelValue(*rail, volts, 4);
        layout->Place(part, ElectronicLayout::FarEnd(*rail, 0), 0, kWindingFirst);
        layout->Place(new CEarth, ElectronicLayout::FarEnd(*part, kWindingSecond));
        if (railOut) *railOut = rail;
        return part;
    }
    std::unique_ptr<ElectronicLayout> layout;
};

TEST_F(ElectromechTest, MotorOnTwelveVoltsFollowsItsRecurrenceToItsSpeed) {
    design->SetSampleRate(1000.0);
    CVoltRail* rail = nullptr;
    auto* motor = OnRail(new CMotorEM, 12.0, &rail);
    ASSERT_EQ(motor->GetTerminalCount(), 3);
    // Editing ends: the shaft shows its direction from now on.
    motor->OnEditSuspendToggled();
    HeadlessRun run(*design);
    const double r = 1000.0, V = 12.0, J = CMotorEM::kRotorInertia, b = CMotorEM::kRunningFriction;
    double w = 0.0;
    for (int n = 1; n <= 600; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        // One implicit step: J * r * (w' - w) = -kKt * kGw * (V + kKe * w') - b * w', solved for
        // the new speed w'. b is the running friction from the first step on, so the motor has to
        // select it within the step that first sees 12 V.
        w = (J * r * w - kKt * kGw * V) / (J * r + kKt * kGw * kKe + b);
        ASSERT_NEAR(motor->GetAngularVelocity(), w, 1e-12 * std::fabs(w)) << n;
    }
    // Settled: the back-EMF all but balances the supply, the rest of the
    // winding current covering friction.
    const double settled = -kKt * kGw * V / (kKt * kGw * kKe + b);
    EXPECT_NEAR(settled, -1924.12, 0.01);
    EXPECT_NEAR(motor->GetAngularVelocity(), settled, 1e-6 * std::fabs(settled));
    // w is negative, so kKe * w takes away nearly all of the 12 V and leaves 0.612 A. Below, the
    // rail's current is compared without its sign, the motor's with it.
    const double i = kGw * (V + kKe * motor->GetAngularVelocity());
    EXPECT_NEAR(i, 0.612, 0.001);
    EXPECT_NEAR(std::fabs(rail->GetTerminal(0)->Current()), i, 1e-9);
    EXPECT_NEAR(motor->GetTerminal(kWindingFirst)->Current(), i, 1e-9);
    EXPECT_NEAR(motor->GetProbeValue(0x1, 0, 0), V, 1e-9);
    // A tolerance of 0.0 demands the very same value, not a near one.
    EXPECT_NEAR(motor->GetProbeValue(0x40, 0, 0), motor->GetAngularVelocity(), 0.0);
    // The mask 0xE3 contains both bits probed above, 0x1 and 0x40.
    EXPECT_EQ(motor->GetProbeQuantities(0, 0), 0xE3u);
    // Clockwise, the direction shown.
    EXPECT_EQ(motor->shownDirection, kRotationClockwise);
}

TEST_F(ElectromechTest, GeneratorTurnedAtSpeedGivesMinusKeTimesSpeed) {
    design->SetSampleRate(100.0);
    auto* generator = layout->Place(new CGenerator, CPoint(200, 200), 0, kMotorShaft);
    ASSERT_EQ(generator->GetTerminalCount(), 3);
    // The source shares the point (200, 200) with the generator's shaft, which is what joins the
    // two.
    auto* motor = layout->Place(new CVelSource, CPoint(200, 200));
    motor->direction = 1;
    SetLabelValue(*motor, 300.0, 4);
    HeadlessRun run(*design);
    CTerminal* shaft = generator->GetTerminal(kMotorShaft);
    double before = 0.0;
    for (int n = 1; n <= 20; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        // The shaft terminal's value is an angle, so its change over one step times the 100 steps
        // a second is the speed. Nothing loads the winding, so its terminals show the whole
        // back-EMF without a drop from current.
        const double w = (shaft->Value() - before) * 100.0;
        before = shaft->Value();
        const double v0 = generator->GetTerminal(kWindingFirst)->Value();
        const double v1 = generator->GetTerminal(kWindingSecond)->Value();
        EXPECT_NEAR(v0 - v1, -kKe * w, 1e-9);
        // Held at the reference by the leak alone: within the rounding of
        // the winding's current over 5e-10 S.
        EXPECT_NEAR(v1, 0.0, 1e-7);
        EXPECT_NEAR(v0, -kKe * w, 1e-7);
    }
    // A shaft that stood still would satisfy the loop with zeros, so it must be seen to have
    // turned.
    EXPECT_GT(before, 0.0);
    EXPECT_EQ(generator->GetElementKind(), 2);
}

TEST_F(ElectromechTest, FrictionSwitchesWithTheSupplyAndTheFramesFollowTheSpeed) {
    design->SetSampleRate(1000.0);
    // Reversing at full speed draws far more than the rating allows.
    design->SetStoredFlags(design->GetStoredFlags() | kIndestructible);
    CVoltRail* rail = nullptr;
    auto* motor = OnRail(new CMotorEM, 0.0, &rail);
    motor->OnEditSuspendToggled();
    HeadlessRun run(*design);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(motor->GetFrictionCoefficient(), CMotorEM::kStandingFriction);
    // The threshold is checked from both sides: 0.99 V keeps the standing friction, and 1.0 V
    // itself already selects the running one.
    SetLabelValue(*rail, 0.99, 4);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(motor->GetFrictionCoefficient(), CMotorEM::kStandingFriction);
    SetLabelValue(*rail, 1.0, 4);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(motor->GetFrictionCoefficient(), CMotorEM::kRunningFriction);
    // On 12 V either way: the direction shown swaps, and far above
    // r x 15.28 / 16 the frame steps by six a step.
    for (double volts : {12.0, -12.0}) {
        SCOPED_TRACE(volts);
        SetLabelValue(*rail, volts, 4);
        // The second pass starts at full speed in the other sense, so the 300 steps have to cover
        // a reversal as well as the run-up.
        ASSERT_EQ(run.Run(300), 300);
        EXPECT_EQ(motor->shownDirection, volts > 0 ? kRotationClockwise : kRotationAnticlockwise);
        ASSERT_GT(std::fabs(motor->GetAngularVelocity()), 1000.0 * CMotorEM::kFastFactor);
        const int before = motor->displayState;
        ASSERT_EQ(run.Run(1), 1);
        // Adding ten modulo 16 goes back six without passing through a negative value: frame 2
        // becomes 12.
        EXPECT_EQ(motor->displayState, (before + (volts > 0 ? 10 : 6)) % 16);
    }
    // Slow turning shows the frame of the angle.
    EXPECT_EQ(CMotorEM::RotorFrame(3, 0.0, 0.0, 100.0), 0);
    // The rotor's sixteen frames span a whole turn. A sixteenth of a turn in the positive sense
    // gives 15 and the same in the negative sense gives 1; the previous frame, 3, has no effect at
    // speed 0.
    EXPECT_EQ(CMotorEM::RotorFrame(3, 2 * M_PI / 16.0, 0.0, 100.0), 15);
    EXPECT_EQ(CMotorEM::RotorFrame(3, -2 * M_PI / 16.0, 0.0, 100.0), 1);
}

TEST_F(ElectromechTest, RatingsDestroyTheMotorOnlyThroughItsWinding) {
    struct Case {
        double volts;
        double shaftTorque;
        bool indestructible;
        bool destroyed;
    };
    // 13 V destroys the motor within two steps and 12 V does not, so the pair brackets the
    // winding's rating. The last case repeats 13 V with the indestructible flag, which alone makes
    // the difference.
    for (const Case& c : {Case{13.0, 0.0, false, true}, Case{12.0, 0.0, false, false}, Case{0.0, 1e6, false, false},
                          Case{13.0, 0.0, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.volts << " " << c.shaftTorque << " " << c.indestructible);
        // Each case needs a motor without history, so the design is replaced, and the layout with
        // it, since the old one was made for the old design.
        design = NewElectronicDesign();
        design->SetSampleRate(1000.0);
        if (c.indestructible) design->SetStoredFlags(design->GetStoredFlags() | kIndestructible);
        layout = std::make_unique<ElectronicLayout>(*design);
        CVoltRail* rail = nullptr;
        // The shaft forced hard with the winding open: the shaft has no
        // rating.
        auto* motor = c.shaftTorque != 0.0 ? layout->Place(new CMotorEM, CPoint(160, 160))
                                           : OnRail(new CMotorEM, c.volts, &rail);
        if (c.shaftTorque != 0.0) Add(new CTorqueStamp(motor->GetTerminal(kMotorShaft), c.shaftTorque));
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(2), 2);
        EXPECT_EQ(motor->IsDestroyed(), c.destroyed);
        // rail stays null in the shaft case, where OnRail is not called.
        if (c.destroyed && rail) {
            // A destroyed motor loads its supply no more.
            ASSERT_EQ(run.Run(3), 3);
            EXPECT_NEAR(rail->GetTerminal(0)->Current(), 0.0, 1e-12);
        }
    }
}

TEST_F(ElectromechTest, SolenoidCoilCurrentFollowsItsClosedForm) {
    design->SetSampleRate(1000.0);
    CVoltRail* rail = nullptr;
    auto* solenoid = OnRail(new CSolenoid, 12.0, &rail);
    ASSERT_EQ(solenoid->GetTerminalCount(), 3);
    HeadlessRun run(*design);
    const double R = CSolenoid::kCoilResistance, rL = 1000.0 * CSolenoid::kCoilInductance, V = 12.0;
    // The coil steps implicitly: i' = (V + rL * i) / (R + rL). The gap to V / R shrinks by the
    // factor q each step, so starting from no current, step n gives V / R * (1 - q^n).
    const double q = rL / (R + rL);
    for (int n = 1; n <= 40; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        const double i = V / R * (1.0 - std::pow(q, n));
        EXPECT_NEAR(solenoid->coil.m_i, i, 1e-12 * i) << n;
        // The rail also feeds the leak across the coil, which coil.m_i leaves out.
        EXPECT_NEAR(std::fabs(rail->GetTerminal(0)->Current()), i + CSolenoid::kCoilLeak * V, 1e-12) << n;
        if (n == 1) {
            // The pull comes from the last step's voltage: none yet.
            EXPECT_EQ(solenoid->PlungerForce(), 0.0);
            EXPECT_EQ(solenoid->PlungerPosition(), 0.0);
        }
    }
    EXPECT_NEAR(solenoid->PlungerPosition(), CSolenoid::kPullIn, 1e-5);
    EXPECT_NEAR(solenoid->GetProbeValue(4, 0, 0), solenoid->PlungerPosition(), 0.0);
    // A panel copy, made now, follows the plunger from the next step on.
    std::unique_ptr<CPart> made(solenoid->CreateBlockCopy());
    auto* copy = dynamic_cast<CSolenoid*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTerminalCount(), 0);
    EXPECT_EQ(copy->bounds.Size(), CSize(75, 24));
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(copy->PlungerPosition(), solenoid->PlungerPosition());
}

TEST_F(ElectromechTest, PlungerSettlesWhereThePullMeetsTheSpringOrAStop) {
    // Steady current V / R: the plunger at -4.2 i against 1 N/m, held at
    // -4.5 mm above about 1.07 mA, and at 0 without current; the sign of
    // the voltage does not matter.
    struct Case {
        double volts;
        double place;
    };
    const double R = CSolenoid::kCoilResistance;
    // The third case puts R at about 14.4 ohms. 0.01 V then drives 0.69 mA and the plunger rests
    // at -2.9 mm; 0.02 V drives 1.39 mA, which would ask for -5.8 mm, so the stop holds it at -4.5
    // mm.
    const Case cases[] = {
        {0.01, -4.2 * 0.01 / R}, {-0.01, -4.2 * 0.01 / R}, {0.0144, -4.2 * 0.001},
        {0.02, CSolenoid::kPullIn}, {-12.0, CSolenoid::kPullIn}, {0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volts);
        design = NewElectronicDesign();
        design->SetSampleRate(1000.0);
        layout = std::make_unique<ElectronicLayout>(*design);
        CVoltRail* rail = nullptr;
        auto* solenoid = OnRail(new CSolenoid, 12.0, &rail);
        HeadlessRun run(*design);
        // Each case starts pulled in by 12 V, so the smaller voltages also prove that the spring
        // brings the plunger back from the stop.
        ASSERT_EQ(run.Run(100), 100);
        EXPECT_NEAR(solenoid->PlungerPosition(), CSolenoid::kPullIn, 1e-5);
        SetLabelValue(*rail, c.volts, 4);
        // The coil current has to decay from its 12 V value before the plunger can settle, hence
        // the longer run.
        ASSERT_EQ(run.Run(200), 200);
        EXPECT_NEAR(solenoid->PlungerPosition(), c.place, 1e-5);
    }
}

TEST_F(ElectromechTest, MicroSwitchClosesTheStepAfterItsActuatorReachesThePressStop) {
    MicroSwitchParts parts;
    design = BuildMicroSwitchCircuit(5.0, 100.0, &parts);
    HeadlessRun run(*design);
    ASSERT_EQ(run.Run(2), 2);
    EXPECT_FALSE(parts.microswitch->IsClosed());
    EXPECT_NEAR(parts.rail->GetTerminal(0)->Current(), 0.0, 1e-12);
    // The push is added while the run is in progress; the two steps before it show the switch open
    // and the rail without current.
    Add(new CTorqueStamp(parts.microswitch->GetTerminal(kSwitchActuator), 1.0));
    ASSERT_EQ(run.Run(1), 1);
    // Pushed into its press stop's soft zone; the contacts were still open
    // during this step.
    EXPECT_GT(parts.microswitch->ActuatorPosition(), CMicroSwitch::kClosing);
    // The stop gives a little, so the actuator may overrun its limit; less than 0.01 mm is
    // accepted.
    EXPECT_LT(parts.microswitch->ActuatorPosition(), CMicroSwitch::kPressLimit + 1e-5);
    // The contacts follow the position reached at the end of a step, so the switch already reports
    // closed while the current of that same step is zero. The next step carries 5 V / 100 ohm =
    // 0.05 A.
    EXPECT_TRUE(parts.microswitch->IsClosed());
    EXPECT_NEAR(parts.rail->GetTerminal(0)->Current(), 0.0, 1e-12);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_NEAR(std::fabs(parts.rail->GetTerminal(0)->Current()), 5.0 / 100.0, 1e-9);
    EXPECT_EQ(parts.microswitch->GetProbeValue(0x40, 0, 0), parts.microswitch->ActuatorPosition());
    std::string text;
    EXPECT_EQ(parts.microswitch->Describe(text, 0, design.get(), 0, 0), 13);
    EXPECT_NE(text.find("m"), std::string::npos);
}

TEST_F(ElectromechTest, ResetAfterAnExplosionPutsTheStopsBackAtTheirLimits) {
    // Motion folded into the stops' offsets before a replacement must not
    // move the limits of the new part.
    {
    // These parts are attached to the present design and end with this block, before design is
    // replaced below.
    CMicroSwitch sw;
    sw.AttachToCircuit(design.get());
    sw.outerStop.SetOffset(0.01);
    sw.pressStop.SetOffset(0.01);
    // A shift still pending has to be dropped along with the offset: after the reset, effective
    // must equal the bare limit.
    sw.pressStop.SetPendingShift(0.004);
    sw.ResetState();
    EXPECT_EQ(sw.pressStop.GetOffset(), 0.0);
    EXPECT_EQ(sw.pressStop.effective, CMicroSwitch::kPressLimit);
    EXPECT_EQ(sw.outerStop.effective, CMicroSwitch::kOuterLimit);
    CSolenoid solenoid;
    solenoid.AttachToCircuit(design.get());
    solenoid.pullInStop.SetOffset(-0.003);
    solenoid.restStop.SetPendingShift(-0.004);
    solenoid.ResetState();
    EXPECT_EQ(solenoid.pullInStop.effective, CSolenoid::kPullIn);
    EXPECT_EQ(solenoid.restStop.effective, 0.0);
    }
    // Through a whole design: a switch pushed in, then replaced, closes
    // again when pushed.
    MicroSwitchParts parts;
    design = BuildMicroSwitchCircuit(5.0, 100.0, &parts);
    Add(new CTorqueStamp(parts.microswitch->GetTerminal(kSwitchActuator), 1.0));
    HeadlessRun run(*design);
    // One step closes the contacts and the next one conducts, so three steps are enough for both
    // the state and the current.
    ASSERT_EQ(run.Run(3), 3);
    ASSERT_TRUE(parts.microswitch->IsClosed());
    // The torque is still applied, so after the reset the switch is pushed in again without
    // further setup.
    parts.microswitch->ResetDisplayState();
    parts.microswitch->ResetState();
    ASSERT_EQ(run.Run(3), 3);
    EXPECT_TRUE(parts.microswitch->IsClosed());
    EXPECT_NEAR(std::fabs(parts.rail->GetTerminal(0)->Current()), 0.05, 1e-9);
}

TEST_F(ElectromechTest, StoredFormsKeepTheModelsAndOldFilesStartAtRest) {
    CMotorEM motor;
    motor.AttachToCircuit(nullptr);
    // The values set here differ from those of a part at rest, so a zero after loading can be told
    // from a value that was read back.
    motor.inertia.p = 1e-6;
    motor.inertia.x = 0.5;
    motor.friction.x = 0.5;
    CSolenoid solenoid;
    solenoid.AttachToCircuit(nullptr);
    solenoid.spring.SetMoves(0.0, -0.002);
    // Commit turns the moves into the spring's end position, the value that GetEndB is asked for
    // after loading.
    solenoid.spring.Commit();
    solenoid.pullInStop.SetOffset(-0.002);
    CMicroSwitch sw;
    sw.AttachToCircuit(nullptr);
    // ActuatorPosition is the sum of these two: 0.001 + 0.0005 = 0.0015.
    sw.stepDisplacement = 0.001;
    sw.offset = 0.0005;
    for (uint16_t version : kPartFuzzFileVersions) {
        // The list may hold versions above the one the program writes; those are passed over.
        if (version > kThisFileVersion) continue;
        SCOPED_TRACE(version);
        // Up to version 3 the motion and the offsets do not come back, so each part loads with its
        // terminals but at rest.
        const bool old = version <= 3;
        auto m = ReadBackPart(SavePartTree(motor, version, false, false), version);
        auto* readMotor = dynamic_cast<CMotorEM*>(m.get());
        ASSERT_NE(readMotor, nullptr);
        EXPECT_EQ(readMotor->GetTerminalCount(), 3);
        EXPECT_EQ(readMotor->inertia.p, old ? 0.0 : 1e-6);
        EXPECT_EQ(readMotor->inertia.x, old ? 0.0 : 0.5);
        // The rotor's inertia is the model's constant at each version tried; the motion alone
        // depends on the file.
        EXPECT_EQ(readMotor->inertia.GetMass(), CMotorEM::kRotorInertia);
        auto s = ReadBackPart(SavePartTree(solenoid, version, false, false), version);
        auto* readSolenoid = dynamic_cast<CSolenoid*>(s.get());
        ASSERT_NE(readSolenoid, nullptr);
        EXPECT_EQ(readSolenoid->spring.GetEndB(), old ? 0.0 : -0.002);
        EXPECT_EQ(readSolenoid->pullInStop.GetOffset(), old ? 0.0 : -0.002);
        auto w = ReadBackPart(SavePartTree(sw, version, false, false), version);
        auto* readSwitch = dynamic_cast<CMicroSwitch*>(w.get());
        ASSERT_NE(readSwitch, nullptr);
        EXPECT_EQ(readSwitch->ActuatorPosition(), old ? 0.0 : 0.0015);
        EXPECT_EQ(readSwitch->GetTerminalCount(), 3);
    }
}

TEST_F(ElectromechTest, VersionThreeDesignsLoadAtRestAndRun) {
    // The + turns each lambda into a plain function pointer, which gives the list a single element
    // type.
    for (auto build : {+[] { return BuildMotorCogTrain(); }, +[] { return BuildSolenoidOnRail(); },
                       +[] { return BuildMicroSwitchCircuit(5.0, 100.0); }}) {
        auto original = build();
        {
            // Five steps move the design away from its starting state, so that the zeros after
            // loading mean something. The run ends with its block, before the design is saved.
            HeadlessRun run(*original);
            ASSERT_EQ(run.Run(5), 5);
        }
        const std::vector<uint8_t> bytes = SaveVersion3Design(*original);
        DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
        ASSERT_EQ(loaded.error, "");
        ASSERT_NE(loaded.design, nullptr);
        SCOPED_TRACE(loaded.design->GetTitle());
        // Find gives null for a design without such a part, so each design meets only the checks
        // that concern it.
        if (auto* motor = Find<CMotorEM>(*loaded.design)) {
            EXPECT_EQ(motor->inertia.p, 0.0);
            EXPECT_EQ(motor->GetTerminalCount(), 3);
        }
        if (auto* solenoid = Find<CSolenoid>(*loaded.design)) EXPECT_EQ(solenoid->PlungerPosition(), 0.0);
        HeadlessRun run(*loaded.design);
        ASSERT_EQ(run.Run(20), 20);
    }
}

TEST_F(ElectromechTest, RetiredHorizontalMotorLoadsAsAMotorTurnedFive) {
    GetPartRegistry();
    CMotorEM motor;
    motor.AttachToCircuit(nullptr);
    std::vector<uint8_t> bytes = SavePartTree(motor, kThisFileVersion, false, false);
    // The same record under the retired class name.
    const std::string name = "CMotorEM";
    auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    // The length of the name sits in the two bytes before it, low byte first, so those two bytes
    // must exist before they are read.
    ASSERT_GE(at - bytes.begin(), 2);
    ASSERT_EQ(*(at - 2), name.size());
    *(at - 2) = static_cast<uint8_t>(name.size() + 1);
    // The length has already gone from 8 to 9 above. That had to come first, because insert may
    // move the bytes and leave the iterator invalid.
    bytes.insert(at + static_cast<std::ptrdiff_t>(name.size()), 'H');
    auto read = ReadBackPart(bytes, kThisFileVersion);
    auto* loaded = dynamic_cast<CMotorEM*>(read.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::string(loaded->GetRuntimeClass()->m_lpszClassName), "CMotorEM");
    // The loaded part reports the current class name, so the turn to 5 is what remains of the
    // horizontal form.
    EXPECT_EQ(loaded->orientation, 5);
    EXPECT_EQ(loaded->GetTerminalCount(), 3);
}

TEST_F(ElectromechTest, PanelCopyMirrorsTheMotorsFrameAndDirection) {
    design->SetSampleRate(1000.0);
    auto* motor = OnRail(new CMotorEM, 12.0);
    motor->OnEditSuspendToggled();
    // The copy is declared before the run and so outlives it; the motor passes its frame and
    // direction on to it during the steps.
    std::unique_ptr<CPart> copy(motor->CreateBlockCopy());
    auto* panel = dynamic_cast<CMotorEM*>(copy.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->isBlockCopy, 1);
    EXPECT_EQ(panel->GetTerminalCount(), 0);
    HeadlessRun run(*design);
    // The copy has no shaft or winding of its own, so equal values after these steps must have
    // come from the motor.
    ASSERT_EQ(run.Run(7), 7);
    EXPECT_EQ(panel->displayState, motor->displayState);
    EXPECT_EQ(panel->shownDirection, motor->shownDirection);
    EXPECT_EQ(panel->shownDirection, kRotationClockwise);
    // A generator makes no copy.
    CGenerator generator;
    EXPECT_EQ(generator.CreateBlockCopy(), nullptr);
    // A pictorial motor draws above the schematic layer.
    EXPECT_EQ(motor->GetLayer(), 2);
    CMotorEM pictorial;
    pictorial.SetPictorial();
    pictorial.AttachToCircuit(design.get());
    EXPECT_EQ(pictorial.GetLayer(), 4);
    EXPECT_EQ(pictorial.bounds.Size(), CSize(92, 64));
    std::string name;
    EXPECT_EQ(pictorial.GetXmlClassName(name), "pictorial-motor");
    EXPECT_EQ(motor->GetXmlClassName(name), "motor");
    EXPECT_EQ(generator.GetXmlClassName(name), "generator");
}

TEST_F(ElectromechTest, TurningTheMotorLaysItsWindingTerminalsAcross) {
    auto* motor = layout->Place(new CMotorEM, CPoint(200, 200), 0, kWindingFirst);
    const CRect before = motor->bounds;
    EXPECT_EQ(motor->ApplyRotation(0, 0, 0, 0, {}, 0, 0), 6);
    EXPECT_EQ(motor->ApplyRotation(5, 0, 0, 0, {}, 0, 0), 0);
    EXPECT_EQ(motor->orientation, 5);
    // The turn moves the winding's terminals but neither shifts nor resizes the part.
    EXPECT_EQ(motor->bounds, before);
    ASSERT_EQ(motor->GetTerminalCount(), 3);
    // Winding on the left and right edges; the shaft stays at the top
    // right corner.
    EXPECT_EQ(motor->GetTerminal(kWindingFirst)->orientation, 3);
    // Orientations count clockwise from the top: 0 is top, 1 right, 2 bottom and 3 left.
    EXPECT_EQ(motor->GetTerminal(kWindingSecond)->orientation, 1);
    auto* shaft = dynamic_cast<CMechTerm*>(motor->GetTerminal(kMotorShaft));
    ASSERT_NE(shaft, nullptr);
    EXPECT_EQ(shaft->start, CPoint(before.right, before.top));
    // The pictorial form: the shaft at the picture's top right, the winding
    // at x 24 on the top and bottom edges.
    CMotorEM pictorial;
    pictorial.SetPictorial();
    pictorial.AttachToCircuit(nullptr);
    ASSERT_EQ(pictorial.GetTerminalCount(), 3);
    auto* s = dynamic_cast<CMechTerm*>(pictorial.GetTerminal(kMotorShaft));
    ASSERT_NE(s, nullptr);
    // Taking off the corner of bounds gives the position inside the picture, whose width is 92.
    EXPECT_EQ(s->start - CSize(pictorial.bounds.left, pictorial.bounds.top), CPoint(92, 0));
    EXPECT_EQ(pictorial.GetTerminal(kWindingFirst)->orientation, 0);
    EXPECT_EQ(pictorial.GetTerminal(kWindingSecond)->orientation, 2);
}

// --- Examples and the converter ---

const std::string kMotorExample = std::string(VEXO_SOURCE_DIR) + "/examples/motor-cog-train.wzn";
const std::string kSolenoidExample = std::string(VEXO_SOURCE_DIR) + "/examples/solenoid.wzn";

TEST(MotorCogTrainExample, BenchToolFollowsTheTrainsReflectedRecurrence) {
    const int steps = 200;
    spicecheck::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const spicecheck::ProcessResult r = spicecheck::RunProcess(
        {std::string(VEXO_TOOLS_DIR) + "/vexo-bench", kMotorExample, "--steps", std::to_string(steps)}, dir.Path());
    ASSERT_TRUE(r.started);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The inertias and frictions of the train seen at the motor's shaft:
    // the 40-tooth wheel and the small sprocket turn a fifth as fast, the
    // large sprocket and the flywheel a fifteenth.
    const double r8 = 1.0 / 5.0, r24 = 1.0 / 15.0;
    // A wheel's inertia grows with the fourth power of its tooth count: 24 / 8 = 3 gives 81 times,
    // and 40 / 8 = 5 gives 625 times, the value for 8 teeth.
    const double j8 = 1.12e-9, j24 = 81 * 1.12e-9, j40 = 625 * 1.12e-9, b = 1e-7;
    // An inertia that turns at k times the motor's speed counts k squared times at the motor's
    // shaft: the flywheel's 0.1 becomes 0.1 / 225, about 4.4e-4. Frictions are carried over in the
    // same way.
    const double J = CMotorEM::kRotorInertia + j8 + (j40 + j8) * r8 * r8 + (j24 + 0.1) * r24 * r24;
    const double B = CMotorEM::kRunningFriction + b + 2 * b * r8 * r8 + b * r24 * r24;
    const double rate = kMotorExampleRate, V = kMotorExampleVolts;
    double w = 0.0, angle = 0.0;
    for (int n = 1; n <= steps; ++n) {
        // This is the recurrence of the single motor with the reflected sums in place of its own
        // inertia and friction. The angle then advances by the new speed, not the old one.
        w = (J * rate * w - kKt * kGw * V) / (J * rate + kKt * kGw * kKe + B);
        angle += w / rate;
    }
    std::map<std::string, double> at;
    double railCurrent = 0.0, windingCurrent = 0.0;
    std::map<int, double> nodeSums;
    for (const BenchTerminalLine& l : ParseBenchOutput(r.output)) {
        const std::string& cls = std::get<0>(l.key);
        const int index = std::get<2>(l.key);
        // The middle element of the key is left out, so of two lines with the same class and
        // terminal the later one overwrites the earlier.
        at[cls + "/" + std::to_string(index)] = l.value;
        if (cls == "CVoltRail") railCurrent = l.current;
        if (cls == "CMotorEM" && index == kWindingFirst) windingCurrent = l.current;
        if (l.node != 0) nodeSums[l.node] += l.current;
    }
    const double motor = at["CMotorEM/2"];
    EXPECT_NEAR(motor, angle, 1e-7 * std::fabs(angle));
    EXPECT_LT(angle, 0.0);
    // Meshing wheels turn in opposite senses, so 8 teeth on 40 give -1/5. The sprockets from 8 to
    // 24 keep the sense, so the flywheel turns at -1/15 of the motor.
    EXPECT_NEAR(at["CTwoCogs/" + std::to_string(kDriveSecondLower)], -motor * r8, 1e-8 * std::fabs(motor));
    EXPECT_NEAR(at["CFlywheel/0"], motor * r8 * (-1.0) / 3.0, 1e-8 * std::fabs(motor));
    EXPECT_NEAR(std::fabs(railCurrent), std::fabs(windingCurrent), 1e-8);
    EXPECT_GT(std::fabs(windingCurrent), 0.0);
    // Every node balances its currents (amperes, or newton metres on the
    // shafts).
    for (const auto& [node, sum] : nodeSums) EXPECT_NEAR(sum, 0.0, 1e-6) << node;
}

TEST(MotorCogTrainExample, ConvertsWithTheMotorsElementAndRenders) {
    spicecheck::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const spicecheck::ProcessResult r =
        spicecheck::RunProcess({std::string(VEXO_BINARY_DIR) + "/vexo", kMotorExample}, dir.Path());
    ASSERT_TRUE(r.started);
    // The drives and the flywheel have no element of their own.
    EXPECT_EQ(r.exitCode, 0x20) << r.output;
    // Validate answers with text about what is wrong, so an empty string is a pass.
    EXPECT_EQ(xmlcheck::Validate(r.output), "");
    EXPECT_NE(r.output.find("class=\"electronics/motor\""), std::string::npos);
    EXPECT_NE(r.output.find("role=\"terminal,t1\""), std::string::npos);
    EXPECT_NE(r.output.find("role=\"terminal,t2\""), std::string::npos);
    const std::filesystem::path png = dir.Path() / "motor.png";
    const spicecheck::ProcessResult render =
        spicecheck::RunProcess({std::string(VEXO_TOOLS_DIR) + "/vexo-render", kMotorExample, png.string()}, dir.Path());
    ASSERT_TRUE(render.started);
    EXPECT_EQ(render.exitCode, 0) << render.output;
    // file_size throws when the picture is missing, so a render that wrote nothing fails here too;
    // the bound rules out a file that is all but empty.
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

TEST_F(ElectromechTest, ElementsCarryTheirClassNamesAndElectricPadsOnly) {
    struct Case {
        const char* xmlClass;
        const char* pads[2];
        std::unique_ptr<CCircuit> (*build)();
    };
    const Case cases[] = {
        {"solenoid", {"t1", "t2"}, [] { return BuildSolenoidOnRail(); }},
        {"microswitch", {"t1", "t3"}, [] { return BuildMicroSwitchCircuit(5.0, 100.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xmlClass);
        spicecheck::TempDir dir;
        ASSERT_TRUE(dir.Ok());
        const std::string path = (dir.Path() / "design.wzn").string();
        std::string error;
        // The design built here is a temporary that lives to the end of the full expression, which
        // is long enough for the save.
        ASSERT_TRUE(SaveDesignFile(*c.build(), path, &error)) << error;
        const spicecheck::ProcessResult r =
            spicecheck::RunProcess({std::string(VEXO_BINARY_DIR) + "/vexo", path}, dir.Path());
        ASSERT_TRUE(r.started);
        // Bit 0x20 is masked off because it only reports parts without an element; with it gone
        // the code must be 0.
        EXPECT_EQ(r.exitCode & ~0x20, 0) << r.output;
        EXPECT_EQ(xmlcheck::Validate(r.output), "");
        const size_t open = r.output.find(std::string("class=\"electronics/") + c.xmlClass + "\"");
        ASSERT_NE(open, std::string::npos);
        // Cutting at the closing tag keeps the pads of the design's other parts out of the count.
        const size_t close = r.output.find("</part>", open);
        const std::string element = r.output.substr(open, close - open);
        for (const char* pad : c.pads) EXPECT_NE(element.find(std::string("role=\"terminal,") + pad + "\""), std::string::npos);
        // Two pads: the plunger or actuator writes none.
        size_t pads = 0;
        // Searching on from at + 1 steps past the match just found; from at itself the loop would
        // find the same pad for ever.
        for (size_t at = element.find("<pad"); at != std::string::npos; at = element.find("<pad", at + 1)) ++pads;
        EXPECT_EQ(pads, 2u);
    }
}

TEST(SolenoidExample, BenchToolShowsThePlungerPulledIn) {
    spicecheck::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const spicecheck::ProcessResult r = spicecheck::RunProcess(
        {std::string(VEXO_TOOLS_DIR) + "/vexo-bench", kSolenoidExample, "--steps", "100"}, dir.Path());
    ASSERT_TRUE(r.started);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int found = 0;
    for (const BenchTerminalLine& l : ParseBenchOutput(r.output))
        if (std::get<0>(l.key) == "CSolenoid" && std::get<2>(l.key) == kSolenoidPlunger) {
            EXPECT_NEAR(l.value, CSolenoid::kPullIn, 1e-5);
            ++found;
        }
    // Counting the matches makes the test fail when the plunger's line is missing, where the loop
    // alone would have checked nothing.
    EXPECT_EQ(found, 1);
}

}  // namespace
