/*
 * Does the 16.16 fixed-point arithmetic for points, rectangles and affine matrices. Products,
 * quotients and trigonometry are worked out in double and funnelled through TruncateToInt32, which
 * cuts toward zero and wraps to 32 bits instead of saturating. Lengths come from an interpolated
 * table through LengthOf, and the rectangle functions treat an empty rectangle as a case of its
 * own. Matrices take row vectors: x' = a.x + c.y + tx and y' = b.x + d.y + ty, an order that
 * MatrixConcat and MatrixInvert depend on.
 */
#include "swf/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace swf {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Widens before negating, because the magnitude of INT32_MIN has no 32-bit form.
int64_t Abs64(int32_t v) { return v < 0 ? -static_cast<int64_t>(v) : v; }

// sqrt(1 + (i/64)^2) in 12.20 for i = 0 to 64, the last entry repeated so
// that the interpolation may read one past the top.
const std::array<int64_t, 66>& LengthTable() {
    static const std::array<int64_t, 66> table = [] {
        std::array<int64_t, 66> t{};
        for (int i = 0; i <= 64; ++i) {
            const double q = i / 64.0;
            t[i] = std::llround(std::sqrt(1.0 + q * q) * 1048576.0);
        }
        t[65] = t[64];
        return t;
    }();
    return table;
}

// Length of (hi, lo) with 0 <= lo <= hi, as 64-bit magnitudes (the absolute
// value of INT32_MIN does not fit in 32 bits).
int32_t LengthOf(int64_t hi, int64_t lo) {
    if (hi == 0) return 0;
    const auto& t = LengthTable();
    const int64_t r = static_cast<int64_t>(std::trunc(static_cast<double>(lo) / static_cast<double>(hi) * 65536.0));
    const int64_t i = r >> 10;
    const int64_t f = r & 1023;
    // The weights add 10 fraction bits to the table's 20, so shifting by 14 leaves a 16.16 factor.
    const int64_t factor = ((1024 - f) * t[i] + f * t[i + 1]) >> 14;
    return TruncateToInt32(static_cast<double>(hi) * static_cast<double>(factor) / 65536.0);
}

}  // namespace

// Infinities and NaN give 0; other values outside the range wrap, so 4294967301.0 becomes 5 and
// 3000000000.0 becomes -1294967296.
int32_t TruncateToInt32(double v) {
    if (!std::isfinite(v)) return 0;
    // The remainder by 2^32 is exact for every double and keeps the low 32
    // bits of values beyond the 64-bit range too (a MulDivShift by a
    // negative n), so the conversion below is always in range.
    const double low = std::fmod(std::trunc(v), 4294967296.0);
    return Low32(static_cast<int64_t>(low));
}

// Truncation is toward zero, unlike an arithmetic shift: -1 times 0.5 gives 0, not -1.
Fixed FixedMul(int32_t a, int32_t b) {
    return TruncateToInt32(static_cast<double>(a) * static_cast<double>(b) / 65536.0);
}

// Division by zero yields 0 rather than a trap or a large value, and MatrixInvert leans on this
// for zero scales.
Fixed FixedDiv(int32_t a, int32_t b) {
    if (b == 0) return 0;
    return TruncateToInt32(static_cast<double>(a) / static_cast<double>(b) * 65536.0);
}

int32_t MulDivShift(int32_t a, int32_t b, int n) {
    return TruncateToInt32(static_cast<double>(a) * static_cast<double>(b) / std::ldexp(1.0, n));
}

// Angles are degrees in 16.16, so 90 degrees is 5898240.
Fixed FixedSin(Angle angle) {
    return TruncateToInt32(std::sin(static_cast<double>(angle) * kPi / (180.0 * 65536.0)) * 65536.0);
}

Fixed FixedCos(Angle angle) {
    return TruncateToInt32(std::cos(static_cast<double>(angle) * kPi / (180.0 * 65536.0)) * 65536.0);
}

// The result lies between -180 and 180 degrees in 16.16; the zero vector has angle 0.
Angle FixedAtan2(int32_t y, int32_t x) {
    if (x == 0 && y == 0) return 0;
    return TruncateToInt32(std::atan2(static_cast<double>(y), static_cast<double>(x)) * 180.0 * 65536.0 / kPi);
}

// ---- points

Point PointScale(Point p, Fixed f) { return {FixedMul(p.x, f), FixedMul(p.y, f)}; }

// t is the weight of p, not of q: 65536 gives p and 0 gives q. With p.x 100, q.x 20 and t 16384
// the result is 20 + 20 = 40.
Point PointLerp(Point p, Point q, Fixed t) {
    return {WrapAdd(q.x, FixedMul(t, WrapSub(p.x, q.x))), WrapAdd(q.y, FixedMul(t, WrapSub(p.y, q.y)))};
}

bool PointsNear(Point p, Point q, int32_t tol) {
    const int64_t dx = Abs64(WrapSub(p.x, q.x));
    const int64_t dy = Abs64(WrapSub(p.y, q.y));
    return dx <= tol && dy <= tol;
}

// Estimates the length as the larger side plus half the smaller, without a root or a table. It
// errs on the long side: (3, 4) gives 7 - 1 = 6 where PointLength gives 5.
int32_t FastLength(Point v) {
    const int64_t ax = Abs64(v.x);
    const int64_t ay = Abs64(v.y);
    return Low32(ax + ay - (std::min(ax, ay) >> 1));
}

int32_t HalfMaxDistance(Point p, Point q) {
    const int64_t dx = Abs64(WrapSub(p.x, q.x));
    const int64_t dy = Abs64(WrapSub(p.y, q.y));
    return Low32(std::max(dx, dy) >> 1);
}

int32_t PointLength(Point v) {
    const int64_t ax = Abs64(v.x);
    const int64_t ay = Abs64(v.y);
    return LengthOf(std::max(ax, ay), std::min(ax, ay));
}

int32_t PointDistance(Point p, Point q) { return PointLength({WrapSub(p.x, q.x), WrapSub(p.y, q.y)}); }

Angle VectorAngle(Point p, const Point* origin) {
    if (!origin) return FixedAtan2(p.y, p.x);
    return FixedAtan2(WrapSub(p.y, origin->y), WrapSub(p.x, origin->x));
}

Point PolarPoint(int32_t r, Angle angle, const Point* origin) {
    Point p{FixedMul(r, FixedCos(angle)), FixedMul(r, FixedSin(angle))};
    if (origin) {
        p.x = WrapAdd(p.x, origin->x);
        p.y = WrapAdd(p.y, origin->y);
    }
    return p;
}

// Scales v by length / len in 16.16: (3, 4) brought to length 10 uses the factor 131072 and gives
// (6, 8). A zero vector has no direction and comes back unchanged, as does one whose length
// wrapped to a negative number.
Point NormalizeVector(Point v, int32_t length) {
    const int32_t len = PointLength(v);
    if (len <= 0) return v;
    return PointScale(v, FixedDiv(length, len));
}

// ---- rectangles

int64_t RectArea(const Rect& r) {
    if (RectIsEmpty(r)) return 0;
    return (static_cast<int64_t>(r.ymax) - r.ymin) * (static_cast<int64_t>(r.xmax) - r.xmin);
}

// Rectangles that merely share an edge do not overlap: x ranges 0 to 10 and 10 to 20 fail here but
// pass in RectsTouch.
bool RectOverlapStrict(const Rect& r, const Rect& s) {
    if (RectIsEmpty(r) || RectIsEmpty(s)) return false;
    return r.xmin < s.xmax && s.xmin < r.xmax && r.ymin < s.ymax && s.ymin < r.ymax;
}

bool RectsTouch(const Rect& r, const Rect& s) {
    if (RectIsEmpty(r) || RectIsEmpty(s)) return false;
    return r.xmin <= s.xmax && s.xmin <= r.xmax && r.ymin <= s.ymax && s.ymin <= r.ymax;
}

bool RectContains(const Rect& r, Point p) {
    if (RectIsEmpty(r)) return false;
    return p.x >= r.xmin && p.x <= r.xmax && p.y >= r.ymin && p.y <= r.ymax;
}

Rect RectFromPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return {std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2)};
}

Rect RectFromPoint(Point p) { return {p.x, p.x, p.y, p.y}; }

void RectSetEmpty(Rect& r) { r = Rect{}; }

void RectOffset(Rect& r, int32_t dx, int32_t dy) {
    if (RectIsEmpty(r)) return;
    r.xmin = WrapAdd(r.xmin, dx);
    r.xmax = WrapAdd(r.xmax, dx);
    r.ymin = WrapAdd(r.ymin, dy);
    r.ymax = WrapAdd(r.ymax, dy);
}

// A negative n grows the rectangle. Insetting beyond the middle crosses the edges and
// RectNormalize then empties it: 0 to 10 inset by 6 gives 6 to 4, while an inset of 5 keeps the
// zero-width 5 to 5.
void RectInset(Rect& r, int32_t n) {
    if (RectIsEmpty(r)) return;
    r.xmin = WrapAdd(r.xmin, n);
    r.xmax = WrapSub(r.xmax, n);
    r.ymin = WrapAdd(r.ymin, n);
    r.ymax = WrapSub(r.ymax, n);
    RectNormalize(r);
}

void RectNormalize(Rect& r) {
    if (RectIsEmpty(r)) return;
    if (r.xmin > r.xmax || r.ymin > r.ymax) RectSetEmpty(r);
}

Rect RectUnion(const Rect& r, const Rect& s) {
    if (RectIsEmpty(r)) return s;
    if (RectIsEmpty(s)) return r;
    return {std::min(r.xmin, s.xmin), std::max(r.xmax, s.xmax), std::min(r.ymin, s.ymin), std::max(r.ymax, s.ymax)};
}

// Edges that only touch leave a zero-width or zero-height rectangle, not an empty one.
Rect RectIntersect(const Rect& r, const Rect& s) {
    if (RectIsEmpty(r) || RectIsEmpty(s)) return Rect{};
    Rect out{std::max(r.xmin, s.xmin), std::min(r.xmax, s.xmax), std::max(r.ymin, s.ymin), std::min(r.ymax, s.ymax)};
    if (out.xmin > out.xmax || out.ymin > out.ymax) return Rect{};
    return out;
}

void RectExtend(Rect& r, Point p) {
    if (RectIsEmpty(r)) {
        r = RectFromPoint(p);
        return;
    }
    r.xmin = std::min(r.xmin, p.x);
    r.xmax = std::max(r.xmax, p.x);
    r.ymin = std::min(r.ymin, p.y);
    r.ymax = std::max(r.ymax, p.y);
}

// Indices 0 to 3 walk round the corners, 4 to 7 are the middles of the sides that start at corner
// index - 4, and anything else is the centre. TransformRect needs the corners to stay at 0 to 3.
// The halving shift rounds down, so -3 and 0 have the middle -2.
Point RectPoint(const Rect& r, int index) {
    const int32_t cx = Low32((static_cast<int64_t>(r.xmin) + r.xmax) >> 1);
    const int32_t cy = Low32((static_cast<int64_t>(r.ymin) + r.ymax) >> 1);
    switch (index) {
        case 0: return {r.xmin, r.ymax};
        case 1: return {r.xmax, r.ymax};
        case 2: return {r.xmax, r.ymin};
        case 3: return {r.xmin, r.ymin};
        case 4: return {cx, r.ymax};
        case 5: return {r.xmax, cy};
        case 6: return {cx, r.ymin};
        case 7: return {r.xmin, cy};
        default: return {cx, cy};
    }
}

// Two empty rectangles count as near; an empty one is never near a real one.
bool RectsNear(const Rect& r, const Rect& s, int32_t tol) {
    if (RectIsEmpty(r) || RectIsEmpty(s)) return RectIsEmpty(r) && RectIsEmpty(s);
    auto near = [tol](int32_t u, int32_t v) { return Abs64(WrapSub(u, v)) <= tol; };
    return near(r.xmin, s.xmin) && near(r.xmax, s.xmax) && near(r.ymin, s.ymin) && near(r.ymax, s.ymax);
}

int32_t RectDiagonal(const Rect& r) {
    if (RectIsEmpty(r)) return 0;
    return PointLength({WrapSub(r.xmax, r.xmin), WrapSub(r.ymax, r.ymin)});
}

// Distance between the nearest edges or corners, 0 when the rectangles touch or overlap and also
// when either is empty. Gaps of 3 across and 4 down give 5.
int32_t RectGap(const Rect& r, const Rect& s) {
    if (RectIsEmpty(r) || RectIsEmpty(s)) return 0;
    const int64_t gx = std::max<int64_t>(0, static_cast<int64_t>(std::max(r.xmin, s.xmin)) - std::min(r.xmax, s.xmax));
    const int64_t gy = std::max<int64_t>(0, static_cast<int64_t>(std::max(r.ymin, s.ymin)) - std::min(r.ymax, s.ymax));
    return LengthOf(std::max(gx, gy), std::min(gx, gy));
}

// ---- matrices

Matrix MatrixIdentity() { return Matrix{}; }

Matrix MatrixScale(Fixed sx, Fixed sy) { return {sx, 0, 0, sy, 0, 0}; }

Point TransformVector(const Matrix& m, Point v) {
    int32_t x = FixedMul(m.a, v.x);
    int32_t y = FixedMul(m.d, v.y);
    if (m.c != 0) x = WrapAdd(x, FixedMul(m.c, v.y));
    if (m.b != 0) y = WrapAdd(y, FixedMul(m.b, v.x));
    return {x, y};
}

Point TransformPoint(const Matrix& m, Point p) {
    const Point v = TransformVector(m, p);
    return {WrapAdd(v.x, m.tx), WrapAdd(v.y, m.ty)};
}

// Gives the upright box around the four transformed corners, so a rotation generally enlarges it.
// The loop relies on a default Rect being empty, which makes the first RectExtend start from the
// first corner.
Rect TransformRect(const Matrix& m, const Rect& r) {
    if (RectIsEmpty(r)) return r;
    Rect out;
    for (int i = 0; i < 4; ++i) RectExtend(out, TransformPoint(m, RectPoint(r, i)));
    return out;
}

// The result applies m first and n second, so the arguments cannot be swapped. For upright
// matrices, m doubling with tx 10 and n tripling with tx 1 give a scale of 6 and tx 10 * 3 + 1 =
// 31.
Matrix MatrixConcat(const Matrix& m, const Matrix& n) {
    Matrix out;
    if (m.b == 0 && m.c == 0 && n.b == 0 && n.c == 0) {
        out.a = FixedMul(m.a, n.a);
        out.b = 0;
        out.c = 0;
        out.d = FixedMul(m.d, n.d);
        out.tx = WrapAdd(FixedMul(m.tx, n.a), n.tx);
        out.ty = WrapAdd(FixedMul(m.ty, n.d), n.ty);
        return out;
    }
    out.a = WrapAdd(FixedMul(m.a, n.a), FixedMul(m.b, n.c));
    out.b = WrapAdd(FixedMul(m.a, n.b), FixedMul(m.b, n.d));
    out.c = WrapAdd(FixedMul(m.c, n.a), FixedMul(m.d, n.c));
    out.d = WrapAdd(FixedMul(m.d, n.d), FixedMul(m.c, n.b));
    out.tx = WrapAdd(WrapAdd(FixedMul(m.tx, n.a), FixedMul(m.ty, n.c)), n.tx);
    out.ty = WrapAdd(WrapAdd(FixedMul(m.ty, n.d), FixedMul(m.tx, n.b)), n.ty);
    return out;
}

namespace {

// x shifted left by s, or arithmetically right by -s, keeping 32 bits.
int32_t ShiftBy(int32_t x, int s) {
    // C++ leaves shifts by 32 or more undefined, so both extremes are answered directly; the left
    // shift runs unsigned to avoid signed overflow.
    if (s >= 32) return 0;
    if (s >= 0) return static_cast<int32_t>(static_cast<uint32_t>(x) << s);
    if (s <= -32) return x < 0 ? -1 : 0;
    return x >> -s;
}

// Index of the top set bit, 16 for 65536, or -1 for 0.
int HighestBit(uint32_t v) {
    int p = -1;
    while (v) {
        ++p;
        v >>= 1;
    }
    return p;
}

uint32_t AbsBits(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

}  // namespace

// Without a failure signal, callers must know what a singular matrix yields: the upright branch
// turns a zero scale into 0, while the general branch returns the identity.
Matrix MatrixInvert(const Matrix& m) {
    Matrix out;
    if (m.b == 0 && m.c == 0) {
        out.a = FixedDiv(kFixedOne, m.a);
        out.d = FixedDiv(kFixedOne, m.d);
        out.b = 0;
        out.c = 0;
        out.tx = WrapNeg(FixedMul(out.a, m.tx));
        out.ty = WrapNeg(FixedMul(out.d, m.ty));
        return out;
    }
    const int p = HighestBit(AbsBits(m.a) | AbsBits(m.b) | AbsBits(m.c) | AbsBits(m.d));
    if (p < 0) return MatrixIdentity();
    // Picks k so that each product of two entries, divided by 2^k, stays within about 2^28 and the
    // determinant fits 32 bits. Entries below 2^14 need no scaling.
    int k = 2 * (p - 13);
    int32_t det;
    if (k > 0) {
        det = WrapSub(MulDivShift(m.a, m.d, k), MulDivShift(m.b, m.c, k));
    } else {
        // 32-bit products, wrapping like the engine's integer multiply.
        const uint32_t ad = static_cast<uint32_t>(m.a) * static_cast<uint32_t>(m.d);
        const uint32_t bc = static_cast<uint32_t>(m.b) * static_cast<uint32_t>(m.c);
        det = static_cast<int32_t>(ad - bc);
        k = 0;
    }
    // Also catches matrices so nearly singular that the scaled determinant truncates to 0.
    if (det == 0) return MatrixIdentity();
    // The shift makes up for the 2^k taken out of the determinant, so the quotients come out in
    // 16.16. For a quarter turn with b 65536 and c -65536, p is 16, k is 6 and det is 2^26; s is
    // 10, 65536 shifted is also 2^26, and out.b becomes -65536.
    const int s = 16 - k;
    out.a = FixedDiv(ShiftBy(m.d, s), det);
    out.b = WrapNeg(FixedDiv(ShiftBy(m.b, s), det));
    out.c = WrapNeg(FixedDiv(ShiftBy(m.c, s), det));
    out.d = FixedDiv(ShiftBy(m.a, s), det);
    // The offset must pass through the finished inverse before being negated, since the inverse
    // undoes the translation first. out.tx and out.ty are still unset here, which is why
    // TransformVector is used and not TransformPoint.
    const Point t = TransformVector(out, {m.tx, m.ty});
    out.tx = WrapNeg(t.x);
    out.ty = WrapNeg(t.y);
    return out;
}

bool MatricesNear(const Matrix& m, const Matrix& n, int32_t tol) {
    auto near = [tol](int32_t u, int32_t v) { return Abs64(WrapSub(u, v)) <= tol; };
    return near(m.a, n.a) && near(m.b, n.b) && near(m.c, n.c) && near(m.d, n.d) && near(m.tx, n.tx) &&
           near(m.ty, n.ty);
}

// Measures how long the diagonal (width, width) becomes, then multiplies by 46341 / 65536, about
// 0.7071, to cancel the diagonal's own factor of root 2. Under the identity a width of 1 truncates
// to 0 on the way, so positive widths are held to at least 1.
int32_t ScaleLineWidth(const Matrix& m, int32_t width) {
    int32_t w = FixedMul(46341, PointLength(TransformVector(m, {width, width})));
    if (width >= 1 && w <= 0) w = 1;
    return w;
}

// Tolerates up to 16 / 65536 of skew either way; mirrored or zero scales do not qualify.
bool IsUprightScale(const Matrix& m) {
    return AbsBits(m.b) <= 16 && AbsBits(m.c) <= 16 && m.a > 0 && m.d > 0;
}

}  // namespace swf
