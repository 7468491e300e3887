// Device-independent bitmaps and the ".bmp" reader.
#include "graphics/dib.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "graphics/dc.h"
#include "platform/archive.h"
#include "graphics_test_util.h"

using namespace gtest_graphics;

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// before they index into the result.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stores the low byte first, the byte order of the format. There is no bounds check: at + 1 must
// already lie inside the vector.
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
// Overwrites four bytes in place, low byte first, and never grows the vector. Put32(b, 14, 41)
// leaves 29 00 00 00 in hex at bytes 14 to 17.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// The inverse of Put32. Each byte is widened to uint32_t before the shift, because a byte of 0x80
// or more shifted by 24 as a plain int would run into the sign bit.
uint32_t Get32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

// What one sample file must report. headerSize is the size stored in the file itself, which
// differs from the size in the header the reader hands back. topDown means the stored height is
// negative.
struct Fixture {
    const char* name;
    uint32_t headerSize;
    int bits;
    uint32_t compression;
    bool topDown;
};

// Made once with ImageMagick (data/bmp/make_fixtures.sh); each .png holds
// the pixels ImageMagick decodes from its .bmp.
const Fixture kFixtures[] = {
    {"bits1", 40, 1, BI_RGB, false},          {"bits4", 40, 4, BI_RGB, false},
    {"bits8", 40, 8, BI_RGB, false},          {"rle8", 40, 8, BI_RLE8, false},
    {"rle4", 40, 4, BI_RLE4, false},          {"bits16_rgb", 40, 16, BI_RGB, false},
    {"bits16_555", 124, 16, BI_BITFIELDS, false}, {"bits16_565", 124, 16, BI_BITFIELDS, false},
    {"bits16_v4", 108, 16, BI_BITFIELDS, false},  {"bits24", 40, 24, BI_RGB, false},
    {"topdown24", 40, 24, BI_RGB, true},      {"bits32", 40, 32, BI_RGB, false},
    {"bits32_v5", 124, 32, BI_BITFIELDS, false}, {"core8", 12, 8, BI_RGB, false},
    {"core24", 12, 24, BI_RGB, false},
};

class BitmapFixtureTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(BitmapFixtureTest, ReadsThePixelsImageMagickReads) {
    const Fixture f = GetParam();
    const std::string bmp = DataPath(std::string("bmp/") + f.name + ".bmp");
    const CBitmap expected = CBitmap::ReadPng(DataPath(std::string("bmp/") + f.name + ".png"));
    ASSERT_FALSE(expected.IsNull());
    const Bytes bytes = ReadFile(bmp);
    // Guards the Get32 below, which reads bytes 14 to 17. A missing file arrives here as an empty
    // vector and stops the test.
    ASSERT_GT(bytes.size(), 30u);
    ASSERT_EQ(Get32(bytes, 14), f.headerSize);

    // The reader has to bring 12, 40, 108 and 124 byte headers to one form, so the checks below
    // expect the same reported size of 40 whatever f.headerSize is.
    CBitmap image;
    CBitmapInfoHeader header;
    std::string error;
    ASSERT_TRUE(ReadBitmapFile(bmp, image, &header, nullptr, nullptr, &error)) << error;
    EXPECT_EQ(image.Width(), 19);
    EXPECT_EQ(image.Height(), 11);
    EXPECT_EQ(header.width, 19);
    // The reported header keeps the sign that tells the row order, while the image's own height is
    // positive in both cases. Code that takes a height from the header has to allow for -11.
    EXPECT_EQ(header.height, f.topDown ? -11 : 11);
    EXPECT_EQ(header.bitCount, f.bits);
    EXPECT_EQ(header.compression, f.compression);
    EXPECT_EQ(header.size, 40u);
    EXPECT_EQ(CountDifferences(image, expected), 0) << f.name;

    // The same through a loading archive on the file's bytes.
    CArchive ar(bytes.data(), bytes.size());
    CBitmap fromArchive;
    // The path is empty, so the pixels have to come from the archive. The result is compared with
    // the image read by path, which has already been matched with the .png.
    ASSERT_TRUE(ReadBitmapFile("", fromArchive, nullptr, nullptr, &ar, &error)) << error;
    EXPECT_TRUE(fromArchive.PixelsEqual(image));
}

// The name becomes part of the test's name, so it must be unique in the table and hold nothing but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, BitmapFixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapFile, NotABitmapLeavesBitmapAndHeaderAsTheyWere) {
    Bytes bytes = ReadFile(DataPath("bmp/bits8.bmp"));
    bytes[1] = 'A';  // "BA"
    CBitmap image = MakeBitmap(3, 2, RGB(1, 2, 3));
    // A separate copy is needed for the comparison, since the failed reads below are given the
    // image itself to fill.
    const CBitmap before = image.Clone();
    CBitmapInfoHeader header;
    // A recognisable value, so that a header reset or partly filled by the failed read shows up in
    // the comparison with headerBefore.
    header.width = 77;
    const CBitmapInfoHeader headerBefore = header;
    std::string error;
    EXPECT_FALSE(ReadBitmapBytes(bytes, image, &header, nullptr, &error));
    EXPECT_NE(error.find("\"BM\""), std::string::npos) << error;
    EXPECT_TRUE(image.PixelsEqual(before));
    EXPECT_EQ(header, headerBefore);

    // The same image is passed again after the first refusal, so it must have survived both
    // failures, the wrong signature and the missing file.
    EXPECT_FALSE(ReadBitmapFile(DataPath("bmp/no-such-file.bmp"), image, &header, nullptr, nullptr, &error));
    EXPECT_NE(error.find("could not be opened"), std::string::npos) << error;
    EXPECT_TRUE(image.PixelsEqual(before));

    // An archive built on a vector is for storing and has nothing to read from, so the reader must
    // return false for it.
    std::vector<uint8_t> storage;
    CArchive storing(storage);
    EXPECT_FALSE(ReadBitmapFile("", image, &header, nullptr, &storing, &error));
}

// One way to spoil a sample file. The file is named without folder or extension, and apply edits
// its bytes in place, at offsets counted from the start of the file.
struct Damage {
    const char* what;
    const char* file;
    std::function<void(Bytes&)> apply;
    const char* message;  // a part of the reason given
};

// Every case changes one sound sample, then expects three things: a false result, a reason
// containing the given words, and an untouched target bitmap. The wording of the reasons is
// therefore fixed in part by this table.
TEST(BitmapFile, DamagedFilesAreRefusedWithAReason) {
    // Offsets in a 40-byte header: 18 width, 22 height, 26 planes, 28 depth, 30 compression, 46
    // colours used. The 12-byte header keeps its depth at 24. Some cases sit just past a limit:
    // with 12 rows instead of 11, a 24-bit row of 19 pixels takes 57 bytes padded to 60, so 720
    // bytes are needed where 660 were enough. Masks after a 40-byte header fill bytes 54 to 65, so
    // a cut at 60 splits them.
    const Damage cases[] = {
        {"short", "bits8", [](Bytes& b) { b.resize(20); }, "cut short"},
        {"tiny", "bits8", [](Bytes& b) { b.resize(16); }, "ends inside its headers"},
        {"header 41", "bits8", [](Bytes& b) { Put32(b, 14, 41); }, "header of 41 bytes"},
        {"header huge", "bits8", [](Bytes& b) { Put32(b, 14, 0xFFFFFFF0u); }, "is not supported"},
        {"header 108 past end", "bits1", [](Bytes& b) { Put32(b, 14, 108); b.resize(100); }, "cut short"},
        {"planes", "bits24", [](Bytes& b) { Put16(b, 26, 2); }, "2 planes"},
        {"depth 7", "bits24", [](Bytes& b) { Put16(b, 28, 7); }, "7 bits per pixel"},
        {"depth 0", "bits24", [](Bytes& b) { Put16(b, 28, 0); }, "0 bits per pixel"},
        {"core 32 bits", "core24", [](Bytes& b) { Put16(b, 24, 32); }, "12-byte header"},
        {"width 0", "bits24", [](Bytes& b) { Put32(b, 18, 0); }, "no area"},
        {"width negative", "bits24", [](Bytes& b) { Put32(b, 18, 0xFFFFFFF0u); }, "no area"},
        {"height 0", "bits24", [](Bytes& b) { Put32(b, 22, 0); }, "no area"},
        {"height lowest", "bits24", [](Bytes& b) { Put32(b, 22, 0x80000000u); }, "too large"},
        {"width huge", "bits24", [](Bytes& b) { Put32(b, 18, 40000); }, "too large"},
        {"pixels huge", "bits1", [](Bytes& b) { Put32(b, 18, 30000); Put32(b, 22, 30000); }, "too large"},
        {"rows missing", "bits24", [](Bytes& b) { Put32(b, 22, 12); }, "ends early"},
        {"truncated", "bits8", [](Bytes& b) { b.resize(b.size() - 10); }, "ends early"},
        {"colours 300", "bits8", [](Bytes& b) { Put32(b, 46, 300); }, "colour count 300"},
        {"colours 17", "bits4", [](Bytes& b) { Put32(b, 46, 17); }, "colour count 17"},
        {"colours past end", "bits24", [](Bytes& b) { Put32(b, 46, 0x40000000u); }, "colour table"},
        {"offset past end", "bits8", [](Bytes& b) { Put32(b, 10, uint32_t(b.size())); }, "beyond the end"},
        {"offset huge", "bits8", [](Bytes& b) { Put32(b, 10, 0xFFFFFFFFu); }, "beyond the end"},
        {"offset in table", "bits8", [](Bytes& b) { Put32(b, 10, 100); }, "points into"},
        {"offset in header", "bits24", [](Bytes& b) { Put32(b, 10, 20); }, "points into"},
        {"masks cut off", "bits16_rgb", [](Bytes& b) { Put32(b, 30, BI_BITFIELDS); b.resize(60); }, "masks"},
        {"rle in 24 bits", "bits24", [](Bytes& b) { Put32(b, 30, BI_RLE8); }, "run-length"},
        {"rle4 in 8 bits", "bits8", [](Bytes& b) { Put32(b, 30, BI_RLE4); }, "run-length"},
        {"masks in 8 bits", "bits8", [](Bytes& b) { Put32(b, 30, BI_BITFIELDS); }, "colour masks"},
        {"jpeg", "bits24", [](Bytes& b) { Put32(b, 30, 4); }, "compression 4"},
        {"rle top-down", "rle8", [](Bytes& b) { Put32(b, 22, uint32_t(-11)); }, "top-down"},
        {"rle too large", "rle8", [](Bytes& b) { Put32(b, 18, 8000); Put32(b, 22, 8000); }, "too little data"},
    };
    for (const Damage& d : cases) {
        // Read anew for every case, so that the damage of one case does not carry over into the
        // next.
        Bytes bytes = ReadFile(DataPath(std::string("bmp/") + d.file + ".bmp"));
        ASSERT_FALSE(bytes.empty());
        d.apply(bytes);
        // A small bitmap of a known colour stands in the target. If a refused read had already
        // resized or filled it, the width and pixel checks below would fail.
        CBitmap image = MakeBitmap(2, 2, RGB(5, 6, 7));
        std::string error;
        EXPECT_FALSE(ReadBitmapBytes(bytes, image, nullptr, nullptr, &error)) << d.what;
        EXPECT_NE(error.find(d.message), std::string::npos) << d.what << ": " << error;
        EXPECT_EQ(image.Width(), 2) << d.what;
        EXPECT_EQ(image.GetPixel(0, 0), RGB(5, 6, 7)) << d.what;
    }
}

// These fields can be derived from the rest of the header or do not affect the pixels. Wrong
// values in them must neither stop the read nor change its result.
TEST(BitmapFile, SizeFieldsThatAreNotNeededAreNotTrusted) {
    const Bytes good = ReadFile(DataPath("bmp/bits24.bmp"));
    CBitmap reference;
    ASSERT_TRUE(ReadBitmapBytes(good, reference, nullptr, nullptr));
    // Offset 2 holds the file size, 34 the image size and 50 the count of important colours. The
    // last edit adds 100 bytes after the pixels, so data longer than needed is accepted too.
    const std::function<void(Bytes&)> edits[] = {
        [](Bytes& b) { Put32(b, 2, 0); },                  // file size
        [](Bytes& b) { Put32(b, 2, 0xFFFFFFFFu); },
        [](Bytes& b) { Put32(b, 34, 0xFFFFFFFFu); },       // image size
        [](Bytes& b) { Put32(b, 50, 0xFFFFFFFFu); },       // colours important
        [](Bytes& b) { b.insert(b.end(), 100, 0xAB); },    // trailing bytes
    };
    for (const auto& edit : edits) {
        // Each edit works on its own copy, so a failure points to a single field.
        Bytes bytes = good;
        edit(bytes);
        CBitmap image;
        std::string error;
        ASSERT_TRUE(ReadBitmapBytes(bytes, image, nullptr, nullptr, &error)) << error;
        EXPECT_TRUE(image.PixelsEqual(reference));
    }
    // A gap between the colour table and the pixels: the offset says where
    // the pixels are.
    Bytes gap = ReadFile(DataPath("bmp/bits8.bmp"));
    CBitmap plain;
    ASSERT_TRUE(ReadBitmapBytes(gap, plain, nullptr, nullptr));
    // The offset must be read before the insertion. The 16 filler bytes go in exactly where the
    // pixels began, and the stored offset then grows by the same 16. A reader that took the pixels
    // to start right after the colour table would decode the 0xEE bytes.
    const uint32_t offset = Get32(gap, 10);
    gap.insert(gap.begin() + offset, 16, 0xEE);
    Put32(gap, 10, offset + 16);
    CBitmap shifted;
    ASSERT_TRUE(ReadBitmapBytes(gap, shifted, nullptr, nullptr));
    EXPECT_TRUE(shifted.PixelsEqual(plain));
}

// A 4 x 2 run-length picture: colours 0 black, 1 red, 2 green.
Bytes Rle8(const Bytes& data, int width = 4, int height = 2) {
    // 14 bytes of file header, 40 of info header and three colours of 4 bytes each make 66, which
    // is also where the pixel data starts. Zero filling leaves colour 0 black and the unset header
    // fields at 0.
    Bytes b(14 + 40 + 12, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, 14 + 40 + 12);
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(height));
    Put16(b, 26, 1);
    Put16(b, 28, 8);
    Put32(b, 30, BI_RLE8);
    // The table holds three colours, so the count must be given: a count of 0 would mean 256
    // colours for 8 bits, and the data would then start inside the table.
    Put32(b, 46, 3);
    // table: black, red (B G R 0), green
    b[54 + 4 + 2] = 255;
    // Colour 2 starts 8 bytes into the table, and its second byte is green.
    b[54 + 8 + 1] = 255;
    // The codes are appended as they come, with no end mark added, so a test can pass a stream
    // that is cut off or malformed.
    for (uint8_t v : data) b.push_back(v);
    return b;
}

TEST(BitmapFile, RunLengthCodesRunsAbsoluteRunsDeltasAndEnds) {
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0);
    // The first stream reads as follows: 3,1 is a run of three reds; 0,0 ends the line; 0,2,1,0
    // moves one pixel right and no rows up; 2,2 is a run of two greens; 0,1 ends the picture.
    CBitmap image;
    std::string error;
    // Bottom row: three red; next row: a delta of one, two green.
    ASSERT_TRUE(ReadBitmapBytes(Rle8({3, 1, 0, 0, 0, 2, 1, 0, 2, 2, 0, 1}), image, nullptr, nullptr, &error)) << error;
    // Rows are stored bottom up, so the first line of codes lands in expected[1]. Pixels the codes
    // skip or never reach hold colour 0, black: the first of the top row and the last of both
    // rows.
    const COLORREF expected[2][4] = {{kBlack, green, green, kBlack}, {red, red, red, kBlack}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(image.GetPixel(x, y), expected[y][x]) << x << "," << y;
    // An absolute run of three (padded to a word) on the bottom row.
    ASSERT_TRUE(ReadBitmapBytes(Rle8({0, 3, 2, 1, 2, 0, 0, 1}), image, nullptr, nullptr, &error)) << error;
    // The codes 0,3 announce three literal indices, 2,1,2, and one padding byte follows to make
    // the count even. If the padding were not skipped, it would pair with the next 0 and the end
    // mark would be misread.
    EXPECT_EQ(image.GetPixel(0, 1), green);
    EXPECT_EQ(image.GetPixel(1, 1), red);
    EXPECT_EQ(image.GetPixel(2, 1), green);
    // Damaged streams decode what they can and never write outside.
    const Bytes streams[] = {
        {255, 1, 255, 2},              // runs far past the width
        {0, 2, 200, 200, 5, 1},        // a delta past the picture
        {0, 200, 1, 2},                // an absolute run cut off by the end
        {0},                           // half a code
        {3, 1},                        // no end mark
        {0, 0, 0, 0, 0, 0, 0, 0, 4, 2},// more line ends than lines
        {0, 3, 9, 9, 9, 0, 0, 1},      // colour indices beyond the table
    };
    // Such a stream still counts as a success, and the picture keeps the size from its header. The
    // first one asks for 510 pixels in a picture that holds 8.
    for (const Bytes& s : streams) {
        CBitmap out;
        EXPECT_TRUE(ReadBitmapBytes(Rle8(s), out, nullptr, nullptr, &error)) << error;
        EXPECT_EQ(out.Width(), 4);
    }
}

// A DIB in memory has no 14-byte file header, so its fields sit 14 lower than in a file: the depth
// at 14 and the colours used at 32.
TEST(Dib, ColourCountsAndTableSizes) {
    // Room for the largest table tried here, 256 colours of 4 bytes. One buffer serves all the
    // cases because the lambda rewrites the three fields that matter.
    Bytes dib(40 + 1024, 0);
    auto header = [&](uint16_t bits, uint32_t used) {
        Put32(dib, 0, 40);
        Put16(dib, 14, bits);
        Put32(dib, 32, used);
    };
    struct Case {
        uint16_t bits;
        uint32_t used;
        uint32_t colours;
    };
    // A used count of 0 means a full table of 2 to the power of the depth up to 8 bits, and no
    // table above that. A count that is not 0 is taken as it stands, even at 24 bits. Case{8, 12,
    // 12} gives a table of 48 bytes and pixels at 88.
    for (const Case c : {Case{1, 0, 2}, Case{4, 0, 16}, Case{8, 0, 256}, Case{24, 0, 0}, Case{32, 0, 0},
                         Case{16, 0, 0}, Case{8, 12, 12}, Case{24, 5, 5}}) {
        header(c.bits, c.used);
        EXPECT_EQ(DibNumColours(dib), c.colours) << c.bits;
        EXPECT_EQ(DibPaletteSize(dib), c.colours * 4) << c.bits;
        EXPECT_EQ(DibBitsOffset(dib), 40 + c.colours * 4) << c.bits;
    }
    // The 12-byte header has its depth at offset 10 and table entries of 3 bytes, so 256 colours
    // take 768 bytes instead of 1024.
    Bytes core(12, 0);
    Put32(core, 0, 12);
    Put16(core, 10, 8);
    EXPECT_EQ(DibNumColours(core), 256u);
    EXPECT_EQ(DibPaletteSize(core), 768);
    // Data too short to hold the header it announces gives 0, so callers can ask without checking
    // the length first.
    EXPECT_EQ(DibNumColours(Bytes{1, 2}), 0u);
    EXPECT_EQ(DibBitsOffset(Bytes{40, 0, 0, 0}), 0u);
}

TEST(Dib, InitHeaderDepths) {
    struct Case {
        int bits;
        bool deep;
        uint16_t expected;
    };
    // Depths come out as 1, 4, 8 or 24. An asked depth of 0 gives 1 and 2 is raised to 4, while 16
    // becomes 24 if deep is set and 4 if it is not.
    for (const Case c : {Case{0, false, 1}, Case{1, false, 1}, Case{2, false, 4}, Case{4, false, 4}, Case{8, false, 8},
                         Case{16, false, 4}, Case{16, true, 24}, Case{24, false, 24}, Case{32, false, 24},
                         Case{32, true, 24}}) {
        CBitmapInfoHeader h;
        // A leftover value that the function has to clear.
        h.clrUsed = 99;
        InitBitmapInfoHeader(h, 19, -11, c.bits, c.deep);
        EXPECT_EQ(h.bitCount, c.expected) << c.bits;
        EXPECT_EQ(h.size, 40u);
        EXPECT_EQ(h.planes, 1);
        EXPECT_EQ(h.clrUsed, 0u);
        EXPECT_EQ(h.height, -11);
        // Rows are padded to 32 bits, and the size uses the height without its sign. At 4 bits, 19
        // pixels take 76 bits, rounded up to 3 words or 12 bytes, and 11 rows make 132.
        EXPECT_EQ(h.sizeImage, 11u * (((19u * c.expected + 31) / 32) * 4)) << c.bits;
    }
}

TEST(Dib, CopyColourTableCopiesTheDestinationsSize) {
    // The source has a full 16-colour table of 64 bytes. The destination has 16 bytes behind its
    // header, more than its two colours need.
    Bytes src(40 + 64, 0), dst(40 + 16, 0);
    Put32(src, 0, 40);
    Put16(src, 14, 4);
    Put32(dst, 0, 40);
    Put16(dst, 14, 1);  // two colours: 8 bytes
    // Each table byte holds its own offset, so a byte found in the destination tells which source
    // byte it came from.
    for (size_t i = 40; i < src.size(); ++i) src[i] = uint8_t(i);
    EXPECT_EQ(CopyColourTable(src, dst), 8u);
    EXPECT_EQ(dst[40], 40);
    EXPECT_EQ(dst[47], 47);
    // The first byte after the two colours stays 0 although both buffers have room for more: the
    // destination's depth sets the amount.
    EXPECT_EQ(dst[48], 0);
    // With 8 bits the destination asks for 256 colours, so the copy has to stop at the end of its
    // buffer.
    Put16(dst, 14, 8);  // 1024 bytes wanted, 16 there
    EXPECT_EQ(CopyColourTable(src, dst), 16u);
}

TEST(Dib, BitmapsGoThroughTheirDibFormUnchanged) {
    CBitmap picture = MakeBitmap(13, 7);
    PaintPattern(picture);
    for (bool topDown : {false, true}) {
        int w = 0, h = 0;
        CBitmapDescription desc;
        const CPalette some;
        // The pointer starts out non-null, so the check below proves that the call really sets it
        // to null for a picture without a palette.
        const CPalette* palette = &some;
        const CDib dib = BitmapToDib(nullptr, picture, &w, &h, &palette, &desc, topDown);
        ASSERT_FALSE(dib.empty());
        EXPECT_EQ(w, 13);
        EXPECT_EQ(h, 7);
        EXPECT_EQ(palette, nullptr);
        // The description gives the depth of the bitmap, 32, while the DIB made from it stores 24
        // bits per pixel.
        EXPECT_EQ(desc.bitsPixel, 32);
        EXPECT_EQ(int32_t(Get32(dib, 8)), topDown ? -7 : 7);
        // Get32 also picks up the low half of the compression field that follows the depth, so the
        // mask cuts it off.
        EXPECT_EQ(Get32(dib, 14) & 0xFFFF, 24u);
        CBitmap back;
        std::string error;
        ASSERT_TRUE(CreateBitmapFromDib(dib, nullptr, back, &error)) << error;
        EXPECT_TRUE(back.PixelsEqual(picture));
    }
    CBitmap mask;
    ASSERT_TRUE(mask.Create(10, 3, true));
    mask.SetPixel(3, 1, kWhite);
    mask.SetPixel(9, 2, kWhite);
    const CDib dib = BitmapToDib(nullptr, mask, nullptr, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(Get32(dib, 14) & 0xFFFF, 1u);
    CBitmap back;
    ASSERT_TRUE(CreateBitmapFromDib(dib, nullptr, back));
    // Just the two pixels set above are white, so the colours of the one-bit table were not
    // swapped on the way.
    EXPECT_EQ(CountColour(back, kWhite), 2);
    EXPECT_EQ(back.GetPixel(3, 1), kWhite);
    EXPECT_TRUE(BitmapToDib(nullptr, CBitmap(), nullptr, nullptr, nullptr, nullptr, false).empty());
}

TEST(Dib, PaintDibCopiesOrStretchesTheSourceRectangle) {
    CBitmap picture = MakeBitmap(10, 8);
    PaintPattern(picture);
    const CDib dib = BitmapToDib(nullptr, picture, nullptr, nullptr, nullptr, nullptr, false);
    CBitmap target = MakeBitmap(24, 20);
    CDC dc(&target);
    // Both rectangles are 4 by 3, so this is a plain copy: target (2, 3) comes from picture (4,
    // 2), hence x + 2 and y - 1 in the check. The result is 8, the height of the whole DIB, not
    // the 3 rows painted.
    EXPECT_EQ(PaintDib(&dc, CRect(2, 3, 6, 6), dib, CRect(4, 2, 8, 5), nullptr), 8);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 24; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 6;
            ASSERT_EQ(target.GetPixel(x, y), inside ? picture.GetPixel(x + 2, y - 1) : kWhite) << x << "," << y;
        }
    }
    target.Fill(kWhite);
    // A stretch by two both ways: every picture pixel fills a 2 by 2 block, so target (19, 15)
    // shows picture (9, 7).
    EXPECT_EQ(PaintDib(&dc, CRect(0, 0, 20, 16), dib, CRect(0, 0, 10, 8), nullptr), 8);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(target.GetPixel(x, y), picture.GetPixel(x / 2, y / 2));
    EXPECT_EQ(PaintDib(&dc, CRect(0, 0, 2, 2), Bytes{1, 2, 3}, CRect(0, 0, 2, 2), nullptr), 0);

    // For printing: one pixel more each way, or the size asked for.
    target.Fill(kWhite);
    // Without a size the 10 by 8 picture covers 11 by 9, so (10, 8) is the last pixel painted and
    // its neighbours to the right and below stay white.
    DrawBitmapAsDib(&dc, picture, nullptr);
    EXPECT_NE(target.GetPixel(10, 8), kWhite);
    EXPECT_EQ(target.GetPixel(11, 8), kWhite);
    EXPECT_EQ(target.GetPixel(10, 9), kWhite);
    target.Fill(kWhite);
    const CSize size(20, 16);
    DrawBitmapAsDib(&dc, picture, &size);
    EXPECT_EQ(target.GetPixel(19, 15), picture.GetPixel(9, 7));
    EXPECT_EQ(target.GetPixel(20, 16), kWhite);
}

TEST(Dib, RecolourBitmap) {
    CBitmap b = MakeBitmap(3, 1);
    b.SetPixel(0, 0, RGB(0, 255, 0));
    b.SetPixel(1, 0, RGB(10, 20, 30));
    b.SetPixel(2, 0, kBlack);
    CBitmap faded = b.Clone();
    // A plain exchange of one colour. The middle pixel matches neither call and must keep its
    // exact value.
    RecolourBitmap(faded, RGB(0, 255, 0), kWhite);
    RecolourBitmap(faded, kBlack, RGB(192, 192, 192));
    EXPECT_EQ(faded.GetPixel(0, 0), kWhite);
    EXPECT_EQ(faded.GetPixel(1, 0), RGB(10, 20, 30));
    EXPECT_EQ(faded.GetPixel(2, 0), RGB(192, 192, 192));
    CBitmap grey = b.Clone();
    // Equal old and new colours select another mode: pixels of that colour turn white and the
    // others a middle grey, whatever they were before.
    RecolourBitmap(grey, RGB(0, 255, 0), RGB(0, 255, 0));
    EXPECT_EQ(grey.GetPixel(0, 0), kWhite);
    EXPECT_EQ(grey.GetPixel(1, 0), RGB(128, 128, 128));
    EXPECT_EQ(grey.GetPixel(2, 0), RGB(128, 128, 128));
}

// The area where two images differ, and copying an area between them: what
// the view uses to send only changed pixels to its window.
TEST(BitmapDifference, TheAreaOfDifferingPixelsWithinTheAreaAsked) {
    CBitmap a, b, other;
    ASSERT_TRUE(a.Create(40, 30));
    ASSERT_TRUE(b.Create(40, 30));
    ASSERT_TRUE(other.Create(20, 30));
    a.Fill(kWhite);
    b.Fill(kWhite);
    const CRect all(0, 0, 40, 30);
    EXPECT_TRUE(a.DifferingArea(b, all).IsRectEmpty());
    // Three differing pixels, the last one in the bottom right corner, so that a search stopping
    // one row or column short would miss it.
    b.SetPixel(5, 7, kBlack);
    b.SetPixel(12, 9, kBlack);
    b.SetPixel(39, 29, kBlack);
    const struct {
        const char* what;
        CRect area, expected;
    } cases[] = {
        {"all of it", all, CRect(5, 7, 40, 30)},
        {"the first two pixels", CRect(0, 0, 20, 20), CRect(5, 7, 13, 10)},
        {"one pixel", CRect(12, 9, 13, 10), CRect(12, 9, 13, 10)},
        {"none of them", CRect(20, 0, 39, 29), CRect()},
        {"clipped to the image", CRect(-10, -10, 100, 100), CRect(5, 7, 40, 30)},
        {"outside the image", CRect(50, 50, 60, 60), CRect()},
    };
    // The expected rectangles are the smallest that hold the differing pixels, with right and
    // bottom exclusive. Pixels (5, 7) and (12, 9) give (5, 7, 13, 10), and an area ending at (39,
    // 29) leaves the corner pixel out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(a.DifferingArea(b, c.area), c.expected);
    }
    // Another size differs everywhere.
    EXPECT_EQ(a.DifferingArea(other, CRect(-5, 0, 10, 100)), CRect(0, 0, 10, 30));
    // Copying the area makes them agree there, and only there.
    a.CopyPixels(b, CRect(0, 0, 20, 20));
    // The two pixels inside the copied area now agree, so what remains is the 1 by 1 area of the
    // corner pixel outside it.
    EXPECT_EQ(a.DifferingArea(b, all), CRect(39, 29, 40, 30));
    EXPECT_EQ(a.GetPixel(5, 7), kBlack);
    a.CopyPixels(other, all);  // another size: nothing
    EXPECT_EQ(a.DifferingArea(b, all), CRect(39, 29, 40, 30));
}

}  // namespace
