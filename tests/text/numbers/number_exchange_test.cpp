#include "platform/numbers/number_exchange.h"
#include "platform/numbers/ranged_number.h"

#include <gtest/gtest.h>

#include <string>

#include "../../support/core/fake_property_page.h"

namespace {


struct CountingOwner : CNumberOwner {
    int calls = 0;
    void UpdateText(CNumber&) override { ++calls; }
};

constexpr int kBox = 45100;

class NumberExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        CNumber::ResetCustomRange();
        number.Set(4.7, kPrefixKilo, " ", 5);
        page.text[kBox] = "";
        page.prefix[kBox] = "";
    }
    void TearDown() override { CNumber::ResetCustomRange(); }

    CNumber number;
    FakePropertyPage page;
};

// Loading moves no marking: a refused entry stays red while the box shows
// the value the part kept.
TEST_F(NumberExchangeTest, LoadingShowsMantissaAndPrefixAndKeepsTheMarks) {
    number.SetDisplayFactor(0.5);
    page.red[kBox] = true;
    EXPECT_EQ(DDX_NumberUnitsBox(page, kBox, number), kNumberUnchanged);
    EXPECT_EQ(page.text[kBox], "2.35");
    EXPECT_EQ(page.prefix[kBox], "k");
    EXPECT_TRUE(page.red[kBox]);
    EXPECT_DOUBLE_EQ(number.GetValue(), 4700);
    // No prefix is shown as a blank.
    number.Set(4.7, kPrefixNone, " ", 5);
    DDX_NumberUnitsBox(page, kBox, number);
    EXPECT_EQ(page.prefix[kBox], " ");
}

struct SaveCase {
    const char* box;
    const char* prefix;
    int result;
    bool boxRed;
    bool prefixRed;
    double value;
    bool told;  // the owner heard of an entry the number took (the prefix k is one)
};

// An entry outside the range (a mantissa above 9999, the prefix G) is
// refused whole, as one the setter rejects: the number keeps its value.
TEST_F(NumberExchangeTest, SavingParsesBothBoxesAndRefusesEntriesOutsideTheRange) {
    const SaveCase cases[] = {
        {"4.7", "k", kNumberUnchanged, false, false, 4700, true},
        {"47", "k", kNumberSet, false, false, 47000, true},
        {"12000", "k", kNumberRejected, true, false, 4700, true},
        {"9999", "k", kNumberSet, false, false, 9999e3, true},
        {"0.04", "k", kNumberRejected, true, false, 4700, true},
        {"-5", "k", kNumberRejected, true, false, 4700, true},
        {"4.7", "M", kNumberSet, false, false, 4.7e6, true},
        {"4.7", "G", kNumberRejected, false, true, 4700, true},
        {"4.7", "q", kNumberRejected, false, true, 4700, true},
        {"12000", "q", kNumberRejected, true, true, 4700, false},
        {"2", "\u00B5", kNumberSet, false, false, 2e-6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << " " << c.prefix);
        number.Set(4.7, kPrefixKilo, " ", 5);
        page.saving = true;
        page.text[kBox] = c.box;
        page.prefix[kBox] = c.prefix;
        CountingOwner owner;
        EXPECT_EQ(DDX_NumberUnitsBox(page, kBox, number, &owner), c.result);
        EXPECT_EQ(page.red[kBox], c.boxRed);
        EXPECT_EQ(page.prefixRed[kBox], c.prefixRed);
        EXPECT_DOUBLE_EQ(number.GetValue(), c.value);
        EXPECT_EQ(owner.calls >= 1, c.told);
    }
}

TEST_F(NumberExchangeTest, MissingBoxLeavesTheNumberAlone) {
    page.saving = true;
    page.text.clear();
    EXPECT_EQ(DDX_NumberBox(page, kBox, number), kNumberUnchanged);
    EXPECT_DOUBLE_EQ(number.GetValue(), 4700);
    EXPECT_TRUE(page.red.empty());
}

TEST_F(NumberExchangeTest, CustomRangeIsSetBeforeTheEntryIsChecked) {
    number.Set(10, kPrefixNone, "V", CNumber::kCustomRangeKind);
    const CNumber::Range pageRange{1, 50, kPrefixNone, kPrefixNone};
    page.saving = true;
    page.text[kBox] = "60";
    EXPECT_EQ(DDX_NumberBox(page, kBox, number, nullptr, &pageRange), kNumberRejected);
    EXPECT_DOUBLE_EQ(number.GetValue(), 10);
    EXPECT_TRUE(page.red[kBox]);
    EXPECT_EQ(CNumber::GetRange(CNumber::kCustomRangeKind), pageRange);
    // The limit itself is taken, and clears the marking.
    page.text[kBox] = "50";
    EXPECT_EQ(DDX_NumberBox(page, kBox, number, nullptr, &pageRange), kNumberSet);
    EXPECT_DOUBLE_EQ(number.GetValue(), 50);
    EXPECT_FALSE(page.red[kBox]);
}

// A box shows its number rounded (four or five digits); only what the user
// typed or stepped is read back, so the other boxes of a page keep every
// digit however often the page is exchanged.
TEST_F(NumberExchangeTest, AnUntouchedBoxKeepsEveryDigitAndATypedOneIsTakenExactly) {
    number.Set(4.71234, kPrefixKilo, " ", 5);
    CNumber plain;
    plain.Set(0.001234, kPrefixNone, " ", 5);
    constexpr int kPlainBox = 40012;
    page.AddControl(kPlainBox);
    for (int i = 0; i < 10; ++i) {
        page.saving = false;
        DDX_NumberUnitsBox(page, kBox, number);
        DDX_NumberBox(page, kPlainBox, plain);
        page.saving = true;
        EXPECT_EQ(DDX_NumberUnitsBox(page, kBox, number), kNumberUnchanged);
        EXPECT_EQ(DDX_NumberBox(page, kPlainBox, plain), kNumberUnchanged);
    }
    EXPECT_EQ(page.text[kBox], "4.712");
    EXPECT_DOUBLE_EQ(number.GetValue(), 4712.34);
    EXPECT_EQ(page.text[kPlainBox], "0.001234");
    EXPECT_DOUBLE_EQ(plain.GetValue(), 0.001234);

    // Typing, even the very text shown, is taken as typed.
    page.Type(kBox, "4.7");
    EXPECT_EQ(DDX_NumberUnitsBox(page, kBox, number), kNumberSet);
    EXPECT_DOUBLE_EQ(number.GetValue(), 4700);
    page.saving = false;
    DDX_NumberUnitsBox(page, kBox, number);
    page.saving = true;
    page.Type(kBox, "4.712");
    EXPECT_EQ(DDX_NumberUnitsBox(page, kBox, number), kNumberSet);
    EXPECT_DOUBLE_EQ(number.GetValue(), 4712);
    // A prefix stepped alone changes the prefix and keeps the mantissa.
    page.saving = false;
    number.Set(4.71234, kPrefixKilo, " ", 5);
    DDX_NumberUnitsBox(page, kBox, number);
    page.saving = true;
    page.Type(kBox, "M", true);
    EXPECT_EQ(page.text[kBox], "4.712");
    EXPECT_EQ(DDX_NumberUnitsBox(page, kBox, number), kNumberSet);
    EXPECT_EQ(number.GetPrefixText(), "M");
    EXPECT_DOUBLE_EQ(number.GetValue(), 4.71234e6);
}

// A red entry stays red through the exchanges started by other controls,
// and values exchanged as doubles come back exactly as written.
TEST_F(NumberExchangeTest, UntouchedBoxesKeepTheirMarkingAndTheirExactDouble) {
    page.saving = true;
    page.Type(kBox, "12000");
    page.prefix[kBox] = "k";
    EXPECT_EQ(DDX_NumberUnitsBox(page, kBox, number), kNumberRejected);
    EXPECT_TRUE(page.red[kBox]);
    page.saving = false;
    DDX_NumberUnitsBox(page, kBox, number);
    EXPECT_EQ(page.text[kBox], "4.7");
    EXPECT_TRUE(page.red[kBox]);
    page.saving = true;
    EXPECT_EQ(DDX_NumberUnitsBox(page, kBox, number), kNumberUnchanged);
    EXPECT_TRUE(page.red[kBox]);

    constexpr int kEditValue = 40020;
    page.AddControl(kEditValue);
    double v = 1.0 / 3.0;
    page.saving = false;
    page.ExchangeDouble(kEditValue, v);
    page.text[kEditValue] = page.writtenText[kEditValue];  // shown, not typed
    page.saving = true;
    double back = 0;
    page.ExchangeDouble(kEditValue, back);
    EXPECT_EQ(back, 1.0 / 3.0);
    page.Type(kEditValue, "0.25");
    page.ExchangeDouble(kEditValue, back);
    EXPECT_EQ(back, 0.25);
}

TEST_F(NumberExchangeTest, RangedBoxesTakeAValueInsideTheRangeAndMarkOneOutside) {
    constexpr int kRanged = 41001;
    page.AddControl(kRanged);
    CRangedNumber ranged(5.0, 0.0, 10.0, "V");
    page.red[kRanged] = true;
    EXPECT_EQ(DDX_RangedNumberBox(page, kRanged, ranged), kNumberUnchanged);
    EXPECT_EQ(page.text[kRanged], "5");
    EXPECT_EQ(page.rangedUnit[kRanged], "V");
    EXPECT_TRUE(page.red[kRanged]);  // loading keeps the marking

    struct Case {
        const char* typed;
        int result;
        bool red;
        double value;
    };
    const Case cases[] = {
        {"7.5", kNumberSet, false, 7.5},
        {"7.5", kNumberUnchanged, false, 7.5},
        {"12", kNumberRejected, true, 7.5},
        {"-0.5", kNumberRejected, true, 7.5},
        {"10", kNumberSet, false, 10},
    };
    page.saving = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        page.Type(kRanged, c.typed);
        EXPECT_EQ(DDX_RangedNumberBox(page, kRanged, ranged), c.result);
        EXPECT_EQ(page.red[kRanged], c.red);
        EXPECT_DOUBLE_EQ(ranged.GetValue(), c.value);
    }
    // Untouched since written: not read, the marking kept.
    page.saving = false;
    DDX_RangedNumberBox(page, kRanged, ranged);
    page.saving = true;
    page.red[kRanged] = true;
    page.text[kRanged] = page.writtenText[kRanged];
    EXPECT_EQ(DDX_RangedNumberBox(page, kRanged, ranged), kNumberUnchanged);
    EXPECT_TRUE(page.red[kRanged]);
    // A page without the box moves nothing.
    FakePropertyPage empty;
    empty.saving = true;
    EXPECT_EQ(DDX_RangedNumberBox(empty, kRanged, ranged), kNumberUnchanged);
    EXPECT_DOUBLE_EQ(ranged.GetValue(), 10);
}

// Name-or-number boxes, with checks of the caller's kind: digits with at
// most one '.', after an optional sign, are a number; a name is letters.
bool DigitsOnly(std::string_view t) {
    if (t.empty()) return false;
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return false;
    int dots = 0;
    for (; i < t.size(); ++i) {
        if (t[i] == '.') ++dots;
        else if (t[i] < '0' || t[i] > '9') return false;
    }
    return dots <= 1;
}
bool LettersOnly(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

struct NameOrNumberCase {
    const char* typed;
    bool integers;
    int result;
    bool red;           // the marking after the exchange
    const char* name;   // the name afterwards
    double value;       // the number afterwards
};

TEST_F(NumberExchangeTest, NameOrNumberBoxesTakeANumberOrAName) {
    const NameOrNumberCase cases[] = {
        // 0 is no prefix and never red; a name is trimmed; neither is red.
        {"0", false, kNameOrNumberNumber, false, "old", 0.0},
        {"12", false, kNameOrNumberNumber, false, "old", 12e3},
        {"  abc ", false, kNameOrNumberName, false, "abc", 4700},
        {"1abc", false, kNameOrNumberRefused, true, "old", 4700},
        {"2.5", false, kNameOrNumberNumber, false, "old", 2.5e3},
        // Whole numbers only: 2.5 is refused and the number kept.
        {"2.5", true, kNameOrNumberRefused, true, "old", 4700},
        {"7", true, kNameOrNumberNumber, false, "old", 7e3},
        {"abc", true, kNameOrNumberName, false, "abc", 4700},
    };
    for (const NameOrNumberCase& c : cases) {
        SCOPED_TRACE(c.typed);
        number.Set(4.7, kPrefixKilo, " ", 5);
        std::string pageText;
        std::string name = "old";
        page.saving = true;
        page.text[kBox] = c.typed;
        page.red.clear();
        const int r = c.integers ? DDX_NameOrInteger(page, kBox, pageText, number, name, DigitsOnly, LettersOnly)
                                 : DDX_NameOrNumber(page, kBox, pageText, number, name, DigitsOnly, LettersOnly);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(pageText, c.typed);
        EXPECT_EQ(page.red[kBox], c.red);
        EXPECT_EQ(name, c.name);
        EXPECT_DOUBLE_EQ(number.GetValue(), c.value);
    }
    // 0 drops the prefix as well.
    page.text[kBox] = "0";
    std::string pageText, name;
    DDX_NameOrNumber(page, kBox, pageText, number, name, DigitsOnly, LettersOnly);
    EXPECT_EQ(number.GetPrefixText(), "");
}

TEST_F(NumberExchangeTest, NameOrNumberBoxesShowThePageTextAndMarkOutOfRangeNumbers) {
    std::string pageText = "level";
    std::string name;
    page.saving = false;
    EXPECT_EQ(DDX_NameOrNumber(page, kBox, pageText, number, name, DigitsOnly, LettersOnly), kNameOrNumberNothing);
    EXPECT_EQ(page.text[kBox], "level");
    // Above the range kind's largest mantissa: taken clamped, shown red.
    page.saving = true;
    page.text[kBox] = "120000";
    EXPECT_EQ(DDX_NameOrNumber(page, kBox, pageText, number, name, DigitsOnly, LettersOnly), kNameOrNumberNumber);
    EXPECT_TRUE(page.red[kBox]);
    // An integer box leaves the marking alone for a valid name.
    page.text[kBox] = "abc";
    EXPECT_EQ(DDX_NameOrInteger(page, kBox, pageText, number, name, DigitsOnly, LettersOnly), kNameOrNumberName);
    EXPECT_TRUE(page.red[kBox]);
    // A page without the box moves nothing.
    FakePropertyPage empty;
    empty.saving = true;
    EXPECT_EQ(DDX_NameOrNumber(empty, kBox, pageText, number, name, DigitsOnly, LettersOnly), kNameOrNumberNothing);
}

}  // namespace

namespace {

// A text typed into a box and not taken yet is checked against a copy of
// the number each time the page is written: red while it is incomplete or
// would be clamped or refused; the number never changes meanwhile.
TEST_F(NumberExchangeTest, ATypedTextIsCheckedNotTaken) {
    const CNumber::Range pageRange{1, 50, kPrefixNone, kPrefixNone};
    const struct {
        const char* typed;
        bool red;
    } cases[] = {
        {"25", false}, {"0", true},   {"-5", true}, {"1e99", true}, {"abc", true},
        {"-", true},   {"", true},    {"1e", true}, {"2.5e1", false}, {"50", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        number.Set(10, kPrefixNone, "V", CNumber::kCustomRangeKind);
        page.saving = false;
        page.red[kBox] = false;
        page.typing[kBox] = c.typed;
        CountingOwner owner;
        EXPECT_EQ(DDX_NumberBox(page, kBox, number, &owner, &pageRange), kNumberUnchanged);
        EXPECT_EQ(page.red[kBox], c.red);
        EXPECT_DOUBLE_EQ(number.GetValue(), 10);
        EXPECT_EQ(owner.calls, 0);
    }
    // A box nobody types in keeps its marking as loading always did.
    page.typing.clear();
    page.red[kBox] = true;
    DDX_NumberBox(page, kBox, number, nullptr, &pageRange);
    EXPECT_TRUE(page.red[kBox]);
}

}  // namespace
