// The blocks that talk with the person using the design: the read block
// holds its flowchart until a number is submitted in one of the flowchart's
// input boxes and stores it in a variable; the write block puts a variable's
// value, a text or a line break into the flowchart's write boxes. Neither
// has a BASIC form: each becomes a comment line with a warning.
#pragma once

#include <cstdint>
#include <string>

#include "programming/flowchart/flow_object.h"

// Property pages and their controls.
enum FlowReadWritePage : int {
    kFlowReadPage = 631,
    kReadNameBox = 42010,
    kFlowWritePage = 629,
    kWriteValueRadio = 45172,
    kWriteTextRadio = 45170,
    kWriteNewLineRadio = 45171,
    kWriteVariableBox = 48004,
    kWriteTextBox = 48003,
};

// Picture sets of the two blocks.
enum FlowReadWritePictureSet : int {
    kFlowReadSet = 7500,
    kFlowWriteSet = 7501,
};

// The BASIC codes of the two blocks: no equivalent, a warning each.
constexpr int kReadWarning = 2006;
constexpr int kWriteWarning = 2007;

// Write modes.
enum FlowWriteMode : int { kWriteValue = 0, kWriteText = 1, kWriteNewLine = 2 };

class CFlowRead : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowRead)
    CFlowRead();

    void AfterSolve() override;
    void Serialize(CArchive& ar) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    void OnPropertyCommand(PropertyPageHost* page, int controlId) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    void UpdateCaption() override;

    int32_t readPending = 0;
    std::string editName = "x";
    CNumber editNumber;
};

class CFlowWrite : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowWrite)
    CFlowWrite();

    void Execute() override;
    void Serialize(CArchive& ar) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    void OnPropertyCommand(PropertyPageHost* page, int controlId) override;
    int OnUpdatePropertyControl(CmdUI& ui) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    void UpdateCaption() override;

    int32_t writeMode = kWriteValue;
    std::string modeText;
    std::string editVariable;
    std::string editText;
    std::string lastVariable = "x";
};
