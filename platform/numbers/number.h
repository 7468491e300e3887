// CNumber: a quantity as the user sees and edits it. The value is held in
// base units (volts, ohms, hertz...) and shown as a mantissa with one SI
// prefix letter and a unit ("4.7k", "500Hz"). Every number belongs to a
// range kind that bounds its mantissa and its prefix; the setters clamp to
// that kind and answer a result code the editing controls act on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CArchive;
class CNumber;

// Result codes of the setters.
enum : int {
    kNumberUnchanged = 0,
    kNumberSet = 1,
    kNumberClamped = 2,
    kNumberRejected = 4,
};

// Prefix indices: 0 p, 1 n, 2 micro, 3 m, 4 none, 5 k, 6 M, 7 G. The scale
// of index i is 10^(3(i - 4)).
enum : int {
    kPrefixPico = 0,
    kPrefixNano = 1,
    kPrefixMicro = 2,
    kPrefixMilli = 3,
    kPrefixNone = 4,
    kPrefixKilo = 5,
    kPrefixMega = 6,
    kPrefixGiga = 7,
};

// The stored prefix letter of micro: the micro sign as a Windows-1252 byte,
// which is also how design files hold it. Its text form is "µ".
constexpr uint8_t kMicroSignByte = 0xB5;

// What a number tells after a setter changed it: a value label refreshes its
// text from the number.
class CNumberOwner {
public:
    virtual void UpdateText(CNumber& number) = 0;

protected:
    ~CNumberOwner() = default;
};

class CNumber {
public:
    // One entry of the range table: bounds of the mantissa and of the prefix
    // index.
    struct Range {
        double minMantissa;
        double maxMantissa;
        int32_t lowestPrefix;
        int32_t highestPrefix;
        friend bool operator==(const Range&, const Range&) = default;
    };
    static constexpr int kRangeKinds = 35;
    static constexpr uint16_t kDefaultRangeKind = 5;
    // The entry a page may set to bounds of its own (shared by the process).
    static constexpr uint16_t kCustomRangeKind = 15;

    CNumber() = default;
    virtual ~CNumber() = default;
    CNumber(const CNumber&) = default;
    CNumber& operator=(const CNumber&) = default;

    // Loads or stores the number: value, display factor, prefix byte, unit,
    // range kind.
    virtual void Serialize(CArchive& ar);

    // The mantissa in the stored prefix; answers the prefix index.
    int GetMantissa(double& mantissa) const;
    // Value = mantissa times the scale of the index (an index outside 0-3
    // and 5-7 means no prefix); answers the mantissa times the display
    // factor. No clamping, no owner call.
    double SetMantissa(double mantissa, int prefixIndex);
    // SetMantissa, then the unit and the range kind; no clamping.
    void Set(double mantissa, int prefixIndex, std::string unit, uint16_t rangeKind);
    void SetUnit(std::string unit) { unit_ = std::move(unit); }

    // Clamps the prefix index, then the mantissa, to the entry of the
    // number's range kind; the mantissa is not rescaled when the index
    // moves. Answers kNumberSet, or kNumberClamped when either moved.
    int ClampToRange(double& mantissa, int& prefixIndex) const;

    // Sets the number from what the user sees (the mantissa times the display
    // factor), keeping the prefix; answers 0, 1, 2 or 4.
    int SetScaledValue(double displayed, CNumberOwner* owner);
    // The number at the start of the text (atof rules), then SetScaledValue.
    int SetFromText(std::string_view text, CNumberOwner* owner);
    // What a user types for the whole quantity: a number, then optionally
    // a prefix letter (p n u/µ m k M G, or R for the unit itself) and the
    // unit ("330R", "1M", "4.7kHz", "500Hz"). Without a letter the prefix
    // stays. Text that is not such a quantity is rejected and changes
    // nothing; a quantity outside the range is clamped. Answers 0, 1, 2
    // or 4.
    int SetFromTypedText(std::string_view text, CNumberOwner* owner);
    // Changes the prefix from the first character of the text, keeping the
    // mantissa (so the value in base units changes by the prefix step).
    int SetPrefixFromText(std::string_view text, CNumberOwner* owner);

    // Width of the number's range in base units.
    double GetRangeSpan() const;

    // The range table: an entry by kind (a kind outside the table reads as
    // the default kind), and the custom entry 15 that pages overwrite.
    static Range GetRange(int rangeKind);
    static void SetCustomRange(const Range& range);
    // Puts the custom entry back to its start value (equal to entry 5).
    static void ResetCustomRange();

    // FormatNumber(mantissa times display factor): what a number box shows.
    std::string FormatMantissa() const;
    // The prefix letter as text ("k", "µ"); empty for no prefix.
    std::string GetPrefixText() const;
    // The unit, or empty when it is empty or begins with a blank.
    std::string GetUnitText() const;
    // FormatNumber(mantissa), the prefix text and the unit text, without
    // separators and without the display factor ("2.2kOhms").
    std::string FormatWithUnit() const;

    double GetValue() const { return value_; }
    // Where the value is kept, for caches that watch it.
    const double* GetValueAddress() const { return &value_; }
    void SetValue(double value) { value_ = value; }
    double GetDisplayFactor() const { return displayFactor_; }
    void SetDisplayFactor(double factor) { displayFactor_ = factor; }
    const std::string& GetUnit() const { return unit_; }
    // The stored letter as a Windows-1252 byte (' ' for none).
    uint8_t GetPrefixLetter() const { return prefix_; }
    void SetPrefixLetter(uint8_t letter) { prefix_ = letter; }
    int GetPrefixIndex() const { return PrefixIndexOf(prefix_); }
    uint16_t GetRangeKind() const { return rangeKind_; }
    void SetRangeKind(uint16_t kind) { rangeKind_ = kind; }

    // Letter <-> index: a letter that is not one of the seven counts as
    // index 4; an index outside 0-3 and 5-7 gives ' '.
    static int PrefixIndexOf(uint8_t letter);
    static uint8_t PrefixLetterOf(int prefixIndex);
    // 10^(3(i - 4)) for i in 0..7; 1 otherwise.
    static double PrefixScale(int prefixIndex);

private:
    double displayFactor_ = 1.0;
    double value_ = 0.0;
    std::string unit_;
    uint8_t prefix_ = ' ';
    uint16_t rangeKind_ = kDefaultRangeKind;
};

// printf "%0.Xg" with X = 5 when |x| is above 100, else 4; exact ties
// round half away from zero (15.125 gives "15.13").
std::string FormatNumber(double x);

// The archive form of a number as stream operators for other classes'
// serialisations.
CArchive& WriteNumber(CArchive& ar, const CNumber& number);
CArchive& ReadNumber(CArchive& ar, CNumber& number);
inline CArchive& operator<<(CArchive& ar, const CNumber& number) { return WriteNumber(ar, number); }
inline CArchive& operator>>(CArchive& ar, CNumber& number) { return ReadNumber(ar, number); }
