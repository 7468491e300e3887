// Drawing wires and flowchart lines through the view as a user does: a
// press anywhere on a pin, a release on it or a few units beside it. A
// route the design allows is made (between pins already wired, from a pin
// to the middle of a wire and back); a refused route says why in the
// status bar and records nothing; a line ends on a flowchart block's entry,
// which lies between grid points; a wire drawn in the window's edge zone
// follows the pointer. After every gesture the design is wired
// as it is when saved and opened again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/component.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "platform/string_table.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_start.h"
#include "support/core/file_text.h"
#include "support/core/wiring_checks.h"
#include "view_editing_fixture.h"

namespace {

constexpr int kCmdFlowWait = 33853;
constexpr int kIdsIdleStatus = 57345;
constexpr int kIdsWireSameNet = 63041;
constexpr int kIdsWireCannotJoin = 63042;

class ViewWireRoutes : public shelltest::ViewEditingFixture {
protected:
    std::string Example(const char* name) { return std::string(VEXO_SOURCE_DIR) + "/examples/" + name; }
    CComponent* FirstOfClass(const char* name, int skip = 0) { return NthComponentOfClass(Design(), name, skip); }
    static CPoint OnPin(CTerminal* pin, int inward) { return PointOnPin(pin, inward); }
    // Press, moves through `via` (the first sets which way the path
    // leaves), release.
    void DrawPath(CPoint from, CPoint to, const std::vector<CPoint>& via) {
        Press(from);
        for (const CPoint& p : via) Move(p);
        Move(to);
        Release(to);
    }
    // The pins' nets as the design shows them equal those of the design
    // saved and opened again.
    void ExpectNetsAsSaved(const char* name) {
        SCOPED_TRACE(name);
        const std::vector<int> shown = PinNets(Design());
        const std::string path = Folder() + "/" + name;
        ASSERT_TRUE(doc.OnSaveDocument(path));
        CVexoDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(path));
        EXPECT_EQ(PinNets(reopened.GetDesign()), shown);
    }
    bool Joined(CTerminal* a, CTerminal* b) { return a->node == b->node; }
};

// Routes the design allows, from pins that hold wires already, to and from
// the middle of a wire: each is made, the document is changed and Undo
// takes it back.
TEST_F(ViewWireRoutes, RoutesTheDesignAllowsAreMade) {
    struct Case {
        const char* name;
        // Where the path starts, its first move and where it is let go, and
        // the two pins it joins.
        std::function<void(CPoint& from, CPoint& first, CPoint& to, CTerminal*& a, CTerminal*& b)> route;
    };
    const Case cases[] = {
        {"from the resistor's lower pin to the battery's lower pin, both wired",
         [&](CPoint& from, CPoint& first, CPoint& to, CTerminal*& a, CTerminal*& b) {
             a = FirstOfClass("CResistor")->GetTerminal(1);
             b = FirstOfClass("CBattery")->GetTerminal(1);
             from = OnPin(a, 9);  // on the pin's tick, not its end
             first = a->GetFarEnd() + CSize(-16, 0);
             to = OnPin(b, 9);
         }},
        {"from the resistor's lower pin to the middle of the top wire",
         [&](CPoint& from, CPoint& first, CPoint& to, CTerminal*& a, CTerminal*& b) {
             a = FirstOfClass("CResistor")->GetTerminal(1);
             b = FirstOfClass("CResistor")->GetTerminal(0);  // on the top wire
             from = a->GetFarEnd();
             first = from + CSize(-16, 0);
             to = CPoint(144, 96);
         }},
        {"from the middle of the top wire to the resistor's lower pin",
         [&](CPoint& from, CPoint& first, CPoint& to, CTerminal*& a, CTerminal*& b) {
             a = FirstOfClass("CResistor")->GetTerminal(0);
             b = FirstOfClass("CResistor")->GetTerminal(1);
             from = CPoint(144, 96);
             first = from + CSize(0, 8);
             to = OnPin(b, 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCopy(Example("red-led.wzn"));
        ASSERT_FALSE(doc.IsModified());
        CPoint from, first, to;
        CTerminal *a = nullptr, *b = nullptr;
        c.route(from, first, to, a, b);
        ASSERT_TRUE(a && b);
        ASSERT_FALSE(Joined(a, b));
        const std::vector<int> before = PinNets(Design());
        const int wires = WireCount();
        DrawPath(from, to, {first});
        EXPECT_EQ(Ctx().wireDraw.wire, nullptr) << "the drawing ended on its target";
        EXPECT_GT(WireCount(), wires);
        EXPECT_TRUE(Joined(a, b));
        EXPECT_EQ(ui.StatusText().rfind("The wire was not drawn", 0), std::string::npos) << ui.StatusText();
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(Enabled(kCmdUndo), 1);
        ExpectNetsAsSaved("made.wzn");
        ASSERT_TRUE(view->OnCommand(kCmdUndo));
        EXPECT_EQ(PinNets(Design()), before);
    }
}

// A wire drawn between pins in the window's edge zone, where the view
// waits to scroll on, follows the pointer and joins them. Held still while
// the view waited, a release there laid nothing and said nothing.
TEST_F(ViewWireRoutes, AWireDrawnInTheWindowsEdgeZoneFollowsThePointerAndJoins) {
    OpenCopy(Example("red-led.wzn"));
    CTerminal* a = FirstOfClass("CResistor")->GetTerminal(1);
    CTerminal* b = FirstOfClass("CBattery")->GetTerminal(1);
    ASSERT_FALSE(Joined(a, b));
    // The page scrolled so that both pins lie within 30 pixels of the
    // window's top or left edge, with page above or to the left.
    const CPoint pa = a->GetFarEnd(), pb = b->GetFarEnd();
    CPoint scroll = view->GetScrollPosition();
    if (std::abs(pa.y - pb.y) <= 16) scroll.y = std::min(pa.y, pb.y) - 4;
    else if (std::abs(pa.x - pb.x) <= 16) scroll.x = std::min(pa.x, pb.x) - 4;
    ASSERT_NE(scroll, view->GetScrollPosition()) << "the pins lie too far apart for one edge zone";
    view->ScrollToPosition(scroll);
    ASSERT_EQ(view->GetScrollPosition(), scroll);
    const int wires = WireCount();
    DrawPath(OnPin(a, 3), OnPin(b, 3), {a->GetFarEnd() + CSize(0, 8)});
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr) << "the drawing ended on its target";
    EXPECT_GT(WireCount(), wires);
    EXPECT_TRUE(Joined(a, b));
    EXPECT_TRUE(doc.IsModified());
}

// Routes the design refuses: the status bar says why, the design and its
// document stay as they were (no "*" added, no undo step), and the next
// wire begun takes the text away.
TEST_F(ViewWireRoutes, ARefusedRouteSaysWhyAndRecordsNothing) {
    struct Case {
        const char* name;
        const char* design;
        // Readies the design; answers where the path starts, its first
        // move and where it is let go.
        std::function<void(CPoint& from, CPoint& first, CPoint& to)> prepare;
        int said;
    };
    const Case cases[] = {
        {"between two pins of one net", "red-led.wzn",
         [&](CPoint& from, CPoint& first, CPoint& to) {
             from = OnPin(FirstOfClass("CResistor")->GetTerminal(0), 4);
             first = from + CSize(-8, 0);
             to = OnPin(FirstOfClass("CBattery")->GetTerminal(0), 4);
         },
         kIdsWireSameNet},
        {"from a flowchart block's entry to a new block's entry", "flowchart-blink.wzn",
         [&](CPoint& from, CPoint& first, CPoint& to) {
             auto* added = AddByCommand<CFlowWait>(kCmdFlowWait, CPoint(296, 424));
             ASSERT_NE(added, nullptr);
             view->DeselectAll(true, true);
             from = OnPin(FirstOfClass("CFlowWait", 1)->GetTerminal(0), 2);
             first = from + CSize(8, 0);
             to = added->GetTerminal(0)->GetFarEnd() + CSize(2, -1);
         },
         kIdsWireCannotJoin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCopy(Example(c.design));
        CPoint from, first, to;
        c.prepare(from, first, to);
        const std::vector<int> before = PinNets(Design());
        const int wires = WireCount();
        const bool modified = doc.IsModified();
        const int undo = Enabled(kCmdUndo);
        const std::vector<uint8_t> step = doc.GetItem()->CurrentSnapshot();
        DrawPath(from, to, {first});
        EXPECT_EQ(Ctx().wireDraw.wire, nullptr);
        EXPECT_EQ(ui.StatusText(), LoadStringResource(c.said));
        EXPECT_EQ(WireCount(), wires) << "nothing of the path stays";
        EXPECT_EQ(PinNets(Design()), before);
        EXPECT_EQ(doc.IsModified(), modified) << "no \"*\" added";
        EXPECT_EQ(Enabled(kCmdUndo), undo);
        EXPECT_EQ(doc.GetItem()->CurrentSnapshot(), step) << "no undo step";
        ExpectNetsAsSaved("refused.wzn");
        // The next wire begun says nothing more of it.
        CTerminal* pin = FirstOfClass(c.design == std::string("red-led.wzn") ? "CResistor" : "CFlowWait")->GetTerminal(1);
        Press(pin->GetFarEnd());
        EXPECT_EQ(ui.StatusText(), LoadStringResource(kIdsIdleStatus));
        Release(pin->GetFarEnd());
    }
}

class ViewFlowchartLines : public ViewWireRoutes {
protected:
    void SetUp() override {
        ViewWireRoutes::SetUp();
        OpenCopy(Example("flowchart-blink.wzn"));
    }
    CFlowStart* Head() { return dynamic_cast<CFlowStart*>(FirstOfClass("CFlowStart")); }
    // The line under the lower wait (back to the top of the loop) deleted:
    // the chart is broken.
    void DeleteLineUnderLowerWait() {
        CTerminal* exit = FirstOfClass("CFlowWait", 1)->GetTerminal(1);
        Click(exit->GetFarEnd() + CSize(0, 6));
        bool several = false;
        CPart* picked = view->GetSelectedPart(several);
        ASSERT_TRUE(picked && picked->IsWire() && !picked->IsTerminal());
        ASSERT_TRUE(view->OnCommand(kCmdDelete));
        ASSERT_NE(Head()->checkFailed, 0);
    }
};

// The broken chart mended through a new wait below the lower one: a line
// from the lower wait's exit to the new wait's entry, let go a few units
// beside the entry, ends there and joins;
// a line from the new wait's exit, laid in two drags round the chart, ends
// on the first output's entry. The chart runs.
TEST_F(ViewFlowchartLines, ALineLetGoBesideAnEntryEndsThereAndTheChartRuns) {
    DeleteLineUnderLowerWait();
    auto* added = AddByCommand<CFlowWait>(kCmdFlowWait, CPoint(176, 424));
    ASSERT_NE(added, nullptr);
    view->DeselectAll(true, true);
    CTerminal* lowerExit = FirstOfClass("CFlowWait", 1)->GetTerminal(1);
    CTerminal* entry = added->GetTerminal(0);
    const CPoint from = OnPin(lowerExit, 3);
    DrawPath(from, entry->GetFarEnd() + CSize(3, -2), {from + CSize(0, 8)});
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr) << "the line ended on the entry";
    EXPECT_TRUE(Joined(lowerExit, entry));

    // Down and left into free space, then up and across onto the entry.
    CTerminal* exit = added->GetTerminal(1);
    CTerminal* top = FirstOfClass("CFlowOutput", 0)->GetTerminal(0);
    const CPoint out = exit->GetFarEnd(), corner(out.x - 72, out.y + 11);
    DrawPath(OnPin(exit, 2), corner, {out + CSize(0, 8)});
    ASSERT_NE(Ctx().wireDraw.wire, nullptr) << "the line goes on from the free point";
    Move(CPoint(corner.x, corner.y - 8));
    Move(CPoint(corner.x, top->GetFarEnd().y));
    Move(top->GetFarEnd() + CSize(2, 2));
    Release(top->GetFarEnd() + CSize(2, 2));
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr) << "the line ended on the entry";
    EXPECT_TRUE(Joined(exit, top));

    CFlowStart* head = Head();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->checkFailed, 0);
    EXPECT_TRUE(doc.IsModified());
    ExpectNetsAsSaved("mended.wzn");
    EXPECT_GE(LedPinChanges(Folder() + "/mended.wzn"), 2) << "the chart runs";
}

// The line under the upper wait deleted and drawn again from the wait's
// exit (taken on its tick) to the output's entry below, which lies between
// grid points, let go a pixel or two beside it: the line ends there, joins,
// and the chart blinks as before.
TEST_F(ViewFlowchartLines, ALineLetGoBesideAnEntryBetweenGridPointsEndsThere) {
    const std::vector<int> whole = PinNets(Design());
    CTerminal* exit = FirstOfClass("CFlowWait", 0)->GetTerminal(1);
    Click(exit->GetFarEnd() + CSize(0, 6));
    ASSERT_TRUE(view->OnCommand(kCmdDelete));
    ASSERT_NE(Head()->checkFailed, 0);
    CTerminal* entry = FirstOfClass("CFlowOutput", 1)->GetTerminal(0);
    ASSERT_NE(entry->GetFarEnd().y % 8, 0) << "the entry lies between grid points";
    const CPoint from = OnPin(exit, 3);
    DrawPath(from, entry->GetFarEnd() + CSize(2, 1), {from + CSize(0, 7)});
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr) << "the line ended on the entry";
    EXPECT_TRUE(Joined(exit, entry));
    EXPECT_EQ(PinNets(Design()), whole);
    EXPECT_EQ(Head()->checkFailed, 0);
    ExpectNetsAsSaved("redrawn.wzn");
    EXPECT_EQ(LedPinChanges(Folder() + "/redrawn.wzn"), 4) << "the chart blinks as before";
}

// A line begun from an exit, let go in free space and then given up with
// Escape leaves the design as it was and records nothing: one Undo still
// brings back the line deleted before, and the chart is whole again.
TEST_F(ViewFlowchartLines, ALineGivenUpWithEscapeLeavesUndoToTheEditBefore) {
    const std::vector<int> whole = PinNets(Design());
    DeleteLineUnderLowerWait();
    const std::vector<int> broken = PinNets(Design());
    const int wires = WireCount();
    CTerminal* exit = FirstOfClass("CFlowWait", 1)->GetTerminal(1);
    const CPoint from = OnPin(exit, 2), free = exit->GetFarEnd() + CSize(64, 21);
    DrawPath(from, free, {from + CSize(8, 0)});
    ASSERT_NE(Ctx().wireDraw.wire, nullptr) << "the line goes on from the free point";
    EXPECT_GT(WireCount(), wires);
    view->CancelDrag();
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr);
    EXPECT_EQ(WireCount(), wires);
    EXPECT_EQ(PinNets(Design()), broken);
    ExpectNetsAsSaved("given-up.wzn");
    ASSERT_TRUE(view->OnCommand(kCmdUndo));
    EXPECT_EQ(PinNets(Design()), whole);
    EXPECT_EQ(Head()->checkFailed, 0);
}

// A line drawn from a pin into free space and given up with Escape, in a
// saved design that the run has moved on since its last step (a value at a
// pin, as a step leaves it), records nothing and adds no "*": the drawing
// left the wiring as it found it.
TEST_F(ViewFlowchartLines, ALineGivenUpAfterTheRunMovedOnRecordsNothing) {
    DeleteLineUnderLowerWait();
    ASSERT_TRUE(doc.OnSaveDocument(Folder() + "/saved.wzn"));
    ASSERT_FALSE(doc.IsModified());
    CTerminal* exit = FirstOfClass("CFlowWait", 1)->GetTerminal(1);
    CTerminal* moved = FirstOfClass("CFlowWait", 0)->GetTerminal(0);
    moved->SetValue(moved->Value() + 1.5);
    const std::vector<int> before = PinNets(Design());
    const int wires = WireCount();
    const std::vector<uint8_t> step = doc.GetItem()->CurrentSnapshot();
    const CPoint from = OnPin(exit, 2), free = exit->GetFarEnd() + CSize(64, 21);
    DrawPath(from, free, {from + CSize(8, 0)});
    ASSERT_NE(Ctx().wireDraw.wire, nullptr) << "the line goes on from the free point";
    ASSERT_GT(WireCount(), wires);
    view->CancelDrag();
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr);
    EXPECT_EQ(WireCount(), wires);
    EXPECT_EQ(PinNets(Design()), before);
    EXPECT_FALSE(doc.IsModified()) << "no \"*\" added";
    EXPECT_EQ(doc.GetItem()->CurrentSnapshot(), step) << "no undo step";
}

}  // namespace
