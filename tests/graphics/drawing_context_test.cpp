// The process-wide drawing context: scopes, nesting, suspension, buffered
// drawing and the label fonts.
#include "graphics/drawing_context.h"

#include <gtest/gtest.h>

#include "graphics/primitives.h"
#include "graphics/window.h"
#include "graphics_test_util.h"

using namespace gtest_graphics;

namespace {

using DrawingContextTest = DrawingTest;

TEST_F(DrawingContextTest, ScopeOnNullWindowChangesOnlyTheDepth) {
    // A reference to the shared state, not a copy, so the checks see what the scopes change
    // without fetching it again.
    DrawingContext& c = GetDrawingContext();
    {
        // The cast gives the null pointer a type, which picks the constructor that takes a window.
        CDisplay scope(static_cast<CWnd*>(nullptr));
        EXPECT_EQ(c.depth, 1);
        // The depth is already 1 here, so being free is about holding a drawing context, not about
        // whether a scope is open.
        EXPECT_TRUE(IsDrawingContextFree());
        EXPECT_EQ(c.currentDC, nullptr);
    }
    EXPECT_EQ(c.depth, 0);
    EXPECT_EQ(c.blitDC, nullptr);
    EXPECT_EQ(c.bufferDC, nullptr);
}

TEST_F(DrawingContextTest, ScopeOnWindowHoldsAndGivesBackItsContext) {
    DrawingContext& c = GetDrawingContext();
    CImageWindow window(20, 20);
    int prepared = 0;
    // Called for every context the window hands out, so the counter shows how often one was really
    // taken.
    window.prepare = [&](CDC&) { ++prepared; };
    {
        CDisplay scope(&window);
        EXPECT_EQ(window.OutstandingDCs(), 1);
        EXPECT_EQ(prepared, 1);
        EXPECT_NE(c.currentDC, nullptr);
        EXPECT_EQ(c.textDC, c.currentDC);
        EXPECT_EQ(c.window, &window);
        EXPECT_NE(c.blitDC, nullptr);
        EXPECT_NE(c.bufferDC, nullptr);
        EXPECT_FALSE(IsDrawingContextFree());
        // (19, 19) is the last pixel of a 20 by 20 window. The right edge is exclusive, so x = 20
        // is already outside.
        EXPECT_TRUE(IsPointVisibleInCurrentDC(19, 19));
        EXPECT_FALSE(IsPointVisibleInCurrentDC(20, 0));
        FillRectColour(CRect(0, 0, 2, 2), kBlack);
    }
    EXPECT_EQ(window.OutstandingDCs(), 0);
    EXPECT_TRUE(IsDrawingContextFree());
    EXPECT_EQ(c.depth, 0);
    EXPECT_EQ(c.window, nullptr);
    EXPECT_EQ(c.blitDC, nullptr);
    // The 2 by 2 square drawn inside the scope has to be in the window's image after the context
    // has been given back.
    EXPECT_EQ(CountColour(window.Image(), kBlack), 4);
}

TEST_F(DrawingContextTest, InnerScopeOnSameViewLeavesTheOuterAFreshContext) {
    CImageWindow window(20, 20);
    int prepared = 0;
    window.prepare = [&](CDC&) { ++prepared; };
    {
        CDisplay outer(&window);
        {
            // Opening a second scope on the same window gives the outer context back before a new
            // one is taken, so two have been handed out but just one is outstanding.
            CDisplay inner(&window);
            EXPECT_EQ(window.OutstandingDCs(), 1);
            EXPECT_EQ(window.DCsHandedOut(), 2);
            EXPECT_EQ(GetDrawingContext().depth, 2);
        }
        // The end of the inner scope fetches a third context for the outer one. A CDC pointer kept
        // from before the inner scope is therefore not valid afterwards; read it again from the
        // drawing context.
        EXPECT_EQ(window.OutstandingDCs(), 1);
        EXPECT_EQ(window.DCsHandedOut(), 3);
        EXPECT_EQ(prepared, 3);
        FillRectColour(CRect(5, 5, 6, 6), kBlack);
        EXPECT_EQ(window.Image().GetPixel(5, 5), kBlack);
    }
    EXPECT_EQ(window.OutstandingDCs(), 0);
}

TEST_F(DrawingContextTest, InnerScopeOnMemoryContextDrawsThereThenTheWindowComesBack) {
    CImageWindow window(20, 20);
    CBitmap memory = MakeBitmap(20, 20);
    CDC mem(&memory);
    DrawingContext& c = GetDrawingContext();
    {
        CDisplay outer(&window);
        {
            // This form is given a ready context and no window. The outer scope's window context
            // goes back for that time, which is why the outstanding count drops to 0.
            CDisplay inner(&mem, nullptr);
            EXPECT_EQ(c.currentDC, &mem);
            EXPECT_EQ(window.OutstandingDCs(), 0);
            FillRectColour(CRect(0, 0, 1, 1), kBlack);
        }
        // The context returned to the outer scope is newly taken from its window, so drawing
        // reaches the screen image again and no longer the memory bitmap.
        EXPECT_NE(c.currentDC, &mem);
        EXPECT_EQ(window.OutstandingDCs(), 1);
        FillRectColour(CRect(1, 1, 2, 2), kBlack);
    }
    EXPECT_EQ(memory.GetPixel(0, 0), kBlack);
    EXPECT_EQ(window.Image().GetPixel(0, 0), kWhite);
    EXPECT_EQ(window.Image().GetPixel(1, 1), kBlack);
    EXPECT_EQ(window.OutstandingDCs(), 0);
}

// What an inner scope may replace depends on the outer one: a context given without a window stays
// in use, while a depth-only scope has none to keep.
TEST_F(DrawingContextTest, NestedScopesWithoutWindowKeepTheOuterContext) {
    CBitmap a = MakeBitmap(4, 4), b = MakeBitmap(4, 4);
    CDC adc(&a), bdc(&b);
    DrawingContext& c = GetDrawingContext();
    {
        CDisplay outer(&adc, nullptr);
        {
            // The inner scope raises the depth but does not switch to bdc. Code that draws here
            // reaches bitmap a, even though the scope was opened for b.
            CDisplay inner(&bdc, nullptr);
            EXPECT_EQ(c.currentDC, &adc);
        }
        EXPECT_EQ(c.currentDC, &adc);
        EXPECT_EQ(c.depth, 1);
    }
    EXPECT_TRUE(IsDrawingContextFree());
    // A depth-only scope around a scope with its own context: afterwards
    // nothing is left pointing at the inner context.
    {
        CDisplay outer(static_cast<CWnd*>(nullptr));
        {
            // Here the outer scope holds no context, so the inner one is taken. At its end there
            // is nothing to go back to, and both pointers must become null.
            CDisplay inner(&bdc, nullptr);
            EXPECT_EQ(c.currentDC, &bdc);
        }
        EXPECT_EQ(c.currentDC, nullptr);
        EXPECT_EQ(c.textDC, nullptr);
    }
    EXPECT_EQ(c.depth, 0);
}

TEST_F(DrawingContextTest, InnerScopeOnAnotherViewLeavesTheOuterOnItsOwnView) {
    CImageWindow first(10, 10), second(10, 10);
    DrawingContext& c = GetDrawingContext();
    {
        CDisplay outer(&first);
        {
            // The drawing context remembers one window at a time, so the end of this scope has to
            // restore the outer window as well as a context for it.
            CDisplay inner(&second);
            EXPECT_EQ(c.window, &second);
            FillRectColour(CRect(0, 0, 1, 1), kBlack);
        }
        EXPECT_EQ(c.window, &first);
        EXPECT_EQ(second.OutstandingDCs(), 0);
        EXPECT_EQ(first.OutstandingDCs(), 1);
        FillRectColour(CRect(1, 1, 2, 2), kBlack);
    }
    // One pixel in each image shows that both fills reached the window whose scope was in force,
    // and no other.
    EXPECT_EQ(PixelsNot(second.Image(), kWhite), (PixelSet{{0, 0}}));
    EXPECT_EQ(PixelsNot(first.Image(), kWhite), (PixelSet{{1, 1}}));
    EXPECT_EQ(first.OutstandingDCs(), 0);
}

// Scopes end in a destructor, and an exception leaving one would end the program. A refusal at
// that point must therefore leave the context without a CDC instead of raising.
TEST_F(DrawingContextTest, ScopeEndNeverRaisesWhenTheWindowGivesNoContext) {
    CImageWindow window(10, 10);
    DrawingContext& c = GetDrawingContext();
    {
        CDisplay outer(&window);
        {
            CDisplay inner(&window);
            // Set after the inner scope has opened, so the refusal strikes when its end asks for a
            // context for the outer scope.
            window.refuseDC = true;
        }
        // Drawing is off until the outer scope ends.
        EXPECT_EQ(c.currentDC, nullptr);
        // With no current context the fill has to do nothing, so callers need no check of their
        // own.
        FillRectColour(CRect(0, 0, 10, 10), kBlack);
        EXPECT_EQ(c.depth, 1);
    }
    EXPECT_EQ(c.depth, 0);
    EXPECT_EQ(CountColour(window.Image(), kBlack), 0);
    EXPECT_EQ(window.OutstandingDCs(), 0);
}

TEST_F(DrawingContextTest, WindowContextIsGivenBackWhenTheContextKeepsItsOwn) {
    CImageWindow window(8, 8);
    CBitmap memory = MakeBitmap(8, 8);
    CDC mem(&memory);
    {
        CDisplay outer(&mem, nullptr);
        {
            // The window does hand out a context, but the outer scope's own is kept. The unused
            // one has to go back at once, not at the end of the scope, or it would stay
            // outstanding.
            CDisplay inner(&window);
            EXPECT_EQ(GetDrawingContext().currentDC, &mem);
            EXPECT_EQ(window.OutstandingDCs(), 0);
        }
    }
    EXPECT_EQ(window.OutstandingDCs(), 0);
    EXPECT_EQ(window.DCsHandedOut(), 1);
}

TEST_F(DrawingContextTest, SuspendKeepsTheFirstStateAndResumeBringsItBack) {
    CImageWindow window(8, 8);
    DrawingContext& c = GetDrawingContext();
    ResumeDrawing();  // nothing suspended: nothing happens
    EXPECT_TRUE(IsDrawingContextFree());
    {
        CDisplay scope(&window);
        // Kept to prove that resuming brings back the very same context and does not ask the
        // window for a new one.
        CDC* dc = c.currentDC;
        SuspendDrawing();
        EXPECT_EQ(c.currentDC, nullptr);
        EXPECT_EQ(c.textDC, nullptr);
        EXPECT_EQ(c.savedDC, dc);
        // A suspended context is still in use: the saved pointer has to go back to the window
        // later.
        EXPECT_FALSE(IsDrawingContextFree());
        FillRectColour(CRect(0, 0, 8, 8), kBlack);  // nothing draws while suspended
        // Suspending twice must not overwrite the saved pointer with the current one, which is
        // null by now. Suspensions are not counted either, so a single resume is enough.
        SuspendDrawing();
        EXPECT_EQ(c.savedDC, dc);
        ResumeDrawing();
        EXPECT_EQ(c.currentDC, dc);
        EXPECT_EQ(c.textDC, dc);
        EXPECT_EQ(c.savedDC, nullptr);
    }
    EXPECT_EQ(CountColour(window.Image(), kBlack), 0);
    EXPECT_EQ(window.OutstandingDCs(), 0);
}

TEST_F(DrawingContextTest, UnmatchedEndIsRefusedAndTheDepthStaysAtZero) {
    DrawingContext& c = GetDrawingContext();
    // With no scope open the call reports false and does not count down. A depth of -1 would make
    // the next scope look like depth 0.
    EXPECT_FALSE(EndDrawing(false));
    EXPECT_EQ(c.depth, 0);
    {
        CDisplay scope(static_cast<CWnd*>(nullptr));
    }
    // Refused again after a matched pair, so a finished scope leaves nothing behind that a second
    // end could use up.
    EXPECT_FALSE(EndDrawing(false));
    EXPECT_EQ(c.depth, 0);
    // The next scope works as usual.
    CImageWindow window(4, 4);
    {
        CDisplay scope(&window);
        EXPECT_EQ(c.depth, 1);
    }
    EXPECT_EQ(c.depth, 0);
    EXPECT_EQ(window.OutstandingDCs(), 0);
}

TEST_F(DrawingContextTest, WindowWithoutContextRaisesAndLeavesTheContextIdle) {
    CImageWindow window(4, 4);
    window.refuseDC = true;
    // The destructor does not run for an object whose constructor throws, so the constructor
    // itself has to take back the depth and the window before the exception leaves.
    EXPECT_THROW(CDisplay scope(&window), CResourceException);
    EXPECT_EQ(GetDrawingContext().depth, 0);
    EXPECT_TRUE(IsDrawingContextFree());
    EXPECT_EQ(GetDrawingContext().window, nullptr);
}

// Starts every test with a patterned window and a copy of it, so that both a missing and an
// unwanted change of pixels show up.
class BufferedDrawTest : public DrawingTest {
protected:
    void SetUp() override {
        // The base set-up comes first, then the pattern, and the copy last: taken before the
        // pattern, it would not match the window.
        DrawingTest::SetUp();
        PaintPattern(window.Image());
        before = window.Image().Clone();
    }
    CImageWindow window{40, 30};
    CBitmap before;
};

TEST_F(BufferedDrawTest, DrawingGoesToTheBufferUntilItIsCopiedBack) {
    const CRect rect(10, 5, 30, 25);
    {
        CDisplay scope(&window);
        // The buffer is 20 by 20, the size of the rectangle, and has its own origin: (0, 0) in it
        // stands for (10, 5) in the window.
        ASSERT_TRUE(BeginBufferedDraw(rect));
        FillRectColour(CRect(0, 0, 4, 4), kBlack);  // buffer coordinates
        EXPECT_EQ(CountDifferences(window.Image(), before), 0);
        ASSERT_TRUE(EndBufferedDraw(rect, true));
        EXPECT_EQ(GetDrawingContext().bufferBitmap, nullptr);
    }
    const CBitmap& image = window.Image();
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            COLORREF expected = before.GetPixel(x, y);
            // The 4 by 4 square drawn at the buffer's origin lands at (10, 5, 14, 9). The rest of
            // the rectangle turns white, because the buffer starts out white and does not take
            // over what the window showed.
            if (rect.PtInRect(CPoint(x, y))) expected = CRect(10, 5, 14, 9).PtInRect(CPoint(x, y)) ? kBlack : kWhite;
            ASSERT_EQ(image.GetPixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(BufferedDrawTest, PartialCopyLeavesTheOnePixelBorder) {
    const CRect rect(10, 5, 30, 25);
    {
        CDisplay scope(&window);
        ASSERT_TRUE(BeginBufferedDraw(rect));
        FillRectColour(CRect(0, 0, 20, 20), kBlack);
        // With false, the outermost pixel on each side is not copied back. Of (10, 5, 30, 25) the
        // part (11, 6, 29, 24) changes, and a border already on the screen survives.
        ASSERT_TRUE(EndBufferedDraw(rect, false));
    }
    CRect inner = rect;
    inner.DeflateRect(1, 1);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const COLORREF expected = inner.PtInRect(CPoint(x, y)) ? kBlack : before.GetPixel(x, y);
            ASSERT_EQ(window.Image().GetPixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(BufferedDrawTest, NestedBeginAndUnmatchedEndAreRefused) {
    DrawingContext& c = GetDrawingContext();
    const CRect rect(0, 0, 10, 10);
    // Outside a scope there is no context to take the place of, so both calls report false and do
    // not raise.
    EXPECT_FALSE(BeginBufferedDraw(rect));  // no context
    EXPECT_FALSE(EndBufferedDraw(rect, true));
    {
        CDisplay scope(&window);
        // The three pointers noted in this block let the checks tell "left alone" from "replaced
        // by an equal one" after each refused call.
        CDC* screen = c.currentDC;
        EXPECT_FALSE(EndBufferedDraw(rect, true));
        EXPECT_EQ(c.currentDC, screen);
        ASSERT_TRUE(BeginBufferedDraw(rect));
        CDC* buffer = c.currentDC;
        CBitmap* bitmap = c.bufferBitmap.get();
        // There is a single buffer. A nested begin that went ahead would lose the saved screen
        // context and the bitmap being drawn on.
        EXPECT_FALSE(BeginBufferedDraw(CRect(0, 0, 5, 5)));
        EXPECT_EQ(c.currentDC, buffer);
        EXPECT_EQ(c.bufferSavedDC, screen);
        EXPECT_EQ(c.bufferBitmap.get(), bitmap);
        EXPECT_TRUE(EndBufferedDraw(rect, true));
        EXPECT_EQ(c.currentDC, screen);
        // The first end has used up the buffer, so a second one is refused and leaves the screen
        // context in place.
        EXPECT_FALSE(EndBufferedDraw(rect, true));
        EXPECT_EQ(c.currentDC, screen);
    }
    EXPECT_EQ(window.OutstandingDCs(), 0);
    // The empty buffer copied back painted the rectangle white.
    EXPECT_EQ(CountColour(window.Image(), kWhite, &rect), 100);
}

TEST_F(BufferedDrawTest, BufferTooLargeRaisesAndLeavesTheContext) {
    DrawingContext& c = GetDrawingContext();
    {
        CDisplay scope(&window);
        // A failure here takes down the whole drawing context, not just the buffer: the depth is 0
        // and the context free while the scope is still open.
        EXPECT_THROW(BeginBufferedDraw(CRect(0, 0, 40000, 10)), CResourceException);
        EXPECT_EQ(c.depth, 0);
        EXPECT_TRUE(IsDrawingContextFree());
        EXPECT_FALSE(c.bufferActive);
    }
    // The scope still ends normally after that. Its end must not count the depth below 0 or give
    // the window's context back twice.
    EXPECT_EQ(c.depth, 0);
    EXPECT_EQ(window.OutstandingDCs(), 0);
    EXPECT_EQ(CountDifferences(window.Image(), before), 0);
}

TEST_F(DrawingContextTest, FirstScopeOnAWindowCreatesTheLabelFonts) {
    DrawingContext& c = GetDrawingContext();
    // Without a context there is nothing to measure text with, so the fonts are put off and
    // GetLabelFont returns null until a window scope opens.
    InitDrawingFonts(nullptr, nullptr);  // start-up: nothing to measure on
    EXPECT_FALSE(c.fontsCreated);
    EXPECT_EQ(GetLabelFont(), nullptr);
    CImageWindow window(10, 10);
    {
        CDisplay scope(&window);
        EXPECT_TRUE(c.fontsCreated);
        EXPECT_GE(c.normalFontHeight, 7);
        EXPECT_LE(c.normalFontHeight, 14);
        // The stored height and the font have to agree, as does the height in textMetrics checked
        // below.
        EXPECT_EQ(c.normalFont.Height(), c.normalFontHeight);
        EXPECT_EQ(c.normalFont.Family(), "Liberation Sans");
        EXPECT_EQ(c.screenPixelsPerInchY, 96);
        EXPECT_EQ(GetLabelFont(), &c.normalFont);
        EXPECT_EQ(c.textMetrics.height, c.normalFontHeight);
        // The zoom font needs both settings: a zoom flag that is set and zoom effects switched on.
        // Turning the effects off brings back the normal font although the flag is still 1.
        c.zoomFlag = 1;
        EXPECT_EQ(GetLabelFont(), &c.zoomFont);
        c.zoomEffectsEnabled = false;
        EXPECT_EQ(GetLabelFont(), &c.normalFont);
    }
    EXPECT_EQ(window.OutstandingDCs(), 0);
}

// Recomputes the fit independently of the function: the height it returns must fit, and one more
// must not.
TEST_F(DrawingContextTest, FittingFontIsTheLargestThatFits) {
    CDC dc;
    struct Case {
        int width, size;
        bool doubled;
    };
    for (const Case& k : {Case{0, 0, false}, Case{120, 30, false}, Case{60, 20, true}, Case{25, 0, false}}) {
        CFont font;
        bool created = false;
        const int h = CreateFittingFont(&dc, font, created, kDefaultVexoFont, k.width, k.size, k.doubled);
        // Zero or less stands for a default of 40 wide and 14 high, so Case{25, 0, false} is
        // tested as 25 by 14.
        const int width = k.width <= 0 ? 40 : k.width, size = k.size <= 0 ? 14 : k.size;
        ASSERT_TRUE(created);
        ASSERT_GE(h, 7);
        EXPECT_EQ(font.Height(), h);
        EXPECT_EQ(font.Family(), "Liberation Sans");
        // Even when the doubled case measures in another mapping mode, the caller's context must
        // come back in its plain one.
        EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
        auto fits = [&](int height) {
            CFont f;
            f.CreateFont(height, 400, false, false, false, "Arial");
            // Declared after the font, so it is destroyed first and never outlives the font
            // selected into it.
            CDC probe;
            if (k.doubled) {
                // The mode has to be set before the two extents, which take effect in a scaled
                // mode. One logical unit then covers two device units.
                probe.SetMapMode(MM_ISOTROPIC);
                probe.SetWindowExt(1, 1);
                probe.SetViewportExt(2, 2);
            }
            probe.SelectFont(&f);
            const CSize e = probe.GetTextExtent("888gMV");
            // The width may equal the limit, but the height must stay below it: in a box of 40 by
            // 14 the text may be 40 wide and at most 13 high.
            return e.cx < width + 1 && e.cy < size;
        };
        EXPECT_TRUE(fits(h)) << k.width;
        // From size + 2 upward the next height is not tried, so a font that stopped there is not
        // required to be the largest.
        if (h < size + 2) {
            EXPECT_FALSE(fits(h + 1)) << k.width;
        }
    }
    // Too narrow for even height 7: 6, with the height-7 font kept.
    CFont font;
    bool created = false;
    // The result and the font differ here: 6 reports that even the smallest height, 7, was too
    // wide for 2, yet a usable font is still created. Take the real height from the font.
    EXPECT_EQ(CreateFittingFont(&dc, font, created, "Arial", 2, 0, false), 6);
    EXPECT_TRUE(created);
    EXPECT_EQ(font.Height(), 7);
    // The print font: the same fit on the printer.
    CDC printer;
    printer.SetPrinting(true);
    EXPECT_GE(CreatePrintFont(&printer), 7);
    EXPECT_TRUE(GetDrawingContext().printFontCreated);
}

}  // namespace
