/*
 * Turns a requested height, weight, style and face into Pango font descriptions and pixel metrics.
 * CreateFont stores the request and maps the face to a family; Describe and Metrics resolve it
 * later for a device scale through DeviceSizes, which converts between cell height and em size
 * with the proportions that ShapeOf measured for the family. Measuring goes through the one
 * context of SharedPangoContext, so sizes from different callers agree. Family proportions are
 * kept for the run in a static map, while a font remembers its metrics for one scale at a time.
 */
#include "graphics/font.h"

#include "graphics/draw_types.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// A font's height of 0 asks for the default size.
constexpr int kDefaultCellHeight = 16;
// Glyphs are never laid out larger than this many pixels (a design may ask
// for any size; the layout cost grows with it).
constexpr double kMaxEmPixels = 2048.0;
// Heights beyond this in either direction make CreateFont fail.
constexpr int kMaxHeight = 100000;

// The proportions that tie the two meanings of a font height together: a cell height divided by
// cellPerEm gives the em, and an em times cellPerEm gives the cell.
struct FamilyShape {
    double cellPerEm;   // (ascent + descent) / em
    double ascentPart;  // ascent / (ascent + descent)
};

// Measures a family once, at an em of 1000 pixels so that rounding hardly matters, and keeps the
// result. The returned reference stays valid because std::map does not move its nodes and nothing
// is erased. If Pango gives no usable metrics, the preset 1.15 and 0.8 are cached instead.
const FamilyShape& ShapeOf(const std::string& family) {
    static std::map<std::string, FamilyShape> cache;
    auto it = cache.find(family);
    if (it != cache.end()) return it->second;
    FamilyShape shape{1.15, 0.8};
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family.c_str());
    pango_font_description_set_absolute_size(desc, 1000.0 * PANGO_SCALE);
    PangoFontMetrics* m = pango_context_get_metrics(SharedPangoContext(), desc, nullptr);
    if (m) {
        const double asc = pango_font_metrics_get_ascent(m);
        const double desc2 = pango_font_metrics_get_descent(m);
        if (asc > 0 && asc + desc2 > 0) {
            shape.cellPerEm = (asc + desc2) / (1000.0 * PANGO_SCALE);
            shape.ascentPart = asc / (asc + desc2);
        }
        pango_font_metrics_unref(m);
    }
    pango_font_description_free(desc);
    return cache.emplace(family, shape).first->second;
}

// Cell height and em size in device pixels.
void DeviceSizes(const CFont& font, double scale, int* cell, double* em) {
    const FamilyShape& shape = ShapeOf(font.Family());
    const int h = font.Height() == 0 ? kDefaultCellHeight : font.Height();
    double e;
    if (h > 0) {
        // A positive height fixes the cell and the em follows: height 16 at scale 1 with cellPerEm
        // 1.15 gives an em of about 13.9.
        const int c = std::max(1, static_cast<int>(std::lround(h * scale)));
        e = c / shape.cellPerEm;
    } else {
        // A negative height fixes the em and the cell follows: -16 at scale 1 gives em 16 and,
        // with cellPerEm 1.15, a cell of 18.
        e = -h * scale;
    }
    // The clamp limits the em alone for positive heights, whose cell is still computed from h; for
    // negative heights the cell is computed from the clamped em and shrinks with it.
    e = std::clamp(e, 1.0, kMaxEmPixels);
    *em = e;
    *cell = std::max(1, static_cast<int>(std::lround(h > 0 ? std::max(1.0, h * scale) : e * shape.cellPerEm)));
}

// The logical width in pixels, side bearings included. The layout copies the description, so the
// caller still owns desc and frees it.
int LayoutWidth(PangoFontDescription* desc, const char* text) {
    PangoLayout* layout = pango_layout_new(SharedPangoContext());
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text, -1);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return logical.width;
}

}  // namespace

std::string MapFontFace(std::string_view face) {
    static const std::pair<std::string_view, std::string_view> kMap[] = {
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Tahoma", "Liberation Sans"},  // the caption font of group boxes
        {"Default Vexo Font", "Liberation Sans"},  // the label font's own name
    };
    for (const auto& [from, to] : kMap) {
        // The sizes are compared first because a string_view need not end in NUL, and so that a
        // longer name such as "Arial Narrow" is not taken for "Arial". ASCII case is ignored.
        if (face.size() == from.size() && g_ascii_strncasecmp(face.data(), from.data(), from.size()) == 0) {
            return std::string(to);
        }
    }
    return std::string(face);
}

PangoContext* SharedPangoContext() {
    // Built on first use and kept for the run. The context copies the font options, so they can be
    // destroyed at once.
    static PangoContext* context = [] {
        PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
        pango_cairo_context_set_font_options(c, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(c, kDotsPerInch);
        return c;
    }();
    return context;
}

std::string ValidUtf8(std::string_view text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) &&
        text.find('\0') == std::string_view::npos) {
        return std::string(text);
    }
    gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(fixed);  // stops at an embedded NUL, which Pango could not take either
    g_free(fixed);
    return out;
}

CFont::~CFont() = default;

// The old font is dropped before the arguments are checked, so a refused call leaves no font at
// all. A weight of 0 or less becomes 400, others are held to 100 to 1000; height 0 is accepted and
// resolved to the default cell in DeviceSizes.
bool CFont::CreateFont(int height, int weight, bool italic, bool underline, bool strikeOut, std::string_view face) {
    DeleteObject();
    if (face.empty() || height > kMaxHeight || height < -kMaxHeight) return false;
    height_ = height;
    weight_ = std::clamp(weight <= 0 ? 400 : weight, 100, 1000);
    italic_ = italic;
    underline_ = underline;
    strikeOut_ = strikeOut;
    face_ = std::string(face);
    family_ = MapFontFace(face);
    created_ = true;
    cachedScale_ = -1.0;
    return true;
}

void CFont::DeleteObject() {
    created_ = false;
    // No positive scale equals -1, so the next Metrics call measures again.
    cachedScale_ = -1.0;
    height_ = 0;
    face_.clear();
    family_.clear();
}

// Underline and strike-out are not part of the description; code that draws with it has to add
// them itself.
PangoFontDescription* CFont::Describe(double scale) const {
    int cell;
    double em;
    DeviceSizes(*this, scale, &cell, &em);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family_.empty() ? "Liberation Sans" : family_.c_str());
    pango_font_description_set_absolute_size(desc, em * PANGO_SCALE);
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(weight_));
    pango_font_description_set_style(desc, italic_ ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

CTextMetrics CFont::Metrics(double scale) const {
    if (scale == cachedScale_) return cachedMetrics_;
    CTextMetrics tm;
    int cell;
    double em;
    DeviceSizes(*this, scale, &cell, &em);
    const FamilyShape& shape = ShapeOf(family_.empty() ? std::string("Liberation Sans") : family_);
    tm.height = cell;
    tm.ascent = static_cast<int>(std::lround(cell * shape.ascentPart));
    // Taken by subtraction, not rounded separately, so that ascent plus descent is exactly the
    // height: a cell of 16 with ascentPart 0.8 gives 13 and 3.
    tm.descent = cell - tm.ascent;
    tm.internalLeading = std::max(0, cell - static_cast<int>(std::lround(em)));
    PangoFontDescription* desc = Describe(scale);
    PangoFontMetrics* m = pango_context_get_metrics(SharedPangoContext(), desc, nullptr);
    if (m) {
        tm.aveCharWidth = static_cast<int>(std::lround(pango_font_metrics_get_approximate_char_width(m) / double(PANGO_SCALE)));
        pango_font_metrics_unref(m);
    }
    // Pango's font metrics carry no maximum width, so the widest of a few broad letters stands for
    // it.
    tm.maxCharWidth = std::max({LayoutWidth(desc, "W"), LayoutWidth(desc, "M"), LayoutWidth(desc, "@"), tm.aveCharWidth});
    pango_font_description_free(desc);
    cachedScale_ = scale;
    cachedMetrics_ = tm;
    return tm;
}

const CFont& DefaultGuiFont() {
    static CFont font;
    if (!font.IsCreated()) font.CreateFont(16, 400, false, false, false, "Arial");
    return font;
}
