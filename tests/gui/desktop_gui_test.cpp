// The desktop program in-process under a virtual display: the main frame,
// a document window, the view's pixels against the headless renderer, a
// click, the indicator panes and the step timer.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/xrc/xmlres.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/vexo_app.h"
#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/component.h"
#include "core/design_file.h"
#include "core/part.h"
#include "core/terminal.h"
#include "graphics/bitmap.h"
#include "graphics/pdf_sink.h"
#include "instruments/graph_model.h"
#include "instruments/scope.h"
#include "instruments/copy_data_choice.h"
#include "instruments/probe.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "shell/command_table.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/wx/cursors.h"
#include "ui/wx/control_bar.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/group_box.h"
#include "ui/wx/side_tool_bar.h"
#include "ui/wx/xrc_templates.h"
#include "desktop_fixture.h"
#include "gui_harness.h"
#include "shell/wx/desktop.h"
#include "shell/wx/desktop_print.h"
#include "shell/view_print.h"
#include "shell/wx/scope_window.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/vexo_frame.h"
#include "shell/wx/text_editor_window.h"
#include "shell/wx/view_canvas.h"
#include "shell/wx/wx_services.h"
#include "text/rtf_data.h"
#include "text/text_label.h"
#include "text/value_label.h"
#include "ui/wx/copy_data_dialog.h"

namespace fs = std::filesystem;
using gui_harness::Capture;
using gui_harness::Pump;

// GDK by name: the kind of a cursor, -1 for one made from a picture.
extern "C" int gdk_cursor_get_cursor_type(void* cursor);
// GDK by name: the cursor a window shows.
extern "C" void* gdk_window_get_cursor(void* window);

namespace {

using gui_desktop::FakeUpdate;

using gui_desktop::Shell;

// The first resistor of the design, or null.
CPart* FirstResistor(CCircuit* design) {
    CPartIterator it(design);
    while (CPart* p = it.Next())
        if (std::string(p->GetRuntimeClass()->m_lpszClassName) == "CResistor") return p;
    return nullptr;
}

// Once a modal dialog runs, hands it to `act` (from inside its loop).
void CallAfterModal(std::function<void(wxDialog*)> act) {
    wxTheApp->CallAfter([act] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) {
                act(d);
                return;
            }
        CallAfterModal(act);
    });
}

using gui_desktop::Example;

class DesktopGuiTest : public gui_desktop::DesktopFixture {
protected:
    CVexoFrame* Active() { return Main().GetActiveDocumentFrame(); }
    // Opens a design and waits until its window is painted.
    CVexoFrame* Open(const std::string& path) {
        EXPECT_TRUE(DesktopFixture::Open(path)) << path;
        return Active();
    }
    // Moves the pointer to the canvas's point in a few steps (what is
    // carried follows each) and clicks there.
    void ApproachAndClick(CViewCanvas* canvas, wxPoint to) {
        for (int i = 3; i >= 0; --i) {
            sim.MouseMove(canvas->ClientToScreen(to - wxPoint(10 * i, 10 * i)));
            Pump(60);
        }
        sim.MouseClick();
        Pump(300);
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
};

TEST_F(DesktopGuiTest, MainFrameTitleToolbarAndANewDocumentWindow) {
    EXPECT_EQ(Main().GetTitle(), "vexo");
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
    // The graph pane is made with the frame and hidden at once.
    ASSERT_NE(frame->GetGraphPane(), nullptr);
    EXPECT_FALSE(frame->GetGraphPane()->IsShown());
    EXPECT_FALSE(frame->IsGraphPaneShown());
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
    EXPECT_FALSE(frame->GetGraphPane()->IsShown()) << "the block pane brought the graph pane back";
}

TEST_F(DesktopGuiTest, TheViewShowsWhatTheRendererDraws) {
    const std::string design = Example("voltage-divider.wzn");
    CVexoFrame* frame = Open(design);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTitle(), "\"Voltage divider\" voltage-divider.wzn");
    // The shot is taken once the design has stepped: its battery's top
    // terminal then shows the bar of a net above 8 volts.
    const auto stepped = [&] {
        for (CPart* p = frame->GetDesignView()->GetDesign()->GetGroup(kGroupComponents)->firstChild; p; p = p->next)
            if (auto* c = dynamic_cast<CComponent*>(p))
                for (int i = 0; i < c->GetTerminalCount(); ++i)
                    if (c->GetTerminal(i)->markerCode == kMarkerPositiveBeyond) return true;
        return false;
    };
    ASSERT_TRUE(gui_harness::WaitUntil(stepped)) << "the opened design never showed its 9-volt bar";
    Pump(300);
    const std::string rendered = (dir / "render.png").string();
    ASSERT_EQ(Shell(std::string(VEXO_TOOLS_DIR) + "/vexo-render " + design + " " + rendered + " 2>/dev/null"), 0);
    // The parts' area of both pictures: everything but the white around.
    const std::string a = (dir / "view-trim.png").string(), b = (dir / "render-trim.png").string();
    ASSERT_EQ(Shell("convert " + rendered + " -trim +repage " + b), 0);
    const std::string renderedSize = Capture("identify -format '%wx%h' " + b);
    // The running design draws its current arrows and its low bar
    // voltmeters (220, 0, 0) and the bars of nets above 8 volts
    // (200, 0, 200) beside the leads; the renderer draws the design before
    // its first step. Those pixels are masked in both, everything else must
    // be equal.
    const std::string arrow = "'rgb(220,0,0)'", beyond = "'rgb(200,0,200)'", mark = "'rgb(255,0,255)'";
    const std::string va = (dir / "view-masked.png").string(), vb = (dir / "render-masked.png").string();
    const std::string mask = (dir / "arrows.png").string();
    // The window shows the steps with a paint that a busy machine can hold
    // back: the screen is looked at again until it shows them (or the
    // generous time is up).
    std::string size, diff;
    int high = 0, arrows = 0;
    bool converted = false;
    const auto look = [&] {
        const std::string shown = ShootCanvas("view.png");
        converted = Shell("convert " + shown + " -trim +repage " + a) == 0;
        size = Capture("identify -format '%wx%h' " + a);
        // The 9-volt net shows its bar from the first steps after opening,
        // though the example was saved with every indicator off.
        high = std::atoi(Capture("convert " + a + " -fill white +opaque " + beyond + " -fill black -opaque " + beyond +
                                 " -format '%[fx:int(w*h*(1-mean)+0.5)]' info:")
                             .c_str());
        converted = converted &&
                    Shell("convert " + a + " -fill " + mark + " -opaque " + arrow + " -fill " + mark + " -opaque " +
                          beyond + " " + va) == 0 &&
                    Shell("convert " + va + " -fill black +opaque " + mark + " -fill white -opaque " + mark + " " +
                          mask) == 0 &&
                    Shell("convert " + b + " -size " + size + " xc:" + mark + " " + mask + " -composite " + vb) == 0;
        arrows = std::atoi(Capture("convert " + mask + " -format '%[fx:int(w*h*mean+0.5)]' info:").c_str());
        diff = Capture("compare -metric AE " + va + " " + vb + " null: 2>&1");
        return converted && size == renderedSize && high > 20 && arrows > 20 && diff == "0";
    };
    gui_harness::WaitUntil(look);
    ASSERT_TRUE(converted) << "ImageMagick could not mask the pictures";
    EXPECT_EQ(size, renderedSize);
    EXPECT_GT(high, 20) << "no bar voltmeter on the 9-volt net";
    EXPECT_GT(arrows, 20) << "the running design shows its current";
    EXPECT_EQ(diff, "0") << "view " << a << " and render " << b << " differ";
}

TEST_F(DesktopGuiTest, AClickSelectsThePartUnderThePointer) {
    CVexoFrame* frame = Open(Example("voltage-divider.wzn"));
    ASSERT_NE(frame, nullptr);
    CVexoView* view = frame->GetDesignView();
    CCircuit* design = view->GetDesign();
    CPart* resistor = FirstResistor(design);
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

// The side pane shows the part of the design on screen: after another
// design's tab is chosen it shows that design's selection (none), and back
// on the first tab the first design's part again.
TEST_F(DesktopGuiTest, TheSidePaneFollowsTheTabThatIsShown) {
    CVexoFrame* first = Open(Example("voltage-divider.wzn"));
    ASSERT_NE(first, nullptr);
    CVexoView* view = first->GetDesignView();
    CPart* resistor = FirstResistor(view->GetDesign());
    ASSERT_NE(resistor, nullptr);
    view->SelectPart(resistor, true);
    Pump(50);
    ASSERT_EQ(Main().GetShownPart(), resistor);
    // Waits, with a generous limit, until the shown tab's view is active.
    const auto waitFor = [&](const std::function<bool()>& done) {
        gui_harness::WaitUntil(done);
        Pump(50);
        return done();
    };
    // A tab is shown when its view runs the design and is the active one.
    const auto waitActive = [&](CVexoFrame* frame) {
        frame->Activate();
        return waitFor([&] { return ViewCtx().activeView == frame->GetDesignView(); });
    };
    ASSERT_TRUE(desktop->App().OpenDocumentFile(Example("rc-probe.wzn")));
    ASSERT_TRUE(waitFor([&] { return Main().Frames().size() == 2; }));
    CVexoFrame* second = Main().Frames().back();
    ASSERT_NE(second, first);
    ASSERT_TRUE(waitActive(second));
    EXPECT_EQ(Main().GetShownPart(), nullptr) << "the other design has nothing selected";
    ASSERT_TRUE(waitActive(first));
    EXPECT_EQ(Main().GetShownPart(), resistor);
    EXPECT_EQ(Main().GetShownDesign(), view->GetDesign());
}

// The first click on a part of a freshly opened design selects that part
// alone and leaves the design unchanged.
TEST_F(DesktopGuiTest, TheFirstClickSelectsOnePartAndChangesNothing) {
    CVexoFrame* frame = Open(Example("transistor-switch.wzn"));
    ASSERT_NE(frame, nullptr);
    CVexoView* view = frame->GetDesignView();
    CCircuit* design = view->GetDesign();
    CPart* transistor = nullptr;
    CPartIterator it(design);
    while (CPart* p = it.Next())
        if (std::string(p->GetRuntimeClass()->m_lpszClassName) == "CNPN") transistor = p;
    ASSERT_NE(transistor, nullptr);
    EXPECT_EQ(design->CountSelected(nullptr, false), 0);
    EXPECT_FALSE(view->GetDocument()->IsModified());
    const CPoint scroll = view->GetDeviceScrollPosition();
    const CPoint centre = transistor->bounds.CenterPoint();
    wxUIActionSimulator sim;
    sim.MouseMove(frame->GetDesignCanvas()->ClientToScreen(wxPoint(centre.x - scroll.x, centre.y - scroll.y)));
    Pump(100);
    sim.MouseClick();
    Pump(300);
    bool several = false;
    EXPECT_EQ(view->GetSelectedPart(several), transistor);
    EXPECT_FALSE(several);
    CPart* last = nullptr;
    EXPECT_EQ(design->CountSelected(&last, false), 1);
    EXPECT_EQ(last, transistor);
    EXPECT_FALSE(view->GetDocument()->IsModified());
    EXPECT_EQ(frame->GetTitle().utf8_string().find('*'), std::string::npos) << frame->GetTitle().utf8_string();
    EXPECT_EQ(design->GetFlags() & kEditSuspends, 0u) << "the click left the design in editing";
    // A drag that moves the part is a change.
    const CRect before = transistor->bounds;
    const wxPoint from = frame->GetDesignCanvas()->ClientToScreen(wxPoint(centre.x - scroll.x, centre.y - scroll.y));
    sim.MouseDown();
    Pump(100);
    for (int step = 1; step <= 6; ++step) {
        sim.MouseMove(from + wxPoint(step * 10, 0));
        Pump(60);
    }
    sim.MouseUp();
    Pump(300);
    EXPECT_GT(transistor->bounds.left, before.left);
    EXPECT_TRUE(view->GetDocument()->IsModified());
    EXPECT_EQ(design->GetFlags() & kEditSuspends, 0u) << "the drop left the design in editing";
}

// The two label commands without a menu entry are reached by their keys
// from the design view.
TEST_F(DesktopGuiTest, CtrlAltSAndTRepairAndScaleTheLabelFonts) {
    CVexoFrame* frame = Open(Example("voltage-divider.wzn"));
    ASSERT_NE(frame, nullptr);
    CVexoView* view = frame->GetDesignView();
    CCircuit* design = view->GetDesign();
    auto* label = new CTextLabel(design);
    label->SetCircuit(design);
    design->AddChild(label);
    label->AttachToCircuit(design);
    const std::string block = "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Symbol;}}\\fs20 W\\f1\\fs30 p}";
    label->rtf.SetBlock(block, kRtfFormatRtf);
    frame->GetDesignCanvas()->SetFocus();
    Pump(200);
    wxUIActionSimulator sim;
    sim.Char('S', wxMOD_CONTROL | wxMOD_ALT);
    Pump(300);
    const std::string fixed = "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman\\fcharset2 Symbol;}}\\fs20 W\\f1\\fs30 p}";
    EXPECT_EQ(label->rtf.GetBlock(), fixed) << "Ctrl+Alt+S";
    ASSERT_EQ(GetTextContext().rescaleFactor, 1.28);
    sim.Char('T', wxMOD_CONTROL | wxMOD_ALT);
    Pump(300);
    EXPECT_EQ(label->rtf.GetBlock(), "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman\\fcharset2 Symbol;}}\\fs25 W\\f1\\fs38 p}")
        << "Ctrl+Alt+T";
    // The plain keys stay with the view.
    sim.Char('T', wxMOD_CONTROL);
    Pump(300);
    EXPECT_NE(label->rtf.GetBlock().find("\\fs25 W"), std::string::npos);
}

// Keys that type characters are no commands of the view: with the whole
// design selected, "." (the Delete key's code as a character) and "!" to
// "(" (the codes of the scrolling keys) delete and scroll nothing; the
// Delete key itself still deletes.
TEST_F(DesktopGuiTest, TypedCharactersAreNoCommandsOfTheView) {
    CVexoFrame* frame = Open(Example("voltage-divider.wzn"));
    ASSERT_NE(frame, nullptr);
    CVexoView* view = frame->GetDesignView();
    CCircuit* design = view->GetDesign();
    CViewCanvas* canvas = frame->GetDesignCanvas();
    const auto partCount = [&] {
        int n = 0;
        CPartIterator it(design);
        while (it.Next()) ++n;
        return n;
    };
    wxUIActionSimulator sim;
    sim.MouseMove(canvas->ClientToScreen(wxPoint(canvas->GetClientSize().cx - 20, canvas->GetClientSize().cy - 20)));
    canvas->SetFocus();
    Pump(200);
    sim.Char('A', wxMOD_CONTROL);
    Pump(300);
    const int parts = partCount();
    ASSERT_GT(design->CountSelected(nullptr, false), 1) << "Ctrl+A selected nothing";
    const CPoint scroll = view->GetDeviceScrollPosition();
    for (char c : std::string(".!\"#$%&'(-")) {
        sim.Char(c);
        Pump(150);
        EXPECT_EQ(partCount(), parts) << "after " << c;
        EXPECT_EQ(view->GetDeviceScrollPosition(), scroll) << "after " << c;
    }
    EXPECT_FALSE(view->GetDocument()->IsModified());
    sim.Char(WXK_DELETE);
    Pump(300);
    EXPECT_LT(partCount(), parts) << "the Delete key deleted nothing";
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
    // A sound rate: the pane grows to hold the whole text beside the grip.
    design->sampleRate = 11025.0;
    Main().UpdateIndicators();
    const std::string text = Main().IndicatorText(2);
    EXPECT_EQ(text, "Sample Rate =  11.0kHz");
    wxStatusBar* bar = Main().GetStatusBar();
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(2, field));
    EXPECT_GE(field.width, bar->GetTextExtent(wxString::FromUTF8(text)).x + 32);
}

// Help > Home is offered with and without a design and shows the home
// box, whose caption begins "About ".
TEST_F(DesktopGuiTest, HelpHomeIsOfferedWithAndWithoutADesignAndShowsTheAboutBox) {
    for (const bool withDesign : {false, true}) {
        SCOPED_TRACE(withDesign ? "with a design" : "without a design");
        if (withDesign) ASSERT_NE(Open(Example("voltage-divider.wzn")), nullptr);
        wxMenuBar* bar = Main().GetMenuBar();
        ASSERT_NE(bar, nullptr);
        wxMenuItem* item = bar->FindItem(ToWxId(kCmdHome));
        ASSERT_NE(item, nullptr);
        item->Enable(false);
        bar->UpdateMenus();
        EXPECT_TRUE(item->IsEnabled());
        std::string title;
        std::vector<std::string> buttons;
        CallAfterModal([&](wxDialog* d) {
            title = d->GetTitle().utf8_string();
            std::function<void(wxWindow*)> collect = [&](wxWindow* w) {
                for (wxWindow* child : w->GetChildren()) {
                    if (auto* b = dynamic_cast<wxButton*>(child); b && b->IsShown())
                        buttons.push_back(b->GetLabel().utf8_string());
                    collect(child);
                }
            };
            collect(d);
            gui_desktop::ShootRect(dir / (withDesign ? "about-design.png" : "about.png"), d->GetScreenRect());
            d->EndModal(wxID_CANCEL);
        });
        wxCommandEvent pick(wxEVT_MENU, ToWxId(kCmdHome));
        pick.SetEventObject(&Main());
        Main().GetEventHandler()->ProcessEvent(pick);
        Pump(100);
        EXPECT_EQ(title.rfind("About ", 0), 0u) << title;
        // With a design the box offers only OK; without one, three ways on.
        if (withDesign) EXPECT_EQ(buttons, std::vector<std::string>{"OK"});
        else EXPECT_EQ(buttons.size(), 3u);
    }
}

// A part destroyed in a running design: while the explosion animates the
// status bar alternates the bang and the hint, and it ends with the hint
// how to replace the part, also with information bubbles on and the
// pointer resting on the design. Each text stays on the pane only until
// the next tick, so the pane's texts are recorded as it takes them, from
// before the design opens: a look between ticks can miss the bang.
TEST_F(DesktopGuiTest, AfterADestructionTheStatusBarTellsHowToReplaceThePart) {
    auto given = std::make_shared<std::vector<std::string>>();
    Main().WatchStatusPanes([given](int pane, const std::string& text) {
        if (pane == 0) given->push_back(text);
    });
    CVexoFrame* frame = Open(Example("fuse-blows.wzn"));
    ASSERT_NE(frame, nullptr);
    CVexoView* view = frame->GetDesignView();
    CCircuit* design = view->GetDesign();
    CPart* fuse = gui_desktop::FirstOfClassName(design, "CFuse");
    ASSERT_NE(fuse, nullptr);
    if (design->GetFlags() & kIndestructible) design->ToggleFlags(kIndestructible);
    if (!(design->GetFlags() & kInformationBubbles)) design->ToggleFlags(kInformationBubbles);
    if (!(design->GetFlags() & kAnimation)) design->ToggleFlags(kAnimation);
    CViewCanvas* canvas = frame->GetDesignCanvas();
    // The pointer rests on the sheet, away from every part.
    sim.MouseMove(canvas->GetScreenPosition() + wxPoint(8, 8));
    Pump(100);
    const std::string bang = LoadStringResource(68), hint = LoadStringResource(69);
    // Ticks until the fuse is destroyed and its explosion has played.
    long idle = 0;
    for (int tick = 0; tick < 2000 && !(fuse->IsDestroyed() && !design->explosionHold); ++tick) {
        canvas->FireStepTimer();
        for (int n = 0; n < 4; ++n) desktop->OnIdle(idle++);
        if (tick % 50 == 0) Pump(1);
    }
    ASSERT_TRUE(fuse->IsDestroyed()) << "nothing was destroyed";
    EXPECT_FALSE(design->explosionHold);
    const auto firstBang = std::find(given->begin(), given->end(), bang);
    EXPECT_NE(firstBang, given->end()) << "the bang was never shown: " << ::testing::PrintToString(*given);
    // From the first bang on the pane shows the bang and the hint by turns.
    for (auto it = firstBang; it != given->end(); ++it)
        EXPECT_TRUE(*it == bang || *it == hint) << "\"" << *it << "\" came while the explosion played";
    // Idle passes and ticks after the animation leave the hint.
    for (int n = 0; n < 20; ++n) {
        desktop->OnIdle(idle++);
        canvas->FireStepTimer();
    }
    Pump(100);
    ASSERT_FALSE(given->empty());
    EXPECT_EQ(given->back(), hint) << ::testing::PrintToString(*given);
    EXPECT_EQ(Main().IndicatorText(0), hint);
    Main().WatchStatusPanes(nullptr);
}

// A running design that stands still sends nothing to its window: its
// steps mark nothing for repainting; a change marks a small area. The
// ticks run on a clock that moves only when told to, one step period and
// more a tick, so that every step's refresh is due (they come at most
// every 40 ms) however fast the machine runs the ticks.
TEST_F(DesktopGuiTest, AStandingDesignSendsNothingToTheWindowWhileItSteps) {
    CVexoFrame* frame = Open(Example("voltage-divider.wzn"));
    ASSERT_NE(frame, nullptr);
    CVexoView* view = frame->GetDesignView();
    CCircuit* design = view->GetDesign();
    CViewCanvas* canvas = frame->GetDesignCanvas();
    ManualClock clock;
    clock.Set(GetServices().clock->Milliseconds());
    ServiceScope manual(nullptr, &clock);
    const auto tick = [&] {
        clock.Advance(static_cast<uint64_t>(design->GetStepPeriod()) + 10);
        canvas->FireStepTimer();
        Pump(60);
    };
    // The first steps give the current arrows; then the design stands.
    for (int n = 0; n < 5; ++n) tick();
    Pump(300);
    const int64_t marked = canvas->InvalidatedPixels();
    const int steps = view->StepsDone(), refreshes = view->StepRefreshes();
    const int full = canvas->FullInvalidations();
    for (int n = 0; n < 20; ++n) tick();
    // The step timer runs too: at least the twenty steps asked for.
    EXPECT_GE(view->StepsDone() - steps, 20);
    EXPECT_GE(view->StepRefreshes() - refreshes, 10);
    EXPECT_EQ(canvas->InvalidatedPixels(), marked);
    EXPECT_EQ(canvas->FullInvalidations(), full);
    // The current arrows switched off: the next refresh marks the leads
    // where they were, a small part of the view.
    design->ToggleFlags(kCurrentArrows);
    tick();
    tick();
    Pump(40);
    const CSize client = canvas->GetClientSize();
    const int64_t copied = canvas->InvalidatedPixels() - marked;
    EXPECT_GT(copied, 0);
    EXPECT_LT(copied, int64_t{client.cx} * client.cy / 4);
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
        const int before = view->StepsDone();
        canvas->FireStepTimer();
        EXPECT_EQ(view->StepsDone() - before, 1) << "tick " << tick;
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
    // The File menu shows the recent files above Exit, which ends it; a
    // second file goes first.
    const auto fileMenuTail = [&] {
        wxMenu* file = Main().GetMenuBar()->GetMenu(0);
        std::vector<std::string> tail;
        const size_t n = file->GetMenuItemCount();
        for (size_t i = n >= 5 ? n - 5 : 0; i < n; ++i) {
            const wxMenuItem* item = file->FindItemByPosition(i);
            tail.push_back(item->IsSeparator() ? "-" : item->GetItemLabelText().ToStdString());
        }
        return tail;
    };
    EXPECT_EQ(fileMenuTail(), (std::vector<std::string>{"Print Setup...", "-", "1 divider.wzn", "-", "Exit"}));
    const std::string second = (dir / "second.wzn").string();
    fs::copy_file(Example("red-led.wzn"), second, fs::copy_options::overwrite_existing);
    ASSERT_NE(Open(second), nullptr);
    EXPECT_EQ(fileMenuTail(), (std::vector<std::string>{"-", "1 second.wzn", "2 divider.wzn", "-", "Exit"}));
    // The first design's window, now in the background, still follows its
    // document's modified flag (a Save All clears it there).
    // (The new window's tab is brought forward in an idle pass.)
    gui_harness::WaitUntil([&] {
        wxTheApp->ProcessIdle();
        return Active() && Active() != frame;
    });
    ASSERT_NE(Active(), frame);
    frame->GetDocument()->SetModifiedFlag(true);
    EXPECT_EQ(frame->GetTitle(), "\"Voltage divider\" divider.wzn *");
    EXPECT_EQ(Active()->GetTitle(), "\"A red LED on a 9 V battery\" second.wzn");
    frame->GetDocument()->SetModifiedFlag(false);
    EXPECT_EQ(frame->GetTitle(), "\"Voltage divider\" divider.wzn");
    // Two files of one name show their paths.
    fs::create_directories(dir / "other");
    const std::string namesake = (dir / "other" / "divider.wzn").string();
    fs::copy_file(design, namesake, fs::copy_options::overwrite_existing);
    ASSERT_NE(Open(namesake), nullptr);
    EXPECT_EQ(fileMenuTail(),
              (std::vector<std::string>{"1 " + namesake, "2 second.wzn", "3 " + design, "-", "Exit"}));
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

TEST_F(DesktopGuiTest, ReloadAndCloseAllThroughTheMenuCommands) {
    const std::string design = (dir / "divider.wzn").string();
    fs::copy_file(Example("voltage-divider.wzn"), design, fs::copy_options::overwrite_existing);
    CVexoFrame* frame = Open(design);
    ASSERT_NE(frame, nullptr);
    CCircuit* before = frame->GetDocument()->GetDesign();
    // Reload (F5) reads the file again into a new design that the view shows.
    ASSERT_TRUE(Main().RouteCommand(34206));
    Pump(200);
    ASSERT_EQ(Active(), frame);
    EXPECT_NE(frame->GetDocument()->GetDesign(), before);
    EXPECT_EQ(frame->GetDesignView()->GetDesign(), frame->GetDocument()->GetDesign());
    // Close All closes every window whose document has no changes, the
    // window of the view that took the command among them.
    ASSERT_TRUE(Main().RouteCommand(kCmdNew));
    Pump(200);
    ASSERT_EQ(Main().Frames().size(), 2u);
    ASSERT_TRUE(Main().RouteCommand(34222));
    Pump(200);
    EXPECT_TRUE(Main().Frames().empty());
    EXPECT_TRUE(desktop->App().GetDocuments().empty());
    EXPECT_EQ(ViewCtx().activeView, nullptr);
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

// Every code the view and the parts ask for has a shape: the system's for
// the arrow and the sizing codes, the program's picture for the rest, with
// its hotspot on the drawn shape.
TEST_F(DesktopGuiTest, EveryCursorCodeHasItsShape) {
    constexpr int kFromPicture = -1;
    for (int code = -1; code <= 28; ++code) {
        SCOPED_TRACE(code);
        const wxCursor& cursor = GetCursorById(code);
        ASSERT_TRUE(cursor.IsOk());
        const int kind = gdk_cursor_get_cursor_type(cursor.GetCursor());
        if (IsSystemCursorCode(code)) {
            EXPECT_NE(kind, kFromPicture);
            continue;
        }
        EXPECT_EQ(kind, kFromPicture) << "code " << code << " fell back to a stock shape";
        const wxImage image = LoadCursorImage(code);
        ASSERT_TRUE(image.IsOk());
        ASSERT_TRUE(image.HasAlpha());
        const int hx = image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X);
        const int hy = image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y);
        ASSERT_TRUE(hx >= 0 && hy >= 0 && hx < image.GetWidth() && hy < image.GetHeight()) << hx << "," << hy;
        // Something opaque lies within two pixels of the hotspot.
        int near = 0;
        for (int y = std::max(0, hy - 2); y <= std::min(image.GetHeight() - 1, hy + 2); ++y)
            for (int x = std::max(0, hx - 2); x <= std::min(image.GetWidth() - 1, hx + 2); ++x)
                near += image.GetAlpha(x, y) > 128;
        EXPECT_GT(near, 0) << "the hotspot points at nothing drawn";
    }
    // Codes off the table are the arrow itself.
    EXPECT_EQ(&GetCursorById(0), &GetCursorById(1));
    EXPECT_EQ(&GetCursorById(28), &GetCursorById(1));
    EXPECT_NE(&GetCursorById(3), &GetCursorById(1));
}

TEST_F(DesktopGuiTest, CursorManifestRowsAndBadRows) {
    const std::vector<CursorPicture> rows = ParseCursorManifest(
        "# code file x y\n"
        "3 cursor_03.png 16 16  move\n"
        "4 cursor_04.png 5\n"           // too few fields
        "0 cursor_00.png 1 1\n"         // not a code
        "28 cursor_28.png 1 1\n"
        "9 ../../etc/x.png 1 1\n"       // only files in the cursors folder
        "12 cursor_12.png 1 30 # wire\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, 3);
    EXPECT_EQ(rows[0].file, "cursor_03.png");
    EXPECT_EQ(rows[1].code, 12);
    EXPECT_EQ(rows[1].hotX, 1);
    EXPECT_EQ(rows[1].hotY, 30);
}

// Every button has its own picture in both strips: the strip's background
// lets the bar show through, and the greyed picture keeps its shape (an
// outline and an emboss, never one flat square).
TEST_F(DesktopGuiTest, EveryToolbarButtonHasItsPictures) {
    wxToolBar* bar = Main().Toolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetToolBitmapSize(), wxSize(24, 24));
    std::vector<std::vector<unsigned char>> seen;
    for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
        if (tool->IsSeparator()) continue;
        SCOPED_TRACE(FromWxId(tool->GetId()));
        for (const bool greyed : {false, true}) {
            const wxBitmap bitmap = greyed ? tool->GetDisabledBitmap() : tool->GetNormalBitmap();
            ASSERT_TRUE(bitmap.IsOk());
            ASSERT_EQ(bitmap.GetSize(), wxSize(24, 24));
            const wxImage image = bitmap.ConvertToImage();
            ASSERT_TRUE(image.HasMask() || image.HasAlpha()) << "greyed " << greyed;
            int drawn = 0;
            std::set<unsigned long> colours;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) {
                    const bool clear = image.HasAlpha() ? image.GetAlpha(x, y) < 128 : image.IsTransparent(x, y);
                    if (clear) continue;
                    ++drawn;
                    colours.insert((image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y));
                }
            EXPECT_GE(drawn, 24) << "greyed " << greyed;
            EXPECT_LT(drawn, 24 * 24 * 3 / 4) << "greyed " << greyed << ": the background is not see-through";
            // The greyed picture is the shadow and its emboss.
            if (greyed) EXPECT_GE(colours.size(), 2u) << "one flat colour";
            if (!greyed) seen.emplace_back(image.GetData(), image.GetData() + 24 * 24 * 3);
        }
    }
    for (size_t a = 0; a < seen.size(); ++a)
        for (size_t b = a + 1; b < seen.size(); ++b) EXPECT_NE(seen[a], seen[b]) << a << " and " << b;
}

// The preview page count comes from the profile at start, stays in memory
// while the program runs and is written back when it ends; the recent files
// beside it are kept.
TEST_F(DesktopGuiTest, PreviewPagesReadAtStartKeptUntilExit) {
    const char* settings = std::getenv("VEXO_SETTINGS_DIR");
    ASSERT_NE(settings, nullptr);
    const std::string profile = std::string(settings) + "/vexo.ini";
    const struct {
        const char* stored;
        int read;
    } cases[] = {{"2", 2}, {"1 page", 1}, {"", 0}, {"none", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        desktop->Shutdown();
        Pump(50);
        {
            std::FILE* f = std::fopen(profile.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fprintf(f, "[Recent File List]\nFile1=/nowhere/a.wzn\n[Settings]\nPreviewPages=%s\n", c.stored);
            std::fclose(f);
        }
        desktop = std::make_unique<CDesktop>(out, err);
        ASSERT_TRUE(desktop->Start({}));
        Pump(100);
        EXPECT_EQ(Main().PreviewPages(), c.read);
    }
    Main().SetPreviewPages(3);
    EXPECT_NE(Capture("cat " + profile).find("PreviewPages=none"), std::string::npos) << "written before the end";
    RestartDesktop();
    const std::string text = Capture("cat " + profile);
    EXPECT_NE(text.find("PreviewPages=3"), std::string::npos) << text;
    EXPECT_NE(text.find("File1=/nowhere/a.wzn"), std::string::npos) << text;
    EXPECT_EQ(Main().PreviewPages(), 3);
}

// Black pixels of the view's backing image in a square around a point.
int DarkPixelsAround(CVexoView& view, wxPoint centre, int half) {
    CBitmap& image = view.BackingImage();
    int n = 0;
    for (int y = std::max(0, centre.y - half); y < std::min(image.Height(), centre.y + half); ++y)
        for (int x = std::max(0, centre.x - half); x < std::min(image.Width(), centre.x + half); ++x)
            n += (image.Row(y)[x] & 0xFFFFFFu) == 0;
    return n;
}

// A new document: a part from the Insert menu follows the pointer and is
// dropped by a click, and the view shows it there.
TEST_F(DesktopGuiTest, ANewPartIsShownWhereItIsDropped) {
    ASSERT_TRUE(Main().RouteCommand(kCmdNew));
    Pump(300);
    CVexoFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    CVexoView* view = frame->GetDesignView();
    CViewCanvas* canvas = frame->GetDesignCanvas();
    const CPoint scrollBefore = view->GetDeviceScrollPosition();
    ASSERT_TRUE(Main().RouteCommand(32772));  // a battery
    Pump(100);
    ASSERT_TRUE(view->IsPlacingNewPart());
    CPart* part = view->GetSelection() ? view->GetSelection()->GetFirstPart() : nullptr;
    ASSERT_NE(part, nullptr);
    const wxPoint drop(200, 180);
    ApproachAndClick(canvas, drop);
    EXPECT_FALSE(view->IsPlacingNewPart());
    EXPECT_TRUE(view->GetDesign()->ContainsPart(part));
    EXPECT_EQ(view->GetDeviceScrollPosition(), scrollBefore);
    const CPoint s = view->GetDeviceScrollPosition();
    const CPoint centre = part->bounds.CenterPoint();
    const wxPoint shown(centre.x - s.x, centre.y - s.y);
    EXPECT_LT(std::abs(shown.x - drop.x) + std::abs(shown.y - drop.y), 80)
        << "dropped at " << centre.x << "," << centre.y << " scroll " << s.x << "," << s.y;
    EXPECT_GT(DarkPixelsAround(*view, shown, 40), 20) << "the view's image does not show the part";
    // (Looked at until the view's paint reaches the screen.)
    int drawn = 0;
    gui_harness::WaitUntil([&] {
        const std::string screen = ShootCanvas("dropped.png");
        drawn = std::atoi(Capture("convert " + screen + " -crop 80x80+" + std::to_string(shown.x - 40) + "+" +
                                  std::to_string(shown.y - 40) +
                                  " +repage -fill white +opaque black -fill black -opaque black"
                                  " -format '%[fx:int(w*h*(1-mean)+0.5)]' info:")
                              .c_str());
        return drawn > 20;
    });
    EXPECT_GT(drawn, 20) << "the screen does not show the part";
}

// A new part released where it may not land stays with the pointer: the
// window shows the no-drop pointer and the status bar says why; Escape
// takes the part away and the status bar says nothing more of it.
TEST_F(DesktopGuiTest, ARefusedPartStaysWithThePointerAndEscapeRemovesIt) {
    CVexoFrame* frame = Open(Example("voltage-divider.wzn"));
    ASSERT_NE(frame, nullptr);
    CVexoView* view = frame->GetDesignView();
    CViewCanvas* canvas = frame->GetDesignCanvas();
    CCircuit* design = view->GetDesign();
    CPart* resistor = FirstResistor(design);
    ASSERT_NE(resistor, nullptr);
    const auto count = [&] {
        int n = 0;
        CPartIterator it(design);
        while (it.Next()) ++n;
        return n;
    };
    const int before = count();
    ASSERT_TRUE(Main().RouteCommand(32769));  // a resistor
    Pump(100);
    CPart* part = view->GetHeldNewPart();
    ASSERT_NE(part, nullptr);
    // Released over the resistor of the design.
    const CPoint s = view->GetDeviceScrollPosition();
    const CPoint c = resistor->bounds.CenterPoint();
    const wxPoint over(c.x - s.x, c.y - s.y);
    ApproachAndClick(canvas, over);
    EXPECT_EQ(view->GetHeldNewPart(), part);
    EXPECT_FALSE(design->ContainsPart(part));
    EXPECT_EQ(gdk_window_get_cursor(canvas->GTKGetDrawingWindow()), GetCursorById(5).GetCursor())
        << "the window does not show the no-drop pointer";
    EXPECT_EQ(Main().IndicatorText(0), LoadStringResource(63080));
    // It follows the pointer.
    const CPoint was = part->bounds.TopLeft();
    sim.MouseMove(canvas->ClientToScreen(over + wxPoint(160, 96)));
    // (A busy machine may take a while to deliver the motion.)
    gui_harness::WaitUntil([&] { return part->bounds.TopLeft() != was; });
    EXPECT_NE(part->bounds.TopLeft(), was);
    sim.Char(WXK_ESCAPE);
    Pump(300);
    EXPECT_EQ(view->GetHeldNewPart(), nullptr);
    EXPECT_EQ(count(), before);
    EXPECT_EQ(Main().IndicatorText(0), LoadStringResource(57345));
}

// The in-place editor: a click on a text label opens the desktop's editor
// over it, typed keys (Backspace among them) go to the field and not to
// the view, and closing it hands the text to the label; a value label's
// editor shows a refused number in red and an accepted one in black.
TEST_F(DesktopGuiTest, TextAndValueLabelsAreEditedInPlace) {
    CVexoFrame* frame = Open(Example("voltage-divider.wzn"));
    ASSERT_NE(frame, nullptr);
    CVexoView* view = frame->GetDesignView();
    CCircuit* design = view->GetDesign();
    CViewCanvas* canvas = frame->GetDesignCanvas();
    const CPoint scroll = view->GetDeviceScrollPosition();
    const auto screenOf = [&](CPoint logical) {
        return canvas->ClientToScreen(wxPoint(logical.x - scroll.x, logical.y - scroll.y));
    };
    wxUIActionSimulator sim;
    const auto clickAt = [&](CPoint logical) {
        sim.MouseMove(screenOf(logical));
        Pump(100);
        sim.MouseClick();
        Pump(300);
    };

    // A text label in the visible corner of the page.
    auto* label = new CTextLabel(design);
    label->SetCircuit(design);
    design->AddChild(label);
    label->AttachToCircuit(design);
    const CPoint corner(scroll.x + 30, scroll.y + 30);
    label->ResizeTo(CRect(corner.x, corner.y, corner.x + 120, corner.y + 24));
    view->Redraw(true);
    Pump(200);
    ASSERT_FALSE(frame->GetDocument()->HasUnsavedChange());
    clickAt(label->bounds.CenterPoint());
    EXPECT_FALSE(frame->GetDocument()->HasUnsavedChange()) << "opening the editor is no edit";
    auto* editor = dynamic_cast<CWxTextEditorWindow*>(GetTextEditorHost().Window());
    ASSERT_NE(editor, nullptr) << "the click opened no editor";
    EXPECT_TRUE(editor->IsVisible());
    EXPECT_EQ(editor->Control()->GetParent(), canvas);
    EXPECT_EQ(editor->Control()->GetBackgroundColour().GetRGB(), wxWHITE->GetRGB());
    EXPECT_EQ(GetFocusedTextField(), editor);
    editor->SelectAll();
    sim.Text("Hello");
    Pump(300);
    sim.Char(WXK_BACK);
    Pump(200);
    EXPECT_EQ(editor->GetPlainText(), "Hell");
    editor->Control()->SetInsertionPoint(0);
    sim.Char(WXK_DELETE);
    Pump(200);
    EXPECT_EQ(editor->GetPlainText(), "ell");
    EXPECT_TRUE(design->ContainsPart(label)) << "Backspace or Delete reached the view's delete command";
    // The edit commands go to the field while it has the focus.
    FakeUpdate undo(kCmdUndo);
    view->OnCmdMsg(kCmdUndo, -1, &undo);  // an update request
    EXPECT_EQ(undo.enabled, editor->CanUndo() ? 1 : 0);
    // Typing is an edit: the window shows it unsaved while the editor is
    // open, and one Undo after the editor closes takes the typing back.
    EXPECT_TRUE(frame->GetDocument()->HasUnsavedChange()) << "typed text is not marked";
    GetTextEditorHost().Close();
    Pump(200);
    EXPECT_FALSE(editor->IsVisible());
    EXPECT_EQ(label->GetString(), "ell");
    view->DeselectAll(true, true);
    Pump(100);
    EXPECT_TRUE(frame->GetDocument()->HasUnsavedChange());

    // The value label of the first resistor.
    CPart* resistor = FirstResistor(design);
    ASSERT_NE(resistor, nullptr);
    auto* value = dynamic_cast<CValue*>(static_cast<CComponent*>(resistor)->GetValueChild());
    ASSERT_NE(value, nullptr);
    view->DeselectAll(true, true);
    Pump(100);
    clickAt(value->bounds.CenterPoint());
    editor = dynamic_cast<CWxTextEditorWindow*>(GetTextEditorHost().Window());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(GetTextEditorHost().Current(), static_cast<EditedText*>(value)) << "the value label is not under edit";
    EXPECT_TRUE(editor->IsVisible());
    editor->SelectAll();
    sim.Text("x");
    Pump(300);
    EXPECT_EQ(editor->TextColour(), 0x0000FFu) << "a refused number shows red";
    editor->SelectAll();
    sim.Text("47");
    Pump(300);
    EXPECT_EQ(editor->TextColour(), 0x000000u) << "an accepted number shows black";
    GetTextEditorHost().Close();
    Pump(200);
    EXPECT_EQ(value->FormatMantissa(), "47");
}

// A new user edits a resistor's value in place: the value is taken on
// Enter with the prefix typed after it, Escape brings the old value back,
// and the program closes the design window and quits with the editor still
// open over it.
TEST_F(DesktopGuiTest, AnInPlaceValueIsTakenOnEnterAndTheEditorGoesWithItsWindow) {
    CVexoFrame* frame = Open(Example("voltage-divider.wzn"));
    ASSERT_NE(frame, nullptr);
    CVexoView* view = frame->GetDesignView();
    CCircuit* design = view->GetDesign();
    CViewCanvas* canvas = frame->GetDesignCanvas();
    CPart* resistor = FirstResistor(design);
    ASSERT_NE(resistor, nullptr);
    auto* value = dynamic_cast<CValue*>(static_cast<CComponent*>(resistor)->GetValueChild());
    ASSERT_NE(value, nullptr);
    wxUIActionSimulator sim;
    const auto openEditor = [&]() -> CWxTextEditorWindow* {
        view->DeselectAll(true, true);
        Pump(100);
        const CPoint scroll = view->GetDeviceScrollPosition();
        const CPoint at = value->bounds.CenterPoint();
        sim.MouseMove(canvas->ClientToScreen(wxPoint(at.x - scroll.x, at.y - scroll.y)));
        Pump(100);
        sim.MouseClick();
        Pump(300);
        auto* editor = dynamic_cast<CWxTextEditorWindow*>(GetTextEditorHost().Window());
        if (!editor || GetTextEditorHost().Current() != static_cast<EditedText*>(value)) return nullptr;
        editor->SelectAll();
        return editor;
    };
    struct Step {
        const char* typed;
        int key;
        double ohms;  // afterwards
    };
    const double before = value->number.GetValue();
    const Step steps[] = {
        {"330R", WXK_RETURN, 330.0},
        {"1M", WXK_RETURN, 1e6},
        {"47", WXK_ESCAPE, 1e6},
    };
    ASSERT_NE(before, 330.0);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        CWxTextEditorWindow* editor = openEditor();
        ASSERT_NE(editor, nullptr) << "the click opened no editor over the value";
        const double untyped = value->number.GetValue();
        sim.Text(step.typed);
        Pump(300);
        EXPECT_DOUBLE_EQ(value->number.GetValue(), untyped) << "nothing is taken while typing";
        sim.Char(step.key);
        Pump(300);
        EXPECT_FALSE(editor->IsVisible());
        EXPECT_DOUBLE_EQ(value->number.GetValue(), step.ohms);
    }
    // A refused text stays in the editor, red, on Enter.
    CWxTextEditorWindow* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    sim.Text("abc");
    Pump(300);
    sim.Char(WXK_RETURN);
    Pump(300);
    EXPECT_TRUE(editor->IsVisible());
    EXPECT_EQ(editor->TextColour(), 0x0000FFu);
    EXPECT_DOUBLE_EQ(value->number.GetValue(), 1e6);

    // The design window closes with the editor open over it; the desktop
    // then shuts down (TearDown) without reaching the gone control.
    Main().CloseAllDocuments(false);
    Pump(300);
    wxTheApp->ProcessIdle();
    EXPECT_EQ(editor->Control(), nullptr) << "the control went with its window";
}


// --- Closing designs: Quit, Close All, Close and a window's close box ---

// The save question answered from a script; what the desktop showed in front
// when it was asked, and how many designs were open then, are recorded.
class SaveQuestionUi : public CWxUiService {
public:
    struct Asked {
        std::string text;
        std::string shown;   // the file of the design whose tab is shown
        std::string active;  // the file of the active view's design
        size_t open = 0;     // designs open
    };
    MessageAnswer MessageBox(const std::string& text, MessageStyle style, MessageAnswer answer) override {
        if (text.rfind("Save changes to ", 0) != 0) {
            others.push_back(text);
            return answer;
        }
        EXPECT_EQ(style, MessageStyle::YesNoCancel);
        asked.push_back(state ? state() : Asked{});
        asked.back().text = text;
        if (answers.empty()) return MessageAnswer::Cancel;
        const MessageAnswer next = answers.front();
        answers.erase(answers.begin());
        return next;
    }
    std::function<Asked()> state;
    std::vector<MessageAnswer> answers;
    std::vector<Asked> asked;
    std::vector<std::string> others;
};

enum class ClosePath { Quit, CloseAll, Close, CloseBox };
constexpr int kCloseAllCommand = 34222;  // File > Close All
enum class Selected { Nothing, OnePart, Everything };

// One row: the designs open (copies of the divider, the red LED and the RC
// charge, opened in that order; the first is shown when they close), which
// of them have a change (a resistor deleted: '*'), what each shows
// selected, and the answers to the save questions in the order asked.
struct CloseCase {
    const char* changed;
    Selected selected;
    std::vector<MessageAnswer> answers;
};

const char* const kCloseExamples[] = {"voltage-divider.wzn", "red-led.wzn", "rc-charging.wzn"};

const CloseCase kCloseCases[] = {
    {"*", Selected::OnePart, {MessageAnswer::Yes}},
    {"*", Selected::Nothing, {MessageAnswer::Cancel}},
    {"-*", Selected::OnePart, {MessageAnswer::Yes}},
    {"--", Selected::Everything, {}},
    {"*-", Selected::Everything, {MessageAnswer::No}},
    {"**", Selected::OnePart, {MessageAnswer::No, MessageAnswer::Yes}},
    {"*-*", Selected::OnePart, {MessageAnswer::Yes, MessageAnswer::Cancel}},
    {"***", Selected::Nothing, {MessageAnswer::No, MessageAnswer::Yes, MessageAnswer::No}},
    {"-*-", Selected::Everything, {MessageAnswer::Cancel}},
};

int CountResistors(CCircuit* design) {
    int n = 0;
    CPartIterator it(design);
    while (CPart* p = it.Next()) n += std::string(p->GetRuntimeClass()->m_lpszClassName) == "CResistor";
    return n;
}

// The resistors of a design file as it loads now (-1 when it does not).
int ResistorsInFile(const std::string& path) {
    DesignLoadResult loaded = LoadDesignFile(path);
    return loaded.design ? CountResistors(loaded.design.get()) : -1;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CloseGuiTest : public DesktopGuiTest {
protected:
    // The design whose tab is shown, once the notebook shows `path`.
    bool WaitShown(const std::string& path) {
        return gui_harness::WaitUntil([&] {
            wxTheApp->ProcessIdle();
            auto* shown = dynamic_cast<CVexoFrame*>(Main().GetActiveChild());
            return shown && shown->GetDocument() && shown->GetDocument()->GetPathName() == path &&
                   ViewCtx().activeView == shown->GetDesignView();
        });
    }
    // Clicks the part until its page shows, as a user clicks again when the
    // first click on a window just shown only brings the pointer in.
    bool ClickToShow(CPart* part) {
        for (int tries = 0; tries < 5; ++tries) {
            ClickPart(part);
            if (Main().GetShownPart() == part) return true;
        }
        return false;
    }
    std::string FileOf(CVexoDoc* doc) { return doc ? fs::path(doc->GetPathName()).filename().string() : std::string(); }
    std::vector<std::string> OpenFiles() {
        std::vector<std::string> files;
        for (CVexoDoc* doc : desktop->App().GetDocuments()) files.push_back(FileOf(doc));
        return files;
    }

    void RunCloseCases(ClosePath path) {
        int row = 0;
        for (const CloseCase& c : kCloseCases) {
            ++row;
            SCOPED_TRACE("row " + std::to_string(row) + ": " + c.changed);
            RunCloseCase(path, c, row);
            if (HasFatalFailure()) return;
        }
    }

    void RunCloseCase(ClosePath path, const CloseCase& c, int row) {
        // A desktop of its own for each row: Quit ends the one before.
        if (row > 1) RestartDesktop();
        if (HasFatalFailure()) return;
        const size_t n = std::strlen(c.changed);
        std::vector<std::string> files, originals;
        std::vector<int> resistors;
        for (size_t i = 0; i < n; ++i) {
            files.push_back((dir / ("row" + std::to_string(row) + "-" + std::to_string(i) + ".wzn")).string());
            fs::copy_file(Example(kCloseExamples[i]), files[i], fs::copy_options::overwrite_existing);
            originals.push_back(FileBytes(files[i]));
            ASSERT_TRUE(desktop->App().OpenDocumentFile(files[i])) << files[i];
            ASSERT_TRUE(WaitShown(files[i])) << files[i];
            ASSERT_TRUE(TakeActiveDesign());
            resistors.push_back(CountResistors(design));
            if (c.changed[i] == '*') {
                ASSERT_TRUE(ClickToShow(FirstResistor(design)));
                ASSERT_TRUE(Main().RouteCommand(kCmdDelete));
                Settle();
                ASSERT_EQ(CountResistors(design), resistors[i] - 1);
                ASSERT_TRUE(frame->GetDocument()->IsModified());
            }
            if (c.selected == Selected::OnePart) {
                ASSERT_TRUE(ClickToShow(gui_desktop::FirstOfClassName(design, "CBattery")));
            } else if (c.selected == Selected::Everything) {
                ASSERT_TRUE(Main().RouteCommand(kCmdSelectAll));
                Settle();
            }
        }
        // The first design is shown (as a click on its tab shows it).
        Main().Frames().front()->Activate();
        ASSERT_TRUE(WaitShown(files[0]));

        SaveQuestionUi ui;
        ui.answers = c.answers;
        ui.state = [this] {
            SaveQuestionUi::Asked now;
            if (auto* shown = dynamic_cast<CVexoFrame*>(Main().GetActiveChild())) now.shown = FileOf(shown->GetDocument());
            if (CVexoView* active = ViewCtx().activeView) now.active = FileOf(active->GetDocument());
            now.open = desktop->App().GetDocuments().size();
            return now;
        };
        UiService* saved = std::exchange(GetServices().ui, &ui);
        wxWeakRef<CMainFrame> main(&Main());
        switch (path) {
            case ClosePath::Quit: ASSERT_TRUE(Main().RouteCommand(kCmdExit)); break;
            case ClosePath::CloseAll: ASSERT_TRUE(Main().RouteCommand(kCloseAllCommand)); break;
            case ClosePath::Close:
            case ClosePath::CloseBox:
                // One window after another, until none is left or one stays:
                // the shown one (Close), or the last one, behind it (its
                // close box).
                for (size_t left = n; left > 0 && main && Main().Frames().size() == left; --left) {
                    if (path == ClosePath::Close) ASSERT_TRUE(Main().RouteCommand(kCmdClose));
                    else Main().Frames().back()->Close();
                    Settle(100);
                }
                break;
        }
        Settle(100);
        GetServices().ui = saved;

        // Every question was asked with its design in front; each asked as
        // the row answers them, and none more.
        EXPECT_TRUE(ui.answers.empty()) << "a changed design was not asked about";
        ASSERT_EQ(ui.asked.size(), c.answers.size());
        EXPECT_TRUE(ui.others.empty()) << (ui.others.empty() ? "" : ui.others[0]);
        std::map<std::string, MessageAnswer> answered;
        for (size_t k = 0; k < ui.asked.size(); ++k) {
            const SaveQuestionUi::Asked& q = ui.asked[k];
            const std::string name = q.text.substr(16, q.text.size() - 17);  // "Save changes to NAME?"
            EXPECT_EQ(q.shown, name) << "the design asked about is the one shown";
            EXPECT_EQ(q.active, name) << "and its view is the active one";
            if (path == ClosePath::Quit || path == ClosePath::CloseAll) {
                EXPECT_EQ(q.open, n) << "nothing closes before every question is answered";
            }
            answered[name] = c.answers[k];
        }
        const bool cancelled = !c.answers.empty() && c.answers.back() == MessageAnswer::Cancel;
        const std::vector<std::string> open = main ? OpenFiles() : std::vector<std::string>{};
        if (path == ClosePath::Quit) {
            EXPECT_EQ(!main, !cancelled) << "Quit ends the desktop unless cancelled";
        }
        if (!cancelled) {
            EXPECT_TRUE(open.empty());
        } else if (path == ClosePath::Quit || path == ClosePath::CloseAll) {
            EXPECT_EQ(open.size(), n) << "Cancel keeps all open";
        }
        // Each design: asked and answered, or still open with its change.
        for (size_t i = 0; i < n; ++i) {
            const std::string name = fs::path(files[i]).filename().string();
            SCOPED_TRACE(name);
            const bool isOpen = std::find(open.begin(), open.end(), name) != open.end();
            const bool changed = c.changed[i] == '*';
            const auto answer = answered.find(name);
            const bool asked = answer != answered.end();
            if (asked) {
                EXPECT_TRUE(changed) << "only a changed design is asked about";
            }
            if (changed && !isOpen) {
                EXPECT_TRUE(asked) << "a change was lost unasked";
            }
            if (asked && answer->second == MessageAnswer::Yes) {
                EXPECT_EQ(ResistorsInFile(files[i]), resistors[i] - 1) << "Yes saved the change";
            } else {
                EXPECT_TRUE(FileBytes(files[i]) == originals[i]) << "the file is as it was";
            }
            if (isOpen && main) {
                CVexoDoc* doc = nullptr;
                for (CVexoDoc* d : desktop->App().GetDocuments())
                    if (d->GetPathName() == files[i]) doc = d;
                ASSERT_NE(doc, nullptr);
                const bool saved = asked && answer->second == MessageAnswer::Yes;
                EXPECT_EQ(doc->IsModified(), changed && !saved) << "what stays open keeps its change";
            }
        }
        if (main) {
            EXPECT_EQ(Main().Frames().size(), open.size());
            // The desktop goes on with whatever stays open.
            if (!open.empty()) {
                ASSERT_TRUE(TakeActiveDesign());
                EXPECT_EQ(ViewCtx().activeView, view);
                Settle(200);
            }
        }
    }
};

TEST_F(CloseGuiTest, QuitAsksAboutEveryChangedDesignBeforeClosingAny) { RunCloseCases(ClosePath::Quit); }
TEST_F(CloseGuiTest, CloseAllAsksAboutEveryChangedDesignBeforeClosingAny) { RunCloseCases(ClosePath::CloseAll); }
TEST_F(CloseGuiTest, CloseAsksAboutTheShownDesignAndTheNextOneTakesOver) { RunCloseCases(ClosePath::Close); }
TEST_F(CloseGuiTest, ACloseBoxBringsItsDesignToTheFrontToAsk) { RunCloseCases(ClosePath::CloseBox); }

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "desktop_gui_test"); }

// The probe command: the new probe follows the pointer and, clicked on the
// divider's resistor, measures it and is drawn in red about it.
TEST_F(DesktopGuiTest, TheProbeCommandPlacesAProbe) {
    CVexoFrame* frame = Open(Example("voltage-divider.wzn"));
    ASSERT_NE(frame, nullptr);
    CVexoView* view = frame->GetDesignView();
    CViewCanvas* canvas = frame->GetDesignCanvas();
    CPart* resistor = FirstResistor(view->GetDesign());
    ASSERT_NE(resistor, nullptr);
    ASSERT_TRUE(Main().RouteCommand(32793));  // a probe
    Pump(100);
    ASSERT_TRUE(view->IsPlacingNewPart());
    const CPoint s = view->GetDeviceScrollPosition();
    const CPoint c = resistor->bounds.CenterPoint();
    // The probe's tip is just left of and below its picture.
    const wxPoint drop(c.x - s.x + 8, c.y - s.y - 8);
    ApproachAndClick(canvas, drop);
    EXPECT_FALSE(view->IsPlacingNewPart());
    auto* probe = dynamic_cast<CProbe*>(view->GetDesign()->FindProbeByColour(0));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->Target(), resistor);
    EXPECT_EQ(probe->Mask(), 0x403u);
    // (The frame comes with the view's next paint: looked for until it shows.)
    int red = 0;
    gui_harness::WaitUntil([&] {
        const std::string screen = ShootCanvas("probe.png");
        red = std::atoi(Capture("convert " + screen +
                                " -fill black +opaque 'rgb(255,0,0)' -fill white -opaque 'rgb(255,0,0)'"
                                " -format '%[fx:int(w*h*mean+0.5)]' info:")
                            .c_str());
        return red > 20;
    });
    EXPECT_GT(red, 20) << "the screen shows no red frame about the resistor";
}

// Dialog 121: quantities that no probe measures are disabled; OK copies the
// table with the ticked columns, Cancel copies nothing.
TEST_F(DesktopGuiTest, CopyProbeDataDialogChoosesTheColumns) {
    CVexoFrame* frame = Open(Example("divider-probe.wzn"));
    ASSERT_NE(frame, nullptr);
    CCircuit* design = frame->GetDesignView()->GetDesign();
    ASSERT_NE(design->FindProbeByColour(0), nullptr);
    EXPECT_EQ(design->MeasuredProbeQuantities(), 0x403u);

    CCopyDataDialog dialog(&Main(), design->MeasuredProbeQuantities());
    ASSERT_NE(dialog.Window(), nullptr);
    dialog.DoDataExchange(false);
    auto box = [&](int id) {
        return dynamic_cast<wxCheckBox*>(
            dialog.Window()->FindWindow(wxXmlResource::GetXRCID(("quantity_" + std::to_string(id)).c_str())));
    };
    for (const CopyDataQuantity& q : kCopyDataQuantities) {
        wxCheckBox* b = box(q.controlId);
        ASSERT_NE(b, nullptr) << q.text;
        const bool measured = (q.bit & 0x403) != 0;
        EXPECT_EQ(b->IsEnabled(), measured) << q.text;
        EXPECT_EQ(b->GetValue(), measured) << q.text;
    }
    dialog.Window()->Show();
    Pump(300);
    const std::string shot = (dir / "copy-probe-data.png").string();
    const wxRect r = dialog.Window()->GetScreenRect();
    EXPECT_EQ(Shell("import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                    std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage " + shot),
              0);
    dialog.Window()->Hide();

    // The copy command through the dialog: OK after unticking current.
    TheClipboard().SetText("");
    bool offered = false;
    auto answer = [&](wxDialog* shown, int code) {
        offered = true;
        if (wxCheckBox* current = dynamic_cast<wxCheckBox*>(shown->FindWindow(wxXmlResource::GetXRCID("quantity_1006"))))
            current->SetValue(false);
        shown->EndModal(code);
    };
    CallAfterModal([&](wxDialog* d) { answer(d, wxID_OK); });
    const auto copied = design->CopyProbeDataToClipboard();
    ASSERT_TRUE(offered);
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->substr(0, copied->find("\r\n")), "Time (s)\tRed Probe (V)\tRed Probe (W)");
    EXPECT_EQ(TheClipboard().Text().substr(0, 10), "Time (s)\tR");

    TheClipboard().SetText("before");
    CallAfterModal([&](wxDialog* d) { answer(d, wxID_CANCEL); });
    EXPECT_FALSE(design->CopyProbeDataToClipboard().has_value());
    EXPECT_EQ(TheClipboard().Text(), "before");
}

namespace {

// The graph pane's pixels as the screen shows them.
std::string ShootWindow(wxWindow* w, const fs::path& dir, const std::string& name) {
    const wxRect r = w->GetScreenRect();
    const std::string shot = (dir / "screen.png").string();
    const std::string out = (dir / name).string();
    EXPECT_EQ(Shell("import -window root " + shot), 0);
    EXPECT_EQ(Shell("convert " + shot + " -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                    std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage " + out),
              0);
    return out;
}

// Pixels of a picture of that exact colour.
int CountColour(const std::string& png, const std::string& colour) {
    return std::atoi(Capture("convert " + png + " -fill black +opaque '" + colour + "' -fill white -opaque '" + colour +
                             "' -format '%[fx:int(w*h*mean+0.5)]' info:")
                         .c_str());
}

}  // namespace

// Graph shows the scope of a design with a probe: the charging curve grows
// tick by tick, the screen shows the graph's own picture, the block pane
// takes the row, and a printed page holds the graph below the design.
TEST_F(DesktopGuiTest, TheGraphPaneShowsTheChargingCurveGrowing) {
    CVexoFrame* frame = Open(Example("rc-probe.wzn"));
    ASSERT_NE(frame, nullptr);
    CScopeWindow* pane = frame->GetGraphPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->IsShown());
    EXPECT_TRUE(pane->Scope().IsRecording()) << "a design with a probe records from the start";
    ASSERT_TRUE(Main().RouteCommand(kCmdGraph));
    Pump(200);
    ASSERT_TRUE(frame->IsGraphPaneShown());
    EXPECT_TRUE(pane->IsShown());
    const CRowSplitLayout& rows = frame->GetSplitter()->Rows();
    EXPECT_TRUE(rows.IsGraphPaneShown());
    EXPECT_EQ(pane->GetSize().y, rows.RowHeight(1));

    // The points reach the graph while the design runs (5 steps a second):
    // six times over, the scope's timer ticks again and the curve has new
    // points (however many ticks a busy machine fits in a stretch of time).
    const CGraphModel* model = pane->Scope().Model();
    ASSERT_NE(model, nullptr);
    std::vector<size_t> counts;
    int ticks = pane->Ticks();
    size_t points = model->Curve(0, 0).x.size();
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(gui_harness::WaitUntil(
            [&] { return pane->Ticks() > ticks && model->Curve(0, 0).x.size() > points; }))
            << "round " << i << ": no tick brought new points";
        EXPECT_GT(pane->Ticks(), ticks);
        ticks = pane->Ticks();
        counts.push_back(points = model->Curve(0, 0).x.size());
    }
    for (size_t i = 1; i < counts.size(); ++i) EXPECT_GT(counts[i], counts[i - 1]) << i;

    // Paused, the screen shows exactly the model's picture.
    ASSERT_TRUE(Main().RouteCommand(kCmdPause));
    Pump(400);
    CBitmap picture;
    ASSERT_TRUE(pane->Scope().Graph()->RenderPicture(picture));
    const std::string rendered = (dir / "graph-render.png").string();
    ASSERT_TRUE(picture.WritePng(rendered));
    // (The pane's last paint can come late on a busy machine: the screen is
    // looked at until it shows the picture.)
    std::string shown, differing;
    gui_harness::WaitUntil([&] {
        shown = ShootWindow(pane, dir, "graph-screen.png");
        differing = Capture("compare -metric AE " + shown + " " + rendered + " null: 2>&1");
        return differing == "0";
    });
    EXPECT_EQ(differing, "0");
    EXPECT_GT(CountColour(shown, "rgb(255,0,0)"), 20) << "no red curve on the screen";

    // A printed page holds the design and, below it, the graph.
    CPdfPageSink pdf;
    const std::string pdfPath = (dir / "page.pdf").string();
    ASSERT_TRUE(pdf.Open(pdfPath, DesktopPageSetup()));
    EXPECT_EQ(RunPrintJob(*frame->GetDesignView(), DesktopPageSetup(),
                          [&](const CBitmap& page, int) { return pdf.AddPage(page); }),
              1);
    ASSERT_TRUE(pdf.Close());
    ASSERT_EQ(Shell("pdftoppm -r 150 -png -singlefile " + pdfPath + " " + (dir / "page").string()), 0);
    const std::string page = (dir / "page.png").string();
    const std::string lower = (dir / "page-lower.png").string();
    // The design and its caption take the page's upper third.
    ASSERT_EQ(Shell("convert " + page + " -gravity south -crop 100%x60%+0+0 +repage " + lower), 0);
    const std::string redBelow =
        Capture("convert " + lower + " -fx 'r>0.8&&r-g>0.3?1:0' -format '%[fx:int(w*h*mean+0.5)]' info:");
    EXPECT_GT(std::atoi(redBelow.c_str()), 5) << "no red curve below the design";

    // The block pane takes the row; Graph takes it back.
    ASSERT_TRUE(Main().RouteCommand(kCmdBlockContents));
    Pump(200);
    EXPECT_TRUE(frame->IsBlockPaneShown());
    EXPECT_FALSE(frame->IsGraphPaneShown());
    EXPECT_FALSE(pane->IsShown());
    ASSERT_TRUE(Main().RouteCommand(kCmdGraph));
    Pump(200);
    EXPECT_TRUE(frame->IsGraphPaneShown());
    EXPECT_FALSE(frame->IsBlockPaneShown());
    EXPECT_TRUE(pane->IsShown());
    // Graph again hides it; the design view takes the frame.
    ASSERT_TRUE(Main().RouteCommand(kCmdGraph));
    Pump(200);
    EXPECT_FALSE(frame->IsGraphPaneShown());
    EXPECT_FALSE(pane->IsShown());
    EXPECT_FALSE(rows.IsDraggable());
}

// A click on the shown graph pane brings the scope's settings into the
// property bar (page 543); its y "Unit:" list offers the volt's prefixes,
// and "mV" picked there turns the 10 V axis into a 10 mV one.
TEST_F(DesktopGuiTest, AClickOnTheGraphPaneShowsTheScopeSettingsPage) {
    CVexoFrame* frame = Open(Example("rc-probe.wzn"));
    ASSERT_NE(frame, nullptr);
    CScopeWindow* pane = frame->GetGraphPane();
    ASSERT_TRUE(Main().RouteCommand(kCmdGraph));
    Pump(300);
    ASSERT_TRUE(pane->IsShown());
    EXPECT_EQ(Main().PropertyBar(), nullptr);

    wxUIActionSimulator sim;
    sim.MouseMove(pane->GetScreenRect().GetPosition() + pane->GetSize() / 2);
    Pump(100);
    sim.MouseClick();
    // On a loaded machine the click arrives a while later.
    gui_harness::WaitUntil([&] { return Main().PropertyBar() != nullptr; });
    CVexoControlBar* bar = Main().PropertyBar();
    ASSERT_NE(bar, nullptr) << "the click on the graph pane showed no page";
    CScopeToolbar& settings = pane->Scope().Settings();
    EXPECT_EQ(bar->TemplateId(), 543);
    EXPECT_EQ(bar->Part(), &settings);
    EXPECT_FALSE(Main().SideToolBar()->IsShown());
    // The page is laid out: no two of its controls cover each other.
    std::vector<wxWindow*> controls;
    for (wxWindow* w : bar->GetChildren())
        if (w->IsShown() && !dynamic_cast<CDlgGroupBox*>(w)) controls.push_back(w);
    EXPECT_GT(controls.size(), 60u);
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->GetRect().Intersects(controls[j]->GetRect()))
                << ControlIdOf(controls[i]) << " \"" << controls[i]->GetLabel() << "\" covers " << ControlIdOf(controls[j])
                << " \"" << controls[j]->GetLabel() << "\"";

    constexpr int kYUnit = 45349;
    auto* unit = dynamic_cast<wxChoice*>(FindChildByControlId(bar, kYUnit));
    ASSERT_NE(unit, nullptr);
    const std::vector<std::string> items = gui_desktop::Entries(unit);
    EXPECT_NE(std::find(items.begin(), items.end(), "mV"), items.end()) << ::testing::PrintToString(items);
    EXPECT_EQ(unit->GetStringSelection(), "V");
    double lo = 0, hi = 0;
    pane->Scope().Model()->YRange(0, lo, hi);
    EXPECT_DOUBLE_EQ(hi, 10.0);

    // "mV" picked as a click in the open list does: the axis keeps its
    // mantissa, the graph takes the new range and the list shows it still.
    ASSERT_TRUE(gui_desktop::PickEntry(unit, "mV"));
    Pump(300);
    EXPECT_NEAR(settings.Trace(0).yMaximum.GetValue(), 0.01, 1e-12);
    pane->Scope().Model()->YRange(0, lo, hi);
    EXPECT_NEAR(hi, 0.01, 1e-12);
    ASSERT_EQ(Main().PropertyBar(), bar);
    EXPECT_EQ(unit->GetStringSelection(), "mV");

    // The page is taller than the bar: the scroll bar reaches its last
    // check box and brings the title back.
    ASSERT_GT(bar->GetScrollRange(wxVERTICAL), bar->GetScrollThumb(wxVERTICAL));
    wxWindow* title = FindChildByControlId(bar, 152);
    wxWindow* last = FindChildByControlId(bar, 45009);
    ASSERT_TRUE(title && last);
    const int titleTop = title->GetPosition().y;
    EXPECT_GT(last->GetRect().GetBottom(), bar->GetClientSize().y);
    for (wxEventType type : {wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_TOP}) {
        wxScrollWinEvent scroll(type, 0, wxVERTICAL);
        scroll.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(scroll);
        Pump(100);
        if (type == wxEVT_SCROLLWIN_BOTTOM) {
            EXPECT_LE(last->GetRect().GetBottom(), bar->GetClientSize().y);
            EXPECT_GT(last->GetPosition().y, 0);
            EXPECT_LT(title->GetPosition().y, 0);
        } else {
            EXPECT_EQ(title->GetPosition().y, titleTop);
        }
    }
}

// Page 543's template loads and holds every control the scope settings
// exchange, named by its id.
TEST_F(DesktopGuiTest, TheScopeSettingsTemplateHoldsEveryControl) {
    wxPanel* page = ui::LoadPageTemplate(&Main(), 543);
    ASSERT_NE(page, nullptr);
    std::function<wxWindow*(wxWindow*, int)> find = [&](wxWindow* in, int id) -> wxWindow* {
        if (wxWindow* w = FindChildByControlId(in, id)) return w;
        for (wxWindow* child : in->GetChildren())
            if (wxWindow* w = find(child, id)) return w;
        return nullptr;
    };
    const int ids[] = {40112, 45355, 45352, 45008, 45009,
                       // trace 0, then trace 1
                       45356, 45324, 45325, 45353, 45348, 45349, 40100, 40104, 40101, 40105, 45317, 40102, 45316, 45319,
                       40103, 45318, 45326, 45328, 45327, 45329, 45330, 45331, 45357, 45332, 45333, 45354, 45350, 45351,
                       40106, 40110, 40107, 40111, 45321, 40108, 45320, 45323, 40109, 45322, 45336, 45338, 45337, 45339,
                       45335, 45334};
    for (int id : ids) EXPECT_NE(find(page, id), nullptr) << id;
    EXPECT_EQ(page->GetFont().GetFaceName(), "Liberation Sans");
    page->Destroy();
}
