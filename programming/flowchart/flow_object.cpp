/*
 * Gives flowchart blocks their common behaviour: the pulse that passes control from block to
 * block, the link to the head they belong to, the connection check and the showing of errors. A
 * pulse arriving at a block's input starts it in AfterSolve; it runs Execute, counts down its
 * steps, and then Stamp puts a pulse on its exit for the next block. The check starts at a head,
 * walks the joined terminals and hands each block it reaches its head, while an edit to the
 * flowchart takes the heads away again. The status code ties these together, since a value other
 * than kFlowOk halts the countdown and makes an owned block blink.
 */
#include "programming/flowchart/flow_object.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/circuit.h"
#include "core/context.h"
#include "core/solver/matrix.h"
#include "core/terminal.h"
#include "platform/saturate.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_start.h"

IMPLEMENT_SERIAL(CFlowObject, CComponent, 2)

namespace {

constexpr int kIdsHelpHint = 7;
constexpr int kIdsOutput = 731;
constexpr int kIdsInput = 728;
constexpr int kIdsAnalogInput = 920;

// The stamp's branches.
constexpr double kInputConductance = 1.0;
// A joined input conducts 1.0 to ground, so the pulse current of 5 makes about 5 V there in size,
// while the idle bias of 2e-5 makes about 0.00002 V.
constexpr double kBiasConductance = 1e-9;
constexpr double kBiasCurrent = -2e-5;
constexpr double kPulseCurrent = -5.0;

// The blink cycle: the error picture from count 1, the idle one from 6, and
// back to 0 past 11.
constexpr int kBlinkError = 1;
constexpr int kBlinkIdle = 6;
constexpr int kBlinkLast = 11;

// Codes may share a text, as 2, 3 and 4 do.
struct StatusMessage {
    int code;
    int id;
};
constexpr StatusMessage kStatusMessages[] = {
    {kFlowNameExists, 845},
    {kFlowSubroutineExists, 844},
    {2, 700},
    {3, 700},
    {4, 700},
    {kFlowConnectedIncorrectly, 701},
    {kFlowCannotConnectToStart, 702},
    {kFlowCannotConnectToSubroutine, 703},
    {kFlowSubroutineConnectedIncorrectly, 704},
    {kFlowSubroutineNotFound, 705},
    {kFlowVariableWithoutValue, 706},
    {kFlowVariableOutOfRange, 708},
    {kFlowOutputNotFound, 709},
    {kFlowInputBoxNotFound, 862},
    {kFlowInputNotFound, 710},
    {kFlowNoMicrocontroller, 711},
    {kFlowTooManyVariables, 712},
    {kFlowPortIsAnalog, 879},
    {kFlowPortIsDigital, 880},
    {kFlowTooManySubroutines, 713},
    {kFlowCallsOwnSubroutine, 840},
    {kFlowTooFewAnalogInputs, 948},
    {kFlowNoSerial, 949},
    {kFlowSerialAnalogRange, 950},
    {kFlowSerialVariableRange, 951},
    {kFlowNoReceive, 977},
    {kFlowReceiveNotReady, 952},
    {kFlowBadSequence, 1064},
    {kFlowBadExpression, 771},
};

// The count is cut to 32 bits, which still gives right differences across a wrap: from 0xFFFFFFF0
// to 0x10 is 32 ms. Without a clock it stays 0, so no time seems to pass and AfterSolve runs on
// steps alone.
uint32_t NowTick() {
    Clock* clock = GetServices().clock;
    return clock ? static_cast<uint32_t>(clock->Milliseconds()) : 0;
}

std::string NumberedNames(int id, std::initializer_list<int> numbers) {
    const std::string stem = LoadStringResource(id);
    std::string out;
    for (int n : numbers) {
        if (!out.empty()) out += "\n";
        out += stem + std::to_string(n);
    }
    return out;
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// --- Free functions ---

int FlowStatusMessageId(int status) {
    for (const StatusMessage& m : kStatusMessages)
        if (m.code == status) return m.id;
    // A code that is not in the table gives 0, which GetStatusText turns into an empty text.
    return 0;
}

// At a rate of 100 steps a second, 0.2 seconds make 20 steps. A rate of 0, as for a block without
// a circuit, gives the minimum.
int FlowStepCount(double rate, double seconds, int minimum) {
    return std::max(minimum, SaturateToInt(rate * seconds));
}

bool IsNameText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlankOrTab(text[i])) ++i;
    const std::string rest(text.substr(i));
    // atof gives 0 both for a zero and for text that is no number, so the line below tells them
    // apart by the first character: "0" is refused and "abc" passes.
    if (std::atof(rest.c_str()) != 0.0) return false;
    return !rest.empty() && rest[0] != '0';
}

// Refuses an empty text, a leading digit, and any operator, quote or blank, so that a name cannot
// be taken for a number or an expression: "A1" passes, while "1A" and "A-1" do not.
bool IsValidFlowName(std::string_view text) {
    if (text.empty()) return false;
    if (text[0] >= '0' && text[0] <= '9') return false;
    return text.find_first_of("+-)(*%\"~'.,><|= \t\n") == std::string_view::npos;
}

// An empty text passes, so callers that need a digit must check the length first. Passing true for
// dotSeen refuses a further point.
bool IsUnsignedNumber(std::string_view text, bool dotSeen) {
    // Iterative form of the rule: digits, and at most one '.'.
    for (char c : text) {
        if (c == '.') {
            if (dotSeen) return false;
            dotSeen = true;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool IsValidNumber(std::string_view text) {
    if (text.empty()) return false;
    // A single character must be a digit; without this test a lone "." would pass the unsigned
    // rule.
    if (text.size() == 1) return text[0] >= '0' && text[0] <= '9';
    if ((text[0] == '-' || text[0] == '+') && IsUnsignedNumber(text.substr(1), false)) return true;
    return IsUnsignedNumber(text, false);
}

std::string DefaultOutputNames() { return NumberedNames(kIdsOutput, {3, 2, 1, 0}); }
std::string DefaultInputNames() { return NumberedNames(kIdsInput, {0, 1, 2, 3}); }
std::string DefaultAnalogInputNames() { return NumberedNames(kIdsAnalogInput, {0}); }

// Gives at least one line: an empty text yields one empty line, and a final newline adds an empty
// line at the end. Callers that count lines can therefore subtract one without going below zero.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find('\n', from);
        lines.emplace_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    return lines;
}

// --- Construction ---

CFlowObject::CFlowObject() {
    value.Set(0.0, 4, "", CNumber::kDefaultRangeKind);
    value.SetDisplayFactor(1.0);
}

// Both setters give back the references they hold, so neither head is kept alive by a block that
// is gone.
CFlowObject::~CFlowObject() {
    SetStart(nullptr);
    SetSubStart(nullptr);
}

// A head may be its own start, as UpdateProgram sets it. No reference is held then, since one
// could be given back only by the destructor it would keep from running. The early return keeps a
// repeated call from releasing and holding the same head.
void CFlowObject::SetStart(CFlowStart* head) {
    if (start_ == head) return;
    if (start_ && start_ != static_cast<CPart*>(this)) ReleaseReference(start_);
    start_ = head;
    if (start_ && start_ != static_cast<CPart*>(this)) HoldReference(start_);
}

void CFlowObject::SetSubStart(CFlowObject* head) {
    if (subStart_ == head) return;
    if (subStart_ && subStart_ != this) ReleaseReference(subStart_);
    subStart_ = head;
    if (subStart_ && subStart_ != this) HoldReference(subStart_);
}

// Gives back the hold that the setters took before clearing each pointer. editedPart is only a
// plain pointer and is just cleared.
void CFlowObject::ForgetPart(CPart* gone) {
    if (start_ && static_cast<CPart*>(start_) == gone) {
        ReleaseReference(gone);
        start_ = nullptr;
    }
    if (subStart_ && static_cast<CPart*>(subStart_) == gone) {
        ReleaseReference(gone);
        subStart_ = nullptr;
    }
    if (editedPart == gone) editedPart = nullptr;
    CComponent::ForgetPart(gone);
}

// Looks up the start without changing the block; for a subroutine block the subroutine head
// answers. AdoptServedStart, by contrast, stores what it finds.
CFlowStart* CFlowObject::GetOwningStart() const {
    if (subStart_) return subStart_->GetServedStart();
    return start_;
}

// Copies the start that the subroutine head holds now into start_, even when it is null, so an
// earlier caller's start is not used by mistake. The result can be null and has to be tested.
CFlowStart* CFlowObject::AdoptServedStart() {
    if (subStart_) SetStart(subStart_->GetStart());
    return start_;
}

// In a locked design only parts that carry the exception option may still be changed.
bool CFlowObject::MayChangeValues() const {
    const bool locked = (DesignFlags(circuit) & kDesignEditLocked) != 0;
    return !locked || (options & kPartMayChangeValueWhenLocked);
}

int DesignVariableRange(const CCircuit* design) { return design ? design->chipSettingFirst : 255; }
int DesignFullScale(const CCircuit* design) { return design ? design->chipSetting : 255; }
int CFlowObject::VariableRange() const { return DesignVariableRange(circuit); }
int CFlowObject::FullScale() const { return DesignFullScale(circuit); }

// --- The contract's base behaviours ---

void CFlowObject::Execute() { status = kFlowOk; }
void CFlowObject::OnFinish() {}
// In seconds; AfterSolve turns it into steps with the sample rate and into milliseconds for the
// clock.
double CFlowObject::GetDuration() { return circuit ? circuit->chipSettingDouble : 0.2; }

std::string CFlowObject::GetBasicLines(int& error, CFlowStart*) {
    error = 0;
    return text + "\n";
}

std::string CFlowObject::GetBasicDeclarations(int& error, CFlowStart*) {
    error = 0;
    return {};
}

std::string CFlowObject::GetBasicRoutine(int, CFlowStart*) { return {}; }

// A block in a subroutine gets the default names even if start_ is set, as does a block without a
// head. The input lists follow the same rule.
std::string CFlowObject::GetOutputNames() {
    if (!subStart_ && start_) return start_->GetOutputNamesOfChip();
    return DefaultOutputNames();
}

std::string CFlowObject::GetInputNames() {
    if (!subStart_ && start_) return start_->GetInputNamesOfChip();
    return DefaultInputNames();
}

std::string CFlowObject::GetAnalogInputNames() {
    if (!subStart_ && start_) return start_->GetAnalogInputNamesOfChip();
    return DefaultAnalogInputNames();
}

// Cuts the analog list out as one run of text, then trims the newline left at the end. Inputs
// "I0\nI1\nA0" with analog "A0" give "I0\nI1". When the run is missing, or starts the list, the
// inputs come back unchanged.
std::string CFlowObject::GetDigitalInputNames() {
    std::string inputs = GetInputNames();
    const std::string analog = GetAnalogInputNames();
    const size_t at = analog.empty() ? std::string::npos : inputs.find(analog);
    if (at == std::string::npos || at == 0) return inputs;
    inputs.erase(at, analog.size());
    const size_t first = inputs.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const size_t last = inputs.find_last_not_of(" \t\r\n");
    return inputs.substr(first, last - first + 1);
}

void CFlowObject::Abort() {
    busy = 0;
    done = 0;
    active = 0;
    errorShown = 0;
    blinkCount = 0;
    displayState = kFlowIdle;
    // The next AfterSolve repaints the block as idle, unless holdReset delays it.
    resetPending = 1;
    // A lit state is 0 or 1, so 2 differs from both and makes sure that the reset in AfterSolve
    // leads to a redraw.
    litShown = 2;
}

void CFlowObject::DetachFromStart() { SetStart(nullptr); }
std::string CFlowObject::GetTargetName() { return {}; }

void CFlowObject::UpdateProgram() {
    // A start block belongs to itself, so its own edits refresh the BASIC viewers too. A block
    // without a start refreshes nothing.
    if (auto* head = dynamic_cast<CFlowStart*>(this)) SetStart(head);
    if (start_) start_->RefreshBasicViewers(1);
}

bool CFlowObject::IsTwoExitBlock() { return false; }
void CFlowObject::SetCurrentBlock(CFlowObject*) {}
CFlowObject* CFlowObject::GetCurrentBlock() { return nullptr; }
CFlowStart* CFlowObject::GetServedStart() { return nullptr; }
void CFlowObject::UpdateCaption() {}

// --- Stored form ---

void CFlowObject::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (ar.IsStoring()) {
        ar << busy << done << spareTime;
        ar << value;
        // Keeps an unused place in the file. Loading reads it into a local variable, so the fields
        // after it stay aligned; the order of all fields must match on both sides.
        ar << int32_t{0};
        ar << text << name << holdReset << countdown << active << auxText << spareFlag << caption << resetPending
           << status << blinkCount << errorShown;
        ar.WriteObject(start_);
        ar.WriteObject(subStart_);
        ar << latched << litShown;
        return;
    }
    int32_t reserved = 0;
    ar >> busy >> done >> spareTime;
    ar >> value;
    ar >> reserved;
    ar >> text >> name >> holdReset >> countdown >> active >> auxText >> spareFlag >> caption >> resetPending >>
        status >> blinkCount >> errorShown;
    // A step counts these on; from a file they start inside their ranges.
    countdown = std::max(countdown, -1);
    blinkCount = std::clamp(blinkCount, 0, kBlinkLast);
    // The heads are parts of the design's groups; a block stored before its
    // head holds it here and the group takes it over.
    SetStart(dynamic_cast<CFlowStart*>(ar.ReadSharedReference(RUNTIME_CLASS(CFlowStart))));
    CObject* sub = ar.ReadSharedReference(RUNTIME_CLASS(CFlowObject));
    // The reference is read as any flowchart block and kept only if it is a subroutine head;
    // another kind of block is dropped.
    SetSubStart(sub && IsKindOfClassNamed(sub, "CFlowSubStart") ? static_cast<CFlowObject*>(sub) : nullptr);
    // Files from before this form lack both values, which then keep their constructed state.
    if (IsFileVersionAtLeast(Ctx().fileVersion, kFlowLatchSibling, kFlowLatchThis)) ar >> latched >> litShown;
}

// --- Children and captions ---

void CFlowObject::CreateDefaultChildren() {
    CreateTerminals(kFlowWireKind);
    AddCaption();
}

// A bottom of 9 is not passed on but selects the constructor without it; another value, such as
// the 7 of the decision caption, is handed over. The message shows the short text and keeps the
// caption as its full message.
CFlowMeterMessage* CFlowObject::AddMessageCaption(int left, int top, int width, int bottom) {
    auto* message = bottom == 9 ? new CFlowMeterMessage(left, top, text, width, 0, 0)
                                : new CFlowMeterMessage(left, top, text, width, bottom, 1, 0);
    message->SetFullMessage(caption);
    AddChild(message);
    message->SetFitBlock(bounds, IsTwoExitBlock() ? CaptionShape::Diamond : CaptionShape::Box);
    message->SetCircuit(circuit);
    return message;
}

CFlowMeterMessage* CFlowObject::AddCaption() { return AddMessageCaption(-23, 17, 72, 9); }
CFlowMeterMessage* CFlowObject::AddHeadCaption() { return AddMessageCaption(-23, -19, 72, 9); }
CFlowMeterMessage* CFlowObject::AddEndCaption() { return AddMessageCaption(0, 13, 25, 9); }
CFlowMeterMessage* CFlowObject::AddDecisionCaption() { return AddMessageCaption(-14, 24, 55, 7); }

// Looks at the first child only and gives null if that is no message, so callers must test the
// result.
CFlowMeterMessage* CFlowObject::GetCaptionChild() const { return dynamic_cast<CFlowMeterMessage*>(firstChild); }

void CFlowObject::AfterLoad(CCircuit* design, int pass) {
    CComponent::AfterLoad(design, pass);
    // The caption keeps inside its block, whose width the file does not
    // tell it.
    if (CFlowMeterMessage* m = GetCaptionChild())
        m->SetFitBlock(bounds, IsTwoExitBlock() ? CaptionShape::Diamond : CaptionShape::Box);
}

// --- Part operations ---

bool CFlowObject::AcceptsProbeAt(int, int) { return false; }
bool CFlowObject::IsFlowElement() { return true; }
void CFlowObject::ResetDisplayState() {}
int CFlowObject::GetElementKind() { return kFlowElementKind; }
bool CFlowObject::HasInfoAt(int, int) { return status >= 0; }

// The status text goes to the caller and into the caption. The terminal's own text is thrown away,
// and only its return value is used.
int CFlowObject::Describe(std::string& out, int, CCircuit* design, int x, int y) {
    out = GetStatusText();
    if (CFlowMeterMessage* m = GetCaptionChild()) m->SetFullMessage(out);
    std::string scratch;
    CTerminal* t = GetTerminal(0);
    return t ? t->Describe(scratch, kIdsNoInformation, design, x, y) : 0;
}

// An edit that touches the flowchart makes the known connections stale, so the block drops its
// heads and its running state; the next check hands the heads out again. An edit that concerns
// other parts leaves both in place.
void CFlowObject::OnCircuitEdited() {
    CComponent::OnCircuitEdited();
    Ui().SetStatusText(LoadStringResource(kIdsHelpHint));
    if (!circuit || circuit->singleList || !Ctx().view) return;
    bool several = false;
    editedPart = Ctx().view->GetSelectedPart(several);
    // A block, or a flowchart line: moving or deleting one can change
    // which blocks are joined as much as moving a block.
    auto flowchartPart = [](CPart* p) {
        if (!p) return false;
        if (p->IsFlowElement()) return true;
        auto* line = p->IsWire() ? dynamic_cast<CWire*>(p) : nullptr;
        return line && line->kind == kFlowWireKind;
    };
    bool involved = false;
    if (several) {
        CPartIterator it(circuit);
        while (CPart* p = it.Next())
            if (p->IsSelected() && flowchartPart(p)) {
                involved = true;
                break;
            }
    } else {
        involved = flowchartPart(editedPart);
    }
    // A flowchart line being drawn.
    if (CWire* drawn = Ctx().wireDraw.wire; drawn && drawn->kind == kFlowWireKind) involved = true;
    if (!involved) {
        captionPending = 0;
        return;
    }
    // Lets OnEditSuspendToggled restore the caption later.
    captionPending = 1;
    SetStart(nullptr);
    SetSubStart(nullptr);
    busy = done = active = resetPending = errorShown = 0;
    status = kFlowOk;
}

void CFlowObject::OnEditSuspendToggled() {
    // A block that has been given an error status since the edit keeps its error picture and
    // message.
    if (captionPending && status == kFlowOk) {
        displayState = kFlowIdle;
        if (CFlowMeterMessage* m = GetCaptionChild()) m->SetMessageShortened(text, DesignFlags(circuit), caption);
    }
    CComponent::OnEditSuspendToggled();
}

void CFlowObject::OnRemoved() {
    // The head must not go on pointing at a removed block as its current one. This has to happen
    // before the heads are dropped below, as they are reached through those pointers.
    if (done || busy || active) {
        if (subStart_) subStart_->SetCurrentBlock(nullptr);
        else if (start_ && start_->GetCurrentBlock()) start_->SetCurrentBlock(nullptr);
    }
    SetSubStart(nullptr);
    SetStart(nullptr);
    for (CPart* c = firstChild; c; c = c->next) c->OnRemoved();
}

// Stops the chip's PWM while the block can still reach its start, and returns 1 whether or not
// there is one.
int CFlowObject::PrepareDelete(CCircuit*) {
    if (CFlowStart* head = GetOwningStart()) head->StopChipPwm();
    return 1;
}

// --- The step ---

void CFlowObject::StampOutput(CMatrix& m, CTerminal* out, bool pulse) {
    CTerminal* ground = GroundTerminal();
    m.AddBranch(kBiasConductance, kBiasCurrent, out, ground, out, ground);
    m.AddBranch(kBiasConductance, pulse ? kPulseCurrent : 0.0, out, ground, out, ground);
}

void CFlowObject::Stamp(CMatrix& m) {
    CTerminal* in = GetTerminal(0);
    CTerminal* out = GetTerminal(1);
    if (!in || !out) return;
    m.AddConductance(kInputConductance, in, GroundTerminal());
    // A block that shows an error sends no pulse, so the flow stops there.
    StampOutput(m, out, done && !errorShown);
}

// Starts the step countdown and the clock together; AfterSolve ends the run by whichever is used
// up first.
void CFlowObject::BeginActivation(int steps) {
    active = 1;
    countdown = steps;
    startTick = NowTick();
    cutDone = 0;
}

void CFlowObject::BecomeCurrentBlock() {
    if (subStart_) subStart_->SetCurrentBlock(this);
    else if (start_) start_->SetCurrentBlock(this);
}

// Runs once a step. With n = 3, the step that starts the block takes the countdown from 3 to 2,
// the next to 1, and the third sets done. The fourth step's Stamp therefore sends the pulse, and
// its AfterSolve finds 0, clears done and calls OnFinish, so the pulse lasts one step.
void CFlowObject::AfterSolve() {
    const double rate = circuit ? circuit->sampleRate : 0.0;
    CTerminal* input = GetInputTerminal();
    int lit = litShown;
    const int n = FlowStepCount(rate, GetDuration());
    CComponent::AfterSolve();

    if (input) {
        const double v = input->Value();
        if (v < kFlowInputThreshold) {
            // The input has to fall below the threshold before the same high level can count as a
            // new pulse. A value exactly on the threshold changes nothing.
            latched = 0;
        } else if (v > kFlowInputThreshold && !latched) {
            done = 0;
            latched = 1;
            // The activation and the current block are set before Execute, so it finds the block
            // already running. Its status is tested further down in this same step.
            BeginActivation(n);
            BecomeCurrentBlock();
            Execute();
        }
    }
    if (active) {
        if (countdown == 1) {
            // The latch opens one step before the end, so a pulse that arrives in the last step,
            // even the block's own by a loop, starts it again.
            latched = 0;
            done = 1;
        } else if (countdown == 0) {
            done = 0;
            active = 0;
            displayState = kFlowIdle;
            lit = 0;
            OnFinish();
        }
    }
    // A failed Execute leaves the block active, but the countdown stands still.
    if (active && status == kFlowOk) {
        displayState = kFlowLit;
        lit = 1;
        --countdown;
        // When the simulation runs slower than real time, the wait is cut short: with 0.2 seconds,
        // once more than 200 ms have passed the countdown drops to 2, which leaves the normal
        // steps for done and the pulse. cutDone allows this once per activation.
        if (countdown > 2 && !cutDone) {
            const uint32_t elapsed = NowTick() - startTick;
            if (static_cast<double>(elapsed) > GetDuration() * 1000.0) {
                countdown = 2;
                cutDone = 1;
            }
        }
    }
    if (resetPending && !holdReset) {
        resetPending = 0;
        displayState = kFlowIdle;
        lit = 0;
    }
    const bool owned = start_ || subStart_;
    // Once errorShown is set the block goes on blinking even if its status changes. Abort, a
    // flowchart edit or the loss of both heads ends it.
    if (((status != kFlowOk && (done || active)) || errorShown) && owned) {
        ShowStatus();
        errorShown = 1;
        Blink();
    }
    if (!owned) errorShown = 0;
    // Painting is left out unless the lit state has changed since the last step.
    if (lit != litShown) DrawWithMessages();
    litShown = lit;
}

// Draws the block first so that its caption lies on top; of the children after the first, only
// messages are redrawn.
void CFlowObject::DrawWithMessages() {
    const uint32_t f = DesignFlags(circuit);
    Draw(f);
    if (firstChild) firstChild->Draw(f);
    for (CPart* c = firstChild ? firstChild->next : nullptr; c; c = c->next)
        if (dynamic_cast<CFlowMeterMessage*>(c)) c->Draw(f);
}

// --- Status ---

std::string CFlowObject::GetStatusText() const {
    const int id = FlowStatusMessageId(status);
    return id ? LoadStringResource(id) : std::string();
}

void CFlowObject::ShowStatus() {
    if (circuit) circuit->ShowStatusMessage(GetStatusText());
}

void CFlowObject::SetCheckStatus(int code) {
    status = code;
    displayState = kFlowError;
    const uint32_t f = DesignFlags(circuit);
    Draw(f);
    CFlowMeterMessage* m = GetCaptionChild();
    // Some blocks have another child before their caption, so the second child is tried as well.
    if (!m && firstChild) m = dynamic_cast<CFlowMeterMessage*>(firstChild->next);
    if (m) {
        m->SetMessageShortened(text, f, caption);
        m->Draw(f);
    }
}

// Called once a step while an error shows. The error picture stands for counts 1 to 5 and the idle
// one from 6; the twelfth call sets the count back to 0, so a cycle takes 12 steps. Drawing
// happens only at the two changes.
void CFlowObject::Blink() {
    ++blinkCount;
    const uint32_t f = DesignFlags(circuit);
    if (blinkCount == kBlinkError || blinkCount == kBlinkIdle) {
        displayState = blinkCount == kBlinkError ? kFlowError : kFlowIdle;
        Draw(f);
        if (firstChild) firstChild->Draw(f);
    } else if (blinkCount > kBlinkLast) {
        blinkCount = 0;
    }
}

// --- Terminals ---

CTerminal* CFlowObject::GetInputTerminal() {
    CTerminal* t = GetTerminal(0);
    if (!t || t->orientation != 0) return nullptr;
    // Asked in every step: the head classes are compared by record.
    static const ClassNamed start("CFlowStart");
    static const ClassNamed subStart("CFlowSubStart");
    if (start.IsKindOf(this) || subStart.IsKindOf(this)) return nullptr;
    return t;
}

// Reports the first terminal found on the node. inputSide is left untouched when there is none, so
// read it only after true.
bool CFlowObject::FindTerminalOnNode(unsigned node, bool& inputSide) {
    for (CTerminal* t : Terminals())
        if (t->GetNode() == node) {
            inputSide = t->orientation == 0;
            return true;
        }
    return false;
}

// There is room for three sides; a fourth terminal on the node gives false, with count left at 3.
bool CFlowObject::GetTerminalSidesOnNode(unsigned node, int sides[3], int& count) {
    count = 0;
    for (CTerminal* t : Terminals()) {
        if (t->GetNode() != node) continue;
        if (count == 3) return false;
        sides[count++] = t->orientation;
    }
    return count > 0;
}

// True only if exactly two of the block's terminals meet on the node. The count of input sides is
// set in either case.
bool CFlowObject::FindSharedNode(unsigned node, int& inputSideCount) {
    int on = 0;
    inputSideCount = 0;
    for (CTerminal* t : Terminals())
        if (t->GetNode() == node) {
            ++on;
            if (t->orientation == 0) ++inputSideCount;
        }
    return on == 2;
}

void CFlowObject::ListOtherTerminals(unsigned excludedNode, std::vector<std::pair<unsigned, bool>>& out) {
    out.clear();
    std::vector<CTerminal*> order = Terminals();
    // The order decides which exit Walk follows first. For a two-exit block it is turned round in
    // two of its orientations.
    if (IsTwoExitBlock() && (orientation == 0 || orientation == 3)) std::reverse(order.begin(), order.end());
    for (CTerminal* t : order)
        if (t->GetNode() != excludedNode) out.emplace_back(t->GetNode(), t->orientation == 0);
}

// --- The connection check ---

std::vector<FlowCheckProblem> KeepSmallestPerBlock(const std::vector<FlowCheckProblem>& problems) {
    std::vector<FlowCheckProblem> kept;
    for (const FlowCheckProblem& p : problems) {
        auto same = std::find_if(kept.begin(), kept.end(), [&](const FlowCheckProblem& k) { return k.block == p.block; });
        if (same == kept.end()) kept.push_back(p);
        else if (p.status < same->status) same->status = p.status;
    }
    return kept;
}

// Returns 0 if the flowchart is sound. When body is false this object must be a CFlowStart,
// because Walk casts the head to that type before handing it to the blocks.
int CFlowObject::CheckFromHead(bool body, bool nameTaken, int clashCode, std::vector<FlowCheckProblem>& table,
                               int32_t& count) {
    // Clears the rows of the last check. The count may be negative or larger than the table, so
    // both ends are guarded.
    for (size_t i = 0; i < table.size() && i < static_cast<size_t>(std::max(count, 0)); ++i)
        table[i] = FlowCheckProblem{nullptr, -1};
    std::vector<FlowCheckProblem> problems;
    std::vector<FlowVisit> visited;
    CTerminal* out = GetTerminal(0);
    // A head leaves through terminal 0, so the walk begins there with flag 0, the exit side.
    // Without that terminal the check fails, but no block is marked for it.
    int failed = out ? Walk(out->GetNode(), 0, visited, this, problems, body) : 1;
    if (nameTaken) {
        failed = 1;
        problems.push_back({this, clashCode});
    }
    problems = KeepSmallestPerBlock(problems);
    // The table only grows; rows past count are left over and not part of the result.
    if (problems.size() > table.size()) table.resize(problems.size());
    std::copy(problems.begin(), problems.end(), table.begin());
    count = static_cast<int32_t>(problems.size());
    for (const FlowCheckProblem& p : problems) p.block->SetCheckStatus(p.status);
    return failed;
}

// Taking a CFlowStart here is what makes the cast in Walk valid for a main flowchart.
int CFlowObject::CheckWalk(unsigned node, int flag, std::vector<FlowVisit>& visited, CFlowStart* head,
                           std::vector<FlowCheckProblem>& problems) {
    return Walk(node, flag, visited, head, problems, false);
}

int CFlowObject::CheckSubroutineWalk(unsigned node, int flag, std::vector<FlowVisit>& visited, CFlowObject* subHead,
                                     std::vector<FlowCheckProblem>& problems) {
    return Walk(node, flag, visited, subHead, problems, true);
}

// Checks one node and then everything reachable from it. flag is 1 if this block meets the node
// with its input side and 0 with an exit. A sound node has exactly one input side, though several
// exits may join there: an exit on one input gives 1, two inputs give 2, and two exits alone give
// 0.
int CFlowObject::Walk(unsigned node, int flag, std::vector<FlowVisit>& visited, CFlowObject* head,
                      std::vector<FlowCheckProblem>& problems, bool body) {
    // Recorded before going deeper, so that a loop in the flowchart ends the recursion.
    visited.push_back({node, flag});
    int entries = flag;
    int inputSides = 0;
    // Covers a decision wired back to itself: with flag 0 and its own input on the same node,
    // inputSides is 1 and has to be counted. If the two numbers are equal, flag has already
    // counted it.
    if (IsTwoExitBlock() && FindSharedNode(node, inputSides) && inputSides != flag) {
        visited.push_back({node, inputSides});
        entries += inputSides;
    }
    int findings = 0;
    bool wired = false;
    std::vector<CFlowObject*> others;
    if (circuit) {
        CPartIterator it(circuit);
        while (CPart* part = it.Next()) {
            auto* other = dynamic_cast<CFlowObject*>(part);
            if (!other || other == this) continue;
            bool entry = false;
            if (!other->FindTerminalOnNode(node, entry)) continue;
            wired = true;
            others.push_back(other);
            const bool isHead = IsKindOfClassNamed(other, "CFlowStart") || IsKindOfClassNamed(other, "CFlowSubStart");
            // A stop block does not belong in a subroutine, nor a return block in the main
            // flowchart. Heads are misplaced in both, as a walk must not run into a second one.
            const bool misplaced = isHead || IsKindOfClassNamed(other, body ? "CFlowStop" : "CFlowReturn");
            if (misplaced) {
                problems.push_back({other, body ? kFlowCannotConnectToSubroutine : kFlowCannotConnectToStart});
                ++findings;
            }
            visited.push_back({node, entry ? 1 : 0});
            entries += entry ? 1 : 0;
            std::vector<std::pair<unsigned, bool>> rest;
            other->ListOtherTerminals(node, rest);
            // A head keeps its own flowchart, wherever it was wired.
            if (!isHead) {
                // The walk is what gives blocks their head, and with it their chip and pin names.
                // A misplaced stop or return block gets it too.
                if (body) other->SetSubStart(head);
                else other->SetStart(static_cast<CFlowStart*>(head));
            }
            for (const auto& [next, nextEntry] : rest) {
                // The node is copied into the capture because C++17 lambdas cannot capture a
                // structured binding by name.
                const bool seen = std::any_of(visited.begin(), visited.end(), [n = next](const FlowVisit& v) { return v.node == n; });
                if (!seen) findings += other->Walk(next, nextEntry ? 1 : 0, visited, head, problems, body);
            }
        }
    }
    const std::vector<CTerminal*> own = Terminals();
    // Two exits joined to each other count as wired even if no other block is on the node; the
    // count of input sides then judges the connection.
    if (own.size() == 3 && own[1]->GetNode() == own[2]->GetNode()) wired = true;
    if (!wired) {
        int index = 0;
        for (size_t i = 0; i < own.size(); ++i)
            if (own[i]->GetNode() == node) {
                index = static_cast<int>(i);
                break;
            }
        // The code carries the position of the open terminal: the third terminal gives
        // kFlowNotConnected + 2.
        problems.push_back({this, kFlowNotConnected + index});
        return 1;
    }
    if (entries == 1) return findings;
    problems.push_back({this, kFlowConnectedIncorrectly});
    // In the main flowchart every block on the faulty node is marked; in a subroutine only the
    // block the walk came from.
    if (!body)
        for (CFlowObject* other : others) problems.push_back({other, kFlowConnectedIncorrectly});
    return 1;
}
