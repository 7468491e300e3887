// The property page templates as the desktop loads them: each page compiled
// into the program is loaded through wx's XRC loader (ui::LoadPageTemplate)
// onto a frame on the virtual display, and every control the template names (read by the
// headless template reader) must be there, of the template's class, with
// the placeholder marker as its disabled state, in the page font and within
// the page. One screenshot per page, and one sheet per family of parts, are
// kept in the build tree (tests/gui-shots/pages).
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gui_harness.h"
#include "ui/page_templates.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/xrc_templates.h"

namespace fs = std::filesystem;
using gui_harness::Capture;
using gui_harness::Pump;

namespace {

// The families whose sheets are kept; other pages get their own shots only.
const std::map<std::string, std::vector<int>> kFamilies = {
    {"electronic", {550, 551, 584, 577, 647, 648, 649, 650}},
    {"mechanical", {515, 516, 583}},
};

class PagesGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        gui_harness::CountGtkComplaints();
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
        if (page.xrcClass != "wxPanel") continue;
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
        EXPECT_EQ(std::system(("import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                               "+" + std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage " + shot)
                                  .c_str()),
                  0);
        // The page drew something: its shot is not one flat colour.
        const std::string colours = Capture("convert " + shot + " -format '%k' info:");
        EXPECT_GT(std::atoi(colours.c_str()), 2) << shot;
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

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "test_gui_pages"); }
