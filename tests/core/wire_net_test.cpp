// Nets of wire segments: joining (with the split of a segment), merging,
// deleting runs, node numbers, and gathering a net's value and current.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "core/context.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "core/wire_net.h"
#include "platform/services.h"
#include "support/core/net_fixtures.h"

namespace {

class WireNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        design = NewTestDesign();
    }
    void TearDown() override {
        design.reset();
        ResetCoreContext();
    }
    int WireCount() {
        int n = 0;
        for (CPart* p = design->GetGroup(kGroupWires)->firstChild; p; p = p->next) ++n;
        return n;
    }
    bool InDesign(CPart* p) { return design->ContainsPart(p); }

    ScriptedUiService ui;
    ServiceScope scope{&ui};
    std::unique_ptr<CCircuit> design;
};

TEST_F(WireNetTest, JoiningOntoTheMiddleSplitsTheSegmentIntoAJunction) {
    const int n1 = design->AllocateNode(), n2 = design->AllocateNode(), n3 = design->AllocateNode();
    CWire* a = AddTestWire(*design, {0, 0}, {0, 32}, n1);       // vertical
    CWire* d = AddTestWire(*design, {-16, 0}, {-16, 16}, n2);   // holds b's start
    CWire* b = AddTestWire(*design, {-16, 16}, {0, 16}, n2);    // its end lands on a's middle
    LinkEnds(d, b, {-16, 16});
    CWire* other = AddTestWire(*design, {100, 0}, {100, 8}, n3);  // an unrelated net on the top number

    EXPECT_EQ(a->CanConnect({0, 16}, design.get(), 0, b), kConnectJunction);
    ASSERT_TRUE(a->JoinTo(b, design.get()));

    // a was cut at the joint: the new segment takes the part above it.
    EXPECT_EQ(a->GetStartPoint(), CPoint(0, 16));
    EXPECT_EQ(a->GetEndPoint(), CPoint(0, 32));
    CWire* cut = a->GetStartLink();
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(InDesign(cut));
    EXPECT_EQ(cut->GetStartPoint(), CPoint(0, 0));
    EXPECT_EQ(cut->GetEndPoint(), CPoint(0, 16));
    EXPECT_EQ(cut->kind, a->kind);
    // Three ends meet in one ring at the joint.
    EXPECT_EQ(cut->GetEndLink(), b);
    EXPECT_EQ(b->GetEndLink(), a);
    EXPECT_EQ(a->GetStartLink(), cut);
    EXPECT_EQ(a->FindRingPredecessor({0, 16}), b);
    EXPECT_EQ(WireCount(), 5);
    // One net, and the numbers stay dense: the top number moved into the
    // one given up.
    EXPECT_EQ(a->node, cut->node);
    EXPECT_EQ(a->node, b->node);
    EXPECT_EQ(a->node, d->node);
    EXPECT_NE(other->node, a->node);
    EXPECT_EQ(design->GetNextFreeNode(), 3);
    EXPECT_EQ(NodesInUse(*design), (std::vector<int>{1, 2}));
}

TEST_F(WireNetTest, JoiningTheReferenceNetTakesNodeZero) {
    const int n1 = design->AllocateNode();
    CWire* ground = AddTestWire(*design, {0, 0}, {0, 16}, 0);
    CWire* w = AddTestWire(*design, {0, 16}, {16, 16}, n1);
    CWire* next = AddTestWire(*design, {16, 16}, {16, 32}, n1);
    LinkEnds(w, next, {16, 16});
    ASSERT_TRUE(ground->JoinTo(w, design.get()));
    EXPECT_EQ(w->node, 0);
    EXPECT_EQ(next->node, 0);
    EXPECT_EQ(ground->node, 0);
    EXPECT_EQ(design->GetNextFreeNode(), 1);  // its old number was released
}

TEST_F(WireNetTest, SegmentsJoinedEndToEndMergeOnlyWhenCollinear) {
    struct Case {
        CPoint a0, a1, b0, b1;
        int segments;  // after the join
    };
    const Case cases[] = {
        {{0, 0}, {0, 16}, {0, 16}, {0, 40}, 1},    // two verticals
        {{0, 0}, {0, 16}, {0, 16}, {24, 16}, 2},   // vertical and horizontal
        {{0, 0}, {16, 0}, {16, 0}, {40, 0}, 1},    // two horizontals
        {{0, 40}, {0, 16}, {0, 16}, {0, 0}, 1},    // drawn upwards
    };
    for (const Case& c : cases) {
        design = NewTestDesign();
        const int n1 = design->AllocateNode(), n2 = design->AllocateNode();
        CWire* a = AddTestWire(*design, c.a0, c.a1, n1);
        CWire* b = AddTestWire(*design, c.b0, c.b1, n2);
        // b's far end is held, so that only its end at the joint is free.
        CWire* hold = AddTestWire(*design, c.b1, c.b1 + CSize(100, 100), n2);
        LinkEnds(b, hold, c.b1);
        ASSERT_TRUE(a->JoinTo(b, design.get()));
        EXPECT_EQ(WireCount(), c.segments + 1) << c.b1.x << "," << c.b1.y;
        if (c.segments == 1) {
            // a took b over: it runs from a's far end to b's far end, and
            // b's neighbour names it now.
            EXPECT_EQ(a->GetOtherEnd(c.a0), c.b1);
            EXPECT_EQ(hold->LinkAt(c.b1), a);
            EXPECT_EQ(a->LinkAt(c.b1), hold);
        }
        EXPECT_EQ(NodesInUse(*design), (std::vector<int>{1}));
    }
}

TEST_F(WireNetTest, MergingTakesTheNeighboursCrossOvers) {
    CWire* a = AddTestWire(*design, {0, 0}, {0, 16}, 1);
    CWire* b = AddTestWire(*design, {0, 16}, {0, 48}, 1);
    LinkEnds(a, b, {0, 16});
    CWire* across = AddTestWire(*design, {-16, 32}, {16, 32}, 2);
    auto* marker = new CCrossOver(0, 32, b, across);
    ASSERT_TRUE(a->MergeCollinear(b, design.get()));
    EXPECT_EQ(marker->GetWire(), a);
    EXPECT_TRUE(a->HasChild(marker));
    EXPECT_EQ(marker->GetPartner()->GetWire(), across);
    EXPECT_EQ(a->GetEndPoint(), CPoint(0, 48));
    // Not collinear, or not naming each other: no merge.
    CWire* c = AddTestWire(*design, {0, 48}, {16, 48}, 1);
    LinkEnds(a, c, {0, 48});
    EXPECT_FALSE(a->MergeCollinear(c, design.get()));
    CWire* d = AddTestWire(*design, {50, 0}, {50, 8}, 3);
    EXPECT_FALSE(a->MergeCollinear(d, design.get()));
}

// A run of three segments between two junctions:
//   u1 (0,-16)-(0,0), u2 (0,0)-(0,16) meet r1 at (0,0);
//   r1 (0,0)-(16,0), r2 (16,0)-(32,0), r3 (32,0)-(48,0);
//   v1 (48,-16)-(48,0), v2 (48,0)-(48,16) meet r3 at (48,0).
TEST_F(WireNetTest, DeletingTheMiddleOfARunDeletesTheRunAndSplitsTheNet) {
    const int n = design->AllocateNode();
    CWire* u1 = AddTestWire(*design, {0, -16}, {0, 0}, n);
    CWire* u2 = AddTestWire(*design, {0, 0}, {0, 16}, n);
    CWire* r1 = AddTestWire(*design, {0, 0}, {16, 0}, n);
    CWire* r2 = AddTestWire(*design, {16, 0}, {32, 0}, n);
    CWire* r3 = AddTestWire(*design, {32, 0}, {48, 0}, n);
    CWire* v1 = AddTestWire(*design, {48, -16}, {48, 0}, n);
    CWire* v2 = AddTestWire(*design, {48, 0}, {48, 16}, n);
    // Rings: (0,0): r1 -> u1 -> u2 -> r1; (48,0): r3 -> v1 -> v2 -> r3.
    r1->SetStartLink(u1);
    u1->SetEndLink(u2);
    u2->SetStartLink(r1);
    LinkEnds(r1, r2, {16, 0});
    LinkEnds(r2, r3, {32, 0});
    r3->SetEndLink(v1);
    v1->SetEndLink(v2);
    v2->SetStartLink(r3);

    design->DetachPart(r2, 0);
    delete r2;

    // The whole run went; at each junction the two that stay merged into
    // one straight segment.
    ASSERT_EQ(WireCount(), 2);
    CWire* west = dynamic_cast<CWire*>(design->GetGroup(kGroupWires)->firstChild);
    CWire* east = dynamic_cast<CWire*>(west->next);
    if (west->bounds.left > east->bounds.left) std::swap(west, east);
    EXPECT_EQ(west->GetStartPoint(), CPoint(0, -16));
    EXPECT_EQ(west->GetEndPoint(), CPoint(0, 16));
    EXPECT_EQ(east->GetStartPoint(), CPoint(48, -16));
    EXPECT_EQ(east->GetEndPoint(), CPoint(48, 16));
    for (CWire* w : {west, east}) {
        EXPECT_EQ(w->GetStartLink(), nullptr);
        EXPECT_EQ(w->GetEndLink(), nullptr);
    }
    // The side beyond the deleted segment's end took a fresh number.
    EXPECT_EQ(west->node, n);
    EXPECT_NE(east->node, n);
    EXPECT_EQ(design->GetNextFreeNode(), 3);
    EXPECT_EQ(NodesInUse(*design), (std::vector<int>{1, 2}));
    (void)u1, (void)u2, (void)v1, (void)v2;
}

TEST_F(WireNetTest, DeletingALoneWireGivesItsNumberBack) {
    const int n1 = design->AllocateNode();
    const int n2 = design->AllocateNode();
    CWire* lone = AddTestWire(*design, {0, 0}, {0, 16}, n1);
    CWire* top = AddTestWire(*design, {40, 0}, {40, 16}, n2);
    design->DetachPart(lone, 0);
    delete lone;
    EXPECT_EQ(design->GetNextFreeNode(), 2);
    EXPECT_EQ(top->node, n1);  // the highest number moved into the free one
}

TEST_F(WireNetTest, DeletingAWireUpToATerminalFreesTheTerminalEnd) {
    const int n = design->AllocateNode();
    std::unique_ptr<CTerminal> t(CTerminal::CreateAt(2, {0, 0}, n, 0, 0));  // far end (0, 20)
    CWire* w1 = AddTestWire(*design, {0, 20}, {0, 40}, n);
    CWire* w2 = AddTestWire(*design, {0, 40}, {24, 40}, n);
    LinkEnds(t.get(), w1, {0, 20});
    LinkEnds(w1, w2, {0, 40});
    design->DetachPart(w2, 0);
    delete w2;
    EXPECT_EQ(WireCount(), 0);
    EXPECT_EQ(t->GetFarLink(), nullptr);
    EXPECT_FALSE(t->IsConnected());
    EXPECT_EQ(t->GetStartLink(), t.get());  // the near end still names itself
    EXPECT_EQ(t->node, n);
}

TEST_F(WireNetTest, NumberingGivesEachNetOneFreshNumber) {
    CWire* a = AddTestWire(*design, {0, 0}, {0, 16}, 7);
    CWire* b = AddTestWire(*design, {0, 16}, {16, 16}, 9);
    LinkEnds(a, b, {0, 16});
    CWire* c = AddTestWire(*design, {100, 0}, {100, 16}, 9);
    int counter = 0;
    a->NumberNodes(0, counter);
    b->NumberNodes(0, counter);  // already numbered in this pass
    c->NumberNodes(0, counter);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(a->node, 1);
    EXPECT_EQ(b->node, 1);
    EXPECT_EQ(c->node, 2);
    design->ClearNodeNumbers();
    EXPECT_EQ(a->node, 0);
    EXPECT_EQ(c->node, 0);
}

TEST_F(WireNetTest, GatheringSumsTheCurrentsBeyondTheEnd) {
    // w runs from (0,0) to (0,16); beyond its end a junction leads to two
    // terminals taking 1 mA and 2 mA; before its start a terminal gives 3 mA.
    const int n = 1;
    design->SetNextFreeNode(2);
    CWire* w = AddTestWire(*design, {0, 0}, {0, 16}, n);
    CWire* left = AddTestWire(*design, {-16, 16}, {0, 16}, n);
    CWire* right = AddTestWire(*design, {0, 16}, {16, 16}, n);
    std::unique_ptr<CTerminal> t1(CTerminal::CreateAt(1, {-36, 16}, n, 0, 0));  // far end (-16,16)
    std::unique_ptr<CTerminal> t2(CTerminal::CreateAt(3, {36, 16}, n, 0, 0));   // far end (16,16)
    std::unique_ptr<CTerminal> t3(CTerminal::CreateAt(2, {0, -20}, n, 0, 0));   // far end (0,0)
    t1->SetCurrent(0.001);
    t2->SetCurrent(0.002);
    t3->SetCurrent(0.003);
    w->SetEndLink(left);
    left->SetEndLink(right);
    right->SetStartLink(w);
    LinkEnds(left, t1.get(), {-16, 16});
    LinkEnds(right, t2.get(), {16, 16});
    LinkEnds(w, t3.get(), {0, 0});
    const double values[] = {0.0, 4.5};
    double v = 0, i = 0;
    EXPECT_TRUE(w->GatherNetValues(v, i, nullptr, nullptr, NodeSolution{values, 2}));
    EXPECT_DOUBLE_EQ(v, 4.5);
    EXPECT_DOUBLE_EQ(i, 0.003);
    // A node beyond the solution reads 0.
    EXPECT_TRUE(w->GatherNetValues(v, i, nullptr, nullptr, NodeSolution{values, 1}));
    EXPECT_EQ(v, 0.0);
    // A terminal answers its own value and current, turned by its side.
    t2->SetValue(2.0);
    EXPECT_TRUE(t2->GatherNetValues(v, i, nullptr, nullptr, NodeSolution{}));
    EXPECT_EQ(v, 2.0);
    EXPECT_DOUBLE_EQ(i, 0.002);
    EXPECT_TRUE(t1->GatherNetValues(v, i, nullptr, nullptr, NodeSolution{}));
    EXPECT_DOUBLE_EQ(i, -0.001);
    // Bubbles by direction and size of the current.
    std::string text;
    CWire::currentSolution = [](CCircuit*) {
        static const double vals[] = {0.0, 4.5};
        return NodeSolution{vals, 2};
    };
    EXPECT_EQ(w->Describe(text, kIdsNoInformation, design.get(), 0, 0), kBubbleDown);
    EXPECT_EQ(text, " 4.50V,  3.00mA");
    t1->SetCurrent(-0.001);
    t2->SetCurrent(-0.002);
    EXPECT_EQ(w->Describe(text, kIdsNoInformation, design.get(), 0, 0), kBubbleUp);
    t1->SetCurrent(0);
    t2->SetCurrent(0);
    EXPECT_EQ(w->Describe(text, kIdsNoInformation, design.get(), 0, 0), kBubbleNoCurrent);
    CWire::currentSolution = nullptr;
}

TEST_F(WireNetTest, AWalkAroundADamagedRingEnds) {
    // Three segments whose end links name each other in a circle, as a
    // damaged file may have them: every walk over them must end.
    CWire* a = AddTestWire(*design, {0, 0}, {0, 16}, 1);
    CWire* b = AddTestWire(*design, {0, 16}, {16, 16}, 1);
    CWire* c = AddTestWire(*design, {16, 16}, {16, 0}, 1);
    a->SetEndLink(b);
    b->SetEndLink(c);
    c->SetEndLink(a);
    a->SetStartLink(c);
    b->SetStartLink(a);
    c->SetStartLink(b);
    double v = 0, i = 0;
    a->GatherNetValues(v, i, nullptr, nullptr, NodeSolution{});
    a->SetNetNode(5);
    EXPECT_EQ(c->node, 5);
    EXPECT_EQ(b->FindRingPredecessor({16, 16}), nullptr);  // the ring there never comes back to b
    design->DetachPart(b, 0);
    delete b;
    SUCCEED();
}

// Random sequences of wires drawn onto free ends and middles of others and
// wires deleted: after every edit each link names a wire of the design at
// a shared end, every ring at a point closes, each net carries one number
// of its own, and the numbers stay 1 ... counter - 1 without gaps.
class RandomEditsTest : public WireNetTest {
protected:
    std::vector<CWire*> Wires() {
        std::vector<CWire*> out;
        for (CPart* p = design->GetGroup(kGroupWires)->firstChild; p; p = p->next)
            if (auto* w = dynamic_cast<CWire*>(p)) out.push_back(w);
        return out;
    }

    ::testing::AssertionResult Consistent() {
        const std::vector<CWire*> ws = Wires();
        const std::set<CWire*> in(ws.begin(), ws.end());
        std::map<CWire*, CWire*> parent;
        for (CWire* w : ws) parent[w] = w;
        auto root = [&](CWire* w) {
            while (parent[w] != w) w = parent[w] = parent[parent[w]];
            return w;
        };
        for (CWire* w : ws)
            for (bool start : {true, false}) {
                CWire* l = start ? w->GetStartLink() : w->GetEndLink();
                const CPoint p = start ? w->GetStartPoint() : w->GetEndPoint();
                if (!l) continue;
                if (!in.count(l)) return ::testing::AssertionFailure() << "a link names a wire the design lost";
                if (l->GetStartPoint() != p && l->GetEndPoint() != p)
                    return ::testing::AssertionFailure() << "a link names a wire with no end at its point";
                CWire* cur = l;
                for (size_t guard = 0; cur && cur != w && guard <= ws.size(); ++guard) cur = cur->LinkAt(p);
                if (cur != w) return ::testing::AssertionFailure() << "the ring at (" << p.x << ", " << p.y << ") does not close";
                parent[root(w)] = root(l);
            }
        std::map<CWire*, int> netNode;
        std::set<int> used;
        for (CWire* w : ws) {
            auto [it, fresh] = netNode.emplace(root(w), w->node);
            if (!fresh && it->second != w->node) return ::testing::AssertionFailure() << "one net, two numbers";
            if (fresh && w->node != 0 && !used.insert(w->node).second)
                return ::testing::AssertionFailure() << "two nets share number " << w->node;
        }
        if (static_cast<int>(used.size()) != design->GetNextFreeNode() - 1 ||
            (!used.empty() && *used.rbegin() >= design->GetNextFreeNode()))
            return ::testing::AssertionFailure() << used.size() << " numbers in use, counter " << design->GetNextFreeNode();
        return ::testing::AssertionSuccess();
    }

    // A new wire whose ends join whatever free end or middle of another
    // net lies under them.
    void DrawWire(std::mt19937& rng) {
        CPoint a(16 * static_cast<int>(rng() % 6), 16 * static_cast<int>(rng() % 6));
        const int len = 16 * (1 + static_cast<int>(rng() % 3));
        CPoint b = rng() % 2 ? CPoint(a.x + len, a.y) : CPoint(a.x, a.y + len);
        if (rng() % 2) std::swap(a, b);
        const CRect span(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1);
        for (CWire* w : Wires()) {
            CRect common;
            if (common.IntersectRect(span, w->bounds) && common.Width() * common.Height() > 1) return;  // on top of another
        }
        CWire* fresh = AddTestWire(*design, a, b, design->AllocateNode());
        for (CPoint p : {a, b}) {
            if (!InDesign(fresh)) return;  // merged into the wire it joined
            const bool freeHere = (!fresh->GetStartLink() && fresh->GetStartPoint() == p) ||
                                  (fresh->GetStartLink() && !fresh->GetEndLink() && fresh->GetEndPoint() == p);
            if (!freeHere) continue;
            for (CWire* x : Wires())
                if (x != fresh && x->node != fresh->node && x->SegmentIntersects(CRect(p.x, p.y, p.x + 1, p.y + 1)) &&
                    x->CanConnect(p, design.get(), fresh->kind, fresh) != kConnectRefused) {
                    EXPECT_TRUE(x->JoinTo(fresh, design.get()));
                    break;
                }
        }
    }
};

TEST_F(RandomEditsTest, NetsStayConsistentThroughJoinsAndDeletes) {
    for (unsigned seed = 1; seed <= 80; ++seed) {
        design = NewTestDesign();
        std::mt19937 rng(seed);
        for (int edit = 0; edit < 60; ++edit) {
            const std::vector<CWire*> ws = Wires();
            if (ws.empty() || rng() % 10 < 7) {
                DrawWire(rng);
            } else {
                CWire* victim = ws[rng() % ws.size()];
                design->DetachPart(victim, 0);
                delete victim;
            }
            ASSERT_TRUE(Consistent()) << "seed " << seed << ", edit " << edit;
        }
    }
}

TEST_F(WireNetTest, LoadedNumbersThatDisagreeAreRenumberedFromTheLinks) {
    design->SetNextFreeNode(3);
    CWire* a = AddTestWire(*design, {0, 0}, {0, 16}, 1);
    CWire* b = AddTestWire(*design, {0, 16}, {16, 16}, 2);  // same net, other number
    LinkEnds(a, b, {0, 16});
    CWire* c = AddTestWire(*design, {100, 0}, {100, 16}, 1);  // another net, same number
    CWire* d = AddTestWire(*design, {200, 0}, {200, 16}, 900);  // beyond the counter
    EXPECT_TRUE(RenumberNetsIfInconsistent(*design));
    EXPECT_EQ(a->node, b->node);
    EXPECT_NE(a->node, c->node);
    EXPECT_NE(d->node, c->node);
    EXPECT_EQ(design->GetNextFreeNode(), 4);
    EXPECT_EQ(NodesInUse(*design), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(RenumberNetsIfInconsistent(*design));
}

}  // namespace
