/*
 * Creates, places, joins, displays and stores the short wire segments that tie a component to the
 * net. A terminal's value, current and accumulator live either in its own fields or, while bound,
 * in a slot of a TerminalResults; the accessors choose between them, and binding or releasing
 * copies from one to the other. An accepted step then passes through the display functions, which
 * update arrow and indicator state and answer the flags that RedrawParts acts on. The editing half
 * keeps the link rings at the far end whole while a part is turned, lifted, landed or removed.
 */
#include "core/terminal.h"

#include <algorithm>
#include <cmath>

#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "core/design_version.h"

// The stored layout is chosen in Serialize by the file version from the context, not by the number
// given here.
IMPLEMENT_SERIAL(CTerminal, CWire, 2)
IMPLEMENT_SERIAL(CCBRailTerminal, CTerminal, 2)
IMPLEMENT_SERIAL(CCtrlBlockTerminal, CTerminal, 2)

namespace {
// A current of exactly this size still counts as flowing; anything smaller, such as 1e-9, gives no
// arrow.
constexpr double kCurrentDeadBand = 5e-9;
constexpr int kDefaultGrid = 8;

// The unit step outwards from a side.
CSize Outwards(int side) {
    switch (side) {
        case 0: return {0, -1};
        case 1: return {1, 0};
        case 2: return {0, 1};
        case 3: return {-1, 0};
        default: return {0, -1};
    }
}

CPoint RoundPoint(CFloatPoint p) {
    return CPoint(static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y)));
}

CFloatPoint ToFloat(CPoint p) { return CFloatPoint{static_cast<float>(p.x), static_cast<float>(p.y)}; }

// Nearest multiple of the grid, halves up, also for negative values.
int SnapToGrid(int v, int g) {
    if (g <= 0) return v;
    int64_t t = static_cast<int64_t>(v) + g / 2;
    int64_t q = t / g;
    if (t % g < 0) --q;
    return static_cast<int>(q * g);
}
}  // namespace

// --- Construction ---

CTerminal::CTerminal() { isDummyArea = 1; }

CTerminal* CTerminal::CreateAt(int side, CPoint nearPoint, int n, int k, int tag) {
    auto* t = new CTerminal;
    t->node = static_cast<uint16_t>(n);
    t->kind = k;
    t->direction = kDirectionEditing;
    t->logicLevel = kLogicLow;
    t->markerCode = kMarkerNone;
    t->ownerTag = tag;
    // Kind and side must be set before PlaceAt, which takes the length from one and the direction
    // from the other; the click area comes last because it copies the bounds.
    t->orientation = side;
    t->PlaceAt(nearPoint, nullptr);
    t->CreateClickArea(0);
    return t;
}

// A bound terminal empties its slot, so that TerminalResults::ReleaseAll skips it instead of
// writing to a deleted object, and marks the step stale.
CTerminal::~CTerminal() {
    if (results_) {
        results_->terminals[slot_] = nullptr;
        results_->stale = true;
    }
    SetPendingPartner(nullptr);
    owner_ = nullptr;
}

// Clears both plain pointers this class adds before the wire part drops its own, so none of them
// outlives the part that goes.
void CTerminal::ForgetPart(CPart* gone) {
    if (pendingPartner_ == gone) SetPendingPartner(nullptr);
    if (owner_ == gone) owner_ = nullptr;
    CWire::ForgetPart(gone);
}

void CTerminal::SetOwner(CComponent* owner) { owner_ = owner; }

// Each hold on a partner is paired with one release. The destructor and ForgetPart therefore come
// through here with null instead of clearing the field, and setting the same partner twice changes
// nothing.
void CTerminal::SetPendingPartner(CWire* partner) {
    if (pendingPartner_ == partner) return;
    ReleaseReference(pendingPartner_);
    pendingPartner_ = partner;
    HoldReference(partner);
}

// PlaceAt and ApplyRotation both measure with this, so a terminal whose kind changes has to be
// placed again for its ends to agree with it.
int CTerminal::LengthOfKind(int k) {
    switch (k) {
        case kWireKind3: return 12;
        case kWireKind4: return 56;
        case kWireKind5: return 48;
        default: return 20;
    }
}

// --- Geometry ---

CPoint CTerminal::GetNearEnd() const {
    return FarEndIsEnd() ? GetStartPoint() : GetEndPoint();
}

CPoint CTerminal::GetFarEnd() const {
    return FarEndIsEnd() ? GetEndPoint() : GetStartPoint();
}

CWire* CTerminal::GetFarLink() const {
    return FarEndIsEnd() ? GetEndLink() : GetStartLink();
}

bool CTerminal::IsConnected() const {
    CWire* nearLink = FarEndIsEnd() ? GetStartLink() : GetEndLink();
    return nearLink && GetFarLink();
}

// On side 1 with length 20, a near point of (40, 16) gives a far point of (60, 16). The far link
// is set last and by side, since on sides 0 and 3 the far end is the start point. Whatever was
// linked here before is overwritten without being told, so a joined terminal must leave its ring
// first, as ApplyRotation does through Disconnect.
void CTerminal::PlaceAt(CPoint nearPoint, CWire* farLink) {
    // The near end names the terminal itself.
    const CSize out = Outwards(orientation);
    const int len = GetLength();
    const CPoint farPoint(nearPoint.x + out.cx * len, nearPoint.y + out.cy * len);
    SetStartLink(this);
    SetEndLink(nullptr);
    SetEnds(nearPoint, farPoint);
    if (FarEndIsEnd()) SetEndLink(farLink);
    else SetStartLink(farLink);
}

CDummyPart* CTerminal::GetClickArea() const {
    for (CPart* c = firstChild; c; c = c->next)
        if (auto* area = dynamic_cast<CDummyPart*>(c)) return area;
    return nullptr;
}

// Without a click area this does nothing, so it may be called after any move. The area takes the
// terminal's bounds first and is then placed with an offset that depends on kind and side.
void CTerminal::PlaceClickArea() {
    CDummyPart* area = GetClickArea();
    if (!area) return;
    CPoint offset(0, 0);
    if (kind == kWireKind3) {
        static constexpr CPoint kOffsets[4] = {{1, -5}, {-8, 0}, {1, -3}, {0, 1}};
        if (orientation >= 0 && orientation <= 3) offset = kOffsets[orientation];
    } else if ((kind == kWireKind4 || kind == kWireKind5) && orientation == 1) {
        offset = CPoint(36, 0);
    }
    area->bounds = bounds;
    area->PlaceBeside(0, this, nullptr, &offset);
}

// An area that already exists is taken out of the child list and deleted first, so calling this
// again replaces the area and does not add a second.
void CTerminal::CreateClickArea(int) {
    if (CDummyPart* old = GetClickArea()) {
        RemoveChild(old);
        delete old;
    }
    AddChild(new CDummyPart(bounds, this));
    PlaceClickArea();
}

// --- Results ---

void CTerminal::SetMarkerStyle(bool on) { markerCode = on ? kMarkerFixedPicture : kMarkerNone; }

namespace {
// The arrow of a current through a terminal on a side.
int DirectionOf(double current, int side) {
    if (current >= kCurrentDeadBand || current <= -kCurrentDeadBand) {
        const bool positive = current > 0;
        const bool straight = side == 0 || side == 3;
        return (positive == straight) ? kDirectionIncreasing : kDirectionDecreasing;
    }
    return kDirectionNone;
}

// The indicator's logic level, colour and level for a value; true when
// one of them changed.
inline bool IndicatorFrom(CTerminal& t, double v, double low, double high) {
    if (t.markerCode == kMarkerNone || t.markerCode == kMarkerFixedPicture) return false;
    const int logic = v < low ? kLogicLow : v > high ? kLogicHigh : kLogicBetween;
    int colour = v >= -0.495 ? kMarkerPositive : kMarkerNegative;
    double magnitude = std::fabs(v);
    if (!(magnitude <= 1000.0)) magnitude = 1000.0;  // also for NaN
    // The level is the magnitude rounded to a whole number, with halves going up: 4.6 gives 5, 8.4
    // gives 8. From 9 on it stays at 8 and the colour says beyond, so 12 shows as positive beyond
    // at level 8. The cap at 1000 above keeps the conversion to int in range. A NaN fails the
    // colour test too and ends as negative beyond at level 8.
    int newLevel = static_cast<int>(magnitude + 0.505);
    if (newLevel >= 9) {
        newLevel = 8;
        colour = colour == kMarkerPositive ? kMarkerPositiveBeyond : kMarkerNegativeBeyond;
    }
    const bool changed = logic != t.logicLevel || colour != t.markerCode || newLevel != t.level;
    t.logicLevel = logic;
    t.markerCode = colour;
    t.level = static_cast<uint16_t>(newLevel);
    return changed;
}

// The display state after a step that gave the terminal this value and
// current, and the redraw flags it answers.
inline uint32_t DisplayFrom(CTerminal& t, bool destroyed, double low, double high, double v, double i) {
    if (destroyed) {
        // Redrawn once when the owner goes; nothing on later steps.
        if (t.ownerDestroyed) return 0;
        t.direction = kDirectionNone;
        t.logicLevel = kLogicLow;
        // Set before the partner is looked up, because GetDisplayPartner passes over destroyed
        // terminals; the marker then falls to the terminal joined here, if there is one.
        t.ownerDestroyed = 1;
        t.markerCode = kMarkerNone;
        t.level = 0;
        if (CTerminal* partner = t.GetDisplayPartner(); partner && partner->markerCode == kMarkerNone)
            partner->markerCode = kMarkerPlain;
        return kRedrawDraw | kRedrawErase;
    }
    uint32_t flags = 0;
    if (t.ownerDestroyed) {
        // Cleared before the lookup so that this terminal is a candidate again. The plain marker
        // it may receive also lets IndicatorFrom below run, which would stop at the code for no
        // marker.
        t.ownerDestroyed = 0;
        if (CTerminal* partner = t.GetDisplayPartner()) partner->markerCode = kMarkerPlain;
        flags = kRedrawDraw | kRedrawErasePartner | kRedrawDrawPartner;
    }
    if (const int d = DirectionOf(i, t.GetSide()); d != t.direction) {
        t.direction = d;
        flags |= kRedrawArrow;
    }
    // The old marker and level are saved before IndicatorFrom overwrites them; RedrawParts hands
    // them to DrawIndicator along with the new state.
    t.previousMarkerCode = t.markerCode;
    t.previousLevel = t.level;
    if (IndicatorFrom(t, v, low, high)) flags |= kRedrawIndicator;
    return flags;
}
}  // namespace

bool CTerminal::UpdateCurrentDirection() {
    const int d = DirectionOf(Current(), orientation);
    const bool changed = d != direction;
    direction = d;
    return changed;
}

// Leaves previousMarkerCode and previousLevel as they are; those are saved in DisplayFrom.
bool CTerminal::UpdateIndicator(double low, double high) { return IndicatorFrom(*this, Value(), low, high); }

// Reads the slot without testing results_, so the terminal must be bound. The node comes from the
// step's own array, the one it was compiled with, not from the terminal's field.
uint32_t CTerminal::AcceptBound(double low, double high) {
    const TerminalResults& r = *results_;
    return DisplayFrom(*this, false, low, high, r.nodeValues[r.nodes[slot_]], r.currents[slot_]);
}

// Picks which of two directly joined terminals shows the marker. The neighbour counts only when
// each names the other, which a ring of three or more members does not give. A fixed picture on
// either candidate means neither shows one. On equal sides this terminal wins, since it is tried
// first and a later one must rank strictly better.
CTerminal* CTerminal::GetDisplayPartner() {
    CTerminal* candidates[2] = {nullptr, nullptr};
    if (!ownerDestroyed) candidates[0] = this;
    auto* n = dynamic_cast<CTerminal*>(GetFarLink());
    if (n && n != this && !n->ownerDestroyed && n->GetFarLink() == this) candidates[1] = n;
    for (CTerminal* c : candidates)
        if (c && c->markerCode == kMarkerFixedPicture) return nullptr;
    // The one on the better side: right, left, bottom, top.
    auto rank = [](int side) {
        switch (side) {
            case 1: return 0;
            case 3: return 1;
            case 2: return 2;
            default: return 3;
        }
    };
    CTerminal* best = nullptr;
    for (CTerminal* c : candidates)
        if (c && (!best || rank(c->orientation) < rank(best->orientation))) best = c;
    return best;
}

uint32_t CTerminal::AcceptResult(const NodeSolution& solution, bool destroyed, uint32_t, double low, double high) {
    // The step reads a bound terminal itself; read here, it leaves the step.
    if (results_) Release();
    value_ = solution.At(node);
    // The accumulator holds what the pass added up; it becomes the current and is zeroed so that
    // the next pass starts from nothing. Release above has already copied a slot's sum into this
    // field.
    current_ = accumulator;
    accumulator = 0.0;
    return DisplayFrom(*this, destroyed, low, high, value_, current_);
}

// Must be called on a bound terminal. The three results are read through the accessors while
// results_ is still set; clearing it first would answer the old fields instead of the slot's.
void CTerminal::Release() {
    TerminalResults* r = results_;
    value_ = Value();
    current_ = Current();
    accumulator = CurrentAccumulator();
    r->terminals[slot_] = nullptr;
    r->stale = true;
    results_ = nullptr;
    accumulatorAt_ = &accumulator;
}

// All arrays get their full size before the loop, because each terminal keeps a pointer into
// accumulators and a later resize could leave it dangling. Currents and running sums are carried
// over from the terminals.
void TerminalResults::Bind(const std::vector<CTerminal*>& bound, size_t nodeCount) {
    ReleaseAll();
    terminals = bound;
    const size_t n = terminals.size();
    nodes.resize(n);
    currents.resize(n);
    accumulators.resize(n);
    size_t top = nodeCount;
    for (size_t s = 0; s < n; ++s) {
        CTerminal* t = terminals[s];
        if (t->results_) t->Release();
        nodes[s] = static_cast<uint16_t>(t->GetNode());
        currents[s] = t->current_;
        accumulators[s] = t->accumulator;
        t->results_ = this;
        t->slot_ = static_cast<uint32_t>(s);
        t->accumulatorAt_ = &accumulators[s];
        // Makes every bound node a valid index into nodeValues, even one beyond the count given: a
        // count of 4 with a terminal on node 9 gives 10 entries.
        top = std::max<size_t>(top, size_t{nodes[s]} + 1);
    }
    nodeValues.assign(top, 0.0);
    accepted = false;
    stale = false;
}

// Slots emptied by a terminal that left or was deleted are null and skipped. Value() must be read
// before results_ is cleared. The stale mark is left as it is; Bind clears it.
void TerminalResults::ReleaseAll() {
    for (size_t s = 0; s < terminals.size(); ++s) {
        CTerminal* t = terminals[s];
        if (!t) continue;
        t->value_ = t->Value();
        t->current_ = currents[s];
        t->accumulator = accumulators[s];
        t->results_ = nullptr;
        t->accumulatorAt_ = &t->accumulator;
    }
    terminals.clear();
    nodes.clear();
    currents.clear();
    accumulators.clear();
    nodeValues.clear();
    accepted = false;
}

// A null pointer counts as no values, so every node becomes 0. With 3 values for 5 nodes the last
// two become 0, and surplus values are ignored.
void TerminalResults::AcceptValues(const double* values, size_t count) {
    const size_t n = values ? std::min(count, nodeValues.size()) : 0;
    std::copy(values, values + n, nodeValues.begin());
    std::fill(nodeValues.begin() + static_cast<std::ptrdiff_t>(n), nodeValues.end(), 0.0);
    accepted = true;
}

// Both erasures come before any drawing, so that erasing one terminal cannot wipe what was just
// drawn of the other. The partner is looked up afresh here and may be this terminal itself.
void CTerminal::RedrawParts(uint32_t redraw, uint32_t drawFlags) {
    CTerminal* partner = (redraw & (kRedrawErasePartner | kRedrawDrawPartner)) ? GetDisplayPartner() : nullptr;
    if (redraw & kRedrawErase) Erase();
    if (partner && (redraw & kRedrawErasePartner)) partner->Erase();
    if (partner && (redraw & kRedrawDrawPartner)) partner->Draw(drawFlags);
    if (redraw & kRedrawDraw) Draw(drawFlags);
    if (redraw & kRedrawArrow) DrawCurrentArrow(drawFlags);
    if (redraw & kRedrawIndicator) DrawIndicator(previousMarkerCode, previousLevel, drawFlags);
}

// Drawing: terminal_draw.cpp.

// --- Net values ---

bool CTerminal::GatherNetValues(double& v, double& i, CWire* from, CWire* from2, const NodeSolution& solution,
                                GatherWalk* walk) {
    // With no wire to come from, the terminal answers for itself; the current's sign is turned
    // when the far end is the end point, that is on the right and bottom sides.
    if (!from) {
        v = Value();
        i = FarEndIsEnd() ? -Current() : Current();
        return true;
    }
    if (IsElectricalWireKind(kind)) {
        CWire::GatherNetValues(v, i, from, from2, solution, walk);
        i += Current();
        return true;
    }
    // For the other kinds a terminal that has a result answers it directly; when both are zero the
    // net is walked instead.
    if (Value() != 0.0 || Current() != 0.0) {
        v = Value();
        i = Current();
        return true;
    }
    return CWire::GatherNetValues(v, i, from, from2, solution, walk);
}

// --- Part operations ---

bool CTerminal::IsTerminal() { return true; }
bool CTerminal::IsEditablePart() { return false; }
bool CTerminal::HasEndAt(CPoint) { return false; }

// A fixed picture survives editing; any other marker goes until a later update sets it again.
void CTerminal::OnCircuitEdited() {
    direction = kDirectionEditing;
    if (markerCode != kMarkerFixedPicture) markerCode = kMarkerNone;
}

void CTerminal::OnEditSuspendToggled() {
    direction = kDirectionNone;
    logicLevel = kLogicLow;
    if (GetDisplayPartner() == this) markerCode = kMarkerPlain;
}

void CTerminal::AfterLoad(CCircuit* circuit, int pass) {
    CWire::AfterLoad(circuit, pass);
    if (pass == 1 && circuit) {
        // Direction, logic level and level are not in the record, so they are worked out again
        // from the stored value and current.
        UpdateCurrentDirection();
        UpdateIndicator(circuit->GetLogicLevels().lowInputLevel, circuit->GetLogicLevels().highInputLevel);
    }
}

// The pending partner moves to the new part only if that is a wire through one of the terminal's
// ends; otherwise the old one stays.
void CTerminal::ReplaceConnection(CPart* oldPart, CPart* newPart) {
    if (pendingPartner_ && pendingPartner_ == oldPart) {
        auto* w = dynamic_cast<CWire*>(newPart);
        if (w && (w->ContainsPoint(GetStartPoint()) || w->ContainsPoint(GetEndPoint()))) SetPendingPartner(w);
    }
    CWire::ReplaceConnection(oldPart, newPart);
}

int CTerminal::ApplyRotation(int newOrientation, int oldOrientation, int, int, CFloatPoint centre, int, int) {
    const CPoint nearTurned = RoundPoint(RotatePointInRectF(oldOrientation, newOrientation, ToFloat(GetNearEnd()), centre, true, -1));
    const CPoint farTurned = RoundPoint(RotatePointInRectF(oldOrientation, newOrientation, ToFloat(GetFarEnd()), centre, true, -1));
    // The side follows from the turned ends, with 2 units of slack for rounding. Near (50, 10) and
    // far (50, 30) give dx = 0 and dy = -20, hence side 2. If neither difference exceeds the
    // slack, the old side is kept.
    const int dx = nearTurned.x - farTurned.x, dy = nearTurned.y - farTurned.y;
    int side = orientation;
    if (dx < -2) side = 1;
    else if (dx > 2) side = 3;
    else if (dy < -2) side = 2;
    else if (dy > 2) side = 0;
    CCircuit* circuit = owner_ ? owner_->GetCircuit() : nullptr;
    const int g = circuit ? circuit->gridSize : kDefaultGrid;
    // The far end is what wires meet, so it is the end put on the grid; the near end is then
    // measured back from it by the terminal's length.
    const CPoint farPoint(SnapToGrid(farTurned.x, g), SnapToGrid(farTurned.y, g));
    // A terminal that moves away leaves what it was joined to.
    if (GetFarLink() && GetFarLink() != this) Disconnect(circuit);
    orientation = side;
    const CSize out = Outwards(side);
    const int len = GetLength();
    PlaceAt(CPoint(farPoint.x - out.cx * len, farPoint.y - out.cy * len), nullptr);
    PlaceClickArea();
    return side;
}

// The wires at a point form a ring of links. With A naming the terminal, the terminal naming B and
// B naming A, A is made to name B. With just two members the other one is left with a free end.
void CTerminal::Disconnect(CCircuit* circuit) {
    CWire* farLink = GetFarLink();
    if (!farLink || farLink == this) return;
    const CPoint farPoint = GetFarEnd();
    // Take the terminal out of the ring at its far end.
    CWire* before = FindRingPredecessor(farPoint);
    bool remains = false;
    if (before && before != this) {
        if (before == farLink) before->SetLinkAt(farPoint, nullptr);  // two joined ends
        else before->SetLinkAt(farPoint, farLink);
        remains = true;
    }
    if (FarEndIsEnd()) SetEndLink(nullptr);
    else SetStartLink(nullptr);
    // What stays joined keeps the net's number; the terminal takes a new one.
    if (remains && circuit) {
        const int fresh = circuit->AllocateNode();
        // When no number is to be had, the terminal keeps the old one. Without a circuit none is
        // asked for.
        if (fresh > 0) {
            node = static_cast<uint16_t>(fresh);
            NoteDesignChange();
        }
    }
}

void CTerminal::DetachConnections(CCircuit* circuit) {
    // Only the far end leads anywhere; the run of wires there goes with the
    // terminal, up to the next terminal or junction.
    const bool farIsStart = !FarEndIsEnd();
    CWire* farLink = GetFarLink();
    if (farLink && farLink != this) {
        GatherWalk seen;
        // Marks the terminal as visited beforehand, so that the walk along the run treats it as
        // already seen.
        seen.Visit(this);
        std::vector<CWire*> doomed;
        CWire* remains = DetachRunBeyond(farIsStart, circuit, seen, doomed);
        if (farIsStart) SetStartLink(nullptr);
        else SetEndLink(nullptr);
        // The run is deleted after the terminal's own far link is cleared, so that link does not
        // point at a deleted wire.
        for (CWire* w : doomed) delete w;
        // What stays joined keeps the net's number; the terminal takes a new
        // one, which its owner gives back when it goes.
        if (remains && circuit) {
            const int fresh = circuit->AllocateNode();
            if (fresh > 0) {
                node = static_cast<uint16_t>(fresh);
                NoteDesignChange();
            }
        }
    }
    // Goes straight to CPart, passing over CWire, because the wire links have been dealt with
    // above.
    CPart::DetachConnections(circuit);
}

// The stub takes over the terminal's place in the ring as well as its node and kind, so the net
// stays whole while the part is away. The circuit owns the stub; the caller holds a plain pointer
// to give to LeadStubTo or DropStub.
CWire* CTerminal::HandOverToStub(CCircuit* circuit) {
    CWire* farLink = GetFarLink();
    if (!circuit || !farLink || farLink == this) return nullptr;
    const CPoint p = GetFarEnd();
    auto* stub = new CWire(p, node, kind);
    // The member of the ring that named the terminal names the stub, and
    // the stub names what the terminal named.
    if (CWire* before = FindRingPredecessor(p); before && before != this) ReplaceLink(before, this, stub);
    stub->SetStartLink(farLink);
    if (FarEndIsEnd()) SetEndLink(nullptr);
    else SetStartLink(nullptr);
    circuit->AddChild(stub);
    return stub;
}

void CTerminal::LeadStubTo(CWire* stub, CCircuit* circuit) {
    // The stub may have left the circuit in the meantime, so membership is checked before anything
    // in it is read.
    if (!stub || !circuit || !circuit->ContainsPart(stub)) return;
    const CPoint p = stub->GetStartPoint(), q = GetFarEnd();
    CWire* farLink = GetFarLink();
    if (q == p && (!farLink || farLink == this)) {
        // Back where it was: the terminal takes the stub's place again.
        CWire* next = stub->GetStartLink() ? stub->GetStartLink() : stub->GetEndLink();
        if (CWire* before = stub->FindRingPredecessor(p); before && before != stub) ReplaceLink(before, stub, this);
        if (FarEndIsEnd()) SetEndLink(next == stub ? nullptr : next);
        else SetStartLink(next == stub ? nullptr : next);
        stub->SetStartLink(nullptr);
        stub->SetEndLink(nullptr);
        circuit->RemoveChild(stub);
        delete stub;
        return;
    }
    // The corner: the leg that meets the terminal comes from outside the
    // part, the terminal's way when that leg arrives from beyond the far
    // end, else from the side (for the mechanical kinds, a level leg and
    // then one at 45 degrees, as they are drawn).
    const CPoint nearEnd = GetNearEnd();
    const int outX = (q.x > nearEnd.x) - (q.x < nearEnd.x), outY = (q.y > nearEnd.y) - (q.y < nearEnd.y);
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    CPoint corner;
    // With the near end at (40, 16), the far end q at (60, 16) and the stub p at (100, 48), p lies
    // the way the terminal points and the corner is (100, 16). With p at (20, 48) it lies behind,
    // and the corner becomes (60, 48), so that the last leg arrives from the side.
    if (outY == 0) corner = sign(p.x - q.x) == outX ? CPoint(p.x, q.y) : CPoint(q.x, p.y);
    else corner = sign(p.y - q.y) == outY ? CPoint(q.x, p.y) : CPoint(p.x, q.y);
    const bool slanted = kind == kWireRotation || kind == kWireLinear;
    // From p = (0, 0) to q = (40, 16) this gives (56, 0): a level leg, then one that goes 16 left
    // and 16 down.
    if (slanted) corner = CPoint(q.x + q.y - p.y, p.y);
    std::vector<CPoint> path{p};
    if (!(corner == p || corner == q || p.x == q.x || p.y == q.y)) path.push_back(corner);
    path.push_back(q);
    // A lead never runs over its own part (a part turned half round has
    // its far ends on opposite sides), and rather not back along a wire that
    // meets the stub (it would lie over it, a tail beyond the turn): it goes
    // round the part instead, beside it on the side nearer the stub.
    if (owner_ && !slanted) {
        const CRect body = owner_->bounds;
        const auto sgn = [](int v) { return (v > 0) - (v < 0); };
        // A leg across the part costs 2, and each wire at the stub's point that leaves the same
        // way as the first leg costs 1. The added 1 gives a level or upright leg some thickness,
        // as a flat rectangle has no area to intersect. The walk round the ring stops after 16
        // members even if it does not come back to the stub.
        const auto cost = [&](const std::vector<CPoint>& legs) {
            int c = 0;
            for (size_t i = 0; i + 1 < legs.size(); ++i) {
                const CPoint a = legs[i], b = legs[i + 1];
                const CRect leg(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1);
                if (leg.Intersects(body)) c += 2;
            }
            if (legs.size() > 1) {
                const CPoint way(sgn(legs[1].x - p.x), sgn(legs[1].y - p.y));
                CWire* member = stub->LinkAt(p);
                for (int n = 0; n < 16 && member && member != stub; ++n) {
                    const CPoint o = member->GetOtherEnd(p);
                    if (o != p && CPoint(sgn(o.x - p.x), sgn(o.y - p.y)) == way) c += 1;
                    member = member->LinkAt(p);
                }
            }
            return c;
        };
        if (cost(path) > 0) {
            // Keeps at least 16 units clear of the edge and goes outwards to a multiple of 8: a
            // right edge at 100 gives 120, a left edge at 100 gives 80.
            const auto beyond = [](int edge, int way) { return way > 0 ? (edge + 16 + 7) / 8 * 8 : (edge - 16) / 8 * 8; };
            const CPoint centre = body.CenterPoint();
            const int wayX = p.x >= centre.x ? 1 : -1, wayY = p.y >= centre.y ? 1 : -1;
            const int x = beyond(wayX > 0 ? body.right : body.left, wayX);
            const int y = beyond(wayY > 0 ? body.bottom : body.top, wayY);
            // In order: the two simple corners, the ways round on the side nearer the stub, then
            // their mirror images through the part's centre. A candidate must be strictly cheaper
            // to win, so on equal cost the earlier one stays.
            const std::vector<CPoint> candidates[] = {
                {p, CPoint(p.x, q.y), q},        {p, CPoint(q.x, p.y), q},
                {p, CPoint(x, p.y), CPoint(x, q.y), q}, {p, CPoint(p.x, y), CPoint(q.x, y), q},
                {p, CPoint(-x + 2 * centre.x, p.y), CPoint(-x + 2 * centre.x, q.y), q},
                {p, CPoint(p.x, -y + 2 * centre.y), CPoint(q.x, -y + 2 * centre.y), q},
            };
            int best = cost(path);
            for (const std::vector<CPoint>& candidate : candidates) {
                // Points that coincide are merged, so that no wire of zero length is made between
                // them.
                std::vector<CPoint> legs{candidate.front()};
                for (size_t i = 1; i < candidate.size(); ++i)
                    if (candidate[i] != legs.back()) legs.push_back(candidate[i]);
                const int c = cost(legs);
                if (c < best) {
                    best = c;
                    path = std::move(legs);
                    if (c == 0) break;
                }
            }
        }
    }
    CWire* last = stub;
    // The stub becomes the first leg and each further corner gets a new wire: p, corner, q makes
    // the stub and one more. Which end of a wire lies at a corner is asked for each time, since
    // either its start or its end may be there.
    stub->SetEnds(path[0], path[1]);
    for (size_t i = 1; i + 1 < path.size(); ++i) {
        const CPoint at = path[i];
        auto* leg = new CWire(at, stub->node, stub->kind);
        leg->SetEnds(at, path[i + 1]);
        if (last->GetStartPoint() == at) last->SetStartLink(leg);
        else last->SetEndLink(leg);
        if (leg->GetStartPoint() == at) leg->SetStartLink(last);
        else leg->SetEndLink(last);
        circuit->AddChild(leg);
        leg->UpdateBlockMembership(circuit);
        last = leg;
    }
    stub->UpdateBlockMembership(circuit);
    JoinTo(last, circuit);
}

void CTerminal::DropStub(CWire* stub, CCircuit* circuit) {
    if (!stub || !circuit || !circuit->ContainsPart(stub)) return;
    const CPoint p = stub->GetStartPoint();
    CWire* next = stub->LinkAt(p);
    // If the ring had just two members, the other is left free; with more, the predecessor names
    // the stub's successor, which closes the ring without it.
    if (CWire* before = stub->FindRingPredecessor(p); before && before != stub)
        ReplaceLink(before, stub, next == before || next == stub ? nullptr : next);
    stub->SetStartLink(nullptr);
    stub->SetEndLink(nullptr);
    circuit->RemoveChild(stub);
    delete stub;
}

// Without an owner the far end is answered in circuit coordinates; an owner orientation outside 0
// to 7 leaves the offset unturned.
CPoint CTerminal::GetOwnerRelativePoint(CCircuit*) {
    CPoint far = GetFarEnd();
    if (!owner_) return far;
    CPoint ref;
    owner_->GetReferencePoint(ref);
    const CPoint rel(far.x - ref.x, far.y - ref.y);
    const int o = owner_->orientation;
    if (o < 0 || o > 7) return rel;
    return RotatePointInRect(o, 0, rel, CPoint(0, 0), true, -1);
}

// --- Stored form ---

namespace {
// Keeps the click area out of the child list while the wire part of the
// record is written, and puts it back also when writing fails.
class ClickAreaAside {
public:
    explicit ClickAreaAside(CTerminal* t) : t_(t), area_(t->GetClickArea()) {
        if (area_) t_->RemoveChild(area_);
    }
    ~ClickAreaAside() {
        if (area_) t_->AddChild(area_);
    }
    ClickAreaAside(const ClickAreaAside&) = delete;
    ClickAreaAside& operator=(const ClickAreaAside&) = delete;
    bool HadArea() const { return area_ != nullptr; }

private:
    CTerminal* t_;
    CDummyPart* area_;
};
}  // namespace

void CTerminal::Serialize(CArchive& ar) {
    const uint16_t v = Ctx().fileVersion;
    if (ar.IsStoring()) {
        // Declared outside the block because the area is back in the child list, and the helper
        // gone, by the time the marker word is written.
        bool hadArea;
        {
            ClickAreaAside aside(this);
            hadArea = aside.HadArea();
            CWire::Serialize(ar);
        }
        if (v <= 2) ar << static_cast<uint16_t>(OldWireDirection(orientation));
        // The hundred in this word says that there was no click area: marker 7 is stored as 7 with
        // one and as 107 without. This relies on marker codes staying below 100. Value and current
        // go through the accessors, so a bound terminal stores its slot's results.
        ar << static_cast<uint16_t>(markerCode + (hadArea ? 0 : 100)) << Value() << Current();
        if (v > 3) ar << static_cast<uint16_t>(ownerDestroyed);
        if (HasProductNibble(v)) ar << uint16_t{0};
        if (IsFileVersionAtLeast(v, 0x10B3, 0x20B1)) ar << static_cast<uint32_t>(ownerTag);
        return;
    }
    CWire::Serialize(ar);
    uint16_t w = 0;
    if (v <= 2) {
        ar >> w;
        orientation = ConvertOldWireDirection(w);
    }
    ar >> w;
    const bool withArea = w < 100;
    markerCode = withArea ? w : w - 100;
    // Fills the terminal's own fields directly, so the terminal must not be bound while it is
    // read.
    ar >> value_ >> current_;
    ownerDestroyed = 0;
    if (v > 3) {
        ar >> w;
        ownerDestroyed = w;
    }
    if (HasProductNibble(v)) ar >> w;  // reserved
    if (IsFileVersionAtLeast(v, 0x10B3, 0x20B1)) {
        uint32_t tag = 0;
        ar >> tag;
        // The tag travels as an unsigned word and is cast back, so -1 comes back as -1.
        ownerTag = static_cast<int32_t>(tag);
    }
    // A stored click area (from a writer that kept it) is replaced.
    if (CDummyPart* stored = GetClickArea()) {
        RemoveChild(stored);
        ar.Discard(stored);
    }
    if (withArea) CreateClickArea(0);
}

// --- CCBRailTerminal ---

int CCBRailTerminal::CanConnect(CPoint point, CCircuit* circuit, int otherKind, CPart* other) {
    // The inner terminal refuses before the general test is made; any other goes through the usual
    // rules.
    if (inner) return kConnectRefused;
    return CTerminal::CanConnect(point, circuit, otherKind, other);
}

bool CCBRailTerminal::HasInfoAt(int, int) { return false; }

void CCBRailTerminal::Serialize(CArchive& ar) {
    CTerminal::Serialize(ar);
    if (ar.IsStoring()) ar << inner;
    else ar >> inner;
}

// --- CCtrlBlockTerminal ---

int CCtrlBlockTerminal::Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) {
    int answer = CTerminal::Describe(text, stringId, circuit, x, y);
    text = name + " : " + text;
    return answer;
}

void CCtrlBlockTerminal::Serialize(CArchive& ar) {
    CTerminal::Serialize(ar);
    if (ar.IsStoring()) {
        ar << name << static_cast<uint32_t>(tag);
        return;
    }
    uint32_t t = 0;
    ar >> name >> t;
    tag = static_cast<int32_t>(t);
    // New terminals of the design's blocks must not repeat a stored tag.
    int32_t& last = Ctx().lastBlockTerminalTag;
    // The mark only rises: with 12 on record, reading tag 9 leaves it and reading 15 moves it to
    // 15.
    if (tag > last) last = tag;
}

// --- The ground terminal ---

CTerminal* GroundTerminal() {
    // Made on the first call and shared by all callers, who must not delete it. No code here frees
    // it, so it stays valid until the program ends.
    static CTerminal* ground = [] {
        auto* t = new CTerminal;
        t->node = 0;
        return t;
    }();
    return ground;
}
