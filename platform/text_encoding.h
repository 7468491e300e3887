// Conversions at the file boundary: the program's text is UTF-8, design
// files hold Windows-1252 bytes (and, when reading only, UTF-16LE strings).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Windows-1252 bytes to UTF-8. Bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252. Each character without a Windows-1252 form (and
// each malformed UTF-8 sequence) becomes '?'; `lost` counts them.
std::string Utf8ToCp1252(std::string_view utf8, int* lost = nullptr);

// UTF-16LE code units to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& units);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// The longest prefix of `text` of at most `limit` bytes that ends on a
// UTF-8 character boundary.
std::string CutUtf8(const std::string& text, size_t limit);

// Reverses a NUL-terminated text in place (the first and last characters
// swap, then the second and the second-to-last, ...) and answers it; a
// null or empty text stays as it is.
char* ReverseStringInPlace(char* text);
