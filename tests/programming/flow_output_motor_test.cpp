// The output and motor blocks: what they do to a chip's outputs, with and
// without a chip; both forms of the output block with the legacy marker and
// the form older files choose; the motor's name slots and labels; the BASIC
// of both blocks with their codes and declarations; stored forms.
#include <cmath>
#include <limits>
#include <string>

#include "../support/core/fake_property_page.h"
#include "flowchart_fixture.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_motor.h"
#include "programming/flowchart/flow_output.h"
#include "programming/flowchart/flow_start.h"

namespace {

using namespace flowchart_test;

class FlowOutputMotorTest : public HeadedFlowchartTest {
protected:
    int Port(KX_CHIP::CChip* chip, const char* name) { return chip->GetPortValueByName(name); }
};

// In this form kOutputThird means toggle. The block starts with Output0 and "Switch on", and one
// block is then reused for the toggle and for both failures.
TEST_F(FlowOutputMotorTest, ANewOutputBlockSwitchesItsOutputAndTogglesBack) {
    auto* out = Block(new CFlowOutput);
    EXPECT_FALSE(out->IsLegacyForm());
    EXPECT_EQ(out->text, "Switch on Output0");
    out->Execute();  // no chip: nothing happens, and the flowchart goes on
    EXPECT_EQ(out->status, kFlowOk);

    KX_CHIP::CChip* chip = PlaceChip("PIC16F84");
    design->chipSetting = 1023;  // the full-scale port value
    out->Execute();
    EXPECT_EQ(out->status, kFlowOk);
    EXPECT_EQ(Port(chip, "Output0"), 1023);
    // Toggling depends on the port's present value: Output3 goes to 1023 in the first run and back
    // to 0 in the second.
    out->action = kOutputThird;
    out->pinName = "Output3";
    out->Execute();
    EXPECT_EQ(Port(chip, "Output3"), 1023);
    out->Execute();
    EXPECT_EQ(Port(chip, "Output3"), 0);
    out->pinName = "Output9";
    out->Execute();
    EXPECT_EQ(out->status, kFlowOutputNotFound);
    // The pin name is valid again below, so the failure that follows comes from the missing head
    // and not from the name.
    out->SetStart(nullptr);
    out->pinName = "Output0";
    out->Execute();
    EXPECT_EQ(out->status, kFlowOutputNotFound);
}

TEST_F(FlowOutputMotorTest, TheLegacyFormWritesANumberOrAVariableToAllOutputs) {
    KX_CHIP::CChip* chip = PlaceChip("PIC16F84");
    auto* out = Block(new CFlowOutput);
    out->UseLegacyForm();
    // In the legacy form the same action value writes a bit pattern to the outputs instead of
    // toggling one pin. The value 6 is binary 110, so outputs 1 and 2 go to 255 and the other six
    // to 0.
    out->action = kOutputThird;
    out->valueText = "6";
    out->Execute();
    EXPECT_EQ(out->status, kFlowOk);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(Port(chip, ("Output" + std::to_string(k)).c_str()), k == 1 || k == 2 ? 255 : 0) << k;
    out->valueText = "pattern";
    out->Execute();
    EXPECT_EQ(out->status, kFlowVariableWithoutValue);
    // The block asks for "pattern" and the variable is named "Pattern", so the lookup ignores
    // case. The value 129 is 128 + 1, which sets outputs 7 and 0 and clears output 1.
    head->AddVariable("Pattern");
    head->SetVariable("Pattern", 129);
    out->Execute();
    EXPECT_EQ(out->status, kFlowOk);
    EXPECT_EQ(Port(chip, "Output0"), 255);
    EXPECT_EQ(Port(chip, "Output1"), 0);
    EXPECT_EQ(Port(chip, "Output7"), 255);
    // Past the int range the text saturates.
    out->valueText = "1e300";
    // What matters here is that a number far beyond int still ends in kFlowOk. The ports are not
    // checked, so the pattern it writes is not fixed by this test.
    out->Execute();
    EXPECT_EQ(out->status, kFlowOk);
    out->SetStart(nullptr);
    out->Execute();
    EXPECT_EQ(out->status, kFlowOutputNotFound);
}

// The action picks the statement and the language its wording: "high" and "low" in language 0,
// "switch on" and "switch off" in language 1, "toggle" in both. An unknown pin name such as "Lamp"
// still gives its line, together with error 709. For legacy patterns the chip class sets the
// width: 5 becomes eight digits for "18 pin PIC" and sixteen for "Generic".
TEST_F(FlowOutputMotorTest, OutputBasicOfBothForms) {
    struct Case {
        bool legacy;
        int action;
        int language;
        const char* chipClass;  // the design's class: no chip is placed
        const char* pinOrValue;
        const char* line;
        int error;
    };
    const Case cases[] = {
        {false, 1, 0, "18 pin PIC", "Output3", "high Output3\n", 0},
        {false, 0, 0, "18 pin PIC", "Output0", "low Output0\n", 0},
        {false, 1, 1, "18 pin PIC", "Output0", "switch on Output0\n", 0},
        {false, 0, 1, "18 pin PIC", "Output1", "switch off Output1\n", 0},
        {false, 2, 0, "18 pin PIC", "Output2", "toggle Output2\n", 0},
        {false, 2, 1, "18 pin PIC", "Output2", "toggle Output2\n", 0},
        {false, 1, 0, "18 pin PIC", "Lamp", "high Lamp\n", 709},
        {true, 1, 0, "18 pin PIC", "Output1", "high Output1\n", 0},
        {true, 2, 0, "18 pin PIC", "5", "let pins = %00000101\n", 0},
        {true, 2, 0, "Generic", "5", "let pins = %0000000000000101\n", 0},
        // The STAMP default has four outputs: the pattern moves up by four.
        {true, 2, 0, "STAMP", "5", "let pins = %01010000\n", 0},
        {true, 2, 0, "18 pin PIC", "count", "let pins = count\n", 0},
        {true, 2, 1, "STAMP1", "count", "let pins = count * 1\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        design->chipPackage = c.chipClass;
        Language(c.language);
        auto* out = Block(new CFlowOutput);
        if (c.legacy) out->UseLegacyForm();
        out->action = c.action;
        // The legacy form takes its value from valueText for the third action. Its other actions
        // name a single pin, as the new form does.
        if (c.legacy && c.action == 2) out->valueText = c.pinOrValue;
        else out->pinName = c.pinOrValue;
        // Starts at -1 so that a case expecting 0 fails unless GetBasicLines really sets the code.
        int error = -1;
        EXPECT_EQ(out->GetBasicLines(error, head), c.line);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(FlowOutputMotorTest, OutputDeclarations) {
    auto* out = Block(new CFlowOutput);
    out->pinName = "Output2";
    int kind = -1;
    // Language 0 needs a declaration for the pin, and kind 3 goes with it. In language 1 with a
    // chip in place Output2 is known by name, so the text is empty and the kind 0.
    Language(0);
    EXPECT_EQ(out->GetBasicDeclarations(kind, head), "Output2 = 2");
    EXPECT_EQ(kind, 3);
    PlaceChip("PIC16F84");
    Language(1);
    EXPECT_EQ(out->GetBasicDeclarations(kind, head), "");
    EXPECT_EQ(kind, 0);
    out->pinName = "Output9";  // no such output: the number says so
    EXPECT_EQ(out->GetBasicDeclarations(kind, head), "Output9 = 50");
    EXPECT_EQ(kind, 3);

    // The legacy form counts pins from the first output.
    auto* old = Block(new CFlowOutput);
    old->UseLegacyForm();
    old->pinName = "Output3";
    Language(0);
    // The offset is asked from the head instead of being written as a number, so the check follows
    // whatever chip is placed: pin 3 is expected as 3 minus the offset.
    const int offset = head->GetOutputPinOffset();
    EXPECT_EQ(old->GetBasicDeclarations(kind, head), "Output3 = " + std::to_string(3 - offset));
    EXPECT_EQ(kind, 3);
    old->action = kOutputThird;
    old->valueText = "count";
    EXPECT_EQ(old->GetBasicDeclarations(kind, head), "count = ");
    EXPECT_EQ(kind, 0);
}

// A legacy and a plain block are saved in one file, so the test also shows that the marker applies
// to its own block and does not spill over to the next one read.
TEST_F(FlowOutputMotorTest, TheLegacyMarkerRoundTrip) {
    auto* out = Block(new CFlowOutput);
    out->UseLegacyForm();
    out->action = kOutputThird;
    out->valueText = "12";
    auto* plain = Block(new CFlowOutput);
    plain->action = kOutputOff;
    const std::vector<uint8_t> bytes = SaveDesignToBytes(*design);
    const std::string marker = kLegacyOutputMarker;
    // Looks for the marker in the raw bytes. The load below would not tell whether the form had
    // been stored by the marker or in some other way.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end()), bytes.end());
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    auto* first = Find<CFlowOutput>(*loaded, 0);
    auto* second = Find<CFlowOutput>(*loaded, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->IsLegacyForm());
    EXPECT_EQ(first->legacyNames[3], "Output 3");
    EXPECT_EQ(first->valueText, "12");
    // The page must follow the restored form; otherwise a loaded legacy block would open with the
    // controls of the new form.
    EXPECT_EQ(first->propertyPageId, kFlowOutputLegacyPage);
    EXPECT_FALSE(second->IsLegacyForm());
    EXPECT_EQ(second->action, kOutputOff);
}

// The output block of files that store no value text.
class COldOutput : public CFlowOutput {
public:
    // Reports the class as CFlowOutput, so the archive names that class and reading creates the
    // real block with its own Serialize, not this writer.
    const CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(CFlowOutput); }
    bool withValue = false;
    // Calls the CFlowObject part directly and skips CFlowOutput::Serialize, which would write the
    // current layout. The order of the fields is the file format: moving one would shift what the
    // reader takes for each later field.
    void Serialize(CArchive& ar) override {
        CFlowObject::Serialize(ar);
        ar << action << outputNames << pinName << legacyIndex;
        for (const std::string& s : legacyNames) ar << s;
        ar << valueIsText;
        if (withValue) ar << valueText;
    }
};

// Action 2 means the legacy pattern in files up to 0x20BC and toggle in 0x20BE, so the version
// decides between the two readings. Actions 0 and 1 load in the new form in the cases given.
TEST_F(FlowOutputMotorTest, OlderFilesChooseTheFormByTheirAction) {
    struct Case {
        uint16_t version;
        bool withValue;
        int action;
        bool legacy;
        const char* valueText;
    };
    const Case cases[] = {
        {0x20B5, false, 2, true, "x"},
        {0x20B5, false, 1, false, "x"},
        {0x20B1, false, 0, false, "x"},
        {0x20BC, true, 2, true, "7"},
        {0x20BE, true, 2, false, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version << " action " << c.action);
        COldOutput old;
        old.withValue = c.withValue;
        old.action = c.action;
        // Set in every case but written only when withValue is on. A loaded "x" therefore proves
        // that the block fell back to its default, and a "7" that the text came from the file.
        old.valueText = "7";
        std::unique_ptr<CObject> read = ReadBackObject(old, c.version);
        auto* loaded = dynamic_cast<CFlowOutput*>(read.get());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->IsLegacyForm(), c.legacy);
        EXPECT_EQ(loaded->valueText, c.valueText);
        EXPECT_EQ(loaded->valueEdit, c.valueText);
    }
}

TEST_F(FlowOutputMotorTest, ThePagesOfBothForms) {
    auto* out = Block(new CFlowOutput);
    out->CreateDefaultChildren();
    FakePropertyPage page;
    // The controls have to be on the page before InitPropertyPage, which fills their item lists.
    for (int id : {kOutputActionCombo, kOutputPinCombo}) page.AddControl(id);
    out->InitPropertyPage(&page);
    EXPECT_EQ(page.controls[kOutputActionCombo].items.size(), 3u);
    EXPECT_EQ(page.controls[kOutputActionCombo].selection, 0);
    EXPECT_EQ(page.controls[kOutputPinCombo].items.size(), 4u);
    // From here the exchange runs from the page to the block. The trailing blank of "Toggle " is
    // part of the item's text, and the caption must still come out with a single blank.
    page.saving = true;
    page.text[kOutputActionCombo] = "Toggle ";
    page.text[kOutputPinCombo] = "Output2";
    out->DoPropertyExchange(page);
    EXPECT_EQ(out->action, kOutputThird);
    EXPECT_EQ(out->caption, "Toggle Output2");
    EXPECT_EQ(out->legacyIndex, 4);

    auto* old = Block(new CFlowOutput);
    old->CreateDefaultChildren();
    old->UseLegacyForm();
    FakePropertyPage legacy;
    for (int id : {kOutputActionCombo, kOutputPinCombo, kOutputValueBox, kOutputSingleRadio, kOutputAllRadio})
        legacy.AddControl(id);
    old->InitPropertyPage(&legacy);
    EXPECT_EQ(legacy.controls[kOutputActionCombo].items.size(), 2u);
    legacy.saving = true;
    // The radio for all outputs is enough to select the third action, since no action text is set
    // on this page. The caption is then built from the value and not from a pin.
    legacy.controls[kOutputAllRadio].check = 1;
    legacy.text[kOutputValueBox] = "count";
    old->DoPropertyExchange(legacy);
    EXPECT_EQ(old->action, kOutputThird);
    EXPECT_EQ(old->valueText, "count");
    EXPECT_EQ(old->caption, "Outputs = count");
}

TEST_F(FlowOutputMotorTest, MotorSlotsLabelsAndPins) {
    auto* motor = Block(new CFlowMotor);
    EXPECT_EQ(motor->text, "Motor A Forwards");
    EXPECT_EQ(motor->caption, "Motor A (Output 0) Forwards");
    // Without a chip: three names, two motors.
    EXPECT_EQ(motor->GetOutputNames(), "Output2\nOutput1\nOutput0");
    EXPECT_FLOAT_EQ(motor->motorCount, 2.0f);
    motor->BuildMotorLabelList();
    EXPECT_EQ(motor->motorLabels, "Motor A\nMotor B");

    // The chip has eight outputs but seven names are offered, because a motor takes the named
    // output and the one after it. The last output cannot start a pair.
    KX_CHIP::CChip* chip = PlaceChip("PIC16F84");
    EXPECT_EQ(motor->GetOutputNames(), "Output0\nOutput1\nOutput2\nOutput3\nOutput4\nOutput5\nOutput6");
    EXPECT_FLOAT_EQ(motor->motorCount, 4.0f);
    motor->BuildMotorLabelList();
    EXPECT_EQ(motor->motorLabels, "Motor A\nMotor B\nMotor C\nMotor D");
    // The labels run against the output numbers: with four motors "Motor A" takes the highest
    // pair, starting at Output6, and each further letter starts two outputs lower, down to Output0
    // for "Motor D".
    const std::pair<const char*, const char*> labels[] = {
        {"Motor A", "Output6"}, {"Motor B", "Output4"}, {"Motor C", "Output2"}, {"Motor D", "Output0"}};
    for (const auto& [label, pin] : labels) {
        motor->motorLabel = label;
        motor->ParseOldCaption(1);
        EXPECT_EQ(motor->name, pin) << label;
    }

    motor->name = "Output0";
    // Backwards drives the named output low and its partner high; Forwards is the mirror image.
    // Both outputs are checked each time, since a pair left with both high would be neither
    // direction.
    motor->direction = kMotorBackwards;
    motor->Execute();
    EXPECT_EQ(motor->status, kFlowOk);
    EXPECT_EQ(Port(chip, "Output0"), 0);
    EXPECT_EQ(Port(chip, "Output1"), 255);
    motor->direction = kMotorForwards;
    motor->Execute();
    EXPECT_EQ(Port(chip, "Output0"), 255);
    EXPECT_EQ(Port(chip, "Output1"), 0);
    motor->name = "Output7";  // the last output has no partner
    motor->Execute();
    EXPECT_EQ(motor->status, kFlowOutputNotFound);
}

// The count is read from a file, so it may hold any float. Huge, negative and NaN values, one past
// eight and a fraction must neither pick a slot nor lengthen the label list. Converting NaN to an
// integer is undefined in C++, so the range has to be checked before any cast.
TEST_F(FlowOutputMotorTest, AMotorCountFromAFileOnlyEverPicksASlot) {
    auto* motor = Block(new CFlowMotor);
    motor->GetOutputNames();
    // Set after GetOutputNames has filled the slots. If a bad count picked a slot, this name would
    // be overwritten.
    motor->name = "Keep";
    for (float count : {1e9f, -1e9f, std::numeric_limits<float>::quiet_NaN(), 9.0f, 0.5f}) {
        SCOPED_TRACE(count);
        motor->motorCount = count;
        motor->ParseOldCaption(1);
        EXPECT_EQ(motor->name, "Keep");
        motor->BuildMotorLabelList();
        // "Motor A" and a line break take eight characters, so eight motors fit in 64.
        EXPECT_LE(motor->motorLabels.size(), 8u * 8u);
    }
}

TEST_F(FlowOutputMotorTest, MotorBasicInBothForms) {
    auto* motor = Block(new CFlowMotor);
    Language(0);
    motor->direction = kMotorStop;
    int error = -1;
    // One motor needs two statements, one for each output of the pair. The second carries its own
    // indent, as the caller sees the two as one text.
    EXPECT_EQ(motor->GetBasicLines(error, head), "low Output0\n            low Output1\n");
    EXPECT_EQ(error, 0);
    motor->direction = kMotorForwards;
    EXPECT_EQ(motor->GetBasicLines(error, head), "high Output0\n            low Output1\n");
    int kind = -1;
    // Two symbols are needed but one text is returned: the declaration of the first pin goes
    // straight into head->declarations, and that of the partner comes back as the result.
    EXPECT_EQ(motor->GetBasicDeclarations(kind, head), "Output1 = 1");
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(head->declarations, "symbol Output0 = 0\n");
    // "Sensor" has no output number, so no partner can be worked out. The lines are still
    // produced, with a filler in place of the partner, and the error code is what tells the caller
    // not to use them.
    motor->name = "Sensor";
    EXPECT_EQ(motor->GetBasicLines(error, head), "high Sensor\n            low INTERNAL - DON'T TRANSLATE\n");
    EXPECT_EQ(error, kBasicMotorLabelNotFound);
    Language(1);
    EXPECT_EQ(motor->GetBasicDeclarations(kind, head), "");
    EXPECT_EQ(kind, 0);

    // The motor statement of the STAMP family.
    PlaceChip("STAMP1");
    struct Case {
        const char* label;
        const char* pin;
        int direction;
        const char* line;
        int error;
    };
    // This statement names the motor and not the pins, so the pins are checked against the label:
    // "Motor A" goes with Output4 and "Motor B" with Output6. Swapping them gives
    // kBasicMotorPinsDiffer, Output5 or Output7 gives kBasicMotorPinsUnusable, and "Motor C" has
    // no statement. A trailing blank in the label does not disturb the match but stays in the
    // line.
    const Case cases[] = {
        {"Motor A", "Output6", kMotorForwards, "forward Motor A\n", kBasicMotorPinsDiffer},
        {"Motor A", "Output4", kMotorBackwards, "backward Motor A\n", 0},
        {"Motor B", "Output4", kMotorStop, "halt Motor B\n", kBasicMotorPinsDiffer},
        {"Motor B", "Output6", kMotorForwards, "forward Motor B\n", 0},
        {"Motor B ", "Output6", kMotorForwards, "forward Motor B \n", 0},
        {"Motor A", "Output5", kMotorForwards, "forward Motor A\n", kBasicMotorPinsUnusable},
        {"Motor C", "Output4", kMotorForwards, "forward Motor C\n", kBasicMotorNoStatement},
        {"Motor A", "Output7", kMotorForwards, "forward Motor A\n", kBasicMotorPinsUnusable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.label << " " << c.pin);
        motor->motorLabel = c.label;
        motor->name = c.pin;
        motor->direction = c.direction;
        EXPECT_EQ(motor->GetBasicLines(error, head), c.line);
        EXPECT_EQ(error, c.error);
    }
    // A pin outside 0-7.
    motor->name = "Nothing";
    motor->GetBasicLines(error, head);
    EXPECT_EQ(error, kBasicMotorLabelNotFound);
}

// The motor block of files that store no name list.
class COldMotor : public CFlowMotor {
public:
    const CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(CFlowMotor); }
    // Leaves out the motor count, the label list and the name slots, so the reader has to supply
    // them for this older version.
    void Serialize(CArchive& ar) override {
        CFlowObject::Serialize(ar);
        ar << legacyPair << direction << directionText << motorLabel;
        for (const std::string& s : legacyPairs) ar << s;
        ar << outputNames;
    }
};

TEST_F(FlowOutputMotorTest, MotorStoredForms) {
    COldMotor old;
    // These two values are set but not written. Finding 8.0 and the default labels after loading
    // shows that they come from the constructor's defaults and that nothing was read out of step.
    old.motorCount = 3.0f;
    old.motorLabels = "changed";
    old.directionText = "Backwards";
    std::unique_ptr<CObject> read = ReadBackObject(old, 0x20B4);
    auto* loaded = dynamic_cast<CFlowMotor*>(read.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->motorCount, 8.0f);
    EXPECT_EQ(loaded->motorLabels, CFlowMotor().motorLabels);
    EXPECT_EQ(loaded->directionText, "Backwards");

    auto* motor = Block(new CFlowMotor);
    // Fills the slots and the count for a design without a chip. Slot 2 is the third of the names
    // Output2, Output1, Output0, hence the "Output0" expected after loading.
    motor->GetOutputNames();
    motor->direction = kMotorBackwards;
    motor->motorLabel = "Motor B";
    std::unique_ptr<CCircuit> again = RoundTrip(*design);
    auto* m = Find<CFlowMotor>(*again);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->motorCount, 2.0f);
    EXPECT_EQ(m->nameSlots[2], "Output0");
    EXPECT_EQ(m->direction, kMotorBackwards);
    EXPECT_EQ(m->motorLabel, "Motor B");
}

}  // namespace
