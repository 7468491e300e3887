// Designs with a microcontroller chip, for the tests, the example generator
// and the design-file seeds.
#pragma once

#include <memory>

#include "core/circuit.h"

// A PICAXE18 chip beside the flowchart it runs (start, wait, stop); its
// Output0 is high and lights a red LED through 330 ohms to earth.
std::unique_ptr<CCircuit> BuildChipLedExample();

namespace KX_CHIP {
class CChip;
}
class CFlowStart;
class CFlowOutput;
class CFlowWait;

struct BlinkFlowchart {
    std::unique_ptr<CCircuit> design;
    CFlowStart* start = nullptr;
    CFlowOutput* on = nullptr;
    CFlowWait* firstWait = nullptr;
    CFlowOutput* off = nullptr;
    CFlowWait* secondWait = nullptr;
    KX_CHIP::CChip* chip = nullptr;
};
// A PICAXE18 chip whose Output0 drives a red LED through 330 ohms to earth,
// and its flowchart: start, switch on Output0, wait, switch off Output0,
// wait, wired back to the first output block; at `rate` steps a second,
// each wait lasting `halfPeriod` seconds. The flowchart is checked, not
// started.
BlinkFlowchart BuildBlinkFlowchart(double rate, double halfPeriod);

// One block of each class on the chip's ports and variables, placed apart
// on a design with a PICAXE28 (not wired): a decision in each orientation
// (the first an analog comparison), an assignment with an operator, add-one,
// an analog read, an output block of each form (the legacy one writing a
// variable to all outputs), a variable comparison (turned), a bit test and
// a motor block going backwards.
std::unique_ptr<CCircuit> BuildPortBlocksSample();

// One chip of each of the 20 types in a row, those with serial pins in
// serial mode, each with a renamed port and its reset pin in use.
std::unique_ptr<CCircuit> BuildChipTypesSample();
