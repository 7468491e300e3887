/*
 * Checks the text layout by the fit it reports and by the pixels it leaves on a white Cairo image.
 * The tests build a document with RichTextFromPlain or ReadRtf, pass it to LayoutRichText with a
 * rectangle and a default format, then read the returned RichTextFit or look for ink through
 * Canvas. With a null context and the last argument false the layout only measures. Several
 * expected numbers rest on 96 pixels to the inch and on the Liberation fonts, so a machine without
 * those fonts can fail here although the layout is unchanged.
 */
#include "text/rtf/rich_text_layout.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "text/rtf/rtf_reader.h"
#include "text/rtf/rtf_writer.h"

namespace {

// A white image with a Cairo context on it.
class Canvas {
public:
    Canvas(int width, int height)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr_(cairo_create(surface_)) {
        cairo_set_source_rgb(cr_, 1, 1, 1);
        cairo_paint(cr_);
        cairo_surface_flush(surface_);
    }
    ~Canvas() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    // The object owns both Cairo handles, so a copy would release them a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() { return cr_; }
    cairo_surface_t* surface() { return surface_; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }
    // Gives the pixel as a native 32-bit value with alpha in the top byte; x and y are not checked
    // against the image size. Cairo needs the flush before its memory is read directly. Rows lie
    // stride bytes apart, which need not be 4 * width.
    uint32_t Pixel(int x, int y) {
        cairo_surface_flush(surface_);
        const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        uint32_t p;
        std::memcpy(&p, row + 4 * x, 4);
        return p;
    }
    // Pixels that are not white inside the rectangle [x0, x1) x [y0, y1).
    int InkIn(int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Pixel(x, y) != 0xFFFFFFFFu) ++n;
        return n;
    }

private:
    // Declared before cr_ because members are initialised in declaration order and the context is
    // created on this surface.
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

RichTextDefaults Mono10() {
    RichTextDefaults d;
    d.face = "Courier New";  // drawn as Liberation Mono: 8 px a character at 10 pt
    // 10 pt is 13.33 px at 96 pixels to the inch, and an advance of 0.6 em makes that the 8 px on
    // which the rectangles and ink positions below are based.
    d.sizePoints = 10;
    return d;
}

// The height of one line of the font, measured by the layout itself.
double LineHeight(const RichTextDefaults& d) {
    RichTextFit fit = LayoutRichText(nullptr, RichTextFromPlain("X"), CRect(0, 0, 1000, 1000), d, false);
    return fit.height;
}

TEST(RichTextLayout, ReportsTheFirstCharacterOfTheFirstLineThatDidNotFit) {
    const RichTextDefaults d = Mono10();
    const double h = LineHeight(d);
    ASSERT_GT(h, 10);
    ASSERT_LT(h, 20);
    // 84 px hold ten characters a line: the words wrap one to a line.
    const std::string text = "0123456789 abcdefghi ABCDEFGHI xyz";
    const RichTextDocument doc = RichTextFromPlain(text);
    struct Case {
        double lines;  // rectangle height in lines
        size_t first;  // first character that did not fit
    };
    // The lines start at characters 0, 11, 21 and 31; the blank at a wrap belongs to the line
    // before it. A line that fits only in part counts as not fitting: 1.5 lines stop at 11 just as
    // 1.0 does, and 3.9 lines still leave out xyz. When everything fits, the index is the text
    // length, 34.
    const Case cases[] = {{0.5, 0}, {1.0, 11}, {1.5, 11}, {2.5, 21}, {3.9, 31}, {4.0, text.size()}, {10, text.size()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        // The width is 94 - 10 = 84 px: ten characters take 80 and an eleventh would need 88.
        CRect rect(10, 20, 94, 20 + static_cast<int>(c.lines * h + 0.5));
        Canvas canvas(120, 200);
        RichTextFit fit = LayoutRichText(canvas.cr(), doc, rect, d, true);
        EXPECT_EQ(fit.firstUnfittedChar, c.first);
        EXPECT_EQ(fit.firstUnfittedByte, c.first);
        EXPECT_EQ(fit.allFitted, c.first == text.size());
        // Measuring alone gives the same answer.
        EXPECT_EQ(LayoutRichText(nullptr, doc, rect, d, false).firstUnfittedChar, c.first);
    }
}

TEST(RichTextLayout, IndexCountsParagraphEndsAndCodePoints) {
    const RichTextDefaults d = Mono10();
    const double h = LineHeight(d);
    // "αβγ" are three characters (six bytes); the paragraph end is one.
    const RichTextDocument doc = RichTextFromPlain("\u03b1\u03b2\u03b3\nsecond\nthird");
    CRect rect(0, 0, 200, static_cast<int>(2.5 * h));
    RichTextFit fit = LayoutRichText(nullptr, doc, rect, d, false);
    EXPECT_EQ(fit.firstUnfittedChar, 11u);  // 3 + 1 + 6 + 1
    // 6 + 1 + 6 + 1, as each of these Greek letters takes two bytes in UTF-8.
    EXPECT_EQ(fit.firstUnfittedByte, 14u);
    EXPECT_EQ(std::string(RichPlainText(doc)).substr(fit.firstUnfittedByte), "third");
    fit = LayoutRichText(nullptr, doc, CRect(0, 0, 200, 1000), d, false);
    EXPECT_TRUE(fit.allFitted);
    // 11 + 5: the last paragraph adds no paragraph end to the count.
    EXPECT_EQ(fit.firstUnfittedChar, 16u);
    EXPECT_EQ(fit.firstUnfittedByte, RichPlainText(doc).size());
}

TEST(RichTextLayout, EmptyParagraphTakesTheHeightOfItsMark) {
    // The documents differ only in the size at the second \par, 8 pt against 36 pt, so the empty
    // paragraph alone accounts for a difference in height.
    RichTextDocument small = ReadRtf(R"({\rtf1\fs16 a\par\fs16\par\fs16 b})");
    RichTextDocument large = ReadRtf(R"({\rtf1\fs16 a\par\fs72\par\fs16 b})");
    const RichTextDefaults d;
    double hs = LayoutRichText(nullptr, small, CRect(0, 0, 300, 1000), d, false).height;
    double hl = LayoutRichText(nullptr, large, CRect(0, 0, 300, 1000), d, false).height;
    // 28 pt more is about 37 px, so 30 leaves some room for font metrics.
    EXPECT_GT(hl, hs + 30);
}

TEST(RichTextLayout, MeasuringDrawsNothingAndDrawingStaysInTheRectangle) {
    const RichTextDocument doc = RichTextFromPlain("A long line of text that will not fit into the narrow rectangle at all");
    const RichTextDefaults d = Mono10();
    CRect rect(20, 20, 60, 50);
    {
        Canvas canvas(100, 100);
        // A real context is passed here, so only the flag keeps the image white.
        LayoutRichText(canvas.cr(), doc, rect, d, false);
        EXPECT_EQ(canvas.InkIn(0, 0, 100, 100), 0);
    }
    Canvas canvas(100, 100);
    RichTextFit fit = LayoutRichText(canvas.cr(), doc, rect, d, true);
    EXPECT_FALSE(fit.allFitted);
    EXPECT_GT(canvas.InkIn(20, 20, 60, 50), 0);
    // The first area contains the second, so equal counts mean that no ink lies outside the
    // rectangle.
    EXPECT_EQ(canvas.InkIn(0, 0, 100, 100), canvas.InkIn(20, 20, 60, 50));
}

TEST(RichTextLayout, SymbolFaceShowsTheGreekLetters) {
    // A plain text in the Symbol face draws "W" as an omega, like RTF text
    // in the Symbol font, and like the omega written directly.
    RichTextDefaults symbol;
    symbol.face = "Symbol";
    symbol.sizePoints = 20;
    RichTextDefaults times = symbol;
    times.face = "Times New Roman";
    Canvas a(60, 40), b(60, 40), c(60, 40), latin(60, 40);
    CRect rect(0, 0, 60, 40);
    LayoutRichText(a.cr(), RichTextFromPlain("W"), rect, symbol, true);
    // The defaults name Times here, so the omega can only come from the font table; \fs40 is the
    // same 20 pt.
    LayoutRichText(b.cr(), ReadRtf(R"({\rtf1{\fonttbl{\f0\fcharset2 Symbol;}}\f0\fs40 W})"), rect, times, true);
    LayoutRichText(c.cr(), RichTextFromPlain("\u03a9"), rect, times, true);
    LayoutRichText(latin.cr(), RichTextFromPlain("W"), rect, times, true);
    cairo_surface_flush(a.surface());
    cairo_surface_flush(b.surface());
    cairo_surface_flush(c.surface());
    cairo_surface_flush(latin.surface());
    const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(a.surface())) * 40;
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(a.surface()), cairo_image_surface_get_data(c.surface()), bytes), 0);
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(b.surface()), cairo_image_surface_get_data(c.surface()), bytes), 0);
    // This check and the next give the equalities their weight: a Latin W looks different, and the
    // omega picture is not blank.
    EXPECT_NE(std::memcmp(cairo_image_surface_get_data(latin.surface()), cairo_image_surface_get_data(c.surface()), bytes), 0);
    EXPECT_GT(c.InkIn(0, 0, 60, 40), 20);
}

TEST(RichTextLayout, AlignmentMovesTheInk) {
    const RichTextDefaults d = Mono10();
    // Mean x of the non-white pixels, or -1 when nothing was drawn, a value that no expectation
    // below accepts.
    auto inkCentre = [&](const char* rtf) {
        Canvas canvas(200, 30);
        LayoutRichText(canvas.cr(), ReadRtf(rtf), CRect(0, 0, 200, 30), d, true);
        long sum = 0, n = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 200; ++x)
                if (canvas.Pixel(x, y) != 0xFFFFFFFFu) {
                    sum += x;
                    ++n;
                }
        return n ? static_cast<double>(sum) / static_cast<double>(n) : -1.0;
    };
    double left = inkCentre(R"({\rtf1 mmmm})");
    double centre = inkCentre(R"({\rtf1\qc mmmm})");
    double right = inkCentre(R"({\rtf1\qr mmmm})");
    double indented = inkCentre(R"({\rtf1\li1500 mmmm})");  // 100 px
    // Four characters make 32 px, so their centre lies 16 px from the left edge. Centred it is 200
    // / 2 = 100, right aligned 200 - 16 = 184, and indented 100 + 16 = 116. The 3 px allow for
    // uneven ink within the letters.
    EXPECT_NEAR(left, 16, 3);
    EXPECT_NEAR(centre, 100, 3);
    EXPECT_NEAR(right, 184, 3);
    EXPECT_NEAR(indented, 116, 3);
}

TEST(RichTextLayout, FontFamilies) {
    // Case does not matter for a known face. An unknown name stays first in a comma-separated
    // list, followed by a fallback chosen by the family word, or the sans face without one. A
    // comma inside a name is taken out because it would split the list.
    EXPECT_EQ(MapFontFamily("Arial"), "Liberation Sans");
    EXPECT_EQ(MapFontFamily("times new roman"), "Liberation Serif");
    EXPECT_EQ(MapFontFamily("Courier New"), "Liberation Mono");
    EXPECT_EQ(MapFontFamily("Garamond", "roman"), "Garamond,Liberation Serif");
    EXPECT_EQ(MapFontFamily("Odd,Name"), "OddName,Liberation Sans");
    EXPECT_EQ(MapFontFamily(""), "Liberation Sans");
}

// The rendered sample is compared with a golden picture: a pixel differs when
// a channel is off by more than 64 of 255, and at most 1% of the pixels may
// differ (font rasterisers of different versions move edges slightly).
TEST(RichTextLayout, RenderedSampleMatchesTheGoldenPicture) {
    const char* rtf =
        R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset2 Symbol;}{\f2\froman Times New Roman;}})"
        R"({\colortbl ;\red200\green0\blue0;\red0\green0\blue160;})"
        R"(\pard\qc\plain\f0\fs24\b Resistor\b0  R1 = 4.7 k\f1 W\par)"
        R"(\pard\li240\plain\f2\fs20\i italic\i0 , \ul underlined\ulnone , \cf1 red\cf0  and \cf2 blue\cf0\par)"
        R"(\pard\qr\plain\f0\fs16 x\super 2\nosupersub  + y\sub i\nosupersub\tab end\par})";
    Canvas canvas(240, 80);
    RichTextDefaults d;
    LayoutRichText(canvas.cr(), ReadRtf(rtf), CRect(4, 4, 236, 76), d, true);
    cairo_surface_flush(canvas.surface());

    const std::string golden = std::string(VEXO_SOURCE_DIR) + "/tests/text/rtf/golden/rich_text_sample.png";
    // With this variable set the test overwrites the stored picture with the current rendering and
    // compares nothing, so look at the new picture before keeping it.
    if (std::getenv("VEXO_UPDATE_GOLDEN")) {
        ASSERT_EQ(cairo_surface_write_to_png(canvas.surface(), golden.c_str()), CAIRO_STATUS_SUCCESS);
        GTEST_SKIP() << "golden picture written: " << golden;
    }
    cairo_surface_t* expected = cairo_image_surface_create_from_png(golden.c_str());
    ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << golden;
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> guard(expected, cairo_surface_destroy);
    // The loop below indexes the stored picture by the canvas size, so another size has to end the
    // test before its bytes are read.
    ASSERT_EQ(cairo_image_surface_get_width(expected), canvas.width());
    ASSERT_EQ(cairo_image_surface_get_height(expected), canvas.height());
    cairo_surface_flush(expected);
    const unsigned char* e = cairo_image_surface_get_data(expected);
    const int stride = cairo_image_surface_get_stride(expected);
    int differing = 0;
    int ink = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            uint32_t want;
            std::memcpy(&want, e + y * stride + 4 * x, 4);
            uint32_t got = canvas.Pixel(x, y);
            if (got != 0xFFFFFFFFu) ++ink;
            // Goes through the four 8-bit channels, alpha included; the break counts a pixel once
            // however many channels are off.
            for (int shift = 0; shift < 32; shift += 8) {
                int a = static_cast<int>((want >> shift) & 0xFF), b = static_cast<int>((got >> shift) & 0xFF);
                if (std::abs(a - b) > 64) {
                    ++differing;
                    break;
                }
            }
        }
    EXPECT_GT(ink, 500);  // the sample drew text
    EXPECT_LE(differing, canvas.width() * canvas.height() / 100) << differing << " pixels differ";
}

}  // namespace
