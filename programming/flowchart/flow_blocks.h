// Blocks that act through their duration alone, and the block that ends a
// flowchart: the wait holds control for the time the user sets, the beep
// sounds the design's buzzer for the ordinary block time, and the stop
// block stays lit as the flowchart's last block until it restarts.
#pragma once

#include <cstdint>
#include <string>

#include "programming/flowchart/flow_object.h"

// Controls of the wait's property page.
enum FlowWaitPage : int {
    kFlowWaitPage = 575,
    kWaitTimeBox = 40054,
    kWaitRoundingNote = 45650,
    kWaitRoundedTime = 45649,
};

// The BASIC code of the beep: no equivalent, a warning.
constexpr int kBeepWarning = 2004;

// The wait time a chip program uses: above 65.535 s the nearest whole
// second, at most 65535; shorter times unchanged.
double RoundChipWaitTime(double seconds);

class CFlowWait : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowWait)
    CFlowWait();

    int GetEditDecimals(int controlId) override;
    double GetEditSpinStep(int controlId) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    double GetDuration() override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    void Abort() override;
    void UpdateCaption() override;
};

class CFlowBeep : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowBeep)
    CFlowBeep();

    void AfterSolve() override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
};

class CFlowStop : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowStop)
    CFlowStop();

    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void Abort() override;
    void DetachFromStart() override;
    void OnRemoved() override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;

    // 1 once the flowchart has reached this block; keeps it lit.
    int32_t stopped = 0;
};
