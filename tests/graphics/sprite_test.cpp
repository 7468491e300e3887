// Sprites: a drawable moved over a busy background and removed again.
#include "graphics/sprite.h"

#include <gtest/gtest.h>

#include "graphics/primitives.h"
#include "graphics/window.h"
#include "graphics_test_util.h"

using namespace gtest_graphics;

namespace {

// A small drawable with white (transparent) areas inside its bounds.
class TestDrawable : public CSpriteSource {
public:
    // With the default values the bounds are (10, 10, 22, 19).
    CPoint pos{10, 10};
    CSize size{12, 9};
    // Counts the renderings, so a test can tell a reused image from a new one.
    int draws = 0;
    CRect GetSpriteBounds() override { return CRect(pos, size); }
    void DrawSprite(uint32_t) override {
        ++draws;
        // A red band two rows high, a black diagonal below it and a blue bottom row that starts
        // three pixels in; the rest stays unpainted.
        FillRectColour(CRect(pos.x, pos.y, pos.x + size.cx, pos.y + 2), RGB(255, 0, 0));
        DrawBlackLine(pos.x, pos.y + 2, pos.x + size.cx, pos.y + size.cy);
        FillRectColour(CRect(pos.x + 3, pos.y + size.cy - 1, pos.x + size.cx, pos.y + size.cy), RGB(0, 0, 255));
    }
    // Moving the sprite moves the part too, so Expected() can be asked again after each step.
    void OffsetSprite(CSize d) override { pos += d; }
};

// Every test starts with a patterned window and an exact copy of it, so that pixels drawn or
// restored in the wrong place show up as differences.
class SpriteTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        PaintPattern(window.Image(), 11);
        // Cloned after the pattern is painted and before a sprite exists; this copy is the
        // reference for all restores.
        background = window.Image().Clone();
    }

    // The background with the drawable drawn over it where it is not white.
    CBitmap Expected(const TestDrawable& d) {
        // The same size as the real window, so coordinates agree and a part hanging over the
        // border is cut at the same place.
        CImageWindow alone(window.Image().Width(), window.Image().Height());
        // Drawing a copy keeps the draw count of the part under test unchanged.
        TestDrawable copy = d;
        {
            // The tests call this while their own display is open, so this one is kept in an inner
            // block and ends before the comparison.
            CDisplay scope(&alone);
            copy.DrawSprite(1);
        }
        CBitmap out = background.Clone();
        for (auto [x, y] : PixelsNot(alone.Image(), kWhite)) out.SetPixel(x, y, alone.Image().GetPixel(x, y));
        return out;
    }

    CImageWindow window{60, 40};
    CBitmap background;
};

TEST_F(SpriteTest, DrawnMaskedOverTheBackgroundAndRemovedWithoutTrace) {
    TestDrawable part;
    CDisplay scope(&window);
    {
        // The constructor already renders the part and saves what lies under it. The bounds
        // checked below are the part's (10, 10, 22, 19) widened by 2 on each side, giving (8, 8,
        // 24, 21).
        CAnimate sprite(&part, 1);
        EXPECT_EQ(part.draws, 1);
        EXPECT_TRUE(sprite.HasSavedBackground());
        EXPECT_EQ(sprite.GetBounds(), CRect(8, 8, 24, 21));
        EXPECT_EQ(CountDifferences(window.Image(), background), 0);  // not drawn yet
        sprite.DrawMasked();
        EXPECT_EQ(CountDifferences(window.Image(), Expected(part)), 0);
    }
    // The sprite has ended with its block while the display is still open, and its end put the
    // background back.
    EXPECT_EQ(CountDifferences(window.Image(), background), 0);
}

TEST_F(SpriteTest, MovedAroundOverThePatternAndRemovedLeavesTheBackgroundExact) {
    TestDrawable part;
    CDisplay scope(&window);
    {
        CAnimate sprite(&part, 1);
        sprite.DrawMasked();
        // Overlapping steps in every direction, a jump, and places partly
        // outside the window.
        const CPoint moves[] = {{1, 0}, {0, 2}, {-3, 1}, {2, -2}, {-1, -1}, {30, 0}, {15, 5},
                                {4, 3},  {-5, 0}, {-45, -20}, {-3, -3}, {2, 1}, {0, 40}, {0, -38}};
        // The position runs from (10, 10) to (39, 10) with the long step, then to (58, 18) over
        // the right border, (5, -5) over the top and (7, 36) over the bottom.
        for (const CPoint& m : moves) {
            sprite.MoveBy(m, true);
            ASSERT_EQ(CountDifferences(window.Image(), Expected(part)), 0) << "after moving by " << m.x << "," << m.y;
            // The bounds follow the part without being cut to the window: 14 is the width 12 plus
            // the margin 2, and 11 is the height 9 plus 2.
            EXPECT_EQ(sprite.GetBounds(), CRect(part.pos.x - 2, part.pos.y - 2, part.pos.x + 14, part.pos.y + 11));
        }
        EXPECT_EQ(part.draws, 1);  // moving never draws the part again
    }
    EXPECT_EQ(CountDifferences(window.Image(), background), 0);
}

TEST_F(SpriteTest, MovingWithoutRestoreLeavesTheOldImage) {
    TestDrawable part;
    CDisplay scope(&window);
    CAnimate sprite(&part, 1);
    sprite.DrawMasked();
    const CBitmap drawn = window.Image().Clone();
    // The step of 35 puts the new bounds at x 43 to 59, clear of the old right edge at 24, so the
    // new image cannot cover the area compared below.
    sprite.MoveBy(CPoint(35, 0), false);
    // The old place still shows the part.
    const CRect old(8, 8, 24, 21);
    for (int y = old.top; y < old.bottom; ++y)
        for (int x = old.left; x < old.right; ++x) ASSERT_EQ(window.Image().GetPixel(x, y), drawn.GetPixel(x, y));
}

TEST_F(SpriteTest, UpdateRendersAgainOnlyWhenTheBoundsChange) {
    TestDrawable part;
    CDisplay scope(&window);
    CAnimate sprite(&part, 1);
    sprite.DrawMasked();
    sprite.RestoreBackground();
    // The bounds are unchanged, so the image rendered by the constructor is drawn again and the
    // count stays 1.
    sprite.Update(1);
    EXPECT_EQ(part.draws, 1);
    EXPECT_EQ(CountDifferences(window.Image(), Expected(part)), 0);
    sprite.RestoreBackground();
    // The old area is restored before the size changes. The new bounds end at 10 + 20 + 2 = 32 and
    // 10 + 12 + 2 = 24.
    part.size = CSize(20, 12);
    sprite.Update(1);
    EXPECT_EQ(part.draws, 2);
    EXPECT_EQ(sprite.GetBounds(), CRect(8, 8, 32, 24));
    EXPECT_EQ(CountDifferences(window.Image(), Expected(part)), 0);
    // Redraw renders even though the bounds are the same as before.
    sprite.Redraw(1);
    EXPECT_EQ(part.draws, 3);
}

TEST_F(SpriteTest, StateZeroRendersNothingAndSavesNothing) {
    TestDrawable part;
    CDisplay scope(&window);
    {
        CAnimate sprite(&part, 0);
        EXPECT_EQ(part.draws, 0);
        EXPECT_FALSE(sprite.HasSavedBackground());
        // If the sprite had saved the pattern, its end would paint that over the black.
        window.Image().Fill(kBlack);  // the view repaints meanwhile
    }
    // Nothing saved: the end of the sprite paints nothing.
    EXPECT_EQ(CountColour(window.Image(), kBlack), 60 * 40);
    window.Image().Fill(kWhite);
    {
        CAnimate sprite(&part, 0);
        sprite.RenderPart(1);
        // The background has to be saved before the part is drawn; otherwise the end of the sprite
        // would put the part's own pixels back.
        sprite.SaveBackground();
        sprite.DrawMasked();
        EXPECT_EQ(window.Image().GetPixel(10, 10), RGB(255, 0, 0));
    }
    EXPECT_EQ(CountColour(window.Image(), kWhite), 60 * 40);
}

TEST_F(SpriteTest, OnlyTheVisiblePartIsSavedAndRestored) {
    TestDrawable part;
    part.pos = CPoint(-6, -5);
    // The clip is smaller than the 60 x 40 window and is set before the display opens.
    window.prepare = [](CDC& dc) { dc.IntersectClipRect(CRect(0, 0, 50, 30)); };
    CDisplay scope(&window);
    {
        CAnimate sprite(&part, 1);
        sprite.DrawMasked();
        // The bounds go from (-8, -7, 8, 6) to (42, 23, 58, 36), of which the clip leaves only x
        // 42 to 49 and y 23 to 29. The next small step overlaps this place.
        sprite.MoveBy(CPoint(50, 30), true);  // to the clip's far corner, no overlap
        sprite.MoveBy(CPoint(2, 1), true);
    }
    EXPECT_EQ(CountDifferences(window.Image(), background), 0);
}

TEST_F(SpriteTest, SpriteTooLargeRaisesAndLeavesTheContext) {
    TestDrawable part;
    part.size = CSize(40000, 10);
    CDisplay scope(&window);
    // A constructor that throws gets no destructor call, so it has to leave the context in order
    // itself.
    EXPECT_THROW(CAnimate sprite(&part, 1), CResourceException);
    EXPECT_TRUE(IsDrawingContextFree());
    EXPECT_EQ(GetDrawingContext().depth, 0);
}

}  // namespace
