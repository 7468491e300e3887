// The driver ICs built from bipolar stages on internal solver nodes: one
// channel of a Darlington sink driver (input resistor, two transistors,
// base resistors) and a two-channel half-H driver whose outputs are pulled
// to the motor supply or to ground by Darlington pairs steered from logic
// inputs and an enable. Both check their voltage ratings from their own
// ground terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/component.h"
#include "core/solver/matrix.h"
#include "core/solver/state.h"

// String-table ids of the ratings texts.
enum DriverRatings : int {
    kRatings2803A = 77,
    kRatings293 = 79,
};

// One bipolar transistor of gain 100 between solver nodes: base leak, base
// current, forward transport, the base-collector junction and reverse
// transport. The terminals (either may be none) only receive the branch
// currents, for the current display and the probes.
void StampNodeTransistor(CMatrix& matrix, unsigned collector, unsigned base, unsigned emitter,
                         const CDiodeModel& baseEmitter, const CDiodeModel& baseCollector, TerminalRef collectorTerminal,
                         TerminalRef emitterTerminal);

// Terminals input, gnd, output; internal nodes B1 (the first base) and
// B2 = B1 + 1 (the second base).
class C2803A : public CComponent {
public:
    DECLARE_SERIAL(C2803A)
    enum Pin : int { kInput, kGnd, kOutput };

    C2803A();

    void LoadRatings(int stringId) override;
    void CountInternalNodes(uint16_t* counter) override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    uint32_t GetStepTraits() override { return kStepLocalEvents; }
    void AfterSolve() override;
    std::string& GetXmlClassName(std::string& out) override;

    double vceRating = 1000.0;
    double vcbRating = 1000.0;
    double maxInput = 1000.0;
    CDiodeModel firstBaseEmitter;
    CDiodeModel firstBaseCollector;
    CDiodeModel secondBaseEmitter;
    CDiodeModel secondBaseCollector;
    uint16_t baseNode = 0;
};

// Terminals vcc, input1, input-en, input2, gnd, output2, output1. For
// channel i (0 or 1) the upper base node is base + i, the lower base + 2 + i.
class C293 : public CComponent {
public:
    DECLARE_SERIAL(C293)
    enum Pin : int { kVcc, kInput1, kEnable, kInput2, kGnd, kOutput2, kOutput1 };

    C293();

    void LoadRatings(int stringId) override;
    void CountInternalNodes(uint16_t* counter) override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    uint32_t GetStepTraits() override { return kStepLocalEvents; }
    void AfterSolve() override;
    std::string& GetXmlClassName(std::string& out) override;

    // The output terminal of a channel (output1 for 0, output2 for 1).
    CTerminal* Output(int channel) const { return GetTerminal(channel == 0 ? kOutput1 : kOutput2); }

    double vceRating = 1000.0;
    double vcbRating = 1000.0;
    double logicSupplyLimit = 1000.0;
    double motorSupplyLimit = 1000.0;
    // Upper channel 1, upper channel 2, lower channel 1, lower channel 2.
    std::array<CDiodeModel, 4> baseEmitter;
    std::array<CDiodeModel, 4> baseCollector;
    uint16_t baseNode = 0;
    int32_t drive[2] = {0, 0};  // 1: the upper stage of the channel is driven
};
