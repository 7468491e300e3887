// The design view's commands by id: the enable rules of the edit commands,
// undo and redo through the commands, copy, paste and a click that places
// the copy, a focused text field that takes the edit commands, the
// part-adding updates, and the run commands.
#include <gtest/gtest.h>

#include "components/electronic/sources.h"
#include "core/explode.h"
#include "platform/string_table.h"
#include "shell/status_panes.h"
#include "shell/view_commands.h"
#include "view_editing_fixture.h"

namespace {

using ViewCommandsTest = shelltest::ViewEditingFixture;

class FakeTextField : public FocusedTextField {
public:
    bool CanUndo() const override { return canUndo; }
    void Undo() override { calls.push_back("undo"); }
    void Copy() override { calls.push_back("copy"); }
    void Cut() override { calls.push_back("cut"); }
    void Paste() override { calls.push_back("paste"); }
    void SelectAll() override { calls.push_back("select all"); }
    bool HasSelection() const override { return selection; }
    bool IsReadOnly() const override { return readOnly; }
    bool canUndo = true;
    bool selection = false;
    bool readOnly = false;
    std::vector<std::string> calls;
};

struct EnableRow {
    const char* situation;
    int undo, redo, cut, copy, paste;
};

TEST_F(ViewCommandsTest, TheEditCommandsEnableTable) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    const auto row = [&](const EnableRow& r) {
        SCOPED_TRACE(r.situation);
        EXPECT_EQ(Enabled(kCmdUndo), r.undo);
        EXPECT_EQ(Enabled(kCmdRedo), r.redo);
        EXPECT_EQ(Enabled(kCmdCut), r.cut);
        EXPECT_EQ(Enabled(kCmdCopy), r.copy);
        EXPECT_EQ(Enabled(kCmdPaste), r.paste);
        EXPECT_EQ(Enabled(kCmdSelectAll), 1);
    };
    row({"a new design, nothing selected, empty clipboard", 0, 0, 0, 0, 0});
    Click(a->bounds.CenterPoint());
    ASSERT_TRUE(view->OnCommand(kCmdCopy));
    // A click that moved nothing is no change: nothing to step back to.
    row({"a part selected, a design on the clipboard", 0, 0, 1, 1, 1});
    Design()->ToggleFlags(kFileLocked);
    row({"locked", 0, 0, 0, 1, 0});
    Design()->ToggleFlags(kFileLocked);
    Design()->explosionHold = 1;
    row({"held", 0, 0, 0, 0, 0});
    Design()->explosionHold = 0;
}

TEST_F(ViewCommandsTest, OnlyRailsSelectedDisableCopyAndCut) {
    auto* rail = new CCtrlBlockRail;
    rail->AttachToCircuit(Design());
    Design()->AddChild(rail);
    rail->Select(kDrawNoRedraw);
    EXPECT_EQ(Enabled(kCmdCopy), 0);
    EXPECT_EQ(Enabled(kCmdCut), 0);
    CTestConductance* a = AddPart(CPoint(200, 200));
    a->Select(kDrawNoRedraw);
    EXPECT_EQ(Enabled(kCmdCopy), 1);
    EXPECT_EQ(Enabled(kCmdCut), 1);
}

TEST_F(ViewCommandsTest, ChangeUndoUndoAndRedoThroughTheCommands) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    Design()->ToggleEditSuspend(true);  // the state with the part is committed
    const CPoint from = a->bounds.TopLeft();
    Press(a->bounds.CenterPoint());
    Move(a->bounds.CenterPoint() + CSize(96, 0));
    Release(a->bounds.CenterPoint());
    ASSERT_EQ(Enabled(kCmdUndo), 1);
    ASSERT_TRUE(view->OnCommand(kCmdUndo));
    // The design is a new object: find the part again by its place.
    auto firstTopLeft = [&] { return Design()->GetGroup(kGroupComponents)->firstChild->bounds.TopLeft(); };
    EXPECT_EQ(firstTopLeft(), from);
    EXPECT_EQ(Enabled(kCmdUndo), 0);  // one step deep
    EXPECT_EQ(Enabled(kCmdRedo), 1);
    ASSERT_TRUE(view->OnCommand(kCmdRedo));
    EXPECT_EQ(firstTopLeft(), from + CSize(96, 0));
    EXPECT_EQ(Enabled(kCmdRedo), 0);
    EXPECT_EQ(view->GetUndoStep(), 0);
}

TEST_F(ViewCommandsTest, CopyPasteAndAClickPlaceACopyOnTheSnappedPoint) {
    Design()->gridSize = 10;
    CTestConductance* a = AddPart(CPoint(200, 200));
    Click(a->bounds.CenterPoint());
    ASSERT_TRUE(view->OnCommand(kCmdCopy));
    view->DeselectAll(true, false);
    window.pointer = Dev(CPoint(503, 398));
    ASSERT_TRUE(view->OnCommand(kCmdPaste));
    ASSERT_TRUE(view->IsPlacingNewPart());
    Move(CPoint(603, 298));
    Click(CPoint(603, 298));
    EXPECT_FALSE(view->IsPlacingNewPart());
    ASSERT_EQ(ComponentCount(), 2);
    CPart* copy = nullptr;
    for (CPart* p = Design()->GetGroup(kGroupComponents)->firstChild; p; p = p->next)
        if (p != a) copy = p;
    ASSERT_NE(copy, nullptr);
    CRect drawn;
    drawn.SetRectEmpty();
    copy->UnionBoundsExceptBlocks(drawn, true, nullptr, 0);
    EXPECT_EQ(drawn.TopLeft(), CPoint(600, 300));
    EXPECT_EQ(copy->bounds.Size(), a->bounds.Size());
}

// Select All while a paste follows the pointer gives the paste up, as
// Escape does: the design is as it was, nothing is recorded, and the next
// click on the sheet places nothing.
TEST_F(ViewCommandsTest, SelectAllWhileAPasteFollowsThePointerGivesThePasteUp) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    Click(a->bounds.CenterPoint());
    ASSERT_TRUE(view->OnCommand(kCmdCopy));
    view->DeselectAll(true, false);
    const bool modified = doc.IsModified();
    const int nextNode = Design()->GetNextFreeNode();
    window.pointer = Dev(CPoint(503, 398));
    ASSERT_TRUE(view->OnCommand(kCmdPaste));
    ASSERT_TRUE(view->IsPlacingNewPart());
    Move(CPoint(603, 298));
    ASSERT_TRUE(view->OnCommand(kCmdSelectAll));
    EXPECT_FALSE(view->IsPlacingNewPart());
    EXPECT_FALSE(window.HasCapture());
    EXPECT_EQ(ComponentCount(), 1);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_EQ(Design()->GetFlags() & kEditSuspends, 0u);
    EXPECT_EQ(Design()->GetNextFreeNode(), nextNode);
    EXPECT_EQ(doc.IsModified(), modified);
    Click(CPoint(603, 298));
    EXPECT_EQ(ComponentCount(), 1);
    EXPECT_EQ(doc.IsModified(), modified);
}

TEST_F(ViewCommandsTest, AFocusedTextFieldTakesTheEditCommands) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    Click(a->bounds.CenterPoint());
    FakeTextField field;
    SetFocusedTextField(&field);
    EXPECT_EQ(Enabled(kCmdUndo), 1);
    EXPECT_EQ(Enabled(kCmdRedo), 0);
    EXPECT_EQ(Enabled(kCmdCopy), 0);  // the field has no selection
    field.selection = true;
    EXPECT_EQ(Enabled(kCmdCopy), 1);
    clipboard.SetText("text");
    EXPECT_EQ(Enabled(kCmdPaste), 1);
    field.readOnly = true;
    EXPECT_EQ(Enabled(kCmdPaste), 0);
    for (int id : {kCmdUndo, kCmdRedo, kCmdCopy, kCmdCut, kCmdPaste, kCmdSelectAll}) view->OnCommand(id);
    EXPECT_EQ(field.calls, (std::vector<std::string>{"undo", "copy", "cut", "paste", "select all"}));
    EXPECT_TRUE(Design()->ContainsPart(a));  // the cut went to the field
}

TEST_F(ViewCommandsTest, SelectAllSelectsEveryPartOnThePage) {
    CTestConductance* a = AddPart(CPoint(200, 200));
    CTestConductance* b = AddPart(CPoint(800, 900));
    ASSERT_TRUE(view->OnCommand(kCmdSelectAll));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    ASSERT_NE(view->GetSelection(), nullptr);
}

TEST_F(ViewCommandsTest, PartAddingUpdates) {
    struct Row {
        int id;
        int unlocked;
        int locked;
    };
    const Row rows[] = {
        {32769, 1, 0},  // resistor
        {32772, 1, 0},  // battery
        {33522, 1, 0},  // text box
        {33950, 1, 0},  // a starter part
        {33502, 1, 1},  // motor control: always
        {33856, 1, 1},
        {33859, 1, 1},
        {32793, 1, 0},  // probe
        {33505, 1, 0},  // loudspeaker
    };
    for (const Row& r : rows) EXPECT_EQ(Enabled(r.id), r.unlocked) << r.id;
    Design()->ToggleFlags(kFileLocked);
    for (const Row& r : rows) EXPECT_EQ(Enabled(r.id), r.locked) << r.id;
    Design()->ToggleFlags(kFileLocked);
    // Four probe colours in use: no fifth probe.
    for (int c = 0; c < 4; ++c) ASSERT_EQ(Design()->AllocateProbeColour(), c);
    EXPECT_EQ(Enabled(32793), 0);
    EXPECT_EQ(Enabled(32769), 1);
    // The text-formatting group is claimed without a change.
    FakeCmdUI format(36102);
    EXPECT_TRUE(view->OnCmdMsg(36102, kCmdCodeUpdate, &format));
    EXPECT_EQ(format.enabled, -1);
    FakeCmdUI other(40001);
    EXPECT_FALSE(view->OnCmdMsg(40001, kCmdCodeUpdate, &other));
}

TEST_F(ViewCommandsTest, PauseAndSlowMotion) {
    ASSERT_TRUE(view->OnCommand(kCmdPause));
    EXPECT_EQ(Design()->IsPaused(), 1);
    EXPECT_EQ(ui.status.back(), "Simulation paused.");
    ASSERT_TRUE(view->OnCommand(kCmdPause));
    EXPECT_EQ(Design()->IsPaused(), 0);
    EXPECT_EQ(ui.status.back(), "Simulation restarted.");

    Design()->sampleRate = 100.0;
    Design()->RunControl(CCircuit::kRunStart);
    ASSERT_TRUE(view->OnCommand(kCmdSlowMotion));
    EXPECT_EQ(Design()->GetSlowMotion(), 1);
    EXPECT_EQ(window.timers[kStepTimerId], 200);
    ASSERT_TRUE(view->OnCommand(kCmdSlowMotion));
    EXPECT_EQ(Design()->GetSlowMotion(), 0);
}

TEST_F(ViewCommandsTest, TheCommandTextsAreInTheStringTable) {
    for (int id : {kCmdUndo, kCmdRedo, kCmdCopy, kCmdCut, kCmdPaste, kCmdSelectAll, kCmdDelete, kCmdPause,
                   kCmdSlowMotion, kCmdMotorControl, kCmdTestInputPin, kCmdSetOutputPin, kCmdLoudspeaker, kCmdProbe})
        EXPECT_FALSE(LoadStringResource(id).empty()) << id;
    EXPECT_EQ(LoadStringResource(kCmdUndo), "Undo the last action.\nundo");
}

// The desktop's message pane behind the program's status texts; the
// active design is the document's (undo replaces the object).
struct PaneUi : ScriptedUiService {
    void SetStatusText(const std::string& text) override { pane.SetText(text); }
    std::string StatusText() const override { return pane.Text(); }
    CMessagePane pane;
};
struct DocumentHost : FakeStepHost {
    explicit DocumentHost(CVexoDoc& d) : doc(d) {}
    const void* ActiveDesign() override { return doc.GetDesign(); }
    CVexoDoc& doc;
};

TEST_F(ViewCommandsTest, UndoFromTheToolbarDropsTheRepairHintAsTheKeyDoes) {
    const std::string hint = LoadStringResource(69), idle = LoadStringResource(57345);
    const std::string help = "Undo the last action.";
    for (const bool toolbar : {false, true}) {
        SCOPED_TRACE(toolbar ? "the toolbar's button" : "the key");
        PaneUi paneUi;
        DocumentHost docHost(doc);
        ServiceScope paneScope{&paneUi, &clock, &docHost, &clipboard};
        // A whole part committed, then destroyed: the hint shows.
        CTestConductance* a = AddPart(CPoint(200, 200));
        Design()->ToggleEditSuspend(true);
        auto* marker = new CExplode;
        marker->bounds = a->bounds;
        a->AddChild(marker);
        ASSERT_TRUE(a->IsDestroyed());
        paneUi.SetStatusText(hint);
        // The pointer rests on the button while it is clicked: its help
        // shows over the hint until the pointer leaves.
        if (toolbar) paneUi.pane.ShowHelp(help);
        ASSERT_TRUE(view->OnCommand(kCmdUndo));
        paneUi.pane.EndHelp();
        EXPECT_EQ(paneUi.pane.Shown(), idle);
        ASSERT_TRUE(view->OnCommand(kCmdRedo));
    }
}

}  // namespace
