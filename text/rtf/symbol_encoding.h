// The Symbol font's own encoding: texts written in the Symbol font hold
// bytes whose glyphs are Greek letters and mathematical signs ("W" shows as
// an omega). They are mapped to Unicode for drawing and plain text, and back
// when the text is stored in the Symbol font again.
#pragma once

#include <cstdint>

// The Unicode character of a Symbol font byte. Bytes with no glyph map to
// the private-use character U+F000 + byte.
char32_t SymbolByteToUnicode(uint8_t byte);

// The Symbol font byte of a character, or -1 when the font has none. The
// private-use characters U+F020..U+F0FF map to their low byte.
int UnicodeToSymbolByte(char32_t cp);
