#include "core/solver/matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "platform/services.h"
#include "support/core/dense_solve.h"
#include "tests/core/solver/spice_network.h"

namespace {

using spicecheck::Terminal;

// A small circuit of stamp closures over terminals; Step runs the four
// passes of one simulation step the way the circuit does.
class Circuit {
public:
    explicit Circuit(unsigned nodes) : nodes_(nodes) {}

    Terminal* T(int node) {
        terms_.push_back({});
        terms_.back().node = static_cast<uint16_t>(node);
        return &terms_.back();
    }
    using Pair = std::pair<Terminal*, Terminal*>;
    Pair R(int a, int b, double ohms) {
        Terminal* t1 = T(a);
        Terminal* t2 = T(b);
        parts_.push_back([=](CMatrix& m) { m.AddConductance(1.0 / ohms, t1, t2); });
        return {t1, t2};
    }
    // v(pos) = v(neg) + volts.
    Pair V(int pos, int neg, double volts) {
        Terminal* t1 = T(pos);
        Terminal* t2 = T(neg);
        parts_.push_back([=](CMatrix& m) { m.AddIdealSource(volts, t1, t2); });
        return {t1, t2};
    }
    // amps flow out of `from` through the source into `to`.
    Pair I(int from, int to, double amps) {
        Terminal* t1 = T(from);
        Terminal* t2 = T(to);
        parts_.push_back([=](CMatrix& m) { m.AddBranch(0.0, amps, t1, t2, t1, t2); });
        return {t1, t2};
    }
    // v(b) = ratio x v(a).
    Pair Gear(int a, int b, double ratio) {
        Terminal* t1 = T(a);
        Terminal* t2 = T(b);
        parts_.push_back([=](CMatrix& m) { m.AddRatioLink(ratio, t1, t2); });
        return {t1, t2};
    }
    Pair Short(int a, int b) {
        Terminal* t1 = T(a);
        Terminal* t2 = T(b);
        parts_.push_back([=](CMatrix& m) { m.AddShort(t1, t2); });
        return {t1, t2};
    }
    void Add(std::function<void(CMatrix&)> part) { parts_.push_back(std::move(part)); }
    // Takes every part out (the solver keeps what it kept), for a design
    // made anew in place.
    void RemoveParts() {
        parts_.clear();
        terms_.clear();
    }

    void Stamp() {
        for (auto& p : parts_) p(m);
    }
    // Collect, forest, solve, branch and link currents; answers the link
    // pass's verdict.
    bool Step() {
        if (!m.Allocate(nodes_)) return false;
        Stamp();
        m.BuildLinkForest();
        m.Clear();
        Stamp();
        m.Solve();
        for (Terminal& t : terms_) t.acc = 0.0;
        m.BeginBranchCurrents();
        Stamp();
        if (onePass) return m.FinishCurrents();
        m.BeginLinkCurrents();
        Stamp();
        return m.EndLinkCurrents();
    }
    // Every terminal's accumulator in the order the terminals were made.
    std::vector<double> Accumulators() const {
        std::vector<double> out;
        for (const Terminal& t : terms_) out.push_back(t.acc);
        return out;
    }
    double v(unsigned node) const { return m.GetValue(node); }
    // Sum of the currents flowing from a node into the parts at it.
    double NodeCurrent(unsigned node) const {
        double sum = 0.0;
        for (const Terminal& t : terms_)
            if (t.node == node) sum += t.acc;
        return sum;
    }
    // Every node but the reference: what flows out into the parts sums to 0.
    void ExpectCurrentBalance(double tolerance) const {
        for (unsigned k = 1; k < nodes_; ++k) EXPECT_NEAR(NodeCurrent(k), 0.0, tolerance) << "node " << k;
    }

    CMatrix m;
    // Branch and link currents from one pass (FinishCurrents) rather than two.
    bool onePass = false;

private:
    unsigned nodes_;
    std::deque<Terminal> terms_;
    std::vector<std::function<void(CMatrix&)>> parts_;
};

TEST(MatrixTest, DividerWithSourcesIsSolvedAndCurrentsReachTheTerminals) {
    Circuit c(3);
    auto v = c.V(1, 0, 10.0);
    auto r1 = c.R(1, 2, 1000.0);
    auto r2 = c.R(2, 0, 1000.0);
    auto i = c.I(0, 2, 1e-3);
    ASSERT_TRUE(c.Step());

    // The source's node is tied, not solved: exact value, one unknown left.
    EXPECT_EQ(c.v(1), 10.0);
    EXPECT_EQ(c.m.GetDepth(1), 1u);
    EXPECT_EQ(c.m.GetUntiedCount(), 1u);
    EXPECT_DOUBLE_EQ(c.v(2), 5.5);

    EXPECT_DOUBLE_EQ(r1.first->acc, 4.5e-3);
    EXPECT_DOUBLE_EQ(r1.second->acc, -4.5e-3);
    EXPECT_DOUBLE_EQ(r2.first->acc, 5.5e-3);
    EXPECT_DOUBLE_EQ(r2.second->acc, -5.5e-3);
    EXPECT_DOUBLE_EQ(v.first->acc, -4.5e-3);  // the source delivers 4.5 mA into node 1
    EXPECT_DOUBLE_EQ(v.second->acc, 4.5e-3);
    EXPECT_DOUBLE_EQ(i.first->acc, 1e-3);
    EXPECT_DOUBLE_EQ(i.second->acc, -1e-3);
    c.ExpectCurrentBalance(1e-15);
}

// A voltage-controlled current source: sensing 1-0 (2 V), 1 mS, injecting
// into node 3 across 1 kohm. The stamp forms differ only in which terminals
// get the current.
TEST(MatrixTest, ControlledBranchFormsStampTheSameSystem) {
    enum Form { Branch, SensingNodes, IntoNodes, Worker };
    for (Form form : {Branch, SensingNodes, IntoNodes, Worker}) {
        SCOPED_TRACE(form);
        Circuit c(4);
        c.V(1, 0, 2.0);
        c.R(3, 0, 1000.0);
        Terminal* s1 = c.T(1);
        Terminal* s2 = c.T(0);
        Terminal* o1 = c.T(0);
        Terminal* o2 = c.T(3);
        c.Add([=](CMatrix& m) {
            switch (form) {
                case Branch: m.AddBranch(1e-3, 0.0, s1, s2, o1, o2); break;
                case SensingNodes: m.AddBranchSensingNodes(1e-3, 0.0, 1, 0, o1, o2); break;
                case IntoNodes: m.AddBranchIntoNodes(1e-3, 0.0, s1, s2, 0, 3); break;
                case Worker: m.Stamp(1e-3, 0.0, 1, 0, 0, 3, o1, nullptr); break;
            }
        });
        ASSERT_TRUE(c.Step());
        EXPECT_DOUBLE_EQ(c.v(3), 2.0);
        EXPECT_EQ(s1->acc, 0.0);
        EXPECT_EQ(s2->acc, 0.0);
        const bool accumulates = form != IntoNodes;
        EXPECT_DOUBLE_EQ(o1->acc, accumulates ? 2e-3 : 0.0);
        EXPECT_DOUBLE_EQ(o2->acc, form == Branch || form == SensingNodes ? -2e-3 : 0.0);
    }
}

TEST(MatrixTest, ConductanceBetweenNodesAccumulatesNothing) {
    Circuit c(3);
    c.V(1, 0, 3.0);
    c.Add([](CMatrix& m) { m.AddConductanceNodes(2.0, 1, 2); });
    auto r = c.R(2, 0, 1.0);
    ASSERT_TRUE(c.Step());
    EXPECT_DOUBLE_EQ(c.v(2), 2.0);
    EXPECT_DOUBLE_EQ(r.first->acc, 2.0);
    // The conductance's 2 A went nowhere: node 2 is out of balance by it.
    EXPECT_DOUBLE_EQ(c.NodeCurrent(2), 2.0);
}

TEST(MatrixTest, FloatingSourceTiesOneNodeToTheOther) {
    Circuit c(3);
    auto v = c.V(2, 1, 3.0);
    c.R(1, 0, 1000.0);
    c.R(2, 0, 2000.0);
    ASSERT_TRUE(c.Step());
    EXPECT_DOUBLE_EQ(c.v(1), -1.0);
    EXPECT_DOUBLE_EQ(c.v(2), 2.0);
    EXPECT_EQ(c.m.GetUntiedCount(), 1u);
    EXPECT_DOUBLE_EQ(v.first->acc, -1e-3);
    EXPECT_DOUBLE_EQ(v.second->acc, 1e-3);
    c.ExpectCurrentBalance(1e-15);
}

// A null terminal is the reference node.
TEST(MatrixTest, NullTerminalIsTheReference) {
    Circuit c(2);
    Terminal* t = c.T(1);
    c.Add([=](CMatrix& m) { m.AddIdealLink(1.0, 5.0, nullptr, t); });
    c.R(1, 0, 5.0);
    ASSERT_TRUE(c.Step());
    EXPECT_EQ(c.v(1), 5.0);
    EXPECT_DOUBLE_EQ(t->acc, -1.0);
}

// v2 = 2 v1; 1 A into node 2; 1 S from each node to ground. The gear pair
// passes power without loss: v1 = 0.4, v2 = 0.8; the gear takes -0.4 at
// node 1 and 0.2 at node 2.
TEST(MatrixTest, RatioLinkScalesValueAndCurrent) {
    Circuit c(3);
    auto g = c.Gear(1, 2, 2.0);
    c.R(1, 0, 1.0);
    c.R(2, 0, 1.0);
    c.I(0, 2, 1.0);
    ASSERT_TRUE(c.Step());
    EXPECT_DOUBLE_EQ(c.v(1), 0.4);
    EXPECT_DOUBLE_EQ(c.v(2), 0.8);
    EXPECT_DOUBLE_EQ(g.first->acc, -0.4);
    EXPECT_DOUBLE_EQ(g.second->acc, 0.2);
    EXPECT_NEAR(c.v(1) * g.first->acc + c.v(2) * g.second->acc, 0.0, 1e-15);
    c.ExpectCurrentBalance(1e-15);
}

// The forest expresses every tied node through its tree's root: the lowest
// numbered node of the tree, walked in link order.
TEST(MatrixTest, TieForestFollowsLinkDirections) {
    Circuit c(4);
    c.Gear(2, 1, 3.0);    // v1 = 3 v2
    c.V(3, 2, 2.0);       // v3 = v2 + 2
    c.R(1, 0, 1.0);
    c.R(2, 0, 1.0);
    c.R(3, 0, 1.0);
    ASSERT_TRUE(c.Step());
    EXPECT_EQ(c.m.GetDepth(1), 0u);
    EXPECT_EQ(c.m.GetDepth(2), 1u);
    EXPECT_EQ(c.m.GetDepth(3), 2u);
    EXPECT_DOUBLE_EQ(c.m.GetTieRatio(2), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(c.m.GetTieRatio(3), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(c.m.GetTieOffset(3), 2.0);
    // Root equation: r1 + r2/3 + r3/3 = 0 with v2 = v1/3, v3 = v1/3 + 2.
    const double v1 = -(2.0 / 3.0) / (1.0 + 2.0 / 9.0);
    EXPECT_NEAR(c.v(1), v1, 1e-15);
    EXPECT_NEAR(c.v(2), v1 / 3.0, 1e-15);
    EXPECT_NEAR(c.v(3), v1 / 3.0 + 2.0, 1e-15);
    c.ExpectCurrentBalance(1e-14);
}

// A link whose two ends are one node.
struct SelfLinkCase {
    const char* name;
    double ratio;
    double offset;
    int node;
    double expectA;     // current reported at tA
    double expectB;     // current reported at tB
    size_t links;       // links listed
};

TEST(MatrixTest, LinkOnOneNode) {
    const SelfLinkCase cases[] = {
        {"source of +5 V shorted", 1.0, 5.0, 1, 1e30, -1e30, 0},
        {"source of -5 V shorted", 1.0, -5.0, 1, -1e30, 1e30, 0},
        {"source of 0 V shorted", 1.0, 0.0, 1, 0.0, 0.0, 0},
        {"ratio within 1e-6 of 1", 1.0000001, 0.0, 1, 0.0, 0.0, 0},
        {"ratio 2 on the reference", 2.0, 0.0, 0, 0.0, 0.0, 0},
        {"ratio 2 holds the node at 0", 2.0, 0.0, 1, 0.0, 0.5, 1},
    };
    for (const SelfLinkCase& k : cases) {
        SCOPED_TRACE(k.name);
        Circuit c(2);
        Terminal* tA = c.T(k.node);
        Terminal* tB = c.T(k.node);
        c.Add([&](CMatrix& m) { m.AddIdealLink(k.ratio, k.offset, tA, tB); });
        c.R(1, 0, 2.0);
        c.I(0, 1, 0.5);
        ASSERT_TRUE(c.m.Allocate(2));
        c.Stamp();
        EXPECT_EQ(c.m.GetLinkCount(), k.links);
        ASSERT_TRUE(c.Step());
        EXPECT_EQ(tA->acc, k.expectA);
        EXPECT_EQ(tB->acc, k.expectB);
        if (k.links == 1) {
            EXPECT_EQ(c.v(1), 0.0);
            c.ExpectCurrentBalance(1e-15);
        } else if (k.node == 1) {
            EXPECT_DOUBLE_EQ(c.v(1), 1.0);  // the link changes nothing in the system
        }
    }
}

// The same through AddIdealSource: t1 reports -1e30 and t2 +1e30 for a
// positive value.
TEST(MatrixTest, ShortedIdealSourceReportsUnboundedCurrent) {
    for (double value : {4.0, -4.0}) {
        Circuit c(2);
        auto v = c.V(1, 1, value);
        c.R(1, 0, 1.0);
        ASSERT_TRUE(c.Step());
        EXPECT_EQ(v.first->acc, value > 0 ? -1e30 : 1e30);
        EXPECT_EQ(v.second->acc, value > 0 ? 1e30 : -1e30);
    }
}

TEST(MatrixTest, ConflictingParallelSourcesCarryUnboundedCurrentAndAreIgnored) {
    Circuit c(2);
    auto v5 = c.V(1, 0, 5.0);
    auto v3 = c.V(1, 0, 3.0);
    c.R(1, 0, 1000.0);
    ASSERT_TRUE(c.m.Allocate(2));
    c.Stamp();
    c.m.BuildLinkForest();
    ASSERT_EQ(c.m.GetLinkCount(), 2u);
    EXPECT_EQ(c.m.GetLink(0).mark, 2);
    EXPECT_EQ(c.m.GetLink(1).mark, 2);
    EXPECT_EQ(c.m.GetLink(0).current, 1e30);
    EXPECT_EQ(c.m.GetLink(1).current, -1e30);

    ASSERT_TRUE(c.Step());
    EXPECT_EQ(c.v(1), 0.0);  // both offsets count as 0
    EXPECT_EQ(v5.first->acc, -1e30);
    EXPECT_EQ(v5.second->acc, 1e30);
    EXPECT_EQ(v3.first->acc, 1e30);
    EXPECT_EQ(v3.second->acc, -1e30);
}

// A loop of two ratio links whose ratios multiply to 1 but whose offsets
// disagree: v1 = 0.5 v2 + 0.5 (node 2 joins the tree at the link's A end)
// and v2 = 2 v1. The circulating current is carried through the ratios,
// and node 2 is tied with the conflicting offset counted as 0.
struct LoopEnds {
    Terminal *a2, *b1, *a1, *b2;
};
LoopEnds ConflictingRatioLoop(Circuit& c) {
    Terminal* a2 = c.T(2);
    Terminal* b1 = c.T(1);
    Terminal* a1 = c.T(1);
    Terminal* b2 = c.T(2);
    c.Add([=](CMatrix& m) { m.AddIdealLink(0.5, 0.5, a2, b1); });
    c.Add([=](CMatrix& m) { m.AddIdealLink(2.0, 0.0, a1, b2); });
    c.R(1, 0, 1.0);
    c.R(2, 0, 1.0);
    c.I(0, 1, 1.0);
    return {a2, b1, a1, b2};
}

TEST(MatrixTest, ConflictingLoopOfRatioLinksCirculatesTheUnboundedCurrent) {
    Circuit c(3);
    const auto [a2, b1, a1, b2] = ConflictingRatioLoop(c);
    ASSERT_TRUE(c.m.Allocate(3));
    c.Stamp();
    c.m.BuildLinkForest();
    ASSERT_EQ(c.m.GetLinkCount(), 2u);
    EXPECT_EQ(c.m.GetLink(0).mark, 2);
    EXPECT_EQ(c.m.GetLink(1).mark, 2);
    EXPECT_EQ(c.m.GetLink(0).current, 5e29);
    EXPECT_EQ(c.m.GetLink(1).current, 1e30);
    EXPECT_EQ(c.m.GetDepth(2), 1u);
    EXPECT_EQ(c.m.GetTieRatio(2), 2.0);
    EXPECT_EQ(c.m.GetTieOffset(2), 0.0);

    // 1 A into node 1 with v2 = 2 v1 and 1 ohm at each: v1 = 1 / 5.
    ASSERT_TRUE(c.Step());
    EXPECT_DOUBLE_EQ(c.v(1), 0.2);
    EXPECT_DOUBLE_EQ(c.v(2), 0.4);
    EXPECT_EQ(a2->acc, 5e29);
    EXPECT_EQ(b1->acc, -1e30);
    EXPECT_EQ(a1->acc, 1e30);
    EXPECT_EQ(b2->acc, -5e29);
}

TEST(MatrixTest, EqualParallelSourcesShareTheCurrent) {
    Circuit c(2);
    auto a = c.V(1, 0, 5.0);
    auto b = c.V(1, 0, 5.0);
    c.R(1, 0, 1000.0);
    ASSERT_TRUE(c.Step());
    EXPECT_EQ(c.v(1), 5.0);
    EXPECT_DOUBLE_EQ(a.first->acc, -2.5e-3);
    EXPECT_DOUBLE_EQ(b.first->acc, -2.5e-3);
    c.ExpectCurrentBalance(1e-15);
}

TEST(MatrixTest, ParallelShortsShareTheResidualEqually) {
    Circuit c(3);
    c.V(1, 0, 1.0);
    auto s1 = c.Short(1, 2);
    auto s2 = c.Short(1, 2);
    c.R(2, 0, 1.0);
    ASSERT_TRUE(c.Step());
    EXPECT_EQ(c.v(2), 1.0);
    EXPECT_DOUBLE_EQ(s1.first->acc, 0.5);
    EXPECT_DOUBLE_EQ(s1.second->acc, -0.5);
    EXPECT_DOUBLE_EQ(s2.first->acc, 0.5);
    EXPECT_DOUBLE_EQ(s2.second->acc, -0.5);
    c.ExpectCurrentBalance(1e-15);
}

// Three gears in a ring, driven by 1 A into gear 1 with 1 S of friction on
// every shaft. Ratios that multiply to 1 turn together; any other product
// locks the train at 0.
TEST(MatrixTest, GearRing) {
    struct Case {
        double r12, r23, r31;
        double v1, v2, v3;
    };
    const Case cases[] = {
        {2.0, 0.5, 1.0, 1.0 / 6.0, 1.0 / 3.0, 1.0 / 6.0},
        {2.0, 1.0, 1.0, 0.0, 0.0, 0.0},
        {0.5, 0.5, 2.0, 0.0, 0.0, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.r12 * k.r23 * k.r31);
        Circuit c(4);
        c.Gear(1, 2, k.r12);
        c.Gear(2, 3, k.r23);
        c.Gear(3, 1, k.r31);
        c.R(1, 0, 1.0);
        c.R(2, 0, 1.0);
        c.R(3, 0, 1.0);
        c.I(0, 1, 1.0);
        ASSERT_TRUE(c.Step());
        EXPECT_NEAR(c.v(1), k.v1, 1e-15);
        EXPECT_NEAR(c.v(2), k.v2, 1e-15);
        EXPECT_NEAR(c.v(3), k.v3, 1e-15);
        c.ExpectCurrentBalance(1e-14);
    }
}

// A node that nothing holds gets the pivot 1e-18.
TEST(MatrixTest, FloatingNodeGetsALargeFiniteValue) {
    Circuit c(4);
    c.R(1, 0, 1.0);
    c.I(0, 2, 1e-3);  // node 2: only a source
    // node 3: nothing at all
    ASSERT_TRUE(c.Step());
    EXPECT_DOUBLE_EQ(c.v(2), 1e-3 * 1e18);
    EXPECT_EQ(c.v(3), 0.0);
    EXPECT_EQ(c.v(1), 0.0);
}

// A stamp naming a node the solver does not have is ignored, not written
// past the system.
TEST(MatrixTest, StampsOutsideTheNodeRangeAreIgnored) {
    Circuit c(2);
    c.R(1, 0, 1.0);
    c.I(0, 1, 1.0);
    Terminal* far = c.T(7);
    Terminal* one = c.T(1);
    c.Add([=](CMatrix& m) {
        m.AddConductance(5.0, one, far);
        m.AddShort(far, one);
        m.Stamp(1.0, 1.0, 1, 9, 9, 1, nullptr, nullptr);
    });
    ASSERT_TRUE(c.Step());
    EXPECT_DOUBLE_EQ(c.v(1), 1.0);
    EXPECT_EQ(far->acc, 0.0);
}

// --- the link-current pass must meet the links it collected --------------

TEST(MatrixTest, LinkCurrentPassThatDoesNotMatchFailsTheStep) {
    enum Change { None, Extra, Missing, OtherNodes };
    // Either the link-current pass of its own stamps differently, or (one
    // current pass) the branch-current pass does.
    for (bool onePass : {false, true})
    for (Change change : {None, Extra, Missing, OtherNodes}) {
        SCOPED_TRACE(change);
        SCOPED_TRACE(onePass ? "one current pass" : "two current passes");
        CMatrix m;
        Terminal a, b, g;
        a.node = 1;
        b.node = 2;
        auto stamp = [&](bool linkPass) {
            m.AddIdealSource(1.0, &a, &g);
            m.AddConductance(1.0, &a, &b);
            m.AddConductance(1.0, &b, &g);
            if (!linkPass || change == None) {
                m.AddShort(&a, &b);
            } else if (change == Extra) {
                m.AddShort(&a, &b);
                m.AddShort(&a, &b);
                m.AddShort(&b, &a);
            } else if (change == OtherNodes) {
                m.AddShort(&b, &a);
            }
        };
        ASSERT_TRUE(m.Allocate(3));
        stamp(false);
        m.BuildLinkForest();
        m.Clear();
        stamp(false);
        m.Solve();
        m.BeginBranchCurrents();
        if (onePass) {
            stamp(true);
            EXPECT_EQ(m.FinishCurrents(), change == None);
        } else {
            stamp(false);
            m.BeginLinkCurrents();
            stamp(true);
            EXPECT_EQ(m.EndLinkCurrents(), change == None);
        }
        EXPECT_EQ(m.GetLinkCount(), 0u);
        // The solver is ready for the next step.
        ASSERT_TRUE(m.Allocate(3));
        stamp(false);
        EXPECT_EQ(m.GetLinkCount(), 2u);
    }
}

// The link currents that FinishCurrents derives from the branch-current
// pass are those of a link-current pass of their own, bit for bit, on
// every kind of link: shorted and held sources, conflicting sources and
// loops, grounded gear rings, trees of more than one level.
TEST(MatrixTest, OneCurrentPassGivesTheCurrentsOfTwo) {
    struct Case {
        const char* name;
        unsigned nodes;
        std::function<void(Circuit&)> build;
    };
    const Case cases[] = {
        {"shorted source", 2, [](Circuit& c) {
             c.V(1, 1, 4.0);
             c.R(1, 0, 1.0);
         }},
        {"node held at 0 by its own ratio link", 3, [](Circuit& c) {
             Terminal* a = c.T(1);
             Terminal* b = c.T(1);
             c.Add([=](CMatrix& m) { m.AddIdealLink(2.0, 3.0, a, b); });
             c.R(1, 2, 2.0);
             c.R(2, 0, 1.0);
             c.I(0, 2, 1.0);
         }},
        {"conflicting parallel sources", 2, [](Circuit& c) {
             c.V(1, 0, 5.0);
             c.V(1, 0, 3.0);
             c.R(1, 0, 1000.0);
         }},
        {"conflicting ratio loop", 3, [](Circuit& c) { ConflictingRatioLoop(c); }},
        {"gear ring that locks", 4, [](Circuit& c) {
             c.Gear(1, 2, 2.0);
             c.Gear(2, 3, 1.0);
             c.Gear(3, 1, 1.0);
             for (int k = 1; k <= 3; ++k) c.R(k, 0, 1.0);
             c.I(0, 1, 1.0);
         }},
        {"gear ring that turns", 4, [](Circuit& c) {
             c.Gear(1, 2, 2.0);
             c.Gear(2, 3, 0.5);
             c.Gear(3, 1, 1.0);
             for (int k = 1; k <= 3; ++k) c.R(k, 0, 1.0 + k);
             c.I(0, 1, 1.0);
         }},
        {"chain of ties", 6, [](Circuit& c) {
             c.V(1, 0, 1.5);
             c.Short(1, 2);
             c.Short(1, 2);
             c.Gear(2, 3, 3.0);
             c.V(4, 3, -0.25);
             c.R(2, 5, 10.0);
             c.R(4, 5, 20.0);
             c.R(5, 0, 7.0);
             c.R(3, 0, 3.0);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Circuit two(k.nodes);
        Circuit one(k.nodes);
        one.onePass = true;
        k.build(two);
        k.build(one);
        ASSERT_TRUE(two.Step());
        ASSERT_TRUE(one.Step());
        const std::vector<double> expected = two.Accumulators();
        const std::vector<double> got = one.Accumulators();
        ASSERT_EQ(got.size(), expected.size());
        for (size_t t = 0; t < got.size(); ++t)
            EXPECT_EQ(std::memcmp(&got[t], &expected[t], sizeof(double)), 0)
                << "terminal " << t << ": " << got[t] << " against " << expected[t];
        EXPECT_EQ(one.m.GetLinkCount(), 0u);
    }
}

// --- allocation -------------------------------------------------------------

TEST(MatrixTest, TooManyNodesIsAFailedAllocationReportedOnce) {
    ScriptedUiService ui;
    ServiceScope scope(&ui);
    CMatrix m;
    ASSERT_TRUE(m.Allocate(4));  // clears the process-wide flag
    EXPECT_FALSE(m.Allocate(CMatrix::kMaxNodes + 2));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "There is insufficient memory to simulate. Try closing other applications.");
    EXPECT_FALSE(m.Allocate(60000));
    EXPECT_EQ(ui.messages.size(), 1u);  // once until an allocation succeeds

    // The failed solver is empty and harmless.
    EXPECT_EQ(m.GetNodeCount(), 0u);
    Terminal t;
    t.node = 1;
    m.AddConductance(1.0, &t, nullptr);
    m.AddShort(&t, nullptr);
    m.Solve();
    EXPECT_EQ(m.GetSolution(), nullptr);

    ASSERT_TRUE(m.Allocate(3));
    EXPECT_FALSE(m.Allocate(CMatrix::kMaxNodes + 2));
    EXPECT_EQ(ui.messages.size(), 2u);
}

// --- the numbers of plain dense elimination ---------------------------------

// The textbook form of the solve the solver must reproduce: the whole n x n
// system (node 0 included but never eliminated), stamped in the same order,
// eliminated in node order over every later row and column without
// pivoting, an exactly zero pivot replaced by 1e-18.
std::vector<double> DenseReference(const spicecheck::Network& net) {
    const size_t n = static_cast<size_t>(net.nodes) + 1;
    std::vector<double> M(n * n, 0.0), rhs(n, 0.0), x(n, 0.0);
    auto at = [&](size_t row, size_t col) -> double& { return M[row * n + col]; };
    for (const auto& r : net.resistors) {
        const double G = 1.0 / r.ohms;
        const size_t a = r.a, b = r.b;
        at(a, a) += 1.0 * G;
        at(b, a) += -1.0 * G;
        at(a, b) += 1.0 * -G;
        at(b, b) += -1.0 * -G;
    }
    for (const auto& s : net.isources) {
        rhs[s.from] += 1.0 * s.amps;
        rhs[s.to] += -1.0 * s.amps;
    }
    for (size_t i = 1; i < n; ++i) {
        double pivot = at(i, i);
        if (pivot == 0.0) pivot = at(i, i) = 1e-18;
        for (size_t j = i + 1; j < n; ++j) rhs[j] -= (rhs[i] / pivot) * at(j, i);
        for (size_t j = i + 1; j < n; ++j) {
            const double f = at(i, j) / pivot;
            if (f == 0.0) continue;
            for (size_t k = i + 1; k < n; ++k) at(k, j) -= f * at(k, i);
        }
    }
    for (size_t a = n - 1; a >= 1; --a) {
        const double value = -rhs[a] / at(a, a);
        for (size_t e = 1; e < a; ++e) rhs[e] += value * at(e, a);
        x[a] = value;
    }
    return x;
}

TEST(MatrixTest, SolutionIsExactlyThatOfDenseElimination) {
    std::vector<spicecheck::Network> nets;
    for (uint32_t seed : {21u, 22u, 23u}) nets.push_back(spicecheck::MakeRandomNetwork(40 + 30 * (seed - 20), seed, 0, 8));
    // A ladder in node order (a narrow band) with an isolated node and a
    // node fed only by a source.
    spicecheck::Network ladder;
    ladder.nodes = 60;
    for (int k = 1; k <= 57; ++k) {
        ladder.resistors.push_back({k, k + 1, 100.0 + k});
        ladder.resistors.push_back({k, 0, 1000.0 * k});
    }
    ladder.isources.push_back({0, 1, 0.5});
    ladder.isources.push_back({0, 60, 1e-6});
    nets.push_back(ladder);
    for (const auto& net : nets) {
        SCOPED_TRACE(net.nodes);
        spicecheck::StampedNetwork s(net);
        CMatrix m;
        m.SetEliminationOrder(CMatrix::Order::kNodeOrder);  // the reference's order
        ASSERT_TRUE(s.SolveStep(m));
        const std::vector<double> ref = DenseReference(net);
        for (int k = 1; k <= net.nodes; ++k) EXPECT_EQ(m.GetValue(k), ref[k]) << "node " << k;
    }
}

// --- reuse of the factorisation -------------------------------------------

struct Solved {
    std::vector<double> values;
    uint64_t factorisations;
};

Solved SolveNetwork(CMatrix& m, spicecheck::StampedNetwork& s) {
    EXPECT_TRUE(s.SolveStep(m));
    return {std::vector<double>(m.GetSolution(), m.GetSolution() + m.GetNodeCount()), m.GetFactorisationCount()};
}

bool BitEqual(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(MatrixTest, SolveReusesTheFactorisationOnlyForTheSameSystem) {
    spicecheck::Network net = spicecheck::MakeRandomNetwork(80, 7, 4, 10);
    spicecheck::StampedNetwork s(net);
    CMatrix m;
    const Solved first = SolveNetwork(m, s);
    EXPECT_EQ(first.factorisations, 1u);

    // New source values, same conductances: substitution only, and the very
    // numbers a fresh solver gets.
    for (auto& i : net.isources) i.amps *= -1.5;
    for (auto& v : net.vsources) v.volts += 1.0;
    const Solved second = SolveNetwork(m, s);
    EXPECT_EQ(second.factorisations, 1u);
    CMatrix fresh;
    spicecheck::StampedNetwork s2(net);
    const Solved reference = SolveNetwork(fresh, s2);
    EXPECT_TRUE(BitEqual(second.values, reference.values));
    EXPECT_FALSE(BitEqual(first.values, second.values));

    // One conductance changes: factorised again, still the fresh numbers.
    net.resistors[17].ohms *= 3.0;
    const Solved third = SolveNetwork(m, s);
    EXPECT_EQ(third.factorisations, 2u);
    CMatrix fresh2;
    spicecheck::StampedNetwork s3(net);
    EXPECT_TRUE(BitEqual(third.values, SolveNetwork(fresh2, s3).values));
}

// A pass that changes some entries factorises again only from the first
// row that holds a changed entry, and substitutes forward only from the
// first row whose factors or right-hand side changed; either way its
// numbers are those of a fresh solver, bit for bit. A ladder in node order
// (one unknown per node), changed at its start, its middle and its end,
// in a conductance (a new factorisation from that row) or a source (no
// factorisation at all).
TEST(MatrixTest, APassThatChangesAFewEntriesGivesTheNumbersOfAFreshSolver) {
    auto ladder = [] {
        spicecheck::Network net;
        net.nodes = 40;
        for (int k = 1; k < 40; ++k) {
            net.resistors.push_back({k, k + 1, 100.0 + k});
            net.resistors.push_back({k, 0, 1000.0 * k});
        }
        net.resistors.push_back({40, 0, 500.0});
        for (int k = 1; k <= 40; ++k) net.isources.push_back({0, k, 1e-3 * k});
        return net;
    };
    struct Change {
        int node;
        bool conductance;
    };
    const Change changes[] = {{1, true}, {20, true}, {40, true}, {1, false}, {20, false}, {40, false}};
    for (const Change& change : changes) {
        SCOPED_TRACE(testing::Message() << "node " << change.node << (change.conductance ? " conductance" : " source"));
        spicecheck::Network net = ladder();
        spicecheck::StampedNetwork s(net);
        CMatrix m;
        SolveNetwork(m, s);
        const uint64_t rowsBefore = m.GetRowsFactorised();
        EXPECT_EQ(rowsBefore, 40u);
        // Resistor 2k-2 joins node k to node k+1 (node 40's own is last);
        // source k-1 feeds node k.
        if (change.conductance)
            net.resistors[change.node == 40 ? net.resistors.size() - 1 : 2 * (change.node - 1) + 1].ohms *= 3.0;
        else
            net.isources[change.node - 1].amps *= -2.0;
        const Solved changed = SolveNetwork(m, s);
        CMatrix fresh;
        spicecheck::StampedNetwork s2(net);
        const Solved reference = SolveNetwork(fresh, s2);
        EXPECT_TRUE(BitEqual(changed.values, reference.values));
        // Unknown k-1 is node k's row.
        EXPECT_EQ(m.GetRowsFactorised() - rowsBefore, change.conductance ? 40u - (change.node - 1) : 0u);
    }
}

// Within one step, passes that restamp an unchanged system only substitute.
TEST(MatrixTest, RepeatedPassesOfAStepSubstituteOnly) {
    Circuit c(4);
    c.R(1, 2, 10.0);
    c.R(2, 3, 20.0);
    c.R(3, 0, 30.0);
    double amps = 1.0;
    Terminal* t1 = c.T(1);
    c.Add([&](CMatrix& m) { m.Stamp(0.0, amps, 0, 0, 0, 1, nullptr, t1); });
    ASSERT_TRUE(c.m.Allocate(4));
    c.Stamp();
    c.m.BuildLinkForest();
    for (int pass = 0; pass < 5; ++pass) {
        amps = 1.0 + pass;
        c.m.Clear();
        c.Stamp();
        c.m.Solve();
        EXPECT_NEAR(c.v(1), amps * 60.0, 1e-12 * amps * 60.0);
        EXPECT_NEAR(c.v(3), amps * 30.0, 1e-12 * amps * 30.0);
    }
    EXPECT_EQ(c.m.GetFactorisationCount(), 1u);
}


// --- the same with controlled branches and ties ------------------------------

// Controlled branches make the system unsymmetric (a row's first entry and
// a column's first entry differ), and tied nodes move their stamps to their
// roots' rows and columns with ratios and offsets. The solver's numbers must
// still be those of the plain dense elimination over the untied nodes.
TEST(MatrixTest, ControlledBranchesAndTiesGiveTheNumbersOfDenseElimination) {
    struct Branch {
        double G, I;
        int a, b, c, d;
    };
    struct Link {
        double ratio, offset;
        int a, b;
    };
    for (uint32_t seed : {31u, 32u, 33u, 34u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto uniform = [&] { return (rng() >> 5) * (1.0 / 134217728.0); };
        const int nodes = 30 + static_cast<int>(rng() % 40);
        auto node = [&] { return static_cast<int>(rng() % static_cast<uint32_t>(nodes + 1)); };
        std::vector<Branch> branches;
        // Every node reaches the reference through resistors.
        for (int k = 1; k <= nodes; ++k) {
            const int other = static_cast<int>(rng() % static_cast<uint32_t>(k));
            branches.push_back({1.0 / (10.0 + 1000.0 * uniform()), 0.0, k, other, k, other});
        }
        for (int k = 0; k < nodes; ++k) {
            const int a = node(), b = node();
            if (a != b) branches.push_back({1.0 / (10.0 + 1000.0 * uniform()), 0.0, a, b, a, b});
        }
        // Controlled sources: sensed between one pair, injected between another.
        for (int k = 0; k < nodes / 2; ++k)
            branches.push_back({1e-4 * (uniform() - 0.5), 1e-3 * (uniform() - 0.5), node(), node(), node(), node()});
        // A tie forest: sources, shorts and ratio links, some to the reference.
        std::vector<int> group(static_cast<size_t>(nodes) + 1);
        std::iota(group.begin(), group.end(), 0);
        auto find = [&](int x) {
            while (group[x] != x) x = group[x] = group[group[x]];
            return x;
        };
        const double ratios[] = {1.0, 2.0, -0.5, 3.0};
        std::vector<Link> links;
        for (int tries = 0; static_cast<int>(links.size()) < nodes / 4 && tries < 10 * nodes; ++tries) {
            const int a = node(), b = 1 + static_cast<int>(rng() % static_cast<uint32_t>(nodes));
            if (find(a) == find(b)) continue;
            group[find(a)] = find(b);
            links.push_back({ratios[rng() % 4], 10.0 * (uniform() - 0.5), a, b});
        }

        std::deque<Terminal> terms;
        auto at = [&](int n) -> Terminal* {
            terms.push_back({});
            terms.back().node = static_cast<uint16_t>(n);
            return &terms.back();
        };
        std::vector<std::function<void(CMatrix&)>> parts;
        for (const Branch& b : branches) {
            Terminal *ta = at(b.a), *tb = at(b.b), *tc = at(b.c), *td = at(b.d);
            parts.push_back([=](CMatrix& m) { m.AddBranch(b.G, b.I, ta, tb, tc, td); });
        }
        for (const Link& l : links) {
            Terminal *ta = at(l.a), *tb = at(l.b);
            parts.push_back([=](CMatrix& m) { m.AddIdealLink(l.ratio, l.offset, ta, tb); });
        }
        CMatrix m;
        m.SetEliminationOrder(CMatrix::Order::kNodeOrder);  // the reference's order
        const unsigned n = static_cast<unsigned>(nodes) + 1;
        ASSERT_TRUE(m.Allocate(n));
        for (auto& p : parts) p(m);
        m.BuildLinkForest();
        m.Clear();
        for (auto& p : parts) p(m);
        m.Solve();

        // The reference: the whole system by node, stamped as the tie forest
        // says, eliminated over the untied nodes in node order.
        std::vector<int> root(n);
        for (unsigned k = 0; k < n; ++k) {
            root[k] = static_cast<int>(k);
            for (unsigned r = 0; r < n; ++r)
                if (find(static_cast<int>(r)) == find(static_cast<int>(k)) && m.GetDepth(r) == 0) root[k] = static_cast<int>(r);
        }
        auto tied = [&](int k) { return m.GetDepth(static_cast<unsigned>(k)) > 0; };
        std::vector<double> M(size_t(n) * n, 0.0), rhs(n, 0.0), x(n, 0.0);
        auto e = [&](int row, int col) -> double& { return M[size_t(row) * n + size_t(col)]; };
        for (const Branch& br : branches) {
            int a = br.a, b = br.b, c = br.c, d = br.d;
            double ca = br.G, cb = -br.G, source = br.I, fc = 1.0, fd = -1.0;
            if (tied(a)) ca = br.G * m.GetTieRatio(a), source += br.G * m.GetTieOffset(a), a = root[a];
            if (tied(b)) cb = -br.G * m.GetTieRatio(b), source -= br.G * m.GetTieOffset(b), b = root[b];
            if (tied(c)) fc = m.GetTieRatio(c), c = root[c];
            if (tied(d)) fd = -m.GetTieRatio(d), d = root[d];
            e(c, a) += fc * ca;
            e(d, a) += fd * ca;
            e(c, b) += fc * cb;
            e(d, b) += fd * cb;
            rhs[c] += fc * source;
            rhs[d] += fd * source;
        }
        auto unknown = [&](unsigned k) { return k >= 1 && !tied(static_cast<int>(k)); };
        for (unsigned i = 1; i < n; ++i) {
            if (!unknown(i)) continue;
            double pivot = e(i, i);
            if (pivot == 0.0) pivot = e(i, i) = 1e-18;
            for (unsigned j = i + 1; j < n; ++j)
                if (unknown(j)) rhs[j] -= (rhs[i] / pivot) * e(j, i);
            for (unsigned j = i + 1; j < n; ++j) {
                if (!unknown(j)) continue;
                const double f = e(i, j) / pivot;
                if (f == 0.0) continue;
                for (unsigned k = i + 1; k < n; ++k)
                    if (unknown(k)) e(k, j) -= f * e(k, i);
            }
        }
        for (unsigned a = n - 1; a >= 1; --a) {
            if (!unknown(a)) continue;
            const double value = -rhs[a] / e(a, a);
            for (unsigned k = 1; k < a; ++k)
                if (unknown(k)) rhs[k] += value * e(k, a);
            x[a] = value;
        }
        for (unsigned k = 1; k < n; ++k)
            if (!unknown(k)) x[k] = m.GetTieOffset(k) + m.GetTieRatio(k) * x[root[k]];

        ASSERT_LT(m.GetUntiedCount(), n - 1);  // some nodes are tied
        for (unsigned k = 1; k < n; ++k) {
            ASSERT_TRUE(std::isfinite(x[k])) << "node " << k;
            EXPECT_EQ(m.GetValue(k), x[k]) << "node " << k;
        }
        // Every link holds.
        for (const Link& l : links)
            EXPECT_NEAR(m.GetValue(l.b), l.ratio * m.GetValue(l.a) + l.offset, 1e-9 * (1.0 + std::fabs(m.GetValue(l.b))));
    }
}

}  // namespace

namespace {

// The forest kept from step to step gives the numbers of a forest built
// anew, while the sources' values change from step to step: on a tree of
// sources and gears it is built once; on links that close a loop
// (consistent, with clashing offsets, or with ratios that ground it) it is
// built in every step, as before.
TEST(MatrixTest, KeptLinkForestGivesTheNumbersOfAForestBuiltAnew) {
    UiService quiet;
    ServiceScope scope(&quiet);
    struct Network {
        const char* name;
        unsigned nodes;
        // Adds the parts; the sources read *volts.
        std::function<void(Circuit&, const double* volts)> build;
        bool kept;
    };
    const Network networks[] = {
        {"sources and gears in a tree", 6,
         [](Circuit& c, const double* volts) {
             c.Add([volts, a = c.T(1), b = c.T(0)](CMatrix& m) { m.AddIdealSource(*volts, a, b); });
             c.Gear(1, 2, 2.5);
             c.Add([volts, a = c.T(3), b = c.T(2)](CMatrix& m) { m.AddIdealSource(-0.5 * *volts, a, b); });
             c.R(3, 4, 100.0);
             c.R(4, 0, 220.0);
             c.Short(4, 5);
             c.R(5, 0, 330.0);
         },
         true},
        {"two sources in parallel", 4,
         [](Circuit& c, const double* volts) {
             c.Add([volts, a = c.T(1), b = c.T(0)](CMatrix& m) { m.AddIdealSource(*volts, a, b); });
             c.Add([volts, a = c.T(1), b = c.T(0)](CMatrix& m) { m.AddIdealSource(*volts, a, b); });
             c.R(1, 2, 100.0);
             c.R(2, 0, 100.0);
             c.R(2, 3, 50.0);
             c.R(3, 0, 50.0);
         },
         false},
        {"sources that disagree", 3,
         [](Circuit& c, const double* volts) {
             c.Add([volts, a = c.T(1), b = c.T(0)](CMatrix& m) { m.AddIdealSource(*volts, a, b); });
             c.V(1, 0, 3.0);
             c.R(1, 2, 100.0);
             c.R(2, 0, 100.0);
         },
         false},
        {"gears whose ratios clash", 4,
         [](Circuit& c, const double* volts) {
             c.Gear(1, 2, 2.0);
             c.Gear(2, 3, 3.0);
             c.Gear(1, 3, 5.0);
             c.Add([volts, a = c.T(1), b = c.T(0)](CMatrix& m) { m.AddBranch(0.0, 1e-3 * *volts, a, b, a, b); });
             c.R(1, 0, 10.0);
             c.R(3, 0, 10.0);
         },
         false},
    };
    constexpr int kSteps = 6;
    for (const Network& n : networks) {
        SCOPED_TRACE(n.name);
        double volts = 1.0;
        Circuit kept(n.nodes);
        Circuit fresh(n.nodes);
        kept.onePass = fresh.onePass = true;
        n.build(kept, &volts);
        n.build(fresh, &volts);
        for (int s = 0; s < kSteps; ++s) {
            volts = 1.0 + 0.75 * s;
            fresh.m.Free();  // a forest built anew
            const bool keptOk = kept.Step();
            const bool freshOk = fresh.Step();
            EXPECT_EQ(keptOk, freshOk);
            for (unsigned k = 0; k < n.nodes; ++k) {
                const double a = kept.v(k), b = fresh.v(k);
                EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << "node " << k << " step " << s;
                EXPECT_EQ(kept.m.GetDepth(k), fresh.m.GetDepth(k));
            }
            const std::vector<double> ka = kept.Accumulators(), fa = fresh.Accumulators();
            ASSERT_EQ(ka.size(), fa.size());
            for (size_t i = 0; i < ka.size(); ++i)
                EXPECT_TRUE(ka[i] == fa[i] || (std::isnan(ka[i]) && std::isnan(fa[i]))) << "terminal " << i << " step " << s;
        }
        EXPECT_EQ(kept.m.GetForestBuildCount(), n.kept ? 1u : static_cast<uint64_t>(kSteps));
    }
}

// --- rank-one updates of the kept factors -----------------------------------

// A network of branches stamped as the step stamps them: each branch in a
// range of its own, so that a later pass restamps only the branches that
// changed (and the solver notes which entries did). A branch carries
// G (v[a] - v[b]) + I from c to d.
struct RangedNet {
    struct Branch {
        double G, I;
        unsigned a, b, c, d;
    };
    unsigned nodes = 0;
    std::vector<Branch> branches;
    // The order of the solvers Fresh compares with.
    CMatrix::Order order = CMatrix::Order::kFillReducing;
    std::vector<CMatrix::StampRange> ranges;
    // Ideal links collected before the forest is built (none when null).
    void (*links)(CMatrix& m) = nullptr;

    void StampBranch(CMatrix& m, const Branch& x) const { m.Stamp(x.G, x.I, x.a, x.b, x.c, x.d, nullptr, nullptr); }
    void First(CMatrix& m) {
        ASSERT_TRUE(m.Allocate(nodes));
        if (links) links(m);
        m.BuildLinkForest();
        m.Clear();
        ranges.clear();
        for (const Branch& x : branches) {
            ranges.push_back(m.OpenRange());
            StampBranch(m, x);
            m.CloseRange(ranges.back());
        }
        m.Solve();
    }
    // The next pass: the branches changed since the last solve stamp again.
    void Pass(CMatrix& m, const std::vector<size_t>& changed) const {
        for (size_t i : changed) {
            const CMatrix::StampRange fresh = m.OpenRange();
            StampBranch(m, branches[i]);
            ASSERT_TRUE(m.ReplaceRange(ranges[i], fresh));
        }
        m.Solve();
    }
    std::vector<double> Values(const CMatrix& m) const {
        return std::vector<double>(m.GetSolution(), m.GetSolution() + m.GetNodeCount());
    }
    // What a solver that never saw the earlier passes gives.
    std::vector<double> Fresh() const {
        CMatrix f;
        f.SetEliminationOrder(order);
        RangedNet copy = *this;
        copy.First(f);
        return Values(f);
    }
};

// A ladder of 30 nodes in node order: a series conductance from each node
// to the next, a shunt to the reference at each, a source into each; then
// a controlled branch sensing nodes 3 and 4 and feeding 8, a diode-like
// branch (conductance and source) from 12 to 13, and node 31 held at the
// reference by 1 S and joined to node 30 by 1 nS.
RangedNet UpdateLadder() {
    RangedNet net;
    net.nodes = 32;
    for (unsigned k = 1; k <= 30; ++k) {
        if (k < 30) net.branches.push_back({1.0 / (100.0 + k), 0.0, k, k + 1, k, k + 1});  // 3(k-1)
        net.branches.push_back({1.0 / (1000.0 * k), 0.0, k, 0, k, 0});
        net.branches.push_back({0.0, 1e-3 * k, 0, 0, 0, k});
    }
    net.branches.push_back({2e-3, 0.0, 3, 4, 8, 0});
    net.branches.push_back({1e-2, 0.5e-3, 12, 13, 12, 13});
    net.branches.push_back({1.0, 0.0, 31, 0, 31, 0});
    net.branches.push_back({1e-9, 0.0, 30, 31, 30, 31});
    return net;
}

// Indices into UpdateLadder's branches.
size_t Series(unsigned k) { return 3 * (k - 1); }
size_t Shunt(unsigned k) { return k < 30 ? 3 * (k - 1) + 1 : 3 * 29; }
constexpr size_t kControlled = 3 * 29 + 2;
constexpr size_t kDiode = kControlled + 1;
constexpr size_t kHold = kControlled + 2;

// Within 1e-12 of the largest value, the solutions agree to rounding.
void ExpectClose(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    double scale = 0.0;
    for (double w : want) scale = std::max(scale, std::fabs(w));
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-12 * scale) << "node " << k;
}

// One change of one branch's conductance is a rank-one change of the
// system: with the updates on, the solve keeps the factors and its
// solution agrees with a fresh factorisation to rounding, wherever the
// change lies (first row, middle, last row, a branch between two nodes or
// to the reference, one that senses one pair of nodes and feeds another,
// one whose source changes too). With them off the same change
// refactorises and agrees bit for bit.
TEST(MatrixTest, RankOneChangeUpdatesTheKeptFactors) {
    struct Case {
        const char* name;
        size_t branch;
        double gFactor;
        double newI;  // NAN: unchanged
    };
    const Case cases[] = {
        {"shunt at the first row", Shunt(1), 0.2, NAN},
        {"series in the middle", Series(15), 3.0, NAN},
        {"shunt at the last ladder row", Shunt(30), 50.0, NAN},
        {"controlled branch", kControlled, -4.0, NAN},
        {"conductance and its source", kDiode, 1e3, -0.7},
    };
    for (const Case& c : cases) {
        for (CMatrix::RankOne mode : {CMatrix::RankOne::On, CMatrix::RankOne::Off}) {
            const bool on = mode == CMatrix::RankOne::On;
            SCOPED_TRACE(testing::Message() << c.name << (on ? ", updates on" : ", updates off"));
            RangedNet net = UpdateLadder();
            CMatrix m;
            m.SetRankOneUpdates(mode);
            net.First(m);
            const uint64_t factorisations = m.GetFactorisationCount();
            net.branches[c.branch].G *= c.gFactor;
            if (!std::isnan(c.newI)) net.branches[c.branch].I = c.newI;
            net.Pass(m, {c.branch});
            const std::vector<double> fresh = net.Fresh();
            EXPECT_EQ(m.GetRankOneUpdateCount(), on ? 1u : 0u);
            EXPECT_EQ(m.GetFactorisationCount(), factorisations + (on ? 0u : 1u));
            if (on) ExpectClose(net.Values(m), fresh);
            else EXPECT_TRUE(BitEqual(net.Values(m), fresh));
            // A later pass with new sources only goes on from the kept
            // factors and the pending update.
            for (unsigned k : {2u, 29u}) net.branches[3 * (k - 1) + 2].I *= -3.0;
            net.Pass(m, {3 * 1 + 2, 3 * 28 + 2});
            EXPECT_EQ(m.GetFactorisationCount(), factorisations + (on ? 0u : 1u));
            if (on) ExpectClose(net.Values(m), net.Fresh());
            else EXPECT_TRUE(BitEqual(net.Values(m), net.Fresh()));
        }
    }
}

// Changes that must not be taken as an update refactorise from the first
// row changed since the factorisation, which gives the numbers of a fresh
// solver bit for bit: two branches changed in one pass (rank two); a
// pivot 1 + v^T z near zero (node 31 all but cut off from the reference,
// so that the update would cancel nearly every digit); the update after
// the last one that may be pending. Updates made before are dropped by
// the refactorisation.
TEST(MatrixTest, ChangesThatAreNoSafeUpdateRefactorise) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<size_t, double>>> passes;  // per pass: branch, factor of its G
        std::vector<uint64_t> updates;                                // the update count after each pass
    };
    std::vector<std::vector<std::pair<size_t, double>>> many;
    std::vector<uint64_t> counts;
    for (unsigned k = 0; k <= CMatrix::kMaxRankOneUpdates; ++k) {
        many.push_back({{Series(2 + 3 * k), 2.0}});
        counts.push_back(std::min<uint64_t>(k + 1, CMatrix::kMaxRankOneUpdates));
    }
    const Case cases[] = {
        {"two branches in one pass", {{{Series(5), 2.0}, {Shunt(20), 3.0}}}, {0}},
        {"an update then a rank-two pass", {{{Series(20), 2.0}}, {{Series(5), 2.0}, {Shunt(20), 3.0}}}, {1, 1}},
        {"pivot near zero", {{{kHold, 1e-13}}}, {0}},
        {"past the pending limit", many, counts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RangedNet net = UpdateLadder();
        CMatrix m;
        m.SetRankOneUpdates(CMatrix::RankOne::On);
        net.First(m);
        for (size_t p = 0; p < c.passes.size(); ++p) {
            SCOPED_TRACE(testing::Message() << "pass " << p);
            const uint64_t updatesBefore = m.GetRankOneUpdateCount();
            const uint64_t factorisations = m.GetFactorisationCount();
            std::vector<size_t> changed;
            for (const auto& [branch, factor] : c.passes[p]) {
                net.branches[branch].G *= factor;
                changed.push_back(branch);
            }
            net.Pass(m, changed);
            EXPECT_EQ(m.GetRankOneUpdateCount(), c.updates[p]);
            const std::vector<double> fresh = net.Fresh();
            if (m.GetRankOneUpdateCount() == updatesBefore) {
                EXPECT_EQ(m.GetFactorisationCount(), factorisations + 1);
                EXPECT_EQ(m.GetPendingUpdates(), 0u);
                EXPECT_TRUE(BitEqual(net.Values(m), fresh));
            } else {
                ExpectClose(net.Values(m), fresh);
            }
        }
    }
}

// The automatic setting takes an update only where it costs less than the
// refactorisation it saves: a change at the first row of a wide envelope
// (the network's first node joined to every other) is an update, one at
// the last row (nothing after it to eliminate again) refactorises.
TEST(MatrixTest, AutomaticUpdatesWhereTheyCostLess) {
    RangedNet net;
    net.nodes = 41;
    for (unsigned k = 2; k <= 40; ++k) {
        net.branches.push_back({1.0 / (10.0 * k), 0.0, 1, k, 1, k});
        net.branches.push_back({1.0 / (50.0 + k), 0.0, k - 1, k, k - 1, k});
        net.branches.push_back({1e-3, 1e-3 * k, k, 0, k, 0});
    }
    net.branches.push_back({1e-2, 0.0, 1, 0, 1, 0});
    const size_t firstRow = net.branches.size() - 1;
    const size_t lastRow = net.branches.size() - 2;  // node 40 to the reference
    // In node order the star's row (node 1) comes first and the envelope is
    // wide; the fill-reducing order would put it last.
    net.order = CMatrix::Order::kNodeOrder;
    CMatrix m;
    m.SetEliminationOrder(net.order);
    m.SetRankOneUpdates(CMatrix::RankOne::Automatic);
    net.First(m);
    const uint64_t factorisations = m.GetFactorisationCount();
    net.branches[lastRow].G *= 5.0;
    net.Pass(m, {lastRow});
    EXPECT_EQ(m.GetRankOneUpdateCount(), 0u);
    EXPECT_EQ(m.GetFactorisationCount(), factorisations + 1);
    EXPECT_TRUE(BitEqual(net.Values(m), net.Fresh()));
    net.branches[firstRow].G *= 5.0;
    net.Pass(m, {firstRow});
    EXPECT_EQ(m.GetRankOneUpdateCount(), 1u);
    EXPECT_EQ(m.GetFactorisationCount(), factorisations + 1);
    ExpectClose(net.Values(m), net.Fresh());
}

// --- the elimination order ---------------------------------------------------

// Patterns whose node numbers leave a wider envelope than the circuit
// needs (and two that do not): in the order the solver chooses the
// envelope is never larger than in node order, smaller where it can be,
// and the solution is the dense oracle's (node order) to rounding. A
// design edited between steps gets an order for its new pattern and the
// numbers of a solver that never saw the earlier passes, bit for bit.
TEST(MatrixTest, FillReducingOrderShrinksTheEnvelopeAndKeepsTheSolution) {
    // Builds a pattern into a circuit; `edit` is 0 before any edit, then
    // 1, 2 after each.
    using Build = std::function<void(Circuit&, int edit)>;
    auto randomNumbers = [](unsigned count, uint32_t seed) {
        std::vector<int> n(count);
        std::iota(n.begin(), n.end(), 1);
        std::shuffle(n.begin(), n.end(), std::mt19937(seed));
        return n;
    };
    // A chain of 40 numbered from its far end, fed at node 40.
    const Build backwards = [](Circuit& c, int) {
        for (int k = 40; k > 1; --k) c.R(k, k - 1, 100.0 + k);
        for (int k = 1; k <= 40; k += 3) c.R(k, 0, 1000.0 * k);
        c.I(0, 40, 1e-3);
    };
    // Node 1 joined to 30 others, each with its own load.
    const Build star = [](Circuit& c, int) {
        for (int k = 2; k <= 31; ++k) {
            c.R(1, k, 10.0 * k);
            c.R(k, 0, 500.0 + k);
        }
        c.I(0, 1, 2e-3);
    };
    // A 9 x 9 grid whose nodes are numbered at random.
    const std::vector<int> gridNumber = randomNumbers(81, 7);
    const Build grid = [&](Circuit& c, int) {
        auto at = [&](int r, int col) { return gridNumber[static_cast<size_t>(r * 9 + col)]; };
        for (int r = 0; r < 9; ++r)
            for (int col = 0; col < 9; ++col) {
                if (col + 1 < 9) c.R(at(r, col), at(r, col + 1), 100.0 + r + col);
                if (r + 1 < 9) c.R(at(r, col), at(r + 1, col), 150.0 + r * col);
            }
        c.R(at(8, 8), 0, 10.0);
        c.I(0, at(0, 0), 1e-2);
    };
    // Two ladders whose nodes alternate, edited between steps: a load
    // changes its value, then a resistor joins the two ladders' far ends
    // (a new pattern), then the load changes again.
    auto edited = [](Circuit& c, int edit) {
        for (int k = 1; k + 2 <= 40; k += 2) {
            c.R(k, k + 2, 50.0 + k);
            c.R(k + 1, k + 3, 70.0 + k);
        }
        for (int k = 1; k <= 40; ++k) c.R(k, 0, 2000.0 + 10 * k);
        c.I(0, 1, 1e-3);
        c.I(0, 2, -1e-3);
        c.R(20, 0, edit == 0 ? 300.0 : edit == 1 ? 120.0 : 80.0);
        if (edit >= 1) c.R(39, 40, 25.0);
    };
    // The random grid with ties: sources hold some nodes against others,
    // a ratio link and a short join two more.
    const Build tied = [&](Circuit& c, int) {
        grid(c, 0);
        c.V(gridNumber[10], gridNumber[70], 0.5);
        c.V(gridNumber[40], 0, 1.0);
        c.Gear(gridNumber[20], gridNumber[60], 2.0);
        c.Short(gridNumber[30], gridNumber[50]);
    };
    // A ladder numbered in order: node order is already the narrowest.
    const Build inOrder = [](Circuit& c, int) {
        for (int k = 1; k < 30; ++k) c.R(k, k + 1, 100.0);
        for (int k = 1; k <= 30; ++k) c.R(k, 0, 1000.0);
        c.I(0, 1, 1e-3);
    };
    const struct {
        const char* name;
        unsigned nodes;
        Build build;
        int edits;
        bool shrinks;
    } cases[] = {
        // Numbered backwards a chain is still a narrow band.
        {"chain numbered backwards", 41, backwards, 0, false},
        // The hub last rather than first.
        {"star", 32, star, 0, true},
        {"grid numbered at random", 82, grid, 0, true},
        {"design edited between steps", 41, edited, 2, true},
        {"tied nodes", 82, tied, 0, true},
        {"ladder in node order", 31, inOrder, 0, false},
    };
    for (const auto& pc : cases) {
        SCOPED_TRACE(pc.name);
        // One solver from step to step; each edit makes the circuit anew
        // around it, as a design edited in place.
        Circuit own(pc.nodes);
        for (int edit = 0; edit <= pc.edits; ++edit) {
            SCOPED_TRACE(edit);
            Circuit oracle(pc.nodes), fresh(pc.nodes), nodeOrder(pc.nodes);
            own.RemoveParts();
            pc.build(own, edit);
            pc.build(oracle, edit);
            pc.build(fresh, edit);
            pc.build(nodeOrder, edit);
            DenseSolveScope dense(oracle.m);
            nodeOrder.m.SetEliminationOrder(CMatrix::Order::kNodeOrder);
            ASSERT_TRUE(own.Step());
            ASSERT_TRUE(oracle.Step());
            ASSERT_TRUE(fresh.Step());
            ASSERT_TRUE(nodeOrder.Step());
            const CMatrix& m = own.m;
            EXPECT_GT(m.GetUntiedCount(), 0u);
            EXPECT_EQ(m.GetNodeOrderEnvelope(), nodeOrder.m.GetEnvelope());
            EXPECT_LE(m.GetEnvelope(), m.GetNodeOrderEnvelope());
            if (pc.shrinks) {
                EXPECT_LT(m.GetEnvelope(), m.GetNodeOrderEnvelope());
            } else {
                EXPECT_EQ(m.GetEnvelope(), m.GetNodeOrderEnvelope());
            }
            for (unsigned k = 1; k < pc.nodes; ++k) {
                const double want = oracle.v(k);
                EXPECT_NEAR(own.v(k), want, 1e-12 * std::max(1.0, std::fabs(want))) << "node " << k;
                // In node order, the oracle's numbers bit for bit.
                EXPECT_EQ(nodeOrder.v(k), want) << "node " << k;
            }
            EXPECT_TRUE(BitEqual(own.Accumulators(), fresh.Accumulators()));
            EXPECT_TRUE(BitEqual(std::vector<double>(m.GetSolution(), m.GetSolution() + pc.nodes),
                                 std::vector<double>(fresh.m.GetSolution(), fresh.m.GetSolution() + pc.nodes)));
        }
    }
}

// Blocks of the system that share no entry keep their factors and unknowns
// when another block changes: two ladders that are not joined, numbered
// alternately, lie one after the other in the order the solver chooses, so
// that a change at the start of one refactorises only its 30 rows (in node
// order every row after the change takes updates from a changed row); the
// numbers are a fresh solver's either way.
TEST(MatrixTest, AChangeInOneBlockLeavesTheOthersFactors) {
    for (const CMatrix::Order order : {CMatrix::Order::kNodeOrder, CMatrix::Order::kFillReducing}) {
        SCOPED_TRACE(order == CMatrix::Order::kNodeOrder ? "node order" : "fill-reducing order");
        double first = 100.0;
        // Ladder A on the odd nodes, ladder B on the even ones.
        auto build = [&](Circuit& c) {
            for (int k = 1; k + 2 <= 60; ++k) c.R(k, k + 2, 50.0 + k);
            for (int k = 1; k <= 60; ++k) c.R(k, 0, 1000.0 + k);
            c.I(0, 1, 1e-3);
            c.I(0, 2, 2e-3);
            c.Add([&first](CMatrix& m) { m.AddConductanceNodes(1.0 / first, 2, 0); });
        };
        Circuit c(61);
        build(c);
        c.m.SetEliminationOrder(order);
        ASSERT_TRUE(c.Step());
        const uint64_t rows = c.m.GetRowsFactorised();
        EXPECT_EQ(rows, 60u);
        first = 300.0;  // node 2 is ladder B's first node
        ASSERT_TRUE(c.Step());
        EXPECT_EQ(c.m.GetFactorisationCount(), 2u);
        EXPECT_EQ(c.m.GetRowsFactorised() - rows, order == CMatrix::Order::kNodeOrder ? 59u : 30u);
        Circuit fresh(61);
        build(fresh);
        fresh.m.SetEliminationOrder(order);
        ASSERT_TRUE(fresh.Step());
        EXPECT_TRUE(BitEqual(std::vector<double>(c.m.GetSolution(), c.m.GetSolution() + 61),
                             std::vector<double>(fresh.m.GetSolution(), fresh.m.GetSolution() + 61)));
    }
}

// Three ladders on interleaved nodes (node n belongs to ladder (n - 1) % 3),
// each a series branch between its consecutive nodes, a shunt from each
// node to the reference and a source into its first node; node 31 is tied
// to node 1 by a source of 0.5 V and has a shunt of its own.
RangedNet ThreeLadders() {
    RangedNet net;
    net.nodes = 32;
    for (unsigned n = 1; n <= 30; ++n) {
        if (n + 3 <= 30) net.branches.push_back({1.0 / (100.0 + n), 0.0, n, n + 3, n, n + 3});
        net.branches.push_back({1.0 / (1000.0 + 7.0 * n), 0.0, n, 0, n, 0});
        if (n <= 3) net.branches.push_back({0.0, 1e-3 * n, 0, 0, 0, n});
    }
    net.branches.push_back({1.0 / 500.0, 0.0, 31, 0, 31, 0});
    net.links = [](CMatrix& m) { m.AddIdealSource(0.5, TerminalRef::At(31), TerminalRef::At(1)); };
    return net;
}

// The branch of a net from c into d sensing a and b (a conductance, or a
// source alone).
size_t BranchOf(const RangedNet& net, unsigned a, unsigned b, unsigned c, unsigned d, bool conductance) {
    for (size_t i = 0; i < net.branches.size(); ++i) {
        const RangedNet::Branch& x = net.branches[i];
        if (x.a == a && x.b == b && x.c == c && x.d == d && (x.G != 0.0) == conductance) return i;
    }
    return net.branches.size();
}

// With block solves on, a pass whose kept stamps changed in some blocks
// solves only those (a change of entries, of the right-hand side alone,
// of a tied node's stamps, of two blocks, of nothing), tells which they
// were and gives, bit for bit, what whole solves give; the first solve of
// a step is whole. In node order the blocks lie interleaved.
TEST(MatrixTest, BlockSolvesSolveOnlyTheBlocksAPassChanged) {
    for (const CMatrix::Order order : {CMatrix::Order::kNodeOrder, CMatrix::Order::kFillReducing}) {
        SCOPED_TRACE(order == CMatrix::Order::kNodeOrder ? "node order" : "fill-reducing order");
        RangedNet net = ThreeLadders();
        RangedNet wholeNet = net;
        CMatrix blocks, whole;
        blocks.SetEliminationOrder(order);
        whole.SetEliminationOrder(order);
        blocks.SetBlockSolves(true);
        net.First(blocks);
        wholeNet.First(whole);
        EXPECT_TRUE(blocks.LastSolveWasWhole());
        ASSERT_EQ(blocks.GetBlockCount(), 3u);
        const int a = blocks.GetBlockOfNode(1), b = blocks.GetBlockOfNode(2), c = blocks.GetBlockOfNode(3);
        EXPECT_TRUE(a != b && b != c && a != c);
        for (unsigned n = 1; n <= 30; ++n)
            EXPECT_EQ(blocks.GetBlockOfNode(n), (n - 1) % 3 == 0 ? a : (n - 1) % 3 == 1 ? b : c) << n;
        EXPECT_EQ(blocks.GetBlockOfNode(31), a);  // tied to node 1
        EXPECT_EQ(blocks.GetBlockOfNode(0), -1);
        EXPECT_EQ(blocks.GetBlockOfNode(net.nodes), -1);
        auto shunt = [](RangedNet& x, unsigned n) -> double& { return x.branches[BranchOf(x, n, 0, n, 0, true)].G; };
        const struct {
            const char* what;
            std::function<void(RangedNet&)> change;
            std::vector<int> solved;
        } passes[] = {
            {"a shunt of ladder B", [&](RangedNet& x) { shunt(x, 5) *= 2.0; }, {b}},
            {"the source of ladder C alone", [](RangedNet& x) { x.branches[BranchOf(x, 0, 0, 0, 3, false)].I = 7e-3; },
             {c}},
            {"the tied node's shunt", [&](RangedNet& x) { shunt(x, 31) = 1.0 / 50.0; }, {a}},
            {"ladders A and C",
             [&](RangedNet& x) {
                 shunt(x, 28) *= 3.0;
                 shunt(x, 30) *= 3.0;
             },
             {a, c}},
            {"nothing", [](RangedNet&) {}, {}},
        };
        for (const auto& pass : passes) {
            SCOPED_TRACE(pass.what);
            const RangedNet before = net;
            pass.change(net);
            pass.change(wholeNet);
            // The branches that changed stamp again; with no change, all.
            std::vector<size_t> changed;
            for (size_t i = 0; i < net.branches.size(); ++i)
                if (std::memcmp(&net.branches[i], &before.branches[i], sizeof(RangedNet::Branch)) != 0 ||
                    pass.solved.empty())
                    changed.push_back(i);
            net.Pass(blocks, changed);
            wholeNet.Pass(whole, changed);
            EXPECT_FALSE(blocks.LastSolveWasWhole());
            EXPECT_TRUE(whole.LastSolveWasWhole());
            std::vector<int> solved(blocks.GetLastSolveBlocks().begin(), blocks.GetLastSolveBlocks().end());
            std::sort(solved.begin(), solved.end());
            std::vector<int> want = pass.solved;
            std::sort(want.begin(), want.end());
            EXPECT_EQ(solved, want);
            EXPECT_TRUE(BitEqual(net.Values(blocks), wholeNet.Values(whole)));
            EXPECT_EQ(blocks.GetValue(31), 0.5 + blocks.GetValue(1));
        }
        // The next step's first solve is whole again.
        net.First(blocks);
        EXPECT_TRUE(blocks.LastSolveWasWhole());
    }
}

// A pattern analysed again keeps its order and blocks when the stamps fill
// the same positions (a stamp more on a position that has one, as a part
// whose stamps come and go with its state gives): the blocks' version
// stays and the numbers are those of a solver that never saw the earlier
// pattern; a stamp on a new position (a branch joining two ladders) makes
// the blocks anew.
TEST(MatrixTest, APatternOnTheSamePositionsKeepsItsOrderAndBlocks) {
    for (const CMatrix::Order order : {CMatrix::Order::kNodeOrder, CMatrix::Order::kFillReducing}) {
        SCOPED_TRACE(order == CMatrix::Order::kNodeOrder ? "node order" : "fill-reducing order");
        RangedNet net = ThreeLadders();
        net.order = order;
        CMatrix m;
        m.SetEliminationOrder(order);
        m.SetBlockSolves(true);
        net.First(m);
        const uint64_t version = m.GetBlockVersion();
        net.branches.push_back({1.0 / 3000.0, 0.0, 7, 0, 7, 0});  // beside node 7's shunt
        net.First(m);
        EXPECT_EQ(m.GetBlockVersion(), version);
        EXPECT_EQ(m.GetBlockCount(), 3u);
        EXPECT_TRUE(BitEqual(net.Values(m), net.Fresh()));
        net.branches.push_back({1.0 / 3000.0, 0.0, 7, 8, 7, 8});  // ladder A's node 7 to ladder B's node 8
        net.First(m);
        EXPECT_NE(m.GetBlockVersion(), version);
        EXPECT_EQ(m.GetBlockCount(), 2u);
        EXPECT_EQ(m.GetBlockOfNode(7), m.GetBlockOfNode(8));
        EXPECT_TRUE(BitEqual(net.Values(m), net.Fresh()));
    }
}

}  // namespace
