// The values of movie actions: every value is a string, read as a number
// where an action needs one and written back in the player's own number
// format. Also the form encoding of variables and the level names
// ("_level3", "_flash3") that paths and URL targets use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace swf {

// Strings made by actions are cut to this length.
constexpr size_t kMaxActionString = 64 * 1024;

// A whole string as a number: optional sign, digits, optional "." and
// digits, optional exponent. False for anything else, also for a numeral
// outside the range of a double.
bool ParseNumber(std::string_view text, double& out);
// The number of a value; 0 when it is not a number.
double ToNumber(std::string_view text);
// At most 15 significant digits, plain from 1e-5 up to below 1e15, else
// "d.ddde[-]x"; trailing zeros dropped. A result that is not finite is
// "#ERROR#".
std::string FormatNumber(double value);
// A truncation toward zero held in 32 bits (saturating).
int32_t ToInt32(double value);

// "_level" or "_flash" (any case) and decimal digits at the start of a
// name: the level number (0 to 15999) and the characters used, or -1 when
// the name is not one or the number is outside that range.
int ParseLevelName(std::string_view text, size_t* used = nullptr);
constexpr int kMaxLevelNumber = 15999;

// application/x-www-form-urlencoded.
std::string FormEncode(std::string_view text);
std::string FormDecode(std::string_view text);
// "name=value&..." pairs; pairs without a name are dropped.
std::vector<std::pair<std::string, std::string>> FormDecodePairs(std::string_view text);
std::string FormEncodePairs(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace swf
