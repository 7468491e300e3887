// Orientation codes of parts. The arithmetic itself is shared with the
// picture sets and lives in the platform layer; what is added here belongs
// to parts only: the names of the orientation settings and the tables of
// flipping and of the terminal side order.
#pragma once

#include <string>

#include "platform/orientation.h"

// The setting text of an orientation ("Orient:0" ... "Orient:7"); empty for
// any other code.
std::string OrientationName(int code);
// Reads "Orient:<n>" from a setting text; false when the text is not one.
bool ParseOrientationName(const std::string& text, int* code);

// The orientation a flip gives from the code b reached by one step along
// the allowed orientations (axis 0 vertical, 1 horizontal); -1 for a b
// outside 0-7.
int FlipTarget(int axis, int b);

// The sides (0 top, 1 right, 2 bottom, 3 left) in the order a component in
// that orientation lists its terminals; null for codes outside 0-7.
const int* TerminalSideOrder(int code);
