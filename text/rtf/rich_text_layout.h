// Laying out a rich-text document in a rectangle with Pango, as a text part
// is drawn on the sheet: paragraphs wrap at the rectangle's width, lines are
// taken while they fit its height, and the answer tells the first character
// that did not fit. Drawing is onto a Cairo context in its user space (the
// drawing context's logical units, 96 per inch at one-to-one zoom), so any
// transform of the context scales the text with it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/geometry.h"
#include "text/rtf/rich_text.h"

typedef struct _cairo cairo_t;

struct RichTextFit {
    // The first character that did not fit, as an index into the code
    // points of RichPlainText(doc) (a paragraph end counts as one), and as a
    // byte offset into that text. Both equal the text's length when every
    // line fitted.
    size_t firstUnfittedChar = 0;
    size_t firstUnfittedByte = 0;
    bool allFitted = true;
    // Height from the rectangle's top to the bottom of the last line that
    // fitted.
    double height = 0;
};

// Lays out the document in the rectangle and, when `render` is set, draws
// the lines that fit (clipped to the rectangle). The defaults supply face,
// size and colour where the document sets none. A null context measures
// only.
RichTextFit LayoutRichText(cairo_t* cr, const RichTextDocument& doc, const CRect& rect, const RichTextDefaults& defaults,
                           bool render);

// The font family list drawn for a face as designs name it: "Arial",
// "Times New Roman" and "Courier New" become Liberation Sans, Serif and
// Mono; any other face is tried first and falls back by its RTF family
// ("roman" serif, "modern" mono, else sans).
std::string MapFontFamily(std::string_view face, std::string_view rtfFamily = {});
