// The sensor and output blocks in running designs: what the sensors drive
// for each position of their environment, the digital sensors' handles,
// the version gate of the analogue sensors' mode, their panel copies and
// property pages; the output blocks' after-solve behaviour, the radio pair,
// the sign's fitting, the stored shown state; and the XML of them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../../core/draw_test_util.h"
#include "../../core/solver/spice_network.h"
#include "../../export/xml_check.h"
#include "components/electronic/ctrl_block.h"
#include "components/electronic/environment_handles.h"
#include "components/electronic/logic_gates.h"
#include "components/electronic/output_blocks.h"
#include "components/electronic/sensor_blocks.h"
#include "core/circuit_size_manager.h"
#include "export/xml_exporter.h"
#include "graphics/visual/picture_library.h"
#include "junction_fixture.h"
#include "text/flow_meter_message.h"
#include "support/core/fake_cmd_ui.h"
#include "support/core/fake_property_page.h"
#include "support/electronic/system_block_designs.h"

namespace {

using namespace electronic_test;

// The pull resistor that tells an undriven output (it sits at the pull
// rail's 2.5 V) from a driven one.
constexpr double kPullOhms = 1e6;
constexpr double kPullVolts = 2.5;

class SystemBlocksTest : public JunctionTest {
public:
    // The part's output pulled weakly towards 2.5 V.
    void Pull(CComponent* part, int terminal = 0) { Feed(Rail(kPullVolts), part, terminal, kPullOhms); }
    static double V(CComponent* part, int terminal = 0) { return part->GetTerminal(terminal)->Value(); }
    double Supply() const { return design->GetLogicSupply(); }
    // A logic input at a terminal of the part, switched on or off.
    CLogicIn* Input(CComponent* part, int terminal, bool on) {
        auto* in = Put(new CLogicIn);
        in->displayState = on ? 1 : 0;
        Tie(in, 0, part, terminal);
        return in;
    }
    template <class H>
    static H* HandleOf(CComponent* sensor) {
        for (CPart* c = sensor->firstChild; c; c = c->next)
            if (auto* h = dynamic_cast<H*>(c)) return h;
        return nullptr;
    }
};

enum class Out { Undriven, High, Fraction };

// --- Sensors ---

TEST_F(SystemBlocksTest, AnalogueSensorsDriveTheirOutputFromTheEnvironmentPosition) {
    struct Case {
        const char* name;
        std::function<CAnalogueSensor*()> make;
        bool thresholding;
        int position;
        Out out;
        double fraction;  // of the supply, for Out::Fraction
    };
    auto temp = [] { return new CTempSensor; };
    auto light = [] {
        auto* s = new CLightSensor;
        s->chosen = " 60% ";
        s->ApplyThresholdChoice();
        return s;
    };
    auto sound = [] { return new CSoundSensor; };
    const Case cases[] = {
        // Thresholding off: (K - 273) / 100 of the supply.
        {"temperature at its start", temp, false, CThermometer::kInitial, Out::Fraction, 0.2},
        {"temperature at the top", temp, false, 0, Out::Fraction, 1.0},
        {"temperature at the bottom", temp, false, 50, Out::Fraction, 0.0},
        {"light at half", light, false, 25, Out::Fraction, 0.6},
        {"sound at the top", sound, false, 0, Out::Fraction, 1.0},
        // The default 40 degrees: reached from the top down to position 30
        // (313 K), undriven below.
        {"temperature 373 K", temp, true, 0, Out::High, 0},
        {"temperature 313 K", temp, true, 30, Out::High, 0},
        {"temperature 311 K", temp, true, 31, Out::Undriven, 0},
        {"temperature 273 K", temp, true, 50, Out::Undriven, 0},
        // " 60% " is level 3: positions 0 to 29.
        {"light level 5", light, true, 0, Out::High, 0},
        {"light level 3", light, true, 29, Out::High, 0},
        {"light level 2", light, true, 30, Out::Undriven, 0},
        // The default sound threshold 3 is only the top level.
        {"sound level 3", sound, true, 15, Out::High, 0},
        {"sound level 2", sound, true, 16, Out::Undriven, 0},
        {"sound quiet", sound, true, 48, Out::Undriven, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at position " << c.position);
        Fresh();
        CAnalogueSensor* sensor = Put(c.make());
        sensor->SetMode(c.thresholding);
        auto* slider = HandleOf<CEnvironmentSlider>(sensor);
        ASSERT_NE(slider, nullptr);
        slider->SetPosition(design.get(), c.position);
        EXPECT_EQ(slider->state, c.position);
        Pull(sensor);
        Run(1);
        switch (c.out) {
            case Out::Undriven: EXPECT_NEAR(V(sensor), kPullVolts, 1e-9); break;
            case Out::High: EXPECT_NEAR(V(sensor), Supply(), 1e-3); break;
            case Out::Fraction: EXPECT_NEAR(V(sensor), c.fraction * Supply(), 1e-3); break;
        }
    }
}

TEST_F(SystemBlocksTest, TheScenesClampTheirPositionsAndTellTheirValues) {
    struct Case {
        std::function<CEnvironmentSlider*()> make;
        int asked, position, value, frame;
    };
    const Case cases[] = {
        {[] { return new CThermometer; }, -5, 0, 373, 10},
        {[] { return new CThermometer; }, 40, 40, 293, 2},
        {[] { return new CThermometer; }, 99, 50, 273, 0},
        {[] { return new CSun; }, 0, 0, 5, 5},
        {[] { return new CSun; }, 29, 29, 3, 3},
        {[] { return new CSun; }, 70, 50, 0, 0},
        {[] { return new CNoiseLevel; }, 16, 16, 2, 2},
        {[] { return new CNoiseLevel; }, 60, 48, 0, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CEnvironmentSlider> s(c.make());
        SCOPED_TRACE(testing::Message() << s->GetRuntimeClass()->m_lpszClassName << " asked " << c.asked);
        CReportRecorder owner;
        s->SetOwner(&owner);
        s->SetPosition(nullptr, c.asked);
        EXPECT_EQ(s->state, c.position);
        ASSERT_EQ(owner.states.size(), 1u);
        EXPECT_EQ(owner.states[0], c.value);
        EXPECT_EQ(s->SceneFrame(s->state), c.frame);
        s->SetOwner(nullptr);
    }
}

TEST_F(SystemBlocksTest, DigitalSensorsFollowTheirHandlesPressAndRelease) {
    struct Case {
        std::function<CDigitalSensor*()> make;
        int initial;        // the sensor's state before the press
        int whileDown;      // what the sensor holds while the button is down
        int afterRelease;
    };
    const Case cases[] = {
        // Momentary: 1 while held, 0 after.
        {[] { return new CPressureSensor; }, 0, 1, 0},
        {[] { return new CPushSwitchSensor; }, 0, 1, 0},
        {[] { return new CCoinSensor; }, 0, 1, 0},
        // The latch changes on release only.
        {[] { return new CSwitchSensor; }, 0, 0, 1},
        {[] { return new CSwitchSensor; }, 1, 1, 0},
        // Reed, tilt, moisture: 1 while down, whatever the new state, then
        // the new state.
        {[] { return new CReedSensor; }, 0, 1, 1},
        {[] { return new CReedSensor; }, 1, 1, 0},
        {[] { return new CTiltSensor; }, 1, 1, 0},
        {[] { return new CMoistureSensor; }, 1, 1, 0},
        {[] { return new CMoistureSensor; }, 0, 1, 1},
    };
    for (const Case& c : cases) {
        Fresh();
        CDigitalSensor* sensor = Put(c.make());
        SCOPED_TRACE(testing::Message() << sensor->GetRuntimeClass()->m_lpszClassName << " from " << c.initial);
        CToggle* handle = sensor->FindHandle();
        ASSERT_NE(handle, nullptr);
        handle->state = static_cast<uint16_t>(c.initial);
        sensor->state = c.initial;
        Pull(sensor);
        handle->OnMouseDown(design.get(), 0, 0);
        EXPECT_EQ(sensor->state, c.whileDown);
        Run(1);
        EXPECT_NEAR(V(sensor), c.whileDown ? Supply() : kPullVolts, 1e-3);
        handle->OnMouseUp(design.get(), 0, 0);
        EXPECT_EQ(sensor->state, c.afterRelease);
        Run(1);
        EXPECT_NEAR(V(sensor), c.afterRelease ? Supply() : kPullVolts, 1e-3);
    }
}

TEST_F(SystemBlocksTest, HandlesKeepTheirRecordsBasesLayoutsAndStoredState) {
    struct Case {
        std::function<CPart*()> make;
        const char* recordBase;
        int layoutKind;
    };
    const Case cases[] = {
        {[] { return new CThermometer; }, "CSlider", kLayoutSlider},
        {[] { return new CSun; }, "CSlider", kLayoutSlider},
        {[] { return new CNoiseLevel; }, "CSlider", kLayoutSlider},
        {[] { return new CFootHeight; }, "CSlider", kLayoutLeverOrKey},
        {[] { return new CCoinHeight; }, "CSlider", kLayoutLeverOrKey},
        {[] { return new CPushSwitch; }, "CToggle", kLayoutLeverOrKey},
        {[] { return new CLatch; }, "CToggle", kLayoutLatchingKey},
        {[] { return new CWindow; }, "CToggle", kLayoutLatchingKey},
        {[] { return new CPinball; }, "CToggle", kLayoutLatchingKey},
        {[] { return new CRain; }, "CToggle", kLayoutLatchingKey},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CPart> h(c.make());
        SCOPED_TRACE(h->GetRuntimeClass()->m_lpszClassName);
        EXPECT_STREQ(h->GetRuntimeClass()->m_pBaseClass->m_lpszClassName, c.recordBase);
        CHandleLayout layout;
        h->GetHandleLayout(layout);
        EXPECT_EQ(layout.entry[0].pass, c.layoutKind);
        // The state survives the stored form (the lever's).
        auto* t = dynamic_cast<CToggle*>(h.get());
        ASSERT_NE(t, nullptr);
        t->state = 1;
        std::vector<uint8_t> bytes;
        {
            CArchive out(bytes);
            out.WriteObject(h.get());
        }
        CArchive in(bytes.data(), bytes.size());
        std::unique_ptr<CObject> read(in.ReadObject());
        auto* back = dynamic_cast<CToggle*>(read.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetRuntimeClass(), h->GetRuntimeClass());
        EXPECT_EQ(back->state, 1);
        EXPECT_EQ(in.BytesLeft(), 0u);
    }
}

TEST_F(SystemBlocksTest, ADesignSavedBeforeTheVersionGateLoadsItsAnalogueSensorsDigital) {
    // Saved in analogue mode with a threshold of 55 degrees: a file before
    // the gate stores neither, and the reader must not read past them.
    CTempSensor temp;
    temp.AttachToCircuit(nullptr);
    temp.SetMode(false);
    temp.threshold = 328.0f;
    temp.thresholdNumber.SetValue(55.0);
    CSoundSensor sound;
    sound.AttachToCircuit(nullptr);
    sound.SetMode(false);
    sound.threshold = 2.0f;
    CLightSensor light;
    light.AttachToCircuit(nullptr);
    light.SetMode(false);
    light.thresholdLevel = 2;
    light.chosen = " 40% ";
    struct Case {
        CAnalogueSensor* sensor;
        uint16_t version;
        bool digital;
    };
    for (const Case& c : {Case{&temp, 0x20B0, true}, Case{&temp, 0x10B2, true}, Case{&temp, 0x20B1, false},
                          Case{&sound, 0x20B0, true}, Case{&light, 0x20B0, true}, Case{&light, 0x10B3, false}}) {
        SCOPED_TRACE(testing::Message() << c.sensor->GetRuntimeClass()->m_lpszClassName << " version " << std::hex
                                        << c.version);
        // The bytes such a file holds: the current form less the two items.
        std::vector<uint8_t> bytes;
        {
            CArchive out(bytes);
            Ctx().fileVersion = c.version;
            out.WriteObject(c.sensor);
        }
        if (c.digital) {
            // Files of those versions have no mode text and flag: take the
            // counted "Analog" and the flag 0 out.
            const std::vector<uint8_t> mode = {6, 'A', 'n', 'a', 'l', 'o', 'g', 0, 0, 0, 0};
            auto at = std::search(bytes.begin(), bytes.end(), mode.begin(), mode.end());
            ASSERT_NE(at, bytes.end());
            bytes.erase(at, at + static_cast<std::ptrdiff_t>(mode.size()));
        }
        Ctx().fileVersion = c.version;
        CArchive in(bytes.data(), bytes.size());
        std::unique_ptr<CObject> read(in.ReadObject());
        Ctx().fileVersion = kThisFileVersion;
        auto* back = dynamic_cast<CAnalogueSensor*>(read.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(in.BytesLeft(), 0u);
        EXPECT_EQ(back->thresholding, c.digital ? 1 : 0);
        EXPECT_EQ(back->modeText, c.digital ? "Digital" : "Analog");
        if (auto* t = dynamic_cast<CTempSensor*>(back)) {
            EXPECT_EQ(t->threshold, 328.0f);
            EXPECT_EQ(t->thresholdNumber.GetValue(), 55.0);
        }
        if (auto* s = dynamic_cast<CSoundSensor*>(back)) {
            EXPECT_EQ(s->threshold, 2.0f);
        }
        if (auto* l = dynamic_cast<CLightSensor*>(back)) {
            EXPECT_EQ(l->thresholdLevel, 2);
            EXPECT_EQ(l->chosen, " 40% ");
        }
    }
}

TEST_F(SystemBlocksTest, PanelCopiesOfSensorHandlesOperateTheSensor) {
    // A block with its contents placed in it: the panel is built from them.
    auto inBlock = [&](std::initializer_list<CComponent*> parts) {
        auto* block = new CCtrlBlock;
        block->AttachToCircuit(design.get());
        design->AddChild(block);
        block->AssignNumber(design.get());
        const CRect page = design->GetSizeManager().GetBlockRect(block);
        ElectronicLayout lay(*design);
        int y = page.top + 96;
        for (CComponent* part : parts) {
            lay.Place(part, CPoint(page.left + 160, y));
            y += 128;
        }
        return std::make_pair(block, page);
    };
    auto* latchSensor = new CSwitchSensor;
    auto* pushSensor = new CPushSwitchSensor;
    auto [block, page] = inBlock({latchSensor});
    auto [pushBlock, pushPage] = inBlock({pushSensor});
    (void)page;
    (void)pushPage;
    // The latch is on and the push switch held down when the panel is made.
    latchSensor->FindHandle()->OnMouseDown(design.get(), 0, 0);
    latchSensor->FindHandle()->OnMouseUp(design.get(), 0, 0);
    pushSensor->FindHandle()->OnMouseDown(design.get(), 0, 0);
    ASSERT_EQ(latchSensor->state, 1);
    ASSERT_EQ(pushSensor->state, 1);
    block->AddContent(latchSensor);
    block->RebuildPanel();
    pushBlock->AddContent(pushSensor);
    pushBlock->RebuildPanel();
    CLatch* latchCopy = nullptr;
    CPushSwitch* pushCopy = nullptr;
    for (CPart* p : block->PanelCopies())
        if (auto* l = dynamic_cast<CLatch*>(p)) latchCopy = l;
    for (CPart* p : pushBlock->PanelCopies())
        if (auto* s = dynamic_cast<CPushSwitch*>(p)) pushCopy = s;
    ASSERT_NE(latchCopy, nullptr);
    ASSERT_NE(pushCopy, nullptr);
    EXPECT_EQ(latchCopy->state, 1);  // shows the switch's position
    EXPECT_EQ(pushCopy->state, 0);   // a momentary copy starts released
    EXPECT_EQ(latchCopy->GetOwner(), nullptr);

    latchCopy->OnMouseDown(design.get(), 0, 0);
    latchCopy->OnMouseUp(design.get(), 0, 0);
    EXPECT_EQ(latchSensor->state, 0);
    EXPECT_EQ(latchSensor->FindHandle()->state, 0);
    EXPECT_EQ(latchCopy->state, 0);

    pushSensor->FindHandle()->OnMouseUp(design.get(), 0, 0);
    pushCopy->OnMouseDown(design.get(), 0, 0);
    EXPECT_EQ(pushSensor->state, 1);
    pushCopy->OnMouseUp(design.get(), 0, 0);
    EXPECT_EQ(pushSensor->state, 0);

    // A thermometer's copy takes the thermometer's position and moves it.
    auto* tempSensor = new CTempSensor;
    auto [second, secondPage] = inBlock({tempSensor});
    (void)secondPage;
    HandleOf<CThermometer>(tempSensor)->SetPosition(design.get(), 10);
    second->AddContent(tempSensor);
    // A block tall enough for the thermometer's panel copy.
    second->bounds.bottom = second->bounds.top + 160;
    second->RebuildPanel();
    CThermometer* tempCopy = nullptr;
    for (CPart* p : second->PanelCopies())
        if (auto* t = dynamic_cast<CThermometer*>(p)) tempCopy = t;
    ASSERT_NE(tempCopy, nullptr);
    EXPECT_EQ(tempCopy->state, 10);
    // Dragged to its top with handles working: both move, the sensor
    // hears 373 K.
    design->SetStoredFlags(design->GetStoredFlags() | kHandlesOperable | kAnimation);
    const int top = tempCopy->bounds.top;
    tempCopy->OnMouseDown(design.get(), tempCopy->bounds.left + 3, top + 10);
    tempCopy->OnMouseDrag(design.get(), tempCopy->bounds.left + 3, top - 40);
    tempCopy->OnMouseUp(design.get(), tempCopy->bounds.left + 3, top - 40);
    EXPECT_EQ(tempCopy->state, 0);
    EXPECT_EQ(HandleOf<CThermometer>(tempSensor)->state, 0);
    EXPECT_EQ(tempSensor->temperature, 373.0f);
}

// --- Property pages ---

TEST_F(SystemBlocksTest, TheTemperaturePageTakesDegreesClampsTheRangeAndSwitchesTheMode) {
    auto* s = Put(new CTempSensor);
    auto page = [](const char* box, bool analog) {
        FakePropertyPage p;
        p.AddControl(kTempDigitalRadio);
        p.AddControl(kTempAnalogRadio);
        p.AddControl(kTempThresholdBox, box);
        p.controls[analog ? kTempAnalogRadio : kTempDigitalRadio].check = 1;
        p.saving = true;
        return p;
    };
    // Loading shows the mode and the degrees.
    FakePropertyPage shown;
    shown.AddControl(kTempDigitalRadio);
    shown.AddControl(kTempAnalogRadio);
    shown.AddControl(kTempThresholdBox);
    s->DoPropertyExchange(shown);
    EXPECT_EQ(shown.GetCheck(kTempDigitalRadio), 1);
    EXPECT_EQ(shown.GetCheck(kTempAnalogRadio), 0);
    EXPECT_EQ(std::stod(shown.text[kTempThresholdBox]), 40.0);

    FakePropertyPage warmer = page("55", false);
    s->DoPropertyExchange(warmer);
    EXPECT_EQ(s->threshold, 328.0f);
    FakePropertyPage back = page("40", false);
    s->DoPropertyExchange(back);
    EXPECT_EQ(s->threshold, 313.0f);
    EXPECT_EQ(s->thresholdNumber.GetValue(), 40.0);

    // Out of range: refused, the threshold stays, the box turns red,
    // nobody is told, and the rest of the page is still read (the bar runs
    // this exchange on every keystroke).
    FakePropertyPage tooHot = page("150", false);
    tooHot.AddControl(kIdEnableMoving);
    tooHot.AddControl(kIdEnableValueChanges);
    tooHot.AddControl(kIdEnableControlPanel);
    const uint16_t optionsBefore = s->options;
    tooHot.controls[kIdEnableMoving].check = (s->options & kPartMayMoveWhenLocked) ? 0 : 1;
    s->DoPropertyExchange(tooHot);
    EXPECT_EQ(s->threshold, 313.0f);
    EXPECT_EQ(s->thresholdNumber.GetValue(), 40.0);
    EXPECT_TRUE(tooHot.red[kTempThresholdBox]);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_NE(s->options & kPartMayMoveWhenLocked, optionsBefore & kPartMayMoveWhenLocked);
    // Written back, the box shows the threshold kept.
    tooHot.saving = false;
    s->DoPropertyExchange(tooHot);
    EXPECT_EQ(std::stod(tooHot.text[kTempThresholdBox]), 40.0);
    FakePropertyPage tooCold = page("-5", false);
    s->DoPropertyExchange(tooCold);
    EXPECT_EQ(s->threshold, 313.0f);
    EXPECT_TRUE(tooCold.red[kTempThresholdBox]);
    FakePropertyPage back40 = page("40", false);
    s->DoPropertyExchange(back40);
    EXPECT_FALSE(back40.red[kTempThresholdBox]);
    EXPECT_EQ(s->threshold, 313.0f);

    // A value out of range does not stop the mode switch: "Analog signal"
    // still takes, and the threshold stays as it was.
    FakePropertyPage analogTooHot = page("150", true);
    s->DoPropertyExchange(analogTooHot);
    EXPECT_EQ(s->thresholding, 0);
    EXPECT_EQ(s->modeText, "Analog");
    EXPECT_EQ(s->threshold, 313.0f);
    EXPECT_TRUE(analogTooHot.red[kTempThresholdBox]);
    EXPECT_TRUE(ui.messages.empty());

    FakePropertyPage analog = page("40", true);
    s->DoPropertyExchange(analog);
    EXPECT_EQ(s->thresholding, 0);
    EXPECT_EQ(s->displayState, 1);
    EXPECT_EQ(s->modeText, "Analog");
    FakePropertyPage digital = page("40", false);
    s->DoPropertyExchange(digital);
    EXPECT_EQ(s->thresholding, 1);
    EXPECT_EQ(s->displayState, 0);
    EXPECT_EQ(s->modeText, "Digital");
}

// A value outside 0 to 3 is refused: the threshold stays, the box is red.
TEST_F(SystemBlocksTest, TheSoundPageTakesTheValueItselfAndRefusesOneOutsideZeroToThree) {
    auto* s = Put(new CSoundSensor);
    for (const auto& [typed, threshold, red] :
         {std::tuple<const char*, float, bool>{"2", 2.0f, false}, {"4", 2.0f, true}, {"-1", 2.0f, true},
          {"3", 3.0f, false}, {"0", 0.0f, false}}) {
        SCOPED_TRACE(typed);
        FakePropertyPage p;
        p.AddControl(kSoundDigitalRadio);
        p.AddControl(kSoundAnalogRadio);
        p.AddControl(kSoundThresholdBox, typed);
        p.controls[kSoundDigitalRadio].check = 1;
        p.saving = true;
        s->DoPropertyExchange(p);
        EXPECT_EQ(s->threshold, threshold);
        EXPECT_EQ(p.red[kSoundThresholdBox], red);
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(s->GetEditDecimals(kSoundThresholdBox), 0);
    EXPECT_EQ(s->GetEditDecimals(kSoundDigitalRadio), -1);
}

TEST_F(SystemBlocksTest, TheLightPageListsThePercentagesAndTheChoiceSetsTheLevel) {
    auto* s = Put(new CLightSensor);
    FakePropertyPage p;
    p.AddControl(kLightDigitalRadio);
    p.AddControl(kLightAnalogRadio);
    p.AddControl(kLightThresholdCombo);
    s->InitPropertyPage(&p);
    const std::vector<std::string> expected = {" 0% ", " 20% ", " 40% ", " 60% ", " 80% ", " 100% "};
    ASSERT_EQ(p.GetListCount(kLightThresholdCombo), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.GetListItemText(kLightThresholdCombo, i), expected[i]);
    EXPECT_EQ(p.GetListSelection(kLightThresholdCombo), 5);

    p.SetListSelection(kLightThresholdCombo, 3);
    p.controls[kLightDigitalRadio].check = 1;
    p.saving = true;
    s->DoPropertyExchange(p);
    EXPECT_EQ(s->chosen, " 60% ");
    EXPECT_EQ(s->thresholdLevel, 3);

    // Any other text is level 5.
    for (const auto& [text, level] : {std::pair<const char*, int>{" 0% ", 0}, {" 80% ", 4}, {"60%", 5}, {"", 5}}) {
        s->chosen = text;
        s->ApplyThresholdChoice();
        EXPECT_EQ(s->thresholdLevel, level) << text;
    }
}

TEST_F(SystemBlocksTest, TheThresholdControlIsEnabledOnlyWhileThresholdingAndUnlocked) {
    auto* t = Put(new CTempSensor);
    auto* l = Put(new CLightSensor);
    struct Case {
        bool thresholding, locked;
        uint16_t options;
        bool enabled;
    };
    for (const Case& c : {Case{true, false, 0, true}, Case{false, false, 0, false}, Case{true, true, 0, false},
                          Case{true, true, kPartMayChangeValueWhenLocked, true},
                          Case{false, true, kPartMayChangeValueWhenLocked, false}}) {
        SCOPED_TRACE(testing::Message() << c.thresholding << c.locked << c.options);
        if (((design->GetStoredFlags() & kFileLocked) != 0) != c.locked) design->ToggleFlags(kFileLocked);
        for (auto [sensor, id] : {std::pair<CAnalogueSensor*, int>{t, kTempThresholdBox}, {l, kLightThresholdCombo}}) {
            sensor->SetMode(c.thresholding);
            sensor->options = c.options;
            FakeCmdUI ui(id);
            EXPECT_EQ(sensor->OnUpdatePropertyControl(ui), 1);
            EXPECT_EQ(ui.enabled, c.enabled ? 1 : 0);
        }
    }
}

// --- Output blocks ---

TEST_F(SystemBlocksTest, ALampAtExactlyTheThresholdStaysOffAndALitLampReloadsInverted) {
    const double threshold = design->GetLogicLevels().inputThreshold;
    for (const auto& [volts, lit] : {std::pair<double, int>{threshold, 0}, {threshold + 1e-6, 1}, {0.0, 0}}) {
        SCOPED_TRACE(volts);
        Fresh();
        auto* lamp = Put(new CSystemLamp);
        auto* rail = Rail(volts);
        Wire(rail, lamp, 0);
        Run(1);
        EXPECT_EQ(lamp->state, lit);
        EXPECT_EQ(lamp->shownState, lit);
        EXPECT_EQ(lamp->displayState, lit);
    }
    // The lamp of the last case lit: saved and read, it shows state 1 and
    // shown state 0, so that the first after-solve redraws it.
    Fresh();
    auto* lamp = Put(new CSystemLamp);
    Wire(Rail(5.0), lamp, 0);
    Run(1);
    ASSERT_EQ(lamp->shownState, 1);
    auto loaded = RoundTrip(*design);
    auto* again = Find<CSystemLamp>(*loaded);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->state, 1);
    EXPECT_EQ(again->shownState, 0);
}

TEST_F(SystemBlocksTest, SuspendingEditsShowsALitBlockLitAndBlocksDescribeThemselves) {
    auto* heater = Put(new CSystemHeater);
    Wire(Rail(5.0), heater, 0);
    Run(1);
    ASSERT_EQ(heater->shownState, 1);
    heater->displayState = 0;  // as a reset leaves it
    heater->OnEditSuspendToggled();
    EXPECT_EQ(heater->displayState, 1);
    auto* dark = Put(new CSystemHeater);
    dark->OnEditSuspendToggled();
    EXPECT_EQ(dark->displayState, 0);
    // Outside a block: the number tag, as a logic input says it.
    std::string text = "old";
    EXPECT_EQ(heater->Describe(text, 0, design.get(), 0, 0), 0);
    EXPECT_EQ(text, heater->GetNumberTag());
    EXPECT_FALSE(text.empty());
}

TEST_F(SystemBlocksTest, AnAlarmKeepsTheBuzzerOnEveryStepWhileItsInputIsHigh) {
    auto* alarm = Put(new CSystemAlarm);
    CLogicIn* in = Input(alarm, 0, true);
    HeadlessRun run(*design);
    for (int step = 0; step < 3; ++step) {
        ASSERT_EQ(run.Run(1), 1);
        EXPECT_EQ(design->buzzerOn & 1, 1) << step;
        EXPECT_EQ(alarm->displayState, 1);
    }
    in->displayState = 0;
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(design->buzzerOn & 1, 0);
    EXPECT_EQ(alarm->displayState, 0);
}

TEST_F(SystemBlocksTest, ACanDispenserAnimatesFourFramesOfTheRatesSteps) {
    struct Case {
        double rate;
        int stepsPerFrame;
    };
    for (const Case& c : {Case{5.0, 1}, Case{100.0, 10}}) {
        SCOPED_TRACE(c.rate);
        Fresh();
        design->sampleRate = c.rate;
        auto* can = Put(new CSystemCan);
        CLogicIn* in = Input(can, 0, true);
        HeadlessRun run(*design);
        std::vector<int> frames;
        int dispensingSteps = 0;
        for (int step = 0; step < 4 * c.stepsPerFrame + 4; ++step) {
            ASSERT_EQ(run.Run(1), 1);
            frames.push_back(can->displayState);
            dispensingSteps += can->dispensing;
        }
        EXPECT_EQ(dispensingSteps, 4 * c.stepsPerFrame);
        for (int f = 1; f < 4; ++f) EXPECT_EQ(frames[static_cast<size_t>(f * c.stepsPerFrame)], f) << f;
        EXPECT_EQ(frames.back(), 0);
        // Held high: one can only. Low, then high again: the next one.
        EXPECT_EQ(can->dispensing, 0);
        in->displayState = 0;
        ASSERT_EQ(run.Run(1), 1);
        EXPECT_EQ(can->dispensing, 0);
        in->displayState = 1;
        ASSERT_EQ(run.Run(1), 1);
        EXPECT_EQ(can->dispensing, 1);
    }
}

TEST_F(SystemBlocksTest, AWheelTurnsWhileItsInputsDifferAndWrapsAfterTwelve) {
    auto* wheel = Put(new CSystemMotor);
    CLogicIn* a = Input(wheel, 0, false);
    CLogicIn* b = Input(wheel, 1, true);
    HeadlessRun run(*design);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(wheel->displayState, 1);
    EXPECT_EQ(wheel->direction, 0);
    ASSERT_EQ(run.Run(11), 11);
    EXPECT_EQ(wheel->displayState, 0);  // twelve steps: the first frame again
    a->displayState = 1;
    b->displayState = 0;
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(wheel->displayState, 11);
    EXPECT_EQ(wheel->direction, 2);
    b->displayState = 1;
    ASSERT_EQ(run.Run(3), 3);
    EXPECT_EQ(wheel->displayState, 11);
    EXPECT_EQ(wheel->direction, 1);
}

TEST_F(SystemBlocksTest, TheSevenSegmentBlockShowsTheCodeOfItsInputs) {
    for (const auto& [bits, code] : {std::pair<unsigned, int>{0b0001, 1}, {0b1001, 9}, {0b1111, 15}, {0, 0}}) {
        SCOPED_TRACE(code);
        Fresh();
        auto* digit = Put(new CSystem7SLED);
        // Terminal 0 is the most significant bit.
        for (int t = 0; t < 4; ++t) Input(digit, t, (bits >> (3 - t)) & 1);
        Run(1);
        EXPECT_EQ(digit->displayState, code);
        EXPECT_EQ(digit->lastCode, code);
        digit->ResetDisplayState();
        EXPECT_EQ(digit->displayState, code);
    }
}

TEST_F(SystemBlocksTest, ALongSignMessageIsShortenedWithTwoDots) {
    auto* sign = Put(new CSystemMessage);
    Input(sign, 0, true);
    Run(1);
    ASSERT_EQ(sign->state, 1);
    CFlowMeterMessage* child = sign->FindMessageChild();
    ASSERT_NE(child, nullptr);
    sign->message = "An illuminated sign with a message far too long for its box";
    sign->UpdateMessage();
    ASSERT_TRUE(child->IsTooWide(sign->message));
    // As many leading characters as fit, less two, then "..".
    size_t fits = 0;
    while (fits < sign->message.size() && !child->IsTooWide(sign->message.substr(0, fits + 1))) ++fits;
    ASSERT_GE(fits, 2u);
    EXPECT_EQ(sign->displayText, sign->message.substr(0, fits - 2) + "..");
    EXPECT_EQ(child->GetShownText(), sign->displayText);
    EXPECT_EQ(child->GetFullMessage(), sign->message);
    // A short message is shown whole; an empty one becomes a blank.
    sign->message = "Hi";
    sign->UpdateMessage();
    EXPECT_EQ(sign->displayText, "Hi");
    sign->message.clear();
    sign->UpdateMessage();
    EXPECT_EQ(sign->message, " ");
}

TEST_F(SystemBlocksTest, ANarrowSignStopsShorteningAtAnEmptyText) {
    auto* sign = Put(new CSystemMessage);
    CFlowMeterMessage* child = sign->FindMessageChild();
    ASSERT_NE(child, nullptr);
    child->bounds.right = child->bounds.left + 1;  // nothing fits
    for (const char* text : {"a", "ab", "abc", " "}) {
        SCOPED_TRACE(text);
        sign->message = text;
        sign->UpdateMessage();
        EXPECT_EQ(sign->displayText, "..");
    }
}

TEST_F(SystemBlocksTest, TheSignPageSetsTheMessage) {
    auto* sign = Put(new CSystemMessage);
    Input(sign, 0, true);
    Run(1);
    FakePropertyPage p;
    p.AddControl(kSignMessageBox, "Exit");
    p.saving = true;
    sign->DoPropertyExchange(p);
    EXPECT_EQ(sign->message, "Exit");
    EXPECT_EQ(sign->FindMessageChild()->GetShownText(), "Exit");
    Run(1);
    EXPECT_EQ(sign->FindMessageChild()->GetShownText(), "Exit");
}

TEST_F(SystemBlocksTest, AReceiverFollowsTheTransmittersTwoStepsLateAndNeverAClock) {
    auto* tx = Put(new CSystemASend);
    CLogicIn* in = Input(tx, 0, false);
    auto* rx = Put(new CSystemAReceive);
    Pull(rx);
    auto* clock = Put(new CClock);
    Pull(clock);
    {
        HeadlessRun run(*design);
        std::string levels;
        for (int step = 0; step < 8; ++step) {
            if (step == 3) in->displayState = 1;
            if (step == 6) in->displayState = 0;
            ASSERT_EQ(run.Run(1), 1);
            levels += V(rx) > 2.5 ? 'H' : 'L';
            // Driven low, not left undriven.
            if (levels.back() == 'L') {
                EXPECT_LT(V(rx), 0.01);
            }
        }
        // High at step 3: the receiver from step 5; low at step 6: from step 8.
        EXPECT_EQ(levels, "LLLLLHHH");
        ASSERT_EQ(run.Run(1), 1);
        EXPECT_LT(V(rx), 0.01);
    }

    // A clock alone never switches a receiver on.
    Fresh();
    auto* lone = Put(new CSystemAReceive);
    Put(new CClock);
    HeadlessRun second(*design);
    for (int step = 0; step < 10; ++step) {
        ASSERT_EQ(second.Run(1), 1);
        EXPECT_LT(V(lone), 0.01) << step;
        EXPECT_EQ(lone->displayState, (step + 1) % 4);
    }
}

TEST_F(SystemBlocksTest, OutputCopiesOnAPanelShowWhatTheirBlockShows) {
    auto* block = new CCtrlBlock;
    block->AttachToCircuit(design.get());
    design->AddChild(block);
    block->AssignNumber(design.get());
    const CRect page = design->GetSizeManager().GetBlockRect(block);
    ElectronicLayout lay(*design);
    auto* in = lay.Place(new CLogicIn, CPoint(page.left + 96, page.top + 96));
    in->displayState = 1;
    auto* lamp = lay.Place(new CSystemLamp, ElectronicLayout::FarEnd(*in, 0));
    block->AddContent(in);
    block->AddContent(lamp);
    block->RebuildPanel();
    CSystemLamp* copy = nullptr;
    for (CPart* p : block->PanelCopies())
        if (auto* l = dynamic_cast<CSystemLamp*>(p)) copy = l;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->isBlockCopy, 1);
    EXPECT_EQ(copy->GetTerminalCount(), 0);
    EXPECT_EQ(copy->GetVisual(), CPictureLibrary::Instance().FindSet(kOutputLampPanelSet));
    Run(1);
    EXPECT_EQ(lamp->displayState, 1);
    EXPECT_EQ(copy->displayState, 1);
}

// --- Pictures ---

TEST_F(SystemBlocksTest, EveryFrameTheBlocksAndScenesDrawExists) {
    struct Case {
        int set;
        int frames;
        CSize size;  // (0, 0): any
    };
    const Case cases[] = {
        {kThermometerSceneSet, 11, {}}, {kSunSceneSet, 6, {}}, {kNoiseSceneSet, 4, {}},
        {kThermometerKnobSet, 3, {}},   {kSunKnobSet, 3, {}},  {kNoiseKnobSet, 3, {}},
        {kFootHeightSet, 2, {}},        {kCoinHeightSet, 2, {}}, {kPushSwitchSet, 2, {}},
        {kLatchSet, 2, {64, 64}},       {kWindowSet, 2, {}},   {kPinballSet, 2, {}},
        {kRainSet, 2, {}},              {kHeaterSet, 2, {}},   {kHeaterPanelSet, 2, {}},
        {kOutputLampSet, 2, {}},        {kOutputLampPanelSet, 2, {}}, {kAlarmSet, 2, {}},
        {kAlarmPanelSet, 2, {}},        {kCanSet, 4, {}},      {kCanPanelSet, 4, {}},
        {kSignSet, 1, {}},              {kSignPanelSet, 1, {}}, {kTransmitterSet, 4, {}},
        {kReceiverSet, 4, {}},          {kWheelSet, 12, {}},   {kWheelPanelSet, 12, {}},
        {kDigitSet, 16, {}},            {kDigitPanelSet, 16, {}}, {kTempSensorSet, 2, {}},
        {kLightSensorSet, 2, {}},       {kSoundSensorSet, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        CVisual* v = CPictureLibrary::Instance().FindSet(c.set);
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(v->LoadBitmaps()) << v->GetLoadError();
        EXPECT_EQ(v->GetFrameCount(), c.frames);
        if (c.size.cx) {
            EXPECT_EQ(v->GetFrameSize(0), c.size);
        }
    }
    // The highest frame each scene asks for is the last one it has.
    EXPECT_EQ(CThermometer().SceneFrame(0), 10);
    EXPECT_EQ(CSun().SceneFrame(0), 5);
    EXPECT_EQ(CNoiseLevel().SceneFrame(0), 3);
    // Panel pictures carry no terminal marks: a panel copy has no inputs.
    for (int set : {kHeaterPanelSet, kOutputLampPanelSet, kAlarmPanelSet, kCanPanelSet, kSignPanelSet,
                    kWheelPanelSet, kDigitPanelSet})
        EXPECT_TRUE(CPictureLibrary::Instance().FindSet(set)->FindMarks().empty()) << set;
}

TEST_F(SystemBlocksTest, ScenesStayVisibleWithAnimationOff) {
    ResetDrawingContext();
    using Colours = std::map<std::pair<int, int>, COLORREF>;
    auto drawn = [](const std::function<void()>& draw) {
        draw_test::Canvas canvas(160, 120);
        draw();
        Colours out;
        for (const auto& p : canvas.NotWhite()) out[p] = canvas.At(p.first, p.second);
        return out;
    };
    auto set = [](int id) { return CPictureLibrary::Instance().FindSet(id); };
    // The latch: nothing with a flag word of 0, frame 0 with animation off,
    // its state's frame while handles work. A plain lever draws nothing
    // with animation off.
    CLatch latch;
    latch.state = 1;
    latch.Offset(CSize(8, 8));
    EXPECT_TRUE(drawn([&] { latch.Draw(0); }).empty());
    EXPECT_EQ(drawn([&] { latch.Draw(kAnimation); }), drawn([&] { set(kLatchSet)->BlitOriented(8, 8, 0, 0, 0); }));
    EXPECT_EQ(drawn([&] { latch.Draw(kHandlesOperable); }),
              drawn([&] { set(kLatchSet)->BlitOriented(8, 8, 1, 0, 0); }));
    CToggle lever(1, nullptr, 0);
    EXPECT_TRUE(drawn([&] { lever.Draw(kAnimation); }).empty());
    // The thermometer: its scene frame for the state at (left + 20, top +
    // 2); the pointer only while handles work.
    CThermometer thermometer(58, 6, nullptr);
    ASSERT_EQ(thermometer.bounds, CRect(8, 8, 58, 76));
    thermometer.state = 40;
    const Colours scene = drawn([&] { set(kThermometerSceneSet)->BlitOriented(28, 10, 2, 0, 0); });
    ASSERT_FALSE(scene.empty());
    EXPECT_EQ(drawn([&] { thermometer.Draw(kAnimation); }), scene);
    EXPECT_EQ(drawn([&] { thermometer.Draw(kHandlesOperable); }), drawn([&] {
                  set(kThermometerSceneSet)->BlitOriented(28, 10, 2, 0, 0);
                  set(kThermometerKnobSet)->BlitOriented(8, 48, 0, 0, 0);
              }));
    ResetDrawingContext();
}

// --- XML ---

TEST_F(SystemBlocksTest, EverySensorAndOutputBlockWritesAValidElement) {
    design = BuildSystemBlocksSample();
    auto* sign = Find<CSystemMessage>(*design);
    ASSERT_NE(sign, nullptr);
    sign->message = "Fire & <smoke> \xE2\x9C\x93";
    std::ostringstream out, diagnostics;
    CXmlExporter xml(out, "test", design.get(), &diagnostics);
    const uint32_t flags = xml.WriteDocument();
    EXPECT_EQ(flags & 0x20, 0u) << "a block was left out";
    const std::string doc = out.str();
    EXPECT_EQ(xmlcheck::Validate(doc), "");
    for (const char* cls :
         {"digital-pressure-pad", "digital-temperature-sensor", "digital-light-sensor", "digital-sound-sensor",
          "digital-latch-switch", "digital-push-switch", "digital-coin-sensor", "digital-reed-switch",
          "digital-tilt-sensor", "digital-moisture-sensor", "digital-heater", "digital-lamp", "digital-alarm",
          "digital-can-dispenser", "digital-message", "digital-transmitter", "digital-receiver", "digital-wheel",
          "digital-7seg-display"})
        EXPECT_NE(doc.find(std::string("<part class=\"electronics/") + cls + "\">"), std::string::npos) << cls;
    EXPECT_NE(doc.find("Fire &amp; &lt;smoke&gt; \xE2\x9C\x93</p>"), std::string::npos);
    // The digital sensors are on; the temperature sensor is analogue at
    // 293 K with its threshold of 313 K.
    const std::regex temp(
        R"re(electronics/digital-temperature-sensor">\s*<p key="analogue-value"[^>]*>293</p>\s*<p key="thresholding-enabled"[^>]*>false</p>\s*<p key="threshold"[^>]*>313</p>)re");
    EXPECT_TRUE(std::regex_search(doc, temp)) << doc.substr(0, 3000);
    const std::regex pad(R"re(electronics/digital-pressure-pad">\s*<p key="digital-value"[^>]*>true</p>)re");
    EXPECT_TRUE(std::regex_search(doc, pad));
}

TEST_F(SystemBlocksTest, SensorsAndOutputBlocksSurviveSavingAndLoading) {
    design = BuildSystemBlocksSample();
    auto* temp = Find<CTempSensor>(*design);
    auto* light = Find<CLightSensor>(*design);
    auto* wheel = Find<CSystemMotor>(*design);
    auto* can = Find<CSystemCan>(*design);
    auto* tx = Find<CSystemASend>(*design);
    ASSERT_TRUE(temp && light && wheel && can && tx);
    temp->temperature = 350.0f;
    light->chosen = " 20% ";
    light->ApplyThresholdChoice();
    light->lightLevel = 4;
    wheel->direction = 2;
    can->counter = 3;
    can->dispensing = 1;
    can->ready = 0;
    tx->frame = 2;
    tx->previousState = 1;
    std::vector<std::string> warnings;
    auto loaded = RoundTrip(*design, &warnings);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(warnings.empty());
    auto* t2 = Find<CTempSensor>(*loaded);
    auto* l2 = Find<CLightSensor>(*loaded);
    auto* w2 = Find<CSystemMotor>(*loaded);
    auto* c2 = Find<CSystemCan>(*loaded);
    auto* x2 = Find<CSystemASend>(*loaded);
    auto* s2 = Find<CSystemMessage>(*loaded);
    auto* p2 = Find<CPressureSensor>(*loaded);
    ASSERT_TRUE(t2 && l2 && w2 && c2 && x2 && s2 && p2);
    EXPECT_EQ(t2->temperature, 350.0f);
    EXPECT_EQ(t2->thresholding, 0);
    EXPECT_EQ(t2->modeText, "Analog");
    EXPECT_EQ(l2->chosen, " 20% ");
    EXPECT_EQ(l2->thresholdLevel, 1);
    EXPECT_EQ(l2->lightLevel, 4);
    EXPECT_EQ(w2->direction, 2);
    EXPECT_EQ(c2->counter, 3);
    EXPECT_EQ(c2->dispensing, 1);
    EXPECT_EQ(c2->ready, 0);
    EXPECT_EQ(x2->frame, 2);
    EXPECT_EQ(x2->previousState, 1);
    EXPECT_EQ(s2->message, "Fire & <smoke>");
    EXPECT_EQ(p2->state, 1);
    ASSERT_NE(p2->FindHandle(), nullptr);
    EXPECT_EQ(p2->FindHandle()->GetOwner(), p2);
    ASSERT_NE(s2->FindMessageChild(), nullptr);
}

// --- The example ---

TEST_F(SystemBlocksTest, ThePressurePadAlarmExampleRunsWithBothOutputsOn) {
    const std::string file = std::string(VEXO_SOURCE_DIR) + "/examples/pressure-pad-alarm.wzn";
    DesignLoadResult loaded = LoadDesignFile(file);
    ASSERT_TRUE(loaded.error.empty()) << loaded.error;
    ASSERT_NE(loaded.design, nullptr);
    auto* alarm = Find<CSystemAlarm>(*loaded.design);
    auto* lamp = Find<CSystemLamp>(*loaded.design);
    auto* pad = Find<CPressureSensor>(*loaded.design);
    ASSERT_TRUE(alarm && lamp && pad);
    EXPECT_EQ(pad->state, 1);
    // Saved again before any step, it keeps the shown states it was given:
    // a save and a load give the same bytes, however often repeated.
    const std::vector<uint8_t> first = SaveDesignToBytes(*loaded.design);
    DesignLoadResult again = LoadDesignFromBytes(first.data(), first.size());
    ASSERT_NE(again.design, nullptr) << again.error;
    EXPECT_EQ(SaveDesignToBytes(*again.design), first);
    spicecheck::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const spicecheck::ProcessResult r =
        spicecheck::RunProcess({std::string(VEXO_TOOLS_DIR) + "/vexo-bench", file, "--steps", "3"}, dir.Path());
    ASSERT_TRUE(r.started);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int seen = 0;
    for (const BenchTerminalLine& line : ParseBenchOutput(r.output)) {
        if (line.key == TerminalKey{"CSystemAlarm", alarm->componentNumber, 0} ||
            line.key == TerminalKey{"CSystemLamp", lamp->componentNumber, 0}) {
            EXPECT_NEAR(line.value, 5.0, 0.01) << std::get<0>(line.key);
            ++seen;
        }
    }
    EXPECT_EQ(seen, 2);

    // Lifting the foot turns both off; the run in-process shows it.
    HeadlessRun run(*loaded.design);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(alarm->displayState, 1);
    EXPECT_EQ(lamp->displayState, 1);
    EXPECT_EQ(loaded.design->buzzerOn & 1, 1);
    pad->FindHandle()->OnMouseUp(loaded.design.get(), 0, 0);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(alarm->displayState, 0);
    EXPECT_EQ(lamp->displayState, 0);
}

}  // namespace
