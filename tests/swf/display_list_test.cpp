// The display list: dirty rectangles, the camera, the action queue, replay,
// clip layers, and painting only what changed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/services.h"
#include "support/swf/test_movies.h"
#include "swf/display_list.h"
#include "swf/headless_host.h"
#include "swf/native_player.h"

namespace swf {
namespace {

Rect R(int x0, int x1, int y0, int y1) { return {x0, x1, y0, y1}; }

int64_t TotalArea(const std::vector<Rect>& rects) {
    int64_t a = 0;
    for (const Rect& r : rects) a += RectArea(r);
    return a;
}

TEST(DirtyArea, AdditionsMergeSplitAndClip) {
    DirtyArea d;
    d.SetWindow(R(0, 400, 0, 300));
    // Far-apart rectangles stay apart.
    EXPECT_EQ(d.Add(R(0, 10, 0, 10)), 1);
    EXPECT_EQ(d.Add(R(200, 210, 0, 10)), 2);
    EXPECT_EQ(d.Add(R(0, 10, 200, 210)), 3);
    // A fourth merges into the nearest; never more than three.
    for (int i = 0; i < 20; ++i) EXPECT_LE(d.Add(R(20 * i, 20 * i + 5, 100 + i, 105 + i)), DirtyArea::kMaxDirty);
    d.Clear();
    // Overlapping ones merge.
    d.Add(R(0, 50, 0, 50));
    EXPECT_EQ(d.Add(R(40, 90, 40, 90)), 1);
    EXPECT_EQ(d[0], R(0, 90, 0, 90));
    d.Clear();
    // Outside the window: nothing.
    EXPECT_EQ(d.Add(R(500, 600, 0, 10)), 0);
    EXPECT_EQ(d.Count(), 0);
    // Partly outside: clipped.
    d.Add(R(390, 450, -20, 10));
    EXPECT_EQ(d[0], R(390, 400, 0, 10));
}

TEST(DirtyArea, OverlappingPairPaintsAsDisjointRectangles) {
    DirtyArea d;
    d.SetWindow(R(0, 400, 0, 300));
    // Touching-free, but overlapping once the third forces a merge.
    d.Add(R(0, 100, 0, 100));
    d.Add(R(150, 250, 150, 250));
    d.Add(R(300, 390, 0, 50));
    d.Add(R(90, 160, 90, 160));  // overlaps the first two
    const std::vector<Rect> parts = d.Disjoint();
    for (size_t i = 0; i < parts.size(); ++i) {
        for (size_t j = i + 1; j < parts.size(); ++j) EXPECT_FALSE(RectOverlapStrict(parts[i], parts[j]));
    }
    // The parts cover the union exactly: every rectangle's pixels once.
    int64_t covered = 0;
    for (int y = 0; y < 300; y += 5) {
        for (int x = 0; x < 400; x += 5) {
            bool inAny = false;
            int inParts = 0;
            for (int i = 0; i < d.Count(); ++i) inAny |= RectContains(d[i], {x, y}) && x < d[i].xmax && y < d[i].ymax;
            for (const Rect& p : parts) inParts += (x >= p.xmin && x < p.xmax && y >= p.ymin && y < p.ymax) ? 1 : 0;
            EXPECT_EQ(inParts, inAny ? 1 : 0) << x << "," << y;
            covered += inParts;
        }
    }
    EXPECT_GT(covered, 0);
    EXPECT_GT(TotalArea(parts), 0);
}

TEST(Camera, NoScaleMapsTwentyTwipsToAPixelAboutTheCentre) {
    DisplayList list;
    list.SetCamera(R(0, 2000, 0, 1000), 300, 200, 3);
    const Matrix& m = list.Camera();
    // The frame's centre (1000, 500) lands on the window's centre.
    EXPECT_EQ(TransformPoint(m, {1000, 500}), (Point{150, 100}));
    EXPECT_EQ(TransformPoint(m, {1020, 520}), (Point{151, 101}));
    // Show all: the whole frame fits, centred.
    list.SetCamera(R(0, 2000, 0, 1000), 400, 400, 0);
    for (const auto& [twips, pixels] : {std::pair{Point{0, 0}, Point{0, 100}}, {Point{2000, 1000}, Point{400, 300}}}) {
        const Point p = TransformPoint(list.Camera(), twips);
        EXPECT_NEAR(p.x, pixels.x, 1);
        EXPECT_NEAR(p.y, pixels.y, 1);
    }
    // A frame under 16 units wide still gives a finite camera.
    list.SetCamera(R(0, 3, 0, 0), 100, 100, 0);
    const Point p = TransformPoint(list.Camera(), {8, 8});
    EXPECT_EQ(p, (Point{50, 50}));
}

TEST(ActionQueue, GrowsByDoublingAndDropsAtTheLimit) {
    ActionQueue q;
    for (int i = 0; i < 33; ++i) EXPECT_TRUE(q.Push({static_cast<uint32_t>(i), 0}, nullptr));
    EXPECT_EQ(q.Capacity(), 64u);
    ActionQueue::Entry e;
    ASSERT_TRUE(q.Pop(e));
    EXPECT_EQ(e.data.offset, 0u);  // first in, first out
    while (q.Size() < ActionQueue::kMaxSlots) ASSERT_TRUE(q.Push({1, 0}, nullptr));
    EXPECT_FALSE(q.Push({2, 0}, nullptr));
    EXPECT_EQ(q.Size(), ActionQueue::kMaxSlots);
    EXPECT_EQ(q.Capacity(), ActionQueue::kMaxSlots);
}

// A headless player on a manual clock over one catalogue movie.
struct PlayerFixture {
    explicit PlayerFixture(const std::string& name, int w = -1, int h = -1)
        : services(nullptr, &clock), host(w > 0 ? w : 1, h > 0 ? h : 1), player(host) {
        Screen().Reset();
        const gen::Movie movie = gen::MakeTestMovie(name);
        player.LoadMovie(movie.bytes, name);
        if (w < 0) {
            const Rect& r = player.Root()->FrameRect();
            host.Resize((r.xmax - r.xmin) / 20, (r.ymax - r.ymin) / 20);
        }
        player.Start();
    }
    // Shows the next frame (the first on the first call).
    void Step() {
        if (player.StepCount() > 0) clock.Advance(static_cast<uint64_t>(player.Root()->FramePeriod()));
        player.OnTimer(kFrameTimerId);
    }
    ManualClock clock;
    ServiceScope services;
    HeadlessHost host;
    CNativePlayer player;
};

TEST(DisplayList, FirstUnnamedSpriteIsInstance1) {
    PlayerFixture f("looping_sprite");
    f.Step();
    DisplayObject* levelRoot = f.player.Root()->Object();
    ASSERT_NE(levelRoot, nullptr);
    DisplayObject* sprite = f.player.Display().ChildAt(levelRoot, 1);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->name, "instance1");
}

TEST(DisplayList, ReplayKeepsPlayingSpriteAndScriptDepths) {
    PlayerFixture f("looping_sprite");
    f.Step();
    f.Step();
    DisplayList& list = f.player.Display();
    DisplayObject* levelRoot = f.player.Root()->Object();
    DisplayObject* sprite = list.ChildAt(levelRoot, 1);
    DisplayObject* shape = list.ChildAt(levelRoot, 2);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(shape, nullptr);
    // An object placed by a script above the timeline's depths.
    PlaceInfo info;
    info.flags = kPlaceCharacter;
    info.character = shape->character;
    info.depth = kScriptDepthBase;
    info.scriptPlaced = true;
    DisplayObject* scripted = list.PlaceObject(levelRoot, info);
    const int spriteFrame = sprite->timeline->CurrentFrame();
    // Back to frame 1: a replay.
    f.player.Root()->SeekFrame(0, true);
    EXPECT_EQ(list.ChildAt(levelRoot, 1), sprite);  // the sprite kept, still where it was
    EXPECT_EQ(sprite->timeline->CurrentFrame(), spriteFrame);
    EXPECT_EQ(list.ChildAt(levelRoot, kScriptDepthBase), scripted);
    // The shape had moved in frame 2: the replay put a new one in its place.
    DisplayObject* replaced = list.ChildAt(levelRoot, 2);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->matrix.tx, 200);
}

uint32_t At(const PlayerFixture& f, int x, int y) { return f.host.image.Pixel(x, y) & 0xFFFFFF; }

TEST(DisplayList, ClipLayerClipsSiblingsUpToItsClipDepth) {
    PlayerFixture f("clip_layers");
    f.Step();
    // The clip's own square (25..75 px) is never painted.
    EXPECT_EQ(At(f, 50, 50), 0xFFFFFFu);
    // Depth 2 at 10..40 px: only its part inside the clip shows.
    EXPECT_EQ(At(f, 12, 12), 0xFFFFFFu);
    EXPECT_EQ(At(f, 35, 35), 0x0078FFu);
    // Depth 5 at 60..90 px: clipped at 75.
    EXPECT_EQ(At(f, 70, 70), 0x0078FFu);
    EXPECT_EQ(At(f, 85, 85), 0xFFFFFFu);
    // Depth 6 at 65..95 px across, 10..40 down: outside the clip, drawn whole.
    EXPECT_EQ(At(f, 90, 20), 0x0078FFu);
}

TEST(DisplayList, InvisibleSpriteDrawsNoChildren) {
    PlayerFixture f("looping_sprite");
    f.Step();
    EXPECT_EQ(At(f, 12, 12), 0x009600u);
    DisplayObject* sprite = f.player.Display().ChildAt(f.player.Root()->Object(), 1);
    ASSERT_NE(sprite, nullptr);
    sprite->visible = false;
    f.player.Repaint();
    EXPECT_EQ(At(f, 12, 12), 0xFFFFFFu);
}

// Painting only the dirty area gives the same picture as a full repaint.
TEST(DisplayList, DirtyAreaPaintEqualsFullRepaint) {
    for (const char* name : {"moving_square", "looping_sprite", "frames", "morph"}) {
        for (bool high : {true, false}) {
            PlayerFixture f(name);
            f.player.highQuality = high;
            for (int i = 0; i < 7; ++i) {
                f.Step();
                const std::vector<uint8_t> partial = f.host.image.bytes;
                f.player.Repaint();
                ASSERT_EQ(partial, f.host.image.bytes) << name << " step " << i << " high " << high;
            }
        }
    }
}

TEST(DisplayList, MovingSquareRepaintsLittle) {
    PlayerFixture f("moving_square");
    f.Step();
    f.host.invalidated.clear();
    f.Step();
    int64_t area = 0;
    for (const Rect& r : f.host.invalidated) area += RectArea(r);
    EXPECT_GT(area, 0);
    EXPECT_LT(area, 100 * 75 / 4);
}

TEST(DisplayList, AllocatorsDoNotGrowOverLoops) {
    PlayerFixture f("looping_sprite");
    std::vector<int> used;
    for (int i = 0; i < 1000; ++i) {
        f.Step();
        if (i % 3 == 0 && i >= 12) used.push_back(f.player.Display().EdgeAllocator().UsedCount() +
                                                   f.player.Display().FillAllocator().UsedCount() * 1000);
    }
    ASSERT_GT(used.size(), 4u);
    for (size_t i = 4; i < used.size(); ++i) ASSERT_EQ(used[i], used[i - 4]) << i;
    EXPECT_EQ(f.player.Display().ObjectCount(), 4);  // level root, sprite, its square, the shape
}

}  // namespace
}  // namespace swf

namespace swf {
namespace {

// A button shows the records of its state as children at the record depth
// plus its own; DefineButton takes its colour transforms in order from its
// DefineButtonCxform tag, DefineButton2 from each record.
TEST(DisplayListButtons, StatesShowTheirRecords) {
    DisplayList list;
    Timeline t(&list);
    const gen::Movie movie = gen::MakeTestMovie("buttons");
    t.AddData(movie.bytes.data(), movie.bytes.size());
    ASSERT_EQ(t.SeekFrame(0, false), kTagDone);
    DisplayObject* plain = list.ChildAt(t.Object(), 1);
    DisplayObject* two = list.ChildAt(t.Object(), 2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(two, nullptr);
    auto shown = [&](DisplayObject* button) {
        std::string out;
        for (DisplayObject* c = button->firstChild; c; c = c->next) {
            out += std::to_string(c->depth) + ":" + std::to_string(c->character->id) + "@" +
                   std::to_string(c->matrix.tx) + "/" + std::to_string(c->cxform.greenMul) + "/" +
                   std::to_string(c->cxform.alphaMul) + " ";
        }
        return out;
    };
    struct Case {
        uint8_t state;
        std::string plain, two;
    };
    const std::vector<Case> cases = {
        {1, "2:1@0/128/256 ", "3:1@0/256/256 "},
        {2, "2:2@0/256/256 ", "3:2@0/256/128 "},
        {3, "3:2@20/256/256 ", "4:2@20/256/256 "},
        {4, "2:2@0/256/256 ", "3:2@0/256/128 "},
        {0, "", ""},
        {1, "2:1@0/128/256 ", "3:1@0/256/256 "},
    };
    EXPECT_EQ(plain->buttonState, 1);
    for (const Case& c : cases) {
        list.UpdateButtonState(plain, c.state);
        list.UpdateButtonState(two, c.state);
        EXPECT_EQ(plain->buttonState, c.state);
        EXPECT_EQ(shown(plain), c.plain) << int(c.state);
        EXPECT_EQ(shown(two), c.two) << int(c.state);
    }
}

}  // namespace
}  // namespace swf
