/*
 * Owns one Cairo image surface per bitmap and gives pixel, row, PNG and comparison access to it.
 * Create makes the surface, DeleteObject releases it, and a move hands it over, so one object owns
 * it at a time. An empty bitmap has a null surface, zero size and mono_ false, and the public
 * operations other than Row check for that. Code that changes pixels gets them through Row, which
 * flushes Cairo first, and calls MarkDirty afterwards so that Cairo sees the change.
 */
#include "graphics/bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/file_io.h"

CBitmap::~CBitmap() { DeleteObject(); }

// The source is left null and zero-sized, so its destructor has nothing to release and the surface
// is destroyed once.
CBitmap::CBitmap(CBitmap&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      mono_(std::exchange(other.mono_, false)) {}

CBitmap& CBitmap::operator=(CBitmap&& other) noexcept {
    // Without this test a self-move would destroy the surface it is about to keep.
    if (this != &other) {
        DeleteObject();
        surface_ = std::exchange(other.surface_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        mono_ = std::exchange(other.mono_, false);
    }
    return *this;
}

// The old surface goes first, so a refused size also leaves the bitmap empty. Both limits count:
// 8192 x 8192 is exactly 2^26 pixels and passes, while 32767 x 32767 passes the side limit but not
// the pixel limit.
bool CBitmap::Create(int width, int height, bool monochrome) {
    DeleteObject();
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension ||
        int64_t{width} * height > kMaxPixels) {
        return false;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        // On failure Cairo returns an error object rather than null, and destroying that is
        // allowed.
        cairo_surface_destroy(s);
        return false;
    }
    surface_ = s;
    width_ = width;
    height_ = height;
    mono_ = monochrome;
    // A new Cairo image is all zero, which is transparent; the fill makes each pixel opaque black.
    // It must follow the assignments above, as Fill works on the members.
    Fill(kBlack);
    return true;
}

void CBitmap::DeleteObject() {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
    width_ = height_ = 0;
    mono_ = false;
}

CBitmap CBitmap::Clone() const {
    CBitmap copy;
    if (IsNull() || !copy.Create(width_, height_, mono_)) return copy;
    // Copies the pixels of each row and leaves out any padding the stride adds.
    for (int y = 0; y < height_; ++y) std::memcpy(copy.Row(y), Row(y), size_t(width_) * 4);
    copy.MarkDirty();
    return copy;
}

CBitmapDescription CBitmap::GetDescription() const {
    CBitmapDescription d;
    d.width = width_;
    d.height = height_;
    d.planes = 1;
    d.bitsPixel = IsNull() ? 0 : (mono_ ? 1 : 32);
    // Describes a monochrome row as one bit per pixel padded to 16 bits, although the storage is
    // 32 bits per pixel. A width of 17 gives (32 / 16) * 2 = 4 bytes.
    d.widthBytes = mono_ ? ((width_ + 15) / 16) * 2 : width_ * 4;
    return d;
}

// Needs a non-empty bitmap and a row in range; neither is checked. The flush completes Cairo's
// pending drawing before the memory is touched directly.
uint32_t* CBitmap::Row(int y) {
    cairo_surface_flush(surface_);
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_) +
                                       size_t(y) * size_t(cairo_image_surface_get_stride(surface_)));
}

const uint32_t* CBitmap::Row(int y) const {
    cairo_surface_flush(surface_);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface_) +
                                             size_t(y) * size_t(cairo_image_surface_get_stride(surface_)));
}

void CBitmap::MarkDirty() {
    if (surface_) cairo_surface_mark_dirty(surface_);
}

COLORREF CBitmap::GetPixel(int x, int y) const {
    if (IsNull() || x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
    return PixelToColour(Row(y)[x]);
}

void CBitmap::SetPixel(int x, int y, COLORREF colour) {
    if (IsNull() || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const uint32_t p = ColourToPixel(colour);
    // Monochrome storage must hold only black and white. Pure red weighs 255 * 30 = 7650, below
    // 12800, and turns black; pure green weighs 255 * 59 = 15045 and turns white.
    Row(y)[x] = mono_ ? MonoPixel(p) : p;
    MarkDirty();
}

void CBitmap::Fill(COLORREF colour) {
    if (IsNull()) return;
    uint32_t p = ColourToPixel(colour);
    if (mono_) p = MonoPixel(p);
    for (int y = 0; y < height_; ++y) {
        uint32_t* row = Row(y);
        for (int x = 0; x < width_; ++x) row[x] = p;
    }
    MarkDirty();
}

// The picture is encoded completely in memory before the file is touched, so an encoding failure
// cannot disturb an existing file.
bool CBitmap::WritePng(const std::string& path, std::string* reason) const {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!EncodePng(bytes)) why = "no picture to write";
    else if (WriteFileReplacing(path, bytes, why)) return true;
    if (reason) *reason = why;
    return false;
}

namespace {
// Cairo calls this repeatedly with successive pieces of the PNG; closure is the vector that
// EncodePng passed in.
cairo_status_t AppendPngBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

bool CBitmap::EncodePng(std::vector<uint8_t>& out) const {
    out.clear();
    if (IsNull()) return false;
    if (cairo_surface_write_to_png_stream(surface_, &AppendPngBytes, &out) == CAIRO_STATUS_SUCCESS) return true;
    // Drops the part already written, so a failure never leaves half a picture in out.
    out.clear();
    return false;
}

CBitmap CBitmap::ReadPng(const std::string& path) {
    CBitmap out;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        const int w = cairo_image_surface_get_width(s);
        const int h = cairo_image_surface_get_height(s);
        const cairo_format_t f = cairo_image_surface_get_format(s);
        // Only these two formats keep a pixel in the 32-bit layout that the copy below reads.
        // Other formats, and sizes that Create refuses, give an empty bitmap.
        if ((f == CAIRO_FORMAT_ARGB32 || f == CAIRO_FORMAT_RGB24) && out.Create(w, h)) {
            cairo_surface_flush(s);
            const unsigned char* data = cairo_image_surface_get_data(s);
            const int stride = cairo_image_surface_get_stride(s);
            for (int y = 0; y < h; ++y) {
                const uint32_t* src = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
                uint32_t* dst = out.Row(y);
                // Our images are opaque; a translucent pixel keeps its
                // (premultiplied) colour as it stands.
                for (int x = 0; x < w; ++x) dst[x] = src[x] | 0xFF000000u;
            }
            out.MarkDirty();
        }
    }
    cairo_surface_destroy(s);
    return out;
}

// Two empty bitmaps count as equal. The comparison covers whole pixel words, the top byte
// included.
bool CBitmap::PixelsEqual(const CBitmap& other) const {
    if (width_ != other.width_ || height_ != other.height_ || mono_ != other.mono_) return false;
    if (IsNull() || other.IsNull()) return IsNull() == other.IsNull();
    for (int y = 0; y < height_; ++y) {
        if (std::memcmp(Row(y), other.Row(y), size_t(width_) * 4) != 0) return false;
    }
    return true;
}

namespace {
// An area wholly outside the bitmap becomes the plain empty rectangle, not one with its sides
// crossed.
CRect ClipTo(const CRect& area, int width, int height) {
    CRect r(std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, width), std::min(area.bottom, height));
    return r.left < r.right && r.top < r.bottom ? r : CRect();
}
}  // namespace

CRect CBitmap::DifferingArea(const CBitmap& other, const CRect& area) const {
    if (IsNull()) return CRect();
    const CRect r = ClipTo(area, width_, height_);
    if (r.IsRectEmpty()) return CRect();
    if (other.width_ != width_ || other.height_ != height_ || other.IsNull()) return r;
    const size_t bytes = size_t(r.Width()) * 4;
    // The horizontal bounds start crossed over, so the first differing row sets both.
    int top = -1, bottom = -1, left = r.right, right = r.left;
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* a = Row(y);
        const uint32_t* b = other.Row(y);
        // Equal rows are skipped here, which also guarantees that the two scans below meet a
        // differing pixel before they leave the area. Differences at (3, 2) and (7, 5) alone give
        // the rectangle 3, 2, 8, 6, right and bottom exclusive.
        if (std::memcmp(a + r.left, b + r.left, bytes) == 0) continue;
        if (top < 0) top = y;
        bottom = y + 1;
        int x = r.left;
        while (a[x] == b[x]) ++x;
        left = std::min(left, x);
        x = r.right - 1;
        while (a[x] == b[x]) --x;
        right = std::max(right, x + 1);
    }
    return top < 0 ? CRect() : CRect(left, top, right, bottom);
}

void CBitmap::CopyPixels(const CBitmap& from, const CRect& area) {
    // Differing sizes or an empty bitmap on either side make this do nothing, without a report.
    if (IsNull() || from.IsNull() || from.width_ != width_ || from.height_ != height_) return;
    const CRect r = ClipTo(area, width_, height_);
    if (r.IsRectEmpty()) return;
    for (int y = r.top; y < r.bottom; ++y) std::memcpy(Row(y) + r.left, from.Row(y) + r.left, size_t(r.Width()) * 4);
    MarkDirty();
}

void RecolourBitmap(CBitmap& bitmap, COLORREF from, COLORREF to) {
    if (bitmap.IsNull()) return;
    // Matching ignores the top byte, so only red, green and blue decide.
    const uint32_t key = ColourToPixel(from) & 0xFFFFFFu;
    const uint32_t white = 0xFFFFFFFFu;
    const uint32_t grey = ColourToPixel(RGB(128, 128, 128));
    const uint32_t target = ColourToPixel(to);
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint32_t* row = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const bool match = (row[x] & 0xFFFFFFu) == key;
            if (from == to) {
                row[x] = match ? white : grey;
            } else if (match) {
                row[x] = target;
            }
        }
    }
    bitmap.MarkDirty();
}
