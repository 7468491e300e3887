// Fill colours: what paints the area between a shape's edges. A fill is a
// solid colour, a linear or radial gradient, a repeating or clipped bitmap,
// or an invisible clip fill. Built for a rasteriser attached to a bit
// buffer, a fill caches what the buffer's pixel format needs: patterned
// solid pixels for palette displays, a 257-entry gradient ramp, the bitmap
// sampler or direct blitter, colour-transform lookup tables.
#pragma once

#include <array>
#include <cstdint>

#include "swf/bitmap.h"
#include "swf/color.h"
#include "swf/geometry.h"
#include "swf/pixel_writers.h"

namespace swf {

class Rasterizer;
struct FillColor;
struct FillStyle;

// Fill types.
constexpr uint8_t kFillTypeSolid = 0;
constexpr uint8_t kFillTypeBitmap = 1;
constexpr uint8_t kFillTypeGradient = 2;
constexpr uint8_t kFillTypeClip = 3;

// The clip of fills at the top level: always open.
FillColor* TopLevelClip();

// Paints pixels x0 to x1 of the destination's current row.
using FillSpanFn = void (*)(FillColor& fill, Rasterizer& r, int x0, int x1);
// Blends or writes the fill's colours of pixels x0 to x1 into lanes.
using FillComposeFn = void (*)(FillColor& fill, Rasterizer& r, int x0, int x1, LanePair* lanes);

// Device pixels to gradient space (times 256) or to bitmap pixels (16.16):
// out = (a.x + c.y) + tx for bitmaps and ((a.x + c.y) >> 8) + tx for
// gradients, x and y in pixels.
struct FillMatrix {
    Fixed a = 0;
    Fixed b = 0;
    Fixed c = 0;
    Fixed d = 0;
    int64_t tx = 0;
    int64_t ty = 0;
};
// The inverse of a style's device matrix (style space to device units, with
// unitsPerPixel device units to a pixel), scaled for gradients (256) or
// bitmaps (65536). A singular matrix maps every pixel to the origin.
FillMatrix MakeFillMatrix(const Matrix& deviceMatrix, int unitsPerPixel, int outputScale);

// Lookup tables of a bitmap's colour transform.
struct CxTable {
    std::array<uint8_t, 256> red{};
    std::array<uint8_t, 256> green{};
    std::array<uint8_t, 256> blue{};
    std::array<uint8_t, 256> alpha{};
    bool unpremultiply = false;  // alpha changes: colours are looked up unpremultiplied
};
void BuildCxTable(const ColorTransform& cx, bool transparent, CxTable& table);
void ApplyCxTable(const CxTable& table, LanePair* lanes, int count);

struct GradientRamp {
    std::array<LanePair, 257> colours;
};
// Ramp entries between the stops, premultiplied.
void BuildGradientRamp(int stopCount, const uint8_t* ratios, const uint32_t* colours, GradientRamp& ramp);

// Bitmap samplers.
enum class BitmapSampler : uint8_t { None, Nearest, Bilinear, BilinearAlpha };

struct FillColor {
    Rasterizer* rasterizer = nullptr;
    FillColor* next = nullptr;   // next fill of the owning object
    uint32_t order = 0;          // layer << 16 | own index
    FillColor* clip = nullptr;   // first fill of a clip layer's list, TopLevelClip(), or none
    bool transparent = false;
    int32_t inside = 0;          // inside state or winding count
    uint8_t type = kFillTypeSolid;
    bool cacheBuilt = false;
    FillSpanFn direct = nullptr;
    FillComposeFn compose = nullptr;

    LanePair solid;              // premultiplied colour
    uint32_t lastPixelKey = 0x80008000u;
    LanePair lastPixel;

    uint8_t styleType = 0;       // the style type byte
    uint32_t pattern[4][4] = {}; // destination pixel values of the 4 by 4 tile

    bool smoothing = false;
    PlayerBitmap* bitmap = nullptr;
    FillMatrix matrix;
    int stopCount = 0;
    uint8_t ratios[8] = {};
    uint32_t stopColours[8] = {};  // colour words
    GradientRamp* ramp = nullptr;
    bool hasCx = false;
    ColorTransform cx;
    CxTable* cxTable = nullptr;
    BitmapSampler sampler = BitmapSampler::None;
    bool blitter = false;
};

// A fill of a style: solid lanes, stops, bitmap, colour transform and fill
// matrix (unitsPerPixel: 4 when the edges are in quarter pixels).
void InitFillColor(FillColor& fill, const FillStyle& style, int unitsPerPixel);
// A plain solid fill of a colour word.
void InitSolidFill(FillColor& fill, uint32_t colour);
// Premultiplied lanes of a colour word.
LanePair PremultipliedLanes(uint32_t colour);

void BuildCache(FillColor& fill);
void FreeCache(FillColor& fill);

// The colour of one pixel (gradient and bitmap fills; the solid colour
// otherwise), cached for the last pixel asked.
LanePair FillPixelColor(FillColor& fill, int x, int y);

// Source-over blends on premultiplied lanes.
void BlendSolid(const LanePair& colour, LanePair* lanes, int count);
void BlendSpan(const LanePair* source, LanePair* lanes, int count);

}  // namespace swf
