/*
 * Answers how parts lie relative to each other, to rectangles and to the design's grid, and finds
 * the part or wire at a point. CircuitFindPartAt sets the hit-test filter in the core context,
 * CircuitHitTestNear tries the point and its snapped neighbours, and HitOnce asks the design and
 * passes the answer through the filter. That filter is shared state: LinkOpticalPartners puts it
 * back as it was, while CircuitFindPartAt leaves it reset. The overlap tests and FindWireAt walk
 * the parts themselves instead.
 */
#include "core/part_geometry.h"

#include <algorithm>

#include "core/circuit.h"
#include "core/context.h"
#include "core/part.h"
#include "core/part_view.h"
#include "core/terminal.h"
#include "core/wire.h"

PartKindHooks& GetPartKindHooks() {
    static PartKindHooks hooks;
    return hooks;
}

CCircuit* RealDesign(CCircuit* circuit) { return dynamic_cast<CCircuit*>(DesignAsPart(circuit)); }

int DesignGrid(const CCircuit* circuit) {
    const CCircuit* real = RealDesign(const_cast<CCircuit*>(circuit));
    return real ? real->gridSize : 8;
}

// Adding half the step and rounding the quotient down gives the nearest multiple. Integer division
// rounds toward zero, so a negative remainder takes the quotient one lower: with step 8, -13
// becomes -9, quotient -1, remainder -1, hence -2 and the result -16. The 64-bit sum keeps values
// near the int limit from overflowing when half a step is added.
int SnapToStep(int v, int s) {
    if (s <= 0) return v;
    int64_t t = static_cast<int64_t>(v) + s / 2;
    int64_t q = t / s;
    if (t % s < 0) --q;
    return static_cast<int>(q * s);
}

CPoint SnapPointToGrid(CPoint p, const CCircuit* circuit) {
    const int g = DesignGrid(circuit);
    return CPoint(SnapToStep(p.x, g), SnapToStep(p.y, g));
}

bool OverlapsOtherParts(CPart* part, CCircuit* circuit) {
    if (!part || !circuit) return false;
    CPartIterator it(circuit);
    while (CPart* other = it.Next()) {
        if (other == part) continue;
        const CRect& b = part->bounds;
        // A part with null bounds can still overlap through its children, which are tested next.
        if (!b.IsRectNull() && other->IntersectsRect(b.left, b.top, b.right, b.bottom)) return true;
        for (CPart* c = part->firstChild; c; c = c->next) {
            CRect r = c->bounds;
            if (r.IsRectNull()) continue;
            if (c->IsTerminal()) {
                // An even orientation trims top and bottom, an odd one left and right; 16 and 18
                // are taken out first and lose one unit on all four sides.
                const int code = c->orientation;
                if (code == 16 || code == 18) {
                    r.DeflateRect(1, 1);
                } else if (code % 2 == 0) {
                    ++r.top;
                    --r.bottom;
                } else {
                    ++r.left;
                    --r.right;
                }
            }
            if (other->IntersectsRect(r.left, r.top, r.right, r.bottom)) return true;
        }
    }
    return false;
}

bool IsInsideRectWithChildren(CPart* part, const CRect& rect) {
    if (!part) return false;
    CRect inner = rect;
    // Bounds that touch the shrunk edge still count as inside: a rectangle from 0 to 100 accepts 8
    // to 92.
    inner.DeflateRect(8, 8);
    auto inside = [&](const CRect& b) {
        return b.left >= inner.left && b.top >= inner.top && b.right <= inner.right && b.bottom <= inner.bottom;
    };
    if (!inside(part->bounds)) return false;
    CPart* c = part->firstChild;
    if (c && part->IsDestroyed()) c = c->next;  // the marker
    for (; c; c = c->next)
        if (!c->bounds.IsRectEmpty() && !inside(c->bounds)) return false;
    return true;
}

namespace {
// A wire answers by its segment, any other part by its bounds, and null bounds meet nothing.
bool SelfIntersects(CPart* p, const CRect& r) {
    if (auto* w = dynamic_cast<CWire*>(p)) return w->SegmentIntersects(r);
    return !p->bounds.IsRectNull() && p->bounds.Intersects(r);
}
}  // namespace

bool IntersectsRectExcept(CPart* root, const CRect& rect, CPart* excluded) {
    if (!root || root == excluded) return false;
    // A part the drag lists in overlapsKept is passed over with its whole subtree, just like the
    // excluded part, because the recursion stops there.
    const auto& kept = Ctx().drag.overlapsKept;
    if (!kept.empty() && std::find(kept.begin(), kept.end(), root) != kept.end()) return false;
    for (CPart* c = root->firstChild; c; c = c->next)
        if (IntersectsRectExcept(c, rect, excluded)) return true;
    return SelfIntersects(root, rect);
}

CRect GetDropArea(CPart* part, CCircuit* design) {
    CCircuit* circuit = RealDesign(design);
    if (!circuit) return CRect();
    if (IsPartInsideLimits(part)) return circuit->GetExtent();
    return circuit->GetSizeManager().GetBlockRect(Ctx().viewedBlock);
}

namespace {
CPart* HitOnce(CCircuit* circuit, CPoint p, CPart* excluded) {
    CPart* design = DesignAsPart(circuit);
    if (!design) return nullptr;
    CPart* hit = excluded ? design->HitTestExcluding(p, excluded) : design->HitTest(p);
    return Ctx().hitTest.TakeResult(hit);
}
}  // namespace

void LinkOpticalPartners(CPart* part, CCircuit* circuit) {
    if (!part || !circuit) return;
    // Called with null, LinkLightSource answers the part's role. Role 1 searches to the left and
    // links itself to what it finds; role 2 searches to the right and has the found part make the
    // link.
    const int role = part->LinkLightSource(nullptr);
    if (role != 1 && role != 2) return;
    CPoint p = part->bounds.CenterPoint();
    p.x += role == 1 ? -24 : 24;
    // The filter may belong to a search in progress, so this one works on a reset filter and
    // restores the copy before any return that follows.
    CPartHitTest saved = Ctx().hitTest;
    Ctx().hitTest.Reset();
    CPart* found = HitOnce(circuit, p, part);
    Ctx().hitTest = saved;
    if (!found || found == part) return;
    if (role == 1) {
        if (found->LinkLightSource(nullptr) == 2) part->LinkLightSource(found);
    } else {
        found->LinkLightSource(part);
    }
}

CPart* CircuitHitTestNear(CCircuit* circuit, CPoint p) {
    const int g = DesignGrid(circuit);
    if (CPart* r = HitOnce(circuit, p, nullptr)) return r;
    // The coordinate nearer to its grid line snaps, the other stays.
    CPoint one = p;
    // With grid 8, (13, 17) is 3 off in x and 1 off in y, so this tries (13, 16), then (12, 16) on
    // the half grid and (16, 16) on the full grid. On a tie x snaps.
    const int dx = std::abs(SnapToStep(p.x, g) - p.x), dy = std::abs(SnapToStep(p.y, g) - p.y);
    if (dx <= dy) one.x = SnapToStep(p.x, g);
    else one.y = SnapToStep(p.y, g);
    if (CPart* r = HitOnce(circuit, one, nullptr)) return r;
    const CPoint half(SnapToStep(p.x, g / 2), SnapToStep(p.y, g / 2));
    if (CPart* r = HitOnce(circuit, half, nullptr)) return r;
    const CPoint full(SnapToStep(p.x, g), SnapToStep(p.y, g));
    return HitOnce(circuit, full, nullptr);
}

CPart* CircuitFindPartAt(CCircuit* circuit, int x, int y, uint32_t classMask, uint32_t stopMask, uint16_t options) {
    CPartHitTest& filter = Ctx().hitTest;
    filter.best = nullptr;
    filter.classMask = classMask;
    filter.searchOptions = options;
    CPart* found = nullptr;
    uint32_t mask = classMask;
    // Each pass admits the classes one place lower; a mask that stops
    // changing (or has no low bits left) ends the search instead of
    // repeating it for ever.
    for (int pass = 0; pass < 33; ++pass) {
        filter.classMask = mask;
        found = CircuitHitTestNear(circuit, CPoint(x, y));
        if (found || (stopMask & mask) || (mask & 1)) break;
        // Bits 0x80 and 0x100 stay in place and are kept from moving down into 0x40 and 0x80,
        // while the other bits shift: 0x104 becomes 0x102.
        const uint32_t next = ((mask >> 1) & 0x7F3F) | (mask & 0x180);
        if (next == mask) break;
        mask = next;
        // The lowest class is reached by widening only when stopMask asks for it; otherwise the
        // search ends before a pass with that bit.
        if ((mask & 1) && !(stopMask & 1)) break;
    }
    filter.Reset();
    return found;
}

namespace {
CWire* FindInSubtree(CPart* p, CPoint point, CPart* excluded) {
    if (!p || p == excluded) return nullptr;
    // The point is tested as a rectangle one unit wide and high. A wire is tried before its
    // children, and the excluded part cuts off its whole subtree.
    if (auto* w = dynamic_cast<CWire*>(p); w && w->SegmentIntersects(CRect(point.x, point.y, point.x + 1, point.y + 1)))
        return w;
    for (CPart* c = p->firstChild; c; c = c->next)
        if (CWire* w = FindInSubtree(c, point, excluded)) return w;
    return nullptr;
}
}  // namespace

CWire* FindWireAt(CCircuit* circuit, CPoint point, CPart* excluded) {
    if (!circuit) return nullptr;
    CPartIterator it(circuit);
    while (CPart* p = it.Next())
        if (CWire* w = FindInSubtree(p, point, excluded)) return w;
    return nullptr;
}
