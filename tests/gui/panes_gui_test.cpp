// The side pane and the property bar of the desktop under a virtual
// display: a clicked resistor shows page 506, a typed value reaches the
// part, the rotate buttons turn it, group states come back, a long title
// is cut, and the strip hides and returns. Screenshots of the general
// pages and the side tool bar go to tests/gui-shots/ in the build tree.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/component.h"
#include "core/part.h"
#include "core/terminal.h"
#include "desktop_fixture.h"
#include "gui_harness.h"
#include "shell/command_table.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/view_dialogs.h"
#include "shell/wx/desktop.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/vexo_frame.h"
#include "shell/wx/view_canvas.h"
#include "text/value_label.h"
#include "ui/space_page.h"
#include "ui/wx/buttons.h"
#include "ui/wx/control_bar.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/group_box.h"
#include "ui/wx/number_boxes.h"
#include "ui/wx/parts_pane.h"
#include "ui/wx/side_tool_bar.h"
#include "ui/wx/space_pane.h"
#include "app/app_services.h"
#include "platform/services.h"
#include "shell/context_help.h"
#include "shell/view_imports.h"
#include "ui/wx/about_box.h"
#include "ui/wx/blocks_pane.h"
#include "ui/wx/books_pane.h"
#include "ui/wx/choose_folder_dialog.h"
#include "ui/wx/file_tree_draggable.h"
#include "ui/wx/hyperlink.h"
#include "ui/wx/shell_dialogs.h"
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/xrc/xmlres.h>
#include <chrono>
#include <utility>

namespace fs = std::filesystem;
using gui_harness::Pump;
using namespace gui_desktop;

namespace {

// The voltage divider example open, its first resistor at hand.
class PanesGuiTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Open(Example("voltage-divider.wzn")));
        resistor = static_cast<CComponent*>(FirstOfClassName(design, "CResistor"));
        ASSERT_NE(resistor, nullptr);
    }
    // A window as the screen shows it, into the build tree's shot folder.
    std::string Shoot(const std::string& name, wxWindow* w) { return DesktopFixture::Shoot(w, ShotFolder() / name); }
    double Value() { return static_cast<CValue*>(resistor->GetValueChild())->number.GetValue(); }
    // Sends the pointer to a screen point and waits (generously, for a busy
    // machine) until the display reports it there.
    void MoveTo(wxPoint p) {
        sim.MouseMove(p);
        for (int tries = 0; tries < 1500 && wxGetMousePosition() != p; ++tries) Pump(10);
        ASSERT_EQ(wxGetMousePosition(), p) << "the pointer did not arrive";
        Pump(30);
    }
    // A click with the pointer known to be there first.
    void ClickSure(wxPoint p) {
        MoveTo(p);
        sim.MouseClick();
        Settle();
    }
    void ClickSure(wxWindow* w) {
        ASSERT_NE(w, nullptr);
        ClickSure(w->GetScreenRect().GetPosition() + w->GetSize() / 2);
    }

    CComponent* resistor = nullptr;
};

TEST_F(PanesGuiTest, ClickedResistorShowsItsPageAndATypedValueChangesIt) {
    ASSERT_NE(Main().SideToolBar(), nullptr);
    EXPECT_TRUE(Main().SideToolBar()->IsShown());
    Shoot("side-tool-bar.png", Main().SideToolBar());

    ClickPart(resistor);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->Part(), resistor);
    EXPECT_EQ(Bar()->TemplateId(), 506);
    EXPECT_EQ(Bar()->TitleText(), "Resistor");
    EXPECT_FALSE(Main().SideToolBar()->IsShown());
    auto* box = Control<CEditBoxWithUnits>(40011);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsThisEnabled());
    EXPECT_NE(Control<CPanelButton>(45011), nullptr);
    EXPECT_NE(Control<CPanelButton>(45012), nullptr);
    EXPECT_NE(Control<CDlgGroupBox>(46001), nullptr);
    EXPECT_NE(Control<CDlgGroupBox>(46002), nullptr);
    Shoot("page-506.png", Bar());

    // A typed value reaches the part when focus leaves the box.
    const double before = Value();
    TypeInto(box->Edit().Control(), "22");
    EXPECT_NE(Value(), before);
    EXPECT_DOUBLE_EQ(Value() / std::pow(10.0, std::floor(std::log10(Value()) / 3) * 3), 22.0);
    // The label on the sheet shows it, and the box shows it back.
    EXPECT_NE(static_cast<CValue*>(resistor->GetValueChild())->GetString().find("22"), std::string::npos);
    EXPECT_EQ(std::string(box->Edit().Control()->GetValue().utf8_str()), "22.00");
    EXPECT_FALSE(box->HasError());

    // The rotate buttons turn it.
    const int orientation = resistor->orientation;
    ClickWindow(Control<CPanelButton>(45012));
    EXPECT_NE(resistor->orientation, orientation);
    ClickWindow(Control<CPanelButton>(45011));
    EXPECT_EQ(resistor->orientation, orientation);
}

// A resistor of the divider, turned by its page's rotate buttons, keeps
// its wires: each terminal stays joined to the net it was on (one of them
// the divider's junction), a wire ends at the terminal's new place, no wire
// is left loose, and turned back it lies as it did.
TEST_F(PanesGuiTest, ARotatedWiredPartKeepsItsWires) {
    CComponent* meter = resistor;
    // For each wired terminal of the meter, a terminal of another part on
    // its net.
    const auto partnerOf = [&](CTerminal* t) -> CTerminal* {
        CPartIterator it(design);
        while (CPart* p = it.Next()) {
            auto* c = dynamic_cast<CComponent*>(p);
            if (!c || c == meter) continue;
            for (CTerminal* other : c->Terminals())
                if (other->node == t->node && other->IsConnected()) return other;
        }
        return nullptr;
    };
    std::vector<std::pair<CTerminal*, CTerminal*>> joined;
    for (CTerminal* t : meter->Terminals())
        if (t->IsConnected())
            if (CTerminal* other = partnerOf(t)) joined.emplace_back(t, other);
    ASSERT_FALSE(joined.empty()) << "the example's voltmeter is wired";
    const auto looseEnds = [&] {
        int loose = 0;
        for (CPart* p = design->GetGroup(kGroupWires)->firstChild; p; p = p->next) {
            auto* w = static_cast<CWire*>(p);
            loose += !w->GetStartLink() + !w->GetEndLink();
        }
        return loose;
    };
    const int loose = looseEnds();
    std::vector<CRect> places;
    for (CPart* p = design->GetGroup(kGroupWires)->firstChild; p; p = p->next) places.push_back(p->bounds);

    ClickSure(OnScreen(meter->bounds.CenterPoint()));
    ASSERT_NE(Bar(), nullptr);
    ASSERT_EQ(Bar()->Part(), meter);
    const int orientation = meter->orientation;
    for (int id : {45012, 45012, 45011}) {
        SCOPED_TRACE(id);
        ASSERT_NE(Control<CPanelButton>(id), nullptr);
        ClickSure(Control<CPanelButton>(id));
        ASSERT_TRUE(design->ContainsPart(meter));
        for (auto [t, other] : joined) {
            EXPECT_TRUE(t->IsConnected());
            EXPECT_EQ(t->node, other->node) << "the terminal left its net";
            CWire* link = t->GetFarLink();
            ASSERT_NE(link, nullptr);
            EXPECT_TRUE(link->GetStartPoint() == t->GetFarEnd() || link->GetEndPoint() == t->GetFarEnd());
        }
        EXPECT_EQ(looseEnds(), loose) << "a wire was left loose";
    }
    EXPECT_NE(meter->orientation, orientation);
    Shoot("rotated-resistor.png", frame->GetDesignCanvas());
    // And back: the wires lie where they lay.
    ClickSure(Control<CPanelButton>(45011));
    EXPECT_EQ(meter->orientation, orientation);
    std::vector<CRect> now;
    for (CPart* p = design->GetGroup(kGroupWires)->firstChild; p; p = p->next) now.push_back(p->bounds);
    EXPECT_EQ(now.size(), places.size());
    for (const CRect& r : places)
        EXPECT_NE(std::find(now.begin(), now.end(), r), now.end()) << "a wire moved: " << r.left << "," << r.top;
}

TEST_F(PanesGuiTest, OutOfRangeValueIsRedAndClampedWhenFocusLeaves) {
    ClickPart(resistor);
    auto* box = Control<CEditBoxWithUnits>(40011);
    ASSERT_NE(box, nullptr);
    TypeInto(box->Edit().Control(), "-5");
    EXPECT_GT(Value(), 0.0);
    EXPECT_TRUE(box->HasError());
}

TEST_F(PanesGuiTest, CollapsedGroupStaysSoAndTheMultiSelectionStartsFromItsTemplate) {
    ClickPart(resistor);
    auto* group = Control<CDlgGroupBox>(46001);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->IsExpanded());
    group->Toggle();
    Pump(100);
    EXPECT_FALSE(group->IsExpanded());
    // Another part, then the resistor again: the group is still collapsed.
    CComponent* other = nullptr;
    CPartIterator it(design);
    while (CPart* p = it.Next())
        if (p != resistor && p->IsKindOf(RUNTIME_CLASS(CComponent)) && p->HasPropertyPage()) {
            other = static_cast<CComponent*>(p);
            break;
        }
    ASSERT_NE(other, nullptr);
    Main().ShowPartProperties(other, view);
    Pump(100);
    EXPECT_EQ(Bar()->Part(), other);
    Main().ShowPartProperties(resistor, view);
    Pump(100);
    ASSERT_NE(Control<CDlgGroupBox>(46001), nullptr);
    EXPECT_FALSE(Control<CDlgGroupBox>(46001)->IsExpanded());

    // The multi-selection page never keeps its groups.
    Main().ShowPartProperties(design, view);
    Pump(100);
    ASSERT_EQ(Bar()->TemplateId(), 542);
    EXPECT_EQ(Bar()->TitleText(), "Multiple Select");
    Shoot("page-542.png", Bar());
    Control<CDlgGroupBox>(46001)->Toggle();
    Main().ShowPartProperties(resistor, view);
    Main().ShowPartProperties(design, view);
    Pump(100);
    EXPECT_TRUE(Control<CDlgGroupBox>(46001)->IsExpanded());
}

TEST_F(PanesGuiTest, LongTitleIsCutAndFitsAgainWhenWider) {
    ClickPart(resistor);
    ASSERT_NE(Bar(), nullptr);
    const int width = Bar()->BarWidth();
    Bar()->SetBarWidth(60);
    Main().LayoutSidePane();
    Pump(200);
    const std::string cut = Bar()->TitleText();
    EXPECT_LT(cut.size(), std::string("Resistor").size() + 3);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    Bar()->SetBarWidth(width);
    Main().LayoutSidePane();
    Pump(200);
    EXPECT_EQ(Bar()->TitleText(), "Resistor");
}

TEST_F(PanesGuiTest, SidePaneCommandsHideAndRestore) {
    CSideToolBar* tools = Main().SideToolBar();
    ASSERT_NE(tools, nullptr);
    const int width = tools->Width();
    ASSERT_TRUE(Main().RouteCommand(kCmdSidePane));
    Pump(100);
    EXPECT_FALSE(tools->IsShown());
    EXPECT_FALSE(Main().SidePane().IsVisible());
    ASSERT_TRUE(Main().RouteCommand(kCmdSidePane));
    Pump(100);
    EXPECT_TRUE(tools->IsShown());
    EXPECT_EQ(tools->Width(), width);

    // Parts off: the other pages stay in order; on again, it is first.
    ASSERT_TRUE(Main().RouteCommand(kCmdPartsPane));
    Pump(100);
    EXPECT_FALSE(tools->IsPageShown(CSideToolBar::kParts));
    EXPECT_EQ(tools->Sheet()->GetPageText(0), "Models");
    ASSERT_TRUE(Main().RouteCommand(kCmdPartsPane));
    Pump(100);
    EXPECT_EQ(tools->Sheet()->GetPageText(0), "Parts");
    EXPECT_EQ(tools->Sheet()->GetSelection(), 0);
    EXPECT_EQ(tools->Sheet()->GetPageCount(), 4u);
}

TEST_F(PanesGuiTest, EachGeneralPageHasItsScreenshot) {
    // Every general page, shown for the resistor by its template.
    for (int page : {506, 507, 508, 509}) {
        Main().ShowPartProperties(nullptr, view);
        const int kept = resistor->propertyPageId;
        resistor->propertyPageId = page;
        Main().ShowPartProperties(resistor, view);
        Pump(200);
        ASSERT_NE(Bar(), nullptr) << page;
        EXPECT_EQ(Bar()->TemplateId(), page);
        Shoot("page-" + std::to_string(page) + ".png", Bar());
        Main().ShowPartProperties(nullptr, view);
        resistor->propertyPageId = kept;
    }
}

TEST_F(PanesGuiTest, DeletingTheShownPartBringsBackTheToolBar) {
    ClickPart(resistor);
    ASSERT_NE(Bar(), nullptr);
    ASSERT_TRUE(Main().RouteCommand(kCmdDelete));
    Pump(200);
    EXPECT_EQ(Bar(), nullptr);
    EXPECT_TRUE(Main().SideToolBar()->IsShown());
}


// --- The Space page ---

// Counts the default-font requests instead of showing the font dialog.
class FontDialogsStandIn : public ViewDialogs {
public:
    bool ChooseDefaultFont(CCircuit& chosenFor) override {
        designs.push_back(&chosenFor);
        return false;
    }
    std::vector<CCircuit*> designs;
};

// Brings the Space page forward; its window once it is made (else null).
CSpacePanel* ShowSpacePage(CMainFrame& main) {
    CSideToolBar* tools = main.SideToolBar();
    if (!tools) return nullptr;
    const int index = tools->Sheet()->FindPage(tools->Space());
    if (index == wxNOT_FOUND) return nullptr;
    tools->Sheet()->SetSelection(static_cast<size_t>(index));
    Pump(300);
    gui_harness::WaitUntil([&] { return tools->Space()->Panel() != nullptr; });
    return tools->Space()->Panel();
}

// Every control of the Space page is off, and none shows a tick, a text or
// a number. (A GTK radio group always shows one choice: radios are not
// asked.)
void ExpectSpacePageOff(CSpacePanel* panel) {
    int count = 0;
    const int* ids = space_page::PageControls(count);
    for (int i = 0; i < count; ++i) {
        wxWindow* w = FindChildByControlId(panel, ids[i]);
        ASSERT_NE(w, nullptr) << ids[i];
        EXPECT_FALSE(w->IsThisEnabled()) << ids[i];
        if (auto* check = dynamic_cast<wxCheckBox*>(w)) EXPECT_FALSE(check->GetValue()) << ids[i];
        if (auto* edit = dynamic_cast<wxTextCtrl*>(w)) EXPECT_EQ(edit->GetValue(), "") << ids[i];
        if (auto* box = dynamic_cast<CEditBoxWithSpinner*>(w)) EXPECT_EQ(box->Edit().Control()->GetValue(), "") << ids[i];
    }
}

class SpacePaneGuiTest : public PanesGuiTest {
protected:
    void SetUp() override {
        PanesGuiTest::SetUp();
        if (HasFatalFailure()) return;
        panel = ShowSpacePage(Main());
        ASSERT_NE(panel, nullptr);
    }
    template <class T>
    T* SpaceControl(int id) {
        return dynamic_cast<T*>(FindChildByControlId(panel, id));
    }
    CSpacePanel* panel = nullptr;
};

TEST_F(SpacePaneGuiTest, TitleTypingRenamesTheWindowAndZoomDoublesTheView) {
    namespace sp = space_page;
    auto* title = SpaceControl<wxTextCtrl>(sp::kTitle);
    ASSERT_NE(title, nullptr);
    Pump(500);
    Shoot("space-page-top.png", Main().SideToolBar());
    ClickWindow(title);
    title->SetInsertionPointEnd();
    std::string typed = design->GetTitle();
    for (char c : std::string("qz")) {
        sim.Char(c);
        Pump(150);
        typed += c;
        EXPECT_EQ(design->GetTitle(), typed);
        EXPECT_NE(std::string(frame->GetTitle().utf8_str()).find(typed), std::string::npos) << typed;
    }

    // "Zoom (x2)" doubles the view.
    auto* zoom = SpaceControl<wxCheckBox>(sp::kZoom);
    ASSERT_NE(zoom, nullptr);
    const bool zoomed = (design->GetFlags() & kZoomTwice) != 0;
    const float before = view->GetZoomFactor();
    ClickWindow(zoom);
    EXPECT_NE((design->GetFlags() & kZoomTwice) != 0, zoomed);
    EXPECT_FLOAT_EQ(view->GetZoomFactor(), zoomed ? before / 2 : before * 2);

    // "Set default font..." asks the desktop's dialogs for this design.
    FontDialogsStandIn dialogs;
    ViewDialogs* previous = SetViewDialogs(&dialogs);
    panel->Rules().OnControlCommand(sp::kDefaultFont);
    SetViewDialogs(previous);
    EXPECT_EQ(dialogs.designs, std::vector<CCircuit*>{design});

    // The bottom of the page, with every group open.
    for (wxWindow* child : panel->GetChildren())
        if (auto* group = dynamic_cast<CDlgGroupBox*>(child)) group->SetExpanded(true);
    panel->UpdateScrollBar(panel->GetClientSize().y);
    wxScrollWinEvent bottom(wxEVT_SCROLLWIN_BOTTOM, 0, wxVERTICAL);
    panel->GetEventHandler()->ProcessEvent(bottom);
    Pump(200);
    EXPECT_GT(panel->ScrollPosition(), 0);
    Shoot("space-page-bottom.png", Main().SideToolBar());
}

TEST_F(SpacePaneGuiTest, ANewWidthWaitsForApplyAndLeavingThePageDropsIt) {
    namespace sp = space_page;
    auto* group = SpaceControl<CDlgGroupBox>(46010);
    ASSERT_NE(group, nullptr);
    group->SetExpanded(true);
    Pump(100);
    auto* apply = SpaceControl<wxButton>(sp::kApplyChanges);
    auto* width = SpaceControl<CEditBoxWithSpinner>(sp::kPageWidth);
    ASSERT_NE(apply, nullptr);
    ASSERT_NE(width, nullptr);
    EXPECT_FALSE(apply->IsThisEnabled());
    const CRect extent = design->GetExtent();
    const std::string wider = std::to_string(extent.Width() + 100);
    // Scrolled so that the box is on the screen.
    const int y = width->GetPosition().y;
    if (y > panel->GetClientSize().y - 40) {
        wxScrollWinEvent track(wxEVT_SCROLLWIN_THUMBRELEASE, y - 40 + panel->ScrollPosition(), wxVERTICAL);
        panel->GetEventHandler()->ProcessEvent(track);
        Pump(200);
    }
    TypeInto(width->Edit().Control(), wider.c_str());
    EXPECT_EQ(panel->Rules().PendingWidth(), extent.Width() + 100);
    EXPECT_TRUE(apply->IsThisEnabled());
    EXPECT_EQ(design->GetExtent().Width(), extent.Width());

    // To the Parts page and back: the pending width is gone.
    CSideToolBar* tools = Main().SideToolBar();
    const int space = tools->Sheet()->GetSelection();
    tools->Sheet()->SetSelection(0);
    Pump(200);
    tools->Sheet()->SetSelection(static_cast<size_t>(space));
    Pump(200);
    EXPECT_EQ(panel->Rules().PendingWidth(), extent.Width());
    EXPECT_FALSE(apply->IsThisEnabled());
    EXPECT_EQ(std::string(width->Edit().Control()->GetValue().utf8_str()), std::to_string(extent.Width()));

    // Typed again and applied: the design takes the width.
    TypeInto(width->Edit().Control(), wider.c_str());
    ASSERT_TRUE(apply->IsThisEnabled());
    ClickWindow(apply);
    EXPECT_EQ(design->GetExtent().Width(), extent.Width() + 100);
    EXPECT_FALSE(apply->IsThisEnabled());
}

TEST_F(SpacePaneGuiTest, WithoutADesignEverythingIsOffAndCollapsedGroupsShortenTheScroll) {
    const int open = panel->ContentHeight();
    Main().SetSpaceCircuit(nullptr);
    Pump(200);
    ExpectSpacePageOff(panel);
    int groups = 0;
    for (wxWindow* child : panel->GetChildren())
        if (auto* group = dynamic_cast<CDlgGroupBox*>(child)) {
            ++groups;
            EXPECT_FALSE(group->IsExpanded()) << ControlIdOf(child);
        }
    EXPECT_GT(groups, 0);
    EXPECT_LT(panel->ContentHeight(), open);
    // Short enough now that the page needs no scroll bar at this height.
    EXPECT_EQ(panel->ScrollPosition(), 0);

    Main().SetSpaceCircuit(design);
    Pump(200);
    EXPECT_TRUE(FindChildByControlId(panel, space_page::kTitle)->IsThisEnabled());
    EXPECT_EQ(std::string(SpaceControl<wxTextCtrl>(space_page::kTitle)->GetValue().utf8_str()), design->GetTitle());
}

// The Space page shown while no design is open, then Ctrl+N: the page shows
// the new design's settings as they are, and a tick on it changes that one
// setting. After the last design closes the page shows nothing at all.
class SpaceBindingGuiTest : public DesktopFixture {
protected:
    wxCheckBox* Box(int id) { return dynamic_cast<wxCheckBox*>(FindChildByControlId(panel, id)); }
    CSpacePanel* panel = nullptr;
};

TEST_F(SpaceBindingGuiTest, ANewDesignMadeWhileThePageShowsIsWhatThePageShowsAndClosedLeavesItEmpty) {
    namespace sp = space_page;
    ASSERT_EQ(Main().GetActiveDocumentFrame(), nullptr);
    panel = ShowSpacePage(Main());
    ASSERT_NE(panel, nullptr);

    // Ctrl+N with the pointer over the main window.
    const wxRect client = Main().GetScreenRect();
    sim.MouseMove(client.GetPosition() + wxPoint(client.width / 3, client.height / 2));
    Pump(200);
    Main().SetFocus();
    Pump(100);
    sim.Char('n', wxMOD_CONTROL);
    ASSERT_TRUE(gui_harness::WaitUntil([&] { return Main().GetActiveDocumentFrame() != nullptr; }));
    Settle(500);
    ASSERT_TRUE(TakeActiveDesign());

    struct Row {
        int id;
        uint32_t bit;
    };
    const Row rows[] = {{sp::kAnimation, kAnimation},          {sp::kCurrentArrows, kCurrentArrows},
                        {sp::kComponentValues, kShowValues},    {sp::kProbes, kShowProbes},
                        {sp::kInformationBubbles, kInformationBubbles}};
    const uint32_t flags = design->GetFlags();
    for (const Row& r : rows) {
        ASSERT_NE(Box(r.id), nullptr) << r.id;
        EXPECT_TRUE(Box(r.id)->IsEnabled()) << r.id;
        EXPECT_EQ(Box(r.id)->GetValue(), (flags & r.bit) != 0) << r.id;
    }
    ASSERT_NE(flags & kAnimation, 0u) << "a new design is animated";

    // One tick changes that one setting of the new design.
    ClickWindow(Box(sp::kCurrentArrows));
    EXPECT_EQ(design->GetFlags(), flags ^ kCurrentArrows);
    EXPECT_EQ(Box(sp::kCurrentArrows)->GetValue(), (design->GetFlags() & kCurrentArrows) != 0);

    // Closed, the design leaves nothing on the page: no tick, no text. (The
    // change is let go first, so that closing asks nothing.)
    view->GetDocument()->SetModifiedFlag(false);
    Main().RouteCommand(kCmdClose);
    Settle(500);
    ASSERT_TRUE(gui_harness::WaitUntil([&] { return Main().GetActiveDocumentFrame() == nullptr; }));
    Settle(300);
    ExpectSpacePageOff(panel);
}

// --- The Parts page ---

class PartsPageGuiTest : public PanesGuiTest {
protected:
    CPartsPane* Parts() { return Main().SideToolBar()->Parts(); }
    CDraggableTreeCtrl* Tree() { return Parts()->Tree(); }
    wxTreeItemId Item(const char* text) {
        const wxTreeItemId item = Tree()->FindItemByText(text);
        EXPECT_TRUE(item.IsOk()) << text;
        return item;
    }
    // Opens the item's folders and answers the centre of its text on the
    // screen.
    wxPoint ItemCentre(const char* text) {
        const wxTreeItemId item = Item(text);
        Tree()->EnsureVisible(item);
        Pump(200);
        wxRect r;
        EXPECT_TRUE(Tree()->GetBoundingRect(item, r, true)) << text;
        return Tree()->ClientToScreen(r.GetPosition() + r.GetSize() / 2);
    }
    wxPoint SheetPoint(int x, int y) { return frame->GetDesignCanvas()->ClientToScreen(wxPoint(x, y)); }
    // Whether the item's picture is greyed: every drawn pixel a light grey.
    bool IsGreyed(const char* text) {
        const int row = Parts()->RowOf(Item(text));
        const wxImage image = Parts()->Images()->GetBitmap(row).ConvertToImage();
        int drawn = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) {
                const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
                if (image.HasMask() && r == image.GetMaskRed() && g == image.GetMaskGreen() && b == image.GetMaskBlue())
                    continue;
                if (r == 255 && g == 255 && b == 255) continue;
                ++drawn;
                if (r != g || g != b || r < 191) return false;
            }
        EXPECT_GT(drawn, 0) << text << " has an empty picture";
        return true;
    }
    std::set<CPart*> PartsOf(const char* cls) {
        std::set<CPart*> found;
        CPartIterator it(design);
        while (CPart* p = it.Next())
            if (std::string(p->GetRuntimeClass()->m_lpszClassName) == cls) found.insert(p);
        return found;
    }
    int PartCount(CCircuit* d, const char* cls = nullptr) {
        int n = 0;
        CPartIterator it(d);
        while (CPart* p = it.Next())
            if (!cls || std::string(p->GetRuntimeClass()->m_lpszClassName) == cls) ++n;
        return n;
    }
};

TEST_F(PartsPageGuiTest, EntriesAreGreyedWithoutADesignAndFoldersNever) {
    ASSERT_NE(Parts(), nullptr);
    EXPECT_EQ(Main().SideToolBar()->Sheet()->GetPageText(0), "Parts");
    const char* folders[] = {"Electronics (analog)", "Passive Components", "General", "Programming"};
    const char* entries[] = {"Resistor", "Probe", "Text box", "Start", "555 timer"};
    for (const char* f : folders) EXPECT_FALSE(IsGreyed(f)) << f;
    for (const char* e : entries) EXPECT_FALSE(IsGreyed(e)) << e;
    Tree()->EnsureVisible(Item("Resistor"));
    Shoot("parts-page.png", Parts());

    Main().CloseAllDocuments(false);
    Pump(400);
    ASSERT_EQ(ViewCtx().activeView, nullptr);
    for (const char* f : folders) EXPECT_FALSE(IsGreyed(f)) << f;
    for (const char* e : entries) EXPECT_TRUE(IsGreyed(e)) << e;
    Shoot("parts-page-no-design.png", Parts());
    // A click on a greyed entry sends nothing (there is nothing to take it).
    ClickAt(ItemCentre("Resistor"));

    // A design again: the entries come back.
    ASSERT_TRUE(desktop->App().OpenDocumentFile(Example("voltage-divider.wzn")));
    Pump(400);
    for (const char* e : entries) EXPECT_FALSE(IsGreyed(e)) << e;
}

TEST_F(PartsPageGuiTest, OneClickAddsOneResistorAndFoldersAndKeysAddNone) {
    const int resistors = PartCount(design, "CResistor");
    const int parts = PartCount(design);
    // Folder clicks send nothing.
    ClickAt(ItemCentre("Electronics (analog)"));
    ClickAt(ItemCentre("Passive Components"));
    EXPECT_EQ(PartCount(design), parts);

    // A click on the entry makes one resistor that follows the pointer; a
    // click on the sheet puts it down.
    const std::set<CPart*> old = PartsOf("CResistor");
    ClickAt(ItemCentre("Resistor"));
    sim.MouseMove(SheetPoint(300, 250));
    Pump(200);
    sim.MouseMove(SheetPoint(320, 260));
    Pump(200);
    sim.MouseClick();
    Pump(300);
    EXPECT_EQ(PartCount(design, "CResistor"), resistors + 1);
    EXPECT_EQ(PartCount(design), parts + 1);
    // It lies where the sheet was clicked.
    for (CPart* p : PartsOf("CResistor")) {
        if (old.count(p)) continue;
        const CPoint scroll = view->GetDeviceScrollPosition();
        const CPoint centre = p->bounds.CenterPoint();
        EXPECT_NEAR(centre.x - scroll.x, 320, 60);
        EXPECT_NEAR(centre.y - scroll.y, 260, 60);
    }

    // Walking the tree with the arrow keys sends nothing.
    const wxTreeItemId before = Tree()->GetSelection();
    sim.MouseMove(Tree()->ClientToScreen(wxPoint(Tree()->GetClientSize().x / 2, Tree()->GetClientSize().y - 10)));
    Tree()->SetFocus();
    Pump(200);
    for (int key : {WXK_DOWN, WXK_DOWN, WXK_UP, WXK_DOWN}) {
        sim.Char(key);
        Pump(150);
    }
    EXPECT_NE(Tree()->GetSelection(), before);
    EXPECT_EQ(PartCount(design), parts + 1);
}

TEST_F(PartsPageGuiTest, DragAddsOnceOnEnteringTheViewAndALockedDesignRefuses) {
    const int resistors = PartCount(design, "CResistor");
    wxPoint start = ItemCentre("Resistor");
    auto dragFromEntry = [&] {
        sim.MouseMove(start);
        Pump(100);
        sim.MouseDown();
        Pump(100);
        for (int step = 1; step <= 6; ++step) {
            sim.MouseMove(start + wxPoint(2 * step, 3 * step));
            Pump(60);
        }
    };

    dragFromEntry();
    ASSERT_TRUE(Tree()->IsDragging());
    sim.MouseMove(SheetPoint(250, 300));
    Pump(200);
    // Dropped as the pointer entered the view; moving on adds nothing.
    EXPECT_FALSE(Tree()->IsDragging());
    sim.MouseMove(SheetPoint(300, 320));
    Pump(200);
    sim.MouseUp();
    Pump(200);
    sim.MouseClick();
    Pump(300);
    EXPECT_EQ(PartCount(design, "CResistor"), resistors + 1);

    // Over a locked design the pointer says no and nothing is added. (The
    // placed resistor's properties took the strip: the pages come back.)
    Main().ShowPartProperties(nullptr, view);
    Pump(200);
    ASSERT_TRUE(Main().SideToolBar()->IsShown());
    design->SetStoredFlags(design->GetStoredFlags() | kFileLocked);
    dragFromEntry();
    ASSERT_TRUE(Tree()->IsDragging());
    EXPECT_FALSE(Tree()->IsDragImageHidden());
    sim.MouseMove(SheetPoint(250, 300));
    Pump(200);
    EXPECT_TRUE(Tree()->IsDragging());
    EXPECT_TRUE(Tree()->IsDragImageHidden());
    // Back over the page: the picture shows again.
    sim.MouseMove(start + wxPoint(0, 40));
    Pump(200);
    EXPECT_FALSE(Tree()->IsDragImageHidden());
    sim.MouseUp();
    Pump(200);
    EXPECT_FALSE(Tree()->IsDragging());
    EXPECT_EQ(PartCount(design, "CResistor"), resistors + 1);
    design->SetStoredFlags(design->GetStoredFlags() & ~kFileLocked);
}

// A drag carries the row the button went down on, however far the pointer
// went across other rows before the drag began, and leaves no row marked.
TEST_F(PartsPageGuiTest, ADiagonalDragAddsThePressedRowWhateverRowsItCrosses) {
    const struct {
        const char* entry;
        const char* cls;
        wxPoint step;
    } cases[] = {
        {"Battery", "CBattery", wxPoint(5, 7)},    // over "Variable voltage supply" and "Voltage rail"
        {"Resistor", "CResistor", wxPoint(4, 8)},  // over "8 resistors" and "Inductor"
        {"Voltage rail", "CVoltRail", wxPoint(3, -8)},  // up, over "Variable voltage supply"
    };
    int place = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const int same = PartCount(design, c.cls);
        const int all = PartCount(design);
        Main().ShowPartProperties(nullptr, view);
        Settle(200);
        ASSERT_TRUE(Main().SideToolBar()->IsShown());
        const wxPoint start = ItemCentre(c.entry);
        MoveTo(start);
        sim.MouseDown();
        Pump(60);
        for (int k = 1; k <= 8; ++k) {
            MoveTo(start + wxPoint(c.step.x * k, c.step.y * k));
            if (Tree()->IsDragging()) break;
        }
        ASSERT_TRUE(Tree()->IsDragging());
        EXPECT_EQ(Tree()->GetItemText(Tree()->GetPressedItem()).utf8_string(), c.entry);
        const wxPoint drop = SheetPoint(200 + 120 * place, 420);
        ++place;
        MoveTo(drop);
        Pump(100);
        EXPECT_FALSE(Tree()->IsDragging());
        sim.MouseUp();
        Pump(100);
        MoveTo(drop + wxPoint(8, 8));
        sim.MouseClick();
        Settle();
        EXPECT_EQ(PartCount(design, c.cls), same + 1) << "the pressed row's part was not added";
        EXPECT_EQ(PartCount(design), all + 1) << "another part was added";
    }
    Main().ShowPartProperties(nullptr, view);
    Settle(200);
    Shoot("parts-page-after-drags.png", Parts());
}

// A part refused where the sheet was clicked stays with the pointer; the
// first click on an entry of the page then starts that entry's part, the
// refused one going without a trace, and the new one lands on free sheet.
TEST_F(PartsPageGuiTest, AfterARefusedDropTheFirstClickOnAnEntryStartsItsPart) {
    const int parts = PartCount(design);
    const int resistors = PartCount(design, "CResistor");
    ClickSure(ItemCentre("Resistor"));
    CPart* refused = view->GetHeldNewPart();
    ASSERT_NE(refused, nullptr);
    // Carried onto the design's resistor and released there.
    const CPoint scroll = view->GetDeviceScrollPosition();
    const CPoint over = resistor->bounds.CenterPoint();
    MoveTo(SheetPoint(over.x - scroll.x - 20, over.y - scroll.y - 20));
    ClickSure(SheetPoint(over.x - scroll.x, over.y - scroll.y));
    ASSERT_EQ(view->GetHeldNewPart(), refused) << "the drop over the resistor was not refused";
    ASSERT_FALSE(design->ContainsPart(refused));

    ClickSure(ItemCentre("Capacitor"));
    CPart* next = view->GetHeldNewPart();
    ASSERT_NE(next, nullptr) << "the click on the entry was lost";
    EXPECT_STREQ(next->GetRuntimeClass()->m_lpszClassName, "CCapacitor");
    EXPECT_EQ(PartCount(design), parts);
    MoveTo(SheetPoint(320, 440));
    ClickSure(SheetPoint(330, 450));
    EXPECT_TRUE(design->ContainsPart(next));
    EXPECT_EQ(view->GetHeldNewPart(), nullptr);
    EXPECT_EQ(PartCount(design), parts + 1);
    EXPECT_EQ(PartCount(design, "CResistor"), resistors);
}

// While an entry is dragged the pointer is an arrow with the entry's
// picture beside it: the arrow's tip is the hot spot, the picture sits
// below and to the right of it, and the rest is clear.
TEST_F(PartsPageGuiTest, TheDragPointerShowsTheEntrysPictureBesideTheArrow) {
    const int row = Parts()->RowOf(Item("Battery"));
    const wxImage picture = Parts()->Images()->GetBitmap(row).ConvertToImage();
    ASSERT_TRUE(picture.IsOk());
    const wxImage pointer = CDraggableTreeCtrl::PointerWithPicture(picture);
    ASSERT_TRUE(pointer.IsOk());
    EXPECT_EQ(pointer.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X), 0);
    EXPECT_EQ(pointer.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y), 0);
    ASSERT_TRUE(pointer.HasMask());
    const auto clear = [&](int x, int y) {
        return pointer.GetRed(x, y) == pointer.GetMaskRed() && pointer.GetGreen(x, y) == pointer.GetMaskGreen() &&
               pointer.GetBlue(x, y) == pointer.GetMaskBlue();
    };
    const int px = CDraggableTreeCtrl::kPictureX, py = CDraggableTreeCtrl::kPictureY;
    ASSERT_GE(pointer.GetWidth(), px + picture.GetWidth());
    ASSERT_GE(pointer.GetHeight(), py + picture.GetHeight());
    // The arrow: its tip and its outline are drawn.
    EXPECT_FALSE(clear(0, 0));
    EXPECT_FALSE(clear(0, 8));
    // Beside the arrow, above the picture: clear.
    EXPECT_TRUE(clear(pointer.GetWidth() - 1, 0));
    EXPECT_TRUE(clear(0, pointer.GetHeight() - 1));
    // The picture, pixel for pixel where it is drawn (its clear parts on
    // the card's white).
    int drawn = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) {
            if (picture.HasMask() && picture.GetRed(x, y) == picture.GetMaskRed() &&
                picture.GetGreen(x, y) == picture.GetMaskGreen() && picture.GetBlue(x, y) == picture.GetMaskBlue())
                continue;
            if (picture.HasAlpha() && picture.GetAlpha(x, y) < 128) continue;
            ++drawn;
            EXPECT_EQ(pointer.GetRed(px + x, py + y), picture.GetRed(x, y)) << x << "," << y;
            EXPECT_EQ(pointer.GetGreen(px + x, py + y), picture.GetGreen(x, y)) << x << "," << y;
            EXPECT_EQ(pointer.GetBlue(px + x, py + y), picture.GetBlue(x, y)) << x << "," << y;
        }
    EXPECT_GT(drawn, 20);
    pointer.SaveFile((ShotFolder() / "parts-drag-pointer.png").string(), wxBITMAP_TYPE_PNG);
}

TEST_F(PartsPageGuiTest, SelectionComesBackByTextAfterTheSheetIsRebuilt) {
    auto* host = new wxFrame(nullptr, wxID_ANY, "bars", wxPoint(700, 0), wxSize(300, 700));
    host->Show();
    auto* bar = new CSideToolBar;
    ASSERT_TRUE(bar->Create(host));
    Pump(100);
    CDraggableTreeCtrl* tree = bar->Parts()->Tree();
    const wxTreeItemId item = tree->FindItemByText("555 TIMER");
    ASSERT_TRUE(item.IsOk());
    tree->SelectItem(item);
    bar->DestroyBar();
    Pump(100);

    bar = new CSideToolBar;
    ASSERT_TRUE(bar->Create(host));
    Pump(100);
    tree = bar->Parts()->Tree();
    ASSERT_TRUE(tree->GetSelection().IsOk());
    EXPECT_EQ(tree->GetItemText(tree->GetSelection()), "555 timer");
    EXPECT_TRUE(tree->IsVisible(tree->GetSelection()));
    host->Destroy();
    Pump(100);
}

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "test_gui_panes"); }

// --- The Models and Blocks pages, the folder chooser and the shell's dialogs ---

namespace {

// Messages are counted instead of shown while a modal command runs.
class CountingUi : public UiService {
public:
    MessageAnswer MessageBox(const std::string& text, MessageStyle, MessageAnswer answer) override {
        messages.push_back(text);
        return answer;
    }
    std::vector<std::string> messages;
};

// Runs `act` on the first top-level window of type T once it shows, looked
// for until `until` (by default for a generous half minute from now: a busy
// machine can take a while to get the window up).
template <class T, class F>
void WhenShown(F act, std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() +
                                                                     std::chrono::seconds(30)) {
    wxTheApp->CallAfter([act, until] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<T*>(w); dialog && dialog->IsShown()) {
                act(dialog);
                return;
            }
        if (std::chrono::steady_clock::now() < until) {
            wxMilliSleep(20);
            WhenShown<T>(act, until);
        }
    });
}

std::string WithoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

class FolderPagesGuiTest : public PanesGuiTest {
protected:
    CBooksPane* Models() { return Main().SideToolBar()->Models(); }
    CBlocksPane* Blocks() { return Main().SideToolBar()->Blocks(); }
    void ShowPage(wxWindow* page) {
        wxNotebook* sheet = Main().SideToolBar()->Sheet();
        sheet->SetSelection(static_cast<size_t>(sheet->FindPage(page)));
        Pump(300);
    }
    wxTreeItemId Child(CDraggableFileStructure* tree, const wxTreeItemId& parent, const std::string& name) {
        auto* item = tree->Logic().FindChildByName(tree->Binding().View().FirstChild(parent.GetID()), name);
        return wxTreeItemId(item);
    }
    wxTreeItemId Top(wxTreeCtrl* tree) {
        wxTreeItemIdValue cookie;
        return tree->GetFirstChild(tree->GetRootItem(), cookie);
    }
    wxPoint ItemCentre(wxTreeCtrl* tree, const wxTreeItemId& item) {
        wxRect r;
        tree->GetBoundingRect(item, r, true);
        return tree->ClientToScreen(r.GetPosition() + r.GetSize() / 2);
    }
    // The design files the Models page opened and the blocks it added.
    void CountActions() {
        CFilePane::FileActions real = CFilePane::Actions();
        CFilePane::FileActions counting;
        counting.openDocument = [this, real](const std::string& path) {
            opened.push_back(path);
            real.openDocument(path);
        };
        counting.addModule = [this, real](CVexoView* v, const std::string& path) {
            added.push_back(path);
            real.addModule(v, path);
        };
        CFilePane::SetFileActions(counting);
    }
    std::vector<std::string> opened, added;
};

TEST_F(FolderPagesGuiTest, ModelsOpenAPickedFileOnceAndBlocksAreDraggedOntoTheView) {
    CountActions();
    CDraggableFileStructure* tree = Models()->Tree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Logic().RootPath(), WithoutSlash(GetModelsPath()));
    EXPECT_TRUE(fs::exists(GetModelsPath() + "Start Here.wzn"));
    ShowPage(Models());
    const wxTreeItemId electronics = Child(tree, Top(tree), "Electronics");
    ASSERT_TRUE(electronics.IsOk());
    tree->Logic().Expand(electronics.GetID());
    Pump(200);
    Shoot("models-page.png", Models());
    // A click on a file opens it once.
    const wxTreeItemId divider = Child(tree, electronics, "red-led.wzn");
    ASSERT_TRUE(divider.IsOk());
    EXPECT_EQ(tree->GetItemText(divider), "red-led");
    sim.MouseMove(ItemCentre(tree, divider));
    Pump(100);
    sim.MouseClick();
    Pump(600);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], GetModelsPath() + "Electronics/red-led.wzn");
    // The arrow key onto the next file opens that one too.
    tree->SetFocus();
    tree->SetFocusedItem(divider);
    Pump(300);
    const size_t before = opened.size();
    sim.Char(WXK_DOWN);
    Pump(600);
    ASSERT_EQ(opened.size(), before + 1);
    EXPECT_EQ(opened.back(), GetModelsPath() + "Electronics/transistor-switch.wzn");
    // A Models folder that does not exist: the program's folder.
    Models()->SetFolder("/nonexistent/models", false, true, true);
    EXPECT_EQ(tree->Logic().RootPath(), WithoutSlash(GetProgramDirectory()));
    Models()->SetFolder(GetModelsPath(), false, true, true);

    // Blocks: the tool tip, and a block dragged onto the design is added once.
    CDraggableFileStructure* blocks = Blocks()->Tree();
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(blocks->GetToolTipText().utf8_string(), "Drag blocks onto space to add");
    ShowPage(Blocks());
    Shoot("blocks-page.png", Blocks());
    const wxTreeItemId led = Child(blocks, Top(blocks), "LED.wzn");
    ASSERT_TRUE(led.IsOk());
    EXPECT_TRUE(Blocks()->IsItemEnabled(led, view));
    EXPECT_FALSE(Models()->IsItemEnabled(divider, view));
    frame = Main().GetActiveDocumentFrame();
    CViewCanvas* canvas = frame->GetDesignCanvas();
    // A click on a block adds nothing: blocks are dragged.
    sim.MouseMove(ItemCentre(blocks, led));
    Pump(100);
    sim.MouseClick();
    Pump(300);
    EXPECT_TRUE(added.empty());
    sim.MouseMove(ItemCentre(blocks, led));
    Pump(100);
    sim.MouseDown();
    Pump(100);
    const wxPoint start = ItemCentre(blocks, led);
    const wxPoint target = canvas->GetScreenRect().GetPosition() + canvas->GetSize() / 2;
    for (int step = 1; step <= 10; ++step) {
        sim.MouseMove(start + (target - start) * step / 10);
        Pump(60);
    }
    sim.MouseUp();
    Pump(400);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].rfind(WithoutSlash(GetBlocksPath()) + "/", 0), 0u) << added[0];
    EXPECT_EQ(IsDesignFile(added[0]), 2) << added[0];
}

TEST_F(FolderPagesGuiTest, TheFolderLastOpenedComesBackWithTheSideToolBar) {
    CDraggableFileStructure* tree = Models()->Tree();
    const wxTreeItemId mechanisms = Child(tree, Top(tree), "Mechanisms");
    ASSERT_TRUE(mechanisms.IsOk());
    // Expanded by a click on its button, as the user does.
    tree->Expand(mechanisms);
    Pump(200);
    EXPECT_EQ(Models()->CurrentFolder(), GetModelsPath() + "Mechanisms");
    // The pages go off and on again; the Models page is brought in front.
    ASSERT_TRUE(Main().RouteCommand(kCmdModelsPane));
    Pump(200);
    ASSERT_TRUE(Main().RouteCommand(kCmdModelsPane));
    Pump(400);
    ShowPage(Models());
    Settle();
    tree = Models()->Tree();
    ASSERT_TRUE(tree->GetSelection().IsOk());
    EXPECT_EQ(tree->GetItemPath(tree->GetSelection()), GetModelsPath() + "Mechanisms");
}

// A Models folder far longer than the page, with the designs last in it.
// The page's tree is re-rooted at the short folder of the program and back
// (as the Models Folder command does), and a design there is opened and
// reloaded, with the page in front, switched off after it was seen, or
// back behind the Parts page: GTK complains of none of it, and the page
// in front again shows the long folder with the design's file selected
// and in sight.
TEST_F(FolderPagesGuiTest, ADesignLowInALongModelsFolderIsFoundWhateverStateThePageIsIn) {
    struct PageState {
        const char* name;
        int toggles;  // Models pane commands from the page in front
    };
    const PageState states[] = {{"in front", 0}, {"switched off", 1}, {"back behind the Parts page", 2}};
    const fs::path models = dir / "long-models";
    for (int i = 0; i < 120; ++i) fs::create_directories(models / ("folder-" + std::to_string(100 + i)));
    fs::create_directories(models / "zz");
    std::vector<std::string> designs;
    for (size_t i = 0; i < std::size(states); ++i) {
        designs.push_back((models / "zz" / ("design-" + std::to_string(i) + ".wzn")).string());
        fs::copy_file(Example("voltage-divider.wzn"), designs.back(), fs::copy_options::overwrite_existing);
    }
    ASSERT_TRUE(WriteModelsPath(models.string()));
    ASSERT_TRUE(Main().RouteCommand(kCmdRefreshFolders));
    Pump(200);
    ASSERT_EQ(Models()->Tree()->Logic().RootPath(), models.string());
    const std::string shortFolder = FindProgramDataRoot("Models") + "Models";

    for (size_t i = 0; i < std::size(states); ++i) {
        const PageState& state = states[i];
        SCOPED_TRACE(state.name);
        const int complaints = gui_harness::GtkComplaints();
        // The page in front at the bottom of its tree, then in the state.
        ShowPage(Models());
        Settle();
        Models()->Tree()->Scroll(0, 100000);
        Pump(100);
        for (int t = 0; t < state.toggles; ++t) ASSERT_TRUE(Main().RouteCommand(kCmdModelsPane));
        Settle();
        EXPECT_EQ(Main().SideToolBar()->IsPageShown(CSideToolBar::kModels), state.toggles % 2 == 0);
        Models()->SetFolder(shortFolder, false, true, true);
        Models()->SetFolder(models.string(), false, true, true);
        ASSERT_TRUE(Open(designs[i]));
        // Reload goes to the design's window.
        const auto shows = [&](CVexoFrame* f) { return f && f->GetDocument()->GetPathName() == designs[i]; };
        const auto opened = std::find_if(Main().Frames().begin(), Main().Frames().end(), shows);
        ASSERT_NE(opened, Main().Frames().end());
        (*opened)->Activate();
        ASSERT_TRUE(gui_harness::WaitUntil([&] { return shows(Main().GetActiveDocumentFrame()); }));
        ASSERT_TRUE(Main().RouteCommand(34206));  // Reload
        Settle();
        EXPECT_EQ(gui_harness::GtkComplaints(), complaints);
        if (state.toggles % 2) {
            ASSERT_TRUE(Main().RouteCommand(kCmdModelsPane));
        }
        ShowPage(Models());
        Settle();
        CDraggableFileStructure* tree = Models()->Tree();
        EXPECT_EQ(tree->Logic().RootPath(), models.string());
        const wxTreeItemId selected = tree->GetSelection();
        ASSERT_TRUE(selected.IsOk());
        EXPECT_EQ(tree->GetItemPath(selected), designs[i]);
        EXPECT_TRUE(tree->IsVisible(selected));
        EXPECT_EQ(gui_harness::GtkComplaints(), complaints);
    }
}

TEST_F(FolderPagesGuiTest, FolderChooserFollowsNewFoldersAndSetsTheModelsFolder) {
    const fs::path base = fs::path(std::getenv("VEXO_GUI_TMP") ? std::getenv("VEXO_GUI_TMP") : "/tmp") / "chooser";
    fs::create_directories(base / "start" / "old");
    ASSERT_TRUE(WriteModelsPath((base / "start").string()));
    CountingUi ui;
    UiService* saved = std::exchange(GetServices().ui, &ui);
    bool checked = false;
    WhenShown<CChooseFolderDlg>([&](CChooseFolderDlg* dialog) {
        CFileBrowseCtrl* tree = dialog->Tree();
        const wxTreeItemId start = tree->GetSelection();
        ASSERT_TRUE(start.IsOk());
        EXPECT_EQ(tree->GetItemPath(start), (base / "start").string());
        // An open branch shows a folder made meanwhile.
        tree->Logic().Expand(start.GetID());
        fs::create_directories(base / "start" / "new");
        // (The folder watch reports it a while later on a busy machine.)
        wxTreeItemId made;
        gui_harness::WaitUntil([&] {
            made = wxTreeItemId(tree->Logic().FindChildByName(tree->Binding().View().FirstChild(start.GetID()), "new"));
            return made.IsOk();
        });
        EXPECT_TRUE(made.IsOk());
        EXPECT_GT(tree->Binding().WatchCount(), 0u);
        Shoot("dialog-405.png", dialog);
        // OK without a selection does nothing.
        tree->UnselectAll();
        dialog->OnOK();
        EXPECT_TRUE(dialog->IsModal());
        if (made.IsOk()) tree->SelectItem(made);
        dialog->OnOK();
        EXPECT_EQ(dialog->ChosenFolder(), (base / "start" / "new").string() + "/");
        EXPECT_EQ(tree->Binding().WatchCount(), 0u);
        checked = true;
        if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    });
    ASSERT_TRUE(Main().RouteCommand(kCmdModelsFolder));
    GetServices().ui = saved;
    EXPECT_TRUE(checked);
    EXPECT_EQ(GetModelsPath(), (base / "start" / "new").string() + "/");
    EXPECT_EQ(ui.messages, (std::vector<std::string>{LoadStringResource(36607)}));
    EXPECT_EQ(Models()->Tree()->Logic().RootPath(), (base / "start" / "new").string());
    // The reset roots both pages at the program's folders.
    ASSERT_TRUE(WriteBlocksPath((base / "start").string()));
    Blocks()->SetFolder(GetBlocksPath(), false, true, true);
    ASSERT_TRUE(Main().RouteCommand(kCmdResetFolders));
    EXPECT_EQ(Models()->Tree()->Logic().RootPath(), WithoutSlash(FindProgramDataRoot("Models") + "Models"));
    EXPECT_EQ(Blocks()->Tree()->Logic().RootPath(), WithoutSlash(FindProgramDataRoot("Blocks") + "Blocks"));
}

TEST_F(FolderPagesGuiTest, HomeBoxOffersOnlyOkWithADesignAndActsOnEachChoiceWithout) {
    ScriptedProcessRunner runner;
    ProcessRunner* savedRunner = std::exchange(GetServices().processRunner, &runner);
    WhenShown<CAboutBox>([&](CAboutBox* box) {
        auto* examples = dynamic_cast<wxButton*>(box->FindWindow(XRCID("button_38369")));
        ASSERT_NE(examples, nullptr);
        EXPECT_EQ(examples->GetLabel(), "OK");
        EXPECT_FALSE(box->FindWindow(XRCID("button_38372"))->IsShown());
        EXPECT_FALSE(box->FindWindow(XRCID("button_38368"))->IsShown());
        EXPECT_EQ(box->GetTitle().utf8_string(), "About vexo v401");
        Shoot("dialog-100.png", box);
        // The help link opens the help pages.
        ASSERT_NE(box->HelpLink(), nullptr);
        box->HelpLink()->Click();
        wxCommandEvent click(wxEVT_BUTTON, examples->GetId());
        click.SetEventObject(examples);
        examples->GetEventHandler()->ProcessEvent(click);
    });
    const size_t documents = desktop->App().GetDocuments().size();
    ASSERT_TRUE(Main().RouteCommand(kCmdHome));
    EXPECT_EQ(desktop->App().GetDocuments().size(), documents);
    ASSERT_FALSE(runner.started.empty());
    EXPECT_EQ(runner.started[0].argv.back(), GetHelpFilePath());

    // Without a design: each button's choice is carried out.
    frame->Close();
    Pump(400);
    ASSERT_EQ(Main().GetActiveDocumentFrame(), nullptr);
    const std::pair<const char*, int> choices[] = {{"button_38372", 1}, {"button_38369", 3}, {"button_38368", 2}};
    for (const auto& [name, result] : choices) {
        runner.started.clear();
        int seen = -1;
        const std::string button = name;
        WhenShown<CAboutBox>([&seen, button](CAboutBox* box) {
            EXPECT_TRUE(box->FindWindow(XRCID(button.c_str()))->IsShown());
            wxWindow* b = box->FindWindow(XRCID(button.c_str()));
            wxCommandEvent click(wxEVT_BUTTON, b->GetId());
            click.SetEventObject(b);
            b->GetEventHandler()->ProcessEvent(click);
            seen = box->Result();
        });
        const size_t before = desktop->App().GetDocuments().size();
        ASSERT_TRUE(Main().RouteCommand(kCmdHome));
        Pump(400);
        EXPECT_EQ(seen, result) << button;
        if (result == 1 || result == 3) EXPECT_EQ(desktop->App().GetDocuments().size(), before + 1) << button;
        if (result == 3) EXPECT_EQ(desktop->App().GetDocuments().back()->GetPathName(), FindProgramDataRoot("Models") + "Models/Start Here.wzn");
        if (result == 2) {
            ASSERT_FALSE(runner.started.empty());
            EXPECT_EQ(runner.started[0].argv.back(), GetHelpRootDirectory() + "quickstart.html");
        }
        while (CVexoFrame* open = Main().GetActiveDocumentFrame()) {
            open->Close();
            Pump(400);
        }
    }
    GetServices().processRunner = savedRunner;
}

// Designs whose load warnings hold a stored name of 70,000 characters or a
// byte that is not UTF-8: the warnings box opens with its text, the long
// name shortened to its start and end, the byte shown as its character.
TEST_F(FolderPagesGuiTest, TheWarningsBoxShowsHostileNamesShortAndReadable) {
    struct BoxCase {
        const char* file;
        std::string shows;  // a part of the box's text
    };
    const BoxCase cases[] = {
        {"freeze-70k-movie-path.wzn", "/tmp/bbbb"},
        {"freeze-70k-picture-name.wzn", "<LOCAL>=XXXX"},
        {"empty-warnings-box-invalid-utf8.wzn", "CE\u2021apacitor"},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.file);
        bool shown = false;
        std::string text;
        WhenShown<CFileOpenWarningsDlg>([&](CFileOpenWarningsDlg* dialog) {
            shown = true;
            if (wxTextCtrl* edit = dialog->WarningsEdit()) text = edit->GetValue().utf8_string();
            Shoot(std::string("warnings-") + c.file + ".png", dialog);
            dialog->EndModal(wxID_OK);
        });
        desktop->App().OpenDocumentFile(std::string(VEXO_SOURCE_DIR "/fuzz/corpus/design/") + c.file);
        Pump(200);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text.find(c.shows), std::string::npos) << text.substr(0, 400);
        // No line of the box is anywhere near the stored name's length.
        size_t longest = 0, start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            longest = std::max(longest, end - start);
        longest = std::max(longest, text.size() - start);
        EXPECT_LT(longest, 2000u);
        Main().CloseAllDocuments(false);
        Pump(200);
    }
}

TEST_F(FolderPagesGuiTest, WarningsDialogScrollsALongTextAndThePicturesPathDialogFeedsItsCommand) {
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "Warning line " + std::to_string(i) + (i < 60 ? "\n" : "");
    {
        CFileOpenWarningsDlg dialog(&Main(), "/tmp/design.wzn", text);
        ASSERT_TRUE(dialog.Ok());
        dialog.Show();
        Pump(300);
        wxTextCtrl* edit = dialog.WarningsEdit();
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(edit->IsEditable());
        EXPECT_EQ(edit->GetNumberOfLines(), 60);
        // More lines than the box shows: it scrolls.
        EXPECT_GT(edit->GetNumberOfLines() * edit->GetCharHeight(), edit->GetClientSize().y);
        Shoot("dialog-462.png", &dialog);
        dialog.Hide();
    }
    std::vector<std::string> asked;
    PictureFolderDialog real = SetPictureFolderDialog({});
    SetPictureFolderDialog([&](std::string& folder) {
        const bool ok = real(folder);
        asked.push_back(folder);
        return ok;
    });
    WhenShown<CNewAllPicturesPathDlg>([&](CNewAllPicturesPathDlg* dialog) {
        dialog->SetNewPath(".\\Pics\\");
        Shoot("dialog-387.png", dialog);
        dialog->EndModal(wxID_OK);
    });
    Main().RouteCommand(kCmdPictureFolderAll);
    Pump(200);
    SetPictureFolderDialog(real);
    EXPECT_EQ(asked, (std::vector<std::string>{".\\Pics\\"}));
}
