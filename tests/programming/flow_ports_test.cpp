// The read-input and write-output blocks: what each port type reads from or
// writes to a chip, with and without a chip; the strategies kept across
// type changes and the one stored; captions; BASIC lines and declarations;
// and the pulse-length read timed by a second chip's flowchart.
#include <string>
#include <vector>

#include "../support/core/fake_property_page.h"
#include "core/headless_run.h"
#include "flowchart_fixture.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_output.h"
#include "programming/flowchart/flow_ports.h"
#include "programming/flowchart/flow_start.h"

namespace {

using namespace flowchart_test;
using KX_CHIP::CChip;

class FlowPortsTest : public HeadedFlowchartTest {
protected:
    // Passes a null start block, so the lines have to be made without help from that argument.
    static std::string Lines(CFlowObject& block, int& error) { return block.GetBasicLines(error, nullptr); }
};

TEST_F(FlowPortsTest, DigitalReadSumsTheHighInputsByPinNumber) {
    CFlowReadInput* read = Block(new CFlowReadInput);
    EXPECT_EQ(read->caption, "Read : x = pins");
    read->Execute();  // no chip
    EXPECT_EQ(read->status, kFlowNoMicrocontroller);

    CChip* chip = PlaceChip("PIC16F84");
    struct Case {
        std::vector<const char*> high;
        int range;
        int stored;
        int status;
    };
    // An input counts as the power of two of its number: Input0 and Input3 give 1 + 8 = 9, and
    // inputs 1 to 3 give 2 + 4 + 8 = 14.
    const Case cases[] = {
        {{}, 255, 0, kFlowOk},
        {{"Input0", "Input3"}, 255, 9, kFlowOk},
        {{"Input1", "Input2", "Input3"}, 255, 14, kFlowOk},
        // Above the variable range: reported, and stored all the same.
        {{"Input0", "Input3"}, 5, 9, kFlowVariableOutOfRange},
    };
    for (const Case& c : cases) {
        // The same chip serves all the cases, so the inputs raised by the previous one must be
        // cleared first.
        for (const char* in : {"Input0", "Input1", "Input2", "Input3"}) chip->GetModel()->SetPortValue(in, 0);
        for (const char* in : c.high) chip->GetModel()->SetPortValue(in, 255);
        design->chipSettingFirst = c.range;
        read->Execute();
        EXPECT_EQ(read->status, c.status) << c.stored;
        EXPECT_EQ(head->FindVariableValue("x"), c.stored);
    }
    EXPECT_EQ(head->GetVariableCount(), 1);  // added once, not on every read
}

TEST_F(FlowPortsTest, AnalogReadTakesThePortValueOrReportsWhyNot) {
    CFlowReadInput* read = Block(new CFlowReadInput);
    read->SelectStrategy(kReadAnalog);
    // Without a chip the read stores 0 and goes on.
    head->AddVariable("x");
    // The 77 makes the stored 0 visible. Unlike the digital read, which stops with
    // kFlowNoMicrocontroller, the analog read without a chip succeeds.
    head->SetVariable("x", 77);
    read->Execute();
    EXPECT_EQ(read->status, kFlowOk);
    EXPECT_EQ(head->FindVariableValue("x"), 0);

    CChip* chip = PlaceChip("PICAXE28");
    chip->GetModel()->SetPortValue("a_Input1", 120);
    chip->GetModel()->SetPortValue("Input2", 255);
    struct Case {
        const char* port;
        int range;
        int status;
        int stored;  // -2: unchanged
    };
    // With a range of 100 the value 120 is reported and not stored, whereas the digital read
    // stores a value that is out of range. A digital port and an unknown port have separate codes,
    // so the user can tell the wrong type from a wrong name.
    const Case cases[] = {
        {"a_Input1", 255, kFlowOk, 120},
        {"a_Input1", 100, kFlowVariableOutOfRange, -2},
        {"Input2", 255, kFlowPortIsDigital, -2},
        {"Lamp", 255, kFlowInputNotFound, -2},
    };
    for (const Case& c : cases) {
        // A fresh 5 before each read tells an untouched variable from one that was set to 0 or
        // kept from the case before.
        head->SetVariable("x", 5);
        design->chipSettingFirst = c.range;
        // The port is set through the page, as the user picks it.
        FakePropertyPage page;
        page.AddControl(kReadInputPinCombo, c.port);
        page.AddControl(kReadInputVariableBox, "x");
        page.saving = true;
        read->DoPropertyExchange(page);
        EXPECT_EQ(read->caption, std::string("Read : x = ") + c.port);
        read->Execute();
        EXPECT_EQ(read->status, c.status) << c.port;
        EXPECT_EQ(head->FindVariableValue("x"), c.stored == -2 ? 5 : c.stored) << c.port;
    }
}

TEST_F(FlowPortsTest, MemoryReadUsesTheLowByteOfTheAddressAndTheChipsSize) {
    CFlowReadInput* read = Block(new CFlowReadInput);
    read->SelectStrategy(kReadMemory);
    read->Execute();
    EXPECT_EQ(read->status, kFlowNoMicrocontroller);
    CChip* big = PlaceChip("PIC16F84");  // 256 bytes
    // These two bytes are the targets: address 44 is reached directly and also as 300, since 300 -
    // 256 = 44, and address 200 is reached through a variable.
    big->WriteMemory(44, 77);
    big->WriteMemory(200, 9);
    FakePropertyPage page;
    page.AddControl(kReadInputAddressBox);
    page.AddControl(kReadInputVariableBox, "v");
    page.saving = true;
    struct Case {
        const char* address;
        int stored;
    };
    head->AddVariable("adr");
    head->SetVariable("adr", 200);
    head->AddVariable("far");
    head->SetVariable("far", 300);
    // The page keeps a typed address within the memory; a variable may
    // hold any.
    for (const Case& c : {Case{"far", 77}, Case{"44", 77}, Case{"adr", 9}, Case{"45", 0}, Case{"9999", 0}}) {
        page.text[kReadInputAddressBox] = c.address;
        read->DoPropertyExchange(page);
        read->Execute();
        EXPECT_EQ(read->status, kFlowOk) << c.address;
        EXPECT_EQ(head->FindVariableValue("v"), c.stored) << c.address;
    }
    EXPECT_EQ(read->caption, "Read : v = memory");
    // The shown text is cut to the caption box, with "..".
    EXPECT_EQ(read->text, "Read : v =..");
    // A smaller chip: beyond its 64 bytes every address reads 0.
    big->flowchartName = "elsewhere";
    // The large chip was first given another flowchart name. Chips are tied to a flowchart by that
    // name, so the read now finds this one.
    CChip* small = PlaceChip("PICAXE28");
    small->WriteMemory(40, 5);
    page.text[kReadInputAddressBox] = "40";
    read->DoPropertyExchange(page);
    read->Execute();
    EXPECT_EQ(head->FindVariableValue("v"), 5);
    page.text[kReadInputAddressBox] = "100";
    read->DoPropertyExchange(page);
    // The variable still held 5 from the read before, so the 0 shows that a read beyond the memory
    // stores a value and does not skip the step.
    read->Execute();
    EXPECT_EQ(head->FindVariableValue("v"), 0);
}

TEST_F(FlowPortsTest, StrategiesAreKeptAcrossTypeChangesAndOnlyTheCurrentOneIsStored) {
    CFlowReadInput* read = Block(new CFlowReadInput);
    FakePropertyPage page;
    for (int id : {kReadInputDigitalRadio, kReadInputAnalogRadio, kReadInputMemoryRadio, kReadInputPulseRadio,
                   kReadInputAddressBox, kReadInputVariableBox})
        page.AddControl(id);
    read->InitPropertyPage(&page);
    // Checks exactly one of the four radio buttons and runs the exchange in the saving direction,
    // as a click on the page would.
    auto choose = [&](int radio) {
        for (int id : {kReadInputDigitalRadio, kReadInputAnalogRadio, kReadInputMemoryRadio, kReadInputPulseRadio})
            page.controls[id].check = id == radio;
        page.saving = true;
        read->DoPropertyExchange(page);
    };
    choose(kReadInputMemoryRadio);
    EXPECT_EQ(read->GetPortType(), kReadMemory);
    // The memory controls show, the trigger's do not.
    EXPECT_TRUE(page.controls[kReadInputAddressBox].shown);
    EXPECT_FALSE(page.controls[kReadInputTriggerLabel].shown);
    // No chip is placed in this test, so the 300 is kept as typed and can be followed through the
    // BASIC line.
    page.text[kReadInputAddressBox] = "300";
    page.text[kReadInputVariableBox] = "level";
    read->DoPropertyExchange(page);
    int error = 0;
    EXPECT_EQ(Lines(*read, error), "read 300,level\n");
    choose(kReadInputDigitalRadio);
    // The digital strategy still has its own variable x. The name "level" belongs to the memory
    // strategy and must not leak into the others.
    EXPECT_EQ(read->caption, "Read : x = pins");
    choose(kReadInputMemoryRadio);
    EXPECT_EQ(Lines(*read, error), "read 300,level\n");

    // Stored as memory; a loaded block's digital strategy starts anew.
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    auto* back = Find<CFlowReadInput>(*loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPortType(), kReadMemory);
    EXPECT_EQ(back->GetBasicLines(error, nullptr), "read 300,level\n");
    // The loaded block had memory as its type, so its digital strategy was not in the file and
    // starts with the default variable.
    back->SelectStrategy(kReadDigital);
    EXPECT_EQ(back->Strategy()->varName, "x");
    // Stored as digital: nothing of the memory strategy travels.
    choose(kReadInputDigitalRadio);
    loaded = RoundTrip(*design);
    back = Find<CFlowReadInput>(*loaded);
    EXPECT_EQ(back->GetPortType(), kReadDigital);
    back->SelectStrategy(kReadMemory);
    // Address 0 and variable x are the defaults. If "read 300,level" came back here, the file
    // would have carried a strategy that was not current.
    EXPECT_EQ(back->GetBasicLines(error, nullptr), "read 0,x\n");
    // A type outside 0-3 changes nothing.
    back->SelectStrategy(7);
    EXPECT_EQ(back->GetPortType(), kReadMemory);
}

TEST_F(FlowPortsTest, ReadInputBasicLinesAndDeclarations) {
    struct Case {
        int type;
        const char* chip;      // empty: the design's class, no chip
        const char* port;      // analog or pulse port
        int language;
        const char* var;
        const char* line;
        int error;
        const char* declaration;
        int kind;
    };
    // The kind tells the caller how to treat the declared text: 1 with a variable name, 3 with a
    // pin symbol and 0 with nothing to declare. The pulse read needs its pin symbol in language 0
    // but not in language 1. The analog channel is the digit that ends the port name, so
    // "a_Input2" gives 2.
    const Case cases[] = {
        {kReadDigital, "PIC16F84", "", 0, "x", "let x = pins\n", 0, "x", 1},
        {kReadDigital, "STAMP1", "", 0, "x", "let x = pins &/ dirs\n", 0, "x", 1},
        {kReadDigital, "PICAXE08", "", 0, "b", "let b = pins &/ dirs\n", 0, "b", 1},
        // A name with a blank is written as x; the block keeps its name.
        {kReadDigital, "PIC16F84", "", 0, "my var", "let x = pins\n", 0, "x", 1},
        {kReadAnalog, "PICAXE28", "a_Input2", 0, "x", "readADC 2, x\n", 0, "x", 1},
        {kReadAnalog, "STAMP1", "a_Input2", 0, "x", "readADC 2, x\n", 0, "x", 1},
        {kReadAnalog, "", "a_Input2", 0, "x", "readADC 2, x\n", 1013, "x", 1},  // "18 pin PIC"
        // No such port: the label's last character is the channel.
        {kReadAnalog, "PICAXE28", "Light3", 0, "x", "readADC 3, x\n", 0, "x", 1},
        {kReadPulse, "PIC16F84", "Input3", 0, "t", "pulsin Input3,1,t\n", 0, "Input3 = pin3", 3},
        {kReadPulse, "PIC16F84", "Input3", 1, "t", "pulsin Input3,1,t\n", 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Restored for each case, because the case without a chip is judged by this class and gets
        // code 1013 from it.
        design->chipPackage = "18 pin PIC";
        Language(c.language);
        // The chip goes in before the block, so the page exchange below already finds the ports to
        // choose from.
        CChip* chip = *c.chip ? PlaceChip(c.chip) : nullptr;
        CFlowReadInput* read = Block(new CFlowReadInput);
        read->SelectStrategy(c.type);
        read->Strategy()->varName = c.var;
        FakePropertyPage page;
        page.AddControl(kReadInputPinCombo, c.port);
        page.saving = true;
        if (*c.port) read->DoPropertyExchange(page);
        int error = -1;
        EXPECT_EQ(Lines(*read, error), c.line);
        EXPECT_EQ(error, c.error);
        int kind = -1;
        EXPECT_EQ(read->GetBasicDeclarations(kind, nullptr), c.declaration);
        EXPECT_EQ(kind, c.kind);
        // The replacement of "my var" by x concerns the written text only; generating code must
        // not rename the user's variable.
        EXPECT_EQ(read->Strategy()->varName, c.var);
        // Generating declares nothing in the running flowchart.
        EXPECT_EQ(head->GetVariableCount(), 0);
        // The design has to let go of the block before it is deleted, or it would keep a dangling
        // pointer. The chip goes too, so that the next case does not find it.
        design->RemoveChild(read);
        delete read;
        if (chip) {
            design->RemoveChild(chip);
            delete chip;
        }
    }
    // The trigger edge: a negative one writes 0.
    PlaceChip("PIC16F84");
    CFlowReadInput* read = Block(new CFlowReadInput);
    read->SelectStrategy(kReadPulse);
    FakePropertyPage page;
    page.AddControl(kReadInputPinCombo, "Input2");
    page.AddControl(kReadInputPositiveRadio);
    page.AddControl(kReadInputNegativeRadio);
    // The negative radio turns the second argument of pulsin into 0; the positive edge in the
    // table above gave 1.
    page.controls[kReadInputNegativeRadio].check = 1;
    page.saving = true;
    read->DoPropertyExchange(page);
    int error = 0;
    EXPECT_EQ(Lines(*read, error), "pulsin Input2,0,x\n");
    EXPECT_EQ(read->caption, "Read : x = pulse length");
    EXPECT_EQ(read->GetFeatureFlags(), kFeaturePulseIn);
}

TEST_F(FlowPortsTest, WriteOutputActsOnTheChipWithItsThreeStrategies) {
    CFlowWriteOutput* write = Block(new CFlowWriteOutput);
    EXPECT_EQ(write->caption, "Write: pins = x");
    CChip* chip = PlaceChip("PIC16F84");
    auto port = [&](const char* name) { return chip->GetPortValueByName(name); };
    // A variable without a value stops the block.
    write->Execute();
    // The default value text is x, and no such variable exists yet. The block must report this
    // instead of writing a zero pattern.
    EXPECT_EQ(write->status, kFlowVariableWithoutValue);
    // A number needs no variable: 12 is 8 + 4, so outputs 2 and 3 go on and the other six go off.
    write->Strategy()->valueText = "12";
    write->Execute();
    EXPECT_EQ(write->status, kFlowOk);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(port(("Output" + std::to_string(k)).c_str()), k == 2 || k == 3 ? 255 : 0) << k;
    head->AddVariable("x");
    // The value 5 is 4 + 1. Output3 was on from the pattern before, so its 0 shows that outputs
    // missing from the new pattern are switched off.
    head->SetVariable("x", 5);
    write->Strategy()->valueText = "x";
    write->Execute();
    EXPECT_EQ(port("Output0"), 255);
    EXPECT_EQ(port("Output2"), 255);
    EXPECT_EQ(port("Output3"), 0);

    // Memory, a variable's value: address 260 is address 4.
    write->SelectStrategy(kWriteMemory);
    head->AddVariable("spot");
    head->SetVariable("spot", 260);
    FakePropertyPage page;
    page.AddControl(kWriteOutputAddressBox, "spot");
    page.AddControl(kWriteOutputValueBox, "x");
    // The check box is added but left unchecked, so x is taken as a variable and its value is
    // written as one byte, not the letter as a sequence.
    page.AddControl(kWriteOutputSequenceCheck);
    page.saving = true;
    write->DoPropertyExchange(page);
    EXPECT_EQ(write->caption, "Write: memory = x");
    write->Execute();
    EXPECT_EQ(write->status, kFlowOk);
    EXPECT_EQ(chip->ReadMemory(4), 5);

    // Pulse: on in the trigger step, off at the end.
    write->SelectStrategy(kWritePulse);
    FakePropertyPage pulsePage;
    pulsePage.AddControl(kWriteOutputPinCombo, "Output6");
    pulsePage.AddControl(kWriteOutputValueBox, "x");
    pulsePage.saving = true;
    write->DoPropertyExchange(pulsePage);
    write->Execute();
    EXPECT_EQ(write->status, kFlowOk);
    EXPECT_EQ(port("Output6"), 255);
    // Execute only raises the output. The pulse ends in OnFinish, so a block that is started must
    // also be finished or the output stays high.
    write->OnFinish();
    EXPECT_EQ(port("Output6"), 0);
    pulsePage.text[kWriteOutputPinCombo] = "Output9";
    write->DoPropertyExchange(pulsePage);
    write->Execute();
    EXPECT_EQ(write->status, kFlowPortIsAnalog);

    // Without a head: a variable's value cannot be had (digital), and
    // there is no chip (memory, pulse).
    write->SetStart(nullptr);
    // The order of the checks differs by strategy: the digital one needs the head for the value of
    // x before it looks for a chip, while memory and pulse ask for the chip first. The digital
    // strategy still holds the x set earlier, since changing the type keeps it.
    for (auto [type, status] : {std::pair{kWriteDigital, kFlowVariableWithoutValue},
                                std::pair{kWriteMemory, kFlowNoMicrocontroller},
                                std::pair{kWritePulse, kFlowNoMicrocontroller}}) {
        write->SelectStrategy(type);
        write->Execute();
        EXPECT_EQ(write->status, status) << type;
    }
}

// The property bar goes when another part is selected, and a new bar
// exchanges its boxes before it hands itself to the block: the block keeps
// no pointer to a page that went (the sanitizer build reports the read of
// the freed one).
TEST_F(FlowPortsTest, AClosedPageIsNotReachedByTheNextPagesExchange) {
    PlaceChip("PIC16F84");
    CFlowWriteOutput* write = Block(new CFlowWriteOutput);
    write->SelectStrategy(kWriteDigital);
    auto first = std::make_unique<FakePropertyPage>();
    write->InitPropertyPage(first.get());
    // InitPropertyPage stores a plain pointer to the page without owning it, so the block depends
    // on being told when the page closes.
    ASSERT_EQ(write->pageWindow, first.get());
    // Must come before the page is freed: this call clears pageWindow. Without it the exchange
    // below would go through a pointer to freed memory.
    write->OnPropertyPageClosed(0);
    first.reset();
    EXPECT_EQ(write->pageWindow, nullptr);

    FakePropertyPage next;
    next.AddControl(kWriteOutputValueBox);
    next.AddControl(kWriteOutputValueLabel);
    // At this point pageWindow is null, as the new page has not been handed over yet. The exchange
    // has to work with the page it is given.
    write->DoPropertyExchange(next);
    EXPECT_FALSE(next.text[kWriteOutputValueBox].empty()) << "the value box shows the block's value";
    write->InitPropertyPage(&next);
    EXPECT_EQ(write->pageWindow, &next);
}

TEST_F(FlowPortsTest, SequencesAreWrittenWholeOrNotAtAll) {
    CChip* chip = PlaceChip("PIC16F84");  // 256 bytes
    CFlowWriteOutput* write = Block(new CFlowWriteOutput);
    write->SelectStrategy(kWriteMemory);
    FakePropertyPage page;
    write->InitPropertyPage(&page);
    page.AddControl(kWriteOutputAddressBox);
    page.AddControl(kWriteOutputValueBox);
    page.AddControl(kWriteOutputSequenceCheck);
    // With this box checked the value is taken as text or as a list of byte numbers, even where it
    // would pass for a variable name.
    page.controls[kWriteOutputSequenceCheck].check = 1;
    page.saving = true;
    // Builds a list of 401 sevens, more than the chip's 256 bytes, to test a sequence that could
    // not fit at any address.
    std::string many = "(";
    for (int k = 0; k < 400; ++k) many += "7,";
    many += "7)";
    struct Case {
        const char* address;
        std::string data;
        std::string expected;  // the bytes at the address afterwards
    };
    // The start addresses lie far enough apart that one case does not overwrite the bytes another
    // one reads. From 250 eight bytes would end at 258, beyond the 256 of the chip, and not even
    // the six that fit may be written. The list form allows blanks around the numbers and a
    // surplus closing bracket.
    const Case cases[] = {
        {"10", "7up", "7up"},
        // Texts that read as names are sequences too.
        {"20", "hello", "hello"},
        {"30", "(72,105,0,33)", "Hi"},
        {"40", "( 65 , 66 ))", "AB"},
        // Reaching the memory's end: nothing is written.
        {"250", "abcdefgh", std::string(8, '\0')},
        {"0", many, std::string(8, '\0')},
        {"60", "", std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.substr(0, 20));
        page.text[kWriteOutputAddressBox] = c.address;
        page.text[kWriteOutputValueBox] = c.data;
        write->DoPropertyExchange(page);
        write->Execute();
        // A sequence that does not fit is dropped without an error, so the status cannot be used
        // to find out whether anything was written.
        EXPECT_EQ(write->status, kFlowOk);
        const int at = std::stoi(c.address);
        std::string got;
        // Reads as many bytes as the case expects, so whatever follows them in the memory is not
        // compared.
        for (size_t i = 0; i < c.expected.size(); ++i) got.push_back(static_cast<char>(chip->ReadMemory(at + static_cast<int>(i))));
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(page.text[kWriteOutputValueLabel], "Sequence");
    // The second argument limits the number of bytes: five numbers come in and three are kept.
    EXPECT_EQ(DecodeNumberSequence("(1,2,3,4,5)", 3), std::string("\1\2\3"));
}

TEST_F(FlowPortsTest, WriteOutputBasicLines) {
    struct Case {
        int type;
        const char* chip;
        const char* value;
        const char* address;
        bool sequence;
        const char* programmer;
        const char* line;
    };
    // A chip with fewer than eight outputs has them at the top of the pattern. On the STAMP1 12
    // moves up by four places, 12 * 16 = 192, and on the PICAXE08 3 moves up by six, 3 * 64 = 192,
    // so both give 11000000. A variable cannot be shifted beforehand, hence "lamps * 16" in the
    // program itself. The programmer setting decides whether an EEPROM list stands in brackets.
    const Case cases[] = {
        {kWriteDigital, "STAMP1", "12", "", false, "", "let pins = %11000000\n"},   // four outputs
        {kWriteDigital, "PICAXE08", "3", "", false, "", "let pins = %11000000\n"},  // two outputs
        {kWriteDigital, "PIC16F84", "12", "", false, "", "let pins = %00001100\n"},
        {kWriteDigital, "STAMP1", "lamps", "", false, "", "let pins = lamps * 16\n"},
        {kWriteDigital, "PIC16F84", "lamps", "", false, "", "let pins = lamps\n"},
        {kWriteMemory, "PIC16F84", "x", "7", false, "", "write 7,x\n"},
        {kWriteMemory, "PIC16F84", "x", "where", false, "", "write where,x\n"},
        {kWriteMemory, "PIC16F84", "hello", "5", true, "", "EEPROM 5,(\"hello\")\n"},
        {kWriteMemory, "PIC16F84", "hello", "5", true, "MadLab PICLAB", "EEPROM 5,\"hello\"\n"},
        {kWriteMemory, "PIC16F84", "(1,2,3)", "5", true, "", "EEPROM 5,(1,2,3)\n"},
        {kWriteMemory, "PIC16F84", "((1,2,3))", "5", true, "MadLab PICLAB", "EEPROM 5,1,2,3\n"},
        {kWriteMemory, "PIC16F84", "", "5", true, "", "EEPROM 5,(\"\")\n"},
        {kWritePulse, "PIC16F84", "150", "", false, "", "pulsout Output0,150\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        design->programmer = c.programmer;
        CChip* chip = PlaceChip(c.chip);
        CFlowWriteOutput* write = Block(new CFlowWriteOutput);
        write->SelectStrategy(c.type);
        write->Strategy()->valueText = c.value;
        // The address and the sequence flag are set through the page here, while the digital and
        // pulse cases get by with the value text alone.
        if (c.type == kWriteMemory) {
            FakePropertyPage page;
            page.AddControl(kWriteOutputAddressBox, c.address);
            page.AddControl(kWriteOutputValueBox, c.value);
            page.AddControl(kWriteOutputSequenceCheck);
            page.controls[kWriteOutputSequenceCheck].check = c.sequence;
            page.saving = true;
            write->DoPropertyExchange(page);
        }
        int error = -1;
        EXPECT_EQ(Lines(*write, error), c.line);
        EXPECT_EQ(error, 0);
        // Block and chip are removed for each case, because the next one may place another chip
        // type and must not find the old one.
        design->RemoveChild(write);
        delete write;
        design->RemoveChild(chip);
        delete chip;
    }
}

TEST_F(FlowPortsTest, WriteOutputDeclaresOnlyThePulsePin) {
    CChip* chip = PlaceChip("STAMP1");
    CFlowWriteOutput* write = Block(new CFlowWriteOutput);
    int kind = -1;
    // A new write block is digital and writes to the pins as a whole, so there is no pin name to
    // declare.
    EXPECT_EQ(write->GetBasicDeclarations(kind, nullptr), "");
    EXPECT_EQ(kind, 0);
    write->SelectStrategy(kWritePulse);
    FakePropertyPage page;
    page.AddControl(kWriteOutputPinCombo, "Output5");
    page.saving = true;
    write->DoPropertyExchange(page);
    Language(0);
    // The STAMP1 in its own language numbers its pins as they are.
    EXPECT_EQ(write->GetBasicDeclarations(kind, nullptr), "Output5 = 5");
    EXPECT_EQ(kind, 3);
    Language(1);
    EXPECT_EQ(write->GetBasicDeclarations(kind, nullptr), "");
    EXPECT_EQ(kind, 0);
    // A renamed port is no longer a name that language 1 knows, so it needs a declaration where
    // "Output5" needed none. The new name must also be picked on the page, as the block refers to
    // its port by name.
    chip->GetModel()->RenamePort("Output5", "Horn");
    page.text[kWriteOutputPinCombo] = "Horn";
    write->DoPropertyExchange(page);
    EXPECT_EQ(write->GetBasicDeclarations(kind, nullptr), "Horn = " + std::to_string(5 - head->GetOutputPinOffset()));
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(write->GetFeatureFlags(), kFeaturePulseOut);
}

TEST_F(FlowPortsTest, StoredFormsOfEveryStrategyComeBack) {
    CFlowWriteOutput* write = Block(new CFlowWriteOutput);
    // The two blocks use types that differ from the default, with settings that differ too: a
    // variable as address, a sequence, a negative edge and a variable of its own. A field lost on
    // the way would show in the lines below.
    write->SelectStrategy(kWriteMemory);
    FakePropertyPage page;
    page.AddControl(kWriteOutputAddressBox, "spot");
    page.AddControl(kWriteOutputValueBox, "(1,2)");
    page.AddControl(kWriteOutputSequenceCheck);
    page.controls[kWriteOutputSequenceCheck].check = 1;
    page.saving = true;
    write->DoPropertyExchange(page);
    CFlowReadInput* read = Block(new CFlowReadInput);
    read->SelectStrategy(kReadPulse);
    FakePropertyPage readPage;
    readPage.AddControl(kReadInputPinCombo, "Input6");
    readPage.AddControl(kReadInputNegativeRadio);
    readPage.controls[kReadInputNegativeRadio].check = 1;
    readPage.AddControl(kReadInputVariableBox, "width");
    readPage.saving = true;
    read->DoPropertyExchange(readPage);

    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    auto* w = Find<CFlowWriteOutput>(*loaded);
    auto* r = Find<CFlowReadInput>(*loaded);
    ASSERT_TRUE(w && r);
    int error = 0;
    // The type is checked first, because the lines depend on the right strategy having been
    // created before its fields were read.
    EXPECT_EQ(w->GetPortType(), kWriteMemory);
    // The generated line stands in for a comparison of fields: it shows the address, the sequence
    // flag and the data at once.
    EXPECT_EQ(w->GetBasicLines(error, nullptr), "EEPROM spot,(1,2)\n");
    EXPECT_EQ(r->GetBasicLines(error, nullptr), "pulsin Input6,0,width\n");
    EXPECT_EQ(r->caption, "Read : width = pulse length");
}

// The pulse on the first chip's input comes from a second chip, whose
// flowchart switches an output on, waits and switches it off again.
TEST_F(FlowPortsTest, APulseLengthIsMeasuredOnTheChipAndStoredWhenItEnds) {
    const double rate = 100.0;
    design->sampleRate = rate;
    design->SetLogicFamily(kLogic74HC, 5.0, false);
    // Two flowcharts share the design, side by side. The left one measures and the right one
    // drives, so the pulse has to travel through the circuit between their chips.
    FlowchartLayout left(*design);
    CFlowStart* reader = left.Head(new CFlowStart, CPoint(120, 100));
    auto* read = left.Next(new CFlowReadInput);
    read->SelectStrategy(kReadPulse);
    auto* stop = left.Next(new CFlowStop);
    FlowchartLayout right(*design);
    CFlowStart* driver = right.Head(new CFlowStart, CPoint(420, 100));
    // A new output block already means "Switch on Output0", so this one needs no settings; the
    // later one differs by its action alone.
    auto* on = right.Next(new CFlowOutput);
    auto* hold = right.Next(new CFlowWait);
    hold->value.SetMantissa(0.3, 4);
    auto* off = right.Next(new CFlowOutput);
    off->action = kOutputOff;
    right.Next(new CFlowStop);
    // Places a chip of the same type for either flowchart. The flowchart name set at the end ties
    // the chip to its head, so without it the blocks would run without a chip.
    auto chipFor = [&](CFlowStart* h, int x) {
        auto* chip = new CChip;
        chip->typeName = "PIC16F84";
        chip->AttachToCircuit(design.get());
        chip->Offset(CSize(x, 300));
        design->AddChild(chip);
        chip->AssignNumber(design.get());
        chip->flowchartName = h->name;
        return chip;
    };
    CChip* measuring = chipFor(reader, 120);
    CChip* driving = chipFor(driver, 420);
    ElectronicLayout lay(*design);
    for (CChip* chip : {measuring, driving})
        for (CTerminal* t : chip->Terminals()) lay.Hold(t, t->GetFarEnd());
    // The wire leads from Output0 of the driving chip to Input0 of the measuring one. It runs
    // along y = 700, below both chips, and comes up 40 units to the left of the input so that it
    // does not cross the chip's other terminals.
    const CPoint from = driving->OutputTerminals()[0]->GetFarEnd();
    const CPoint to = measuring->InputTerminals()[0]->GetFarEnd();
    lay.Path({from, CPoint(from.x, 700), CPoint(to.x - 40, 700), CPoint(to.x - 40, to.y), to});
    for (CFlowStart* h : {reader, driver}) {
        // The programs are brought up to date before the check, and a failed check ends the test
        // here, before a run that could not mean anything.
        h->UpdateProgrammable();
        ASSERT_EQ(h->CheckFlowchart(), 0);
    }

    HeadlessRun run(*design);
    // The reader starts first, so that it is already waiting when the output of the other chip
    // goes high.
    reader->Start();
    driver->Start();
    int high = 0, firstLit = -1, lastLit = -1, stoppedAt = -1;
    // Runs single steps in order to look at the circuit after each one. At 100 steps a second 300
    // steps are three seconds.
    for (int step = 1; step <= 300; ++step) {
        ASSERT_EQ(run.Run(1), 1);
        // Measures the pulse independently of the block, at the input itself. The threshold of 2.5
        // is half of the 5.0 set for the logic family.
        if (measuring->InputTerminals()[0]->Value() > 2.5) ++high;
        if (read->displayState == kFlowLit) {
            if (firstLit < 0) firstLit = step;
            lastLit = step;
        }
        if (stoppedAt < 0 && stop->displayState == kFlowLit) stoppedAt = step;
    }
    // More than 30 steps means more than 0.3 s at this rate. Without this the comparisons below
    // could pass with a pulse that never arrived.
    ASSERT_GT(high, 30);
    EXPECT_EQ(read->status, kFlowOk);
    // The block waited for the whole pulse, and stored it in units of
    // 10 microseconds.
    EXPECT_EQ(reader->FindVariableValue("x"), high * 100000 / static_cast<int>(rate));
    // The block is lit for longer than the pulse, since it also waits for the start of it. The
    // stop block lights only after that, so the flowchart did not move on early.
    EXPECT_GT(lastLit - firstLit, high);
    EXPECT_GT(stoppedAt, lastLit);

    // A port the chip cannot number: the block reports it at once and does
    // not wait on an old measurement.
    FakePropertyPage page;
    page.AddControl(kReadInputPinCombo, "Nowhere");
    page.saving = true;
    read->DoPropertyExchange(page);
    // Only the reader is started again. The variable and the chip still hold the results of the
    // first run, which is what the block must not fall back on.
    reader->Start();
    for (int step = 1; step <= 40; ++step) ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(read->status, kFlowInputNotFound);
    // The failed read gives no pulse to the next block, so the stop block is not reached.
    EXPECT_NE(stop->displayState, kFlowLit);
}

}  // namespace
