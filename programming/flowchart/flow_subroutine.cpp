/*
 * Runs subroutine calls between flowchart blocks. A calling block passes its subroutine's name to
 * its flowchart's head, which pushes the call on its stack and activates the matching subroutine
 * head. That head serves one flowchart at a time and queues the others in order of arrival. When a
 * return block is done, it pops the newest call, tells the calling block, which then pulses its
 * output, and frees the subroutine head for the next flowchart in the queue. The parts find each
 * other through the links read by GetStart and GetSubStart, so these links must be current before
 * the call stack is touched.
 */
#include "programming/flowchart/flow_subroutine.h"

#include <algorithm>

#include "core/circuit.h"
#include "core/context.h"
#include "core/solver/matrix.h"
#include "core/terminal.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_start.h"

IMPLEMENT_SERIAL(CFlowGoSub, CFlowObject, 2)
IMPLEMENT_SERIAL(CFlowSubStart, CFlowObject, 2)
IMPLEMENT_SERIAL(CFlowReturn, CFlowObject, 2)

namespace {

constexpr int kIdsCallSubroutine = 738;
constexpr int kIdsSubroutine = 740;
constexpr int kIdsReturn = 741;
constexpr int kIdsSubroutineOne = 743;
constexpr int kIdsReturnStatement = 812;
constexpr int kIdsGosubStatement = 813;
constexpr int kIdsWaitingFor = 836;
constexpr int kIdsToBeFree = 837;
constexpr int kIdsControlIn = 838;

// The input load of the end blocks.
constexpr double kEndInputConductance = 1.0;

// `name` shortened to fit the caption child, with "..".
std::string FitToCaption(CFlowObject& block, const std::string& full) {
    // Without a caption child there is nothing to measure against, so the full name comes back
    // unshortened.
    CFlowMeterMessage* m = block.GetCaptionChild();
    if (!m) return full;
    return FitWithEllipsis(full, [m](const std::string& s) { return m->IsTooWide(s); });
}

}  // namespace

// --- CFlowGoSub ---

CFlowGoSub::CFlowGoSub() {
    SetVisual(FlowPictures(kFlowGoSubSet));
    propertyPageId = kFlowGoSubPage;
    name = text = LoadStringResource(kIdsSubroutineOne);
    caption = LoadStringResource(kIdsCallSubroutine) + name;
}

void CFlowGoSub::ShowCaption() {
    if (CFlowMeterMessage* m = GetCaptionChild()) m->SetMessageShortened(text, DesignFlags(circuit), caption);
}

// A block in a subroutine's body works for whichever flowchart that subroutine is serving now, so
// the owner is taken from the subroutine head at each execution. Without an owner nothing is
// called and the status stays as it was.
void CFlowGoSub::Execute() {
    auto* sub = dynamic_cast<CFlowSubStart*>(GetSubStart());
    if (sub) SetStart(sub->GetStart());
    CFlowStart* head = GetStart();
    if (!head) return;
    // A subroutine that calls itself is refused here, before anything is pushed: its head is still
    // serving and could only queue the call behind the one that makes it.
    if (sub && sub->name == name) {
        status = kFlowCallsOwnSubroutine;
        return;
    }
    status = head->CallSubroutine(name, this, sub);
}

void CFlowGoSub::Stamp(CMatrix& m) {
    CTerminal* in = GetTerminal(0);
    CTerminal* out = GetTerminal(1);
    if (!in || !out) return;
    m.AddConductance(kEndInputConductance, in, GroundTerminal());
    StampOutput(m, out, returnPulse != 0);
}

// Turns the block's flags into one output pulse per call. The first step while active sets
// calling. OnReturned later clears calling and sets returned, and the last test here turns that
// into returnPulse. Stamp then drives the output with it, and the following AfterSolve takes
// returned and returnPulse back.
void CFlowGoSub::AfterSolve() {
    // A pending reset drops both a running call and a return that has not been pulsed yet, unless
    // the reset is held.
    if (resetPending && !holdReset) calling = returned = 0;
    CFlowObject::AfterSolve();
    const bool owned = GetStart() || GetSubStart();
    if (!owned) {
        calling = 0;
        displayState = kFlowIdle;
    }
    if (active && owned && !calling) {
        // While the return pulse is out, the block may still be active with calling at 0; this
        // test keeps that from being taken for a new call.
        if (!returnPulse) {
            BecomeCurrentBlock();
            calling = 1;
            // The countdown falls away below -1 while the subroutine runs:
            // the block stays lit and never reaches its done step.
            countdown = -1;
        }
    }
    // Must stay above the test that raises returnPulse. The other way round, the pulse would be
    // raised and cleared in the same step, and Stamp would never see it.
    if (returnPulse && !calling) {
        returned = returnPulse = 0;
        countdown = 0;
    }
    if (returned && !resetPending) {
        calling = 0;
        returnPulse = 1;
    }
}

// Called by the return block. It only leaves a mark; the output pulse follows from this block's
// own AfterSolve.
void CFlowGoSub::OnReturned() {
    inControl = 0;
    caption = name;
    ShowCaption();
    calling = 0;
    returned = 1;
}

void CFlowGoSub::ShowControlIn() {
    inControl = 1;
    caption = LoadStringResource(kIdsControlIn) + name;
    ShowCaption();
}

void CFlowGoSub::ShowWaiting() {
    // A call that already has control keeps its caption when the flowchart's calls are told to
    // show that they wait.
    if (inControl) return;
    caption = LoadStringResource(kIdsWaitingFor) + name + LoadStringResource(kIdsToBeFree);
    ShowCaption();
}

void CFlowGoSub::OnRemoved() {
    if (CFlowObject* sub = GetSubStart()) {
        sub->SetCurrentBlock(nullptr);
        // Taken over before the link to the subroutine is cut, since the call stack below is
        // reached through this owner.
        SetStart(sub->GetStart());
        SetSubStart(nullptr);
    }
    CFlowStart* head = GetStart();
    if (head && calling) {
        auto& oldest = head->callStack[0];
        if (head->callDepth > 0 && (!oldest.callee || oldest.caller == this)) oldest = CFlowStart::CallEntry{};
        head->SetCurrentBlock(nullptr);
    }
    SetStart(nullptr);
}

// The run flags are stored so that a design saved during a call can go on with it. Both directions
// must keep the same order of fields.
void CFlowGoSub::Serialize(CArchive& ar) {
    CFlowObject::Serialize(ar);
    if (ar.IsStoring()) ar << calling << returned << returnPulse << inControl;
    else ar >> calling >> returned >> returnPulse >> inControl;
}

void CFlowGoSub::InitPropertyPage(PropertyPageHost* page) {
    editName = name;
    CFlowObject::InitPropertyPage(page);
}

void CFlowGoSub::DoPropertyExchange(PropertyExchange& dx) {
    if (!dx.IsSaving()) editName = name;
    dx.ExchangeText(kGoSubNameBox, editName);
    // An unchanged or invalid entry leaves the name alone. Unlike a subroutine head, a call needs
    // no unique name, as several blocks may call the same subroutine.
    if (dx.IsSaving() && editName != name && IsValidFlowName(editName)) {
        name = editName;
        UpdateCaption();
        UpdateProgram();
    }
    CComponent::DoPropertyExchange(dx);
}

std::string CFlowGoSub::GetBasicLines(int& error, CFlowStart*) {
    error = 0;
    return LoadStringResource(kIdsGosubStatement) + name + "\n";
}

std::string CFlowGoSub::GetTargetName() { return name; }

void CFlowGoSub::UpdateCaption() {
    text = FitToCaption(*this, name);
    caption = LoadStringResource(kIdsCallSubroutine) + name;
    ShowCaption();
}

// --- CFlowSubStart ---

CFlowSubStart::CFlowSubStart() {
    SetVisual(FlowPictures(kFlowSubStartSet));
    propertyPageId = kFlowSubStartPage;
    name = text = caption = LoadStringResource(kIdsSubroutine) + "1";
}

// The parts it holds must not keep pointing back at it.
CFlowSubStart::~CFlowSubStart() {
    // Gives back the reference held on the current block; the loop below gives back one for each
    // queue entry.
    SetCurrentBlock(nullptr);
    for (CFlowStart* w : waiting) ReleaseReference(w);
    waiting.clear();
}

std::vector<CFlowSubStart*> CFlowSubStart::CollectSubroutineHeads() const {
    std::vector<CFlowSubStart*> out;
    if (!circuit) return out;
    CPartIterator it(circuit);
    while (CPart* p = it.Next())
        if (auto* s = dynamic_cast<CFlowSubStart*>(p)) out.push_back(s);
    return out;
}

// Compares names exactly, including case, and leaves this head out, so its own name never counts
// as taken.
bool CFlowSubStart::IsNameUsedElsewhere(const std::string& candidate) const {
    const std::vector<CFlowSubStart*> heads = CollectSubroutineHeads();
    return std::any_of(heads.begin(), heads.end(), [&](CFlowSubStart* h) { return h != this && h->name == candidate; });
}

void CFlowSubStart::CreateDefaultChildren() {
    const std::string stem = LoadStringResource(kIdsSubroutine);
    // Takes the lowest free number: with 1 and 3 in use the new head gets 2. Outside a circuit no
    // other heads are found, so 1 is taken.
    for (int n = 1;; ++n) {
        const std::string candidate = stem + std::to_string(n);
        if (!IsNameUsedElsewhere(candidate)) {
            name = text = caption = candidate;
            break;
        }
    }
    CreateTerminals(kFlowWireKind);
    AddHeadCaption();
}

// The part is going away, so its pointers are simply dropped, with no reference released. All
// queue entries for it go, not just the first.
void CFlowSubStart::ForgetPart(CPart* gone) {
    if (currentBlock_ == gone) currentBlock_ = nullptr;
    waiting.erase(std::remove(waiting.begin(), waiting.end(), gone), waiting.end());
    CFlowObject::ForgetPart(gone);
}

void CFlowSubStart::SetCurrentBlock(CFlowObject* block) {
    // Setting the same block again must not release and retake its reference.
    if (currentBlock_ == block) return;
    if (currentBlock_) ReleaseReference(currentBlock_);
    currentBlock_ = block;
    if (currentBlock_) HoldReference(currentBlock_);
}

CFlowObject* CFlowSubStart::GetCurrentBlock() { return currentBlock_; }
CFlowStart* CFlowSubStart::GetServedStart() { return GetStart(); }
std::string CFlowSubStart::GetTargetName() { return name; }

void CFlowSubStart::Stamp(CMatrix& m) {
    if (CTerminal* out = GetTerminal(0)) StampOutput(m, out, done != 0);
}

// Starts the subroutine for a flowchart, or queues the flowchart while another call is being
// served. Each queue entry holds its own reference, which whoever removes the entry must release.
void CFlowSubStart::Activate(CFlowStart* head) {
    if (!head) return;
    if (serving) {
        waiting.push_back(head);
        HoldReference(head);
        head->ShowCallsWaiting(this);
        return;
    }
    const double rate = circuit ? circuit->sampleRate : 0.0;
    BeginActivation(FlowStepCount(rate, GetDuration(), 1));
    SetStart(head);
    serving = 1;
    head->ShowCallsInControl(this);
}

void CFlowSubStart::ShowOwnName() {
    caption = name;
    if (CFlowMeterMessage* m = GetCaptionChild()) m->SetMessageShortened(text, DesignFlags(circuit), caption);
}

// Frees the head and passes it to the longest waiting flowchart. With A served and B and C queued,
// B is taken off and activated while C stays.
void CFlowSubStart::FinishServing() {
    SetCurrentBlock(nullptr);
    // Must be cleared before Activate below, which would otherwise put the next flowchart back in
    // the queue.
    serving = 0;
    DetachFromStart();
    if (!waiting.empty()) {
        CFlowStart* next = waiting.front();
        waiting.erase(waiting.begin());
        ReleaseReference(next);
        Activate(next);
    } else {
        ShowOwnName();
    }
}

void CFlowSubStart::StopActivation() {
    if (!active) return;
    busy = done = active = errorShown = blinkCount = 0;
    resetPending = 1;
    litShown = 2;
}

// Withdraws one flowchart from this subroutine, or, with null, the served one and the whole queue.
void CFlowSubStart::ReleaseCaller(CFlowStart* head) {
    const bool hadWaiting = !waiting.empty();
    if (!head) {
        if (CFlowStart* served = GetStart(); served && serving) {
            DetachFromStart();
            // Passing this head as the exception keeps the clearing of the stack from calling back
            // into this release.
            served->ClearCallStack(this);
        }
        std::vector<CFlowStart*> queued;
        // The queue is emptied into a local list first, so that changes to waiting during the
        // calls below cannot disturb the loop.
        queued.swap(waiting);
        for (CFlowStart* w : queued) {
            ReleaseReference(w);
            w->ClearCallStack(this);
        }
    }
    if (head && serving && GetStart() == head) {
        DetachFromStart();
        if (currentBlock_) currentBlock_->Abort();
        // Must come before FinishServing, which may activate the head for the next flowchart;
        // stopping afterwards would cancel that new run.
        StopActivation();
        FinishServing();
        return;
    }
    if (hadWaiting) {
        if (head) {
            // A flowchart that is only queued gives up its earliest place and that entry's
            // reference, while the one being served runs on.
            auto it = std::find(waiting.begin(), waiting.end(), head);
            if (it != waiting.end()) {
                waiting.erase(it);
                ReleaseReference(head);
            }
        }
        return;
    }
    if (currentBlock_) currentBlock_->Abort();
    SetCurrentBlock(nullptr);
    serving = 0;
    StopActivation();
}

void CFlowSubStart::Abort() {
    CFlowObject::Abort();
    if (!circuit) return;
    CPartIterator it(circuit);
    // The blocks of the body are those linked to this head. Leaving out the head itself keeps
    // Abort from calling itself without end.
    while (CPart* p = it.Next())
        if (auto* block = dynamic_cast<CFlowObject*>(p); block && block != this && block->GetSubStart() == this)
            block->Abort();
}

void CFlowSubStart::OnRemoved() {
    // Callers are released while the body's blocks are still linked to this head; the links are
    // cut afterwards.
    ReleaseCaller(nullptr);
    if (circuit) {
        CPartIterator it(circuit);
        while (CPart* p = it.Next())
            if (auto* block = dynamic_cast<CFlowObject*>(p); block && block->GetSubStart() == this)
                block->SetSubStart(nullptr);
    }
    CFlowObject::OnRemoved();
}

int CFlowSubStart::CheckBody() {
    checkFailed = CheckFromHead(true, IsNameUsedElsewhere(name), kFlowSubroutineExists, checkErrors, checkErrorCount);
    return checkFailed;
}

void CFlowSubStart::OnEditSuspendToggled() {
    if (captionPending) CheckBody();
    CFlowObject::OnEditSuspendToggled();
}

void CFlowSubStart::UpdateCaption() {
    text = FitToCaption(*this, name);
    caption = name;
    const uint32_t f = DesignFlags(circuit);
    if (CFlowMeterMessage* m = GetCaptionChild()) m->SetMessageShortened(text, f, caption);
    if (!IsNameUsedElsewhere(name)) {
        status = kFlowOk;
        displayState = kFlowIdle;
        Draw(f);
        if (CFlowMeterMessage* m = GetCaptionChild()) m->Draw(f);
    }
    CheckBody();
    // A rename can also settle another head's conflict. If two heads are called A and this one
    // becomes B, the other is now unique, so its duplicate-name error is cleared and it is
    // redrawn.
    for (CFlowSubStart* other : CollectSubroutineHeads()) {
        if (other == this || other->status != kFlowSubroutineExists || other->IsNameUsedElsewhere(other->name)) continue;
        other->status = kFlowOk;
        other->displayState = kFlowIdle;
        other->Draw(f);
        if (other->firstChild) other->firstChild->Draw(f);
    }
}

void CFlowSubStart::Serialize(CArchive& ar) {
    CFlowObject::Serialize(ar);
    if (ar.IsStoring()) {
        // Exactly kMaxCheckErrors statuses are written, with zeros for missing entries, because
        // loading reads that many whatever the table's size.
        for (size_t i = 0; i < kMaxCheckErrors; ++i) ar << (i < checkErrors.size() ? checkErrors[i].status : 0);
        ar << serving << checkFailed << checkErrorCount;
        return;
    }
    int32_t dropped = 0;
    for (int i = 0; i < kMaxCheckErrors; ++i) ar >> dropped;
    checkErrors.assign(kMaxCheckErrors, FlowCheckProblem{});
    ar >> serving >> checkFailed >> checkErrorCount;
    // The findings themselves are not stored: the count is held to the table.
    checkErrorCount = std::clamp(checkErrorCount, 0, int32_t{kMaxCheckErrors});
}

void CFlowSubStart::InitPropertyPage(PropertyPageHost* page) {
    editName = name;
    CFlowObject::InitPropertyPage(page);
}

void CFlowSubStart::DoPropertyExchange(PropertyExchange& dx) {
    if (!dx.IsSaving()) editName = name;
    dx.ExchangeText(kSubStartNameBox, editName);
    // A name that is taken or invalid is refused and the old one stays. The head's own name
    // passes, so an unchanged entry also refreshes the caption and program.
    if (dx.IsSaving() && !IsNameUsedElsewhere(editName) && IsValidFlowName(editName)) {
        name = editName;
        UpdateCaption();
        UpdateProgram();
    }
    CComponent::DoPropertyExchange(dx);
}

std::string CFlowSubStart::GetBasicLines(int& error, CFlowStart*) {
    error = 0;
    // The label ends without a line break, so the next statement follows on the same line.
    return name + ": ";
}

// --- CFlowReturn ---

CFlowReturn::CFlowReturn() {
    SetVisual(FlowPictures(kFlowReturnSet));
    text = caption = LoadStringResource(kIdsReturn);
}

void CFlowReturn::CreateDefaultChildren() {
    CreateTerminals(kFlowWireKind);
    AddEndCaption();
}

// Only an input load: control leaves through the call stack, not through a wire.
void CFlowReturn::Stamp(CMatrix& m) {
    if (CTerminal* in = GetTerminal(0)) m.AddConductance(kEndInputConductance, in, GroundTerminal());
}

void CFlowReturn::AfterSolve() {
    CFlowObject::AfterSolve();
    if (!done) return;
    auto* sub = dynamic_cast<CFlowSubStart*>(GetSubStart());
    if (sub) SetStart(sub->GetStart());
    if (CFlowStart* head = GetStart(); head && head->callDepth > 0) {
        // callDepth counts the entries, so it is lowered before it serves as an index: at depth 2
        // the newest call is entry 1, and depth 1 remains.
        --head->callDepth;
        CFlowStart::CallEntry& entry = head->callStack[static_cast<size_t>(head->callDepth)];
        // An entry whose caller is empty or no calling block is still popped, but nobody is told.
        if (auto* call = dynamic_cast<CFlowGoSub*>(entry.caller)) call->OnReturned();
        entry = CFlowStart::CallEntry{};
    }
    // Comes after the pop, because it detaches the subroutine from this flowchart and may at once
    // start it for the next one.
    if (sub) sub->FinishServing();
    resetPending = 0;
}

std::string CFlowReturn::GetBasicLines(int& error, CFlowStart*) {
    error = 0;
    return LoadStringResource(kIdsReturnStatement) + "\n";
}
