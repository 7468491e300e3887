// Reading RTF into a rich-text document. The reader keeps what text blocks
// of designs hold: groups, control words and symbols, \'hh and \u in the
// font's character set, font and colour tables, character and paragraph
// formatting, tables (cells become tabs, rows paragraph ends) and field
// results; every other destination is skipped. It never fails: damaged or
// truncated RTF gives what could be read. Group nesting is bounded and the
// work is linear in the input.
#pragma once

#include <string_view>

#include "text/rtf/rich_text.h"

// True when the bytes begin with "{\rtf".
bool IsRtfBlock(std::string_view bytes);

RichTextDocument ReadRtf(std::string_view bytes);

// A stored rich-text block: RTF when it begins with "{\rtf", otherwise plain
// Windows-1252 text (as design files hold it).
RichTextDocument ReadRichTextBlock(std::string_view bytes);

// A stored block as a text part draws it: RTF keeps its own formatting (the
// format only fills in what it leaves unset, at layout), while plain text is
// wholly in the text's format.
RichTextDocument ReadRichTextBlockInFormat(std::string_view bytes, const RichTextDefaults& format);

// The plain text of a stored block (RichPlainText of ReadRichTextBlock).
std::string RtfPlainText(std::string_view bytes);
