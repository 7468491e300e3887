// Subroutines: the call block hands control to a subroutine head of the
// given name and waits, lit, until the subroutine's return block hands it
// back; the call block then pulses its own exit. A subroutine head serves
// one calling flowchart at a time; other flowcharts calling it wait in a
// queue, their call blocks saying so in their captions. Calls are kept on
// the calling flowchart head's call stack, so that a restart of that
// flowchart releases the subroutines it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "programming/flowchart/flow_object.h"

// Property pages and their name boxes.
enum FlowSubroutinePage : int {
    kFlowGoSubPage = 635,
    kFlowSubStartPage = 636,
    kGoSubNameBox = 48005,
    kSubStartNameBox = 48006,
};

// Picture sets of the subroutine blocks.
enum FlowSubroutinePictureSet : int {
    kFlowGoSubSet = 620,
    kFlowSubStartSet = 621,
    kFlowReturnSet = 622,
};

class CFlowSubStart;

class CFlowGoSub : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowGoSub)
    CFlowGoSub();

    void Execute() override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void OnRemoved() override;
    void Serialize(CArchive& ar) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    std::string GetTargetName() override;
    void UpdateCaption() override;

    // The subroutine returned: the caption shows the name again and the
    // block pulses its exit at its next step.
    void OnReturned();
    void ShowWaiting();
    void ShowControlIn();

    int32_t calling = 0;
    int32_t returned = 0;
    int32_t returnPulse = 0;
    int32_t inControl = 0;
    std::string editName;

private:
    void ShowCaption();
};

class CFlowSubStart : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowSubStart)
    static constexpr int kMaxCheckErrors = 200;

    CFlowSubStart();
    ~CFlowSubStart() override;

    // Serves `head` now, or queues it while another flowchart is served.
    void Activate(CFlowStart* head);
    // Stops serving or waiting for `head`, or for every flowchart (null).
    void ReleaseCaller(CFlowStart* head);
    // The end of serving after a return: the next waiting flowchart is
    // served, else the head shows its name again.
    void FinishServing();
    // The connection check of the body; fills `checkErrors`.
    int CheckBody();
    // Another subroutine head of the design has exactly this name.
    bool IsNameUsedElsewhere(const std::string& candidate) const;
    const std::string& GetName() const { return name; }
    std::vector<CFlowSubStart*> CollectSubroutineHeads() const;

    void CreateDefaultChildren() override;
    void Stamp(CMatrix& matrix) override;
    void Abort() override;
    void OnRemoved() override;
    void OnEditSuspendToggled() override;
    void Serialize(CArchive& ar) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    std::string GetTargetName() override;
    void SetCurrentBlock(CFlowObject* block) override;
    CFlowObject* GetCurrentBlock() override;
    CFlowStart* GetServedStart() override;
    void UpdateCaption() override;

    std::vector<FlowCheckProblem> checkErrors = std::vector<FlowCheckProblem>(kMaxCheckErrors);
    int32_t checkErrorCount = 0;
    int32_t checkFailed = 0;
    int32_t serving = 0;
    std::vector<CFlowStart*> waiting;  // oldest first, not owned
    std::string editName;

protected:
    void ForgetPart(CPart* gone) override;

private:
    void StopActivation();
    void ShowOwnName();
    CFlowObject* currentBlock_ = nullptr;  // not owned
};

class CFlowReturn : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowReturn)
    CFlowReturn();

    void CreateDefaultChildren() override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
};
