/*
 * Overwrites chosen pixels of a bitmap in place with a face colour, leaving a null bitmap
 * untouched.
 */
#include "ui/button_pictures.h"

void ReplaceTransparentColour(CBitmap& picture, COLORREF face) {
    if (picture.IsNull()) return;
    // Read before the loop, which overwrites this very pixel first.
    const COLORREF key = picture.GetPixel(0, 0);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (picture.GetPixel(x, y) == key) picture.SetPixel(x, y, face);
}

void DitherPicture(CBitmap& picture, COLORREF face) {
    if (picture.IsNull()) return;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = y % 2; x < picture.Width(); x += 2) picture.SetPixel(x, y, face);
}
