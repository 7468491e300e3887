// A writer of SWF 4 movies for tests, tools and fuzz seeds, written from the
// file format: bit writer, records, tags with short and long headers,
// shapes, morph shapes, buttons, fonts, text, edit text, sprites, frame
// labels, placements, bitmaps (lossless and JPEG).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "swf/color.h"
#include "swf/geometry.h"

namespace swf::gen {

using Bytes = std::vector<uint8_t>;

// Bits most significant first; byte writes start at a byte boundary.
class BitWriter {
public:
    void Bits(uint32_t value, int n);
    void SBits(int32_t value, int n);
    void Align();
    void U8(uint32_t v);
    void U16(uint32_t v);
    void S16(int32_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v);
    void Append(const Bytes& b);
    void Append(std::string_view s);
    void String(std::string_view s);  // zero-terminated
    void Float(float f);              // IEEE single, little-endian
    const Bytes& bytes();
    size_t Size();

    // Bits needed for a value as unsigned and as signed two's complement
    // (0 needs none).
    static int UBitsFor(uint32_t v);
    static int SBitsFor(int32_t v);
    static int SBitsFor(std::initializer_list<int32_t> values);

private:
    Bytes bytes_;
    uint32_t pending_ = 0;
    int pendingBits_ = 0;
};

void WriteRect(BitWriter& w, const Rect& r);
void WriteMatrix(BitWriter& w, const Matrix& m);
void WriteCxform(BitWriter& w, const ColorTransform& cx, bool withAlpha);
void WriteRGB(BitWriter& w, uint32_t colour);   // colour word red | green << 8 | blue << 16
void WriteRGBA(BitWriter& w, uint32_t colour);

// Tag codes written here.
enum : int {
    kEnd = 0, kShowFrame = 1, kDefineShape = 2, kPlaceObject = 4, kRemoveObject = 5, kDefineBits = 6,
    kDefineButton = 7, kJPEGTables = 8, kSetBackgroundColor = 9, kDefineFont = 10, kDefineText = 11,
    kDoAction = 12, kDefineFontInfo = 13, kDefineBitsLossless = 20, kDefineBitsJPEG2 = 21, kDefineShape2 = 22,
    kDefineButtonCxform = 23, kPlaceObject2 = 26, kRemoveObject2 = 28, kDefineShape3 = 32, kDefineText2 = 33,
    kDefineButton2 = 34, kDefineBitsJPEG3 = 35, kDefineBitsLossless2 = 36, kDefineEditText = 37,
    kDefineSprite = 39, kFrameLabel = 43, kDefineMorphShape = 46, kDefineFont2 = 48,
};

// Where a tag went: offsets into the stream (into the file once finished).
struct TagRecord {
    int code = 0;
    size_t offset = 0;    // header start
    size_t body = 0;      // body start
    size_t length = 0;    // body length
    bool longHeader = false;
};

// A sequence of tags: a movie's or a sprite's.
class TagStream {
public:
    // Bodies of 63 bytes or more take the long header; so does any tag when
    // asked (a reader must accept both).
    void Tag(int code, const Bytes& body, bool forceLong = false);
    void ShowFrame() { Tag(kShowFrame, {}); }
    void End() { Tag(kEnd, {}); }
    int Frames() const { return frames_; }
    bool Ended() const { return ended_; }
    const Bytes& bytes() const { return bytes_; }
    const std::vector<TagRecord>& tags() const { return tags_; }
    // Every later tag takes the long header.
    bool alwaysLong = false;

private:
    Bytes bytes_;
    std::vector<TagRecord> tags_;
    int frames_ = 0;
    bool ended_ = false;
};

// A finished movie and where its tags are.
struct Movie {
    Bytes bytes;
    std::vector<TagRecord> tags;
    size_t headerSize = 0;  // the first tag's offset
};

class MovieWriter : public TagStream {
public:
    explicit MovieWriter(Rect frame = {0, 11000, 0, 8000}, uint16_t rate = 0x0C00, int version = 4)
        : frame_(frame), rate_(rate), version_(version) {}
    // Header, tags and an End tag when none was written. The frame count is
    // the ShowFrame count unless set.
    Movie Finish() const;
    std::optional<uint16_t> frameCount;

private:
    Rect frame_;
    uint16_t rate_;
    int version_;
};

// ---- placement and control tags

Bytes SetBackgroundColorBody(uint32_t colour);
Bytes PlaceObjectBody(uint16_t id, uint16_t depth, const Matrix& m, const std::optional<ColorTransform>& cx = {});

// The fields of a PlaceObject2 tag; each present field sets its flag.
struct Place2 {
    bool move = false;
    std::optional<uint16_t> id;
    std::optional<Matrix> matrix;
    std::optional<ColorTransform> cxform;
    std::optional<uint16_t> ratio;
    std::optional<std::string> name;
    std::optional<uint16_t> clipDepth;

    Place2& Move() { move = true; return *this; }
    Place2& Id(uint16_t v) { id = v; return *this; }
    Place2& At(const Matrix& m) { matrix = m; return *this; }
    Place2& Cx(const ColorTransform& cx) { cxform = cx; return *this; }
    Place2& Ratio(uint16_t v) { ratio = v; return *this; }
    Place2& Name(std::string v) { name = std::move(v); return *this; }
    Place2& Clip(uint16_t v) { clipDepth = v; return *this; }
};
Bytes PlaceObject2Body(uint16_t depth, const Place2& p);
Bytes RemoveObjectBody(uint16_t id, uint16_t depth);
Bytes RemoveObject2Body(uint16_t depth);
Bytes FrameLabelBody(std::string_view name);
// A sprite: its frame count and tags (an End tag is added when missing).
Bytes DefineSpriteBody(uint16_t id, const TagStream& sprite);

// ---- shapes

struct FillDef {
    uint8_t type = 0x00;             // 0x00 solid, 0x10/0x12 gradient, 0x40/0x41 bitmap
    uint32_t colour = 0xFF000000;    // solid
    Matrix matrix;                   // gradient or bitmap
    std::vector<std::pair<uint8_t, uint32_t>> stops;  // gradient ratio and colour
    uint16_t bitmapId = 0;
};
FillDef SolidFill(uint32_t colour);
FillDef GradientFill(uint8_t type, const Matrix& m, std::vector<std::pair<uint8_t, uint32_t>> stops);
FillDef BitmapFill(uint8_t type, uint16_t bitmapId, const Matrix& m);

struct LineDef {
    uint16_t width = 20;
    uint32_t colour = 0xFF000000;
};

// Shape records drawn with a pen, and the style arrays they use.
class ShapeBuilder {
public:
    explicit ShapeBuilder(bool withAlpha = false) : withAlpha_(withAlpha) {}
    std::vector<FillDef> fills;
    std::vector<LineDef> lines;

    // Style changes gather into one record until the next edge.
    ShapeBuilder& MoveTo(int32_t x, int32_t y);
    ShapeBuilder& Fill0(int index);
    ShapeBuilder& Fill1(int index);
    ShapeBuilder& Line(int index);
    ShapeBuilder& NewStyles(std::vector<FillDef> newFills, std::vector<LineDef> newLines);
    ShapeBuilder& LineTo(int32_t x, int32_t y);
    ShapeBuilder& CurveTo(int32_t cx, int32_t cy, int32_t ax, int32_t ay);
    // A closed rectangle path with the current styles.
    ShapeBuilder& Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    Bytes Styles() const;  // fill and line arrays
    // Index sizes, records and the end record. A glyph has no style arrays
    // and uses 1 fill bit and no line bits.
    Bytes Records(bool glyph = false) const;
    // Records whose index sizes come from style counts held elsewhere (the
    // edges of a morph shape).
    Bytes RecordsFor(int fillCount, int lineCount) const;
    Bytes ShapeWithStyle() const;  // styles then records
    int EdgeCount() const;
    Point Pen() const { return pen_; }

private:
    struct Record {
        int kind = 0;  // 0 style change, 1 line, 2 curve
        int flags = 0;
        int32_t x = 0, y = 0;  // move-to
        int fill0 = 0, fill1 = 0, line = 0;
        std::vector<FillDef> newFills;
        std::vector<LineDef> newLines;
        int32_t dx = 0, dy = 0, cx = 0, cy = 0;  // line delta; curve control and anchor deltas
    };
    Record& Change();
    Bytes Encode(int fillBits, int lineBits) const;
    void WriteStyleArrays(BitWriter& w, const std::vector<FillDef>& f, const std::vector<LineDef>& l) const;

    bool withAlpha_;
    std::vector<Record> records_;
    Point pen_;
};

// DefineShape (version 1), DefineShape2 (2) or DefineShape3 (3, colours
// with alpha: build the shape with withAlpha).
Bytes DefineShapeBody(uint16_t id, const Rect& bounds, const ShapeBuilder& shape);

struct MorphFillDef {
    uint8_t type = 0x00;
    uint32_t startColour = 0xFF000000;
    uint32_t endColour = 0xFF000000;
    Matrix startMatrix;
    Matrix endMatrix;
    struct Stop { uint8_t startRatio; uint32_t startColour; uint8_t endRatio; uint32_t endColour; };
    std::vector<Stop> stops;
    uint16_t bitmapId = 0;
};
struct MorphLineDef {
    uint16_t startWidth = 20;
    uint16_t endWidth = 20;
    uint32_t startColour = 0xFF000000;
    uint32_t endColour = 0xFF000000;
};
// The start and end shapes use the same record sequence; their own style
// arrays stay empty (the morph styles are given here).
Bytes DefineMorphShapeBody(uint16_t id, const Rect& startBounds, const Rect& endBounds,
                           const std::vector<MorphFillDef>& fills, const std::vector<MorphLineDef>& lines,
                           const ShapeBuilder& start, const ShapeBuilder& end);

// ---- buttons

struct ButtonRecord {
    uint8_t states = 0x0F;  // 0x01 up, 0x02 over, 0x04 down, 0x08 hit test
    uint16_t id = 0;
    uint16_t depth = 1;
    Matrix matrix;
    ColorTransform cxform;  // DefineButton2 only
};
Bytes DefineButtonBody(uint16_t id, const std::vector<ButtonRecord>& records, const Bytes& actions);
// Condition actions: condition bits (bit t for transition t) and actions.
Bytes DefineButton2Body(uint16_t id, bool trackAsMenu, const std::vector<ButtonRecord>& records,
                        const std::vector<std::pair<uint16_t, Bytes>>& conditions);
Bytes DefineButtonCxformBody(uint16_t id, const ColorTransform& cx);

// ---- fonts and text

Bytes DefineFontBody(uint16_t id, const std::vector<ShapeBuilder>& glyphs);
// Codes are 16-bit when wide (flag 0x01).
Bytes DefineFontInfoBody(uint16_t id, std::string_view name, uint8_t flags, const std::vector<uint16_t>& codes);
struct FontLayout {
    uint16_t ascent = 800;
    uint16_t descent = 200;
    int16_t leading = 0;
    std::vector<int16_t> advances;
    std::vector<Rect> bounds;
    std::vector<std::tuple<uint16_t, uint16_t, int16_t>> kerning;
};
// Flags as in the file (0x08 wide offsets, 0x04 wide codes, ...); 0x80
// (layout) is set when a layout is given.
Bytes DefineFont2Body(uint16_t id, std::string_view name, uint8_t flags, const std::vector<ShapeBuilder>& glyphs,
                      const std::vector<uint16_t>& codes, const std::optional<FontLayout>& layout = {});

struct TextRecordDef {
    std::optional<uint16_t> fontId;  // with the height
    uint16_t height = 0;
    std::optional<uint32_t> colour;
    std::optional<int16_t> x;
    std::optional<int16_t> y;
    std::vector<std::pair<uint32_t, int32_t>> glyphs;  // index and advance

    TextRecordDef& Font(uint16_t id, uint16_t textHeight) { fontId = id; height = textHeight; return *this; }
    TextRecordDef& Colour(uint32_t c) { colour = c; return *this; }
    TextRecordDef& X(int16_t v) { x = v; return *this; }
    TextRecordDef& Y(int16_t v) { y = v; return *this; }
    TextRecordDef& Glyph(uint32_t index, int32_t advance) { glyphs.emplace_back(index, advance); return *this; }
};
// DefineText (version 1) or DefineText2 (2, colours with alpha).
Bytes DefineTextBody(uint16_t id, int version, const Rect& bounds, const Matrix& m,
                     const std::vector<TextRecordDef>& records);

struct EditTextDef {
    Rect bounds{0, 2000, 0, 400};
    uint16_t flags = 0;  // first byte in the high 8 bits (0x8000 has text, ...)
    uint16_t fontId = 0;
    uint16_t height = 240;
    uint32_t colour = 0xFF000000;
    uint16_t maxLength = 0;
    uint8_t align = 0;
    uint16_t leftMargin = 0, rightMargin = 0, indent = 0;
    int16_t leading = 0;
    std::string variable;
    std::string text;
};
// The presence flags (font, colour, max length, layout, text) follow from
// the fields set in `flags`.
Bytes DefineEditTextBody(uint16_t id, const EditTextDef& def);

// ---- bitmaps

// Lossless bitmaps: format 3 (palette of 0xAARRGGBB words, 8-bit rows padded
// to 4 bytes), 4 (5-5-5 words) or 5 (32-bit pixels as 0xAARRGGBB words).
// Pixel data are given unpadded: indexes, 16-bit values or words per pixel.
Bytes DefineBitsLosslessBody(uint16_t id, int format, int width, int height, const std::vector<uint32_t>& palette,
                             const std::vector<uint32_t>& pixels, bool withAlpha);
Bytes JPEGTablesBody(const Bytes& tables);
Bytes DefineBitsBody(uint16_t id, const Bytes& abbreviatedImage);
Bytes DefineBitsJPEG2Body(uint16_t id, const Bytes& jpeg);
Bytes DefineBitsJPEG3Body(uint16_t id, const Bytes& jpeg, const Bytes& alpha);

// zlib compression of a block.
Bytes Compress(const Bytes& data);

}  // namespace swf::gen
