/*
 * Lets the user change what a sensor block measures while the design runs. A slider clamps the
 * requested position into its state, and the virtual functions of the concrete class turn that
 * state into a scene frame and a value for the owner. The lever-built handles keep a state that
 * picks their picture frame, and the momentary, latching and flipping kinds differ in when press
 * and release change and report it. Constructors that take an owner delegate to the default
 * constructor first, then set the position and attach the owner.
 */
#include "components/electronic/environment_handles.h"

#include <algorithm>

#include "core/circuit.h"
#include "core/context.h"
#include "graphics/primitives.h"
#include "graphics/visual/visual.h"

IMPLEMENT_SERIAL(CThermometer, CSlider, 3)
IMPLEMENT_SERIAL(CSun, CSlider, 4)
IMPLEMENT_SERIAL(CNoiseLevel, CSlider, 4)
// Stored designs know the foot and the coin as sliders.
IMPLEMENT_SERIAL(CFootHeight, CSlider, 4)
IMPLEMENT_SERIAL(CCoinHeight, CSlider, 4)
IMPLEMENT_SERIAL(CPushSwitch, CToggle, 2)
IMPLEMENT_SERIAL(CLatch, CToggle, 2)
IMPLEMENT_SERIAL(CWindow, CToggle, 2)
IMPLEMENT_SERIAL(CPinball, CToggle, 2)
IMPLEMENT_SERIAL(CRain, CToggle, 2)

namespace {

// Latching keys and the latching scenes: beside the owner on its left, or
// above it.
int LatchingLayout(CHandleLayout& layout) {
    layout.entry[0] = {kLayoutLatchingKey, 3, 1};
    layout.entry[1] = {kLayoutLatchingKey, 0, 1};
    return 2;
}

}  // namespace

// --- Scene sliders ---

CEnvironmentSlider::CEnvironmentSlider(int sceneSet, int knobSet, uint16_t initialState)
    : CSlider(HandlePictures(sceneSet), HandlePictures(knobSet), initialState) {}

void CEnvironmentSlider::SetPosition(CCircuit* circuit, int position) {
    // Runs before the state changes, so this call still sees the old position.
    DrawKnob(2);
    // Without the clamp a negative position would wrap to a large unsigned state. For a
    // thermometer, -3 becomes 0 and 60 becomes 50, and the owner then hears 273, the value of the
    // clamped state.
    state = static_cast<uint16_t>(std::clamp(position, 0, HighestPosition()));
    Draw(DesignFlags(circuit));
    DrawKnob(1);
    ReportToOwner(ValueAt(state));
}

void CEnvironmentSlider::Draw(uint32_t drawFlags) {
    if (!drawFlags) return;
    if (CVisual* scene = GetTrackVisual()) {
        const CPoint at = SceneOrigin();
        scene->BlitOriented(at.x, at.y, SceneFrame(state), 0, 0);
    }
    // The knob comes after the scene, which would otherwise be painted over it.
    DrawKnob((drawFlags & kHandlesOperable) ? 0 : 2);
}

CThermometer::CThermometer() : CEnvironmentSlider(kThermometerSceneSet, kThermometerKnobSet, kInitial) {}

CThermometer::CThermometer(int x, int y, CPart* owner) : CThermometer() {
    // With x = 100 and y = 40 the bounds are (50, 42) to (100, 110), and SceneOrigin gives (70,
    // 44).
    bounds = CRect(x - 50, y + 2, x, y + 70);
    SetOwner(owner);
}

CSun::CSun() : CEnvironmentSlider(kSunSceneSet, kSunKnobSet, kInitial) {}

CSun::CSun(int x, int y, CPart* owner) : CSun() {
    bounds = CRect(x - 24, y + 2, x + 64, y + 70);
    SetOwner(owner);
}

CNoiseLevel::CNoiseLevel() : CEnvironmentSlider(kNoiseSceneSet, kNoiseKnobSet, kInitial) {}

CNoiseLevel::CNoiseLevel(int x, int y, CPart* owner) : CNoiseLevel() {
    bounds = CRect(x - 16, y + 2, x + 64, y + 75);
    SetOwner(owner);
}

// --- Lever-built handles ---

CEnvironmentToggle::CEnvironmentToggle(int setId) : CToggle(HandlePictures(setId)) {
    if (CVisual* v = GetVisual()) {
        const CSize s = v->GetFrameSize(0);
        bounds = CRect(0, 0, s.cx, s.cy);
    }
}

void CEnvironmentToggle::PlaceFor(int side, CPart* owner) {
    // Virtual, and called from the constructor bodies of the concrete classes, where the override
    // in CMomentaryEnvironment is already in force. Called from the constructor of
    // CEnvironmentToggle it would miss that override.
    PlaceBeside(side, owner, nullptr, nullptr);
    SetOwner(owner);
}

CEnvironmentToggle* CEnvironmentToggle::NewLooseCopy() const {
    CObject* made = GetRuntimeClass()->CreateObject();
    // The object comes from the runtime class, so this handle's state and owner are not carried
    // over. An object of another type is deleted and null returned; otherwise the caller receives
    // the new handle.
    auto* copy = dynamic_cast<CEnvironmentToggle*>(made);
    if (!copy) delete made;
    return copy;
}

void CEnvironmentToggle::Draw(uint32_t drawFlags) {
    CVisual* v = GetVisual();
    if (!drawFlags || !v) return;
    const int frame = (drawFlags & kHandlesOperable) ? state : 0;
    v->DrawOriented(bounds.left, bounds.top, frame, 0, SRCCOPY);
}

void CMomentaryEnvironment::Press(CCircuit* circuit) {
    state = 1;
    Draw(DesignFlags(circuit));
    ReportToOwner(1);
}

void CMomentaryEnvironment::Release(CCircuit* circuit) {
    state = 0;
    Draw(DesignFlags(circuit));
    ReportToOwner(0);
}

int CMomentaryEnvironment::PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* offset) {
    // Works on a copy, so the caller's offset stays as it was: null gives (2, 0), and (5, 1) gives
    // (7, 1).
    CPoint moved = offset ? *offset : CPoint(0, 0);
    moved.x += 2;
    return CToggle::PlaceBeside(side, anchor, owner, &moved);
}

CFootHeight::CFootHeight() : CMomentaryEnvironment(kFootHeightSet) {}
CFootHeight::CFootHeight(int side, CPart* owner) : CFootHeight() { PlaceFor(side, owner); }
CCoinHeight::CCoinHeight() : CMomentaryEnvironment(kCoinHeightSet) {}
CCoinHeight::CCoinHeight(int side, CPart* owner) : CCoinHeight() { PlaceFor(side, owner); }
CPushSwitch::CPushSwitch() : CMomentaryEnvironment(kPushSwitchSet) {}
CPushSwitch::CPushSwitch(int side, CPart* owner) : CPushSwitch() { PlaceFor(side, owner); }

CLatch::CLatch() : CEnvironmentToggle(kLatchSet) { bounds = CRect(0, 0, 64, 64); }
CLatch::CLatch(int side, CPart* owner) : CLatch() { PlaceFor(side, owner); }

// Nothing is reported here: the owner learns the new state on release.
void CLatch::Press(CCircuit* circuit) {
    state = state ? 0 : 1;
    Draw(DesignFlags(circuit));
}

void CLatch::Release(CCircuit* circuit) {
    Draw(DesignFlags(circuit));
    ReportToOwner(state);
}

int CLatch::GetHandleLayout(CHandleLayout& layout) { return LatchingLayout(layout); }

// Starting from state 1, press sets 0 but sends 1, and release then sends 0. The owner thus hears
// 1 on press in either direction.
void CFlipEnvironment::Press(CCircuit* circuit) {
    state = state ? 0 : 1;
    Draw(DesignFlags(circuit));
    ReportToOwner(1);
}

void CFlipEnvironment::Release(CCircuit* circuit) {
    Draw(DesignFlags(circuit));
    ReportToOwner(state);
}

int CFlipEnvironment::GetHandleLayout(CHandleLayout& layout) { return LatchingLayout(layout); }

CWindow::CWindow() : CFlipEnvironment(kWindowSet) {}
CWindow::CWindow(int side, CPart* owner) : CWindow() { PlaceFor(side, owner); }
CPinball::CPinball() : CFlipEnvironment(kPinballSet) {}
CPinball::CPinball(int side, CPart* owner) : CPinball() { PlaceFor(side, owner); }
CRain::CRain() : CFlipEnvironment(kRainSet) {}
CRain::CRain(int side, CPart* owner) : CRain() { PlaceFor(side, owner); }
