#include "graphics/system_colours.h"

COLORREF SystemColour(int id) {
    switch (id) {
        case kColourAppWorkspace: return RGB(171, 171, 171);
        case kColourButtonFace: return RGB(240, 240, 240);
        case kColourButtonShadow: return RGB(160, 160, 160);
        case kColourButtonHighlight: return RGB(255, 255, 255);
        case kColourDarkShadow: return RGB(105, 105, 105);
        case kColourLight: return RGB(227, 227, 227);
        default: return RGB(0, 0, 0);
    }
}

void DrawEdge(CDC& dc, const CRect& r, uint32_t kind, uint32_t sides) {
    if (r.IsRectEmpty()) return;
    const bool raised = (kind & kEdgeRaisedOuter) != 0;
    const COLORREF upper = SystemColour(raised ? kColourLight : kColourButtonShadow);
    const COLORREF lower = SystemColour(raised ? kColourDarkShadow : kColourButtonHighlight);
    if (sides & kSideLeft) dc.FillSolidRect(CRect(r.left, r.top, r.left + 1, r.bottom), upper);
    if (sides & kSideTop) dc.FillSolidRect(CRect(r.left, r.top, r.right, r.top + 1), upper);
    if (sides & kSideRight) dc.FillSolidRect(CRect(r.right - 1, r.top, r.right, r.bottom), lower);
    if (sides & kSideBottom) dc.FillSolidRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), lower);
}

void Draw3dRect(CDC& dc, const CRect& r, COLORREF topLeft, COLORREF bottomRight) {
    if (r.IsRectEmpty()) return;
    dc.FillSolidRect(CRect(r.left, r.top, r.right - 1, r.top + 1), topLeft);
    dc.FillSolidRect(CRect(r.left, r.top, r.left + 1, r.bottom - 1), topLeft);
    dc.FillSolidRect(CRect(r.right - 1, r.top, r.right, r.bottom), bottomRight);
    dc.FillSolidRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), bottomRight);
}
