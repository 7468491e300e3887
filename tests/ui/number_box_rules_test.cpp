#include "ui/number_box_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/clock.h"
#include "platform/string_table.h"

namespace {

TEST(NumberBoxRulesTest, ShownTextOfAValue) {
    struct Case {
        double value;
        int precision;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {1.5, 4, -1, "1.50"},       {12.5, 4, -1, "12.50"},     {123.4, 4, -1, "123.4"},
        {1234, 4, -1, "1234"},      {12345, 4, -1, "12345.00"}, {0.5, 4, -1, "0.50"},
        {0.001234, 4, -1, "0.00"},  {-1.5, 4, -1, "-1.50"},     {0.001, 4, -1, "0.00"},
        {0.001, 4, 3, "0.001"},     {2.5, 4, 0, "3"},           {12.346, 4, 2, "12.35"},
        {0, 4, -1, "0.00"},         {47, 4, -1, "47.00"},       {9999, 4, -1, "9999"},
        {1e7, 4, -1, "10000000.00"}, {0.25, 2, -1, "0.25"},     {100, 3, -1, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FormatBoxValue(c.value, c.precision, c.decimals), c.text);
    }
    // Nothing that is not a number reaches the edit.
    EXPECT_EQ(FormatBoxValue(NAN, 4, -1), "0.00");
}

TEST(NumberBoxRulesTest, TheValueEditTakesOnlyKeysThatKeepANumber) {
    struct Case {
        const char* text;
        int selStart, selEnd;
        char32_t ch;
        int decimals;
        bool accepted;
    };
    const Case cases[] = {
        {"12", 2, 2, U'5', -1, true},
        {"-12", 0, 0, U'5', -1, false},   // before the '-'
        {"-12", 1, 1, U'5', -1, true},    // after it
        {"-12", 0, 3, U'5', -1, true},    // replaces the whole text
        {"-12", 0, 1, U'5', -1, true},    // a selection from 0 replaces the '-'
        {"12", 0, 0, U'-', -1, true},     // at the start, none yet
        {"12", 1, 1, U'-', -1, false},    // not at the start
        {"-12", 0, 0, U'-', -1, false},   // a second one
        {"-12", 0, 2, U'-', -1, true},    // over a selection from 0
        {"12", 2, 2, U'.', -1, true},
        {"", 0, 0, U'.', -1, true},
        {"1.2", 3, 3, U'.', -1, false},   // a second '.'
        {"1.2", 1, 2, U'.', -1, true},    // the '.' is selected
        {"1.2", 0, 1, U'.', -1, false},   // selection ends before it
        {"12", 2, 2, U'.', 0, false},     // no decimals
        {"12", 2, 2, 8, -1, true},        // backspace
        {"12", 2, 2, U'a', -1, false},
        {"12", 2, 2, U'+', -1, false},
        // An exponent is read whole ("1e99" is never taken as 199): one
        // 'e' after a digit, with its sign right after it.
        {"12", 2, 2, U'e', -1, true},
        {"12", 2, 2, U'E', -1, true},
        {"12", 0, 0, U'e', -1, false},    // no digit before it
        {"1.", 2, 2, U'e', -1, false},
        {"1e9", 3, 3, U'e', -1, false},   // a second one
        {"1e9", 1, 2, U'e', -1, true},    // over the selected one
        {"12", 2, 2, U'e', 0, false},     // whole numbers only
        {"1e", 2, 2, U'-', -1, true},     // the exponent's sign
        {"1e-5", 0, 0, U'-', -1, true},   // and a leading one beside it
        {"1e-5", 0, 0, U'5', -1, true},   // a digit before the exponent's '-'
        {"12", 0, 2, 3, -1, false},       // copy
        {"12", 2, 2, 22, -1, false},      // paste
        {"12", 0, 2, 24, -1, false},      // cut
        {"12", 2, 2, U'k', -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " [" << c.selStart << "," << c.selEnd << ") "
                                        << static_cast<int>(c.ch));
        EXPECT_EQ(ValueEditAcceptsChar(c.ch, {c.text, c.selStart, c.selEnd}, c.decimals), c.accepted);
    }
}

// A key the value edit does not take is either a number's character out
// of place (dropped, as ever), a prefix for the box's prefix field, or a
// character refused visibly.
TEST(NumberBoxRulesTest, ALetterGoesToThePrefixFieldOrIsRefusedVisibly) {
    struct Case {
        const char* text;
        int selStart, selEnd;
        bool afterPrefix;
        char32_t ch;
        bool prefixField;
        ValueKey key;
    };
    const Case cases[] = {
        {"4.7", 3, 3, false, U'k', true, ValueKey::ToPrefix},
        {"4.7", 3, 3, false, U'M', true, ValueKey::ToPrefix},
        {"4.7", 3, 3, false, U'u', true, ValueKey::ToPrefix},
        {"4.7", 3, 3, false, U'\u00B5', true, ValueKey::ToPrefix},
        {"4.7", 3, 3, false, U'K', true, ValueKey::ToPrefix},
        {"4.7", 1, 3, false, U'k', true, ValueKey::ToPrefix},    // replaces ".7"
        {"4.7", 1, 1, false, U'k', true, ValueKey::RefuseLetter},  // text after the caret
        {"", 0, 0, false, U'k', true, ValueKey::RefuseLetter},      // no number before it
        {"1e", 2, 2, false, U'k', true, ValueKey::RefuseLetter},    // an unfinished number
        {"4.7", 3, 3, false, U'k', false, ValueKey::RefuseLetter},  // no prefix field
        {"4.7", 3, 3, false, U'x', true, ValueKey::RefuseLetter},
        {"4.7", 3, 3, false, U'g', true, ValueKey::RefuseLetter},
        {"4.7", 3, 3, false, U' ', true, ValueKey::RefuseLetter},
        {"4.7", 3, 3, false, U'.', true, ValueKey::Drop},           // a second '.'
        {"4.7", 3, 3, false, 22, true, ValueKey::Drop},             // paste
        {"4.7", 3, 3, false, U'5', true, ValueKey::Take},
        {"2.00", 4, 4, true, U'2', true, ValueKey::RefuseAfterPrefix},
        {"2.00", 4, 4, true, U'.', true, ValueKey::RefuseAfterPrefix},
        {"2.00", 0, 4, true, U'2', true, ValueKey::Take},           // typed over
        {"2.00", 4, 4, true, 8, true, ValueKey::Take},              // backspace
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " [" << c.selStart << "," << c.selEnd << ") "
                                        << static_cast<int>(c.ch));
        ValueEditState edit{c.text, c.selStart, c.selEnd};
        edit.afterTypedPrefix = c.afterPrefix;
        EXPECT_EQ(ClassifyValueKey(c.ch, edit, -1, c.prefixField), c.key);
    }
    EXPECT_EQ(TypedPrefixLetter(U'u'), U'\u00B5');
    EXPECT_EQ(TypedPrefixLetter(U'K'), U'k');
    EXPECT_EQ(TypedPrefixLetter(U' '), 0u);
    EXPECT_EQ(ValueKeyRefusalText(ValueKey::RefuseLetter, false), kIdsValueBoxNoLetters);
    EXPECT_EQ(ValueKeyRefusalText(ValueKey::RefuseLetter, true), kIdsValueBoxPrefixLetters);
    EXPECT_EQ(ValueKeyRefusalText(ValueKey::RefuseAfterPrefix, true), kIdsValueBoxPrefixLast);
    for (const int id : {kIdsValueBoxNoLetters, kIdsValueBoxPrefixLetters, kIdsValueBoxPrefixLast})
        EXPECT_FALSE(LoadStringResource(id).empty()) << id;
}

TEST(NumberBoxRulesTest, HoldingTheSpinButtonStepsFasterOnWholeMultiples) {
    EXPECT_EQ(SpinStepFactor(-1), 1);
    EXPECT_EQ(SpinStepFactor(4499), 1);
    EXPECT_EQ(SpinStepFactor(4500), 10);
    EXPECT_EQ(SpinStepFactor(8499), 10);
    EXPECT_EQ(SpinStepFactor(8500), 100);
    EXPECT_EQ(SpinStepFactor(12500), 1000);

    // The press time comes from the clock; the held time is the clock's
    // advance since then.
    ManualClock clock;
    clock.Set(1000);
    const uint64_t pressed = clock.Milliseconds();
    auto held = [&] { return static_cast<int64_t>(clock.Milliseconds() - pressed); };
    EXPECT_DOUBLE_EQ(SteppedValue(3, -1, 1, held()), 4);   // up arrow
    EXPECT_DOUBLE_EQ(SteppedValue(3, +1, 1, held()), 2);   // Page Up lowers
    clock.Advance(5000);
    EXPECT_DOUBLE_EQ(SteppedValue(3, -1, 1, held()), 10);  // 3 + 10, down to a multiple of 10
    EXPECT_DOUBLE_EQ(SteppedValue(37, -1, 1, held()), 40);
    EXPECT_DOUBLE_EQ(SteppedValue(37, +1, 1, held()), 20);
    clock.Advance(4000);                                   // 9 s
    EXPECT_DOUBLE_EQ(SteppedValue(37, -1, 1, held()), 100);
    EXPECT_DOUBLE_EQ(SteppedValue(250, -1, 1, held()), 300);
    EXPECT_DOUBLE_EQ(SteppedValue(-250, -1, 0.5, held()), -200);

    // One step down from exactly one step is 0, not a residue.
    EXPECT_EQ(SteppedValue(0.1, +1, 0.1, -1), 0.0);
    EXPECT_EQ(SteppedValue(-0.1, -1, 0.1, -1), 0.0);
    EXPECT_DOUBLE_EQ(SteppedValue(0.2, +1, 0.1, -1), 0.1);
}

TEST(NumberBoxRulesTest, PrefixLettersStepInOrderAndStopAtTheEnds) {
    EXPECT_EQ(StepPrefix(U'k', 1), U'M');
    EXPECT_EQ(StepPrefix(U'k', -1), U' ');
    EXPECT_EQ(StepPrefix(U'm', -1), U'\u00B5');
    EXPECT_EQ(StepPrefix(U'\u00B5', -1), U'n');
    EXPECT_EQ(StepPrefix(U'G', 1), U'G');
    EXPECT_EQ(StepPrefix(U'p', -1), U'p');
    EXPECT_EQ(StepPrefix(U'q', 1), U'q');  // outside the order: left alone
    for (char32_t c : {U' ', U'G', U'M', U'k', U'm', U'n', U'p', U'\u00B5'}) EXPECT_TRUE(IsBoxPrefixLetter(c));
    for (char32_t c : {U'K', U'g', U'u', U'q', U'0'}) EXPECT_FALSE(IsBoxPrefixLetter(c));
    EXPECT_EQ(PrefixLetterText(U'\u00B5'), "\u00B5");
    EXPECT_EQ(PrefixLetterOf("\u00B5"), U'\u00B5');
    EXPECT_EQ(PrefixLetterOf(""), U' ');
    EXPECT_FALSE(PrefixEditAcceptsChar(U'5'));
    EXPECT_TRUE(PrefixEditAcceptsChar(U'q'));
}

TEST(NumberBoxRulesTest, RangedBoxesChooseTheirBandFromTheFirstValue) {
    struct Case {
        double value;
        const char* label;
        int exponent;
        bool showExponent;
        const char* shown;  // under the default formatting
    };
    const Case cases[] = {
        {0.00047, "ms", -3, false, "0.47"},
        {0.0047, "s", 0, false, "0.00"},
        {47000, "Ks", 3, false, "47.00"},
        {1e7, "x 10     s", 7, true, "1.00"},
        {0, "s", 0, false, "0.00"},
        {1.5e-12, "ps", -12, false, "1.50"},
        {1.5e-9, "ns", -9, false, "1.50"},
        {2.2e-6, "\u00B5s", -6, false, "2.20"},
        {1e-15, "x 10     s", -15, true, "1.00"},
        {-47000, "Ks", 3, false, "-47.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const RangedBand band = ChooseRangedBand(c.value, "s");
        EXPECT_EQ(band.label, c.label);
        EXPECT_EQ(band.exponent, c.exponent);
        EXPECT_EQ(band.showExponent, c.showExponent);
        const double shown = RangedShownNumber(c.value, band.exponent);
        EXPECT_EQ(FormatBoxValue(shown, 4, -1), c.shown);
        EXPECT_DOUBLE_EQ(RangedValueOf(shown, band.exponent), c.value);
    }
    // Halves round away from zero: 10^2.5 is in the K band, 10^-2.5 in m.
    EXPECT_EQ(DecimalExponentOf(std::pow(10.0, 2.5)), 3);
    EXPECT_EQ(DecimalExponentOf(std::pow(10.0, -2.5)), -3);
}

TEST(NumberBoxRulesTest, ChildWindowsOfEachBoxKind) {
    const NumberBoxLayout s = LayoutNumberBox(NumberBoxKind::Spinner, 100, 24);
    EXPECT_EQ(s.value, CRect(2, 4, 85, 21));
    EXPECT_EQ(s.spin, CRect(83, 2, 98, 21));
    EXPECT_TRUE(s.prefix.IsRectNull());
    const NumberBoxLayout narrow = LayoutNumberBox(NumberBoxKind::Spinner, 10, 24);
    EXPECT_EQ(narrow.value.Width(), 6);
    EXPECT_EQ(narrow.spin.Width(), 0);
    const NumberBoxLayout u = LayoutNumberBox(NumberBoxKind::Units, 120, 24);
    EXPECT_EQ(u.value, CRect(2, 4, 56, 21));
    EXPECT_EQ(u.spin, CRect(56, 2, 71, 21));
    EXPECT_EQ(u.prefix, CRect(83, 4, 103, 21));
    EXPECT_EQ(u.prefixSpin, CRect(103, 2, 118, 21));
    EXPECT_EQ(u.frame, CRect(0, 0, 73, 23));
    EXPECT_EQ(u.prefixFrame, CRect(81, 0, 120, 23));
    const NumberBoxLayout r = LayoutNumberBox(NumberBoxKind::Ranged, 140, 24);
    EXPECT_EQ(r.value, CRect(2, 4, 65, 21));
    EXPECT_EQ(r.spin, CRect(63, 2, 78, 21));
    EXPECT_EQ(r.unitLabel, CRect(90, 0, 140, 24));
    EXPECT_EQ(r.exponentLabel, CRect(111, 0, 123, 24));
    EXPECT_EQ(r.frame, CRect(0, 0, 80, 23));
    EXPECT_EQ(LayoutNumberBox(NumberBoxKind::Text, 100, 24).value, CRect(2, 4, 100, 23));
    EXPECT_EQ(LayoutNumberBox(NumberBoxKind::Text, 50, 24).value, CRect(2, 4, 48, 23));

    EXPECT_TRUE(SpinPositionNeedsReset(1, -1));
    EXPECT_TRUE(SpinPositionNeedsReset(999, 1));
    EXPECT_FALSE(SpinPositionNeedsReset(500, 1));
}

}  // namespace
