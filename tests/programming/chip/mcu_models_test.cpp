// The chip models: layouts of every model, the factory table, direction
// lines, stored layouts, serial mode, pin-use switches, number lookups,
// memory bounds and the pin binding.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "programming/chip/mcu_models.h"

using namespace KX_CHIP;

namespace {

// One port of a layout table: name, role, digital flag, enabled flag and
// its numbers in the digital-input (I), output (O) and analog (A) maps
// (-1 when absent), and the serial mark ('R', 'S' or ' ').
struct Row {
    const char* name;
    int role, digital, enabled, i, o, a;
    char serial;
};

// Names the type when the factory gives null, but the expectation does not end the test, so
// callers pass only names the factory knows.
std::unique_ptr<CMCUBase> Make(const std::string& type) {
    auto m = CreateModel(type);
    EXPECT_NE(m, nullptr) << type;
    return m;
}

// Finds a port by address, not by name, so p must point into the model's own port list. The -1 for
// a port missing from the map matches the absent mark in Row.
int KeyIn(const CMCUBase::PortMap& map, const CChipPort* p) {
    for (auto& [k, v] : map)
        if (v == p) return k;
    return -1;
}

// Compares the ports by position. The size check comes first because ASSERT leaves this helper at
// once, which keeps the loop from indexing past a shorter list.
void ExpectLayout(const CMCUBase& m, const std::vector<Row>& rows) {
    ASSERT_EQ(m.Ports().size(), rows.size()) << m.GetTypeName();
    for (size_t k = 0; k < rows.size(); ++k) {
        // This has to be a reference into the model: a copy would have another address, and the
        // map, serial and reset comparisons below would find nothing.
        const CChipPort& p = m.Ports()[k];
        const Row& row = rows[k];
        SCOPED_TRACE(m.GetTypeName() + " port " + std::to_string(k));
        EXPECT_EQ(p.name, row.name);
        EXPECT_EQ(p.role, row.role);
        EXPECT_EQ(p.digital, row.digital);
        EXPECT_EQ(p.enabled, row.enabled);
        EXPECT_EQ(p.value, 0);
        EXPECT_EQ(KeyIn(m.DigitalInputMap(), &p), row.i);
        EXPECT_EQ(KeyIn(m.OutputMap(), &p), row.o);
        EXPECT_EQ(KeyIn(m.AnalogMap(), &p), row.a);
        EXPECT_EQ(m.SerialReceivePort() == &p, row.serial == 'R');
        EXPECT_EQ(m.SerialSendPort() == &p, row.serial == 'S');
        EXPECT_EQ(m.ResetPort() == &p, row.role == 2);
    }
}

std::string N(const char* prefix, int n) { return prefix + std::to_string(n); }

// Builds rows with owned names.
struct Table {
    // The rows get their name pointers only in Done, because a growing vector may move its strings
    // and a short string can hold its characters inside the object itself.
    std::vector<std::string> names;
    std::vector<Row> rows;
    void Add(const std::string& name, int role, int digital, int i, int o, int a, char s = ' ') {
        names.push_back(name);
        rows.push_back({nullptr, role, digital, role == 2 ? 0 : 1, i, o, a, s});
    }
    // The returned rows are copies, but their names still point into this table, so the table must
    // outlive them.
    std::vector<Row> Done() {
        for (size_t k = 0; k < rows.size(); ++k) rows[k].name = names[k].c_str();
        return rows;
    }
};

// Lists the expected ports in the model's port order, reset last. The caller's table owns the
// names while the rows are compared.
std::vector<Row> ExpectedRows(const std::string& model, Table& t) {
    if (model == "CStamp") {
        // Each pin sits in both the input and the output map under its own number; only name and
        // role tell the first four from the rest. Pin 0 becomes Input0 with numbers 0 and 0, pin 7
        // Output7 with 7 and 7.
        for (int n = 0; n < 8; ++n)
            t.Add(n < 4 ? N("Input", n) : N("Output", n), n < 4 ? 0 : 1, 1, n, n, -1, n == 0 ? 'R' : n == 7 ? 'S' : ' ');
    } else if (model == "CPIC16F84") {
        for (int n = 0; n < 4; ++n) t.Add(N("Input", n), 0, 1, n, -1, -1, n == 0 ? 'R' : ' ');
        for (int n = 0; n < 8; ++n) t.Add(N("Output", n), 1, 1, -1, n, -1, n == 7 ? 'S' : ' ');
    } else if (model == "CPIC18") {
        // The pin numbers have a gap, so position and number part: the port at position 3 is
        // Input6. The first three pins can also be analog, under the same number.
        for (int n : {0, 1, 2, 6, 7}) t.Add(N("Input", n), 0, 1, n, -1, n < 3 ? n : -1, n == 0 ? 'R' : ' ');
        for (int n = 0; n < 8; ++n) t.Add(N("Output", n), 1, 1, -1, n, -1, n == 7 ? 'S' : ' ');
    } else if (model == "CPIC28" || model == "CPIC16F872_USART" || model == "CMCUGeneric") {
        bool usart = model == "CPIC16F872_USART";
        // These counts fix the positions used in later tests: eight digital inputs and four analog
        // ones put Output0 at 12 and Output7 at 19. The generic model has 8 + 8 + 16 ports plus
        // reset, 33 in all.
        int analogs = model == "CMCUGeneric" ? 8 : 4, outs = model == "CMCUGeneric" ? 16 : 8;
        for (int n = 0; n < 8; ++n)
            t.Add(N("Input", n), 0, 1, n, -1, -1, usart ? (n == 7 ? 'R' : n == 6 ? 'S' : ' ') : (n == 0 ? 'R' : ' '));
        for (int n = 0; n < analogs; ++n) t.Add(N("a_Input", n), 0, 0, -1, -1, n);
        for (int n = 0; n < outs; ++n) t.Add(N("Output", n), 1, 1, -1, n, -1, !usart && n == outs - 1 ? 'S' : ' ');
    } else if (model == "CPICAXE08") {
        t.Add("Input2", 0, 1, 2, 2, -1);
        t.Add("Input3", 0, 1, 3, -1, -1);
        t.Add("Input4", 0, 1, 4, 4, -1, 'S');
        t.Add("Output0", 1, 1, -1, 0, -1);
        t.Add("Output1", 1, 1, 1, 1, 1, 'R');
    } else if (model == "CPIC12F629") {
        for (int n = 0; n < 2; ++n) t.Add(N("Input", n), 0, 1, n, -1, -1, n == 0 ? 'R' : ' ');
        for (int n = 0; n < 4; ++n) t.Add(N("Output", n), 1, 1, -1, n, -1, n == 3 ? 'S' : ' ');
    }
    t.Add("Reset", 2, 1, -1, -1, -1);
    return t.Done();
}

struct FactoryCase {
    const char* type;
    const char* model;
    int memory, plain, family;
};

// The order counts: the test compares entry k with the k-th name of ChipTypeNames, so a new type
// needs its row at the same place here and the count of 20 raised.
const FactoryCase kFactory[] = {
    {"STAMP1", "CStamp", 256, 0, 0},           {"STAMP1 (ext. PBASIC)", "CStamp", 256, 0, 0},
    {"PICAXE08", "CPICAXE08", 128, 0, 1},      {"PICAXE18", "CPIC18", 128, 0, 1},
    {"PICAXE18A", "CPIC18", 256, 0, 1},        {"PICAXE18X", "CPIC18", 256, 0, 1},
    {"PICAXE28", "CPIC28", 64, 0, 1},          {"PICAXE28A", "CPIC28", 64, 0, 1},
    {"PICAXE28X", "CPIC28", 128, 0, 1},        {"PIC12F629", "CPIC12F629", 256, 1, 2},
    {"PIC16F627", "CPIC18", 256, 1, 2},        {"PIC16F627A", "CPIC18", 256, 1, 2},
    {"PIC16F84", "CPIC16F84", 256, 1, 2},      {"PIC16F84A", "CPIC16F84", 256, 1, 2},
    {"PIC16F872", "CPIC28", 256, 1, 2},        {"PIC16F872_USART", "CPIC16F872_USART", 256, 1, 2},
    {"PICTalk", "CPIC28", 256, 1, 2},          {"Custom 18", "CPIC18", 256, 1, 2},
    {"Custom 28", "CPIC28", 256, 1, 2},        {"Generic", "CMCUGeneric", 2048, 0, 3},
};

bool IsModel(const CMCUBase* m, const std::string& cls) {
    if (cls == "CStamp") return dynamic_cast<const CStamp*>(m);
    if (cls == "CPIC16F84") return dynamic_cast<const CPIC16F84*>(m);
    if (cls == "CPIC18") return dynamic_cast<const CPIC18*>(m);
    if (cls == "CPIC28") return dynamic_cast<const CPIC28*>(m);
    if (cls == "CPIC16F872_USART") return dynamic_cast<const CPIC16F872_USART*>(m);
    if (cls == "CPICAXE08") return dynamic_cast<const CPICAXE08*>(m);
    if (cls == "CPIC12F629") return dynamic_cast<const CPIC12F629*>(m);
    if (cls == "CMCUGeneric") return dynamic_cast<const CMCUGeneric*>(m);
    return false;
}

}  // namespace

TEST(McuFactory, EveryTypeNameBuildsItsModelAndLayout) {
    ASSERT_EQ(ChipTypeNames().size(), 20u);
    for (size_t k = 0; k < 20; ++k) {
        const FactoryCase& c = kFactory[k];
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ChipTypeNames()[k], c.type);
        auto m = CreateModel(c.type);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(IsModel(m.get(), c.model));
        EXPECT_EQ(m->GetMemorySize(), c.memory);
        EXPECT_EQ(m->IsPlainPicType(), c.plain);
        EXPECT_EQ(m->GetTypeName(), c.type);
        EXPECT_EQ(GetMcuClassIndex(c.type), c.family);
        EXPECT_TRUE(m->HasSerialPorts());
        EXPECT_TRUE(m->HasResetPort());
        EXPECT_EQ(m->IsResetEnabled(), 0);
        if (std::string(c.type) == "PICTalk") continue;  // starts in serial mode, below
        Table t;
        ExpectLayout(*m, ExpectedRows(c.model, t));
    }
}

TEST(McuFactory, UnknownNamesAndFamilies) {
    EXPECT_EQ(CreateModel("picaxe08"), nullptr);
    EXPECT_EQ(CreateModel(""), nullptr);
    EXPECT_EQ(CreateModel("PIC16F872_usart"), nullptr);
    // The family lookup is looser than the factory: the lower-case name still gives 1 although no
    // model can be built from it. A name outside the four families gives 4.
    EXPECT_EQ(GetMcuClassIndex("picaxe08"), 1);
    EXPECT_EQ(GetMcuClassIndex("Custom 28"), 2);
    EXPECT_EQ(GetMcuClassIndex("Generic"), 3);
    EXPECT_EQ(GetMcuClassIndex("STAMP1 (ext. PBASIC)"), 0);
    EXPECT_EQ(GetMcuClassIndex("Z80"), 4);
}

TEST(McuFactory, PicTalkStartsInSerialMode) {
    // The second argument becomes the value of the send port. That port is at position 19, after
    // eight digital inputs, four analog inputs and seven outputs.
    auto m = CreateModel("PICTalk", 1000);
    EXPECT_EQ(m->Ports()[0].name, "Receive");
    EXPECT_EQ(m->Ports()[0].role, kRoleSerialReceive);
    EXPECT_EQ(m->Ports()[19].name, "Send");
    EXPECT_EQ(m->Ports()[19].role, kRoleSerialSend);
    EXPECT_EQ(m->Ports()[19].value, 1000);
    EXPECT_EQ(m->Ports()[19].enabled, 1);
}

TEST(McuInitLine, StampAndPicaxe08Directions) {
    auto stamp = Make("STAMP1");
    // The leftmost digit is pin 7 and a 1 means output, so inputs 0 to 3 and outputs 4 to 7 read
    // 11110000.
    EXPECT_EQ(stamp->GetInitLine(), "init: let dirs = %11110000\n\n");
    std::vector<CChipPort> stored;
    // The stored roles reverse the directions while the pin names all say Input, which shows that
    // the line is built from roles and not from names.
    for (int n = 0; n < 8; ++n) stored.emplace_back(n < 4 ? 1 : 0, N("Input", n), 0);
    stored.emplace_back(2, "Reset", 0);
    stamp->UpdatePorts(stored);
    EXPECT_EQ(stamp->GetInitLine(), "init: let dirs = %00001111\n\n");
    auto axe = Make("PICAXE08");
    EXPECT_EQ(axe->GetInitLine(), "init: let dirs = %00000011\n\n");
    // With serial on the receive pin (Output1) is an input and Input4 sends.
    axe->SetSerialMode(true, 255);
    EXPECT_EQ(axe->GetInitLine(), "init: let dirs = %00010001\n\n");
    EXPECT_EQ(Make("PIC16F84")->GetInitLine(), "");
}

TEST(McuUpdatePorts, ByPositionDisablesThePortsNotStored) {
    auto stamp = Make("STAMP1");
    // The reset entry in the middle takes no pin position: Left goes to port 0, Right to port 1,
    // and the enabled flag set on the entry reaches the model's own reset port.
    std::vector<CChipPort> stored{{1, "Left", 0}, {2, "Reset", 0}, {0, "Right", 0}};
    stored[1].enabled = 1;
    stamp->UpdatePorts(stored);
    EXPECT_EQ(stamp->Ports()[0].name, "Left");
    EXPECT_EQ(stamp->Ports()[0].role, 1);
    EXPECT_EQ(stamp->Ports()[1].name, "Right");
    for (size_t k = 2; k < 8; ++k) EXPECT_EQ(stamp->Ports()[k].enabled, 0) << k;
    EXPECT_EQ(stamp->IsResetEnabled(), 1);
}

TEST(McuUpdatePorts, ByMapCountsSkipsAndDisables) {
    // Digital: the analog stored port is skipped, two inputs and one output.
    auto f84 = Make("PIC16F84");
    // Inputs and outputs are counted apart: A and B take inputs 0 and 1, while C takes output 0,
    // which is position 4 behind the four inputs.
    std::vector<CChipPort> stored{{0, "A", 0}, {0, "x", 1}, {0, "B", 0}, {1, "C", 0}, {2, "Reset", 0}};
    f84->UpdatePorts(stored);
    EXPECT_EQ(f84->Ports()[0].name, "A");
    EXPECT_EQ(f84->Ports()[1].name, "B");
    EXPECT_EQ(f84->Ports()[2].enabled, 0);
    EXPECT_EQ(f84->Ports()[3].enabled, 0);
    EXPECT_EQ(f84->Ports()[4].name, "C");
    EXPECT_EQ(f84->Ports()[4].enabled, 1);
    for (size_t k = 5; k < 12; ++k) EXPECT_EQ(f84->Ports()[k].enabled, 0) << k;

    // With analog: the analog stored port goes to a_Input0; more stored
    // inputs than the map holds are dropped.
    auto pic28 = Make("PICAXE28");
    std::vector<CChipPort> many;
    // Ten inputs meet eight digital pins, so In0 to In7 are placed and In8 and In9 find no room;
    // looking up In9 later gives 50, the answer for an unknown name.
    for (int n = 0; n < 10; ++n) many.emplace_back(0, N("In", n), 0);
    many.emplace_back(0, "An", 1);
    pic28->UpdatePorts(many);
    EXPECT_EQ(pic28->Ports()[7].name, "In7");
    EXPECT_EQ(pic28->Ports()[8].name, "An");
    EXPECT_EQ(pic28->Ports()[8].enabled, 1);
    EXPECT_EQ(pic28->Ports()[9].enabled, 0);
    EXPECT_EQ(pic28->Ports()[12].enabled, 0);
    EXPECT_EQ(pic28->GetPortNumber("In9"), 50);

    // USART: a stored send port joins the digital inputs.
    auto usart = Make("PIC16F872_USART");
    // Role 4 is the send role. It uses up an input place, so Send lands at position 1 right after
    // I0, and O0 goes to the first output at 12.
    std::vector<CChipPort> serial{{0, "I0", 0}, {4, "Send", 0}, {1, "O0", 0}};
    usart->UpdatePorts(serial);
    EXPECT_EQ(usart->Ports()[1].name, "Send");
    EXPECT_EQ(usart->Ports()[1].role, 4);
    EXPECT_EQ(usart->Ports()[12].name, "O0");
    EXPECT_EQ(usart->Ports()[2].enabled, 0);

    // A model without an override keeps its own layout.
    auto pic18 = Make("PICAXE18");
    pic18->UpdatePorts(serial);
    EXPECT_EQ(pic18->Ports()[0].name, "Input0");
    EXPECT_EQ(pic18->Ports()[1].enabled, 1);
}

TEST(McuSerial, OnOffAndASecondSwitchOnKeepsTheSendValue) {
    auto m = Make("PIC16F84");
    m->SetSerialMode(true, 255);
    EXPECT_EQ(m->Ports()[0].name, "Receive");
    EXPECT_EQ(m->Ports()[11].name, "Send");
    EXPECT_EQ(m->Ports()[11].value, 255);
    // A value changed during serial mode must survive a repeated switch-on; writing 255 again
    // would show as a failure on the next check.
    m->Ports()[11].value = 0;
    m->SetSerialMode(true, 255);
    EXPECT_EQ(m->Ports()[11].value, 0);
    m->Ports()[11].value = 255;
    m->SetSerialMode(false, 255);
    EXPECT_EQ(m->Ports()[0].name, "Input0");
    EXPECT_EQ(m->Ports()[11].name, "Output7");
    EXPECT_EQ(m->Ports()[0].role, 0);
    EXPECT_EQ(m->Ports()[11].role, 1);
    EXPECT_EQ(m->Ports()[11].value, 0);
    EXPECT_EQ(m->Ports()[0].enabled, 1);
    EXPECT_EQ(m->Ports()[11].enabled, 1);

    // A disabled serial pin is enabled by switching on.
    m->SetOutputPort(7, 0);
    m->SetSerialMode(true, 7);
    EXPECT_EQ(m->Ports()[11].enabled, 1);
    EXPECT_EQ(m->Ports()[11].value, 7);

    auto usart = Make("PIC16F872_USART");
    usart->SetSerialMode(true, 255);
    EXPECT_EQ(usart->Ports()[7].name, "Receive");
    EXPECT_EQ(usart->Ports()[6].name, "Send");
    // Here both serial pins are digital inputs, so switching off has to give the send pin an input
    // name and role 0, not those of an output.
    usart->SetSerialMode(false, 255);
    EXPECT_EQ(usart->Ports()[7].name, "Input7");
    EXPECT_EQ(usart->Ports()[6].name, "Input6");
    EXPECT_EQ(usart->Ports()[6].role, 0);
}

TEST(McuPins, UseSwitchesAndLookups) {
    auto m = Make("PICAXE18");
    CMCUBase::PortRefs in;
    m->CollectInputPorts(in, false);
    // PICAXE18 has inputs 0, 1, 2, 6 and 7. Changing one to analog keeps the count at five but
    // moves it behind the digital ones in the collected list.
    ASSERT_EQ(in.size(), 5u);
    m->SetAnalogInputPort(2, 1);
    EXPECT_EQ(m->Ports()[2].name, "a_Input2");
    in.clear();
    m->CollectInputPorts(in, false);
    ASSERT_EQ(in.size(), 5u);
    EXPECT_EQ(in.back()->name, "a_Input2");
    EXPECT_EQ(m->GetAnalogPortNumber("a_Input2"), 2);
    // Two different failures: 51 means the port exists but has no analog use at present, 50 means
    // no port has this name.
    EXPECT_EQ(m->GetAnalogPortNumber("Output3"), 51);
    EXPECT_EQ(m->GetAnalogPortNumber("Nothing"), 50);
    EXPECT_EQ(m->GetPortNumber("Output3"), 3);
    EXPECT_EQ(m->GetPortNumber("Nothing"), 50);
    m->SetDigitalInputPort(2, 0);
    EXPECT_EQ(m->Ports()[2].name, "Input2");
    EXPECT_EQ(m->Ports()[2].enabled, 0);
    m->SetDigitalInputPort(5, 1);  // no pin 5: nothing happens, nothing is made
    EXPECT_EQ(m->DigitalInputMap().count(5), 0u);

    // A pin that is input or output switches direction and name.
    auto stamp = Make("STAMP1");
    stamp->SetOutputPort(2, 1);
    EXPECT_EQ(stamp->Ports()[2].name, "Output2");
    EXPECT_EQ(stamp->Ports()[2].role, 1);
    CMCUBase::PortRefs out;
    stamp->CollectOutputPorts(out);
    EXPECT_EQ(out.size(), 5u);

    CChipPort got;
    EXPECT_EQ(stamp->GetPort("Nothing", got), 0);
    stamp->SetPortValue("Output2", 9);
    EXPECT_EQ(stamp->GetPort("Output2", got), 1);
    EXPECT_EQ(got.value, 9);
    stamp->RenamePort("Output2", "Lamp");
    EXPECT_EQ(stamp->GetPortNumber("Lamp"), 2);
    stamp->SetResetEnabled(1);
    CMCUBase::PortRefs all;
    stamp->CollectPorts(all, false);
    EXPECT_EQ(all.size(), 9u);
}

TEST(McuPorts, CopyPortStatesOfAShorterList) {
    auto m = Make("PICAXE08");
    std::vector<CChipPort> two{{1, "P", 0}, {1, "Q", 0}};
    // Copies by position and leaves the ports beyond the list as they are, unlike UpdatePorts on
    // the models above that disable them. An empty list therefore changes nothing.
    m->CopyPortStates(two);
    EXPECT_EQ(m->Ports()[0].name, "P");
    EXPECT_EQ(m->Ports()[1].name, "Q");
    EXPECT_EQ(m->Ports()[2].name, "Input4");
    m->CopyPortStates({});
    EXPECT_EQ(m->Ports()[0].name, "P");
}

TEST(McuMemory, EightBitAddressesAndBounds) {
    auto small = Make("PICAXE18");  // 128 bytes
    // Address 200 fits in eight bits but lies beyond the 128 bytes: the write is dropped and the
    // read gives 0. Address 127 is the last that holds data.
    small->WriteMemory(200, 7);
    EXPECT_EQ(small->ReadMemory(200), 0);
    small->WriteMemory(127, 5);
    EXPECT_EQ(small->ReadMemory(127), 5);
    EXPECT_EQ(small->ReadMemory(0), 0);  // zero-filled

    auto big = Make("Generic");  // 2048 bytes, still 8-bit addresses
    // Only the low eight bits count: 259 becomes 3, and -1 becomes 255.
    big->WriteMemory(256 + 3, 9);
    EXPECT_EQ(big->ReadMemory(3), 9);
    EXPECT_EQ(big->ReadMemory(-1), big->ReadMemory(255));

    auto mid = Make("PIC16F84");  // 256 bytes
    // A string is written whole or not at all: six characters from 250 would reach 255 and nothing
    // is stored, while five end at 254 and are.
    mid->WriteMemoryString(250, "abcdef");
    EXPECT_EQ(mid->ReadMemory(250), 0);
    mid->WriteMemoryString(250, "abcde");
    EXPECT_EQ(mid->ReadMemory(250), 'a');
    EXPECT_EQ(mid->ReadMemory(254), 'e');
    EXPECT_EQ(mid->ReadMemory(255), 0);
}

TEST(McuPins, RoleTestAsksWhatAPinCanBe) {
    auto m = Make("PICAXE08");
    auto pins = m->BindPins({}, {});
    for (const CChipPin& pin : pins) {
        if (pin.port->name == "Input2") {
            // The roles tell what the pin could do, not its present use: Input2 is an input now
            // but is also in the output map, so it can be an output.
            EXPECT_TRUE(pin.HasRole(kPinDigitalInput));
            EXPECT_TRUE(pin.HasRole(kPinOutput));
            EXPECT_FALSE(pin.HasRole(kPinAnalogInput));
            EXPECT_FALSE(pin.HasRole(3));
        }
        if (pin.port->name == "Output1") {
            EXPECT_TRUE(pin.HasRole(kPinAnalogInput));
            EXPECT_TRUE(pin.HasRole(kPinSerialReceive));
            EXPECT_FALSE(pin.HasRole(kPinSerialSend));
        }
    }
    EXPECT_EQ(pins.size(), m->Ports().size());
}

// Independent of the binding's own walk: for random pin-use mixes the k-th
// input terminal carries the k-th collected input port, the reset pin last,
// and the k-th output terminal the k-th collected output port.
TEST(McuPins, BindPinsFollowsTheCollectedPorts) {
    // The fixed seed and plain remainders give the same mixes on each run, so a failure can be
    // repeated.
    std::mt19937 rng(37);
    for (const std::string& type : ChipTypeNames()) {
        for (int round = 0; round < 300; ++round) {
            auto m = CreateModel(type);
            ASSERT_NE(m, nullptr);
            // Numbers up to 15 go past the pins of the smaller models, so calls for pins that do
            // not exist are part of the mix.
            for (int n = 0; n < 16; ++n) {
                switch (rng() % 4) {
                case 0: m->SetDigitalInputPort(n, static_cast<int>(rng() % 2)); break;
                case 1: m->SetOutputPort(n, static_cast<int>(rng() % 2)); break;
                case 2: m->SetAnalogInputPort(n, static_cast<int>(rng() % 2)); break;
                default: break;
                }
            }
            if (rng() % 2) m->SetSerialMode(rng() % 2 == 0, 255);
            m->SetResetEnabled(static_cast<int>(rng() % 2));
            // The ports are collected only after all the changes, since each change can alter the
            // lists.
            CMCUBase::PortRefs in, out;
            m->CollectInputPorts(in, true);
            m->CollectOutputPorts(out);
            // Terminal stand-ins: distinct addresses, never dereferenced.
            std::vector<char> marks(in.size() + out.size() + 1);
            std::vector<CTerminal*> inT, outT;
            for (size_t k = 0; k < in.size(); ++k) inT.push_back(reinterpret_cast<CTerminal*>(&marks[k]));
            // The offset keeps output marks apart from input marks, so a terminal's address tells
            // which list it came from.
            for (size_t k = 0; k < out.size(); ++k) outT.push_back(reinterpret_cast<CTerminal*>(&marks[in.size() + k]));
            auto pins = m->BindPins(inT, outT);
            std::set<const CChipPort*> seen;
            for (const CChipPin& pin : pins) {
                EXPECT_TRUE(seen.insert(pin.port).second);
                EXPECT_EQ(pin.model, m.get());
                if (!pin.terminal) continue;
                auto it = std::find(inT.begin(), inT.end(), pin.terminal);
                if (it != inT.end()) {
                    EXPECT_EQ(in[static_cast<size_t>(it - inT.begin())], pin.port) << type;
                } else {
                    auto ot = std::find(outT.begin(), outT.end(), pin.terminal);
                    ASSERT_NE(ot, outT.end());
                    EXPECT_EQ(out[static_cast<size_t>(ot - outT.begin())], pin.port) << type;
                }
                if (pin.port == m->ResetPort()) {
                    EXPECT_EQ(pin.number, -1);
                }
            }
            size_t withTerminal = 0;
            for (const CChipPin& pin : pins) withTerminal += pin.terminal != nullptr;
            // Since ports are not repeated and each terminal leads to one port, equal counts mean
            // that no terminal was left over.
            EXPECT_EQ(withTerminal, in.size() + out.size()) << type;
            EXPECT_EQ(pins.size(), m->Ports().size()) << type;
            // Stops at the first failing mix; otherwise one error could repeat over up to 6000
            // rounds.
            if (::testing::Test::HasFailure()) return;
        }
    }
}
