#include "platform/numbers/number_exchange.h"

#include <charconv>
#include <string>

#include "platform/services.h"
#include "platform/numbers/ranged_number.h"
#include "platform/numbers/typed_entry.h"

namespace {

int Severity(int result) {
    switch (result) {
        case kNumberRejected: return 3;
        case kNumberClamped: return 2;
        case kNumberSet: return 1;
        default: return 0;
    }
}

// An entry outside the number's range is refused whole: the number keeps
// its value rather than taking the nearest limit, which could change the
// circuit far beyond what was asked (a resistance typed as -5 would become
// the smallest one and destroy what it feeds). The setter is tried on a
// copy first; only an entry it takes as it stands reaches the number (and
// its owner). Answers the setter's result, or kNumberRejected.
template <class Set>
int TakeOrRefuse(CNumber& number, Set set, CNumberOwner* owner) {
    CNumber trial = number;
    if (IsNumberEntryFlagged(set(trial, nullptr))) return kNumberRejected;
    return set(number, owner);
}

// A typed text waiting in the box is checked against a copy of the number:
// red when incomplete, clamped or rejected; the number does not change.
void CheckTypedMantissa(PropertyExchange& dx, int controlId, const CNumber& number) {
    std::string typed;
    double value = 0.0;
    if (!dx.GetTypedEntry(controlId, typed, value)) return;
    CNumber trial = number;
    const int result = IsCompleteNumberText(typed) ? trial.SetFromText(typed, nullptr) : kNumberRejected;
    dx.MarkInvalid(controlId, IsNumberEntryFlagged(result));
}

int ExchangeMantissa(PropertyExchange& dx, int controlId, CNumber& number, CNumberOwner* owner) {
    if (!dx.IsSaving()) {
        std::string text = number.FormatMantissa();
        dx.ExchangeText(controlId, text);
        CheckTypedMantissa(dx, controlId, number);
        return kNumberUnchanged;
    }
    std::string text;
    dx.ExchangeText(controlId, text);
    const int result = TakeOrRefuse(number, [&](CNumber& n, CNumberOwner* o) { return n.SetFromText(text, o); }, owner);
    dx.MarkInvalid(controlId, result == kNumberRejected);
    return result;
}

int ExchangePrefixLetter(PropertyExchange& dx, int controlId, CNumber& number, CNumberOwner* owner) {
    std::string letter = number.GetPrefixText();
    if (!dx.IsSaving()) {
        if (letter.empty()) letter = " ";
        dx.ExchangePrefix(controlId, letter);
        return kNumberUnchanged;
    }
    dx.ExchangePrefix(controlId, letter);
    // A blank or empty field is no prefix.
    if (letter.empty()) letter = " ";
    const int result =
        TakeOrRefuse(number, [&](CNumber& n, CNumberOwner* o) { return n.SetPrefixFromText(letter, o); }, owner);
    dx.MarkPrefixInvalid(controlId, result == kNumberRejected);
    return result;
}

// Whether the letter in the prefix field can stand with the typed mantissa,
// either taken first: true when the letter is the number's own, or when
// the typed text changes nothing or is refused on its own anyway.
bool LetterFitsTypedMantissa(PropertyExchange& dx, int controlId, const CNumber& number) {
    std::string letter = number.GetPrefixText();
    dx.ExchangePrefix(controlId, letter);
    if (letter.empty()) letter = " ";
    if (letter == number.GetPrefixText() || (letter == " " && number.GetPrefixText().empty())) return true;
    std::string text;
    dx.ExchangeText(controlId, text);
    CNumber alone = number;
    // A mantissa refused on its own, or one that changes nothing, is left to
    // the exchange of each box.
    if (IsNumberEntryFlagged(alone.SetFromText(text, nullptr)) || alone.GetValue() == number.GetValue()) return true;
    for (const bool letterFirst : {true, false}) {
        CNumber trial = number;
        const int first = letterFirst ? trial.SetPrefixFromText(letter, nullptr) : trial.SetFromText(text, nullptr);
        if (IsNumberEntryFlagged(first)) continue;
        const int second = letterFirst ? trial.SetFromText(text, nullptr) : trial.SetPrefixFromText(letter, nullptr);
        if (!IsNumberEntryFlagged(second)) return true;
    }
    return false;
}

// Saving reads only what the user touched.
bool ShouldExchange(PropertyExchange& dx, int controlId) {
    return dx.HasControl(controlId) && (!dx.IsSaving() || dx.IsEdited(controlId));
}

}  // namespace

int DDX_NumberBox(PropertyExchange& dx, int controlId, CNumber& number, CNumberOwner* owner,
                  const CNumber::Range* customRange) {
    if (customRange) CNumber::SetCustomRange(*customRange);
    if (!ShouldExchange(dx, controlId)) return kNumberUnchanged;
    return ExchangeMantissa(dx, controlId, number, owner);
}

int DDX_NumberUnitsBox(PropertyExchange& dx, int controlId, CNumber& number, CNumberOwner* owner,
                       const CNumber::Range* customRange) {
    if (customRange) CNumber::SetCustomRange(*customRange);
    if (!dx.HasControl(controlId)) return kNumberUnchanged;
    if (!dx.IsSaving()) {
        ExchangeMantissa(dx, controlId, number, owner);
        ExchangePrefixLetter(dx, controlId, number, owner);
        return kNumberUnchanged;
    }
    // The letter loses nothing when read back, so it is always taken; the
    // mantissa only when the user changed it.
    if (dx.IsEdited(controlId) && !LetterFitsTypedMantissa(dx, controlId, number)) {
        // A number typed with a letter the number cannot take is refused
        // whole: 4.7 typed with a prefix beyond the range never becomes 4.7
        // without it.
        dx.MarkPrefixInvalid(controlId, true);
        dx.MarkInvalid(controlId, true);
        return kNumberRejected;
    }
    int b = ExchangePrefixLetter(dx, controlId, number, owner);
    const int a = dx.IsEdited(controlId) ? ExchangeMantissa(dx, controlId, number, owner) : kNumberUnchanged;
    // A new letter may fit only the new mantissa (9000 typed over as 4.7 M):
    // it is tried again once the mantissa is taken.
    if (b == kNumberRejected && a != kNumberUnchanged && a != kNumberRejected)
        b = ExchangePrefixLetter(dx, controlId, number, owner);
    return Severity(a) >= Severity(b) ? a : b;
}

int DDX_RangedNumberBox(PropertyExchange& dx, int controlId, CRangedNumber& number) {
    if (!ShouldExchange(dx, controlId)) return kNumberUnchanged;
    double value = number.GetValue();
    if (!dx.IsSaving()) {
        dx.ExchangeRanged(controlId, value, number.GetUnit());
        std::string typed;
        double typedValue = 0.0;
        if (dx.GetTypedEntry(controlId, typed, typedValue)) {
            CRangedNumber trial = number;
            const int result = IsCompleteNumberText(typed) ? trial.SetValue(typedValue) : kNumberRejected;
            dx.MarkInvalid(controlId, IsNumberEntryFlagged(result));
        }
        return kNumberUnchanged;
    }
    dx.ExchangeRanged(controlId, value, number.GetUnit());
    const int result = number.SetValue(value);
    dx.MarkInvalid(controlId, IsNumberEntryFlagged(result));
    return result;
}

namespace {

// The prefix index of "no prefix".
constexpr int kNoPrefixIndex = 4;

int ExchangeNameOrNumber(PropertyExchange& dx, int controlId, std::string& pageText, CNumber& number,
                         std::string& name, NameOrNumberCheck isNumber, NameOrNumberCheck isName,
                         CNumberOwner* owner, bool integersOnly) {
    if (!dx.HasControl(controlId)) return kNameOrNumberNothing;
    if (!dx.IsSaving()) {
        dx.ExchangeText(controlId, pageText);
        return kNameOrNumberNothing;
    }
    dx.ExchangeText(controlId, pageText);
    if (isNumber && isNumber(pageText)) {
        if (integersOnly && pageText.find('.') != std::string::npos) {
            dx.MarkInvalid(controlId, true);
            return kNameOrNumberRefused;
        }
        double x = 0.0;
        std::from_chars(pageText.data() + (pageText[0] == '+' ? 1 : 0), pageText.data() + pageText.size(), x);
        if (x == 0.0) {
            number.SetMantissa(0.0, kNoPrefixIndex);
            dx.MarkInvalid(controlId, false);
        } else {
            const int result = number.SetFromText(pageText, owner);
            dx.MarkInvalid(controlId, result != kNumberUnchanged && result != kNumberSet);
        }
        return kNameOrNumberNumber;
    }
    size_t b = 0, e = pageText.size();
    while (b < e && (pageText[b] == ' ' || pageText[b] == '\t')) ++b;
    while (e > b && (pageText[e - 1] == ' ' || pageText[e - 1] == '\t')) --e;
    const std::string trimmed = pageText.substr(b, e - b);
    const bool valid = isName && isName(trimmed);
    if (valid) name = trimmed;
    if (!integersOnly || !valid) dx.MarkInvalid(controlId, !valid);
    return valid ? kNameOrNumberName : kNameOrNumberRefused;
}

}  // namespace

int DDX_NameOrNumber(PropertyExchange& dx, int controlId, std::string& pageText, CNumber& number, std::string& name,
                     NameOrNumberCheck isNumber, NameOrNumberCheck isName, CNumberOwner* owner) {
    return ExchangeNameOrNumber(dx, controlId, pageText, number, name, isNumber, isName, owner, false);
}

int DDX_NameOrInteger(PropertyExchange& dx, int controlId, std::string& pageText, CNumber& number, std::string& name,
                      NameOrNumberCheck isNumber, NameOrNumberCheck isName, CNumberOwner* owner) {
    return ExchangeNameOrNumber(dx, controlId, pageText, number, name, isNumber, isName, owner, true);
}
