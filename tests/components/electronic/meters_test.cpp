// Meters, buzzer and motor: the meters' readings against a signal
// generator, their ring of samples (changed, empty, and long runs), what
// they stamp, their turning by steps; the buzzer's threshold, its sound
// through run control and its panel copy; the motor against the closed
// form of its companion model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/generators.h"
#include "components/electronic/meters.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/headless_run.h"
#include "core/orientation.h"
#include "core/registry.h"
#include "core/part_view.h"
#include "electronic_fixture.h"
#include "text/meter_text.h"
#include "text/value_label.h"

namespace {

using namespace electronic_test;

class MeterTest : public ElectronicTest {
protected:
    void Instantaneous(bool on) {
        const uint32_t f = design->GetStoredFlags();
        design->SetStoredFlags(on ? f | kMetersDc : f & ~uint32_t{kMetersDc});
    }
};

// A generator feeding a resistor through an ammeter, a voltmeter across
// the resistor; the generator's return and the resistor's far end earthed.
struct SineRig {
    CVPulse* generator = nullptr;
    CAmmeter* ammeter = nullptr;
    CResistor* resistor = nullptr;
    CVoltmeter* voltmeter = nullptr;
};

SineRig BuildSineRig(CCircuit& design, double hertz, double amplitude, double ohms) {
    ElectronicLayout lay(design);
    SineRig r;
    r.generator = lay.Place(new CVPulse, CPoint(200, 200));
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*r.generator, 1));
    r.ammeter = lay.Place(new CAmmeter, ElectronicLayout::FarEnd(*r.generator, 0), 0, 1);
    r.resistor = lay.Place(new CResistor, ElectronicLayout::FarEnd(*r.ammeter, 0), 0, 1);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*r.resistor, 0));
    r.voltmeter = lay.Place(new CVoltmeter, ElectronicLayout::FarEnd(*r.resistor, 0));
    lay.Path({ElectronicLayout::FarEnd(*r.voltmeter, 1), ElectronicLayout::FarEnd(*r.resistor, 1)});
    auto* label = r.generator->GetLabel();
    label->number.SetMantissa(hertz, kPrefixNone);
    label->amplitude.SetMantissa(amplitude, kPrefixNone);
    SetLabelValue(*r.resistor, ohms, kPrefixNone);
    design.UpdateSampleRate();
    return r;
}

TEST_F(MeterTest, ASineReadsItsRootMeanSquareOnceTheRingSpansWholePeriods) {
    // 1 Hz at 20 steps a second: 20 samples a cycle.
    for (uint16_t n : {uint16_t{20}, uint16_t{100}, uint16_t{400}}) {
        SCOPED_TRACE(n);
        design = NewElectronicDesign();
        design->meterSamples = n;
        Instantaneous(false);
        SineRig rig = BuildSineRig(*design, 1.0, 4.0, 100.0);
        EXPECT_EQ(design->sampleRate, 20.0);
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(n + 7), n + 7);
        EXPECT_NEAR(rig.voltmeter->reading, 4.0 / std::sqrt(2.0), 1e-9);
        EXPECT_NEAR(rig.ammeter->reading, 0.04 / std::sqrt(2.0), 1e-11);
        EXPECT_EQ(rig.ammeter->GetRing().length, n);
        // The reading text shows it.
        EXPECT_EQ(rig.voltmeter->GetReadingText()->GetString(), " 2.83");
        // With the instantaneous option the reading is the sample itself.
        Instantaneous(true);
        ASSERT_EQ(run.Run(3), 3);
        const double v = rig.resistor->GetTerminal(0)->Value() - rig.resistor->GetTerminal(1)->Value();
        EXPECT_NE(v, 0.0);
        EXPECT_DOUBLE_EQ(rig.voltmeter->reading, rig.voltmeter->GetTerminal(0)->Value() - rig.voltmeter->GetTerminal(1)->Value());
        EXPECT_DOUBLE_EQ(rig.ammeter->reading, rig.ammeter->GetTerminal(0)->Current());
        EXPECT_NEAR(std::fabs(rig.ammeter->reading), std::fabs(v) / 100.0, 1e-12);
    }
}

TEST_F(MeterTest, AChangedLengthRestartsTheRingFromZeros) {
    auto* meter = Add(new CVoltmeter);
    design->meterSamples = 4;
    Instantaneous(false);
    auto sample = [&](double v) {
        meter->GetTerminal(0)->SetValue(v);
        meter->GetTerminal(1)->SetValue(0.0);
        meter->AfterSolve();
        return meter->reading;
    };
    for (int i = 0; i < 4; ++i) sample(2.0);
    EXPECT_DOUBLE_EQ(meter->reading, 2.0);
    design->meterSamples = 8;
    // One sample of 2 among eight zeros, then building up again.
    EXPECT_DOUBLE_EQ(sample(2.0), std::sqrt(4.0 / 8.0));
    EXPECT_DOUBLE_EQ(sample(2.0), std::sqrt(8.0 / 8.0));
    for (int i = 0; i < 6; ++i) sample(2.0);
    EXPECT_DOUBLE_EQ(meter->reading, 2.0);
}

TEST_F(MeterTest, ARingOfLengthZeroAndLongRunsNeverGiveANonNumber) {
    // A design file may hold a length of 0: the ring keeps one sample.
    auto* meter = Add(new CAmmeter);
    design->meterSamples = 0;
    Instantaneous(false);
    meter->GetTerminal(0)->SetCurrent(-0.25);
    meter->AfterSolve();
    EXPECT_EQ(meter->GetRing().length, 1);
    EXPECT_DOUBLE_EQ(meter->reading, 0.25);

    // A million alternating samples of very different sizes: the running
    // sum of squares loses digits, but never goes below zero.
    for (uint16_t n : {uint16_t{0}, uint16_t{1}, uint16_t{3}, uint16_t{20}}) {
        SCOPED_TRACE(n);
        MeterRing ring;
        double worst = 0.0;
        bool allNumbers = true;
        for (int i = 0; i < 1000000; ++i) {
            const double x = (i % 2) ? 1e8 + i : 1e-8 * i;
            const double rms = ring.Add(x, n);
            allNumbers = allNumbers && std::isfinite(rms);
            worst = std::max(worst, rms);
        }
        EXPECT_TRUE(allNumbers);
        EXPECT_GE(ring.sumOfSquares, 0.0);
        // Then zeros: the reading falls to (about) zero, never below.
        for (int i = 0; i < 40; ++i) {
            const double rms = ring.Add(0.0, n);
            EXPECT_TRUE(std::isfinite(rms));
            EXPECT_GE(rms, 0.0);
        }
        EXPECT_LT(ring.sumOfSquares, 1e-6 * worst * worst);
    }
    // A sample that is not a number counts as 0.
    MeterRing ring;
    EXPECT_EQ(ring.Add(std::nan(""), 20), 0.0);
    EXPECT_EQ(ring.Add(INFINITY, 20), 0.0);
}

TEST_F(MeterTest, TheVoltmeterLoadsNothingAndTheAmmeterIsAnExactShort) {
    // A 10 V source behind 1 kilohm into each meter.
    auto* volt = Add(new CVoltmeter);
    StampRig vr(*volt, {1, 0});
    RigTerminal source, mid;
    source.node = 2;
    mid.node = 1;
    ASSERT_TRUE(vr.Solve([&](CMatrix& m) {
        m.AddIdealSource(10.0, &source, GroundTerminal());
        m.AddConductance(1e-3, &source, &mid);
    }, 2));
    EXPECT_NEAR(vr.V(0), 10.0, 1e-12);
    EXPECT_EQ(vr.links, 1u);  // only the test source

    // 10 V, 1 kilohm, the ammeter, 1 kilohm to the reference.
    auto* amm = Add(new CAmmeter);
    StampRig ar(*amm, {1, 2});
    RigTerminal top, a, b;
    top.node = 3;
    a.node = 1;
    b.node = 2;
    ASSERT_TRUE(ar.Solve([&](CMatrix& m) {
        m.AddIdealSource(10.0, &top, GroundTerminal());
        m.AddConductance(1e-3, &top, &a);
        m.AddConductance(1e-3, &b, GroundTerminal());
    }, 3));
    EXPECT_EQ(ar.links, 2u);  // the source and the ammeter
    EXPECT_NEAR(ar.V(0), 5.0, 1e-12);
    EXPECT_EQ(ar.V(0), ar.V(1));
    // Its current is the link current: 10 V over 2 kilohms.
    EXPECT_NEAR(std::fabs(ar.I(0)), 0.005, 1e-12);
    EXPECT_NEAR(ar.I(0), -ar.I(1), 1e-15);
}

// A view that records the settings parts ask for and applies them.
class RecordingView : public CPartViewHost {
public:
    void ApplyPartSetting(CPart* part, const std::string& setting, CCircuit* circuit) override {
        settings.push_back(setting);
        part->ApplyOrientationName(setting, circuit);
    }
    std::vector<std::string> settings;
};

TEST_F(MeterTest, TurningByStepsVisitsOnlyTheFourMeterOrientations) {
    for (bool volt : {false, true}) {
        SCOPED_TRACE(volt ? "voltmeter" : "ammeter");
        CComponent* meter = volt ? static_cast<CComponent*>(Add(new CVoltmeter)) : Add(new CAmmeter);
        // Without a view nothing is applied.
        meter->RotateByStep(1);
        EXPECT_EQ(meter->orientation, 0);
        RecordingView view;
        Ctx().view = &view;
        std::vector<int> clockwise, anticlockwise;
        for (int i = 0; i < 4; ++i) {
            meter->RotateByStep(1);
            clockwise.push_back(meter->orientation);
        }
        for (int i = 0; i < 4; ++i) {
            meter->RotateByStep(0);
            anticlockwise.push_back(meter->orientation);
        }
        Ctx().view = nullptr;
        EXPECT_EQ(clockwise, (std::vector<int>{1, 6, 3, 0}));
        EXPECT_EQ(anticlockwise, (std::vector<int>{3, 6, 1, 0}));
        for (const std::string& s : view.settings) {
            EXPECT_TRUE(s == "Orient:0" || s == "Orient:1" || s == "Orient:3" || s == "Orient:6") << s;
        }
    }
    // The table itself: every other code reached gives no setting.
    for (int n = 0; n < 8; ++n) {
        const bool meterCode = n == 0 || n == 1 || n == 3 || n == 6;
        EXPECT_EQ(MeterStepOrientation(n, 0) >= 0, meterCode) << n;
        EXPECT_EQ(MeterStepOrientation(n, 1) >= 0, meterCode) << n;
    }
}

// A rail of `volts` across a two-terminal part to earth.
template <class C>
C* OnRail(CCircuit& design, double volts) {
    ElectronicLayout lay(design);
    auto* rail = lay.Place(new CVoltRail, CPoint(200, 120));
    SetLabelValue(*rail, volts, kPrefixNone);
    C* part = lay.Place(new C, ElectronicLayout::FarEnd(*rail, 0));
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*part, 1));
    design.ChooseReferenceNode();
    design.OrderNodes();
    return part;
}

// --- Buzzer ---

class BuzzerTest : public ElectronicTest {
protected:
    CBuzzer* BuildBuzzerOn(double volts) { return OnRail<CBuzzer>(*design, volts); }
};

TEST_F(BuzzerTest, ItSoundsStrictlyBeyondThreeVoltsAndRunControlSwitchesTheSound) {
    struct Case {
        double volts;
        bool sounds;
    };
    for (const Case& c : {Case{3.0, false}, Case{-3.0, false}, Case{3.01, true}, Case{-3.01, true}, Case{9.0, true}}) {
        SCOPED_TRACE(c.volts);
        design = NewElectronicDesign();
        CBuzzer* buzzer = BuildBuzzerOn(c.volts);
        host.buzzer.clear();
        design->RunControl(CCircuit::kRunStart);
        for (int step = 0; step < 3; ++step) {
            design->RunControl(CCircuit::kRunStep);
            // The flag is set on every step while it sounds.
            EXPECT_EQ(design->buzzerOn, c.sounds ? 1 : 0) << step;
            EXPECT_EQ(buzzer->displayState, c.sounds ? 1 : 0);
        }
        // Run control hands the flag of the last step to the view's sound.
        design->RunControl(CCircuit::kRunStep);
        ASSERT_FALSE(host.buzzer.empty());
        EXPECT_EQ(host.buzzer.back(), c.sounds);
        EXPECT_FALSE(buzzer->IsDestroyed());
        design->RunControl(CCircuit::kRunStop);
        EXPECT_FALSE(host.buzzer.back());
    }
}

TEST_F(BuzzerTest, ItIsDestroyedAboveNineVoltsEitherWay) {
    for (double v : {9.0, 9.005, 9.006, -9.006, 12.0}) {
        SCOPED_TRACE(v);
        design = NewElectronicDesign();
        CBuzzer* buzzer = BuildBuzzerOn(v);
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(1), 1);
        const bool over = std::fabs(v) > 9.005;
        EXPECT_EQ(buzzer->IsDestroyed(), over);
        // A destroyed buzzer does not sound.
        EXPECT_EQ(design->buzzerOn, over ? 0 : 1);
    }
}

TEST_F(BuzzerTest, ItsPanelCopySoundsWithIt) {
    for (bool pictorial : {false, true}) {
        SCOPED_TRACE(pictorial);
        auto* buzzer = new CBuzzer;
        if (pictorial) buzzer->SetPictorial();
        Add(buzzer);
        std::unique_ptr<CPart> copy(buzzer->CreateBlockCopy());
        auto* panel = dynamic_cast<CBuzzer*>(copy.get());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->isBlockCopy, 1);
        EXPECT_EQ(panel->IsPictorial(), pictorial);
        buzzer->GetTerminal(0)->SetValue(5.0);
        buzzer->GetTerminal(1)->SetValue(0.0);
        buzzer->AfterSolve();
        EXPECT_EQ(panel->displayState, 1);
        buzzer->GetTerminal(0)->SetValue(1.0);
        buzzer->AfterSolve();
        EXPECT_EQ(panel->displayState, 0);
        copy.reset();
        // The copy is gone: the buzzer forgot it.
        buzzer->GetTerminal(0)->SetValue(5.0);
        buzzer->AfterSolve();
        EXPECT_EQ(buzzer->displayState, 1);
    }
}

// --- Motor ---

class MotorTest : public ElectronicTest {
protected:
    CMotor* BuildMotorOn(double volts) { return OnRail<CMotor>(*design, volts); }
};

TEST_F(MotorTest, TheCurrentFollowsTheCompanionModelAndTheBackEmfRises) {
    for (double r : {5.0, 100.0}) {
        SCOPED_TRACE(r);
        design = NewElectronicDesign();
        design->sampleRate = r;
        CMotor* motor = BuildMotorOn(5.0);
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(1), 1);
        const double g = 0.05 * (2.0 * r + 1.0) / (r + 1.0);
        if (r == 5.0) {
            EXPECT_NEAR(g, 0.0917, 5e-5);
        }
        EXPECT_NEAR(std::fabs(motor->GetTerminal(0)->Current()), g * 5.0, 1e-9);
        // The closed form of the model, step by step.
        double e = 5.0 - 10.0 * g * 5.0;
        EXPECT_NEAR(motor->backEmf, e, 1e-9);
        double lastCurrent = g * 5.0;
        for (int step = 0; step < 20; ++step) {
            ASSERT_EQ(run.Run(1), 1);
            const double b = 0.05 / (r + 1.0);
            const double i = g * 5.0 - 2.0 * r * b * e;
            EXPECT_NEAR(std::fabs(motor->GetTerminal(0)->Current()), i, 1e-9);
            EXPECT_LE(i, lastCurrent + 1e-12);
            const double next = 5.0 - 10.0 * i;
            EXPECT_GE(next, e - 1e-12);
            e = next;
            EXPECT_NEAR(motor->backEmf, e, 1e-9);
            lastCurrent = i;
        }
        EXPECT_EQ(motor->direction, 1);
    }
}

TEST_F(MotorTest, ItStopsBelowAVoltAndTurnsAtOne) {
    struct Case {
        double volts;
        int direction;
    };
    for (const Case& c : {Case{0.99, 0}, Case{1.0, 1}, Case{-1.0, 2}, Case{0.0, 0}}) {
        SCOPED_TRACE(c.volts);
        auto* motor = Add(new CMotor);
        motor->PrepareStep();
        motor->GetTerminal(0)->SetValue(c.volts);
        motor->GetTerminal(1)->SetValue(0.0);
        motor->AfterSolve();
        EXPECT_EQ(motor->direction, c.direction);
        if (c.direction == 0) {
            EXPECT_EQ(motor->backEmf, 0.0);
        }
    }
}

TEST_F(MotorTest, TheRotorAdvancesAtMostThreeFramesAStep) {
    design->sampleRate = 5.0;
    auto* motor = Add(new CMotor);
    motor->PrepareStep();
    int previous = -1;
    bool moved = false;
    for (int step = 0; step < 200; ++step) {
        motor->GetTerminal(0)->SetValue(1000.0);  // far beyond what the clamp lets through
        motor->GetTerminal(1)->SetValue(0.0);
        motor->AfterSolve();
        motor->PrepareStep();
        const int frame = motor->displayState;
        ASSERT_LT(frame, CMotor::kRotorFrames);
        if (previous < 0) previous = static_cast<int>(CMotor::kStartPosition * CMotor::kRotorFrames);
        const int advance = (frame - previous + CMotor::kRotorFrames) % CMotor::kRotorFrames;
        EXPECT_LE(advance, 3);
        moved = moved || advance != 0;
        previous = frame;
        EXPECT_LT(motor->position, 257.0);
    }
    EXPECT_TRUE(moved);
    // Reset: the model starts again, the rotor frame stays.
    const uint16_t frame = motor->displayState;
    motor->ResetState();
    EXPECT_EQ(motor->backEmf, 0.0);
    EXPECT_EQ(motor->position, CMotor::kStartPosition);
    EXPECT_EQ(motor->displayState, frame);
    // The tool bar offers the two orientation commands.
    CControlToolBarLayout layout;
    motor->GetToolbarItems(layout, 0);
    ASSERT_EQ(layout.count, 2);
    EXPECT_EQ(layout.items[0].commandId, 36043);
    EXPECT_EQ(layout.items[1].commandId, 36044);
    EXPECT_EQ(layout.items[0].flags & 2, 2);
    EXPECT_EQ(layout.items[1].flags & 2, 2);
}

// --- Retired classes ---

TEST_F(MeterTest, RetiredSidewaysMetersAndMotorComeBackTurned) {
    GetPartRegistry();
    struct Case {
        const char* retired;
        int orientation;
        bool meterBounds;
    };
    for (const Case& c : {Case{"CAmmeterH", 3, true}, Case{"CVoltmeterH", 3, true}, Case{"CMotorH", 1, false}}) {
        SCOPED_TRACE(c.retired);
        const CRuntimeClass* retired = CRuntimeClass::FromName(c.retired);
        ASSERT_NE(retired, nullptr);
        std::unique_ptr<CObject> made(retired->CreateObject());
        auto* part = dynamic_cast<CComponent*>(made.get());
        ASSERT_NE(part, nullptr);
        part->AttachToCircuit(design.get());
        part->AdaptFromLegacyClass(part->legacyClass ? part->legacyClass : retired);
        EXPECT_EQ(part->orientation, c.orientation);
        if (c.meterBounds) {
            EXPECT_EQ(part->terminalRelBounds, CRect(-12, 0, 12, 24));
        }
    }
}

}  // namespace
