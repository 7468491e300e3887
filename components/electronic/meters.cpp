/*
 * Simulates the ammeter, voltmeter, buzzer and motor of a circuit. Where a part loads the circuit,
 * Stamp enters it into the matrix; after the solve, AfterSolve turns the terminal values into a
 * reading, a sound or a rotor position. Both meters pass their sample through TakeMeterSample and
 * a ring that keeps a running RMS value. The motor carries its back-EMF from one step to the next,
 * so PrepareStep has to run before Stamp, and AfterSolve has to see the same coefficients that
 * were stamped.
 */
#include "components/electronic/meters.h"

#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/orientation.h"
#include "core/part_links.h"
#include "core/part_view.h"
#include "core/terminal.h"
#include "graphics/visual/picture_library.h"
#include "graphics/visual/visual.h"
#include "text/meter_text.h"

IMPLEMENT_SERIAL(CAmmeter, CComponent, 2)
IMPLEMENT_SERIAL(CVoltmeter, CComponent, 2)
IMPLEMENT_SERIAL(CBuzzer, CComponent, 2)
IMPLEMENT_SERIAL(CMotor, CComponent, 2)

namespace {

// The picture set of the motor's rotor frames.
constexpr int kRotorSet = 361;

// Voltage only.
constexpr uint32_t kProbeVoltage = 0x1;

// The tool-bar items of the motor: its two orientation commands, each
// marked as an orientation button.
constexpr int kMotorToolbarFlag = 2;

constexpr const char* kInitialReading = " 0.00";

// Has to be checked before Across or a direct use of terminals 0 and 1, which are dereferenced
// without a test.
bool TwoTerminals(const CComponent& c) { return c.GetTerminalCount() >= 2; }

// Positive when terminal 0 is at the higher voltage.
double Across(const CComponent& c) { return c.GetTerminal(0)->Value() - c.GetTerminal(1)->Value(); }

// The class is compared exactly, so a child of a class derived from CMeter is not taken for the
// reading. Gives null when there is none.
CMeter* FindReadingText(CComponent& c) {
    for (CPart* p = c.firstChild; p; p = p->next)
        if (p->GetRuntimeClass() == RUNTIME_CLASS(CMeter)) return static_cast<CMeter*>(p);
    return nullptr;
}

void AddReadingText(CComponent& c) {
    auto* reading = new CMeter(kInitialReading, kPlaceLeft, c.bounds);
    c.AddChild(reading);
    reading->SetCircuit(c.circuit);
}

// What both meters do with a sample after an accepted step.
double TakeMeterSample(CComponent& meter, MeterRing& ring, double sample) {
    if (!std::isfinite(sample)) sample = 0.0;
    CCircuit* design = meter.circuit;
    const uint32_t flags = DesignFlags(design);
    // The ring is fed in DC mode too, so the RMS value is already up to date when the design
    // switches over. Without a design the ring keeps its present length.
    const double rms = ring.Add(sample, design ? design->meterSamples : ring.length);
    const double reading = (flags & kMetersDc) ? sample : rms;
    if (CMeter* text = FindReadingText(meter)) {
        // The part's display state holds the text's scale. ShowReading may change the local copy,
        // which is stored, and the meter redrawn, only when it returns true.
        int scale = meter.displayState;
        if (text->ShowReading(reading, scale, flags)) {
            meter.displayState = static_cast<uint16_t>(scale);
            meter.Draw(flags);
        }
    }
    RequestScopeRedraw(design);
    return reading;
}

void TurnMeterByStep(CComponent& meter, int direction) {
    CPartViewHost* view = Ctx().view;
    if (!view) return;
    const uint32_t mask = meter.GetVisual() ? meter.GetVisual()->GetOrientationMask() : kMeterOrientations;
    // Two mappings follow one another: NextOrientation picks a candidate from the allowed mask,
    // and MeterStepOrientation turns that candidate, not the present orientation, into the final
    // code.
    const int o = MeterStepOrientation(NextOrientation(meter.orientation, direction == 1, mask), direction);
    view->ApplyPartSetting(&meter, o >= 0 ? OrientationName(o) : std::string(), meter.circuit);
}

}  // namespace

// --- The ring of samples ---

double MeterRing::Add(double sample, uint16_t wanted) {
    // A design file can hold a length of 0: the ring keeps one sample.
    const uint16_t n = wanted ? wanted : 1;
    // A new length discards the history, because the old sum and index belong to the old set of
    // slots.
    if (n != length || samples.size() != n) {
        samples.assign(n, 0.0);
        index = 0;
        sumOfSquares = 0.0;
        length = n;
    }
    if (!std::isfinite(sample)) sample = 0.0;
    if (++index >= n) index = 0;
    double& slot = samples[index];
    // Adds the new square and takes off the one it replaces, in factored form: 5 replacing 3 adds
    // 2 * 8 = 16, which is 25 - 9. This spares a pass over the whole ring at each step.
    sumOfSquares += (sample - slot) * (sample + slot);
    // Rounding in the running sum must never take it below zero (or make it
    // not a number), or the root would not be a number.
    if (!(sumOfSquares > 0.0)) sumOfSquares = 0.0;
    slot = sample;
    // The divisor is the full length even before the ring has filled, so unused slots count as
    // zero: with 4 slots, a first sample of 2 gives sqrt(4 / 4) = 1.
    return std::sqrt(sumOfSquares / n);
}

// For direction 1 the codes run 0, 3, 6 and back to 0, while 1 stays. For other directions they
// run 1, 6, 3 and back to 1, while 0 stays. Other codes give -1.
int MeterStepOrientation(int n, int direction) {
    if (direction == 1) {
        switch (n) {
            case 0: return 3;
            case 1: return 1;
            case 3: return 6;
            case 6: return 0;
            default: return -1;
        }
    }
    switch (n) {
        case 0: return 0;
        case 1: return 6;
        case 3: return 1;
        case 6: return 3;
        default: return -1;
    }
}

// --- CAmmeter ---

CAmmeter::CAmmeter() {
    // Unrated: the meters read no ratings text.
    SetVisual(ElectronicPictures("CAmmeter"));
    SetImageVariants(kMeterOrientations);
}

void CAmmeter::CreateDefaultChildren() {
    CreateTerminals(0);
    AddReadingText(*this);
}

void CAmmeter::AdaptFromLegacyClass(const CRuntimeClass*) { AdoptCurrentLayout(*this, 3, CRect(-12, 0, 12, 24)); }

// The ammeter joins its terminals as a short, so it adds no voltage drop of its own, and
// AfterSolve reads the current from terminal 0.
void CAmmeter::Stamp(CMatrix& m) {
    if (TwoTerminals(*this)) m.AddShort(GetTerminal(0), GetTerminal(1));
}

void CAmmeter::AfterSolve() {
    CComponent::AfterSolve();
    if (IsDestroyed() || !TwoTerminals(*this)) return;
    reading = TakeMeterSample(*this, ring_, GetTerminal(0)->Current());
}

void CAmmeter::RotateByStep(int direction) { TurnMeterByStep(*this, direction); }

CMeter* CAmmeter::GetReadingText() { return FindReadingText(*this); }

std::string& CAmmeter::GetXmlClassName(std::string& out) { return out = "ammeter"; }

void CAmmeter::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CVoltmeter ---

CVoltmeter::CVoltmeter() {
    SetVisual(ElectronicPictures("CVoltmeter"));
    SetImageVariants(kMeterOrientations);
}

void CVoltmeter::CreateDefaultChildren() {
    CreateTerminals(0);
    AddReadingText(*this);
}

void CVoltmeter::AdaptFromLegacyClass(const CRuntimeClass*) { AdoptCurrentLayout(*this, 3, CRect(-12, 0, 12, 24)); }

uint32_t CVoltmeter::GetProbeQuantities(int, int) { return kProbeVoltage; }

// Answers for voltage alone; another quantity, or a part without both terminals, gives 0.
double CVoltmeter::GetProbeValue(uint32_t quantity, int, int) {
    if (quantity != kProbeVoltage || !TwoTerminals(*this)) return 0.0;
    return Across(*this);
}

bool CVoltmeter::AcceptsProbeAt(int, int) { return true; }

void CVoltmeter::AfterSolve() {
    CComponent::AfterSolve();
    if (IsDestroyed() || !TwoTerminals(*this)) return;
    reading = TakeMeterSample(*this, ring_, Across(*this));
}

void CVoltmeter::RotateByStep(int direction) { TurnMeterByStep(*this, direction); }

CMeter* CVoltmeter::GetReadingText() { return FindReadingText(*this); }

std::string& CVoltmeter::GetXmlClassName(std::string& out) { return out = "voltmeter"; }

void CVoltmeter::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CBuzzer ---

CBuzzer::CBuzzer() { ApplyClassTraits(*this, {"CBuzzer", 0xF, true, kRatingsBuzzer}); }

CPart* CBuzzer::CreateBlockCopy() {
    // Always the whole buzzer, so that the panel sounds with it.
    auto* copy = new CBuzzer;
    if (IsPictorial()) copy->SetPictorial();
    copy->isBlockCopy = 1;
    // Attached first and then linked by name, the copy can be reached through GetLinks, which
    // AfterSolve uses to pass on the sounding state.
    copy->AttachToCircuit(circuit);
    LinkPartsByName(copy, this);
    return copy;
}

void CBuzzer::Stamp(CMatrix& m) {
    if (TwoTerminals(*this)) m.AddConductance(kConductance, GetTerminal(0), GetTerminal(1));
}

void CBuzzer::AfterSolve() {
    CComponent::AfterSolve();
    if (IsDestroyed() || !TwoTerminals(*this)) return;
    const double v = Across(*this);
    // Either polarity sounds the buzzer, and a voltage exactly at the threshold leaves it silent.
    // The same result goes to the linked buzzers.
    const int s = (v > kSoundingVoltage || v < -kSoundingVoltage) ? 1 : 0;
    SetSounding(s);
    for (CPart* linked : GetLinks())
        if (linked != this && linked->IsKindOf(RUNTIME_CLASS(CBuzzer))) static_cast<CBuzzer*>(linked)->SetSounding(s);
}

void CBuzzer::SetSounding(int state) {
    if (state != displayState) {
        displayState = static_cast<uint16_t>(state);
        Draw(DesignFlags(circuit));
    }
    // Set on each call while sounding, not just on a change, and never cleared here; the redraw
    // above happens only on a change.
    if (displayState != 0 && circuit) circuit->buzzerOn = 1;
}

std::string& CBuzzer::GetXmlClassName(std::string& out) { return out = XmlClassNameFor(*this, "buzzer", true); }

void CBuzzer::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CMotor ---

CMotor::CMotor() {
    ApplyClassTraits(*this, {"CMotor", 0x3, false, kRatingsMotor});
    // The qualified name makes plain that this class's own version runs, as virtual calls in a
    // constructor do not reach derived classes.
    CMotor::ResetDisplayState();
}

void CMotor::ExportXml(CXmlExporter&) {
    // The motor has no element of its own in the document.
}

void CMotor::AdaptFromLegacyClass(const CRuntimeClass*) { SetOrientation(1); }

void CMotor::Draw(uint32_t drawFlags) {
    if (CVisual* v = GetVisual()) {
        // The direction picks the frame, falling back to 0 if the picture has too few. The variant
        // is 0 for an intact motor, 1 for a destroyed one and 2 for a destroyed pictorial one.
        const int frame = (direction >= 0 && direction < v->GetFrameCount()) ? direction : 0;
        const int variant = IsDestroyed() ? (pictorial != 0 ? 2 : 1) : 0;
        v->BlitOriented(bounds.left, bounds.top, frame, variant, orientation);
    }
    if (drawFlags & kAnimation)
        if (CVisual* rotor = CPictureLibrary::Instance().FindSet(kRotorSet))
            rotor->BlitOriented(bounds.left + kRotorX, bounds.top + kRotorY, displayState % kRotorFrames, 0, 0);
    if (IsSelected()) DrawSelectionFrame(drawFlags);
}

int CMotor::GetToolbarItems(CControlToolBarLayout& layout, int) {
    layout = CControlToolBarLayout(0);
    for (int i = 0; i < 2; ++i) {
        CControlToolBarItem& item = layout.items[static_cast<size_t>(i)];
        item.commandId = kOrientationCommandBase + i;
        item.flags = kMotorToolbarFlag;
    }
    layout.count = 2;
    return 0;
}

// Reduces the motor to a conductance and a current source for one step, using the back-EMF left by
// the last one. At a rate of 5 and a back-EMF of 3 V, b is 0.05 / 6, the conductance 0.0917 and
// the source -0.25 A; 6 V across the motor then draws 0.55 - 0.25 = 0.3 A.
void CMotor::PrepareStep() {
    const double r = circuit ? circuit->sampleRate : 5.0;
    const double b = 0.05 / (r + 1.0);
    conductance = (2.0 * r + 1.0) * b;
    sourceCurrent = -2.0 * r * b * backEmf;
}

// Uses the values of PrepareStep; straight after ResetState both are zero.
void CMotor::Stamp(CMatrix& m) {
    if (!TwoTerminals(*this)) return;
    CTerminal* a = GetTerminal(0);
    CTerminal* b = GetTerminal(1);
    m.AddBranch(conductance, sourceCurrent, a, b, a, b);
}

void CMotor::AfterSolve() {
    CComponent::AfterSolve();
    if (IsDestroyed() || !TwoTerminals(*this)) return;
    const double v = Across(*this);
    const double i = conductance * v + sourceCurrent;
    // What remains of the terminal voltage after the armature's drop becomes the back-EMF for the
    // next PrepareStep.
    backEmf = v - kArmatureOhms * i;
    if (!std::isfinite(backEmf)) backEmf = 0.0;
    const int oldDirection = direction;
    const uint16_t oldFrame = displayState;
    // The motor stops only when both the voltage and twice the back-EMF are within 0.995, so one
    // that loses its supply keeps turning until its back-EMF has decayed to 0.4975 V. The rotor
    // frame is left alone.
    if (std::fabs(v) <= 0.995 && 2.0 * std::fabs(backEmf) <= 0.995) {
        direction = 0;
        backEmf = 0.0;
    } else {
        // The fallback rate of 5 keeps the division below from meeting a zero or negative rate.
        const double r = circuit && circuit->sampleRate > 0.0 ? circuit->sampleRate : 5.0;
        double f = backEmf * kRevolutionsPerVolt / r;
        if (!std::isfinite(f)) f = 0.0;
        if (f > kMostPerStep) f = kMostPerStep;
        if (f < -kMostPerStep) f = -kMostPerStep;
        direction = f > 0.0 ? 1 : 2;
        // Only the fraction of the position selects the frame, so the added whole turn does not
        // show, but it offsets a backward step. Past 256 another 255 whole turns come off: 256.25
        // becomes 1.25, still a quarter turn.
        position += f + 1.0;
        if (position > 256.0) position -= 255.0;
        displayState = static_cast<uint16_t>(static_cast<int>(std::trunc(position * kRotorFrames)) % kRotorFrames);
    }
    const uint32_t flags = DesignFlags(circuit);
    // A change of direction changes the motor's own picture and needs a full draw; otherwise only
    // the rotor is painted again, and only if its frame moved.
    if (direction != oldDirection) {
        Draw(flags);
    } else if (displayState != oldFrame && (flags & kAnimation)) {
        if (CVisual* rotor = CPictureLibrary::Instance().FindSet(kRotorSet))
            rotor->BlitOriented(bounds.left + kRotorX, bounds.top + kRotorY, displayState, 0, 0);
    }
    RequestScopeRedraw(circuit);
}

// The position returns to its start, but the displayed frame stays until the motor next turns.
void CMotor::ResetState() {
    backEmf = 0.0;
    direction = 0;
    conductance = 0.0;
    sourceCurrent = 0.0;
    position = kStartPosition;
    ResetDisplayState();
}

void CMotor::ResetDisplayState() {
    // The rotor keeps the frame it stopped at.
}

std::string& CMotor::GetXmlClassName(std::string& out) { return out = "motor"; }
