// Text from files on its way to the screen: kept as UTF-8 and short enough
// for a text box to lay out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text as UTF-8: well-formed UTF-8 sequences stay as they are, and each
// byte that is not part of one is read as the Windows-1252 byte that a
// design file holds (the conversion of the archive's strings). The result
// is always well-formed UTF-8, so that a toolkit never drops the text.
std::string RepairUtf8(std::string_view bytes);

// Each line of more than `maxChars` characters keeps its first and last
// characters, maxChars / 2 - 2 each, with " ... " between them; shorter
// lines stay whole. Counts characters of UTF-8 (never splits one).
std::string ShortenLongLines(std::string_view utf8, size_t maxChars);
