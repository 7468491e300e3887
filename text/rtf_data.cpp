/*
 * Moves a text between its archive form, the editor window and the drawable document. The format
 * word decides which of the two stored forms, block or string, is the source on the way out. Its
 * lock bit keeps the block from being replaced when new text comes in through SetText or
 * ReadFromWindow.
 */
#include "text/rtf_data.h"

#include "platform/archive.h"
#include "platform/text_encoding.h"
#include "text/rtf/rtf_reader.h"
#include "text/rtf/rtf_writer.h"
#include "text/rtf/text_editor_host.h"

void CRTFData::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << GetSize() << format_;
        ar.Write(bytes_.data(), bytes_.size());
        ar.WriteString(text_);
        return;
    }
    Clear();
    try {
        uint32_t size = 0;
        uint16_t format = 0;
        ar >> size >> format;
        // A damaged size must not make us allocate what the file cannot hold.
        ar.CheckCount(size, 1);
        // Read into locals first, so the members change together once the whole record is in; a
        // failure halfway leaves the cleared state.
        std::string bytes(size, '\0');
        ar.ReadExact(bytes.data(), bytes.size());
        std::string text = ar.ReadString();
        bytes_ = std::move(bytes);
        format_ = format;
        text_ = std::move(text);
    } catch (...) {
        Clear();
        throw;
    }
}

void CRTFData::SetText(std::string_view utf8) {
    text_.assign(utf8);
    if (IsLocked()) return;
    bytes_ = Utf8ToCp1252(utf8);
    format_ = kRtfFormatPlain;
}

void CRTFData::SetBlock(std::string bytes, uint16_t format) {
    bytes_ = std::move(bytes);
    format_ = format;
}

void CRTFData::Clear() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    // This drops the lock bit too; Serialize gets it back from the stored format.
    format_ = kRtfFormatStringOnly;
    text_.clear();
}

void CRTFData::LoadIntoWindow(RichTextEditorWindow& window, bool plainOnly) const {
    // The string-only bit is tested first and wins over the RTF bit.
    if ((format_ & kRtfFormatStringOnly) || plainOnly) {
        window.LoadPlainText(text_);
    } else if ((format_ & kRtfFormatRtf) && IsRtfBlock(bytes_)) {
        window.LoadRtf(bytes_);
    } else {
        // A plain-text block (or one marked RTF that is none) goes in as the
        // characters it holds.
        window.LoadPlainText(Cp1252ToUtf8(bytes_));
    }
}

void CRTFData::ReadFromWindow(const RichTextEditorWindow& window) {
    text_ = window.GetPlainText();
    if (IsLocked()) return;
    bytes_ = window.SaveRtf();
    format_ = kRtfFormatRtf;
}

RichTextDocument CRTFData::ToDocument(const RichTextDefaults& format) const {
    // An empty block counts as none, so the string is drawn even when the format says plain or
    // RTF.
    if (!HasBlock()) return MakeRichTextFromPlain(text_, format);
    if (format_ & kRtfFormatRtf) return ReadRichTextBlockInFormat(bytes_, format);
    return MakeRichTextFromPlain(Cp1252ToUtf8(bytes_), format);
}
