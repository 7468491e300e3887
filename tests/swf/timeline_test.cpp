/*
 * Builds small SWF movies in memory, feeds their bytes to a Timeline and checks its answers, along
 * with what reaches a RecordingDisplayList. Feeding and running are separate steps: AddData takes
 * bytes in, in pieces of whatever size, and SeekFrame, RunTo, GotoFrame or StepFrame then execute
 * the tags that place objects and queue actions. Frame numbers start at 0, and the seek results
 * tell a reached frame (kTagDone) from missing data (kTagWait) and the end of the movie (kTagEnd).
 * Where a test uses a display list, it declares it before the timeline that points to it, so the
 * list is destroyed last.
 */
#include "swf/timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services.h"
#include "support/swf/action_assembler.h"
#include "support/swf/recording_display_list.h"
#include "support/swf/swf_writer.h"
#include "support/swf/test_movies.h"

namespace swf {
namespace {

using gen::Bytes;
using gen::MovieWriter;
using gen::Place2;
using gen::RecordingDisplayList;

// Gives the first 8 bytes of a file: three signature letters, the version and the length, low byte
// first. A length of 100 becomes 64 00 00 00 in hex.
Bytes Header(std::string_view signature, uint32_t length, int version = 4) {
    Bytes b(signature.begin(), signature.end());
    b.push_back(static_cast<uint8_t>(version));
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(length >> (8 * i)));
    return b;
}

// Fill index 0 means no fill in a shape, so the 1 passed to Fill0 selects the style just pushed,
// fills[0].
gen::ShapeBuilder Box() {
    gen::ShapeBuilder s;
    s.fills.push_back(gen::SolidFill(ColorWord(10, 20, 30)));
    s.Fill0(1).Box(0, 0, 100, 100);
    return s;
}

// The Push has to stay the first action, because SaidBy reads the text back from there.
Bytes Say(const std::string& text) {
    gen::ActionAssembler a;
    a.Push(text).Op(gen::kActionTrace);
    return a.Finish();
}

// The text of the first Push of an action list (as Say writes them).
std::string SaidBy(const Timeline& t, const ActionData& a) {
    const uint8_t* b = t.Bytes();
    // A string Push is one opcode byte, two length bytes, one type byte and then the
    // zero-terminated text. The shortest possible one takes 5 bytes, and the text starts at offset
    // 4.
    if (a.end - a.offset < 5 || b[a.offset] != gen::kActionPush) return {};
    // The string constructor stops at the zero byte that ends the pushed text, so the Trace that
    // follows is not picked up.
    return std::string(reinterpret_cast<const char*>(b + a.offset + 4));
}

void Feed(Timeline& t, const Bytes& b) { t.AddData(b.data(), b.size()); }

// A movie of `frames` frames whose sprite 2, placed at depth 1, places
// itself at depth 1 and then at `secondDepth` in its only frame; at the same
// depth the second instance replaces the first.
Bytes SelfPlacingMovie(uint16_t secondDepth, int frames) {
    gen::TagStream self;
    self.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(2).At(Matrix{})));
    self.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(secondDepth, Place2().Id(2).At(Matrix{})));
    self.ShowFrame();
    MovieWriter m;
    // The sprite's own body places character 2, so each instance that runs its frame asks for two
    // more of itself. Only the limits of the timeline end this.
    m.Tag(gen::kDefineSprite, gen::DefineSpriteBody(2, self));
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(2).At(Matrix{})));
    for (int i = 0; i < frames; ++i) m.ShowFrame();
    return m.Finish().bytes;
}

// A file too short for its header is a wait, not an error, while a bad signature or an impossible
// length is an error as soon as the 8 fixed bytes can be judged. The smallest header is 8 bytes, 1
// for an empty rectangle, 2 for the rate and 2 for the count, 13 in all, so a declared length of
// 12 cannot hold one.
TEST(TimelineHeader, ShortAndForeignFilesNeverLeaveTheHeaderState) {
    struct Case {
        Bytes bytes;
        int error;
        bool headerRead;
    } cases[] = {
        {Bytes{'F', 'W', 'S', 4, 30, 0, 0}, 0, false},      // 7 bytes: waits
        {Header("CWS", 100), kErrorBadHeader, false},       // compressed
        {Header("FWX", 100), kErrorBadHeader, false},
        {Header("fws", 100), kErrorBadHeader, false},
        {Header("FWS", 7), kErrorBadHeader, false},          // shorter than its header
        {Header("FWS", 12), kErrorBadHeader, false},         // no room for rectangle, rate and count
    };
    for (auto& c : cases) {
        // The top five bits of 0x50 are 01010, which is a field width of 10. The seven-byte case
        // is left alone so that it still lacks part of its length field.
        if (c.bytes.size() == 8) c.bytes.push_back(0x50);  // a rectangle of 10 bits
        RecordingDisplayList list;
        Timeline t(&list);
        Feed(t, c.bytes);
        EXPECT_EQ(t.Error(), c.error);
        EXPECT_EQ(t.HeaderRead(), c.headerRead);
        // A seek hands back the stored error, so a caller sees the failure without asking Error()
        // first.
        EXPECT_EQ(t.SeekFrame(0, false), c.error ? c.error : kTagWait);
        EXPECT_EQ(list.ObjectCount(), 0);
        // After an error further data is dropped.
        const size_t before = t.BytesReceived();
        Feed(t, gen::MakeTestMovie("frames").bytes);
        // The seven-byte case has no error and still accepts data, so it is left out of this
        // check.
        if (c.error) {
            EXPECT_EQ(t.BytesReceived(), before);
            EXPECT_EQ(t.Error(), c.error);
        }
    }
}

// The buffer must grow with the bytes received and not with the length the file claims.
TEST(TimelineHeader, ADeclaredLengthFarBeyondTheDataCostsNothing) {
    MovieWriter m;
    m.ShowFrame();
    Bytes b = m.Finish().bytes;
    // Bytes 4 to 7 hold the declared length.
    b[4] = b[5] = b[6] = b[7] = 0xFF;  // 4 GB declared
    Timeline t;
    for (uint8_t byte : b) t.AddData(&byte, 1);
    EXPECT_EQ(t.Error(), 0);
    // The long long literal keeps the comparison positive. A length held in a signed 32-bit
    // integer would come out as -1 and fail here.
    EXPECT_EQ(t.DeclaredLength(), 0xFFFFFFFFll);
    EXPECT_EQ(t.BytesReceived(), b.size());
    // Allows for a buffer that doubles as it grows, plus a small fixed start.
    EXPECT_LE(t.BytesReserved(), 2 * b.size() + 64);
    // The count is a plain 1 and not kAllFramesLoaded, because the declared end has not been
    // reached.
    EXPECT_EQ(t.FramesLoaded(), 1);
    EXPECT_EQ(t.SeekFrame(0, false), kTagDone);
}

// The file stores the rate as 8.8 fixed point and FrameRate gives 16.16, so the raw value moves up
// by 8 bits: 0x0C00 becomes 0xC0000, which is 12 << 16. The period is 1000 ms divided by the rate,
// rounded down: 1000 / 24 gives 41, and a rate of 1/256 gives 256000.
TEST(TimelineHeader, FrameRateRectangleAndCount) {
    struct Case {
        uint16_t rate;
        Fixed fixedRate;
        int period;
    } cases[] = {
        {0x0C00, 12 << 16, 83},
        {0x0000, 12 << 16, 83},  // no rate: 12 frames per second
        {0x1800, 24 << 16, 41},
        {0x0080, 1 << 15, 2000},
        {0x0001, 1 << 8, 256000},
    };
    for (const auto& c : cases) {
        MovieWriter m({-100, 5000, 20, 4000}, c.rate, 5);
        m.ShowFrame();
        m.ShowFrame();
        Timeline t;
        Feed(t, m.Finish().bytes);
        ASSERT_TRUE(t.HeaderRead());
        EXPECT_EQ(t.FrameRate(), c.fixedRate) << c.rate;
        EXPECT_EQ(t.FramePeriod(), c.period) << c.rate;
        EXPECT_EQ(t.FrameRect(), (Rect{-100, 5000, 20, 4000}));
        EXPECT_EQ(t.FrameCount(), 2);
        EXPECT_EQ(t.Version(), 5);
    }
}

TEST(TimelineHeader, TheHeaderIsReadOnlyWhenAllOfItIsIn) {
    // A wide rectangle: 31-bit fields make a 29-byte header, which the
    // reader must not take from the first 21 bytes.
    MovieWriter m({-(1 << 29), 1 << 29, -(1 << 29), 1 << 29}, 0x0C00);
    m.ShowFrame();
    const Bytes b = m.Finish().bytes;
    Timeline t;
    t.AddData(b.data(), 21);
    EXPECT_FALSE(t.HeaderRead());
    t.AddData(b.data() + 21, b.size() - 21);
    EXPECT_TRUE(t.HeaderRead());
    EXPECT_EQ(t.FrameRect().xmax, 1 << 29);
    EXPECT_EQ(t.FramePeriod(), 83);
    // And a tiny movie of fewer than 21 bytes is read at all.
    MovieWriter tiny({0, 0, 0, 0}, 0x0C00);
    const Bytes small = tiny.Finish().bytes;
    // A reader that waited for a fixed 21 bytes would never start on this file.
    ASSERT_LT(small.size(), 21u);
    Timeline t2;
    Feed(t2, small);
    EXPECT_TRUE(t2.HeaderRead());
    // The movie has no ShowFrame, so even frame 0 does not exist and the seek runs into the end.
    EXPECT_EQ(t2.SeekFrame(0, false), kTagEnd);
}

TEST(TimelineFrames, FramesLoadedCountsShowFramesAsTheyArrive) {
    const gen::Movie movie = gen::MakeTestMovie("frames");
    Timeline t;
    int shown = 0;
    size_t fed = 0;
    for (const gen::TagRecord& tag : movie.tags) {
        // Each piece ends exactly where a tag's body ends. The first piece also carries the file
        // header, since fed starts at 0.
        const size_t end = tag.body + tag.length;
        t.AddData(movie.bytes.data() + fed, end - fed);
        fed = end;
        if (tag.code == gen::kShowFrame) ++shown;
        // The last piece completes the file, and the count then switches to kAllFramesLoaded,
        // which is checked after the loop.
        if (fed < movie.bytes.size()) {
            EXPECT_EQ(t.FramesLoaded(), shown);
        }
    }
    EXPECT_EQ(t.FramesLoaded(), kAllFramesLoaded);
}

// One timeline gets the whole file before it runs, the other tries to run after every single byte.
// Equal logs mean that a tag which is only partly in has no effect, and that waiting and retrying
// never applies a tag twice.
TEST(TimelineFrames, FedByteByByteItPlacesExactlyWhatTheWholeFileDoes) {
    for (const std::string& name : gen::TestMovieNames()) {
        const gen::Movie movie = gen::MakeTestMovie(name);
        RecordingDisplayList whole;
        Timeline a(&whole);
        Feed(a, movie.bytes);
        a.SeekFrame(0, false);
        a.RunTo(1000);
        RecordingDisplayList bytes;
        Timeline b(&bytes);
        for (uint8_t byte : movie.bytes) {
            b.AddData(&byte, 1);
            // Frame 1000 is far past the end, so each call runs as far as the data allows. The
            // result is ignored because waiting is the normal answer here.
            b.SeekFrame(1000, false);
        }
        EXPECT_EQ(whole.log, bytes.log) << name;
        EXPECT_EQ(whole.Describe(), bytes.Describe()) << name;
        EXPECT_EQ(a.CurrentFrame(), b.CurrentFrame()) << name;
        EXPECT_TRUE(b.AtEnd()) << name;
    }
}

// The seeks go forward one frame at a time on the same list, so each block checks only what its
// frame changed and relies on the objects left by the frames before.
TEST(TimelineFrames, FramesPlaceMoveAndRemoveThroughTheList) {
    RecordingDisplayList list;
    Timeline t(&list);
    Feed(t, gen::MakeTestMovie("frames").bytes);
    ASSERT_EQ(t.SeekFrame(0, false), kTagDone);
    EXPECT_EQ(list.Background(), ColorWord(0x33, 0x66, 0x99));
    DisplayObject* root = t.Object();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->character->id, kLevelRootId);
    EXPECT_EQ(root->character->type, kCharLevelRoot);
    DisplayObject* box = list.ChildAt(root, 1);
    ASSERT_NE(box, nullptr);
    // Matrix scales are 16.16 fixed point, so 65536 is a scale of 1. The last two values are the
    // translation.
    EXPECT_EQ(box->matrix, (Matrix{65536, 0, 0, 65536, 200, 300}));
    ASSERT_EQ(list.actions.size(), 1u);

    ASSERT_EQ(t.SeekFrame(1, false), kTagDone);
    EXPECT_EQ(list.ChildAt(root, 1)->matrix.tx, 400);
    DisplayObject* second = list.ChildAt(root, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->character->id, 2);
    // Colour multipliers are 8.8 fixed point, so 128 halves the red.
    EXPECT_EQ(second->cxform.redMul, 128);
    EXPECT_EQ(second->cxform.greenAdd, -10);

    ASSERT_EQ(t.SeekFrame(2, false), kTagDone);
    EXPECT_EQ(list.ChildAt(root, 1), nullptr);
    DisplayObject* named = list.ChildAt(root, 3);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->name, "box");
    EXPECT_EQ(named->ratio, 7);

    ASSERT_EQ(t.SeekFrame(3, false), kTagDone);
    EXPECT_EQ(list.ChildAt(root, 2), nullptr);
    // A seek past the end reports it and leaves the timeline on its last frame, 3.
    EXPECT_EQ(t.SeekFrame(4, false), kTagEnd);
    EXPECT_EQ(t.CurrentFrame(), 3);
}

TEST(TimelineFrames, LabelsAreFoundWithoutCase) {
    Timeline t;
    Feed(t, gen::MakeTestMovie("frames").bytes);
    struct Case {
        const char* label;
        int frame;
    } cases[] = {{"start", 0}, {"START", 0}, {"middle", 1}, {"Last", 3}, {"none", -1}, {"", -1}, {"las", -1}};
    // The labels are looked up before any frame has run, so even one on frame 3 must be known from
    // the loaded data alone. The whole name has to match: "las" does not find "Last", and an empty
    // name finds nothing.
    for (const auto& c : cases) EXPECT_EQ(t.FindLabel(c.label), c.frame) << c.label;
    // LastLabelPosition follows the frames that have run, so frame 1 has to run before its label
    // can be read. The text keeps the spelling of the file.
    t.RunTo(1);
    const TagReader r(t.Bytes(), t.LastLabelPosition(), t.BytesReceived());
    EXPECT_EQ(TagReader(r).ReadString(), "Middle");
}

// A movie of eleven frames, each saying its number; a shape moves each frame.
Bytes CountingMovie() {
    MovieWriter m;
    m.Tag(gen::kDefineShape, gen::DefineShapeBody(1, {0, 100, 0, 100}, Box()));
    for (int f = 0; f <= 10; ++f) {
        if (f == 0) {
            m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(1).At(Matrix{})));
        } else {
            // A Move carries no character id and changes the object already at depth 1. Frame f
            // puts it at x = 10 * f, so frame 7 shows it at 70.
            m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Move().At(Matrix{65536, 0, 0, 65536, 10 * f, 0})));
        }
        m.Tag(gen::kDoAction, Say("frame " + std::to_string(f)));
        m.ShowFrame();
    }
    return m.Finish().bytes;
}

// SeekFrame called with false queues the actions of every frame it passes, while GotoFrame queues
// only those of its target and leaves the movie stopped. Going back means building the display
// list again from the start, which the log brackets between "rebuild" and "rebuilt".
TEST(TimelineSeek, JumpingBackRebuildsAndRunsOnlyTheTargetFramesActions) {
    const Bytes movie = CountingMovie();
    RecordingDisplayList list;
    Timeline t(&list);
    Feed(t, movie);
    ASSERT_EQ(t.SeekFrame(10, false), kTagDone);
    // Frames 0 to 10 each queue one action, so there are 11.
    EXPECT_EQ(list.actions.size(), 11u);
    list.actions.clear();
    list.log.clear();
    EXPECT_EQ(t.GotoFrame(3), kTagDone);
    EXPECT_EQ(t.CurrentFrame(), 3);
    EXPECT_FALSE(t.Playing());
    ASSERT_EQ(list.actions.size(), 1u);
    EXPECT_EQ(SaidBy(t, list.actions[0].data), "frame 3");
    ASSERT_FALSE(list.log.empty());
    // rfind with position 0 matches only at the start of the string, which makes it a prefix test.
    EXPECT_EQ(list.log.front().rfind("rebuild", 0), 0u);
    EXPECT_EQ(list.log.back(), "rebuilt");

    // The rebuilt frame shows what reaching frame 3 directly shows.
    RecordingDisplayList direct;
    Timeline d(&direct);
    Feed(d, movie);
    d.SeekFrame(3, false);
    EXPECT_EQ(list.Describe(), direct.Describe());

    // Forward exact seeks run only the target frame's actions too.
    list.actions.clear();
    EXPECT_EQ(t.GotoFrame(7), kTagDone);
    ASSERT_EQ(list.actions.size(), 1u);
    EXPECT_EQ(SaidBy(t, list.actions[0].data), "frame 7");
    EXPECT_EQ(list.ChildAt(t.Object(), 1)->matrix.tx, 70);
}

TEST(TimelineSeek, StepFrameLoopsStopsAndWaits) {
    const Bytes movie = CountingMovie();
    RecordingDisplayList list;
    Timeline t(&list, 1);
    Feed(t, movie);
    // The first step shows frame 0, so it takes 11 steps to stand on frame 10.
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(t.StepFrame(1, false), kTagDone);
    EXPECT_EQ(t.CurrentFrame(), 10);
    EXPECT_EQ(t.StepFrame(1, false), kTagEnd);  // the end: loops to frame 0
    EXPECT_EQ(t.CurrentFrame(), 0);
    EXPECT_TRUE(t.Playing());
    t.SetLooping(false);
    t.GotoFrame(10);
    // GotoFrame has stopped the movie. Play(false) starts it again from where it is, unlike
    // Play(true) below, so the next step meets the end with looping off and stops.
    t.Play(false);
    EXPECT_EQ(t.StepFrame(1, false), kTagEnd);
    EXPECT_FALSE(t.Playing());
    EXPECT_EQ(t.CurrentFrame(), 10);
    EXPECT_EQ(t.StepFrame(1, false), kTagDone);  // stopped: nothing happens
    t.Play(true);                                 // rewinds from the last frame
    EXPECT_EQ(t.CurrentFrame(), 0);
    EXPECT_TRUE(t.Playing());

    // Half a file: stepping stops at the frames loaded and waits.
    Timeline half(&list, 2);
    half.AddData(movie.data(), movie.size() / 2);
    const int loaded = half.FramesLoaded();
    ASSERT_GT(loaded, 1);
    // Twenty steps are more than the whole movie has frames, so the timeline would loop or stop if
    // it took the end of the loaded data for the end of the movie. It must hold the last loaded
    // frame and stay in play.
    for (int i = 0; i < 20; ++i) half.StepFrame(1, false);
    EXPECT_EQ(half.CurrentFrame(), loaded - 1);
    EXPECT_TRUE(half.Playing());
}

TEST(TimelineSeek, FrameRateReportGoesToStandardErrorOnly) {
    ManualClock clock;
    // The scope puts the manual clock in place for this test, so the reported rate depends on the
    // calls to Advance and not on real time.
    ServiceScope scope(nullptr, &clock);
    RecordingDisplayList list;
    Timeline t(&list, 0);
    Feed(t, CountingMovie());
    // Capturing starts after the feed, so only output made while stepping is compared.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 13; ++i) {
        t.StepFrame(1, false);
        // The clock moves after each step, so the thirteenth step happens 1200 ms after the first.
        clock.Advance(100);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "fps =   9\n");  // 12 frames in 1200 ms
}

TEST(TimelineTags, BitmapsAreReadFromTheirBodyWithEitherHeader) {
    const std::vector<uint32_t> pixels = {0xFF112233, 0xFF445566};
    const Bytes body = gen::DefineBitsLosslessBody(1, 5, 2, 1, {}, pixels, false);
    ASSERT_LT(body.size(), 63u);  // a short header unless forced
    // A body under 63 bytes fits a 2-byte tag header, and forceLong writes the 6-byte form
    // instead. The bitmap must be found from the start of the tag's body, as a fixed distance from
    // the tag would be right for only one of the two.
    for (bool forceLong : {false, true}) {
        MovieWriter m;
        m.Tag(gen::kDefineBitsLossless, body, forceLong);
        m.ShowFrame();
        Timeline t;
        Feed(t, m.Finish().bytes);
        // Characters are defined by running the tags, so frame 0 has to run before FindCharacter
        // can succeed.
        t.RunTo(0);
        Character* c = t.FindCharacter(1);
        ASSERT_NE(c, nullptr);
        PlayerBitmap* b = t.GetBitmap(c);
        ASSERT_NE(b, nullptr) << forceLong;
        EXPECT_EQ(b->width, 2);
        // The lanes are in the order blue, green, red, alpha. Pixel (1, 0) is the second one,
        // 0xFF445566, so blue 0x66 comes first.
        EXPECT_EQ(b->FetchPixel(1, 0), (Lanes{0x66, 0x55, 0x44, 0xFF})) << forceLong;
    }
}

TEST(TimelineTags, ASpriteWithoutEndStopsAtItsTag) {
    gen::TagStream sprite;
    sprite.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(1).At(Matrix{})));
    sprite.ShowFrame();
    Bytes spriteBody = gen::DefineSpriteBody(2, sprite);
    // An End tag is two zero bytes, code 0 with length 0.
    spriteBody.resize(spriteBody.size() - 2);  // drop the End tag
    MovieWriter m;
    m.Tag(gen::kDefineShape, gen::DefineShapeBody(1, {0, 100, 0, 100}, Box()));
    m.Tag(gen::kDefineSprite, spriteBody);
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(5, Place2().Id(2).At(Matrix{})));
    // What follows the sprite's tag is the main timeline's, not the sprite's.
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(9, Place2().Id(1).At(Matrix{})));
    m.ShowFrame();
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(8, Place2().Id(1).At(Matrix{})));
    m.ShowFrame();
    RecordingDisplayList list;
    Timeline t(&list);
    Feed(t, m.Finish().bytes);
    ASSERT_EQ(t.SeekFrame(1, false), kTagDone);
    DisplayObject* clip = list.ChildAt(t.Object(), 5);
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->timeline, t.Object()->timeline);
    Timeline* own = clip->timeline;
    // The sprite has one frame, so more steps must leave it there. If it read on past its own tag,
    // it would pick up the placements at depths 9 and 8 that belong to the main timeline.
    for (int i = 0; i < 5; ++i) list.StepSprites();
    EXPECT_EQ(own->CurrentFrame(), 0);
    EXPECT_TRUE(own->AtEnd());
    EXPECT_NE(list.ChildAt(clip, 1), nullptr);
    EXPECT_EQ(list.ChildAt(clip, 9), nullptr);
    EXPECT_EQ(list.ChildAt(clip, 8), nullptr);
    // dataEnd is where the sprite's tag stops, and the read position may reach it but not pass it.
    EXPECT_LE(own->Position(), clip->character->dataEnd);
}

TEST(TimelineTags, ATagLongerThanTheMovieEndsIt) {
    MovieWriter m;
    m.ShowFrame();
    m.Tag(gen::kDoAction, Say("never"));
    Bytes b = m.Finish().bytes;
    const gen::Movie parsed = m.Finish();
    // The ShowFrame is tags[0], so the DoAction is tags[1].
    const size_t doAction = parsed.tags[1].offset;
    // A length field of 63 says that a 32-bit length follows. The code sits in the upper ten bits
    // of the 16-bit header, so its low two bits go into this byte and the rest into the next one.
    b[doAction] = static_cast<uint8_t>((gen::kDoAction << 6) | 63);
    b[doAction + 1] = static_cast<uint8_t>(gen::kDoAction >> 2);
    // The four inserted bytes are the length 0x7FFFFFFF, low byte first, far more than the movie
    // holds.
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(doAction) + 2, {0xFF, 0xFF, 0xFF, 0x7F});
    const uint32_t length = static_cast<uint32_t>(b.size());
    // The declared file length is updated for the four added bytes, so that the tag's length is
    // the only number that does not fit.
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    RecordingDisplayList list;
    Timeline t(&list);
    Feed(t, b);
    EXPECT_EQ(t.SeekFrame(0, false), kTagDone);
    EXPECT_EQ(t.SeekFrame(1, false), kTagEnd);
    EXPECT_TRUE(list.actions.empty());
}

TEST(TimelineTags, MissingCharactersAndDuplicateDefinitionsAreIgnored) {
    gen::ShapeBuilder other = Box();
    other.fills[0] = gen::SolidFill(ColorWord(1, 1, 1));
    MovieWriter m;
    m.Tag(gen::kDefineShape, gen::DefineShapeBody(1, {0, 100, 0, 100}, Box()));
    // The bounds differ from those of the first definition, so the check on FindCharacter shows
    // which of the two was kept.
    m.Tag(gen::kDefineShape, gen::DefineShapeBody(1, {0, 999, 0, 999}, other));  // the first wins
    m.Tag(gen::kPlaceObject, gen::PlaceObjectBody(7, 1, Matrix{}));               // no character 7
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(2, Place2().Id(7).At(Matrix{})));
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(3, Place2().Move().At(Matrix{})));  // nothing at 3
    // Nothing was placed at depth 4, so there is nothing to remove.
    m.Tag(gen::kRemoveObject2, gen::RemoveObject2Body(4));
    m.ShowFrame();
    RecordingDisplayList list;
    Timeline t(&list);
    Feed(t, m.Finish().bytes);
    ASSERT_EQ(t.SeekFrame(0, false), kTagDone);
    EXPECT_EQ(t.FindCharacter(1)->bounds, (Rect{0, 100, 0, 100}));
    // None of the four tags may leave an object behind, not even an empty one.
    EXPECT_EQ(t.Object()->firstChild, nullptr);
}

// Freeing a character takes it out of the lookup but keeps its record, because objects on the
// display list still point to it.
TEST(TimelineTags, FreedCharactersStayValidForPlacedObjectsAndComeBackOnReplay) {
    MovieWriter m;
    m.Tag(gen::kDefineShape, gen::DefineShapeBody(1, {0, 100, 0, 100}, Box()));
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(1).At(Matrix{})));
    m.ShowFrame();
    // The body is the character id 1 as 16 bits, low byte first.
    m.Tag(3, {1, 0});  // FreeCharacter 1
    m.ShowFrame();
    RecordingDisplayList list;
    Timeline t(&list);
    Feed(t, m.Finish().bytes);
    ASSERT_EQ(t.SeekFrame(0, false), kTagDone);
    Character* first = t.FindCharacter(1);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(t.SeekFrame(1, false), kTagDone);
    EXPECT_EQ(t.FindCharacter(1), nullptr);
    DisplayObject* placed = list.ChildAt(t.Object(), 1);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->character->id, 1);  // still readable
    for (int i = 0; i < 20; ++i) {
        // Going back to frame 0 runs the definition again and going on to frame 1 frees it again.
        // Comparing pointers over 20 rounds shows that replays reuse the record and do not add one
        // each time.
        t.GotoFrame(0);
        EXPECT_EQ(t.FindCharacter(1), first);  // the same record, not a new one
        t.GotoFrame(1);
    }
}

TEST(TimelineTags, SpritesThatPlaceThemselvesAreBounded) {
    RecordingDisplayList list;
    list.logging = false;
    Timeline t(&list);
    // With the second instance at depth 2 both stay alive, so each level would hold twice as many
    // sprites as the one above: 1, 2, 4, 8 and so on. The nesting limit alone would still allow a
    // huge number, so the total is limited as well.
    Feed(t, SelfPlacingMovie(2, 1));
    ASSERT_EQ(t.SeekFrame(0, false), kTagDone);
    EXPECT_LE(t.LiveSprites(), kMaxSpriteTimelines);
    // A single chain of sprites could not exceed the nesting limit, so a larger count shows that
    // the tree did branch.
    EXPECT_GT(t.LiveSprites(), kMaxSpriteNesting);
    for (Timeline* s : list.Running()) EXPECT_LE(s->Nesting(), kMaxSpriteNesting);
}

TEST(TimelineTags, ASpriteThatReplacesItselfMakesBoundedWork) {
    // Each instance places the sprite and then replaces it at the same
    // depth: without an allowance the instances made double with every
    // level of nesting.
    RecordingDisplayList list;
    list.logging = false;
    Timeline t(&list);
    // The movie has a second frame that places nothing, which gives the last part of the test a
    // new step to take.
    Feed(t, SelfPlacingMovie(1, 2));
    ASSERT_EQ(t.SeekFrame(0, false), kTagDone);
    // The count must be exactly the limit: the allowance is used up and then holds.
    EXPECT_EQ(t.SpritesMadeThisStep(), kMaxSpritesPerStep);
    EXPECT_LE(t.LiveSprites(), kMaxSpriteTimelines);
    // Stepping sprites between steps of the movie shares the allowance;
    // the movie's next step opens a new one.
    list.StepSprites();
    EXPECT_EQ(t.SpritesMadeThisStep(), kMaxSpritesPerStep);
    t.StepFrame(1, false);
    // Frame 1 makes no sprites, so the count shows the fresh allowance untouched.
    EXPECT_EQ(t.SpritesMadeThisStep(), 0);
    EXPECT_EQ(t.CurrentFrame(), 1);
}

// StepSprites moves the sprites while the main timeline stays on frame 0, so each change below
// comes from a sprite's own frames.
TEST(TimelineTags, SpritesRunTheirOwnFramesAndNames) {
    RecordingDisplayList list;
    Timeline t(&list);
    Feed(t, gen::MakeTestMovie("sprite").bytes);
    ASSERT_EQ(t.SeekFrame(0, false), kTagDone);
    DisplayObject* clip = list.ChildAt(t.Object(), 1);
    DisplayObject* outer = list.ChildAt(t.Object(), 2);
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(clip->name, "clip");
    EXPECT_EQ(outer->name, "instance1");
    DisplayObject* nested = list.ChildAt(outer, 1);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->name, "child");
    EXPECT_EQ(clip->timeline->FrameCount(), 3);
    // Labels belong to the timeline that holds them, and the lookup in a sprite ignores case as
    // well.
    EXPECT_EQ(clip->timeline->FindLabel("IN"), 0);
    EXPECT_EQ(list.ChildAt(clip, 1)->matrix.tx, 0);
    list.StepSprites();
    EXPECT_EQ(clip->timeline->CurrentFrame(), 1);
    EXPECT_EQ(list.ChildAt(clip, 1)->matrix.tx, 100);
    ASSERT_NE(list.ChildAt(outer, 2), nullptr);
    EXPECT_EQ(list.ChildAt(outer, 2)->character->id, 1);
    list.StepSprites();
    EXPECT_EQ(list.ChildAt(clip, 1), nullptr);
    // The outer sprite looped: its first frame again, rebuilt.
    EXPECT_EQ(outer->timeline->CurrentFrame(), 0);
    // The object at depth 2 came in the sprite's second frame, so looping must take it away again,
    // while the one from the first frame at depth 1 is back.
    EXPECT_EQ(list.ChildAt(outer, 2), nullptr);
    EXPECT_NE(list.ChildAt(outer, 1), nullptr);
    // Actions of a sprite are queued with the sprite's timeline.
    int fromClip = 0;
    // Each comparison adds 1 when the action belongs to clip's timeline, so the sum counts clip's
    // actions alone.
    for (size_t i = 0; i < list.actions.size(); ++i) fromClip += list.actions[i].timeline == clip->timeline;
    EXPECT_EQ(fromClip, 2);
}

// A variable keeps the spelling it was first set with, so there are two entries and the first is
// still "Score". The last argument decides whether bound text fields are told: only the second
// call passes true, so only one line is logged, with the spelling of that call.
TEST(TimelineVariables, NamesIgnoreCaseAndBoundFieldsHear) {
    RecordingDisplayList list;
    Timeline t(&list);
    t.SetVariable("Score", "1", false);
    t.SetVariable("SCORE", "2", true);
    t.SetVariable("other", "x", false);
    ASSERT_NE(t.GetVariable("score"), nullptr);
    EXPECT_EQ(*t.GetVariable("score"), "2");
    EXPECT_EQ(t.GetVariable("missing"), nullptr);
    EXPECT_EQ(t.Variables().size(), 2u);
    EXPECT_EQ(t.Variables()[0].first, "Score");
    ASSERT_EQ(list.log.size(), 1u);
    EXPECT_EQ(list.log[0], "text root SCORE=2");
}

TEST(TimelineReset, ResetUnloadsEverything) {
    RecordingDisplayList list;
    Timeline t(&list);
    Feed(t, gen::MakeTestMovie("sprite").bytes);
    t.SeekFrame(0, false);
    t.SetVariable("a", "b", false);
    // Makes sure there is something to unload, as the zero after Reset would otherwise prove
    // nothing.
    EXPECT_GT(list.ObjectCount(), 0);
    t.Reset();
    EXPECT_EQ(list.ObjectCount(), 0);
    EXPECT_TRUE(list.Running().empty());
    EXPECT_FALSE(t.HeaderRead());
    EXPECT_EQ(t.FindCharacter(2), nullptr);
    EXPECT_EQ(t.GetVariable("a"), nullptr);
    EXPECT_EQ(t.BytesReceived(), 0u);
    // And the timeline takes a movie again.
    Feed(t, gen::MakeTestMovie("frames").bytes);
    // Reaching the last frame of a different movie shows that no error, position or character from
    // the first one stands in the way.
    EXPECT_EQ(t.SeekFrame(3, false), kTagDone);
}

}  // namespace
}  // namespace swf
