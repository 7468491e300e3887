/*
 * Prepares text for display in two independent steps: one turns arbitrary bytes into UTF-8, the
 * other cuts the middle out of long lines. The cutting finds characters by their lead bytes, so it
 * relies on input that is already well-formed, such as the repaired text.
 */
#include "platform/display_text.h"

#include <vector>

#include "platform/text_encoding.h"

namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0.
size_t Utf8SequenceAt(std::string_view s, size_t at) {
    const auto c = static_cast<unsigned char>(s[at]);
    size_t len;
    char32_t cp;
    if (c < 0x80) return 1;
    // C0 and C1 could only begin overlong forms, so they are refused here and the check at the end
    // needs no two-byte case.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (at + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[at + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

}  // namespace

std::string RepairUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t len = Utf8SequenceAt(bytes, at);
        if (len == 0) {
            // Only one byte is converted before the scan resumes, so a valid character after a
            // broken sequence survives: E2 82 41 becomes two converted bytes and a plain A.
            out += Cp1252ToUtf8(bytes.substr(at, 1));
            ++at;
        } else {
            out.append(bytes.substr(at, len));
            at += len;
        }
    }
    return out;
}

std::string ShortenLongLines(std::string_view utf8, size_t maxChars) {
    // Comparing before subtracting keeps the unsigned value from wrapping: 80 keeps 38 characters
    // at each end, anything below 8 keeps one.
    const size_t keep = maxChars / 2 > 2 ? maxChars / 2 - 2 : 1;
    std::string out;
    out.reserve(utf8.size() < 4 * maxChars ? utf8.size() : 4 * maxChars);
    size_t start = 0;
    while (start <= utf8.size()) {
        size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos) end = utf8.size();
        const std::string_view line = utf8.substr(start, end - start);
        // Where each character of the line begins.
        std::vector<size_t> begins;
        for (size_t i = 0; i < line.size(); ++i)
            if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) begins.push_back(i);
        if (begins.size() > maxChars) {
            out.append(line.substr(0, begins[keep]));
            out += " ... ";
            out.append(line.substr(begins[begins.size() - keep]));
        } else {
            out.append(line);
        }
        // The newline is added only where one was found, so a last line without one gains none.
        if (end == utf8.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}
