// The blocks that move values between a flowchart and its chip's ports and
// long-term memory. The read-input block reads the digital inputs as one
// number, one analog input, a memory byte or the length of a pulse into a
// variable; the write-output block writes a value to all digital outputs,
// into the memory (a variable's value, or a character or number sequence)
// or as a pulse on one output. Each block delegates to one strategy a port
// type, made the first time the type is chosen and kept afterwards, so that
// switching back finds the earlier settings; only the current strategy is
// stored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "programming/flowchart/flow_object.h"

// Picture sets of the blocks on ports, sound, random numbers and serial
// links.
enum FlowPortIoPictureSet : int {
    kFlowReadInputSet = 9300,
    kFlowWriteOutputSet = 9301,
    kFlowSoundSet = 9302,
    kFlowRandomSet = 9303,
    kFlowSendSet = 9304,
    kFlowReceiveSet = 9305,
};

// Controls of the read-input page.
enum FlowReadInputPage : int {
    kFlowReadInputPage = 675,
    kReadInputDigitalRadio = 45085,
    kReadInputAnalogRadio = 45087,
    kReadInputMemoryRadio = 45089,
    kReadInputPulseRadio = 45091,
    kReadInputPinCombo = 45295,
    kReadInputVariableBox = 48019,
    kReadInputOffsetLabel = 45667,
    kReadInputAddressBox = 42008,
    kReadInputTriggerLabel = 45668,
    kReadInputPositiveRadio = 45297,
    kReadInputNegativeRadio = 45298,
};

// Controls of the write-output page.
enum FlowWriteOutputPage : int {
    kFlowWriteOutputPage = 682,
    kWriteOutputValueLabel = 45660,
    kWriteOutputValueBox = 48025,
    kWriteOutputSequenceCheck = 45299,
    kWriteOutputDigitalRadio = 45300,
    kWriteOutputMemoryRadio = 45301,
    kWriteOutputPulseRadio = 45302,
    kWriteOutputPinLabel = 45661,
    kWriteOutputPinCombo = 45303,
    kWriteOutputOffsetLabel = 45662,
    kWriteOutputAddressBox = 42009,
};

// Port types of the read-input block.
enum FlowReadInputType : int { kReadDigital = 0, kReadAnalog = 1, kReadMemory = 2, kReadPulse = 3 };
// Port types of the write-output block (memory and pulse are numbered
// differently from the read-input block's).
enum FlowWriteOutputType : int { kWriteDigital = 0, kWriteMemory = 1, kWritePulse = 2 };

// Statement families for the generator's feature word.
enum FlowFeature : int {
    kFeatureDigitalRead = 0x1,
    kFeatureRandom = 0x2,
    kFeaturePulseIn = 0x4,
    kFeaturePulseOut = 0x8,
    kFeatureSound = 0x10,
    kFeatureMemory = 0x20,
};

// The name a variable has in a program: "x" when it is empty or holds a
// blank (the block keeps its own name).
std::string ProgramVariableName(const std::string& name);
// A memory address as the blocks keep it: a variable's name, or a number
// (saturating), the other left empty or -1.
struct FlowAddress {
    std::string name;
    CNumber number;
    std::string edit;
    int32_t isVariable = 0;

    FlowAddress();
    // The stored form: the name, or the number's display text.
    std::string Text() const;
    void SetFromText(const std::string& text);
    // The address in use: the variable's value (-1 without one) or the
    // number truncated, low 8 bits.
    int Resolve(CFlowStart* head) const;
    // The page exchange of the address box, limited to the chip's memory.
    void Exchange(PropertyExchange& dx, int controlId, CFlowObject& block, bool emptyResets);
};

// Decodes "(n1,n2,...)": leading '(' and trailing ')' dropped, each piece
// between commas a byte (saturating conversion), ending at the first 0 and
// at `limit` bytes.
std::string DecodeNumberSequence(std::string_view text, size_t limit);
// The digits of a text with blanks at both ends removed as a number, or -1
// when it is empty or holds anything but decimal digits.
int ParseDigits(std::string_view text);

// What a port block's strategy does for it.
class FlowPortStrategy {
public:
    virtual ~FlowPortStrategy() = default;
    virtual void Execute() = 0;
    virtual void OnFinish() {}
    virtual void InitPropertyPage(PropertyPageHost* page) = 0;
    virtual void DoPropertyExchange(PropertyExchange& dx) = 0;
    virtual int OnUpdatePropertyControl(CmdUI& ui) = 0;
    virtual std::string GetBasicLines(int& error, CFlowStart* head) = 0;
    virtual std::string GetBasicDeclarations(int& kind, CFlowStart* head) = 0;
    virtual void Serialize(CArchive& ar) = 0;
    virtual std::string GetCaptionText() = 0;
    virtual int GetFeatureFlags() { return 0; }
};

// A block that delegates to one strategy a port type: the strategies are
// made on first choice and kept; only the current one is stored, after
// the type.
class CFlowPortBlock : public CFlowObject {
public:
    // A valid type makes its strategy current; other values change nothing.
    void SelectStrategy(int type);
    int GetPortType() const { return portType; }
    // The head the block works through (null without one).
    CFlowStart* Head() { return GetOwningStart(); }

    void OnFinish() override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    std::string GetBasicDeclarations(int& kind, CFlowStart* compiled) override;
    int GetFeatureFlags() override;
    // The block's word, ": " and the strategy's text, fitted to the
    // caption child.
    void UpdateCaption() override;
    void Serialize(CArchive& ar) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    // The page is gone: the block keeps no pointer to it.
    void OnPropertyPageClosed(int value) override;
    int OnUpdatePropertyControl(CmdUI& ui) override;

    PropertyPageHost* pageWindow = nullptr;  // not owned; null while no page shows the block

protected:
    CFlowPortBlock(int typeCount, int captionId);
    ~CFlowPortBlock() override;
    virtual std::unique_ptr<FlowPortStrategy> MakeStrategy(int type) = 0;
    // The type radios in type order. True when the user chose another
    // type: its strategy is then current and shows on the page, and the
    // rest of the exchange is left out.
    bool ExchangeType(PropertyExchange& dx, std::initializer_list<int> radios);

    FlowPortStrategy* impl_ = nullptr;
    int32_t portType = 0;

private:
    std::vector<std::unique_ptr<FlowPortStrategy>> strategies_;
    int captionId_;
};

class CFlowReadInput : public CFlowPortBlock {
public:
    DECLARE_SERIAL(CFlowReadInput)

    class CFlowReadInput_impl : public FlowPortStrategy {
    public:
        explicit CFlowReadInput_impl(CFlowReadInput& owner) : block(&owner) {}
        void InitPropertyPage(PropertyPageHost* page) override;
        void DoPropertyExchange(PropertyExchange& dx) override;
        int OnUpdatePropertyControl(CmdUI& ui) override;
        std::string GetBasicDeclarations(int& kind, CFlowStart* head) override;
        void Serialize(CArchive& ar) override;

        CFlowReadInput* block;  // not owned
        std::string varName = "x";
        std::string varEdit = "x";

    protected:
        // The variable box, then the block's component share.
        void ExchangeVariable(PropertyExchange& dx);
    };
    class CFlowReadInput_digImpl;
    class CFlowReadInput_anImpl;
    class CFlowReadInput_memImpl;
    class CFlowReadInput_pulseImpl;

    CFlowReadInput();

    CFlowReadInput_impl* Strategy() const { return static_cast<CFlowReadInput_impl*>(impl_); }

    void Execute() override;
    void AfterSolve() override;
    void DoPropertyExchange(PropertyExchange& dx) override;

protected:
    std::unique_ptr<FlowPortStrategy> MakeStrategy(int type) override;
};

class CFlowWriteOutput : public CFlowPortBlock {
public:
    DECLARE_SERIAL(CFlowWriteOutput)

    class CFlowWriteOutput_impl : public FlowPortStrategy {
    public:
        explicit CFlowWriteOutput_impl(CFlowWriteOutput& owner) : block(&owner) {}
        int OnUpdatePropertyControl(CmdUI& ui) override;
        std::string GetBasicDeclarations(int& kind, CFlowStart* head) override;
        void Serialize(CArchive& ar) override;
        // The sequence mode of the memory strategy; false for the others.
        virtual bool IsSequence() const { return false; }

        CFlowWriteOutput* block;  // not owned
        std::string valueText = "x";
    };
    class CFlowWriteOutput_digImpl;
    class CFlowWriteOutput_memImpl;
    class CFlowWriteOutput_pulseImpl;

    CFlowWriteOutput();

    CFlowWriteOutput_impl* Strategy() const { return static_cast<CFlowWriteOutput_impl*>(impl_); }

    void Execute() override;
    void DoPropertyExchange(PropertyExchange& dx) override;

protected:
    std::unique_ptr<FlowPortStrategy> MakeStrategy(int type) override;
};
