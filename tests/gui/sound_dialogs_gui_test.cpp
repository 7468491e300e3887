// The sound dialogs on a real display: "Sound Sampling" (305) shows the
// sample length and limits the auto-play box, its sample-rate button
// reaches the view's command; "Save Sound" (306) offers "Selection" only
// for two samples or more. Screenshots of both stay in the build tree
// (tests/gui-shots/sound_sampling.png, save_sound.png).
#include <gtest/gtest.h>

#include <glib.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gui_harness.h"
#include "instruments/sound_output.h"
#include "ui/sound_dialog_rules.h"
#include "ui/wx/sound_dialogs.h"
#include "ui/wx/xrc_templates.h"

namespace fs = std::filesystem;
using gui_harness::Capture;
using gui_harness::Pump;

namespace {

template <class W>
W* Find(wxDialog* dialog, const std::string& name) {
    return dynamic_cast<W*>(dialog->FindWindow(wxXmlResource::GetXRCID(name.c_str())));
}

// Shows the dialog modelessly, takes its screenshot and answers its path.
std::string Shoot(wxDialog* dialog, const char* name) {
    dialog->Show();
    dialog->Raise();
    Pump(400);
    const fs::path shots = fs::path(VEXO_BINARY_DIR) / "tests" / "gui-shots";
    fs::create_directories(shots);
    const std::string shot = (shots / name).string();
    const wxRect r = dialog->GetScreenRect();
    EXPECT_EQ(std::system(("import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                           "+" + std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage " + shot)
                              .c_str()),
              0);
    return shot;
}

class SoundDialogsGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::LoadXrcTemplates();
        gui_harness::WatchGtkComplaints();
    }
    void TearDown() override { EXPECT_EQ(gui_harness::GtkComplaints(), 0); }
};

TEST_F(SoundDialogsGuiTest, SoundSamplingShowsTheLengthAndPassesOnTheRateCommand) {
    int rateCommands = 0;
    CSampleSettingsDlg dialog(nullptr, 9999, 50, 11025, [&] { ++rateCommands; });
    wxDialog* w = dialog.Window();
    ASSERT_NE(w, nullptr);
    auto* length = Find<wxStaticText>(w, "static_167");
    auto* autoPlay = Find<wxSpinCtrl>(w, "edit_170");
    auto* rate = Find<wxButton>(w, "button_36546");
    ASSERT_TRUE(length && autoPlay && rate);
    EXPECT_EQ(length->GetLabel().ToStdString(), "0.907 s");
    EXPECT_EQ(autoPlay->GetMax(), 906);
    EXPECT_EQ(autoPlay->GetMin(), 1);
    EXPECT_EQ(autoPlay->GetValue(), 50);
    wxCommandEvent click(wxEVT_BUTTON, rate->GetId());
    click.SetEventObject(rate);
    rate->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(rateCommands, 1);
    const std::string shot = Shoot(w, "sound_sampling.png");
    // The spin box gets the width it asks for, both its buttons show, and
    // nothing passes the dialog's edge.
    EXPECT_GE(autoPlay->GetSize().x, autoPlay->GetBestSize().x) << "the spin box is cut";
    const wxRect inside(w->GetClientSize());
    for (wxWindow* child : w->GetChildren())
        if (child->IsShown())
            EXPECT_TRUE(inside.Contains(child->GetRect())) << child->GetLabel().utf8_string() << " passes the edge";
    EXPECT_TRUE(fs::exists(shot));
    const std::string size = Capture("identify -format '%w %h' " + shot);
    EXPECT_FALSE(size.empty());
    w->Hide();
}

TEST_F(SoundDialogsGuiTest, SaveSoundOffersTheSelectionOnlyForTwoSamples) {
    {
        CSaveSoundDlg one(nullptr, 10, 10, 100);
        ASSERT_NE(one.Window(), nullptr);
        EXPECT_FALSE(one.IsSelectionEnabled());
        CSaveSoundDlg none(nullptr, kNoSoundSelection, kNoSoundSelection, 100);
        EXPECT_FALSE(none.IsSelectionEnabled());
    }
    CSaveSoundDlg two(nullptr, 10, 11, 100);
    wxDialog* w = two.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(two.IsSelectionEnabled());
    auto* complete = Find<wxRadioButton>(w, "radio_208");
    ASSERT_NE(complete, nullptr);
    EXPECT_TRUE(complete->GetValue());
    const std::string shot = Shoot(w, "save_sound.png");
    EXPECT_TRUE(fs::exists(shot));
    w->Hide();
}

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "test_gui_sound"); }
