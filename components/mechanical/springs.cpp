/*
 * Simulates two springs as elements of a matrix-solved network whose solved terminal values are
 * the moves made within one step. PrepareStep takes the stiffness from the label, Stamp enters
 * Hooke's law around the committed extension, and AfterSolve hands the solved moves to the model
 * before it records the energy and redraws. The recorded energies sit in a ring of ten slots,
 * indexed like those of the masses, and comparing the two rings decides which mass is asked for
 * the trapezoidal rule. The fixed spring reuses label, energy and pairing code, but stamps its
 * single terminal against the reference together with two travel stops.
 */
#include "components/mechanical/springs.h"

#include <algorithm>
#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/mechanical_handles.h"
#include "components/mechanical/mechanical_conventions.h"
#include "core/circuit.h"
#include "core/context.h"
#include "graphics/primitives.h"
#include "graphics/visual/visual.h"
#include "text/text_part.h"
#include "text/value_label.h"

IMPLEMENT_SERIAL(CSpring, CMechComp, 4)
IMPLEMENT_SERIAL(CSpringFixed, CSpring, 4)

namespace {
constexpr int kElementKindSpring = 5;
constexpr uint16_t kRangeStiffness = 5;
// Pairing: a spring energy that moves less than this between two samples
// counts as unchanged; the total may fall to this share of the sample
// before, or rise by this factor.
constexpr double kUnchangedEnergy = 5e-19;
constexpr double kLowestEnergyRatio = 0.6;
constexpr double kHighestEnergyRatio = 1.005;
// The two-ended spring's coil between its end pictures.
constexpr int kCoilCentre = 63;
constexpr double kRestEndA = -0.01;
constexpr double kRestEndB = 0.01;
// Its rods end at the coil: the anchors lie this far inside its ends.
constexpr double kRodInset = 16.0 / kUnitsPerMetre;

// Turns NaN and infinity into 0, so that one bad value does not spread into the matrix, the energy
// history or the drawing.
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

void MarkChanged(CCircuit* c) {
    if (c) c->recording = 1;
}

double NodeOf(const NodeSolution& s, const CTerminal* t) { return t ? s.At(t->node) : 0.0; }
}  // namespace

// --- CSpring ---

CSpring::CSpring() {
    ApplyClassTraits(*this, {"CSpring", 0x1, false, 0});
    // The stop records hold no side: a loaded stop rebuilds its law with
    // the side its owner gave it.
    lowerStop.side = 0;
    upperStop.side = 1;
}

// The mass no longer counts this spring among the parts that point at it.
CSpring::~CSpring() { SetPairedMass(nullptr); }

// The rest of the class takes terminal 0 as the left end, end A, and terminal 1 as the right end,
// end B.
void CSpring::CreateDefaultChildren() {
    bounds = CRect(0, 0, 128, 19);
    AddMechTerminal(1, kWireLinear, 128, 9, 79, 0, 1, 0, 0, 0);
    AddMechTerminal(3, kWireLinear, 0, 9, 47, 0, 1, 0, 0, 0);
    Offset(CSize(-12, -9));
    RebuildTerminalArray();
    AddValueLabel(*this, {1.0, 1.0, ' ', kUnitStiffness, kPlaceBelow, kRangeStiffness});
}

// The test k > 0 also fails for NaN, so a zero, negative or unreadable stiffness gives 0, a spring
// that exerts no force.
double CSpring::LabelStiffness() {
    const double k = LabelValue(ValueLabelOf(*this));
    return k > 0.0 && std::isfinite(k) ? k : 0.0;
}

// The cleared history also holds back pairing: three zero samples in a row already fail
// CheckPairing, so at least eight of the ten slots must be rewritten before a mass can be
// accepted.
void CSpring::ResetState() {
    CMechComp::ResetState();
    model.Init(kRestEndA, kRestEndB, LabelStiffness());
    SetPairedMass(nullptr);
    potential.fill(0.0);
    ResetDisplayState();
}

void CSpring::ResetDisplayState() { model.Commit(); }

// The label is read again for each step, so a value edited during a run counts from the next
// prepared step.
void CSpring::PrepareStep() { model.SetStiffness(LabelStiffness()); }

void CSpring::Stamp(CMatrix& m) {
    CTerminal* left = GetTerminal(0);
    CTerminal* right = GetTerminal(1);
    if (!left || !right) return;
    // Hooke's law between the ends: k times the extension out of the right
    // end into the left one, so both feel equal and opposite forces.
    const double k = model.GetStiffness();
    // The unknowns are only the moves of this step, so the extension already committed enters as a
    // constant force. With ends at -0.01 and 0.012, a natural length of 0.02 and k = 100 N/m, that
    // is 100 * 0.002 = 0.2 N.
    const double committed = model.GetCommittedEndB() - model.GetCommittedEndA() - model.GetNaturalLength();
    m.AddBranch(Finite(k), Finite(k * committed), right, left, right, left);
}

// No stop limits the two-ended spring, so it has no event to offer within a step; IsEngaged
// returns false for the same reason.
void CSpring::FindNextEvent(CState*&, double&, const NodeSolution&) {}

void CSpring::AfterSolve() {
    CMechComp::AfterSolve();
    MarkChanged(circuit);
    CTerminal* first = GetTerminal(0);
    CTerminal* second = GetTerminal(1);
    // Here b is the left terminal's move and a the right one's; SetMoves takes the left end first.
    // The moves must reach the model before UpdatePairing, which computes the energy from the
    // extension.
    const double b = first ? first->Value() : 0.0;
    const double a = second ? second->Value() : 0.0;
    lowerStop.SetPendingShift(b);
    upperStop.SetPendingShift(a);
    model.SetMoves(b, a);
    UpdatePairing();
    DrawBody(DesignFlags(circuit));
}

bool CSpring::IsEngaged() { return false; }

int CSpring::GetElementKind() { return kElementKindSpring; }

// The early return keeps holds and releases balanced when the same mass is set again. The pointer
// is not owning; the hold is what ties it to ForgetPart.
void CSpring::SetPairedMass(CMassComp* mass) {
    if (mass == pairedMass_) return;
    ReleaseReference(pairedMass_);
    pairedMass_ = mass;
    HoldReference(pairedMass_);
}

// The departing part is dropped from both places that keep a raw pointer to it. The candidate list
// is otherwise rebuilt only when the step list's version changes, so a pointer left there could be
// used after the part is gone.
void CSpring::ForgetPart(CPart* gone) {
    if (gone == pairedMass_) pairedMass_ = nullptr;
    std::erase(candidates_, gone);
    CMechComp::ForgetPart(gone);
}

bool CSpring::CheckPairing(CMassComp* mass) {
    if (!mass) return false;
    // Ten steps up to this one, oldest first: the slot after this step's
    // holds the oldest.
    const int newest = circuit ? circuit->historyIndex % kEnergyHistory : 0;
    const EnergyRing& kinetic = mass->GetKineticEnergies();
    int unchanged = 0;
    double previousP = 0.0, previousTotal = 0.0;
    for (int k = 1; k <= kEnergyHistory; ++k) {
        // With newest = 3, k = 1 reads slot 4, the oldest, and k = 10 wraps round to slot 3, this
        // step's own.
        const int at = (newest + k) % kEnergyHistory;
        const double p = potential[at];
        const double total = p + kinetic[at];
        if (k > 1) {
            // Two unchanged pairs in a row refuse the mass, which rules out a spring at rest or
            // one of stiffness 0. A single one passes, since the energy hardly moves near a
            // turning point.
            if (std::fabs(previousP - p) < kUnchangedEnergy) {
                if (++unchanged >= 2) return false;
            } else {
                unchanged = 0;
            }
            // After a total of 1 mJ the next must lie between 0.6 and 1.005 mJ. The comparisons
            // are negated so that a NaN total refuses the mass as well.
            if (!(total >= kLowestEnergyRatio * previousTotal) || !(total <= kHighestEnergyRatio * previousTotal))
                return false;
        }
        previousP = p;
        previousTotal = total;
    }
    return true;
}

void CSpring::UpdatePairing() {
    // This step's energy first, so that the check covers the ten steps up
    // to this one; a mass paired now takes the rule at the next step.
    const double e = model.GetExtension();
    // This is k e² / 2: 100 N/m stretched by 0.002 m stores 0.0002 J. Without a circuit slot 0 is
    // used, as in CheckPairing.
    potential[circuit ? circuit->historyIndex % kEnergyHistory : 0] = Finite(model.GetStiffness() * e * e / 2.0);
    // Every mass compared has taken this step, whatever the order of the
    // parts.
    auto pairs = [this](CMassComp* mass) {
        mass->AcceptSolvedStep();
        return CheckPairing(mass) && !IsEngaged() && !mass->IsEngaged();
    };
    // A pairing that still holds ends the work here. One that fails withdraws its request before
    // the mass is let go, then the search below runs in the same step.
    if (pairedMass_) {
        if (pairs(pairedMass_)) {
            pairedMass_->RequestTrapezoidal(true);
            return;
        }
        pairedMass_->RequestTrapezoidal(false);
        SetPairedMass(nullptr);
    }
    if (!circuit) return;
    const uint32_t version = circuit->GetStepMassesVersion();
    // The type tests over the step list are repeated only when its version number has changed, not
    // at each step.
    if (version != candidatesVersion_) {
        candidatesVersion_ = version;
        candidates_.clear();
        for (CComponent* c : circuit->GetStepMasses())
            if (auto* mass = dynamic_cast<CMassComp*>(c)) candidates_.push_back(mass);
    }
    if (IsEngaged()) return;
    // The first mass that passes is taken, so a spring pairs with one mass at a time and list
    // order decides between several.
    for (CMassComp* mass : candidates_)
        if (pairs(mass)) {
            SetPairedMass(mass);
            mass->RequestTrapezoidal(true);
            return;
        }
}

// Both results count from the left edge of the bounds. For the fixed spring at rest and 108 wide,
// end A at 0 gives 72 and end B at 0.008 m gives 32 + 72 = 104, four units inside the right edge.
int CSpring::GetEndAX() { return (bounds.Width() - 108) / 2 + MetresToUnits(model.GetEndA()) + 72; }
int CSpring::GetEndBX() { return (bounds.Width() - 108) / 2 + MetresToUnits(model.GetEndB()) + 72; }

// Left of the coil the pointer is on the rod, which has something to tell only while its terminal
// is connected.
bool CSpring::HasInfoAt(int x, int) {
    if (x - bounds.left < GetEndAX()) {
        CTerminal* first = GetTerminal(0);
        return first && first->IsConnected();
    }
    return true;
}

// The speed is given at each point, the position only from end A rightwards. The return value is
// the motion code of the speed, not a success flag.
int CSpring::Describe(std::string& text, int, CCircuit* design, int x, int) {
    auto* first = MechTerminal(0);
    const double v = first ? first->velocity : 0.0;
    text = FormatMechSpeed(Finite(v), kWireLinear, design);
    if (x - bounds.left >= GetEndAX()) text += ", " + FormatMechPosition(Finite(model.GetEndA()), kWireLinear, design);
    return GetMotionCode(v, kWireLinear);
}

void CSpring::Draw(uint32_t flags) {
    for (CTerminal* t : Terminals())
        if (auto* mt = KindOf<CMechTerm>(t)) mt->SetOwnerSelected(selected);
    DrawBody(flags);
    if (IsSelected()) DrawSelectionFrame(flags);
}

void CSpring::DrawCoil(int x0, int x1, int segments, bool destroyed) {
    const int top = bounds.top + 1, bottom = bounds.top + 17;
    if (segments < 1) segments = 1;
    if (segments > 64) segments = 64;
    const int64_t span = int64_t{x1} - x0;
    DrawPaletteLine(bounds.left + x0, bottom, bounds.left + x0, top, destroyed);
    int y = top;
    for (int i = 0; i < segments; ++i) {
        // Multiplying before dividing makes the last stroke end exactly at x1, and 64 bits keep
        // the product from overflowing. From 23 to 103 in 5 strokes the corners fall at 23, 39,
        // 55, 71, 87 and 103.
        const int from = static_cast<int>(x0 + span * i / segments);
        const int to = static_cast<int>(x0 + span * (i + 1) / segments);
        const int next = y == top ? bottom : top;
        DrawPaletteLine(bounds.left + from, y, bounds.left + to, next, destroyed);
        y = next;
    }
    DrawPaletteLine(bounds.left + x1, y, bounds.left + x1, y == top ? bottom : top, destroyed);
}

void CSpring::DrawBody(uint32_t flags) {
    const bool destroyed = IsDestroyed();
    const bool animating = (flags & kAnimation) != 0;
    if (CVisual* ends = GetVisual()) {
        ends->BlitTransparent(bounds.left + 18, bounds.top, 0, destroyed ? 1 : 0, 0);
        ends->BlitTransparent(bounds.left + 105, bounds.top, 1, destroyed ? 1 : 0, 0);
    }
    // Outside an animation the coil is drawn at its rest ends, whatever the model holds.
    const double a = animating ? model.GetEndA() : kRestEndA;
    const double b = animating ? model.GetEndB() : kRestEndB;
    DrawCoil(kCoilCentre + MetresToUnits(a), kCoilCentre + MetresToUnits(b), 5, destroyed);
    auto* left = MechTerminal(0);
    auto* right = MechTerminal(1);
    if (left) left->DrawLinkage(flags, destroyed, model.GetCommittedEndA() + kRodInset);
    if (right) right->DrawLinkage(flags, destroyed, model.GetCommittedEndB() - kRodInset);
}

// The reading order must stay that of writing: base, model, lower stop, upper stop, then the two
// extra numbers of old versions.
void CSpring::Serialize(CArchive& ar) {
    CMechComp::Serialize(ar);
    model.Serialize(ar);
    lowerStop.Serialize(ar);
    upperStop.Serialize(ar);
    if (ar.IsStoring()) {
        // Older files carried two numbers no longer used.
        if (Ctx().fileVersion <= 3) ar << 0.0 << 0.0;
        return;
    }
    for (double* v : {&model.dA, &model.A, &model.dB, &model.B, &model.L}) *v = Finite(*v);
    if (Ctx().fileVersion <= 3) {
        // ... and no resize handle: the part starts again from rest with a
        // handle added behind its first child.
        double unused = 0.0;
        ar >> unused >> unused;
        ResetState();
        if (CPart* front = firstChild) {
            RemoveChild(front);
            auto* handle = new CResize(18, 14, 12, 9, this, 1, 1);
            // The handle's coordinates suit a new part, whose corner lies at (-12, -9); this shift
            // carries it to where the loaded part stands.
            handle->bounds.OffsetRect(bounds.left + 12, bounds.top + 9);
            AddChild(handle);
            AddChild(front);
        }
    }
}

// --- CSpringFixed ---

CSpringFixed::CSpringFixed() { ApplyClassTraits(*this, {"CSpringFixed", 0x1, false, 0}); }

void CSpringFixed::CreateDefaultChildren() {
    bounds = CRect(0, 0, kMinimumWidth, 19);
    AddMechTerminal(3, kWireLinear, 0, 9, 72, 0, 1, 0, 0, 0);
    Offset(CSize(-12, -9));
    RebuildTerminalArray();
    AddChild(new CResize(18, 14, 12, 9, this, 1, 1));
    AddValueLabel(*this, {1.0, 1.0, ' ', kUnitStiffness, kPlaceBelow, kRangeStiffness});
}

// Repeats the base class's steps instead of calling it, because the ends differ: the free end
// starts at 0 with stops at -0.0125 and 0.006 m.
void CSpringFixed::ResetState() {
    CMechComp::ResetState();
    model.Init(0.0, 0.008, LabelStiffness());
    // Back at rest: no shift left over from the run.
    for (CStop* stop : {&lowerStop, &upperStop}) {
        stop->SetPendingShift(0.0);
        stop->SetOffset(0.0);
    }
    lowerStop.SetPositionAndSide(-0.0125, 0);
    upperStop.SetPositionAndSide(0.006, 1);
    // A spring made longer keeps the travel its length gives.
    const double d = -(bounds.Width() - kMinimumWidth) / kUnitsPerMetre;
    if (d < 0.0) {
        lowerStop.AddToNominal(d / 2.0);
        upperStop.AddToNominal(-3.0 * d / 8.0);
        model.MoveEndB(-d / 2.0);
    }
    SetPairedMass(nullptr);
    potential.fill(0.0);
    ResetDisplayState();
}

void CSpringFixed::ResetDisplayState() {
    model.Commit();
    lowerStop.ApplyShift();
    upperStop.ApplyShift();
}

bool CSpringFixed::IsEngaged() { return lowerStop.IsEngaged() || upperStop.IsEngaged(); }

// The spring and both stops act on the same terminal, each as a linear law against the reference,
// so their contributions add up.
void CSpringFixed::Stamp(CMatrix& m) {
    CTerminal* t = GetTerminal(0);
    if (!t) return;
    StampToReference(m, model.GetStiffnessAgain(), model.GetStaticForce(), t);
    StampToReference(m, lowerStop.GetG(), lowerStop.GetI(), t);
    StampToReference(m, upperStop.GetG(), upperStop.GetI(), t);
}

// Both calls share earliest and fraction, so the second stop is judged against what the first has
// found.
void CSpringFixed::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    const double u = NodeOf(s, GetTerminal(0));
    lowerStop.FindTransition(earliest, fraction, u);
    upperStop.FindTransition(earliest, fraction, u);
}

void CSpringFixed::AfterSolve() {
    CMechComp::AfterSolve();
    MarkChanged(circuit);
    CTerminal* t = GetTerminal(0);
    const double u = t ? t->Value() : 0.0;
    lowerStop.SetPendingShift(u);
    upperStop.SetPendingShift(u);
    // End B is fixed to the sheet, so its move is 0; both stops see the free end's move.
    model.SetMoves(u, 0.0);
    UpdatePairing();
    DrawBody(DesignFlags(circuit));
}

int CSpringFixed::CheckResize(CCircuit*, int fromX, int, int toX, int, int) {
    // Only the left (free) end moves.
    const int64_t drag = int64_t{toX} - fromX;
    // Dragging left widens the spring: from x = 50 to 10 a width of 108 becomes 148 and the left
    // edge moves by -40. The label follows by half of that, -20, and so stays centred.
    int64_t width = bounds.Width() - drag;
    bool clamped = false;
    if (width < kMinimumWidth) {
        width = kMinimumWidth;
        clamped = true;
    }
    width = std::min<int64_t>(width, 1 << 20);
    const int change = static_cast<int>(bounds.Width() - width);  // the left edge's move
    bounds.left += change;
    if (CTerminal* t = GetTerminal(0)) t->Offset(CSize(change, 0));
    if (CPart* label = ValueLabelOf(*this)) label->Offset(CSize(change - change / 2, 0));
    const double d = change / kUnitsPerMetre;
    lowerStop.AddToNominal(d / 2.0);
    upperStop.AddToNominal(-3.0 * d / 8.0);
    model.MoveEndB(-d / 2.0);
    // The free end returns to 0 and the stops lose their offsets, so a resized spring stands at
    // rest.
    model.SetCommittedEndA(0.0);
    lowerStop.SetOffset(0.0);
    upperStop.SetOffset(0.0);
    model.Commit();
    lowerStop.ApplyShift();
    upperStop.ApplyShift();
    return clamped ? 0 : 1;
}

void CSpringFixed::DrawBody(uint32_t flags) {
    const bool destroyed = IsDestroyed();
    const bool animating = (flags & kAnimation) != 0;
    for (CPart* c = firstChild; c; c = c->next)
        if (auto* h = KindOf<CResize>(c)) h->DrawHandle(flags);
    if (CVisual* body = GetVisual()) body->BlitTransparent(bounds.right - 4, bounds.top, 0, destroyed ? 1 : 0, 0);
    // The number of strokes grows with the natural length: 0.008 m gives 32 * 5 / 32 = 5. Clamping
    // comes before rounding, so the conversion to int stays in range.
    const int n = static_cast<int>(std::lround(std::clamp(Finite(model.GetNaturalLength()) * kUnitsPerMetre * 5.0 / 32.0, 1.0, 64.0)));
    const int x0 = animating ? GetEndAX() : 0;
    const int x1 = animating ? GetEndBX() : 0;
    if (animating) DrawCoil(x0, x1, n, destroyed);
    else DrawCoil(bounds.Width() - 36, bounds.Width() - 4, n, destroyed);
    if (auto* t = MechTerminal(0))
        t->DrawLinkage(flags, destroyed, model.GetCommittedEndA() + (bounds.Width() - 108) / 8000.0);
}
