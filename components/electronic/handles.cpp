/*
 * Turns mouse actions on a handle into a state, a picture and a message to the part it operates. A
 * press, drag or release enters through the OnMouse methods, which change the state, redraw and
 * call ReportToOwner, then repeat the step on the linked handles through ForEachLinked. Sliders
 * also take a grab offset at the press, and the drag that follows depends on it. Levers and push
 * keys get their size from a picture frame, sliders from fixed numbers; either way the bounds are
 * sized before the handle is placed. The owner pointer changes only in SetOwner and ForgetPart,
 * which keep its reference paired.
 */
#include "components/electronic/handles.h"

#include <algorithm>

#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "core/part_links.h"
#include "graphics/primitives.h"
#include "graphics/visual/picture_library.h"
#include "graphics/visual/visual.h"

IMPLEMENT_SERIAL(CToggle, CPart, 2)
IMPLEMENT_SERIAL(CKey, CToggle, 2)
IMPLEMENT_SERIAL(CLatchKey, CToggle, 2)
IMPLEMENT_SERIAL(CSlider, CToggle, 2)
IMPLEMENT_SERIAL(CLamp, CSlider, 3)
// Stored designs know these two as direct descendants of the lever.
IMPLEMENT_SERIAL(CMercury, CToggle, 3)
IMPLEMENT_SERIAL(CWaterLevel, CToggle, 4)

namespace {

// The pictorial word follows the owner from this file version on.
constexpr uint16_t kPictorialWordVersion = 4;

// A back reference takes a 2-byte tag, or 6 bytes for a large index; an
// object stored in full takes more.
constexpr size_t kLongestBackReference = 6;

// Levels count downwards from the handle's top, so a higher temperature has a smaller level: level
// 1 gives 314 - 1 = 313 K and level 61 gives 253 K.
constexpr int kMercuryLowest = 1;
constexpr int kMercuryHighest = 61;
constexpr int kMercuryKelvinAtTop = 314;
constexpr int kWaterHighest = 9;

bool HandlesOperable(CCircuit* circuit) { return (DesignFlags(circuit) & kHandlesOperable) != 0; }

// A missing picture counts as 0 x 0, so a handle sized from it gets empty bounds.
CSize FrameSizeOf(CVisual* v) { return v ? v->GetFrameSize(0) : CSize(0, 0); }

// The rectangle of that size with its top-left corner kept.
void Resize(CRect& r, int w, int h) {
    r.right = r.left + w;
    r.bottom = r.top + h;
}

}  // namespace

CVisual* HandlePictures(int setId) { return CPictureLibrary::Instance().FindSet(setId); }

// --- CToggle ---

CToggle::CToggle() : CToggle(HandlePictures(kToggleSet), kTogglePictorialSet) {}

CToggle::CToggle(CVisual* visual, int pictorialSetId) : visual_(visual), pictorialSetId_(pictorialSetId) {}

// The form is chosen before the frame is measured, because SetPictorial may swap the picture set
// and with it the size. The pictorial form sits 6 units lower than the plain one.
CToggle::CToggle(int side, CPart* owner, int pictorialForm) : CToggle() {
    if (pictorialForm) SetPictorial();
    // SetPictorial stores 1; this keeps the caller's own value.
    pictorial = pictorialForm;
    const CSize s = FrameSizeOf(visual_);
    Resize(bounds, s.cx, s.cy);
    const CPoint lower(0, 6);
    PlaceBeside(side, owner, nullptr, pictorialForm ? &lower : nullptr);
    SetOwner(owner);
}

CToggle::~CToggle() { SetOwner(nullptr); }

// Releases the old owner's reference and takes one on the new owner. Setting the same owner again
// returns early, so no second reference is taken.
void CToggle::SetOwner(CPart* owner) {
    if (owner_ == owner) return;
    ReleaseReference(owner_);
    owner_ = owner;
    HoldReference(owner);
}

// Clears the pointer when the owner goes away, so that neither a later ReportToOwner nor the
// destructor reaches a part that is gone.
void CToggle::ForgetPart(CPart* gone) {
    if (owner_ == gone) {
        ReleaseReference(owner_);
        owner_ = nullptr;
    }
    CPart::ForgetPart(gone);
}

// The handle passes itself along, so an owner with several handles can tell which one moved.
void CToggle::ReportToOwner(int value) {
    if (owner_) owner_->SetControlState(this, value);
}

// The filter is the C++ type, not the class record: a CMercury passes as a CSlider here although
// its record names CToggle. The handle itself is not visited, so callers act on it first.
template <class T, class F>
void CToggle::ForEachLinked(F&& f) {
    // A copy of the list: what a linked part does may change the links.
    const std::vector<CPart*> linked = GetLinks();
    for (CPart* p : linked)
        if (auto* h = dynamic_cast<T*>(p)) f(*h);
}

// The lever shows nothing while held down. The method exists so that OnMouseDown can call it for
// every kind of toggle; the latching key overrides it.
void CToggle::Press(CCircuit*) {}

void CToggle::Release(CCircuit* circuit) {
    // Any nonzero state counts as on and goes to 0; only 0 goes to 1. The result therefore stays
    // within the two lever positions whatever was loaded.
    state = static_cast<uint16_t>(1 - (state ? 1 : 0));
    Draw(DesignFlags(circuit));
    ReportToOwner(state);
}

int CToggle::OnMouseDown(CCircuit* circuit, int, int) {
    Press(circuit);
    ForEachLinked<CToggle>([circuit](CToggle& h) { h.Press(circuit); });
    return 0;
}

int CToggle::OnMouseUp(CCircuit* circuit, int, int) {
    Release(circuit);
    ForEachLinked<CToggle>([circuit](CToggle& h) { h.Release(circuit); });
    return 1;
}

bool CToggle::IsControlHandle() { return true; }
CPart* CToggle::GetControlledPart() { return owner_; }
CPart* CToggle::GetPropertyPageOwner() { return owner_; }
bool CToggle::IsPictorial() { return pictorial != 0; }

// The flag is set even when there is no pictorial set or it cannot be found; the handle then keeps
// the picture it had. The bounds are not resized here, so a caller that wants the new size must
// measure again.
void CToggle::SetPictorial() {
    pictorial = 1;
    if (pictorialSetId_)
        if (CVisual* v = HandlePictures(pictorialSetId_)) visual_ = v;
}

bool CToggle::HasInfoAt(int x, int y) { return CPart::HasInfoAt(x, y) || GetControlBlock() != nullptr; }

// The control block is tested first, and its answer is an empty text with 0. A handle on a panel
// copy is described through its parent; any other handle returns 0 and leaves the text untouched.
int CToggle::Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) {
    if (GetControlBlock()) {
        // The block names its contents; until it answers, nothing is said.
        text.clear();
        return 0;
    }
    if (isBlockCopy) {
        text.clear();
        return DescribeThroughParent(this, text, stringId, circuit, x, y);
    }
    return 0;
}

// A pictorial handle is drawn even when handles are not operable; a plain one only when they are.
// The state picks the image, so the picture set needs one for each state the class can take.
void CToggle::Draw(uint32_t drawFlags) {
    if (!((drawFlags & kHandlesOperable) || pictorial) || !visual_) return;
    visual_->DrawOriented(bounds.left, bounds.top, state, 0, SRCCOPY);
}

// Each entry gives a kind and a wished side, the preferred side first: right, then below. The
// return value is the number of entries filled.
int CToggle::GetHandleLayout(CHandleLayout& layout) {
    layout.entry[0] = {kLayoutLeverOrKey, 1, 1};
    layout.entry[1] = {kLayoutLeverOrKey, 2, 1};
    return 2;
}

const CRuntimeClass* CToggle::GetOwnerClass() const { return RUNTIME_CLASS(CComponent); }

// The order is base part, state, owner, then the pictorial word in newer files. Storing and
// loading must keep the same order and the same version test, or everything after this handle is
// read from the wrong place.
void CToggle::Serialize(CArchive& ar) {
    CPart::Serialize(ar);
    if (ar.IsStoring()) {
        ar << state;
        // The owner is stored before its handles (it is their parent). A
        // part of a design not stored yet (a damaged design's handle that
        // names a part elsewhere) is written as none: stored in full here,
        // a reader drops it, and the list that owns it then does not load.
        const bool storedLater =
            owner_ && !ar.IsStored(owner_) && owner_->IsKindOf(GetOwnerClass()) && owner_->GetCircuit() != nullptr;
        ar.WriteObject(storedLater ? nullptr : owner_);
        // Older words have no picture word.
        if (Ctx().fileVersion >= kPictorialWordVersion) ar << static_cast<uint16_t>(pictorial);
        return;
    }
    ar >> state;
    // The owner is a part read before (normally the handle's parent, whose
    // children are read first). Older designs stored the value label that
    // a slider drives in full in this place; such a label is left with the
    // archive for the child list that owns it, and the owner found again
    // after loading. Any other object stored in full here is dropped.
    const size_t before = ar.Position();
    CObject* owner = ar.ReadObject(GetOwnerClass());
    // The bytes consumed tell the two cases apart: a back reference moves the position by 2 or 6,
    // which is not above 6, while an object stored in full moves it further.
    if (owner && ar.Position() - before > kLongestBackReference) {
        ar.AddWarning("a handle's owner was stored in full; it is left out");
        ar.Discard(owner);
        owner = nullptr;
    }
    SetOwner(dynamic_cast<CPart*>(owner));
    if (Ctx().fileVersion >= kPictorialWordVersion) {
        uint16_t word = 0;
        ar >> word;
        // Cleared first, so a word of 0 gives the plain form. SetPictorial is virtual, so a slider
        // loads its own large track and knob here.
        pictorial = 0;
        if (word) SetPictorial();
    }
}

// --- CKey ---

CKey::CKey() : CToggle(HandlePictures(kKeySet), kKeyPictorialSet) {}

// Repeats the lever's steps instead of using its constructor, because virtual calls made there
// would not reach CKey. Here PlaceBeside is the key's own, so the total offset is (2, 0), or (2,
// 6) for the pictorial form.
CKey::CKey(int side, CPart* owner, int pictorialForm) : CKey() {
    if (pictorialForm) SetPictorial();
    pictorial = pictorialForm;
    const CSize s = FrameSizeOf(GetVisual());
    Resize(bounds, s.cx, s.cy);
    const CPoint lower(0, 6);
    PlaceBeside(side, owner, nullptr, pictorialForm ? &lower : nullptr);
    SetOwner(owner);
}

void CKey::SetPressed(CCircuit* circuit, int pressed) {
    state = static_cast<uint16_t>(pressed);
    Draw(DesignFlags(circuit));
    ReportToOwner(pressed);
}

// Keys bypass Press and Release and report at both ends of the stroke: 1 on the way down, 0 on the
// way up. Only linked keys follow; a linked lever is passed over.
int CKey::OnMouseDown(CCircuit* circuit, int, int) {
    SetPressed(circuit, 1);
    ForEachLinked<CKey>([circuit](CKey& k) { k.SetPressed(circuit, 1); });
    return 0;
}

int CKey::OnMouseUp(CCircuit* circuit, int, int) {
    SetPressed(circuit, 0);
    ForEachLinked<CKey>([circuit](CKey& k) { k.SetPressed(circuit, 0); });
    return 1;
}

// The offset may be null and belongs to the caller, so the shift is made on a local copy.
int CKey::PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* offset) {
    // Keys sit two units further right than levers.
    CPoint moved = offset ? *offset : CPoint(0, 0);
    moved.x += 2;
    return CToggle::PlaceBeside(side, anchor, owner, &moved);
}

// --- CLatchKey ---

CLatchKey::CLatchKey() : CToggle(HandlePictures(kLatchKeySet)) {}

CLatchKey::CLatchKey(int side, CPart* owner) : CToggle(HandlePictures(kLatchKeySet)) {
    // A fixed size, unlike the lever and the push key, which measure their picture frame.
    Resize(bounds, 16, 14);
    PlaceBeside(side, owner, nullptr, nullptr);
    SetOwner(owner);
}

void CLatchKey::Press(CCircuit* circuit) {
    // The pressed look of the present state; the owner hears of it on release.
    state = static_cast<uint16_t>(state + 2);
    Draw(DesignFlags(circuit));
}

// Relies on Press having added 2. From off the state runs 0, 2, 1 and the owner hears 1; from on
// it runs 1, 3, 0 and the owner hears 0.
void CLatchKey::Release(CCircuit* circuit) {
    state = state == 3 ? 0 : 1;
    Draw(DesignFlags(circuit));
    ReportToOwner(state);
}

int CLatchKey::GetHandleLayout(CHandleLayout& layout) {
    layout.entry[0] = {kLayoutLatchingKey, 3, 1};
    layout.entry[1] = {kLayoutLatchingKey, 0, 1};
    return 2;
}

// --- CSlider ---

CSlider::CSlider()
    : CSlider(HandlePictures(kSliderTrackSet), HandlePictures(kSliderKnobSet), static_cast<uint16_t>(kMiddle)) {}

// The base gets no picture, since a slider draws itself from separate track, knob and wiper sets.
// Members with other pictures pass or set their own, while the masks below still go to the plain
// slider's sets.
CSlider::CSlider(CVisual* track, CVisual* knob, uint16_t initialState)
    : CToggle(nullptr), track_(track), knob_(knob), wiper_(HandlePictures(kSliderWiperSet)) {
    state = initialState;
    // The plain slider's shared sets: their masks and nudge rows.
    if (CVisual* t = HandlePictures(kSliderTrackSet)) {
        t->SetOrientationMask(3);
        t->SetRotationKind(1);
    }
    if (CVisual* k = HandlePictures(kSliderKnobSet)) {
        k->SetOrientationMask(3);
        k->SetRotationKind(1);
    }
    if (wiper_) {
        wiper_->SetOrientationMask(15);
        wiper_->SetRotationKind(0);
    }
}

// The anchor only decides the place, the owner receives the reports; they may be different parts.
// The large form must be chosen before placing, because PlaceBeside picks the size from it.
CSlider::CSlider(int side, CPart* anchor, CPart* owner, const CPoint* offset, int large) : CSlider() {
    if (large) SetPictorial();
    PlaceBeside(side, anchor, nullptr, offset);
    SetOwner(owner);
}

// Unlike the lever's version this takes the large sets even when they are missing; the drawing
// methods then leave out that piece. From here on one position counts as six units of travel.
void CSlider::SetPictorial() {
    pictorial = 1;
    track_ = HandlePictures(kSliderLargeTrackSet);
    knob_ = HandlePictures(kSliderLargeKnobSet);
}

// The size is set first because the placing works from the bounds. Without an anchor the top-left
// corner stays where it was, apart from the small shift below.
int CSlider::PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* offset) {
    if (pictorial) Resize(bounds, 170, 38);
    else if (side == 0 || side == 2) Resize(bounds, 40, 15);
    else Resize(bounds, 15, 40);
    if (anchor) CPart::PlaceBeside(side, anchor, owner, offset);
    if (pictorial) Offset(CSize(-2, 0));
    else if (side == 0 || side == 2) Offset(CSize(1, 0));
    // Sides 0, 1, 2, 3 become orientations 3, 0, 1, 2, so a slider above or below its anchor lies
    // flat and one to the right or left stands upright.
    orientation = side == 0 ? 3 : side - 1;
    return side;
}

int CSlider::KnobTravel() const { return state * (pictorial ? 6 : 1); }

// A horizontal track counts from its right end, and the knob's left edge lies 15 units further
// left. With the right edge at 140, position 3 puts it at 122 and position 23 at 102.
CPoint CSlider::KnobPosition() const {
    const int p = KnobTravel();
    if (IsVerticalTrack()) return CPoint(bounds.left, bounds.top + p);
    return CPoint(bounds.right - p - 15, bounds.top);
}

void CSlider::DrawKnob(int mode) {
    if (!knob_) return;
    const CPoint at = KnobPosition();
    // The track piece lies across a horizontal track: the turned image.
    const int o = (mode == 2 && !IsVerticalTrack() && !pictorial) ? 1 : 0;
    knob_->BlitOriented(at.x, at.y, mode, 0, o);
}

// The track piece must be drawn before the state changes, since DrawKnob finds its place from the
// state. The position is in units of travel: in the large form 80 / 6 gives 13 and the owner hears
// 10. Values outside the track are clamped, so the owner hears 0 to 20.
void CSlider::SetPosition(CCircuit*, int position) {
    DrawKnob(2);
    int p = pictorial ? position / 6 : position;
    p = std::clamp(p, kLowest, kHighest);
    state = static_cast<uint16_t>(p);
    DrawKnob(1);
    ReportToOwner(state - kLowest);
}

void CSlider::SetGrabOffset(int offset) {
    grabOffset_ = offset;
    DrawKnob(1);
}

int CSlider::OnMouseDown(CCircuit* circuit, int x, int y) {
    if (!HandlesOperable(circuit)) return 0;
    const int p = KnobTravel();
    // The distance between mouse and knob travel, kept so that the knob does not jump to the
    // pointer. With the right edge at 140, state 13 and a press at x = 120, it is 120 + 13 - 140 =
    // -7.
    const int grab = IsVerticalTrack() ? y - bounds.top - p : x + p - bounds.right;
    SetGrabOffset(grab);
    ForEachLinked<CSlider>([grab](CSlider& s) { s.SetGrabOffset(grab); });
    return 0;
}

void CSlider::OnMouseDrag(CCircuit* circuit, int x, int y) {
    if (!HandlesOperable(circuit)) return;
    // The press formula solved for the travel: with the offset -7 and the right edge at 140, a
    // drag to x = 118 gives -7 + 140 - 118 = 15, two units further left than 13. It is measured
    // along the track, so linked sliders elsewhere can take the same number.
    const int position = IsVerticalTrack() ? y - grabOffset_ - bounds.top : grabOffset_ + bounds.right - x;
    SetPosition(circuit, position);
    ForEachLinked<CSlider>([circuit, position](CSlider& s) { s.SetPosition(circuit, position); });
}

// Only puts the resting knob back; the last drag has already reported the position.
int CSlider::OnMouseUp(CCircuit* circuit, int, int) {
    if (HandlesOperable(circuit)) {
        DrawKnob(0);
        ForEachLinked<CSlider>([](CSlider& s) { s.DrawKnob(0); });
    }
    return 10;
}

void CSlider::Draw(uint32_t drawFlags) {
    if (!((drawFlags & kHandlesOperable) || pictorial)) return;
    // The track goes down first, because the knob is drawn over it.
    if (track_) track_->BlitOriented(bounds.left, bounds.top, 0, 0, (!IsVerticalTrack() && !pictorial) ? 1 : 0);
    DrawKnob(0);
}

int CSlider::GetHandleLayout(CHandleLayout& layout) {
    // The fourth wish (side 2) finds no room in the record; no owner reads
    // past the first.
    layout.entry[0] = {kLayoutSlider, 3, 1};
    layout.entry[1] = {kLayoutSlider, 0, 1};
    layout.entry[2] = {kLayoutSlider, 1, 1};
    return 3;
}

// Draws the wiper arrow and the line that joins it to the fixed connection at the middle of the
// track. Without animation the wiper is shown at the middle whatever the state.
void CSlider::DrawHandle(uint32_t drawFlags) {
    if (pictorial) return;
    const int w = (drawFlags & kAnimation) ? state : kMiddle;
    const bool vertical = IsVerticalTrack();
    // The side of the owner: left of a track for side 1 (orientation 0),
    // right for side 3 (2), above for side 2 (1), below for side 0 (3).
    const int o = orientation & 3;
    // Turns a level into a coordinate along the track: on a vertical track with its top at 100,
    // level 13 lies at 120. A horizontal track runs from its right end.
    auto along = [&](int level) { return vertical ? bounds.top + 7 + level : bounds.right - 8 - level; };
    const int q = along(w);
    const int m = along(kMiddle);
    const bool nearCorner = (o == 0 || o == 3);  // sides 1 and 0: corner at q - 2
    const int start = q - (nearCorner ? 2 : 3);
    // Owner side and far side across the track.
    int ownerEdge = 0, farEdge = 0, outward = 0;
    if (vertical) {
        const bool ownerLeft = (o == 0);
        ownerEdge = ownerLeft ? bounds.left : bounds.right;
        farEdge = ownerLeft ? bounds.right : bounds.left;
        outward = ownerLeft ? 1 : -1;  // towards the far side
    } else {
        const bool ownerAbove = (o == 1);
        ownerEdge = ownerAbove ? bounds.top : bounds.bottom;
        farEdge = ownerAbove ? bounds.bottom : bounds.top;
        outward = ownerAbove ? 1 : -1;
    }
    // The lead runs 2 units beyond the far edge, the arrow reaches 6 beyond the owner's edge. For
    // a track from x = 100 to 115 with the owner on the left, these are 117 and 94.
    const int lead = farEdge + outward * 2;
    const int arrowOuter = ownerEdge - outward * 6;
    if (wiper_) {
        // The picture is placed by its top-left corner, so it starts 6 units before the edge when
        // the owner is left or above, and at the edge itself otherwise.
        const int a = outward > 0 ? ownerEdge - 6 : ownerEdge;
        if (vertical) wiper_->BlitOriented(a, start, 0, 0, orientation);
        else wiper_->BlitOriented(start, a, 0, 0, orientation);
    }
    // With animation the line stops at the far edge and leaves the track picture uncovered;
    // otherwise it crosses the track to the arrow.
    const int acrossTo = (drawFlags & kAnimation) ? farEdge : arrowOuter;
    // Takes points as across and along, and swaps them for a horizontal track, so the lines below
    // serve both directions.
    auto line = [&](int a1, int b1, int a2, int b2) {
        if (vertical) DrawBlackLine(a1, b1, a2, b2);
        else DrawBlackLine(b1, a1, b2, a2);
    };
    line(lead, q, acrossTo, q);
    // Joins the wiper's level to the middle along the lead; at the middle itself this would have
    // no length.
    if (w != kMiddle) line(lead, q, lead, m);
    line(lead, m, lead + outward * 2, m);
}

// Clears what DrawHandle puts outside the bounds: 6 units on the owner's side and 3 on the far
// side, each strip one unit longer at both ends. The inside of the bounds is not touched, so a
// change to the reach of those lines needs the same change here.
void CSlider::EraseTrack() {
    if (pictorial) return;
    const int o = orientation & 3;
    if (IsVerticalTrack()) {
        const bool ownerLeft = (o == 0);
        const int top = bounds.top - 1, bottom = bounds.bottom + 1;
        const CRect ownerStrip = ownerLeft ? CRect(bounds.left - 6, top, bounds.left, bottom)
                                           : CRect(bounds.right, top, bounds.right + 6, bottom);
        const CRect farStrip = ownerLeft ? CRect(bounds.right, top, bounds.right + 3, bottom)
                                         : CRect(bounds.left - 3, top, bounds.left, bottom);
        EraseRect(ownerStrip);
        EraseRect(farStrip);
    } else {
        const bool ownerAbove = (o == 1);
        const int left = bounds.left - 1, right = bounds.right + 1;
        const CRect ownerStrip = ownerAbove ? CRect(left, bounds.top - 6, right, bounds.top)
                                            : CRect(left, bounds.bottom, right, bounds.bottom + 6);
        const CRect farStrip = ownerAbove ? CRect(left, bounds.bottom, right, bounds.bottom + 3)
                                          : CRect(left, bounds.top - 3, right, bounds.top);
        EraseRect(ownerStrip);
        EraseRect(farStrip);
    }
}

// --- CLamp ---

CLamp::CLamp() : CSlider() { SetKnobVisual(HandlePictures(kLampKnobSet)); }

CLamp::CLamp(int x, int y, CPart* owner) : CLamp() {
    state = kHighest;
    bounds = CRect(x, y, x + 26, y + 40);
    SetOwner(owner);
}

// --- CMercury ---

CMercury::CMercury() : CSlider() {
    // Level 16 stands for 314 - 16 = 298 K. The constructor does not report it; the owner first
    // hears a value from SetLevel.
    state = 16;
    SetTrackVisual(HandlePictures(kMercuryTrackSet));
    SetKnobVisual(HandlePictures(kMercuryKnobSet));
}

CMercury::CMercury(int x, int y, CPart* owner) : CMercury() {
    bounds = CRect(x, y, x + 40, y + 88);
    SetOwner(owner);
}

// The old knob is covered while the state still gives its place. Draw then repaints the track,
// thread and resting knob, so the grabbed knob has to come last to stay visible.
void CMercury::SetLevel(CCircuit* circuit, int level) {
    DrawKnob(2);
    state = static_cast<uint16_t>(std::clamp(level, kMercuryLowest, kMercuryHighest));
    Draw(DesignFlags(circuit));
    DrawKnob(1);
    ReportToOwner(kMercuryKelvinAtTop - state);
}

// Replaces the slider's drag so that the range 1 to 61 applies instead of 3 to 23. With the top at
// 100 and level 16, a press at y = 120 gives a grab offset of 4; a drag to y = 110 then gives
// level 6, or 308 K.
void CMercury::OnMouseDrag(CCircuit* circuit, int, int y) {
    if (!HandlesOperable(circuit)) return;
    const int level = std::clamp(y - GetGrabOffset() - bounds.top, kMercuryLowest, kMercuryHighest);
    SetLevel(circuit, level);
    ForEachLinked<CMercury>([circuit, level](CMercury& m) { m.SetLevel(circuit, level); });
}

// The thread is drawn over the track picture, so it follows the base drawing. It starts 7 units
// below the level and ends at 69: at the lowest level, 61, it runs from 68 to 69.
void CMercury::Draw(uint32_t drawFlags) {
    CSlider::Draw(drawFlags);
    // The mercury thread from the column's top down to the bulb.
    if (drawFlags & kHandlesOperable)
        DrawBlackLine(bounds.left + 18, bounds.top + state + 7, bounds.left + 18, bounds.top + 69);
}

// --- CWaterLevel ---

CWaterLevel::CWaterLevel() : CSlider() {
    state = 6;
    SetTrackVisual(HandlePictures(kWaterTankSet));
    SetKnobVisual(HandlePictures(kWaterKnobSet));
}

CWaterLevel::CWaterLevel(int x, int y, CPart* owner) : CWaterLevel() {
    bounds = CRect(x - 14, y + 2, x + 32, y + 32);
    SetOwner(owner);
}

// The surface moves over ten levels, but the owner hears only 7 down to 1: level 0 gives 7, level
// 6 gives 1, and levels 7 to 9 also give 1.
void CWaterLevel::SetLevel(CCircuit* circuit, int level) {
    DrawKnob(2);
    state = static_cast<uint16_t>(std::clamp(level, 0, kWaterHighest));
    Draw(DesignFlags(circuit));
    DrawKnob(1);
    ReportToOwner(7 - std::min<int>(state, 6));
}

void CWaterLevel::OnMouseDrag(CCircuit* circuit, int, int y) {
    if (!HandlesOperable(circuit)) return;
    const int level = std::clamp(y - (GetGrabOffset() + bounds.top), 0, kWaterHighest);
    SetLevel(circuit, level);
    ForEachLinked<CWaterLevel>([circuit, level](CWaterLevel& w) { w.SetLevel(circuit, level); });
}

// Replaces the slider's drawing entirely, so the pictorial flag has no effect here. The tank's
// images run opposite to the state: level 0 uses image 9 and level 9 uses image 0.
void CWaterLevel::Draw(uint32_t drawFlags) {
    if (!(drawFlags & kHandlesOperable)) return;
    if (CVisual* tank = GetTrackVisual()) tank->BlitOriented(bounds.left + 14, bounds.top + 2, kWaterHighest - state, 0, 0);
    DrawKnob(0);
}
