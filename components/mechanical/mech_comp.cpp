/*
 * Gives mechanical parts their terminals, short wires whose solved value is a position or angle
 * and whose current is a force or torque. After a solve AcceptResult stores position, velocity and
 * force, and UpdateForceLevel turns the force into a level from 0 to 9 that the drawing methods
 * read later. A component adds terminals through AddMechTerminal and must then call
 * RebuildTerminalArray. Two terminals of one part can be partners, in which case their torques are
 * shown as one sum. `levelStyle` also tells whether a level may be shown at all.
 */
#include "components/mechanical/mech_comp.h"

#include <cmath>
#include <cstdlib>

#include "components/mechanical/mechanical_conventions.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/part_pictures.h"
#include "graphics/draw_types.h"
#include "graphics/primitives.h"
#include "graphics/visual/visual.h"
#include "text/value_label.h"

IMPLEMENT_SERIAL(CMechTerm, CTerminal, 4)
IMPLEMENT_SERIAL(CMechComp, CComponent, 4)

namespace {
// Length of a shaft stub or rod end.
constexpr int kStubLength = 4;
// Below this angular speed (rad/s) a shaft counts as at rest.
constexpr double kRestSpeed = 1.047197551197e-9;

bool IsElectricTerminal(const CTerminal& t) { return t.kind == kWireElectrical; }

}  // namespace

// --- CMechTerm ---

CMechTerm::CMechTerm() {
    markerCode = kMarkerNone;
    levelStyle = kLevelInitial;
}

// The stub runs outwards from the part: a rod on side 1 at (24, 12) ends at (28, 12). A shaft stub
// goes 4 units up and right for sides 0 and 1, and down and left for the others. A linear terminal
// on a side other than 1 or 3 has no length.
CMechTerm::CMechTerm(int side, int k, CPoint point, int n, CPoint anchorPoint, int linkage, CPoint arrowPoint,
                     int showsArrow)
    : anchor(anchorPoint), start(point), drawsLinkage(linkage), arrow(arrowPoint), showsDirection(showsArrow) {
    node = static_cast<uint16_t>(n);
    kind = k;
    direction = kDirectionEditing;
    markerCode = kMarkerNone;
    levelStyle = kLevelOff;
    CPoint end = point;
    if (k == kWireRotation) {
        const bool up = side == 0 || side == 1;
        orientation = up ? kWireRising : kWireRising18;
        end = up ? CPoint(point.x + kStubLength, point.y - kStubLength)
                 : CPoint(point.x - kStubLength, point.y + kStubLength);
    } else {
        orientation = side;
        if (side == 1) end = CPoint(point.x + kStubLength, point.y);
        else if (side == 3) end = CPoint(point.x - kStubLength, point.y);
    }
    // The end at the part names the terminal itself; the far end is free
    // until a wire of the same kind joins it there.
    SetEnds(point, end);
    // Asked only after SetEnds, which settles which of the two stored ends is the far one.
    if (FarEndIsEnd()) {
        SetStartLink(this);
        SetEndLink(nullptr);
    } else {
        SetEndLink(this);
        SetStartLink(nullptr);
    }
    CreateClickArea(0);
}

// Hands back the reference that SetPartner took.
CMechTerm::~CMechTerm() { SetPartner(nullptr); }

void CMechTerm::ForgetPart(CPart* gone) {
    // Cleared directly and not through SetPartner, so no reference is released on a part that is
    // already going.
    if (gone == partner_) partner_ = nullptr;
    CTerminal::ForgetPart(gone);
}

void CMechTerm::SetPartner(CMechTerm* partner) {
    // Without this test, setting the same partner again would release it before holding it, which
    // could drop its last reference.
    if (partner == partner_) return;
    ReleaseReference(partner_);
    partner_ = partner;
    HoldReference(partner_);
}

// Start, anchor and arrow are kept in the same coordinates as the wire, so they have to move with
// it. The three methods below shift one point alone.
void CMechTerm::Offset(CSize delta) {
    CTerminal::Offset(delta);
    start.Offset(delta.cx, delta.cy);
    anchor.Offset(delta.cx, delta.cy);
    arrow.Offset(delta.cx, delta.cy);
}

void CMechTerm::SetOwnerSelected(int selected) { ownerSelected = selected; }

void CMechTerm::OffsetStart(int dx, int dy) { start.Offset(dx, dy); }
void CMechTerm::OffsetAnchor(int dx, int dy) { anchor.Offset(dx, dy); }
void CMechTerm::OffsetArrowPoint(int dx, int dy) { arrow.Offset(dx, dy); }

// Positive speed is anticlockwise. A speed inside the rest band gives no direction, and neither
// does a NaN, which fails both comparisons.
int CMechTerm::GetRotationDirection() const {
    if (!IsRotation() || !IsRunning()) return kRotationNone;
    if (velocity >= kRestSpeed) return kRotationAnticlockwise;
    if (velocity <= -kRestSpeed) return kRotationClockwise;
    return kRotationNone;
}

// Rounds the force to a level and returns whether the display changed. A rod force of 3.2 gives
// 3.705 and so level 3; -0.6 gives 1.105, level 1 in the negative style; 9.5 gives 10.005, which
// saturates at 9. A shaft shows tenths and adds its partner: 0.12 and 0.1 make 2.2, level 2. The
// marker and off styles are left alone until another method changes them.
bool CMechTerm::UpdateForceLevel() {
    if (levelStyle == kLevelMarkerShown || levelStyle == kLevelOff) return false;
    double v = force;
    if (IsRotation()) v = 10.0 * force + (partner_ ? 10.0 * partner_->force : 0.0);
    // A NaN shows as 0, while an infinity stays and ends up as a saturated 9.
    if (!std::isfinite(v)) v = v != v ? 0.0 : v;
    int style = v < -0.495 ? kLevelNegative : kLevelPositive;
    const double magnitude = std::fabs(v) + 0.505;
    // Compared before the cast, because converting a double too large for an int is undefined.
    int level = magnitude >= 10.0 ? 10 : static_cast<int>(magnitude);
    if (level > 9) {
        level = 9;
        style = style == kLevelNegative ? kLevelNegativeSaturated : kLevelPositiveSaturated;
    }
    const bool changed = style != levelStyle || level != forceLevel;
    levelStyle = style;
    forceLevel = static_cast<uint16_t>(level);
    return changed;
}

uint32_t CMechTerm::AcceptResult(const NodeSolution& solution, bool destroyed, uint32_t, double, double) {
    SetValue(solution.At(node));
    SetCurrent(accumulator);
    CComponent* owner = GetOwner();
    CCircuit* design = owner ? owner->circuit : nullptr;
    const double rate = design ? design->sampleRate : 0.0;
    // Needs the old position, so it comes before the next line. At a rate of 1000, going from
    // 0.500 to 0.502 gives a velocity of 2; without an owner or circuit the rate and the velocity
    // are 0.
    velocity = (Value() - previousPosition) * rate;
    previousPosition = Value();
    force = accumulator;
    // Emptied once it has been copied, so the next solve's sum starts from zero.
    accumulator = 0.0;
    if (destroyed) {
        // The display is switched off only on the first result after the owner's destruction, but
        // a redraw is asked for on each one.
        if (!ownerDestroyed) {
            ownerDestroyed = 1;
            direction = kDirectionNone;
            levelStyle = kLevelOff;
            forceLevel = 0;
        }
        return kRedrawDraw;
    }
    if (ownerDestroyed) {
        ownerDestroyed = 0;
        return 0;
    }
    UpdateForceLevel();
    return 0;
}

bool CMechTerm::GatherNetValues(double& v, double& i, CWire*, CWire*, const NodeSolution&, GatherWalk*) {
    // A probe or hover text on a linked wire reads the speed first, then
    // the position.
    v = velocity;
    // AcceptResult has already copied the solved value here, so this is the current position
    // despite the name.
    i = previousPosition;
    return true;
}

void CMechTerm::SetMarkerStyle(bool on) {
    CTerminal::SetMarkerStyle(on);
    levelStyle = on ? kLevelMarkerShown : kLevelOff;
}

void CMechTerm::OnCircuitEdited() {
    direction = kDirectionEditing;
    // Cleared together with the value, so that the first velocity after an edit is measured from
    // zero and not from a position of the old layout.
    previousPosition = 0.0;
    levelStyle = kLevelOff;
    SetValue(0.0);
    velocity = 0.0;
}

void CMechTerm::OnEditSuspendToggled() {
    direction = kDirectionNone;
    // The 3 x 3 marker square beside the end goes.
    CPoint at = start;
    // Each orientation has its own corner for the square: a rod on side 1 starting at (12, 0)
    // erases from (13, -1) to (16, 2).
    if (orientation == kWireRising) at.Offset(1, -3);
    else if (orientation == kWireRising18) at.Offset(-3, 1);
    else if (orientation == 1) at.Offset(1, -1);
    else if (orientation == 3) at.Offset(-3, -1);
    EraseRect(CRect(at.x, at.y, at.x + 3, at.y + 3));
    // Lifts the off style that OnCircuitEdited set, so UpdateForceLevel works again from the next
    // result.
    levelStyle = kLevelInitial;
}

void CMechTerm::AfterLoad(CCircuit* design, int pass) {
    CWire::AfterLoad(design, pass);
    // Levels wait for pass 1 because a shaft's level adds the partner's force, and partners are
    // settled in pass 0.
    if (pass == 1 && design) {
        UpdateCurrentDirection();
        UpdateForceLevel();
    }
    // A partner is a shaft of the same part; anything else is dropped.
    if (pass == 0 && partner_ && (partner_ == this || !GetOwner() || partner_->GetOwner() != GetOwner()))
        if (GetOwner()) SetPartner(nullptr);
}

void CMechTerm::CreateClickArea(int) {
    if (CDummyPart* old = GetClickArea()) {
        // Taken out of the child list before it is deleted, so the list never holds a dangling
        // pointer.
        RemoveChild(old);
        delete old;
    }
    // A zero-size area at the segment's corner, right of a shaft stub or a
    // rod on the right.
    CPoint at(bounds.left, bounds.top);
    if (IsRotation() || orientation == 1) at.x += 5;
    AddChild(new CDummyPart(CRect(at.x, at.y, at.x, at.y), this));
}

void CMechTerm::Draw(uint32_t) {
    if (bounds.Width() <= 1 && bounds.Height() <= 1) return;
    const bool joined = IsConnected();
    // Frames come in groups of three: a partner adds 1, an open end 3, and a rod on the right 6.
    // An unjoined right-hand rod without a partner uses frame 9.
    const int index = (partner_ ? 1 : 0) + (joined ? 0 : 3);
    if (IsRotation()) {
        if (CVisual* marker = MechanicalPictures(kRotationMarkerSet)) {
            const CPoint at = orientation == kWireRising ? CPoint(start.x + 1, start.y - 1 - 4)
                                                         : CPoint(start.x - 1 - 4, start.y + 1);
            marker->BlitTransparent(at.x, at.y, index, 0, 0);
        }
    } else if (CVisual* marker = MechanicalPictures(kLinearMarkerSet)) {
        const int x = orientation == 1 ? start.x : start.x - 4;
        marker->BlitTransparent(x, start.y - 2, index + (orientation == 1 ? 6 : 0), 0, 0);
    }
    if (!joined)
        if (CVisual* open = MechanicalPictures(kOpenEndSet)) {
            const CPoint far = GetFarEnd();
            open->BlitTransparent(far.x - 1, far.y - 1, 0, 0, 0);
        }
    DrawJunction();
}

// Draws the moving side of the terminal: force level and direction arrow only while running,
// animated and intact, then the shaft or rod line. `offset` is added to the solved position, so a
// caller can shift the drawn rod without touching the terminal's state.
void CMechTerm::DrawLinkage(uint32_t drawFlags, bool destroyed, double offset) {
    const bool animating = (drawFlags & kAnimation) != 0;
    const bool live = IsRunning() && !destroyed && animating;
    if (drawsLinkage && live) DrawForceLevel(drawFlags, offset);
    if (IsRotation() && showsDirection && live)
        if (CVisual* arrows = MechanicalPictures(kDirectionArrowSet))
            arrows->DrawOriented(arrow.x, arrow.y, GetRotationDirection() + (arrow.x > anchor.x ? 3 : 0), 0, SRCAND);
    if (IsRotation()) {
        if (orientation == kWireRising18) DrawPaletteLine(start.x + 1, start.y - 1, anchor.x, anchor.y, destroyed);
        return;
    }
    const bool joinedBothEnds = IsConnected();
    int d = MetresToUnits(offset + previousPosition);
    // Relies on the enum order: the styles up to kLevelNegativeSaturated are the ones that carry a
    // level.
    const bool showsLevel = levelStyle <= kLevelNegativeSaturated;
    if (showsLevel && (drawFlags & kForceArrows)) {
        const int level = std::min<int>(forceLevel, 8);
        // Makes room for the force picture: level 0 shifts nothing, level 1 shifts 6 units, level
        // 3 shifts 10 and level 8 shifts 20.
        const int shift = 2 * (level > 0 ? level + 2 : level);
        d += orientation == 3 ? -shift : shift;
    }
    // An open rod ignores the position and is drawn 16 units long, inwards from its start: on side
    // 1 with the start at 24 it ends at 8.
    if (!joinedBothEnds && drawsLinkage) d = start.x - anchor.x + (orientation == 3 ? 16 : -16);
    int endX = anchor.x;
    // A joined rod follows the position only while live; otherwise it ends at its anchor.
    if (!joinedBothEnds || (drawsLinkage && live)) endX = anchor.x + d;
    DrawPaletteLine(start.x, start.y, endX, start.y, destroyed);
}

void CMechTerm::DrawForceLevel(uint32_t drawFlags, double offset) {
    if (levelStyle >= kLevelMarkerShown) return;
    const bool negative = levelStyle == kLevelNegative || levelStyle == kLevelNegativeSaturated;
    if (IsRotation()) {
        if (!(drawFlags & kTorqueArrows) || (drawFlags & kHandlesShown)) return;
        CVisual* set = MechanicalPictures(negative ? kForceLevelNegativeSet : kForceLevelSet);
        if (!set) return;
        // Frame 9 is ORed on as a background before the level is ANDed over it; the two steps
        // cannot be swapped. As frame 9 is taken, level 9 is shown with frame 8.
        set->DrawOriented(anchor.x - 9, anchor.y - 9, 9, 0, SRCPAINT);
        set->DrawOriented(anchor.x - 9, anchor.y - 9, forceLevel >= 9 ? 8 : forceLevel, 0, SRCAND);
        return;
    }
    if (!(drawFlags & kForceArrows)) return;
    CVisual* set = MechanicalPictures(negative ? kLinearLevelNegativeSet : kLinearLevelSet);
    if (!set) return;
    const int rodEnd = anchor.x + MetresToUnits(offset + previousPosition);
    const int width = set->GetFrameWidth();
    // On side 3 the picture ends at the rod's end instead of starting there, so it lies outside
    // the rod on both sides.
    const int x = orientation == 3 ? rodEnd - width : rodEnd;
    set->DrawOriented(x, start.y - 3 - set->GetFrameHeight() + 1, std::min<int>(forceLevel, 9), 0, SRCAND);
}

// The terminal's own fields come before the base record, and both branches must keep the same
// order and widths.
void CMechTerm::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << previousPosition << velocity << force;
        WritePointInt16(ar, anchor);
        WritePointInt16(ar, start);
        ar.WriteObject(partner_);
        ar << static_cast<uint16_t>(drawsLinkage);
        WritePointInt16(ar, arrow);
        ar << static_cast<uint16_t>(showsDirection);
        CTerminal::Serialize(ar);
        return;
    }
    ar >> previousPosition >> velocity >> force;
    anchor = ReadPointInt16(ar);
    start = ReadPointInt16(ar);
    // The partner may come in full here when it is stored after this
    // terminal; the child list takes it over when it meets it.
    SetPartner(dynamic_cast<CMechTerm*>(ar.ReadSharedReference(RUNTIME_CLASS(CMechTerm))));
    uint16_t w = 0;
    ar >> w;
    drawsLinkage = w;
    arrow = ReadPointInt16(ar);
    ar >> w;
    showsDirection = w;
    CTerminal::Serialize(ar);
    // These versions still have both numbers in the stream, so they are read first to keep the
    // position right and only then dropped.
    if (Ctx().fileVersion <= 3) {
        previousPosition = 0.0;
        velocity = 0.0;
    }
    // Set after the base has been read, so that it overrides any marker code restored there.
    markerCode = kMarkerNone;
}

// --- CMechComp ---

CMechComp::CMechComp() = default;

int CMechComp::QueryReserved() { return 0; }

// Without a circuit, or when AllocateNode gives nothing above 0, the terminal gets node 0. It is
// counted here but not yet in the terminal array, so callers finish with RebuildTerminalArray.
CMechTerm* CMechComp::AddMechTerminal(int side, int k, int x, int y, int anchorX, int anchorY, int linkage,
                                      int arrowX, int arrowY, int showsArrow) {
    const int n = circuit ? circuit->AllocateNode() : 0;
    auto* t = new CMechTerm(side, k, CPoint(x, y), n > 0 ? n : 0, CPoint(anchorX, anchorY), linkage,
                            CPoint(arrowX, arrowY), showsArrow);
    t->SetOwner(this);
    AddChild(t);
    CountAddedTerminal();
    return t;
}

// Gives nullptr when the terminal at that index is not a mechanical one, so callers test the
// result.
CMechTerm* CMechComp::MechTerminal(int index) const { return KindOf<CMechTerm>(GetTerminal(index)); }

void CMechComp::ChoosePropertyPage() {
    CComponent::ChoosePropertyPage();
    // A page that is already chosen stays, and a part with a picture is left to the base's choice.
    // Only the rest are sorted by whether they have a value child.
    if (propertyPageId || GetVisual()) return;
    bool hasValue = false;
    for (CPart* c = firstChild; c; c = c->next)
        if (IsKindOfClassNamed(c, "CValue")) hasValue = true;
    propertyPageId = hasValue ? kPageValueOnly : kPageLocksOnly;
}

int CMechComp::GetLayer() { return 2; }

// The filter restricts the rating check to electrical terminals; on mechanical ones the value is a
// position, not a voltage.
void CMechComp::AfterSolve() { CheckRatings(&IsElectricTerminal); }

void CMechComp::ResetState() { displayState = 0; }
void CMechComp::ResetDisplayState() {}

void CMechComp::CreateTerminals(int) {
    CVisual* v = GetVisual();
    if (!v) return;
    const CSize size = v->GetFrameSize(0);
    bounds = CRect(0, 0, size.cx, size.cy);
    // A block copy takes the new bounds but keeps the terminals it has. Other parts have theirs
    // deleted next, so running this twice does not double them.
    if (isBlockCopy) return;
    DeleteTerminals();
    CPoint last;
    int lastSide = -1;
    for (const CVisual::Mark& m : TerminalMarks(*v)) {
        CPoint p;
        int k = kWireLinear;
        switch (m.side) {
            case 1: p = CPoint(size.cx, m.y); break;
            case 2: p = CPoint(m.x - 1, size.cy); k = kWireRotation; break;
            case 3: p = CPoint(0, m.y); break;
            default: p = CPoint(m.x, 0); k = kWireRotation; break;
        }
        AddMechTerminal(m.side, k, p.x, p.y, 0, 0, 1, 0, 0, 0);
        last = p;
        lastSide = m.side;
    }
    // The last mark decides the shift. On side 1 a terminal at (24, 12) has its far end at (28,
    // 12), which lands on the origin, and side 3 does the same. A shaft's far end lands 8 units
    // beside the origin, at (8, 0) for side 0 and (-8, 0) for side 2.
    CSize shift(0, 0);
    switch (lastSide) {
        case 1: shift = CSize(-(last.x + 4), -last.y); break;
        case 2: shift = CSize(-(last.x + 4), -(last.y + 4)); break;
        case 3: shift = CSize(-(last.x - 4), -last.y); break;
        case 0: shift = CSize(-(last.x - 4), -(last.y - 4)); break;
        default: break;
    }
    if (lastSide >= 0) Offset(shift);
    RebuildTerminalArray();
}

// Fits a shaft through picture point (x, y) so that both ends meet the 8-unit grid. For (9, 4) in
// a 30 by 20 picture, s is 13, c 3 and the padding (7, 4); the size grows to 40 by 24 and d is 24.
// The ends are (24, 0) on top and (0, 24) at the bottom. Returns whether the padding was already
// right.
bool CMechComp::PlaceShaftTerminals(int x, int y, CSize& size, CPoint& pad, ShaftPoints& points) {
    const int s = x + y;
    // The extra + 8 and % 8 keep the result within 0 to 7 for negative sums too: both 13 and -3
    // give 3.
    const int c = ((8 - s % 8) % 8 + 8) % 8;
    const CPoint wanted(c + 4, 4);
    const bool same = pad == wanted;
    pad = wanted;
    auto cells = [](int v) { return (v + 7) / 8 * 8; };
    size = CSize(cells(size.cx + c + 4), cells(size.cy + 4));
    // The shaft is the diagonal on which x + y equals d, the padded point included. Each end lies
    // where that line leaves the box, so the comparisons with the width and height choose the
    // side.
    const int d = s + c + 8;
    if (d >= size.cx) {
        points.upper = CPoint(size.cx, d - size.cx);
        points.upperSide = 1;
    } else {
        points.upper = CPoint(d, 0);
        points.upperSide = 0;
    }
    if (d < size.cy) {
        points.lower = CPoint(0, d);
        points.lowerSide = 3;
    } else {
        points.lower = CPoint(d - size.cy, size.cy);
        points.lowerSide = 2;
    }
    return same;
}

// Passes on the first terminal among the children, or nullptr when there is none.
void CMechComp::RebuildTerminalArray() {
    CTerminal* first = nullptr;
    for (CPart* c = firstChild; c && !first; c = c->next) first = dynamic_cast<CTerminal*>(c);
    BuildTerminalArray(first);
}
