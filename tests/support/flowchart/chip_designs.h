// Designs with a microcontroller chip, for the tests, the example generator
// and the design-file seeds.
#pragma once

#include <memory>

#include "core/circuit.h"

// A PICAXE18 chip beside the flowchart it runs (start, wait, stop); its
// Output0 is high and lights a red LED through 330 ohms to earth.
std::unique_ptr<CCircuit> BuildChipLedExample();

// One chip of each of the 20 types in a row, those with serial pins in
// serial mode, each with a renamed port and its reset pin in use.
std::unique_ptr<CCircuit> BuildChipTypesSample();
