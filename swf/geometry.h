// Fixed-point arithmetic and geometry of the movie player.
//
// The player computes in integers: coordinates in twips (1/20 pixel) or
// device units, matrices in 16.16 fixed point. The rounding of these
// operations is part of what the player paints, so every result is the low
// 32 bits of the exact value truncated toward zero; the arithmetic goes
// through doubles like the engine's original arithmetic and keeps the low
// 32 bits through 64-bit integers.
#pragma once

#include <cstdint>

namespace swf {

using Fixed = int32_t;  // 16 fraction bits: 65536 is 1.0
using Angle = int32_t;  // degrees in 16.16

constexpr Fixed kFixedOne = 0x10000;
constexpr int32_t kRectEmpty = INT32_MIN;

// Two's complement wrap of sums and differences (overflow keeps 32 bits).
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
// The low 32 bits of a 64-bit value.
inline int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The low 32 bits of a double truncated toward zero.
int32_t TruncateToInt32(double v);

Fixed FixedMul(int32_t a, int32_t b);
Fixed FixedDiv(int32_t a, int32_t b);  // 0 when b is 0
int32_t MulDivShift(int32_t a, int32_t b, int n);
Fixed FixedSin(Angle angle);
Fixed FixedCos(Angle angle);
Angle FixedAtan2(int32_t y, int32_t x);  // 0 when both are 0

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// xmin, xmax, ymin, ymax in that order; empty when xmin is kRectEmpty.
struct Rect {
    int32_t xmin = kRectEmpty;
    int32_t xmax = kRectEmpty;
    int32_t ymin = kRectEmpty;
    int32_t ymax = kRectEmpty;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// x' = a.x + c.y + tx, y' = b.x + d.y + ty; a to d in 16.16.
struct Matrix {
    Fixed a = kFixedOne;
    Fixed b = 0;
    Fixed c = 0;
    Fixed d = kFixedOne;
    int32_t tx = 0;
    int32_t ty = 0;
    friend bool operator==(const Matrix&, const Matrix&) = default;
};

// Points.
Point PointScale(Point p, Fixed f);
Point PointLerp(Point p, Point q, Fixed t);  // q + t.(p - q)
bool PointsNear(Point p, Point q, int32_t tol);
int32_t FastLength(Point v);
int32_t HalfMaxDistance(Point p, Point q);
int32_t PointLength(Point v);
int32_t PointDistance(Point p, Point q);
Angle VectorAngle(Point p, const Point* origin = nullptr);
Point PolarPoint(int32_t r, Angle angle, const Point* origin = nullptr);
Point NormalizeVector(Point v, int32_t length);

// Rectangles. An empty rectangle has no area in every operation.
inline bool RectIsEmpty(const Rect& r) { return r.xmin == kRectEmpty; }
int64_t RectArea(const Rect& r);
bool RectOverlapStrict(const Rect& r, const Rect& s);
bool RectsTouch(const Rect& r, const Rect& s);
bool RectContains(const Rect& r, Point p);
Rect RectFromPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
Rect RectFromPoint(Point p);
void RectSetEmpty(Rect& r);
void RectOffset(Rect& r, int32_t dx, int32_t dy);
void RectInset(Rect& r, int32_t n);
void RectNormalize(Rect& r);
Rect RectUnion(const Rect& r, const Rect& s);
Rect RectIntersect(const Rect& r, const Rect& s);
void RectExtend(Rect& r, Point p);
Point RectPoint(const Rect& r, int index);
bool RectsNear(const Rect& r, const Rect& s, int32_t tol);
int32_t RectDiagonal(const Rect& r);
int32_t RectGap(const Rect& r, const Rect& s);

// Matrices.
Matrix MatrixIdentity();
Matrix MatrixScale(Fixed sx, Fixed sy);
Point TransformPoint(const Matrix& m, Point p);
Point TransformVector(const Matrix& m, Point v);
Rect TransformRect(const Matrix& m, const Rect& r);
Matrix MatrixConcat(const Matrix& m, const Matrix& n);  // m first, then n
Matrix MatrixInvert(const Matrix& m);                    // identity when singular
bool MatricesNear(const Matrix& m, const Matrix& n, int32_t tol);
int32_t ScaleLineWidth(const Matrix& m, int32_t width);
bool IsUprightScale(const Matrix& m);

}  // namespace swf
