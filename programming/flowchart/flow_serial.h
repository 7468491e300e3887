// The send and receive blocks pass up to six values from one flowchart to
// another as a packet of six numbered addresses: 1 a variable, 2 the chip's
// digital inputs as one number, 3 to 6 analog inputs 0 to 3. A send block
// offers its packet to the receive blocks of every other flowchart that are
// waiting when it sends and whose flowchart is in the same situation:
// both on chips with serial communication switched on, or neither on a
// chip. On chips the packet also goes out bit by bit on the send pin, and a
// receiving chip takes the values only when its receive pin was seen high
// between the send and the delivery. In a program the pair becomes a
// "serout" and a "serin" statement at 1200 baud.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "programming/flowchart/flow_object.h"

// Controls of the two pages.
enum FlowSerialPage : int {
    kFlowSendPage = 639,
    kSendVariableCheck = 45188,
    kSendVariableBox = 48011,
    kSendAnalogCheck = 48008,
    kSendAnalogCombo = 45189,
    kSendDigitalCheck = 45224,
    kSendAnimateCheck = 45190,
    kFlowReceivePage = 640,
    kReceiveAddressCombo = 45191,
    kReceiveLabelBox = 45192,
};

// The BASIC codes of the pair.
enum FlowSerialBasicCode : int {
    kBasicNoSerial = 957,  // E109
};

// The send block's tool buttons: their picture and commands.
constexpr int kSendToolBitmap = 598;
constexpr int kSendToolCommands[5] = {36111, 36112, 36113, 36074, 36043};

class CFlowSend : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowSend)
    CFlowSend();

    // The steps the packet needs from the trigger to its delivery.
    int PacketSteps(bool withChip) const;
    // The number of analog inputs sent, 1 to 4.
    int AnalogCount() const;

    void CreateDefaultChildren() override;
    void Execute() override;
    void AfterSolve() override;
    double GetDuration() override;
    void Abort() override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    std::string GetBasicDeclarations(int& kind, CFlowStart* compiled) override;
    void UpdateCaption() override;
    void Serialize(CArchive& ar) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    int OnUpdatePropertyControl(CmdUI& ui) override;
    int GetToolButtons(int commandIds, int bitmap) override;
    int GetToolButtonState(int button, int state) override;

    CNumber analogCount;
    std::string variableEdit = "x";
    int32_t sendDigital = 1;
    int32_t sendVariable = 1;
    int32_t animateFull = 0;
    int32_t sendAnalog = 0;
    std::array<int32_t, 6> sendValues{-1, -1, -1, -1, -1, -1};
    int32_t sending = 0;
    int32_t stepCount = 0;

private:
    // Whether the flowchart had a chip when the packet went out.
    bool sentWithChip_ = false;
    // Whether the block's time includes the packet's, as found when it
    // last triggered.
    bool durationWithChip_ = true;
    bool chipKnown_ = false;
};

class CFlowReceive : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowReceive)
    CFlowReceive();

    // True when the block does not belong to `head`'s flowchart.
    bool IsOtherFlowchart(CFlowStart* head) const;
    // Mode 0: every block; mode 1: a waiting block whose flowchart is in the
    // sender's situation (both with serial chips, or neither with a chip).
    int IsReady(int mode, bool senderHasChip);
    // Arms the block for a packet when its flowchart matches the sender's;
    // answers whether it is waiting.
    int Prepare(bool senderHasChip);
    // Takes a packet: 1 when stored and the block is not waiting, else 0.
    int Deliver(const int values[6]);
    // 1: the address changed; 2: the label changed.
    void UpdateCaption(int mode);

    void CreateDefaultChildren() override;
    void OnCircuitEdited() override;
    void Execute() override;
    void AfterSolve() override;
    void Abort() override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    std::string GetBasicDeclarations(int& kind, CFlowStart* compiled) override;
    void UpdateCaption() override;
    void Serialize(CArchive& ar) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;

    std::array<std::string, 6> receiveNames;
    int32_t addressIndex = 0;
    std::string labelName = "x";
    std::string addressText;
    int32_t received = 0;
    int32_t armed = 0;
    int32_t highCount = 0;
    std::string labelEdit = "x";

private:
    // Whether the block was armed by a sender on a chip: it then counts
    // the receive line's high steps.
    bool armedWithChip_ = false;
    void SetDefaultNames();
};
