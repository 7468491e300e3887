/*
 * Puts a force, a torque or a hanging weight on one mechanical terminal so that it is solved
 * together with the rest of the circuit. Stamp adds the load and its switching models to the
 * matrix, FindNextEvent tests those models against a solution, and AfterSolve readies them for the
 * next step. Stamp and FindNextEvent have to agree on when a part is active and on which way its
 * one-sided model faces. The pulley also carries a stop and a mass, which is prepared before
 * stamping and updated after the solve.
 */
#include "components/mechanical/loads.h"

#include <algorithm>
#include <cstdint>
#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/mechanical_handles.h"
#include "components/mechanical/mechanical_conventions.h"
#include "components/mechanical/rotating.h"
#include "core/circuit.h"
#include "core/context.h"
#include "graphics/primitives.h"
#include "graphics/visual/visual.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "text/value_label.h"

IMPLEMENT_SERIAL(CForce, CMechComp, 4)
IMPLEMENT_SERIAL(CTorque, CMechComp, 4)
IMPLEMENT_SERIAL(CPulley, CMechComp, 4)

namespace {
constexpr int kElementKindSource = 5;
constexpr double kForceKnee = 1000.0;
constexpr double kTorqueKnee = 1e12;
constexpr uint16_t kRangeDefault = 5;
constexpr uint16_t kRangeTorque = 9;
constexpr int kForceCommand = 33902;
constexpr int kTorqueCommand = 33905;
constexpr int kPulleyCommand = 33923;

// A missing circuit and a zero, negative or non-finite rate all come out as 0.0, so callers meet a
// single value for "no usable rate".
double Rate(const CCircuit* c) { return c && c->sampleRate > 0.0 && std::isfinite(c->sampleRate) ? c->sampleRate : 0.0; }

// One NaN or infinity in the matrix can spread to the other unknowns, so such a value is stamped
// as 0.
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }
}  // namespace

// --- CLoadPart ---

CLoadPart::CLoadPart() { StartModel(kForceKnee); }

// Knee and input are in place before SwitchState runs, and the counter is cleared last so that
// this first switch does not count towards the coming step.
void CLoadPart::StartModel(double knee) {
    model.Init();
    model.m_knee = knee;
    model.m_input = 0.0;
    model.SwitchState();
    model.m_switchCount = 0;
}

int CLoadPart::GetElementKind() { return kElementKindSource; }

bool CLoadPart::IsJoined() const {
    const CTerminal* t = GetTerminal(0);
    return t && t->IsConnected();
}

double CLoadPart::TerminalValue(const NodeSolution& s) const {
    const CTerminal* t = GetTerminal(0);
    return t ? s.At(t->node) : 0.0;
}

// Swapping both terminal pairs makes the model see minus the terminal's value: at 2 m a reversed
// branch works at -2. FindNextEvent has to give FindTransition the value with the same sign, or
// the switch would be sought on the wrong side.
void CLoadPart::StampModel(CMatrix& m, bool reversed) {
    CTerminal* t = GetTerminal(0);
    if (!t) return;
    TerminalRef ground = GroundTerminal();
    const double G = Finite(model.m_slope), I = Finite(model.m_intercept);
    if (reversed) m.AddBranch(G, I, ground, t, ground, t);
    else m.AddBranch(G, I, t, ground, t, ground);
}

void CLoadPart::AfterSolve() {
    CMechComp::AfterSolve();
    model.BeginStep();
    // The count covers a single step, so it starts again here.
    model.m_switchCount = 0;
    MarkRecordingChanged(circuit);
}

// --- CForce ---

CForce::CForce() {
    ApplyClassTraits(*this, {"CForce", 0x1, false, 0});
    StartModel(kForceKnee);
}

// The 24 by 24 box moves by (-12, -12) once the terminal is in place, which centres the part on
// the origin. AddMechTerminal only adds and counts the child, so the terminal array is rebuilt
// afterwards.
void CForce::CreateDefaultChildren() {
    bounds = CRect(0, 0, 24, 24);
    AddMechTerminal(1, kWireLinear, 24, 12, 24, 0, 0, 0, 0, 0);
    Offset(CSize(-12, -12));
    RebuildTerminalArray();
    AddValueLabel(*this, {1.0, 1.0, ' ', kUnitNewtons, kPlaceAbove, kRangeDefault});
    AddChild(new CDirectionKey(-44, -11, this));
}

void CForce::SetControlState(CPart*, int state) {
    // A state outside 0 to 3 switches the force off instead of being stored.
    direction = static_cast<int16_t>(state >= 0 && state <= 3 ? state : 0);
    RequestStep(circuit);
}

// A negative source pushes towards larger positions: with 5 N on the label, direction 1 stamps -5
// and direction 3 stamps 5. While the force is off, the one-sided model is left out too.
void CForce::Stamp(CMatrix& m) {
    if (!IsJoined() || !IsOn()) return;
    CTerminal* t = GetTerminal(0);
    const double F = Finite(LabelValue(ValueLabelOf(*this)));
    const bool up = direction == 1;
    StampToReference(m, 0.0, up ? -F : F, t);
    StampModel(m, !up);
}

// Has the same guard as Stamp, so a model that is not in the matrix proposes no event. The value
// is negated for direction 3, where Stamp reverses the model.
void CForce::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (!IsJoined() || !IsOn()) return;
    const double x = TerminalValue(s);
    model.FindTransition(earliest, fraction, direction == 1 ? x : -x);
}

void CForce::Draw(uint32_t flags) {
    auto* t = MechTerminal(0);
    if (t) t->SetOwnerSelected(selected);
    const bool destroyed = IsDestroyed();
    if (CVisual* body = GetVisual()) body->BlitTransparent(bounds.left, bounds.top, 0, destroyed ? 1 : 0, 0);
    if (t) t->DrawLinkage(flags, destroyed, 0.0);
    if (IsSelected()) DrawSelectionFrame(flags);
}

int CForce::GetToolButtons(int, int) { return kForceCommand; }

void CLoadPart::SerializeDirection(CArchive& ar, int16_t& direction, int highest) {
    CMechComp::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<uint16_t>(direction);
        return;
    }
    // The word is read unsigned, so a stored -1 comes back as 65535 and turns into 0 like anything
    // else above `highest`.
    uint16_t d = 0;
    ar >> d;
    direction = static_cast<int16_t>(d <= highest ? d : 0);
}

void CForce::Serialize(CArchive& ar) { SerializeDirection(ar, direction, 3); }

// --- CTorque ---

CTorque::CTorque() {
    ApplyClassTraits(*this, {"CTorque", 0x1, false, 0});
    propertyPageId = kPageVelSource;
    // The base constructor has already started the model with the force knee; this start replaces
    // it.
    StartModel(kTorqueKnee);
}

int CTorque::AttachToCircuit(CCircuit* design) {
    const int answer = CMechComp::AttachToCircuit(design);
    // Body and label are built on the first attach only. A part that already has terminals keeps
    // its direction and layout.
    if (GetTerminalCount() > 0) return answer;
    direction = 0;
    LayOutShaftBody(*this);
    AddValueLabel(*this, {0.1, 1.0, ' ', kUnitNewtonMetres, kPlaceLeft, kRangeTorque});
    return answer;
}

// Left empty because AttachToCircuit lays out the shaft and adds the label.
void CTorque::CreateDefaultChildren() {}

// Signs work as in CForce::Stamp: 0.1 N m clockwise stamps 0.1 and drives the angle down,
// anticlockwise stamps -0.1. Clockwise also reverses the model, hence the -x in FindNextEvent.
void CTorque::Stamp(CMatrix& m) {
    if (!IsJoined()) return;
    const double T = Finite(LabelValue(ValueLabelOf(*this)));
    const bool clockwise = direction == 0;
    StampToReference(m, 0.0, clockwise ? T : -T, GetTerminal(0));
    StampModel(m, clockwise);
}

void CTorque::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (!IsJoined()) return;
    const double x = TerminalValue(s);
    model.FindTransition(earliest, fraction, direction == 0 ? -x : x);
}

void CTorque::AfterSolve() {
    CLoadPart::AfterSolve();
    Draw(DesignFlags(circuit));
}

void CTorque::Draw(uint32_t flags) {
    auto* t = MechTerminal(0);
    if (t) t->SetOwnerSelected(selected);
    const bool destroyed = IsDestroyed();
    // Frame 0 is the picture outside animation; 1 and 2 are the clockwise and anticlockwise ones.
    const int frame = (flags & kAnimation) ? (direction == 1 ? 2 : 1) : 0;
    if (CVisual* body = GetVisual()) body->BlitTransparent(bounds.left, bounds.top, frame, destroyed ? 1 : 0, 0);
    DrawPaletteLine(bounds.left + 24, bounds.top, bounds.left + 19, bounds.top + 5, destroyed);
    if (t) t->DrawLinkage(flags, destroyed, 0.0);
    if (IsSelected()) DrawSelectionFrame(flags);
}

void CTorque::InitPropertyPage(PropertyPageHost* page) {
    FillDirectionPage(page, direction == 1 ? 1 : 0, kIdsTorqueCaption);
    CMechComp::InitPropertyPage(page);
}

void CTorque::DoPropertyExchange(PropertyExchange& dx) {
    int choice = direction;
    dx.ExchangeInt(kIdDirectionCombo, choice);
    if (dx.IsSaving()) direction = static_cast<int16_t>(choice == 1 ? 1 : 0);
    CMechComp::DoPropertyExchange(dx);
}

int CTorque::GetToolButtons(int, int) { return kTorqueCommand; }

void CTorque::Serialize(CArchive& ar) {
    SerializeDirection(ar, direction, 1);
    if (ar.IsStoring()) return;
    // A loaded label gets the torque range whatever range it was stored with.
    if (CValue* label = ValueLabelOf(*this)) label->number.SetRangeKind(kRangeTorque);
}

// --- CPulley ---

CPulley::CPulley() {
    StartModel(kForceKnee);
    load.SetMass(1.0);
    CPulley::ResetState();
}

void CPulley::CreateDefaultChildren() {
    bounds = CRect(0, 0, 25, kMinimumHeight);
    AddMechTerminal(3, kWireLinear, 0, 4, 8, 0, 0, 0, 0, 0);
    Offset(CSize(-12, -4));
    RebuildTerminalArray();
    AddChild(new CResize(20, 191, 12, 4, this, 1, 0));
    AddChild(new CResize(1, 191, 12, 4, this, 1, 0));
    AddValueLabel(*this, {1000.0, 1.0, 'k', kUnitGrams, kPlaceLeft, kRangeDefault});
}

// Counts only the CResize children, in list order, and gives nullptr past the last one, which
// callers test for.
CResize* CPulley::Handle(int index) const {
    int k = 0;
    for (CPart* c = firstChild; c; c = c->next)
        if (auto* r = KindOf<CResize>(c))
            if (k++ == index) return r;
    return nullptr;
}

// 500 g at 9.81 gives 4.905 N. Without a circuit 9.81 is used; a gravity or label value that is
// not finite gives no weight.
double CPulley::Weight() {
    const double g = circuit ? Finite(circuit->gravity) : 9.81;
    return g * Finite(LabelValue(ValueLabelOf(*this))) / 1000.0;
}

void CPulley::ResetState() {
    CMechComp::ResetState();
    trapezoidal = 0;
    stop.SetPositionAndSide(0.0, 0);
    load.Init();
    ResetDisplayState();
}

void CPulley::ResetDisplayState() {
    load.Rebase();
    stop.ApplyShift();
}

// The mass is read from the label at each step, so an edited value counts from the next one; 250 g
// becomes 0.25 kg. It has to be set before Prepare, as Stamp then reads the mass's conductance and
// source.
void CPulley::PrepareStep() {
    const double m = LabelValue(ValueLabelOf(*this)) / 1000.0;
    load.SetMass(std::isfinite(m) ? m : 0.0);
    load.Prepare(Rate(circuit), trapezoidal);
}

// The weight is stamped negative and so pulls towards larger positions, the direction in which
// LoadDepth lowers the load. The mass adds its inertia and the stop its own branch on the same
// terminal.
void CPulley::Stamp(CMatrix& m) {
    if (!IsJoined()) return;
    CTerminal* t = GetTerminal(0);
    StampToReference(m, 0.0, -Weight(), t);
    StampModel(m, false);
    StampToReference(m, load.GetConductance(), load.GetSource(), t);
    StampToReference(m, stop.GetG(), stop.GetI(), t);
}

void CPulley::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (!IsJoined()) return;
    const double x = TerminalValue(s);
    stop.FindTransition(earliest, fraction, x);
    model.FindTransition(earliest, fraction, x);
}

// The mass has to accept the solved position before the drawing, since LoadDepth reads it from
// there. Rate and flag must match those given to Prepare. DrawBody leaves out the selection frame
// that Draw adds.
void CPulley::AfterSolve() {
    CLoadPart::AfterSolve();
    CTerminal* t = GetTerminal(0);
    const double x = t ? t->Value() : 0.0;
    load.Accept(x, Rate(circuit), trapezoidal);
    stop.SetPendingShift(x);
    DrawBody(DesignFlags(circuit));
}

// Only vertical movement counts. With a height of 200, a drag of -10 would leave 190, so the
// bottom stops at 196, `change` is -4 and the answer is 0. The sums use 64 bits because
// coordinates far apart could overflow an int.
int CPulley::CheckResize(CCircuit*, int, int fromY, int, int toY, int) {
    const int64_t delta = int64_t{toY} - fromY;
    if (delta == 0) return 1;
    int answer = 1;
    int64_t bottom = int64_t{bounds.bottom} + delta;
    if (bottom < int64_t{bounds.top} + kMinimumHeight) {
        bottom = int64_t{bounds.top} + kMinimumHeight;
        answer = 0;
    }
    const int change = static_cast<int>(bottom - bounds.bottom);
    bounds.bottom = static_cast<int>(bottom);
    if (CValue* label = ValueLabelOf(*this)) label->Offset(CSize(0, change / 2));
    for (int k = 0; k < 2; ++k)
        if (CResize* r = Handle(k)) {
            r->MoveOffset(0, change);
            // The dragged handle follows the pointer itself.
            if (!r->state || answer == 0) r->Reposition();
        }
    // Tells the following Drop to leave the load where it hangs.
    resized = 1;
    return answer;
}

void CPulley::Drop(CCircuit* design) {
    if (!resized) {
        // Moved: the load goes back to the top, at rest.
        load.offset = 0.0;
        load.x = 0.0;
        load.p = 0.0;
        stop.SetOffset(0.0);
        load.Rebase();
        stop.ApplyShift();
    }
    // The flag serves one Drop; if it stayed set, the next plain move would not put the load back
    // at the top.
    resized = 0;
    CMechComp::Drop(design);
}

int CPulley::LoadDepth(uint32_t flags, bool& shown) {
    // A position that is not a number draws the load at rest; one far off
    // is clamped before it becomes drawing units.
    double position = load.GetPosition();
    if (!std::isfinite(position)) position = 0.0;
    const int height = bounds.Height();
    int d = 17;
    // Depth 17 is the rest position, so 50 units of travel give 67, and a negative position still
    // draws at 17. std::clamp needs a lower bound no higher than the upper one, which the minimum
    // height of 196 provides.
    if (flags & kAnimation) d = static_cast<int>(std::clamp<int64_t>(int64_t{MetresToUnits(position)} + 17, 17, height));
    shown = position < height / kUnitsPerMetre;
    // Past its end the rope is drawn to one unit short of the part's height, without the load.
    if (!shown) d = height - 1;
    return d;
}

void CPulley::DrawBody(uint32_t flags) {
    const bool destroyed = IsDestroyed();
    const int recolour = destroyed ? 1 : 0;
    const int x = bounds.left, y = bounds.top;
    if (CVisual* wheel = MechanicalPictures(kPulleySet)) wheel->BlitTransparent(x + 4, y + 4, 0, recolour, 0);
    bool shown = false;
    // One depth serves both the rope and the load, so the load's top meets the rope's end.
    const int d = LoadDepth(flags, shown);
    DrawPaletteLine(x + 12, y + 8, x + 12, y + d, destroyed);
    if (shown)
        if (CVisual* weight = MechanicalPictures(kPulleyLoadSet)) weight->BlitTransparent(x + 5, y + d, 0, recolour, 0);
    for (int k = 0; k < 2; ++k)
        if (CResize* r = Handle(k)) r->DrawHandle(flags);
    if (auto* t = MechTerminal(0)) {
        t->SetOwnerSelected(selected);
        t->DrawLinkage(flags, destroyed, 0.0);
    }
}

void CPulley::Draw(uint32_t flags) {
    DrawBody(flags);
    if (IsSelected()) DrawSelectionFrame(flags);
}

int CPulley::GetToolButtons(int, int) { return kPulleyCommand; }

void CPulley::Serialize(CArchive& ar) {
    CMechComp::Serialize(ar);
    load.Serialize(ar);
    stop.Serialize(ar);
    if (ar.IsLoading()) {
        for (int k = 0; k < 2; ++k)
            if (CResize* r = Handle(k)) r->Reposition();
        // Counts as a resize, so that the first Drop after loading keeps the stored position of
        // the load.
        resized = 1;
    }
}
