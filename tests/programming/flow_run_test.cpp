// Running flowcharts: how long each block stays lit against the step
// timeline, what the input latch does with inputs held high, exactly at the
// threshold and arriving in the ending step, the real-time cut, the fixed
// input threshold whatever the logic family, and fan-out to several inputs.
#include <algorithm>
#include <climits>
#include <functional>
#include <cmath>

#include "core/headless_run.h"
#include "core/logic_levels.h"
#include "flowchart_fixture.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_start.h"

namespace {

using namespace flowchart_test;

class FlowRunTest : public FlowchartTest {};

// The display states of the three blocks after each of `steps` steps, the
// flowchart started before the first.
struct Trace {
    std::vector<int> start, wait, stop;
    int Lit(const std::vector<int>& s) const { return static_cast<int>(std::count(s.begin(), s.end(), 1)); }
    int FirstLit(const std::vector<int>& s) const {
        auto it = std::find(s.begin(), s.end(), 1);
        return it == s.end() ? -1 : static_cast<int>(it - s.begin()) + 1;
    }
};

Trace RunChain(StartWaitStop& f, int steps, const std::function<void(HeadlessRun&, int)>& beforeStep = {}) {
    Trace t;
    HeadlessRun run(*f.design);
    f.start->Start();
    for (int i = 1; i <= steps; ++i) {
        if (beforeStep) beforeStep(run, i);
        EXPECT_EQ(run.Run(1), 1);
        t.start.push_back(f.start->displayState);
        t.wait.push_back(f.wait->displayState);
        t.stop.push_back(f.stop->displayState);
    }
    return t;
}

TEST_F(FlowRunTest, BlocksStayLitForTheStepsOfTheTimeline) {
    struct Case {
        const char* what;
        double rate;
        double seconds;
        int waitLit;
    };
    const Case cases[] = {
        {"0.2 s at 5 a second: one step, raised to two", 5.0, 0.2, 2},
        {"7.9 steps truncate to 7", 7.9, 1.0, 7},
        {"1 s at 5 a second", 5.0, 1.0, 5},
        {"0.1 s at 5 a second: the minimum of two", 5.0, 0.1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartWaitStop f = BuildStartWaitStop(c.rate, c.seconds);
        const Trace t = RunChain(f, c.waitLit + 6);
        // The head counts one step (no minimum of two), pulses in the next.
        EXPECT_EQ(t.Lit(t.start), 1);
        EXPECT_EQ(t.FirstLit(t.start), 1);
        // The wait triggers on the head's pulse and is lit n steps in a row.
        EXPECT_EQ(t.FirstLit(t.wait), 2);
        EXPECT_EQ(t.Lit(t.wait), c.waitLit);
        // The stop block triggers on the wait's pulse and stays lit.
        EXPECT_EQ(t.FirstLit(t.stop), 2 + c.waitLit);
        EXPECT_EQ(t.stop.back(), 1);
        EXPECT_EQ(f.stop->stopped, 1);
        EXPECT_EQ(f.start->GetCurrentBlock(), f.stop);
    }
}

TEST_F(FlowRunTest, TheRealTimeCutEndsAnActivationTwoStepsAfterTheDurationPassed) {
    StartWaitStop f = BuildStartWaitStop(5.0, 1.0);
    // The simulation falls behind: one step takes 1.5 s of real time right
    // after the wait triggered (in step 2).
    const Trace t = RunChain(f, 10, [](HeadlessRun& run, int step) {
        if (step == 3) run.GetClock().Advance(1500);
    });
    EXPECT_EQ(f.wait->cutDone, 1);
    EXPECT_EQ(t.FirstLit(t.wait), 2);
    // Lit in steps 2 and 3 (cut to 2 in step 3), then 4 and 5: four steps.
    EXPECT_EQ(t.Lit(t.wait), 4);
    EXPECT_EQ(t.FirstLit(t.stop), 6);
}

TEST_F(FlowRunTest, HeadlessRunsRepeatExactly) {
    StartWaitStop a = BuildStartWaitStop(5.0, 1.0);
    StartWaitStop b = BuildStartWaitStop(5.0, 1.0);
    const Trace ta = RunChain(a, 9);
    const Trace tb = RunChain(b, 9);
    EXPECT_EQ(ta.wait, tb.wait);
    EXPECT_EQ(ta.stop, tb.stop);
}

TEST_F(FlowRunTest, AChainRunsInTheFifteenVoltFamilyWhoseLogicThresholdIsHalfTheSupply) {
    StartWaitStop f = BuildStartWaitStop(5.0, 0.2);
    f.design->SetLogicFamily(kLogic4000B, 15.0, false);
    ASSERT_GT(f.design->GetLogicLevels().inputThreshold, 5.0);
    const Trace t = RunChain(f, 8);
    EXPECT_EQ(t.Lit(t.wait), 2);
    EXPECT_EQ(t.FirstLit(t.stop), 4);
}

TEST_F(FlowRunTest, OneOutputTriggersFourInputs) {
    design->sampleRate = 5.0;
    FlowchartLayout layout(*design);
    auto* head = layout.Head(new CFlowStart, CPoint(392, 100));
    // The four inputs on the exit's net.
    std::vector<CFlowWait*> waits;
    for (int x : {200, 296, 392, 488}) {
        waits.push_back(layout.Layout().Place(new CFlowWait, CPoint(x, 160)));
        waits.back()->GetTerminal(0)->node = head->GetTerminal(0)->node;
    }
    HeadlessRun run(*design);
    head->Start();
    ASSERT_EQ(run.Run(2), 2);
    // The 5 A pulse shared by four 1 S inputs: 1.25 V on the node, below
    // the design's logic input threshold of 1.48 V.
    EXPECT_NEAR(head->GetTerminal(0)->Value(), 1.25, 1e-4);
    for (CFlowWait* w : waits) {
        EXPECT_EQ(w->active, 1);
        EXPECT_EQ(w->displayState, kFlowLit);
    }
}

// A block that counts its actions and its finished activations.
class CountingWait : public CFlowWait {
public:
    void Execute() override {
        CFlowWait::Execute();
        ++executions;
    }
    void OnFinish() override { ++finishes; }
    int executions = 0;
    int finishes = 0;
};

TEST_F(FlowRunTest, TheInputLatch) {
    struct Case {
        const char* what;
        double seconds;
        std::vector<double> inputs;
        int executions;
        int finishes;
    };
    const Case cases[] = {
        {"held high: triggers again after its own done step", 0.1, {1, 1, 1, 1, 1, 1}, 3, 0},
        {"a rising input in the ending step starts again without finishing", 0.1, {1, 0, 1}, 2, 0},
        {"the same without the new input finishes", 0.1, {1, 0, 0}, 1, 1},
        {"exactly at the threshold never triggers", 0.1, {0.5, 0.5, 0.5}, 0, 0},
        {"exactly at the threshold keeps the latch", 1.0, {1, 0.5, 1}, 1, 0},
        {"just below the threshold clears the latch", 1.0, {1, 0.49, 1}, 2, 0},
    };
    design->sampleRate = 5.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* block = Add(new CountingWait);
        block->value.SetMantissa(c.seconds, 4);
        for (double v : c.inputs) StepWithInput(*block, v);
        EXPECT_EQ(block->executions, c.executions);
        EXPECT_EQ(block->finishes, c.finishes);
    }
}

TEST_F(FlowRunTest, LongWaitsAtHighRatesSaturateTheirStepCount) {
    EXPECT_EQ(FlowStepCount(5.0, 0.2), 2);
    EXPECT_EQ(FlowStepCount(7.9, 1.0), 7);
    EXPECT_EQ(FlowStepCount(5.0, 0.2, 1), 1);
    EXPECT_EQ(FlowStepCount(1e9, 65535.0), INT_MAX);
    EXPECT_EQ(FlowStepCount(5.0, std::nan("")), 2);
    design->sampleRate = 1e9;
    auto* block = Add(new CountingWait);
    block->value.SetMantissa(65535.0, 4);
    StepWithInput(*block, 1.0);
    EXPECT_EQ(block->countdown, INT_MAX - 1);
}

}  // namespace
