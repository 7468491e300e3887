// What the application's set-up installs for the design side, seen from
// what the design side then gets done without a window: a value label
// whose handle moved steps the design once, a pending text change is
// committed when a text's editor opens or closes, and a part's redraw
// request reaches every view of the design's document; a file already open
// is shown, not opened twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/design_services.h"
#include "core/headless_run.h"
#include "platform/services.h"
#include "shell/vexo_app.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/view_window.h"
#include "text/text_part.h"
#include "text/value_label.h"

namespace {

std::string Example(const char* name) { return std::string(VEXO_SOURCE_DIR) + "/examples/" + name; }

// The first part of type T anywhere in the design, children included.
template <class T>
T* FindPart(CPart* root) {
    for (CPart* p = root ? root->firstChild : nullptr; p; p = p->next) {
        if (auto* t = dynamic_cast<T*>(p)) return t;
        if (T* t = FindPart<T>(p)) return t;
    }
    return nullptr;
}

// A window that counts the repaints asked of it.
class CountingWindow : public ViewWindow {
public:
    void Invalidate(const CRect* rect, bool erase) override {
        (void)erase;
        if (!rect) ++wholeRepaints;
    }
    int wholeRepaints = 0;
};

// Document windows as the desktop makes them: a view over its own window,
// registered with its document.
class CountingWindows : public DocumentWindowFactory {
public:
    CVexoView* CreateDocumentWindow(CVexoDoc* document) override {
        windows.push_back(std::make_unique<CountingWindow>());
        views.push_back(std::make_unique<CVexoView>(windows.back().get()));
        CVexoView* view = views.back().get();
        view->SetDocument(document);
        view->BindDesign();
        document->AddView(view);
        return view;
    }
    void ShowDocumentWindow(CVexoDoc* document) override { shown.push_back(document); }
    // The windows close before their documents.
    ~CountingWindows() {
        for (auto& view : views)
            if (CVexoDoc* doc = view->GetDocument()) doc->RemoveView(view.get());
        views.clear();
    }
    std::vector<std::unique_ptr<CountingWindow>> windows;
    std::vector<std::unique_ptr<CVexoView>> views;
    std::vector<CVexoDoc*> shown;
};

class DesktopHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        ResetViewContext();
        GetDesignServiceHooks() = DesignServiceHooks{};
        GetTextPartHooks() = TextPartHooks{};
    }
    void TearDown() override { ResetCoreContext(); }

    ScriptedUiService ui;
    ServiceScope scope{&ui};
    std::ostringstream out, err;
};

TEST_F(DesktopHooksTest, TheApplicationPutsBackTheEntriesItReplaced) {
    auto close = [](CCircuit*) {};
    auto run = [](CCircuit*, int) {};
    GetDesignServiceHooks().closeDocument = close;
    GetTextPartHooks().runControl = run;
    {
        CVexoApp app(out, err);
        EXPECT_NE(GetDesignServiceHooks().closeDocument, +close);
        EXPECT_NE(GetDesignServiceHooks().invalidateView, nullptr);
        EXPECT_NE(GetTextPartHooks().runControl, +run);
        EXPECT_NE(GetTextPartHooks().markModified, nullptr);
    }
    EXPECT_EQ(GetDesignServiceHooks().closeDocument, +close);
    EXPECT_EQ(GetDesignServiceHooks().invalidateView, nullptr);
    EXPECT_EQ(GetTextPartHooks().runControl, +run);
    EXPECT_EQ(GetTextPartHooks().markModified, nullptr);
}

TEST_F(DesktopHooksTest, AValueLabelWhoseHandleMovedStepsTheStoppedDesignOnce) {
    CVexoApp app(out, err);
    CVexoDoc* doc = app.OpenDocumentFile(Example("rc-charging.wzn"));
    ASSERT_NE(doc, nullptr);
    CCircuit* design = doc->GetDesign();
    ASSERT_NE(design, nullptr);
    CValue* label = FindPart<CValue>(design);
    ASSERT_NE(label, nullptr);
    HeadlessRun run(*design);
    // Every accepted step is counted as a recording scope counts it.
    run.GetHost().scopeRecording = true;
    ASSERT_EQ(run.Run(2), 2);
    design->RunControl(CCircuit::kRunStop);
    const int before = design->timeCounter;
    label->SetControlState(nullptr, 4);
    EXPECT_EQ(design->timeCounter, before + 1);
    // While the step timer runs the timer steps, not the handle.
    design->RunControl(CCircuit::kRunStart);
    const int running = design->timeCounter;
    label->SetControlState(nullptr, 6);
    EXPECT_EQ(design->timeCounter, running);
}

TEST_F(DesktopHooksTest, APendingTextChangeIsCommittedWhenAnEditorOpensOrCloses) {
    CVexoApp app(out, err);
    CVexoDoc* doc = app.OpenDocumentFile(Example("text-and-values.wzn"));
    ASSERT_NE(doc, nullptr);
    CCircuit* design = doc->GetDesign();
    CText* text = FindPart<CText>(design);
    ASSERT_NE(text, nullptr);
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "opening" : "closing");
        doc->SetModifiedFlag(false);
        design->pendingChange = 1;
        text->EditInPlace(open);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(design->pendingChange, 0);
        text->EditInPlace(false);
    }
    // Nothing pending: the document stays as it is.
    doc->SetModifiedFlag(false);
    text->EditInPlace(false);
    EXPECT_FALSE(doc->IsModified());
}

// Two designs opened in windows of their own.
struct TwoOpenDesigns {
    TwoOpenDesigns(std::ostream& out, std::ostream& err) : app(out, err) {
        app.SetWindowFactory(&windows);
        first = app.OpenDocumentFile(Example("voltage-divider.wzn"));
        second = app.OpenDocumentFile(Example("text-and-values.wzn"));
    }
    CVexoApp app;
    CountingWindows windows;
    CVexoDoc* first = nullptr;
    CVexoDoc* second = nullptr;
};

TEST_F(DesktopHooksTest, ARedrawRequestRepaintsEveryViewOfTheDesignsDocumentAndNoOther) {
    TwoOpenDesigns open(out, err);
    auto& [app, windows, first, second] = open;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(windows.windows.size(), 2u);
    const int firstBefore = windows.windows[0]->wholeRepaints;
    const int secondBefore = windows.windows[1]->wholeRepaints;
    InvalidateDesignView(second->GetDesign());
    EXPECT_EQ(windows.windows[0]->wholeRepaints, firstBefore);
    EXPECT_GT(windows.windows[1]->wholeRepaints, secondBefore);
    InvalidateDesignView(nullptr);
}

// A file already open is shown again, not read into a second window: two
// windows of one file, both changed, each saved over the other's changes
// (Save All kept only the one saved last).
TEST_F(DesktopHooksTest, OpeningAFileAlreadyOpenShowsItsWindow) {
    TwoOpenDesigns open(out, err);
    auto& [app, windows, first, second] = open;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->SetModifiedFlag(true);
    // Named another way, it is the same file.
    const std::string again = std::string(VEXO_SOURCE_DIR) + "/examples/../examples/./voltage-divider.wzn";
    EXPECT_EQ(app.OpenDocumentFile(again), first);
    EXPECT_EQ(windows.windows.size(), 2u);
    ASSERT_EQ(windows.shown.size(), 1u);
    EXPECT_EQ(windows.shown[0], first);
    EXPECT_TRUE(first->IsModified()) << "the changes of the open window were read over";
    // Another file of the same name elsewhere is another design.
    const std::string copy = testing::TempDir() + "voltage-divider.wzn";
    std::filesystem::copy_file(Example("voltage-divider.wzn"), copy, std::filesystem::copy_options::overwrite_existing);
    CVexoDoc* third = app.OpenDocumentFile(copy);
    EXPECT_NE(third, nullptr);
    EXPECT_NE(third, first);
    EXPECT_EQ(windows.windows.size(), 3u);
}

}  // namespace
