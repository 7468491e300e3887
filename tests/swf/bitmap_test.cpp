/*
 * Checks palette lookup, bitmap storage and sampling, and the off-screen buffer that is copied to
 * a window. A ColorTable precomputes a 16 by 16 by 16 cube of nearest palette entries, and Lookup
 * answers from a full colour. PlayerBitmap must be given a format and size by Init before its
 * pixels are written and read back as premultiplied lanes. CBitBuffer takes its format from the
 * shared Screen settings at the time of Create, so the tests set the depth first and reset the
 * settings around each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "swf/bit_buffer.h"
#include "swf/bitmap.h"

namespace swf {
namespace {

// The colour value that a cube index stands for. Index 14 is 224, but 15 is 255 and not 240, so
// that the last cell is full intensity.
int Level(int index) { return index == 15 ? 255 : 16 * index; }

TEST(ColorTable, BlackAndWhiteCellsTakeTheNearerEntry) {
    const PaletteEntry bw[] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    ColorTable* table = ColorTable::Create(bw, 2);
    ASSERT_NE(table, nullptr);
    for (int cell = 0; cell < 4096; ++cell) {
        // A cell number packs red, green and blue as four bits each, red highest. Distance is the
        // sum of the channel differences, so the distances to black and to white add up to 765.
        const int r = Level(cell >> 8), g = Level((cell >> 4) & 15), b = Level(cell & 15);
        const int toBlack = r + g + b;
        const int toWhite = 3 * 255 - toBlack;
        if (toBlack == toWhite || std::min(toBlack, toWhite) >= 254) continue;  // capped: a tie
        // Cell 0x100 is 16 from black and 749 from white, so it takes entry 0. Cell 0xFFE is 31
        // from white and takes entry 1.
        EXPECT_EQ(table->Cube()[cell], toBlack < toWhite ? 0 : 1) << "cell " << cell;
    }
    // The middle of the cube lies beyond the first radius of both entries;
    // a later pass reaches it from white first (7 steps against 8).
    EXPECT_EQ(table->Cube()[8 << 8 | 8 << 4 | 8], 1);
    EXPECT_EQ(table->Lookup(255, 255, 255), 1);
    EXPECT_EQ(table->Lookup(0, 0, 0), 0);
    // Release returns the references that remain. Create hands out the first one, so the table
    // must not be used after this.
    EXPECT_EQ(table->Release(), 0);
}

TEST(ColorTable, CubeCornersFindTheirOwnEntries) {
    std::vector<PaletteEntry> corners;
    for (int i = 0; i < 8; ++i) {
        // Palette entries store blue first, so bit 0 of i is blue, bit 1 green and bit 2 red.
        // Lookup takes red first, which is why the bits are tested in the opposite order below.
        corners.push_back({static_cast<uint8_t>(i & 1 ? 255 : 0), static_cast<uint8_t>(i & 2 ? 255 : 0),
                           static_cast<uint8_t>(i & 4 ? 255 : 0), 0});
    }
    ColorTable* table = ColorTable::Create(corners.data(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(table->Lookup(i & 4 ? 255 : 0, i & 2 ? 255 : 0, i & 1 ? 255 : 0), i) << i;
    }
    // A colour near red finds red, one near cyan finds cyan.
    EXPECT_EQ(table->Lookup(230, 20, 10), 4);
    // Cyan is green plus blue, bits 2 and 1, hence entry 3.
    EXPECT_EQ(table->Lookup(10, 240, 200), 3);
    table->AddRef();
    EXPECT_EQ(table->Release(), 1);
    EXPECT_EQ(table->Release(), 0);
}

TEST(ColorTable, TheFirstOfEqualEntriesWinsAndPalettesCompareOnColours) {
    const PaletteEntry twice[] = {{10, 10, 10, 0}, {10, 10, 10, 99}, {200, 0, 0, 0}};
    ColorTable* table = ColorTable::Create(twice, 3);
    EXPECT_EQ(table->Lookup(10, 10, 10), 0);
    table->Release();
    // Differs from the first palette only in the fourth bytes.
    const PaletteEntry other[] = {{10, 10, 10, 7}, {10, 10, 10, 0}, {200, 0, 0, 1}};
    EXPECT_TRUE(PalettesEqual(twice, 3, other, 3));  // the fourth byte is not compared
    EXPECT_FALSE(PalettesEqual(twice, 3, other, 2));
    PaletteEntry copy[3];
    CopyPalette(copy, other, 3);
    EXPECT_EQ(copy[2], other[2]);
}

TEST(PlayerBitmap, RowsArePaddedByFormat) {
    // Rows are rounded up to whole 32-bit words. 33 pixels of 1 bit need 33 bits, so two words or
    // 8 bytes; 5 pixels of 16 bits need 80 bits, so three words or 12 bytes.
    struct Case {
        int format, width, rowBytes;
    } cases[] = {
        {0, 1, 4}, {0, 32, 4}, {0, 33, 8}, {1, 5, 4},  {1, 17, 8},  {2, 9, 8},  {2, 8, 4},
        {3, 1, 4}, {3, 5, 8},  {3, 8, 8},  {4, 1, 4},  {4, 5, 12},  {5, 5, 20}, {5, 1, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BitmapRowBytes(c.format, c.width), c.rowBytes) << "format " << c.format << " width " << c.width;
    }
}

TEST(PlayerBitmap, InitRefusesWhatCannotBeAnImage) {
    PlayerBitmap b;
    EXPECT_FALSE(b.Init(kBitmap32Bit, 0, 5));
    EXPECT_FALSE(b.Init(kBitmap32Bit, 5, 0));
    EXPECT_FALSE(b.Init(9, 5, 5));
    EXPECT_FALSE(b.Init(kBitmap32Bit, 4000, 4000));  // beyond the pixel cap
    // A refused Init leaves the bitmap without an image.
    EXPECT_FALSE(b.HasImage());
    ASSERT_TRUE(b.Init(kBitmap32Bit, 3, 2));
    for (uint8_t v : b.pixels) EXPECT_EQ(v, 0);  // zero-filled
    // Palette words hold alpha in the top byte. The 0x80 of the second entry is what makes the
    // bitmap count as having alpha.
    const uint32_t palette[] = {0xFF000000, 0x80FFFFFF};
    ASSERT_TRUE(b.Init(kBitmap8Bit, 3, 2, palette, 2));
    EXPECT_TRUE(b.hasAlpha);
    EXPECT_EQ(b.palette.size(), 2u);
}

TEST(PlayerBitmap, FetchPixelClampsToTheImage) {
    PlayerBitmap b;
    ASSERT_TRUE(b.Init(kBitmap32Bit, 4, 3));
    auto set = [&](int x, int y, uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha) {
        // Rows are rowBytes apart and row 0 is the top one. The bytes of a pixel are blue, green,
        // red, alpha.
        uint8_t* p = b.pixels.data() + y * b.rowBytes + 4 * x;
        p[0] = blue;
        p[1] = green;
        p[2] = red;
        p[3] = alpha;
    };
    set(0, 2, 1, 2, 3, 4);
    set(3, 0, 9, 8, 7, 6);
    // x = -5 clamps to 0 and y = 6 clamps to 2, the last row.
    EXPECT_EQ(b.FetchPixel(-5, b.height + 3), (Lanes{1, 2, 3, 4}));  // the bottom-left pixel
    EXPECT_EQ(b.FetchPixel(0, 2), (Lanes{1, 2, 3, 4}));
    EXPECT_EQ(b.FetchPixel(100, -100), (Lanes{9, 8, 7, 6}));
}

TEST(PlayerBitmap, FetchPixelReadsEveryFormat) {
    const uint32_t palette[] = {0xFF102030, 0x80405060, 0xFF708090, 0xFFA0B0C0};
    PlayerBitmap b;
    // 1 bit: the most significant bit is the leftmost pixel.
    ASSERT_TRUE(b.Init(kFormat1Bit, 9, 1, palette, 2));
    // 0x40 is 01000000 in binary, so pixel 0 has index 0 and pixel 1 has index 1. Pixel 8 is the
    // top bit of the second byte.
    b.pixels[0] = 0x40;
    b.pixels[1] = 0x80;
    EXPECT_EQ(b.FetchPixel(0, 0), (Lanes{0x30, 0x20, 0x10, 0xFF}));
    EXPECT_EQ(b.FetchPixel(1, 0), (Lanes{0x60, 0x50, 0x40, 0x80}));
    EXPECT_EQ(b.FetchPixel(8, 0), (Lanes{0x60, 0x50, 0x40, 0x80}));
    ASSERT_TRUE(b.Init(kFormat2Bit, 4, 1, palette, 4));
    b.pixels[0] = 0x1B;  // 0, 1, 2, 3
    EXPECT_EQ(b.FetchPixel(3, 0), (Lanes{0xC0, 0xB0, 0xA0, 0xFF}));
    ASSERT_TRUE(b.Init(kFormat4Bit, 2, 1, palette, 4));
    b.pixels[0] = 0x29;  // 2, then index 9 beyond the colour count
    EXPECT_EQ(b.FetchPixel(0, 0), (Lanes{0x90, 0x80, 0x70, 0xFF}));
    // An index with no palette entry reads as a transparent pixel, not as memory behind the
    // palette.
    EXPECT_EQ(b.FetchPixel(1, 0), (Lanes{0, 0, 0, 0}));
    ASSERT_TRUE(b.Init(kBitmap555, 1, 1));
    // Red 31, green 12 and blue 1 pack to 0x7D81, stored low byte first. The format has no alpha,
    // so the pixel reads as opaque.
    const unsigned v = 31u << 10 | 12u << 5 | 1u;
    b.pixels[0] = v & 0xFF;
    b.pixels[1] = v >> 8;
    EXPECT_EQ(b.FetchPixel(0, 0), (Lanes{15, 103, 255, 255}));
}

TEST(PlayerBitmap, TablesOfFiveBitExpansionAndBilinearWeights) {
    const auto& five = FiveBitTable();
    EXPECT_EQ(five[0], 0);
    // Levels above 0 expand to 8 * i + 7, so 1 gives 15 and 12 gives 103, while 0 stays 0.
    // Repeating the high bits in the low ones, another common expansion, would give 8 for level 1.
    EXPECT_EQ(five[1], 15);
    EXPECT_EQ(five[11], 95);
    EXPECT_EQ(five[12], 103);
    EXPECT_EQ(five[13], 111);
    EXPECT_EQ(five[27], 223);
    EXPECT_EQ(five[28], 231);
    EXPECT_EQ(five[31], 255);
    // Every level has a colour of its own, and each one maps back to its
    // level when truncated to five bits.
    for (int i = 1; i < 32; ++i) {
        EXPECT_GT(five[i], five[i - 1]);
        EXPECT_EQ(five[i] >> 3, i);
    }
    const auto& w = BilinearTable();
    // The weights are eighths. A sum of exactly 8 keeps an even area at its colour: 255 * 8 / 8 is
    // 255.
    for (const auto& entry : w) EXPECT_EQ(entry[0] + entry[1] + entry[2] + entry[3], 8);
    EXPECT_EQ(w[0], (std::array<uint8_t, 4>{8, 0, 0, 0}));
    EXPECT_EQ(w[4 * 8 + 4], (std::array<uint8_t, 4>{2, 2, 2, 2}));
    // With both fractions at 1/8 the exact weights are 6.125, 0.875, 0.875 and 0.125 eighths,
    // which round to 6, 1, 1 and 0.
    EXPECT_EQ(w[1 * 8 + 1], (std::array<uint8_t, 4>{6, 1, 1, 0}));
    EXPECT_EQ(w[4 * 8 + 0], (std::array<uint8_t, 4>{4, 4, 0, 0}));
}

TEST(PlayerBitmap, BilinearSamplesBlendAndFoldOntoTheEdges) {
    PlayerBitmap b;
    const uint32_t palette[] = {0xFF000000, 0xFFFFFFFF, 0xFF0000FF, 0xFFFF0000};
    ASSERT_TRUE(b.Init(kBitmap8Bit, 2, 2, palette, 4));
    b.pixels[0] = 0;  // black, white
    b.pixels[1] = 1;
    // Two 8-bit pixels are padded to a four-byte row, so the second row starts at index 4.
    b.pixels[4] = 2;  // blue, red
    b.pixels[5] = 3;
    EXPECT_EQ(b.SampleBilinear(0, 0), (Lanes{0, 0, 0, 255}));
    // Coordinates are 16.16 fixed point, so 32768 is half a pixel. The blend of 127.5 is
    // truncated.
    EXPECT_EQ(b.SampleBilinear(32768, 0), (Lanes{127, 127, 127, 255}));  // (0 * 4 + 255 * 4) / 8
    EXPECT_EQ(b.SampleBilinear(0, 32768), (Lanes{127, 0, 0, 255}));
    // Beyond the right and bottom edges the last column and row hold.
    EXPECT_EQ(b.SampleBilinear(10 << 16, 0), (Lanes{255, 255, 255, 255}));
    EXPECT_EQ(b.SampleBilinear(10 << 16, 10 << 16), (Lanes{0, 0, 255, 255}));
    // Column -3 folds to 0 and row 1 is exact, which gives the blue pixel.
    EXPECT_EQ(b.SampleBilinear(-(3 << 16), 1 << 16), (Lanes{255, 0, 0, 255}));
    // A one-pixel image samples to its pixel everywhere.
    ASSERT_TRUE(b.Init(kBitmap8Bit, 1, 1, palette + 1, 1));
    // The palette passed to Init starts at the white entry, so the zero-filled pixel, index 0, is
    // white.
    EXPECT_EQ(b.SampleBilinear(12345, -999), (Lanes{255, 255, 255, 255}));
}

TEST(PlayerBitmap, SwapPixelBytesTurnsFileOrderIntoPixelOrder) {
    std::vector<uint8_t> argb = {0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0xCC, 0xDD};
    SwapPixelBytes(argb.data(), argb.size(), kBitmap32Bit);
    EXPECT_EQ(argb, (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB, 0xAA}));
    // A pixel stored as alpha 0x11, red 0x22, green 0x33, blue 0x44 reads
    // back as those values.
    PlayerBitmap b;
    ASSERT_TRUE(b.Init(kBitmap32Bit, 1, 1));
    b.pixels = {0x11, 0x22, 0x33, 0x44};
    SwapPixelBytes(b.pixels.data(), b.pixels.size(), kBitmap32Bit);
    EXPECT_EQ(b.FetchPixel(0, 0), (Lanes{0x44, 0x33, 0x22, 0x11}));
    // 0x7C01 and 0x03E0 with the high byte first. Each pair is swapped by itself, and the one-byte
    // indexes below have nothing to swap.
    std::vector<uint8_t> words = {0x7C, 0x01, 0x03, 0xE0};
    SwapPixelBytes(words.data(), words.size(), kBitmap555);
    EXPECT_EQ(words, (std::vector<uint8_t>{0x01, 0x7C, 0xE0, 0x03}));
    std::vector<uint8_t> indexes = {1, 2, 3};
    SwapPixelBytes(indexes.data(), indexes.size(), kBitmap8Bit);
    EXPECT_EQ(indexes, (std::vector<uint8_t>{1, 2, 3}));
}

// Screen() is state shared by the whole process, and these tests change its depth and colours.
// Resetting it on both sides keeps a test from depending on the one before it.
class BitBufferTest : public ::testing::Test {
protected:
    void SetUp() override { Screen().Reset(); }
    void TearDown() override { Screen().Reset(); }
};

TEST_F(BitBufferTest, WidthRoundsUpToFourPixelsInCairoByteOrder) {
    CBitBuffer buffer;
    ASSERT_TRUE(buffer.Create(101, 30));
    const NativeBitmap* bitmap = buffer.Bitmap();
    // 101 goes up to the next multiple of four, while the height is kept as asked.
    EXPECT_EQ(bitmap->Width(), 104);
    EXPECT_EQ(bitmap->Height(), 30);
    EXPECT_EQ(bitmap->Format(), kFormat32Bit);
    EXPECT_EQ(bitmap->RowBytes(), 4 * 104);  // the stride of an ARGB32 surface of that width
    EXPECT_EQ(buffer.Colours(), nullptr);
    EXPECT_FALSE(buffer.RowsBottomUp());
}

TEST_F(BitBufferTest, PaletteScreensGetAnEightBitBitmapWithAColourTable) {
    struct Case {
        // Depths 1 and 4 also get one byte per pixel, but their colour tables have only 2 and 16
        // entries. Depths 15 and 16 share the 555 layout, and 30 is handled like 32.
        int depth, format, bits;
    } cases[] = {{1, kFormat8Bit, 8}, {4, kFormat8Bit, 8}, {8, kFormat8Bit, 8}, {15, kFormat555, 16},
                 {16, kFormat555, 16}, {24, kFormat24Bit, 24}, {32, kFormat32Bit, 32}, {30, kFormat32Bit, 32}};
    for (const auto& c : cases) {
        Screen().depth = c.depth;
        CBitBuffer buffer;
        ASSERT_TRUE(buffer.Create(10, 10)) << c.depth;
        EXPECT_EQ(buffer.Format(), c.format) << c.depth;
        EXPECT_EQ(buffer.Bitmap()->BitsPerPixel(), c.bits) << c.depth;
        if (c.format == kFormat8Bit) {
            ASSERT_NE(buffer.Colours(), nullptr);
            EXPECT_EQ(buffer.Colours()->Count(), 1 << c.depth);
        }
    }
}

TEST_F(BitBufferTest, RefusesAreasItCannotHold) {
    CBitBuffer buffer;
    EXPECT_FALSE(buffer.Create(0, 10));
    EXPECT_FALSE(buffer.Create(kMaxBufferSide + 1, 10));
    EXPECT_FALSE(buffer.HasBits());
    EXPECT_TRUE(buffer.Create(20, 20));
    buffer.FreeBits();
    EXPECT_FALSE(buffer.HasBits());
}

TEST_F(BitBufferTest, BlitConvertsToTheWindowAndClips) {
    Screen().depth = 8;
    Screen().systemColours = {{0, 0, 255, 0}, {255, 0, 0, 0}};  // red, blue (blue, green, red order)
    CBitBuffer buffer;
    ASSERT_TRUE(buffer.Create(4, 2));
    NativeBitmap* bitmap = buffer.Bitmap();
    const ColorTable* table = buffer.Colours();
    // Lookup takes red, green, blue, unlike the palette entries, so this is blue and the next line
    // is red.
    bitmap->Row(0)[1] = table->Lookup(0, 0, 255);
    bitmap->Row(1)[3] = table->Lookup(255, 0, 0);
    WindowImage window;
    window.Resize(3, 3);
    CBitBuffer::Whiteness(window);
    EXPECT_EQ(window.Pixel(2, 2), 0xFFFFFFFFu);
    // Source pixel (x, y) lands on window pixel (x - 1, y + 1): the blue one from (1,0) on (0,1)
    // and the red one from (3,1) on (2,2).
    buffer.Blit(window, -1, 1, 4, 2, 0, 0);  // column 0 falls off the left
    EXPECT_EQ(window.Pixel(0, 1), 0xFF0000FFu);
    EXPECT_EQ(window.Pixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(window.Pixel(0, 0), 0xFFFFFFFFu);  // untouched

    Screen().depth = 16;
    // Create runs again to pick up the new depth, and the bitmap is then fetched afresh, not
    // through the pointer taken for the 8-bit one.
    ASSERT_TRUE(buffer.Create(4, 1));
    // 31 << 5 is 0x03E0, stored as 0xE0 then 0x03. Level 31 widens to 255 in the window.
    const unsigned green = 31u << 5;
    buffer.Bitmap()->Row(0)[0] = green & 0xFF;
    buffer.Bitmap()->Row(0)[1] = green >> 8;
    buffer.Blit(window, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(window.Pixel(0, 0), 0xFF00FF00u);
}

}  // namespace
}  // namespace swf
