/*
 * Reads and writes numbers as text and decodes the first character of a UTF-8 string, giving a
 * fallback value rather than an error for unusable input.
 */
#include "text/numbers/number_text.h"

#include <fmt/printf.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {
locale_t CLocale() {
    // Created once and kept for the life of the process.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}
}  // namespace

double ParseLeadingNumber(std::string_view text) {
    std::string s(text);  // strtod needs a terminator
    // The C locale keeps '.' as the decimal point whatever the user's settings. Text after the
    // number is ignored, so "1.5k" gives 1.5, and text without a number gives 0.
    double v = strtod_l(s.c_str(), nullptr, CLocale());
    if (std::isnan(v)) return 0.0;
    return v;
}

char32_t FirstCodePoint(std::string_view utf8) {
    if (utf8.empty()) return 0;
    auto b = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    unsigned char c = b(0);
    if (c < 0x80) return c;
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
    else return 0xFFFD;
    // The length is checked before the following bytes are read; a cut-off character gives U+FFFD.
    if (utf8.size() < static_cast<size_t>(extra) + 1) return 0xFFFD;
    for (int i = 1; i <= extra; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0xFFFD;
        // Each following byte adds six bits: C2 B5 starts as 2 and becomes 0x80 | 0x35, which is
        // U+00B5.
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    return cp;
}

std::string FormatDouble(const char* printfPattern, double value) {
    return fmt::sprintf(printfPattern, value);
}
