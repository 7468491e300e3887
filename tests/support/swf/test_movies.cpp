/*
 * Builds small SWF movies in memory and hands them out by name. A builder function starts a
 * MovieWriter, writes tags in file order and returns what Finish gives; bodies come from helpers
 * for shapes, matrices, colour transforms and action code. Definition tags give a character an id,
 * later placement tags put that id at a depth, and ShowFrame closes a frame, so a character has to
 * be defined before the frame that shows it. Catalogue maps names to builders, and the two public
 * lookup functions both read it. Coordinates are in twips, 20 to a pixel, with y growing
 * downwards.
 */
#include "support/swf/test_movies.h"

#include <functional>
#include <map>
#include <stdexcept>

#include "support/swf/action_assembler.h"

namespace swf::gen {

namespace {

Matrix Translate(int32_t x, int32_t y) { return {kFixedOne, 0, 0, kFixedOne, x, y}; }

// Takes the four multipliers first and then the four addends, both in red, green, blue, alpha
// order, while the struct interleaves them and puts alpha first, so the initialiser below has to
// reorder them. A multiplier of 256 means 1.0. The leading 0 is a placeholder for the flags, which
// CxUpdateFlags sets once the values are in.
ColorTransform Cx(int16_t rm, int16_t gm, int16_t bm, int16_t am, int16_t ra, int16_t ga, int16_t ba, int16_t aa) {
    ColorTransform cx{0, am, aa, rm, ra, gm, ga, bm, ba};
    CxUpdateFlags(cx);
    return cx;
}

// Style indexes in shape records count from 1, with 0 meaning no style, so Fill0(1) and Line(1)
// pick the single entries pushed here. The outline is 20 twips wide and centred on the edge, so it
// reaches 10 twips beyond the box: a 2000 by 1000 box covers -10 to 2010 and -10 to 1010.
ShapeBuilder BoxShape(uint32_t colour, int32_t w, int32_t h) {
    ShapeBuilder s;
    s.fills.push_back(SolidFill(colour));
    s.lines.push_back({20, 0xFF000000});
    s.Fill0(1).Line(1).Box(0, 0, w, h);
    return s;
}

// Runs the callback on a fresh assembler and returns the finished bytes. Branch labels therefore
// belong to one action block: two blocks may reuse a name, but a jump can't reach a label in
// another block.
Bytes Actions(const std::function<void(ActionAssembler&)>& build) {
    ActionAssembler a;
    build(a);
    return a.Finish();
}

// Frames, labels, placements of both kinds, moves and removals.
Movie FramesMovie() {
    MovieWriter m({0, 8000, 0, 6000}, 0x0C00);
    m.Tag(kSetBackgroundColor, SetBackgroundColorBody(ColorWord(0x33, 0x66, 0x99)));
    m.Tag(kDefineShape, DefineShapeBody(1, {-10, 2010, -10, 1010}, BoxShape(ColorWord(255, 0, 0), 2000, 1000)));
    ShapeBuilder curved;
    curved.fills.push_back(SolidFill(ColorWord(0, 160, 0)));
    // A dome: two quadratic curves rise from (0, 500) to the top at (500, 0) and fall to (1000,
    // 500), with control points in the upper corners, and the last line closes the base so that
    // the fill has a complete outline.
    curved.Fill1(1).MoveTo(0, 500).CurveTo(0, 0, 500, 0).CurveTo(1000, 0, 1000, 500).LineTo(0, 500);
    m.Tag(kDefineShape2, DefineShapeBody(2, {0, 1000, 0, 500}, curved));

    m.Tag(kFrameLabel, FrameLabelBody("start"));
    m.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Id(1).At(Translate(200, 300))));
    m.Tag(kDoAction, Actions([](ActionAssembler& a) { a.Push("x").Push("1").Op(kActionSetVariable); }));
    m.ShowFrame();

    // A move names only the depth and carries no id, so it works on whatever frame 1 left at depth
    // 1. It needs that placement to come first.
    m.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Move().At(Translate(400, 300))));
    // The older PlaceObject tag names both character and depth. The transform turns the green (0,
    // 160, 0) of shape 2 into (10, 150, 0): red is 0 * 128 / 256 + 10 and green is 160 - 10.
    m.Tag(kPlaceObject, PlaceObjectBody(2, 2, Translate(1000, 2000), Cx(128, 256, 256, 256, 10, -10, 0, 0)));
    m.Tag(kFrameLabel, FrameLabelBody("Middle"));
    m.ShowFrame();

    m.Tag(kRemoveObject, RemoveObjectBody(1, 1));
    // Shape 1 comes back at a new depth after its removal from depth 1. The matrix halves x and
    // doubles y, so the 2000 by 1000 box is drawn 1000 by 2000.
    m.Tag(kPlaceObject2, PlaceObject2Body(3, Place2().Id(1).At(Matrix{kFixedOne / 2, 0, 0, kFixedOne * 2, 100, 100}).Ratio(7).Name("box")));
    m.Tag(kDoAction, Actions([](ActionAssembler& a) { a.Op(kActionPlay); }));
    m.ShowFrame();

    // RemoveObject2 gives a depth alone, unlike the RemoveObject above, which also names the
    // character. Only the box at depth 3 is left in the last frame.
    m.Tag(kRemoveObject2, RemoveObject2Body(2));
    m.Tag(kFrameLabel, FrameLabelBody("last"));
    m.Tag(kDoAction, Actions([](ActionAssembler& a) { a.Op(kActionStop); }));
    m.ShowFrame();
    m.End();
    return m.Finish();
}

// Every kind of style: alpha colours, gradients, new styles in the records,
// an extended style count, bitmap fills.
Movie ShapesMovie() {
    MovieWriter m;
    ShapeBuilder s(true);
    // The gradient square of SWF is 32768 twips wide and centred on the origin. At a quarter scale
    // it is 8192 wide around (1000, 1000), from -3096 to 5096, so the 2000-wide box below shows
    // only its middle part, around the stop at 128.
    s.fills.push_back(GradientFill(0x10, Matrix{kFixedOne / 4, 0, 0, kFixedOne / 4, 1000, 1000},
                                   {{0, ColorWord(255, 0, 0, 255)}, {128, ColorWord(0, 255, 0, 128)}, {255, ColorWord(0, 0, 255, 255)}}));
    s.fills.push_back(GradientFill(0x12, Matrix{kFixedOne / 8, 0, 0, kFixedOne / 8, 500, 500},
                                   {{0, ColorWord(255, 255, 255, 255)}, {255, ColorWord(0, 0, 0, 255)}}));
    s.fills.push_back(SolidFill(ColorWord(10, 20, 30, 100)));
    s.lines.push_back({40, ColorWord(0, 0, 0, 255)});
    s.lines.push_back({1, ColorWord(200, 100, 0, 50)});
    s.Fill0(1).Line(1).Box(0, 0, 2000, 2000);
    s.Fill0(2).Line(2).MoveTo(100, 100).CurveTo(500, -300, 900, 100).LineTo(100, 100);
    // New styles replace both style lists for the records that follow, and indexes start again at
    // 1. Fill0(1) on the next line therefore means the new solid fill and no longer the first
    // gradient.
    s.NewStyles({SolidFill(ColorWord(1, 2, 3, 4))}, {{60, ColorWord(9, 8, 7, 6)}});
    s.Fill0(1).Line(1).Box(-500, -500, -100, -100);
    // The bounds must cover all the sub-shapes: -530 is the -500 corner of the last box less half
    // of its 60-wide line.
    m.Tag(kDefineShape3, DefineShapeBody(1, {-530, 2030, -530, 2030}, s));

    ShapeBuilder many;
    // The one-byte style count can't express 300, so the extended count is needed, and the index
    // 300 used below takes 9 bits in the records. The last fill, i = 299, is (43, 45, 212), since
    // 299 & 0xFF is 43 and 2093 & 0xFF is 45.
    for (int i = 0; i < 300; ++i) many.fills.push_back(SolidFill(ColorWord(i & 0xFF, (i * 7) & 0xFF, 255 - (i & 0xFF))));
    many.Fill1(300).Box(0, 0, 100, 100);
    m.Tag(kDefineShape2, DefineShapeBody(2, {0, 100, 0, 100}, many));

    std::vector<uint32_t> pixels;
    // Sixteen opaque greys for a 4 by 4 bitmap. Multiplying by 0x101010 puts the same value in the
    // three channels: i = 5 gives 0xFF505050 and i = 15 gives 0xFFF0F0F0, so no channel carries
    // into the next.
    for (int i = 0; i < 16; ++i) pixels.push_back(0xFF000000u | static_cast<uint32_t>(i * 0x101010));
    m.Tag(kDefineBitsLossless, DefineBitsLosslessBody(3, 5, 4, 4, {}, pixels, false));
    ShapeBuilder bitmapFill;
    // A bitmap fill matrix maps bitmap pixels to twips, so a scale of 20 shows one bitmap pixel as
    // one screen pixel. The 4-pixel bitmap is then 80 twips wide and repeats ten times across the
    // 800-twip box.
    bitmapFill.fills.push_back(BitmapFill(0x40, 3, Matrix{20 * kFixedOne, 0, 0, 20 * kFixedOne, 0, 0}));
    bitmapFill.fills.push_back(BitmapFill(0x41, 3, Matrix{40 * kFixedOne, 0, 0, 40 * kFixedOne, 0, 0}));
    bitmapFill.fills.push_back(BitmapFill(0x40, 99, Matrix{}));  // no such bitmap
    bitmapFill.Fill0(1).Box(0, 0, 800, 800).Fill0(2).Box(1000, 0, 1800, 800).Fill0(3).Box(0, 1000, 100, 1100);
    m.Tag(kDefineShape2, DefineShapeBody(4, {0, 1800, 0, 1100}, bitmapFill));

    m.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Id(1).At(Translate(600, 600))));
    m.Tag(kPlaceObject2, PlaceObject2Body(2, Place2().Id(2).At(Translate(3000, 600))));
    m.Tag(kPlaceObject2, PlaceObject2Body(3, Place2().Id(4).At(Translate(600, 3000))));
    m.ShowFrame();
    return m.Finish();
}

// Sprites with frames, labels and actions of their own, one nested in
// another, named and unnamed.
Movie SpriteMovie() {
    MovieWriter m;
    m.Tag(kDefineShape, DefineShapeBody(1, {-10, 510, -10, 510}, BoxShape(ColorWord(0, 0, 255), 500, 500)));
    // A sprite's tags are collected in a stream of their own and become the body of one
    // DefineSprite tag. Its depths and frames are separate from the main timeline, so depth 1 here
    // does not clash with depth 1 of the movie. The stream needs its own End.
    TagStream inner;
    inner.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Id(1).At(Translate(0, 0))));
    inner.Tag(kFrameLabel, FrameLabelBody("in"));
    inner.Tag(kDoAction, Actions([](ActionAssembler& a) { a.Op(kActionPlay); }));
    inner.ShowFrame();
    inner.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Move().At(Translate(100, 0))));
    inner.ShowFrame();
    inner.Tag(kRemoveObject2, RemoveObject2Body(1));
    inner.Tag(kDoAction, Actions([](ActionAssembler& a) { a.Op(kActionStop); }));
    inner.ShowFrame();
    inner.End();
    m.Tag(kDefineSprite, DefineSpriteBody(2, inner));

    // Sprite 3 places sprite 2, so sprite 2 has to be defined first.
    TagStream outer;
    outer.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Id(2).At(Translate(50, 50)).Name("child")));
    outer.ShowFrame();
    outer.Tag(kPlaceObject2, PlaceObject2Body(2, Place2().Id(1).At(Translate(600, 0))));
    outer.ShowFrame();
    outer.End();
    m.Tag(kDefineSprite, DefineSpriteBody(3, outer));

    m.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Id(2).At(Translate(1000, 1000)).Name("clip")));
    m.Tag(kPlaceObject2, PlaceObject2Body(2, Place2().Id(3).At(Translate(3000, 1000))));
    // Three frames with no change on the main timeline give the three-frame sprite time to play
    // through to its stop action.
    m.ShowFrame();
    m.ShowFrame();
    m.ShowFrame();
    return m.Finish();
}

// A morph shape with solid, gradient and line styles, shown at three ratios.
Movie MorphMovie() {
    MovieWriter m;
    std::vector<MorphFillDef> fills(2);
    fills[0].startColour = ColorWord(255, 0, 0, 255);
    fills[0].endColour = ColorWord(0, 0, 255, 128);
    fills[1].type = 0x10;
    fills[1].startMatrix = Matrix{kFixedOne / 4, 0, 0, kFixedOne / 4, 0, 0};
    fills[1].endMatrix = Matrix{kFixedOne / 2, kFixedOne / 8, -kFixedOne / 8, kFixedOne / 2, 800, 800};
    fills[1].stops = {{0, ColorWord(0, 0, 0, 255), 64, ColorWord(255, 255, 255, 255)},
                      {255, ColorWord(255, 255, 0, 255), 200, ColorWord(0, 255, 255, 0)}};
    std::vector<MorphLineDef> lines = {{20, 100, ColorWord(0, 0, 0, 255), ColorWord(255, 0, 0, 255)}};
    // The two outlines are paired edge by edge, so they need the same number and kinds of edges in
    // the same order: line, line, curve, line for the first contour and three lines for the
    // second. Fill and line styles are chosen in the start shape only; the end shape supplies
    // positions.
    ShapeBuilder start, end;
    start.Fill0(1).Line(1).MoveTo(0, 0).LineTo(1000, 0).LineTo(1000, 1000).CurveTo(500, 1500, 0, 1000).LineTo(0, 0);
    start.Fill0(2).MoveTo(2000, 0).LineTo(2500, 0).LineTo(2500, 500).LineTo(2000, 0);
    end.MoveTo(200, 200).LineTo(1600, 200).LineTo(1600, 1600).CurveTo(900, 2000, 200, 1600).LineTo(200, 200);
    end.MoveTo(2000, 1000).LineTo(3000, 1000).LineTo(3000, 2000).LineTo(2000, 1000);
    m.Tag(kDefineMorphShape, DefineMorphShapeBody(1, {-10, 2510, -10, 1510}, {190, 3010, 190, 2010}, fills, lines, start, end));
    m.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Id(1).At(Translate(100, 100)).Ratio(0)));
    m.ShowFrame();
    // Only the ratio is given, so the object keeps the matrix from frame 1. 32768 of 65535 is
    // about halfway: the first corner lies near (100, 100), between (0, 0) and (200, 200), and the
    // line is about 60 wide, between 20 and 100.
    m.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Move().Ratio(32768)));
    m.ShowFrame();
    m.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Move().Ratio(65535)));
    m.ShowFrame();
    return m.Finish();
}

// Both kinds of button, with a separate colour transform and condition
// actions.
Movie ButtonsMovie() {
    MovieWriter m;
    m.Tag(kDefineShape, DefineShapeBody(1, {-10, 1010, -10, 510}, BoxShape(ColorWord(200, 200, 200), 1000, 500)));
    m.Tag(kDefineShape, DefineShapeBody(2, {-10, 1010, -10, 510}, BoxShape(ColorWord(255, 255, 0), 1000, 500)));
    // Each record holds the state bits, character id, depth, matrix and colour transform. The
    // third record shifts its shape by 20 twips, one pixel, both ways, which makes the button look
    // pressed.
    std::vector<ButtonRecord> records = {
        {0x01, 1, 1, Matrix{}, ColorTransform{}}, {0x02, 2, 1, Matrix{}, ColorTransform{}},
        {0x04, 2, 2, Translate(20, 20), ColorTransform{}}, {0x08, 1, 3, Matrix{}, ColorTransform{}}};
    m.Tag(kDefineButton, DefineButtonBody(3, records, Actions([](ActionAssembler& a) {
                                              a.Op(kActionPlay).GetURL("http://example.org/", "_blank");
                                          })));
    // Plain DefineButton records have no room for colour transforms, so this separate tag names
    // button 3 and follows its definition. It turns the grey (200, 200, 200) into (200, 120, 120),
    // as 200 * 128 / 256 + 20 is 120.
    m.Tag(kDefineButtonCxform, DefineButtonCxformBody(3, Cx(256, 128, 128, 256, 0, 20, 20, 0)));
    // Changed only after button 3 has been written, so the half-transparent second record belongs
    // to button 4 alone.
    records[1].cxform = Cx(256, 256, 256, 128, 0, 0, 0, 0);
    // An action block runs for any condition bit set in its entry; the second entry combines two
    // bits so that both events share one stop action.
    m.Tag(kDefineButton2,
          DefineButton2Body(4, true, records,
                            {{1u << 3, Actions([](ActionAssembler& a) { a.Op(kActionNextFrame); })},
                             {1u << 0 | 1u << 8, Actions([](ActionAssembler& a) { a.Op(kActionStop); })}}));
    m.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Id(3).At(Translate(500, 500))));
    m.Tag(kPlaceObject2, PlaceObject2Body(2, Place2().Id(4).At(Translate(500, 1500))));
    m.ShowFrame();
    return m.Finish();
}

// Glyph shapes carry no style lists. Fill index 1 stands for the inside of the glyph, which gets
// its colour from the text that uses it. The baseline is y = 0 and negative y is up, so this box
// stands 800 units high on the baseline.
ShapeBuilder GlyphBox() {
    ShapeBuilder g;
    g.Fill1(1).Box(0, -800, 600, 0);
    return g;
}

ShapeBuilder GlyphTriangle() {
    ShapeBuilder g;
    g.Fill1(1).MoveTo(0, 0).LineTo(300, -800).LineTo(600, 0).LineTo(0, 0);
    return g;
}

// Fonts of both kinds with font info and layout, static text of both kinds
// and an edit-text field bound to a variable.
Movie TextMovie() {
    MovieWriter m;
    m.Tag(kDefineFont, DefineFontBody(1, {GlyphBox(), GlyphTriangle()}));
    // DefineFont holds outlines only. This tag adds the name and the character codes, in glyph
    // order: glyph 0 is 'A' and glyph 1 is 'B'.
    m.Tag(kDefineFontInfo, DefineFontInfoBody(1, "Sans", 0x00, {'A', 'B'}));
    FontLayout layout;
    // Advances and bounds are parallel to the glyph list and need one entry per glyph. The box
    // glyph is 600 wide with an advance of 700, which leaves a gap of 100.
    layout.advances = {700, 650};
    layout.bounds = {{0, 600, -800, 0}, {0, 600, -800, 0}};
    layout.kerning = {{'A', 'B', -40}};
    // The code 0x3B1 does not fit in one byte, so this font needs 16-bit codes.
    m.Tag(kDefineFont2, DefineFont2Body(2, "Serif", 0x04, {GlyphBox(), GlyphTriangle()}, {0x41, 0x3B1}, layout));
    // Glyphs are given as index and advance. The first record advances 200 + 180 + 200 = 580
    // twips; the second sets x back to 50 and names no font or colour, so it keeps those of the
    // first. Its negative advance tests a signed value.
    m.Tag(kDefineText, DefineTextBody(3, 1, {0, 2000, -300, 100}, Matrix{},
                                      {TextRecordDef().Font(1, 240).Colour(ColorWord(0, 0, 0)).X(0).Y(0)
                                           .Glyph(0, 200).Glyph(1, 180).Glyph(0, 200),
                                       TextRecordDef().X(50).Glyph(1, -20)}));
    m.Tag(kDefineText2, DefineTextBody(4, 2, {0, 2000, -300, 100}, Translate(10, 10),
                                       {TextRecordDef().Font(2, 480).Colour(ColorWord(255, 0, 0, 128)).Y(400)
                                            .Glyph(1, 300).Glyph(0, 310)}));
    EditTextDef field;
    // The flags tell a reader which optional fields are present in the body, so they have to agree
    // with the fields set below. The margin and leading belong to the layout flag.
    field.flags = 0x8000 | 0x0400 | 0x0200 | 0x0100 | 0x0020 | 0x0008;  // text, colour, max, font, layout, border
    field.fontId = 2;
    field.maxLength = 40;
    field.colour = ColorWord(0, 0, 128, 255);
    field.leftMargin = 40;
    field.leading = 20;
    field.variable = "name";
    field.text = "hello";
    m.Tag(kDefineEditText, DefineEditTextBody(5, field));
    m.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Id(3).At(Translate(200, 1000))));
    m.Tag(kPlaceObject2, PlaceObject2Body(2, Place2().Id(4).At(Translate(200, 2000))));
    m.Tag(kPlaceObject2, PlaceObject2Body(3, Place2().Id(5).At(Translate(200, 3000))));
    m.ShowFrame();
    return m.Finish();
}

// Lossless bitmaps of every format, with and without alpha, and JPEG
// bitmaps of all three kinds.
Movie BitmapsMovie() {
    MovieWriter m;
    const std::vector<uint32_t> palette = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    std::vector<uint32_t> indexes;
    // The width of 8 is a multiple of the 4 palette entries, so each row starts again at index 0
    // and the picture is vertical stripes of black, red, green and blue.
    for (int i = 0; i < 8 * 4; ++i) indexes.push_back(static_cast<uint32_t>(i % 4));
    m.Tag(kDefineBitsLossless, DefineBitsLosslessBody(1, 3, 8, 4, palette, indexes, false));
    std::vector<uint32_t> words555;
    // Packs red, green and blue in 5 bits each. For the last pixel, i = 14, they are 28, 17 and
    // 14, which gives 0x722E. Red is i * 2, so a picture of more than 16 pixels would overflow its
    // field.
    for (int i = 0; i < 5 * 3; ++i) words555.push_back(static_cast<uint32_t>((i * 2) << 10 | (31 - i) << 5 | i));
    m.Tag(kDefineBitsLossless, DefineBitsLosslessBody(2, 4, 5, 3, {}, words555, false));
    std::vector<uint32_t> argb;
    // Red rises as blue falls, with green fixed at 0x80. The last pixel, i = 8, has red 224 and
    // blue 31, so the step of 28 stays within a byte for all nine pixels.
    for (int i = 0; i < 9; ++i) argb.push_back(0xFF000000u | static_cast<uint32_t>(i * 28) << 16 | 0x8000u | static_cast<uint32_t>(255 - i * 28));
    m.Tag(kDefineBitsLossless, DefineBitsLosslessBody(3, 5, 3, 3, {}, argb, false));
    m.Tag(kDefineBitsLossless2, DefineBitsLosslessBody(4, 3, 3, 2, {0x80800000, 0xFF00FF00}, {0, 1, 0, 1, 1, 0}, true));
    // SWF stores these colours already multiplied by alpha, so no channel may exceed its alpha:
    // 0x40102030 has alpha 0x40 and channels up to 0x30.
    m.Tag(kDefineBitsLossless2, DefineBitsLosslessBody(5, 5, 2, 2, {}, {0x00000000, 0x80404040, 0xFF808080, 0x40102030}, true));

    // One encoding is split in two: the JPEGTables tag carries the tables and DefineBits the image
    // data that needs them. Both parts must come from the same call, and the tables are written
    // first.
    const AbbreviatedJpeg parts = EncodeAbbreviatedJpeg(JpegPictureFor(6));
    m.Tag(kJPEGTables, JPEGTablesBody(parts.tables));
    m.Tag(kDefineBits, DefineBitsBody(6, parts.image));
    m.Tag(kDefineBitsJPEG2, DefineBitsJPEG2Body(7, EncodeJpeg(JpegPictureFor(7))));
    const RgbImage pic8 = JpegPictureFor(8);
    Bytes alpha;
    // One alpha byte per pixel, row by row. The picture for id 8 has 8 * 8 = 64 pixels, so the
    // values climb from 0 to 252 without wrapping; a larger picture would wrap round.
    for (int i = 0; i < pic8.width * pic8.height; ++i) alpha.push_back(static_cast<uint8_t>(i * 4));
    m.Tag(kDefineBitsJPEG3, DefineBitsJPEG3Body(8, EncodeJpeg(pic8), alpha));

    ShapeBuilder s;
    s.fills.push_back(BitmapFill(0x40, 6, Matrix{20 * kFixedOne, 0, 0, 20 * kFixedOne, 0, 0}));
    s.fills.push_back(BitmapFill(0x41, 7, Matrix{20 * kFixedOne, 0, 0, 20 * kFixedOne, 0, 0}));
    s.Fill0(1).Box(0, 0, 320, 160).Fill0(2).Box(400, 0, 800, 240);
    m.Tag(kDefineShape2, DefineShapeBody(9, {0, 800, 0, 240}, s));
    m.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Id(9).At(Translate(100, 100))));
    m.ShowFrame();
    return m.Finish();
}

// Every SWF 4 action, with branches both ways.
Movie ActionsMovie() {
    MovieWriter m;
    m.Tag(kDoAction, Actions([](ActionAssembler& a) {
        a.Label("top");
        // Emits the actions that are a bare code with no operands. The ones that carry data are
        // written one by one below.
        for (uint8_t code : SimpleActionCodes()) a.Op(code);
        // The second argument of WaitForFrame counts actions to skip, not bytes, if the frame has
        // not loaded; here it covers the Play and Stop that follow.
        a.GotoFrame(1).GetURL("page.html", "_self").WaitForFrame(1, 2).Op(kActionPlay).Op(kActionStop);
        a.SetTarget("/clip").SetTarget("").GoToLabel("second").WaitForFrame2(1).Op(kActionPlay);
        a.Push("text").Push(2.5f).GetURL2(1).Call().GotoFrame2(true).GotoFrame2(false, 3);
        // Pushing "1" makes the forward branch to "skip" taken, so the backward jump to "top" is
        // in the code but is passed over when it runs.
        a.Push("1").If("skip").Jump("top").Label("skip").Push(0.0f).Op(kActionPop);
    }));
    m.ShowFrame();
    m.Tag(kFrameLabel, FrameLabelBody("second"));
    m.Tag(kDoAction, Actions([](ActionAssembler& a) {
        a.Push("i").Push("0").Op(kActionSetVariable).Label("loop");
        // Less followed by Not leaves the loop once i is no longer below 3, so the body runs for
        // 0, 1 and 2 and i ends at 3.
        a.Push("i").Op(kActionGetVariable).Push("3").Op(kActionLess).Op(kActionNot).If("done");
        // The name is pushed twice: GetVariable uses up the upper one, while the lower one waits
        // under the sum as the target for SetVariable.
        a.Push("i").Push("i").Op(kActionGetVariable).Push("1").Op(kActionAdd).Op(kActionSetVariable).Jump("loop");
        a.Label("done").Op(kActionStop);
    }));
    m.ShowFrame();
    return m.Finish();
}

// Every tag with the long header form, End included.
Movie LongHeadersMovie() {
    MovieWriter m({0, 4000, 0, 3000}, 0x1800);
    // Set before the first tag so that the whole stream is affected. Otherwise a body shorter than
    // 63 bytes, such as the empty one of ShowFrame, could use the two-byte header.
    m.alwaysLong = true;
    m.Tag(kSetBackgroundColor, SetBackgroundColorBody(ColorWord(0xFF, 0xEE, 0xDD)));
    m.Tag(kDefineShape, DefineShapeBody(1, {-10, 410, -10, 410}, BoxShape(ColorWord(0, 0, 0), 400, 400)));
    std::vector<uint32_t> pixels = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    m.Tag(kDefineBitsLossless, DefineBitsLosslessBody(2, 5, 2, 2, {}, pixels, false));
    m.Tag(kFrameLabel, FrameLabelBody("go"));
    m.Tag(kPlaceObject, PlaceObjectBody(1, 1, Translate(100, 100)));
    m.Tag(kDoAction, Actions([](ActionAssembler& a) { a.Op(kActionPlay); }));
    m.ShowFrame();
    m.Tag(kRemoveObject, RemoveObjectBody(1, 1));
    m.ShowFrame();
    m.End();
    return m.Finish();
}

// ---- movies of the player: motion, clipping, looping sprites, many shapes

// A 20 by 20 pixel square moving 20 twips (one pixel) a frame over 10 frames.
Movie MovingSquareMovie() {
    MovieWriter m({0, 2000, 0, 1500}, 0x0C00);
    m.Tag(kDefineShape, DefineShapeBody(1, {0, 400, 0, 400}, BoxShape(ColorWord(200, 30, 30), 400, 400)));
    m.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Id(1).At(Translate(200, 400))));
    m.ShowFrame();
    for (int i = 1; i < 10; ++i) {
        // Positions are absolute, not steps from the previous frame: the square goes from x = 200
        // to 200 + 20 * 9 = 380.
        m.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Move().At(Translate(200 + 20 * i, 400))));
        m.ShowFrame();
    }
    return m.Finish();
}

// A clip layer at depth 1 clipping up to depth 5: the squares at depths 2
// to 5 show only inside the clip's black square; the one at 6 is whole.
Movie ClipLayersMovie() {
    MovieWriter m({0, 4000, 0, 2000}, 0x0C00);
    m.Tag(kDefineShape, DefineShapeBody(1, {0, 1000, 0, 1000}, BoxShape(ColorWord(0, 0, 0), 1000, 1000)));
    m.Tag(kDefineShape, DefineShapeBody(2, {0, 600, 0, 600}, BoxShape(ColorWord(0, 120, 255), 600, 600)));
    // The clip square covers 500 to 1500 both ways. Of the square at depth 2, from 200 to 800,
    // only the part from 500 on shows; of the one at depth 5, from 1200 to 1800, only the part up
    // to 1500.
    m.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Id(1).At(Translate(500, 500)).Clip(5)));
    m.Tag(kPlaceObject2, PlaceObject2Body(2, Place2().Id(2).At(Translate(200, 200))));
    m.Tag(kPlaceObject2, PlaceObject2Body(5, Place2().Id(2).At(Translate(1200, 1200))));
    m.Tag(kPlaceObject2, PlaceObject2Body(6, Place2().Id(2).At(Translate(1300, 200))));
    // Beyond the clip range as well. Green and blue are multiplied by 0 and the shape has no red,
    // so its fill becomes black at half opacity.
    m.Tag(kPlaceObject2, PlaceObject2Body(7, Place2().Id(2).At(Translate(2500, 500)).Cx(Cx(256, 0, 0, 128, 0, 0, 0, 0))));
    m.ShowFrame();
    return m.Finish();
}

// A three-frame movie looping a four-frame sprite that moves a square.
Movie LoopingSpriteMovie() {
    MovieWriter m({0, 3000, 0, 2000}, 0x0C00);
    m.Tag(kDefineShape, DefineShapeBody(1, {0, 300, 0, 300}, BoxShape(ColorWord(0, 150, 0), 300, 300)));
    TagStream inner;
    for (int i = 0; i < 4; ++i) {
        // The first frame has to place the square, since a move needs an object already at that
        // depth. The later frames shift it to 300, 600 and 900.
        inner.Tag(kPlaceObject2, i == 0 ? PlaceObject2Body(1, Place2().Id(1).At(Translate(0, 0)))
                                        : PlaceObject2Body(1, Place2().Move().At(Translate(300 * i, 0))));
        inner.ShowFrame();
    }
    inner.End();
    m.Tag(kDefineSprite, DefineSpriteBody(2, inner));
    m.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Id(2).At(Translate(200, 200))));
    // Unlike the sprite, which is placed once and then left to run, this square is moved by the
    // main timeline, to 200, 600 and 1000.
    m.Tag(kPlaceObject2, PlaceObject2Body(2, Place2().Id(1).At(Translate(200, 1200))));
    m.ShowFrame();
    m.Tag(kPlaceObject2, PlaceObject2Body(2, Place2().Move().At(Translate(600, 1200))));
    m.ShowFrame();
    m.Tag(kPlaceObject2, PlaceObject2Body(2, Place2().Move().At(Translate(1000, 1200))));
    m.ShowFrame();
    return m.Finish();
}

// 550 by 400 pixels, 500 shapes, every third moving each frame.
Movie ManyShapesMovie() {
    MovieWriter m({0, 11000, 0, 8000}, 0x1800);
    for (int i = 0; i < 8; ++i) {
        m.Tag(kDefineShape, DefineShapeBody(static_cast<uint16_t>(1 + i), {0, 600, 0, 600},
                                            BoxShape(ColorWord(30 * i, 255 - 30 * i, 128), 600, 600)));
    }
    for (int frame = 0; frame < 10; ++frame) {
        for (int i = 0; i < 500; ++i) {
            // Spreads the shapes in a fixed pattern, the same on every run. The limits are the
            // stage size less the 600-twip square, 11000 - 600 and 8000 - 600, so each shape
            // starts fully on the stage.
            const int32_t x = (i * 397) % 10400, y = (i * 211) % 7400;
            if (frame == 0) {
                m.Tag(kPlaceObject2, PlaceObject2Body(static_cast<uint16_t>(1 + i),
                                                      Place2().Id(static_cast<uint16_t>(1 + i % 8)).At(Translate(x, y))));
            } else if (i % 3 == 0) {
                // Shifts are counted from the starting x, 40 twips a frame, up to 360 in the last
                // one. Of the 500 shapes 167 move; the others need no tag, since the display list
                // carries over between frames.
                m.Tag(kPlaceObject2, PlaceObject2Body(static_cast<uint16_t>(1 + i),
                                                      Place2().Move().At(Translate(x + 40 * frame, y))));
            }
        }
        m.ShowFrame();
    }
    return m.Finish();
}

// The Flash viewer example's movie (550 x 400 pixels): a blue square that
// moves across and starts again, a button whose click stops the movie, and
// a bordered text field bound to the variable "answer".
Movie FlashViewerMovie() {
    MovieWriter m;
    m.Tag(kSetBackgroundColor, SetBackgroundColorBody(ColorWord(0xFF, 0xFF, 0xFF)));
    m.Tag(kDefineShape, DefineShapeBody(1, {-10, 1210, -10, 1210}, BoxShape(ColorWord(30, 90, 200), 1200, 1200)));
    m.Tag(kDefineShape, DefineShapeBody(2, {-10, 2410, -10, 810}, BoxShape(ColorWord(210, 210, 210), 2400, 800)));
    m.Tag(kDefineShape, DefineShapeBody(3, {-10, 2410, -10, 810}, BoxShape(ColorWord(250, 200, 40), 2400, 800)));
    const std::vector<ButtonRecord> records = {{0x01 | 0x08, 2, 1, Matrix{}, ColorTransform{}},
                                               {0x02 | 0x04, 3, 1, Matrix{}, ColorTransform{}}};
    m.Tag(kDefineButton, DefineButtonBody(4, records, Actions([](ActionAssembler& a) { a.Op(kActionStop); })));
    // The font has a name but no glyphs, so text in it has to be drawn with a font of the player's
    // system.
    m.Tag(kDefineFont2, DefineFont2Body(5, "_sans", 0x00, {}, {}));
    EditTextDef field;
    field.bounds = {0, 4400, 0, 600};
    // No text or layout flag is set, so the field starts with neither initial text nor margins.
    field.flags = 0x0400 | 0x0200 | 0x0100 | 0x0008;  // colour, max, font, border
    field.fontId = 5;
    field.height = 320;
    field.maxLength = 24;
    field.colour = ColorWord(0, 0, 0, 255);
    field.variable = "answer";
    m.Tag(kDefineEditText, DefineEditTextBody(6, field));
    m.Tag(kPlaceObject2, PlaceObject2Body(2, Place2().Id(4).At(Translate(800, 6400))));
    m.Tag(kPlaceObject2, PlaceObject2Body(3, Place2().Id(6).At(Translate(4400, 6500))));
    constexpr int kFrames = 20;
    for (int i = 0; i < kFrames; ++i) {
        // The square moves 420 twips, 21 pixels, a frame. In the last frame it is at 600 + 420 *
        // 19 = 8580 and ends at 9780, still inside the 11000-twip stage.
        const Matrix at = Translate(600 + 420 * i, 1800);
        if (i == 0) m.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Id(1).At(at)));
        else m.Tag(kPlaceObject2, PlaceObject2Body(1, Place2().Move().At(at)));
        m.ShowFrame();
    }
    return m.Finish();
}

// The table is built on the first call and then shared. It holds functions, not finished movies,
// so listing names builds nothing. std::less<> lets find take a string_view without making a
// string. Keys must be unique, as a map silently drops a repeated one.
const std::map<std::string, std::function<Movie()>, std::less<>>& Catalogue() {
    static const std::map<std::string, std::function<Movie()>, std::less<>> movies = {
        {"actions", ActionsMovie}, {"bitmaps", BitmapsMovie}, {"buttons", ButtonsMovie},
        {"frames", FramesMovie},   {"long_headers", LongHeadersMovie}, {"morph", MorphMovie},
        {"shapes", ShapesMovie},   {"sprite", SpriteMovie},   {"text", TextMovie},
        {"moving_square", MovingSquareMovie}, {"clip_layers", ClipLayersMovie},
        {"looping_sprite", LoopingSpriteMovie}, {"many_shapes", ManyShapesMovie},
        {"flash_viewer", FlashViewerMovie},
    };
    return movies;
}

}  // namespace

// The names come out in alphabetical order, since the map is sorted by key, whatever the order in
// the table.
std::vector<std::string> TestMovieNames() {
    std::vector<std::string> names;
    for (const auto& entry : Catalogue()) names.push_back(entry.first);
    return names;
}

// The name has to match exactly, including case. The movie is built anew on each call, so callers
// don't share one.
Movie MakeTestMovie(std::string_view name) {
    auto it = Catalogue().find(name);
    if (it == Catalogue().end()) throw std::invalid_argument("no test movie named " + std::string(name));
    return it->second();
}

// BitmapsMovie encodes these same pictures, so a decoded bitmap can be compared with its source.
// The 20 by 12 size is no multiple of the 8-pixel JPEG block and so exercises partly filled
// blocks. Id 8 takes the default branch, as does any unknown id, with no error.
RgbImage JpegPictureFor(int id) {
    switch (id) {
        case 6: return TestPicture(16, 8);
        case 7: return TestPicture(20, 12);
        default: return TestPicture(8, 8);
    }
}

}  // namespace swf::gen
