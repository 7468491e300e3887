// The rules of the number boxes without a toolkit: how a box writes a
// number, which keys its edits take, how a spin button steps (faster while
// held), how the SI-prefix letter steps, which band a ranged box chooses,
// and where every child window of a box goes. The wx boxes (ui/wx/) only
// apply these; the tests check them without a display.
//
// A number box refuses only a text that is no number: the part's number
// decides whether a number is taken or refused (one outside its range,
// platform/numbers/number_exchange.h), and the box then shows what the
// part holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/geometry.h"
#include "platform/numbers/typed_entry.h"

// ---- Showing a number ----

// The text a box shows for `value`. With `decimals` of 0 or more the value
// has exactly that many decimals ("%0.2f"). With -1 it has `precision`
// significant digits ("%#.4g"), a trailing '.' is dropped, and a text with
// more than two decimals is written with two instead: under the defaults
// (4, -1) 1.5 shows "1.50", 123.4 "123.4", 1234 "1234", 12345 "12345.00"
// and 0.001234 "0.00".
std::string FormatBoxValue(double value, int precision, int decimals);

// ---- Keys of the value edit ----

// What the value edit holds when a key arrives: its text (ASCII digits, '-'
// and '.') and the selection [selStart, selEnd) in character indices; the
// caret stands at selEnd.
struct ValueEditState {
    std::string text;
    int selStart = 0;
    int selEnd = 0;
    // The last key went to the box's prefix field and the text has not
    // changed since: a digit typed now would not follow the prefix.
    bool afterTypedPrefix = false;
    bool HasSelection() const { return selEnd > selStart; }
};

// False when a digit would land before the leading '-' of the text: with
// no selection, or one that does not start at index 0, the caret lies at
// index 0 of a text that starts with '-'.
bool CanInsertDigit(const ValueEditState& edit);

// Whether the value edit takes the typed character: digits (unless
// CanInsertDigit refuses), backspace, one leading '-', one '.' and one
// exponent 'e' after a digit with its '-' right after it (neither when
// `decimals` is 0); everything else is dropped, other letters, '+' and the
// copy, paste and cut keys (3, 22, 24) included.
bool ValueEditAcceptsChar(char32_t ch, const ValueEditState& edit, int decimals);

// What the value edit does with a typed character.
enum class ValueKey {
    Take,               // the edit takes it (ValueEditAcceptsChar)
    Drop,               // a number's character out of place, or a control key: dropped
    ToPrefix,           // a unit prefix after the number: the box's prefix field takes it
    RefuseLetter,       // any other character: refused, the box says so
    RefuseAfterPrefix,  // a digit or '.' right after a typed prefix ("2M2"): refused, the box says so
};
// `prefixField`: the box has an SI-prefix field (a units box). A prefix
// letter goes there only when it follows a whole number at the end of the
// text, with nothing after the caret.
ValueKey ClassifyValueKey(char32_t ch, const ValueEditState& edit, int decimals, bool prefixField);
// The prefix letter a typed key stands for: the eight letters of a units
// box, 'u' for the micro sign and 'K' for k; 0 for any other key.
char32_t TypedPrefixLetter(char32_t ch);
// The string id of the tip that says why a key was refused (0 for a key
// that is not refused).
constexpr int kIdsValueBoxNoLetters = 63070;
constexpr int kIdsValueBoxPrefixLetters = 63071;
constexpr int kIdsValueBoxPrefixLast = 63072;
int ValueKeyRefusalText(ValueKey key, bool prefixField);

// ---- Ending an entry ----

// What the value edit of a number box needs of its box and page when an
// entry ends.
class NumberEntryBox {
public:
    virtual ~NumberEntryBox() = default;
    // The edit's text, and replacing it (no change notification).
    virtual std::string Text() const = 0;
    virtual void Show(const std::string& text) = 0;
    virtual bool IsRed() const = 0;
    virtual void SetRed(bool red) = 0;
    // The page takes the box's value (the edit's text when `typed`, else
    // the value it wrote last) and writes back what the part holds, into
    // this edit too; it marks the box red when the part refused the entry.
    virtual void Commit(bool typed) = 0;
    // A units box: its prefix field, which stores a letter here without
    // telling the page (the commit that follows reads it).
    virtual bool HasPrefixField() const { return false; }
    virtual void StorePrefix(char32_t /*letter*/) {}
    // Shows the tip with the string id beside the box; 0 hides it.
    virtual void ShowRefusalTip(int /*stringId*/) {}
};

// The entry of a number box's value edit: what it showed before the user
// began typing, and the rule for each event (platform/numbers/typed_entry.h):
//   - a change shows red while the text is no number;
//   - Enter, a spin click, Tab or the focus leaving hand a number to the
//     page, and the box then shows what the part holds: in red when the
//     part refused it (a value outside its range), its value unchanged;
//   - a text that is no number stays red on Enter or a spin click, and is
//     dropped (the text from before shows again) on Tab or the focus
//     leaving;
//   - Escape puts back the text and marking from before the edit; after a
//     refused entry it takes the red away;
//   - a typed key is taken, dropped, or refused in red with a tip that
//     says why (a letter); in a units box a prefix letter after the number
//     goes to the prefix field, and the number and the prefix are handed
//     to the page together, as Enter does.
class NumberBoxEntry {
public:
    // A key typed over the selection [selStart, selEnd) of the box's text.
    // Answers whether the edit takes the character.
    bool Key(NumberEntryBox& box, char32_t ch, int selStart, int selEnd, int decimals);
    // The edit starts over what the box shows now (the edit took the
    // focus).
    void Begin(const NumberEntryBox& box);
    // The user changed the text: it is red while it is no number. Answers
    // whether it is one (the page may then check it against the part).
    bool Changed(NumberEntryBox& box);
    // An event that ends the entry. Answers whether it concerned the entry
    // (an Escape over a box that holds nothing typed and no refusal is left
    // to others, a dialog's Cancel).
    bool End(NumberEntryBox& box, EntryEvent event);
    // A typed text waits to be taken.
    bool IsTyping() const { return entry_.IsTyping(); }

private:
    void HideTip(NumberEntryBox& box);

    TypedEntry entry_;
    bool refusedShown_ = false;  // red since the part refused what was committed
    bool tipShown_ = false;      // a refused key's tip shows
    bool prefixTaken_ = false;   // the last key went to the prefix field...
    std::string afterPrefix_;    // ...and the text then
};

// ---- Stepping ----

// Holding a spin button speeds it up: the step is multiplied by 1 for the
// first 4.5 s, then by 10 to the power 1 + (held - 4500) / 4000: 10 from
// 4.5 s, 100 from 8.5 s, 1000 from 12.5 s. `heldMs` below 0 means the button
// is not held (a key press).
constexpr int64_t kSpinHoldStartMs = 4500;
constexpr int64_t kSpinHoldPeriodMs = 4000;
double SpinStepFactor(int64_t heldMs);

// The value after one step from `current`. `delta` is the spin control's
// report: below or equal to 0 raises the value (the up arrow reports -1,
// Page Down steps with -1), above 0 lowers it. Landing exactly on the step
// gives 0, never a tiny residue; while accelerated the result is a whole
// multiple of the accelerated step.
double SteppedValue(double current, int delta, double step, int64_t heldMs);

// ---- SI prefix letters ----

// The prefix letters of a units box in stepping order: p n µ m (none) k M G.
// The micro sign is U+00B5; no prefix is a blank.
constexpr char32_t kBoxPrefixLetters[] = {U'p', U'n', U'\u00B5', U'm', U' ', U'k', U'M', U'G'};
constexpr int kBoxPrefixCount = 8;

// True for the letters a units box takes (the eight above).
bool IsBoxPrefixLetter(char32_t letter);
// One step up (direction > 0) or down the order, staying at p and at G; a
// letter outside the order stays as it is.
char32_t StepPrefix(char32_t letter, int direction);
// The letter as the prefix edit shows it (UTF-8, one character).
std::string PrefixLetterText(char32_t letter);
// The first character of the prefix edit's text; a blank for empty text.
char32_t PrefixLetterOf(std::string_view text);
// The prefix edit takes every key but digits; the key typed becomes the
// stored letter.
bool PrefixEditAcceptsChar(char32_t ch);

// ---- Ranged boxes ----

// The band a ranged box chooses from the first value it shows: the unit
// label's text, the power of ten the edit's number is scaled by, and
// whether the exponent label is shown (with the exponent as its text).
struct RangedBand {
    std::string label;
    int exponent = 0;
    bool showExponent = false;
};
// The label a ranged box starts with, before it has chosen a band.
inline constexpr const char* kRangedNoBand = "NONE";
// log10 of |value| rounded to the nearest whole number, halves away from
// zero (0 for the value 0, and for a value that is not finite).
int DecimalExponentOf(double value);
// -14..-12 p, -11..-9 n, -8..-6 µ, -5..-3 m, -2..2 none, 3..5 "K" (capital),
// else "x 10     " with the exponent itself shown.
RangedBand ChooseRangedBand(double value, std::string_view unit);
// The number the edit shows for a value in a band, and back.
double RangedShownNumber(double value, int exponent);
double RangedValueOf(double shown, int exponent);

// ---- Layout ----

enum class NumberBoxKind { Spinner, Units, Ranged, Text };

// The child windows of a box of client size w x h, in box coordinates
// (empty where the kind has no such child), and the frames its paint draws.
struct NumberBoxLayout {
    CRect value;          // the value edit (the text box's one edit)
    CRect spin;           // its spin button
    CRect prefix;         // the SI-prefix edit (units box)
    CRect prefixSpin;     // its spin button
    CRect unitLabel;      // ranged box: the unit label
    CRect exponentLabel;  // ranged box: the exponent label
    CRect frame;          // the sunken frame of the value part
    CRect prefixFrame;    // units box: the frame of the prefix part
};
NumberBoxLayout LayoutNumberBox(NumberBoxKind kind, int w, int h);
// Margins inside every edit.
constexpr int kBoxEditMarginLeft = 3;
constexpr int kBoxEditMarginRight = 1;

// The position a spin control is put back to when its own position nears an
// end of its range (its position means nothing; only the delta counts).
constexpr int kSpinRestPosition = 500;
// True when the reported position is at most |delta| or at least
// 1000 - |delta|.
bool SpinPositionNeedsReset(int position, int delta);
