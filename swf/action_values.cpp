/*
 * Converts the string values of actions to numbers and back, and reads level names and
 * form-encoded variables. ParseNumber is the strict reader and ToNumber wraps it, so text that is
 * not a number counts as 0. FormatNumber writes a double with at most 15 significant digits, which
 * hides binary noise such as that in 0.3. The pair functions split or join the text and leave the
 * escaping to FormEncode and FormDecode. Nothing here keeps state between calls.
 */
#include "swf/action_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace swf {

bool ParseNumber(std::string_view text, double& out) {
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t digitsStart = i;
    size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    // At least one digit must stand before or after the point, so "5." and ".5" pass while "." and
    // "-" fail. This also makes numeral[0] below valid.
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != n) return false;
    // from_chars takes no "+" and no locale.
    std::string numeral(text.substr(digitsStart));
    if (numeral[0] == '.') numeral.insert(numeral.begin(), '0');
    double v = 0;
    const auto [end, ec] = std::from_chars(numeral.data(), numeral.data() + numeral.size(), v);
    // from_chars reports a numeral beyond the range of a double, such as "1e999", as an error. On
    // every false return out keeps its old value.
    if (ec != std::errc() || end != numeral.data() + numeral.size() || !std::isfinite(v)) return false;
    out = text[0] == '-' ? -v : v;
    return true;
}

double ToNumber(std::string_view text) {
    double v = 0;
    return ParseNumber(text, v) ? v : 0.0;
}

int32_t ToInt32(double value) {
    if (std::isnan(value)) return 0;
    // The limits are tested before the cast, because casting a double outside the int range is
    // undefined in C++.
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::string FormatNumber(double value) {
    if (!std::isfinite(value)) return "#ERROR#";
    if (value == 0) return "0";
    const bool negative = value < 0;
    // The exact decimal digits, far enough that truncating them to 16
    // digits is exact.
    char buffer[128];
    // A precision of 60 gives 61 digits, so all[15] below exists for every finite value and the
    // text fits the buffer.
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 60);
    const std::string_view sci(buffer, static_cast<size_t>(res.ptr - buffer));
    const size_t e = sci.find('e');
    std::string all;
    for (size_t i = 0; i < e; ++i) {
        if (sci[i] != '.') all += sci[i];
    }
    int exponent = 0;
    // from_chars rejects a leading "+", so the sign of an exponent such as "e+05" is stepped over;
    // a "-" is kept.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exponent);
    // Fifteen digits; a sixteenth of 5 or more rounds the fifteenth up.
    std::string digits = all.substr(0, 15);
    // The double 0.3 has the digits 2999999999999999 and then 88; the sixteenth is 9, so the carry
    // runs through the nines and turns the 2 into 3, which prints as 0.3.
    if (all[15] >= '5') {
        int k = 14;
        while (k >= 0 && digits[static_cast<size_t>(k)] == '9') digits[static_cast<size_t>(k--)] = '0';
        // All fifteen digits were 9: 999999999999999.875 becomes 1 and zeros with the exponent
        // raised from 14 to 15, and prints as "1e15".
        if (k < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[static_cast<size_t>(k)];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = negative ? "-" : "";
    // An exponent of -5 puts four zeros after the point, as in 0.00001; -6 falls to the last
    // branch and gives "1e-6".
    if (exponent >= -5 && exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
    } else if (exponent >= 0 && exponent < 15) {
        const size_t whole = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits;
            out.append(whole - digits.size(), '0');
        } else {
            out += digits.substr(0, whole);
            out += '.';
            out += digits.substr(whole);
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(exponent);
    }
    return out;
}

int ParseLevelName(std::string_view text, size_t* used) {
    // Only text is folded to lower case, so word must be given in lower case.
    auto startsNoCase = [&](std::string_view word) {
        if (text.size() < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != word[i]) return false;
        }
        return true;
    };
    if (!startsNoCase("_level") && !startsNoCase("_flash")) return -1;
    // Both prefixes are six characters long, so the number starts at the same place for either.
    size_t i = 6;
    int64_t n = 0;
    const size_t first = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Counted without overflow: beyond the largest level it names none.
        if (n <= kMaxLevelNumber) n = n * 10 + (text[i] - '0');
        ++i;
    }
    if (i == first || n > kMaxLevelNumber) return -1;
    // Text after the digits is allowed: "_level3/a" gives 3 with used at 7. Callers that need a
    // bare level name compare used with the length.
    if (used) *used = i;
    return static_cast<int>(n);
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string FormEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // The byte is made unsigned first, since a negative char would give a negative index into
        // kHex.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string FormDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // A "%" without two characters after it ends the text.
            if (i + 2 >= text.size()) break;
            // The loop's own ++i adds one more step to those below: "%41" gives "A", "%G1" gives
            // "1" and "%4Gx" gives "x".
            const int hi = HexValue(text[i + 1]);
            if (hi < 0) {
                i += 1;  // the "%" and the bad digit go
                continue;
            }
            const int lo = HexValue(text[i + 2]);
            if (lo < 0) {
                i += 2;  // the "%", its first digit and the bad one go
                continue;
            }
            out += static_cast<char>(hi << 4 | lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> FormDecodePairs(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find('&', i);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view pair = text.substr(i, end - i);
        const size_t eq = pair.find('=');
        // Splitting comes before decoding, so an escaped "&" or "=" stays part of its name or
        // value. Only the first "=" divides: "a=b=c" is a with "b=c". Without "=", eq is npos and
        // the whole piece is the name.
        std::string name = FormDecode(pair.substr(0, eq));
        std::string value = eq == std::string_view::npos ? std::string() : FormDecode(pair.substr(eq + 1));
        if (!name.empty()) out.emplace_back(std::move(name), std::move(value));
        i = end + 1;
    }
    return out;
}

std::string FormEncodePairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (name.empty()) continue;
        // The separator depends on what is already written, so a skipped first pair leaves no
        // leading "&".
        if (!out.empty()) out += '&';
        out += FormEncode(name);
        out += '=';
        out += FormEncode(value);
    }
    return out;
}

}  // namespace swf
