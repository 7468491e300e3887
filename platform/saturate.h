// Conversions to integers that never overflow: a value beyond the target's
// range gives the nearest end of the range, and not-a-number gives 0. Every
// count, duration or index the program computes from a double or reads from
// a text goes through these.
#pragma once

#include <cstdint>
#include <string_view>

// The double truncated towards zero, saturated at the int range; NaN is 0.
int SaturateToInt(double value);
// The same at the 64-bit range.
int64_t SaturateToInt64(double value);
// A 64-bit value saturated at the int range.
int SaturateToInt(int64_t value);
// The decimal value of the digits a text begins with (after an optional
// sign); 0 when it begins with none; saturated at the int range.
int ParseLeadingInt(std::string_view text);
