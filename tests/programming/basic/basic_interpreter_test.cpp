// The generated BASIC run by the reference interpreter against the same
// flowchart run by the simulation on a chip whose inputs are tied to a rail
// or to earth: the output pins change in the same order to the same levels,
// and the intervals agree within the blocks passed times the block time.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "basic_interpreter.h"
#include "basic_structure.h"
#include "components/electronic/sources.h"
#include "core/logic_levels.h"
#include "core/headless_run.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_decision.h"
#include "programming/flowchart/flow_output.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_subroutine.h"
#include "programming/flowchart/flow_variable_tests.h"
#include "programming/flowchart/flow_variables.h"
#include "programming/flowchart_fixture.h"

namespace {

using namespace flowchart_test;
using basic_interpreter::Inputs;
using basic_interpreter::Interpreter;
using basic_interpreter::PinChange;

// Tests the interpreter by itself on hand-written programs, so that a difference found later
// against the simulation is not due to its reading of the dialects.
TEST(BasicInterpreterTest, RunsWhatTheBlocksWrite) {
    struct Case {
        const char* program;
        Inputs inputs;
        // The statement counts are left out of these lists and are not compared.
        std::vector<PinChange> changes;  // time, pin, level
        bool ended;
    };
    // Traced by hand. Second: the toggle at 2 s already switches off, so the last switch adds no
    // change. Third: x goes 254, 255, 0 while w reaches 256. Fourth: the absent Input2 reads off,
    // and 12 & 8 is 8. Fifth: v goes 42, 40, 8; the reading 120 sets pin 4 inside B, and pin 1
    // follows after both returns because 8 is above 2.
    const Case cases[] = {
        // Declared pins, a pause, the end.
        {"symbol Output2 = 2\n\nmain:    high Output2\n            pause  500\n            low Output2\n            end\n",
         {}, {{0.0, 2, 1}, {0.5, 2, 0}}, true},
        // The other dialect, toggle and sleep.
        {"main:    switch on Output1\n            sleep 2\n            toggle Output1\n            switch off Output1\n"
         "            end\n",
         {}, {{0.0, 1, 1}, {2.0, 1, 0}}, true},
        // A byte variable counts to 3 round a loop; a word does not wrap at 256.
        {"symbol x = b0\nsymbol w = w1\n\nmain:    let x = 254\n            let w = 254\n"
         "label1:  let x = x + 1\n            let w = w + 1\n            if x = 0 then label2\n            goto label1\n"
         "label2:  if w = 256 then label3\n            end\nlabel3:  let pins = %00000101\n            end\n",
         {}, {{0.0, 0, 1}, {0.0, 2, 1}}, true},
        // Inputs from the table, in both dialects; a bit test.
        {"symbol Input3 = pin3\n\nmain:    if Input3 = 1 then label1\n            end\nlabel1:  if Input2 is off then label2\n"
         "            end\nlabel2:  let b1 = 12 & %00001000\n            if b1 > 0 then label3\n            end\n"
         "label3:  high 7\n            end\n",
         {{{3, 1}}, {}}, {{0.0, 7, 1}}, true},
        // Nested subroutines return in order; arithmetic and comparisons.
        {"symbol v = b2\n\nmain:    let v = 7 * 6\n            gosub A\n            let v = v / 5\n            if v <= 2 then label1\n"
         "            high 1\nlabel1:  end\n\n\nA: gosub B\n            return\n\n\nB: let v = v - 2\n            readADC 1, b3\n"
         "            if b3 >= 100 then label2\n            return\nlabel2:  high 4\n            return\n",
         {{}, {{1, 120}}}, {{0.0, 4, 1}, {0.0, 1, 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(basic_structure::CheckProgramStructure(c.program), "");
        // A new interpreter for each case starts with empty variables and low outputs. The 100
        // seconds lie far beyond the longest program's 2 seconds, so the limit does not decide the
        // result.
        const basic_interpreter::Result r = Interpreter(c.program, c.inputs).Run(100.0);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.ended, c.ended);
        // Must stop the test on a mismatch, as the loop below indexes both lists by the expected
        // size.
        ASSERT_EQ(r.changes.size(), c.changes.size());
        for (size_t i = 0; i < c.changes.size(); ++i) {
            EXPECT_DOUBLE_EQ(r.changes[i].time, c.changes[i].time) << i;
            EXPECT_EQ(r.changes[i].pin, c.changes[i].pin) << i;
            EXPECT_EQ(r.changes[i].level, c.changes[i].level) << i;
        }
    }
    // What it cannot run is reported, never skipped.
    for (const char* bad : {"main:    goto nowhere\n", "main:    return\n", "main:    frobnicate 3\n", "label1:  end\n",
                            "main:    let q = 1\n"}) {
        // Each text fails for its own reason: an unknown label, a return with an empty stack, an
        // unknown statement, no main label, and a target that is no register.
        EXPECT_NE(Interpreter(bad, {}).Run(1.0).error, "") << bad;
    }
}

// Builds a chip and a flowchart in the current design, then offers both ways to run it: Simulate
// for the flowchart, and the generated program for the interpreter. The helpers work on whatever
// design is set, so a case must replace it before it builds.
class BasicAgainstSimulationTest : public FlowchartTest {
public:
    // The build functions in the case table capture nothing; they get the fixture as an argument
    // and reach the design through this.
    CCircuit& Design() { return *design; }
    static constexpr double kRate = 50.0;

    // A PICAXE28 chip (eight digital inputs) whose inputs are tied high
    // (`high` bit per input index) or to earth.
    KX_CHIP::CChip* AddChip(unsigned high) {
        design->SetLogicFamily(kLogic74HC, 5.0, false);
        // Simulate turns step numbers into seconds with kRate, so the design must run at the same
        // rate.
        design->sampleRate = kRate;
        ElectronicLayout lay(*design);
        auto* chip = new KX_CHIP::CChip;
        chip->SetChipType("PICAXE28");
        chip->AttachToCircuit(design.get());
        chip->Offset(CSize(700, 96));
        design->AddChild(chip);
        chip->AssignNumber(design.get());
        for (CTerminal* t : chip->Terminals()) lay.Hold(t, t->GetFarEnd());
        const std::vector<CTerminal*>& inputs = chip->InputTerminals();
        for (size_t i = 0; i < inputs.size(); ++i) {
            // Bit i stands for the input at index i: 0x1 ties the first input to 5 V and the rest
            // to earth. The test builds the interpreter's table from the same mask, so both sides
            // see equal levels.
            if ((high >> i) & 1) SetLabelValue(*lay.Place(new CVoltRail, inputs[i]->GetFarEnd()), 5.0, kPrefixNone);
            else lay.Place(new CEarth, inputs[i]->GetFarEnd());
        }
        return chip;
    }
    // Wires a two-exit block's side exit (terminal 2) back to `target`'s entry.
    void WireBack(FlowchartLayout& layout, CFlowObject& from, int terminal, CFlowObject& target, int offset) {
        const CPoint entry = ElectronicLayout::FarEnd(target, 0);
        const CPoint side = ElectronicLayout::FarEnd(from, terminal);
        // The wire leaves sideways by offset, runs level with the entry and turns into it. Two
        // wires back to one block need different offsets, or their vertical parts lie on top of
        // each other.
        layout.Layout().Path({side, CPoint(side.x + offset, side.y), CPoint(side.x + offset, entry.y), entry});
    }
    CFlowOutput* Output(FlowchartLayout& layout, const std::string& pin, int action) {
        auto* o = layout.Next(new CFlowOutput);
        o->pinName = pin;
        o->action = action;
        o->UpdateCaption();
        // Besides adding the block, this records the time it takes in seconds. The comparison uses
        // it as its tolerance, so a flowchart needs at least one block made here.
        blockTime = FlowStepCount(kRate, o->GetDuration()) / kRate;
        return o;
    }
    CFlowWait* Wait(FlowchartLayout& layout, double seconds) {
        auto* w = layout.Next(new CFlowWait);
        w->value.SetMantissa(seconds, 4);
        w->UpdateCaption();
        return w;
    }
    // Adds "name = first" when op is below 0, otherwise "name = first op second", where op 0 to 3
    // picks + - * /. For example ("x", "7", 2, 6) gives x = 7 * 6.
    CFlowVariable* Let(FlowchartLayout& layout, const std::string& name, const std::string& first, int op,
                       double second) {
        auto* v = layout.Next(new CFlowVariable);
        v->name = v->editName = name;
        // Digits alone mean a number, anything else a variable's name. The text must not be empty:
        // it would pass as a number and std::stod would throw.
        const bool firstIsNumber = first.find_first_not_of("0123456789") == std::string::npos;
        v->firstIsVariable = firstIsNumber ? 0 : 1;
        v->firstOperand = v->editFirstOperand = first;
        if (firstIsNumber) v->value.SetMantissa(std::stod(first), 4);
        v->noOperator = op < 0 ? 1 : 0;
        if (op >= 0) {
            // The order must match arithmeticIndex, since op serves as the index for both.
            static const char* const kOps[4] = {" + ", " - ", " * ", " / "};
            v->arithmeticIndex = op;
            v->operatorText = kOps[op];
            v->secondIsVariable = 0;
            v->secondValue.SetMantissa(second, 4);
        }
        v->UpdateCaption();
        return v;
    }

    double blockTime = 0.0;  // the time a block other than a wait takes
    CFlowGoSub* Call(FlowchartLayout& layout, const std::string& name) {
        auto* call = layout.Next(new CFlowGoSub);
        call->name = name;
        return call;
    }
    // Adds a digital test of one input; onState 1 asks whether it is on. In these flowcharts
    // terminal 2, the side exit, is taken when the answer is no.
    CFlowDecision* Decide(FlowchartLayout& layout, const std::string& input, int onState) {
        auto* d = layout.Next(new CFlowDecision);
        d->inputLabel = input;
        d->digitalTest = 1;
        d->onState = onState;
        d->UpdateCaption();
        return d;
    }
    struct Sim {
        std::vector<PinChange> changes;
    };
    // Runs the design's flowchart `seconds` long and lists the changes of
    // the chip's outputs, read each step.
    Sim Simulate(CFlowStart& start, KX_CHIP::CChip& chip, double seconds) {
        Sim s;
        std::vector<int> level(8, 0);
        // Levels before the start are the baseline, so an output that is already on is not listed
        // as a change. Negative values count as 0.
        for (int k = 0; k < 8; ++k) level[static_cast<size_t>(k)] = std::max(0, chip.GetPortValueByName("Output" + std::to_string(k)));
        HeadlessRun run(*design);
        start.Start();
        const int steps = static_cast<int>(seconds * kRate);
        for (int step = 1; step <= steps; ++step) {
            // A run that stops early returns what was seen so far; the least number of changes
            // asked for by the test then tells whether that was enough.
            if (run.Run(1) != 1) break;
            for (int k = 0; k < 8; ++k) {
                // Outputs are read once a step, so a change is dated to its step: step 25 at 50
                // steps a second is 0.5 s. Changes within one step come out in pin order, not in
                // the order they happened.
                const int v = chip.GetPortValueByName("Output" + std::to_string(k)) > 0 ? 1 : 0;
                if (v != level[static_cast<size_t>(k)]) s.changes.push_back({step / kRate, k, v, 0});
                level[static_cast<size_t>(k)] = v;
            }
        }
        return s;
    }
};

// Builds each flowchart, generates its program, interprets that and simulates the flowchart, then
// compares the two lists change by change.
TEST_F(BasicAgainstSimulationTest, TheProgramChangesThePinsAsTheFlowchartDoes) {
    struct Case {
        const char* what;
        unsigned high;  // inputs tied to the rail
        // Places the whole flowchart in the fixture's design and returns its start block.
        std::function<CFlowStart*(BasicAgainstSimulationTest&)> build;
        double seconds;
        // Keeps a simulation that does nothing from passing, as an empty list would agree with any
        // program.
        size_t atLeast;  // changes the simulation must show
    };
    const Case cases[] = {
        {"a counted loop with a decision", 0,
         [](BasicAgainstSimulationTest& t) {
             FlowchartLayout layout(t.Design());
             auto* start = layout.Head(new CFlowStart, CPoint(200, 100));
             t.Let(layout, "x", "0", -1, 0);
             auto* on = t.Output(layout, "Output1", kOutputOn);
             t.Wait(layout, 0.5);
             t.Output(layout, "Output1", kOutputOff);
             t.Wait(layout, 0.3);
             t.Let(layout, "x", "x", 0, 1);
             // The side exit leads back to the first output until x is 3. Three rounds give six
             // changes of Output1, and Output2 adds the seventh.
             auto* check = layout.Next(new CFlowCheckVar);
             check->name = check->editName = "x";
             check->operatorIndex = 0;
             check->operatorText = " = ";
             check->value.SetMantissa(3, 4);
             check->UpdateCaption();
             t.WireBack(layout, *check, 2, *on, 40);
             t.Output(layout, "Output2", kOutputOn);
             layout.Next(new CFlowStop);
             return start;
         },
         8.0, 7},
        {"nested subroutines", 0,
         [](BasicAgainstSimulationTest& t) {
             FlowchartLayout layout(t.Design());
             auto* start = layout.Head(new CFlowStart, CPoint(200, 100));
             t.Output(layout, "Output0", kOutputOn);
             t.Call(layout, "Outer");
             t.Output(layout, "Output0", kOutputOff);
             layout.Next(new CFlowStop);
             // A layout of its own for each subroutine lets the main chain and the subroutines
             // grow apart from each other.
             FlowchartLayout outer(t.Design());
             outer.Head(new CFlowSubStart, CPoint(400, 100))->name = "Outer";
             t.Wait(outer, 0.4);
             // Written in lower case on purpose, while the subroutine is called "Inner": calls
             // must find it whatever the case. Five changes follow: 0 on, 5 on, 5 off, 4 on, 0
             // off.
             t.Call(outer, "inner");
             t.Output(outer, "Output4", kOutputOn);
             outer.Next(new CFlowReturn);
             FlowchartLayout inner(t.Design());
             inner.Head(new CFlowSubStart, CPoint(550, 100))->name = "Inner";
             t.Output(inner, "Output5", kOutputOn);
             t.Wait(inner, 0.3);
             t.Output(inner, "Output5", kOutputOff);
             inner.Next(new CFlowReturn);
             return start;
         },
         3.0, 5},
        {"arithmetic, a comparison and a bit test", 0,
         [](BasicAgainstSimulationTest& t) {
             FlowchartLayout layout(t.Design());
             auto* start = layout.Head(new CFlowStart, CPoint(200, 100));
             // The three blocks compute 7 * 6 = 42, 42 / 5 = 8 and 8 - 2 = 6, so the loop below
             // starts with x at 6.
             t.Let(layout, "x", "7", 2, 6);
             t.Let(layout, "x", "x", 3, 5);
             t.Let(layout, "x", "x", 1, 2);
             auto* toggle = t.Output(layout, "Output3", kOutputThird);
             t.Wait(layout, 0.2);
             t.Let(layout, "x", "x", 0, 1);
             // Bit 3 is worth 8. After the first toggle x is 7 and the bit is clear, so the flow
             // goes back; after the second x is 8 and it goes on. That gives two changes of
             // Output3.
             auto* test = layout.Next(new CFlowTestBit);
             test->name = test->editName = "x";
             test->bitNumber.SetMantissa(3, 4);
             test->onState = 1;
             test->UpdateCaption();
             t.WireBack(layout, *test, 2, *toggle, 40);
             t.Output(layout, "Output6", kOutputOn);
             // With x at 8 the test "x < 12" holds at once, so the wire back is not used, and
             // Output6 going on and off brings the total to four.
             auto* check = layout.Next(new CFlowCheckVar);
             check->name = check->editName = "x";
             check->operatorIndex = 5;
             check->operatorText = " < ";
             check->value.SetMantissa(12, 4);
             check->UpdateCaption();
             t.WireBack(layout, *check, 2, *toggle, 60);
             t.Output(layout, "Output6", kOutputOff);
             layout.Next(new CFlowStop);
             return start;
         },
         6.0, 4},
        {"input decisions and waits", 0x1,
         [](BasicAgainstSimulationTest& t) {
             FlowchartLayout layout(t.Design());
             auto* start = layout.Head(new CFlowStart, CPoint(200, 100));
             // Input0 is tied high, so this wait for an input passes at the first test and its
             // loop on itself is not taken.
             auto* waitHigh = t.Decide(layout, "Input0", 1);
             t.WireBack(layout, *waitHigh, 2, *waitHigh, 40);
             auto* toggle = t.Output(layout, "Output2", kOutputThird);
             t.Wait(layout, 0.25);
             // Input1 is at earth, so the flow returns to the toggle again and again. This case
             // has no end of its own and is cut off by the time limits on both sides.
             auto* low = t.Decide(layout, "Input1", 1);
             t.WireBack(layout, *low, 2, *toggle, 60);
             layout.Next(new CFlowStop);
             return start;
         },
         4.0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        design = NewElectronicDesign();
        KX_CHIP::CChip* chip = AddChip(c.high);
        CFlowStart* start = c.build(*this);
        start->UpdateProgrammable();
        design->SetProgramLanguage("BASIC (STAMP)");
        std::string program;
        ASSERT_EQ(start->GenerateProgram(program), 0) << program;
        EXPECT_EQ(basic_structure::CheckProgramStructure(program), "") << program;
        Inputs inputs;
        for (int i = 0; i < 8; ++i) inputs.levels[i] = (c.high >> i) & 1;
        // Four times the simulated time, so that the interpreter does not run out of changes first
        // in a flowchart without end. Extra changes at the end of its list are not compared.
        const basic_interpreter::Result interpreted = Interpreter(program, inputs).Run(c.seconds * 4);
        ASSERT_EQ(interpreted.error, "") << program;
        const Sim sim = Simulate(*start, *chip, c.seconds);
        ASSERT_GE(sim.changes.size(), c.atLeast) << program;
        // Guards the index into the interpreted list in the loop below.
        ASSERT_LE(sim.changes.size(), interpreted.changes.size()) << program;
        double simBefore = 0.0, interpretedBefore = 0.0;
        for (size_t i = 0; i < sim.changes.size(); ++i) {
            const PinChange& s = sim.changes[i];
            const PinChange& p = interpreted.changes[i];
            EXPECT_EQ(s.pin, p.pin) << i << "\n" << program;
            EXPECT_EQ(s.level, p.level) << i << "\n" << program;
            // The interpreter lets time pass only in waits, while blocks in the simulation take
            // time too. The allowance is one block time per statement since the last change, one
            // step for the sampling, and a trifle for rounding. After "pause 500" and "low 1" it
            // is two block times plus 0.02 s.
            const double slack = p.statements * blockTime + 1.0 / kRate + 1e-9;
            EXPECT_NEAR(s.time - simBefore, p.time - interpretedBefore, slack) << i << "\n" << program;
            // Intervals are compared instead of absolute times, so the block times do not add up
            // over a long run.
            simBefore = s.time;
            interpretedBefore = p.time;
        }
    }
}

}  // namespace
