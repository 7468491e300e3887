/*
 * Implements the head of a flowchart: it starts and resets runs, holds the variables and the stack
 * of subroutine calls, and gathers the declarations of the generated program. A click arrives in
 * SetControlState, and an edit that interrupted a run ends in Start; both reset the blocks, the
 * variables and the viewers before the head is activated. A failed check keeps either path from
 * starting. Blocks then store values through SetVariable, which sends the whole table to the
 * monitors. Viewers and input boxes are tied to the head by its name, so renaming has to go
 * through ApplyEditedName, which carries them along.
 */
#include "programming/flowchart/flow_start.h"

#include <algorithm>

#include "core/circuit.h"
#include "core/context.h"
#include "core/solver/matrix.h"
#include "core/terminal.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_chip.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_subroutine.h"
#include "programming/flowchart/flow_viewers.h"
#include "text/question_range.h"

IMPLEMENT_SERIAL(CFlowStart, CFlowObject, 2)

namespace {

constexpr int kIdsStart = 718;
constexpr int kIdsFlowchart = 719;
constexpr int kIdsSymbol = 811;
constexpr int kIdsAnalogVariable = 923;
constexpr int kIdsDigitalVariable = 956;
constexpr char kRoutineMarker[] = "Yes";

// The title sits above the head.
constexpr int kTitleLeft = -18;
constexpr int kTitleTop = -42;
constexpr int kTitleWidth = 64;

}  // namespace

CFlowStart::CFlowStart() {
    SetVisual(FlowPictures(kFlowStartSet));
    text = caption = LoadStringResource(kIdsStart);
    propertyPageId = kFlowStartPage;
    // The head counts as a block of its own flowchart, so loops that compare GetStart() with this,
    // such as the one in ResetRun, reach the head too.
    SetStart(this);
}

CFlowStart::~CFlowStart() { SetStart(nullptr); }

// Drops the head's plain pointers to a part that is going away; without this the next step or edit
// could follow a dangling pointer.
void CFlowStart::ForgetPart(CPart* gone) {
    if (currentBlock_ == gone) currentBlock_ = nullptr;
    if (chip == gone) chip = nullptr;
    CFlowObject::ForgetPart(gone);
}

// --- Collectors ---

std::vector<CPart*> CFlowStart::CollectPartsOf(const char* className) const {
    std::vector<CPart*> out;
    if (!circuit) return out;
    // The class record is found once; the parts are compared by record.
    const CRuntimeClass* record = CRuntimeClass::FromName(className);
    if (!record) return out;
    CPartIterator it(circuit);
    while (CPart* p = it.Next())
        if (p->IsKindOf(record)) out.push_back(p);
    return out;
}

std::vector<CFlowObject*> CFlowStart::CollectFlowObjects() const {
    std::vector<CFlowObject*> out;
    for (CPart* p : CollectPartsOf("CFlowObject"))
        if (auto* f = dynamic_cast<CFlowObject*>(p)) out.push_back(f);
    return out;
}

std::vector<CFlowStart*> CFlowStart::CollectHeads() const {
    std::vector<CFlowStart*> out;
    for (CPart* p : CollectPartsOf("CFlowStart"))
        if (auto* f = dynamic_cast<CFlowStart*>(p)) out.push_back(f);
    return out;
}

// Viewers store the flowchart's name and no pointer, and the match ignores case. A viewer whose
// name matches no head is simply not found.
std::vector<CPart*> CFlowStart::CollectViewers() const {
    std::vector<CPart*> out;
    for (CPart* p : CollectPartsOf("CFlowViewer"))
        if (auto* v = dynamic_cast<CFlowViewer*>(p); v && TextEqualsIgnoringCase(v->flowchartName, name)) out.push_back(p);
    return out;
}

// The table is copied once and handed to each monitor. The count is clamped so that a wrong value
// cannot index past the variable array.
void CFlowStart::RefreshMonitors(int running) {
    std::vector<std::pair<std::string, int>> table;
    const int n = std::clamp(variableCount, 0, kMaxVariables);
    table.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) table.emplace_back(variables[static_cast<size_t>(i)].name, variables[static_cast<size_t>(i)].value);
    for (CPart* p : CollectViewers())
        if (auto* monitor = dynamic_cast<CMonitor*>(p)) monitor->ShowVariables(table, running);
}

// --- Input and write boxes ---

int CFlowStart::GetVariableRange() const { return DesignVariableRange(circuit); }

namespace {

// The input boxes of the flowchart `name` (ignoring case), in walk order,
// at most `limit`.
std::vector<CInputBox*> GatherInputBoxes(const CFlowStart& head, size_t limit) {
    std::vector<CInputBox*> out;
    for (CPart* p : head.CollectPartsOf("CInputBox")) {
        if (out.size() >= limit) break;
        if (auto* box = dynamic_cast<CInputBox*>(p); box && TextEqualsIgnoringCase(box->GetFlowchartName(), head.name))
            out.push_back(box);
    }
    return out;
}

}  // namespace

// Works in two phases. Without an answer it sets the flowchart's input boxes waiting and returns
// 0, leaving result untouched. Once inputWaitFlag is set, a later call stores the value and
// returns 1. A return of 1 means the wait is over, not that it succeeded: result carries the
// status.
int CFlowStart::TakeInputValue(const std::string& variable, int& result) {
    if (inputWaitFlag) {
        bool full = false;
        if (!HasVariable(variable)) full = AddVariable(variable) != 0;
        if (full) {
            result = kFlowTooManyVariables;
        } else if (static_cast<unsigned>(inputWaitValue) > static_cast<unsigned>(GetVariableRange())) {
            // The unsigned comparison also refuses negative numbers: -1 reads as 4294967295, far
            // above a range of 255.
            result = kFlowVariableOutOfRange;
        } else {
            SetVariable(variable, inputWaitValue);
            result = kFlowOk;
        }
        // The wait is cleared after a refused value too, so the next call begins a fresh wait and
        // does not meet the same answer again.
        inputBoxes.fill(nullptr);
        inputWaitFlag = inputWaitValue = inputBoxCount = 0;
        return 1;
    }
    const std::vector<CInputBox*> boxes = GatherInputBoxes(*this, kMaxInputBoxes);
    for (CInputBox* box : boxes) box->BeginWaiting(this);
    inputBoxes.fill(nullptr);
    if (boxes.empty()) {
        result = kFlowInputBoxNotFound;
        return 1;
    }
    inputBoxCount = 0;
    return 0;
}

void CFlowStart::WriteTextToBoxes(const std::string& written) {
    for (CPart* p : CollectViewers())
        if (auto* box = dynamic_cast<CWriteBox*>(p); box && !box->isMonitor) box->AppendText(written);
}

// An unknown variable is written as -1, the value FindVariableValue gives for it.
void CFlowStart::WriteValueToBoxes(const std::string& variable) {
    for (CPart* p : CollectViewers())
        if (auto* box = dynamic_cast<CWriteBox*>(p); box && !box->isMonitor) box->AppendValue(FindVariableValue(variable));
}

// --- What later parts fill in ---

int CFlowStart::CheckFlowchart() {
    // The result is kept in checkFailed, which Start and SetControlState consult, so a check must
    // follow whatever could change the verdict. The reason is worked out right away from the error
    // list just filled.
    checkFailed = CheckFromHead(false, IsNameUsedElsewhere(name), kFlowNameExists, checkErrors, checkErrorCount);
    checkReason_ = FindCheckReason();
    return checkFailed;
}

// Answers the message of the first recorded error that has a block, looking no further than the
// smaller of the list's size and the error count. If that error's status has no message the result
// is empty, even when later errors have one.
std::string CFlowStart::FindCheckReason() const {
    if (!checkFailed) return {};
    const size_t n = std::min(checkErrors.size(), static_cast<size_t>(std::max(checkErrorCount, 0)));
    for (size_t i = 0; i < n; ++i) {
        const CheckError& e = checkErrors[i];
        if (!e.block) continue;
        const int id = FlowStatusMessageId(e.status);
        if (!id) return {};
        std::string reason = LoadStringResource(id);
        // Another block's fault names the block.
        if (e.block != this && !e.block->text.empty()) reason += " (" + e.block->text + ")";
        return reason;
    }
    return {};
}

void CFlowStart::ShowCheckReason() {
    if (checkReason_.empty()) return;
    // Kept through the steps that follow: the head is no part of a run.
    resetPending = 0;
    displayState = kFlowError;
    // The reason becomes the caption's full message; the shown text stays, which matters because
    // FindCaptionChild recognises the caption by it.
    if (CFlowMeterMessage* m = FindCaptionChild()) m->SetFullMessage(checkReason_);
    DrawWithMessages();
    if (circuit) circuit->ShowStatusMessage(checkReason_);
}

// While a check reason exists the head has information at whatever point is asked about, so the
// reason can be read anywhere the head is queried.
bool CFlowStart::HasInfoAt(int x, int y) { return CFlowObject::HasInfoAt(x, y) || !checkReason_.empty(); }

int CFlowStart::Describe(std::string& out, int stringId, CCircuit* design, int x, int y) {
    // The base call still supplies the returned code; only its text gives way to the check reason.
    const int code = CFlowObject::Describe(out, stringId, design, x, y);
    if (!checkReason_.empty()) {
        out = checkReason_;
        if (CFlowMeterMessage* m = FindCaptionChild()) m->SetFullMessage(out);
    }
    return code;
}

bool CFlowStart::IsNameUsedElsewhere(const std::string& candidate) const {
    const std::vector<CFlowStart*> heads = CollectHeads();
    return std::any_of(heads.begin(), heads.end(), [&](CFlowStart* h) { return h != this && h->name == candidate; });
}

// A rename can settle a clash for two heads at once. If two heads are both called A and this one
// becomes B, its own error is lifted first, and then the other head is cleared and checked again.
// Where a third head still uses the name, that new check is told so and can report the clash
// again.
void CFlowStart::RecheckAfterRename() {
    const uint32_t f = DesignFlags(circuit);
    if (!IsNameUsedElsewhere(name) && status == kFlowNameExists) {
        status = kFlowOk;
        displayState = kFlowLit;
        Draw(f);
        if (CFlowMeterMessage* m = FindCaptionChild()) {
            m->SetMessageShortened(text, f, caption);
            m->Draw(f);
        }
    }
    CheckFlowchart();
    for (CFlowStart* other : CollectHeads()) {
        if (other == this || other->status != kFlowNameExists) continue;
        other->status = kFlowOk;
        other->displayState = kFlowLit;
        other->Draw(f);
        if (CFlowMeterMessage* t = other->FindTitleChild()) t->Draw(f);
        other->CheckFlowchart();
    }
}

// --- Creation ---

void CFlowStart::CreateDefaultChildren() {
    CreateTerminals(kFlowWireKind);
    const std::vector<CFlowStart*> heads = CollectHeads();
    const std::string stem = LoadStringResource(kIdsFlowchart);
    // Takes the lowest free number: with flowcharts 1 and 3 present the new one becomes 2. The
    // loop ends because the number of heads is finite.
    for (int n = 1;; ++n) {
        const std::string candidate = stem + std::to_string(n);
        const bool taken = std::any_of(heads.begin(), heads.end(),
                                       [&](CFlowStart* h) { return h != this && h->name == candidate; });
        if (!taken) {
            name = title = candidate;
            break;
        }
    }
    auto* key = new CFlowStartButton(this);
    AddChild(key);
    auto* titleChild = new CFlowMeterMessage(kTitleLeft, kTitleTop, title, kTitleWidth, 0, 1);
    titleChild->SetFullMessage(name);
    AddChild(titleChild);
    titleChild->SetCircuit(circuit);
    AddHeadCaption();
    UpdateProgrammable();
    spareA.fill(0);
    spareB.fill(0);
    variableCount = 0;
    for (Variable& v : variables) v = Variable{};
    checkErrorCount = 0;
    for (CheckError& e : checkErrors) e.status = 0;
    for (Label& l : labels) l = Label{};
    // The symbol list must already hold at least 14 entries here, since the range is not checked
    // against its size.
    std::fill(symbols.begin(), symbols.begin() + 14, std::string());
    callStack.fill(CallEntry{});
    inputBoxes.fill(nullptr);
    receivers.fill(nullptr);
    receiverCount = 0;
    std::fill(sections.begin(), sections.end(), std::string());
    inputBoxCount = 0;
    callDepth = 0;
}

// --- Run ---

void CFlowStart::BeginRun() {
    const double rate = circuit ? circuit->sampleRate : 0.0;
    // The activation length comes from the circuit's sample rate and the head's duration; without
    // a circuit the rate is passed as 0.
    BeginActivation(FlowStepCount(rate, GetDuration(), 1));
    // The head's own reset (ResetRun aborts it with its blocks) must not
    // darken the run that starts now.
    resetPending = 0;
    displayState = kFlowLit;
    DrawWithMessages();
    litShown = 1;
}

void CFlowStart::ResetVariablesAndViewers() {
    ResetVariables();
    for (CPart* p : CollectViewers()) {
        if (auto* monitor = dynamic_cast<CMonitor*>(p)) monitor->ShowVariables({}, 1);
        else if (auto* box = dynamic_cast<CWriteBox*>(p)) box->Reset();
    }
}

// The order matters: ResetRun aborts the head together with its blocks, so BeginRun has to come
// last or the new activation would be lost.
void CFlowStart::Start() {
    if (checkFailed) return;
    ResetRun();
    ResetVariablesAndViewers();
    BeginRun();
}

void CFlowStart::SetControlState(CPart* handle, int state) {
    // Only state 0 acts, and a flowchart that failed its check ignores the control altogether, its
    // program button included.
    if (state != 0 || checkFailed) return;
    CPart* clicked = handle;
    if (Ctx().view) {
        bool several = false;
        // A part selected in the view takes precedence over the handle passed in; this is how a
        // press on the program button is told from one on the start key.
        if (CPart* selected = Ctx().view->GetSelectedPart(several)) clicked = selected;
    }
    if (dynamic_cast<CFlowRecordButton*>(clicked)) {
        if (!programmable) return;
        // The flag is lowered while the chip is programmed, so a second press arriving in the
        // meantime returns at the test above.
        programmable = 0;
        ProgramChip();
        programmable = 1;
        return;
    }
    // A chip whose reset pin is in use and held low keeps the flowchart
    // at its start.
    if (FlowChipAccess* c = ChipAccess(); c && c->IsResetEnabled() && !c->IsResetHigh()) {
        chip = nullptr;
        return;
    }
    // Blocks are stopped before the chip's outputs are reset, and variables and viewers are
    // cleared before the head is activated, so the new run finds nothing left over from the old
    // one.
    ResetRun();
    if (FlowChipAccess* c = ChipAccess()) c->ResetOutputs();
    chip = nullptr;
    ResetVariablesAndViewers();
    if (circuit) circuit->RunControl(CCircuit::kRunChanged);
    const double rate = circuit ? circuit->sampleRate : 0.0;
    BeginActivation(FlowStepCount(rate, GetDuration(), 1));
}

// Stops what may be under way: the blocks, the open subroutine calls and the waiting input boxes.
// Variables are left alone, so callers that want a fresh start clear them separately.
void CFlowStart::ResetRun() {
    currentBlock_ = nullptr;
    for (CFlowObject* block : CollectFlowObjects())
        if (block->GetStart() == this) block->Abort();
    if (callDepth != 0) ClearCallStack(nullptr);
    for (CInputBox* box : GatherInputBoxes(*this, kMaxInputBoxes)) box->StopWaiting();
    inputBoxes.fill(nullptr);
    inputBoxCount = 0;
}

// Unwinds from the innermost call outwards: at depth 3 the entries go in the order 2, 1, 0. Each
// is copied and removed, and the depth lowered, before its subroutine is released, so code reached
// from ReleaseCaller sees a stack that no longer contains it. The subroutine given as except loses
// its entry but is not released.
void CFlowStart::ClearCallStack(CFlowObject* except) {
    for (int i = std::min(callDepth, kMaxCallDepth) - 1; i >= 0; --i) {
        const CallEntry entry = callStack[static_cast<size_t>(i)];
        callStack[static_cast<size_t>(i)] = CallEntry{};
        callDepth = i;
        if (auto* sub = dynamic_cast<CFlowSubStart*>(entry.callee); sub && entry.callee != except)
            sub->ReleaseCaller(this);
    }
    callDepth = 0;
}

// The first subroutine whose name matches, ignoring case, decides the outcome; if that one failed
// its check the call is refused and no other is tried.
int CFlowStart::CallSubroutine(const std::string& subName, CFlowObject* caller, CFlowObject*) {
    if (callDepth >= kMaxCallDepth) return kFlowTooManySubroutines;
    for (CPart* p : CollectPartsOf("CFlowSubStart")) {
        auto* sub = dynamic_cast<CFlowSubStart*>(p);
        if (!sub || !TextEqualsIgnoringCase(sub->name, subName)) continue;
        if (sub->checkFailed) return kFlowSubroutineConnectedIncorrectly;
        // The entry is pushed before the subroutine is activated, so the stack already names the
        // caller when the subroutine begins.
        callStack[static_cast<size_t>(callDepth)] = CallEntry{caller, sub};
        ++callDepth;
        sub->Activate(this);
        return kFlowOk;
    }
    return kFlowSubroutineNotFound;
}

// Restores the stack from the flags the blocks carry. It starts with the waiting call in the main
// flowchart, finds the serving subroutine it names, then looks for a waiting call inside that one.
// If the main chart calls A and A calls B, the entries become the call to A with A, then the call
// to B with B.
void CFlowStart::RebuildCallStack() {
    callStack.fill(CallEntry{});
    callDepth = 0;
    std::vector<CFlowGoSub*> calls;
    std::vector<CFlowSubStart*> subs;
    for (CFlowObject* block : CollectFlowObjects()) {
        if (auto* call = dynamic_cast<CFlowGoSub*>(block); call && call->calling) calls.push_back(call);
        if (auto* sub = dynamic_cast<CFlowSubStart*>(block); sub && sub->serving && sub->GetStart() == this)
            subs.push_back(sub);
    }
    std::vector<CFlowGoSub*> paired;
    CFlowObject* owner = nullptr;  // the subroutine head the next call lies in
    for (;;) {
        auto call = std::find_if(calls.begin(), calls.end(), [&](CFlowGoSub* c) {
            if (owner) return c->GetSubStart() == owner;
            return !c->GetSubStart() && c->GetStart() == this;
        });
        if (call == calls.end() || callDepth >= kMaxCallDepth) break;
        auto sub = std::find_if(subs.begin(), subs.end(),
                                [&](CFlowSubStart* s) { return TextEqualsIgnoringCase(s->name, (*call)->name); });
        if (sub == subs.end()) break;
        callStack[static_cast<size_t>(callDepth++)] = CallEntry{*call, *sub};
        paired.push_back(*call);
        owner = *sub;
        // A subroutine is paired once only, so the chain ends even if the calls lead back to a
        // subroutine already entered.
        subs.erase(sub);
    }
    // Calls of this flowchart that found no place in the chain would wait for a return that nobody
    // will make, so they are reset. The list also holds calls of other flowcharts, which the test
    // of ownership leaves alone.
    for (CFlowGoSub* call : calls) {
        const bool mine = call->GetStart() == this || (call->GetSubStart() && call->GetSubStart()->GetStart() == this);
        if (!mine || std::find(paired.begin(), paired.end(), call) != paired.end()) continue;
        call->Abort();
        call->calling = call->returned = call->returnPulse = call->inControl = 0;
    }
}

// One subroutine head may stand in several entries, so the loop goes through the whole stack and
// does not stop at the first match.
void CFlowStart::ShowCallsWaiting(CFlowObject* subHead) {
    for (int i = 0; i < callDepth; ++i)
        if (const CallEntry& e = callStack[static_cast<size_t>(i)]; e.callee == subHead)
            if (auto* call = dynamic_cast<CFlowGoSub*>(e.caller)) call->ShowWaiting();
}

void CFlowStart::ShowCallsInControl(CFlowObject* subHead) {
    for (int i = 0; i < callDepth; ++i)
        if (const CallEntry& e = callStack[static_cast<size_t>(i)]; e.callee == subHead)
            if (auto* call = dynamic_cast<CFlowGoSub*>(e.caller)) call->ShowControlIn();
}

void CFlowStart::SetCurrentBlock(CFlowObject* block) { currentBlock_ = block; }
CFlowObject* CFlowStart::GetCurrentBlock() { return currentBlock_; }
std::string CFlowStart::GetTargetName() { return name; }

// --- Variables ---

int CFlowStart::AddVariable(const std::string& variable) {
    if (variableCount >= kMaxVariables) return 1;
    variables[static_cast<size_t>(variableCount)].name = variable;
    ++variableCount;
    return 0;
}

// Answers -1 for an unknown name, so a variable holding -1 looks the same; HasVariable tells the
// two apart.
int CFlowStart::FindVariableValue(const std::string& variable) const {
    for (int i = 0; i < variableCount; ++i)
        if (TextEqualsIgnoringCase(variables[static_cast<size_t>(i)].name, variable))
            return variables[static_cast<size_t>(i)].value;
    return -1;
}

bool CFlowStart::HasVariable(const std::string& variable) const {
    for (int i = 0; i < variableCount; ++i)
        if (TextEqualsIgnoringCase(variables[static_cast<size_t>(i)].name, variable)) return true;
    return false;
}

void CFlowStart::SetVariable(const std::string& variable, int newValue) {
    // An empty name changes nothing and only refreshes the monitors. They are told the flowchart
    // is running unless there is no current block or it is a stop block.
    if (variable.empty()) {
        RefreshMonitors(currentBlock_ && !dynamic_cast<CFlowStop*>(currentBlock_) ? 1 : 0);
        return;
    }
    // An unknown name is ignored without a report, so the variable must have been added
    // beforehand.
    for (int i = 0; i < variableCount; ++i) {
        Variable& v = variables[static_cast<size_t>(i)];
        if (TextEqualsIgnoringCase(v.name, variable)) {
            v.value = newValue;
            RefreshMonitors(1);
            return;
        }
    }
}

void CFlowStart::ResetVariables() {
    // The entries are cleared as well as the count, because AddVariable sets only the name and a
    // reused slot would otherwise bring back its old value.
    for (int i = 0; i < variableCount; ++i) variables[static_cast<size_t>(i)] = Variable{};
    variableCount = 0;
}

bool CFlowStart::IsSymbolDeclared(const std::string& symbol) const {
    // The list can be longer than the number of symbols in use, so the search is limited to the
    // smaller of the two. The comparison respects case, unlike the lookups of variables.
    const auto n = static_cast<std::ptrdiff_t>(std::clamp<size_t>(static_cast<size_t>(std::max(symbolCount, 0)), 0, symbols.size()));
    return std::find(symbols.begin(), symbols.begin() + n, symbol) != symbols.begin() + n;
}

namespace {
// Adds a symbol text unless it is declared; false when it was.
bool AddSymbol(CFlowStart& head, const std::string& symbol) {
    if (head.IsSymbolDeclared(symbol)) return false;
    const auto at = static_cast<size_t>(std::max(head.symbolCount, 0));
    if (at >= head.symbols.size()) head.symbols.resize(at + 1);
    head.symbols[at] = symbol;
    ++head.symbolCount;
    return true;
}
}  // namespace

void CFlowStart::DeclareVariable(const std::string& variable) {
    if (!AddSymbol(*this, variable)) return;
    // The variable gets the next numbered register, a byte when the range is 255 and a word
    // otherwise. With variableIndex at 2, x becomes "x = b2" or "x = w2", and the following
    // variable takes 3. A repeated name returns above and uses up no number.
    declarations += LoadStringResource(kIdsSymbol) + variable + " = " + (GetVariableRange() == 255 ? "b" : "w") +
                    std::to_string(variableIndex) + "\n";
    ++variableIndex;
}

// The kind says what a block needs: 1 a variable, 3 a ready-made symbol line, 4 that line plus the
// analog variable. Kinds 5 to 8 declare a0 up to a3, and 9 to 12 do the same after the digital
// variable, so 7 and 11 both give a0, a1 and a2. Kind 0 declares nothing.
void CFlowStart::DeclareSymbols(const std::string& symbolText, int kind) {
    if (kind == 1) {
        if (!symbolText.empty()) DeclareVariable(symbolText);
    } else if (kind == 2) {
        generatorSpare = 1;
    } else if (kind == 3 || kind == 4) {
        if (AddSymbol(*this, symbolText)) declarations += LoadStringResource(kIdsSymbol) + symbolText + "\n";
        if (kind == 4) DeclareVariable(LoadStringResource(kIdsAnalogVariable));
    } else if (kind >= 5 && kind <= 12) {
        if (kind >= 9) DeclareVariable(LoadStringResource(kIdsDigitalVariable));
        const int last = kind >= 9 ? kind - 9 : kind - 5;
        for (int k = 0; k <= last; ++k) DeclareVariable("a" + std::to_string(k));
    }
}

// --- The program button ---

void CFlowStart::SetProgrammable(int flag) {
    programmable = flag;
    if (programmable && showProgramButton) AddProgramButton();
    else RemoveProgramButton();
}

void CFlowStart::SetShowProgramButton(int flag) {
    // The flags are compared as truth values, so passing 2 while the stored value is 1 changes
    // nothing.
    if ((flag != 0) == (showProgramButton != 0)) return;
    if (showProgramButton) RemoveProgramButton();
    else AddProgramButton();
    showProgramButton = flag;
}

void CFlowStart::AddProgramButton() {
    // Only the first child is looked at, here and when removing, so the button must stay at the
    // front of the list to be recognised and not be added twice.
    if (dynamic_cast<CFlowRecordButton*>(firstChild)) return;
    auto* button = new CFlowRecordButton(this, pictorial);
    AddChild(button);
}

void CFlowStart::RemoveProgramButton() {
    auto* button = dynamic_cast<CFlowRecordButton*>(firstChild);
    if (!button) return;
    // The button is erased while it is still a child, then taken out of the list, and deleted
    // last; deleting it earlier would leave the list pointing at freed memory.
    button->Erase();
    RemoveChild(button);
    delete button;
}

// --- Title and name ---

CFlowMeterMessage* CFlowStart::FindTitleChild() const {
    for (CPart* c = firstChild; c; c = c->next)
        if (auto* m = dynamic_cast<CFlowMeterMessage*>(c); m && m->GetShownText() != text) return m;
    return nullptr;
}

CFlowMeterMessage* CFlowStart::FindCaptionChild() const {
    for (CPart* c = firstChild; c; c = c->next)
        if (auto* m = dynamic_cast<CFlowMeterMessage*>(c); m && m->GetShownText() == text) return m;
    return nullptr;
}

void CFlowStart::UpdateCaption() {
    CFlowMeterMessage* titleChild = FindTitleChild();
    // The title is cut to the width of its message, while name stays whole and is passed along as
    // the full message.
    if (titleChild) title = FitWithEllipsis(name, [titleChild](const std::string& s) { return titleChild->IsTooWide(s); });
    else title = name;
    if (titleChild) titleChild->SetMessageShortened(title, DesignFlags(circuit), name);
    RecheckAfterRename();
}

// Returns false, changing nothing, when the name is the same, in use by another head or invalid.
// The old name is kept until the end because RenameViewers needs it to find the viewers still tied
// to it.
bool CFlowStart::ApplyEditedName() {
    if (editName == name) return false;
    for (CFlowStart* h : CollectHeads())
        if (h != this && h->name == editName) return false;
    if (!IsValidFlowName(editName)) return false;
    const std::string old = name;
    name = editName;
    UpdateCaption();
    UpdateProgrammable();
    RenameViewers(old);
    return true;
}

// Applies the same tests as ApplyEditedName without taking the name. The current name is not
// refused, so an untouched box is never marked.
bool CFlowStart::IsNameRefused(const std::string& candidate) const {
    if (candidate == name) return false;
    for (CFlowStart* h : CollectHeads())
        if (h != this && h->name == candidate) return true;
    return !IsValidFlowName(candidate);
}

void CFlowStart::CommitEditedName() {
    if (!ApplyEditedName()) editName = name;
}

// Takes an edit made directly on the drawing, but only from a message that is this head's child. A
// refused name is undone by UpdateCaption, which writes the current name back; the edit still
// counts as handled.
bool CFlowStart::AcceptsTextEdit(CPart* edited) {
    auto* message = dynamic_cast<CFlowMeterMessage*>(edited);
    if (!message || !HasChild(message)) return false;
    editName = message->GetEditedText();
    if (!ApplyEditedName()) UpdateCaption();
    editName = name;
    return true;
}

// --- Property page ---

void CFlowStart::OnPropertyEditNotify(PropertyPageHost* page, int controlId, int gained) {
    // A gained value of 0 means the focus has left the name box, which ends the edit.
    if (controlId == kFlowNameBox && !gained) CommitEditedName();
    CFlowObject::OnPropertyEditNotify(page, controlId, gained);
}

void CFlowStart::OnPropertyPageClosed(int value) {
    CommitEditedName();
    CFlowObject::OnPropertyPageClosed(value);
}

void CFlowStart::InitPropertyPage(PropertyPageHost* page) {
    editName = name;
    if (page) page->SetCheck(kShowProgramButtonBox, showProgramButton ? 1 : 0);
    CFlowObject::InitPropertyPage(page);
}

void CFlowStart::DoPropertyExchange(PropertyExchange& dx) {
    // The name box holds the name being typed until the edit ends (Enter,
    // the focus leaving the box, the page closing): only then is it
    // checked and taken. Meanwhile a name that would be refused is red.
    dx.ExchangeText(kFlowNameBox, editName);
    if (dx.HasControl(kFlowNameBox)) dx.MarkInvalid(kFlowNameBox, IsNameRefused(editName));
    if (dx.IsSaving()) {
        bool show = showProgramButton != 0;
        if (dx.HasControl(kShowProgramButtonBox)) {
            dx.ExchangeCheck(kShowProgramButtonBox, show);
            SetShowProgramButton(show ? 1 : 0);
        }
    } else {
        bool show = showProgramButton != 0;
        dx.ExchangeCheck(kShowProgramButtonBox, show);
    }
    CComponent::DoPropertyExchange(dx);
}

int CFlowStart::OnUpdatePropertyControl(CmdUI& ui) {
    if (ui.Id() != kShowProgramButtonBox) return CFlowObject::OnUpdatePropertyControl(ui);
    ui.Enable(programmable && MayChangeValues());
    return 1;
}

// --- Edits ---

void CFlowStart::OnCircuitEdited() {
    // Running: the head lit, or a block of the flowchart the last to run
    // (a stop block keeps that place once the flowchart has ended).
    const bool running = active || (currentBlock_ && !dynamic_cast<CFlowStop*>(currentBlock_));
    CFlowObject::OnCircuitEdited();
    // The flag is read after the base call, which may have changed it, whereas running is taken
    // before that call and before ResetRun clears the current block.
    if (!captionPending) return;
    // The edit resets the run; the flowchart starts again when the edit
    // ends (OnEditSuspendToggled), rather than staying stopped for good.
    if (running) restartAfterEdit_ = true;
    ResetRun();
}

void CFlowStart::OnEditSuspendToggled() {
    if (captionPending) {
        // The old values and the current block go first, so the check and a possible restart begin
        // from an empty state.
        ResetVariables();
        RefreshMonitors(0);
        currentBlock_ = nullptr;
        checkAux = 0;
        CheckFlowchart();
        if (checkFailed) ResetRun();
    }
    CFlowObject::OnEditSuspendToggled();
    if (captionPending && status == kFlowOk && !checkFailed && !currentBlock_) {
        displayState = kFlowLit;
        if (CFlowMeterMessage* m = FindCaptionChild()) m->SetMessageShortened(text, DesignFlags(circuit), caption);
    }
    if (captionPending) ShowCheckReason();
    // A flowchart that ran before the edit runs again from its head; one
    // that fails its check waits for the edit that mends it.
    if (captionPending && !checkFailed && restartAfterEdit_) {
        // The request is dropped before the restart so that it works once only. After a failed
        // check it is kept, and the flowchart starts when a later edit passes.
        restartAfterEdit_ = false;
        Start();
    }
    RefreshBasicViewers(0);
}

void CFlowStart::OnRemoved() {
    CFlowObject::OnRemoved();
    ResetVariables();
    RefreshMonitors(0);
    ClearCallStack(nullptr);
    // The blocks lose their link to the removed head. The loop meets the head itself too, which is
    // why its own link is set again at the end.
    for (CFlowObject* block : CollectFlowObjects())
        if (block->GetStart() == this) block->DetachFromStart();
    StopChipPwm();
    // The head stays its own flowchart's head.
    SetStart(this);
}

void CFlowStart::AfterLoad(CCircuit* design, int pass) {
    CFlowObject::AfterLoad(design, pass);
    // The rebuilding follows the base class's loading step, and it empties the stack first, so it
    // may run in more than one pass without doubling entries.
    RebuildCallStack();
    if (!IsFileVersionAtLeast(Ctx().fileVersion, kFlowProgramSibling, kFlowProgramThis)) RefreshBasicViewers(1);
}

// --- The step ---

void CFlowStart::Stamp(CMatrix& m) {
    CTerminal* out = GetTerminal(0);
    // The output terminal follows done, so the next block is triggered when the head's own time is
    // over.
    if (out) StampOutput(m, out, done != 0);
}

// --- Stored form ---

void CFlowStart::Serialize(CArchive& ar) {
    // Fields are read in the order they are written, and version tests guard those that older
    // files lack; a new field needs such a test.
    CFlowObject::Serialize(ar);
    if (ar.IsStoring()) {
        for (const Variable& v : variables) ar << v.name << v.value;
        // A fixed number of entries is written, padded with 0 where the list is shorter, because
        // the reader expects exactly kMaxCheckErrors of them.
        for (size_t i = 0; i < kMaxCheckErrors; ++i) ar << (i < checkErrors.size() ? checkErrors[i].status : 0);
        ar << title << checkFailed << spareC << checkErrorCount << variableCount << callDepth << lastCode;
        for (size_t i = 0; i < 4; ++i) ar << spareA[i] << spareB[i];
        ar << inputWaitFlag << inputWaitValue << inputBoxCount << showProgramButton << programmable;
        ar << routineFlags << std::string(kRoutineMarker);
        return;
    }
    for (Variable& v : variables) ar >> v.name >> v.value;
    int32_t dropped = 0;
    checkErrors.assign(kMaxCheckErrors, CheckError{});
    // The stored statuses are read only to move past them; the list itself restarts with empty
    // entries.
    for (int i = 0; i < kMaxCheckErrors; ++i) ar >> dropped;
    ar >> title >> checkFailed >> spareC >> checkErrorCount >> variableCount;
    // Counts from a file are held to their tables.
    checkErrorCount = std::clamp(checkErrorCount, 0, kMaxCheckErrors);
    variableCount = std::clamp(variableCount, 0, kMaxVariables);
    // The stored call depth is discarded because the file holds no entries to go with it;
    // AfterLoad works the stack out from the blocks.
    ar >> dropped;
    callDepth = 0;
    ar >> lastCode;
    for (size_t i = 0; i < 4; ++i) ar >> spareA[i] >> spareB[i];
    if (IsFileVersionAtLeast(Ctx().fileVersion, kFlowInputFieldsSibling, kFlowInputFieldsThis)) {
        ar >> inputWaitFlag >> inputWaitValue >> dropped >> showProgramButton >> programmable;
    } else {
        // Files without these fields load as programmable and leave the waiting state and the
        // button setting at the values the object already has.
        programmable = 1;
    }
    // The input boxes are gathered again at the next reset.
    inputBoxCount = 0;
    if (IsFileVersionAtLeast(Ctx().fileVersion, kFlowRoutineFlagsSibling, kFlowRoutineFlagsThis)) {
        std::string marker;
        ar >> routineFlags >> marker;
    } else {
        routineFlags = 0;
    }
}
