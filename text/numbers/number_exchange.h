// Exchange of a CNumber with the number boxes of a property page: a number
// box shows the mantissa (times the display factor), an SI-prefix box beside
// it shows the prefix letter. When the page's values go into the part, the
// boxes are parsed through the number's setters and a box whose entry was
// clamped (2) or rejected (4) is marked red.
#pragma once

#include "text/numbers/number.h"

class PropertyExchange;

// Exchanges the number with the number box `controlId`. Answers the setter's
// result when saving (0 when loading or when the page has no such box).
// With a custom range, the shared custom entry (kind 15) is set to it first,
// for pages that set bounds of their own.
int DDX_NumberBox(PropertyExchange& dx, int controlId, CNumber& number, CNumberOwner* owner = nullptr,
                  const CNumber::Range* customRange = nullptr);

// The same with an SI-prefix box: the number box is parsed first, then the
// prefix box. Each box is marked by its own result; the answer is the worse
// of the two (4 over 2 over 1 over 0).
int DDX_NumberUnitsBox(PropertyExchange& dx, int controlId, int prefixControlId, CNumber& number,
                       CNumberOwner* owner = nullptr, const CNumber::Range* customRange = nullptr);

// True for the results a number box shows in red.
constexpr bool IsNumberEntryFlagged(int result) { return result == kNumberClamped || result == kNumberRejected; }
