// Colour tables and player bitmaps.
//
// `ColorTable` is a palette with an inverse colour cube (4096 cells of 16
// levels per channel) that answers the nearest palette index of a colour.
// `PlayerBitmap` is the decoded image of a bitmap character in one of the
// player's pixel formats; bitmap fills fetch and sample its pixels as lanes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "swf/color.h"
#include "swf/geometry.h"

namespace swf {

// Pixel format codes of bitmaps and of the screen bitmap.
enum PixelFormat : int {
    kFormat1Bit = 0,
    kFormat2Bit = 1,
    kFormat4Bit = 2,
    kFormat8Bit = 3,    // palette index
    kFormat555 = 4,     // 16 bits, red 10-14, green 5-9, blue 0-4
    kFormat565 = 5,     // screen bitmaps only
    kFormat24Bit = 6,   // screen bitmaps only: bytes blue, green, red
    kFormat32Bit = 7,   // screen bitmaps: bytes blue, green, red, alpha
};
// Bitmaps use the lossless codes of the file format, where 5 is 32 bits.
constexpr int kBitmap8Bit = 3;
constexpr int kBitmap555 = 4;
constexpr int kBitmap32Bit = 5;

// The largest pixel block a bitmap may have; larger images are refused
// before anything is allocated.
constexpr size_t kMaxBitmapBytes = size_t{32} << 20;

// The five-bit to eight-bit expansion of 5-5-5 pixels.
const std::array<uint8_t, 32>& FiveBitTable();
// Bilinear weights (pixel, right, below, below-right) summing to 8, at index
// x step * 8 + y step for steps 0 to 7 of the fractions.
const std::array<std::array<uint8_t, 4>, 64>& BilinearTable();

// A palette entry of the colour table and of the screen: blue, green, red
// and a byte no lookup reads.
struct PaletteEntry {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t flags = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

class ColorTable {
public:
    // A table with reference count 1 and its cube built, or null.
    static ColorTable* Create(const PaletteEntry* entries, int count);
    void AddRef() { ++refCount_; }
    // Lowers the count, deletes the table at 0, and answers the new count.
    int Release();

    int Count() const { return count_; }
    const PaletteEntry& Entry(int i) const { return entries_[i]; }
    // The nearest palette index of a colour by the cube.
    uint8_t Lookup(int red, int green, int blue) const {
        return cube_[(red >> 4) << 8 | (green >> 4) << 4 | (blue >> 4)];
    }
    const std::array<uint8_t, 4096>& Cube() const { return cube_; }

private:
    ColorTable() = default;
    void BuildCube();

    int refCount_ = 1;
    int count_ = 0;
    std::array<PaletteEntry, 256> entries_{};
    std::array<uint8_t, 4096> cube_{};
};

// Equal counts and equal blue, green and red bytes in every entry.
bool PalettesEqual(const PaletteEntry* a, int countA, const PaletteEntry* b, int countB);
void CopyPalette(PaletteEntry* dst, const PaletteEntry* src, int count);

// Row bytes of a bitmap format at a width (palette and 16-bit rows padded to
// four bytes).
int BitmapRowBytes(int format, int width);

struct PlayerBitmap {
    std::vector<uint8_t> pixels;    // rowBytes * height, zero-filled at Init
    std::vector<uint32_t> palette;  // 0xAARRGGBB words (palette formats)
    int format = kBitmap32Bit;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    int useCount = 0;     // bitmap fills hold the bitmap through it
    bool hasAlpha = false;

    // Sizes the bitmap and copies the palette (formats 0 to 3). Refuses
    // sizes below 1 pixel, unknown formats and blocks above the cap.
    bool Init(int format, int width, int height, const uint32_t* paletteWords = nullptr, int paletteCount = 0);
    void Reset();
    void Free() { Reset(); }
    bool HasImage() const { return width > 0 && height > 0 && !pixels.empty(); }

    // The pixel at (x, y), both clamped to the image, as lanes.
    Lanes FetchPixel(int x, int y) const;
    // The bilinear sample at (x, y) in 16.16 bitmap pixels.
    Lanes SampleBilinear(Fixed x, Fixed y) const;
};

// Lossless pixel data arrive in the file's byte order: 5-5-5 pixels swap
// their two bytes and 32-bit pixels turn alpha, red, green, blue into blue,
// green, red, alpha. Other formats are left alone.
void SwapPixelBytes(uint8_t* data, size_t count, int format);

}  // namespace swf
