// Designs of the junction devices and transistors made in code: the two
// shipped examples and a sample that holds one part of every class, for the
// design fuzz seeds.
#pragma once

#include <memory>

#include "core/circuit.h"

// The red LED's series resistor: about 15 mA from 9 V with the LED's
// 1.9 V at that current.
constexpr double kLedExampleOhms = 470.0;

// A 9 V battery lights a red LED through 470 ohms, its negative end earthed.
std::unique_ptr<CCircuit> BuildRedLedExample();

// A 9 V rail across a 10k potentiometer; the wiper drives an NPN's base
// through 10k; the collector lights a red LED through 470 ohms from a
// second 9 V rail.
std::unique_ptr<CCircuit> BuildTransistorSwitchExample();

// One part of each junction and transistor class, the LEDs also in their
// pictorial form, side by side and unwired.
std::unique_ptr<CCircuit> BuildJunctionPartsSample();
