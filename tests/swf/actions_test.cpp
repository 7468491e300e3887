// Movie actions: small movies written by the action assembler run one frame
// in a headless player, and the variables they leave are checked; number
// formatting against python3's exact decimals; loading movies and
// variables from a folder; commands, FSCommands and zooming.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/services.h"
#include "movie_folder.h"
#include "player_rig.h"
#include "process_runner.h"
#include "support/swf/action_assembler.h"
#include "support/swf/swf_writer.h"
#include "swf/action_values.h"
#include "swf/headless_host.h"
#include "swf/native_player.h"

namespace swf {
namespace {

using gen::ActionAssembler;
using gen::Bytes;
using gen::MovieWriter;
using gen::Place2;

// A pure move: scale stays at kFixedOne and x and y are in twips, 20 to a pixel, so Translate(100,
// 60) puts a sprite at pixel 5, 3.
Matrix Translate(int32_t x, int32_t y) { return Matrix{kFixedOne, 0, 0, kFixedOne, x, y}; }

// A player that keeps the requests it passes to the platform.
class TestPlayer : public CNativePlayer {
public:
    using CNativePlayer::CNativePlayer;
    // One call to PlatformGetURL with its arguments copied into strings, so that a test can read
    // them after the call's own LoadRequest is gone.
    struct Request {
        std::string url, target;
        int level;
        std::string path;
        bool variables;
    };
    // Grows in call order; the tests pick entries by position, so they check the size first.
    std::vector<Request> requests;

protected:
    // Records the call first and then hands it on to CNativePlayer, so watching the requests
    // doesn't change what the player does with them.
    void PlatformGetURL(const std::string& url, const std::string& target, const LoadRequest* request) override {
        // The LoadRequest pointer may be null. Level is then -9, which no level name gives, path
        // is empty and variables is false, so such a call can't be mistaken for one aimed at level
        // 0.
        requests.push_back({url, target, request ? request->level : -9, request ? request->path : "",
                            request && request->variables});
        CNativePlayer::PlatformGetURL(url, target, request);
    }
};

using Rig = PlayerRig<TestPlayer>;

// Sprite "a" at depth 1 holding sprite "b"; frame 1 runs the actions.
Bytes MovieWithSprites(const Bytes& actions, const Bytes& second = {}) {
    // Character 1 is an empty one-frame sprite, character 2 holds it under the name "b", and the
    // root places character 2 as "a". That gives the paths /a and /a/b which the tests address.
    // Character 1 must be defined before the sprite that places it.
    MovieWriter m;
    gen::TagStream inner;
    inner.ShowFrame();
    m.Tag(gen::kDefineSprite, gen::DefineSpriteBody(1, inner));
    gen::TagStream outer;
    outer.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(1).Name("b")));
    outer.ShowFrame();
    m.Tag(gen::kDefineSprite, gen::DefineSpriteBody(2, outer));
    // 100 twips are 5 pixels, which is why reading property 0 of "a" gives 5 in the tables below.
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(2).Name("a").At(Translate(100, 60))));
    m.Tag(gen::kDoAction, actions);
    m.ShowFrame();
    // Comes after the first ShowFrame and so names frame 2. That frame exists even when second is
    // empty, so the root has two frames in either case.
    m.Tag(gen::kFrameLabel, gen::FrameLabelBody("sub"));
    if (!second.empty()) m.Tag(gen::kDoAction, second);
    m.ShowFrame();
    return m.Finish().bytes;
}

// Sets r to the value the builder leaves on the stack.
Bytes SetR(const std::function<void(ActionAssembler&)>& build) {
    // The name "r" goes on the stack before the value, because SetVariable takes the value from
    // the top and the name from beneath it. The builder must therefore leave one value more than
    // it found. The closing Stop keeps the root on its first frame.
    ActionAssembler a;
    a.Push("r");
    build(a);
    a.Op(gen::kActionSetVariable).Op(gen::kActionStop);
    return a.Finish();
}

// Runs one small expression per row and compares the text left in r, so the rows check both the
// arithmetic or lookup and the way its result turns into a string.
TEST(Actions, TableOfValues) {
    using A = ActionAssembler;
    // y is pushed last and is the right-hand operand: "2", "5" with Subtract is 2 - 5 = -3. The
    // returned lambda copies the two pointers, which is enough because the callers pass string
    // literals.
    auto two = [](const char* x, const char* y, uint8_t op) {
        return [=](A& a) { a.Push(x).Push(y).Op(op); };
    };
    auto one = [](const char* x, uint8_t op) { return [=](A& a) { a.Push(x).Op(op); }; };
    struct Case {
        const char* name;
        std::function<void(A&)> build;
        std::string expected;
    };
    // Some rows come in pairs that differ in kind of comparison: as numbers 2 is less than 10, but
    // as bytes '2' sorts after '1', so StringLess gives 0. StringExtract counts from 1, treats
    // start 0 as 1 and a negative count as "to the end". And and Or cut their operands to integers
    // first, so 0.5 counts as 0. Code 16706 is 0x4142, the bytes 'A' and 'B'. Text that is no
    // number counts as 0, also as a divisor.
    const std::vector<Case> cases = {
        {"add", two("2", "3", gen::kActionAdd), "5"},
        {"subtract", two("2", "5", gen::kActionSubtract), "-3"},
        {"multiply rounds to 15 digits", two("0.1", "3", gen::kActionMultiply), "0.3"},
        {"divide", two("1", "3", gen::kActionDivide), "0.333333333333333"},
        {"divide by zero", two("10", "0", gen::kActionDivide), "#ERROR#"},
        {"divide by text zero", two("10", "abc", gen::kActionDivide), "#ERROR#"},
        {"text adds as 0", two("abc", "1", gen::kActionAdd), "1"},
        {"big", two("1e10", "1e10", gen::kActionMultiply), "1e20"},
        {"small", two("1", "1000000", gen::kActionDivide), "1e-6"},
        {"overflow is an error", two("1e308", "10", gen::kActionMultiply), "#ERROR#"},
        {"equals numbers", two("1", "1.0", gen::kActionEquals), "1"},
        {"less numbers", two("2", "10", gen::kActionLess), "1"},
        {"string equals bytes", two("1", "1.0", gen::kActionStringEquals), "0"},
        {"string less bytes", two("2", "10", gen::kActionStringLess), "0"},
        {"and truncates", two("0.5", "1", gen::kActionAnd), "0"},
        {"or truncates", two("0.5", "1", gen::kActionOr), "1"},
        {"not", one("0", gen::kActionNot), "1"},
        {"not text", one("x", gen::kActionNot), "1"},
        {"to integer", one("2.7", gen::kActionToInteger), "2"},
        {"to integer negative", one("-2.7", gen::kActionToInteger), "-2"},
        {"length", one("hello", gen::kActionStringLength), "5"},
        {"add strings", two("ab", "cd", gen::kActionStringAdd), "abcd"},
        {"extract", [](A& a) { a.Push("hello").Push("2").Push("3").Op(gen::kActionStringExtract); }, "ell"},
        {"extract from 0", [](A& a) { a.Push("hello").Push("0").Push("2").Op(gen::kActionStringExtract); }, "he"},
        {"extract past end", [](A& a) { a.Push("hello").Push("6").Push("2").Op(gen::kActionStringExtract); }, ""},
        {"extract to end", [](A& a) { a.Push("hello").Push("4").Push("9").Op(gen::kActionStringExtract); }, "lo"},
        {"extract negative count", [](A& a) { a.Push("hello").Push("2").Push("-1").Op(gen::kActionStringExtract); },
         "ello"},
        {"char code", one("A", gen::kActionCharToAscii), "65"},
        {"char code empty", one("", gen::kActionCharToAscii), "0"},
        {"char", one("66", gen::kActionAsciiToChar), "B"},
        {"mb char", one("16706", gen::kActionMBAsciiToChar), "AB"},
        {"float push", [](A& a) { a.Push(2.5f); }, "2.5"},
        {"random 0", one("0", gen::kActionRandomNumber), "0"},
        {"variable missing", one("nothing", gen::kActionGetVariable), ""},
        {"target of root", [](A& a) { a.Push("").Push("11").Op(gen::kActionGetProperty); }, "/"},
        {"target of nested", [](A& a) { a.Push("a/b").Push("11").Op(gen::kActionGetProperty); }, "/a/b"},
        {"parent path", [](A& a) { a.Push("/a/b/..").Push("13").Op(gen::kActionGetProperty); }, "a"},
        {"level path", [](A& a) { a.Push("_level0/a").Push("13").Op(gen::kActionGetProperty); }, "a"},
        {"names ignore case", [](A& a) { a.Push("/A/B").Push("11").Op(gen::kActionGetProperty); }, "/a/b"},
        {"bad path", [](A& a) { a.Push("/nope").Push("11").Op(gen::kActionGetProperty); }, ""},
        {"huge level", [](A& a) { a.Push("_level99999999999999999999/a").Push("11").Op(gen::kActionGetProperty); },
         ""},
        {"x of a", [](A& a) { a.Push("a").Push("0").Op(gen::kActionGetProperty); }, "5"},
        {"frames of root", [](A& a) { a.Push("/").Push("5").Op(gen::kActionGetProperty); }, "2"},
        {"current frame", [](A& a) { a.Push("/").Push("4").Op(gen::kActionGetProperty); }, "1"},
        {"quality", [](A& a) { a.Push("").Push("16").Op(gen::kActionGetProperty); }, "1"},
        {"sound buffer", [](A& a) { a.Push("").Push("18").Op(gen::kActionGetProperty); }, "5"},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.Load(MovieWithSprites(SetR(c.build)));
        EXPECT_EQ(rig.Var("r"), c.expected) << c.name;
    }
}

// Properties set by actions, read back by actions.
TEST(Actions, PropertiesSetAndRead) {
    struct Case {
        int index;
        std::string value, expected;
    };
    // Two rows are special. Setting x to "abc" is ignored rather than taken as 0, so the old value
    // 5 is read back. Index 13 renames the sprite, so its row needs the other path chosen below.
    const std::vector<Case> cases = {
        {0, "12.5", "12.5"}, {1, "-3", "-3"}, {2, "200", "200"}, {3, "50", "50"}, {6, "50", "50"},
        {7, "0", "0"},       {10, "90", "90"}, {13, "c", "c"},   {0, "abc", "5"},  {17, "0", "0"},
    };
    for (const Case& c : cases) {
        Rig rig;
        ActionAssembler a;
        a.Push("a").Push(std::to_string(c.index)).Push(c.value).Op(gen::kActionSetProperty);
        // After a rename "a" no longer leads to the sprite; it has to be read back under its new
        // name "c".
        const std::string path = c.index == 13 ? c.value : "a";
        a.Push("r").Push(path).Push(std::to_string(c.index)).Op(gen::kActionGetProperty).Op(gen::kActionSetVariable);
        a.Op(gen::kActionStop);
        rig.Load(MovieWithSprites(a.Finish()));
        EXPECT_EQ(rig.Var("r"), c.expected) << c.index << " " << c.value;
    }
    // A mirrored sprite keeps its mirror when scaled; the rotation keeps
    // both scales.
    Rig rig;
    ActionAssembler a;
    // The negative x scale flips the sprite; the later writes of 200, 50 and a rotation of 30 must
    // each leave that flip in place. The order matters: the mirror has to exist before the other
    // writes can be seen to keep it.
    a.Push("a").Push("2").Push("-100").Op(gen::kActionSetProperty);
    a.Push("a").Push("2").Push("200").Op(gen::kActionSetProperty);
    a.Push("a").Push("3").Push("50").Op(gen::kActionSetProperty);
    a.Push("a").Push("10").Push("30").Op(gen::kActionSetProperty);
    a.Push("sx").Push("a").Push("2").Op(gen::kActionGetProperty).Op(gen::kActionSetVariable);
    a.Push("sy").Push("a").Push("3").Op(gen::kActionGetProperty).Op(gen::kActionSetVariable);
    a.Op(gen::kActionStop);
    rig.Load(MovieWithSprites(a.Finish()));
    Timeline* sprite = rig.player.ResolveSprite(nullptr, "/a");
    ASSERT_NE(sprite, nullptr);
    // The scales come back as 200 and 50 without a sign, even though the sprite is mirrored. They
    // are rounded because the matrix holds fixed-point numbers, which can't hold a turned scale
    // exactly.
    EXPECT_EQ(std::lround(ToNumber(rig.Var("sx"))), 200);
    EXPECT_EQ(std::lround(ToNumber(rig.Var("sy"))), 50);
    const Matrix& m = sprite->Object()->matrix;
    // Turned to 30 degrees and still mirrored.
    EXPECT_NEAR(std::atan2(double(m.b), double(m.a)) * 180 / M_PI, 30, 0.5);
    // The determinant shows the mirror: a rotation has determinant 1 and can't change its sign, so
    // scales of -2 and 0.5 give about -1 whatever the angle. The cast to double keeps the products
    // of two fixed-point numbers from overflowing 32 bits.
    EXPECT_LT(double(m.a) * m.d - double(m.b) * m.c, 0);
    // Writing the properties from actions marks the object as placed by script.
    EXPECT_TRUE(sprite->Object()->scriptPlaced);
}

// Runs one long action list and checks what is left at its end: which timeline received each "v",
// and which sprites still stand after cloning and removing.
TEST(Actions, TargetsClonesAndRemoval) {
    Rig rig;
    ActionAssembler a;
    // SetTarget and SetTarget2 change where variables go.
    a.SetTarget("a").Push("v").Push("in a").Op(gen::kActionSetVariable).SetTarget("");
    // SetTarget2 takes its path from the stack, where SetTarget carries it in the record. An empty
    // path leads back to the root in both forms; without that step the clones further down would
    // be looked up from inside /a/b.
    a.Push("a/b").Op(gen::kActionSetTarget2).Push("v").Push("in b").Op(gen::kActionSetVariable);
    a.Push("").Op(gen::kActionSetTarget2).Push("v").Push("in root").Op(gen::kActionSetVariable);
    // A colon splits the sprite's path from the variable's name, so this reaches /a/b without
    // changing the target.
    a.Push("/a/b:w").Push("by path").Op(gen::kActionSetVariable);
    // Clones: at a script depth, replacing what stands there.
    a.Push("a").Push("c1").Push("16384").Op(gen::kActionCloneSprite);
    // c2 and c3 are given the same depth, 16385, so c3 takes the place of c2. The clone at depth
    // -1 isn't made at all.
    a.Push("a").Push("c2").Push("16385").Op(gen::kActionCloneSprite);
    a.Push("a").Push("c3").Push("16385").Op(gen::kActionCloneSprite);
    a.Push("a").Push("neg").Push("-1").Op(gen::kActionCloneSprite);
    a.Push("c1").Op(gen::kActionRemoveSprite);
    a.Push("a").Op(gen::kActionRemoveSprite);  // placed by the timeline: stays
    a.Op(gen::kActionStop);
    rig.Load(MovieWithSprites(a.Finish()));
    EXPECT_EQ(rig.Var("v"), "in root");
    EXPECT_EQ(rig.Var("v", rig.player.ResolveSprite(nullptr, "/a")), "in a");
    EXPECT_EQ(rig.Var("v", rig.player.ResolveSprite(nullptr, "/a/b")), "in b");
    EXPECT_EQ(rig.Var("w", rig.player.ResolveSprite(nullptr, "/a/b")), "by path");
    // c1 was removed by name. It is a clone, so RemoveSprite works on it, unlike on "a" below,
    // which the timeline placed.
    EXPECT_EQ(rig.player.ResolveSprite(nullptr, "/c1"), nullptr);
    EXPECT_EQ(rig.player.ResolveSprite(nullptr, "/c2"), nullptr);
    EXPECT_NE(rig.player.ResolveSprite(nullptr, "/c3"), nullptr);
    EXPECT_EQ(rig.player.ResolveSprite(nullptr, "/neg"), nullptr);
    EXPECT_NE(rig.player.ResolveSprite(nullptr, "/a"), nullptr);
    // The clone has its own children.
    EXPECT_EQ(rig.player.TargetPath(rig.player.ResolveSprite(nullptr, "/c3/b")), "/c3/b");
}

TEST(Actions, CallRunsAFrameAtOnce) {
    Rig rig;
    ActionAssembler first;
    // Call accepts a label or a frame number as text, counted from 1, so "sub" and "2" both mean
    // the second frame. The unknown label does nothing, and the list goes on to its Stop.
    first.Push("sub").Call().Push("2").Call().Push("nolabel").Call().Op(gen::kActionStop);
    ActionAssembler second;
    // Adds 1 to "called" at each run. The first run reads a variable that isn't there, which is an
    // empty string and adds as 0, so two calls leave 2.
    second.Push("called").Push("called").Op(gen::kActionGetVariable).Push("1").Op(gen::kActionAdd).Op(
        gen::kActionSetVariable);
    rig.Load(MovieWithSprites(first.Finish(), second.Finish()));
    EXPECT_EQ(rig.Var("called"), "2");  // by label and by number
    // CurrentFrame counts from 0: the called frame's actions ran, but the playhead never left the
    // first frame.
    EXPECT_EQ(rig.player.Root()->CurrentFrame(), 0);
}

TEST(Actions, WaitForFrameSkipsUntilLoaded) {
    // The same movie arrives once cut short and once whole, so the only difference between the two
    // runs is whether frame 2 is there.
    for (bool whole : {false, true}) {
        Rig rig;
        ActionAssembler first;
        // The skip count is in actions, not bytes: 3 covers the two pushes and the SetVariable.
        // The frame in the WaitForFrame record counts from 0, so 1 is the second frame, while
        // WaitForFrame2 takes it from the stack as text counted from 1.
        first.Op(gen::kActionStop).WaitForFrame(1, 3).Push("loaded").Push("yes").Op(gen::kActionSetVariable);
        first.Push("2").WaitForFrame2(3).Push("loaded2").Push("yes").Op(gen::kActionSetVariable);
        ActionAssembler second;
        second.Push("x").Push("1").Op(gen::kActionSetVariable);
        const Bytes movie = MovieWithSprites(first.Finish(), second.Finish());
        // Without its last bytes the second frame has not arrived.
        rig.player.StreamInNew("movie.swf");
        // The bytes are streamed in by hand, since the test must decide how many of them the
        // player gets before Start and DoFrame.
        rig.player.StreamInWrite(movie.data(), whole ? movie.size() : movie.size() - 20);
        rig.player.Start();
        rig.player.DoFrame();
        // Both forms must skip their assignment when the frame is missing, which leaves the
        // variable unset rather than empty.
        EXPECT_EQ(rig.Var("loaded"), whole ? "yes" : "<none>") << whole;
        EXPECT_EQ(rig.Var("loaded2"), whole ? "yes" : "<none>") << whole;
    }
}

TEST(Actions, EndlessLoopStopsAndActionsStayOff) {
    Rig rig;
    ActionAssembler loop;
    // A jump to its own start never reaches the end of the list, so the frame can finish only
    // because the player breaks the loop off.
    loop.Label("top").Jump("top");
    ActionAssembler later;
    later.Push("later").Push("1").Op(gen::kActionSetVariable);
    rig.Load(MovieWithSprites(loop.Finish(), later.Finish()));
    EXPECT_TRUE(rig.player.Aborted());
    // After the abort the timeline still steps to its second frame, but that frame's actions no
    // longer run. "later" must stay unset.
    rig.Next();
    EXPECT_EQ(rig.player.Root()->CurrentFrame(), 1);
    EXPECT_EQ(rig.Var("later"), "<none>");
}

TEST(Actions, JumpOutOfTheListEndsIt) {
    for (int16_t offset : {int16_t(4000), int16_t(-4000)}) {
        Rig rig;
        // The Jump is written out as bytes because the assembler only branches to labels within
        // the list. The offset is little-endian: 4000 is 0x0FA0, stored as A0 0F, and -4000 is
        // stored as 60 F0. Either one lands outside this short list.
        Bytes bytes = {0x99, 2, 0, static_cast<uint8_t>(offset & 0xFF), static_cast<uint8_t>((offset >> 8) & 0xFF)};
        // These actions follow the Jump directly and would set r if the bad offset were ignored
        // and the list simply went on.
        const Bytes rest = SetR([](ActionAssembler& a) { a.Push("ran"); });
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        // A length past the end of the tag ends the list too.
        const Bytes broken = {0x96, 0xFF, 0x7F, 0};
        // A third list in the same frame shows that a broken list ends only itself: the lists
        // after it still run.
        ActionAssembler after;
        after.Push("second").Push("ran").Op(gen::kActionSetVariable);
        MovieWriter m;
        m.Tag(gen::kDoAction, bytes);
        m.Tag(gen::kDoAction, broken);
        m.Tag(gen::kDoAction, after.Finish());
        m.ShowFrame();
        rig.Load(m.Finish().bytes);
        EXPECT_EQ(rig.Var("r"), "<none>") << offset;
        EXPECT_EQ(rig.Var("second"), "ran") << offset;
    }
}

TEST(Actions, StringDoublingStaysWithinTheCap) {
    Rig rig;
    ActionAssembler a;
    // s starts with 2 bytes and doubles 40 times, which without a cap would come to 2^41 bytes.
    a.Push("s").Push("xy").Op(gen::kActionSetVariable).Push("i").Push("0").Op(gen::kActionSetVariable);
    a.Label("loop");
    a.Push("s").Push("s").Op(gen::kActionGetVariable).Push("s").Op(gen::kActionGetVariable).Op(
        gen::kActionStringAdd).Op(gen::kActionSetVariable);
    a.Push("i").Push("i").Op(gen::kActionGetVariable).Push("1").Op(gen::kActionAdd).Op(gen::kActionSetVariable);
    // The loop runs while i is less than 40; i is raised before the test, so the body runs exactly
    // 40 times.
    a.Push("i").Op(gen::kActionGetVariable).Push("40").Op(gen::kActionLess).If("loop").Op(gen::kActionStop);
    rig.Load(MovieWithSprites(a.Finish()));
    // Reaching 40 shows that the loop ran to its own end and wasn't broken off; the string stops
    // growing at the cap while the actions carry on.
    EXPECT_EQ(rig.Var("i"), "40");
    EXPECT_EQ(rig.Var("s").size(), kMaxActionString);
}

TEST(Actions, ValueStackIsCapped) {
    Rig rig;
    ActionAssembler a;
    // Pushes without ever popping. The stack must stop at kMaxValueStack, and the endless loop
    // itself is broken off by the player.
    a.Label("top").Push("v").Jump("top");
    rig.Load(MovieWithSprites(a.Finish()));
    EXPECT_EQ(rig.player.ValueStack().size(), kMaxValueStack);
}

TEST(Actions, GetUrl2SendsVariablesWithGet) {
    Rig rig;
    ActionAssembler a;
    a.Push("x").Push("1").Op(gen::kActionSetVariable).Push("y").Push("a b&c").Op(gen::kActionSetVariable);
    // Method 1 adds the current timeline's variables to the URL as a query. In 0xC0 the bit 0x40
    // says that the target is a sprite and 0x80 that the file holds variables rather than a movie;
    // the loading tests below use these bits singly.
    a.Push("http://example.org").Push("_level1").GetURL2(1);
    a.Push("page.txt").Push("_level2").GetURL2(1);
    a.Push("vars.txt").Push("/a").GetURL2(0xC0);
    a.Op(gen::kActionStop);
    rig.Load(MovieWithSprites(a.Finish()));
    // Must stop the test on a wrong count, because the lines below index the vector.
    ASSERT_EQ(rig.player.requests.size(), 3u);
    // The root's variables go along, the player's version first.
    EXPECT_EQ(rig.player.requests[0].url, "http://example.org/?%24version=WIN+4%2E1001&x=1&y=a+b%26c");
    // "_level1" arrives already parsed as the number 1. In the query "$" becomes %24, a space "+",
    // "." %2E and "&" %26. The first URL has no path, so a "/" goes in before the "?"; "page.txt"
    // gets the "?" directly.
    EXPECT_EQ(rig.player.requests[0].level, 1);
    EXPECT_EQ(rig.player.requests[1].url, "page.txt?%24version=WIN+4%2E1001&x=1&y=a+b%26c");
    EXPECT_EQ(rig.player.requests[1].level, 2);
    EXPECT_EQ(rig.player.requests[2].path, "/a");
    EXPECT_TRUE(rig.player.requests[2].variables);
}

// The frames shown step by step when the given frames carry actions.
TEST(Actions, FrameOrder) {
    using A = ActionAssembler;
    // shown lists the frames counted from 1, one after loading and then one per step. The first
    // number already includes what the actions of frame 1 did.
    struct Case {
        const char* name;
        int frame;  // 1-based frame whose actions these are
        std::function<void(A&)> build;
        std::string shown;
    };
    // GotoFrame's record counts from 0, so 3 shows frame 4; GotoFrame2 takes "3" from the stack
    // and shows frame 3. Next and previous frame also stop the movie: from frame 3 PrevFrame goes
    // to 2 and stays, giving "1 2 2 2". A label that doesn't exist leaves the movie playing.
    const std::vector<Case> cases = {
        {"goto frame", 1, [](A& a) { a.GotoFrame(3); }, "4 4 4 4"},
        {"goto label", 1, [](A& a) { a.GoToLabel("four"); }, "4 4 4 4"},
        {"goto missing label", 1, [](A& a) { a.GoToLabel("none"); }, "1 2 3 4"},
        {"next frame", 1, [](A& a) { a.Op(gen::kActionNextFrame); }, "2 2 2 2"},
        {"previous frame", 3, [](A& a) { a.Op(gen::kActionPrevFrame); }, "1 2 2 2"},
        {"previous at the first", 1, [](A& a) { a.Op(gen::kActionPrevFrame); }, "1 1 1 1"},
        {"goto frame2 and play", 1, [](A& a) { a.Push("3").GotoFrame2(true); }, "3 4 5 3"},  // the loop runs frame 1 again
        {"goto frame2 and stop", 1, [](A& a) { a.Push("four").GotoFrame2(false); }, "4 4 4 4"},
        {"stop on the last", 5, [](A& a) { a.Op(gen::kActionStop); }, "1 2 3 4 5 5 5"},
        {"play after stop", 2, [](A& a) { a.Op(gen::kActionStop).Op(gen::kActionPlay); }, "1 2 3 4"},
    };
    for (const Case& c : cases) {
        MovieWriter m;
        // Builds five frames with nothing to draw; only c.frame carries actions. The label goes in
        // before the ShowFrame that closes frame 4, so it names that frame.
        for (int f = 1; f <= 5; ++f) {
            if (f == 4) m.Tag(gen::kFrameLabel, gen::FrameLabelBody("four"));
            if (f == c.frame) {
                A a;
                c.build(a);
                m.Tag(gen::kDoAction, a.Finish());
            }
            m.ShowFrame();
        }
        Rig rig;
        rig.Load(m.Finish().bytes);
        std::string shown = std::to_string(rig.player.Root()->CurrentFrame() + 1);
        // The number of spaces is the number of steps to take: "1 2 3 4" has three, after the
        // frame seen right after loading.
        const int steps = static_cast<int>(std::count(c.shown.begin(), c.shown.end(), ' '));
        for (int i = 0; i < steps; ++i) {
            rig.Next();
            shown += " " + std::to_string(rig.player.Root()->CurrentFrame() + 1);
        }
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

TEST(Actions, DragFollowsAndFindsTheDropTarget) {
    MovieWriter m;
    gen::ShapeBuilder box;
    box.fills.push_back(gen::SolidFill(ColorWord(0, 0, 255)));
    // A filled box of 2000 twips, 100 pixels, a side. Both sprites use it, because finding a drop
    // target needs something drawn under the pointer.
    box.Fill0(1).Box(0, 0, 2000, 2000);
    m.Tag(gen::kDefineShape, gen::DefineShapeBody(1, {0, 2000, 0, 2000}, box));
    gen::TagStream holder;
    holder.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(1)));
    holder.ShowFrame();
    m.Tag(gen::kDefineSprite, gen::DefineSpriteBody(2, holder));
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(2).Name("target")));
    // Placed 200 pixels right and down, clear of "target", which covers pixels 0 to 100.
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(2, Place2().Id(2).Name("drag").At(Translate(4000, 4000))));
    ActionAssembler start;
    // StartDrag takes its values from the top: the target "drag", then 1 to lock the sprite's
    // origin to the pointer, then 0 for no bounding rectangle. The lock is why the sprite's x is
    // expected to equal the pointer's x.
    start.Push("0").Push("1").Push("drag").Op(gen::kActionStartDrag).Op(gen::kActionStop);
    m.Tag(gen::kDoAction, start.Finish());
    m.ShowFrame();
    ActionAssembler end;
    // Ends the drag and then reads property 14, the drop target, which must outlast the end of the
    // drag.
    end.Op(gen::kActionEndDrag).Push("r").Push("drag").Push("14").Op(gen::kActionGetProperty).Op(
        gen::kActionSetVariable);
    m.Tag(gen::kDoAction, end.Finish());
    m.ShowFrame();
    const Bytes movie = m.Finish().bytes;
    struct Case {
        Point at;
        double x;
        std::string dropTarget;
    };
    // At 60, 60 the pointer is over "target". At 300, 300 only the dragged sprite's own box is
    // under it, and that must not count as a drop target.
    for (const Case& c : {Case{{60, 60}, 60, "/target"}, Case{{300, 300}, 300, ""}}) {
        Rig rig;
        rig.Load(movie);
        ASSERT_NE(rig.player.DragTarget(), nullptr);
        // Points are in window pixels; the player turns them into twips to place the sprite.
        rig.player.UpdateDrag(c.at);
        rig.player.UpdateScreen();
        // The camera's 16.16 scale is a little under 1/20: within a pixel.
        EXPECT_NEAR(ToNumber(rig.player.GetProperty(rig.player.ResolveSprite(nullptr, "drag"), 0)), c.x, 1.0);
        // Runs the second frame's actions without moving the playhead there. The frame is counted
        // from 0, so 1 is the one with EndDrag.
        rig.player.CallFrame(rig.player.Root(), 1);
        EXPECT_EQ(rig.player.DragTarget(), nullptr);
        EXPECT_EQ(rig.Var("r"), c.dropTarget) << c.x;
    }
}

// ---- number formatting

// The layout of 15 significant digits of the exact decimal expansion:
// digits (no leading zeros) times 10^(exponent - digits + 1).
std::string Layout(std::string digits, int exponent, bool negative) {
    // Gives the text exactly 16 digits, padding with zeros or cutting. The 16th decides the
    // rounding, and digits after it can't change a round-half-up.
    digits.resize(16, '0');
    std::string d = digits.substr(0, 15);
    if (digits[15] >= '5') {
        // Carries over trailing nines: 1299...9 rounded up becomes 1300...0.
        int k = 14;
        while (k >= 0 && d[k] == '9') d[k--] = '0';
        // All 15 digits were nines and are now zeros, so the value is the next power of ten:
        // 999999999999999.9 becomes a 1 followed by zeros, with the exponent one higher.
        if (k < 0) {
            d = "1" + d.substr(0, 14);
            ++exponent;
        } else {
            ++d[k];
        }
    }
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    std::string out = negative ? "-" : "";
    // Exponents from -5 to 14 are written out, the others in e-form: 0.00001 stays plain and a
    // tenth of it is "1e-6".
    if (exponent < -5 || exponent >= 15) {
        out += d.substr(0, 1);
        if (d.size() > 1) out += "." + d.substr(1);
        return out + "e" + std::to_string(exponent);
    }
    // The digits come after the missing places: "12" with exponent -3 gives "0." + "00" + "12" =
    // 0.0012.
    if (exponent < 0) return out + "0." + std::string(-exponent - 1, '0') + d;
    // A whole number gets back the zeros stripped above: "12" with exponent 3 is 1200. Otherwise
    // the point goes after exponent + 1 digits, so "12345" with exponent 1 is 12.345.
    if (static_cast<int>(d.size()) <= exponent + 1) return out + d + std::string(exponent + 1 - d.size(), '0');
    return out + d.substr(0, exponent + 1) + "." + d.substr(exponent + 1);
}

TEST(ActionValues, FormattingAgainstPythonDecimals) {
    swftest::TempDir dir;
    // A fixed seed, so a failing value comes up again in the next run.
    std::mt19937_64 random(20261212);
    std::vector<double> values;
    std::ofstream list(dir.File("values.txt"));
    while (values.size() < 10000) {
        // Random bits taken as a double spread evenly over the exponents, which reaches very large
        // and very small numbers. Infinities, NaNs and zero are drawn again and don't count
        // towards the 10000.
        uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v) || v == 0) continue;
        // Every magnitude, and many near the layout's edges.
        int unused = 0;
        // Every second value keeps its sign and mantissa but gets a binary exponent from -60 to
        // 59. That range holds both places where the layout changes, near 1e-5 and 1e15.
        if (values.size() % 2) v = std::ldexp(std::frexp(v, &unused), static_cast<int>(random() % 120) - 60);
        values.push_back(v);
        char hex[64];
        // Hexadecimal form is exact, so python reads back the very same double; a decimal text
        // could already carry the rounding under test.
        std::snprintf(hex, sizeof hex, "%a", v);
        list << hex << "\n";
    }
    // The buffered lines must be on disk before python opens the file.
    list.close();
    // Prints sign, digits and the exponent of the first digit for each value. For 1.5 the decimal
    // is 15 times 10^-1, so the exponent is -1 + 2 - 1 = 0, the form Layout expects.
    const std::string script =
        "import sys\nfrom decimal import Decimal\n"
        "for line in open(sys.argv[1]):\n"
        "    t = Decimal(float.fromhex(line.strip())).as_tuple()\n"
        "    d = ''.join(map(str, t.digits)).lstrip('0')\n"
        "    print(t.sign, d, t.exponent + len(''.join(map(str, t.digits))) - 1)\n";
    // The temporary stream closes at the end of this statement, so the script is complete when the
    // process starts.
    std::ofstream(dir.File("exact.py")) << script;
    const auto r = swftest::RunProcess({"python3", dir.File("exact.py"), dir.File("values.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    size_t checked = 0;
    for (double v : values) {
        int sign = 0, exponent = 0;
        std::string digits;
        // The output has one line per value in the same order. A short or unreadable output stops
        // the test here instead of comparing values with the wrong lines.
        ASSERT_TRUE(in >> sign >> digits >> exponent);
        const std::string expected = Layout(digits, exponent, sign == 1);
        ASSERT_EQ(FormatNumber(v), expected) << digits << "e" << exponent;
        ++checked;
    }
    EXPECT_EQ(checked, values.size());
    // Fixed values the random ones can't promise: minus zero loses its sign, NaN and infinity
    // become "#ERROR#", and 123456789012345678 rounds at its 16th digit, a 6, from ...345 to
    // ...346.
    const std::vector<std::pair<double, std::string>> rows = {
        {0.1, "0.1"}, {1e20, "1e20"}, {1e-6, "1e-6"}, {0.00001, "0.00001"}, {0, "0"},
        {-0.0, "0"},  {123456789012345678.0, "1.23456789012346e17"}, {NAN, "#ERROR#"}, {INFINITY, "#ERROR#"}};
    for (const auto& [v, text] : rows) EXPECT_EQ(FormatNumber(v), text) << v;
}

TEST(ActionValues, ParsingAndForms) {
    struct Parse {
        const char* text;
        bool ok;
        double value;
    };
    // The whole text must be a number: a trailing space, a hex prefix, an exponent without digits
    // or a value too big for a double refuses it.
    for (const Parse& p : std::vector<Parse>{{"12", true, 12},     {"-1.5e2", true, -150}, {"+.5", true, 0.5},
                                             {"5.", true, 5},      {"1e", false, 0},       {"", false, 0},
                                             {"1 ", false, 0},     {"0x10", false, 0},     {"1e999", false, 0},
                                             {"-", false, 0},      {".", false, 0}}) {
        double v = -1;
        EXPECT_EQ(ParseNumber(p.text, v), p.ok) << p.text;
        // The value is compared only when parsing succeeded; on a refusal nothing is asked of v.
        if (p.ok) EXPECT_EQ(v, p.value) << p.text;
    }
    // A broken escape is dropped up to and including the first character that isn't a hex digit:
    // "%G1" leaves "1", "%4g!" leaves "!", and an escape cut off by the end of the text leaves
    // nothing.
    const std::vector<std::pair<std::string, std::string>> decoding = {
        {"%", ""}, {"a%4", "a"}, {"%G1", "1"}, {"+", " "}, {"%41%4g!", "A!"}, {"%7e%7E", "~~"}, {"a+b%21", "a b!"}};
    for (const auto& [in, out] : decoding) EXPECT_EQ(FormDecode(in), out) << in;
    EXPECT_EQ(FormEncode("a b/é"), "a+b%2F%C3%A9");
    // Splits first and decodes afterwards, so "%3D" can give the value "=". A pair with an empty
    // name is dropped and a name without "=" is kept, which leaves x, name, flag and y.
    const auto pairs = FormDecodePairs("x=1&=skip&name=a+b&flag&y=%3D");
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[1].second, "a b");
    EXPECT_EQ(pairs[2].first, "flag");
    EXPECT_EQ(pairs[3].second, "=");
    // Case is ignored, "_flash" works like "_level", and a path may follow the number. Anything
    // else gives -1: no digits, a number too high, or 4294967297, which is 2^32 + 1 and would turn
    // into level 1 if it wrapped in 32 bits.
    EXPECT_EQ(ParseLevelName("_LEVEL12"), 12);
    EXPECT_EQ(ParseLevelName("_flash3/a"), 3);
    EXPECT_EQ(ParseLevelName("_level16000"), -1);
    EXPECT_EQ(ParseLevelName("_level"), -1);
    EXPECT_EQ(ParseLevelName("_level4294967297"), -1);
}

// ---- movies that load movies

Bytes ChildMovie() {
    MovieWriter m;
    ActionAssembler a;
    // The variable is the sign that this movie's actions ran, read from whichever level or sprite
    // it was loaded into.
    a.Push("fromb").Push("1").Op(gen::kActionSetVariable);
    m.Tag(gen::kDoAction, a.Finish());
    m.ShowFrame();
    return m.Finish().bytes;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    // Built from a range rather than a C string, so zero bytes in the movie don't end it early.
    swftest::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

TEST(ActionUrls, MoviesLoadIntoLevelsAndSprites) {
    swftest::TempDir dir;
    WriteFile(dir.File("b.swf"), ChildMovie());
    swftest::WriteFileBytes(dir.File("vars.txt"), "x=1&name=a+b%21");
    ActionAssembler a;
    // The query isn't part of the file's name: b.swf is read, and q=5 becomes a variable of the
    // movie loaded into level 1.
    a.GetURL("b.swf?q=5", "_level1");
    a.GetURL("b.swf", "_level2");
    // With 0x40 the movie takes the place of the sprite at the path, which afterwards still
    // resolves but has the loaded movie's root as its character.
    a.Push("b.swf").Push("/a/b").GetURL2(0x40);
    a.Push("vars.txt").Push("/a").GetURL2(0xC0);
    a.GetURL("FSCommand:allowscale", "false");
    a.Op(gen::kActionStop);
    Rig rig;
    WriteFile(dir.File("a.swf"), MovieWithSprites(a.Finish()));
    // Opening a.swf from the folder is what lets its relative names find b.swf and vars.txt beside
    // it.
    ASSERT_TRUE(rig.player.GetURL(dir.File("a.swf")));
    rig.player.Start();
    rig.player.DoFrame();
    Timeline* level1 = rig.player.FindLevel(1);
    ASSERT_NE(level1, nullptr);
    EXPECT_EQ(rig.Var("fromb", level1), "1");
    EXPECT_EQ(rig.Var("q", level1), "5");
    ASSERT_NE(rig.player.FindLevel(2), nullptr);
    Timeline* intoSprite = rig.player.ResolveSprite(nullptr, "/a/b");
    ASSERT_NE(intoSprite, nullptr);
    EXPECT_EQ(intoSprite->Object()->character->type, kCharLoadedMovieRoot);
    EXPECT_EQ(rig.Var("fromb", intoSprite), "1");
    Timeline* a1 = rig.player.ResolveSprite(nullptr, "/a");
    EXPECT_EQ(rig.Var("name", a1), "a b!");
    // 3 is the mode that allowscale "false" selects; FSCommand URLs act on the player and load
    // nothing.
    EXPECT_EQ(rig.player.scaleMode, 3);
    EXPECT_EQ(rig.player.GetProperty(rig.player.ResolveSprite(nullptr, "_level1"), 11), "_level1");
    // An empty URL unloads level 2; the loaded levels step with the root.
    rig.player.GetURLRequest("", "_level2", "", 0);
    EXPECT_EQ(rig.player.FindLevel(2), nullptr);
    rig.Next();
    rig.Next();
    EXPECT_NE(rig.player.FindLevel(1), nullptr);
}

// Two movies that load each other into level 1: every frame ends, with
// one of them there (its first actions run with the next frame).
TEST(ActionUrls, MoviesLoadingEachOtherDoNotHang) {
    swftest::TempDir dir;
    // Makes a movie that notes its own name and then loads the other one into level 1, so each
    // load replaces the level with a movie that asks for the first again.
    auto loader = [](const char* other, const char* name) {
        MovieWriter m;
        ActionAssembler a;
        a.Push("me").Push(name).Op(gen::kActionSetVariable).GetURL(other, "_level1");
        m.Tag(gen::kDoAction, a.Finish());
        m.ShowFrame();
        return m.Finish().bytes;
    };
    WriteFile(dir.File("a.swf"), loader("b.swf", "a"));
    WriteFile(dir.File("b.swf"), loader("a.swf", "b"));
    Rig rig;
    ASSERT_TRUE(rig.player.GetURL(dir.File("a.swf")));
    rig.player.Start();
    rig.player.DoFrame();
    rig.Next();
    Timeline* level1 = rig.player.FindLevel(1);
    ASSERT_NE(level1, nullptr);
    EXPECT_TRUE(level1->HeaderRead());
    // The movie in level 1 has its header read while its actions still wait in the queue. That
    // delay to the next frame is what breaks the circle, and it does so without the abort used for
    // endless loops.
    EXPECT_GT(rig.player.Display().Actions().Size(), 0u);
    EXPECT_EQ(rig.Var("me"), "a");
    EXPECT_FALSE(rig.player.Aborted());
}

TEST(ActionUrls, LocalPathsResolveFromTheFirstMovie) {
    Rig rig;
    // The movie comes from memory and only borrows this path, so the folder needn't exist: the
    // test looks at names and reads no files.
    rig.player.LoadMovie(ChildMovie(), "/data/movies/a.swf");
    // An empty result means the URL isn't a local file. The query is cut off, and the scheme is
    // recognised in either case. LocalPath only works out the path; whether a movie may read it is
    // decided when it loads, as the next test checks.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"b.swf", "/data/movies/b.swf"},        {"sub/b.swf", "/data/movies/sub/b.swf"},
        {"../c.swf", "/data/c.swf"},            {"../../d.swf", "/d.swf"},
        {"file:///x/y.swf", "/x/y.swf"},        {"FILE:///x/y.swf", "/x/y.swf"},
        {"http://example.org/a.swf", ""},       {"/abs.swf", "/abs.swf"},
        {"b.swf?x=1", "/data/movies/b.swf"},
    };
    for (const auto& [url, path] : cases) EXPECT_EQ(rig.player.LocalPath(url), path) << url;
}

// What a movie's own requests may read: files in the first movie's folder
// and below it, however they are named; nothing outside it (by "..", by
// an absolute path or URL, through a link), and nothing that is not a
// file. A refusal is traced; a name with nothing there does nothing.
TEST(ActionUrls, MoviesReadOnlyFromTheirOwnFolder) {
    const swftest::MovieFolder folder(ChildMovie());
    const std::string home = folder.Home();
    enum Load { kVariables, kMovie };
    struct Case {
        std::string url;
        Load load;
        std::string reads;  // the variable (or "fromb" of a movie) that arrives; "" nothing
        bool refused;
    };
    // The place a name ends up at decides, not its spelling: "../movies/sub/below.txt" leaves the
    // folder and comes back, so it loads, while home + "/../secret.txt" starts with the folder's
    // own path and is still refused. Links are followed before the decision, so in-link.txt loads
    // and out-link.txt doesn't.
    const std::vector<Case> cases = {
        {"inside.txt", kVariables, "inside", false},
        {"sub/below.txt", kVariables, "below", false},
        {"./sub/../inside.txt", kVariables, "inside", false},
        {"../movies/sub/below.txt", kVariables, "below", false},
        {"in-link.txt", kVariables, "inside", false},
        {home + "/inside.txt", kVariables, "inside", false},
        {"file://" + home + "/sub/below.txt", kVariables, "below", false},
        {"b.swf", kMovie, "fromb", false},
        {"missing.txt", kVariables, "", false},
        {"../secret.txt", kVariables, "", true},
        {"sub/../../secret.txt", kVariables, "", true},
        {folder.Secret(), kVariables, "", true},
        {home + "/../secret.txt", kVariables, "", true},
        {"file://" + folder.Secret(), kVariables, "", true},
        {"FILE://" + folder.Secret(), kVariables, "", true},
        {"out-link.txt", kVariables, "", true},
        {"up/secret.txt", kVariables, "", true},
        {"../other.swf", kMovie, "", true},
        {"pipe", kVariables, "", true},
        {"folder", kVariables, "", true},
        {".", kVariables, "", true},
        {"/dev/zero", kVariables, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Rig rig;
        std::vector<std::string> traces;
        rig.host.onTrace = [&traces](const std::string& text) { traces.push_back(text); };
        std::vector<std::string> notes;
        rig.host.onNote = [&notes](const std::string& text) { notes.push_back(text); };
        ActionAssembler a;
        // Flag 0x80 reads the file as variables into level 0, the requesting movie itself; 0x00
        // loads it as a movie into level 1.
        a.Push(c.url).Push(c.load == kMovie ? "_level1" : "_level0").GetURL2(c.load == kMovie ? 0x00 : 0x80);
        a.Op(gen::kActionStop);
        // Written into the home folder again for each case, since the requesting movie's own place
        // is what sets the limit.
        WriteFile(folder.Home("a.swf"), MovieWithSprites(a.Finish()));
        ASSERT_TRUE(rig.player.GetURL(folder.Home("a.swf")));
        rig.player.Start();
        rig.player.DoFrame();
        if (c.load == kMovie) {
            Timeline* level1 = rig.player.FindLevel(1);
            // The level may exist although no movie arrived, so the header must have been read as
            // well.
            const bool loaded = level1 && level1->HeaderRead();
            EXPECT_EQ(loaded, !c.reads.empty());
            if (loaded) EXPECT_EQ(rig.Var("fromb", level1), "1");
        } else if (!c.reads.empty()) {
            EXPECT_EQ(rig.Var(c.reads), "yes");
        }
        // Checked for the allowed rows too: no case may bring in the variable from the file
        // outside.
        EXPECT_EQ(rig.Var("secret"), "<none>");
        // A refusal is the player's note, never one of the movie's traces.
        EXPECT_TRUE(traces.empty()) << traces[0];
        if (c.refused) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].rfind("refused to load \"" + c.url + "\": ", 0), 0u) << notes[0];
        } else {
            EXPECT_TRUE(notes.empty()) << notes[0];
        }
    }
}

// The player names itself to the movie of every level, also after the
// level was loaded again; a movie may change its own copy.
TEST(Actions, EveryLevelReadsThePlayersVersion) {
    Rig rig;
    std::vector<std::string> traces;
    rig.host.onTrace = [&traces](const std::string& text) { traces.push_back(text); };
    ActionAssembler a;
    // Traces the version by its plain name and by the root's path before overwriting it, so the
    // traces show what the movie found on arrival and the variable shows its own change.
    a.Push("$version").Op(gen::kActionGetVariable).Op(gen::kActionTrace);
    a.Push("/:$version").Op(gen::kActionGetVariable).Op(gen::kActionTrace);
    a.Push("$version").Push("mine").Op(gen::kActionSetVariable).Op(gen::kActionStop);
    const Bytes movie = MovieWithSprites(a.Finish());
    rig.Load(movie);
    EXPECT_EQ(traces, (std::vector<std::string>{"WIN 4.1001", "WIN 4.1001"}));
    EXPECT_EQ(rig.Var("$version"), "mine");
    // GetLevel makes the level when it isn't there, unlike FindLevel, which only looks it up. The
    // new level must have the version before any movie is loaded into it.
    Timeline* level = rig.player.GetLevel(3, false);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(rig.Var("$version", level), "WIN 4.1001");
    // Loaded again: the movie reads the player's version, not its own.
    traces.clear();
    rig.Load(movie);
    EXPECT_EQ(traces, (std::vector<std::string>{"WIN 4.1001", "WIN 4.1001"}));
    // A level made again (the reload unloaded it) and then loaded again.
    level = rig.player.GetLevel(3, false);
    ASSERT_NE(level, nullptr);
    // The next GetLevel starts the level over, so this change must be gone and the player's own
    // value back.
    level->SetVariable("$version", "changed", false);
    EXPECT_EQ(rig.Var("$version", rig.player.GetLevel(3, false)), "WIN 4.1001");
}

// ---- commands and FSCommands

TEST(PlayerCommands, FsCommandsAndRandom) {
    swftest::TempDir dir;
    Rig rig;
    rig.Load(MovieWithSprites(SetR([](ActionAssembler& a) { a.Push("1"); })));
    // Set by hand so that the hiding done by quit further down can be seen.
    rig.host.visible = true;
    rig.player.GetURLRequest("FSCommand:fullscreen", "0", "", 0);
    rig.player.GetURLRequest("fscommand:FullScreen", "Yes", "", 0);
    rig.player.GetURLRequest("FSCommand:fullscreen", "2", "", 0);
    // The URL's prefix and the command's name ignore case. "Yes" and the nonzero number 2 both
    // count as true.
    EXPECT_EQ(rig.host.showCommands, (std::vector<int>{kShowRestore, kShowMaximized, kShowMaximized}));
    rig.player.GetURLRequest("FSCommand:allowscale", "0", "", 0);
    EXPECT_EQ(rig.player.scaleMode, 3);
    rig.player.GetURLRequest("FSCommand:allowscale", "true", "", 0);
    EXPECT_EQ(rig.player.scaleMode, 0);
    const std::string file = dir.File("made");
    // The exec command must start no program: had it run, touch would have made the file that stat
    // then looks for.
    rig.player.GetURLRequest("FSCommand:exec", "touch " + file, "", 0);
    struct stat st {};
    EXPECT_NE(::stat(file.c_str(), &st), 0);
    // The movie stopped itself, so it is set playing again; otherwise Playing() would be false
    // before quit had done anything.
    rig.player.Root()->Play(false);
    EXPECT_FALSE(rig.host.destroyed);
    rig.player.GetURLRequest("FSCommand:quit", "", "", 0);
    EXPECT_TRUE(rig.host.destroyed);
    EXPECT_FALSE(rig.host.visible);
    EXPECT_FALSE(rig.player.Playing());
    // A range of zero or less gives 0 but still moves the generator on, so the numbers that follow
    // don't depend on whether the range was valid.
    for (int n : {0, -5}) {
        const uint32_t before = SPlayer::RandomState();
        EXPECT_EQ(SPlayer::RandomInt(n), 0);
        EXPECT_NE(SPlayer::RandomState(), before);
    }
    for (int i = 0; i < 100; ++i) {
        const int v = SPlayer::RandomInt(7);
        EXPECT_TRUE(v >= 0 && v < 7);
    }
}

TEST(PlayerCommands, MenuStateAndZoom) {
    Rig rig;
    // Packs the menu's state words into one string, a digit per word, so that a whole state
    // compares at once. It relies on the values being single digits.
    auto words = [&] {
        const MenuState m = rig.player.GetMenuState();
        std::string s;
        for (int w : m.w) s += char('0' + w);
        return s;
    };
    EXPECT_EQ(words(), "00000000000100");  // nothing loaded
    EXPECT_EQ(rig.player.GetPopupMenuKind(), 2);
    // One frame only: the popup menu kind is 4 here, where the two-frame movie below gives 3 and
    // an empty player 2.
    MovieWriter single;
    single.ShowFrame();
    rig.Load(single.Finish().bytes);
    EXPECT_EQ(words().substr(0, 5), "11100");
    EXPECT_EQ(rig.player.GetPopupMenuKind(), 4);
    // An 11000 x 8000 twip movie in 550 x 400: zooming in twice shows the
    // central quarter of each side.
    rig.Load(MovieWithSprites(SetR([](ActionAssembler& a) { a.Push("1"); })));
    rig.player.Root()->Play(false);
    EXPECT_EQ(rig.player.GetPopupMenuKind(), 3);
    rig.player.ZoomIn();
    rig.player.ZoomIn();
    // The order is left, right, top, bottom. A quarter of 11000 is 2750 and of 8000 is 2000, set
    // around the centre 5500, 4000: 4125 to 6875 and 3000 to 5000.
    EXPECT_EQ(rig.player.ZoomRectangle(), (Rect{4125, 6875, 3000, 5000}));
    EXPECT_EQ(rig.player.GetCursorType(), 1);
    const std::string zoomed = words();
    EXPECT_EQ(zoomed[3], '1');
    EXPECT_EQ(zoomed[10], '0');
    EXPECT_EQ(zoomed[13], '1');
    // As many steps out as in lead back to the empty rectangle, which stands for the whole movie.
    rig.player.ZoomOut();
    rig.player.ZoomOut();
    EXPECT_TRUE(RectIsEmpty(rig.player.ZoomRectangle()));
    // Actual size uses the same scale mode, 3, as allowscale "false"; ClearZoom puts it back to 0
    // along with the view.
    rig.player.ToggleActualSize();
    EXPECT_EQ(rig.player.scaleMode, 3);
    EXPECT_EQ(words()[9], '1');
    rig.player.ClearZoom();
    EXPECT_EQ(rig.player.scaleMode, 0);
    // The movie was set playing above, so the toggle stops it. The steps forward and back then
    // move it by exactly one frame.
    rig.player.TogglePlay();
    EXPECT_FALSE(rig.player.Playing());
    rig.player.StepForward();
    EXPECT_EQ(rig.player.Root()->CurrentFrame(), 1);
    rig.player.StepBack();
    EXPECT_EQ(rig.player.Root()->CurrentFrame(), 0);
    rig.player.ToggleLoop();
    EXPECT_FALSE(rig.player.Root()->Looping());
    rig.player.ToggleQuality();
    EXPECT_FALSE(rig.player.highQuality);
}

}  // namespace
}  // namespace swf
