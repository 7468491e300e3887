// Drawing of picture sets: frames copied onto the drawing context's current
// device context, tinted or transparent when asked, and the orientation
// icons of a property page.
#include <algorithm>
#include <cstdint>

#include "graphics/dc.h"
#include "graphics/drawing_context.h"
#include "graphics/visual/visual.h"
#include "platform/orientation.h"

namespace {

// Faded (destroyed symbol) or grey (destroyed picture) forms of a copy.
void Tint(CVisualBitmap& copy, int recolour) {
    if (recolour == 0) return;
    if (recolour >= 2) {
        RecolourBitmap(copy, kPictureWhite, kPictureWhite);
    } else {
        RecolourBitmap(copy, kPictureGreen, kPictureWhite);
        RecolourBitmap(copy, kPictureBlack, kPictureLightGrey);
    }
}

// Copies from a bitmap through the context's scratch source context (a
// local one when the context has none).
void CopyFrom(CDC* dc, int x, int y, int w, int h, const CBitmap& source, int sx, int sy, uint32_t rop) {
    DrawingContext& c = GetDrawingContext();
    CDC local;
    CDC* src = c.blitDC ? c.blitDC.get() : &local;
    CBitmap* old = src->SelectBitmap(const_cast<CBitmap*>(&source));
    dc->BitBlt(x, y, w, h, src, sx, sy, rop);
    src->SelectBitmap(old);
}

CBitmap DeviceCopyOrRaise(const CVisualBitmap& pixels) {
    CBitmap b = ToDeviceBitmap(pixels);
    if (b.IsNull()) throw CResourceException("no bitmap for a tinted picture");
    return b;
}

// The source pixel that stands for a destination pixel of a scaled-down
// icon: the first painted pixel of its block, so that thin lines stay.
uint32_t PooledPixel(const CVisualBitmap& f, double x0, double y0, double step, uint32_t key) {
    const int xa = static_cast<int>(x0), ya = static_cast<int>(y0);
    const int xb = std::max(xa + 1, static_cast<int>(x0 + step)), yb = std::max(ya + 1, static_cast<int>(y0 + step));
    for (int y = ya; y < yb; ++y)
        for (int x = xa; x < xb; ++x)
            if (f.Contains(x, y) && f.At(x, y) != key) return f.At(x, y);
    return key;
}

}  // namespace

CBitmap ToDeviceBitmap(const CVisualBitmap& bitmap) {
    CBitmap b;
    if (bitmap.IsEmpty() || !b.Create(bitmap.width, bitmap.height)) return b;
    for (int y = 0; y < bitmap.height; ++y) {
        uint32_t* row = b.Row(y);
        for (int x = 0; x < bitmap.width; ++x) row[x] = bitmap.At(x, y) | 0xFF000000u;
    }
    b.MarkDirty();
    return b;
}

const CBitmap* CVisual::DeviceBitmap(int orientation) {
    const CVisualBitmap* pixels = GetBitmap(orientation);
    if (!pixels) return nullptr;
    auto& slot = device_[static_cast<size_t>(orientation)];
    if (!slot) {
        auto made = std::make_unique<CBitmap>(ToDeviceBitmap(*pixels));
        if (made->IsNull()) throw CResourceException("no bitmap for a picture");
        slot = std::move(made);
    }
    return slot.get();
}

void CVisual::Draw(const VisualDrawArgs& a) {
    CDC* dc = GetDrawingContext().currentDC;
    if (!dc) return;
    const int frame = a.frame & 0xFFFF;
    if (a.orientation < 0 || a.orientation > 7) return;
    const CVisualBitmap* picture = GetBitmap(a.orientation);
    if (!picture || frame >= desc_.frameCount) return;
    // The area copied, cut to the frame.
    const CSize size = GetFrameSize(a.orientation);
    const int64_t left = std::max<int64_t>(a.offsetX, 0), top = std::max<int64_t>(a.offsetY, 0);
    const int64_t right = std::min<int64_t>(int64_t{a.offsetX} + a.width, size.cx);
    const int64_t bottom = std::min<int64_t>(int64_t{a.offsetY} + a.height, size.cy);
    if (right <= left || bottom <= top) return;
    const int w = static_cast<int>(right - left), h = static_cast<int>(bottom - top);
    const int64_t destX = int64_t{a.destX} + left, destY = int64_t{a.destY} + top;
    if (destX < INT32_MIN || destX > INT32_MAX || destY < INT32_MIN || destY > INT32_MAX) return;
    const CPoint origin = GetSourceOffset(frame, a.orientation);
    const int sx = origin.x + static_cast<int>(left), sy = origin.y + static_cast<int>(top);
    const int recolour = a.recolour < 0 ? 1 : a.recolour;

    if (recolour == 0 && !a.transparent) {
        if (const CBitmap* device = DeviceBitmap(a.orientation))
            CopyFrom(dc, static_cast<int>(destX), static_cast<int>(destY), w, h, *device, sx, sy, a.rop);
        return;
    }
    const uint32_t key = keys_[static_cast<size_t>(a.orientation)];
    const CVisualBitmap original = picture->Crop(sx, sy, w, h, key);
    CVisualBitmap tinted = original;
    Tint(tinted, recolour);
    if (!a.transparent) {
        const CBitmap copy = DeviceCopyOrRaise(tinted);
        CopyFrom(dc, static_cast<int>(destX), static_cast<int>(destY), w, h, copy, 0, 0, a.rop);
        return;
    }
    // Transparent: the background pixels are cleared to white in a mask
    // that keeps the destination (AND), and to black in the image that is
    // then merged in (OR); the picture's own pixels replace what was there.
    CVisualBitmap mask(w, h, kPictureBlack), image = tinted;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (original.At(x, y) == key) {
                mask.Set(x, y, kPictureWhite);
                image.Set(x, y, kPictureBlack);
            }
    const CBitmap maskBitmap = DeviceCopyOrRaise(mask);
    const CBitmap imageBitmap = DeviceCopyOrRaise(image);
    CopyFrom(dc, static_cast<int>(destX), static_cast<int>(destY), w, h, maskBitmap, 0, 0, SRCAND);
    CopyFrom(dc, static_cast<int>(destX), static_cast<int>(destY), w, h, imageBitmap, 0, 0, SRCPAINT);
}

void CVisual::DrawOriented(int x, int y, int frame, int recolour, uint32_t rop) {
    VisualDrawArgs a;
    a.destX = x;
    a.destY = y;
    a.frame = frame;
    a.recolour = recolour;
    a.width = desc_.frameWidth;
    a.height = desc_.frameHeight;
    a.rop = rop;
    Draw(a);
}

namespace {
// A whole frame of the picture turned to `orientation`, its top left at (x, y).
void BlitFrame(CVisual& visual, int x, int y, int frame, int recolour, int orientation, bool transparent) {
    const CSize size = visual.GetFrameSize(orientation);
    VisualDrawArgs a;
    a.destX = x;
    a.destY = y;
    a.frame = frame;
    a.recolour = recolour;
    a.width = size.cx;
    a.height = size.cy;
    a.orientation = orientation;
    a.transparent = transparent;
    visual.Draw(a);
}
}  // namespace

void CVisual::BlitOriented(int x, int y, int frame, int recolour, int orientation) {
    BlitFrame(*this, x, y, frame, recolour, orientation, false);
}

void CVisual::BlitTransparent(int x, int y, int frame, int recolour, int orientation) {
    BlitFrame(*this, x, y, frame, recolour, orientation, true);
}

int CVisual::BuildOrientationIcons(int* ids, CBitmap* strip, const std::string& iconFile) {
    if (!strip) return static_cast<int>(desc_.orientationMask);
    // The option flags the caller passes in would pick a variant of a base
    // icon; the icons here are made from the pictures themselves.
    if (ids) ids[0] = ids[1] = 0;
    static constexpr int kOrder[8] = {0, 4, 1, 5, 2, 6, 3, 7};
    int listed[8];
    int count = 0;
    for (int code : kOrder)
        if (TestBitAt(code, desc_.orientationMask)) listed[count++] = code;
    if (ids)
        for (int i = 0; i < count; ++i) ids[i] = kOrientationCommandBase + listed[i];

    if (!iconFile.empty()) {
        CBitmap read = CBitmap::ReadPng(iconFile);
        if (read.IsNull()) return -1;
        *strip = std::move(read);
        return count;
    }
    if (!GetBitmap(0)) return -1;
    CBitmap made;
    if (!made.Create(kOrientationIconSize * count, kOrientationIconSize)) return -1;
    const uint32_t key = keys_[0];
    made.Fill(PixelToColour(key));
    for (int i = 0; i < count; ++i) {
        const CVisualBitmap f = GetFrame(0, listed[i]);
        if (f.IsEmpty()) continue;
        // Scaled down to fit the cell with a pixel to spare on each side,
        // never up; centred.
        const int inner = kOrientationIconSize - 2;
        const double step = std::max(1.0, static_cast<double>(std::max(f.width, f.height)) / inner);
        const int w = static_cast<int>(f.width / step), h = static_cast<int>(f.height / step);
        const int x0 = i * kOrientationIconSize + (kOrientationIconSize - w) / 2;
        const int y0 = (kOrientationIconSize - h) / 2;
        for (int y = 0; y < h; ++y) {
            uint32_t* row = made.Row(y0 + y);
            for (int x = 0; x < w; ++x) row[x0 + x] = PooledPixel(f, x * step, y * step, step, key) | 0xFF000000u;
        }
    }
    made.MarkDirty();
    *strip = std::move(made);
    return count;
}
