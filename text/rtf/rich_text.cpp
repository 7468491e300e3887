/*
 * Supplies the lookups and text conversions of the rich-text document. Fonts are found by number
 * with a fallback to the default font, and plain text goes in and out as paragraphs parted by one
 * '\n'. The layout counts its positions in that same plain form, so a change to the separator must
 * be made in both places.
 */
#include "text/rtf/rich_text.h"

#include "platform/text_encoding.h"

// The first entry wins when a number occurs twice. The pointer leads into `fonts` and is lost when
// that vector grows.
const RichFont* RichTextDocument::FindFont(int number) const {
    for (const auto& f : fonts)
        if (f.number == number) return &f;
    return nullptr;
}

const RichFont* RichTextDocument::FontOf(const RichCharStyle& style) const {
    if (const RichFont* f = FindFont(style.fontNumber)) return f;
    return FindFont(defaultFont);
}

// Empty paragraphs keep their separator: "a", "" and "b" give "a\n\nb".
std::string RichPlainText(const RichTextDocument& doc) {
    std::string out;
    for (size_t i = 0; i < doc.paragraphs.size(); ++i) {
        if (i) out += '\n';
        for (const auto& run : doc.paragraphs[i].runs) out += run.text;
    }
    return out;
}

// A bad sequence costs one byte at a time, so good text right after it survives: E2 82 41 becomes
// two U+FFFD and then 'A'.
std::string SanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < n) {
        unsigned char c = byte(i);
        if (c < 0x80) {
            if (c == 0) AppendUtf8(out, 0xFFFD);
            else out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII.
        if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; minimum = 0x80; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; minimum = 0x800; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; minimum = 0x10000; }
        else { AppendUtf8(out, 0xFFFD); ++i; continue; }
        bool ok = i + static_cast<size_t>(extra) < n;  // the whole sequence is there
        if (ok) {
            for (int k = 1; k <= extra; ++k) {
                unsigned char cc = byte(i + static_cast<size_t>(k));
                if ((cc & 0xC0) != 0x80) { ok = false; break; }
                cp = (cp << 6) | (cc & 0x3F);
            }
        }
        // Refuses overlong forms, surrogates and values past Unicode's end: E0 80 AF decodes to
        // 0x2F, below the minimum of 0x800.
        if (ok && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            AppendUtf8(out, 0xFFFD);
            ++i;
            continue;
        }
        out.append(text.substr(i, static_cast<size_t>(extra) + 1));
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

size_t CountCodePoints(std::string_view utf8) {
    size_t count = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

RichTextDocument RichTextFromPlain(std::string_view utf8) {
    RichTextDocument doc;
    // Cleaned first, because replacements change the length and the offsets below must refer to
    // the final text.
    std::string text = SanitizeUtf8(utf8);
    size_t start = 0;
    auto addParagraph = [&](size_t end) {
        RichParagraph p;
        if (end > start) p.runs.push_back({text.substr(start, end - start), {}});
        doc.paragraphs.push_back(std::move(p));
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            addParagraph(i);
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // Runs even when nothing is left, so empty text gives one empty paragraph and "a\n" gives two.
    addParagraph(text.size());
    return doc;
}

bool IsSymbolFontName(std::string_view name) {
    static constexpr std::string_view kWord = "symbol";
    if (name.size() < kWord.size()) return false;
    for (size_t i = 0; i + kWord.size() <= name.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < kWord.size() && match; ++k) {
            char c = name[i + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            match = c == kWord[k];
        }
        if (match) return true;
    }
    return false;
}
