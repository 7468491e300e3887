// The two-exit blocks that test variables: the comparison without sign, the
// bit test with its mask, captions, BASIC lines, the pages and stored forms.
#include <string>

#include "../support/core/fake_property_page.h"
#include "flowchart_fixture.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_variable_tests.h"

namespace {

using namespace flowchart_test;

// Fixture for the comparison and bit-test blocks. A test sets a block's public fields, gives x a
// value through the head, calls Execute and reads back status and exitTaken. The BASIC, page and
// storage tests drive the same fields by other ways in. Run-time variables and BASIC symbols are
// separate: x exists here for Execute, yet a BASIC line refuses it until DeclareSymbols names it.
class FlowVariableTestsTest : public HeadedFlowchartTest {
protected:
    // The base set-up has to run first, because the next statement already uses head.
    void SetUp() override {
        HeadedFlowchartTest::SetUp();
        head->AddVariable("x");
    }
};

TEST_F(FlowVariableTestsTest, AComparisonIsUnsignedAndTruncatesItsConstant) {
    auto* check = Block(new CFlowCheckVar);
    struct Case {
        int x;
        int op;
        double constant;
        int exit;  // orientation 0: 1 when true
    };
    // By these rows, op 0 is equal, 3 less than, 4 at most and 5 unequal, while 1 and 2 hold for a
    // larger x. Read without sign, -2 is 4294967294, which lies above 254, and -10 is 4294967286,
    // so "at most 65535" fails and exit 2 is taken.
    const Case cases[] = {
        {-2, 1, 254, 1},   // the overflow mark is above every constant
        {-10, 4, 65535, 2},
        {3, 0, 3.7, 1},    // 3.7 compares as 3
        {4, 2, 3.7, 1},
        {2, 3, 3, 1},
        {3, 5, 3, 2},
        {0, 4, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " op " << c.op << " " << c.constant);
        head->SetVariable("x", c.x);
        check->operatorIndex = c.op;
        check->value.SetMantissa(c.constant, 4);
        // Cleared before each run so that an exit left by the previous case cannot pass for this
        // one.
        check->exitTaken = 0;
        check->Execute();
        EXPECT_EQ(check->status, kFlowOk);
        EXPECT_EQ(check->exitTaken, c.exit);
    }
    // Against another variable, and the missing ones.
    check->compareWithVariable = 1;
    // No variable answers to "Limit" yet, so the run ends with a status. Once "limit" is added the
    // same text finds it, so the lookup ignores case.
    check->compareText = "Limit";
    check->Execute();
    EXPECT_EQ(check->status, kFlowVariableWithoutValue);
    head->AddVariable("limit");
    head->SetVariable("limit", 0);
    head->SetVariable("x", 5);
    check->operatorIndex = 1;
    // With orientation 1 a true result leaves by exit 2: 5 against 0 holds for operator 1, which
    // would be exit 1 at orientation 0.
    check->orientation = 1;
    check->Execute();
    EXPECT_EQ(check->status, kFlowOk);
    EXPECT_EQ(check->exitTaken, 2);
    check->name = "y";
    // The last run left 2 here. Setting 1 and finding 1 afterwards shows that a run without its
    // variable leaves the exit alone.
    check->exitTaken = 1;
    check->Execute();
    EXPECT_EQ(check->status, kFlowVariableWithoutValue);
    EXPECT_EQ(check->exitTaken, 1);
}

TEST_F(FlowVariableTestsTest, ABitTest) {
    auto* test = Block(new CFlowTestBit);
    struct Case {
        int x;
        int bit;
        int onState;
        int exit;
    };
    // 8 is binary 1000, so bit 3 is set and bit 2 is clear. Exit 1 means the bit matches onState,
    // exit 2 that it does not. The mark -2 is tested as its two's complement pattern, ...11111110,
    // where bit 7 is set.
    const Case cases[] = {{8, 3, 1, 1}, {8, 3, 0, 2}, {8, 2, 1, 2}, {8, 2, 0, 1}, {-2, 7, 1, 1}, {255, 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " bit " << c.bit);
        head->SetVariable("x", c.x);
        test->bitNumber.SetMantissa(c.bit, 4);
        test->onState = c.onState;
        test->Execute();
        EXPECT_EQ(test->status, kFlowOk);
        EXPECT_EQ(test->exitTaken, c.exit);
    }
    test->name = "missing";
    test->Execute();
    EXPECT_EQ(test->status, kFlowVariableWithoutValue);
}

TEST_F(FlowVariableTestsTest, BasicLinesAndTheBitDeclaration) {
    auto* check = Block(new CFlowCheckVar);
    auto* test = Block(new CFlowTestBit);
    test->bitNumber.SetMantissa(3, 4);
    int error = 0;
    // x has a run-time value but no declared symbol. The comparison still returns its opening "if
    // ", the bit test returns nothing, and both report the same code.
    EXPECT_EQ(check->GetBasicLines(error, head), "if ");
    EXPECT_EQ(error, 1025);
    EXPECT_EQ(test->GetBasicLines(error, head), "");
    EXPECT_EQ(error, 1025);
    head->DeclareSymbols("x", 1);
    check->value.SetMantissa(3.7, 4);
    check->operatorText = " >= ";
    EXPECT_EQ(check->GetBasicLines(error, head), "if x >= 3 then ");
    EXPECT_EQ(error, 0);
    check->compareWithVariable = 1;
    // x is declared but "top" is not, so the second operand is checked as well as the first.
    check->compareText = "top";
    check->GetBasicLines(error, head);
    EXPECT_EQ(error, 1025);
    // The mask is 1 shifted left by the bit number: bit 3 gives %00001000. The call also puts
    // error back to 0 after the failure just before it.
    EXPECT_EQ(test->GetBasicLines(error, head), "let bit = x & %00001000\n             if bit > 0 then ");
    EXPECT_EQ(error, 0);
    test->onState = 0;
    test->bitNumber.SetMantissa(0, 4);
    EXPECT_EQ(test->GetBasicLines(error, head), "let bit = x & %00000001\n             if bit = 0 then ");
    int kind = 0;
    EXPECT_EQ(test->GetBasicDeclarations(kind, head), "bit");
    EXPECT_EQ(kind, 1);
}

TEST_F(FlowVariableTestsTest, CaptionsAndPages) {
    auto* check = Block(new CFlowCheckVar);
    check->CreateDefaultChildren();
    check->value.SetMantissa(3.7, 4);
    check->UpdateCaption();
    EXPECT_EQ(check->caption, "x = 3 ?");
    // UpdateCaption changes the stored constant too: 3.7 is cut to 3, so the caption and the value
    // agree.
    EXPECT_DOUBLE_EQ(check->value.GetValue(), 3.0);

    design->chipSettingFirst = 255;
    FakePropertyPage page;
    for (int id : {kCheckVarOperatorCombo, kCheckVarNameBox, kCheckVarValueBox}) page.AddControl(id);
    check->InitPropertyPage(&page);
    EXPECT_EQ(page.controls[kCheckVarOperatorCombo].items.size(), 6u);
    // With saving false the block fills the page, with saving true it reads the page. Filling
    // first means that later only the boxes changed by the test differ from the block.
    page.saving = false;
    check->DoPropertyExchange(page);
    page.saving = true;
    page.text[kCheckVarOperatorCombo] = " <> ";
    // A name typed in the value box turns the comparison into one with a variable. The number
    // typed further down turns it back.
    page.text[kCheckVarValueBox] = "level";
    check->DoPropertyExchange(page);
    EXPECT_EQ(check->operatorIndex, 5);
    EXPECT_EQ(check->compareWithVariable, 1);
    EXPECT_EQ(check->caption, "x <> level ?");
    page.text[kCheckVarValueBox] = "300";  // the page stops at 254
    check->DoPropertyExchange(page);
    EXPECT_TRUE(page.red[kCheckVarValueBox]);
    EXPECT_EQ(check->compareWithVariable, 0);
    EXPECT_EQ(check->caption, "x <> 254 ?");
    EXPECT_EQ(check->GetEditDecimals(kCheckVarValueBox), 0);

    auto* test = Block(new CFlowTestBit);
    test->CreateDefaultChildren();
    test->UpdateCaption();
    // The block holds two wordings, a short one in text and a longer one in caption.
    EXPECT_EQ(test->text, "x : bit0 On?");
    EXPECT_EQ(test->caption, "x has bit 0 On ?");
    FakePropertyPage bits;
    for (int id : {kTestBitNameBox, kTestBitBitCombo, kTestBitStateCombo}) bits.AddControl(id);
    test->InitPropertyPage(&bits);
    EXPECT_EQ(bits.controls[kTestBitBitCombo].items.size(), 8u);
    bits.saving = false;
    test->DoPropertyExchange(bits);
    // Name and state changed together: only the name is taken.
    bits.saving = true;
    bits.text[kTestBitNameBox] = "flags";
    bits.text[kTestBitStateCombo] = "Off";
    test->DoPropertyExchange(bits);
    EXPECT_EQ(test->name, "flags");
    EXPECT_EQ(test->onState, 1);
    // The page texts are the same as before. The name now agrees with the block, so this second
    // exchange gets as far as the state.
    test->DoPropertyExchange(bits);
    EXPECT_EQ(test->onState, 0);
    bits.text[kTestBitBitCombo] = "5";
    test->DoPropertyExchange(bits);
    EXPECT_DOUBLE_EQ(test->bitNumber.GetValue(), 5.0);
    EXPECT_EQ(test->caption, "flags has bit 5 Off ?");
}

TEST_F(FlowVariableTestsTest, StoredForms) {
    auto* check = Block(new CFlowCheckVar);
    // Only the edit copies are filled in here, yet name and compareText come back with these
    // values, so the copies are what is stored.
    check->editName = "count";
    check->editCompareText = "top";
    check->compareWithVariable = 1;
    check->operatorIndex = 3;
    check->operatorText = " < ";
    check->orientation = 2;
    auto* test = Block(new CFlowTestBit);
    test->name = "flags";
    test->bitNumber.SetMantissa(6, 4);
    test->onState = 0;
    test->stateText = "Off";
    // The pointers found below point into loaded, so it has to outlive them.
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    auto* c = Find<CFlowCheckVar>(*loaded);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "count");
    EXPECT_EQ(c->compareText, "top");
    EXPECT_EQ(c->editCompareText, "top");
    EXPECT_EQ(c->operatorIndex, 3);
    EXPECT_EQ(c->orientation, 2);
    auto* t = Find<CFlowTestBit>(*loaded);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "flags");
    EXPECT_DOUBLE_EQ(t->bitNumber.GetValue(), 6.0);
    EXPECT_EQ(t->onState, 0);
    EXPECT_EQ(t->stateText, "Off");
}

}  // namespace
