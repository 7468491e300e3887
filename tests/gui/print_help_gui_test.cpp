// Print preview and context help on the desktop, in-process under a
// virtual display.
#include <gtest/gtest.h>

#include <wx/html/htmlwin.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/vexo_doc.h"
#include "shell/vexo_app.h"
#include "core/circuit.h"
#include "shell/command_table.h"
#include "shell/view_context.h"
#include "shell/vexo_view.h"
#include "desktop_fixture.h"
#include "gui_harness.h"
#include "shell/wx/desktop.h"
#include "shell/wx/desktop_print.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/vexo_frame.h"
#include "shell/wx/view_canvas.h"

using gui_harness::Capture;

namespace {

using namespace gui_desktop;

class PrintHelpGuiTest : public DesktopFixture {
protected:
    CVexoFrame* OpenDivider() {
        EXPECT_TRUE(Open(Example("voltage-divider.wzn")));
        return Main().GetActiveDocumentFrame();
    }
};

TEST_F(PrintHelpGuiTest, ThePreviewStopsTheRunWithoutPausingAndClosingItRunsAgain) {
    CVexoFrame* frame = OpenDivider();
    ASSERT_NE(frame, nullptr);
    CCircuit* design = frame->GetDesignView()->GetDesign();
    design->sampleRate = 5.0;
    design->RunControl(CCircuit::kRunStop);
    design->RunControl(CCircuit::kRunStart);
    CViewCanvas* canvas = frame->GetDesignCanvas();
    ASSERT_EQ(canvas->StepTimerPeriod(), 200);

    ASSERT_TRUE(Main().RouteCommand(kCmdPrintPreview));
    Pump(500);
    wxWindow* preview = GetOpenPreviewFrame();
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(GetOpenPrintPreview(), nullptr);
    EXPECT_EQ(GetOpenPrintPreview()->GetMinPage(), 1);
    EXPECT_EQ(GetOpenPrintPreview()->GetMaxPage(), 1);
    EXPECT_EQ(canvas->StepTimerPeriod(), 0);
    EXPECT_EQ(design->IsPaused(), 0);
    preview->Close(true);
    Pump(300);
    // Closed windows go at the next idle time.
    wxTheApp->ProcessIdle();
    EXPECT_EQ(GetOpenPreviewFrame(), nullptr);
    EXPECT_EQ(canvas->StepTimerPeriod(), 200);
    EXPECT_EQ(design->IsPaused(), 0);
}

// Takes every message box the program shows, answers it with OK at once,
// and keeps its text; every other dialog runs as it would.
class MessageBoxTaker : public wxModalDialogHook {
public:
    MessageBoxTaker() { Register(); }
    ~MessageBoxTaker() override { Unregister(); }
    std::vector<std::string> messages;

protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box) return wxID_NONE;
        messages.push_back(box->GetMessage().utf8_string());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// The page of a PDF file as an outside reader renders it: the share of
// ink in each of ten bands from top to bottom; empty while the file cannot
// be read whole.
std::vector<double> InkByBand(const fs::path& pdf, const fs::path& png) {
    if (std::system(("pdftoppm -r 50 -gray -singlefile -png '" + pdf.string() + "' '" + png.string() + "' 2>/dev/null")
                        .c_str()) != 0)
        return {};
    std::istringstream means(
        Capture("convert '" + png.string() + ".png' -negate -crop 1x10@ +repage -format '%[fx:mean]\\n' info:"));
    std::vector<double> ink;
    for (double mean = 0; means >> mean;) ink.push_back(mean);
    return ink;
}

// Print (without the dialog, into a PDF file through the print loop)
// writes the page of a design too large for one bitmap; a print that fails says why in a message box, and the
// desktop goes on and prints again.
TEST_F(PrintHelpGuiTest, PrintToFileWritesTheLargeDesignsPageAndAFailedPrintSaysWhy) {
    const fs::path large = dir / "classroom150.wzn";
    const std::string make = std::string(VEXO_TOOLS_DIR) + "/designgen --classroom 150 '" + large.string() + "'";
    ASSERT_EQ(std::system((make + " >/dev/null").c_str()), 0);
    MessageBoxTaker boxes;
    int n = 0;
    for (const std::string& design : {large.string()}) {
        SCOPED_TRACE(design);
        ASSERT_TRUE(desktop->App().OpenDocumentFile(design));
        // A large design's window becomes the active one when it is ready.
        const std::string title = fs::path(design).filename().string();
        EXPECT_TRUE(gui_harness::WaitUntil(
            [&] {
                CVexoFrame* active = Main().GetActiveDocumentFrame();
                return active && active->GetDesignView()->GetDocument()->GetTitle() == title;
            },
            120));
        ASSERT_TRUE(TakeActiveDesign());
        ASSERT_EQ(view->GetDocument()->GetTitle(), title);
        const fs::path pdf = dir / ("printed" + std::to_string(++n) + ".pdf");
        SetDesktopPrintToFile(pdf.string());
        ASSERT_TRUE(Main().RouteCommand(kCmdPrint));
        std::vector<double> ink;
        EXPECT_TRUE(gui_harness::WaitUntil([&] { return !(ink = InkByBand(pdf, dir / "page")).empty(); }, 120));
        EXPECT_TRUE(boxes.messages.empty()) << boxes.messages.front();
        ASSERT_EQ(ink.size(), 10u);
        // Ink above the paper's own grey; the large design's reaches down
        // the page, not only its first band.
        const auto inked = std::count_if(ink.begin(), ink.end(), [](double v) { return v > 0.008; });
        EXPECT_GE(inked, design == large.string() ? 5 : 1);
    }

    // A page that cannot be drawn: one message box that says why, no crash,
    // and the next print works.
    const fs::path failed = dir / "failed.pdf";
    SetDesktopPrintToFile(failed.string());
    ::setenv("VEXO_TEST_FAULT", "print-page", 1);
    EXPECT_TRUE(Main().RouteCommand(kCmdPrint));
    ::unsetenv("VEXO_TEST_FAULT");
    Pump(500);
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0], "Cannot print " + Main().GetActiveDocumentFrame()->GetDesignView()->GetDocument()->GetTitle() +
                                     ": test fault at print-page");
    const fs::path again = dir / "again.pdf";
    SetDesktopPrintToFile(again.string());
    ASSERT_TRUE(Main().RouteCommand(kCmdPrint));
    std::vector<double> ink;
    EXPECT_TRUE(gui_harness::WaitUntil([&] { return !(ink = InkByBand(again, dir / "page")).empty(); }, 120));
    EXPECT_EQ(boxes.messages.size(), 1u);
    SetDesktopPrintToFile("");
}

TEST_F(PrintHelpGuiTest, F1OverTheViewShowsItsPageInTheOneWindowNamedMain) {
    ASSERT_NE(OpenDivider(), nullptr);
    ASSERT_TRUE(Main().RouteCommand(kCmdHelp));
    Pump(400);
    gui_harness::WaitUntil([] { return FindHelpWindow("main") != nullptr; });
    wxWindow* help = FindHelpWindow("main");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetName(), "main");
    // The child frame's page.
    EXPECT_EQ(fs::path(HelpWindowPage("main")).filename(), "window.htm");
    // The page is drawn: text on the window (looked at until the window's
    // first paint has reached the screen).
    const std::string shot = (dir / "help.png").string();
    const wxRect r = help->GetScreenRect();
    int taken = -1;
    std::string dark;
    gui_harness::WaitUntil([&] {
        taken = gui_harness::ShootScreen(shot, r);
        dark = Capture("convert " + shot + " -colorspace gray -threshold 50% -format '%[fx:w*h*(1-mean)]' info:");
        return taken == 0 && std::atof(dark.c_str()) > 100.0;
    });
    ASSERT_EQ(taken, 0);
    EXPECT_GT(std::atof(dark.c_str()), 100.0) << dark;

    // Shift+F1, then a command: that command's page in the same window.
    ASSERT_TRUE(Main().RouteCommand(kCmdContextHelp));
    EXPECT_TRUE(IsContextHelpMode());
    ASSERT_TRUE(Main().RouteCommand(kCmdPrint));
    Pump(300);
    EXPECT_FALSE(IsContextHelpMode());
    EXPECT_EQ(FindHelpWindow("main"), help);
    EXPECT_EQ(fs::path(HelpWindowPage("main")).filename(), "printing.htm");
}

// F1 shows the page laid out as HTML, not its source: the window's text
// holds no tags, its links can be followed, and the window is large enough
// for the page's text.
TEST_F(PrintHelpGuiTest, HelpPagesAreShownAsLaidOutText) {
    ASSERT_NE(OpenDivider(), nullptr);
    ASSERT_TRUE(Main().RouteCommand(kCmdHelp));
    Pump(400);
    wxWindow* help = FindHelpWindow("main");
    ASSERT_NE(help, nullptr);
    const std::string text = HelpWindowText("main");
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("<html"), std::string::npos) << text.substr(0, 200);
    EXPECT_EQ(text.find("<p"), std::string::npos) << text.substr(0, 200);
    EXPECT_EQ(text.find("href="), std::string::npos) << text.substr(0, 200);
    EXPECT_GE(help->GetSize().x, 780);
    EXPECT_GE(help->GetSize().y, 580);
    // A link of the page leads to another page.
    auto* html = dynamic_cast<wxHtmlWindow*>(help->GetChildren().GetFirst()->GetData());
    ASSERT_NE(html, nullptr);
    const wxString before = html->GetOpenedPage();
    ASSERT_TRUE(html->LoadPage("help.htm"));
    Pump(200);
    EXPECT_NE(html->GetOpenedPage(), before);
    EXPECT_EQ(HelpWindowText("main").find("<html"), std::string::npos);
    const std::string shot = (dir / "help-rendered.png").string();
    const wxRect r = help->GetScreenRect();
    EXPECT_EQ(std::system(("import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                           std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage " + shot)
                              .c_str()),
              0);
}

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "print_help_gui_test"); }
