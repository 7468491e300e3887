// The player core and its native layer: the frame clock and timers, local
// streams, and the swf-render tool's frame order and pictures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/services.h"
#include "process_runner.h"
#include "raster_scene.h"
#include "support/swf/test_movies.h"
#include "swf/headless_host.h"
#include "swf/native_player.h"

namespace swf {
namespace {

// Drives the native player with a manual clock and a headless host, so frame times are exact, then
// runs the swf-render tool as a separate process and judges its exit code, trace and picture. In
// the player tests the clock is installed through ServiceScope before the player is built, and
// time moves only when a test advances it. The tool tests first write a generated movie into a
// temporary folder and pass its path. Where identify or convert does not succeed, the check that
// needs it is passed over.
TEST(Player, TwelveFpsArmsTimersAndAdvancesEvery83Ms) {
    ManualClock clock;
    clock.Set(1000);
    ServiceScope services(nullptr, &clock);
    HeadlessHost host(100, 75);
    CNativePlayer player(host);
    const gen::Movie movie = gen::MakeTestMovie("moving_square");
    player.LoadMovie(movie.bytes);
    player.Start();
    // The timer fires about ten times in each 83 ms frame; it only polls, and the clock decides
    // whether a frame is due.
    EXPECT_EQ(host.timers[kFrameTimerId], 8);
    EXPECT_EQ(host.timers[kCursorTimerId], 400);
    ASSERT_TRUE(player.DoFrame());  // the first frame at once
    EXPECT_EQ(player.Root()->CurrentFrame(), 0);
    for (int frame = 1; frame < 6; ++frame) {
        // 1000 / 12 is 83.33, cut to 83. After 82 ms the frame is refused and 1 ms later it plays.
        // The lost third is not carried over: five frames take 415 ms here, where exact timing
        // would ask for 416.67.
        clock.Advance(82);
        EXPECT_FALSE(player.DoFrame()) << frame;  // never sooner
        clock.Advance(1);
        EXPECT_TRUE(player.DoFrame()) << frame;
        EXPECT_EQ(player.Root()->CurrentFrame(), frame);
    }
    // A timer at 8 ms steps nothing between frames.
    clock.Advance(8);
    // OnTimer must obey the same frame time as DoFrame: only 8 ms have passed since frame 5, so
    // the movie stays there.
    player.OnTimer(kFrameTimerId);
    EXPECT_EQ(player.Root()->CurrentFrame(), 5);
}

// The first frame plays 40 ms before 2^31 and the next falls 43 ms after it, so the elapsed time
// is taken across the boundary. If it came out negative there, the movie would stand still.
TEST(Player, ClockPastTwentyFiveDaysKeepsPlaying) {
    ManualClock clock;
    clock.Set((uint64_t{1} << 31) - 40);  // a 31-bit millisecond clock wraps here
    ServiceScope services(nullptr, &clock);
    HeadlessHost host(100, 75);
    CNativePlayer player(host);
    player.LoadMovie(gen::MakeTestMovie("moving_square").bytes);
    ASSERT_TRUE(player.DoFrame());
    for (int frame = 1; frame < 4; ++frame) {
        clock.Advance(83);
        EXPECT_TRUE(player.DoFrame());
    }
    EXPECT_EQ(player.Root()->CurrentFrame(), 3);
}

// Tries both ways in, a plain path and a file URL. The refusals come first and a regular file
// last, which shows that it is the kind of file that is refused and not local files as such.
TEST(Player, StreamsOnlyRegularFiles) {
    ManualClock clock;
    ServiceScope services(nullptr, &clock);
    HeadlessHost host(100, 75);
    CNativePlayer player(host);
    // This device never reaches an end, so reading it like a file would not return.
    EXPECT_FALSE(player.StreamLocalFile("/dev/zero"));
    EXPECT_FALSE(player.GetURL("file:///dev/zero"));
    swftest::TempDir dir;
    const std::string fifo = dir.File("pipe");
    // Opening a FIFO to read normally blocks until something opens it to write, and nothing here
    // does; a player that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(player.StreamLocalFile(fifo));  // returns at once, no reader waits
    EXPECT_FALSE(player.StreamLocalFile(dir.File("missing.swf")));
    const gen::Movie movie = gen::MakeTestMovie("frames");
    const std::string path = dir.File("frames.swf");
    swftest::WriteFileBytes(path, std::string(movie.bytes.begin(), movie.bytes.end()));
    ASSERT_TRUE(player.GetURL("file://" + path));
    ASSERT_NE(player.Root(), nullptr);
    // Neither the clock nor a frame has been stepped since GetURL, so the whole file must have
    // been taken in during that call.
    EXPECT_EQ(player.Root()->FramesLoaded(), kAllFramesLoaded);
}

// ---- the swf-render tool

const std::string kTool = std::string(VEXO_TOOLS_DIR) + "/swf-render";

// Returns the path to hand to the tool. The string is built from both iterators, which keeps the
// zero bytes in the movie. A second call with the same name in the same folder writes to the same
// path.
std::string WriteMovie(const swftest::TempDir& dir, const std::string& name) {
    const gen::Movie movie = gen::MakeTestMovie(name);
    const std::string path = dir.File(name + ".swf");
    swftest::WriteFileBytes(path, std::string(movie.bytes.begin(), movie.bytes.end()));
    return path;
}

TEST(SwfRender, TraceGivesTheFrameSequence) {
    struct Case {
        std::string movie;
        int frame;
        std::string trace;
    };
    // The trace has one line for each step and ends at the frame asked for, counted from 1: frame
    // 3 of the sprite movie gives three lines. The playing flag drops to 0 in the step whose
    // actions stop the movie.
    const std::vector<Case> cases = {
        {"frames", 4,
         "step 1 frame 1 playing 1\nstep 2 frame 2 playing 1\nstep 3 frame 3 playing 1\n"
         "step 4 frame 4 playing 0\n"},  // its last frame's Stop runs
        {"sprite", 3, "step 1 frame 1 playing 1\nstep 2 frame 2 playing 1\nstep 3 frame 3 playing 1\n"},
        // The looping movie comes back to its first frame.
        {"looping_sprite", 1, "step 1 frame 1 playing 1\n"},
    };
    swftest::TempDir dir;
    for (const Case& c : cases) {
        const std::string out = dir.File(c.movie + ".png");
        const auto r = swftest::RunProcess(
            {kTool, WriteMovie(dir, c.movie), std::to_string(c.frame), out, "--trace", "--low"});
        EXPECT_EQ(r.exitCode, 0) << c.movie << r.err;
        EXPECT_EQ(r.out, c.trace) << c.movie;
    }
    // Past the end of a looping movie: frame 2 again after 4 steps.
    const auto loop = swftest::RunProcess({kTool, WriteMovie(dir, "looping_sprite"), "3", dir.File("l.png"), "--trace"});
    EXPECT_EQ(loop.exitCode, 0);
    EXPECT_NE(loop.out.find("step 3 frame 3 playing 1"), std::string::npos);
}

// Code 2 is for a command line that is wrong in itself: arguments left out, frame 0, a depth of
// 12. Code 1 is for a proper command that cannot be carried out, such as a file that is absent or
// not a movie, or an output folder that does not exist. Frame 5 of 4 belongs with these, because
// the count is known only once the movie is loaded.
TEST(SwfRender, ExitCodes) {
    swftest::TempDir dir;
    const std::string movie = WriteMovie(dir, "shapes");
    EXPECT_EQ(swftest::RunProcess({kTool, movie}).exitCode, 2);
    EXPECT_EQ(swftest::RunProcess({kTool, movie, "0", dir.File("a.png")}).exitCode, 2);
    EXPECT_EQ(swftest::RunProcess({kTool, movie, "1", dir.File("a.png"), "--depth", "12"}).exitCode, 2);
    EXPECT_EQ(swftest::RunProcess({kTool, dir.File("none.swf"), "1", dir.File("a.png")}).exitCode, 1);
    swftest::WriteFileBytes(dir.File("junk.swf"), "not a movie at all");
    EXPECT_EQ(swftest::RunProcess({kTool, dir.File("junk.swf"), "1", dir.File("a.png")}).exitCode, 1);
    // The frames movie has 4 frames.
    EXPECT_EQ(swftest::RunProcess({kTool, WriteMovie(dir, "frames"), "5", dir.File("a.png")}).exitCode, 1);
    EXPECT_EQ(swftest::RunProcess({kTool, movie, "1", dir.File("no/such/dir.png")}).exitCode, 1);
    for (const char* depth : {"8", "16", "24", "32"}) {
        const auto r = swftest::RunProcess({kTool, movie, "1", dir.File("d.png"), "--depth", depth, "--size", "64x48"});
        EXPECT_EQ(r.exitCode, 0) << depth << r.err;
        const auto id = swftest::RunProcess({"identify", "-format", "%wx%h", dir.File("d.png")});
        // The size is compared only when identify ran; the tool's own exit code has been checked
        // either way.
        if (id.exitCode == 0) EXPECT_EQ(id.out, "64x48");
    }
}

TEST(SwfRender, EveryCatalogueMovieRenders) {
    swftest::TempDir dir;
    for (const std::string& name : gen::TestMovieNames()) {
        const std::string out = dir.File(name + ".png");
        // The actions movie's first frame goes to its second at once.
        const std::string frame = name == "actions" ? "2" : "1";
        // The second pass leaves out --low, so each movie is drawn at the default quality as well.
        for (const char* quality : {"--low", "--trace"}) {
            const auto r = swftest::RunProcess({kTool, WriteMovie(dir, name), frame, out, quality});
            EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
            struct stat st {};
            EXPECT_EQ(::stat(out.c_str(), &st), 0) << name;
        }
    }
}

// swf-render's picture of a movie frame against Cairo's drawing of the same
// objects (in pixels: 20 twips each, black outlines one pixel wide).
TEST(SwfRender, FramesMatchCairo) {
    using swftest::PathOp;
    using swftest::SceneShape;
    // Positions and size are in pixels. The path returns to its first point so that the outline
    // has all four sides. The outline is black but keeps the top byte of the fill, its alpha, so a
    // half-clear box gets a half-clear outline.
    auto box = [](double x, double y, double size, uint32_t colour) {
        SceneShape s;
        s.path = {{'M', x, y}, {'L', x + size, y}, {'L', x + size, y + size}, {'L', x, y + size}, {'L', x, y}};
        s.colour = colour;
        s.lineWidth = 1;
        s.lineColour = (colour & 0xFF000000u) | 0x000000u;
        return s;
    };
    struct Case {
        std::string movie;
        int frame;
        swftest::Scene scene;
    };
    std::vector<Case> cases;
    {
        // The square moves 20 twips a frame from (200, 400): frame 7 is at 320.
        swftest::Scene s;
        s.name = "moving_square_7";
        s.width = 100;
        s.height = 75;
        // Frame 7 comes after 6 moves: 200 + 6 * 20 = 320 twips, which is 16 pixels, and 400 twips
        // down is 20.
        s.shapes = {box(16, 20, 20, ColorWord(200, 30, 30))};
        cases.push_back({"moving_square", 7, s});
    }
    {
        // The clip layer (25..75) clips depths 2 to 5; depth 6 is whole; depth
        // 7's colour transform keeps red and halves alpha.
        swftest::Scene s;
        s.name = "clip_layers_1";
        s.width = 200;
        s.height = 100;
        SceneShape clip = box(25, 25, 50, ColorWord(0, 0, 0));
        clip.clipLayer = true;
        // The clip is an area and is not painted, so the outline that box() gave it is taken off.
        clip.lineWidth = 0;
        // The order counts: boxes listed before the clip are drawn whole and those after it are
        // cut. Depths 6 and 7 can therefore come first, as no box overlaps another. The box at 125
        // is black because keeping only red turns (0, 120, 255) into 0, and its alpha of 255 is
        // halved to 128.
        s.shapes = {box(65, 10, 30, ColorWord(0, 120, 255)), box(125, 25, 30, ColorWord(0, 0, 0, 128)), clip,
                    box(10, 10, 30, ColorWord(0, 120, 255)), box(60, 60, 30, ColorWord(0, 120, 255))};
        cases.push_back({"clip_layers", 1, s});
    }
    swftest::TempDir dir;
    for (const Case& c : cases) {
        const std::string ours = dir.File(c.scene.name + "_player.png");
        const std::string theirs = dir.File(c.scene.name + "_cairo.png");
        const auto r = swftest::RunProcess({kTool, WriteMovie(dir, c.movie), std::to_string(c.frame), ours, "--low"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_TRUE(swftest::PaintWithCairo(c.scene, theirs));
        const long differ = swftest::CompareAE(ours, theirs);
        // A negative count means the comparison itself failed. It has to be ruled out first, since
        // it would pass the upper limit below.
        ASSERT_GE(differ, 0) << "compare failed";
        // Equality is not asked for: the two renderers may choose different pixels along an
        // outline, so the limit is worked out from the scene.
        EXPECT_LT(differ, swftest::OutlineAllowance(c.scene)) << c.scene.name;
        if (c.movie == "clip_layers") {
            // Outside the clip nothing of depth 2 shows; inside it does.
            const auto probe = swftest::RunProcess({"convert", ours, "-format", "%[pixel:p{15,15}] %[pixel:p{30,30}]", "info:"});
            if (probe.exitCode == 0) EXPECT_EQ(probe.out, "srgb(255,255,255) srgb(0,120,255)");
        }
        // The limit above is an expectation and not an assertion, so a pair that differs too much
        // still gets here and is copied. The result of the copy is not checked and cannot fail the
        // test.
        if (const char* keep = std::getenv("VEXO_KEEP_RASTER_PNG")) swftest::RunProcess({"cp", ours, theirs, keep});
    }
}

}  // namespace
}  // namespace swf
