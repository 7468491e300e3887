// Components whose search for their next event is one piecewise-linear
// model offered the difference of two of their terminals' node values (a
// diode between its anode and cathode). The step asks such a model
// directly, over a flat list compiled with the step, rather than calling
// the component's FindNextEvent: the same call with the same input, so the
// same transition and the same draws of the random source, without the
// component's dispatch and terminal look-ups.
#pragma once

struct CRuntimeClass;
class CComponent;
class CState;
class CTerminal;

struct JunctionEvent {
    CState* model = nullptr;
    // The input is node value at a less node value at b; a null terminal
    // reads 0.
    const CTerminal* a = nullptr;
    const CTerminal* b = nullptr;
};

// Reads a component's junction: false when its FindNextEvent does nothing
// (the step then skips it), else the model and the two terminals, which
// stay the same while the design keeps its version.
using JunctionEventReader = bool (*)(CComponent& part, JunctionEvent& out);

// Registers the reader of a class; only components of exactly that class
// use it (a subclass searches otherwise unless registered itself).
void RegisterJunctionEvent(const CRuntimeClass* exactClass, JunctionEventReader read);
// The reader of a class, or null.
JunctionEventReader FindJunctionEvent(const CRuntimeClass* exactClass);
