// CRangedNumber: a real value with its own permitted range, an engineering
// prefix and a unit; the value model of the ranged-number edit box of the
// control bars. A new value is taken only inside the range, the bounds being
// compared at two decimals of the value's engineering scale.
#pragma once

#include <string>
#include <string_view>

class CArchive;

class CRangedNumber {
public:
    CRangedNumber() = default;
    // The prefix starts as a single blank (no prefix).
    CRangedNumber(double value, double min, double max, std::string unit);
    virtual ~CRangedNumber() = default;
    CRangedNumber(const CRangedNumber&) = default;
    CRangedNumber& operator=(const CRangedNumber&) = default;

    // The own archive form: min, max, value (doubles), prefix (archived
    // string). The unit is not stored.
    virtual void Serialize(CArchive& ar);

    // Value -value, range [-max, -min], same prefix and unit.
    CRangedNumber operator-() const;

    // The range-checked store: 0 unchanged (exactly the current value), 1
    // stored, 4 out of range (or not a finite number).
    int SetValue(double value);
    // The number at the start of the text (atof rules).
    int SetValueText(std::string_view text);
    // The number in the text times 10^n.
    int SetValueTextScaled(std::string_view text, int n);
    // Stores the prefix first (also when the value is then refused), then
    // the number times the prefix's factor.
    int SetValueWithPrefix(double number, std::string prefix);
    int SetValueTextWithPrefix(std::string_view text, std::string prefix);

    double GetValue() const { return value_; }
    std::string GetPrefix() const { return prefix_; }
    std::string GetUnit() const { return unit_; }

    // The value expressed with an engineering prefix; may replace the stored
    // prefix by the one answered.
    double GetMantissaAndPrefix(std::string& prefix);
    // The value in the plain style ("0", "%.3f", "%.2f", "%.1f", "%.0f").
    std::string Format() const;
    // Format of the value divided by 10^n.
    std::string FormatScaled(int n) const;
    // The mantissa of GetMantissaAndPrefix in the prefix style, and its
    // prefix.
    std::string FormatWithPrefix(std::string& prefix);

    void GetRange(double& min, double& max) const {
        min = min_;
        max = max_;
    }
    // 4 when the current value lies outside [min, max] or min >= max; 0 when
    // both bounds are the stored ones; otherwise stores them and answers 1.
    int SetRange(double min, double max);

    CRangedNumber& operator+=(double d);
    CRangedNumber& operator-=(double d);
    // A negative factor swaps the bounds afterwards; dividing by 0 changes
    // nothing.
    CRangedNumber& operator*=(double d);
    CRangedNumber& operator/=(double d);
    // Raises min, max and value to the power d, each keeping its sign; the
    // bounds are swapped when they come out the wrong way round.
    void Power(double d);

    // The factor of a prefix's first character (k 10^3 ... Z 10^21, m 10^-3
    // ... f 10^-15, µ 10^-6); 1 for any other character and for no prefix.
    static double PrefixFactor(std::string_view prefix);

    friend CArchive& operator<<(CArchive& ar, const CRangedNumber& n);
    friend CArchive& operator>>(CArchive& ar, CRangedNumber& n);

private:
    double value_ = 0.0;
    double min_ = 0.0;
    double max_ = 0.0;
    std::string prefix_ = " ";
    std::string unit_;
};

// The stream form, the only one that carries the unit: min, max, value,
// prefix, unit.
CArchive& operator<<(CArchive& ar, const CRangedNumber& n);
CArchive& operator>>(CArchive& ar, CRangedNumber& n);
