// The BASIC program of a flowchart: golden texts of the layout (labels,
// indents, gotos, declarations, subroutines, the chip's init line) and the
// result codes, where an error is never replaced by a warning.
#include <string>

#include "basic_structure.h"
#include "programming/flowchart_fixture.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_decision.h"
#include "programming/flowchart/flow_output.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_subroutine.h"
#include "programming/flowchart/flow_variables.h"

namespace {

using namespace flowchart_test;

// Fixture for golden texts of whole programs in the first dialect; a test that wants the other one
// sets it on the design itself.
class FlowProgramTest : public FlowchartTest {
protected:
    void SetUp() override {
        FlowchartTest::SetUp();
        design->SetProgramLanguage("BASIC (STAMP)");
    }
    // Leaves the block's action at its default, which the expected texts show as "high".
    CFlowOutput* Output(FlowchartLayout& layout, const std::string& pin) {
        auto* o = layout.Next(new CFlowOutput);
        o->pinName = pin;
        o->UpdateCaption();
        return o;
    }
    // start, switch on `pin`, wait 1 s, "Input0 On?" whose true exit (1,
    // bottom) goes to a stop and whose false exit (2, right) goes back to
    // the wait.
    CFlowStart* BuildWorkedExample(const std::string& pin) {
        FlowchartLayout layout(*design);
        CFlowStart* start = layout.Head(new CFlowStart, CPoint(100, 100));
        Output(layout, pin);
        auto* wait = layout.Next(new CFlowWait);
        auto* decision = layout.Next(new CFlowDecision);
        layout.Next(new CFlowStop);
        // The return wire leaves the decision's right exit, goes 24 further right, up to the
        // height of the wait's entry and back into it. The wait thus has two ways in, which is why
        // the program gives it a label.
        const CPoint entry = ElectronicLayout::FarEnd(*wait, 0);
        const CPoint side = ElectronicLayout::FarEnd(*decision, 2);
        layout.Layout().Path({side, CPoint(side.x + 24, side.y), CPoint(side.x + 24, entry.y), entry});
        return start;
    }
};

using basic_structure::CheckProgramStructure;

// The checker is used on generated programs throughout these tests, so it is itself tried on sound
// and broken texts: a jump to a missing label, a label given twice, an "if" without a target and a
// subroutine without a return.
TEST(BasicStructureTest, TheCheckFindsWhatIsWrong) {
    struct Case {
        const char* program;
        bool sound;
    };
    const Case cases[] = {
        {"main:    goto main\n", true},
        {"main:    goto label1\n", false},
        {"main:    end\nmain:  end\n", false},
        {"main:    if x = 1 then label1\nlabel1:  end\n", true},
        {"main:    if x = 1 then \n", false},
        {"main:    gosub S\n            end\n\n\nS: pause  10\n            return\n", true},
        {"main:    gosub S\n            end\n\n\nS: pause  10\n", false},
    };
    // Compares only whether there is a complaint, so its wording may change freely.
    for (const Case& c : cases) EXPECT_EQ(CheckProgramStructure(c.program).empty(), c.sound) << c.program;
}

// The part below the declarations, shared by two tests. label1 stands at the wait because the loop
// comes back there, and label2 at the stop because the true exit jumps over the goto. The wait of
// one second is written as 1000.
constexpr const char* kWorkedProgram =
    "main:    high Output0\n"
    "label1:  pause  1000\n"
    "            if Input0 = 1 then label2\n"
    "            goto label1\n"
    "label2:  end\n";

// Generates one flowchart in both dialects and checks that generation leaves no trace in the
// flowchart: no variable, no feature flag and the same text the second time.
TEST_F(FlowProgramTest, TheWorkedExample) {
    CFlowStart* start = BuildWorkedExample("Output0");
    std::string text;
    EXPECT_EQ(start->GenerateProgram(text), 0);
    // Declarations follow the order in which the blocks are met, the output before the input, with
    // an empty line between them and the program.
    EXPECT_EQ(text, std::string("symbol Output0 = 0\nsymbol Input0 = pin0\n\n") + kWorkedProgram);
    EXPECT_EQ(CheckProgramStructure(text), "");
    EXPECT_EQ(start->featureFlags, 0);
    // Nothing of the run changes: no variable, no status.
    EXPECT_EQ(start->GetVariableCount(), 0);
    // The same text again.
    std::string again;
    start->GenerateProgram(again);
    EXPECT_EQ(again, text);
    // The other dialect: its own statements, and the built-in port names
    // need no declaration.
    design->SetProgramLanguage("BASIC (Revolution)");
    // The text variable still holds the first program; the comparison below also shows that it is
    // replaced and not added to.
    EXPECT_EQ(start->GenerateProgram(text), 0);
    EXPECT_EQ(text,
              "main:    switch on Output0\n"
              "label1:  pause  1000\n"
              "            if Input0 is on then label2\n"
              "            goto label1\n"
              "label2:  end\n");
    EXPECT_EQ(CheckProgramStructure(text), "");
}

TEST_F(FlowProgramTest, TheChipsInitLineFollowsTheDeclarations) {
    CFlowStart* start = BuildWorkedExample("Output4");
    auto* chip = new KX_CHIP::CChip;
    chip->typeName = "STAMP1";
    // The chip is tied to the flowchart by name, which is how its init line gets into this
    // program.
    Add(chip)->flowchartName = start->name;
    // Asks the chip for its line instead of writing it out, so the test fixes where the line
    // stands and not what it says.
    const std::string init = chip->GetInitLine();
    // With an empty line the expected text would equal one without any init line, and the test
    // would prove nothing.
    ASSERT_FALSE(init.empty());
    std::string text;
    EXPECT_EQ(start->GenerateProgram(text), 0);
    std::string expected = std::string("symbol Output4 = 4\nsymbol Input0 = pin0\n\n") + init + kWorkedProgram;
    // Exactly the 12 characters of "high Output0" are exchanged. Searching with "high " keeps the
    // declarations out of it, and the output is the one place where the two programs differ.
    expected.replace(expected.find("high Output0"), 12, "high Output4");
    EXPECT_EQ(text, expected);
    EXPECT_EQ(CheckProgramStructure(text), "");
}

// Three flowcharts lie side by side in one design, at x 100, 300 and 500. The later two get names
// of their own, and each program must hold the blocks of its own chart alone.
TEST_F(FlowProgramTest, SmallFlowchartsLoopsAndGotosToMain) {
    {
        FlowchartLayout layout(*design);
        CFlowStart* start = layout.Head(new CFlowStart, CPoint(100, 100));
        layout.Next(new CFlowStop);
        std::string text;
        EXPECT_EQ(start->GenerateProgram(text), 0);
        EXPECT_EQ(text, "main:    end\n");
    }
    {
        // A wait whose exit is wired to its own entry.
        FlowchartLayout layout(*design);
        CFlowStart* start = layout.Head(new CFlowStart, CPoint(300, 100));
        start->name = "Loop";
        auto* wait = layout.Next(new CFlowWait);
        const CPoint in = ElectronicLayout::FarEnd(*wait, 0), out = ElectronicLayout::FarEnd(*wait, 1);
        // From the exit 8 down, 40 left, up to the height of the entry and back in, so that the
        // wire goes round the block.
        layout.Layout().Path({out, CPoint(out.x, out.y + 8), CPoint(out.x - 40, out.y + 8), CPoint(out.x - 40, in.y), in});
        std::string text;
        EXPECT_EQ(start->GenerateProgram(text), 0);
        // The wait is the first block, so its line already has the label main; the loop goes there
        // and no label1 is made.
        EXPECT_EQ(text, "main:    pause  1000\n            goto main\n");
        EXPECT_EQ(CheckProgramStructure(text), "");
    }
    {
        // Two blocks wired back to the start's node.
        FlowchartLayout layout(*design);
        CFlowStart* start = layout.Head(new CFlowStart, CPoint(500, 100));
        start->name = "Back";
        auto* wait = layout.Next(new CFlowWait);
        auto* out = Output(layout, "Output1");
        const CPoint in = ElectronicLayout::FarEnd(*wait, 0), end = ElectronicLayout::FarEnd(*out, 1);
        // The same way round, but from the second block's exit, so the wire passes both blocks
        // before it reaches the node below the start.
        layout.Layout().Path({end, CPoint(end.x, end.y + 8), CPoint(end.x - 40, end.y + 8), CPoint(end.x - 40, in.y), in});
        std::string text;
        EXPECT_EQ(start->GenerateProgram(text), 0);
        EXPECT_EQ(text, "symbol Output1 = 1\n\nmain:    pause  1000\n            high Output1\n            goto main\n");
    }
}

TEST_F(FlowProgramTest, OneDeclarationForTwoBlocksAndWordVariables) {
    // With this setting the variables are declared as words, w0 and w1; a variable in a design
    // without it is declared as b0 further down.
    design->chipSettingFirst = 65535;
    FlowchartLayout layout(*design);
    CFlowStart* start = layout.Head(new CFlowStart, CPoint(100, 100));
    // x is used by two blocks and must be declared once, while both of its statements stay in the
    // program.
    for (const char* variable : {"x", "y", "x"}) {
        auto* v = layout.Next(new CFlowVariable);
        v->name = v->editName = variable;
        v->UpdateCaption();
    }
    auto* inc = layout.Next(new CFlowIncrement);
    // The increment names y, which is declared already, so it adds a statement but no third
    // symbol.
    inc->name = "y";
    layout.Next(new CFlowStop);
    std::string text;
    EXPECT_EQ(start->GenerateProgram(text), 0);
    EXPECT_EQ(text,
              "symbol x = w0\nsymbol y = w1\n\n"
              "main:    let x = 0\n"
              "            let y = 0\n"
              "            let x = 0\n"
              "            let y = y + 1\n"
              "            end\n");
}

// The calls keep their own spelling in the text, while the subroutine appears once under the name
// of its start block.
TEST_F(FlowProgramTest, ASubroutineIsWrittenOnceForTwoCallsWhateverTheCase) {
    FlowchartLayout layout(*design);
    CFlowStart* start = layout.Head(new CFlowStart, CPoint(100, 100));
    for (const char* name : {"Blink", "blink"}) {
        auto* call = layout.Next(new CFlowGoSub);
        call->name = name;
    }
    layout.Next(new CFlowStop);
    // A new head on the same layout begins a second chain, so the blocks after it belong to the
    // subroutine and not to the main flow.
    auto* sub = layout.Head(new CFlowSubStart, CPoint(300, 100));
    sub->name = "Blink";
    layout.Next(new CFlowWait);
    layout.Next(new CFlowReturn);
    std::string text;
    EXPECT_EQ(start->GenerateProgram(text), 0);
    EXPECT_EQ(text,
              "main:    gosub Blink\n"
              "            gosub blink\n"
              "            end\n"
              "\n\n"
              "Blink: pause  1000\n"
              "            return\n");
    EXPECT_EQ(CheckProgramStructure(text), "");
}

// The code returned is the most serious finding, not the last one: the error comes from an earlier
// block than the warning, and must survive the blocks generated after it.
TEST_F(FlowProgramTest, ResultCodes) {
    {
        // A variable without a value (E111) and a later beep (W104): the
        // error stands.
        FlowchartLayout layout(*design);
        CFlowStart* start = layout.Head(new CFlowStart, CPoint(100, 100));
        auto* v = layout.Next(new CFlowVariable);
        v->firstIsVariable = 1;
        v->firstOperand = v->editFirstOperand = "missing";
        v->UpdateCaption();
        layout.Next(new CFlowBeep);
        layout.Next(new CFlowStop);
        std::string text;
        EXPECT_EQ(start->GenerateProgram(text), 1025);
        // The start block keeps the code as well, so it can be read after the call.
        EXPECT_EQ(start->lastCode, 1025);
        // Only the beep's warning: it is reported.
        v->firstIsVariable = 0;
        // The operand is a number again, so the error is gone on a new run over the same blocks;
        // no code is carried over from the run before.
        EXPECT_EQ(start->GenerateProgram(text), 2004);
        // The range warning gives way to the beep's, and to an error.
        design->chipSettingFirst = 65536;
        // One above the 65535 used for word variables. Both warnings now apply, and the beep's
        // code is the one returned.
        EXPECT_EQ(start->GenerateProgram(text), 2004);
        v->firstIsVariable = 1;
        EXPECT_EQ(start->GenerateProgram(text), 1025);
    }
    {
        // A call of a missing subroutine; a block left unwired.
        FlowchartLayout layout(*design);
        CFlowStart* start = layout.Head(new CFlowStart, CPoint(400, 100));
        start->name = "Calls";
        auto* call = layout.Next(new CFlowGoSub);
        call->name = "Nowhere";
        layout.Next(new CFlowStop);
        std::string text;
        // The call is wired properly; what fails is the search for a subroutine named "Nowhere".
        EXPECT_EQ(start->GenerateProgram(text), 831);
        CFlowStart* loose = layout.Head(new CFlowStart, CPoint(600, 100));
        loose->name = "Loose";
        layout.Next(new CFlowWait);
        // The wait's exit leads nowhere, so the walk through the blocks cannot finish. The
        // caller's text, still holding the earlier result, is replaced by the error text.
        EXPECT_EQ(loose->GenerateProgram(text), 824);
        EXPECT_EQ(text, "Error in export");
    }
}

}  // namespace

namespace {

using namespace flowchart_test;

// A wait that also answers a shared routine and a feature bit, as the
// blocks with statement families do.
class RoutineWait : public CFlowWait {
public:
    // Takes the statement, the shared routine, the routine's kind and the feature bits. Blocks
    // that give the same kind share one copy of the routine; kind 0 with an empty routine is used
    // for a block that has none.
    RoutineWait(std::string line, std::string routine, int kind, int feature)
        : line_(std::move(line)), routine_(std::move(routine)), kind_(kind), feature_(feature) {}
    // Reports success and returns the fixed line, so the tests can place any text in a program
    // without a real block that writes it.
    std::string GetBasicLines(int& error, CFlowStart*) override {
        error = 0;
        return line_;
    }
    std::string GetBasicRoutine(int, CFlowStart*) override { return routine_; }
    int GetBasicRoutineKind() override { return kind_; }
    int GetFeatureFlags() override { return feature_; }

private:
    std::string line_, routine_;
    int kind_, feature_;
};

// Fixture for the finer points of the layout and for the limits. Tests that make a new design must
// set the language again, as the setting here goes to the design of the moment.
class BasicLayoutTest : public FlowchartTest {
protected:
    void SetUp() override {
        FlowchartTest::SetUp();
        design->SetProgramLanguage("BASIC (STAMP)");
    }
    // Uses the decision's default settings, which the expected texts show as a test for "= 1".
    CFlowDecision* Decide(FlowchartLayout& layout, const std::string& input) {
        auto* d = layout.Next(new CFlowDecision);
        d->inputLabel = input;
        d->UpdateCaption();
        return d;
    }
    // From `from`'s terminal to `to`'s entry, round the right.
    void WireTo(FlowchartLayout& layout, CFlowObject& from, int terminal, CFlowObject& to, int offset) {
        const CPoint entry = ElectronicLayout::FarEnd(to, 0);
        const CPoint exit = ElectronicLayout::FarEnd(from, terminal);
        // A negative offset takes the wire round the left side instead, which one test needs
        // because the right side is occupied by another exit.
        layout.Layout().Path({exit, CPoint(exit.x + offset, exit.y), CPoint(exit.x + offset, entry.y), entry});
    }
};

TEST_F(BasicLayoutTest, TheTenthLabelTakesThreeBlanks) {
    FlowchartLayout layout(*design);
    CFlowStart* start = layout.Head(new CFlowStart, CPoint(100, 100));
    // This first block takes the label main, so the decision at index i gets label i + 1.
    layout.Next(new CFlowWait);
    // Eleven waits for an input, each looping on itself until it is on.
    for (int i = 0; i < 11; ++i) {
        // Eight inputs are reused in turn, so index 8 reads Input0 again under label9, and index 9
        // reads Input1 under label10.
        CFlowDecision* d = Decide(layout, "Input" + std::to_string(i % 8));
        WireTo(layout, *d, 2, *d, 24);
    }
    layout.Next(new CFlowStop);
    std::string text;
    EXPECT_EQ(start->GenerateProgram(text), 0);
    EXPECT_NE(text.find("\nlabel9:  if Input0 = 1 then label10\n            goto label9\n"), std::string::npos) << text;
    // Labels up to label9 have two blanks after the colon, and from label10 on there are three;
    // the texts on both sides of the step are checked.
    EXPECT_NE(text.find("\nlabel10:   if Input1 = 1 then label11\n            goto label10\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nlabel11:   if Input2 = 1 then label12\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nlabel12:   end\n"), std::string::npos) << text;
    EXPECT_EQ(CheckProgramStructure(text), "");
}

TEST_F(BasicLayoutTest, ADecisionOnAJoin) {
    // The decision's entry joins the start and the end of its own loop:
    // while Input0 is on Output1 switches on, else the flowchart stops.
    FlowchartLayout layout(*design);
    CFlowStart* start = layout.Head(new CFlowStart, CPoint(100, 100));
    CFlowDecision* d = Decide(layout, "Input0");
    auto* out = layout.Next(new CFlowOutput);
    out->pinName = "Output1";
    out->UpdateCaption();
    // Closes the loop from the output's exit to the decision's entry, to the left, since the side
    // exit to the right is wired to the stop.
    WireTo(layout, *out, 1, *d, -48);
    auto* stop = new CFlowStop;
    const CPoint side = ElectronicLayout::FarEnd(*d, 2);
    // The stop is placed by hand, as the chain of the layout has gone on from the decision's
    // bottom exit to the output.
    layout.Layout().Place(stop, CPoint(side.x + 60, side.y + 40), 0, 0);
    layout.Layout().Path({side, CPoint(side.x + 60, side.y), ElectronicLayout::FarEnd(*stop, 0)});
    std::string text;
    EXPECT_EQ(start->GenerateProgram(text), 0);
    // The false exit is written directly below the "if", so the stop needs no label, while the
    // true exit is reached by a jump to label1. The join itself is the program's first line, so
    // the loop returns to main.
    EXPECT_EQ(text,
              "symbol Input0 = pin0\nsymbol Output1 = 1\n\n"
              "main:    if Input0 = 1 then label1\n"
              "            end\n"
              "label1:  high Output1\n"
              "            goto main\n")
        << text;
    EXPECT_EQ(CheckProgramStructure(text), "");
}

// Checks three things together: where shared routines go and how often they are written, that text
// with colons is not mistaken for a label, and that feature bits come from the blocks and not from
// words in the text.
TEST_F(BasicLayoutTest, RoutinesAreWrittenOnceAndFeaturesComeFromTheBlocks) {
    FlowchartLayout layout(*design);
    CFlowStart* start = layout.Head(new CFlowStart, CPoint(100, 100));
    // The routine ends in an empty line: nothing after it may be lost.
    const std::string routine = "rnd:     random w6\n            return\n\n";
    // Three blocks of the same kind with the same bit: the routine must appear once, and the bits
    // must be joined and not added up. 0x4 three times with 0x10 gives 0x14, where a sum would
    // give 0x1C.
    for (int i = 0; i < 3; ++i) layout.Next(new RoutineWait("gosub rnd\n", routine, 1, 0x4));
    // A comment with colons in it stays as it is.
    layout.Next(new RoutineWait("' ring at 12:12: sharp\n", "", 0, 0));
    auto* call = layout.Next(new CFlowGoSub);
    call->name = "Sub";
    // A variable named like a statement family sets no feature.
    auto* v = layout.Next(new CFlowVariable);
    // The name also occurs in the routine's text, "random w6", so a search of the text would take
    // it for the statement.
    v->name = v->editName = "random";
    v->UpdateCaption();
    layout.Next(new CFlowStop);
    auto* sub = layout.Head(new CFlowSubStart, CPoint(400, 100));
    sub->name = "Sub";
    // This block lies inside the subroutine and has another kind. Its routine must follow the
    // subroutine, just as the first routine follows the main part, and its feature bit must still
    // reach the start block.
    layout.Next(new RoutineWait("gosub tone\n", "tone:    sound 1, (50, 10)\n            return\n", 2, 0x10));
    layout.Next(new CFlowReturn);
    std::string text;
    EXPECT_EQ(start->GenerateProgram(text), 0);
    EXPECT_EQ(text,
              "symbol random = b0\n\n"
              "main:    gosub rnd\n"
              "            gosub rnd\n"
              "            gosub rnd\n"
              "            ' ring at 12:12: sharp\n"
              "            gosub Sub\n"
              "            let random = 0\n"
              "            end\n"
              "\n\n"
              "rnd:     random w6\n            return\n\n"
              "Sub: gosub tone\n"
              "            return\n"
              "\n\n"
              "tone:    sound 1, (50, 10)\n            return\n")
        << text;
    // The blocks' bits only: the text's " random " and "sound " add none.
    EXPECT_EQ(start->featureFlags, 0x14);
    // The record of routines already written is empty again after generation; if it were kept, the
    // next run would leave the routines out.
    EXPECT_EQ(start->routineFlags, 0);
    // The next generation writes them again, once.
    std::string again;
    start->GenerateProgram(again);
    EXPECT_EQ(again, text);

    // A text that only looks like a pin read or a statement family sets
    // nothing either.
    v->name = v->editName = "pins";
    // Now the variable is called like the port, so the text holds "let pins = 0" although no block
    // reads or writes the pins.
    v->UpdateCaption();
    EXPECT_EQ(start->GenerateProgram(again), 0);
    EXPECT_NE(again.find("let pins = 0\n"), std::string::npos) << again;
    EXPECT_EQ(start->featureFlags, 0x14);
}

}  // namespace

namespace {

using namespace flowchart_test;

// Combines the warning for too many variables with errors from other places; the error's code must
// come out whichever of them is found first.
TEST_F(BasicLayoutTest, TooManyVariablesAndABadSubroutineNeverHideAnError) {
    struct Case {
        const char* what;
        int variables;
        bool unsetOperand;  // a block reading a variable without a value (E111)
        bool badSubroutine; // a call of a subroutine that never returns
        int code;
    };
    // The limit lies between the first two rows: fourteen symbols pass, the fifteenth brings the
    // warning 2002. The next three rows expect the error's own code, with or without that warning.
    const Case cases[] = {
        {"fourteen symbols", 14, false, false, 0},
        {"fifteen symbols warn", 15, false, false, 2002},
        {"an error stands against the warning", 15, true, false, 1025},
        {"a subroutine with bad wiring", 1, false, true, 832},
        {"the bad subroutine against the warning", 15, false, true, 832},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        design = NewElectronicDesign();
        design->SetProgramLanguage("BASIC (STAMP)");
        FlowchartLayout layout(*design);
        CFlowStart* start = layout.Head(new CFlowStart, CPoint(100, 100));
        for (int i = 0; i < c.variables; ++i) {
            auto* v = layout.Next(new CFlowVariable, 8);
            // Names must differ, as blocks with the same name share one symbol and would not fill
            // the table.
            v->name = v->editName = "v" + std::to_string(i);
            v->UpdateCaption();
        }
        if (c.unsetOperand) {
            auto* v = layout.Next(new CFlowVariable);
            v->firstIsVariable = 1;
            v->firstOperand = v->editFirstOperand = "missing";
            v->UpdateCaption();
        }
        if (c.badSubroutine) {
            // The call itself is sound and finds its subroutine; the fault lies inside it, which
            // gives 832 and not the 831 of a missing one.
            layout.Next(new CFlowGoSub)->name = "Loose";
            // A second layout keeps the main chain where it was, so that the stop added below
            // still joins the call and not the subroutine's wait.
            FlowchartLayout sub(*design);
            sub.Head(new CFlowSubStart, CPoint(600, 100))->name = "Loose";
            sub.Next(new CFlowWait);  // never reaches a return
        }
        layout.Next(new CFlowStop);
        std::string text;
        EXPECT_EQ(start->GenerateProgram(text), c.code) << text;
    }
}

}  // namespace

namespace {

using namespace flowchart_test;

// Tests two sizes: the nesting of subroutines, which has a fixed end, and the number of labels,
// which must grow as needed.
TEST_F(BasicLayoutTest, TablesGrowAndTheLastSectionIsAHardLimit) {
    // Calls nested `depth` deep: each level one section further on; the
    // section after the hundredth stops generation.
    for (const auto& [depth, code] : {std::pair{100, 0}, std::pair{101, 824}}) {
        SCOPED_TRACE(depth);
        design = NewElectronicDesign();
        design->SetProgramLanguage("BASIC (STAMP)");
        FlowchartLayout layout(*design);
        CFlowStart* start = layout.Head(new CFlowStart, CPoint(60, 60));
        layout.Next(new CFlowGoSub)->name = "S0";
        layout.Next(new CFlowStop);
        for (int i = 0; i < depth; ++i) {
            FlowchartLayout sub(*design);
            // Sets the subroutines out in a grid, 15 to a row, so that their wires do not meet.
            // Index 16 is the second place of the second row, at x 320 and y 320.
            sub.Head(new CFlowSubStart, CPoint(200 + (i % 15) * 120, 60 + (i / 15) * 260))->name = "S" + std::to_string(i);
            // Each subroutine calls the next, and the last one only returns. The depth therefore
            // equals the number of subroutines, S0 to S99 for a hundred.
            if (i + 1 < depth) sub.Next(new CFlowGoSub)->name = "S" + std::to_string(i + 1);
            sub.Next(new CFlowReturn);
        }
        std::string text;
        EXPECT_EQ(start->GenerateProgram(text), code);
        if (code == 0) {
            // The deepest section is the last to be written. The three line ends are the end of
            // the line before it and two empty lines.
            EXPECT_NE(text.find("\n\n\nS99: return\n"), std::string::npos);
            EXPECT_EQ(CheckProgramStructure(text), "");
        } else {
            // Past the limit no partial program is left in the text.
            EXPECT_EQ(text, "Error in export");
        }
    }
    // More labels than the stored table holds.
    design = NewElectronicDesign();
    design->SetProgramLanguage("BASIC (STAMP)");
    FlowchartLayout layout(*design);
    CFlowStart* start = layout.Head(new CFlowStart, CPoint(100, 60));
    // No block stands before these decisions, so index 0 is main and index i has label i. Index
    // 209 reads Input1, as 209 is 26 times 8 and 1 over, and the stop gets label210.
    for (int i = 0; i < 210; ++i) {
        CFlowDecision* d = Decide(layout, "Input" + std::to_string(i % 8));
        WireTo(layout, *d, 2, *d, 24);
    }
    layout.Next(new CFlowStop);
    std::string text;
    EXPECT_EQ(start->GenerateProgram(text), 0);
    // The end of the program shows that the last labels, and the jumps to them, are still right
    // after more than two hundred entries.
    EXPECT_NE(text.find("\nlabel209:   if Input1 = 1 then label210\n            goto label209\nlabel210:   end\n"),
              std::string::npos);
    EXPECT_EQ(CheckProgramStructure(text), "");
}

}  // namespace
