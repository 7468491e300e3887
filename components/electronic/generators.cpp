/*
 * Models a signal generator, a constant current source and a network of eight resistors as circuit
 * elements that stamp themselves into the solver's matrix. The generator stamps an output computed
 * beforehand: after a step is solved it advances its phase by frequency over sample rate and
 * evaluates the waveform for the next one. Its frequency, amplitude and offsets live in a child
 * label, which the property page, the waveform and the export all reach through GetLabel. The
 * current source pairs a fixed current with a diode model that limits the voltage, and the model's
 * state is kept in step through FindNextEvent and AfterSolve.
 */
#include "components/electronic/generators.h"

#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/terminal.h"
#include "export/xml_exporter.h"
#include "graphics/visual/visual.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "platform/numbers/number_exchange.h"
#include "text/value_label.h"

IMPLEMENT_SERIAL(CVPulse, CComponent, 2)
IMPLEMENT_SERIAL(CCurrent, CComponent, 4)
IMPLEMENT_SERIAL(CResistors, CComponent, 4)

namespace {

constexpr uint16_t kKindCurrent = 5;
constexpr uint16_t kKindResistance = 5;
// Files before this version word store no signal type: their generators
// are square waves.
constexpr uint16_t kSignalTypeVersion = 4;

// The bounds the page gives the phase offset (degrees, no prefix) and the
// amplitude offset (volts or millivolts).
constexpr CNumber::Range kPhaseRange{-999.0, 999.0, kPrefixNone, kPrefixNone};
constexpr CNumber::Range kOffsetRange{-999.0, 999.0, kPrefixMilli, kPrefixNone};

constexpr double kTwoPi = 6.283185307;

// The texts of the signal types, in type order.
constexpr int kTypeTexts[] = {kIdsSinusoidal, kIdsSquare, kIdsTriangular};

bool TwoTerminals(const CComponent& c) { return c.GetTerminalCount() >= 2; }

// A missing terminal counts as 0 V.
double NodeValue(const NodeSolution& s, const CTerminal* t) { return t ? s.At(t->node) : 0.0; }

}  // namespace

// --- CVPulse ---

CVPulse::CVPulse() {
    ApplyClassTraits(*this, {"CVPulse", 0xC3, false, kRatingsGenerator});
    propertyPageId = kPageGenerator;
}

// The type word follows the base class data, so loading and storing must keep the same order.
void CVPulse::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<uint16_t>(signalType);
        return;
    }
    if (Ctx().fileVersion >= kSignalTypeVersion) {
        uint16_t word = 0;
        ar >> word;
        signalType = word;
    } else {
        signalType = kSquare;
    }
    // The display state is derived from the type, so it is set again after either way of loading.
    displayState = static_cast<uint16_t>(signalType);
}

void CVPulse::CreateDefaultChildren() {
    CreateTerminals(0);
    auto* label = new CSineValue(bounds);
    AddChild(label);
    label->SetCircuit(circuit);
}

// The retired classes each had one fixed waveform, which becomes the signal type here. Any other
// retired class leaves the type as it is.
void CVPulse::AdaptFromLegacyClass(const CRuntimeClass* retired) {
    if (IsRetiredClass(retired, "CVSine")) SetSignalType(kSine);
    else if (IsRetiredClass(retired, "CVTriangle")) SetSignalType(kTriangle);
    terminalRelBounds = CRect(-12, 0, 12, 24);
}

// Starts at phase 0 whatever the label's phase offset; RefreshDisplay is what applies that offset.
void CVPulse::ResetState() {
    phase = 0.0;
    output = 0.0;
    ResetDisplayState();
}

void CVPulse::ResetDisplayState() {
    // The display state is the signal type: the picture shows the waveform.
}

void CVPulse::Stamp(CMatrix& m) {
    if (!TwoTerminals(*this)) return;
    // The output was set before this solve, so the source is a constant voltage while the step is
    // solved, however often it is stamped.
    m.AddIdealSource(output, GetTerminal(0), GetTerminal(1));
    m.AddConductance(kLeakConductance, GetTerminal(1), GroundTerminal());
}

void CVPulse::AfterSolve() {
    CComponent::AfterSolve();
    // The phase moves first, so the output belongs to the new phase. In the reverse order the
    // waveform would lag by one sample.
    AdvancePhase();
    EvaluateWaveform();
    MarkRecordingChanged(circuit);
}

int CVPulse::GetElementKind() { return signalType == kSine ? 2 : 3; }

CSineValue* CVPulse::GetLabel() {
    // The step asks for it every time: the search runs once.
    if (!label_) {
        // Only a successful search is kept. While there is no label of the right class, each call
        // searches again and returns null, which callers must check.
        CPart* value = GetValueChild();
        if (value && value->IsKindOf(RUNTIME_CLASS(CSineValue))) {
            label_ = static_cast<CSineValue*>(value);
            HoldReference(label_);
        }
    }
    return label_;
}

void CVPulse::ForgetPart(CPart* gone) {
    // Without this, GetLabel would go on returning a pointer to a label that is gone.
    if (gone == label_) label_ = nullptr;
    CComponent::ForgetPart(gone);
}

// Without a label the frequency is 0, and the phase stands still.
double CVPulse::GetFrequency() {
    CSineValue* label = GetLabel();
    return label ? label->number.GetValue() : 0.0;
}

// Sets the type and the display state together, because Draw takes its frame from the display
// state. Assigning signalType alone would leave the old waveform in the picture.
void CVPulse::SetSignalType(int type) {
    signalType = type;
    displayState = static_cast<uint16_t>(type);
}

void CVPulse::AdvancePhase() {
    const double rate = circuit ? circuit->sampleRate : 0.0;
    // The fraction of a cycle covered by one step: 50 Hz at 1000 samples a second gives 0.05, so
    // 20 steps make a cycle. Without a circuit or a positive rate it is 0.
    double a = rate > 0.0 ? GetFrequency() / rate : 0.0;
    if (!std::isfinite(a)) a = 0.0;
    // Exactly half a cycle per step still takes the ordinary path below.
    if (a > 0.5) {
        // Faster than the steps can follow: the two quarter points in turn.
        phase = phase > 0.5 ? 0.25 : 0.75;
        return;
    }
    const double next = phase + a;
    // Keeps only the fraction: 0.98 + 0.05 = 1.03 becomes 0.03. A negative step wraps as well, so
    // 0.02 - 0.05 = -0.03 becomes 0.97.
    phase = next - std::floor(next);
    if (!std::isfinite(phase)) phase = 0.0;
}

// Relies on a phase from 0 up to 1, which AdvancePhase and RefreshDisplay maintain. The sine
// swings by the amplitude to both sides of the offset, while square and triangle run between the
// offset and offset plus amplitude. For a triangle with offset 1 and amplitude 5, phase 0.25 gives
// 3.5, 0.5 gives the peak of 6, and 0.75 gives 3.5 again.
void CVPulse::EvaluateWaveform() {
    CSineValue* label = GetLabel();
    if (!label) return;
    const double off = label->amplitudeOffset.GetValue();
    const double amplitude = label->amplitude.GetValue();
    const double p = phase;
    switch (signalType) {
        case kSine: output = off + std::sin(kTwoPi * p) * amplitude; break;
        // Phase 0.5 itself still belongs to the high half.
        case kSquare: output = p > 0.5 ? off : off + amplitude; break;
        case kTriangle: output = p > 0.5 ? off + amplitude * (1.0 - p) * 2.0 : off + p * amplitude * 2.0; break;
        default: break;
    }
    // The output goes straight into the matrix, where an infinite or undefined value would spoil
    // the solution.
    if (!std::isfinite(output)) output = 0.0;
}

int CVPulse::GetRequiredSampleRate(double& rate) {
    // A 50 Hz signal asks for 1000 samples a second.
    rate = kSamplesPerCycle * GetFrequency();
    return 3;
}

void CVPulse::RefreshDisplay() {
    // The page allows offsets beyond a whole turn either way; the phase is a
    // fraction of a cycle, or the square and triangle would leave their
    // swing on the first step.
    double p = 0.0;
    if (CSineValue* label = GetLabel()) p = label->phaseOffset / 360.0;
    // Taking the floor away also brings negative offsets into range: -90 degrees is -0.25 of a
    // cycle and becomes 0.75, and 450 degrees is 1.25 and becomes 0.25.
    phase = std::isfinite(p) ? p - std::floor(p) : 0.0;
    EvaluateWaveform();
}

void CVPulse::OnPropertyCommand(PropertyPageHost*, int controlId) {
    // Both flags are rewritten on each command, so they reflect the latest control used.
    // DoPropertyExchange reads them when it saves.
    frequencyPending = controlId == kIdGeneratorFrequency;
    phasePending = controlId == kIdGeneratorPhase;
    if (controlId == kIdGeneratorFrequency && circuit) circuit->UpdateSampleRate();
    if (controlId == kIdGeneratorPhase) RefreshDisplay();
}

bool CVPulse::AcceptsTextEdit(CPart* edited) {
    const bool accepted = CComponent::AcceptsTextEdit(edited);
    // The accepted text may be a new frequency, on which the required sample rate depends.
    if (accepted && circuit) circuit->UpdateSampleRate();
    return accepted;
}

// Takes over the signal type only; the label's numbers are not touched here, and a part of another
// class is ignored.
void CVPulse::CopyStateFrom(CPart* other) {
    if (other && other->IsKindOf(RUNTIME_CLASS(CVPulse))) SetSignalType(static_cast<CVPulse*>(other)->signalType);
}

void CVPulse::Draw(uint32_t drawFlags) {
    // The waveform symbol shows whether the design animates or not.
    if (CVisual* v = GetVisual()) {
        int frame = displayState;
        // A type without a frame of its own falls back to the first picture.
        if (frame >= v->GetFrameCount()) frame = 0;
        // Variant 0 is the intact part; a destroyed one uses 2 when pictorial is non-zero and 1
        // otherwise.
        const int variant = IsDestroyed() ? (pictorial != 0 ? 2 : 1) : 0;
        v->BlitOriented(bounds.left, bounds.top, frame, variant, orientation);
    }
    if (IsSelected()) DrawSelectionFrame(drawFlags);
}

void CVPulse::InitPropertyPage(PropertyPageHost* page) {
    CComponent::InitPropertyPage(page);
    if (!page) return;
    // Emptied first, so that a second initialisation does not list the types twice.
    page->ClearList(kIdGeneratorType);
    for (int type = kSine; type <= kTriangle; ++type)
        page->AddListItem(kIdGeneratorType, LoadStringResource(kTypeTexts[type]), type);
    // A stored type outside the three known ones selects nothing.
    page->SetListSelection(kIdGeneratorType, signalType >= kSine && signalType <= kTriangle ? signalType : -1);
}

void CVPulse::DoPropertyExchange(PropertyExchange& dx) {
    CComponent::DoPropertyExchange(dx);
    CSineValue* label = GetLabel();
    if (!label) return;
    const bool saving = dx.IsSaving();

    // The label holds the phase offset as a plain number of degrees, so a temporary CNumber
    // carries it through the number box and is read back only when saving.
    CNumber phaseNumber;
    phaseNumber.Set(label->phaseOffset, kPrefixNone, "°", CNumber::kCustomRangeKind);
    DDX_NumberBox(dx, kIdGeneratorPhase, phaseNumber, nullptr, &kPhaseRange);

    // Edited on a copy, so that the page's range kind does not reach the label.
    CNumber offset = label->amplitudeOffset;
    offset.SetRangeKind(CNumber::kCustomRangeKind);
    DDX_NumberBox(dx, kIdGeneratorOffset, offset, nullptr, &kOffsetRange);

    // Unlike the two offsets, the amplitude is exchanged with the label's own number.
    DDX_NumberBox(dx, kIdGeneratorAmplitude, label->amplitude);

    // The combo box of the signal type, where the page has one.
    auto* page = dynamic_cast<PropertyPageHost*>(&dx);
    if (page && page->HasControl(kIdGeneratorType) && !saving)
        page->SetListSelection(kIdGeneratorType, signalType >= kSine && signalType <= kTriangle ? signalType : -1);

    if (!saving) return;
    // The offset keeps its own range in the label.
    label->amplitudeOffset.SetValue(offset.GetValue());
    label->amplitudeOffset.SetPrefixLetter(offset.GetPrefixLetter());
    label->phaseOffset = phaseNumber.GetValue();
    if (frequencyPending && circuit) circuit->UpdateSampleRate();
    // RefreshDisplay reads the label's phase offset, so it must come after the assignment above.
    if (phasePending) RefreshDisplay();
    if (page && page->HasControl(kIdGeneratorType)) {
        const int selection = page->GetListSelection(kIdGeneratorType);
        // A list without a valid selection leaves the present type unchanged.
        if (selection >= kSine && selection <= kTriangle) SetSignalType(selection);
    }
}

std::string& CVPulse::GetXmlClassName(std::string& out) { return out = "vpulse"; }

void CVPulse::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] {
        // A type that is neither square nor triangular is exported as sinusoidal.
        const char* type = signalType == kSquare ? "Square" : signalType == kTriangle ? "Triangular" : "Sinusoidal";
        xml.WriteTextProperty(CXmlPropertyTag("signal-type"), type);
        if (CSineValue* label = GetLabel()) {
            WriteValueProperty(xml, "frequency", label, 0);
            WriteNumberPropertyOf(xml, "amplitude", label->amplitude.GetValue());
            WriteNumberPropertyOf(xml, "amplitude-offset", label->amplitudeOffset.GetValue());
            WriteNumberPropertyOf(xml, "phase-offset", label->phaseOffset);
        }
    });
}

// --- CCurrent ---

CCurrent::CCurrent() {
    // Unrated.
    SetVisual(ElectronicPictures("CCurrent"));
    SetImageVariants(0xF);
    // The knee and the input are set before SwitchState, so that the call already works with the
    // 1000 V model.
    compliance.m_knee = kComplianceVolts;
    compliance.m_input = 0.0;
    compliance.SwitchState();
}

void CCurrent::CreateDefaultChildren() {
    CreateTerminals(0);
    AddValueLabel(*this, {1.0, 1.0, ' ', "A", kPlaceLeft, kKindCurrent});
}

void CCurrent::Stamp(CMatrix& m) {
    if (!TwoTerminals(*this)) return;
    CTerminal* positive = GetTerminal(0);
    CTerminal* negative = GetTerminal(1);
    double current = LabelValue(ValueLabelOf(*this));
    // A label value that is not finite drives no current instead of reaching the matrix.
    if (!std::isfinite(current)) current = 0.0;
    // The first branch has slope 0 and carries the label's current whatever the voltage. The
    // second, with its terminals the other way round, adds the straight line of the diode model's
    // present state, so it must be stamped afresh once that state changes.
    m.AddBranch(0.0, current, negative, positive, negative, positive);
    m.AddBranch(compliance.m_slope, compliance.m_intercept, positive, negative, positive, negative);
}

void CCurrent::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) {
    if (!TwoTerminals(*this)) return;
    // The model gets the voltage from terminal 0 to terminal 1, the same direction in which Stamp
    // connects it.
    compliance.FindTransition(earliest, fraction,
                              NodeValue(solution, GetTerminal(0)) - NodeValue(solution, GetTerminal(1)));
}

void CCurrent::AfterSolve() {
    CComponent::AfterSolve();
    compliance.BeginStep();
}

int CCurrent::GetElementKind() { return 2; }

std::string& CCurrent::GetXmlClassName(std::string& out) { return out = "current"; }

void CCurrent::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] { WriteValueProperty(xml, "current", ValueLabelOf(*this), 0); });
}

// --- CResistors ---

CResistors::CResistors() { ApplyClassTraits(*this, {"CResistors", 0x3, false, kRatingsResistorNetwork}); }

void CResistors::CreateDefaultChildren() {
    CreateTerminals(0);
    AddValueLabel(*this, {220.0, 1.0, ' ', " ", 0, kKindResistance});
}

void CResistors::Stamp(CMatrix& m) {
    // The loop reaches terminal 15, so all 16 must exist; otherwise nothing is stamped.
    if (GetTerminalCount() < 2 * kPairs) return;
    // A value of 0 or below (a damaged file) is a short, not a division by zero.
    const double r = LabelValue(ValueLabelOf(*this));
    // Pairs opposite ends of the terminal list: k = 0 joins terminals 0 and 15, and k = 7 joins 7
    // and 8.
    for (int k = 0; k < kPairs; ++k) StampResistance(m, r, GetTerminal(k), GetTerminal(2 * kPairs - 1 - k));
}

void CResistors::InitPropertyPage(PropertyPageHost* page) { InitResistivePage(*this, page); }

std::string& CResistors::GetXmlClassName(std::string& out) { return out = "8-resistors"; }

void CResistors::ExportXml(CXmlExporter& xml) {
    // One property is enough, since the eight resistors share the label's value.
    ExportComponentElement(*this, xml, [&] { WriteValueProperty(xml, "resistance", ValueLabelOf(*this), 0); });
}
