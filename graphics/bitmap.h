// Device bitmaps: the images that device contexts draw on and copy from.
//
// Every bitmap is a Cairo ARGB32 image with all pixels opaque. A monochrome
// bitmap (the masks of sprites) has the same storage but holds only black
// and white; block copies between monochrome and colour bitmaps convert the
// way the classic drawing interface does (see CDC::BitBlt).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/draw_types.h"
#include "platform/geometry.h"

typedef struct _cairo_surface cairo_surface_t;

// What a bitmap says about itself (the framework's bitmap description).
struct CBitmapDescription {
    int32_t width = 0;
    int32_t height = 0;
    int32_t widthBytes = 0;
    uint16_t planes = 1;
    uint16_t bitsPixel = 0;
};

// The pixel word of the image surfaces (0xAARRGGBB) and back.
constexpr uint32_t ColourToPixel(COLORREF c) {
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
           static_cast<uint32_t>(GetBValue(c));
}
constexpr COLORREF PixelToColour(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }
// The monochrome form of a colour: white when it is light, black otherwise.
constexpr uint32_t MonoPixel(uint32_t p) {
    const uint32_t lum = ((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11;
    return lum >= 12800 ? 0xFFFFFFFFu : 0xFF000000u;
}

class CBitmap {
public:
    // Beyond these an image surface cannot be made; a request for more is
    // refused like an exhausted resource.
    static constexpr int kMaxDimension = 32767;
    static constexpr int64_t kMaxPixels = int64_t{1} << 26;

    CBitmap() = default;
    ~CBitmap();
    CBitmap(CBitmap&& other) noexcept;
    CBitmap& operator=(CBitmap&& other) noexcept;
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    // Makes a bitmap of the size, all black. False (and the bitmap empty)
    // when the size is not positive or too large, or memory runs out.
    bool Create(int width, int height, bool monochrome = false);
    void DeleteObject();
    // A copy with its own pixels (empty when this is empty).
    CBitmap Clone() const;

    bool IsNull() const { return surface_ == nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    CSize GetSize() const { return {width_, height_}; }
    bool IsMonochrome() const { return mono_; }
    CBitmapDescription GetDescription() const;

    // The pixel as a colour; CLR_INVALID outside the bitmap or when empty.
    COLORREF GetPixel(int x, int y) const;
    // Sets a pixel (a monochrome bitmap takes the colour's light or dark
    // form); nothing outside the bitmap.
    void SetPixel(int x, int y, COLORREF colour);
    void Fill(COLORREF colour);

    // Direct access to the pixel words (0xAARRGGBB) of a row. The caller
    // keeps inside 0 <= x < Width(), 0 <= y < Height().
    uint32_t* Row(int y);
    const uint32_t* Row(int y) const;
    // Tells Cairo that the pixels were changed directly.
    void MarkDirty();
    cairo_surface_t* Surface() const { return surface_; }

    // PNG files (tests and tools); reading gives an empty bitmap on failure.
    // Writing goes through the safe writer: false, with the reason in
    // `reason` when given, leaves the old file as it was.
    bool WritePng(const std::string& path, std::string* reason = nullptr) const;
    static CBitmap ReadPng(const std::string& path);

    // Same size, same kind and the same pixels.
    bool PixelsEqual(const CBitmap& other) const;
    // The smallest rectangle within `area` (clipped to this bitmap) that
    // holds every pixel where the two bitmaps differ: empty when they agree
    // there, the whole clipped area when their sizes differ.
    CRect DifferingArea(const CBitmap& other, const CRect& area) const;
    // Copies the pixels of `area` (clipped) from a bitmap of the same size.
    void CopyPixels(const CBitmap& from, const CRect& area);
    // The bitmap as PNG bytes; false (out empty) for an empty bitmap.
    bool EncodePng(std::vector<uint8_t>& out) const;

private:
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool mono_ = false;
};

// A colour table. Every device of this program shows true colour, so a
// palette only carries the colours of a picture along; nothing is realised.
class CPalette {
public:
    bool HasPalette() const { return !entries_.empty(); }
    const std::vector<COLORREF>& Entries() const { return entries_; }
    void SetEntries(std::vector<COLORREF> entries) { entries_ = std::move(entries); }
    void DeleteObject() { entries_.clear(); }

private:
    std::vector<COLORREF> entries_;
};

// Recolours a bitmap in place. With from == to it becomes a disabled look:
// pixels of that colour white, every other pixel grey (128, 128, 128).
// Otherwise the pixels of colour `from` take colour `to` and the rest stay.
void RecolourBitmap(CBitmap& bitmap, COLORREF from, COLORREF to);
