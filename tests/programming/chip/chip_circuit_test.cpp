// The chip in the circuit: its size and pins, pin labels, the terminal
// lists after loading, and the exchange with the simulation (output pins,
// input sampling, square wave, pulse measurement, reset, serial sending),
// with ngspice as an outside check of the output pins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../../components/electronic/electronic_fixture.h"
#include "chip_fixture.h"
#include "../../core/solver/spice_network.h"
#include "components/electronic/resistive.h"
#include "core/terminal.h"
#include "platform/string_table.h"
#include "programming/chip/chip.h"
#include "programming/chip/mcu_models.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_start.h"

using namespace KX_CHIP;

namespace {

class ChipCircuitTest : public chip_test::ChipFixture {
protected:
    // One after-solve step with input pin k at `volts`.
    static void StepPin(CChip& chip, size_t k, double volts) {
        // The voltage has to be on the terminal before AfterSolve, since that call samples the
        // pins and moves the pulse, serial and reset logic on by one step.
        chip.InputTerminals()[k]->SetValue(volts);
        chip.AfterSolve();
    }
    static std::vector<std::string> LabelTexts(CChip& chip) {
        std::vector<std::string> out;
        // Labels and terminals hang in the same child list of the chip, so the cast picks out the
        // labels.
        for (CPart* c = chip.firstChild; c; c = c->next)
            if (auto* m = dynamic_cast<CFlowMeterMessage*>(c)) out.push_back(m->GetFullMessage());
        return out;
    }
    // Edits the label of a port in place, as the user does.
    static bool EditLabel(CChip& chip, const std::string& port, const std::string& typed) {
        // The label is looked up before the edit, because FindPinLabel searches by the text that
        // the edit is about to change. The result tells whether the chip took charge of the edit,
        // not whether it adopted the name.
        CFlowMeterMessage* label = chip.FindPinLabel(port);
        EXPECT_NE(label, nullptr) << port;
        if (!label) return false;
        label->EditInPlace(true);
        label->SetText(typed);
        label->EditInPlace(false);
        return chip.AcceptsTextEdit(label);
    }
};

TEST_F(ChipCircuitTest, HeightAndPinsFollowThePortsInUse) {
    struct Case {
        const char* type;
        bool reset;
        std::vector<int> disabledInputs, disabledOutputs;
        int height, inputs, outputs;
    };
    // The height is 32 for each row plus 16, and at least 64. The rows are the larger of the
    // outputs and the inputs, where an enabled reset counts as two inputs. PICAXE28 with reset: 12
    // + 2 = 14 rows, 14 * 32 + 16 = 464. PICAXE08: 3 rows, 112.
    const Case cases[] = {
        {"PIC16F84", false, {}, {}, 272, 4, 8},
        {"PIC16F84", true, {}, {}, 272, 5, 8},  // 4 + 2 < 8
        {"PIC12F629", false, {1}, {0, 1, 2, 3}, 64, 1, 0},  // 48 raised to 64
        {"PICAXE28", false, {}, {}, 400, 12, 8},
        {"PICAXE28", true, {}, {}, 464, 13, 8},
        {"PICAXE08", false, {}, {}, 112, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.reset ? " with reset" : ""));
        CChip* chip = Place(c.type, CPoint(40, 80));
        CMCUBase* m = chip->GetModel();
        for (int n : c.disabledInputs) m->SetDigitalInputPort(n, 0);
        for (int n : c.disabledOutputs) m->SetOutputPort(n, 0);
        m->SetResetEnabled(c.reset ? 1 : 0);
        // Enabling or disabling ports changes only the model; the pins, the labels and the height
        // follow when the chip is resized to it.
        chip->ResizeToModel(1);
        EXPECT_EQ(chip->bounds, CRect(40, 80, 104, 80 + c.height));
        ASSERT_EQ(static_cast<int>(chip->InputTerminals().size()), c.inputs);
        ASSERT_EQ(static_cast<int>(chip->OutputTerminals().size()), c.outputs);
        EXPECT_EQ(chip->GetTerminalCount(), c.inputs + c.outputs);
        // The reset pin is left out of the evenly spaced column, as its place is measured from the
        // bottom edge and not from the top.
        const int plainInputs = c.inputs - (c.reset ? 1 : 0);
        for (int k = 0; k < plainInputs; ++k) {
            // The first pin lies 24 below the top edge and the next ones 32 apart, so input 2 is
            // at 80 + 24 + 64 = 168.
            EXPECT_EQ(chip->InputTerminals()[k]->GetNearEnd(), CPoint(40, 80 + 24 + 32 * k)) << k;
            EXPECT_LT(chip->InputTerminals()[k]->GetFarEnd().x, 40);
        }
        for (int k = 0; k < c.outputs; ++k) {
            EXPECT_EQ(chip->OutputTerminals()[k]->GetNearEnd(), CPoint(104, 80 + 24 + 32 * k)) << k;
            EXPECT_GT(chip->OutputTerminals()[k]->GetFarEnd().x, 104);
        }
        // The reset is the last input terminal and lies 24 above the bottom edge. For a height of
        // 272 that is 80 + 272 - 24 = 328.
        if (c.reset) EXPECT_EQ(chip->InputTerminals().back()->GetNearEnd(), CPoint(40, 80 + c.height - 24));
        // One label a pin, with the port's name.
        EXPECT_EQ(static_cast<int>(LabelTexts(*chip).size()), c.inputs + c.outputs);
        if (c.reset) {
            // The reset pin has a label like the others, but the user cannot edit it.
            CFlowMeterMessage* label = chip->FindPinLabel("Reset");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->editable, 0);
        }
    }
}

TEST_F(ChipCircuitTest, GrowingOntoAnotherPartWarns) {
    design->SetExtent(CRect(0, 0, 2000, 2000));
    CChip* chip = Place("PICAXE28", CPoint(100, 100));
    chip->ResizeToModel(0);  // not grown: no warning
    EXPECT_TRUE(ui.messages.empty());
    // A resistor just below the chip: enabling the reset pin grows onto it.
    auto* r = new CResistor;
    r->AttachToCircuit(design.get());
    // The resistor's top is put 10 below the chip. Enabling the reset makes the chip 464 high
    // instead of 400, and those 64 more units reach over the resistor.
    r->Offset(CSize(110 - r->bounds.left, chip->bounds.bottom + 10 - r->bounds.top));
    design->AddChild(r);
    chip->GetModel()->SetResetEnabled(1);
    // The argument 0 lets the chip warn about the part it now covers; the calls with 1 below
    // resize without a message.
    chip->ResizeToModel(0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], LoadStringResource(59411));
    // The chip stays where it is.
    EXPECT_EQ(chip->bounds.TopLeft(), CPoint(100, 100));
    // Quietly, nothing is said.
    chip->GetModel()->SetResetEnabled(0);
    chip->ResizeToModel(1);
    chip->GetModel()->SetResetEnabled(1);
    chip->ResizeToModel(1);
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(ChipCircuitTest, PinLabelEditsRenamePorts) {
    CChip* chip = Place("PIC16F84");
    chip->GetModel()->SetResetEnabled(1);
    chip->ResizeToModel(1);
    struct Case {
        const char* port;
        const char* typed;
        const char* result;
    };
    // The rows run in order on one chip and build on each other: "Door" is free when Input1 takes
    // it and taken when Output3 asks for it. A refused name leaves the port as it was, and typing
    // a port's own name is no clash.
    const Case cases[] = {
        {"Input0", "Reset", "Reset"},         // the reset port does not count
        {"Input1", "Input2", "Input1"},       // another input's name
        {"Input1", "   ", "Input1"},          // only blanks
        {"Input1", "\t", "Input1"},
        {"Input1", "Left\nRight", "Input1"},  // a line break would split the lists
        {"Input1", "Left\rRight", "Input1"},
        {"Input1", "Door", "Door"},
        {"Output3", "Door", "Output3"},       // now taken
        {"Output3", "Output3", "Output3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " -> " + c.typed);
        // The answer is true for refused names as well. Whether the name was adopted shows only in
        // the label and the model, which must agree on the result.
        ASSERT_TRUE(EditLabel(*chip, c.port, c.typed));
        EXPECT_NE(chip->FindPinLabel(c.result), nullptr);
        CChipPort found;
        EXPECT_EQ(chip->GetModel()->GetPort(c.result, found), 1);
        // After a real rename the old name must be gone from the model, or two names would lead to
        // one port.
        if (std::string(c.result) != c.port) {
            EXPECT_EQ(chip->GetModel()->GetPort(c.port, found), 0);
        }
    }
    EXPECT_FALSE(chip->AcceptsTextEdit(chip->OutputTerminals()[0]));
    // The page's rename only relabels.
    chip->RenamePinLabel("Door", "Gate");
    EXPECT_NE(chip->FindPinLabel("Gate"), nullptr);
    EXPECT_EQ(chip->FindPinLabel("Door"), nullptr);
    chip->ShowNameInUseWarning();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Warning: This name is already being used or is invalid.");
}

TEST_F(ChipCircuitTest, LoadingFindsThePinsTopToBottomWithTheResetLast) {
    CChip* chip = Place("PIC16F84", CPoint(200, 64));
    chip->GetModel()->SetResetEnabled(1);
    chip->ResizeToModel(1);
    // The pin ends are noted before saving, in terminal order with the reset last. Comparing them
    // by index after loading checks the order of the rebuilt list and not just its length.
    const std::vector<CPoint> ins = [&] {
        std::vector<CPoint> v;
        for (CTerminal* t : chip->InputTerminals()) v.push_back(t->GetFarEnd());
        return v;
    }();
    auto loaded = electronic_test::RoundTrip(*design);
    ASSERT_NE(loaded, nullptr);
    auto* back = electronic_test::Find<CChip>(*loaded);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->InputTerminals().size(), ins.size());
    for (size_t k = 0; k < ins.size(); ++k) EXPECT_EQ(back->InputTerminals()[k]->GetFarEnd(), ins[k]) << k;
    EXPECT_EQ(back->OutputTerminals().size(), 8u);
    EXPECT_EQ(back->GetTerminalCount(), 13);
}

TEST_F(ChipCircuitTest, PinsAtOneHeightAreKeptAndAWrongCountIsRebuilt) {
    CChip* chip = Place("PIC16F84");
    // Two left pins at the height of the first: both stay, in terminal
    // order, so the lists still pair every port.
    CTerminal* second = chip->InputTerminals()[1];
    const CPoint firstEnd = chip->InputTerminals()[0]->GetFarEnd();
    // Only the height of the second pin changes, so that it equals the first. A lookup that kept
    // one pin for each height would lose one of the two here.
    second->Offset(CSize(0, firstEnd.y - second->GetFarEnd().y));
    chip->AfterLoad(design.get(), 0);
    ASSERT_EQ(chip->InputTerminals().size(), 4u);
    EXPECT_EQ(chip->InputTerminals()[0]->GetFarEnd().y, chip->InputTerminals()[1]->GetFarEnd().y);
    // A model with one more input than there are pins: the pins are made
    // again from the ports.
    chip->GetModel()->SetResetEnabled(1);
    // The model now asks for 5 inputs but the chip has 4 input pins. Keeping them would leave the
    // reset without a pin, so they are all made anew, and the pin moved above is back at 24 + 32 =
    // 56.
    chip->AfterLoad(design.get(), 0);
    ASSERT_EQ(chip->InputTerminals().size(), 5u);
    EXPECT_EQ(chip->InputTerminals()[1]->GetNearEnd(), CPoint(0, 24 + 32));
    EXPECT_EQ(chip->InputTerminals().back()->GetNearEnd(), CPoint(0, chip->bounds.bottom - 24));
}

TEST_F(ChipCircuitTest, InputSamplingByThresholdAndScale) {
    CChip* chip = Place("PICAXE28");
    // The threshold is taken from the design's logic levels, so the cases hold for whatever family
    // is in force.
    const double threshold = design->GetLogicLevels().inputThreshold;
    // Inputs 0..7, then a_Input0..3.
    struct Case {
        size_t pin;
        double volts;
        const char* port;
        int value;
    };
    // A digital input is high only above the threshold; exactly at it the port reads 0. An
    // analogue input is scaled by 51 a volt and cut to a whole number: 2.5 V gives 127.5, stored
    // as 127. It is not limited to 0..255, so 6 V gives 306 and -1 V gives -51.
    const Case cases[] = {
        {0, threshold, "Input0", 0},          {0, threshold + 1e-9, "Input0", 255}, {1, 5.0, "Input1", 255},
        {1, -1.0, "Input1", 0},               {8, 2.5, "a_Input0", 127},            {8, 5.0, "a_Input0", 255},
        {9, 6.0, "a_Input1", 306},            {9, -1.0, "a_Input1", -51},           {11, 0.0, "a_Input3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " " + std::to_string(c.volts));
        StepPin(*chip, c.pin, c.volts);
        EXPECT_EQ(chip->GetPortValueByName(c.port), c.value);
    }
}

TEST_F(ChipCircuitTest, OutputPinsAgreeWithNgspiceInEveryFamily) {
    // A high output into 1 kilohm to earth, a low output with 1 kilohm to a
    // 5 V rail; the other pins are grounded.
    for (const auto& [family, supply] : std::vector<std::pair<int, double>>{{0, 5.0}, {1, 5.0}, {2, 9.0}}) {
        SCOPED_TRACE(family);
        design->SetLogicFamily(family, supply, false);
        CChip* chip = Place("PICAXE18");
        chip->SetOutputByName("Output0", 1);
        chip->GetModel()->SetPortValue("Output1", 128);  // not full scale: low
        // One node number for each terminal of the chip, in the order of GetTerminal. Node 0 is
        // earth, so the pins not named below are grounded.
        std::vector<uint16_t> nodes(static_cast<size_t>(chip->GetTerminalCount()), 0);
        for (int i = 0; i < chip->GetTerminalCount(); ++i) {
            if (chip->GetTerminal(i) == chip->OutputTerminals()[0]) nodes[static_cast<size_t>(i)] = 1;
            if (chip->GetTerminal(i) == chip->OutputTerminals()[1]) nodes[static_cast<size_t>(i)] = 2;
        }
        electronic_test::StampRig rig(*chip, nodes);
        ASSERT_TRUE(rig.Solve(
            [](CMatrix& m) {
                m.AddConductance(1e-3, TerminalRef::At(1), nullptr);
                m.AddConductance(1e-3, TerminalRef::At(2), TerminalRef::At(3));
                m.AddIdealSource(5.0, TerminalRef::At(3), nullptr);
            },
            3));
        const double g = design->GetLogicLevels().outputConductance;
        // ngspice gets the pins as plain parts: the high one is the supply behind a resistor of
        // 1/g, the low one is 1/g to earth. Both results must agree within a microvolt.
        const std::string deck = fmt::format(
            "chip output pins\nV1 10 0 DC {0}\nR1 1 10 {1}\nR2 1 0 1000\nR3 2 0 {1}\nV2 3 0 DC 5\nR4 2 3 1000\n.op\n.end\n",
            supply, 1.0 / g);
        const spicecheck::SpiceRun run = spicecheck::RunNgspice(deck);
        ASSERT_TRUE(run.op) << run.error;
        EXPECT_NEAR(rig.m.GetValue(1), run.op->voltages.at(1), 1e-6);
        EXPECT_NEAR(rig.m.GetValue(2), run.op->voltages.at(2), 1e-6);
        // Guards against an agreement of two wrong results near zero: the high pin must reach more
        // than half of the level that the divider of 1000 ohms and 1/g gives.
        EXPECT_GT(rig.m.GetValue(1), 0.5 * supply * 1000 / (1000 + 1 / g));
        // Taking the chip out of the design does not free it, hence the delete; the next family
        // begins with a new chip.
        design->RemoveChild(chip);
        delete chip;
    }
}

TEST_F(ChipCircuitTest, SquareWaveSteps) {
    struct Case {
        double frequency, rate;
        std::vector<int> levels;  // after each step
    };
    // With 1000 Hz at 1500 steps a second, half the rate is 750, so the wave cannot be followed
    // and the level simply changes at each step, beginning with 0.
    const Case cases[] = {
        {1000.0, 1500.0, {0, 1, 0, 1, 0, 1}},  // above half the rate: every step
        {1000.0, 1000.0, {0, 1, 0, 1}},
    };
    {
        // Increment 0.05: high while the phase is at most 0.5, a period of
        // 20 steps (the steps that land on 0.5 or 1.0 are left out).
        ChipSquareWave wave;
        wave.frequency = 1000.0;
        wave.sampleRate = 20000.0;
        // One entry more than there are steps, so that the index is the step number; entry 0 stays
        // unused.
        std::vector<int> levels(41);
        for (int s = 1; s <= 40; ++s) {
            wave.Step();
            levels[static_cast<size_t>(s)] = static_cast<int>(wave.level);
        }
        for (int s = 1; s <= 20; ++s) {
            // The phase is a sum of rounded steps of 0.05, so at steps 10 and 20 it may fall on
            // either side of the limit. Steps 1 to 9 have phases 0.05 to 0.45 and are high, steps
            // 11 to 19 have 0.55 to 0.95 and are low.
            if (s % 10 == 0) continue;
            EXPECT_EQ(levels[static_cast<size_t>(s)], s < 10 ? 1 : 0) << s;
            EXPECT_EQ(levels[static_cast<size_t>(s + 20)], levels[static_cast<size_t>(s)]) << s;
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        ChipSquareWave wave;
        wave.frequency = c.frequency;
        wave.sampleRate = c.rate;
        std::vector<int> levels;
        for (size_t s = 0; s < c.levels.size(); ++s) {
            wave.Step();
            levels.push_back(static_cast<int>(wave.level));
        }
        EXPECT_EQ(levels, c.levels);
    }
}

TEST_F(ChipCircuitTest, SquareWaveDrivesItsPinAndAsksForARate) {
    design->sampleRate = 20000.0;
    CChip* chip = Place("PICAXE18");
    // The value 3 hands the output over to the square wave instead of setting a fixed level;
    // StartPwm then sets the frequency.
    chip->SetOutputByName("Output2", 3);
    chip->StartPwm(1000.0);
    double rate = 0;
    EXPECT_EQ(chip->GetRequiredSampleRate(rate), 3);
    EXPECT_EQ(rate, 20000.0);
    std::vector<int> high;
    for (int s = 0; s < 20; ++s) {
        // The wave moves on before the pin is stamped, so high[s] belongs to step s + 1: high[0]
        // has phase 0.05, high[5] has 0.30 and high[14] has 0.75.
        chip->AfterSolve();
        std::vector<uint16_t> nodes(static_cast<size_t>(chip->GetTerminalCount()), 0);
        for (int i = 0; i < chip->GetTerminalCount(); ++i)
            if (chip->GetTerminal(i) == chip->OutputTerminals()[2]) nodes[static_cast<size_t>(i)] = 1;
        electronic_test::StampRig rig(*chip, nodes);
        ASSERT_TRUE(rig.Solve([](CMatrix& m) { m.AddConductance(1e-3, TerminalRef::At(1), nullptr); }, 1));
        high.push_back(rig.m.GetValue(1) > 2.5 ? 1 : 0);
    }
    EXPECT_EQ(high[0], 1);
    EXPECT_EQ(high[5], 1);
    EXPECT_EQ(high[14], 0);
    chip->StopPwm();
    // The answer 3 above is a request for a sample rate; once the wave has stopped the chip makes
    // none and answers 0.
    EXPECT_EQ(chip->GetRequiredSampleRate(rate), 0);
}

TEST_F(ChipCircuitTest, PulseMeasurement) {
    design->sampleRate = 10000.0;
    CChip* chip = Place("PICAXE18");
    // Port 0 is measured for a high pulse. The first sample must be low, because the measurement
    // begins with a change of level and not with a pin that is already high.
    chip->StartPulseMeasure(0, 1);
    StepPin(*chip, 0, 0.0);
    // A step at 10000 a second lasts 0.1 ms, and lengths are in units of 10 microseconds, so 5
    // high steps give 50.
    for (int s = 0; s < 5; ++s) StepPin(*chip, 0, 5.0);
    EXPECT_EQ(chip->IsPulseDone(), 0);
    StepPin(*chip, 0, 0.0);
    // The end is reported one step after the falling edge. As the count also begins one step after
    // the rising edge, the two delays cancel and the length stays exact.
    EXPECT_EQ(chip->IsPulseDone(), 0);
    StepPin(*chip, 0, 0.0);
    EXPECT_EQ(chip->IsPulseDone(), 1);
    EXPECT_EQ(chip->GetPulseLength(), 50);
    // A low pulse is measured on a falling edge.
    chip->StartPulseMeasure(0, 0);
    StepPin(*chip, 0, 5.0);
    for (int s = 0; s < 3; ++s) StepPin(*chip, 0, 0.0);
    StepPin(*chip, 0, 5.0);
    StepPin(*chip, 0, 5.0);
    EXPECT_EQ(chip->IsPulseDone(), 1);
    EXPECT_EQ(chip->GetPulseLength(), 30);
    // Longer than 655.35 ms: done, length 0.
    design->sampleRate = 100.0;
    chip->StartPulseMeasure(0, 1);
    StepPin(*chip, 0, 0.0);
    int steps = 0;
    // The limit of 100 steps ends the loop even if the measurement never finishes; the check after
    // it then fails.
    while (!chip->IsPulseDone() && steps < 100) {
        StepPin(*chip, 0, 5.0);
        ++steps;
    }
    EXPECT_EQ(chip->IsPulseDone(), 1);
    EXPECT_EQ(chip->GetPulseLength(), 0);
    // Counting starts a step after the edge; 66 steps are 660 ms.
    EXPECT_EQ(steps, 68);
}

TEST_F(ChipCircuitTest, TwoChipsMeasureAtOnceWithoutDisturbingEachOther) {
    design->sampleRate = 10000.0;
    CChip* a = Place("PICAXE18");
    CChip* b = Place("PICAXE18", CPoint(300, 0));
    a->StartPulseMeasure(0, 1);
    b->StartPulseMeasure(0, 1);
    // a: high for 3 steps; b: low throughout, then high for 5.
    const std::vector<double> pinA = {0, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<double> pinB = {0, 0, 0, 0, 0, 5, 5, 5, 5, 5, 0, 0};
    for (size_t s = 0; s < pinA.size(); ++s) {
        StepPin(*a, 0, pinA[s]);
        StepPin(*b, 0, pinB[s]);
    }
    EXPECT_EQ(a->IsPulseDone(), 1);
    EXPECT_EQ(a->GetPulseLength(), 30);
    EXPECT_EQ(b->IsPulseDone(), 1);
    EXPECT_EQ(b->GetPulseLength(), 50);
}

TEST_F(ChipCircuitTest, AResetPinHeldLowHoldsTheFlowchartAtItsStart) {
    CChip* chip = Place("PIC16F84");
    chip->GetModel()->SetResetEnabled(1);
    chip->ResizeToModel(1);
    auto* head = new CFlowStart;
    head->AttachToCircuit(design.get());
    design->AddChild(head);
    // The chip finds its head by this name, so without the line the reset would have no flowchart
    // to restart.
    head->name = chip->flowchartName;
    const size_t reset = chip->InputTerminals().size() - 1;
    // The head is stopped and the output switched on again before each step. A reset that acted
    // only when the pin falls would pass the first round and fail the next two.
    for (int s = 0; s < 3; ++s) {
        head->active = 0;
        chip->SetOutputByName("Output1", 1);
        StepPin(*chip, reset, 0.0);
        EXPECT_NE(head->active, 0) << s;
        EXPECT_EQ(chip->GetPortValueByName("Output1"), 0) << s;
    }
    head->active = 0;
    chip->SetOutputByName("Output1", 1);
    // At 5 V the reset is released, and the step leaves both the stopped head and the output
    // alone.
    StepPin(*chip, reset, 5.0);
    EXPECT_EQ(head->active, 0);
    EXPECT_EQ(chip->GetPortValueByName("Output1"), 255);
    EXPECT_TRUE(chip->IsResetHigh());
}

TEST_F(ChipCircuitTest, SerialPacketThenTheIdleHighLevel) {
    CChip* chip = Place("PICAXE18");
    chip->GetModel()->SetSerialMode(true, 255);
    chip->ResizeToModel(1);
    const int values[6] = {7, -1, -1, -1, -1, -1};
    ASSERT_EQ(chip->SendSerialData(values, 1), 1);
    std::vector<int> line;
    // The packet has 19 bits, one for each step. The two steps after it show the level to which
    // the line returns.
    for (int s = 0; s < 21; ++s) {
        chip->AfterSolve();
        line.push_back(chip->GetPortValueByName("Send") / 255);
    }
    // Each byte is a low start bit, then eight bits with the lowest first, then a high level. The
    // line carries the byte 1 and then the value 7 as 1, 1, 1, 0, 0, 0, 0, 0. The high level after
    // the last byte is already the resting line, which is why 19 bits are enough.
    const std::vector<int> expected = {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1};
    EXPECT_EQ(line, expected);
    EXPECT_EQ(chip->serialSending, 0);
}

TEST_F(ChipCircuitTest, TheUsartSendPinDrivesFromTheInputSide) {
    CChip* chip = Place(UsartTypeName());
    chip->GetModel()->SetSerialMode(true, 255);
    chip->ResizeToModel(1);
    // Input6 is the send pin, among the inputs.
    CTerminal* send = nullptr;
    CMCUBase::PortRefs ins;
    // The collected ports and the input terminals have the same order, so the index of the sending
    // port is also that of its pin.
    chip->GetModel()->CollectInputPorts(ins, false);
    for (size_t k = 0; k < ins.size(); ++k)
        if (ins[k]->role == kRoleSerialSend) send = chip->InputTerminals()[k];
    ASSERT_NE(send, nullptr);
    std::vector<uint16_t> nodes(static_cast<size_t>(chip->GetTerminalCount()), 0);
    for (int i = 0; i < chip->GetTerminalCount(); ++i)
        if (chip->GetTerminal(i) == send) nodes[static_cast<size_t>(i)] = 1;
    electronic_test::StampRig rig(*chip, nodes);
    // The load of 1 megohm is so light that the output's own resistance hardly lowers the 5 V.
    ASSERT_TRUE(rig.Solve([](CMatrix& m) { m.AddConductance(1e-6, TerminalRef::At(1), nullptr); }, 1));
    EXPECT_NEAR(rig.m.GetValue(1), 5.0, 1e-3);  // the line rests high
}

}  // namespace

namespace {

TEST_F(ChipCircuitTest, ClickingAPinLabelDeselectsTheOtherLabels) {
    CChip* chip = Place("PICAXE08");
    std::vector<CFlowMeterMessage*> labels;
    for (CPart* c = chip->firstChild; c; c = c->next)
        if (auto* m = dynamic_cast<CFlowMeterMessage*>(c)) labels.push_back(m);
    // Three inputs and two outputs give five labels. The assertion also protects labels[2] further
    // down.
    ASSERT_EQ(labels.size(), 5u);
    // All are selected first, so that both results can be told apart: a click that is ignored
    // leaves five selected, a click on a label leaves just that one.
    for (CFlowMeterMessage* m : labels) m->selected = 1;
    // A click on something that is no label of the chip changes nothing.
    chip->SetForwardedClick(0, chip->OutputTerminals()[0]);
    for (CFlowMeterMessage* m : labels) EXPECT_TRUE(m->IsSelected());
    chip->SetForwardedClick(0, labels[2]);
    for (size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i]->IsSelected(), i == 2) << i;
}

}  // namespace
