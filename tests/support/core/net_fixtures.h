// Small builders for tests of wires, terminals and components: a design
// with its groups, wires placed in it, and a picture made in memory.
#pragma once

#include <memory>
#include <vector>

#include "core/circuit.h"
#include "core/wire.h"
#include "graphics/visual/visual.h"

class CComponent;
class CTerminal;

// A design with its groups and default settings.
std::unique_ptr<CCircuit> NewTestDesign();

// A wire of the design from a to b (the segment's direction code from the
// points) on the given node.
CWire* AddTestWire(CCircuit& design, CPoint a, CPoint b, int node, int kind = 0);

// Joins two segments at a point that is an end of both, both ways.
void LinkEnds(CWire* a, CWire* b, CPoint at);

// Gives a component its place: its component is offset so that its first
// terminal's far end lands on the point.
void MoveFirstFarEndTo(CComponent& c, CPoint point);

// A picture of w x h (background white) with one black pixel per mark.
CVisualBitmap PictureWithMarks(int w, int h, const std::vector<CPoint>& marks);

// A design holding every stored form of wires and components: a test
// conductance joined to a wire at its top terminal, a wire crossing that one
// with a cross-over pair, a junction of three ends, and a destroyed
// pictorial test source. Needs the test pictures (RegisterTestPictures).
std::unique_ptr<CCircuit> BuildWiredSampleDesign();

// The node numbers of every wire and terminal of the design.
std::vector<int> NodesInUse(CCircuit& design);
