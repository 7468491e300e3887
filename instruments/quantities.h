// Names of the quantity codes (core/quantity_codes.h) and the scope's axis
// conversions.
#pragma once

#include <cstdint>
#include <string>

#include "core/quantity_codes.h"

// The name of a quantity code ("Voltage", "Angular Velocity"); empty for a
// code without one (the mass bit among them).
std::string QuantityName(uint32_t code);
// The SI prefix letter of a prefix index (0 p, 1 n, 2 µ, 3 m, 4 none, 5 k,
// 6 M, 7 G); empty for index 4 and any index outside the table.
std::string PrefixName(int index);
// The short name of a probe number (0-3 the colour probes, 4 the sound
// probe, 7 "none"); empty for any other number.
std::string ProbeColourName(int number);

// The scope's axis conversion of a measured value: angles as their
// magnitude reduced modulo 2π (in degrees unless `radians`), angular
// velocity negated (in rpm unless `radPerSecond`); other codes unchanged.
double ScopeAxisValue(double value, uint32_t code, bool radians, bool radPerSecond);
