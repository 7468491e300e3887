// Every property page as the property bar lays it out, at the width the
// side pane gives it: collapsing a group moves everything below it (labels
// too) up by what the group gives back and hides what it holds, expanding
// puts every control back, the page scrolls down to its last control and
// nothing sticks out on the right; GTK says nothing about any of it.
// Screenshots of each page with its groups expanded and with one collapsed
// stay in the build tree (tests/gui-shots/layout/).
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/mdi.h>
#include <wx/stattext.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/part.h"
#include "app/vexo_doc.h"
#include "core/registry.h"
#include "desktop_fixture.h"
#include "shell/command_table.h"
#include "shell/wx/scope_window.h"
#include "shell/wx/vexo_frame.h"
#include "gui_harness.h"
#include "instruments/scope_toolbar.h"
#include "shell/wx/text_editor_window.h"
#include "text/rtf/text_editor_host.h"
#include "text/text_label.h"
#include "ui/wx/colour_button.h"
#include "programming/flowchart/flow_start.h"
#include "ui/side_pane.h"
#include "ui/wx/page_template.h"
#include "ui/wx/side_tool_bar.h"
#include "ui/wx/space_pane.h"
#include "ui/wx/control_bar.h"
#include "ui/wx/number_boxes.h"
#include "ui/wx/buttons.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/group_box.h"
#include "ui/wx/xrc_templates.h"

namespace fs = std::filesystem;
using gui_harness::Capture;
using gui_harness::Pump;

namespace {

fs::path Shots() {
    const fs::path folder = fs::path(VEXO_BINARY_DIR) / "tests" / "gui-shots" / "layout";
    fs::create_directories(folder);
    return folder;
}

void Shoot(wxWindow* w, const fs::path& file) {
    w->Refresh();
    w->Update();
    Pump(150);
    const wxRect r = w->GetScreenRect();
    EXPECT_EQ(std::system(("import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                           "+" + std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage " + file.string())
                              .c_str()),
              0)
        << file;
}

// Where a control of the page stands and whether it shows.
struct Place {
    wxRect rect;
    bool shown = false;
};

std::map<wxWindow*, Place> Places(wxWindow* page) {
    std::map<wxWindow*, Place> all;
    for (wxWindow* w : page->GetChildren()) all[w] = {w->GetRect(), w->IsShown()};
    return all;
}

std::string Describe(wxWindow* w) {
    return std::to_string(ControlIdOf(w)) + " \"" + w->GetLabel().utf8_string() + "\"";
}

// The shown controls of a page that stick out on its right.
std::string StickingOut(wxWindow* page) {
    std::string out;
    const int width = page->GetClientSize().x;
    for (wxWindow* w : page->GetChildren())
        if (w->IsShown() && w->GetRect().GetRight() >= width)
            out += "  " + Describe(w) + " ends at " + std::to_string(w->GetRect().GetRight()) + " of " +
                   std::to_string(width) + "\n";
    return out;
}

class PageLayoutGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        gui_harness::WatchGtkComplaints();
        ui::LoadXrcTemplates();
        design = std::make_unique<CCircuit>();
        design->InitDefaults();
    }
    void TearDown() override {
        EXPECT_EQ(gui_harness::GtkComplaints(), 0) << "GTK reported criticals or warnings for a page";
    }

    // One part for each page a registered part picks, and the scope settings.
    std::map<int, CPart*> PartsByPage() {
        std::map<int, CPart*> byPage;
        const CPartRegistry& registry = GetPartRegistry();
        for (int i = 0; i < registry.Count(); ++i) {
            const CPartRegistryEntry& row = registry.Row(i);
            const CRuntimeClass* cls = row.Replacement() ? row.Replacement() : row.PartClass();
            if (!cls) continue;
            int extra = 0;
            CObject* made = registry.CreateByIndex(i, nullptr, &extra);
            auto* part = dynamic_cast<CPart*>(made);
            if (!part) {
                delete made;
                continue;
            }
            if (CPartRegistry::IsStarterCommand(row.commandId)) part->SetPictorial();
            part->AttachToCircuit(design.get());
            design->AddChild(part);
            if (part->propertyPageId != 0) byPage.emplace(part->propertyPageId, part);
        }
        auto* scope = new CScopeToolbar;
        scope->AttachToCircuit(design.get());
        scopeSettings.reset(scope);
        byPage.emplace(CScopeToolbar::kPropertyPage, scope);
        return byPage;
    }

    std::unique_ptr<CCircuit> design;
    std::unique_ptr<CScopeToolbar> scopeSettings;
};

TEST_F(PageLayoutGuiTest, CollapsingAGroupMovesEverythingBelowItAndExpandingPutsItBack) {
    const std::map<int, CPart*> parts = PartsByPage();
    ASSERT_GT(parts.size(), 20u);
    ASSERT_TRUE(parts.count(543));
    // The strip's width as the side pane starts it.
    auto* probe = new wxFrame(nullptr, wxID_ANY, "width");
    const int width = PageTemplateSize(probe, CSidePane::kPagesTemplate).x + 10;
    probe->Destroy();
    ASSERT_GT(width, 100);
    int groupsSeen = 0;
    for (const auto& [pageId, part] : parts) {
        SCOPED_TRACE("page " + std::to_string(pageId));
        auto* frame = new wxFrame(nullptr, wxID_ANY, wxString::Format("page %d", pageId), wxPoint(10, 10),
                                  wxSize(width, 420));
        CVexoControlBar* bar = CVexoControlBar::CreateForPart(frame, pageId, part, {});
        ASSERT_NE(bar, nullptr);
        frame->Show();
        bar->Show();
        bar->SetSize(frame->GetClientSize());
        Pump(200);
        EXPECT_EQ(StickingOut(bar), "") << "wider than the side pane";
        const wxString name = wxString::Format("page-%d", pageId);
        Shoot(bar, Shots() / (name + "-expanded.png").ToStdString());

        std::vector<CDlgGroupBox*> groups;
        for (wxWindow* w : bar->GetChildren())
            if (auto* g = dynamic_cast<CDlgGroupBox*>(w)) groups.push_back(g);
        for (CDlgGroupBox* group : groups) {
            if (!group->IsExpanded()) continue;
            ++groupsSeen;
            SCOPED_TRACE("group " + Describe(group));
            const std::map<wxWindow*, Place> before = Places(bar);
            const int top = group->GetPosition().y;
            const int bottom = top + group->Layout().ExpandedHeight();
            const int gives = group->Layout().ExpandedHeight() - 22;
            group->Toggle();
            Pump(50);
            for (const auto& [w, was] : before) {
                if (w == group) continue;
                const wxRect now = w->GetRect();
                if (was.rect.y > top) {
                    EXPECT_EQ(now.y, was.rect.y - gives) << Describe(w) << " did not move with the group";
                    if (was.shown && was.rect.GetBottom() < bottom) EXPECT_FALSE(w->IsShown()) << Describe(w);
                } else {
                    EXPECT_EQ(now.y, was.rect.y) << Describe(w) << " above the group moved";
                    EXPECT_EQ(w->IsShown(), was.shown) << Describe(w);
                }
            }
            if (group == groups.front()) Shoot(bar, Shots() / (name + "-collapsed.png").ToStdString());
            group->Toggle();
            Pump(50);
            for (const auto& [w, was] : before) {
                EXPECT_EQ(w->GetRect(), was.rect) << Describe(w) << " not back after expanding";
                EXPECT_EQ(w->IsShown(), was.shown) << Describe(w);
            }
        }
        bar->DestroyBar();
        frame->Destroy();
        Pump(50);
    }
    EXPECT_GT(groupsSeen, 20);
}

// Everything the test program writes on standard error while it lives,
// kept in a file: GTK writes some of its criticals there past any log
// handler.
class StderrCapture {
public:
    explicit StderrCapture(const fs::path& file) : file_(file) {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 2);
            close(fd);
        }
    }
    // Stops capturing, echoes what was caught and answers it.
    std::string Finish() {
        if (saved_ < 0) return {};
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        const std::string caught = Capture("cat " + file_.string());
        std::fputs(caught.c_str(), stderr);
        return caught;
    }
    ~StderrCapture() { Finish(); }

private:
    fs::path file_;
    int saved_ = -1;
};

// The page as the desktop shows it: the pointer clicks a group's header
// and the mouse wheel scrolls the bar. Whatever GTK writes on standard
// error about the program's windows fails the test.
class DesktopPageLayoutGuiTest : public gui_desktop::DesktopFixture {
protected:
    void SetUp() override {
        capture = std::make_unique<StderrCapture>(fs::temp_directory_path() /
                                                  ("vexo-stderr-" + std::to_string(getpid()) + ".txt"));
        DesktopFixture::SetUp();
    }
    void TearDown() override {
        DesktopFixture::TearDown();
        const std::string caught = capture->Finish();
        for (const char* bad : {"CRITICAL", "assertion"})
            EXPECT_EQ(caught.find(bad), std::string::npos) << "standard error holds \"" << bad << "\"";
    }
    std::unique_ptr<StderrCapture> capture;

    CDlgGroupBox* GroupCaptioned(const std::string& caption) {
        for (wxWindow* w : Bar()->GetChildren())
            if (auto* g = dynamic_cast<CDlgGroupBox*>(w); g && g->Header() && g->Header()->GetLabel() == caption)
                return g;
        return nullptr;
    }
    // Waits (generously) until `done` holds; false when it never does.
    bool WaitFor(const std::function<bool()>& done) { return gui_harness::WaitUntil(done); }
    // Clicks the group's header with the pointer and checks what moved.
    void CollapseAndExpandByClick(const std::string& caption, const std::string& shot) {
        CDlgGroupBox* group = GroupCaptioned(caption);
        ASSERT_NE(group, nullptr) << caption;
        ASSERT_TRUE(group->IsExpanded());
        wxWindow* title = BarControl(152);
        ASSERT_NE(title, nullptr);
        const std::map<wxWindow*, Place> before = Places(Bar());
        const int top = group->GetPosition().y;
        const int gives = group->Layout().ExpandedHeight() - 22;
        int labelsBelow = 0;
        ClickWindow(group->Header());
        ASSERT_TRUE(WaitFor([&] { return !group->IsExpanded(); })) << "the click did not collapse " << caption;
        Settle();
        for (const auto& [w, was] : before) {
            if (w == group) continue;
            if (was.rect.y > top) {
                EXPECT_EQ(w->GetRect().y, was.rect.y - gives) << Describe(w);
                if (dynamic_cast<wxStaticText*>(w)) ++labelsBelow;
            } else {
                EXPECT_EQ(w->GetRect(), was.rect) << Describe(w);
            }
        }
        EXPECT_GT(labelsBelow, 0);
        EXPECT_TRUE(title->IsShown());
        EXPECT_FALSE(title->GetLabel().empty());
        Shoot(Bar(), gui_desktop::ShotFolder("layout") / (shot + "-collapsed.png"));
        ClickWindow(group->Header());
        ASSERT_TRUE(WaitFor([&] { return group->IsExpanded(); }));
        Settle();
        for (const auto& [w, was] : before) EXPECT_EQ(w->GetRect(), was.rect) << Describe(w);
        Shoot(Bar(), gui_desktop::ShotFolder("layout") / (shot + "-expanded.png"));
    }
    // Shows the graph pane and, by a click on it, the Graph page.
    void ShowGraphPage() {
        CScopeWindow* pane = frame->GetGraphPane();
        ASSERT_TRUE(Main().RouteCommand(kCmdGraph));
        ASSERT_TRUE(WaitFor([&] { return pane->IsShown(); }));
        Settle();
        ClickWindow(pane);
        ASSERT_TRUE(WaitFor([&] { return Bar() && Bar()->TemplateId() == 543; })) << "no Graph page";
        Settle();
    }
    // The lowest bottom edge of the bar's shown controls.
    int LowestBottom() {
        int lowest = 0;
        for (wxWindow* w : Bar()->GetChildren())
            if (w->IsShown()) lowest = std::max(lowest, w->GetRect().GetBottom());
        return lowest;
    }
    // Turns the mouse wheel under the pointer (button 4 up, 5 down) until
    // `done` holds. A busy machine takes the turns a while after they were
    // made and turns can come faster than the page scrolls: the turning
    // stops only once the page has not moved for a generous while.
    // Answers how many turns were made.
    int TurnWheelUntil(int button, const std::function<bool()>& done) {
        using Clock = std::chrono::steady_clock;
        auto moved = Clock::now();
        int seen = LowestBottom(), turns = 0;
        while (!done() && Clock::now() - moved < std::chrono::seconds(30)) {
            gui_desktop::Shell("xdotool click " + std::to_string(button));
            ++turns;
            Pump(60);
            if (LowestBottom() != seen) {
                seen = LowestBottom();
                moved = Clock::now();
            }
        }
        return turns;
    }
};

// The Graph page's X max, typed and taken, then Undo and Redo: the graph
// and the page both show what the design holds after each.
TEST_F(DesktopPageLayoutGuiTest, TheGraphPageShowsTheRangeUndoAndRedoGiveBack) {
    ASSERT_TRUE(Open(gui_desktop::Example("rc-probe.wzn")));
    ASSERT_NO_FATAL_FAILURE(ShowGraphPage());
    CScope& scope = frame->GetGraphPane()->Scope();
    ASSERT_NE(scope.Graph(), nullptr);
    ASSERT_NE(scope.Graph()->Model(), nullptr);
    constexpr int kXMax = 40104;
    auto* box = dynamic_cast<CEditBoxWithSpinner*>(BarControl(kXMax));
    ASSERT_NE(box, nullptr);
    const auto graphMax = [&] {
        double lo = 0, hi = 0;
        scope.Graph()->Model()->XRange(0, lo, hi);
        return hi;
    };
    const auto shown = [&] { return std::string(box->Edit().Control()->GetValue().utf8_str()); };
    const double before = scope.Settings().Trace(0).xMaximum.GetValue();
    ASSERT_EQ(before, 50.0);
    ASSERT_EQ(shown(), "50.00");

    // Typed and taken with Enter: the focus stays in the box.
    ClickWindow(box->Edit().Control());
    box->Edit().Control()->SelectAll();
    Pump(100);
    sim.Text("20");
    Pump(200);
    sim.Char(WXK_RETURN);
    Settle();
    ASSERT_EQ(scope.Settings().Trace(0).xMaximum.GetValue(), 20.0);
    ASSERT_DOUBLE_EQ(graphMax(), 20.0);

    struct Step {
        int command;
        double xMax;
        const char* text;
    };
    for (const Step& s : {Step{kCmdUndo, 50.0, "50.00"}, Step{kCmdRedo, 20.0, "20.00"}, Step{kCmdUndo, 50.0, "50.00"}}) {
        SCOPED_TRACE(s.command == kCmdUndo ? "undo" : "redo");
        ASSERT_TRUE(Main().RouteCommand(s.command));
        Settle();
        EXPECT_EQ(scope.Settings().Trace(0).xMaximum.GetValue(), s.xMax);
        EXPECT_DOUBLE_EQ(graphMax(), s.xMax);
        ASSERT_NE(Bar(), nullptr);
        ASSERT_EQ(BarControl(kXMax), box) << "the page was rebuilt";
        EXPECT_EQ(shown(), s.text);
    }
}

TEST_F(DesktopPageLayoutGuiTest, TheGeneratorAndGraphPagesFoldByTheirHeadersAndTheWheelReachesTheEnd) {
    ASSERT_TRUE(Open(gui_desktop::Example("rc-probe.wzn")));
    for (CVexoFrame* f : Main().Frames())
        if (f->GetTitle().Contains("rc-probe")) frame = f;
    ASSERT_TRUE(frame->GetTitle().Contains("rc-probe"));
    frame->Activate();
    ASSERT_TRUE(WaitFor([&] { return Main().GetActiveDocumentFrame() == frame; }));
    ASSERT_TRUE(TakeActiveDesign());
    ASSERT_NO_FATAL_FAILURE(ShowGraphPage());
    CollapseAndExpandByClick("Graph 1", "desktop-543");

    // The wheel over the page scrolls it down to its last control.
    CVexoControlBar* bar = Bar();
    ASSERT_GT(LowestBottom(), bar->GetClientSize().y) << "the page fits: nothing to scroll";
    // The pointer stands in the page's left margin, over no control (a
    // list under it would take the wheel for itself).
    const wxPoint over = bar->GetScreenRect().GetPosition() + wxPoint(3, bar->GetSize().y / 2);
    sim.MouseMove(over);
    ASSERT_TRUE(WaitFor([&] { return wxGetMousePosition() == over; }));
    const std::map<wxWindow*, Place> top = Places(bar);
    const int lowestAtTop = LowestBottom();
    const int turns = TurnWheelUntil(5, [&] { return LowestBottom() <= bar->GetClientSize().y; });
    EXPECT_LE(LowestBottom(), bar->GetClientSize().y)
        << "the wheel stopped before the last control (" << turns << " turns from " << lowestAtTop << ")";
    // Every control went up by the same height (one that passed -1 too).
    const int scrolled = lowestAtTop - LowestBottom();
    EXPECT_GT(scrolled, 0);
    for (const auto& [w, was] : top) EXPECT_EQ(w->GetRect().y, was.rect.y - scrolled) << Describe(w);
    Shoot(bar, gui_desktop::ShotFolder("layout") / "desktop-543-end.png");

    // Scrolled to the end, the second graph's group folds: the page
    // scrolls back into its shorter range and the title keeps its place
    // above the controls.
    CDlgGroupBox* second = GroupCaptioned("Graph 2");
    ASSERT_NE(second, nullptr);
    wxWindow* title = BarControl(152);
    wxWindow* first = GroupCaptioned("General");
    ASSERT_TRUE(title && first);
    const int titleAboveFirst = first->GetPosition().y - title->GetPosition().y;
    ClickWindow(second->Header());
    ASSERT_TRUE(WaitFor([&] { return !second->IsExpanded(); }));
    Settle();
    EXPECT_EQ(first->GetPosition().y - title->GetPosition().y, titleAboveFirst);
    EXPECT_LE(LowestBottom(), bar->GetClientSize().y);
    sim.MouseMove(over);
    ASSERT_TRUE(WaitFor([&] { return wxGetMousePosition() == over; }));
    TurnWheelUntil(4, [&] { return title->GetPosition().y >= 0; });
    EXPECT_GE(title->GetPosition().y, 0) << "the wheel did not bring the title back";
    EXPECT_TRUE(title->IsShown());
    Shoot(bar, gui_desktop::ShotFolder("layout") / "desktop-543-top.png");

    // The generator's page in a second design.
    ASSERT_TRUE(Open(gui_desktop::Example("loudspeaker-sine.wzn")));
    for (CVexoFrame* f : Main().Frames())
        if (f->GetTitle().Contains("loudspeaker")) f->Activate();
    CPart* generator = nullptr;
    auto findGenerator = [&] {
        if (!TakeActiveDesign()) return false;
        CPartIterator it(design);
        while (CPart* p = it.Next())
            if (p->propertyPageId == 550) generator = p;
        return generator != nullptr;
    };
    ASSERT_TRUE(WaitFor(findGenerator)) << "the second design is not the active one";
    ClickPart(generator);
    ASSERT_TRUE(WaitFor([&] { return Bar() && Bar()->Part() == generator; }));
    CollapseAndExpandByClick("General", "desktop-550");
}

// The wheel turned over a closed drop-down or a number box's spin arrows
// scrolls the page and changes no value: the Graph page's Y axis stays
// what it was while the user scrolls down over it.
TEST_F(DesktopPageLayoutGuiTest, TheWheelOverADropDownOrASpinScrollsThePageAndKeepsTheValue) {
    ASSERT_TRUE(Open(gui_desktop::Example("rc-probe.wzn")));
    ASSERT_NO_FATAL_FAILURE(ShowGraphPage());
    CVexoControlBar* bar = Bar();
    ASSERT_GT(LowestBottom(), bar->GetClientSize().y) << "the page fits: nothing to scroll";
    // Every drop-down's choice and every number box's text, which the
    // wheel must leave alone.
    const auto values = [&] {
        std::map<wxWindow*, std::string> v;
        for (wxWindow* w : bar->GetChildren()) {
            if (auto* choice = dynamic_cast<wxChoice*>(w)) v[w] = std::to_string(choice->GetSelection());
            if (auto* box = dynamic_cast<CEditBoxWithSpinner*>(w)) v[w] = box->Edit().GetText();
        }
        return v;
    };
    auto* yAxis = Control<wxChoice>(45325);
    ASSERT_NE(yAxis, nullptr);
    ASSERT_GE(yAxis->GetSelection(), 0);
    const std::string yAxisShown = yAxis->GetStringSelection().utf8_string();
    CEditBoxWithSpinner* spinBox = nullptr;
    for (wxWindow* w : bar->GetChildren())
        if (auto* box = dynamic_cast<CEditBoxWithSpinner*>(w); box && box->IsShown() && box->IsEnabled() && !spinBox &&
                                                               box->GetPosition().y > yAxis->GetPosition().y)
            spinBox = box;
    ASSERT_NE(spinBox, nullptr) << "no number box below the Y axis";
    const auto before = values();
    // One notch at a time, with the pointer on the control each time.
    for (wxWindow* under : {static_cast<wxWindow*>(yAxis), static_cast<wxWindow*>(yAxis), static_cast<wxWindow*>(&spinBox->Spinner())}) {
        if (under->GetScreenRect().GetBottom() < bar->GetScreenRect().GetTop() + 4) break;  // scrolled away
        const wxPoint over = under->GetScreenRect().GetPosition() + under->GetSize() / 2;
        sim.MouseMove(over);
        ASSERT_TRUE(WaitFor([&] { return wxGetMousePosition() == over; }));
        Pump(100);
        // (The spin arrows lie in their box: the screen tells where.)
        const int y = under->GetScreenPosition().y;
        gui_desktop::Shell("xdotool click 5");
        EXPECT_TRUE(WaitFor([&] { return under->GetScreenPosition().y < y; }))
            << "the page did not scroll under " << Describe(under);
        Settle(200);
        EXPECT_EQ(values(), before) << "the wheel changed a value";
        EXPECT_EQ(yAxis->GetStringSelection().utf8_string(), yAxisShown);
    }
    Shoot(bar, gui_desktop::ShotFolder("layout") / "desktop-543-wheel.png");
}

// The Space page at the width the side pane starts with: no control is
// cut at the right edge, with the page's scroll bar showing.
TEST_F(DesktopPageLayoutGuiTest, TheSpacePageFitsTheSidePane) {
    ASSERT_TRUE(Open(gui_desktop::Example("voltage-divider.wzn")));
    CSideToolBar* tools = Main().SideToolBar();
    ASSERT_NE(tools, nullptr);
    const int index = tools->Sheet()->FindPage(tools->Space());
    ASSERT_NE(index, wxNOT_FOUND);
    tools->Sheet()->SetSelection(static_cast<size_t>(index));
    ASSERT_TRUE(WaitFor([&] { return tools->Space()->Panel() != nullptr; }));
    Settle();
    CSpacePanel* panel = tools->Space()->Panel();
    EXPECT_GT(panel->GetScrollRange(wxVERTICAL), panel->GetScrollThumb(wxVERTICAL)) << "the page scrolls";
    EXPECT_EQ(StickingOut(panel), "");
    EXPECT_LE(panel->GetScreenRect().GetRight(), tools->GetScreenRect().GetRight()) << "the page passes the strip";
    Shoot(tools, gui_desktop::ShotFolder("layout") / "space-page.png");
}

// The flowchart start block's name box keeps what is typed key by key (red
// while the name would be refused) and the name is taken or put back when
// the edit ends: Enter, or the focus leaving the box.
TEST_F(DesktopPageLayoutGuiTest, TheStartBlocksNameIsTakenWhenTheEditEnds) {
    ASSERT_TRUE(Open(gui_desktop::Example("flowchart-blink.wzn")));
    auto* head = gui_desktop::FirstOf<CFlowStart>(design);
    ASSERT_NE(head, nullptr);
    ClickPart(head);
    ASSERT_TRUE(WaitFor([&] { return Bar() && Bar()->Part() == head; }));
    auto* box = Control<wxTextCtrl>(kFlowNameBox);
    ASSERT_NE(box, nullptr);
    const std::string before = head->name;
    auto typeName = [&](const char* text) {
        ClickWindow(box);
        box->SelectAll();
        Pump(100);
        sim.Text(text);
        ASSERT_TRUE(WaitFor([&] { return box->GetValue().utf8_string() == text; }))
            << "the box shows \"" << box->GetValue().utf8_string() << "\"";
        Settle();
        EXPECT_EQ(box->GetValue().utf8_string(), text);
        EXPECT_EQ(box->GetInsertionPoint(), box->GetLastPosition()) << "the caret left the end";
    };
    typeName("My chart");
    EXPECT_EQ(head->name, before) << "renamed while typing";
    EXPECT_EQ(box->GetForegroundColour(), wxColour(255, 0, 0)) << "a refused name is not red";
    sim.Char(WXK_TAB);
    ASSERT_TRUE(WaitFor([&] { return box->GetValue().utf8_string() == before; })) << "the refused name stayed";
    EXPECT_EQ(head->name, before);

    typeName("Blinker");
    EXPECT_EQ(head->name, before);
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return head->name == "Blinker"; })) << "Enter did not take the name";
    EXPECT_EQ(box->GetValue().utf8_string(), "Blinker");
    EXPECT_NE(box->GetForegroundColour(), wxColour(255, 0, 0));

    // Escape after a refused name puts back the name, black, and the box
    // keeps the focus; the part keeps its name.
    typeName("1 bad name!");
    EXPECT_EQ(box->GetForegroundColour(), wxColour(255, 0, 0)) << "a refused name is not red";
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return box->GetValue().utf8_string() == "Blinker"; }))
        << "Escape left \"" << box->GetValue().utf8_string() << "\"";
    Settle();
    EXPECT_EQ(head->name, "Blinker");
    EXPECT_NE(box->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_TRUE(box->HasFocus());
    // What is typed next starts from the name put back: Tab takes it.
    typeName("Flasher");
    sim.Char(WXK_TAB);
    ASSERT_TRUE(WaitFor([&] { return head->name == "Flasher"; })) << "Tab did not take the name";
}

// A text box's colour picked on its page colours its text at once, each
// pick its own colour.
TEST_F(DesktopPageLayoutGuiTest, ATextBoxTakesEachPickedColourAtOnce) {
    ASSERT_TRUE(Open(gui_desktop::Example("voltage-divider.wzn")));
    auto* label = new CTextLabel;
    label->SetCircuit(design);
    label->CreateDefaultChildren();
    label->SetBounds(CRect(300, 60, 460, 110));
    label->SetText("Some words");
    design->AddChild(label);
    frame->GetDesignCanvas()->Refresh();
    Settle();
    ClickPart(label);
    ASSERT_TRUE(WaitFor([&] { return Bar() && Bar()->Part() == label; }));
    auto* colour = Control<CVexoColorButton>(kIdLabelTextColour);
    ASSERT_NE(colour, nullptr);
    // Each pick as a quick hand makes it: the pointer goes to the cell and
    // clicks at once. The text on the screen shows each pick, never the
    // one before.
    auto cellOf = [](COLORREF c) {
        for (size_t i = 0; i < PopupColours().size(); ++i)
            if (PopupColours()[i].colour == c) return static_cast<int>(i);
        return -1;
    };
    // The share of the label's pixels near a colour.
    auto share = [&](COLORREF c, int n) {
        const fs::path shot = gui_desktop::ShotFolder("layout") / ("text-box-pick-" + std::to_string(n) + ".png");
        const wxPoint at = OnScreen(label->bounds.TopLeft());
        gui_desktop::ShootRect(shot, wxRect(at, wxSize(label->bounds.Width(), label->bounds.Height())));
        const std::string rgb = "'rgb(" + std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
                                std::to_string(GetBValue(c)) + ")'";
        const std::string mark = "'rgb(255,0,255)'";
        return std::atof(Capture("convert " + shot.string() + " -fuzz 15% -fill " + mark + " -opaque " + rgb +
                                 " -fuzz 0 -fill black +opaque " + mark + " -fill white -opaque " + mark +
                                 " -format '%[fx:mean]' info:")
                             .c_str());
    };
    COLORREF before = RGB(0, 0, 0);
    int n = 0;
    for (const COLORREF pick : {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 147, 0)}) {
        SCOPED_TRACE(pick);
        ASSERT_GE(cellOf(pick), 0);
        ClickWindow(colour);
        ASSERT_TRUE(WaitFor([&] { return colour->Popup() && colour->Popup()->IsShown(); })) << "no popup";
        const wxRect cell = colour->Popup()->CellScreenRect(cellOf(pick));
        const wxPoint target = cell.GetPosition() + cell.GetSize() / 2;
        gui_desktop::Shell("xdotool mousemove " + std::to_string(target.x) + " " + std::to_string(target.y) +
                           " click 1");
        ASSERT_TRUE(WaitFor([&] { return !colour->IsPopupOpen(); })) << "the popup stayed open";
        Settle();
        EXPECT_EQ(label->charFormat.colour & 0xFFFFFF, pick);
        EXPECT_EQ(colour->GetColour(), pick);
        ++n;
        // (The selection frame is black: only colours are looked for. The
        // screen is looked at until the label's paint has reached it.)
        double now = 0.0, old = 0.0;
        WaitFor([&] {
            now = share(pick, n);
            old = before != RGB(0, 0, 0) ? share(before, n) : 0.0;
            return now > 0.0 && old == 0.0;
        });
        EXPECT_GT(now, 0.0) << "the text does not show the pick";
        if (before != RGB(0, 0, 0)) EXPECT_EQ(old, 0.0) << "the text still shows the colour before";
        before = pick;
    }
}

// The question answer box's editor covers the box: nothing of the answer
// before shows under what is typed.
TEST_F(DesktopPageLayoutGuiTest, TheAnswerBoxEditorShowsOnlyTheNewAnswer) {
    ASSERT_TRUE(Open(gui_desktop::Example("questions.wzn")));
    auto* box = gui_desktop::FirstOf<CTextLabel>(design, [](CTextLabel* l) { return (l->flags & kTextQuestionBox) != 0; });
    ASSERT_NE(box, nullptr);
    const wxPoint at = OnScreen(box->bounds.TopLeft()) - wxPoint(6, 6);
    const wxRect around(at, wxSize(box->bounds.Width() + 12, box->bounds.Height() + 12));
    gui_desktop::ShootRect(gui_desktop::ShotFolder("layout") / "answer-box-before.png", around);
    CWxTextEditorWindow* editor = nullptr;
    auto answer = [&](const char* text) {
        ClickPart(box);
        ASSERT_TRUE(WaitFor([&] {
            editor = dynamic_cast<CWxTextEditorWindow*>(GetTextEditorHost().Window());
            return editor && editor->IsVisible();
        })) << "no editor";
        editor->Control()->SelectAll();
        sim.Text(text);
        Settle();
    };
    answer("WWWWWWWW");
    ClickAt(OnScreen(CPoint(box->bounds.left, box->bounds.bottom + 120)));
    ASSERT_TRUE(WaitFor([&] { return !editor->IsVisible(); }));
    Settle();
    gui_desktop::ShootRect(gui_desktop::ShotFolder("layout") / "answer-box-answered.png", around);
    answer("42");
    const fs::path typing = gui_desktop::ShotFolder("layout") / "answer-box-typing.png";
    // Right of the new, short answer the box is empty: the wide answer
    // before leaves no dark pixel there (the box's frame and handles lie
    // outside the part looked at). The screen is looked at until the
    // editor's paint has reached it.
    const wxSize inner(box->bounds.Width() / 2, box->bounds.Height() - 8);
    std::string dark;
    WaitFor([&] {
        gui_desktop::ShootRect(typing, around);
        dark = Capture("convert " + typing.string() + " -crop " + std::to_string(inner.x) + "x" +
                       std::to_string(inner.y) + "+" + std::to_string(6 + box->bounds.Width() / 2 - 8) + "+" +
                       std::to_string(6 + 4) +
                       " +repage -colorspace Gray -threshold 60% -negate -format '%[fx:mean]' info:");
        return !dark.empty() && std::atof(dark.c_str()) == 0.0;
    });
    EXPECT_FALSE(dark.empty());
    EXPECT_EQ(std::atof(dark.c_str()), 0.0) << "the answer before shows under the new one (" << typing << ")";
}

// With many designs open, resizing the main frame (narrower than the tabs
// need, and back) sizes no notebook child below zero: GTK says nothing.
TEST_F(DesktopPageLayoutGuiTest, ResizingWithManyDesignsOpenSizesNoTabBelowZero) {
    // As many as open without the warning about many designs.
    for (int n = 0; n < kMaxQuietDocumentCount; ++n) {
        const fs::path copy = dir / ("divider-" + std::to_string(n) + ".wzn");
        fs::copy_file(gui_desktop::Example("voltage-divider.wzn"), copy, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(Open(copy.string())) << copy;
    }
    ASSERT_GE(Main().Frames().size(), 8u);
    Settle();
    const wxSize start = Main().GetSize();
    const int stripWidth = Main().SideToolBar()->GetSize().x;
    for (const wxSize size : {wxSize(900, 700), wxSize(640, 480), wxSize(470, 400), wxSize(420, 360), wxSize(300, 300), wxSize(1200, 900), start}) {
        Main().SetSize(size);
        ASSERT_TRUE(WaitFor([&] { return Main().GetSize() == size; })) << size.x << "x" << size.y;
        Settle();
    }
    // The strip keeps the width it had for when the frame is wide again.
    EXPECT_EQ(Main().SideToolBar()->GetSize().x, stripWidth);
    Shoot(&Main(), gui_desktop::ShotFolder("layout") / "many-designs.png");
}

// GTK reached by name: what a design window's tab shows of its title.
extern "C" {
void* gtk_notebook_get_tab_label(void* notebook, void* child);
void* gtk_label_get_layout(void* label);
int gtk_label_get_width_chars(void* label);
int pango_layout_is_ellipsized(void* layout);
int gtk_widget_get_allocated_width(void* widget);
const char* gtk_label_get_text(void* label);
int gtk_widget_get_mapped(void* widget);
void pango_layout_get_pixel_size(void* layout, int* width, int* height);
}

// A design window's tab shows the whole title while the notebook has room
// for every tab's, and cuts it (never below six characters) when it has not.
TEST_F(DesktopPageLayoutGuiTest, TabsShowWholeTitlesWhenThereIsRoom) {
    for (int n = 0; n < 2; ++n) {
        const fs::path copy = dir / ("divider-" + std::to_string(n) + ".wzn");
        fs::copy_file(gui_desktop::Example("voltage-divider.wzn"), copy, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(Open(copy.string())) << copy;
    }
    Settle();
    wxWindow* notebook = Main().GetClientWindow();
    ASSERT_NE(notebook, nullptr);
    ASSERT_GE(notebook->GetClientSize().x, 600);
    // Each tab's label: whether its title is cut (the label shows less
    // than the title, or GTK ellipsizes what it shows), and the characters
    // it keeps at least.
    const auto tabOf = [&](wxMDIChildFrame* child) {
        void* label = gtk_notebook_get_tab_label(notebook->GetHandle(), child->GetHandle());
        EXPECT_NE(label, nullptr);
        if (!label) return std::make_pair(false, 0);
        const bool shorter = child->GetTitle().utf8_string() != gtk_label_get_text(label);
        return std::make_pair(shorter || pango_layout_is_ellipsized(gtk_label_get_layout(label)) != 0,
                              gtk_label_get_width_chars(label));
    };
    std::vector<wxMDIChildFrame*> children;
    for (wxWindow* w : notebook->GetChildren())
        if (auto* child = dynamic_cast<wxMDIChildFrame*>(w)) children.push_back(child);
    ASSERT_EQ(children.size(), 2u);
    const auto cut = [&] {
        int n = 0;
        for (wxMDIChildFrame* child : children) {
            const auto [ellipsized, chars] = tabOf(child);
            EXPECT_GE(chars, 6);
            n += ellipsized ? 1 : 0;
        }
        return n;
    };
    // (GTK lays the labels out in its own time: each state is waited for.)
    WaitFor([&] { return cut() == 0; });
    EXPECT_EQ(cut(), 0) << "a title is cut though the notebook has room";
    Shoot(&Main(), gui_desktop::ShotFolder("layout") / "tabs-wide.png");
    const wxSize start = Main().GetSize();
    const wxSize narrow(420, 360);
    Main().SetSize(narrow);
    ASSERT_TRUE(WaitFor([&] { return Main().GetSize() == narrow; }));
    Settle();
    // (A tab the notebook scrolled away is not laid out: the shown one is
    // looked at.)
    auto* shown = dynamic_cast<CVexoFrame*>(Main().GetActiveChild());
    ASSERT_NE(shown, nullptr);
    WaitFor([&] { return tabOf(shown).first; });
    EXPECT_TRUE(tabOf(shown).first) << "a long title fits a narrow notebook";
    Shoot(&Main(), gui_desktop::ShotFolder("layout") / "tabs-narrow.png");
    Main().SetSize(start);
    ASSERT_TRUE(WaitFor([&] { return Main().GetSize() == start; }));
    Settle();
    WaitFor([&] { return cut() == 0; });
    EXPECT_EQ(cut(), 0) << "the titles stay cut when the room is back";
    // A title that changes is fitted again: the modified mark shows whole.
    shown->GetDocument()->SetModifiedFlag(true);
    Settle();
    EXPECT_TRUE(shown->GetTitle().EndsWith(" *")) << shown->GetTitle();
    WaitFor([&] { return cut() == 0; });
    EXPECT_EQ(cut(), 0);
    shown->GetDocument()->SetModifiedFlag(false);
}

// With eight changed designs open in a frame 1024 pixels wide, every tab
// shown cuts its title and still shows the modified mark whole: the label
// ends with " *", and GTK draws all of it.
TEST_F(DesktopPageLayoutGuiTest, EveryTabShowsTheModifiedMarkWithEightDesignsOpen) {
    const wxSize size(1024, 740);
    Main().SetSize(size);
    ASSERT_TRUE(WaitFor([&] { return Main().GetSize() == size; }));
    for (int n = 0; n < 8; ++n) {
        const fs::path copy = dir / ("buzzer-" + std::to_string(n) + ".wzn");
        fs::copy_file(gui_desktop::Example("buzzer-square-wave.wzn"), copy, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(Open(copy.string())) << copy;
    }
    ASSERT_EQ(Main().Frames().size(), 8u);
    for (CVexoFrame* f : Main().Frames()) f->GetDocument()->SetModifiedFlag(true);
    Settle();
    wxWindow* notebook = Main().GetClientWindow();
    ASSERT_NE(notebook, nullptr);
    int checked = 0, cut = 0;
    for (CVexoFrame* f : Main().Frames()) {
        const std::string title = f->GetTitle().utf8_string();
        SCOPED_TRACE(title);
        ASSERT_EQ(title.substr(title.size() - 2), " *");
        void* label = gtk_notebook_get_tab_label(notebook->GetHandle(), f->GetHandle());
        ASSERT_NE(label, nullptr);
        // (A tab the notebook scrolled away is not laid out.)
        if (!gtk_widget_get_mapped(label)) continue;
        ++checked;
        const std::string shown = gtk_label_get_text(label);
        cut += shown != title;
        EXPECT_EQ(shown.substr(shown.size() - 2), " *") << shown;
        EXPECT_FALSE(pango_layout_is_ellipsized(gtk_label_get_layout(label))) << "GTK cut " << shown;
        int w = 0, h = 0;
        pango_layout_get_pixel_size(gtk_label_get_layout(label), &w, &h);
        EXPECT_LE(w, gtk_widget_get_allocated_width(label)) << shown;
    }
    EXPECT_GE(checked, 4) << "too few tabs are shown";
    EXPECT_GT(cut, 0) << "no title needed cutting: the test shows nothing";
    Shoot(&Main(), gui_desktop::ShotFolder("layout") / "tabs-eight-marked.png");
    for (CVexoFrame* f : Main().Frames()) f->GetDocument()->SetModifiedFlag(false);
}

// A title longer than the notebook is wide is cut to fit it: the tab stays
// inside the notebook and GTK sizes no tab below zero (the fixture counts
// its complaints).
TEST_F(DesktopPageLayoutGuiTest, ATitleLongerThanTheNotebookIsCut) {
    ASSERT_TRUE(Open(gui_desktop::Example("rack-and-pinion.wzn")));
    Settle();
    wxWindow* notebook = Main().GetClientWindow();
    // (A new title comes with a new label.)
    const auto label = [&] { return gtk_notebook_get_tab_label(notebook->GetHandle(), frame->GetHandle()); };
    // The example's own title (92 characters) fits whole or nearly; one of
    // 200 wide letters cannot.
    for (const std::string& title : {design->GetTitle(), std::string(200, 'W')}) {
        design->SetTitle(title);
        frame->UpdateCaption();
        Settle();
        ASSERT_NE(label(), nullptr);
        WaitFor([&] { return gtk_widget_get_allocated_width(label()) < notebook->GetClientSize().x; });
        EXPECT_LT(gtk_widget_get_allocated_width(label()), notebook->GetClientSize().x) << title;
    }
    WaitFor([&] { return pango_layout_is_ellipsized(gtk_label_get_layout(label())) != 0; });
    EXPECT_TRUE(pango_layout_is_ellipsized(gtk_label_get_layout(label())));
    Shoot(&Main(), gui_desktop::ShotFolder("layout") / "tab-long-title.png");
}

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "test_gui_page_layout"); }
