// The Flash viewer example on the desktop under a virtual display: the
// player window over the part plays, answers a click on the movie's button
// and typing into its field, follows the view's zoom, and shows what the
// headless player shows.
#include <wx/toolbar.h>
#include <wx/window.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "core/circuit.h"
#include "core/part.h"
#include "desktop_fixture.h"
#include "gui_harness.h"
#include "app/vexo_doc.h"
#include "core/design_services.h"
#include "shell/command_table.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/wx/desktop.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/player_window.h"
#include "shell/wx/vexo_frame.h"
#include "shell/wx/view_canvas.h"
#include "swf/viewer/flash_viewer.h"

// GDK by name: the kind of a cursor, -1 for one made from a picture.
extern "C" int gdk_cursor_get_cursor_type(void* cursor);
// GTK by name: where a toolbar's button lies.
extern "C" void* gtk_toolbar_get_nth_item(void* toolbar, int n);
extern "C" int gtk_widget_translate_coordinates(void* from, void* to, int x, int y, int* outX, int* outY);
extern "C" int gtk_widget_get_allocated_width(void* widget);
extern "C" int gtk_widget_get_allocated_height(void* widget);
using gui_harness::Capture;
using gui_harness::WaitUntil;

namespace {

using namespace gui_desktop;

class PlayerGuiTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Open(Example("flash-viewer.wzn")));
        // The player window comes a while after the design's.
        Pump(200);
        viewer = FirstOf<CFlashViewer>(design);
        ASSERT_NE(viewer, nullptr);
        ASSERT_NE(viewer->GetControl(), nullptr);
        WaitUntil([&] { return PlayerCanvasOf(frame->GetDesignCanvas()) != nullptr; });
        player = PlayerCanvasOf(frame->GetDesignCanvas());
        ASSERT_NE(player, nullptr) << "no player window on the view";
    }
    swf::CNativePlayer& Player() { return viewer->GetControl()->Player(); }
    // The player window's pixels as the screen shows them.
    std::string Shoot(const std::string& name) {
        const wxRect r = player->GetScreenRect();
        const std::string shot = (dir / "screen.png").string();
        const std::string file = (dir / name).string();
        EXPECT_EQ(Shell("import -window root " + shot), 0);
        EXPECT_EQ(Shell("convert " + shot + " -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                        std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage " + file),
                  0);
        return file;
    }
    // Pixels that differ by more than 3 %.
    long Differing(const std::string& a, const std::string& b) {
        return std::atol(Capture("compare -metric AE -fuzz 3% " + a + " " + b + " null: 2>&1").c_str());
    }
    // The pointer and keys go through XTest with xdotool: the toolkit's own
    // simulator waits for an empty event queue after each event, which a
    // playing movie never leaves. A move is done when the player has seen
    // the pointer where it was sent.
    void MoveTo(wxPoint client) {
        const wxPoint at = player->ClientToScreen(client);
        EXPECT_EQ(Shell("xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y)), 0);
        const swf::Point wanted{client.x, client.y};
        EXPECT_TRUE(WaitUntil([&] { return Player().MouseState() >= 0 && Player().MousePoint() == wanted; }))
            << "the player does not see the pointer at " << client.x << "," << client.y;
        Pump(50);
    }
    // The click comes after the move it waited for; what it does, the
    // caller waits for.
    void ClickPlayerAt(wxPoint client) {
        MoveTo(client);
        EXPECT_EQ(Shell("xdotool click 1"), 0);
        Pump(100);
    }
    std::string Var(const std::string& name) {
        const std::string* v = Player().Root()->GetVariable(name);
        return v ? *v : "<none>";
    }

    CFlashViewer* viewer = nullptr;
    wxWindow* player = nullptr;
};

TEST_F(PlayerGuiTest, TheMoviePlaysOverThePartAndItsButtonStopsIt) {
    EXPECT_TRUE(player->IsShown());
    const CPoint scroll = view->GetScrollPosition();
    EXPECT_EQ(player->GetPosition(), wxPoint(viewer->bounds.left - scroll.x, viewer->bounds.top - scroll.y));
    EXPECT_EQ(player->GetSize(), wxSize(550, 400));
    ASSERT_TRUE(Player().Playing());
    const std::string a = Shoot("playing-1.png");
    // The movie runs on its own timer: on a busy machine a frame can take
    // a while, so look until the screen shows the square elsewhere.
    long moved = 0;
    WaitUntil([&] { return (moved = Differing(a, Shoot("playing-2.png"))) > 100; });
    EXPECT_GT(moved, 100) << "the square does not move";

    // The button at 800, 6400 twips; then the pointer rests on the empty
    // stage so that the button shows its up state.
    ClickPlayerAt(wxPoint(60, 340));
    EXPECT_TRUE(WaitUntil([&] { return !Player().Playing(); })) << "the button does not stop the movie";
    MoveTo(wxPoint(500, 40));
    const int frameShown = Player().Root()->CurrentFrame() + 1;
    const std::string movie = (dir / "flash-viewer.swf").string();
    fs::copy_file(Example("flash-viewer.swf"), movie, fs::copy_options::overwrite_existing);
    const std::string rendered = (dir / "rendered.png").string();
    ASSERT_EQ(Shell(std::string(VEXO_TOOLS_DIR) + "/swf-render " + movie + " " + std::to_string(frameShown) + " " +
                    rendered),
              0);
    // The stopped frame stays; the window shows it once its last paint is
    // on the screen. The button keeps a focus frame after its click: a few
    // hundred pixels.
    std::string shown;
    long differing = 0;
    WaitUntil([&] {
        shown = Shoot("stopped.png");
        return (differing = Differing(shown, rendered)) <= 550 * 400 / 200;
    });
    EXPECT_EQ(Player().Root()->CurrentFrame() + 1, frameShown);
    EXPECT_LE(differing, 550 * 400 / 200) << shown << " against " << rendered;
}

TEST_F(PlayerGuiTest, TypingFillsTheFieldsVariable) {
    ClickPlayerAt(wxPoint(240, 340));
    WaitUntil([&] { return Player().FocusedField() != nullptr; });
    ASSERT_NE(Player().FocusedField(), nullptr);
    ASSERT_EQ(Shell("xdotool type --delay 40 hello"), 0);
    WaitUntil([&] { return Var("answer") == "hello"; });
    EXPECT_EQ(Var("answer"), "hello");
    ASSERT_EQ(Shell("xdotool key BackSpace"), 0);
    WaitUntil([&] { return Var("answer") == "hell"; });
    EXPECT_EQ(Var("answer"), "hell");
}

// Once text was typed into the movie's field, the frame's keys and buttons
// still reach the design windows: Ctrl+N and the toolbar's New open a new
// design and show it, so that what is inserted next goes there, not into
// the movie's design.
TEST_F(PlayerGuiTest, TheFramesKeysAndButtonsWorkAfterTypingIntoTheMovie) {
    CVexoFrame* movieFrame = frame;
    CCircuit* movieDesign = design;
    const auto typeIntoTheMovie = [&](const std::string& text, const std::string& whole) {
        ClickPlayerAt(wxPoint(240, 340));
        ASSERT_TRUE(WaitUntil([&] { return Player().FocusedField() != nullptr; }));
        ASSERT_EQ(Shell("xdotool type --delay 40 " + text), 0);
        ASSERT_TRUE(WaitUntil([&] { return Var("answer") == whole; })) << Var("answer");
        EXPECT_EQ(wxWindow::FindFocus(), player) << "the movie does not have the keys";
    };
    // The design window shown, and the number open.
    const auto state = [&] {
        CVexoFrame* shown = Main().GetActiveDocumentFrame();
        return std::to_string(Main().Frames().size()) + " windows, the movie's shown: " +
               std::to_string(shown == movieFrame) + ", active view the shown one's: " +
               std::to_string(shown && ViewCtx().activeView == shown->GetDesignView());
    };
    const auto shownOtherThanTheMovie = [&](size_t count) {
        CVexoFrame* shown = Main().GetActiveDocumentFrame();
        return Main().Frames().size() == count && shown && shown != movieFrame && shown->GetDesignView() &&
               shown->GetDesignView()->GetDesign() != movieDesign && ViewCtx().activeView == shown->GetDesignView();
    };
    // The desktop's loop brings a new window's tab to the front in an idle
    // pass, which the test's pumping does not give: it gives them here.
    const auto withIdlePasses = [&](const std::function<bool()>& done) {
        return WaitUntil([&] {
            wxTheApp->ProcessIdle();
            return done();
        });
    };
    const auto idlePasses = [&] {
        for (int i = 0; i < 6; ++i) {
            Pump(50);
            wxTheApp->ProcessIdle();
        }
    };
    typeIntoTheMovie("hi", "hi");
    ASSERT_EQ(Shell("xdotool key ctrl+n"), 0);
    EXPECT_TRUE(withIdlePasses([&] { return shownOtherThanTheMovie(2); })) << "Ctrl+N did not open a design: " << state();
    idlePasses();
    EXPECT_TRUE(shownOtherThanTheMovie(2)) << "the movie's design came back to the front: " << state();

    movieFrame->Activate();
    ASSERT_TRUE(withIdlePasses([&] { return Main().GetActiveDocumentFrame() == movieFrame; }));
    idlePasses();
    typeIntoTheMovie("x", "hix");
    // The toolbar's New, clicked where GTK put it.
    wxToolBar* bar = Main().Toolbar();
    ASSERT_NE(bar, nullptr);
    int index = -1;
    for (size_t i = 0; i < bar->GetToolsCount(); ++i)
        if (FromWxId(bar->GetToolByPos(static_cast<int>(i))->GetId()) == kCmdNew) index = static_cast<int>(i);
    ASSERT_GE(index, 0);
    void* item = gtk_toolbar_get_nth_item(bar->GTKGetToolbar(), index);
    ASSERT_NE(item, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(item, bar->GetHandle(), 0, 0, &x, &y));
    const wxPoint button = bar->GetScreenPosition() +
                           wxPoint(x + gtk_widget_get_allocated_width(item) / 2, y + gtk_widget_get_allocated_height(item) / 2);
    ASSERT_EQ(Shell("xdotool mousemove --sync " + std::to_string(button.x) + " " + std::to_string(button.y) + " click 1"), 0);
    EXPECT_TRUE(withIdlePasses([&] { return shownOtherThanTheMovie(3); }))
        << "the toolbar's New did not open a design: " << state();
    idlePasses();
    EXPECT_TRUE(shownOtherThanTheMovie(3)) << "the movie's design came back to the front: " << state();
    // The movie kept what was typed.
    EXPECT_EQ(Var("answer"), "hix");
    // What is inserted next goes into the new design.
    ASSERT_TRUE(Main().RouteCommand(32772));  // a battery
    Pump(100);
    CVexoView* shownView = Main().GetActiveDocumentFrame()->GetDesignView();
    EXPECT_TRUE(shownView->IsPlacingNewPart()) << "the new design does not take the inserted part";
    EXPECT_FALSE(view->IsPlacingNewPart()) << "the inserted part went into the movie's design";
    CPart* battery = shownView->GetSelection() ? shownView->GetSelection()->GetFirstPart() : nullptr;
    ASSERT_NE(battery, nullptr);
    // A click on the new design's sheet drops it there.
    const wxPoint drop = Main().GetActiveDocumentFrame()->GetDesignCanvas()->GetScreenRect().GetPosition() + wxPoint(200, 180);
    for (int i = 2; i >= 0; --i) {
        ASSERT_EQ(Shell("xdotool mousemove --sync " + std::to_string(drop.x - 10 * i) + " " + std::to_string(drop.y - 10 * i)), 0);
        Pump(100);
    }
    ASSERT_EQ(Shell("xdotool click 1"), 0);
    EXPECT_TRUE(withIdlePasses([&] { return shownView->GetDesign()->ContainsPart(battery); }))
        << "the part did not land in the new design";
    EXPECT_FALSE(movieDesign->ContainsPart(battery));
}

TEST_F(PlayerGuiTest, AtZoomTwoTheWindowMovesAndGrows) {
    const wxPoint before = player->GetPosition();
    view->GetDesign()->ToggleFlags(kZoomTwice);
    view->OnUpdate(0);
    Pump(300);
    const CPoint scroll = view->GetScrollPosition();
    EXPECT_EQ(player->GetPosition(), wxPoint(viewer->bounds.left * 2 - scroll.x, viewer->bounds.top * 2 - scroll.y));
    EXPECT_NE(player->GetPosition(), before);
    EXPECT_EQ(player->GetSize(), wxSize(1100, 800));
}

TEST_F(PlayerGuiTest, FullscreenFillsTheViewAndTheCursorsAreThePlayers) {
    auto* window = dynamic_cast<CPlayerWindow*>(viewer->GetHostWindow()->Window());
    ASSERT_NE(window, nullptr);
    // Twice a frame of 12 frames a second, and the caret's 400 ms.
    EXPECT_EQ(window->TimerPeriods(), (std::map<int, int>{{29, 41}, {30, 400}}));
    // Over the button the pointer is the program's picture, elsewhere the arrow.
    MoveTo(wxPoint(60, 340));
    EXPECT_EQ(Player().GetCursorType(), 2);
    ASSERT_TRUE(player->GetCursor().IsOk());
    EXPECT_EQ(gdk_cursor_get_cursor_type(player->GetCursor().GetCursor()), -1) << "not the program's picture";
    MoveTo(wxPoint(500, 40));
    EXPECT_EQ(Player().GetCursorType(), 0);
    // The stock arrow (GTK may keep no cursor object for it).
    if (void* arrow = player->GetCursor().GetCursor()) {
        EXPECT_NE(gdk_cursor_get_cursor_type(arrow), -1);
    }
    window->ShowCommand(swf::kShowMaximized);
    Pump(100);
    EXPECT_EQ(player->GetRect(), wxRect(wxPoint(0, 0), frame->GetDesignCanvas()->wxWindow::GetClientSize()));
    window->ShowCommand(swf::kShowRestore);
    Pump(100);
    EXPECT_EQ(player->GetSize(), wxSize(550, 400));
}

// A viewer put down in the middle of a new design's sheet: the part's
// rectangle, the player window over it and the picture the renderer makes
// of the saved file agree, before the design is saved and after it is
// opened again (the view then scrolls to what the design holds).
class ViewerRoundTripGuiTest : public DesktopFixture {
protected:
    // Where the player window stands against where the view shows the
    // part's rectangle (the scroll may be negative: a centred sheet).
    void ExpectPlayerOverThePart(const char* when) {
        SCOPED_TRACE(when);
        auto* viewer = FirstOf<CFlashViewer>(design);
        ASSERT_NE(viewer, nullptr);
        wxWindow* player = nullptr;
        WaitUntil([&] { return (player = PlayerCanvasOf(frame->GetDesignCanvas())) && player->IsShown(); });
        ASSERT_NE(player, nullptr) << "no player window on the view";
        EXPECT_TRUE(player->IsShown());
        Pump(100);
        const CPoint scroll = view->GetScrollPosition();
        EXPECT_EQ(player->GetRect(), wxRect(viewer->bounds.left - scroll.x, viewer->bounds.top - scroll.y,
                                            viewer->bounds.Width(), viewer->bounds.Height()));
        EXPECT_EQ(player->GetScreenPosition(), OnScreen(viewer->bounds.TopLeft()));
    }
};

TEST_F(ViewerRoundTripGuiTest, ThePartThePlayerWindowAndThePictureAgreeThroughSaveAndOpen) {
    const std::string movie = (dir / "movie.swf").string();
    fs::copy_file(Example("flash-viewer.swf"), movie, fs::copy_options::overwrite_existing);
    static std::string picked;
    picked = movie;
    DesignServiceHooks& hooks = GetDesignServiceHooks();
    const auto chooser = hooks.chooseFile;
    hooks.chooseFile = [](int, const std::string&, std::string& current, std::string* relative) {
        current = picked;
        if (relative) relative->clear();
        return true;
    };
    CCircuit* before = design;
    ASSERT_TRUE(Main().RouteCommand(kCmdNew));
    WaitUntil([&] { return TakeActiveDesign() && design != before; });
    ASSERT_TRUE(design != before && design) << "no new design";
    // The new design's view takes the part once it is the active view: an
    // activation of the old one still under way would end the placing.
    ASSERT_TRUE(WaitUntil([&] { return ViewCtx().activeView == view; })) << "the new design's view never became active";
    Settle();
    ASSERT_TRUE(view->OnCommand(33524));  // a Flash viewer
    hooks.chooseFile = chooser;
    Pump(100);
    ASSERT_TRUE(view->IsPlacingNewPart());
    // Put down well inside the part of the sheet the view shows.
    const CPoint shown = view->GetScrollPosition();
    const wxPoint target = OnScreen(CPoint(shown.x + 150, shown.y + 120));
    // Through XTest: a movie that plays never leaves the toolkit's event
    // queue empty, which its own simulator waits for.
    for (int i = 3; i >= 0; --i) {
        const wxPoint at = target - wxPoint(10 * i, 10 * i);
        EXPECT_EQ(Shell("xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y)), 0);
        Pump(60);
    }
    EXPECT_EQ(Shell("xdotool click 1"), 0);
    WaitUntil([&] { return !view->IsPlacingNewPart(); });
    Settle();
    ASSERT_FALSE(view->IsPlacingNewPart());
    auto* viewer = FirstOf<CFlashViewer>(design);
    ASSERT_NE(viewer, nullptr) << "the viewer was not put down";
    const CRect placed = viewer->bounds;
    EXPECT_GT(placed.left, 100);
    EXPECT_GT(placed.top, 100);
    EXPECT_EQ(placed.Size(), CSize(550, 400));
    ExpectPlayerOverThePart("as put down");

    const std::string file = (dir / "viewer.wzn").string();
    ASSERT_TRUE(view->GetDocument()->OnSaveDocument(file));
    Main().CloseAllDocuments(false);
    Pump(300);
    // Another design, scrolled, is open and shown as the file opens again.
    ASSERT_TRUE(Open(Example("voltage-divider.wzn")));
    view->ScrollToPosition(CPoint(200, 150));
    Pump(100);
    ASSERT_TRUE(desktop->App().OpenDocumentFile(file));
    Pump(400);
    for (CVexoFrame* f : Main().Frames())
        if (FirstOf<CFlashViewer>(f->GetDesignView()->GetDesign())) {
            frame = f;
            view = f->GetDesignView();
            design = view->GetDesign();
        }
    viewer = FirstOf<CFlashViewer>(design);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->bounds, placed) << "the stored rectangle";
    ExpectPlayerOverThePart("after the design is opened again");

    // The renderer paints the movie's first frame at the same rectangle.
    const std::string png = (dir / "design.png").string(), first = (dir / "frame.png").string();
    const std::string render = Capture(std::string(VEXO_TOOLS_DIR) + "/vexo-render " + file + " " + png + " 2>&1");
    int left = 0, top = 0;
    const size_t at = render.find("design area (");
    ASSERT_NE(at, std::string::npos) << render;
    ASSERT_EQ(std::sscanf(render.c_str() + at, "design area (%d, %d)", &left, &top), 2);
    ASSERT_EQ(Shell(std::string(VEXO_TOOLS_DIR) + "/swf-render " + movie + " 1 " + first), 0);
    const std::string part = (dir / "part.png").string();
    ASSERT_EQ(Shell("convert " + png + " -crop 550x400+" + std::to_string(placed.left - left) + "+" +
                    std::to_string(placed.top - top) + " +repage " + part),
              0);
    EXPECT_LE(std::atol(Capture("compare -metric AE -fuzz 3% " + part + " " + first + " null: 2>&1").c_str()),
              550 * 400 / 200)
        << part << " against " << first;
}

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "test_gui_player"); }
