// Helpers of the drawing-layer tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/dc.h"
#include "graphics/drawing_context.h"

namespace gtest_graphics {

inline std::string DataPath(const std::string& name) {
    return std::string(VEXO_SOURCE_DIR) + "/tests/graphics/data/" + name;
}

inline CBitmap MakeBitmap(int w, int h, COLORREF fill = kWhite) {
    CBitmap b;
    EXPECT_TRUE(b.Create(w, h));
    b.Fill(fill);
    return b;
}

// A busy background: a checker of two colours with noise, so that a copy
// from the wrong place or a lost pixel shows.
inline void PaintPattern(CBitmap& b, uint32_t seed = 7) {
    uint32_t state = seed;
    for (int y = 0; y < b.Height(); ++y) {
        for (int x = 0; x < b.Width(); ++x) {
            state = state * 214013u + 2531011u;
            const int noise = static_cast<int>((state >> 16) & 0x3F);
            const bool odd = ((x / 3) + (y / 3)) % 2;
            b.SetPixel(x, y, odd ? RGB(200 - noise, 40 + noise, 90) : RGB(30 + noise, 160, 220 - noise));
        }
    }
}

using PixelSet = std::set<std::pair<int, int>>;

// The pixels of the bitmap that differ from the colour.
inline PixelSet PixelsNot(const CBitmap& b, COLORREF background) {
    PixelSet s;
    for (int y = 0; y < b.Height(); ++y) {
        for (int x = 0; x < b.Width(); ++x) {
            if (b.GetPixel(x, y) != background) s.insert({x, y});
        }
    }
    return s;
}

inline int CountColour(const CBitmap& b, COLORREF c, const CRect* area = nullptr) {
    int n = 0;
    const CRect r = area ? *area : CRect(0, 0, b.Width(), b.Height());
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) n += b.GetPixel(x, y) == c;
    }
    return n;
}

// Pixels that differ between two bitmaps of the same size.
inline int CountDifferences(const CBitmap& a, const CBitmap& b, int tolerance = 0) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
    int n = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const COLORREF p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            const int d = std::max({std::abs(GetRValue(p) - GetRValue(q)), std::abs(GetGValue(p) - GetGValue(q)),
                                    std::abs(GetBValue(p) - GetBValue(q))});
            n += d > tolerance;
        }
    }
    return n;
}

// Every test starts and ends with an idle drawing context.
class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override { ResetDrawingContext(); }
    void TearDown() override { ResetDrawingContext(); }
};

}  // namespace gtest_graphics
