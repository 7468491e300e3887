/*
 * Works through the whole file on each call, so nothing but the path is kept between calls. Lines
 * pass through SectionOf first and SplitKey second, and names are compared by EqualNoCase. A write
 * changes or inserts one line in the list, then hands the rebuilt text to WriteFileReplacing.
 * Records are an encoding on top of this: WriteStruct goes through WriteString, GetStruct through
 * GetString.
 */
#include "platform/settings_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "platform/file_io.h"

namespace {
// Folds ASCII letters alone, without the locale, so the bytes of other characters must match
// exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// A file that cannot be opened gives an empty list, the same as an empty file; WriteString can
// therefore start a new file without a separate case.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode keeps the carriage return, which has to go here because WriteString adds its
        // own to each line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // Text after the first ']' is ignored: "[ View ] x" gives "View", and "[]" gives an empty
    // name.
    return Trim(line.substr(1, close - 1));
}

// The key and value of a "key=value" line.
bool SplitKey(std::string_view line, std::string_view& key, std::string_view& value) {
    // The first '=' divides the line, so a value may hold more of them: "a = b=c" gives "a" and
    // "b=c".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::string SettingsFilePath(std::string_view name) {
    if (name.find('/') != std::string_view::npos) return std::string(name);
    std::filesystem::path dir;
    if (const char* d = std::getenv("VEXO_SETTINGS_DIR"); d && *d)
        dir = d;
    else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        dir = std::filesystem::path(x) / "vexo";
    else if (const char* h = std::getenv("HOME"); h && *h)
        dir = std::filesystem::path(h) / ".config" / "vexo";
    else
        dir = ".";
    return (dir / std::string(name)).string();
}

SettingsFile::SettingsFile(std::string_view name) : path_(SettingsFilePath(name)) {}

std::optional<std::string> SettingsFile::GetString(std::string_view section, std::string_view key) const {
    bool inSection = false;
    for (const std::string& line : ReadLines(path_)) {
        if (auto s = SectionOf(line)) {
            // Set anew at each header, so a section that occurs twice is searched in both places
            // and the first matching key wins.
            inSection = EqualNoCase(*s, section);
            continue;
        }
        std::string_view k, v;
        if (inSection && SplitKey(line, k, v) && EqualNoCase(k, key)) return std::string(v);
    }
    return std::nullopt;
}

bool SettingsFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    std::vector<std::string> lines = ReadLines(path_);
    std::string entry = fmt::format("{}={}", key, value);
    bool inSection = false, done = false;
    size_t sectionEnd = std::string::npos;  // index after the last line of the section
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        if (auto s = SectionOf(lines[i])) {
            // Stops at the header after the first matching section; a key added there comes before
            // a later section of the same name, so GetString finds it first.
            if (inSection) break;
            inSection = EqualNoCase(*s, section);
            if (inSection) sectionEnd = i + 1;
            continue;
        }
        if (!inSection) continue;
        std::string_view k, v;
        if (SplitKey(lines[i], k, v) && EqualNoCase(k, key)) {
            lines[i] = entry;
            done = true;
        } else if (!Trim(lines[i]).empty()) {
            // Moves past lines with content but not past blank ones: with "[A]", "x=1", "" and
            // "[B]" the new entry goes to index 2, ahead of the blank line.
            sectionEnd = i + 1;
        }
    }
    if (!done) {
        if (sectionEnd == std::string::npos) {
            if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
            lines.push_back(fmt::format("[{}]", section));
            lines.push_back(entry);
        } else {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), entry);
        }
    }

    std::error_code ec;
    std::filesystem::path target(path_);
    // The error code keeps a failure here from throwing; the write that follows decides the
    // answer.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    std::string reason;
    return WriteFileReplacing(path_, text, reason);
}

std::optional<std::vector<uint8_t>> SettingsFile::GetStruct(std::string_view section, std::string_view key,
                                                            size_t size) const {
    std::optional<std::string> text = GetString(section, key);
    // Two digits for each data byte and two for the checksum: a size of 4 needs 10 characters.
    if (!text || text->size() != 2 * size + 2) return std::nullopt;
    std::vector<uint8_t> bytes(size + 1);
    for (size_t i = 0; i <= size; ++i) {
        int hi = HexDigit((*text)[2 * i]), lo = HexDigit((*text)[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    if (sum != bytes[size]) return std::nullopt;
    bytes.pop_back();
    return bytes;
}

bool SettingsFile::WriteStruct(std::string_view section, std::string_view key, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    std::string text;
    text.reserve(2 * size + 2);
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        text += fmt::format("{:02X}", p[i]);
        // The sum wraps at 256: the bytes FF and 02 give 01, and the stored text is "FF0201".
        sum = static_cast<uint8_t>(sum + p[i]);
    }
    text += fmt::format("{:02X}", sum);
    return WriteString(section, key, text);
}
