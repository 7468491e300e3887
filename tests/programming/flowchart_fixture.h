// Shared pieces of the flowchart tests: the electronic parts' fixture (a
// design with fake services, the round trip through the design file, the
// search by class) and a driver that feeds a block's input step by step.
#pragma once

#include "../components/electronic/electronic_fixture.h"
#include <string>

#include "core/terminal.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_object.h"
#include "programming/flowchart/flow_start.h"
#include "support/flowchart/flowchart_designs.h"

namespace flowchart_test {

using electronic_test::Find;
using electronic_test::ReadBackObject;
using electronic_test::RoundTrip;
using FlowchartTest = electronic_test::ElectronicTest;

// One after-solve step of a block with its input at `volts`.
inline void StepWithInput(CFlowObject& block, double volts) {
    if (CTerminal* in = block.GetTerminal(0)) in->SetValue(volts);
    block.AfterSolve();
}

// A design with a flowchart's start block: each block added through
// Block() runs from it, and a chip placed by PlaceChip() is programmed
// by it.
class HeadedFlowchartTest : public FlowchartTest {
protected:
    void SetUp() override {
        FlowchartTest::SetUp();
        head = Add(new CFlowStart);
    }
    template <class C>
    C* Block(C* block) {
        Add(block)->SetStart(head);
        return block;
    }
    KX_CHIP::CChip* PlaceChip(const std::string& type) {
        auto* chip = new KX_CHIP::CChip;
        chip->typeName = type;
        Add(chip)->flowchartName = head->name;
        return chip;
    }
    // 0: "BASIC (STAMP)", otherwise "BASIC (Revolution)".
    void Language(int language) { design->SetProgramLanguage(language == 0 ? "BASIC (STAMP)" : "BASIC (Revolution)"); }
    CFlowStart* head = nullptr;
};

}  // namespace flowchart_test
