// Part geometry: orientation arithmetic and its tables, placement beside
// another part, the hit searches and their ranking, overlap and inside
// tests, and the pick-up, drag and drop protocol.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "core/circuit.h"
#include "core/circuit_hooks.h"
#include "core/component.h"
#include "core/context.h"
#include "core/explode.h"
#include "core/orientation.h"
#include "core/part_geometry.h"
#include "core/part_view.h"
#include "core/terminal.h"
#include "platform/services.h"
#include "support/core/net_fixtures.h"
#include "support/core/test_components.h"
#include "support/core/test_parts.h"

namespace {

// --- Orientation arithmetic ---

TEST(OrientationTables, NextOrientationWalksTheAllowedCodes) {
    struct Case {
        int code;
        bool forward;
        uint32_t mask;
        int expected;
    };
    const Case cases[] = {
        {3, true, 0x41, 6},       {1, false, 0x01, 0},  {18, true, 0x70000, 16}, {0, true, 0xFF, 1},
        {0, false, 0xFF, 7},      {7, true, 0xFF, 0},   {0, true, 0x01, 0},      {16, false, 0x70000, 18},
        {17, true, 0x40000, 18},  {5, true, 0x21, 0},
        // A mask that allows none of 16-18: the walk gives up and answers the
        // code it started from instead of running for ever.
        {17, true, 0x1, 17},
        // Outside both cycles there is nothing to walk.
        {9, true, 0xFF, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextOrientation(c.code, c.forward, c.mask), c.expected)
            << c.code << (c.forward ? " forward" : " backward") << " mask " << c.mask;
}

TEST(OrientationTables, QuarterTurnsAndTheirInverses) {
    EXPECT_EQ(QuarterTurnsBetween(5, 2), 1);
    EXPECT_EQ(QuarterTurnsBetween(2, 1), 3);
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b) EXPECT_EQ((QuarterTurnsBetween(a, b) + QuarterTurnsBetween(b, a)) % 4, 0);
    // Turning a point from a to b and back gives the point again, for every
    // pair of codes, about integer and half-unit centres.
    const CPoint points[] = {{0, 0}, {7, -3}, {-12, 25}};
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b)
            for (CPoint p : points) {
                CPoint c(3, 5);
                CPoint there = RotatePointInRect(a, b, p, c, true, -1);
                EXPECT_EQ(RotatePointInRect(b, a, there, c, true, -1), p) << a << "->" << b;
                CFloatPoint f = RotatePointInRectF(a, b, {float(p.x), float(p.y)}, {2.5f, 4.5f}, false, -1);
                CFloatPoint back = RotatePointInRectF(b, a, f, {2.5f, 4.5f}, false, -1);
                EXPECT_FLOAT_EQ(back.x, float(p.x));
                EXPECT_FLOAT_EQ(back.y, float(p.y));
            }
}

TEST(OrientationTables, OneQuarterTurnIsClockwiseOnTheScreen) {
    // A point to the right of the centre goes below it.
    EXPECT_EQ(RotatePointInRect(0, 1, {10, 0}, {0, 0}, true, -1), CPoint(0, 10));
    // The mirrored codes mirror left to right.
    EXPECT_EQ(RotatePointInRect(0, 4, {10, 3}, {0, 0}, true, -1), CPoint(-10, 3));
}

TEST(OrientationTables, FlipsPairTheOrientations) {
    // With all eight allowed: horizontally 0-4, 1-7, 2-6, 3-5; vertically
    // 0-6, 1-5, 2-4, 3-7; each flip undoes itself.
    const int horizontal[8] = {4, 7, 6, 5, 0, 3, 2, 1};
    const int vertical[8] = {6, 5, 4, 7, 2, 1, 0, 3};
    for (int o = 0; o < 8; ++o) {
        const int h = FlipTarget(1, NextOrientation(o, true, 0xFF));
        const int v = FlipTarget(0, NextOrientation(o, false, 0xFF));
        EXPECT_EQ(h, horizontal[o]) << o;
        EXPECT_EQ(v, vertical[o]) << o;
        EXPECT_EQ(FlipTarget(1, NextOrientation(h, true, 0xFF)), o);
        EXPECT_EQ(FlipTarget(0, NextOrientation(v, false, 0xFF)), o);
    }
    EXPECT_EQ(FlipTarget(1, 16), -1);
}

TEST(OrientationTables, NamesOfTheSettings) {
    int code = -1;
    EXPECT_TRUE(ParseOrientationName("Orient:5", &code));
    EXPECT_EQ(code, 5);
    EXPECT_FALSE(ParseOrientationName("Orient:", &code));
    EXPECT_FALSE(ParseOrientationName("orient:5", &code));
    EXPECT_EQ(OrientationName(7), "Orient:7");
    EXPECT_EQ(OrientationName(8), "");
    EXPECT_EQ(OrientationName(-1), "");
    EXPECT_EQ(ConvertOldWireDirection(4), 16);
    EXPECT_EQ(ConvertOldWireDirection(1), 2);
    EXPECT_EQ(ConvertOldWireDirection(9), 9);
    ASSERT_NE(TerminalSideOrder(0), nullptr);
    EXPECT_EQ(TerminalSideOrder(0)[1], 3);
    EXPECT_EQ(TerminalSideOrder(8), nullptr);
}

// --- Placement and inside tests ---

class Box : public CPart {
public:
    explicit Box(const CRect& r, uint32_t hit = 2) : hit_(hit) { bounds = r; }
    uint32_t GetHitClass() override { return hit_; }

private:
    uint32_t hit_;
};

TEST(PartPlacement, PlaceBesideEachSideWithTheGap) {
    Box anchor(CRect(100, 100, 140, 120));
    struct Case {
        int side;
        CPoint topLeft;
    };
    const Case cases[] = {{0, {110, 86}}, {1, {144, 105}}, {2, {110, 124}}, {3, {76, 105}}};
    for (const Case& c : cases) {
        Box p(CRect(0, 0, 20, 10));
        EXPECT_EQ(p.PlaceBeside(c.side, &anchor, nullptr, nullptr), c.side);
        EXPECT_EQ(p.bounds.TopLeft(), c.topLeft) << c.side;
        EXPECT_EQ(p.bounds.Size(), CSize(20, 10));
    }
}

TEST(PartPlacement, InsideAreaAndOverlapTests) {
    Box part(CRect(10, 10, 20, 20));
    part.AppendChild(new Box(CRect(20, 12, 30, 14)));
    EXPECT_TRUE(IsInsideRectWithChildren(&part, CRect(0, 0, 40, 40)));
    EXPECT_FALSE(IsInsideRectWithChildren(&part, CRect(0, 0, 37, 40)));  // the child leaves the inner margin
    EXPECT_FALSE(IsInsideRectWithChildren(&part, CRect(3, 0, 40, 40)));
    Box other(CRect(25, 0, 26, 40));
    other.AppendChild(new Box(CRect(0, 0, 1, 1)));
    EXPECT_TRUE(IntersectsRectExcept(&other, CRect(20, 12, 30, 14), nullptr));
    EXPECT_FALSE(IntersectsRectExcept(&other, CRect(20, 12, 30, 14), &other));
    EXPECT_TRUE(IntersectsRectExcept(&other, CRect(0, 0, 2, 2), nullptr));
}

TEST(PartPlacement, TerminalsThatOnlyTouchDoNotOverlap) {
    ResetCoreContext();
    auto design = NewTestDesign();
    auto* a = new CTestConductance;
    a->AttachToCircuit(design.get());
    a->Offset(CSize(100, 100));
    design->AddChild(a);
    // A second one whose top terminal's far end meets a's bottom terminal's.
    auto* b = new CTestConductance;
    b->AttachToCircuit(design.get());
    MoveFirstFarEndTo(*b, a->GetSecondTerminal()->GetFarEnd());
    EXPECT_FALSE(OverlapsOtherParts(b, design.get()));
    b->Offset(CSize(0, -4));  // now the terminals lie over each other
    EXPECT_TRUE(OverlapsOtherParts(b, design.get()));
    delete b;
    design.reset();
    ResetCoreContext();
}

// --- Hit searches ---

// Records the class mask of the filter each time the search asks it.
class MaskRecorder : public CPart {
public:
    explicit MaskRecorder(std::vector<uint32_t>* masks) : masks_(masks) { bounds = CRect(0, 0, 1, 1); }
    CPart* HitTestExcluding(CPoint, CPart*) override {
        const uint32_t m = Ctx().hitTest.classMask;
        if (masks_->empty() || masks_->back() != m) masks_->push_back(m);
        return nullptr;
    }

private:
    std::vector<uint32_t>* masks_;
};

TEST(HitSearch, FindPartAtWidensTheClassMaskStepByStep) {
    ResetCoreContext();
    struct Case {
        uint32_t classMask, stopMask;
        std::vector<uint32_t> tried;
    };
    const Case cases[] = {
        {0x70, 0, {0x70, 0x38, 0x1C, 0x0E}},
        {0x70, 1, {0x70, 0x38, 0x1C, 0x0E, 0x07}},
        {0x70, 0x10, {0x70}},
        {0x1, 0, {0x1}},
        // Masks whose low bits run out keep 0x80 and 0x100; the search stops
        // when the mask stops changing instead of repeating for ever.
        {0x80, 1, {0x80}},
        {0x180, 0, {0x180}},
    };
    for (const Case& c : cases) {
        auto design = NewTestDesign();
        std::vector<uint32_t> masks;
        design->AddChild(new MaskRecorder(&masks));
        EXPECT_EQ(CircuitFindPartAt(design.get(), 0, 0, c.classMask, c.stopMask, 0), nullptr);
        EXPECT_EQ(masks, c.tried) << "class mask " << c.classMask << " stop " << c.stopMask;
        EXPECT_EQ(Ctx().hitTest.classMask, 1u);  // the filter is reset afterwards
        EXPECT_EQ(Ctx().hitTest.best, nullptr);
    }
    ResetCoreContext();
}

TEST(HitSearch, BackgroundPartsRankBehindOrdinaryOnes) {
    ResetCoreContext();
    for (bool groupBoxFirst : {false, true}) {
        CPart root;
        auto* groupBox = new Box(CRect(0, 0, 100, 100), 0x60);
        auto* resistor = new Box(CRect(40, 40, 60, 60), 2);
        if (groupBoxFirst) {
            root.AppendChild(groupBox);
            root.AppendChild(resistor);
        } else {
            root.AppendChild(resistor);
            root.AppendChild(groupBox);
        }
        Ctx().hitTest.Reset();
        CPart* hit = Ctx().hitTest.TakeResult(root.HitTest({50, 50}));
        EXPECT_EQ(hit, groupBoxFirst ? static_cast<CPart*>(groupBox) : resistor);
        // Only the box at a point outside the resistor.
        Ctx().hitTest.Reset();
        EXPECT_EQ(Ctx().hitTest.TakeResult(root.HitTest({5, 5})), groupBox);
    }
    ResetCoreContext();
}

TEST(HitSearch, NearbyPointsSnapToTheGrid) {
    ResetCoreContext();
    auto design = NewTestDesign();
    auto* a = new Box(CRect(16, 21, 17, 22));
    auto* b = new Box(CRect(40, 48, 41, 49));
    design->AddChild(a);
    design->AddChild(b);
    EXPECT_EQ(CircuitHitTestNear(design.get(), {16, 21}), a);
    // x lies nearer its grid line than y: x alone snaps.
    EXPECT_EQ(CircuitHitTestNear(design.get(), {17, 21}), a);
    // Neither alone nor on the half grid: both snap to the grid.
    EXPECT_EQ(CircuitHitTestNear(design.get(), {42, 46}), b);
    EXPECT_EQ(CircuitHitTestNear(design.get(), {60, 60}), nullptr);
    design.reset();
    ResetCoreContext();
}

// --- Attached probes and locked group boxes ---

class PartInDesign : public CPartCircuit {
public:
    explicit PartInDesign(const CRect& r) { bounds = r; }
};

class GroupBoxPart : public PartInDesign {
public:
    using PartInDesign::PartInDesign;
    bool IsGroupBox() override { return true; }
    uint32_t GetHitClass() override { return 0x60; }
    bool locked = true;
};

TEST(PartKinds, ProbesAttachedToAPartAreCounted) {
    ResetCoreContext();
    RegisterTestPartClasses();
    auto design = NewTestDesign();
    auto* target = new PartInDesign(CRect(100, 100, 140, 120));
    design->AddChild(target);
    static std::map<CPart*, CPart*> targets;
    targets.clear();
    CPart* onRect = NewTestPart(TestPartKind::Probe, target->bounds);
    CPart* elsewhere = NewTestPart(TestPartKind::Probe, CRect(0, 0, 5, 5));
    CPart* other = NewTestPart(TestPartKind::Probe, CRect(0, 0, 5, 5));
    for (CPart* p : {onRect, elsewhere, other}) design->AddChild(p);
    targets[onRect] = target;
    targets[elsewhere] = target;
    int count = -1;
    EXPECT_EQ(target->FindAttachedPart(false, 0, 0, count, nullptr), nullptr);  // no probe kind yet
    EXPECT_EQ(count, 0);
    CircuitPartHooks saved = GetCircuitPartHooks();
    GetCircuitPartHooks().probeTarget = [](CPart* probe) { return targets.count(probe) ? targets[probe] : nullptr; };
    target->SetCircuit(design.get());
    EXPECT_NE(target->FindAttachedPart(false, 0, 0, count, nullptr), nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(target->FindAttachedPart(true, 0, 0, count, nullptr), onRect);
    EXPECT_EQ(count, 1);
    target->FindAttachedPart(false, 0, 0, count, onRect);
    EXPECT_EQ(count, 1);
    GetCircuitPartHooks() = saved;
    design.reset();
    ResetCoreContext();
}

TEST(PartKinds, APartInALockedGroupBoxFindsTheBox) {
    ResetCoreContext();
    auto design = NewTestDesign();
    auto* box = new GroupBoxPart(CRect(0, 0, 200, 200));
    auto* inside = new PartInDesign(CRect(50, 50, 60, 60));
    design->AddChild(box);
    design->AddChild(inside);
    PartKindHooks saved = GetPartKindHooks();
    GetPartKindHooks().groupBoxLocked = [](CPart* b) { return static_cast<GroupBoxPart*>(b)->locked; };
    EXPECT_EQ(inside->FindLockedGroupBox(), nullptr);  // not marked as lying in a locked box
    inside->options |= kPartInLockedGroupBox;
    EXPECT_EQ(inside->FindLockedGroupBox(), box);
    box->locked = false;
    EXPECT_EQ(inside->FindLockedGroupBox(), nullptr);
    GetPartKindHooks() = saved;
    design.reset();
    ResetCoreContext();
}

// --- Picking up, dragging and dropping ---

class FakeView : public CPartViewHost {
public:
    CPoint GetLogicalOrigin() const override { return origin; }
    void RepaintBackground() override { ++repaints; }
    void ShowDropCursor(bool allowed) override { cursor = allowed ? 1 : 0; }
    CPoint origin;
    int repaints = 0;
    int cursor = -1;
};

class DragTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        Ctx().view = &view;
        design = NewTestDesign();
    }
    void TearDown() override {
        design.reset();
        ResetCoreContext();
    }
    ScriptedUiService ui;
    ServiceScope scope{&ui};
    FakeView view;
    std::unique_ptr<CCircuit> design;
};

TEST_F(DragTest, PickingUpRespectsTheLock) {
    Box part(CRect(100, 100, 120, 120));
    EXPECT_EQ(part.BeginMove(design.get(), 103, 101, true), kCursorMove);
    EXPECT_TRUE(Ctx().drag.dragging);
    EXPECT_EQ(Ctx().drag.origin, CPoint(104, 104));
    EXPECT_TRUE(part.IsSelected());
    Ctx().drag = {};
    design->SetStoredFlags(design->GetStoredFlags() | kFileLocked);
    EXPECT_EQ(part.BeginMove(design.get(), 103, 101, true), static_cast<int>(design->GetFlags()));
    EXPECT_FALSE(Ctx().drag.dragging);
    part.options |= kPartMayMoveWhenLocked;
    EXPECT_EQ(part.BeginMove(design.get(), 103, 101, false), 0);
    EXPECT_TRUE(Ctx().drag.dragging);
}

TEST_F(DragTest, ReleaseDropsOrAnswersWhereThePartGoesBack) {
    struct Case {
        bool allowed, byCommand, suppressed;
        CPoint viewOrigin;
        int answer;
    };
    const Case cases[] = {
        {true, false, false, {0, 0}, 9},   {false, false, false, {0, 0}, 3}, {false, false, false, {200, 0}, 2},
        {true, true, false, {0, 0}, 2},    {false, false, true, {0, 0}, 2},
    };
    int place = 0;
    for (const Case& c : cases) {
        const int x = 100 + 40 * place++;
        auto* part = new Box(CRect(x, 100, x + 20, 120));
        EXPECT_EQ(part->OnMouseUp(design.get(), 0, 0), 0);  // no drag under way
        part->BeginDrag(design.get(), x + 4, 104);
        EXPECT_GT(view.repaints, 0);
        EXPECT_EQ(view.cursor, 1);
        Ctx().drag.dropAllowed = c.allowed;
        Ctx().drag.endingByCommand = c.byCommand;
        Ctx().drag.dropSuppressed = c.suppressed;
        view.origin = c.viewOrigin;
        EXPECT_EQ(part->OnMouseUp(design.get(), 0, 0), c.answer);
        // 3 keeps the drag going: the part still follows the pointer.
        EXPECT_EQ(Ctx().drag.dragging, c.answer == 3);
        EXPECT_EQ(Ctx().drag.sprite != nullptr, c.answer == 3);
        EXPECT_EQ(design->ContainsPart(part), c.answer == 9);
        if (c.answer != 9) delete part;
        Ctx().drag = {};
    }
}

TEST_F(DragTest, DropsAreRefusedOverOtherPartsAndOutsideTheSheet) {
    design->AddChild(new Box(CRect(200, 200, 240, 240)));
    struct Case {
        CRect where;
        uint32_t hit;
        bool allowed;
        DropRefusal why;  // noted when refused
    };
    const Case cases[] = {
        {{100, 100, 120, 120}, 2, true, DropRefusal::None},
        {{220, 220, 250, 250}, 2, false, DropRefusal::Overlap},   // over the other part
        {{220, 220, 250, 250}, 0x10, true, DropRefusal::None},    // a picture may lie over parts
        {{4, 100, 20, 120}, 2, false, DropRefusal::OutsidePage},  // too near the sheet's edge
        {{4, 100, 20, 120}, 0x10, false, DropRefusal::OutsidePage},
    };
    for (const Case& c : cases) {
        Box part(c.where, c.hit);
        Ctx().drag.refusal = DropRefusal::None;
        EXPECT_EQ(part.CanDropHere(design.get()), c.allowed) << c.where.left << " hit " << c.hit;
        EXPECT_EQ(Ctx().drag.refusal, c.why) << c.where.left << " hit " << c.hit;
    }
}

TEST_F(DragTest, ComponentDropJoinsAFreeWireEndAndRefusesAWiresMiddle) {
    // A wire whose lower end is free where the top terminal will end.
    auto* c = new CTestConductance;
    c->AttachToCircuit(design.get());
    MoveFirstFarEndTo(*c, {200, 200});
    CWire* w = AddTestWire(*design, {200, 200}, {200, 160}, design->AllocateNode());
    const CTerminal* top = c->GetFirstTerminal();
    c->SetHighlight(c);  // as the view marks a part it places
    ASSERT_TRUE(c->CanDropHere(design.get()));
    EXPECT_EQ(top->GetPendingPartner(), w);
    c->Drop(design.get());
    EXPECT_TRUE(design->ContainsPart(c));
    EXPECT_TRUE(top->IsConnected());
    EXPECT_EQ(top->GetFarLink(), w);
    EXPECT_EQ(w->LinkAt({200, 200}), top);
    EXPECT_EQ(top->node, w->node);
    EXPECT_EQ(top->GetPendingPartner(), nullptr);
    EXPECT_EQ(design->GetNextFreeNode(), 3);  // the wire's old number went back
    EXPECT_EQ(c->componentNumber, 1u);
    EXPECT_EQ(c->GetHighlight(), nullptr);

    // A second one whose terminal would lie across a wire's middle.
    CWire* across = AddTestWire(*design, {380, 190}, {420, 190}, design->AllocateNode());
    auto* d = new CTestConductance;
    d->AttachToCircuit(design.get());
    MoveFirstFarEndTo(*d, {400, 180});
    EXPECT_FALSE(d->CanDropHere(design.get()));
    // Moved so that the terminal's far end lands on the wire's middle, it is
    // still refused: a terminal end may not join a wire's inside.
    MoveFirstFarEndTo(*d, {400, 190});
    EXPECT_FALSE(d->CanDropHere(design.get()));
    MoveFirstFarEndTo(*d, {600, 200});
    d->SetHighlight(d);
    EXPECT_TRUE(d->CanDropHere(design.get()));
    d->Drop(design.get());
    EXPECT_EQ(d->componentNumber, 2u);
    EXPECT_EQ(d->GetNumberTag(), "[2]");
    (void)across;
}

// A click on a part's child that does not hand the click to its owner (the
// marker of a destroyed part as a loaded design has it, one of its
// terminals, a part a file put inside another) picks up that child, and the
// release drops it: it stays in its owner's list of children and joins no
// group, so that each part has one owner.
TEST_F(DragTest, ADroppedChildOfAPartStaysWithItsOwner) {
    auto* owner = new CTestSource;
    owner->AttachToCircuit(design.get());
    MoveFirstFarEndTo(*owner, {200, 200});
    design->AddChild(owner);
    auto* inner = new CTestConductance;
    owner->AppendChild(inner);
    auto* marker = new CExplode;
    marker->bounds = owner->bounds;  // stored while it played
    owner->AddChild(marker);
    ASSERT_TRUE(owner->IsDestroyed());
    const auto children = [&] {
        std::vector<CPart*> out;
        for (CPart* c = owner->firstChild; c; c = c->next) out.push_back(c);
        return out;
    };
    const auto groupParts = [&] {
        std::vector<CPart*> out;
        for (CPart* g = design->firstChild; g; g = g->next)
            for (CPart* p = g->firstChild; p; p = p->next) out.push_back(p);
        return out;
    };
    const std::vector<CPart*> ownChildren = children();
    ASSERT_EQ(ownChildren.size(), 4u);
    for (CPart* dropped : {static_cast<CPart*>(marker), static_cast<CPart*>(owner->GetFirstTerminal()),
                           static_cast<CPart*>(inner)}) {
        SCOPED_TRACE(dropped->GetRuntimeClass()->m_lpszClassName);
        dropped->Drop(design.get());
        EXPECT_EQ(children(), ownChildren);
        EXPECT_EQ(groupParts(), std::vector<CPart*>{owner});
        EXPECT_EQ(design->FindParentOf(dropped), owner);
    }
    EXPECT_TRUE(owner->IsDestroyed());
    EXPECT_EQ(design->GetComponentCount(), 1);
}

TEST_F(DragTest, TurningAConnectedComponentLetsGoOfItsWires) {
    auto* c = new CTestConductance;
    c->AttachToCircuit(design.get());
    MoveFirstFarEndTo(*c, {200, 200});
    CWire* w = AddTestWire(*design, {200, 200}, {200, 160}, design->AllocateNode());
    ASSERT_TRUE(c->CanDropHere(design.get()));
    c->Drop(design.get());
    CTerminal* top = c->GetFirstTerminal();
    ASSERT_EQ(top->GetFarLink(), w);
    c->RotateByStep(1);
    EXPECT_EQ(c->orientation, 1);
    // No link points at a terminal that moved away.
    EXPECT_EQ(w->LinkAt({200, 200}), nullptr);
    for (CTerminal* t : c->Terminals()) {
        if (CWire* far = t->GetFarLink()) {
            EXPECT_EQ(far->LinkAt(t->GetFarEnd()), t);
        }
    }
    EXPECT_EQ(NodesInUse(*design).size(), static_cast<size_t>(design->GetNextFreeNode() - 1));
}

}  // namespace
