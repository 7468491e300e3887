// Mouse input of the player: the button under the mouse and its
// transitions, panning a zoomed view, dragging a sprite, and the cursor
// that goes with them.
#include <algorithm>

#include "swf/player.h"

namespace swf {

// Brings the button, the text focus and the cursor up to date for a mouse position. With update
// false the actions of a transition still run, but drawing is left to the caller.
void SPlayer::ButtonTrack(Point pixel, bool down, bool update) {
    DisplayObject* hit = display_.FindMouseTarget(pixel);
    textUnderMouse_ = false;
    EditText* focused = FocusedEditText();
    const bool selecting = focused && focused->Selecting();
    if (EditText* field = DisplayList::FieldOf(hit)) {
        // A press during a selection does not start another one; MouseMove and MouseUp carry the
        // running one on.
        if (down && !selecting) {
            if (focusField_ != hit) {
                SetButtonFocus(nullptr);
                SetFieldFocus(hit);
            }
            // The last argument is the stage of the selection: 0 starts it here, 1 extends it in
            // MouseMove and 2 ends it in MouseUp.
            field->MouseSelect(pixel, display_.FullMatrix(hit), 0);
            SaveFieldState();
            display_.Changed(hit);
        }
        textUnderMouse_ = field->Selectable();
        // A text field is not a button, so the tracking below is told that nothing was hit, which
        // also lets go of a button tracked before.
        hit = nullptr;
    } else if (down && focused && !selecting) {
        SetFieldFocus(nullptr);
    }
    if (display_.TrackButton(hit, down)) {
        // The keyboard focus gives way to the mouse.
        display_.SetFocusRect({kRectEmpty, kRectEmpty, kRectEmpty, kRectEmpty});
        DoActions();
        if (update) UpdateScreen();
    }
    UpdateCursor();
    const bool inside = pixel.x >= 0 && pixel.y >= 0 && pixel.x <= display_.WindowWidth() &&
                        pixel.y <= display_.WindowHeight();
    // The state is 1 for a pressed and 0 for a raised button inside the window, and -1 outside.
    // Outside, mouse_ keeps the last point that was inside.
    if (inside) {
        mouseState_ = down ? 1 : 0;
        mouse_ = pixel;
    } else {
        mouseState_ = -1;
    }
}

void SPlayer::UpdateCursor() {
    const int type = GetCursorType();
    // The platform is called only when the cursor really changes, since this runs on every tracked
    // mouse event.
    if (type == cursor_) return;
    cursor_ = type;
    SetCursorType(type);
}

// Keeps a zoom rectangle over the movie frame, its size unchanged.
void SPlayer::ClampZoomToFrame(Rect& r) {
    // The caller must have a root movie. The upper edges are corrected before the lower ones, so a
    // rectangle larger than the frame ends up aligned with the frame's left and top. In a frame of
    // 0 to 1000, 800 to 1300 becomes 500 to 1000.
    const Rect& f = root_->FrameRect();
    if (r.xmax > f.xmax) RectOffset(r, f.xmax - r.xmax, 0);
    if (r.xmin < f.xmin) RectOffset(r, f.xmin - r.xmin, 0);
    if (r.ymax > f.ymax) RectOffset(r, 0, f.ymax - r.ymax);
    if (r.ymin < f.ymin) RectOffset(r, 0, f.ymin - r.ymin);
}

void SPlayer::MouseMove(int x, int y, bool down) {
    if (!MovieLoaded()) return;
    const Point p{x, y};
    // The order sets the priority: a dragged sprite, then a running text selection, then panning.
    // Buttons are tracked only when none of these holds the mouse.
    if (drag_ && drag_->Object()) {
        UpdateDrag(p);
        mouse_ = p;
        UpdateScreen();
    } else if (EditText* e = FocusedEditText(); e && e->Selecting()) {
        e->MouseSelect(p, display_.FullMatrix(focusField_), 1);
        SaveFieldState();
        display_.Changed(focusField_);
        UpdateScreen();
    } else if (panning_) {
        // The picture follows the mouse: the view moves the other way.
        const Matrix& camera = display_.Camera();
        // Pixels become movie units by dividing by the camera's 16.16 scale: at 32768, half a
        // pixel a unit, 10 pixels move the view 20 units. A scale of zero gives no movement
        // instead of a division by zero.
        const int64_t dx = camera.a ? (static_cast<int64_t>(x) - panStart_.x) * 65536 / camera.a : 0;
        const int64_t dy = camera.d ? (static_cast<int64_t>(y) - panStart_.y) * 65536 / camera.d : 0;
        if (!RectIsEmpty(zoom_) && (dx != 0 || dy != 0)) {
            // Limiting to half the range keeps the values within 32 bits, also once negated.
            RectOffset(zoom_, static_cast<int32_t>(-std::clamp<int64_t>(dx, INT32_MIN / 2, INT32_MAX / 2)),
                       static_cast<int32_t>(-std::clamp<int64_t>(dy, INT32_MIN / 2, INT32_MAX / 2)));
            ClampZoomToFrame(zoom_);
            // The start moves only along with the view, so movement too small to give a whole unit
            // on either axis adds up over later events.
            panStart_ = p;
            UpdateView(1);
        }
    } else {
        ButtonTrack(p, down, true);
    }
}

void SPlayer::MouseDown(int x, int y) {
    if (!MovieLoaded()) return;
    const Point p{x, y};
    ButtonTrack(p, true, true);
    const EditText* e = FocusedEditText();
    // This has to follow ButtonTrack, which decides whether the press went to a button or began a
    // text selection. Panning takes only what is left, and only while a zoom is set.
    if (!display_.TrackedButton() && !(e && e->Selecting()) && !RectIsEmpty(zoom_) && scaleMode != 3) {
        panning_ = true;
        panStart_ = p;
        UpdateCursor();
    }
}

void SPlayer::MouseUp(int x, int y) {
    if (!MovieLoaded()) return;
    if (EditText* e = FocusedEditText(); e && e->Selecting()) {
        e->MouseSelect({x, y}, display_.FullMatrix(focusField_), 2);
        SaveFieldState();
        return;
    }
    if (panning_) {
        // The release that ends a pan is not passed on to buttons, so letting go over one does not
        // trigger it.
        panning_ = false;
        mouseState_ = 0;
        return;
    }
    ButtonTrack({x, y}, false, true);
}

void SPlayer::MouseLeave(bool released) {
    panning_ = false;
    if (released) {
        mouseState_ = -1;
        // With the mouse button up, no button can stay tracked; dropping it may cause a transition
        // whose actions must run. If the mouse button is still held, the tracked button is kept.
        if (display_.TrackButton(nullptr, false)) {
            DoActions();
            UpdateScreen();
        }
    } else {
        mouseState_ = 0;
    }
    textUnderMouse_ = false;
    UpdateCursor();
}

}  // namespace swf
