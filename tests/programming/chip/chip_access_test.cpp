// A flowchart's way to its chip: the answers with a chip and without one,
// the choice among chips of similar names, program availability, and the
// run click's reset check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../components/electronic/electronic_fixture.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_start.h"

using namespace KX_CHIP;

namespace {

// A head and a chip hold no pointer to each other here; they meet by name alone, the head's name
// against the chip's flowchartName, so each test decides through these two strings whether a
// lookup succeeds.
class ChipAccessTest : public electronic_test::ElectronicTest {
protected:
    CFlowStart* Head(const std::string& name) {
        auto* head = Add(new CFlowStart);
        head->name = name;
        return head;
    }
    // The type goes in before the chip is added to the design and the flowchart name after it, so
    // the name given here replaces any the chip holds by then.
    CChip* Place(const std::string& type, const std::string& flowchart) {
        auto* chip = new CChip;
        chip->typeName = type;
        Add(chip);
        chip->flowchartName = flowchart;
        return chip;
    }
};

TEST_F(ChipAccessTest, AnswersWithoutAChip) {
    CFlowStart* head = Head("Flowchart 1");
    EXPECT_EQ(head->FindChip(), nullptr);
    EXPECT_FALSE(head->HasChip());
    EXPECT_EQ(head->GetChipClass(), "18 pin PIC");
    EXPECT_EQ(head->GetOutputNamesOfChip(), "Output3\nOutput2\nOutput1\nOutput0");
    EXPECT_EQ(head->GetInputNamesOfChip(), "Input0\nInput1\nInput2\nInput3");
    EXPECT_EQ(head->GetAnalogInputNamesOfChip(), "a_Input0");
    EXPECT_EQ(head->GetMotorOutputNames(), "Output2\nOutput1\nOutput0");
    // With no chip these setters answer -1. With a chip they answer 1 for done and 0 for a port
    // the chip refuses, so the three results must stay apart.
    EXPECT_EQ(head->SetChipOutput("Output0", 1), -1);
    EXPECT_EQ(head->SetChipMotor("Output0", 0), -1);
    EXPECT_EQ(head->SetChipOutputsToNumber(3), -1);
    // An unknown variable is answered with 0 even though there is no chip either; once the
    // variable exists, the same call gets as far as the missing chip and answers -1.
    EXPECT_EQ(head->SetChipOutputsFromVariable("missing"), 0);
    head->AddVariable("count");
    head->SetVariable("count", 6);
    EXPECT_EQ(head->SetChipOutputsFromVariable("count"), -1);
    EXPECT_TRUE(head->IsDigitalPort("a_Input0"));
    EXPECT_EQ(head->GetInputValue("Input0"), -1);
    EXPECT_EQ(head->GetOutputPinOffset(), 0);
    EXPECT_EQ(head->ReadInputsAsNumber(), -1);
    EXPECT_EQ(head->ReadAnalogInput(0), -1);
    EXPECT_EQ(head->ReadSerialInput(), 50);
    EXPECT_FALSE(head->IsSerialEnabled());
    EXPECT_EQ(head->GetSerialReceiveNumber(), 0);
    EXPECT_EQ(head->GetSerialSendNumber(), 7);
    EXPECT_EQ(head->GetChipPulseLength(), 0);
    EXPECT_TRUE(head->IsChipPulseDone());
    // A slot of -1 carries no value. Without a chip the answer depends on the slots: 5 in the
    // first gives 1, while 4 in the third alone gives 0. With a chip that second array is sent and
    // gives 1.
    const int lone[6] = {5, -1, -1, -1, -1, -1};
    const int more[6] = {-1, -1, 4, -1, -1, -1};
    EXPECT_EQ(head->SendSerialData(lone, 1), 1);
    EXPECT_EQ(head->SendSerialData(more, 1), 0);

    // Without a chip the number is read from the text after a case-sensitive "Input" or "Output",
    // and 50 means that none was found. A blank before the digits is skipped, a minus sign counts,
    // and a number too large for an int is held at 2147483647.
    const std::vector<std::pair<std::string, int>> pins = {
        {"Input3", 3},   {"Output0", 0}, {"Output12", 12}, {"Input", 50},   {"InputA", 50},
        {"a_Input0", 50}, {"output1", 50}, {"Input 7", 7},  {"Input-2", -2}, {"Output99999999999", 2147483647}};
    for (const auto& [port, number] : pins) EXPECT_EQ(head->GetPinNumber(port), number) << port;
    const std::vector<std::pair<std::string, int>> analog = {
        {"a_Input2", 2}, {"a_Input0", 0}, {"Input2", 50}, {"a_Input", 50}, {"a_InputX", 50}};
    for (const auto& [port, number] : analog) EXPECT_EQ(head->GetAnalogPortIndex(port), number) << port;
    // The partner is the port with the next number. The last pair shows that adding one must not
    // wrap in a 32-bit int: 2147483647 gives 2147483648.
    const std::vector<std::pair<std::string, std::string>> partners = {
        {"Output3", "Output4"}, {"Output0", "Output1"}, {"Motor A", "INTERNAL - DON'T TRANSLATE"},
        {"Output", "INTERNAL - DON'T TRANSLATE"}, {"Output2147483647", "Output2147483648"}};
    for (const auto& [port, partner] : partners) EXPECT_EQ(head->GetPartnerPinName(port), partner) << port;
    const std::vector<std::pair<std::string, int>> counts = {
        {"STAMP", 4}, {"18 pin PIC", 8}, {"28 pin PIC", 8}, {"28 pin PIC (USART)", 8}, {"Generic", 8}};
    for (const auto& [cls, count] : counts) {
        // With no chip to ask, the class comes from the design's chipPackage, and the number of
        // outputs follows from it: 4 for STAMP and 8 for the other classes listed.
        design->chipPackage = cls;
        EXPECT_EQ(head->GetOutputCount(), count) << cls;
        EXPECT_EQ(head->GetChipClass(), cls);
    }
    // Without a pin number the measurement is refused; without a chip a
    // valid one does nothing.
    EXPECT_EQ(head->StartChipPulseMeasure("Sensor", 1), 512);
    EXPECT_EQ(head->StartChipPulseMeasure("Input-1", 1), 512);
    EXPECT_EQ(head->StartChipPulseMeasure("Input1", 1), 0);
}

TEST_F(ChipAccessTest, AnswersFromTheChip) {
    CFlowStart* head = Head("Flowchart 1");
    CChip* chip = Place("PIC16F84", "Flowchart 1");
    chip->GetModel()->SetResetEnabled(1);
    EXPECT_EQ(head->FindChip(), chip);
    EXPECT_TRUE(head->HasChip());
    EXPECT_EQ(head->chip, nullptr);  // forgotten again
    EXPECT_EQ(head->GetChipClass(), "PIC16F84");
    EXPECT_EQ(head->GetInputNamesOfChip(), "Input0\nInput1\nInput2\nInput3");
    // Output5 goes from 1 to the full-scale port value 255. Output9 is refused with 0 because this
    // type's outputs end at Output7.
    EXPECT_EQ(head->SetChipOutput("Output5", 1), 1);
    EXPECT_EQ(chip->GetPortValueByName("Output5"), 255);
    EXPECT_EQ(head->SetChipOutput("Output9", 1), 0);
    // A motor takes two neighbouring outputs, and state 2 switches on the second, here Output7.
    // Output7 itself has no partner on this chip, so a motor there is refused.
    EXPECT_EQ(head->SetChipMotor("Output6", 2), 1);
    EXPECT_EQ(chip->GetPortValueByName("Output7"), 255);
    EXPECT_EQ(head->SetChipMotor("Output7", 2), 0);
    EXPECT_EQ(head->GetPartnerPinName("Output7"), "INTERNAL - DON'T TRANSLATE");
    // The number is spread over the outputs as bits and overwrites them all: 1 sets Output0 and
    // clears Output5, which was on from above.
    EXPECT_EQ(head->SetChipOutputsToNumber(1), 1);
    EXPECT_EQ(chip->GetPortValueByName("Output0"), 255);
    EXPECT_EQ(chip->GetPortValueByName("Output5"), 0);
    EXPECT_EQ(head->GetInputValue("nothing"), -5);
    EXPECT_EQ(head->GetPinNumber("Input3"), 3);
    // With a chip only its own ports have numbers. Output12 was 12 when read from the text alone
    // and is 50 here.
    EXPECT_EQ(head->GetPinNumber("Output12"), 50);
    EXPECT_EQ(head->GetAnalogPortIndex("Input3"), 51);
    EXPECT_EQ(head->GetOutputPinOffset(), 5);  // four inputs and the reset
    EXPECT_EQ(head->GetOutputCount(), 8);
    EXPECT_EQ(head->ReadAnalogInput(0), -2);
    chip->GetModel()->SetSerialMode(true, 255);
    EXPECT_TRUE(head->IsSerialEnabled());
    EXPECT_EQ(head->GetSerialReceiveNumber(), 0);
    EXPECT_EQ(head->GetSerialSendNumber(), 7);
    const int more[6] = {-1, -1, 4, -1, -1, -1};
    EXPECT_EQ(head->SendSerialData(more, 1), 1);
    EXPECT_EQ(chip->serialCount, 19);
    // A name that gives no pin number sets no measurement even with a chip.
    chip->pulsePortNumber = 9;
    EXPECT_EQ(head->StartChipPulseMeasure("a_Input0", 0), 512);
    EXPECT_EQ(chip->pulsePortNumber, 9);
    EXPECT_EQ(head->StartChipPulseMeasure("Input2", 0), 0);
    EXPECT_EQ(chip->pulsePortNumber, 2);
    EXPECT_EQ(chip->pulseLevel, 0);
    EXPECT_FALSE(head->IsChipPulseDone());
    chip->StartPwm(50.0);
    head->StopChipPwm();
    EXPECT_EQ(chip->pwmActive, 0);
}

TEST_F(ChipAccessTest, TheLastChipOfASimilarNameIsUsedButOnlyAnExactNameProgrammes) {
    CFlowStart* head = Head("Flowchart 1");
    CChip* a = Place("PICAXE18", "FLOWCHART 1");
    CChip* b = Place("PICAXE18", "flowchart 1");
    // `second` is the later of the two in the design's walk.
    CChip* first = a;
    CChip* second = b;
    // The order in which the walk meets the two chips is not assumed. Each match overwrites the
    // pair, so the chip met last ends as `second`, whichever it is.
    CPartIterator it(design.get());
    while (CPart* p = it.Next()) {
        if (p == a) first = b, second = a;
        if (p == b) first = a, second = b;
    }
    EXPECT_EQ(head->SetChipOutput("Output0", 1), 1);
    EXPECT_EQ(first->GetPortValueByName("Output0"), 0);
    EXPECT_EQ(second->GetPortValueByName("Output0"), 255);
    head->UpdateProgrammable();
    // The lookup ignores case, so output calls reach a chip named "flowchart 1", but programmable
    // asks for the exact spelling and stays 0 until the later chip is renamed.
    EXPECT_EQ(head->programmable, 0);
    second->flowchartName = "Flowchart 1";
    head->UpdateProgrammable();
    EXPECT_EQ(head->programmable, 1);
    // A block of the flowchart reaches the chip through its head.
    auto* wait = Add(new CFlowWait);
    EXPECT_FALSE(wait->HasChip());
    wait->SetStart(head);
    EXPECT_TRUE(wait->HasChip());
}

TEST_F(ChipAccessTest, AHeadOutsideADesignAnswersAsWithoutAChip) {
    CFlowStart head;
    head.name = "Flowchart 1";
    // Set to 1 beforehand so that a change would show: outside a design UpdateProgrammable leaves
    // the flag as it was.
    head.programmable = 1;
    EXPECT_EQ(head.FindChip(), nullptr);
    EXPECT_EQ(head.SetChipOutput("Output0", 1), -1);
    head.UpdateProgrammable();
    EXPECT_EQ(head.programmable, 1);
}

TEST_F(ChipAccessTest, TheRunClickWaitsForALowResetPin) {
    CFlowStart* head = Head("Flowchart 1");
    CChip* chip = Place("PIC16F84", "Flowchart 1");
    chip->GetModel()->SetResetEnabled(1);
    chip->SetOutputByName("Output0", 1);
    head->active = 0;
    // The enabled reset port still reads low, so the click neither starts the head nor clears the
    // output set above.
    head->SetControlState(head, 0);
    EXPECT_EQ(head->active, 0);
    EXPECT_EQ(chip->GetPortValueByName("Output0"), 255);
    // With the reset port at 255 the same click starts the head, and starting switches the chip's
    // outputs off.
    chip->GetModel()->ResetPort()->value = 255;
    head->SetControlState(head, 0);
    EXPECT_NE(head->active, 0);
    EXPECT_EQ(chip->GetPortValueByName("Output0"), 0);
}

}  // namespace
