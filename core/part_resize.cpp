/*
 * Runs the frame through which a part is resized with the mouse. OnMouseDown picks a handle with
 * HandleAt, keeps it in activeHandle if CanResizeNow agrees, and draws an XOR outline; OnMouseDrag
 * moves the edges of bounds, applies the limits and hands the rectangle to the owner.
 * OnEditSuspendToggled repaints what changed and clears activeHandle, which ends the drag.
 * startRect remembers the rectangle last drawn or present when the drag began, so the old band can
 * be erased later. Mouse handling treats a frame without an owner as its own owner, while the band
 * is drawn only for a selected owner.
 */
#include "core/part_resize.h"

#include "core/circuit.h"
#include "core/context.h"
#include "core/part_geometry.h"
#include "core/part_view.h"
#include "graphics/primitives.h"

IMPLEMENT_SERIAL(CPartResize, CPart, 1)

namespace {
// A stored edge tolerance above this is damage; the default is used then.
constexpr int kMaxStoredHitMargin = 20;
constexpr int kDefaultHitMargin = 2;
// Hatch styles of the band: the plain frame, and the frame of a text that
// is being edited.
constexpr int kBandHatch = 2;
constexpr int kBandHatchEditing = 3;
// The design's snap-to-grid bit of its second option word.
constexpr uint32_t kSnapToGrid = 0x4;

// HandleAt takes the first match in this order, which matters when bounds is smaller than a handle
// and the squares overlap.
constexpr int kHandleOrder[] = {kHandleTopLeft,     kHandleTop,    kHandleTopRight,   kHandleRight,
                                kHandleBottomRight, kHandleBottom, kHandleBottomLeft, kHandleLeft};

bool MovesRightEdge(int h) { return h == kHandleRight || h == kHandleTopRight || h == kHandleBottomRight; }
bool MovesTopEdge(int h) { return h == kHandleTop || h == kHandleTopLeft || h == kHandleTopRight; }

// The right and bottom of a rectangle lie just outside it, so this is its last inner point: (0, 0,
// 10, 10) gives (9, 9).
CPoint BottomRightLessOne(const CRect& r) { return CPoint(r.right - 1, r.bottom - 1); }
}  // namespace

CPartResize* FindResizeFrame(CPart* part) {
    if (!part) return nullptr;
    if (auto* self = dynamic_cast<CPartResize*>(part)) return self;
    return dynamic_cast<CPartResize*>(part->firstChild);
}

CPartResize::CPartResize() { Init(nullptr, 2, 8, 1, 24); }

CPartResize::CPartResize(CPart* owner) { Init(owner, 2, 8, 1, 24); }

CPartResize::~CPartResize() { SetOwner(nullptr); }

// Also resets the maximum sizes to no limit, so a caller that wants limits must set them after
// this call. activeHandle is left as it is.
void CPartResize::Init(CPart* owner, int margin, int handle, int thin, int minimum) {
    SetOwner(owner);
    hitMargin = static_cast<uint16_t>(margin);
    handleSize = static_cast<uint16_t>(handle);
    thinSize = static_cast<uint16_t>(thin);
    minSize = static_cast<uint16_t>(minimum);
    bounds = owner ? owner->bounds : CRect();
    startRect = bounds;
    fineSnap = 0;
    maxWidth = INT_MAX;
    maxHeight = INT_MAX;
}

// Keeps one held reference per owner: the old one is released before the new one is taken. A frame
// that owns itself holds none. The destructor passes null to drop the last reference.
void CPartResize::SetOwner(CPart* owner) {
    if (owner == owner_) return;
    // The frame forgets an owner that goes away before it does (the owner
    // need not be its parent).
    if (owner_ && owner_ != this) ReleaseReference(owner_);
    owner_ = owner;
    if (owner_ && owner_ != this) HoldReference(owner_);
}

void CPartResize::ForgetPart(CPart* gone) {
    if (gone == owner_) {
        owner_ = nullptr;
        // Without this a drag in progress would go on with the frame standing in as its own owner.
        activeHandle = kHandleNone;
    }
    CPart::ForgetPart(gone);
}

CCircuit* CPartResize::OwnerCircuit() {
    CPart* o = owner_ ? owner_ : this;
    return o->GetCircuit();
}

bool CPartResize::OwnerSelected() { return owner_ && owner_->IsSelected(); }

// --- Stored form ---

void CPartResize::Serialize(CArchive& ar) {
    CPart::Serialize(ar);
    if (ar.IsStoring()) {
        // Two values share one word, fineSnap in the high byte and hitMargin in the low one: 1 and
        // 2 are stored as 258, and loading splits that into 258 >> 8 = 1 and 258 & 0xFF = 2.
        // Values above 255 lose their upper bits.
        ar << static_cast<uint16_t>((fineSnap & 0xFF) * 256 + (hitMargin & 0xFF));
        ar << handleSize << thinSize << static_cast<uint16_t>(activeHandle);
        ar.WriteObject(owner_);
        ar << minSize;
        return;
    }
    uint16_t first = 0, handle = 0, thin = 0, active = 0, minimum = 0;
    ar >> first >> handle >> thin >> active;
    // The owner is the part the frame belongs to, read before its children;
    // anything else of the wrong kind reads as none.
    auto* owner = static_cast<CPart*>(ar.ReadReference(RUNTIME_CLASS(CPart)));
    ar >> minimum;
    hitMargin = static_cast<uint16_t>(first & 0xFF);
    if (hitMargin > kMaxStoredHitMargin) hitMargin = kDefaultHitMargin;
    fineSnap = first >> 8;
    handleSize = handle;
    thinSize = thin;
    // The signed 16-bit step keeps the sign of the stored word: 0xFFFF becomes -1, not 65535.
    activeHandle = static_cast<int16_t>(active);
    SetOwner(owner);
    minSize = minimum;
    // Neither startRect nor the maximum sizes are stored here; startRect begins equal to bounds.
    startRect = bounds;
}

// --- Geometry of the handles ---

CRect CPartResize::GetHandleRect(int code) const {
    const int b = handleSize;
    const CRect& r = bounds;
    const int cx = r.left + (r.right - r.left) / 2;
    const int cy = r.bottom + (r.top - r.bottom) / 2;
    switch (code) {
        case kHandleTop: return CRect(cx - b / 2, r.top - b, cx + b / 2, r.top);
        case kHandleRight: return CRect(r.right, cy - b / 2, r.right + b, cy + b / 2);
        case kHandleBottom: return CRect(cx - b / 2, r.bottom, cx + b / 2, r.bottom + b);
        case kHandleLeft: return CRect(r.left - b, cy - b / 2, r.left, cy + b / 2);
        case kHandleTopLeft: return CRect(r.left - b, r.top - b, r.left, r.top);
        case kHandleTopRight: return CRect(r.right, r.top - b, r.right + b, r.top);
        case kHandleBottomRight: return CRect(r.right, r.bottom, r.right + b, r.bottom + b);
        case kHandleBottomLeft: return CRect(r.left - b, r.bottom, r.left, r.bottom + b);
        default: return CRect();
    }
}

// The strip reaches hitMargin inwards and, outwards, handleSize for a selected owner or thinSize
// otherwise. With right at 200, margin 2 and handle 8, x from 198 to 208 hits the right edge.
// Right and left are tested before top and bottom, so a corner point reports a vertical side.
int CPartResize::HitEdge(CPoint p) {
    const int t = OwnerSelected() ? handleSize : thinSize;
    const int m = hitMargin;
    const CRect& r = bounds;
    const bool inY = r.top - t < p.y && p.y < r.bottom + t;
    const bool inX = r.left - t < p.x && p.x < r.right + t;
    if (inY && (p.x == r.right || (r.right - m <= p.x && p.x <= r.right + t))) return kHandleRight;
    if (inY && (p.x == r.left || (r.left - t <= p.x && p.x <= r.left + m))) return kHandleLeft;
    if (inX && (p.y == r.top || (r.top - t <= p.y && p.y <= r.top + m))) return kHandleTop;
    if (inX && (p.y == r.bottom || (r.bottom - m <= p.y && p.y <= r.bottom + t))) return kHandleBottom;
    return kHandleNone;
}

int CPartResize::HandleAt(CPoint p) {
    // The edge test comes first and limits the reach of the handles: with thinSize 1 and an
    // unselected owner, a point 5 outside the right edge hits nothing, although it may lie in a
    // handle's square.
    if (HitEdge(p) == kHandleNone) return kHandleNone;
    for (int code : kHandleOrder)
        if (GetHandleRect(code).PtInRect(p)) return code;
    return kHandleBand;
}

int CPartResize::GetHandleCursor(int code) {
    switch (code) {
        case kHandleTop:
        case kHandleBottom: return kCursorResizeNS;
        case kHandleRight:
        case kHandleLeft: return kCursorResizeWE;
        case kHandleTopLeft:
        case kHandleBottomRight: return kCursorResizeNWSE;
        case kHandleTopRight:
        case kHandleBottomLeft: return kCursorResizeNESW;
        default: return 0;
    }
}

bool CPartResize::CanResize(CPart* part, CCircuit* circuit) {
    return part && part->IsResizable() && part->CanMove(circuit);
}

bool CPartResize::CanResizeNow() {
    if (activeHandle == kHandleNone || activeHandle == kHandleBand) return false;
    CPart* owner = owner_ ? owner_ : this;
    CCircuit* circuit = OwnerCircuit();
    if (!CanResize(owner, circuit)) return false;
    CCircuit* design = RealDesign(circuit);
    if (!design) return true;
    CPart* last = nullptr;
    const int count = design->CountSelected(&last, false);
    // An empty selection passes because OnMouseDown asks before it selects the owner. Any other
    // selected part blocks the resize.
    return count == 0 || (count == 1 && last == owner);
}

// --- Mouse ---

int CPartResize::SnapCoordinate(int v, int g) const {
    // Rounds a coordinate from 0 upwards to the grid, or to half of it with fineSnap. For a grid
    // of 10, 14 gives 10 and 15 gives 20; with fineSnap the step is 5 and the offset 2, so 12
    // gives 10 and 13 gives 15. A step of 0, from a grid of 0 or from a grid of 1 with fineSnap,
    // returns the value unchanged and avoids dividing by zero.
    const int step = fineSnap ? g / 2 : g;
    const int offset = fineSnap ? g / 4 : g / 2;
    if (step <= 0) return v;
    return step * ((v + offset) / step);
}

int CPartResize::OnMouseDown(CCircuit* circuit, int x, int y) {
    activeHandle = kHandleNone;
    cursor_ = 0;
    const int code = HandleAt(CPoint(x, y));
    CCircuit* design = RealDesign(circuit);
    if (!design || code == kHandleNone) return 0;
    CPart* owner = owner_ ? owner_ : this;
    // Set before the checks because CanResizeNow reads it; a refusal sets it back.
    activeHandle = code;
    if (!owner->CanMove(circuit) || !CanResizeNow()) {
        activeHandle = kHandleNone;
        return 0;
    }
    const uint32_t flags = DesignFlags(circuit);
    owner->Select(flags);
    if (!owner->CanMove(circuit)) return 0;
    if (!(flags & kEditSuspends)) {
        if (CPart* root = DesignAsPart(circuit)) root->OnCircuitEdited();
        DrawRectOutline(bounds.TopLeft(), bounds.BottomRight(), kWhite, kSolidOutline, 1, kSameColour);
        // The first drag step begins by drawing this same outline again, which removes it, so the
        // two must use the same bounds.
        DrawXorRect(bounds.TopLeft(), BottomRightLessOne(bounds), 0);
    }
    cursor_ = GetHandleCursor(code);
    return 0;
}

void CPartResize::OnMouseDrag(CCircuit* circuit, int x, int y) {
    if (!CanMove(circuit)) return;
    CCircuit* design = RealDesign(circuit);
    CPart* owner = owner_ ? owner_ : this;
    if (design && (design->GetFlags2() & kSnapToGrid)) {
        x = SnapCoordinate(x, design->gridSize);
        y = SnapCoordinate(y, design->gridSize);
    }
    if (activeHandle != kHandleNone) {
        // XOR drawing undoes itself: this removes the outline of the previous step, and the call
        // at the end of the block draws the new one. bounds must not change between one step's
        // last outline and this line, or stray lines stay on the sheet.
        DrawXorRect(bounds.TopLeft(), BottomRightLessOne(bounds), 0);
        const CRect remembered = bounds;
        CRect& r = bounds;
        switch (activeHandle) {
            case kHandleTop: r.top = y; break;
            case kHandleTopLeft: r.top = y; r.left = x; break;
            case kHandleLeft: r.left = x; break;
            case kHandleTopRight: r.top = y; r.right = x; break;
            case kHandleRight: r.right = x; break;
            case kHandleBottomRight: r.right = x; r.bottom = y; break;
            case kHandleBottom: r.bottom = y; break;
            case kHandleBottomLeft: r.left = x; r.bottom = y; break;
            default: break;
        }
        bool ok = true;
        // A limit is met by moving the dragged edge while the opposite one stays put. Dragging the
        // left edge to 190 with right at 200 and minSize 24 puts left at 176.
        const bool right = MovesRightEdge(activeHandle);
        const bool top = MovesTopEdge(activeHandle);
        auto setWidth = [&](int w) {
            if (right) r.right = r.left + w;
            else r.left = r.right - w;
            ok = false;
        };
        auto setHeight = [&](int h) {
            if (top) r.top = r.bottom - h;
            else r.bottom = r.top + h;
            ok = false;
        };
        // Widths in 64 bits: a point far off the sheet must not overflow.
        auto width = [&] { return static_cast<int64_t>(r.right) - r.left; };
        auto height = [&] { return static_cast<int64_t>(r.bottom) - r.top; };
        if (width() > maxWidth) setWidth(maxWidth);
        if (height() > maxHeight) setHeight(maxHeight);
        // The minimum is applied after the maximum, so it wins if the two conflict. It also
        // catches an edge dragged past its opposite, where the width is negative.
        if (width() < minSize) setWidth(minSize);
        if (height() < minSize) setHeight(minSize);
        if (design) {
            const CRect area = GetDropArea(this, circuit);
            const CRect& extent = design->GetExtent();
            // A design with no width is not clipped sideways, and one with no height is not
            // clipped vertically.
            if (extent.Width() != 0) {
                if (r.right > area.right) {
                    r.right = area.right;
                    ok = false;
                } else if (r.left < area.left) {
                    r.left = area.left;
                    ok = false;
                }
            }
            if (extent.Height() != 0) {
                if (r.bottom > area.bottom) {
                    r.bottom = area.bottom;
                    ok = false;
                } else if (r.top < area.top) {
                    r.top = area.top;
                    ok = false;
                }
            }
            if (!(GetHitClass() & kHitBackground)) {
                CPart* root = DesignAsPart(circuit);
                const CRect rootBounds = root->bounds;
                const CRect ownerBounds = owner->bounds;
                // For the overlap test the root gets an empty rectangle and the owner the proposed
                // one. Both are put back straight after it, before anything else can read them.
                root->bounds = CRect();
                owner->bounds = r;
                const bool clash = IntersectsRectExcept(root, r, owner);
                root->bounds = rootBounds;
                owner->bounds = ownerBounds;
                if (clash) {
                    // An overlap drops the whole step and returns to the rectangle of the previous
                    // one, unlike the limits above, which only shift an edge.
                    r = remembered;
                    ok = false;
                }
            }
        }
        cursor_ = ok ? GetHandleCursor(activeHandle) : kCursorNoDrop;
        if (!ok) ActiveViewHost().ShowDropCursor(false);
        DrawXorRect(bounds.TopLeft(), BottomRightLessOne(bounds), 0);
    }
    // Runs without an active handle too, in which case the owner is given the frame's present
    // rectangle.
    if (owner != this) owner->SetBounds(bounds);
}

// activeHandle stays set here; OnEditSuspendToggled still needs it to tell that a handle was
// dragged.
int CPartResize::OnMouseUp(CCircuit* circuit, int, int) { return (DesignFlags(circuit) & kEditSuspends) ? 8 : 0; }

bool CPartResize::ForwardsClickToParent() { return owner_ && owner_ != this; }

// Lines the frame up again with the place where its owner ended up.
void CPartResize::Drop(CCircuit*) {
    if (owner_) bounds = owner_->bounds;
}

int CPartResize::GetToolTip(CPoint point, uint32_t, CCircuit* circuit) {
    const int code = HandleAt(point);
    CPart* owner = owner_ ? owner_ : this;
    const bool resizable = CanResize(owner, circuit);
    if (!owner->CanMove(circuit) && !resizable) return 0;
    // An owner that can move but not be resized shows the move cursor even over a handle. A point
    // off the edges of a resizable owner falls through to the handle cursor, which is 0 for it.
    if (code == kHandleBand || !resizable) return kCursorMove;
    return GetHandleCursor(code);
}

// Records where a drag starts. OnMouseDown sets activeHandle and selects the owner before it
// notifies the root, so both conditions can hold by then.
void CPartResize::OnCircuitEdited() {
    if (OwnerSelected() && activeHandle != kHandleNone) startRect = bounds;
}

void CPartResize::OnEditSuspendToggled() {
    if (OwnerSelected() && activeHandle != kHandleNone && activeHandle != kHandleBand) {
        if (bounds != startRect) {
            // The old band and the new one both go; what lay under the old
            // rectangle is drawn again.
            const CRect now = bounds;
            // Erase works on bounds, so the old rectangle is put there for one call and the new
            // one restored for the next.
            bounds = startRect;
            Erase();
            bounds = now;
            Erase();
            if (CCircuit* circuit = OwnerCircuit(); CPart* root = DesignAsPart(circuit)) {
                CRect area = bounds;
                // The handles stand outside bounds, so the area grows by their size before the old
                // rectangle is joined to it.
                area.InflateRect(handleSize, handleSize);
                area.UnionRect(area, startRect);
                root->RedrawInRect(DesignFlags(circuit), 4, &area, owner_);
            }
        }
    } else if (OwnerSelected()) {
        CRect inner = bounds;
        inner.DeflateRect(1, 1);
        DrawRectOutline(inner.TopLeft(), inner.BottomRight(), kWhite, kSolidOutline, handleSize, kSameColour);
    }
    // Cleared on every path, so a later toggle does not take the finished drag for a new one.
    activeHandle = kHandleNone;
}

// The inside does not count as part of the frame, only the strip along its edges.
bool CPartResize::ContainsPoint(CPoint point) { return HitEdge(point) != kHandleNone; }

uint32_t CPartResize::GetHitClass() {
    // A frame that owns itself must answer here, since asking its owner would call this method
    // without end.
    if (!owner_ || owner_ == this) return 0x10;
    return owner_->GetHitClass();
}

// --- Drawing ---

void CPartResize::FillHandleSquares() {
    for (int code : kHandleOrder) FillRectBrush(GetHandleRect(code), nullptr);
}

void CPartResize::DrawHandles(bool solid) {
    for (int code : kHandleOrder) {
        const CRect h = GetHandleRect(code);
        if (solid) FillRectColour(CRect(h.left, h.top, h.right - 1, h.bottom - 1), kBlack);
        else DrawRectOutline(h.TopLeft(), BottomRightLessOne(h), kBlack, kSolidOutline, 1, kSameColour);
    }
}

void CPartResize::Erase() {
    // The band exists only around a selected owner; otherwise the base class has all there is to
    // erase.
    if (OwnerSelected()) {
        DrawRectOutline(bounds.TopLeft(), bounds.BottomRight(), kWhite, kBandHatchEditing, handleSize, kSameColour);
        FillHandleSquares();
    }
    CPart::Erase();
}

void CPartResize::Draw(uint32_t) {
    if (!OwnerSelected() || Ctx().drag.sprite) return;
    CCircuit* circuit = OwnerCircuit();
    const bool restricted = (DesignFlags(circuit) & kDesignEditLocked) ||
                            (owner_->options & (kPartMayMoveWhenLocked | kPartInLockedGroupBox));
    // A restricted owner shows its band only if it can still be resized. An unrestricted one shows
    // it in either case.
    if (restricted && !CanResize(owner_, circuit)) return;
    // Drawing moves the remembered rectangle along, so it matches the band that is now visible and
    // that a later drag has to erase.
    startRect = bounds;
    const int hatch = owner_->IsEditingText() ? kBandHatchEditing : kBandHatch;
    DrawRectOutline(bounds.TopLeft(), bounds.BottomRight(), kBlack, hatch, handleSize, kSameColour);
    FillHandleSquares();
    bool viewSelection = false;
    if (CCircuit* design = RealDesign(circuit)) {
        CPart* last = nullptr;
        // Solid handles mean that the owner is the only selected part. With several selected, or
        // without a design, they are hollow.
        viewSelection = design->CountSelected(&last, false) == 1 && last == owner_;
    }
    DrawHandles(viewSelection);
}

void CPartResize::Deselect(uint32_t drawFlags) {
    // The band is wiped only while the owner still counts as selected, so the frame has to be
    // deselected before the owner loses that state. The outline is one wider than the band it
    // covers.
    if (OwnerSelected() && !(drawFlags & kDrawNoRedraw)) {
        CRect inner = bounds;
        inner.DeflateRect(1, 1);
        DrawRectOutline(inner.TopLeft(), inner.BottomRight(), kWhite, kSolidOutline, handleSize + 1, kSameColour);
        FillHandleSquares();
    }
    CPart::Deselect(drawFlags);
}
