// Every edit the user makes is recorded: through a part's page on the bar,
// a dialog or the sheet, the document shows it as unsaved at once, the
// next commit point turns it into one undo step and a modified document,
// and what an earlier undo left to redo is gone. Undo and redo leave the
// document modified exactly when the design differs from its file. The
// side pane follows the document that is shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/vexo_doc.h"
#include "platform/numbers/typed_entry.h"
#include "shell/view_dialogs.h"
#include "shell/view_editing_fixture.h"
#include "support/core/fake_property_page.h"
#include "support/shell/plain_editor_window.h"
#include "text/rtf/text_editor_host.h"
#include "ui/property_protocol.h"

namespace pp = property_protocol;

namespace {

using PagePart = CTestConductance;

// The bar over a page with one number box, the part's conductance.
class Bar : public pp::PropertyBarPage {
public:
    Bar(PagePart* part, CCircuit* design) : part_(part), design_(design) {}
    PropertyPageHost* Page() override { return &page; }
    void ExchangeAll(bool save) override {
        page.saving = save;
        pp::ExchangeScope scope;
        page.ExchangeDouble(40011, part_->conductance);
    }
    void InvalidateControl(int) override {}
    void RefreshShownPart() override {}
    CCircuit* EditedDesign() override { return design_; }
    FakePropertyPage page;

private:
    PagePart* part_;
    CCircuit* design_;
};

// The main frame as the views see it: which part the bar shows, and for
// which view.
struct Frame : MainFrameLink {
    void ShowPartProperties(CPart* p, CDocumentView* v) override {
        part = p;
        view = v;
        ++shows;
    }
    CPart* GetShownPart() override { return part; }
    CCircuit* GetShownDesign() override { return part ? design : nullptr; }
    CPart* part = nullptr;
    CDocumentView* view = nullptr;
    CCircuit* design = nullptr;
    int shows = 0;
};

struct UnitsDialog : ViewDialogs {
    bool EditUnits(CCircuit& design) override {
        design.SetTitle("in volts");
        return true;
    }
};

class RecordedEditsTest : public shelltest::ViewEditingFixture {
protected:
    void SetUp() override {
        ViewEditingFixture::SetUp();
        previousFrame_ = SetMainFrameLink(&frame);
    }
    void TearDown() override {
        SetMainFrameLink(previousFrame_);
        ViewEditingFixture::TearDown();
    }
    PagePart* AddPagePart(CPoint at) { return AddPart(at); }
    PagePart* FirstPart() {
        CPart* p = Design()->GetGroup(kGroupComponents)->firstChild;
        return static_cast<PagePart*>(p);
    }
    // What the edits change: the part's value, turn and place, the
    // design's title.
    std::string State() {
        PagePart* p = FirstPart();
        return std::to_string(p->conductance) + " turn " + std::to_string(p->GetEffectiveOrientation()) + " at " +
               std::to_string(p->bounds.left) + "," + std::to_string(p->bounds.top) + " title " + Design()->GetTitle();
    }
    // The bar shows the part as a click on it would.
    void ShowOnBar(CPart* part) {
        frame.part = part;
        frame.design = Design();
    }

    Frame frame;
    MainFrameLink* previousFrame_ = nullptr;
};

TEST_F(RecordedEditsTest, EveryEditIsOneUndoStepOnAModifiedDocumentAndEndsRedo) {
    UnitsDialog dialogs;
    struct Case {
        const char* what;
        std::function<void(PagePart*)> edit;
    };
    const Case cases[] = {
        {"a value typed on the part's page",
         [this](PagePart* part) {
             Bar bar(part, Design());
             bar.page.Type(40011, "0.25");
             ASSERT_TRUE(pp::DispatchCommand(part, bar, 40011));
             EXPECT_EQ(part->conductance, 0.25);
         }},
        {"the page's rotate button",
         [this](PagePart* part) {
             Bar bar(part, Design());
             ASSERT_TRUE(pp::DispatchCommand(part, bar, pp::kRotateClockwise));
         }},
        {"the units dialog", [this](PagePart*) { ASSERT_TRUE(view->OnCommand(kCmdEditUnits)); }},
        {"a drag on the sheet",
         [this](PagePart* part) {
             const CPoint at = part->bounds.CenterPoint();
             Press(at);
             Move(at + CSize(20, 0));
             Move(at + CSize(40, 0));
             Release(at + CSize(40, 0));
         }},
    };
    ViewDialogs* previousDialogs = SetViewDialogs(&dialogs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Something to redo: a committed change, undone.
        AddPagePart(CPoint(200, 200));
        Design()->SetModifiedAndSnapshot();
        FirstPart()->conductance = 3.0;
        Design()->SetModifiedAndSnapshot();
        ASSERT_TRUE(view->OnCommand(kCmdUndo));
        ASSERT_EQ(Enabled(kCmdRedo), 1);
        PagePart* part = FirstPart();
        ShowOnBar(part);
        doc.SetModifiedFlag(false);
        const std::string before = State();

        c.edit(part);
        // The window shows the change as unsaved at once; it is an edit
        // like any other: nothing undone before it can be redone.
        EXPECT_TRUE(doc.HasUnsavedChange());
        EXPECT_EQ(Enabled(kCmdRedo), 0);
        EXPECT_EQ(Enabled(kCmdUndo), 1);
        const std::string after = State();
        EXPECT_NE(after, before);

        // The bar leaves the part: the change is committed.
        view->ShowPropertiesFor(nullptr, false, true);
        EXPECT_EQ(Design()->pendingChange, 0);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(Enabled(kCmdRedo), 0);

        // One step back is the design before the edit, one forward the edit.
        ASSERT_TRUE(view->OnCommand(kCmdUndo));
        EXPECT_EQ(State(), before);
        EXPECT_EQ(Enabled(kCmdUndo), 0);
        ASSERT_TRUE(view->OnCommand(kCmdRedo));
        EXPECT_EQ(State(), after);
    }
    SetViewDialogs(previousDialogs);
}

// A page command that records its own step (a turn) and whose page then
// stores more (a design setting the page keeps, as a chip's page stores
// the programmer) is one step: Undo takes back both, Redo brings both.
TEST_F(RecordedEditsTest, WhatThePageStoresAfterACommandThatRecordedItsStepIsInThatStep) {
    class SettingBar : public Bar {
    public:
        using Bar::Bar;
        void ExchangeAll(bool save) override {
            Bar::ExchangeAll(save);
            if (save && EditedDesign()->GetTitle() != "set by the page") EditedDesign()->SetTitle("set by the page");
        }
    };
    PagePart* part = AddPagePart(CPoint(200, 200));
    Design()->SetModifiedAndSnapshot();
    const std::string before = State();
    ShowOnBar(part);
    SettingBar bar(part, Design());
    const int commits = Design()->commitCount;
    ASSERT_TRUE(pp::DispatchCommand(part, bar, pp::kRotateClockwise));
    ASSERT_NE(Design()->commitCount, commits);
    const std::string after = State();
    ASSERT_NE(after.find("set by the page"), std::string::npos);
    EXPECT_EQ(Design()->pendingChange, 0);
    frame.part = nullptr;
    ASSERT_TRUE(view->OnCommand(kCmdUndo));
    EXPECT_EQ(State(), before);
    ASSERT_TRUE(view->OnCommand(kCmdRedo));
    EXPECT_EQ(State(), after);
}

// Undo straight after a page edit (the bar still on the part) takes that
// edit back, not the one before it.
TEST_F(RecordedEditsTest, UndoCommitsAPendingEditFirst) {
    PagePart* part = AddPagePart(CPoint(200, 200));
    Design()->SetModifiedAndSnapshot();
    const std::string before = State();
    ShowOnBar(part);
    Bar bar(part, Design());
    bar.page.Type(40011, "0.5");
    ASSERT_TRUE(pp::DispatchCommand(part, bar, 40011));
    ASSERT_EQ(Design()->pendingChange, 1);
    frame.part = nullptr;  // the undo deselects: the bar is gone with the part
    ASSERT_TRUE(view->OnCommand(kCmdUndo));
    EXPECT_EQ(State(), before);
    EXPECT_EQ(FirstPart()->conductance, 1.0);
}

// A page command that changes nothing (a value taken as it stood) records
// nothing: the window is not marked and there is nothing to undo.
TEST_F(RecordedEditsTest, ACommandThatChangesNothingRecordsNothing) {
    PagePart* part = AddPagePart(CPoint(200, 200));
    Design()->SetModifiedAndSnapshot();
    doc.SetModifiedFlag(false);
    Bar bar(part, Design());
    bar.page.Type(40011, "1");
    ASSERT_TRUE(pp::DispatchCommand(part, bar, 40011));
    EXPECT_EQ(Design()->pendingChange, 0);
    EXPECT_FALSE(doc.HasUnsavedChange());
}

// Closing, Exit and reload ask about a page edit as about any change, and
// saving writes it: the file holds the new value.
TEST_F(RecordedEditsTest, APendingEditIsAskedAboutAndSaved) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vexo_recorded_edits";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "divider.wzn").string();
    PagePart* part = AddPagePart(CPoint(200, 200));
    ASSERT_TRUE(doc.OnSaveDocument(path));
    ASSERT_FALSE(doc.HasUnsavedChange());
    ShowOnBar(part);
    Bar bar(part, Design());
    bar.page.Type(40011, "0.125");
    ASSERT_TRUE(pp::DispatchCommand(part, bar, 40011));

    // Cancel keeps the document; the question was asked.
    ui.answers.push_back(MessageAnswer::Cancel);
    EXPECT_FALSE(doc.SaveModified());
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(doc.IsModified());
    // Yes saves it.
    ui.answers.push_back(MessageAnswer::Yes);
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_FALSE(doc.HasUnsavedChange());
    CVexoDoc reread;
    ASSERT_TRUE(reread.OnOpenDocument(path));
    EXPECT_EQ(static_cast<CTestConductance*>(reread.GetDesign()->GetGroup(kGroupComponents)->firstChild)->conductance,
              0.125);
    std::filesystem::remove_all(dir);
}

// Undo and redo leave the document modified exactly when the design then
// differs from its file: undoing back to the saved design needs no save,
// undoing away from it (after a save) must be asked about at exit.
TEST_F(RecordedEditsTest, UndoAndRedoMarkTheDocumentByWhatTheFileHolds) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vexo_recorded_undo";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "d.wzn").string();
    PagePart* part = AddPagePart(CPoint(200, 200));
    Design()->SetModifiedAndSnapshot();
    ASSERT_TRUE(doc.OnSaveDocument(path));  // the file: conductance 1
    part->conductance = 2.0;
    Design()->SetModifiedAndSnapshot();
    ASSERT_TRUE(doc.IsModified());
    const std::string atTwo = State();
    ASSERT_TRUE(view->OnCommand(kCmdUndo));  // back to the file's design
    EXPECT_FALSE(doc.IsModified());
    EXPECT_NE(State(), atTwo);
    ASSERT_TRUE(view->OnCommand(kCmdRedo));  // away from it again
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.OnSaveDocument(path));  // the file: conductance 2
    EXPECT_FALSE(doc.IsModified());
    ASSERT_TRUE(view->OnCommand(kCmdUndo));  // the design differs from the file
    EXPECT_TRUE(doc.IsModified());
    ui.answers.push_back(MessageAnswer::No);
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(ui.messages.size(), 1u);  // asked
    std::filesystem::remove_all(dir);
}

// Switching to another document shows that document's selection, or
// none; an edit left pending on the first document's part is committed to
// that document, never to the one now shown.
TEST_F(RecordedEditsTest, TheSidePaneFollowsTheActiveDocument) {
    PagePart* a = AddPagePart(CPoint(200, 200));
    view->SelectPart(a, true);
    ASSERT_EQ(frame.part, a);
    frame.design = Design();

    shelltest::OtherDesign other;
    CVexoView& otherView = other.view;

    // A value typed on a's page waits to be committed.
    Bar bar(a, Design());
    bar.page.Type(40011, "0.5");
    ASSERT_TRUE(pp::DispatchCommand(a, bar, 40011));
    ASSERT_EQ(Design()->pendingChange, 1);

    otherView.OnActivateView(true, &otherView, view.get());
    EXPECT_EQ(frame.part, nullptr) << "the other document has no selection";
    EXPECT_EQ(frame.view, &otherView);
    EXPECT_EQ(Design()->pendingChange, 0);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(other.doc.HasUnsavedChange());

    view->OnActivateView(true, view.get(), &otherView);
    EXPECT_EQ(frame.part, a) << "back to the first document: its selection again";
    EXPECT_EQ(frame.view, view.get());
}

// Exit (or closing the window) while a value is typed in place takes the
// typed text first, so that the question about saving covers it.
TEST_F(RecordedEditsTest, ATextOpenInThePlaceEditorIsTakenBeforeTheQuestion) {
    using Window = PlainEditorWindow;
    struct Factory : RichTextEditorFactory {
        std::unique_ptr<RichTextEditorWindow> Create(const EditorPlacement&) override {
            auto w = std::make_unique<Window>();
            last = w.get();
            return w;
        }
        Window* last = nullptr;
    } factory;
    // A label whose typed value becomes the design's title when taken.
    struct Label : EditedText {
        void LoadIntoEditor(RichTextEditorWindow& e) override { e.LoadPlainText("10k"); }
        void ReadBackFromEditor(RichTextEditorWindow& e) override { typed = e.GetPlainText(); }
        void OnEditorCommitted() override {
            design->SetTitle(typed);
            design->SetModifiedAndSnapshot();
        }
        CCircuit* design = nullptr;
        std::string typed;
    } label;
    label.design = Design();
    Design()->SetModifiedAndSnapshot();
    doc.SetModifiedFlag(false);
    TextEditorHost& host = GetTextEditorHost();
    host.SetFactory(&factory);
    ASSERT_TRUE(host.Open(label, EditorPlacement{}));
    factory.last->text = "22k";
    ui.answers.push_back(MessageAnswer::No);
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(Design()->GetTitle(), "22k");
    EXPECT_EQ(ui.messages.size(), 1u) << "the taken value is asked about";
    host.Reset();
}

}  // namespace
