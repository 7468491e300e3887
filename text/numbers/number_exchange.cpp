/*
 * Moves a number and its prefix between a CNumber and the text boxes of a property page. Loading
 * fills the boxes and clears their red marks; saving parses each box through the number's setters
 * and marks it by the result.
 */
#include "text/numbers/number_exchange.h"

#include <string>

#include "platform/services.h"

namespace {

// Ranks the results by how bad they are, so that two of them can be compared without relying on
// the values of the constants.
int Severity(int result) {
    switch (result) {
        case kNumberRejected: return 3;
        case kNumberClamped: return 2;
        case kNumberSet: return 1;
        default: return 0;
    }
}

int ExchangeMantissa(PropertyExchange& dx, int controlId, CNumber& number, CNumberOwner* owner) {
    // A page without this box leaves the number untouched and reports no change.
    if (!dx.HasControl(controlId)) return kNumberUnchanged;
    if (!dx.IsSaving()) {
        std::string text = number.FormatMantissa();
        dx.ExchangeText(controlId, text);
        dx.MarkInvalid(controlId, false);
        return kNumberUnchanged;
    }
    std::string text;
    dx.ExchangeText(controlId, text);
    int result = number.SetFromText(text, owner);
    dx.MarkInvalid(controlId, IsNumberEntryFlagged(result));
    return result;
}

int ExchangePrefix(PropertyExchange& dx, int controlId, CNumber& number, CNumberOwner* owner) {
    if (!dx.HasControl(controlId)) return kNumberUnchanged;
    if (!dx.IsSaving()) {
        std::string text = number.GetPrefixText();
        dx.ExchangeText(controlId, text);
        dx.MarkInvalid(controlId, false);
        return kNumberUnchanged;
    }
    std::string text;
    dx.ExchangeText(controlId, text);
    int result = number.SetPrefixFromText(text, owner);
    dx.MarkInvalid(controlId, IsNumberEntryFlagged(result));
    return result;
}

}  // namespace

int DDX_NumberBox(PropertyExchange& dx, int controlId, CNumber& number, CNumberOwner* owner,
                  const CNumber::Range* customRange) {
    // The range is shared by all numbers, so it has to be set before the text is parsed against
    // it.
    if (customRange) CNumber::SetCustomRange(*customRange);
    return ExchangeMantissa(dx, controlId, number, owner);
}

int DDX_NumberUnitsBox(PropertyExchange& dx, int controlId, int prefixControlId, CNumber& number,
                       CNumberOwner* owner, const CNumber::Range* customRange) {
    if (customRange) CNumber::SetCustomRange(*customRange);
    // Both calls work on the same number, so the prefix is applied to the mantissa just entered. A
    // rejected mantissa does not stop the prefix from being parsed.
    int a = ExchangeMantissa(dx, controlId, number, owner);
    int b = ExchangePrefix(dx, prefixControlId, number, owner);
    // On a tie the mantissa's result is returned.
    return Severity(a) >= Severity(b) ? a : b;
}
