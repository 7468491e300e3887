// Terminals: their segment by side and kind, results and indicators,
// current direction, the display partner, turning, and the rail and block
// terminal kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/context.h"
#include "core/terminal.h"
#include "platform/services.h"

namespace {

// Exercises terminals one at a time or in pairs, without building a circuit around them. Some are
// made by CreateAt from a near end, side, node and kind; others are default objects with just the
// needed fields set. The result tests feed in a voltage and a current, then check the indicator,
// the arrow direction and the redraw flags; the update calls answer whether anything changed, so a
// repeated call must answer no. The remaining tests cover turning, special terminal kinds and the
// switch between editing and running.
TEST(TerminalShape, SegmentByStartSideAndKind) {
    struct Case {
        int side, kind;
        CPoint farEnd;
        CRect bounds;
    };
    // Sides 0 to 3 point up, right, down and left. The kind sets the length: 20 for kinds 0 and 1,
    // 12 for 3, 56 for 4 and 48 for 5. Bounds include both end points, so right and bottom lie one
    // past them: a segment from (100, 100) to (120, 100) has the bounds {100, 100, 121, 101}.
    const Case cases[] = {
        {0, 0, {100, 80}, {100, 80, 101, 101}},  {1, 0, {120, 100}, {100, 100, 121, 101}},
        {2, 0, {100, 120}, {100, 100, 101, 121}}, {3, 0, {80, 100}, {80, 100, 101, 101}},
        {0, 3, {100, 88}, {100, 88, 101, 101}},   {1, 4, {156, 100}, {100, 100, 157, 101}},
        {2, 5, {100, 148}, {100, 100, 101, 149}}, {3, 1, {80, 100}, {80, 100, 101, 101}},
    };
    for (const Case& c : cases) {
        // CreateAt hands over a new object that the caller must delete, hence the unique_ptr.
        std::unique_ptr<CTerminal> t(CTerminal::CreateAt(c.side, {100, 100}, 7, c.kind, 3));
        SCOPED_TRACE(testing::Message() << "side " << c.side << " kind " << c.kind);
        EXPECT_EQ(t->GetNearEnd(), CPoint(100, 100));
        EXPECT_EQ(t->GetFarEnd(), c.farEnd);
        EXPECT_EQ(t->bounds, c.bounds);
        EXPECT_EQ(t->orientation, c.side);
        EXPECT_EQ(t->node, 7);
        EXPECT_EQ(t->ownerTag, 3);
        EXPECT_EQ(t->direction, kDirectionEditing);
        EXPECT_EQ(t->markerCode, kMarkerNone);
        // The near end names the terminal itself; the far end is free.
        EXPECT_EQ(t->LinkAt(t->GetNearEnd()), t.get());
        EXPECT_EQ(t->GetFarLink(), nullptr);
        EXPECT_FALSE(t->IsConnected());
        ASSERT_NE(t->GetClickArea(), nullptr);
        EXPECT_EQ(t->GetClickArea()->GetTarget(), t.get());
        EXPECT_TRUE(t->IsTerminal());
        EXPECT_FALSE(t->IsEditablePart());
        // The answer is no even at the terminal's own near end, although LinkAt finds the terminal
        // there.
        EXPECT_FALSE(t->HasEndAt({100, 100}));
    }
}

TEST(TerminalResults, IndicatorLevelsAndColours) {
    struct Case {
        double value;
        int colour;
        int level;
    };
    // The levels fit the whole part of the magnitude plus 0.505: 0.49 gives 0.995 and so level 0,
    // while 0.5 gives 1.005 and so level 1. The small negative values at level 0 keep the positive
    // colour. A NaN has to end in a defined state too, the negative end of the scale.
    const Case cases[] = {
        {0.0, kMarkerPositive, 0},
        {-0.4, kMarkerPositive, 0},      // still counts as positive
        {-0.49, kMarkerPositive, 0},
        {-0.5, kMarkerNegative, 1},
        {0.5, kMarkerPositive, 1},
        {8.49, kMarkerPositive, 8},
        // 8.5 V: 8.5 + 0.505 passes 9, so the level is held at 8 and the
        // colour tells that the scale ended.
        {8.5, kMarkerPositiveBeyond, 8},
        {8.6, kMarkerPositiveBeyond, 8},
        {-12.0, kMarkerNegativeBeyond, 8},
        {1e9, kMarkerPositiveBeyond, 8},
        {std::numeric_limits<double>::quiet_NaN(), kMarkerNegativeBeyond, 8},
    };
    for (const Case& c : cases) {
        CTerminal t;
        // The indicator must be switched on first; with kMarkerNone or kMarkerFixedPicture the
        // update would leave it alone, as the last loop here shows.
        t.markerCode = kMarkerPlain;
        t.SetValue(c.value);
        // A row that ends positive at level 0 may answer either way, since it may look no
        // different from the start; every other row must report a change.
        EXPECT_TRUE(t.UpdateIndicator(0.8, 2.0) || (c.colour == kMarkerPositive && c.level == 0)) << c.value;
        EXPECT_EQ(t.markerCode, c.colour) << c.value;
        EXPECT_EQ(t.level, c.level) << c.value;
        EXPECT_FALSE(t.UpdateIndicator(0.8, 2.0)) << "no change the second time";
    }
    // Logic levels against the two thresholds.
    for (auto [v, logic] : {std::pair{0.5, kLogicLow}, {1.0, kLogicBetween}, {3.0, kLogicHigh}}) {
        CTerminal t;
        t.markerCode = kMarkerPlain;
        t.SetValue(v);
        t.UpdateIndicator(0.8, 2.0);
        EXPECT_EQ(t.logicLevel, logic) << v;
    }
    // Terminals without an indicator keep theirs.
    for (int code : {kMarkerNone, kMarkerFixedPicture}) {
        CTerminal t;
        t.markerCode = code;
        t.SetValue(5);
        EXPECT_FALSE(t.UpdateIndicator(0.8, 2.0));
        EXPECT_EQ(t.markerCode, code);
    }
}

TEST(TerminalResults, CurrentDirectionHasADeadBand) {
    struct Case {
        int side;
        double current;
        int direction;
    };
    // 4e-9 shows no arrow and 6e-9 does, so the limit of the dead band lies between them, for both
    // signs. The same positive current counts as increasing on sides 0 and 3 but decreasing on 1
    // and 2, because those segments point the opposite way along their axis.
    const Case cases[] = {
        {0, 4e-9, kDirectionNone},       {0, -4e-9, kDirectionNone},      {0, 6e-9, kDirectionIncreasing},
        {0, -6e-9, kDirectionDecreasing}, {3, 1.0, kDirectionIncreasing}, {1, 1.0, kDirectionDecreasing},
        {2, -1.0, kDirectionIncreasing},  {2, 1.0, kDirectionDecreasing},
    };
    for (const Case& c : cases) {
        CTerminal t;
        t.orientation = c.side;
        // Starting from the editing state makes the first update a change even where the result is
        // no direction.
        t.direction = kDirectionEditing;
        t.SetCurrent(c.current);
        EXPECT_TRUE(t.UpdateCurrentDirection());
        EXPECT_EQ(t.direction, c.direction) << c.side << " " << c.current;
        EXPECT_FALSE(t.UpdateCurrentDirection());
    }
}

TEST(TerminalResults, AcceptedResultsAndTheirRedrawFlags) {
    std::unique_ptr<CTerminal> t(CTerminal::CreateAt(1, {0, 0}, 2, 0, 0));
    t->markerCode = kMarkerPlain;
    // The terminal is on node 2, so it must pick up the third entry, 5.0.
    const double values[] = {0.0, 0.0, 5.0};
    const NodeSolution s{values, 3};
    // Accepting a result moves this sum into the current and clears it. It must be filled again
    // for each step, which is why the second call below sees the current fall to 0 and redraws the
    // arrow.
    t->accumulator = 0.01;
    uint32_t flags = t->AcceptResult(s, false, 0, 0.8, 2.0);
    EXPECT_EQ(t->Value(), 5.0);
    EXPECT_EQ(t->Current(), 0.01);
    EXPECT_EQ(t->accumulator, 0.0);
    EXPECT_EQ(flags, kRedrawArrow | kRedrawIndicator);
    EXPECT_EQ(t->AcceptResult(s, false, 0, 0.8, 2.0), kRedrawArrow);  // the current went to 0
    EXPECT_EQ(t->AcceptResult(s, false, 0, 0.8, 2.0), 0u);
    // The owner is destroyed: redrawn once, then nothing.
    EXPECT_EQ(t->AcceptResult(s, true, 0, 0.8, 2.0), kRedrawDraw | kRedrawErase);
    // The indicator goes off together with the destroyed owner.
    EXPECT_EQ(t->markerCode, kMarkerNone);
    EXPECT_EQ(t->AcceptResult(s, true, 0, 0.8, 2.0), 0u);
    // Replaced: the terminal and its partner are drawn again.
    flags = t->AcceptResult(s, false, 0, 0.8, 2.0);
    // Only these three flags are compared; the arrow or the indicator may ask for a redraw in the
    // same call.
    EXPECT_EQ(flags & (kRedrawDraw | kRedrawErasePartner | kRedrawDrawPartner),
              kRedrawDraw | kRedrawErasePartner | kRedrawDrawPartner);
    EXPECT_EQ(t->ownerDestroyed, 0);
}

TEST(TerminalResults, OnePartnerShowsTheIndicatorWhereTwoTerminalsMeet) {
    // A left terminal and a right terminal joined at their far ends.
    std::unique_ptr<CTerminal> left(CTerminal::CreateAt(3, {40, 0}, 1, 0, 0));    // far end (20, 0)
    std::unique_ptr<CTerminal> right(CTerminal::CreateAt(1, {0, 0}, 1, 0, 0));    // far end (20, 0)
    // Each terminal keeps its own link, so the joint has to be entered on both sides.
    left->SetLinkAt({20, 0}, right.get());
    right->SetLinkAt({20, 0}, left.get());
    // Both terminals name the same one, so a joint gets one indicator instead of two on top of
    // each other.
    EXPECT_EQ(left->GetDisplayPartner(), right.get());
    EXPECT_EQ(right->GetDisplayPartner(), right.get());
    right->ownerDestroyed = 1;
    // A partner whose owner is destroyed is passed over, and the terminal shows the indicator
    // itself.
    EXPECT_EQ(left->GetDisplayPartner(), left.get());
    right->ownerDestroyed = 0;
    left->markerCode = kMarkerFixedPicture;
    // A fixed picture on one of the two is enough to leave the joint without an indicator.
    EXPECT_EQ(right->GetDisplayPartner(), nullptr);
}

TEST(TerminalTurning, SideFromTheTurnedEndsAndFarEndOnTheGrid) {
    struct Case {
        int side, from, to, expected;
    };
    // Orientations 0 to 3 are quarter turns, and the side moves by to minus from, modulo 4: side 3
    // from 1 to 0 gives 2. From 4 on the part is mirrored left to right first: side 1 to
    // orientation 4 gives 3, and side 2 to orientation 6 stays 2 in the mirror, then turns by two
    // to 0.
    const Case cases[] = {
        {0, 0, 1, 1}, {0, 0, 2, 2}, {0, 0, 3, 3}, {0, 0, 4, 0}, {1, 0, 4, 3}, {1, 0, 1, 2}, {3, 1, 0, 2}, {2, 0, 6, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CTerminal> t(CTerminal::CreateAt(c.side, {100, 100}, 1, 0, 0));
        const int side = t->ApplyRotation(c.to, c.from, 0, 0, CFloatPoint{99.5f, 99.5f}, 0, 0);
        EXPECT_EQ(side, c.expected) << c.side << ": " << c.from << " to " << c.to;
        EXPECT_EQ(t->orientation, side);
        EXPECT_EQ(t->GetFarEnd().x % 8, 0);
        EXPECT_EQ(t->GetFarEnd().y % 8, 0);
        // The segment is horizontal or vertical, so this sum is its length. As 20 is no multiple
        // of 8, a far end on the grid means that the near end is off it along the segment.
        EXPECT_EQ(std::abs(t->GetFarEnd().x - t->GetNearEnd().x) + std::abs(t->GetFarEnd().y - t->GetNearEnd().y), 20);
        EXPECT_EQ(t->LinkAt(t->GetNearEnd()), t.get());
    }
}

TEST(TerminalKinds, InnerRailTerminalsRefuseAndShowNothing) {
    CCBRailTerminal rail;
    rail.SetEnds({0, 0}, {0, 20});
    EXPECT_EQ(rail.CanConnect({0, 0}, nullptr, 0, nullptr), kConnectFreeEnd);
    // Nothing else changes between the two calls, so this flag alone turns a free end into a
    // refusal.
    rail.inner = 1;
    EXPECT_EQ(rail.CanConnect({0, 0}, nullptr, 0, nullptr), kConnectRefused);
    EXPECT_FALSE(rail.HasInfoAt(0, 0));
}

TEST(TerminalKinds, BlockTerminalsPutTheirNameFirst) {
    ResetCoreContext();
    CCtrlBlockTerminal t;
    t.name = "Input A";
    t.SetEnds({0, 0}, {0, 20});
    std::string text;
    t.Describe(text, kIdsNoInformation, nullptr, 0, 0);
    // Only the start of the text is fixed; what follows the name is left open.
    EXPECT_EQ(text.rfind("Input A : ", 0), 0u) << text;
}

TEST(TerminalState, EditingAndRunningStates) {
    std::unique_ptr<CTerminal> t(CTerminal::CreateAt(1, {0, 0}, 1, 0, 0));
    t->markerCode = kMarkerPositive;
    t->OnCircuitEdited();
    EXPECT_EQ(t->direction, kDirectionEditing);
    EXPECT_EQ(t->markerCode, kMarkerNone);
    // Leaves the editing state: the arrow is cleared, the logic level starts low and the indicator
    // comes on.
    t->OnEditSuspendToggled();
    EXPECT_EQ(t->direction, kDirectionNone);
    EXPECT_EQ(t->logicLevel, kLogicLow);
    EXPECT_EQ(t->markerCode, kMarkerPlain);  // it is its own display partner
    t->SetMarkerStyle(true);
    EXPECT_EQ(t->markerCode, kMarkerFixedPicture);
    // An edit switches off an ordinary indicator, as above, but must not remove a fixed picture.
    t->OnCircuitEdited();
    EXPECT_EQ(t->markerCode, kMarkerFixedPicture);
    t->SetMarkerStyle(false);
    EXPECT_EQ(t->markerCode, kMarkerNone);
}

TEST(TerminalState, GroundTerminalIsNodeZero) {
    EXPECT_EQ(GroundTerminal()->GetNode(), 0u);
    // Each call gives the same object, so it can be recognised by its address.
    EXPECT_EQ(GroundTerminal(), GroundTerminal());
}

}  // namespace
