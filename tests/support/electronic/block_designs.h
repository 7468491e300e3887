// A design with a control block, made in code for the tests, the example
// generator and the design fuzz seeds.
#pragma once

#include <memory>

#include "core/circuit.h"

// A block holding a potentiometer divider (a 9 V rail across a 10k
// potentiometer to earth) whose wiper drives the block's output; outside,
// the output feeds a 1k load to earth. The potentiometer's slider is on the
// block's panel.
std::unique_ptr<CCircuit> BuildBlockPotentiometerDesign();
