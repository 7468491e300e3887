// Writing a rich-text document as RTF: what the reader keeps comes back the
// same (fonts, colours, character and paragraph formatting, tabs, line
// breaks). The output is 7-bit: characters outside ASCII are written as \u
// with a Windows-1252 fallback, and text in the Symbol font as the font's
// own bytes.
#pragma once

#include <string>
#include <string_view>

#include "text/rtf/rich_text.h"

std::string WriteRtf(const RichTextDocument& doc);

// An RTF block from plain text in one format: each line a paragraph, left
// aligned, without indents or tab stops. With the Symbol face the text's
// characters are the font's bytes (so "W" stands for an omega).
std::string MakeRtfFromText(std::string_view utf8, const RichTextDefaults& format);

// The document MakeRtfFromText writes.
RichTextDocument MakeRichTextFromPlain(std::string_view utf8, const RichTextDefaults& format);
