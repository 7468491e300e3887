// The handles of the mechanical parts: what each tells its owner under the
// mouse, and their stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "components/electronic/mechanical_handles.h"
#include "mechanical_fixture.h"

namespace {

using namespace mechanical_test;

// An owner that records what its handles do to it.
class CHandleOwner : public CComponent {
public:
    void SetControlState(CPart*, int state) override { states.push_back(state); }
    void AccumulateInertia(CCircuit*, int phase, int id, double amount, int) override {
        phases.push_back(phase);
        ids.push_back(id);
        amounts.push_back(amount);
    }
    int CheckResize(CCircuit*, int fromX, int, int toX, int, int) override {
        resizes.push_back(toX - fromX);
        return accept ? 1 : 0;
    }
    std::vector<int> states, phases, ids, resizes;
    std::vector<double> amounts;
    bool accept = true;
};

class HandlesTest : public MechanicalTest {
protected:
    void SetUp() override {
        MechanicalTest::SetUp();
        design->SetStoredFlags(design->GetFlags() | kHandlesOperable | kHandlesShown);
        owner = Add(new CHandleOwner);
        owner->bounds = CRect(100, 100, 164, 140);
    }
    CHandleOwner* owner = nullptr;
};

TEST_F(HandlesTest, DirectionKeyTurnsOnAndOffByHalves) {
    struct Click {
        int dy;     // below the key's top
        int down;   // state after the press
        int up;     // after the release
    };
    const std::vector<std::vector<Click>> sequences = {
        {{5, 1, 1}, {5, 1, 0}},   // the upper half twice: on, then off
        {{5, 1, 1}, {15, 3, 3}},  // upper, then lower: on downwards
        {{15, 3, 3}, {15, 3, 2}}, // the lower half twice: off in the lower look
    };
    for (const auto& clicks : sequences) {
        CDirectionKey key(100, 50, owner);
        owner->states.clear();
        std::vector<int> expected;
        for (const Click& c : clicks) {
            EXPECT_EQ(key.OnMouseDown(design.get(), 110, 50 + c.dy), 0);
            EXPECT_EQ(key.state, c.down);
            EXPECT_EQ(key.OnMouseUp(design.get(), 110, 50 + c.dy), 1);
            EXPECT_EQ(key.state, c.up);
            expected.push_back(c.down);
            expected.push_back(c.up);
        }
        EXPECT_EQ(owner->states, expected);
        EXPECT_EQ(key.bounds, CRect(100, 50, 124, 73));
    }
}

TEST_F(HandlesTest, ResizeMovesInWholeStepsAlongItsAxis) {
    design->gridSize = 8;
    CResize handle(64, 20, 0, 0, owner, 2, 1);
    handle.Reposition();
    const CRect start = handle.bounds;
    EXPECT_EQ(start, CRect(100 + 64 - 4, 100 + 20 - 4, 100 + 64 + 8, 100 + 20 + 8));
    ASSERT_EQ(handle.OnMouseDown(design.get(), 164, 120), 0);
    EXPECT_EQ(handle.state, 1);
    struct Move {
        int x, y;
        int moved;  // how far the handle has moved
    };
    const Move moves[] = {
        {172, 120, 0},   // 8: one cell, not a step
        {164, 160, 0},   // vertical movement is ignored
        {180, 121, 16},  // 16: a step
        {190, 120, 16},  // 24 snapped to 24 from 180: 8, not a step
        {212, 120, 48},  // 32 from 180: two steps
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.x);
        handle.OnMouseDrag(design.get(), m.x, m.y);
        EXPECT_EQ(handle.bounds.left - start.left, m.moved);
        EXPECT_EQ(handle.bounds.top, start.top);
    }
    EXPECT_EQ(owner->resizes, (std::vector<int>{16, 32}));
    // The owner was lifted out of the design while it was being stretched;
    // the release drops it back.
    EXPECT_FALSE(design->ContainsPart(owner));
    handle.OnMouseUp(design.get(), 212, 120);
    EXPECT_EQ(handle.state, 0);
    EXPECT_FALSE(Ctx().drag.sprite);
    if (!design->ContainsPart(owner)) design->AddChild(owner);
}

TEST_F(HandlesTest, ResizeStepsNeverDivideByZero) {
    struct Case {
        int grid, step, units;
    };
    const Case cases[] = {{8, 2, 16}, {0, 2, 2}, {8, 0, 8}, {8, -3, 8}, {0, 0, 1}};
    for (const Case& c : cases) EXPECT_EQ(CResize::StepUnits(c.grid, c.step), c.units) << c.grid << " " << c.step;
    // A design with grid 0 stretches in single units.
    design->gridSize = 0;
    CResize handle(64, 20, 0, 0, owner, 0, 1);
    handle.Reposition();
    handle.OnMouseDown(design.get(), 164, 120);
    handle.OnMouseDrag(design.get(), 167, 120);
    EXPECT_EQ(owner->resizes, (std::vector<int>{3}));
    handle.OnMouseUp(design.get(), 167, 120);
    if (!design->ContainsPart(owner)) design->AddChild(owner);
}

TEST_F(HandlesTest, KnobsPushInMetresAndTurnInWholeDegrees) {
    CKnob knob(10, 10, 0, 0, 3, owner);
    EXPECT_EQ(knob.GetHitClass(), kHitKnob);
    knob.OnMouseDown(design.get(), 200, 100);
    EXPECT_EQ(knob.state, 1);
    knob.OnMouseDrag(design.get(), 240, 100);
    knob.OnMouseUp(design.get(), 240, 100);
    EXPECT_EQ(knob.state, 0);
    EXPECT_EQ(owner->phases, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(owner->ids, (std::vector<int>{3, 3, 3}));
    EXPECT_DOUBLE_EQ(owner->amounts[1], 0.01);  // 40 pixels
    // MoveTo moves the rectangle by the change of displacement.
    knob.MoveTo(5, -2);
    EXPECT_EQ(knob.bounds.TopLeft(), CPoint(15, 8));
    EXPECT_EQ(knob.GetOffset(), CPoint(5, -2));

    struct Turn {
        CPoint from, to;
        double degrees;
    };
    const Turn turns[] = {
        {{-10, 1}, {-10, -1}, -11.0},  // across the +-pi boundary: small, not near a full turn
        {{1000, 0}, {1000, 8}, 0.0},   // less than half a degree
        {{10, 0}, {0, 10}, -90.0},     // a quarter turn clockwise on the screen
        {{0, 10}, {10, 0}, 90.0},
    };
    for (const Turn& t : turns) {
        const double d = CRotateKnob::TurnBetween(CPoint(0, 0), t.from, t.to);
        EXPECT_NEAR(d, t.degrees * 3.1415926535898 / 180.0, 1e-12) << t.degrees;
    }
    // The rotation knob turns about the centre relative to its owner.
    CRotateKnob rotate(32, 20, 0, 0, 1, owner);
    owner->amounts.clear();
    rotate.OnMouseDown(design.get(), 142, 120);
    rotate.OnMouseDrag(design.get(), 132, 130);
    rotate.OnMouseUp(design.get(), 132, 130);
    ASSERT_EQ(owner->amounts.size(), 3u);
    EXPECT_NEAR(owner->amounts[1], -M_PI / 2.0, 1e-12);
}

TEST_F(HandlesTest, HandGripsOnItsRingOrInside) {
    struct Case {
        int ring;
        CPoint at;  // from the centre
        int zone;
        int tip;  // the cursor its tool tip names there
    };
    const Case cases[] = {
        {1, {0, 0}, 1, kCursorHandInside},
        {1, {18, 0}, 2, kCursorGrab},
        {0, {15, 0}, 1, kCursorHandInside},
    };
    for (const Case& c : cases) {
        CHand hand(owner, 40);
        hand.ring = c.ring;
        hand.CenterAt(200, 200);
        CPoint centre;
        EXPECT_EQ(hand.GetCenter(centre), 0);
        EXPECT_EQ(centre, CPoint(200, 200));
        EXPECT_EQ(hand.HitZone(200 + c.at.x, 200 + c.at.y), c.zone);
        EXPECT_EQ(hand.GetToolTip(CPoint(200 + c.at.x, 200 + c.at.y), 0, design.get()), c.tip);
        owner->states.clear();
        hand.OnMouseDown(design.get(), 200 + c.at.x, 200 + c.at.y);
        EXPECT_EQ(hand.state, c.zone);
        EXPECT_TRUE(hand.IsGrabbed());
        hand.OnMouseDrag(design.get(), 230, 210);
        hand.GetCenter(centre);
        EXPECT_EQ(centre, CPoint(230, 210));
        EXPECT_EQ(hand.OnMouseUp(design.get(), 230, 210), 10);
        EXPECT_FALSE(hand.IsGrabbed());
        EXPECT_EQ(owner->states, (std::vector<int>{0, 1, 2}));
    }
}

TEST_F(HandlesTest, StoredFormsKeepSignedPairs) {
    auto* knob = new CRotateKnob(-28, 12, 0, 0, 7, owner);
    knob->MoveTo(-5, 300);
    auto* resize = new CResize(-3, 4, 0, 0, owner, 2, 1);
    owner->AddChild(knob);
    owner->AddChild(resize);
    auto back = RoundTrip(*design);
    ASSERT_NE(back, nullptr);
    auto* loaded = Find<CComponent>(*back);
    ASSERT_NE(loaded, nullptr);
    CRotateKnob* k = nullptr;
    CResize* r = nullptr;
    for (CPart* c = loaded->firstChild; c; c = c->next) {
        if (!k) k = dynamic_cast<CRotateKnob*>(c);
        if (!r) r = dynamic_cast<CResize*>(c);
    }
    ASSERT_TRUE(k && r);
    EXPECT_EQ(k->GetOffset(), CPoint(-5, 300));
    EXPECT_EQ(k->centreX, -28);
    EXPECT_EQ(k->centreY, 12);
    EXPECT_EQ(k->knobId, 7);
    EXPECT_EQ(r->offsetX, -3);
    EXPECT_EQ(r->offsetY, 4);
    EXPECT_EQ(r->step, 2);
    EXPECT_EQ(r->axis, 1);
}

}  // namespace
