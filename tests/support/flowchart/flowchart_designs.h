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
