// Test-only components that take part in simulation steps, built on the
// component base: a resistor, an ideal voltage source (steady, or a sine
// about its steady value), a capacitor whose companion model is backward
// Euler, and a piecewise-linear diode on CDiodeModel. Each has two
// terminals (terminal 0 the first, positive or anode end) and stores its
// value, so that designs of them can be saved and loaded.
//
// A probe that records its target's quantities into a ring, as the scope's
// probes do, stands in for the probe part in tests of the step and of the
// probe-data text.
#pragma once

#include <cstdint>
#include <vector>

#include "core/circuit_hooks.h"
#include "core/component.h"
#include "core/solver/state.h"
#include "support/core/test_parts.h"

// Pulls the classes below into a program that loads designs naming them.
void LinkStepComponentClasses();
// Adds their pictures to the program's picture library (once).
void RegisterStepPictures();

class CStepResistor : public CComponent {
public:
    DECLARE_SERIAL(CStepResistor)
    CStepResistor();
    void Serialize(CArchive& ar) override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return !followsSolution; }
    const double* KeptStampInput() override { return followsSolution ? nullptr : &ohms; }
    std::string& GetTypeName(std::string& out) override;
    uint32_t GetStepTraits() override { return kStepNoPrepare | kStepNoLinks | kStepNoEvents | kStepPlainAccept; }

    double ohms = 1000.0;
    // How many times any step resistor stamped (in every mode).
    static inline uint64_t stampCalls = 0;
    // Not stored: the conductance grows with the voltage that the last
    // solve left across the resistor (a part whose stamps change in every
    // pass of a step).
    bool followsSolution = false;
};

// value[terminal 0] = value[terminal 1] + volts (+ amplitude x sine).
class CStepSource : public CComponent {
public:
    DECLARE_SERIAL(CStepSource)
    CStepSource();
    void Serialize(CArchive& ar) override;
    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void OnSoundEvent(int code) override;
    bool StampsFollowOwnSwitches() override { return true; }
    int GetElementKind() override { return 4; }
    std::string& GetTypeName(std::string& out) override;
    uint32_t GetStepTraits() override { return kStepNoEvents; }
    // The source's value in the coming step.
    double ValueNow() const { return value_; }

    double volts = 5.0;
    double amplitude = 0.0;  // volts of the sine, 0 for a steady source
    double frequency = 0.0;  // hertz of the sine
    int64_t steps = 0;       // accepted steps since the time base was reset (not stored)

private:
    double value_ = 0.0;
};

// Backward Euler: i = C x rate x (v - v_previous), v across terminals 0, 1.
class CStepCapacitor : public CComponent {
public:
    DECLARE_SERIAL(CStepCapacitor)
    CStepCapacitor();
    void Serialize(CArchive& ar) override;
    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    int GetElementKind() override { return 1; }
    bool StampsFollowOwnSwitches() override { return true; }
    std::string& GetTypeName(std::string& out) override;
    uint32_t GetStepTraits() override { return kStepNoLinks | kStepNoEvents | kStepPlainAccept; }

    double farads = 1e-6;
    // Stamp calls over all capacitors, for the tests of kept stamps.
    static inline uint64_t stampCalls = 0;

private:
    friend struct StepCapacitorNumbers;
    double conductance_ = 0.0;
    double previous_ = 0.0;
    double source_ = 0.0;  // the companion current, -conductance x previous
};

// Anode terminal 0, cathode terminal 1.
class CStepDiode : public CComponent {
public:
    DECLARE_SERIAL(CStepDiode)
    CStepDiode();
    void Serialize(CArchive& ar) override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    void AfterSolve() override;
    void ResetState() override;
    bool StampsFollowOwnSwitches() override { return true; }
    std::string& GetTypeName(std::string& out) override;
    uint32_t GetStepTraits() override { return kStepNoPrepare | kStepNoLinks; }

    CDiodeModel model;
    // Not stored: while off the diode stamps nothing at all (its number of
    // stamps changes with its state).
    bool openWhenOff = false;
};

// The resistor's, source's, capacitor's or diode's terminal by index.
CTerminal* StepTerminal(CComponent& c, int index);

// Lets the stand-in probes of the test parts tell their colour and keeps
// the design's part hooks as they were for its lifetime, so that a test
// may replace probe answers of its own.
class ScopedRecordingProbeHooks {
public:
    ScopedRecordingProbeHooks();
    ~ScopedRecordingProbeHooks();
    ScopedRecordingProbeHooks(const ScopedRecordingProbeHooks&) = delete;
    ScopedRecordingProbeHooks& operator=(const ScopedRecordingProbeHooks&) = delete;

private:
    CircuitPartHooks saved_;
};
