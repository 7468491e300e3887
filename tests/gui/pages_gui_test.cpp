// The property page templates as the desktop loads them: each page compiled
// into the program is loaded through wx's XRC loader (ui::LoadPageTemplate)
// onto a frame on the virtual display, and every control the template names (read by the
// headless template reader) must be there, of the template's class, with
// the placeholder marker as its disabled state, in the page font and within
// the page. One screenshot per page, and one sheet per family of parts, are
// kept in the build tree (tests/gui-shots/pages).
#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/panel.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "components/electronic/ctrl_block.h"
#include "components/mechanical/rotating.h"
#include "core/circuit.h"
#include "gui_harness.h"
#include "ui/page_templates.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/property_panel.h"
#include "ui/wx/xrc_templates.h"

namespace fs = std::filesystem;
using gui_harness::Capture;
using gui_harness::Pump;

namespace {

// The families whose sheets are kept; other pages get their own shots only.
const std::map<std::string, std::vector<int>> kFamilies = {
    {"electronic", {550, 551, 584, 577, 647, 648, 649, 650}},
    {"mechanical", {515, 516, 583}},
    {"flowchart", {575, 576, 627, 628, 642, 629, 631, 630, 632, 638, 637, 633, 634, 635, 636, 639, 640, 641, 678}},
    {"chip-and-pins", {645, 679, 643, 644, 675, 682}},
};

class PagesGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        gui_harness::WatchGtkComplaints();
        ui::LoadXrcTemplates();
        std::string error;
        ASSERT_TRUE(ReadTemplateFolder(std::string(VEXO_SOURCE_DIR) + "/resources/ui", templates, &error)) << error;
    }
    void TearDown() override {
        EXPECT_EQ(gui_harness::GtkComplaints(), 0) << "GTK reported criticals or warnings for a page";
    }

    std::map<int, PageTemplate> templates;
};

TEST_F(PagesGuiTest, EveryPageLoadsWithTheControlsItsTemplateNames) {
    const fs::path shots = fs::path(VEXO_BINARY_DIR) / "tests" / "gui-shots" / "pages";
    fs::create_directories(shots);
    int pages = 0;
    for (const auto& [id, page] : templates) {
        // Property pages only (the side tool bar's panel holds no title).
        if (page.xrcClass != "wxPanel" || !page.Find(152)) continue;
        SCOPED_TRACE("page " + std::to_string(id));
        ++pages;
        auto* frame = new wxFrame(nullptr, wxID_ANY, wxString::Format("page %d", id), wxPoint(20, 20), wxSize(320, 900));
        wxPanel* panel = ui::LoadPageTemplate(frame, id);
        ASSERT_TRUE(panel) << "the program does not hold the template";
        panel->SetPosition(wxPoint(0, 0));
        EXPECT_EQ(panel->GetFont().GetFaceName(), "Liberation Sans");
        EXPECT_EQ(panel->GetFont().GetPointSize(), 8);
        const wxSize size = panel->GetSize();
        const wxSize expected = panel->ConvertDialogToPixels(wxSize(page.width, page.height));
        // The root's own dialog units are its parent's; both fonts agree
        // within a pixel or two a unit.
        EXPECT_NEAR(size.x, expected.x, expected.x / 4);
        EXPECT_NEAR(size.y, expected.y, expected.y / 4);
        frame->SetClientSize(wxSize(std::max(size.x, 100), std::max(size.y, 100)));
        frame->Show();
        frame->Raise();
        Pump(300);

        for (const TemplateControl& c : page.controls) {
            if (c.id == 0) continue;
            SCOPED_TRACE("control " + std::to_string(c.id));
            wxWindow* w = FindChildByControlId(panel, c.id);
            ASSERT_TRUE(w);
            EXPECT_EQ(w->GetParent(), panel);
            const wxClassInfo* cls = wxClassInfo::FindClass(c.xrcClass);
            ASSERT_TRUE(cls) << c.xrcClass;
            EXPECT_TRUE(w->IsKindOf(cls)) << "is a " << w->GetClassInfo()->GetClassName();
            EXPECT_EQ(w->IsThisEnabled(), !c.marker);
            const wxRect r = w->GetRect();
            EXPECT_TRUE(wxRect(panel->GetClientSize()).Contains(r)) << "sticks out of the page";
        }
        const wxWindow* title = FindChildByControlId(panel, 152);
        ASSERT_TRUE(title);
        EXPECT_EQ(title->GetLabel(), "Dynamic Title");

        const std::string shot = (shots / ("page-" + std::to_string(id) + ".png")).string();
        const wxRect r = panel->GetScreenRect();
        // The page drew something: its shot is not one flat colour (looked
        // at until the page's first paint has reached the screen).
        int taken = -1, colours = 0;
        gui_harness::WaitUntil([&] {
            taken = gui_harness::ShootScreen(shot, r);
            colours = std::atoi(Capture("convert " + shot + " -format '%k' info:").c_str());
            return taken == 0 && colours > 2;
        });
        EXPECT_EQ(taken, 0);
        EXPECT_GT(colours, 2) << shot;
        frame->Destroy();
        Pump(100);
    }
    EXPECT_GT(pages, 0);

    for (const auto& [family, ids] : kFamilies) {
        std::string command = "montage -font Liberation-Sans -pointsize 10";
        for (int id : ids) {
            const fs::path shot = shots / ("page-" + std::to_string(id) + ".png");
            ASSERT_TRUE(fs::exists(shot)) << shot;
            command += " -label " + std::to_string(id) + " " + shot.string();
        }
        const std::string sheet = (shots / (family + ".png")).string();
        command += " -tile x1 -geometry +6+6 " + sheet;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_TRUE(fs::exists(sheet));
    }
}

// A part's page as the property bar runs it: the template's controls on a
// CPropertyPanel whose exchange is the part's, and whose commands reach the
// part before the read and write of every control.
class PartPage : public CPropertyPanel {
public:
    PartPage(wxWindow* parent, CPart& part) : CPropertyPanel(parent), part_(part) {}
    void OnControlCommand(int id) override {
        part_.OnPropertyCommand(this, id);
        CPropertyPanel::OnControlCommand(id);
    }

protected:
    void DoDataExchange(PropertyExchange& dx) override { part_.DoPropertyExchange(dx); }

private:
    CPart& part_;
};

// What a click or a choice sends to the page.
void Send(wxWindow* control, wxEventType type) {
    wxCommandEvent e(type, control->GetId());
    e.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(e);
}

// Combo boxes and radio groups that parts exchange as numbers carry the
// index of the choice both ways: the motor's direction (page 583) and the
// control block's layout (page 577).
TEST_F(PagesGuiTest, ComboBoxesAndRadioGroupsExchangeTheChoiceByIndex) {
    CCircuit design;
    design.InitDefaults();
    auto* motor = new CVelSource;
    motor->AttachToCircuit(&design);
    design.AddChild(motor);
    auto* block = new CCtrlBlock;
    block->AttachToCircuit(&design);
    design.AddChild(block);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "pages", wxPoint(20, 20), wxSize(320, 900));
    auto* motorPage = new PartPage(frame, *motor);
    wxSize size;
    ASSERT_TRUE(ui::LoadPageControlsInto(motorPage, 583, &size));
    EXPECT_GT(size.y, 0);
    motorPage->SetSize(size);
    motor->InitPropertyPage(motorPage);
    motorPage->UpdateData(false);
    frame->Show();
    Pump(200);
    auto* combo = dynamic_cast<wxComboBox*>(FindChildByControlId(motorPage, kIdDirectionCombo));
    ASSERT_TRUE(combo);
    EXPECT_EQ(FindChildByControlId(motorPage, kIdSpeedCaption)->GetLabel(), "Angular Velocity:");
    ASSERT_EQ(combo->GetCount(), 2u);
    EXPECT_EQ(combo->GetSelection(), 0);
    EXPECT_EQ(combo->GetValue(), "Clockwise");
    combo->SetSelection(1);
    Send(combo, wxEVT_COMBOBOX);
    EXPECT_EQ(motor->direction, 1);
    EXPECT_EQ(combo->GetSelection(), 1) << "written back as taken";
    // A value set from code shows at the next write.
    motor->direction = 0;
    motorPage->UpdateData(false);
    EXPECT_EQ(combo->GetValue(), "Clockwise");

    auto* blockPage = new PartPage(frame, *block);
    ASSERT_TRUE(ui::LoadPageControlsInto(blockPage, 577, &size));
    blockPage->SetSize(wxRect(wxPoint(0, 0), size));
    motorPage->Hide();
    block->InitPropertyPage(blockPage);
    blockPage->UpdateData(false);
    Pump(200);
    auto radio = [&](int id) { return dynamic_cast<wxRadioButton*>(FindChildByControlId(blockPage, id)); };
    ASSERT_TRUE(radio(45204) && radio(45205) && radio(45206));
    EXPECT_TRUE(radio(45204)->GetValue());
    radio(45206)->SetValue(true);
    Send(radio(45206), wxEVT_RADIOBUTTON);
    EXPECT_EQ(block->layoutMode, kLayoutGrid);
    EXPECT_TRUE(radio(45206)->GetValue());
    block->layoutMode = kLayoutHorizontal;
    blockPage->UpdateData(false);
    EXPECT_TRUE(radio(45205)->GetValue());
    EXPECT_FALSE(radio(45206)->GetValue());
    frame->Destroy();
    Pump(100);
}

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "test_gui_pages"); }
