// A part that reports voltage, current and power with fixed values, so that
// probe and scope benchmarks measure only the instruments' own work.
#pragma once

#include <memory>

#include "core/circuit.h"
#include "core/headless_run.h"
#include "core/part.h"
#include "instruments/probe.h"
#include "platform/services.h"

class CMeasured : public CPart {
public:
    explicit CMeasured(const CRect& r) { bounds = r; }
    uint32_t GetProbeQuantities(int, int) override { return 0x403; }
    double GetProbeValue(uint32_t quantity, int, int) override { return quantity == 0x1 ? 2.878 : 0.000612; }
    bool AcceptsProbeAt(int, int) override { return true; }
};

// A design of four measured parts side by side, each with a probe on it,
// run headless with the scope's recording question answered yes.
struct FourProbes {
    FourProbes() {
        InstallProbeHooks();
        design->InitDefaults();
        host.scopeRecording = true;
        for (int k = 0; k < 4; ++k) {
            const CRect r(96 + 64 * k, 96, 128 + 64 * k, 128);
            design->AddChild(new CMeasured(r));
            probes[k] = AddProbeAt(*design, r.CenterPoint());
        }
    }
    UiService ui;
    HeadlessStepHost host;
    ServiceScope services{&ui, nullptr, &host};
    std::unique_ptr<CCircuit> design = std::make_unique<CCircuit>();
    CProbe* probes[4] = {};
};
