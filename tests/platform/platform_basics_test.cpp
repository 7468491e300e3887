// The small services of the platform layer: the 15-bit random source, the
// Windows-1252 boundary, the string table and the service scope.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/display_text.h"
#include "platform/random.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "platform/text_encoding.h"

namespace {

TEST(Random, LinearCongruentialSequenceOf15BitValues) {
    // state = state * 214013 + 2531011, output bits 16-30: from seed 1 the
    // well-known sequence of this generator.
    Random r(1);
    const std::vector<int> expected = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    std::vector<int> got;
    for (size_t i = 0; i < expected.size(); ++i) got.push_back(r.Next());
    EXPECT_EQ(got, expected);

    // Seeding again restarts the sequence.
    r.Seed(1);
    EXPECT_EQ(r.Next(), 41);

    // Every value is 15 bits, and the top one of the 15 is used.
    r.Seed(12345);
    bool highBitSeen = false;
    for (int i = 0; i < 100000; ++i) {
        int v = r.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, Random::kMax);
        highBitSeen = highBitSeen || (v & 0x4000);
    }
    EXPECT_TRUE(highBitSeen);
}

TEST(TextEncoding, EveryWindows1252ByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::string utf8 = Cp1252ToUtf8(all);
    int lost = -1;
    EXPECT_EQ(Utf8ToCp1252(utf8, &lost), all);
    EXPECT_EQ(lost, 0);

    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    const Case cases[] = {
        {0x80, "\xE2\x82\xAC"},  // euro sign
        {0x81, "\xC2\x81"},      // undefined: the C1 control of the same value
        {0x9F, "\xC5\xB8"},      // Y with diaeresis
        {0xB5, "\xC2\xB5"},      // micro sign, the SI prefix
        {0xFF, "\xC3\xBF"},
    };
    for (const Case& c : cases) {
        std::string one(1, static_cast<char>(c.byte));
        EXPECT_EQ(Cp1252ToUtf8(one), c.utf8) << int(c.byte);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), one) << int(c.byte);
    }
}

TEST(TextEncoding, TextWithoutAWindows1252FormBecomesQuestionMarks) {
    struct Case {
        std::string utf8;
        std::string bytes;
        int lost;
    };
    const std::vector<Case> cases = {
        {"a\xE2\x98\x83" "b", "a?b", 1},        // snowman
        {"\xF0\x9F\x98\x80", "?", 1},           // a character outside the basic plane
        {"\xC3", "?", 1},                       // cut-off sequence
        {"x\x80y", "x?y", 1},                   // stray continuation byte
        {"\xC3\xA9\xE2\x80\x9C", "\xE9\x93", 0},  // e acute, left double quote
    };
    for (const Case& c : cases) {
        int lost = -1;
        EXPECT_EQ(Utf8ToCp1252(c.utf8, &lost), c.bytes) << c.utf8;
        EXPECT_EQ(lost, c.lost) << c.utf8;
    }
}

TEST(TextEncoding, Utf16PairsAndLoneSurrogates) {
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00, u'a'}), "\xEF\xBF\xBD" "a");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD800}), "a\xEF\xBF\xBD");
}

TEST(StringTable, TextsKeepTheirBlanksAndUnknownIdsAreEmpty) {
    // A message that the program completes with a value keeps its
    // trailing blank.
    ASSERT_TRUE(HasStringResource(36586));
    std::string text = LoadStringResource(36586);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), ' ');
    EXPECT_EQ(text.substr(text.size() - 2), ": ");

    EXPECT_FALSE(HasStringResource(1));
    EXPECT_EQ(LoadStringResource(1), "");
    EXPECT_EQ(LoadStringResource(-5), "");
}

TEST(Services, ScopeInstallsFakesAndRestoresTheDefaults) {
    UiService* before = &Ui();
    ManualClock clock;
    clock.Set(1000);
    {
        ScriptedUiService ui;
        ui.answers = {MessageAnswer::No};
        ServiceScope scope(&ui, &clock);
        EXPECT_EQ(&Ui(), &ui);
        EXPECT_EQ(GetServices().clock->Milliseconds(), 1000u);
        clock.Advance(25);
        EXPECT_EQ(GetServices().clock->Milliseconds(), 1025u);
        EXPECT_EQ(Ui().MessageBox("first", MessageStyle::YesNo, MessageAnswer::Yes), MessageAnswer::No);
        // With the scripted answers used up, the default answer is taken.
        EXPECT_EQ(Ui().MessageBox("second", MessageStyle::YesNo, MessageAnswer::Yes), MessageAnswer::Yes);
        EXPECT_EQ(ui.messages, (std::vector<std::string>{"first", "second"}));
    }
    EXPECT_EQ(&Ui(), before);
    EXPECT_NE(GetServices().clock, &clock);
}

}  // namespace

#include "platform/saturate.h"

TEST(SaturateTest, ConversionsHoldAtTheEndsOfTheRange) {
    struct Case { double in; int out; };
    const Case cases[] = {
        {0.0, 0}, {2.9, 2}, {-2.9, -2}, {std::nan(""), 0}, {1e300, INT_MAX}, {-1e300, INT_MIN},
        {2147483647.0, INT_MAX}, {2147483648.0, INT_MAX}, {-2147483649.0, INT_MIN},
        {std::numeric_limits<double>::infinity(), INT_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(SaturateToInt(c.in), c.out) << c.in;
    EXPECT_EQ(SaturateToInt64(1e30), INT64_MAX);
    EXPECT_EQ(SaturateToInt64(-1e30), INT64_MIN);
    EXPECT_EQ(SaturateToInt64(std::nan("")), 0);
    EXPECT_EQ(SaturateToInt(int64_t{1} << 40), INT_MAX);
    EXPECT_EQ(ParseLeadingInt("-99999999999999999999x"), INT_MIN);
    EXPECT_EQ(ParseLeadingInt("+12ab"), 12);
    EXPECT_EQ(ParseLeadingInt("x12"), 0);
}

// Text from a file on its way to the screen: bytes that are not UTF-8 are
// read as the Windows-1252 bytes that design files hold; well-formed UTF-8
// stays as it is.
TEST(TextEncoding, RepairUtf8KeepsUtf8AndReadsOtherBytesAsWindows1252) {
    const struct {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"plain", "plain"},
        {"CE\x87" "apacitor", "CE\u2021apacitor"},
        {"100\xB5" "F", "100\u00B5F"},
        {"100\u00B5F \u20AC \U0001F600", "100\u00B5F \u20AC \U0001F600"},
        {"\xC3", "\u00C3"},                          // a sequence cut short at the end
        {"\xE2\x82", "\u00E2\u201A"},               // cut short in the middle
        {"\xC0\xAF", "\u00C0\u00AF"},               // an overlong form
        {"\xED\xA0\x80", "\u00ED\u00A0\u20AC"},     // a surrogate
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RepairUtf8(c.bytes), c.shown) << c.bytes;
        EXPECT_EQ(RepairUtf8(c.shown), c.shown);
    }
}

// Long lines keep their start and end; a character is never split.
TEST(TextEncoding, ShortenLongLinesKeepsTheStartAndTheEndOfEachLongLine) {
    EXPECT_EQ(ShortenLongLines("short\nlines", 10), "short\nlines");
    EXPECT_EQ(ShortenLongLines("0123456789", 10), "0123456789");
    EXPECT_EQ(ShortenLongLines("0123456789ABCDEFGHIJ", 10), "012 ... HIJ");
    EXPECT_EQ(ShortenLongLines("one\n0123456789ABCDEFGHIJ\ntwo", 10), "one\n012 ... HIJ\ntwo");
    // Counted in characters: "\u00B5" is two bytes and stays whole.
    const std::string micro = "\u00B5";
    std::string line;
    for (int i = 0; i < 20; ++i) line += micro;
    std::string expected;
    for (int i = 0; i < 3; ++i) expected += micro;
    EXPECT_EQ(ShortenLongLines(line, 10), expected + " ... " + expected);
    const std::string huge(70000, 'b');
    EXPECT_EQ(ShortenLongLines(huge, 400).size(), 2 * 198 + 5);
}

TEST(TextEncoding, ReverseStringInPlaceSwapsFromBothEnds) {
    const std::pair<std::string, std::string> cases[] = {{"abc", "cba"}, {"abcd", "dcba"}, {"a", "a"}, {"", ""}};
    for (const auto& [in, out] : cases) {
        std::string text = in;
        EXPECT_EQ(ReverseStringInPlace(text.data()), text.data()) << in;
        EXPECT_EQ(text, out) << in;
    }
    EXPECT_EQ(ReverseStringInPlace(nullptr), nullptr);
}
