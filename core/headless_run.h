// Runs a design without a window: the step host takes the timer as set
// and never fires it, no input ever waits, and steps run when asked.
// Tools that measure or check the simulation (vexo-bench) use it.
#pragma once

#include "platform/clock.h"
#include "platform/services.h"

class CCircuit;

class HeadlessStepHost : public StepHost {
public:
    bool ArmStepTimer(int periodMs) override;
    void KillStepTimer() override;
    const void* ActiveDesign() override { return design; }
    // Answers `scopeRecording`: switched on, the probes record every step
    // as they do under a recording scope.
    bool ScopeRecording() override { return scopeRecording; }

    bool timerArmed = false;
    bool scopeRecording = false;
    int period = 0;
    const void* design = nullptr;
};

class HeadlessRun {
public:
    // Installs the host and starts the design's run as a view does when it
    // shows a design: node 0 is chosen and the run is started.
    explicit HeadlessRun(CCircuit& design);
    ~HeadlessRun();
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

    // Runs steps until `count` have been accepted, or until as many in a
    // row have been refused (the solver could not be had, or the parts
    // never settled). Answers the number accepted.
    int Run(int count);
    HeadlessStepHost& GetHost() { return host_; }
    // The run's clock: it moves by 1000 / sample rate milliseconds with
    // each accepted step, so that what parts time against the clock
    // repeats exactly in every run.
    ManualClock& GetClock() { return clock_; }

private:
    CCircuit& design_;
    HeadlessStepHost host_;
    ManualClock clock_;
    double simulatedMs_ = 0.0;
    ServiceScope scope_;
};
