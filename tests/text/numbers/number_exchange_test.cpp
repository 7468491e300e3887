#include "text/numbers/number_exchange.h"

#include <gtest/gtest.h>

#include <string>

#include "../../support/core/fake_property_page.h"

namespace {


struct CountingOwner : CNumberOwner {
    int calls = 0;
    void UpdateText(CNumber&) override { ++calls; }
};

constexpr int kBox = 45100;
constexpr int kPrefixBox = 45101;

class NumberExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        CNumber::ResetCustomRange();
        number.Set(4.7, kPrefixKilo, " ", 5);
        page.text[kBox] = "";
        page.text[kPrefixBox] = "";
    }
    void TearDown() override { CNumber::ResetCustomRange(); }

    CNumber number;
    FakePropertyPage page;
};

TEST_F(NumberExchangeTest, LoadingShowsMantissaAndPrefixAndClearsTheMarks) {
    number.SetDisplayFactor(0.5);
    page.red[kBox] = true;
    EXPECT_EQ(DDX_NumberUnitsBox(page, kBox, kPrefixBox, number), kNumberUnchanged);
    EXPECT_EQ(page.text[kBox], "2.35");
    EXPECT_EQ(page.text[kPrefixBox], "k");
    EXPECT_FALSE(page.red[kBox]);
    EXPECT_DOUBLE_EQ(number.GetValue(), 4700);
}

struct SaveCase {
    const char* box;
    const char* prefix;
    int result;
    bool boxRed;
    bool prefixRed;
    double value;
};

TEST_F(NumberExchangeTest, SavingParsesBothBoxesAndMarksClampedOrRejectedEntries) {
    const SaveCase cases[] = {
        {"4.7", "k", kNumberUnchanged, false, false, 4700},
        {"47", "k", kNumberSet, false, false, 47000},
        {"12000", "k", kNumberClamped, true, false, 9999e3},
        {"4.7", "M", kNumberSet, false, false, 4.7e6},
        {"4.7", "G", kNumberClamped, false, true, 4.7e6},
        {"4.7", "q", kNumberRejected, false, true, 4700},
        {"12000", "q", kNumberRejected, true, true, 9999e3},
        {"2", "\u00B5", kNumberSet, false, false, 2e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << " " << c.prefix);
        number.Set(4.7, kPrefixKilo, " ", 5);
        page.saving = true;
        page.text[kBox] = c.box;
        page.text[kPrefixBox] = c.prefix;
        CountingOwner owner;
        EXPECT_EQ(DDX_NumberUnitsBox(page, kBox, kPrefixBox, number, &owner), c.result);
        EXPECT_EQ(page.red[kBox], c.boxRed);
        EXPECT_EQ(page.red[kPrefixBox], c.prefixRed);
        EXPECT_DOUBLE_EQ(number.GetValue(), c.value);
        EXPECT_GE(owner.calls, 1);
    }
}

TEST_F(NumberExchangeTest, MissingBoxLeavesTheNumberAlone) {
    page.saving = true;
    page.text.clear();
    EXPECT_EQ(DDX_NumberBox(page, kBox, number), kNumberUnchanged);
    EXPECT_DOUBLE_EQ(number.GetValue(), 4700);
    EXPECT_TRUE(page.red.empty());
}

TEST_F(NumberExchangeTest, CustomRangeIsSetBeforeTheEntryIsClamped) {
    number.Set(10, kPrefixNone, "V", CNumber::kCustomRangeKind);
    const CNumber::Range pageRange{1, 50, kPrefixNone, kPrefixNone};
    page.saving = true;
    page.text[kBox] = "60";
    EXPECT_EQ(DDX_NumberBox(page, kBox, number, nullptr, &pageRange), kNumberClamped);
    EXPECT_DOUBLE_EQ(number.GetValue(), 50);
    EXPECT_TRUE(page.red[kBox]);
    EXPECT_EQ(CNumber::GetRange(CNumber::kCustomRangeKind), pageRange);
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
