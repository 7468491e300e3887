#include "core/solver/state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/random.h"
#include "tests/core/solver/spice_network.h"

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// --- the transition search ----------------------------------------------------

struct SearchCase {
    const char* name;
    int16_t state;
    double lower, upper, start, x;
    int answer;
    double fraction;  // offered; kNone: the caller's 2.0 stays
};

TEST(StateTest, FindTransitionTestsTheBoundsOfItsState) {
    const SearchCase cases[] = {
        {"state 0 crosses its upper bound", 0, -1.0, 1.0, 0.0, 2.0, 1, 0.5},
        {"state 0 within tolerance", 0, -1.0, 1.0, 0.0, 1.0000005, 0, kNone},
        {"state 0 ignores its lower bound", 0, -1.0, 1.0, 0.0, -5.0, 0, kNone},
        {"state 1 crosses its lower bound", 1, 1.0, 3.0, 2.0, 0.0, 1, 0.5},
        {"state 1 ignores its upper bound", 1, 1.0, 3.0, 2.0, 9.0, 0, kNone},
        {"state 2 above", 2, 0.0, 1.0, 0.5, 1.5, 1, 0.5},
        {"state 2 below", 2, 0.0, 1.0, 0.5, -1.0, 1, 1.0 / 3.0},
        {"state 2 inside", 2, 0.0, 1.0, 0.5, 0.9, 0, kNone},
        {"input still at a start outside the segment", 2, 0.0, 1.0, 3.0, 3.0, 1, 0.0},
    };
    for (const SearchCase& k : cases) {
        SCOPED_TRACE(k.name);
        CState s;
        s.m_state = k.state;
        s.m_lower = k.lower;
        s.m_upper = k.upper;
        s.m_start = k.start;
        CState* out = nullptr;
        double fraction = 2.0;
        EXPECT_EQ(s.FindTransition(out, fraction, k.x), k.answer);
        EXPECT_EQ(s.m_input, k.x);
        if (std::isnan(k.fraction)) {
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(fraction, 2.0);
        } else {
            EXPECT_EQ(out, &s);
            EXPECT_DOUBLE_EQ(fraction, k.fraction);
        }
    }
}

TEST(StateTest, OnlyAnEarlierCrossingReplacesTheCallersModel) {
    CState earlier, later;
    for (CState* s : {&earlier, &later}) {
        s->m_state = 2;
        s->m_upper = 1.0;
    }
    CState* out = nullptr;
    double fraction = 2.0;
    EXPECT_EQ(earlier.FindTransition(out, fraction, 4.0), 1);  // 0.25
    EXPECT_EQ(later.FindTransition(out, fraction, 2.0), 1);    // 0.5: crossed, not earliest
    EXPECT_EQ(out, &earlier);
    EXPECT_DOUBLE_EQ(fraction, 0.25);
}

TEST(StateTest, StartOnTheBoundCrossesAtARandomMoment) {
    ProcessRandom().Seed(99);
    Random expected(99);
    CState s;
    s.m_state = 2;
    s.m_upper = 1.0;
    s.m_start = 1.0;
    CState* out = nullptr;
    double fraction = 2.0;
    EXPECT_EQ(s.FindTransition(out, fraction, 3.0), 1);
    EXPECT_EQ(fraction, expected.Next() / 32767.0);
}

// --- continuity: a walk of small input steps, checking every bound crossed
// into the neighbouring segment -------------------------------------------------

struct Line {
    double slope, intercept, lower, upper;
    int16_t state;
    double at(double x) const { return slope * x + intercept; }
};
Line LineOf(const CState& s) { return {s.m_slope, s.m_intercept, s.m_lower, s.m_upper, s.m_state}; }

struct WalkResult {
    int switches = 0;
    int boundsChecked = 0;
};

// Moves the input from `from` to `to` in steps of `step`, letting the model
// settle at every input as the simulation would (one switch per pass, start
// values moving on after each step). Where a switch lands on the segment
// next to the crossed bound, the two lines must agree there.
template <class Model>
WalkResult Walk(Model& model, double from, double to, double step, double tolerance) {
    WalkResult r;
    const int count = static_cast<int>(std::ceil(std::fabs(to - from) / step));
    for (int i = 0; i <= count; ++i) {
        const double x = i == count ? to : from + (to > from ? i : -i) * step;
        for (int pass = 0; pass < 200; ++pass) {
            CState* out = nullptr;
            double fraction = 2.0;
            if (!model.FindTransition(out, fraction, x)) break;
            const Line before = LineOf(model);
            const double bound = before.state == 0   ? before.upper
                                 : before.state == 1 ? before.lower
                                 : x > before.upper  ? before.upper
                                                     : before.lower;
            out->SwitchState();
            ++r.switches;
            const Line after = LineOf(model);
            const bool adjacent = std::fabs(after.lower - bound) < 1e-9 || std::fabs(after.upper - bound) < 1e-9;
            if (adjacent) {
                ++r.boundsChecked;
                EXPECT_NEAR(before.at(bound), after.at(bound), tolerance * std::max(1.0, std::fabs(after.at(bound))))
                    << "bound " << bound << " states " << before.state << " -> " << after.state;
            }
        }
        model.BeginStep();
    }
    return r;
}

CDiodeModel SwitchedDiode(double knee = 0.35) {
    CDiodeModel d;
    d.m_knee = knee;
    d.m_input = 0.0;
    d.SwitchState();
    d.BeginStep();
    return d;
}

TEST(StateContinuityTest, DiodeCurrentIsContinuousAtEveryBound) {
    for (double knee : {0.35, 0.967}) {
        SCOPED_TRACE(knee);
        ProcessRandom().Seed(5);
        CDiodeModel d = SwitchedDiode(knee);
        // Up through off, the knee, the 30 exponential segments and fully on.
        const WalkResult up = Walk(d, -0.2, knee + 0.7, 0.002, 1e-9);
        EXPECT_EQ(d.m_state, 1);
        EXPECT_GE(up.boundsChecked, 32);
        // And down again, through the segments that are stepped one by one.
        const WalkResult down = Walk(d, knee + 0.7, -0.2, 0.002, 1e-9);
        EXPECT_EQ(d.m_state, 0);
        EXPECT_GE(down.boundsChecked, 20);
    }
}

TEST(StateContinuityTest, SqrtCurveIsContinuousAtEveryBound) {
    ProcessRandom().Seed(6);
    CSqrtModel s;
    s.m_input = 0.0;
    s.SwitchState();
    // Steps smaller than a segment: every switch is to the next segment.
    const WalkResult up = Walk(s, 0.0, 1.5, 0.01, 1e-12);
    EXPECT_EQ(up.boundsChecked, up.switches);
    EXPECT_EQ(up.switches, 24);
    const WalkResult down = Walk(s, 1.5, -1.5, 0.01, 1e-12);
    EXPECT_EQ(down.boundsChecked, down.switches);
    EXPECT_EQ(down.switches, 48);
    // The curve itself at the end: y(-1.5) = -(sqrt(26) - 1).
    EXPECT_NEAR(s.Evaluate(-1.5), -(std::sqrt(26.0) - 1.0), 1e-12);
}

TEST(StateContinuityTest, TriStateLinesMeetAtTheirThresholds) {
    ProcessRandom().Seed(7);
    CTriState t;
    t.SetFromFourPoints(-1.0, -2.0, 0.0, 0.0, 1.0, 1.0, 2.0, 5.0);
    const WalkResult up = Walk(t, -1.0, 2.0, 0.05, 1e-12);
    EXPECT_EQ(t.m_state, 1);
    const WalkResult down = Walk(t, 2.0, -1.0, 0.05, 1e-12);
    EXPECT_EQ(t.m_state, 0);
    EXPECT_GE(up.boundsChecked + down.boundsChecked, 4);
}

// The FET line is exact on its grid of cells and continuous in the gate
// direction: current i = slope x vd + gm x vg + intercept.
TEST(StateContinuityTest, FetIsExactOnItsGridAndContinuousAlongTheGate) {
    const double c = 0.05;
    auto lineFor = [](int e, int f) {
        CFET_Model m;
        m.m_gateCell = e;
        m.m_drainCell = f;
        m.m_gateChange = m.m_drainChange = 0;
        m.SwitchState();
        return m;
    };
    auto current = [](const CFET_Model& m, double overdrive, double drain) {
        return m.m_slope * drain + m.m_transconductance * (overdrive + m.m_threshold) + m.m_intercept;
    };
    for (int e = 0; e <= 6; ++e) {
        for (int f = 0; f <= 6; ++f) {
            const CFET_Model m = lineFor(e, f);
            const double ov = e * c, vd = f * c;
            const double law = e < f ? ov * ov : 2 * ov * vd - vd * vd;
            EXPECT_NEAR(current(m, ov, vd), law, 1e-12) << e << "," << f;
            const CFET_Model next = lineFor(e + 1, f);
            EXPECT_NEAR(current(m, (e + 1) * c, vd), current(next, (e + 1) * c, vd), 1e-12) << e << "," << f;
        }
    }
    const CFET_Model off = lineFor(-1, 3);
    EXPECT_EQ(off.m_transconductance, 0.0);
    EXPECT_EQ(off.m_intercept, 0.0);
    EXPECT_EQ(off.m_slope, 1e-11);
}

// --- CTriState -----------------------------------------------------------------

TEST(TriStateTest, SegmentsAndStartValues) {
    CTriState t;
    t.SetFromFourPoints(-1.0, -2.0, 0.0, 0.0, 1.0, 1.0, 2.0, 5.0);
    EXPECT_EQ(t.m_state, 2);
    struct Step {
        double input;
        int16_t state;
        double lower, upper, start, valueAt2;
    };
    // valueAt2: the present line evaluated at x = 2.
    const Step steps[] = {
        {1.5, 1, 1.0, 0.0, 1.0, 5.0},
        {0.5, 2, 0.0, 1.0, 1.0, 2.0},  // coming from state 1: start at x2
        {-0.5, 0, 0.0, 0.0, 0.0, 4.0},
        {0.5, 2, 0.0, 1.0, 0.0, 2.0},  // coming from state 0: start at x1
    };
    for (const Step& s : steps) {
        t.m_input = s.input;
        t.SwitchState();
        EXPECT_EQ(t.m_state, s.state) << s.input;
        EXPECT_EQ(t.m_lower, s.lower) << s.input;
        EXPECT_EQ(t.m_upper, s.upper) << s.input;
        EXPECT_EQ(t.m_start, s.start) << s.input;
        EXPECT_DOUBLE_EQ(t.Evaluate(2.0), s.valueAt2) << s.input;
        t.BeginStep();  // an accepted step: the next one starts at this input
    }
}

TEST(TriStateTest, RampAndLogicThreshold) {
    CTriState t;
    t.SetLogicThresholdRamp(2.5, 0.004);
    EXPECT_DOUBLE_EQ(t.m_x1, 2.45);
    EXPECT_DOUBLE_EQ(t.m_x2, 2.55);
    EXPECT_DOUBLE_EQ(t.m_slope2 * 2.5 + t.m_intercept2, 0.002);
    EXPECT_EQ(t.m_intercept0, 0.0);
    EXPECT_EQ(t.m_intercept1, 0.004);
    EXPECT_EQ(t.m_slope0, 0.0);
    EXPECT_EQ(t.m_slope1, 0.0);
}

// From state 0 with its start on the upper bound the model cannot know
// which way it went: state 2 or state 1 with equal chance.
TEST(TriStateTest, StartOnTheUpperBoundChoosesAtRandom) {
    ProcessRandom().Seed(2024);
    int counts[3] = {0, 0, 0};
    for (int trial = 0; trial < 4000; ++trial) {
        CTriState t;
        t.SetRamp(0.0, 0.0, 1.0, 1.0);
        t.m_input = -0.5;
        t.SwitchState();
        ASSERT_EQ(t.m_state, 0);
        ASSERT_EQ(t.m_start, t.m_upper);
        t.m_input = 3.0;
        t.SwitchState();
        ASSERT_NE(t.m_state, 0);
        ++counts[t.m_state];
    }
    EXPECT_NEAR(counts[2] / 4000.0, 0.5, 0.04);
    EXPECT_NEAR(counts[1] / 4000.0, 0.5, 0.04);

    // A start inside the segment goes where the input asks.
    CTriState t;
    t.SetRamp(0.0, 0.0, 1.0, 1.0);
    t.m_input = -0.5;
    t.SwitchState();
    t.m_start = -0.5;
    t.m_input = 3.0;
    t.SwitchState();
    EXPECT_EQ(t.m_state, 1);
}

// --- CLogic ---------------------------------------------------------------------

class LogicTest : public ::testing::Test {
protected:
    static constexpr double T = 2.5;
    // Inputs at nodes 10 + i.
    double solution[16] = {};
    void SetInputs(std::initializer_list<double> values) {
        int i = 0;
        for (double v : values) solution[10 + i++] = v;
    }
    int Search(CLogic& g, CState*& out, double& fraction) {
        return g.FindInputTransitionAtNodes(out, fraction, 10, solution, T);
    }
};

TEST_F(LogicTest, SetInputsConfiguresTheDecidingInput) {
    CLogic g;
    g.SetInputs(1, 3, 0b111, 0b010, 1);
    EXPECT_EQ(g.m_firstInput, 1);
    EXPECT_EQ(g.m_deciding, 1);
    EXPECT_EQ(g.m_candidate, 1);
    EXPECT_EQ(g.m_complementedMask, ~0b010);
    EXPECT_EQ(g.m_decidingPolarity, 1);
    EXPECT_EQ(g.m_outputPolarity, 0);
    g.SetInputs(0, 2, 0b11, 0b11, 0);
    EXPECT_EQ(g.m_decidingPolarity, 0);
    EXPECT_EQ(g.m_outputPolarity, 1);
}

// A two-input NAND deciding on input 0 (high) while input 1 is low: input
// 1 is closer to deciding the output and takes over.
TEST_F(LogicTest, AMoreDecisiveInputTakesOver) {
    CLogic g;
    g.SetInputs(0, 2, 0b11, 0b11, 0);
    g.SetLogicThresholdRamp(T, 0.004);
    SetInputs({5.0, 0.0});
    CState* out = nullptr;
    double fraction = 2.0;
    EXPECT_EQ(Search(g, out, fraction), 1);
    EXPECT_EQ(out, &g);
    EXPECT_EQ(g.m_candidate, 1);
    EXPECT_DOUBLE_EQ(fraction, T / (T + 2.5 + 2.5));
    EXPECT_EQ(g.m_input, 5.0);
    const int16_t state = g.m_state;
    g.SwitchState();
    EXPECT_EQ(g.m_deciding, 1);
    EXPECT_EQ(g.m_decidingPolarity, 0);
    EXPECT_EQ(g.m_state, state);  // the output line did not move
}

// Inputs of opposite sense: input 0 counts as true when high, input 1 when
// low. Input 1 takes over only when it is closer to the threshold by more
// than 1 mV, and then decides with its own sense.
TEST_F(LogicTest, AnInputTakesOverOnlyByAMarginAndWithItsOwnSense) {
    struct Case {
        double input1;
        bool takesOver;
    };
    // Input 0 at 5 V is 2.5 V from the threshold; input 1 at v is T - v
    // from it: 0.5 mV closer at v = 0.0005, 5 mV closer at v = 0.005.
    for (const Case k : {Case{0.0005, false}, Case{0.005, true}, Case{4.0, true}}) {
        SCOPED_TRACE(k.input1);
        CLogic g;
        g.SetInputs(0, 2, 0b11, 0b01, 0);
        g.SetLogicThresholdRamp(T, 0.004);
        ASSERT_EQ(g.m_decidingPolarity, 0);
        SetInputs({5.0, k.input1});
        CState* out = nullptr;
        double fraction = 2.0;
        EXPECT_EQ(Search(g, out, fraction), 1);
        EXPECT_EQ(out, &g);
        if (!k.takesOver) {
            EXPECT_EQ(g.m_candidate, 0);
            continue;
        }
        EXPECT_EQ(g.m_candidate, 1);
        EXPECT_DOUBLE_EQ(fraction, T / (T + 2.5 - (T - k.input1)));
        g.SwitchState();
        EXPECT_EQ(g.m_deciding, 1);
        EXPECT_EQ(g.m_decidingPolarity, 1);
    }
}

TEST_F(LogicTest, TheLastCloserInputWinsAndDisabledInputsDoNotCount) {
    CLogic g;
    g.SetInputs(0, 4, 0b0111, 0b1111, 0);
    SetInputs({5.0, 1.0, 0.5, -9.0});  // input 3 is lowest but disabled
    CState* out = nullptr;
    double fraction = 2.0;
    EXPECT_EQ(Search(g, out, fraction), 1);
    EXPECT_EQ(g.m_candidate, 2);
    EXPECT_DOUBLE_EQ(fraction, T / (T + 2.5 - (0.5 - T)));
}

// The terminal form reads input i at terminal i's node.
TEST_F(LogicTest, InputsAtTerminals) {
    CLogic g;
    g.SetInputs(0, 2, 0b11, 0b11, 0);
    spicecheck::Terminal a, b;
    a.node = 3;
    b.node = 7;
    spicecheck::Terminal* terms[] = {&a, &b};
    solution[3] = 5.0;
    solution[7] = 0.0;
    CState* out = nullptr;
    double fraction = 2.0;
    EXPECT_EQ(g.FindInputTransition(out, fraction, terms, solution, T), 1);
    EXPECT_EQ(g.m_candidate, 1);
}

// A candidate found by a search whose offer lost must not be switched to
// by a later search that found none: that one offers the output crossing.
TEST_F(LogicTest, ASwitchActsOnWhatTheLastSearchFound) {
    CLogic g;
    g.SetInputs(0, 2, 0b11, 0b11, 0);
    g.SetLogicThresholdRamp(T, 0.004);
    // An accepted step at input 0, then the output line goes high.
    g.BeginStep();
    g.m_input = 5.0;
    g.SwitchState();
    ASSERT_EQ(g.m_state, 1);
    g.BeginStep();
    SetInputs({5.0, 0.0});
    CState* out = nullptr;
    double fraction = 0.01;  // another model crossed earlier
    EXPECT_EQ(Search(g, out, fraction), 1);
    EXPECT_EQ(out, nullptr);
    SetInputs({0.0, 5.0});
    fraction = 2.0;
    EXPECT_EQ(Search(g, out, fraction), 1);  // the output line leaves its segment
    ASSERT_EQ(out, &g);
    g.SwitchState();
    EXPECT_EQ(g.m_deciding, 0);
    EXPECT_EQ(g.m_state, 0);
}

// --- CDiodeModel ----------------------------------------------------------------

// A fresh diode walked slowly to an input, as steps of a simulation would.
CDiodeModel DiodeAt(double x) {
    CDiodeModel d = SwitchedDiode();
    Walk(d, 0.0, x, 0.002, 1e-9);
    return d;
}

TEST(DiodeTest, SegmentTable) {
    const double s = CDiodeModel::kStep;
    struct Row {
        double input;
        int16_t state;
        double lower, upper, slope;
    };
    const Row rows[] = {
        {-0.1, 0, -1e9, 0.0, 5e-11},
        {0.2, 2, 0.0, 0.35, 2.2962e-8 / 0.35},
        {0.36, 3, 0.35, 0.35 + s, 1.29e-6},
        {0.37, 3, 0.35 + s, 0.35 + 2 * s, 2.58e-6},
        {0.35 + 10.5 * s, 3, 0.35 + 10 * s, 0.35 + 11 * s, 1.29e-6 * 1024},
        {0.9, 1, 0.884, 1e9, 1.29e-6 * 1073741824.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        const CDiodeModel d = DiodeAt(r.input);
        EXPECT_EQ(d.m_state, r.state);
        EXPECT_NEAR(d.m_lower, r.lower, 1e-12);
        EXPECT_NEAR(d.m_upper, r.upper, 1e-12);
        EXPECT_DOUBLE_EQ(d.m_slope, r.slope);
        if (r.state == 3 || r.state == 1) {  // through zero one step below the lower bound
            EXPECT_NEAR(d.Evaluate(d.m_lower - s), 0.0, 1e-12 * std::max(1.0, d.m_slope));
        }
    }
}

// Driven from 0 V to a high voltage within one step, the diode climbs by
// jumps of at most ten segments and ends fully on.
TEST(DiodeTest, LargeStepReachesFullyOnInJumps) {
    for (double target : {1.0, 30.0, 100.0}) {
        SCOPED_TRACE(target);
        CDiodeModel d = SwitchedDiode();
        int switches = 0;
        double largestJump = 0.0;
        for (;;) {
            CState* out = nullptr;
            double fraction = 2.0;
            if (!d.FindTransition(out, fraction, target)) break;
            ASSERT_EQ(out, &d);
            const double upperBefore = d.m_upper;
            const int16_t before = d.m_state;
            d.SwitchState();
            if (before == 3 && d.m_state == 3)
                largestJump = std::max(largestJump, (d.m_upper - upperBefore) / CDiodeModel::kStep);
            ASSERT_LT(++switches, 50);
        }
        EXPECT_EQ(d.m_state, 1);
        EXPECT_GT(switches, 3);
        EXPECT_LE(largestJump, 10.0 + 1e-9);
        EXPECT_GE(largestJump, target > 10 ? 10.0 - 1e-9 : 1.0);
    }
}

// Stepping down within one step: two single-segment steps are always
// taken; after that each is taken only half of the time, else the diode
// falls below the knee.
TEST(DiodeTest, RepeatedStepsDownBecomeRandom) {
    const double s = CDiodeModel::kStep;
    const CDiodeModel start = DiodeAt(0.35 + 12.5 * s);
    ASSERT_EQ(start.m_switchCount, 0);
    int stepped = 0, fell = 0;
    ProcessRandom().Seed(31);
    for (int trial = 0; trial < 2000; ++trial) {
        CDiodeModel d = start;
        for (int i = 0; i < 2; ++i) {
            d.m_input = d.m_lower - 0.5 * s;
            const double upper = d.m_upper;
            d.SwitchState();
            ASSERT_EQ(d.m_state, 3);
            ASSERT_NEAR(d.m_upper, upper - s, 1e-12);
            ASSERT_EQ(d.m_start, d.m_upper);
        }
        ASSERT_EQ(d.m_switchCount, 2);
        d.m_input = d.m_lower - 0.5 * s;
        const double upper = d.m_upper;
        d.SwitchState();
        if (d.m_state == 3) {
            ASSERT_NEAR(d.m_upper, upper - s, 1e-12);
            ++stepped;
        } else {
            ASSERT_EQ(d.m_state, 2);
            ASSERT_EQ(d.m_start, d.m_knee);
            ++fell;
        }
    }
    EXPECT_NEAR(stepped / 2000.0, 0.5, 0.04);
    EXPECT_EQ(stepped + fell, 2000);
}

// --- CThyristorModel ------------------------------------------------------------

// Lets the gate diode settle at g (the thyristor offers its gate diode
// first) and answers the thyristor's own offer.
int SettleGate(CThyristorModel& t, double g, double a, CState*& out, double& fraction) {
    for (int pass = 0; pass < 100; ++pass) {
        out = nullptr;
        fraction = 2.0;
        const int r = t.FindTransition(out, fraction, g, a);
        if (r == 0 || out != &t.m_gate) return r;
        t.m_gate.SwitchState();
        t.m_gate.BeginStep();
    }
    return -1;
}

TEST(ThyristorTest, GateCurrentFiresAndLowAnodeCurrentTurnsOff) {
    ProcessRandom().Seed(3);
    CThyristorModel t;
    t.Reset();
    t.m_gate = SwitchedDiode();
    t.m_anode = SwitchedDiode();
    EXPECT_EQ(t.m_state, 3);
    EXPECT_EQ(t.GetAnodeConductance(), 0.0);

    // A weak gate current couples 32 times into the anode while off.
    CState* out = nullptr;
    double fraction = 2.0;
    EXPECT_EQ(SettleGate(t, 0.4, 50.0, out, fraction), 0);
    ASSERT_EQ(t.m_gate.m_state, 3);
    EXPECT_DOUBLE_EQ(t.GetTransconductance(), 32.0 * t.m_gate.m_slope);
    EXPECT_DOUBLE_EQ(t.GetAnodeSourceCurrent(), 32.0 * t.m_gate.m_intercept);

    // A stronger one fires it: state 4 offered where the coupled current
    // passes 6 mA.
    EXPECT_EQ(SettleGate(t, 0.64, 50.0, out, fraction), 1);
    ASSERT_EQ(out, &t);
    const double m = 32.0 * t.m_gate.Evaluate();
    ASSERT_GT(m, 0.006);
    EXPECT_DOUBLE_EQ(fraction, 0.006 / m);
    t.SwitchState();
    EXPECT_EQ(t.m_state, 4);
    EXPECT_EQ(t.GetTransconductance(), 0.0);
    const double s = t.m_anode.m_slope;
    EXPECT_DOUBLE_EQ(t.GetAnodeConductance(), s / (s * 1.0 + 1.0));

    // On, with the anode current below the holding current: back to weak
    // conduction at 0.005 / (0.01 - w).
    out = nullptr;
    fraction = 2.0;
    const double a = 0.1, g = 0.64;
    const double u = t.GetAnodeSourceCurrent() + t.GetAnodeConductance() * a;
    EXPECT_EQ(t.FindTransition(out, fraction, g, a), 1);
    ASSERT_EQ(out, &t);
    // The anode diode sees the anode voltage less the drop on 1 ohm.
    EXPECT_DOUBLE_EQ(t.m_anode.m_input, a - u * 1.0);
    const double w = u + 0.1 * (a - g);
    EXPECT_DOUBLE_EQ(fraction, 0.005 / (0.01 - w));
    t.SwitchState();
    EXPECT_EQ(t.m_state, 2);
    // Conducting weakly, the drop is on 100 ohm.
    out = nullptr;
    fraction = 2.0;
    const double u2 = t.GetAnodeSourceCurrent() + t.GetAnodeConductance() * a;
    t.FindTransition(out, fraction, g, a);
    EXPECT_DOUBLE_EQ(t.m_anode.m_input, a - u2 * 100.0);
}

// Off, with the gate diode conducting and the anode below what the gate
// holds: weak conduction is offered at r / (2r - a).
TEST(ThyristorTest, LowAnodeVoltageWhileOffOffersWeakConduction) {
    for (double a : {0.1, -0.2}) {
        SCOPED_TRACE(a);
        CThyristorModel t;
        t.Reset();
        t.m_gate = SwitchedDiode();
        t.m_anode = SwitchedDiode();
        CState* out = nullptr;
        double fraction = 2.0;
        const double g = 0.4;
        ASSERT_EQ(SettleGate(t, g, a, out, fraction), 1);
        ASSERT_EQ(t.m_gate.m_state, 3);
        ASSERT_EQ(out, &t);
        const double r = g + 100.0 * 32.0 * t.m_gate.Evaluate() + 0.089;
        EXPECT_DOUBLE_EQ(fraction, r / (2.0 * r - a));
        t.SwitchState();
        EXPECT_EQ(t.m_state, 2);
    }
}

// --- CSqrtModel -----------------------------------------------------------------

TEST(SqrtTest, InputZeroSitsOnTheSegmentThroughTheOrigin) {
    CSqrtModel s;
    s.m_input = 0.0;
    s.SwitchState();
    EXPECT_EQ(s.m_index, 0);
    EXPECT_EQ(s.m_state, 2);
    EXPECT_DOUBLE_EQ(s.m_lower, -0.06);
    EXPECT_DOUBLE_EQ(s.m_upper, 0.06);
    EXPECT_EQ(s.Evaluate(0.0), 0.0);
    EXPECT_DOUBLE_EQ(s.m_slope, (std::sqrt(2.0) - 1.0) / 0.06);
}

// A far input moves to a random segment between the old and the wanted one,
// at least one step, and the line is exact at that segment's bounds.
TEST(SqrtTest, JumpsLandBetweenOldAndWantedSegments) {
    ProcessRandom().Seed(11);
    auto curve = [](double x) { return (x < 0 ? -1.0 : 1.0) * (std::sqrt(std::fabs(x) / 0.06 + 1.0) - 1.0); };
    for (double target : {1.23, -2.5, 0.07}) {
        SCOPED_TRACE(target);
        CSqrtModel s;
        s.m_input = 0.0;
        s.SwitchState();
        const int wanted = static_cast<int>(std::trunc(target / 0.06));
        for (int guard = 0; guard < 100 && s.m_index != wanted; ++guard) {
            const int before = s.m_index;
            s.m_input = target;
            s.SwitchState();
            if (wanted > before) {
                EXPECT_GT(s.m_index, before);
                EXPECT_LE(s.m_index, wanted);
                EXPECT_EQ(s.m_start, s.m_lower);
            } else {
                EXPECT_LT(s.m_index, before);
                EXPECT_GE(s.m_index, wanted);
                EXPECT_EQ(s.m_start, s.m_upper);
            }
            EXPECT_NEAR(s.Evaluate(s.m_lower), curve(s.m_lower), 1e-12);
            EXPECT_NEAR(s.Evaluate(s.m_upper), curve(s.m_upper), 1e-12);
        }
        EXPECT_EQ(s.m_index, wanted);
        EXPECT_GE(target, s.m_lower);
        EXPECT_LE(target, s.m_upper);
    }
}

TEST(SqrtTest, IndexIsLimitedAndTheEndsAreOneSided) {
    ProcessRandom().Seed(12);
    for (double target : {1e9, -1e9}) {
        CSqrtModel s;
        for (int guard = 0; guard < 1000 && std::abs(s.m_index) < CSqrtModel::kMaxIndex; ++guard) {
            s.m_input = target;
            s.SwitchState();
        }
        EXPECT_EQ(std::abs(s.m_index), CSqrtModel::kMaxIndex);
        EXPECT_EQ(s.m_state, target > 0 ? 1 : 0);
        EXPECT_EQ(target > 0 ? s.m_upper : s.m_lower, 0.0);
    }
}

// --- CFET_Model -----------------------------------------------------------------

TEST(FetTest, NegativeDrainAtDrainCellZeroOnlySwapsDrainAndSource) {
    ProcessRandom().Seed(4);
    CFET_Model f;
    ASSERT_EQ(f.m_swap, 1);
    f.m_gateCell = 0;
    f.m_drainCell = 0;
    f.SwitchState();
    const double slope = f.m_slope, gm = f.m_transconductance, icpt = f.m_intercept;
    // Swapped: overdrive = u2 - threshold (0.02, cell 0), drain = u2 - u1 < 0.
    CState* out = nullptr;
    double fraction = 2.0;
    EXPECT_EQ(f.FindTransition(out, fraction, 1.52, 1.02), 1);
    EXPECT_EQ(out, &f);
    EXPECT_EQ(f.m_gateChange, 0);
    EXPECT_EQ(f.m_drainChange, -1);
    f.SwitchState();
    EXPECT_EQ(f.m_swap, 0);
    EXPECT_EQ(f.m_gateCell, 0);
    EXPECT_EQ(f.m_drainCell, 0);
    EXPECT_EQ(f.m_slope, slope);
    EXPECT_EQ(f.m_transconductance, gm);
    EXPECT_EQ(f.m_intercept, icpt);
    // Now the same voltages read the other way round: nothing to change.
    fraction = 2.0;
    EXPECT_EQ(f.FindTransition(out, fraction, 1.52, 1.02), 1);  // overdrive 0.52: up the gate cells
    EXPECT_GT(f.m_gateChange, 0);
    EXPECT_GE(f.m_drainChange, 0);
}

// A partial move takes at least one cell toward the wanted change and never
// goes beyond it.
TEST(FetTest, MovesStayBetweenThePresentAndTheWantedCell) {
    ProcessRandom().Seed(8);
    struct Case {
        int gateCell;
        double overdrive;
        int wanted;
    };
    const Case cases[] = {{0, 0.52, 10}, {0, -0.3, -1}, {6, 0.07, -5}, {3, 0.17, 0}};
    for (const Case& k : cases) {
        for (int trial = 0; trial < 300; ++trial) {
            CFET_Model f;
            f.m_swap = 0;
            f.m_gateCell = k.gateCell;
            f.m_drainCell = 0;
            CState* out = nullptr;
            double fraction = 2.0;
            // u1 = overdrive + threshold; drain = u1 - u2 = 0.01 (cell 0).
            const double u1 = k.overdrive + f.m_threshold;
            const int r = f.FindTransition(out, fraction, u1, u1 - 0.01);
            if (k.wanted == 0) {
                EXPECT_EQ(r, 0);
                continue;
            }
            ASSERT_EQ(r, 1);
            EXPECT_GE(fraction, 0.0);
            EXPECT_LT(fraction, 1.0);
            if (k.wanted > 0) {
                EXPECT_GE(f.m_gateChange, 1);
                EXPECT_LE(f.m_gateChange, k.wanted);
            } else {
                EXPECT_LE(f.m_gateChange, -1);
                EXPECT_GE(f.m_gateChange, k.wanted);
            }
        }
    }
}

// When the gate and the drain both move, a second draw decides the drain:
// one time in ten a partial move, one in ten to the gate's new cell, else
// it stays.
TEST(FetTest, WhenGateAndDrainBothMoveOneDrawInTenSendsTheDrainToTheGateCell) {
    ProcessRandom().Seed(12);
    const int trials = 2000;
    int unchanged = 0, partial = 0, followed = 0;
    for (int trial = 0; trial < trials; ++trial) {
        CFET_Model f;
        f.m_swap = 0;
        f.m_gateCell = 2;
        f.m_drainCell = 0;
        CState* out = nullptr;
        double fraction = 2.0;
        // Overdrive 0.52 wants gate cell 10; a drain voltage of 0.22 wants drain cell 4.
        const double u1 = 0.52 + f.m_threshold;
        ASSERT_EQ(f.FindTransition(out, fraction, u1, u1 - 0.22), 1);
        const int gate = f.m_gateCell + f.m_gateChange;
        const int drain = f.m_drainCell + f.m_drainChange;
        ASSERT_GE(gate, 3);
        ASSERT_LE(gate, 10);
        if (drain == 0)
            ++unchanged;
        else if (drain > 4)
            ++followed;  // only the gate's cell lies beyond the drain's wanted one
        else if (drain != gate)
            ++partial;
    }
    EXPECT_NEAR(unchanged / double(trials), 0.8, 0.04);
    EXPECT_GT(followed, trials / 40);
    EXPECT_GT(partial, trials / 40);
}

// --- CLR ------------------------------------------------------------------------

TEST(LRTest, CompanionValues) {
    CLR lr(2.0);
    lr.Reset();
    lr.m_i = 0.1;
    lr.m_vL = 0.3;
    lr.Prepare(0.5, 100.0, false);
    EXPECT_DOUBLE_EQ(lr.m_G, 1.0 / 52.0);
    EXPECT_DOUBLE_EQ(lr.m_Ieq, 50.0 / 52.0 * 0.1);
    lr.Prepare(0.5, 100.0, true);
    EXPECT_DOUBLE_EQ(lr.m_G, 1.0 / 102.0);
    EXPECT_DOUBLE_EQ(lr.m_Ieq, (0.1 * 100.0 + 0.3) / 102.0);
}

// 1 V across 10 ohm and 0.1 H, stepped at 1 kHz: the current rises toward
// 0.1 A with the backward-Euler step response.
TEST(LRTest, StepResponseOfASeriesBranch) {
    CLR lr(10.0);
    lr.Reset();
    double expected = 0.0;
    for (int step = 0; step < 100; ++step) {
        lr.Prepare(0.1, 1000.0, false);
        EXPECT_EQ(lr.GetConductance(), lr.m_G);
        const double i = lr.Accept(1.0);
        expected = (1.0 + 100.0 * expected) / 110.0;
        EXPECT_NEAR(i, expected, 1e-15);
    }
    EXPECT_NEAR(expected, 0.1, 1e-5);
}

// When the current falls sharply the detector fires: for that step the
// branch holds its current (no conductance, the old current as source),
// then the detector is reset and waits two steps.
// The same for a current of either sign; a sharp rise is no reversal.
TEST(LRTest, ReversalHoldsTheCurrentForAStep) {
    for (double sign : {1.0, -1.0}) {
        SCOPED_TRACE(sign);
        ProcessRandom().Seed(17);
        auto settled = [&] {
            CLR lr(10.0);
            lr.Reset();
            for (int step = 0; step < 50; ++step) {
                lr.Prepare(0.1, 1000.0, false);
                CState* out = nullptr;
                double fraction = 2.0;
                lr.FindTransition(out, fraction, sign * 1.0);
                EXPECT_EQ(out, nullptr);
                lr.Accept(sign * 1.0);
            }
            EXPECT_EQ(lr.m_countdown, 0);
            lr.Prepare(0.1, 1000.0, false);
            return lr;
        };
        CLR rising = settled();
        CState* out = nullptr;
        double fraction = 2.0;
        EXPECT_EQ(rising.FindTransition(out, fraction, sign * 20.0), 0);
        EXPECT_EQ(out, nullptr);

        CLR lr = settled();
        const double held = lr.m_i;
        EXPECT_EQ(lr.FindTransition(out, fraction, sign * -20.0), 1);
        ASSERT_EQ(out, &lr.m_detector);
        out->SwitchState();
        EXPECT_EQ(lr.m_detector.m_state, 1);
        EXPECT_EQ(lr.GetConductance(), 0.0);
        EXPECT_DOUBLE_EQ(lr.GetSourceCurrent(), lr.m_Ieq + lr.m_v * lr.m_G);
        EXPECT_EQ(lr.Accept(sign * -20.0), held);
        EXPECT_EQ(lr.m_detector.m_state, 0);
        EXPECT_EQ(lr.m_countdown, 2);
        out = nullptr;
        EXPECT_EQ(lr.FindTransition(out, fraction, sign * -20.0), 0);  // waiting
    }
}

}  // namespace
