/*
 * Draws a dotted box on the design and acts on the parts that lie within its bounds. The lock
 * state in `unlocked` steers it: an unlocked box is hit on its resize frame alone, while a locked
 * one is hit as a whole area, selects the parts inside on a press and marks them with
 * kPartInLockedGroupBox. Membership is not stored; ForEachPartInside works it out from the bounds
 * at each call, so the marks are made again after a drop. A control handle pressed in a locked box
 * is kept in `pressedHandle_`, and the drag and release that follow go to it.
 */
#include "text/group_box.h"

#include "core/circuit.h"
#include "core/context.h"
#include "core/part_archive.h"
#include "core/part_geometry.h"
#include "core/part_resize.h"
#include "graphics/primitives.h"
#include "platform/services.h"
#include "core/design_services.h"

IMPLEMENT_SERIAL(CGroupBox, CTextLabel, 1)

namespace {
// Files before this word stored no option word: the marks of the parts in
// locked boxes are made again after loading.
constexpr uint16_t kOptionWordVersion = 400;
// Filter bits of a hit test that a locked box answers to.
constexpr uint32_t kHitFilterFrameOnly = 0x100;
constexpr uint32_t kHitFilterHandles = 0x40;
constexpr uint32_t kHitFilterBoxes = 0x20;
constexpr int kDottedStyle = 2;

bool GroupBoxLocked(CPart* part) {
    auto* box = dynamic_cast<CGroupBox*>(part);
    return box && box->IsLocked();
}

// The part the design finds at the point, the box and its frame left out,
// with a filter that admits every class; the process-wide filter is put
// back afterwards.
CPart* HitTestAllClasses(CCircuit* circuit, CPoint point, CPart* box) {
    CCircuit* design = RealDesign(circuit);
    if (!design) return nullptr;
    CPartHitTest& filter = Ctx().hitTest;
    // The filter is shared by the whole process and may be in use by the test that led here, so a
    // copy is kept and written back before returning.
    const CPartHitTest saved = filter;
    filter = CPartHitTest{};
    filter.classMask = 1;
    CPart* hit = nullptr;
    CPartIterator it(design);
    while (!hit)
        if (CPart* p = it.Next()) {
            if (p != box) hit = p->HitTestExcluding(point, box);
        } else {
            break;
        }
    // The result has to be taken while this search's filter is still in place, before the saved
    // one is written back.
    hit = filter.TakeResult(hit);
    filter = saved;
    return hit;
}
}  // namespace

CGroupBox::CGroupBox() {
    bounds = CRect(-4, -4, 20, 20);
    propertyPageId = kGroupBoxPropertyPage;
    // Whether a box is locked is answered for the part base (a part marked
    // as lying in a locked box finds its box).
    GetPartKindHooks().groupBoxLocked = &GroupBoxLocked;
}

CGroupBox::~CGroupBox() { SetPressedHandle(nullptr); }

void CGroupBox::SetPressedHandle(CPart* handle) {
    // Setting the same handle again must leave its reference count alone; otherwise the release
    // below could drop the reference that is still needed.
    if (handle == pressedHandle_) return;
    ReleaseReference(pressedHandle_);
    pressedHandle_ = handle;
    HoldReference(handle);
}

void CGroupBox::ForgetPart(CPart* gone) {
    // Let go of the handle before the base class forgets the part, so that no later drag or
    // release is sent to a part that is gone.
    if (gone == pressedHandle_) SetPressedHandle(nullptr);
    CTextLabel::ForgetPart(gone);
}

template <class Fn>
void CGroupBox::ForEachPartInside(Fn&& fn) {
    CCircuit* design = RealDesign(circuit);
    if (!design) return;
    CPartIterator it(design);
    while (CPart* p = it.Next())
        if (p != this && p->IsInRect(bounds, 0)) fn(p);
}

void CGroupBox::MarkPartsInside(bool locked) {
    ForEachPartInside([locked](CPart* p) {
        // Only this one bit is set or cleared; the other option bits of the part stay as they are.
        if (locked) p->options |= kPartInLockedGroupBox;
        else p->options &= static_cast<uint16_t>(~kPartInLockedGroupBox);
    });
}

bool CGroupBox::IsMovableUnlocked() { return CanMove(circuit) && unlocked; }

void CGroupBox::SetLocked(bool lock) {
    unlocked = lock ? 0 : 1;
    MarkPartsInside(lock);
}

bool CGroupBox::IsLocked() { return !unlocked; }

// --- Stored form ---

void CGroupBox::Serialize(CArchive& ar) {
    CTextLabel::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<uint16_t>(unlocked ? 1 : 0);
        // The reader below takes the lock word and then the design reference, so the two must keep
        // this order after the base class's data.
        ar.WriteObject(DesignAsPart(circuit));
        return;
    }
    uint16_t flag = 0;
    ar >> flag;
    unlocked = flag != 0;
    // The present `circuit` is kept when the stored reference does not lead to a design.
    if (CCircuit* design = DesignFromPart(ReadPartReferenceOfClass(ar, "CCircuit")))
        circuit = design;
}

void CGroupBox::AfterLoad(CCircuit* design, int pass) {
    // The frame belongs to the box; the text's rescale does not apply to a
    // box, which has no text.
    EnsureResizeFrame();
    if (CPartResize* frame = GetResizeFrame()) frame->SetOwner(this);
    CPartCircuit::AfterLoad(design, pass);
    // The lock state itself stays as loaded: with `unlocked` 0 this calls SetLocked(true), which
    // writes 0 again. The call is made for its other effect, setting or clearing the marks on the
    // parts inside.
    if (pass == 0 && Ctx().fileVersion < kOptionWordVersion) SetLocked(!unlocked);
}

// --- Mouse ---

int CGroupBox::OnMouseDown(CCircuit* design, int x, int y) {
    SetPressedHandle(nullptr);
    CPartResize* frame = GetResizeFrame();
    // Unlocked, the frame sees the press first; the ordinary part handling follows only when there
    // is no frame or the press did not make it ready to resize.
    if (unlocked) {
        if (frame) frame->OnMouseDown(design, x, y);
        if (!frame || !frame->CanResizeNow()) CPartCircuit::OnMouseDown(design, x, y);
        return 0;
    }
    CPart* hit = HitTestAllClasses(design, CPoint(x, y), this);
    // A handle gets the press only while the box is not selected; once it is selected, the press
    // goes on to moving the group.
    if (hit && hit->IsControlHandle() && !IsSelected()) {
        SetPressedHandle(hit);
        hit->OnMouseDown(design, x, y);
        return 0;
    }
    if (!CanMove(design)) return 1;
    const uint32_t flags = DesignFlags(design);
    // The parts inside are selected before the base class handles the press, so that they are
    // already in the selection when a move starts from it.
    ForEachPartInside([flags](CPart* p) { p->Select(flags); });
    CPartCircuit::OnMouseDown(design, x, y);
    return 1;
}

void CGroupBox::OnMouseDrag(CCircuit* design, int x, int y) {
    if (pressedHandle_) pressedHandle_->OnMouseDrag(design, x, y);
    else if (CPartResize* frame = GetResizeFrame()) frame->OnMouseDrag(design, x, y);
}

int CGroupBox::OnMouseUp(CCircuit* design, int x, int y) {
    if (pressedHandle_) return pressedHandle_->OnMouseUp(design, x, y);
    return CTextLabel::OnMouseUp(design, x, y);
}

bool CGroupBox::SelectsOnClick() { return true; }

bool CGroupBox::CanDropHere(CCircuit* design) { return unlocked ? true : CTextLabel::CanDropHere(design); }

void CGroupBox::Drop(CCircuit* design) {
    // The box may have come down over other parts, so the parts now inside are marked to match the
    // lock state.
    MarkPartsInside(!unlocked);
    CTextLabel::Drop(design);
}

void CGroupBox::OnEditSuspendToggled() {
    if (CPartResize* frame = GetResizeFrame()) frame->OnEditSuspendToggled();
}

bool CGroupBox::IsGroupBox() { return true; }

int CGroupBox::ShowContainedParts(CCircuit* design) {
    // The marks are cleared whether or not the box is locked, but the parts are selected only for
    // a box that is both selected and unlocked. ApplyContainedVisibility puts the marks back from
    // the lock state.
    const bool select = IsSelected() && unlocked;
    const uint32_t flags = DesignFlags(design);
    ForEachPartInside([&](CPart* p) {
        p->options &= static_cast<uint16_t>(~kPartInLockedGroupBox);
        if (select) p->Select(flags);
    });
    return 0;
}

int CGroupBox::ApplyContainedVisibility(int) {
    MarkPartsInside(!unlocked);
    return 1;
}

bool CGroupBox::IsResizable() { return unlocked != 0; }

bool CGroupBox::ContainsPoint(CPoint point) {
    // While the box is asking the design what lies at the point, it answers no itself, so the
    // question cannot come round to it again.
    if (askingDesign_) return false;
    CPartResize* frame = GetResizeFrame();
    const uint32_t filter = Ctx().hitTest.classMask;
    if (unlocked || (filter & kHitFilterFrameOnly)) return frame && frame->ContainsPoint(point);
    // This bit is tested before kHitFilterBoxes, so a filter of 0x60 looks for a handle first and
    // can still hit the box, while 0x20 without 0x40 gives no hit.
    if (filter & kHitFilterHandles) {
        askingDesign_ = true;
        CPart* hit = HitTestAllClasses(circuit, point, this);
        askingDesign_ = false;
        if (hit && hit->IsControlHandle() && hit->bounds.Intersects(bounds)) return false;
    } else if (filter & kHitFilterBoxes) {
        return false;
    }
    return CTextLabel::ContainsPoint(point);
}

bool CGroupBox::IntersectsRect(int left, int top, int right, int bottom) {
    // An unlocked box takes no part in rectangle, overlap and wire tests, so it does not get in
    // the way of the parts it surrounds.
    return !unlocked && CTextLabel::IntersectsRect(left, top, right, bottom);
}

bool CGroupBox::Overlaps(CPart* other) { return !unlocked && CTextLabel::Overlaps(other); }

bool CGroupBox::TouchesWire(CPart* wire, CCircuit* design, CPart* block) {
    return !unlocked && CTextLabel::TouchesWire(wire, design, block);
}

uint32_t CGroupBox::GetHitClass() { return 0x60; }

// --- Drawing and the property page ---

void CGroupBox::Draw(uint32_t drawFlags) {
    // The right and bottom bounds lie just outside the box, hence the -1: the starting bounds of
    // -4 to 20 are drawn from -4 to 19.
    const CPoint a(bounds.left, bounds.top), b(bounds.right - 1, bounds.bottom - 1);
    // The solid white outline goes first, so that the gaps of the dotted black one show white on
    // whatever lies below.
    DrawRectOutline(a, b, kWhite, kSolidOutline, 1, kSameColour);
    DrawRectOutline(a, b, kBlack, kDottedStyle, 1, kSameColour);
    if (CPartResize* frame = GetResizeFrame()) frame->Draw(drawFlags);
}

void CGroupBox::InitPropertyPage(PropertyPageHost* page) {
    if (page) ReplaceOrderButtons(*page);
}

void CGroupBox::DoPropertyExchange(PropertyExchange& dx) {
    if (dx.HasControl(kIdGroupBoxLocked)) {
        bool locked = IsLocked();
        dx.ExchangeCheck(kIdGroupBoxLocked, locked);
        // The lock is applied only when the page's values go into the part, since SetLocked also
        // rewrites the marks of the parts inside.
        if (dx.IsSaving()) {
            SetLocked(locked);
            InvalidateDesignView(circuit);
        }
    }
    CTextLabel::DoPropertyExchange(dx);
}
