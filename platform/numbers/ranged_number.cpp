/*
 * Holds a double between its own bounds and turns it to and from text with an engineering prefix.
 * The setters that take text or a prefix reduce their input to one plain number and end in
 * SetValue, which decides whether it fits. On the way out, FormatWithPrefix relies on
 * GetMantissaAndPrefix, which may replace the stored prefix, so neither is const, while Format
 * ignores the prefix. The arithmetic operators and Power carry the bounds along with the value
 * instead of checking it, and loading from an archive takes the stored numbers unchecked.
 */
#include "platform/numbers/ranged_number.h"

#include <cmath>
#include <utility>

#include "platform/archive.h"
#include "platform/numbers/number_text.h"

namespace {

// Engineering steps -5..7 and their prefixes.
constexpr int kLowestStep = -5;
constexpr int kHighestStep = 7;
// Indexed by step - kLowestStep, so the order and count must match the two limits: step -5 is
// entry 0, "f"; step 0 is entry 5, the blank; step 7 is entry 12, "Z".
const char* const kStepPrefix[] = {"f", "p", "n", "\u00B5", "m", " ", "k", "M", "G", "T", "P", "E", "Z"};

double PowerOfTen(double n) { return std::pow(10.0, n); }

}  // namespace

CRangedNumber::CRangedNumber(double value, double min, double max, std::string unit)
    : value_(value), min_(min), max_(max), unit_(std::move(unit)) {}

CRangedNumber CRangedNumber::operator-() const {
    CRangedNumber n(*this);
    n.value_ = -value_;
    n.min_ = -max_;
    n.max_ = -min_;
    return n;
}

// Case matters, and only the first character counts: "k" gives 1000 but "K" gives 1. The micro
// sign is matched as U+00B5; the Greek letter mu, U+03BC, falls to 1.
double CRangedNumber::PrefixFactor(std::string_view prefix) {
    switch (FirstCodePoint(prefix)) {
        case U'k': return 1e3;
        case U'M': return 1e6;
        case U'G': return 1e9;
        case U'T': return 1e12;
        case U'P': return 1e15;
        case U'E': return 1e18;
        case U'Z': return 1e21;
        case U'm': return 1e-3;
        case U'\u00B5': return 1e-6;
        case U'n': return 1e-9;
        case U'p': return 1e-12;
        case U'f': return 1e-15;
        default: return 1.0;
    }
}

// The bounds are rounded to two decimals at the scale of v and widened by half a unit of the
// second decimal, so that a value typed as it was displayed is not refused for its rounding. With
// max 4700 and v near it, the scale is 10^3, the bound becomes 4.7 + 0.005, and values up to about
// 4705 are taken.
int CRangedNumber::SetValue(double v) {
    // Comes before the range check, so the current value answers 0 even if it lies outside the
    // bounds.
    if (v == value_) return 0;
    // Neither an infinity nor a not-a-number has a scale to compare at.
    if (!std::isfinite(v)) return 4;
    int e = 0;
    // Zero keeps e at 0, because its logarithm is minus infinity and cannot be converted to an
    // int.
    if (v != 0.0) e = static_cast<int>(std::round(std::log10(std::fabs(v))));
    // Exponents from -14 to 5 snap to a multiple of three: 4700 has logarithm 3.67, rounded to 4,
    // and is compared at 10^3. Outside that span the rounded exponent itself is the scale, so 2e7
    // is compared at 10^7.
    if (e >= -14 && e <= -12) e = -12;
    else if (e >= -11 && e <= -9) e = -9;
    else if (e >= -8 && e <= -6) e = -6;
    else if (e >= -5 && e <= -3) e = -3;
    else if (e >= -2 && e <= 2) e = 0;
    else if (e >= 3 && e <= 5) e = 3;
    const double f = PowerOfTen(-e);
    double lo = (std::round(f * min_ * 100) / 100 - 0.005) / f;
    double hi = (std::round(f * max_ * 100) / 100 + 0.005) / f;
    if (!std::isfinite(f) || std::isnan(lo) || std::isnan(hi)) {
        // Values so small that their scale overflows: the plain bounds.
        lo = min_;
        hi = max_;
    }
    if (v < lo || v > hi) return 4;
    value_ = v;
    return 1;
}

int CRangedNumber::SetValueText(std::string_view text) { return SetValue(ParseLeadingNumber(text)); }

int CRangedNumber::SetValueTextScaled(std::string_view text, int n) {
    return SetValue(ParseLeadingNumber(text) * PowerOfTen(n));
}

int CRangedNumber::SetValueWithPrefix(double number, std::string prefix) {
    // Must precede the multiplication, which reads the factor from prefix_: 5 with "k" asks
    // SetValue for 5000.
    prefix_ = std::move(prefix);
    return SetValue(number * PrefixFactor(prefix_));
}

int CRangedNumber::SetValueTextWithPrefix(std::string_view text, std::string prefix) {
    return SetValueWithPrefix(ParseLeadingNumber(text), std::move(prefix));
}

double CRangedNumber::GetMantissaAndPrefix(std::string& prefix) {
    prefix = prefix_;
    if (value_ == 0.0) return 0.0;
    const double m = value_ / PrefixFactor(prefix_);
    const double a = std::fabs(m);
    // The stored prefix is kept while its mantissa stays in [0.001, 1000), so a display does not
    // jump between prefixes on small changes. Zero keeps it as well, through the return above.
    if ((a >= 0.001 && a < 1000) || !std::isfinite(m)) return m;
    // Normalised from the value in base units, so that a stored prefix that
    // no longer suits the value is replaced by the right one (5e6 with a
    // stored "k" shows 5 M, not 5 k).
    double n = std::fabs(value_);
    int d = 0;
    // Both loops may run one step past the table, so that -6 or 8 marks a value no prefix suits.
    // They leave n in [0.01, 100): 250000 passes 250 at step 1 and ends as 0.25 at step 2, "M".
    while (n < 0.01 && d >= kLowestStep) {
        n *= 1000;
        --d;
    }
    while (n >= 100 && d <= kHighestStep) {
        n /= 1000;
        ++d;
    }
    if (d < kLowestStep || d > kHighestStep) return m;  // beyond the prefixes: keep the stored one
    prefix_ = kStepPrefix[d - kLowestStep];
    prefix = prefix_;
    return value_ < 0 ? -n : n;
}

// Digits shrink as the value grows: 4.7 gives "4.70", 47 gives "47.0", 470 gives "470". The last
// line is reached by exactly 99.99, shown as "100", or by a not-a-number.
std::string CRangedNumber::Format() const {
    const double a = std::fabs(value_);
    if (a < 0.001) return "0";
    if (a < 0.0999) return FormatDouble("%.3f", value_);
    if (a < 9.99) return FormatDouble("%.2f", value_);
    if (a < 99.99) return FormatDouble("%.1f", value_);
    if (a > 99.99) return FormatDouble("%.0f", value_);
    return FormatDouble("%.3g", value_);
}

std::string CRangedNumber::FormatScaled(int n) const {
    // The division is done on a copy and bypasses SetValue, so neither the bounds nor this number
    // are touched: 4700 with n = 3 gives "4.70".
    CRangedNumber scaled(*this);
    scaled.value_ = value_ / PowerOfTen(n);
    return scaled.Format();
}

std::string CRangedNumber::FormatWithPrefix(std::string& prefix) {
    const double m = GetMantissaAndPrefix(prefix);
    const double a = std::fabs(m);
    if (a < 0.005) return "0";
    if (a < 0.9999) return FormatDouble("%.2f", m);
    if (a > 99.99) return FormatDouble("%.0f", m);
    return FormatDouble("%.3g", m);
}

int CRangedNumber::SetRange(double min, double max) {
    // Compares exactly, without the tolerance of SetValue, and before the test for unchanged
    // bounds. The negated form also refuses a bound that is not a number.
    if (value_ < min || value_ > max || !(min < max)) return 4;
    if (min == min_ && max == max_) return 0;
    min_ = min;
    max_ = max;
    return 1;
}

CRangedNumber& CRangedNumber::operator+=(double d) {
    min_ += d;
    max_ += d;
    value_ += d;
    return *this;
}

CRangedNumber& CRangedNumber::operator-=(double d) {
    min_ -= d;
    max_ -= d;
    value_ -= d;
    return *this;
}

CRangedNumber& CRangedNumber::operator*=(double d) {
    min_ *= d;
    max_ *= d;
    value_ *= d;
    // A negative factor reverses the order: [1, 5] times -2 gives -2 and -10, stored as [-10, -2].
    if (d < 0) std::swap(min_, max_);
    return *this;
}

CRangedNumber& CRangedNumber::operator/=(double d) {
    if (d == 0) return *this;
    min_ /= d;
    max_ /= d;
    value_ /= d;
    if (d < 0) std::swap(min_, max_);
    return *this;
}

void CRangedNumber::Power(double d) {
    // std::pow gives not-a-number for a negative base with a fractional exponent, so the sign is
    // taken off first and put back: -4 to the power 0.5 becomes -2.
    auto signedPower = [d](double x) { return x < 0 ? -std::pow(-x, d) : std::pow(x, d); };
    min_ = signedPower(min_);
    max_ = signedPower(max_);
    value_ = signedPower(value_);
    // A negative power reverses positive bounds: [2, 4] to the power -1 gives 0.5 and 0.25.
    if (max_ < min_) std::swap(min_, max_);
}

void CRangedNumber::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << min_ << max_ << value_;
        ar.WriteString(prefix_);
    } else {
        // Read whole before anything changes, so that a short file leaves
        // the number as it was.
        double min = 0, max = 0, value = 0;
        ar >> min >> max >> value;
        std::string prefix = ar.ReadString();
        min_ = min;
        max_ = max;
        value_ = value;
        prefix_ = std::move(prefix);
    }
}

CArchive& operator<<(CArchive& ar, const CRangedNumber& n) {
    ar << n.min_ << n.max_ << n.value_;
    ar.WriteString(n.prefix_);
    ar.WriteString(n.unit_);
    return ar;
}

// Must read in the order operator<< writes. The trailing unit makes this form different from that
// of Serialize, so a record written by one cannot be read by the other.
CArchive& operator>>(CArchive& ar, CRangedNumber& n) {
    double min = 0, max = 0, value = 0;
    ar >> min >> max >> value;
    std::string prefix = ar.ReadString();
    std::string unit = ar.ReadString();
    n.min_ = min;
    n.max_ = max;
    n.value_ = value;
    n.prefix_ = std::move(prefix);
    n.unit_ = std::move(unit);
    return ar;
}
