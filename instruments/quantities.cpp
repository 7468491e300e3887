/*
 * Turns numeric codes into display names and converts measured values for the scope's axes. Each
 * of the three name functions keeps a static pointer to its own table of string resources, which
 * LoadTable fills on the first call and later calls reuse; Lookup then turns a missing key into an
 * empty string. The axis conversion keeps no state.
 */
#include "instruments/quantities.h"

#include <cmath>
#include <map>
#include <numbers>

#include "platform/string_table.h"

namespace {
using NameTable = std::map<int, std::string>;

// Fills a table from the string table once, on first use.
const NameTable& LoadTable(const NameTable*& cache, std::initializer_list<std::pair<int, int>> keyToId) {
    // The pointer is set only once the table is full, and the table is kept until the program
    // ends, so the references returned stay valid.
    if (!cache) {
        auto* table = new NameTable;
        for (auto [key, id] : keyToId) (*table)[key] = LoadStringResource(id);
        cache = table;
    }
    return *cache;
}

std::string Lookup(const NameTable& table, int key) {
    auto it = table.find(key);
    return it == table.end() ? std::string() : it->second;
}
}  // namespace

std::string QuantityName(uint32_t code) {
    static const NameTable* names = nullptr;
    const NameTable& t = LoadTable(names, {{0x1, 36563},
                                           {0x2, 208},
                                           {0x4, 212},
                                           {0x8, 213},
                                           {0x10, 214},
                                           {0x20, 215},
                                           {0x40, 216},
                                           {0x80, 217},
                                           {0x100, 210},
                                           {0x200, 209},
                                           {0x400, 211},
                                           {0x1000, 231},
                                           {0x2000, 232},
                                           {0x4000, 233},
                                           {0x8000, 234},
                                           {0x10000, 36659}});
    // Codes above 0x10000 are turned away before the cast to int. A combination of bits such as
    // 0x3 passes this check but has no entry, so it gives an empty string too.
    return code > 0x10000 ? std::string() : Lookup(t, static_cast<int>(code));
}

std::string PrefixName(int index) {
    static const NameTable* prefixes = nullptr;
    const NameTable& t = LoadTable(
        prefixes, {{0, 36562}, {1, 36561}, {2, 36560}, {3, 36559}, {5, 36662}, {6, 36661}, {7, 36660}});
    return Lookup(t, index);
}

std::string ProbeColourName(int number) {
    static const NameTable* colours = nullptr;
    const NameTable& t =
        LoadTable(colours, {{0, 61222}, {1, 61223}, {2, 61224}, {3, 61225}, {4, 61226}, {7, 61227}});
    return Lookup(t, number);
}

double ScopeAxisValue(double value, uint32_t code, bool radians, bool radPerSecond) {
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    switch (code) {
        case kQuantityAngle: {
            // The sign goes first, then the whole turns: -7.0 rad becomes 7.0 and then about 0.717
            // rad, or 41.1 degrees.
            const double a = std::fmod(std::fabs(value), kTwoPi);
            return radians ? a : a * 360.0 / kTwoPi;
        }
        // The sign is reversed in both units: 2π rad/s gives -2π rad/s or -60 rpm.
        case kQuantityAngularVelocity: return radPerSecond ? -value : value * -60.0 / kTwoPi;
        default: return value;
    }
}
