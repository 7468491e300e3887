/*
 * Lays out a rich-text document in a rectangle with Pango, draws it through Cairo on request, and
 * reports the height used and where the first line that did not fit begins. Each paragraph becomes
 * its own Pango layout: BuildParagraph supplies the text, the attributes and the offset tables,
 * and LayoutRichText then walks the lines from top to bottom until one passes the lower edge. The
 * offset tables turn Pango's byte positions back into positions in the plain text, where one '\n'
 * parts the paragraphs.
 */
#include "text/rtf/rich_text_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/text_encoding.h"
#include "text/rtf/symbol_encoding.h"

namespace {

// Rectangle units per inch. The Pango context gets the same resolution, so 12 points come out as
// 16 units.
constexpr double kDpi = 96.0;
// 1440 / 96 = 15 twips to a unit, so the default tab step of 720 twips is 48 units.
constexpr double kTwipsPerUnit = 1440.0 / kDpi;
constexpr double kDefaultTabTwips = 720.0;
constexpr size_t kMaxTabs = 256;

// Lets LayoutPtr drop its reference on every way out of the paragraph loop, the early break
// included.
struct ObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, ObjectUnref>;

double Units(int pangoUnits) { return pango_units_to_double(pangoUnits); }
double TwipsToUnits(double twips) { return twips / kTwipsPerUnit; }

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Decodes valid UTF-8.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    ++i;
    // The check against the size keeps a cut-off sequence from being read past the end.
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

struct RunFace {
    std::string family;
    bool symbol;  // the run's bytes still need the Symbol font's mapping
};

// The symbol flag is set only for the defaults' face. That face applies when the document names no
// font, and its characters are then still Symbol codes which BuildParagraph has to map.
RunFace FaceOf(const RichTextDocument& doc, const RichCharStyle& style, const RichTextDefaults& defaults) {
    if (const RichFont* f = doc.FontOf(style)) {
        // Symbol text was mapped to Unicode when it was read; a text face
        // with Greek and mathematical signs shows it.
        if (IsSymbolFontName(f->name)) return {MapFontFamily("Times New Roman"), false};
        return {MapFontFamily(f->name, f->family), false};
    }
    if (IsSymbolFontName(defaults.face)) return {MapFontFamily("Times New Roman"), true};
    return {MapFontFamily(defaults.face), false};
}

double SizeOf(const RichCharStyle& style, const RichTextDefaults& defaults) {
    double size = style.sizeHalfPoints > 0 ? style.sizeHalfPoints / 2.0 : defaults.sizePoints;
    // Written as a negation so that a NaN size also ends up at the lower limit.
    if (!(size > 0.5)) size = 0.5;
    if (size > 1638) size = 1638;
    return size;
}

// The caller frees the result. Pango copies it both into a font attribute and into a layout, so it
// can be freed right after use.
PangoFontDescription* DescriptionOf(const RunFace& face, const RichCharStyle& style, double size) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, face.family.c_str());
    pango_font_description_set_size(d, static_cast<int>(std::lround(size * PANGO_SCALE)));
    pango_font_description_set_weight(d, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

// The list takes over the attribute. Start and end are byte offsets in the layout text, the end
// exclusive.
void Insert(PangoAttrList* list, PangoAttribute* a, guint start, guint end) {
    a->start_index = start;
    a->end_index = end;
    pango_attr_list_insert(list, a);
}

// One paragraph's text as the layout gets it, with, for every code point,
// its byte offset in the layout text and in the plain text.
struct ParagraphText {
    std::string layoutText;
    std::vector<size_t> layoutByte;
    std::vector<size_t> plainByte;
    size_t plainBytes = 0;
};

void AddRunAttributes(PangoAttrList* attrs, const RichTextDocument& doc, const RichCharStyle& style,
                      const RichTextDefaults& defaults, guint start, guint end) {
    RunFace face = FaceOf(doc, style, defaults);
    double size = SizeOf(style, defaults);
    double rise = style.baselineHalfPoints / 2.0;
    // The shift is taken from the full size, before the text shrinks to two thirds: at 12 points a
    // superscript rises 4 points, a subscript drops 2, and both are drawn at 8.
    if (style.vertical == RichTextVertical::Super) rise += size / 3;
    else if (style.vertical == RichTextVertical::Sub) rise -= size / 6;
    if (style.vertical != RichTextVertical::Normal) size = size * 2 / 3;
    PangoFontDescription* d = DescriptionOf(face, style, size);
    Insert(attrs, pango_attr_font_desc_new(d), start, end);
    pango_font_description_free(d);
    uint32_t colour = style.colour ? *style.colour : defaults.colour;
    // Red sits in the lowest byte. Multiplying by 257 spreads 0..255 over Pango's 16-bit range,
    // 255 becoming 65535.
    Insert(attrs,
           pango_attr_foreground_new(static_cast<guint16>((colour & 0xFF) * 257), static_cast<guint16>(((colour >> 8) & 0xFF) * 257),
                                     static_cast<guint16>(((colour >> 16) & 0xFF) * 257)),
           start, end);
    if (style.underline) Insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
    if (style.strike) Insert(attrs, pango_attr_strikethrough_new(TRUE), start, end);
    // Points to units to Pango units: a rise of 3 points is 4 units, or 4096.
    if (rise != 0) Insert(attrs, pango_attr_rise_new(static_cast<int>(std::lround(rise * kDpi / 72.0 * PANGO_SCALE))), start, end);
}

ParagraphText BuildParagraph(const RichTextDocument& doc, const RichParagraph& p, const RichTextDefaults& defaults,
                             PangoAttrList* attrs) {
    ParagraphText t;
    for (const auto& run : p.runs) {
        // The offsets count this cleaned text, which equals the stored run when that is valid
        // UTF-8 without NULs.
        const std::string text = SanitizeUtf8(run.text);
        const bool mapSymbol = FaceOf(doc, run.style, defaults).symbol;
        const size_t start = t.layoutText.size();
        for (size_t i = 0; i < text.size();) {
            const size_t plainStart = i;
            char32_t cp = NextCodePoint(text, i);
            // Two offsets are needed because a replaced character changes its length. For "a\nb"
            // the layout offsets are 0, 1, 4 and the plain ones 0, 1, 2, since U+2028 takes three
            // bytes.
            t.layoutByte.push_back(t.layoutText.size());
            t.plainByte.push_back(t.plainBytes + plainStart);
            // A '\n' would make Pango begin a new paragraph and apply the first-line indent again.
            if (cp == U'\n') cp = 0x2028;  // a line break inside the paragraph
            else if (mapSymbol && cp >= 0x20 && cp <= 0xFF) cp = SymbolByteToUnicode(static_cast<uint8_t>(cp));
            AppendUtf8(t.layoutText, cp);
        }
        t.plainBytes += text.size();
        if (t.layoutText.size() > start)
            AddRunAttributes(attrs, doc, run.style, defaults, static_cast<guint>(start), static_cast<guint>(t.layoutText.size()));
    }
    return t;
}

// Stops are measured from the rectangle's left edge, but Pango counts from the layout's origin, so
// the origin is subtracted and stops at or before it are dropped. With an origin of 48 units, a
// stop at 1440 twips (96 units) lands at 48. The caller frees the result.
PangoTabArray* MakeTabs(const RichParaStyle& ps, double originUnits, double width) {
    std::vector<int> positions;
    auto add = [&](double units) {
        double rel = units - originUnits;
        if (rel > 0 && positions.size() < kMaxTabs) positions.push_back(static_cast<int>(std::lround(rel * PANGO_SCALE)));
    };
    double last = 0;
    for (int stop : ps.tabStops) {
        add(TwipsToUnits(stop));
        last = std::max(last, TwipsToUnits(stop));
    }
    // Default stops every half inch after the last set one, across the width.
    const double step = TwipsToUnits(kDefaultTabTwips);
    // Starts at the first multiple of the step beyond the last set stop: a stop at 1000 twips
    // (66.7 units) is followed by 96, 144 and so on. The range goes one step past the right edge,
    // and kMaxTabs bounds the list.
    for (double pos = (std::floor(last / step) + 1) * step; pos <= originUnits + width + step && positions.size() < kMaxTabs; pos += step)
        add(pos);
    // Null leaves the layout with Pango's own default tabs.
    if (positions.empty()) return nullptr;
    PangoTabArray* tabs = pango_tab_array_new(static_cast<gint>(positions.size()), FALSE);
    for (size_t i = 0; i < positions.size(); ++i) pango_tab_array_set_tab(tabs, static_cast<gint>(i), PANGO_TAB_LEFT, positions[i]);
    return tabs;
}

}  // namespace

// The RTF family only chooses the fallback, and the names matched here ignore it. Other faces
// become a list that Pango tries in order: "Georgia" with "roman" gives "Georgia,Liberation
// Serif".
std::string MapFontFamily(std::string_view face, std::string_view rtfFamily) {
    const std::string key = Lower(face);
    if (key == "arial" || key == "helvetica" || key == "ms sans serif" || key == "microsoft sans serif")
        return "Liberation Sans";
    if (key == "times new roman" || key == "times" || key == "ms serif") return "Liberation Serif";
    if (key == "courier new" || key == "courier") return "Liberation Mono";
    std::string fallback = rtfFamily == "roman" ? "Liberation Serif" : rtfFamily == "modern" ? "Liberation Mono" : "Liberation Sans";
    std::string name;
    for (char c : face)
        if (c != ',') name += c;  // a comma would split the family list
    if (name.empty()) return fallback;
    return name + "," + fallback;
}

RichTextFit LayoutRichText(cairo_t* cr, const RichTextDocument& doc, const CRect& rect, const RichTextDefaults& defaults,
                           bool render) {
    RichTextFit fit;
    cairo_surface_t* scratch = nullptr;
    cairo_t* measure = cr;
    // Without a context the text is only measured. Pango still needs a Cairo context for that, so
    // a one-pixel surface serves, and drawing is switched off because `cr` is null.
    if (!measure) {
        scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        measure = cairo_create(scratch);
        render = false;
    }
    PangoContext* ctx = pango_cairo_create_context(measure);
    pango_cairo_context_set_resolution(ctx, kDpi);

    if (render) {
        // Pairs with the restore near the end. Nothing between them returns, so the caller gets
        // its clip back.
        cairo_save(cr);
        cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
        cairo_clip(cr);
    }

    const double width = std::max(1, rect.Width());
    double y = rect.top;
    size_t charBase = 0;  // code points before the paragraph in the plain text
    size_t byteBase = 0;
    bool stopped = false;
    for (size_t pi = 0; pi < doc.paragraphs.size() && !stopped; ++pi) {
        const RichParagraph& p = doc.paragraphs[pi];
        const RichParaStyle& ps = p.style;
        PangoAttrList* attrs = pango_attr_list_new();
        ParagraphText t = BuildParagraph(doc, p, defaults, attrs);

        LayoutPtr layout(pango_layout_new(ctx));
        pango_layout_set_text(layout.get(), t.layoutText.c_str(), static_cast<int>(t.layoutText.size()));
        pango_layout_set_attributes(layout.get(), attrs);
        // The layout holds its own reference to the list.
        pango_attr_list_unref(attrs);
        {
            // The paragraph mark's font gives an empty paragraph its height.
            const RichCharStyle& mark = p.runs.empty() ? p.markStyle : p.runs.back().style;
            PangoFontDescription* d = DescriptionOf(FaceOf(doc, mark, defaults), mark, SizeOf(mark, defaults));
            pango_layout_set_font_description(layout.get(), d);
            pango_font_description_free(d);
        }
        // Indents: a negative first-line indent hangs to the left of the
        // others.
        const double left = TwipsToUnits(ps.leftIndent);
        const double right = TwipsToUnits(ps.rightIndent);
        const double first = TwipsToUnits(ps.firstIndent);
        // The origin is the leftmost line start. With a left indent of 720 twips and a first
        // indent of -360, it is 48 - 24 = 24 units; Pango's negative indent then starts the first
        // line at 24 and the others at 48. A positive first indent leaves the origin at the left
        // indent and moves only the first line.
        const double origin = left + std::min(first, 0.0);
        // Indents wider than the rectangle would make this negative, and Pango reads a width of -1
        // as no wrapping at all.
        const double layoutWidth = std::max(1.0, width - origin - right);
        pango_layout_set_width(layout.get(), pango_units_from_double(layoutWidth));
        // Breaks between words, and inside a word only when it is too wide for a line.
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_indent(layout.get(), pango_units_from_double(first));
        switch (ps.align) {
            case RichTextAlign::Left: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT); break;
            case RichTextAlign::Centre: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER); break;
            case RichTextAlign::Right: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT); break;
            case RichTextAlign::Justify:
                pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
                pango_layout_set_justify(layout.get(), TRUE);
                break;
        }
        if (PangoTabArray* tabs = MakeTabs(ps, origin, layoutWidth)) {
            // The layout copies the tabs, so the array is freed here.
            pango_layout_set_tabs(layout.get(), tabs);
            pango_tab_array_free(tabs);
        }

        y += TwipsToUnits(ps.spaceBefore);
        const double x = rect.left + origin;
        PangoLayoutIter* it = pango_layout_get_iter(layout.get());
        // A layout has at least one line even when its text is empty, so an empty paragraph is
        // tested and takes up height too.
        do {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(it, nullptr, &logical);
            const double bottom = y + Units(logical.y + logical.height);
            // The small tolerance keeps rounding in the sums from rejecting a line that ends
            // exactly on the lower edge.
            if (bottom > rect.bottom + 1e-9) {
                // Lines are taken whole: this one and all after it are out.
                auto k = std::lower_bound(t.layoutByte.begin(), t.layoutByte.end(), static_cast<size_t>(line->start_index));
                // Number of code points before the line. For paragraphs "ab" and "cd", when the
                // second does not fit, charBase is 3 and the index 0, so the result is 3, the 'c'
                // in "ab\ncd". An index past the last entry, as in an empty paragraph, takes the
                // paragraph's plain length as its byte offset.
                size_t index = static_cast<size_t>(k - t.layoutByte.begin());
                fit.firstUnfittedChar = charBase + index;
                fit.firstUnfittedByte = byteBase + (index < t.plainByte.size() ? t.plainByte[index] : t.plainBytes);
                fit.allFitted = false;
                stopped = true;
                break;
            }
            // Ends at the last line that fitted, so the space after the final paragraph is not
            // counted.
            fit.height = bottom - rect.top;
            if (render) {
                // Pango draws a line from the left end of its baseline, not from its top corner.
                cairo_move_to(cr, x + Units(logical.x), y + Units(pango_layout_iter_get_baseline(it)));
                pango_cairo_show_layout_line(cr, line);
            }
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        if (stopped) break;

        int layoutHeight = 0;
        pango_layout_get_size(layout.get(), nullptr, &layoutHeight);
        y += Units(layoutHeight) + TwipsToUnits(ps.spaceAfter);
        // The extra one stands for the '\n' that RichPlainText puts between paragraphs.
        charBase += t.layoutByte.size() + 1;
        byteBase += t.plainBytes + 1;
    }
    // The loop also counted a separator after the last paragraph, which is taken off here: "ab"
    // and "cd" leave charBase at 6, and the text is 5 long. A document without paragraphs stays at
    // 0.
    if (!stopped) {
        // Everything fitted: the index is the text's length.
        fit.firstUnfittedChar = charBase ? charBase - 1 : 0;
        fit.firstUnfittedByte = byteBase ? byteBase - 1 : 0;
    }

    if (render) cairo_restore(cr);
    g_object_unref(ctx);
    // Only the context made here is destroyed; one passed in stays the caller's.
    if (scratch) {
        cairo_destroy(measure);
        cairo_surface_destroy(scratch);
    }
    return fit;
}
