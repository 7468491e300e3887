// Writes the example designs that ship in examples/, through the program's
// own save path, so that they always are files this build reads.
//
//   examplegen DIRECTORY
//
// Each example is one row of kExamples: a file name and a function that
// builds the design. Add a row to ship another example.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "components/electronic/contacts.h"
#include "components/electronic/generators.h"
#include "components/electronic/handles.h"
#include "components/electronic/loudspeaker.h"
#include "components/electronic/meters.h"
#include "components/electronic/reactive.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/circuit.h"
#include "core/design_file.h"
#include "instruments/probe.h"
#include "platform/string_table.h"
#include "platform/tool_output.h"
#include "programming/flowchart/flow_start.h"
#include "support/electronic/block_designs.h"
#include "support/electronic/electronic_designs.h"
#include "support/electronic/ic_designs.h"
#include "support/electronic/junction_designs.h"
#include "support/electronic/logic_designs.h"
#include "support/electronic/system_block_designs.h"
#include "support/flowchart/chip_designs.h"
#include "support/flowchart/chip_io_designs.h"
#include "support/flowchart/flowchart_designs.h"
#include "support/mechanical/electromech_designs.h"
#include "support/mechanical/mechanical_designs.h"
#include "support/mechanical/sliding_designs.h"
#include "platform/file_io.h"
#include "support/swf/test_movies.h"
#include "swf/viewer/flash_viewer.h"
#include "platform/numbers/number.h"
#include "text/picture.h"
#include "text/question_dialogs.h"
#include "text/rtf/rtf_writer.h"
#include "text/text_label.h"
#include "text/text_part.h"
#include "text/value_label.h"

namespace {

// A text box as the Parts page makes one, with the text given.
CTextLabel* AddLabel(CCircuit& design, const CRect& rect, const std::string& text) {
    auto* label = new CTextLabel(&design);
    label->CreateDefaultChildren();
    design.AddChild(label);
    label->ResizeTo(rect);
    label->SetText(text);
    return label;
}

// A titled sheet with a text box and two value labels: what a design looks
// like before any component is placed on it. The text is a text box, the
// free text a user places, so it is selected, moved and typed into as a
// new one is (a bare caption answers only to the part that owns it).
std::unique_ptr<CCircuit> BuildTextAndValues() {
    auto design = std::make_unique<CCircuit>();
    design->InitDefaults();
    design->SetTitle("Text and values");
    AddLabel(*design, CRect(96, 96, 416, 118), "A sheet with a text box and two value labels.");
    design->AddChild(new CValue(9.0, 1.0, ' ', "V", kPlaceRight, CRect(96, 192, 144, 224), 0));
    design->AddChild(new CValue(4700.0, 1.0, 'k', "Hz", kPlaceRight, CRect(96, 240, 144, 272), 0));
    return design;
}

// A 9 V battery across two resistors in series (10k over 4.7k), its
// negative end earthed: the middle sits at 9 x 4.7 / 14.7 = 2.88 V.
std::unique_ptr<CCircuit> BuildVoltageDivider(CPart** lowerOut) {
    auto design = NewElectronicDesign();
    design->SetTitle("Voltage divider");
    ElectronicLayout lay(*design);
    // The battery stands at x = 96 with its positive end up; the resistors
    // stand one above the other at x = 192.
    auto* battery = lay.Place(new CBattery, CPoint(96, 96));
    const CPoint minus = ElectronicLayout::FarEnd(*battery, 1);
    auto* upper = lay.Place(new CResistor, CPoint(192, 96));
    SetLabelValue(*upper, 10.0, kPrefixKilo);
    auto* lower = lay.Place(new CResistor, ElectronicLayout::FarEnd(*upper, 1));
    SetLabelValue(*lower, 4.7, kPrefixKilo);
    const CPoint bottom = ElectronicLayout::FarEnd(*lower, 1);
    lay.Wire(CPoint(96, 96), CPoint(192, 96));
    lay.Path({minus, CPoint(minus.x, bottom.y), bottom});
    lay.Place(new CEarth, CPoint(minus.x, bottom.y));
    if (lowerOut) *lowerOut = lower;
    return design;
}
std::unique_ptr<CCircuit> BuildVoltageDivider() { return BuildVoltageDivider(nullptr); }

// The voltage divider with a red probe on its 4.7k resistor: the probe
// measures the voltage across it, the current through it and the power it
// turns into heat (2.88 V, 0.612 mA, 1.76 mW).
std::unique_ptr<CCircuit> BuildDividerProbe() {
    CPart* lower = nullptr;
    auto design = BuildVoltageDivider(&lower);
    design->SetTitle("Voltage divider with a probe");
    AddProbeAt(*design, lower->bounds.CenterPoint());
    return design;
}

// A 9 V rail across a 10k potentiometer to earth; the wiper drives a 1k
// load to earth. Moving the slider sets the load's voltage.
std::unique_ptr<CCircuit> BuildPotentiometerRail() {
    auto design = NewElectronicDesign();
    design->SetTitle("Potentiometer driving a rail");
    ElectronicLayout lay(*design);
    auto* rail = lay.Place(new CVoltRail, CPoint(160, 96));
    auto* pot = lay.Place(new CPot, ElectronicLayout::FarEnd(*rail, 0));
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*pot, 1));
    // The load lies on its side, its left end (t2 once turned) at the wiper.
    auto* load = lay.Place(new CResistor, ElectronicLayout::FarEnd(*pot, 2), 1, 1);
    SetLabelValue(*load, 1.0, kPrefixKilo);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*load, 0));
    return design;
}

// A 9 V rail through a 1 A fuse and 4.7 ohms to earth: 1.9 A flows, and the
// fuse blows on the first step of the run.
std::unique_ptr<CCircuit> BuildBlowingFuse() {
    auto design = NewElectronicDesign();
    design->SetTitle("A fuse that blows");
    ElectronicLayout lay(*design);
    auto* rail = lay.Place(new CVoltRail, CPoint(160, 96));
    // Turned upright, the fuse's first terminal points up.
    auto* fuse = lay.Place(new CFuse, ElectronicLayout::FarEnd(*rail, 0), 1);
    SetLabelValue(*fuse, 1.0, kPrefixNone);
    auto* resistor = lay.Place(new CResistor, ElectronicLayout::FarEnd(*fuse, 1));
    SetLabelValue(*resistor, 4.7, kPrefixNone);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*resistor, 1));
    return design;
}

// A signal generator's 1 Hz square wave (0 to 5 V) sounds a buzzer through
// an ammeter, a voltmeter across the buzzer: for half of each second the
// buzzer sounds and about 21 mA flows.
std::unique_ptr<CCircuit> BuildBuzzerSquareWave() {
    auto design = NewElectronicDesign();
    design->SetTitle("A buzzer on a square wave");
    ElectronicLayout lay(*design);
    auto* generator = lay.Place(new CVPulse, CPoint(120, 200));
    generator->SetSignalType(CVPulse::kSquare);
    if (CSineValue* label = generator->GetLabel()) {
        label->SetMantissa(1.0, kPrefixNone);
        label->amplitude.SetMantissa(5.0, kPrefixNone);
    }
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*generator, 1));
    // The ammeter lies across the top wire, its ends left and right.
    auto* ammeter = lay.Place(new CAmmeter, CPoint(184, 120), 1);
    CPoint left = ElectronicLayout::FarEnd(*ammeter, 0);
    CPoint right = ElectronicLayout::FarEnd(*ammeter, 1);
    if (left.x > right.x) std::swap(left, right);
    lay.Path({CPoint(120, 200), CPoint(120, left.y), left});
    const CPoint top(304, right.y);
    lay.Wire(right, top);
    auto* buzzer = lay.Place(new CBuzzer, top);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*buzzer, 1));
    const CPoint meterTop(400, top.y);
    lay.Wire(top, meterTop);
    auto* voltmeter = lay.Place(new CVoltmeter, meterTop);
    lay.Wire(ElectronicLayout::FarEnd(*voltmeter, 1), ElectronicLayout::FarEnd(*buzzer, 1));
    design->UpdateSampleRate();
    return design;
}

// A signal generator's 440 Hz sine (2 V) across a loudspeaker: the design
// steps at the sound rate (11025 a second), and "Record sound" fills the
// loudspeaker's sample with the tone, which plays and saves as a WAV file.
std::unique_ptr<CCircuit> BuildLoudspeakerSine() {
    auto design = NewElectronicDesign();
    design->SetTitle("A loudspeaker on a sine wave");
    ElectronicLayout lay(*design);
    auto* generator = lay.Place(new CVPulse, CPoint(120, 200));
    generator->SetSignalType(CVPulse::kSine);
    if (CSineValue* label = generator->GetLabel()) {
        label->SetMantissa(440.0, kPrefixNone);
        label->amplitude.SetMantissa(2.0, kPrefixNone);
    }
    const CPoint bottom = ElectronicLayout::FarEnd(*generator, 1);
    lay.Place(new CEarth, bottom);
    const CPoint top(264, 120);
    lay.Path({CPoint(120, 200), CPoint(120, top.y), top});
    auto* speaker = lay.Place(new CLoudSpeaker, top);
    const CPoint speakerEnd = ElectronicLayout::FarEnd(*speaker, 1);
    lay.Place(new CEarth, speakerEnd);
    design->UpdateSampleRate();
    return design;
}

// A 9 V battery charging a 100 uF capacitor through 10k once its switch
// is closed; saved with the switch closed, so that a run shows the charging
// curve (a time constant of one second: five steps at the design's rate).
std::unique_ptr<CCircuit> BuildRcCharging(CPart** capacitorOut) {
    auto design = NewElectronicDesign();
    design->SetTitle("RC charging");
    ElectronicLayout lay(*design);
    auto* battery = lay.Place(new CBattery, CPoint(96, 160));
    auto* sw = lay.Place(new CSPST, CPoint(96, 96));
    lay.Wire(CPoint(96, 160), CPoint(96, 96));
    // The resistor lies on its side, its left end (t2 once turned) at the
    // switch.
    auto* resistor = lay.Place(new CResistor, ElectronicLayout::FarEnd(*sw, 1), 1, 1);
    auto* capacitor = lay.Place(new CECapacitor, ElectronicLayout::FarEnd(*resistor, 0));
    const CPoint minus = ElectronicLayout::FarEnd(*battery, 1);
    const CPoint plate = ElectronicLayout::FarEnd(*capacitor, 1);
    const int bottom = std::max(minus.y, plate.y) + 16;
    lay.Path({plate, CPoint(plate.x, bottom), CPoint(minus.x, bottom), minus});
    lay.Place(new CEarth, CPoint(minus.x, bottom));
    // Closed, as its lever shows; set directly, so that no step runs before
    // the design is saved.
    sw->displayState = 1;
    if (CToggle* lever = sw->GetToggle()) lever->state = 1;
    if (capacitorOut) *capacitorOut = capacitor;
    return design;
}
std::unique_ptr<CCircuit> BuildRcCharging() { return BuildRcCharging(nullptr); }

// RC charging with a red probe on the capacitor: its voltage rises as
// 9 V x (1 - e^(-t / 1 s)), which the scope or the copied probe data show.
std::unique_ptr<CCircuit> BuildRcProbe() {
    CPart* capacitor = nullptr;
    auto design = BuildRcCharging(&capacitor);
    design->SetTitle("RC charging with a probe");
    AddProbeAt(*design, capacitor->bounds.CenterPoint());
    return design;
}

// A flowchart: start, a wait of one second, stop, at 5 steps a second,
// saved just after its start key was clicked, so that it runs from the
// first step.
std::unique_ptr<CCircuit> BuildFlowchartWait() {
    StartWaitStop f = BuildStartWaitStop(5.0, 1.0);
    f.design->SetTitle("Flowchart with a wait");
    f.start->Start();
    return std::move(f.design);
}

// Two flowcharts calling one subroutine, a monitor, a write box and an
// input box read by a third flowchart; saved after every start key was
// clicked, so that the second call waits for the first from the start.
std::unique_ptr<CCircuit> BuildFlowchartSubroutine() {
    SharedSubroutine s = BuildSharedSubroutine(5.0, 1.0);
    s.first->Start();
    s.second->Start();
    s.reader->Start();
    return std::move(s.design);
}

// A chip blinking an LED from its flowchart at 50 steps a second: each
// output block takes 0.2 s and each wait 0.5 s, so the LED is 0.7 s on and
// 0.7 s off, as the title says; saved after the start key was clicked.
std::unique_ptr<CCircuit> BuildFlowchartBlink() {
    BlinkFlowchart b = BuildBlinkFlowchart(50.0, 0.5);
    b.design->SetTitle("A flowchart blinking an LED: 0.7 s on, 0.7 s off (0.2 s each output block, 0.5 s each wait)");
    b.start->Start();
    return std::move(b.design);
}

// Two chips with serial communication, the send pin wired to the receive
// pin: the first flowchart draws a random number and sends it with the
// digital and analog inputs, the second waits for the packet; both started.
std::unique_ptr<CCircuit> BuildFlowchartSerial() {
    SerialPair p = BuildSerialPair(100.0, true, true);
    p.senderHead->Start();
    p.receiverHead->Start();
    return std::move(p.design);
}

// A constant speed motor turning two flywheels joined by a coupling.
std::unique_ptr<CCircuit> BuildFlywheelExample() { return BuildFlywheelCoupling(); }

// A constant speed motor turning a chain drive and an 8:40 cog pair into a
// flywheel.
std::unique_ptr<CCircuit> BuildChainAndGearsExample() { return BuildChainAndGears(); }
// A mass swinging on a spring, and a cart running into a resting one.
std::unique_ptr<CCircuit> BuildMassOnSpringExample() { return BuildMassOnSpring(); }
std::unique_ptr<CCircuit> BuildCartsExample() { return BuildCarts(); }
// A constant speed motor running a rack to its stop through its pinion.
std::unique_ptr<CCircuit> BuildRackAndPinionExample() { return BuildRackAndPinion(); }
// A motor on a 12 V rail turning a cog train into a flywheel, and a
// solenoid pulled in by a rail.
std::unique_ptr<CCircuit> BuildMotorCogTrainExample() { return BuildMotorCogTrain(); }
std::unique_ptr<CCircuit> BuildSolenoidExample() { return BuildSolenoidOnRail(); }

// A 555 astable on 9 V (10k, 68k, 10 uF: a period of about one second)
// flashing a signal lamp, stepped a hundred times a second.
std::unique_ptr<CCircuit> BuildAstableLamp() { return BuildAstable(10000.0, 68000.0, 10e-6, 100.0); }

// A Flash viewer showing the movie that lies beside the design
// (".\\flash-viewer.swf", 550 x 400) under a caption; the movie is written
// with the design.
constexpr const char* kViewerMovieFile = "flash-viewer.swf";
std::unique_ptr<CCircuit> BuildFlashViewer() {
    auto design = std::make_unique<CCircuit>();
    design->InitDefaults();
    design->SetTitle("Flash viewer");
    design->AddChild(new CText("A movie on the sheet: click the button to stop the square, type into the field.",
                               kPlaceInsideTopLeft, CRect(48, 24, 640, 56)));
    auto* viewer = new CFlashViewer;
    viewer->SetCircuit(design.get());
    viewer->SetMovieName(std::string(".\\") + kViewerMovieFile);
    viewer->bounds = CRect(48, 72, 598, 472);
    design->AddChild(viewer);
    return design;
}

// Questions on a sheet: a question box (question 1, answer 42) with a
// feedback label that remarks on the answer typed, two pictures answering
// question 2 (A is right) and a label showing the score.
void AddRemark(CTextLabel& label, const std::string& key, const std::string& text) {
    auto block = std::make_unique<CRTFData>();
    block->SetBlock(MakeRtfFromText(text, RichDefaultsFromCharFormat(label.charFormat)), kRtfFormatRtf);
    block->SetString(text);
    label.GetFeedbackMap()[key] = std::move(block);
}

CPicture* AddAnswerPicture(CCircuit& design, const char* reference, int x, int y, const char* answerText,
                           bool correct) {
    auto* picture = new CPicture;
    picture->SetCircuit(&design);
    picture->SetReference(reference);
    picture->bounds = CRect(x, y, x + 40, y + 40);
    picture->options.pictureAnswer = true;
    picture->options.buttonLook = true;
    picture->options.questionNumber = 2;
    picture->options.correctFlag = correct ? 1 : 0;
    picture->answer.number = 2;
    picture->answer.correctText = answerText;
    picture->answer.kind = correct ? CQuestionAnswer::kCorrectPicture : CQuestionAnswer::kPicture;
    design.AddChild(picture);
    return picture;
}

std::unique_ptr<CCircuit> BuildQuestions() {
    auto design = std::make_unique<CCircuit>();
    design->InitDefaults();
    design->SetTitle("Questions");
    design->AddChild(new CText("Question 1: type six times seven in the box.", kPlaceInsideTopLeft,
                               CRect(48, 32, 560, 56)));
    CTextLabel* box = AddLabel(*design, CRect(48, 64, 188, 86), "");
    box->flags |= kTextQuestionBox | kTextBorder;
    box->answer.number = 1;
    box->answer.correctText = "42";

    CTextLabel* feedback = AddLabel(*design, CRect(48, 96, 368, 118), "");
    feedback->answer.number = 1;
    AddRemark(*feedback, LoadStringResource(kIdsCorrectWord), "Right: 6 times 7 is 42.");
    AddRemark(*feedback, LoadStringResource(kIdsWrongWord), "Not quite: try again.");
    AddRemark(*feedback, LoadStringResource(kIdsNothingWord), "Type your answer in the box above.");
    feedback->ApplyAutomaticText();

    design->AddChild(new CText("Question 2: click the letter A.", kPlaceInsideTopLeft, CRect(48, 144, 560, 168)));
    AddAnswerPicture(*design, "<LOCAL>=CONTROLS\\BLUE\\ANSWER:A", 48, 176, "A", true);
    AddAnswerPicture(*design, "<LOCAL>=CONTROLS\\BLUE\\ANSWER:B", 104, 176, "B", false);

    design->AddChild(new CText("Correct answers:", kPlaceInsideTopLeft, CRect(48, 244, 160, 266)));
    CTextLabel* score = AddLabel(*design, CRect(168, 240, 228, 262), "");
    AddRemark(*score, kCodeScoreAlways, LoadStringResource(kIdsCodeScoreAlways));
    score->ApplyAutomaticText();
    return design;
}

struct Example {
    const char* fileName;
    std::unique_ptr<CCircuit> (*build)();
};

// A pressure pad and an armed latch switch through an AND gate sound an
// alarm and light a lamp; saved with the pad pressed.
std::unique_ptr<CCircuit> BuildPressurePadAlarm() { return BuildAlarmExample(); }

constexpr Example kExamples[] = {
    {"text-and-values.wzn", &BuildTextAndValues},
    {"voltage-divider.wzn", &BuildVoltageDivider},
    {"potentiometer-rail.wzn", &BuildPotentiometerRail},
    {"fuse-blows.wzn", &BuildBlowingFuse},
    {"buzzer-square-wave.wzn", &BuildBuzzerSquareWave},
    {"red-led.wzn", &BuildRedLedExample},
    {"transistor-switch.wzn", &BuildTransistorSwitchExample},
    {"block-potentiometer.wzn", &BuildBlockPotentiometerDesign},
    {"rc-charging.wzn", &BuildRcCharging},
    {"flowchart-wait.wzn", &BuildFlowchartWait},
    {"flywheel-coupling.wzn", &BuildFlywheelExample},
    {"clock-counter.wzn", &BuildClockCounterExample},
    {"chain-and-gears.wzn", &BuildChainAndGearsExample},
    {"mass-on-spring.wzn", &BuildMassOnSpringExample},
    {"carts.wzn", &BuildCartsExample},
    {"chip-led.wzn", &BuildChipLedExample},
    {"flowchart-subroutine.wzn", &BuildFlowchartSubroutine},
    {"astable-lamp.wzn", &BuildAstableLamp},
    {"rack-and-pinion.wzn", &BuildRackAndPinionExample},
    {"motor-cog-train.wzn", &BuildMotorCogTrainExample},
    {"solenoid.wzn", &BuildSolenoidExample},
    {"pressure-pad-alarm.wzn", &BuildPressurePadAlarm},
    {"flowchart-blink.wzn", &BuildFlowchartBlink},
    {"flowchart-serial.wzn", &BuildFlowchartSerial},
    {"rc-probe.wzn", &BuildRcProbe},
    {"divider-probe.wzn", &BuildDividerProbe},
    {"flash-viewer.wzn", &BuildFlashViewer},
    {"loudspeaker-sine.wzn", &BuildLoudspeakerSine},
    {"questions.wzn", &BuildQuestions},
};

}  // namespace

// A layout that grew above or left of the page (a chain of parts placed
// upwards from the first) is moved onto it, in whole grid steps, so that
// the desktop opens the example with every part on the page.
void KeepPartsOnPage(CCircuit& design) {
    const CRect page = design.GetExtent();
    const CRect content = design.GetContentRect(false);
    if (content.IsRectEmpty()) return;
    const int g = design.gridSize > 0 ? design.gridSize : 16;
    const int margin = 2 * g;
    const auto stepsUp = [g](int v) { return v <= 0 ? 0 : (v + g - 1) / g * g; };
    const CSize move(stepsUp(page.left + margin - content.left), stepsUp(page.top + margin - content.top));
    if (move.cx != 0 || move.cy != 0) design.OffsetExceptBlocks(move, nullptr, 0);
}

int Run(int argc, char** argv) {
    constexpr const char* kUsage = "usage: examplegen DIRECTORY\n";
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    for (const Example& example : kExamples) {
        const std::string path = std::string(argv[1]) + "/" + example.fileName;
        std::unique_ptr<CCircuit> design = example.build();
        KeepPartsOnPage(*design);
        std::string error;
        if (!SaveDesignFile(*design, path, &error)) {
            std::fprintf(stderr, "examplegen: %s\n", error.c_str());
            return 1;
        }
        std::printf("examplegen: wrote %s\n", path.c_str());
    }
    const std::string moviePath = std::string(argv[1]) + "/" + kViewerMovieFile;
    std::string reason;
    if (!WriteFileReplacing(moviePath, swf::gen::MakeTestMovie("flash_viewer").bytes, reason)) {
        std::fprintf(stderr, "examplegen: %s: %s\n", moviePath.c_str(), reason.c_str());
        return 1;
    }
    std::printf("examplegen: wrote %s\n", moviePath.c_str());
    return 0;
}

int main(int argc, char** argv) {
    PrepareToolOutput();
    return RunTool("examplegen", 1, 1, [&] { return Run(argc, argv); });
}
