// Wire segments on their own: direction codes and end points, setting the
// ends, which kinds may join, hit and overlap tests, and cross-over
// markers.
#include <gtest/gtest.h>

#include <memory>

#include "core/context.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "platform/services.h"
#include "support/core/net_fixtures.h"

namespace {

TEST(WireGeometry, EndPointsFollowTheDirectionCode) {
    struct Case {
        int code;
        CRect bounds;
        CPoint start, end;
    };
    const Case cases[] = {
        {0, {5, 10, 6, 30}, {5, 10}, {5, 29}},
        {1, {5, 10, 25, 11}, {5, 10}, {24, 10}},
        {16, {5, 10, 25, 30}, {5, 29}, {24, 10}},
        {18, {5, 10, 6, 30}, {5, 29}, {5, 10}},
    };
    for (const Case& c : cases) {
        CWire w;
        w.orientation = c.code;
        w.bounds = c.bounds;
        EXPECT_EQ(w.GetStartPoint(), c.start) << c.code;
        EXPECT_EQ(w.GetEndPoint(), c.end) << c.code;
        EXPECT_EQ(w.GetOtherEnd(c.start), c.end);
        EXPECT_FALSE(w.HasEndAt(c.start));
        EXPECT_FALSE(w.HasEndAt(c.end));
        // Setting the ends moves only their own edges.
        w.SetStartPoint(c.start.x - 1, c.code >= 16 ? c.start.y + 1 : c.start.y - 1);
        w.SetEndPoint(c.end.x + 1, c.code >= 16 ? c.end.y - 1 : c.end.y + 1);
        EXPECT_EQ(w.GetStartPoint(), CPoint(c.start.x - 1, c.code >= 16 ? c.start.y + 1 : c.start.y - 1)) << c.code;
        EXPECT_EQ(w.GetEndPoint(), CPoint(c.end.x + 1, c.code >= 16 ? c.end.y - 1 : c.end.y + 1)) << c.code;
    }
}

TEST(WireGeometry, SetEndsKeepsTheAnchorsLinkAndFreesTheOtherEnd) {
    struct Case {
        int kind;
        CPoint anchor, other;
        int code;
        bool anchorIsStart;
    };
    const Case cases[] = {
        {0, {0, 0}, {16, 0}, 1, true},   {0, {16, 0}, {0, 0}, 1, false}, {0, {0, 0}, {0, 16}, 0, true},
        {0, {0, 16}, {0, 0}, 0, false},  {1, {0, 16}, {16, 0}, 16, true}, {1, {16, 0}, {0, 16}, 16, false},
        {2, {0, 16}, {0, 0}, 16, true},  {2, {0, 0}, {0, 16}, 16, false},
    };
    CWire neighbour;
    for (const Case& c : cases) {
        CWire w;
        w.kind = c.kind;
        // The link sits in either slot beforehand; it stays with the anchor.
        for (bool inStart : {true, false}) {
            w.SetStartLink(inStart ? &neighbour : nullptr);
            w.SetEndLink(inStart ? nullptr : &neighbour);
            w.SetEnds(c.anchor, c.other);
            EXPECT_EQ(w.orientation, c.code);
            EXPECT_EQ(c.anchorIsStart ? w.GetStartPoint() : w.GetEndPoint(), c.anchor);
            EXPECT_EQ(w.LinkAt(c.anchor), &neighbour) << c.anchor.x << "," << c.anchor.y;
            EXPECT_EQ(w.LinkAt(c.other), nullptr);
        }
        w.SetStartLink(nullptr);
        w.SetEndLink(nullptr);
    }
}

TEST(WireGeometry, RisingDiagonalsMeetRectanglesOnlyAlongTheLine) {
    CWire w;
    w.kind = kWireRotation;
    w.SetEnds({0, 16}, {16, 0});  // (0,16) up to (16,0)
    EXPECT_EQ(w.orientation, kWireRising);
    EXPECT_TRUE(w.ContainsPoint({8, 8}));
    EXPECT_TRUE(w.ContainsPoint({0, 16}));
    EXPECT_FALSE(w.ContainsPoint({2, 2}));   // in the bounding box, off the line
    EXPECT_FALSE(w.ContainsPoint({14, 14}));
    EXPECT_TRUE(w.IntersectsRect(6, 6, 11, 11));
    EXPECT_FALSE(w.IntersectsRect(0, 0, 6, 6));
    // A rectangle that the line only touches at its corner edge does not
    // count: one unit of each longer side is ignored.
    EXPECT_FALSE(w.IntersectsRect(16, -4, 20, 1));
    CWire straight;
    straight.SetEnds({0, 0}, {0, 16});
    EXPECT_TRUE(straight.IntersectsRect(0, 5, 1, 6));
    EXPECT_FALSE(straight.IntersectsRect(1, 0, 5, 16));
}

TEST(WireConnect, KindMatrixAtAFreeEnd) {
    // Rows: the wire's kind; columns: the other end's kind.
    const int expected[6][6] = {
        {2, 0, 0, 0, 2, 2},  // electrical joins 0, 4, 5
        {0, 1, 0, 0, 0, 0},  // a rotation link takes only its own kind, as a junction
        {0, 0, 2, 0, 0, 0},
        {0, 0, 0, 2, 0, 0},
        {2, 0, 0, 0, 2, 2},
        {2, 0, 0, 0, 2, 2},
    };
    for (int k = 0; k < 6; ++k)
        for (int other = 0; other < 6; ++other) {
            CWire w;
            w.kind = k;
            w.SetEnds({0, 0}, {0, 16});
            EXPECT_EQ(w.CanConnect({0, 16}, nullptr, other, nullptr), expected[k][other]) << k << " with " << other;
        }
}

TEST(WireConnect, JoinedEndsInsidesAndTerminals) {
    ResetCoreContext();
    auto design = NewTestDesign();
    CWire* a = AddTestWire(*design, {0, 0}, {0, 32}, 1);
    CWire* b = AddTestWire(*design, {0, 32}, {16, 32}, 1);
    LinkEnds(a, b, {0, 32});
    // An end joined to one other end may become a junction.
    EXPECT_EQ(a->CanConnect({0, 32}, design.get(), 0, nullptr), kConnectJunction);
    // Inside: a junction for a wire, never for a terminal.
    std::unique_ptr<CTerminal> t(CTerminal::CreateAt(3, {20, 16}, 2, 0, 0));
    EXPECT_EQ(a->CanConnect({0, 16}, design.get(), 0, nullptr), kConnectJunction);
    EXPECT_EQ(a->CanConnect({0, 16}, design.get(), 0, t.get()), kConnectRefused);
    // Another wire at the inside point refuses it too.
    AddTestWire(*design, {0, 16}, {-16, 16}, 2);
    EXPECT_EQ(a->CanConnect({0, 16}, design.get(), 0, nullptr), kConnectRefused);
    // Kind 1: a junction only at a free end, never inside.
    CWire* rot = AddTestWire(*design, {100, 0}, {100, 32}, 3, kWireRotation);
    EXPECT_EQ(rot->CanConnect({100, 32}, design.get(), kWireRotation, nullptr), kConnectJunction);
    EXPECT_EQ(rot->CanConnect({100, 16}, design.get(), kWireRotation, nullptr), kConnectRefused);
    // A terminal's near end takes nothing; its far end is free.
    EXPECT_EQ(t->CanConnect(t->GetNearEnd(), design.get(), 0, nullptr), kConnectRefused);
    EXPECT_EQ(t->CanConnect(t->GetFarEnd(), design.get(), 0, nullptr), kConnectFreeEnd);
    EXPECT_EQ(t->CanConnect(t->GetFarEnd(), design.get(), 3, nullptr), kConnectRefused);
    design.reset();
    ResetCoreContext();
}

TEST(WireConnect, TerminalsRefuseWiresDrawnFromTheirOwnSide) {
    ResetCoreContext();
    std::unique_ptr<CTerminal> top3(CTerminal::CreateAt(0, {0, 0}, 1, kWireKind3, 0));
    std::unique_ptr<CTerminal> right1(CTerminal::CreateAt(1, {0, 0}, 1, kWireRotation, 0));
    Ctx().wireDrawStartSide = 0;
    EXPECT_EQ(top3->CanConnect(top3->GetFarEnd(), nullptr, kWireKind3, nullptr), kConnectRefused);
    Ctx().wireDrawStartSide = 1;
    EXPECT_EQ(top3->CanConnect(top3->GetFarEnd(), nullptr, kWireKind3, nullptr), kConnectFreeEnd);
    EXPECT_EQ(right1->CanConnect(right1->GetFarEnd(), nullptr, kWireRotation, nullptr), kConnectRefused);
    Ctx().wireDrawStartSide = 19;
    EXPECT_EQ(right1->CanConnect(right1->GetFarEnd(), nullptr, kWireRotation, nullptr), kConnectJunction);
    ResetCoreContext();
}

TEST(WireAnswers, ProbeQuantitiesAndInformationByKind) {
    const uint32_t quantities[6] = {3, 64, 8, 0, 3, 3};
    for (int k = 0; k < 6; ++k) {
        CWire w;
        w.kind = k;
        EXPECT_EQ(w.GetProbeQuantities(0, 0), quantities[k]) << k;
        EXPECT_EQ(w.HasInfoAt(0, 0), k != 3) << k;
        EXPECT_TRUE(w.AcceptsProbeAt(0, 0));
        EXPECT_TRUE(w.IsWire());
        EXPECT_EQ(w.isDummyArea, 1);
    }
}

TEST(CrossOvers, StyleFollowsTheKindsAndDirections) {
    struct Case {
        int kindA, codeA, kindB, codeB;
        uint16_t style;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 0},
        {2, 16, 0, 1, CCrossOver::kHidden},  // a linear link drawn diagonally hides it
        {1, 1, 0, 0, CCrossOver::kHidden},   // a horizontal rotation link hides it
        {1, 16, 0, 0, 1},
        {1, 0, 2, 1, 2},
        {1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        CWire a, b;
        a.kind = c.kindA;
        a.orientation = c.codeA;
        b.kind = c.kindB;
        b.orientation = c.codeB;
        auto* marker = new CCrossOver(10, 20, &a, &b);
        EXPECT_EQ(marker->style, c.style);
        EXPECT_EQ(marker->GetPartner()->style, c.style);
        EXPECT_EQ(marker->bounds, CRect(8, 16, 14, 24));
        EXPECT_EQ(marker->GetPartner()->bounds, marker->bounds);
        EXPECT_TRUE(a.HasChild(marker));
        EXPECT_TRUE(b.HasChild(marker->GetPartner()));
        EXPECT_FALSE(marker->HasEndAt({10, 20}));
        // Deleting one marker takes its partner with it.
        delete marker;
        EXPECT_EQ(a.firstChild, nullptr);
        EXPECT_EQ(b.firstChild, nullptr);
    }
}

TEST(CrossOvers, AWireGoingTakesTheMarkersOfBothWires) {
    auto* a = new CWire;
    a->SetEnds({0, 0}, {0, 32});
    CWire b;
    b.SetEnds({-16, 16}, {16, 16});
    new CCrossOver(0, 16, a, &b);
    ASSERT_NE(b.firstChild, nullptr);
    delete a;
    EXPECT_EQ(b.firstChild, nullptr);
}

TEST(CrossOvers, APartnerItsWireDoesNotHoldStaysWithItsOwnParent) {
    // Links from a damaged file: two markers side by side under a plain
    // part, partnered and naming a wire that holds neither of them.
    CWire elsewhere;
    auto root = std::make_unique<CPart>();
    auto* first = new CCrossOver;
    auto* second = new CCrossOver;
    root->AddChild(first);
    root->AddChild(second);
    for (CCrossOver* x : {first, second}) x->SetWire(&elsewhere);
    first->SetPartner(second);
    second->SetPartner(first);
    // Deleting the first leaves the second where it is, unpaired.
    root->RemoveChild(first);
    delete first;
    ASSERT_EQ(root->firstChild, second);
    EXPECT_EQ(second->GetPartner(), nullptr);
    first = new CCrossOver;
    root->AddChild(first);
    first->SetPartner(second);
    second->SetPartner(first);
    root.reset();  // the children go one by one, each once
}

TEST(CrossOvers, OldDesignsGetMarkersWhereWiresCross) {
    ResetCoreContext();
    auto design = NewTestDesign();
    CWire* v = AddTestWire(*design, {0, 0}, {0, 64}, 1);
    CWire* across = AddTestWire(*design, {-16, 16}, {16, 16}, 2);
    CWire* endsThere = AddTestWire(*design, {0, 32}, {16, 32}, 3);   // its end, not its inside
    CWire* offGrid = AddTestWire(*design, {-16, 20}, {16, 20}, 4);   // not at a grid point
    CWire* atTheEnd = AddTestWire(*design, {-16, 64}, {16, 64}, 5);  // at v's end
    v->CreateCrossOvers(v->GetStartPoint(), v->GetEndPoint(), design.get());
    std::vector<CCrossOver*> markers = v->CrossOvers();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0]->GetPartner()->GetWire(), across);
    EXPECT_EQ(markers[0]->bounds, CRect(-2, 12, 4, 20));
    EXPECT_TRUE(endsThere->CrossOvers().empty());
    EXPECT_TRUE(offGrid->CrossOvers().empty());
    EXPECT_TRUE(atTheEnd->CrossOvers().empty());
    design.reset();
    ResetCoreContext();
}

}  // namespace
