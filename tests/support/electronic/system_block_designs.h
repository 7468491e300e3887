// Designs of the sensor and output blocks made in code, for the tests, the
// example generator and the design fuzz seeds.
#pragma once

#include <memory>

#include "core/circuit.h"

class CAND;
class CPressureSensor;
class CSwitchSensor;
class CSystemAlarm;
class CSystemLamp;

struct AlarmExampleParts {
    CPressureSensor* pad = nullptr;
    CSwitchSensor* latch = nullptr;
    CAND* gate = nullptr;
    CSystemAlarm* alarm = nullptr;
    CSystemLamp* lamp = nullptr;
};

// A pressure pad and a latch switch through an AND gate sound an alarm and
// light a lamp (74HC family at 5 V). The latch is armed and the pad
// pressed, and one step has run, so that the outputs store that they are
// on and a run of the loaded design shows both on.
std::unique_ptr<CCircuit> BuildAlarmExample(AlarmExampleParts* parts = nullptr);

// One part of each sensor and output block side by side, unwired: the
// digital sensors on, the temperature sensor in analogue mode, the sign
// with a message.
std::unique_ptr<CCircuit> BuildSystemBlocksSample();
