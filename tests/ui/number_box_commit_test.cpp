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

    FakePropertyPage page;
    NumberBoxEntry entry;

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
