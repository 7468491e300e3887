// The drawing primitives of parts and views. They draw on the drawing
// context's current device context (drawing_context.h), in its logical
// units, and do nothing when it holds none. Rectangles are left, top,
// right, bottom with right and bottom exclusive.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/bitmap.h"
#include "graphics/dc.h"
#include "graphics/drawing_context.h"
#include "platform/geometry.h"

// The second colour of DrawRectOutline that means "the same colour".
constexpr COLORREF kSameColour = 123456789;
// The style of DrawRectOutline that means a solid band.
constexpr int kSolidOutline = 255;

// The reference colours: 0 green (areas a faded picture turns white),
// 1 white, 2 black, 3 light grey; 4 to 7 yellow. CLR_INVALID beyond.
COLORREF GetPaletteColour(int n);

void EraseRect(const CRect& rect);
void FillRectColour(const CRect& rect, COLORREF colour);
// With a null brush the background brush; falls back to the text context
// when there is no current one.
void FillRectBrush(const CRect& rect, const CBrush* brush);

// A line in the colour, pen style and width. While the view draws zoomed
// (zoomFlag set, not printing) the line is drawn thick: solid, one device
// pixel right and down, a horizontal or vertical line one unit shorter at
// its end. Equal end points set one pixel.
void DrawLine(int x1, int y1, int x2, int y2, COLORREF colour, int penStyle, int width);
void DrawBlackLine(int x1, int y1, int x2, int y2);
// Dashes with the context's selected pen: 6 units long with 6 apart for
// mode 1, otherwise 1 (45 degree lines) or 2 units.
void DrawDottedLine(int x1, int y1, int x2, int y2, int ignored, int mode);
// A frame around the rectangle of corners p1 (top left) and p2 (bottom
// right): bands of the width outside it (solid for style 255, else the
// hatch of that index) when wider than 1; dashed sides for style 1 or 2;
// otherwise lines, the bottom and right sides in colour2 (kSameColour:
// colour).
void DrawRectOutline(CPoint p1, CPoint p2, COLORREF colour, int style, int width, COLORREF colour2);
// A one-unit frame with the brush, the gaps of a hatch in the background
// colour; a null brush is a white downward-diagonal hatch.
void FrameRectHatched(const CRect& rect, const CBrush* brush, COLORREF background);
// Inverting (rubber-band) lines: drawing the same line twice restores the
// picture. Mode non-zero draws it dashed (see DrawDottedLine).
void DrawXorLine(int x1, int y1, int x2, int y2, int mode);
void DrawXorRect(CPoint p1, CPoint p2, int mode);
// A white disc with an outline, of radius sqrt(2 * area) about the centre.
// A negative (or not-a-number) area draws nothing.
void DrawCircle(CPoint centre, double area, int ignored, int penWidth, COLORREF colour);
// Fills the polygon with the brush (alternate rule); with keepPen the
// selected pen outlines it, otherwise there is no outline.
void FillPolygon(const CPoint* points, uint16_t count, const CBrush& brush, bool keepPen);

// Text of the part labels (see the notes in primitives.cpp). Flags bit 0:
// word-wrapped into the rectangle (each line centred with a centred
// alignment) and clipped to it; bit 1: never squeeze the characters.
// With allowance -1 the text is drawn and 1 answered; with any other
// allowance nothing is drawn and the answer tells whether the text fits in
// the rectangle's width plus the allowance. Answers 1 without a text
// context.
int DrawTextString(std::string_view text, const CRect& rect, int x, int y, uint32_t alignment, const CFont* font,
                   uint32_t flags, COLORREF colour, int allowance, int transparent);
// Extent of the text in the label font.
CSize MeasureText(std::string_view text);
// One-unit solid line in light grey (light) or black.
void DrawPaletteLine(int x1, int y1, int x2, int y2, bool light);

// Copies the bitmap's top-left corner, at the rectangle's size, to the
// rectangle (on the text context, or the current one). Palettes are carried
// along only; nothing is realised on a true-colour device.
void DrawBitmapWithPalette(const CBitmap& bitmap, const CRect& rect, const CPalette* palette);
// The bitmap's pixel; 0 for an empty bitmap, CLR_INVALID outside it.
COLORREF GetBitmapPixel(const CBitmap& bitmap, int x, int y);
int GetScreenColourDepth();

// Buffered drawing: until EndBufferedDraw, drawing goes to an off-screen
// bitmap of the rectangle's size, filled with the background, in
// coordinates relative to the rectangle's top-left; then it is copied back
// (whole, or all but a one-pixel border). Buffered drawing does not nest:
// a second BeginBufferedDraw before the end, or an end without a begin, is
// refused (false, nothing changed). Raises CResourceException, leaving the
// context, when the bitmap cannot be made.
bool BeginBufferedDraw(const CRect& rect);
bool EndBufferedDraw(const CRect& rect, bool whole);
