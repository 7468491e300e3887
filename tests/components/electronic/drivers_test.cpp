// The Darlington driver and the half-H driver in running designs: sinking
// and leakage, the drive that follows the inputs one step later, the
// enable, and the voltage limits measured from the chip's own ground.
#include <gtest/gtest.h>

#include <cmath>

#include "components/electronic/drivers.h"
#include "junction_fixture.h"

namespace {

using namespace electronic_test;

class DriverTest : public JunctionTest {};

TEST_F(DriverTest, TheDarlingtonSinksOnlyWhileItsInputIsHigh) {
    for (double in : {5.0, 0.0}) {
        SCOPED_TRACE(in);
        Fresh();
        auto* d = Put(new C2803A);
        Wire(Rail(in), d, C2803A::kInput);
        Wire(Earth(), d, C2803A::kGnd);
        CResistor* load = Feed(Rail(12.0), d, C2803A::kOutput, 1000.0);
        Run(3);
        ASSERT_FALSE(d->IsDestroyed());
        const double vout = d->GetTerminal(C2803A::kOutput)->Value();
        const double sunk = std::fabs(load->GetTerminal(0)->Current());
        if (in > 0.0) {
            // Down to the saturation voltage of the pair.
            EXPECT_LT(vout, 1.2);
            EXPECT_GT(vout, 0.5);
            EXPECT_NEAR(sunk, (12.0 - vout) / 1000.0, 1e-9);
            EXPECT_GT(sunk, 0.0108);
            // The input resistor and the first base.
            EXPECT_GT(d->GetTerminal(C2803A::kInput)->Current(), 0.5e-3);
        } else {
            EXPECT_LT(sunk, 1e-6);
            EXPECT_GT(vout, 11.99);
        }
    }
}

TEST_F(DriverTest, VoltageLimitsAreMeasuredFromTheChipsGround) {
    struct Case {
        bool halfH;
        double ground, volts;  // the input (Darlington) or vcc (half-H)
        bool destroyed;
    };
    const Case cases[] = {
        {false, 0.0, 30.5, true}, {false, 0.0, 29.9, false}, {false, 10.0, 35.0, false}, {false, 10.0, 40.5, true},
        {true, 0.0, 36.5, true},  {true, 0.0, 35.9, false},  {true, 10.0, 40.0, false},  {true, 10.0, 46.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.halfH ? "half-H" : "Darlington") << " ground " << c.ground << " at "
                                          << c.volts);
        Fresh();
        CComponent* chip = nullptr;
        if (c.halfH) {
            chip = Put(new C293);
            Wire(Rail(c.volts), chip, C293::kVcc);
            Wire(Rail(c.ground), chip, C293::kGnd);
        } else {
            chip = Put(new C2803A);
            Wire(Rail(c.volts), chip, C2803A::kInput);
            Wire(Rail(c.ground), chip, C2803A::kGnd);
        }
        Run(2);
        EXPECT_EQ(chip->IsDestroyed(), c.destroyed);
        if (c.destroyed) {
            ASSERT_NE(MarkerOf(chip), nullptr);
            EXPECT_EQ(MarkerOf(chip)->messageId, kMsgPeakVoltage);
            EXPECT_NEAR(MarkerOf(chip)->measured, c.volts - c.ground, 1e-6);
            EXPECT_EQ(MarkerOf(chip)->rating, c.halfH ? 36.0 : 30.0);
        }
    }
}

class HalfHTest : public JunctionTest {
protected:
    C293* chip = nullptr;
    CVoltRail* rail1 = nullptr;
    // vcc 12 V, gnd earthed, each output through 1 kohm to a 3 V rail.
    void Build(double in1, double enable, double in2) {
        chip = Put(new C293);
        Wire(Rail(12.0), chip, C293::kVcc);
        Wire(Earth(), chip, C293::kGnd);
        rail1 = Rail(in1);
        Wire(rail1, chip, C293::kInput1);
        Wire(Rail(enable), chip, C293::kEnable);
        Wire(Rail(in2), chip, C293::kInput2);
        Feed(Rail(3.0), chip, C293::kOutput1, 1000.0);
        Feed(Rail(3.0), chip, C293::kOutput2, 1000.0);
    }
    double Out(int channel) const { return chip->Output(channel)->Value(); }
};

TEST_F(HalfHTest, EnableLowLeavesBothOutputsFloating) {
    for (auto [in1, in2] : {std::pair{5.0, 5.0}, std::pair{0.0, 5.0}, std::pair{0.0, 0.0}}) {
        SCOPED_TRACE(::testing::Message() << in1 << " " << in2);
        Fresh();
        Build(in1, 0.0, in2);
        Run(3);
        EXPECT_NEAR(Out(0), 3.0, 1e-3);
        EXPECT_NEAR(Out(1), 3.0, 1e-3);
        EXPECT_EQ(chip->drive[0], 0);
        EXPECT_EQ(chip->drive[1], 0);
    }
}

TEST_F(HalfHTest, AChannelFollowsItsInputOneStepLater) {
    Build(5.0, 5.0, 0.0);
    HeadlessRun run(*design);
    ASSERT_EQ(run.Run(1), 1);
    // The first step has seen no input yet: both outputs float, and the
    // drive is taken from what it solved.
    EXPECT_NEAR(Out(0), 3.0, 1e-3);
    EXPECT_NEAR(Out(1), 3.0, 1e-3);
    EXPECT_EQ(chip->drive[0], 1);
    EXPECT_EQ(chip->drive[1], 0);
    ASSERT_EQ(run.Run(1), 1);
    // Now channel 1 pulls up towards vcc, channel 2 down to ground.
    EXPECT_GT(Out(0), 9.0);
    EXPECT_LT(Out(1), 1.5);
    // Input 1 falls: the output follows one step later.
    ValueLabelOf(*rail1)->number.SetValue(0.0);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_GT(Out(0), 9.0);
    EXPECT_EQ(chip->drive[0], 0);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_LT(Out(0), 1.5);
}

}  // namespace
