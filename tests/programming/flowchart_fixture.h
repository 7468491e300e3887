// Shared pieces of the flowchart tests: the electronic parts' fixture (a
// design with fake services, the round trip through the design file, the
// search by class) and a driver that feeds a block's input step by step.
#pragma once

#include "../components/electronic/electronic_fixture.h"
#include "core/terminal.h"
#include "programming/flowchart/flow_object.h"
#include "support/flowchart/flowchart_designs.h"

namespace flowchart_test {

using electronic_test::Find;
using electronic_test::RoundTrip;
using FlowchartTest = electronic_test::ElectronicTest;

// One after-solve step of a block with its input at `volts`.
inline void StepWithInput(CFlowObject& block, double volts) {
    if (CTerminal* in = block.GetTerminal(0)) in->SetValue(volts);
    block.AfterSolve();
}

}  // namespace flowchart_test
