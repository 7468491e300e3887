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

}  // namespace
