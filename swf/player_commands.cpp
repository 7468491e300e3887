// The user commands of a player (play, rewind, step, loop, zoom, quality),
// the menu state that goes with them, the view's zoom and scrolling, and
// dragging started by actions.
#include <algorithm>

#include "swf/player.h"

namespace swf {

// ---- commands

void SPlayer::CommandDone() {
    UpdateMenu(GetMenuState());
    UpdateCursor();
}

// Replaces whatever is loaded with the movie at path, sent as a request for level 0; an empty path
// leaves the current movie alone. The flag resizeToMovie_ is true only while SendRequest runs.
void SPlayer::OpenMovie(const std::string& path) {
    if (path.empty()) return;
    display_.ResetBackgroundColor();
    UnloadAll();
    firstStreamIsRoot_ = true;
    resizeToMovie_ = true;
    LoadRequest root;
    root.level = 0;
    SendRequest(path, "", "", &root);
    resizeToMovie_ = false;
    // The window is sized here only when the header has been read without error by the time
    // SendRequest returns. Frame bounds are in twips, 20 to a pixel, so a frame 11000 twips wide
    // asks for 550 pixels.
    if (root_ && root_->HeaderRead() && root_->Error() == 0) {
        const Rect& f = root_->FrameRect();
        ResizeWindow((f.xmax - f.xmin) / 20, (f.ymax - f.ymin) / 20);
    }
    CommandDone();
}

// Negative frames become 0, which is why StepBack can pass -1 from the first frame and stay there.
// The actions of the new frame run and the screen is drawn here only while running_ is 0.
void SPlayer::GotoRootFrame(int frame) {
    if (!root_ || !MovieLoaded()) return;
    root_->GotoFrame(std::max(frame, 0));
    if (running_ == 0) {
        DoActions();
        UpdateScreen();
    }
}

void SPlayer::TogglePlay() {
    if (root_ && root_->Playing()) {
        root_->Stop();
    } else if (root_) {
        root_->Play(true);
        Play();
    }
    CommandDone();
}

void SPlayer::Rewind() {
    GotoRootFrame(0);
    CommandDone();
}

void SPlayer::StepForward() {
    if (root_) GotoRootFrame(root_->CurrentFrame() + 1);
    CommandDone();
}

void SPlayer::StepBack() {
    if (root_) GotoRootFrame(root_->CurrentFrame() - 1);
    CommandDone();
}

void SPlayer::ToggleLoop() {
    if (root_) root_->SetLooping(!root_->Looping());
    CommandDone();
}

void SPlayer::ToggleQuality() {
    // A choice made by hand ends the automatic one, so both flags change together before the view
    // is updated.
    autoQuality = false;
    highQuality = !highQuality;
    UpdateView();
    CommandDone();
}

// The test for loaded comes first in nearly every entry because it also guards the calls on root_,
// which may be null; w[13] makes its own null check. A one-frame movie at frame 0 has w[0] to w[2]
// set, but w[4], w[5], w[7] and w[8] clear.
MenuState SPlayer::GetMenuState() {
    MenuState m;
    const bool loaded = root_ && root_->HeaderRead() && root_->Error() == 0;
    const bool zoomed = !RectIsEmpty(zoom_);
    const bool frames = loaded && root_->FrameCount() > 1;
    const bool moved = loaded && root_->CurrentFrame() > 0;
    m.w[0] = m.w[1] = m.w[2] = loaded;
    m.w[3] = loaded && zoomed;
    m.w[4] = m.w[8] = frames;
    m.w[5] = m.w[7] = moved;
    m.w[6] = loaded && !root_->AtEnd();
    m.w[9] = scaleMode == 3;
    m.w[10] = loaded && !zoomed && scaleMode != 3;
    m.w[11] = highQuality;
    m.w[12] = loaded && root_->Looping();
    m.w[13] = root_ && root_->Playing();
    return m;
}

// The order of the tests matters: text under the mouse wins over everything, and the second line
// must come before the last, which uses root_ without a check. With menuFlag set, a movie of one
// frame gives 4 and a longer one 3.
int SPlayer::GetPopupMenuKind() {
    if (textUnderMouse_) return 0;  // the edit menu
    if (!root_ || !root_->HeaderRead() || root_->Error() != 0) return 2;
    if (!menuFlag) return 1;
    return root_->FrameCount() < 2 ? 4 : 3;
}

// Text wins over a tracked button, and a button over the zoomed view, so cursor 1 appears only
// where neither applies.
int SPlayer::GetCursorType() {
    if (textUnderMouse_) return 3;
    if (display_.TrackedButton()) return 2;
    return RectIsEmpty(zoom_) ? 0 : 1;
}

// ---- view

Rect SPlayer::VisibleRect() {
    int w = 0, h = 0;
    ClientSize(w, h);
    // The camera maps movie coordinates to window pixels, so its inverse turns the client area
    // into the part of the movie that shows. Rect takes xmin, xmax, ymin, ymax, hence the order 0,
    // w, 0, h.
    const Matrix inverse = MatrixInvert(display_.Camera());
    return TransformRect(inverse, Rect{0, w, 0, h});
}

// Sets the zoom to w by h movie units around (cx, cy), kept within the frame. For a frame of 0 to
// 11000 across, w 5500 around cx 1000 starts as -1750 to 3750 and is shifted to 0 to 5500. Sizes
// are 64-bit and the edges are clamped, so huge requests do not overflow the rectangle.
void SPlayer::ZoomRect(int64_t w, int64_t h, int64_t cx, int64_t cy) {
    if (!root_) return;
    if (scaleMode == 3) scaleMode = 0;
    int cw = 0, ch = 0;
    ClientSize(cw, ch);
    // Never smaller than a twip a pixel.
    w = std::max<int64_t>(w, cw);
    h = std::max<int64_t>(h, ch);
    const Rect& f = root_->FrameRect();
    Rect r{static_cast<int32_t>(std::clamp<int64_t>(cx - w / 2, INT32_MIN, INT32_MAX)),
           static_cast<int32_t>(std::clamp<int64_t>(cx - w / 2 + w, INT32_MIN, INT32_MAX)),
           static_cast<int32_t>(std::clamp<int64_t>(cy - h / 2, INT32_MIN, INT32_MAX)),
           static_cast<int32_t>(std::clamp<int64_t>(cy - h / 2 + h, INT32_MIN, INT32_MAX))};
    // Shifted inside the frame, then cut by it.
    if (r.xmin < f.xmin) RectOffset(r, f.xmin - r.xmin, 0);
    // A rectangle wider than the frame goes through both shifts: with a frame of 0 to 100, -50 to
    // 150 becomes 0 to 200, then -100 to 100. The intersection after them then leaves the full 0
    // to 100.
    if (r.xmax > f.xmax) RectOffset(r, f.xmax - r.xmax, 0);
    if (r.ymin < f.ymin) RectOffset(r, 0, f.ymin - r.ymin);
    if (r.ymax > f.ymax) RectOffset(r, 0, f.ymax - r.ymax);
    r = RectIntersect(r, f);
    // A zoom that covers the whole frame is stored as no zoom, so that tests for an empty zoom_
    // also hold for it. Both directions must be covered: full width with a reduced height is still
    // a zoom.
    if (RectIsEmpty(r) || (r.xmax - r.xmin >= f.xmax - f.xmin && r.ymax - r.ymin >= f.ymax - f.ymin)) {
        ClearZoom();
        return;
    }
    zoom_ = r;
    UpdateView();
}

// The factor is 16.16 fixed point and scales the visible area, not the picture: 32768 halves the
// area and so enlarges the picture. A point is given in window pixels and becomes the new centre;
// null keeps the present centre.
void SPlayer::Zoom(Fixed factor, const Point* point) {
    if (!root_) return;
    const Rect v = VisibleRect();
    // The view's centre is the zoom's or the frame's: the camera puts it on
    // the window's centre, so it needs no rounding through the camera.
    const Rect& shown = RectIsEmpty(zoom_) || scaleMode == 3 ? root_->FrameRect() : zoom_;
    Point centre{static_cast<int32_t>((int64_t(shown.xmin) + shown.xmax) / 2),
                 static_cast<int32_t>((int64_t(shown.ymin) + shown.ymax) / 2)};
    if (point) centre = TransformPoint(MatrixInvert(display_.Camera()), *point);
    const int64_t w = (static_cast<int64_t>(v.xmax) - v.xmin) * factor / 65536;
    const int64_t h = (static_cast<int64_t>(v.ymax) - v.ymin) * factor / 65536;
    ZoomRect(w, h, centre.x, centre.y);
    CommandDone();
}

// The percentage is of the visible area: 50 gives 32768 and shows half as much, 200 gives 131072
// and shows twice as much. Zero would leave no area, so it stands for removing the zoom.
void SPlayer::ZoomPercent(int p) {
    if (p == 0) {
        ClearZoom();
        return;
    }
    Zoom(static_cast<Fixed>(static_cast<int64_t>(p) * 65536 / 100), nullptr);
}

void SPlayer::SetZoomRect(int l, int t, int r, int b) {
    // An empty or reversed rectangle removes the zoom. The arguments come as left, top, right,
    // bottom, while Rect wants both x values first.
    if (l >= r || t >= b) {
        ClearZoom();
        return;
    }
    zoom_ = Rect{l, r, t, b};
    UpdateView();
}

void SPlayer::ClearZoom() {
    if (scaleMode == 3) scaleMode = 0;
    RectSetEmpty(zoom_);
    UpdateView();
}

void SPlayer::ToggleActualSize() {
    if (scaleMode & 0x1000) {
        int w = 0, h = 0;
        ClientSize(w, h);
        zoom_ = Rect{0, w * 20, 0, h * 20};
    } else {
        RectSetEmpty(zoom_);
        scaleMode = 3;
    }
    UpdateView();
    CommandDone();
}

void SPlayer::ScrollBy(int dx, int dy, bool percent) {
    if (RectIsEmpty(zoom_) || !root_) return;
    if (percent) {
        // A percentage is of the zoomed area's own size: with a zoom 5000 wide, 10 scrolls by 500.
        dx = (zoom_.xmax - zoom_.xmin) * dx / 100;
        dy = (zoom_.ymax - zoom_.ymin) * dy / 100;
    }
    const Rect& f = root_->FrameRect();
    // The shift is limited so that the zoom stays over the frame: a frame of 0 to 1000 with a zoom
    // of 200 to 700 allows -200 to 300. The inner max keeps the upper limit from falling below the
    // lower one, which std::clamp requires, when the zoom is larger than the frame.
    dx = std::clamp(dx, f.xmin - zoom_.xmin, std::max(f.xmax - zoom_.xmax, f.xmin - zoom_.xmin));
    dy = std::clamp(dy, f.ymin - zoom_.ymin, std::max(f.ymax - zoom_.ymax, f.ymin - zoom_.ymin));
    RectOffset(zoom_, dx, dy);
    UpdateView();
}

// ---- dragging

void SPlayer::UpdateDrag(Point pixel) {
    DisplayObject* o = drag_ ? drag_->Object() : nullptr;
    if (!o || !o->parent) return;
    // The point in the parent's coordinates.
    const Matrix parentMatrix = display_.FullMatrix(o->parent);
    // An object's matrix is relative to its parent, so the window point has to go back through the
    // parent's full matrix before it can serve as a translation.
    Point p = TransformPoint(MatrixInvert(parentMatrix), pixel);
    // With the centre locked, the object's origin lands on the mouse point itself; otherwise the
    // stored offset is added, in the parent's units.
    if (!dragLockCenter_) {
        p.x += dragOffset_.x;
        p.y += dragOffset_.y;
    }
    // An empty constraint means no limit. It is applied after the offset, so it bounds the
    // object's origin rather than the mouse point.
    if (!RectIsEmpty(dragConstraint_)) {
        p.x = std::clamp(p.x, dragConstraint_.xmin, dragConstraint_.xmax);
        p.y = std::clamp(p.y, dragConstraint_.ymin, dragConstraint_.ymax);
    }
    o->matrix.tx = p.x;
    o->matrix.ty = p.y;
    o->scriptPlaced = true;
    display_.Changed(o);
}

}  // namespace swf
