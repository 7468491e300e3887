// The microcontroller chip as a part on the design sheet: a box with its
// input pins on the left, its output pins on the right and an optional
// reset pin at the bottom of the left side. It owns one chip model that
// holds the ports, their names and values and a small memory. The chip runs
// no instructions: the flowchart whose name it carries drives it through
// the operations below, and every step the chip copies its pin voltages
// into the input ports and drives its output pins from the output ports.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/component.h"
#include "programming/chip/mcu_base.h"
#include "programming/flowchart/flow_chip.h"

class CFlowMeterMessage;
class CFlowStart;

namespace KX_CHIP {

// Controls of the chip's property page.
enum ChipPageControl : int {
    kChipRunList = 45283,
    kChipFamilyStamp = 45084,  // the radios: STAMP, PICAXE, PIC, Generic
    kChipFamilyPicaxe = 45086,
    kChipFamilyPic = 45088,
    kChipFamilyGeneric = 45090,
    kChipTypeList = 45284,
    kChipComPortList = 45285,
    kChipProgrammerList = 45286,
    kChipPinList = 45287,
    kChipLabelBox = 45288,
    kChipSerialBox = 45289,
    kChipResetBox = 45290,
    kChipOutputs8to15Box = 45306,
};
// The Analog, Inputs and Outputs check boxes for pins 0 to 7.
extern const int kChipAnalogCheckIds[8];
extern const int kChipInputCheckIds[8];
extern const int kChipOutputCheckIds[8];

// The chip's square-wave output.
struct ChipSquareWave {
    double phase = 0.0;       // 0 to 1
    double level = 0.0;       // 0 or 1
    double frequency = 0.0;   // Hz
    double sampleRate = 0.0;  // steps per second

    // One step: the phase advances by frequency / rate; above half the
    // step rate the output toggles every step. Level 1 while the phase is
    // at most 0.5.
    void Step();
};

// The design files from which a port record stores its enabled flag, and
// the chip record has its present layout.
constexpr uint16_t kChipCurrentSibling = 0x10BF;
constexpr uint16_t kChipCurrentThis = 0x20BE;
// Files up to this word hold the oldest chip record.
constexpr uint16_t kChipOldestLast = 0x2082;
// Middle-layout files from which a further DWORD is stored.
constexpr uint16_t kChipMiddleExtraSibling = 0x10B3;
constexpr uint16_t kChipMiddleExtraThis = 0x20B7;

// The port record of a design file.
void SerializePort(CArchive& ar, CChipPort& port, uint16_t fileVersion);

class CChip : public CComponent, public FlowChipAccess {
public:
    DECLARE_SERIAL(CChip)

    static constexpr int kSerialBits = 120;
    static constexpr int kMaxStoredPorts = 256;
    static constexpr int kPropertyPage = 645;
    static constexpr int kWidth = 64;
    static constexpr int kPinPitch = 32;
    static constexpr int kFirstPin = 24;

    CChip();
    ~CChip() override;

    // --- Identity and life cycle. ---
    std::string GetFlowchartName() const override { return flowchartName; }
    std::string GetChipTypeName() const override { return typeName; }
    using CComponent::GetTypeName;
    std::string GetTypeName() const { return typeName; }
    // "Flowchart N" with the smallest N no chip of the design carries.
    std::string MakeDefaultName();
    // The model of a type name (null for a name outside the table), and the
    // family index (0 STAMP, 1 PICAXE, 2 PIC, 3 generic, 4 none).
    std::unique_ptr<CMCUBase> CreateModel(const std::string& type) const;
    static int GetMcuClassIndex(const std::string& type);
    static std::string SelectDefaultTypeForFamily(int family);
    static std::string GetDefaultTypeForKind(int kind);
    // Replaces the model by one of another type (the old one is dropped);
    // false, with nothing changed, for a name that makes no model.
    bool SetChipType(const std::string& type);
    CMCUBase* GetModel() const { return model.get(); }
    // The design's full-scale port value (255 without a design).
    int FullScale() const;

    // --- Pins, labels and size. ---
    void ResizeToModel(int quiet);
    void CreatePinTerminals();
    bool IsValidPinLabel(const std::string& text) const;
    void RenamePinLabel(const std::string& oldName, const std::string& newName);
    void RefreshFlowchartProgram();
    void ShowNameInUseWarning();
    // The pin label of a port name, or null.
    CFlowMeterMessage* FindPinLabel(const std::string& fullMessage) const;
    // The port a pin stands for: the name of the label in its row on its
    // side ("" without one).
    std::string PinPortName(const CTerminal* pin) const;
    const std::vector<CTerminal*>& InputTerminals() const { return inputTerminals; }
    const std::vector<CTerminal*>& OutputTerminals() const { return outputTerminals; }

    // --- The flowchart side. ---
    int SetOutputByName(const std::string& name, int action) override;
    int SetOutputsToNumber(int number) override;
    int SetMotorPins(const std::string& name, int direction) override;
    std::string GetMotorPartnerName(const std::string& name) override;
    std::string GetMotorOutputNames() override;
    std::string GetOutputNames() override;
    std::string GetInputNames() override;
    std::string GetAnalogInputNames() override;
    int IsAnalogInputName(const std::string& name);
    int ReadInputsAsNumber() override;
    int GetAnalogInputValue(int number) override;
    int IsDigitalPort(const std::string& name) override;
    int GetPortValueByName(const std::string& name) override;
    int GetPortNumber(const std::string& name) override;
    int GetAnalogPortNumber(const std::string& name) override;
    int CountInputs() override;
    int CountOutputs() override;
    bool IsResetEnabled() override;
    bool IsResetHigh() override;
    void ResetOutputs() override;
    void RestartFlowcharts();
    unsigned char ReadMemory(int address) const override;
    void WriteMemory(int address, unsigned char byte) override;
    void WriteMemoryString(int address, const std::string& text) override;
    int GetMemorySize() const override;
    void StartPwm(double frequency) override;
    void StopPwm() override;
    void StartPulseMeasure(int portNumber, int level) override;
    void StopPulseMeasure() override;
    int IsPulseDone() override { return pulseDone; }
    int GetPulseLength() override;
    bool IsSerialEnabled() override;
    int SendSerialData(const int values[6], int fullPacket) override;
    int ReadSerialInput() override;
    int GetSerialReceiveNumber() override;
    int GetSerialSendNumber() override;
    std::string GetInitLine() override;
    int GetPlainPicPinCount() override;

    // --- The property page (chip_page.cpp). ---
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    void OnPropertyCommand(PropertyPageHost* page, int controlId) override;
    int OnUpdatePropertyControl(CmdUI& ui) override;
    void FillRunList(PropertyPageHost* page);
    // The type list holds the names of the current type's family.
    void FillChipTypeList(PropertyPageHost* page, const std::string& current);
    void FillPinList(PropertyPageHost* page);
    // "in3", "ain0", "out7" to the port's name; empty for anything else.
    std::string GetPortNameForPinText(const std::string& entry) const;
    void ShowPinChecks(PropertyPageHost* page);
    void ClearPinChecks(PropertyPageHost* page);
    // Enables a pin check box by its port's presence and role.
    void UpdatePinCheckState(CmdUI& ui, bool editingAllowed);
    // The design is not edit-locked, or the chip may change while locked.
    bool IsEditingAllowed() const;

    // --- Part operations. ---
    void Serialize(CArchive& ar) override;
    void ExportXml(CXmlExporter& xml) override;
    CPoint GetReferencePoint(CPoint& out) override;
    void CreateDefaultChildren() override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    void SetForwardedClick(int forwarded, CPart* clicked) override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void OnDetach(int flag) override;
    void Draw(uint32_t drawFlags) override;
    bool AcceptsTextEdit(CPart* edited) override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    int GetElementKind() override { return 7; }
    int GetRequiredSampleRate(double& rate) override;
    std::string& GetXmlClassName(std::string& out) override;

    // --- Fields. ---
    std::string flowchartName;
    std::string typeName;
    int32_t pwmPortNumber = 0;
    double pwmFrequency = 0.0;
    int32_t pwmActive = 0;
    std::unique_ptr<ChipSquareWave> pwmWave;
    int32_t pulseLevel = 1;
    int32_t pulseDone = 0;
    int32_t pulseMeasuring = 0;
    uint32_t pulseSteps = 0;
    int32_t pulsePortNumber = 0;
    // The last value seen on the measured port; each chip keeps its own.
    double pulsePrevious = 0.0;
    int32_t relayoutAfterLoad = 0;
    int32_t notifyOnDestroy = 1;
    std::array<int32_t, kSerialBits> serialBits{};
    int32_t serialSending = 0;
    int32_t serialIndex = 0;
    int32_t serialCount = 0;
    // The page's state while it is open.
    std::string selectedPin;
    int32_t pageInitialised = 0;
    int32_t showOutputs8to15 = 0;

protected:
    void ForgetPart(CPart* gone) override;

private:
    bool OnPinLabelEdited(CPart* edited);
    // The enabled digital inputs, analog inputs and outputs (role 1), each
    // in ascending pin number.
    std::vector<CChipPort*> EnabledDigitalInputs() const;
    std::vector<CChipPort*> EnabledAnalogInputs() const;
    std::vector<CChipPort*> EnabledOutputs() const;
    // The flowchart head of the chip's own design that carries its name.
    CFlowStart* FindOwnFlowStart() const;
    std::vector<CFlowMeterMessage*> PinLabels() const;
    // Where the model's ports put their pins: inputs top down on the left,
    // outputs on the right, then the reset pin at the bottom left.
    struct PinPlace {
        std::string name;
        bool input = true;  // on the left (an input or the reset pin)
        CPoint at;          // the pin's end on the body
        CPoint label;       // its label's top-left
        int editable = 1;   // the label renames the port
    };
    std::vector<PinPlace> PinPlaces() const;
    // The pins and their labels in those places.
    void BuildPins(const std::vector<PinPlace>& places);
    void ReadCurrentLayout(CArchive& ar, uint16_t version);
    void ReadMiddleLayout(CArchive& ar, uint16_t version);
    void ReadOldestLayout(CArchive& ar);
    // A model for the type just read; an unknown type refuses the object.
    void MakeModelOrRefuse(CArchive& ar);

    // Takes a model (and remembers whether it is the USART model).
    void AdoptModel(std::unique_ptr<CMCUBase> made);
    // One step of the pulse measurement with the port's previous value.
    void PulseStep(double v, double threshold);

    std::unique_ptr<CMCUBase> model;
    bool usartType_ = false;
    // The port lists of a step, kept so that steps do not allocate.
    CMCUBase::PortRefs scratch_;
    std::vector<CTerminal*> inputTerminals;   // not owned: children
    std::vector<CTerminal*> outputTerminals;  // not owned: children
};

}  // namespace KX_CHIP

// The class records of the chip library (core/class_links.h).
void LinkChipClasses();
