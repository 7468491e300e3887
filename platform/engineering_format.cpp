/*
 * Picks a prefix from the size of the value, scales the value by it, then chooses the decimals
 * from the scaled size.
 */
#include "platform/engineering_format.h"

#include <cmath>

#include <fmt/format.h>

namespace {
// Spares a value that already ends at the digit shown: 12.5 * 10 has no fraction, so stepUp leaves
// it alone.
bool HasFraction(double v) { return v != std::trunc(v); }
}  // namespace

std::string FormatEngineeringValue(double value, const EngineeringFormat& o) {
    // With the absolute option the caller vouches for the sign: the value
    // chooses the prefix as it is.
    double d = o.absolute ? value : std::fabs(value);
    std::string prefix;
    double scale = 1.0;
    // The limits lie where rounding would reach 1000 of the smaller unit: 0.9996 shows as 1.00,
    // not as 1000m.
    if (d < 0.9995) {
        if (o.smallPrefixes && d < 9.995e-10) {
            prefix = "p";
            scale = 1e12;
        } else if (o.smallPrefixes && d < 9.995e-7) {
            prefix = "n";
            scale = 1e9;
        } else if (d < 0.0009995) {
            prefix = "\xC2\xB5";  // µ
            scale = 1e6;
        } else {
            prefix = "m";
            scale = 1000.0;
        }
    } else if (o.largePrefixes && d > 999.5) {
        if (d < 999500.0) {
            prefix = "k";
            scale = 0.001;
        } else if (d < 9.995e8) {
            prefix = "M";
            scale = 1e-6;
        } else {
            prefix = "G";
            scale = 1e-9;
        }
    }
    double v = value * scale;
    d = std::fabs(v);
    if (!(d >= 0.005)) return " 0";  // also for NaN
    std::string number;
    auto oneDecimal = [&] {
        double w = v;
        if (o.stepUp && HasFraction(w * 10.0)) w += 0.1;
        return fmt::format("{:5.1f}", w);
    };
    // Likewise 9.996 moves on to one decimal and shows as 10.0.
    if (d < 9.995) {
        if (o.oneDecimal) {
            number = oneDecimal();
        } else {
            double w = v;
            if (o.stepUp && HasFraction(w * 100.0)) w += 0.01;
            number = fmt::format("{:5.2f}", w);
        }
    } else if (d < 99.95) {
        number = oneDecimal();
    } else if (d < 9999.5 || o.largePrefixes) {
        // With large prefixes, values beyond the G range are still printed, wider than the field
        // if need be: 2e13 gives 20000G.
        double w = v;
        if (o.stepUp && HasFraction(w)) w += 1.0;
        number = fmt::format("{:5.0f}", w);
    } else {
        return v < 0 ? "-----" : "+++++";
    }
    return number + prefix;
}
