/*
 * Turns mouse input on the handles of mechanical parts into changes of the part that owns them. A
 * press, its drags and the release arrive as separate calls, tied together by the handle's state
 * and, except for the direction key and the hand, by the shared drag record, whose origin is the
 * point the next movement is measured from. The key and the hand report to the owner, the resize
 * handle has the owner check each new size, and the knobs feed it increments of distance or angle.
 * For the resize handle and the knobs the press must come first, because it sets the origin.
 */
#include "components/electronic/mechanical_handles.h"

#include <cmath>

#include "core/circuit.h"
#include "core/context.h"
#include "core/part_view.h"
#include "graphics/draw_types.h"
#include "graphics/visual/visual.h"

IMPLEMENT_SERIAL(CDirectionKey, CToggle, 4)
IMPLEMENT_SERIAL(CResize, CToggle, 5)
IMPLEMENT_SERIAL(CKnob, CToggle, 5)
IMPLEMENT_SERIAL(CRotateKnob, CKnob, 5)
IMPLEMENT_SERIAL(CHand, CToggle, 5)

namespace {
constexpr double kPi = 3.1415926535898;
constexpr double kUnitsPerMetre = 4000.0;

// Both values must lie between -32768 and 32767, since only 16 bits of each are stored.
void WritePair(CArchive& ar, int first, int second) {
    ar << static_cast<int16_t>(first) << static_cast<int16_t>(second);
}

// The 16-bit locals make the extraction width match what WritePair stored; extracting straight
// into the 32-bit fields would read too much.
void ReadPair(CArchive& ar, int32_t& first, int32_t& second) {
    int16_t a = 0, b = 0;
    ar >> a >> b;
    first = a;
    second = b;
}

int ReadShort(CArchive& ar) {
    int16_t v = 0;
    ar >> v;
    return v;
}

bool DesignLocked(CCircuit* circuit) { return (DesignFlags(circuit) & kDesignEditLocked) != 0; }

CPartViewHost& View() { return ActiveViewHost(); }
}  // namespace

// --- CDirectionKey ---

CDirectionKey::CDirectionKey() : CToggle(HandlePictures(kDirectionKeySet)) {}

CDirectionKey::CDirectionKey(int x, int y, CPart* force) : CDirectionKey() {
    bounds = CRect(x, y, x + 24, y + 23);
    SetOwner(force);
}

// The half is chosen from y alone: with the top at 100, y = 111 is still the upper half (1) and y
// = 112 the lower (3). A press on the half that is already on just sets repeat, so the key keeps
// its pressed look until the release switches it off.
int CDirectionKey::OnMouseDown(CCircuit* circuit, int, int y) {
    const uint16_t pressed = y > bounds.top + 11 ? 3 : 1;
    repeat = pressed == state ? 1 : 0;
    state = pressed;
    Draw(DesignFlags(circuit));
    ReportToOwner(state);
    return 0;
}

// After a repeated press 1 becomes 0 and 3 becomes 2, so the half last used is still known. After
// a first press the state stays, and the owner is told the same value a second time.
int CDirectionKey::OnMouseUp(CCircuit* circuit, int, int) {
    if (repeat) {
        if (state == 1) state = 0;
        else if (state == 3) state = 2;
    }
    Draw(DesignFlags(circuit));
    ReportToOwner(state);
    return 1;
}

void CDirectionKey::Draw(uint32_t drawFlags) {
    CVisual* v = GetVisual();
    if (!(drawFlags & kHandlesOperable) || !v) return;
    // States 0 and 2 share frame 0.
    const int frame = state == 3 ? 2 : state == 1 ? 1 : 0;
    v->DrawOriented(bounds.left, bounds.top, frame, 0, SRCCOPY);
}

// --- CResize ---

CResize::CResize() : CToggle(HandlePictures(kResizeSet)) {}

// The square begins 4 units left of and above the given point: with x = 40 and dx = 10 it spans 26
// to 38. Just x and y are kept as the offset; dx and dy serve this first placement alone.
CResize::CResize(int x, int y, int dx, int dy, CPart* owner, int stepCells, int axisCode) : CResize() {
    bounds = CRect(x - dx - 4, y - dy - 4, x - dx + 8, y - dy + 8);
    offsetX = x;
    offsetY = y;
    step = stepCells;
    axis = axisCode;
    SetOwner(owner);
}

// The result is at least 1, which keeps the modulus in OnMouseDrag from dividing by zero. The
// product is formed in 64 bits and capped at 1048576 so that it fits an int; a grid of 8 and a
// step of 2 give 16.
int CResize::StepUnits(int grid, int stepCells) {
    const int64_t g = grid > 0 ? grid : 1;
    const int64_t s = stepCells > 0 ? stepCells : 1;
    const int64_t units = g * s;
    return units > (1 << 20) ? (1 << 20) : static_cast<int>(units);
}

// Rebuilds the square from the owner's present corner and the stored offset, whatever the drags
// did to it. MoveOffset changes the offset alone, so the square follows when this is called.
void CResize::Reposition() {
    CPart* owner = GetOwner();
    if (!owner) return;
    const int left = owner->bounds.left + offsetX - 4, top = owner->bounds.top + offsetY - 4;
    bounds = CRect(left, top, left + 12, top + 12);
}

void CResize::MoveOffset(int dx, int dy) {
    offsetX += dx;
    offsetY += dy;
}

void CResize::SetCode(int axisCode) { axis = axisCode; }

void CResize::DrawHandle(uint32_t drawFlags) {
    CVisual* v = GetVisual();
    if (!(drawFlags & kHandlesOperable) || !v) return;
    v->DrawOriented(bounds.left, bounds.top, state ? 1 : 0, 0, SRCCOPY);
}

// Painting is left to DrawHandle, so a plain Draw call shows nothing.
void CResize::Draw(uint32_t) {}

// Operable handles are required in either case; a locked design additionally needs CanMove to
// agree.
bool CResize::MayAct(CCircuit* circuit) {
    if (!(DesignFlags(circuit) & kHandlesOperable)) return false;
    return !DesignLocked(circuit) || CanMove(circuit);
}

CPoint CResize::Snap(CCircuit* circuit, int x, int y) const {
    CPoint p(x, y);
    if (circuit) circuit->SnapToGrid(p);
    return p;
}

int CResize::OnMouseDown(CCircuit* circuit, int x, int y) {
    if (!MayAct(circuit)) return 0;
    CDragState& drag = Ctx().drag;
    drag.origin = Snap(circuit, x, y);
    const uint32_t flags = DesignFlags(circuit);
    CPart* owner = GetOwner();
    if (owner) owner->Select(flags);
    // In a locked design the press still selects the owner and begins the resize, but leaves the
    // drop permission and the cursor as they were.
    if (!DesignLocked(circuit)) {
        drag.dropAllowed = true;
        View().RequestCursor(IsHorizontal() ? kCursorResizeHorizontal : kCursorResizeVertical, kHandleCursorPriority);
    }
    if (owner) owner->BeginResize();
    state = 1;
    return 0;
}

void CResize::OnMouseDrag(CCircuit* circuit, int x, int y) {
    if (!MayAct(circuit)) return;
    state = 1;
    CDragState& drag = Ctx().drag;
    const CPoint to = Snap(circuit, x, y);
    const int s = StepUnits(circuit ? circuit->gridSize : 0, step);
    const int64_t delta = IsHorizontal() ? int64_t{to.x} - drag.origin.x : int64_t{to.y} - drag.origin.y;
    // Only a whole number of steps counts, and the origin stays put otherwise, so small moves add
    // up. With a step of 16, a snapped distance of 8 or 24 is ignored, while 16 or 32 goes on.
    if (delta == 0 || delta % s != 0) return;
    CPart* owner = GetOwner();
    if (!owner) return;
    const uint32_t flags = DesignFlags(circuit);
    // The first movement that counts lifts the owner out of the design. The edit is announced and
    // the sprite created while the owner is still a child; then it is removed, its connections are
    // detached and it is erased. A press without such a movement never removes the part.
    if (!drag.sprite) {
        CPart* design = DesignAsPart(circuit);
        if (design) design->OnCircuitEdited();
        CRect area = owner->bounds;
        owner->UnionBounds(area);
        drag.sprite = View().CreateSprite(owner, area, flags);
        if (design) design->RemoveChild(owner);
        owner->DetachConnections(circuit);
        owner->Erase();
        if (design) design->Redraw(flags);
    } else {
        drag.sprite->Redraw(flags);
    }
    // The owner decides, given the last accepted point and the new one. On acceptance the handle
    // shifts along its own axis and the new point becomes the origin.
    const bool accepted = owner->CheckResize(circuit, drag.origin.x, drag.origin.y, to.x, to.y, 0) != 0;
    if (accepted) {
        if (IsHorizontal()) bounds.OffsetRect(static_cast<int>(delta), 0);
        else bounds.OffsetRect(0, static_cast<int>(delta));
        drag.origin = to;
    } else {
        // After a refusal the handle goes back to its place on the owner, and the origin is taken
        // from that corner, so the next distance starts where the handle now is.
        Reposition();
        drag.origin = Snap(circuit, bounds.left, bounds.top);
    }
    if (drag.sprite) drag.sprite->Update(flags);
    const int resizeCursor = IsHorizontal() ? kCursorResizeHorizontal : kCursorResizeVertical;
    // Dropping depends on the place, not on the size: a refused size over a permitted place shows
    // the refusing cursor, yet a release there still drops the part.
    if (owner->CanDropHere(circuit)) {
        drag.dropAllowed = true;
        View().RequestCursor(accepted ? resizeCursor : kCursorRefused, kHandleCursorPriority);
    } else {
        drag.dropAllowed = false;
        View().RequestCursor(kCursorRefused, kHandleCursorPriority);
    }
}

int CResize::OnMouseUp(CCircuit* circuit, int, int) {
    state = 0;
    CDragState& drag = Ctx().drag;
    CPart* owner = GetOwner();
    const uint32_t flags = DesignFlags(circuit);
    // Without a sprite the owner was never taken out of the design, so there is nothing to drop
    // and it is only deselected.
    if (!drag.sprite) {
        if (owner) owner->Deselect(flags);
        return 0;
    }
    drag.sprite.reset();
    if (drag.dropAllowed && !drag.endingByCommand) {
        if (owner) {
            owner->Drop(circuit);
            owner->EndResize();
        }
        return 1;
    }
    // Reached when the part is not dropped. A last point above the visible area, an ending by
    // command or a suppressed drop closes the resize and yields 2; otherwise the result is 3 and
    // the resize is not closed here.
    const bool aboveView = drag.origin.y < View().GetLogicalOrigin().y;
    if (aboveView || drag.endingByCommand || drag.dropSuppressed) {
        if (owner) owner->EndResize();
        return 2;
    }
    return 3;
}

// Turns a relative move into the absolute point OnMouseDrag expects. The origin advances with each
// accepted step, so dx and dy count from the last accepted point, not from the press.
int CResize::DragHandle(int, int dx, int dy, CCircuit* circuit, int) {
    const CPoint origin = Ctx().drag.origin;
    OnMouseDrag(circuit, origin.x + dx, origin.y + dy);
    return 1;
}

int CResize::GetToolTip(CPoint, uint32_t circuitFlags, CCircuit*) {
    if (!(circuitFlags & kHandlesOperable) || (circuitFlags & kDesignEditLocked)) return 0;
    if (options & (kPartMayMoveWhenLocked | kPartInLockedGroupBox)) return 0;
    return IsHorizontal() ? kCursorResizeHorizontal : kCursorResizeVertical;
}

bool CResize::HasInfoAt(int x, int y) { return GetOwner() && GetOwner()->HasInfoAt(x, y); }

int CResize::Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) {
    if (CPart* owner = GetOwner()) owner->Describe(text, stringId, circuit, x, y);
    return kCursorResizeHorizontal;
}

// The axis is not written here, so a handle that is read back stays horizontal (1) until SetCode
// is called.
void CResize::Serialize(CArchive& ar) {
    CToggle::Serialize(ar);
    if (ar.IsStoring()) {
        WritePair(ar, offsetX, offsetY);
        ar << static_cast<int16_t>(step);
        return;
    }
    ReadPair(ar, offsetX, offsetY);
    step = ReadShort(ar);
}

// --- CKnob ---

CKnob::CKnob() : CToggle(HandlePictures(kKnobSet)) {}

CKnob::CKnob(int x, int y, int dx, int dy, int id, CPart* owner) : CKnob() {
    bounds = CRect(x - dx, y - dy, x - dx + 7, y - dy + 7);
    knobId = static_cast<uint16_t>(id);
    SetOwner(owner);
}

bool CKnob::Operable(CCircuit* circuit) {
    const uint32_t f = DesignFlags(circuit);
    return (f & kHandlesOperable) && (f & kHandlesShown);
}

// The target is a total displacement, not an increment: going from 10 to 25 shifts the square by
// 15, and repeating 25 does nothing.
void CKnob::MoveTo(int x, int y) {
    if (x == displacementX && y == displacementY) return;
    bounds.OffsetRect(x - displacementX, y - displacementY);
    displacementX = x;
    displacementY = y;
}

CPoint CKnob::GetOffset() { return {displacementX, displacementY}; }

// While the design runs, the knob is painted only when forced or when editing suspends the run; a
// paused design needs neither. The low bit of the state picks the grabbed frame.
void CKnob::DrawHandle(uint32_t drawFlags, int force) {
    CVisual* v = GetVisual();
    if (!v || !(drawFlags & kAnimation) || !(drawFlags & kHandlesShown)) return;
    CPart* owner = GetOwner();
    CCircuit* design = owner ? owner->GetCircuit() : nullptr;
    const bool paused = design && design->IsPaused();
    if (!paused && !force && !(drawFlags & kEditSuspends)) return;
    v->DrawOriented(bounds.left, bounds.top, state & 1, 0, SRCCOPY);
}

void CKnob::Draw(uint32_t) {}

// The owner's AccumulateInertia is called with phase 0 on the press, 1 for each drag and 2 on the
// release. Only the low bit of the state is set, so the other bits survive the grab.
int CKnob::OnMouseDown(CCircuit* circuit, int x, int y) {
    if (!Operable(circuit)) return 0;
    Ctx().drag.origin = CPoint(x, y);
    if (CPart* owner = GetOwner()) owner->AccumulateInertia(circuit, 0, knobId, 0.0, 0);
    View().RequestCursor(kCursorGrabbed, kHandleCursorPriority);
    if (!(state & 1)) ++state;
    return 0;
}

void CKnob::OnMouseDrag(CCircuit* circuit, int x, int y) {
    if (!Operable(circuit)) return;
    CDragState& drag = Ctx().drag;
    // Only sideways movement pushes the owner. As the origin moves to the pointer after each call,
    // this is the distance since the previous drag: 200 units give 0.05 m.
    const double metres = (static_cast<double>(x) - drag.origin.x) / kUnitsPerMetre;
    if (CPart* owner = GetOwner()) owner->AccumulateInertia(circuit, 1, knobId, metres, 0);
    drag.origin = CPoint(x, y);
    View().RequestCursor(kCursorGrabbed, kHandleCursorPriority);
}

// Operable is not asked here, so a grab ends and the cursor request is released even if the flags
// changed during the drag.
int CKnob::OnMouseUp(CCircuit* circuit, int, int) {
    if (CPart* owner = GetOwner()) owner->AccumulateInertia(circuit, 2, knobId, 0.0, 0);
    if (state & 1) --state;
    View().ReleaseCursorRequest(kHandleCursorPriority);
    return 1;
}

int CKnob::GetToolTip(CPoint, uint32_t circuitFlags, CCircuit*) {
    if (!(circuitFlags & kHandlesOperable) || !(circuitFlags & kHandlesShown)) return 0;
    return IsGrabbed() ? kCursorGrabbed : kCursorGrab;
}

bool CKnob::HasInfoAt(int x, int y) { return GetOwner() && GetOwner()->HasInfoAt(x, y); }

int CKnob::Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) {
    if (CPart* owner = GetOwner()) owner->Describe(text, stringId, circuit, x, y);
    return Operable(circuit) ? kCursorGrab : 0;
}

uint32_t CKnob::GetHitClass() { return kHitKnob; }

void CKnob::Serialize(CArchive& ar) {
    CToggle::Serialize(ar);
    if (ar.IsStoring()) {
        WritePair(ar, displacementX, displacementY);
        ar << knobId;
        return;
    }
    ReadPair(ar, displacementX, displacementY);
    ar >> knobId;
}

// --- CRotateKnob ---

CRotateKnob::CRotateKnob() = default;

CRotateKnob::CRotateKnob(int cx, int cy, int dx, int dy, int id, CPart* owner) : CRotateKnob() {
    bounds = CRect(-dx, -dy, -dx + 7, -dy + 7);
    centreX = cx;
    centreY = cy;
    knobId = static_cast<uint16_t>(id);
    SetOwner(owner);
}

// With y growing downwards, a counter-clockwise turn on screen is positive: from (10, 0) to (0,
// -10) about the origin gives +90 degrees. The result is rounded to the nearest degree and
// returned in radians.
double CRotateKnob::TurnBetween(CPoint centre, CPoint from, CPoint to) {
    const float a0 = std::atan2(static_cast<float>(from.y - centre.y), static_cast<float>(from.x - centre.x));
    const float a1 = std::atan2(static_cast<float>(to.y - centre.y), static_cast<float>(to.x - centre.x));
    double d = static_cast<double>(a0) - static_cast<double>(a1);
    // Crossing the half-turn line would otherwise look like nearly a full turn: from 170 to -170
    // degrees the raw difference is 340, which becomes -20.
    if (d > kPi) d -= 2.0 * kPi;
    else if (d < -kPi) d += 2.0 * kPi;
    return std::floor(d * 180.0 / kPi + 0.5) * kPi / 180.0;
}

void CRotateKnob::OnMouseDrag(CCircuit* circuit, int x, int y) {
    if (!(DesignFlags(circuit) & kHandlesOperable)) return;
    CPart* owner = GetOwner();
    CDragState& drag = Ctx().drag;
    // The centre is worked out afresh from the owner's corner on each drag, so it stays right
    // while the owner moves.
    const CPoint centre = owner ? CPoint(owner->bounds.left + centreX, owner->bounds.top + centreY)
                                : CPoint(centreX, centreY);
    const double d = TurnBetween(centre, drag.origin, CPoint(x, y));
    if (owner) owner->AccumulateInertia(circuit, 1, knobId, d, 0);
    drag.origin = CPoint(x, y);
}

void CRotateKnob::Serialize(CArchive& ar) {
    CKnob::Serialize(ar);
    if (ar.IsStoring()) {
        WritePair(ar, centreX, centreY);
        return;
    }
    ReadPair(ar, centreX, centreY);
}

// --- CHand ---

CHand::CHand() : CToggle(nullptr) {}

CHand::CHand(CPart* owner, int size) : CHand() {
    bounds = CRect(0, 0, size, size);
    SetOwner(owner);
}

// Moves the square without changing its size. GetCenter halves the size in the same way, so odd
// sizes agree: 41 wide at x = 100 spans 80 to 121 and reports 100 again.
void CHand::CenterAt(int x, int y) {
    const int w = bounds.Width(), h = bounds.Height();
    bounds.left = x - w / 2;
    bounds.top = y - h / 2;
    bounds.right = bounds.left + w;
    bounds.bottom = bounds.top + h;
}

int CHand::GetCenter(CPoint& out) {
    out = CPoint(bounds.left + bounds.Width() / 2, bounds.top + bounds.Height() / 2);
    return state;
}

bool CHand::IsGrabbed() { return state != 0; }

// The inner radius is half the width less 4. For a size of 40 it is 16, so a distance of 16 is
// inside and 17 is on the ring. Comparing squares in 64 bits avoids a root and overflow of the
// products.
int CHand::HitZone(int x, int y) const {
    if (!ring) return 1;
    const int64_t r = bounds.Width() / 2 - 4;
    const int64_t dx = x - (bounds.left + bounds.Width() / 2), dy = y - (bounds.top + bounds.Height() / 2);
    return r * r < dx * dx + dy * dy ? 2 : 1;
}

int CHand::CursorFor(int zone) const {
    if (zone == 2) return kCursorGrabbed;
    if (zone == 1) return kCursorHandInside;
    return kCursorArrow;
}

int CHand::OnMouseDown(CCircuit*, int x, int y) {
    // The zone must be found before CenterAt, which puts the centre under the pointer and would
    // make the press count as inside. The zone then holds for the whole drag.
    state = static_cast<uint16_t>(HitZone(x, y));
    CenterAt(x, y);
    ReportToOwner(0);
    View().RequestCursor(CursorFor(state), kHandleCursorPriority);
    return 0;
}

void CHand::OnMouseDrag(CCircuit*, int x, int y) {
    CenterAt(x, y);
    ReportToOwner(1);
    View().RequestCursor(CursorFor(state), kHandleCursorPriority);
}

// The state is cleared before the owner is told, so an owner that asks GetCenter during this
// report already sees the hand as free.
int CHand::OnMouseUp(CCircuit*, int x, int y) {
    state = 0;
    CenterAt(x, y);
    ReportToOwner(2);
    View().ReleaseCursorRequest(kHandleCursorPriority);
    return 10;
}

// Over the ring a free hand offers the open grab cursor, whereas CursorFor gives the closed one
// once it is held.
int CHand::GetToolTip(CPoint point, uint32_t, CCircuit*) {
    if (!bounds.PtInRect(point)) return kCursorArrow;
    return HitZone(point.x, point.y) == 2 ? kCursorGrab : kCursorHandInside;
}

bool CHand::HasInfoAt(int x, int y) { return GetOwner() && GetOwner()->HasInfoAt(x, y); }

int CHand::Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) {
    if (CPart* owner = GetOwner()) owner->Describe(text, stringId, circuit, x, y);
    return GetToolTip(CPoint(x, y), DesignFlags(circuit), circuit);
}

uint32_t CHand::GetHitClass() { return kHitKnob; }

void CHand::Draw(uint32_t) {}

void CHand::Serialize(CArchive& ar) {
    CToggle::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<int16_t>(ring);
        return;
    }
    ring = ReadShort(ar);
}
