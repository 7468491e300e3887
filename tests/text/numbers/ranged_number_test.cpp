/*
 * Tests a value that carries its own minimum and maximum, a unit and a prefix string. Setters
 * answer 1 for stored, 0 for unchanged and 4 for refused; a refused value is dropped and not
 * clamped, yet a prefix given with it is kept. Asking for the mantissa may choose a new prefix and
 * stores it, so that query changes the number. Arithmetic moves the bounds together with the
 * value, and the two archive forms differ in whether they carry the unit.
 */
#include "platform/numbers/ranged_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/archive.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One attempt to store v in a number that begins at start. The constructor does not hold the start
// to the bounds: one row begins at 20 with a range of 5 to 10.
struct StoreCase {
    double min, max, start, v;
    int result;
};

TEST(RangedNumber, SetValueComparesTheBoundsAtTwoDecimalsOfTheValuesScale) {
    // The slack of 0.005 is multiplied by the scale of v, so it grows with the number: at a bound
    // of 1000 it is 5, which lets 1000.4 in and keeps 1005.5 out. Equality with the held value is
    // tested before the bounds, hence 0 for 20 in the range 5 to 10.
    const StoreCase cases[] = {
        {1, 2, 1.5, 2.004, 1},     // e = 0: hi = 2.005
        {1, 2, 1.5, 2.006, 4},
        {1, 2, 1.5, 0.996, 1},     // lo = 0.995
        {1, 2, 1.5, 0.994, 4},
        {0, 1000, 5, 1000.4, 1},   // e = 3: hi = (1.00 + 0.005) * 1000
        {0, 1000, 5, 1005.5, 4},
        {0, 1000, 5, -4.9e-3, 1},  // e = 0: lo = -0.005, half a unit below the bound
        {1e-6, 2e-6, 1.5e-6, 2.004e-6, 1},
        {1e-6, 2e-6, 1.5e-6, 2.006e-6, 4},
        {0, 1, 0.5, 0, 1},
        {5, 10, 7, 7, 0},          // the value it has
        {5, 10, 20, 20, 0},        // even outside the range
        {0, 1, 0.5, std::numeric_limits<double>::quiet_NaN(), 4},
        {0, 1, 0.5, std::numeric_limits<double>::infinity(), 4},
        {-1e300, 1e300, 0, 5e-324, 1},  // the smallest denormal has no finite scale
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << "] " << c.v);
        CRangedNumber n(c.start, c.min, c.max, "V");
        EXPECT_EQ(n.SetValue(c.v), c.result);
        // An accepted value is kept exactly as given and not pulled to the bound: 2.004 stays
        // 2.004 with a maximum of 2.
        if (c.result == 1) EXPECT_EQ(n.GetValue(), c.v);
        else EXPECT_EQ(n.GetValue(), c.start);
    }
}

TEST(RangedNumber, TextAndPrefixSetters) {
    CRangedNumber n(1, 0, 10000, "Hz");
    EXPECT_EQ(n.SetValueText("  2.5 Hz"), 1);
    EXPECT_EQ(n.GetValue(), 2.5);
    EXPECT_EQ(n.SetValueText("junk"), 1);  // reads as 0
    EXPECT_EQ(n.GetValue(), 0);
    // The second argument is a power of ten: 1.5 * 10^3 = 1500.
    EXPECT_EQ(n.SetValueTextScaled("1.5", 3), 1);
    EXPECT_DOUBLE_EQ(n.GetValue(), 1500);
    EXPECT_EQ(n.SetValueWithPrefix(4.7, "k"), 1);
    EXPECT_DOUBLE_EQ(n.GetValue(), 4700);
    EXPECT_EQ(n.GetPrefix(), "k");
    // Refused, but the prefix is stored all the same.
    EXPECT_EQ(n.SetValueTextWithPrefix("20", "M"), 4);
    EXPECT_DOUBLE_EQ(n.GetValue(), 4700);
    EXPECT_EQ(n.GetPrefix(), "M");
    EXPECT_EQ(n.SetValueTextWithPrefix("5", "\u00B5"), 1);
    EXPECT_DOUBLE_EQ(n.GetValue(), 5e-6);
}

TEST(RangedNumber, PrefixFactors) {
    // Only the first character counts, so "kHz" gives 1e3. An unknown letter gives 1, the same as
    // a blank, so the factor alone cannot reveal a mistyped prefix.
    const std::pair<const char*, double> cases[] = {
        {"k", 1e3},  {"M", 1e6},   {"G", 1e9},  {"T", 1e12}, {"P", 1e15}, {"E", 1e18}, {"Z", 1e21},
        {"m", 1e-3}, {"\u00B5", 1e-6}, {"n", 1e-9}, {"p", 1e-12}, {"f", 1e-15}, {" ", 1}, {"", 1},
        {"x", 1},    {"kHz", 1e3}, {"K", 1},
    };
    for (const auto& [prefix, factor] : cases) EXPECT_EQ(CRangedNumber::PrefixFactor(prefix), factor) << prefix;
}

TEST(RangedNumber, SetRange) {
    CRangedNumber n(5, 0, 10, "");
    EXPECT_EQ(n.SetRange(0, 10), 0);
    EXPECT_EQ(n.SetRange(6, 10), 4);  // value below
    EXPECT_EQ(n.SetRange(0, 4), 4);   // value above
    // The range 5 to 5 would contain the value but is refused because the minimum must lie below
    // the maximum. The constructor does take equal bounds, which the mantissa test below relies
    // on.
    EXPECT_EQ(n.SetRange(5, 5), 4);   // empty range
    EXPECT_EQ(n.SetRange(1, 8), 1);
    double lo = 0, hi = 0;
    n.GetRange(lo, hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 8);
}

TEST(RangedNumber, PlainFormat) {
    // Decimals shrink as the size grows, for about three digits in all. The switch comes a little
    // before each power of ten, so 9.99 already has one decimal and shows as 10.0, and 99.99 has
    // none and shows as 100. Values as small as 0.0005 show as a bare 0 without a sign.
    const std::pair<double, const char*> cases[] = {
        {0.0005, "0"},   {0.05, "0.050"}, {5, "5.00"},  {50, "50.0"},   {500, "500"},
        {-5, "-5.00"},   {99.99, "100"},  {9.99, "10.0"}, {0.0999, "0.10"}, {-0.0005, "0"},
        {123456.7, "123457"},
    };
    for (const auto& [v, text] : cases) {
        CRangedNumber n(v, -1e9, 1e9, "");
        EXPECT_EQ(n.Format(), text) << v;
    }
    CRangedNumber k(4700, 0, 1e4, "");
    // Scaling divides for display only: 4700 / 10^3 = 4.70, and the value stays 4700.
    EXPECT_EQ(k.FormatScaled(3), "4.70");
    EXPECT_EQ(k.GetValue(), 4700);
}

// The stored field is the prefix held before the call; the last two fields are the expected
// answer.
struct PrefixCase {
    double value;
    const char* stored;
    double mantissa;
    const char* prefix;
};

TEST(RangedNumber, MantissaAndPrefix) {
    // The window from 0.001 to 1000 is tested on the value divided by the stored prefix. 4700 with
    // k is 4.7 and stays, while 2e-3 with micro is 2000, falls outside and is worked out afresh as
    // 2 m. Steps are by thousands, so 150000 goes to 150 and then to 0.15 with M.
    const PrefixCase cases[] = {
        {4700, " ", 4.7, "k"},
        {-4700, " ", -4.7, "k"},
        {-0.0002, " ", -0.2, "m"},
        {-0.002, " ", -0.002, " "},    // inside [0.001, 1000): kept
        {500, " ", 500, " "},
        {150000, " ", 0.15, "M"},      // divided while 100 or more
        {2.2e-9, " ", 2.2, "n"},
        {3e-15, " ", 3, "f"},
        {0, "k", 0, "k"},
        {4700, "k", 4.7, "k"},
        {5e6, "k", 5, "M"},            // normalised from the value in base units
        {0.0047, "k", 4.7, "m"},
        {2e-3, "\u00B5", 2, "m"},
        {1e30, " ", 1e30, " "},        // beyond Z: the stored prefix stays
        {1e30, "k", 1e27, "k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.stored);
        // Both bounds equal the value, so the huge store below is sure to fail and serves to set
        // the prefix without touching the value.
        CRangedNumber n(c.value, c.value, c.value, "V");
        // Refused (far outside the range), but the prefix is stored.
        ASSERT_EQ(n.SetValueWithPrefix(1e300, c.stored), 4);
        ASSERT_EQ(n.GetValue(), c.value);
        std::string p;
        EXPECT_DOUBLE_EQ(n.GetMantissaAndPrefix(p), c.mantissa);
        EXPECT_EQ(p, c.prefix);
        EXPECT_EQ(n.GetPrefix(), c.prefix);  // the answered prefix is stored
    }
}

TEST(RangedNumber, FormatWithPrefixStyles) {
    // Unlike Format, this drops trailing zeros from 1 upwards, while smaller results keep two
    // decimals, as in 0.50. The value 0.004 is inside the window that needs no new prefix, so it
    // shows as 0 and not as 4 m.
    const std::pair<double, const char*> cases[] = {
        {-4700, "-4.7"}, {4700, "4.7"}, {-0.0002, "-0.20"}, {0.5, "0.50"}, {0.004, "0"},
        {150, "150"},    {1, "1"},      {99.99, "100"},     {0.0, "0"},
    };
    for (const auto& [v, text] : cases) {
        SCOPED_TRACE(v);
        CRangedNumber n(v, -1e9, 1e9, "");
        std::string p;
        EXPECT_EQ(n.FormatWithPrefix(p), text);
    }
    CRangedNumber k(-4700, -1e4, 0, "");
    std::string p;
    // The returned text leaves the prefix out; it arrives through p, and the caller has to join
    // the two.
    k.FormatWithPrefix(p);
    EXPECT_EQ(p, "k");
}

TEST(RangedNumber, InfiniteValueAnswersWithoutLooping) {
    CRangedNumber n(std::numeric_limits<double>::infinity(), 0, 1, "");
    std::string p;
    // Infinity divided by 1000 is still infinity, so a loop that divides until the number is small
    // enough would not end.
    EXPECT_TRUE(std::isinf(n.GetMantissaAndPrefix(p)));
    EXPECT_EQ(p, " ");
    EXPECT_EQ(n.Format(), "inf");
}

TEST(RangedNumber, Arithmetic) {
    CRangedNumber n(2, 1, 4, "A");
    // Negation swaps the bounds as well as their signs: 1 to 4 becomes -4 to -1, which keeps the
    // minimum below the maximum.
    CRangedNumber neg = -n;
    double lo = 0, hi = 0;
    neg.GetRange(lo, hi);
    EXPECT_EQ(neg.GetValue(), -2);
    EXPECT_EQ(lo, -4);
    EXPECT_EQ(hi, -1);
    EXPECT_EQ(neg.GetUnit(), "A");

    // The bounds shift with the value, so it keeps its place in the range and needs no new check.
    n += 1;
    n.GetRange(lo, hi);
    EXPECT_EQ(n.GetValue(), 3);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 5);
    n -= 1;
    // The subtraction has restored 2 in 1 to 4. The negative factor gives -2 and -8 for the
    // bounds, which must be swapped.
    n *= -2;
    n.GetRange(lo, hi);
    EXPECT_EQ(n.GetValue(), -4);
    EXPECT_EQ(lo, -8);
    EXPECT_EQ(hi, -2);
    // Division by zero leaves the number as it was.
    n /= 0;
    EXPECT_EQ(n.GetValue(), -4);
    n /= -2;
    n.GetRange(lo, hi);
    EXPECT_EQ(n.GetValue(), 2);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 4);

    CRangedNumber p(-2, -3, 2, "");
    // Plain squaring would turn -3 and -2 into 9 and 4 and upset the order of the bounds, so the
    // power is taken of the size and the sign put back.
    p.Power(2);  // signs kept: -4, -9, 4
    p.GetRange(lo, hi);
    EXPECT_EQ(p.GetValue(), -4);
    EXPECT_EQ(lo, -9);
    EXPECT_EQ(hi, 4);
    CRangedNumber q(4, 1, 9, "");
    q.Power(-1);  // 1, 1/9: swapped back into order
    q.GetRange(lo, hi);
    EXPECT_DOUBLE_EQ(lo, 1.0 / 9);
    EXPECT_EQ(hi, 1);
}

// Appends the bits of a double low byte first, so the comparison with the archive is exact and
// involves no rounding.
void Put64(Bytes& b, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

TEST(RangedNumber, OwnArchiveFormHasNoUnit) {
    CRangedNumber n(2e-6, 1e-6, 5e-6, "F");
    // 2 with micro is the value already held; the call is there for the prefix, which is stored
    // anyway.
    n.SetValueWithPrefix(2, "\u00B5");
    Bytes out;
    {
        CArchive ar(out);
        n.Serialize(ar);
    }
    Bytes expected;
    // The order is minimum, maximum, value, then the prefix as a counted string with micro as one
    // byte.
    Put64(expected, 1e-6);
    Put64(expected, 5e-6);
    Put64(expected, n.GetValue());
    expected.push_back(1);
    expected.push_back(0xB5);
    EXPECT_EQ(out, expected);

    CArchive in(out.data(), out.size());
    // The bounds 0 to 0 would refuse the loaded value, so loading replaces them without testing
    // against them. The unit is not in this form and must survive.
    CRangedNumber back(0, 0, 0, "keep");
    back.Serialize(in);
    EXPECT_EQ(back.GetValue(), n.GetValue());
    EXPECT_EQ(back.GetPrefix(), "\u00B5");
    EXPECT_EQ(back.GetUnit(), "keep");
    double lo = 0, hi = 0;
    back.GetRange(lo, hi);
    EXPECT_EQ(lo, 1e-6);
    EXPECT_EQ(hi, 5e-6);
}

TEST(RangedNumber, StreamFormCarriesTheUnit) {
    CRangedNumber n(3, 1, 5, "Ohm");
    Bytes out;
    {
        CArchive ar(out);
        ar << n;
    }
    Bytes expected;
    Put64(expected, 1);
    Put64(expected, 5);
    Put64(expected, 3);
    // After the doubles come a counted prefix of one blank and a counted unit of three letters.
    // The extra unit means that this form and the one from Serialize cannot be read in place of
    // each other.
    for (int c : {1, int{' '}, 3, int{'O'}, int{'h'}, int{'m'}}) expected.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(out, expected);
    CArchive in(out.data(), out.size());
    CRangedNumber back;
    in >> back;
    EXPECT_EQ(back.GetUnit(), "Ohm");
    EXPECT_EQ(back.GetPrefix(), " ");
    EXPECT_EQ(back.GetValue(), 3);
}

TEST(RangedNumber, ShortFileLeavesTheNumber) {
    CRangedNumber n(3, 1, 5, "Ohm");
    Bytes out;
    {
        CArchive ar(out);
        n.Serialize(ar);
    }
    // The form is 3 * 8 + 2 = 26 bytes long, so the last cut lacks only the prefix byte. The old
    // value must survive even then, with all three doubles already read.
    for (size_t cut = 0; cut < out.size(); ++cut) {
        CArchive in(out.data(), cut);
        CRangedNumber back(9, 8, 10, "x");
        EXPECT_THROW(back.Serialize(in), CArchiveException) << cut;
        EXPECT_EQ(back.GetValue(), 9);
        EXPECT_EQ(back.GetPrefix(), " ");
    }
}

}  // namespace
