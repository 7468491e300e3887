// The chip part: construction and placement, its names and description,
// the operations the flowchart side calls (outputs, motor pins, name lists,
// inputs, reset, memory, square wave, pulse measurement, serial data) and
// what its removal tells the flowchart it ran.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../components/electronic/electronic_fixture.h"
#include "programming/chip/chip.h"
#include "programming/chip/mcu_models.h"
#include "programming/flowchart/flow_start.h"

using namespace KX_CHIP;

namespace {

// Checks the chip as a part on a design, mostly through the calls by port name that a flowchart
// makes. Placing a chip makes its model and gives it a flowchart name; before that, calls answer
// with fallback values. The tests call the chip and then compare port values, or set ports
// directly on the model to prepare a state. A chip and its flowchart are tied by name: the chip's
// flowchartName equals the name of the start. The design supplies the full-scale value and the
// sample rate.
class ChipTest : public electronic_test::ElectronicTest {
protected:
    // A chip of the type placed on the design.
    CChip* Place(const std::string& type = "PICAXE18") {
        // The type is set before the chip is added, because placement makes the model from it.
        auto* chip = new CChip;
        chip->typeName = type;
        return Add(chip);
    }
    CFlowStart* Head(const std::string& name) {
        auto* head = Add(new CFlowStart);
        head->name = name;
        return head;
    }
    static int Value(CChip& chip, const std::string& port) { return chip.GetPortValueByName(port); }
    // Reads the ports by their default names, so it fits chips whose outputs have not been
    // renamed. A missing output would show as -5, while a disabled one still shows its value.
    static std::vector<int> Outputs(CChip& chip, int count) {
        std::vector<int> v;
        for (int n = 0; n < count; ++n) v.push_back(Value(chip, "Output" + std::to_string(n)));
        return v;
    }
};

TEST_F(ChipTest, ConstructionHasNoModelUntilPlaced) {
    CChip chip;
    EXPECT_EQ(chip.typeName, "PICAXE18");
    EXPECT_TRUE(chip.flowchartName.empty());
    EXPECT_EQ(chip.GetModel(), nullptr);
    EXPECT_EQ(chip.bounds, CRect(0, 0, 64, 64));
    EXPECT_EQ(chip.propertyPageId, 645);
    EXPECT_DOUBLE_EQ(chip.maxI, 0.05);
    EXPECT_DOUBLE_EQ(chip.maxRV, 1.0);
    EXPECT_EQ(chip.GetElementKind(), 7);
    EXPECT_EQ(chip.pulseLevel, 1);
    EXPECT_EQ(chip.notifyOnDestroy, 1);
    std::string xml;
    EXPECT_EQ(chip.GetXmlClassName(xml), "microcontroller");
    // Without a model every answer is that of a chip without such a port.
    EXPECT_EQ(chip.SetOutputByName("Output0", 1), 0);
    // 50 is the answer for an unknown port number and -5 for an unknown port value. A placed chip
    // gives the same two answers for a name it doesn't have.
    EXPECT_EQ(chip.GetPortNumber("Output0"), 50);
    EXPECT_EQ(chip.GetPortValueByName("Output0"), -5);
    EXPECT_EQ(chip.ReadMemory(0), 0);
}

TEST_F(ChipTest, PlacedChipsTakeTheFirstFreeFlowchartNames) {
    CChip* a = Place();
    CChip* b = Place("PIC16F84");
    EXPECT_EQ(a->flowchartName, "Flowchart 1");
    EXPECT_EQ(b->flowchartName, "Flowchart 2");
    ASSERT_NE(b->GetModel(), nullptr);
    EXPECT_EQ(b->GetModel()->GetTypeName(), "PIC16F84");
    // A freed name is taken again.
    a->flowchartName = "pump";
    // Placement takes the lowest number no chip uses. With "Flowchart 1" renamed to "pump" and
    // "Flowchart 2" still in use, the third chip gets 1, not 3.
    EXPECT_EQ(Place()->flowchartName, "Flowchart 1");
    CPoint ref;
    b->bounds = CRect(10, 20, 74, 292);
    // The reference point is the middle of the top edge: x = (10 + 74) / 2 = 42 and y = 20.
    EXPECT_EQ(b->GetReferencePoint(ref), CPoint(42, 20));
    // The point (0, 0) lies outside the bounds set above. The answer depends on whether the chip
    // has a flowchart name, not on the point.
    EXPECT_TRUE(b->HasInfoAt(0, 0));
    b->flowchartName.clear();
    EXPECT_FALSE(b->HasInfoAt(0, 0));
}

TEST_F(ChipTest, PlacementMakesItsFlowchartProgrammable) {
    CFlowStart* head = Head("Flowchart 1");
    // Cleared first, so that the 1 found later can come from the placement alone. The start
    // already bears the name "Flowchart 1" and the chip still takes it: a start's name does not
    // count as used.
    head->SetProgrammable(0);
    Place();
    EXPECT_EQ(head->programmable, 1);
}

TEST_F(ChipTest, DescribeNamesTheTypeAndTheRunningFlowchart) {
    // This chip takes "Flowchart 1", so that the one described gets "Flowchart 2".
    Place();
    CChip* chip = Place(UsartTypeName());
    ASSERT_EQ(chip->flowchartName, "Flowchart 2");
    std::string text = "old";
    // The old text is replaced, not extended. The USART type is described by its plain name, and
    // the flowchart is mentioned once a start of that name stands on the design.
    EXPECT_EQ(chip->Describe(text, 0, design.get(), 0, 0), 0);
    EXPECT_EQ(text, "PIC16F872");
    Head("Flowchart 2");
    chip->Describe(text, 0, design.get(), 0, 0);
    EXPECT_EQ(text, "PIC16F872 : Running Flowchart 2");
}

TEST_F(ChipTest, DefaultTypesOfFamiliesAndStoredKinds) {
    // An unknown family gives an empty type, so a caller must be ready for one.
    const std::vector<std::pair<int, std::string>> families = {
        {0, "STAMP1"}, {1, "PICAXE18"}, {2, "PIC16F872"}, {3, "Generic"}, {4, ""}, {-1, ""}};
    for (const auto& [family, type] : families) EXPECT_EQ(CChip::SelectDefaultTypeForFamily(family), type) << family;
    // Unlike an unknown family, an unknown stored kind falls back to a usable type, PICAXE18.
    const std::vector<std::pair<int, std::string>> kinds = {{0, "Generic"},       {1, "PIC16F84"},
                                                            {2, "PIC16F872"},     {3, "PIC16F872_USART"},
                                                            {4, "STAMP1"},        {5, "PICAXE18"},
                                                            {-7, "PICAXE18"}};
    for (const auto& [kind, type] : kinds) EXPECT_EQ(CChip::GetDefaultTypeForKind(kind), type) << kind;
}

TEST_F(ChipTest, OutputsByNameUseTheDesignsFullScale) {
    // Switching an output on writes the design's chipSetting, so "on" is 1023 here and not the 255
    // seen in the other tests.
    design->chipSetting = 1023;
    CChip* chip = Place();
    EXPECT_EQ(chip->SetOutputByName("Output3", 1), 1);
    EXPECT_EQ(Value(*chip, "Output3"), 1023);
    // Toggling twice gives the first value back.
    EXPECT_EQ(chip->SetOutputByName("Output3", 2), 1);
    EXPECT_EQ(Value(*chip, "Output3"), 0);
    chip->SetOutputByName("Output3", 2);
    EXPECT_EQ(Value(*chip, "Output3"), 1023);
    // A value below full scale toggles to 0.
    chip->GetModel()->SetPortValue("Output4", 7);
    chip->SetOutputByName("Output4", 2);
    EXPECT_EQ(Value(*chip, "Output4"), 0);
    chip->SetOutputByName("Output3", 0);
    EXPECT_EQ(Value(*chip, "Output3"), 0);
    // Action 3 chooses the square-wave output; another action does nothing.
    EXPECT_EQ(chip->SetOutputByName("Output5", 3), 1);
    EXPECT_EQ(chip->pwmPortNumber, 5);
    // The answer says whether the output was found, not whether the action did anything: action 9
    // gives 1 and leaves the value at 0. A missing output or a name in the wrong case gives 0.
    EXPECT_EQ(chip->SetOutputByName("Output5", 9), 1);
    EXPECT_EQ(Value(*chip, "Output5"), 0);
    EXPECT_EQ(chip->SetOutputByName("Output9", 1), 0);
    EXPECT_EQ(chip->SetOutputByName("output3", 1), 0);
}

TEST_F(ChipTest, OutputsToNumberCountOnlyEnabledOutputs) {
    CChip* chip = Place();
    chip->SetOutputsToNumber(5);
    // 5 is binary 101, so bits 0 and 2 switch on Output0 and Output2. The other outputs are
    // written to 0, not left as they were.
    EXPECT_EQ(Outputs(*chip, 8), (std::vector<int>{255, 0, 255, 0, 0, 0, 0, 0}));
    chip->GetModel()->SetOutputPort(1, 0);
    chip->SetOutputsToNumber(5);
    // Output1 is skipped: bit 1 belongs to Output2, bit 2 to Output3.
    EXPECT_EQ(Outputs(*chip, 8), (std::vector<int>{255, 0, 0, 255, 0, 0, 0, 0}));
    chip->SetOutputsToNumber(2);
    // 2 is binary 10. Bit 0 clears Output0, bit 1 sets Output2 because Output1 is skipped, and
    // Output3 from the call before is cleared.
    EXPECT_EQ(Outputs(*chip, 8), (std::vector<int>{0, 0, 255, 0, 0, 0, 0, 0}));
    // Bits above the outputs change nothing; all bits set every output.
    chip->SetOutputsToNumber(-1);
    EXPECT_EQ(Outputs(*chip, 8), (std::vector<int>{255, 0, 255, 255, 255, 255, 255, 255}));
}

TEST_F(ChipTest, MotorPinsPairEachOutputWithTheNextEnabledOne) {
    CChip* chip = Place();
    chip->GetModel()->SetOutputPort(3, 0);
    struct Case {
        const char* name;
        int direction, answer;
        std::vector<int> outputs;
    };
    // The rows share one chip, so each starts from the outputs the row before left; Output1 stays
    // on from the second row onwards. Direction 0 sets the named output and clears its partner, 2
    // does the reverse and 1 clears both. Direction 7 answers 1 but changes nothing.
    const Case cases[] = {
        {"Output0", 0, 1, {255, 0, 0, 0, 0, 0, 0, 0}},
        {"Output0", 2, 1, {0, 255, 0, 0, 0, 0, 0, 0}},
        {"Output2", 0, 1, {0, 255, 255, 0, 0, 0, 0, 0}},  // Output3 is off: Output4 pairs
        {"Output2", 2, 1, {0, 255, 0, 0, 255, 0, 0, 0}},
        {"Output2", 1, 1, {0, 255, 0, 0, 0, 0, 0, 0}},
        {"Output0", 7, 1, {0, 255, 0, 0, 0, 0, 0, 0}},
        {"Output7", 0, 0, {0, 255, 0, 0, 0, 0, 0, 0}},  // the last has no partner
        {"Output3", 0, 0, {0, 255, 0, 0, 0, 0, 0, 0}},  // disabled
        {"Motor A", 0, 0, {0, 255, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.direction));
        EXPECT_EQ(chip->SetMotorPins(c.name, c.direction), c.answer);
        EXPECT_EQ(Outputs(*chip, 8), c.outputs);
    }
    EXPECT_EQ(chip->GetMotorPartnerName("Output2"), "Output4");
    // An output without a partner answers this fixed text rather than an empty string, whether it
    // is the last one or disabled.
    EXPECT_EQ(chip->GetMotorPartnerName("Output7"), "INTERNAL - DON'T TRANSLATE");
    EXPECT_EQ(chip->GetMotorPartnerName("Output3"), "INTERNAL - DON'T TRANSLATE");
    // Pairs overlap: Output2 is the partner of Output1 and has Output4 as its own. Output7 is left
    // out because nothing follows it, and Output3 because it is disabled.
    EXPECT_EQ(chip->GetMotorOutputNames(), "Output0\nOutput1\nOutput2\nOutput4\nOutput5\nOutput6");
}

TEST_F(ChipTest, NameListsAndTheirFallbacks) {
    CChip* chip = Place("PICAXE28");
    // Names are joined by line breaks with none at the end, digital inputs first and analog inputs
    // after them. The count of 12 below is 8 digital plus 4 analog.
    EXPECT_EQ(chip->GetInputNames(),
              "Input0\nInput1\nInput2\nInput3\nInput4\nInput5\nInput6\nInput7\na_Input0\na_Input1\na_Input2\na_Input3");
    EXPECT_EQ(chip->GetAnalogInputNames(), "a_Input0\na_Input1\na_Input2\na_Input3");
    EXPECT_EQ(chip->GetOutputNames(), "Output0\nOutput1\nOutput2\nOutput3\nOutput4\nOutput5\nOutput6\nOutput7");
    EXPECT_EQ(chip->CountInputs(), 12);
    EXPECT_EQ(chip->CountOutputs(), 8);
    CMCUBase* m = chip->GetModel();
    // Leaves Output5 as the single enabled output, which still makes an output list but has no
    // partner for a motor.
    for (int n = 0; n < 8; ++n) m->SetOutputPort(n, n == 5 ? 1 : 0);
    for (int n = 0; n < 8; ++n) m->SetDigitalInputPort(n, 0);
    for (int n = 0; n < 4; ++n) m->SetAnalogInputPort(n, 0);
    // One output or none: the motor list is "Output 0".
    EXPECT_EQ(chip->GetOutputNames(), "Output5");
    EXPECT_EQ(chip->GetMotorOutputNames(), "Output 0");
    m->SetOutputPort(5, 0);
    EXPECT_EQ(chip->GetOutputNames(), "Output 0");
    EXPECT_EQ(chip->GetMotorOutputNames(), "Output 0");
    EXPECT_EQ(chip->GetInputNames(), "Input0");
    EXPECT_EQ(chip->GetAnalogInputNames(), "a_Input0");
    // With every port disabled the lists still hold a fallback name, so a list that isn't empty
    // does not prove there is a usable port. The counts do tell, and are 0.
    EXPECT_EQ(chip->CountInputs(), 0);
    EXPECT_EQ(chip->CountOutputs(), 0);
}

TEST_F(ChipTest, InputsNumbersAndPortLookups) {
    CChip* chip = Place("PICAXE28");
    CMCUBase* m = chip->GetModel();
    m->SetPortValue("Input0", 255);
    m->SetPortValue("Input2", 255);
    m->SetPortValue("Input3", 200);  // not full scale: off
    m->SetPortValue("a_Input2", 77);
    // An input counts as on at full scale alone: Input0 gives 1 and Input2 gives 4, while Input3
    // at 200 adds nothing.
    EXPECT_EQ(chip->ReadInputsAsNumber(), 5);
    m->SetDigitalInputPort(1, 0);  // Input2 now counts as bit 1
    // With Input1 disabled the bits close up, so Input2 moves from bit 2 to bit 1 and the number
    // is 1 + 2 = 3.
    EXPECT_EQ(chip->ReadInputsAsNumber(), 3);
    EXPECT_EQ(chip->GetAnalogInputValue(2), 77);
    EXPECT_EQ(chip->GetAnalogInputValue(7), -2);
    m->SetAnalogInputPort(2, 0);
    // A disabled analog input answers -2, just like one the chip doesn't have, although its value
    // was 77 before.
    EXPECT_EQ(chip->GetAnalogInputValue(2), -2);
    EXPECT_EQ(chip->IsAnalogInputName("a_Input1"), 1);
    // "No" is 50 here, not 0, so the result has to be compared with 1; as a plain condition it
    // would be true for any name. IsDigitalPort below does answer 0.
    EXPECT_EQ(chip->IsAnalogInputName("a_Input2"), 50);
    EXPECT_EQ(chip->IsAnalogInputName("Input1"), 50);
    EXPECT_EQ(chip->IsDigitalPort("Input0"), 1);
    EXPECT_EQ(chip->IsDigitalPort("a_Input0"), 0);
    EXPECT_EQ(chip->IsDigitalPort("nothing"), 0);
    EXPECT_EQ(chip->GetPortValueByName("Input3"), 200);
    EXPECT_EQ(chip->GetPortValueByName("nothing"), -5);
    EXPECT_EQ(chip->GetPortNumber("Output6"), 6);
    EXPECT_EQ(chip->GetPortNumber("nothing"), 50);
    EXPECT_EQ(chip->GetAnalogPortNumber("a_Input1"), 1);
    // 51 means the port exists but is not analog, and 50 means there is no port of that name.
    EXPECT_EQ(chip->GetAnalogPortNumber("Output1"), 51);
    EXPECT_EQ(chip->GetAnalogPortNumber("nothing"), 50);
}

TEST_F(ChipTest, ResetPinAndResetOutputs) {
    CChip* chip = Place("PICAXE28");
    CMCUBase* m = chip->GetModel();
    EXPECT_FALSE(chip->IsResetEnabled());
    m->SetResetEnabled(1);
    EXPECT_TRUE(chip->IsResetEnabled());
    EXPECT_FALSE(chip->IsResetHigh());
    m->ResetPort()->value = 255;
    EXPECT_TRUE(chip->IsResetHigh());
    // With serial mode on the send line rests high; everything else is 0.
    m->SetSerialMode(true, 255);
    // Every port is raised, inputs and the reset pin included, because ResetOutputs clears all of
    // them despite its name. Only "Send" must come back at the 255 given to SetSerialMode.
    for (CChipPort& p : m->Ports()) p.value = 255;
    chip->ResetOutputs();
    for (const CChipPort& p : m->Ports()) EXPECT_EQ(p.value, p.name == "Send" ? 255 : 0) << p.name;
}

TEST_F(ChipTest, RestartStartsItsFlowchartsAndClearsTheOutputs) {
    CChip* chip = Place();
    CFlowStart* mine = Head("Flowchart 1");
    CFlowStart* other = Head("Flowchart 9");
    mine->active = other->active = 0;
    for (int n = 0; n < 8; ++n) chip->SetOutputByName("Output" + std::to_string(n), 1);
    // An input is raised to show where a restart stops: it clears the outputs but leaves inputs
    // alone, unlike ResetOutputs. The start named "Flowchart 9" also stays inactive, as the chip
    // runs "Flowchart 1".
    chip->GetModel()->SetPortValue("Input0", 255);
    chip->RestartFlowcharts();
    EXPECT_NE(mine->active, 0);
    EXPECT_EQ(other->active, 0);
    EXPECT_EQ(Outputs(*chip, 8), std::vector<int>(8, 0));
    EXPECT_EQ(Value(*chip, "Input0"), 255);
}

TEST_F(ChipTest, MemoryForwardsToTheModel) {
    CChip* chip = Place("PICAXE08");
    EXPECT_EQ(chip->GetMemorySize(), 128);
    chip->WriteMemory(100, 42);
    // Address 200 lies past the 128 bytes of this chip, so the write leaves nothing to read back.
    chip->WriteMemory(200, 9);
    EXPECT_EQ(chip->ReadMemory(100), 42);
    EXPECT_EQ(chip->ReadMemory(200), 0);
    // 356 is 100 once cut to 8 bits, so this reads the 42 written above.
    EXPECT_EQ(chip->ReadMemory(100 + 256), 42);  // 8-bit addresses
}

TEST_F(ChipTest, SquareWaveAndPulseFields) {
    CChip* chip = Place();
    double rate = -1;
    // Without a square wave the chip asks for no rate, and the -1 passed in is overwritten with 0.
    EXPECT_EQ(chip->GetRequiredSampleRate(rate), 0);
    EXPECT_EQ(rate, 0.0);
    chip->StartPwm(1000.0);
    ASSERT_NE(chip->pwmWave, nullptr);
    EXPECT_EQ(chip->pwmActive, 1);
    EXPECT_EQ(chip->pwmWave->frequency, 1000.0);
    EXPECT_EQ(chip->GetRequiredSampleRate(rate), 3);
    // The rate asked for is 20 samples per period: 20 * 1000 = 20000.
    EXPECT_EQ(rate, 20000.0);
    chip->StopPwm();
    EXPECT_EQ(chip->pwmWave, nullptr);
    EXPECT_EQ(chip->pwmActive, 0);

    // Leftovers of an earlier measurement, so that the checks after the start show the step count
    // and the done flag being cleared.
    chip->pulseSteps = 9;
    chip->pulseDone = 1;
    chip->pulseMeasuring = 1;
    chip->StartPulseMeasure(3, 0);
    EXPECT_EQ(chip->pulsePortNumber, 3);
    EXPECT_EQ(chip->pulseLevel, 0);
    EXPECT_EQ(chip->pulseSteps, 0u);
    EXPECT_EQ(chip->IsPulseDone(), 0);
    chip->pulseMeasuring = 1;
    chip->StopPulseMeasure();
    EXPECT_EQ(chip->IsPulseDone(), 1);
    EXPECT_EQ(chip->pulseMeasuring, 0);
    design->sampleRate = 10000.0;
    chip->pulseSteps = 5;
    // The length is in units of 10 microseconds: 5 steps at 10000 samples a second last 500
    // microseconds, which is 50. One step at 3 samples a second gives 33333.3, cut to 33333.
    EXPECT_EQ(chip->GetPulseLength(), 50);
    design->sampleRate = 3.0;
    chip->pulseSteps = 1;
    EXPECT_EQ(chip->GetPulseLength(), 33333);  // truncated
}

TEST_F(ChipTest, SerialBitStreamOfAnAddressAndValue) {
    CChip* chip = Place();
    const int one[6] = {7, -1, -1, -1, -1, -1};
    // Not in serial mode: nothing.
    EXPECT_FALSE(chip->IsSerialEnabled());
    EXPECT_EQ(chip->SendSerialData(one, 1), 0);
    EXPECT_EQ(chip->serialSending, 0);
    EXPECT_EQ(chip->ReadSerialInput(), 50);
    EXPECT_EQ(chip->GetSerialReceiveNumber(), -1);
    EXPECT_EQ(chip->GetSerialSendNumber(), -1);

    chip->GetModel()->SetSerialMode(true, 255);
    ASSERT_TRUE(chip->IsSerialEnabled());
    EXPECT_EQ(chip->GetSerialReceiveNumber(), 0);
    EXPECT_EQ(chip->GetSerialSendNumber(), 7);
    EXPECT_EQ(chip->SendSerialData(one, 1), 1);
    // Each byte takes ten bits: a 0 to start, eight data bits with the lowest first, and a 1 to
    // stop. The first ten hold address 1, the next ten the value 7, whose three low bits follow
    // the start bit.
    const std::vector<int> expected = {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::vector<int>(chip->serialBits.begin(), chip->serialBits.begin() + 20), expected);
    EXPECT_EQ(chip->serialBits[20], 0);
    // With the flag set, the count is one less than the number of bits: 19 for these 20, and 39
    // for the 40 bits of two pairs below.
    EXPECT_EQ(chip->serialCount, 19);
    EXPECT_EQ(chip->serialIndex, 0);
    EXPECT_EQ(chip->serialSending, 1);

    // Two pairs: the second starts at bit 20 with address 3; without the
    // full-packet flag only the first pair goes, its stop bit included.
    const int two[6] = {-1, -1, 200, -1, 1, -1};
    chip->SendSerialData(two, 0);
    EXPECT_EQ(chip->serialCount, 20);
    EXPECT_EQ(std::vector<int>(chip->serialBits.begin(), chip->serialBits.begin() + 10),
              (std::vector<int>{0, 1, 1, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(std::vector<int>(chip->serialBits.begin() + 20, chip->serialBits.begin() + 30),
              (std::vector<int>{0, 1, 0, 1, 0, 0, 0, 0, 0, 1}));
    chip->SendSerialData(two, 1);
    EXPECT_EQ(chip->serialCount, 39);

    // Nothing to send: the line is left alone.
    chip->serialSending = 0;
    const int none[6] = {-1, -1, -1, -1, -1, -1};
    // The answer 1 means serial mode is on, not that anything is being sent; serialSending tells
    // that. The count of 39 is left from the call before.
    EXPECT_EQ(chip->SendSerialData(none, 0), 1);
    EXPECT_EQ(chip->serialSending, 0);
    EXPECT_EQ(chip->serialCount, 39);

    chip->GetModel()->SetPortValue("Receive", 255);
    EXPECT_EQ(chip->ReadSerialInput(), 1);
    // The line reads as 1 at full scale alone, so 254 is already 0.
    chip->GetModel()->SetPortValue("Receive", 254);
    EXPECT_EQ(chip->ReadSerialInput(), 0);
}

TEST_F(ChipTest, SerialPinNumbersOfTheUsartModel) {
    CChip* chip = Place(UsartTypeName());
    chip->GetModel()->SetSerialMode(true, 255);
    ASSERT_TRUE(chip->IsSerialEnabled());
    // The numbers come from the model: the PICAXE18 above has 0 for receive and 7 for send, this
    // one 7 and 6.
    EXPECT_EQ(chip->GetSerialReceiveNumber(), 7);
    // Its send pin stands in the digital-input map.
    EXPECT_EQ(chip->GetSerialSendNumber(), 6);
}

TEST_F(ChipTest, RemovalMakesItsOwnDesignsFlowchartUnprogrammable) {
    CFlowStart* head = Head("Flowchart 1");
    CChip* chip = Place();
    ASSERT_EQ(head->programmable, 1);
    // A chip only being moved away says nothing.
    CChip* moved = Place();
    moved->flowchartName = "Flowchart 1";
    // This call has to come before the chip is deleted. It keeps the removal quiet, whereas the
    // chip removed further down without it makes its flowchart unprogrammable.
    moved->OnDetach(0);
    design->RemoveChild(moved);
    delete moved;
    EXPECT_EQ(head->programmable, 1);
    // Another design with a flowchart of the same name is not touched.
    std::unique_ptr<CCircuit> other = NewElectronicDesign();
    auto* foreign = new CFlowStart;
    foreign->AttachToCircuit(other.get());
    other->AddChild(foreign);
    foreign->name = "Flowchart 1";
    // Set by hand because no chip stands on this design. A removal that searched by name across
    // designs would turn it back to 0.
    foreign->SetProgrammable(1);
    design->RemoveChild(chip);
    delete chip;
    EXPECT_EQ(head->programmable, 0);
    EXPECT_EQ(foreign->programmable, 1);
}

}  // namespace
