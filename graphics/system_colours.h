// A fixed table of the classic system colours the desktop draws with, and
// the edges drawn in them, so that pictures never follow a theme.
#pragma once

#include <cstdint>

#include "graphics/dc.h"
#include "graphics/draw_types.h"

enum SystemColourId : int {
    kColourWindow = 5,
    kColourWindowFrame = 6,
    kColourWindowText = 8,
    kColourAppWorkspace = 12,
    kColourHighlight = 13,
    kColourHighlightText = 14,
    kColourButtonFace = 15,
    kColourButtonShadow = 16,
    kColourGrayText = 17,
    kColourButtonText = 18,
    kColourButtonHighlight = 20,
    kColourDarkShadow = 21,
    kColourLight = 22,
};
// The colour of the id; black for an id the table does not hold.
COLORREF SystemColour(int id);

// Edge kinds: an outer and an inner line, each raised or sunken; the
// two-line edges combine one of each.
enum EdgeKind : uint32_t {
    kEdgeRaisedOuter = 0x1,
    kEdgeSunkenOuter = 0x2,
    kEdgeRaisedInner = 0x4,
    kEdgeSunkenInner = 0x8,
    kEdgeRaised = kEdgeRaisedOuter | kEdgeRaisedInner,
    kEdgeSunken = kEdgeSunkenOuter | kEdgeSunkenInner,
    kEdgeEtched = kEdgeSunkenOuter | kEdgeRaisedInner,
};
// The sides an edge is drawn on; kSideMiddle also fills the inside with the
// button face.
enum EdgeSide : uint32_t {
    kSideLeft = 0x1,
    kSideTop = 0x2,
    kSideRight = 0x4,
    kSideBottom = 0x8,
    kSideAll = 0xF,
    kSideMiddle = 0x800,
};
// The lines inside the rectangle on each side asked for, outer line first,
// the inner one a pixel further in: a raised outer line is light at the top
// and left and dark at the bottom and right, a sunken one the other way
// round; the inner lines use the highlight and shadow colours.
void DrawEdge(CDC& dc, const CRect& rect, uint32_t kind, uint32_t sides);
// A one-pixel frame: top and left in one colour, bottom and right in the
// other.
void Draw3dRect(CDC& dc, const CRect& rect, COLORREF topLeft, COLORREF bottomRight);

// A push button's frame: raised, or sunken while pushed, the inside filled
// with the button face; an inactive button has the same frame. With
// kFrameAdjustRect the rectangle shrinks to the inside of the frame.
enum FrameControlState : uint32_t {
    kFrameInactive = 0x100,
    kFramePushed = 0x200,
    kFrameAdjustRect = 0x2000,
};
void DrawFrameControl(CDC& dc, CRect& rect, uint32_t state);
// The dotted rectangle of the keyboard focus: every second pixel of the
// outline inverted.
void DrawFocusRect(CDC& dc, const CRect& rect);
