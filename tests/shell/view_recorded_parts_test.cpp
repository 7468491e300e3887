// Every way a part comes into a design or leaves it is recorded: the
// document is marked, one Undo takes exactly that action back (the design
// as its file would hold it is what it was before) and Redo brings it back.
// A paste and a turn after it are two steps. A drag released outside the
// window that moved nothing records nothing. A Flash viewer whose movie
// was chosen looks held (no movie over the sheet, the status bar says how
// to put it down) until a click puts it into the design.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/open_file_dialog.h"
#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "core/design_services.h"
#include "core/part_geometry.h"
#include "core/terminal.h"
#include "core/wire_net.h"
#include "instruments/probe.h"
#include "platform/archive.h"
#include "platform/string_table.h"
#include "shell/view_commands.h"
#include "shell/vexo_view.h"
#include "swf/viewer/flash_control.h"
#include "swf/viewer/flash_viewer.h"
#include "text/question_dialogs.h"
#include "text/text_label.h"
#include "view_editing_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCmdResistor = 32769;
constexpr int kCmdPicture = 33521;
constexpr int kCmdTextBox = 33522;
constexpr int kCmdViewer = 33524;

// The question dialog answered OK with the box made a question box, as
// a user ticks it: the text box takes an answer field.
bool AnswerAsQuestionBox(CQuestionDlg& dlg) {
    dlg.mode = kFeedbackQuestionBox;
    dlg.questionNumber = 1;
    dlg.correctText = "42";
    return true;
}

// Two saved forms are alike; where they differ, the message says where.
::testing::AssertionResult Alike(const std::string& a, const std::string& b) {
    if (a == b) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return ::testing::AssertionFailure() << "they differ from byte " << at / 2 << " of " << a.size() / 2 << " and "
                                         << b.size() / 2 << ": " << a.substr(at & ~size_t(1), 24) << " / "
                                         << b.substr(at & ~size_t(1), 24);
}

class RecordedPartsTest : public shelltest::ViewEditingFixture {
protected:
    void SetUp() override {
        ViewEditingFixture::SetUp();
        hooks = GetDesignServiceHooks();
        questionHooks = GetQuestionDialogHooks();
        GetDesignServiceHooks().chooseFile = &ChooseFileThroughDialog;
        GetQuestionDialogHooks().runQuestionDlg = &AnswerAsQuestionBox;
        char pattern[] = "/tmp/vexo-recorded-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        GetDesignServiceHooks() = hooks;
        GetQuestionDialogHooks() = questionHooks;
        ViewEditingFixture::TearDown();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The design as its file would hold it (the selection left out), as
    // text: equal designs give equal texts, and a difference shows where.
    // The run's own state (a step asked for, recording, the buzzer) is
    // left out too: it comes and goes as the design runs.
    std::string SavedForm() {
        std::string text;
        for (uint8_t b : SavedBytes()) text += fmt::format("{:02x}", b);
        return text;
    }
    // The design saved and opened again: unmodified, nothing to undo.
    void Reopen() {
        const std::string path = (dir / "base.wzn").string();
        ASSERT_TRUE(doc.OnSaveDocument(path));
        ASSERT_TRUE(doc.OnOpenDocument(path));
        view->OnUpdate(1);
        view->ScrollToPosition(CPoint(0, 0));  // an opened design is shown from its parts
        ASSERT_FALSE(doc.IsModified());
        ASSERT_EQ(Enabled(kCmdUndo), 0);
    }
    CComponent* FirstComponent() {
        for (CPart* p = Design()->GetGroup(kGroupComponents)->firstChild; p; p = p->next)
            if (auto* c = dynamic_cast<CComponent*>(p)) return c;
        return nullptr;
    }
    CPart* Held(int id) {
        EXPECT_TRUE(view->OnCommand(id));
        return view->GetHeldNewPart();
    }
    std::string Status() { return ui.status.empty() ? std::string() : ui.status.back(); }
    // Carries the held part so that its point `from` comes onto `to`, and
    // clicks there.
    void PutDown(CPoint from, CPoint to) {
        const CPoint at = Ctx().drag.lastPoint + CSize(to.x - from.x, to.y - from.y);
        Move(at);
        Click(at);
    }
    // Paste with the pointer at `at`; the pasted parts follow it a little
    // and a click puts them down.
    void PasteAt(CPoint at) {
        window.pointer = Dev(at);
        ASSERT_TRUE(view->OnCommand(kCmdPaste));
        ASSERT_TRUE(view->IsPlacingNewPart());
        Move(at + CSize(8, 8));
        Click(at + CSize(8, 8));
        EXPECT_FALSE(view->IsPlacingNewPart());
    }
    // The document is marked, one Undo gives the design `before` and Redo
    // `after` again.
    void ExpectOneStep(const std::string& before, const std::string& after) {
        EXPECT_TRUE(doc.IsModified()) << "the tab shows no \"*\"";
        ASSERT_EQ(Enabled(kCmdUndo), 1);
        ASSERT_TRUE(view->OnCommand(kCmdUndo));
        EXPECT_TRUE(Alike(SavedForm(), before)) << "one Undo is not the design before the action";
        ASSERT_EQ(Enabled(kCmdRedo), 1);
        ASSERT_TRUE(view->OnCommand(kCmdRedo));
        EXPECT_TRUE(Alike(SavedForm(), after)) << "Redo is not the design after the action";
    }
    void SelectOnly(CPart* part) {
        view->DeselectAll(true, false);
        Click(part->bounds.CenterPoint());
    }
    // A 24-bit bitmap of the repository.
    static std::string TestPicture() { return std::string(VEXO_SOURCE_DIR) + "/fuzz/corpus/bitmap/bits24.bmp"; }

    DesignServiceHooks hooks;
    QuestionDialogHooks questionHooks;
    fs::path dir;
};

struct Way {
    const char* what;
    // Readies what the action needs after the design (one resistor) was
    // saved and opened again; may be empty.
    std::function<void()> ready;
    std::function<void()> act;
};

class RecordedWaysTest : public RecordedPartsTest {
protected:
    std::vector<Way> Ways();
    // A fresh design of one resistor, saved and opened again, readied for
    // the way as it was opened.
    void ReadyFor(const Way& way) {
        TearDown();
        SetUp();
        ASSERT_NE(AddByCommand<CComponent>(kCmdResistor, CPoint(400, 304)), nullptr);
        Reopen();
        if (way.ready) way.ready();
        if (doc.HasUnsavedChange()) Reopen();  // what was readied is the design as opened
    }
};

std::vector<Way> RecordedWaysTest::Ways() {
    return {
        {"Insert > resistor (the Parts page sends the same command), put down by a click", nullptr,
         [this] { ASSERT_NE(AddByCommand<CComponent>(kCmdResistor, CPoint(160, 480)), nullptr); }},
        {"a probe put on the resistor", nullptr,
         [this] {
             CPart* probe = Held(kCmdProbe);
             ASSERT_NE(probe, nullptr);
             const CPoint tip(probe->bounds.left - 1, probe->bounds.bottom);
             PutDown(tip, SnapPointToGrid(FirstComponent()->bounds.CenterPoint(), Design()));
             ASSERT_TRUE(Design()->ContainsPart(probe));
         }},
        {"a picture chosen in the file chooser", nullptr,
         [this] {
             ui.fileChoices = {TestPicture()};
             CPart* picture = Held(kCmdPicture);
             ASSERT_NE(picture, nullptr) << (ui.messages.empty() ? std::string() : ui.messages.back());
             PutDown(picture->bounds.TopLeft(), CPoint(160, 480));
             ASSERT_TRUE(Design()->ContainsPart(picture));
         }},
        {"a Flash viewer whose movie is chosen", nullptr,
         [this] {
             ui.fileChoices = {std::string(VEXO_SOURCE_DIR) + "/examples/flash-viewer.swf"};
             CPart* viewer = Held(kCmdViewer);
             ASSERT_NE(viewer, nullptr);
             PutDown(viewer->bounds.TopLeft(), CPoint(16, 560));
             ASSERT_TRUE(Design()->ContainsPart(viewer));
         }},
        {"a text box", nullptr,
         [this] { ASSERT_NE(AddByCommand<CTextLabel>(kCmdTextBox, CPoint(160, 480)), nullptr); }},
        {"a text box given an answer field by its question dialog",
         [this] { ASSERT_NE(AddByCommand<CTextLabel>(kCmdTextBox, CPoint(160, 480)), nullptr); },
         [this] {
             CTextLabel* box = nullptr;
             CPartIterator it(Design());
             while (CPart* p = it.Next())
                 if (auto* label = dynamic_cast<CTextLabel*>(p)) box = label;
             ASSERT_NE(box, nullptr);
             ASSERT_TRUE(box->RunOptionsDialog());
             ASSERT_NE(box->GetAnswerRecord(), nullptr);
         }},
        {"Ctrl+C, Ctrl+V and a click",
         [this] {
             SelectOnly(FirstComponent());
             ASSERT_TRUE(view->OnCommand(kCmdCopy));
         },
         [this] { PasteAt(CPoint(160, 480)); }},
        {"a duplicate of everything: Select All, Copy, Paste and a click",
         [this] {
             ASSERT_NE(AddByCommand<CComponent>(kCmdResistor, CPoint(160, 160)), nullptr);
             ASSERT_TRUE(view->OnCommand(kCmdSelectAll));
             ASSERT_TRUE(view->OnCommand(kCmdCopy));
         },
         [this] { PasteAt(CPoint(160, 640)); }},
        {"a module inserted from a design file", nullptr,
         [this] {
             window.pointer = Dev(CPoint(160, 480));
             view->AddModuleFromFile((dir / "base.wzn").string());
             ASSERT_TRUE(view->IsPlacingNewPart());
             Move(CPoint(168, 488));
             Click(CPoint(168, 488));
         }},
        {"Delete of the selected resistor", [this] { SelectOnly(FirstComponent()); },
         [this] { ASSERT_TRUE(view->OnCommand(kCmdDelete)); }},
        {"Cut of the selected resistor", [this] { SelectOnly(FirstComponent()); },
         [this] { ASSERT_TRUE(view->OnCommand(kCmdCut)); }},
        {"the delete tool drawn over the resistor", [this] { view->DeselectAll(true, false); },
         [this] {
             const CPoint at = FirstComponent()->bounds.CenterPoint();
             ASSERT_TRUE(view->OnCommand(kCmdDelete));
             Press(at);
             Move(at + CSize(1, 0));
             Release(at + CSize(1, 0));
         }},
    };
}

TEST_F(RecordedWaysTest, EveryWayInOrOutIsOneStepUndoneAndRedone) {
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.what);
        ReadyFor(way);
        ASSERT_FALSE(HasFatalFailure());
        const std::string before = SavedForm();
        ASSERT_FALSE(doc.HasUnsavedChange());
        way.act();
        const std::string after = SavedForm();
        ASSERT_FALSE(Alike(after, before)) << "the action changed nothing";
        EXPECT_EQ(Design()->GetFlags() & kEditSuspends, 0u) << "the edit is still open";
        ExpectOneStep(before, after);
    }
}

// Whatever way parts come in or go, and through Undo, Redo, a wire given up
// with Escape, another part inserted and a save and reopen after it, each
// net keeps one number of its own, below the node counter: a number is
// handed out once.
TEST_F(RecordedWaysTest, EveryWayLeavesEachNetANumberOfItsOwn) {
    const auto expectSound = [this](const char* when) {
        EXPECT_FALSE(RenumberNetsIfInconsistent(*Design())) << when << ": two nets share a number, or a net has two";
    };
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.what);
        ReadyFor(way);
        ASSERT_FALSE(HasFatalFailure());
        way.act();
        expectSound("after the action");
        ASSERT_TRUE(view->OnCommand(kCmdUndo));
        expectSound("after Undo");
        ASSERT_TRUE(view->OnCommand(kCmdRedo));
        expectSound("after Redo");
        // From each part's first terminal a wire into free space, given up.
        std::vector<CComponent*> parts;
        for (CPart* p = Design()->GetGroup(kGroupComponents)->firstChild; p; p = p->next)
            if (auto* c = dynamic_cast<CComponent*>(p); c && c->GetTerminalCount() > 0) parts.push_back(c);
        for (CComponent* c : parts) {
            view->DeselectAll(true, false);
            const CPoint end = c->Terminals()[0]->GetFarEnd();
            const CPoint out(end.x - 48, end.y);
            Press(end);
            Move(out);
            Release(out);
            EXPECT_TRUE(view->OnCommand(kCmdCancel));
            expectSound("after a wire given up");
        }
        ASSERT_NE(AddByCommand<CComponent>(kCmdResistor, CPoint(640, 160)), nullptr);
        expectSound("after one more resistor");
        Reopen();
        expectSound("saved and opened again");
    }
}

// After a paste, a turn of the pasted part is a step of its own: Undo takes
// back the turn alone, Redo brings it back, and Undo after that again the
// turn, never the paste with it.
TEST_F(RecordedPartsTest, APasteThenATurnAreTwoSteps) {
    ASSERT_NE(AddByCommand<CComponent>(kCmdResistor, CPoint(400, 304)), nullptr);
    Reopen();
    CComponent* original = FirstComponent();
    SelectOnly(original);
    ASSERT_TRUE(view->OnCommand(kCmdCopy));
    const std::string unpasted = SavedForm();
    PasteAt(CPoint(160, 480));
    const std::string pasted = SavedForm();
    ASSERT_FALSE(Alike(pasted, unpasted));
    ASSERT_TRUE(doc.IsModified());
    CComponent* copy = nullptr;
    for (CPart* p = Design()->GetGroup(kGroupComponents)->firstChild; p; p = p->next)
        if (p != original) copy = dynamic_cast<CComponent*>(p);
    ASSERT_NE(copy, nullptr);
    const int turnedFrom = copy->GetEffectiveOrientation();
    copy->RotateByStep(1);  // the page's turn button
    ASSERT_NE(copy->GetEffectiveOrientation(), turnedFrom);
    const std::string turned = SavedForm();
    ASSERT_FALSE(Alike(turned, pasted));

    ASSERT_TRUE(view->OnCommand(kCmdUndo));
    EXPECT_TRUE(Alike(SavedForm(), pasted)) << "Undo took back more than the turn";
    EXPECT_EQ(Enabled(kCmdUndo), 0);
    ASSERT_TRUE(view->OnCommand(kCmdRedo));
    EXPECT_TRUE(Alike(SavedForm(), turned)) << "Redo did not bring the turn back";
    ASSERT_TRUE(view->OnCommand(kCmdUndo));
    EXPECT_TRUE(Alike(SavedForm(), pasted));
}

// A change made on a page while a new part or a paste follows the pointer
// is taken in by the step that puts it down: committed as the parts landed,
// it recorded the design half way, the landing's own step came after it,
// and Undo went back to the half-way design with the new part still there.
// One Undo now takes both back; Redo brings both.
TEST_F(RecordedPartsTest, APageChangeWhileAPartFollowsThePointerIsInTheStepThatPutsItDown) {
    struct Way {
        const char* what;
        std::function<void()> take;  // the part or the paste follows the pointer
        std::function<void()> putDown;
    };
    const CPoint to(160, 480);
    const Way ways[] = {
        {"a new resistor", [this] { ASSERT_NE(Held(kCmdResistor), nullptr); },
         [this, to] {
             CPart* held = view->GetHeldNewPart();
             ASSERT_NE(held, nullptr);
             PutDown(held->bounds.TopLeft(), to);
             EXPECT_TRUE(Design()->ContainsPart(held));
         }},
        {"a paste",
         [this, to] {
             SelectOnly(FirstComponent());
             ASSERT_TRUE(view->OnCommand(kCmdCopy));
             window.pointer = Dev(to);
             ASSERT_TRUE(view->OnCommand(kCmdPaste));
             ASSERT_TRUE(view->IsPlacingNewPart());
         },
         [this, to] {
             Move(to + CSize(8, 8));
             Click(to + CSize(8, 8));
             EXPECT_FALSE(view->IsPlacingNewPart());
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        TearDown();
        SetUp();
        ASSERT_NE(AddByCommand<CComponent>(kCmdResistor, CPoint(400, 304)), nullptr);
        Reopen();
        const std::string before = SavedForm();
        way.take();
        ASSERT_NE(Design()->GetFlags() & kEditSuspends, 0u);
        // The design's page (still shown) changes a stored length.
        Design()->soundSampleLength += 100;
        Design()->MarkPendingChange();
        way.putDown();
        const std::string after = SavedForm();
        ASSERT_FALSE(Alike(after, before));
        ExpectOneStep(before, after);
    }
}

// A change still pending from before a part is lifted is a step of its
// own: Undo after the drag takes back the drag alone.
TEST_F(RecordedPartsTest, APageChangeBeforeADragIsAStepOfItsOwn) {
    ASSERT_NE(AddByCommand<CComponent>(kCmdResistor, CPoint(400, 304)), nullptr);
    Reopen();
    Design()->soundSampleLength += 100;
    Design()->MarkPendingChange();
    const std::string changed = SavedForm();
    CComponent* part = FirstComponent();
    const CPoint from = part->bounds.CenterPoint();
    Press(from);
    Move(from + CSize(32, 48));
    Release(from + CSize(32, 48));
    const std::string dragged = SavedForm();
    ASSERT_FALSE(Alike(dragged, changed)) << "the drag moved nothing";
    ASSERT_TRUE(view->OnCommand(kCmdUndo));
    EXPECT_TRUE(Alike(SavedForm(), changed)) << "Undo took back more, or less, than the drag";
}

// Pasted parts given up with Escape leave the design as it was: nothing
// marked, nothing to undo, the run going again.
TEST_F(RecordedPartsTest, APasteGivenUpWithEscapeRecordsNothing) {
    ASSERT_NE(AddByCommand<CComponent>(kCmdResistor, CPoint(400, 304)), nullptr);
    Reopen();
    SelectOnly(FirstComponent());
    ASSERT_TRUE(view->OnCommand(kCmdCopy));
    const std::string before = SavedForm();
    window.pointer = Dev(CPoint(160, 480));
    ASSERT_TRUE(view->OnCommand(kCmdPaste));
    EXPECT_EQ(Status(), LoadStringResource(kIdsPlaceHint));
    ASSERT_TRUE(view->OnCommand(kCmdCancel));
    EXPECT_FALSE(view->IsPlacingNewPart());
    EXPECT_TRUE(Alike(SavedForm(), before));
    EXPECT_FALSE(doc.HasUnsavedChange());
    EXPECT_EQ(Enabled(kCmdUndo), 0);
    EXPECT_EQ(Design()->GetFlags() & kEditSuspends, 0u);
    // A new part started while the paste is held takes its place alike.
    ASSERT_TRUE(view->OnCommand(kCmdPaste));
    ASSERT_NE(Held(kCmdResistor), nullptr);
    ASSERT_NE(view->GetSelection(), nullptr);
    EXPECT_TRUE(view->GetSelection()->IsSelectionHolder()) << "the pasted parts are still held";
    ASSERT_TRUE(view->OnCommand(kCmdCancel));
    EXPECT_TRUE(Alike(SavedForm(), before));
    EXPECT_FALSE(doc.HasUnsavedChange());
    EXPECT_EQ(Design()->GetFlags() & kEditSuspends, 0u);
}

// Paste while the delete tool is armed (Delete with nothing selected): the
// paste ends the tool, and the pasted copy, value label and all, follows
// the pointer and is put down by a click as any paste is: one step.
TEST_F(RecordedPartsTest, APasteEndsTheArmedDeleteTool) {
    ASSERT_NE(AddByCommand<CComponent>(kCmdResistor, CPoint(400, 304)), nullptr);
    Reopen();
    SelectOnly(FirstComponent());
    ASSERT_TRUE(view->OnCommand(kCmdCopy));
    view->DeselectAll(true, false);
    const std::string before = SavedForm();
    ASSERT_TRUE(view->OnCommand(kCmdDelete));
    ASSERT_EQ(view->GetToolMode(), 1) << "Delete with nothing selected arms the tool";
    window.pointer = Dev(CPoint(160, 480));
    ASSERT_TRUE(view->OnCommand(kCmdPaste));
    EXPECT_EQ(view->GetToolMode(), 0);
    ASSERT_TRUE(view->IsPlacingNewPart());
    Move(CPoint(168, 488));
    view->Paint();
    ASSERT_TRUE(view->IsPlacingNewPart()) << "the pasted copy still follows the pointer";
    Click(CPoint(168, 488));
    view->Paint();
    EXPECT_FALSE(view->IsPlacingNewPart());
    EXPECT_EQ(ComponentCount(), 2);
    EXPECT_TRUE(doc.HasUnsavedChange());
    ASSERT_EQ(Enabled(kCmdUndo), 1);
    ASSERT_TRUE(view->OnCommand(kCmdUndo));
    EXPECT_TRUE(Alike(SavedForm(), before));
    // A new part started while the tool is armed ends it alike.
    view->DeselectAll(true, false);
    ASSERT_TRUE(view->OnCommand(kCmdDelete));
    ASSERT_EQ(view->GetToolMode(), 1);
    CPart* held = Held(kCmdResistor);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(view->GetToolMode(), 0);
    PutDown(held->bounds.TopLeft(), CPoint(160, 480));
    view->Paint();
    EXPECT_FALSE(view->IsPlacingNewPart());
    EXPECT_EQ(ComponentCount(), 2);
    EXPECT_TRUE(Design()->ContainsPart(held));
}

// A part dragged off the window and let go there goes back where it was:
// the design is as its file holds it, the tab shows no "*" and Undo stays
// grey. Alone, and with a wire to another part.
TEST_F(RecordedPartsTest, ADragReleasedOutsideTheWindowThatMovesNothingRecordsNothing) {
    for (const bool wired : {false, true}) {
        SCOPED_TRACE(wired ? "wired" : "alone");
        TearDown();
        SetUp();
        CComponent* part = AddByCommand<CComponent>(kCmdResistor, CPoint(400, 304));
        ASSERT_NE(part, nullptr);
        if (wired) {
            // A second resistor beside it, their lower ends joined by a wire.
            CComponent* other = AddByCommand<CComponent>(kCmdResistor, CPoint(560, 304));
            ASSERT_NE(other, nullptr);
            const auto lower = [](CComponent* c) {
                CPoint end = c->Terminals().front()->GetFarEnd();
                for (CTerminal* t : c->Terminals())
                    if (t->GetFarEnd().y > end.y) end = t->GetFarEnd();
                return end;
            };
            const int wires = WireCount();
            Connect(lower(part), lower(other), lower(part).y + 48);
            ASSERT_GT(WireCount(), wires);
        }
        Reopen();
        part = FirstComponent();
        const std::string before = SavedForm();
        const CPoint at = part->bounds.CenterPoint();
        Press(at);
        // Out past the window's left edge, in steps, and let go there.
        for (int x = at.x - 64; x > -96; x -= 64) Move(CPoint(x, at.y));
        Release(CPoint(-96, at.y));
        EXPECT_FALSE(window.HasCapture());
        EXPECT_TRUE(Alike(SavedForm(), before)) << "the part did not go back as it was";
        EXPECT_FALSE(doc.HasUnsavedChange());
        EXPECT_EQ(Enabled(kCmdUndo), 0);
        EXPECT_EQ(Design()->GetFlags() & kEditSuspends, 0u);
    }
}

// The Flash viewer: from the moment the chooser closes it follows the
// pointer out of the design, its player window hidden (a movie over the
// sheet would look placed and take the click) and the status bar saying
// how to put it down; the click puts it into the design, where it plays,
// and records it.
TEST_F(RecordedPartsTest, AViewerLooksHeldUntilAClickPutsItIntoTheDesign) {
    ui.fileChoices = {std::string(VEXO_SOURCE_DIR) + "/examples/flash-viewer.swf"};
    auto* viewer = dynamic_cast<CFlashViewer*>(Held(kCmdViewer));
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->GetHostWindow(), nullptr);
    auto* player = dynamic_cast<HeadlessPlayerWindow*>(viewer->GetHostWindow()->Window());
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(Design()->ContainsPart(viewer));
    EXPECT_FALSE(player->IsVisible()) << "the movie plays over the sheet while the viewer is held";
    EXPECT_TRUE(player->host.timers.empty()) << "the movie runs while the viewer is held";
    EXPECT_EQ(Status(), LoadStringResource(kIdsPlaceHint));
    EXPECT_TRUE(window.HasCapture());
    const CPoint was = viewer->bounds.TopLeft();
    const CPoint pointer = Ctx().drag.lastPoint + CSize(48, 32);
    Move(pointer);
    EXPECT_EQ(viewer->bounds.TopLeft(), was + CSize(48, 32)) << "it does not follow the pointer";
    EXPECT_FALSE(player->IsVisible());
    EXPECT_FALSE(doc.HasUnsavedChange());

    Click(pointer);
    ASSERT_TRUE(Design()->ContainsPart(viewer));
    EXPECT_TRUE(player->IsVisible());
    EXPECT_FALSE(player->host.timers.empty());
    EXPECT_TRUE(viewer->GetControl()->Player().Playing());
    EXPECT_NE(Status(), LoadStringResource(kIdsPlaceHint));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(Enabled(kCmdUndo), 1);

    // A copy of it, pasted, looks held alike until it is put down.
    SelectOnly(viewer);
    ASSERT_TRUE(view->OnCommand(kCmdCopy));
    window.pointer = Dev(CPoint(16, 640));
    ASSERT_TRUE(view->OnCommand(kCmdPaste));
    CCircuit* holder = view->GetSelection();
    ASSERT_NE(holder, nullptr);
    auto* pasted = dynamic_cast<CFlashViewer*>(holder->GetFirstPart());
    ASSERT_NE(pasted, nullptr);
    auto* pastedPlayer = dynamic_cast<HeadlessPlayerWindow*>(pasted->GetHostWindow()->Window());
    ASSERT_NE(pastedPlayer, nullptr);
    EXPECT_FALSE(pastedPlayer->IsVisible()) << "the pasted viewer plays over the sheet while it is held";
    EXPECT_EQ(Status(), LoadStringResource(kIdsPlaceHint));
    Move(CPoint(24, 648));
    Click(CPoint(24, 648));
    ASSERT_TRUE(Design()->ContainsPart(pasted));
    EXPECT_TRUE(pastedPlayer->IsVisible());
}

}  // namespace
