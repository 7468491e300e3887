// The block base: status messages and the error blink, the name, number
// and name-or-number checks, the port-name lists, the terminal queries and
// the stamp's pulse protocol.
#include "core/solver/matrix.h"
#include "flowchart_fixture.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_start.h"

namespace {

using namespace flowchart_test;

class FlowObjectTest : public FlowchartTest {};

// A block whose action fails as a call of its own subroutine does.
class FailingWait : public CFlowWait {
public:
    // Leaves only the failure code behind. The inherited step code has to turn that code into the
    // blink and the status message.
    void Execute() override { status = kFlowCallsOwnSubroutine; }
};

// The input is high in step 0 alone, yet the blink runs on, because the block stays active and
// nothing here clears its status. One cycle is twelve steps, so 24 steps compare two full cycles
// and catch a drift in the period.
TEST_F(FlowObjectTest, AFailedBlockBlinksFiveStepsInErrorAndSevenIdleAndNeverPulses) {
    design->sampleRate = 5.0;
    auto* head = Add(new CFlowStart);
    auto* block = Add(new FailingWait);
    // The error needs a head to be shown. Without this call the same failure stays dark, as
    // ABlockNoHeadReachedShowsNoError checks.
    block->SetStart(head);
    std::vector<int> states;
    for (int step = 0; step < 24; ++step) {
        StepWithInput(*block, step == 0 ? 1.0 : 0.0);
        states.push_back(block->displayState);
        EXPECT_EQ(block->done, 0);
    }
    const std::vector<int> cycle = {2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0};
    std::vector<int> expected = cycle;
    expected.insert(expected.end(), cycle.begin(), cycle.end());
    EXPECT_EQ(states, expected);
    EXPECT_EQ(block->active, 1);
    EXPECT_EQ(block->errorShown, 1);
    // The message goes to the status bar every step.
    ASSERT_EQ(ui.status.size(), 24u);
    for (const std::string& s : ui.status) EXPECT_EQ(s, "Error: Cannot call own subroutine");
    EXPECT_TRUE(block->HasInfoAt(0, 0));

    // Shown, the error holds back the pulse even with done set.
    block->done = 1;
    CMatrix m;
    // The input terminal sits on node 1 and the exit on node 2, with node 0 as the return of the
    // load, so Allocate(3) covers nodes 0 to 2.
    block->GetTerminal(0)->node = 1;
    block->GetTerminal(1)->node = 2;
    ASSERT_TRUE(m.Allocate(3));
    // Clears the matrix and stamps the load and the block afresh, so that a change of errorShown
    // between two calls shows in the value of node 2.
    auto solve = [&] {
        m.Clear();
        m.AddConductance(1.0, TerminalRef::At(2), TerminalRef::At(0));  // the next block's input
        block->Stamp(m);
        m.Solve();
        return m.GetValue(2);
    };
    // The same stamps go in once before BuildLinkForest, so that the forest is built over the
    // connections solve() fills again later. Keep the two stamp lists alike.
    m.AddConductance(1.0, TerminalRef::At(2), TerminalRef::At(0));
    block->Stamp(m);
    m.BuildLinkForest();
    EXPECT_NEAR(solve(), 2e-5, 1e-9);
    // done is still 1, so the rise from 2e-5 to 5.0 at the exit comes from errorShown alone.
    block->errorShown = 0;
    EXPECT_NEAR(solve(), 5.0, 1e-4);
}

// Execute runs and leaves its code in status, but with no head set neither the display nor the
// status bar reports it. Eight steps are more than the five error steps that open a blink cycle.
TEST_F(FlowObjectTest, ABlockNoHeadReachedShowsNoError) {
    design->sampleRate = 5.0;
    auto* block = Add(new FailingWait);
    for (int step = 0; step < 8; ++step) StepWithInput(*block, step == 0 ? 1.0 : 0.0);
    EXPECT_EQ(block->status, kFlowCallsOwnSubroutine);
    EXPECT_EQ(block->errorShown, 0);
    EXPECT_EQ(block->displayState, kFlowIdle);
    EXPECT_TRUE(ui.status.empty());
}

// Code 0 has a message of its own, so it must not be used to mean success; -1 gives the empty
// text. Codes 3 and 4 share one text, and 5 shows that a code without a message yields an empty
// string.
TEST_F(FlowObjectTest, StatusMessages) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {-1, ""},
        {0, "Error: This flowchart name already exists"},
        {3, "Error: Element not connected"},
        {4, "Error: Element not connected"},
        {128, "Error: Variable outside range (to change range select 'Space', then 'Flowchart properties')"},
        {2048, "Error: Too many variables"},
        {6045, "No receive present"},
        {10192, "Error: Bad expression"},
        {5, ""},
    };
    auto* block = Add(new CFlowWait);
    for (const Case& c : cases) {
        block->status = c.code;
        EXPECT_EQ(block->GetStatusText(), c.text) << c.code;
    }
}

TEST_F(FlowObjectTest, NameChecks) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case names[] = {{"Flowchart 1", false}, {"Motor_A", true}, {"abc", true}, {"3way", false},
                          {"a.b", false},         {"x=1", false},    {"", false},   {"tab\there", false},
                          {"a|b", false},         {"n'", false}};
    for (const Case& c : names) EXPECT_EQ(IsValidFlowName(c.text), c.valid) << c.text;
    const Case numbers[] = {{"7", true},      {"-12.5", true}, {"+.5", true}, {"5.", true}, {"-.", true},
                            {"x", false},     {"1.2.3", false}, {"--5", false}, {".", false}, {"1e3", false},
                            {"", false},      {"-", false}};
    for (const Case& c : numbers) EXPECT_EQ(IsValidNumber(c.text), c.valid) << c.text;
    // Blanks and tabs in front are skipped before the text is judged: "  \tcount" passes while "
    // 12" does not. Text of blanks alone counts as empty.
    const Case nameText[] = {{"abc", true}, {"  \tcount", true}, {"  12", false}, {"0x", false},
                             {"", false},  {"   ", false},      {"1e3", false}};
    for (const Case& c : nameText) EXPECT_EQ(IsNameText(c.text), c.valid) << c.text;
}

// A block whose lists are given.
class ListedBlock : public CFlowWait {
public:
    std::string GetInputNames() override { return inputs; }
    std::string GetAnalogInputNames() override { return analog; }
    std::string inputs, analog;
};

TEST_F(FlowObjectTest, PortNameLists) {
    auto* block = Add(new CFlowWait);
    EXPECT_EQ(block->GetOutputNames(), "Output3\nOutput2\nOutput1\nOutput0");
    EXPECT_EQ(block->GetInputNames(), "Input0\nInput1\nInput2\nInput3");
    EXPECT_EQ(block->GetAnalogInputNames(), "a_Input0");
    EXPECT_EQ(block->GetDigitalInputNames(), "Input0\nInput1\nInput2\nInput3");

    auto* listed = Add(new ListedBlock);
    // GetDigitalInputNames is inherited and works from the two overridden lists, so setting them
    // here tests the filtering without a chip.
    listed->analog = "a_Input0";
    listed->inputs = "Input0\nInput1\na_Input0";
    EXPECT_EQ(listed->GetDigitalInputNames(), "Input0\nInput1");
    listed->inputs = "a_Input0\nInput1";
    EXPECT_EQ(listed->GetDigitalInputNames(), "a_Input0\nInput1");

    // Empty lines are kept, so an index into the result matches the line number in the text. Empty
    // text gives one empty line rather than an empty vector.
    EXPECT_EQ(SplitLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(SplitLines(""), (std::vector<std::string>{""}));
}

// A block with two exits.
class TwoExitWait : public CFlowWait {
public:
    bool IsTwoExitBlock() override { return true; }
};

TEST_F(FlowObjectTest, TerminalQueries) {
    auto* block = Add(new CFlowWait);
    ASSERT_EQ(block->GetTerminalCount(), 2);
    EXPECT_EQ(block->GetInputTerminal(), block->GetTerminal(0));
    EXPECT_EQ(block->GetTerminal(0)->orientation, 0);
    block->GetTerminal(0)->node = 11;
    block->GetTerminal(1)->node = 12;
    bool input = false;
    // The return value tells whether a terminal was found, and the flag tells whether it is the
    // input. Node 12 holds the exit, hence true with a false flag.
    EXPECT_TRUE(block->FindTerminalOnNode(12, input));
    EXPECT_FALSE(input);
    EXPECT_FALSE(block->FindTerminalOnNode(13, input));
    int sides[3] = {};
    int count = 0;
    EXPECT_TRUE(block->GetTerminalSidesOnNode(11, sides, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(sides[0], 0);
    int onInput = -1;
    EXPECT_FALSE(block->FindSharedNode(11, onInput));
    // Both terminals now lie on node 11, which is what FindSharedNode looks for; one terminal on
    // the node was not enough above.
    block->GetTerminal(1)->node = 11;
    EXPECT_TRUE(block->FindSharedNode(11, onInput));
    EXPECT_EQ(onInput, 1);
    // Puts the exit back on its own node, since the list checks below expect 11 and 12.
    block->GetTerminal(1)->node = 12;

    std::vector<std::pair<unsigned, bool>> list;
    // No terminal is on node 99, so both are listed, the input marked true. The second call
    // returns one entry, which shows that the list is refilled and not appended to.
    block->ListOtherTerminals(99, list);
    EXPECT_EQ(list, (std::vector<std::pair<unsigned, bool>>{{11, true}, {12, false}}));
    block->ListOtherTerminals(11, list);
    EXPECT_EQ(list, (std::vector<std::pair<unsigned, bool>>{{12, false}}));

    auto* two = Add(new TwoExitWait);
    two->GetTerminal(0)->node = 21;
    two->GetTerminal(1)->node = 22;
    // For a two-exit block the order depends on the orientation: 0 and 3 give node 22 before 21,
    // while 1 keeps 21 first.
    for (int orientation : {0, 1, 3}) {
        two->orientation = orientation;
        two->ListOtherTerminals(99, list);
        const bool reversed = orientation == 0 || orientation == 3;
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].first, reversed ? 22u : 21u) << orientation;
    }

    auto* head = Add(new CFlowStart);
    // A start block has no input terminal, so callers must be ready for null.
    EXPECT_EQ(head->GetInputTerminal(), nullptr);
}

TEST_F(FlowObjectTest, CaptionsSitWhereTheirBlocksPutThem) {
    struct Case {
        CFlowObject* block;
        CRect box;
    };
    auto* wait = Add(new CFlowWait);
    auto* stop = Add(new CFlowStop);
    const Case cases[] = {
        {wait, CRect(-48, 12, 49, 26)},
        {stop, CRect(-25, 8, 25, 22)},
    };
    for (const Case& c : cases) {
        CFlowMeterMessage* m = c.block->GetCaptionChild();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->bounds, c.box);
        EXPECT_EQ(m->GetShownText(), c.block->text);
        EXPECT_EQ(m->editable, 0);
    }
    EXPECT_EQ(wait->text, " Wait 1s");
    EXPECT_EQ(stop->text, "Stop");
}

TEST_F(FlowObjectTest, AnAbortedBlockGoesDarkAtTheNextStep) {
    design->sampleRate = 5.0;
    auto* block = Add(new CFlowWait);
    StepWithInput(*block, 1.0);
    ASSERT_EQ(block->displayState, kFlowLit);
    // Abort resets the run state at once but leaves litShown at 2. The display goes idle in the
    // next step, which also brings litShown back to 0.
    block->Abort();
    EXPECT_EQ(block->active, 0);
    EXPECT_EQ(block->countdown, -1);
    EXPECT_EQ(block->litShown, 2);
    StepWithInput(*block, 0.0);
    EXPECT_EQ(block->displayState, kFlowIdle);
    EXPECT_EQ(block->litShown, 0);
    EXPECT_EQ(block->resetPending, 0);
}

}  // namespace
