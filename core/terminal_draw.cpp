// Drawing of terminals: the lead picture, the end dot while editing, the
// current arrow and the voltage or logic indicator after a run, and the
// junction dot of the wire they are.
#include <algorithm>

#include "core/circuit.h"
#include "core/component.h"
#include "core/part_pictures.h"
#include "core/terminal.h"
#include "graphics/primitives.h"
#include "graphics/visual/visual.h"

namespace {

bool IsVerticalSide(int side) { return side == 0 || side == 2; }

// The lead pictures of a kind; the top and bottom sides draw them turned a
// quarter.
CVisual* LeadPictures(int kind) {
    switch (kind) {
        case kWireKind3: return SharedPictures(kLeadKind3PictureSet);
        case kWireKind4: return SharedPictures(kLeadKind4PictureSet);
        case kWireKind5: return SharedPictures(kLeadKind5PictureSet);
        default: return SharedPictures(kLeadPictureSet);
    }
}

// The end dot, one pixel up and left of the far end (centred on it).
void DrawEndDot(CPoint farEnd) {
    if (CVisual* dot = SharedPictures(kEndDotPictureSet)) dot->BlitTransparent(farEnd.x - 1, farEnd.y - 1, 0, 0, 0);
}

// The lead, frame by the owner's state and the editing mark.
void DrawLead(const CTerminal& t, bool ownerDestroyed, bool editingMark) {
    CVisual* v = LeadPictures(t.kind);
    if (!v) return;
    int frame = ownerDestroyed ? kLeadDestroyed : kLeadPlain;
    if (editingMark) frame += kLeadEditing;
    if (ownerDestroyed && (t.orientation == 1 || t.orientation == 2)) frame += 1;
    v->BlitOriented(t.bounds.left, t.bounds.top, frame, 0, IsVerticalSide(t.orientation) ? 1 : 0);
}

// The arrow over the lead at (x, y) (its top-left corner), pointing the
// way of the direction code.
void DrawArrowAt(int x, int y, int direction, bool vertical) {
    if (direction < kDirectionNone || direction > kDirectionDecreasing) return;
    if (CVisual* arrow = SharedPictures(kCurrentArrowPictureSet)) arrow->BlitOriented(x, y, direction, 0, vertical ? 1 : 0);
}

}  // namespace

void CTerminal::Draw(uint32_t drawFlags) {
    CComponent* owner = GetOwner();
    const bool destroyed = owner ? owner->IsDestroyed() : ownerDestroyed != 0;
    const bool editingMark = direction == kDirectionEditing && (highlight || IsInViewedBlock());
    // The lead first: the arrow lies over it (its picture carries the lead's
    // piece, so that a changed arrow is drawn without the lead).
    DrawLead(*this, destroyed, editingMark);
    if (editingMark) DrawEndDot(GetFarEnd());
    if (direction != kDirectionEditing && !destroyed) {
        DrawCurrentArrow(drawFlags);
        DrawIndicator(kMarkerPlain, 0, drawFlags);
    }
    DrawJunction();
}

void CTerminal::Erase() {
    // The long leads of kinds 4 and 5 keep the last units at their far end,
    // where what they join begins.
    CRect r = bounds;
    if (kind == kWireKind4 || kind == kWireKind5) {
        switch (orientation) {
            case 0: r.top = std::min(r.top + 3, r.bottom); break;
            case 1: r.right = std::max(r.right - 3, r.left); break;
            case 2: r.bottom = std::max(r.bottom - 3, r.top); break;
            default: r.left = std::min(r.left + 3, r.right); break;
        }
    }
    EraseRect(r);
    for (CPart* c = firstChild; c; c = c->next) c->Erase();
}

void CTerminal::DrawCurrentArrow(uint32_t drawFlags) {
    if (kind != kWireKind3 && !(drawFlags & kCurrentArrows)) return;
    if (!GetClickArea()) return;
    const int len = GetLength();
    if (IsVerticalSide(orientation)) {
        DrawArrowAt(bounds.left - 2, bounds.top + (orientation == 0 ? len - 8 : 5), direction, true);
    } else {
        // On the left side 12 units in, but never past the lead's end.
        const int in = orientation == 3 ? std::min(12, len - 8) : 4;
        DrawArrowAt(bounds.left + in, bounds.top - 2, direction, false);
    }
}

void CTerminal::DrawIndicator(int previousCode, int previousLevel, uint32_t drawFlags) {
    if (markerCode == kMarkerPlain || markerCode == kMarkerNone || kind == kWireKind3) return;
    CDummyPart* area = GetClickArea();
    CVisual* v = SharedPictures(kIndicatorPictureSet);
    if (!area || !v) return;
    // The indicator's column is 4 units of the click area, from its
    // top-left corner (8 units further right on the right side). Beside a
    // left or right lead (a click area 17 high) bars grow up from the lead
    // or down below it; beside a top or bottom lead (9 high) up from the
    // area's bottom row or down from its top row.
    CPoint p = area->bounds.TopLeft();
    if (orientation == 1) p.x += 8;
    const int boxHeight = v->GetFrameHeight();
    const int boxWidth = v->GetFrameWidth();
    const CRect above(p.x, p.y, p.x + boxWidth, p.y + boxHeight);
    const int belowTop = IsVerticalSide(orientation) ? p.y + 1 : p.y + boxHeight + 1;
    const CRect below(p.x, belowTop, p.x + boxWidth, belowTop + boxHeight);
    if (markerCode == kMarkerFixedPicture) {
        v->BlitOriented(above.left, above.top, kMarkerFixedPicture, 0, 0);
        return;
    }
    if (drawFlags & kLogicSignals) {
        const bool destroyed = GetOwner() ? GetOwner()->IsDestroyed() : ownerDestroyed != 0;
        v->BlitOriented(above.left, above.top, logicLevel, destroyed ? 1 : 0, 0);
        return;
    }
    if (!(drawFlags & kBarVoltmeters) || markerCode < kMarkerPositive || markerCode > kMarkerNegativeBeyond) return;
    // A bar as high as the level, up from the base line for positive values
    // and down for negative ones. A new colour clears the whole box; a lower
    // level clears what the bar no longer covers.
    const bool up = markerCode == kMarkerPositive || markerCode == kMarkerPositiveBeyond;
    const int newLevel = std::clamp<int>(level, 0, boxHeight);
    const int oldLevel = std::clamp(previousLevel, 0, boxHeight);
    if (previousCode != markerCode) {
        EraseRect(above);
        EraseRect(below);
    } else if (oldLevel > newLevel) {
        EraseRect(up ? CRect(p.x, above.bottom - oldLevel, above.right, above.bottom - newLevel)
                     : CRect(p.x, below.top + newLevel, below.right, below.top + oldLevel));
    }
    if (newLevel == 0) return;
    VisualDrawArgs a;
    a.destX = p.x;
    a.destY = up ? above.top : below.top;
    a.frame = markerCode;
    a.offsetY = up ? boxHeight - newLevel : 0;
    a.width = boxWidth;
    a.height = newLevel;
    v->Draw(a);
}

void CCBRailTerminal::Draw(uint32_t drawFlags) {
    // The inner rail terminal, which joins nothing, shows greyed.
    const bool editingMark = direction == kDirectionEditing && highlight;
    if (CVisual* v = LeadPictures(kind)) {
        int frame = inner ? kLeadDestroyed : kLeadPlain;
        if (editingMark) frame += kLeadEditing;
        v->BlitOriented(bounds.left, bounds.top, frame, 0, IsVerticalSide(orientation) ? 1 : 0);
    }
    if (editingMark) DrawEndDot(GetFarEnd());
    if (direction != kDirectionEditing) DrawCurrentArrow(drawFlags);
    DrawJunction();
}

void CCBRailTerminal::DrawCurrentArrow(uint32_t drawFlags) {
    if (kind != kWireKind3 && !(drawFlags & kCurrentArrows)) return;
    if (!GetClickArea()) return;
    const int x = (bounds.left + bounds.right) / 2 - 3 + (orientation == 1 ? 0 : 4);
    DrawArrowAt(x, bounds.top - 2, direction, false);
}
