// The flowchart head: the block a flowchart starts from, and the owner of
// everything a running flowchart shares: its name, its variables, its
// subroutine call stack, the block now running, the input boxes it reads
// and the state of the program generated from it. A click on its start key
// (or the reset of the chip the flowchart programs) stops every block of
// the flowchart, clears the variables and lights the head, whose done
// pulse then triggers the first block below it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "programming/flowchart/flow_object.h"

class CFlowMeterMessage;
class CFlowReceive;
class FlowChipAccess;

// Controls of the head's property page.
enum FlowStartPage : int {
    kFlowStartPage = 576,
    kFlowNameBox = 48000,
    kShowProgramButtonBox = 45167,
};

// The design files from which heads store the input and button fields, and
// the routine flags.
constexpr uint16_t kFlowInputFieldsSibling = 0x10B3;
constexpr uint16_t kFlowInputFieldsThis = 0x20B6;
constexpr uint16_t kFlowRoutineFlagsSibling = 0x10B3;
constexpr uint16_t kFlowRoutineFlagsThis = 0x20B7;
// Files older than this regenerate the program after loading.
constexpr uint16_t kFlowProgramSibling = 0x10BF;
constexpr uint16_t kFlowProgramThis = 0x20BE;

class CFlowStart : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowStart)

    static constexpr int kMaxVariables = 200;
    static constexpr int kMaxCallDepth = 100;
    static constexpr int kMaxCheckErrors = 200;
    static constexpr int kSectionCount = 101;
    static constexpr int kMaxSymbols = 200;
    static constexpr int kMaxLabels = 200;
    static constexpr int kMaxInputBoxes = 100;
    static constexpr int kMaxReceivers = 100;

    struct Variable {
        std::string name;
        int32_t value = -1;
    };
    struct CallEntry {
        CFlowObject* caller = nullptr;  // a CFlowGoSub
        CFlowObject* callee = nullptr;  // a CFlowSubStart
    };
    using CheckError = FlowCheckProblem;
    struct Label {
        uint16_t node = 0;
        std::string text = " ";
    };

    CFlowStart();
    ~CFlowStart() override;

    // --- Run. ---
    // The chip's reset: restarts the flowchart unless its check failed.
    void Start();
    // Stops the flowchart: every block of it aborts, calls are released,
    // input boxes stop waiting.
    void ResetRun();

    // --- Variables (at most 200; names compared ignoring case). ---
    // 0 when added, 1 when the table is full.
    int AddVariable(const std::string& variable);
    int FindVariableValue(const std::string& variable) const;
    bool HasVariable(const std::string& variable) const;
    void SetVariable(const std::string& variable, int newValue);
    void ResetVariables();
    bool IsSymbolDeclared(const std::string& symbol) const;
    // The program's declarations by kind: 0 nothing, 1 a variable of that
    // name, 2 nothing written, 3 the text as a symbol definition, 4 as 3
    // and the "analog" variable, 5-8 the variables a0 up to a(kind - 5),
    // 9-12 "dig" and a0 up to a(kind - 9). Each symbol is declared once;
    // the symbol list grows as needed.
    void DeclareSymbols(const std::string& text, int kind);
    // A byte variable (design range 255) or a word variable, numbered in
    // the order declared.
    void DeclareVariable(const std::string& variable);
    // The largest value a variable may hold (the design's variable range).
    int GetVariableRange() const;

    // --- Input and write boxes. ---
    // A read block's take of a submitted number into `variable`: 1 when it
    // is done (`status` -1, or the refusal), 0 while the flowchart's input
    // boxes still wait (they are armed again).
    int TakeInputValue(const std::string& variable, int& status);
    void WriteTextToBoxes(const std::string& written);
    void WriteValueToBoxes(const std::string& variable);
    int GetVariableCount() const { return variableCount; }
    const Variable& GetVariable(int i) const { return variables[static_cast<size_t>(i)]; }

    // --- Calls. ---
    // Empties the call stack from the newest entry; every callee but the
    // excepted one releases this flowchart.
    void ClearCallStack(CFlowObject* except);
    // Calls the subroutine `subName` (ignoring case) for `caller`: -1 when
    // the call was pushed and the subroutine head activated, else the
    // status code of the refusal.
    int CallSubroutine(const std::string& subName, CFlowObject* caller, CFlowObject* callerSubHead);
    // The calling blocks of this flowchart waiting for `subHead` show the
    // waiting caption, or the in-control caption.
    void ShowCallsWaiting(CFlowObject* subHead);
    void ShowCallsInControl(CFlowObject* subHead);
    // After loading a design saved during a call: the calls of this
    // flowchart still waiting are pushed again, outermost first, each with
    // the subroutine head serving this flowchart under the called name; a
    // waiting call that cannot be paired is stopped.
    void RebuildCallStack();
    // Another head of the design has exactly this name.
    bool IsNameUsedElsewhere(const std::string& candidate) const;

    // --- Design-wide collectors, in the design's part order. ---
    std::vector<CFlowObject*> CollectFlowObjects() const;
    std::vector<CFlowStart*> CollectHeads() const;
    std::vector<CPart*> CollectPartsOf(const char* className) const;
    // The monitors and write boxes bound to this flowchart (ignoring case).
    std::vector<CPart*> CollectViewers() const;
    void RefreshMonitors(int running);

    // --- The program button. ---
    void SetProgrammable(int flag);
    void SetShowProgramButton(int flag);
    void AddProgramButton();
    void RemoveProgramButton();

    // --- Title and name. ---
    CFlowMeterMessage* FindTitleChild() const;
    CFlowMeterMessage* FindCaptionChild() const;
    // Renames the flowchart to `editName` unless another head has that
    // name or it is no valid name; answers whether it was renamed.
    bool ApplyEditedName();
    // Whether renaming to `candidate` would be refused (another head's
    // name, or no valid name); the name itself is never refused.
    bool IsNameRefused(const std::string& candidate) const;
    // Takes `editName` as the name, or gives `editName` the name back when
    // it is refused.
    void CommitEditedName();
    void RenameViewers(const std::string& oldName);

    // --- What the check, viewer and transfer parts fill in; until then
    // they answer as for a sound flowchart without viewers. ---
    int CheckFlowchart();
    void RefreshBasicViewers(int regenerate);
    void RecheckAfterRename();
    void ProgramChip();

    // --- The chip of the flowchart (flow_chip_access.cpp). Each request
    // finds the chip anew (the last chip in walk order whose flowchart
    // name equals the name ignoring case), forwards one call and forgets
    // it; without a chip the default controller answers. ---
    CPart* FindChip();
    // FindChip's answer as the chip's interface (null without a chip).
    FlowChipAccess* ChipAccess();
    // Programmable while a chip carries exactly the flowchart's name.
    void UpdateProgrammable();
    void StopChipPwm();
    std::string GetChipClass();
    std::string GetOutputNamesOfChip();
    std::string GetInputNamesOfChip();
    std::string GetAnalogInputNamesOfChip();
    std::string GetMotorOutputNames();
    // -1: no chip; 0: the chip has no such port.
    int SetChipOutput(const std::string& port, int action);
    int SetChipMotor(const std::string& firstPort, int direction);
    // 0 when the variable has no value.
    int SetChipOutputsFromVariable(const std::string& variable);
    int SetChipOutputsToNumber(int n);
    bool IsDigitalPort(const std::string& port);
    int GetInputValue(const std::string& port);
    // 50: no such port; 51 (with a chip) a digital port.
    int GetPinNumber(const std::string& port);
    int GetAnalogPortIndex(const std::string& port);
    int GetOutputPinOffset();
    int GetOutputCount();
    std::string GetPartnerPinName(const std::string& port);
    int ReadInputsAsNumber();
    int ReadAnalogInput(int index);
    int SendSerialData(const int values[6], int animate);
    int ReadSerialInput();
    bool IsSerialEnabled();
    int GetSerialReceiveNumber();
    int GetSerialSendNumber();
    // 512 when the port has no pin number (nothing starts), else 0.
    int StartChipPulseMeasure(const std::string& port, int level);
    int GetChipPulseLength();
    bool IsChipPulseDone();

    // --- Packets between flowcharts (flow_serial.cpp). ---
    // The receive blocks of other flowcharts ready in `mode` (see
    // CFlowReceive::IsReady), in walk order; as many as there are.
    std::vector<CFlowReceive*> CollectReceivers(int mode, bool senderHasChip);
    // Arms the waiting receivers: the sum of their answers, 52 when none.
    int PrepareReceivers(bool senderHasChip);
    void DeliverToReceivers(const int values[6]);

    // --- The program. ---
    // The BASIC program of this flowchart into `program`; answers 0, a
    // warning (2001-2099) or an error's message id. A badly connected
    // flowchart gives 824 and the text "Error in export".
    int GenerateProgram(std::string& program);
    // "main" and its colon; the next statement follows on its line.
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;

    // --- Block operations. ---
    void SetCurrentBlock(CFlowObject* block) override;
    CFlowObject* GetCurrentBlock() override;
    std::string GetTargetName() override;
    void UpdateCaption() override;

    // --- Part operations. ---
    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    void SetControlState(CPart* handle, int state) override;
    void OnCircuitEdited() override;
    void OnEditSuspendToggled() override;
    void OnRemoved() override;
    // A head whose flowchart failed its connection check tells why: the
    // first fault's message (and the faulty block's text).
    int Describe(std::string& out, int stringId, CCircuit* circuit, int x, int y) override;
    bool HasInfoAt(int x, int y) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    int OnUpdatePropertyControl(CmdUI& ui) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    // The end of an edit of the name box (Enter, the focus leaving it) and
    // the page closing take the typed name, or put the name back.
    void OnPropertyEditNotify(PropertyPageHost* page, int controlId, int gained) override;
    void OnPropertyPageClosed(int value) override;
    bool AcceptsTextEdit(CPart* edited) override;
    void Stamp(CMatrix& matrix) override;

    // --- Fields. ---
    std::array<int32_t, 4> spareA{};
    std::array<int32_t, 4> spareB{};
    std::string title;
    std::string editName;
    CPart* chip = nullptr;  // transient: FindChip's answer
    std::array<Variable, kMaxVariables> variables{};
    int32_t checkFailed = 0;
    int32_t spareC = 0;
    int32_t variableCount = 0;
    int32_t callDepth = 0;
    std::array<CallEntry, kMaxCallDepth> callStack{};
    int32_t checkAux = 0;
    // Grows past its stored 200 entries when a check finds more.
    std::vector<CheckError> checkErrors = std::vector<CheckError>(kMaxCheckErrors);
    int32_t checkErrorCount = 0;
    std::vector<std::string> sections = std::vector<std::string>(kSectionCount);
    std::string declarations;
    std::vector<std::string> symbols = std::vector<std::string>(kMaxSymbols);
    int32_t symbolCount = 0;
    int32_t variableIndex = 0;
    int32_t indentPending = 0;
    int32_t labelCount = 1;
    std::vector<Label> labels = std::vector<Label>(kMaxLabels);
    int32_t lastCode = 0;
    int32_t generatorSpare = 0;
    int32_t inputWaitFlag = 0;
    int32_t inputWaitValue = 0;
    std::array<CPart*, kMaxInputBoxes> inputBoxes{};
    int32_t inputBoxCount = 0;
    int32_t showProgramButton = 1;
    int32_t programmable = 0;
    int32_t routineFlags = 0;
    CNumber spareNumber;
    std::array<CFlowObject*, kMaxReceivers> receivers{};
    int32_t receiverCount = 0;
    int32_t featureFlags = 0;

protected:
    void ForgetPart(CPart* gone) override;

private:
    // Lights the head for its own duration (at least one step).
    void BeginRun();
    // Clears the variables and tells the viewers the flowchart restarted.
    void ResetVariablesAndViewers();
    // After a failed check: the first fault's message, followed by the
    // block's text when the fault is another block's; else empty.
    std::string FindCheckReason() const;
    // The head of a flowchart that will not run says why at the block the
    // user starts it from: its error picture, its hover text and the
    // status bar give the reason.
    void ShowCheckReason();
    CFlowObject* currentBlock_ = nullptr;  // not owned
    // The flowchart was running when an edit of its blocks reset it: it
    // starts again from the head once an edit ends with its blocks soundly
    // joined (not stored: a saved design keeps its run state itself).
    bool restartAfterEdit_ = false;
    // Why the last check failed, as the head tells it; empty when it
    // passed.
    std::string checkReason_;
};
