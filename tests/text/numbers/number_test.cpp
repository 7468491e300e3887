/*
 * Exercises a number that keeps its value in base units along with a prefix letter, a unit, a
 * display factor and a range kind. Most tests build one with the fixture's Make, feed it text
 * through SetFromText or SetPrefixFromText, then check the result code, the stored value and the
 * calls a recording owner received. Range entries are looked up by kind, and the custom one is
 * shared state, so the fixture resets it around each test. The rest covers the free formatting and
 * parsing functions, and compares the archive form with bytes laid out by hand.
 */
#include "platform/numbers/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "platform/archive.h"
#include "platform/numbers/number_text.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Records every refresh a number asks of its owner, with the value the
// number held at that moment.
struct RecordingOwner : CNumberOwner {
    // Gets one entry per callback, so its size counts the notifications and an empty vector means
    // none was made.
    std::vector<double> seen;
    void UpdateText(CNumber& n) override { seen.push_back(n.GetValue()); }
};

// The custom range entry is shared by the process: every test starts and
// ends with it at its start value.
class NumberTest : public ::testing::Test {
protected:
    void SetUp() override { CNumber::ResetCustomRange(); }
    void TearDown() override { CNumber::ResetCustomRange(); }

    // The mantissa goes in without the display factor, which is set afterwards: Make(10,
    // kPrefixNone, 5, 0.5) holds 10 and shows 5. The default unit is one blank, which the text
    // forms treat as no unit.
    static CNumber Make(double mantissa, int prefix, uint16_t kind, double factor = 1.0, std::string unit = " ") {
        CNumber n;
        n.Set(mantissa, prefix, std::move(unit), kind);
        n.SetDisplayFactor(factor);
        return n;
    }
};

TEST_F(NumberTest, DefaultsAreNoPrefixKindFiveAndFactorOne) {
    CNumber n;
    EXPECT_EQ(n.GetValue(), 0.0);
    EXPECT_EQ(n.GetDisplayFactor(), 1.0);
    EXPECT_EQ(n.GetPrefixLetter(), ' ');
    EXPECT_EQ(n.GetRangeKind(), 5);
    EXPECT_EQ(n.GetUnit(), "");
}

// One typed text with the expected result code and mantissa; the test multiplies the mantissa by
// 1e3 to get the expected value in base units.
struct TextCase {
    const char* text;
    int result;
    double mantissa;  // in kilo
};

// A kind-5 number holding 4.7 k, display factor 1: the prefix stays, the
// mantissa is clamped to 0.05..9999.
TEST_F(NumberTest, SetFromTextKeepsThePrefixAndClampsTheMantissa) {
    // The typed number replaces the mantissa, not the value: "47" gives 47 k, which is 47000.
    // Typing the mantissa already held is unchanged, one inside the bounds is set, and one moved
    // to a bound is clamped, so "12000" ends as 9999 k.
    const TextCase cases[] = {
        {"12000", kNumberClamped, 9999},
        {"4.7", kNumberUnchanged, 4.7},
        {"0.01", kNumberClamped, 0.05},
        {"47", kNumberSet, 47},
        {"  3.3kOhm", kNumberSet, 3.3},  // text after the number is ignored
        {"+2e1", kNumberSet, 20},
        {"abc", kNumberClamped, 0.05},   // no number reads as 0
        {"", kNumberClamped, 0.05},
        {"-5", kNumberClamped, 0.05},
        {"nan", kNumberClamped, 0.05},   // never stored as a not-a-number
        {"1e999", kNumberClamped, 9999}, // infinity clamps like any large entry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CNumber n = Make(4.7, kPrefixKilo, 5);
        RecordingOwner owner;
        EXPECT_EQ(n.SetFromText(c.text, &owner), c.result);
        double m = 0;
        // GetMantissa returns the prefix index and writes the mantissa through its argument.
        EXPECT_EQ(n.GetMantissa(m), kPrefixKilo);
        EXPECT_DOUBLE_EQ(m, c.mantissa);
        EXPECT_DOUBLE_EQ(n.GetValue(), c.mantissa * 1e3);
        // The owner is called exactly once in each row, the unchanged one included, so the
        // callback is no proof that the value changed.
        ASSERT_EQ(owner.seen.size(), 1u);
        EXPECT_DOUBLE_EQ(owner.seen[0], c.mantissa * 1e3);  // called after the store
    }
}

// A null owner is allowed: the value is stored and there is simply nobody to call.
TEST_F(NumberTest, SetFromTextWithoutOwnerStillStores) {
    CNumber n = Make(4.7, kPrefixKilo, 5);
    EXPECT_EQ(n.SetFromText("47", nullptr), kNumberSet);
    EXPECT_DOUBLE_EQ(n.GetValue(), 47e3);
}

TEST_F(NumberTest, DisplayFactorScalesWhatIsShownAndTyped) {
    CNumber n = Make(10, kPrefixNone, 5, 0.5);
    EXPECT_EQ(n.FormatMantissa(), "5");
    // Typed text is divided by the factor before it is compared and stored: 5 / 0.5 = 10 is
    // already held, while 4 / 0.5 = 8 is new.
    EXPECT_EQ(n.SetFromText("5", nullptr), kNumberUnchanged);
    EXPECT_DOUBLE_EQ(n.GetValue(), 10);
    EXPECT_EQ(n.SetFromText("4", nullptr), kNumberSet);
    EXPECT_DOUBLE_EQ(n.GetValue(), 8);
    // The shown number is clamped through the factor: 9999 at most.
    EXPECT_EQ(n.SetScaledValue(6000, nullptr), kNumberClamped);
    // 6000 / 0.5 = 12000 is over the mantissa bound of 9999, so 9999 is stored. The bound applies
    // after the division, which makes 4999.5 the largest number shown at this factor.
    EXPECT_DOUBLE_EQ(n.GetValue(), 9999);
}

TEST_F(NumberTest, FactorZeroRejectsEverythingButZeroAndLeavesTheNumber) {
    // 0.01 and a negative factor are handled as zero is, so the test for an unusable factor is
    // wider than a comparison with 0. A factor of 0.5 still works, as the test above shows.
    for (double factor : {0.0, 0.01, -0.5}) {
        SCOPED_TRACE(factor);
        CNumber n = Make(4.7, kPrefixKilo, 5, factor);
        RecordingOwner owner;
        // Typing 0 agrees with what a zero factor displays, so it counts as unchanged although the
        // number holds 4.7 k.
        EXPECT_EQ(n.SetFromText("0", &owner), kNumberUnchanged);
        EXPECT_EQ(n.SetFromText("3", &owner), kNumberRejected);
        // Even 1e-9 is refused, so a tiny entry is not taken for zero.
        EXPECT_EQ(n.SetScaledValue(1e-9, &owner), kNumberRejected);
        EXPECT_DOUBLE_EQ(n.GetValue(), 4700);
        // Here the unchanged result makes no callback either, unlike the unchanged row of the
        // table test above.
        EXPECT_TRUE(owner.seen.empty());
    }
}

TEST_F(NumberTest, ClampingAtTheSameMantissaIsARejection) {
    // Kind 3 (0..9999, no prefix) already at its top: typing more comes back
    // to the same mantissa, which is not what was asked for.
    CNumber n = Make(9999, kPrefixNone, 3);
    // Unchanged is kept for text that itself names the mantissa held. Here 20000 was asked for and
    // 9999 came back, so the caller learns that the entry had no effect.
    EXPECT_EQ(n.SetFromText("20000", nullptr), kNumberRejected);
    EXPECT_DOUBLE_EQ(n.GetValue(), 9999);
}

// One prefix entry: the kind and starting number, the typed text, then the expected code, prefix
// index and value in base units.
struct PrefixCase {
    uint16_t kind;
    double mantissa;
    int prefix;
    const char* text;
    int result;
    int prefixAfter;
    double valueAfter;
};

TEST_F(NumberTest, SetPrefixFromTextKeepsTheMantissa) {
    // Since the mantissa stays, the value moves by the ratio of the two prefixes: 4.7 k with "M"
    // typed goes from 4700 to 4.7e6. An empty text or a leading blank asks for no prefix, which
    // turns 4.7 k into plain 4.7.
    const PrefixCase cases[] = {
        {3, 100, kPrefixNone, "k", kNumberRejected, kPrefixNone, 100},       // kind 3 has no prefixes
        {5, 4.7, kPrefixKilo, "M", kNumberSet, kPrefixMega, 4.7e6},
        {5, 4.7, kPrefixKilo, "m", kNumberSet, kPrefixMilli, 4.7e-3},        // case-sensitive
        {5, 4.7, kPrefixKilo, "", kNumberSet, kPrefixNone, 4.7},
        {5, 4.7, kPrefixKilo, " k", kNumberSet, kPrefixNone, 4.7},           // only the first character counts
        {5, 4.7, kPrefixKilo, "\u00B5F", kNumberSet, kPrefixMicro, 4.7e-6},
        {5, 4.7, kPrefixKilo, "\u03BC", kNumberSet, kPrefixMicro, 4.7e-6},   // Greek mu as typed
        {5, 4.7, kPrefixKilo, "k", kNumberUnchanged, kPrefixKilo, 4.7e3},
        {5, 4.7, kPrefixKilo, "G", kNumberClamped, kPrefixMega, 4.7e6},      // above M: clamped to M
        {7, 5, kPrefixMilli, "k", kNumberClamped, kPrefixNone, 5},           // kind 7 tops at none
        {5, 4.7, kPrefixMega, "G", kNumberRejected, kPrefixMega, 4.7e6},     // clamped back to where it was
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CNumber n = Make(c.mantissa, c.prefix, c.kind);
        RecordingOwner owner;
        EXPECT_EQ(n.SetPrefixFromText(c.text, &owner), c.result);
        EXPECT_EQ(n.GetPrefixIndex(), c.prefixAfter);
        EXPECT_DOUBLE_EQ(n.GetValue(), c.valueAfter);
        // The rejected rows call the owner as well: their letters are known and only the range
        // holds them back. An unknown letter, tested next, makes no call.
        EXPECT_EQ(owner.seen.size(), 1u);
    }
}

TEST_F(NumberTest, UnknownPrefixLetterIsRejectedWithoutAnyChange) {
    // Kilo must be lower case, and a plain u does not stand for micro. The last text is an
    // accented letter of two UTF-8 bytes, so a character outside ASCII is not taken for the micro
    // sign just for being one.
    for (const char* text : {"x", "K", "u", "\xC3\xA9"}) {
        SCOPED_TRACE(text);
        CNumber n = Make(4.7, kPrefixKilo, 5);
        RecordingOwner owner;
        EXPECT_EQ(n.SetPrefixFromText(text, &owner), kNumberRejected);
        EXPECT_DOUBLE_EQ(n.GetValue(), 4700);
        EXPECT_EQ(n.GetPrefixLetter(), 'k');
        EXPECT_TRUE(owner.seen.empty());
    }
}

TEST_F(NumberTest, ClampMovesIndexAndMantissaIndependently) {
    CNumber n = Make(1, kPrefixNone, 7);  // 0.1..9990, m..none
    double m = 5000;
    int index = kPrefixKilo;
    // ClampToRange corrects both arguments in place. Prefix k lies above the top of kind 7 and
    // drops to none, while 5000 is within 0.1..9990 and stays, so a pair that meant 5 million now
    // means 5000.
    EXPECT_EQ(n.ClampToRange(m, index), kNumberClamped);
    EXPECT_EQ(index, kPrefixNone);
    EXPECT_EQ(m, 5000);  // not rescaled by the index step
    m = 0.05;
    index = kPrefixMilli;
    // This time only the mantissa moves: milli is the lowest prefix of kind 7 and is allowed. One
    // correction is enough for the clamped code.
    EXPECT_EQ(n.ClampToRange(m, index), kNumberClamped);
    EXPECT_EQ(m, 0.1);
    m = 3;
    // The index still holds milli from the call above, so both arguments are within range and
    // nothing is altered.
    EXPECT_EQ(n.ClampToRange(m, index), kNumberSet);
    // Kind 5 admits 0.05 p up to 9999 M.
    CNumber k5 = Make(1, kPrefixNone, 5);
    // The bounds are inclusive: the lowest mantissa with the lowest prefix passes untouched, and
    // so does the highest with the highest. One prefix further up, G is brought back to M.
    m = 0.05;
    index = kPrefixPico;
    EXPECT_EQ(k5.ClampToRange(m, index), kNumberSet);
    m = 9999;
    index = kPrefixMega;
    EXPECT_EQ(k5.ClampToRange(m, index), kNumberSet);
    index = kPrefixGiga;
    EXPECT_EQ(k5.ClampToRange(m, index), kNumberClamped);
    EXPECT_EQ(index, kPrefixMega);
}

TEST_F(NumberTest, FixedUnitKindsClampToTheirOwnScale) {
    // Temperature sensor (27: 0..100) and sound sensor (28: 0..3).
    CNumber t = Make(20, kPrefixNone, 27);
    EXPECT_EQ(t.SetFromText("150", nullptr), kNumberClamped);
    EXPECT_DOUBLE_EQ(t.GetValue(), 100);
    // The prefix k is held back to none, where the number already is, so the answer is rejected
    // and not clamped.
    EXPECT_EQ(t.SetPrefixFromText("k", nullptr), kNumberRejected);
    CNumber s = Make(1, kPrefixNone, 28);
    // The number held 1 before, so landing on the bound 0 is a real change and counts as clamped.
    EXPECT_EQ(s.SetFromText("-1", nullptr), kNumberClamped);
    EXPECT_DOUBLE_EQ(s.GetValue(), 0);
}

TEST_F(NumberTest, CustomRangeBoundsEveryKind15Number) {
    // The four fields are lowest mantissa, highest mantissa, lowest prefix and highest prefix.
    // Neither a nor b is handed this range: they reach it through their kind, so one call governs
    // both.
    CNumber::SetCustomRange({1, 50, kPrefixNone, kPrefixKilo});
    CNumber a = Make(10, kPrefixNone, CNumber::kCustomRangeKind);
    CNumber b = Make(10, kPrefixKilo, CNumber::kCustomRangeKind);
    EXPECT_EQ(a.SetFromText("60", nullptr), kNumberClamped);
    EXPECT_DOUBLE_EQ(a.GetValue(), 50);
    // The limits apply to the mantissa and not to the value in base units: 0.5 rises to 1, and
    // with the prefix k that stores 1000, far above the upper limit of 50.
    EXPECT_EQ(b.SetFromText("0.5", nullptr), kNumberClamped);
    EXPECT_DOUBLE_EQ(b.GetValue(), 1e3);
    // M is above the highest allowed prefix and lands on k. From there m is below the lowest one
    // and lands on none. Both calls move the prefix, so both answer clamped.
    EXPECT_EQ(a.SetPrefixFromText("M", nullptr), kNumberClamped);
    EXPECT_EQ(a.GetPrefixIndex(), kPrefixKilo);
    EXPECT_EQ(a.SetPrefixFromText("m", nullptr), kNumberClamped);
    EXPECT_EQ(a.GetPrefixIndex(), kPrefixNone);
    // Other kinds keep their own entries.
    EXPECT_EQ(CNumber::GetRange(5), (CNumber::Range{0.05, 9999, kPrefixPico, kPrefixMega}));
}

TEST_F(NumberTest, CustomRangeWithPrefixBoundsOutsideTheScaleIsKeptInside) {
    // The prefix limits -3 and 12 are not usable indices. The entry is accepted all the same, and
    // prefixes from p up to G can still be chosen.
    CNumber::SetCustomRange({0, 10, -3, 12});
    CNumber n = Make(1, kPrefixNone, CNumber::kCustomRangeKind);
    EXPECT_EQ(n.SetPrefixFromText("G", nullptr), kNumberSet);
    // The mantissa stays 1 through both calls, so the value equals the scale of the prefix.
    EXPECT_DOUBLE_EQ(n.GetValue(), 1e9);
    EXPECT_EQ(n.SetPrefixFromText("p", nullptr), kNumberSet);
    EXPECT_DOUBLE_EQ(n.GetValue(), 1e-12);
}

TEST_F(NumberTest, RangeKindOutsideTheTableActsAsTheDefault) {
    CNumber n = Make(1, kPrefixNone, 200);
    // A kind below or above the table gets the default entry, so a bad kind cannot index outside
    // it.
    EXPECT_EQ(CNumber::GetRange(200), CNumber::GetRange(5));
    EXPECT_EQ(CNumber::GetRange(-1), CNumber::GetRange(5));
    // The lookup during typing takes the same fallback: 12000 stops at the default maximum of
    // 9999.
    EXPECT_EQ(n.SetFromText("12000", nullptr), kNumberClamped);
    EXPECT_DOUBLE_EQ(n.GetValue(), 9999);
}

TEST_F(NumberTest, RangeSpanInBaseUnits) {
    // The span is the maximum at the highest prefix less the minimum at the lowest prefix. That
    // holds for a positive minimum, which is smallest at the smallest scale. A negative one
    // reaches farthest down at the largest scale, so kind 1 gives 9999e6 on each side of zero.
    EXPECT_DOUBLE_EQ(Make(1, 4, 5).GetRangeSpan(), 9999e6 - 0.05e-12);
    EXPECT_DOUBLE_EQ(Make(1, 4, 1).GetRangeSpan(), 2 * 9999e6);  // negative min takes the highest scale
    EXPECT_DOUBLE_EQ(Make(1, 4, 3).GetRangeSpan(), 9999);
    EXPECT_DOUBLE_EQ(Make(1, 4, 30).GetRangeSpan(), 0.9);
    // Kind 7 runs from 0.1 m to 9990 without a prefix, so its two limits are scaled differently:
    // 0.1e-3 and 9990.
    EXPECT_DOUBLE_EQ(Make(1, 4, 7).GetRangeSpan(), 9990 - 0.1e-3);
}

TEST_F(NumberTest, SetMantissaMapsIndicesAndAnswersTheShownNumber) {
    CNumber n;
    n.SetDisplayFactor(0.5);
    // The answer includes the display factor, 4.7 * 0.5 = 2.35, while the stored value leaves it
    // out, 4.7 * 1e3 = 4700.
    EXPECT_DOUBLE_EQ(n.SetMantissa(4.7, kPrefixKilo), 2.35);
    EXPECT_EQ(n.GetPrefixLetter(), 'k');
    EXPECT_DOUBLE_EQ(n.GetValue(), 4700);
    // Index 4 means no prefix, and the indices outside the scale are treated the same way, so 3 is
    // stored as plain 3 each time.
    for (int index : {4, 8, -1, 100}) {
        n.SetMantissa(3, index);
        EXPECT_EQ(n.GetPrefixLetter(), ' ');
        EXPECT_DOUBLE_EQ(n.GetValue(), 3);
    }
    n.SetMantissa(2, kPrefixMicro);
    // The prefix is held as a single byte, and the text forms turn the one for micro into UTF-8.
    EXPECT_EQ(n.GetPrefixLetter(), kMicroSignByte);
    EXPECT_DOUBLE_EQ(n.GetValue(), 2e-6);
    // A letter outside the seven counts as no prefix.
    n.SetPrefixLetter('x');
    double m = 0;
    // Changing the letter leaves the value alone. With no known prefix the scale is 1, so the
    // whole 2e-6 comes back as the mantissa.
    EXPECT_EQ(n.GetMantissa(m), kPrefixNone);
    EXPECT_DOUBLE_EQ(m, 2e-6);
}

struct FormatCase {
    double x;
    const char* text;
};

TEST(FormatNumber, FourOrFiveSignificantDigits) {
    // The number of digits depends on the size, sign ignored, and changes around 100: 99.996 gets
    // four digits and rounds to 100, while 150.25 and -150.25 get five and keep both decimals.
    // Trailing zeros are dropped, and 123456 no longer fits five digits, so it takes an exponent.
    const FormatCase cases[] = {
        {4.7, "4.7"},       {150.25, "150.25"}, {15.126, "15.13"},  {0.05, "0.05"},
        {15.125, "15.13"},  // an exact binary tie rounds half away from zero
        {-150.25, "-150.25"}, {100, "100"},     {100.004, "100"},   {99.996, "100"},
        {123456, "1.2346e+05"}, {1e-7, "1e-07"}, {0, "0"},          {9999, "9999"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.x), c.text) << c.x;
}

TEST_F(NumberTest, TextForms) {
    CNumber r = Make(2.2, kPrefixKilo, 5, 1.0, "Ohms");
    EXPECT_EQ(r.FormatWithUnit(), "2.2kOhms");
    EXPECT_EQ(r.GetPrefixText(), "k");
    CNumber c = Make(4.7, kPrefixMicro, 5, 1.0, "F");
    EXPECT_EQ(c.FormatWithUnit(), "4.7\u00B5F");
    EXPECT_EQ(c.GetPrefixText(), "\u00B5");
    CNumber blank = Make(10, kPrefixKilo, 5, 0.5, " ");
    EXPECT_EQ(blank.GetUnitText(), "");
    EXPECT_EQ(blank.FormatWithUnit(), "10k");  // without the display factor
    EXPECT_EQ(blank.FormatMantissa(), "5");    // with it
    CNumber none = Make(5, kPrefixNone, 5, 1.0, " Hz");
    EXPECT_EQ(none.GetPrefixText(), "");
    EXPECT_EQ(none.GetUnitText(), "");  // a unit beginning with a blank counts as none
    EXPECT_EQ(Make(5, kPrefixNone, 5, 1.0, "").GetUnitText(), "");
}

TEST_F(NumberTest, WhatAValueLabelShows) {
    // A resistor label: 4.7 k with a blank unit; typing 47 keeps the prefix.
    CNumber r = Make(4.7, kPrefixKilo, 5, 1.0, " ");
    // A label is joined from three calls. Only the first applies the display factor; the prefix
    // and unit stay as they are whatever the factor.
    auto label = [](const CNumber& n) { return n.FormatMantissa() + n.GetPrefixText() + n.GetUnitText(); };
    EXPECT_EQ(label(r), "4.7k");
    EXPECT_EQ(r.SetFromText("47", nullptr), kNumberSet);
    EXPECT_EQ(label(r), "47k");
    // The text is read as a count of k, not as a value in base units, so 470000 meets the mantissa
    // bound and does not turn into 470 k.
    EXPECT_EQ(r.SetFromText("470000", nullptr), kNumberClamped);
    EXPECT_EQ(label(r), "9999k");
    // A handle at step 10 shows half the value, at step 20 nothing.
    r.SetDisplayFactor(0.5);
    EXPECT_EQ(label(r), "4999.5k");
    r.SetDisplayFactor(0.0);
    // A factor of 0 brings the number to 0 but leaves the prefix in the label.
    EXPECT_EQ(label(r), "0k");
    EXPECT_EQ(r.SetFromText("3", nullptr), kNumberRejected);
    CNumber f = Make(500, kPrefixNone, 6, 1.0, "Hz");
    EXPECT_EQ(label(f), "500Hz");
}

TEST(FormatDouble, PrintfPatternsWithWidth) {
    // The width counts the whole text and pads on the left: 0.05 takes four characters, so %5.2f
    // puts one blank before it.
    const std::tuple<const char*, double, const char*> cases[] = {
        {"%5.2f", 0.05, " 0.05"}, {"%5.1f", 50.0, " 50.0"}, {"%5.0f", 1234.4, " 1234"},
        {"%.3f", -0.05, "-0.050"}, {"%.3g", 99.99, "100"},  {"%0.4g", 1e-7, "1e-07"},
    };
    for (const auto& [pattern, x, text] : cases) EXPECT_EQ(FormatDouble(pattern, x), text) << pattern;
}

TEST(FormatDouble, ExactBinaryTiesRoundHalfAwayFromZero) {
    // Each value is exactly representable and lies exactly half-way between
    // the two candidates; the C library would round to even.
    const std::tuple<const char*, double, const char*> cases[] = {
        {"%.0f", 0.5, "1"},         {"%.0f", 2.5, "3"},          {"%.0f", -2.5, "-3"},
        {"%.2f", 0.125, "0.13"},    {"%.2f", -0.125, "-0.13"},   {"%5.2f", 1.375, " 1.38"},
        {"%.1f", 0.25, "0.3"},      {"%.3g", 1.125, "1.13"},     {"%0.4g", 15.125, "15.13"},
        {"%0.5g", 150.125, "150.13"}, {"%.1e", 1.25, "1.3e+00"}, {"%.0e", 2.5, "3e+00"},
        {"%.3g", 99.95, "100"},     // 99.95 is not a tie: it is stored a little above
        {"%.2f", 0.135, "0.14"},    // stored a little above the half
        {"%.2f", 9.995, "9.99"},    // stored a little below
        {"%.0f", 0.49999999999999994, "0"},
        {"%.3g", 9.9995, "10"},     // the carry reaches a new digit
        {"%.0f", 99.5, "100"},
    };
    for (const auto& [pattern, x, text] : cases) EXPECT_EQ(FormatDouble(pattern, x), text) << pattern << " " << x;
}

TEST(FormatDouble, FlagsWidthsAndSpecialValues) {
    // The handling of ties must leave the rest of printf's rules in force. Zero padding goes
    // between the sign and the digits, a minus sign survives rounding to zero (-0.001 gives
    // -0.00), and text around the conversion is copied, with %% giving one percent sign. The 1e300
    // row needs more than 300 characters, so a short fixed buffer would not hold it.
    const std::tuple<const char*, double, const char*> cases[] = {
        {"%08.3f", -3.14159, "-003.142"}, {"%-7.1f|", 2.25, "2.3    |"}, {"%+.2f", 1.0, "+1.00"},
        {"% .1f", 1.0, " 1.0"},           {"%#.0f", 3.0, "3."},          {"%#.3g", 1.0, "1.00"},
        {"%g", 100000.0, "100000"},       {"%g", 1e6, "1e+06"},          {"%g", 0.0001, "0.0001"},
        {"%g", 0.00001, "1e-05"},         {"%.3G", 1.5e-10, "1.5E-10"},  {"%e", 0.0, "0.000000e+00"},
        {"%.2f", -0.0, "-0.00"},          {"%.2f", -0.001, "-0.00"},     {"%5.1f", INFINITY, "  inf"},
        {"%f", -INFINITY, "-inf"},        {"%F", INFINITY, "INF"},       {"%.3g", NAN, "nan"},
        {"%.1f", 1e300, "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160.0"},
        {"%.3e", 4.9406564584124654e-324, "4.941e-324"},
        {"%.2f%%", 12.345, "12.35%"},     {"Value: %.1f V", 4.25, "Value: 4.3 V"},
    };
    for (const auto& [pattern, x, text] : cases) EXPECT_EQ(FormatDouble(pattern, x), text) << pattern << " " << x;
    // A conversion of another kind still formats (the general printf path).
    EXPECT_EQ(FormatDouble("%a", 1.0), "0x1p+0");
}

TEST(ParseLeadingNumber, ReadsLikeAtofInTheCLocale) {
    // Reading skips leading blanks and stops at the first character that cannot continue the
    // number, so "1,5" gives 1 because only a point separates decimals. Hexadecimal is read too. A
    // not-a-number text gives 0, where atof itself would return a nan.
    const std::pair<const char*, double> cases[] = {
        {"4.7k", 4.7}, {"  -3e2V", -300}, {"+.5", 0.5}, {"1,5", 1}, {"0x10", 16},
        {"k4", 0},     {"", 0},            {"nan", 0},   {"-nan(1)", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseLeadingNumber(text), value) << text;
    // Overflow comes back as infinity and not as an error, so callers have to bound the result
    // themselves.
    EXPECT_TRUE(std::isinf(ParseLeadingNumber("1e999")));
}

// Stored bytes of a number: value, display factor, prefix byte, counted
// unit, range kind.
Bytes NumberBytes(double value, double factor, uint8_t prefix, const std::string& unitCp1252, uint16_t kind) {
    Bytes b;
    // Shifting the bit pattern writes the low byte first whatever the byte order of the machine,
    // which keeps the expected bytes the same everywhere.
    auto put64 = [&](double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    };
    put64(value);
    put64(factor);
    b.push_back(prefix);
    // The length takes one byte and counts bytes in code page 1252, so this helper suits units of
    // up to 255 bytes.
    b.push_back(static_cast<uint8_t>(unitCp1252.size()));
    b.insert(b.end(), unitCp1252.begin(), unitCp1252.end());
    // The kind takes two bytes, low one first: 12 is stored as 0C 00.
    b.push_back(static_cast<uint8_t>(kind & 0xFF));
    b.push_back(static_cast<uint8_t>(kind >> 8));
    return b;
}

TEST_F(NumberTest, StoresTheArchiveFormByteForByte) {
    CNumber n = Make(4.7, kPrefixMicro, 12, 0.5, "\u00B5F");
    Bytes out;
    {
        // The archive lives in an inner block so that it is destroyed, and can hold nothing back,
        // before the bytes are compared.
        CArchive ar(out);
        n.Serialize(ar);
    }
    // The micro sign takes two bytes in UTF-8 but the single byte 0xB5 in the archive, so the
    // stored unit length is 2, not 3. The literal is split because F is a hexadecimal digit and
    // would otherwise be read as part of the escape.
    EXPECT_EQ(out, NumberBytes(n.GetValue(), 0.5, 0xB5, "\xB5" "F", 12));
}

TEST_F(NumberTest, LoadsTheArchiveForm) {
    Bytes in = NumberBytes(2200, 1.0, 'k', "Ohms", 9);
    CArchive ar(in.data(), in.size());
    CNumber n;
    ReadNumber(ar, n);
    // The reader must take exactly its own bytes, or whatever follows in the archive would be read
    // from the wrong place.
    EXPECT_EQ(ar.BytesLeft(), 0u);
    // The stored 2200 is in base units; the prefix k only decides that it is shown as 2.2.
    EXPECT_EQ(n.FormatWithUnit(), "2.2kOhms");
    EXPECT_EQ(n.GetRangeKind(), 9);
    EXPECT_TRUE(ar.Warnings().empty());
}

TEST_F(NumberTest, RoundTripsThroughTheStreamOperators) {
    CNumber a = Make(-3.3, kPrefixMilli, 14, 0.75, "V");
    CNumber b = Make(1, kPrefixMicro, 13, 1, "\u00B5s");
    Bytes out;
    {
        CArchive ar(out);
        // Two numbers back to back: the second loads correctly only if the first stops at its own
        // end.
        ar << a << b;
    }
    CArchive in(out.data(), out.size());
    CNumber a2, b2;
    in >> a2 >> b2;
    EXPECT_EQ(a2.GetValue(), a.GetValue());
    EXPECT_EQ(a2.GetDisplayFactor(), 0.75);
    EXPECT_EQ(a2.GetPrefixLetter(), 'm');
    EXPECT_EQ(a2.GetUnit(), "V");
    EXPECT_EQ(a2.GetRangeKind(), 14);
    // The first micro sign is the prefix and the second belongs to the unit.
    EXPECT_EQ(b2.FormatWithUnit(), "1\u00B5\u00B5s");
}

TEST_F(NumberTest, UnknownRangeKindInAFileBecomesTheDefaultWithAWarning) {
    Bytes in = NumberBytes(1, 1, ' ', "V", 0xFFFF);
    CArchive ar(in.data(), in.size());
    CNumber n;
    n.Serialize(ar);
    // The stored kind itself is replaced during loading, whereas GetRange answers with the default
    // entry for an unknown kind and no warning.
    EXPECT_EQ(n.GetRangeKind(), CNumber::kDefaultRangeKind);
    EXPECT_EQ(ar.Warnings().size(), 1u);
}

TEST_F(NumberTest, ShortFileRaisesEndOfFileAndLeavesTheNumber) {
    Bytes in = NumberBytes(1, 1, ' ', "Hz", 6);
    // The record is 8 + 8 + 1 + 1 + 2 + 2 = 22 bytes long, so the cuts run from an empty input to
    // one byte short and fall both between and inside the fields.
    for (size_t cut = 0; cut < in.size(); ++cut) {
        SCOPED_TRACE(cut);
        CArchive ar(in.data(), cut);
        CNumber n = Make(4.7, kPrefixKilo, 5);
        // EXPECT_THROW would check just the type of the exception; catching it by hand lets the
        // test look at the cause as well.
        try {
            n.Serialize(ar);
            FAIL() << "read past the end";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
        // This holds even at cut 21, where only the last byte of the kind is missing, so the value
        // must not be assigned until everything has been read.
        EXPECT_DOUBLE_EQ(n.GetValue(), 4700);
    }
}

TEST_F(NumberTest, WrongArchiveDirectionRaises) {
    CNumber n;
    Bytes in = NumberBytes(1, 1, ' ', "", 5);
    CArchive loading(in.data(), in.size());
    // An archive over a pointer and a size loads, one over a vector stores. Serialize follows that
    // direction, but these two helpers each work one way and throw on the other.
    EXPECT_THROW(WriteNumber(loading, n), CArchiveException);
    Bytes out;
    CArchive storing(out);
    EXPECT_THROW(ReadNumber(storing, n), CArchiveException);
}

}  // namespace
