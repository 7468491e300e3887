// Reads a stored rich-text block (RTF or plain text), extracts its plain
// text, writes it again and reads that back twice; runs both rewrites of the
// block and lays out the text in a small rectangle without drawing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/rtf/rich_text_layout.h"
#include "text/rtf/rtf_reader.h"
#include "text/rtf/rtf_rewrite.h"
#include "text/rtf/rtf_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view block(reinterpret_cast<const char*>(data), size);
    RichTextDocument doc = ReadRichTextBlock(block);
    std::string plain = RichPlainText(doc);
    if (SanitizeUtf8(plain) != plain) std::abort();  // the reader's text is always valid
    // Whatever was read, writing and reading it is a projection: a second
    // round gives the same document.
    RichTextDocument once = ReadRtf(WriteRtf(doc));
    RichTextDocument twice = ReadRtf(WriteRtf(once));
    if (!(once == twice)) std::abort();
    ScaleRtfFontSizes(block, 1.28);
    FixSymbolFontCharset(block);
    // Layout is the slow part: only for small inputs.
    if (size < 2048) LayoutRichText(nullptr, doc, CRect(0, 0, 120, 60), RichTextDefaults{}, false);
    return 0;
}
