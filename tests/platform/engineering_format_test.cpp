/*
 * Checks the text FormatEngineeringValue gives for a table of values and options, covering prefix
 * choice, padding, overflow and values shown as zero.
 */
#include "platform/engineering_format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(EngineeringFormat, PrefixesWidthsAndOptions) {
    struct Case {
        double value;
        EngineeringFormat options;
        const char* text;
    };
    EngineeringFormat small{.smallPrefixes = true};
    EngineeringFormat large{.largePrefixes = true};
    EngineeringFormat oneUp{.stepUp = true, .oneDecimal = true};
    EngineeringFormat all{.absolute = true, .smallPrefixes = true, .largePrefixes = true};
    // Without large prefixes 12345 does not fit and becomes five plus signs; with them it is
    // 12.345 thousand, cut to three digits as 12.3k. Stepping up turns 1.23 into 1.3, not 1.2.
    const Case cases[] = {
        {0.0042, {}, " 4.20m"},
        {0.0042, small, " 4.20m"},
        {12345, {}, "+++++"},
        {-12345, {}, "-----"},
        {12345, large, " 12.3k"},
        {-1e-11, small, "-10.0p"},
        {-1e-11, {}, " 0"},  // -1e-5 after scaling to micro lies below 0.005
        {1.23, oneUp, "  1.3"},
        {1.23, {}, " 1.23"},
        {0.0, {}, " 0"},
        {5e-7, small, "  500n"},
        {2.5e-5, {}, " 25.0\xC2\xB5"},
        {250, {}, "  250"},
        {2.5e6, large, " 2.50M"},
        {3e9, large, " 3.00G"},
        {20, all, " 20.0"},
        {std::nan(""), {}, " 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatEngineeringValue(c.value, c.options), c.text) << c.value;
}

}  // namespace
