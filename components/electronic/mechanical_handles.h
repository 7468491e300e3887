// The handles of the mechanical parts: the direction key of a force, the
// resize handle with which springs, racks, pulleys, masses and trolleys
// are stretched, the drag knob that pushes a mass, trolley or rack, the
// rotation knob that turns cogs, chains and flywheels by hand, and the
// hand. They keep the lever's fields and stored form; most of them report
// no state but drive their owner's resize and inertia operations while
// the mouse moves.
//
// Pairs of 16-bit stored items (offsets, displacements, centres) are one
// 32-bit word whose low half is the first item; they are read back
// sign-extended.
#pragma once

#include <cstdint>

#include "components/electronic/handles.h"

// Picture sets of these handles (resources/pictures/manifest.txt).
enum MechanicalHandleSet : int {
    kKnobSet = 520,
    kResizeSet = 521,
    kDirectionKeySet = 522,
};

// Cursor codes of the view's table that these handles ask for.
enum MechanicalHandleCursor : int {
    kCursorArrow = 1,
    kCursorHandInside = 3,
    kCursorRefused = 4,
    kCursorResizeHorizontal = 18,
    kCursorGrabbed = 19,
    kCursorGrab = 21,
    kCursorResizeVertical = 22,
};

// The priority of a held handle's cursor request.
constexpr int kHandleCursorPriority = 2;

// Hit class of the knobs and the hand.
constexpr uint32_t kHitKnob = 8;

// States 0 off (upper look), 1 on upwards, 2 off (lower look), 3 on
// downwards; pressing the active half again switches it off.
class CDirectionKey : public CToggle {
public:
    DECLARE_SERIAL(CDirectionKey)

    CDirectionKey();
    // 24 x 23 with its top-left corner at (x, y).
    CDirectionKey(int x, int y, CPart* force);

    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    void Draw(uint32_t drawFlags) override;

    int32_t repeat = 0;
};

// A 12 x 12 handle at an offset from its owner's top-left corner that
// stretches the owner along one axis in steps of whole grid cells.
class CResize : public CToggle {
public:
    DECLARE_SERIAL(CResize)

    CResize();
    // At (x, y) relative to the owner, drawn at (x - dx, y - dy).
    CResize(int x, int y, int dx, int dy, CPart* owner, int step, int axis);

    // --- What the resize handle adds. ---
    virtual void Reposition();
    virtual void MoveOffset(int dx, int dy);
    virtual void SetCode(int axis);
    virtual void DrawHandle(uint32_t drawFlags);

    void Serialize(CArchive& ar) override;
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    void OnMouseDrag(CCircuit* circuit, int x, int y) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    int DragHandle(int first, int dx, int dy, CCircuit* circuit, int last) override;
    int GetToolTip(CPoint point, uint32_t circuitFlags, CCircuit* circuit) override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void Draw(uint32_t drawFlags) override;

    bool IsHorizontal() const { return axis != 0; }
    // The step in drawing units for a grid: a grid of 0 snaps nothing and
    // counts as 1, a step of 0 or below counts as 1.
    static int StepUnits(int grid, int step);

    int32_t axis = 1;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t step = 1;

private:
    bool MayAct(CCircuit* circuit);
    CPoint Snap(CCircuit* circuit, int x, int y) const;
};

// A 7 x 7 knob that pushes its owner: drags reach the owner's
// AccumulateInertia in metres (drawing units / 4000). An odd state marks a
// grab in progress.
class CKnob : public CToggle {
public:
    DECLARE_SERIAL(CKnob)

    CKnob();
    // At (x - dx, y - dy).
    CKnob(int x, int y, int dx, int dy, int id, CPart* owner);

    // --- What the knob adds. ---
    virtual void MoveTo(int x, int y);
    virtual CPoint GetOffset();
    virtual void DrawHandle(uint32_t drawFlags, int force);

    void Serialize(CArchive& ar) override;
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    void OnMouseDrag(CCircuit* circuit, int x, int y) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    int GetToolTip(CPoint point, uint32_t circuitFlags, CCircuit* circuit) override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    uint32_t GetHitClass() override;
    void Draw(uint32_t drawFlags) override;

    bool IsGrabbed() const { return (state & 1) != 0; }

    int32_t displacementX = 0;
    int32_t displacementY = 0;
    uint16_t knobId = 0;

protected:
    // Both handle bits of the design's flags.
    static bool Operable(CCircuit* circuit);
};

// A knob that turns its owner about a centre: drags reach the owner as
// angles in whole degrees (radians).
class CRotateKnob : public CKnob {
public:
    DECLARE_SERIAL(CRotateKnob)

    CRotateKnob();
    // The centre (cx, cy) relative to the owner; the knob at (-dx, -dy).
    CRotateKnob(int cx, int cy, int dx, int dy, int id, CPart* owner);

    void Serialize(CArchive& ar) override;
    void OnMouseDrag(CCircuit* circuit, int x, int y) override;

    // The angle between two points seen from the centre, in whole degrees
    // (as radians), within half a turn.
    static double TurnBetween(CPoint centre, CPoint from, CPoint to);

    int32_t centreX = 0;
    int32_t centreY = 0;
};

// A circular grip without a picture; states 0 free, 1 held inside, 2 held
// on the ring.
class CHand : public CToggle {
public:
    DECLARE_SERIAL(CHand)

    CHand();
    CHand(CPart* owner, int size);

    // --- What the hand adds. ---
    virtual void CenterAt(int x, int y);
    virtual int GetCenter(CPoint& out);
    virtual bool IsGrabbed();

    // 1 inside (or without a ring), 2 on the ring.
    int HitZone(int x, int y) const;

    void Serialize(CArchive& ar) override;
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    void OnMouseDrag(CCircuit* circuit, int x, int y) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    int GetToolTip(CPoint point, uint32_t circuitFlags, CCircuit* circuit) override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    uint32_t GetHitClass() override;
    void Draw(uint32_t drawFlags) override;

    int32_t ring = 1;

private:
    int CursorFor(int zone) const;
};
