// Character sets of RTF texts: a font's \fcharset names the code page of the
// bytes written in that font (\'hh escapes and 8-bit characters).
#pragma once

#include <string>
#include <string_view>

// The code page of an RTF character set number; 0 when the number names
// none this program knows (the document's code page is used then).
int CodePageOfCharSet(int charSet);

// Bytes of a code page to UTF-8: 1252 through the platform's table, others
// through the C library's converters. A byte sequence the code page does not
// define becomes U+FFFD; an unknown code page is read as 1252.
std::string DecodeCodePage(std::string_view bytes, int codePage);

// UTF-8 to bytes of a code page; a character the code page lacks becomes
// '?'. An unknown code page is written as 1252.
std::string EncodeCodePage(std::string_view utf8, int codePage);

// True when the code page uses lead bytes (two-byte characters).
bool IsDoubleByteCodePage(int codePage);
