// Quantity codes: one bit of a 32-bit mask for everything a probe can
// measure; the scope stores one code per axis. Their names and the scope's
// axis conversions are the instruments' (instruments/quantities.h).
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
