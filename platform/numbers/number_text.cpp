#include "platform/numbers/number_text.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {
locale_t CLocale() {
    // Created once and kept for the life of the process.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// --- printf-style formatting of one double ---
//
// The C library rounds an exact binary tie (15.125 to four digits) to even;
// the texts of this program round it half away from zero ("15.13"). So the
// digits are taken from the exact decimal expansion of the double and
// rounded here, which also keeps the result independent of the locale.

// The flags, width, precision and conversion of one "%..." directive.
struct Directive {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool alt = false;
    int width = 0;
    int precision = -1;  // none given
    char conv = 0;
};

// Digits d0 d1 d2 ... of a finite non-negative value, |v| = d0.d1d2... x 10^exp10.
struct ExactDecimal {
    std::string digits;
    int exp10 = 0;
};

// 767 significant digits hold the whole exact expansion of every double.
constexpr int kExactDigits = 767;
// Precisions beyond this are not asked of the formatter (the digits past
// the exact expansion are zeros anyway); it also bounds the output.
constexpr int kMaxPrecision = 1100;

ExactDecimal ExactDigitsOf(double a) {
    ExactDecimal d;
    if (a == 0) {
        d.digits = "0";
        return d;
    }
    // fmt's precise conversion gives the exact digits; a precision past the
    // expansion's length only appends zeros.
    const std::string s = fmt::format("{:.{}e}", a, kExactDigits - 1);
    const size_t e = s.find('e');
    d.digits.reserve(static_cast<size_t>(kExactDigits));
    d.digits.push_back(s[0]);
    d.digits.append(s, 2, e - 2);
    int x = 0;
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), x);
    d.exp10 = x;
    return d;
}

// The first n significant digits (n >= 1), rounded half away from zero; a
// carry out of the first digit raises the exponent.
ExactDecimal RoundToSignificant(const ExactDecimal& d, int n) {
    ExactDecimal r;
    r.exp10 = d.exp10;
    const size_t count = static_cast<size_t>(n);
    r.digits = d.digits.substr(0, std::min(count, d.digits.size()));
    r.digits.resize(count, '0');
    if (count < d.digits.size() && d.digits[count] >= '5') {
        size_t i = count;
        while (i > 0 && r.digits[i - 1] == '9') r.digits[--i] = '0';
        if (i == 0) {
            r.digits.insert(r.digits.begin(), '1');
            r.digits.pop_back();
            ++r.exp10;
        } else {
            ++r.digits[i - 1];
        }
    }
    return r;
}

// |v| rounded to `precision` decimals, as "123.45".
std::string FixedBody(const ExactDecimal& d, int precision, bool alt) {
    // The digits kept are those down to 10^-precision.
    const int64_t kept = int64_t{d.exp10} + 1 + precision;
    std::string units;  // round(|v| * 10^precision)
    if (d.digits == "0" || kept < 0) {
        units = "0";
    } else if (kept == 0) {
        units = d.digits[0] >= '5' ? "1" : "0";
    } else {
        const ExactDecimal r = RoundToSignificant(d, static_cast<int>(kept));
        units = r.digits;
        if (r.exp10 != d.exp10) units.push_back('0');  // carried into a new digit
    }
    const size_t p = static_cast<size_t>(precision);
    if (units.size() < p + 1) units.insert(0, p + 1 - units.size(), '0');
    std::string out = units.substr(0, units.size() - p);
    if (p > 0 || alt) out.push_back('.');
    out.append(units, units.size() - p, p);
    return out;
}

std::string ExponentText(int e, bool upper) {
    std::string out(1, upper ? 'E' : 'e');
    out.push_back(e < 0 ? '-' : '+');
    const std::string digits = std::to_string(e < 0 ? -e : e);
    if (digits.size() < 2) out.push_back('0');
    return out + digits;
}

// |v| with `precision` digits after the first, as "1.2345e+02".
std::string ExponentBody(const ExactDecimal& d, int precision, bool alt, bool upper) {
    const ExactDecimal r = d.digits == "0" ? ExactDecimal{std::string(static_cast<size_t>(precision) + 1, '0'), 0}
                                           : RoundToSignificant(d, precision + 1);
    std::string out(1, r.digits[0]);
    if (precision > 0 || alt) out.push_back('.');
    out.append(r.digits, 1, std::string::npos);
    return out + ExponentText(r.exp10, upper);
}

// Drops the zeros that end a fraction, and a point left alone.
void TrimFraction(std::string& body) {
    const size_t point = body.find('.');
    if (point == std::string::npos) return;
    size_t end = body.find_first_of("eE", point);
    if (end == std::string::npos) end = body.size();
    size_t last = end;
    while (last > point + 1 && body[last - 1] == '0') --last;
    if (last == point + 1) --last;
    body.erase(last, end - last);
}

std::string GeneralBody(const ExactDecimal& d, int precision, bool alt, bool upper) {
    const int p = precision == 0 ? 1 : precision;
    const int x = d.digits == "0" ? 0 : RoundToSignificant(d, p).exp10;
    std::string body = (p > x && x >= -4) ? FixedBody(d, p - 1 - x, alt) : ExponentBody(d, p - 1, alt, upper);
    if (!alt) TrimFraction(body);
    return body;
}

// Reads one directive after its '%'; false for anything this formatter
// does not do.
bool ParseDirective(const char*& p, Directive& d) {
    for (;; ++p) {
        if (*p == '-') d.left = true;
        else if (*p == '+') d.plus = true;
        else if (*p == ' ') d.space = true;
        else if (*p == '0') d.zero = true;
        else if (*p == '#') d.alt = true;
        else break;
    }
    auto number = [&p](int& out) {
        out = 0;
        while (*p >= '0' && *p <= '9') {
            out = out * 10 + (*p++ - '0');
            if (out > kMaxPrecision) return false;
        }
        return true;
    };
    if (!number(d.width)) return false;
    if (*p == '.') {
        ++p;
        if (!number(d.precision)) return false;
    }
    while (*p == 'l' || *p == 'L') ++p;
    d.conv = *p;
    if (!std::strchr("fFeEgG", d.conv) || d.conv == 0) return false;
    ++p;
    return true;
}

bool FormatOneDouble(const char* pattern, double value, std::string& out) {
    out.clear();
    bool done = false;
    for (const char* p = pattern; *p;) {
        if (*p != '%') {
            out.push_back(*p++);
            continue;
        }
        ++p;
        if (*p == '%') {
            out.push_back(*p++);
            continue;
        }
        Directive d;
        if (done || !ParseDirective(p, d)) return false;
        done = true;
        const bool upper = d.conv == 'F' || d.conv == 'E' || d.conv == 'G';
        const char lower = static_cast<char>(d.conv | 0x20);
        const int precision = d.precision < 0 ? 6 : d.precision;
        std::string sign;
        if (std::signbit(value)) sign = "-";
        else if (d.plus) sign = "+";
        else if (d.space) sign = " ";
        std::string body;
        const bool finite = std::isfinite(value);
        if (!finite) {
            body = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        } else {
            const ExactDecimal digits = ExactDigitsOf(std::fabs(value));
            if (lower == 'f') body = FixedBody(digits, precision, d.alt);
            else if (lower == 'e') body = ExponentBody(digits, precision, d.alt, upper);
            else body = GeneralBody(digits, precision, d.alt, upper);
        }
        const size_t width = static_cast<size_t>(d.width);
        const size_t length = sign.size() + body.size();
        if (length >= width) out += sign + body;
        else if (d.left) out += sign + body + std::string(width - length, ' ');
        else if (d.zero && finite) out += sign + std::string(width - length, '0') + body;
        else out += std::string(width - length, ' ') + sign + body;
    }
    return done;
}
}  // namespace

double ParseLeadingNumber(std::string_view text) { return ParseLeadingNumber(text, nullptr); }

double ParseLeadingNumber(std::string_view text, size_t* used) {
    std::string s(text);  // strtod needs a terminator
    char* end = nullptr;
    double v = strtod_l(s.c_str(), &end, CLocale());
    if (used) *used = end ? static_cast<size_t>(end - s.c_str()) : 0;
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
    if (utf8.size() < static_cast<size_t>(extra) + 1) return 0xFFFD;
    for (int i = 1; i <= extra; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    return cp;
}

std::string FormatDouble(const char* printfPattern, double value) {
    std::string out;
    if (FormatOneDouble(printfPattern, value, out)) return out;
    // Anything the formatter above does not take (a conversion that is not
    // f, e or g, several conversions) goes to the general one.
    return fmt::sprintf(printfPattern, value);
}
