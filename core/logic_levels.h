// Electrical levels of the design's logic family. Outputs are Norton
// sources (the output conductance to ground and a source current of 0 or
// the high-output current); inputs compare with the threshold.
#pragma once

enum LogicFamily { kLogic74ACT = 0, kLogic74HC = 1, kLogic4000B = 2 };

struct LogicLevels {
    double outputConductance = 0.06;    // S
    double highOutputCurrent = -0.3;    // A; -supply × conductance
    double highInputLevel = 1.995;      // V
    double lowInputLevel = 0.805;       // V
    double inputThreshold = 1.48;       // V
    double schmittHysteresis = 0.78;    // V
    double schmittLowerLevel = 0.805;   // V
};

// Derives the levels of a family at a supply. 74ACT has fixed levels;
// 74HC and 4000B scale with the supply. Any other family keeps the
// previous levels and only recomputes the source current.
void ComputeLogicLevels(int family, double supply, LogicLevels& levels);
