/*
 * Builds the push keys of the flowchart parts and places them beside their owners. The default
 * constructors set the picture, and for the submit key the disabled state; the constructors with
 * an owner run them first, because PlaceKey takes the key's size from that picture. The submit key
 * alone changes the mouse handling, passing presses to CKey while it is enabled.
 */
#include "programming/flowchart/flow_keys.h"

#include "core/context.h"
#include "graphics/visual/picture_library.h"
#include "graphics/visual/visual.h"
#include "programming/flowchart/flow_viewers.h"

IMPLEMENT_SERIAL(CFlowStartButton, CKey, 2)
IMPLEMENT_SERIAL(CFlowRecordButton, CKey, 2)
IMPLEMENT_SERIAL(CFlowSubmitButton, CKey, 2)
IMPLEMENT_SERIAL(CFlowMoreArrow, CKey, 2)

namespace {

// A missing picture set gives an empty size, so the key can still be built.
CSize KeySize(CVisual* v) { return v ? v->GetFrameSize(0) : CSize(0, 0); }

// A key of that picture set at (0, 0, width, height), placed beside the
// owner with the offset and reporting to it.
template <class K>
void PlaceKey(K& key, int side, CPart* owner, CPoint offset) {
    // The bounds need their size before PlaceBeside uses the key. Without an owner the key stays
    // at (0, 0).
    const CSize s = KeySize(key.GetVisual());
    key.bounds = CRect(0, 0, s.cx, s.cy);
    if (owner) key.CPart::PlaceBeside(side, owner, nullptr, &offset);
    key.SetOwner(owner);
}

}  // namespace

CVisual* FlowPictures(int setId) { return CPictureLibrary::Instance().FindSet(setId); }

CFlowStartButton::CFlowStartButton() { SetVisual(FlowPictures(kFlowStartButtonSet)); }

CFlowStartButton::CFlowStartButton(CPart* owner) : CFlowStartButton() { PlaceKey(*this, 3, owner, CPoint(-10, -2)); }

CFlowRecordButton::CFlowRecordButton() { SetVisual(FlowPictures(kFlowRecordButtonSet)); }

CFlowRecordButton::CFlowRecordButton(CPart* owner, int pictorialLook) : CFlowRecordButton() {
    pictorial = pictorialLook;
    // A key 20 wide is moved by -20 - 10 = -30, which leaves room for a key between it and the
    // owner.
    PlaceKey(*this, 3, owner, CPoint(-KeySize(GetVisual()).cx - 10, -2));
}

CFlowSubmitButton::CFlowSubmitButton() {
    SetVisual(FlowPictures(kFlowSubmitButtonSet));
    state = kFlowKeyDisabled;
}

CFlowSubmitButton::CFlowSubmitButton(int side, CPart* owner) : CFlowSubmitButton() {
    PlaceKey(*this, side, owner, CPoint(0, 0));
}

void CFlowSubmitButton::SetEnabled(int flag, uint32_t drawFlags) {
    const uint16_t next = flag ? kFlowKeyUp : kFlowKeyDisabled;
    if (next == state) return;
    state = next;
    Draw(drawFlags);
}

int CFlowSubmitButton::OnMouseDown(CCircuit* circuit, int x, int y) {
    if (state != kFlowKeyDisabled) CKey::OnMouseDown(circuit, x, y);
    return 0;
}

int CFlowSubmitButton::OnMouseUp(CCircuit* circuit, int x, int y) {
    if (state != kFlowKeyDisabled) CKey::OnMouseUp(circuit, x, y);
    return 1;
}

const CRuntimeClass* CFlowSubmitButton::GetOwnerClass() const { return RUNTIME_CLASS(CInputBox); }

CFlowMoreArrow::CFlowMoreArrow() { SetVisual(FlowPictures(kFlowMoreArrowSet)); }

CFlowMoreArrow::CFlowMoreArrow(CPart* owner) : CFlowMoreArrow() {
    const int ownerHeight = owner ? owner->bounds.Height() : 0;
    // Centres by half the difference in height: an owner 40 high and a key 16 high give an offset
    // of 12. Without an owner the offset goes unused.
    PlaceKey(*this, 1, owner, CPoint(0, (ownerHeight - KeySize(GetVisual()).cy) / 2));
}

// The key keeps its own picture in either look.
void CFlowStartButton::SetPictorial() { pictorial = 1; }
void CFlowRecordButton::SetPictorial() { pictorial = 1; }
void CFlowSubmitButton::SetPictorial() { pictorial = 1; }
void CFlowMoreArrow::SetPictorial() { pictorial = 1; }
