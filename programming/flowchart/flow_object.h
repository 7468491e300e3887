// The flowchart block base. A flowchart is not run by an interpreter: every
// block is an ordinary component whose terminals are flowchart connection
// points (wire kind 3), and control passes from block to block as a
// one-step current pulse solved in the design's network. Each step a block
// stamps a 1 S input load and its output branches; after the solve it
// triggers when its input rises above a fixed threshold, performs its
// action (Execute), stays lit for a number of steps derived from its
// duration and, in its last active step, drives the pulse that triggers the
// block below it. A block whose action failed blinks its error picture and
// shows its status message instead of passing control on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/component.h"
#include "platform/numbers/number.h"

class CFlowMeterMessage;
class CFlowObject;
class CFlowStart;
class CTerminal;

// The wire kind of flowchart connections.
constexpr int kFlowWireKind = 3;
// The element kind of every flowchart block.
constexpr int kFlowElementKind = 7;
// Inputs trigger strictly above this, whatever the design's logic family:
// a 5 V pulse shared by up to nine 1 S inputs still lifts each above it.
constexpr double kFlowInputThreshold = 0.5;
// The design files from which blocks store their input latch and lit state.
constexpr uint16_t kFlowLatchSibling = 0x10B3;
constexpr uint16_t kFlowLatchThis = 0x20B1;

// Display states of a block picture.
enum FlowDisplayState : uint16_t { kFlowIdle = 0, kFlowLit = 1, kFlowError = 2 };

// Status codes of Execute (-1: success).
enum FlowStatus : int {
    kFlowOk = -1,
    kFlowNameExists = 0,
    kFlowSubroutineExists = 1,
    kFlowNotConnected = 2,
    kFlowConnectedIncorrectly = 7,
    kFlowCannotConnectToStart = 8,
    kFlowCannotConnectToSubroutine = 10,
    kFlowSubroutineConnectedIncorrectly = 16,
    kFlowSubroutineNotFound = 32,
    kFlowVariableWithoutValue = 64,
    kFlowVariableOutOfRange = 128,
    kFlowOutputNotFound = 256,
    kFlowInputBoxNotFound = 258,
    kFlowInputNotFound = 512,
    kFlowNoMicrocontroller = 1024,
    kFlowTooManyVariables = 2048,
    kFlowPortIsAnalog = 3000,
    kFlowPortIsDigital = 3001,
    kFlowTooManySubroutines = 5096,
    kFlowCallsOwnSubroutine = 6000,
    kFlowTooFewAnalogInputs = 6010,
    kFlowNoSerial = 6020,
    kFlowSerialAnalogRange = 6030,
    kFlowSerialVariableRange = 6040,
    kFlowNoReceive = 6045,
    kFlowReceiveNotReady = 6050,
    kFlowBadSequence = 7000,
    kFlowBadExpression = 10192,
};

// The string-table id of a status code's message; 0 for codes without one
// (success among them).
int FlowStatusMessageId(int status);

// The steps of one activation: rate x duration truncated toward zero,
// saturated at the int range (not-a-number gives 0), and at least
// `minimum`.
int FlowStepCount(double rate, double seconds, int minimum = 2);

// Name-or-number boxes: true when the text (blanks and tabs at its start
// dropped) does not read as a non-zero number, is not empty and does not
// begin with '0'.
bool IsNameText(std::string_view text);
// A name for a flowchart, subroutine, label or variable: not empty, no
// leading digit, none of + - ) ( * % " ~ ' . , > < | = and no blank, tab or
// line feed.
bool IsValidFlowName(std::string_view text);
// Digits with at most one '.', anywhere, after an optional sign.
bool IsValidNumber(std::string_view text);
bool IsUnsignedNumber(std::string_view text, bool dotSeen);

// The default port-name lists (one name a line).
std::string DefaultOutputNames();
std::string DefaultInputNames();
std::string DefaultAnalogInputNames();

// One finding of a connection check: the block and its status code.
struct FlowCheckProblem {
    CFlowObject* block = nullptr;
    int32_t status = 0;
};
// One node the connection check passed, with the number of block entries
// counted on it.
struct FlowVisit {
    unsigned node = 0;
    int flag = 0;
};
// Keeps, of several findings for one block, the one with the smallest code
// (the earlier one on equal codes), in their order.
std::vector<FlowCheckProblem> KeepSmallestPerBlock(const std::vector<FlowCheckProblem>& problems);

// The design's two ranges of flowchart values: the largest value a
// flowchart variable may hold (the int setting stored first: 255 makes
// byte variables, 65535 word variables), and the full-scale value of a
// chip port, the "Analog range" (the 16-bit setting stored after it; a
// digital port holds it when on). 255 each without a design.
int DesignVariableRange(const CCircuit* design);
int DesignFullScale(const CCircuit* design);

// Cuts a text at each "\n" (the line breaks are not kept).
std::vector<std::string> SplitLines(std::string_view text);

class CFlowObject : public CComponent {
public:
    DECLARE_SERIAL(CFlowObject)

    CFlowObject();
    ~CFlowObject() override;

    // --- What every block class fulfils, in slot order. ---
    virtual void Execute();
    virtual void OnFinish();
    virtual double GetDuration();
    virtual std::string GetBasicLines(int& error, CFlowStart* compiled);
    virtual std::string GetBasicDeclarations(int& error, CFlowStart* compiled);
    virtual std::string GetBasicRoutine(int kind, CFlowStart* compiled);
    virtual std::string GetOutputNames();
    virtual std::string GetInputNames();
    virtual std::string GetDigitalInputNames();
    virtual std::string GetAnalogInputNames();
    virtual void Abort();
    virtual void DetachFromStart();
    virtual std::string GetTargetName();
    virtual void UpdateProgram();
    // Blocks with two exits answer true: their terminal list runs from the
    // last terminal to the first in orientations 0 and 3.
    virtual bool IsTwoExitBlock();
    // Heads (flowchart and subroutine) keep the block that last triggered
    // in their flowchart; other blocks ignore it.
    virtual void SetCurrentBlock(CFlowObject* block);
    virtual CFlowObject* GetCurrentBlock();
    // A subroutine head answers the flowchart head it serves; others null.
    virtual CFlowStart* GetServedStart();
    // Rebuilds `text` and the caption from the block's settings.
    virtual void UpdateCaption();
    // The kind (1 or 2) of the routine GetBasicRoutine gives; 0 for none.
    virtual int GetBasicRoutineKind();
    // The statement families the block's program line uses (0x1 digital
    // reads of all pins, 0x2 random, 0x4 pulse in, 0x8 pulse out, 0x10
    // sound, 0x20 memory); the programmers refuse some of them.
    virtual int GetFeatureFlags();

    // --- Part and component operations. ---
    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    bool AcceptsProbeAt(int x, int y) override;
    void OnCircuitEdited() override;
    void OnEditSuspendToggled() override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void OnRemoved() override;
    int PrepareDelete(CCircuit* circuit) override;
    bool IsFlowElement() override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void ResetDisplayState() override;
    int GetElementKind() override;

    // --- Not virtual. ---
    CTerminal* GetInputTerminal();
    std::string GetStatusText() const;
    void ShowStatus();
    void SetCheckStatus(int code);
    void Blink();
    bool FindTerminalOnNode(unsigned node, bool& inputSide);
    bool GetTerminalSidesOnNode(unsigned node, int sides[3], int& count);
    bool FindSharedNode(unsigned node, int& inputSideCount);
    void ListOtherTerminals(unsigned excludedNode, std::vector<std::pair<unsigned, bool>>& out);
    // The connection check from `node`, which the walk reached with `flag`
    // entries: every block met on the way is given the head (or, for a
    // subroutine body, the subroutine head), and every fault is appended to
    // `problems`. 0 when the wiring reached from here is sound.
    int CheckWalk(unsigned node, int flag, std::vector<FlowVisit>& visited, CFlowStart* head,
                  std::vector<FlowCheckProblem>& problems);
    int CheckSubroutineWalk(unsigned node, int flag, std::vector<FlowVisit>& visited, CFlowObject* subHead,
                            std::vector<FlowCheckProblem>& problems);
    // The caption child (a CFlowMeterMessage showing `text`), placed
    // against the point the block's terminals were laid out from.
    CFlowMeterMessage* AddCaption();
    CFlowMeterMessage* AddHeadCaption();
    CFlowMeterMessage* AddEndCaption();
    CFlowMeterMessage* AddDecisionCaption();
    // The first child when it is a message.
    CFlowMeterMessage* GetCaptionChild() const;
    void AfterLoad(CCircuit* circuit, int pass) override;
    // The head that owns the block while it runs: the subroutine head's
    // when the block lies in a subroutine, else its own.
    CFlowStart* GetStart() const { return start_; }
    // The subroutine head (a CFlowSubStart) the block belongs to.
    CFlowObject* GetSubStart() const { return subStart_; }
    // The flowchart head whose variables and chip the block uses: through
    // the subroutine head while the block lies in a subroutine.
    CFlowStart* GetOwningStart() const;
    // The owning head's flowchart has a chip (flow_chip_access.cpp).
    bool HasChip();
    void SetStart(CFlowStart* head);
    void SetSubStart(CFlowObject* head);
    // Inside a subroutine body the block runs for the flowchart its
    // subroutine head serves: it takes that head's `start` as its own.
    // Answers the head the block then has (null without one).
    CFlowStart* AdoptServedStart();
    // The page may change the block's values: the design is not edit-locked,
    // or the block may change its value while locked.
    bool MayChangeValues() const;
    // The design's flowchart variable range and full-scale port value (255
    // each without a design).
    int VariableRange() const;
    int FullScale() const;
    // Makes the block the current block of its owner.
    void BecomeCurrentBlock();
    // Redraws the block, its first child and every message child.
    void DrawWithMessages();

    // --- Fields. ---
    int32_t latched = 0;
    int32_t litShown = 0;
    CPart* editedPart = nullptr;
    int32_t captionPending = 1;
    int32_t spareFlag = 0;
    int32_t busy = 0;
    int32_t done = 0;
    int32_t active = 0;
    CNumber value;
    std::string name;
    std::string auxText;
    int32_t resetPending = 0;
    std::string text;
    std::string caption;
    double spareTime = 0.1;
    int32_t countdown = -1;
    uint32_t startTick = 0;
    int32_t cutDone = 0;
    int32_t holdReset = 0;
    int32_t status = kFlowOk;
    int32_t blinkCount = 0;
    int32_t errorShown = 0;

protected:
    void ForgetPart(CPart* gone) override;
    // Triggers an activation now: countdown n, tick taken, cut cleared.
    void BeginActivation(int steps);
    CFlowMeterMessage* AddMessageCaption(int left, int top, int width, int bottom);
    // The stamp's output branches on terminal `out`, the pulse while
    // `pulse` holds.
    void StampOutput(CMatrix& matrix, CTerminal* out, bool pulse);

    // The whole check from this head (a flowchart head, or a subroutine
    // head when `body`): the findings, the name clash `clashCode` when
    // `nameTaken`, reduced to one a block, fill `table` and `count` and are
    // shown on their blocks. Non-zero when anything was found.
    int CheckFromHead(bool body, bool nameTaken, int clashCode, std::vector<FlowCheckProblem>& table, int32_t& count);

private:
    int Walk(unsigned node, int flag, std::vector<FlowVisit>& visited, CFlowObject* head,
             std::vector<FlowCheckProblem>& problems, bool body);
    CFlowStart* start_ = nullptr;        // not owned
    CFlowObject* subStart_ = nullptr;  // not owned
};
