// Text fields: the built-in font movie, layout with device fonts, editing
// keys, the clipboard, mouse selection, scrolling through actions, the
// "_changed" frame of a bound variable, and keyboard focus between
// buttons and fields.
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/services.h"
#include "player_rig.h"
#include "process_runner.h"
#include "support/swf/action_assembler.h"
#include "support/swf/swf_writer.h"
#include "swf/font_movie.h"

namespace swf {
namespace {

using gen::ActionAssembler;
using gen::Bytes;
using gen::MovieWriter;
using gen::Place2;
using Rig = PlayerRig<>;

// The scale entries stay at one and the offsets are in twips, 20 to a pixel, so the 2000, 2000
// that FieldMovie passes puts a field's corner at pixel 100, 100.
Matrix Translate(int32_t x, int32_t y) { return Matrix{kFixedOne, 0, 0, kFixedOne, x, y}; }

// Writer flags: the record's first byte in the high 8 bits.
constexpr uint16_t kHasText = 0x8000, kWordWrap = 0x4000, kMultiline = 0x2000, kPassword = 0x1000,
                   kReadOnly = 0x0800, kHasMaxLength = 0x0200, kHasFont = 0x0100, kNoSelect = 0x0010;

// A field (character 2) of a device font named `font` (character 1) at
// depth 1, twips 2000 to 2000 + width across; frame 1 stops, frame 2
// ("total_changed") notes the change.
Bytes FieldMovie(gen::EditTextDef def, const std::string& font = "_sans", uint8_t fontFlags = 0,
                 const Bytes& firstActions = {}) {
    MovieWriter m;
    // The font goes in ahead of the field because the field refers to it by number. Its glyph and
    // code lists are empty, so the field has to get its outlines from elsewhere: the built-in font
    // movie.
    m.Tag(gen::kDefineFont2, gen::DefineFont2Body(1, font, fontFlags, {}, {}));
    // The parameter is a copy, so the caller's definition keeps its flags. Setting the font flag
    // here lets Field leave it out; a test that builds its movie without this function must set
    // both the flag and the font number itself.
    def.flags |= kHasFont;
    def.fontId = 1;
    m.Tag(gen::kDefineEditText, gen::DefineEditTextBody(2, def));
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(2).Name("field").At(Translate(2000, 2000))));
    ActionAssembler stop;
    stop.Op(gen::kActionStop);
    // Given actions replace the stop instead of running before it, so a caller that passes its own
    // must end them with a stop, or the movie plays on into the second frame.
    m.Tag(gen::kDoAction, firstActions.empty() ? stop.Finish() : firstActions);
    m.ShowFrame();
    // The label is the variable name from Field, "total", with "_changed" added. Renaming one
    // without the other would leave edits with no frame to run.
    m.Tag(gen::kFrameLabel, gen::FrameLabelBody("total_changed"));
    ActionAssembler note;
    // The first "changed" is the name to assign to, and the second is read for its value, to which
    // "x" is appended. The variable therefore counts the runs: "x" after one, "xx" after two.
    note.Push("changed").Push("changed").Op(gen::kActionGetVariable).Push("x").Op(gen::kActionStringAdd);
    note.Op(gen::kActionSetVariable).Op(gen::kActionStop);
    m.Tag(gen::kDoAction, note.Finish());
    m.ShowFrame();
    return m.Finish().bytes;
}

// Sizes are in twips: the bounds make a field 200 by 100 pixels, and the default height of 240 is
// a 12 pixel font. The text flag is set just when there is text, so the flags and the record
// agree.
gen::EditTextDef Field(const std::string& text, uint16_t flags = 0, uint16_t height = 240) {
    gen::EditTextDef def;
    def.bounds = Rect{0, 4000, 0, 2000};
    def.flags = static_cast<uint16_t>(flags | (text.empty() ? 0 : kHasText));
    def.height = height;
    def.variable = "total";
    def.text = text;
    return def;
}

// Finds the field by its place, depth 1 under the level's root, where FieldMovie puts it. Call it
// again after a replay instead of keeping the old pointer, since the object there may have been
// rebuilt.
EditText* FieldOf(Rig& rig) {
    DisplayObject* o = rig.player.Display().ChildAt(rig.player.Root()->Object(), 1);
    return DisplayList::FieldOf(o);
}

// Loads the movie, draws it once (the layout) and gives the field focus.
EditText* Focus(Rig& rig, const Bytes& movie) {
    rig.Load(movie);
    EditText* e = FieldOf(rig);
    if (!e) return nullptr;
    // The field covers pixels 100 to 300 across and 100 to 200 down, so 110, 110 is inside it. The
    // press also places the caret, which is why tests call SetSelection after this and not before.
    rig.player.MouseDown(110, 110);
    rig.player.MouseUp(110, 110);
    return e;
}

// Narrows each 16-bit character to one byte, which is enough for the single-byte codes the tests
// compare, such as 0x80 for the euro.
std::string Text(const EditText* e) {
    std::string s;
    for (char16_t c : e->Text()) s.push_back(static_cast<char>(c));
    return s;
}

// ---- the font movie

TEST(FontMovie, InflatesToTheMovieOfTwelveFonts) {
    std::vector<uint8_t> movie;
    const int64_t size = InflateFontMovie(movie);
    ASSERT_GT(size, 0);
    ASSERT_EQ(static_cast<size_t>(size), movie.size());
    EXPECT_EQ(std::string(movie.begin(), movie.begin() + 3), "FWS");
    EXPECT_EQ(movie[3], 4);
    // The length is stored low byte first. The shifts bind tighter than the ors, so the four bytes
    // need no parentheses.
    EXPECT_EQ(movie[4] | movie[5] << 8 | movie[6] << 16 | movie[7] << 24, size);  // the file-length field
    // This timeline has no display list or player behind it. The seek runs the first frame's tags,
    // and the checks below read what they defined.
    Timeline t;
    t.AddData(movie.data(), movie.size());
    t.SeekFrame(0, false);
    EXPECT_EQ(t.FrameRect(), (Rect{0, 6000, 0, 10000}));
    // The rate is 16.16 fixed point, so 12 frames a second is 12 << 16.
    EXPECT_EQ(t.FrameRate(), 12 << 16);
    EXPECT_EQ(t.FrameCount(), 1);
    struct Row {
        uint16_t id;
        const char* name;
        uint8_t flags;
    };
    // The ids are odd and go by family, then style: 1 + 8 * family + 2 * style, with the style in
    // the low two bits of the flags. Arial with flags 0x91 is family 1, style 1, so 1 + 8 + 2 =
    // 11.
    const Row rows[] = {{1, "Times New Roman", 0x90}, {3, "Times New Roman", 0x91}, {5, "Times New Roman", 0x92},
                        {7, "Times New Roman", 0x93}, {9, "Arial", 0x90},           {11, "Arial", 0x91},
                        {13, "Arial", 0x92},          {15, "Arial", 0x93},          {17, "Courier New", 0x90},
                        {19, "Courier New", 0x91},    {21, "Courier New", 0x92},    {23, "Courier New", 0x93}};
    for (const Row& r : rows) {
        const Character* c = t.FindCharacter(r.id);
        ASSERT_NE(c, nullptr) << r.id;
        EXPECT_EQ(c->tagCode, kTagDefineFont2);
        EXPECT_EQ(c->flags, r.flags) << r.id;
        EXPECT_EQ(c->glyphCount, 224) << r.id;
        // The name is located by an offset into the tag's bytes and a length, so the string is
        // built from both and does not count on a terminating zero.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(c->Bytes()) + c->nameOffset, c->nameLength), r.name);
    }
    // The independent parser reads the header and the fonts' leading
    // fields (it takes every code table as 16-bit, so it stops there).
    swftest::TempDir dir;
    swftest::WriteFileBytes(dir.File("fonts.swf"), std::string(movie.begin(), movie.end()));
    const swftest::ProcessResult run = swftest::RunProcess({"swfparser", "-e", dir.File("fonts.swf")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Signature='FWS', Version=4, FileLength=" + std::to_string(size)), std::string::npos);
    EXPECT_NE(run.out.find("FrameCount=1"), std::string::npos);
    for (const Row& r : rows) {
        char prefix[64];
        // Spells the start of the tag as Python prints bytes: the id in two bytes, the flags, a
        // byte of 1, the name's length, the name, then the glyph count 224 as e0 00. For id 17
        // that is \x11\x00\x90\x01\x0bCourier New\xe0\x00.
        std::snprintf(prefix, sizeof prefix, "\\x%02x\\x00\\x%02x\\x01\\x%02x", r.id, r.flags,
                      static_cast<unsigned>(std::string(r.name).size()));
        std::string expected = std::string("raw_payload: b'") + prefix + r.name + "\\xe0\\x00";
        // Python writes printable bytes as themselves.
        for (const char* from : {"\\x09", "\\x0b", "\\x0d"}) {
            // Python prints byte 9 as \t and byte 13 as \r but has no short form for 11, so that
            // entry maps to itself. Replacing the first match is enough: 9 and 13 occur just as
            // ids, once in a string.
            const size_t at = expected.find(from);
            if (at != std::string::npos) expected.replace(at, 4, from[3] == '9' ? "\\t" : from[3] == 'b' ? "\\x0b" : "\\r");
        }
        EXPECT_NE(run.out.find(expected), std::string::npos) << r.id << " " << expected;
    }
}

TEST(FontMovie, SecondFieldDoesNotInflateAgain) {
    Rig rig;
    // The counter is shared by the whole process and other tests raise it too, so the test
    // compares against its value at the start and not against zero.
    const int before = FontMovieInflations();
    rig.Load(FieldMovie(Field("abc")));
    EXPECT_EQ(FontMovieInflations(), before + 1);
    ASSERT_NE(rig.player.FontTimeline(), nullptr);
    // Going to the second frame and back replays the frame that places the field, and the repaint
    // draws it again. Both must make do with the font timeline that is already loaded.
    rig.player.Root()->GotoFrame(1);
    rig.player.Root()->GotoFrame(0);
    rig.player.Repaint();
    EXPECT_EQ(FontMovieInflations(), before + 1);
}

// ---- layout and drawing

// Pango lays out the same text in Liberation Sans at 36 px: the field's
// 720-twip "_sans" line is as wide within a pixel.
TEST(EditTextLayout, SansWidthMatchesPango) {
    Rig rig;
    rig.Load(FieldMovie(Field("Hxg 123", 0, 720)));
    EditText* e = FieldOf(rig);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->Font(), nullptr);
    // Id 9 is the plain Arial of the font movie, which is what "_sans" without style flags
    // resolves to.
    EXPECT_EQ(e->Font()->id, 9);
    // TextWidth is in twips, so dividing by 20 gives the pixels that Pango's width is compared
    // with.
    const double ours = e->TextWidth(0) / 20.0;
    // Nothing is drawn on this surface. Pango needs a Cairo context to measure with, and any small
    // size will do.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    // With metric hinting on, each advance would be rounded to whole pixels, and over seven
    // characters the error could pass the one pixel allowed below.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    PangoFontDescription* font = pango_font_description_from_string("Liberation Sans");
    // The absolute size is in device units, so 720 / 20 = 36 pixels whatever the resolution. A
    // size in points would be scaled by the context's dots per inch.
    pango_font_description_set_absolute_size(font, 36 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "Hxg 123", -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double theirs = logical.width / static_cast<double>(PANGO_SCALE);
    pango_font_description_free(font);
    cairo_font_options_destroy(options);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    EXPECT_NEAR(ours, theirs, 1.0);
    // And the glyphs are painted: dark pixels inside the field.
    int dark = 0;
    // The loops cover the field's own rectangle in pixels. The text is black on white, so one
    // colour byte below 128 is enough to call a pixel dark.
    for (int y = 100; y < 200; ++y) {
        for (int x = 100; x < 300; ++x) dark += (rig.host.image.Pixel(x, y) & 0xFF) < 128;
    }
    EXPECT_GT(dark, 100);
}

// The field as swf-render paints it against Cairo's drawing of the same
// text in Liberation Sans at 36 px (hinting off): the pixels that differ by
// more than 10 % lie along the glyph outlines, no more of them than the
// outlines are long.
TEST(EditTextLayout, RenderMatchesCairo) {
    // A frame of 4000 by 1000 twips is 200 by 50 pixels, the size of the Cairo surface below; the
    // two pictures must match in size to be compared pixel by pixel.
    MovieWriter m(Rect{0, 4000, 0, 1000});
    m.Tag(gen::kDefineFont2, gen::DefineFont2Body(1, "_sans", 0, {}, {}));
    gen::EditTextDef def = Field("Hxg 123", kHasFont, 720);
    def.fontId = 1;
    // Placed 200 twips in, the 3800 wide field ends exactly at the frame's right edge. The same
    // 200 twips are the 10 pixels at which Cairo starts its text.
    def.bounds = Rect{0, 3800, 0, 1000};
    m.Tag(gen::kDefineEditText, gen::DefineEditTextBody(2, def));
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, Place2().Id(2).At(Translate(200, 0))));
    m.ShowFrame();
    const Bytes movie = m.Finish().bytes;
    swftest::TempDir dir;
    swftest::WriteFileBytes(dir.File("field.swf"), std::string(movie.begin(), movie.end()));
    const swftest::ProcessResult render = swftest::RunProcess(
        {std::string(VEXO_TOOLS_DIR) + "/swf-render", dir.File("field.swf"), "1", dir.File("ours.png")});
    ASSERT_EQ(render.exitCode, 0) << render.err;
    // The field's baseline: the font's ascent at 720 twips.
    Rig rig;
    rig.Load(movie);
    const Character* font = FieldOf(rig) ? FieldOf(rig)->Font() : nullptr;
    ASSERT_NE(font, nullptr);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 50);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    PangoFontDescription* desc = pango_font_description_from_string("Liberation Sans");
    pango_font_description_set_absolute_size(desc, 36 * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, "Hxg 123", -1);
    const double baseline = pango_layout_get_baseline(layout) / static_cast<double>(PANGO_SCALE);
    // Ours: the ascent (927 of 1024 units for Liberation Sans) at 36 px.
    const double ourBaseline = 927.0 * 720 / 1024 / 20;
    // Pango draws a layout from its top left corner, so the difference of the two baselines is the
    // height at which both texts stand on the same line.
    cairo_move_to(cr, 10, ourBaseline - baseline);
    pango_cairo_show_layout(cr, layout);
    // Cairo may still hold drawing back; the pixels may be read directly only after a flush.
    cairo_surface_flush(surface);
    // The outline length: the pixels Cairo painted partly.
    int outline = 0;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 200; ++x) {
            // Rows are stride bytes apart, which can be more than 4 * 200. Values strictly between
            // 0 and 255 are pixels the glyph edge covers in part; full ink and bare background are
            // left out.
            const int v = data[y * stride + 4 * x];
            outline += v > 0 && v < 255;
        }
    }
    // The picture has to be saved before the surface is destroyed below.
    ASSERT_EQ(cairo_surface_write_to_png(surface, dir.File("cairo.png").c_str()), CAIRO_STATUS_SUCCESS);
    pango_font_description_free(desc);
    cairo_font_options_destroy(options);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // The AE metric counts the pixels that differ beyond the fuzz and prints the count on standard
    // error. The exit code is not asserted, because compare also exits nonzero when the images
    // merely differ.
    const swftest::ProcessResult cmp = swftest::RunProcess(
        {"compare", "-metric", "AE", "-fuzz", "10%", dir.File("ours.png"), dir.File("cairo.png"), "null:"});
    const int differing = std::atoi(cmp.err.c_str());
    // Guards the next check: a blank Cairo picture would have no outline at all, and the limit
    // taken from it would mean nothing.
    EXPECT_GT(outline, 100);
    EXPECT_LE(differing, outline) << cmp.err;
}

TEST(EditTextLayout, PasswordFontsAndNarrowFields) {
    {
        Rig plain, hidden;
        plain.Load(FieldMovie(Field("****")));
        hidden.Load(FieldMovie(Field("abcd", kPassword)));
        // Makes sure the equality below does not compare two empty layouts. The hidden field is as
        // wide as four asterisks, while GetText still returns what it really holds.
        ASSERT_GT(FieldOf(plain)->TextWidth(0), 0);
        EXPECT_EQ(FieldOf(hidden)->TextWidth(0), FieldOf(plain)->TextWidth(0));
        EXPECT_EQ(FieldOf(hidden)->GetText(), "abcd");
    }
    struct FontCase {
        const char* name;
        uint8_t flags;
        uint16_t id;
    };
    // The low two flag bits add to the family's first id: "_sans" starts at 9, so style 2 gives 9
    // + 2 * 2 = 13. The last row pins that "Arial" is not matched by name like the underscored
    // ones: it gets id 3, the bold Times New Roman.
    for (const FontCase& c : {FontCase{"_sans", 0x02, 13}, FontCase{"_sans", 0x03, 15}, FontCase{"_typewriter", 0x01, 19},
                              FontCase{"_serif", 0, 1}, FontCase{"Arial", 0x01, 3}}) {
        Rig rig;
        rig.Load(FieldMovie(Field("a"), c.name, c.flags));
        ASSERT_NE(FieldOf(rig)->Font(), nullptr) << c.name;
        EXPECT_EQ(FieldOf(rig)->Font()->id, c.id) << c.name << int(c.flags);
    }
    // A field narrower than one character still puts one on each line.
    gen::EditTextDef narrow = Field("abcdef", kMultiline | kWordWrap);
    // Ten twips is half a pixel, less than any of the six letters needs, so word wrap has to break
    // after each one and six lines come out.
    narrow.bounds = Rect{0, 10, 0, 2000};
    Rig rig;
    rig.Load(FieldMovie(narrow));
    EXPECT_EQ(FieldOf(rig)->LineCount(), 6);
    // A size of 0 still lays out with lines a twip high.
    Rig zero;
    zero.Load(FieldMovie(Field("ab\rcd", kMultiline, 0)));
    EXPECT_GE(FieldOf(zero)->LineHeight(), 1);
    EXPECT_GE(FieldOf(zero)->VisibleLines(), 1);
}

// ---- editing

struct KeyStep {
    // Either a key constant or a plain character code such as 'x'; HandleKey takes both.
    int key;
    int modifiers;
};

TEST(EditTextKeys, TableOfEdits) {
    struct Case {
        const char* name;
        const char* text;
        uint16_t flags;
        // Both are positions between characters, with a return counting as one. The anchor stays
        // while shift moves the caret, so selecting leftwards leaves the caret below the anchor;
        // equal values mean no selection.
        int anchor, caret;
        std::vector<KeyStep> keys;
        const char* after;
        int afterAnchor, afterCaret;
    };
    // Up from 7 in "abcd\refgh": the second line starts at 5, so the column is 2 and the caret
    // lands on 2. Down from 3 in "abcd\ref" wants column 3, but "ef" has two letters, so it stops
    // at the end, 5 + 2 = 7. The overwrite row presses Insert twice because that mode outlives the
    // player, and the later rows expect inserting.
    const std::vector<Case> cases = {
        {"typing inserts", "abc", 0, 1, 1, {{'x', 0}, {'y', 0}}, "axybc", 3, 3},
        {"overwrite after key 5", "abc", 0, 0, 0, {{kKeyInsert, 0}, {'x', 0}, {'y', 0}, {kKeyInsert, 0}}, "xyc", 2, 2},
        {"shift-left selects", "abcd", 0, 3, 3, {{kKeyLeft, kModShift}, {kKeyLeft, kModShift}}, "abcd", 3, 1},
        {"control-right to the next word", "ab cd-ef", 0, 0, 0, {{kKeyRight, kModControl}}, "ab cd-ef", 3, 3},
        {"control-left to the word start", "ab cd-ef", 0, 8, 8, {{kKeyLeft, kModControl}}, "ab cd-ef", 6, 6},
        {"home and shift-end", "ab\rcdef", kMultiline, 5, 5, {{kKeyHome, 0}, {kKeyEnd, kModShift}}, "ab\rcdef", 3, 7},
        {"control-end and control-home", "ab\rcd", kMultiline, 1, 1, {{kKeyEnd, kModControl}}, "ab\rcd", 5, 5},
        {"up keeps the column", "abcd\refgh", kMultiline, 7, 7, {{kKeyUp, 0}}, "abcd\refgh", 2, 2},
        {"down keeps the column", "abcd\ref", kMultiline, 3, 3, {{kKeyDown, 0}}, "abcd\ref", 7, 7},
        {"select all", "abcd", 0, 1, 1, {{kKeySelectAll, 0}}, "abcd", 4, 0},
        {"backspace", "abcd", 0, 2, 2, {{kKeyBackspace, 0}}, "acd", 1, 1},
        {"delete", "abcd", 0, 2, 2, {{kKeyDelete, 0}}, "abd", 2, 2},
        {"control-delete takes a word", "ab cd", 0, 0, 0, {{kKeyDelete, kModControl}}, "cd", 0, 0},
        {"read-only keeps its text", "abcd", kReadOnly, 2, 2, {{kKeyBackspace, 0}, {'x', 0}}, "abcd", 2, 2},
        {"enter only when multiline", "ab", 0, 1, 1, {{kKeyEnter, 0}}, "ab", 1, 1},
        {"enter in a multiline field", "ab", kMultiline, 1, 1, {{kKeyEnter, 0}}, "a\rb", 2, 2},
        {"maximum length", "abcd", kHasMaxLength, 4, 4, {{'x', 0}, {'y', 0}}, "abcdx", 5, 5},
    };
    for (const Case& c : cases) {
        Rig rig;
        gen::EditTextDef def = Field(c.text, c.flags);
        // Set for all the cases, but it counts just where the flag is given. There "abcd" has room
        // for one more: the x goes in and the y is dropped.
        def.maxLength = 5;
        EditText* e = Focus(rig, FieldMovie(def));
        ASSERT_NE(e, nullptr) << c.name;
        e->SetSelection(c.anchor, c.caret);
        for (const KeyStep& k : c.keys) rig.player.HandleKey(k.key, k.modifiers);
        EXPECT_EQ(Text(e), c.after) << c.name;
        EXPECT_EQ(e->Anchor(), c.afterAnchor) << c.name;
        EXPECT_EQ(e->Caret(), c.afterCaret) << c.name;
    }
    // Checks that the table left the shared insert mode as later tests need it.
    EXPECT_TRUE(EditTextInsertMode());
}

TEST(EditTextKeys, ClipboardCutCopyPaste) {
    Rig rig;
    Clipboard clipboard;
    // The clipboard is declared before the scope that installs it, so it is destroyed after the
    // scope has ended.
    ServiceScope scope(nullptr, nullptr, nullptr, &clipboard);
    gen::EditTextDef def = Field("hello", kHasMaxLength | kMultiline);
    def.maxLength = 8;
    EditText* e = Focus(rig, FieldMovie(def));
    ASSERT_NE(e, nullptr);
    e->SetSelection(0, 2);
    rig.player.HandleKey(kKeyCopy, 0);
    EXPECT_EQ(clipboard.Text(), "he");
    // Copying leaves the selection as it was, so the cut takes the same two letters without
    // selecting them again.
    rig.player.HandleKey(kKeyCut, 0);
    EXPECT_EQ(Text(e), "llo");
    e->SetSelection(3, 3);
    clipboard.SetText("a\r\nb");  // read as a, return, b
    rig.player.HandleKey(kKeyPaste, 0);
    EXPECT_EQ(Text(e), "lloa\rb");
    // Only what fits goes in: two more of "xyz".
    clipboard.SetText("xyz");
    rig.player.HandleKey(kKeyPaste, 0);
    EXPECT_EQ(Text(e), "lloa\rbxy");
    // Characters without a Windows-1252 form are dropped; the euro has one.
    e->SetSelection(0, 8);
    clipboard.SetText("\xE2\x82\xAC\xE2\x88\x9E!");  // euro, infinity, !
    rig.player.HandleKey(kKeyPaste, 0);
    EXPECT_EQ(Text(e), "\x80!");
    // Password fields never copy.
    Rig secret;
    ServiceScope scope2(nullptr, nullptr, nullptr, &clipboard);
    EditText* p = Focus(secret, FieldMovie(Field("abc", kPassword)));
    clipboard.SetText("kept");
    p->SetSelection(0, 3);
    secret.player.HandleKey(kKeyCopy, 0);
    EXPECT_EQ(clipboard.Text(), "kept");
}

TEST(EditTextKeys, MaximumLengthCutsAPaste) {
    Rig rig;
    Clipboard clipboard;
    ServiceScope scope(nullptr, nullptr, nullptr, &clipboard);
    gen::EditTextDef def = Field("abcd", kHasMaxLength);
    def.maxLength = 5;
    EditText* e = Focus(rig, FieldMovie(def));
    e->SetSelection(4, 4);
    clipboard.SetText("xyz");
    // Four of the five places are taken, so the x goes in and the rest of the paste is cut off.
    rig.player.HandleKey(kKeyPaste, 0);
    EXPECT_EQ(Text(e), "abcdx");
}

TEST(EditTextKeys, EditFlags) {
    struct Case {
        uint16_t flags;
        bool selection;
        int expected;
    };
    // Bits 1, 2 and 8 appear just with a selection. Read-only loses 1, 4 and 8, the ones that
    // would change the text; a password field loses 1 and 2; a field that cannot be selected has
    // none, not even 16.
    for (const Case& c : {Case{0, false, 16 | 4}, Case{0, true, 16 | 2 | 1 | 8 | 4}, Case{kReadOnly, true, 16 | 2},
                          Case{kPassword, true, 16 | 8 | 4}, Case{kNoSelect, true, 0}}) {
        Rig rig;
        rig.Load(FieldMovie(Field("abc", c.flags)));
        EditText* e = FieldOf(rig);
        e->SetSelection(0, c.selection ? 2 : 0);
        EXPECT_EQ(e->GetEditFlags(), c.expected) << c.flags;
    }
}

TEST(EditTextKeys, TypingIntoABoundFieldRunsItsChangedFrame) {
    Rig rig;
    EditText* e = Focus(rig, FieldMovie(Field("12")));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(rig.Var("total"), "12");  // the initial text went to the variable
    EXPECT_EQ(rig.player.FocusedEditText(), e);
    e->SetSelection(2, 2);
    rig.player.TypeText("3");
    EXPECT_EQ(rig.Var("total"), "123");
    EXPECT_EQ(rig.Var("changed"), "x");
    // A key that changes nothing runs nothing.
    rig.player.HandleKey(kKeyLeft, 0);
    EXPECT_EQ(rig.Var("changed"), "x");
    // An action setting the variable shows in the field unless it has focus.
    rig.player.HandleKey(kKeyBackspace, 0);
    // The left arrow had moved the caret from 3 to 2, so backspace takes the "2" out of "123", and
    // the changed frame runs a second time.
    EXPECT_EQ(rig.Var("total"), "13");
    EXPECT_EQ(rig.Var("changed"), "xx");
}

TEST(EditTextKeys, FocusSurvivesARebuildAndTheCaretBlinks) {
    Rig rig;
    EditText* e = Focus(rig, FieldMovie(Field("abcdef")));
    ASSERT_NE(e, nullptr);
    rig.player.HandleKey(kKeyEnd, 0);
    rig.player.HandleKey(kKeyLeft, kModShift);
    rig.player.HandleKey(kKeyLeft, kModShift);
    // All five entries are on because the field is editable, is not a password field and has two
    // characters selected.
    EXPECT_EQ(rig.player.GetEditMenuState(), (std::array<int, 5>{1, 1, 1, 1, 1}));
    // Going back to the first frame replays it: the field keeps its
    // selection and the focus.
    rig.player.Root()->GotoFrame(1);
    rig.player.Root()->GotoFrame(0);
    // The replay may have built a new field, so it is looked up again and the old pointer is not
    // used from here on.
    EditText* again = FieldOf(rig);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(rig.player.FocusedEditText(), again);
    EXPECT_EQ(again->Anchor(), 6);
    EXPECT_EQ(again->Caret(), 4);
    // The caret timer shows and hides the caret.
    const bool on = rig.player.CaretOn();
    rig.player.OnTimer(kCursorTimerId);
    EXPECT_NE(rig.player.CaretOn(), on);
    rig.player.OnTimer(kCursorTimerId);
    EXPECT_EQ(rig.player.CaretOn(), on);
    // Without a focused field the edit menu is all off.
    rig.player.MouseDown(500, 350);
    EXPECT_EQ(rig.player.FocusedEditText(), nullptr);
    EXPECT_EQ(rig.player.GetEditMenuState(), (std::array<int, 5>{0, 0, 0, 0, 0}));
}

// ---- mouse

TEST(EditTextMouse, PressDragAndDoublePress) {
    Rig rig;
    rig.Load(FieldMovie(Field("one two three", 0, 240)));
    EditText* e = FieldOf(rig);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(rig.player.GetCursorType(), 0);
    rig.player.MouseMove(105, 105, false);
    EXPECT_EQ(rig.player.GetCursorType(), 3);
    EXPECT_EQ(rig.host.cursor, 3);
    // Press at the left edge, drag to the far right: everything selected.
    rig.player.MouseDown(100, 105);
    EXPECT_EQ(e->Caret(), 0);
    EXPECT_TRUE(e->Selecting());
    // The field ends at pixel 300, so 299 is still inside but past the last letter, and the caret
    // goes to 13, the length of "one two three".
    rig.player.MouseMove(299, 105, true);
    rig.player.MouseUp(299, 105);
    EXPECT_FALSE(e->Selecting());
    EXPECT_EQ(e->Anchor(), 0);
    EXPECT_EQ(e->Caret(), 13);
    // A press in the middle of "two" and a second one there within 500 ms.
    const int twoX = 100 + (e->TextWidth(0) * 5 / 13) / 20;
    rig.player.MouseDown(twoX, 105);
    rig.player.MouseUp(twoX, 105);
    rig.clock.Advance(300);
    rig.player.MouseDown(twoX, 105);
    rig.player.MouseUp(twoX, 105);
    // Taking the smaller and larger end checks which word is selected without fixing the side the
    // caret is on.
    EXPECT_EQ(std::min(e->Anchor(), e->Caret()), 4);
    EXPECT_EQ(std::max(e->Anchor(), e->Caret()), 7);
    // After 500 ms a press only places the caret.
    rig.clock.Advance(600);
    rig.player.MouseDown(twoX, 105);
    EXPECT_EQ(e->Anchor(), e->Caret());
}

TEST(EditTextMouse, SelectingPastTheBottomScrolls) {
    gen::EditTextDef def = Field("1\r2\r3\r4\r5\r6\r7\r8", kMultiline);
    def.bounds = Rect{0, 4000, 0, 600};  // pixels 100 to 130 down
    Rig rig;
    rig.Load(FieldMovie(def));
    EditText* e = FieldOf(rig);
    ASSERT_NE(e, nullptr);
    rig.player.MouseDown(105, 102);
    EXPECT_EQ(e->Scroll(), 0);
    // Each drag step below the bottom edge scrolls one line, so two steps give 2, and one step
    // above the top edge takes it back to 1.
    rig.player.MouseMove(105, 200, true);
    rig.player.MouseMove(105, 201, true);
    EXPECT_EQ(e->Scroll(), 2);
    rig.player.MouseMove(105, 50, true);
    EXPECT_EQ(e->Scroll(), 1);
    rig.player.MouseUp(105, 50);
    EXPECT_GT(std::max(e->Anchor(), e->Caret()), 0);
}

TEST(EditTextMouse, ScrollThroughActions) {
    // Each line pushes the name to set first and the value after it. The field is reached through
    // its variable, "total", not its instance name, and the actions run during the load, so the
    // line count must be known by then.
    ActionAssembler a;
    a.Push("lines").Push("total.maxscroll").Op(gen::kActionGetVariable).Op(gen::kActionSetVariable);
    a.Push("total.scroll").Push("3").Op(gen::kActionSetVariable);
    a.Push("now").Push("total.scroll").Op(gen::kActionGetVariable).Op(gen::kActionSetVariable);
    a.Push("other").Push("total.width").Op(gen::kActionGetVariable).Op(gen::kActionSetVariable);
    a.Op(gen::kActionStop);
    gen::EditTextDef def = Field("1\r2\r3\r4\r5\r6\r7\r8\r9\r10", kMultiline);
    def.bounds = Rect{0, 4000, 0, 600};
    Rig rig;
    rig.Load(FieldMovie(def, "_sans", 0, a.Finish()));
    EditText* e = FieldOf(rig);
    ASSERT_NE(e, nullptr);
    const int visible = e->VisibleLines();
    ASSERT_LT(visible, 10);
    // The script's numbers start at 1 and Scroll() at 0: setting 3 gives 2 here. The largest is
    // the line count less the visible lines plus one, so ten lines with two visible would give 9.
    EXPECT_EQ(rig.Var("lines"), std::to_string(10 - visible + 1));
    EXPECT_EQ(rig.Var("now"), "3");
    EXPECT_EQ(e->Scroll(), 2);
    EXPECT_EQ(rig.Var("other"), "");
}

// ---- focus

// Three buttons in a row and a field below them.
Bytes FocusMovie() {
    MovieWriter m;
    gen::ShapeBuilder box;
    box.fills.push_back(gen::SolidFill(ColorWord(0, 0, 255)));
    box.Fill1(1).Box(0, 0, 1000, 1000);
    m.Tag(gen::kDefineShape, gen::DefineShapeBody(1, Rect{0, 1000, 0, 1000}, box));
    for (int i = 0; i < 3; ++i) {
        ActionAssembler a;
        const std::string name(1, static_cast<char>('a' + i));
        // Each button appends its own letter to "log", so the string tells which buttons ran and
        // in what order.
        a.Push("log").Push("log").Op(gen::kActionGetVariable).Push(name).Op(gen::kActionStringAdd);
        a.Op(gen::kActionSetVariable);
        std::vector<std::pair<uint16_t, Bytes>> conditions = {{1u << 3, a.Finish()}};
        if (i == 2) {
            // Key "k" (107) in bits 9 to 15.
            ActionAssembler k;
            k.Push("key").Push("k").Op(gen::kActionSetVariable);
            // 107 << 9 is 54784, which still fits in 16 bits. The low nine bits stay clear, so the
            // key alone sets this condition off.
            conditions.emplace_back(static_cast<uint16_t>(107 << 9), k.Finish());
        }
        // The record's 0x0F turns on all four button states, so the one square is both what is
        // seen and the area that reacts to the mouse.
        m.Tag(gen::kDefineButton2,
              gen::DefineButton2Body(static_cast<uint16_t>(10 + i), false,
                                     {{0x0F, 1, 1, Matrix{kFixedOne, 0, 0, kFixedOne, 0, 0}, {}}}, conditions));
        // The left edges are at 1000, 3000 and 5000 twips, pixels 50, 150 and 250. The key tests
        // tell the buttons apart by these numbers.
        m.Tag(gen::kPlaceObject2,
              gen::PlaceObject2Body(static_cast<uint16_t>(1 + i), Place2().Id(static_cast<uint16_t>(10 + i)).At(Translate(1000 + 2000 * i, 1000))));
    }
    ActionAssembler stop;
    stop.Push("log").Push("").Op(gen::kActionSetVariable).Op(gen::kActionStop);
    m.Tag(gen::kDoAction, stop.Finish());
    m.ShowFrame();
    return m.Finish().bytes;
}

TEST(KeyFocus, TabWrapsAndArrowsMoveAndEnterPresses) {
    Rig rig;
    rig.Load(FocusMovie());
    // Names the focused button by its horizontal place, or gives -1 when no button has the focus.
    auto focusX = [&] {
        const DisplayObject* f = rig.player.FocusedButton();
        return f ? f->matrix.tx : -1;
    };
    // With nothing focused yet, the first Tab goes to the leftmost button.
    rig.player.HandleKey(kKeyTab, 0);
    EXPECT_EQ(focusX(), 1000);
    rig.player.HandleKey(kKeyTab, 0);
    EXPECT_EQ(focusX(), 3000);
    rig.player.HandleKey(kKeyTab, 0);
    rig.player.HandleKey(kKeyTab, 0);
    EXPECT_EQ(focusX(), 1000);  // wrapped
    rig.player.HandleKey(kKeyTab, kModShift);
    EXPECT_EQ(focusX(), 5000);  // leftwards from the first to the last
    rig.player.HandleKey(kKeyTab, kModShift);
    EXPECT_EQ(focusX(), 3000);
    // The yellow rectangle around the focused button (pixels 150 to 200).
    EXPECT_EQ(rig.host.image.Pixel(151, 75) & 0xFFFFFF, 0xFFFF00u);
    // The middle of the button keeps its blue, so the focus mark is an outline and not a filled
    // box.
    EXPECT_EQ(rig.host.image.Pixel(175, 75) & 0xFFFFFF, 0x0000FFu);
    rig.player.HandleKey(kKeyLeft, 0);
    EXPECT_EQ(focusX(), 1000);
    rig.player.HandleKey(kKeyRight, 0);
    rig.player.HandleKey(kKeyRight, 0);
    EXPECT_EQ(focusX(), 5000);
    // Enter and space both run the focused button's actions, so the third button logs its "c"
    // twice.
    rig.player.HandleKey(kKeyEnter, 0);
    rig.player.HandleKey(' ', 0);
    EXPECT_EQ(rig.Var("log"), "cc");
    // A key condition runs its actions wherever the focus is.
    rig.player.HandleKey('k', 0);
    EXPECT_EQ(rig.Var("key"), "k");
    // The mouse takes the rectangle away.
    rig.player.MouseMove(10, 10, false);
    // The first move is over empty ground and this one enters the first button, which starts at
    // pixel 50.
    rig.player.MouseMove(60, 60, false);
    EXPECT_TRUE(RectIsEmpty(rig.player.Display().FocusRect()));
}

TEST(KeyFocus, CursorTypes) {
    Rig rig;
    rig.Load(FocusMovie());
    EXPECT_EQ(rig.player.GetCursorType(), 0);
    rig.player.MouseMove(60, 60, false);
    EXPECT_EQ(rig.player.GetCursorType(), 2);
    // The pointer leaves the button before the zoom, so the 1 below comes from the zoomed view and
    // not from a button under the mouse.
    rig.player.MouseMove(500, 300, false);
    rig.player.ZoomIn();
    EXPECT_EQ(rig.player.GetCursorType(), 1);
    Rig text;
    text.Load(FieldMovie(Field("abc")));
    EXPECT_EQ(text.player.GetPopupMenuKind(), 3);
    text.player.MouseMove(110, 110, false);
    EXPECT_EQ(text.player.GetCursorType(), 3);
    EXPECT_EQ(text.player.GetPopupMenuKind(), 0);  // the edit menu over a field
}

}  // namespace
}  // namespace swf
