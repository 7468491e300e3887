// The drawing primitives of parts and views, drawn through the context.
#include "graphics/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphics/window.h"
#include "graphics_test_util.h"

using namespace gtest_graphics;

namespace {

// Checks the drawing primitives by reading back single pixels, colour counts and sets of changed
// pixels. The primitives take no target: they draw into the DC that the shared drawing context
// holds, so a test opens a CDisplay scope on a window, draws, and then inspects that window's
// image. Zoomed cases need two settings made before the scope opens, a prepare callback that
// changes the mapping and zoomFlag in the context. The base fixture resets the context around each
// test, so a flag left set by one doesn't reach the next.
class PrimitivesTest : public DrawingTest {
protected:
    // GoogleTest builds a new fixture for each test, so the image is fresh every time. Several
    // tests compare against white without filling it first and so rely on a new window being
    // white.
    CImageWindow window{48, 40};
};

// The noisy pattern contains neither pure white nor pure black, so a stray erase or a stray black
// line would both show up against the clone.
TEST_F(PrimitivesTest, NothingDrawsWithoutAContext) {
    PaintPattern(window.Image());
    const CBitmap before = window.Image().Clone();
    {
        // Opened and closed at once: the calls below therefore run after a context has been left,
        // which must stop drawing just as never having entered one does.
        CDisplay scope(&window);
    }
    const CPoint tri[] = {{0, 0}, {20, 0}, {0, 20}};
    EraseRect(CRect(0, 0, 48, 40));
    FillRectColour(CRect(0, 0, 48, 40), kBlack);
    FillRectBrush(CRect(0, 0, 48, 40), nullptr);
    DrawLine(0, 0, 40, 30, kBlack, PS_SOLID, 3);
    DrawBlackLine(0, 0, 40, 30);
    DrawDottedLine(0, 0, 40, 0, 0, 1);
    DrawRectOutline(CPoint(5, 5), CPoint(20, 20), kBlack, PS_SOLID, 1, kSameColour);
    DrawRectOutline(CPoint(5, 5), CPoint(20, 20), kBlack, kSolidOutline, 4, kSameColour);
    FrameRectHatched(CRect(1, 1, 30, 30), nullptr, kBlack);
    DrawXorLine(0, 0, 30, 30, 0);
    DrawXorRect(CPoint(2, 2), CPoint(30, 30), 1);
    DrawCircle(CPoint(20, 20), 50, 0, 1, kBlack);
    FillPolygon(tri, 3, CBrush::MakeSolid(kBlack), true);
    DrawPaletteLine(0, 5, 40, 5, false);
    CBitmap picture = MakeBitmap(8, 8, kBlack);
    DrawBitmapWithPalette(picture, CRect(0, 0, 8, 8), nullptr);
    // With no context the result is 1, the same value as for text that fits, so a caller doesn't
    // take an idle context for a label that is too wide.
    EXPECT_EQ(DrawTextString("text", CRect(0, 0, 40, 20), 0, 0, TA_LEFT, nullptr, 0, kBlack, -1, 0), 1);
    EXPECT_EQ(CountDifferences(window.Image(), before), 0);
    EXPECT_FALSE(IsPointVisibleInCurrentDC(1, 1));
}

// Rectangles exclude their right and bottom edges, so (0, 0, 4, 4) covers 4 x 4 = 16 pixels. The
// pattern underneath has no white, so white counted here was painted by the calls; a null brush
// has to fill with the white background too.
TEST_F(PrimitivesTest, EraseAndFillsUseTheirBrushes) {
    PaintPattern(window.Image());
    CDisplay scope(&window);
    EraseRect(CRect(0, 0, 4, 4));
    FillRectColour(CRect(4, 0, 8, 4), RGB(255, 0, 0));
    const CBrush hatch = CBrush::MakeHatch(HS_CROSS, kBlack);
    FillRectBrush(CRect(8, 0, 16, 8), &hatch);
    FillRectBrush(CRect(16, 0, 20, 4), nullptr);
    const CRect erased(0, 0, 4, 4), red(4, 0, 8, 4), hatched(8, 0, 16, 8), background(16, 0, 20, 4);
    EXPECT_EQ(CountColour(window.Image(), kWhite, &erased), 16);
    EXPECT_EQ(CountColour(window.Image(), RGB(255, 0, 0), &red), 16);
    // A cross hatch of 8 x 8: one row and one column, the rest in the
    // context's background colour, which entering made white.
    EXPECT_EQ(CountColour(window.Image(), kBlack, &hatched), 15);
    EXPECT_EQ(CountColour(window.Image(), kWhite, &hatched), 49);
    EXPECT_EQ(CountColour(window.Image(), kWhite, &background), 16);
}

// Lines leave out their end point: 2 to 6 paints x = 2, 3, 4, 5. A line of no length is the
// exception and still paints its one pixel, here (9, 9).
TEST_F(PrimitivesTest, DrawLineAndItsThickZoomedForm) {
    {
        CDisplay scope(&window);
        DrawLine(2, 3, 6, 3, RGB(255, 0, 0), PS_SOLID, 1);
        DrawLine(9, 9, 9, 9, RGB(0, 0, 255), PS_SOLID, 1);
        DrawBlackLine(2, 5, 2, 8);
    }
    EXPECT_EQ(PixelsNot(window.Image(), kWhite),
              (PixelSet{{2, 3}, {3, 3}, {4, 3}, {5, 3}, {9, 9}, {2, 5}, {2, 6}, {2, 7}}));
    EXPECT_EQ(window.Image().GetPixel(9, 9), RGB(0, 0, 255));

    // Zoomed: the view maps at double size and sets zoomFlag.
    CImageWindow zoomed(48, 40);
    // One logical unit becomes two device pixels. The dot window further down reuses this
    // callback, and zoomFlag is not set again for it.
    zoomed.prepare = [](CDC& dc) {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(1, 1);
        dc.SetViewportExt(2, 2);
    };
    GetDrawingContext().zoomFlag = 1;
    {
        CDisplay scope(&zoomed);
        DrawLine(2, 3, 6, 3, kBlack, PS_DOT, 1);
    }
    // Solid whatever the style, one unit shorter, each unit a 2 x 2 block.
    PixelSet blocks;
    // Device pixels expected for the logical units 2 to 5 on row 3. The low bit of d picks the
    // column and d / 2 the row, so x = 2 gives (4, 6), (5, 6), (4, 7) and (5, 7).
    for (int x = 2; x <= 5; ++x)
        for (int d = 0; d < 4; ++d) blocks.insert({2 * x + d % 2, 6 + d / 2});
    EXPECT_EQ(PixelsNot(zoomed.Image(), kWhite), blocks);

    // A one-unit line collapses to one device pixel.
    CImageWindow dot(20, 20);
    dot.prepare = zoomed.prepare;
    {
        CDisplay scope(&dot);
        DrawLine(2, 3, 3, 3, kBlack, PS_SOLID, 1);
    }
    // Logical (2, 3) covers device columns 4 to 5 and rows 6 to 7; the pixel that remains is the
    // lower right one of that block.
    EXPECT_EQ(PixelsNot(dot.Image(), kWhite), (PixelSet{{5, 7}}));
}

// The dotted line takes no colour argument, so the pen has to be selected first. The last argument
// chooses the pattern: 1 gives long dashes, 2 gives short dots.
TEST_F(PrimitivesTest, DottedLinesUseTheSelectedPen) {
    CDisplay scope(&window);
    GetDrawingContext().currentDC->SelectPen(CPen(PS_SOLID, 1, RGB(0, 0, 255)));
    DrawDottedLine(0, 1, 30, 1, 0, 1);   // dashes of 6, 6 apart
    DrawDottedLine(0, 3, 9, 3, 0, 2);    // dots of 2
    DrawDottedLine(0, 5, 6, 11, 0, 2);   // 45 degrees: dots of 1
    std::string dashes, dots;
    for (int x = 0; x < 31; ++x) dashes += window.Image().GetPixel(x, 1) == RGB(0, 0, 255) ? '#' : '.';
    for (int x = 0; x < 10; ++x) dots += window.Image().GetPixel(x, 3) == RGB(0, 0, 255) ? '#' : '.';
    EXPECT_EQ(dashes, "######......######......######.");
    // The third dot would cover x = 8 and 9, but the line ends before 9 and cuts it to one pixel.
    EXPECT_EQ(dots, "##..##..#.");
    for (int i = 0; i <= 6; ++i) {
        // Along the diagonal a length of 2 spans only about 1.4 units on each axis, and the dots
        // come out one pixel long: i = 0, 2, 4 are blue. The end point i = 6 would be due next but
        // is left out.
        EXPECT_EQ(window.Image().GetPixel(i, 5 + i), (i % 2 == 0 && i < 6) ? RGB(0, 0, 255) : kWhite) << i;
    }
}

TEST_F(PrimitivesTest, RectOutlineForms) {
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    {
        CDisplay scope(&window);
        DrawRectOutline(CPoint(2, 2), CPoint(8, 6), red, PS_SOLID, 1, kSameColour);
        DrawRectOutline(CPoint(12, 2), CPoint(18, 6), red, PS_SOLID, 1, blue);
    }
    // Both corner points belong to the outline, while a CRect excludes its right and bottom, hence
    // 9 and 7 for the corner (8, 6). The outline is 7 x 5 pixels: 2 * 7 + 2 * 5 - 4 shared corners
    // = 20.
    const CRect first(2, 2, 9, 7), second(12, 2, 19, 7);
    EXPECT_EQ(CountColour(window.Image(), red, &first), 20);
    EXPECT_EQ(PixelsNot(window.Image(), kWhite).size(), 40u);
    // Raised look: left and top in the first colour, bottom and right in the
    // second.
    EXPECT_EQ(window.Image().GetPixel(12, 4), red);
    EXPECT_EQ(window.Image().GetPixel(15, 2), red);
    EXPECT_EQ(window.Image().GetPixel(15, 6), blue);
    EXPECT_EQ(window.Image().GetPixel(18, 4), blue);
    // Only the sum is checked, so either colour may own the two corners where the sides of
    // different colour meet.
    EXPECT_EQ(CountColour(window.Image(), red, &second) + CountColour(window.Image(), blue, &second), 20);
}

TEST_F(PrimitivesTest, RectOutlineBandsOutsideTheRectangle) {
    const COLORREF red = RGB(255, 0, 0);
    {
        CDisplay scope(&window);
        DrawRectOutline(CPoint(5, 5), CPoint(15, 12), red, kSolidOutline, 3, kSameColour);
        DrawRectOutline(CPoint(25, 5), CPoint(40, 30), kBlack, HS_CROSS, 4, kSameColour);
    }
    // A band of width 3 grows outwards: 5 - 3 = 2 on the left and top, 15 + 3 = 18 and 12 + 3 = 15
    // on the right and bottom. Unlike the thin outline, the second corner point is not part of the
    // inside.
    const CRect outer(2, 2, 18, 15), inner(5, 5, 15, 12);
    // Stops at x = 19, short of the hatched band that begins at 25 - 4 = 21.
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool band = outer.PtInRect(CPoint(x, y)) && !inner.PtInRect(CPoint(x, y));
            ASSERT_EQ(window.Image().GetPixel(x, y), band ? red : kWhite) << x << "," << y;
        }
    }
    // The hatched band: only black and white, the inside untouched.
    const CRect hatchedOuter(21, 1, 44, 34), hatchedInner(25, 5, 40, 30);
    EXPECT_EQ(CountColour(window.Image(), kBlack, &hatchedInner), 0);
    const int black = CountColour(window.Image(), kBlack, &hatchedOuter);
    EXPECT_GT(black, 20);
    // Black and white together must fill the whole outer rectangle, so no third colour is allowed.
    // The exact number of black pixels is left open because it depends on how the hatch is
    // aligned.
    EXPECT_EQ(black + CountColour(window.Image(), kWhite, &hatchedOuter), hatchedOuter.Width() * hatchedOuter.Height());
}

// With a null brush the hatch lines are white and the gaps take the colour passed in. On a white
// image only the gaps can be seen, so the test looks at the black pixels and requires that none
// lies on a hatch line, where x - y is a multiple of 8.
TEST_F(PrimitivesTest, SelectionFrameIsAWhiteDiagonalHatchOnTheBackground) {
    {
        CDisplay scope(&window);
        FrameRectHatched(CRect(3, 3, 30, 20), nullptr, kBlack);
        // The frame colour is passed as a background colour; the DC must have its own white back
        // afterwards, or later opaque drawing would change colour.
        EXPECT_EQ(GetDrawingContext().currentDC->GetBkColor(), kWhite);  // restored
    }
    const CBitmap& image = window.Image();
    const PixelSet frame = PixelsNot(image, kWhite);
    EXPECT_GT(frame.size(), 60u);
    for (auto [x, y] : frame) {
        EXPECT_TRUE(x == 3 || x == 29 || y == 3 || y == 19) << x << "," << y;
        EXPECT_EQ(image.GetPixel(x, y), kBlack);
        EXPECT_NE((x - y) % 8, 0);
    }
    EXPECT_EQ(image.GetPixel(11, 3), kWhite);  // (11 - 3) is a multiple of 8
    EXPECT_EQ(image.GetPixel(12, 3), kBlack);
}

// Inverting a pixel twice gives back its old value, which is how a rubber band is removed without
// a saved copy. Each pass ends with the original picture, so one clone serves all three modes.
TEST_F(PrimitivesTest, InvertingLinesDrawnTwiceLeaveThePictureUnchanged) {
    PaintPattern(window.Image());
    const CBitmap before = window.Image().Clone();
    for (int mode : {0, 1, 2}) {
        CDisplay scope(&window);
        DrawXorRect(CPoint(3, 4), CPoint(40, 33), mode);
        DrawXorLine(1, 1, 45, 38, mode);
        // Without this check a primitive that drew nothing would also pass the comparison after
        // the second drawing.
        EXPECT_GT(CountDifferences(window.Image(), before), 20) << mode;
        DrawXorRect(CPoint(3, 4), CPoint(40, 33), mode);
        DrawXorLine(1, 1, 45, 38, mode);
        EXPECT_EQ(CountDifferences(window.Image(), before), 0) << mode;
        // The raster operation must return to plain copying, or whatever is drawn next would be
        // combined with the picture.
        EXPECT_EQ(GetDrawingContext().currentDC->GetROP2(), R2_COPYPEN);
    }
    // Zoomed as well.
    window.prepare = [](CDC& dc) {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(1, 1);
        dc.SetViewportExt(2, 2);
    };
    GetDrawingContext().zoomFlag = 1;
    CDisplay scope(&window);
    DrawXorRect(CPoint(1, 1), CPoint(15, 12), 1);
    DrawXorRect(CPoint(1, 1), CPoint(15, 12), 1);
    EXPECT_EQ(CountDifferences(window.Image(), before), 0);
}

TEST_F(PrimitivesTest, CircleOfTheAreaAndNothingForANegativeArea) {
    const COLORREF red = RGB(255, 0, 0);
    PaintPattern(window.Image());
    const CBitmap before = window.Image().Clone();
    {
        CDisplay scope(&window);
        DrawCircle(CPoint(20, 20), -50, 0, 1, red);
        // NaN compares false with everything, so a test for a negative area alone would let it
        // through.
        DrawCircle(CPoint(20, 20), std::numeric_limits<double>::quiet_NaN(), 0, 1, red);
        EXPECT_EQ(CountDifferences(window.Image(), before), 0);
        window.Image().Fill(kWhite);
        // The image is filled white only after the two rejected circles were compared with the
        // pattern. The radius is the root of twice the area argument, so 50 gives 10, and the
        // circle spans x = 20 - 10 = 10 up to, but not including, 30.
        DrawCircle(CPoint(20, 20), 50, 0, 1, red);  // radius sqrt(100) = 10
    }
    int minX = 99, maxX = -1;
    for (auto [x, y] : PixelsNot(window.Image(), kWhite)) {
        EXPECT_EQ(window.Image().GetPixel(x, y), red);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    }
    EXPECT_EQ(minX, 10);
    EXPECT_EQ(maxX, 29);
    EXPECT_EQ(window.Image().GetPixel(20, 20), kWhite);
    // A huge area is bounded and drawing it stays cheap.
    CDisplay scope(&window);
    // The root of 2e300 is about 1.4e150, far beyond an int, and converting such a value is
    // undefined in C++, so the radius has to be limited first. Nothing is asserted: the call only
    // has to return.
    DrawCircle(CPoint(20, 20), 1e300, 0, 1, red);
}

TEST_F(PrimitivesTest, PolygonOutlinedOnlyWhenThePenIsKept) {
    const CPoint tri[] = {{2, 2}, {30, 2}, {2, 30}};
    const COLORREF blue = RGB(0, 0, 255), red = RGB(255, 0, 0);
    {
        CDisplay scope(&window);
        GetDrawingContext().currentDC->SelectPen(CPen(PS_SOLID, 1, blue));
        FillPolygon(tri, 3, CBrush::MakeSolid(red), false);
        // Filling without an outline must put the caller's pen back, even though that pen left no
        // mark.
        EXPECT_EQ(GetDrawingContext().currentDC->GetPen(), CPen(PS_SOLID, 1, blue));
    }
    EXPECT_EQ(CountColour(window.Image(), blue), 0);
    EXPECT_EQ(window.Image().GetPixel(5, 5), red);
    window.Image().Fill(kWhite);
    {
        CDisplay scope(&window);
        GetDrawingContext().currentDC->SelectPen(CPen(PS_SOLID, 1, blue));
        FillPolygon(tri, 3, CBrush::MakeSolid(red), true);
    }
    EXPECT_EQ(window.Image().GetPixel(2, 2), blue);
    EXPECT_EQ(window.Image().GetPixel(30, 2), blue);
    EXPECT_EQ(window.Image().GetPixel(5, 5), red);
}

TEST_F(PrimitivesTest, TextStringDrawsOrOnlyTellsWhetherItFits) {
    window.Image().Fill(RGB(0, 128, 0));
    const CBitmap before = window.Image().Clone();
    CDisplay scope(&window);
    ASSERT_NE(GetLabelFont(), nullptr);
    const COLORREF green = RGB(0, 128, 0);
    // A value of 0 or more in the last but one argument only asks whether the text fits and draws
    // nothing; -1 draws. The value acts as an allowance: the same label fails in a width of 10
    // with 0 and passes with 500.
    EXPECT_EQ(DrawTextString("Wide label", CRect(0, 0, 200, 20), 0, 0, TA_LEFT, nullptr, 0, kBlack, 0, 0), 1);
    EXPECT_EQ(DrawTextString("Wide label", CRect(0, 0, 10, 20), 0, 0, TA_LEFT, nullptr, 0, kBlack, 0, 0), 0);
    EXPECT_EQ(DrawTextString("Wide label", CRect(0, 0, 10, 20), 0, 0, TA_LEFT, nullptr, 0, kBlack, 500, 0), 1);
    EXPECT_EQ(CountDifferences(window.Image(), before), 0);

    // Drawn opaque: the rectangle turns white behind the text.
    const CRect box(1, 1, 47, 17);
    EXPECT_EQ(DrawTextString("Ab", box, 2, 2, TA_LEFT, nullptr, 0, RGB(255, 0, 0), -1, 0), 1);
    EXPECT_EQ(CountColour(window.Image(), green, &box), 0);
    EXPECT_GT(CountColour(window.Image(), kWhite, &box), 100);
    // Transparent: only the glyphs change what is there.
    const CRect lower(1, 20, 47, 38);
    EXPECT_EQ(DrawTextString("Ab", lower, 2, 21, TA_LEFT, nullptr, 0, RGB(255, 0, 0), -1, 1), 1);
    EXPECT_EQ(CountColour(window.Image(), kWhite, &lower), 0);
    EXPECT_GT(CountColour(window.Image(), green, &lower), 400);
    // The rectangle holds 46 x 18 pixels; fewer green ones than that proves the glyphs were drawn,
    // since the lack of white alone would also hold for no text at all.
    EXPECT_LT(CountColour(window.Image(), green, &lower), 46 * 18);
}

TEST_F(PrimitivesTest, TextWiderThanItsRectangleIsSqueezed) {
    // Width from the leftmost to the rightmost pixel that isn't white, both included, hence the +
    // 1.
    auto inkWidth = [](const CBitmap& b) {
        int minX = 1 << 20, maxX = -1;
        for (auto [x, y] : PixelsNot(b, kWhite)) minX = std::min(minX, x), maxX = std::max(maxX, x);
        return maxX - minX + 1;
    };
    const std::string text = "A long label text";
    CImageWindow squeezed(200, 30), kept(200, 30);
    {
        CDisplay scope(&squeezed);
        DrawTextString(text, CRect(0, 0, 30, 20), 5, 5, TA_LEFT, nullptr, 0, kBlack, -1, 1);
        EXPECT_EQ(GetDrawingContext().currentDC->GetTextCharacterExtra(), 0);  // restored
    }
    {
        CDisplay scope(&kept);
        // The same text and rectangle with 2 in place of 0, which keeps the natural width. The
        // margin of 8 pixels below asks for more than a difference in anti-aliasing.
        DrawTextString(text, CRect(0, 0, 30, 20), 5, 5, TA_LEFT, nullptr, 2, kBlack, -1, 1);
    }
    EXPECT_LT(inkWidth(squeezed.Image()), inkWidth(kept.Image()) - 8);
}

TEST_F(PrimitivesTest, MeasureTextUsesTheLabelFont) {
    // Has to run before the scope below, as it covers measuring before this test has entered any
    // context.
    const CSize before = MeasureText("888gMV");  // no context, no fonts: the default font
    EXPECT_GT(before.cx, 0);
    {
        CDisplay scope(&window);
        const CSize inside = MeasureText("888gMV");
        EXPECT_LT(inside.cx, 41);
        EXPECT_EQ(inside.cy, GetDrawingContext().normalFontHeight);
    }
    // The font height stays in the context after the scope closes, and measuring outside must
    // still agree with it.
    EXPECT_EQ(MeasureText("888gMV").cy, GetDrawingContext().normalFontHeight);
}

TEST_F(PrimitivesTest, PaletteColoursLinesAndBitmaps) {
    EXPECT_EQ(GetPaletteColour(0), RGB(0, 255, 0));
    EXPECT_EQ(GetPaletteColour(1), RGB(255, 255, 255));
    EXPECT_EQ(GetPaletteColour(2), RGB(0, 0, 0));
    EXPECT_EQ(GetPaletteColour(3), RGB(192, 192, 192));
    for (int n = 4; n < 8; ++n) EXPECT_EQ(GetPaletteColour(n), RGB(255, 255, 0));
    EXPECT_EQ(GetPaletteColour(8), CLR_INVALID);
    EXPECT_EQ(GetPaletteColour(-1), CLR_INVALID);

    CBitmap picture = MakeBitmap(10, 10);
    PaintPattern(picture);
    EXPECT_EQ(GetBitmapPixel(picture, 3, 4), picture.GetPixel(3, 4));
    // Two different failures: a null bitmap yields 0, while a point outside a real one yields
    // CLR_INVALID. Column 10 is the first outside a width of 10.
    EXPECT_EQ(GetBitmapPixel(CBitmap(), 0, 0), 0u);
    EXPECT_EQ(GetBitmapPixel(picture, 10, 0), CLR_INVALID);
    EXPECT_EQ(GetScreenColourDepth(), 32);
    {
        CDisplay scope(&window);
        DrawPaletteLine(0, 30, 10, 30, true);
        DrawPaletteLine(0, 31, 10, 31, false);
        // The target is 4 x 3 but the picture 10 x 10: it is cut off, not scaled, so target pixel
        // (x, y) shows picture pixel (x - 5, y - 5).
        DrawBitmapWithPalette(picture, CRect(5, 5, 9, 8), nullptr);
    }
    EXPECT_EQ(window.Image().GetPixel(4, 30), RGB(192, 192, 192));
    EXPECT_EQ(window.Image().GetPixel(4, 31), kBlack);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 5 && x < 9 && y >= 5 && y < 8;
            EXPECT_EQ(window.Image().GetPixel(x, y), inside ? picture.GetPixel(x - 5, y - 5) : kWhite) << x << "," << y;
        }
    }
    // Printing with a text context: bitmaps are left to the printed picture.
    CImageWindow page(10, 10);
    CDC* dc = page.GetDC();
    dc->SetPrinting(true);
    {
        // This scope is built on a DC that the test obtained itself, so the test also releases it,
        // and only after the scope that uses it has closed.
        CDisplay scope(dc, nullptr);
        EXPECT_TRUE(IsDrawingForPrinter());
        DrawBitmapWithPalette(picture, CRect(0, 0, 10, 10), nullptr);
    }
    EXPECT_FALSE(IsDrawingForPrinter());
    EXPECT_EQ(CountColour(page.Image(), kWhite), 100);
    page.ReleaseDC(dc);
}

}  // namespace
