/*
 * Drives a design with no window: construction prepares it and starts the run, Run repeats its
 * step and moves the manual clock, and destruction stops it.
 */
#include "core/headless_run.h"

#include <algorithm>

#include "core/circuit.h"
#include "platform/saturate.h"

bool HeadlessStepHost::ArmStepTimer(int periodMs) {
    timerArmed = true;
    period = periodMs;
    return true;
}

void HeadlessStepHost::KillStepTimer() { timerArmed = false; }

HeadlessRun::HeadlessRun(CCircuit& design) : design_(design), scope_(nullptr, &clock_, &host_) {
    host_.design = &design;
    design_.ChooseReferenceNode();
    design_.OrderNodes();
    design_.RunControl(CCircuit::kRunStart);
}

HeadlessRun::~HeadlessRun() { design_.RunControl(CCircuit::kRunStop); }

int HeadlessRun::Run(int count) {
    int accepted = 0;
    int refusedInARow = 0;
    while (accepted < count && refusedInARow < count) {
        if (design_.Step()) {
            ++accepted;
            if (design_.sampleRate > 0.0) {
                simulatedMs_ += 1000.0 / design_.sampleRate;
                // The sum keeps fractions: at a sample rate of 3000 each step adds a third of a
                // millisecond, and the clock, which takes whole ones, is set from the total.
                clock_.Set(static_cast<uint64_t>(std::max<int64_t>(0, SaturateToInt64(simulatedMs_))));
            }
            refusedInARow = 0;
        } else {
            ++refusedInARow;
        }
    }
    return accepted;
}
