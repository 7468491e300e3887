/*
 * Holds picture strips in memory, converts them from and to PNG through cairo, and hands out their
 * frames in eight orientations. A CVisual loads on first use: GetBitmap calls LoadBitmaps, which
 * puts the upright strip in slot 0 and reads those orientations that have a file of their own; the
 * others are turned by Generate when first asked for. loaded_, made_ and present_ record what has
 * been tried and which slots hold a picture, and keys_ holds the background colour of each slot.
 * HitTestPixel and GetFrame get their pixels through GetBitmap, so a first call to them may read
 * files.
 */
#include "graphics/visual/visual.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/file_io.h"
#include "platform/orientation.h"

// --- Pixels ---

CVisualBitmap::CVisualBitmap(int w, int h, uint32_t fill) {
    if (w <= 0 || h <= 0) return;
    width = w;
    height = h;
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), fill);
}

// The source area may reach past the bitmap; those pixels keep the outside colour. Cropping 4
// pixels from x = 14 of a 16 wide bitmap copies two columns and fills two.
CVisualBitmap CVisualBitmap::Crop(int x, int y, int w, int h, uint32_t outside) const {
    CVisualBitmap out(w, h, outside);
    for (int row = 0; row < out.height; ++row)
        for (int col = 0; col < out.width; ++col)
            if (Contains(x + col, y + row)) out.Set(col, row, At(x + col, y + row));
    return out;
}

// Equal from and to select a second mode: pixels of that colour turn white and the rest silhouette
// grey. Otherwise only pixels equal to from change. The match is on the full 32-bit value, alpha
// included.
void RecolourBitmap(CVisualBitmap& bitmap, uint32_t from, uint32_t to) {
    for (uint32_t& p : bitmap.pixels) {
        if (from == to) p = p == from ? kPictureWhite : kPictureSilhouetteGrey;
        else if (p == from) p = to;
    }
}

// --- PNG ---

namespace {
struct ReadCursor {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Cairo's read callback: it delivers exactly length bytes or an error. pos never passes size, so
// the subtraction cannot wrap.
cairo_status_t ReadBytes(void* closure, unsigned char* out, unsigned int length) {
    auto* c = static_cast<ReadCursor*>(closure);
    if (length > c->size - c->pos) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, c->data + c->pos, length);
    c->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t WriteBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// The width and height a PNG header states, read before the decoder
// allocates anything.
bool PngHeaderSize(const uint8_t* data, size_t size, uint32_t* w, uint32_t* h) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 24 bytes cover the signature, the chunk length and type, and the two sizes read below, so no
    // read passes the end.
    if (size < 24 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    auto be32 = [&](size_t at) {
        return (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) | (uint32_t{data[at + 2]} << 8) |
               uint32_t{data[at + 3]};
    };
    *w = be32(16);
    *h = be32(20);
    return true;
}
}  // namespace

// The stated size is checked before cairo sees the data, and compared again with the surface cairo
// made. *out changes only on success.
bool DecodePng(const uint8_t* data, size_t size, CVisualBitmap* out, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    uint32_t w = 0, h = 0;
    if (!data || !PngHeaderSize(data, size, &w, &h)) return fail("not a PNG file");
    if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide ||
        static_cast<size_t>(w) * h > kMaxPicturePixels)
        return fail("the picture is empty or too large");
    ReadCursor cursor{data, size, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(&ReadBytes, &cursor);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return fail("the PNG data could not be decoded");
    }
    cairo_surface_flush(s);
    const int width = cairo_image_surface_get_width(s);
    const int height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const cairo_format_t format = cairo_image_surface_get_format(s);
    const unsigned char* bytes = cairo_image_surface_get_data(s);
    if (!bytes || (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) ||
        static_cast<uint32_t>(width) != w || static_cast<uint32_t>(height) != h) {
        cairo_surface_destroy(s);
        return fail("the PNG data has an unexpected form");
    }
    CVisualBitmap bitmap(width, height, 0);
    for (int y = 0; y < height; ++y) {
        // Rows are found by stride, since cairo may pad them; one pixel is a 32-bit value in
        // machine byte order in both accepted formats.
        const auto* row = reinterpret_cast<const uint32_t*>(bytes + static_cast<size_t>(y) * static_cast<size_t>(stride));
        // Pictures are opaque: whatever the file says about alpha, every
        // pixel counts with its colour.
        for (int x = 0; x < width; ++x) bitmap.Set(x, y, row[x] | 0xFF000000u);
    }
    cairo_surface_destroy(s);
    *out = std::move(bitmap);
    return true;
}

bool LoadPngFile(const std::string& path, CVisualBitmap* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    // A picture of the largest size needs far less than this even stored raw.
    if (length <= 0 || length > static_cast<std::streamoff>(kMaxPicturePixels * 4 + (1 << 20))) {
        if (error) *error = path + ": empty or too large";
        return false;
    }
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::string why;
    if (!DecodePng(bytes.data(), bytes.size(), out, &why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    return true;
}

// Returns false for an empty bitmap or a null out. After a failed write *out may hold part of a
// file, so use it only on true.
bool EncodePng(const CVisualBitmap& bitmap, std::vector<uint8_t>* out) {
    if (bitmap.IsEmpty() || !out) return false;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap.width, bitmap.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    cairo_surface_flush(s);
    unsigned char* bytes = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < bitmap.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bytes + static_cast<size_t>(y) * static_cast<size_t>(stride));
        for (int x = 0; x < bitmap.width; ++x) row[x] = bitmap.At(x, y) | 0xFF000000u;
    }
    // Cairo must be told that the pixels were written directly, or it may use stale contents when
    // it writes the surface out.
    cairo_surface_mark_dirty(s);
    out->clear();
    cairo_status_t status = cairo_surface_write_to_png_stream(s, &WriteBytes, out);
    cairo_surface_destroy(s);
    return status == CAIRO_STATUS_SUCCESS;
}

bool SavePngFile(const CVisualBitmap& bitmap, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!EncodePng(bitmap, &bytes)) return false;
    std::string reason;
    return WriteFileReplacing(path, bytes, reason);
}

// --- CVisual ---

CVisual::CVisual(CVisualDescription description) : desc_(std::move(description)) {
    desc_.orientationMask |= 1u;
}

// Takes a ready strip instead of a file. Nothing is checked here; LoadBitmaps tests the frame
// sizes against the strip on first use.
CVisual::CVisual(CVisualBitmap base, int frameWidth, int frameHeight, int frameCount, uint32_t orientationMask,
                 int markInset)
    : fromMemory_(true) {
    desc_.frameWidth = frameWidth;
    desc_.frameHeight = frameHeight;
    desc_.frameCount = frameCount;
    desc_.orientationMask = orientationMask | 1u;
    desc_.markInset = markInset;
    bitmaps_[0] = std::move(base);
}

// Clearing a bit keeps the slot's picture, but GetBitmap no longer returns it. After loading, a
// newly set bit without a picture is marked as still to be made. Passing 0x14 stores 0x15, which
// allows orientations 0, 2 and 4.
void CVisual::SetOrientationMask(uint32_t mask) {
    desc_.orientationMask = mask | 1u;
    // Orientations allowed after loading are made when first asked for.
    if (loaded_)
        for (int k = 1; k < 8; ++k)
            if (!present_[static_cast<size_t>(k)] && TestBitAt(k, desc_.orientationMask))
                made_[static_cast<size_t>(k)] = false;
}

CSize CVisual::GetFrameSize(int orientation) const {
    if (IsQuarterTurnedOrientation(orientation)) return {desc_.frameHeight, desc_.frameWidth};
    return {desc_.frameWidth, desc_.frameHeight};
}

CPoint CVisual::GetBorderInset() const { return IsBorderless() ? CPoint(0, 0) : CPoint(1, 1); }

// Frames lie side by side in turned strips too: frame 2 of a 16 by 48 set starts at x = 32 upright
// and at x = 96 after a quarter turn. The frame number is not checked here.
CPoint CVisual::GetSourceOffset(int frame, int orientation) const {
    return CPoint(frame * GetFrameSize(orientation).cx, 0);
}

bool CVisual::LoadBase() {
    if (fromMemory_) {
        if (bitmaps_[0].IsEmpty()) {
            error_ = "no picture";
            return false;
        }
        return true;
    }
    if (desc_.file.empty()) {
        error_ = "no picture file";
        return false;
    }
    std::string path = desc_.directory.empty() ? desc_.file : desc_.directory + "/" + desc_.file;
    return LoadPngFile(path, &bitmaps_[0], &error_);
}

// Runs once: loaded_ is set first, so a failure is remembered as well and later calls just return
// present_[0]. The result speaks for the upright picture only; a bad file for another orientation
// leaves its reason in error_, if none is there yet, and the load still returns true.
bool CVisual::LoadBitmaps() {
    if (loaded_) return present_[0];
    loaded_ = true;
    const bool sizesOk = desc_.frameWidth > 0 && desc_.frameHeight > 0 && desc_.frameCount > 0 &&
                         desc_.frameWidth <= kMaxPictureSide && desc_.frameHeight <= kMaxPictureSide &&
                         desc_.frameCount <= kMaxPictureSide;
    if (!sizesOk) {
        error_ = "the frame size or count is out of range";
        bitmaps_[0] = {};
        return false;
    }
    if (!LoadBase()) {
        bitmaps_[0] = {};
        return false;
    }
    // The strip must hold every frame it promises.
    if (static_cast<int64_t>(desc_.frameWidth) * desc_.frameCount > bitmaps_[0].width ||
        desc_.frameHeight > bitmaps_[0].height) {
        error_ = "the picture is smaller than its frames";
        bitmaps_[0] = {};
        return false;
    }
    present_[0] = true;
    // The top-left pixel gives the background colour. It serves every slot at first, because
    // turned pictures are filled with it; a slot with its own file takes its own corner pixel
    // below.
    keys_.fill(bitmaps_[0].At(0, 0));
    for (int k = 1; k < 8; ++k) {
        if (!TestBitAt(k, desc_.orientationMask)) continue;
        const auto slot = static_cast<size_t>(k);
        const std::string& own = desc_.orientationFiles[slot];
        if (!own.empty()) {
            CSize size = GetFrameSize(k);
            std::string why;
            std::string path = desc_.directory.empty() ? own : desc_.directory + "/" + own;
            if (LoadPngFile(path, &bitmaps_[slot], &why) &&
                static_cast<int64_t>(size.cx) * desc_.frameCount <= bitmaps_[slot].width &&
                size.cy <= bitmaps_[slot].height) {
                present_[slot] = true;
                keys_[slot] = bitmaps_[slot].At(0, 0);
            } else {
                // why is empty when the file loaded but is too small for its frames, hence the two
                // messages. The first error met is kept.
                bitmaps_[slot] = {};
                if (error_.empty()) error_ = why.empty() ? own + ": smaller than its frames" : why;
            }
            continue;
        }
        // Turned from the upright picture when first asked for: placing a
        // part's terminals reads only the upright picture.
        made_[slot] = false;
    }
    return true;
}

const CVisualBitmap* CVisual::GetBitmap(int orientation) {
    if (orientation < 0 || orientation > 7 || !TestBitAt(orientation, desc_.orientationMask)) return nullptr;
    LoadBitmaps();
    const auto slot = static_cast<size_t>(orientation);
    if (!made_[slot]) {
        made_[slot] = true;
        if (present_[0]) {
            bitmaps_[slot] = Generate(orientation);
            present_[slot] = !bitmaps_[slot].IsEmpty();
        }
    }
    return present_[slot] ? &bitmaps_[slot] : nullptr;
}

CPoint CVisual::RotationNudge(int kind, int orientation) {
    // Per rotation kind and orientation, a shift of the source centre with
    // y counted upwards, for pictures whose symbol is not centred in its
    // frame.
    static constexpr int8_t kTable[20][8][2] = {
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 0}},
        {{0, 0}, {0, 1}, {0, 1}, {0, 2}, {0, 2}, {0, 1}, {0, 1}, {0, 2}},
        {{0, 0}, {0, 2}, {1, 2}, {1, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {1, 2}, {1, 1}, {0, 1}, {0, 2}},
        {{0, 0}, {0, 0}, {1, 0}, {1, 2}, {1, 0}, {1, 1}, {0, 0}, {0, 0}},
        {{0, 0}, {0, 1}, {0, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {0, -1}, {0, -1}, {0, 1}, {0, 1}, {0, -1}, {0, -1}, {0, 1}},
        {{0, 0}, {0, -1}, {1, -1}, {1, 0}, {1, 0}, {1, -1}, {0, -1}, {0, 0}},
        {{0, 0}, {0, 1}, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {0, -1}, {0, -1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {0, -2}, {0, -2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {0, 1}, {1, 2}, {1, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {0, 1}, {0, 1}, {0, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {0, -3}, {0, -3}, {0, -2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {0, 2}, {1, 2}, {1, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    };
    if (kind < 0 || kind >= 20 || orientation < 0 || orientation > 7) return {0, 0};
    return {kTable[kind][orientation][0], kTable[kind][orientation][1]};
}

CVisualBitmap CVisual::Generate(int orientation) const {
    const CVisualBitmap& base = bitmaps_[0];
    if (base.IsEmpty()) return {};
    const int fw = desc_.frameWidth, fh = desc_.frameHeight;
    const CSize turned = GetFrameSize(orientation);
    const uint32_t key = base.At(0, 0);
    // Filled with the background colour, so target pixels that no source pixel reaches count as
    // background.
    CVisualBitmap out(turned.cx * desc_.frameCount, turned.cy, key);
    const CPoint nudge = RotationNudge(desc_.rotationKind, orientation);
    // Pixel centres: turning about the middle of the frame maps pixels onto
    // pixels. The nudge counts y upwards.
    const CFloatPoint centre{fw / 2.0f - 0.5f + static_cast<float>(nudge.x), fh / 2.0f - 0.5f - static_cast<float>(nudge.y)};
    // A 16 by 48 frame turned by a quarter has centre (7.5, 23.5) and target (23.5, 7.5); a nudge
    // of {1, 1} moves centre to (8.5, 22.5).
    const CFloatPoint target{turned.cx / 2.0f - 0.5f, turned.cy / 2.0f - 0.5f};
    for (int i = 0; i < desc_.frameCount; ++i) {
        const int sx0 = i * fw;
        const int dx0 = i * turned.cx;
        for (int y = 0; y < fh; ++y) {
            for (int x = 0; x < fw; ++x) {
                if (!base.Contains(sx0 + x, y)) continue;
                CFloatPoint p = RotatePointInRectF(0, orientation, CFloatPoint{static_cast<float>(x), static_cast<float>(y)},
                                                   centre, true, -1);
                // Taking off centre and adding target moves the point from the middle of the
                // source frame to the middle of the turned one; rounding removes float error left
                // by the turn.
                const int tx = static_cast<int>(std::lround(p.x - centre.x + target.x));
                const int ty = static_cast<int>(std::lround(p.y - centre.y + target.y));
                // A nudge can push pixels over the edge. Testing against one frame, not the whole
                // strip, keeps them out of the neighbouring frame.
                if (tx < 0 || ty < 0 || tx >= turned.cx || ty >= turned.cy) continue;
                out.Set(dx0 + tx, ty, base.At(sx0 + x, y));
            }
        }
    }
    return out;
}

// True when the pixel differs from the orientation's background colour. x and y count within one
// frame. *colour, if given, is set on every path: 0 without a picture, the background colour
// outside the frame.
bool CVisual::HitTestPixel(int x, int y, int orientation, uint32_t* colour, int frame) {
    const CVisualBitmap* bitmap = GetBitmap(orientation);
    if (!bitmap || bitmap->IsEmpty()) {
        if (colour) *colour = 0;
        return false;
    }
    // Read after GetBitmap, because the first call there loads the pictures and fills keys_.
    const uint32_t key = keys_[static_cast<size_t>(orientation)];
    const CSize size = GetFrameSize(orientation);
    if (frame < 0 || frame >= desc_.frameCount || x < 0 || y < 0 || x >= size.cx || y >= size.cy) {
        if (colour) *colour = key;
        return false;
    }
    const CPoint origin = GetSourceOffset(frame, orientation);
    const uint32_t c = bitmap->Contains(origin.x + x, origin.y + y) ? bitmap->At(origin.x + x, origin.y + y) : key;
    if (colour) *colour = c;
    return c != key;
}

// Works on a copy, so recolouring never reaches the stored picture. A recolour of 0 changes
// nothing, 2 or more leaves white as it is and makes all else silhouette grey, and other values
// turn green to white and black to light grey.
CVisualBitmap CVisual::GetFrame(int frame, int orientation, int recolour) {
    const CVisualBitmap* bitmap = GetBitmap(orientation);
    if (!bitmap || frame < 0 || frame >= desc_.frameCount) return {};
    const CSize size = GetFrameSize(orientation);
    const CPoint origin = GetSourceOffset(frame, orientation);
    CVisualBitmap copy = bitmap->Crop(origin.x, origin.y, size.cx, size.cy, keys_[static_cast<size_t>(orientation)]);
    if (recolour >= 2) {
        RecolourBitmap(copy, kPictureWhite, kPictureWhite);
    } else if (recolour != 0) {
        RecolourBitmap(copy, kPictureGreen, kPictureWhite);
        RecolourBitmap(copy, kPictureBlack, kPictureLightGrey);
    }
    return copy;
}

// An empty list counts as known too, and FindMarks then returns it without looking at the picture.
void CVisual::SetKnownMarks(std::vector<Mark> marks) {
    knownMarks_ = std::move(marks);
    marksKnown_ = true;
}

// Scans four lines of the upright frame for pixels that are not background, clockwise from the top
// right: right side (1), bottom (2), left (3), top (0). For a 16 by 48 frame with inset 1 these
// are column 15, row 47, column 0 and row 0. With inset 0 the lines fall outside the frame and
// give nothing. A corner pixel can be listed twice, once for each side it lies on.
std::vector<CVisual::Mark> CVisual::FindMarks() {
    if (marksKnown_) return knownMarks_;
    std::vector<Mark> marks;
    const int w = desc_.frameWidth, h = desc_.frameHeight, i = desc_.markInset;
    if (!GetBitmap(0)) return marks;
    for (int row = 0; row < h; ++row)
        if (HitTestPixel(w - i, row, 0)) marks.push_back({1, w - i, row});
    for (int col = w - 1; col >= 0; --col)
        if (HitTestPixel(col, h - i, 0)) marks.push_back({2, col, h - i});
    for (int row = h - 1; row >= 0; --row)
        if (HitTestPixel(i - 1, row, 0)) marks.push_back({3, i - 1, row});
    for (int col = 0; col < w; ++col)
        if (HitTestPixel(col, i - 1, 0)) marks.push_back({0, col, i - 1});
    return marks;
}
