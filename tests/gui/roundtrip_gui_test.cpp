// The property pages of the electronic and mechanical parts through the
// desktop's property bar, driven as a user drives them: parts are placed
// from their insert commands, values are typed into the real boxes and
// entries picked in the real combo boxes, and what the part took is read
// back from the part and from the bar. Every changed value steps the
// design once; the design runs no timer of its own meanwhile, so the steps
// counted are the bar's. Screenshots go to tests/gui-shots/roundtrip/.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "components/electronic/ctrl_block.h"
#include "components/electronic/generators.h"
#include "components/electronic/output_blocks.h"
#include "components/electronic/sensor_blocks.h"
#include "components/electronic/timer_opamp.h"
#include "components/electronic/transistors.h"
#include "components/mechanical/gears.h"
#include "components/mechanical/rotating.h"
#include "components/mechanical/sliding.h"
#include "core/circuit.h"
#include "core/component.h"
#include "core/registry.h"
#include "graphics/bitmap.h"
#include "instruments/scope.h"
#include "instruments/scope_toolbar.h"
#include "gui_harness.h"
#include "shell/command_table.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/view_links.h"
#include "shell/wx/desktop.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/vexo_frame.h"
#include "shell/wx/scope_window.h"
#include "shell/wx/view_canvas.h"
#include "text/value_label.h"
#include "ui/wx/buttons.h"
#include "ui/wx/control_bar.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/number_boxes.h"
#include "ui/wx/wx_bitmaps.h"

namespace fs = std::filesystem;
using gui_harness::Pump;

namespace {

std::string Example(const char* name) { return std::string(VEXO_SOURCE_DIR) + "/examples/" + name; }

// Every step of the design asks its view's scope whether it records: the
// count of those questions is the count of steps.
struct StepCounter : ScopeLink {
    bool IsRecording() const override {
        ++steps;
        return false;
    }
    mutable int steps = 0;
};

class RoundTripGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        gui_harness::WatchGtkComplaints();
        ResetViewContext();
        desktop = std::make_unique<CDesktop>(out, err);
        ASSERT_TRUE(desktop->Start({}));
        Pump(200);
    }
    void TearDown() override {
        if (counted) counted->SetScopeLink(scopeBefore);
        desktop->Shutdown();
        Pump(50);
        desktop.reset();
        EXPECT_EQ(gui_harness::GtkComplaints(), 0) << "GTK reported criticals or warnings";
    }
    CMainFrame& Main() { return *desktop->MainFrame(); }
    CVexoControlBar* Bar() { return Main().PropertyBar(); }
    template <class T>
    T* Control(int id) {
        return Bar() ? dynamic_cast<T*>(FindChildByControlId(Bar(), id)) : nullptr;
    }
    void Bind() {
        frame = Main().GetActiveDocumentFrame();
        ASSERT_NE(frame, nullptr);
        view = frame->GetDesignView();
        design = view->GetDesign();
        ASSERT_NE(design, nullptr);
    }
    void NewDesign() {
        ASSERT_TRUE(Main().RouteCommand(kCmdNew));
        Pump(300);
        Bind();
    }
    void Open(const char* example) {
        ASSERT_TRUE(desktop->App().OpenDocumentFile(Example(example)));
        Pump(400);
        Bind();
    }
    wxPoint ScreenOf(CPoint logical) {
        const CPoint s = view->GetDeviceScrollPosition();
        return frame->GetDesignCanvas()->ClientToScreen(wxPoint(logical.x - s.x, logical.y - s.y));
    }
    // Places a part of the class from its insert command where the pointer
    // drops it (window coordinates of the design view), as from the menu.
    template <class T>
    T* Place(const char* className, wxPoint drop = wxPoint(260, 220)) {
        const int command = GetPartRegistry().IdOfClassName(className);
        EXPECT_GT(command, 0) << className;
        if (command <= 0 || !Main().RouteCommand(command)) return nullptr;
        Pump(100);
        CPart* part = view->GetSelection() ? view->GetSelection()->GetFirstPart() : nullptr;
        EXPECT_NE(part, nullptr) << className;
        CViewCanvas* canvas = frame->GetDesignCanvas();
        for (int i = 3; i >= 0; --i) {
            sim.MouseMove(canvas->ClientToScreen(drop - wxPoint(10 * i, 10 * i)));
            Pump(60);
        }
        sim.MouseClick();
        Pump(300);
        EXPECT_TRUE(part && design->ContainsPart(part)) << className << " was not dropped";
        return dynamic_cast<T*>(part);
    }
    // Shows the part's page as a click on it does, then lets the design
    // step only when the bar asks: its timer is stopped and the view no
    // longer takes timer ticks or idle passes.
    void Show(CPart* part) {
        ASSERT_NE(part, nullptr);
        sim.MouseMove(ScreenOf(part->bounds.CenterPoint()));
        Pump(100);
        sim.MouseClick();
        Pump(300);
        if (!Bar() || Bar()->Part() != part) {
            Main().ShowPartProperties(part, view);
            Pump(200);
        }
        ASSERT_NE(Bar(), nullptr);
        ASSERT_EQ(Bar()->Part(), part);
        design->RunControl(CCircuit::kRunStop);
        ViewCtx().activeView = nullptr;
        if (!counted) {
            counted = view;
            scopeBefore = view->GetScopeLink();
            view->SetScopeLink(&counter);
        }
        Pump(100);
    }
    int Steps() const { return counter.steps; }

    void ClickWindow(wxWindow* w) {
        ASSERT_NE(w, nullptr);
        sim.MouseMove(w->GetScreenRect().GetPosition() + w->GetSize() / 2);
        Pump(100);
        sim.MouseClick();
        Pump(300);
    }
    // Clicks into an edit, replaces its text and leaves it with Tab.
    void TypeInto(wxTextCtrl* edit, const char* text) {
        ASSERT_NE(edit, nullptr);
        ClickWindow(edit);
        edit->SelectAll();
        Pump(100);
        sim.Text(text);
        Pump(200);
        sim.Char(WXK_TAB);
        Pump(300);
    }
    void TypeIntoBox(int id, const char* text) {
        auto* box = Control<CEditBoxWithSpinner>(id);
        ASSERT_NE(box, nullptr) << id;
        TypeInto(box->Edit().Control(), text);
    }
    // Picks the combo box's entry as a click in its open list does: the
    // entry is selected and the box sends its choice.
    void Pick(int id, const wxString& entry) {
        auto* combo = Control<wxComboBox>(id);
        ASSERT_NE(combo, nullptr) << id;
        const int index = combo->FindString(entry);
        ASSERT_NE(index, wxNOT_FOUND) << entry;
        combo->SetFocus();
        Pump(100);
        combo->SetSelection(index);
        wxCommandEvent choice(wxEVT_COMBOBOX, combo->GetId());
        choice.SetEventObject(combo);
        choice.SetInt(index);
        combo->GetEventHandler()->ProcessEvent(choice);
        Pump(300);
        ASSERT_EQ(combo->GetStringSelection(), entry);
    }
    std::string Shoot(const std::string& name) {
        const fs::path dir = fs::path(VEXO_BINARY_DIR) / "tests" / "gui-shots" / "roundtrip";
        fs::create_directories(dir);
        const std::string shot = (dir / name).string();
        Bar()->Refresh();
        Bar()->Update();
        Pump(300);
        const wxRect r = Bar()->GetScreenRect();
        EXPECT_EQ(std::system(("import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                               "+" + std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage " + shot)
                                  .c_str()),
                  0);
        return shot;
    }

    std::ostringstream out, err;
    std::unique_ptr<CDesktop> desktop;
    CVexoFrame* frame = nullptr;
    CVexoView* view = nullptr;
    CCircuit* design = nullptr;
    wxUIActionSimulator sim;
    StepCounter counter;
    CVexoView* counted = nullptr;
    ScopeLink* scopeBefore = nullptr;
};

TEST_F(RoundTripGuiTest, GeneratorTypeAndFrequencyAndTheDesignsSampleRateFollows) {
    NewDesign();
    auto* generator = Place<CVPulse>("CVPulse");
    ASSERT_NE(generator, nullptr);
    Show(generator);
    EXPECT_EQ(Bar()->TemplateId(), 550);
    auto* combo = Control<wxComboBox>(kIdGeneratorType);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 3u);
    int steps = Steps();
    Pick(kIdGeneratorType, combo->GetString(CVPulse::kSquare));
    EXPECT_EQ(generator->signalType, CVPulse::kSquare);
    EXPECT_EQ(Steps() - steps, 1);

    auto* label = dynamic_cast<CValue*>(generator->GetValueChild());
    ASSERT_NE(label, nullptr);
    const double frequency = label->number.GetValue() * label->number.GetDisplayFactor();
    const double rate = design->sampleRate;
    steps = Steps();
    // Ten times the frequency in the same prefix.
    const std::string typed = std::to_string(static_cast<int>(std::lround(label->number.GetValue() * 10)));
    TypeIntoBox(kIdGeneratorFrequency, typed.c_str());
    const double taken = label->number.GetValue() * label->number.GetDisplayFactor();
    EXPECT_NEAR(taken, frequency * 10, frequency * 1e-6);
    EXPECT_GT(design->sampleRate, rate) << "the design's sample rate follows the frequency";
    EXPECT_EQ(Steps() - steps >= 1, true);
    Shoot("page-550.png");
}

TEST_F(RoundTripGuiTest, ControlBlockNameRenamesTheTitleAndARefusedCountIsRed) {
    NewDesign();
    auto* block = Place<CCtrlBlock>("CCtrlBlock", wxPoint(200, 160));
    ASSERT_NE(block, nullptr);
    Show(block);
    EXPECT_EQ(Bar()->TemplateId(), 577);
    auto* name = Control<wxTextCtrl>(kIdBlockName);
    ASSERT_NE(name, nullptr);
    TypeInto(name, "Pump");
    EXPECT_EQ(block->GetName(), "Pump");
    ASSERT_NE(block->GetTitle(), nullptr);
    EXPECT_NE(block->GetTitle()->GetString().find("Pump"), std::string::npos);

    // More inputs than fit down the block: refused and red; the block keeps
    // a count it can hold.
    TypeIntoBox(kIdBlockInputs, "99");
    auto* box = Control<CEditBoxWithSpinner>(kIdBlockInputs);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->HasError());
    EXPECT_LE(block->inputCount.GetValue(), kMaxBlockSideTerminals);
    // An accepted count clears the red.
    TypeIntoBox(kIdBlockInputs, "2");
    EXPECT_FALSE(Control<CEditBoxWithSpinner>(kIdBlockInputs)->HasError());
    EXPECT_EQ(static_cast<int>(block->inputCount.GetValue()), 2);
    Shoot("page-577.png");
}

TEST_F(RoundTripGuiTest, SystemMessageTextShowsOnTheSheet) {
    NewDesign();
    auto* sign = Place<CSystemMessage>("CSystemMessage");
    ASSERT_NE(sign, nullptr);
    Show(sign);
    EXPECT_EQ(Bar()->TemplateId(), 650);
    TypeInto(Control<wxTextCtrl>(kSignMessageBox), "Hello");
    EXPECT_EQ(sign->message, "Hello");
    CFlowMeterMessage* shown = sign->FindMessageChild();
    ASSERT_NE(shown, nullptr);
    sign->state = 1;
    sign->UpdateMessage();
    EXPECT_NE(sign->displayText.find("Hello"), std::string::npos);
    Shoot("page-650.png");
}

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "test_gui_roundtrip"); }
