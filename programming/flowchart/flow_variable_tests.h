// The two-exit blocks that test a flowchart variable: a comparison with a
// number or another variable (compared without sign), and the test of one
// bit of a variable.
#pragma once

#include <cstdint>
#include <string>

#include "programming/flowchart/flow_decision.h"

// Picture sets and property-page controls.
enum FlowVariableTestPages : int {
    kFlowCheckVarSet = 8406,
    kFlowTestBitSet = 8407,
    kFlowCheckVarPage = 633,
    kCheckVarOperatorCombo = 45176,
    kCheckVarNameBox = 45175,
    kCheckVarValueBox = 42001,
    kFlowTestBitPage = 634,
    kTestBitBitCombo = 45183,
    kTestBitStateCombo = 45184,
    kTestBitNameBox = 45232,
};

class CFlowCheckVar : public CFlowTwoExit {
public:
    DECLARE_SERIAL(CFlowCheckVar)
    CFlowCheckVar();

    int Evaluate() override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    void UpdateCaption() override;
    // 1: the name made usable; 2: the operator index from its text; 3: a
    // number's text as the right side.
    void ParseOldCaption(int selector);
    int GetEditDecimals(int controlId) override;

    void Serialize(CArchive& ar) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;

    // The right side as shown and written: the variable's name, or the
    // number's whole part (the number is set to it).
    std::string RightSide();

    int32_t operatorIndex = 0;
    std::string operatorText = " = ";
    std::string compareText = "0";
    int32_t compareWithVariable = 0;
    std::string editName = "x";
    std::string editCompareText = "0";
};

class CFlowTestBit : public CFlowTwoExit {
public:
    DECLARE_SERIAL(CFlowTestBit)
    CFlowTestBit();

    int Evaluate() override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    std::string GetBasicDeclarations(int& kind, CFlowStart* compiled) override;
    void UpdateCaption() override;

    void Serialize(CArchive& ar) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;

    std::string stateText;
    int32_t onState = 1;
    CNumber bitNumber;
    std::string editName = "x";
};
