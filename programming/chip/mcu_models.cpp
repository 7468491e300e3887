/*
 * Builds the port layouts of the chips, fits stored port lists onto them and picks the model for a
 * type name. A constructor adds ports and enters pointers to them in digitalInputs, analogs and
 * outputs under a pin number; one port may stand in several maps, so a change of its role shows
 * through each of them. UpdatePorts copies stored states onto these ports, and the direction lines
 * are read from the roles held at that moment. CreateModel needs an exact name, while
 * GetMcuClassIndex only sorts names into families.
 */
#include "programming/chip/mcu_models.h"

#include <algorithm>
#include <cctype>

#include "platform/string_table.h"

namespace KX_CHIP {

// --- The layouts ---

CStamp::CStamp(std::string typeName, int memorySize, int plainChip)
    : CMCUBase(std::move(typeName), memorySize, plainChip) {
    AllocateMemory();
    for (int n = 0; n < 8; ++n) {
        CChipPort* p = n < 4 ? AddInput(n) : AddOutput(n);
        // Entered in both maps whatever its starting role, so a pin is found as input or output
        // under the same number.
        digitalInputs[n] = p;
        outputs[n] = p;
    }
    serialReceive = &ports[0];
    serialSend = &ports[7];
    AddReset();
}

CPIC16F84::CPIC16F84(std::string typeName, int memorySize, int plainChip)
    : CMCUBase(std::move(typeName), memorySize, plainChip) {
    AllocateMemory();
    for (int n = 0; n < 4; ++n) digitalInputs[n] = AddInput(n);
    for (int n = 0; n < 8; ++n) outputs[n] = AddOutput(n);
    serialReceive = digitalInputs[0];
    serialSend = outputs[7];
    AddReset();
}

CPIC18::CPIC18(std::string typeName, int memorySize, int plainChip)
    : CMCUBase(std::move(typeName), memorySize, plainChip) {
    AllocateMemory();
    for (int n : {0, 1, 2, 6, 7}) {
        CChipPort* p = AddInput(n);
        if (n < 3) analogs[n] = p;
        digitalInputs[n] = p;
    }
    for (int n = 0; n < 8; ++n) outputs[n] = AddOutput(n);
    serialReceive = digitalInputs[0];
    serialSend = outputs[7];
    AddReset();
}

CPIC28::CPIC28(std::string typeName, int memorySize, int plainChip, int fullScale)
    : CMCUBase(std::move(typeName), memorySize, plainChip) {
    AllocateMemory();
    for (int n = 0; n < 8; ++n) digitalInputs[n] = AddInput(n);
    for (int n = 0; n < 4; ++n) analogs[n] = AddAnalog(n);
    for (int n = 0; n < 8; ++n) outputs[n] = AddOutput(n);
    serialReceive = digitalInputs[0];
    serialSend = outputs[7];
    AddReset();
    if (GetTypeName() == "PICTalk") SetSerialMode(true, fullScale);
}

CPIC16F872_USART::CPIC16F872_USART(std::string typeName, int memorySize, int plainChip)
    : CMCUBase(std::move(typeName), memorySize, plainChip) {
    AllocateMemory();
    for (int n = 0; n < 8; ++n) digitalInputs[n] = AddInput(n);
    for (int n = 0; n < 4; ++n) analogs[n] = AddAnalog(n);
    for (int n = 0; n < 8; ++n) outputs[n] = AddOutput(n);
    // Both serial pins come from the digital inputs here; CollectInputPorts, SetSerialMode and the
    // Usart map layout depend on this.
    serialSend = digitalInputs[6];
    serialReceive = digitalInputs[7];
    AddReset();
}

CPICAXE08::CPICAXE08(std::string typeName, int memorySize, int plainChip)
    : CMCUBase(std::move(typeName), memorySize, plainChip) {
    AllocateMemory();
    CChipPort* in2 = AddInput(2);
    CChipPort* in3 = AddInput(3);
    CChipPort* in4 = AddInput(4);
    CChipPort* out0 = AddOutput(0);
    CChipPort* out1 = AddOutput(1);
    // Pins 1, 2 and 4 stand in more than one map, so their single port is entered under the same
    // number in each. A second port object for such a pin would let its entries disagree.
    outputs[2] = in2;
    digitalInputs[2] = in2;
    digitalInputs[3] = in3;
    outputs[4] = in4;
    digitalInputs[4] = in4;
    outputs[0] = out0;
    digitalInputs[1] = out1;
    analogs[1] = out1;
    outputs[1] = out1;
    serialSend = in4;
    serialReceive = out1;
    AddReset();
}

CPIC12F629::CPIC12F629(std::string typeName, int memorySize, int plainChip)
    : CMCUBase(std::move(typeName), memorySize, plainChip) {
    AllocateMemory();
    for (int n = 0; n < 2; ++n) digitalInputs[n] = AddInput(n);
    for (int n = 0; n < 4; ++n) outputs[n] = AddOutput(n);
    serialReceive = digitalInputs[0];
    serialSend = outputs[3];
    AddReset();
}

CMCUGeneric::CMCUGeneric(std::string typeName, int memorySize, int plainChip)
    : CMCUBase(std::move(typeName), memorySize, plainChip) {
    AllocateMemory();
    for (int n = 0; n < 8; ++n) digitalInputs[n] = AddInput(n);
    for (int n = 0; n < 8; ++n) analogs[n] = AddAnalog(n);
    for (int n = 0; n < 16; ++n) outputs[n] = AddOutput(n);
    serialReceive = digitalInputs[0];
    serialSend = outputs[15];
    AddReset();
}

// --- Stored layouts ---

void CStamp::UpdatePorts(const std::vector<CChipPort>& stored) {
    // A port keeps this 0 unless a stored entry is copied onto it below, so a shorter stored list
    // leaves the rest disabled.
    for (CChipPort& p : ports) p.enabled = 0;
    size_t next = 0;
    for (const CChipPort& s : stored) {
        if (s.role == kRoleReset) {
            if (reset) reset->CopyStateFrom(s);
            continue;
        }
        // Skip the model's own reset port when pairing by position.
        while (next < ports.size() && &ports[next] == reset) ++next;
        // Not a break: a reset entry may still follow the surplus ports and has to be copied.
        if (next >= ports.size()) continue;
        ports[next++].CopyStateFrom(s);
    }
}

// Hands out the stored ports by kind: the first stored input goes to entry 0 of its map, the
// second to entry 1 and so on. Ports left over in a map are then disabled. The layout says whether
// analogs are served and which map takes the serial send pin.
void CMCUBase::UpdatePortsByMap(const std::vector<CChipPort>& stored, MapLayout layout) {
    int inputCount = 0, outputCount = 0, analogCount = 0;
    auto place = [](PortMap& map, int& counter, const CChipPort& s) {
        auto it = map.find(counter);
        // With no entry for the count, the stored port is dropped and the count stays, so surplus
        // ports change nothing.
        if (it == map.end()) return;
        it->second->CopyStateFrom(s);
        ++counter;
    };
    for (const CChipPort& s : stored) {
        if (s.role == kRoleReset) {
            if (reset) reset->CopyStateFrom(s);
        } else if (layout != MapLayout::Digital && !s.digital) {
            // Checked before the role: outside the Digital layout a stored port whose digital flag
            // is 0 lands here even if its role is input.
            place(analogs, analogCount, s);
        } else if ((s.role == kRoleInput && s.digital) || s.role == kRoleSerialReceive ||
                   (layout == MapLayout::Usart && s.role == kRoleSerialSend)) {
            place(digitalInputs, inputCount, s);
        } else if (s.role == kRoleOutput || (layout != MapLayout::Usart && s.role == kRoleSerialSend)) {
            place(outputs, outputCount, s);
        }
    }
    auto disableFrom = [](PortMap& map, int from) {
        // Relies on map numbers that run from 0 without gaps. With 8 digital inputs and 5 stored
        // ones, from is 5 and ports 5, 6 and 7 are disabled.
        for (auto& [number, p] : map)
            if (number >= from && number <= static_cast<int>(map.size()) - 1) p->enabled = 0;
    };
    disableFrom(digitalInputs, inputCount);
    if (layout != MapLayout::Digital) disableFrom(analogs, analogCount);
    disableFrom(outputs, outputCount);
}

void CPIC16F84::UpdatePorts(const std::vector<CChipPort>& stored) { UpdatePortsByMap(stored, MapLayout::Digital); }
void CPIC28::UpdatePorts(const std::vector<CChipPort>& stored) { UpdatePortsByMap(stored, MapLayout::Analog); }
void CMCUGeneric::UpdatePorts(const std::vector<CChipPort>& stored) { UpdatePortsByMap(stored, MapLayout::Analog); }
void CPIC16F872_USART::UpdatePorts(const std::vector<CChipPort>& stored) { UpdatePortsByMap(stored, MapLayout::Usart); }

// --- The USART pins ---

void CPIC16F872_USART::CollectInputPorts(PortRefs& out, bool withReset) {
    // The send pin stands in the digital-input map too: list it in that
    // pass, in pin order; then the base's inputs not listed yet.
    const size_t from = out.size();
    for (const auto& [number, p] : digitalInputs)
        if (p->enabled && ((p->role == kRoleInput && p->digital) || p->role == kRoleSerialReceive ||
                           p->role == kRoleSerialSend))
            out.push_back(p);
    AppendInputPorts(out, from, withReset);
}

void CPIC16F872_USART::SetSerialMode(bool on, int fullScale) {
    if (on) {
        CMCUBase::SetSerialMode(true, fullScale);
        return;
    }
    // Switching off is done here and not by the base: both pins go back to being digital inputs,
    // with a name made from their own number and a value of 0.
    for (CChipPort* p : {serialReceive, serialSend}) {
        p->role = kRoleInput;
        p->digital = 1;
        p->name = MakePortName(inputPrefix, GetPortNumberOf(p));
        p->value = 0;
    }
}

// --- Direction lines ---

std::string CStamp::GetInitLine() {
    std::string digits;
    for (const CChipPort& p : ports) {
        // Each digit goes in front, so port 0 ends up rightmost: four inputs followed by four
        // outputs give 11110000. The reset port has neither role and adds no digit.
        if (p.role == kRoleInput || p.role == kRoleSerialReceive) digits.insert(0, "0");
        else if (p.role == kRoleOutput || p.role == kRoleSerialSend) digits.insert(0, "1");
    }
    return DirectionLine(digits);
}

std::string CPICAXE08::GetInitLine() {
    // Pins that are no output keep their 0. Pin n is the digit at index 7 - n, so outputs 0, 1 and
    // 4 give 00010011; a pin met again in another map just writes the same 1.
    std::string digits = "00000000";
    for (const PortMap* map : {&digitalInputs, &outputs, &analogs})
        for (const auto& [number, p] : *map)
            if ((p->role == kRoleOutput || p->role == kRoleSerialSend) && number >= 0 && number < 8)
                digits[static_cast<size_t>(7 - number)] = '1';
    return DirectionLine(digits);
}

// --- The factory ---

std::string UsartTypeName() { return LoadStringResource(1059) + "_USART"; }

const std::vector<std::string>& ChipTypeNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int id : {1044, 1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1054, 1055, 1056, 1057, 1058, 1059})
            n.push_back(LoadStringResource(id));
        n.push_back(UsartTypeName());
        for (int id : {1060, 1061, 1062, 872}) n.push_back(LoadStringResource(id));
        return n;
    }();
    return names;
}

// Types that share a layout differ here in memory size and plain-chip flag, the second and third
// arguments: PICAXE18 gets 128 and 0, PIC16F627 gets 256 and 1.
std::unique_ptr<CMCUBase> CreateModel(const std::string& t, int fullScale) {
    auto is = [&t](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&t](const char* n) { return t == n; });
    };
    if (is({"STAMP1", "STAMP1 (ext. PBASIC)"})) return std::make_unique<CStamp>(t, 256, 0);
    if (is({"PIC16F84", "PIC16F84A"})) return std::make_unique<CPIC16F84>(t, 256, 1);
    if (is({"PICAXE08"})) return std::make_unique<CPICAXE08>(t, 128, 0);
    if (is({"PICAXE18"})) return std::make_unique<CPIC18>(t, 128, 0);
    if (is({"PICAXE18A", "PICAXE18X"})) return std::make_unique<CPIC18>(t, 256, 0);
    if (is({"PIC16F627", "PIC16F627A", "Custom 18"})) return std::make_unique<CPIC18>(t, 256, 1);
    if (is({"PICAXE28", "PICAXE28A"})) return std::make_unique<CPIC28>(t, 64, 0, fullScale);
    if (is({"PICAXE28X"})) return std::make_unique<CPIC28>(t, 128, 0, fullScale);
    if (is({"PICTalk", "PIC16F872", "Custom 28"})) return std::make_unique<CPIC28>(t, 256, 1, fullScale);
    if (t == UsartTypeName()) return std::make_unique<CPIC16F872_USART>(t, 256, 1);
    if (is({"PIC12F629"})) return std::make_unique<CPIC12F629>(t, 256, 1);
    if (is({"Generic"})) return std::make_unique<CMCUGeneric>(t, 2048, 0);
    return nullptr;
}

int GetMcuClassIndex(const std::string& typeName) {
    std::string up = typeName;
    // Upper case makes the search ignore case, so a name CreateModel does not know can still have
    // a class: picaxe18 gives 1. The unsigned char parameter keeps characters above 127 from
    // reaching toupper as negative numbers, which would be undefined.
    std::transform(up.begin(), up.end(), up.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    auto has = [&up](const char* s) { return up.find(s) != std::string::npos; };
    if (has("STAMP")) return 0;
    // Must come before the PIC test, because PICAXE contains PIC and would otherwise give 2.
    if (has("PICAXE")) return 1;
    if (has("PIC") || has("CUSTOM")) return 2;
    if (has("GENERIC")) return 3;
    return 4;
}

}  // namespace KX_CHIP
