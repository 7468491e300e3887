// Colour lanes and colour transforms of the movie player.
//
// Pixels travel through the rasteriser as four 16-bit lanes blue, green,
// red, alpha (premultiplied), two lanes per 32-bit word. Colour words are
// red | green << 8 | blue << 16 | alpha << 24. Colour transforms carry 8.8
// multipliers (256 is 1.0) and add terms in colour units.
#pragma once

#include <cstddef>
#include <cstdint>

namespace swf {

struct Lanes {
    uint16_t blue = 0;
    uint16_t green = 0;
    uint16_t red = 0;
    uint16_t alpha = 0;
    friend bool operator==(const Lanes&, const Lanes&) = default;
};

inline uint32_t ColorWord(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha = 255) {
    return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16 | (alpha & 0xFF) << 24;
}
inline uint8_t WordRed(uint32_t c) { return c & 0xFF; }
inline uint8_t WordGreen(uint32_t c) { return (c >> 8) & 0xFF; }
inline uint8_t WordBlue(uint32_t c) { return (c >> 16) & 0xFF; }
inline uint8_t WordAlpha(uint32_t c) { return c >> 24; }

// The flags word says which terms differ from the identity.
constexpr int kCxHasMultiply = 0x1;
constexpr int kCxHasAdd = 0x2;

struct ColorTransform {
    int32_t flags = 0;
    int16_t alphaMul = 256;
    int16_t alphaAdd = 0;
    int16_t redMul = 256;
    int16_t redAdd = 0;
    int16_t greenMul = 256;
    int16_t greenAdd = 0;
    int16_t blueMul = 256;
    int16_t blueAdd = 0;
    friend bool operator==(const ColorTransform&, const ColorTransform&) = default;
};

ColorTransform CxIdentity();
void CxUpdateFlags(ColorTransform& cx);
bool CxEqual(const ColorTransform& a, const ColorTransform& b);
int CxChannel(int value, int mul, int add);  // add + (value.mul >> 8), clamped to 0..255
int CxChannelAdd(int value, int add);        // value + add, clamped to 0..255
void CxApplyLanes(const ColorTransform& cx, Lanes* colours, size_t count);
// A palette of count four-byte entries red, green, blue, alpha.
void CxApplyPalette(const ColorTransform& cx, uint8_t* entries, size_t count);
uint32_t CxApplyColor(const ColorTransform& cx, uint32_t colour);
// The transform that applies own first, then inherited.
ColorTransform CxConcat(const ColorTransform& inherited, const ColorTransform& own);

}  // namespace swf
