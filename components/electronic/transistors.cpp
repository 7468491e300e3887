/*
 * Simulates bipolar transistors, MOSFETs, a phototransistor and an opto-isolator by adding
 * straight-line current branches, given as slope and intercept, to the circuit's matrix. The
 * device models hold the present segment of their curves as shared state: Stamp reads it,
 * FindNextEvent tests a trial solution for the earliest change of segment, and AfterSolve checks
 * the voltage ratings where a part has them and then moves the models on to the accepted result.
 * Stamp and FindNextEvent must therefore form the same control voltages. CPhotoQ and CIsolator
 * take their base node's number from CountInternalNodes, which has to run before they stamp.
 */
#include "components/electronic/transistors.h"

#include <algorithm>
#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/handles.h"
#include "components/electronic/junctions.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/orientation.h"
#include "core/part_view.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "graphics/visual/picture_library.h"
#include "graphics/visual/visual.h"
#include "platform/property_page.h"
#include "platform/string_table.h"
#include "platform/numbers/number.h"
#include "text/text_part.h"
#include "text/value_label.h"

IMPLEMENT_SERIAL(CNPN, CComponent, 2)
IMPLEMENT_SERIAL(CPNP, CNPN, 2)
IMPLEMENT_SERIAL(CMOSFETn, CComponent, 6)
IMPLEMENT_SERIAL(CMOSFETp, CMOSFETn, 6)
IMPLEMENT_SERIAL(CPhotoQ, CComponent, 4)
IMPLEMENT_SERIAL(CIsolator, CComponent, 4)

namespace {

constexpr double kJunctionKnee = 0.35;
constexpr double kBaseLeak = 1e-9;
constexpr double kCollectorJunctionShare = 0.2;
constexpr double kPhotoGain = 100.0;
constexpr double kCoupling = 0.012;  // of the LED current into the base
constexpr uint16_t kKindGain = 11;
constexpr uint16_t kKindCurrent = 5;
constexpr uint8_t kMicroLetter = 0xB5;  // µ in Windows-1252
// Files up to this version word stored no gain label.
constexpr uint16_t kLastVersionWithoutGainLabel = 3;
constexpr uint16_t kVersionWithStoredGain = 3;
// The exported light level is this number minus the lamp's own state, so a state of 3 is written
// as 20.
constexpr int kLampHighest = 23;
constexpr double kDarkCurrent = 1e-7;
constexpr double kMinimumCurrent = 0.0001;
constexpr int kGlowSize = 24;

bool Connected(const CTerminal* t) { return t && t->IsConnected(); }

bool Indestructible(const CComponent& c) { return (DesignFlags(c.circuit) & kIndestructible) != 0; }

// Destroys the part with the message when |measured| passes the rating,
// unless it is destroyed already.
void CheckLimit(CComponent& c, double measured, double rating, int message) {
    // The magnitude is compared, so the order of the two terminals in the caller's difference does
    // not matter, and a value equal to the rating still passes. Once one check has destroyed the
    // part, later checks in the same step do nothing, so the first message stands.
    if (!c.IsDestroyed() && std::fabs(measured) > rating) c.Destroy(std::fabs(measured), rating, message, 'V');
}

// The four stamps of a transistor whose base is the internal node n: base
// current at a fixed gain of 100, forward transport, the base-collector
// junction and reverse transport.
void StampPhotoTransport(CMatrix& m, unsigned n, CTerminal* c, CTerminal* e, const CDiodeModel& be,
                         const CDiodeModel& bc) {
    // The first node pair in a stamp is the voltage that controls the current, the second pair the
    // path it takes. The internal base has no terminal, hence the null in its place. With a
    // base-emitter slope of 0.02 the base path gets 0.0002 and the collector path the full 0.02.
    const unsigned cn = c->node, en = e->node;
    m.Stamp(be.m_slope / kPhotoGain, be.m_intercept / kPhotoGain, n, en, n, en, nullptr, e);
    m.Stamp(be.m_slope, be.m_intercept, n, en, cn, en, c, e);
    m.Stamp(kCollectorJunctionShare * bc.m_slope, kCollectorJunctionShare * bc.m_intercept, n, cn, n, cn, nullptr, c);
    m.Stamp(bc.m_slope, bc.m_intercept, n, cn, en, cn, e, c);
}

}  // namespace

// Only 0, 3, 4 and 7 depend on the direction: 0 gives 4 clockwise but stays 0 anticlockwise, while
// 1, 2, 5 and 6 come back unchanged. A direction other than 1 counts as anticlockwise.
int TransistorTurnDigit(int n, int direction) {
    if (n < 0 || n > 7) return -1;
    const bool clockwise = direction == 1;
    switch (n) {
    case 0: return clockwise ? 4 : 0;
    case 3: return clockwise ? 3 : 7;
    case 4: return clockwise ? 0 : 4;
    case 7: return clockwise ? 7 : 3;
    default: return n;
    }
}

// Not-a-number fails the first comparison and infinity the second test, so both end at 0.01 as
// well. The stamps divide by the result, and at 0.01 the base branch carries 100 times the
// transport current, large but finite.
double UsableGain(double gain) { return (gain > 0.0 && std::isfinite(gain)) ? gain : 0.01; }

// --- CNPN ---

CNPN::CNPN() : CNPN("CNPN", kRatingsNPN) {}

CNPN::CNPN(const char* pictureClass, int ratingsId) {
    ApplyClassTraits(*this, {pictureClass, 0xFF, false, ratingsId});
    propertyPageId = kPageTransistor;
    StartJunction(baseEmitter, kJunctionKnee);
    StartJunction(baseCollector, kJunctionKnee);
}

void CNPN::LoadRatings(int stringId) {
    CComponent::LoadRatings(stringId);
    const std::string text = LoadStringResource(stringId);
    ParseRating(text, "Vce", vceRating);
    ParseRating(text, "Vcb", vcbRating);
    ParseRating(text, "VbeRev", vbeReverseRating);
}

// The gain has no field of its own: the label made here holds it, and GetGain reads it back for
// each stamp and export.
void CNPN::CreateDefaultChildren() {
    CreateTerminals(0);
    auto* label = new CDummyValue(kDefaultGain, 1.0, ' ', "hFE", kKindGain);
    AddChild(label);
    label->SetCircuit(circuit);
}

void CNPN::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (!ar.IsLoading()) return;
    // Version 3 files carry the gain as a bare number after the base class's data, and it must be
    // read here or the archive would be out of step for whatever follows. Earlier versions have no
    // such number and get the default of 100. Later ones return above, so that no second label is
    // added.
    const uint16_t version = Ctx().fileVersion;
    if (version > kLastVersionWithoutGainLabel) return;
    double gain = kDefaultGain;
    if (version == kVersionWithStoredGain) ar >> gain;
    auto* label = new CDummyValue(gain, 1.0, ' ', "hFE", kKindGain);
    if (IsDestroyed()) {
        // The destroyed-part marker stays the first child.
        label->next = firstChild->next;
        firstChild->next = label;
    } else {
        AddChild(label);
    }
    label->SetCircuit(circuit);
}

void CNPN::AdaptFromLegacyClass(const CRuntimeClass*) { AdoptCurrentLayout(*this, 4, CRect(-20, 0, 8, 24)); }

double CNPN::GetGain() { return LabelValue(ValueLabelOf(*this)); }

// The base-emitter voltage drives two branches. With a gain of 100 and a slope of 0.01, the base
// path gets 0.0001 and the collector-emitter path 0.01, so the emitter carries the sum of both.
void CNPN::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 3) return;
    CTerminal* c = GetTerminal(0);
    CTerminal* b = GetTerminal(1);
    CTerminal* e = GetTerminal(2);
    const double beta = UsableGain(GetGain());
    const CDiodeModel& E = baseEmitter;
    const CDiodeModel& C = baseCollector;
    m.AddConductance(kBaseLeak, b, e);
    m.AddBranch(E.m_slope / beta, E.m_intercept / beta, b, e, b, e);
    m.AddBranch(E.m_slope, E.m_intercept, b, e, c, e);
    // The base-collector voltage drives the reverse pair, whose transport runs from emitter to
    // collector against the forward one. With both junctions on the same segment and collector and
    // emitter at equal voltage, the two transports cancel, which is how the model saturates.
    m.AddBranch(kCollectorJunctionShare * C.m_slope, kCollectorJunctionShare * C.m_intercept, b, c, b, c);
    m.AddBranch(C.m_slope, C.m_intercept, b, c, e, c);
}

// Both calls share the same earliest state and fraction, so the sooner of the two junctions'
// changes remains. The voltages come from the trial solution passed in, not from the terminals'
// accepted values.
void CNPN::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < 3) return;
    const double vb = NodeValue(s, GetTerminal(1));
    baseEmitter.FindTransition(earliest, fraction, vb - NodeValue(s, GetTerminal(2)));
    baseCollector.FindTransition(earliest, fraction, vb - NodeValue(s, GetTerminal(0)));
}

// Terminal 0 is the emitter here. Control voltages and current paths are both turned round,
// emitter to base and collector to base, so the junction models see a positive voltage when they
// conduct and need no PNP variant.
void CPNP::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 3) return;
    CTerminal* e = GetTerminal(0);
    CTerminal* b = GetTerminal(1);
    CTerminal* c = GetTerminal(2);
    const double beta = UsableGain(GetGain());
    const CDiodeModel& E = baseEmitter;
    const CDiodeModel& C = baseCollector;
    m.AddBranch(E.m_slope / beta, E.m_intercept / beta, e, b, e, b);
    m.AddBranch(E.m_slope, E.m_intercept, e, b, e, c);
    m.AddBranch(kCollectorJunctionShare * C.m_slope, kCollectorJunctionShare * C.m_intercept, c, b, c, b);
    m.AddBranch(C.m_slope, C.m_intercept, c, b, c, e);
}

// The differences are taken towards the base, as in the PNP's Stamp. With the NPN's signs the
// junctions would switch at the wrong polarity.
void CPNP::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < 3) return;
    const double vb = NodeValue(s, GetTerminal(1));
    baseEmitter.FindTransition(earliest, fraction, NodeValue(s, GetTerminal(0)) - vb);
    baseCollector.FindTransition(earliest, fraction, NodeValue(s, GetTerminal(2)) - vb);
}

CPNP::CPNP() : CNPN("CPNP", kRatingsPNP) {}

// Works for both polarities, because Collector and Emitter pick their terminal by Polarity. The
// ratings are judged on the accepted terminal values before the base class and the junctions move
// on.
void CNPN::CheckJunctionRatings() {
    if (GetTerminalCount() >= 3 && !Indestructible(*this)) {
        CTerminal* c = Collector();
        CTerminal* b = Base();
        CTerminal* e = Emitter();
        if (Connected(e)) CheckLimit(*this, c->Value() - e->Value(), vceRating, kMsgCollectorEmitter);
        CheckLimit(*this, c->Value() - b->Value(), vcbRating, kMsgCollectorBase);
        // Polarity makes this positive in the forward direction for both types. A PNP with its
        // base at 7 V and its emitter at 0 V gives -7, which passes a reverse rating of 6 V and
        // destroys the part with 7 as the measured value. A forward voltage of whatever size is
        // not caught by this check.
        const double forward = Polarity() * (b->Value() - e->Value());
        if (!IsDestroyed() && forward < -vbeReverseRating)
            Destroy(-forward, vbeReverseRating, kMsgReverseBaseEmitter, 'V');
    }
    // This runs for indestructible and just destroyed parts too, since their junction models still
    // have to follow the accepted step.
    CComponent::AfterSolve();
    RebaseJunctions({&baseEmitter, &baseCollector});
}

void CNPN::AfterSolve() { CheckJunctionRatings(); }

void RotateByTransistorTable(CComponent& part, int direction) {
    CVisual* v = part.GetVisual();
    // A part without a picture gets a mask with only bit 0 set.
    const uint32_t mask = v ? v->GetOrientationMask() : 1u;
    const int digit = TransistorTurnDigit(NextOrientation(part.orientation, direction == 1, mask), direction);
    // The turn is handed to the view as a named setting and not written to the part here. A digit
    // of -1 becomes an empty name.
    ActiveViewHost().ApplyPartSetting(&part, digit < 0 ? std::string() : OrientationName(digit), part.circuit);
}

void CNPN::RotateByStep(int direction) { RotateByTransistorTable(*this, direction); }

void CNPN::InitPropertyPage(PropertyPageHost* page) {
    CComponent::InitPropertyPage(page);
    if (!page) return;
    page->ReplaceWithPanelButton(kFlipVerticalButton, kFlipVerticalBitmap, 0);
    page->ReplaceWithPanelButton(kFlipHorizontalButton, kFlipHorizontalBitmap, 0);
}

// The PNP inherits this and is told apart by its polarity, so a further subclass has to override
// Polarity or this method.
std::string& CNPN::GetXmlClassName(std::string& out) { return out = Polarity() > 0 ? "npn" : "pnp"; }

void CNPN::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] { WriteNumberPropertyOf(xml, "gain", GetGain()); });
}

// --- MOSFETs ---

CMOSFETn::CMOSFETn() : CMOSFETn("CMOSFETn", kRatingsMOSFETn) {}

CMOSFETn::CMOSFETn(const char* pictureClass, int ratingsId) {
    ApplyClassTraits(*this, {pictureClass, 0x33, false, ratingsId});
}

CMOSFETp::CMOSFETp() : CMOSFETn("CMOSFETp", kRatingsMOSFETp) {}

void CMOSFETn::LoadRatings(int stringId) {
    CComponent::LoadRatings(stringId);
    // Both channels read the n-channel's limits.
    const std::string text = LoadStringResource(kRatingsMOSFETn);
    ParseRating(text, "Vds", vdsRating);
    ParseRating(text, "Vgs", vgsRating);
}

// The swap flag chooses the channel end the gate voltage is measured against: terminal 0 when
// clear, terminal 2 when set. FindNextEvent hands the model the two gate voltages in that same
// order, so the two methods must be changed together. The conductance has no direction, but the
// controlled branch does.
void CMOSFETn::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 3) return;
    CTerminal* d = GetTerminal(model.m_swap ? 0 : 2);
    CTerminal* s = GetTerminal(model.m_swap ? 2 : 0);
    m.AddConductance(model.m_slope, d, s);
    m.AddBranch(model.m_transconductance, model.m_intercept, GetTerminal(1), s, d, s);
}

// Both the swap test and the signs are the reverse of the n-channel's: terminal 2 is the reference
// when the flag is clear, the control voltage is reference minus gate, and the current runs from
// the reference end to the other.
void CMOSFETp::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 3) return;
    CTerminal* d = GetTerminal(model.m_swap ? 2 : 0);
    CTerminal* s = GetTerminal(model.m_swap ? 0 : 2);
    m.AddConductance(model.m_slope, s, d);
    m.AddBranch(model.m_transconductance, model.m_intercept, s, GetTerminal(1), s, d);
}

// The model gets the gate's voltage against both channel ends, because either may become the
// reference.
void CMOSFETn::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < 3) return;
    const double vg = NodeValue(s, GetTerminal(1));
    model.FindTransition(earliest, fraction, vg - NodeValue(s, GetTerminal(0)), vg - NodeValue(s, GetTerminal(2)));
}

// Terminal 2 comes first, matching the end that the p-channel's Stamp uses while the swap flag is
// clear.
void CMOSFETp::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < 3) return;
    const double vg = NodeValue(s, GetTerminal(1));
    model.FindTransition(earliest, fraction, NodeValue(s, GetTerminal(2)) - vg, NodeValue(s, GetTerminal(0)) - vg);
}

// The gate is checked against both channel ends, since their voltages can differ widely. With a
// limit of 20 V, a gate at 15 V, one end at 0 V and the other at -10 V, the first difference
// passes and the second, 25 V, destroys the part. A pair with an unconnected terminal is skipped.
void CMOSFETn::CheckRatings() {
    if (GetTerminalCount() < 3 || Indestructible(*this)) return;
    CTerminal* d = GetTerminal(0);
    CTerminal* g = GetTerminal(1);
    CTerminal* s = GetTerminal(2);
    if (Connected(d) && Connected(s)) CheckLimit(*this, d->Value() - s->Value(), vdsRating, kMsgDrainSource);
    if (Connected(g) && Connected(s)) CheckLimit(*this, g->Value() - s->Value(), vgsRating, kMsgGateVoltage);
    if (Connected(g) && Connected(d)) CheckLimit(*this, g->Value() - d->Value(), vgsRating, kMsgGateVoltage);
}

// The ratings come first, on the accepted voltages; the model begins its next step only after the
// base class has finished.
void CMOSFETn::AfterSolve() {
    CheckRatings();
    CComponent::AfterSolve();
    model.BeginStep();
}

std::string& CMOSFETn::GetXmlClassName(std::string& out) { return out = "mosfetn"; }
std::string& CMOSFETp::GetXmlClassName(std::string& out) { return out = "mosfetp"; }

// --- CPhotoQ ---

CPhotoQ::CPhotoQ() {
    ApplyClassTraits(*this, {"CPhotoQ", 0x1, true, kRatingsPhotoQ});
    StartJunction(baseCollector, kJunctionKnee);
    StartJunction(baseEmitter, kJunctionKnee);
}

// Takes the next free node number and moves the shared counter on, so the following part gets a
// different one: a counter of 12 gives node 12 here and leaves 13. Stamp and FindNextEvent use the
// number as it stands.
void CPhotoQ::CountInternalNodes(uint16_t* counter) {
    baseNode = *counter;
    *counter = static_cast<uint16_t>(*counter + 1);
}

// The label starts at 0.1 uA, the same value SetControlState writes for the darkest setting.
void CPhotoQ::CreateDefaultChildren() {
    CreateTerminals(0);
    AddChild(new CLamp(-46, 6, this));
    auto* label = new CFixedValue(kDarkCurrent, 1.0, kMicroLetter, "A", kPlaceRight, bounds, kKindCurrent);
    AddChild(label);
    label->SetCircuit(circuit);
}

// The handle's state runs against the light: 0 gives 2 mA and display level 20, 19 gives 0.1 mA
// and level 1, and 20 gives level 0. Values outside 0 to 20 are clamped.
void CPhotoQ::SetControlState(CPart*, int state) {
    const int p = std::clamp(state, 0, kLevels);
    if (CValue* label = ValueLabelOf(*this)) {
        // The darkest setting would come out as 0 mA by the formula, so it has its own branch,
        // which leaves a current of 0.1 uA.
        if (p < kLevels) label->SetMantissa((kLevels - p) * 0.1, kPrefixMilli);
        else label->SetMantissa(0.1, kPrefixMicro);
        label->Redraw(DesignFlags(circuit));
    }
    displayState = static_cast<uint16_t>(kLevels - p);
    Draw(DesignFlags(circuit));
    // The light current enters the matrix through Stamp, so a moved handle needs a new step to
    // take effect.
    RequestStep(circuit);
}

void CPhotoQ::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 2) return;
    CTerminal* c = GetTerminal(0);
    CTerminal* e = GetTerminal(1);
    StampPhotoTransport(m, baseNode, c, e, baseEmitter, baseCollector);
    // The label gives the current as seen at the collector, so a hundredth of it goes into the
    // base, where the transport multiplies it up again: 2 mA on the label is 20 uA of base
    // current. With a slope of 0 the stamp is a constant source, and the minus sign turns the
    // base-to-emitter path round so that the current enters the base.
    const double light = LabelValue(ValueLabelOf(*this));
    m.Stamp(0.0, -light / kPhotoGain, 0, 0, baseNode, e->node, nullptr, e);
}

void CPhotoQ::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < 2) return;
    // The base has no terminal, so its trial voltage is fetched by node number.
    const double vb = s.At(baseNode);
    baseCollector.FindTransition(earliest, fraction, vb - NodeValue(s, GetTerminal(0)));
    baseEmitter.FindTransition(earliest, fraction, vb - NodeValue(s, GetTerminal(1)));
}

void CPhotoQ::AfterSolve() {
    CComponent::AfterSolve();
    RebaseJunctions({&baseCollector, &baseEmitter});
}

void CPhotoQ::Draw(uint32_t drawFlags) {
    // A light bar that grows from the bottom with the level.
    DrawLightBar(*this, drawFlags, displayState, 0);
}

void CPhotoQ::ResetDisplayState() {
    // The light level follows the lamp handle, not the run.
}

CPart* CPhotoQ::CreateBlockCopy() { return CopyHandleForPanel(SliderHandleOf(*this)); }

std::string& CPhotoQ::GetXmlClassName(std::string& out) { return out = "phototransistor"; }

void CPhotoQ::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] {
        WriteValueProperty(xml, "current", ValueLabelOf(*this), 0);
        if (CToggle* lamp = SliderHandleOf(*this)) WriteNumberPropertyOf(xml, "level", kLampHighest - lamp->state);
        WriteNumberPropertyOf(xml, "current-dark", kDarkCurrent);
        WriteNumberPropertyOf(xml, "current-min", kMinimumCurrent);
    });
}

// --- CIsolator ---

CIsolator::CIsolator() {
    ApplyClassTraits(*this, {"CIsolator", 0xF, false, kRatingsIsolator});
    glow_ = CPictureLibrary::Instance().FindSet(kGlowSet);
    StartJunction(led, kLedKnee);
    StartJunction(baseCollector, kJunctionKnee);
    StartJunction(baseEmitter, kJunctionKnee);
}

void CIsolator::LoadRatings(int stringId) {
    CComponent::LoadRatings(stringId);
    const std::string text = LoadStringResource(stringId);
    ParseRating(text, "Vled", vledRating);
    ParseRating(text, "Vce", vceRating);
}

void CIsolator::CountInternalNodes(uint16_t* counter) {
    baseNode = *counter;
    *counter = static_cast<uint16_t>(*counter + 1);
}

// The LED's side and the transistor's side share no conductance. The coupling reads the LED's
// voltage but puts current only on the output side, so nothing acts back on anode and cathode.
void CIsolator::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 4) return;
    CTerminal* c = GetTerminal(0);
    CTerminal* a = GetTerminal(1);
    CTerminal* k = GetTerminal(2);
    CTerminal* e = GetTerminal(3);
    m.AddBranch(led.m_slope, led.m_intercept, a, k, a, k);
    StampPhotoTransport(m, baseNode, c, e, baseEmitter, baseCollector);
    // Repeats the LED's own slope and intercept, scaled, so the base drive follows the LED current
    // on whichever segment it is. An LED current of 10 mA puts 0.12 mA into the base, which the
    // gain of 100 makes 12 mA at the collector while the base-collector junction is off.
    m.Stamp(-kCoupling * led.m_slope, -kCoupling * led.m_intercept, a->node, k->node, baseNode, e->node, nullptr, e);
}

void CIsolator::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < 4) return;
    const double vb = s.At(baseNode);
    led.FindTransition(earliest, fraction, NodeValue(s, GetTerminal(1)) - NodeValue(s, GetTerminal(2)));
    baseEmitter.FindTransition(earliest, fraction, vb - NodeValue(s, GetTerminal(3)));
    baseCollector.FindTransition(earliest, fraction, vb - NodeValue(s, GetTerminal(0)));
}

// Evaluates the LED's model at the terminals' voltage difference; a part with fewer than four
// terminals gives 0.
double CIsolator::GetLedCurrent() const {
    if (GetTerminalCount() < 4) return 0.0;
    return led.Evaluate(TerminalDifference(GetTerminal(1), GetTerminal(2)));
}

void CIsolator::AfterSolve() {
    if (GetTerminalCount() >= 4 && !Indestructible(*this)) {
        CheckLimit(*this, GetTerminal(0)->Value() - GetTerminal(3)->Value(), vceRating, kMsgCollectorEmitter);
        // Cathode minus anode, so only a reverse voltage counts here, while the collector-emitter
        // check above takes either sign.
        const double reverse = GetTerminal(2)->Value() - GetTerminal(1)->Value();
        if (!IsDestroyed() && reverse > vledRating) Destroy(reverse, vledRating, kMsgPeakReverseVoltage, 'V');
    }
    CComponent::AfterSolve();
    RebaseJunctions({&led, &baseCollector, &baseEmitter});
    // Comes after the rebase, so the brightness is worked out from the LED model as it stands for
    // the accepted step. A destroyed part gets no new brightness.
    if (!IsDestroyed()) ShowBrightness(*this, LedBrightness(GetLedCurrent()));
}

void CIsolator::Draw(uint32_t drawFlags) {
    if (CVisual* v = GetVisual()) v->BlitOriented(bounds.left, bounds.top, 0, IsDestroyed() ? 1 : 0, orientation);
    if ((drawFlags & kAnimation) && glow_ && displayState < glow_->GetFrameCount()) {
        // The glow is placed by its top left corner, so orientations 2 and 3 measure it back from
        // the far edge: with a right edge at 60, orientation 2 puts it at 36.
        const int x = orientation == 2 ? bounds.right - kGlowSize : bounds.left;
        const int y = orientation == 3 ? bounds.bottom - kGlowSize : bounds.top;
        glow_->BlitTransparent(x, y, displayState, 0, orientation);
    }
    if (IsSelected()) DrawSelectionFrame(drawFlags);
}

std::string& CIsolator::GetXmlClassName(std::string& out) { return out = "optoisolator"; }

void CIsolator::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] {
        WriteNumberPropertyOf(xml, "vf", led.m_knee);
        WriteNumberPropertyOf(xml, "max-vce", vceRating);
        WriteNumberPropertyOf(xml, "max-vled", vledRating);
    });
}
