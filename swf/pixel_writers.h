// The pixel-format layer of the rasteriser: rows of the destination bitmap
// read into colour lanes and written back from them in every pixel format
// (1, 2, 4 and 8-bit palette, 5-5-5, 5-6-5, 24 and 32 bits), with ordered
// dithering or error diffusion for palette displays and ordered dithering
// for 16-bit ones; and the fixed tables these use.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "swf/bitmap.h"

namespace swf {

// Destination pixel formats beyond those of bitmap.h.
constexpr int kFormat32BitAlt = 8;  // 32 bits like format 7

// One pixel as colour lanes: blue | green << 16 and red | alpha << 16, each
// lane 0 to 255, premultiplied by alpha.
struct LanePair {
    uint32_t bg = 0;
    uint32_t ra = 0;
    friend bool operator==(const LanePair&, const LanePair&) = default;
};

inline LanePair MakeLanePair(uint32_t blue, uint32_t green, uint32_t red, uint32_t alpha) {
    return {blue | green << 16, red | alpha << 16};
}
inline uint32_t LaneBlue(const LanePair& p) { return p.bg & 0xFFFF; }
inline uint32_t LaneGreen(const LanePair& p) { return p.bg >> 16; }
inline uint32_t LaneRed(const LanePair& p) { return p.ra & 0xFFFF; }
inline uint32_t LaneAlpha(const LanePair& p) { return p.ra >> 16; }

// Source-over of a premultiplied pixel onto another.
inline LanePair BlendPixel(const LanePair& s, const LanePair& d) {
    const uint32_t k = 256 - LaneAlpha(s);
    return {s.bg + (((d.bg * k) >> 8) & 0x00FF00FF), s.ra + (((d.ra * k) >> 8) & 0x00FF00FF)};
}

// Spans are worked in chunks of at most this many pixels.
constexpr int kChunkPixels = 256;

// Fixed tables.
extern const uint8_t kDither8[8][8];     // ordered dither of 8-bit output, 0 to 15
extern const uint8_t kDiffusionBias[8][8];  // 0 or 7
extern const uint8_t kDither16[4][4];    // ordered dither of 16-bit output, 0 to 7
extern const uint16_t kPatternLevels[17];
// Squares j * j for j = 0 to 256, clamped to 0xFFFF.
const std::array<uint16_t, 257>& SquaresTable();
// Cube index contribution of a dithered channel value v (0 to 270).
inline int CubeLevel(int v) { return v < 0 ? 0 : (v >> 4) > 15 ? 15 : v >> 4; }

// 8-bit writer modes.
constexpr int kDitherOrdered = 1;
constexpr int kDitherDiffusion = 2;

// The destination of a paint: a bitmap's rows in one pixel format.
struct Destination {
    uint8_t* bits = nullptr;
    int rowBytes = 0;
    int format = kFormat32Bit;
    int width = 0;   // pixels in a row
    int height = 0;
    bool bottomUp = false;
    int xOffset = 0;  // added to every column
    const ColorTable* colours = nullptr;  // palette formats
    int ditherMode = kDitherOrdered;

    // The current row.
    uint8_t* row = nullptr;
    int y = -1;

    // Error-diffusion rows: three ints per pixel with one pixel of margin on
    // the left and one on the right.
    std::vector<int> errorThis;
    std::vector<int> errorNext;

    // Makes row y current (a row outside the bitmap selects none) and moves
    // the diffusion errors on by one row when the row changes.
    void SelectRow(int y);
    void FreeErrorRows();
    bool IsPalette() const { return format <= kFormat8Bit; }
};

// Lanes of pixels x0 to x1 (exclusive) of the current row into the
// destination; x0 and x1 lie within the row.
void WriteSpan(Destination& d, int x0, int x1, const LanePair* lanes);
// Destination pixels into lanes.
void ReadSpan(const Destination& d, int x0, int x1, LanePair* lanes);
// The palette index of a colour by the ordered 8-bit writer at column x.
uint8_t OrderedIndex(const Destination& d, int x, int red, int green, int blue);
// Stores a palette index or a packed pixel value at column x of the row.
void PutIndex(Destination& d, int x, uint8_t index);
// The colour of palette index i as opaque lanes.
LanePair PaletteLanes(const ColorTable* colours, int index);

}  // namespace swf
