/*
 * Implements a block that sounds a tone and a block that draws a random number, each both as a
 * simulated step and as BASIC text. A run reaches them through Execute, which finds the owning
 * flowchart head and goes through it to the chip's generator or to the variable table. The sound
 * block keeps frequency and duration as text, because either may be a number or a variable name,
 * and resolves that text when the value is needed. Its tone is stopped through the head in
 * OnFinish, which the abort, removal and property page paths call too.
 */
#include "programming/flowchart/flow_sound.h"

#include <algorithm>
#include <cmath>

#include "core/circuit.h"
#include "platform/property_page.h"
#include "platform/random.h"
#include "platform/saturate.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_chip.h"
#include "programming/flowchart/flow_decision.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_output.h"
#include "programming/flowchart/flow_ports.h"
#include "programming/flowchart/flow_start.h"
#include "platform/numbers/number_exchange.h"
#include "platform/numbers/number_text.h"

IMPLEMENT_SERIAL(CFlowSound, CFlowObject, 1)
IMPLEMENT_SERIAL(CFlowRandom, CFlowObject, 1)

namespace {

constexpr int kIdsOutput = 731;
constexpr int kIdsOutputStem = 994;
constexpr int kIdsRandomCaption = 1032;
constexpr int kIdsRandom = 1033;
constexpr int kIdsPlaySound = 1036;
constexpr int kIdsSound = 1037;
constexpr int kIdsStamp1 = 1044;
constexpr int kBasicUndeclared = 1025;
// The pin number that GetPinNumber answers for a port name it cannot find; GetBasicLines turns it
// into an error.
constexpr int kNoPort = 50;

constexpr double kNoteBase = 128.1;
constexpr double kNoteScale = 12048.0;

// Exchanges a text-or-number box whose text the block keeps: a number is
// clamped to the range and kept as its display text, a valid name as it
// is; anything else leaves the kept text.
void ExchangeNameOrNumberText(PropertyExchange& dx, int controlId, std::string& kept, CNumber& number,
                              const CNumber::Range& range) {
    // The custom range belongs to the class, not to the number, so it is set anew before each
    // exchange. Without this the frequency box would be checked against the duration range set
    // just before it.
    CNumber::SetCustomRange(range);
    number.SetRangeKind(CNumber::kCustomRangeKind);
    std::string pageText = kept, named;
    const int r = DDX_NameOrNumber(dx, controlId, pageText, number, named, IsValidNumber, IsValidFlowName);
    // Other results leave the kept text as it was, so a half-typed entry never replaces a usable
    // one.
    if (r == kNameOrNumberNumber) kept = number.FormatMantissa();
    else if (r == kNameOrNumberName) kept = named;
}

}  // namespace

// The clamp keeps the divisor between 1.1 and 128.1, so it cannot reach zero. Note 0 gives about
// 94 Hz and note 127 about 10953 Hz.
double NoteFrequency(int64_t note) { return kNoteScale / (kNoteBase - static_cast<double>(std::clamp<int64_t>(note, 0, 127))); }

// Inverts NoteFrequency: 500 Hz gives 128.1 - 24.096 = 104.004, so note 104. The negated
// comparison also sends a NaN to 127. At 50 Hz the result is about -112.9, which lies below the
// scale and therefore answers 127, not 0.
int FrequencyNote(double hertz) {
    if (!(hertz > 0.0)) return 127;
    const int64_t n = SaturateToInt64(kNoteBase - kNoteScale / hertz);
    return n < 0 || n > 127 ? 127 : static_cast<int>(n);
}

// One second is 1000 / 12 = 83.3 units, so 83. The largest count, 255, stands for 3.06 seconds,
// the upper limit the property page sets.
int DurationUnits(double seconds) {
    const int64_t d = SaturateToInt64(seconds * 1000.0 / 12.0);
    return d < 0 || d > 255 ? 255 : static_cast<int>(d);
}

// --- CFlowSound ---

CFlowSound::CFlowSound() {
    SetVisual(FlowPictures(kFlowSoundSet));
    propertyPageId = kFlowSoundPage;
    text = caption = LoadStringResource(kIdsPlaySound);
    portName = LoadStringResource(kIdsOutput) + "0";
    for (CNumber* n : {&frequencyNumber, &durationNumber}) {
        n->Set(0.0, kPrefixNone, "", CNumber::kDefaultRangeKind);
        n->SetDisplayFactor(1.0);
    }
}

// A missing head and an unknown variable both give -1, which the unsigned cast turns into
// 4294967295; the clamp in NoteFrequency then brings it to note 127. Other negative values end
// there too.
double CFlowSound::ResolveFrequency(CFlowStart* head) const {
    if (!IsNameText(frequencyText)) return ParseLeadingNumber(frequencyText);
    // A variable holds a note; -1 (no value) reads as the highest.
    const auto note = static_cast<uint32_t>(head ? head->FindVariableValue(frequencyText) : -1);
    return NoteFrequency(note);
}

void CFlowSound::Execute() {
    status = kFlowOk;
    AdoptServedStart();
    CFlowStart* head = GetOwningStart();
    if (!head) {
        status = kFlowOutputNotFound;
        return;
    }
    // The test is written as a negation so that NaN fails it as well. Status stays kFlowOk: a
    // silent block is not an error.
    const double f = ResolveFrequency(head);
    // No tone below 0 Hz or at it.
    if (!(f > 0.0) || !std::isfinite(f)) return;
    if (FlowChipAccess* chip = head->ChipAccess()) chip->StartPwm(f);
    head->chip = nullptr;
    head->SetChipOutput(portName, 3);
}

void CFlowSound::OnFinish() {
    AdoptServedStart();
    if (CFlowStart* head = GetOwningStart()) head->StopChipPwm();
}

// A number or a declared variable gives the time in seconds. An undeclared name falls back to the
// base class's duration.
double CFlowSound::GetDuration() {
    if (!IsNameText(durationText)) return ParseLeadingNumber(durationText);
    CFlowStart* head = GetOwningStart();
    if (head && head->IsSymbolDeclared(durationText)) return head->FindVariableValue(durationText);
    return CFlowObject::GetDuration();
}

// The tone is stopped before the base class resets the block, and the countdown is set last so
// that it ends at -1 whatever the base call leaves in it.
void CFlowSound::Abort() {
    OnFinish();
    CFlowObject::Abort();
    countdown = -1;
}

void CFlowSound::OnRemoved() {
    OnFinish();
    CFlowObject::OnRemoved();
}

void CFlowSound::OnCircuitEdited() {
    // The head and the playing state are read before the base call, since that call may reset the
    // block and the comparison below needs the state from before the edit.
    CFlowStart* head = GetOwningStart();
    const bool playing = active || done || busy;
    CFlowObject::OnCircuitEdited();
    // The edit reset the block: its tone stops.
    if (playing && !active && head) head->StopChipPwm();
}

std::string CFlowSound::GetBasicLines(int& error, CFlowStart*) {
    error = 0;
    AdoptServedStart();
    CFlowStart* head = GetOwningStart();
    if (!head || head->GetPinNumber(portName) == kNoPort) {
        error = kBasicOutputNotFound;
        return {};
    }
    // A name must already be declared in the head, because it goes into the statement as it stands
    // and the program would otherwise use an unknown symbol.
    const bool noteNamed = IsNameText(frequencyText), durationNamed = IsNameText(durationText);
    if ((noteNamed && !head->IsSymbolDeclared(frequencyText)) || (durationNamed && !head->IsSymbolDeclared(durationText))) {
        error = kBasicUndeclared;
        return {};
    }
    // Numbers are converted to the statement's own units. The defaults, 500 Hz for 1 second, end
    // the line with "(104,83)", while a variable's name is written unconverted.
    const std::string note = noteNamed ? frequencyText : std::to_string(FrequencyNote(ParseLeadingNumber(frequencyText)));
    const std::string units = durationNamed ? durationText : std::to_string(DurationUnits(ParseLeadingNumber(durationText)));
    return LoadStringResource(kIdsSound) + portName + ",(" + note + "," + units + ")\n";
}

std::string CFlowSound::GetBasicDeclarations(int& kind, CFlowStart*) {
    CFlowStart* head = GetOwningStart();
    const int language = DesignProgramLanguage(circuit);
    kind = 3;
    if (language != 0) {
        const std::string stem = LoadStringResource(kIdsOutputStem);
        // In these languages the eight standard output names need no declaration, so kind 0 is
        // answered with an empty text. Other port names go on to the pin assignment below with
        // kind 3, which CFlowStart::DeclareSymbols writes out as given.
        for (int k = 0; k < 8; ++k)
            if (portName == stem + std::to_string(k)) {
                kind = 0;
                return {};
            }
    }
    int pin = head ? head->GetPinNumber(portName) : kNoPort;
    // Without a chip the offset is 0.
    if (head && !(head->GetChipClass() == LoadStringResource(kIdsStamp1) && language == 0))
        pin -= head->GetOutputPinOffset();
    return portName + " = " + std::to_string(pin);
}

int CFlowSound::GetFeatureFlags() { return kFeatureSound; }

void CFlowSound::UpdateCaption() {
    text = caption = LoadStringResource(kIdsPlaySound);
    ShowBlockCaption(*this);
}

// Loading reads the fields in exactly the order they were stored, with no version test, so a
// change of order here would misread existing files. Each number's own Serialize handles both
// directions.
void CFlowSound::Serialize(CArchive& ar) {
    CFlowObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << portName;
        frequencyNumber.Serialize(ar);
        ar << prevFrequencyText << frequencyText;
        durationNumber.Serialize(ar);
        ar << prevDurationText << durationText;
        return;
    }
    ar >> portName;
    frequencyNumber.Serialize(ar);
    ar >> prevFrequencyText >> frequencyText;
    durationNumber.Serialize(ar);
    ar >> prevDurationText >> durationText;
}

void CFlowSound::InitPropertyPage(PropertyPageHost* page) {
    FillCombo(page, kSoundPinCombo, GetOutputNames(), portName);
    CFlowObject::InitPropertyPage(page);
}

void CFlowSound::DoPropertyExchange(PropertyExchange& dx) {
    prevDurationText = durationText;
    prevFrequencyText = frequencyText;
    // The old frequency is taken before the exchange overwrites the text. It is compared as well
    // as the text, so the tone restarts if either differs.
    const double before = ResolveFrequency(GetOwningStart());
    ExchangeNameOrNumberText(dx, kSoundDurationBox, durationText, durationNumber,
                             {0.0, 255.0 * 12.0 / 1000.0, kPrefixNone, kPrefixNone});
    ExchangeNameOrNumberText(dx, kSoundFrequencyBox, frequencyText, frequencyNumber,
                             {NoteFrequency(0), NoteFrequency(127), kPrefixNone, kPrefixNone});
    if (dx.IsSaving()) {
        dx.ExchangeText(kSoundPinCombo, portName);
        // A new tone is heard at once on the chip.
        if (frequencyText != prevFrequencyText || ResolveFrequency(GetOwningStart()) != before) {
            OnFinish();
            Execute();
        }
        UpdateProgram();
    }
    CComponent::DoPropertyExchange(dx);
}

// --- CFlowRandom ---

CFlowRandom::CFlowRandom() {
    SetVisual(FlowPictures(kFlowRandomSet));
    propertyPageId = kFlowRandomPage;
    name = "x";
    text = caption = name + LoadStringResource(kIdsRandomCaption);
}

void CFlowRandom::Execute() {
    status = kFlowOk;
    AdoptServedStart();
    CFlowStart* head = GetOwningStart();
    if (!head) return;
    // AddVariable fails only when the head's table is full. HasVariable is asked first because
    // AddVariable does not look for duplicates.
    if (!head->HasVariable(name) && head->AddVariable(name) != 0) {
        status = kFlowVariableWithoutValue;
        return;
    }
    Random& source = ProcessRandom();
    const int r1 = source.Next();
    // The lowest bit of the first draw adds half a step to the second, giving values between two
    // neighbouring draws. Both draws come from the process-wide source, so their number and order
    // affect what later users of it receive.
    const float h = (r1 & 1) ? 0.5f : 0.0f;
    const int r2 = source.Next();
    const float q = (static_cast<float>(r2) + h) / static_cast<float>(Random::kMax);
    const auto range = static_cast<float>(VariableRange());
    // q passes 1 by a little when r2 is the largest draw and r1 odd: the
    // value stays within the range.
    const int value = std::min(SaturateToInt(static_cast<double>(range * q)), VariableRange());
    head->SetVariable(name, value);
}

std::string CFlowRandom::GetBasicLines(int& error, CFlowStart*) {
    error = 0;
    return LoadStringResource(kIdsRandom) + " " + ProgramVariableName(name) + "\n";
}

std::string CFlowRandom::GetBasicDeclarations(int& kind, CFlowStart*) {
    kind = 1;
    return ProgramVariableName(name);
}

int CFlowRandom::GetFeatureFlags() { return kFeatureRandom; }

void CFlowRandom::UpdateCaption() {
    // The caption keeps the full wording, while text holds the form shortened to the caption's
    // width.
    caption = name + LoadStringResource(kIdsRandomCaption);
    text = caption;
    if (CFlowMeterMessage* m = GetCaptionChild())
        text = FitWithEllipsis(caption, [m](const std::string& s) { return m->IsTooWide(s); }, 2);
    ShowBlockCaption(*this);
}

void CFlowRandom::InitPropertyPage(PropertyPageHost* page) {
    editName = name;
    CFlowObject::InitPropertyPage(page);
}

void CFlowRandom::DoPropertyExchange(PropertyExchange& dx) {
    dx.ExchangeText(kRandomVariableBox, editName);
    // The page edits a copy of the name, so an invalid entry stays in the box and the block goes
    // on using its last valid variable.
    if (dx.IsSaving() && IsValidFlowName(editName)) {
        name = editName;
        UpdateCaption();
        UpdateProgram();
    }
    CComponent::DoPropertyExchange(dx);
}
