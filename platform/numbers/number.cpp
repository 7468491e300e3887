/*
 * Holds a quantity as a value in base units plus a display prefix, limits what users enter to a
 * range chosen by kind, and formats and stores it. Entry methods take the mantissa out by dividing
 * by the prefix's scale, clamp mantissa and prefix against the range table, and put the result
 * back through SetMantissa. They then tell the owner, if there is one, to update its text, and
 * answer whether the entry was set, clamped, unchanged or rejected. The range table is shared by
 * all numbers, so changing its custom entry affects each number of that kind.
 */
#include "platform/numbers/number.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/archive.h"
#include "platform/text_encoding.h"
#include "platform/numbers/number_text.h"

namespace {

using Range = CNumber::Range;

// Lowest and highest mantissa, then lowest and highest prefix. Serves both as an ordinary entry
// and as the state the custom entry starts from and is reset to.
constexpr Range kDefaultEntry{0.05, 9999, kPrefixPico, kPrefixMega};

// The range table; entry 15 is the custom entry and the only one that
// changes.
std::array<Range, CNumber::kRangeKinds>& RangeTable() {
    // The position in the table is the range kind, and WriteNumber stores that kind, so reordering
    // entries would give saved numbers other limits.
    static std::array<Range, CNumber::kRangeKinds> table{{
        {0.05, 9999, kPrefixPico, kPrefixMega},    // 0
        {-9999, 9999, kPrefixPico, kPrefixMega},   // 1
        {-9999, 9999, kPrefixPico, kPrefixMega},   // 2
        {0, 9999, kPrefixNone, kPrefixNone},       // 3
        {-9999, 0, kPrefixNone, kPrefixNone},      // 4
        kDefaultEntry,                             // 5
        {0.1, 9990, kPrefixNone, kPrefixGiga},     // 6
        {0.1, 9990, kPrefixMilli, kPrefixNone},    // 7
        {0.1, 9999, kPrefixNone, kPrefixNone},     // 8
        {0.1, 9999, kPrefixPico, kPrefixKilo},     // 9
        {0.2, 9999, kPrefixPico, kPrefixMega},     // 10
        {0.1, 9999, kPrefixNone, kPrefixKilo},     // 11
        {-999, 999, kPrefixMicro, kPrefixMega},    // 12
        {0, 999, kPrefixPico, kPrefixNone},        // 13
        {-999, 999, kPrefixMicro, kPrefixNone},    // 14
        kDefaultEntry,                             // 15 (custom)
        {-999, 999, kPrefixPico, kPrefixKilo},     // 16
        {10, 1000, kPrefixNone, kPrefixNone},      // 17
        {380, 780, kPrefixNone, kPrefixNone},      // 18
        {-360, 360, kPrefixNone, kPrefixNone},     // 19
        {1, 10, kPrefixNone, kPrefixNone},         // 20
        {1, 20, kPrefixNone, kPrefixNone},         // 21
        {1, 200, kPrefixNone, kPrefixNone},        // 22
        {1, 400, kPrefixNone, kPrefixNone},        // 23
        {1, 120, kPrefixNone, kPrefixNone},        // 24
        {0, 65535, kPrefixNone, kPrefixNone},      // 25
        {0, 1000, kPrefixNone, kPrefixNone},       // 26
        {0, 100, kPrefixNone, kPrefixNone},        // 27
        {0, 3, kPrefixNone, kPrefixNone},          // 28
        {0, 7, kPrefixNone, kPrefixNone},          // 29
        {-0.45, 0.45, kPrefixNone, kPrefixNone},   // 30
        {4, 1000, kPrefixNone, kPrefixNone},       // 31
        {0, 360, kPrefixNone, kPrefixNone},        // 32
        {0, 99, kPrefixNone, kPrefixNone},         // 33
        {0.017, 2.09, kPrefixNone, kPrefixNone},   // 34
    }};
    return table;
}

// Scales and letters share one index, the prefix index, and must stay in step; it rises with the
// scale, which lets ClampToRange compare prefixes with < and >.
constexpr double kScales[8] = {1e-12, 1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9};
constexpr uint8_t kLetters[8] = {'p', 'n', kMicroSignByte, 'm', ' ', 'k', 'M', 'G'};

// The prefix index a typed first character asks for; -1 when the character
// names no prefix.
int PrefixIndexOfTyped(char32_t c) {
    // Case matters, since 'm' and 'M' are nine powers of ten apart. The looser spellings 'K', 'u'
    // and 'R' are handled in SetFromTypedText.
    switch (c) {
        case 0:
        case U' ': return kPrefixNone;
        case U'G': return kPrefixGiga;
        case U'M': return kPrefixMega;
        case U'k': return kPrefixKilo;
        case U'm': return kPrefixMilli;
        case U'n': return kPrefixNano;
        case U'p': return kPrefixPico;
        case U'\u00B5':  // micro sign
        case U'\u03BC':  // Greek small mu, which keyboards offer as well
            return kPrefixMicro;
        default: return -1;
    }
}

}  // namespace

// Returns a copy, so changing it does not alter the table. An unknown kind gets the default range.
CNumber::Range CNumber::GetRange(int rangeKind) {
    if (rangeKind < 0 || rangeKind >= kRangeKinds) rangeKind = kDefaultRangeKind;
    return RangeTable()[static_cast<size_t>(rangeKind)];
}

// Only the prefix bounds are corrected; the mantissa bounds are stored as given, so the caller
// must pass them in order.
void CNumber::SetCustomRange(const Range& range) {
    Range r = range;
    // The prefix bounds index the scale table; keep them inside it.
    r.lowestPrefix = std::clamp(r.lowestPrefix, 0, 7);
    r.highestPrefix = std::clamp(r.highestPrefix, 0, 7);
    RangeTable()[kCustomRangeKind] = r;
}

void CNumber::ResetCustomRange() { RangeTable()[kCustomRangeKind] = kDefaultEntry; }

// A letter that is not in the table counts as no prefix, which means scale 1.
int CNumber::PrefixIndexOf(uint8_t letter) {
    for (int i = 0; i < 8; ++i)
        if (kLetters[i] == letter) return i;
    return kPrefixNone;
}

uint8_t CNumber::PrefixLetterOf(int prefixIndex) {
    if (prefixIndex < 0 || prefixIndex > 7) return ' ';
    return kLetters[prefixIndex];
}

double CNumber::PrefixScale(int prefixIndex) {
    if (prefixIndex < 0 || prefixIndex > 7) return 1.0;
    return kScales[prefixIndex];
}

// A value of 4700 with prefix 'k' gives mantissa 4.7 and index 5.
int CNumber::GetMantissa(double& mantissa) const {
    int index = GetPrefixIndex();
    mantissa = value_ / kScales[index];
    return index;
}

// Sets prefix and value together without any range check; callers that need limits run
// ClampToRange first. 2.2 with the micro prefix stores 2.2e-6. An index outside the table is
// treated as no prefix. The answer is the mantissa as displayed, times the display factor.
double CNumber::SetMantissa(double mantissa, int prefixIndex) {
    if (prefixIndex < 0 || prefixIndex > 7 || prefixIndex == kPrefixNone) {
        prefix_ = ' ';
        value_ = mantissa;
    } else {
        prefix_ = kLetters[prefixIndex];
        value_ = mantissa * kScales[prefixIndex];
    }
    return mantissa * displayFactor_;
}

// Does not clamp the mantissa to the new range kind.
void CNumber::Set(double mantissa, int prefixIndex, std::string unit, uint16_t rangeKind) {
    SetMantissa(mantissa, prefixIndex);
    unit_ = std::move(unit);
    rangeKind_ = rangeKind;
}

// Limits the prefix and the mantissa separately, without converting one into the other. In kind 7,
// whose highest prefix is none, 5 with kilo becomes plain 5, not 5000.
int CNumber::ClampToRange(double& mantissa, int& prefixIndex) const {
    const Range e = GetRange(rangeKind_);
    int result = kNumberSet;
    if (prefixIndex < e.lowestPrefix) {
        prefixIndex = e.lowestPrefix;
        result = kNumberClamped;
    } else if (prefixIndex > e.highestPrefix) {
        prefixIndex = e.highestPrefix;
        result = kNumberClamped;
    }
    if (std::isnan(mantissa) || mantissa < e.minMantissa) {
        // A not-a-number cannot be compared with the bounds; it takes the
        // lower one rather than reaching the simulation.
        mantissa = e.minMantissa;
        result = kNumberClamped;
    } else if (mantissa > e.maxMantissa) {
        mantissa = e.maxMantissa;
        result = kNumberClamped;
    }
    return result;
}

// Enters a number as the user sees it and keeps the current prefix if the range allows it. With
// display factor 2 and prefix 'k', entering 10 gives mantissa 5 and a value of 5000.
int CNumber::SetScaledValue(double displayed, CNumberOwner* owner) {
    // A label whose handle shows nothing (factor 0) takes no entries.
    if (!(displayFactor_ > 0.01)) return displayed == 0.0 ? kNumberUnchanged : kNumberRejected;
    double m0 = 0.0;
    int index = GetMantissa(m0);
    const double request = displayed / displayFactor_;
    double m = request;
    int clamp = ClampToRange(m, index);
    SetMantissa(m, index);
    // Runs even when the mantissa stays the same, so the owner can replace whatever text was
    // typed.
    if (owner) owner->UpdateText(*this);
    if (m != m0) return clamp;
    // The mantissa is what it was. If the request differed, it was clamped back to the limit
    // already held: 20000 entered where the maximum 9999 is set counts as rejected.
    return m == request ? kNumberUnchanged : kNumberRejected;
}

// Ignores whatever follows the number; SetFromTypedText is the one that reads a prefix letter and
// unit.
int CNumber::SetFromText(std::string_view text, CNumberOwner* owner) {
    return SetScaledValue(ParseLeadingNumber(text), owner);
}

namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Reads the length from the first byte, so the text must not be empty. The minimum keeps a
// sequence cut off at the end from reaching past the text.
size_t CodePointLength(std::string_view utf8) {
    const auto c = static_cast<unsigned char>(utf8.front());
    const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    return std::min(n, utf8.size());
}

}  // namespace

// Accepts a number, then optionally a prefix letter, then optionally this number's unit, with
// blanks between them. Without a letter the current prefix stays; with one, the typed prefix
// replaces it. The whole text is checked before anything changes, so a malformed entry leaves the
// number as it was.
int CNumber::SetFromTypedText(std::string_view text, CNumberOwner* owner) {
    const std::string_view typed = TrimBlanks(text);
    size_t used = 0;
    const double displayed = ParseLeadingNumber(typed, &used);
    // Nothing consumed means there was no number at the start.
    if (used == 0 || std::isnan(displayed)) return kNumberRejected;
    std::string_view rest = TrimBlanks(typed.substr(used));
    const std::string unit = GetUnitText();
    // The letter after the number: -1 when none was typed.
    int prefix = -1;
    // The whole unit is compared before any prefix letter, because a unit may begin with one. With
    // unit "m", "5m" is 5 without a prefix, while "5mm" is 5 with milli.
    if (!rest.empty() && !(!unit.empty() && rest == unit)) {
        const char32_t c = FirstCodePoint(rest);
        // Here 'R' stands for no prefix, so "100R" sets plain 100.
        if (c == U'R' || c == U'r') prefix = kPrefixNone;
        else if (c == U'u') prefix = kPrefixMicro;
        else if (c == U'K') prefix = kPrefixKilo;
        else if (c != U' ') prefix = PrefixIndexOfTyped(c);
        if (prefix < 0) return kNumberRejected;
        // Skips a whole character, not a byte: the micro sign takes two bytes in UTF-8.
        rest = TrimBlanks(rest.substr(CodePointLength(rest)));
        if (!rest.empty() && rest != unit) return kNumberRejected;
    } else if (!rest.empty()) {
        prefix = kPrefixNone;  // the unit typed alone
    }
    if (prefix < 0) return SetScaledValue(displayed, owner);
    // Written as a negated comparison so that a factor that is not a number is caught too; it also
    // keeps the division below away from zero.
    if (!(displayFactor_ > 0.01)) return displayed == 0.0 ? kNumberUnchanged : kNumberRejected;
    double m0 = 0.0;
    const int i0 = GetMantissa(m0);
    double m = displayed / displayFactor_;
    int index = prefix;
    const int clamp = ClampToRange(m, index);
    // The prefix is compared as well, since "5M" over 5 k is a real change. In kind 11, which ends
    // at kilo, that entry is clamped back to 5 k and so rejected. Returning here leaves the owner
    // uninformed.
    if (m == m0 && index == i0) return clamp == kNumberClamped ? kNumberRejected : kNumberUnchanged;
    SetMantissa(m, index);
    if (owner) owner->UpdateText(*this);
    return clamp;
}

// Changes the prefix and keeps the mantissa, so the value itself changes: 4.7 k switched to 'M'
// goes from 4700 to 4.7e6.
int CNumber::SetPrefixFromText(std::string_view text, CNumberOwner* owner) {
    double m0 = 0.0;
    const int i0 = GetMantissa(m0);
    const int requested = PrefixIndexOfTyped(FirstCodePoint(text));
    if (requested < 0) return kNumberRejected;
    int index = requested;
    double m = m0;
    int clamp = ClampToRange(m, index);
    SetMantissa(m, index);
    if (owner) owner->UpdateText(*this);
    if (index != i0) return clamp;
    // The prefix did not move: either it was the one asked for, or the range forced the request
    // back to it.
    return requested == index ? kNumberUnchanged : kNumberRejected;
}

// A negative minimum lies furthest down at the highest prefix, a minimum of zero or more at the
// lowest. Kind 12 runs from -999 M to 999 M, a span of 1.998e9.
double CNumber::GetRangeSpan() const {
    const Range e = GetRange(rangeKind_);
    double top = e.maxMantissa * PrefixScale(e.highestPrefix);
    double bottom = e.minMantissa * PrefixScale(e.minMantissa >= 0 ? e.lowestPrefix : e.highestPrefix);
    return top - bottom;
}

// Gives five significant digits above 100 in size and four otherwise: 123.456 becomes "123.46" and
// 12.3456 becomes "12.35".
std::string FormatNumber(double x) {
    return FormatDouble(std::fabs(x) > 100 ? "%0.5g" : "%0.4g", x);
}

// Shows the mantissa times the display factor, the same scale in which SetScaledValue takes
// entries.
std::string CNumber::FormatMantissa() const {
    double m = 0.0;
    GetMantissa(m);
    return FormatNumber(m * displayFactor_);
}

std::string CNumber::GetPrefixText() const {
    switch (prefix_) {
        case ' ': return {};
        case kMicroSignByte: return "\u00B5";
        default:
            // Only the seven letters are ever set by the setters; any other
            // stored byte is shown as the file's code page has it.
            return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&prefix_), 1));
    }
}

// A unit that begins with a blank counts as none, so such a placeholder is neither shown nor
// expected in typed text.
std::string CNumber::GetUnitText() const {
    if (unit_.empty() || unit_[0] == ' ') return {};
    return unit_;
}

// Joins the parts without blanks: 4700 with prefix 'k' and unit "Hz" reads "4.7kHz".
std::string CNumber::FormatWithUnit() const {
    double m = 0.0;
    GetMantissa(m);
    return FormatNumber(m) + GetPrefixText() + GetUnitText();
}

void CNumber::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        WriteNumber(ar, *this);
    else
        ReadNumber(ar, *this);
}

// ReadNumber must take the fields in this same order and with the same types. The value is stored
// in base units, not as the mantissa.
CArchive& WriteNumber(CArchive& ar, const CNumber& number) {
    ar << number.GetValue() << number.GetDisplayFactor() << number.GetPrefixLetter();
    ar.WriteString(number.GetUnit());
    ar << number.GetRangeKind();
    return ar;
}

// Reads every field into locals first and then sets the number. No range check is applied to the
// value here.
CArchive& ReadNumber(CArchive& ar, CNumber& number) {
    double value = 0.0, factor = 1.0;
    uint8_t prefix = ' ';
    uint16_t kind = CNumber::kDefaultRangeKind;
    ar >> value >> factor >> prefix;
    std::string unit = ar.ReadString();
    ar >> kind;
    // Replacing the kind, rather than leaving it to GetRange's fallback, means a later save writes
    // a known kind.
    if (kind >= CNumber::kRangeKinds) {
        ar.AddWarning(fmt::format("number range kind {} is not known; kind {} is used", kind, CNumber::kDefaultRangeKind));
        kind = CNumber::kDefaultRangeKind;
    }
    number.SetValue(value);
    number.SetDisplayFactor(factor);
    number.SetPrefixLetter(prefix);
    number.SetUnit(std::move(unit));
    number.SetRangeKind(kind);
    return ar;
}
