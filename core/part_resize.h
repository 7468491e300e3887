// CPartResize: the frame of eight handles that a resizable part (text
// boxes, pictures, group boxes and other rectangle-shaped parts) keeps as
// its first child. While its owner is selected the frame draws a hatched
// band with square handles; dragging a handle resizes the owner live,
// within minimum and maximum sizes, inside the sheet or control-block area
// and, for body parts, without overlapping other parts.
#pragma once

#include <climits>
#include <cstdint>

#include "core/part.h"

// Handle codes of the frame.
enum ResizeHandle : int {
    kHandleTop = 0,
    kHandleRight = 1,
    kHandleBottom = 2,
    kHandleLeft = 3,
    kHandleNone = 7,
    kHandleBand = 9,  // on the band, between handles
    kHandleTopLeft = 10,
    kHandleTopRight = 11,
    kHandleBottomRight = 12,
    kHandleBottomLeft = 13,
};

// Cursor codes of the view's cursor table for the handles.
constexpr int kCursorResizeWE = 18;
constexpr int kCursorResizeNS = 22;
constexpr int kCursorResizeNWSE = 23;
constexpr int kCursorResizeNESW = 24;
// What the frame shows while a dragged edge may not go where the mouse is.
constexpr int kCursorNoDrop = -1;

class CPartResize : public CPart {
public:
    DECLARE_SERIAL(CPartResize)

    CPartResize();
    explicit CPartResize(CPart* owner);
    ~CPartResize() override;

    // The owner, the edge tolerances and the smallest size; the rectangles
    // follow the owner (all zero without one).
    void Init(CPart* owner, int hitMargin, int handleSize, int thinSize, int minSize);

    // --- Part operations. ---
    void Serialize(CArchive& ar) override;
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    void OnMouseDrag(CCircuit* circuit, int x, int y) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    bool ForwardsClickToParent() override;
    void Drop(CCircuit* circuit) override;
    int GetToolTip(CPoint point, uint32_t circuitFlags, CCircuit* circuit) override;
    void OnCircuitEdited() override;
    void OnEditSuspendToggled() override;
    bool ContainsPoint(CPoint point) override;
    uint32_t GetHitClass() override;
    void Erase() override;
    void Draw(uint32_t drawFlags) override;
    void Deselect(uint32_t drawFlags) override;

    // --- The frame's own operations. ---
    CRect GetHandleRect(int code) const;
    // The edge a point is on (1 right, 3 left, 0 top, 2 bottom), or 7.
    int HitEdge(CPoint point);
    // The handle under the point; 9 on an edge between handles, 7 off the
    // edges.
    int HandleAt(CPoint point);
    static int GetHandleCursor(int code);
    // Whether a drag of the active handle may resize the owner now.
    bool CanResizeNow();
    // Whether the part may be resized: resizable and movable.
    static bool CanResize(CPart* part, CCircuit* circuit);

    CPart* GetOwner() const { return owner_; }
    void SetOwner(CPart* owner);
    // The cursor the last press or drag asked for (a handle's cursor code,
    // kCursorNoDrop, or 0).
    int GetCursor() const { return cursor_; }

    // --- Fields. ---
    uint16_t hitMargin = 2;
    uint16_t handleSize = 8;
    uint16_t thinSize = 1;
    uint16_t minSize = 24;
    int32_t maxWidth = INT_MAX;
    int32_t maxHeight = INT_MAX;
    int32_t activeHandle = kHandleNone;
    int32_t fineSnap = 0;
    CRect startRect;

protected:
    void ForgetPart(CPart* gone) override;

private:
    CCircuit* OwnerCircuit();
    bool OwnerSelected();
    // The band and handles drawn around the rectangle.
    void DrawHandles(bool solid);
    void FillHandleSquares();
    int SnapCoordinate(int v, int grid) const;

    CPart* owner_ = nullptr;  // not owned
    int cursor_ = 0;
};

// The frame of a part: its first child when that is a frame, or the part
// itself when it is one; null otherwise.
CPartResize* FindResizeFrame(CPart* part);
