// Mouse editing on the design view, driven by synthetic presses, moves and
// releases through a recording window: selecting, dragging, placing new
// parts, the delete tool, Escape, and pasted designs that carry parts the
// design has already.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/component.h"
#include "core/design_file.h"
#include "core/explode.h"
#include "core/part_geometry.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "core/design_services.h"
#include "components/electronic/sources.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "shell/view_commands.h"
#include "shell/view_context.h"
#include "shell/vexo_view.h"
#include "support/core/step_hosts.h"
#include "support/core/test_components.h"
#include "support/shell/recording_view_window.h"
#include "view_editing_fixture.h"

namespace {

using ViewEditingTest = shelltest::ViewEditingFixture;
using shelltest::kMouseShiftFlag;

// A part in the role of a probe: linked to the design when the design has
// a part of its kind already.
class LinkedTestPart : public CTestConductance {
public:
    void SelectIfLinked(CCircuit* other) override {
        CPartIterator it(other);
        while (CPart* p = it.Next())
            if (p != this && dynamic_cast<LinkedTestPart*>(p)) Select(kDrawNoRedraw);
    }
};

TEST_F(ViewEditingTest, ClicksSelectAndShiftClicksDeselectOnlyThatPart) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    CTestConductance* b = AddPart(CPoint(400, 200));
    struct Step {
        const char* what;
        CPart* clicked;
        unsigned flags;
        bool aSelected;
        bool bSelected;
    };
    const Step steps[] = {
        {"click a", a, 0, true, false},
        {"click b", b, 0, false, true},
        {"shift+click a adds it", a, kMouseShiftFlag, true, true},
        {"shift+click b deselects only b", b, kMouseShiftFlag, true, false},
        {"click empty page", nullptr, 0, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const CPoint at = s.clicked ? s.clicked->bounds.CenterPoint() : CPoint(700, 700);
        Click(at, s.flags);
        EXPECT_EQ(a->IsSelected(), s.aSelected);
        EXPECT_EQ(b->IsSelected(), s.bSelected);
        EXPECT_FALSE(window.HasCapture());
    }
}

TEST_F(ViewEditingTest, AShiftClickOnAWireDoesNothing) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    CWire* wire = AddWire(CPoint(100, 400), CPoint(300, 400));
    Click(a->bounds.CenterPoint());
    ASSERT_TRUE(a->IsSelected());
    Click(CPoint(200, 400), kMouseShiftFlag);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(wire->IsSelected());
}

TEST_F(ViewEditingTest, ABandSelectsThePartsInside) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    CTestConductance* b = AddPart(CPoint(300, 200));
    CTestConductance* c = AddPart(CPoint(600, 600));
    Press(CPoint(150, 150));
    EXPECT_TRUE(view->IsBandActive());
    Move(CPoint(420, 320));
    Release(CPoint(420, 320));
    EXPECT_FALSE(view->IsBandActive());
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(c->IsSelected());
    ASSERT_NE(view->GetSelection(), nullptr);
}

TEST_F(ViewEditingTest, ADragLandsThePartOnTheSnappedPointAndChangesNothingElse) {
    Design()->gridSize = 8;
    CTestConductance* a = AddPart(CPoint(200, 200));
    CTestConductance* b = AddPart(CPoint(400, 400));
    const auto order = [&] {
        std::vector<std::pair<CPart*, uint32_t>> parts;
        for (CPart* p = Design()->GetGroup(kGroupComponents)->firstChild; p; p = p->next)
            parts.emplace_back(p, static_cast<CComponent*>(p)->componentNumber);
        return parts;
    };
    const auto before = order();
    const CRect bBounds = b->bounds;
    const CPoint from = a->bounds.TopLeft();
    const CPoint grip = a->bounds.CenterPoint();
    Press(grip);
    Move(grip + CSize(20, 9));
    Move(grip + CSize(43, 29));  // snaps to (+40, +32)
    Release(grip + CSize(43, 29));
    EXPECT_TRUE(Design()->ContainsPart(a));
    EXPECT_EQ(a->bounds.TopLeft(), from + CSize(40, 32));
    EXPECT_FALSE(window.HasCapture());
    // The parts keep their order and numbers; the other part stays.
    EXPECT_EQ(order(), before);
    EXPECT_EQ(b->bounds, bBounds);
}

TEST_F(ViewEditingTest, EscapePutsTheDraggedPartBack) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    const CPoint from = a->bounds.TopLeft();
    const CPoint grip = a->bounds.CenterPoint();
    Press(grip);
    Move(grip + CSize(80, 80));
    EXPECT_EQ(a->bounds.TopLeft(), from + CSize(80, 80));
    EXPECT_FALSE(Design()->ContainsPart(a));  // lifted
    EXPECT_TRUE(view->OnCommand(kCmdCancel));
    EXPECT_TRUE(Design()->ContainsPart(a));
    EXPECT_EQ(a->bounds.TopLeft(), from);
    EXPECT_FALSE(window.HasCapture());
    EXPECT_EQ(view->GetSelection(), nullptr);
}

TEST_F(ViewEditingTest, ADropOnAnotherPartIsRefusedAndThePartGoesBack) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    CTestConductance* b = AddPart(CPoint(400, 200));
    const CPoint from = a->bounds.TopLeft();
    Press(a->bounds.CenterPoint());
    Move(b->bounds.CenterPoint());
    Release(b->bounds.CenterPoint());
    EXPECT_TRUE(Design()->ContainsPart(a));
    EXPECT_EQ(a->bounds.TopLeft(), from);
}

// Several parts carried together are a copy the view holds: their drag
// ends when they land, whether at once or, held where they could not land,
// at a later click. A click on a wire afterwards is a click: the wire stays
// in the design, where it was (it was lifted out of the design and lost,
// the drag still going from the carry before).
struct CarryCase {
    const char* name;
    bool refusedFirst;  // released over another part first
};

class SeveralPartsCarried : public shelltest::ViewEditingFixture, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(SeveralPartsCarried, EndTheirDragWhenTheyLand) {
    Design()->gridSize = 8;
    CTestConductance* a = AddPart(CPoint(200, 200));
    CTestConductance* b = AddPart(CPoint(296, 200));
    CTestConductance* obstacle = AddPart(CPoint(600, 200));
    CWire* wire = AddWire(CPoint(96, 520), CPoint(704, 520));
    const int wires = WireCount();
    // A band takes the two parts.
    Press(CPoint(150, 150));
    Move(CPoint(400, 320));
    Release(CPoint(400, 320));
    ASSERT_TRUE(a->IsSelected());
    ASSERT_TRUE(b->IsSelected());
    ASSERT_FALSE(obstacle->IsSelected());
    const auto carrying = [&] { return view->GetSelection() && !view->GetSelection()->IsSelectionHolder(); };
    const CPoint grip = a->bounds.CenterPoint();
    const CPoint landing = grip + CSize(0, 160);
    Press(grip);
    if (GetParam().refusedFirst) {
        const CPoint over = grip + (obstacle->bounds.CenterPoint() - b->bounds.CenterPoint());
        Move(over);
        Release(over);
        ASSERT_TRUE(carrying()) << "the parts stay held where they may not land";
        Move(landing);
        Click(landing);
    } else {
        Move(landing);
        Release(landing);
    }
    ASSERT_FALSE(carrying()) << "the parts landed";
    EXPECT_EQ(ComponentCount(), 3);
    EXPECT_FALSE(Ctx().drag.dragging) << "the carry ended with the landing";
    // A click on the wire leaves it where it was.
    Click(CPoint(400, 520));
    EXPECT_TRUE(Design()->ContainsPart(wire));
    EXPECT_EQ(WireCount(), wires);
    EXPECT_EQ(wire->GetStartPoint(), CPoint(96, 520));
    EXPECT_EQ(wire->GetEndPoint(), CPoint(704, 520));
    EXPECT_FALSE(window.HasCapture());
}

INSTANTIATE_TEST_SUITE_P(ViewEditingTest, SeveralPartsCarried,
                         ::testing::Values(CarryCase{"LandedWhereReleased", false},
                                           CarryCase{"HeldWhereRefusedThenLandedByAClick", true}),
                         [](const ::testing::TestParamInfo<CarryCase>& info) { return info.param.name; });

TEST_F(ViewEditingTest, APlacedPartFollowsThePointerAndDropsAtTheClick) {
    const int before = ComponentCount();
    ASSERT_TRUE(view->OnCommand(32769));  // a resistor
    ASSERT_TRUE(view->IsPlacingNewPart());
    CCircuit* holder = view->GetSelection();
    ASSERT_NE(holder, nullptr);
    CPart* part = holder->GetFirstPart();
    ASSERT_NE(part, nullptr);
    EXPECT_FALSE(Design()->ContainsPart(part));
    const CPoint start = part->bounds.TopLeft();
    // It moves as the pointer does from the placing point, in grid steps.
    const CPoint placing = view->DeviceToLogical(CPoint(0, 8));
    const CPoint to = placing + CSize(301, 243);
    const CSize moved = SnapPointToGrid(to, Design()) - SnapPointToGrid(placing, Design());
    Move(to);
    EXPECT_EQ(part->bounds.TopLeft(), start + moved);
    Click(to);
    EXPECT_TRUE(Design()->ContainsPart(part));
    EXPECT_EQ(ComponentCount(), before + 1);
    EXPECT_EQ(part->bounds.TopLeft(), start + moved);
    EXPECT_FALSE(window.HasCapture());
}

// A scrolled page (a new design opens scrolled to (300, 200)): the new part
// still appears at the window's top-left and lands under the click.
TEST_F(ViewEditingTest, ANewPartLandsUnderTheClickOnAScrolledPage) {
    for (const CPoint scroll : {CPoint(0, 0), CPoint(304, 208), CPoint(96, 0)}) {
        SCOPED_TRACE(testing::Message() << scroll.x << "," << scroll.y);
        view->ScrollToPosition(scroll);
        ASSERT_EQ(view->GetScrollPosition(), scroll);
        ASSERT_TRUE(view->OnCommand(32769));  // a resistor
        CPart* part = view->GetSelection() ? view->GetSelection()->GetFirstPart() : nullptr;
        ASSERT_NE(part, nullptr);
        const CPoint start = Dev(part->bounds.TopLeft());
        EXPECT_TRUE(start.x > -50 && start.y > -50 && start.x < 100 && start.y < 100)
            << "starts at " << start.x << "," << start.y << " in the window";
        const CPoint to = view->DeviceToLogical(CPoint(400, 300));
        Move(to);
        Click(to);
        ASSERT_TRUE(Design()->ContainsPart(part));
        const CPoint landed = Dev(part->bounds.TopLeft());
        EXPECT_LT(std::abs(landed.x - 400) + std::abs(landed.y - 300), 120)
            << "lands at " << landed.x << "," << landed.y << " in the window";
    }
}

TEST_F(ViewEditingTest, AKindTheDesignRefusesIsDeletedAndNothingIsSelected) {
    AddPart(CPoint(200, 200));
    Design()->ToggleFlags(kFileLocked);
    const int before = ComponentCount();
    EXPECT_TRUE(view->OnCommand(32769));
    EXPECT_FALSE(view->IsPlacingNewPart());
    EXPECT_EQ(ComponentCount(), before);
    EXPECT_EQ(view->GetSelection(), nullptr);
    EXPECT_FALSE(window.HasCapture());
}

TEST_F(ViewEditingTest, PastedPartsTheDesignHasAlreadyAreLeftOutWithAMessage) {
    auto* inDesign = new LinkedTestPart;
    inDesign->AttachToCircuit(Design());
    inDesign->Offset(CSize(500 - inDesign->bounds.left, 500 - inDesign->bounds.top));
    Design()->AddChild(inDesign);
    auto* holder = new CCircuit;
    holder->mainDesign = 0;
    auto* linked = new LinkedTestPart;
    auto* plain = new CTestConductance;
    auto* orphan = new CCtrlBlockRail;  // its block stayed behind
    holder->AddChild(orphan);
    linked->Offset(CSize(100, 100));
    plain->Offset(CSize(200, 100));
    holder->AddChild(linked);
    holder->AddChild(plain);
    view->SetSelection(holder);
    ASSERT_TRUE(view->BeginPlaceHolder(CPoint(300, 300)));
    EXPECT_EQ(ui.messages, (std::vector<std::string>{LoadStringResource(36538)}));
    EXPECT_EQ(holder->GetFirstPart(), plain);
    EXPECT_EQ(plain->next, nullptr);
    // Nothing linked: no message.
    view->DropHolder(false);
    ui.messages.clear();
    auto* again = new CCircuit;
    again->mainDesign = 0;
    again->AddChild(new CTestConductance);
    view->SetSelection(again);
    ASSERT_TRUE(view->BeginPlaceHolder(CPoint(300, 300)));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ViewEditingTest, TheDeleteToolDeletesWhatItIsDraggedOver) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    CTestConductance* b = AddPart(CPoint(400, 200));
    FakeCmdUI update(kCmdDelete);
    ASSERT_TRUE(view->OnCmdMsg(kCmdDelete, kCmdCodeUpdate, &update));
    EXPECT_EQ(update.enabled, 1);
    ASSERT_TRUE(view->OnCommand(kCmdDeleteKey));
    EXPECT_EQ(view->GetToolMode(), 1);
    EXPECT_TRUE(window.HasCapture());
    update.enabled = -1;
    view->OnCmdMsg(kCmdDelete, kCmdCodeUpdate, &update);
    EXPECT_EQ(update.enabled, 0);
    Press(a->bounds.CenterPoint());
    Move(a->bounds.CenterPoint() + CSize(1, 0));
    EXPECT_EQ(view->GetToolMode(), 2);
    Release(a->bounds.CenterPoint() + CSize(1, 0));
    EXPECT_FALSE(Design()->ContainsPart(a));
    EXPECT_TRUE(Design()->ContainsPart(b));
    // The tool stays until the pointer leaves the view.
    EXPECT_EQ(view->GetToolMode(), 2);
    view->OnMouseMove(0, CPoint(-5, -5));
    EXPECT_EQ(view->GetToolMode(), 0);
    EXPECT_FALSE(window.HasCapture());
}

// The delete tool armed in one design is put away when another design is
// shown, as Escape puts it away: back in the first, a drag and then a click
// on a wire work as they would without it, and no part leaves the design.
TEST_F(ViewEditingTest, TheArmedDeleteToolIsPutAwayWhenAnotherDesignIsShown) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    CWire* wire = AddWire(CPoint(400, 400), CPoint(600, 400));
    ASSERT_TRUE(view->OnCommand(kCmdDelete));
    ASSERT_EQ(view->GetToolMode(), 1);
    {
        shelltest::OtherDesign other;
        other.view.OnActivateView(true, &other.view, view.get());
        EXPECT_EQ(view->GetToolMode(), 0);
        // The toolkit takes the mouse back from a window that is hidden.
        window.capture = false;
        view->ResetMouseState(true);
        view->OnActivateView(true, view.get(), &other.view);
    }
    EXPECT_EQ(view->GetToolMode(), 0);
    const CPoint grip = a->bounds.CenterPoint();
    const CRect was = a->bounds;
    Press(grip);
    Move(grip + CSize(0, 48));
    Release(grip + CSize(0, 48));
    EXPECT_TRUE(Design()->ContainsPart(a));
    EXPECT_EQ(a->bounds.top, was.top + 48) << "the drag moves the part";
    Click(CPoint(500, 400));
    EXPECT_TRUE(Design()->ContainsPart(wire)) << "the click lifted the wire out of the design";
    EXPECT_TRUE(Design()->ContainsPart(a));
    EXPECT_FALSE(Ctx().drag.dragging);
}

TEST_F(ViewEditingTest, DeleteWithASelectionDeletesIt) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    CTestConductance* b = AddPart(CPoint(400, 200));
    Click(a->bounds.CenterPoint());
    ASSERT_TRUE(view->OnCommand(kCmdDelete));
    EXPECT_FALSE(Design()->ContainsPart(a));
    EXPECT_TRUE(Design()->ContainsPart(b));
    EXPECT_EQ(view->GetToolMode(), 0);
    EXPECT_EQ(view->GetSelection(), nullptr);
}

TEST_F(ViewEditingTest, AReleaseWhileTheDesignHoldsIsKeptForLater) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    Press(a->bounds.CenterPoint());
    Design()->explosionHold = 1;
    Release(a->bounds.CenterPoint());
    EXPECT_TRUE(view->HasPendingButtonUp());
}

TEST_F(ViewEditingTest, TheActiveRootViewAcceptsDropsUnlessLocked) {
    EXPECT_TRUE(view->CanAcceptDrop());
    Design()->ToggleFlags(kFileLocked);
    EXPECT_FALSE(view->CanAcceptDrop());
    Design()->ToggleFlags(kFileLocked);
    // A view that is not active refuses.
    RecordingViewWindow otherWindow;
    CVexoView other(&otherWindow);
    other.SetDocument(&doc);
    other.OnUpdate(1);
    EXPECT_FALSE(other.CanAcceptDrop());
}

// What the open hook was asked to open, and the design it answers.
std::vector<std::string> g_opened;
CCircuit* g_openAnswer = nullptr;

TEST_F(ViewEditingTest, ALinkRecordOpensItsDesignAndNotesWhetherItOpened) {
    DesignServiceHooks& hooks = GetDesignServiceHooks();
    const DesignServiceHooks saved = hooks;
    hooks.openDocument = [](const std::string& path) -> CCircuit* {
        g_opened.push_back(path);
        return g_openAnswer;
    };
    // A picture's request becomes the link record through the view's hook.
    ASSERT_NE(hooks.openRequest, nullptr);
    int slot = -1;
    CDesignOpenRequest request;
    request.path = "/course/next.wzn";
    request.spareWord = &slot;
    hooks.openRequest(Design(), request);
    EXPECT_EQ(ViewCtx().link.path, "/course/next.wzn");
    view->OpenLink();
    EXPECT_EQ(g_opened, (std::vector<std::string>{"/course/next.wzn"}));
    EXPECT_EQ(slot, 0);  // it did not open
    EXPECT_TRUE(ViewCtx().link.path.empty());
    // An opened design whose toolbar bit differs shows or hides the toolbar.
    CVexoDoc other;
    ASSERT_TRUE(other.OnNewDocument());
    other.GetDesign()->SetFlags2(other.GetDesign()->GetFlags2() & ~kToolbarShownBit);
    g_openAnswer = other.GetDesign();
    struct Frame : MainFrameLink {
        void ShowToolbar(bool show) override { shown.push_back(show); }
        std::vector<bool> shown;
    } frame;
    MainFrameLink* before = SetMainFrameLink(&frame);
    hooks.openRequest(Design(), request);
    view->OpenLink();
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(frame.shown, (std::vector<bool>{false}));
    SetMainFrameLink(before);
    g_openAnswer = nullptr;
    g_opened.clear();
    hooks = saved;
}

// A part drawn over its component that hands its clicks to it.
class ForwardingChild : public CPart {
public:
    bool ForwardsClickToParent() override { return true; }
    void OnClickForwarded(int forwarded, int) override { told = forwarded; }
    uint32_t GetHitClass() override { return 0x40; }
    int told = 0;
};

TEST_F(ViewEditingTest, AForwardedClickSelectsTheParentAndTellsTheClickedPart) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    auto* child = new ForwardingChild;
    child->bounds = CRect(a->bounds.left + 2, a->bounds.top + 2, a->bounds.left + 6, a->bounds.top + 6);
    a->AddChild(child);
    Click(child->bounds.TopLeft() + CSize(1, 1));
    EXPECT_EQ(child->told, 1);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(child->IsSelected());
    bool several = true;
    EXPECT_EQ(view->GetSelectedPart(several), a);
}

TEST_F(ViewEditingTest, MovesSwitchTheBuzzerByTheRunFlag) {
    host.buzzer.clear();
    Design()->buzzerOn = 1;
    Move(CPoint(300, 300));
    Design()->buzzerOn = 0;
    Move(CPoint(310, 300));
    Design()->buzzerOn = 1;
    Design()->ToggleFlags(kMuteSound);
    Move(CPoint(320, 300));
    EXPECT_EQ(host.buzzer, (std::vector<bool>{true, false, false}));
}

TEST_F(ViewEditingTest, ADraggedPartScrollsThePageAtTheEdgeAfterAWait) {
    clock.Set(1000);
    CTestConductance* a = AddPart(CPoint(600, 300));
    const CPoint grip = a->bounds.CenterPoint();
    Press(grip);
    Move(grip + CSize(8, 0));
    // Resting 6 pixels from the right edge: a step of 38, then 40.
    const CPoint edge = view->DeviceToLogical(CPoint(794, 300));
    Move(edge);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
    clock.Advance(600);
    view->IdleStep(1);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));  // not before 600 ms
    clock.Advance(1);
    view->IdleStep(1);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(40, 0));
    clock.Advance(199);
    view->IdleStep(1);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(40, 0));
    clock.Advance(2);
    view->IdleStep(1);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(80, 0));
    view->OnCommand(kCmdCancel);
}

TEST_F(ViewEditingTest, ACarriedPartStaysUnderTheRestingPointerWhileThePageScrollsToItsEdge) {
    clock.Set(1000);
    CTestConductance* a = AddPart(CPoint(600, 300));
    const CPoint from = a->bounds.TopLeft();
    const CPoint grip = a->bounds.CenterPoint();
    Press(grip);
    Move(grip + CSize(8, 0));
    const CPoint device(794, 300);
    Move(view->DeviceToLogical(device));
    // Where the part sits against the pointer, in page units.
    const auto offset = [&] { return a->bounds.left - view->DeviceToLogical(device).x; };
    const int held = offset();
    const CSize limit(800, 0);  // a 1600 page in an 800 window
    int previous = 0;
    for (int tick = 0; tick < 40; ++tick) {
        clock.Advance(601);
        view->IdleStep(1);
        view->Paint();  // the window shows each step
        const int x = view->GetScrollPosition().x;
        SCOPED_TRACE(x);
        // Steps of 8 up to 48 within the page; never past its edge.
        EXPECT_LE(x - previous, 48);
        EXPECT_GE(x - previous, 0);
        EXPECT_TRUE((x - previous) % 8 == 0 || x == limit.cx);
        EXPECT_LE(x, limit.cx);
        EXPECT_EQ(offset(), held) << "the part stays under the pointer";
        previous = x;
    }
    EXPECT_EQ(previous, limit.cx);
    EXPECT_EQ(view->GetScrollPosition().y, 0);
    // Escape puts the part back; the bars still offer the page.
    EXPECT_TRUE(view->OnCommand(kCmdCancel));
    EXPECT_EQ(a->bounds.TopLeft(), from);
    EXPECT_TRUE(window.bars[0].shown);
    EXPECT_EQ(window.bars[0].pos, view->GetScrollPosition().x);
}

TEST_F(ViewEditingTest, AWireBeingDrawnFollowsTheRestingPointerWhileThePageScrolls) {
    clock.Set(1000);
    CTestConductance* a = AddPart(CPoint(600, 300));
    const CPoint from = a->GetTerminal(1)->GetFarEnd();
    Press(from);
    Move(from + CSize(40, 0));
    ASSERT_NE(Ctx().wireDraw.wire, nullptr);
    const CPoint device(794, Dev(from).y);
    Move(view->DeviceToLogical(device));
    // The free end keeps its place against the resting pointer as the page
    // moves under both.
    const int held = Ctx().wireDraw.current.x - view->DeviceToLogical(device).x;
    for (int tick = 0; tick < 12; ++tick) {
        clock.Advance(601);
        view->IdleStep(1);
        view->Paint();
        SCOPED_TRACE(view->GetScrollPosition().x);
        ASSERT_NE(Ctx().wireDraw.wire, nullptr);
        EXPECT_EQ(Ctx().wireDraw.current.x - view->DeviceToLogical(device).x, held);
        EXPECT_EQ(Ctx().wireDraw.current.y, from.y);
    }
    EXPECT_GT(view->GetScrollPosition().x, 0);
    view->OnCommand(kCmdCancel);
}

// The toolkit may leave out the moves just before a release (motion comes
// compressed, or as hints, while the mouse is captured): what is carried
// still lands under the release, not where the last move was seen.
TEST_F(ViewEditingTest, WhatIsCarriedLandsUnderTheReleaseWhenTheLastMovesWereLost) {
    Design()->gridSize = 8;
    struct Case {
        const char* what;
        bool newPart;       // placed from its command, else an existing part dragged
        CSize seen, release;  // from the grip: the last move seen, the release
    };
    const Case cases[] = {
        {"a new part, the move to the click lost", true, CSize(80, 40), CSize(203, 121)},
        {"a new part, no move at all", true, CSize(0, 0), CSize(403, 121)},
        {"a dragged part", false, CSize(20, 9), CSize(43, 29)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->ScrollToPosition(CPoint(304, 208));
        CPart* part = nullptr;
        CPoint grip;
        if (c.newPart) {
            ASSERT_TRUE(view->OnCommand(32769));  // a resistor
            part = view->GetSelection() ? view->GetSelection()->GetFirstPart() : nullptr;
            ASSERT_NE(part, nullptr);
            grip = view->DeviceToLogical(CPoint(0, 8));
        } else {
            part = AddPart(CPoint(600, 500));
            grip = part->bounds.CenterPoint();
            Press(grip);
        }
        const CPoint from = part->bounds.TopLeft();
        if (c.seen != CSize(0, 0)) Move(grip + c.seen);
        const CPoint release = grip + c.release;
        if (c.newPart) Press(release);
        Release(release);
        EXPECT_TRUE(Design()->ContainsPart(part));
        EXPECT_EQ(part->bounds.TopLeft(),
                  from + (SnapPointToGrid(release, Design()) - SnapPointToGrid(grip, Design())));
        EXPECT_FALSE(window.HasCapture());
    }
}

// A new part is drawn in the view while it follows the pointer, before it
// is dropped: it is out of the design then, so the design's own drawing
// leaves it out.
TEST_F(ViewEditingTest, ANewPartIsDrawnWhileItFollowsThePointer) {
    view->ScrollToPosition(CPoint(304, 208));
    ASSERT_TRUE(view->OnCommand(32772));  // a battery
    CPart* part = view->GetSelection() ? view->GetSelection()->GetFirstPart() : nullptr;
    ASSERT_NE(part, nullptr);
    const auto inkAround = [&](CPoint device) {
        view->Paint();
        CBitmap& image = view->BackingImage();
        int n = 0;
        for (int y = std::max(0, device.y - 40); y < std::min(image.Height(), device.y + 40); ++y)
            for (int x = std::max(0, device.x - 40); x < std::min(image.Width(), device.x + 40); ++x)
                n += (image.Row(y)[x] & 0xFFFFFFu) == 0;
        return n;
    };
    const CPoint pointer(400, 300);
    EXPECT_EQ(inkAround(pointer), 0) << "the empty page has ink where the part will go";
    Move(view->DeviceToLogical(pointer));
    ASSERT_FALSE(Design()->ContainsPart(part));
    EXPECT_GT(inkAround(Dev(part->bounds.CenterPoint())), 20) << "the following part is not drawn";
    Move(view->DeviceToLogical(pointer + CSize(120, 0)));
    EXPECT_GT(inkAround(Dev(part->bounds.CenterPoint())), 20);
    EXPECT_EQ(inkAround(pointer), 0) << "the part is still drawn where it was";
    Click(view->DeviceToLogical(pointer + CSize(120, 0)));
    ASSERT_TRUE(Design()->ContainsPart(part));
    EXPECT_GT(inkAround(Dev(part->bounds.CenterPoint())), 20);
}

// A destroyed part as a loaded design has it: its marker was stored while
// the explosion played and keeps the area it covered then. A press there
// picks up the part, as once the explosion has played; clicked or dragged,
// the part keeps its marker as its first child, the marker joins no group,
// and the part, deleted, comes back whole with undo and goes again with
// redo.
TEST_F(ViewEditingTest, ADestroyedPartClickedOrDraggedThenDeletedIsUndoneWhole) {
    auto* added = new CTestSource;
    added->AttachToCircuit(Design());
    added->Offset(CSize(200 - added->bounds.left, 200 - added->bounds.top));
    Design()->AddChild(added);
    auto* stored = new CExplode;
    stored->bounds = added->bounds;
    added->AddChild(stored);
    Design()->ToggleEditSuspend(true);  // the state with the part is committed
    const auto source = [&] { return dynamic_cast<CTestSource*>(Design()->GetGroup(kGroupComponents)->firstChild); };
    // The kinds of the part's children, and whether the design holds each
    // part once: in its group, or under its owner.
    const auto shape = [&] {
        std::vector<std::string> kinds;
        if (CTestSource* s = source())
            for (CPart* c = s->firstChild; c; c = c->next) kinds.push_back(c->GetRuntimeClass()->m_lpszClassName);
        return kinds;
    };
    const auto groupParts = [&] {
        int n = 0;
        for (CPart* g = Design()->firstChild; g; g = g->next)
            for (CPart* p = g->firstChild; p; p = p->next) ++n;
        return n;
    };
    const std::vector<std::string> whole = shape();
    ASSERT_EQ(whole.size(), 3u);
    ASSERT_EQ(whole.front(), "CExplode");
    const CPoint centre = added->bounds.CenterPoint();
    for (const CSize by : {CSize(0, 0), CSize(48, 32)}) {
        SCOPED_TRACE(by.cx);
        Press(centre);
        ASSERT_NE(source(), nullptr);
        EXPECT_TRUE(source()->IsSelected());
        EXPECT_FALSE(source()->firstChild->IsSelected());
        for (int step = 1; by != CSize(0, 0) && step <= 4; ++step)
            Move(centre + CSize(by.cx * step / 4, by.cy * step / 4), 0x1);
        Release(centre + by);
        EXPECT_EQ(shape(), whole);
        EXPECT_EQ(groupParts(), 1);
        // Selected and deleted; kept destroyed, not replaced, the part goes.
        source()->Select(Design()->GetFlags());
        view->SelectPart(source(), true);
        ui.answers = {MessageAnswer::No};
        ASSERT_TRUE(view->OnCommand(kCmdDelete));
        view->OnCommand(kCmdCancel);
        EXPECT_EQ(source(), nullptr);
        EXPECT_EQ(groupParts(), 0);
        ASSERT_TRUE(view->OnCommand(kCmdUndo));
        EXPECT_EQ(shape(), whole);
        EXPECT_EQ(groupParts(), 1);
        ASSERT_TRUE(view->OnCommand(kCmdRedo));
        EXPECT_EQ(source(), nullptr);
        ASSERT_TRUE(view->OnCommand(kCmdUndo));
        EXPECT_EQ(shape(), whole);
    }
}

// Deleting one selected part of a design with a flowchart: the flowchart
// asks the view, while the deletion is told, whether the part was one of
// its blocks, and the view's selection still names the part then (the
// sanitizers watch that it still exists). Each part of the design in turn.
TEST_F(ViewEditingTest, DeletingOnePartOfADesignWithAFlowchart) {
    ASSERT_TRUE(doc.OnOpenDocument(VEXO_SOURCE_DIR "/examples/flowchart-blink.wzn"));
    view->OnUpdate(1);
    const auto parts = [&] {
        std::vector<CPart*> all;
        CPartIterator it(Design());
        while (CPart* p = it.Next()) all.push_back(p);
        return all;
    };
    const std::vector<CPart*> before = parts();
    ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](CPart* p) { return p->IsFlowElement(); }));
    std::vector<std::string> deleted;
    for (size_t k = 0; k < before.size(); ++k) {
        const std::vector<CPart*> now = parts();
        ASSERT_EQ(now.size(), before.size());
        CPart* part = now[k];
        SCOPED_TRACE(part->GetRuntimeClass()->m_lpszClassName);
        const CPoint at = part->bounds.CenterPoint();
        view->ScrollToPosition(CPoint(at.x - 400, at.y - 300));
        Click(at);
        bool several = false;
        if (view->GetSelectedPart(several) != part) continue;  // another part lies on top
        const char* kind = part->IsFlowElement() ? "a flowchart block" : "another part";
        ASSERT_TRUE(view->OnCommand(kCmdDelete));
        EXPECT_LT(parts().size(), before.size());
        deleted.push_back(kind);
        ASSERT_TRUE(view->OnCommand(kCmdUndo));
        EXPECT_EQ(parts().size(), before.size());
    }
    for (const char* kind : {"a flowchart block", "another part"})
        EXPECT_NE(std::find(deleted.begin(), deleted.end(), kind), deleted.end()) << "never deleted " << kind;
}

}  // namespace
