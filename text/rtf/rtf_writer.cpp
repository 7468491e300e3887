/*
 * Turns a rich-text document into RTF, and plain text in one format into such a document first.
 * The writer appends to one output string in the order RTF needs: header, font table, colour
 * table, then paragraphs with their runs. The colours are gathered from the styles beforehand,
 * because runs refer to them by position in the table. Plain text goes through the same writer, so
 * both ways share one set of escaping rules.
 */
#include "text/rtf/rtf_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/text_encoding.h"
#include "text/rtf/codepage.h"
#include "text/rtf/symbol_encoding.h"

namespace {

// Decodes valid UTF-8 (the document's text always is).
char32_t NextCodePoint(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the number of continuation bytes, and its remaining bits are the top of
    // the code point. For E2 82 AC two bytes follow the lead, and cp grows from 2 to 0x82 to
    // 0x20AC.
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

class Writer {
public:
    explicit Writer(const RichTextDocument& doc) : doc_(doc) {}

    // Good for one call per writer: the result is moved out and the collected colours are not
    // reset. The document is held by reference and must outlive the call.
    std::string Run() {
        out_ = "{\\rtf1\\ansi\\ansicpg1252";
        if (doc_.defaultFont >= 0) out_ += fmt::format("\\deff{}", doc_.defaultFont);
        out_ += "\\uc1";
        WriteFontTable();
        CollectColours();
        WriteColourTable();
        out_ += '\n';
        for (const auto& p : doc_.paragraphs) WriteParagraph(p);
        out_ += "}";
        return std::move(out_);
    }

private:
    void WriteFontTable() {
        if (doc_.fonts.empty()) return;
        out_ += "{\\fonttbl";
        for (const auto& f : doc_.fonts) {
            out_ += fmt::format("{{\\f{}", f.number);
            out_ += "\\f" + (f.family.empty() ? std::string("nil") : f.family);
            out_ += fmt::format("\\fcharset{} ", f.charSet);
            // The name in the font's code page, as it is read; braces,
            // backslashes and the ';' that would end the entry are escaped.
            int codePage = CodePageOfCharSet(f.charSet);
            std::string bytes = EncodeCodePage(f.name, codePage ? codePage : 1252);
            for (unsigned char c : bytes) {
                if (c == '\\' || c == '{' || c == '}') {
                    out_ += '\\';
                    out_ += static_cast<char>(c);
                } else if (c == ';' || c >= 0x80 || c < 0x20) {
                    out_ += fmt::format("\\'{:02x}", c);
                } else {
                    out_ += static_cast<char>(c);
                }
            }
            out_ += ";}";
        }
        out_ += "}";
    }

    void Collect(const RichCharStyle& s) {
        if (s.colour && std::find(colours_.begin(), colours_.end(), *s.colour) == colours_.end()) colours_.push_back(*s.colour);
    }

    void CollectColours() {
        for (const auto& p : doc_.paragraphs) {
            for (const auto& r : p.runs) Collect(r.style);
            Collect(p.markStyle);
        }
    }

    void WriteColourTable() {
        if (colours_.empty()) return;
        // The lone ';' is the empty entry 0, the automatic colour, so the first collected colour
        // has index 1.
        out_ += "{\\colortbl ;";
        // Red sits in the low byte: 0x0080FF gives red 255, green 128, blue 0.
        for (uint32_t c : colours_) out_ += fmt::format("\\red{}\\green{}\\blue{};", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        out_ += "}";
    }

    void WriteCharStyle(const RichCharStyle& s) {
        // Resets character formatting, so a run states its whole format and inherits nothing from
        // the run before; that is why effects that are off need no word.
        out_ += "\\plain";
        if (s.fontNumber >= 0) out_ += fmt::format("\\f{}", s.fontNumber);
        if (s.sizeHalfPoints > 0) out_ += fmt::format("\\fs{}", s.sizeHalfPoints);
        if (s.bold) out_ += "\\b";
        if (s.italic) out_ += "\\i";
        if (s.underline) out_ += "\\ul";
        if (s.strike) out_ += "\\strike";
        if (s.colour) {
            // The search succeeds because CollectColours went through the same run and mark
            // styles. A colour missed there would get an index past the table's end.
            auto it = std::find(colours_.begin(), colours_.end(), *s.colour);
            out_ += fmt::format("\\cf{}", 1 + (it - colours_.begin()));
        }
        if (s.baselineHalfPoints > 0) out_ += fmt::format("\\up{}", s.baselineHalfPoints);
        if (s.baselineHalfPoints < 0) out_ += fmt::format("\\dn{}", -s.baselineHalfPoints);
        if (s.vertical == RichTextVertical::Super) out_ += "\\super";
        if (s.vertical == RichTextVertical::Sub) out_ += "\\sub";
        // Ends the last control word. Without the space, a run starting with '5' after \fs24 would
        // read as size 245.
        out_ += ' ';
    }

    void WriteParagraph(const RichParagraph& p) {
        const RichParaStyle& ps = p.style;
        out_ += "\\pard";
        switch (ps.align) {
            case RichTextAlign::Left: break;
            case RichTextAlign::Centre: out_ += "\\qc"; break;
            case RichTextAlign::Right: out_ += "\\qr"; break;
            case RichTextAlign::Justify: out_ += "\\qj"; break;
        }
        if (ps.leftIndent) out_ += fmt::format("\\li{}", ps.leftIndent);
        if (ps.rightIndent) out_ += fmt::format("\\ri{}", ps.rightIndent);
        if (ps.firstIndent) out_ += fmt::format("\\fi{}", ps.firstIndent);
        if (ps.spaceBefore) out_ += fmt::format("\\sb{}", ps.spaceBefore);
        if (ps.spaceAfter) out_ += fmt::format("\\sa{}", ps.spaceAfter);
        for (int t : ps.tabStops) out_ += fmt::format("\\tx{}", t);
        for (const auto& r : p.runs) {
            WriteCharStyle(r.style);
            WriteText(r.text, doc_.FontOf(r.style));
        }
        // The mark's format keeps the height of an empty paragraph.
        if (p.runs.empty() || !(p.runs.back().style == p.markStyle)) WriteCharStyle(p.markStyle);
        out_ += "\\par\n";
    }

    void WriteUnicode(char32_t cp, bool cp1252Fallback) {
        auto unit = [&](uint32_t u) {
            // RTF takes the number as signed 16 bits, so U+F057 (61527) is written as -4009.
            int16_t signedUnit = static_cast<int16_t>(static_cast<uint16_t>(u));
            out_ += fmt::format("\\u{}", signedUnit);
        };
        if (cp > 0xFFFF) {
            // Beyond 16 bits the character goes out as a surrogate pair, each half with its own
            // '?'. U+1F600 leaves 0xF600 after the subtraction, giving 0xD83D and 0xDE00.
            unit(0xD800 + ((cp - 0x10000) >> 10));
            out_ += '?';
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
            out_ += '?';
            return;
        }
        unit(cp);
        std::string utf8;
        AppendUtf8(utf8, cp);
        int lost = 0;
        std::string fallback = Utf8ToCp1252(utf8, &lost);
        if (cp1252Fallback && !lost && fallback.size() == 1) out_ += fmt::format("\\'{:02x}", static_cast<unsigned char>(fallback[0]));
        else out_ += '?';
    }

    void WriteByte(unsigned char b) {
        if (b == '\\' || b == '{' || b == '}') {
            out_ += '\\';
            out_ += static_cast<char>(b);
        } else if (b >= 0x20 && b < 0x7F) {
            out_ += static_cast<char>(b);
        } else {
            out_ += fmt::format("\\'{:02x}", b);
        }
    }

    void WriteText(std::string_view text, const RichFont* font) {
        const bool symbol = font && IsSymbolFontName(font->name);
        const bool cp1252 = !font || font->charSet == 0 || font->charSet == 1;
        for (size_t i = 0; i < text.size();) {
            char32_t cp = NextCodePoint(text, i);
            if (cp == U'\t') {
                out_ += "\\tab ";
            } else if (cp == U'\n') {
                out_ += "\\line ";
            } else if (cp < 0x20) {
                // no other control characters in text
            } else if (symbol) {
                // The font's byte where it reads back as the same character.
                int b = UnicodeToSymbolByte(cp);
                if (b >= 0x20 && SymbolByteToUnicode(static_cast<uint8_t>(b)) == cp) WriteByte(static_cast<unsigned char>(b));
                else WriteUnicode(cp, false);
            } else if (cp < 0x7F) {
                WriteByte(static_cast<unsigned char>(cp));
            } else {
                WriteUnicode(cp, cp1252);
            }
        }
    }

    const RichTextDocument& doc_;
    std::vector<uint32_t> colours_;
    std::string out_;
};

}  // namespace

std::string WriteRtf(const RichTextDocument& doc) { return Writer(doc).Run(); }

RichTextDocument MakeRichTextFromPlain(std::string_view utf8, const RichTextDefaults& format) {
    RichTextDocument doc = RichTextFromPlain(utf8);
    RichFont font;
    font.number = 0;
    font.name = format.face;
    font.charSet = IsSymbolFontName(format.face) ? 2 : (format.charSet == 1 ? 0 : format.charSet);
    font.family = font.charSet == 2 ? "nil" : "swiss";
    doc.fonts.push_back(font);
    doc.defaultFont = 0;
    RichCharStyle style;
    style.fontNumber = 0;
    // In half points: 10.5 pt becomes 21. The clamp keeps the size between 1 pt and 1638 pt.
    style.sizeHalfPoints = std::clamp(static_cast<int>(std::lround(format.sizePoints * 2)), 2, 3276);
    style.bold = format.bold;
    style.italic = format.italic;
    style.underline = format.underline;
    style.strike = format.strike;
    // Colour 0 stays unset, so no \cf word is written and the reader's automatic colour applies.
    if (format.colour != 0) style.colour = format.colour & 0xFFFFFF;
    // Another face with character set 2 keeps its characters as they are, in step with WriteText,
    // which goes by the font name.
    const bool symbol = font.charSet == 2 && IsSymbolFontName(font.name);
    for (auto& p : doc.paragraphs) {
        p.markStyle = style;
        for (auto& r : p.runs) {
            r.style = style;
            if (!symbol) continue;
            // The characters are the font's bytes: show them as the font does.
            std::string mapped;
            for (size_t i = 0; i < r.text.size();) {
                char32_t cp = NextCodePoint(r.text, i);
                // 0x57 ('W') turns into omega here, and WriteText turns it back into the font's
                // byte. Tabs and characters above 0xFF pass through unmapped.
                AppendUtf8(mapped, cp >= 0x20 && cp <= 0xFF ? SymbolByteToUnicode(static_cast<uint8_t>(cp)) : cp);
            }
            r.text = std::move(mapped);
        }
    }
    return doc;
}

std::string MakeRtfFromText(std::string_view utf8, const RichTextDefaults& format) {
    return WriteRtf(MakeRichTextFromPlain(utf8, format));
}
