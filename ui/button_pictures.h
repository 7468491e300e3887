// Picture work of the owner-drawn buttons and static pictures, on the
// drawing layer's bitmaps: the transparent colour (the top-left pixel's)
// turned into the face colour, and the dithered copy a disabled button
// shows.
#pragma once

#include "graphics/bitmap.h"
#include "graphics/draw_types.h"

// Sets every pixel of the colour of the top-left pixel to `face`. Nothing
// for an empty bitmap.
void ReplaceTransparentColour(CBitmap& picture, COLORREF face);

// The greyed look of a disabled button: in every row y, the pixels at
// columns x + (y mod 2) for x = 0, 2, 4, ... take the face colour, a
// checkerboard over the picture. Works on the bitmap given: callers dither
// a copy and keep their picture.
void DitherPicture(CBitmap& picture, COLORREF face);
