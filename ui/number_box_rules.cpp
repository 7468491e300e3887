/*
 * Decides how a number box formats, edits, steps and lays out its content, leaving all window work
 * to the caller. A typed key is classified first; the entry object then lets the edit take it,
 * drops it, marks the box red with a tip, or stores a prefix and commits number and prefix
 * together. Only that entry object keeps state between calls: the typing state, a shown refusal, a
 * shown tip and the text left after a prefix. The other functions compute their results from their
 * arguments alone.
 */
#include "ui/number_box_rules.h"

#include <cctype>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/numbers/number_text.h"

std::string FormatBoxValue(double value, int precision, int decimals) {
    // NaN and infinity show as zero, so the edit does not receive "nan" or "inf" as its text.
    if (!std::isfinite(value)) value = 0.0;
    if (decimals != -1) {
        const std::string pattern = "%0." + std::to_string(std::clamp(decimals, 0, 30)) + "f";
        return FormatDouble(pattern.c_str(), value);
    }
    // The '#' flag keeps the point and trailing zeros, which the checks below count: 1234 at
    // precision 4 prints as "1234." and then loses its point.
    const std::string pattern = "%#." + std::to_string(std::clamp(precision, 1, 30)) + "g";
    std::string text = FormatDouble(pattern.c_str(), value);
    const size_t dot = text.find('.');
    if (dot != std::string::npos) {
        if (dot + 1 == text.size()) text.erase(dot, 1);
        else if (text.size() - dot - 1 > 2) text = FormatDouble("%0.2f", value);
    }
    return text;
}

namespace {

bool HasLeadingMinus(const std::string& text) { return !text.empty() && text[0] == '-'; }

// The character just before the selection (0 at the start).
char CharBeforeSelection(const ValueEditState& edit) {
    // The upper bound keeps a selection that reaches past the text from reading outside it.
    return edit.selStart > 0 && edit.selStart <= static_cast<int>(edit.text.size()) ? edit.text[edit.selStart - 1] : 0;
}

// Whether the text outside the selection holds the character.
bool HoldsOutsideSelection(const ValueEditState& edit, char ch) {
    // Selected characters are skipped because the typed key replaces them. Only the text is
    // lowered, so `ch` must be passed in lower case.
    for (size_t i = 0; i < edit.text.size(); ++i)
        if ((static_cast<int>(i) < edit.selStart || static_cast<int>(i) >= edit.selEnd) &&
            std::tolower(static_cast<unsigned char>(edit.text[i])) == ch)
            return true;
    return false;
}

}  // namespace

bool CanInsertDigit(const ValueEditState& edit) {
    // A selection from index 0 replaces the minus itself, so nothing is left for the digit to land
    // in front of.
    if (edit.HasSelection() && edit.selStart == 0) return true;
    if (!HasLeadingMinus(edit.text)) return true;
    return edit.selEnd > 0;
}

bool ValueEditAcceptsChar(char32_t ch, const ValueEditState& edit, int decimals) {
    if (ch >= U'0' && ch <= U'9') return CanInsertDigit(edit);
    if (ch == 8) return true;  // backspace
    if (ch == U'-') {
        // The new minus replaces the start of the text, along with any minus already there.
        if (edit.HasSelection() && edit.selStart == 0) return true;
        // The exponent's sign, right after its 'e'.
        const char before = CharBeforeSelection(edit);
        if (before == 'e' || before == 'E') return true;
        return !HasLeadingMinus(edit.text) && edit.selEnd == 0;
    }
    if (ch == U'.') {
        if (decimals == 0) return false;
        const size_t dot = edit.text.find('.');
        if (edit.text.empty() || dot == std::string::npos) return true;
        // A second point is fine when the first is about to be overwritten: in "1.5" with the
        // selection 1 to 2 it is taken, with the caret at the end it is not.
        return static_cast<int>(dot) >= edit.selStart && static_cast<int>(dot) < edit.selEnd;
    }
    if (ch == U'e' || ch == U'E') {
        // One exponent, after a digit: "1e99" is read whole, never as 199.
        if (decimals == 0 || HoldsOutsideSelection(edit, 'e')) return false;
        const char before = CharBeforeSelection(edit);
        return before >= '0' && before <= '9';
    }
    return false;
}

char32_t TypedPrefixLetter(char32_t ch) {
    if (ch == U'u') return U'\u00B5';
    if (ch == U'K') return U'k';
    // The blank is in the letter table as "no prefix", but as a typed key it does not count as a
    // prefix.
    return ch != U' ' && IsBoxPrefixLetter(ch) ? ch : 0;
}

ValueKey ClassifyValueKey(char32_t ch, const ValueEditState& edit, int decimals, bool prefixField) {
    const bool digitOrDot = (ch >= U'0' && ch <= U'9') || ch == U'.';
    const bool atEnd = !edit.HasSelection() && edit.selEnd >= static_cast<int>(edit.text.size());
    // This test has to precede the general one, which would take the digit as an ordinary part of
    // the number.
    if (edit.afterTypedPrefix && digitOrDot && atEnd) return ValueKey::RefuseAfterPrefix;
    if (ValueEditAcceptsChar(ch, edit, decimals)) return ValueKey::Take;
    // The characters of a number, out of place, and the control keys are
    // dropped as they always were.
    if (digitOrDot || ch == U'-' || ch == U'e' || ch == U'E' || ch < 32 || ch == 127) return ValueKey::Drop;
    // The selection may run to the end of the text, and only what stands before it must be a
    // number: "12" with the "2" selected and 'k' typed passes with "1".
    if (prefixField && TypedPrefixLetter(ch) != 0 && edit.selEnd >= static_cast<int>(edit.text.size()) &&
        edit.selStart >= 0 && edit.selStart <= static_cast<int>(edit.text.size()) &&
        IsCompleteNumberText(std::string_view(edit.text).substr(0, static_cast<size_t>(edit.selStart))))
        return ValueKey::ToPrefix;
    return ValueKey::RefuseLetter;
}

int ValueKeyRefusalText(ValueKey key, bool prefixField) {
    switch (key) {
        case ValueKey::RefuseLetter: return prefixField ? kIdsValueBoxPrefixLetters : kIdsValueBoxNoLetters;
        case ValueKey::RefuseAfterPrefix: return kIdsValueBoxPrefixLast;
        default: return 0;
    }
}

void NumberBoxEntry::Begin(const NumberEntryBox& box) {
    entry_.Begin(box.Text(), box.IsRed());
    prefixTaken_ = false;
}

void NumberBoxEntry::HideTip(NumberEntryBox& box) {
    // The flag keeps the box from being told to hide a tip that is not showing.
    if (!tipShown_) return;
    tipShown_ = false;
    box.ShowRefusalTip(0);
}

bool NumberBoxEntry::Key(NumberEntryBox& box, char32_t ch, int selStart, int selEnd, int decimals) {
    ValueEditState edit{box.Text(), selStart, selEnd};
    // The text is compared as well as the flag, so a text replaced without a call to Changed ends
    // the refusal of digits.
    edit.afterTypedPrefix = prefixTaken_ && edit.text == afterPrefix_;
    const bool prefixField = box.HasPrefixField();
    const ValueKey key = ClassifyValueKey(ch, edit, decimals, prefixField);
    switch (key) {
        case ValueKey::Take: return true;
        case ValueKey::Drop: return false;
        case ValueKey::ToPrefix: {
            HideTip(box);
            // The number before the letter and the letter reach the part
            // together: "1k" is one kiloohm, never one ohm for a moment.
            const std::string number = edit.text.substr(0, static_cast<size_t>(selStart));
            // Differs only when a selection was cut off. Show sends no change notification, so
            // Changed is called by hand to let the entry know of the shorter text.
            if (number != edit.text) {
                box.Show(number);
                Changed(box);
            }
            // The letter must be stored before End, whose commit reads it.
            box.StorePrefix(TypedPrefixLetter(ch));
            End(box, EntryEvent::Enter);
            // Set only now because Changed clears it, and the text is read after the commit
            // because the page may have rewritten it.
            prefixTaken_ = true;
            afterPrefix_ = box.Text();
            return false;
        }
        case ValueKey::RefuseLetter:
        case ValueKey::RefuseAfterPrefix:
            // Nothing changes but the marking: the text stays as typed, red,
            // until the next key; Escape takes the red away.
            box.SetRed(true);
            // Lets Escape clear the red even when nothing has been typed, as End checks this flag.
            refusedShown_ = true;
            tipShown_ = true;
            box.ShowRefusalTip(ValueKeyRefusalText(key, prefixField));
            return false;
    }
    return false;
}

bool NumberBoxEntry::Changed(NumberEntryBox& box) {
    HideTip(box);
    prefixTaken_ = false;
    const std::string text = box.Text();
    const bool incomplete = !IsCompleteNumberText(text);
    entry_.On(EntryEvent::Changed, text, incomplete);
    box.SetRed(incomplete);
    // From here the red reflects the text alone, no longer an earlier refusal.
    refusedShown_ = false;
    return !incomplete;
}

bool NumberBoxEntry::End(NumberEntryBox& box, EntryEvent event) {
    HideTip(box);
    // Read before the event is passed on, since that may end the typing state; the commit and the
    // answer below need the state from before.
    const bool typing = entry_.IsTyping();
    if (event == EntryEvent::Escape && !typing) {
        if (!refusedShown_) return false;
        refusedShown_ = false;
        box.SetRed(false);
        return true;
    }
    const std::string text = box.Text();
    const EntryStep step = entry_.On(event, text, !IsCompleteNumberText(text));
    if (step.take) {
        // The part decides: it marks the box red again when it refuses.
        box.SetRed(false);
        // A spin click commits the edit's text even if the user typed nothing.
        box.Commit(typing || event == EntryEvent::Spin);
        // The red was cleared just before the commit, so red now means that the page refused the
        // entry.
        refusedShown_ = box.IsRed();
        // What the box shows now becomes the text a later Escape goes back to.
        entry_.Begin(box.Text(), false);
        return true;
    }
    if (step.restore) {
        box.Show(entry_.Before());
        box.SetRed(entry_.BeforeWasRed());
        refusedShown_ = false;
        return true;
    }
    if (step.red) box.SetRed(true);
    return typing;
}

double SpinStepFactor(int64_t heldMs) {
    // Negative times, meaning a key press, end here too.
    if (heldMs < kSpinHoldStartMs) return 1.0;
    // Whole-number division makes the speed jump in stages: 9000 ms gives 1 + 4500 / 4000 = 2, a
    // factor of 100.
    const int64_t power = 1 + (heldMs - kSpinHoldStartMs) / kSpinHoldPeriodMs;
    // The cap of 300 keeps the power within the range of a double.
    return std::pow(10.0, static_cast<double>(std::min<int64_t>(power, 300)));
}

double SteppedValue(double current, int delta, double step, int64_t heldMs) {
    const double factor = SpinStepFactor(heldMs);
    // The step is subtracted below, so its sign follows delta: delta -1 and step 1 give s = -1,
    // and 5 becomes 6.
    const double s = (delta > 0 ? 1.0 : -1.0) * step * factor;
    if (!std::isfinite(current)) current = 0.0;
    double next = current == s ? 0.0 : current - s;
    // Cuts toward zero to a multiple of the step: 123 raised with step 1 and factor 10 is 133,
    // then -10 * trunc(-13.3) = 130. The checks on s avoid dividing by zero or infinity.
    if (factor > 1.0 && s != 0.0 && std::isfinite(s)) next = s * std::trunc(next / s);
    return next;
}

bool IsBoxPrefixLetter(char32_t letter) {
    return std::find(std::begin(kBoxPrefixLetters), std::end(kBoxPrefixLetters), letter) !=
           std::end(kBoxPrefixLetters);
}

char32_t StepPrefix(char32_t letter, int direction) {
    const auto* at = std::find(std::begin(kBoxPrefixLetters), std::end(kBoxPrefixLetters), letter);
    if (at == std::end(kBoxPrefixLetters)) return letter;
    int i = static_cast<int>(at - std::begin(kBoxPrefixLetters));
    // Any direction not above 0 steps down, and the clamp holds the index inside the table.
    i = std::clamp(i + (direction > 0 ? 1 : -1), 0, kBoxPrefixCount - 1);
    return kBoxPrefixLetters[i];
}

std::string PrefixLetterText(char32_t letter) {
    std::string out;
    if (letter < 0x80) {
        out += static_cast<char>(letter);
    } else if (letter < 0x800) {
        // The micro sign U+00B5 takes this branch and becomes the two bytes C2 B5.
        out += static_cast<char>(0xC0 | (letter >> 6));
        out += static_cast<char>(0x80 | (letter & 0x3F));
    } else if (letter < 0x10000) {
        out += static_cast<char>(0xE0 | (letter >> 12));
        out += static_cast<char>(0x80 | ((letter >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (letter & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (letter >> 18));
        out += static_cast<char>(0x80 | ((letter >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((letter >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (letter & 0x3F));
    }
    return out;
}

char32_t PrefixLetterOf(std::string_view text) { return text.empty() ? U' ' : FirstCodePoint(text); }

bool PrefixEditAcceptsChar(char32_t ch) { return !(ch >= U'0' && ch <= U'9'); }

int DecimalExponentOf(double value) {
    // The logarithm of zero is minus infinity, which must not reach the cast to int.
    if (value == 0.0 || !std::isfinite(value)) return 0;
    // std::round rounds halves away from zero.
    return static_cast<int>(std::round(std::log10(std::fabs(value))));
}

RangedBand ChooseRangedBand(double value, std::string_view unit) {
    // The rounded exponent decides, not the value's size: 0.003 has a log10 of about -2.52, rounds
    // to -3 and shows as 3 in the "m" band, while 0.004 rounds to -2 and stays unscaled.
    const int e = DecimalExponentOf(value);
    RangedBand band;
    const std::string u(unit);
    if (e >= -14 && e <= -12) band = {"p" + u, -12, false};
    else if (e >= -11 && e <= -9) band = {"n" + u, -9, false};
    else if (e >= -8 && e <= -6) band = {"\u00B5" + u, -6, false};
    else if (e >= -5 && e <= -3) band = {"m" + u, -3, false};
    else if (e >= -2 && e <= 2) band = {u, 0, false};
    else if (e >= 3 && e <= 5) band = {"K" + u, 3, false};
    else band = {"x 10     " + u, e, true};
    return band;
}

// Both directions need the exponent of the same band, or the value changes on its way back.
double RangedShownNumber(double value, int exponent) { return value * std::pow(10.0, -exponent); }
double RangedValueOf(double shown, int exponent) { return shown * std::pow(10.0, exponent); }

NumberBoxLayout LayoutNumberBox(NumberBoxKind kind, int w, int h) {
    NumberBoxLayout l;
    // Negative sizes become zero, so a very small box gets empty children rather than inverted
    // rectangles.
    auto at = [](int x, int y, int cw, int ch) { return CRect(x, y, x + std::max(cw, 0), y + std::max(ch, 0)); };
    switch (kind) {
        case NumberBoxKind::Spinner: {
            // Below 12 pixels the spin button gets no width and the edit takes over its room.
            const bool narrow = w < 12;
            l.value = at(2, 4, narrow ? w - 4 : w - 17, h - 7);
            l.spin = at(w - 17, 2, narrow ? 0 : 15, h - 5);
            l.frame = CRect(0, 0, w, h - 1);
            break;
        }
        case NumberBoxKind::Units:
            // At w = 120 the edit spans 2 to 56, its button 56 to 71, the prefix edit 83 to 103
            // and its button 103 to 118; the two frames end at 73 and begin at 81.
            l.value = at(2, 4, w - 66, h - 7);
            l.spin = at(w - 64, 2, 15, h - 5);
            l.prefix = at(w - 37, 4, 20, h - 7);
            l.prefixSpin = at(w - 17, 2, 15, h - 5);
            l.frame = CRect(0, 0, w - 47, h - 1);
            l.prefixFrame = CRect(w - 39, 0, w, h - 1);
            break;
        case NumberBoxKind::Ranged:
            l.value = at(2, 4, w - 77, h - 7);
            l.spin = at(w - 77, 2, 15, h - 5);
            l.unitLabel = at(w - 50, 0, 50, h);
            // Lies inside the unit label's rectangle, which spans the last 50 pixels.
            l.exponentLabel = at(w - 29, 0, 12, h);
            l.frame = CRect(0, 0, w - 60, h - 1);
            break;
        case NumberBoxKind::Text:
            l.value = at(2, 4, w < 62 ? w - 4 : w - 2, h - 5);
            l.frame = CRect(0, 0, w, h - 1);
            break;
    }
    return l;
}

bool SpinPositionNeedsReset(int position, int delta) {
    // Another step of the same size could reach an end of the range: with delta 1 the answer is
    // true at 0, 1, 999 and 1000.
    const int d = std::abs(delta);
    return position <= d || position >= 1000 - d;
}
