/*
 * Keeps an off-screen bitmap in the pixel format that suits the screen's depth and copies
 * rectangles of it to a 32-bit window image. Create reads the depth from the process-wide screen
 * state, picks a format, builds a colour table for palette formats, then sizes and allocates the
 * bitmap. That order matters, because the allocation needs both the row size and the table. Blit
 * converts the stored pixels to blue, green, red and alpha bytes as it copies. A change of depth
 * takes effect at the next Create.
 */
#include "swf/bit_buffer.h"

#include <algorithm>
#include <new>

namespace swf {

ScreenState& Screen() {
    static ScreenState state;
    return state;
}

int ScreenDepth() { return Screen().depth; }

int FormatForDepth(int depth) {
    // Palette screens of fewer than 8 bits get an 8-bit palette bitmap.
    if (depth < 8) return kFormat8Bit;
    switch (depth) {
        case 8: return kFormat8Bit;
        case 15: return kFormat555;  // a 5-5-5 screen by another name
        case 16: return kFormat555;
        case 24: return kFormat24Bit;
        case 32: return kFormat32Bit;
        // Depths the player has no writer for paint a 32-bit bitmap, which
        // the window converts like any other.
        default: return kFormat32Bit;
    }
}

namespace {

int BitsForFormat(int format) {
    switch (format) {
        case kFormat8Bit: return 8;
        case kFormat555:
        case kFormat565: return 16;
        case kFormat24Bit: return 24;
        default: return 32;
    }
}

// The palette of a palette screen when none is installed: black and white,
// then the sixteen standard colours, a 6x6x6 colour cube and a grey ramp.
std::vector<PaletteEntry> DefaultPalette(int count) {
    std::vector<PaletteEntry> p;
    auto add = [&p](int r, int g, int b) {
        p.push_back({static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 255});
    };
    if (count <= 2) {
        add(0, 0, 0);
        add(255, 255, 255);
    } else {
        static const int vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                       {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                       {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                       {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        if (count == 4) {
            add(0, 0, 0);
            add(128, 128, 128);
            add(192, 192, 192);
            add(255, 255, 255);
        } else {
            for (const auto& c : vga) add(c[0], c[1], c[2]);
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 6; ++g)
                    for (int b = 0; b < 6; ++b) add(r * 51, g * 51, b * 51);
            // The colours so far number 16 + 216 = 232, so the ramp adds 24 greys, from 10 to 240,
            // and fills the table to 256 without a value passing 255.
            for (int i = 1; static_cast<int>(p.size()) < 256; ++i) add(i * 10, i * 10, i * 10);
        }
    }
    // For 8 or 16 colours this cuts the 256 built above down to the leading entries.
    p.resize(static_cast<size_t>(count));
    return p;
}

}  // namespace

std::vector<PaletteEntry> GetSystemColours() {
    const int depth = std::clamp(ScreenDepth(), 1, 8);
    // A depth above 8 counts as 8, so a 32-bit screen still yields 256 entries; a depth of 4
    // yields 16.
    const int count = 1 << depth;
    std::vector<PaletteEntry> colours = Screen().systemColours;
    if (colours.empty()) colours = DefaultPalette(count);
    colours.resize(static_cast<size_t>(count));
    for (auto& c : colours) c.flags = 255;
    return colours;
}

// ---- window image

void WindowImage::Resize(int w, int h) {
    width = std::max(0, w);
    height = std::max(0, h);
    bytes.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

uint32_t WindowImage::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const uint8_t* p = bytes.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// ---- native bitmap

void NativeBitmap::Init(int width, int height, int bitsPerPixel, int format) {
    // The old bits go first, since Row and Blit would otherwise step through them with the new row
    // size.
    Delete();
    // A width of 5 becomes 8. With a multiple of 4 pixels, rows at 8, 16, 24 or 32 bits per pixel
    // need no padding to be four-byte aligned: 8 pixels at 24 bits take 24 bytes. Width() reports
    // the rounded value.
    width_ = (std::max(0, width) + 3) & ~3;
    height_ = std::max(0, height);
    bitsPerPixel_ = bitsPerPixel;
    format_ = format;
    rowBytes_ = (bitsPerPixel_ * width_ + 7) / 8;
}

bool NativeBitmap::CreateSection(const ColorTable* palette) {
    bits_.clear();
    colours_.clear();
    if (width_ <= 0 || height_ <= 0 || rowBytes_ <= 0) return false;
    try {
        if (bitsPerPixel_ == 8) {
            if (!palette) return false;
            // An index byte in the bits can be anything up to 255, so the table gets 256 entries
            // even when the palette has fewer; Blit looks colours up without a range check.
            colours_.assign(256, PaletteEntry{});
            for (int i = 0; i < palette->Count(); ++i) {
                colours_[i] = palette->Entry(i);
                colours_[i].flags = 0;
            }
        }
        bits_.assign(static_cast<size_t>(rowBytes_) * static_cast<size_t>(height_), 0);
    } catch (const std::bad_alloc&) {
        bits_.clear();
        colours_.clear();
        return false;
    }
    return true;
}

void NativeBitmap::Delete() {
    // Swapping with an empty vector gives the memory back, which clear() need not do. The sizes
    // and format stay, so HasBits is the test for a usable bitmap.
    std::vector<uint8_t>().swap(bits_);
    colours_.clear();
}

void NativeBitmap::Blit(WindowImage& window, int x, int y, int width, int height, int srcX, int srcY) const {
    if (!HasBits()) return;
    // Clip the source and the destination together.
    if (srcX < 0) { x -= srcX; width += srcX; srcX = 0; }
    if (srcY < 0) { y -= srcY; height += srcY; srcY = 0; }
    // srcX and srcY are no longer negative here, and these steps can only raise them. With x = -3
    // and width 10, the copy starts 3 columns further into the source, covers 7 columns and lands
    // at column 0.
    if (x < 0) { srcX -= x; width += x; x = 0; }
    if (y < 0) { srcY -= y; height += y; y = 0; }
    width = std::min({width, width_ - srcX, window.width - x});
    height = std::min({height, height_ - srcY, window.height - y});
    if (width <= 0 || height <= 0) return;
    const auto& five = FiveBitTable();
    for (int row = 0; row < height; ++row) {
        const uint8_t* src = Row(srcY + row);
        uint8_t* dst = window.bytes.data() + (static_cast<size_t>(y + row) * static_cast<size_t>(window.width) + x) * 4;
        for (int col = 0; col < width; ++col, dst += 4) {
            const int sx = srcX + col;
            uint8_t b = 0, g = 0, r = 0, a = 255;
            switch (format_) {
                case kFormat8Bit: {
                    const PaletteEntry& e = colours_[src[sx]];
                    b = e.blue;
                    g = e.green;
                    r = e.red;
                    break;
                }
                case kFormat555: {
                    const unsigned v = src[2 * sx] | src[2 * sx + 1] << 8;
                    b = five[v & 31];
                    g = five[(v >> 5) & 31];
                    r = five[(v >> 10) & 31];
                    break;
                }
                case kFormat565: {
                    const unsigned v = src[2 * sx] | src[2 * sx + 1] << 8;
                    const unsigned g6 = (v >> 5) & 63;
                    b = five[v & 31];
                    // Six bits widen by the same pattern as the five-bit table: 0 stays 0, 1
                    // becomes 7 and 63 becomes 255.
                    g = static_cast<uint8_t>(g6 ? (g6 << 2) | 3 : 0);
                    r = five[(v >> 11) & 31];
                    break;
                }
                case kFormat24Bit:
                    b = src[3 * sx];
                    g = src[3 * sx + 1];
                    r = src[3 * sx + 2];
                    break;
                default:
                    b = src[4 * sx];
                    g = src[4 * sx + 1];
                    r = src[4 * sx + 2];
                    // Alpha comes from the bitmap here, while the other formats paint opaque.
                    // Fresh zero-filled bits therefore copy as transparent black at 32 bits but as
                    // opaque black at 16.
                    a = src[4 * sx + 3];
                    break;
            }
            dst[0] = b;
            dst[1] = g;
            dst[2] = r;
            dst[3] = a;
        }
    }
}

void NativeBitmap::Whiteness(WindowImage& window) { std::fill(window.bytes.begin(), window.bytes.end(), 0xFF); }

// ---- bit buffer

void CBitBuffer::FreeBits() {
    if (colourTable_) {
        // This gives up the buffer's own reference; the table is deleted if that was the last.
        // Nulling both pointers lets Create and the destructor call this again without a second
        // release.
        colourTable_->Release();
        colourTable_ = nullptr;
    }
    if (bitmap_) {
        bitmap_->Delete();
        delete bitmap_;
        bitmap_ = nullptr;
    }
}

bool CBitBuffer::Create(int clientWidth, int clientHeight) {
    FreeBits();
    ScreenState& screen = Screen();
    const int depth = screen.depth;
    // The format is worked out again only when the depth differs from the last one seen.
    if (depth != screen.rememberedDepth) {
        screen.rememberedDepth = depth;
        screen.rememberedFormat = FormatForDepth(depth);
    }
    format_ = screen.rememberedFormat;
    rowsBottomUp_ = false;  // the in-memory bitmap stores its rows top-down
    xOffset_ = 0;
    // The side limit bounds a 32-bit bitmap at 8192 * 8192 * 4 = 268435456 bytes. On rejection the
    // previous bitmap is already gone and format_ already updated.
    if (clientWidth <= 0 || clientHeight <= 0 || clientWidth > kMaxBufferSide || clientHeight > kMaxBufferSide) {
        return false;
    }
    if (format_ <= kFormat8Bit) {
        const std::vector<PaletteEntry> colours = GetSystemColours();
        colourTable_ = ColorTable::Create(colours.data(), static_cast<int>(colours.size()));
        if (!colourTable_) return false;
    }
    bitmap_ = new (std::nothrow) NativeBitmap;
    if (!bitmap_) return false;
    bitmap_->Init(clientWidth, clientHeight, BitsForFormat(format_), format_);
    // The table is null for formats above 8 bits, which CreateSection accepts. If this fails, the
    // table stays until the next FreeBits.
    if (!bitmap_->CreateSection(colourTable_)) {
        delete bitmap_;
        bitmap_ = nullptr;
    }
    return HasBits();
}

void CBitBuffer::Blit(WindowImage& window, int x, int y, int width, int height, int srcX, int srcY) const {
    if (HasBits()) bitmap_->Blit(window, x, y, width, height, srcX, srcY);
}

}  // namespace swf
