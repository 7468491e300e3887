// Movie input: the button under the mouse and its transitions and actions,
// panning a zoomed view, dragging, the cursor, and what the player's
// window and menu are told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/services.h"
#include "player_rig.h"
#include "process_runner.h"
#include "support/swf/action_assembler.h"
#include "support/swf/swf_writer.h"
#include "swf/headless_host.h"
#include "swf/native_player.h"

namespace swf {
namespace {

using gen::ActionAssembler;
using gen::Bytes;
using gen::MovieWriter;
using gen::Place2;

// The offsets are twips, 20 to a pixel at normal size.
Matrix Translate(int32_t x, int32_t y) { return Matrix{kFixedOne, 0, 0, kFixedOne, x, y}; }

using Rig = PlayerRig<CNativePlayer>;

// Appends a word to the variable "log" (words separated by ",").
Bytes LogActions(const std::string& word) {
    ActionAssembler a;
    // The name is pushed twice: GetVariable uses up the upper copy and the lower one waits under
    // the joined text as the name for SetVariable. An unset variable joins as empty text.
    a.Push("log").Push("log").Op(gen::kActionGetVariable).Push(word + ",").Op(gen::kActionStringAdd);
    a.Op(gen::kActionSetVariable);
    return a.Finish();
}

Bytes BoxShape(uint16_t id, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
    gen::ShapeBuilder s;
    s.fills.push_back(gen::SolidFill(colour));
    s.Fill1(1).Box(x0, y0, x1, y1);
    // Rect wants both x values before the y values, unlike the corner order of the parameters.
    return gen::DefineShapeBody(id, Rect{x0, x1, y0, y1}, s);
}

// Shapes 1 (up, and the hit area) to 3 (down) over twips 2000 to 4000 of
// each side: pixels 100 to 200.
void AddButtonShapes(MovieWriter& m) {
    // Red, green and blue let a test tell the up, over and down states apart from a single pixel.
    m.Tag(gen::kDefineShape, BoxShape(1, 2000, 2000, 4000, 4000, ColorWord(255, 0, 0)));
    m.Tag(gen::kDefineShape, BoxShape(2, 2000, 2000, 4000, 4000, ColorWord(0, 255, 0)));
    m.Tag(gen::kDefineShape, BoxShape(3, 2000, 2000, 4000, 4000, ColorWord(0, 0, 255)));
}

// Each record holds a state mask, a character id, a depth, a matrix and a colour transform. The
// masks are 0x01 up, 0x02 over, 0x04 down and 0x08 hit area. Shape 1 appears twice, the second
// time only as the area that feels the mouse.
std::vector<gen::ButtonRecord> ButtonRecords(const Matrix& at = Translate(0, 0)) {
    return {{0x01, 1, 1, at, {}}, {0x02, 2, 1, at, {}}, {0x04, 3, 1, at, {}}, {0x08, 1, 2, at, {}}};
}

// A DefineButton2 whose every transition t logs "t".
Bytes LoggingButton(uint16_t id, bool menu, const Matrix& at = Translate(0, 0)) {
    std::vector<std::pair<uint16_t, Bytes>> conditions;
    // Bit t of the condition word selects one transition, so the log reads as a trace: 0 enter, 1
    // leave, 2 press, 3 release inside, 4 drag out, 5 drag back in, 6 release outside, and 7 and 8
    // enter and leave with the button held down.
    for (int t = 0; t <= 8; ++t) conditions.emplace_back(static_cast<uint16_t>(1u << t), LogActions(std::to_string(t)));
    return gen::DefineButton2Body(id, menu, ButtonRecords(at), conditions);
}

Bytes ButtonMovie(bool menu) {
    MovieWriter m;
    AddButtonShapes(m);
    m.Tag(gen::kDefineButton2, LoggingButton(10, menu));
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(10)));
    // The frame's actions empty the log and stop the movie. Without the stop the single frame
    // would run again and wipe out what the transitions had logged.
    ActionAssembler stop;
    stop.Push("log").Push("").Op(gen::kActionSetVariable).Op(gen::kActionStop);
    m.Tag(gen::kDoAction, stop.Finish());
    m.ShowFrame();
    return m.Finish().bytes;
}

struct MouseStep {
    char kind;  // m move (up), d move (down), p press, r release, l leave
    // Window pixels, not twips. The leave step ignores them.
    int x, y;
};

// Plays the steps in order and returns the whole log, including what earlier calls on the same rig
// added. Button state carries over between calls too, so a press and its release may be split over
// two calls.
std::string RunMouse(Rig& rig, const std::vector<MouseStep>& steps) {
    for (const MouseStep& s : steps) {
        switch (s.kind) {
            case 'm': rig.player.MouseMove(s.x, s.y, false); break;
            case 'd': rig.player.MouseMove(s.x, s.y, true); break;
            case 'p': rig.player.MouseDown(s.x, s.y); break;
            case 'r': rig.player.MouseUp(s.x, s.y); break;
            case 'l': rig.player.MouseLeave(true); break;
        }
    }
    return rig.Var("log");
}

TEST(ButtonInput, TransitionsFollowTheMouse) {
    struct Case {
        const char* name;
        bool menu;
        std::vector<MouseStep> steps;
        const char* log;
    };
    // An ordinary button ignores a mouse that arrives already pressed, so that case logs just the
    // entry seen on release, while a menu button reports 7 and 8 at once. Pixel 200 is twip 4000,
    // exactly on the border of the hit area, which counts as inside.
    const std::vector<Case> cases = {
        {"press and release inside", false, {{'m', 150, 150}, {'p', 150, 150}, {'r', 150, 150}}, "0,2,3,"},
        {"release outside", false,
         {{'m', 150, 150}, {'p', 150, 150}, {'d', 300, 300}, {'r', 300, 300}}, "0,2,4,6,"},
        {"back inside while down", false,
         {{'m', 150, 150}, {'p', 150, 150}, {'d', 300, 300}, {'d', 150, 150}, {'r', 150, 150}}, "0,2,4,5,3,"},
        {"over and out", false, {{'m', 150, 150}, {'m', 300, 150}}, "0,1,"},
        {"pressed outside, moved in", false, {{'p', 300, 300}, {'d', 150, 150}, {'r', 150, 150}}, "0,"},
        {"menu entered while down", true, {{'p', 300, 300}, {'d', 150, 150}, {'d', 300, 300}}, "7,8,"},
        {"mouse leaves the window", false, {{'m', 150, 150}, {'l', 0, 0}}, "0,1,"},
        {"edge pixel of the hit area", false, {{'m', 200, 200}}, "0,"},
    };
    for (const Case& c : cases) {
        // A new player for each case, so neither the log nor the button's state leaks into the
        // next.
        Rig rig;
        rig.Load(ButtonMovie(c.menu));
        EXPECT_EQ(RunMouse(rig, c.steps), c.log) << c.name;
    }
}

TEST(ButtonInput, StatesShowTheirRecordsAndTheCursor) {
    Rig rig;
    rig.Load(ButtonMovie(false));
    // The button was placed at depth 1 of the root.
    DisplayObject* button = rig.player.Display().ChildAt(rig.player.Root()->Object(), 1);
    ASSERT_NE(button, nullptr);
    // The id of the character the button shows as its first child, or 0 when it shows nothing. Ids
    // 1, 2 and 3 are the up, over and down shapes.
    auto shown = [&] { return button->firstChild ? button->firstChild->character->id : 0; };
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(rig.host.image.Pixel(150, 150) & 0xFFFFFF, 0xFF0000u);
    rig.player.MouseMove(150, 150, false);
    EXPECT_EQ(shown(), 2);
    // The host has to be told of the change, and the player must report the same type: 2 over the
    // button and 0 away from it.
    EXPECT_EQ(rig.host.cursor, 2);
    EXPECT_EQ(rig.player.GetCursorType(), 2);
    EXPECT_EQ(rig.host.image.Pixel(150, 150) & 0xFFFFFF, 0x00FF00u);
    rig.player.MouseDown(150, 150);
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(rig.host.image.Pixel(150, 150) & 0xFFFFFF, 0x0000FFu);
    // The mouse is still held here, so the button stays tracked although the pointer has left it.
    // Only the release lets it fall back to the up state.
    rig.player.MouseMove(400, 300, true);
    EXPECT_EQ(shown(), 2);  // out-down shows the over state
    rig.player.MouseUp(400, 300);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(rig.host.cursor, 0);
    // A frame that places the button again keeps its state.
    rig.player.MouseMove(150, 150, false);
    rig.player.Root()->GotoFrame(0);
    // The child is looked up again after the jump, so the check holds whether the object was kept
    // or replaced: the tracked button must be the one now on the display list.
    EXPECT_EQ(rig.player.Display().TrackedButton(), rig.player.Display().ChildAt(rig.player.Root()->Object(), 1));
}

TEST(ButtonInput, DefineButtonRunsItsActionsOnRelease) {
    MovieWriter m;
    AddButtonShapes(m);
    std::vector<gen::ButtonRecord> records = ButtonRecords();
    for (auto& r : records) r.cxform = CxIdentity();
    m.Tag(gen::kDefineButton, gen::DefineButtonBody(10, records, LogActions("clicked")));
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(10)));
    m.ShowFrame();
    Rig rig;
    rig.Load(m.Finish().bytes);
    // This movie has no stop action of its own, so the root is stopped from outside to keep the
    // frame still.
    rig.player.Root()->Stop();
    EXPECT_EQ(RunMouse(rig, {{'m', 150, 150}, {'p', 150, 150}}), "<none>");
    // Only the release is sent. The press from the call before still counts.
    EXPECT_EQ(RunMouse(rig, {{'r', 150, 150}}), "clicked,");
    // Released outside: nothing more.
    EXPECT_EQ(RunMouse(rig, {{'p', 150, 150}, {'d', 400, 300}, {'r', 400, 300}}), "clicked,");
}

// A condition record whose offset points past the button's tag ends the
// walk there: the tag after it is never read as actions.
TEST(ButtonInput, ConditionOffsetsStayInsideTheTag) {
    MovieWriter m;
    AddButtonShapes(m);
    // Both records answer the same transition, so a correct walk over an undamaged body would log
    // "a,b,".
    Bytes body = gen::DefineButton2Body(10, false, ButtonRecords(), {{1u << 0, LogActions("a")}, {1u << 0, LogActions("b")}});
    // The first record's size word: make it reach far past the tag.
    const size_t first = 3 + (body[3] | body[4] << 8);
    // The low byte comes first, so the size word reads 0x7FF0, or 32752, far more than the body
    // holds.
    body[first] = 0xF0;
    body[first + 1] = 0x7F;
    m.Tag(gen::kDefineButton2, body);
    m.Tag(gen::kDoAction, LogActions("outside"));
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(10)));
    m.ShowFrame();
    Rig rig;
    rig.Load(m.Finish().bytes);
    rig.player.Root()->Stop();
    // The frame's own actions have already logged "outside" during loading, so the log is emptied
    // to leave only what the button adds.
    rig.player.Root()->SetVariable("log", "", false);
    EXPECT_EQ(RunMouse(rig, {{'m', 150, 150}}), "a,");
}

TEST(ButtonInput, ZoomedClickOnAButtonDoesNotPanButADragElsewhereDoes) {
    Rig rig;
    rig.Load(ButtonMovie(false));
    rig.player.ZoomIn();  // 5500 x 4000 twips centred: 10 twips a pixel
    const Rect zoomed = rig.player.ZoomRectangle();
    // Half the 11000-twip width is 5500, centred from 2750 to 8250. The width goes through the
    // view's scale, so one twip of rounding is allowed and the real width is kept for the checks
    // below.
    ASSERT_NEAR(zoomed.xmin, 2750, 1);
    ASSERT_EQ(zoomed.ymin, 2000);
    const int width = zoomed.xmax - zoomed.xmin;
    // The button (twips 2000 to 4000) now lies at pixels 0 to 125, 0 to 200.
    rig.player.MouseMove(50, 50, false);
    // A press that lands on a button belongs to the button, so the drag that follows must not
    // start a pan. Pixel 80, 80 still lies inside it, which makes the release a click.
    rig.player.MouseDown(50, 50);
    EXPECT_FALSE(rig.player.Panning());
    rig.player.MouseMove(80, 80, true);
    rig.player.MouseUp(80, 80);
    EXPECT_EQ(rig.player.ZoomRectangle(), zoomed);
    EXPECT_EQ(rig.Var("log"), "0,2,3,");
    // Elsewhere: the picture follows the mouse, 10 twips a pixel.
    rig.player.MouseDown(400, 300);
    EXPECT_TRUE(rig.player.Panning());
    rig.player.MouseMove(390, 280, true);
    // Moving the mouse 10 pixels left and 20 up shifts the view 100 twips right and 200 down, so
    // ymin goes from 2000 to 2200. The size of the view stays the same.
    EXPECT_EQ(rig.player.ZoomRectangle(), (Rect{zoomed.xmin + 100, zoomed.xmax + 100, 2200, 6200}));
    // Far beyond: the view stops at the movie's edge.
    rig.player.MouseMove(-5000, -5000, true);
    // The movie is 11000 by 8000 twips, and the view stops with its right and bottom sides on
    // those limits without shrinking.
    EXPECT_EQ(rig.player.ZoomRectangle(), (Rect{11000 - width, 11000, 4000, 8000}));
    rig.player.MouseUp(0, 0);
    EXPECT_FALSE(rig.player.Panning());
}

// A sprite dragged by StartDrag follows the mouse: with lock-centre its
// origin sits under the mouse, without it keeps its offset from where the
// mouse was, and a constraint keeps it in its rectangle.
TEST(ButtonInput, DraggedSpriteFollowsTheMouse) {
    struct Case {
        bool lock;
        bool constrain;
        Point mouse;
        Point origin;  // twips in the parent
    };
    // A mouse at 300, 200 is 6000, 4000 in twips. The constraint runs from 50 to 150 across and
    // from 100 to 300 down, so 300 is held at 150 (3000 twips), while 10, 10 is raised to 50, 100
    // (1000, 2000 twips).
    const std::vector<Case> cases = {
        {true, false, {300, 200}, {6000, 4000}},
        {true, true, {300, 200}, {3000, 4000}},  // x limited to 150 pixels
        {true, true, {10, 10}, {1000, 2000}},
        {false, false, {300, 200}, {6000 + 2000, 4000 + 2000}},  // the mouse was at 0, 0
    };
    for (const Case& c : cases) {
        MovieWriter m;
        m.Tag(gen::kDefineShape, BoxShape(1, -200, -200, 200, 200, ColorWord(0, 0, 0)));
        gen::TagStream inner;
        inner.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(1)));
        inner.ShowFrame();
        m.Tag(gen::kDefineSprite, gen::DefineSpriteBody(2, inner));
        m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(2).Name("s").At(Translate(2000, 2000))));
        ActionAssembler a;
        if (c.constrain) {
            // Pushed as left, top, right, bottom and then the flag saying that they are there.
            // Without a constraint only the flag goes on the stack, since leftover numbers would
            // not be used up.
            a.Push("50").Push("100").Push("150").Push("300").Push("1");
        } else {
            a.Push("0");
        }
        // The lock flag and the target path go on last, so StartDrag takes them off first.
        a.Push(c.lock ? "1" : "0").Push("/s").Op(gen::kActionStartDrag).Op(gen::kActionStop);
        m.Tag(gen::kDoAction, a.Finish());
        m.ShowFrame();
        Rig rig;
        rig.Load(m.Finish().bytes);
        Timeline* s = rig.player.ResolveSprite(nullptr, "/s");
        ASSERT_NE(s, nullptr);
        // The frame's action ran during loading, so the drag is active before the first mouse
        // move.
        ASSERT_EQ(rig.player.DragTarget(), s);
        rig.player.MouseMove(c.mouse.x, c.mouse.y, false);
        // Pixels map to twips through the camera's 16.16 scale: within a pixel.
        const DisplayObject* o = s->Object();
        // 20 twips are one pixel, the finest step the mouse can give here.
        EXPECT_NEAR(o->matrix.tx, c.origin.x, 20) << c.lock << c.constrain;
        EXPECT_NEAR(o->matrix.ty, c.origin.y, 20) << c.lock << c.constrain;
    }
}

// ---- the window and its menu

TEST(PlayerWindow, MenuItemsFollowTheCommands) {
    Rig rig;
    // Two frames, so that StepForward has somewhere to go and Rewind and Back have something to
    // undo.
    MovieWriter two;
    two.ShowFrame();
    two.ShowFrame();
    rig.Load(two.Finish().bytes);
    rig.player.Root()->Play(false);
    rig.player.ZoomIn();
    // The pair is enabled, then checked. It is read from the host's map on each call, so it shows
    // the state after the latest command, and at() throws for an item that was never set.
    auto item = [&](int id) { return rig.host.menu.at(id); };
    EXPECT_EQ(item(kMenuZoomIn), std::make_pair(true, false));
    EXPECT_EQ(item(kMenuZoomOut), std::make_pair(true, false));
    EXPECT_EQ(item(kMenuPlay), std::make_pair(true, true));
    EXPECT_EQ(item(kMenuLoop), std::make_pair(true, true));
    // Show All loses its check mark while the view is zoomed in.
    EXPECT_EQ(item(kMenuShowAll), std::make_pair(true, false));
    EXPECT_EQ(item(kMenuHighQuality), std::make_pair(true, true));
    rig.player.ClearZoom();
    rig.player.ToggleLoop();
    rig.player.ToggleQuality();
    EXPECT_EQ(item(kMenuZoomOut).first, false);
    EXPECT_EQ(item(kMenuLoop), std::make_pair(true, false));
    EXPECT_EQ(item(kMenuHighQuality), std::make_pair(true, false));
    // The movie was playing, so the toggle stops it: the item stays enabled and loses its check
    // mark.
    rig.player.TogglePlay();
    EXPECT_EQ(item(kMenuPlay), std::make_pair(true, false));
    EXPECT_EQ(item(kMenuRewind).first, false);  // still at frame 0
    rig.player.StepForward();
    EXPECT_EQ(item(kMenuRewind).first, true);
    EXPECT_EQ(item(kMenuBack).first, true);
    rig.player.ToggleActualSize();
    // Actual size and Show All exclude each other, so only one of them is checked.
    EXPECT_EQ(item(kMenuNoScale), std::make_pair(true, true));
    EXPECT_EQ(item(kMenuShowAll), std::make_pair(true, false));
}

TEST(PlayerWindow, BufferIsMadeOnDemandAndFreedForAFullRepaint) {
    Rig rig;
    MovieWriter m;
    // The movie holds just a background colour, so any painted pixel must be blue.
    m.Tag(gen::kSetBackgroundColor, gen::SetBackgroundColorBody(ColorWord(0, 0, 255)));
    m.ShowFrame();
    rig.Load(m.Finish().bytes);
    ASSERT_TRUE(rig.player.Buffer().HasBits());
    EXPECT_EQ(rig.host.image.Pixel(10, 10) & 0xFFFFFF, 0x0000FFu);
    rig.player.FreeBuffer();
    EXPECT_FALSE(rig.player.Buffer().HasBits());
    rig.host.image.Resize(550, 400);  // the window forgets its picture
    ASSERT_TRUE(rig.player.EnsureBuffer(true));
    // The last pixel of the window is tested, because a partial repaint could leave that corner
    // without the colour.
    EXPECT_EQ(rig.host.image.Pixel(549, 399) & 0xFFFFFF, 0x0000FFu);
    // A window without a size takes the movie frame's.
    rig.host.image.Resize(0, 0);
    rig.player.FreeBuffer();
    ASSERT_TRUE(rig.player.EnsureBuffer(false));
    // The movie frame of 11000 by 8000 twips gives 550 by 400 pixels.
    EXPECT_EQ(rig.player.Display().WindowWidth(), 550);
    EXPECT_EQ(rig.player.Display().WindowHeight(), 400);
    // Nothing loaded and no size: nothing to make.
    Rig empty;
    empty.host.image.Resize(0, 0);
    // With neither a window size nor a movie to take one from, the call has to answer false.
    EXPECT_FALSE(empty.player.EnsureBuffer(true));
}

// ---- loaded movies in sprites

Bytes ChildMovie() {
    MovieWriter m;
    ActionAssembler a;
    // Adds 1 to count on each run. An unset count adds as 0, so the value tells how often the
    // first frame's actions have run on that timeline.
    a.Push("count").Push("count").Op(gen::kActionGetVariable).Push("1").Op(gen::kActionAdd);
    a.Op(gen::kActionSetVariable);
    m.Tag(gen::kDoAction, a.Finish());
    m.ShowFrame();
    m.ShowFrame();
    return m.Finish().bytes;
}

// Sprite "holder" at depth 1; each frame runs its actions, the last stops.
Bytes HostMovie(const std::vector<Bytes>& frames) {
    MovieWriter m;
    // An empty one-frame sprite that only serves as the place to load into.
    gen::TagStream inner;
    inner.ShowFrame();
    m.Tag(gen::kDefineSprite, gen::DefineSpriteBody(1, inner));
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(1).Name("holder").At(Translate(100, 60))));
    for (const Bytes& actions : frames) {
        m.Tag(gen::kDoAction, actions);
        m.ShowFrame();
    }
    ActionAssembler stop;
    stop.Op(gen::kActionStop);
    m.Tag(gen::kDoAction, stop.Finish());
    m.ShowFrame();
    return m.Finish().bytes;
}

TEST(LoadedMovies, CloneOfALoadedMoviePlaysACopy) {
    swftest::TempDir dir;
    const Bytes child = ChildMovie();
    swftest::WriteFileBytes(dir.File("b.swf"), std::string(child.begin(), child.end()));
    ActionAssembler load, clone, remove;
    // With 0x40 the address is loaded into the sprite named by the target instead of a window. The
    // name has no directory, so it is looked up beside a.swf.
    load.Push("b.swf").Push("/holder").GetURL2(0x40);
    clone.Push("/holder").Push("copy").Push("16390").Op(gen::kActionCloneSprite);
    remove.Push("/copy").Op(gen::kActionRemoveSprite);
    // One step for each frame: load, clone, remove. The loaded movie therefore exists before the
    // frame that copies it runs.
    const Bytes host = HostMovie({load.Finish(), clone.Finish(), remove.Finish()});
    swftest::WriteFileBytes(dir.File("a.swf"), std::string(host.begin(), host.end()));
    Rig rig;
    ASSERT_TRUE(rig.player.GetURL(dir.File("a.swf")));
    rig.player.Start();
    rig.player.DoFrame();
    Timeline* loaded = rig.player.ResolveSprite(nullptr, "/holder");
    ASSERT_NE(loaded, nullptr);
    // Loading replaced the sprite's character, so the object at the old path is now the root of a
    // movie.
    ASSERT_EQ(loaded->Object()->character->type, kCharLoadedMovieRoot);
    rig.Next();
    Timeline* copy = rig.player.ResolveSprite(nullptr, "/copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, loaded);
    EXPECT_EQ(copy->Object()->character->type, kCharLoadedMovieRoot);
    EXPECT_EQ(copy->Object()->character->id, kPoolCharacterId);
    EXPECT_EQ(copy->Bytes(), loaded->Bytes());  // the same movie data
    // The copy starts from its own beginning rather than from the frame the original has reached.
    EXPECT_EQ(copy->CurrentFrame(), 0);
    // The variable is read on the copy's timeline. A value of 1 rather than 2 shows that the copy
    // has variables of its own.
    EXPECT_EQ(rig.Var("count", copy), "1");  // its first frame's actions ran
    EXPECT_EQ(rig.player.GetProperty(copy, 11), "/copy");
    // Removing the copy leaves the original.
    rig.Next();
    EXPECT_EQ(rig.player.ResolveSprite(nullptr, "/copy"), nullptr);
    // It must be the same timeline as before, not one that was loaded again under the same path.
    EXPECT_EQ(rig.player.ResolveSprite(nullptr, "/holder"), loaded);
}

TEST(LoadedMovies, TargetOfAMissingMovieIsEmptied) {
    ActionAssembler load, clones;
    load.Push("missing.swf").Push("/holder").GetURL2(0x40);
    // One clone is made and removed and a second one made within the same block of actions, so the
    // removal has to leave the holder fit to be cloned again.
    clones.Push("/holder").Push("c2").Push("16400").Op(gen::kActionCloneSprite);
    clones.Push("/c2").Op(gen::kActionRemoveSprite);
    clones.Push("/holder").Push("c3").Push("16401").Op(gen::kActionCloneSprite);
    Rig rig;
    // The movie comes from memory, but its address lies in a directory that does not exist, so
    // missing.swf cannot be found.
    rig.Load(HostMovie({load.Finish(), clones.Finish()}), "/nonexistent/a.swf");
    Timeline* holder = rig.player.ResolveSprite(nullptr, "/holder");
    ASSERT_NE(holder, nullptr);
    const DisplayObject* o = holder->Object();
    // The failed load leaves an empty object with no frames in the sprite's place. Its position of
    // 100 twips is kept, so only the content is lost.
    EXPECT_EQ(o->character->id, kObjectCharacterId);
    EXPECT_EQ(holder->FrameCount(), 0);
    EXPECT_EQ(o->matrix.tx, 100);
    // Cloned and removed again, the copies own their characters.
    rig.Next();
    EXPECT_EQ(rig.player.ResolveSprite(nullptr, "/c2"), nullptr);
    Timeline* c3 = rig.player.ResolveSprite(nullptr, "/c3");
    ASSERT_NE(c3, nullptr);
    // A character shared with the holder would be lost to both when either was removed, so the
    // clone must have its own, of the same empty kind.
    EXPECT_NE(c3->Object()->character, o->character);
    EXPECT_EQ(c3->Object()->character->id, kObjectCharacterId);
}

}  // namespace
}  // namespace swf
