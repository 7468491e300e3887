// Geometry of parts on the sheet beyond the part's own operations: overlap
// and inside tests, the design-level hit searches with their ranking, the
// drop area, and the optical pairing of light sources and receivers.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

class CCircuit;
class CPart;
class CWire;

// Answers about part kinds that are built on top of the part base (group
// boxes; control blocks answer through core/part_links.h; probes answer through the design's part hooks,
// core/circuit_hooks.h). Each kind's module fills its entry; an entry left
// empty gives the answer of a part that is not of that kind.
struct PartKindHooks {
    // Whether a group box is locked.
    bool (*groupBoxLocked)(CPart* box) = nullptr;
};
PartKindHooks& GetPartKindHooks();

// The design itself when the part that stands for it is one (stand-ins of
// a design in tests are not), else null.
CCircuit* RealDesign(CCircuit* circuit);
// The design's grid spacing (8 without a design).
int DesignGrid(const CCircuit* circuit);
// The nearest multiple of the step (halves up), also for negative values;
// the value itself for a step of 0 or less.
int SnapToStep(int value, int step);
CPoint SnapPointToGrid(CPoint point, const CCircuit* circuit);

// Whether another part of the design meets the part's bounds, or the bounds
// of one of its children (terminals shrunk by one unit at their ends, so
// that terminals that only touch do not count).
bool OverlapsOtherParts(CPart* part, CCircuit* circuit);
// The rectangle shrunk by 8 on every side wholly contains the part's bounds
// and those of every child that is not empty (a destroyed part's marker
// aside).
bool IsInsideRectWithChildren(CPart* part, const CRect& rect);
// Like the part's IntersectsRect, but the excluded part and everything
// below it never count.
bool IntersectsRectExcept(CPart* root, const CRect& rect, CPart* excluded);

// Where a part may be dropped: the design's page extent when the part lies
// within the sheet limits, else the page of the control block the active
// view shows.
CRect GetDropArea(CPart* part, CCircuit* circuit);

// Pairs a light receiver with the source 24 units to its left, or a light
// source with the receiver 24 units to its right.
void LinkOpticalPartners(CPart* part, CCircuit* circuit);

// The design's hit search at a point: the point itself, then the point with
// its nearer coordinate snapped to the grid, then both snapped to half the
// grid, then both snapped to the grid. Uses the hit-test filter of the core
// context as it stands.
CPart* CircuitHitTestNear(CCircuit* circuit, CPoint point);
// Sets the filter (classes and search options), searches with
// CircuitHitTestNear while widening the class mask one step at a time (bits
// 0x80 and 0x100 stay), and resets the filter.
CPart* CircuitFindPartAt(CCircuit* circuit, int x, int y, uint32_t classMask, uint32_t stopMask, uint16_t options);

// A wire or terminal of the design, outside the excluded part's subtree,
// whose segment passes through the point; terminals of components first.
CWire* FindWireAt(CCircuit* circuit, CPoint point, CPart* excluded);
