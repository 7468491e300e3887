/*
 * Moves a rendered picture over the screen without repainting what lies beneath. RenderPart fills
 * the image and its mask, SaveBackground keeps the screen under the bounds, and DrawMasked puts
 * the picture on top. Saving has to come before drawing, or the picture would be saved as
 * background. bounds_ places the image, the saved background and the source alike, so it has to
 * move together with them.
 */
#include "graphics/sprite.h"

#include <algorithm>

#include "graphics/dc.h"
#include "graphics/drawing_context.h"

namespace {

CDC* Screen() { return GetDrawingContext().currentDC; }

}  // namespace

CAnimate::CAnimate(CSpriteSource* source, uint32_t drawState) : source_(source) {
    bounds_ = MeasureBounds();
    CreateBitmaps();
    if (drawState != 0) {
        RenderPart(drawState);
        SaveBackground();
    }
}

CAnimate::~CAnimate() {
    if (!image_.IsNull() && backgroundSaved_ && Screen()) RestoreBackground();
}

// The margin turns a source area of 10, 10, 30, 20 into 8, 8, 32, 22. Without a source a 4 by 4
// area remains, so bitmaps can still be made.
CRect CAnimate::MeasureBounds() const {
    CRect r = source_ ? source_->GetSpriteBounds() : CRect();
    r.InflateRect(2, 2);
    return r;
}

// Ends with all three bitmaps or none, which is why other methods test just one of them for null.
void CAnimate::CreateBitmaps() {
    background_.DeleteObject();
    image_.DeleteObject();
    mask_.DeleteObject();
    backgroundSaved_ = false;
    const int64_t w = int64_t{bounds_.right} - bounds_.left, h = int64_t{bounds_.bottom} - bounds_.top;
    const bool ok = w > 0 && h > 0 && w <= CBitmap::kMaxDimension && h <= CBitmap::kMaxDimension &&
                    mask_.Create(int(w), int(h), true) && background_.Create(int(w), int(h)) &&
                    image_.Create(int(w), int(h));
    if (!ok) {
        background_.DeleteObject();
        image_.DeleteObject();
        mask_.DeleteObject();
        EndDrawing(true);
        throw CResourceException("no bitmaps for the sprite");
    }
}

CRect CAnimate::Visible(const CRect& r) const {
    CDC* dc = Screen();
    if (!dc) return CRect();
    const CRect clip = dc->GetClipBox();
    CRect v(std::max(r.left, clip.left), std::max(r.top, clip.top), std::min(r.right, clip.right),
            std::min(r.bottom, clip.bottom));
    if (v.IsRectEmpty()) return CRect();
    return v;
}

void CAnimate::RenderPart(uint32_t drawState) {
    if (image_.IsNull()) return;
    DrawingContext& c = GetDrawingContext();
    CDC mem(&image_);
    // The image's pixel (0, 0) is the bounds' top-left corner.
    mem.SetWindowOrg(bounds_.left, bounds_.top);
    // DrawSprite draws through the drawing context, so both pointers lead to the image meanwhile.
    // They are put back before mem, a local, goes out of scope.
    CDC* savedCurrent = c.currentDC;
    CDC* savedText = c.textDC;
    c.currentDC = &mem;
    c.textDC = &mem;
    mem.FillRect(bounds_, c.backgroundBrush);
    if (source_) source_->DrawSprite(drawState);
    c.currentDC = savedCurrent;
    c.textDC = savedText;
    // The mask: white pixels of the image are transparent.
    mem.SetWindowOrg(0, 0);
    mem.SetBkColor(kWhite);
    CDC maskDC(&mask_);
    maskDC.BitBlt(0, 0, image_.Width(), image_.Height(), &mem, 0, 0, SRCCOPY);
}

// The visible piece is stored from the background's pixel (0, 0): with bounds starting at x = -5
// and the clip box at 0, screen column 0 goes to column 0. RestoreBackground computes the same cut
// again, so bounds and clip box must not change in between.
void CAnimate::SaveBackground() {
    CDC* dc = Screen();
    if (!dc || background_.IsNull()) return;
    const CRect v = Visible(bounds_);
    backgroundSaved_ = true;
    if (v.IsRectEmpty()) return;
    CDC bg(&background_);
    bg.BitBlt(0, 0, v.Width(), v.Height(), dc, v.left, v.top, SRCCOPY);
}

void CAnimate::RestoreBackground() {
    CDC* dc = Screen();
    if (!dc || background_.IsNull() || !backgroundSaved_) return;
    const CRect v = Visible(bounds_);
    if (v.IsRectEmpty()) return;
    CDC bg(&background_);
    dc->BitBlt(v.left, v.top, v.Width(), v.Height(), &bg, 0, 0, SRCCOPY);
}

void CAnimate::DrawMasked() {
    CDC* dc = Screen();
    if (!dc || image_.IsNull()) return;
    dc->SetBkColor(kBlack);
    dc->SetTextColor(kWhite);
    CDC maskDC(&mask_), imageDC(&image_);
    // Opaque pixels (mask 0) come out white here, transparent ones black. The OR whitens the
    // opaque places and the AND then puts the image's colour there. Elsewhere a screen pixel
    // 0x123456 is ORed with 0 and ANDed with the image's white, and so stays.
    dc->BitBlt(bounds_.left, bounds_.top, bounds_.Width(), bounds_.Height(), &maskDC, 0, 0, SRCPAINT);
    dc->BitBlt(bounds_.left, bounds_.top, bounds_.Width(), bounds_.Height(), &imageDC, 0, 0, SRCAND);
}

void CAnimate::Redraw(uint32_t drawState) {
    RenderPart(drawState);
    DrawMasked();
}

void CAnimate::Update(uint32_t drawState) {
    const CRect old = bounds_;
    bounds_ = MeasureBounds();
    if (bounds_ == old) {
        // drawState is not used on this path; a changed look within unchanged bounds needs Redraw.
        SaveBackground();
        DrawMasked();
        return;
    }
    CreateBitmaps();
    RenderPart(drawState);
    SaveBackground();
    DrawMasked();
}

void CAnimate::MoveBy(CPoint offset, bool restore) {
    CDC* dc = Screen();
    const CSize by(offset.x, offset.y);
    CRect moved = bounds_;
    moved.OffsetRect(by);
    if (dc && bounds_.Intersects(moved)) {
        const CRect o = Visible(bounds_), n = Visible(moved);
        CRect u;
        CBitmap composite;
        if (!o.IsRectEmpty() && !n.IsRectEmpty() && u.UnionRect(o, n) && composite.Create(u.Width(), u.Height())) {
            CDC mem(&composite);
            // The screen where the old sprite is not: the bands the union
            // adds beside the old place.
            const CRect vertical = bounds_.top < moved.top ? CRect(u.left, o.bottom, u.right, u.bottom)
                                                           : CRect(u.left, n.top, u.right, o.top);
            // Moving (10, 10, 30, 30) by (5, 3) gives the union (10, 10, 35, 33), the vertical
            // band (10, 30, 35, 33) and this one, (30, 10, 35, 33). Without a shift along an axis,
            // its band is empty.
            const CRect horizontal = bounds_.left < moved.left ? CRect(o.right, u.top, u.right, u.bottom)
                                                               : CRect(n.left, u.top, o.left, u.bottom);
            for (const CRect& band : {vertical, horizontal}) {
                if (!band.IsRectEmpty()) {
                    mem.BitBlt(band.left - u.left, band.top - u.top, band.Width(), band.Height(), dc, band.left, band.top,
                               SRCCOPY);
                }
            }
            // Under the old sprite: what it saved (or the screen itself when
            // it never saved anything, and so was never drawn).
            if (backgroundSaved_) {
                CDC bg(&background_);
                mem.BitBlt(o.left - u.left, o.top - u.top, o.Width(), o.Height(), &bg, 0, 0, SRCCOPY);
            } else {
                mem.BitBlt(o.left - u.left, o.top - u.top, o.Width(), o.Height(), dc, o.left, o.top, SRCCOPY);
            }
            {
                CDC bg(&background_);
                // Taken from the composite before the sprite goes in, so it holds the bare screen
                // at the new place.
                bg.BitBlt(0, 0, n.Width(), n.Height(), &mem, n.left - u.left, n.top - u.top, SRCCOPY);
                backgroundSaved_ = true;
            }
            if (source_) source_->OffsetSprite(by);
            bounds_ = moved;
            mem.SetBkColor(kBlack);
            mem.SetTextColor(kWhite);
            CDC maskDC(&mask_), imageDC(&image_);
            // Placed by moved rather than the visible part n, so that a sprite partly outside the
            // clip box keeps its picture aligned.
            mem.BitBlt(moved.left - u.left, moved.top - u.top, moved.Width(), moved.Height(), &maskDC, 0, 0, SRCPAINT);
            mem.BitBlt(moved.left - u.left, moved.top - u.top, moved.Width(), moved.Height(), &imageDC, 0, 0, SRCAND);
            dc->BitBlt(u.left, u.top, u.Width(), u.Height(), &mem, 0, 0, SRCCOPY);
            return;
        }
    }
    // Reached without an overlap, without a visible part of either place, or without a composite;
    // restore counts only here. RestoreBackground goes first because it works from the old
    // bounds_.
    if (restore) RestoreBackground();
    if (source_) source_->OffsetSprite(by);
    bounds_ = moved;
    SaveBackground();
    DrawMasked();
}
