// Text and numbers as the XML document form writes them: character data
// and attribute values escaped, always well-formed UTF-8, and numbers in
// the general format with a given count of significant digits, independent
// of the locale.
#pragma once

#include <string>
#include <string_view>

// Character data: '&', '<' and '>' escaped, a carriage return written as a
// reference (a parser would turn it into a line feed otherwise).
std::string XmlEscapeText(std::string_view text);
// An attribute value in double quotes: '&', '<' and '"' escaped, tab, line
// feed and carriage return written as references so that they survive the
// parser's normalisation of attribute values.
std::string XmlEscapeAttribute(std::string_view text);
// The text as well-formed UTF-8 holding only characters XML 1.0 allows:
// forbidden characters (C0 controls other than tab, line feed and carriage
// return, surrogates, U+FFFE and U+FFFF) are dropped, and each malformed
// byte sequence becomes U+FFFD.
std::string XmlCleanText(std::string_view text);

// A number as a stream in its default (general) format writes it with the
// given precision: "20000", "0.0454545", "1e-07". NaN and infinities, which
// no reader of the document could take, are written as 0.
std::string FormatXmlNumber(double value, int precision = 6);
