// Process-wide settings kept in the settings file: integers written as
// base-26 capital letters, and the default font for new text.
#pragma once

#include <string>
#include <string_view>

#include "platform/char_format.h"

// The settings file of the program.
constexpr const char* kSettingsFileName = "zenbrook.ini";

// An integer in letters: 0 is "a"; any other value its base-26 digits
// 'A' (0) to 'Z' (25), most significant first; a negative value is its
// magnitude's letters after a '-'.
std::string FormatLetterInt(int value);
// The value of a letter text: an optional '-', then letters 'A' to 'Z'
// accumulated up to the first other character ("a" reads as 0). Only the
// first 19 characters count; a value beyond an int saturates.
int ParseLetterInt(std::string_view text);

// A letter integer from the settings file; the default when the key is
// missing or empty.
int GetProfileLetterInt(std::string_view section, std::string_view key, int defaultValue,
                        std::string_view file = kSettingsFileName);
bool WriteProfileLetterInt(std::string_view section, std::string_view key, int value,
                           std::string_view file = kSettingsFileName);

// The process default character format for new text. Starts as the reset
// record with a height of 200 twips and the default character set.
CharFormat& ProcessDefaultFont();
// Reads (load) or writes the process default font under [Default Font]
// "Format". A missing or damaged record resets the font (height 200
// twips, default character set). Answers whether the file was read or
// written.
bool LoadOrSaveDefaultFont(bool load, std::string_view file = kSettingsFileName);
