/*
 * Draws lines, outlines, fills, text and bitmaps on the device contexts held by the shared
 * DrawingContext, which is looked up anew in each call. Shapes go to currentDC and text to textDC;
 * FillRectBrush and DrawBitmapWithPalette can use either. Selected pens, brushes and fonts are put
 * back before returning, so calls can be nested inside other drawing. BeginBufferedDraw swaps
 * currentDC for an off-screen context, so shapes drawn before EndBufferedDraw land in the buffer
 * and are copied out in one go.
 */
#include "graphics/primitives.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

DrawingContext& Ctx() { return GetDrawingContext(); }

// Tells whether v has gone beyond end in the direction of step. A step of 0 never passes, so on a
// horizontal or vertical line the moving axis alone ends the loop.
bool Passes(int64_t v, int64_t end, int64_t step) { return step > 0 ? v > end : (step < 0 ? v < end : false); }

// The pen of the inverting lines: one unit, solid, black; drawn with the
// not-xor pixel operation it inverts what it covers.
constexpr CPen kXorPen{PS_SOLID, 1, kBlack};

// Moves the viewport origin by the same amount on both axes for a scope. The destructor sets the
// saved origin outright, so other origin changes made inside the scope are undone too; the context
// must outlive the object.
class ViewportShift {
public:
    ViewportShift(CDC* dc, int by) : dc_(dc), saved_(dc->GetViewportOrg()) {
        if (by) dc_->OffsetViewportOrg(by, by);
    }
    ~ViewportShift() { dc_->SetViewportOrg(saved_.x, saved_.y); }
    ViewportShift(const ViewportShift&) = delete;
    ViewportShift& operator=(const ViewportShift&) = delete;

private:
    CDC* dc_;
    CPoint saved_;
};

}  // namespace

// An index outside 0 to 7 gives CLR_INVALID.
COLORREF GetPaletteColour(int n) {
    static const COLORREF kColours[8] = {RGB(0, 255, 0),   RGB(255, 255, 255), RGB(0, 0, 0),     RGB(192, 192, 192),
                                         RGB(255, 255, 0), RGB(255, 255, 0),   RGB(255, 255, 0), RGB(255, 255, 0)};
    return n >= 0 && n < 8 ? kColours[n] : CLR_INVALID;
}

void EraseRect(const CRect& rect) {
    if (CDC* dc = Ctx().currentDC) dc->FillRect(rect, Ctx().backgroundBrush);
}

void FillRectColour(const CRect& rect, COLORREF colour) {
    if (CDC* dc = Ctx().currentDC) dc->FillRect(rect, CBrush::MakeSolid(colour));
}

// Unlike EraseRect, this falls back to textDC when there is no currentDC. A null brush means the
// background brush.
void FillRectBrush(const CRect& rect, const CBrush* brush) {
    CDC* dc = Ctx().currentDC ? Ctx().currentDC : Ctx().textDC;
    if (dc) dc->FillRect(rect, brush ? *brush : Ctx().backgroundBrush);
}

void DrawLine(int x1, int y1, int x2, int y2, COLORREF colour, int penStyle, int width) {
    DrawingContext& c = Ctx();
    CDC* dc = c.currentDC;
    if (!dc) return;
    // The double-size treatment is for the screen: the line is shifted by zoomFlag pixels and its
    // pen made solid, because DrawDottedLine then makes the dashes itself.
    const bool thick = c.zoomEffectsEnabled && c.zoomFlag && !dc->IsPrinting();
    const CPen old = dc->SelectPen(CPen(thick ? PS_SOLID : penStyle, width, colour));
    {
        ViewportShift shift(dc, thick ? c.zoomFlag : 0);
        if (thick) {
            // Zoomed horizontal and vertical lines lose one unit at their second end; slanted ones
            // keep their length. A zoomed line from (5, 10) to (5, 11) shrinks to equal ends and
            // is set as a single pixel below.
            if (x1 == x2) y2 -= 1;
            else if (y1 == y2) x2 -= 1;
        }
        if (x1 == x2 && y1 == y2) {
            dc->SetPixel(x1, y1, colour);
        } else {
            // In opaque mode the gaps of a styled pen are painted white instead of showing what
            // lies beneath.
            const int oldMode = dc->SetBkMode(OPAQUE);
            const COLORREF oldBk = dc->SetBkColor(kWhite);
            if (thick && penStyle != PS_SOLID) {
                DrawDottedLine(x1, y1, x2, y2, 0, 1);
            } else {
                dc->MoveTo(x1, y1);
                dc->LineTo(x2, y2);
            }
            dc->SetBkColor(oldBk);
            dc->SetBkMode(oldMode);
        }
    }
    dc->SelectPen(old);
}

void DrawBlackLine(int x1, int y1, int x2, int y2) { DrawLine(x1, y1, x2, y2, kBlack, PS_SOLID, 1); }

// Draws dashes and gaps of g units with the pen and pixel operation already selected. In mode 1, g
// is 6: a line from (0, 0) to (20, 0) gets dashes 0 to 6 and 12 to 18, and the next start, 24, is
// past the end. In other modes g is 1 on exact diagonals and 2 elsewhere.
void DrawDottedLine(int x1, int y1, int x2, int y2, int ignored, int mode) {
    (void)ignored;
    CDC* dc = Ctx().currentDC;
    if (!dc) return;
    // 64-bit arithmetic keeps differences and steps from overflowing for ends near the limits of
    // int.
    const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
    const int64_t g = mode == 1 ? 6 : (std::llabs(dx) == std::llabs(dy) ? 1 : 2);
    const int64_t sx = dx > 0 ? g : (dx < 0 ? -g : 0);
    const int64_t sy = dy > 0 ? g : (dy < 0 ? -g : 0);
    if (!sx && !sy) return;
    int64_t x = x1, y = y1;
    // Skip the whole dash periods that lie before the visible area, and stop
    // once the dashes have left it, so that long lines cost what shows.
    const CRect box = dc->GetClipBox();
    const int64_t margin = g + 2;
    // Counts whole periods of dash plus gap, so skipping them keeps the pattern in phase. With v =
    // 0, s = 6, lo = 1000 and margin 8 it gives 992 / 12 = 82, and the dashes start at 984.
    auto periodsBefore = [&](int64_t v, int64_t s, int64_t lo, int64_t hi) -> int64_t {
        if (s > 0 && v < lo - margin) return (lo - margin - v) / (2 * s);
        if (s < 0 && v >= hi + margin) return (v - hi - margin) / (-2 * s);
        return 0;
    };
    auto beyond = [&](int64_t v, int64_t s, int64_t lo, int64_t hi) {
        return (s > 0 && v >= hi + margin) || (s < 0 && v < lo - margin);
    };
    // A dash shows only once both axes have reached the box, so the larger skip applies. Both
    // coordinates move by the same k, which keeps the dashes where they would have been without
    // skipping.
    int64_t k = 0;
    if (sx) k = std::max(k, periodsBefore(x, sx, box.left, box.right));
    if (sy) k = std::max(k, periodsBefore(y, sy, box.top, box.bottom));
    x += 2 * k * sx;
    y += 2 * k * sy;
    while (!Passes(x, x2, sx) && !Passes(y, y2, sy)) {
        if (beyond(x, sx, box.left, box.right) || beyond(y, sy, box.top, box.bottom)) break;
        int64_t ex = x + sx, ey = y + sy;
        bool last = false;
        // A dash that would overrun on either axis is drawn to the exact end point instead and
        // ends the line.
        if (Passes(ex, x2, sx) || Passes(ey, y2, sy)) {
            ex = x2;
            ey = y2;
            last = true;
        }
        dc->MoveTo(static_cast<int>(x), static_cast<int>(y));
        dc->LineTo(static_cast<int>(ex), static_cast<int>(ey));
        if (last) break;
        x = ex + sx;
        y = ey + sy;
    }
}

// Has three ways to draw: filled bands for a width above 1, hand-made dashes for styles 1 and 2,
// and otherwise four pen lines. The bands use colour alone, and the dashes use the pen already
// selected, not the colour arguments.
void DrawRectOutline(CPoint p1, CPoint p2, COLORREF colour, int style, int width, COLORREF colour2) {
    DrawingContext& c = Ctx();
    if (width > 1) {
        const CBrush brush = style == kSolidOutline ? CBrush::MakeSolid(colour) : CBrush::MakeHatch(style, colour);
        const int w = width;
        // The bands lie outside the rectangle and turn around it, so that each corner is covered
        // once without overlap. With p1 (10, 10), p2 (50, 30) and width 3, the left band spans x 7
        // to 10 and y 10 to 33, taking in the bottom left corner.
        const CRect bands[4] = {
            CRect(p1.x - w, p1.y, p1.x, p2.y + w),      // left
            CRect(p1.x, p2.y, p2.x + w, p2.y + w),      // bottom
            CRect(p2.x, p1.y - w, p2.x + w, p2.y),      // right
            CRect(p1.x - w, p1.y - w, p2.x, p1.y),      // top
        };
        for (const CRect& band : bands) FillRectBrush(band, &brush);
        return;
    }
    if (style == 1 || style == 2) {
        CDC* dc = c.currentDC;
        if (!dc) return;
        ViewportShift shift(dc, c.zoomFlag);
        DrawDottedLine(p1.x, p1.y, p1.x, p2.y, 0, style);
        DrawDottedLine(p1.x, p2.y, p2.x, p2.y, 0, style);
        DrawDottedLine(p2.x, p2.y, p2.x, p1.y, 0, style);
        DrawDottedLine(p2.x, p1.y, p1.x, p1.y, 0, style);
        return;
    }
    // Left and top use colour, bottom and right the second one, which allows a raised or sunken
    // look.
    const COLORREF second = colour2 == kSameColour ? colour : colour2;
    DrawLine(p1.x, p1.y, p1.x, p2.y, colour, style, 1);
    DrawLine(p1.x, p2.y, p2.x, p2.y, second, style, 1);
    DrawLine(p2.x, p1.y, p2.x, p2.y + 1, second, style, 1);
    // While zoomed, DrawLine takes one unit off the second x; adding zoomFlag makes up for it.
    // With p1.x = 10 and zoomFlag 1, 11 is passed and the line still runs to 10.
    DrawLine(p2.x, p1.y, p1.x + c.zoomFlag, p1.y, colour, style, 1);
}

// The background colour shows between the hatch lines. A null brush selects the white diagonal
// hatch.
void FrameRectHatched(const CRect& rect, const CBrush* brush, COLORREF background) {
    CDC* dc = Ctx().currentDC;
    if (!dc) return;
    static constexpr CBrush kSelectionHatch = CBrush::MakeHatch(HS_FDIAGONAL, kWhite);
    const COLORREF old = dc->SetBkColor(background);
    dc->FrameRect(rect, brush ? *brush : kSelectionHatch);
    dc->SetBkColor(old);
}

// Inverting twice restores the pixels, so a line is erased by drawing it again with the same ends,
// mode and zoom. Mode 0 is a solid line; other values are passed to DrawDottedLine.
void DrawXorLine(int x1, int y1, int x2, int y2, int mode) {
    DrawingContext& c = Ctx();
    CDC* dc = c.currentDC;
    if (!dc) return;
    ViewportShift shift(dc, c.zoomFlag);
    const CPen oldPen = dc->SelectPen(kXorPen);
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    if (mode) {
        DrawDottedLine(x1, y1, x2, y2, 0, mode);
    } else {
        dc->MoveTo(x1, y1);
        dc->LineTo(x2, y2);
    }
    dc->SetROP2(oldRop);
    dc->SelectPen(oldPen);
}

// The sides run head to tail, so each corner is the start of exactly one of them; where a line
// omits its end point, no corner is inverted twice and so left unchanged.
void DrawXorRect(CPoint p1, CPoint p2, int mode) {
    DrawXorLine(p1.x, p1.y, p1.x, p2.y, mode);
    DrawXorLine(p1.x, p2.y, p2.x, p2.y, mode);
    DrawXorLine(p2.x, p2.y, p2.x, p1.y, mode);
    DrawXorLine(p2.x, p1.y, p1.x, p1.y, mode);
}

// The radius is the square root of twice the area, cut to a whole number: area 50 gives 10, so the
// circle spans centre - 10 to centre + 10. The disc is filled white. The comparison below also
// turns away NaN.
void DrawCircle(CPoint centre, double area, int ignored, int penWidth, COLORREF colour) {
    (void)ignored;
    CDC* dc = Ctx().currentDC;
    // A negative area has no circle (its doubled value read as unsigned
    // would give a huge one).
    if (!dc || !(area >= 0)) return;
    // The cap keeps the cast to uint32_t in range and limits the radius to 65535.
    const double doubled = std::min(2.0 * area, 4294967295.0);
    const int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(static_cast<uint32_t>(doubled))));
    const CBrush oldBrush = dc->SelectBrush(CBrush::MakeSolid(kWhite));
    const CPen oldPen = dc->SelectPen(CPen(PS_SOLID, penWidth, colour));
    dc->Ellipse(CRect(static_cast<int>(centre.x - r), static_cast<int>(centre.y - r), static_cast<int>(centre.x + r),
                      static_cast<int>(centre.y + r)));
    dc->SelectPen(oldPen);
    dc->SelectBrush(oldBrush);
}

void FillPolygon(const CPoint* points, uint16_t count, const CBrush& brush, bool keepPen) {
    CDC* dc = Ctx().currentDC;
    if (!dc || !points) return;
    // With ALTERNATE, parts that the outline encloses an even number of times stay unfilled.
    const int oldMode = dc->SetPolyFillMode(ALTERNATE);
    const CBrush oldBrush = dc->SelectBrush(brush);
    // With keepPen the outline is drawn with the selected pen, and GetPen merely supplies the
    // value for the restore below; otherwise a null pen leaves the outline out.
    const CPen oldPen = keepPen ? dc->GetPen() : dc->SelectPen(CPen(PS_NULL, 0, kBlack));
    dc->Polygon(points, count);
    dc->SelectPen(oldPen);
    dc->SelectBrush(oldBrush);
    dc->SetPolyFillMode(oldMode);
}

// Label text. Without word-wrapping the text is placed by the alignment at
// (x, y), the rectangle being its background; a text wider than the
// rectangle is squeezed by one unit of character spacing, and the first or
// last character's overhang moves it so that its ink starts where the
// alignment says.
int DrawTextString(std::string_view text, const CRect& rect, int x, int y, uint32_t alignment, const CFont* font,
                   uint32_t flags, COLORREF colour, int allowance, int transparent) {
    // Answers 0 only when asked to measure and the text is too wide; drawing, or having no text
    // context, gives 1. Font, background mode and character spacing are put back at the end, but
    // text colour, background colour and alignment stay as set here.
    DrawingContext& c = Ctx();
    CDC* dc = c.textDC;
    if (!dc) return 1;
    const bool printing = c.printing;
    // Printed text sits one unit lower and uses the print font, unless the caller brought a font
    // of its own.
    if (printing) {
        y += 1;
        if (!font && c.printFontCreated) font = &c.printFont;
    }
    if (!font) font = GetLabelFont();
    const CFont* oldFont = dc->SelectFont(font);
    dc->SetBkColor(transparent == 0 ? kWhite : RGB(1, 0, 0));
    // A transparent label leaves what is behind its characters.
    const int oldMode = dc->SetBkMode(transparent == 0 ? OPAQUE : TRANSPARENT);
    dc->SetTextColor(colour);
    int result = 1;
    // Bit 1 of flags wraps the text inside the rectangle. It ignores x, y and allowance, draws
    // even when a measurement was asked for, and treats right alignment as left.
    if (flags & 1) {
        CRect r = rect;
        const uint32_t centred = (alignment & 6) == TA_CENTER ? DT_CENTER : DT_LEFT;
        dc->DrawText(text, r, DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL | centred);
        dc->SetBkMode(oldMode);
        dc->SelectFont(oldFont);
        return 1;
    }
    dc->SetTextAlign(alignment);
    const int oldExtra = dc->GetTextCharacterExtra();
    bool squeezed = false;
    // Printed text may run over by a hundredth of the width plus 4 before it counts as too wide: 9
    // units for a width of 500.
    const int64_t printSlack = printing ? rect.Width() / 100 + 4 : 0;
    {
        int firstA = 0, lastC = 0;
        dc->GetOuterBearings(text, &firstA, &lastC);
        const int a = -firstA, cc = -lastC;
        if (!(flags & 2)) {
            const CTextMetrics tm = dc->GetTextMetrics();
            const int64_t length = g_utf8_strlen(ValidUtf8(text).c_str(), -1);
            // The widest character times the count is an upper estimate, so the real extent is
            // measured only when that reaches the width: 10 characters of at most 12 units cannot
            // fill 150. Bit 2 of flags turns squeezing off.
            if (int64_t{tm.maxCharWidth} * length >= rect.Width()) {
                const CSize extent = dc->GetTextExtent(text);
                if (extent.cx >= rect.Width() + printSlack) {
                    squeezed = true;
                    dc->SetTextCharacterExtra(oldExtra - 1);
                }
            }
        }
        // Left and right alignment move by one unit at most, whatever the overhang, while centred
        // text moves by the difference: a = 2 and cc = 1 shift it right by 1.
        switch (alignment & 6) {
        case TA_LEFT:
            if (int(squeezed) + a != 0) x += 1;
            break;
        case TA_RIGHT:
            if (int(squeezed) + cc != 0) x -= 1;
            break;
        case TA_CENTER: x += a - cc; break;
        default: break;
        }
    }
    // An allowance of -1 draws; other values only measure, with the squeeze still in effect. On
    // screen, width 100 and allowance 5 accept an extent of 104 and refuse 105.
    if (allowance == -1) {
        dc->ExtTextOut(x, y, transparent == 0 ? uint32_t{ETO_OPAQUE} : uint32_t{0}, &rect, text);
    } else {
        const CSize extent = dc->GetTextExtent(text);
        result = extent.cx >= int64_t{rect.Width()} + allowance + printSlack ? 0 : 1;
    }
    if (squeezed) dc->SetTextCharacterExtra(oldExtra);
    dc->SetBkMode(oldMode);
    dc->SelectFont(oldFont);
    return result;
}

// Works outside a drawing scope too, on a scratch context, and gives the font back to a borrowed
// one.
CSize MeasureText(std::string_view text) {
    CDC scratch;
    CDC* dc = Ctx().textDC ? Ctx().textDC : &scratch;
    const CFont* old = dc->SelectFont(GetLabelFont());
    const CSize extent = dc->GetTextExtent(text);
    dc->SelectFont(old);
    return extent;
}

void DrawPaletteLine(int x1, int y1, int x2, int y2, bool light) {
    DrawLine(x1, y1, x2, y2, GetPaletteColour(light ? 3 : 2), PS_SOLID, 1);
}

// Copies pixels one to one from the bitmap's top left corner; the rectangle sets the position and
// the size copied and does not scale. While printing with a text context nothing is drawn. The
// palette has no effect.
void DrawBitmapWithPalette(const CBitmap& bitmap, const CRect& rect, const CPalette* palette) {
    (void)palette;
    DrawingContext& c = Ctx();
    if (c.printing && c.textDC) return;
    CDC* dc = c.textDC ? c.textDC : c.currentDC;
    if (!dc || bitmap.IsNull()) return;
    CDC source(const_cast<CBitmap*>(&bitmap));
    dc->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &source, 0, 0, SRCCOPY);
}

// A null bitmap answers 0, which cannot be told from a black pixel.
COLORREF GetBitmapPixel(const CBitmap& bitmap, int x, int y) {
    if (bitmap.IsNull()) return 0;
    return bitmap.GetPixel(x, y);
}

int GetScreenColourDepth() {
    // Probed once, on a 1 x 1 bitmap, and kept for the run.
    static const int depth = [] {
        CBitmap probe;
        probe.Create(1, 1);
        CDC dc(&probe);
        return dc.GetDeviceCaps(BITSPIXEL) * dc.GetDeviceCaps(PLANES);
    }();
    return depth;
}

// Answers false, with nothing redirected, when there is no context, a buffer is already active or
// the rectangle is empty; EndBufferedDraw should follow only a true answer. The buffer starts at
// (0, 0), so drawing meant for the rectangle's top left corner goes there. textDC is not
// redirected.
bool BeginBufferedDraw(const CRect& rect) {
    DrawingContext& c = Ctx();
    if (!c.currentDC) return false;
    if (c.bufferActive) {
        DrawingDiagnostic("nested BeginBufferedDraw refused");
        return false;
    }
    const int64_t width = int64_t{rect.right} - rect.left, height = int64_t{rect.bottom} - rect.top;
    if (width <= 0 || height <= 0) return false;
    auto bitmap = std::make_unique<CBitmap>();
    if (width > CBitmap::kMaxDimension || height > CBitmap::kMaxDimension ||
        !bitmap->Create(static_cast<int>(width), static_cast<int>(height))) {
        // Failure tears down the whole drawing context before raising, whatever its depth, so
        // enclosing scopes find it already left.
        EndDrawing(true);
        throw CResourceException("no bitmap for buffered drawing");
    }
    // A fresh context each time: drawing code may have changed the last
    // one's mapping or clip.
    c.bufferDC = std::make_unique<CDC>();
    c.bufferDC->SelectBitmap(bitmap.get());
    c.bufferDC->FillRect(CRect(0, 0, bitmap->Width(), bitmap->Height()), c.backgroundBrush);
    // Moving the pointer leaves the bitmap at its address, so it stays the one selected in
    // bufferDC.
    c.bufferBitmap = std::move(bitmap);
    c.bufferSavedDC = c.currentDC;
    c.currentDC = c.bufferDC.get();
    c.bufferActive = true;
    return true;
}

// Ends the buffer even when there is nowhere left to copy it. The rectangle should be the one
// given to BeginBufferedDraw, since it sets both the position and the size of the copy. Without
// whole, a border of one unit is left out: 100 x 50 copies 98 x 48 from (1, 1), sparing a frame
// already on the target.
bool EndBufferedDraw(const CRect& rect, bool whole) {
    DrawingContext& c = Ctx();
    if (!c.bufferActive) {
        DrawingDiagnostic("EndBufferedDraw without BeginBufferedDraw ignored");
        return false;
    }
    CDC* target = c.bufferSavedDC;
    // currentDC is put back only if it is still the buffer; a context that has since taken its
    // place is kept.
    if (c.currentDC == c.bufferDC.get()) {
        c.currentDC = target;
    } else if (!target) {
        // The context it replaced was given back meanwhile (an inner scope
        // on the window): copy to what is current now.
        target = c.currentDC;
    }
    if (target) {
        const int w = rect.Width(), h = rect.Height();
        if (whole) target->BitBlt(rect.left, rect.top, w, h, c.bufferDC.get(), 0, 0, SRCCOPY);
        else target->BitBlt(rect.left + 1, rect.top + 1, w - 2, h - 2, c.bufferDC.get(), 1, 1, SRCCOPY);
    }
    // The bitmap is deselected before it is destroyed, so that bufferDC, which lives on, does not
    // refer to a dead surface.
    c.bufferDC->SelectBitmap(nullptr);
    c.bufferBitmap.reset();
    c.bufferSavedDC = nullptr;
    c.bufferActive = false;
    return true;
}
