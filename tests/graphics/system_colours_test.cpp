/*
 * Checks the system colours and the drawing of edges, button frames and the focus mark. Each
 * drawing goes into a small bitmap filled with a known colour, and single pixels are then read
 * back, so an untouched pixel can be told from a painted one. Most expected values come from
 * SystemColour itself, so these tests fix which colour goes on which line; only the window and
 * text colours are compared with fixed values.
 */
#include "graphics/system_colours.h"

#include <gtest/gtest.h>

#include "graphics/font.h"

namespace {

// The colours down the left column of a 10 x 10 edge, from the outside in.
struct EdgeCase {
    uint32_t kind;
    // The top left colour is for the left and top lines, the bottom right colour for the other
    // two.
    COLORREF outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
};

TEST(SystemColoursTest, TwoLineEdgesDrawBothLinesAndFillTheMiddle) {
    const COLORREF light = SystemColour(kColourLight), dark = SystemColour(kColourDarkShadow);
    const COLORREF shadow = SystemColour(kColourButtonShadow), white = SystemColour(kColourButtonHighlight);
    const EdgeCase cases[] = {
        {kEdgeRaised, light, dark, white, shadow},
        {kEdgeSunken, shadow, white, dark, light},
        {kEdgeEtched, shadow, white, white, shadow},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.kind);
        CBitmap b;
        ASSERT_TRUE(b.Create(10, 10));
        b.Fill(RGB(1, 2, 3));
        CDC dc(&b);
        DrawEdge(dc, CRect(0, 0, 10, 10), c.kind, kSideAll | kSideMiddle);
        // The probes sit halfway along the sides, away from the corners where two colours meet.
        // Columns 0 and 9 are the outer lines, 1 and 8 the inner ones.
        EXPECT_EQ(b.GetPixel(0, 5), c.outerTopLeft);
        EXPECT_EQ(b.GetPixel(5, 0), c.outerTopLeft);
        EXPECT_EQ(b.GetPixel(9, 5), c.outerBottomRight);
        EXPECT_EQ(b.GetPixel(5, 9), c.outerBottomRight);
        EXPECT_EQ(b.GetPixel(1, 5), c.innerTopLeft);
        EXPECT_EQ(b.GetPixel(8, 5), c.innerBottomRight);
        EXPECT_EQ(b.GetPixel(5, 5), SystemColour(kColourButtonFace));
    }
    // One line only, one side only, nothing inside.
    CBitmap b;
    ASSERT_TRUE(b.Create(10, 10));
    b.Fill(RGB(1, 2, 3));
    CDC dc(&b);
    // Pixel (1, 5) shows that no second line is drawn, and (5, 0) that the top stays out when only
    // the left side is asked for.
    DrawEdge(dc, CRect(0, 0, 10, 10), kEdgeSunkenOuter, kSideLeft);
    EXPECT_EQ(b.GetPixel(0, 5), shadow);
    EXPECT_EQ(b.GetPixel(1, 5), RGB(1, 2, 3));
    EXPECT_EQ(b.GetPixel(5, 0), RGB(1, 2, 3));
}

TEST(SystemColoursTest, TheControlsColoursAndTheirFont) {
    EXPECT_EQ(SystemColour(kColourWindow), RGB(255, 255, 255));
    EXPECT_EQ(SystemColour(kColourWindowText), RGB(0, 0, 0));
    EXPECT_EQ(SystemColour(kColourButtonText), RGB(0, 0, 0));
    EXPECT_NE(SystemColour(kColourGrayText), SystemColour(kColourButtonText));
    EXPECT_EQ(MapFontFace("Tahoma"), "Liberation Sans");
}

TEST(SystemColoursTest, PushButtonFramesAndTheFocusMark) {
    const COLORREF light = SystemColour(kColourLight), shadow = SystemColour(kColourButtonShadow);
    const struct {
        uint32_t state;
        COLORREF topLeft;
        // The rectangle as the call leaves it: with kFrameAdjustRect it shrinks by 2 on each side,
        // from (0, 0, 12, 10) to (2, 2, 10, 8), otherwise it is unchanged.
        CRect inside;
    } cases[] = {
        {0, light, CRect(0, 0, 12, 10)},
        {kFramePushed, shadow, CRect(0, 0, 12, 10)},
        {kFrameInactive | kFrameAdjustRect, light, CRect(2, 2, 10, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        CBitmap b;
        ASSERT_TRUE(b.Create(12, 10));
        b.Fill(RGB(1, 2, 3));
        CDC dc(&b);
        // Made anew for each case, because the call may change it.
        CRect r(0, 0, 12, 10);
        DrawFrameControl(dc, r, c.state);
        EXPECT_EQ(r, c.inside);
        EXPECT_EQ(b.GetPixel(0, 4), c.topLeft);
        EXPECT_EQ(b.GetPixel(6, 5), SystemColour(kColourButtonFace));
    }
    // Every second pixel of the outline inverted, the inside untouched.
    CBitmap b;
    ASSERT_TRUE(b.Create(8, 6));
    // On white an inverted pixel is black, so the marked pixels can be named exactly.
    b.Fill(RGB(255, 255, 255));
    CDC dc(&b);
    DrawFocusRect(dc, CRect(0, 0, 8, 6));
    EXPECT_EQ(b.GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(b.GetPixel(1, 0), RGB(255, 255, 255));
    EXPECT_EQ(b.GetPixel(2, 0), RGB(0, 0, 0));
    EXPECT_EQ(b.GetPixel(3, 3), RGB(255, 255, 255));
}

}  // namespace
