/*
 * Turns shapes, glyphs, morphs, rectangles and strokes into linked lists of small top-to-bottom
 * edges that point at their fills. ShapeEdgeBuilder loops over shape records in Run, keeps the
 * current fills in one EdgeEmitter and passes the same pieces to a LineStroker, which outlines the
 * line as a polygon through an emitter of its own. Both paths meet in EdgeEmitter::AddCurve, which
 * splits and clips recursively until Emit can store 16-bit coordinates. Storage comes from the
 * caller's EdgeTarget, and a refused edge or fill is skipped, not reported. A stroke needs the
 * order Setup, Begin, AddSegment, Finish, because its caps and last join are drawn in Finish.
 */
#include "swf/edges.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "swf/character.h"
#include "swf/fill_color.h"
#include "swf/morph.h"
#include "swf/rasterizer.h"
#include "swf/timeline.h"

namespace swf {

namespace {

// Emitted coordinates must fit int16_t, whose limit is 32767; 32000 leaves a little room for
// rounding.
constexpr int32_t kEdgeRange = 32000;
// Pieces wholly beyond this in y are dropped, and those wholly beyond it in x may be flattened to
// a vertical line. Pieces that reach nearer the origin keep their form.
constexpr int32_t kDropRange = 16000;
// Bounds the recursion of both the emitter and the thin stroker. Sixteen halvings take the widest
// accepted span, 2^29 units, down to 8192, well inside the edge range.
constexpr int kMaxDepth = 16;
// Coordinates beyond this are brought in before any arithmetic, so that
// sums and midpoints never leave 32 bits.
constexpr int32_t kInputRange = 1 << 28;

// The sum is taken in 64 bits so it can't overflow. The shift rounds down, not toward zero: the
// middle of -3 and 0 is -2.
int32_t Mid(int32_t a, int32_t b) { return Low32((static_cast<int64_t>(a) + b) >> 1); }
Point MidPoint(Point a, Point b) { return {Mid(a.x, b.x), Mid(a.y, b.y)}; }
Point Add(Point a, Point b) { return {WrapAdd(a.x, b.x), WrapAdd(a.y, b.y)}; }
Point Sub(Point a, Point b) { return {WrapSub(a.x, b.x), WrapSub(a.y, b.y)}; }
int32_t Clamp(int32_t v, int32_t lim) { return std::clamp(v, -lim, lim); }
Point ClampPoint(Point p, int32_t lim) { return {Clamp(p.x, lim), Clamp(p.y, lim)}; }

bool FillsReady(const EdgeTarget& t) { return t.rasterizer && t.rasterizer->Attached(); }

// A vector scaled to a length, rounded to the nearest unit. (Scaling by a
// 16.16 ratio truncates toward zero, which would make every stroke up to
// two units narrower than its width: a one-pixel anti-aliased line would
// cover half its row.)
Point RoundedNormal(Point v, int32_t length) {
    // For v = (3, 4) and length 2 the exact result is (1.2, 1.6), which rounds to (1, 2). A zero
    // vector has no direction and comes back unchanged, which also avoids dividing by zero.
    const double len = std::hypot(static_cast<double>(v.x), static_cast<double>(v.y));
    if (len <= 0) return v;
    return {static_cast<int32_t>(std::lround(v.x * (length / len))), static_cast<int32_t>(std::lround(v.y * (length / len)))};
}

}  // namespace

// ---- edge target

Edge* EdgeTarget::NewEdge() {
    // The cap is tested before a slot is taken, so a refused edge uses no storage. Callers must
    // handle null.
    if (!edgeAllocator || edgeCount >= kMaxEdgesPerTarget) return nullptr;
    void* slot = edgeAllocator->ChunkAlloc();
    if (!slot) return nullptr;
    auto* e = new (slot) Edge;
    // Pushing at the front leaves the list in reverse order of creation.
    e->next = edges;
    edges = e;
    ++edgeCount;
    return e;
}

FillColor* EdgeTarget::NewFill() {
    if (!fillAllocator) return nullptr;
    void* slot = fillAllocator->ChunkAlloc();
    if (!slot) return nullptr;
    auto* f = new (slot) FillColor;
    // The fill keeps its target's rasterizer, so the target's pointer has to be set before the
    // first fill is made. Type, order and colour are left to the caller.
    f->rasterizer = rasterizer;
    f->next = fills;
    fills = f;
    return f;
}

void EdgeTarget::Release() {
    while (edges) {
        Edge* e = edges;
        // The link is read before the slot is freed, since the edge's memory can't be used
        // afterwards. An allocator is dereferenced only when its list holds something, so an empty
        // target without allocators is fine.
        edges = e->next;
        edgeAllocator->ChunkFree(e);
    }
    edgeCount = 0;
    while (fills) {
        FillColor* f = fills;
        fills = f->next;
        // The cache goes first, while the fill's fields are still alive. The destructor is then
        // called by hand because the fill was built with placement new in a slot that ChunkFree
        // merely takes back.
        FreeCache(*f);
        f->~FillColor();
        fillAllocator->ChunkFree(f);
    }
}

// Sized here and not in the header because FillColor is only forward declared there and sizeof
// needs the full type.
EdgePools::EdgePools() { fills.ChunkInit(sizeof(FillColor), 64, true); }

EdgeTarget EdgePools::Target(bool antialias, Rasterizer* rasterizer) {
    EdgeTarget t;
    // The target points into this object, so the pools must outlive it and stay at the same
    // address.
    t.edgeAllocator = &edges;
    t.fillAllocator = &fills;
    t.antialias = antialias;
    t.rasterizer = rasterizer;
    return t;
}

FillColor* NewClipFill(EdgeTarget& target) {
    FillColor* f = target.NewFill();
    if (!f) return nullptr;
    f->order = 0;
    f->type = kFillTypeClip;
    f->transparent = true;
    // The cache is built last, after the type and order are set. Without an attached rasterizer
    // the fill is returned with no cache.
    if (FillsReady(target)) BuildCache(*f);
    return f;
}

// ---- curve toolkit

int32_t CurveFlatness(const Curve& c) {
    if (c.isLine) return 0;
    // Measures how far the control point lies from the chord's middle, with the larger part plus
    // about half the smaller standing in for the true length. Parts of 3 and 4 give 7 - 1 = 6,
    // where the exact distance is 5.
    const int64_t dx = std::llabs(static_cast<int64_t>(Mid(c.anchor1.x, c.anchor2.x)) - c.control.x);
    const int64_t dy = std::llabs(static_cast<int64_t>(Mid(c.anchor1.y, c.anchor2.y)) - c.control.y);
    const int64_t f = dx + dy - (std::min(dx, dy) >> 1);
    return static_cast<int32_t>(std::min<int64_t>(f, INT32_MAX));
}

void CurveSplitAt(const Curve& c, Fixed t, Curve& first, Curve& second) {
    // De Casteljau's construction: interpolate both legs, then interpolate between the results.
    // Each call names the point nearer the curve's end first. Don't pass c itself as `first`,
    // because c.anchor2 is still read after `first` has been written.
    const Point p01 = PointLerp(c.control, c.anchor1, t);
    const Point p12 = PointLerp(c.anchor2, c.control, t);
    const Point m = PointLerp(p12, p01, t);
    first = {c.anchor1, p01, m, c.isLine};
    second = {m, p12, c.anchor2, c.isLine};
}

void CurveSplitHalf(const Curve& c, Curve& first, Curve& second) {
    const Point p01 = MidPoint(c.anchor1, c.control);
    const Point p12 = MidPoint(c.control, c.anchor2);
    // Both halves receive this same rounded point, so they meet exactly and no gap opens in the
    // outline.
    const Point m = MidPoint(p01, p12);
    first = {c.anchor1, p01, m, c.isLine};
    second = {m, p12, c.anchor2, c.isLine};
}

Rect CurveBounds(const Curve& c) {
    // A quadratic stays inside the triangle of its three points, so this box always contains the
    // curve but may be larger than it. A line's control point is ignored.
    Rect r = RectFromPoints(c.anchor1.x, c.anchor1.y, c.anchor2.x, c.anchor2.y);
    if (!c.isLine) RectExtend(r, c.control);
    return r;
}

Curve CurveReverse(const Curve& c) { return {c.anchor2, c.control, c.anchor1, c.isLine}; }

// The control point sits in the middle so that a line can go through the same splitting, reversing
// and offsetting code as a curve. When p equals q the three points coincide, which AddSegment
// recognises as a dot.
Curve MakeLine(Point p, Point q) { return {p, MidPoint(p, q), q, true}; }

Curve MakeCurve(Point p, Point c, Point q) { return {p, c, q, false}; }

Curve OffsetCurve(const Curve& c, Point p, Point q) {
    const int32_t base = PointDistance(c.anchor1, c.anchor2);
    // Scales the control leg as the chord was scaled: if the anchors are 100 apart and the new
    // ends 110, a leg of (60, 20) becomes about (66, 22). Coinciding anchors give no ratio, so the
    // leg is then kept at its own size.
    const Fixed ratio = base == 0 ? kFixedOne : FixedDiv(PointDistance(p, q), base);
    Point control;
    // Measures from the anchor farther from the control point, so the longer leg sets the result.
    if (FastLength(Sub(c.control, c.anchor2)) < FastLength(Sub(c.control, c.anchor1))) {
        control = Add(p, PointScale(Sub(c.control, c.anchor1), ratio));
    } else {
        control = Add(q, PointScale(Sub(c.control, c.anchor2), ratio));
    }
    return {p, control, q, false};
}

int CurveRayCrossings(const Curve& c, Point point, int depth) {
    const Rect box = CurveBounds(c);
    // The top row counts and the bottom row doesn't, so a vertex shared by two pieces isn't
    // counted twice. A box wholly left of the point can't meet a ray going right.
    if (box.xmax < point.x || point.y < box.ymin || point.y >= box.ymax) return 0;
    // Splitting is needed only while the point lies inside the box, where the side it is on is
    // still unknown. Twelve levels or a box about 4 units across end the search.
    if (RectContains(box, point) && depth < 12 && RectDiagonal(box) > 4) {
        Curve a, b;
        CurveSplitHalf(c, a, b);
        return CurveRayCrossings(a, point, depth + 1) + CurveRayCrossings(b, point, depth + 1);
    }
    // Only the ends decide, so the result is meant for odd or even tests. An arch lying to the
    // right, with both ends at y = 0 and a ray at y = 20, may be crossed twice but returns 0,
    // which has the same parity.
    const int32_t y1 = c.anchor1.y, y2 = c.anchor2.y;
    if (y1 == y2) return 0;
    return std::min(y1, y2) <= point.y && point.y < std::max(y1, y2) ? 1 : 0;
}

// ---- emission

void EdgeEmitter::AddHalves(const Curve& first, const Curve& second) {
    if (depth >= kMaxDepth) return;  // refused: the piece is dropped
    // A depth above zero also tells AddCurve that the piece comes from a curve already clamped, so
    // the counter must go back down after both halves.
    ++depth;
    AddCurve(first);
    AddCurve(second);
    --depth;
}

void EdgeEmitter::AddCurve(const Curve& given) {
    if (!target) return;
    Curve src = given;
    if (depth == 0) {
        src.anchor1 = ClampPoint(src.anchor1, kInputRange);
        src.control = ClampPoint(src.control, kInputRange);
        src.anchor2 = ClampPoint(src.anchor2, kInputRange);
    }
    Curve c = src;
    // From here c runs downward while src keeps the source's direction. Splits work on src so that
    // each half finds its own direction; halves of c would all count as downward and spoil the
    // winding.
    int direction = 1;
    if (c.anchor2.y < c.anchor1.y) {
        std::swap(c.anchor1, c.anchor2);
        direction = -1;
    }
    const int32_t top = c.anchor1.y, bottom = c.anchor2.y;
    if (!c.isLine) {
        if (c.control.y < top || c.control.y > bottom) {
            // A control point up to 2 units past an end is moved level with it: with the top at
            // 100, 98 becomes 100. This absorbs the rounding left by an earlier split, which would
            // otherwise cause another one.
            if (c.control.y >= top - 2 && c.control.y <= bottom + 2) {
                c.control.y = c.control.y < top ? top : bottom;
            } else {
                // Split at the y extremum.
                const int64_t num = static_cast<int64_t>(src.anchor1.y) - src.control.y;
                // The slope in y is zero at t = (y1 - cy) / (y1 - 2cy + y2). For y values 0, 90,
                // 60 that is -90 / -120 = 0.75, or 49152 in 16.16. The clamp keeps t strictly
                // between the ends, so neither part is the whole curve.
                const int64_t den = static_cast<int64_t>(src.anchor2.y) + src.anchor1.y - 2 * static_cast<int64_t>(src.control.y);
                const Fixed t = den == 0 ? kFixedOne / 2
                                         : static_cast<Fixed>(std::clamp<int64_t>((num << 16) / den, 1, kFixedOne - 1));
                Curve a, b;
                CurveSplitAt(src, t, a, b);
                AddHalves(a, b);
                return;
            }
        }
        // Tall curves are halved, and each half is tested again from the start. Control heights of
        // 0, 500 and 1000 end as four pieces of 250. Lines are exempt.
        if (static_cast<int64_t>(bottom) - top > 256) {
            Curve a, b;
            CurveSplitHalf(src, a, b);
            AddHalves(a, b);
            return;
        }
    }
    // The piece is monotone by now, so equal ends mean it is flat. It spans no row and can't
    // change a fill.
    if (top == bottom) return;
    const Rect box = CurveBounds(c);
    const bool outside = box.xmin < -kEdgeRange || box.xmax > kEdgeRange || box.ymin < -kEdgeRange ||
                         box.ymax > kEdgeRange;
    // Device bounds can be wrong in a damaged movie: a piece outside the
    // 16-bit range is brought in whatever the bounds said.
    if (clippingNeeded || outside) {
        // Edges act only on the rows they span, so a piece wholly above or below the range can go
        // without opening a fill in the rows that are kept.
        if (box.ymax < -kDropRange || box.ymin > kDropRange) return;
        if (outside) {
            if (box.xmax < -kDropRange || box.xmin > kDropRange) {
                // A piece far to one side can't simply be dropped, since its rows would lose a
                // crossing and the fill would leak. A vertical line over the same rows replaces
                // it: (40000, 100) to (50000, 300) becomes x = 32000 from y = 100 to 300.
                const int32_t x = box.xmax < -kDropRange ? -kEdgeRange : kEdgeRange;
                const int32_t y1 = std::max(c.anchor1.y, -kEdgeRange);
                const int32_t y2 = std::min(c.anchor2.y, kEdgeRange);
                if (y1 >= y2) return;
                c = MakeLine({x, y1}, {x, y2});
            } else if (depth < kMaxDepth) {
                // The piece reaches both inside and outside the range. Halving lets each part be
                // kept, dropped or flattened separately, and lines are split here too.
                Curve a, b;
                CurveSplitHalf(src, a, b);
                AddHalves(a, b);
                return;
            } else {
                // Still too large at the depth limit: clamped, so that its
                // fills stay closed.
                c.anchor1 = ClampPoint(c.anchor1, kEdgeRange);
                c.control = ClampPoint(c.control, kEdgeRange);
                c.anchor2 = ClampPoint(c.anchor2, kEdgeRange);
                // Clamping can squash both ends onto the same limit, leaving no rows to cover.
                if (c.anchor1.y >= c.anchor2.y) return;
            }
        }
    }
    Emit(c, direction);
}

void EdgeEmitter::Emit(const Curve& c, int direction) {
    Edge* e = target->NewEdge();
    // Out of slots or at the edge cap: the piece is lost and the build carries on.
    if (!e) return;
    e->x1 = static_cast<int16_t>(c.anchor1.x);
    e->y1 = static_cast<int16_t>(c.anchor1.y);
    e->cx = static_cast<int16_t>(c.control.x);
    e->cy = static_cast<int16_t>(c.control.y);
    e->x2 = static_cast<int16_t>(c.anchor2.x);
    e->y2 = static_cast<int16_t>(c.anchor2.y);
    // Less than 2 units of bend counts as straight, even if the source was a curve. A line has
    // flatness 0, so it is always marked.
    e->straight = CurveFlatness(c) < 2 ? 1 : 0;
    e->direction = static_cast<int8_t>(direction);
    e->kind = kind;
    e->fill1 = fill1;
    e->fill2 = fill2;
}

void AddRectEdges(const Rect& r, const Matrix& m, FillColor* fill, EdgeTarget& target, LineStroker* stroker) {
    if (RectIsEmpty(r)) return;
    // Each corner is transformed separately, so rotation and skew carry through. Taking them in
    // cyclic order makes the sides one closed loop, which the winding kind depends on.
    const Point corners[4] = {TransformPoint(m, {r.xmin, r.ymin}), TransformPoint(m, {r.xmax, r.ymin}),
                              TransformPoint(m, {r.xmax, r.ymax}), TransformPoint(m, {r.xmin, r.ymax})};
    EdgeEmitter e;
    e.target = &target;
    e.clippingNeeded = true;
    e.kind = kEdgeWinding;
    e.fill1 = fill;
    for (int i = 0; i < 4; ++i) {
        const Curve side = MakeLine(corners[i], corners[(i + 1) % 4]);
        if (stroker) {
            // In this mode the fill argument is unused, since the stroker has its own from Begin.
            // The caller must also call Finish, or the last join is missing.
            stroker->AddSegment(side);
        } else if (side.anchor1.y != side.anchor2.y) {
            e.AddCurve(side);
        }
    }
}

// ---- line stroker

void LineStroker::Setup(EdgeTarget* target, bool antialias, bool clippingNeeded) {
    emitter_.target = target;
    emitter_.clippingNeeded = clippingNeeded;
    emitter_.kind = kEdgeWinding;
    emitter_.fill2 = nullptr;
    antialias_ = antialias;
    // A stroke still open from before is abandoned without caps, and segments are ignored until
    // Begin is called.
    open_ = false;
}

void LineStroker::Begin(int32_t width, FillColor* fill) {
    emitter_.fill1 = fill;
    emitter_.depth = 0;
    hasSegment_ = false;
    hasLastPoint_ = false;
    // With anti-aliasing the units are quarter pixels, so the floor of 4 is one full pixel.
    width_ = std::max(width, antialias_ ? 4 : 1);
    // Wider than the edge range has no meaning: the whole buffer is covered.
    width_ = std::min(width_, 2 * kEdgeRange);
    // Widths 1 to 3 take the thin path with whole-unit offsets. The anti-aliased floor of 4 means
    // such strokes are always round.
    round_ = width_ > 3;
    depth_ = 0;
    open_ = true;
}

void LineStroker::AddCurveEdge(const Curve& c) { emitter_.AddCurve(c); }

void LineStroker::AddArc(Point from, Point to, Point centre) {
    if (HalfMaxDistance(from, to) > 3) {
        Angle a = VectorAngle(from, &centre);
        const Angle b = VectorAngle(to, &centre);
        constexpr Angle kTurn = 360 << 16;
        while (a < b) a += kTurn;
        // The arc runs from `from` toward falling angles. At a join, the outer side sweeps the
        // turn itself and the inner side the rest of the circle, so only the outer one passes the
        // half-circle test below; the inner side gets a straight line.
        const Angle sweep = a - b;
        // A half circle may come out a hair above 180 degrees from the
        // rounding of the angles; it is still drawn as one.
        if (sweep > (1 << 16) && sweep <= (180 << 16) + 0x4000) {
            // About one curve per 45 degrees: a sweep of 90 gives (90 + 44) / 45 = 2 pieces, and
            // 180 gives 4.
            const int n = (sweep + (44 << 16)) / (45 << 16);
            const Angle step = sweep / n;
            // Control points lie where the tangents of neighbouring arc ends meet, at the radius
            // divided by cos(step / 2). For a radius of 100 and a step of 45 degrees that is about
            // 108. The middle of two such points falls back on the circle, which is where each
            // piece ends.
            const int32_t r = FixedDiv(width_ / 2, FixedCos(step / 2));
            Point start = from;
            Point control = PolarPoint(r, a - step / 2, &centre);
            for (int i = 0; i < n; ++i) {
                const bool last = i == n - 1;
                Point nextControl{};
                // The last piece ends at the given point, not a computed one, so rounding can't
                // leave the outline open.
                Point end = to;
                if (!last) {
                    nextControl = PolarPoint(r, a - step / 2 - (i + 1) * step, &centre);
                    end = MidPoint(control, nextControl);
                }
                AddCurveEdge(MakeCurve(start, control, end));
                start = end;
                control = nextControl;
            }
            return;
        }
    }
    AddLine(from, to);
}

void LineStroker::Joined(Point leftStart, Point leftEnd, Point rightStart, Point rightEnd, Point start, Point end) {
    // The left side of the outline runs backward and the right side forward, which is why the left
    // join goes from the new start to the old end and the right join the other way. The stored
    // ends must be used before they are overwritten below.
    if (hasSegment_) {
        if (round_) {
            AddArc(leftStart, endLeft_, endCentre_);
            AddArc(endRight_, rightStart, endCentre_);
        } else {
            AddLine(leftStart, endLeft_);
            AddLine(endRight_, rightStart);
        }
    } else {
        // The first piece has nothing to join. Its start is kept for Finish, which caps it or
        // joins it to the end.
        capLeft_ = leftStart;
        capCentre_ = start;
        capRight_ = rightStart;
    }
    endLeft_ = leftEnd;
    endCentre_ = end;
    endRight_ = rightEnd;
    hasSegment_ = true;
}

void LineStroker::AddSegment(const Curve& given) {
    if (!open_) return;
    Curve c = given;
    // A dot adds no outline here; Finish draws it if no real segment follows. A curve whose
    // anchors coincide but whose control lies elsewhere is a loop, not a dot.
    const bool dot = c.anchor1 == c.anchor2 && c.control == c.anchor1;
    if (!dot) {
        if (round_) {
            if (antialias_ && c.isLine) {
                const bool horizontal = c.anchor1.y == c.anchor2.y;
                const bool vertical = c.anchor1.x == c.anchor2.x;
                const int64_t length = std::llabs(static_cast<int64_t>(c.anchor2.x) - c.anchor1.x) +
                                       std::llabs(static_cast<int64_t>(c.anchor2.y) - c.anchor1.y);
                if ((horizontal || vertical) && length > 12 && (width_ == 4 || width_ == 8 || width_ == 12)) {
                    // Puts the stroke's sides on whole pixels, that is, multiples of 4. At
                    // position 13, width 4 snaps to 14 and covers 12 to 16, while width 8 snaps to
                    // 12 and covers 8 to 16. Joined bridges the small shift to the neighbouring
                    // segments.
                    auto snap = [this](int32_t v) { return width_ == 8 ? (v + 2) & ~3 : (v & ~3) | 2; };
                    if (horizontal) {
                        c.anchor1.y = c.anchor2.y = c.control.y = snap(c.anchor1.y);
                    } else {
                        c.anchor1.x = c.anchor2.x = c.control.x = snap(c.anchor1.x);
                    }
                }
            }
            StrokeRound(c);
        } else if (c.isLine) {
            StrokeThinLine(c);
        } else {
            depth_ = 0;
            StrokeThinCurve(c);
        }
    }
    lastPoint_ = c.anchor2;
    hasLastPoint_ = true;
}

void LineStroker::StrokeRound(const Curve& c) {
    if (!c.isLine && depth_ < 5) {
        const int32_t bend = HalfMaxDistance(c.control, MidPoint(c.anchor1, c.anchor2));
        // A sharply bent curve has no good single-curve offset, so it is halved first. Each
        // halving cuts the bend to about a quarter while the chord shrinks less, so this soon
        // stops; depth_ limits it to 32 pieces.
        if (bend > 6 && HalfMaxDistance(c.anchor1, c.anchor2) < 2 * bend) {
            Curve a, b;
            CurveSplitHalf(c, a, b);
            ++depth_;
            StrokeRound(a);
            StrokeRound(b);
            --depth_;
            return;
        }
    }
    // Direction (dx, dy) turned to (dy, -dx), which points left of travel with y running down. A
    // line going right has its normal upward, so with width 4 its sides lie at y - 2 and y + 2.
    const Point chord{WrapSub(c.anchor2.y, c.anchor1.y), WrapSub(c.anchor1.x, c.anchor2.x)};
    Point n1{WrapSub(c.control.y, c.anchor1.y), WrapSub(c.anchor1.x, c.control.x)};
    Point n2{WrapSub(c.anchor2.y, c.control.y), WrapSub(c.control.x, c.anchor2.x)};
    // A control point on an anchor leaves that end without a tangent, so the chord's direction is
    // used.
    if (c.control == c.anchor1) n1 = chord;
    if (c.control == c.anchor2) n2 = chord;
    if (c.isLine) n2 = n1;
    const int32_t half = width_ / 2;
    n1 = RoundedNormal(n1, half);
    n2 = RoundedNormal(n2, half);
    const Point leftStart = Add(c.anchor1, n1), leftEnd = Add(c.anchor2, n2);
    const Point rightStart = Sub(c.anchor1, n1), rightEnd = Sub(c.anchor2, n2);
    if (c.isLine) {
        AddLine(leftEnd, leftStart);
        AddLine(rightStart, rightEnd);
    } else {
        AddCurveEdge(CurveReverse(OffsetCurve(c, leftStart, leftEnd)));
        AddCurveEdge(OffsetCurve(c, rightStart, rightEnd));
    }
    Joined(leftStart, leftEnd, rightStart, rightEnd, c.anchor1, c.anchor2);
}

namespace {

// The left and right offsets of a thin stroke, across its major axis.
struct ThinOffsets {
    // When true the offsets are added to y, otherwise to x.
    bool horizontal = true;
    int32_t left = 0;
    int32_t right = 0;
};

ThinOffsets ThinOffsetsFor(Point p, Point q, int width) {
    ThinOffsets o;
    const int64_t dx = static_cast<int64_t>(q.x) - p.x;
    const int64_t dy = static_cast<int64_t>(q.y) - p.y;
    o.horizontal = std::llabs(dx) >= std::llabs(dy);
    const int64_t major = o.horizontal ? dx : dy;
    // Only coinciding anchors get here, since the longer axis was chosen. Both offsets stay 0.
    if (major == 0) return o;
    // s: -1 for rightward and upward, +1 for leftward and downward.
    const int32_t s = o.horizontal ? (dx > 0 ? -1 : 1) : (dy > 0 ? 1 : -1);
    const bool rightwardOrUpward = o.horizontal ? dx > 0 : dy < 0;
    // Width 1 moves just one side, chosen so that opposite directions cover the same row: going
    // right the right side is at y + 1, going left the left side is. Width 2 spans one unit either
    // way, and width 3 one unit to the left and two to the right.
    switch (width) {
        case 1:
            if (rightwardOrUpward) {
                o.right = 1;
            } else {
                o.left = 1;
            }
            break;
        case 2:
            o.left = s;
            o.right = -s;
            break;
        default:
            o.left = s;
            o.right = -2 * s;
            break;
    }
    return o;
}

Point Offset(Point p, const ThinOffsets& o, int32_t by) {
    return o.horizontal ? Point{p.x, WrapAdd(p.y, by)} : Point{WrapAdd(p.x, by), p.y};
}

Curve OffsetAll(const Curve& c, const ThinOffsets& o, int32_t by) {
    return {Offset(c.anchor1, o, by), Offset(c.control, o, by), Offset(c.anchor2, o, by), c.isLine};
}

}  // namespace

void LineStroker::StrokeThinPiece(const Curve& c) {
    // One pair of offsets serves the whole piece, taken from its anchors. A bent curve must
    // therefore be split first, as StrokeThinCurve does, or its sides would meet where it turns.
    const ThinOffsets o = ThinOffsetsFor(c.anchor1, c.anchor2, width_);
    const Curve left = OffsetAll(c, o, o.left);
    const Curve right = OffsetAll(c, o, o.right);
    AddCurveEdge(CurveReverse(left));
    AddCurveEdge(right);
    Joined(left.anchor1, left.anchor2, right.anchor1, right.anchor2, c.anchor1, c.anchor2);
}

void LineStroker::StrokeThinLine(const Curve& c) { StrokeThinPiece(MakeLine(c.anchor1, c.anchor2)); }

void LineStroker::StrokeThinCurve(const Curve& c) {
    if (CurveFlatness(c) > 2) {
        const Point leg1 = Sub(c.control, c.anchor1);
        const Point leg2 = Sub(c.anchor2, c.control);
        auto horizontal = [](Point v) { return std::llabs(static_cast<int64_t>(v.x)) >= std::llabs(static_cast<int64_t>(v.y)); };
        auto monotone = [](int32_t a, int32_t m, int32_t b) { return (a <= m && m <= b) || (a >= m && m >= b); };
        // Ready means both legs favour the same axis and the control point lies between the
        // anchors in x and y, so a single offset direction fits the whole piece.
        const bool ready = horizontal(leg1) == horizontal(leg2) && monotone(c.anchor1.x, c.control.x, c.anchor2.x) &&
                           monotone(c.anchor1.y, c.control.y, c.anchor2.y);
        if (!ready) {
            if (depth_ >= kMaxDepth) {
                // A curve that halving does not straighten (degenerate
                // points): its anchors' chord stands for it.
                StrokeThinPiece(MakeLine(c.anchor1, c.anchor2));
                return;
            }
            Curve a, b;
            CurveSplitHalf(c, a, b);
            ++depth_;
            StrokeThinCurve(a);
            StrokeThinCurve(b);
            --depth_;
            return;
        }
    }
    StrokeThinPiece(c);
}

void LineStroker::Finish() {
    if (!open_) return;
    if (hasSegment_) {
        // The outline is a single contour for an open stroke: left side back, start cap, right
        // side forward, end cap. When the path returns exactly to its first point, the stored
        // start is joined to the end like any other corner, and no caps are drawn.
        const bool closed = capCentre_ == endCentre_;
        if (!closed) {
            if (round_) {
                AddArc(capLeft_, capRight_, capCentre_);
                AddArc(endRight_, endLeft_, endCentre_);
            } else {
                AddLine(capLeft_, capRight_);
                AddLine(endRight_, endLeft_);
            }
        } else if (round_) {
            AddArc(capLeft_, endLeft_, capCentre_);
            AddArc(endRight_, capRight_, capCentre_);
        } else {
            AddLine(capLeft_, endLeft_);
            AddLine(endRight_, capRight_);
        }
    } else if (hasLastPoint_) {
        const int32_t h = width_ / 2;
        const Point p = lastPoint_;
        if (round_) {
            // A round dot is two half circles. The angle slack in AddArc matters here, because a
            // sweep rounded just above 180 degrees would otherwise turn into a straight line.
            const Point top{p.x, WrapSub(p.y, h)};
            const Point bottom{p.x, WrapAdd(p.y, width_ - h)};
            AddArc(top, bottom, p);
            AddArc(bottom, top, p);
        } else {
            const int32_t x0 = WrapSub(p.x, h), x1 = WrapAdd(p.x, width_ - 2 * h);
            const int32_t y0 = WrapSub(p.y, h), y1 = WrapAdd(p.y, width_ - h);
            AddLine({x0, y0}, {x0, y1});
            AddLine({x0, y1}, {x1, y1});
            AddLine({x1, y1}, {x1, y0});
            AddLine({x1, y0}, {x0, y0});
        }
    }
    hasSegment_ = false;
    hasLastPoint_ = false;
    open_ = false;
}

// ---- shape edge builder

void ShapeEdgeBuilder::Start(EdgeTarget& target, const Rect* deviceBounds) {
    target_ = &target;
    // Keys are style addresses, which mean nothing beyond one build.
    made_.clear();
    textFill_ = nullptr;
    // Null or empty bounds leave clipping off. AddCurve still checks each piece's own box, so
    // oversized coordinates are handled either way.
    const bool clip = deviceBounds && !RectIsEmpty(*deviceBounds) &&
                      (deviceBounds->xmin < -kEdgeRange || deviceBounds->xmax > kEdgeRange ||
                       deviceBounds->ymin < -kEdgeRange || deviceBounds->ymax > kEdgeRange);
    emitter_ = EdgeEmitter{};
    emitter_.target = &target;
    emitter_.clippingNeeded = clip;
    stroker_.Setup(&target, target.antialias, clip);
}

FillColor* ShapeEdgeBuilder::FillFor(const FillStyle* style) {
    if (!style) return nullptr;
    auto it = made_.find(style);
    // A null result is stored too, so a style whose fill was refused is not tried again.
    if (it != made_.end()) return it->second;
    FillColor* f = nullptr;
    if (clipLayer_) {
        f = NewClipFill(*target_);
    } else {
        f = target_->NewFill();
        if (f) {
            InitFillColor(*f, *style, target_->antialias ? 4 : 1);
            if (FillsReady(*target_)) BuildCache(*f);
        }
    }
    made_[style] = f;
    return f;
}

FillColor* ShapeEdgeBuilder::LineFillFor(const FillStyle* style) {
    // Returning null keeps Run from beginning a stroke, which is how a clip layer ends up without
    // lines.
    if (!style || clipLayer_) return nullptr;
    return FillFor(style);
}

void ShapeEdgeBuilder::SetFills(FillColor* first, FillColor* second, bool dropEqual) {
    // With dropEqual, an edge with the same fill on both sides keeps it on one side and toggles it
    // once.
    if (dropEqual && first == second) second = nullptr;
    // A single fill has to sit in the first slot, since the kinds for one fill act on fill1 alone.
    if (!first && second) {
        first = second;
        second = nullptr;
    }
    emitter_.fill1 = first;
    emitter_.fill2 = second;
    emitter_.kind = first && second ? kEdgeToggleBoth : glyph_ ? kEdgeWinding : kEdgeToggleFirst;
}

void ShapeEdgeBuilder::Run(ShapeReader& reader, ShapeReader* endReader, Fixed ratio) {
    Curve curve;
    Curve endCurve;
    // Every record either ends the shape or takes at least one bit, so the
    // loop ends with the data; the cap guards against a reader that stalls.
    for (size_t guard = 0; guard < (size_t{1} << 26); ++guard) {
        const int result = reader.GetEdge(curve);
        if (result == kEdgeEnd || result == kEdgeFailed) break;
        if (result == kEdgeRecord) {
            if (endReader) {
                int endResult = endReader->GetEdge(endCurve);
                // The end outline can have a style record where the start has none, so one such
                // record is skipped. If no edge follows, the start edge is used without morphing.
                if (endResult != kEdgeRecord && endResult != kEdgeEnd && endResult != kEdgeFailed) {
                    endResult = endReader->GetEdge(endCurve);
                }
                if (endResult == kEdgeRecord) {
                    curve.anchor1 = MorphPoint(curve.anchor1, endCurve.anchor1, ratio);
                    curve.control = MorphPoint(curve.control, endCurve.control, ratio);
                    curve.anchor2 = MorphPoint(curve.anchor2, endCurve.anchor2, ratio);
                    // A line morphing into a curve has to be treated as a curve, or its control
                    // point would be ignored.
                    curve.isLine = curve.isLine && endCurve.isLine;
                }
            }
            if (emitter_.fill1 || emitter_.fill2) emitter_.AddCurve(curve);
            if (stroker_.Open()) stroker_.AddSegment(curve);
            continue;
        }
        if (result & (kStyleFill0 | kStyleFill1)) {
            FillColor* first = nullptr;
            FillColor* second = nullptr;
            if (glyph_) {
                // Glyphs have no style table: index 1 means the text colour and other indices mean
                // no fill.
                first = reader.Fill0Index() == 1 ? textFill_ : nullptr;
                second = reader.Fill1Index() == 1 ? textFill_ : nullptr;
            } else {
                first = FillFor(reader.Fill0());
                second = FillFor(reader.Fill1());
            }
            SetFills(first, second, morph_);
        }
        if (result & (kStyleMoveTo | kStyleLine)) {
            // A move or a new line style ends the current stroke, so it is capped before the next
            // begins. A change of fills alone leaves the stroke running.
            stroker_.Finish();
            const FillStyle* line = glyph_ ? nullptr : reader.Line();
            FillColor* fill = LineFillFor(line);
            // Begin would raise a width of 0 to its minimum, so a morph line that has shrunk to
            // nothing is stopped here.
            if (fill && (!morph_ || line->width > 0)) stroker_.Begin(line->width, fill);
        }
    }
    stroker_.Finish();
}

bool ShapeEdgeBuilder::BuildShape(EdgeTarget& target, Timeline* timeline, const Character& shape,
                                  const Matrix& matrix, const ColorTransform& cxform, const Rect* deviceBounds,
                                  bool clipLayer) {
    if (shape.type != kCharShape || !shape.Bytes()) return false;
    Start(target, deviceBounds);
    glyph_ = false;
    morph_ = false;
    clipLayer_ = clipLayer;
    ShapeReader reader;
    reader.Init(timeline, shape.Bytes(), shape.data, shape.dataEnd, matrix);
    reader.cxform = cxform;
    reader.hasAlpha = shape.tagCode == kTagDefineShape3;
    // The colour transform and alpha flag must be set before the styles are read. A failure here
    // leaves the target with no new edges.
    if (!reader.ReadStyles()) return false;
    Run(reader, nullptr, 0);
    return true;
}

bool ShapeEdgeBuilder::BuildGlyph(EdgeTarget& target, const uint8_t* data, size_t pos, size_t end,
                                  const Matrix& matrix, uint32_t colour, const Rect* deviceBounds) {
    if (!data) return false;
    Start(target, deviceBounds);
    glyph_ = true;
    morph_ = false;
    clipLayer_ = false;
    textFill_ = target.NewFill();
    // If the fill was refused, the records are still read but no edges are added, and the result
    // is still true.
    if (textFill_) {
        InitSolidFill(*textFill_, colour);
        textFill_->order = 1;
        if (FillsReady(target)) BuildCache(*textFill_);
    }
    ShapeReader reader;
    reader.Init(nullptr, data, pos, end, matrix);
    reader.ReadStyleBits();
    Run(reader, nullptr, 0);
    return true;
}

bool ShapeEdgeBuilder::BuildMorph(EdgeTarget& target, Timeline* timeline, const Character& morph,
                                  const Matrix& matrix, const ColorTransform& cxform, Fixed ratio,
                                  const Rect* deviceBounds, bool clipLayer) {
    if (morph.type != kCharMorphShape || !morph.Bytes()) return false;
    Start(target, deviceBounds);
    glyph_ = false;
    morph_ = true;
    clipLayer_ = clipLayer;
    ShapeReader reader;
    reader.Init(timeline, morph.Bytes(), morph.data, morph.dataEnd, matrix);
    reader.cxform = cxform;
    reader.hasAlpha = true;
    reader.morph = true;
    reader.ratio = ratio;
    const uint32_t offset = reader.GetDWord();
    // The offset counts from just after its own four bytes: with the reader at 14 and an offset of
    // 100, the end outline starts at 114. Capping at dataEnd keeps a damaged offset inside the
    // record.
    const size_t endStart = std::min<size_t>(reader.Position() + static_cast<size_t>(offset), morph.dataEnd);
    if (!reader.ReadStyles()) return false;
    ShapeReader endReader;
    endReader.Init(timeline, morph.Bytes(), endStart, morph.dataEnd, matrix);
    // The end outline has only its index sizes read; the styles come from the first reader, which
    // was given the ratio.
    endReader.ReadStyleBits();
    Run(reader, &endReader, ratio);
    return true;
}

}  // namespace swf
