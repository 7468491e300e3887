// The inside of a microcontroller chip: its ports with their names,
// directions and values, the pins that can carry serial data, the reset
// pin and a small byte memory. Flowchart blocks read and write port values
// by name through the chip part; the chip part copies pin voltages into
// the input ports and drives its output pins from the output ports every
// step. There is no instruction-set emulation.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

class CTerminal;

namespace KX_CHIP {

// What a port currently is.
enum PortRole : int {
    kRoleInput = 0,  // digital when the digital flag is set, else analog
    kRoleOutput = 1,
    kRoleReset = 2,
    kRoleSerialReceive = 3,
    kRoleSerialSend = 4,
};

// Whether a stored role is one of the above.
constexpr bool IsPortRole(int role) { return role >= kRoleInput && role <= kRoleSerialSend; }

// What a pin can be (CChipPin::HasRole).
enum PinRole : int {
    kPinDigitalInput = 0,
    kPinAnalogInput = 1,
    kPinOutput = 2,
    kPinSerialReceive = 4,
    kPinSerialSend = 5,
};

class CChipPort {
public:
    CChipPort() = default;
    CChipPort(int role, std::string name, int analog)
        : role(role), digital(analog ? 0 : 1), name(std::move(name)) {}
    CChipPort(const CChipPort&) = default;
    CChipPort& operator=(const CChipPort&) = default;
    virtual ~CChipPort() = default;

    std::string GetName() const { return name; }
    // Takes role, name, digital flag, value and enabled flag of the other.
    // A role that is none of the port roles (a damaged file) is not taken:
    // the port keeps the one it has, so the pin stays what the chip made it.
    void CopyStateFrom(const CChipPort& other);

    int role = kRoleInput;
    int digital = 1;
    std::string name;
    int value = 0;
    int enabled = 1;
};

class CMCUBase;

// One port paired with the chip pin that carries it.
struct CChipPin {
    CChipPort* port = nullptr;
    CTerminal* terminal = nullptr;  // null for a port without a pin
    int number = 0;                 // map key; -1 for the reset port
    CMCUBase* model = nullptr;

    bool HasRole(int pinRole) const;
};

// "Output" and 7 give Output7.
std::string MakePortName(const std::string& prefix, int number);

class CMCUBase {
public:
    using PortMap = std::map<int, CChipPort*>;
    using PortRefs = std::vector<CChipPort*>;

    CMCUBase(std::string typeName, int memorySize, int plainChip);
    CMCUBase(const CMCUBase&) = delete;
    CMCUBase& operator=(const CMCUBase&) = delete;
    virtual ~CMCUBase() = 0;

    // Enabled digital inputs and serial receive pins of the digital-input
    // map, then enabled analog inputs, then (when asked) the enabled reset.
    virtual void CollectInputPorts(PortRefs& out, bool withReset);
    // Applies a stored port layout; the base keeps its own layout.
    virtual void UpdatePorts(const std::vector<CChipPort>& stored);
    // The full-scale value is the resting level of the send line.
    virtual void SetSerialMode(bool on, int fullScale);
    // The BASIC line that sets the pin directions; empty when none.
    virtual std::string GetInitLine();

    void CollectOutputPorts(PortRefs& out);
    void CollectPorts(PortRefs& out, bool all);
    // The inputs CollectInputPorts lists, appended to `out` unless already
    // at or after `from`.
    void AppendInputPorts(PortRefs& out, size_t from, bool withReset);
    void SetPortValue(const std::string& name, int value);
    // 50 means there is no such port.
    int GetPortNumber(const std::string& name) const;
    int GetAnalogPortNumber(const std::string& name) const;
    int GetPortNumberOf(const CChipPort* port) const;
    bool IsDigitalInputMapPort(const CChipPort* port) const { return InMap(digitalInputs, port); }
    bool IsOutputMapPort(const CChipPort* port) const { return InMap(outputs, port); }
    bool IsAnalogMapPort(const CChipPort* port) const { return InMap(analogs, port); }
    int GetPort(const std::string& name, CChipPort& out) const;
    void RenamePort(const std::string& name, const std::string& newName);
    void CopyPortStates(const std::vector<CChipPort>& states);
    void SetDigitalInputPort(int number, int enabled);
    void SetOutputPort(int number, int enabled);
    void SetAnalogInputPort(int number, int enabled);
    unsigned char ReadMemory(int address) const;
    void WriteMemory(int address, unsigned char byte);
    void WriteMemoryString(int address, const std::string& text);
    bool HasSerialPorts() const { return serialReceive && serialSend; }
    bool HasResetPort() const { return reset != nullptr; }
    int IsResetEnabled() const { return reset ? reset->enabled : 0; }
    void SetResetEnabled(int enabled);
    int IsPlainPicType() const { return plainChip; }
    int GetMemorySize() const { return memorySize; }
    const std::string& GetTypeName() const { return typeName; }
    std::vector<CChipPin> BindPins(const std::vector<CTerminal*>& inputTerminals,
                                   const std::vector<CTerminal*>& outputTerminals);

    std::deque<CChipPort>& Ports() { return ports; }
    const std::deque<CChipPort>& Ports() const { return ports; }
    const PortMap& DigitalInputMap() const { return digitalInputs; }
    const PortMap& OutputMap() const { return outputs; }
    const PortMap& AnalogMap() const { return analogs; }
    CChipPort* SerialReceivePort() const { return serialReceive; }
    CChipPort* SerialSendPort() const { return serialSend; }
    CChipPort* ResetPort() const { return reset; }
    const std::string& InputPrefix() const { return inputPrefix; }
    const std::string& OutputPrefix() const { return outputPrefix; }
    const std::string& AnalogPrefix() const { return analogPrefix; }

protected:
    // Building the layout.
    CChipPort* AddPort(int role, const std::string& name, int analog = 0);
    CChipPort* AddInput(int number) { return AddPort(kRoleInput, MakePortName(inputPrefix, number)); }
    CChipPort* AddOutput(int number) { return AddPort(kRoleOutput, MakePortName(outputPrefix, number)); }
    CChipPort* AddAnalog(int number) { return AddPort(kRoleInput, MakePortName(analogPrefix, number), 1); }
    CChipPort* AddReset();
    void AllocateMemory() { memory.assign(static_cast<size_t>(memorySize), 0); }
    CChipPort* Find(const std::string& name);
    const CChipPort* Find(const std::string& name) const;
    static bool InMap(const PortMap& map, const CChipPort* port);
    static int KeyOf(const PortMap& map, const CChipPort* port);
    // The by-map layout variants of the models.
    enum class MapLayout { Digital, Analog, Usart };
    void UpdatePortsByMap(const std::vector<CChipPort>& stored, MapLayout layout);
    // The direction line text around the digits.
    std::string DirectionLine(const std::string& digits) const;

    std::deque<CChipPort> ports;
    PortMap digitalInputs;
    PortMap outputs;
    PortMap analogs;
    CChipPort* serialReceive = nullptr;
    CChipPort* serialSend = nullptr;
    CChipPort* reset = nullptr;
    int plainChip = 0;
    int memorySize = 0;
    std::vector<unsigned char> memory;
    std::string typeName;
    std::string inputPrefix, outputPrefix, analogPrefix, receiveName, sendName, resetName;
};

}  // namespace KX_CHIP
