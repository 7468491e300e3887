// A picture of a whole design (or of one page of it), drawn without a
// window: the server item's picture of a design, printing, and the
// developer tool vexo-render use it.
#pragma once

#include <cstdint>

#include "graphics/bitmap.h"
#include "platform/geometry.h"

class CCircuit;

// The margin left around the parts of a design in its picture.
constexpr int kSnapshotMargin = 8;

// Draws the design into a new bitmap: the area of its parts (block pages
// left out), grown by the margin on every side, on the background colour.
// With pageArea (relative to the top-left corner of the parts' area) only
// that part of the design is drawn. Texts are drawn only when `text` is
// set; unless keepGreen is set, the green of faded pictures turns white.
// The area drawn goes to `out` and is answered; for a design without parts
// (or a page beside them) it is empty and the bitmap is left alone.
//
// The drawing context must be free (no drawing under way); it is set up
// here directly and is free again afterwards, also when drawing fails. The
// design is not changed. Raises CResourceException when the context is in
// use, the bitmap cannot be made (a design spread too wide), or a part
// raised an error while drawing.
CRect RenderCircuitToBitmap(CRect& out, CBitmap& bitmap, CCircuit* design, uint32_t drawState, bool text,
                            bool keepGreen, const CRect* pageArea = nullptr);

// The area RenderCircuitToBitmap draws for the design and page: the parts'
// area (cut to the page) grown by the margin; empty when there is nothing.
CRect CircuitPictureArea(CCircuit* design, const CRect* pageArea = nullptr);
// Draws exactly `area` (in the design's coordinates) of the design into a
// new bitmap, as RenderCircuitToBitmap draws its area; a picture larger
// than a bitmap may be is drawn as bands of it, one call each. Raises
// CResourceException as RenderCircuitToBitmap does.
void RenderCircuitAreaToBitmap(CBitmap& bitmap, CCircuit* design, const CRect& area, uint32_t drawState, bool text,
                               bool keepGreen);
