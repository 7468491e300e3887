/*
 * Turns fill styles into the colours that the rasterizer puts into spans. The Init functions copy
 * a style into a FillColor, and BuildCache then prepares its ramp, colour table or dither pattern
 * and chooses two span routines. The direct routine writes to the destination row, while the
 * compose routine works on a buffer of lanes so that fills can be layered. FreeCache undoes
 * BuildCache and has to run while the rasterizer's pools still exist. Colours travel as LanePair
 * values, two 16-bit lanes to a word, with colour already multiplied by alpha.
 */
#include "swf/fill_color.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "swf/rasterizer.h"
#include "swf/shape_reader.h"

namespace swf {

// The static object has the same address on each call, so it can be recognised by pointer.
FillColor* TopLevelClip() {
    static FillColor marker;
    return &marker;
}

namespace {

// Converting a double outside the int32 range is undefined, so the value is clamped first. NaN
// fails v == v and becomes 0.
int32_t SaturateFixed(double v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -2147483647.0, 2147483647.0));
}

// Stopping at 2^52 leaves headroom for the span routines, which add 64-bit products of step and
// position to this value.
int64_t SaturateWide(double v) {
    if (!(v == v)) return 0;
    constexpr double kLimit = 4503599627370496.0;  // 2^52
    return static_cast<int64_t>(std::clamp(v, -kLimit, kLimit));
}

LanePair FromArgb(uint32_t argb) {
    return MakeLanePair(argb & 0xFF, (argb >> 8) & 0xFF, (argb >> 16) & 0xFF, argb >> 24);
}

}  // namespace

// Inverts the shape-to-device matrix, so that stepping one pixel gives a step in the fill's own
// space. With a scale of 2 and one unit per pixel, out.a is 32768, or half a source unit per
// pixel. outputScale sets the fraction bits of the translation alone, and it must match what the
// span routine adds it to.
FillMatrix MakeFillMatrix(const Matrix& m, int unitsPerPixel, int outputScale) {
    const double a = m.a / 65536.0, b = m.b / 65536.0, c = m.c / 65536.0, d = m.d / 65536.0;
    const double tx = m.tx, ty = m.ty;
    const double det = a * d - b * c;
    FillMatrix out;
    // A flattened matrix has no inverse, so the default matrix is returned.
    if (std::fabs(det) < 1e-12) return out;
    const double s = unitsPerPixel;
    out.a = SaturateFixed(d * s / det * 65536.0);
    out.c = SaturateFixed(-c * s / det * 65536.0);
    out.b = SaturateFixed(-b * s / det * 65536.0);
    out.d = SaturateFixed(a * s / det * 65536.0);
    out.tx = SaturateWide((c * ty - d * tx) / det * outputScale);
    out.ty = SaturateWide((b * tx - a * ty) / det * outputScale);
    return out;
}

LanePair PremultipliedLanes(uint32_t colour) {
    const uint32_t a = WordAlpha(colour);
    uint32_t r = WordRed(colour), g = WordGreen(colour), b = WordBlue(colour);
    // Alpha 255 leaves the colour unchanged. Otherwise alpha 128 turns 255 into (129 * 255) >> 8 =
    // 128, and alpha 0 turns any channel into 0.
    if (a <= 254) {
        r = ((a + 1) * r) >> 8;
        g = ((a + 1) * g) >> 8;
        b = ((a + 1) * b) >> 8;
    }
    return MakeLanePair(b, g, r, a);
}

void InitSolidFill(FillColor& fill, uint32_t colour) {
    fill.type = kFillTypeSolid;
    fill.styleType = kFillSolid;
    fill.solid = PremultipliedLanes(colour);
    fill.transparent = WordAlpha(colour) < 255;
}

void InitFillColor(FillColor& fill, const FillStyle& style, int unitsPerPixel) {
    fill.styleType = style.type;
    // Only the low 16 bits of the order are kept.
    fill.order = static_cast<uint32_t>(style.order) & 0xFFFF;
    fill.solid = PremultipliedLanes(style.colour);
    fill.transparent = style.transparent || WordAlpha(style.colour) < 255;
    switch (style.kind) {
        case FillKind::Solid: fill.type = kFillTypeSolid; break;
        case FillKind::Gradient:
            fill.type = kFillTypeGradient;
            // The clamp keeps the copy loop to at most eight stops, and a negative count copies
            // none.
            fill.stopCount = std::clamp(style.stopCount, 0, 8);
            for (int i = 0; i < fill.stopCount; ++i) {
                fill.ratios[i] = style.ratios[i];
                fill.stopColours[i] = style.stopColours[i];
            }
            // The first stop doubles as the plain colour that BuildCache falls back to when it
            // gets no memory for a ramp.
            fill.solid = fill.stopCount > 0 ? PremultipliedLanes(style.stopColours[0]) : LanePair{};
            // The alpha of the single stops is not looked at here, so style.transparent has to
            // report it. GradientCompose overwrites what lies below when this is false.
            fill.transparent = style.transparent || fill.stopCount == 0;
            // Gradients keep 8 fraction bits, because GradientSpan shifts its products right by 8
            // before adding the translation. Bitmaps keep all 16.
            fill.matrix = MakeFillMatrix(style.deviceMatrix, unitsPerPixel, 256);
            break;
        case FillKind::Bitmap:
            fill.type = kFillTypeBitmap;
            fill.bitmap = style.bitmap;
            fill.transparent = style.transparent;
            fill.matrix = MakeFillMatrix(style.deviceMatrix, unitsPerPixel, 65536);
            fill.hasCx = style.cxform.flags != 0;
            fill.cx = style.cxform;
            break;
    }
}

// ---- tables

void BuildCxTable(const ColorTransform& cx, bool transparent, CxTable& table) {
    auto channel = [](std::array<uint8_t, 256>& t, int mul, int add) {
        // A multiplier of 256 means 1. With mul 128 and add 10, entry 200 becomes (2560 + 25600)
        // >> 8 = 110.
        for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(std::clamp((add * 256 + i * mul) >> 8, 0, 255));
    };
    channel(table.red, cx.redMul, cx.redAdd);
    channel(table.green, cx.greenMul, cx.greenAdd);
    channel(table.blue, cx.blueMul, cx.blueAdd);
    channel(table.alpha, cx.alphaMul, cx.alphaAdd);
    // Empty pixels stay empty even when the transform adds alpha.
    table.alpha[0] = 0;
    // The tables expect plain colour. Dividing alpha out can be skipped only if the bitmap is
    // opaque and the transform cannot lower alpha.
    table.unpremultiply = cx.alphaMul < 256 || cx.alphaAdd < 0 || transparent;
}

void ApplyCxTable(const CxTable& t, LanePair* lanes, int count) {
    for (int i = 0; i < count; ++i) {
        LanePair& p = lanes[i];
        // A lane has room for more than 255, and the tables have 256 entries, so values are capped
        // before they are used as indexes.
        const uint32_t b = LaneBlue(p), g = LaneGreen(p), r = LaneRed(p), a = std::min<uint32_t>(LaneAlpha(p), 255);
        if (!t.unpremultiply) {
            p = MakeLanePair(t.blue[std::min<uint32_t>(b, 255)], t.green[std::min<uint32_t>(g, 255)],
                             t.red[std::min<uint32_t>(r, 255)], t.alpha[a]);
            continue;
        }
        const uint32_t na = t.alpha[a];
        // Also keeps the division by a below from meeting zero.
        if (na == 0 || a == 0) {
            p = {};
            continue;
        }
        // k is 255 / a with 8 fraction bits. For a = 128 it is 510, so a stored 64 becomes 127.
        // The table is applied to that, and the result is multiplied by the new alpha.
        const uint32_t k = 65280 / a;
        auto one = [&](const std::array<uint8_t, 256>& table, uint32_t v) {
            const uint32_t plain = std::min<uint32_t>((v * k) >> 8, 255);
            return (table[plain] * (na + 1)) >> 8;
        };
        p = MakeLanePair(one(t.blue, b), one(t.green, g), one(t.red, r), na);
    }
}

void BuildGradientRamp(int stopCount, const uint8_t* ratios, const uint32_t* colours, GradientRamp& ramp) {
    // There are 257 entries, so the far end of the gradient has its own index, 256.
    for (int j = 0; j <= 256; ++j) {
        uint32_t word = 0;
        if (stopCount > 0) {
            int lower = -1;
            for (int i = 0; i < stopCount; ++i) {
                // Keeps the last stop at or below j, which needs the ratios in ascending order. Of
                // two equal ratios the later one wins.
                if (ratios[i] <= j) lower = i;
            }
            if (lower < 0) {
                word = colours[0];
            } else {
                const int lo = ratios[lower];
                // Past the last stop both ends have the same colour, so the ramp stays flat up to
                // 256.
                const int hi = lower + 1 < stopCount ? ratios[lower + 1] : 256;
                const uint32_t cl = colours[lower];
                const uint32_t ch = lower + 1 < stopCount ? colours[lower + 1] : colours[lower];
                const int span = hi - lo;
                if (span <= 0) {
                    word = cl;
                } else {
                    word = 0;
                    for (int shift = 0; shift < 32; shift += 8) {
                        const int vl = (cl >> shift) & 0xFF, vh = (ch >> shift) & 0xFF;
                        // With stops at 0 and 128 and channel values 0 and 200, j = 32 gives 32 *
                        // 200 / 128 = 50.
                        const int v = ((j - lo) * vh + (hi - j) * vl) / span;
                        word |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
                    }
                }
            }
        }
        // Alpha is multiplied in after mixing, so the stops are blended as plain colours.
        const uint32_t a = WordAlpha(word);
        ramp.colours[j] = a == 0 ? LanePair{} : PremultipliedLanes(word);
    }
}

// ---- blends

void BlendSolid(const LanePair& colour, LanePair* lanes, int count) {
    // An opaque colour hides what is below, so the blend is skipped.
    if (LaneAlpha(colour) >= 255) {
        std::fill(lanes, lanes + count, colour);
        return;
    }
    for (int i = 0; i < count; ++i) lanes[i] = BlendPixel(colour, lanes[i]);
}

void BlendSpan(const LanePair* source, LanePair* lanes, int count) {
    for (int i = 0; i < count; ++i) lanes[i] = BlendPixel(source[i], lanes[i]);
}

namespace {

// ---- span routines

void NoSpan(FillColor&, Rasterizer&, int, int) {}
// Clip fills get these empty routines, so their pointers can be called like those of other fills.
void NoCompose(FillColor&, Rasterizer&, int, int, LanePair*) {}

void SolidDirect(FillColor& fill, Rasterizer& r, int x0, int x1) {
    Destination& d = r.Dest();
    if (!d.row || x1 <= x0) return;
    // BuildSolid has already converted the colour to the destination's format. Rows repeat every
    // four lines.
    const uint32_t* pattern = fill.pattern[d.y & 3];
    switch (d.format) {
        case kFormat24Bit: {
            uint8_t* p = d.row + 3 * static_cast<size_t>(x0 + d.xOffset);
            // In the formats of 16 bits and more the whole pattern holds one value, so entry 0 is
            // enough. The bytes go out low first.
            const uint32_t v = pattern[0];
            for (int x = x0; x < x1; ++x, p += 3) {
                p[0] = static_cast<uint8_t>(v);
                p[1] = static_cast<uint8_t>(v >> 8);
                p[2] = static_cast<uint8_t>(v >> 16);
            }
            break;
        }
        case kFormat555:
        case kFormat565: {
            uint8_t* p = d.row + 2 * static_cast<size_t>(x0 + d.xOffset);
            const uint32_t v = pattern[0];
            for (int x = x0; x < x1; ++x, p += 2) {
                p[0] = static_cast<uint8_t>(v);
                p[1] = static_cast<uint8_t>(v >> 8);
            }
            break;
        }
        case kFormat32Bit:
        case kFormat32BitAlt: {
            uint8_t* p = d.row + 4 * static_cast<size_t>(x0 + d.xOffset);
            const uint32_t v = pattern[0];
            uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                                static_cast<uint8_t>(v >> 24)};
            for (int x = x0; x < x1; ++x, p += 4) std::memcpy(p, bytes, 4);
            break;
        }
        default:
            for (int x = x0; x < x1; ++x) {
                // The column is taken from the destination, not from the span start, so the dither
                // lines up between neighbouring spans.
                const int px = x + d.xOffset;
                PutIndex(d, px, static_cast<uint8_t>(pattern[px & 3]));
            }
            break;
    }
}

void SolidCompose(FillColor& fill, Rasterizer&, int x0, int x1, LanePair* lanes) { BlendSolid(fill.solid, lanes, x1 - x0); }

// Sums the differences of the three channels. Without a colour table the error is 0, which also
// rules out dithering.
int PaletteError(const ColorTable* t, int index, int red, int green, int blue) {
    if (!t) return 0;
    const PaletteEntry& e = t->Entry(index);
    return std::abs(e.red - red) + std::abs(e.green - green) + std::abs(e.blue - blue);
}

// Fills a 4 by 4 pattern with two device values, f and e, mixed according to level. Formats of 16
// bits and more set both to the same value.
void BuildSolid(FillColor& fill, Rasterizer& r) {
    const Destination& d = r.Dest();
    const int red = static_cast<int>(LaneRed(fill.solid));
    const int green = static_cast<int>(LaneGreen(fill.solid));
    const int blue = static_cast<int>(LaneBlue(fill.solid));
    const int alpha = static_cast<int>(LaneAlpha(fill.solid));
    uint32_t f = 0, e = 0;
    int level = 0;
    const ColorTable* t = d.colours;
    switch (d.format) {
        case kFormat1Bit:
            f = t ? t->Cube()[0] : 0;
            e = t ? t->Cube()[4095] : 1;
            // Brightness becomes 17 steps: black gives 3 / 48 = 0, mid grey 387 / 48 = 8 and white
            // 768 / 48 = 16. kPatternLevels therefore needs an entry for 16.
            level = std::clamp((blue + green + red + 3) / 48, 0, 16);
            break;
        case kFormat2Bit:
        case kFormat4Bit:
        case kFormat8Bit: {
            f = t ? t->Lookup(red, green, blue) : 0;
            e = f;
            const int g = PaletteError(t, static_cast<int>(f), red, green, blue);
            // Dithers only when the nearest entry is off by 8 or more in total. This also keeps
            // the divisor below above zero.
            if (t && g >= 8 && r.solidDither) {
                const PaletteEntry& p = t->Entry(static_cast<int>(f));
                // Mirrors the found entry across the wanted colour, so that a mix of both comes
                // near it. For a wanted red of 100 and an entry of 90 it looks for 110.
                const int mr = std::clamp(2 * red - p.red, 0, 255);
                const int mg = std::clamp(2 * green - p.green, 0, 255);
                const int mb = std::clamp(2 * blue - p.blue, 0, 255);
                e = t->Lookup(mr, mg, mb);
                const int ge = PaletteError(t, static_cast<int>(e), red, green, blue);
                // Errors of 12 for f and 4 for e give 12 * 16 / 16 = 12. The cap keeps the level
                // at 15 or less.
                level = std::min(15, g * 16 / (g + ge));
            }
            break;
        }
        case kFormat555:
            f = static_cast<uint32_t>((red >> 3) << 10 | (green >> 3) << 5 | blue >> 3);
            e = f;
            break;
        case kFormat565:
            f = static_cast<uint32_t>((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3);
            e = f;
            break;
        default:
            f = static_cast<uint32_t>(blue | green << 8 | red << 16) | static_cast<uint32_t>(alpha) << 24;
            e = f;
            break;
    }
    const uint16_t mask = kPatternLevels[level];
    for (int row = 0; row < 4; ++row) {
        // The top four bits of the mask are row 0, and within a row the highest bit is the left
        // pixel. A set bit selects f.
        const int nibble = (mask >> (12 - 4 * row)) & 15;
        for (int px = 0; px < 4; ++px) fill.pattern[row][px] = (nibble & (8 >> px)) ? f : e;
    }
    fill.direct = SolidDirect;
    fill.compose = SolidCompose;
}

// ---- gradients

void GradientSpan(const FillColor& fill, int x0, int y, int n, LanePair* out) {
    const FillMatrix& m = fill.matrix;
    const auto& ramp = fill.ramp->colours;
    // After the shift by 8 this has the same 8 fraction bits as m.tx. The sum is stepped along at
    // full precision, so rounding does not build up over the span.
    int64_t ax = static_cast<int64_t>(m.a) * x0 + static_cast<int64_t>(m.c) * y;
    if (fill.styleType != kFillRadialGradient) {
        for (int i = 0; i < n; ++i, ax += m.a) {
            const int64_t c = (ax >> 8) + m.tx;
            // Maps -0x400000 to 0x400000 onto 0 to 256. The middle, 0, gives 128, and 0x200000
            // gives 64 + 128 = 192. The limits are tested before the cast, while the value is
            // still 64 bits wide.
            const int index = c >= 0x408000 ? 256 : c < -0x400000 ? 0 : static_cast<int>((c >> 15) + 128);
            out[i] = ramp[std::clamp(index, 0, 256)];
        }
        return;
    }
    const auto& squares = SquaresTable();
    int64_t ay = static_cast<int64_t>(m.b) * x0 + static_cast<int64_t>(m.d) * y;
    int index = -1;
    // The change of index at the last pixel predicts the next one. The two loops below correct any
    // wrong guess, so it affects speed and not the result.
    int change = 0;
    for (int i = 0; i < n; ++i, ax += m.a, ay += m.b) {
        const int64_t gx = (ax >> 8) + m.tx;
        const int64_t gy = (ay >> 8) + m.ty;
        // Shifting by 14 puts the rim of the ramp, 0x400000, at 256, so the distance is the ramp
        // index.
        const int64_t sx = gx >> 14, sy = gy >> 14;
        // Far outside the ramp: the last entry, without squaring the distance.
        if (sx > 512 || sx < -512 || sy > 512 || sy < -512) {
            change = index < 0 ? 0 : 256 - index;
            index = 256;
            out[i] = ramp[256];
            continue;
        }
        const int64_t g = sx * sx + sy * sy;
        int next;
        if (index < 0) {
            // Only the first pixel needs a real length. Later ones start from the prediction and
            // compare squares.
            const int32_t d = PointLength({static_cast<int32_t>(gx), static_cast<int32_t>(gy)});
            next = d >= 0x404000 ? 256 : d >> 14;
        } else {
            next = std::clamp(index + change, 0, 256);
        }
        // The index is the whole square root of g: a square itself takes
        // its own root, as the first pixel's length does. squares has 257
        // entries, so next + 1 is read only below 256.
        while (next > 0 && g < squares[next]) --next;
        while (next < 256 && squares[next + 1] <= g) ++next;
        change = index < 0 ? 0 : next - index;
        index = next;
        out[i] = ramp[index];
    }
}

void GradientDirect(FillColor& fill, Rasterizer& r, int x0, int x1) {
    LanePair lanes[kChunkPixels];
    Destination& d = r.Dest();
    // Works in chunks because the lane buffer on the stack holds kChunkPixels.
    for (int x = x0; x < x1; x += kChunkPixels) {
        const int n = std::min(kChunkPixels, x1 - x);
        GradientSpan(fill, x, d.y, n, lanes);
        WriteSpan(d, x, x + n, lanes);
    }
}

// Callers may pass at most kChunkPixels at a time, since tmp has that size. An opaque gradient is
// written straight over the lanes.
void GradientCompose(FillColor& fill, Rasterizer& r, int x0, int x1, LanePair* lanes) {
    const int n = x1 - x0;
    if (!fill.transparent) {
        GradientSpan(fill, x0, r.Dest().y, n, lanes);
        return;
    }
    LanePair tmp[kChunkPixels];
    GradientSpan(fill, x0, r.Dest().y, n, tmp);
    BlendSpan(tmp, lanes, n);
}

// ---- bitmaps

int64_t FloorMod(int64_t v, int64_t m) {
    // In C++ the remainder takes the sign of v, so -1 % 10 is -1 and becomes 9. Tiles thus go on
    // evenly to the left of and above the origin.
    const int64_t r = v % m;
    return r < 0 ? r + m : r;
}

// Does not check x and y, so callers clamp them first.
LanePair FetchRaw(const PlayerBitmap& b, int x, int y) {
    const uint8_t* row = b.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(b.rowBytes);
    switch (b.format) {
        case kBitmap8Bit: {
            const unsigned index = row[x];
            // An index past the end of the palette gives an empty pixel.
            return index < b.palette.size() ? FromArgb(b.palette[index]) : LanePair{};
        }
        case kBitmap555: {
            const auto& five = FiveBitTable();
            const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
            return MakeLanePair(five[v & 31], five[(v >> 5) & 31], five[(v >> 10) & 31], 255);
        }
        case kBitmap32Bit: {
            const uint8_t* p = row + 4 * static_cast<size_t>(x);
            // The bytes are stored blue, green, red, alpha and are passed on without multiplying.
            return MakeLanePair(p[0], p[1], p[2], p[3]);
        }
        default: {
            const Lanes l = b.FetchPixel(x, y);
            return MakeLanePair(l.blue, l.green, l.red, l.alpha);
        }
    }
}

// Calls f(column, row, x fraction, y fraction) for n pixels from (x0, y):
// positions wrapped into the bitmap (repeating) or clamped to it.
template <class F>
void WalkBitmap(const FillColor& fill, int x0, int y, int n, F f) {
    const PlayerBitmap& b = *fill.bitmap;
    const FillMatrix& m = fill.matrix;
    // Positions are in bitmap pixels with 16 fraction bits, the same scale as the translation made
    // with outputScale 65536.
    int64_t px = static_cast<int64_t>(m.a) * x0 + static_cast<int64_t>(m.c) * y + m.tx;
    int64_t py = static_cast<int64_t>(m.b) * x0 + static_cast<int64_t>(m.d) * y + m.ty;
    const int64_t w = static_cast<int64_t>(b.width) << 16, h = static_cast<int64_t>(b.height) << 16;
    // The 0x02 bit of the style does not affect tiling. BuildCache reads it as no smoothing.
    const bool repeat = fill.styleType == kFillTiledBitmap || fill.styleType == (kFillTiledBitmap | 0x02);
    for (int i = 0; i < n; ++i, px += m.a, py += m.b) {
        int64_t sx = px, sy = py;
        if (repeat) {
            // Only tiled positions are brought into range here. Others can lie outside, so f has
            // to clamp them.
            sx = FloorMod(sx, w);
            sy = FloorMod(sy, h);
        }
        f(i, sx, sy);
    }
}

int ClampIndex(int64_t v, int limit) { return static_cast<int>(std::clamp<int64_t>(v, 0, limit - 1)); }

LanePair SampleAt(const FillColor& fill, int64_t sx, int64_t sy) {
    const PlayerBitmap& b = *fill.bitmap;
    const bool repeat = (fill.styleType & ~0x02) == kFillTiledBitmap;
    // Nearest sampling just drops the fraction.
    if (!fill.smoothing) return FetchRaw(b, ClampIndex(sx >> 16, b.width), ClampIndex(sy >> 16, b.height));
    const int64_t cx = sx >> 16, cy = sy >> 16;
    int c0, c1, r0, r1;
    if (repeat) {
        c0 = ClampIndex(cx, b.width);
        // At the last column the right neighbour is column 0, so tiles blend into each other
        // across the seam.
        c1 = c0 + 1 >= b.width ? 0 : c0 + 1;
        r0 = ClampIndex(cy, b.height);
        r1 = r0 + 1 >= b.height ? 0 : r0 + 1;
    } else {
        // Outside the image the weights fold onto the edge pixels.
        c0 = ClampIndex(cx, b.width);
        c1 = ClampIndex(cx + 1, b.width);
        r0 = ClampIndex(cy, b.height);
        r1 = ClampIndex(cy + 1, b.height);
    }
    // Three fraction bits from each axis choose one of 64 weight sets. Halfway across, a fraction
    // of 0x8000 gives 4.
    const auto& w = BilinearTable()[((sx >> 13) & 7) * 8 + ((sy >> 13) & 7)];
    const LanePair p00 = FetchRaw(b, c0, r0), p10 = FetchRaw(b, c1, r0);
    const LanePair p01 = FetchRaw(b, c0, r1), p11 = FetchRaw(b, c1, r1);
    // Two lanes per word: the weighted sums stay below 16 bits per lane.
    const uint32_t bg = (p00.bg * w[0] + p10.bg * w[1] + p01.bg * w[2] + p11.bg * w[3]) >> 3;
    const uint32_t ra = (p00.ra * w[0] + p10.ra * w[1] + p01.ra * w[2] + p11.ra * w[3]) >> 3;
    // The shift moves low bits of the upper lane into the top of the lower lane, and the mask
    // removes them.
    LanePair out{bg & 0x00FF00FF, ra & 0x00FF00FF};
    // This sampler is chosen for opaque bitmaps, so alpha is set to 255 instead of being taken
    // from the rounded sum.
    if (fill.sampler == BitmapSampler::Bilinear) out.ra = (out.ra & 0xFFFF) | 255u << 16;
    return out;
}

void BitmapSpan(const FillColor& fill, int x0, int y, int n, LanePair* out) {
    WalkBitmap(fill, x0, y, n, [&](int i, int64_t sx, int64_t sy) { out[i] = SampleAt(fill, sx, sy); });
    // The colour transform works on the sampled result, so smoothing blends the bitmap's original
    // colours.
    if (fill.cxTable) ApplyCxTable(*fill.cxTable, out, n);
}

// Lists the format pairs that BlitRow can write by itself, without lanes and WriteSpan.
bool HasBlitter(int destFormat, int bitmapFormat) {
    const bool dest = destFormat == kFormat8Bit || destFormat == kFormat555 || destFormat == kFormat565 ||
                      destFormat == kFormat32Bit || destFormat == kFormat32BitAlt;
    const bool source = bitmapFormat == kBitmap8Bit || bitmapFormat == kBitmap555 || bitmapFormat == kBitmap32Bit;
    return dest && source;
}

// Nearest pixels straight into the destination row, undithered except on
// palette displays.
void BlitRow(FillColor& fill, Destination& d, int x0, int n) {
    const PlayerBitmap& b = *fill.bitmap;
    WalkBitmap(fill, x0, d.y, n, [&](int i, int64_t sx, int64_t sy) {
        const int col = ClampIndex(sx >> 16, b.width), row = ClampIndex(sy >> 16, b.height);
        const int px = x0 + i + d.xOffset;
        uint8_t* out = d.row;
        // Equal formats copy the two bytes as they are.
        if (d.format == kFormat555 && b.format == kBitmap555) {
            const uint8_t* src = b.pixels.data() + static_cast<size_t>(row) * b.rowBytes + 2 * static_cast<size_t>(col);
            out[2 * px] = src[0];
            out[2 * px + 1] = src[1];
            return;
        }
        if (d.format == kFormat565 && b.format == kBitmap555) {
            const uint8_t* src = b.pixels.data() + static_cast<size_t>(row) * b.rowBytes + 2 * static_cast<size_t>(col);
            const unsigned v = src[0] | src[1] << 8;
            const unsigned g5 = (v >> 5) & 31;
            // Green grows from 5 to 6 bits by repeating its lowest bit: 31 becomes 63, 21 becomes
            // 43 and 0 stays 0.
            const unsigned w = ((v >> 10) & 31) << 11 | (g5 << 1 | (g5 & 1)) << 5 | (v & 31);
            out[2 * px] = static_cast<uint8_t>(w);
            out[2 * px + 1] = static_cast<uint8_t>(w >> 8);
            return;
        }
        const LanePair c = FetchRaw(b, col, row);
        const unsigned red = LaneRed(c), green = LaneGreen(c), blue = LaneBlue(c);
        switch (d.format) {
            case kFormat8Bit:
                // Palette displays use the ordered dither at the destination column, so the result
                // does not depend on where a span starts.
                out[px] = OrderedIndex(d, px, static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue));
                break;
            case kFormat555: {
                const unsigned w = (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3;
                out[2 * px] = static_cast<uint8_t>(w);
                out[2 * px + 1] = static_cast<uint8_t>(w >> 8);
                break;
            }
            case kFormat565: {
                const unsigned w = (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3;
                out[2 * px] = static_cast<uint8_t>(w);
                out[2 * px + 1] = static_cast<uint8_t>(w >> 8);
                break;
            }
            default: {
                uint8_t* p = out + 4 * static_cast<size_t>(px);
                p[0] = static_cast<uint8_t>(blue);
                p[1] = static_cast<uint8_t>(green);
                p[2] = static_cast<uint8_t>(red);
                p[3] = static_cast<uint8_t>(LaneAlpha(c));
                break;
            }
        }
    });
}

void BitmapDirect(FillColor& fill, Rasterizer& r, int x0, int x1) {
    Destination& d = r.Dest();
    if (!d.row) return;
    LanePair lanes[kChunkPixels];
    for (int x = x0; x < x1; x += kChunkPixels) {
        const int n = std::min(kChunkPixels, x1 - x);
        if (fill.blitter) {
            BlitRow(fill, d, x, n);
        } else {
            BitmapSpan(fill, x, d.y, n, lanes);
            WriteSpan(d, x, x + n, lanes);
        }
    }
}

// As with gradients, n may not exceed kChunkPixels, and an opaque bitmap replaces the lanes
// instead of blending.
void BitmapCompose(FillColor& fill, Rasterizer& r, int x0, int x1, LanePair* lanes) {
    const int n = x1 - x0;
    if (!fill.transparent) {
        BitmapSpan(fill, x0, r.Dest().y, n, lanes);
        return;
    }
    LanePair tmp[kChunkPixels];
    BitmapSpan(fill, x0, r.Dest().y, n, tmp);
    BlendSpan(tmp, lanes, n);
}

}  // namespace

// Prepares a fill for painting once its rasterizer is attached. A case that breaks out of the
// switch falls through to BuildSolid, so a missing ramp or image still leaves both routines set.
void BuildCache(FillColor& fill) {
    Rasterizer* r = fill.rasterizer;
    // Repeated calls do nothing, so the use count and the pool chunks are taken once for each
    // FreeCache.
    if (fill.cacheBuilt || !r || !r->Attached()) return;
    fill.cacheBuilt = true;
    // This key stands for x and y both -32768, so a pixel remembered from an earlier cache is not
    // mistaken for a current one.
    fill.lastPixelKey = 0x80008000u;
    switch (fill.type) {
        case kFillTypeClip:
            fill.direct = NoSpan;
            fill.compose = NoCompose;
            return;
        case kFillTypeGradient: {
            void* slot = r->Ramps().ChunkAlloc();
            if (!slot) break;  // paints as its solid colour
            fill.ramp = new (slot) GradientRamp;
            BuildGradientRamp(fill.stopCount, fill.ratios, fill.stopColours, *fill.ramp);
            fill.direct = GradientDirect;
            fill.compose = GradientCompose;
            return;
        }
        case kFillTypeBitmap: {
            if (!fill.bitmap || !fill.bitmap->HasImage()) break;
            // FreeCache gives this use back when sampler is not None, and each path from here sets
            // such a sampler.
            ++fill.bitmap->useCount;
            if (fill.hasCx) {
                // If the pool has no chunk left, cxTable stays null and the bitmap is painted
                // without its transform.
                if (void* slot = r->CxTables().ChunkAlloc()) {
                    fill.cxTable = new (slot) CxTable;
                    BuildCxTable(fill.cx, fill.transparent, *fill.cxTable);
                }
            }
            const FillMatrix& m = fill.matrix;
            // True when the scale is within 16 / 65536 of 1, mirrored or not, with no turn or
            // skew. Pixels then map one to one and smoothing would only blur them.
            const bool plain = std::abs(m.a) >= 0xFFF1 && std::abs(m.a) <= 0x10010 && m.b == 0 && m.c == 0;
            fill.smoothing = r->smoothBitmaps && !(fill.styleType & 0x02) && !plain;
            fill.sampler = !fill.smoothing ? BitmapSampler::Nearest
                                           : fill.transparent ? BitmapSampler::BilinearAlpha : BitmapSampler::Bilinear;
            const Destination& d = r->Dest();
            // Direct copying is possible only when neither lanes nor blending between pixels are
            // needed. Diffusion dithering on 8-bit displays goes through WriteSpan instead.
            fill.blitter = !fill.cxTable && !fill.smoothing && HasBlitter(d.format, fill.bitmap->format) &&
                           !(d.format == kFormat8Bit && d.ditherMode == kDitherDiffusion);
            fill.direct = BitmapDirect;
            fill.compose = BitmapCompose;
            return;
        }
        default: break;
    }
    BuildSolid(fill, *r);
}

void FreeCache(FillColor& fill) {
    if (!fill.cacheBuilt) return;
    Rasterizer* r = fill.rasterizer;
    // The sampler tells whether BuildCache counted this bitmap, so it is tested before being
    // reset.
    if (fill.sampler != BitmapSampler::None && fill.bitmap) --fill.bitmap->useCount;
    fill.sampler = BitmapSampler::None;
    if (fill.cxTable) {
        // The table was built with placement new in a pool chunk, so the destructor is called by
        // hand and the chunk goes back to the pool.
        fill.cxTable->~CxTable();
        if (r) r->CxTables().ChunkFree(fill.cxTable);
        fill.cxTable = nullptr;
    }
    if (fill.ramp) {
        fill.ramp->~GradientRamp();
        if (r) r->Ramps().ChunkFree(fill.ramp);
        fill.ramp = nullptr;
    }
    // With the flag and pointers cleared, BuildCache can run again, for example for another
    // destination format.
    fill.cacheBuilt = false;
    fill.direct = nullptr;
    fill.compose = nullptr;
}

// Gives the colour of one pixel and remembers the last, so repeated queries for the same place
// cost nothing more. The key keeps 16 bits of each coordinate.
LanePair FillPixelColor(FillColor& fill, int x, int y) {
    if (fill.type == kFillTypeGradient && fill.ramp) {
        const uint32_t key = static_cast<uint32_t>(y) << 16 | (static_cast<uint32_t>(x) & 0xFFFF);
        if (key != fill.lastPixelKey) {
            GradientSpan(fill, x, y, 1, &fill.lastPixel);
            fill.lastPixelKey = key;
        }
        return fill.lastPixel;
    }
    // A sampler other than None shows that BuildCache accepted the image. Without one the fill
    // answers with its plain colour.
    if (fill.type == kFillTypeBitmap && fill.sampler != BitmapSampler::None) {
        const uint32_t key = static_cast<uint32_t>(y) << 16 | (static_cast<uint32_t>(x) & 0xFFFF);
        if (key != fill.lastPixelKey) {
            BitmapSpan(fill, x, y, 1, &fill.lastPixel);
            fill.lastPixelKey = key;
        }
        return fill.lastPixel;
    }
    return fill.solid;
}

}  // namespace swf
