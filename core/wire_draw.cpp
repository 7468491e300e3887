// Drawing wires with the mouse: a path of at most two legs on the grid
// from a wire or terminal, checked point by point, turned into segments on
// release and joined to what it meets.
#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "core/part_geometry.h"
#include "core/part_view.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "core/wire_route.h"
#include "graphics/primitives.h"

namespace {

CWireDrawState& State() { return Ctx().wireDraw; }

// Why the path drawn is refused, and whether a release ended a drawing so.
// Every segment and pin of a design with its ends and what they join, as
// a set: a pin by itself, a segment by where it runs, each end by where it
// lies and what it joins, in the segment's own direction, with what else
// the segment stores. A drawing that cut a segment and joined it again
// leaves other segment objects, or the same ones in another order, yet the
// same wiring.
using Place = std::tuple<int, int, int, int>;  // a segment's ends, the lesser first
Place PlaceOf(const CWire* w) {
    if (!w) return {};
    const CPoint a = w->GetStartPoint(), b = w->GetEndPoint();
    return std::min(std::make_tuple(a.x, a.y, b.x, b.y), std::make_tuple(b.x, b.y, a.x, a.y));
}
// What a wire end joins: a pin, or a segment by where it runs.
using Joined = std::pair<const CWire*, Place>;
Joined JoinedOf(CWire* link) {
    if (!link) return {};
    if (link->IsTerminal()) return {link, {}};
    return {nullptr, PlaceOf(link)};
}
using WireEnd = std::tuple<int, int, Joined>;
// What a segment stores besides its ends: its kind, direction and options,
// and where the marks it carries (cross-overs) lie.
using Stored = std::tuple<int, int, int, std::vector<Place>>;
using WiringShape = std::vector<std::tuple<const CWire*, Place, WireEnd, WireEnd, Stored>>;
void CollectWiring(CPart* part, WiringShape& out) {
    if (auto* w = dynamic_cast<CWire*>(part)) {
        const CPoint a = w->GetStartPoint(), b = w->GetEndPoint();
        std::vector<Place> marks;
        for (CPart* c = w->firstChild; c; c = c->next)
            marks.emplace_back(c->bounds.left, c->bounds.top, c->bounds.right, c->bounds.bottom);
        std::sort(marks.begin(), marks.end());
        // Which end a segment starts from is kept: a segment joined again
        // the other way round is stored so.
        out.emplace_back(w->IsTerminal() ? w : nullptr, PlaceOf(w), WireEnd{a.x, a.y, JoinedOf(w->GetStartLink())},
                         WireEnd{b.x, b.y, JoinedOf(w->GetEndLink())},
                         Stored{w->kind, w->orientation, w->options, std::move(marks)});
    }
    for (CPart* c = part->firstChild; c; c = c->next) CollectWiring(c, out);
}
WiringShape WiringOf(CCircuit* circuit) {
    WiringShape shape;
    if (CPart* design = DesignAsPart(circuit)) CollectWiring(design, shape);
    std::sort(shape.begin(), shape.end());
    return shape;
}

struct RouteVerdict {
    WireRouteRefusal refusal = WireRouteRefusal::None;
    bool refusedAtRelease = false;
    bool touched = false;  // the drawing laid, joined or took away a segment
    const CCircuit* design = nullptr;  // the design the drawing began in
    WiringShape wiring;                // its wiring as the drawing began
};
RouteVerdict& Verdict() {
    static RouteVerdict verdict;
    return verdict;
}

int Sign(int v) { return (v > 0) - (v < 0); }

// One grid step; a grid of 0 (from a damaged file) walks by 1.
int GridStep(const CCircuit* circuit) { return std::max(1, DesignGrid(circuit)); }

// The groups whose parts carry terminals: components, and flowchart blocks
// (components kept in a group of their own).
constexpr int kPinGroups[] = {kGroupComponents, kGroupFlowObjects};

// The wire or terminal at the point, other than `excluded`: wires first,
// then the terminals of components and flowchart blocks.
CWire* WireAt(CCircuit* circuit, CPoint point, const CWire* excluded) {
    if (CPart* wires = circuit->GetGroup(kGroupWires))
        for (CPart* w = wires->firstChild; w; w = w->next)
            if (w != excluded && w->IsWire() && w->ContainsPoint(point)) return static_cast<CWire*>(w);
    for (int group : kPinGroups)
        if (CPart* parts = circuit->GetGroup(group))
            for (CPart* c = parts->firstChild; c; c = c->next)
                for (CPart* t = c->firstChild; t; t = t->next)
                    if (t != excluded && t->IsTerminal() && t->ContainsPoint(point)) return static_cast<CWire*>(t);
    return nullptr;
}

// How far beside a pin (logical units) the pointer still aims at it.
constexpr int kPinReach = 4;

bool HasBendRecord(const CWire* wire) {
    const auto& bends = State().bends;
    return std::any_of(bends.begin(), bends.end(), [&](const CWireBend& b) { return b.wire == wire; });
}

void DrawLeg(CPoint a, CPoint b) {
    if (a == b) return;
    DrawXorLine(a.x, a.y, b.x, b.y, 0);
}

}  // namespace

CTerminal* PinNear(CCircuit* circuit, CPoint at, int reach, bool (*accept)(const CTerminal*)) {
    CTerminal* best = nullptr;
    long bestDistance = 0;
    for (int group : kPinGroups)
        for (CPart* c = circuit ? circuit->GetGroup(group) : nullptr, *p = c ? c->firstChild : nullptr; p; p = p->next)
            if (auto* component = dynamic_cast<CComponent*>(p))
                for (CTerminal* pin : component->Terminals()) {
                    CRect grown = pin->bounds;
                    grown.InflateRect(reach, reach);
                    if ((accept && !accept(pin)) || !grown.PtInRect(at)) continue;
                    const CPoint end = pin->GetFarEnd();
                    const long dx = end.x - at.x, dy = end.y - at.y;
                    if (!best || dx * dx + dy * dy < bestDistance) {
                        best = pin;
                        bestDistance = dx * dx + dy * dy;
                    }
                }
    return best;
}

WireRouteRefusal LastWireRouteRefusal() { return Verdict().refusal; }
bool WireRouteRefusedAtRelease() { return Verdict().refusedAtRelease; }
bool WireDrawingTouchedDesign() { return Verdict().touched; }
bool WireDrawingLeftWiringAsFound(CCircuit* circuit) {
    return circuit && circuit == Verdict().design && WiringOf(circuit) == Verdict().wiring;
}

int CWire::OnMouseDown(CCircuit* circuit, int x, int y) {
    CWireDrawState& d = State();
    if (d.wire || (DesignFlags(circuit) & kDesignEditLocked)) return 0;
    d.valid = 1;
    d.finished = false;
    Verdict() = RouteVerdict{};
    Verdict().design = circuit;
    Verdict().wiring = WiringOf(circuit);
    Ctx().wireDrawStartSide = 19;
    // A pin joins only at its outer end: a press anywhere on it draws from
    // there (a path begun inside a pin would cut the pin in two).
    const CPoint p = IsTerminal() ? static_cast<CTerminal*>(this)->GetFarEnd() : SnapPointToGrid(CPoint(x, y), circuit);
    d.start = d.current = d.bend = p;
    d.target = nullptr;
    d.level = 2;
    const uint32_t flags = DesignFlags(circuit);
    if (!IsTerminal()) Select(flags);
    int started = 0;
    if (CanConnect(p, circuit, kind, nullptr) > kConnectRefused) {
        d.wire = this;
        d.clicked = this;
        Ctx().wireDrawStartSide = orientation;
        SetDrawCursor(true);
        started = 1;
    }
    if (CPart* design = DesignAsPart(circuit)) {
        design->OnCircuitEdited();
        design->Redraw(flags);
    }
    return started;
}

bool CWire::DrawnIn(const CCircuit* circuit) {
    CWire* w = State().wire;
    if (!w || !circuit) return false;
    if (w->IsTerminal()) {
        const CComponent* owner = static_cast<CTerminal*>(w)->GetOwner();
        return owner && circuit->ContainsPart(owner);
    }
    return circuit->ContainsPart(w);
}

void CWire::OnMouseDrag(CCircuit* circuit, int x, int y) {
    if (State().wire) DragTo(circuit, x, y, true);
}

int CWire::DragHandle(int, int dx, int dy, CCircuit* circuit, int) {
    if (!State().wire) return 0;
    DragTo(circuit, dx, dy, true);
    return 1;
}

void CWire::DragTo(CCircuit* circuit, int x, int y, bool erase) {
    CWireDrawState& d = State();
    if (!d.wire || !circuit) return;
    // A drawing goes on only in the design it began in.
    if (!DrawnIn(circuit)) return;
    CPoint p = SnapPointToGrid(CPoint(x, y), circuit);
    // A pin joins only at its outer end, which need not lie on the grid
    // (flowchart blocks put their entries and exits between grid points):
    // a pointer on a pin, or a few units beside it, aims the path there.
    if (CTerminal* pin = PinNear(circuit, CPoint(x, y), kPinReach)) p = pin->GetFarEnd();
    if (p == d.current) {
        SetDrawCursor(d.valid != 0);
        return;
    }
    if (d.current != d.start && erase) DrawRubberBand();
    const int pathKind = d.wire->kind;
    if (d.current == d.start) {
        d.firstLeg = d.wire->DirectionCode(d.start, p);
        if (d.wire == d.clicked) {
            if (!d.wire->IsTerminal() && d.start != d.wire->GetStartPoint() && d.start != d.wire->GetEndPoint())
                d.firstLeg = d.wire->PerpendicularCode();
        } else if (d.wire->orientation == d.firstLeg && !d.wire->IsTerminal()) {
            // Dragging back along the segment drawn last takes it away.
            CWire* segment = d.wire;
            Verdict().touched = true;
            const CPoint far = segment->GetOtherEnd(d.start);
            CWire* neighbour = segment->LinkAt(far);
            if (neighbour == segment) neighbour = nullptr;
            d.start = far;
            segment->Erase();
            if (neighbour) ReplaceLink(neighbour, segment, nullptr);
            circuit->RemoveChild(segment);
            delete segment;
            d.wire = neighbour ? neighbour : d.clicked;
        }
    }
    d.current = p;
    ComputeBendPoint(pathKind);
    const int s = Ctx().wireDrawStartSide;
    bool valid = !(pathKind == kWireRotation && ((s == 16 && p.y > d.start.y) || (s == 18 && p.y < d.start.y))) &&
                 !(pathKind == kWireLinear && ((s == 1 && p.x < d.start.x) || (s == 3 && p.x > d.start.x)));
    Verdict().refusal = valid ? WireRouteRefusal::None : WireRouteRefusal::Direction;
    CommitBends(true);
    if (valid) {
        valid = d.wire->RouteCheck(d.start, d.bend, circuit);
        // Nor may the path turn on a terminal and run on.
        if (valid && d.start != d.bend && d.target && d.target->IsTerminal() && d.bend != d.current) {
            valid = false;
            Verdict().refusal = WireRouteRefusal::CrossesPin;
        }
        if (valid) {
            AddBendRecord(nullptr, d.bend);
            valid = d.wire->RouteCheck(d.bend, d.current, circuit);
        }
    }
    const bool wasValid = d.valid != 0;
    d.valid = valid ? 1 : 0;
    if (BendsChanged() || (wasValid && !valid)) {
        ClearStaleJunctions();
        ApplyJunctionMarks(true);
        DrawRubberBand();
        if (!valid) {
            d.bends.clear();
            d.previousBends.clear();
        }
        if (CPart* design = DesignAsPart(circuit)) design->Redraw(DesignFlags(circuit));
    } else {
        DrawRubberBand();
    }
    SetDrawCursor(valid);
}

void CWire::ComputeBendPoint(int pathKind) {
    CWireDrawState& d = State();
    const CPoint s = d.start, c = d.current;
    if (pathKind == kWireRotation || pathKind == kWireLinear) {
        if (d.firstLeg == kWireHorizontal) d.bend = CPoint(c.x + c.y - s.y, s.y);
        else d.bend = CPoint(s.x + s.y - c.y, c.y);
    } else {
        if (d.firstLeg == kWireHorizontal) d.bend = CPoint(c.x, s.y);
        else d.bend = CPoint(s.x, c.y);
    }
    d.secondLeg = d.wire ? d.wire->DirectionCode(d.bend, c) : kWireHorizontal;
}

bool CWire::RouteCheck(CPoint from, CPoint to, CCircuit* circuit) {
    CWireDrawState& d = State();
    const auto refuse = [](WireRouteRefusal why) {
        Verdict().refusal = why;
        return false;
    };
    const int dx = to.x - from.x, dy = to.y - from.y;
    if (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy)) return refuse(WireRouteRefusal::None);
    // What the path's end meets is asked as a new segment's end lands
    // there: a path drawn from a pin ends in a segment of its own, so it
    // may branch off inside a wire as a path drawn on from a bend may.
    CPart* asker = IsTerminal() ? nullptr : this;
    // A leg of no length is valid and keeps what the other leg found.
    if (from == to) return true;
    d.target = nullptr;
    const int g = GridStep(circuit);
    const CPoint step(Sign(dx) * g, Sign(dy) * g);
    int level = kConnectFreeEnd;
    if (d.bends.size() >= 2) {
        const CWireBend& b = d.bends[d.bends.size() - 2];
        if (b.wire && CPoint(b.x, b.y) == from) level = b.wire->CanConnect(from, circuit, kind, this);
    }
    CPoint p = from;
    // Grid points strictly between the ends (a leg off the grid ends at
    // its last grid point before `to`).
    for (int guard = 0; guard < 100000; ++guard) {
        p.x += step.x;
        p.y += step.y;
        const bool past = (step.x && Sign(to.x - p.x) != Sign(step.x)) || (step.y && Sign(to.y - p.y) != Sign(step.y));
        if (p == to || past) break;
        if (level < kConnectFreeEnd) return refuse(WireRouteRefusal::RunsOn);
        CWire* part = WireAt(circuit, p, nullptr);
        if (!part) continue;
        const bool inside = part->ContainsPoint(p) && !part->HasEndAt(p) && p != part->GetStartPoint() &&
                            p != part->GetEndPoint();
        if (inside && part != d.wire) continue;  // crossed; a cross-over follows
        // A terminal joins only the path that ends on it: a leg running on
        // across a terminal's free end would join (and may short) a part the
        // user never aimed at.
        if (part->IsTerminal() && part != d.wire) return refuse(WireRouteRefusal::CrossesPin);
        level = part->CanConnect(p, circuit, kind, asker);
        if (level == kConnectRefused) return refuse(WireRouteRefusal::CannotJoin);
        if (IsNodeInDrag(part->node)) return refuse(WireRouteRefusal::SameNet);
        if (HasBendRecord(part)) return refuse(WireRouteRefusal::MeetsTwice);
        AddBendRecord(part, p);
    }
    CWire* at = WireAt(circuit, to, nullptr);
    d.level = level;
    if (!at) return true;
    const int connect = at->CanConnect(to, circuit, kind, asker);
    if (connect == kConnectRefused) return refuse(WireRouteRefusal::CannotJoin);
    if (IsNodeInDrag(at->node)) return refuse(WireRouteRefusal::SameNet);
    if (level < kConnectFreeEnd) return refuse(WireRouteRefusal::RunsOn);
    if (HasBendRecord(at)) return refuse(WireRouteRefusal::MeetsTwice);
    d.target = at;
    d.level = connect;
    AddBendRecord(at, to);
    return true;
}

bool CWire::IsNodeInDrag(int node) {
    const CWireDrawState& d = State();
    if (d.wire && d.wire->node == node) return true;
    return std::any_of(d.bends.begin(), d.bends.end(), [&](const CWireBend& b) { return b.wire && b.wire->node == node; });
}

bool CWire::AddBendRecord(CWire* wire, CPoint point) {
    auto& bends = State().bends;
    if (wire && HasBendRecord(wire)) return false;
    bends.emplace_back(wire, point.x, point.y);
    return true;
}

void CWire::CommitBends(bool keep) {
    CWireDrawState& d = State();
    d.previousBends.clear();
    if (keep) d.previousBends = d.bends;
    d.bends.clear();
}

bool CWire::BendsChanged() {
    const CWireDrawState& d = State();
    if (d.bends.size() != d.previousBends.size()) return true;
    for (size_t i = 0; i < d.bends.size(); ++i)
        if ((d.bends[i].wire || d.previousBends[i].wire) && !(d.bends[i] == d.previousBends[i])) return true;
    return false;
}

void CWire::ClearStaleJunctions() {
    const CWireDrawState& d = State();
    for (const CWireBend& old : d.previousBends)
        if (old.wire && std::find(d.bends.begin(), d.bends.end(), old) == d.bends.end())
            old.wire->SetEndMark(0, CPoint(old.x, old.y));
}

void CWire::ClearJoinMarks() {
    const CWireDrawState& d = State();
    for (const auto* list : {&d.bends, &d.previousBends})
        for (const CWireBend& b : *list)
            if (b.wire && b.wire->junction) b.wire->SetEndMark(0, CPoint(b.x, b.y));
}

void CWire::ApplyJunctionMarks(bool force) {
    const CWireDrawState& d = State();
    if (!d.valid && !force) return;
    for (const CWireBend& b : d.bends)
        if (b.wire) b.wire->SetEndMark(d.valid, CPoint(b.x, b.y));
}

void CWire::DrawRubberBand() {
    const CWireDrawState& d = State();
    DrawLeg(d.start, d.bend);
    DrawLeg(d.bend, d.current);
}

void CWire::SetDrawCursor(bool valid) { ActiveViewHost().RequestCursor(valid ? kCursorWirePath : kCursorWireNoPath, 1); }

void CWire::AddSegment(CPoint from, CPoint to, CCircuit* circuit) {
    CWireDrawState& d = State();
    if (!d.wire) return;
    Verdict().touched = true;
    auto* segment = new CWire(from, d.wire->node, d.wire->kind);
    // A segment that did not join what it was drawn from is a net of its
    // own: sharing the number, it would give it back when taken away while
    // the other net still carries it.
    if (!d.wire->JoinTo(segment, circuit)) {
        const int fresh = circuit->AllocateNode();
        segment->node = static_cast<uint16_t>(fresh > 0 ? fresh : 0);
    }
    segment->SetEnds(from, to);
    segment->CreateCrossOvers(from, to, circuit);
    circuit->AddChild(segment);
    segment->UpdateBlockMembership(circuit);
    segment->Redraw(DesignFlags(circuit));
    d.wire = segment;
}

int CWire::AbortDrawing(CCircuit* circuit) {
    CWireDrawState& d = State();
    CWire* w = d.wire;
    if (!w || w == this || w == d.clicked || w->IsTerminal()) return 1;
    // A segment of another design stays where it was laid: only its own
    // design may take it out.
    if (!DrawnIn(circuit)) {
        d.wire = nullptr;
        return 1;
    }
    Verdict().touched = true;
    w->DetachConnections(circuit);
    w->Erase();
    w->DeleteChildren();
    circuit->RemoveChild(w);
    delete w;
    d.wire = nullptr;
    return 1;
}

int CWire::OnMouseUp(CCircuit* circuit, int x, int y) {
    CWireDrawState& d = State();
    if (d.finishRequested) d.valid = 0;
    if (d.wire && circuit && d.current != d.start) {
        DrawRubberBand();
        if (d.valid) {
            // The dots marked where the path joins go before the joins (which
            // may merge a marked segment away): a laid path shows no dots.
            ClearJoinMarks();
            CPoint previous = d.start;
            bool previousOnWire = false;
            int level = d.level;
            const std::vector<CWireBend> bends = d.bends;
            for (size_t i = 0; i < bends.size(); ++i) {
                const CWireBend& b = bends[i];
                const CPoint point(b.x, b.y);
                const bool last = i + 1 == bends.size();
                if (!(last && previousOnWire && !b.wire) && point != previous) AddSegment(previous, point, circuit);
                previous = point;
                previousOnWire = b.wire != nullptr;
                if (b.wire && d.wire) {
                    Verdict().touched = true;
                    level = b.wire->CanConnect(point, circuit, d.wire->kind, d.wire);
                    b.wire->JoinTo(d.wire, circuit);
                    d.wire = b.wire;
                }
            }
            const bool endedOnWire = !bends.empty() && bends.back().wire;
            if (!endedOnWire && previous != d.current) AddSegment(previous, d.current, circuit);
            d.start = d.bend = d.current;
            d.bends.clear();
            d.previousBends.clear();
            if (!d.target && level > kConnectRefused && !endedOnWire) {
                d.finished = true;
                return 3;
            }
        }
    } else if (d.wire && d.finished && d.current == d.start && !d.finishRequested) {
        d.finished = false;
        return 3;
    }
    int answer = 7;
    if (!d.wire && Ctx().drag.dragging) {
        CPart::OnMouseUp(circuit, x, y);
        answer = 1;
    } else if (d.wire && !d.valid && circuit) {
        // A path that the check refused (not one the view ended) leaves
        // its reason for the view to tell.
        Verdict().refusedAtRelease = !d.finishRequested && d.current != d.start;
        AbortDrawing(circuit);
    }
    CommitBends(false);
    ClearStaleJunctions();
    d.previousBends.clear();
    d.wire = nullptr;
    d.clicked = nullptr;
    d.target = nullptr;
    d.finished = true;
    d.finishRequested = false;
    Ctx().wireDrawStartSide = 19;
    ActiveViewHost().ReleaseCursorRequest(1);
    return answer;
}

// --- Moving a segment ---

namespace {

// Calls f at the grid points from a to b, both included (one grid step at
// a time, by 1 for a grid of 0); f answers false to stop the walk.
template <class F>
void WalkGridPoints(CPoint a, CPoint b, int g, F&& f) {
    const CPoint step(Sign(b.x - a.x) * g, Sign(b.y - a.y) * g);
    CPoint p = a;
    for (;;) {
        if (!f(p) || p == b) return;
        p.x += step.x;
        p.y += step.y;
        const bool past = (step.x && Sign(b.x - p.x) == -Sign(step.x)) || (step.y && Sign(b.y - p.y) == -Sign(step.y));
        if (past) p = b;
    }
}

bool InBlock(const CPart* part, const CPart* block) {
    const CPart* b = part->GetControlBlock();
    return !b || b == block;
}

}  // namespace

bool CWire::CanDropHere(CCircuit* design) {
    CCircuit* circuit = RealDesign(design);
    if (!circuit || IsTerminal()) return CPart::CanDropHere(design);
    CPart* block = GetControlBlock();
    for (int group : {kGroupComponents, kGroupOthers})
        if (CPart* parts = circuit->GetGroup(group))
            for (CPart* p = parts->firstChild; p; p = p->next)
                if (p != this && p->TouchesWire(this, circuit, block)) return false;
    const CPoint a = GetStartPoint(), b = GetEndPoint();
    const int g = GridStep(circuit);
    if (!block) {
        CRect area = GetDropArea(this, circuit);
        area.DeflateRect(g / 2, g / 2);
        const auto inside = [&](CPoint p) { return p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom; };
        if (!inside(a) || !inside(b)) return false;
    }
    bool allowed = true;
    WalkGridPoints(a, b, g, [&](CPoint p) {
        CWire* found = FindWireAt(circuit, p, this);
        if (!found || !InBlock(found, block)) return true;
        if ((!found->IsTerminal() && found->IsEndPoint(p)) || p == a || p == b ||
            (found->IsTerminal() && found->CanConnect(p, circuit, kind, this) < kConnectFreeEnd))
            allowed = false;
        return allowed;
    });
    return allowed;
}

void CWire::Drop(CCircuit* design) {
    CCircuit* circuit = RealDesign(design);
    if (!circuit || IsTerminal()) {
        CPart::Drop(design);
        return;
    }
    SetHighlight(nullptr);
    circuit->AddDroppedPart(this);
    const std::vector<CCrossOver*> markers = CrossOvers();
    const CWire* firstCrossed =
        !markers.empty() && markers.front()->GetPartner() ? markers.front()->GetPartner()->GetWire() : nullptr;
    const auto crossedAt = [&](const CWire* w, CPoint p) {
        for (CCrossOver* x : CrossOvers())
            if (x->GetPartner() && x->GetPartner()->GetWire() == w && x->bounds.left + 2 == p.x && x->bounds.top + 4 == p.y)
                return true;
        return false;
    };
    std::vector<CWire*> terminals;
    const CPoint a = GetStartPoint(), b = GetEndPoint();
    WalkGridPoints(a, b, GridStep(circuit), [&](CPoint p) {
        CPart* wires = circuit->GetGroup(kGroupWires);
        for (CPart* part = wires ? wires->firstChild : nullptr; part; part = part->next) {
            auto* w = dynamic_cast<CWire*>(part);
            if (!w || w == this || w->IsSelected() || w == firstCrossed) continue;
            if (w->ContainsPoint(p) && !w->IsEndPoint(p) && !IsEndPoint(p) && !crossedAt(w, p))
                new CCrossOver(p.x, p.y, this, w);
        }
        // Going back, a wire joins no pin it runs over and was not joined
        // to (a design drawn so elsewhere): the design is as it was.
        if (circuit->puttingBack && p != a && p != b) return true;
        if (CWire* t = FindWireAt(circuit, p, this); t && t->IsTerminal() && t->node != node &&
                                                     static_cast<CTerminal*>(t)->GetFarEnd() == p)
            terminals.push_back(t);
        return true;
    });
    for (CWire* t : terminals) JoinTo(t, circuit);
    Redraw(DesignFlags(circuit));
    UpdateBlockMembership(circuit);
}
