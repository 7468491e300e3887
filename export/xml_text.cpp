/*
 * Turns arbitrary bytes into text that can stand in an XML document, and doubles into short
 * decimal strings. The three text functions share one loop, Clean, which decodes a code point,
 * drops it if XML forbids it, and otherwise lets the caller's escape function replace it before it
 * is written back as UTF-8. They differ only in that escape function.
 */
#include "export/xml_text.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "platform/text_encoding.h"

namespace {

bool IsXmlChar(char32_t c) {
    if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (c == 0xFFFE || c == 0xFFFF) return false;
    return c <= 0x10FFFF;
}

// Decodes one UTF-8 sequence at `pos`; answers the code point and moves
// `pos` past it, or answers U+FFFD and moves one byte on for a malformed
// sequence (overlong forms and surrogates included).
char32_t DecodeOne(std::string_view s, size_t& pos) {
    // Needs pos < s.size(). The cast matters where char is signed: a byte such as 0xE2 would
    // otherwise be negative and pass as ASCII.
    const auto b0 = static_cast<uint8_t>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text loses one byte per call, so a final E2 82 gives
    // U+FFFD twice.
    if (pos + static_cast<size_t>(len) > s.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<uint8_t>(s[pos + static_cast<size_t>(i)]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += static_cast<size_t>(len);
    return cp;
}

// The escape function returns true when it has written its own replacement, false to have the
// character copied. The loop ends because DecodeOne moves on by at least one byte.
template <typename Escape>
std::string Clean(std::string_view text, Escape escape) {
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const char32_t c = DecodeOne(text, pos);
        if (!IsXmlChar(c)) continue;
        if (!escape(out, c)) AppendUtf8(out, c);
    }
    return out;
}

}  // namespace

std::string XmlCleanText(std::string_view text) {
    return Clean(text, [](std::string&, char32_t) { return false; });
}

std::string XmlEscapeText(std::string_view text) {
    return Clean(text, [](std::string& out, char32_t c) {
        switch (c) {
            case '&': out += "&amp;"; return true;
            case '<': out += "&lt;"; return true;
            case '>': out += "&gt;"; return true;
            case '\r': out += "&#13;"; return true;
            default: return false;
        }
    });
}

// '>' and the apostrophe stay as they are, so the result fits only between double quotes.
std::string XmlEscapeAttribute(std::string_view text) {
    return Clean(text, [](std::string& out, char32_t c) {
        switch (c) {
            case '&': out += "&amp;"; return true;
            case '<': out += "&lt;"; return true;
            case '"': out += "&quot;"; return true;
            case '\t': out += "&#9;"; return true;
            case '\n': out += "&#10;"; return true;
            case '\r': out += "&#13;"; return true;
            default: return false;
        }
    });
}

std::string FormatXmlNumber(double value, int precision) {
    if (!std::isfinite(value)) value = 0.0;
    // Negative zero compares equal to 0.0, so this assignment removes its sign.
    if (value == 0.0) value = 0.0;  // no "-0"
    if (precision <= 0) precision = 6;
    if (precision > 30) precision = 30;
    // The general format drops trailing zeros and turns to an exponent for large values: 1234567
    // at precision 6 gives "1.23457e+06".
    return fmt::format("{:.{}g}", value, precision);
}
