// Drawing texts into the current drawing context: plain strings, blocks
// rendered or only measured, the background rules, the mapping of the
// view, and the text the editor shows.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "core/circuit.h"
#include "graphics/drawing_context.h"
#include "graphics/window.h"
#include "text/text_part.h"
#include "text_part_support.h"

namespace {

using namespace text_test;

bool IsInk(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 384; }

// The box around the dark pixels of the image; empty when there are none.
CRect InkBox(const CBitmap& b) {
    CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    bool any = false;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (IsInk(b.GetPixel(x, y))) {
                any = true;
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return any ? box : CRect();
}

int CountColour(const CBitmap& b, COLORREF c, const CRect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += b.GetPixel(x, y) == c;
    return n;
}

bool Inside(const CRect& inner, const CRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

class TextDrawTest : public TextStateTest {
protected:
    void Draw(CText& text, uint32_t flags) {
        CDisplay scope(&window_);
        text.Draw(flags);
    }
    CImageWindow window_{240, 120};
};

TEST_F(TextDrawTest, APlainStringIsDrawnAtItsAnchor) {
    CText text;
    text.bounds = CRect(20, 30, 140, 44);
    text.SetText("Hello");
    text.rtf.SetFormat(kRtfFormatLockedString);  // the string alone
    Draw(text, 0);
    const CRect ink = InkBox(window_.Image());
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_TRUE(Inside(ink, CRect(20, 30, 140, 44))) << ink.left << "," << ink.top << "," << ink.right;
    EXPECT_LT(ink.left, 30);  // left aligned

    // Right aligned at the anchor: the ink ends at the anchor point.
    CImageWindow other(240, 120);
    text.alignment = kAlignRightTop;
    text.offset = CPoint(120, 0);
    {
        CDisplay scope(&other);
        text.Draw(0);
    }
    const CRect right = InkBox(other.Image());
    ASSERT_FALSE(right.IsRectEmpty());
    EXPECT_LE(right.right, 141);
    EXPECT_GT(right.right, 120);
}

TEST_F(TextDrawTest, ABlockIsOnlyMeasuredWithoutTheRenderFlag) {
    CText text;
    text.bounds = CRect(20, 20, 60, 34);  // one short line
    text.background = RGB(200, 220, 240);
    const std::string words = "alpha beta gamma delta epsilon";
    text.rtf.SetBlock(words, kRtfFormatPlain);
    text.lastFit = -1;
    Draw(text, 0);
    const CBitmap& image = window_.Image();
    // Filled with the background and nothing else: no characters.
    EXPECT_EQ(CountColour(image, RGB(200, 220, 240), text.bounds), text.bounds.Width() * text.bounds.Height());
    EXPECT_TRUE(InkBox(image).IsRectEmpty());
    // The fit is known all the same: the first word fits, the rest does not.
    EXPECT_GT(text.lastFit, 0);
    EXPECT_LT(text.lastFit, static_cast<int>(words.size()));

    Draw(text, kDrawRenderText);
    const CRect ink = InkBox(window_.Image());
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_TRUE(Inside(ink, text.bounds));
}

TEST_F(TextDrawTest, TheBackgroundRules) {
    GetDrawingContext().backgroundBrush = CBrush::MakeSolid(RGB(0, 250, 0));
    struct Case {
        COLORREF background;
        uint32_t flags;
        COLORREF fill;
    };
    const Case cases[] = {
        {RGB(10, 20, 200), 0, RGB(10, 20, 200)},               // its own colour
        {kTextNoFill, 0, RGB(0, 250, 0)},                      // white: the default background
        {RGB(10, 20, 200), kTextNoBackground, RGB(0, 250, 0)}, // colour not used
    };
    for (const auto& c : cases) {
        CImageWindow window(100, 60);
        CText text;
        text.bounds = CRect(5, 5, 45, 25);
        text.background = c.background;
        text.flags = c.flags;
        text.rtf.SetBlock("x", kRtfFormatPlain);
        {
            CDisplay scope(&window);
            text.Draw(0);
        }
        EXPECT_EQ(CountColour(window.Image(), c.fill, text.bounds), 40 * 20) << c.background;
        EXPECT_EQ(CountColour(window.Image(), kWhite, CRect(0, 0, 100, 60)), 100 * 60 - 40 * 20);
    }
}

TEST_F(TextDrawTest, ARichBlockFollowsTheViewsMapping) {
    window_.prepare = [](CDC& dc) {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(1, 1);
        dc.SetViewportExt(2, 2);
        dc.SetWindowOrg(10, 0);
    };
    CText text;
    text.bounds = CRect(20, 10, 100, 40);
    text.rtf.SetBlock("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 WWWW WWWW WWWW\\par}", kRtfFormatRtf);
    Draw(text, kDrawRenderText);
    const CRect ink = InkBox(window_.Image());
    ASSERT_FALSE(ink.IsRectEmpty());
    // Logical 20..100 x 10..40 is device 20..180 x 20..80.
    EXPECT_TRUE(Inside(ink, CRect(20, 20, 180, 80))) << ink.left << "," << ink.top << "," << ink.right << ","
                                                      << ink.bottom;
    EXPECT_GT(ink.right, 100);  // drawn at twice the size
}

TEST_F(TextDrawTest, TheScoreMacroDrawsTheScoreAsAString) {
    CCircuit design;
    CText text;
    text.SetCircuit(&design);
    text.bounds = CRect(10, 10, 200, 30);
    text.SetText("$MACRO_SCORE of 10");
    Draw(text, kDrawRenderText);
    const CRect ink = InkBox(window_.Image());
    ASSERT_FALSE(ink.IsRectEmpty());
    // "0" alone is far narrower than the macro text would be.
    EXPECT_LT(ink.Width(), 12);
}

TEST_F(TextDrawTest, TheTextInTheEditorIsNotDrawnOnScreen) {
    UseEditor();
    CCircuit design;
    design.InitDefaults();
    CText text;
    text.SetCircuit(&design);
    text.bounds = CRect(10, 10, 100, 30);
    text.SetText("Edited");
    text.EditInPlace(true);
    ASSERT_TRUE(text.IsEditingText());
    Draw(text, kDrawRenderText);
    // At most the selection frame on the bounds: the text itself is left to the editor.
    CRect inside = text.bounds;
    inside.DeflateRect(1, 1);
    EXPECT_EQ(CountColour(window_.Image(), kWhite, inside), inside.Width() * inside.Height());
    EXPECT_TRUE(Inside(InkBox(window_.Image()), text.bounds));
    GetTextEditorHost().Close();
    Draw(text, kDrawRenderText);
    EXPECT_LT(CountColour(window_.Image(), kWhite, inside), inside.Width() * inside.Height());
}

TEST_F(TextDrawTest, NothingHappensWithoutADrawingContext) {
    CText text;
    text.bounds = CRect(0, 0, 30, 14);
    text.rtf.SetBlock("words that do not fit", kRtfFormatPlain);
    text.lastFit = -1;
    text.Draw(kDrawRenderText);  // no scope: nothing to draw on
    EXPECT_GE(text.lastFit, 0);  // measured all the same
    CText plain;
    plain.SetText("x");
    plain.Draw(0);
}

}  // namespace
