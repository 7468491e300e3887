/*
 * Supplies a fixed table of interface colours and draws bevels, button frames and focus rectangles
 * inside a given rectangle. DrawFrameControl chooses a raised or sunken edge and hands it to
 * DrawEdge, which looks up its colours with SystemColour and paints one-unit rings from the
 * outside in. DrawFocusRect differs in reading pixels back and inverting them.
 */
#include "graphics/system_colours.h"

COLORREF SystemColour(int id) {
    switch (id) {
        case kColourWindow: return RGB(255, 255, 255);
        case kColourWindowFrame: return RGB(100, 100, 100);
        case kColourWindowText: return RGB(0, 0, 0);
        case kColourHighlight: return RGB(0, 120, 215);
        case kColourHighlightText: return RGB(255, 255, 255);
        case kColourGrayText: return RGB(109, 109, 109);
        case kColourButtonText: return RGB(0, 0, 0);
        case kColourAppWorkspace: return RGB(171, 171, 171);
        case kColourButtonFace: return RGB(240, 240, 240);
        case kColourButtonShadow: return RGB(160, 160, 160);
        case kColourButtonHighlight: return RGB(255, 255, 255);
        case kColourDarkShadow: return RGB(105, 105, 105);
        case kColourLight: return RGB(227, 227, 227);
        default: return RGB(0, 0, 0);
    }
}

namespace {

// Right and bottom are painted last and so own the shared corners: in a 10 by 10 rectangle at the
// origin, pixels (9, 0) and (0, 9) take the lower colour.
void DrawEdgeLine(CDC& dc, const CRect& r, COLORREF upper, COLORREF lower, uint32_t sides) {
    if (r.IsRectEmpty()) return;
    if (sides & kSideLeft) dc.FillSolidRect(CRect(r.left, r.top, r.left + 1, r.bottom), upper);
    if (sides & kSideTop) dc.FillSolidRect(CRect(r.left, r.top, r.right, r.top + 1), upper);
    if (sides & kSideRight) dc.FillSolidRect(CRect(r.right - 1, r.top, r.right, r.bottom), lower);
    if (sides & kSideBottom) dc.FillSolidRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), lower);
}

}  // namespace

// Each ring shrinks inner only on the sides drawn, so the middle reaches the border where a side
// is left out. With four sides and both rings, 0, 0, 10, 10 leaves 2, 2, 8, 8 for the middle. If
// raised and sunken bits are both set for a ring, raised wins.
void DrawEdge(CDC& dc, const CRect& r, uint32_t kind, uint32_t sides) {
    if (r.IsRectEmpty()) return;
    CRect inner = r;
    if (kind & (kEdgeRaisedOuter | kEdgeSunkenOuter)) {
        const bool raised = (kind & kEdgeRaisedOuter) != 0;
        DrawEdgeLine(dc, r, SystemColour(raised ? kColourLight : kColourButtonShadow),
                     SystemColour(raised ? kColourDarkShadow : kColourButtonHighlight), sides);
        if (sides & kSideLeft) ++inner.left;
        if (sides & kSideTop) ++inner.top;
        if (sides & kSideRight) --inner.right;
        if (sides & kSideBottom) --inner.bottom;
    }
    if (kind & (kEdgeRaisedInner | kEdgeSunkenInner)) {
        const bool raised = (kind & kEdgeRaisedInner) != 0;
        DrawEdgeLine(dc, inner, SystemColour(raised ? kColourButtonHighlight : kColourDarkShadow),
                     SystemColour(raised ? kColourButtonShadow : kColourLight), sides);
        if (sides & kSideLeft) ++inner.left;
        if (sides & kSideTop) ++inner.top;
        if (sides & kSideRight) --inner.right;
        if (sides & kSideBottom) --inner.bottom;
    }
    if ((sides & kSideMiddle) && !inner.IsRectEmpty()) dc.FillSolidRect(inner, SystemColour(kColourButtonFace));
}

void Draw3dRect(CDC& dc, const CRect& r, COLORREF topLeft, COLORREF bottomRight) {
    if (r.IsRectEmpty()) return;
    // The first two lines stop one unit short, leaving the top-right and bottom-left corners to
    // bottomRight.
    dc.FillSolidRect(CRect(r.left, r.top, r.right - 1, r.top + 1), topLeft);
    dc.FillSolidRect(CRect(r.left, r.top, r.left + 1, r.bottom - 1), topLeft);
    dc.FillSolidRect(CRect(r.right - 1, r.top, r.right, r.bottom), bottomRight);
    dc.FillSolidRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), bottomRight);
}

void DrawFrameControl(CDC& dc, CRect& rect, uint32_t state) {
    const uint32_t kind = (state & kFramePushed) ? kEdgeSunken : kEdgeRaised;
    DrawEdge(dc, rect, kind, kSideAll | kSideMiddle);
    // Shrinks the caller's rectangle only after the frame is drawn at full size, by the width of
    // two rings.
    if (state & kFrameAdjustRect) rect.DeflateRect(2, 2);
}

// Inverts every second pixel, so drawing the same rectangle again restores the picture.
void DrawFocusRect(CDC& dc, const CRect& r) {
    if (r.IsRectEmpty()) return;
    auto invert = [&](int x, int y) {
        const COLORREF c = dc.GetPixel(x, y);
        // Without this test an unreadable pixel would be written back as CLR_INVALID with its
        // colour bits flipped.
        if (c != CLR_INVALID) dc.SetPixel(x, y, c ^ 0xFFFFFFu);
    };
    // The count runs on clockwise through the four sides, which keeps the dots evenly spaced
    // around corners. For 5 by 4 at the origin the top takes x = 0, 2, 4 (n = 0 to 4), and the
    // right side, starting at n = 5, takes y = 2.
    int n = 0;
    for (int x = r.left; x < r.right; ++x, ++n)
        if (n % 2 == 0) invert(x, r.top);
    for (int y = r.top + 1; y < r.bottom; ++y, ++n)
        if (n % 2 == 0) invert(r.right - 1, y);
    for (int x = r.right - 2; x >= r.left; --x, ++n)
        if (n % 2 == 0) invert(x, r.bottom - 1);
    for (int y = r.bottom - 2; y > r.top; --y, ++n)
        if (n % 2 == 0) invert(r.left, y);
}
