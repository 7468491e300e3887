// The information bubble on a real display: its rules as one table over
// the one tip window, and the desktop showing a part's description when
// the pointer rests on it (tests/gui-shots/bubble.png).
#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/part.h"
#include "gui_harness.h"
#include "platform/services.h"
#include "shell/vexo_app.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/wx/desktop.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/vexo_frame.h"
#include "shell/wx/view_canvas.h"
#include "ui/wx/bubble.h"

namespace fs = std::filesystem;
using gui_harness::Pump;

namespace {

TEST(BubbleGuiTest, ShowSetTextAndHideFollowTheirRules) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bubble", wxPoint(20, 20), wxSize(300, 200));
    frame->Show();
    Pump(300);
    CBubble& bubble = CBubble::Instance();
    ASSERT_TRUE(bubble.CreateBubble(frame));
    ASSERT_TRUE(CBubble::Exists());
    std::vector<bool> pending;
    bubble.SetPendingHook([&](bool p) { pending.push_back(p); });
    std::vector<int> status;
    bubble.SetStatusHook([&](int id) { status.push_back(id); });
    wxWindow* tip = bubble.Window();
    EXPECT_FALSE(tip->AcceptsFocus());
    const wxRect screen = wxDisplay(0u).GetClientArea();
    const std::string text = "10 kOhm resistor";

    // An empty text hides the tip and says nothing.
    bubble.Show(100, 100, "", 7, false, false);
    EXPECT_FALSE(tip->IsShown());
    EXPECT_TRUE(status.empty());
    EXPECT_TRUE(pending.empty());

    // A negative x centres the tip on -x; the tip waits for its delay.
    bubble.Show(-300, 100, text, 0, false, false);
    const int width = tip->GetSize().x;
    EXPECT_EQ(tip->GetSize().y, bubble.TipHeight());
    EXPECT_EQ(bubble.Position(), wxPoint(300 - width / 2, 100));
    EXPECT_EQ(tip->GetPosition(), bubble.Position());
    EXPECT_TRUE(bubble.DelayRunning());
    EXPECT_FALSE(tip->IsShown());
    EXPECT_FALSE(bubble.IsShown());
    EXPECT_EQ(pending, std::vector<bool>{true});
    EXPECT_TRUE(status.empty());
    // Timer 2010 ends the delay.
    gui_harness::WaitUntil([&] { return bubble.IsShown(); });
    EXPECT_TRUE(bubble.IsShown());
    EXPECT_TRUE(tip->IsShown());
    EXPECT_EQ(status, std::vector<int>{0});

    // Shown already: at once, without a delay; the right edge stays on the
    // screen; the status goes out at once.
    status.clear();
    bubble.Show(screen.GetRight() - 10, 150, text + " at the edge", 7, false, false);
    EXPECT_FALSE(bubble.DelayRunning());
    EXPECT_TRUE(tip->IsShown());
    EXPECT_EQ(bubble.Position().x + tip->GetSize().x, screen.x + screen.width);
    EXPECT_EQ(status, std::vector<int>{7});
    bubble.SetText("changed");
    EXPECT_EQ(bubble.Text(), "changed");

    // Hide always restores the idle text; SetText while hidden does nothing.
    status.clear();
    pending.clear();
    bubble.Hide();
    bubble.Hide();
    EXPECT_FALSE(tip->IsShown());
    EXPECT_EQ(status, (std::vector<int>{CBubble::kIdleStatusId, CBubble::kIdleStatusId}));
    EXPECT_EQ(pending, (std::vector<bool>{false, false}));
    bubble.SetText("not while hidden");
    EXPECT_EQ(bubble.Text(), "changed");

    // A forced tip shows at once.
    bubble.Show(50, 60, text, 0, true, true);
    EXPECT_TRUE(tip->IsShown());
    EXPECT_FALSE(bubble.DelayRunning());

    // Mouse moves over the tip reach its owner.
    int moves = 0;
    frame->Bind(wxEVT_MOTION, [&](wxMouseEvent&) { ++moves; });
    bubble.SetOwner(frame);
    wxMouseEvent move(wxEVT_MOTION);
    tip->GetEventHandler()->ProcessEvent(move);
    EXPECT_EQ(moves, 1);

    bubble.SetPendingHook(nullptr);
    bubble.SetStatusHook(nullptr);
    EXPECT_TRUE(bubble.DestroyWindow());
    EXPECT_FALSE(CBubble::Exists());
    frame->Destroy();
    Pump(100);
}

// The first part of the class in the design, or null.
CPart* FirstOf(CCircuit* design, const std::string& className) {
    CPartIterator it(design);
    while (CPart* p = it.Next())
        if (className == p->GetRuntimeClass()->m_lpszClassName) return p;
    return nullptr;
}

// Opens the example, rests the pointer on the first part of the class and
// checks that the tip shows the part's description after its delay, keeps
// it while the design steps and the idle passes go on, and is as wide as
// its text; the screenshot goes to tests/gui-shots/<shot>.
void ThePointerRestingOnAPartShowsItsDescription(const char* example, const char* className, const char* shot) {
    ResetViewContext();
    std::ostringstream out, err;
    auto desktop = std::make_unique<CDesktop>(out, err);
    ASSERT_TRUE(desktop->Start({}));
    Pump(200);
    ASSERT_NE(desktop->App().OpenDocumentFile(std::string(VEXO_SOURCE_DIR) + "/examples/" + example), nullptr);
    Pump(400);
    CVexoFrame* frame = desktop->MainFrame()->GetActiveDocumentFrame();
    ASSERT_NE(frame, nullptr);
    CVexoView* view = frame->GetDesignView();
    CCircuit* design = view->GetDesign();
    if (!(design->GetFlags() & kInformationBubbles)) design->ToggleFlags(kInformationBubbles);
    if (!(design->GetFlags() & kAnimation)) design->ToggleFlags(kAnimation);
    CPart* part = FirstOf(design, className);
    ASSERT_NE(part, nullptr);
    CViewCanvas* canvas = frame->GetDesignCanvas();
    // The design has run a few steps, so that a probe has its readings.
    for (int tick = 0; tick < 5; ++tick) canvas->FireStepTimer();
    const CPoint centre = part->bounds.CenterPoint();
    std::string expected;
    part->Describe(expected, 36002, design, centre.x, centre.y);
    ASSERT_FALSE(expected.empty());

    // The frame has the keyboard focus (no window manager gives it).
    const std::string title = std::string(desktop->MainFrame()->GetTitle().utf8_str());
    std::system(("xdotool search --name '" + title + "' windowfocus --sync >/dev/null 2>&1").c_str());
    Pump(200);

    const CPoint scroll = view->GetDeviceScrollPosition();
    wxUIActionSimulator sim;
    CBubble& bubble = CBubble::Instance();
    long idle = 0;
    // A move the busy X server does not deliver is made again, as a
    // user's hand would: up to three times onto the part.
    for (int attempt = 0; attempt < 3 && bubble.Text() != expected; ++attempt) {
        sim.MouseMove(canvas->ClientToScreen(wxPoint(centre.x - scroll.x - 2, centre.y - scroll.y)));
        Pump(100);
        sim.MouseMove(canvas->ClientToScreen(wxPoint(centre.x - scroll.x, centre.y - scroll.y)));
        // Idle passes while the pointer rests: the view asks for the tip.
        gui_harness::WaitUntil(
            [&] {
                desktop->OnIdle(idle++);
                return bubble.Text() == expected;
            },
            10);
    }
    EXPECT_EQ(bubble.Text(), expected);
    // The delay ends by its timer, or after ten steps of the design.
    for (int n = 0; n < 200 && !bubble.IsShown(); ++n) {
        canvas->FireStepTimer();
        Pump(20);
    }
    EXPECT_TRUE(bubble.IsShown());
    ASSERT_NE(bubble.Window(), nullptr);
    EXPECT_TRUE(bubble.Window()->IsShown());
    // The pointer rests while the design steps and idle passes go on: the
    // tip keeps the part's description.
    for (int n = 0; n < 30; ++n) {
        canvas->FireStepTimer();
        desktop->OnIdle(idle++);
        Pump(10);
    }
    EXPECT_TRUE(bubble.IsShown());
    EXPECT_FALSE(bubble.Text().empty());
    std::string now;
    part->Describe(now, 36002, design, centre.x, centre.y);
    EXPECT_EQ(bubble.Text(), now);
    // As wide as its text, more than the bare border.
    EXPECT_GT(bubble.Window()->GetSize().x, 6 + 4 * static_cast<int>(now.size() / 2));
    // Just below the pointer.
    const wxRect tip = bubble.Window()->GetScreenRect();
    const wxPoint pointer = wxGetMousePosition();
    EXPECT_GE(tip.y, pointer.y);
    EXPECT_LT(tip.y, pointer.y + 40);

    const fs::path shots = fs::path(VEXO_BINARY_DIR) / "tests" / "gui-shots";
    fs::create_directories(shots);
    bubble.Window()->Refresh();
    bubble.Window()->Update();
    Pump(300);
    const wxRect r = desktop->MainFrame()->GetScreenRect();
    const std::string picture = (shots / shot).string();
    const wxRect inside(tip.x - r.x + 2, tip.y - r.y + 2, tip.width - 4, tip.height - 4);
    // The tip's pale yellow is on the screen, with black text on it (the
    // screen is looked at until the tip's paint has reached it).
    int yellow = 0, ink = 0;
    gui_harness::WaitUntil([&] {
        EXPECT_EQ(gui_harness::ShootScreen(picture, r), 0);
        yellow = std::atoi(gui_harness::Capture("convert " + picture +
                                                " -fill black +opaque 'rgb(255,255,225)' -fill white -opaque "
                                                "'rgb(255,255,225)' -format '%[fx:int(w*h*mean+0.5)]' info:")
                               .c_str());
        // Dark pixels inside the tip: its text.
        ink = std::atoi(gui_harness::Capture("convert " + picture + " -crop " + std::to_string(inside.width) + "x" +
                                             std::to_string(inside.height) + "+" + std::to_string(inside.x) + "+" +
                                             std::to_string(inside.y) +
                                             " +repage -colorspace Gray -threshold 50% -negate -format "
                                             "'%[fx:int(w*h*mean+0.5)]' info:")
                            .c_str());
        return yellow > 100 && ink > 20;
    });
    EXPECT_GT(yellow, 100);
    EXPECT_GT(ink, 20) << "the tip shows no text";

    // The tip's status (none) and, once it goes, the idle text on the
    // main frame's status bar.
    wxStatusBar* bar = desktop->MainFrame()->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetStatusText(0), "");
    TheBubble().Hide();
    EXPECT_FALSE(bubble.Window()->IsShown());
    EXPECT_EQ(bar->GetStatusText(0), "For Help press F1.");

    desktop->Shutdown();
    Pump(50);
    desktop.reset();
    EXPECT_FALSE(CBubble::Exists());
}

TEST(BubbleGuiTest, ThePointerRestingOnTheResistorShowsItsDescription) {
    ThePointerRestingOnAPartShowsItsDescription("voltage-divider.wzn", "CResistor", "bubble.png");
}

TEST(BubbleGuiTest, ThePointerRestingOnAProbeShowsItsReadings) {
    ThePointerRestingOnAPartShowsItsDescription("divider-probe.wzn", "CProbe", "bubble-probe.png");
}

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "test_gui_bubble"); }
