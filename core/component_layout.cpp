// Terminal placement and orientation of components: terminals from the
// picture marks, the fixed terminal order, turning, mirroring, and the
// checks and joins made when a component is dropped.
#include <algorithm>
#include <cmath>

#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "core/orientation.h"
#include "core/part_pictures.h"
#include "core/part_geometry.h"
#include "core/part_view.h"
#include "core/terminal.h"
#include "graphics/visual/visual.h"

namespace {
// Whether a plain wire of the design (no part's terminal) runs through the
// rectangle.
bool CrossesPlainWire(CCircuit* design, const CRect& r) {
    CPart* wires = design ? design->GetGroup(kGroupWires) : nullptr;
    for (CPart* p = wires ? wires->firstChild : nullptr; p; p = p->next)
        if (auto* w = dynamic_cast<CWire*>(p); w && !w->IsTerminal() && w->SegmentIntersects(r)) return true;
    return false;
}

// Where the last mark found puts the picture's origin: 4 units outside it.
CPoint PointOutside(const CVisual::Mark& m, CSize size) {
    switch (m.side) {
        case 1: return {size.cx + 4, m.y};
        case 2: return {m.x, size.cy + 4};
        case 3: return {-4, m.y};
        default: return {m.x, -4};
    }
}

// The near point of the terminal a mark makes.
CPoint NearPointOf(const CVisual::Mark& m, CSize size) {
    switch (m.side) {
        case 1: return {size.cx, m.y};
        case 2: return {m.x, size.cy};
        case 3: return {0, m.y};
        default: return {m.x, 0};
    }
}

// Where the top-left corner of the unit square of a pixel goes when the
// square is turned from orientation 0 (relative to the turned pixel).
CPoint TurnedPixelOffset(int orientation) {
    CPoint low(0, 0);
    bool first = true;
    for (CPoint corner : {CPoint(0, 0), CPoint(1, 0), CPoint(0, 1), CPoint(1, 1)}) {
        const CPoint t = RotatePointInRect(0, orientation, corner, CPoint(0, 0), true, -1);
        if (first || t.x < low.x) low.x = t.x;
        if (first || t.y < low.y) low.y = t.y;
        first = false;
    }
    return low;
}

// The order of two terminals of the same side for an orientation: true
// when b must come before a.
bool ComesBefore(const CTerminal* b, const CTerminal* a, int orientation) {
    const CPoint pa = a->GetNearEnd(), pb = b->GetNearEnd();
    bool before;
    switch (a->orientation) {
        case 0: before = pb.x > pa.x; break;  // top edge right to left
        case 1: before = pb.y > pa.y; break;  // right edge bottom to top
        case 2: before = pb.x < pa.x; break;  // bottom edge left to right
        case 3: before = pb.y < pa.y; break;  // left edge top to bottom
        default: return false;
    }
    if (orientation >= 4) {
        // Mirrored pictures list each edge the other way round; equal
        // positions never swap.
        const bool equal = (a->orientation % 2 == 0) ? pa.x == pb.x : pa.y == pb.y;
        before = !before && !equal;
    }
    return before;
}
}  // namespace

// --- Terminals from the picture ---

CPoint CComponent::SnapReferenceOffset(int x, int y, CSize size) {
    const double n = std::round((size.cx / 2 - x) / 8.0);
    const double m = std::round((size.cy / 2 - y) / 8.0);
    return CPoint(x + 8 * static_cast<int>(n), y + 8 * static_cast<int>(m));
}

void CComponent::CreateTerminals(int kind) {
    if (!visual_) return;
    const CSize size = visual_->GetFrameSize(0);
    bounds = CRect(0, 0, size.cx, size.cy);
    if (isBlockCopy) return;
    storedTerminalCount_ = 0;
    // One terminal per mark: right edge, bottom, left, top; each goes to the
    // front of the chain, which leaves them in the anticlockwise order from
    // the right-hand end of the top edge.
    const std::vector<CVisual::Mark> marks = TerminalMarks(*visual_);
    for (const CVisual::Mark& m : marks) {
        const CPoint p = NearPointOf(m, size);
        AddTerminal(m.side, p.x, p.y, kind, 0);
    }
    const CPoint origin = marks.empty() ? CPoint(0, 0) : PointOutside(marks.back(), size);
    const CPoint ref = SnapReferenceOffset(origin.x, origin.y, size);
    refOffsetX = ref.x;
    refOffsetY = ref.y;
    Offset(CSize(-origin.x, -origin.y));
    CTerminal* first = nullptr;
    for (CPart* c = firstChild; c && !first; c = c->next) first = dynamic_cast<CTerminal*>(c);
    terminalRelBounds = CRect();
    BuildTerminalArray(first);
}

CPoint CComponent::FindReferenceOffset() {
    if (isBlockCopy || !visual_) return CPoint(0, 0);
    const CSize size = visual_->GetFrameSize(0);
    const std::vector<CVisual::Mark> marks = TerminalMarks(*visual_);
    const CPoint origin = marks.empty() ? CPoint(0, 0) : PointOutside(marks.back(), size);
    return SnapReferenceOffset(origin.x, origin.y, size);
}

// --- Terminal order ---

void CComponent::SetOrientation(int o) {
    orientation = o;
    if (terminals_.size() < 2) return;
    const int* sides = TerminalSideOrder(o);
    if (!sides) return;
    std::vector<CTerminal*> order;
    for (int k = 0; k < 4; ++k)
        for (CTerminal* t : terminals_)
            if (t->orientation == sides[k]) order.push_back(t);
    for (CTerminal* t : terminals_)
        if (t->orientation < 0 || t->orientation > 3) order.push_back(t);
    // Neighbours of one side by position, until a pass makes no swap.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 1; i < order.size(); ++i)
            if (order[i]->orientation == order[i - 1]->orientation && ComesBefore(order[i], order[i - 1], o)) {
                std::swap(order[i], order[i - 1]);
                swapped = true;
            }
    }
    // The terminals take the place of the old ones in the chain.
    CPart* before = nullptr;
    for (CPart* c = firstChild; c && c != terminals_.front(); c = c->next) before = c;
    for (CTerminal* t : terminals_) RemoveChild(t);
    CPart* after = before ? before->next : firstChild;
    CPart** link = before ? &before->next : &firstChild;
    for (CTerminal* t : order) {
        *link = t;
        link = &t->next;
    }
    *link = after;
    terminals_ = order;
}

// --- Turning ---

void CComponent::LayoutTerminals(int newOrientation, CFloatPoint centre, CCircuit*, CTerminal* perSide[4]) {
    for (int s = 0; s < 4; ++s) perSide[s] = nullptr;
    for (CTerminal* t : terminals_) {
        const int side = t->ApplyRotation(newOrientation, orientation, 0, 0, centre, 0, 0);
        if (side >= 0 && side <= 3) perSide[side] = t;
    }
    CTerminal* first = GetFirstTerminal();
    if (!first) return;
    // The bounds follow the first terminal: its near end carries the
    // upright bounds, turned to the new orientation about it.
    const CPoint n = first->GetNearEnd();
    const CPoint a(n.x + terminalRelBounds.left, n.y + terminalRelBounds.top);
    const CPoint b(n.x + terminalRelBounds.right, n.y + terminalRelBounds.bottom);
    const CPoint ta = RotatePointInRect(0, newOrientation, a, n, true, -1);
    const CPoint tb = RotatePointInRect(0, newOrientation, b, n, true, -1);
    bounds = CRect(std::min(ta.x, tb.x), std::min(ta.y, tb.y), std::max(ta.x, tb.x), std::max(ta.y, tb.y));
    // Turning the rectangle's corners treats them as points, while the
    // picture is turned pixel by pixel: a pixel's square lands with its
    // top-left corner one unit off for some turns. Taking that unit back
    // keeps the turned picture on its terminals. (Making left and top even
    // instead would move the picture off them.)
    const CPoint off = TurnedPixelOffset(newOrientation);
    bounds.OffsetRect(-off.x, -off.y);
}

CFloatPoint CComponent::GetTurnCentre() const {
    // The unit the picture was nudged by for drawing must not move the
    // centre: a centre a unit off can put the turned far ends half a grid
    // step off the grid, and the snap rounds them the same way on the turn
    // and on its reverse, taking the part a grid step away.
    CRect span = bounds;
    const CPoint nudge = TurnedPixelOffset(orientation);
    span.OffsetRect(nudge.x, nudge.y);
    span.OffsetRect(-(span.left % 2), -(span.top % 2));
    return CFloatPoint{static_cast<float>((span.right - span.left) / 2) - 0.5f + static_cast<float>(span.left),
                       static_cast<float>((span.bottom - span.top) / 2) - 0.5f + static_cast<float>(span.top)};
}

int CComponent::ApplyRotation(int newOrientation, int, int, int, CFloatPoint, int, int) {
    if (newOrientation == orientation) return 6;
    Erase();
    const CFloatPoint centre = GetTurnCentre();
    const int old = orientation;
    CTerminal* perSide[4];
    LayoutTerminals(newOrientation, centre, circuit, perSide);
    // The other children (value labels, handles) find their places in five
    // passes, each at most once, by the wishes they state.
    CPart* held[4] = {perSide[0], perSide[1], perSide[2], perSide[3]};
    bool heldByTerminal[4];
    for (int s = 0; s < 4; ++s) heldByTerminal[s] = held[s] != nullptr;
    std::vector<CPart*> children;
    for (CPart* c = firstChild; c; c = c->next)
        if (!c->IsTerminal()) children.push_back(c);
    std::vector<CPart*> placed;
    for (int pass = 1; pass <= 5; ++pass) {
        for (CPart* c : children) {
            if (std::find(placed.begin(), placed.end(), c) != placed.end()) continue;
            CHandleLayout layout;
            const int count = std::clamp(c->GetHandleLayout(layout), 0, static_cast<int>(layout.entry.size()));
            for (int k = 0; k < count; ++k) {
                const CHandleLayoutEntry& e = layout.entry[static_cast<size_t>(k)];
                if (e.pass != pass || e.side < 0 || e.side > 3) continue;
                const int s = e.side;
                if (held[s] && !(RotatesAboutCentre() && !heldByTerminal[s])) continue;
                CPart* previous = heldByTerminal[s] ? nullptr : held[s];
                int side = s;
                if (e.beside) {
                    c->PlaceBeside(s, this, this, nullptr);
                } else {
                    side = c->ApplyRotation(newOrientation, old, s, 0, centre, 0, 0);
                    if (side < 0 || side > 3) side = s;
                }
                if (previous && previous != c) previous->PlaceBeside(side, c, this, nullptr);
                held[side] = c;
                heldByTerminal[side] = false;
                placed.push_back(c);
                break;
            }
        }
    }
    orientation = newOrientation;
    return 0;
}

bool CComponent::ApplyOrientationName(const std::string& text, CCircuit*) {
    int o = 0;
    if (ParseOrientationName(text, &o)) ApplyRotation(o, orientation, 0, 0, CFloatPoint{}, 0, 0);
    return true;
}

void CComponent::RotateByStep(int direction) {
    const uint32_t mask = visual_ ? visual_->GetOrientationMask() : 1u;
    const int next = NextOrientation(orientation, direction == 1, mask);
    ActiveViewHost().ApplyPartSetting(this, OrientationName(next), circuit);
}

void CComponent::FlipByAxis(int axis) {
    const uint32_t mask = visual_ ? visual_->GetOrientationMask() : 1u;
    const int b = NextOrientation(orientation, axis == 1, mask);
    ActiveViewHost().ApplyPartSetting(this, OrientationName(FlipTarget(axis, b)), circuit);
}

// --- Dropping ---

bool CComponent::CanDropHere(CCircuit* design) {
    if (!design) return true;
    CPart* root = DesignAsPart(design);
    CPart* block = GetControlBlock();
    CPart* shown = Ctx().viewedBlock;
    if ((!block || block == shown) && !IsInsideRectWithChildren(this, GetDropArea(this, design)))
        return RefuseDrop(DropRefusal::OutsidePage);
    if (!(block && block != shown)) {
        if (IntersectsRectExcept(root, bounds, this)) return RefuseDrop(DropRefusal::Overlap);
        for (CPart* c = firstChild; c && !c->IsTerminal(); c = c->next)
            if (!c->bounds.IsRectEmpty() && IntersectsRectExcept(root, c->bounds, this))
                return RefuseDrop(DropRefusal::Overlap);
    }
    // Parts kept after a null in the list of those the part may overlap
    // count for its outline only: its terminals meet them as any others.
    auto& kept = Ctx().drag.overlapsKept;
    kept.erase(std::find(kept.begin(), kept.end(), nullptr), kept.end());
    for (CTerminal* t : terminals_) {
        t->SetPendingPartner(nullptr);
        if (!block) {
            // The terminal less its end units must be free, and its label.
            CRect r = t->bounds;
            if (t->orientation == 0 || t->orientation == 2) {
                ++r.top;
                --r.bottom;
            } else {
                ++r.left;
                --r.right;
            }
            if (IntersectsRectExcept(root, r, this))
                return RefuseDrop(CrossesPlainWire(design, r) ? DropRefusal::TerminalOnWire : DropRefusal::Overlap);
            if (CDummyPart* area = t->GetClickArea(); area && IntersectsRectExcept(root, area->bounds, this))
                return RefuseDrop(DropRefusal::Overlap);
        }
        const CPoint far = t->GetFarEnd();
        CWire* found = FindWireAt(design, far, this);
        if (!found) continue;
        // A terminal already joined to that wire there (a part turned back
        // to where it was joined) needs no new join.
        bool joined = false;
        CWire* member = t->GetFarLink();
        for (int step = 0; step < 16 && member && member != t && !joined; ++step) {
            joined = member == found;
            member = member->LinkAt(far);
        }
        if (joined) continue;
        if (block && found->GetControlBlock() && found->GetControlBlock() != block) continue;
        const int need = t->kind == kWireRotation ? 2 : 3;
        if (found->CanConnect(far, design, t->kind, t) + t->CanConnect(far, design, found->kind, found) < need) {
            const bool middle = !found->IsTerminal() && far != found->GetStartPoint() && far != found->GetEndPoint();
            return RefuseDrop(middle ? DropRefusal::TerminalOnWire : DropRefusal::BadJoin);
        }
        t->SetPendingPartner(found);
    }
    return true;
}

void CComponent::Drop(CCircuit* design) {
    if (highlight || design != circuit) AssignNumber(design);
    SetHighlight(nullptr);
    if (design) design->AddDroppedPart(this);
    const std::vector<CTerminal*> terms = terminals_;
    for (CTerminal* t : terms) {
        CWire* partner = t->GetPendingPartner();
        if (!partner) continue;
        t->SetPendingPartner(nullptr);
        if (partner->node == t->node) continue;
        if (t->IsConnected()) t->JoinTo(partner, design);
        else partner->JoinTo(t, design);
    }
    LinkOpticalPartners(this, design);
    UpdateBlockMembership(design);
}
