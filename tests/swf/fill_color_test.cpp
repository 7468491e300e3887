// Fill colours and the pixel writers: patterns, ramps, samplers, colour
// tables, and every destination format against the 32-bit one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "swf/bit_buffer.h"
#include "swf/edges.h"
#include "swf/fill_color.h"
#include "swf/pixel_writers.h"
#include "swf/rasterizer.h"
#include "swf/shape_reader.h"

namespace swf {
namespace {

// A bitmap of any format with a rasteriser attached over all of it.
struct Surface {
    // bitmap and colours are attached to raster, and target is built on pools and raster, so the
    // members are used in the order they are declared here.
    NativeBitmap bitmap;
    // Stays null above 8 bits. Otherwise it is the reference taken from Create, which the
    // destructor gives back.
    ColorTable* colours = nullptr;
    Rasterizer raster;
    EdgePools pools;
    EdgeTarget target;

    Surface(int format, int width, int height, std::vector<PaletteEntry> palette = {}) {
        // Indexed by the format constant, so the order of the entries has to follow the order of
        // those constants.
        static const int bits[] = {1, 2, 4, 8, 16, 16, 24, 32, 32};
        if (format <= kFormat8Bit) {
            // Without a palette of its own, a format of 8 bits or fewer takes the system colours,
            // read after the screen has been reset and set to 8 bits, so the result does not hang
            // on the screen's earlier state.
            if (palette.empty()) {
                Screen().Reset();
                Screen().depth = 8;
                palette = GetSystemColours();
            }
            colours = ColorTable::Create(palette.data(), static_cast<int>(palette.size()));
        }
        bitmap.Init(width, height, bits[format], format);
        bitmap.CreateSection(colours);
        // Clears whole rows, padding included, so that each pixel starts at index 0.
        if (format < kFormat8Bit) {
            // CreateSection keeps palettes for 8-bit bitmaps only.
            for (int y = 0; y < bitmap.Height(); ++y) std::memset(bitmap.Row(y), 0, static_cast<size_t>(bitmap.RowBytes()));
        }
        // Rect lists xmin, xmax, ymin, ymax, so the width comes before the height and the clip is
        // the whole bitmap.
        raster.Attach(bitmap, colours, Rect{0, width, 0, height}, false);
        target = pools.Target(false, &raster);
    }
    // The body runs before the members are destroyed, so pools and raster still exist while target
    // gives its fills back. The table goes last because the fills are painted through it.
    ~Surface() {
        target.Release();
        if (colours) colours->Release();
    }
    // A fill starts at order 1. A test that stacks a second fill over it raises that one's order,
    // as the dither test does with order 2.
    FillColor* Fill() {
        FillColor* f = target.NewFill();
        f->order = 1;
        return f;
    }
    // Adds a rectangle as its left edge going down and its right edge going up, both carrying the
    // fill in fill1. The top and bottom need no edges, since a row is switched on and off only
    // where it crosses the two sides. It only collects edges, so it has to come before Paint.
    void Cover(FillColor* f, int x0, int y0, int x1, int y1) {
        EdgeEmitter e;
        e.target = &target;
        e.kind = kEdgeToggleFirst;
        e.fill1 = f;
        e.AddCurve(MakeLine({x0, y0}, {x0, y1}));
        e.AddCurve(MakeLine({x1, y1}, {x1, y0}));
    }
    // Hands the edges and fills gathered in target to the rasteriser. BeginPaint comes first, then
    // the edges, and only then the pixels are written.
    void Paint() {
        raster.BeginPaint();
        raster.AddEdges(target.edges, target.fills, nullptr);
        raster.Paint();
    }
    // Copies the bitmap into a window image, whose pixels read as 0xRRGGBB for any source format.
    // That lets a 16-bit or palette surface be compared directly with a 32-bit one.
    WindowImage Shown() const {
        WindowImage w;
        w.Resize(bitmap.Width(), bitmap.Height());
        bitmap.Blit(w, 0, 0, bitmap.Width(), bitmap.Height(), 0, 0);
        return w;
    }
};

// A strip running from one colour at ratio 0 to the other at ratio 255. The division is an integer
// one and comes before the multiplication: width 64 gives 512 units a pixel, while a width that
// does not divide 32768 loses the remainder. The width must be at least 2, as 32768 * 65536 does
// not fit an int.
FillColor* LinearGradient(Surface& s, int width, uint32_t from, uint32_t to) {
    FillColor* f = s.Fill();
    f->type = kFillTypeGradient;
    f->styleType = kFillLinearGradient;
    f->stopCount = 2;
    f->ratios[0] = 0;
    f->ratios[1] = 255;
    f->stopColours[0] = from;
    f->stopColours[1] = to;
    // The gradient square's 32768 units across the strip.
    f->matrix.a = (32768 / width) * 65536;
    f->matrix.tx = -16384 * 256;
    return f;
}

TEST(FillColors, OneBitGreyIsTheHalfPattern) {
    const std::vector<PaletteEntry> mono{{0, 0, 0, 0}, {255, 255, 255, 0}};
    // The palette has only black and white, so a middle grey can be shown only by mixing the two
    // in a pattern.
    Surface s(kFormat1Bit, 16, 4, mono);
    FillColor* grey = s.Fill();
    InitSolidFill(*grey, ColorWord(128, 128, 128));
    s.Cover(grey, 0, 0, 16, 4);
    s.Paint();
    // Level 8 is 0x5A5A: a set bit takes black (index 0), row 0 first.
    const uint8_t rows[4] = {0xAA, 0x55, 0xAA, 0x55};
    // The sixteen bits describe a tile 4 pixels wide and 4 rows high, so both bytes of a 16-pixel
    // row hold the same value, and neighbouring rows are each other's complement.
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(s.bitmap.Row(y)[0], rows[y]) << y;
        EXPECT_EQ(s.bitmap.Row(y)[1], rows[y]) << y;
    }
}

TEST(FillColors, GradientRampsBetweenStops) {
    GradientRamp ramp;
    const uint8_t one[1] = {128};
    const uint32_t colour[1] = {ColorWord(10, 20, 30)};
    BuildGradientRamp(1, one, colour, ramp);
    // MakeLanePair takes blue, green, red, alpha while ColorWord starts with red, hence 30, 20,
    // 10. A single stop colours the entries on both sides of it.
    for (const LanePair& p : ramp.colours) EXPECT_EQ(p, MakeLanePair(30, 20, 10, 255));

    const uint8_t two[2] = {0, 255};
    const uint32_t ends[2] = {ColorWord(0, 0, 0, 0), ColorWord(255, 255, 255, 255)};
    BuildGradientRamp(2, two, ends, ramp);
    EXPECT_EQ(ramp.colours[0], LanePair{});
    EXPECT_EQ(ramp.colours[255], MakeLanePair(255, 255, 255, 255));
    // The ramp has 257 entries. Index 256 can be reached, as the radial test shows past the edge,
    // so it repeats the last colour.
    EXPECT_EQ(ramp.colours[256], MakeLanePair(255, 255, 255, 255));
    // Halfway: alpha 128, colours premultiplied.
    EXPECT_EQ(LaneAlpha(ramp.colours[128]), 128u);
    // Premultiplying scales by alpha + 1, so that alpha 255 leaves a colour as it is: 129 * 128 >>
    // 8 is 64.
    EXPECT_EQ(LaneRed(ramp.colours[128]), (129u * 128) >> 8);
}

TEST(FillColors, RadialIndexFromCentreToEdge) {
    Surface s(kFormat32Bit, 300, 1);
    FillColor* f = s.Fill();
    f->type = kFillTypeGradient;
    f->styleType = kFillRadialGradient;
    f->stopCount = 1;
    f->stopColours[0] = ColorWord(0, 0, 0);
    f->matrix.a = f->matrix.d = 64 * 65536;  // 16384 gradient units (times 256) per pixel
    // The ramp exists only once the cache is built, so it can be replaced only after this call.
    BuildCache(*f);
    ASSERT_NE(f->ramp, nullptr);
    // Each entry now holds its own index, the low byte in red and the high bit in green: 255
    // becomes red 255, green 0, and 256 becomes red 0, green 1. Alpha stays 255 so that painting
    // does not blend the numbers away.
    for (int j = 0; j <= 256; ++j) f->ramp->colours[j] = MakeLanePair(0, static_cast<uint32_t>(j >> 8), static_cast<uint32_t>(j & 255), 255);
    auto index = [](const LanePair& p) { return static_cast<int>(LaneRed(p) | LaneGreen(p) << 8); };
    EXPECT_EQ(index(FillPixelColor(*f, 0, 0)), 0);
    EXPECT_EQ(index(FillPixelColor(*f, 100, 0)), 100);
    EXPECT_EQ(index(FillPixelColor(*f, 255, 0)), 255);
    EXPECT_EQ(index(FillPixelColor(*f, 257, 0)), 256);  // 0x404000 and beyond
    EXPECT_EQ(index(FillPixelColor(*f, 299, 0)), 256);
    // Along a span the index walks the squares table: the same answers.
    s.Cover(f, 0, 0, 300, 1);
    s.Paint();
    // The 32-bit pixels lie in memory as blue, green, red, alpha, so p[2] is the low byte of the
    // index and p[1] the high one. The columns include both sides of the limit at 256.
    for (int x : {0, 1, 50, 255, 256, 257, 299}) {
        const uint8_t* p = s.bitmap.Row(0) + 4 * x;
        EXPECT_EQ(p[2] | p[1] << 8, std::min(x, 256)) << x;
    }
}

TEST(FillColors, BitmapSmoothingClampingAndTiling) {
    PlayerBitmap bitmap;
    ASSERT_TRUE(bitmap.Init(kBitmap32Bit, 4, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            // The colour tells the position: blue 0, 60, 120 or 180 is the column and green 0 or
            // 200 is the row.
            uint8_t* p = bitmap.pixels.data() + y * bitmap.rowBytes + 4 * x;
            p[0] = static_cast<uint8_t>(x * 60);
            p[1] = static_cast<uint8_t>(y * 200);
            p[2] = 0;
            p[3] = 255;
        }
    Surface s(kFormat32Bit, 16, 4);
    // The matrix leads from painted pixels to bitmap pixels, so a scale of one half steps half a
    // bitmap pixel at a time and shows the bitmap at twice its size.
    auto bitmapFill = [&](uint8_t type, Fixed scale) {
        FillColor* f = s.Fill();
        f->type = kFillTypeBitmap;
        f->styleType = type;
        f->bitmap = &bitmap;
        f->matrix.a = f->matrix.d = scale;
        BuildCache(*f);
        return f;
    };
    FillColor* unit = bitmapFill(kFillClippedBitmap, kFixedOne);
    EXPECT_FALSE(unit->smoothing) << "a unit scale is drawn as it is";
    EXPECT_TRUE(unit->blitter);
    FillColor* scaled = bitmapFill(kFillClippedBitmap, kFixedOne / 2);
    EXPECT_TRUE(scaled->smoothing);
    // The 0x02 bit in the style turns smoothing off even at a scale that would otherwise use it.
    FillColor* unsmoothed = bitmapFill(kFillClippedBitmap | 0x02, kFixedOne / 2);
    EXPECT_FALSE(unsmoothed->smoothing);
    // Each of the three fills counts as one use of the bitmap.
    EXPECT_EQ(bitmap.useCount, 3);

    // Outside the bitmap a clipped fill repeats its edge pixels, a
    // repeating one tiles.
    EXPECT_EQ(LaneBlue(FillPixelColor(*unit, 9, 0)), 180u);
    // Row 3 is held at the last row, 1, whose green is 200.
    EXPECT_EQ(LaneGreen(FillPixelColor(*unit, 0, 3)), 200u);
    // Tiling takes the remainder: column 5 of 4 is column 1 (blue 60) and row 3 of 2 is row 1.
    // Column -1 has to come out as 3 (blue 180), so a negative remainder is not enough.
    FillColor* tiles = bitmapFill(kFillTiledBitmap | 0x02, kFixedOne);
    EXPECT_EQ(LaneBlue(FillPixelColor(*tiles, 5, 0)), 60u);
    EXPECT_EQ(LaneGreen(FillPixelColor(*tiles, 1, 3)), 200u);
    EXPECT_EQ(LaneBlue(FillPixelColor(*tiles, -1, 0)), 180u);
    // Releasing the target lets go of the tiled fill as well as the first three, so the count
    // drops to 0.
    s.target.Release();
    EXPECT_EQ(bitmap.useCount, 0);

    // A repeating bitmap 40000 pixels wide: positions beyond 32 bits wrap.
    PlayerBitmap wide;
    ASSERT_TRUE(wide.Init(kBitmap8Bit, 40000, 1, std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF}.data(), 2));
    wide.pixels[39999] = 1;
    // The old target has been released, so a new one has to be taken from the pools before another
    // fill is made.
    s.target = s.pools.Target(false, &s.raster);
    FillColor* w = s.Fill();
    w->type = kFillTypeBitmap;
    w->styleType = kFillTiledBitmap;
    w->bitmap = &wide;
    w->matrix.a = w->matrix.d = kFixedOne;
    // 39999 * 65536 is 2621374464, above the 2147483647 an int32_t can hold, hence the 64-bit
    // shift. Pixel 0 then reads the last column, which is white, and pixel 1 wraps to column 0,
    // which is black.
    w->matrix.tx = int64_t{39999} << 16;
    BuildCache(*w);
    EXPECT_EQ(LaneRed(FillPixelColor(*w, 0, 0)), 255u);
    EXPECT_EQ(LaneRed(FillPixelColor(*w, 1, 0)), 0u);
    s.Cover(w, 0, 0, 16, 4);
    s.Paint();
    // The painted span has to agree with the single-pixel lookups. Bytes 0 and 4 are the blue of
    // the first two pixels.
    EXPECT_EQ(s.bitmap.Row(0)[0], 255);
    EXPECT_EQ(s.bitmap.Row(0)[4], 0);
}

TEST(FillColors, ColourTransformTables) {
    ColorTransform cx = CxIdentity();
    cx.redMul = 128;
    cx.greenAdd = 20;
    cx.alphaMul = 128;
    // The flags follow from the fields, so they are refreshed after the last edit and before the
    // table is built.
    CxUpdateFlags(cx);
    CxTable t;
    BuildCxTable(cx, false, t);
    // A multiplier of 256 means unchanged, so 128 halves 200 to 100. Green 250 + 20 is 270 and is
    // held at 255.
    EXPECT_EQ(t.red[200], 100);
    EXPECT_EQ(t.green[250], 255);
    EXPECT_EQ(t.alpha[0], 0);
    EXPECT_TRUE(t.unpremultiply);
    LanePair p[2] = {MakeLanePair(0, 0, 200, 255), MakeLanePair(10, 10, 10, 0)};
    ApplyCxTable(t, p, 2);
    // Alpha 255 * 128 >> 8 is 127. Red goes from 200 to 100 in the table and is then premultiplied
    // again by 127 + 1, giving 50.
    EXPECT_EQ(LaneAlpha(p[0]), 127u);
    EXPECT_EQ(LaneRed(p[0]), (100u * 128) >> 8);
    EXPECT_EQ(p[1], LanePair{}) << "alpha 0 clears the pixel";
}

// A gradient strip in each format reads back within the format's step (for
// 16 bits one 5-bit step and the dither offset; for 8 bits one step of the
// palette's colour cube).
TEST(PixelWriters, EveryFormatMatchesTheThirtyTwoBitStrip) {
    Surface reference(kFormat32Bit, 64, 8);
    reference.Cover(LinearGradient(reference, 64, ColorWord(0, 40, 255), ColorWord(255, 220, 0)), 0, 0, 64, 8);
    BuildCache(*reference.target.fills);
    reference.Paint();
    const WindowImage want = reference.Shown();
    struct Case {
        int format;
        // The largest difference allowed in one channel: 51 is 255 / 5, one step of the colour
        // cube, and 15 is a 5-bit step of 8 plus a dither offset of up to 7.
        int step;
    };
    for (const Case& c : {Case{kFormat8Bit, 51}, Case{kFormat555, 15}, Case{kFormat565, 15}, Case{kFormat24Bit, 0},
                          Case{kFormat32Bit, 0}}) {
        Surface s(c.format, 64, 8);
        s.Cover(LinearGradient(s, 64, ColorWord(0, 40, 255), ColorWord(255, 220, 0)), 0, 0, 64, 8);
        BuildCache(*s.target.fills);
        s.Paint();
        const WindowImage got = s.Shown();
        // Keeps the worst difference over all pixels and channels, so a bad format gives one
        // failure rather than hundreds.
        int worst = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 64; ++x)
                for (int shift : {0, 8, 16}) {
                    const int a = (want.Pixel(x, y) >> shift) & 0xFF, b = (got.Pixel(x, y) >> shift) & 0xFF;
                    worst = std::max(worst, std::abs(a - b));
                }
        EXPECT_LE(worst, c.step) << "format " << c.format;
    }
}

TEST(PixelWriters, DitheredFlatColoursAverageToTheColour) {
    const int colour[3] = {100, 150, 200};
    struct Case {
        int format;
        int mode;
        bool transparent;  // through the lane writers rather than the pattern
    };
    for (const Case& c : {Case{kFormat8Bit, kDitherOrdered, false}, Case{kFormat8Bit, kDitherOrdered, true},
                          Case{kFormat8Bit, kDitherDiffusion, true}, Case{kFormat555, kDitherOrdered, true},
                          Case{kFormat565, kDitherOrdered, true}}) {
        Surface s(c.format, 16, 16);
        s.raster.ditherMode = c.mode;
        // A transparent fill over an opaque one of the same colour gives
        // the same colour through the compose path.
        FillColor* base = s.Fill();
        InitSolidFill(*base, ColorWord(colour[0], colour[1], colour[2]));
        s.Cover(base, 0, 0, 16, 16);
        if (c.transparent) {
            FillColor* glass = s.Fill();
            // Alpha 254 is just short of opaque, which is enough to leave the pattern path, and
            // mixing a colour with itself moves the result by no more than rounding.
            InitSolidFill(*glass, ColorWord(colour[0], colour[1], colour[2], 254));
            glass->order = 2;
            s.Cover(glass, 0, 0, 16, 16);
        }
        s.Paint();
        const WindowImage got = s.Shown();
        long sums[3] = {0, 0, 0};
        // Takes the middle 8 by 8 pixels, 64 in all, away from the borders of the surface. Single
        // pixels may be well off the colour; only their mean has to be close.
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x) {
                const uint32_t p = got.Pixel(x, y);
                sums[0] += (p >> 16) & 0xFF;
                sums[1] += (p >> 8) & 0xFF;
                sums[2] += p & 0xFF;
            }
        const int step = c.format == kFormat8Bit ? 51 : 8;
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_LE(std::abs(static_cast<int>(sums[ch] / 64) - colour[ch]), step)
                << "format " << c.format << " mode " << c.mode << " channel " << ch;
        }
    }
}

TEST(PixelWriters, PackedFormatsTakeThePaletteIndex) {
    const std::vector<PaletteEntry> mono{{0, 0, 0, 0}, {255, 255, 255, 0}};
    const std::vector<PaletteEntry> greys{{0, 0, 0, 0}, {128, 128, 128, 0}, {192, 192, 192, 0}, {255, 255, 255, 0}};
    std::vector<PaletteEntry> vga;
    // Sixteen even greys, except that entry 9 is a pure colour. PaletteEntry starts with blue, so
    // {0, 0, 255} is red and matches ColorWord(255, 0, 0).
    for (int i = 0; i < 16; ++i) {
        const uint8_t v = static_cast<uint8_t>(i * 17);
        vga.push_back({static_cast<uint8_t>(i == 9 ? 0 : v), static_cast<uint8_t>(i == 9 ? 0 : v),
                       static_cast<uint8_t>(i == 9 ? 255 : v), 0});
    }
    struct Case {
        int format;
        const std::vector<PaletteEntry>* palette;
        uint32_t colour;
        int index;
    };
    for (const Case& c : {Case{kFormat1Bit, &mono, ColorWord(255, 255, 255), 1}, Case{kFormat2Bit, &greys, ColorWord(128, 128, 128), 1},
                          Case{kFormat2Bit, &greys, ColorWord(192, 192, 192), 2}, Case{kFormat4Bit, &vga, ColorWord(255, 0, 0), 9}}) {
        for (bool throughLanes : {false, true}) {
            Surface s(c.format, 16, 4, *c.palette);
            FillColor* f = s.Fill();
            // Alpha 255 paints the pattern; 254 goes through the lanes and
            // the ordered writer.
            InitSolidFill(*f, throughLanes ? (c.colour & 0xFFFFFF) | 0xFE000000u : c.colour);
            s.Cover(f, 0, 0, 16, 4);
            s.Paint();
            Destination d = s.raster.Dest();
            for (int y = 0; y < 4; ++y) {
                // The row has to be chosen before ReadSpan, which unpacks the small indices into
                // lanes that can be compared with the palette's own entry.
                d.SelectRow(y);
                std::vector<LanePair> lanes(16);
                ReadSpan(d, 0, 16, lanes.data());
                for (int x = 0; x < 16; ++x) {
                    EXPECT_EQ(lanes[x], PaletteLanes(s.colours, c.index))
                        << "format " << c.format << " at " << x << "," << y << (throughLanes ? " lanes" : " pattern");
                }
            }
        }
    }
}

TEST(PixelWriters, FixedTables) {
    const auto& squares = SquaresTable();
    EXPECT_EQ(squares[0], 0);
    EXPECT_EQ(squares[255], 65025);
    // 256 * 256 is 65536, one more than 16 bits can hold, so the last entry is held at 0xFFFF.
    EXPECT_EQ(squares[256], 0xFFFF);
    EXPECT_EQ(kPatternLevels[8], 0x5A5A);
    // Each level sets one bit fewer than the one before.
    for (int i = 1; i < 17; ++i) {
        // Together with level 8, which has 8 bits set, this fixes the whole range: level 0 has 16
        // bits set and level 16 has none.
        EXPECT_EQ(__builtin_popcount(kPatternLevels[i - 1]) - 1, __builtin_popcount(kPatternLevels[i]));
    }
}

}  // namespace
}  // namespace swf
