// The output blocks: a heater, a lamp, an alarm, a can dispenser, an
// illuminated sign, a wheel, a 7-segment display and a radio transmitter and
// receiver. They read the logic levels at their inputs after every accepted
// step and show the result as a picture, a text or a sound, without loading
// the network; only the receiver drives its output, like a logic input.
// The transmitters and receivers pass a level between them through the
// design's change mask, two accepted steps late.
//
// The blocks with a panel form show a copy of themselves on a control
// block's panel; the block hands its copies what to show after every step.
#pragma once

#include <cstdint>
#include <string>

#include "core/component.h"

class CFlowMeterMessage;
class CVisual;

// Picture sets of the output blocks (resources/pictures/manifest.txt).
enum OutputPictureSet : int {
    kHeaterSet = 8030,
    kHeaterPanelSet = 8031,
    kOutputLampSet = 8032,
    kOutputLampPanelSet = 8033,
    kAlarmSet = 8034,
    kAlarmPanelSet = 8035,
    kCanSet = 8036,
    kCanPanelSet = 8037,
    kSignSet = 8038,
    kSignPanelSet = 8039,
    kTransmitterSet = 8040,
    kReceiverSet = 8041,
    kWheelSet = 8042,
    kWheelPanelSet = 8043,
    kDigitSet = 8044,
    kDigitPanelSet = 8045,
};

// The sign's property page and its text box.
enum : int {
    kPageSign = 650,
    kSignMessageBox = 48017,
};

// Takes the panel picture set when the component is a panel copy (set 0:
// none).
void UsePanelPictures(CComponent& component, int panelSet);

// What the heater, lamp, alarm, can, sign and transmitter share: the input
// test and the state the picture shows.
class CSystemOutput : public CComponent {
public:
    DECLARE_SERIAL(CSystemOutput)
    CSystemOutput();

    void AfterSolve() override;
    void Serialize(CArchive& ar) override;
    void OnEditSuspendToggled() override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    int GetElementKind() override;
    void ExportXml(CXmlExporter& xml) override;

    // The state from the first terminal (strictly above the design's input
    // threshold); the recording flag is set.
    void TestInput();
    // Frame `on` as the display state, drawn.
    void ShowFrame(int on);

    int32_t state = 0;
    int32_t shownState = 0;

protected:
    // The picture set of the class and of its panel form (0: none).
    CSystemOutput(const char* pictureClass, int panelSet);
    void CreateDefaultChildren() override;
    int panelSet_ = 0;
    // The shown state as the file gave it, written back until the block
    // shows a state of its own, so that a save after a load keeps it.
    int32_t storedShown_ = 0;
    bool shownFromFile_ = false;
};

// Heater, lamp, alarm: frame 0 off, 1 on.
class CSystemHeater : public CSystemOutput {
public:
    DECLARE_SERIAL(CSystemHeater)
    CSystemHeater();

    // --- What the heater adds. ---
    virtual void ShowState(int on);

    void AfterSolve() override;
    CPart* CreateBlockCopy() override;
    std::string& GetXmlClassName(std::string& out) override;

protected:
    CSystemHeater(const char* pictureClass, int panelSet);
    // The part of the after-solve that the three share: the change shown
    // on the block and its copies.
    void ShowChange();
};

class CSystemLamp : public CSystemHeater {
public:
    DECLARE_SERIAL(CSystemLamp)
    CSystemLamp();
    std::string& GetXmlClassName(std::string& out) override;
};

// While its input is high the alarm keeps the design's buzzer sounding.
class CSystemAlarm : public CSystemHeater {
public:
    DECLARE_SERIAL(CSystemAlarm)
    CSystemAlarm();
    void AfterSolve() override;
    std::string& GetXmlClassName(std::string& out) override;
};

// A rising input dispenses one can: frames 1 to 3 and back to 0 over four
// times the steps per frame; the input must fall before the next.
class CSystemCan : public CSystemOutput {
public:
    DECLARE_SERIAL(CSystemCan)
    CSystemCan();

    // --- What the can adds. ---
    virtual void Animate(int stepsPerFrame, uint32_t drawFlags, int input);

    void AfterSolve() override;
    void Serialize(CArchive& ar) override;
    CPart* CreateBlockCopy() override;
    std::string& GetXmlClassName(std::string& out) override;

    int32_t dispensing = 0;
    int32_t ready = 1;
    int32_t counter = 0;
};

// The illuminated sign: shows its message while its input is high.
class CSystemMessage : public CSystemOutput {
public:
    DECLARE_SERIAL(CSystemMessage)
    CSystemMessage();

    // --- What the sign adds. ---
    // The display text fitted to the box from the message; shown while the
    // state is 1, a blank otherwise.
    virtual void UpdateMessage();
    virtual void ShowMessage(const std::string& display, uint32_t drawFlags, const std::string& full);

    void CreateDefaultChildren() override;
    void AfterSolve() override;
    void Serialize(CArchive& ar) override;
    CPart* CreateBlockCopy() override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    // The message child, or null.
    CFlowMeterMessage* FindMessageChild();

    std::string message = " ";
    std::string displayText = " ";
};

// The transmitter: its input of the step before goes into the change mask.
class CSystemASend : public CSystemOutput {
public:
    DECLARE_SERIAL(CSystemASend)
    CSystemASend();

    void AfterSolve() override;
    void Serialize(CArchive& ar) override;
    std::string& GetXmlClassName(std::string& out) override;

    int32_t frame = 0;
    int32_t previousState = 0;
};

// The wheel: one of twelve positions a step while its two inputs differ.
class CSystemMotor : public CComponent {
public:
    DECLARE_SERIAL(CSystemMotor)
    CSystemMotor();

    void CreateDefaultChildren() override;
    void AfterSolve() override;
    void Serialize(CArchive& ar) override;
    CPart* CreateBlockCopy() override;
    int GetElementKind() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    int32_t direction = 1;  // 0 one way, 1 stopped, 2 the other way
};

// The 7-segment display: shows the 4-bit code of its inputs (terminal 0
// the most significant bit).
class CSystem7SLED : public CComponent {
public:
    DECLARE_SERIAL(CSystem7SLED)
    CSystem7SLED();

    // --- What the display adds. ---
    virtual void ShowCode(int code, uint32_t drawFlags);

    void CreateDefaultChildren() override;
    void AfterSolve() override;
    void ResetDisplayState() override;
    void Serialize(CArchive& ar) override;
    CPart* CreateBlockCopy() override;
    int GetElementKind() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    int32_t lastCode = 0;
};

// The receiver: its output is high while the change mask is non-zero, and
// driven low otherwise.
class CSystemAReceive : public CComponent {
public:
    DECLARE_SERIAL(CSystemAReceive)
    CSystemAReceive();

    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void Serialize(CArchive& ar) override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    int32_t frame = 0;
};
