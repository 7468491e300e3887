// The logic gates, the Schmitt inverter, the clock, the logic input and
// the logic indicator in running designs: truth tables under every logic
// family, the gates' linear region, the hysteresis, the family switched
// while running, the clock's period, the input kept through a reset, the
// indicator's levels, and both in a control block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "components/electronic/ctrl_block.h"
#include "components/electronic/handles.h"
#include "components/electronic/logic_gates.h"
#include "core/circuit_size_manager.h"
#include "core/part_links.h"
#include "junction_fixture.h"
#include "support/electronic/logic_designs.h"

namespace {

using namespace electronic_test;

// Voltage rails drive the terminals of a part, the design runs a few steps, and the voltages or
// display states left behind are compared with expected values. Tests that go through a table call
// Fresh for each row and then set the family, place the part and wire it before running. Tests
// about switching or memory instead keep one design alive across several runs, because the result
// depends on the steps before.
class LogicTest : public JunctionTest {
public:
    // A rail at `volts` tied to a terminal of the part.
    CVoltRail* Drive(CComponent* part, int terminal, double volts) {
        CVoltRail* r = Rail(volts);
        Wire(r, part, terminal);
        return r;
    }
    // Changes the rail's value through its label, which lets a sweep alter the input between runs
    // without rebuilding the circuit.
    static void SetVolts(CVoltRail* rail, double volts) { ValueLabelOf(*rail)->number.SetValue(volts); }
    static double V(CComponent* part, int terminal) { return part->GetTerminal(terminal)->Value(); }
};

struct Family {
    int family;
    double supply;
};
// Tests pick rows by index: 0 and 2 for the linear region, 0 and 3 for the Schmitt inverter.
// Reordering the rows would break the expected voltages written out for the latter.
const Family kFamilies[] = {{kLogic74ACT, 5.0}, {kLogic74HC, 3.0}, {kLogic74HC, 6.0}, {kLogic4000B, 5.0},
                            {kLogic4000B, 15.0}};

// Inputs are terminals 0 to inputs - 1 and the output is the terminal right after them. Bit k of
// the function's argument is the level at terminal k.
struct GateCase {
    const char* name;
    CComponent* (*make)();
    int inputs;
    bool (*function)(unsigned bits);
};

template <class C>
CComponent* Make() {
    return new C;
}

// True when the n lowest bits are all set and no higher one is: for n = 3 the mask is 8 - 1 = 7.
bool AllOf(unsigned bits, int n) { return bits == (1u << n) - 1; }

const GateCase kGates[] = {
    {"NAND", &Make<CNAND>, 2, [](unsigned b) { return !AllOf(b, 2); }},
    {"NAND3", &Make<CNAND3>, 3, [](unsigned b) { return !AllOf(b, 3); }},
    {"NAND4", &Make<CNAND4>, 4, [](unsigned b) { return !AllOf(b, 4); }},
    {"AND", &Make<CAND>, 2, [](unsigned b) { return AllOf(b, 2); }},
    {"OR", &Make<COR>, 2, [](unsigned b) { return b != 0; }},
    {"NOR", &Make<CNOR>, 2, [](unsigned b) { return b == 0; }},
    {"inverter", &Make<CInverter>, 1, [](unsigned b) { return b == 0; }},
    {"XOR", &Make<CXOR>, 2, [](unsigned b) { return b == 1 || b == 2; }},
};

TEST_F(LogicTest, EveryGatesTruthTableUnderEveryFamily) {
    for (const Family& f : kFamilies) {
        for (const GateCase& g : kGates) {
            for (unsigned bits = 0; bits < (1u << g.inputs); ++bits) {
                SCOPED_TRACE(testing::Message() << g.name << " family " << f.family << " at " << f.supply
                                                << " V, inputs " << bits);
                Fresh();
                design->SetLogicFamily(f.family, f.supply, true);
                CComponent* gate = Put(g.make());
                // Bits 5 on a three-input gate puts the supply on terminals 0 and 2 and 0 V on
                // terminal 1.
                for (int k = 0; k < g.inputs; ++k) Drive(gate, k, ((bits >> k) & 1) ? f.supply : 0.0);
                Run();
                const double out = V(gate, g.inputs);
                EXPECT_NEAR(out, g.function(bits) ? f.supply : 0.0, 1e-9);
                EXPECT_FALSE(gate->IsDestroyed());
            }
        }
    }
}

TEST_F(LogicTest, NearTheThresholdTheOutputFollowsTheDecidingInputLinearly) {
    // A NAND whose second input is high: the first decides. Within T +- 0.05
    // the unloaded output falls linearly from the supply to 0 V.
    for (const Family& f : {kFamilies[0], kFamilies[2]}) {
        for (double offset : {-0.06, -0.05, -0.03, 0.0, 0.02, 0.05, 0.07}) {
            SCOPED_TRACE(testing::Message() << f.family << " " << offset);
            Fresh();
            design->SetLogicFamily(f.family, f.supply, true);
            // Read after the family is set, since the threshold depends on family and supply.
            const double T = design->GetLogicLevels().inputThreshold;
            auto* gate = Put(new CNAND);
            Drive(gate, 0, T + offset);
            Drive(gate, 1, f.supply);
            Run();
            // The share of the way through the ramp: offset -0.03 gives 0.2, so a 5 V supply
            // leaves 4 V at the output, and 0.02 gives 0.7 and 1.5 V. Offsets -0.06 and 0.07 lie
            // outside the ramp and are clamped to the full supply and 0 V.
            const double share = std::clamp((offset + 0.05) / 0.1, 0.0, 1.0);
            EXPECT_NEAR(V(gate, 2), f.supply * (1.0 - share), 1e-9);
        }
    }
}

TEST_F(LogicTest, TheSchmittInverterSwitchesHigherGoingUpThanGoingDown) {
    struct Case {
        Family f;
        double up, down;  // switching inputs
    };
    // Fixed family: 0.805 + 0.78 + 0.01 going up, 0.805 going down.
    for (const Case& c : {Case{kFamilies[0], 1.595, 0.805}, Case{kFamilies[3], 0.44 * 5 + 0.005 + 0.16 * 5 - 0.02 + 0.01,
                                                                  0.44 * 5 + 0.005}}) {
        SCOPED_TRACE(c.f.family);
        Fresh();
        design->SetLogicFamily(c.f.family, c.f.supply, true);
        auto* s = Put(new CSchmitt);
        CVoltRail* in = Drive(s, 0, 0.0);
        Run(1);
        // The upward sweep looks for the output falling, so it has to start from a high output.
        ASSERT_NEAR(V(s, 1), c.f.supply, 1e-9);
        // -1 means not switched yet; it also ends each sweep at the first switch, and fails the
        // checks below if no switch came.
        double rose = -1.0, fell = -1.0;
        for (int i = 0; i * 0.004 <= c.f.supply && rose < 0; ++i) {
            const double v = i * 0.004;
            SetVolts(in, v);
            Run(1);
            if (V(s, 1) < c.f.supply / 2) rose = v;
        }
        // Continues with the same design, whose output is now low. A fresh one would lose the
        // state that the hysteresis rests on.
        for (int i = static_cast<int>(c.f.supply / 0.004); i >= 0 && fell < 0; --i) {
            const double v = i * 0.004;
            SetVolts(in, v);
            Run(1);
            if (V(s, 1) > c.f.supply / 2) fell = v;
        }
        // A sweep finds the first sample past the switching point, up to one step of 0.004 V late,
        // hence the slightly larger tolerance. For 1.595 going up the samples are 1.592 and 1.596,
        // so 1.596 is found.
        EXPECT_NEAR(rose, c.up, 0.0045);
        EXPECT_NEAR(fell, c.down, 0.0045);
        EXPECT_GT(rose - fell, 0.5);
    }
}

TEST_F(LogicTest, SwitchingTheFamilyWhileRunningChangesTheLevelsAtTheNextStep) {
    // 2 V is high for the fixed family (threshold 1.48) but low for 74HC at
    // 6 V (threshold 3): the inverter's output goes from 0 V to 6 V; a
    // high output sits at the new supply.
    auto* inv = Put(new CInverter);
    Drive(inv, 0, 2.0);
    auto* nand = Put(new CNAND);
    Drive(nand, 0, 0.0);
    Drive(nand, 1, 0.0);
    // This run stays alive across the change of family; starting another would test a start with
    // the new family, not a switch.
    HeadlessRun run(*design);
    ASSERT_EQ(run.Run(2), 2);
    EXPECT_NEAR(V(inv, 1), 0.0, 1e-9);
    EXPECT_NEAR(V(nand, 2), 5.0, 1e-9);
    design->SetLogicFamily(kLogic74HC, 6.0, true);
    // A single step has to be enough for both gates to take the new threshold and supply.
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_NEAR(V(inv, 1), 6.0, 1e-9);
    EXPECT_NEAR(V(nand, 2), 6.0, 1e-9);
}

TEST_F(LogicTest, TheClockIsHighForTwoOfEveryFiveStepsAndMarksTheRecording) {
    auto* clock = Put(new CClock);
    HeadlessRun run(*design);
    std::string wave;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(run.Run(1), 1);
        wave += V(clock, 0) > 2.5 ? 'H' : 'L';
        // Checked after each step, so the marks must hold while the clock is low as well as when
        // it is high.
        EXPECT_EQ(design->recording, 1);
        EXPECT_EQ(design->changeMask, 0);
    }
    // Ten steps cover two periods, which fixes the phase too: the wave begins with its three low
    // steps.
    EXPECT_EQ(wave, "LLLHHLLLHH");
    double period = 0.0;
    // Two results come back: the return value 2, and the period of 5 steps through the reference
    // argument.
    EXPECT_EQ(clock->GetPeriodSteps(period), 2);
    EXPECT_EQ(period, 5.0);
}

TEST_F(LogicTest, TheLogicInputKeepsItsPositionThroughAReset) {
    auto* in = Put(new CLogicIn);
    CLatchKey* key = in->FindLatchKey();
    ASSERT_NE(key, nullptr);
    // A full press and release is one operation of the key and leaves the input high.
    key->OnMouseDown(design.get(), 0, 0);
    key->OnMouseUp(design.get(), 0, 0);
    EXPECT_EQ(in->displayState, 1);
    in->ResetState();
    in->OnCircuitEdited();
    EXPECT_EQ(in->displayState, 1);
    Run(1);
    EXPECT_NEAR(V(in, 0), 5.0, 1e-12);
    // The position is also saved with the design, so the loaded input comes back high.
    auto loaded = RoundTrip(*design);
    auto* again = Find<CLogicIn>(*loaded);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->displayState, 1);
}

TEST_F(LogicTest, TheIndicatorShowsThreeLevelsWithTheBoundsInclusiveAboveOnly) {
    const LogicLevels& l = design->GetLogicLevels();
    struct Case {
        double volts;
        int level;
    };
    // The rows are built once, before the first Fresh, so the levels are copied from the initial
    // design and the loop body reads only c. A voltage exactly at the low level still counts as
    // low and one exactly at the high level already as high; a millivolt inside either bound gives
    // the middle level 1.
    for (const Case& c : {Case{0.0, 0}, Case{l.lowInputLevel, 0}, Case{l.lowInputLevel + 0.001, 1},
                          Case{l.highInputLevel - 0.001, 1}, Case{l.highInputLevel, 2}, Case{5.0, 2}}) {
        SCOPED_TRACE(c.volts);
        Fresh();
        auto* out = Put(new CLogicOut);
        Drive(out, 0, c.volts);
        Run(1);
        EXPECT_EQ(out->displayState, c.level);
    }
}

TEST_F(LogicTest, InABlockTheInputsKeyAndTheIndicatorsCopyWorkThePartsAndTheyAreNamed) {
    auto* block = new CCtrlBlock;
    block->AttachToCircuit(design.get());
    design->AddChild(block);
    block->AssignNumber(design.get());
    const CRect page = design->GetSizeManager().GetBlockRect(block);
    ElectronicLayout lay(*design);
    auto* in = lay.Place(new CLogicIn, CPoint(page.left + 96, page.top + 96));
    // Placed at the far end of the input's terminal 0, the indicator is connected without a
    // separate wire and reads the input's level.
    auto* out = lay.Place(new CLogicOut, ElectronicLayout::FarEnd(*in, 0));
    block->AddContent(in);
    block->AddContent(out);
    block->RebuildPanel();
    CLatchKey* keyCopy = nullptr;
    CLogicOut* outCopy = nullptr;
    // The copies are found by type. The block holds one input and one indicator, so each search
    // has a single match to find.
    for (CPart* p : block->PanelCopies()) {
        if (auto* k = dynamic_cast<CLatchKey*>(p)) keyCopy = k;
        if (auto* o = dynamic_cast<CLogicOut*>(p)) outCopy = o;
    }
    ASSERT_NE(keyCopy, nullptr);
    ASSERT_NE(outCopy, nullptr);
    EXPECT_EQ(outCopy->isBlockCopy, 1);

    // The click goes to the copy on the panel, yet the state that must change is that of the
    // original input.
    keyCopy->OnMouseDown(design.get(), 0, 0);
    keyCopy->OnMouseUp(design.get(), 0, 0);
    EXPECT_EQ(in->displayState, 1);
    // One step carries the high level to the indicator inside the block, and its copy has to show
    // the same level 2.
    Run(1);
    EXPECT_EQ(out->displayState, 2);
    EXPECT_EQ(outCopy->displayState, 2);

    for (CComponent* part : {static_cast<CComponent*>(in), static_cast<CComponent*>(out)}) {
        std::string name, text;
        ASSERT_TRUE(block->GetContentName(part, name));
        // Within a block the description is the number tag, then " : " and the content name; the
        // loose indicator below has no such name and gives the tag alone.
        part->Describe(text, 0, design.get(), 0, 0);
        EXPECT_EQ(text, part->GetNumberTag() + " : " + name);
    }
    std::string alone;
    auto* loose = Put(new CLogicOut);
    loose->Describe(alone, 0, design.get(), 0, 0);
    EXPECT_EQ(alone, loose->GetNumberTag());
}

TEST_F(LogicTest, EveryLogicClassComesBackFromAFileAsItselfAndWorks) {
    // As the design fuzz target checks its inputs: what a loaded design
    // saves loads again and saves to the same bytes.
    auto sample = BuildLogicPartsSample();
    std::vector<std::string> warnings;
    auto loaded = RoundTrip(*sample, &warnings);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(warnings.empty());
    // The bytes compared are those of the first and second loaded designs, not of the sample, so
    // this checks that loading and saving has become stable.
    const std::vector<uint8_t> bytes = SaveDesignToBytes(*loaded);
    auto twice = RoundTrip(*loaded);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(SaveDesignToBytes(*twice), bytes);
    std::vector<std::string> before, after;
    // Lists each component as class name and terminal count, in iteration order, so a changed
    // type, a lost part or a different order shows up as a mismatch.
    for (CCircuit* d : {sample.get(), loaded.get()}) {
        CPartIterator it(d);
        while (CPart* p = it.Next())
            if (auto* c = dynamic_cast<CComponent*>(p))
                (d == sample.get() ? before : after)
                    .push_back(std::string(c->GetRuntimeClass()->m_lpszClassName) + "/" +
                               std::to_string(c->GetTerminalCount()));
    }
    EXPECT_EQ(after, before);
    // A loaded gate takes its ramps from the design it was loaded into.
    auto* inv = Put(new CInverter);
    Drive(inv, 0, 0.0);
    // Set on the design before it is saved and never run. The loaded inverter, with 0 V at its
    // input, can reach 9 V only if the supply came through the file and the gate uses it.
    design->SetLogicFamily(kLogic4000B, 9.0, false);
    auto again = RoundTrip(*design);
    auto* loadedInv = Find<CInverter>(*again);
    ASSERT_NE(loadedInv, nullptr);
    HeadlessRun run(*again);
    ASSERT_EQ(run.Run(2), 2);
    EXPECT_NEAR(loadedInv->GetTerminal(1)->Value(), 9.0, 1e-9);
}

}  // namespace
