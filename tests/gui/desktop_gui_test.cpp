// The desktop program in-process under a virtual display: the main frame,
// a document window, the view's pixels against the headless renderer, a
// click, the indicator panes and the step timer.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/vexo_app.h"
#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/part.h"
#include "shell/command_table.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "gui_harness.h"
#include "shell/wx/desktop.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/vexo_frame.h"
#include "shell/wx/view_canvas.h"

namespace fs = std::filesystem;
using gui_harness::Capture;
using gui_harness::Pump;

namespace {

int Shell(const std::string& command) { return std::system(command.c_str()); }

std::string Example(const char* name) { return std::string(VEXO_SOURCE_DIR) + "/examples/" + name; }

class DesktopGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetViewContext();
        const char* base = std::getenv("VEXO_GUI_TMP");
        dir = fs::path(base ? base : fs::temp_directory_path().string()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir);
        desktop = std::make_unique<CDesktop>(out, err);
        ASSERT_TRUE(desktop->Start({}));
        Pump(200);
    }
    void TearDown() override {
        desktop->Shutdown();
        Pump(50);
        desktop.reset();
    }
    CMainFrame& Main() { return *desktop->MainFrame(); }
    CVexoFrame* Active() { return Main().GetActiveDocumentFrame(); }
    // Opens a design and waits until its window is painted.
    CVexoFrame* Open(const std::string& path) {
        EXPECT_NE(desktop->App().OpenDocumentFile(path), nullptr) << path;
        Pump(400);
        return Active();
    }
    // The design view's pixels as the screen shows them.
    std::string ShootCanvas(const std::string& name) {
        CViewCanvas* canvas = Active()->GetDesignCanvas();
        const wxRect r = canvas->GetScreenRect();
        // GTK draws its scroll bars over the client's right and bottom edges.
        const wxSize client = canvas->wxWindow::GetClientSize() - wxSize(24, 24);
        const std::string shot = (dir / "screen.png").string();
        const std::string out = (dir / name).string();
        EXPECT_EQ(Shell("import -window root " + shot), 0);
        EXPECT_EQ(Shell("convert " + shot + " -crop " + std::to_string(client.x) + "x" + std::to_string(client.y) + "+" +
                      std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage " + out),
                  0);
        return out;
    }

    fs::path dir;
    std::ostringstream out, err;
    std::unique_ptr<CDesktop> desktop;
};

TEST_F(DesktopGuiTest, MainFrameTitleToolbarAndANewDocumentWindow) {
    EXPECT_EQ(Main().GetTitle(), "Quenthrix Corvane");
    wxToolBar* bar = Main().Toolbar();
    ASSERT_NE(bar, nullptr);
    const std::vector<int>& layout = ToolbarLayout();
    ASSERT_EQ(bar->GetToolsCount(), layout.size());
    for (size_t i = 0; i < layout.size(); ++i) {
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
        if (layout[i] == 0) EXPECT_TRUE(tool->IsSeparator()) << i;
        else EXPECT_EQ(FromWxId(tool->GetId()), layout[i]) << i;
    }
    EXPECT_EQ(FromWxId(bar->GetToolByPos(21)->GetId()), kCmdPause);
    EXPECT_EQ(bar->GetToolShortHelp(ToWxId(kCmdPause)), "pause");

    ASSERT_TRUE(Main().RouteCommand(kCmdNew));
    Pump(300);
    CVexoFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Main().Frames().size(), 1u);
    // The design view fills the frame; the block pane is hidden and the
    // bar cannot be dragged.
    const wxSize client = frame->GetClientSize();
    const wxSize view = frame->GetDesignCanvas()->GetSize();
    EXPECT_EQ(view, client);
    EXPECT_GT(view.x, 200);
    EXPECT_FALSE(frame->IsBlockPaneShown());
    EXPECT_FALSE(frame->GetSplitter()->Rows().IsDraggable());
    EXPECT_EQ(ViewCtx().activeView, frame->GetDesignView());
    // The block pane comes and goes with the block contents command.
    ASSERT_TRUE(Main().RouteCommand(kCmdBlockContents));
    Pump(100);
    EXPECT_TRUE(frame->IsBlockPaneShown());
    EXPECT_EQ(frame->GetTitleBar()->GetTitle(), "Block");
    const CRowSplitLayout& rows = frame->GetSplitter()->Rows();
    EXPECT_EQ(rows.RowHeight(0) + rows.RowHeight(1) + 7, view.y - (view.y - 7) % 2);
    ASSERT_TRUE(Main().RouteCommand(kCmdBlockContents));
    Pump(100);
    EXPECT_FALSE(frame->IsBlockPaneShown());
    EXPECT_EQ(frame->GetDesignCanvas()->GetSize().y, rows.RowHeight(0));
}

TEST_F(DesktopGuiTest, TheViewShowsWhatTheRendererDraws) {
    const std::string design = Example("voltage-divider.wzn");
    CVexoFrame* frame = Open(design);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTitle(), "\"Voltage divider\" voltage-divider.wzn");
    const std::string shown = ShootCanvas("view.png");
    const std::string rendered = (dir / "render.png").string();
    ASSERT_EQ(Shell(std::string(VEXO_TOOLS_DIR) + "/vexo-render " + design + " " + rendered + " 2>/dev/null"), 0);
    // The parts' area of both pictures: everything but the white around.
    const std::string a = (dir / "view-trim.png").string(), b = (dir / "render-trim.png").string();
    ASSERT_EQ(Shell("convert " + shown + " -trim +repage " + a), 0);
    ASSERT_EQ(Shell("convert " + rendered + " -trim +repage " + b), 0);
    const std::string size = Capture("identify -format '%wx%h' " + a);
    EXPECT_EQ(size, Capture("identify -format '%wx%h' " + b));
    // The running design draws its current arrows (220, 0, 0) on the leads;
    // the renderer draws the design before its first step. Those pixels are
    // masked in both, everything else must be equal.
    const std::string arrow = "'rgb(220,0,0)'", mark = "'rgb(255,0,255)'";
    const std::string va = (dir / "view-masked.png").string(), vb = (dir / "render-masked.png").string();
    const std::string mask = (dir / "arrows.png").string();
    ASSERT_EQ(Shell("convert " + a + " -fill " + mark + " -opaque " + arrow + " " + va), 0);
    ASSERT_EQ(Shell("convert " + va + " -fill black +opaque " + mark + " -fill white -opaque " + mark + " " + mask), 0);
    ASSERT_EQ(Shell("convert " + b + " -size " + size + " xc:" + mark + " " + mask + " -composite " + vb), 0);
    const int arrows = std::atoi(Capture("convert " + mask + " -format '%[fx:int(w*h*mean+0.5)]' info:").c_str());
    EXPECT_GT(arrows, 20) << "the running design shows its current";
    const std::string diff = Capture("compare -metric AE " + va + " " + vb + " null: 2>&1");
    EXPECT_EQ(diff, "0") << "view " << a << " and render " << b << " differ";
}

TEST_F(DesktopGuiTest, AClickSelectsThePartUnderThePointer) {
    CVexoFrame* frame = Open(Example("voltage-divider.wzn"));
    ASSERT_NE(frame, nullptr);
    CVexoView* view = frame->GetDesignView();
    CCircuit* design = view->GetDesign();
    // The first resistor of the design.
    CPart* resistor = nullptr;
    CPartIterator it(design);
    while (CPart* p = it.Next())
        if (std::string(p->GetRuntimeClass()->m_lpszClassName) == "CResistor") {
            resistor = p;
            break;
        }
    ASSERT_NE(resistor, nullptr);
    bool several = false;
    EXPECT_EQ(view->GetSelectedPart(several), nullptr);
    const CPoint scroll = view->GetDeviceScrollPosition();
    const CPoint centre = resistor->bounds.CenterPoint();
    CViewCanvas* canvas = frame->GetDesignCanvas();
    const wxPoint screen = canvas->ClientToScreen(wxPoint(centre.x - scroll.x, centre.y - scroll.y));
    wxUIActionSimulator sim;
    sim.MouseMove(screen);
    Pump(100);
    sim.MouseClick();
    Pump(200);
    EXPECT_EQ(view->GetSelectedPart(several), resistor);
    EXPECT_FALSE(several);
    // A click on the empty page drops the selection.
    const wxSize size = canvas->wxWindow::GetClientSize();
    sim.MouseMove(canvas->ClientToScreen(wxPoint(size.x * 2 / 3, size.y * 2 / 3)));
    Pump(100);
    sim.MouseClick();
    Pump(200);
    EXPECT_EQ(view->GetSelectedPart(several), nullptr);
}

TEST_F(DesktopGuiTest, RatePaneThenPausedAfterPause) {
    Main().UpdateIndicators();
    EXPECT_EQ(Main().IndicatorText(2), std::string(11, ' '));
    CVexoFrame* frame = Open(Example("voltage-divider.wzn"));
    ASSERT_NE(frame, nullptr);
    CCircuit* design = frame->GetDesignView()->GetDesign();
    Main().UpdateIndicators();
    EXPECT_EQ(Main().IndicatorText(2), "Sample Rate =  20.0Hz") << design->sampleRate;
    ASSERT_TRUE(Main().RouteCommand(kCmdPause));
    Main().UpdateIndicators();
    EXPECT_EQ(Main().IndicatorText(2), "PAUSED");
    ASSERT_TRUE(Main().RouteCommand(kCmdPause));
    Main().UpdateIndicators();
    EXPECT_EQ(Main().IndicatorText(2), "Sample Rate =  20.0Hz");
}

TEST_F(DesktopGuiTest, AtRateFiveTheTimerRunsOneStepPerTick) {
    CVexoFrame* frame = Open(Example("voltage-divider.wzn"));
    ASSERT_NE(frame, nullptr);
    CVexoView* view = frame->GetDesignView();
    CCircuit* design = view->GetDesign();
    design->sampleRate = 5.0;
    design->RunControl(CCircuit::kRunStop);
    design->RunControl(CCircuit::kRunStart);
    CViewCanvas* canvas = frame->GetDesignCanvas();
    EXPECT_EQ(canvas->StepTimerPeriod(), 200);
    wxUIActionSimulator sim;
    const wxPoint origin = canvas->GetScreenPosition();
    for (int tick = 0; tick < 4; ++tick) {
        // Pointer moves wait in the queue while the tick runs.
        for (int m = 0; m < 3; ++m) sim.MouseMove(origin + wxPoint(40 + 7 * m + tick, 60 + m));
        wxMilliSleep(20);
        const int before = canvas->FullInvalidations();
        canvas->FireStepTimer();
        EXPECT_EQ(canvas->FullInvalidations() - before, 1) << "tick " << tick;
        EXPECT_EQ(canvas->StepTimerPeriod(), 200);
    }
    Pump(50);
}

TEST_F(DesktopGuiTest, CaptionRecentFilesAndToolbarRequests) {
    const std::string design = (dir / "divider.wzn").string();
    fs::copy_file(Example("voltage-divider.wzn"), design, fs::copy_options::overwrite_existing);
    CVexoFrame* frame = Open(design);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTitle(), "\"Voltage divider\" divider.wzn");
    frame->GetDocument()->SetModifiedFlag(true);
    EXPECT_EQ(frame->GetTitle(), "\"Voltage divider\" divider.wzn *");
    frame->GetDocument()->SetModifiedFlag(false);
    EXPECT_EQ(frame->GetTitle(), "\"Voltage divider\" divider.wzn");
    // The opened file heads the recent files, in the desktop's own profile.
    ASSERT_FALSE(Main().RecentFiles().empty());
    EXPECT_EQ(fs::path(Main().RecentFiles()[0]).filename(), "divider.wzn");
    const char* settings = std::getenv("VEXO_SETTINGS_DIR");
    ASSERT_NE(settings, nullptr);
    const std::string profile = Capture(std::string("cat ") + settings + "/vexo.ini");
    EXPECT_NE(profile.find("[Recent File List]"), std::string::npos) << profile;
    EXPECT_NE(profile.find("File1=" + fs::path(Main().RecentFiles()[0]).string()), std::string::npos) << profile;
    // Toolbar requests: 1 on a shown bar changes nothing, 59392 toggles.
    EXPECT_TRUE(Main().IsToolbarShown());
    Main().ShowToolbarRequest(1);
    EXPECT_TRUE(Main().IsToolbarShown());
    Main().ShowToolbarRequest(kCmdToolbar);
    EXPECT_FALSE(Main().IsToolbarShown());
    Main().ShowToolbarRequest(7);
    EXPECT_FALSE(Main().IsToolbarShown());
    Main().ShowToolbarRequest(kCmdToolbar);
    EXPECT_TRUE(Main().IsToolbarShown());
}

TEST_F(DesktopGuiTest, TheClipboardCarriesTextDesignDataAndAPicture) {
    Clipboard& clip = TheClipboard();
    ClipboardContent content;
    content.text = "R1 10k \xC2\xB5";
    content.formats[kDesignClipboardFormat] = {0x01, 0x00, 0xFF, 0x7F};
    content.png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    ASSERT_TRUE(clip.Publish(content));
    Pump(50);
    EXPECT_EQ(clip.Text(), content.text);
    ASSERT_TRUE(clip.HasFormat(kDesignClipboardFormat));
    std::vector<uint8_t> data, png;
    ASSERT_TRUE(clip.GetFormat(kDesignClipboardFormat, data));
    EXPECT_EQ(data, content.formats[kDesignClipboardFormat]);
    ASSERT_TRUE(clip.GetPng(png));
    EXPECT_EQ(png, content.png);
    // Plain text alone replaces all of it.
    ASSERT_TRUE(clip.SetText("plain"));
    EXPECT_EQ(clip.Text(), "plain");
    EXPECT_FALSE(clip.HasFormat(kDesignClipboardFormat));
}

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "desktop_gui_test"); }
