/*
 * Puts diodes, LEDs, zeners and thyristors into the circuit equations as straight-line pieces.
 * Stamp writes the present slope and intercept of each model, FindNextEvent looks for the point
 * where a model leaves its present piece, and AfterSolve moves the models on once a step is
 * solved. Stamp and FindNextEvent must agree on terminal order and voltage offsets, or a junction
 * would switch at a voltage other than the one its stamped line assumes. Both do nothing while a
 * part has too few terminals.
 */
#include "components/electronic/diodes.h"

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/junctions.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/junction_events.h"
#include "core/part_links.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "text/text_part.h"
#include "text/value_label.h"

IMPLEMENT_SERIAL(CDiode, CComponent, 2)
IMPLEMENT_SERIAL(CLED, CDiode, 2)
IMPLEMENT_SERIAL(CLED_G, CLED, 3)
IMPLEMENT_SERIAL(CLED_Y, CLED, 3)
IMPLEMENT_SERIAL(CZener, CComponent, 2)
IMPLEMENT_SERIAL(CThyristor, CComponent, 3)

namespace {

// Shared by the plain diode and both junctions of the zener and the thyristor; the LEDs pass their
// own knees.
constexpr double kDiodeKnee = 0.35;
constexpr double kZenerVolts = 5.1;
constexpr double kForwardDrop = 0.7;
constexpr uint16_t kKindVoltage = 5;

// Thyristor: the conductance from anode to gate while it is on.
constexpr double kOnGateConductance = 0.1;
constexpr int16_t kThyristorOn = 4;

// The plain diodes and LEDs search their model at anode less cathode.
const bool junctionEventsRegistered = [] {
    // Runs during static initialisation. The cast below holds because each class listed is CDiode
    // or derives from it, and the terminal order gives the same voltage as CDiode::FindNextEvent.
    for (const CRuntimeClass* cls :
         {RUNTIME_CLASS(CDiode), RUNTIME_CLASS(CLED), RUNTIME_CLASS(CLED_G), RUNTIME_CLASS(CLED_Y)})
        RegisterJunctionEvent(cls, [](CComponent& part, JunctionEvent& out) {
            auto& diode = static_cast<CDiode&>(part);
            if (diode.GetTerminalCount() < 2) return false;
            out = {&diode.model, diode.GetTerminal(0), diode.GetTerminal(1)};
            return true;
        });
    return true;
}();

}  // namespace

// --- CDiode ---

CDiode::CDiode() : CDiode("CDiode", 0xF, kRatingsDiode, kDiodeKnee) {}

CDiode::CDiode(const char* pictureClass, uint32_t orientationMask, int ratingsId, double knee) {
    ApplyClassTraits(*this, {pictureClass, orientationMask, false, ratingsId});
    StartJunction(model, knee);
}

void CDiode::AdaptFromLegacyClass(const CRuntimeClass* retired) {
    // Also the result for a retired class that matches none of the names below.
    int o = 1;  // the left-pointing one
    if (IsRetiredClass(retired, "CDiodeD")) o = 0;
    else if (IsRetiredClass(retired, "CDiodeR")) o = 3;
    else if (IsRetiredClass(retired, "CDiodeU")) o = 2;
    AdoptCurrentLayout(*this, o, CRect(-12, 0, 12, 24));
}

void CDiode::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 2) return;
    CTerminal* a = GetTerminal(0);
    CTerminal* k = GetTerminal(1);
    // The first terminal pair is the controlling voltage and the second carries the current; a
    // diode uses the same pair for both.
    m.AddBranch(model.m_slope, model.m_intercept, a, k, a, k);
}

void CDiode::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < 2) return;
    model.FindTransition(earliest, fraction, NodeValue(s, GetTerminal(0)) - NodeValue(s, GetTerminal(1)));
}

void CDiode::AfterSolve() {
    CComponent::AfterSolve();
    RebaseJunctions({&model});
}

double CDiode::GetCurrent() const {
    if (GetTerminalCount() < 2) return 0.0;
    return model.Evaluate(TerminalDifference(GetTerminal(0), GetTerminal(1)));
}

std::string& CDiode::GetXmlClassName(std::string& out) { return out = "diode"; }

void CDiode::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- LEDs ---

CLED::CLED() : CLED("CLED", kKnee) {}

CLED::CLED(const char* pictureClass, double knee) : CDiode(pictureClass, 0x87, kRatingsLed, knee) { panelId = 1; }

// Here kKnee is CLED_G's own constant, which hides the one inherited from CLED.
CLED_G::CLED_G() : CLED("CLED_G", kKnee) {}

CLED_Y::CLED_Y() : CLED("CLED_Y", kKnee) {}

void CLED::AdaptFromLegacyClass(const CRuntimeClass*) {
    AdoptCurrentLayout(*this, 7, CRect(-12, 0, 20, 24));
    bounds.bottom += 2;
}

void CLED::AfterSolve() {
    CComponent::AfterSolve();
    RebaseJunctions({&model});
    // A destroyed LED must not have its display state overwritten by a brightness.
    if (IsDestroyed()) return;
    ShowBrightness(*this, LedBrightness(GetCurrent()));
}

// Creates the copy through the runtime class, so a green LED yields a green copy. Returns null if
// no CLED could be made.
CPart* CLED::CreateBlockCopy() {
    CObject* made = GetRuntimeClass()->CreateObject();
    auto* copy = dynamic_cast<CLED*>(made);
    if (!copy) {
        delete made;
        return nullptr;
    }
    if (IsPictorial()) copy->SetPictorial();
    // The copy flag and the pictorial setting are in place before the copy is attached to the
    // circuit.
    copy->isBlockCopy = 1;
    copy->AttachToCircuit(circuit);
    LinkPartsByName(copy, this);
    return copy;
}

std::string& CLED::GetXmlClassName(std::string& out) { return out = XmlClassNameFor(*this, XmlName(), true); }

// --- CZener ---

CZener::CZener() {
    ApplyClassTraits(*this, {"CZener", 0xF, false, kRatingsZener});
    StartJunction(forward, kDiodeKnee);
    StartJunction(breakdown, kDiodeKnee);
}

// The label is the zener's only store of its voltage: GetBreakdownOffset reads it at every stamp
// and ExportXml writes it out.
void CZener::CreateDefaultChildren() {
    CreateTerminals(0);
    AddValueLabel(*this, {kZenerVolts, 1.0, ' ', "V", kPlaceLeft, kKindVoltage});
}

double CZener::GetBreakdownOffset() {
    // A label of 5.1 V gives an offset of 4.4 V; one of 0.5 V would give -0.2 V and is raised to
    // 0.
    const double off = LabelValue(ValueLabelOf(*this)) - kForwardDrop;
    return off > 0.0 ? off : 0.0;  // also for a label that is not a number
}

void CZener::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 2) return;
    CTerminal* t0 = GetTerminal(0);
    CTerminal* t1 = GetTerminal(1);
    const double off = GetBreakdownOffset();
    // Shifts the breakdown line along the voltage axis: slope * (v - off) + intercept, multiplied
    // out. With slope 0.1, intercept 0 and off 4.4 the stamped intercept is -0.44, so 5.1 V in
    // reverse gives 0.07, as 0.7 V would unshifted.
    m.AddBranch(breakdown.m_slope, breakdown.m_intercept - off * breakdown.m_slope, t0, t1, t0, t1);
    m.AddBranch(forward.m_slope, forward.m_intercept, t1, t0, t1, t0);
}

void CZener::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < 2) return;
    const double d = NodeValue(s, GetTerminal(1)) - NodeValue(s, GetTerminal(0));
    // Uses the same shift as Stamp: with 5.1 V in reverse d is -5.1, and the breakdown model is
    // searched at 5.1 - 4.4 = 0.7 V.
    breakdown.FindTransition(earliest, fraction, -d - GetBreakdownOffset());
    forward.FindTransition(earliest, fraction, d);
}

void CZener::AfterSolve() {
    CComponent::AfterSolve();
    RebaseJunctions({&forward, &breakdown});
}

std::string& CZener::GetXmlClassName(std::string& out) { return out = "zener"; }

void CZener::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] { WriteValueProperty(xml, "voltage", ValueLabelOf(*this), 0); });
}

// --- CThyristor ---

CThyristor::CThyristor() {
    ApplyClassTraits(*this, {"CThyristor", 0xFF, false, kRatingsThyristor});
    StartJunction(model.m_gate, kDiodeKnee);
    StartJunction(model.m_anode, kDiodeKnee);
    model.Reset();
}

void CThyristor::ResetState() {
    model.Reset();
    ResetDisplayState();
}

void CThyristor::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 3) return;
    CTerminal* a = GetTerminal(0);
    CTerminal* g = GetTerminal(1);
    CTerminal* k = GetTerminal(2);
    m.AddBranch(model.m_gate.m_slope, model.m_gate.m_intercept, g, k, g, k);
    m.AddConductance(model.m_state == kThyristorOn ? kOnGateConductance : 0.0, a, g);
    // The gate-to-cathode voltage controls this current, which flows between anode and cathode;
    // the conductance below adds the part that follows the anode's own voltage.
    m.AddBranch(model.GetTransconductance(), model.GetAnodeSourceCurrent(), g, k, a, k);
    m.AddConductance(model.GetAnodeConductance(), a, k);
}

void CThyristor::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < 3) return;
    const double vk = NodeValue(s, GetTerminal(2));
    // Both voltages are taken from the cathode, and the gate goes first although it is terminal 1.
    model.FindTransition(earliest, fraction, NodeValue(s, GetTerminal(1)) - vk, NodeValue(s, GetTerminal(0)) - vk);
}

void CThyristor::AfterSolve() {
    CComponent::AfterSolve();
    model.BeginStep();
}

std::string& CThyristor::GetXmlClassName(std::string& out) { return out = "thyristor"; }

void CThyristor::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }
