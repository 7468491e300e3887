/*
 * Checks ComputeLogicLevels against a table of families and supply voltages, and for a family it
 * does not know. In each table row the high output current is minus the supply times the output
 * conductance, as in -0.9 = -15 * 0.06. The 74ACT input levels stay put when the supply changes,
 * while those of 74HC and 4000B move with it, with the threshold at half the supply.
 */
#include "core/logic_levels.h"

#include <gtest/gtest.h>

namespace {

TEST(LogicLevels, FamiliesAtFiveAndFifteenVolts) {
    struct Case {
        int family;
        double supply;
        LogicLevels expected;
    } cases[] = {
        // family, supply: G, high current, high in, low in, threshold, hysteresis, Schmitt lower
        {kLogic74ACT, 5, {0.06, -0.3, 1.995, 0.805, 1.48, 0.78, 0.805}},
        {kLogic74ACT, 15, {0.06, -0.9, 1.995, 0.805, 1.48, 0.78, 0.805}},
        {kLogic74HC, 5, {0.01, -0.05, 3.495, 1.505, 2.5, 0.78, 2.205}},
        {kLogic74HC, 15, {0.03, -0.45, 10.495, 4.505, 7.5, 2.38, 6.605}},
        {kLogic4000B, 5, {0.001, -0.005, 3.495, 1.505, 2.5, 0.78, 2.205}},
        {kLogic4000B, 15, {0.003, -0.045, 10.495, 4.505, 7.5, 2.38, 6.605}},
    };
    for (const Case& c : cases) {
        LogicLevels l;
        ComputeLogicLevels(c.family, c.supply, l);
        // All rows share the checks below, so the trace is what tells which row failed.
        SCOPED_TRACE(testing::Message() << "family " << c.family << " at " << c.supply << " V");
        EXPECT_NEAR(l.outputConductance, c.expected.outputConductance, 1e-12);
        EXPECT_NEAR(l.highOutputCurrent, c.expected.highOutputCurrent, 1e-12);
        EXPECT_NEAR(l.highInputLevel, c.expected.highInputLevel, 1e-12);
        EXPECT_NEAR(l.lowInputLevel, c.expected.lowInputLevel, 1e-12);
        EXPECT_NEAR(l.inputThreshold, c.expected.inputThreshold, 1e-12);
        EXPECT_NEAR(l.schmittHysteresis, c.expected.schmittHysteresis, 1e-12);
        EXPECT_NEAR(l.schmittLowerLevel, c.expected.schmittLowerLevel, 1e-12);
    }
}

TEST(LogicLevels, UnknownFamilyKeepsLevelsAndRecomputesTheCurrent) {
    LogicLevels l;
    ComputeLogicLevels(kLogic74HC, 10, l);
    LogicLevels before = l;
    // No family matches 7, so the levels of the 10 V call remain; only the current follows the new
    // supply of 12 V.
    ComputeLogicLevels(7, 12, l);
    EXPECT_DOUBLE_EQ(l.inputThreshold, before.inputThreshold);
    EXPECT_DOUBLE_EQ(l.outputConductance, before.outputConductance);
    EXPECT_DOUBLE_EQ(l.highOutputCurrent, -12 * before.outputConductance);
}

}  // namespace
