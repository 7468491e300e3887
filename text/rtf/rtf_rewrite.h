// Rewrites of stored RTF blocks that the document commands run on every
// text label. Both work on the bytes and change nothing but the control
// words they are about: escaped characters (\\, \{, \}) are single units of
// user text, and \bin data is passed over, so that text that merely looks
// like a control word is never rewritten.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Every font size control word ("\fs" followed by a digit, a backslash or
// white space) gets its size N times the factor, cut to an integer; a size
// word without digits counts as 24. Longer words that begin with the same
// letters are left alone. A factor that is not a finite number leaves the
// block unchanged.
std::string ScaleRtfFontSizes(std::string_view block, double factor);

// Makes every font table entry that names symbol/Symbol carry "\fcharset2":
// its character-set word is replaced, or, without one, the word is inserted
// after the entry's font family word. Other entries and the rest of the
// block are copied as they are; without a complete font table the block
// comes back unchanged.
std::string FixSymbolFontCharset(std::string_view block);

// The position of the '}' that closes the group in which `pos` lies (pos is
// just after the group's '{' or anywhere inside it at depth one);
// std::string_view::npos when the group does not close.
size_t FindGroupEnd(std::string_view rtf, size_t pos);
