// The rich-text document: what the RTF reader keeps of a text block and what
// the layout draws and the writer stores. Text is UTF-8; a paragraph holds
// runs of equally formatted text. Inside a run '\t' is a tab and '\n' a line
// break within the paragraph.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The format a text is drawn with where the document says nothing: the face,
// size, effects and colour of a text part's character format. Plain texts
// are drawn wholly in it.
struct RichTextDefaults {
    std::string face = "Arial";  // as designs name fonts (mapped for drawing)
    double sizePoints = 12.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    uint32_t colour = 0;  // 0x00BBGGRR
    int charSet = 1;      // 2: symbol character set
};

enum class RichTextAlign : uint8_t { Left, Centre, Right, Justify };
enum class RichTextVertical : uint8_t { Normal, Super, Sub };

// Character formatting of a run. Unset fields fall back to the defaults.
struct RichCharStyle {
    int fontNumber = -1;  // \f number in the font table; -1: the document's default font
    int sizeHalfPoints = 0;  // 0: the defaults' size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    std::optional<uint32_t> colour;  // 0x00BBGGRR; none: automatic (the defaults' colour)
    int baselineHalfPoints = 0;      // \up positive, \dn negative
    RichTextVertical vertical = RichTextVertical::Normal;
    friend bool operator==(const RichCharStyle&, const RichCharStyle&) = default;
};

// Paragraph formatting; lengths in twips (1/1440 inch).
struct RichParaStyle {
    RichTextAlign align = RichTextAlign::Left;
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0;  // relative to the left indent; negative hangs
    int spaceBefore = 0;
    int spaceAfter = 0;
    std::vector<int> tabStops;  // ascending; empty: every half inch
    friend bool operator==(const RichParaStyle&, const RichParaStyle&) = default;
};

struct RichTextRun {
    std::string text;
    RichCharStyle style;
    friend bool operator==(const RichTextRun&, const RichTextRun&) = default;
};

struct RichParagraph {
    RichParaStyle style;
    std::vector<RichTextRun> runs;
    // The character format at the paragraph's end: it sets the height of an
    // empty paragraph.
    RichCharStyle markStyle;
    friend bool operator==(const RichParagraph&, const RichParagraph&) = default;
};

struct RichFont {
    int number = 0;       // \f number
    std::string name;     // UTF-8, without the closing ';'
    int charSet = 0;      // \fcharset (0 ANSI, 1 default, 2 symbol, ...)
    std::string family;   // "swiss", "roman", "modern", "script", "decor", "tech", "bidi", "nil" or empty
    friend bool operator==(const RichFont&, const RichFont&) = default;
};

struct RichTextDocument {
    std::vector<RichFont> fonts;
    int defaultFont = -1;  // \deff number; -1: the defaults' face
    std::vector<RichParagraph> paragraphs;

    // The font entry of a number, or null.
    const RichFont* FindFont(int number) const;
    // The entry a run's style draws with (its own, else the default font's);
    // null when the document names none: the defaults' face is used.
    const RichFont* FontOf(const RichCharStyle& style) const;
    friend bool operator==(const RichTextDocument&, const RichTextDocument&) = default;
};

// The plain text of a document: paragraphs separated by '\n', tabs as '\t',
// line breaks as '\n'.
std::string RichPlainText(const RichTextDocument& doc);

// A document of one run per paragraph from plain UTF-8 text: "\r\n", '\r'
// and '\n' end paragraphs. Malformed UTF-8 becomes U+FFFD.
RichTextDocument RichTextFromPlain(std::string_view utf8);

// UTF-8 with every malformed sequence (and every NUL) replaced, so that the
// text can go to the layout engine.
std::string SanitizeUtf8(std::string_view text);

// Number of code points in valid UTF-8.
size_t CountCodePoints(std::string_view utf8);

// True when the font is drawn through the Symbol font's own encoding: its
// name contains "symbol" in any case.
bool IsSymbolFontName(std::string_view name);
