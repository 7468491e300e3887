// Wait, beep and stop: the wait's program lines and page, the beep's
// buzzer request and program comment, the stop block's lasting light.
#include "flowchart_fixture.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_start.h"
#include "support/core/fake_property_page.h"

namespace {

using namespace flowchart_test;

// Checks three flowchart blocks one at a time, by setting a value or feeding an input step by step
// and then reading back what the block reports. The wait is checked through its program lines and
// a fake property page, the beep and stop through their state after each step. Step order matters
// in the last two tests, because each step builds on the state the one before left.
class FlowBlocksTest : public FlowchartTest {};

TEST_F(FlowBlocksTest, WaitLines) {
    struct Case {
        double seconds;
        const char* line;
    };
    // A wait is written in milliseconds as long as the count stays within 65535, so 65.5 s gives
    // 65500. At 65.536 s the count would be 65536, and the line changes to whole seconds, rounded
    // to the nearest: 66.
    const Case cases[] = {
        {1.0, "pause  1000\n"},   {0.25, "pause  250\n"}, {65.5, "pause  65500\n"},
        {65.536, "sleep 66\n"},   {65.9, "sleep 66\n"},   {70.0, "sleep 70\n"},
        {100.6, "sleep 101\n"},   {65535.0, "sleep 65535\n"},
    };
    auto* wait = Add(new CFlowWait);
    for (const Case& c : cases) {
        wait->value.SetMantissa(c.seconds, 4);
        // Starts at a value other than 0, so the check below passes only if the call itself clears
        // it.
        int error = -1;
        EXPECT_EQ(wait->GetBasicLines(error, nullptr), c.line) << c.seconds;
        EXPECT_EQ(error, 0);
        // The simulation waits the time as it is.
        EXPECT_EQ(wait->GetDuration(), c.seconds);
    }
    EXPECT_EQ(RoundChipWaitTime(1e9), 65535.0);
}

TEST_F(FlowBlocksTest, ThePageTakesTimesInRangeAndMarksOthersRed) {
    auto* wait = Add(new CFlowWait);
    EXPECT_EQ(wait->text, " Wait 1s");
    EXPECT_EQ(wait->GetEditDecimals(kWaitTimeBox), 2);
    EXPECT_DOUBLE_EQ(wait->GetEditSpinStep(kWaitTimeBox), 0.1);
    FakePropertyPage page;
    page.AddControl(kWaitTimeBox);
    // The old text shows that the exchange really empties the notes.
    page.AddControl(kWaitRoundingNote, "stale");
    page.AddControl(kWaitRoundedTime, "stale");
    page.saving = false;
    wait->DoPropertyExchange(page);
    EXPECT_EQ(page.text[kWaitTimeBox], "1");
    // No chip: both notes are empty.
    EXPECT_EQ(page.text[kWaitRoundingNote], "");
    EXPECT_EQ(page.text[kWaitRoundedTime], "");

    page.saving = true;
    page.text[kWaitTimeBox] = "2.5";
    wait->DoPropertyExchange(page);
    EXPECT_DOUBLE_EQ(wait->GetDuration(), 2.5);
    EXPECT_FALSE(page.red[kWaitTimeBox]);
    EXPECT_EQ(wait->text, " Wait 2.5s");
    EXPECT_EQ(wait->GetCaptionChild()->GetShownText(), " Wait 2.5s");

    // A refused time leaves both the duration and the caption at the last accepted value.
    page.text[kWaitTimeBox] = "70000";
    wait->DoPropertyExchange(page);
    EXPECT_DOUBLE_EQ(wait->GetDuration(), 2.5);
    EXPECT_TRUE(page.red[kWaitTimeBox]);
    EXPECT_EQ(wait->text, " Wait 2.5s");
}

TEST_F(FlowBlocksTest, ABeepSoundsTheBuzzerFromItsTriggerToItsDoneStep) {
    // At 5 steps a second the 0.2 s beep lasts one step: triggered at index 1, done at index 2,
    // and the buzzer is requested in both.
    design->sampleRate = 5.0;
    auto* beep = Add(new CFlowBeep);
    EXPECT_DOUBLE_EQ(beep->GetDuration(), 0.2);
    std::vector<int> buzzer;
    for (double v : {0.0, 1.0, 0.0, 0.0, 0.0}) {
        design->buzzerOn = 0;  // as each step's acceptance does
        StepWithInput(*beep, v);
        buzzer.push_back(design->buzzerOn);
    }
    EXPECT_EQ(buzzer, (std::vector<int>{0, 1, 1, 0, 0}));
    int error = 0;
    EXPECT_EQ(beep->GetBasicLines(error, nullptr), "' Beep\n");
    EXPECT_EQ(error, kBeepWarning);
}

TEST_F(FlowBlocksTest, AReachedStopStaysLitUntilTheFlowchartRestarts) {
    StartWaitStop f = BuildStartWaitStop(5.0, 0.2);
    ASSERT_EQ(f.stop->GetStart(), f.start);
    ASSERT_EQ(f.stop->GetTerminalCount(), 1);
    for (int step = 0; step < 6; ++step) StepWithInput(*f.stop, step == 0 ? 1.0 : 0.0);
    EXPECT_EQ(f.stop->stopped, 1);
    EXPECT_EQ(f.stop->active, 0);
    EXPECT_EQ(f.stop->displayState, kFlowLit);
    EXPECT_EQ(f.start->GetCurrentBlock(), f.stop);
    int error = -1;
    EXPECT_EQ(f.stop->GetBasicLines(error, nullptr), "end\n");
    f.start->Start();
    EXPECT_EQ(f.stop->stopped, 0);
    // Start clears the stopped flag at once, but the light is checked only after another step.
    StepWithInput(*f.stop, 0.0);
    EXPECT_EQ(f.stop->displayState, kFlowIdle);
    // Removing the stopped block clears the head's current block.
    for (int step = 0; step < 3; ++step) StepWithInput(*f.stop, step == 0 ? 1.0 : 0.0);
    ASSERT_EQ(f.start->GetCurrentBlock(), f.stop);
    f.design->DetachPart(f.stop, 0);
    EXPECT_EQ(f.start->GetCurrentBlock(), nullptr);
    EXPECT_EQ(f.stop->GetStart(), nullptr);
    // Once detached, the block belongs to the test, which deletes it after the last check that
    // reads it.
    delete f.stop;
}

}  // namespace
