// The variable blocks: the arithmetic of an assignment with its range marks,
// add-one, the analog read, captions, BASIC lines with their codes,
// declarations, the page and the stored forms.
#include <cmath>
#include <limits>
#include <string>

#include "../support/core/fake_cmd_ui.h"
#include "../support/core/fake_property_page.h"
#include "flowchart_fixture.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_decision.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_variables.h"

namespace {

using namespace flowchart_test;

// Fixture for the assignment, add-one and analog-read blocks. Assignment builds a ready block from
// three texts; a test then runs it, asks for its BASIC line or exchanges it with a fake page.
// Results go into the head's variable table, where a result above the range is stored as -2 and
// one below zero as -10. The range comes from design->chipSettingFirst, so it has to be set before
// the block executes.
class FlowVariablesTest : public HeadedFlowchartTest {
protected:
    // x = a op b, each a number or (when it names one) a variable.
    CFlowVariable* Assignment(const std::string& a, const char* op, const std::string& b) {
        auto* v = Block(new CFlowVariable);
        // The text goes into the field in either case, but the number is set only when the text is
        // no variable name. "count" therefore leaves the CNumber as the block made it.
        auto operand = [](const std::string& text, CNumber& number, std::string& field, int32_t& isVariable) {
            isVariable = IsNameText(text) ? 1 : 0;
            field = text;
            if (!isVariable) number.SetMantissa(std::atof(text.c_str()), 4);
        };
        // The order matters: ParseOldCaption(3) follows the operator text, and noOperator is read
        // right after it to decide whether b is used at all. The operands are in place before the
        // last call. The target is not set here, so the block keeps its default name x.
        operand(a, v->value, v->firstOperand, v->firstIsVariable);
        v->operatorText = op;
        v->ParseOldCaption(3);
        if (!v->noOperator) operand(b, v->secondValue, v->secondOperand, v->secondIsVariable);
        v->ParseOldCaption(1);
        return v;
    }
};

TEST_F(FlowVariablesTest, ArithmeticWithItsRangeMarks) {
    struct Case {
        int range;
        const char* a;
        const char* op;
        const char* b;
        int value;
        int status;
    };
    // Quotients round to the nearest whole number with halves going up: 7 / 2 is 3.5 and gives 4,
    // 1 / 3 gives 0, 2 / 3 gives 1. The range itself is still allowed, as 15 * 17 = 255 shows,
    // while 200 + 100 = 300 is marked -2 under 255 and kept under 65535. Division by zero is
    // marked as too large.
    const Case cases[] = {
        {255, "7", " / ", "2", 4, kFlowOk},
        {255, "5", " / ", "2", 3, kFlowOk},
        {255, "1", " / ", "3", 0, kFlowOk},
        {255, "2", " / ", "3", 1, kFlowOk},
        {255, "5", " / ", "0", -2, kFlowVariableOutOfRange},
        {255, "3", " - ", "5", -10, kFlowVariableOutOfRange},
        {255, "200", " + ", "100", -2, kFlowVariableOutOfRange},
        {65535, "200", " + ", "100", 300, kFlowOk},
        {255, "255", " ", "0", 255, kFlowOk},
        {255, "15", " * ", "17", 255, kFlowOk},
        {255, "0", " - ", "0", 0, kFlowOk},
        // 65535 squared wraps to a negative 32-bit number.
        {65535, "65535", " * ", "65535", -10, kFlowVariableOutOfRange},
        // Quotients of operands past 2^24 are exact: single precision
        // would make 33554433 / 2 the even 16777216.
        {std::numeric_limits<int>::max(), "33554433", " / ", "2", 16777217, kFlowOk},
        {std::numeric_limits<int>::max(), "50000001", " / ", "10", 5000000, kFlowOk},
        {std::numeric_limits<int>::max(), "50000005", " / ", "10", 5000001, kFlowOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << c.op << c.b << " range " << c.range);
        design->chipSettingFirst = c.range;
        // Clears x from the previous case, so the value read below comes from this block's run.
        head->ResetVariables();
        CFlowVariable* v = Assignment(c.a, c.op, c.b);
        v->Execute();
        EXPECT_EQ(v->status, c.status);
        EXPECT_EQ(head->FindVariableValue("x"), c.value);
    }
}

TEST_F(FlowVariablesTest, ArithmeticWrapsAndRoundsAsThirtyTwoBitNumbers) {
    struct Case {
        int32_t a;
        int op;
        int32_t b;
        int64_t result;
    };
    const int32_t big = std::numeric_limits<int32_t>::max();
    // The operator indices are 0 add, 1 subtract, 2 multiply, 3 divide. Sums and products wrap at
    // 32 bits: 65535 * 65535 is 4294836225, and less 4294967296 that is -131071. Halves round away
    // from zero: -7 / 2 is -3.5 and gives -4, while -2 / -4 is 0.5 and gives 1. Dividing by zero
    // returns the range plus one, which a range check then sees as too large.
    const Case cases[] = {
        {big, 0, 1, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<int32_t>::min(), 1, 1, big},
        {65535, 2, 65535, -131071},
        {-7, 3, 2, -4},
        {7, 3, -2, -4},
        {-2, 3, -4, 1},
        {9, 3, 0, 256},  // range 255 + 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " op " << c.op << " " << c.b);
        EXPECT_EQ(ApplyArithmetic(c.a, c.op, c.b, 255), c.result);
    }
}

TEST_F(FlowVariablesTest, OperandVariablesTheTargetAsItsOwnOperandAndABadExpression) {
    // x is its own operand before it exists. The run must fail without creating x as a side
    // effect, otherwise the next run would find a value that was not assigned.
    CFlowVariable* self = Assignment("x", " + ", "1");
    self->Execute();
    EXPECT_EQ(self->status, kFlowVariableWithoutValue);
    EXPECT_FALSE(head->HasVariable("x"));

    // Stored as "Count" and looked up as "count": operand names are matched ignoring case, and 41
    // + 1 gives 42.
    head->AddVariable("Count");
    head->SetVariable("Count", 41);
    CFlowVariable* v = Assignment("count", " + ", "1");
    v->Execute();
    EXPECT_EQ(v->status, kFlowOk);
    EXPECT_EQ(head->FindVariableValue("x"), 42);

    // x = x + 1 once x exists.
    self->Execute();
    EXPECT_EQ(self->status, kFlowOk);
    EXPECT_EQ(head->FindVariableValue("x"), 43);

    // A blank variable name: the evaluation runs, the status says bad
    // expression.
    CFlowVariable* blank = Assignment("count", " ", "");
    // Built as a plain copy of a variable and then emptied by hand. ParseOldCaption(2) turns the
    // empty operand into a single space and marks the block incomplete, which Execute reports. The
    // target y is created all the same, unlike the failed self-reference above.
    blank->name = "y";
    blank->firstOperand = "";
    blank->ParseOldCaption(2);
    EXPECT_EQ(blank->firstOperand, " ");
    EXPECT_EQ(blank->incomplete, 1);
    blank->Execute();
    EXPECT_EQ(blank->status, kFlowBadExpression);
    EXPECT_TRUE(head->HasVariable("y"));

    // Without a head nothing happens.
    auto* loose = Add(new CFlowVariable);
    loose->Execute();
    EXPECT_EQ(loose->status, kFlowOk);
}

TEST_F(FlowVariablesTest, AddOne) {
    auto* inc = Block(new CFlowIncrement);
    // Add-one does not create its variable. Without x it reports the lack of a value, whereas an
    // assignment creates its target.
    inc->Execute();
    EXPECT_EQ(inc->status, kFlowVariableWithoutValue);
    head->AddVariable("x");
    struct Case {
        int before;
        int after;
        int status;
    };
    // The marks are counted up like ordinary numbers, so -2 becomes -1 with a good status; only
    // the upper end is tested. 255 + 1 = 256 passes the range and is stored as -2. The range is
    // not set in this test, so these rows rely on the design's default being 255.
    const Case cases[] = {{-2, -1, kFlowOk}, {0, 1, kFlowOk}, {254, 255, kFlowOk}, {255, -2, kFlowVariableOutOfRange}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        head->SetVariable("x", c.before);
        inc->Execute();
        EXPECT_EQ(inc->status, c.status);
        EXPECT_EQ(head->FindVariableValue("x"), c.after);
    }
}

TEST_F(FlowVariablesTest, AnalogReadWithAndWithoutChip) {
    auto* read = Block(new CFlowXanal);
    read->name = "level";
    // A head with no chip bound to it is not an error: the read succeeds, creates the variable and
    // stores 0.
    read->Execute();
    EXPECT_EQ(read->status, kFlowOk);
    EXPECT_TRUE(head->HasVariable("level"));
    EXPECT_EQ(head->FindVariableValue("level"), 0);

    auto* chip = new KX_CHIP::CChip;
    chip->typeName = "PICAXE28";
    // The chip is tied to the flowchart by name, so its flowchartName has to equal the head's name
    // for the read to find it.
    Add(chip)->flowchartName = head->name;
    chip->GetModel()->SetPortValue("a_Input2", 200);
    struct Case {
        const char* label;
        int range;
        int status;
        int stored;
    };
    // A reading above the range is reported but still stored as read: 200 under range 100 stays
    // 200 and is not replaced by -2. A digital label or an unknown input stores nothing, so level
    // keeps the 200 of the earlier rows. The order of the rows therefore matters.
    const Case cases[] = {
        {"a_Input2", 255, kFlowOk, 200},
        {"a_Input2", 100, kFlowVariableOutOfRange, 200},
        {"Input1", 255, kFlowPortIsDigital, 200},
        {"a_Input9", 255, kFlowInputNotFound, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        design->chipSettingFirst = c.range;
        read->inputLabel = c.label;
        read->Execute();
        EXPECT_EQ(read->status, c.status);
        EXPECT_EQ(head->FindVariableValue("level"), c.stored);
    }
    // With no start at all the status differs from that of the chipless head above, which read 0
    // and reported success.
    read->SetStart(nullptr);
    read->Execute();
    EXPECT_EQ(read->status, kFlowNoMicrocontroller);
}

TEST_F(FlowVariablesTest, AnalogChannelTexts) {
    struct Case {
        int index;
        const char* label;
        const char* channel;
    };
    // At index 10 the label "x" holds no number, so the channel is the index. At 50 and 51 the
    // label decides: "a_Input7" gives 7, and a label without the "a_Input" form falls back to 0.
    const Case cases[] = {{0, "a_Input0", "0"}, {3, "a_Input3", "3"},  {10, "x", "10"},
                          {50, "a_Input7", "7"}, {51, "Input0", "0"}, {51, "Sensor", "0"}};
    for (const Case& c : cases) EXPECT_EQ(AnalogChannelText(c.index, c.label), c.channel) << c.label;
}

TEST_F(FlowVariablesTest, BasicLinesWarningsAndDeclarations) {
    CFlowVariable* v = Assignment("count", " * ", "3");
    // Starts at a value that no check here looks for, so the code seen afterwards must have been
    // written by the call.
    int error = -1;
    EXPECT_EQ(v->GetBasicLines(error, head), "");
    EXPECT_EQ(error, kBasicVariableWithoutValue);
    head->DeclareSymbols("count", 1);
    v->UpdateCaption();
    EXPECT_EQ(v->GetBasicLines(error, head), "let x = count * 3\n");
    EXPECT_EQ(error, 0);
    int kind = 0;
    EXPECT_EQ(v->GetBasicDeclarations(kind, head), "x");
    EXPECT_EQ(kind, 1);

    // These names are refused as targets exactly as spelled. The comparison minds case: "data" is
    // refused, and "Data" passes a little further down.
    for (const char* internal : {"data", "main", "analog", "ADD16", "alloc"}) {
        v->name = internal;
        v->UpdateCaption();
        v->GetBasicLines(error, head);
        EXPECT_EQ(error, kBasicInternalName) << internal;
    }
    v->name = "Data";
    v->GetBasicLines(error, head);
    EXPECT_EQ(error, 0);

    auto* inc = Block(new CFlowIncrement);
    inc->name = "n";
    EXPECT_EQ(inc->GetBasicLines(error, head), "");
    EXPECT_EQ(error, kBasicVariableWithoutValue);
    // Declared after count, n takes the second byte variable: count is b0 and n is b1. x does not
    // appear in the head's declarations, because GetBasicDeclarations only hands its name back to
    // the caller.
    head->DeclareSymbols("n", 1);
    EXPECT_EQ(inc->GetBasicLines(error, head), "let n = n + 1\n");
    EXPECT_EQ(error, 0);

    auto* read = Block(new CFlowXanal);
    read->inputLabel = "a_Input3";
    // The channel comes from the end of the label, 3 for "a_Input3". The line is produced in full
    // even when an error code comes with it, so a caller has to look at the code and not at
    // whether the text is empty.
    EXPECT_EQ(read->GetBasicLines(error, head), "readADC 3, x\n");
    EXPECT_EQ(error, 1013);  // the default class, "18 pin PIC", has no analog inputs
    // The chip package alone decides here: the same block and the same line are accepted once the
    // package is "Generic".
    design->chipPackage = "Generic";
    EXPECT_EQ(read->GetBasicLines(error, head), "readADC 3, x\n");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(read->GetBasicDeclarations(kind, head), "x");
    EXPECT_EQ(kind, 1);

    // The declarations the blocks hand on: byte variables in order.
    EXPECT_EQ(head->declarations, "symbol count = b0\nsymbol n = b1\n");
}

TEST_F(FlowVariablesTest, CaptionsShowWholeNumbersAndNames) {
    CFlowVariable* v = Assignment("count", " + ", "1.7");
    v->CreateDefaultChildren();
    v->name = "count";
    v->UpdateCaption();
    EXPECT_EQ(v->caption, "count = count + 1");
    // The caption call cuts the stored operand as well, 1.7 to 1, so what is shown is also what is
    // calculated.
    EXPECT_DOUBLE_EQ(v->secondValue.GetValue(), 1.0);
    CFlowVariable* plain = Assignment("0", " ", "");
    plain->CreateDefaultChildren();
    plain->UpdateCaption();
    EXPECT_EQ(plain->caption, "x = 0");

    auto* inc = Block(new CFlowIncrement);
    inc->CreateDefaultChildren();
    inc->UpdateCaption();
    EXPECT_EQ(inc->text, "Add one to x");
    // The long name stays whole in caption; only text, the wording drawn in the block, is cut and
    // ended with two dots.
    inc->name = "anextraordinarilylongcountername";
    inc->UpdateCaption();
    EXPECT_EQ(inc->caption, "Add one to anextraordinarilylongcountername");
    EXPECT_EQ(inc->text.substr(inc->text.size() - 2), "..");

    auto* read = Block(new CFlowXanal);
    read->CreateDefaultChildren();
    read->name = "level";
    read->UpdateCaption();
    EXPECT_EQ(read->caption, "level = a_Input0");
}

TEST_F(FlowVariablesTest, ThePageTakesNamesAndNumbersInItsOrder) {
    auto* v = Block(new CFlowVariable);
    v->CreateDefaultChildren();
    design->chipSettingFirst = 255;
    FakePropertyPage page;
    for (int id : {kVariableNameBox, kVariableOperatorCombo, kVariableFirstBox, kVariableSecondBox}) page.AddControl(id);
    v->InitPropertyPage(&page);
    EXPECT_EQ(page.controls[kVariableOperatorCombo].items.size(), 5u);
    page.saving = false;
    v->DoPropertyExchange(page);
    EXPECT_EQ(page.text[kVariableNameBox], "x");
    FakeCmdUI second(kVariableSecondBox);
    v->OnUpdatePropertyControl(second);
    // A new block has no operator, so the second operand box is disabled. It is enabled once an
    // operator has been taken from the page, as checked below.
    EXPECT_EQ(second.enabled, 0);

    page.saving = true;
    // All four boxes change before a single exchange and all four are taken. The same word as
    // target and operand is allowed, and it makes the first operand a variable.
    page.text[kVariableNameBox] = "total";
    page.text[kVariableFirstBox] = "total";
    page.text[kVariableOperatorCombo] = " + ";
    page.text[kVariableSecondBox] = "12";
    v->DoPropertyExchange(page);
    EXPECT_EQ(v->name, "total");
    EXPECT_EQ(v->firstIsVariable, 1);
    EXPECT_EQ(v->noOperator, 0);
    EXPECT_EQ(v->secondIsVariable, 0);
    EXPECT_EQ(v->caption, "total = total + 12");
    v->OnUpdatePropertyControl(second);
    EXPECT_EQ(second.enabled, 1);

    // The page stops at the range less one.
    page.text[kVariableSecondBox] = "255";
    v->DoPropertyExchange(page);
    // 255 is above the page's top of 254, so the box turns red and the block holds 254. The number
    // is cut back, not refused.
    EXPECT_TRUE(page.red[kVariableSecondBox]);
    EXPECT_EQ(v->caption, "total = total + 254");
}

// The analog-read page takes a typed name only when it is a variable name;
// a refused one stays in the box, red, and never reaches the caption or the
// program.
TEST_F(FlowVariablesTest, TheAnalogReadPageRefusesWhatIsNoVariableName) {
    auto* read = Block(new CFlowXanal);
    read->CreateDefaultChildren();
    read->name = "level";
    FakePropertyPage page;
    for (int id : {kAnalogReadInputCombo, kAnalogReadNameBox}) page.AddControl(id);
    read->InitPropertyPage(&page);
    page.saving = false;
    read->DoPropertyExchange(page);
    EXPECT_EQ(page.text[kAnalogReadNameBox], "level");
    struct Case {
        const char* typed;
        const char* name;  // the block's name afterwards
        bool red;
    };
    // One block runs through all rows, so a refused text leaves the name of the last accepted row:
    // "9" comes after "depth" and leaves "depth". Names with a leading digit, a space, an operator
    // sign or no characters at all are refused.
    const Case cases[] = {
        {"2x", "level", true}, {"a b", "level", true}, {"", "level", true},
        {"x+1", "level", true}, {"depth", "depth", false}, {"9", "depth", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        page.saving = true;
        page.text[kAnalogReadNameBox] = c.typed;
        read->DoPropertyExchange(page);
        EXPECT_EQ(read->name, c.name);
        EXPECT_EQ(page.red[kAnalogReadNameBox], c.red);
        EXPECT_EQ(read->caption, std::string(c.name) + " = a_Input0");
        int error = 0;
        // Called without a head on purpose: this check is about the name at the end of the line,
        // so the error code is not looked at.
        const std::string line = read->GetBasicLines(error, nullptr);
        const std::string end = ", " + std::string(c.name) + "\n";
        // Guards the subtraction in the next check. The sizes are unsigned, so a line shorter than
        // end would wrap to a huge offset and substr would throw.
        ASSERT_GE(line.size(), end.size()) << line;
        EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
        // Written back, the box keeps what was typed.
        page.saving = false;
        read->DoPropertyExchange(page);
        EXPECT_EQ(page.text[kAnalogReadNameBox], c.typed);
    }
    // Opened again, the page starts from the block's name.
    read->InitPropertyPage(&page);
    // InitPropertyPage alone replaces the refused "9" that was still in the box, without an
    // exchange.
    EXPECT_EQ(page.text[kAnalogReadNameBox], "depth");
    // A name stored by an older program loads as it is.
    read->name = "2x";
    // Loading does not apply the page's check on names, so a design holding such a name keeps it
    // through a save and a load.
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    auto* lr = Find<CFlowXanal>(*loaded);
    ASSERT_NE(lr, nullptr);
    EXPECT_EQ(lr->name, "2x");
}

TEST_F(FlowVariablesTest, StoredFormsRoundTrip) {
    CFlowVariable* v = Assignment("count", " - ", "9");
    // The page's copies are what is stored.
    v->editName = "rest";
    // No page has run in this test, so the edit copies are filled by hand. Without these two lines
    // the operands given to Assignment would not be what gets stored.
    v->editFirstOperand = v->firstOperand;
    v->editSecondOperand = v->secondOperand;
    auto* read = Block(new CFlowXanal);
    read->inputLabel = "a_Input2";
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    auto* lv = Find<CFlowVariable>(*loaded);
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(lv->name, "rest");
    EXPECT_EQ(lv->editName, "rest");
    EXPECT_EQ(lv->firstOperand, "count");
    EXPECT_EQ(lv->firstIsVariable, 1);
    // Index 1 is subtraction, the same numbering that ApplyArithmetic takes.
    EXPECT_EQ(lv->arithmeticIndex, 1);
    EXPECT_EQ(lv->noOperator, 0);
    EXPECT_DOUBLE_EQ(lv->secondValue.GetValue(), 9.0);
    auto* lr = Find<CFlowXanal>(*loaded);
    ASSERT_NE(lr, nullptr);
    EXPECT_EQ(lr->inputLabel, "a_Input2");
}

}  // namespace
