// The flowchart blocks' property pages on the desktop, as a user works
// them: a block is clicked on the sheet, the property bar shows its page,
// and what is typed or picked there reaches the block's caption, its BASIC
// lines and its run. The blinking-LED example is stepped by its timer on a
// clock that only moves when told to, and every step it takes is counted,
// so that a new wait time shows as the number of steps between the LED's
// changes.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/vexo_doc.h"
#include "components/electronic/diodes.h"
#include "core/circuit.h"
#include "core/design_file.h"
#include "core/part.h"
#include "core/terminal.h"
#include "desktop_fixture.h"
#include "gui_harness.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "programming/basic/basic_viewer.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_decision.h"
#include "programming/flowchart/flow_output.h"
#include "programming/flowchart/flow_serial.h"
#include "programming/flowchart/flow_sound.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_variables.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/wx/desktop.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/vexo_frame.h"
#include "shell/wx/view_canvas.h"
#include "support/flowchart/flowchart_designs.h"
#include "ui/wx/control_bar.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/number_boxes.h"

namespace fs = std::filesystem;
using gui_harness::Pump;
using namespace gui_desktop;

namespace {

// A flowchart of one block of each kind the round trips need, with a BASIC
// viewer beside it: start, assignment, decision, send, sound, analog read,
// wait, add one to "count", stop. No chip drives it.
struct BlocksDesign {
    std::unique_ptr<CCircuit> design;
    CFlowStart* start = nullptr;
};
BlocksDesign BuildBlocks() {
    BlocksDesign b;
    b.design = NewElectronicDesign();
    b.design->sampleRate = 10.0;
    FlowchartLayout layout(*b.design);
    b.start = layout.Head(new CFlowStart, CPoint(100, 60));
    layout.Next(new CFlowVariable, 12);
    layout.Next(new CFlowDecision, 12);
    layout.Next(new CFlowSend, 12);
    layout.Next(new CFlowSound, 12);
    layout.Next(new CFlowXanal, 12);
    layout.Next(new CFlowWait, 12)->UpdateCaption();
    auto* add = layout.Next(new CFlowIncrement, 12);
    add->name = "count";
    add->UpdateCaption();
    layout.Next(new CFlowStop, 12);
    AddTextPart(*b.design, new CPBasicViewer, CRect(260, 60, 460, 210));
    b.start->CheckFlowchart();
    return b;
}

// A decision whose exits lead to two waits: exit 1 down to `yes`, exit 2
// to the right to `no`, each followed by a stop.
struct BranchDesign {
    std::unique_ptr<CCircuit> design;
    CFlowStart* start = nullptr;
    CFlowDecision* decision = nullptr;
    CFlowWait* yes = nullptr;
    CFlowWait* no = nullptr;
};
BranchDesign BuildBranch() {
    BranchDesign b;
    b.design = NewElectronicDesign();
    b.design->sampleRate = 10.0;
    FlowchartLayout layout(*b.design);
    b.start = layout.Head(new CFlowStart, CPoint(100, 60));
    b.decision = layout.Next(new CFlowDecision);
    b.yes = layout.Next(new CFlowWait);
    layout.Next(new CFlowStop);
    ElectronicLayout& wires = layout.Layout();
    const CPoint side = ElectronicLayout::FarEnd(*b.decision, 2);
    const CPoint noIn(side.x + 60, side.y + 20);
    b.no = wires.Place(new CFlowWait, noIn, 0, 0);
    wires.Path({side, CPoint(noIn.x, side.y), noIn});
    const CPoint noOut = ElectronicLayout::FarEnd(*b.no, 1);
    const CPoint stopIn(noOut.x, noOut.y + 16);
    wires.Place(new CFlowStop, stopIn, 0, 0);
    wires.Wire(noOut, stopIn);
    for (CFlowWait* w : {b.yes, b.no}) {
        w->value.SetMantissa(0.5, 4);
        w->UpdateCaption();
    }
    b.start->CheckFlowchart();
    return b;
}

class FlowchartPagesGuiTest : public DesktopFixture {
protected:
    // Saves a design made in code and opens it as a user would.
    bool OpenMade(CCircuit& made, const std::string& name) {
        const std::string path = (dir / name).string();
        std::string error;
        if (!SaveDesignFile(made, path, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        return Open(path);
    }
    std::string Text(int id) { return Bar() ? Bar()->GetControlText(id) : std::string(); }
    // Clicks the middle of a part on the sheet; the bar must show it.
    void Select(CPart* part) {
        ClickPart(part);
        bool several = false;
        CPart* picked = view->GetSelectedPart(several);
        const CPoint centre = part->bounds.CenterPoint();
        const CPoint scroll = view->GetDeviceScrollPosition();
        ASSERT_NE(Bar(), nullptr) << "clicked " << centre.x << "," << centre.y << " scroll " << scroll.x << ","
                                  << scroll.y << " picked "
                                  << (picked ? picked->GetRuntimeClass()->m_lpszClassName : "nothing");
        ASSERT_EQ(Bar()->Part(), part) << part->GetRuntimeClass()->m_lpszClassName;
        ASSERT_EQ(Bar()->TemplateId(), part->propertyPageId);
    }
    // The edit a user types into: a number box's, a name box's, or the
    // plain text box itself.
    wxTextCtrl* EditOf(int id) {
        wxWindow* w = BarControl(id);
        if (auto* spin = dynamic_cast<CEditBoxWithSpinner*>(w)) return spin->Edit().Control();
        if (auto* text = dynamic_cast<CEditBoxTextNum*>(w)) return text->Edit().Control();
        return dynamic_cast<wxTextCtrl*>(w);
    }
    bool IsRed(int id) {
        wxWindow* w = BarControl(id);
        if (auto* box = dynamic_cast<CNumberBoxBase*>(w)) return box->HasError();
        if (auto* entry = dynamic_cast<wxTextCtrl*>(w)) return entry->GetForegroundColour() == wxColour(255, 0, 0);
        ADD_FAILURE() << "no box " << id;
        return false;
    }
    // Clicks into the box, replaces its text and leaves it with Tab.
    void Type(int id, const char* text) {
        wxTextCtrl* edit = EditOf(id);
        ASSERT_NE(edit, nullptr) << id;
        TypeInto(edit, text);
    }
    // Pastes a whole entry over the box's text: one change, where typing
    // would make one for each key (and each is taken when it is valid).
    void Paste(int id, const char* text) {
        wxTextCtrl* edit = EditOf(id);
        ASSERT_NE(edit, nullptr) << id;
        ClickWindow(edit);
        edit->SelectAll();
        edit->SetValue(wxString::FromUTF8(text));
        Pump(200);
        sim.Char(WXK_TAB);
        Pump(300);
    }
    void Shoot(const std::string& name) { DesktopFixture::Shoot(Bar(), ShotFolder() / name); }
    void TearDown() override {
        counter.onStep = nullptr;
        if (counted) counted->SetScopeLink(scopeBefore);
        DesktopFixture::TearDown();
    }
    // One tick of the step timer, on the test's clock. A step that meets
    // waiting events (a redraw, the pointer) gives way to them and is taken
    // again by the view's next idle pass: then the events are handled and
    // the idle pass run until the design has taken its step.
    void Tick() {
        const int before = counter.steps;
        clock.Advance(static_cast<uint64_t>(design->GetStepPeriod()));
        frame->GetDesignCanvas()->FireStepTimer();
        for (int wait = 0; counter.steps == before && wait < 400; ++wait) {
            Pump(20);
            if (design->idleStepRequest) design->RunControl(CCircuit::kRunIdle);
        }
    }
    // Runs the design on its step timer from a stop, with every step it
    // takes counted and shown to `onStep`.
    void RunOnTimer(std::function<void(int)> onStep) {
        GetServices().clock = &clock;
        if (!counted) {
            counted = view;
            scopeBefore = view->GetScopeLink();
            view->SetScopeLink(&counter);
        }
        counter.onStep = std::move(onStep);
        design->RunControl(CCircuit::kRunStop);
        design->RunControl(CCircuit::kRunStart);
        Pump(100);
        ASSERT_EQ(frame->GetDesignCanvas()->StepTimerPeriod(), design->GetStepPeriod());
    }

    ManualClock clock;
    StepCounter counter;
    CVexoView* counted = nullptr;
    ScopeLink* scopeBefore = nullptr;
};

// GTK reached by name: where a design window's tab lies on the screen.
extern "C" {
void* gtk_notebook_get_tab_label(void* notebook, void* child);
int gtk_widget_translate_coordinates(void* from, void* to, int x, int y, int* outX, int* outY);
int gtk_widget_get_allocated_width(void* widget);
int gtk_widget_get_allocated_height(void* widget);
}

// The middle of a design window's tab on the screen (0,0 when it is not
// laid out).
wxPoint TabCentre(wxWindow* notebook, wxWindow* child) {
    void* label = gtk_notebook_get_tab_label(notebook->GetHandle(), child->GetHandle());
    int x = 0, y = 0;
    if (!label || !gtk_widget_translate_coordinates(label, notebook->GetHandle(), 0, 0, &x, &y)) return {};
    return notebook->GetScreenPosition() +
           wxPoint(x + gtk_widget_get_allocated_width(label) / 2, y + gtk_widget_get_allocated_height(label) / 2);
}

// A time typed into a wait's box and left without Enter by a click on
// another design's tab is taken, as when the focus leaves the box any
// other way: the wait holds it, the tab shows "*", and back on the
// design the page shows it.
TEST_F(FlowchartPagesGuiTest, ATimeTypedWithoutEnterIsTakenWhenAnotherDesignsTabIsClicked) {
    const fs::path copy = dir / "blink.wzn";
    fs::copy_file(Example("flowchart-blink.wzn"), copy, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(Open(Example("voltage-divider.wzn")));
    CVexoFrame* other = frame;
    ASSERT_TRUE(desktop->App().OpenDocumentFile(copy.string()));
    // (The new window's tab is brought forward in an idle pass.)
    ASSERT_TRUE(gui_harness::WaitUntil([&] {
        wxTheApp->ProcessIdle();
        CVexoFrame* shown = Main().GetActiveDocumentFrame();
        return shown && shown != other && ViewCtx().activeView == shown->GetDesignView();
    }));
    Settle();
    ASSERT_TRUE(TakeActiveDesign());
    ASSERT_NE(frame, other);
    CVexoFrame* blink = frame;
    CVexoDoc* doc = view->GetDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->IsModified());
    auto* wait = FirstOf<CFlowWait>(design);
    ASSERT_NE(wait, nullptr);
    const double before = wait->value.GetValue();
    ASSERT_NE(before, 3.0);
    ASSERT_NO_FATAL_FAILURE(Select(wait));

    wxTextCtrl* edit = EditOf(40054);
    ASSERT_NE(edit, nullptr);
    ClickWindow(edit);
    edit->SelectAll();
    Pump(100);
    sim.Text("3");
    Pump(300);
    ASSERT_EQ(wait->value.GetValue(), before) << "typing alone takes nothing";

    // The other design's tab, clicked.
    wxWindow* notebook = Main().GetClientWindow();
    ASSERT_NE(notebook, nullptr);
    const wxPoint tab = TabCentre(notebook, other);
    ASSERT_NE(tab, wxPoint()) << "the other design's tab is not laid out";
    ClickAt(tab);
    ASSERT_TRUE(gui_harness::WaitUntil([&] { return ViewCtx().activeView == other->GetDesignView(); }));
    Settle();
    EXPECT_DOUBLE_EQ(wait->value.GetValue(), 3.0) << "the typed time was lost";
    EXPECT_TRUE(doc->IsModified()) << "the tab shows no \"*\"";

    // Back on the blinking design, its wait shows the time it holds.
    ClickAt(TabCentre(notebook, blink));
    ASSERT_TRUE(gui_harness::WaitUntil([&] { return ViewCtx().activeView == blink->GetDesignView(); }));
    Settle();
    ASSERT_TRUE(TakeActiveDesign());
    auto* shown = FirstOf<CFlowWait>(design);
    ASSERT_NE(shown, nullptr);
    EXPECT_DOUBLE_EQ(shown->value.GetValue(), 3.0);
    ASSERT_NO_FATAL_FAILURE(Select(shown));
    EXPECT_EQ(std::string(EditOf(40054)->GetValue().utf8_str()), "3.00");
}

// The blinking-LED example: its first wait shows page 575 with the chip's
// rounding; a typed time renames the block and, stepped by the timer,
// lengthens the LED's lit half to the steps the new time takes.
TEST_F(FlowchartPagesGuiTest, TheBlinkExamplesWaitTimeSetsHowLongTheLedStaysLit) {
    ASSERT_TRUE(Open(Example("flowchart-blink.wzn")));
    auto* chip = FirstOf<KX_CHIP::CChip>(design);
    ASSERT_NE(chip, nullptr);
    // The wait after the switching-on block: the first in the flowchart.
    std::vector<CFlowWait*> waits;
    CPartIterator it(design);
    while (CPart* p = it.Next())
        if (auto* w = dynamic_cast<CFlowWait*>(p)) waits.push_back(w);
    ASSERT_EQ(waits.size(), 2u);
    CFlowWait* wait = waits[0]->bounds.top < waits[1]->bounds.top ? waits[0] : waits[1];
    CFlowWait* other = wait == waits[0] ? waits[1] : waits[0];
    ASSERT_NO_FATAL_FAILURE(Select(wait));
    EXPECT_EQ(Bar()->TitleText(), wait->GetDisplayName());
    EXPECT_EQ(Text(45650), "microcontroller rounds to:");
    EXPECT_EQ(Text(45649), "0.50 s");

    Type(40054, "2");
    EXPECT_DOUBLE_EQ(wait->value.GetValue(), 2.0);
    EXPECT_EQ(wait->caption, " Wait 2s");
    EXPECT_FALSE(IsRed(40054));
    EXPECT_EQ(Text(45649), "2.00 s");
    Shoot("flowchart-blink-wait.png");
    // Beyond the longest wait: red, and the time stays.
    Paste(40054, "70000");
    EXPECT_TRUE(IsRed(40054));
    EXPECT_DOUBLE_EQ(wait->value.GetValue(), 2.0);
    EXPECT_EQ(wait->caption, " Wait 2s");
    Type(40054, "2");
    EXPECT_FALSE(IsRed(40054));

    // Stepped by the timer at a rate it runs on (one step a tick).
    design->sampleRate = 10.0;
    // The LED is lit while current flows through it.
    auto* led = FirstOf<CLED>(design);
    ASSERT_NE(led, nullptr);
    auto isLit = [&] { return std::abs(led->GetTerminal(0)->Current()) > 1e-3; };
    // Each change: the step after which it shows and whether the LED is lit.
    std::vector<std::pair<int, bool>> changes;
    bool lit = isLit();
    ASSERT_NO_FATAL_FAILURE(RunOnTimer([&](int step) {
        if (isLit() == lit) return;
        lit = !lit;
        changes.emplace_back(step, lit);
        // It follows the chip's output pin.
        EXPECT_EQ(chip->OutputTerminals()[0]->Value() > 1.0, lit) << "step " << step;
    }));
    for (int tick = 1; tick <= 400 && counter.steps < 200 && changes.size() < 5; ++tick) Tick();
    Pump(50);
    ASSERT_GE(changes.size(), 5u);
    // The switching blocks keep their own time; the lit half ends after
    // the new wait, the dark half after the old one. The first half seen
    // (from the first change to the second) can hold a block that began
    // before the run and counts its steps at the example's own rate: the
    // halves after it are compared.
    auto* on = FirstOf<CFlowOutput>(design);
    ASSERT_NE(on, nullptr);
    const int block = FlowStepCount(10.0, on->GetDuration());
    const int litSteps = block + FlowStepCount(10.0, 2.0);
    const int darkSteps = block + FlowStepCount(10.0, other->value.GetValue());
    ASSERT_NE(litSteps, darkSteps);
    for (size_t i = 2; i < changes.size(); ++i)
        EXPECT_EQ(changes[i].first - changes[i - 1].first, changes[i - 1].second ? litSteps : darkSteps)
            << "half " << i;
}

// Round trips on the blocks' pages: each row is typed or picked as a user
// would and checked on the block.
TEST_F(FlowchartPagesGuiTest, TypedAndPickedValuesReachTheBlocksOrAreRefusedInRed) {
    BlocksDesign made = BuildBlocks();
    ASSERT_TRUE(OpenMade(*made.design, "blocks.wzn"));
    auto* start = FirstOf<CFlowStart>(design);
    auto* variable = FirstOf<CFlowVariable>(design);
    auto* decision = FirstOf<CFlowDecision>(design);
    auto* send = FirstOf<CFlowSend>(design);
    auto* sound = FirstOf<CFlowSound>(design);
    auto* read = FirstOf<CFlowXanal>(design);
    auto* wait = FirstOf<CFlowWait>(design);
    auto* viewer = FirstOf<CPBasicViewer>(design);
    ASSERT_TRUE(start && variable && decision && send && sound && read && wait && viewer);
    int error = 0;

    // The wait block without a chip: no rounding shown.
    ASSERT_NO_FATAL_FAILURE(Select(wait));
    EXPECT_EQ(Text(45650), "");
    EXPECT_EQ(Text(45649), "");
    Type(40054, "2");
    EXPECT_EQ(wait->caption, " Wait 2s");
    Paste(40054, "70000");
    EXPECT_TRUE(IsRed(40054));
    EXPECT_DOUBLE_EQ(wait->value.GetValue(), 2.0);
    // Typed key by key, nothing on the way is taken: the whole entry is
    // taken when the focus leaves, and refused as the pasted one was.
    Type(40054, "70000");
    EXPECT_TRUE(IsRed(40054));
    EXPECT_DOUBLE_EQ(wait->value.GetValue(), 2.0);

    // The decision: a state, then a comparison with a number.
    ASSERT_NO_FATAL_FAILURE(Select(decision));
    Pick(45194, "Off");
    EXPECT_EQ(decision->caption, "Input0 Off?");
    EXPECT_NE(decision->GetBasicLines(error, nullptr).find("if Input0"), std::string::npos);
    const std::string offLine = decision->GetBasicLines(error, nullptr);
    Pick(45194, " > ");
    EXPECT_TRUE(Control<wxWindow>(42002)->IsEnabled());
    Type(42002, "100");
    EXPECT_EQ(decision->caption, "Input0  > 100 ?");
    const std::string compareLine = decision->GetBasicLines(error, nullptr);
    EXPECT_NE(compareLine, offLine);
    EXPECT_NE(compareLine.find("if analog > 100 then "), std::string::npos) << compareLine;
    Shoot("flowchart-decision.png");

    // The assignment: a first operand that is neither name nor number.
    ASSERT_NO_FATAL_FAILURE(Select(variable));
    const std::string caption = variable->caption;
    const std::string operand = variable->firstOperand;
    Paste(42005, "1abc");
    EXPECT_TRUE(IsRed(42005));
    EXPECT_EQ(variable->caption, caption);
    EXPECT_EQ(variable->firstOperand, operand);
    EXPECT_DOUBLE_EQ(variable->value.GetValue(), 0.0);

    // The analog read refuses a name that is no variable name.
    ASSERT_NO_FATAL_FAILURE(Select(read));
    Type(48012, "2x");
    EXPECT_TRUE(IsRed(48012));
    EXPECT_EQ(read->name, "x");
    EXPECT_EQ(read->caption, "x = a_Input0");
    EXPECT_EQ(Text(48012), "2x");
    Type(48012, "level");
    EXPECT_FALSE(IsRed(48012));
    EXPECT_EQ(read->name, "level");

    // The send block's check boxes, and the boxes they enable.
    ASSERT_NO_FATAL_FAILURE(Select(send));
    struct CheckRow {
        int id;
        int32_t CFlowSend::*field;
    };
    const CheckRow checks[] = {{45188, &CFlowSend::sendVariable},
                               {48008, &CFlowSend::sendAnalog},
                               {45224, &CFlowSend::sendDigital},
                               {45190, &CFlowSend::animateFull}};
    for (const CheckRow& row : checks) {
        SCOPED_TRACE(row.id);
        auto* box = Control<wxCheckBox>(row.id);
        ASSERT_NE(box, nullptr);
        const int32_t before = send->*row.field;
        EXPECT_EQ(box->GetValue(), before != 0);
        ClickWindow(box);
        EXPECT_EQ(send->*row.field, before ? 0 : 1);
        EXPECT_EQ(box->GetValue(), before == 0);
    }
    Pump(200);
    EXPECT_EQ(Control<wxWindow>(48011)->IsEnabled(), send->sendVariable != 0);
    EXPECT_EQ(Control<wxWindow>(45189)->IsEnabled(), send->sendAnalog != 0);
    EXPECT_EQ(send->GetBasicLines(error, nullptr).find("let dig = pins") != std::string::npos,
              send->sendDigital != 0);

    // The sound block holds its duration at 3.06 s.
    ASSERT_NO_FATAL_FAILURE(Select(sound));
    Type(42007, "5");
    EXPECT_TRUE(IsRed(42007));
    EXPECT_NEAR(sound->durationNumber.GetValue(), 3.06, 1e-9);

    // A loaded add-one block shows its own name, and a click elsewhere on
    // its page keeps it.
    auto* add = FirstOf<CFlowIncrement>(design);
    ASSERT_NE(add, nullptr);
    ASSERT_NO_FATAL_FAILURE(Select(add));
    EXPECT_EQ(Text(48016), "count");
    ClickWindow(Control<wxCheckBox>(45010));
    EXPECT_EQ(add->name, "count");
    ClickWindow(Control<wxCheckBox>(45010));

    // The start block's new name reaches the viewer's list; the viewer's
    // language changes its text.
    ASSERT_NO_FATAL_FAILURE(Select(start));
    Type(48000, "Blinker");
    EXPECT_EQ(start->name, "Blinker");
    ASSERT_NO_FATAL_FAILURE(Select(viewer));
    const std::vector<std::string> shown = Entries(45223);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Blinker"), shown.end());
    Pick(45223, "Blinker");
    EXPECT_EQ(viewer->flowchartName, "Blinker");
    Pick(45182, "BASIC (Revolution)");
    const std::string revolution = viewer->shownText;
    Pick(45182, "BASIC (STAMP)");
    EXPECT_EQ(viewer->language, "BASIC (STAMP)");
    EXPECT_NE(viewer->shownText, revolution);
    EXPECT_EQ(viewer->shownText.rfind("Blinker - BASIC (STAMP)", 0), 0u) << viewer->shownText;
}

// A decision's state picked on its page sends the run down the other exit.
TEST_F(FlowchartPagesGuiTest, ADecisionsNewStateChangesTheBranchTheRunTakes) {
    BranchDesign made = BuildBranch();
    ASSERT_TRUE(OpenMade(*made.design, "branch.wzn"));
    auto* start = FirstOf<CFlowStart>(design);
    auto* decision = FirstOf<CFlowDecision>(design);
    ASSERT_TRUE(start && decision);
    std::vector<CFlowWait*> waits;
    CPartIterator it(design);
    while (CPart* p = it.Next())
        if (auto* w = dynamic_cast<CFlowWait*>(p)) waits.push_back(w);
    ASSERT_EQ(waits.size(), 2u);
    // Exit 1 lies below the decision, exit 2 beside it.
    CFlowWait* below = waits[0]->bounds.left < waits[1]->bounds.left ? waits[0] : waits[1];
    CFlowWait* beside = below == waits[0] ? waits[1] : waits[0];

    // The wait the run reaches first after a start, looked at after every
    // step (the waits hold the run for five steps, then it stops).
    CFlowObject* reached = nullptr;
    auto runTo = [&]() -> CFlowObject* {
        reached = nullptr;
        start->Start();
        for (int tick = 0; tick < 40 && !reached; ++tick) Tick();
        return reached;
    };
    ASSERT_NO_FATAL_FAILURE(Select(decision));
    ASSERT_NO_FATAL_FAILURE(RunOnTimer([&](int) {
        CFlowObject* at = start->GetCurrentBlock();
        if (!reached && (at == below || at == beside)) reached = at;
    }));
    // Without a chip the input reads off: "On?" is false.
    EXPECT_EQ(runTo(), beside);
    Pick(45194, "Off");
    EXPECT_EQ(runTo(), below);
}

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "test_gui_flowchart_pages"); }
