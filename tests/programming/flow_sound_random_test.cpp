// The sound block: its note and duration units, the square wave it starts
// on a chip pin for its time and stops on finish, abort, removal and page
// edits, and its BASIC; the random block: its draws over the variable
// range, its caption and BASIC.
#include <cmath>
#include <vector>

#include "../support/core/fake_property_page.h"
#include "core/headless_run.h"
#include "core/part_view.h"
#include "flowchart_fixture.h"
#include "platform/random.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_ports.h"
#include "programming/flowchart/flow_sound.h"
#include "programming/flowchart/flow_start.h"

namespace {

using namespace flowchart_test;
using KX_CHIP::CChip;

class FlowSoundRandomTest : public FlowchartTest {
protected:
    // Does by hand what places a part in the design: attach, move, add as a child, number. The
    // chip is then tied to the flowchart by the head's name, which is how the sound block finds
    // its output.
    CChip* AddChip(CFlowStart* head, const std::string& type = "PICAXE28") {
        auto* chip = new CChip;
        chip->typeName = type;
        chip->AttachToCircuit(design.get());
        chip->Offset(CSize(300, 100));
        design->AddChild(chip);
        chip->AssignNumber(design.get());
        chip->flowchartName = head->name;
        return chip;
    }
};

TEST_F(FlowSoundRandomTest, NotesAndDurationsInTheProgramsUnits) {
    struct Case {
        double hertz;
        int note;
    };
    // The period falls by about 83 microseconds a note, from 10633 at note 0 to 91.3 at note 127.
    // For 1000 Hz that gives 127 - (1000 - 91.3) / 83 = 116.05, cut to 116. Fractions are dropped,
    // so 10952 Hz, just short of the top, is 126. Frequencies below the lowest note give 127, as
    // do zero and negative ones.
    for (const Case& c : {Case{1000.0, 116}, Case{50.0, 127}, Case{94.1, 0}, Case{10952.0, 126},
                          Case{20000.0, 127}, Case{0.0, 127}, Case{-3.0, 127}})
        EXPECT_EQ(FrequencyNote(c.hertz), c.note) << c.hertz;
    struct Units {
        double seconds;
        int units;
    };
    // A unit is 12 ms and fractions are dropped: 1 s is 83.3 units, so 83. The largest value, 255,
    // is reached at 3.06 s; longer times stay there, and a negative one gives 255 too.
    for (const Units& c : {Units{1.0, 83}, Units{5.0, 255}, Units{3.06, 255}, Units{0.012, 1}, Units{-1.0, 255}})
        EXPECT_EQ(DurationUnits(c.seconds), c.units) << c.seconds;
    EXPECT_NEAR(NoteFrequency(0), 94.05, 0.01);
    EXPECT_NEAR(NoteFrequency(127), 10952.73, 0.01);
    // Notes outside 0-127 are clamped.
    EXPECT_EQ(NoteFrequency(-1), NoteFrequency(0));
    // This is -1 seen as an unsigned 32-bit number. It has to clamp to the top note and not wrap
    // round to -1, which would give the lowest.
    EXPECT_EQ(NoteFrequency(4294967295LL), NoteFrequency(127));
}

TEST_F(FlowSoundRandomTest, SoundBasicLineAndDeclaration) {
    CFlowStart* head = Add(new CFlowStart);
    auto* sound = Add(new CFlowSound);
    sound->SetStart(head);
    EXPECT_EQ(sound->text, "Play sound");
    struct Case {
        const char* frequency;
        const char* duration;
        const char* port;
        const char* line;
        int error;
    };
    // Only pitch is known to the program, so the cases with tone and span fail as undeclared
    // names.
    head->DeclareSymbols("pitch", 1);
    // A number is turned into its note or its count of 12 ms units, so 0.5 s is 41.67, written as
    // 41. A declared name is written as it stands, for the program to fill in. Any error leaves
    // the line empty.
    const Case cases[] = {
        {"1000", "1", "Output0", "sound Output0,(116,83)\n", 0},
        {"50", "5", "Output3", "sound Output3,(127,255)\n", 0},
        {"0", "0.5", "Output3", "sound Output3,(127,41)\n", 0},
        {"pitch", "2", "Output1", "sound Output1,(pitch,166)\n", 0},
        {"tone", "2", "Output1", "", 1025},   // not declared by the program
        {"500", "span", "Output1", "", 1025},
        {"500", "1", "Speaker", "", 709},     // no pin of that name
    };
    for (const Case& c : cases) {
        sound->frequencyText = c.frequency;
        sound->durationText = c.duration;
        sound->portName = c.port;
        int error = -1;
        EXPECT_EQ(sound->GetBasicLines(error, nullptr), c.line) << c.frequency << " " << c.duration;
        EXPECT_EQ(error, c.error) << c.frequency << " " << c.duration;
    }
    // The pin counts past the inputs (and reset) on a chip.
    CChip* chip = AddChip(head);
    sound->portName = "Output2";
    int kind = -1;
    // The declaration depends on the program language: this one needs a line that defines the pin
    // name, while the next one gets no text and kind 0.
    design->SetProgramLanguage("BASIC (STAMP)");
    EXPECT_EQ(sound->GetBasicDeclarations(kind, nullptr), "Output2 = " + std::to_string(2 - chip->CountInputs()));
    EXPECT_EQ(kind, 3);
    design->SetProgramLanguage("BASIC (Revolution)");
    EXPECT_EQ(sound->GetBasicDeclarations(kind, nullptr), "");
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(sound->GetFeatureFlags(), kFeatureSound);
}

TEST_F(FlowSoundRandomTest, TheToneOfANoteVariableIsClamped) {
    CFlowStart* head = Add(new CFlowStart);
    CChip* chip = AddChip(head);
    auto* sound = Add(new CFlowSound);
    sound->SetStart(head);
    sound->frequencyText = "tone";
    // The variable has to be in the head's table, since the block looks up its note there each
    // time it executes.
    head->AddVariable("tone");
    struct Case {
        int note;
        double hertz;
    };
    // A variable holds a note number, not hertz. A value of -1 plays the highest note, because it
    // reaches the clamp as a large unsigned number, whereas NoteFrequency(-1) itself gives the
    // lowest.
    for (const Case& c : {Case{0, 94.05}, Case{127, 10952.73}, Case{-1, 10952.73}, Case{300, 10952.73}, Case{116, 995.70}}) {
        head->SetVariable("tone", c.note);
        sound->Execute();
        EXPECT_EQ(sound->status, kFlowOk);
        EXPECT_EQ(chip->pwmActive, 1) << c.note;
        EXPECT_NEAR(chip->pwmFrequency, c.hertz, 0.01) << c.note;
        // Finishing stops the tone, so each case starts from a silent pin and cannot pass on the
        // tone of the one before.
        sound->OnFinish();
        EXPECT_EQ(chip->pwmActive, 0);
    }
    // 0 Hz plays nothing; without a head the output cannot be found.
    sound->frequencyText = "0";
    sound->Execute();
    EXPECT_EQ(chip->pwmActive, 0);
    sound->SetStart(nullptr);
    sound->Execute();
    EXPECT_EQ(sound->status, kFlowOutputNotFound);
}

TEST_F(FlowSoundRandomTest, TheSquareWavePlaysOnThePinForTheBlocksTime) {
    // Twenty steps make one period, so at 1000 steps a second the half second is 500 steps and 25
    // periods. A frequency given as a number is played as it is: 50 Hz lies below the lowest note
    // and still sounds at 50 Hz.
    const double f = 50.0, rate = 20.0 * f;
    design->sampleRate = rate;
    design->SetLogicFamily(kLogic74HC, 5.0, false);
    FlowchartLayout layout(*design);
    CFlowStart* head = layout.Head(new CFlowStart, CPoint(120, 100));
    auto* sound = layout.Next(new CFlowSound);
    sound->frequencyText = "50";
    sound->durationText = "0.5";
    layout.Next(new CFlowStop);
    CChip* chip = AddChip(head);
    // The chip was added after the blocks, so the head is brought up to date before the check.
    head->UpdateProgrammable();
    ASSERT_EQ(head->CheckFlowchart(), 0);
    CTerminal* pin = chip->OutputTerminals()[0];

    HeadlessRun run(*design);
    head->Start();
    std::vector<int> rises;
    int litSteps = 0;
    double previous = 0.0;
    double required = 0.0;
    // The block is lit for about 500 steps, so 1200 leave a long stretch in which the pin has to
    // stay quiet.
    for (int step = 1; step <= 1200; ++step) {
        ASSERT_EQ(run.Run(1), 1);
        if (sound->displayState == kFlowLit) {
            ++litSteps;
            // While the tone plays the chip asks for 20 samples a period, here 20 * 50 = 1000, and
            // writes that rate into required. Once silent it returns 0.
            EXPECT_EQ(chip->GetRequiredSampleRate(required), 3);
            EXPECT_EQ(required, rate);
        }
        // Counts a rise only on the step that crosses 2.5 V, half the 5 V supply, so a pin that
        // stays high is counted once.
        if (pin->Value() > 2.5 && previous <= 2.5) rises.push_back(step);
        previous = pin->Value();
    }
    EXPECT_NEAR(litSteps, 0.5 * rate, 1.0);
    // One rise a period of 20 steps, for the block's half second.
    ASSERT_GE(rises.size(), 24u);
    ASSERT_LE(rises.size(), 26u);
    for (size_t i = 1; i < rises.size(); ++i) {
        EXPECT_GE(rises[i] - rises[i - 1], 19);
        EXPECT_LE(rises[i] - rises[i - 1], 21);
    }
    // A single period may be a step off, but the errors must not add up: 24 periods have to span
    // 480 steps within one.
    EXPECT_NEAR(static_cast<double>(rises.back() - rises.front()), 20.0 * static_cast<double>(rises.size() - 1), 1.0);
    // Finished: the pin rests low and the chip asks no rate.
    EXPECT_EQ(chip->pwmActive, 0);
    EXPECT_LT(pin->Value(), 2.5);
    EXPECT_EQ(chip->GetRequiredSampleRate(required), 0);

    // Stopping the flowchart, editing the tone on the page and removing
    // the block: a tone stops with each, and an edit changes it at once.
    head->Start();
    while (sound->displayState != kFlowLit) ASSERT_EQ(run.Run(1), 1);
    ASSERT_EQ(chip->pwmActive, 1);
    FakePropertyPage page;
    page.AddControl(kSoundFrequencyBox, "440");
    page.AddControl(kSoundDurationBox, "0.5");
    page.AddControl(kSoundPinCombo, "Output0");
    page.saving = true;
    // The block is lit, so the new frequency reaches the chip during the exchange, with no new
    // trigger.
    sound->DoPropertyExchange(page);
    EXPECT_EQ(chip->pwmActive, 1);
    EXPECT_DOUBLE_EQ(chip->pwmFrequency, 440.0);
    // The block is cut off in the middle of its time, so the tone has to stop without the normal
    // finish.
    head->ResetRun();
    EXPECT_EQ(chip->pwmActive, 0);
    head->Start();
    while (sound->displayState != kFlowLit) ASSERT_EQ(run.Run(1), 1);
    ASSERT_EQ(chip->pwmActive, 1);
    sound->OnRemoved();
    EXPECT_EQ(chip->pwmActive, 0);
}

// A view whose selection is one part.
class SelectingView : public CPartViewHost {
public:
    // Reports a single selection, so the block under test sees exactly the part the test has set.
    CPart* GetSelectedPart(bool& several) override {
        several = false;
        return selected;
    }
    CPart* selected = nullptr;
};

TEST_F(FlowSoundRandomTest, AnEditOfTheFlowchartStopsTheTone) {
    CFlowStart* head = Add(new CFlowStart);
    CChip* chip = AddChip(head);
    auto* sound = Add(new CFlowSound);
    sound->SetStart(head);
    sound->Execute();
    // Execute starts the tone but does not mark the block as running. A trigger would do that, and
    // no step is run here.
    sound->active = 1;
    ASSERT_EQ(chip->pwmActive, 1);
    SelectingView view;
    Ctx().view = &view;
    // Editing another part leaves the running block alone.
    view.selected = chip;
    sound->OnCircuitEdited();
    EXPECT_EQ(sound->active, 1);
    EXPECT_EQ(chip->pwmActive, 1);
    // Editing a flowchart part resets the block, and its tone stops.
    view.selected = head;
    sound->OnCircuitEdited();
    EXPECT_EQ(sound->active, 0);
    EXPECT_EQ(chip->pwmActive, 0);
    // The view is a local of this test, and the context would otherwise keep a pointer to it after
    // it is gone.
    Ctx().view = nullptr;
}

TEST_F(FlowSoundRandomTest, TheSoundPageClampsToTheNoteAndDurationRanges) {
    CFlowStart* head = Add(new CFlowStart);
    auto* sound = Add(new CFlowSound);
    sound->SetStart(head);
    FakePropertyPage page;
    page.AddControl(kSoundFrequencyBox, "20000");
    page.AddControl(kSoundDurationBox, "9");
    page.AddControl(kSoundPinCombo, "Output1");
    page.saving = true;
    sound->DoPropertyExchange(page);
    // 20000 Hz is brought down to the frequency of note 127, and the box is marked red. The 9 s
    // become 3.06, which is 255 units of 12 ms.
    EXPECT_NEAR(std::atof(sound->frequencyText.c_str()), 10952.73, 0.5);
    EXPECT_NEAR(std::atof(sound->durationText.c_str()), 3.06, 1e-9);
    EXPECT_TRUE(page.red[kSoundFrequencyBox]);
    EXPECT_EQ(sound->portName, "Output1");
    page.text[kSoundFrequencyBox] = "pitch";
    page.text[kSoundDurationBox] = "1 2";  // neither a number nor a name
    sound->DoPropertyExchange(page);
    // The page takes any well-formed name, declared or not; an undeclared one is reported only
    // when the BASIC line is written.
    EXPECT_EQ(sound->frequencyText, "pitch");
    EXPECT_NEAR(std::atof(sound->durationText.c_str()), 3.06, 1e-9);

    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    auto* back = Find<CFlowSound>(*loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->frequencyText, "pitch");
    EXPECT_EQ(back->durationText, sound->durationText);
    EXPECT_EQ(back->portName, "Output1");
}

TEST_F(FlowSoundRandomTest, RandomDrawsCoverTheVariableRangeAndStayInIt) {
    CFlowStart* head = Add(new CFlowStart);
    auto* random = Add(new CFlowRandom);
    random->SetStart(head);
    EXPECT_EQ(random->text, "x = random");
    for (int range : {255, 65535}) {
        design->chipSettingFirst = range;
        // A fixed seed makes the 4000 draws the same in each run, so the bounds below cannot fail
        // by chance.
        ProcessRandom().Seed(12345);
        // Both start at the opposite end of the range, so the first draw already replaces them
        // unless it is an extreme.
        int lowest = range, highest = 0;
        for (int k = 0; k < 4000; ++k) {
            random->Execute();
            ASSERT_EQ(random->status, kFlowOk);
            const int v = head->FindVariableValue("x");
            ASSERT_GE(v, 0);
            ASSERT_LE(v, range);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        // The draws have to come within about a hundredth of each end. For 255 the lowest must be
        // under 3 and the highest over 252; for 65535 the limits are 656 and 64879.
        EXPECT_LT(lowest, range / 100 + 1);
        EXPECT_GT(highest, range - range / 100 - 1);
        // The largest draw after an odd one reaches the range and no
        // further.
        uint32_t seed = 0;
        for (;; ++seed) {
            // Tries seeds in a generator of its own, so the shared one is not disturbed. The
            // second number is drawn only if the first is odd, and the search ends when it is the
            // largest possible.
            Random r(seed);
            if ((r.Next() & 1) && r.Next() == Random::kMax) break;
        }
        // Execute now draws the same two numbers the search found, which is the pair that gives
        // the highest result.
        ProcessRandom().Seed(seed);
        random->Execute();
        EXPECT_EQ(head->FindVariableValue("x"), range);
    }
    // A full table refuses the new variable.
    random->name = "fresh";
    while (head->GetVariableCount() < CFlowStart::kMaxVariables) head->AddVariable("v" + std::to_string(head->GetVariableCount()));
    // The name fresh is not in the table, so the draw has nowhere to go and the block reports it
    // in its status.
    random->Execute();
    EXPECT_EQ(random->status, kFlowVariableWithoutValue);
}

TEST_F(FlowSoundRandomTest, RandomPageCaptionAndBasic) {
    CFlowStart* head = Add(new CFlowStart);
    auto* random = Add(new CFlowRandom);
    random->SetStart(head);
    FakePropertyPage page;
    random->InitPropertyPage(&page);
    page.AddControl(kRandomVariableBox, "dice");
    page.saving = true;
    random->DoPropertyExchange(page);
    EXPECT_EQ(random->caption, "dice = random");
    int error = -1, kind = -1;
    EXPECT_EQ(random->GetBasicLines(error, nullptr), "random dice\n");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(random->GetBasicDeclarations(kind, nullptr), "dice");
    EXPECT_EQ(kind, 1);
    // An invalid name changes nothing.
    page.text[kRandomVariableBox] = "2nd";
    // A name that starts with a digit is refused, as on the send block's page, and dice stays.
    random->DoPropertyExchange(page);
    EXPECT_EQ(random->name, "dice");
    // A name with a blank (from an old file) is written as x; the block
    // and the running flowchart are left alone.
    random->name = "my var";
    EXPECT_EQ(random->GetBasicLines(error, nullptr), "random x\n");
    EXPECT_EQ(random->GetBasicDeclarations(kind, nullptr), "x");
    EXPECT_EQ(random->name, "my var");
    EXPECT_EQ(head->GetVariableCount(), 0);
    EXPECT_EQ(random->GetFeatureFlags(), kFeatureRandom);
}

}  // namespace
