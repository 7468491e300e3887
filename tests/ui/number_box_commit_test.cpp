// A number box's entry ends: what a resistor's value box hands to the part
// and shows afterwards. A number outside the value's range is refused (the
// part keeps its value, the box is red), never taken as the nearest limit:
// a resistance typed as -5 would otherwise become the smallest one and
// destroy what it feeds. After every commit the box shows what the part
// holds; Escape puts back what was shown before the edit.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/circuit.h"
#include "core/component.h"
#include "core/registry.h"
#include "platform/numbers/number_text.h"
#include "support/core/fake_property_page.h"
#include "text/value_label.h"
#include "ui/number_box_rules.h"

namespace {

// The resistor's value box on its page.
constexpr int kValueBox = 40011;

// The box as the desktop's value box behaves: its text and marking, the
// page the resistor's exchange runs on, and the entry rule.
class ResistorValueBox : public NumberEntryBox {
public:
    explicit ResistorValueBox(CPart& part) : part_(part) {
        page.AddControl(kValueBox);
        page.saving = false;
        part_.DoPropertyExchange(page);
        text_ = Shown();
        entry.Begin(*this);
    }
    std::string Text() const override { return text_; }
    void Show(const std::string& text) override { text_ = text; }
    bool IsRed() const override { return page.IsRed(kValueBox); }
    void SetRed(bool red) override { page.red[kValueBox] = red; }
    void Commit(bool typed) override {
        if (typed) page.Type(kValueBox, text_);
        page.saving = true;
        part_.DoPropertyExchange(page);
        page.saving = false;
        part_.DoPropertyExchange(page);
        // The page's value reaches the edit, in the box's own format.
        text_ = Shown();
    }
    // The user types a text over the box's.
    void Type(const std::string& text) {
        text_ = text;
        entry.Changed(*this);
    }
    // The user selects the whole text and types the keys one by one, as
    // the value edit hands them to the entry; the caret stays at the end.
    void TypeKeys(const std::u32string& keys) {
        bool replace = true;
        for (const char32_t ch : keys) {
            const int end = static_cast<int>(text_.size());
            if (!entry.Key(*this, ch, replace ? 0 : end, end, -1)) {
                replace = false;
                continue;
            }
            text_ = replace ? std::string() : text_;
            text_ += static_cast<char>(ch);
            replace = false;
            entry.Changed(*this);
        }
    }
    bool HasPrefixField() const override { return prefixField; }
    void StorePrefix(char32_t letter) override { page.Type(kValueBox, PrefixLetterText(letter), true); }
    void ShowRefusalTip(int stringId) override { tip = stringId; }

    FakePropertyPage page;
    NumberBoxEntry entry;
    bool prefixField = true;
    int tip = 0;  // the refusal tip shown (0 none)

private:
    std::string Shown() { return FormatBoxValue(ParseLeadingNumber(page.text[kValueBox]), 4, -1); }

    CPart& part_;
    std::string text_;
};

class NumberBoxCommitTest : public ::testing::Test {
protected:
    void SetUp() override {
        CNumber::ResetCustomRange();
        design = std::make_unique<CCircuit>();
        design->InitDefaults();
        const CPartRegistry& registry = GetPartRegistry();
        const int row = registry.IndexOfClass(CRuntimeClass::FromName("CResistor"));
        ASSERT_GE(row, 0);
        int extra = 0;
        resistor = dynamic_cast<CComponent*>(registry.CreateByIndex(row, nullptr, &extra));
        ASSERT_NE(resistor, nullptr);
        resistor->AttachToCircuit(design.get());
        design->AddChild(resistor);
        value = dynamic_cast<CValue*>(resistor->GetValueChild());
        ASSERT_NE(value, nullptr);
        // 1 kΩ: the box shows 1 with the prefix k; its mantissa may lie
        // from 0.05 to 9999.
        value->number.SetMantissa(1.0, kPrefixKilo);
    }
    void TearDown() override { CNumber::ResetCustomRange(); }

    // What the box shows for the value the part holds.
    std::string PartShown() const { return FormatBoxValue(ParseLeadingNumber(value->number.FormatMantissa()), 4, -1); }

    std::unique_ptr<CCircuit> design;
    CComponent* resistor = nullptr;
    CValue* value = nullptr;
};

TEST_F(NumberBoxCommitTest, ANumberOutsideTheRangeIsRefusedAndTheBoxShowsWhatThePartHolds) {
    struct Case {
        const char* what;
        const char* typed;
        // How the entry ends: the part's value afterwards (ohms), whether the
        // box is red, and whether it still shows the typed text (a text that
        // is no number on Enter) rather than the part's value.
        double ohms;
        bool red;
        bool keepsTyped;
    };
    const Case enter[] = {
        {"too large", "10000", 1e3, true, false},
        {"far too large", "1e99", 1e3, true, false},
        {"too small", "0.01", 1e3, true, false},
        {"negative", "-5", 1e3, true, false},
        {"zero", "0", 1e3, true, false},
        {"exponent overflow", "1e999", 1e3, true, true},
        {"not a number", "nan", 1e3, true, true},
        {"infinite", "inf", 1e3, true, true},
        {"the upper limit", "9999", 9999e3, false, false},
        {"the lower limit", "0.05", 50, false, false},
        {"within the range", "47", 47e3, false, false},
        {"an exponent within the range", "2.2e1", 22e3, false, false},
    };
    for (const EntryEvent event : {EntryEvent::Enter, EntryEvent::Tab}) {
        for (const Case& c : enter) {
            SCOPED_TRACE(std::string(c.what) + (event == EntryEvent::Enter ? " and Enter" : " and Tab"));
            value->number.SetMantissa(1.0, kPrefixKilo);
            ResistorValueBox box(*resistor);
            const std::string before = box.Text();
            box.Type(c.typed);
            EXPECT_DOUBLE_EQ(value->number.GetValue(), 1e3) << "taken while typing";
            EXPECT_TRUE(box.entry.End(box, event));
            EXPECT_DOUBLE_EQ(value->number.GetValue(), c.ohms);
            if (c.keepsTyped && event == EntryEvent::Enter) {
                // Nothing reached the part: the text waits, red, to be
                // mended or put back.
                EXPECT_TRUE(box.IsRed());
                EXPECT_EQ(box.Text(), c.typed);
            } else if (c.keepsTyped) {
                // Tab drops it: what was shown before comes back.
                EXPECT_FALSE(box.IsRed());
                EXPECT_EQ(box.Text(), before);
            } else {
                // Committed: the box shows what the part holds, red when
                // the part refused the entry.
                EXPECT_EQ(box.IsRed(), c.red);
                EXPECT_EQ(box.Text(), PartShown());
            }
            // Escape puts back what was shown before the edit (what the
            // part holds), black; over a black box it is left to others.
            const bool red = box.IsRed();
            EXPECT_EQ(box.entry.End(box, EntryEvent::Escape), red);
            EXPECT_FALSE(box.IsRed());
            EXPECT_EQ(box.Text(), PartShown());
            if (c.red) EXPECT_EQ(box.Text(), before);
            EXPECT_DOUBLE_EQ(value->number.GetValue(), c.ohms);
        }
    }
}

// A spin click past a limit is refused as a typed entry is: the part keeps
// the limit and the box shows it, red, until it steps back into the range.
TEST_F(NumberBoxCommitTest, AStepPastTheLimitIsRefused) {
    value->number.SetMantissa(9999, kPrefixKilo);
    ResistorValueBox box(*resistor);
    ASSERT_EQ(box.Text(), "9999");
    box.Type(FormatBoxValue(SteppedValue(ParseLeadingNumber(box.Text()), -1, 1.0, -1), 4, -1));
    EXPECT_TRUE(box.entry.End(box, EntryEvent::Spin));
    EXPECT_DOUBLE_EQ(value->number.GetValue(), 9999e3);
    EXPECT_TRUE(box.IsRed());
    EXPECT_EQ(box.Text(), "9999");
    box.Type(FormatBoxValue(SteppedValue(ParseLeadingNumber(box.Text()), +1, 1.0, -1), 4, -1));
    EXPECT_TRUE(box.entry.End(box, EntryEvent::Spin));
    EXPECT_DOUBLE_EQ(value->number.GetValue(), 9998e3);
    EXPECT_FALSE(box.IsRed());
    EXPECT_EQ(box.Text(), "9998");
}

}  // namespace

namespace {

// A unit prefix typed after the number goes to the box's prefix field, and
// the number and the prefix reach the part together; a key the box cannot
// take is refused in red with a tip, never dropped for a different value.
TEST_F(NumberBoxCommitTest, APrefixTypedAfterTheNumberIsTakenWhole) {
    struct Case {
        const char32_t* keys;
        double ohms;       // the part's value afterwards
        const char* text;  // the value edit's text afterwards
        const char* prefix;
        int tip;           // the tip left showing (0 none; red with it)
    };
    const Case cases[] = {
        {U"1k", 1e3, "1.00", "k", 0},
        {U"1K", 1e3, "1.00", "k", 0},
        {U"4.7k", 4.7e3, "4.70", "k", 0},
        {U"10k", 10e3, "10.00", "k", 0},
        {U"2.2M", 2.2e6, "2.20", "M", 0},
        {U"220", 470, "220", "", 0},  // taken on Enter
        // Not a prefix: refused, the text stays as typed, nothing taken.
        {U"1x", 470, "1", "", kIdsValueBoxPrefixLetters},
        {U"1+", 470, "1", "", kIdsValueBoxPrefixLetters},
        // No number before the prefix.
        {U"k", 470, "470.0", "", kIdsValueBoxPrefixLetters},
        // A digit after a typed prefix would make 22 M of "2M2".
        {U"2M2", 2e6, "2.00", "M", kIdsValueBoxPrefixLast},
        {U"4k.7", 4e3, "4.00", "k", kIdsValueBoxPrefixLast},
    };
    for (const Case& c : cases) {
        std::string keys;
        for (const char32_t* k = c.keys; *k; ++k) keys += static_cast<char>(*k);
        SCOPED_TRACE(keys);
        value->number.SetMantissa(470, kPrefixNone);
        ResistorValueBox box(*resistor);
        box.TypeKeys(c.keys);
        EXPECT_DOUBLE_EQ(value->number.GetValue(), c.ohms);
        EXPECT_EQ(box.Text(), c.text);
        EXPECT_EQ(value->number.GetPrefixText(), c.prefix);
        EXPECT_EQ(box.tip, c.tip);
        EXPECT_EQ(box.IsRed(), c.tip != 0);
        // Enter takes what the box shows, the tip goes.
        if (IsCompleteNumberText(box.Text())) {
            EXPECT_TRUE(box.entry.End(box, EntryEvent::Enter));
            EXPECT_FALSE(box.IsRed());
            EXPECT_EQ(box.tip, 0);
        }
    }
}

// A box without a prefix field refuses every letter in red and says so.
TEST_F(NumberBoxCommitTest, ABoxWithoutAPrefixFieldRefusesALetterVisibly) {
    value->number.SetMantissa(470, kPrefixNone);
    ResistorValueBox box(*resistor);
    box.prefixField = false;
    box.TypeKeys(U"1k");
    EXPECT_EQ(box.Text(), "1");
    EXPECT_TRUE(box.IsRed());
    EXPECT_EQ(box.tip, kIdsValueBoxNoLetters);
    EXPECT_DOUBLE_EQ(value->number.GetValue(), 470);
    // The next key takes the red and the tip away.
    box.TypeKeys(U"0");
    EXPECT_FALSE(box.IsRed());
    EXPECT_EQ(box.tip, 0);
    // Escape after a refused key puts back what was shown, black.
    box.TypeKeys(U"5q");
    EXPECT_TRUE(box.IsRed());
    EXPECT_TRUE(box.entry.End(box, EntryEvent::Escape));
    EXPECT_FALSE(box.IsRed());
    EXPECT_EQ(box.tip, 0);
    EXPECT_EQ(box.Text(), "470.0");
}

// The prefix typed after a number reaches the part even where the old
// number with the new prefix lies out of range: 9000 Ω typed over as
// 4.7 M is 4.7 MΩ, not 4.7 Ω.
TEST_F(NumberBoxCommitTest, ANewPrefixAndNumberAreTakenTogether) {
    value->number.SetMantissa(9000, kPrefixNone);
    ResistorValueBox box(*resistor);
    box.TypeKeys(U"4.7M");
    EXPECT_FALSE(box.IsRed());
    EXPECT_FALSE(box.page.prefixRed[kValueBox]);
    EXPECT_DOUBLE_EQ(value->number.GetValue(), 4.7e6);
    EXPECT_EQ(value->number.GetPrefixText(), "M");

    // A prefix beyond the resistance's range is refused with the number
    // typed before it: the part keeps 9000 Ω, never 4.7 Ω.
    value->number.SetMantissa(9000, kPrefixNone);
    ResistorValueBox beyond(*resistor);
    beyond.TypeKeys(U"4.7G");
    EXPECT_DOUBLE_EQ(value->number.GetValue(), 9000);
    EXPECT_TRUE(beyond.page.prefixRed[kValueBox]);
    EXPECT_TRUE(beyond.IsRed());
}

}  // namespace
