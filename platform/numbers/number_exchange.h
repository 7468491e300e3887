// Exchange of a CNumber with the number boxes of a property page: a number
// box shows the mantissa (times the display factor), an SI-prefix box beside
// it shows the prefix letter. When the page's values go into the part, the
// boxes are parsed through the number's setters. An entry the setter would
// clamp (2) or rejects (4) is refused whole: the number keeps its value,
// the answer is kNumberRejected and the box is marked red; an entry taken
// clears the marking.
#pragma once

#include <string>
#include <string_view>

#include "platform/numbers/number.h"

class CRangedNumber;
class PropertyExchange;

// Exchanges the number with the number box `controlId`. Answers the setter's
// result when saving (0 when loading or when the page has no such box).
// With a custom range, the shared custom entry (kind 15) is set to it first,
// for pages that set bounds of their own. A box the user has not typed in
// or stepped since it was written (PropertyExchange::IsEdited) is not read:
// the number keeps every digit, the answer is 0 and the box keeps its
// marking. Loading never changes the marking: a refused entry
// stays red while the box shows the part's value.
int DDX_NumberBox(PropertyExchange& dx, int controlId, CNumber& number, CNumberOwner* owner = nullptr,
                  const CNumber::Range* customRange = nullptr);

// The same for a number box with an SI-prefix field (one box, one id): the
// prefix letter is saved first, then the number; loading writes the number,
// then the letter. The letter is always read (it loses nothing); the
// number only when the box was edited, as above. The box and its prefix
// field are each marked by their own result; the answer is the worse of the
// two (4 over 2 over 1 over 0).
int DDX_NumberUnitsBox(PropertyExchange& dx, int controlId, CNumber& number, CNumberOwner* owner = nullptr,
                       const CNumber::Range* customRange = nullptr);

// A ranged number box: loading hands the value and the unit to the box
// (PropertyExchange::ExchangeRanged); saving gives the box's value to
// CRangedNumber::SetValue, and the box is red exactly when that refuses
// it. Answers the setter's result (0 when loading, missing or untouched).
int DDX_RangedNumberBox(PropertyExchange& dx, int controlId, CRangedNumber& number);

// True for the results a number box shows in red.
constexpr bool IsNumberEntryFlagged(int result) { return result == kNumberClamped || result == kNumberRejected; }

// What a name-or-number box took when saving.
enum NameOrNumberResult : int {
    kNameOrNumberNothing = 0,  // loading, or the page has no such box
    kNameOrNumberNumber = 1,   // a number went into the number
    kNameOrNumberName = 2,     // a valid name went into the name
    kNameOrNumberRefused = 3,  // neither: the box is red, nothing stored
};

// Checks of a text: a number, or a name the caller accepts.
using NameOrNumberCheck = bool (*)(std::string_view text);

// A box that takes a number or a name. Loading shows `pageText`. Saving
// takes the box's text into `pageText`; a number (`isNumber`) goes into the
// number (0 as mantissa 0 with no prefix, another value through the text
// setter, red unless it was taken unchanged or set); any other text is
// trimmed and, when `isName` accepts it, copied into `name` and the box is
// black; otherwise the box is red and nothing is stored.
int DDX_NameOrNumber(PropertyExchange& dx, int controlId, std::string& pageText, CNumber& number, std::string& name,
                     NameOrNumberCheck isNumber, NameOrNumberCheck isName, CNumberOwner* owner = nullptr);
// The same for whole numbers: a number holding '.' is refused (red, the
// number keeps its value), and a valid name leaves the box's marking as it
// was.
int DDX_NameOrInteger(PropertyExchange& dx, int controlId, std::string& pageText, CNumber& number, std::string& name,
                      NameOrNumberCheck isNumber, NameOrNumberCheck isName, CNumberOwner* owner = nullptr);
