// Designs with the blocks on a chip's pins, memory and serial line, for the
// tests, the example generator and the design-file seeds.
#pragma once

#include <memory>

#include "core/circuit.h"

namespace KX_CHIP {
class CChip;
}
class CFlowStart;
class CFlowRandom;
class CFlowSend;
class CFlowReceive;
class CFlowStop;

struct SerialPair {
    std::unique_ptr<CCircuit> design;
    // The sending flowchart: start, a random number into x, send, stop.
    CFlowStart* senderHead = nullptr;
    CFlowRandom* random = nullptr;
    CFlowSend* send = nullptr;
    // The receiving flowchart: start, receive, stop.
    CFlowStart* receiverHead = nullptr;
    CFlowReceive* receive = nullptr;
    CFlowStop* receiverStop = nullptr;
    KX_CHIP::CChip* sender = nullptr;
    KX_CHIP::CChip* receiver = nullptr;
};
// Two PICAXE28 chips with serial communication switched on, each beside
// its flowchart, at `rate` steps a second. The send block sends x, the
// digital inputs and four analog inputs, the whole packet on the pin when
// `fullPacket`; the sending chip's send pin is wired to the receiving
// chip's receive pin when `wired`. Both flowcharts are checked, not
// started.
SerialPair BuildSerialPair(double rate, bool wired, bool fullPacket);

// One block of each class on the chip's pins, memory and serial line, the
// sound and the random block, placed apart beside a PICAXE28 (not wired):
// the read-input block of each port type, the write-output block of each,
// a sound, a random number, a send and a receive block.
std::unique_ptr<CCircuit> BuildChipIoBlocksSample();
