/*
 * Implements the wait, beep and stop blocks both for simulation and as lines of BASIC for a chip.
 * The wait supplies a duration and keeps its caption in step with it; the other two act in
 * AfterSolve, once the base class has had its turn. GetBasicLines returns the text of a line and
 * reports a code through error. The stop block's stopped flag outlasts active and keeps the block
 * lit and current until a reset, an abort or a detach clears it.
 */
#include "programming/flowchart/flow_blocks.h"

#include <cmath>

#include <fmt/format.h>

#include "core/circuit.h"
#include "core/context.h"
#include "core/solver/matrix.h"
#include "core/terminal.h"
#include "platform/saturate.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_start.h"

IMPLEMENT_SERIAL(CFlowWait, CFlowObject, 2)
IMPLEMENT_SERIAL(CFlowBeep, CFlowObject, 2)
IMPLEMENT_SERIAL(CFlowStop, CFlowObject, 2)

namespace {

constexpr int kIdsWait = 722;
constexpr int kIdsBeep = 723;
constexpr int kIdsStop = 721;
constexpr int kIdsPause = 774;
constexpr int kIdsEnd = 775;
constexpr int kIdsBeepComment = 914;
constexpr int kIdsSleep = 1022;

// 0 to 65535 s, prefix fixed at none.
constexpr uint16_t kWaitRangeKind = 25;
// 65.535 s is 65535 ms, the most a pause in milliseconds can count in 16 bits; longer waits are
// written in whole seconds, up to the same number.
constexpr double kLongestPause = 65.535;
constexpr double kLongestSleep = 65535.0;

}  // namespace

double RoundChipWaitTime(double seconds) {
    double t = seconds;
    // 65.6 becomes 66 and 100.4 becomes 100; the smallest result is 66, so a rounded time does not
    // fall back into the pause range.
    if (t > kLongestPause) t = std::floor(t + 0.5);
    return t > kLongestSleep ? kLongestSleep : t;
}

// --- CFlowWait ---

CFlowWait::CFlowWait() {
    SetVisual(FlowPictures(kFlowWaitSet));
    propertyPageId = kFlowWaitPage;
    value.Set(1.0, 4, "", kWaitRangeKind);
    text = caption = LoadStringResource(kIdsWait) + "1s";
}

int CFlowWait::GetEditDecimals(int controlId) {
    return controlId == kWaitTimeBox ? 2 : CFlowObject::GetEditDecimals(controlId);
}

double CFlowWait::GetEditSpinStep(int controlId) {
    return controlId == kWaitTimeBox ? GetSpinStep(value.GetValue()) : 1.0;
}

// The time as entered, without the chip's rounding: 70.4 s stays 70.4 here, while the chip program
// gets 70.
double CFlowWait::GetDuration() { return value.GetValue(); }

void CFlowWait::Abort() {
    CFlowObject::Abort();
    countdown = -1;
}

void CFlowWait::UpdateCaption() {
    value.SetMantissa(value.GetValue(), 4);
    text = LoadStringResource(kIdsWait) + value.FormatMantissa() + "s";
    caption = text;
    if (CFlowMeterMessage* m = GetCaptionChild()) m->SetMessageShortened(text, DesignFlags(circuit), caption);
}

void CFlowWait::DoPropertyExchange(PropertyExchange& dx) {
    double shown = value.GetValue();
    dx.ExchangeDouble(kWaitTimeBox, shown);
    if (dx.IsSaving() && dx.HasControl(kWaitTimeBox)) {
        // The entry is tried on a copy, with the range set first, so a refused number leaves the
        // block's value, caption and program as they were.
        CNumber copy = value;
        copy.SetRangeKind(kWaitRangeKind);
        const int result = copy.SetScaledValue(shown, nullptr);
        if (result == kNumberUnchanged || result == kNumberSet) {
            value = copy;
            UpdateCaption();
            UpdateProgram();
            dx.MarkInvalid(kWaitTimeBox, false);
        } else {
            dx.MarkInvalid(kWaitTimeBox, true);
        }
    }
    // The rounding notes show only for a flowchart that programs a chip.
    CFlowStart* head = GetOwningStart();
    const bool hasChip = head && head->FindChip();
    if (head) head->chip = nullptr;
    std::string note = hasChip ? LoadStringResource(2015) : std::string();
    std::string rounded = hasChip ? fmt::format("{:0.2f} s", RoundChipWaitTime(shown)) : std::string();
    if (!dx.IsSaving()) {
        dx.ExchangeText(kWaitRoundingNote, note);
        dx.ExchangeText(kWaitRoundedTime, rounded);
    }
    CComponent::DoPropertyExchange(dx);
}

std::string CFlowWait::GetBasicLines(int& error, CFlowStart*) {
    error = 0;
    const double t = RoundChipWaitTime(value.GetValue());
    // Works on the rounded time: 70.4 s is written as a sleep of 70, 1 s as a pause of 1000.
    if (t > kLongestPause) return LoadStringResource(kIdsSleep) + fmt::format(" {}", SaturateToInt(t)) + "\n";
    return LoadStringResource(kIdsPause) + fmt::format(" {}", SaturateToInt(t * 1000.0)) + "\n";
}

// --- CFlowBeep ---

CFlowBeep::CFlowBeep() {
    SetVisual(FlowPictures(kFlowBeepSet));
    text = caption = LoadStringResource(kIdsBeep);
}

void CFlowBeep::AfterSolve() {
    CFlowObject::AfterSolve();
    // Only this bit is set, so whatever else is already set in buzzerOn stays.
    if ((active || done) && circuit) circuit->buzzerOn |= 1;
}

std::string CFlowBeep::GetBasicLines(int& error, CFlowStart*) {
    error = kBeepWarning;
    return LoadStringResource(kIdsBeepComment) + "\n";
}

// --- CFlowStop ---

CFlowStop::CFlowStop() {
    SetVisual(FlowPictures(kFlowStopSet));
    text = caption = LoadStringResource(kIdsStop);
}

void CFlowStop::Serialize(CArchive& ar) {
    CFlowObject::Serialize(ar);
    if (ar.IsStoring()) ar << stopped;
    else ar >> stopped;
}

void CFlowStop::CreateDefaultChildren() {
    CreateTerminals(kFlowWireKind);
    AddEndCaption();
}

void CFlowStop::Stamp(CMatrix& m) {
    if (CTerminal* in = GetTerminal(0)) m.AddConductance(1.0, in, GroundTerminal());
}

void CFlowStop::AfterSolve() {
    // Cleared before active is looked at, so a block that is reset and active in the same step
    // ends up stopped.
    if (resetPending && !holdReset) stopped = 0;
    CFlowObject::AfterSolve();
    int lit = litShown;
    CFlowStart* head = GetStart();
    if (active) {
        stopped = 1;
        if (head) head->RefreshMonitors(0);
    }
    if (head) {
        if (stopped) {
            displayState = kFlowLit;
            head->SetCurrentBlock(this);
            lit = 1;
        } else {
            displayState = kFlowIdle;
            lit = 0;
        }
    }
    // Redraws only when the lit state changes, not on every solved step.
    if (lit != litShown) {
        const uint32_t f = DesignFlags(circuit);
        Draw(f);
        if (firstChild) firstChild->Draw(f);
    }
    litShown = lit;
}

void CFlowStop::Abort() {
    CFlowObject::Abort();
    stopped = 0;
}

void CFlowStop::DetachFromStart() {
    // Left set, it would make AfterSolve claim the current-block place of the next flowchart the
    // block joins.
    stopped = 0;
    CFlowObject::DetachFromStart();
}

void CFlowStop::OnRemoved() {
    // A stopped block is the flowchart's current block, as an active one.
    if (stopped) active = 1;
    CFlowObject::OnRemoved();
}

std::string CFlowStop::GetBasicLines(int& error, CFlowStart*) {
    error = 0;
    return LoadStringResource(kIdsEnd) + "\n";
}
