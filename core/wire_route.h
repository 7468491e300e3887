// Why a wire being drawn may not be laid where the pointer is: the first
// reason the path's check met, kept for the view to tell the user when a
// release ends the drawing on a refused path.
#pragma once

#include "platform/geometry.h"

class CCircuit;
class CTerminal;

enum class WireRouteRefusal : int {
    None = 0,     // no reason known (a leg that is neither straight nor at 45 degrees)
    SameNet,      // it would join a net to itself
    CannotJoin,   // it meets an end or pin of a kind it cannot join
    RunsOn,       // it runs on through a point where it could only branch
    CrossesPin,   // it runs across the end of a pin it does not end on
    MeetsTwice,   // it meets the same wire twice
    Direction,    // a link may not leave its shaft that way
};

// Why the path as last checked is refused (None while it is valid).
WireRouteRefusal LastWireRouteRefusal();
// Whether the last release ended the drawing because its path was refused
// (not because the view asked the drawing to end); cleared when a drawing
// begins.
bool WireRouteRefusedAtRelease();
// Whether the drawing that ended last laid, joined or took away anything
// in its design (a refusal or a click that drew no path did not); cleared
// when a drawing begins.
bool WireDrawingTouchedDesign();
// Whether the design holds every segment and pin as the drawing that ended
// last found them, each end joined as it was (a path laid and then taken
// back, by Escape or by a command that gives the drawing up, changed
// nothing).
bool WireDrawingLeftWiringAsFound(CCircuit* circuit);

// The pin a point aims at: of the terminals of the design's components and
// flowchart blocks that `accept` takes (all when null) and whose rectangle,
// grown by `reach` on every side, holds the point, the one whose outer end
// lies nearest; null when there is none.
CTerminal* PinNear(CCircuit* circuit, CPoint at, int reach, bool (*accept)(const CTerminal*) = nullptr);
