// Names, prefixes and conversions of the quantity codes.
#include "instruments/quantities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/circuit.h"
#include "core/context.h"

namespace {

TEST(QuantitiesTest, NamesPrefixesAndProbeColours) {
    struct Name {
        uint32_t code;
        const char* name;
    };
    const Name names[] = {
        {0x1, "Voltage"},  {0x2, "Current"}, {0x40, "Angular Velocity"}, {0x400, "Power"},
        {0x800, ""},  // mass has a unit but no name
        {0x8000, "Speed"}, {0x10000, "Time"}, {0x3, ""},            {0x20000, ""},
    };
    for (const Name& n : names) EXPECT_EQ(QuantityName(n.code), n.name) << n.code;

    const char* const prefixes[] = {"p", "n", "µ", "m", "", "k", "M", "G"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(PrefixName(i), prefixes[i]) << i;
    EXPECT_EQ(PrefixName(-1), "");
    EXPECT_EQ(PrefixName(8), "");

    EXPECT_EQ(ProbeColourName(0), "Red");
    EXPECT_EQ(ProbeColourName(2), "Purple");
    EXPECT_EQ(ProbeColourName(4), "Sound");
    EXPECT_EQ(ProbeColourName(7), "   ----   ");
    EXPECT_EQ(ProbeColourName(5), "");

    EXPECT_EQ(QuantityFromListIndex(0), 0x10);
    EXPECT_EQ(QuantityFromListIndex(15), 0x10000);
    EXPECT_EQ(QuantityFromListIndex(16), 16);
}

TEST(QuantitiesTest, RadiansChangeTheAngleUnitAndValue) {
    ResetCoreContext();
    CCircuit design;
    design.InitDefaults();
    const double quarter = -std::numbers::pi / 2;  // shown as +90 degrees
    EXPECT_EQ(design.GetQuantityUnitText(0x20), "°");
    EXPECT_NEAR(design.ConvertQuantityForDisplay(quarter, 0x20), 90.0, 1e-9);
    design.angleUnit = 1;
    EXPECT_EQ(design.GetQuantityUnitText(0x20), "rad");
    EXPECT_NEAR(design.ConvertQuantityForDisplay(quarter, 0x20), std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(design.GetQuantityUnitText(0x800), "kg");
    ResetCoreContext();
}

TEST(QuantitiesTest, TheScopeAxisTakesTheAngleMagnitude) {
    const double pi = std::numbers::pi;
    struct Case {
        double value;
        uint32_t code;
        bool radians, radPerSecond;
        double shown;
    };
    const Case cases[] = {
        {-pi / 2, 0x20, false, false, 90.0},      // magnitude, not negation
        {pi / 2, 0x20, false, false, 90.0},
        {5 * pi / 2, 0x20, true, false, pi / 2},  // reduced modulo 2 pi
        {2 * pi, 0x40, false, false, -60.0},      // one turn a second: -60 rpm
        {2.0, 0x40, false, true, -2.0},
        {1.5, 0x1, true, true, 1.5},
        {-1.5, 0x80, false, false, -1.5},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(ScopeAxisValue(k.value, k.code, k.radians, k.radPerSecond), k.shown, 1e-9)
            << k.value << " " << k.code;
}

}  // namespace

#include "instruments/copy_data_choice.h"

namespace {

TEST(CopyDataChoiceTest, AllTickedAtFirstAndUnmeasuredQuantitiesUnticked) {
    CopyDataChoice choice;
    EXPECT_EQ(choice.Ticked(), 0xF7FFu);  // every quantity but mass
    EXPECT_FALSE(choice.IsQuantityChecked(0x800));
    EXPECT_FALSE(choice.IsQuantityChecked(0x10000));
    // Probes measuring voltage, current and power: the rest is disabled
    // and unticked, the three stay as they were.
    choice.SetQuantityChecked(0x2, false);
    const uint32_t measured = 0x403;
    uint32_t enabled = 0;
    for (const CopyDataQuantity& q : kCopyDataQuantities)
        if (choice.ApplyMeasured(q.bit, measured)) enabled |= q.bit;
    EXPECT_EQ(enabled, 0x403u);
    EXPECT_EQ(choice.Ticked(), 0x401u);
    // Once a probe measures current again, its tick is the user's to set.
    EXPECT_TRUE(choice.ApplyMeasured(0x2, 0x2));
    EXPECT_FALSE(choice.IsQuantityChecked(0x2));
}

}  // namespace
