/*
 * Fills in the electrical levels of a logic family, as constants or as multiples of the supply,
 * then derives the high-output current from the conductance in the record.
 */
#include "core/logic_levels.h"

void ComputeLogicLevels(int family, double supply, LogicLevels& l) {
    const double v = supply;
    switch (family) {
        case kLogic74ACT:
            l.outputConductance = 0.06;
            l.inputThreshold = 1.48;
            l.lowInputLevel = 0.805;
            l.highInputLevel = 1.995;
            l.schmittLowerLevel = 0.805;
            l.schmittHysteresis = 0.78;
            break;
        case kLogic74HC:
        case kLogic4000B:
            // At 5 V, 74HC gets conductance 0.01, threshold 2.5, input levels 1.505 and 3.495, and
            // a Schmitt lower level of 2.205 with hysteresis 0.78.
            l.outputConductance = v * (family == kLogic74HC ? 0.002 : 0.0002);
            l.inputThreshold = v * 0.5;
            l.lowInputLevel = v * 0.3 + 0.005;
            l.highInputLevel = v * 0.7 - 0.005;
            l.schmittLowerLevel = v * 0.44 + 0.005;
            l.schmittHysteresis = v * 0.16 - 0.02;
            break;
        default: break;
    }
    l.highOutputCurrent = -v * l.outputConductance;
}
