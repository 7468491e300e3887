// Integer geometry with the framework's semantics: a rectangle's right and
// bottom edges are exclusive, sizes are right - left and bottom - top.
#pragma once

#include <algorithm>
#include <cstdint>

// A width and a height, which may be negative when they come from subtracting points.
struct CSize {
    int32_t cx = 0;
    int32_t cy = 0;
    constexpr CSize() = default;
    constexpr CSize(int32_t x, int32_t y) : cx(x), cy(y) {}
    constexpr bool operator==(const CSize&) const = default;
};

// Adding or subtracting a size moves the point, while subtracting two points gives the size
// between them: (7, 9) - (2, 3) is the size (5, 6).
struct CPoint {
    int32_t x = 0;
    int32_t y = 0;
    constexpr CPoint() = default;
    constexpr CPoint(int32_t px, int32_t py) : x(px), y(py) {}
    constexpr bool operator==(const CPoint&) const = default;
    constexpr CPoint operator+(const CSize& s) const { return {x + s.cx, y + s.cy}; }
    constexpr CPoint operator-(const CSize& s) const { return {x - s.cx, y - s.cy}; }
    constexpr CPoint operator+(const CPoint& p) const { return {x + p.x, y + p.y}; }
    constexpr CSize operator-(const CPoint& p) const { return {x - p.x, y - p.y}; }
    constexpr CPoint& operator+=(const CSize& s) { x += s.cx; y += s.cy; return *this; }
    constexpr CPoint& operator-=(const CSize& s) { x -= s.cx; y -= s.cy; return *this; }
    constexpr void Offset(int32_t dx, int32_t dy) { x += dx; y += dy; }
};

// Four edges kept exactly as given: no constructor sorts them, so right may lie left of left until
// NormalizeRect is called.
struct CRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
    // The far edges lie one past the last unit: origin 10 with width 5 covers 10 to 14 and sets
    // right to 15.
    constexpr CRect(CPoint topLeft, CSize size)
        : left(topLeft.x), top(topLeft.y), right(topLeft.x + size.cx), bottom(topLeft.y + size.cy) {}
    constexpr CRect(CPoint topLeft, CPoint bottomRight)
        : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y) {}
    // Compares edges, so two rectangles without area are unequal when their coordinates differ.
    constexpr bool operator==(const CRect&) const = default;

    constexpr int32_t Width() const { return right - left; }
    constexpr int32_t Height() const { return bottom - top; }
    constexpr CSize Size() const { return {Width(), Height()}; }
    constexpr CPoint TopLeft() const { return {left, top}; }
    constexpr CPoint BottomRight() const { return {right, bottom}; }
    // Division rounds toward zero, so edges 0 and 5 give 2, and -5 and 0 give -2. The sum of the
    // two edges must fit in 32 bits.
    constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }

    // No area: zero or negative width or height.
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    // All four coordinates zero.
    constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }

    // Left and top belong to the rectangle, right and bottom do not, so neighbours sharing an edge
    // never both contain a point. A rectangle without area contains none.
    constexpr bool PtInRect(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    constexpr void SetRect(int32_t l, int32_t t, int32_t r, int32_t b) { left = l; top = t; right = r; bottom = b; }
    constexpr void SetRectEmpty() { left = top = right = bottom = 0; }
    constexpr void OffsetRect(int32_t dx, int32_t dy) { left += dx; right += dx; top += dy; bottom += dy; }
    constexpr void OffsetRect(CSize s) { OffsetRect(s.cx, s.cy); }
    constexpr void OffsetRect(CPoint p) { OffsetRect(p.x, p.y); }
    // Moves each edge outward, so the width grows by twice `dx`: 10 to 20 inflated by 3 becomes 7
    // to 23.
    constexpr void InflateRect(int32_t dx, int32_t dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
    // Shrinking by more than half the size crosses the edges instead of stopping at zero: width 10
    // deflated by 6 gives -2, which IsRectEmpty reports as empty.
    constexpr void DeflateRect(int32_t dx, int32_t dy) { InflateRect(-dx, -dy); }
    // Afterwards width and height are not negative. Corners given in any order, such as left 9 and
    // right 4, need this before PtInRect or IntersectRect can match anything.
    constexpr void NormalizeRect() {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }

    // Intersection as the framework computes it: empty inputs or an empty
    // result give an all-zero rectangle and false.
    constexpr bool IntersectRect(const CRect& a, const CRect& b) {
        if (a.IsRectEmpty() || b.IsRectEmpty()) { SetRectEmpty(); return false; }
        // Built in a local before `*this` is written, so the target may itself be `a` or `b`. The
        // larger near edge and the smaller far edge bound the overlap: 0 to 10 with 6 to 20 gives
        // 6 to 10.
        CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
        if (r.IsRectEmpty()) { SetRectEmpty(); return false; }
        *this = r;
        return true;
    }
    // Union: an empty input is ignored; two empty inputs give all zero.
    constexpr bool UnionRect(const CRect& a, const CRect& b) {
        // Without this an empty rectangle at the origin would stretch the union to reach it.
        if (a.IsRectEmpty()) { *this = b.IsRectEmpty() ? CRect() : b; return !IsRectEmpty(); }
        if (b.IsRectEmpty()) { *this = a; return true; }
        *this = CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom));
        return true;
    }
    // Works on a scratch rectangle and leaves both operands alone. Rectangles that merely touch, 0
    // to 10 and 10 to 20, do not intersect.
    constexpr bool Intersects(const CRect& other) const {
        CRect r;
        return r.IntersectRect(*this, other);
    }
};
