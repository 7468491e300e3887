#include "core/headless_run.h"

#include "core/circuit.h"

bool HeadlessStepHost::ArmStepTimer(int periodMs) {
    timerArmed = true;
    period = periodMs;
    return true;
}

void HeadlessStepHost::KillStepTimer() { timerArmed = false; }

HeadlessRun::HeadlessRun(CCircuit& design) : design_(design), scope_(nullptr, nullptr, &host_) {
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
            refusedInARow = 0;
        } else {
            ++refusedInARow;
        }
    }
    return accepted;
}
