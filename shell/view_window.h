// What the design view needs of its window. The desktop adapter implements
// it over a toolkit window; the null window (0 x 0, no bars, no pointer)
// serves the converter and every headless road.
#pragma once

#include <string>

#include "platform/geometry.h"
#include "platform/services.h"

// Scroll bars of the view.
enum ScrollBarId : int { kBarHorizontal = 0, kBarVertical = 1 };

// One bar as the view sets it: range min..max, page (the client size in
// that direction), position, and whether it is shown.
struct ScrollBarState {
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
    bool shown = false;
};

// Pointer shapes by cursor code; the arrow is its own value.
constexpr int kPointerArrow = -1;

class ViewWindow {
public:
    virtual ~ViewWindow() = default;
    virtual CSize GetClientSize() const { return CSize(0, 0); }
    // Marks a device rectangle (null: the whole client) for repainting.
    virtual void Invalidate(const CRect* rect, bool erase) {
        (void)rect;
        (void)erase;
    }
    // Shows a device rectangle of the backing image as it is (pixels drawn
    // straight into the image during a step), without a repaint.
    virtual void Present(const CRect& rect) { (void)rect; }
    // Repaints what is marked, now.
    virtual void UpdateNow() {}
    virtual void SetScrollBar(int bar, const ScrollBarState& state) {
        (void)bar;
        (void)state;
    }
    // Moves the window's contents by the distance (device pixels).
    virtual void ScrollContents(int dx, int dy) {
        (void)dx;
        (void)dy;
    }
    virtual void SetCapture() {}
    virtual void ReleaseCapture() {}
    virtual bool HasCapture() const { return false; }
    // The pointer in client coordinates.
    virtual CPoint GetPointerPosition() const { return CPoint(-1, -1); }
    // Whether a visible child window of the view lies under the pointer.
    virtual bool IsChildUnderPointer() const { return false; }
    virtual bool HasFocus() const { return false; }
    virtual void SetFocus() {}
    virtual void SetPointerShape(int code) { (void)code; }
    virtual void WarpPointer(CPoint client) { (void)client; }
    // Whether the main frame is the active window of the desktop.
    virtual bool IsMainFrameActive() const { return false; }
    // Window timers; setting answers false when the timer cannot be had.
    virtual bool SetTimer(int id, int periodMs) {
        (void)id;
        (void)periodMs;
        return true;
    }
    virtual void KillTimer(int id) { (void)id; }
    // The message queue as the step sees it.
    virtual PendingInput PeekInput() { return PendingInput::None; }
    virtual void DropMouseMove() {}
    virtual bool TakeTimerMessage() { return false; }
    // The height of the system's pointer images, in pixels.
    virtual int GetCursorHeight() const { return 32; }
    // Whether the pointer lies over this window's client area (whichever
    // window holds the capture).
    virtual bool IsUnderPointer() const { return false; }
};

// The window of a view that is never shown (the converter's road).
ViewWindow& NullViewWindow();
