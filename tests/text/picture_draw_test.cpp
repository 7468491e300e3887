// Drawing pictures, group boxes and bordered labels into an image: the
// picture itself, the reference of a missing one, the cross of a missing
// target, the button frame; the dotted box and the label's border.
#include <gtest/gtest.h>

#include "core/circuit.h"
#include "graphics/drawing_context.h"
#include "graphics/window.h"
#include "question_support.h"
#include "text/group_box.h"
#include "text/picture.h"
#include "text/text_label.h"

namespace {

using namespace question_test;

constexpr COLORREF kRedPixel = RGB(255, 0, 0);

class PictureDrawTest : public QuestionStateTest {
protected:
    void Draw(CPart& part) {
        CDisplay scope(&window_);
        part.Draw(0);
    }
    COLORREF At(int x, int y) const { return window_.Image().GetPixel(x, y); }

    CImageWindow window_{200, 120};
};

TEST_F(PictureDrawTest, ABuiltInPictureFillsItsRectangle) {
    auto* picture = Add(new CPicture);
    picture->bounds = CRect(20, 30, 52, 62);
    picture->SetReference("<LOCAL>=CONTROLS\\BLUE\\PAUSE");
    ASSERT_TRUE(picture->GetDocument().Load(picture->GetReference(), ""));
    Draw(*picture);
    const CBitmap* source = GetBuiltInBitmap("<LOCAL>=CONTROLS\\BLUE\\PAUSE");
    ASSERT_NE(source, nullptr);
    for (CPoint p : {CPoint(16, 16), CPoint(12, 10), CPoint(5, 20), CPoint(0, 0)})
        EXPECT_EQ(At(20 + p.x, 30 + p.y), source->GetPixel(p.x, p.y)) << p.x << "," << p.y;
}

TEST_F(PictureDrawTest, AButtonPictureSitsInsideItsFrame) {
    auto* picture = Add(new CPicture);
    picture->bounds = CRect(20, 30, 60, 70);
    picture->SetReference("<LOCAL>=CONTROLS\\BLUE\\TICK");
    picture->options.buttonLook = true;
    ASSERT_TRUE(picture->GetDocument().Load(picture->GetReference(), ""));
    const CBitmap* source = GetBuiltInBitmap(picture->GetReference());
    ASSERT_NE(source, nullptr);
    Draw(*picture);
    EXPECT_EQ(At(24 + 16, 34 + 16), source->GetPixel(16, 16));
    // Pressed, the picture moves one unit right and down.
    picture->buttonState = 2;
    Draw(*picture);
    EXPECT_EQ(At(25 + 16, 35 + 16), source->GetPixel(16, 16));
    // The frame's outlines of the pressed state: grey outside, white inside.
    EXPECT_EQ(At(22, 45), RGB(128, 128, 128));
}

TEST_F(PictureDrawTest, AMissingPictureShowsItsOutlineAndAMissingTargetACross) {
    auto* picture = Add(new CPicture);
    picture->bounds = CRect(10, 10, 110, 110);
    picture->SetReference(".\\GONE.BMP");
    Draw(*picture);
    EXPECT_EQ(At(11, 50), kBlack);   // the outline inset by one
    EXPECT_EQ(At(60, 11), kBlack);
    EXPECT_EQ(At(50, 50), kWhite);
    picture->options.opensOther = true;
    picture->targetMissing = true;
    Draw(*picture);
    EXPECT_EQ(At(50, 50), kRedPixel);  // on the falling diagonal
    EXPECT_EQ(At(30, 89), kRedPixel);  // on the rising one
    EXPECT_EQ(At(30, 50), kWhite);
}

TEST_F(PictureDrawTest, AGroupBoxIsADottedRectangleWithoutText) {
    auto* box = Add(new CGroupBox);
    box->SetBounds(CRect(20, 20, 120, 100));
    box->rtf.SetText("never shown");
    Draw(*box);
    int black = 0, white = 0;
    for (int x = 20; x < 119; ++x) (At(x, 20) == kBlack ? black : white) += 1;
    EXPECT_GT(black, 20);
    EXPECT_GT(white, 20);
    for (int y = 25; y < 95; ++y)
        for (int x = 25; x < 115; ++x) ASSERT_EQ(At(x, y), kWhite) << x << "," << y;
}

TEST_F(PictureDrawTest, ABorderedLabelHasAOnePixelFrameOutside) {
    auto* label = Add(new CTextLabel(&design_));
    label->SetBounds(CRect(20, 20, 120, 50));
    label->rtf.SetText("");
    label->flags |= kTextBorder;
    Draw(*label);
    EXPECT_EQ(At(19, 35), kBlack);
    EXPECT_EQ(At(70, 19), kBlack);
    EXPECT_EQ(At(120, 35), kBlack);
    EXPECT_EQ(At(70, 50), kBlack);
    EXPECT_EQ(At(18, 35), kWhite);
}

}  // namespace
