// Flowcharts made in code, for the tests and the example generator: blocks
// laid out one below the other and joined by flowchart wires from each exit
// to the next input, as a user draws them, through the electronic layout's
// joining of whatever meets at a point.
#pragma once

#include <memory>

#include "core/circuit.h"
#include "programming/flowchart/flow_object.h"
#include "support/electronic/electronic_designs.h"

class CFlowStart;
class CFlowWait;
class CFlowStop;

class FlowchartLayout {
public:
    explicit FlowchartLayout(CCircuit& design) : layout_(design) { layout_.SetWireKind(kFlowWireKind); }

    // The head, its output's far end at `at`; the next block goes below it.
    template <class C>
    C* Head(C* head, CPoint at) {
        layout_.Place(head, at, 0, 0);
        cursor_ = ElectronicLayout::FarEnd(*head, 0);
        return head;
    }
    // A block whose input lies `gap` below the last exit, wired to it; its
    // exit (terminal 1, when it has one) is the next one.
    template <class C>
    C* Next(C* block, int gap = 16) {
        const CPoint in(cursor_.x, cursor_.y + gap);
        layout_.Place(block, in, 0, 0);
        layout_.Wire(cursor_, in);
        if (block->GetTerminalCount() > 1) cursor_ = ElectronicLayout::FarEnd(*block, 1);
        return block;
    }
    CPoint Cursor() const { return cursor_; }
    ElectronicLayout& Layout() { return layout_; }

private:
    ElectronicLayout layout_;
    CPoint cursor_;
};

struct StartWaitStop {
    std::unique_ptr<CCircuit> design;
    CFlowStart* start = nullptr;
    CFlowWait* wait = nullptr;
    CFlowStop* stop = nullptr;
};

// A design of one flowchart, start - wait - stop, at the sample rate, the
// wait lasting `seconds`; the head has checked its flowchart (every block
// knows its head).
StartWaitStop BuildStartWaitStop(double rate, double seconds);

class CFlowGoSub;
class CFlowSubStart;
class CFlowRead;
class CFlowWrite;
class CMonitor;
class CWriteBox;
class CInputBox;

// A text part (monitor, write box, input box) of the design at `at`.
template <class C>
C* AddTextPart(CCircuit& design, C* part, CRect at) {
    part->bounds = at;
    part->AttachToCircuit(&design);
    design.AddChild(part);
    return part;
}

struct SharedSubroutine {
    std::unique_ptr<CCircuit> design;
    CFlowStart* first = nullptr;
    CFlowGoSub* firstCall = nullptr;
    CFlowWrite* firstWrite = nullptr;
    CFlowStop* firstStop = nullptr;
    CFlowStart* second = nullptr;
    CFlowGoSub* secondCall = nullptr;
    CFlowStop* secondStop = nullptr;
    CFlowSubStart* sub = nullptr;
    CFlowStart* reader = nullptr;
    CFlowRead* read = nullptr;
    CMonitor* monitor = nullptr;
    CWriteBox* writeBox = nullptr;
    CInputBox* inputBox = nullptr;
};

// Two flowcharts calling one subroutine "Shared" (a wait of `seconds`, then
// return); the first then writes "done" into its write box and has a
// monitor. A third flowchart reads a number from its input box and writes
// it out. Every head has checked its flowchart.
SharedSubroutine BuildSharedSubroutine(double rate, double seconds);
