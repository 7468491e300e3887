/*
 * Simulates two kinds of body on a straight track: a mass block running between two stops, and a
 * pair of carts that can collide. The block takes part in the circuit's equations: PrepareStep
 * sets it up, Stamp adds it with its stops and drag spring, and AcceptSolvedStep turns the solved
 * displacement into motion. The carts add nothing to the matrix; their PrepareStep settles
 * collisions, track ends and dragging, and AfterSolve then advances them. Both share the helpers
 * for knob drags and edge resizing, and both derive the length of travel from the width of their
 * bounds.
 */
#include "components/mechanical/sliding.h"

#include <algorithm>
#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/mechanical_handles.h"
#include "components/mechanical/mechanical_conventions.h"
#include "core/circuit.h"
#include "core/circuit_hooks.h"
#include "core/context.h"
#include "graphics/primitives.h"
#include "graphics/visual/visual.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "platform/numbers/number_exchange.h"
#include "text/text_part.h"
#include "text/value_label.h"

IMPLEMENT_SERIAL(CMassComp, CMechComp, 4)
IMPLEMENT_SERIAL(CTrolleys, CMechComp, 5)

namespace {
constexpr int kElementKindMass = 6;
constexpr uint16_t kRangeMass = 5;
constexpr uint16_t kRangeVelocity = 14;
constexpr int kMassCommand = 33915;
constexpr int kIdsMetresUnit = 36531;
constexpr int kIdsMetresPerSecondUnit = 36530;
constexpr double kGramsPerKilogram = 1000.0;
// Carts closer in speed than this never collide.
constexpr double kApproaching = 1e-24;

// Gives 0 when there is no circuit or its sample rate is unusable. Callers test for r > 0 before
// they divide by it, so a part outside a running circuit simply does not move.
double Rate(const CCircuit* c) { return c && c->sampleRate > 0.0 && std::isfinite(c->sampleRate) ? c->sampleRate : 0.0; }
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

void MarkChanged(CCircuit* c) {
    if (c) c->recording = 1;
}

// Wraps the running history index into the energy ring, so the oldest entry is overwritten once
// the ring is full.
int Slot(const CCircuit* c) { return c ? c->historyIndex % kEnergyHistory : 0; }

// Grams of a label as kilograms; 0 for what only a damaged file gives.
double Kilograms(CValue* label) {
    const double m = LabelValue(label) / kGramsPerKilogram;
    // A NaN fails m > 0.0 and so gives 0 as well; the isfinite test is there for infinity. A label
    // of 1000 g gives 1 kg.
    return m > 0.0 && std::isfinite(m) ? m : 0.0;
}

// The motion code and text of a sliding body: its speed, and its place
// when asked.
int DescribeMotion(std::string& text, double v, double position, bool withPosition, CCircuit* design) {
    text = FormatMechSpeed(Finite(v), kWireLinear, design);
    if (withPosition) text += ", " + FormatMechPosition(Finite(position), kWireLinear, design);
    return GetMotionCode(v, kWireLinear);
}

bool IsJoined(CTerminal* t) { return t && t->IsConnected(); }

CKnob* KnobById(CPart& part, int id) {
    for (CPart* c = part.firstChild; c; c = c->next)
        if (auto* k = KindOf<CKnob>(c))
            if (k->knobId == id) return k;
    return nullptr;
}

// Finds the index-th child of type T, counting from 0. The index goes down only on children of
// that type, so other children in between do not matter, and too large an index gives null.
template <class T>
T* ChildOf(CPart& part, int index = 0) {
    for (CPart* c = part.firstChild; c; c = c->next)
        if (auto* t = KindOf<T>(c))
            if (index-- == 0) return t;
    return nullptr;
}

// The resize handle whose offset is nearer the left edge (0) or the right.
CResize* ResizeHandle(CPart& part, bool right) {
    CResize* a = ChildOf<CResize>(part, 0);
    CResize* b = ChildOf<CResize>(part, 1);
    // With fewer than two handles there is nothing to compare: the one found, or null, is returned
    // whichever side was asked for.
    if (!a || !b) return a;
    const bool aRight = a->offsetX > b->offsetX;
    return aRight == right ? a : b;
}

// The width change a handle drag asks for, with the edge it moves; the
// change that the minimum width allows and whether it was clamped.
struct EdgeMove {
    bool right = true;
    // The signed shift of the moved edge, not the growth in width: pulling the left edge outwards
    // gives a negative number.
    int change = 0;
    bool clamped = false;
};

EdgeMove ClampEdgeMove(const CRect& bounds, int fromX, int toX, int minimum) {
    EdgeMove m;
    // The half of the part in which the drag began decides which edge moves; the exact middle
    // counts as right.
    m.right = fromX >= bounds.left + bounds.Width() / 2;
    // Widened to 64 bits before subtracting, since the difference of two extreme int coordinates
    // would overflow.
    const int64_t d = int64_t{toX} - fromX;
    const int64_t width = bounds.Width();
    int64_t newWidth = m.right ? width + d : width - d;
    if (newWidth < minimum) {
        newWidth = minimum;
        m.clamped = true;
    }
    // The upper cap keeps the result within an int. Unlike the minimum it does not set clamped, so
    // callers still report success.
    newWidth = std::min<int64_t>(newWidth, 1 << 20);
    const int64_t change = newWidth - width;
    // Turns the change in width back into a shift of the edge. With width 300 and minimum 240,
    // dragging the left edge 100 to the right asks for 200, is held at 240, and gives 60: the left
    // edge moves 60 to the right.
    m.change = static_cast<int>(m.right ? change : -change);
    return m;
}

// A knob drag: phase 0 grabs at `start`, 1 moves the target by the
// displacement (metres), 2 lets go.
void FollowKnob(int phase, double amount, double start, int32_t& dragging, double& target) {
    switch (phase) {
        case 0:
            dragging = 1;
            target = start;
            break;
        case 1:
            // Displacements add up on the target, not on the body, so the pointer's whole path is
            // kept even when the body lags or is blocked. A non-finite amount is dropped, since it
            // would spoil the target for the rest of the drag.
            if (std::isfinite(amount)) target += amount;
            break;
        // Any other phase ends the drag. The target keeps its last value, which is harmless
        // because phase 0 sets it anew.
        default: dragging = 0; break;
    }
}

void MoveLabel(CPart* label, int dx) {
    if (label) label->Offset(CSize(dx, 0));
}
}  // namespace

// --- CMassComp ---

CMassComp::CMassComp() {
    ApplyClassTraits(*this, {"CMassComp", 0x1, false, 0});
    // The stop records hold no side: a loaded stop rebuilds its law with
    // the side its owner gave it.
    leftStop.side = 0;
    rightStop.side = 1;
}

// The terminals are laid out with the part's corner at (0, 0), and Offset then shifts the part by
// (-12, -14). Children added after that must be given in the shifted frame. The value label is
// added last, after the knob and the handles.
void CMassComp::CreateDefaultChildren() {
    bounds = CRect(0, 0, kMinimumWidth, 28);
    auto* right = AddMechTerminal(1, kWireLinear, 240, 14, 133, 0, 1, 0, 0, 0);
    auto* left = AddMechTerminal(3, kWireLinear, 0, 14, 102, 0, 1, 0, 0, 0);
    Offset(CSize(-12, -14));
    RebuildTerminalArray();
    right->SetPartner(left);
    left->SetPartner(right);
    AddChild(new CKnob(115, 10, 12, 14, 0, this));
    AddHandles();
    AddValueLabel(*this, {1000.0, 1.0, 'k', kUnitGrams, kPlaceBelow, kRangeMass});
}

void CMassComp::AddHandles() {
    // Adding 12 and 14 undoes the shift made in CreateDefaultChildren. For a new part this is (0,
    // 0); for a part read from an older file it is the place where the part lies, so the same
    // handle coordinates serve both.
    const CSize at(bounds.left + 12, bounds.top + 14);
    for (int x : {214, 18}) {
        auto* handle = new CResize(x, 19, 12, 14, this, 1, 1);
        handle->bounds.OffsetRect(at.cx, at.cy);
        AddChild(handle);
    }
}

CKnob* CMassComp::Knob() const {
    for (CPart* c = firstChild; c; c = c->next)
        if (auto* k = KindOf<CKnob>(c)) return k;
    return nullptr;
}

double CMassComp::LabelMass() { return Kilograms(ValueLabelOf(*this)); }

// Puts the block back at its rest place with both stops disengaged from any earlier motion. The
// stops and the mass must get the same offset, because all three are moved by the same solved
// displacement afterwards.
void CMassComp::ResetState() {
    CMechComp::ResetState();
    trapezoidal = 0;
    stepAccepted_ = 0;
    for (CStop* stop : {&leftStop, &rightStop}) stop->SetPendingShift(0.0);
    leftStop.SetPositionAndSide(0.0, 0);
    rightStop.SetPositionAndSide(kTrackLength, 1);
    // A wider track keeps its right stop where the width puts it.
    if (bounds.Width() > kMinimumWidth) {
        // The 80 units are the parts of the width the block cannot travel: 22 before it, 32 for
        // the block and 26 for the right post. A width of 300 leaves 220 units, and 22 + 220 + 32
        // = 274 is just where the right post is drawn.
        rightStop.SetNominal((bounds.Width() - 80) / kUnitsPerMetre);
        rightStop.ApplyShift();
    }
    mass.Init();
    mass.offset = kRestPosition;
    leftStop.SetOffset(kRestPosition);
    rightStop.SetOffset(kRestPosition);
    kinetic.fill(0.0);
    dragging = 0;
    dragTarget = 0.0;
    ResetDisplayState();
}

void CMassComp::ResetDisplayState() {
    mass.Rebase();
    leftStop.ApplyShift();
    rightStop.ApplyShift();
}

// Opens a new step: clearing stepAccepted_ lets AcceptSolvedStep run once more. The mass is read
// from the label each time, so an edited label takes effect at the next step.
void CMassComp::PrepareStep() {
    stepAccepted_ = 0;
    const double m = LabelMass();
    mass.SetMass(m);
    if (m <= 0.0) mass.p = 0.0;
    const double r = Rate(circuit);
    // Prepare must see the same trapezoidal flag that Accept gets after the solve, which is why
    // the flag is cleared only at the end of AcceptSolvedStep.
    if (r > 0.0) mass.Prepare(r, trapezoidal);
}

void CMassComp::Stamp(CMatrix& m) {
    CTerminal* left = GetTerminal(0);
    CTerminal* right = GetTerminal(1);
    if (!left || !right) return;
    StampToReference(m, mass.GetConductance(), mass.GetSource(), right);
    // The block is rigid, so both ends move alike. The short makes the two nodes one value; this
    // is why the mass can be stamped on the right end only and AcceptSolvedStep reads only that
    // terminal.
    m.AddShort(left, right);
    StampToReference(m, leftStop.GetG(), leftStop.GetI(), left);
    StampToReference(m, rightStop.GetG(), rightStop.GetI(), right);
    // Dragging is a spring from the block to the pointer's target. Node values are displacements
    // within the step, so the source uses the distance still to go: with the target at 0.5 m and
    // the offset at 0.4 m, the spring pulls over 0.1 m. The stops stay stamped, so they keep
    // acting during a drag.
    if (dragging)
        StampToReference(m, kDragStiffness, -kDragStiffness * Finite(dragTarget - mass.offset), right);
}

// Both stops are given the same earliest and fraction, so their transitions are weighed against
// each other and against those of the other parts. Each stop is tested with the solved value of
// its own end.
void CMassComp::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    CTerminal* left = GetTerminal(0);
    CTerminal* right = GetTerminal(1);
    if (!left || !right) return;
    leftStop.FindTransition(earliest, fraction, s.At(left->node));
    rightStop.FindTransition(earliest, fraction, s.At(right->node));
}

void CMassComp::AfterSolve() {
    CMechComp::AfterSolve();
    MarkChanged(circuit);
    AcceptSolvedStep();
    DrawBody(DesignFlags(circuit));
}

// Takes over the solved displacement for the mass and both stops. The flag makes a second call
// within one step return at once, as accepting the same displacement twice would move the block
// twice. AfterSolve can therefore call it even if the step has been accepted already.
void CMassComp::AcceptSolvedStep() {
    if (stepAccepted_ || IsDestroyed()) return;
    stepAccepted_ = 1;
    CTerminal* right = GetTerminal(1);
    const double u = right ? right->Value() : 0.0;
    const double r = Rate(circuit);
    if (r > 0.0) mass.Accept(u, r, trapezoidal);
    leftStop.SetPendingShift(u);
    rightStop.SetPendingShift(u);
    const double v = mass.GetVelocity();
    // Uses the velocity after Accept, so the entry belongs to the end of the step: 1 kg at 2 m/s
    // is stored as 2 J.
    kinetic[Slot(circuit)] = Finite(mass.GetMass() * v * v / 2.0);
    // The rule served this step; a paired spring asks again for the next.
    trapezoidal = 0;
}

bool CMassComp::IsEngaged() { return leftStop.IsEngaged() || rightStop.IsEngaged(); }

int CMassComp::GetElementKind() { return kElementKindMass; }

// Receives the drag of the knob. The grab starts at the block's present position, so taking hold
// of the knob does not pull the block until the pointer moves.
void CMassComp::AccumulateInertia(CCircuit*, int phase, int, double amount, int) {
    FollowKnob(phase, amount, mass.GetPosition(), dragging, dragTarget);
}

// Moves one edge and everything placed relative to it. The block is placed from the left edge, so
// a left drag takes the knob along, while a right drag leaves it. Returns 0 if the minimum width
// held the drag back, 1 otherwise.
int CMassComp::CheckResize(CCircuit*, int fromX, int, int toX, int, int) {
    const EdgeMove e = ClampEdgeMove(bounds, fromX, toX, kMinimumWidth);
    const int d = e.change;
    CMechTerm* left = LeftTerminal();
    CMechTerm* right = RightTerminal();
    if (e.right) {
        bounds.right += d;
        if (right) {
            right->Offset(CSize(d, 0));
            // The right terminal has just moved by d but the block has not, so its anchor and
            // arrow point are moved back by d to stay at the block.
            right->OffsetAnchor(-d, 0);
            right->OffsetArrowPoint(-d, 0);
        }
        if (CResize* h = ResizeHandle(*this, true)) h->MoveOffset(d, 0);
    } else {
        bounds.left += d;
        if (left) left->Offset(CSize(d, 0));
        if (CKnob* k = Knob()) k->bounds.OffsetRect(d, 0);
        if (right) {
            // Here the block moves and the right terminal stays, so the anchor and arrow point
            // follow the block by d.
            right->OffsetAnchor(d, 0);
            right->OffsetArrowPoint(d, 0);
        }
        if (CResize* h = ResizeHandle(*this, true)) h->MoveOffset(-d, 0);
    }
    // Keeps the label in the middle. The two roundings complement each other: for d = 5 a right
    // drag moves it 2 and a left drag 3, so moving both edges by 5 moves the label by exactly 5.
    MoveLabel(ValueLabelOf(*this), e.right ? d / 2 : d - d / 2);
    const double stop = (bounds.Width() - 80) / kUnitsPerMetre;
    rightStop.SetNominal(stop);
    // A narrower track may leave the block beyond its new end. It is then set on the right stop,
    // and both stops get the same offset so that they agree with the mass.
    if (mass.offset > stop) {
        mass.offset = stop;
        leftStop.SetOffset(stop);
        rightStop.SetOffset(stop);
    }
    leftStop.ApplyShift();
    rightStop.ApplyShift();
    return e.clamped ? 0 : 1;
}

// 0x11C is 4 + 8 + 16 + 256, the four quantities GetProbeValue answers; the two must be changed
// together.
uint32_t CMassComp::GetProbeQuantities(int, int) { return 0x11C; }

double CMassComp::GetProbeValue(uint32_t quantity, int, int) {
    const double v = mass.GetVelocity();
    switch (quantity) {
        case 4: return mass.GetPosition();
        case 8: return v;
        case 16: return mass.GetAcceleration();
        case 256: return mass.GetMass() * v * v / 2.0;
        default: return 0.0;
    }
}

bool CMassComp::AcceptsProbeAt(int, int) { return true; }

// The block covers 22 to 54 units beyond its position, both ends included. Over it there is
// information at all times; to either side only when the terminal there is connected.
bool CMassComp::HasInfoAt(int x, int) {
    const int b = MetresToUnits(mass.GetPosition());
    const int rel = x - bounds.left;
    if (rel < b + 22) return IsJoined(GetTerminal(0));
    if (rel > b + 54) return IsJoined(GetTerminal(1));
    return true;
}

int CMassComp::Describe(std::string& text, int, CCircuit* design, int x, int) {
    const int b = MetresToUnits(mass.GetPosition());
    const int rel = x - bounds.left;
    // The same limits as in HasInfoAt. Beside the block the text gives only the speed, over it the
    // place as well.
    const bool overBlock = rel >= b + 22 && rel <= b + 54;
    return DescribeMotion(text, mass.GetVelocity(), mass.GetPosition(), overBlock, design);
}

void CMassComp::Draw(uint32_t flags) {
    DrawBody(flags);
    if (IsSelected()) DrawSelectionFrame(flags);
}

void CMassComp::DrawBody(uint32_t flags) {
    const bool destroyed = IsDestroyed();
    const bool animating = (flags & kAnimation) != 0;
    const int recolour = destroyed ? 1 : 0;
    // The track: a rail between two end posts at the stops.
    const int railY = bounds.top + 26;
    DrawPaletteLine(bounds.left + 18, railY, bounds.right - 22, railY, destroyed);
    if (CVisual* ends = MechanicalPictures(kTrackEndSet)) {
        ends->BlitTransparent(bounds.left + 18, bounds.top + 1, 0, recolour, 0);
        ends->BlitTransparent(bounds.right - 26, bounds.top + 1, 1, recolour, 0);
    }
    // Outside animation the block is shown at 102, its design place, wherever the simulation has
    // left it. The knob was created for that place, so below it is moved by x - 102.
    const int x = animating ? 22 + MetresToUnits(mass.GetPosition()) : 102;
    if (CVisual* block = GetVisual()) block->BlitTransparent(bounds.left + x, bounds.top + 2, 0, recolour, 0);
    for (CResize* h : {ChildOf<CResize>(*this, 0), ChildOf<CResize>(*this, 1)})
        if (h) h->DrawHandle(flags);
    if (CKnob* knob = Knob()) {
        knob->MoveTo(x - 102, 0);
        knob->DrawHandle(flags, dragging);
    }
    for (CTerminal* t : Terminals())
        if (auto* mt = KindOf<CMechTerm>(t)) {
            mt->SetOwnerSelected(selected);
            mt->DrawLinkage(flags, destroyed, mass.offset - kRestPosition);
        }
}

int CMassComp::GetToolButtons(int, int) { return kMassCommand; }

// The order of these calls is the layout in the file, so a new field cannot be put between them
// without breaking existing files.
void CMassComp::Serialize(CArchive& ar) {
    CMechComp::Serialize(ar);
    mass.Serialize(ar);
    leftStop.Serialize(ar);
    rightStop.Serialize(ar);
    if (!ar.IsLoading()) return;
    // A non-finite number would spread into every later step. The offset falls back to the rest
    // place, not to 0, which is where the left stop lies.
    if (!std::isfinite(mass.offset)) mass.offset = kRestPosition;
    if (!std::isfinite(mass.x)) mass.x = 0.0;
    if (!std::isfinite(mass.p)) mass.p = 0.0;
    if (Ctx().fileVersion <= 3) {
        // Older files had neither knob nor resize handles: both are added
        // behind the first child, and the part starts again at rest.
        if (CPart* front = firstChild) {
            RemoveChild(front);
            auto* knob = new CKnob(115, 10, 12, 14, 0, this);
            knob->bounds.OffsetRect(bounds.left + 12, bounds.top + 14);
            AddChild(knob);
            AddHandles();
            AddChild(front);
        }
        ResetState();
    }
}

// --- CTrolleys ---

CTrolleys::CTrolleys() {
    ApplyClassTraits(*this, {"CTrolleys", 0x1, false, 0});
    propertyPageId = kPageCarts;
    InitNumbers();
}

void CTrolleys::InitNumbers() {
    x1Number.Set(0.0, kPrefixMilli, LoadStringResource(kIdsMetresUnit), CNumber::kCustomRangeKind);
    // 100 milli is the 0.1 m that ResetState gives cart 2; the two defaults have to agree.
    x2Number.Set(100.0, kPrefixMilli, LoadStringResource(kIdsMetresUnit), CNumber::kCustomRangeKind);
    V1Number.Set(0.0, kPrefixMilli, LoadStringResource(kIdsMetresPerSecondUnit), kRangeVelocity);
    V2Number.Set(0.0, kPrefixMilli, LoadStringResource(kIdsMetresPerSecondUnit), kRangeVelocity);
}

CTrolleys::~CTrolleys() {
    // The probes no longer count the carts among the parts that point at
    // them.
    SetProbe(probe1_, nullptr);
    SetProbe(probe2_, nullptr);
    SetProbe(resizeProbe1_, nullptr);
    SetProbe(resizeProbe2_, nullptr);
}

void CTrolleys::CreateDefaultChildren() {
    bounds = CRect(0, 0, kMinimumWidth, 28);
    auto* t = AddMechTerminal(3, kWireLinear, 5, 14, 21, 0, 1, 0, 0, 0);
    t->SetEnds(CPoint(0, 0), CPoint(0, 0));
    Offset(CSize(-17, -14));
    RebuildTerminalArray();
    const CSize at(bounds.left, bounds.top);
    // The part has already been shifted by Offset, so children made with coordinates from its
    // corner must be moved by the same amount before they are added.
    auto place = [&](CPart* p) {
        p->bounds.OffsetRect(at.cx, at.cy);
        AddChild(p);
    };
    // The fifth argument is the knob id: 1 drags cart 2 and 0 drags cart 1. AccumulateInertia and
    // DrawBody rely on this numbering.
    place(new CKnob(455, 8, 0, 0, 1, this));
    place(new CKnob(47, 8, 0, 0, 0, this));
    place(new CResize(469, 19, 0, 0, this, 1, 1));
    place(new CResize(1, 19, 0, 0, this, 1, 1));
    // Labels in the middle of the part: cart 2's first, so that cart 1's
    // ends up the first child.
    for (int shift : {45, -45}) AddValueLabel(*this, {1000.0, 1.0, 'k', kUnitGrams, kPlaceBelow, kRangeMass}, CSize(shift, 0));
    UpdateNumbers();
}

CValue* CTrolleys::CartLabel(int index) { return ChildOf<CValue>(*this, index); }

double CTrolleys::Cart1Mass() { return Kilograms(CartLabel(0)); }
double CTrolleys::Cart2Mass() { return Kilograms(CartLabel(1)); }

// The largest position of either cart. The 74 units are the base of cart 2 (37) plus the 37 kept
// at the right, so at full travel cart 2 stands at width - 37, its design place.
double CTrolleys::TrackLength() const { return (bounds.Width() - 74) / kUnitsPerMetre; }

// Types 1 and 2 are the inelastic and semi-elastic entries of the property page; type 0 and any
// unknown value count as fully elastic.
double CTrolleys::Restitution() const {
    switch (collisionType) {
        case 1: return 0.0;
        case 2: return 0.5;
        default: return 1.0;
    }
}

CRect CTrolleys::CartRect(double position, int base) const {
    const int x = bounds.left + base + MetresToUnits(position);
    return CRect(x, bounds.top + 1, x + kCartWidth, bounds.top + 1 + kCartHeight);
}

// The bases 5 and 37 set the carts apart on screen, so each position is measured from its own
// origin. The carts meet when x1 equals x2, and x1 <= x2 is the normal order.
CRect CTrolleys::GetCart1Rect() { return CartRect(x1, 5); }
CRect CTrolleys::GetCart2Rect() { return CartRect(x2, 37); }

void CTrolleys::ResetState() {
    CMechComp::ResetState();
    x1 = 0.0;
    V1 = 0.0;
    x2 = 0.1;
    V2 = 0.0;
    dragging1 = dragging2 = 0;
    dragTarget1 = dragTarget2 = 0.0;
    collisionType = 0;
    InitNumbers();
    SetProbe(probe1_, nullptr);
    SetProbe(probe2_, nullptr);
    ResetDisplayState();
}

void CTrolleys::ResetDisplayState() {}

// Replaces a held probe and keeps the reference counts right. The slot is changed before the old
// probe is released, so it no longer names that probe at that moment. Apart from ForgetPart, the
// slots should be changed only through here.
void CTrolleys::SetProbe(CPart*& slot, CPart* probe) {
    if (slot == probe) return;
    CPart* old = slot;
    slot = probe;
    // A probe held in two slots is held twice.
    ReleaseReference(old);
    HoldReference(probe);
}

void CTrolleys::SetCartProbes(CPart* first, CPart* second) {
    SetProbe(probe1_, first);
    SetProbe(probe2_, second);
}

// Clears the slots directly, without releasing a reference, because the part itself is going away.
// All four slots are checked since one probe may sit in two of them.
void CTrolleys::ForgetPart(CPart* gone) {
    if (gone == probe1_) probe1_ = nullptr;
    if (gone == probe2_) probe2_ = nullptr;
    if (gone == resizeProbe1_) resizeProbe1_ = nullptr;
    if (gone == resizeProbe2_) resizeProbe2_ = nullptr;
    CMechComp::ForgetPart(gone);
}

// A probe belongs to a cart only if its rectangle equals the cart's exactly. So whenever a cart
// moves, MoveProbesToCarts must follow before the next PrepareStep, or the probe is not found and
// its slot is emptied.
CPart* CTrolleys::FindProbeAt(const CRect& cart) {
    CPart* group = circuit ? circuit->GetGroup(kGroupProbes) : nullptr;
    for (CPart* p = group ? group->firstChild : nullptr; p; p = p->next)
        if (ProbeTargetOf(p) == this && p->bounds == cart) return p;
    return nullptr;
}

CPart* CTrolleys::FindCart1Probe() { return FindProbeAt(GetCart1Rect()); }
CPart* CTrolleys::FindCart2Probe() { return FindProbeAt(GetCart2Rect()); }

void CTrolleys::MoveProbesToCarts() {
    if (probe1_) probe1_->bounds = GetCart1Rect();
    if (probe2_) probe2_->bounds = GetCart2Rect();
}

// Settles everything that happens to the carts in the coming step, in the order collision, track
// ends, dragging. AfterSolve will still add V / r to each cart that is not dragged, so positions
// set here must allow for that.
void CTrolleys::PrepareStep() {
    SetProbe(probe1_, FindCart1Probe());
    SetProbe(probe2_, FindCart2Probe());
    const double r = Rate(circuit);
    if (r <= 0.0) return;
    double m1 = Cart1Mass(), m2 = Cart2Mass();
    // Masses that do not add up to something (a damaged file) collide as
    // equal ones.
    if (!(m1 + m2 > 0.0)) m1 = m2 = 1.0;
    const double w = TrackLength();
    const double e = Restitution();
    const double p1 = x1 + V1 / r;
    const double p2 = x2 + V2 / r;
    bool collided = false;
    // A collision needs the foreseen places to have crossed and cart 1 to be closing in on cart 2.
    // The second test also keeps the divisor V1 - V2 below away from zero.
    if (!dragging1 && !dragging2 && p2 - p1 < 0.0 && V1 - V2 > kApproaching) {
        // Conserves momentum and scales the parting speed by e. With masses of 1 and 3 kg, speeds
        // of 2 and 0 m/s and e = 0, both carts leave at 0.5 m/s; with equal masses and e = 1 they
        // swap speeds.
        const double v1 = ((m1 - e * m2) * V1 + (1.0 + e) * m2 * V2) / (m1 + m2);
        const double v2 = ((m2 - e * m1) * V2 + (1.0 + e) * m1 * V1) / (m1 + m2);
        // c is the place of contact. Each cart is set back by one step of its new speed, so
        // AfterSolve brings both to c. With equal masses, e = 1, r = 100, x1 = 0.10, x2 = 0.11, V1
        // = 2 and V2 = 0, c is 0.11; x2 becomes 0.09 and returns to 0.11.
        const double c = (x2 * V1 - V2 * x1) / (V1 - V2);
        x1 = c - v1 / r;
        x2 = c - v2 / r;
        V1 = v1;
        V2 = v2;
        collided = true;
    }
    // At a track end the cart stops dead. With its speed at 0, AfterSolve leaves it exactly on the
    // limit.
    if (!dragging1 && p1 < 0.0) {
        x1 = 0.0;
        V1 = 0.0;
    }
    if (!dragging2 && p2 > w) {
        x2 = w;
        V2 = 0.0;
    }
    // p1 and p2 were foreseen with the speeds before the collision. After one they no longer tell
    // where the carts go, so these far-end tests are skipped.
    if (!collided) {
        if (!dragging1 && p1 > w) {
            x1 = w;
            V1 = 0.0;
        }
        if (!dragging2 && p2 < 0.0) {
            x2 = 0.0;
            V2 = 0.0;
        }
    }
    // A dragged cart is put straight on its target, since AfterSolve does not advance it. It stops
    // at the track end or at cart 2, which also loses its speed.
    if (dragging1) {
        const double t = dragTarget1;
        if (t < 0.0) {
            x1 = 0.0;
            V1 = 0.0;
        } else if (x2 + V2 / r < t) {
            V1 = 0.0;
            x1 = x2;
            V2 = 0.0;
        } else {
            // The speed is the distance covered times the rate: from 0.10 to 0.12 m at 100 steps a
            // second gives 2 m/s. It must be worked out before x1 is overwritten. It remains after
            // the knob is let go, so the cart runs on.
            V1 = (t - x1) * r;
            x1 = t;
        }
    }
    // The mirror case for cart 2, run second, so it already sees what dragging cart 1 has done to
    // x1 and V1.
    if (dragging2) {
        const double t = dragTarget2;
        if (t > w) {
            x2 = w;
            V2 = 0.0;
        } else if (x1 + V1 / r > t) {
            V2 = 0.0;
            x2 = x1;
            V1 = 0.0;
        } else {
            V2 = (t - x2) * r;
            x2 = t;
        }
    }
}

// The carts are not coupled to the circuit's equations; their motion comes from PrepareStep and
// AfterSolve alone.
void CTrolleys::Stamp(CMatrix&) {}

// Carries out the motion PrepareStep arranged. The probes and the numbers are updated only after
// the positions are final, because both are derived from them.
void CTrolleys::AfterSolve() {
    CMechComp::AfterSolve();
    MarkChanged(circuit);
    const double r = Rate(circuit);
    if (r > 0.0) {
        if (!dragging1) x1 += V1 / r;
        if (!dragging2) x2 += V2 / r;
    }
    x1 = Finite(x1);
    x2 = Finite(x2);
    V1 = Finite(V1);
    V2 = Finite(V2);
    MoveProbesToCarts();
    UpdateNumbers();
    Ui().UpdateActivePropertyBar(this);
    DrawBody(DesignFlags(circuit));
}

void CTrolleys::UpdateNumbers() {
    const double w = TrackLength();
    auto set = [](CNumber& n, double value, double low, double high) {
        // std::clamp is undefined when its lower limit exceeds the upper one, which can happen if
        // a file holds crossed carts, so the limits are sorted first. Only the displayed number is
        // limited; x1 and x2 stay as they are.
        n.SetValue(std::clamp(Finite(value), std::min(low, high), std::max(low, high)));
    };
    set(x1Number, x1, 0.0, x2);
    set(x2Number, x2, x1, w);
    V1Number.SetValue(Finite(V1));
    V2Number.SetValue(Finite(V2));
}

void CTrolleys::AccumulateInertia(CCircuit*, int phase, int handleId, double amount, int) {
    if (handleId == 1) FollowKnob(phase, amount, x2, dragging2, dragTarget2);
    else FollowKnob(phase, amount, x1, dragging1, dragTarget1);
}

int CTrolleys::CheckResize(CCircuit*, int fromX, int, int toX, int, int) {
    const EdgeMove e = ClampEdgeMove(bounds, fromX, toX, kMinimumWidth);
    const int d = e.change;
    if (e.right) {
        bounds.right += d;
        if (CResize* h = ResizeHandle(*this, true)) h->MoveOffset(d, 0);
    } else {
        bounds.left += d;
        if (CMechTerm* t = MechTerminal(0)) {
            t->OffsetStart(d, 0);
            t->OffsetAnchor(d, 0);
        }
        if (CResize* h = ResizeHandle(*this, true)) h->MoveOffset(-d, 0);
        for (int i = 0; i < 2; ++i)
            if (CKnob* k = ChildOf<CKnob>(*this, i)) k->bounds.OffsetRect(d, 0);
    }
    // The labels keep their places in the quarters of the track.
    const int quarter = e.right ? d / 4 : d - d / 4;
    const int threeQuarters = e.right ? 3 * d / 4 : d - 3 * d / 4;
    MoveLabel(CartLabel(0), quarter);
    MoveLabel(CartLabel(1), threeQuarters);
    const double w = TrackLength();
    // Carts beyond the new end are brought back to it. If both were beyond it, both end at w,
    // touching.
    x2 = std::min(x2, w);
    x1 = std::min(x1, w);
    UpdateNumbers();
    return e.clamped ? 0 : 1;
}

// Takes a second hold on the probes and blanks their rectangles during the resize. FindProbeAt
// cannot match a blank rectangle, so probe1_ and probe2_ may be emptied meanwhile; the resize
// slots keep the probes for EndResize, which must follow.
void CTrolleys::BeginResize() {
    SetProbe(resizeProbe1_, probe1_);
    SetProbe(resizeProbe2_, probe2_);
    for (CPart* p : {resizeProbe1_, resizeProbe2_})
        if (p) p->bounds = CRect();
}

void CTrolleys::EndResize() {
    // Gives the probes the carts' new rectangles, by which FindProbeAt recognises them again.
    if (resizeProbe1_) resizeProbe1_->bounds = GetCart1Rect();
    if (resizeProbe2_) resizeProbe2_->bounds = GetCart2Rect();
    SetProbe(resizeProbe1_, nullptr);
    SetProbe(resizeProbe2_, nullptr);
}

int CTrolleys::PrepareDelete(CCircuit* design) {
    const int answer = CMechComp::PrepareDelete(design);
    // The attached probes go with the part.
    for (CPart* p : {probe1_, probe2_})
        if (p) p->selected = 1;
    return answer;
}

// 0x10C is 4 + 8 + 256: place, speed and kinetic energy, as answered by GetProbeValue.
uint32_t CTrolleys::GetProbeQuantities(int, int) { return 0x10C; }

double CTrolleys::GetProbeValue(uint32_t quantity, int x, int) {
    // The cart whose left edge is nearer to x answers; at equal distance it is cart 1.
    const bool first = std::abs(x - GetCart1Rect().left) <= std::abs(x - GetCart2Rect().left);
    const double v = first ? V1 : V2;
    switch (quantity) {
        case 4: return first ? x1 : x2;
        case 8: return v;
        case 256: return (first ? Cart1Mass() : Cart2Mass()) * v * v / 2.0;
        default: return 0.0;
    }
}

bool CTrolleys::AcceptsProbeAt(int x, int y) {
    const CPoint p(x, y);
    return GetCart1Rect().PtInRect(p) || GetCart2Rect().PtInRect(p);
}

CRect CTrolleys::GetAttachRect(CRect& out, int x, int) {
    const CRect a = GetCart1Rect(), b = GetCart2Rect();
    // Compares x with the middle of the gap between the carts, doubled to avoid a rounded
    // division.
    out = 2 * x < a.right + b.left ? a : b;
    return out;
}

bool CTrolleys::HasInfoAt(int, int) { return true; }

int CTrolleys::Describe(std::string& text, int, CCircuit* design, int x, int) {
    const int64_t rel = int64_t{x} - bounds.left;
    // Splits the part between the carts, doubled to stay in whole numbers. With both positions at
    // 0 the limit is 38 units: 37 still describes cart 1, 38 cart 2.
    const bool first = 2 * rel < int64_t{MetresToUnits(x2)} + MetresToUnits(x1) + 76;
    return DescribeMotion(text, first ? V1 : V2, first ? x1 : x2, true, design);
}

void CTrolleys::Draw(uint32_t flags) {
    DrawBody(flags);
    if (IsSelected()) DrawSelectionFrame(flags);
}

void CTrolleys::DrawBody(uint32_t flags) {
    const bool destroyed = IsDestroyed();
    const int recolour = destroyed ? 1 : 0;
    const bool animating = (flags & kAnimation) != 0;
    const int railY = bounds.top + 27;
    DrawPaletteLine(bounds.left + 1, railY, bounds.right - 2, railY, destroyed);
    if (CVisual* ends = MechanicalPictures(kTrackEndSet)) {
        ends->BlitTransparent(bounds.left + 1, bounds.top + 1, 0, recolour, 0);
        ends->BlitTransparent(bounds.right - 5, bounds.top + 1, 1, recolour, 0);
    }
    // Outside animation the carts are drawn at the two ends of the track, whatever x1 and x2 hold.
    const int a = animating ? 5 + MetresToUnits(x1) : 5;
    const int b = animating ? 37 + MetresToUnits(x2) : bounds.Width() - 37;
    if (CVisual* cart = GetVisual()) {
        cart->BlitTransparent(bounds.left + a, bounds.top + 1, 0, recolour, 0);
        cart->BlitTransparent(bounds.left + b, bounds.top + 1, 1, recolour, 0);
    }
    for (int i = 0; i < 2; ++i)
        if (CResize* h = ChildOf<CResize>(*this, i)) h->DrawHandle(flags);
    // The knobs ride their carts (knob 0 on cart 1).
    if (CKnob* k = KnobById(*this, 0)) {
        k->MoveTo(a - 5, 0);
        k->DrawHandle(flags, dragging1);
    }
    if (CKnob* k = KnobById(*this, 1)) {
        // 437 is cart 2's design place in a part 474 units wide, for which the knob was created; a
        // wider part shifts the knob by the difference.
        k->MoveTo(b - 437, 0);
        k->DrawHandle(flags, dragging2);
    }
}

void CTrolleys::InitPropertyPage(PropertyPageHost* page) {
    if (page && page->HasControl(kIdCollisionCombo)) {
        page->ClearList(kIdCollisionCombo);
        page->AddListItem(kIdCollisionCombo, LoadStringResource(kIdsElastic), 0);
        page->AddListItem(kIdCollisionCombo, LoadStringResource(kIdsInelastic), 1);
        page->AddListItem(kIdCollisionCombo, LoadStringResource(kIdsSemiElastic), 2);
        // The list order is the numbering of collisionType, which Restitution and the name table
        // in DoPropertyExchange also use.
        page->SetListSelection(kIdCollisionCombo, std::clamp(collisionType, 0, 2));
    }
    CMechComp::InitPropertyPage(page);
}

// Marks which boxes the user has touched, so that saving takes over those alone. On gaining focus
// in a running circuit it holds the simulation, so the number does not change while being typed;
// pausedForEdit_ records that the pause was made here.
void CTrolleys::OnPropertyEditNotify(PropertyPageHost* page, int controlId, int gained) {
    int32_t* edited = nullptr;
    switch (controlId) {
        case kIdCart1Velocity: edited = &editedVelocity1; break;
        case kIdCart2Velocity: edited = &editedVelocity2; break;
        case kIdCart1Position: edited = &editedPosition1; break;
        case kIdCart2Position: edited = &editedPosition2; break;
        default: break;
    }
    if (edited) {
        *edited = 1;
        if (gained && circuit && !circuit->IsPaused()) {
            circuit->HoldPause();
            pausedForEdit_ = 1;
        }
    }
    CMechComp::OnPropertyEditNotify(page, controlId, gained);
}

void CTrolleys::DoPropertyExchange(PropertyExchange& dx) {
    const double w = TrackLength();
    UpdateNumbers();
    DDX_NumberBox(dx, kIdCart1Velocity, V1Number);
    DDX_NumberBox(dx, kIdCart2Velocity, V2Number);
    // Each position box is bounded by its own range, cart 1's by cart 2's
    // place, then cart 2's by cart 1's (as just taken), so that the carts
    // never cross.
    const CNumber::Range range1{0.0, Finite(x2) * 1000.0, kPrefixMilli, kPrefixMilli};
    DDX_NumberBox(dx, kIdCart1Position, x1Number, nullptr, &range1);
    // An untouched box is ignored, since it may show an older place than the cart has reached. x1
    // is set at once because range2 below is built from it.
    if (dx.IsSaving() && editedPosition1) x1 = std::clamp(Finite(x1Number.GetValue()), 0.0, std::max(0.0, x2));
    const CNumber::Range range2{Finite(x1) * 1000.0, w * 1000.0, kPrefixMilli, kPrefixMilli};
    DDX_NumberBox(dx, kIdCart2Position, x2Number, nullptr, &range2);
    if (dx.IsSaving() && editedPosition2) x2 = std::clamp(Finite(x2Number.GetValue()), std::min(x1, w), w);
    if (CValue* l = CartLabel(0)) DDX_ValueBox(dx, kIdCart1Mass, *l);
    if (CValue* l = CartLabel(1)) DDX_ValueBox(dx, kIdCart2Mass, *l);
    // The combo box shows the type's name; the name chosen sets it.
    static constexpr int kTypeNames[3] = {kIdsElastic, kIdsInelastic, kIdsSemiElastic};
    std::string name = LoadStringResource(kTypeNames[std::clamp(collisionType, 0, 2)]);
    dx.ExchangeText(kIdCollisionCombo, name);
    // If the name matches none of the three, the present type stays.
    int choice = collisionType;
    for (int i = 0; i < 3; ++i)
        if (name == LoadStringResource(kTypeNames[i])) choice = i;
    if (dx.IsSaving()) {
        if (editedVelocity1) V1 = Finite(V1Number.GetValue());
        if (editedVelocity2) V2 = Finite(V2Number.GetValue());
        // The marks are cleared only after all four have been used, the two for positions having
        // been read further up.
        editedVelocity1 = editedVelocity2 = editedPosition1 = editedPosition2 = 0;
        // Lifts only a pause that an edit here has caused; a circuit paused by the user stays
        // paused.
        if (pausedForEdit_ && circuit) circuit->SetPaused(0);
        pausedForEdit_ = 0;
        collisionType = std::clamp(choice, 0, 2);
        UpdateNumbers();
        MoveProbesToCarts();
    }
    CMechComp::DoPropertyExchange(dx);
}

// Order and widths of the fields are the file layout: the four motion values, a 16-bit type and a
// 32-bit reserved value that is carried through unchanged. The probes are written separately by
// SerializeLinks.
void CTrolleys::Serialize(CArchive& ar) {
    CMechComp::Serialize(ar);
    if (ar.IsStoring()) {
        ar << x1 << x2 << V1 << V2 << static_cast<uint16_t>(collisionType) << static_cast<uint32_t>(reserved);
        return;
    }
    uint16_t type = 0;
    uint32_t spare = 0;
    ar >> x1 >> x2 >> V1 >> V2 >> type >> spare;
    // An unknown type becomes 0, elastic. Non-finite motion values below become 0, so that they
    // cannot spread through later steps.
    collisionType = type <= 2 ? type : 0;
    reserved = static_cast<int32_t>(spare);
    x1 = Finite(x1);
    x2 = Finite(x2);
    V1 = Finite(V1);
    V2 = Finite(V2);
    UpdateNumbers();
}

void CTrolleys::SerializeLinks(CArchive& ar) {
    CMechComp::SerializeLinks(ar);
    if (ar.IsStoring()) {
        // Looks the probes up by their place first, as they may have been attached since the last
        // step; if none is found the one already held is written.
        SetProbe(probe1_, FindCart1Probe() ? FindCart1Probe() : probe1_);
        SetProbe(probe2_, FindCart2Probe() ? FindCart2Probe() : probe2_);
        ar.WriteObject(probe1_);
        ar.WriteObject(probe2_);
        return;
    }
    // Must read in the order written, cart 1's probe first. Going through SetProbe counts the
    // references that the destructor gives back.
    SetProbe(probe1_, static_cast<CPart*>(ar.ReadReference(RUNTIME_CLASS(CPart))));
    SetProbe(probe2_, static_cast<CPart*>(ar.ReadReference(RUNTIME_CLASS(CPart))));
}
