// Subroutines and the connection check: small wirings and the findings they
// give, a call's timeline in steps, the refusals of a call, two flowcharts
// sharing one subroutine, releases by restart and removal, and the stored
// forms of the subroutine blocks.
#include <functional>
#include <vector>

#include "core/headless_run.h"
#include "core/terminal.h"
#include "flowchart_fixture.h"
#include "platform/string_table.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_subroutine.h"

namespace {

using namespace flowchart_test;

// Fixture for cases that wire blocks by node number instead of by drawing: two terminals given the
// same number are connected. This lets a test build faulty wirings, such as two entries on one
// exit.
class FlowCheckTest : public FlowchartTest {
protected:
    // Places a block away from the others; its terminals are then put on
    // the nodes the case names (0: a node of its own).
    template <class C>
    C* Add(C* block, std::initializer_list<unsigned> nodes) {
        // Each call makes a new layout and moves 80 to the right, so no block lands on an earlier
        // one. The nodes are written after placing, so the numbers of the case replace whatever
        // placing gave.
        FlowchartLayout layout(*design);
        layout.Layout().Place(block, CPoint(100 + 80 * placed_++, 400));
        size_t i = 0;
        for (unsigned n : nodes) {
            CTerminal* t = block->GetTerminal(static_cast<int>(i++));
            // The list follows the terminal index: {1, 0} on a wait puts terminal 0, its input, on
            // node 1 and terminal 1, its exit, on a node nobody shares. Terminals past the end of
            // the list are left as placed.
            t->node = n ? n : fresh_++;
        }
        return block;
    }
    int placed_ = 0;
    // Starts far above the small numbers the cases use, so an unwired terminal can't meet a wired
    // one by accident.
    unsigned fresh_ = 5000;
};

TEST_F(FlowCheckTest, WiringsGiveTheirFindings) {
    // start -> wait, the wait's exit unwired: 2 + its terminal index.
    {
        auto* head = Add(new CFlowStart, {1});
        auto* wait = Add(new CFlowWait, {1, 0});
        EXPECT_NE(head->CheckFlowchart(), 0);
        // The exit is terminal 1, so the code is 2 + 1 = 3. The finding is kept on the block at
        // fault; the head reports it through its nonzero result and stays kFlowOk itself.
        EXPECT_EQ(wait->status, 3);
        EXPECT_EQ(wait->displayState, kFlowError);
        EXPECT_EQ(wait->GetStart(), head);
        EXPECT_EQ(head->status, kFlowOk);
    }
}

// Node 2 joins the wait's exit to the inputs of both stops. The fault belongs to the node, so each
// of the three blocks on it gets code 7, while the head, which touches only node 1, gets none.
TEST_F(FlowCheckTest, TwoEntriesOnOneExitMarkAllThree) {
    auto* head = Add(new CFlowStart, {1});
    auto* wait = Add(new CFlowWait, {1, 2});
    auto* a = Add(new CFlowStop, {2});
    auto* b = Add(new CFlowStop, {2});
    EXPECT_NE(head->CheckFlowchart(), 0);
    EXPECT_EQ(wait->status, 7);
    EXPECT_EQ(a->status, 7);
    EXPECT_EQ(b->status, 7);
    EXPECT_EQ(head->status, kFlowOk);
    EXPECT_EQ(head->checkErrorCount, 3);
}

// Node 2 joins two exits and no input. The check reaches b through that shared node although
// nothing leads to b's own input.
TEST_F(FlowCheckTest, TwoExitsWithoutAnEntryAndTheSmallestCodePerBlock) {
    auto* head = Add(new CFlowStart, {1});
    auto* a = Add(new CFlowWait, {1, 2});
    // b's exit joins a's; b's own input is unwired (2) and it is on the
    // faulty node (7): it keeps 2.
    auto* b = Add(new CFlowWait, {0, 2});
    // Three findings come up, 7 for a and 2 and 7 for b, but checkErrorCount is 2 because it
    // counts what is left after keeping one code per block.
    EXPECT_NE(head->CheckFlowchart(), 0);
    EXPECT_EQ(a->status, 7);
    EXPECT_EQ(b->status, 2);
    EXPECT_EQ(head->checkErrorCount, 2);
    // A sound start -> wait -> stop: no findings; a flowchart that failed
    // does not start.
    StartWaitStop sound = BuildStartWaitStop(5.0, 0.2);
    EXPECT_EQ(sound.start->checkFailed, 0);
    EXPECT_EQ(sound.start->checkErrorCount, 0);
    EXPECT_EQ(sound.wait->status, kFlowOk);
    // The first head still has its failed check, so Start leaves it inactive; the sound flowchart
    // in the same design doesn't change that.
    head->Start();
    EXPECT_EQ(head->active, 0);
}

// The smallest code of a block stands neither first nor last in the list, so keeping simply the
// first or the last finding would fail here. Block a has 7, 3 and 10 and keeps 3; b has 8 twice
// and appears once. The order is that of each block's first finding.
TEST_F(FlowCheckTest, KeepSmallestPerBlockKeepsOrderAndTheSmallestCode) {
    CFlowObject a, b;
    const std::vector<FlowCheckProblem> found{{&a, 7}, {&b, 8}, {&a, 3}, {&b, 8}, {&a, 10}};
    const std::vector<FlowCheckProblem> kept = KeepSmallestPerBlock(found);
    ASSERT_EQ(kept.size(), 2U);
    EXPECT_EQ(kept[0].block, &a);
    EXPECT_EQ(kept[0].status, 3);
    EXPECT_EQ(kept[1].block, &b);
    EXPECT_EQ(kept[1].status, 8);
}

TEST_F(FlowCheckTest, EndBlocksOnlyWhereTheyBelong) {
    // A return reached from the main flowchart: 8.
    auto* head = Add(new CFlowStart, {1});
    auto* ret = Add(new CFlowReturn, {1});
    // The main flowchart and the subroutine body below are separate wirings, each checked from its
    // own head: CheckFlowchart for a start, CheckBody for a subroutine.
    EXPECT_NE(head->CheckFlowchart(), 0);
    EXPECT_EQ(ret->status, 8);
    // A stop inside a subroutine: 10; the body's blocks learn their head.
    auto* sub = Add(new CFlowSubStart, {11});
    auto* wait = Add(new CFlowWait, {11, 12});
    auto* stop = Add(new CFlowStop, {12});
    EXPECT_NE(sub->CheckBody(), 0);
    EXPECT_EQ(stop->status, 10);
    EXPECT_EQ(wait->GetSubStart(), sub);
    // A body block knows its subroutine head from the check, but it has no start until a flowchart
    // calls the subroutine.
    EXPECT_EQ(wait->GetStart(), nullptr);
    // A sound body.
    auto* sub2 = Add(new CFlowSubStart, {21});
    sub2->name = "Other";
    auto* wait2 = Add(new CFlowWait, {21, 22});
    Add(new CFlowReturn, {22});
    EXPECT_EQ(sub2->CheckBody(), 0);
    EXPECT_EQ(sub2->checkErrorCount, 0);
    EXPECT_EQ(wait2->status, kFlowOk);
}

// Each start is wired straight to a stop, so the wirings are sound and the shared name is the only
// thing the check can find.
TEST_F(FlowCheckTest, ANameClashIsClearedOnTheOtherHeadWhenOneIsRenamed) {
    auto* first = Add(new CFlowStart, {1});
    Add(new CFlowStop, {1});
    auto* second = Add(new CFlowStart, {2});
    Add(new CFlowStop, {2});
    // Both names are written straight into the fields, so the clash is only noticed when the
    // checks below run.
    first->name = second->name = "Same";
    EXPECT_NE(first->CheckFlowchart(), 0);
    EXPECT_NE(second->CheckFlowchart(), 0);
    EXPECT_EQ(first->status, kFlowNameExists);
    EXPECT_EQ(second->status, kFlowNameExists);
    second->name = "Unique";
    // Called on the renamed head only, yet the other head must come clean too: its finding
    // depended on the name that has just gone.
    second->RecheckAfterRename();
    EXPECT_EQ(second->status, kFlowOk);
    EXPECT_EQ(second->checkFailed, 0);
    EXPECT_EQ(first->status, kFlowOk);
    EXPECT_EQ(first->checkFailed, 0);
}

// --- Calls ---

struct CallDesign {
    // AddCaller fills head, call and stop; AddSubroutine fills sub, wait and ret. A test that uses
    // only one of them leaves the other three null, so two callers can share the subroutine held
    // in the first struct.
    CFlowStart* head = nullptr;
    CFlowGoSub* call = nullptr;
    CFlowStop* stop = nullptr;
    CFlowSubStart* sub = nullptr;
    CFlowWait* wait = nullptr;
    CFlowReturn* ret = nullptr;
};

// Fixture for running calls. Its helpers build the calling flowchart and the subroutine as
// separate columns, joined by nothing but the name the call carries.
class FlowCallTest : public FlowchartTest {
protected:
    void SetUp() override {
        FlowchartTest::SetUp();
        // Five steps make one second, so the step counts in the tests follow from the wait times:
        // 1.0 s is 5 steps, 0.2 s is 1 step and 5.0 s is 25 steps.
        design->sampleRate = 5.0;
    }
    // start -> call `target` -> stop at x.
    void AddCaller(CallDesign& d, FlowchartLayout& layout, int x, const std::string& target) {
        d.head = layout.Head(new CFlowStart, CPoint(x, 100));
        d.call = layout.Next(new CFlowGoSub);
        d.call->name = target;
        // The name is set as a plain field, so the caption has to be brought up to date by hand.
        d.call->UpdateCaption();
        d.stop = layout.Next(new CFlowStop);
    }
    // subroutine `subName` -> wait `seconds` -> return at x.
    void AddSubroutine(CallDesign& d, FlowchartLayout& layout, int x, const std::string& subName, double seconds) {
        d.sub = layout.Head(new CFlowSubStart, CPoint(x, 100));
        d.sub->name = subName;
        auto* w = new CFlowWait;
        w->value.SetMantissa(seconds, 4);
        d.wait = layout.Next(w);
        d.ret = layout.Next(new CFlowReturn);
    }
};

TEST_F(FlowCallTest, ACallRunsTheSubroutineAndPulsesAfterTheReturn) {
    CallDesign d;
    FlowchartLayout layout(*design);
    AddCaller(d, layout, 200, "Sub");
    AddSubroutine(d, layout, 500, "Sub", 1.0);
    // The body is checked on its own because a call refuses a subroutine whose checkFailed is set.
    // The check also tells the wait which subroutine it belongs to.
    ASSERT_EQ(d.sub->CheckBody(), 0);
    ASSERT_EQ(d.head->CheckFlowchart(), 0);
    EXPECT_EQ(d.call->GetStart(), d.head);
    EXPECT_EQ(d.wait->GetSubStart(), d.sub);

    HeadlessRun run(*design);
    d.head->Start();
    // Each holds the first step at which its event was seen, with -1 for not yet. The tests for <
    // 0 in the loop keep later steps from overwriting it.
    int trigger = -1, waitFirst = -1, returnDone = -1, stopFirst = -1, callEnd = -1;
    for (int step = 1; step <= 20; ++step) {
        ASSERT_EQ(run.Run(1), 1);
        if (trigger < 0 && d.call->calling) {
            trigger = step;
            EXPECT_EQ(d.head->callDepth, 1);
            // From the trigger step on, the subroutine head stands in for its caller: GetStart
            // gives the flowchart it serves, and through it the body blocks find their owning
            // start.
            EXPECT_EQ(d.sub->serving, 1);
            EXPECT_EQ(d.sub->GetStart(), d.head);
            EXPECT_EQ(d.call->inControl, 1);
            EXPECT_EQ(d.call->caption, "Control in Sub");
        }
        if (waitFirst < 0 && d.wait->displayState == kFlowLit) {
            waitFirst = step;
            EXPECT_EQ(d.wait->GetOwningStart(), d.head);
            EXPECT_EQ(d.sub->GetCurrentBlock(), d.wait);
        }
        if (returnDone < 0 && d.call->returned) returnDone = step;
        if (stopFirst < 0 && d.stop->stopped) stopFirst = step;
        // Looked for only once the stop has been reached, because the call is also inactive before
        // it is first triggered.
        if (stopFirst > 0 && callEnd < 0 && d.call->active == 0) callEnd = step;
        // The call stays lit while the subroutine runs.
        if (trigger > 0 && returnDone < 0) {
            EXPECT_EQ(d.call->displayState, kFlowLit) << step;
        }
    }
    // head (1 step), then the call triggers on its pulse.
    EXPECT_EQ(trigger, 2);
    // The subroutine head, activated in the trigger step and stepped after
    // the call in the same step, lasts one step: its pulse starts the wait
    // in the next.
    EXPECT_EQ(waitFirst, trigger + 1);
    // A lower bound, not an exact step: with the trigger at 2 and the wait first lit at 3, the
    // wait's five steps put the return after step 8.
    ASSERT_GT(returnDone, waitFirst + 5);
    // The call sets its pulse at its next step, the solve after carries it.
    EXPECT_EQ(stopFirst, returnDone + 2);
    // The call stays active for the step in which its pulse reaches the stop and goes idle in the
    // next one.
    EXPECT_EQ(callEnd, stopFirst + 1);
    // Once the call is over, the stack entry, the serving flag and the link to the caller must all
    // be gone, or the next call would find the subroutine busy.
    EXPECT_EQ(d.head->callDepth, 0);
    EXPECT_EQ(d.sub->serving, 0);
    EXPECT_EQ(d.sub->GetStart(), nullptr);
    EXPECT_EQ(d.call->caption, "Sub");
    EXPECT_EQ(d.call->calling, 0);
    EXPECT_EQ(d.head->GetCurrentBlock(), d.stop);
}

// Execute is called directly, without a run, so each refusal can be seen by itself. The cases
// build on each other: the state one leaves behind is cleared before the next.
TEST_F(FlowCallTest, RefusedCallsStoreTheirStatus) {
    CallDesign d;
    FlowchartLayout layout(*design);
    AddCaller(d, layout, 200, "Missing");
    AddSubroutine(d, layout, 500, "Sub", 0.2);
    d.sub->CheckBody();
    d.head->CheckFlowchart();

    d.call->Execute();
    EXPECT_EQ(d.call->status, kFlowSubroutineNotFound);

    d.call->name = "sub";  // another letter case finds it
    d.call->Execute();
    // A call that succeeds also replaces the status left by the earlier refusal.
    EXPECT_EQ(d.call->status, kFlowOk);
    EXPECT_EQ(d.head->callDepth, 1);
    EXPECT_EQ(d.sub->serving, 1);
    // Empties the stack and frees the subroutine; otherwise it would still be serving when the
    // next cases call it.
    d.head->ClearCallStack(nullptr);
    EXPECT_EQ(d.sub->serving, 0);
    EXPECT_EQ(d.sub->GetStart(), nullptr);

    // Only the counter is raised to the limit; no entries are filled in. It goes back to 0 before
    // the next case, so the depth can't be what refuses that call.
    d.head->callDepth = CFlowStart::kMaxCallDepth;
    d.call->Execute();
    EXPECT_EQ(d.call->status, kFlowTooManySubroutines);
    d.head->callDepth = 0;

    d.sub->checkFailed = 1;
    d.call->Execute();
    EXPECT_EQ(d.call->status, kFlowSubroutineConnectedIncorrectly);
    // A refused call puts nothing on the stack.
    EXPECT_EQ(d.head->callDepth, 0);
}

TEST_F(FlowCallTest, ACallInsideASubroutineToItsOwnNameIsRefusedExactly) {
    CallDesign d;
    FlowchartLayout layout(*design);
    AddCaller(d, layout, 200, "Sub");
    // Built by hand because AddSubroutine would put a wait in the body where this case needs a
    // call.
    d.sub = layout.Head(new CFlowSubStart, CPoint(500, 100));
    d.sub->name = "Sub";
    auto* inner = layout.Next(new CFlowGoSub);
    layout.Next(new CFlowReturn);
    ASSERT_EQ(d.sub->CheckBody(), 0);
    d.head->CheckFlowchart();
    // Puts the subroutine in the service of the flowchart without running the outer call, so the
    // inner call has a start and the head counts as busy.
    d.sub->Activate(d.head);
    // Named only after CheckBody, which therefore saw the call under its default name.
    inner->name = "Sub";
    inner->Execute();
    EXPECT_EQ(inner->status, kFlowCallsOwnSubroutine);
    EXPECT_EQ(inner->GetStart(), d.head);
    // Another letter case passes the own-name test and finds the head
    // itself, which is busy: the call waits in its queue.
    inner->name = "SUB";
    inner->Execute();
    EXPECT_EQ(inner->status, kFlowOk);
    ASSERT_EQ(d.sub->waiting.size(), 1U);
    // The queue holds flowchart heads, not the calling blocks.
    EXPECT_EQ(d.sub->waiting[0], d.head);
}

TEST_F(FlowCallTest, TwoFlowchartsShareOneSubroutineInTurn) {
    CallDesign one, two;
    FlowchartLayout layout(*design);
    AddCaller(one, layout, 100, "Sub");
    AddCaller(two, layout, 300, "Sub");
    // Only `one` gets the subroutine; two.sub stays null, and the second flowchart finds the
    // subroutine by name.
    AddSubroutine(one, layout, 500, "Sub", 1.0);
    ASSERT_EQ(one.sub->CheckBody(), 0);
    ASSERT_EQ(one.head->CheckFlowchart(), 0);
    ASSERT_EQ(two.head->CheckFlowchart(), 0);

    HeadlessRun run(*design);
    one.head->Start();
    two.head->Start();
    bool sawWaiting = false;
    int firstDone = -1, secondDone = -1;
    for (int step = 1; step <= 40; ++step) {
        ASSERT_EQ(run.Run(1), 1);
        // A call that is calling but not in control is queued. Meanwhile the subroutine must still
        // belong to the first flowchart, which was started first.
        if (two.call->calling && !two.call->inControl) {
            sawWaiting = true;
            EXPECT_EQ(two.call->caption, "Waiting for Sub to be free");
            EXPECT_EQ(one.sub->GetStart(), one.head);
        }
        if (firstDone < 0 && one.stop->stopped) firstDone = step;
        if (secondDone < 0 && two.stop->stopped) secondDone = step;
    }
    EXPECT_TRUE(sawWaiting);
    ASSERT_GT(firstDone, 0);
    // The second flowchart can finish only after the first has given the subroutine back, since
    // both need the whole one-second body.
    ASSERT_GT(secondDone, firstDone);
    EXPECT_EQ(one.sub->serving, 0);
    EXPECT_TRUE(one.sub->waiting.empty());
    EXPECT_EQ(two.call->caption, "Sub");
}

TEST_F(FlowCallTest, ARestartOfTheCallerReleasesTheSubroutineForTheNext) {
    CallDesign one, two;
    FlowchartLayout layout(*design);
    AddCaller(one, layout, 100, "Sub");
    AddCaller(two, layout, 300, "Sub");
    // Five seconds are 25 steps, so after the 6 steps run below the first flowchart is still
    // inside the body and the second is still queued.
    AddSubroutine(one, layout, 500, "Sub", 5.0);
    one.sub->CheckBody();
    one.head->CheckFlowchart();
    two.head->CheckFlowchart();
    HeadlessRun run(*design);
    one.head->Start();
    two.head->Start();
    ASSERT_EQ(run.Run(6), 6);
    ASSERT_EQ(one.sub->GetStart(), one.head);
    ASSERT_EQ(one.sub->waiting.size(), 1U);
    // The restart has to release the subroutine as well as the caller, and it passes it on within
    // the same call: no step is run before the checks below.
    one.head->ResetRun();
    EXPECT_EQ(one.head->callDepth, 0);
    // The waiting flowchart is served now.
    EXPECT_EQ(one.sub->GetStart(), two.head);
    EXPECT_TRUE(one.sub->waiting.empty());
    EXPECT_EQ(two.call->inControl, 1);
    // Removing the calling block of the served flowchart frees the stack
    // entry it held.
    two.call->OnRemoved();
    // The entry must not go on pointing at a block that has left the design, and the head must not
    // name it as its current block either.
    EXPECT_EQ(two.head->callStack[0].caller, nullptr);
    EXPECT_EQ(two.head->GetCurrentBlock(), nullptr);
}

// The flags are set by hand to values a run would not leave together, so each one shows whether it
// is stored and read back by itself.
TEST_F(FlowCallTest, TheBlocksKeepTheirFieldsThroughTheFile) {
    CallDesign d;
    FlowchartLayout layout(*design);
    AddCaller(d, layout, 200, "Sub");
    AddSubroutine(d, layout, 500, "Sub", 0.2);
    d.call->calling = 1;
    d.call->returned = 0;
    d.call->returnPulse = 1;
    d.call->inControl = 1;
    d.sub->serving = 1;
    d.sub->checkFailed = 1;
    d.sub->checkErrorCount = 4;
    auto read = RoundTrip(*design);
    auto* call = Find<CFlowGoSub>(*read);
    auto* sub = Find<CFlowSubStart>(*read);
    ASSERT_TRUE(call && sub && Find<CFlowReturn>(*read));
    EXPECT_EQ(call->name, "Sub");
    EXPECT_EQ(call->calling, 1);
    EXPECT_EQ(call->returnPulse, 1);
    EXPECT_EQ(call->inControl, 1);
    EXPECT_EQ(sub->name, "Sub");
    EXPECT_EQ(sub->serving, 1);
    EXPECT_EQ(sub->checkFailed, 1);
    EXPECT_EQ(sub->checkErrorCount, 4);
}

TEST_F(FlowCallTest, ADesignSavedDuringACallRunsOnAsTheUnsavedOne) {
    CallDesign d;
    FlowchartLayout layout(*design);
    AddCaller(d, layout, 200, "Sub");
    AddSubroutine(d, layout, 500, "Sub", 1.0);
    ASSERT_EQ(d.sub->CheckBody(), 0);
    ASSERT_EQ(d.head->CheckFlowchart(), 0);
    HeadlessRun run(*design);
    d.head->Start();
    // By step 6 the call has triggered (step 2) and the wait has been lit since step 3, so the
    // design is saved in the middle of the subroutine.
    ASSERT_EQ(run.Run(6), 6);
    ASSERT_EQ(d.call->calling, 1);
    ASSERT_EQ(d.wait->displayState, kFlowLit);

    auto read = RoundTrip(*design);
    auto* head = Find<CFlowStart>(*read);
    auto* call = Find<CFlowGoSub>(*read);
    auto* wait = Find<CFlowWait>(*read);
    auto* stop = Find<CFlowStop>(*read);
    auto* sub = Find<CFlowSubStart>(*read);
    ASSERT_TRUE(head && call && wait && stop && sub);
    ASSERT_EQ(head->callDepth, 1);
    // The entries must point at the blocks of the design that was read, not at those of the one
    // that was saved.
    EXPECT_EQ(head->callStack[0].caller, call);
    EXPECT_EQ(head->callStack[0].callee, sub);

    HeadlessRun runRead(*read);
    // Both designs advance one step at a time and are compared after each, so a difference shows
    // at the step where it begins and not just at the end.
    for (int step = 1; step <= 16; ++step) {
        ASSERT_EQ(run.Run(1), 1);
        ASSERT_EQ(runRead.Run(1), 1);
        EXPECT_EQ(call->displayState, d.call->displayState) << step;
        EXPECT_EQ(wait->displayState, d.wait->displayState) << step;
        EXPECT_EQ(stop->displayState, d.stop->displayState) << step;
        EXPECT_EQ(head->callDepth, d.head->callDepth) << step;
    }
    EXPECT_EQ(stop->stopped, 1);
    EXPECT_EQ(call->calling, 0);
}

// The design has no subroutine, and the flags are set as if it had been saved during a call. No
// return could ever end that call, so loading has to clear all three flags instead of leaving the
// block lit for good.
TEST_F(FlowCallTest, ASavedCallWithoutItsSubroutineIsStoppedOnLoading) {
    CallDesign d;
    FlowchartLayout layout(*design);
    AddCaller(d, layout, 200, "Sub");
    d.head->CheckFlowchart();
    d.call->calling = 1;
    d.call->inControl = 1;
    d.call->active = 1;
    auto read = RoundTrip(*design);
    auto* head = Find<CFlowStart>(*read);
    auto* call = Find<CFlowGoSub>(*read);
    ASSERT_TRUE(head && call);
    EXPECT_EQ(head->callDepth, 0);
    EXPECT_EQ(call->calling, 0);
    EXPECT_EQ(call->inControl, 0);
    EXPECT_EQ(call->active, 0);
}

TEST_F(FlowCallTest, BasicLinesAndDefaultNames) {
    CallDesign d;
    FlowchartLayout layout(*design);
    AddCaller(d, layout, 200, "Sub");
    auto* first = layout.Head(new CFlowSubStart, CPoint(500, 100));
    auto* second = layout.Head(new CFlowSubStart, CPoint(700, 100));
    EXPECT_EQ(first->name, "Subroutine1");
    EXPECT_EQ(second->name, "Subroutine2");
    // Starts at -1 so that the 0 below shows that GetBasicLines writes it.
    int error = -1;
    EXPECT_EQ(d.call->GetBasicLines(error, nullptr), "gosub Sub\n");
    EXPECT_EQ(error, 0);
    // The label ends in a space and no newline, so the text of the next block follows on the same
    // line.
    EXPECT_EQ(first->GetBasicLines(error, nullptr), "Subroutine1: ");
    EXPECT_EQ(CFlowReturn().GetBasicLines(error, nullptr), "return\n");
    EXPECT_EQ(d.call->caption, "Call subroutine Sub");
    EXPECT_EQ(CFlowGoSub().name, "Subroutine1");
}

TEST_F(FlowCallTest, ASubroutineCallingASubroutineRunsStepByStep) {
    // start -> call Outer -> stop; Outer -> call Inner -> return;
    // Inner -> wait 1 s -> return.
    FlowchartLayout layout(*design);
    // Only the caller half of `main` and the subroutine half of `inner` are filled. Outer is built
    // by hand because its body is a call, not a wait.
    CallDesign main, inner;
    AddCaller(main, layout, 100, "Outer");
    auto* outer = layout.Head(new CFlowSubStart, CPoint(300, 100));
    outer->name = "Outer";
    auto* innerCall = layout.Next(new CFlowGoSub);
    innerCall->name = "Inner";
    innerCall->UpdateCaption();
    auto* outerReturn = layout.Next(new CFlowReturn);
    AddSubroutine(inner, layout, 500, "Inner", 1.0);
    ASSERT_EQ(outer->CheckBody(), 0);
    ASSERT_EQ(inner.sub->CheckBody(), 0);
    ASSERT_EQ(main.head->CheckFlowchart(), 0);
    EXPECT_EQ(innerCall->GetSubStart(), outer);

    HeadlessRun run(*design);
    main.head->Start();
    // The first step of each event.
    int outerCalled = -1, innerCalled = -1, waitLit = -1, innerBack = -1, outerBack = -1, stopped = -1;
    for (int step = 1; step <= 30; ++step) {
        ASSERT_EQ(run.Run(1), 1);
        SCOPED_TRACE(step);
        if (outerCalled < 0 && main.call->calling) outerCalled = step;
        if (innerCalled < 0 && innerCall->calling) {
            innerCalled = step;
            // Both calls are on the one stack of the calling flowchart.
            EXPECT_EQ(main.head->callDepth, 2);
            EXPECT_EQ(main.head->callStack[0].caller, main.call);
            EXPECT_EQ(main.head->callStack[0].callee, outer);
            EXPECT_EQ(main.head->callStack[1].caller, innerCall);
            EXPECT_EQ(main.head->callStack[1].callee, inner.sub);
            // The inner subroutine serves the flowchart at the bottom of the chain, not the outer
            // subroutine that called it.
            EXPECT_EQ(inner.sub->GetStart(), main.head);
            EXPECT_EQ(innerCall->caption, "Control in Inner");
        }
        if (waitLit < 0 && inner.wait->displayState == kFlowLit) {
            waitLit = step;
            EXPECT_EQ(inner.wait->GetOwningStart(), main.head);
        }
        if (innerBack < 0 && innerCall->returned) {
            innerBack = step;
            // Returns undo the calls from the top of the stack: the depth drops from 2 to 1, the
            // inner subroutine is free, and the outer one is still serving.
            EXPECT_EQ(main.head->callDepth, 1);
            EXPECT_EQ(main.call->calling, 1);
            EXPECT_EQ(inner.sub->serving, 0);
            EXPECT_EQ(outer->serving, 1);
        }
        if (outerBack < 0 && main.call->returned) {
            outerBack = step;
            EXPECT_EQ(main.head->callDepth, 0);
            EXPECT_EQ(outer->serving, 0);
        }
        if (stopped < 0 && main.stop->stopped) stopped = step;
        // While a call waits for its subroutine it stays lit.
        if (outerCalled > 0 && outerBack < 0) EXPECT_EQ(main.call->displayState, kFlowLit);
        if (innerCalled > 0 && innerBack < 0) EXPECT_EQ(innerCall->displayState, kFlowLit);
    }
    // Each head lasts one step; a call triggers on its pulse.
    EXPECT_EQ(outerCalled, 2);
    // In numbers: the outer call triggers at step 2, the inner one at 3, and the wait lights at 4.
    // Each further level of calls costs one step.
    EXPECT_EQ(innerCalled, outerCalled + 1);
    EXPECT_EQ(waitLit, innerCalled + 1);
    // The wait lasts its five steps; the return ends the inner call.
    EXPECT_GT(innerBack, waitLit + 4);
    // The inner call pulses at its next step, the solve after carries it
    // to the outer return, which hands back after its two steps.
    EXPECT_EQ(outerBack, innerBack + 3);
    // The two steps are the same as for a single call: one for the outer call to set its pulse and
    // one for the pulse to reach the stop. With innerBack at 9, outerBack is 12 and the stop is
    // reached at 14.
    EXPECT_EQ(stopped, outerBack + 2);
    EXPECT_EQ(outerReturn->displayState, kFlowIdle);
    EXPECT_EQ(main.call->calling, 0);
    EXPECT_EQ(innerCall->calling, 0);
    EXPECT_EQ(main.call->caption, "Outer");
    EXPECT_EQ(innerCall->caption, "Inner");
}

TEST_F(FlowCallTest, TheHundredAndFirstNestedCallIsRefused) {
    // start -> call S1 -> stop; S1 calls S2, ..., S101 calls S102 (which
    // does not exist): the call inside S100 is the 101st on the stack.
    FlowchartLayout layout(*design);
    CallDesign main;
    AddCaller(main, layout, 100, "S1");
    std::vector<CFlowGoSub*> calls;
    std::vector<CFlowSubStart*> subs;
    // calls[i - 1] sits in subroutine Si and calls the next one. The main call takes the first
    // stack entry and calls[0] the second, so calls[99] would need the 101st. S101 does exist, so
    // that call is refused for depth and not for a missing name.
    for (int i = 1; i <= 101; ++i) {
        auto* sub = layout.Head(new CFlowSubStart, CPoint(100 + 120 * i, 100));
        sub->name = "S" + std::to_string(i);
        auto* call = layout.Next(new CFlowGoSub);
        call->name = "S" + std::to_string(i + 1);
        layout.Next(new CFlowReturn);
        ASSERT_EQ(sub->CheckBody(), 0) << i;
        subs.push_back(sub);
        calls.push_back(call);
    }
    ASSERT_EQ(main.head->CheckFlowchart(), 0);
    HeadlessRun run(*design);
    main.head->Start();
    // Stops at the refusal. At one step per level it is due at about step 102, so 400 is only a
    // bound that keeps a failing run from going on forever.
    for (int step = 0; step < 400 && calls[99]->status == kFlowOk; ++step) ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(calls[99]->status, kFlowTooManySubroutines);
    EXPECT_EQ(main.head->callDepth, CFlowStart::kMaxCallDepth);
    // calls[98] made the hundredth call, the last one accepted, so S100 is serving while S101 was
    // never entered.
    EXPECT_EQ(calls[98]->calling, 1);
    EXPECT_EQ(subs[99]->serving, 1);
    EXPECT_EQ(subs[100]->serving, 0);
    EXPECT_TRUE(calls[99]->displayState == kFlowError || calls[99]->errorShown);
    // A restart of the caller releases all hundred.
    main.head->ResetRun();
    EXPECT_EQ(main.head->callDepth, 0);
    // Every subroutine in the chain is looked at, because a release that stopped partway down the
    // stack would leave some of them busy for good.
    for (CFlowSubStart* sub : subs) EXPECT_EQ(sub->serving, 0) << sub->name;
}

}  // namespace
