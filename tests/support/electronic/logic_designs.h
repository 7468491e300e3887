// Designs of the logic parts made in code, for the tests, the example
// generator, the benchmarks and the design fuzz seeds.
#pragma once

#include <memory>

#include "core/circuit.h"

// A clock counting on a 4-bit binary counter whose enable a logic input
// holds high and whose reset is earthed; four logic indicators show the
// outputs a, b, c and d (74HC family at 5 V).
std::unique_ptr<CCircuit> BuildClockCounterExample();

// One part of each logic class side by side, unwired; the logic input
// switched on.
std::unique_ptr<CCircuit> BuildLogicPartsSample();

// A clock driving a chain of `count` inverters, the last one's output on a
// logic indicator.
std::unique_ptr<CCircuit> BuildInverterChain(int count);

// A clock driving a ripple chain of `count` binary counters (each counter's
// output d clocks the next); every output drives a logic indicator.
std::unique_ptr<CCircuit> BuildCounterRipple(int count);
