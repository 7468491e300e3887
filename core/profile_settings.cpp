/*
 * Stores integers as base-26 letters and the default font as a binary record in a settings file.
 * The font lives in one process-wide object that loading replaces and saving writes out, so code
 * holding the reference sees a newly loaded font.
 */
#include "core/profile_settings.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/settings_file.h"
#include "platform/text_encoding.h"

namespace {
constexpr size_t kMaxLetterChars = 19;

CharFormat MakeFallbackDefaultFont() {
    CharFormat f = MakeResetCharFormat();
    f.height = 200;
    f.charSet = 1;
    return f;
}
}  // namespace

std::string FormatLetterInt(int value) {
    // Zero has no digits in the loop below and would come out empty, which GetProfileLetterInt
    // takes for a missing value.
    if (value == 0) return "a";
    // The magnitude in 64 bits so that INT_MIN has one too.
    int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    std::string letters;
    while (magnitude > 0) {
        // 28 gives 'C' (2), then 'B' (1), and reads "BC" once reversed; -28 gains its '-' last and
        // becomes "-BC".
        letters += static_cast<char>('A' + magnitude % 26);
        magnitude /= 26;
    }
    if (value < 0) letters += '-';
    // Written least significant first, read most significant first.
    ReverseStringInPlace(letters.data());
    return letters;
}

int ParseLetterInt(std::string_view text) {
    // The cut comes before the sign is removed, so a '-' uses up one of the 19 characters.
    text = text.substr(0, std::min(text.size(), kMaxLetterChars));
    bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    // The negative limit is one larger than INT_MAX, so that INT_MIN can be read back.
    const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
    int64_t value = 0;
    for (char c : text) {
        if (c < 'A' || c > 'Z') break;
        value = value * 26 + (c - 'A');
        // Stopping at the limit keeps value small enough that the next multiplication cannot
        // overflow 64 bits.
        if (value >= limit) {
            value = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

int GetProfileLetterInt(std::string_view section, std::string_view key, int defaultValue, std::string_view file) {
    std::optional<std::string> text = SettingsFile(file).GetString(section, key);
    if (!text || text->empty()) return defaultValue;
    return ParseLetterInt(*text);
}

bool WriteProfileLetterInt(std::string_view section, std::string_view key, int value, std::string_view file) {
    return SettingsFile(file).WriteString(section, key, FormatLetterInt(value));
}

CharFormat& ProcessDefaultFont() {
    static CharFormat font = MakeFallbackDefaultFont();
    return font;
}

bool LoadOrSaveDefaultFont(bool load, std::string_view file) {
    SettingsFile settings(file);
    if (!load) {
        auto bytes = ProcessDefaultFont().ToBytes();
        return settings.WriteStruct("Default Font", "Format", bytes.data(), bytes.size());
    }
    auto bytes = settings.GetStruct("Default Font", "Format", CharFormat::kStoredSize);
    if (!bytes) {
        // A failed load replaces whatever font was set before; it does not keep it.
        ProcessDefaultFont() = MakeFallbackDefaultFont();
        return false;
    }
    ProcessDefaultFont() = CharFormat::FromBytes(bytes->data());
    return true;
}
