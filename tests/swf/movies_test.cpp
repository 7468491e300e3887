// The test movies read back tag by tag and character by character, and an
// independent parser reads every movie the writer makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_runner.h"
#include "support/swf/recording_display_list.h"
#include "support/swf/shape_walk.h"
#include "support/swf/test_movies.h"
#include "swf/timeline.h"

namespace swf {
namespace {

using gen::RecordingDisplayList;

// Feeds generated movies whole into a Timeline and compares what it parsed with the writer's own
// records, then with an outside parser's reading. The parameterised tests run once for each name
// in the catalogue. The single tests go through Loaded, which plays a movie to its end first,
// because a character can be looked up only after its defining tag has been read. The last two
// tests run the swfgen tool in a temporary folder and judge the files it leaves there.
class TestMovies : public ::testing::TestWithParam<std::string> {};

// Reads headers only, with no seek and no display list. Each header is looked up where the last
// tag ended, so one wrong length would throw off every offset after it.
TEST_P(TestMovies, ReadBackTagByTag) {
    const gen::Movie movie = gen::MakeTestMovie(GetParam());
    Timeline t;
    t.AddData(movie.bytes.data(), movie.bytes.size());
    ASSERT_TRUE(t.HeaderRead());
    EXPECT_EQ(t.FirstTag(), movie.headerSize);
    size_t pos = t.FirstTag();
    for (const gen::TagRecord& expected : movie.tags) {
        TagHeader tag;
        // An assertion, because the next position comes from this header and would mean nothing
        // after a failed read.
        ASSERT_EQ(t.ReadTagHeader(pos, tag), 1) << "at " << pos;
        EXPECT_EQ(tag.code, expected.code);
        EXPECT_EQ(tag.start, expected.offset);
        EXPECT_EQ(tag.body, expected.body);
        // Counted from the body, so the size of the tag header, which can be short or long, does
        // not enter into it.
        EXPECT_EQ(tag.end - tag.body, expected.length);
        pos = tag.end;
    }
    // The records must account for the whole file: no stray bytes after the last tag, and a
    // further read there reports the end with -1.
    EXPECT_EQ(pos, movie.bytes.size());
    TagHeader none;
    EXPECT_EQ(t.ReadTagHeader(pos, none), -1);
}

TEST_P(TestMovies, PlayToTheEndThroughTheList) {
    const gen::Movie movie = gen::MakeTestMovie(GetParam());
    RecordingDisplayList list;
    Timeline t(&list, 3);
    t.AddData(movie.bytes.data(), movie.bytes.size());
    int frames = 0;
    // The comparison adds 1 for each ShowFrame tag, so the expected count comes from the tags
    // themselves.
    for (const auto& tag : movie.tags) frames += tag.code == gen::kShowFrame;
    EXPECT_EQ(t.FrameCount(), frames);
    // Frames are numbered from 0. With 4 frames, seeking to 3 finishes that frame and gives
    // kTagDone, while seeking to 4 runs out of tags and gives kTagEnd.
    EXPECT_EQ(t.SeekFrame(frames - 1, false), kTagDone);
    EXPECT_EQ(t.SeekFrame(frames, false), kTagEnd);
    for (int i = 0; i < 3; ++i) list.StepSprites();
    // Every shape-like character reads to its end record.
    const Matrix toPixels = MatrixScale(kFixedOne / 20, kFixedOne / 20);
    // Runs after the seeks, so that all the definitions met on the way to the end are in the
    // dictionary.
    t.ForEachCharacter([&](Character* c) {
        if (c->type == kCharShape || c->type == kCharMorphShape) {
            const gen::ShapeWalk walk = gen::WalkShape(t, *c, toPixels);
            EXPECT_TRUE(walk.stylesRead) << GetParam() << " character " << c->id;
            EXPECT_TRUE(walk.ended) << GetParam() << " character " << c->id;
            EXPECT_GT(walk.edges, 0) << GetParam() << " character " << c->id;
        }
        // The type alone is not enough, since DefineFont2 characters are kCharFont too; the tag
        // code keeps them out of this walk.
        if (c->type == kCharFont && c->tagCode == kTagDefineFont) {
            for (const gen::ShapeWalk& glyph : gen::WalkGlyphs(t, *c)) EXPECT_TRUE(glyph.ended);
        }
        if (c->type == kCharBitmap) {
            EXPECT_NE(t.GetBitmap(c), nullptr) << GetParam() << " bitmap " << c->id;
        }
    });
}

// The names come from the writer's list, so a movie added there gets both tests with no change
// here.
INSTANTIATE_TEST_SUITE_P(All, TestMovies, ::testing::ValuesIn(gen::TestMovieNames()));

// A test movie read to its end, with its own list.
struct Loaded {
    explicit Loaded(const std::string& name) : timeline(std::make_unique<Timeline>(&list)) {
        const gen::Movie movie = gen::MakeTestMovie(name);
        timeline->AddData(movie.bytes.data(), movie.bytes.size());
        // A frame past the last makes the seek run on until the tags end. The frames movie has 4,
        // so it stops long before 100.
        timeline->SeekFrame(100, false);
    }
    Timeline* operator->() { return timeline.get(); }
    Timeline& operator*() { return *timeline; }

    // Must stay declared before the timeline, which is built with its address. Members are
    // destroyed in reverse order, so the list also outlives the timeline that points to it.
    RecordingDisplayList list;
    std::unique_ptr<Timeline> timeline;
};

// Each row names a character by movie and id and gives what the dictionary should hold for it.
// Bounds are in twips, the x pair first and then the y pair. Kinds with no bounds of their own
// expect an empty Rect.
TEST(TestMovieCharacters, DefinitionsKeepTheirTypesBoundsAndData) {
    struct Case {
        const char* movie;
        uint16_t id;
        int type;
        int tagCode;
        Rect bounds;
    } cases[] = {
        {"frames", 1, kCharShape, kTagDefineShape, {-10, 2010, -10, 1010}},
        {"frames", 2, kCharShape, kTagDefineShape2, {0, 1000, 0, 500}},
        {"shapes", 1, kCharShape, kTagDefineShape3, {-530, 2030, -530, 2030}},
        {"shapes", 3, kCharBitmap, kTagDefineBitsLossless, Rect{}},
        {"sprite", 2, kCharSprite, kTagDefineSprite, Rect{}},
        {"morph", 1, kCharMorphShape, kTagDefineMorphShape, {-10, 2510, -10, 1510}},
        {"buttons", 3, kCharButton, kTagDefineButton, Rect{}},
        {"buttons", 4, kCharButton, kTagDefineButton2, Rect{}},
        {"text", 1, kCharFont, kTagDefineFont, Rect{}},
        {"text", 2, kCharFont, kTagDefineFont2, Rect{}},
        {"text", 3, kCharText, kTagDefineText, {0, 2000, -300, 100}},
        {"text", 4, kCharText, kTagDefineText2, {0, 2000, -300, 100}},
        {"text", 5, kCharEditText, kTagDefineEditText, {0, 2000, 0, 400}},
        {"bitmaps", 6, kCharBitmap, kTagDefineBits, Rect{}},
        {"bitmaps", 8, kCharBitmap, kTagDefineBitsJPEG3, Rect{}},
    };
    for (const auto& c : cases) {
        // Loaded afresh for each row, because ids are unique only within a movie: 1 is a shape in
        // one and a font in another.
        Loaded t(c.movie);
        const Character* ch = t->FindCharacter(c.id);
        ASSERT_NE(ch, nullptr) << c.movie << " " << c.id;
        EXPECT_EQ(ch->type, c.type) << c.movie << " " << c.id;
        EXPECT_EQ(ch->tagCode, c.tagCode) << c.movie << " " << c.id;
        EXPECT_EQ(ch->bounds, c.bounds) << c.movie << " " << c.id;
        // These are offsets into the received bytes, not pointers, so the end may equal the byte
        // count but not pass it.
        EXPECT_LE(ch->data, ch->dataEnd);
        EXPECT_LE(ch->dataEnd, t->BytesReceived());
    }
}

TEST(TestMovieCharacters, TypeSpecificWords) {
    Loaded text("text");
    const Character* font = text->FindCharacter(1);
    EXPECT_EQ(font->glyphCount, 2);
    // A DefineFont tag holds outlines only; the name and codes come in a separate info tag. Offset
    // 0 is the movie's own header, so it can stand for no info.
    EXPECT_NE(font->infoData, 0u);
    TagReader info(text->Bytes(), font->infoData, font->infoEnd);
    EXPECT_EQ(info.GetByte(), 4);  // "Sans"
    const Character* font2 = text->FindCharacter(2);
    EXPECT_EQ(font2->glyphCount, 2);
    EXPECT_EQ(font2->flags & 0x84, 0x84);  // layout, wide codes
    // The name is not taken as zero-terminated; its length has to come from nameLength.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->Bytes() + font2->nameOffset), font2->nameLength), "Serif");
    // The offset table of a font 2 starts the data: the first entry skips
    // the table and the code-table offset.
    TagReader offsets = font2->Reader();
    // Two glyph entries and one code-table offset, each a 16-bit word, make 6 bytes. This also
    // pins the narrow form of the table.
    EXPECT_EQ(offsets.GetWord(), 2 * (2 + 1));

    Loaded buttons("buttons");
    const Character* b1 = buttons->FindCharacter(3);
    const Character* b2 = buttons->FindCharacter(4);
    // The older button gets its colour transform from a tag of its own, while DefineButton2
    // carries transforms in its records, so there the field stays 0.
    EXPECT_NE(b1->cxformData, 0u);
    EXPECT_EQ(b2->cxformData, 0u);
    EXPECT_EQ(b2->flags, 1);  // track as menu
    TagReader actionOffset = b2->Reader();
    const uint16_t offset = actionOffset.GetWord();
    // The offset counts from the word that holds it. Above 2 means that button records lie between
    // the word and the actions.
    EXPECT_GT(offset, 2);
    EXPECT_LT(b2->data + offset, b2->dataEnd);

    Loaded sprite("sprite");
    const Character* s = sprite->FindCharacter(2);
    EXPECT_EQ(s->frameCount, 3);
    // The nested tags fill everything from data to dataEnd, so data must already be past the
    // sprite's id and frame count.
    EXPECT_EQ(s->scriptLength, s->dataEnd - s->data);

    Loaded morph("morph");
    EXPECT_EQ(morph->FindCharacter(1)->endBounds, (Rect{190, 3010, 190, 2010}));
}

// The empty matrix leaves coordinates in twips. The first box therefore measures 2000 by 1000,
// without the 10 twips a side that its tag's bounds add.
TEST(TestMovieCharacters, ShapesReadTheEdgesTheWriterDrew) {
    Loaded t("frames");
    const gen::ShapeWalk box = gen::WalkShape(*t, *t->FindCharacter(1), Matrix{});
    EXPECT_EQ(box.fills, 1);
    EXPECT_EQ(box.lineStyles, 1);
    EXPECT_EQ(box.lines, 4);
    EXPECT_EQ(box.curves, 0);
    EXPECT_EQ(box.deviceBounds, (Rect{0, 2000, 0, 1000}));
    const gen::ShapeWalk curved = gen::WalkShape(*t, *t->FindCharacter(2), Matrix{});
    EXPECT_EQ(curved.curves, 2);
    EXPECT_EQ(curved.lines, 1);
    // Straight edges are kept in this list too: 2 curves and 1 line make 3. The assertion guards
    // the indexing below.
    ASSERT_EQ(curved.curveList.size(), 3u);
    EXPECT_EQ(curved.curveList[0].control, (Point{0, 0}));
    EXPECT_EQ(curved.curveList[1].anchor2, (Point{1000, 500}));

    Loaded m("morph");
    const Character& morph = *m->FindCharacter(1);
    // Ratio 0 gives the start shape: its edges span 2500 by 1500, matching the start bounds and
    // not endBounds.
    const gen::ShapeWalk start = gen::WalkShape(*m, morph, Matrix{}, 0);
    EXPECT_EQ(start.fills, 2);
    EXPECT_EQ(start.lineStyles, 1);
    EXPECT_EQ(start.edges, 7);
    EXPECT_EQ(start.deviceBounds, (Rect{0, 2500, 0, 1500}));

    Loaded shapes("shapes");
    const gen::ShapeWalk styled = gen::WalkShape(*shapes, *shapes->FindCharacter(1), Matrix{});
    EXPECT_EQ(styled.fills, 3);
    EXPECT_EQ(styled.lineStyles, 2);
    EXPECT_TRUE(styled.ended);
    EXPECT_EQ(styled.edges, 4 + 2 + 4);
    const gen::ShapeWalk many = gen::WalkShape(*shapes, *shapes->FindCharacter(2), Matrix{});
    // 300 does not fit a one-byte count, so this takes the reader through the escape byte and the
    // 16-bit count that follows it.
    EXPECT_EQ(many.fills, 300);
}

TEST(TestMovieCharacters, BitmapFillsReferToTheirDecodedBitmap) {
    Loaded t("shapes");
    const Character* c = t->FindCharacter(4);
    ShapeReader r;
    // The reader is given the timeline so that it can look up the bitmap ids in the styles; the
    // movie must be loaded by now.
    r.Init(&*t, c->Bytes(), c->data, c->dataEnd, Matrix{});
    ASSERT_TRUE(r.ReadStyles());
    PlayerBitmap* bitmap = t->GetBitmap(t->FindCharacter(3));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(r.FillEntry(1)->kind, FillKind::Bitmap);
    // The same pointer, not just an equal picture: the fill and GetBitmap share one decoded
    // bitmap. Fill entries count from 1, as 0 means no fill in a shape record.
    EXPECT_EQ(r.FillEntry(1)->bitmap, bitmap);
    EXPECT_EQ(r.FillEntry(1)->type, kFillTiledBitmap);
    EXPECT_EQ(r.FillEntry(2)->type, kFillClippedBitmap);
    // With an empty view matrix this is the fill's own scale: 40 twips for each bitmap pixel, or
    // two screen pixels.
    EXPECT_EQ(r.FillEntry(2)->deviceMatrix.a, 40 * kFixedOne);
    // A bitmap id that names nothing leaves a plain fill.
    EXPECT_EQ(r.FillEntry(3)->kind, FillKind::Solid);
    EXPECT_EQ(r.FillEntry(3)->bitmap, nullptr);
}

// ---- outside checks

std::string ToolPath(const std::string& name) { return std::string(VEXO_TOOLS_DIR) + "/" + name; }

// The tool's files must equal what the writer makes inside this process, so the writer has to give
// the same bytes on every run. An unknown name must fail and be named on the error stream, with
// nothing on standard output.
TEST(SwfGen, WritesTheCatalogueByteForByte) {
    swftest::TempDir dir;
    const swftest::ProcessResult run = swftest::RunProcess({ToolPath("swfgen"), dir.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    for (const std::string& name : gen::TestMovieNames()) {
        const gen::Movie movie = gen::MakeTestMovie(name);
        EXPECT_EQ(swftest::ReadFileBytes(dir.File(name + ".swf")), std::string(movie.bytes.begin(), movie.bytes.end()))
            << name;
    }
    const swftest::ProcessResult list = swftest::RunProcess({ToolPath("swfgen"), "--list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.out.find("bitmaps\n"), std::string::npos);
    const swftest::ProcessResult bad = swftest::RunProcess({ToolPath("swfgen"), dir.Path(), "no_such_movie"});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("no_such_movie"), std::string::npos);
}

TEST(SwfGen, AnIndependentParserDecodesEveryMovie) {
    swftest::TempDir dir;
    ASSERT_EQ(swftest::RunProcess({ToolPath("swfgen"), dir.Path()}).exitCode, 0);
    for (const std::string& name : gen::TestMovieNames()) {
        // Called by its bare name and not from the tools folder, so swfparser has to be installed;
        // no branch skips the test without it.
        const swftest::ProcessResult run = swftest::RunProcess({"swfparser", "-e", dir.File(name + ".swf")});
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
        // Checked apart from the exit code, since a parser can complain and still exit with 0.
        EXPECT_EQ(run.err, "") << name;
        EXPECT_NE(run.out.find("Signature='FWS', Version=4"), std::string::npos) << name;
        // The parser marks a tag whose fields do not add up to its length.
        EXPECT_EQ(run.out.find("FailingObject"), std::string::npos) << name << "\n" << run.out;
    }
}

}  // namespace
}  // namespace swf
