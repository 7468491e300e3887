// The blocks with two exits, and the input decision. A two-exit block
// evaluates a condition once when it triggers, remembers which exit the
// condition leads to and pulses only that exit in its done step. Its
// pictures hold one drawing per orientation (the exits leave the diamond on
// different sides), so turning the block rebuilds its terminals from the
// picture of the new orientation instead of turning them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "programming/flowchart/flow_object.h"

// Picture sets of the blocks on the chip's ports and variables.
enum FlowPortPictureSet : int {
    kFlowDecisionSet = 8400,
    kFlowVariableSet = 8401,
    kFlowIncrementSet = 8402,
    kFlowAnalogReadSet = 8403,
    kFlowOutputSet = 8404,
    kFlowMotorSet = 8405,
};

// Controls of the decision's property page.
enum FlowDecisionPage : int {
    kFlowDecisionPage = 641,
    kDecisionInputCombo = 45187,
    kDecisionStateCombo = 45194,
    kDecisionValueBox = 42002,
    kDecisionValueCaption = 45599,
};

// BASIC codes of the decision.
enum FlowDecisionBasicCode : int {
    kBasicNoAnalogController = 829,   // E104
    kBasicInputNotFound = 710,
    kBasicNoAnalogInputs = 1013,      // E110
    kBasicAnalogOnOff = 931,          // E105
    kBasicDigitalCompared = 932,      // E108
};

// The file forms from which decisions store their kind of test.
constexpr uint16_t kDecisionTestSibling = 0x10B3;
constexpr uint16_t kDecisionTestThis = 0x20B1;

// The caption fitting of the blocks that build their caption from copies
// of their parts: while the caption child finds `build()` too wide,
// `shrink` removes one character from the copy the block's rule chooses
// (false when nothing is left to remove); when anything was removed,
// `finish` makes the final cut. Answers the shown caption.
std::string FitCaptionCopies(CFlowObject& block, const std::function<std::string()>& build,
                             const std::function<bool()>& shrink, const std::function<void()>& finish);
// Cuts `n` more characters from a copy and appends "..".
void CutWithDots(std::string& copy, int n);
// Hands `text` (shown) and `caption` (full) to the block's caption child.
void ShowBlockCaption(CFlowObject& block);
// Fills a combo box with the lines of `lines` and selects `selected` (the
// first line when `selectFirst` and nothing matches).
void FillCombo(PropertyPageHost* page, int comboId, const std::string& lines, const std::string& selected,
               bool selectFirst = false);
// The channel text of an analog read: the analog index, or past 10 (no
// port, a digital port) the label's last character when it reads as a
// non-zero number, else "0".
std::string AnalogChannelText(int index, const std::string& label);
// The controller classes without analog inputs ("STAMP", "18 pin PIC").
bool IsNoAnalogClass(const std::string& chipClass);
// The design's program language (0 without a design).
int DesignProgramLanguage(const CCircuit* design);

class CFlowTwoExit : public CFlowObject {
public:
    CFlowTwoExit();

    // The truth of the block's condition: sets `exitTaken` by orientation
    // and answers -1, or answers a status code.
    virtual int Evaluate() = 0;

    void CreateDefaultChildren() override;
    // One terminal per mark of the picture of the block's orientation.
    void CreateTerminals(int kind) override;
    int ApplyRotation(int newOrientation, int oldOrientation, int result, int ignored, CFloatPoint centre, int ignored2,
                      int ignored3) override;
    void Stamp(CMatrix& matrix) override;
    void Execute() override;
    bool IsTwoExitBlock() override;

    // Orientations 0 and 3 take exit 1 for a true condition, the others
    // exit 2.
    void ChooseExit(bool truth);

    // The exit (1 or 2) the last evaluation chose.
    int32_t exitTaken = 2;
};

class CFlowDecision : public CFlowTwoExit {
public:
    DECLARE_SERIAL(CFlowDecision)
    CFlowDecision();

    int Evaluate() override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    std::string GetBasicDeclarations(int& kind, CFlowStart* compiled) override;
    void UpdateCaption() override;
    // 3: the state text sets the kind of test; 4: a number's text becomes
    // the right side's text. Other selectors do nothing.
    void ParseOldCaption(int selector);

    void Serialize(CArchive& ar) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    int OnUpdatePropertyControl(CmdUI& ui) override;

    // The full caption and its right side as shown.
    std::string BuildCaption(const std::string& label, const std::string& right) const;
    std::string RightSideText() const;

    std::string inputNames;
    std::string inputLabel;
    std::string legacyInputNames[4];
    int32_t portNumber = 0;
    int32_t digitalTest = 1;
    int32_t operatorIndex = 0;
    int32_t compareWithVariable = 0;
    std::string compareText = "0";
    std::string editCompareText = "0";
    int32_t onState = 1;

private:
    // The state box's selection while the page is open (-1 closed).
    int stateSelection_ = -1;
};

// The operator texts of the comparisons (" = " ... " <> "), by index.
const char* ComparisonOperatorText(int index);
// The index of an operator text, or -1.
int ComparisonOperatorIndex(const std::string& text);
// a op b for the comparison index (0 =, 1 >, 2 >=, 3 <, 4 <=, 5 <>).
bool CompareByIndex(int64_t a, int index, int64_t b);
