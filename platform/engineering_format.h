// Numbers with an SI prefix letter, as information bubbles, probes and
// status texts show them: five characters of number and the prefix, no
// unit (callers append it). Independent of the locale.
#pragma once

#include <string>

struct EngineeringFormat {
    bool absolute = false;     // the value is known not to be negative: its sign is not removed first
    bool smallPrefixes = false; // offer "n" and "p" below one
    bool largePrefixes = false; // offer "k", "M" and "G"; without them large values show "+++++"
    bool stepUp = false;       // round up instead of to nearest at the last digit shown
    bool oneDecimal = false;   // one decimal instead of two below ten
};

// The value as text: " 0" below 0.005 (after scaling), else the number in a
// field of five characters followed by the prefix letter ("µ" for micro).
std::string FormatEngineeringValue(double value, const EngineeringFormat& options = {});
