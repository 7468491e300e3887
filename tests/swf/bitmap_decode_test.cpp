// Bitmap characters decoded through zlib and libjpeg; JPEG pixels checked
// against djpeg's decoding of the same stream.
#include "swf/bitmap_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "process_runner.h"
#include "support/swf/jpeg_encode.h"
#include "support/swf/recording_display_list.h"
#include "support/swf/test_movies.h"
#include "swf/timeline.h"

namespace swf {
namespace {

using gen::Bytes;

// Loads the generated "bitmaps" movie and runs it to frame 0 before a test asks for a character,
// since the lookups in Get depend on the definitions that frame has brought in. The movie's bytes
// are a local of the constructor, so a later Get runs after they are gone.
struct BitmapMovie {
    BitmapMovie() {
        const gen::Movie movie = gen::MakeTestMovie("bitmaps");
        timeline.AddData(movie.bytes.data(), movie.bytes.size());
        timeline.RunTo(0);
    }
    PlayerBitmap* Get(uint16_t id) { return timeline.GetBitmap(timeline.FindCharacter(id)); }
    Timeline timeline;
};

TEST(LosslessBitmaps, EveryFormatDecodesToItsPixels) {
    BitmapMovie m;
    PlayerBitmap* palette = m.Get(1);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->format, kBitmap8Bit);
    EXPECT_EQ(palette->width, 8);
    EXPECT_EQ(palette->rowBytes, 8);
    EXPECT_EQ(palette->palette.size(), 4u);
    EXPECT_FALSE(palette->hasAlpha);
    // Lanes lists blue, green, red, alpha, so pure red has its 255 in the third place.
    EXPECT_EQ(palette->FetchPixel(1, 0), (Lanes{0, 0, 255, 255}));  // index 1: red
    EXPECT_EQ(palette->FetchPixel(3, 3), (Lanes{255, 0, 0, 255}));  // index 3: blue

    PlayerBitmap* hicolour = m.Get(2);
    ASSERT_NE(hicolour, nullptr);
    EXPECT_EQ(hicolour->format, kBitmap555);
    EXPECT_EQ(hicolour->rowBytes, 12);  // 5 pixels of 2 bytes, padded
    const auto& five = FiveBitTable();
    // Each i is a row-major position in a picture five pixels wide: 0, 7 and 14 are pixels (0,0),
    // (2,1) and (4,2). For i = 7 the stored levels are blue 7, green 24 and red 14, which must
    // come back through the five-bit table.
    for (int i : {0, 7, 14}) {
        const Lanes p = hicolour->FetchPixel(i % 5, i / 5);
        EXPECT_EQ(p, (Lanes{five[i], five[31 - i], five[(i * 2) & 31], 255})) << i;
    }

    PlayerBitmap* truecolour = m.Get(3);
    ASSERT_NE(truecolour, nullptr);
    EXPECT_EQ(truecolour->format, kBitmap32Bit);
    // The reserved fourth byte (0 in the file) makes an opaque pixel.
    EXPECT_EQ(truecolour->FetchPixel(2, 1), (Lanes{255 - 5 * 28, 0x80, 5 * 28, 255}));

    PlayerBitmap* alphaPalette = m.Get(4);
    ASSERT_NE(alphaPalette, nullptr);
    EXPECT_TRUE(alphaPalette->hasAlpha);
    // The lanes are premultiplied: with alpha 0x80 no colour lane may exceed 0x80.
    EXPECT_EQ(alphaPalette->FetchPixel(0, 0), (Lanes{0x00, 0x00, 0x80, 0x80}));

    PlayerBitmap* alphaTrue = m.Get(5);
    ASSERT_NE(alphaTrue, nullptr);
    EXPECT_TRUE(alphaTrue->hasAlpha);
    EXPECT_EQ(alphaTrue->FetchPixel(1, 0), (Lanes{0x40, 0x40, 0x40, 0x80}));
    EXPECT_EQ(alphaTrue->FetchPixel(0, 0), (Lanes{0, 0, 0, 0}));
}

TEST(LosslessBitmaps, AShortStreamLeavesZeroPixelsNotStaleMemory) {
    // Pixels that do not compress away, so that half the stream holds
    // half the rows.
    std::vector<uint32_t> pixels(64 * 64);
    // A fixed seed gives the same pixels on each run. The shift drops the low eight bits of the
    // generator, whose short periods would compress well, and the top byte is forced to an opaque
    // alpha.
    uint32_t state = 1;
    for (uint32_t& p : pixels) {
        state = state * 1103515245u + 12345u;
        p = 0xFF000000u | (state >> 8);
    }
    // One known value at the very start of the data, which survives the cut, shows that the
    // decoded part is kept and has its channels in the right order.
    pixels[0] = 0xFFABCDEF;
    Bytes body = gen::DefineBitsLosslessBody(1, 5, 64, 64, {}, pixels, true);
    body.erase(body.begin(), body.begin() + 2);  // the decoder takes the body after the id
    const Bytes cut(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(body.size() / 2));
    auto bitmap = DecodeLosslessBitmap(cut.data(), cut.size(), true);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->FetchPixel(0, 0), (Lanes{0xEF, 0xCD, 0xAB, 0xFF}));
    // The last pixel lies in the missing half. Its alpha is 0 too, because this bitmap is decoded
    // with alpha.
    EXPECT_EQ(bitmap->FetchPixel(63, 63), (Lanes{0, 0, 0, 0}));
}

TEST(LosslessBitmaps, SizesTheDataCannotFillAreRefusedBeforeAllocating) {
    // The first three sizes claim far more data than a few compressed bytes can give, about 17
    // billion bytes for the first. The others have a zero side or a format number that the decoder
    // does not accept.
    struct Case {
        int format, width, height;
    } cases[] = {{5, 65535, 65535}, {3, 60000, 60000}, {4, 4096, 4096}, {5, 0, 10}, {5, 10, 0}, {2, 4, 4}, {9, 4, 4}};
    for (const auto& c : cases) {
        gen::BitWriter w;
        w.U8(static_cast<uint32_t>(c.format));
        w.U16(static_cast<uint32_t>(c.width));
        w.U16(static_cast<uint32_t>(c.height));
        // Only the palette format has a colour count byte between the sizes and the compressed
        // data. Without it the decoder would take the first zlib byte for the count.
        if (c.format == 3) w.U8(0);
        w.Append(gen::Compress(Bytes(64, 0)));
        const Bytes& body = w.bytes();
        EXPECT_EQ(DecodeLosslessBitmap(body.data(), body.size(), false), nullptr) << c.width << "x" << c.height;
    }
    // A small result is allowed whatever the compressed size, even 0, while the absolute cap holds
    // however much compressed data there is.
    EXPECT_TRUE(BitmapSizeAllowed(65536, 0));
    EXPECT_FALSE(BitmapSizeAllowed(kMaxBitmapBytes + 1, 1u << 30));
    EXPECT_FALSE(BitmapSizeAllowed(1 << 20, 100));
    // The division rounds down, so the added 1 gives a compressed size that is certain to satisfy
    // the ratio for 1 << 20 bytes.
    EXPECT_TRUE(BitmapSizeAllowed(1 << 20, (1 << 20) / kMaxInflateRatio + 1));
}

TEST(LosslessBitmaps, BrokenStreamsGiveZeroPixels) {
    // Format 5, then width 4 and height 4 with the low byte first. 0x78 0x9C is a valid zlib
    // header, but the 0xFF after it opens a block of the reserved type, so inflating fails at
    // once. The size is known by then, which is why a bitmap still comes back, opaque black
    // because it has no alpha.
    const Bytes garbage = {5, 4, 0, 4, 0, 0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF};
    auto bitmap = DecodeLosslessBitmap(garbage.data(), garbage.size(), false);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->FetchPixel(1, 1), (Lanes{0, 0, 0, 255}));
    const Bytes header = {3, 4, 0};  // cut inside the header
    EXPECT_EQ(DecodeLosslessBitmap(header.data(), header.size(), false), nullptr);
}

// The pixels djpeg writes for a stream, as a binary PPM.
struct Ppm {
    int width = 0;
    int height = 0;
    // Three bytes a pixel in the order red, green, blue, with no padding between rows.
    std::string rgb;
};

// Runs the external djpeg program on a temporary copy of the stream, so the expected pixels come
// from a separate process and not from the decoder under test.
Ppm Djpeg(const Bytes& jpeg) {
    swftest::TempDir dir;
    const std::string in = dir.File("in.jpg");
    swftest::WriteFileBytes(in, std::string(jpeg.begin(), jpeg.end()));
    const swftest::ProcessResult run = swftest::RunProcess({"djpeg", "-pnm", in});
    // The ASSERT macros work only in functions that return void, so this one records its failures
    // and goes on to return a value.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Ppm ppm;
    int maxValue = 0;
    int consumed = 0;
    // %n stores how many characters were read but does not count as a conversion, hence the 3. The
    // format must not end in white space: scanf would then also swallow leading pixel bytes that
    // happen to be 10 or 32.
    if (std::sscanf(run.out.c_str(), "P6 %d %d %d%n", &ppm.width, &ppm.height, &maxValue, &consumed) != 3 ||
        maxValue != 255) {
        ADD_FAILURE() << "djpeg wrote no colour PPM";
        return ppm;
    }
    // Exactly one white-space byte separates the header from the pixels. For "P6", "67 45" and
    // "255" on three lines, consumed is 12 and the pixels start at offset 13.
    ppm.rgb = run.out.substr(static_cast<size_t>(consumed) + 1);
    EXPECT_EQ(ppm.rgb.size(), static_cast<size_t>(ppm.width) * ppm.height * 3);
    return ppm;
}

// Compares a bitmap with djpeg's picture, optionally under one alpha value per pixel. Alpha limits
// each colour and does not scale it: red 200 under alpha 128 is expected as 128, not 100. The
// ASSERTs leave only this helper, so the calling test goes on.
void ExpectSamePixels(const PlayerBitmap& b, const Ppm& ppm, const std::vector<uint8_t>* alpha = nullptr) {
    ASSERT_EQ(b.width, ppm.width);
    ASSERT_EQ(b.height, ppm.height);
    ASSERT_EQ(b.format, kBitmap32Bit);
    int mismatches = 0;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            const size_t i = static_cast<size_t>(y) * b.width + x;
            const auto* p = reinterpret_cast<const uint8_t*>(ppm.rgb.data()) + 3 * i;
            const uint8_t a = alpha ? (*alpha)[i] : 255;
            const Lanes expected{std::min(p[2], a), std::min(p[1], a), std::min(p[0], a), a};
            // The comparison comes first, so each differing pixel is counted, but only the first
            // three are reported by position.
            if (b.FetchPixel(x, y) != expected && ++mismatches <= 3) ADD_FAILURE() << "pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(JpegBitmaps, MatchDjpegForAllThreeKinds) {
    BitmapMovie m;
    // DefineBits with the movie's JPEGTables: djpeg reads the two streams
    // joined into one.
    const gen::AbbreviatedJpeg parts = gen::EncodeAbbreviatedJpeg(gen::JpegPictureFor(6));
    PlayerBitmap* withTables = m.Get(6);
    ASSERT_NE(withTables, nullptr);
    ExpectSamePixels(*withTables, Djpeg(gen::JoinJpeg(parts)));

    PlayerBitmap* complete = m.Get(7);
    ASSERT_NE(complete, nullptr);
    ExpectSamePixels(*complete, Djpeg(gen::EncodeJpeg(gen::JpegPictureFor(7))));

    PlayerBitmap* withAlpha = m.Get(8);
    ASSERT_NE(withAlpha, nullptr);
    EXPECT_TRUE(withAlpha->hasAlpha);
    const gen::RgbImage pic = gen::JpegPictureFor(8);
    std::vector<uint8_t> alpha;
    // A ramp of 0, 4, 8 and so on that has to equal the alpha stored with character 8. The cast
    // wraps, so position 64 would start again at 0.
    for (int i = 0; i < pic.width * pic.height; ++i) alpha.push_back(static_cast<uint8_t>(i * 4));
    ExpectSamePixels(*withAlpha, Djpeg(gen::EncodeJpeg(pic)), &alpha);
}

TEST(JpegBitmaps, LargerPicturesAndQualitiesMatchToo) {
    for (int quality : {10, 50, 95}) {
        // Neither 67 nor 45 is a multiple of 8, so the blocks at the right and bottom edges are
        // only partly covered by the picture.
        const Bytes jpeg = gen::EncodeJpeg(gen::TestPicture(67, 45), quality);
        auto b = DecodeJpegBitmap(nullptr, 0, jpeg.data(), jpeg.size());
        ASSERT_NE(b, nullptr) << quality;
        ExpectSamePixels(*b, Djpeg(jpeg));
    }
}

TEST(JpegBitmaps, ErrorsAbandonTheBitmapQuietly) {
    const Bytes good = gen::EncodeJpeg(gen::TestPicture(128, 128));
    // libjpeg's default handlers print to stderr and end the process on an error. The captured
    // streams, compared with empty strings at the end, show that nothing is printed for any input
    // below.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const Bytes garbage = {0x01, 0x02, 0x03, 0x04, 0x05};
    EXPECT_EQ(DecodeJpegBitmap(nullptr, 0, garbage.data(), garbage.size()), nullptr);
    EXPECT_EQ(DecodeJpegBitmap(nullptr, 0, garbage.data(), 0), nullptr);
    // An abbreviated image without its tables cannot be decoded.
    const gen::AbbreviatedJpeg parts = gen::EncodeAbbreviatedJpeg(gen::TestPicture(16, 16));
    EXPECT_EQ(DecodeJpegBitmap(nullptr, 0, parts.image.data(), parts.image.size()), nullptr);
    // The same image bytes that failed just above decode once the tables are passed with them.
    EXPECT_NE(DecodeJpegBitmap(parts.tables.data(), parts.tables.size(), parts.image.data(), parts.image.size()), nullptr);
    // A stream cut short decodes as far as it goes, at its full size.
    auto cut = DecodeJpegBitmap(nullptr, 0, good.data(), good.size() / 2);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->width, 128);
    // A header claiming a huge picture is refused before decoding.
    Bytes huge = good;
    // After the FF C0 marker come two length bytes and one precision byte, so height is at i + 5
    // and width at i + 7. 0xEAEA is 60138, below libjpeg's own limit of 65500, so the refusal has
    // to come from the decoder's size check. The loop bound keeps the last write, at i + 8, inside
    // the stream.
    for (size_t i = 0; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {  // start of frame: height and width follow
            huge[i + 5] = huge[i + 6] = huge[i + 7] = huge[i + 8] = 0xEA;
            break;
        }
    }
    EXPECT_EQ(DecodeJpegBitmap(nullptr, 0, huge.data(), huge.size()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(JpegBitmaps, ALeadingEndAndStartPairIsSkipped) {
    // An end marker and a start marker, followed by a whole stream with a start marker of its own.
    Bytes jpeg = {0xFF, 0xD9, 0xFF, 0xD8};
    const Bytes good = gen::EncodeJpeg(gen::TestPicture(8, 8));
    jpeg.insert(jpeg.end(), good.begin(), good.end());
    auto b = DecodeJpegBitmap(nullptr, 0, jpeg.data(), jpeg.size());
    ASSERT_NE(b, nullptr);
    ExpectSamePixels(*b, Djpeg(good));
}

TEST(JpegBitmaps, DefineBitsWithoutTablesHasNoImage) {
    const gen::AbbreviatedJpeg parts = gen::EncodeAbbreviatedJpeg(gen::TestPicture(8, 8));
    gen::MovieWriter m;
    // Only the image half goes into the movie, and no tables tag is written.
    m.Tag(gen::kDefineBits, gen::DefineBitsBody(1, parts.image));
    m.ShowFrame();
    const gen::Movie movie = m.Finish();
    Timeline t;
    t.AddData(movie.bytes.data(), movie.bytes.size());
    t.RunTo(0);
    EXPECT_EQ(t.GetBitmap(t.FindCharacter(1)), nullptr);
    EXPECT_EQ(t.GetBitmap(t.FindCharacter(1)), nullptr);  // and is not tried again
}

TEST(JpegBitmaps, AlphaPremultipliesAndStopsAtThePixelCount) {
    const Bytes jpeg = gen::EncodeJpeg(gen::TestPicture(4, 2));
    auto b = DecodeJpegBitmap(nullptr, 0, jpeg.data(), jpeg.size());
    ASSERT_NE(b, nullptr);
    // A copy, because ApplyJpegAlpha changes the bitmap in place.
    const PlayerBitmap before = *b;
    // The picture has 4 * 2 = 8 pixels, so values 8 to 19 belong to none and must not be written
    // past the end.
    Bytes alpha(20, 0);  // more values than pixels
    alpha[0] = 255;
    alpha[1] = 10;
    const Bytes packed = gen::Compress(alpha);
    ApplyJpegAlpha(*b, packed.data(), packed.size());
    EXPECT_EQ(b->FetchPixel(0, 0), before.FetchPixel(0, 0));
    const Lanes p = b->FetchPixel(1, 0);
    EXPECT_EQ(p.alpha, 10);
    EXPECT_LE(p.red, 10);
    EXPECT_LE(p.green, 10);
    EXPECT_LE(p.blue, 10);
    // Pixel (3,1) is position 7, the last one. Its alpha of 0 brings the colours down to 0 as
    // well.
    EXPECT_EQ(b->FetchPixel(3, 1), (Lanes{0, 0, 0, 0}));
}

}  // namespace
}  // namespace swf
