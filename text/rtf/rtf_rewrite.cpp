#include "text/rtf/rtf_rewrite.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr auto npos = std::string_view::npos;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// A control sequence starting at a backslash.
struct Control {
    size_t end;            // just after the word and its parameter (the delimiter not included)
    std::string_view word; // letters; empty for a control symbol
    bool hasParam;
    long long param;
};

Control ScanControl(std::string_view s, size_t i) {
    Control c{i + 1, {}, false, 0};
    if (i + 1 >= s.size()) return c;
    if (!IsLetter(s[i + 1])) {
        c.end = i + 2;  // a control symbol: "\\", "\{", "\}", "\'", "\*", ...
        return c;
    }
    size_t j = i + 1;
    while (j < s.size() && IsLetter(s[j])) ++j;
    c.word = s.substr(i + 1, j - i - 1);
    bool negative = false;
    if (j + 1 < s.size() && s[j] == '-' && IsDigit(s[j + 1])) {
        negative = true;
        ++j;
    }
    while (j < s.size() && IsDigit(s[j])) {
        c.hasParam = true;
        if (c.param < 1000000000000LL) c.param = c.param * 10 + (s[j] - '0');
        ++j;
    }
    if (negative) c.param = -c.param;
    c.end = j;
    return c;
}

// The end of a \bin word's data: after the delimiter and the data bytes.
size_t SkipBinary(std::string_view s, const Control& c) {
    size_t j = c.end;
    if (j < s.size() && s[j] == ' ') ++j;
    if (c.hasParam && c.param > 0) j += static_cast<size_t>(std::min<long long>(c.param, static_cast<long long>(s.size() - j)));
    return j;
}

// The position after the control sequence at `i`, passing over \bin data.
size_t NextAfterControl(std::string_view s, size_t i) {
    Control c = ScanControl(s, i);
    if (c.word == "bin") return SkipBinary(s, c);
    return c.end;
}

// Finds a control word (with letters only, not followed by further letters)
// outside escaped text, from `from` on; npos when there is none.
size_t FindControlWord(std::string_view s, std::string_view word, size_t from, size_t to) {
    size_t i = from;
    while (i < to) {
        if (s[i] != '\\') {
            ++i;
            continue;
        }
        Control c = ScanControl(s, i);
        if (c.word == word && c.end <= to) return i;
        i = c.word == "bin" ? SkipBinary(s, c) : c.end;
    }
    return npos;
}

bool ContainsSymbolName(std::string_view entry) {
    return entry.find("symbol") != npos || entry.find("Symbol") != npos;
}

// The end of a font family word's tail: letters, digits and underscores.
size_t EndOfFamilyWord(std::string_view s, size_t i) {
    size_t j = i + 1;
    while (j < s.size() && (IsLetter(s[j]) || IsDigit(s[j]) || s[j] == '_')) ++j;
    return j;
}

std::string FixEntry(std::string_view entry) {
    if (!ContainsSymbolName(entry)) return std::string(entry);
    size_t at = FindControlWord(entry, "fcharset", 0, entry.size());
    if (at != npos) {
        Control c = ScanControl(entry, at);
        std::string out(entry.substr(0, at));
        out += "\\fcharset2";
        out += entry.substr(c.end);
        return out;
    }
    // No character-set word: insert one after the font family word, the
    // second word of the entry that begins with "\f".
    size_t first = npos, second = npos;
    for (size_t i = 0; i < entry.size();) {
        if (entry[i] != '\\') {
            ++i;
            continue;
        }
        Control c = ScanControl(entry, i);
        if (!c.word.empty() && c.word[0] == 'f') {
            if (first == npos) first = i;
            else {
                second = i;
                break;
            }
        }
        i = c.word == "bin" ? SkipBinary(entry, c) : c.end;
    }
    size_t word = second != npos ? second : first;
    if (word == npos) return std::string(entry);
    size_t end = EndOfFamilyWord(entry, word);
    std::string out(entry.substr(0, end));
    out += "\\fcharset2";
    out += entry.substr(end);
    return out;
}

// The end of an unbraced entry that starts at `k`: just after its ';', or
// where the table ends.
size_t EndOfUnbracedEntry(std::string_view body, size_t k) {
    size_t i = k;
    while (i < body.size()) {
        char c = body[i];
        if (c == ';') return i + 1;
        if (c == '\\') {
            i = NextAfterControl(body, i);
        } else if (c == '{') {
            size_t e = FindGroupEnd(body, i + 1);
            if (e == npos) return body.size();
            i = e + 1;
        } else if (c == '}') {
            return i;
        } else {
            ++i;
        }
    }
    return body.size();
}

}  // namespace

size_t FindGroupEnd(std::string_view rtf, size_t pos) {
    int depth = 1;
    size_t i = pos;
    while (i < rtf.size()) {
        char c = rtf[i];
        if (c == '\\') {
            i = NextAfterControl(rtf, i);
            continue;
        }
        if (c == '{') ++depth;
        else if (c == '}' && --depth == 0) return i;
        ++i;
    }
    return npos;
}

std::string ScaleRtfFontSizes(std::string_view block, double factor) {
    if (!std::isfinite(factor)) return std::string(block);
    std::string out;
    out.reserve(block.size() + block.size() / 8);
    const size_t n = block.size();
    size_t i = 0;
    while (i < n) {
        size_t next = block.find('\\', i);
        if (next == npos) {
            out.append(block.substr(i));
            break;
        }
        out.append(block.substr(i, next - i));
        i = next;
        Control c = ScanControl(block, i);
        if (c.word == "bin") {
            size_t e = SkipBinary(block, c);
            out.append(block.substr(i, e - i));
            i = e;
            continue;
        }
        const bool sizeWord = block.compare(i, 3, "\\fs") == 0 && i + 3 < n &&
                              (IsDigit(block[i + 3]) || block[i + 3] == '\\' || IsSpace(block[i + 3]));
        if (!sizeWord) {
            // Any other sequence (an escaped character is one unit, a longer
            // word merely beginning with the letters) is copied whole.
            out.append(block.substr(i, c.end - i));
            i = c.end;
            continue;
        }
        size_t j = i + 3;
        long long size = 0;
        bool digits = false;
        while (j < n && IsDigit(block[j])) {
            digits = true;
            if (size < 1000000000000LL) size = size * 10 + (block[j] - '0');
            ++j;
        }
        if (!digits) size = 24;
        double scaled = std::trunc(static_cast<double>(size) * factor);
        scaled = std::clamp(scaled, 0.0, 2147483647.0);
        out += fmt::format("\\fs{}", static_cast<long long>(scaled));
        i = j;
    }
    return out;
}

std::string FixSymbolFontCharset(std::string_view block) {
    const size_t table = FindControlWord(block, "fonttbl", 0, block.size());
    if (table == npos) return std::string(block);
    const size_t bodyStart = table + 8;  // after "\fonttbl"
    const size_t bodyEnd = FindGroupEnd(block, bodyStart);
    if (bodyEnd == npos) return std::string(block);

    std::string out(block.substr(0, bodyStart));
    std::string_view body = block.substr(bodyStart, bodyEnd - bodyStart);
    size_t k = 0;
    while (k < body.size()) {
        char c = body[k];
        if (c == '{') {
            size_t e = FindGroupEnd(body, k + 1);
            if (e == npos) {
                out.append(body.substr(k));
                break;
            }
            out += FixEntry(body.substr(k, e + 1 - k));
            k = e + 1;
        } else if (IsSpace(c) || c == '}') {
            out += c;
            ++k;
        } else {
            // An entry without braces runs to its ';'.
            size_t e = EndOfUnbracedEntry(body, k);
            if (e <= k) {
                out += c;
                ++k;
                continue;
            }
            out += FixEntry(body.substr(k, e - k));
            k = e;
        }
    }
    out.append(block.substr(bodyEnd));
    return out;
}
