/*
 * Draws lines, shapes and block copies into the selected bitmap, writing its pixel words directly.
 * Logical coordinates pass through LPtoDP to device pixels, and DeviceClip limits the work to the
 * bitmap and the clip rectangle. Thin lines are stepped pixel by pixel, while wide strokes and
 * filled shapes are first rendered by Cairo into a Coverage mask that decides which pixels to set.
 * Colours then go through the raster operation where one applies, in black or white form on a
 * monochrome bitmap. A bitmap must be selected before drawing, and each drawing routine marks it
 * dirty once its pixels are written.
 */
#include "graphics/dc.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "graphics/raster.h"

using raster::ClampToInt32;
using raster::Intersect;
using raster::MulDivRound;

namespace {

// Device coordinates handed to Cairo stay well inside its fixed-point range.
constexpr double kCairoLimit = double(1 << 22);

// Lengths in device pixels, alternately drawn and left out, beginning with a drawn run. Null runs
// mean an unbroken line.
struct DashPattern {
    const int* runs;
    int count;
};

// The tables are static because the returned pattern only points at them. A style not listed here,
// the solid one included, gives the unbroken pattern.
DashPattern PatternOf(int style) {
    static const int dash[] = {18, 6};
    static const int dot[] = {3, 3};
    static const int dashDot[] = {9, 6, 3, 6};
    static const int dashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH: return {dash, 2};
    case PS_DOT: return {dot, 2};
    case PS_DASHDOT: return {dashDot, 4};
    case PS_DASHDOTDOT: return {dashDotDot, 6};
    default: return {nullptr, 0};
    }
}

// Whether step i of a styled line is drawn in the pen colour.
bool DashOn(const DashPattern& pattern, int64_t i) {
    // The step is reduced to one period and the runs are then counted off; even-numbered runs are
    // drawn. With {18, 6}, step 44 becomes 20, passes the first run with 2 left over, and falls in
    // the second, a gap.
    if (!pattern.runs) return true;
    int period = 0;
    for (int k = 0; k < pattern.count; ++k) period += pattern.runs[k];
    int64_t pos = i % period;
    for (int k = 0; k < pattern.count; ++k) {
        if (pos < pattern.runs[k]) return (k % 2) == 0;
        pos -= pattern.runs[k];
    }
    return true;
}

// The pixels of a line one device pixel wide, from a towards b, b itself
// only with includeLast. Each step along the major axis sets one pixel, the
// minor coordinate rounded to nearest; only steps whose major coordinate
// lies in `bounds` are visited, so far-off lines cost nothing.
template <class Plot>
void WalkLine(CPoint a, CPoint b, bool includeLast, const CRect& bounds, Plot&& plot) {
    // Differences are taken in 64 bits, since two 32-bit coordinates can lie further apart than an
    // int can hold.
    const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    const int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const bool xMajor = adx >= ady;
    const int64_t major = xMajor ? adx : ady;
    const int64_t minorLen = xMajor ? ady : adx;
    // Without the last point, a line whose ends coincide has no steps and sets no pixel.
    const int64_t steps = major + (includeLast ? 1 : 0);
    if (steps <= 0) return;
    // Range of steps inside the bounds along the major axis.
    const int64_t start = xMajor ? a.x : a.y;
    const int64_t dir = xMajor ? sx : sy;
    const int64_t lo = xMajor ? bounds.left : bounds.top;
    const int64_t hi = (xMajor ? bounds.right : bounds.bottom) - 1;
    if (hi < lo) return;
    int64_t first, last;
    // Turns the bounds into step numbers counted from a. Going right from -100 with bounds 0 to
    // 49, the steps are 100 to 149; going left from 60, they are 11 to 60. The numbers stay
    // relative to a, so a dash pattern does not shift when the line is clipped.
    if (dir > 0) {
        first = lo - start;
        last = hi - start;
    } else {
        first = start - hi;
        last = start - lo;
    }
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, steps - 1);
    for (int64_t i = first; i <= last; ++i) {
        // Adding major before dividing by twice major rounds to nearest, halves away from a. From
        // (0, 0) to (4, 2), steps 0 to 3 give offsets 0, 1, 1 and 2.
        const int64_t minorOff = major == 0 ? 0 : (2 * i * minorLen + major) / (2 * major);
        int64_t x, y;
        if (xMajor) {
            x = a.x + sx * i;
            y = a.y + sy * minorOff;
        } else {
            y = a.y + sy * i;
            x = a.x + sx * minorOff;
        }
        // The step range limits only the major axis, so the minor coordinate still has to be
        // tested. Callers rely on this to index pixels without a check of their own.
        if (x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom) {
            plot(static_cast<int>(x), static_cast<int>(y), i);
        }
    }
}

// A coverage mask over a device box, filled by Cairo without anti-aliasing.
class Coverage {
public:
    // An empty box or a failed surface leaves cr_ null, which ok() reports; callers test that
    // before drawing.
    explicit Coverage(const CRect& box) : box_(box) {
        if (box.IsRectEmpty()) return;
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_A8, box.Width(), box.Height());
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface_);
            surface_ = nullptr;
            return;
        }
        cr_ = cairo_create(surface_);
        // Without anti-aliasing a pixel is either covered or not, so At can simply test for a byte
        // other than zero.
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
        // Lets callers draw in device coordinates although the mask holds only the box.
        cairo_translate(cr_, -box.left, -box.top);
    }
    ~Coverage() {
        if (cr_) cairo_destroy(cr_);
        if (surface_) cairo_surface_destroy(surface_);
    }
    Coverage(const Coverage&) = delete;
    Coverage& operator=(const Coverage&) = delete;

    cairo_t* cr() const { return cr_; }
    bool ok() const { return cr_ != nullptr; }
    // Reads the mask after drawing.
    void Finish() {
        if (!cr_) return;
        cairo_surface_flush(surface_);
        data_ = cairo_image_surface_get_data(surface_);
        stride_ = cairo_image_surface_get_stride(surface_);
    }
    // Answers false until Finish has run. The point must lie inside the box, as it is not checked
    // here.
    bool At(int x, int y) const {
        return data_ && data_[size_t(y - box_.top) * size_t(stride_) + size_t(x - box_.left)] != 0;
    }

private:
    CRect box_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    unsigned char* data_ = nullptr;
    int stride_ = 0;
};

double ClampCairo(double v) { return std::clamp(v, -kCairoLimit, kCairoLimit); }

// Cuts the segment to the box (Liang-Barsky); false when nothing is left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top, double right, double bottom) {
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side: it is either wholly outside or not limited by
        // it.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
    }
    // The new start is held aside because the new end must still be worked out from the old one.
    const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = nx0;
    y0 = ny0;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Target and attributes

CBitmap* CDC::SelectBitmap(CBitmap* bitmap) {
    // Only the pointer is kept, so the bitmap must outlive its selection. The old one is returned
    // so that the caller can select it again.
    CBitmap* old = bitmap_;
    bitmap_ = bitmap;
    return old;
}

int CDC::GetDeviceCaps(int index) const {
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return dotsPerInch_;
    case BITSPIXEL: return bitmap_ && bitmap_->IsMonochrome() ? 1 : 32;
    case PLANES: return 1;
    case RASTERCAPS: return 0;  // true colour: no palette
    // A device size that has been set takes precedence; otherwise the selected bitmap stands for
    // the device, and without one the answer is 0.
    case HORZRES: return deviceSize_.cx > 0 ? deviceSize_.cx : bitmap_ ? bitmap_->Width() : 0;
    case VERTRES: return deviceSize_.cy > 0 ? deviceSize_.cy : bitmap_ ? bitmap_->Height() : 0;
    default: return 0;
    }
}

// Only the three colour bytes are kept. Like the other setters here, it returns the previous value
// for restoring later.
COLORREF CDC::SetBkColor(COLORREF c) { return std::exchange(bkColour_, c & 0xFFFFFF); }
int CDC::SetBkMode(int mode) {
    // An unknown mode returns 0 and changes nothing; the raster operation and polygon fill setters
    // refuse in the same way.
    if (mode != OPAQUE && mode != TRANSPARENT) return 0;
    return std::exchange(bkMode_, mode);
}
COLORREF CDC::SetTextColor(COLORREF c) { return std::exchange(textColour_, c & 0xFFFFFF); }
int CDC::SetROP2(int mode) {
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    return std::exchange(rop2_, mode);
}
int CDC::SetPolyFillMode(int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return std::exchange(polyFillMode_, mode);
}
uint32_t CDC::SetTextAlign(uint32_t align) { return std::exchange(textAlign_, align); }
int CDC::SetTextCharacterExtra(int extra) { return std::exchange(charExtra_, std::clamp(extra, -1000, 1000)); }
CPen CDC::SelectPen(const CPen& pen) { return std::exchange(pen_, pen); }
CBrush CDC::SelectBrush(const CBrush& brush) { return std::exchange(brush_, brush); }
// Keeps a pointer, unlike pens and brushes, which are held by value; the font must stay alive
// while it is selected.
const CFont* CDC::SelectFont(const CFont* font) { return std::exchange(font_, font); }

// ---------------------------------------------------------------------------
// Mapping

int CDC::SetMapMode(int mode) {
    const int old = mapMode_;
    struct Fixed {
        int mode;
        int unitsPerInch;
    };
    static const Fixed kFixed[] = {{MM_LOMETRIC, 254}, {MM_HIMETRIC, 2540}, {MM_LOENGLISH, 100},
                                   {MM_HIENGLISH, 1000}, {MM_TWIPS, 1440}};
    switch (mode) {
    case MM_TEXT:
        windowExt_ = {1, 1};
        viewportExt_ = {1, 1};
        break;
    case MM_ISOTROPIC:
    // Both scalable modes start from the extents already in force; the isotropic one then evens
    // them out below.
    case MM_ANISOTROPIC: break;
    default: {
        const Fixed* f = nullptr;
        for (const Fixed& k : kFixed) {
            if (k.mode == mode) f = &k;
        }
        if (!f) return 0;
        windowExt_ = {f->unitsPerInch, f->unitsPerInch};
        // The negative height makes logical y grow upwards while device y grows downwards.
        viewportExt_ = {dotsPerInch_, -dotsPerInch_};
        break;
    }
    }
    mapMode_ = mode;
    if (mode == MM_ISOTROPIC) FixIsotropic();
    return old;
}

CPoint CDC::SetWindowOrg(int x, int y) { return std::exchange(windowOrg_, CPoint(x, y)); }
CPoint CDC::SetViewportOrg(int x, int y) { return std::exchange(viewportOrg_, CPoint(x, y)); }
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    const CPoint old = viewportOrg_;
    // The sum is formed in 64 bits and clamped, so a large offset stops at the limit instead of
    // overflowing.
    viewportOrg_ = CPoint(ClampToInt32(int64_t{old.x} + dx), ClampToInt32(int64_t{old.y} + dy));
    return old;
}

// A zero extent is refused because the mappings divide by it, and outside the two scalable modes
// the extents are fixed. The old extent comes back in either case, so the result does not tell
// whether the change was taken.
CSize CDC::SetWindowExt(int cx, int cy) {
    const CSize old = windowExt_;
    if (cx == 0 || cy == 0) return old;
    if (mapMode_ != MM_ISOTROPIC && mapMode_ != MM_ANISOTROPIC) return old;
    windowExt_ = {cx, cy};
    // The viewport extent has to be fitted again, since the ratio on each axis depends on both
    // extents.
    if (mapMode_ == MM_ISOTROPIC) FixIsotropic();
    return old;
}

CSize CDC::SetViewportExt(int cx, int cy) {
    const CSize old = viewportExt_;
    if (cx == 0 || cy == 0) return old;
    if (mapMode_ != MM_ISOTROPIC && mapMode_ != MM_ANISOTROPIC) return old;
    viewportExt_ = {cx, cy};
    if (mapMode_ == MM_ISOTROPIC) FixIsotropic();
    return old;
}

// Makes both axes scale alike by shrinking the viewport extent of the axis with the larger scale.
// A window of 100 x 100 with a viewport of 200 x 100 scales by 2 and 1, so the viewport becomes
// 100 x 100.
void CDC::FixIsotropic() {
    const double sx = std::fabs(double(viewportExt_.cx) / windowExt_.cx);
    const double sy = std::fabs(double(viewportExt_.cy) / windowExt_.cy);
    if (sx > sy) {
        const int64_t v = MulDivRound(windowExt_.cx, std::abs(int64_t{viewportExt_.cy}), std::abs(int64_t{windowExt_.cy}));
        // The sign of the old extent is put back, so an axis that ran backwards still does.
        viewportExt_.cx = ClampToInt32(viewportExt_.cx < 0 ? -std::llabs(v) : std::llabs(v));
    } else if (sy > sx) {
        const int64_t v = MulDivRound(windowExt_.cy, std::abs(int64_t{viewportExt_.cx}), std::abs(int64_t{windowExt_.cx}));
        viewportExt_.cy = ClampToInt32(viewportExt_.cy < 0 ? -std::llabs(v) : std::llabs(v));
    }
    // Rounding can bring a small extent down to 0, which DPtoLP would then divide by.
    if (viewportExt_.cx == 0) viewportExt_.cx = 1;
    if (viewportExt_.cy == 0) viewportExt_.cy = 1;
}

double CDC::ScaleX() const { return double(viewportExt_.cx) / windowExt_.cx; }
double CDC::ScaleY() const { return double(viewportExt_.cy) / windowExt_.cy; }

// Takes off the window origin, scales by viewport over window extent, then adds the viewport
// origin. The scaled value is clamped before the addition as well as after it, so extreme input
// ends at the device limit.
CPoint CDC::LPtoDP(CPoint p) const {
    const int64_t x = MulDivRound(int64_t{p.x} - windowOrg_.x, viewportExt_.cx, windowExt_.cx);
    const int64_t y = MulDivRound(int64_t{p.y} - windowOrg_.y, viewportExt_.cy, windowExt_.cy);
    return CPoint(raster::ClampDevice(raster::ClampDevice(x) + int64_t{viewportOrg_.x}),
                  raster::ClampDevice(raster::ClampDevice(y) + int64_t{viewportOrg_.y}));
}

// The reverse of LPtoDP with the extents swapped. Both directions round, so where a pixel spans
// several units a round trip need not return the same point.
CPoint CDC::DPtoLP(CPoint p) const {
    const int64_t x = MulDivRound(int64_t{p.x} - viewportOrg_.x, windowExt_.cx, viewportExt_.cx);
    const int64_t y = MulDivRound(int64_t{p.y} - viewportOrg_.y, windowExt_.cy, viewportExt_.cy);
    return CPoint(ClampToInt32(ClampToInt32(x) + int64_t{windowOrg_.x}), ClampToInt32(ClampToInt32(y) + int64_t{windowOrg_.y}));
}

CRect CDC::LPtoDP(const CRect& r) const {
    CRect d(LPtoDP(r.TopLeft()), LPtoDP(r.BottomRight()));
    // A mapping with a negative extent swaps top and bottom or left and right; the corners are put
    // back in order because the callers expect left <= right and top <= bottom.
    d.NormalizeRect();
    return d;
}

CRect CDC::DPtoLP(const CRect& r) const {
    CRect d(DPtoLP(r.TopLeft()), DPtoLP(r.BottomRight()));
    d.NormalizeRect();
    return d;
}

// ---------------------------------------------------------------------------
// Clipping

CRect CDC::DeviceClip() const {
    // With no usable bitmap the area is empty. The drawing routines depend on that to stop before
    // they touch pixels.
    if (!bitmap_ || bitmap_->IsNull()) return CRect();
    const CRect all(0, 0, bitmap_->Width(), bitmap_->Height());
    // The stored clip may reach past the bitmap, so it is cut to it at each use and stays valid
    // when another bitmap is selected.
    return clip_ ? Intersect(all, *clip_) : all;
}

CRect CDC::GetClipBox() const { return DPtoLP(DeviceClip()); }

bool CDC::PtVisible(int x, int y) const { return DeviceClip().PtInRect(LPtoDP(CPoint(x, y))); }

// The rectangle is mapped now and kept in device units, so later changes of the mapping do not
// move the clip. An empty result is still a clip and hides everything, unlike having no clip.
void CDC::IntersectClipRect(const CRect& r) {
    CRect d = LPtoDP(r);
    clip_ = clip_ ? Intersect(*clip_, d) : (d.IsRectEmpty() ? CRect() : d);
}

// Takes device units, so no mapping is applied. Null removes the limit altogether.
void CDC::SelectClipRect(const CRect* deviceRect) {
    if (deviceRect) {
        CRect d = *deviceRect;
        d.NormalizeRect();
        clip_ = d;
    } else {
        clip_.reset();
    }
}

// ---------------------------------------------------------------------------
// Pixels and lines

COLORREF CDC::GetPixel(int x, int y) const {
    const CPoint d = LPtoDP(CPoint(x, y));
    // This also covers a missing bitmap, whose clip area is empty and contains no point.
    if (!DeviceClip().PtInRect(d)) return CLR_INVALID;
    return bitmap_->GetPixel(d.x, d.y);
}

COLORREF CDC::SetPixel(int x, int y, COLORREF colour) {
    const CPoint d = LPtoDP(CPoint(x, y));
    if (!DeviceClip().PtInRect(d)) return CLR_INVALID;
    bitmap_->SetPixel(d.x, d.y, colour);
    // Reads the pixel back, so the result is the colour really stored: on a monochrome bitmap
    // black or white, whatever was asked for.
    return bitmap_->GetPixel(d.x, d.y);
}

CPoint CDC::MoveTo(int x, int y) { return std::exchange(position_, CPoint(x, y)); }

int CDC::PenDeviceWidth(const CPen& pen) const {
    // Width 0 is one device pixel whatever the mapping; wider pens scale,
    // up to a width no drawing needs.
    if (pen.width <= 0) return 1;
    // Only the horizontal scale counts. A width of 20 at 96 pixels to 1440 units gives 1.33, which
    // rounds to 1; the clamp below raises a width that rounds to 0.
    const double w = std::min(pen.width * std::fabs(ScaleX()), 4096.0);
    return static_cast<int>(std::clamp(std::lround(w), 1L, 4096L));
}

// Needs a selected bitmap and a point inside it, and leaves MarkDirty to the caller. The colour is
// made black or white before the raster operation, so both operands are in monochrome form.
void CDC::ApplyPen(int x, int y, uint32_t pixel) {
    uint32_t* row = bitmap_->Row(y);
    if (bitmap_->IsMonochrome()) pixel = MonoPixel(pixel);
    row[x] = raster::Rop2(rop2_, pixel, row[x]);
}

// Draws a line one pixel wide. Gaps in a styled line take the background colour in opaque mode and
// are left alone in transparent mode.
void CDC::PlotCosmeticLine(CPoint a, CPoint b, const CPen& pen, bool includeLast) {
    const CRect clip = DeviceClip();
    if (clip.IsRectEmpty()) return;
    const DashPattern pattern = PatternOf(pen.style);
    const uint32_t on = ColourToPixel(pen.colour);
    const uint32_t off = ColourToPixel(bkColour_);
    const bool fillGaps = bkMode_ == OPAQUE;
    WalkLine(a, b, includeLast, clip, [&](int x, int y, int64_t i) {
        if (DashOn(pattern, i)) {
            ApplyPen(x, y, on);
        } else if (fillGaps) {
            ApplyPen(x, y, off);
        }
    });
    bitmap_->MarkDirty();
}

bool CDC::LineTo(int x, int y) {
    const CPoint from = position_;
    // The current position moves even when nothing is drawn, so a following LineTo continues from
    // here. The result is false only when no bitmap is selected.
    position_ = CPoint(x, y);
    if (!bitmap_ || pen_.style == PS_NULL) return bitmap_ != nullptr;
    const CPoint a = LPtoDP(from), b = LPtoDP(CPoint(x, y));
    const int w = PenDeviceWidth(pen_);
    if (w <= 1) {
        // The end pixel is left to the next segment. In a chain of lines a joint is therefore not
        // plotted twice, which matters with raster operations such as XOR, where a second plot
        // undoes the first.
        PlotCosmeticLine(a, b, pen_, false);
        return true;
    }
    // A wide pen: solid, round ends, the whole stroke set once.
    const CRect clip = DeviceClip();
    double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    // The cut is made a full pen width outside the clip, so the round caps at the cut ends, half a
    // width in radius, stay out of sight. It also keeps far-off ends away from Cairo.
    if (!ClipSegment(x0, y0, x1, y1, clip.left - w, clip.top - w, clip.right + w, clip.bottom + w)) return true;
    CRect box(static_cast<int>(std::floor(std::min(x0, x1))) - w, static_cast<int>(std::floor(std::min(y0, y1))) - w,
              static_cast<int>(std::ceil(std::max(x0, x1))) + w + 1, static_cast<int>(std::ceil(std::max(y0, y1))) + w + 1);
    box = Intersect(box, clip);
    Coverage cov(box);
    // Also the way out when the stroke's box misses the clip, since an empty box makes no mask.
    if (!cov.ok()) return true;
    // Even widths centre on pixel corners, odd widths on pixel centres, so
    // that straight lines cover whole pixels symmetrically.
    const double off = (w % 2) ? 0.5 : 0.0;
    cairo_set_line_width(cov.cr(), w);
    cairo_set_line_cap(cov.cr(), CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cov.cr(), CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cov.cr(), x0 + off, y0 + off);
    cairo_line_to(cov.cr(), x1 + off, y1 + off);
    cairo_stroke(cov.cr());
    cov.Finish();
    const uint32_t pixel = ColourToPixel(pen_.colour);
    for (int py = box.top; py < box.bottom; ++py) {
        for (int px = box.left; px < box.right; ++px) {
            // Each covered pixel is set once from the mask, so a raster operation is not applied
            // twice where the stroke overlaps itself.
            if (cov.At(px, py)) ApplyPen(px, py, pixel);
        }
    }
    bitmap_->MarkDirty();
    return true;
}

// ---------------------------------------------------------------------------
// Areas

void CDC::ApplyBrushPixel(uint32_t* row, int x, int y, const CBrush& brush, bool useRop) {
    uint32_t pixel;
    if (brush.kind == CBrush::Solid) {
        pixel = ColourToPixel(brush.colour);
    } else if (brush.kind == CBrush::Hatched) {
        if (HatchPixel(brush.hatch, x, y)) {
            pixel = ColourToPixel(brush.colour);
        } else if (bkMode_ == OPAQUE) {
            pixel = ColourToPixel(bkColour_);
        } else {
            return;
        }
    } else {
        return;
    }
    if (bitmap_->IsMonochrome()) pixel = MonoPixel(pixel);
    row[x] = useRop ? raster::Rop2(rop2_, pixel, row[x]) : pixel;
}

// Overwrites the pixels without the raster operation, for hatched brushes too, where useRop is
// false.
void CDC::FillRect(const CRect& r, const CBrush& brush) {
    if (!bitmap_ || brush.kind == CBrush::Hollow) return;
    const CRect box = Intersect(LPtoDP(r), DeviceClip());
    if (box.IsRectEmpty()) return;
    if (brush.kind == CBrush::Solid) {
        // One colour for the whole area: the pixel is worked out once (the
        // view's background is filled like this on every repaint).
        uint32_t pixel = ColourToPixel(brush.colour);
        if (bitmap_->IsMonochrome()) pixel = MonoPixel(pixel);
        for (int y = box.top; y < box.bottom; ++y) {
            uint32_t* row = bitmap_->Row(y);
            std::fill(row + box.left, row + box.right, pixel);
        }
    } else {
        for (int y = box.top; y < box.bottom; ++y) {
            uint32_t* row = bitmap_->Row(y);
            for (int x = box.left; x < box.right; ++x) ApplyBrushPixel(row, x, y, brush, false);
        }
    }
    bitmap_->MarkDirty();
}

// The border is one logical unit thick, not one pixel. The sides leave out the corner rows, and
// the height and width tests keep thin rectangles from drawing the same edge twice.
void CDC::FrameRect(const CRect& r, const CBrush& brush) {
    if (r.IsRectEmpty()) return;
    FillRect(CRect(r.left, r.top, r.right, r.top + 1), brush);
    if (r.Height() > 1) FillRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), brush);
    if (r.Height() > 2) {
        FillRect(CRect(r.left, r.top + 1, r.left + 1, r.bottom - 1), brush);
        if (r.Width() > 1) FillRect(CRect(r.right - 1, r.top + 1, r.right, r.bottom - 1), brush);
    }
}

bool CDC::Ellipse(const CRect& r) {
    if (!bitmap_) return false;
    const CRect d = LPtoDP(r);
    if (d.IsRectEmpty()) return false;
    const CRect clip = DeviceClip();
    const bool pen = pen_.style != PS_NULL;
    const int w = pen ? PenDeviceWidth(pen_) : 0;
    // Grown by the pen width, since the outline reaches outside the ellipse's own rectangle.
    const CRect box = Intersect(CRect(d.left - w, d.top - w, d.right + w, d.bottom + w), clip);
    if (box.IsRectEmpty()) return true;
    // The radii reach the centres of the border pixels, not their outer edges. A rectangle from 0
    // to 5 has centre 2.5 and radius 2, so the outline runs from 0.5 to 4.5.
    const double rx = (d.Width() - 1) / 2.0, ry = (d.Height() - 1) / 2.0;
    const double cx = (double(d.left) + d.right) / 2.0, cy = (double(d.top) + d.bottom) / 2.0;
    if (std::fabs(cx) > kCairoLimit || std::fabs(cy) > kCairoLimit || rx > kCairoLimit || ry > kCairoLimit) return false;
    Coverage fill(box), outline(box);
    if (!fill.ok() || !outline.ok()) return false;
    auto path = [&](cairo_t* cr) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        // Restoring undoes the scaling but keeps the path, so the stroke has an even width all
        // round instead of being stretched with the ellipse.
        cairo_restore(cr);
    };
    // A radius of 0 would give Cairo a scale that cannot be inverted and put the context into an
    // error state.
    const bool degenerate = rx <= 0 || ry <= 0;
    if (!degenerate) {
        path(fill.cr());
        cairo_fill(fill.cr());
    }
    if (pen) {
        if (degenerate) {
            // One pixel wide or high: the outline is the whole rectangle.
            cairo_rectangle(outline.cr(), d.left, d.top, d.Width(), d.Height());
            cairo_fill(outline.cr());
        } else {
            path(outline.cr());
            cairo_set_line_width(outline.cr(), w);
            cairo_stroke(outline.cr());
        }
    }
    fill.Finish();
    outline.Finish();
    const uint32_t penPixel = ColourToPixel(pen_.colour);
    for (int y = box.top; y < box.bottom; ++y) {
        uint32_t* row = bitmap_->Row(y);
        for (int x = box.left; x < box.right; ++x) {
            // The outline has priority over the fill, so a pixel gets either the pen or the brush
            // and the raster operation runs once on it.
            if (outline.At(x, y)) {
                ApplyPen(x, y, penPixel);
            } else if (fill.At(x, y)) {
                ApplyBrushPixel(row, x, y, brush_, true);
            }
        }
    }
    bitmap_->MarkDirty();
    return true;
}

bool CDC::Polygon(const CPoint* points, int count) {
    if (!bitmap_ || !points || count < 2) return false;
    // The vertices are mapped once, and the fill and the outline both use them, so the two agree
    // on every corner. The extremes are gathered on the way to bound the work below.
    std::vector<CPoint> dev(static_cast<size_t>(count));
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (int i = 0; i < count; ++i) {
        const CPoint d = LPtoDP(points[i]);
        dev[size_t(i)] = d;
        minX = std::min<int64_t>(minX, d.x), maxX = std::max<int64_t>(maxX, d.x);
        minY = std::min<int64_t>(minY, d.y), maxY = std::max<int64_t>(maxY, d.y);
    }
    const bool pen = pen_.style != PS_NULL;
    // A null pen still counts as width 1 here, which only widens the working area slightly.
    const int w = pen ? PenDeviceWidth(pen_) : 1;
    // Work only on the part of the clip the polygon can reach.
    const CRect clip = Intersect(DeviceClip(), CRect(ClampToInt32(minX - w - 1), ClampToInt32(minY - w - 1),
                                                     ClampToInt32(maxX + w + 2), ClampToInt32(maxY + w + 2)));
    if (clip.IsRectEmpty()) return true;
    // The fill covers the pixels whose centres lie inside the outline drawn
    // through the vertices' top-left corners: a rectangle's fill leaves out
    // its right and bottom edges, as the outline's pixels complete it.
    Coverage fill(clip);
    if (!fill.ok()) return false;
    cairo_set_fill_rule(fill.cr(), polyFillMode_ == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    for (int i = 0; i < count; ++i) {
        const double x = ClampCairo(dev[size_t(i)].x), y = ClampCairo(dev[size_t(i)].y);
        if (i == 0) cairo_move_to(fill.cr(), x, y); else cairo_line_to(fill.cr(), x, y);
    }
    cairo_close_path(fill.cr());
    cairo_fill(fill.cr());
    fill.Finish();

    // The outline's pixels, each set once.
    std::vector<uint8_t> outline(size_t(clip.Width()) * size_t(clip.Height()), 0);
    auto mark = [&](int x, int y) { outline[size_t(y - clip.top) * size_t(clip.Width()) + size_t(x - clip.left)] = 1; };
    if (pen && w <= 1) {
        const DashPattern pattern = PatternOf(pen_.style);
        for (int i = 0; i < count; ++i) {
            // The index wraps round, so the last vertex joins the first and the figure is closed.
            const CPoint a = dev[size_t(i)], b = dev[size_t((i + 1) % count)];
            // Each edge leaves out its end, which is the start of the next one. The dash pattern
            // begins anew at each vertex, and where edges cross the later one decides.
            WalkLine(a, b, false, clip, [&](int x, int y, int64_t step) {
                // Gap pixels of styled outlines take value 2.
                outline[size_t(y - clip.top) * size_t(clip.Width()) + size_t(x - clip.left)] = DashOn(pattern, step) ? 1 : 2;
            });
        }
    } else if (pen) {
        Coverage stroke(clip);
        if (!stroke.ok()) return false;
        // Shifts odd widths to pixel centres, as LineTo does for its wide strokes.
        const double off = (w % 2) ? 0.5 : 0.0;
        for (int i = 0; i < count; ++i) {
            const double x = ClampCairo(dev[size_t(i)].x + off), y = ClampCairo(dev[size_t(i)].y + off);
            if (i == 0) cairo_move_to(stroke.cr(), x, y); else cairo_line_to(stroke.cr(), x, y);
        }
        cairo_close_path(stroke.cr());
        cairo_set_line_width(stroke.cr(), w);
        cairo_set_line_join(stroke.cr(), CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(stroke.cr());
        stroke.Finish();
        for (int y = clip.top; y < clip.bottom; ++y) {
            for (int x = clip.left; x < clip.right; ++x) {
                if (stroke.At(x, y)) mark(x, y);
            }
        }
    }
    const uint32_t penPixel = ColourToPixel(pen_.colour);
    const uint32_t gapPixel = ColourToPixel(bkColour_);
    for (int y = clip.top; y < clip.bottom; ++y) {
        uint32_t* row = bitmap_->Row(y);
        const uint8_t* o = &outline[size_t(y - clip.top) * size_t(clip.Width())];
        for (int x = clip.left; x < clip.right; ++x) {
            const uint8_t v = o[x - clip.left];
            if (v == 1) {
                ApplyPen(x, y, penPixel);
            } else if (v == 2) {
                // In transparent mode a gap pixel stays untouched; it does not fall through to the
                // brush, even where the fill covers it.
                if (bkMode_ == OPAQUE) ApplyPen(x, y, gapPixel);
            } else if (fill.At(x, y)) {
                ApplyBrushPixel(row, x, y, brush_, true);
            }
        }
    }
    bitmap_->MarkDirty();
    return true;
}

// ---------------------------------------------------------------------------
// Block copies

bool CDC::BitBlt(int x, int y, int width, int height, const CDC* src, int sx, int sy, uint32_t rop) {
    // Equal source and destination sizes make this a plain copy as long as both contexts map them
    // alike; otherwise it stretches.
    return StretchBlt(x, y, width, height, src, sx, sy, width, height, rop);
}

bool CDC::PatBlt(int x, int y, int width, int height, uint32_t rop) {
    // Passes no source, so an operation that needs one is refused in StretchBlt.
    return StretchBlt(x, y, width, height, nullptr, 0, 0, width, height, rop);
}

bool CDC::StretchBlt(int x, int y, int width, int height, const CDC* src, int sx, int sy, int sw, int sh, uint32_t rop) {
    if (!bitmap_ || bitmap_->IsNull()) return false;
    // This byte of the code is the truth table over pattern, source and destination. SRCCOPY,
    // 0x00CC0020, gives 0xCC, which depends on the source alone, so the brush is not consulted.
    const uint32_t table = (rop >> 16) & 0xFF;
    const bool needS = raster::UsesSource(table);
    const bool needP = raster::UsesPattern(table);
    const CRect dest = LPtoDP(CRect(x, y, ClampToInt32(int64_t{x} + width), ClampToInt32(int64_t{y} + height)));
    if (dest.IsRectEmpty()) return false;
    CRect source;
    const CBitmap* sbmp = nullptr;
    CBitmap snapshot;
    if (needS) {
        if (!src || !src->bitmap_ || src->bitmap_->IsNull()) return false;
        // The source rectangle goes through the source context's own mapping, which may differ
        // from this one's.
        source = src->LPtoDP(CRect(sx, sy, ClampToInt32(int64_t{sx} + sw), ClampToInt32(int64_t{sy} + sh)));
        if (source.IsRectEmpty()) return false;
        sbmp = src->bitmap_;
        // Compares the bitmaps, not the contexts, because two contexts can have the same bitmap
        // selected.
        if (sbmp == bitmap_) {
            // Copying within one bitmap: read from a snapshot so that
            // overlapping areas come out right.
            snapshot = sbmp->Clone();
            if (snapshot.IsNull()) return false;
            sbmp = &snapshot;
        }
    }
    const CRect box = Intersect(dest, DeviceClip());
    // Being clipped away completely counts as success; only unusable arguments or a failed
    // snapshot give false.
    if (box.IsRectEmpty()) return true;

    const bool dstMono = bitmap_->IsMonochrome();
    const bool srcMono = sbmp && sbmp->IsMonochrome();
    const uint32_t monoToBk = ColourToPixel(bkColour_), monoToText = ColourToPixel(textColour_);
    // When colour goes to monochrome, pixels in the source context's background colour turn white
    // and all others black. The opposite direction uses this context's colours: white becomes the
    // background colour and black the text colour.
    const uint32_t srcKey = src ? (ColourToPixel(src->bkColour_) & 0xFFFFFFu) : 0;
    const int64_t dw = dest.Width(), dh = dest.Height();
    const int64_t sW = source.Width(), sH = source.Height();
    const CBrush& brush = brush_;
    for (int py = box.top; py < box.bottom; ++py) {
        uint32_t* row = bitmap_->Row(py);
        int srcY = 0;
        const uint32_t* srow = nullptr;
        if (needS) {
            // Takes the source row under the centre of the destination row. Shrinking 4 rows to 2
            // picks rows 1 and 3, enlarging 2 to 4 picks 0, 0, 1, 1, and equal sizes map one to
            // one. Counting from dest rather than box keeps the picture in place when part of it
            // is clipped.
            srcY = static_cast<int>(source.top + ((2 * (py - dest.top) + 1) * sH) / (2 * dh));
            // Rows beyond the source bitmap leave the destination as it was; columns are treated
            // the same way below.
            if (srcY < 0 || srcY >= sbmp->Height()) continue;
            srow = sbmp->Row(srcY);
        }
        for (int px = box.left; px < box.right; ++px) {
            uint32_t s = 0, p = 0;
            if (needS) {
                const int64_t srcX = source.left + ((2 * (px - dest.left) + 1) * sW) / (2 * dw);
                if (srcX < 0 || srcX >= sbmp->Width()) continue;
                s = srow[srcX];
                if (srcMono && !dstMono) {
                    s = ((s & 0xFFFFFFu) == 0xFFFFFFu) ? monoToBk : monoToText;
                } else if (!srcMono && dstMono) {
                    s = ((s & 0xFFFFFFu) == srcKey) ? 0xFFFFFFFFu : 0xFF000000u;
                }
            }
            if (needP) {
                if (brush.kind == CBrush::Solid) {
                    p = ColourToPixel(brush.colour);
                } else if (brush.kind == CBrush::Hatched) {
                    // Gaps in the hatching take the background colour whatever the background mode
                    // is, unlike in ApplyBrushPixel.
                    p = ColourToPixel(HatchPixel(brush.hatch, px, py) ? brush.colour : bkColour_);
                }
                if (dstMono) p = MonoPixel(p);
            }
            // The destination's old value is an operand as well, so each pixel must be visited
            // exactly once.
            row[px] = raster::Rop3(table, p, s, row[px]);
        }
    }
    bitmap_->MarkDirty();
    return true;
}
