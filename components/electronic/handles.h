// Handles: the small parts through which a user operates the parts of a
// running design (levers, push keys, latching keys, sliders, the lamp
// slider of light-dependent parts, the mercury column of a thermistor, the
// water level of a float switch).
//
// A handle is a part, not a component: it has no terminals. It is a child
// of the part it operates (its owner), keeps one 16-bit state, draws itself
// from its own picture sets and reports every change of its state to the
// owner through the owner's SetControlState. Every mouse operation it
// answers is applied in the same way to the handles in its link list (the
// handle of a control-block panel copy and the handle it copies), so that
// operating either moves both; each reports to its own owner.
//
// The class records of CMercury and CWaterLevel name CToggle as their base,
// as stored designs expect, although both are built on CSlider: they are
// not CSlider to IsKindOf.
#pragma once

#include <cstdint>

#include "core/part.h"

class CVisual;

// Picture sets of the handles (resources/pictures/manifest.txt).
enum HandlePictureSet : int {
    kToggleSet = 230,
    kTogglePictorialSet = 231,
    kKeySet = 232,
    kKeyPictorialSet = 233,
    kLatchKeySet = 234,
    kSliderTrackSet = 240,
    kSliderKnobSet = 241,
    kSliderWiperSet = 242,
    kSliderLargeTrackSet = 243,
    kSliderLargeKnobSet = 244,
    kLampKnobSet = 245,
    kMercuryTrackSet = 246,
    kMercuryKnobSet = 247,
    kWaterTankSet = 248,
    kWaterKnobSet = 249,
};

// Kinds a handle answers in the first entry of GetHandleLayout.
enum HandleLayoutKind : int {
    kLayoutValueLabel = 1,
    kLayoutLeverOrKey = 2,
    kLayoutSlider = 3,
    kLayoutLatchingKey = 4,
    kLayoutOther = 5,
};

// The two-state lever: state 0 off, 1 on; it changes on release.
class CToggle : public CPart {
public:
    DECLARE_SERIAL(CToggle)

    CToggle();
    // Beside the owner on a side (0 above, 1 right, 2 below, 3 left), the
    // size of one frame (of the pictorial form when pictorial).
    CToggle(int side, CPart* owner, int pictorial);
    ~CToggle() override;

    // --- What the family adds, in slot order. ---
    virtual void Press(CCircuit* circuit);
    virtual void Release(CCircuit* circuit);

    // --- Part operations. ---
    void Serialize(CArchive& ar) override;
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    bool IsControlHandle() override;
    CPart* GetControlledPart() override;
    bool IsPictorial() override;
    void SetPictorial() override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void Draw(uint32_t drawFlags) override;
    CPart* GetPropertyPageOwner() override;
    int GetHandleLayout(CHandleLayout& layout) override;

    // --- Not virtual. ---
    CPart* GetOwner() const { return owner_; }
    void SetOwner(CPart* owner);
    CVisual* GetVisual() const { return visual_; }
    // Tells the owner (when there is one) the value.
    void ReportToOwner(int value);

    uint16_t state = 0;
    int32_t pictorial = 0;

protected:
    // For members that make their own rectangle: the picture sets only
    // (the pictorial set by id, 0 when the member has none).
    explicit CToggle(CVisual* visual, int pictorialSetId = 0);
    void SetVisual(CVisual* visual) { visual_ = visual; }
    void ForgetPart(CPart* gone) override;
    // The handles linked to this one that are of the class T.
    template <class T, class F>
    void ForEachLinked(F&& f);
    // The class an owner read from a file must be of: a component, unless
    // the handle serves another kind of part.
    virtual const CRuntimeClass* GetOwnerClass() const;

private:
    CVisual* visual_ = nullptr;  // shared, not owned
    int pictorialSetId_ = 0;     // the set of the pictorial form
    CPart* owner_ = nullptr;     // not owned (the owner owns the handle)
};

// The momentary push key: 1 while held down, 0 when released.
class CKey : public CToggle {
public:
    DECLARE_SERIAL(CKey)

    CKey();
    CKey(int side, CPart* owner, int pictorial);

    // --- What the key adds. ---
    virtual void SetPressed(CCircuit* circuit, int pressed);

    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    int PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* offset) override;
};

// The latching key: 0 off, 1 on; 2 and 3 are the pressed looks of 0 and 1.
class CLatchKey : public CToggle {
public:
    DECLARE_SERIAL(CLatchKey)

    CLatchKey();
    CLatchKey(int side, CPart* owner);

    void Press(CCircuit* circuit) override;
    void Release(CCircuit* circuit) override;
    int GetHandleLayout(CHandleLayout& layout) override;
};

// The linear slider: knob position 3 (top or right end) to 23; the owner
// hears position - 3. Orientations 0 and 2 are a vertical track, 1 and 3 a
// horizontal one. The large form (pictorial owners) is 170 x 38 and moves
// six units per position.
class CSlider : public CToggle {
public:
    DECLARE_SERIAL(CSlider)

    static constexpr int kLowest = 3;
    static constexpr int kHighest = 23;
    static constexpr int kMiddle = 13;

    CSlider();
    // Placed beside the anchor on a side, moved by the offset (none when
    // null); with `large` the large form is used.
    CSlider(int side, CPart* anchor, CPart* owner, const CPoint* offset, int large);

    // --- What the slider adds, in slot order. ---
    virtual void DrawHandle(uint32_t drawFlags);
    virtual void EraseTrack();
    virtual void SetPosition(CCircuit* circuit, int position);
    virtual void SetGrabOffset(int offset);

    // --- Part operations. ---
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    void OnMouseDrag(CCircuit* circuit, int x, int y) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    void SetPictorial() override;
    void Draw(uint32_t drawFlags) override;
    int GetHandleLayout(CHandleLayout& layout) override;
    int PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* offset) override;

    // --- Not virtual. ---
    bool IsVerticalTrack() const { return IsUpright(); }
    // Along the track from its top (vertical) or right end (horizontal):
    // the state, six times that in the large form.
    int KnobTravel() const;
    CPoint KnobPosition() const;
    // Mode 0 the resting knob, 1 the grabbed knob, 2 the piece of track
    // that takes its place when it moves away.
    void DrawKnob(int mode);
    int GetGrabOffset() const { return grabOffset_; }

protected:
    // For members with sets of their own.
    CSlider(CVisual* track, CVisual* knob, uint16_t initialState);
    void SetTrackVisual(CVisual* v) { track_ = v; }
    void SetKnobVisual(CVisual* v) { knob_ = v; }
    CVisual* GetTrackVisual() const { return track_; }
    CVisual* GetKnobVisual() const { return knob_; }

private:
    int grabOffset_ = 0;
    CVisual* track_ = nullptr;
    CVisual* knob_ = nullptr;
    CVisual* wiper_ = nullptr;
};

// The lamp slider of the LDR with lamp: a slider whose knob is a lamp.
class CLamp : public CSlider {
public:
    DECLARE_SERIAL(CLamp)

    CLamp();
    // 26 x 40 at (x, y), position 23.
    CLamp(int x, int y, CPart* owner);
};

// The mercury column of a thermistor: its top lies 1 to 61 units below the
// handle's top; the owner hears a temperature in kelvin (314 - level).
class CMercury : public CSlider {
public:
    DECLARE_SERIAL(CMercury)

    CMercury();
    // 40 x 88 at (x, y), level 16.
    CMercury(int x, int y, CPart* owner);

    // --- What the column adds after the slider's operations. ---
    virtual void SetLevel(CCircuit* circuit, int level);

    void OnMouseDrag(CCircuit* circuit, int x, int y) override;
    void Draw(uint32_t drawFlags) override;
};

// The water level of a float switch: the surface 0 to 9 units below the
// tank's top; the owner hears 7 - min(level, 6).
class CWaterLevel : public CSlider {
public:
    DECLARE_SERIAL(CWaterLevel)

    CWaterLevel();
    // At (x - 14, y + 2) to (x + 32, y + 32), level 6.
    CWaterLevel(int x, int y, CPart* owner);

    virtual void SetLevel(CCircuit* circuit, int level);

    void OnMouseDrag(CCircuit* circuit, int x, int y) override;
    void Draw(uint32_t drawFlags) override;
};

// A handle picture set of the program's library (null when missing).
CVisual* HandlePictures(int setId);
