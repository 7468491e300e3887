// The device context: lines, areas, block copies, mapping, clipping, text.
#include "graphics/dc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "graphics/drawing_context.h"
#include "graphics/font.h"
#include "graphics_test_util.h"

using namespace gtest_graphics;

namespace {

struct LineCase {
    CPoint a, b;
};

class LineTest : public ::testing::TestWithParam<LineCase> {};

// A one-pixel line sets one pixel per step along its longer axis, from its
// start up to but not including its end, each within half a pixel of the
// ideal line.
TEST_P(LineTest, OnePixelPerStepWithinHalfAPixelEndLeftOut) {
    const LineCase c = GetParam();
    // Large enough for the end points of all the cases; a case beyond 19 would lose pixels at the
    // border and fail the count.
    CBitmap b = MakeBitmap(20, 20);
    CDC dc(&b);
    dc.MoveTo(c.a.x, c.a.y);
    dc.LineTo(c.b.x, c.b.y);
    EXPECT_EQ(dc.GetCurrentPosition(), c.b);

    const PixelSet set = PixelsNot(b, kWhite);
    const int dx = c.b.x - c.a.x, dy = c.b.y - c.a.y;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    // The set holds each pixel once, so its size is the number of steps: 13 for (0,0) to (13,5).
    // The start is in and the end is out, also when the line runs backwards.
    EXPECT_EQ(static_cast<int>(set.size()), std::max(std::abs(dx), std::abs(dy)));
    EXPECT_TRUE(set.count({c.a.x, c.a.y}));
    EXPECT_FALSE(set.count({c.b.x, c.b.y}));
    // Counts the pixels per column, or per row for a steep line. With one pixel in each and the
    // right total, the line has no gaps and no doubled steps.
    std::map<int, int> perStep;
    for (const auto& [x, y] : set) {
        EXPECT_EQ(b.GetPixel(x, y), kBlack);
        if (xMajor) {
            // dx cannot be 0 here: an x-major line with dx 0 would have dy 0 too, thus no pixels
            // and no pass through this loop. The same holds for dy in the other branch.
            const double ideal = c.a.y + double(dy) * (x - c.a.x) / dx;
            EXPECT_LE(std::fabs(y - ideal), 0.5) << x << "," << y;
            ++perStep[x];
        } else {
            const double ideal = c.a.x + double(dx) * (y - c.a.y) / dy;
            EXPECT_LE(std::fabs(x - ideal), 0.5) << x << "," << y;
            ++perStep[y];
        }
    }
    for (const auto& [step, n] : perStep) EXPECT_EQ(n, 1) << "step " << step;
}

// Several lines appear in both directions, because rounding at half a pixel may differ with the
// direction; the test asks for the half-pixel bound in each, not for equal pixels.
INSTANTIATE_TEST_SUITE_P(Lines, LineTest,
                         ::testing::Values(LineCase{{2, 3}, {12, 3}}, LineCase{{12, 3}, {2, 3}}, LineCase{{5, 1}, {5, 9}},
                                           LineCase{{5, 9}, {5, 1}}, LineCase{{1, 1}, {9, 9}}, LineCase{{9, 1}, {1, 9}},
                                           LineCase{{0, 0}, {13, 5}}, LineCase{{13, 5}, {0, 0}},
                                           LineCase{{3, 12}, {10, 0}}, LineCase{{0, 7}, {17, 2}}));

TEST(DeviceContext, ShortHorizontalLineSetsExactlyItsPixels) {
    CBitmap b = MakeBitmap(10, 6);
    CDC dc(&b);
    dc.SelectPen(CPen(PS_SOLID, 1, RGB(255, 0, 0)));
    dc.MoveTo(2, 3);
    dc.LineTo(6, 3);
    EXPECT_EQ(PixelsNot(b, kWhite), (PixelSet{{2, 3}, {3, 3}, {4, 3}, {5, 3}}));
    EXPECT_EQ(b.GetPixel(2, 3), RGB(255, 0, 0));
}

TEST(DeviceContext, StyledPenDashesFillGapsOnlyWhenOpaque) {
    struct Case {
        int style;
        int mode;
        const char* expected;  // '#' pen, 'r' background colour, '.' untouched
    };
    // The strings show the pattern lengths in pixels: a dot is 3 on and 3 off, a dash 18 on, a
    // dash-dot 9 on, 6 off, 3 on. The 20 pixels cut off the last part, so a dash shows just 2
    // pixels of its gap.
    const Case cases[] = {
        {PS_DOT, OPAQUE, "###rrr###rrr###rrr##"},
        {PS_DOT, TRANSPARENT, "###...###...###...##"},
        {PS_DASH, OPAQUE, "##################rr"},
        {PS_DASHDOT, OPAQUE, "#########rrrrrr###rr"},
    };
    for (const Case& c : cases) {
        CBitmap b = MakeBitmap(20, 1);
        CDC dc(&b);
        // Red differs from both the pen and the white bitmap, so a filled gap can be told from one
        // left alone.
        dc.SetBkColor(RGB(255, 0, 0));
        dc.SetBkMode(c.mode);
        dc.SelectPen(CPen(c.style, 1, kBlack));
        dc.MoveTo(0, 0);
        dc.LineTo(20, 0);
        std::string got;
        for (int x = 0; x < 20; ++x) {
            const COLORREF p = b.GetPixel(x, 0);
            got += p == kBlack ? '#' : (p == RGB(255, 0, 0) ? 'r' : '.');
        }
        EXPECT_EQ(got, c.expected) << "style " << c.style;
    }
}

TEST(DeviceContext, WidePensCoverWholeRowsCentredOnTheLine) {
    struct Case {
        int width;
        int firstRow, lastRow;
    };
    // An even width has no middle row, and the extra row goes above the line: width 2 at y 10
    // covers rows 9 and 10, width 4 covers 8 to 11.
    for (const Case c : {Case{2, 9, 10}, Case{3, 9, 11}, Case{4, 8, 11}}) {
        CBitmap b = MakeBitmap(24, 20);
        CDC dc(&b);
        dc.SelectPen(CPen(PS_SOLID, c.width, kBlack));
        dc.MoveTo(5, 10);
        dc.LineTo(15, 10);
        for (int y = 0; y < 20; ++y) {
            const bool inside = y >= c.firstRow && y <= c.lastRow;
            // Runs up to and including x 15: the round end of a wide pen covers the end point,
            // which a one-pixel line leaves out.
            for (int x = 5; x <= 15; ++x) {
                EXPECT_EQ(b.GetPixel(x, y), inside ? kBlack : kWhite) << "width " << c.width << " at " << x << "," << y;
            }
        }
        // Round ends reach past the end points, but not by more than half
        // the width.
        EXPECT_EQ(b.GetPixel(5 - c.width, 10), kWhite);
        EXPECT_EQ(b.GetPixel(15 + c.width, 10), kWhite);
    }
}

TEST(DeviceContext, NotXorPenDrawnTwiceRestoresEveryPixel) {
    const CPen pens[] = {CPen(PS_SOLID, 1, kBlack), CPen(PS_DOT, 1, RGB(10, 200, 30)), CPen(PS_SOLID, 3, kBlack),
                         CPen(PS_SOLID, 2, RGB(255, 0, 255))};
    for (const CPen& pen : pens) {
        CBitmap b = MakeBitmap(40, 30);
        PaintPattern(b);
        const CBitmap before = b.Clone();
        CDC dc(&b);
        // This mode stores NOT (pen XOR pixel), which undoes itself: pen 0x00 over 0x0F gives
        // 0xF0, and the same pen over 0xF0 gives 0x0F back.
        dc.SetROP2(R2_NOTXORPEN);
        dc.SelectPen(pen);
        // Both passes take the same path from the same start, so dashes fall on the same pixels,
        // and a pixel where segments meet is touched an even number of times in total.
        for (int pass = 0; pass < 2; ++pass) {
            dc.MoveTo(2, 3);
            dc.LineTo(37, 21);
            dc.LineTo(20, 28);
            dc.LineTo(20, 1);
        }
        EXPECT_EQ(CountDifferences(b, before), 0) << "pen width " << pen.width;
        // Once is visible.
        dc.MoveTo(2, 3);
        dc.LineTo(37, 21);
        // Guards against a pen that draws nothing, which would also pass the check above. The
        // bound is well below the 35 steps of this line because a dotted pen need not change the
        // pixels in its gaps.
        EXPECT_GT(CountDifferences(b, before), 10);
    }
}

TEST(DeviceContext, SixHatchesAlignedToTheDevice) {
    struct Case {
        int hatch;
        std::vector<std::pair<int, int>> on, off;
    };
    // The patterns repeat every 8 pixels from the device's origin. HS_FDIAGONAL is set where x and
    // y leave the same remainder by 8, as at (9,1); HS_BDIAGONAL where x + y leaves 7, as at
    // (8,7).
    const Case cases[] = {
        {HS_HORIZONTAL, {{0, 0}, {5, 0}, {3, 8}}, {{0, 1}, {4, 4}, {0, 7}}},
        {HS_VERTICAL, {{0, 0}, {0, 5}, {8, 3}}, {{1, 0}, {4, 4}, {7, 0}}},
        {HS_FDIAGONAL, {{0, 0}, {1, 1}, {5, 5}, {9, 1}}, {{1, 0}, {0, 1}, {7, 0}}},
        {HS_BDIAGONAL, {{7, 0}, {6, 1}, {0, 7}, {8, 7}}, {{0, 0}, {1, 1}}},
        {HS_CROSS, {{0, 0}, {0, 5}, {5, 0}, {8, 8}}, {{1, 1}, {5, 5}}},
        {HS_DIAGCROSS, {{0, 0}, {3, 3}, {7, 0}, {3, 4}}, {{1, 0}, {0, 1}, {4, 1}}},
    };
    for (const Case& c : cases) {
        CBitmap b = MakeBitmap(16, 16);
        CDC dc(&b);
        dc.SetBkColor(RGB(255, 0, 0));
        // Two fills that meet: the pattern runs on across their border.
        dc.FillRect(CRect(0, 0, 5, 16), CBrush::MakeHatch(c.hatch, kBlack));
        // The border at x 5 is not a multiple of 8 on purpose. A pattern that started anew at each
        // rectangle would put a vertical line at x 5 instead of x 8.
        dc.FillRect(CRect(5, 0, 16, 16), CBrush::MakeHatch(c.hatch, kBlack));
        for (auto [x, y] : c.on) EXPECT_EQ(b.GetPixel(x, y), kBlack) << "hatch " << c.hatch << " " << x << "," << y;
        for (auto [x, y] : c.off) EXPECT_EQ(b.GetPixel(x, y), RGB(255, 0, 0)) << "hatch " << c.hatch << " " << x << "," << y;
        // The default background mode is opaque, so the gaps are filled too and no white is left.
        EXPECT_EQ(CountColour(b, kWhite), 0);

        CBitmap t = MakeBitmap(16, 16);
        CDC tdc(&t);
        tdc.SetBkMode(TRANSPARENT);
        tdc.FillRect(CRect(0, 0, 16, 16), CBrush::MakeHatch(c.hatch, kBlack));
        // Without the background the same hatch pixels must be set, and the rest of the 16 by 16 =
        // 256 pixels stay white.
        EXPECT_EQ(CountColour(t, kBlack), CountColour(b, kBlack)) << "hatch " << c.hatch;
        EXPECT_EQ(CountColour(t, kWhite), 256 - CountColour(b, kBlack));
    }
}

TEST(DeviceContext, FrameRectIsOneUnitInsideTheRectangle) {
    CBitmap b = MakeBitmap(10, 8);
    CDC dc(&b);
    // The right and bottom edges are exclusive, so the frame covers columns 2 to 7 and rows 2 to
    // 5. That is 6 by 4 pixels with a border of 2 * 6 + 2 * 4 - 4 = 16.
    dc.FrameRect(CRect(2, 2, 8, 6), CBrush::MakeSolid(kBlack));
    const PixelSet set = PixelsNot(b, kWhite);
    EXPECT_EQ(set.size(), 16u);
    for (auto [x, y] : set) {
        EXPECT_TRUE(x == 2 || x == 7 || y == 2 || y == 5) << x << "," << y;
        EXPECT_TRUE(x >= 2 && x <= 7 && y >= 2 && y <= 5);
    }
}

TEST(DeviceContext, EllipseFillsInsideAndOutlinesToTheRectangleEdges) {
    CBitmap b = MakeBitmap(14, 14);
    CDC dc(&b);
    dc.SelectBrush(CBrush::MakeSolid(RGB(255, 0, 0)));
    // No pen is selected, so the default black one draws the outline around the red fill, and the
    // two can be told apart by colour.
    dc.Ellipse(CRect(2, 2, 12, 12));
    const PixelSet black = [&] {
        PixelSet s;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 14; ++x)
                if (b.GetPixel(x, y) == kBlack) s.insert({x, y});
        return s;
    }();
    // The start values lie outside the 14 by 14 bitmap, so the first black pixel replaces them;
    // with no outline at all the checks fail.
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (auto [x, y] : black) {
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // Columns 2 and 11 are the first and last inside the rectangle, as its right edge 12 is
    // exclusive.
    EXPECT_EQ(minX, 2);
    EXPECT_EQ(maxX, 11);
    EXPECT_EQ(minY, 2);
    EXPECT_EQ(maxY, 11);
    EXPECT_EQ(b.GetPixel(7, 7), RGB(255, 0, 0));
    EXPECT_EQ(b.GetPixel(2, 2), kWhite);
    // The rectangle spans 2 to 11 and the bitmap 0 to 13, both centred on 6.5, so 13 - x is the
    // mirror image of x. A change to either size must keep the centres equal.
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 14; ++x) {
            EXPECT_EQ(b.GetPixel(x, y), b.GetPixel(13 - x, y)) << x << "," << y;
            EXPECT_EQ(b.GetPixel(x, y), b.GetPixel(x, 13 - y)) << x << "," << y;
        }
    }
}

TEST(DeviceContext, PolygonFillRulesAndEdges) {
    // A pentagram: the alternate rule leaves its centre empty.
    const CPoint star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
    for (int rule : {ALTERNATE, WINDING}) {
        CBitmap b = MakeBitmap(40, 40);
        CDC dc(&b);
        // The null pen leaves out the outline, so the pixels checked come from the fill alone.
        dc.SelectPen(CPen(PS_NULL, 0, kBlack));
        dc.SelectBrush(CBrush::MakeSolid(kBlack));
        dc.SetPolyFillMode(rule);
        dc.Polygon(star, 5);
        EXPECT_EQ(b.GetPixel(20, 20), rule == ALTERNATE ? kWhite : kBlack);
        EXPECT_EQ(b.GetPixel(20, 6), kBlack);  // a point of the star
    }
    // Without an outline a rectangle's fill leaves out its right and bottom
    // edges; the outline completes them.
    const CPoint box[] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
    CBitmap b = MakeBitmap(12, 7);
    CDC dc(&b);
    dc.SelectPen(CPen(PS_NULL, 0, kBlack));
    dc.SelectBrush(CBrush::MakeSolid(kBlack));
    dc.Polygon(box, 4);
    // 10 by 5 pixels: columns 0 to 9 and rows 0 to 4.
    EXPECT_EQ(CountColour(b, kBlack), 50);
    EXPECT_EQ(b.GetPixel(9, 4), kBlack);
    EXPECT_EQ(b.GetPixel(10, 4), kWhite);
    dc.SelectPen(CPen(PS_SOLID, 1, RGB(0, 0, 255)));
    dc.Polygon(box, 4);
    // The outline includes the corner (10,5), so it runs around 11 by 6 pixels: 2 * 11 + 2 * 6 - 4
    // = 30.
    EXPECT_EQ(CountColour(b, RGB(0, 0, 255)), 30);
    EXPECT_EQ(b.GetPixel(10, 5), RGB(0, 0, 255));
}

TEST(DeviceContext, BlockCopyRasterOperations) {
    const COLORREF d = RGB(0x12, 0x34, 0x56), s = RGB(0xF0, 0x0F, 0xAA), p = RGB(255, 0, 0);
    struct Case {
        uint32_t rop;
        COLORREF expected;
    };
    // The expected colours are worked out per channel. MERGEPAINT is NOT source OR destination:
    // red 0xF0 inverts to 0x0F, and with 0x12 that gives 0x1F. PATINVERT with the red brush
    // changes the red channel alone, as the other two are XORed with 0.
    const Case cases[] = {
        {SRCCOPY, s},
        {SRCPAINT, RGB(0x12 | 0xF0, 0x34 | 0x0F, 0x56 | 0xAA)},
        {SRCAND, RGB(0x12 & 0xF0, 0x34 & 0x0F, 0x56 & 0xAA)},
        {SRCINVERT, RGB(0x12 ^ 0xF0, 0x34 ^ 0x0F, 0x56 ^ 0xAA)},
        {NOTSRCCOPY, RGB(0x0F, 0xF0, 0x55)},
        {DSTINVERT, RGB(0xED, 0xCB, 0xA9)},
        {MERGEPAINT, RGB(0x0F | 0x12, 0xF0 | 0x34, 0x55 | 0x56)},
        {BLACKNESS, kBlack},
        {WHITENESS, kWhite},
        {PATCOPY, p},
        {PATINVERT, RGB(0x12 ^ 0xFF, 0x34, 0x56)},
    };
    for (const Case& c : cases) {
        // New bitmaps for each case, since several operations read the destination and would
        // otherwise start from the last result.
        CBitmap src = MakeBitmap(4, 4, s), dst = MakeBitmap(4, 4, d);
        CDC sdc(&src), ddc(&dst);
        ddc.SelectBrush(CBrush::MakeSolid(p));
        // Copies to the inner 2 by 2 pixels only, so the corners (0,0) and (3,3) show that nothing
        // is written outside the block.
        EXPECT_TRUE(ddc.BitBlt(1, 1, 2, 2, &sdc, 0, 0, c.rop)) << std::hex << c.rop;
        EXPECT_EQ(dst.GetPixel(1, 1), c.expected) << std::hex << c.rop;
        EXPECT_EQ(dst.GetPixel(2, 2), c.expected) << std::hex << c.rop;
        EXPECT_EQ(dst.GetPixel(0, 0), d);
        EXPECT_EQ(dst.GetPixel(3, 3), d);
    }
    // An operation that reads a source fails without one.
    CBitmap dst = MakeBitmap(2, 2);
    CDC ddc(&dst);
    EXPECT_FALSE(ddc.BitBlt(0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
    // BLACKNESS reads no source, so it works on a context with none.
    EXPECT_TRUE(ddc.PatBlt(0, 0, 2, 2, BLACKNESS));
    EXPECT_EQ(CountColour(dst, kBlack), 4);
}

TEST(DeviceContext, MonochromeConversionsFollowBackgroundAndTextColours) {
    CBitmap colour = MakeBitmap(3, 1);
    colour.SetPixel(0, 0, RGB(1, 2, 3));
    colour.SetPixel(1, 0, RGB(200, 200, 200));
    colour.SetPixel(2, 0, kWhite);
    CBitmap mono;
    // The last argument makes the bitmap monochrome, which is what brings the colour conversions
    // into play.
    ASSERT_TRUE(mono.Create(3, 1, true));
    CDC cdc(&colour), mdc(&mono);
    // Colour to monochrome: the source's background colour gives white.
    cdc.SetBkColor(RGB(200, 200, 200));
    mdc.BitBlt(0, 0, 3, 1, &cdc, 0, 0, SRCCOPY);
    EXPECT_EQ(mono.GetPixel(0, 0), kBlack);
    EXPECT_EQ(mono.GetPixel(1, 0), kWhite);
    // White in the source still turns black: only a pixel equal to the background colour, here the
    // grey, becomes white.
    EXPECT_EQ(mono.GetPixel(2, 0), kBlack);
    // Monochrome to colour: white gives the background colour, black the
    // text colour of the destination.
    CBitmap out = MakeBitmap(3, 1);
    CDC odc(&out);
    odc.SetBkColor(RGB(0, 0, 255));
    odc.SetTextColor(RGB(255, 0, 0));
    // Reads the monochrome bitmap filled above, with pixels black, white, black, so this half
    // depends on the first conversion.
    odc.BitBlt(0, 0, 3, 1, &mdc, 0, 0, SRCCOPY);
    EXPECT_EQ(out.GetPixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(out.GetPixel(1, 0), RGB(0, 0, 255));
}

TEST(DeviceContext, CopyWithinOneBitmapHandlesOverlap) {
    CBitmap b = MakeBitmap(30, 20);
    PaintPattern(b);
    // The copy is compared with this clone because the source area itself is partly overwritten.
    const CBitmap before = b.Clone();
    CDC dc(&b);
    // The target lies 3 right and 2 down of the source and overlaps it. A plain copy from the top
    // left would write (0,0) to (3,2) before (3,2) had been read, and repeat the wrong pixel
    // further on.
    dc.BitBlt(3, 2, 20, 15, &dc, 0, 0, SRCCOPY);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(b.GetPixel(x + 3, y + 2), before.GetPixel(x, y)) << x << "," << y;
}

TEST(DeviceContext, StretchByNearestPixelAndSourceOutsideLeavesDestination) {
    CBitmap src = MakeBitmap(2, 2);
    src.SetPixel(0, 0, RGB(255, 0, 0));
    src.SetPixel(1, 0, RGB(0, 255, 0));
    src.SetPixel(0, 1, RGB(0, 0, 255));
    src.SetPixel(1, 1, kBlack);
    CBitmap dst = MakeBitmap(4, 4);
    CDC sdc(&src), ddc(&dst);
    ddc.StretchBlt(0, 0, 4, 4, &sdc, 0, 0, 2, 2, SRCCOPY);
    // Each source pixel fills a 2 by 2 block: (3,1) in the target comes from (1,0).
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.GetPixel(x, y), src.GetPixel(x / 2, y / 2)) << x << "," << y;

    CBitmap out = MakeBitmap(4, 1, RGB(9, 9, 9));
    CDC odc(&out);
    // The source is 2 pixels wide and is read from x 1, so target pixels 1 to 3 would read columns
    // 2 to 4, which do not exist, and they keep their colour.
    odc.BitBlt(0, 0, 4, 1, &sdc, 1, 0, SRCCOPY);  // only the first pixel has a source
    EXPECT_EQ(out.GetPixel(0, 0), RGB(0, 255, 0));
    EXPECT_EQ(out.GetPixel(1, 0), RGB(9, 9, 9));
}

TEST(DeviceContext, MappingModes) {
    CBitmap b = MakeBitmap(20, 20);
    CDC dc(&b);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1, 1);
    dc.SetViewportExt(2, 2);
    dc.SetViewportOrg(1, 0);
    // A device position is the logical one times the ratio of the extents plus the viewport
    // origin: x is 3 * 2 + 1 = 7 and y is 4 * 2 = 8.
    EXPECT_EQ(dc.LPtoDP(CPoint(3, 4)), CPoint(7, 8));
    EXPECT_EQ(dc.DPtoLP(CPoint(7, 8)), CPoint(3, 4));
    // Becomes the device rectangle (3,2) to (7,4), which is 4 by 2 = 8 pixels, with column 7
    // already outside.
    dc.FillRect(CRect(1, 1, 3, 2), CBrush::MakeSolid(kBlack));
    EXPECT_EQ(PixelsNot(b, kWhite).size(), 8u);
    EXPECT_EQ(b.GetPixel(3, 2), kBlack);
    EXPECT_EQ(b.GetPixel(6, 3), kBlack);
    EXPECT_EQ(b.GetPixel(7, 3), kWhite);
    // A pen of width 0 stays one device pixel; width 1 scales.
    CBitmap thin = MakeBitmap(20, 20), thick = MakeBitmap(20, 20);
    for (auto [bmp, width] : {std::pair{&thin, 0}, std::pair{&thick, 1}}) {
        CDC d(bmp);
        d.SetMapMode(MM_ANISOTROPIC);
        d.SetWindowExt(1, 1);
        d.SetViewportExt(2, 2);
        d.SelectPen(CPen(PS_SOLID, width, kBlack));
        d.MoveTo(1, 5);
        d.LineTo(8, 5);
    }
    // From 1 to 8 is 7 units, so 14 device pixels. The scaled pen is 2 pixels wide and covers at
    // least 2 * 14 = 28; its ends may add more.
    EXPECT_EQ(CountColour(thin, kBlack), 14);
    EXPECT_GE(CountColour(thick, kBlack), 28);

    // Isotropic keeps one scale on both axes, the smaller one.
    CDC iso;
    iso.SetMapMode(MM_ISOTROPIC);
    iso.SetWindowExt(1, 1);
    // Set after the window extent, so that the viewport can be fitted to its ratio: with 1 by 1,
    // the asked 2 by 3 shrinks to 2 by 2.
    iso.SetViewportExt(2, 3);
    EXPECT_EQ(iso.GetViewportExt(), CSize(2, 2));
    // A metric mode: y goes up, 100 units to the inch.
    CDC eng;
    eng.SetMapMode(MM_LOENGLISH);
    // At 96 pixels to the inch, 100 hundredths of an inch are 96 pixels, and y changes its sign
    // because device rows count downwards.
    EXPECT_EQ(eng.LPtoDP(CPoint(100, 100)), CPoint(96, -96));
    // Extents do not count in the text mode.
    CDC text;
    text.SetWindowExt(5, 5);
    EXPECT_EQ(text.LPtoDP(CPoint(3, 3)), CPoint(3, 3));
}

TEST(DeviceContext, ClippingLimitsEveryDrawing) {
    CBitmap b = MakeBitmap(12, 12);
    CDC dc(&b);
    dc.IntersectClipRect(CRect(2, 3, 6, 8));
    EXPECT_EQ(dc.GetClipBox(), CRect(2, 3, 6, 8));
    EXPECT_TRUE(dc.PtVisible(2, 3));
    // The right edge of the clip rectangle is exclusive, as in a fill.
    EXPECT_FALSE(dc.PtVisible(6, 3));
    // The fill, the line and the ellipse all reach beyond the clip rectangle, so any of them that
    // ignored it would leave pixels outside.
    dc.FillRect(CRect(0, 0, 12, 12), CBrush::MakeSolid(kBlack));
    dc.MoveTo(0, 10);
    dc.LineTo(12, 0);
    dc.Ellipse(CRect(0, 0, 12, 12));
    for (auto [x, y] : PixelsNot(b, kWhite)) EXPECT_TRUE(CRect(2, 3, 6, 8).PtInRect(CPoint(x, y))) << x << "," << y;
    EXPECT_EQ(dc.SetPixel(0, 0, kBlack), CLR_INVALID);
    // A null rectangle removes the clip, and the visible box is the whole bitmap again.
    dc.SelectClipRect(nullptr);
    EXPECT_EQ(dc.GetClipBox(), CRect(0, 0, 12, 12));
    // No bitmap: nothing visible, nothing drawn.
    CDC empty;
    EXPECT_TRUE(empty.GetClipBox().IsRectEmpty());
    EXPECT_FALSE(empty.PtVisible(0, 0));
    // There is nothing to compare here; the call must simply return without a bitmap to draw on.
    empty.FillRect(CRect(0, 0, 5, 5), CBrush::MakeSolid(kBlack));
}

TEST(DeviceContext, FarOffCoordinatesDrawOnlyWhatShows) {
    CBitmap b = MakeBitmap(16, 16);
    CDC dc(&b);
    // The distance from INT_MIN to INT_MAX is 2^32 - 1 and does not fit an int, so the line code
    // needs wider arithmetic, and it has to cut the line to the bitmap before it steps along it.
    dc.MoveTo(INT_MIN, 5);
    dc.LineTo(INT_MAX, 5);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(b.GetPixel(x, 5), kBlack) << x;
    EXPECT_EQ(PixelsNot(b, kWhite).size(), 16u);
    dc.SelectPen(CPen(PS_SOLID, 5, kBlack));
    dc.MoveTo(-2000000000, -2000000000);
    // The line runs along x = y and so passes through (8,8), though its length on each axis,
    // 4000000000, is again too large for an int.
    dc.LineTo(2000000000, 2000000000);
    EXPECT_EQ(b.GetPixel(8, 8), kBlack);
    dc.SelectPen(CPen(PS_SOLID, 1, kBlack));
    dc.Ellipse(CRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX));  // drawn or refused, never a crash
    const CPoint far[] = {{INT_MIN, INT_MIN}, {INT_MAX, 0}, {0, INT_MAX}};
    EXPECT_TRUE(dc.Polygon(far, 3));
    dc.FillRect(CRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), CBrush::MakeSolid(RGB(1, 2, 3)));
    // Covers everything drawn before, so the count of 16 * 16 = 256 does not depend on how the
    // ellipse and the polygon came out.
    EXPECT_EQ(CountColour(b, RGB(1, 2, 3)), 256);
    CBitmap src = MakeBitmap(4, 4, kBlack);
    CDC sdc(&src);
    // INT_MIN + INT_MAX is -1, so the block ends left of and above the bitmap. A copy that shows
    // nothing still counts as a success.
    EXPECT_TRUE(dc.BitBlt(INT_MIN, INT_MIN, INT_MAX, INT_MAX, &sdc, 0, 0, SRCCOPY));
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1, 1);
    // INT_MAX scaled by INT_MAX is close to 2^62, which needs 64 bits and must then be limited to
    // the device range. Getting through the calls is the check.
    dc.SetViewportExt(INT_MAX, INT_MAX);
    dc.MoveTo(0, 0);
    dc.LineTo(INT_MAX, INT_MAX);
}

TEST(Fonts, FacesMapToTheFreeMetricCompatibleFaces) {
    // The lookup ignores case, a face that is already a target maps to itself, and an unknown name
    // passes through unchanged.
    EXPECT_EQ(MapFontFace("Arial"), "Liberation Sans");
    EXPECT_EQ(MapFontFace("arial"), "Liberation Sans");
    EXPECT_EQ(MapFontFace("Times New Roman"), "Liberation Serif");
    EXPECT_EQ(MapFontFace("Courier New"), "Liberation Mono");
    EXPECT_EQ(MapFontFace("Liberation Mono"), "Liberation Mono");
    EXPECT_EQ(MapFontFace(kDefaultVexoFont), "Liberation Sans");
    EXPECT_EQ(MapFontFace("Some Face"), "Some Face");
    CFont f;
    // An empty face name is refused. After a successful call Family() gives the mapped name, not
    // the requested one.
    EXPECT_FALSE(f.CreateFont(12, 400, false, false, false, ""));
    EXPECT_TRUE(f.CreateFont(12, 400, false, false, false, "Courier New"));
    EXPECT_EQ(f.Family(), "Liberation Mono");
}

TEST(Fonts, CellHeightAndWidthsFollowTheFont) {
    // Measuring needs a selected font but no bitmap.
    CDC dc;
    CFont sans, mono, big;
    ASSERT_TRUE(sans.CreateFont(14, 400, false, false, false, "Arial"));
    ASSERT_TRUE(mono.CreateFont(14, 400, false, false, false, "Courier New"));
    ASSERT_TRUE(big.CreateFont(28, 400, false, false, false, "Arial"));
    dc.SelectFont(&sans);
    const CTextMetrics tm = dc.GetTextMetrics();
    // A positive height is that of the whole cell, ascent and descent together.
    EXPECT_EQ(tm.height, 14);
    EXPECT_EQ(tm.ascent + tm.descent, 14);
    EXPECT_GT(tm.ascent, tm.descent);
    EXPECT_EQ(dc.GetTextExtent("Hello").cy, 14);
    EXPECT_GT(dc.GetTextExtent("MMMM").cx, dc.GetTextExtent("iiii").cx);
    EXPECT_EQ(dc.GetTextExtent("").cx, 0);
    dc.SelectFont(&mono);
    EXPECT_EQ(dc.GetTextExtent("MMMM").cx, dc.GetTextExtent("iiii").cx);
    dc.SelectFont(&big);
    const int bigWidth = dc.GetTextExtent("Hello world").cx;
    dc.SelectFont(&sans);
    // Doubling the height should double the width; the margin of 4 allows for rounding of the
    // glyph widths at each size.
    EXPECT_NEAR(bigWidth, 2 * dc.GetTextExtent("Hello world").cx, 4);
    // A negative height is the em size: the cell is taller.
    CFont em;
    ASSERT_TRUE(em.CreateFont(-14, 400, false, false, false, "Arial"));
    dc.SelectFont(&em);
    EXPECT_GT(dc.GetTextMetrics().height, 14);
    // Character spacing widens the text by about one unit a character.
    dc.SelectFont(&sans);
    const int plain = dc.GetTextExtent("abcdef").cx;
    dc.SetTextCharacterExtra(2);
    // Six characters with 2 units each add 12. The margin of 3 also accepts 10, the result when
    // the last character gets no spacing.
    EXPECT_NEAR(dc.GetTextExtent("abcdef").cx, plain + 12, 3);
}

TEST(Fonts, TextIsPlacedByTheAlignment) {
    CFont font;
    ASSERT_TRUE(font.CreateFont(16, 400, false, false, false, "Arial"));
    struct Case {
        uint32_t align;
        int x, y;
        // Works out the cell from the reference point. TA_CENTER contains the bit of TA_RIGHT, so
        // the horizontal bits are masked and compared as a whole; a test of the single bit would
        // take centred text for right-aligned. A text 40 wide centred on 60 runs from 40 to 80.
        CRect expected(const CSize& e) const {
            int left = x, top = y;
            if ((align & 6) == TA_RIGHT) left -= e.cx;
            if ((align & 6) == TA_CENTER) left -= e.cx / 2;
            if ((align & 24) == TA_BOTTOM) top -= e.cy;
            return CRect(left, top, left + e.cx, top + e.cy);
        }
    };
    for (const Case& c : {Case{TA_LEFT | TA_TOP, 10, 10}, Case{TA_RIGHT | TA_TOP, 110, 10},
                          Case{TA_CENTER | TA_BOTTOM, 60, 40}}) {
        CBitmap b = MakeBitmap(120, 50);
        CDC dc(&b);
        dc.SelectFont(&font);
        // Without a background fill, the pixels that are not white are the glyphs themselves.
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextAlign(c.align);
        const CSize e = dc.GetTextExtent("Wedge");
        dc.TextOut(c.x, c.y, "Wedge");
        const PixelSet ink = PixelsNot(b, kWhite);
        // Without this, text that was not drawn at all would pass, as the loop below would have
        // nothing to check.
        EXPECT_GT(ink.size(), 30u);
        CRect box = c.expected(e);
        // Allows one pixel on each side for glyph edges that reach beyond the measured cell.
        box.InflateRect(1, 1);
        for (auto [x, y] : ink) EXPECT_TRUE(box.PtInRect(CPoint(x, y))) << "align " << c.align << " " << x << "," << y;
    }
}

TEST(Fonts, OpaqueTextFillsItsCellAndTheRectangle) {
    CFont font;
    ASSERT_TRUE(font.CreateFont(16, 400, false, false, false, "Arial"));
    CBitmap b = MakeBitmap(100, 40);
    CDC dc(&b);
    dc.SelectFont(&font);
    dc.SetBkColor(RGB(255, 0, 0));
    const CRect rect(5, 5, 95, 35);
    dc.ExtTextOut(10, 10, ETO_OPAQUE, &rect, "Text");
    EXPECT_EQ(b.GetPixel(5, 5), RGB(255, 0, 0));
    // (94,34) is the last pixel inside, as the right and bottom edges 95 and 35 are exclusive.
    EXPECT_EQ(b.GetPixel(94, 34), RGB(255, 0, 0));
    EXPECT_EQ(b.GetPixel(4, 4), kWhite);
    EXPECT_EQ(b.GetPixel(95, 35), kWhite);
    // The opaque background mode fills the text's cell only.
    CBitmap c = MakeBitmap(100, 40);
    CDC cdc(&c);
    cdc.SelectFont(&font);
    cdc.SetBkColor(RGB(0, 0, 255));
    cdc.TextOut(10, 10, "Text");
    const CSize e = cdc.GetTextExtent("Text");
    EXPECT_EQ(c.GetPixel(10, 10), RGB(0, 0, 255));
    // The last pixel of the cell, found from the measured extent; one column further the bitmap is
    // still white.
    EXPECT_EQ(c.GetPixel(10 + e.cx - 1, 10 + e.cy - 1), RGB(0, 0, 255));
    EXPECT_EQ(c.GetPixel(10 + e.cx, 10), kWhite);
    EXPECT_EQ(c.GetPixel(9, 10), kWhite);
}

TEST(Fonts, WordBreakWrapsIntoTheRectangle) {
    CFont font;
    ASSERT_TRUE(font.CreateFont(14, 400, false, false, false, "Arial"));
    CBitmap b = MakeBitmap(80, 200);
    CDC dc(&b);
    dc.SelectFont(&font);
    dc.SetBkMode(TRANSPARENT);
    // The bottom starts at 0 because DT_CALCRECT fills it in: the width of 60 is given and the
    // height is the result.
    CRect calc(0, 0, 60, 0);
    const std::string text = "several short words that cannot share one line";
    const int h = dc.DrawText(text, calc, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GE(h, 3 * 14);
    EXPECT_EQ(calc.bottom, h);
    EXPECT_TRUE(PixelsNot(b, kWhite).empty());  // measuring draws nothing
    // Again 60 wide, so the text wraps at the same words and the drawn height equals the measured
    // one.
    CRect r(10, 10, 70, 200);
    EXPECT_EQ(dc.DrawText(text, r, DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL), h);
    for (auto [x, y] : PixelsNot(b, kWhite)) EXPECT_TRUE(r.PtInRect(CPoint(x, y)));
    // One word longer than the width breaks inside the word.
    CRect narrow(0, 0, 20, 0);
    // One line is 14 high, so more than that means the word was broken.
    EXPECT_GT(dc.DrawText("Wwwwwwwwwwwww", narrow, DT_WORDBREAK | DT_CALCRECT), 14);
}

TEST(Fonts, DamagedTextStillDraws) {
    CFont font;
    ASSERT_TRUE(font.CreateFont(14, 400, false, false, false, "Arial"));
    CBitmap b = MakeBitmap(80, 30);
    CDC dc(&b);
    dc.SelectFont(&font);
    // Holds bytes that can never occur in UTF-8, a NUL added as a character because a literal
    // would end at it, and a lead byte at the very end with nothing after it.
    const std::string bad = std::string("ab\xff\xfe") + '\0' + "cd\xc3";
    dc.TextOut(2, 2, bad);
    EXPECT_FALSE(PixelsNot(b, kWhite).empty());
    EXPECT_GT(dc.GetTextExtent(bad).cx, 0);
}

}  // namespace
