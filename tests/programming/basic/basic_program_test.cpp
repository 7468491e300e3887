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

class FlowProgramTest : public FlowchartTest {
protected:
    void SetUp() override {
        FlowchartTest::SetUp();
        design->SetProgramLanguage("BASIC (STAMP)");
    }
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
        const CPoint entry = ElectronicLayout::FarEnd(*wait, 0);
        const CPoint side = ElectronicLayout::FarEnd(*decision, 2);
        layout.Layout().Path({side, CPoint(side.x + 24, side.y), CPoint(side.x + 24, entry.y), entry});
        return start;
    }
};

using basic_structure::CheckProgramStructure;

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
    for (const Case& c : cases) EXPECT_EQ(CheckProgramStructure(c.program).empty(), c.sound) << c.program;
}

constexpr const char* kWorkedProgram =
    "main:    high Output0\n"
    "label1:  pause  1000\n"
    "            if Input0 = 1 then label2\n"
    "            goto label1\n"
    "label2:  end\n";

TEST_F(FlowProgramTest, TheWorkedExample) {
    CFlowStart* start = BuildWorkedExample("Output0");
    std::string text;
    EXPECT_EQ(start->GenerateProgram(text), 0);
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
    Add(chip)->flowchartName = start->name;
    const std::string init = chip->GetInitLine();
    ASSERT_FALSE(init.empty());
    std::string text;
    EXPECT_EQ(start->GenerateProgram(text), 0);
    std::string expected = std::string("symbol Output4 = 4\nsymbol Input0 = pin0\n\n") + init + kWorkedProgram;
    expected.replace(expected.find("high Output0"), 12, "high Output4");
    EXPECT_EQ(text, expected);
    EXPECT_EQ(CheckProgramStructure(text), "");
}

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
        layout.Layout().Path({out, CPoint(out.x, out.y + 8), CPoint(out.x - 40, out.y + 8), CPoint(out.x - 40, in.y), in});
        std::string text;
        EXPECT_EQ(start->GenerateProgram(text), 0);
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
        layout.Layout().Path({end, CPoint(end.x, end.y + 8), CPoint(end.x - 40, end.y + 8), CPoint(end.x - 40, in.y), in});
        std::string text;
        EXPECT_EQ(start->GenerateProgram(text), 0);
        EXPECT_EQ(text, "symbol Output1 = 1\n\nmain:    pause  1000\n            high Output1\n            goto main\n");
    }
}

TEST_F(FlowProgramTest, OneDeclarationForTwoBlocksAndWordVariables) {
    design->chipSettingFirst = 65535;
    FlowchartLayout layout(*design);
    CFlowStart* start = layout.Head(new CFlowStart, CPoint(100, 100));
    for (const char* variable : {"x", "y", "x"}) {
        auto* v = layout.Next(new CFlowVariable);
        v->name = v->editName = variable;
        v->UpdateCaption();
    }
    auto* inc = layout.Next(new CFlowIncrement);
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

TEST_F(FlowProgramTest, ASubroutineIsWrittenOnceForTwoCallsWhateverTheCase) {
    FlowchartLayout layout(*design);
    CFlowStart* start = layout.Head(new CFlowStart, CPoint(100, 100));
    for (const char* name : {"Blink", "blink"}) {
        auto* call = layout.Next(new CFlowGoSub);
        call->name = name;
    }
    layout.Next(new CFlowStop);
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
        EXPECT_EQ(start->lastCode, 1025);
        // Only the beep's warning: it is reported.
        v->firstIsVariable = 0;
        EXPECT_EQ(start->GenerateProgram(text), 2004);
        // The range warning gives way to the beep's, and to an error.
        design->chipSettingFirst = 65536;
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
        EXPECT_EQ(start->GenerateProgram(text), 831);
        CFlowStart* loose = layout.Head(new CFlowStart, CPoint(600, 100));
        loose->name = "Loose";
        layout.Next(new CFlowWait);
        EXPECT_EQ(loose->GenerateProgram(text), 824);
        EXPECT_EQ(text, "Error in export");
    }
}

}  // namespace
