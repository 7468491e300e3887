// The blocks that write flowchart variables: an assignment of one operand
// or of two operands joined by + - * or /, the add-one block, and the read
// of an analog input into a variable. Variables live in the flowchart
// head's table; a block creates the variable it first assigns.
#pragma once

#include <cstdint>
#include <string>

#include "programming/flowchart/flow_object.h"

// Controls of the three property pages.
enum FlowVariablePages : int {
    kFlowVariablePage = 627,
    kVariableOperatorCombo = 45168,
    kVariableNameBox = 48007,
    kVariableFirstBox = 42005,
    kVariableSecondBox = 42004,
    kFlowIncrementPage = 628,
    kIncrementNameBox = 48016,
    kFlowAnalogReadPage = 642,
    kAnalogReadInputCombo = 45230,
    kAnalogReadNameBox = 48012,
};

// BASIC codes of the variable blocks.
enum FlowVariableBasicCode : int {
    kBasicVariableWithoutValue = 1025,  // E111
    kBasicInternalName = 2012,          // W109
};

// The names the program generator uses itself (a variable of one of these
// names gets a warning).
bool IsInternalProgramName(const std::string& name);

// The result of an operator on two variable values, as 32-bit signed
// numbers that wrap; a quotient is exact and rounds halves away from zero,
// and a division by 0 gives range + 1. Answered wide so that the range
// check sees it whole.
int64_t ApplyArithmetic(int32_t a, int operatorIndex, int32_t b, int range);

class CFlowVariable : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowVariable)
    CFlowVariable();

    void CreateDefaultChildren() override;
    void Execute() override;
    int Evaluate();
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    std::string GetBasicDeclarations(int& kind, CFlowStart* compiled) override;
    void UpdateCaption() override;
    void ParseOldCaption(int selector);
    void ShowCaption();

    void Serialize(CArchive& ar) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    int OnUpdatePropertyControl(CmdUI& ui) override;

    int32_t reservedWord = 0;
    std::string firstOperand = "0";
    std::string operatorText = " ";
    std::string secondOperand = "0";
    std::string pageName = "x";
    CNumber secondValue;
    int32_t firstIsVariable = 0;
    int32_t secondIsVariable = 1;
    int32_t arithmeticIndex = 0;
    int32_t incomplete = 0;
    int32_t noOperator = 1;
    std::string editName = "x";
    std::string editFirstOperand = "0";
    std::string editSecondOperand = "0";

private:
    // An operand's value: the variable's (-1 when it has none) or the
    // number's, truncated.
    bool ReadOperand(CFlowStart& head, bool isVariable, const std::string& operand, const CNumber& number,
                     int32_t& out) const;
    // The shown form of a number operand: its whole part (the number is set
    // to it first).
    static std::string WholeNumberText(CNumber& number);
};

class CFlowIncrement : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowIncrement)
    CFlowIncrement();

    void Execute() override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    void UpdateCaption() override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;

    std::string editName = "x";
};

class CFlowXanal : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowXanal)
    CFlowXanal();

    void Execute() override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    std::string GetBasicDeclarations(int& kind, CFlowStart* compiled) override;
    void UpdateCaption() override;
    void Serialize(CArchive& ar) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;

    std::string inputLabel;
    // The name as typed on the page (not stored): the block takes it only
    // when it is a valid variable name.
    std::string editName = "x";
};
