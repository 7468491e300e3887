/*
 * Builds two kinds of test design around PICAXE28 chips. The serial pair lays out a sending and a
 * receiving flowchart in separate columns, adds one chip for each, optionally wires send pin to
 * receive pin, and checks both flowcharts at the end. The block sample sets unwired blocks in a
 * row above one chip. The raw pointers handed back in the pair point at parts of the design
 * returned with them.
 */
#include "support/flowchart/chip_io_designs.h"

#include "core/terminal.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_ports.h"
#include "programming/flowchart/flow_serial.h"
#include "programming/flowchart/flow_sound.h"
#include "programming/flowchart/flow_start.h"
#include "support/electronic/electronic_designs.h"
#include "support/flowchart/flowchart_designs.h"

namespace {

// A PICAXE28 at `offset` running the flowchart `head`, its serial pins in
// use.
KX_CHIP::CChip* AddSerialChip(CCircuit& design, CFlowStart* head, CSize offset) {
    // The head's name is read below to tie the chip to its flowchart, so the head must be laid out
    // before this is called.
    auto* chip = new KX_CHIP::CChip;
    chip->typeName = "PICAXE28";
    chip->AttachToCircuit(&design);
    chip->Offset(offset);
    design.AddChild(chip);
    chip->AssignNumber(&design);
    chip->GetModel()->SetSerialMode(true, chip->FullScale());
    // Resized after serial mode is switched on, so the size follows the model in the state it will
    // be used in.
    chip->ResizeToModel(1);
    chip->flowchartName = head->name;
    return chip;
}

}  // namespace

SerialPair BuildSerialPair(double rate, bool wired, bool fullPacket) {
    SerialPair s;
    s.design = NewElectronicDesign();
    s.design->SetTitle("Two chips passing values over a serial line");
    s.design->sampleRate = rate;
    s.design->SetLogicFamily(kLogic74HC, 5.0, false);
    // Each flowchart has its own layout and so its own cursor; blocks added on the right never
    // join the exits on the left.
    FlowchartLayout left(*s.design);
    s.senderHead = left.Head(new CFlowStart, CPoint(120, 100));
    s.random = left.Next(new CFlowRandom);
    s.send = left.Next(new CFlowSend);
    s.send->sendAnalog = 1;
    s.send->animateFull = fullPacket ? 1 : 0;
    s.send->UpdateCaption();
    left.Next(new CFlowStop);
    FlowchartLayout right(*s.design);
    s.receiverHead = right.Head(new CFlowStart, CPoint(520, 100));
    s.receive = right.Next(new CFlowReceive);
    s.receiverStop = right.Next(new CFlowStop);

    // The columns stand at x 120 and 520 and the chips are shifted by 240 and 640, so both pairs
    // are 400 apart and each chip keeps the same place beside its flowchart.
    s.sender = AddSerialChip(*s.design, s.senderHead, CSize(240, 80));
    s.receiver = AddSerialChip(*s.design, s.receiverHead, CSize(640, 80));
    // The chips went straight into the design, not through this layout, so their pin ends are
    // given to it before a wire is drawn to them.
    ElectronicLayout lay(*s.design);
    for (KX_CHIP::CChip* chip : {s.sender, s.receiver})
        for (CTerminal* t : chip->Terminals()) lay.Hold(t, t->GetFarEnd());
    if (wired) {
        // From the end of the send pin's lead (the last output) across to
        // the receive pin's (the first input), below the chips' pins, and
        // up beside the receiving chip's pins, clear of their ends: a wire
        // over a pin's end is joined to it as soon as it is moved.
        const CPoint from = s.sender->OutputTerminals().back()->GetFarEnd();
        const CPoint to = s.receiver->InputTerminals().front()->GetFarEnd();
        const int below = std::max(s.sender->bounds.bottom, s.receiver->bounds.bottom) + 24;
        const int beside = to.x - 16;
        // Four legs: down, across, up, then 16 to the right into the receive pin.
        lay.Path({from, CPoint(from.x, below), CPoint(beside, below), CPoint(beside, to.y), to});
    }
    // Checked last, once both chips carry their flowchart's name and any wire is in place.
    for (CFlowStart* head : {s.senderHead, s.receiverHead}) {
        head->UpdateProgrammable();
        head->CheckFlowchart();
    }
    return s;
}

std::unique_ptr<CCircuit> BuildChipIoBlocksSample() {
    auto design = NewElectronicDesign();
    design->SetTitle("Blocks on the pins, memory and serial line");
    ElectronicLayout lay(*design);
    int x = 96;
    // Advances the shared `x` by 96 a block, through both loops and the single blocks after them:
    // the first lies at 96, the fifth at 480.
    auto place = [&](CComponent* block) {
        lay.PlaceComponent(block, CPoint(x, 96), 0, 0);
        x += 96;
    };
    // Runs over every value between the two ends, so a port type added outside this range gets no
    // block.
    for (int type = kReadDigital; type <= kReadPulse; ++type) {
        auto* r = new CFlowReadInput;
        place(r);
        r->SelectStrategy(type);
        r->UpdateCaption();
    }
    for (int type = kWriteDigital; type <= kWritePulse; ++type) {
        auto* w = new CFlowWriteOutput;
        place(w);
        w->SelectStrategy(type);
        w->UpdateCaption();
    }
    place(new CFlowSound);
    place(new CFlowRandom);
    place(new CFlowSend);
    place(new CFlowReceive);
    // Set up here by hand because this chip runs no flowchart and is not put in serial mode.
    auto* chip = new KX_CHIP::CChip;
    chip->typeName = "PICAXE28";
    chip->AttachToCircuit(design.get());
    chip->Offset(CSize(96, 240));
    design->AddChild(chip);
    chip->AssignNumber(design.get());
    return design;
}
