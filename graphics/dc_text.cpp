// Text on a device context, laid out by Pango and drawn by Cairo.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/dc.h"
#include "graphics/raster.h"

using raster::Intersect;

namespace {

// Text is not drawn beyond this distance from the device origin.
constexpr int kTextLimit = 1 << 22;

class Layout {
public:
    Layout(const CFont& font, double scaleY, double scaleX, int charExtra, std::string_view text, bool singleLine) {
        layout_ = pango_layout_new(SharedPangoContext());
        PangoFontDescription* desc = font.Describe(scaleY);
        pango_layout_set_font_description(layout_, desc);
        pango_font_description_free(desc);
        PangoAttrList* attrs = pango_attr_list_new();
        if (font.Underline()) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (font.StrikeOut()) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        if (charExtra != 0) {
            pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(std::lround(charExtra * scaleX * PANGO_SCALE))));
        }
        pango_layout_set_attributes(layout_, attrs);
        pango_attr_list_unref(attrs);
        if (singleLine) pango_layout_set_single_paragraph_mode(layout_, TRUE);
        const std::string valid = ValidUtf8(text);
        pango_layout_set_text(layout_, valid.c_str(), static_cast<int>(valid.size()));
    }
    ~Layout() { g_object_unref(layout_); }
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    PangoLayout* get() const { return layout_; }
    PangoRectangle Logical() const {
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout_, nullptr, &logical);
        return logical;
    }
    PangoRectangle Ink() const {
        PangoRectangle ink;
        pango_layout_get_pixel_extents(layout_, &ink, nullptr);
        return ink;
    }
    int BaselinePixels() const { return PANGO_PIXELS(pango_layout_get_baseline(layout_)); }

private:
    PangoLayout* layout_;
};

// Draws a laid-out text with its top-left at the device point, clipped.
void ShowLayout(CBitmap& bitmap, const Layout& layout, int left, int top, const CRect& clip, COLORREF colour) {
    if (clip.IsRectEmpty() || std::abs(left) > kTextLimit || std::abs(top) > kTextLimit) return;
    cairo_t* cr = cairo_create(bitmap.Surface());
    cairo_rectangle(cr, clip.left, clip.top, clip.Width(), clip.Height());
    cairo_clip(cr);
    cairo_set_source_rgb(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
    cairo_move_to(cr, left, top);
    pango_cairo_show_layout(cr, layout.get());
    cairo_destroy(cr);
    cairo_surface_flush(bitmap.Surface());
    if (bitmap.IsMonochrome()) {
        for (int y = clip.top; y < clip.bottom; ++y) {
            uint32_t* row = bitmap.Row(y);
            for (int x = clip.left; x < clip.right; ++x) row[x] = MonoPixel(row[x]);
        }
        bitmap.MarkDirty();
    }
}

// Drops the '&' prefix marks: "&&" is one '&', "&x" is "x".
std::string StripPrefixes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

double CDC::DeviceScaleForText() const { return std::fabs(ScaleY()); }

CTextMetrics CDC::GetTextMetrics() const {
    const CFont& font = font_ ? *font_ : DefaultGuiFont();
    CTextMetrics tm = font.Metrics(DeviceScaleForText());
    // Back to logical units.
    const double sy = DeviceScaleForText(), sx = std::fabs(ScaleX());
    if (sy != 1.0 || sx != 1.0) {
        auto ly = [&](int v) { return static_cast<int>(std::lround(v / sy)); };
        auto lx = [&](int v) { return static_cast<int>(std::lround(v / sx)); };
        tm.height = ly(tm.height);
        tm.ascent = ly(tm.ascent);
        tm.descent = tm.height - tm.ascent;
        tm.internalLeading = ly(tm.internalLeading);
        tm.externalLeading = ly(tm.externalLeading);
        tm.aveCharWidth = lx(tm.aveCharWidth);
        tm.maxCharWidth = lx(tm.maxCharWidth);
    }
    return tm;
}

CSize CDC::GetTextExtent(std::string_view text) const {
    const CFont& font = font_ ? *font_ : DefaultGuiFont();
    const double sy = DeviceScaleForText(), sx = std::fabs(ScaleX());
    const CTextMetrics tm = font.Metrics(sy);
    if (text.empty()) return CSize(0, static_cast<int>(std::lround(tm.height / sy)));
    Layout layout(font, sy, sx, charExtra_, text, true);
    const PangoRectangle logical = layout.Logical();
    return CSize(static_cast<int>(std::lround(logical.width / sx)), static_cast<int>(std::lround(tm.height / sy)));
}

bool CDC::GetOuterBearings(std::string_view text, int* firstA, int* lastC) const {
    const std::string valid = ValidUtf8(text);
    if (valid.empty()) return false;
    const CFont& font = font_ ? *font_ : DefaultGuiFont();
    const double sy = DeviceScaleForText(), sx = std::fabs(ScaleX());
    const char* firstEnd = g_utf8_next_char(valid.c_str());
    const char* lastStart = g_utf8_prev_char(valid.c_str() + valid.size());
    {
        Layout first(font, sy, sx, 0, std::string_view(valid.c_str(), size_t(firstEnd - valid.c_str())), true);
        const PangoRectangle ink = first.Ink();
        if (firstA) *firstA = ink.width > 0 ? static_cast<int>(std::lround(ink.x / sx)) : 0;
    }
    {
        Layout last(font, sy, sx, 0, std::string_view(lastStart), true);
        const PangoRectangle ink = last.Ink(), logical = last.Logical();
        if (lastC) *lastC = ink.width > 0 ? static_cast<int>(std::lround((logical.width - (ink.x + ink.width)) / sx)) : 0;
    }
    return true;
}

bool CDC::ExtTextOut(int x, int y, uint32_t options, const CRect* rect, std::string_view text) {
    if (!bitmap_ || bitmap_->IsNull()) return false;
    const CRect clip = DeviceClip();
    CRect devRect;
    if (rect) devRect = LPtoDP(*rect);
    if ((options & ETO_OPAQUE) && rect) {
        const CRect box = Intersect(devRect, clip);
        const uint32_t bk = ColourToPixel(bkColour_);
        for (int py = box.top; py < box.bottom; ++py) {
            uint32_t* row = bitmap_->Row(py);
            for (int px = box.left; px < box.right; ++px) row[px] = bitmap_->IsMonochrome() ? MonoPixel(bk) : bk;
        }
        bitmap_->MarkDirty();
    }
    if (text.empty()) return true;
    const CFont& font = font_ ? *font_ : DefaultGuiFont();
    const double sy = DeviceScaleForText(), sx = std::fabs(ScaleX());
    const CTextMetrics tm = font.Metrics(sy);
    Layout layout(font, sy, sx, charExtra_, text, true);
    const PangoRectangle logical = layout.Logical();
    const CPoint p = LPtoDP(CPoint(x, y));
    int left = p.x, top = p.y;
    switch (textAlign_ & 6) {
    case TA_RIGHT: left -= logical.width; break;
    case TA_CENTER: left -= logical.width / 2; break;
    default: break;
    }
    switch (textAlign_ & 24) {
    case TA_BOTTOM: top -= tm.height; break;
    case TA_BASELINE: top -= tm.ascent; break;
    default: break;
    }
    const CRect textClip = ((options & ETO_CLIPPED) && rect) ? Intersect(clip, devRect) : clip;
    if (bkMode_ == OPAQUE) {
        const CRect cell = Intersect(CRect(left, top, left + logical.width, top + tm.height), textClip);
        const uint32_t bk = ColourToPixel(bkColour_);
        for (int py = cell.top; py < cell.bottom; ++py) {
            uint32_t* row = bitmap_->Row(py);
            for (int px = cell.left; px < cell.right; ++px) row[px] = bitmap_->IsMonochrome() ? MonoPixel(bk) : bk;
        }
        bitmap_->MarkDirty();
    }
    // Pango places the layout by its own baseline; put that on the cell's.
    ShowLayout(*bitmap_, layout, left, top + tm.ascent - layout.BaselinePixels(), textClip, textColour_);
    return true;
}

int CDC::DrawText(std::string_view text, CRect& rect, uint32_t format) {
    const CFont& font = font_ ? *font_ : DefaultGuiFont();
    const double sy = DeviceScaleForText(), sx = std::fabs(ScaleX());
    const std::string shown = (format & DT_NOPREFIX) ? std::string(text) : StripPrefixes(text);
    const bool single = (format & DT_SINGLELINE) != 0;
    Layout layout(font, sy, sx, charExtra_, shown, single);
    const CRect dev = LPtoDP(rect);
    if ((format & DT_WORDBREAK) && !single) {
        pango_layout_set_width(layout.get(), std::max(1, dev.Width()) * PANGO_SCALE);
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    if (format & DT_CENTER) {
        pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
    } else if (format & DT_RIGHT) {
        pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT);
    }
    const PangoRectangle logical = layout.Logical();
    const int height = static_cast<int>(std::lround(logical.height / sy));
    if (format & DT_CALCRECT) {
        rect.bottom = rect.top + height;
        if (!(format & DT_WORDBREAK) || single) rect.right = rect.left + static_cast<int>(std::lround(logical.width / sx));
        return height;
    }
    if (!bitmap_ || bitmap_->IsNull()) return 0;
    // Without a width Pango aligns within the text's own width; place the
    // block in the rectangle ourselves.
    int left = dev.left;
    if (pango_layout_get_width(layout.get()) < 0) {
        if (format & DT_CENTER) left += (dev.Width() - logical.width) / 2;
        else if (format & DT_RIGHT) left += dev.Width() - logical.width;
    }
    const CRect clip = (format & DT_NOCLIP) ? DeviceClip() : Intersect(DeviceClip(), dev);
    if (bkMode_ == OPAQUE) {
        const CRect cell = Intersect(CRect(left + logical.x, dev.top, left + logical.x + logical.width, dev.top + logical.height), clip);
        const uint32_t bk = ColourToPixel(bkColour_);
        for (int py = cell.top; py < cell.bottom; ++py) {
            uint32_t* row = bitmap_->Row(py);
            for (int px = cell.left; px < cell.right; ++px) row[px] = bitmap_->IsMonochrome() ? MonoPixel(bk) : bk;
        }
        bitmap_->MarkDirty();
    }
    ShowLayout(*bitmap_, layout, left, dev.top, clip, textColour_);
    return height;
}
