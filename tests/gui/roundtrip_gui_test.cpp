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

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>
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
#include "core/context.h"
#include "core/terminal.h"
#include "app/vexo_doc.h"
#include "core/registry.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "graphics/bitmap.h"
#include "instruments/scope.h"
#include "instruments/scope_toolbar.h"
#include "desktop_fixture.h"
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
#include "ui/wx/group_box.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/number_boxes.h"
#include "ui/wx/wx_bitmaps.h"
#include "ui/wx/wx_strings.h"

namespace {

using namespace gui_desktop;

// The desktop's step host, except that it sets no step timer: a step
// arms the timer, and while it is armed a change waits for its tick
// instead of stepping. Without it each change steps at once, so that a
// change sent twice shows as two steps.
class UntimedStepHost : public StepHost {
public:
    explicit UntimedStepHost(StepHost& inner) : inner_(inner) {}
    bool ArmStepTimer(int) override { return false; }
    void KillStepTimer() override { inner_.KillStepTimer(); }
    PendingInput PeekInput() override { return inner_.PeekInput(); }
    void DropMouseMove() override { inner_.DropMouseMove(); }
    bool TakeTimerMessage() override { return inner_.TakeTimerMessage(); }
    bool IsDragging() override { return inner_.IsDragging(); }
    void RefreshViews(bool remeasure) override { inner_.RefreshViews(remeasure); }
    void InvalidateGraphPane() override { inner_.InvalidateGraphPane(); }
    void StepDone() override { inner_.StepDone(); }
    const void* ActiveDesign() override { return inner_.ActiveDesign(); }
    bool ScopeRecording() override { return inner_.ScopeRecording(); }
    bool ScopeWantsRecording() override { return inner_.ScopeWantsRecording(); }
    void ScopeNewSample(int timeCounter) override { inner_.ScopeNewSample(timeCounter); }
    void ScopeRedraw() override { inner_.ScopeRedraw(); }
    void ScopeReset() override { inner_.ScopeReset(); }
    void ScopeRefreshTraces(bool restart) override { inner_.ScopeRefreshTraces(restart); }
    void ScopeDropProbeCurves(int probeNumber) override { inner_.ScopeDropProbeCurves(probeNumber); }
    void StartScopeRefreshTimer() override { inner_.StartScopeRefreshTimer(); }
    void StopScopeRefreshTimer() override { inner_.StopScopeRefreshTimer(); }
    void SetBuzzerSound(bool on) override { inner_.SetBuzzerSound(on); }
    void StopSound() override { inner_.StopSound(); }

private:
    StepHost& inner_;
};

class RoundTripGuiTest : public DesktopFixture {
protected:
    void TearDown() override {
        untimedScope.reset();
        untimed.reset();
        if (counted) counted->SetScopeLink(scopeBefore);
        DesktopFixture::TearDown();
    }
    void NewDesign() {
        ASSERT_TRUE(Main().RouteCommand(kCmdNew));
        Pump(300);
        ASSERT_TRUE(TakeActiveDesign());
    }
    void Open(const char* example) { ASSERT_TRUE(DesktopFixture::Open(Example(example))) << example; }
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
    // step only when the bar asks: its timer is stopped and set no more,
    // and the view no longer takes timer ticks or idle passes.
    void Show(CPart* part) { ShowAt(part, part ? part->bounds.CenterPoint() : CPoint()); }
    void ShowAt(CPart* part, CPoint at) {
        ASSERT_NE(part, nullptr);
        sim.MouseMove(OnScreen(at));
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
        if (!untimed) {
            untimed = std::make_unique<UntimedStepHost>(view->GetStepHost());
            untimedScope = std::make_unique<ServiceScope>(nullptr, nullptr, untimed.get());
        }
        if (!counted) {
            counted = view;
            scopeBefore = view->GetScopeLink();
            view->SetScopeLink(&counter);
        }
        Pump(100);
    }
    int Steps() const { return counter.steps; }
    // A step that met waiting events (keys, the redraw the change asked
    // for) gave way to them and is retried by the view's next idle pass,
    // which this does once the events are handled.
    void RetryStep() {
        Pump(100);
        if (design->idleStepRequest) design->RunControl(CCircuit::kRunIdle);
        Pump(50);
    }
    // The idle pass that brings each control's state from the part (the
    // events loop of the tests runs none of its own).
    void Idle() {
        for (int i = 0; i < 3; ++i) wxTheApp->ProcessIdle();
        Pump(50);
    }

    // The bar takes a typed value once, when the box loses the focus
    // (typing takes nothing); that pass steps the design once.
    static int StepsOfTyping(const std::string&) { return 1; }
    void TypeIntoBox(int id, const char* text) {
        auto* box = Control<CEditBoxWithSpinner>(id);
        ASSERT_NE(box, nullptr) << id;
        TypeInto(box->Edit().Control(), text);
    }
    // Picks the combo box's entry as a click in its open list does: the
    // box takes the focus, the entry is selected and the box sends its
    // choice, which it still shows afterwards.
    void Pick(int id, const wxString& entry) {
        auto* combo = Control<wxComboBox>(id);
        ASSERT_NE(combo, nullptr) << id;
        combo->SetFocus();
        Pump(100);
        DesktopFixture::Pick(id, entry.utf8_string());
        if (HasFatalFailure()) return;
        ASSERT_EQ(combo->GetStringSelection(), entry);
    }
    // Clicks a check box or radio button of the bar as the user does.
    void ClickControl(int id) {
        wxWindow* w = BarControl(id);
        ASSERT_NE(w, nullptr) << id;
        ClickWindow(w);
    }
    std::string BoxText(int id) {
        auto* box = Control<CEditBoxWithSpinner>(id);
        return box ? std::string(box->Edit().Control()->GetValue().utf8_str()) : std::string("(none)");
    }
    std::string Shoot(const std::string& name) { return DesktopFixture::Shoot(Bar(), ShotFolder("roundtrip") / name); }

    StepCounter counter;
    std::unique_ptr<UntimedStepHost> untimed;
    std::unique_ptr<ServiceScope> untimedScope;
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
    EXPECT_EQ(Steps() - steps, StepsOfTyping(typed));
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

TEST_F(RoundTripGuiTest, OpampTypeRelabelsAndEnablesTheNegativeSupply) {
    NewDesign();
    auto* opamp = Place<C741>("C741");
    ASSERT_NE(opamp, nullptr);
    Show(opamp);
    EXPECT_EQ(Bar()->TemplateId(), 551);
    ASSERT_EQ(opamp->GetModelType(), C741::k324);
    auto* negative = Control<CEditBoxWithSpinner>(kOpampNegativeSupplyBox);
    ASSERT_NE(negative, nullptr);
    EXPECT_FALSE(negative->IsThisEnabled());
    const wxString name741 = FromUtf8(LoadStringResource(kString741));
    const wxString name324 = FromUtf8(LoadStringResource(kString324));

    // 741: the label is the new model's, with a negative supply the box
    // shows and takes again.
    int steps = Steps();
    Pick(kOpampTypeCombo, name741);
    EXPECT_EQ(opamp->GetModelType(), C741::k741);
    EXPECT_EQ(Steps() - steps, 1);
    ASSERT_NE(opamp->GetSupplyLabel(), nullptr);
    EXPECT_LT(opamp->GetSupplyLabel()->negativeSupply.GetValue(), 0.0);
    negative = Control<CEditBoxWithSpinner>(kOpampNegativeSupplyBox);
    ASSERT_NE(negative, nullptr);
    Pump(200);
    EXPECT_TRUE(negative->IsThisEnabled());
    EXPECT_NE(BoxText(kOpampNegativeSupplyBox).find('-'), std::string::npos) << BoxText(kOpampNegativeSupplyBox);
    Shoot("page-551-741.png");

    steps = Steps();
    TypeIntoBox(kOpampNegativeSupplyBox, "-12");
    EXPECT_DOUBLE_EQ(opamp->GetSupplyLabel()->negativeSupply.GetValue(), -12.0);
    EXPECT_EQ(Steps() - steps, StepsOfTyping("-12"));
    double plus = 0, minus = 0;
    opamp->GetSupplyVoltage(plus, minus);
    EXPECT_DOUBLE_EQ(minus, -12.0);

    // Back to 324: a single supply again, the box off.
    steps = Steps();
    Pick(kOpampTypeCombo, name324);
    EXPECT_EQ(opamp->GetModelType(), C741::k324);
    EXPECT_EQ(Steps() - steps, 1);
    ASSERT_NE(opamp->GetSupplyLabel(), nullptr);
    EXPECT_EQ(opamp->GetSupplyLabel()->negativeSupply.GetValue(), 0.0);
    Pump(200);
    EXPECT_FALSE(Control<CEditBoxWithSpinner>(kOpampNegativeSupplyBox)->IsThisEnabled());
    EXPECT_EQ(Control<wxComboBox>(kOpampTypeCombo)->GetStringSelection(), name324);
    Shoot("page-551.png");
}

TEST_F(RoundTripGuiTest, TemperatureThresholdAboveRangeIsRedWithoutAMessageAndTheModeStillTakes) {
    NewDesign();
    auto* sensor = Place<CTempSensor>("CTempSensor");
    ASSERT_NE(sensor, nullptr);
    Show(sensor);
    EXPECT_EQ(Bar()->TemplateId(), 648);
    ScriptedUiService ui;
    ServiceScope answered(&ui);

    // 60 degrees is taken.
    int steps = Steps();
    TypeIntoBox(kTempThresholdBox, "60");
    EXPECT_DOUBLE_EQ(sensor->thresholdNumber.GetValue(), 60.0);
    EXPECT_FLOAT_EQ(sensor->threshold, 60.0f + 273.0f);
    EXPECT_FALSE(Control<CEditBoxWithSpinner>(kTempThresholdBox)->HasError());
    EXPECT_EQ(Steps() - steps, StepsOfTyping("60"));

    // 150 is above the range: refused, the sensor keeps 60, which the box
    // shows in red, no message.
    TypeIntoBox(kTempThresholdBox, "150");
    EXPECT_DOUBLE_EQ(sensor->thresholdNumber.GetValue(), 60.0);
    EXPECT_FLOAT_EQ(sensor->threshold, 60.0f + 273.0f);
    EXPECT_TRUE(Control<CEditBoxWithSpinner>(kTempThresholdBox)->HasError());
    EXPECT_EQ(BoxText(kTempThresholdBox).rfind("60", 0), 0u) << BoxText(kTempThresholdBox);
    EXPECT_TRUE(ui.messages.empty());
    Shoot("page-648-red.png");

    // The other controls still take: "Analog signal" turns thresholding off.
    steps = Steps();
    ClickControl(kTempAnalogRadio);
    EXPECT_EQ(sensor->thresholding, 0);
    EXPECT_EQ(Steps() - steps, 1);
    EXPECT_TRUE(ui.messages.empty());
    Idle();
    EXPECT_FALSE(Control<CEditBoxWithSpinner>(kTempThresholdBox)->IsThisEnabled());
    ClickControl(kTempDigitalRadio);
    EXPECT_EQ(sensor->thresholding, 1);
    EXPECT_TRUE(ui.messages.empty());
    Shoot("page-648.png");
}

TEST_F(RoundTripGuiTest, LightThresholdPickedFromTheList) {
    NewDesign();
    auto* sensor = Place<CLightSensor>("CLightSensor");
    ASSERT_NE(sensor, nullptr);
    Show(sensor);
    EXPECT_EQ(Bar()->TemplateId(), 647);
    ASSERT_EQ(sensor->thresholdLevel, 5);
    const int steps = Steps();
    Pick(kLightThresholdCombo, " 40% ");
    EXPECT_EQ(sensor->chosen, " 40% ");
    EXPECT_EQ(sensor->thresholdLevel, 2);
    EXPECT_EQ(Steps() - steps, 1);
    // The light now reaches the threshold at level 2.
    sensor->lightLevel = 2;
    EXPECT_TRUE(sensor->ThresholdReached());
    sensor->lightLevel = 1;
    EXPECT_FALSE(sensor->ThresholdReached());
    Shoot("page-647.png");
}

TEST_F(RoundTripGuiTest, SixteenTeethRebuildTheCogs) {
    NewDesign();
    auto* cogs = Place<CTwoCogs>("CTwoCogs");
    ASSERT_NE(cogs, nullptr);
    Show(cogs);
    EXPECT_EQ(Bar()->TemplateId(), 515);
    const int second = cogs->cog2.Teeth();
    const CRect before = cogs->bounds;
    ASSERT_NE(cogs->cog1.Teeth(), 16);
    const int steps = Steps();
    Pick(kIdFirstCogCombo, "16");
    EXPECT_EQ(cogs->cog1.Teeth(), 16);
    EXPECT_EQ(cogs->cog2.Teeth(), second);
    EXPECT_NE(cogs->bounds, before) << "the pair was not rebuilt";
    EXPECT_TRUE(design->ContainsPart(cogs));
    EXPECT_EQ(Steps() - steps, 1);
    EXPECT_EQ(Control<wxComboBox>(kIdFirstCogCombo)->GetStringSelection(), "16");
    Shoot("page-515.png");
}

// A gear train built by mouse alone on a new design: a constant speed
// motor, a cog pair and a chain drive placed from their insert commands,
// each shaft link drawn from one shaft's end and let go a few pixels off
// the other shaft's end, as a hand does. The ends a link may join are
// ringed while it is drawn. Run, the cogs turn at the ratio of their teeth
// and the chain's sprockets at theirs. A motor let go over the cogs goes
// back, the status bar says why, and nothing is recorded.
TEST_F(RoundTripGuiTest, AGearTrainJoinedByDragsLetGoNearTheShaftEndsTurnsAtTheTeethRatio) {
    NewDesign();
    auto* motor = Place<CVelSource>("CVelSource", wxPoint(80, 420));
    auto* cogs = Place<CTwoCogs>("CTwoCogs", wxPoint(260, 300));
    auto* chain = Place<CChain>("CChain", wxPoint(420, 110));
    ASSERT_TRUE(motor && cogs && chain);
    view->DeselectAll(true, true);
    Pump(200);
    // Shafts: the motor's rises to the up-right; of each drive, 2 and 3
    // fall to the down-left from its first and second wheel, 0 rises from
    // its second.
    CTerminal* motorShaft = motor->GetTerminal(0);
    CTerminal* cogsIn = cogs->GetTerminal(2);
    CTerminal* cogsOut = cogs->GetTerminal(0);
    CTerminal* chainIn = chain->GetTerminal(2);
    ASSERT_TRUE(motorShaft && cogsIn && cogsOut && chainIn);
    // A link from a shaft that rises goes up to a shaft above it.
    ASSERT_LT(cogsIn->GetFarEnd().y, motorShaft->GetFarEnd().y) << "the layout of the test";
    ASSERT_LT(chainIn->GetFarEnd().y, cogsOut->GetFarEnd().y) << "the layout of the test";
    const auto joined = [](CTerminal* a, CTerminal* b) { return a->node == b->node && a->IsConnected() && b->IsConnected(); };
    // Presses at a, and moves the pointer to b in steps, the button held.
    const auto pressAndMove = [&](CPoint a, CPoint b) {
        sim.MouseMove(OnScreen(a));
        Pump(100);
        sim.MouseDown();
        Pump(100);
        for (int i = 1; i <= 6; ++i) {
            sim.MouseMove(OnScreen(CPoint(a.x + (b.x - a.x) * i / 6, a.y + (b.y - a.y) * i / 6)));
            Pump(80);
        }
    };
    const auto link = [&](CTerminal* from, CTerminal* to, CSize off, const char* shot) {
        pressAndMove(from->GetFarEnd(), to->GetFarEnd() + off);
        // The end it is let go near is ringed.
        const std::vector<CPoint> marked = view->JoinableShaftEnds();
        EXPECT_NE(std::find(marked.begin(), marked.end(), to->GetFarEnd()), marked.end()) << shot;
        DesktopFixture::Shoot(frame->GetDesignCanvas(), ShotFolder("shafts") / shot);
        sim.MouseUp();
        Settle();
    };
    link(motorShaft, cogsIn, CSize(5, -4), "motor-to-cogs.png");
    EXPECT_TRUE(joined(motorShaft, cogsIn)) << "the link let go beside the cogs' shaft joins it";
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr) << "no link goes on following the pointer";
    link(cogsOut, chainIn, CSize(-4, 6), "cogs-to-chain.png");
    EXPECT_TRUE(joined(cogsOut, chainIn)) << "the link let go beside the chain's shaft joins it";
    EXPECT_EQ(Ctx().wireDraw.wire, nullptr);

    // Run: the motor turns the first cog, the second at the teeth's ratio,
    // the chain's second sprocket at its ratio.
    design->RunControl(CCircuit::kRunStart);
    for (int i = 0; i < 60 && std::fabs(cogsIn->Value()) < 0.5; ++i) Pump(100);
    design->RunControl(CCircuit::kRunStop);
    Pump(200);
    const double in = cogsIn->Value();
    ASSERT_GT(std::fabs(in), 0.1) << "the train did not turn";
    EXPECT_EQ(motorShaft->Value(), in);
    const double cogRatio = -static_cast<double>(cogs->cog1.Teeth()) / cogs->cog2.Teeth();
    EXPECT_NEAR(cogs->GetTerminal(3)->Value(), in * cogRatio, 1e-6 * std::fabs(in));
    EXPECT_EQ(chainIn->Value(), cogsOut->Value());
    EXPECT_NEAR(chain->GetTerminal(3)->Value(), chainIn->Value() / 3.0, 1e-6 * std::fabs(in));

    // Saved, then the motor carried over the cogs and let go: it goes back.
    CVexoDoc* doc = frame->GetDocument();
    ASSERT_TRUE(doc->OnSaveDocument((dir / "train.wzn").string()));
    Pump(200);
    ASSERT_FALSE(doc->HasUnsavedChange());
    const std::vector<uint8_t> undoBefore = doc->GetItem()->CurrentSnapshot();
    const CRect was = motor->bounds;
    pressAndMove(was.CenterPoint(), cogs->bounds.CenterPoint());
    sim.MouseUp();
    // Read once things settle: an information bubble over the cogs, which
    // has no status text of its own, leaves the reason on the bar.
    Settle();
    const std::string status = Main().GetStatusBar()->GetStatusText(0).utf8_string();
    EXPECT_EQ(motor->bounds, was) << "the motor went back";
    EXPECT_TRUE(design->ContainsPart(motor));
    EXPECT_EQ(status, LoadStringResource(63080)) << "the status bar says why it did not land";
    EXPECT_FALSE(doc->HasUnsavedChange()) << "the tab shows no change";
    EXPECT_EQ(doc->GetItem()->CurrentSnapshot(), undoBefore) << "no undo step was taken";
    EXPECT_TRUE(joined(motorShaft, cogsIn)) << "its link stays";
}

TEST_F(RoundTripGuiTest, CartMassAndCollisionType) {
    NewDesign();
    auto* carts = Place<CTrolleys>("CTrolleys", wxPoint(300, 200));
    ASSERT_NE(carts, nullptr);
    Show(carts);
    EXPECT_EQ(Bar()->TemplateId(), 516);
    const double mass = carts->Cart1Mass();
    int steps = Steps();
    // The box shows the label's kilograms.
    TypeIntoBox(kIdCart1Mass, "3");
    EXPECT_NEAR(carts->Cart1Mass(), 3.0, 1e-9) << "was " << mass;
    // With its prefix: 3 kg is 3.00 and k, not a blank (3 g).
    auto* massBox = Control<CEditBoxWithUnits>(kIdCart1Mass);
    ASSERT_NE(massBox, nullptr);
    EXPECT_EQ(massBox->GetPrefix(), U'k');
    EXPECT_EQ(Steps() - steps, StepsOfTyping("3"));

    auto* combo = Control<wxComboBox>(kIdCollisionCombo);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 3u);
    steps = Steps();
    Pick(kIdCollisionCombo, FromUtf8(LoadStringResource(kIdsInelastic)));
    EXPECT_EQ(carts->collisionType, 1);
    EXPECT_EQ(carts->Restitution(), 0.0);
    EXPECT_EQ(Steps() - steps, 1);
    Pick(kIdCollisionCombo, FromUtf8(LoadStringResource(kIdsSemiElastic)));
    EXPECT_EQ(carts->collisionType, 2);
    EXPECT_EQ(carts->Restitution(), 0.5);
    Shoot("page-516.png");
}

TEST_F(RoundTripGuiTest, VelocitySourceDirection) {
    NewDesign();
    auto* source = Place<CVelSource>("CVelSource");
    ASSERT_NE(source, nullptr);
    Show(source);
    EXPECT_EQ(Bar()->TemplateId(), 583);
    ASSERT_EQ(source->direction, 0);
    auto* combo = Control<wxComboBox>(kIdDirectionCombo);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 2u);
    int steps = Steps();
    Pick(kIdDirectionCombo, combo->GetString(1));
    EXPECT_EQ(source->direction, 1);
    EXPECT_EQ(Steps() - steps, 1);
    steps = Steps();
    Pick(kIdDirectionCombo, combo->GetString(0));
    EXPECT_EQ(source->direction, 0);
    EXPECT_EQ(Steps() - steps, 1);
    Shoot("page-583.png");
}

TEST_F(RoundTripGuiTest, TransistorGainTypedOrSetFromCodeAndTheFlipButtons) {
    Open("transistor-switch.wzn");
    auto* transistor = FirstOf<CNPN>(design);
    ASSERT_NE(transistor, nullptr);
    Show(transistor);
    EXPECT_EQ(Bar()->TemplateId(), 584);

    // A step of this design solves in several passes and gives way to
    // waiting events, to be taken again on the next idle pass: at least
    // one step, and never more than one a pass of the bar.
    int steps = Steps();
    TypeIntoBox(40011, "250");
    RetryStep();
    EXPECT_DOUBLE_EQ(transistor->GetGain(), 250.0);
    EXPECT_GE(Steps() - steps, 1);
    EXPECT_LE(Steps() - steps, StepsOfTyping("250"));

    // A value set from code shows once the bar is refreshed.
    auto* label = dynamic_cast<CValue*>(transistor->GetValueChild());
    ASSERT_NE(label, nullptr);
    label->number.SetValue(75.0);
    label->UpdateText(label->number);
    Ui().UpdateActivePropertyBar(transistor);
    Pump(200);
    EXPECT_EQ(BoxText(40011).rfind("75", 0), 0u) << BoxText(40011);

    // The flip buttons show their pictures and mirror the transistor.
    auto* vertical = Control<CPanelButton>(kFlipVerticalButton);
    auto* horizontal = Control<CPanelButton>(kFlipHorizontalButton);
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(horizontal, nullptr);
    EXPECT_TRUE(vertical->Picture().PixelsEqual(LoadUiPicture(kFlipVerticalBitmap)));
    EXPECT_TRUE(horizontal->Picture().PixelsEqual(LoadUiPicture(kFlipHorizontalBitmap)));
    EXPECT_FALSE(vertical->Picture().PixelsEqual(horizontal->Picture()));
    const int start = transistor->orientation;
    steps = Steps();
    ClickWindow(vertical);
    RetryStep();
    const int flipped = transistor->orientation;
    EXPECT_NE(flipped, start);
    EXPECT_EQ(Steps() - steps, 1);
    ClickWindow(vertical);
    EXPECT_EQ(transistor->orientation, start);
    ClickWindow(Control<CPanelButton>(kFlipHorizontalButton));
    EXPECT_NE(transistor->orientation, start);
    EXPECT_NE(transistor->orientation, flipped);
    EXPECT_TRUE(design->ContainsPart(transistor));
    Shoot("page-584.png");
}

TEST_F(RoundTripGuiTest, ControlBlockShowOffDropsThePanelCopy) {
    Open("block-potentiometer.wzn");
    auto* block = FirstOf<CCtrlBlock>(design);
    ASSERT_NE(block, nullptr);
    ASSERT_FALSE(block->PanelCopies().empty());
    // Clicked on a copy in its panel, as a user would: the selection holds
    // the copy, which the block deletes when it rebuilds its panel.
    CPart* copy = block->PanelCopies().front();
    ShowAt(block, copy->bounds.CenterPoint());
    ASSERT_NE(view->GetSelection(), nullptr);
    ASSERT_EQ(view->GetSelection()->GetFirstPart(), copy);
    EXPECT_EQ(Bar()->TemplateId(), 577);
    // The first content's "Show" and label are on the page from the start,
    // so that a change elsewhere on the page keeps its copy.
    auto* show = Control<wxCheckBox>(kIdBlockShow);
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->GetValue());
    auto* label = Control<wxTextCtrl>(kIdBlockLabel);
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->GetValue().empty());
    const size_t copies = block->PanelCopies().size();
    TypeInto(Control<wxTextCtrl>(kIdBlockName), "Knob");
    EXPECT_EQ(block->GetName(), "Knob");
    EXPECT_EQ(block->PanelCopies().size(), copies);
    int steps = Steps();
    ClickWindow(show);
    EXPECT_FALSE(show->GetValue());
    EXPECT_EQ(block->PanelCopies().size(), copies - 1);
    EXPECT_EQ(Steps() - steps, 1);
    // The deleted copy left the selection; the view draws without it and
    // the bar keeps the block.
    EXPECT_TRUE(!view->GetSelection() || !view->GetSelection()->GetFirstPart());
    frame->GetDesignCanvas()->Refresh();
    frame->GetDesignCanvas()->Update();
    Pump(200);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->Part(), block);
    // On again: the copy comes back.
    ClickWindow(Control<wxCheckBox>(kIdBlockShow));
    EXPECT_EQ(block->PanelCopies().size(), copies);
}

// Every page of the electronic and mechanical parts as the bar shows it for
// a part just placed (one design each): the title is the part's name, no
// placeholder is left, and the shots and one sheet per family are kept in
// tests/gui-shots/pages/ beside the templates' own (bar-NNN.png and
// FAMILY-bar.png).
TEST_F(RoundTripGuiTest, EveryPageOfTheTwoFamiliesAsTheBarShowsIt) {
    const std::map<std::string, std::vector<std::pair<int, const char*>>> families = {
        {"electronic",
         {{550, "CVPulse"}, {551, "C741"}, {584, "CNPN"}, {577, "CCtrlBlock"}, {647, "CLightSensor"},
          {648, "CTempSensor"}, {649, "CSoundSensor"}, {650, "CSystemMessage"}}},
        {"mechanical", {{515, "CTwoCogs"}, {516, "CTrolleys"}, {583, "CVelSource"}}},
    };
    const fs::path pagesDir = ShotFolder("pages");
    for (const auto& [family, pages] : families) {
        std::string montage = "montage -font Liberation-Sans -pointsize 10";
        for (const auto& [id, className] : pages) {
            SCOPED_TRACE(className);
            NewDesign();
            CPart* part = Place<CPart>(className, wxPoint(300, 240));
            ASSERT_NE(part, nullptr);
            Main().ShowPartProperties(part, view);
            Pump(300);
            ASSERT_NE(Bar(), nullptr);
            ASSERT_EQ(Bar()->Part(), part);
            EXPECT_EQ(Bar()->TemplateId(), id);
            // The title is the name, cut with "..." only where it does not fit.
            const std::string name = part->GetDisplayName(), title = Bar()->TitleText();
            EXPECT_FALSE(name.empty());
            if (title != name) {
                ASSERT_GE(title.size(), 3u) << title;
                EXPECT_EQ(title.substr(title.size() - 3), "...") << title << " for " << name;
                EXPECT_EQ(name.rfind(title.substr(0, title.size() - 3), 0), 0u) << title << " for " << name;
            }
            for (wxWindow* child : Bar()->GetChildren()) {
                const int control = ControlIdOf(child);
                if (control >= 40001 && control <= 44998)
                    EXPECT_NE(dynamic_cast<CNumberBoxBase*>(child), nullptr) << control << " is still a placeholder";
                if (control >= 46000 && control <= 46999)
                    EXPECT_NE(dynamic_cast<CDlgGroupBox*>(child), nullptr) << control << " is still a placeholder";
                if (control == 45011 || control == 45012 || control == kFlipVerticalButton ||
                    control == kFlipHorizontalButton)
                    EXPECT_NE(dynamic_cast<CPanelButton*>(child), nullptr) << control << " is still a placeholder";
                if (control == kIdBlockPicture)
                    EXPECT_NE(dynamic_cast<CStaticBitmap*>(child), nullptr) << control << " is still a placeholder";
            }
            const std::string shot = Shoot("bar-" + std::to_string(id) + ".png");
            const fs::path kept = pagesDir / ("bar-" + std::to_string(id) + ".png");
            fs::copy_file(shot, kept, fs::copy_options::overwrite_existing);
            montage += " -label " + std::to_string(id) + " " + kept.string();
            // Closed unchanged, so that the next design is the only one.
            static_cast<CVexoDoc*>(design->document)->SetModifiedFlag(false);
            Main().RouteCommand(kCmdClose);
            Pump(300);
        }
        const std::string sheet = (pagesDir / (family + "-bar.png")).string();
        montage += " -tile x1 -geometry +6+6 " + sheet;
        EXPECT_EQ(std::system(montage.c_str()), 0) << montage;
        EXPECT_TRUE(fs::exists(sheet));
    }
}

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "test_gui_roundtrip"); }
