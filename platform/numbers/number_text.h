// Locale-independent text conversions shared by the number types: the
// desktop toolkit sets a locale, but typed numbers and stored texts always
// use '.' as the decimal point.
#pragma once

#include <string>
#include <string_view>

// Reads the number at the start of the text as the C library's atof does in
// the C locale: leading white space, an optional sign, decimal or
// hexadecimal digits with an optional exponent, "inf"; whatever follows the
// number (a prefix letter, a unit) is ignored. Text without a number reads
// as 0, and so does a not-a-number, which no quantity can hold.
double ParseLeadingNumber(std::string_view text);
// The same, also telling how many bytes the number took (0 when the text
// does not begin with one).
double ParseLeadingNumber(std::string_view text, size_t* used);

// The first character of UTF-8 text as a code point; 0 for empty text, and
// U+FFFD for a malformed sequence.
char32_t FirstCodePoint(std::string_view utf8);

// printf-style formatting of one double, independent of the locale
// ("%.3f", "%0.4g", ...). The f, e and g conversions round an exact tie
// half away from zero: "%0.4g" of 15.125 is "15.13", "%.0f" of 2.5 is "3".
std::string FormatDouble(const char* printfPattern, double value);
