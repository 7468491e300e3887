// Drawing wires with the mouse: paths from terminals and wires, joining
// nets, continuing in free space, taking a segment back, and the checks
// that refuse a path.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/circuit.h"
#include "core/context.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "platform/services.h"
#include "support/core/net_fixtures.h"
#include "support/core/step_components.h"
#include "support/core/step_hosts.h"

namespace {

class WireDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        RegisterStepPictures();
        design = std::make_unique<CCircuit>();
        design->InitDefaults();
        design->sampleRate = 100.0;
    }
    void TearDown() override {
        design.reset();
        ResetCoreContext();
    }
    template <class C>
    C* Place(C* c, CPoint top) {
        c->AttachToCircuit(design.get());
        const CPoint far = c->GetTerminal(0)->GetFarEnd();
        c->Offset(CSize(top.x - far.x, top.y - far.y));
        design->AddChild(c);
        return c;
    }
    // Press on the wire at a, drag to b, release; answers the release code.
    int Draw(CWire* from, CPoint a, CPoint b) {
        EXPECT_EQ(from->OnMouseDown(design.get(), a.x, a.y), 1);
        from->OnMouseDrag(design.get(), b.x, b.y);
        return from->OnMouseUp(design.get(), b.x, b.y);
    }
    int WireCount() {
        int n = 0;
        for (CPart* w = design->GetGroup(kGroupWires)->firstChild; w; w = w->next) ++n;
        return n;
    }

    ScriptedUiService ui;
    ManualClock clock;
    FakeStepHost host;
    ServiceScope scope{&ui, &clock, &host};
    std::unique_ptr<CCircuit> design;
};

TEST_F(WireDrawTest, ASourceAndAResistorWiredByDrawingCarryVOverR) {
    auto* source = Place(new CStepSource, CPoint(40, 40));
    auto* resistor = Place(new CStepResistor, CPoint(120, 40));
    source->volts = 6.0;
    resistor->ohms = 1500.0;
    const CPoint sTop = source->GetTerminal(0)->GetFarEnd(), sBottom = source->GetTerminal(1)->GetFarEnd();
    const CPoint rTop = resistor->GetTerminal(0)->GetFarEnd(), rBottom = resistor->GetTerminal(1)->GetFarEnd();
    ASSERT_EQ(sTop.y, rTop.y);
    ASSERT_EQ(sBottom.y, rBottom.y);
    EXPECT_EQ(Draw(source->GetTerminal(0), sTop, rTop), 7);
    EXPECT_EQ(Draw(source->GetTerminal(1), sBottom, rBottom), 7);
    EXPECT_EQ(source->GetTerminal(0)->node, resistor->GetTerminal(0)->node);
    EXPECT_EQ(source->GetTerminal(1)->node, resistor->GetTerminal(1)->node);
    EXPECT_NE(source->GetTerminal(0)->node, source->GetTerminal(1)->node);
    EXPECT_EQ(WireCount(), 2);
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr);
    EXPECT_EQ(Ctx().wireDrawStartSide, 19);

    design->ChooseReferenceNode();
    ASSERT_TRUE(design->Step());
    EXPECT_NEAR(std::fabs(resistor->GetTerminal(0)->Current()), 6.0 / 1500.0, 1e-9);
}

// The dots that show where a path being drawn would join go once the path
// is laid: the design looks as it does when it is loaded again (where
// nothing keeps a dot). A path goes up from a terminal into free space,
// then across to a terminal, inside a wire (a junction) or a wire's free
// end.
TEST_F(WireDrawTest, NoJoinDotOutlivesThePath) {
    struct Case {
        const char* name;
        int endX;                 // where the path ends, right of the bend
        CPoint wireFrom, wireTo;  // a wire of another net, from the bend (none when equal)
    };
    const Case cases[] = {
        {"on a terminal", 80, {}, {}},
        {"inside a wire", 40, {40, -16}, {40, 16}},
        {"on a wire's free end", 40, {40, 0}, {40, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        design = std::make_unique<CCircuit>();
        design->InitDefaults();
        CComponent* source = Place(new CStepSource, CPoint(40, 40));
        CComponent* resistor = Place(new CStepResistor, CPoint(120, 24));
        CTerminal* top = source->GetTerminal(0);
        const CPoint a = top->GetFarEnd();
        const CPoint bend(a.x, a.y - 16);
        if (c.wireFrom != c.wireTo)
            AddTestWire(*design, CPoint(bend.x + c.wireFrom.x, bend.y + c.wireFrom.y),
                        CPoint(bend.x + c.wireTo.x, bend.y + c.wireTo.y), 99);
        ASSERT_EQ(top->OnMouseDown(design.get(), a.x, a.y), 1);
        top->OnMouseDrag(design.get(), bend.x, bend.y);
        ASSERT_EQ(top->OnMouseUp(design.get(), bend.x, bend.y), 3);  // free space: goes on
        top->OnMouseDrag(design.get(), bend.x + c.endX, bend.y);
        ASSERT_EQ(Ctx().wireDraw.valid, 1);
        EXPECT_EQ(top->OnMouseUp(design.get(), bend.x + c.endX, bend.y), 7);  // joined: the drawing ends
        EXPECT_EQ(Ctx().wireDraw.wire, nullptr);
        std::vector<CWire*> all;
        for (CPart* w = design->GetGroup(kGroupWires)->firstChild; w; w = w->next) all.push_back(static_cast<CWire*>(w));
        for (CComponent* part : {source, resistor})
            for (int i = 0; i < 2; ++i) all.push_back(part->GetTerminal(i));
        for (CWire* w : all) EXPECT_EQ(w->junction, 0) << "a dot stays at (" << w->dotX + 3 << ", " << w->dotY + 3 << ")";
        EXPECT_EQ(source->GetTerminal(0)->node, all.front()->node);
    }
}

TEST_F(WireDrawTest, FreeSpaceContinuesAndDraggingBackTakesTheSegmentAway) {
    auto* source = Place(new CStepSource, CPoint(40, 40));
    CTerminal* t = source->GetTerminal(0);
    const CPoint a = t->GetFarEnd();
    ASSERT_EQ(t->OnMouseDown(design.get(), a.x, a.y), 1);
    t->OnMouseDrag(design.get(), a.x + 40, a.y);
    EXPECT_EQ(t->OnMouseUp(design.get(), a.x + 40, a.y), 3);  // goes on from there
    EXPECT_EQ(WireCount(), 1);
    CWire* first = Ctx().wireDraw.wire;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->node, t->node);
    // The next leg from the release point.
    t->OnMouseDrag(design.get(), a.x + 40, a.y - 40);
    EXPECT_EQ(t->OnMouseUp(design.get(), a.x + 40, a.y - 40), 3);
    EXPECT_EQ(WireCount(), 2);
    // Dragging back along the last segment removes it.
    t->OnMouseDrag(design.get(), a.x + 40, a.y - 8);
    EXPECT_EQ(WireCount(), 1);
    EXPECT_EQ(Ctx().wireDraw.start, CPoint(a.x + 40, a.y));
    EXPECT_EQ(Ctx().wireDraw.wire, first);
}

// A drawing goes on from the segment laid last; when that segment goes
// (the delete tool takes it), the drawing holds no wire any more.
TEST_F(WireDrawTest, ASegmentThatGoesIsNoLongerWhereTheDrawingGoesOnFrom) {
    CTerminal* t = Place(new CStepSource, CPoint(40, 40))->GetTerminal(0);
    const CPoint a = t->GetFarEnd();
    ASSERT_EQ(Draw(t, a, a + CSize(40, 0)), 3);  // goes on from there
    CWire* segment = Ctx().wireDraw.wire;
    ASSERT_NE(segment, nullptr);
    design->RemoveChild(segment);
    delete segment;
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr);
    EXPECT_EQ(Ctx().wireDraw.clicked, t) << "the terminal the drawing began on stays";
}

TEST_F(WireDrawTest, PathsThatMayNotBeDrawnAreRefused) {
    auto* source = Place(new CStepSource, CPoint(40, 40));
    CTerminal* top = source->GetTerminal(0);
    const CPoint a = top->GetFarEnd();
    // A wire of the same net ends where the path would end: refused, and
    // the release drops the path.
    CWire* same = AddTestWire(*design, CPoint(a.x + 40, a.y - 16), CPoint(a.x + 40, a.y + 16), top->node);
    (void)same;
    ASSERT_EQ(top->OnMouseDown(design.get(), a.x, a.y), 1);
    top->OnMouseDrag(design.get(), a.x + 40, a.y);
    EXPECT_EQ(Ctx().wireDraw.valid, 0);
    EXPECT_EQ(top->OnMouseUp(design.get(), a.x + 40, a.y), 7);
    EXPECT_EQ(WireCount(), 1);

    // A locked design starts no path.
    design->ToggleFlags(kFileLocked);
    EXPECT_EQ(top->OnMouseDown(design.get(), a.x, a.y), 0);
    design->ToggleFlags(kFileLocked);

    // A leg that is neither straight nor at 45 degrees is refused.
    EXPECT_FALSE(top->RouteCheck(CPoint(0, 0), CPoint(16, 8), design.get()));
    EXPECT_TRUE(top->RouteCheck(CPoint(0, 0), CPoint(0, 0), design.get()));
}

TEST_F(WireDrawTest, AGridOfZeroWalksByOne) {
    design->gridSize = 0;
    CWire* w = AddTestWire(*design, CPoint(0, 0), CPoint(0, 40), 1);
    // The walk finishes (a grid of 0 once never advanced) and visits every
    // point: the wire's node is met on the way and refused as the drawing's
    // own net.
    Ctx().wireDraw.wire = w;
    EXPECT_TRUE(w->RouteCheck(CPoint(-20, 100), CPoint(20, 100), design.get()));
    CWire* other = AddTestWire(*design, CPoint(10, 0), CPoint(10, 40), 1);
    EXPECT_FALSE(w->RouteCheck(CPoint(7, 40), CPoint(13, 40), design.get()));
    (void)other;
    Ctx().wireDraw = CWireDrawState{};
}

// A segment being moved lies outside the design (in the view's holder)
// until it lands.
class MovedSegmentTest : public WireDrawTest {
protected:
    std::unique_ptr<CWire> Segment(CPoint a, CPoint b) {
        auto w = std::make_unique<CWire>();
        w->node = static_cast<uint16_t>(design->AllocateNode());
        w->SetEnds(a, b);
        return w;
    }
};

TEST_F(MovedSegmentTest, WhereASegmentMayLand) {
    struct Case {
        const char* what;
        CPoint from, to;  // a wire of the design, or none when equal
        CPoint a, b;      // the moved segment
        int grid;
        bool allowed;
    };
    const Case cases[] = {
        {"free space", {0, 0}, {0, 0}, {200, 200}, {280, 200}, 8, true},
        {"across the inside of a wire", {240, 160}, {240, 240}, {200, 200}, {280, 200}, 8, true},
        {"over the end of a wire", {240, 160}, {240, 200}, {200, 200}, {280, 200}, 8, false},
        {"its end on the inside of a wire", {280, 160}, {280, 240}, {200, 200}, {280, 200}, 8, false},
        {"its start on the inside of a wire", {200, 160}, {200, 240}, {200, 200}, {280, 200}, 8, false},
        {"left of the sheet", {0, 0}, {0, 0}, {-40, 200}, {40, 200}, 8, false},
        {"half a grid unit from the sheet's edge", {0, 0}, {0, 0}, {2, 200}, {40, 200}, 8, false},
        // Off-grid points are not visited on a grid of 8; a grid of 0
        // from a file walks by 1 and meets the wire end.
        {"grid 8 steps over an end between its points", {202, 160}, {202, 200}, {200, 200}, {203, 200}, 8, true},
        {"grid 0 walks by 1", {202, 160}, {202, 200}, {200, 200}, {203, 200}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        design->gridSize = static_cast<uint16_t>(c.grid);
        if (c.from != c.to) AddTestWire(*design, c.from, c.to, design->AllocateNode());
        auto moved = Segment(c.a, c.b);
        EXPECT_EQ(moved->CanDropHere(design.get()), c.allowed);
    }
}

TEST_F(MovedSegmentTest, ASegmentOverAComponentOrAJunctionOnlyTerminalIsRefused) {
    auto* source = Place(new CStepSource, CPoint(240, 120));
    const CRect body = source->bounds;
    const int y = (body.top + body.bottom) / 2 / 8 * 8;
    auto across = Segment(CPoint(body.left - 40, y), CPoint(body.right + 40, y));
    EXPECT_FALSE(across->CanDropHere(design.get()));
    auto beside = Segment(CPoint(body.right + 40, y), CPoint(body.right + 120, y));
    EXPECT_TRUE(beside->CanDropHere(design.get()));
    // Through a terminal's far end, which another wire holds already (it
    // takes no more than a junction there).
    CTerminal* t = source->GetTerminal(0);
    const CPoint far = t->GetFarEnd();
    auto run = Segment(CPoint(far.x - 32, far.y), CPoint(far.x + 32, far.y));
    EXPECT_EQ(run->CanDropHere(design.get()), t->CanConnect(far, design.get(), kWireElectrical, run.get()) >= kConnectFreeEnd);
    CWire* held = AddTestWire(*design, far, CPoint(far.x, far.y - 40), t->node);
    ASSERT_TRUE(held->JoinTo(t, design.get()));
    ASSERT_LT(t->CanConnect(far, design.get(), kWireElectrical, run.get()), kConnectFreeEnd);
    EXPECT_FALSE(run->CanDropHere(design.get()));
}

TEST_F(MovedSegmentTest, LandingCrossesWiresOnceAndJoinsTerminalsOfOtherNets) {
    CWire* vertical = AddTestWire(*design, CPoint(240, 160), CPoint(240, 240), design->AllocateNode());
    auto owned = Segment(CPoint(200, 200), CPoint(280, 200));
    CWire* moved = owned.release();
    moved->Drop(design.get());
    EXPECT_TRUE(design->ContainsPart(moved));
    ASSERT_EQ(moved->CrossOvers().size(), 1u);
    ASSERT_EQ(vertical->CrossOvers().size(), 1u);
    EXPECT_EQ(moved->CrossOvers()[0]->GetPartner(), vertical->CrossOvers()[0]);
    EXPECT_NE(moved->node, vertical->node);  // crossing joins nothing
    // Landing again at the same place makes no second pair.
    moved->Drop(design.get());
    EXPECT_EQ(moved->CrossOvers().size(), 1u);
    EXPECT_EQ(vertical->CrossOvers().size(), 1u);

    // A free terminal end on the segment joins its net.
    auto* source = Place(new CStepSource, CPoint(400, 120));
    CTerminal* t = source->GetTerminal(0);
    const CPoint far = t->GetFarEnd();
    auto other = Segment(CPoint(far.x - 32, far.y), CPoint(far.x + 32, far.y));
    ASSERT_NE(other->node, t->node);
    CWire* landed = other.release();
    landed->Drop(design.get());
    EXPECT_EQ(landed->node, t->node);
    EXPECT_TRUE(t->IsConnected());
}

}  // namespace
