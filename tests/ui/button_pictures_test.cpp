/*
 * Runs two picture helpers on tiny bitmaps and reads pixels back to see which take the face
 * colour.
 */
#include "ui/button_pictures.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kFace = RGB(240, 240, 240);

TEST(ButtonPicturesTest, DitheringGreysEverySecondPixelInACheckerboard) {
    CBitmap picture;
    ASSERT_TRUE(picture.Create(5, 4));
    picture.Fill(RGB(10, 20, 30));
    DitherPicture(picture, kFace);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Equal parity of x and y means grey: (0,0) and (1,1) take the face colour, (1,0)
            // keeps its own.
            const bool grey = (x % 2) == (y % 2);
            EXPECT_EQ(picture.GetPixel(x, y), grey ? kFace : RGB(10, 20, 30));
        }
    // A bitmap that was never created must come back still null.
    CBitmap empty;
    DitherPicture(empty, kFace);
    EXPECT_TRUE(empty.IsNull());
}

TEST(ButtonPicturesTest, TheTopLeftColourBecomesTheFace) {
    CBitmap picture;
    ASSERT_TRUE(picture.Create(3, 2));
    picture.Fill(RGB(0, 255, 0));
    picture.SetPixel(1, 1, RGB(0, 0, 0));
    // One step of green away from the corner's colour, so a near match must stay.
    picture.SetPixel(2, 0, RGB(0, 254, 0));
    ReplaceTransparentColour(picture, kFace);
    EXPECT_EQ(picture.GetPixel(0, 0), kFace);
    EXPECT_EQ(picture.GetPixel(0, 1), kFace);
    EXPECT_EQ(picture.GetPixel(1, 1), RGB(0, 0, 0));
    EXPECT_EQ(picture.GetPixel(2, 0), RGB(0, 254, 0));
}

}  // namespace
