// What a flowchart asks of the microcontroller chip it runs on. The chip
// part implements it; a flowchart head finds the chip of its flowchart by
// name each time it needs it and forwards one request, so the flowchart
// library never depends on the chip library.
#pragma once

#include <string>

class FlowChipAccess {
public:
    virtual ~FlowChipAccess() = default;

    // The flowchart this chip runs, and the chip type ("PICAXE18" ...).
    virtual std::string GetFlowchartName() const = 0;
    virtual std::string GetChipTypeName() const = 0;

    // 0 when no port has the name.
    virtual int SetOutputByName(const std::string& name, int action) = 0;
    virtual int SetOutputsToNumber(int number) = 0;
    virtual int SetMotorPins(const std::string& name, int direction) = 0;
    virtual std::string GetMotorPartnerName(const std::string& name) = 0;
    // One name a line.
    virtual std::string GetMotorOutputNames() = 0;
    virtual std::string GetOutputNames() = 0;
    virtual std::string GetInputNames() = 0;
    virtual std::string GetAnalogInputNames() = 0;
    virtual int ReadInputsAsNumber() = 0;
    virtual int GetAnalogInputValue(int number) = 0;
    virtual int IsDigitalPort(const std::string& name) = 0;
    virtual int GetPortValueByName(const std::string& name) = 0;
    // 50: no such port; 51: a digital port, not an analog one.
    virtual int GetPortNumber(const std::string& name) = 0;
    virtual int GetAnalogPortNumber(const std::string& name) = 0;
    virtual int CountInputs() = 0;
    virtual int CountOutputs() = 0;
    virtual bool IsResetEnabled() = 0;
    virtual bool IsResetHigh() = 0;
    virtual void ResetOutputs() = 0;
    virtual void StopPwm() = 0;
    virtual void StartPulseMeasure(int portNumber, int level) = 0;
    virtual int GetPulseLength() = 0;
    virtual int IsPulseDone() = 0;
    virtual bool IsSerialEnabled() = 0;
    virtual int SendSerialData(const int values[6], int fullPacket) = 0;
    virtual int ReadSerialInput() = 0;
    virtual int GetSerialReceiveNumber() = 0;
    virtual int GetSerialSendNumber() = 0;
    // The line a program for this chip begins with (after the
    // declarations); empty for most chips.
    virtual std::string GetInitLine() { return {}; }

    // The long-term memory: a byte at an 8-bit address, 0 at or beyond the
    // size; a text is written whole from the address or not at all.
    virtual unsigned char ReadMemory(int /*address*/) const { return 0; }
    virtual void WriteMemory(int /*address*/, unsigned char /*byte*/) {}
    virtual void WriteMemoryString(int /*address*/, const std::string& /*text*/) {}
    virtual int GetMemorySize() const { return 0; }
    // The square-wave generator (its pin is chosen with SetOutputByName,
    // action 3) and the end of a pulse measurement.
    virtual void StartPwm(double /*frequency*/) {}
    virtual void StopPulseMeasure() {}
    // 18 or 28 for a plain PIC chip of that many pins; 0 for any other.
    virtual int GetPlainPicPinCount() { return 0; }
};
