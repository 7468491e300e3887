/*
 * Exercises CVisual, the bitmap helpers and the picture library against tiny hand-made bitmaps
 * whose pixels can be followed on paper. Most visuals are built straight from a bitmap in memory;
 * the VisualFiles tests write PNG files first and load them through a CVisualDescription. Expected
 * results are tables of rows, which Rows reads back from a frame, so a wrong turn or mirror shows
 * as misplaced pixels. The manifest and library tests stand apart: they check the text format, its
 * refusals, and how sets are looked up.
 */
#include "graphics/visual/visual.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "graphics/visual/picture_library.h"

namespace {

constexpr uint32_t W = kPictureWhite;
constexpr uint32_t K = kPictureBlack;
// R is neither white, black nor green, so the fade for destroyed forms leaves it alone; that is
// how the tests see that the fade replaces chosen colours and not the whole picture.
constexpr uint32_t R = 0xFFFF0000u;
constexpr uint32_t G = kPictureGreen;

// A 4 x 2 frame, no two pixels alike where it matters:
//   W R K W
//   W W G W
CVisualBitmap AsymmetricFrame() {
    // White fills the frame and is the background in the hit tests, so a pixel left unset here
    // counts as a miss.
    CVisualBitmap b(4, 2, W);
    b.Set(1, 0, R);
    b.Set(2, 0, K);
    b.Set(2, 1, G);
    return b;
}

// The pixel of an orientation's frame as a table of rows.
std::vector<std::vector<uint32_t>> Rows(CVisual& v, int orientation, int frame = 0) {
    // GetFrame takes the frame first and the orientation second, the reverse of this helper's own
    // parameters.
    CVisualBitmap f = v.GetFrame(frame, orientation);
    // The row count comes from the frame returned, so an odd orientation of a 4 x 2 frame gives
    // four rows of two.
    std::vector<std::vector<uint32_t>> rows(static_cast<size_t>(f.height));
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) rows[static_cast<size_t>(y)].push_back(f.At(x, y));
    return rows;
}

using Table = std::vector<std::vector<uint32_t>>;

TEST(VisualOrientations, GeneratedPicturesTurnClockwiseAndMirrorLeftToRight) {
    // After the bitmap come frame width, frame height, frame count, orientation mask and mark
    // inset. Mask 0xFF allows all eight orientations, 0 to 7.
    CVisual v(AsymmetricFrame(), 4, 2, 1, 0xFF, 1);
    struct Case {
        int orientation;
        Table rows;
    };
    const Case cases[] = {
        {0, {{W, R, K, W}, {W, W, G, W}}},
        // A quarter turn clockwise: the top row becomes the right column.
        {1, {{W, W}, {W, R}, {G, K}, {W, W}}},
        {2, {{W, G, W, W}, {W, K, R, W}}},
        {3, {{W, W}, {K, G}, {R, W}, {W, W}}},
        // Mirrored left to right, then turned.
        {4, {{W, K, R, W}, {W, G, W, W}}},
        {5, {{W, W}, {G, K}, {W, R}, {W, W}}},
        {6, {{W, W, G, W}, {W, R, K, W}}},
        {7, {{W, W}, {R, W}, {K, G}, {W, W}}},
    };
    for (const Case& c : cases) {
        // A clockwise turn moves pixel (x, y) to (height - 1 - y, x). R at (1, 0) in a frame 2
        // high thus lands at (1, 1), the second row of orientation 1.
        EXPECT_EQ(Rows(v, c.orientation), c.rows) << "orientation " << c.orientation;
        // Odd orientations are quarter turns and swap width and height; even ones keep 4 x 2.
        EXPECT_EQ(v.GetFrameSize(c.orientation), (c.orientation % 2 ? CSize(2, 4) : CSize(4, 2)));
    }
}

TEST(VisualOrientations, EveryFrameOfAStripTurnsOnItsOwn) {
    CVisualBitmap strip(8, 2, W);
    strip.Set(0, 1, R);  // frame 0: bottom-left
    strip.Set(7, 0, K);  // frame 1: top-right
    CVisual v(strip, 4, 2, 2, 0x3, 1);
    // Turning the strip as a whole would give a picture 2 wide and 8 high. Each frame must turn in
    // place and stay side by side with its neighbour, or frame offsets would no longer find it.
    const CVisualBitmap* turned = v.GetBitmap(1);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->width, 4);  // two frames of 2 x 4
    EXPECT_EQ(Rows(v, 1, 0), (Table{{R, W}, {W, W}, {W, W}, {W, W}}));
    // K is at (7, 0) in the strip, which is (3, 0) within frame 1, and turns to (1, 3), the bottom
    // right.
    EXPECT_EQ(Rows(v, 1, 1), (Table{{W, W}, {W, W}, {W, W}, {W, K}}));
    // The turned picture keeps the upright picture's background, although a
    // painted pixel landed in its corner.
    uint32_t colour = 0;
    EXPECT_TRUE(v.HitTestPixel(0, 0, 1, &colour));
    EXPECT_EQ(colour, R);
    EXPECT_FALSE(v.HitTestPixel(1, 0, 1));
}

TEST(VisualOrientations, OrientationsOutsideTheMaskHaveNoPicture) {
    CVisual v(AsymmetricFrame(), 4, 2, 1, 0x5, 1);  // 0 and 2
    EXPECT_NE(v.GetBitmap(2), nullptr);
    EXPECT_EQ(v.GetBitmap(1), nullptr);
    // The mask has bits for 0 to 7, so 8 must answer null like any orientation not allowed.
    EXPECT_EQ(v.GetBitmap(8), nullptr);
    uint32_t colour = 1;
    EXPECT_FALSE(v.HitTestPixel(1, 0, 1, &colour));
    EXPECT_TRUE(v.GetFrame(0, 1).IsEmpty());
    // Allowing it later makes it.
    v.SetOrientationMask(0x7);
    EXPECT_NE(v.GetBitmap(1), nullptr);
    // The result is a mask too: bits 0, 1 and 2 for the three orientations now allowed.
    EXPECT_EQ(v.BuildOrientationIcons(), 0x7u);
}

TEST(VisualHitTest, BackgroundPixelsDoNotHitAndAnswerTheirColour) {
    CVisual v(AsymmetricFrame(), 4, 2, 1, 0x1, 1);
    uint32_t colour = 0;
    EXPECT_TRUE(v.HitTestPixel(1, 0, 0, &colour));
    EXPECT_EQ(colour, R);
    EXPECT_FALSE(v.HitTestPixel(0, 1, 0, &colour));
    EXPECT_EQ(colour, W);
    // Outside the frame, or a frame that does not exist: the background.
    for (auto [x, y, frame] : {std::tuple{-1, 0, 0}, {4, 0, 0}, {0, 2, 0}, {1, 0, 1}, {1, 0, -1}}) {
        // Cleared for each case, so that finding white afterwards proves this call wrote it even
        // though it missed.
        colour = 0;
        EXPECT_FALSE(v.HitTestPixel(x, y, 0, &colour, frame)) << x << "," << y << " frame " << frame;
        EXPECT_EQ(colour, W);
    }
}

TEST(VisualHitTest, BorderInsetDependsOnTheMarkInset) {
    CVisual framed(AsymmetricFrame(), 4, 2, 1, 1, 1);
    CVisual borderless(AsymmetricFrame(), 4, 2, 1, 1, 0);
    EXPECT_EQ(framed.GetBorderInset(), CPoint(1, 1));
    EXPECT_EQ(borderless.GetBorderInset(), CPoint(0, 0));
}

TEST(VisualMarks, OneMarkPerEdgeInScanOrder) {
    // 5 x 5 with a mark in the middle of each edge and a body inside.
    CVisualBitmap b(5, 5, W);
    b.Set(2, 0, K);
    b.Set(4, 2, K);
    b.Set(2, 4, K);
    b.Set(0, 2, K);
    b.Set(2, 2, R);
    CVisual v(b, 5, 5, 1, 1, 1);
    std::vector<CVisual::Mark> marks = v.FindMarks();
    // An assertion that ends the test, since the loop below indexes four marks. The body pixel at
    // (2, 2) must not add a fifth.
    ASSERT_EQ(marks.size(), 4u);
    // The order is part of the check: the sides come out as 1, 2, 3, 0, not sorted by number.
    const int sides[] = {1, 2, 3, 0};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(marks[i].side, sides[i]);
    // A set without inset scans outside its frame: no marks.
    CVisual borderless(b, 5, 5, 1, 1, 0);
    EXPECT_TRUE(borderless.FindMarks().empty());
}

TEST(VisualRecolour, SilhouetteAndColourReplacement) {
    CVisualBitmap b = AsymmetricFrame();
    // With white for both colours the call makes a silhouette: whatever is not white turns grey.
    RecolourBitmap(b, W, W);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            // Read from a fresh frame, because b has already been recoloured in place.
            const uint32_t was = AsymmetricFrame().At(x, y);
            EXPECT_EQ(b.At(x, y), was == W ? W : kPictureSilhouetteGrey);
        }
    CVisualBitmap c = AsymmetricFrame();
    // With two different colours only the first is replaced; the red and green pixels stay.
    RecolourBitmap(c, K, R);
    EXPECT_EQ(c.At(2, 0), R);
    EXPECT_EQ(c.At(1, 0), R);
    EXPECT_EQ(c.At(2, 1), G);
}

TEST(VisualRecolour, FramesOfDestroyedForms) {
    CVisual v(AsymmetricFrame(), 4, 2, 1, 1, 1);
    // The third argument picks the form: 0 leaves the frame as it is, 1 fades it, 2 makes the grey
    // silhouette.
    CVisualBitmap faded = v.GetFrame(0, 0, 1);
    EXPECT_EQ(faded.At(2, 1), W);                  // green turns white
    EXPECT_EQ(faded.At(2, 0), kPictureLightGrey);  // black turns light grey
    EXPECT_EQ(faded.At(1, 0), R);
    EXPECT_EQ(v.GetFrame(0, 0, -3).pixels, faded.pixels);  // other values fade too
    CVisualBitmap grey = v.GetFrame(0, 0, 2);
    EXPECT_EQ(grey.At(1, 0), kPictureSilhouetteGrey);
    EXPECT_EQ(grey.At(0, 0), W);
    EXPECT_EQ(v.GetFrame(0, 0, 0).pixels, AsymmetricFrame().pixels);
}

TEST(VisualPng, EncodedPicturesDecodeToTheSamePixels) {
    CVisualBitmap b = AsymmetricFrame();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePng(b, &bytes));
    CVisualBitmap back;
    std::string error;
    ASSERT_TRUE(DecodePng(bytes.data(), bytes.size(), &back, &error)) << error;
    EXPECT_EQ(back.width, 4);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, b.pixels);
}

TEST(VisualPng, DamagedAndOversizedDataIsRefused) {
    CVisualBitmap b = AsymmetricFrame();
    std::vector<uint8_t> good;
    ASSERT_TRUE(EncodePng(b, &good));
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::vector<uint8_t> huge = good;
    // In a PNG the width follows the 8-byte signature and the header chunk's 4-byte length and
    // 4-byte type, so byte 16 is its highest byte, stored big-endian.
    huge[16] = 0x7F;  // width 0x7F000004 in the header
    std::vector<uint8_t> notPng = {'G', 'I', 'F', '8', '9', 'a'};
    for (const auto& data : {cut, huge, notPng}) {
        CVisualBitmap out;
        std::string error;
        EXPECT_FALSE(DecodePng(data.data(), data.size(), &out, &error));
        EXPECT_FALSE(error.empty());
    }
    CVisualBitmap out;
    // The error pointer is optional: a refusal with null there must still simply return false.
    EXPECT_FALSE(DecodePng(nullptr, 0, &out, nullptr));
}

// Gives each test a temporary folder with the test's name in it, so the tests do not see each
// other's files. TearDown removes it even when an assertion has ended the test early.
class VisualFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("vexo_visual_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(VisualFiles, SetsLoadFromFilesAndRefuseShortStrips) {
    ASSERT_TRUE(SavePngFile(AsymmetricFrame(), Path("frame.png")));
    CVisualDescription d;
    d.file = "frame.png";
    d.directory = dir_.string();
    d.frameWidth = 4;
    d.frameHeight = 2;
    d.orientationMask = 0x3;
    CVisual good(d);
    EXPECT_TRUE(good.LoadBitmaps());
    EXPECT_EQ(Rows(good, 1), (Table{{W, W}, {W, R}, {G, K}, {W, W}}));

    // Two frames of width 4 need a strip 8 wide and the file is 4, so the load fails and leaves no
    // picture behind.
    d.frameCount = 2;  // the file holds one frame only
    CVisual shortStrip(d);
    EXPECT_FALSE(shortStrip.LoadBitmaps());
    EXPECT_FALSE(shortStrip.GetLoadError().empty());
    EXPECT_EQ(shortStrip.GetBitmap(0), nullptr);

    d.frameCount = 1;
    d.file = "missing.png";
    CVisual missing(d);
    EXPECT_FALSE(missing.LoadBitmaps());
    // A hit test after a failed load must answer a miss, not read pixels that were never loaded.
    EXPECT_FALSE(missing.HitTestPixel(1, 0, 0));
}

TEST_F(VisualFiles, AnOrientationWithItsOwnPictureUsesIt) {
    ASSERT_TRUE(SavePngFile(AsymmetricFrame(), Path("frame.png")));
    CVisualBitmap own(4, 2, W);  // orientation 2, drawn differently from a turn
    own.Set(0, 0, K);
    ASSERT_TRUE(SavePngFile(own, Path("frame2.png")));
    CVisualDescription d;
    d.file = "frame.png";
    d.orientationFiles[2] = "frame2.png";
    // A named file that is missing does not fail the whole load, but orientation 3 gets no
    // picture: no generated turn takes its place. Orientation 1 names no file and is generated.
    d.orientationFiles[3] = "nothing.png";
    d.directory = dir_.string();
    d.frameWidth = 4;
    d.frameHeight = 2;
    d.orientationMask = 0xF;
    CVisual v(d);
    EXPECT_TRUE(v.LoadBitmaps());
    EXPECT_EQ(Rows(v, 2), (Table{{K, W, W, W}, {W, W, W, W}}));
    EXPECT_EQ(v.GetBitmap(3), nullptr);  // its own picture is missing
    EXPECT_NE(v.GetBitmap(1), nullptr);
}

TEST(PictureManifest, LinesAndTheirMistakes) {
    std::vector<CVisualDescription> sets;
    std::string error;
    // The columns are class, set id, file, width, height, frame count, orientation mask and mark
    // inset, then options as key=value. A dash for the class leaves the name empty. "/d" becomes
    // each set's directory, and "m" is the name that error messages carry.
    ASSERT_TRUE(ParsePictureManifest("# comment\n\nCThing 7 thing.png 16 24 3 0x55 1 rotation=2 terminals=2 o2=t2.png\n"
                                     "-  8 shared.png 5 5 1 1 0 pictorial=7 # trailing\n",
                                     "/d", "m", &sets, &error))
        << error;
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].className, "CThing");
    EXPECT_EQ(sets[0].setId, 7);
    EXPECT_EQ(sets[0].frameCount, 3);
    EXPECT_EQ(sets[0].orientationMask, 0x55u);
    EXPECT_EQ(sets[0].rotationKind, 2);
    EXPECT_EQ(sets[0].terminalCount, 2);
    EXPECT_EQ(sets[0].orientationFiles[2], "t2.png");
    EXPECT_EQ(sets[0].directory, "/d");
    EXPECT_EQ(sets[1].className, "");
    EXPECT_EQ(sets[1].markInset, 0);
    EXPECT_EQ(sets[1].pictorialSetId, 7);

    const char* bad[] = {
        "CThing 7 thing.png 16 24 3 0x55\n",             // too few columns
        "CThing x thing.png 16 24 3 0x55 1\n",           // set id
        "CThing 7 thing.png 0 24 3 0x55 1\n",            // width
        "CThing 7 thing.png 16 24 3 0x155 1\n",          // orientations
        "CThing 7 thing.png 16 24 3 1 2\n",              // inset
        "CThing 7 thing.png 16 24 3 1 1 colour=red\n",   // unknown option
        "CThing 7 thing.png 16 24 3 1 1 o9=x.png\n",     // orientation 9
        "CThing 7 a.png 1 1 1 1 1\nCOther 7 b.png 1 1 1 1 1\n",  // set id twice
        "CThing 7 a.png 1 1 1 1 1\nCThing 8 b.png 1 1 1 1 1\n",  // class twice
    };
    for (const char* text : bad) {
        // Emptied so that a message from the previous text cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(ParsePictureManifest(text, "/d", "m", &sets, &error)) << text;
        EXPECT_NE(error.find("m:"), std::string::npos) << error;
    }
}

TEST(PictureLibrary, TheProgramFindsItsPicturesAndTheEnvironmentCanMoveThem) {
    // Holds only while VEXO_PICTURES is unset in the environment the test runs in.
    EXPECT_EQ(GetPicturesDirectory(), std::string(VEXO_SOURCE_DIR) + "/resources/pictures");
    ::setenv("VEXO_PICTURES", "/somewhere/else", 1);
    // The answer changes within one process, so the directory must not be remembered from the
    // first call.
    EXPECT_EQ(GetPicturesDirectory(), "/somewhere/else");
    ::unsetenv("VEXO_PICTURES");
    CVisual* explosion = CPictureLibrary::Instance().FindSet(20);
    ASSERT_NE(explosion, nullptr) << CPictureLibrary::Instance().GetError();
    EXPECT_EQ(explosion->GetFrameCount(), 5);
    // Sets without a class carry an empty name, and a search for the empty name must not return
    // one of them.
    EXPECT_EQ(CPictureLibrary::Instance().FindClass(""), nullptr);
    EXPECT_EQ(CPictureLibrary::Instance().FindSet(-1), nullptr);
}

}  // namespace
