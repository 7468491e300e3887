// A part that reports voltage, current and power with fixed values, so that
// probe and scope benchmarks measure only the instruments' own work.
#pragma once

#include "core/part.h"

class CMeasured : public CPart {
public:
    explicit CMeasured(const CRect& r) { bounds = r; }
    uint32_t GetProbeQuantities(int, int) override { return 0x403; }
    double GetProbeValue(uint32_t quantity, int, int) override { return quantity == 0x1 ? 2.878 : 0.000612; }
    bool AcceptsProbeAt(int, int) override { return true; }
};
