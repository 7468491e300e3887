// CRTFData: the stored text of a text part. A byte block in RTF or in plain
// text (Windows-1252, as design files hold it), or no block at all, plus the
// plain text as a string. The block is what the editor and the renderer
// take; the string is what value labels show and what the question side
// compares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/rtf/rich_text.h"

class CArchive;
class RichTextEditorWindow;

// Format word of a block.
enum : uint16_t {
    kRtfFormatPlain = 1,       // the block holds plain text
    kRtfFormatRtf = 2,         // the block holds RTF
    kRtfFormatStringOnly = 4,  // no block: the string alone is the text
    kRtfFormatLocked = 8,      // never filled from an editor or SetText
    // Value labels and meter readings: string only, locked.
    kRtfFormatLockedString = kRtfFormatStringOnly | kRtfFormatLocked,
};

class CRTFData {
public:
    CRTFData() = default;
    virtual ~CRTFData() = default;
    CRTFData(const CRTFData&) = default;
    CRTFData& operator=(const CRTFData&) = default;

    // Size (DWORD), format (WORD), the block's bytes, the string. The size
    // read is checked against the bytes left before anything is allocated.
    virtual void Serialize(CArchive& ar);

    // The string is stored; unless the block is locked, its bytes (in
    // Windows-1252) become a plain-text block.
    void SetText(std::string_view utf8);

    // The editor transfer. Loading: a string-only block, or plainOnly, gives
    // the window the string; otherwise the block goes in as RTF or plain
    // text by its format. Reading back: the window's plain text becomes the
    // string and, unless locked, its RTF becomes the block (format RTF).
    void LoadIntoWindow(RichTextEditorWindow& window, bool plainOnly) const;
    void ReadFromWindow(const RichTextEditorWindow& window);

    // Back to the empty state: no block, format 4, empty string.
    void Clear();

    uint32_t GetSize() const { return static_cast<uint32_t>(bytes_.size()); }
    uint16_t GetFormat() const { return format_; }
    void SetFormat(uint16_t format) { format_ = format; }
    bool IsLocked() const { return (format_ & kRtfFormatLocked) != 0; }
    // True when there are bytes to draw: a non-empty block that is not
    // marked string-only.
    bool HasBlock() const { return !bytes_.empty() && !(format_ & kRtfFormatStringOnly); }
    // The block's bytes, exactly GetSize() of them.
    const std::string& GetBlock() const { return bytes_; }
    // Replaces the block and its format, keeping the string.
    void SetBlock(std::string bytes, uint16_t format);
    const std::string& GetText() const { return text_; }
    // Sets the string alone, whatever the format.
    void SetString(std::string utf8) { text_ = std::move(utf8); }

    // The document to draw: the block (RTF keeps its own formatting, plain
    // text is wholly in the format), or the string when there is no block.
    RichTextDocument ToDocument(const RichTextDefaults& format) const;

    friend bool operator==(const CRTFData&, const CRTFData&) = default;

private:
    uint16_t format_ = kRtfFormatStringOnly;
    std::string bytes_;  // raw block bytes (not UTF-8 for plain text)
    std::string text_;   // UTF-8
};
