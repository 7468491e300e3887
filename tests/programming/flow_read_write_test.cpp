// Read and write blocks: a read waits for an input box's submission and
// stores the number, with its refusals; the write block fills the write
// boxes; captions, comment lines, pages and stored forms.
#include <string>

#include "../support/core/fake_cmd_ui.h"
#include "../support/core/fake_property_page.h"
#include "core/headless_run.h"
#include "flowchart_fixture.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_read_write.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_viewers.h"

namespace {

using namespace flowchart_test;

// Tests for flowchart read and write blocks, run on a design held in memory with a fake user
// interface. A read block asks its flowchart's head for a number; the head arms the input boxes
// and keeps the submitted value until the read takes it at a later step. A write block goes the
// other way and appends text, a variable's value or a line break to a write box. Some tests step
// the whole flowchart, others call the head or the block directly. BuildReader fills the shared
// pointers and must run before a test uses read or stop.
class FlowReadWriteTest : public FlowchartTest {
protected:
    void SetUp() override {
        FlowchartTest::SetUp();
        design->sampleRate = 5.0;
    }
    template <class C>
    C* AddText(C* part, CRect at) {
        return AddTextPart(*design, part, at);
    }
    // start -> read `variable` -> stop, checked.
    void BuildReader(const std::string& variable) {
        // ASSERT_EQ needs a function returning void, so the blocks come back through the members
        // head, read and stop.
        FlowchartLayout layout(*design);
        head = layout.Head(new CFlowStart, CPoint(100, 100));
        read = layout.Next(new CFlowRead);
        read->name = variable;
        read->UpdateCaption();
        stop = layout.Next(new CFlowStop);
        ASSERT_EQ(head->CheckFlowchart(), 0);
    }
    // Plain pointers that nothing in this class deletes. They stay null in tests that do not build
    // that block: the write tests set only head.
    CFlowStart* head = nullptr;
    CFlowRead* read = nullptr;
    CFlowStop* stop = nullptr;
};

TEST_F(FlowReadWriteTest, AReadWaitsForTheSubmissionAndStoresTheNumber) {
    BuildReader("n");
    auto* box = AddText(new CInputBox, CRect(400, 100, 520, 120));
    CFlowSubmitButton* key = box->GetSubmitKey();
    HeadlessRun run(*design);
    head->Start();
    int armed = -1;
    // Steps one at a time until the read has armed the box. The limit of 8 turns a read that never
    // arms into a failed test instead of an endless loop; the exact step does not matter.
    for (int step = 1; step <= 8 && armed < 0; ++step) {
        ASSERT_EQ(run.Run(1), 1);
        if (box->waiting) armed = step;
    }
    ASSERT_GT(armed, 0);
    // While waiting, the read stays the head's current block and stays lit, and the submit key is
    // up so that it can be pressed.
    EXPECT_EQ(read->readPending, 1);
    EXPECT_EQ(read->displayState, kFlowLit);
    EXPECT_EQ(head->GetCurrentBlock(), read);
    EXPECT_EQ(key->state, kFlowKeyUp);

    // Pressed and released within one step: nothing is handed over and the
    // box waits again after the next step.
    box->SetText("41");
    // No step runs between press and release, so the release ends the waiting with inputWaitFlag
    // still 0 and the 41 is lost. The read is still pending and arms the box again at the next
    // step.
    key->OnMouseDown(design.get(), 0, 0);
    key->OnMouseUp(design.get(), 0, 0);
    EXPECT_EQ(head->inputWaitFlag, 0);
    EXPECT_EQ(box->waiting, 0);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(box->waiting, 1);
    EXPECT_EQ(read->readPending, 1);

    // Held across a step: delivered on release, read at the next step, and
    // the read pulses on to the stop.
    box->SetText("42xyz");
    key->OnMouseDown(design.get(), 0, 0);
    // This step between press and release is what makes the release deliver. The text "42xyz" is
    // then cut to its leading number, both in the value handed over and in the box itself.
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(box->waiting, 1);
    key->OnMouseUp(design.get(), 0, 0);
    EXPECT_EQ(head->inputWaitFlag, 1);
    EXPECT_EQ(head->inputWaitValue, 42);
    EXPECT_EQ(box->GetString(), "42");
    // The read takes the value here: n is stored, and both the pending mark and the head's flag
    // are cleared so that the number is used once.
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(head->FindVariableValue("n"), 42);
    EXPECT_EQ(read->readPending, 0);
    EXPECT_EQ(read->status, kFlowOk);
    EXPECT_EQ(head->inputWaitFlag, 0);
    ASSERT_EQ(run.Run(3), 3);
    EXPECT_EQ(stop->stopped, 1);
    EXPECT_EQ(box->waiting, 0);
}

TEST_F(FlowReadWriteTest, TakingAValue) {
    BuildReader("n");
    // Each row puts a submission straight into the head's fields, so no input box or stepping is
    // involved.
    struct Case {
        int submitted;
        int range;
        int presetVariables;  // variables already in the table
        int status;
        int stored;           // the value of n afterwards (-1: not set)
    };
    // The range is inclusive: 255 passes against 255 and 300 does not. As an unsigned 32-bit
    // number -1 is 4294967295, far above 65535. In the last row the table is already full, so n
    // cannot be added although 5 is in range.
    const Case cases[] = {
        {255, 255, 0, kFlowOk, 255},
        {300, 255, 0, kFlowVariableOutOfRange, -1},
        {-1, 65535, 0, kFlowVariableOutOfRange, -1},  // compared unsigned
        {300, 65535, 0, kFlowOk, 300},
        {5, 255, CFlowStart::kMaxVariables, kFlowTooManyVariables, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.submitted);
        // A refused number leaves an old value in place, so without this reset the 255 from the
        // first row would still be found in the second, where -1 is expected.
        head->ResetVariables();
        for (int i = 0; i < c.presetVariables; ++i) head->AddVariable("v" + std::to_string(i));
        design->chipSettingFirst = c.range;
        head->inputWaitFlag = 1;
        head->inputWaitValue = c.submitted;
        int status = 0;
        // A result of 1 means the read is finished, with success or failure told by status. The
        // submission is used up in both cases.
        EXPECT_EQ(head->TakeInputValue("n", status), 1);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(head->FindVariableValue("n"), c.stored);
        EXPECT_EQ(head->inputWaitFlag, 0);
        EXPECT_EQ(head->inputWaitValue, 0);
    }
    // An out-of-range number leaves a variable's old value.
    head->ResetVariables();
    head->AddVariable("n");
    head->SetVariable("n", 9);
    design->chipSettingFirst = 255;
    head->inputWaitFlag = 1;
    head->inputWaitValue = 300;
    int status = 0;
    head->TakeInputValue("N", status);
    EXPECT_EQ(status, kFlowVariableOutOfRange);
    EXPECT_EQ(head->FindVariableValue("n"), 9);

    // Nothing submitted and no input box: 258.
    EXPECT_EQ(head->TakeInputValue("n", status), 1);
    EXPECT_EQ(status, kFlowInputBoxNotFound);
}

TEST_F(FlowReadWriteTest, AReadArmsEveryBoxOfItsFlowchartAndTakesTheFirstValue) {
    BuildReader("n");
    auto* a = AddText(new CInputBox, CRect(400, 100, 520, 120));
    auto* b = AddText(new CInputBox, CRect(400, 200, 520, 220));
    auto* elsewhere = AddText(new CInputBox, CRect(400, 300, 520, 320));
    // Differs from the head's name only in case and still matches, while box a is armed with the
    // name it was created with.
    b->flowchartName = "flowchart 1";
    elsewhere->flowchartName = "Flowchart 2";
    int status = 0;
    // A result of 0 means nothing was submitted yet but boxes were found and armed, so the read
    // has to ask again later.
    EXPECT_EQ(head->TakeInputValue("n", status), 0);
    EXPECT_EQ(a->waiting, 1);
    EXPECT_EQ(b->waiting, 1);
    EXPECT_EQ(elsewhere->waiting, 0);
    b->SetText("7");
    // Submits without the mouse. The 7 from b arrives first, and the later 8 from a does not
    // replace it.
    b->SetControlState(b->GetSubmitKey(), 0);
    a->SetText("8");
    a->SetControlState(a->GetSubmitKey(), 0);  // a has no head to hand to
    EXPECT_EQ(head->inputWaitValue, 7);
    EXPECT_EQ(head->TakeInputValue("n", status), 1);
    EXPECT_EQ(status, kFlowOk);
    EXPECT_EQ(head->FindVariableValue("n"), 7);
    // A restart stops the boxes waiting.
    head->TakeInputValue("n", status);
    ASSERT_EQ(a->waiting, 1);
    head->ResetRun();
    EXPECT_EQ(a->waiting, 0);
    EXPECT_EQ(a->GetSubmitKey()->state, kFlowKeyDisabled);
    EXPECT_EQ(a->flags, kInputBoxIdleFlags);
}

TEST_F(FlowReadWriteTest, AReadWithoutAnInputBoxShowsItsError) {
    BuildReader("n");
    HeadlessRun run(*design);
    head->Start();
    ASSERT_EQ(run.Run(4), 4);
    EXPECT_EQ(read->status, kFlowInputBoxNotFound);
    EXPECT_EQ(read->errorShown, 1);
    // Calling back() on an empty container is undefined, so an empty status list is compared as an
    // empty string and simply fails.
    EXPECT_EQ(ui.status.empty() ? std::string() : ui.status.back(), "Error: Cannot find input box");
    EXPECT_EQ(stop->stopped, 0);
}

TEST_F(FlowReadWriteTest, WriteBlocks) {
    FlowchartLayout layout(*design);
    head = layout.Head(new CFlowStart, CPoint(100, 100));
    auto* write = layout.Next(new CFlowWrite);
    layout.Next(new CFlowStop);
    ASSERT_EQ(head->CheckFlowchart(), 0);
    auto* box = AddText(new CWriteBox, CRect(400, 0, 600, 300));
    auto* monitor = AddText(new CMonitor, CRect(700, 0, 900, 300));
    // A new write block starts out showing the value of a variable named x.
    EXPECT_EQ(write->text, "Display x");

    struct Case {
        int mode;
        const char* name;
        const char* text;
        const char* caption;
        int status;
        const char* appended;
    };
    head->AddVariable("n");
    head->SetVariable("n", 12);
    // The new line row keeps the name "Hello" but does not print it. "N" finds the variable n, so
    // names ignore case. The variable m was never added, so its row reports an error and appends
    // nothing.
    const Case cases[] = {
        {kWriteText, "Hello", "Display \"Hello\"", "Display \"Hello\"", kFlowOk, "Hello"},
        {kWriteNewLine, "Hello", "Display new line", "Display new line", kFlowOk, "\n"},
        {kWriteValue, "N", "Display N", "Display N", kFlowOk, "12"},
        {kWriteValue, "m", "Display m", "Display m", kFlowVariableWithoutValue, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write->writeMode = c.mode;
        write->name = c.name;
        // The displayed text and the caption are derived from mode and name, so they are rebuilt
        // after the fields are set directly.
        write->UpdateCaption();
        EXPECT_EQ(write->text, c.text);
        EXPECT_EQ(write->caption, c.caption);
        // Brings the box back to its heading, so that each row is compared with its own output
        // only.
        box->Reset();
        write->Execute();
        EXPECT_EQ(write->status, c.status);
        EXPECT_EQ(box->displayText, std::string("Flowchart 1 Output\n\n") + c.appended);
        int error = 0;
        // The block becomes a BASIC comment line plus a warning code, whatever the outcome of
        // Execute was.
        EXPECT_EQ(write->GetBasicLines(error, head), std::string("' ") + c.text + "\n");
        EXPECT_EQ(error, kWriteWarning);
    }
    // Monitors are viewers but take no output.
    EXPECT_EQ(monitor->displayText.find("Hello"), std::string::npos);

    // A long text is shortened inside its quotes.
    write->writeMode = kWriteText;
    write->name = "a rather long text that cannot fit the caption box";
    write->UpdateCaption();
    // The closing quote survives the cut, and the caption keeps the full text.
    EXPECT_EQ(write->text.substr(write->text.size() - 3), "..\"");
    EXPECT_EQ(write->caption, "Display \"" + write->name + "\"");
}

TEST_F(FlowReadWriteTest, ReadCaptionCommentAndPage) {
    BuildReader("level");
    EXPECT_EQ(read->text, "Read level");
    EXPECT_EQ(read->caption, "Read into level");
    int error = 0;
    EXPECT_EQ(read->GetBasicLines(error, head), "' Read into level\n");
    EXPECT_EQ(error, kReadWarning);

    FakePropertyPage page;
    page.AddControl(kReadNameBox);
    read->InitPropertyPage(&page);
    // With saving still off, the exchange copies from the block to the page; once saving is set,
    // the same call copies from the page to the block.
    read->DoPropertyExchange(page);
    EXPECT_EQ(page.text[kReadNameBox], "level");
    page.saving = true;
    // A number is no variable: red, nothing changes.
    page.text[kReadNameBox] = "12";
    read->DoPropertyExchange(page);
    EXPECT_TRUE(page.red[kReadNameBox]);
    EXPECT_EQ(read->name, "level");
    // A name is taken.
    page.text[kReadNameBox] = " depth ";
    // The spaces around the name are trimmed, and a successful exchange also clears the red mark
    // left by the refused "12".
    read->DoPropertyExchange(page);
    EXPECT_FALSE(page.red[kReadNameBox]);
    EXPECT_EQ(read->name, "depth");
    EXPECT_EQ(read->caption, "Read into depth");
    // Anything else is refused.
    page.text[kReadNameBox] = "a+b";
    read->DoPropertyExchange(page);
    EXPECT_TRUE(page.red[kReadNameBox]);
    EXPECT_EQ(read->name, "depth");
}

TEST_F(FlowReadWriteTest, WritePage) {
    FlowchartLayout layout(*design);
    head = layout.Head(new CFlowStart, CPoint(100, 100));
    auto* write = layout.Next(new CFlowWrite);
    FakePropertyPage page;
    for (int id : {kWriteValueRadio, kWriteTextRadio, kWriteNewLineRadio, kWriteVariableBox, kWriteTextBox})
        page.AddControl(id);
    write->InitPropertyPage(&page);
    write->DoPropertyExchange(page);
    EXPECT_EQ(page.controls[kWriteValueRadio].check, 1);
    EXPECT_EQ(page.text[kWriteVariableBox], "x");
    page.saving = true;
    // An invalid name changes nothing; the last accepted name comes back.
    page.text[kWriteVariableBox] = "2x";
    write->DoPropertyExchange(page);
    EXPECT_EQ(write->name, "x");
    // Choosing the value button writes the block's name back over the rejected "2x".
    write->OnPropertyCommand(&page, kWriteValueRadio);
    EXPECT_EQ(page.text[kWriteVariableBox], "x");
    page.controls[kWriteValueRadio].check = 0;
    page.controls[kWriteTextRadio].check = 1;
    page.text[kWriteTextBox] = "Hi";
    // The name field serves both modes: it held the variable x and now holds the text "Hi".
    write->DoPropertyExchange(page);
    EXPECT_EQ(write->writeMode, kWriteText);
    EXPECT_EQ(write->modeText, "text");
    EXPECT_EQ(write->name, "Hi");
    EXPECT_EQ(write->text, "Display \"Hi\"");

    // The box of the chosen mode may be typed into, unless the design is
    // locked and the block may not change then.
    struct Case {
        int mode;
        bool locked;
        uint16_t options;
        int textBox, variableBox;
    };
    const Case cases[] = {
        {kWriteText, false, 0, 1, 0},
        {kWriteValue, false, 0, 0, 1},
        {kWriteNewLine, false, 0, 0, 0},
        {kWriteValue, true, 0, 0, 0},
        {kWriteValue, true, kPartMayChangeValueWhenLocked, 0, 1},
    };
    for (const Case& c : cases) {
        write->writeMode = c.mode;
        write->options = c.options;
        // Sets or clears only the lock bit and keeps the other stored flags, so no row depends on
        // the one before it.
        design->SetStoredFlags(c.locked ? (design->GetStoredFlags() | kDesignEditLocked)
                                        : (design->GetStoredFlags() & ~kDesignEditLocked));
        FakeCmdUI text(kWriteTextBox), variable(kWriteVariableBox);
        // The result 1 says the block handled the control, even when it leaves it disabled;
        // enabled holds the actual decision.
        EXPECT_EQ(write->OnUpdatePropertyControl(text), 1);
        EXPECT_EQ(write->OnUpdatePropertyControl(variable), 1);
        EXPECT_EQ(text.enabled, c.textBox) << c.mode << c.locked;
        EXPECT_EQ(variable.enabled, c.variableBox) << c.mode << c.locked;
    }
}

TEST_F(FlowReadWriteTest, BothBlocksSurviveARoundTrip) {
    BuildReader("n");
    FlowchartLayout layout(*design);
    // Starts a second flowchart in the same design for the write block, while head still points to
    // the first one.
    layout.Head(new CFlowStart, CPoint(400, 100));
    auto* write = layout.Next(new CFlowWrite);
    // Set by hand so that a read caught in the middle of waiting is part of what gets saved.
    read->readPending = 1;
    write->writeMode = kWriteNewLine;
    write->modeText = "new line";
    write->UpdateCaption();
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    ASSERT_NE(loaded, nullptr);
    // The lookup goes by type, which is enough because the design holds one read and one write
    // block.
    auto* r = Find<CFlowRead>(*loaded);
    auto* w = Find<CFlowWrite>(*loaded);
    ASSERT_TRUE(r && w);
    EXPECT_EQ(r->readPending, 1);
    EXPECT_EQ(r->name, "n");
    EXPECT_EQ(w->writeMode, kWriteNewLine);
    EXPECT_EQ(w->modeText, "new line");
    EXPECT_EQ(w->text, "Display new line");
    std::unique_ptr<CCircuit> again = RoundTrip(*loaded);
    ASSERT_NE(again, nullptr);
    // Compares the loaded design with its own reload: saving and loading once more must not change
    // a single byte.
    EXPECT_EQ(SaveDesignToBytes(*again), SaveDesignToBytes(*loaded));
}

}  // namespace
