/*
 * Couples electrical circuits to moving parts: a motor and a generator on a rotating shaft, a
 * solenoid that pulls a plunger, and a switch closed by a moved actuator. Stamp puts a part's
 * electrical and mechanical equations into one matrix, so voltages and displacements are solved
 * together. The model values it stamps are prepared beforehand in PrepareStep where a part has
 * one; afterwards AfterSolve takes the solved values into the models, updates the shown state and
 * draws. In the solenoid and the switch the solved position counts from the last
 * ResetDisplayState, which folds it into the stored offsets. Panel copies of motors and solenoids
 * have no terminals and show what their original hands them.
 */
#include "components/mechanical/electromech.h"

#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "components/mechanical/mechanical_conventions.h"
#include "core/circuit.h"
#include "core/context.h"
#include "graphics/primitives.h"
#include "graphics/visual/visual.h"
#include "platform/engineering_format.h"
#include "platform/string_table.h"

IMPLEMENT_SERIAL(CMotorEM, CMechComp, 4)
IMPLEMENT_SERIAL(CGenerator, CMotorEM, 4)
IMPLEMENT_SERIAL(CSolenoid, CMechComp, 4)
IMPLEMENT_SERIAL(CMicroSwitch, CMechComp, 4)

namespace {
constexpr int kMotorCommand = 33907;
constexpr int kGeneratorCommand = 33913;
constexpr int kSolenoidCommand = 33911;
constexpr int kMicroSwitchCommand = 33912;
constexpr int kRatingsSolenoid = 200;
constexpr int kRatingsMotor = 201;
constexpr int kRatingsGenerator = 204;
constexpr int kRatingsMicroSwitch = 38;
constexpr int kIdsMetresUnit = 36531;
constexpr int kElementKindGenerator = 2;
// Terminal index of the shaft in the motor and the generator; the winding ends are 0 and 1.
constexpr int kShaft = 2;

// Gives 0 when there is no design or its rate is zero, negative or not finite. The callers pass
// that 0 on to the models, so a 0 here means "no usable step rate", not a very slow one.
double Rate(const CCircuit* c) { return c && c->sampleRate > 0.0 && std::isfinite(c->sampleRate) ? c->sampleRate : 0.0; }
// Keeps a NaN or an infinity from a single model out of the matrix, where it would spread to the
// other unknowns.
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// V0 - V1 of the two first terminals (the winding or the coil).
double Across(const CComponent& c) {
    CTerminal* a = c.GetTerminal(0);
    CTerminal* b = c.GetTerminal(1);
    return a && b ? a->Value() - b->Value() : 0.0;
}

// Asked both when saving and when loading, so the two directions agree on whether model records
// follow the base part's data. A Serialize that tests this in one direction only would shift
// everything read after it.
bool HasFileModels() { return Ctx().fileVersion > 3; }

// The part a panel copy copies: the first part on its link list.
CPart* CopiedPart(CPart& copy) {
    // Relies on MakePanelCopy linking the copy to its original before anything else is linked to
    // it.
    const std::vector<CPart*>& links = copy.GetLinks();
    return links.empty() ? nullptr : links.front();
}

// A new copy of `original` for a control block's panel: marked as a panel
// copy, pictorial when the original is, with its default children, linked
// both ways.
template <class T>
T* MakePanelCopy(T& original) {
    auto* copy = new T;
    // The copy mark and the pictorial form must be set before CreateDefaultChildren, which picks
    // the picture set from them and leaves out the terminals of a copy.
    copy->isBlockCopy = 1;
    if (original.IsPictorial()) copy->SetPictorial();
    copy->SetCircuit(original.circuit);
    copy->CreateDefaultChildren();
    original.AddLink(copy);
    copy->AddLink(&original);
    return copy;
}
}  // namespace

// --- CMotorEM ---

CMotorEM::CMotorEM() {
    friction.SetCoefficient(1.0);
    inertia.SetMass(1.0);
    SetVisual(MechanicalPictures(kMotorSet));
    SetImageVariants(33);
    LoadRatings(kRatingsMotor);
    CMotorEM::ResetState();
    shownDirection = 0;
}

void CMotorEM::SelectPictureSet() {
    if (!IsPictorial()) SetVisual(MechanicalPictures(kMotorSet));
    else SetVisual(MechanicalPictures(isBlockCopy ? kMotorPanelSet : kMotorPictorialSet));
}

// Expects the part's corner at the origin, since the positions are relative to it. All three
// layouts add the shaft first, while the other methods read it at index 2 behind the windings, so
// a new layout has to add its terminals in the same order.
void CMotorEM::LayOutTerminals() {
    if (isBlockCopy) return;
    const CSize size = bounds.Size();
    if (IsPictorial()) {
        AddMechTerminal(1, kWireRotation, size.cx, 0, 0, 0, 0, 0, 22, 0);
        AddTerminal(2, 24, size.cy, kWireElectrical, 0);
        AddTerminal(0, 24, 0, kWireElectrical, 0);
    } else if (orientation == 0) {
        AddMechTerminal(1, kWireRotation, 24, 0, 0, 0, 0, 0, 0, 0);
        AddTerminal(2, 12, 24, kWireElectrical, 0);
        AddTerminal(0, 12, 0, kWireElectrical, 0);
    } else {
        AddMechTerminal(1, kWireRotation, 24, 0, 0, 0, 0, 0, 0, 0);
        AddTerminal(1, 24, 12, kWireElectrical, 0);
        AddTerminal(3, 0, 12, kWireElectrical, 0);
    }
    RebuildTerminalArray();
}

// The picture comes first because its frame size becomes the bounds, and the pictorial layout
// places terminals from that size. Without a picture the part falls back to 24 by 24 units.
void CMotorEM::CreateDefaultChildren() {
    SelectPictureSet();
    const CVisual* v = GetVisual();
    bounds = v ? CRect(0, 0, v->GetFrameWidth(), v->GetFrameHeight()) : CRect(0, 0, 24, 24);
    LayOutTerminals();
    Offset(IsPictorial() ? CSize(-8, 4) : CSize(-12, 4));
}

// Returns 6 when the orientation is already the wanted one and 0 after a change. The part moves to
// the origin for the new layout and then back by its old corner, so the fresh terminals travel
// with it; without the first move they would end up displaced from the body.
int CMotorEM::ApplyRotation(int newOrientation, int, int, int, CFloatPoint, int, int) {
    if (newOrientation == orientation) return 6;
    Erase();
    orientation = newOrientation;
    const CSize corner(bounds.left, bounds.top);
    DeleteTerminals();
    Offset(CSize(-corner.cx, -corner.cy));
    LayOutTerminals();
    Offset(corner);
    return 0;
}

void CMotorEM::AdaptFromLegacyClass(const CRuntimeClass*) {
    // The horizontal motor of old files: its terminals keep their stored
    // order (winding, winding, shaft).
    orientation = 5;
    terminalRelBounds = CRect(0, 0, 24, 24);
}

CPart* CMotorEM::CreateBlockCopy() { return MakePanelCopy(*this); }

int CMotorEM::GetToolButtons(int, int) { return kMotorCommand; }

int CMotorEM::GetLayer() { return IsPictorial() ? 4 : 2; }

// Mass and friction coefficient are set before the two Init calls, so the models start from the
// nominal values and not from a standing motor's friction. It leaves shownDirection alone; the
// next AfterSolve sets it.
void CMotorEM::ResetState() {
    CMechComp::ResetState();
    backEmf = 0.0;
    inertia.SetMass(kRotorInertia);
    friction.SetCoefficient(kRunningFriction);
    inertia.Init();
    friction.Init();
    displayState = 0;
    ResetDisplayState();
}

void CMotorEM::ResetDisplayState() {
    inertia.Rebase();
    friction.Rebase();
}

// StampMachine reads the conductances and sources that depend on this step rate, so this has to
// run before the part is stamped.
void CMotorEM::PrepareStep() {
    const double r = Rate(circuit);
    inertia.Prepare(r, 0);
    friction.Prepare(r, 0);
}

// Works in angles: the shaft node's value is its angle, and friction torque is Gf * angle + If.
// Dividing that torque by b gives the speed, and ke turns the speed into the back EMF. Nothing is
// stamped if a terminal is missing.
void CMotorEM::StampMachine(CMatrix& m) {
    CTerminal* t0 = GetTerminal(0);
    CTerminal* t1 = GetTerminal(1);
    CTerminal* s = GetTerminal(kShaft);
    if (!t0 || !t1 || !s) return;
    const TerminalRef ref = GroundTerminal();
    // b is one of two positive constants, or 1 from a damaged file.
    const double b = friction.GetCoefficient() > 0.0 ? friction.GetCoefficient() : kRunningFriction;
    const double Gf = Finite(friction.GetConductance()), If = Finite(friction.GetSource());
    const double Gm = Finite(inertia.GetConductance()), Im = Finite(inertia.GetSource());
    const double Gw = kWindingConductance, ke = kBackEmfFactor, kt = kTorqueFactor;
    // Turns friction torque into winding current: torque / b is speed, times ke is voltage, times
    // Gw is current.
    const double c = ke * Gw / b;
    m.AddConductance(Gw, t0, t1);
    // The back EMF's share of the winding current, controlled by the shaft angle. The next two
    // calls stamp kt times the whole winding current as torque: the part that follows the angle as
    // a conductance on the shaft, the part that follows the winding voltage as a coupling, and the
    // constant c * kt * If once.
    m.AddBranch(c * Gf, c * If, s, ref, t0, t1);
    m.AddConductance(c * kt * Gf, s, ref);
    m.AddBranch(kt * Gw, c * kt * If, t0, t1, s, ref);
    m.AddBranch(Gf, If, s, ref, s, ref);
    m.AddBranch(Gm, Im, s, ref, s, ref);
}

void CMotorEM::Stamp(CMatrix& m) { StampMachine(m); }

// Takes the solved angle into both models, then derives the back EMF from the friction torque. It
// must see the coefficient the step was solved with, since the speed is that torque divided by it.
void CMotorEM::AcceptShaft(double a, double r) {
    inertia.Accept(a, r, 0);
    friction.Accept(a);
    const double b = friction.GetCoefficient();
    backEmf = b > 0.0 ? Finite(-friction.F * kBackEmfFactor / b) : 0.0;
}

// Above the speed limit the frame no longer follows the angle but jumps by 6 of 16 per step, or by
// 10, which is 6 back, for the other direction. Otherwise frames count down as the angle grows: a
// reduced angle of 1.6 gives 1.6 * 16 / 6.283 = 4.07, so k = 4 and frame 12.
int CMotorEM::RotorFrame(int previous, double angle, double w, double r) {
    const double fast = r * kFastFactor;
    if (w > fast) return (previous + 6) % 16;
    if (w < -fast) return (previous + 10) % 16;
    const double f = ReduceAngle(angle + kFramePhase, kTwoPi);
    const int k = static_cast<int>(std::floor(f * 16.0 / kTwoPi));
    // Sector 0 maps to frame 0, since 16 - 0 would be past the last frame; a k of 16 from rounding
    // at the full turn ends there too.
    return k <= 0 || k > 15 ? 0 : 16 - k;
}

void CMotorEM::AfterSolve() {
    CMechComp::AfterSolve();
    if (IsDestroyed()) return;
    CTerminal* s = GetTerminal(kShaft);
    const double r = Rate(circuit);
    AcceptShaft(s ? s->Value() : 0.0, r);
    // A motor standing still without supply holds its shaft; it runs free
    // again from the step after the supply passes the threshold.
    const bool driven = std::fabs(Across(*this)) > kSwitchVoltage || 2.0 * std::fabs(backEmf) > kSwitchVoltage;
    // Set only after AcceptShaft, which still needs the old coefficient. Because twice the back
    // EMF counts as well as the supply, a motor that coasts without supply stays free until it has
    // slowed down enough.
    friction.SetCoefficient(driven ? kRunningFriction : kStandingFriction);
    displayState = static_cast<uint16_t>(RotorFrame(displayState, inertia.GetPosition(), inertia.GetVelocity(), r));
    auto* shaft = dynamic_cast<CMechTerm*>(s);
    shownDirection = shaft ? shaft->GetRotationDirection() : 0;
    const uint32_t flags = DesignFlags(circuit);
    Draw(flags);
    // The panel copies get the frame and direction from here and are redrawn at once; links to
    // other kinds of parts fail the cast and are skipped.
    for (CPart* p : GetLinks())
        if (auto* copy = dynamic_cast<CMotorEM*>(p)) {
            copy->displayState = displayState;
            copy->shownDirection = shownDirection;
            copy->Draw(flags);
        }
    MarkRecordingChanged(circuit);
}

// The sum of the quantities GetProbeValue answers: 0x1 + 0x2 + 0x20 + 0x40 + 0x80 = 0xE3. A new
// case there needs its bit here.
uint32_t CMotorEM::GetProbeQuantities(int, int) { return 0xE3; }

double CMotorEM::GetProbeValue(uint32_t quantity, int, int) {
    switch (quantity) {
        case 0x1: return Across(*this);
        case 0x2: return GetTerminal(0) ? GetTerminal(0)->Current() : 0.0;
        case 0x20: return inertia.GetPosition();
        case 0x40: return inertia.GetVelocity();
        case 0x80: return inertia.GetAcceleration();
        default: return 0.0;
    }
}

bool CMotorEM::AcceptsProbeAt(int, int) { return true; }
bool CMotorEM::HasInfoAt(int, int) { return true; }

int CMotorEM::Describe(std::string& text, int stringId, CCircuit* design, int x, int y) {
    // A copy is given only a frame and a direction, not the motion, so its original answers for
    // it. Without an original the text stays as it was and the result is 0.
    if (isBlockCopy) {
        CPart* original = CopiedPart(*this);
        return original ? original->Describe(text, stringId, design, x, y) : 0;
    }
    const double w = inertia.GetVelocity();
    text = FormatMechSpeed(w, kWireRotation, design) + ", " +
           FormatMechPosition(inertia.GetPosition(), kWireRotation, design);
    return GetMotionCode(w, kWireRotation);
}

void CMotorEM::Draw(uint32_t flags) {
    const bool destroyed = IsDestroyed();
    const bool pictorialForm = IsPictorial();
    const int x = bounds.left, y = bounds.top;
    if (CVisual* body = GetVisual()) body->BlitOriented(x, y, 0, destroyed ? 1 : 0, pictorialForm ? 0 : orientation);
    if (pictorialForm) {
        if (CVisual* rotor = MechanicalPictures(kMotorPictorialRotorSet))
            rotor->BlitTransparent(x + 8, y + 40, displayState % 16, destroyed ? 1 : 0, 0);
    } else if (CVisual* rotor = MechanicalPictures(kMotorRotorSet)) {
        // The symbol's rotor rests at frame 0 while animation is off or the motor is destroyed.
        const int frame = (flags & kAnimation) && !destroyed ? displayState % 16 : 0;
        rotor->BlitTransparent(x + 6, y + 7, frame, 0, 0);
    }
    // A panel copy has no shaft terminal, so it gets neither the shaft line nor the linkage.
    if (!isBlockCopy) {
        if (pictorialForm) DrawPaletteLine(x + 78, y + 14, x + 92, y, destroyed);
        else DrawPaletteLine(x + 20, y + 4, x + 24, y, destroyed);
        if (auto* shaft = MechTerminal(kShaft)) shaft->DrawLinkage(flags, destroyed, 0.0);
    }
    if (CVisual* arrow = MechanicalPictures(kMotorDirectionSet))
        arrow->BlitTransparent(x, y + (pictorialForm ? 22 : 0), shownDirection >= 0 && shownDirection <= 2 ? shownDirection : 0,
                               0, 0);
    if (IsSelected()) DrawSelectionFrame(flags);
}

std::string& CMotorEM::GetXmlClassName(std::string& out) { return out = XmlClassNameFor(*this, "motor", true); }

void CMotorEM::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

void CMotorEM::Serialize(CArchive& ar) {
    CMechComp::Serialize(ar);
    if (ar.IsStoring()) {
        if (HasFileModels()) {
            inertia.Serialize(ar);
            friction.Serialize(ar);
        }
        return;
    }
    if (HasFileModels()) {
        inertia.Serialize(ar);
        friction.Serialize(ar);
        // A damaged file may hold values that are not finite; they become 0 here, before a step
        // can carry them into the matrix.
        for (double* v : {&inertia.x, &inertia.p, &inertia.offset, &friction.x, &friction.offset})
            if (!std::isfinite(*v)) *v = 0.0;
    } else {
        ResetState();
    }
    // The picture depends on the pictorial form and the copy mark, so it is chosen again once the
    // stored part has been read.
    SelectPictureSet();
}

// --- CGenerator ---

CGenerator::CGenerator() {
    SetVisual(MechanicalPictures(kGeneratorSet));
    SetImageVariants(1);
    LoadRatings(kRatingsGenerator);
    CMotorEM::ResetState();
}

// Empty on purpose: the inherited loading and child creation call it, and the motor's version
// would replace the generator picture set in the constructor.
void CGenerator::SelectPictureSet() {}

void CGenerator::LayOutTerminals() {
    AddMechTerminal(2, kWireRotation, 0, 24, 11, 13, 0, 0, 0, 1);
    AddTerminal(2, 12, 24, kWireElectrical, 0);
    AddTerminal(0, 12, 0, kWireElectrical, 0);
    RebuildTerminalArray();
}

void CGenerator::CreateDefaultChildren() {
    bounds = CRect(0, 0, 24, 24);
    LayOutTerminals();
    Offset(CSize(-12, 4));
}

// The inherited version would build a CMotorEM from a generator, so this one returns null and
// makes no copy.
CPart* CGenerator::CreateBlockCopy() { return nullptr; }

int CGenerator::GetToolButtons(int, int) { return kGeneratorCommand; }

int CGenerator::GetElementKind() { return kElementKindGenerator; }

void CGenerator::Stamp(CMatrix& m) {
    StampMachine(m);
    // Ties one winding end weakly to ground. A circuit fed by the generator alone may have no
    // other path to ground, and its node voltages would then be undetermined.
    if (CTerminal* t1 = GetTerminal(1)) m.AddConductance(kLeak, t1, GroundTerminal());
}

// Takes the same path as the motor but leaves the friction coefficient alone, so an unloaded shaft
// is not held when the voltage is low.
void CGenerator::AfterSolve() {
    CMechComp::AfterSolve();
    if (IsDestroyed()) return;
    CTerminal* s = GetTerminal(kShaft);
    const double a = s ? s->Value() : 0.0;
    AcceptShaft(a, Rate(circuit));
    displayState = static_cast<uint16_t>(RotorFrame(displayState, a, inertia.GetVelocity(), Rate(circuit)));
    Draw(DesignFlags(circuit));
    MarkRecordingChanged(circuit);
}

void CGenerator::Draw(uint32_t flags) {
    const bool destroyed = IsDestroyed();
    if (CVisual* body = GetVisual()) body->BlitOriented(bounds.left, bounds.top, 0, destroyed ? 1 : 0, 0);
    if (auto* shaft = MechTerminal(kShaft)) shaft->DrawLinkage(flags, destroyed, 0.0);
    if (IsSelected()) DrawSelectionFrame(flags);
}

std::string& CGenerator::GetXmlClassName(std::string& out) { return out = "generator"; }

// --- CSolenoid ---

CSolenoid::CSolenoid() {
    SetVisual(MechanicalPictures(kSolenoidSet));
    SetImageVariants(1);
    LoadRatings(kRatingsSolenoid);
    CSolenoid::ResetState();
}

// A panel copy gets only its picture and bounds. For the part itself the plunger is added first,
// yet the other methods read it at index 2 and the coil ends at 0 and 1.
void CSolenoid::CreateDefaultChildren() {
    if (isBlockCopy) {
        SetVisual(MechanicalPictures(kSolenoidPanelSet));
        bounds = CRect(0, 0, 75, 24);
        return;
    }
    bounds = CRect(0, 0, 100, 24);
    AddMechTerminal(1, kWireLinear, 100, 12, 73, 0, 1, 0, 0, 0);
    AddTerminal(2, 24, 24, kWireElectrical, 0);
    AddTerminal(0, 24, 0, kWireElectrical, 0);
    Offset(CSize(-24, 4));
    RebuildTerminalArray();
}

void CSolenoid::ResetState() {
    CMechComp::ResetState();
    // A part replaced after an explosion starts from its nominal limits:
    // shifts folded in before count no more.
    for (CStop* stop : {&pullInStop, &restStop}) {
        stop->SetOffset(0.0);
        stop->SetPendingShift(0.0);
    }
    // The two stops face opposite sides and limit the plunger's travel to the stretch between
    // kPullIn and 0.
    pullInStop.SetPositionAndSide(kPullIn, 0);
    restStop.SetPositionAndSide(0.0, 1);
    spring.Init(kSpringEnd, 0.0, kSpringStiffness);
    coil.Reset();
    pullForce_ = 0.0;
    ResetDisplayState();
}

// Folds the last step's displacement into the stops and the spring, so that the next solved
// position counts from the new place.
void CSolenoid::ResetDisplayState() {
    pullInStop.ApplyShift();
    restStop.ApplyShift();
    spring.Commit();
}

void CSolenoid::PrepareStep() { coil.Prepare(kCoilInductance, Rate(circuit), false); }

void CSolenoid::Stamp(CMatrix& m) {
    CTerminal* t0 = GetTerminal(0);
    CTerminal* t1 = GetTerminal(1);
    CTerminal* t2 = GetTerminal(2);
    if (!t0 || !t1 || !t2) return;
    const double G = Finite(coil.GetConductance()), I = Finite(coil.GetSourceCurrent());
    // The leak keeps a conductance between the coil ends even when the coil's own G is 0.
    m.AddBranch(G + kCoilLeak, I, t0, t1, t0, t1);
    // The pull of the coil current with the voltage of the last step.
    const double i = G * Across(*this) + I;
    // The force follows the size of the current, so either polarity pulls the same way. Using the
    // last voltage makes it a plain source in the matrix, at the price of lagging one step behind
    // the current.
    pullForce_ = Finite(kForcePerAmpere * std::fabs(i));
    StampToReference(m, 0.0, pullForce_, t2);
    StampToReference(m, pullInStop.GetG(), pullInStop.GetI(), t2);
    StampToReference(m, restStop.GetG(), restStop.GetI(), t2);
    StampToReference(m, spring.GetStiffnessAgain(), spring.GetStaticForce(), t2);
}

// Offers the coil and both stops the same solution, and each may move the earliest event forward.
// The values come from the solution passed in, not from the terminals.
void CSolenoid::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    CTerminal* t0 = GetTerminal(0);
    CTerminal* t1 = GetTerminal(1);
    CTerminal* t2 = GetTerminal(2);
    if (!t0 || !t1 || !t2) return;
    coil.FindTransition(earliest, fraction, s.At(t0->node) - s.At(t1->node));
    const double x = s.At(t2->node);
    pullInStop.FindTransition(earliest, fraction, x);
    restStop.FindTransition(earliest, fraction, x);
}

// A destroyed solenoid still marks the recording as changed but leaves its models and picture
// alone. The displacement is only noted as pending here; ResetDisplayState makes it permanent.
void CSolenoid::AfterSolve() {
    CMechComp::AfterSolve();
    MarkRecordingChanged(circuit);
    if (IsDestroyed()) return;
    coil.Accept(Across(*this));
    CTerminal* t2 = GetTerminal(2);
    const double x = t2 ? t2->Value() : 0.0;
    pullInStop.SetPendingShift(x);
    restStop.SetPendingShift(x);
    spring.SetMoves(0.0, x);
    const uint32_t flags = DesignFlags(circuit);
    Draw(flags);
    // Draw takes the plunger position from the spring, so a copy needs just this spring move to
    // show the same picture.
    for (CPart* p : GetLinks())
        if (auto* copy = dynamic_cast<CSolenoid*>(p)) {
            copy->spring.SetMoves(0.0, x);
            copy->Draw(flags);
        }
}

// The sum of the quantities in GetProbeValue: 1 + 2 + 4.
uint32_t CSolenoid::GetProbeQuantities(int, int) { return 7; }

double CSolenoid::GetProbeValue(uint32_t quantity, int, int) {
    switch (quantity) {
        case 1: return Across(*this);
        case 2: return GetTerminal(0) ? GetTerminal(0)->Current() : 0.0;
        case 4: return spring.GetEndB();
        default: return 0.0;
    }
}

bool CSolenoid::AcceptsProbeAt(int, int) { return true; }
bool CSolenoid::HasInfoAt(int, int) { return true; }

int CSolenoid::Describe(std::string& text, int stringId, CCircuit* design, int x, int y) {
    if (isBlockCopy) {
        CPart* original = CopiedPart(*this);
        return original ? original->Describe(text, stringId, design, x, y) : 0;
    }
    auto* plunger = MechTerminal(2);
    const double v = plunger ? plunger->velocity : 0.0;
    text = FormatMechSpeed(v, kWireLinear, design) + ", " + FormatMechPosition(spring.GetEndB(), kWireLinear, design);
    return GetMotionCode(v, kWireLinear);
}

// Draws a zigzag of five strokes: upright first and last strokes with three slanted ones between,
// which share the spring's length. Only the slanted strokes stretch when the plunger moves.
void CSolenoid::DrawSpring(double x) {
    const bool destroyed = IsDestroyed();
    double px = bounds.left + 48, py = bounds.top + 20;
    int s = -1;
    // At x = 0 the three slanted strokes cover 22 units, 7.33 each; at x = 0.001 they cover 26, or
    // 8.67 each.
    const double run = (Finite(x) * 4000.0 + 22.0) / 3.0;
    for (int k = 0; k < 5; ++k) {
        const double dy = s * (k == 4 ? 17 : 16);
        const double dx = k == 0 || k == 4 ? 0.0 : run;
        const double nx = px + dx, ny = py + dy;
        // Rounded only for drawing: px and py keep their fractions, so neighbouring strokes meet
        // and the error does not add up.
        DrawPaletteLine(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)),
                        static_cast<int>(std::lround(nx)), static_cast<int>(std::lround(ny)), destroyed);
        px = nx;
        py = ny;
        s = -s;
    }
}

void CSolenoid::Draw(uint32_t flags) {
    const bool destroyed = IsDestroyed();
    const bool live = (flags & kAnimation) && !destroyed;
    const double p = spring.GetEndB();
    if (CVisual* body = GetVisual()) body->BlitOriented(bounds.left, bounds.top, 0, destroyed ? 1 : 0, 0);
    const int shift = live ? MetresToUnits(p) : 0;
    if (CVisual* plunger = MechanicalPictures(kSolenoidPlungerSet))
        plunger->BlitTransparent(bounds.left + 48 + shift, bounds.top + 11, 0, destroyed ? 1 : 0, 0);
    DrawSpring(live ? p : 0.0);
    // The linkage gets the committed position without this step's displacement, which the terminal
    // holds as its own value.
    if (!isBlockCopy)
        if (auto* t = MechTerminal(2)) t->DrawLinkage(flags, destroyed, spring.GetCommittedEndB());
    if (IsSelected()) DrawSelectionFrame(flags);
}

int CSolenoid::GetToolButtons(int, int) { return kSolenoidCommand; }

CPart* CSolenoid::CreateBlockCopy() { return MakePanelCopy(*this); }

std::string& CSolenoid::GetXmlClassName(std::string& out) { return out = "solenoid"; }

void CSolenoid::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// One sequence serves both directions, so the order spring, pull-in stop, rest stop is the file
// layout and must stay. The coil has no record here.
void CSolenoid::Serialize(CArchive& ar) {
    CMechComp::Serialize(ar);
    if (!HasFileModels()) {
        if (ar.IsLoading()) ResetState();
        return;
    }
    spring.Serialize(ar);
    pullInStop.Serialize(ar);
    restStop.Serialize(ar);
    if (ar.IsLoading())
        for (double* v : {&spring.A, &spring.B, &spring.dA, &spring.dB, &spring.L})
            if (!std::isfinite(*v)) *v = 0.0;
}

// --- CMicroSwitch ---

CMicroSwitch::CMicroSwitch() {
    SetVisual(MechanicalPictures(kMicroSwitchHousingSet));
    SetImageVariants(1);
    LoadRatings(kRatingsMicroSwitch);
    CMicroSwitch::ResetState();
}

// The actuator is added between the two contacts and is terminal 1; Stamp joins contacts 0 and 2.
void CMicroSwitch::CreateDefaultChildren() {
    bounds = CRect(0, 0, 128, 24);
    AddTerminal(2, 124, 24, kWireElectrical, 0);
    AddMechTerminal(3, kWireLinear, 0, 12, 107, 0, 1, 0, 0, 0);
    AddTerminal(0, 124, 0, kWireElectrical, 0);
    Offset(CSize(-124, 4));
    RebuildTerminalArray();
}

void CMicroSwitch::ResetState() {
    CMechComp::ResetState();
    // A part replaced after an explosion starts from its nominal limits.
    for (CStop* stop : {&outerStop, &pressStop}) {
        stop->SetOffset(0.0);
        stop->SetPendingShift(0.0);
    }
    outerStop.SetPosition(kOuterLimit);
    pressStop.SetPosition(kPressLimit);
    // Cleared before ResetDisplayState, which would otherwise add the old displacement to the
    // fresh offset.
    stepDisplacement = 0.0;
    offset = 0.0;
    ResetDisplayState();
}

// Moves the last step's displacement into the offset and leaves their sum unchanged: 0.001 +
// 0.0005 becomes 0.0015 + 0. Clearing it keeps a second call from counting it twice.
void CMicroSwitch::ResetDisplayState() {
    outerStop.ApplyShift();
    pressStop.ApplyShift();
    offset += stepDisplacement;
    stepDisplacement = 0.0;
}

void CMicroSwitch::Stamp(CMatrix& m) {
    CTerminal* t0 = GetTerminal(0);
    CTerminal* t1 = GetTerminal(1);
    CTerminal* t2 = GetTerminal(2);
    if (!t0 || !t1 || !t2) return;
    // Uses the state found after the previous step, so a contact change takes effect one step
    // later. The closing point itself is not an event; FindNextEvent looks only at the two stops.
    if (displayState == 1) m.AddShort(t0, t2);
    StampToReference(m, outerStop.GetG(), outerStop.GetI(), t1);
    StampToReference(m, pressStop.GetG(), pressStop.GetI(), t1);
}

void CMicroSwitch::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    CTerminal* t1 = GetTerminal(1);
    if (!t1) return;
    const double x = s.At(t1->node);
    outerStop.FindTransition(earliest, fraction, x);
    pressStop.FindTransition(earliest, fraction, x);
}

void CMicroSwitch::AfterSolve() {
    CMechComp::AfterSolve();
    MarkRecordingChanged(circuit);
    CTerminal* t1 = GetTerminal(1);
    const double x = t1 ? t1->Value() : 0.0;
    stepDisplacement = x;
    // Closed strictly beyond kClosing, measured on the whole position: the displacement x alone
    // starts near 0 again after each fold.
    displayState = x + offset > kClosing ? 1 : 0;
    outerStop.SetPendingShift(x);
    pressStop.SetPendingShift(x);
    DrawBody(DesignFlags(circuit));
}

uint32_t CMicroSwitch::GetProbeQuantities(int, int) { return 4; }
double CMicroSwitch::GetProbeValue(uint32_t, int, int) { return ActuatorPosition(); }
bool CMicroSwitch::AcceptsProbeAt(int, int) { return true; }
bool CMicroSwitch::HasInfoAt(int, int) { return true; }

int CMicroSwitch::Describe(std::string& text, int, CCircuit*, int, int) {
    text = FormatEngineeringValue(ActuatorPosition(), EngineeringFormat{false, true, true, false, false}) +
           LoadStringResource(kIdsMetresUnit);
    return 13;
}

// Draws the body without the selection frame, for Draw and for the redraw after a step. With
// animation off or after destruction the parts stand at fixed rest places, whatever the actuator's
// position.
void CMicroSwitch::DrawBody(uint32_t flags) {
    const bool destroyed = IsDestroyed();
    const bool live = (flags & kAnimation) && !destroyed;
    const int x = bounds.left, y = bounds.top;
    CMechTerm* actuator = MechTerminal(1);
    CVisual* contacts = MechanicalPictures(kMicroSwitchContactSet);
    CVisual* pusher = MechanicalPictures(kMicroSwitchActuatorSet);
    if (live) {
        const int state = displayState == 1 ? 1 : 0;
        if (contacts) contacts->BlitTransparent(x + 117, y, state, 0, 0);
        const bool farOut = actuator && actuator->Value() < -0.019;
        if (pusher) pusher->BlitTransparent(x + 106 + MetresToUnits(ActuatorPosition()) + state + (farOut ? 1 : 0), y + 2, 0, 0, 0);
        if (actuator) actuator->DrawLinkage(flags, destroyed, offset);
    } else {
        if (contacts) contacts->BlitTransparent(x + 117, y, 0, destroyed ? 1 : 0, 0);
        if (pusher) pusher->BlitTransparent(x + 107, y + 2, 0, destroyed ? 1 : 0, 0);
        if (actuator) actuator->DrawLinkage(flags, destroyed, 0.0);
    }
    // The housing comes last so that it lies over the pusher where the two overlap.
    if (CVisual* housing = GetVisual()) housing->BlitTransparent(x + 23, y + 17, 0, destroyed ? 1 : 0, 0);
}

void CMicroSwitch::Draw(uint32_t flags) {
    // Must precede DrawBody, which draws the actuator's linkage and so needs the terminal to know
    // the current selection.
    if (CMechTerm* actuator = MechTerminal(1)) actuator->SetOwnerSelected(selected);
    DrawBody(flags);
    if (IsSelected()) DrawSelectionFrame(flags);
}

int CMicroSwitch::GetToolButtons(int, int) { return kMicroSwitchCommand; }

std::string& CMicroSwitch::GetXmlClassName(std::string& out) { return out = "microswitch"; }

std::string CMicroSwitch::GetSpiceParams() { return IsClosed() ? "S=1" : "S=0"; }

void CMicroSwitch::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

void CMicroSwitch::Serialize(CArchive& ar) {
    CMechComp::Serialize(ar);
    if (!HasFileModels()) {
        // Older files hold no model records: the part starts at rest.
        if (ar.IsLoading()) ResetState();
        return;
    }
    if (ar.IsStoring()) {
        ar << stepDisplacement << offset;
    } else {
        ar >> stepDisplacement >> offset;
        if (!std::isfinite(stepDisplacement)) stepDisplacement = 0.0;
        if (!std::isfinite(offset)) offset = 0.0;
    }
    // The stops follow the two displacements in the file; both directions must keep this order.
    outerStop.Serialize(ar);
    pressStop.Serialize(ar);
}
