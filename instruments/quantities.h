// Quantity codes: one bit of a 32-bit mask for everything a probe can
// measure; the scope stores one code per axis.
#pragma once

#include <cstdint>

enum Quantity : uint32_t {
    kQuantityVoltage = 0x1,
    kQuantityCurrent = 0x2,
    kQuantityPositionX = 0x4,
    kQuantityVelocityX = 0x8,
    kQuantityAccelerationX = 0x10,
    kQuantityAngle = 0x20,
    kQuantityAngularVelocity = 0x40,
    kQuantityAngularAcceleration = 0x80,
    kQuantityEnergy = 0x100,
    kQuantityCharge = 0x200,
    kQuantityPower = 0x400,
    kQuantityMass = 0x800,
    kQuantityPositionY = 0x1000,
    kQuantityVelocityY = 0x2000,
    kQuantityAccelerationY = 0x4000,
    kQuantitySpeed = 0x8000,
    kQuantityTime = 0x10000,  // the scope's time base, never reported by a part
};

// The code at a position of the scope's sorted quantity list, which older
// design files store; a value outside 0-15 passes through unchanged.
int QuantityFromListIndex(int index);

#include <string>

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
