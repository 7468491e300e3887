// The input decision and what every two-exit block shares: the exit chosen
// by orientation, the pulse on that exit only, turning by the picture of
// each orientation, the connection check, the evaluation against a chip's
// ports, captions, BASIC lines and declarations, page and stored form.
#include <string>

#include "../support/core/fake_cmd_ui.h"
#include "../support/core/fake_property_page.h"
#include "core/headless_run.h"
#include "flowchart_fixture.h"
#include "programming/chip/chip.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_decision.h"
#include "programming/flowchart/flow_start.h"

namespace {

using namespace flowchart_test;

// Drives a decision block with two exits, partly by direct calls and partly by stepping a drawn
// flowchart. SetUp gives each test a head and a decision joined by SetStart instead of a wire, so
// Execute, GetBasicLines and the captions can be tried without a layout. PlaceChip adds a chip
// where port values or pin kinds matter; without one the input reads 0. Tests of control flow and
// of the connection check draw their own wired blocks with FlowchartLayout, since there the wires
// decide the result.
class FlowDecisionTest : public FlowchartTest {
protected:
    void SetUp() override {
        FlowchartTest::SetUp();
        design->sampleRate = 5.0;
        head = Add(new CFlowStart);
        decision = Add(new CFlowDecision);
        // No wire joins the two, so the head is set by hand; with no head Execute ends in
        // kFlowNoMicrocontroller.
        decision->SetStart(head);
    }
    // The chip is tied to the head by name, so the head must have its name before this is called.
    KX_CHIP::CChip* PlaceChip(const std::string& type) {
        auto* chip = new KX_CHIP::CChip;
        chip->typeName = type;
        Add(chip);
        chip->flowchartName = head->name;
        return chip;
    }
    CFlowStart* head = nullptr;
    CFlowDecision* decision = nullptr;
};

// Orientations 0 and 3 send a true condition to exit 1, orientations 1 and 2 send it to exit 2.
// With orientation 1 and onState 1 the block asks whether the input is on; it is off, so the
// condition is false and leaves by exit 1.
TEST_F(FlowDecisionTest, TheExitFollowsOrientationAndTruthAndAnInputWithoutChipReadsOff) {
    struct Case {
        int orientation;
        int onState;  // without a chip the input is off: "On" false, "Off" true
        int exit;
    };
    const Case cases[] = {{0, 1, 2}, {0, 0, 1}, {1, 1, 1}, {1, 0, 2}, {2, 1, 1}, {2, 0, 2}, {3, 1, 2}, {3, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " on " << c.onState);
        decision->orientation = c.orientation;
        decision->onState = c.onState;
        // Cleared because one block serves all the cases: an exit left from the case before could
        // otherwise pass for this one's.
        decision->exitTaken = 0;
        decision->Execute();
        EXPECT_EQ(decision->status, kFlowOk);
        EXPECT_EQ(decision->exitTaken, c.exit);
    }
}

// A port value other than zero is not enough for "on": 255 reads on, 254 reads off.
TEST_F(FlowDecisionTest, AChipsPortsAgainstDigitalAndAnalogTests) {
    KX_CHIP::CChip* chip = PlaceChip("PICAXE28");
    // Set once for the a_Input0 rows, whose portValue of -1 leaves it at 3.
    chip->GetModel()->SetPortValue("a_Input0", 3);
    struct Case {
        const char* label;
        // 1 asks for on or off by onState, 0 compares the port with the number by op.
        int digital;
        int portValue;  // -1: left alone
        int onState;
        // The operators by index: 0 is =, 1 is >, 2 is >=, 3 is <, 4 is <=, 5 is <>.
        int op;
        double number;
        int status;
        int exit;
    };
    // Orientation 0: a true condition takes exit 1.
    const Case cases[] = {
        {"Input0", 1, 255, 1, 0, 0, kFlowOk, 1},
        {"Input0", 1, 254, 1, 0, 0, kFlowOk, 2},
        {"Input0", 1, 254, 0, 0, 0, kFlowOk, 1},
        {"a_Input0", 0, -1, 1, 1, 2.7, kFlowOk, 1},   // 3 > 2.7 compares 3 > 2
        {"a_Input0", 0, -1, 1, 4, 2.7, kFlowOk, 2},   // 3 <= 2 is false
        {"a_Input0", 0, -1, 1, 5, 3.9, kFlowOk, 2},   // 3 <> 3 is false
        {"a_Input0", 1, -1, 1, 0, 0, kFlowPortIsAnalog, 0},
        {"Input0", 0, 0, 1, 0, 0, kFlowPortIsDigital, 0},
        {"Input9", 1, -1, 1, 0, 0, kFlowInputNotFound, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.portValue >= 0) chip->GetModel()->SetPortValue(c.label, c.portValue);
        decision->inputLabel = c.label;
        decision->digitalTest = c.digital;
        decision->onState = c.onState;
        decision->operatorIndex = c.op;
        decision->value.SetMantissa(c.number, 4);
        // Zero is no exit, so the failing rows show that no exit is chosen when the port is
        // missing or of the wrong kind.
        decision->exitTaken = 0;
        decision->Execute();
        EXPECT_EQ(decision->status, c.status);
        EXPECT_EQ(decision->exitTaken, c.exit);
    }
}

// The order matters: the first run needs the variable to be absent, the second needs it present,
// and the head goes last because the variables live there.
TEST_F(FlowDecisionTest, AComparisonWithAVariableAndTheFailuresWithoutHeadOrValue) {
    decision->digitalTest = 0;
    decision->inputLabel = "a_Input0";
    decision->compareWithVariable = 1;
    decision->compareText = "Limit";
    decision->Execute();
    EXPECT_EQ(decision->status, kFlowVariableWithoutValue);
    // Differs in case from compareText and is still found.
    head->AddVariable("limit");
    // Zero counts as a value, so the failure above comes from the missing variable and not from
    // what it holds.
    head->SetVariable("limit", 0);
    decision->operatorIndex = 2;  // 0 (no chip) >= 0
    decision->Execute();
    EXPECT_EQ(decision->status, kFlowOk);
    EXPECT_EQ(decision->exitTaken, 1);

    decision->SetStart(nullptr);
    // Starts at 2 so that the expected 1 must come from Execute: without a head the exit is set to
    // 1, unlike the port failures, which leave 0.
    decision->exitTaken = 2;
    decision->Execute();
    EXPECT_EQ(decision->status, kFlowNoMicrocontroller);
    EXPECT_EQ(decision->exitTaken, 1);
}

// The head, a decision below it and a wait under each exit; terminal 1 of
// orientation 0 leaves the bottom, terminal 2 the right.
struct Branches {
    CFlowDecision* decision = nullptr;
    CFlowWait* bottom = nullptr;
    CFlowWait* right = nullptr;
};

// Next continues the column under the block before it, while the right branch is placed and wired
// by hand from exit 2. Each branch ends in its own stop, and the new head goes back through the
// reference argument.
Branches BuildBranches(CCircuit& design, CFlowStart*& head) {
    Branches b;
    FlowchartLayout layout(design);
    head = layout.Head(new CFlowStart, CPoint(100, 100));
    b.decision = layout.Next(new CFlowDecision);
    b.bottom = layout.Next(new CFlowWait);
    layout.Next(new CFlowStop);
    const CPoint side = ElectronicLayout::FarEnd(*b.decision, 2);
    // The wire runs 48 to the right and then 24 down into the wait: from a side of (140, 130) the
    // corner is (188, 130) and the entry (188, 154).
    const CPoint entry(side.x + 48, side.y + 24);
    b.right = layout.Layout().Place(new CFlowWait, entry);
    layout.Layout().Path({side, CPoint(entry.x, side.y), entry});
    const CPoint low = ElectronicLayout::FarEnd(*b.right, 1);
    layout.Layout().Place(new CFlowStop, CPoint(low.x, low.y + 16));
    layout.Layout().Wire(low, CPoint(low.x, low.y + 16));
    return b;
}

TEST_F(FlowDecisionTest, OnlyTheChosenExitPassesControlOn) {
    CFlowStart* start = nullptr;
    Branches b = BuildBranches(*design, start);
    // Sides count 0 top, 1 right, 2 bottom, 3 left. BuildBranches draws its wires for these two
    // sides, so another picture has to stop the test here.
    ASSERT_EQ(b.decision->GetTerminal(1)->orientation, 2);
    ASSERT_EQ(b.decision->GetTerminal(2)->orientation, 1);
    ASSERT_EQ(start->CheckFlowchart(), 0);
    for (int onState : {1, 0}) {
        SCOPED_TRACE(onState);
        b.decision->onState = onState;
        HeadlessRun run(*design);
        start->Start();
        bool bottomRan = false, rightRan = false;
        for (int step = 0; step < 12; ++step) {
            ASSERT_EQ(run.Run(1), 1);
            // Gathered over the steps, since a wait may be active for some of them only; a look
            // after the last step could miss one that has finished.
            bottomRan |= b.bottom->active != 0;
            rightRan |= b.right->active != 0;
        }
        // No chip: the input is off, so "On" is false (exit 2, right).
        EXPECT_EQ(rightRan, onState == 1);
        EXPECT_EQ(bottomRan, onState == 0);
        // The next pass starts the same flowchart again, so the state of this run has to go first.
        start->ResetRun();
    }
}

// Orientations 1 and 3 have their exits on the same sides but swap their meaning: a true condition
// leaves at the bottom through exit 2 in orientation 1, and at the left through exit 1 in
// orientation 3.
TEST_F(FlowDecisionTest, TurningRebuildsTheTerminalsFromThatOrientationsPictureAndKeepsTheCorner) {
    // The sides of the input and of exits 1 and 2 in each orientation.
    const int sides[4][3] = {{0, 2, 1}, {0, 3, 2}, {0, 3, 1}, {0, 3, 2}};
    // Moves the block off its first place, so that a rebuild which lost the position would show in
    // the corner.
    decision->Offset(CSize(160, 80));
    const CPoint corner(decision->bounds.left, decision->bounds.top);
    // Asking for the orientation the block already has returns 6, not 0.
    EXPECT_EQ(decision->ApplyRotation(0, 0, 0, 0, {}, 0, 0), 6);
    // Ends with 0 because the block starts there: each entry is then a real change, and turning
    // back is covered too.
    for (int o : {1, 2, 3, 0}) {
        SCOPED_TRACE(o);
        EXPECT_EQ(decision->ApplyRotation(o, decision->orientation, 0, 0, {}, 0, 0), 0);
        EXPECT_EQ(decision->orientation, o);
        ASSERT_EQ(decision->GetTerminalCount(), 3);
        for (int t = 0; t < 3; ++t) EXPECT_EQ(decision->GetTerminal(t)->orientation, sides[o][t]) << t;
        EXPECT_EQ(CPoint(decision->bounds.left, decision->bounds.top), corner);
        EXPECT_NE(decision->GetCaptionChild(), nullptr);
        EXPECT_EQ(decision->displayState, kFlowIdle);
    }
}

// CheckFlowchart returns 0 when it has nothing to report. Both flowcharts stand in one design, 300
// apart, and the first stays while the second is checked.
TEST_F(FlowDecisionTest, TheCheckAcceptsAnExitLoopingToItsOwnEntryAndTwoExitsJoiningOneEntry) {
    {
        // Exit 1 (bottom) back to the decision's own entry; exit 2 to a stop.
        FlowchartLayout layout(*design);
        CFlowStart* start = layout.Head(new CFlowStart, CPoint(300, 100));
        start->name = "Loop";
        auto* d = layout.Next(new CFlowDecision);
        const CPoint entry = ElectronicLayout::FarEnd(*d, 0);
        const CPoint low = ElectronicLayout::FarEnd(*d, 1);
        // Down 8, left 48, up to the entry's height and back to the right, so the wire passes
        // round the left side of the block.
        layout.Layout().Path({low, CPoint(low.x, low.y + 8), CPoint(low.x - 48, low.y + 8),
                              CPoint(low.x - 48, entry.y), entry});
        const CPoint side = ElectronicLayout::FarEnd(*d, 2);
        layout.Layout().Place(new CFlowStop, CPoint(side.x + 32, side.y + 24));
        layout.Layout().Path({side, CPoint(side.x + 32, side.y), CPoint(side.x + 32, side.y + 24)});
        EXPECT_EQ(start->CheckFlowchart(), 0);
    }
    {
        // Both exits into one wait.
        FlowchartLayout layout(*design);
        CFlowStart* start = layout.Head(new CFlowStart, CPoint(600, 100));
        start->name = "Join";
        auto* d = layout.Next(new CFlowDecision);
        auto* wait = layout.Next(new CFlowWait);
        layout.Next(new CFlowStop);
        const CPoint side = ElectronicLayout::FarEnd(*d, 2);
        const CPoint entry = ElectronicLayout::FarEnd(*wait, 0);
        // Goes 16 to the right, then to the height of the wait's entry and back left, where it
        // meets the wire from exit 1.
        layout.Layout().Path({side, CPoint(side.x + 16, side.y), CPoint(side.x + 16, entry.y), entry});
        EXPECT_EQ(start->CheckFlowchart(), 0);
    }
}

// A line is returned even when error is set, so the text alone does not tell success. Numbers lose
// their fraction here too: 100.9 is written as 100.
TEST_F(FlowDecisionTest, BasicLinesAndTheirErrors) {
    struct Case {
        const char* chip;  // "" for none
        // 0 is BASIC (STAMP), 1 is BASIC (Revolution); 99 selects Revolution and then Assembly,
        // and its row still expects Revolution's wording.
        int language;
        const char* label;
        int digital;
        int onState;
        int op;
        double number;
        const char* line;
        int error;
    };
    const Case cases[] = {
        {"", 0, "Input0", 1, 1, 0, 0, "if Input0 = 1 then ", 0},
        {"", 0, "Input2", 1, 0, 0, 0, "if Input2 = 0 then ", 0},
        {"", 1, "Input0", 1, 1, 0, 0, "if Input0 is on then ", 0},
        {"", 99, "Input1", 1, 0, 0, 0, "if Input1 is off then ", 0},
        {"PICAXE28", 0, "a_Input0", 0, 1, 1, 100.9, "readADC 0, analog\n             if analog > 100 then ", 0},
        {"PICAXE28", 0, "a_Input2", 0, 1, 5, 7, "readADC 2, analog\n             if analog <> 7 then ", 0},
        // E104 first, then the pin lookup without a chip knows no a_Input.
        {"", 0, "a_Input0", 0, 1, 0, 5, "readADC 0, analog\n             if analog = 5 then ", 710},
        // An on/off test of an analog input, with and without a chip.
        {"", 0, "a_Input1", 1, 1, 0, 0, "if a_Input1 = 1 then ", 931},
        {"PICAXE28", 0, "a_Input1", 1, 1, 0, 0, "if a_Input1 = 1 then ", 931},
        // A comparison on a digital input; its channel is the last digit.
        {"PICAXE28", 0, "Input3", 0, 1, 3, 4, "readADC 3, analog\n             if analog < 4 then ", 932},
        // The first inputs of this chip are read both ways.
        {"PICAXE18", 0, "Input1", 0, 1, 0, 1, "readADC 1, analog\n             if analog = 1 then ", 0},
        {"", 0, "Output7", 1, 1, 0, 0, "if Output7 = 1 then ", 0},
        {"", 0, "Nothing", 1, 1, 0, 0, "if Nothing = 1 then ", 710},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each row gets a new design, since a chip from the row before would change the pin
        // lookup. The old head and decision belong to the old design and must be replaced with it.
        ResetCoreContext();
        design = NewElectronicDesign();
        head = Add(new CFlowStart);
        decision = Add(new CFlowDecision);
        decision->SetStart(head);
        if (*c.chip) PlaceChip(c.chip);
        design->SetProgramLanguage(c.language == 0 ? "BASIC (STAMP)" : "BASIC (Revolution)");
        if (c.language == 99) design->SetProgramLanguage("Assembly");
        decision->inputLabel = c.label;
        decision->digitalTest = c.digital;
        decision->onState = c.onState;
        decision->operatorIndex = c.op;
        decision->value.SetMantissa(c.number, 4);
        // No row expects -7, so a 0 below proves that GetBasicLines writes error on success too.
        int error = -7;
        EXPECT_EQ(decision->GetBasicLines(error, head), c.line);
        EXPECT_EQ(error, c.error);
    }
}

// A later check replaces the error of an earlier one, so only the last of the chain is seen at the
// end.
TEST_F(FlowDecisionTest, AnAnalogTestOnAControllerWithoutAnalogInputs) {
    KX_CHIP::CChip* chip = PlaceChip("PIC16F84");
    ASSERT_EQ(head->GetChipClass(), "PIC16F84");
    chip->typeName = "STAMP";  // the class the head reports from now on
    decision->digitalTest = 0;
    decision->inputLabel = "Input1";
    int error = 0;
    decision->GetBasicLines(error, head);
    // E104, the pin is known, E110 with the chip, then E108: a digital port.
    EXPECT_EQ(error, 932);
    decision->inputLabel = "Input2";
    decision->digitalTest = 1;
    // error still holds 932 from the call above, so the 0 shows that a call without errors clears
    // it.
    decision->GetBasicLines(error, head);
    EXPECT_EQ(error, 0);
}

// In these rows kind 3 comes with a finished pin assignment, 0 with one whose right side is left
// open, and 1 with a bare variable name. The pin number is the label's digit: Input3 gives pin3.
TEST_F(FlowDecisionTest, Declarations) {
    struct Case {
        int language;
        const char* label;
        int digital;
        const char* text;
        int kind;
    };
    const Case cases[] = {
        {0, "Input0", 1, "Input0 = pin0", 3},
        {0, "Input3", 1, "Input3 = pin3", 3},
        {1, "Input3", 1, "Input3 = ", 0},
        {1, "Input0", 1, "Input0 = ", 0},
        {0, "a_Input0", 0, "analog", 1},
        {1, "a_Input0", 0, "analog", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        design->SetProgramLanguage(c.language == 0 ? "BASIC (STAMP)" : "BASIC (Revolution)");
        decision->inputLabel = c.label;
        decision->digitalTest = c.digital;
        int kind = -1;
        EXPECT_EQ(decision->GetBasicDeclarations(kind, head), c.text);
        EXPECT_EQ(kind, c.kind);
    }
}

TEST_F(FlowDecisionTest, CaptionsOfBothTestsAndThePageSettingTheKindOfTest) {
    // The caption is fitted to the width of the caption child, so the child is made first.
    decision->CreateDefaultChildren();
    decision->UpdateCaption();
    EXPECT_EQ(decision->caption, "Input0 On?");
    EXPECT_EQ(decision->text, "Input0 On?");

    FakePropertyPage page;
    for (int id : {kDecisionInputCombo, kDecisionStateCombo, kDecisionValueBox}) page.AddControl(id);
    decision->InitPropertyPage(&page);
    // Eight choices: On and Off plus the six operators. This one list sets both the kind of test
    // and its detail.
    EXPECT_EQ(page.controls[kDecisionStateCombo].items.size(), 8u);
    EXPECT_EQ(page.controls[kDecisionInputCombo].selection, 0);
    FakeCmdUI valueBox(kDecisionValueBox);
    // An on/off test has no right side, so the value box is enabled for comparisons only.
    decision->OnUpdatePropertyControl(valueBox);
    EXPECT_EQ(valueBox.enabled, 0);

    // From here on the exchange goes from the page into the block.
    page.saving = true;
    page.text[kDecisionStateCombo] = " > ";
    page.text[kDecisionValueBox] = "12";
    decision->DoPropertyExchange(page);
    EXPECT_EQ(decision->digitalTest, 0);
    EXPECT_EQ(decision->operatorIndex, 1);
    // Two blanks stand before the sign: one follows the label, the other belongs to the operator
    // text.
    EXPECT_EQ(decision->caption, "Input0  > 12 ?");
    decision->OnUpdatePropertyControl(valueBox);
    EXPECT_EQ(valueBox.enabled, 1);

    // A variable on the right side.
    page.text[kDecisionValueBox] = "level";
    decision->DoPropertyExchange(page);
    EXPECT_EQ(decision->compareWithVariable, 1);
    EXPECT_EQ(decision->compareText, "level");
    EXPECT_EQ(decision->caption, "Input0  > level ?");

    // Back to an on/off test.
    page.text[kDecisionStateCombo] = "Off";
    decision->DoPropertyExchange(page);
    EXPECT_EQ(decision->digitalTest, 1);
    EXPECT_EQ(decision->onState, 0);
    EXPECT_EQ(decision->caption, "Input0 Off?");
}

TEST_F(FlowDecisionTest, ALongCaptionIsShortenedWithDotsAndTheFullOneKept) {
    decision->CreateDefaultChildren();
    decision->digitalTest = 0;
    // The caption takes its operator from name; operatorIndex is not set here.
    decision->name = " >= ";
    decision->compareWithVariable = 1;
    decision->compareText = "averyveryverylongvariablename";
    decision->inputLabel = "a_Input0";
    decision->UpdateCaption();
    EXPECT_EQ(decision->caption, "a_Input0  >= averyveryverylongvariablename ?");
    // caption keeps the full wording, while text is the copy cut to fit.
    ASSERT_LT(decision->text.size(), decision->caption.size());
    // The right side goes first, down to one character, then the label;
    // each shortened copy ends in "..".
    EXPECT_EQ(decision->text.rfind("a", 0), 0u) << decision->text;
    EXPECT_NE(decision->text.find(".. "), std::string::npos) << decision->text;
    // Five characters: the blank that closes the operator, the two dots left of the variable's
    // name, and " ?".
    EXPECT_EQ(decision->text.substr(decision->text.size() - 5), " .. ?") << decision->text;
    EXPECT_FALSE(decision->GetCaptionChild()->IsTooWide(decision->text));
}

// The settings of the test differ from a new block's, which asks whether Input0 is on, so a field
// lost in storing would show.
TEST_F(FlowDecisionTest, StoredFormRoundTrip) {
    decision->orientation = 3;
    decision->digitalTest = 0;
    decision->operatorIndex = 4;
    decision->compareWithVariable = 1;
    decision->compareText = "top";
    decision->inputLabel = "a_Input1";
    decision->exitTaken = 1;
    decision->onState = 0;
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    auto* d = Find<CFlowDecision>(*loaded);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->digitalTest, 0);
    EXPECT_EQ(d->operatorIndex, 4);
    EXPECT_EQ(d->compareWithVariable, 1);
    EXPECT_EQ(d->compareText, "top");
    // Not set above, so it has to come into line with compareText on the way through the file.
    EXPECT_EQ(d->editCompareText, "top");
    EXPECT_EQ(d->inputLabel, "a_Input1");
    EXPECT_EQ(d->exitTaken, 1);
    EXPECT_EQ(d->onState, 0);
    EXPECT_EQ(d->legacyInputNames[3], "Input 3");
}

}  // namespace
