#include "graphics/system_colours.h"

#include <gtest/gtest.h>

#include "graphics/font.h"

namespace {

// The colours down the left column of a 10 x 10 edge, from the outside in.
struct EdgeCase {
    uint32_t kind;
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

}  // namespace
