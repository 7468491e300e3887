/*
 * Implements simple two-terminal components that take part in simulation steps. A step sets a
 * part's values in PrepareStep, enters them in the matrix in Stamp, and moves its state on in
 * AfterSolve. Static registrations also offer the capacitor, resistor and diode to the solver as
 * pointers to their live numbers, so those pointers and the Stamp methods must describe the same
 * branch. The last part swaps the shared probe hooks for the lifetime of a scope.
 */
#include "support/core/step_components.h"

#include <cmath>
#include <filesystem>

#include "core/circuit.h"
#include "core/companion_sources.h"
#include "core/flat_branches.h"
#include "core/junction_events.h"
#include "core/solver/matrix.h"
#include "core/terminal.h"
#include "graphics/visual/picture_library.h"

IMPLEMENT_SERIAL(CStepResistor, CComponent, 1)
IMPLEMENT_SERIAL(CStepSource, CComponent, 1)
IMPLEMENT_SERIAL(CStepCapacitor, CComponent, 1)
IMPLEMENT_SERIAL(CStepDiode, CComponent, 1)

namespace {
constexpr double kTwoPi = 6.283185307179586;

CVisual* ClassPictures(const char* className) {
    // Registering here lets a component be constructed before a test has asked for the pictures.
    RegisterStepPictures();
    return CPictureLibrary::Instance().FindClass(className);
}

// The value across terminals 0 and 1 after the last accepted step.
double Across(CComponent& c) {
    CTerminal* a = c.GetTerminal(0);
    CTerminal* b = c.GetTerminal(1);
    // A missing terminal counts as 0, so a part without terminals reads 0 across.
    return (a ? a->Value() : 0.0) - (b ? b->Value() : 0.0);
}
}  // namespace

// A call to this function makes the linker keep this object when it comes from a static library,
// and with it the registrations made at start-up.
void LinkStepComponentClasses() {
    static const CRuntimeClass* const classes[] = {
        RUNTIME_CLASS(CStepResistor),
        RUNTIME_CLASS(CStepSource),
        RUNTIME_CLASS(CStepCapacitor),
        RUNTIME_CLASS(CStepDiode),
    };
    (void)classes;
}

void RegisterStepPictures() {
    // The initialiser of a local static runs once, so the call from each new component does not
    // add the manifest again.
    static const bool added = CPictureLibrary::Instance().AddManifest(
        (std::filesystem::path(VEXO_SUPPORT_DIR) / "step_pictures").string());
    (void)added;
}

CTerminal* StepTerminal(CComponent& c, int index) { return c.GetTerminal(index); }

// --- Resistor ---

CStepResistor::CStepResistor() {
    SetVisual(ClassPictures("CStepResistor"));
    LoadRatingsFromText("Default");
}

void CStepResistor::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (ar.IsStoring()) ar << ohms;
    else ar >> ohms;
}

void CStepResistor::Stamp(CMatrix& m) {
    ++stampCalls;
    const auto& t = Terminals();
    // The negated test also turns away a NaN resistance, which ohms <= 0.0 would let through.
    if (t.size() != 2 || !(ohms > 0.0)) return;
    double g = 1.0 / ohms;
    // With 1000 ohms and 5 V across, the factor is 1.5 and the conductance 0.0015 S. The sign of
    // the voltage does not matter.
    if (followsSolution) g *= 1.0 + std::fabs(m.GetValue(t[0]->node) - m.GetValue(t[1]->node)) / 10.0;
    m.AddConductance(g, t[0], t[1]);
}

std::string& CStepResistor::GetTypeName(std::string& out) { return out = "Resistor"; }

// --- Source ---

CStepSource::CStepSource() {
    SetVisual(ClassPictures("CStepSource"));
    LoadRatingsFromText("Default");
}

void CStepSource::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    // Values are read back in the order they were written.
    if (ar.IsStoring()) ar << volts << amplitude << frequency;
    else ar >> volts >> amplitude >> frequency;
}

void CStepSource::PrepareStep() {
    // The step solves for the end of the coming sample period.
    const double rate = circuit && circuit->sampleRate > 0.0 ? circuit->sampleRate : 1.0;
    value_ = volts;
    // At a rate of 1000 and 250 Hz, the first step (steps = 0) takes the sine at a quarter turn,
    // so the value is volts + amplitude.
    if (amplitude != 0.0) value_ += amplitude * std::sin(kTwoPi * frequency * static_cast<double>(steps + 1) / rate);
}

void CStepSource::Stamp(CMatrix& m) {
    const auto& t = Terminals();
    if (t.size() == 2) m.AddIdealSource(value_, t[0], t[1]);
}

void CStepSource::AfterSolve() {
    // Counted after the solve and not in PrepareStep, so preparing the same step twice gives the
    // same value.
    ++steps;
    CComponent::AfterSolve();
}

void CStepSource::OnSoundEvent(int code) {
    if (code == 2) steps = 0;  // the time base starts again
}

std::string& CStepSource::GetTypeName(std::string& out) { return out = "Source"; }

// --- Capacitor ---

CStepCapacitor::CStepCapacitor() {
    SetVisual(ClassPictures("CStepCapacitor"));
    LoadRatingsFromText("Default");
}

void CStepCapacitor::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (ar.IsStoring()) ar << farads;
    else ar >> farads;
}

void CStepCapacitor::PrepareStep() {
    const double rate = circuit && circuit->sampleRate > 0.0 ? circuit->sampleRate : 1.0;
    // For 1e-6 F at a rate of 1000 this is 0.001 S. After 2 V the source is -0.002 A, so 5 V in
    // the new step gives 0.005 - 0.002 = 0.003 A, which is C x rate x 3 V.
    conductance_ = farads * rate;
    // Must be read before the coming solve replaces the terminal values.
    previous_ = Across(*this);
    source_ = -conductance_ * previous_;
}

void CStepCapacitor::Stamp(CMatrix& m) {
    ++stampCalls;
    const auto& t = Terminals();
    if (t.size() == 2) m.AddBranch(conductance_, source_, t[0], t[1], t[0], t[1]);
}

std::string& CStepCapacitor::GetTypeName(std::string& out) { return out = "Capacitor"; }

// The companion model's conductance and current, as its stamps follow them.
struct StepCapacitorNumbers {
    // Gives the addresses of the private members, not copies, so a later PrepareStep shows through
    // them. They are valid only while the part lives.
    static bool Read(CComponent& part, CompanionSource& out) {
        auto& c = static_cast<CStepCapacitor&>(part);
        out = {&c.conductance_, &c.source_};
        return true;
    }
    // Its branch: the companion model between its two terminals.
    static bool ReadBranch(CComponent& part, FlatBranch& out) {
        auto& c = static_cast<CStepCapacitor&>(part);
        if (c.Terminals().size() != 2) return false;
        // Clears the fields first, so that a reused record keeps no pointer from another part.
        out = FlatBranch{};
        out.conductance = &c.conductance_;
        out.source = &c.source_;
        return true;
    }
};

namespace {
// The constant exists for its initialiser, which registers the readers during static
// initialisation.
const bool stepCapacitorNumbersRegistered = [] {
    RegisterCompanionSource(RUNTIME_CLASS(CStepCapacitor), &StepCapacitorNumbers::Read);
    RegisterFlatBranch(RUNTIME_CLASS(CStepCapacitor), &StepCapacitorNumbers::ReadBranch);
    // The resistor's branch follows its value, unless it follows the last
    // solve.
    RegisterFlatBranch(RUNTIME_CLASS(CStepResistor), [](CComponent& part, FlatBranch& out) {
        auto& r = static_cast<CStepResistor&>(part);
        // A resistor that follows the solution has no fixed value to point at, so it declines and
        // is left to Stamp.
        if (r.followsSolution || r.Terminals().size() != 2) return false;
        out = FlatBranch{};
        out.resistance = &r.ohms;
        return true;
    });
    return true;
}();
}  // namespace

// --- Diode ---

CStepDiode::CStepDiode() {
    SetVisual(ClassPictures("CStepDiode"));
    LoadRatingsFromText("Default");
    // Inside a constructor this call reaches CStepDiode's own version, so a new diode starts in
    // the off state.
    ResetState();
}

void CStepDiode::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (ar.IsStoring()) ar << model.m_knee;
    else ar >> model.m_knee;
}

void CStepDiode::ResetState() {
    CComponent::ResetState();
    // Off: a leak of 5e-11 S below 0 V.
    const double knee = model.m_knee;
    model.Init();
    // The knee is a stored setting and not running state, so it is carried across Init.
    model.m_knee = knee;
    model.m_switchCount = 0;
    model.m_state = 0;
    // The off segment reaches from here up to 0 V. Its slope alone gives -2.5e-10 A at -5 V.
    model.m_lower = -1e9;
    model.m_upper = 0.0;
    model.m_slope = 5e-11;
}

void CStepDiode::Stamp(CMatrix& m) {
    const auto& t = Terminals();
    if (t.size() != 2 || (openWhenOff && model.m_state == 0)) return;
    m.AddBranch(model.m_slope, model.m_intercept, t[0], t[1], t[0], t[1]);
}

// Works from the solution passed in and not from the values kept in the terminals. The voltage is
// anode minus cathode, and a missing terminal counts as 0.
void CStepDiode::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) {
    CTerminal* a = GetTerminal(0);
    CTerminal* k = GetTerminal(1);
    const double v = (a ? solution.At(a->node) : 0.0) - (k ? solution.At(k->node) : 0.0);
    model.FindTransition(earliest, fraction, v);
}

namespace {
const bool stepDiodeJunctionRegistered = [] {
    RegisterJunctionEvent(RUNTIME_CLASS(CStepDiode), [](CComponent& part, JunctionEvent& out) {
        auto& diode = static_cast<CStepDiode&>(part);
        // The same model and terminal order as in FindNextEvent, so both routes see the same
        // voltage.
        out = {&diode.model, diode.GetTerminal(0), diode.GetTerminal(1)};
        return true;
    });
    return true;
}();
}  // namespace

void CStepDiode::AfterSolve() {
    model.BeginStep();
    CComponent::AfterSolve();
}

std::string& CStepDiode::GetTypeName(std::string& out) { return out = "Diode"; }

// --- Probe hooks ---

ScopedRecordingProbeHooks::ScopedRecordingProbeHooks() : saved_(GetCircuitPartHooks()) {
    // Stand-in probes of the test parts tell their colour; the rest is the
    // test's to set.
    GetCircuitPartHooks().probeColour = [](CPart* p) {
        // A null part or one of another class fails the cast and answers -1, as does a test part
        // that is no probe.
        auto* t = dynamic_cast<CTestPart*>(p);
        return t && t->kind == TestPartKind::Probe ? t->colour : -1;
    };
}

// Puts back the whole set, including hooks the test replaced itself. Nested scopes must therefore
// end in reverse order.
ScopedRecordingProbeHooks::~ScopedRecordingProbeHooks() { GetCircuitPartHooks() = saved_; }
