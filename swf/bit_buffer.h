// The player's screen bitmap and bit buffer.
//
// The player paints into an off-screen bitmap of the screen's depth and
// copies the changed part to its window. Here the bitmap lives in memory:
// rows top-down with four-byte aligned row bytes, and 32-bit pixels in the
// byte order of a Cairo ARGB32 image surface (blue, green, red, alpha), so
// that the host window can wrap the bits in a surface as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "swf/bitmap.h"

namespace swf {

// What the player knows of the screen. Process-wide; the host window sets
// it, headless runs keep a 32-bit screen, tests set what they need.
struct ScreenState {
    int depth = 32;                           // bits per pixel times planes
    std::vector<PaletteEntry> systemColours;  // palette screens; default when empty
    // The last depth the bit buffer saw (-1: none) and its pixel format.
    int rememberedDepth = -1;
    int rememberedFormat = kFormat32Bit;
    void Reset() { *this = ScreenState{}; }
};
ScreenState& Screen();

int ScreenDepth();
// 8 -> 3, 16 -> 4, 24 -> 6, 32 -> 7; any depth below 8 -> 3 (an 8-bit
// palette bitmap). 15 is taken as 5-5-5 and any other depth as 32 bits, for
// which the player has writers.
int FormatForDepth(int depth);
// The screen's system palette: 2^depth entries (at most 256) of blue, green,
// red, 255: the installed colours, or a fixed default palette.
std::vector<PaletteEntry> GetSystemColours();

// A 32-bit image in Cairo ARGB32 byte order (row bytes 4 * width) standing
// for the player window's client area.
struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
    void Resize(int w, int h);
    uint32_t Pixel(int x, int y) const;  // 0xAARRGGBB
};

class NativeBitmap {
public:
    // Sizes the bitmap: the width rounded up to a multiple of 4.
    void Init(int width, int height, int bitsPerPixel, int format);
    // Allocates the zero-filled bits; palette bitmaps copy the colours.
    bool CreateSection(const ColorTable* palette);
    void Delete();
    // Copies a rectangle of the bitmap to the window image at (x, y),
    // clipped to both.
    void Blit(WindowImage& window, int x, int y, int width, int height, int srcX, int srcY) const;
    // Paints the window white.
    static void Whiteness(WindowImage& window);

    bool HasBits() const { return !bits_.empty(); }
    uint8_t* Row(int y) { return bits_.data() + static_cast<size_t>(y) * static_cast<size_t>(rowBytes_); }
    const uint8_t* Row(int y) const { return bits_.data() + static_cast<size_t>(y) * static_cast<size_t>(rowBytes_); }
    int Format() const { return format_; }
    int BitsPerPixel() const { return bitsPerPixel_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int RowBytes() const { return rowBytes_; }
    const std::vector<PaletteEntry>& Colours() const { return colours_; }

private:
    int format_ = kFormat32Bit;
    int bitsPerPixel_ = 32;
    int width_ = 0;
    int height_ = 0;
    int rowBytes_ = 0;
    std::vector<uint8_t> bits_;
    std::vector<PaletteEntry> colours_;  // 8-bit bitmaps
};

// The largest client area the buffer makes a bitmap for.
constexpr int kMaxBufferSide = 8192;

class CBitBuffer {
public:
    CBitBuffer() = default;
    ~CBitBuffer() { FreeBits(); }
    CBitBuffer(const CBitBuffer&) = delete;
    CBitBuffer& operator=(const CBitBuffer&) = delete;

    // Makes a bitmap for a client area of the screen's depth; true when a
    // bitmap with bits exists afterwards.
    bool Create(int clientWidth, int clientHeight);
    void FreeBits();
    bool HasBits() const { return bitmap_ && bitmap_->HasBits(); }
    void Blit(WindowImage& window, int x, int y, int width, int height, int srcX, int srcY) const;
    static void Whiteness(WindowImage& window) { NativeBitmap::Whiteness(window); }

    NativeBitmap* Bitmap() { return bitmap_; }
    const NativeBitmap* Bitmap() const { return bitmap_; }
    ColorTable* Colours() const { return colourTable_; }
    int Format() const { return format_; }
    // The bitmap's rows are stored top-down (the rasteriser asks).
    bool RowsBottomUp() const { return rowsBottomUp_; }
    int XOffset() const { return xOffset_; }

    int flags = 0;  // set to 1 by the player core before it creates the bits

private:
    NativeBitmap* bitmap_ = nullptr;
    ColorTable* colourTable_ = nullptr;
    int format_ = kFormat32Bit;
    bool rowsBottomUp_ = false;
    int xOffset_ = 0;
};

}  // namespace swf
