// The chip's page and the pages of the blocks on its pins, used through the
// desktop's property bar as a user would (clicks on radios and check boxes,
// choices in the lists, typing into the Label box), the programming
// progress dialog over the programmer stand-in, and the "Export Flowchart"
// dialog. Screenshots of every page with its sheet and of both dialogs go
// to tests/gui-shots/chip-pages in the build tree.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/chip_programmer.h"
#include "core/circuit.h"
#include "core/design_file.h"
#include "core/part.h"
#include "desktop_fixture.h"
#include "gui_harness.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_motor.h"
#include "programming/flowchart/flow_output.h"
#include "programming/flowchart/flow_ports.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_transfer.h"
#include "shell/command_table.h"
#include "shell/focused_text_field.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/wx/desktop.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/vexo_frame.h"
#include "shell/wx/view_canvas.h"
#include "support/core/file_text.h"
#include "support/electronic/electronic_designs.h"
#include "support/flowchart/chip_designs.h"
#include "ui/wx/control_bar.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/flow_export_dialog.h"
#include "ui/wx/progress_dialog.h"

namespace fs = std::filesystem;
using gui_harness::Pump;
using namespace gui_desktop;
using KX_CHIP::CChip;

namespace {

// The chip pages' screenshots: a folder of their own in the shot folder.
fs::path ChipShots() { return ShotFolder("chip-pages"); }

// Runs `act` every 50 ms of the event loop until it answers true (never
// inside a yield of the toolkit's, which holds the display's events back:
// the next tick is).
class Poller {
public:
    explicit Poller(std::function<bool()> act) : act_(std::move(act)) {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (busy_ || done_ || gui_harness::InsideToolkitYield()) return;
            busy_ = true;
            done_ = act_();
            busy_ = false;
            if (done_) timer_.Stop();
        });
        timer_.Start(50);
    }
    bool Done() const { return done_; }

private:
    std::function<bool()> act_;
    wxTimer timer_;
    bool busy_ = false;
    bool done_ = false;
};

// The blinking flowchart on a PICAXE18 with an LED, and beside it a
// legacy output block, a motor block, a read-input and a write-output
// block, saved for the desktop to open.
std::string WriteChipDesign(const fs::path& dir) {
    BlinkFlowchart blink = BuildBlinkFlowchart(50.0, 0.5);
    CCircuit& design = *blink.design;
    ElectronicLayout lay(design);
    auto* legacy = lay.Place(new CFlowOutput, CPoint(96, 720));
    legacy->UseLegacyForm();
    legacy->action = kOutputThird;
    legacy->valueText = "pattern";
    legacy->UpdateCaption();
    lay.Place(new CFlowMotor, CPoint(208, 720));
    lay.Place(new CFlowReadInput, CPoint(320, 720));
    lay.Place(new CFlowWriteOutput, CPoint(432, 720));
    const std::string path = (dir / "chip-pages.wzn").string();
    std::string error;
    EXPECT_TRUE(SaveDesignFile(design, path, &error)) << error;
    return path;
}

class ChipPagesGuiTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (HasFatalFailure()) return;
        // The whole screen, so that the chip's long page shows whole.
        Main().SetSize(wxRect(0, 0, 1280, 1000));
        Pump(200);
        ASSERT_TRUE(Open(WriteChipDesign(dir)));
        chip = FirstOf<CChip>(design);
        head = FirstOf<CFlowStart>(design);
        ASSERT_TRUE(chip && head);
        // Message boxes and the save choice are answered by the test.
        uiScope = std::make_unique<ServiceScope>(&ui);
    }
    void TearDown() override {
        uiScope.reset();
        DesktopFixture::TearDown();
    }
    // Handles events, with the idle passes, until the condition holds (a
    // click can take a while to arrive on a loaded machine) or a generous
    // time is up; false when it never did.
    bool WaitFor(const std::function<bool()>& condition) {
        return gui_harness::WaitUntil([&] {
            if (condition()) return true;
            Settle(50);
            return condition();
        });
    }
    // Toggles a check box as the toolkit reports a click on it (a pointer
    // click on a box the bar has just enabled is not always taken under
    // the virtual display).
    void Tick(int id) {
        auto* box = Control<wxCheckBox>(id);
        ASSERT_NE(box, nullptr) << id;
        ASSERT_TRUE(box->IsEnabled()) << id;
        box->SetValue(!box->GetValue());
        wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
        e.SetEventObject(box);
        e.SetInt(box->GetValue() ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(e);
        Settle(200);
    }
    std::string Selected(int id) {
        auto* combo = Control<wxComboBox>(id);
        return combo ? std::string(combo->GetStringSelection().utf8_str()) : "(no list)";
    }
    using DesktopFixture::TypeInto;
    // Clicks into the bar's edit, replaces its text and leaves it with Tab.
    void TypeInto(int id, const char* text) {
        auto* edit = Control<wxTextCtrl>(id);
        ASSERT_NE(edit, nullptr) << id;
        TypeInto(edit, text);
    }
    // Shows the part's page as the view does when the part is clicked: the
    // bar for the part, then the side pane's refresh writes it again.
    void Show(CPart* part) {
        Main().ShowPartProperties(part, view);
        Main().RefreshPartPane(0);
        Settle();
        ASSERT_NE(Bar(), nullptr);
        ASSERT_EQ(Bar()->Part(), part);
    }
    // The bar and the sheet beside it, as the screen shows them.
    void ShootPage(const std::string& name) {
        Bar()->Refresh();
        Bar()->Update();
        Pump(300);
        const wxRect r = Bar()->GetScreenRect().Union(frame->GetDesignCanvas()->GetScreenRect());
        ShootRect(ChipShots() / name, r);
    }
    std::string Label(int id) {
        wxWindow* w = BarControl(id);
        return w ? std::string(w->GetLabel().utf8_str()) : "(none)";
    }

    CChip* chip = nullptr;
    CFlowStart* head = nullptr;
    ScriptedUiService ui;
    std::unique_ptr<ServiceScope> uiScope;
};

TEST_F(ChipPagesGuiTest, FamilyTypePortAndProgrammerThroughTheBar) {
    ClickPart(chip);
    ASSERT_NE(Bar(), nullptr);
    ASSERT_EQ(Bar()->Part(), chip);
    EXPECT_EQ(Bar()->TemplateId(), 645);
    // A new chip: PICAXE, "PICAXE18", COM1, the programmer list disabled.
    ASSERT_NE(Control<wxRadioButton>(KX_CHIP::kChipFamilyPicaxe), nullptr);
    EXPECT_TRUE(Control<wxRadioButton>(KX_CHIP::kChipFamilyPicaxe)->GetValue());
    EXPECT_EQ(Selected(KX_CHIP::kChipTypeList), "PICAXE18");
    EXPECT_EQ(Selected(KX_CHIP::kChipComPortList), "COM1");
    EXPECT_FALSE(Control<wxComboBox>(KX_CHIP::kChipProgrammerList)->IsThisEnabled());
    EXPECT_TRUE(Control<wxComboBox>(KX_CHIP::kChipComPortList)->IsThisEnabled());
    ShootPage("page-645.png");

    // PIC: the type list holds its six types on "PIC16F872", and the pins
    // on the sheet are those of the new model.
    const size_t inputsBefore = chip->InputTerminals().size();
    const CRect boundsBefore = chip->bounds;
    ClickWindow(Control<wxRadioButton>(KX_CHIP::kChipFamilyPic));
    EXPECT_EQ(chip->typeName, "PIC16F872");
    EXPECT_EQ(Selected(KX_CHIP::kChipTypeList), "PIC16F872");
    EXPECT_EQ(Entries(KX_CHIP::kChipTypeList).size(), 6u);
    EXPECT_TRUE(chip->InputTerminals().size() != inputsBefore || chip->bounds != boundsBefore)
        << "the pins on the sheet were not rebuilt";
    ShootPage("chip-pic.png");

    // COM3 and "MadLab PICLAB" on a PIC16F84 are stored.
    Pick(KX_CHIP::kChipTypeList, "PIC16F84");
    EXPECT_EQ(chip->typeName, "PIC16F84");
    Pump(300);
    EXPECT_TRUE(Control<wxComboBox>(KX_CHIP::kChipProgrammerList)->IsThisEnabled());
    Pick(KX_CHIP::kChipComPortList, "COM3");
    Pick(KX_CHIP::kChipProgrammerList, "MadLab PICLAB");
    EXPECT_EQ(design->programmerPort, 3);
    EXPECT_EQ(design->programmer, "MadLab PICLAB");

    // COM3 on a PICAXE08 stores the programmer "PICAXE", whatever the
    // design held before (here as a design from elsewhere would).
    ClickWindow(Control<wxRadioButton>(KX_CHIP::kChipFamilyPicaxe));
    Pick(KX_CHIP::kChipTypeList, "PICAXE08");
    EXPECT_EQ(chip->typeName, "PICAXE08");
    Pump(300);
    EXPECT_FALSE(Control<wxComboBox>(KX_CHIP::kChipProgrammerList)->IsThisEnabled());
    design->programmerPort = 1;
    design->programmer = "Revolution Programmer";
    Pick(KX_CHIP::kChipComPortList, "COM3");
    EXPECT_EQ(design->programmerPort, 3);
    EXPECT_EQ(design->programmer, LoadStringResource(1053));

    // On a Generic chip "Outputs 8-15:" relabels the Outputs boxes.
    ClickWindow(Control<wxRadioButton>(KX_CHIP::kChipFamilyGeneric));
    EXPECT_EQ(chip->typeName, "Generic");
    Pump(300);
    Tick(KX_CHIP::kChipOutputs8to15Box);
    EXPECT_TRUE(WaitFor([&] { return chip->showOutputs8to15 == 1; }));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Label(KX_CHIP::kChipOutputCheckIds[i]), std::to_string(8 + i)) << i;
    Tick(KX_CHIP::kChipOutputs8to15Box);
    EXPECT_TRUE(WaitFor([&] { return chip->showOutputs8to15 == 0; }));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Label(KX_CHIP::kChipOutputCheckIds[i]), std::to_string(i)) << i;
    EXPECT_EQ(ui.messages, std::vector<std::string>{});
}

// An in-place editor on the sheet, as far as the bar can tell.
class SheetEditor : public FocusedTextField {};

TEST_F(ChipPagesGuiTest, PinLabelsFromTheBarAndFromTheSheet) {
    ClickPart(chip);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Selected(KX_CHIP::kChipPinList), "in0");
    const std::string old = chip->GetPortNameForPinText("in0");
    ASSERT_NE(chip->FindPinLabel(old), nullptr);
    EXPECT_EQ(std::string(Control<wxTextCtrl>(KX_CHIP::kChipLabelBox)->GetValue().utf8_str()), old);

    // A typed label renames the pin on the sheet.
    TypeInto(KX_CHIP::kChipLabelBox, "Button");
    EXPECT_EQ(chip->GetPortNameForPinText("in0"), "Button");
    EXPECT_NE(chip->FindPinLabel("Button"), nullptr);
    EXPECT_EQ(chip->FindPinLabel(old), nullptr);
    EXPECT_TRUE(ui.messages.empty());

    // A name in use is refused with 881 and the box keeps the text; the
    // pin keeps a name that was free (typed changes reach the chip as the
    // toolkit hands them over, a keystroke or several at a time).
    const std::string taken = chip->GetPortNameForPinText("out0");
    TypeInto(KX_CHIP::kChipLabelBox, taken.c_str());
    const std::string kept = chip->GetPortNameForPinText("in0");
    EXPECT_NE(kept, taken);
    EXPECT_TRUE(kept == "Button" || taken.rfind(kept, 0) == 0) << kept;
    EXPECT_EQ(chip->GetPortNameForPinText("out0"), taken);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back(), LoadStringResource(881));
    EXPECT_EQ(std::string(Control<wxTextCtrl>(KX_CHIP::kChipLabelBox)->GetValue().utf8_str()), taken);

    // A rename made on the sheet shows in the box while the sheet's editor
    // has the focus; the box keeps the user's text otherwise.
    const struct {
        bool editing;
        const char* name;
        const char* shown;
    } cases[] = {{false, "Switch", "half typed"}, {true, "Sensor", "Sensor"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Control<wxTextCtrl>(KX_CHIP::kChipLabelBox)->ChangeValue("half typed");
        const std::string now = chip->GetPortNameForPinText("in0");
        chip->GetModel()->RenamePort(now, c.name);
        chip->RenamePinLabel(now, c.name);
        SheetEditor editor;
        if (c.editing) SetFocusedTextField(&editor);
        Bar()->ExchangeAll(false);
        SetFocusedTextField(nullptr);
        EXPECT_EQ(std::string(Control<wxTextCtrl>(KX_CHIP::kChipLabelBox)->GetValue().utf8_str()), c.shown);
    }
}

TEST_F(ChipPagesGuiTest, BlockPagesOnThePins) {
    // Output block: "Toggle " on the second pin changes caption and BASIC.
    auto* output = FirstOf<CFlowOutput>(design, [](CFlowOutput* o) { return !o->IsLegacyForm(); });
    ASSERT_NE(output, nullptr);
    Show(output);
    EXPECT_EQ(Bar()->TemplateId(), 679);
    const std::vector<std::string> pins = Entries(kOutputPinCombo);
    ASSERT_GE(pins.size(), 2u);
    Pick(kOutputPinCombo, pins[1]);
    Pick(kOutputActionCombo, "Toggle ");
    EXPECT_EQ(output->pinName, pins[1]);
    EXPECT_NE(output->text.find("Toggle " + pins[1]), std::string::npos) << output->text;
    std::string program;
    head->GenerateProgram(program);
    EXPECT_NE(program.find("toggle " + pins[1]), std::string::npos) << program;
    ShootPage("page-679.png");

    // The legacy form shows 643 with its binary-number radio on.
    auto* legacy = FirstOf<CFlowOutput>(design, [](CFlowOutput* o) { return o->IsLegacyForm(); });
    ASSERT_NE(legacy, nullptr);
    EXPECT_EQ(legacy->action, kOutputThird);
    Show(legacy);
    EXPECT_EQ(Bar()->TemplateId(), 643);
    ASSERT_NE(Control<wxRadioButton>(kOutputAllRadio), nullptr);
    EXPECT_TRUE(Control<wxRadioButton>(kOutputAllRadio)->GetValue());
    EXPECT_FALSE(Control<wxRadioButton>(kOutputSingleRadio)->GetValue());
    ShootPage("page-643.png");

    auto* motor = FirstOf<CFlowMotor>(design);
    ASSERT_NE(motor, nullptr);
    Show(motor);
    EXPECT_EQ(Bar()->TemplateId(), 644);
    Pick(kMotorDirectionCombo, "Backwards");
    EXPECT_NE(motor->text.find("Backwards"), std::string::npos) << motor->text;
    ShootPage("page-644.png");

    // Read-input: "Pulse length" shows the trigger radios, hides the offset.
    auto* read = FirstOf<CFlowReadInput>(design);
    ASSERT_NE(read, nullptr);
    Show(read);
    EXPECT_EQ(Bar()->TemplateId(), 675);
    EXPECT_FALSE(Control<wxRadioButton>(kReadInputPositiveRadio)->IsShown());
    ClickWindow(Control<wxRadioButton>(kReadInputPulseRadio));
    EXPECT_EQ(read->GetPortType(), kReadPulse);
    EXPECT_TRUE(Control<wxRadioButton>(kReadInputPositiveRadio)->IsShown());
    EXPECT_TRUE(Control<wxRadioButton>(kReadInputNegativeRadio)->IsShown());
    EXPECT_FALSE(FindChildByControlId(Bar(), kReadInputOffsetLabel)->IsShown());
    ShootPage("page-675.png");

    // Write-output: long-term memory with the sequence box ticked labels
    // the value "Sequence".
    auto* write = FirstOf<CFlowWriteOutput>(design);
    ASSERT_NE(write, nullptr);
    Show(write);
    EXPECT_EQ(Bar()->TemplateId(), 682);
    EXPECT_EQ(Label(kWriteOutputValueLabel), "Variable");
    ClickWindow(Control<wxRadioButton>(kWriteOutputMemoryRadio));
    Pump(200);
    ClickWindow(Control<wxCheckBox>(kWriteOutputSequenceCheck));
    EXPECT_EQ(Label(kWriteOutputValueLabel), "Sequence");
    ShootPage("page-682.png");

    EXPECT_TRUE(ui.messages.empty());
    // One sheet of the family's pages.
    std::string command = "montage -font Liberation-Sans -pointsize 10";
    for (const char* page : {"645", "679", "643", "644", "675", "682"}) {
        const fs::path shot = ChipShots() / (std::string("page-") + page + ".png");
        if (!fs::exists(shot)) continue;  // the chip's page comes from its own test
        command += std::string(" -label ") + page + " " + shot.string();
    }
    command += " -tile x1 -geometry +6+6 " + (ChipShots() / "chip-and-pins.png").string();
    EXPECT_EQ(Shell(command), 0) << command;
}

// The programmer stand-in as the plug-ins, in a folder of the test's own.
class ProgrammingGuiTest : public ChipPagesGuiTest {
protected:
    void SetUp() override {
        ChipPagesGuiTest::SetUp();
        plugIns = (dir / "plugins").string() + "/";
        for (const char* tool : {kPicprogTool, kMadLabTool}) {
            fs::create_directories(fs::path(plugIns + tool).parent_path());
            fs::copy_file(std::string(VEXO_TOOLS_DIR) + "/programmer-standin", plugIns + tool);
        }
        previousFolder = SetPlugInsFolder(plugIns);
    }
    void TearDown() override {
        SetPlugInsFolder(previousFolder);
        ChipPagesGuiTest::TearDown();
    }
    void Configure(const std::string& settings) { std::ofstream(plugIns + kPicprogTool + ".standin") << settings; }
    CProgressDialog* Dialog() {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<CProgressDialog*>(w); d && d->IsShown()) return d;
        return nullptr;
    }
    // Where the head's program button is on the screen.
    wxPoint ProgramButton() {
        CPart* button = nullptr;
        for (CPart* child = head->GetFirstChild(); child; child = child->GetNext())
            if (dynamic_cast<CFlowRecordButton*>(child)) button = child;
        EXPECT_NE(button, nullptr) << "the head shows no program button";
        return button ? OnScreen(button->bounds.CenterPoint()) : wxPoint();
    }
    void PressProgram() { ClickAt(ProgramButton()); }

    std::string plugIns;
    std::string previousFolder;
};

TEST_F(ProgrammingGuiTest, ProgramThenYesShowsItsStepsAndCompletes) {
    Configure("wait_ms=1500\n");
    ui.answers = {MessageAnswer::Yes};
    std::vector<std::string> seen;
    bool frameEnabled = true;
    bool shot = false;
    int turns = 0;
    Poller poll([&] {
        CProgressDialog* d = Dialog();
        if (!d) return false;
        if (seen.empty() || seen.back() != d->StatusText()) seen.push_back(d->StatusText());
        frameEnabled = frameEnabled && Main().IsEnabled();
        // The shot once the dialog has been painted a few turns.
        if (!shot && ++turns == 5) {
            shot = true;
            d->Refresh();
            d->Update();
            ShootRect(ChipShots() / "dialog-587.png", d->GetScreenRect());
        }
        return false;
    });
    // The click runs the whole transfer: the question, the dialog while
    // the tool works, its end.
    PressProgram();
    Pump(300);
    auto* service = dynamic_cast<CWxProgressService*>(&Progress());
    ASSERT_NE(service, nullptr) << "the desktop installs the progress dialog";
    EXPECT_EQ(ui.messages, std::vector<std::string>{LoadStringResource(kIdsTransferQuestion)});
    EXPECT_NE(std::find(seen.begin(), seen.end(), LoadStringResource(984)), seen.end());
    EXPECT_EQ(service->ShownStatuses(), (std::vector<int>{983, 984, 985}));
    EXPECT_EQ(service->LastPosition(), CProgressDialog::kRange);
    EXPECT_TRUE(shot);
    EXPECT_FALSE(frameEnabled) << "the other windows took input while the dialog showed";
    EXPECT_TRUE(Main().IsEnabled());
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_NE(ReadFileText(plugIns + kPicprogTool + ".record").find("-fZBProg.bas"), std::string::npos);
}

TEST_F(ProgrammingGuiTest, CancelEndsTheToolAndClicksElsewhereDoNothing) {
    Configure("wait_ms=60000\n");
    ui.answers = {MessageAnswer::Yes};
    const size_t documents = Main().Frames().size();
    int stage = 0;
    size_t documentsWhileUp = 0;
    Poller poll([&] {
        CProgressDialog* d = Dialog();
        if (!d) return false;
        if (stage == 0) {
            // The File menu (where the document's Close is), and Program
            // again: neither takes.
            EXPECT_FALSE(Main().IsEnabled());
            if (wxMenuBar* menus = Main().GetMenuBar()) {
                sim.MouseMove(menus->GetScreenRect().GetPosition() + wxPoint(16, menus->GetSize().y / 2));
                sim.MouseClick();
            }
            sim.MouseMove(ProgramButton());
            sim.MouseClick();
            stage = 1;
            return false;
        }
        if (stage < 6) {  // a few turns of the loop for those clicks
            ++stage;
            return false;
        }
        documentsWhileUp = Main().Frames().size();
        sim.MouseMove(d->CancelButton()->GetScreenRect().GetPosition() + d->CancelButton()->GetSize() / 2);
        sim.MouseClick();
        return true;
    });
    PressProgram();
    gui_harness::WaitUntil([&] { return poll.Done(); });
    Pump(300);
    EXPECT_TRUE(poll.Done());
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(documentsWhileUp, documents);
    EXPECT_EQ(Main().Frames().size(), documents);
    // One question (the second press took no input), then "Programming
    // Cancelled"; the tool was ended, so no verdict follows.
    EXPECT_EQ(ui.messages,
              (std::vector<std::string>{LoadStringResource(kIdsTransferQuestion), LoadStringResource(919)}));
    EXPECT_TRUE(Main().IsEnabled());
}

TEST_F(ChipPagesGuiTest, ExportDialogListsChoosesAndSaves) {
    const FlowExportChoices expected = OpenFlowExportDialog(design);
    const std::string path = (dir / "exported.bas").string();
    struct Case {
        int button;
        bool written;
    };
    for (const Case& c : {Case{wxID_CANCEL, false}, Case{wxID_OK, true}}) {
        SCOPED_TRACE(c.written ? "Export" : "Cancel");
        ui.fileChoices = {path};
        ui.fileDialogs.clear();
        std::vector<std::string> flowcharts, languages;
        bool shown = false;
        Poller poll([&] {
            CFlowExportDialog* d = nullptr;
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* e = dynamic_cast<CFlowExportDialog*>(w); e && e->IsModal()) d = e;
            if (!d) return false;
            if (!shown) {
                shown = true;
                d->Raise();
                return false;  // painted at the next turn
            }
            for (unsigned i = 0; i < d->FlowchartList()->GetCount(); ++i)
                flowcharts.emplace_back(d->FlowchartList()->GetString(i).utf8_str());
            for (unsigned i = 0; i < d->LanguageList()->GetCount(); ++i)
                languages.emplace_back(d->LanguageList()->GetString(i).utf8_str());
            EXPECT_EQ(d->LanguageList()->GetStringSelection(), "BASIC (STAMP)");
            if (c.written) ShootRect(ChipShots() / "dialog-561.png", d->GetScreenRect());
            wxWindow* button = d->FindWindow(c.button);
            sim.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
            sim.MouseClick();
            return true;
        });
        ASSERT_TRUE(Main().RouteCommand(34260));  // Export Flowchart
        Pump(300);
        EXPECT_TRUE(poll.Done());
        std::vector<std::string> sortedNames = expected.flowcharts;
        std::sort(sortedNames.begin(), sortedNames.end());
        EXPECT_EQ(flowcharts, sortedNames);
        EXPECT_EQ(languages, expected.languages);
        EXPECT_EQ(fs::exists(path), c.written);
        EXPECT_EQ(ui.fileDialogs.size(), c.written ? 1u : 0u);
    }
    std::ostringstream program;
    WriteFlowchartExport(design, program, head->GetTargetName());
    EXPECT_EQ(ReadFileText(path), program.str());
    EXPECT_FALSE(program.str().empty());
}

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "test_gui_chip_pages"); }
