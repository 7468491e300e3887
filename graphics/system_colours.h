// A fixed table of the classic system colours the desktop draws with, and
// the edges drawn in them, so that pictures never follow a theme.
#pragma once

#include <cstdint>

#include "graphics/dc.h"
#include "graphics/draw_types.h"

enum SystemColourId : int {
    kColourAppWorkspace = 12,
    kColourButtonFace = 15,
    kColourButtonShadow = 16,
    kColourButtonHighlight = 20,
    kColourDarkShadow = 21,
    kColourLight = 22,
};
// The colour of the id; black for an id the table does not hold.
COLORREF SystemColour(int id);

// Edge kinds (outer line only) and the sides they are drawn on.
enum EdgeKind : uint32_t { kEdgeRaisedOuter = 0x1, kEdgeSunkenOuter = 0x2 };
enum EdgeSide : uint32_t { kSideLeft = 0x1, kSideTop = 0x2, kSideRight = 0x4, kSideBottom = 0x8 };
// One line inside the rectangle on each side asked for: a raised edge is
// light at the top and left and dark at the bottom and right, a sunken one
// the other way round.
void DrawEdge(CDC& dc, const CRect& rect, uint32_t kind, uint32_t sides);
// A one-pixel frame: top and left in one colour, bottom and right in the
// other.
void Draw3dRect(CDC& dc, const CRect& rect, COLORREF topLeft, COLORREF bottomRight);
