/*
 * Models a rack and its pinion as two network positions, in metres and radians, tied by a fixed
 * ratio, with a mass and friction each and an end stop at both limits of the rack's travel. A step
 * needs PrepareStep before Stamp, then FindNextEvent on the solved node values, and AfterSolve
 * once the step is accepted, which updates the models and redraws. The rack's offset, length and
 * pinionAt are shared by simulation, drawing and resizing, and both stops carry the same offset as
 * the rack. The knobs and resize handles are child parts, looked up by class and placed from the
 * model.
 */
#include "components/mechanical/rack.h"

#include <algorithm>
#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/mechanical_handles.h"
#include "components/mechanical/mechanical_conventions.h"
#include "components/mechanical/rotating.h"
#include "core/circuit.h"
#include "core/context.h"
#include "graphics/visual/visual.h"

IMPLEMENT_SERIAL(CRackPin, CMechComp, 4)

namespace {
constexpr int kElementKindSource = 5;
constexpr int kRackCommand = 33901;
constexpr int kPartWidth = 216;
constexpr int kPartHeight = 56;
constexpr int kRackY = 32;
constexpr int kRackPieceWidth = 24;
constexpr int kRackEndWidth = 19;
constexpr int kHandleY = 36;
constexpr int kRackKnobY = 41;
// The x of the rack's home ends in part coordinates.
constexpr int kHomeLeft = 63;
constexpr int kHomeRight = 154;
constexpr int kRackKnobBase = 69;
// Resize handles at the two ends.
constexpr int kRightHandleX = 190;
constexpr int kLeftHandleX = 23;
// Where the part is built from.
constexpr CSize kBuildShift(-116, -12);

double Rate(const CCircuit* c) { return c && c->sampleRate > 0.0 && std::isfinite(c->sampleRate) ? c->sampleRate : 0.0; }
double Finite(double v, double fallback = 0.0) { return std::isfinite(v) ? v : fallback; }

template <class T>
T* FirstChildOf(const CPart& part, bool (*accept)(T*) = nullptr) {
    for (CPart* c = part.firstChild; c; c = c->next)
        if (auto* t = KindOf<T>(c))
            if (!accept || accept(t)) return t;
    return nullptr;
}

// A drag handle: phase 0 grabs at `start`, 1 moves the target, 2 lets go.
void FollowDrag(int phase, double amount, double start, int32_t& active, double& target) {
    switch (phase) {
        case 0:
            active = 1;
            target = start;
            break;
        case 1:
            if (std::isfinite(amount)) target += amount;
            break;
        default: active = 0; break;
    }
}
}  // namespace

CRackPin::CRackPin() {
    pinion.SetMass(1.0);
    rack.SetMass(1.0);
    pinionFriction.SetCoefficient(1.0);
    rackFriction.SetCoefficient(1.0);
    // The values above last only until this call, which sets the part's own masses and friction.
    // No handles exist yet, and the lookups inside simply find none.
    CRackPin::ResetState();
}

// A part deleted in the middle of a resize still holds references to the areas BeginResize saved.
CRackPin::~CRackPin() { ClearSavedAreas(); }

// --- Layout and handles ---

void CRackPin::CreateDefaultChildren() {
    bounds = CRect(0, 0, kPartWidth, kPartHeight);
    wheel = CCog();
    wheel.SetTeeth(8);
    wheel.Place(89, 1, 0, kPartHeight);
    wheel.SetPhase(0.0);
    const CPoint c = wheel.Centre();
    const CPoint arrow = wheel.PictureRect().TopLeft();
    // AddMechTerminal puts each terminal at the front of the children, so the array comes out
    // reversed: 0 is the top shaft, 1 the left rod, 2 the bottom shaft and 3 the right rod. Stamp,
    // CheckResize and DrawMechanism depend on these indices, so the order of these calls must
    // stay.
    AddMechTerminal(1, kWireLinear, kPartWidth, 36, 153, 0, 1, 0, 0, 0);
    AddMechTerminal(2, kWireRotation, 72, kPartHeight, c.x, c.y, 1, arrow.x, arrow.y, 1);
    AddMechTerminal(3, kWireLinear, 0, 36, kHomeLeft, 0, 1, 0, 0, 0);
    AddMechTerminal(0, kWireRotation, 128, 0, c.x, c.y, 0, 0, 0, 0);
    Offset(kBuildShift);
    RebuildTerminalArray();
    CMechTerm* t[4] = {MechTerminal(0), MechTerminal(1), MechTerminal(2), MechTerminal(3)};
    if (t[0] && t[2]) {
        t[0]->SetPartner(t[2]);
        t[2]->SetPartner(t[0]);
    }
    if (t[1] && t[3]) {
        t[1]->SetPartner(t[3]);
        t[3]->SetPartner(t[1]);
    }
    const int dx = -kBuildShift.cx, dy = -kBuildShift.cy;
    AddChild(new CRotateKnob(c.x, c.y, dx, dy, 1, this));
    AddChild(new CKnob(105, kRackKnobY, dx, dy, 0, this));
    AddChild(new CResize(kRightHandleX, kHandleY, dx, dy, this, 1, 1));
    AddChild(new CResize(kLeftHandleX, kHandleY, dx, dy, this, 1, 1));
    PlaceKnobs(0);
}

void CRackPin::CreateHandles() {
    auto* turn = new CRotateKnob(wheel.Centre().x, wheel.Centre().y, 0, 0, 1, this);
    turn->bounds.OffsetRect(bounds.left, bounds.top + 1);
    auto* push = new CKnob(105, kRackKnobY, 0, 0, 0, this);
    push->bounds.OffsetRect(bounds.left, bounds.top);
    AddChild(turn);
    AddChild(push);
    for (int x : {kRightHandleX, kLeftHandleX}) {
        auto* h = new CResize(x, kHandleY, 0, 0, this, 1, 1);
        h->Reposition();
        AddChild(h);
    }
    PlaceKnobs(0);
}

void CRackPin::DeleteHandles() {
    for (CPart* c = firstChild; c;) {
        CPart* following = c->next;
        if (KindOf<CKnob>(c) || KindOf<CResize>(c)) {
            RemoveChild(c);
            delete c;
        }
        c = following;
    }
}

CRotateKnob* CRackPin::PinionKnob() const { return FirstChildOf<CRotateKnob>(*this); }

CKnob* CRackPin::RackKnob() const {
    // The filter leaves out the pinion's CRotateKnob, so the answer does not depend on which of
    // the two knobs comes first among the children.
    return FirstChildOf<CKnob>(*this, [](CKnob* k) { return KindOf<CRotateKnob>(k) == nullptr; });
}

// Tells the handles apart by offsetX, so their order among the children does not matter. With only
// one handle present, that one is returned for either side; with none, null.
CResize* CRackPin::ResizeHandle(bool right) const {
    CResize* found[2] = {nullptr, nullptr};
    int n = 0;
    for (CPart* c = firstChild; c && n < 2; c = c->next)
        if (auto* h = KindOf<CResize>(c)) found[n++] = h;
    if (n < 2) return found[0];
    const bool firstRight = found[0]->offsetX > found[1]->offsetX;
    return firstRight == right ? found[0] : found[1];
}

int CRackPin::RackKnobX(double position) const {
    // Half of any extra length keeps the knob in the same place relative to the rack's middle:
    // 0.01 m longer at position 0 gives 69 + 20 = 89.
    return kRackKnobBase + MetresToUnits((length - kDefaultLength) * 0.5 + position);
}

double CRackPin::ShownPosition(uint32_t flags) const {
    if (flags & kAnimation) return rack.GetPosition();
    // Outside animation the rack is shown in its home place relative to the pinion, wherever a
    // resize has put that; after a reset both branches give kStartOffset.
    return pinionAt - kDefaultPinion + kStartOffset;
}

void CRackPin::PlaceKnobs(uint32_t flags) {
    if (CRotateKnob* turn = PinionKnob()) {
        const CPoint h = wheel.HandlePosition();
        turn->bounds = CRect(bounds.left + h.x, bounds.top + h.y, bounds.left + h.x + 7, bounds.top + h.y + 7);
        turn->displacementX = h.x;
        turn->displacementY = h.y;
        turn->centreX = wheel.Centre().x;
        turn->centreY = wheel.Centre().y;
    }
    if (CKnob* push = RackKnob()) {
        const int x = RackKnobX(ShownPosition(flags));
        push->bounds = CRect(bounds.left + x, bounds.top + kRackKnobY, bounds.left + x + 7, bounds.top + kRackKnobY + 7);
        push->displacementX = x - 105;
        push->displacementY = 0;
    }
}

void CRackPin::AfterLoad(CCircuit* design, int pass) {
    CMechComp::AfterLoad(design, pass);
    // The drag knobs follow the wheel and the rack: placed from the model,
    // whatever rectangles the file held.
    PlaceKnobs(DesignFlags(design));
}

// --- Resize ---

int CRackPin::CheckResize(CCircuit*, int fromX, int, int toX, int, int) {
    // The 64-bit difference cannot overflow. The answer is 1 when the edge goes where asked and 0
    // when the least distance to the pinion stops it short.
    int64_t wanted = int64_t{toX} - fromX;
    if (wanted == 0) return 1;
    // Motion so far belongs to the offsets before the travel changes.
    rack.Rebase();
    pinion.Rebase();
    rackFriction.Rebase();
    pinionFriction.Rebase();
    // The pending shift is the rack's last node value, so the stops' offsets stay equal to the
    // rack's.
    lowerStop.ApplyShift();
    upperStop.ApplyShift();
    int answer = 1;
    const int g = wheel.Centre().x;
    const double U = upperStop.GetNominal(), W = lowerStop.GetNominal();
    const bool right = int64_t{fromX} - bounds.left > bounds.Width() / 2;
    constexpr int64_t kLimit = 1 << 20;
    wanted = std::clamp<int64_t>(wanted, -kLimit, kLimit);
    if (right) {
        int64_t edge = int64_t{bounds.right} + wanted;
        const int64_t nearest = int64_t{bounds.left} + g + kMinimumEdgeDistance;
        if (edge < nearest) {
            edge = nearest;
            answer = 0;
        }
        const int d = static_cast<int>(edge - bounds.right);
        bounds.right += d;
        if (CMechTerm* t3 = MechTerminal(3)) {
            t3->Offset(CSize(d, 0));
            t3->OffsetAnchor(-d, 0);
            t3->OffsetArrowPoint(-d, 0);
        }
        if (CResize* h = ResizeHandle(true)) h->MoveOffset(d, 0);
        // P is the farthest point the rack's right end can reach. The rack must still meet the
        // pinion at both limits of its travel, with its left end at P - L and with its right end
        // at W + L. For W = 0, pinionAt = 0.02 and P = 0.05 the greater need is 0.03, to which
        // kMargin is added.
        const double P = U + length + d / kUnitsPerMetre;
        const double L = std::max(P - pinionAt, pinionAt - W) + kMargin;
        upperStop.SetNominal(P - L);
        length = L;
    } else {
        int64_t edge = int64_t{bounds.left} + wanted;
        const int64_t nearest = int64_t{bounds.left} + g - kMinimumEdgeDistance;
        if (edge > nearest) {
            edge = nearest;
            answer = 0;
        }
        const int d = static_cast<int>(edge - bounds.left);
        bounds.left += d;
        if (CMechTerm* t1 = MechTerminal(1)) t1->Offset(CSize(d, 0));
        // The pinion, its shafts, the right rod's end and the right handle
        // keep their places on the sheet while the part's corner moves.
        wheel.pictureRect.OffsetRect(-d, 0);
        wheel.centre.x -= d;
        wheel.handle.x -= d;
        wheel.diagonalCrossing -= d;
        // Terminal 3 stays, but rack.offset + length falls by the same distance d in the new
        // coordinates. Moving the anchor by d makes up for that, so the rod's end is drawn in the
        // same place.
        if (CMechTerm* t3 = MechTerminal(3)) t3->OffsetAnchor(d, 0);
        if (CResize* h = ResizeHandle(true)) h->MoveOffset(-d, 0);
        // Positions count from the left edge, so they shift against its move: d = -40 adds 0.01 m
        // to the pinion's place and to P.
        const double Xp = pinionAt - d / kUnitsPerMetre;
        const double P = U + length - d / kUnitsPerMetre;
        const double L = std::max(P - Xp, Xp - W) + kMargin;
        // The second term follows the new origin; the third puts the growth in length on the left,
        // so the rack's right end keeps its place on the sheet.
        rack.offset = rack.offset - d / kUnitsPerMetre - (L - length);
        lowerStop.SetOffset(rack.offset);
        upperStop.SetOffset(rack.offset);
        upperStop.SetNominal(P - L);
        pinionAt = Xp;
        length = L;
    }
    // The rack stays within its travel.
    const double top = upperStop.GetNominal();
    double clampedTo = rack.offset;
    if (rack.offset > top) clampedTo = top;
    if (rack.offset < 0.0) clampedTo = 0.0;
    if (clampedTo != rack.offset) {
        rack.offset = clampedTo;
        lowerStop.SetOffset(clampedTo);
        upperStop.SetOffset(clampedTo);
        pinion.offset = clampedTo * kPinionPerMetre;
    }
    // Nothing is pending by now; these calls work out each stop's position from the new nominal
    // and offset and rebuild its segments.
    lowerStop.ApplyShift();
    upperStop.ApplyShift();
    PlaceKnobs(DesignFlags(circuit) | kAnimation);
    return answer;
}

void CRackPin::ClearSavedAreas() {
    for (CPart*& p : savedAreas_) {
        ReleaseReference(p);
        p = nullptr;
    }
    savedRects_.fill(CRect());
}

// Saves and then empties the rectangles of the areas that target this part while a resize goes on.
// The held references keep the areas alive until EndResize puts the rectangles back; areas beyond
// the size of savedAreas_ are left as they are.
void CRackPin::BeginResize() {
    ClearSavedAreas();
    CPart* others = circuit ? circuit->GetGroup(kGroupOthers) : nullptr;
    size_t n = 0;
    for (CPart* p = others ? others->firstChild : nullptr; p && n < savedAreas_.size(); p = p->next) {
        auto* area = dynamic_cast<CDummyPart*>(p);
        if (!area || area->GetTarget() != this) continue;
        savedAreas_[n] = area;
        savedRects_[n] = area->bounds;
        HoldReference(area);
        area->bounds = CRect();
        ++n;
    }
}

void CRackPin::EndResize() {
    for (size_t k = 0; k < savedAreas_.size(); ++k)
        if (savedAreas_[k]) savedAreas_[k]->bounds = savedRects_[k];
    ClearSavedAreas();
}

void CRackPin::ForgetPart(CPart* gone) {
    for (CPart*& p : savedAreas_)
        if (p == gone) p = nullptr;
    CMechComp::ForgetPart(gone);
}

// --- Handles and probes ---

void CRackPin::AccumulateInertia(CCircuit*, int phase, int id, double amount, int) {
    // Despite the method's name this follows the drag knobs, id 0 for the rack and other ids for
    // the pinion. Targets are full positions, offset included.
    if (id == 0) FollowDrag(phase, amount, rack.GetPosition(), rackDrag, rackTarget);
    else FollowDrag(phase, amount, pinion.GetPosition(), pinionDrag, pinionTarget);
}

// Each bit set here has a case in GetProbeValue: 0x1E0 is 0x20, 0x40, 0x80 and 0x100, and 0x11C is
// 0x4, 0x8, 0x10 and 0x100. The two methods must split the part at the same height.
uint32_t CRackPin::GetProbeQuantities(int, int y) { return y - bounds.top < kPinionZoneHeight ? 0x1E0 : 0x11C; }

double CRackPin::GetProbeValue(uint32_t quantity, int, int y) {
    const CMass& m = y - bounds.top < kPinionZoneHeight ? static_cast<const CMass&>(pinion) : rack;
    const double v = m.GetVelocity();
    switch (quantity) {
        case 0x4:
        case 0x20: return m.GetPosition();
        case 0x8:
        case 0x40: return v;
        case 0x10:
        case 0x80: return m.GetAcceleration();
        case 0x100: return m.GetMass() * v * v / 2.0;
        default: return 0.0;
    }
}

bool CRackPin::AcceptsProbeAt(int, int) { return true; }

CRect CRackPin::GetAttachRect(CRect& out, int, int y) {
    out = bounds;
    const int cut = bounds.top + kPinionZoneHeight;
    if (y < cut) out.bottom = cut;
    else out.top = cut;
    return out;
}

int CRackPin::RackLeftX(uint32_t flags) const {
    if (flags & kAnimation) return MetresToUnits(rack.GetPosition()) + kTravelOrigin;
    return MetresToUnits(pinionAt - kDefaultPinion) + kHomeLeft;
}

int CRackPin::RackRightX(uint32_t flags) const {
    // Length and position are rounded separately, so the drawn width does not flicker by a unit as
    // the rack moves.
    if (flags & kAnimation) return MetresToUnits(length) + RackLeftX(flags);
    return MetresToUnits(pinionAt - kDefaultPinion) + kHomeRight;
}

// Works in part coordinates. A full hit on the wheel or the rack lets Describe add the position;
// the strips above and below the wheel and the connected rods beside the rack give the speed
// alone.
CRackPin::Hit CRackPin::HitZone(int x, int y) const {
    CRect r = wheel.PictureRect();
    r.top += 8;
    r.bottom -= 8;
    if (r.PtInRect(CPoint(x, y))) return {kZonePinion, true};
    if (y < r.top || y > bounds.Height() - 7) return {kZonePinion, false};
    if (y < r.bottom) return {};
    const uint32_t flags = DesignFlags(circuit);
    const int left = RackLeftX(flags), right = RackRightX(flags);
    if (x >= left && x <= right) return {kZoneRack, true};
    CTerminal* t1 = GetTerminal(1);
    CTerminal* t3 = GetTerminal(3);
    if (x < left && t1 && t1->IsConnected()) return {kZoneRack, false};
    if (x > right && t3 && t3->IsConnected()) return {kZoneRack, false};
    return {};
}

bool CRackPin::HasInfoAt(int x, int y) { return HitZone(x - bounds.left, y - bounds.top).zone != kZoneNone; }

int CRackPin::Describe(std::string& text, int, CCircuit* design, int x, int y) {
    const Hit hit = HitZone(x - bounds.left, y - bounds.top);
    if (hit.zone == kZoneNone) {
        text.clear();
        return 0;
    }
    const bool onPinion = hit.zone == kZonePinion;
    const CMass& m = onPinion ? static_cast<const CMass&>(pinion) : rack;
    const int kind = onPinion ? kWireRotation : kWireLinear;
    const double v = m.GetVelocity();
    text = FormatMechSpeed(v, kind, design);
    if (hit.full) text += ", " + FormatMechPosition(m.GetPosition(), kind, design);
    return GetMotionCode(v, kind);
}

int CRackPin::GetToolButtons(int, int) { return kRackCommand; }

int CRackPin::GetElementKind() { return kElementKindSource; }

// --- Simulation ---

void CRackPin::ResetState() {
    CMechComp::ResetState();
    rack.SetMass(kRackMass);
    pinion.SetMass(kPinionInertia);
    trapezoidal = 0;
    lowerStop.SetPendingShift(0.0);
    upperStop.SetPendingShift(0.0);
    lowerStop.SetPositionAndSide(0.0, 0);
    upperStop.SetPositionAndSide(kUpperNominal, 1);
    pinionFriction.SetCoefficient(kFriction);
    rackFriction.SetCoefficient(kFriction);
    rack.Init();
    pinion.Init();
    rackFriction.Init();
    pinionFriction.Init();
    wheel.RestoreRest();
    // Init has just cleared the offset, so this has to follow it. The stops only store theirs
    // here; ResetDisplayState at the end puts them into effect through ApplyShift.
    rack.offset = kStartOffset;
    lowerStop.SetOffset(kStartOffset);
    upperStop.SetOffset(kStartOffset);
    rackDrag = pinionDrag = 0;
    rackTarget = pinionTarget = 0.0;
    ClearSavedAreas();
    length = kDefaultLength;
    pinionAt = kDefaultPinion;
    ResetDisplayState();
}

// Folds the last node values into the offsets, so the shown positions stay while the nodes can
// start from 0. Rack and stops must shift together, or the limits would move relative to the rack.
void CRackPin::ResetDisplayState() {
    rack.Rebase();
    pinion.Rebase();
    lowerStop.ApplyShift();
    upperStop.ApplyShift();
    rackFriction.Rebase();
    pinionFriction.Rebase();
    if (CResize* h = ResizeHandle(true)) h->state = 0;
    if (CKnob* k = RackKnob()) k->state = 0;
}

void CRackPin::PrepareStep() {
    const double r = Rate(circuit);
    rack.Prepare(r, trapezoidal);
    pinion.Prepare(r, trapezoidal);
    rackFriction.Prepare(r, trapezoidal);
    pinionFriction.Prepare(r, trapezoidal);
}

void CRackPin::Stamp(CMatrix& m) {
    CTerminal* t0 = GetTerminal(0);
    CTerminal* t1 = GetTerminal(1);
    CTerminal* t2 = GetTerminal(2);
    CTerminal* t3 = GetTerminal(3);
    if (!t0 || !t1 || !t2 || !t3) return;
    StampToReference(m, pinion.GetConductance(), pinion.GetSource(), t2);
    StampToReference(m, rack.GetConductance(), rack.GetSource(), t1);
    // The ratio link makes rack and pinion one motion, and the shorts make both ends of a shaft or
    // rod one value. The stops on terminals 1 and 3 therefore act on the same position.
    m.AddRatioLink(kRatio, t2, t1);
    m.AddShort(t0, t2);
    m.AddShort(t1, t3);
    StampToReference(m, lowerStop.GetG(), lowerStop.GetI(), t1);
    StampToReference(m, upperStop.GetG(), upperStop.GetI(), t3);
    StampToReference(m, pinionFriction.GetConductance(), pinionFriction.GetSource(), t2);
    StampToReference(m, rackFriction.GetConductance(), rackFriction.GetSource(), t1);
    // The target includes the offset but the node value does not: a target of 0.03 with an offset
    // of 0.02 puts the spring's rest at 0.01.
    if (rackDrag)
        StampToReference(m, kRackDragStiffness, -kRackDragStiffness * Finite(rackTarget - rack.offset), t1);
    if (pinionDrag) StampDragSpring(m, t2, pinionTarget - pinion.offset);
}

// Both stops are handed the same earliest and fraction, so the sooner crossing survives whichever
// is asked first. Each reads the node it is stamped on.
void CRackPin::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    CTerminal* t1 = GetTerminal(1);
    CTerminal* t3 = GetTerminal(3);
    if (!t1 || !t3) return;
    lowerStop.FindTransition(earliest, fraction, s.At(t1->node));
    upperStop.FindTransition(earliest, fraction, s.At(t3->node));
}

void CRackPin::AfterSolve() {
    CMechComp::AfterSolve();
    MarkRecordingChanged(circuit);
    const double r = Rate(circuit);
    CTerminal* t1 = GetTerminal(1);
    CTerminal* t2 = GetTerminal(2);
    const double a = t2 ? t2->Value() : 0.0;
    const double x = t1 ? t1->Value() : 0.0;
    pinion.Accept(a, r, trapezoidal);
    rack.Accept(x, r, trapezoidal);
    pinionFriction.Accept(a);
    rackFriction.Accept(x);
    // Each step replaces the pending shift; the stops' segments stay put until ApplyShift takes it
    // in.
    lowerStop.SetPendingShift(x);
    upperStop.SetPendingShift(x);
    wheel.UpdateFrame(pinion.GetPosition(), 0.0, pinion.GetVelocity(), r);
    DrawMechanism(DesignFlags(circuit));
}

// --- Drawing ---

void CRackPin::Draw(uint32_t flags) {
    for (CTerminal* t : Terminals())
        if (auto* mt = KindOf<CMechTerm>(t)) mt->SetOwnerSelected(selected);
    DrawMechanism(flags);
    if (IsSelected()) DrawSelectionFrame(flags);
}

void CRackPin::DrawMechanism(uint32_t flags) {
    const bool destroyed = IsDestroyed();
    const int recolour = destroyed ? 1 : 0;
    wheel.Draw(CPoint(bounds.left, bounds.top), true, flags, destroyed);
    const int x1 = RackLeftX(flags), x2 = RackRightX(flags);
    if (CVisual* pieces = MechanicalPictures(kRackSet)) {
        const int y = bounds.top + kRackY;
        pieces->BlitTransparent(bounds.left + x1, y, 0, recolour, 0);
        // At the home width of 91 this is (91 - 19) / 24 - 1 = 2 middle pieces, and 24 + 48 + 19
        // fills the rack exactly. At 100 it is still 2, and 9 units remain for the extra piece
        // below.
        const int middle = (x2 - x1 - kRackEndWidth) / kRackPieceWidth - 1;
        int covered = x1 + kRackPieceWidth;
        for (int k = 0; k < middle; ++k) {
            pieces->BlitTransparent(bounds.left + x1 + kRackPieceWidth * (k + 1), y, 1, recolour, 0);
            covered = x1 + kRackPieceWidth * (k + 2);
        }
        // Whole pieces leave up to one piece short of the end: one more
        // against the end piece closes the gap at any length.
        if (covered < x2 - kRackEndWidth)
            pieces->BlitTransparent(bounds.left + x2 - kRackEndWidth - kRackPieceWidth, y, 1, recolour, 0);
        pieces->BlitTransparent(bounds.left + x2 - kRackEndWidth, y, 2, recolour, 0);
    }
    PlaceKnobs(flags);
    if (CRotateKnob* turn = PinionKnob()) {
        turn->state = static_cast<uint16_t>(pinionDrag ? 1 : 0);
        if (wheel.slow || pinionDrag) turn->DrawHandle(flags, pinionDrag);
    }
    if (CKnob* push = RackKnob()) {
        push->state = static_cast<uint16_t>(rackDrag ? 1 : 0);
        push->DrawHandle(flags, rackDrag);
    }
    for (bool right : {false, true})
        if (CResize* h = ResizeHandle(right)) h->DrawHandle(flags);
    // One entry per terminal index: the shafts do not slide, while each rod moves with its own end
    // of the rack, so the right one also takes in changes of length.
    const double linkage[4] = {0.0, rack.offset - kStartOffset, 0.0, rack.offset + length - kRightRodHome};
    for (int i = 0; i < 4; ++i)
        if (CMechTerm* t = MechTerminal(i)) t->DrawLinkage(flags, destroyed, linkage[i]);
}

// --- Stored form ---

void CRackPin::Serialize(CArchive& ar) {
    CMechComp::Serialize(ar);
    pinion.Serialize(ar);
    rack.Serialize(ar);
    wheel.Serialize(ar);
    if (Ctx().fileVersion <= 3) {
        // Older files end here and hold no handles: the rack starts again
        // at its defaults with all four.
        if (ar.IsStoring()) return;
        // The mass records above still had to be read to move the archive past them; the reset
        // then replaces their values.
        ResetState();
        rack.offset = kStartOffset;
        length = kDefaultLength;
        pinionAt = kDefaultPinion;
        DeleteHandles();
        CreateHandles();
        return;
    }
    lowerStop.Serialize(ar);
    upperStop.Serialize(ar);
    pinionFriction.Serialize(ar);
    rackFriction.Serialize(ar);
    if (ar.IsStoring()) {
        ar << length << pinionAt;
        return;
    }
    ar >> length >> pinionAt;
    // What only a damaged file gives: the defaults.
    if (!std::isfinite(length) || length <= 0.0) length = kDefaultLength;
    if (!std::isfinite(pinionAt)) pinionAt = kDefaultPinion;
    // A value that is not a number would spread through each later step and picture; zero momentum
    // simply starts the part at rest.
    if (!std::isfinite(rack.offset)) rack.offset = kStartOffset;
    if (!std::isfinite(rack.x)) rack.x = 0.0;
    if (!std::isfinite(rack.p)) rack.p = 0.0;
    if (!std::isfinite(pinion.offset)) pinion.offset = 0.0;
    if (!std::isfinite(pinion.x)) pinion.x = 0.0;
    if (!std::isfinite(pinion.p)) pinion.p = 0.0;
}
