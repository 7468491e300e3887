// Drawing picture sets onto the drawing context: the eight orientations
// against the same pictures turned by ImageMagick, the rotation nudges,
// transparency, the faded and grey forms, areas of a frame, raster
// operations, zoom, and the orientation icons.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../graphics_test_util.h"
#include "graphics/drawing_context.h"
#include "graphics/visual/visual.h"

extern char** environ;

using namespace gtest_graphics;

namespace {

namespace fs = std::filesystem;

// A picture of w x h in colours from a fixed random sequence: a pixel
// landing in a wrong place shows.
CVisualBitmap NoisePicture(int w, int h, uint32_t seed) {
    CVisualBitmap b(w, h, 0);
    uint32_t state = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            state = state * 214013u + 2531011u;
            b.Set(x, y, 0xFF000000u | ((state >> 8) & 0xFFFFFFu));
        }
    return b;
}

// Runs ImageMagick's convert with an argument vector (no shell).
bool Convert(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"convert"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "convert", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The ImageMagick operations that turn a picture into an orientation:
// quarter turns clockwise, the codes from 4 on mirrored left to right
// first.
std::vector<std::string> TurnArguments(int orientation) {
    std::vector<std::string> ops;
    if (orientation >= 4) ops.push_back("-flop");
    if (orientation % 4) {
        ops.push_back("-rotate");
        ops.push_back(std::to_string(90 * (orientation % 4)));
    }
    return ops;
}

class VisualDraw : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "vexo-visual-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        scope.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
        DrawingTest::TearDown();
    }
    // A canvas of the size, entered as the drawing context.
    void Enter(int w, int h, COLORREF fill = kWhite) {
        scope.reset();
        canvas = MakeBitmap(w, h, fill);
        dc = std::make_unique<CDC>(&canvas);
        scope = std::make_unique<CDisplay>(dc.get(), nullptr);
    }
    // Whether the canvas shows the bitmap at (x, y); the first difference
    // is reported.
    ::testing::AssertionResult Shows(CPoint at, const CBitmap& expected) {
        for (int y = 0; y < expected.Height(); ++y)
            for (int x = 0; x < expected.Width(); ++x)
                if (canvas.GetPixel(at.x + x, at.y + y) != expected.GetPixel(x, y))
                    return ::testing::AssertionFailure() << "differs at (" << x << ", " << y << ")";
        return ::testing::AssertionSuccess();
    }

    fs::path dir;
    CBitmap canvas;
    std::unique_ptr<CDC> dc;
    std::unique_ptr<CDisplay> scope;
};

TEST_F(VisualDraw, EveryOrientationMatchesThePictureTurnedByImageMagick) {
    // Odd and even sizes, and a strip whose frames turn one by one.
    struct Case {
        int w, h, frames;
    };
    for (const Case& k : {Case{13, 7, 1}, Case{16, 9, 1}, Case{6, 10, 3}}) {
        SCOPED_TRACE(std::to_string(k.w) + " x " + std::to_string(k.h) + ", " + std::to_string(k.frames) + " frames");
        const CVisualBitmap strip = NoisePicture(k.w * k.frames, k.h, static_cast<uint32_t>(k.w * 31 + k.h));
        const std::string source = (dir / "strip.png").string();
        ASSERT_TRUE(SavePngFile(strip, source));
        CVisual v(strip, k.w, k.h, k.frames, 0xFF, 1);
        for (int frame = 0; frame < k.frames; ++frame) {
            for (int o = 0; o < 8; ++o) {
                SCOPED_TRACE("frame " + std::to_string(frame) + ", orientation " + std::to_string(o));
                const std::string turned = (dir / "turned.png").string();
                std::vector<std::string> args = {source, "-crop",
                                                 std::to_string(k.w) + "x" + std::to_string(k.h) + "+" +
                                                     std::to_string(frame * k.w) + "+0",
                                                 "+repage"};
                for (const std::string& op : TurnArguments(o)) args.push_back(op);
                args.push_back("PNG24:" + turned);
                ASSERT_TRUE(Convert(args));
                const CBitmap expected = CBitmap::ReadPng(turned);
                ASSERT_FALSE(expected.IsNull());
                ASSERT_EQ(expected.GetSize(), v.GetFrameSize(o));
                Enter(40, 40);
                PaintPattern(canvas);
                v.BlitOriented(5, 3, frame, 0, o);
                EXPECT_TRUE(Shows({5, 3}, expected));
            }
        }
    }
}

TEST_F(VisualDraw, RotationNudgesShiftTheTurnedPicture) {
    // The nudge (x right, y up) moves the centre the picture is turned
    // about: the turned picture moves the other way, turned with it, and
    // what comes in is background. So a nudge down by one of a quarter
    // turn clockwise moves the picture one pixel right.
    const CVisualBitmap picture = NoisePicture(12, 8, 99);
    const std::string source = (dir / "picture.png").string();
    ASSERT_TRUE(SavePngFile(picture, source));
    struct Case {
        int kind, orientation;
        CSize shift;  // of the turned picture, in screen directions
    };
    for (const Case& k : {Case{1, 2, {1, 0}}, Case{1, 3, {1, 1}}, Case{9, 1, {1, 0}}, Case{13, 1, {2, 0}},
                          Case{2, 4, {0, 2}}, Case{0, 5, {0, 0}}}) {
        SCOPED_TRACE("kind " + std::to_string(k.kind) + ", orientation " + std::to_string(k.orientation));
        CVisual v(picture, 12, 8, 1, 0xFF, 1);
        v.SetRotationKind(k.kind);
        std::vector<std::string> args = {source};
        for (const std::string& op : TurnArguments(k.orientation)) args.push_back(op);
        const std::string turned = (dir / "turned.png").string();
        args.push_back("PNG24:" + turned);
        ASSERT_TRUE(Convert(args));
        const CBitmap exact = CBitmap::ReadPng(turned);
        ASSERT_FALSE(exact.IsNull());
        CBitmap expected = MakeBitmap(exact.Width(), exact.Height(), PixelToColour(picture.At(0, 0)));
        for (int y = 0; y < exact.Height(); ++y)
            for (int x = 0; x < exact.Width(); ++x) {
                const int sx = x - k.shift.cx, sy = y - k.shift.cy;
                if (sx >= 0 && sy >= 0 && sx < exact.Width() && sy < exact.Height())
                    expected.SetPixel(x, y, exact.GetPixel(sx, sy));
            }
        Enter(30, 30);
        v.BlitOriented(2, 2, 0, 0, k.orientation);
        EXPECT_TRUE(Shows({2, 2}, expected));
    }
}

TEST_F(VisualDraw, TransparentCopiesKeepWhatIsUnderTheBackgroundColour) {
    constexpr uint32_t W = kPictureWhite, K = kPictureBlack, G = kPictureGreen, R = 0xFFC81E1Eu;
    CVisualBitmap picture(4, 3, W);
    picture.Set(1, 0, K);
    picture.Set(2, 1, G);
    picture.Set(3, 2, R);
    picture.Set(0, 2, K);
    CVisual v(picture, 4, 3, 1, 0x1, 1);
    for (int recolour : {0, 1, 2}) {
        SCOPED_TRACE("recolour " + std::to_string(recolour));
        Enter(12, 12);
        PaintPattern(canvas);
        const CBitmap before = canvas.Clone();
        v.BlitTransparent(4, 5, 0, recolour, 0);
        const CVisualBitmap tinted = v.GetFrame(0, 0, recolour);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const int px = x - 4, py = y - 5;
                const bool inside = px >= 0 && py >= 0 && px < 4 && py < 3;
                const COLORREF expected = inside && picture.At(px, py) != W ? PixelToColour(tinted.At(px, py))
                                                                            : before.GetPixel(x, y);
                ASSERT_EQ(canvas.GetPixel(x, y), expected) << "(" << x << ", " << y << ")";
            }
    }
}

TEST_F(VisualDraw, FadedAndGreyFormsRecolourExactly) {
    constexpr uint32_t W = kPictureWhite, K = kPictureBlack, G = kPictureGreen, R = 0xFFC81E1Eu;
    CVisualBitmap picture(4, 1, W);
    picture.Set(1, 0, K);
    picture.Set(2, 0, G);
    picture.Set(3, 0, R);
    CVisual v(picture, 4, 1, 1, 0x1, 1);
    const COLORREF grey = RGB(128, 128, 128), light = RGB(192, 192, 192), red = PixelToColour(R);
    struct Case {
        int recolour;
        std::vector<COLORREF> row;
    };
    const Case cases[] = {
        {0, {kWhite, kBlack, RGB(0, 255, 0), red}},
        {1, {kWhite, light, kWhite, red}},   // green turns white, black light grey
        {-3, {kWhite, light, kWhite, red}},  // other values act as faded
        {2, {kWhite, grey, grey, grey}},     // a grey silhouette
        {9, {kWhite, grey, grey, grey}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("recolour " + std::to_string(k.recolour));
        Enter(8, 3, RGB(1, 2, 3));
        VisualDrawArgs a;
        a.destX = 2;
        a.destY = 1;
        a.recolour = k.recolour;
        a.width = 4;
        a.height = 1;
        v.Draw(a);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.GetPixel(2 + x, 1), k.row[static_cast<size_t>(x)]) << x;
        EXPECT_EQ(PixelsNot(canvas, RGB(1, 2, 3)).size(), 4u);
    }
}

TEST_F(VisualDraw, AreasOfAFrameAndSizesBeyondIt) {
    // Three 4 x 4 frames: an area drawn at its own place in the frame, and a
    // size larger than the frame cut to the frame (the next frame never
    // shows).
    const CVisualBitmap strip = NoisePicture(12, 4, 5);
    CVisual v(strip, 4, 4, 3, 0x1, 1);
    const CBitmap frame1 = ToDeviceBitmap(strip.Crop(4, 0, 4, 4, 0));
    struct Case {
        int offsetX, offsetY, width, height;
        CRect shown;  // within the frame
    };
    const Case cases[] = {
        {1, 2, 2, 1, {1, 2, 3, 3}},
        {0, 0, 9, 9, {0, 0, 4, 4}},
        {-2, -1, 4, 4, {0, 0, 2, 3}},
        {3, 3, 5, 5, {3, 3, 4, 4}},
        {4, 0, 2, 2, {0, 0, 0, 0}},
        {0, 0, 0, 4, {0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("area " + std::to_string(k.offsetX) + ", " + std::to_string(k.offsetY) + " size " +
                     std::to_string(k.width) + " x " + std::to_string(k.height));
        Enter(16, 16, kBlack);
        VisualDrawArgs a;
        a.destX = 6;
        a.destY = 5;
        a.frame = 1;
        a.offsetX = k.offsetX;
        a.offsetY = k.offsetY;
        a.width = k.width;
        a.height = k.height;
        v.Draw(a);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const CPoint in(x - 6, y - 5);
                const COLORREF expected = k.shown.PtInRect(in) ? frame1.GetPixel(in.x, in.y) : kBlack;
                ASSERT_EQ(canvas.GetPixel(x, y), expected) << "(" << x << ", " << y << ")";
            }
    }
}

TEST_F(VisualDraw, NothingIsDrawnWithoutAPictureOrAContext) {
    const CVisualBitmap strip = NoisePicture(8, 4, 11);
    CVisual v(strip, 4, 4, 2, 0x5, 1);  // orientations 0 and 2
    // No drawing context: nothing happens (and nothing fails).
    v.BlitOriented(0, 0, 0, 0, 0);
    struct Case {
        const char* name;
        int frame, orientation;
    };
    for (const Case& k : {Case{"orientation not allowed", 0, 1}, Case{"orientation beyond 7", 0, 8},
                          Case{"negative orientation", 0, -1}, Case{"frame beyond the strip", 2, 0},
                          Case{"frame beyond 16 bits", 0x20000 + 2, 0}}) {
        SCOPED_TRACE(k.name);
        Enter(10, 10);
        v.BlitOriented(1, 1, k.frame, 0, k.orientation);
        EXPECT_TRUE(PixelsNot(canvas, kWhite).empty());
    }
    // Only the low 16 bits of the frame count.
    Enter(10, 10);
    v.BlitOriented(1, 1, 0x10000 + 1, 0, 0);
    EXPECT_TRUE(Shows({1, 1}, ToDeviceBitmap(strip.Crop(4, 0, 4, 4, 0))));
    // A set whose picture cannot be loaded draws nothing.
    CVisualDescription missing;
    missing.file = (dir / "missing.png").string();
    missing.frameWidth = missing.frameHeight = 4;
    CVisual broken(missing);
    Enter(10, 10);
    broken.BlitOriented(1, 1, 0, 0, 0);
    EXPECT_TRUE(PixelsNot(canvas, kWhite).empty());
}

TEST_F(VisualDraw, RasterOperationsAndZoomApplyToTheCopy) {
    const CVisualBitmap picture = NoisePicture(5, 3, 21);
    CVisual v(picture, 5, 3, 1, 0x1, 1);
    // AND with what is there.
    Enter(12, 12);
    PaintPattern(canvas);
    const CBitmap before = canvas.Clone();
    v.DrawOriented(2, 3, 0, 0, SRCAND);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const COLORREF d = before.GetPixel(2 + x, 3 + y), s = PixelToColour(picture.At(x, y));
            ASSERT_EQ(canvas.GetPixel(2 + x, 3 + y), d & s);
        }
    // A view drawing at double size doubles every pixel.
    Enter(20, 20);
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(1, 1);
    dc->SetViewportExt(2, 2);
    v.BlitOriented(1, 2, 0, 0, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(canvas.GetPixel(2 + x, 4 + y), PixelToColour(picture.At(x / 2, y / 2))) << x << ", " << y;
    EXPECT_EQ(canvas.GetPixel(12, 4), kWhite);
    EXPECT_EQ(canvas.GetPixel(2, 10), kWhite);
}

TEST_F(VisualDraw, OrientationIconsListTheAllowedTurnsInButtonOrder) {
    // An L shape, so that every turn differs.
    CVisualBitmap picture(16, 48, kPictureWhite);
    for (int y = 0; y < 48; ++y) picture.Set(2, y, kPictureBlack);
    for (int x = 2; x < 16; ++x) picture.Set(x, 47, kPictureBlack);
    CVisual v(picture, 16, 48, 1, 0x55, 1);
    // Without a strip the mask is the answer.
    EXPECT_EQ(v.BuildOrientationIcons(nullptr, nullptr), 0x55);
    int ids[8] = {0x1234, 0x5678, 0, 0, 0, 0, 0, 0};
    CBitmap strip;
    ASSERT_EQ(v.BuildOrientationIcons(ids, &strip), 4);
    EXPECT_EQ(ids[0], kOrientationCommandBase + 0);
    EXPECT_EQ(ids[1], kOrientationCommandBase + 4);
    EXPECT_EQ(ids[2], kOrientationCommandBase + 2);
    EXPECT_EQ(ids[3], kOrientationCommandBase + 6);
    ASSERT_EQ(strip.GetSize(), CSize(4 * kOrientationIconSize, kOrientationIconSize));
    // Each cell holds its turn of the L, scaled down but still tall: the
    // upright L leans left and down, mirrored right and down, turned twice
    // right and up, mirrored and turned twice left and up.
    const bool leansRight[4] = {false, true, true, false};
    const bool leansDown[4] = {true, true, false, false};
    for (int cell = 0; cell < 4; ++cell) {
        SCOPED_TRACE("cell " + std::to_string(cell));
        long sx = 0, sy = 0, n = 0;
        CRect box(1000, 1000, -1, -1);
        for (int y = 0; y < kOrientationIconSize; ++y)
            for (int x = 0; x < kOrientationIconSize; ++x)
                if (strip.GetPixel(cell * kOrientationIconSize + x, y) != kWhite) {
                    sx += x;
                    sy += y;
                    ++n;
                    box = CRect(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                                std::max(box.bottom, y + 1));
                }
        ASSERT_GT(n, 30);
        EXPECT_GT(box.Height(), 2 * box.Width());
        EXPECT_GE(box.left, 1);
        EXPECT_LE(box.right, kOrientationIconSize - 1);
        EXPECT_EQ(2 * sx > n * kOrientationIconSize, leansRight[cell]);
        EXPECT_EQ(2 * sy > n * kOrientationIconSize, leansDown[cell]);
    }
    // A ready-made strip is read from its file; a missing file or a set
    // without picture gives none.
    const std::string file = (dir / "icons.png").string();
    ASSERT_TRUE(strip.WritePng(file));
    CBitmap read;
    EXPECT_EQ(v.BuildOrientationIcons(ids, &read, file), 4);
    EXPECT_TRUE(read.PixelsEqual(strip));
    EXPECT_EQ(v.BuildOrientationIcons(ids, &read, (dir / "none.png").string()), -1);
    CVisualDescription missing;
    missing.frameWidth = missing.frameHeight = 4;
    missing.orientationMask = 0x3;
    CVisual empty(missing);
    EXPECT_EQ(empty.BuildOrientationIcons(ids, &read), -1);
    EXPECT_EQ(ids[0], kOrientationCommandBase + 0);
    EXPECT_EQ(ids[1], kOrientationCommandBase + 1);
}

}  // namespace
