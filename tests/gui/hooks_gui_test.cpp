// What the desktop installs at its start for the design side, and what the
// design side gets done through it on the desktop: a picture's "close all"
// closes the windows of its question set, a link's "close this file"
// closes the window it leaves, and a movie that quits ends its player
// window.
#include <wx/window.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/design_file.h"
#include "core/design_services.h"
#include "core/part_links.h"
#include "desktop_fixture.h"
#include "gui_harness.h"
#include "instruments/sound_output.h"
#include "shell/vexo_app.h"
#include "shell/view_context.h"
#include "support/swf/action_assembler.h"
#include "support/swf/swf_writer.h"
#include "swf/viewer/flash_control.h"
#include "swf/viewer/flash_viewer.h"
#include "text/picture.h"
#include "text/question_range.h"
#include "text/text_part.h"

namespace {

using namespace gui_desktop;
using gui_harness::Pump;
using gui_harness::WaitUntil;

class HooksGuiTest : public DesktopFixture {
protected:
    bool IsOpen(const CVexoDoc* doc) {
        const std::vector<CVexoDoc*> docs = desktop->App().GetDocuments();
        return std::find(docs.begin(), docs.end(), doc) != docs.end();
    }
    // A design saved to the test's folder: a question set's master, or a
    // follower whose answer file is `answerFile`.
    std::string SaveDesign(const std::string& name, bool follows, const std::string& answerFile) {
        CCircuit made;
        made.InitDefaults();
        made.GetQuestionRange().SetFollower(follows);
        made.GetQuestionRange().SetAnswerFile(answerFile);
        const std::string path = (dir / name).string();
        std::string error;
        EXPECT_TRUE(SaveDesignFile(made, path, &error)) << error;
        return path;
    }
};

TEST_F(HooksGuiTest, EveryEntryTheDesignSideCallsIsInstalledAtStart) {
    const DesignServiceHooks& d = GetDesignServiceHooks();
    const TextPartHooks& t = GetTextPartHooks();
    const struct {
        const char* entry;
        bool installed;
    } rows[] = {
        {"design documentPath", d.documentPath != nullptr},
        {"design closeDocument", d.closeDocument != nullptr},
        {"design invalidateView", d.invalidateView != nullptr},
        {"design openRequest", d.openRequest != nullptr},
        {"design chooseFile", d.chooseFile != nullptr},
        {"design openDocument", d.openDocument != nullptr},
        {"design openDesigns", d.openDesigns != nullptr},
        {"text findView", t.findView != nullptr},
        {"text markModified", t.markModified != nullptr},
        {"text runControl", t.runControl != nullptr},
        {"text refreshPropertyBar", t.refreshPropertyBar != nullptr},
        {"control block isOpen", GetControlBlockHooks().isOpen != nullptr},
        {"scope startSoundCurve", GetSoundScopeHooks().startSoundCurve != nullptr},
    };
    for (const auto& row : rows) EXPECT_TRUE(row.installed) << row.entry;
    // Each view of a document window reaches its own frame.
    ASSERT_TRUE(Open(Example("voltage-divider.wzn")));
    ViewFrameLink* own = frame;
    EXPECT_EQ(frame->GetDesignView()->GetFrameLink(), own);
    EXPECT_EQ(frame->GetBlockView()->GetFrameLink(), own);
}

TEST_F(HooksGuiTest, APicturesCloseAllClosesTheWindowsOfItsQuestionSet) {
    const std::string master = SaveDesign("Master.wzn", false, "");
    const std::string follower = SaveDesign("follower.wzn", true, "Master.wzn");
    const std::string other = SaveDesign("other.wzn", false, "");
    CVexoDoc* m = desktop->App().OpenDocumentFile(master);
    CVexoDoc* f = desktop->App().OpenDocumentFile(follower);
    CVexoDoc* o = desktop->App().OpenDocumentFile(other);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(o, nullptr);
    Pump(300);
    ASSERT_EQ(f->GetDesign()->GetQuestionRange().GetMaster(), &m->GetDesign()->GetQuestionRange());
    // A picture of the follower that closes all, clicked in publishing mode.
    CCircuit* d = f->GetDesign();
    auto* picture = new CPicture;
    picture->SetCircuit(d);
    d->AddChild(picture);
    picture->AttachToCircuit(d);
    picture->bounds = CRect(10, 10, 42, 42);
    picture->options.closeAll = true;
    d->SetFlags2(d->GetFlags2() & ~1u);
    for (CVexoDoc* doc : {m, f, o}) doc->SetModifiedFlag(false);
    picture->OnMouseDown(d, 20, 20);
    picture->OnMouseUp(d, 20, 20);
    EXPECT_TRUE(WaitUntil([&] { return !IsOpen(m) && !IsOpen(f); })) << "the question set's windows stay open";
    // A design outside the set stays.
    EXPECT_TRUE(IsOpen(o));
    EXPECT_EQ(desktop->App().GetDocuments().size(), 1u);
}

TEST_F(HooksGuiTest, ALinksCloseThisFileClosesTheWindowItLeaves) {
    ASSERT_TRUE(Open(Example("voltage-divider.wzn")));
    CVexoDoc* left = frame->GetDocument();
    left->SetModifiedFlag(false);
    CDesignOpenRequest request;
    request.path = Example("red-led.wzn");
    request.closeThisFile = true;
    ViewCtx().link = request;
    view->OpenLink();
    EXPECT_TRUE(WaitUntil([&] { return !IsOpen(left); })) << "the window the link leaves stays open";
    const std::vector<CVexoDoc*> docs = desktop->App().GetDocuments();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0]->GetPathName(), Example("red-led.wzn"));
    // Without "close this file" both stay.
    ASSERT_TRUE(TakeActiveDesign());
    CVexoDoc* second = frame->GetDocument();
    request.path = Example("voltage-divider.wzn");
    request.closeThisFile = false;
    ViewCtx().link = request;
    view->OpenLink();
    WaitUntil([&] { return desktop->App().GetDocuments().size() >= 2; });
    Pump(500);
    EXPECT_TRUE(IsOpen(second));
    EXPECT_EQ(desktop->App().GetDocuments().size(), 2u);
}

TEST_F(HooksGuiTest, AMovieThatQuitsEndsItsPlayerWindowAndTheDesignGoesOn) {
    ASSERT_TRUE(Open(Example("flash-viewer.wzn")));
    Pump(200);
    auto* viewer = FirstOf<CFlashViewer>(design);
    ASSERT_NE(viewer, nullptr);
    IFlashControl* control = viewer->GetControl();
    ASSERT_NE(control, nullptr);
    wxWindow* canvas = frame->GetDesignCanvas();
    ASSERT_NE(PlayerCanvasOf(canvas), nullptr);
    // A movie whose second frame quits, played by the window's own timer.
    swf::gen::MovieWriter movie;
    movie.ShowFrame();
    movie.Tag(swf::gen::kDoAction, swf::gen::ActionAssembler().GetURL("FSCommand:quit", "").Finish());
    movie.ShowFrame();
    const auto bytes = movie.Finish().bytes;
    const std::string path = (dir / "quit.swf").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ASSERT_EQ(control->LoadMovie(path, 0), kControlOk);
    ASSERT_EQ(control->Show(kShowShow), kControlOk);
    EXPECT_TRUE(WaitUntil([&] { return PlayerCanvasOf(canvas) == nullptr; })) << "the player window stays";
    PlayerWindow* window = nullptr;
    EXPECT_EQ(control->GetPlayerWindow(&window), kControlUnexpected);
    // The design and its view go on: a redraw and a step bring no window back.
    view->Redraw(true);
    design->RunControl(CCircuit::kRunStep);
    Pump(300);
    EXPECT_EQ(PlayerCanvasOf(canvas), nullptr);
    EXPECT_TRUE(IsOpen(frame->GetDocument()));
}

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "test_gui_hooks"); }
