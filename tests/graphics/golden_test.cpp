// Golden pictures of the primitives, compared pixel by pixel.
//
// Lines, fills, hatches and copies are drawn exactly: their pictures must
// match to the pixel. Text is anti-aliased by the font renderer, whose
// output may move by a shade between library versions: a text picture may
// differ in at most 1% of its pixels, and only by shades (no pixel by more
// than 160 in a channel). Set VEXO_UPDATE_GOLDEN=1 to write new pictures
// (then look at them before keeping them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "graphics/primitives.h"
#include "graphics/window.h"
#include "graphics_test_util.h"

using namespace gtest_graphics;

namespace {

void CompareWithGolden(const CBitmap& image, const std::string& name, double allowedShare, int maxDelta) {
    const std::string path = DataPath("golden/" + name + ".png");
    const char* update = std::getenv("VEXO_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(image.WritePng(path));
        return;
    }
    const CBitmap golden = CBitmap::ReadPng(path);
    ASSERT_FALSE(golden.IsNull()) << path;
    ASSERT_EQ(golden.GetSize(), image.GetSize()) << name;
    const int differing = CountDifferences(image, golden, 0);
    const int far = CountDifferences(image, golden, maxDelta);
    const int allowed = static_cast<int>(allowedShare * image.Width() * image.Height());
    EXPECT_LE(differing, allowed) << name;
    EXPECT_EQ(far, 0) << name;
    if (differing > allowed || far > 0) image.WritePng(std::string(VEXO_BINARY_DIR) + "/" + name + ".actual.png");
}

void DrawPrimitivesScene() {
    const COLORREF red = RGB(220, 30, 30), blue = RGB(30, 60, 220), green = RGB(20, 160, 60);
    // Lines of every style and a few widths, in every direction.
    int y = 6;
    for (int style : {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT}) {
        DrawLine(6, y, 120, y, blue, style, 1);
        y += 4;
    }
    for (int w = 1; w <= 5; ++w) DrawLine(130 + 12 * w, 6, 150 + 12 * w, 40, red, PS_SOLID, w);
    for (int a = 0; a < 16; ++a) {
        const double t = a * 3.14159265 / 8;
        DrawBlackLine(40, 70, 40 + static_cast<int>(30 * std::cos(t)), 70 + static_cast<int>(30 * std::sin(t)));
    }
    // Frames: plain, two colours, dashed, dotted, solid and hatched bands.
    DrawRectOutline(CPoint(90, 45), CPoint(130, 70), kBlack, PS_SOLID, 1, kSameColour);
    DrawRectOutline(CPoint(140, 45), CPoint(180, 70), kWhite, PS_SOLID, 1, RGB(128, 128, 128));
    DrawRectOutline(CPoint(190, 45), CPoint(230, 70), kBlack, 1, 1, kSameColour);
    DrawRectOutline(CPoint(240, 45), CPoint(280, 70), kBlack, 2, 1, kSameColour);
    DrawRectOutline(CPoint(94, 84), CPoint(126, 104), green, kSolidOutline, 4, kSameColour);
    int x = 140;
    for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch) {
        DrawRectOutline(CPoint(x + 5, 84), CPoint(x + 20, 104), red, hatch, 5, kSameColour);
        x += 28;
    }
    FrameRectHatched(CRect(6, 110, 80, 150), nullptr, kBlack);
    const CBrush hatch = CBrush::MakeHatch(HS_BDIAGONAL, blue);
    FrameRectHatched(CRect(10, 114, 76, 146), &hatch, RGB(255, 255, 0));
    // Filled shapes.
    DrawCircle(CPoint(120, 135), 200, 0, 1, kBlack);
    DrawCircle(CPoint(160, 135), 120, 0, 3, red);
    const CPoint star[] = {{230, 112}, {244, 156}, {206, 128}, {254, 128}, {216, 156}};
    FillPolygon(star, 5, CBrush::MakeSolid(green), false);
    const CPoint arrow[] = {{270, 120}, {300, 135}, {270, 150}, {278, 135}};
    GetDrawingContext().currentDC->SelectPen(CPen(PS_SOLID, 1, blue));
    FillPolygon(arrow, 4, CBrush::MakeHatch(HS_CROSS, red), true);
    // An inverting frame over all of it.
    DrawXorRect(CPoint(3, 3), CPoint(305, 160), 1);
    DrawPaletteLine(3, 162, 305, 162, true);
    DrawPaletteLine(3, 163, 305, 163, false);
}

using GoldenTest = DrawingTest;

TEST_F(GoldenTest, PrimitivesAreDrawnExactly) {
    CImageWindow window(310, 166);
    {
        CDisplay scope(&window);
        DrawPrimitivesScene();
    }
    CompareWithGolden(window.Image(), "primitives", 0.0, 0);
}

TEST_F(GoldenTest, PrimitivesZoomedAreDrawnExactly) {
    CImageWindow window(620, 332);
    window.prepare = [](CDC& dc) {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(1, 1);
        dc.SetViewportExt(2, 2);
    };
    GetDrawingContext().zoomFlag = 1;
    {
        CDisplay scope(&window);
        DrawPrimitivesScene();
    }
    CompareWithGolden(window.Image(), "primitives_zoomed", 0.0, 0);
}

TEST_F(GoldenTest, LabelsAreDrawnWithinAShadeOfTheGolden) {
    CImageWindow window(300, 120);
    window.Image().Fill(RGB(240, 240, 220));
    {
        CDisplay scope(&window);
        DrawTextString("Resistor 4.7 k\xCE\xA9", CRect(4, 4, 150, 20), 6, 5, TA_LEFT, nullptr, 0, kBlack, -1, 0);
        DrawTextString("right aligned", CRect(150, 4, 296, 20), 294, 5, TA_RIGHT, nullptr, 0, RGB(200, 0, 0), -1, 1);
        DrawTextString("centred 12 V", CRect(4, 24, 296, 40), 150, 25, TA_CENTER, nullptr, 0, RGB(0, 0, 160), -1, 0);
        DrawTextString("A label much wider than its box", CRect(4, 44, 120, 60), 6, 45, TA_LEFT, nullptr, 0, kBlack, -1, 1);
        DrawTextString("Words wrapped inside a narrow rectangle, line after line.", CRect(150, 44, 296, 116), 0, 0,
                       TA_LEFT, nullptr, 1, kBlack, -1, 1);
        CFont serif, mono;
        serif.CreateFont(18, 700, true, false, false, "Times New Roman");
        mono.CreateFont(15, 400, false, true, false, "Courier New");
        DrawTextString("Serif bold italic", CRect(4, 66, 146, 88), 6, 67, TA_LEFT, &serif, 0, kBlack, -1, 1);
        DrawTextString("mono 0123", CRect(4, 92, 146, 112), 6, 93, TA_LEFT, &mono, 0, RGB(0, 100, 0), -1, 1);
    }
    CompareWithGolden(window.Image(), "labels", 0.01, 160);
}

}  // namespace
