/*
 * Keeps a chip's ports in one list and reaches them through numbered maps for digital inputs,
 * analog inputs and outputs, whose entries point into that list. A port's role, digital and
 * enabled fields decide which collected list it appears in. Terminals pair with those lists by
 * position alone, so the pins must be rebuilt after a change that adds or removes an entry.
 * Lookups by name take the first match, which is why names should stay unique.
 */
#include "programming/chip/mcu_base.h"

#include <algorithm>
#include <set>

#include "platform/string_table.h"

namespace KX_CHIP {

void CChipPort::CopyStateFrom(const CChipPort& other) {
    if (&other == this) return;
    if (IsPortRole(other.role)) role = other.role;
    name = other.name;
    digital = other.digital;
    value = other.value;
    enabled = other.enabled;
}

std::string MakePortName(const std::string& prefix, int number) { return prefix + std::to_string(number); }

// Ports, maps and memory are still empty after this; the derived model fills them with the Add
// functions and AllocateMemory. A negative memory size becomes 0.
CMCUBase::CMCUBase(std::string typeName, int memorySize, int plainChip)
    : plainChip(plainChip), memorySize(std::max(0, memorySize)), typeName(std::move(typeName)),
      inputPrefix(LoadStringResource(728)), outputPrefix(LoadStringResource(731)),
      analogPrefix(LoadStringResource(920)), receiveName(LoadStringResource(929)),
      sendName(LoadStringResource(930)), resetName(LoadStringResource(864)) {}

// The destructor is pure virtual in the header but still needs a body, because the destructor of
// every derived model calls it.
CMCUBase::~CMCUBase() = default;

CChipPort* CMCUBase::AddPort(int role, const std::string& name, int analog) {
    // The maps and the serial and reset members keep raw pointers to ports. A deque leaves its
    // elements in place when it grows at the end, whereas a vector could move them and break those
    // pointers.
    ports.emplace_back(role, name, analog);
    return &ports.back();
}

CChipPort* CMCUBase::AddReset() {
    reset = AddPort(kRoleReset, resetName);
    // The reset port starts switched off and takes no pin until SetResetEnabled turns it on.
    reset->enabled = 0;
    return reset;
}

CChipPort* CMCUBase::Find(const std::string& name) {
    for (CChipPort& p : ports)
        if (p.name == name) return &p;
    return nullptr;
}

const CChipPort* CMCUBase::Find(const std::string& name) const {
    for (const CChipPort& p : ports)
        if (p.name == name) return &p;
    return nullptr;
}

bool CMCUBase::InMap(const PortMap& map, const CChipPort* port) {
    return std::any_of(map.begin(), map.end(), [port](const auto& e) { return e.second == port; });
}

int CMCUBase::KeyOf(const PortMap& map, const CChipPort* port) {
    for (const auto& [number, p] : map)
        if (p == port) return number;
    return -1;
}

// Passing the current size as the start means that duplicates are looked for only among the ports
// this call adds, not among entries the caller already had.
void CMCUBase::CollectInputPorts(PortRefs& out, bool withReset) { AppendInputPorts(out, out.size(), withReset); }

// The chip reads its inputs in every step: the ports already listed are
// found in the list itself, so that nothing is allocated once the list has
// its size.
void CMCUBase::AppendInputPorts(PortRefs& out, size_t from, bool withReset) {
    auto add = [&](CChipPort* p) {
        const auto begin = out.begin() + static_cast<std::ptrdiff_t>(std::min(from, out.size()));
        if (std::find(begin, out.end(), p) == out.end()) out.push_back(p);
    };
    // An input pin found in both maps goes to the side its digital flag names: skipped here when
    // the flag is clear, it is picked up by the analog loop. Maps run in order of their keys, so
    // the list follows the pin numbers, with the reset last.
    for (const auto& [number, p] : digitalInputs)
        if (p->enabled && ((p->role == kRoleInput && p->digital) || p->role == kRoleSerialReceive)) add(p);
    for (const auto& [number, p] : analogs)
        if (p->enabled && !p->digital) add(p);
    if (withReset && reset && reset->enabled) add(reset);
}

void CMCUBase::UpdatePorts(const std::vector<CChipPort>&) {}

void CMCUBase::SetSerialMode(bool on, int fullScale) {
    if (!HasSerialPorts()) return;
    if (on) {
        // A port that already has its serial role keeps its name and value, so switching the mode
        // on twice does not undo a name the user gave it.
        if (serialReceive->role != kRoleSerialReceive) {
            serialReceive->role = kRoleSerialReceive;
            serialReceive->digital = 1;
            serialReceive->name = receiveName;
            serialReceive->value = 0;
        }
        if (serialSend->role != kRoleSerialSend) {
            serialSend->role = kRoleSerialSend;
            serialSend->digital = 1;
            serialSend->name = sendName;
            serialSend->value = fullScale;
        }
        serialReceive->enabled = 1;
        serialSend->enabled = 1;
        return;
    }
    serialReceive->role = kRoleInput;
    serialReceive->digital = 1;
    // Switching off always restores the default names, built from the map key: a port under key 7
    // gets the prefix followed by 7. The key is found by pointer, so the changed role and old name
    // do not matter. The enabled flags stay as they are.
    serialReceive->name = MakePortName(inputPrefix, GetPortNumberOf(serialReceive));
    serialReceive->value = 0;
    serialSend->role = kRoleOutput;
    serialSend->digital = 1;
    serialSend->name = MakePortName(outputPrefix, GetPortNumberOf(serialSend));
    serialSend->value = 0;
}

std::string CMCUBase::GetInitLine() { return {}; }

std::string CMCUBase::DirectionLine(const std::string& digits) const {
    std::string line = LoadStringResource(843);
    return line + digits + "\n\n";
}

void CMCUBase::CollectOutputPorts(PortRefs& out) {
    // A port that also serves as an input is left out while it has an input role. The serial send
    // port stays in, so it keeps its output pin. Entries are appended, so callers clear the list
    // themselves.
    for (const auto& [number, p] : outputs)
        if (p->enabled && (p->role == kRoleOutput || p->role == kRoleSerialSend)) out.push_back(p);
}

void CMCUBase::CollectPorts(PortRefs& out, bool all) {
    for (CChipPort& p : ports)
        if (all || p.enabled) out.push_back(&p);
}

void CMCUBase::SetPortValue(const std::string& name, int value) {
    if (CChipPort* p = Find(name)) p->value = value;
}

int CMCUBase::GetPortNumber(const std::string& name) const {
    for (const PortMap* map : {&digitalInputs, &outputs})
        for (const auto& [number, p] : *map)
            if (p->name == name) return number;
    return 50;
}

int CMCUBase::GetAnalogPortNumber(const std::string& name) const {
    for (const auto& [number, p] : analogs)
        if (p->name == name) return number;
    // 51 tells a port that exists but is not in the analog map from a name found in none of the
    // maps, which gives 50.
    return GetPortNumber(name) != 50 ? 51 : 50;
}

int CMCUBase::GetPortNumberOf(const CChipPort* port) const {
    // The digital inputs are searched before the outputs. A port found only in the analog map, or
    // the reset port, gives 50.
    for (const PortMap* map : {&digitalInputs, &outputs})
        if (InMap(*map, port)) return KeyOf(*map, port);
    return 50;
}

int CMCUBase::GetPort(const std::string& name, CChipPort& out) const {
    const CChipPort* p = Find(name);
    if (!p) return 0;
    out.CopyStateFrom(*p);
    return 1;
}

void CMCUBase::RenamePort(const std::string& name, const std::string& newName) {
    if (CChipPort* p = Find(name)) p->name = newName;
}

void CMCUBase::CopyPortStates(const std::vector<CChipPort>& states) {
    // A shorter stored list leaves the model's later ports as they are.
    size_t n = std::min(states.size(), ports.size());
    // States are matched by position and not by name, so the order in which a model adds its ports
    // must not change between saving the states and copying them back.
    for (size_t i = 0; i < n; ++i) ports[i].CopyStateFrom(states[i]);
}

void CMCUBase::SetDigitalInputPort(int number, int enabled) {
    auto it = digitalInputs.find(number);
    if (it == digitalInputs.end()) return;
    CChipPort* p = it->second;
    // Only a real change of use resets the name and value. An input that is merely switched off
    // and on again keeps the name the user gave it.
    if (p->role != kRoleInput || !p->digital) {
        p->role = kRoleInput;
        p->digital = 1;
        p->name = MakePortName(inputPrefix, number);
        p->value = 0;
    }
    p->enabled = enabled;
}

void CMCUBase::SetOutputPort(int number, int enabled) {
    auto it = outputs.find(number);
    if (it == outputs.end()) return;
    CChipPort* p = it->second;
    if (p->role != kRoleOutput) {
        p->role = kRoleOutput;
        p->digital = 1;
        p->name = MakePortName(outputPrefix, number);
        p->value = 0;
    }
    p->enabled = enabled;
}

void CMCUBase::SetAnalogInputPort(int number, int enabled) {
    auto it = analogs.find(number);
    if (it == analogs.end()) return;
    CChipPort* p = it->second;
    // The digital flag alone is enough here, because SetOutputPort and SetSerialMode set it
    // whenever they give a port another role.
    if (p->digital) {
        p->role = kRoleInput;
        p->digital = 0;
        p->name = MakePortName(analogPrefix, number);
        p->value = 0;
    }
    p->enabled = enabled;
}

unsigned char CMCUBase::ReadMemory(int address) const {
    // Only the low 8 bits of the address count, so 260 reads byte 4. Addresses past the memory
    // read 0, and WriteMemory ignores them.
    size_t a = static_cast<unsigned char>(address);
    return a < memory.size() ? memory[a] : 0;
}

void CMCUBase::WriteMemory(int address, unsigned char byte) {
    size_t a = static_cast<unsigned char>(address);
    if (a < memory.size()) memory[a] = byte;
}

void CMCUBase::WriteMemoryString(int address, const std::string& text) {
    size_t a = static_cast<unsigned char>(address);
    // The text is stored whole or not at all, and one that would reach the last byte is dropped.
    // With 128 bytes and address 120, 7 characters fit (127 < 128) but 8 do not.
    if (a + text.size() >= memory.size()) return;
    std::copy(text.begin(), text.end(), memory.begin() + static_cast<std::ptrdiff_t>(a));
}

void CMCUBase::SetResetEnabled(int enabled) {
    if (!reset) return;
    reset->enabled = enabled;
    // The value starts at 0, which the chip takes for an active reset until the pin has been
    // sampled.
    reset->value = 0;
}

std::vector<CChipPin> CMCUBase::BindPins(const std::vector<CTerminal*>& inputTerminals,
                                         const std::vector<CTerminal*>& outputTerminals) {
    // The pins pair with the same ports, in the same order, as the input
    // and output lists from which the chip makes its pins.
    std::vector<CChipPin> pins;
    std::set<const CChipPort*> bound;
    auto pair = [&](const PortRefs& list, const std::vector<CTerminal*>& terminals, bool inputSide) {
        size_t next = 0;
        for (CChipPort* p : list) {
            // Ports beyond the end of the terminal list are still reported, with a null terminal.
            CTerminal* t = next < terminals.size() ? terminals[next] : nullptr;
            ++next;
            int number = -1;
            if (!inputSide) number = KeyOf(outputs, p);
            else if (p == reset) number = -1;
            else if (!p->digital && IsAnalogMapPort(p)) number = KeyOf(analogs, p);
            else number = KeyOf(digitalInputs, p);
            pins.push_back({p, t, number, this});
            bound.insert(p);
        }
    };
    PortRefs inputs, outs;
    CollectInputPorts(inputs, true);
    CollectOutputPorts(outs);
    pair(inputs, inputTerminals, true);
    pair(outs, outputTerminals, false);
    for (const PortMap* map : {&digitalInputs, &analogs, &outputs})
        for (const auto& [number, p] : *map)
            if (bound.insert(p).second) pins.push_back({p, nullptr, number, this});
    if (reset && bound.insert(reset).second) pins.push_back({reset, nullptr, -1, this});
    return pins;
}

bool CChipPin::HasRole(int pinRole) const {
    // Without the test for a null port, a model without serial ports would match it against its
    // own null pointers. The answers below come from the maps, so they tell what a pin can be,
    // whatever its role is now.
    if (!model || !port) return false;
    switch (pinRole) {
    case kPinDigitalInput: return model->IsDigitalInputMapPort(port);
    case kPinAnalogInput: return model->IsAnalogMapPort(port);
    case kPinOutput: return model->IsOutputMapPort(port);
    case kPinSerialReceive: return model->SerialReceivePort() == port;
    case kPinSerialSend: return model->SerialSendPort() == port;
    default: return false;
    }
}

}  // namespace KX_CHIP
