/*
 * Builds SWF tag bodies in memory and joins them into a finished movie. BitWriter packs fields
 * into bytes, the Write functions encode shared records such as rectangles, matrices and colours
 * on top of it, and the Body functions return the content of one tag without its header. A caller
 * passes such a body to TagStream::Tag, which adds the header and notes where the tag went.
 * MovieWriter::Finish then puts the file header in front, closes the stream and patches the total
 * length. ShapeBuilder keeps its path as a list of records and encodes them late, because index
 * widths depend on the final style counts.
 */
#include "support/swf/swf_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace swf::gen {

// ---- bit writer

void BitWriter::Bits(uint32_t value, int n) {
    // Takes the low n bits of value from the highest down, so an n of 0 writes nothing. Between
    // calls pending_ holds fewer than 8 bits, and a full byte moves to bytes_ at once.
    for (int i = n - 1; i >= 0; --i) {
        pending_ = (pending_ << 1) | ((value >> i) & 1u);
        if (++pendingBits_ == 8) {
            bytes_.push_back(static_cast<uint8_t>(pending_));
            pending_ = 0;
            pendingBits_ = 0;
        }
    }
}

void BitWriter::SBits(int32_t value, int n) {
    if (n <= 0) return;
    // A shift by 32 is undefined for a 32-bit word, so the full-width mask is a case of its own.
    const uint32_t mask = n >= 32 ? ~0u : (1u << n) - 1;
    Bits(static_cast<uint32_t>(value) & mask, n);
}

// Pads the open byte with zero bits on the right. After Bits(5, 3) the pending bits 101 become
// 10100000, or 0xA0. On a byte boundary it does nothing, so repeated calls add no bytes.
void BitWriter::Align() {
    if (pendingBits_ == 0) return;
    bytes_.push_back(static_cast<uint8_t>(pending_ << (8 - pendingBits_)));
    pending_ = 0;
    pendingBits_ = 0;
}

void BitWriter::U8(uint32_t v) {
    Align();
    bytes_.push_back(static_cast<uint8_t>(v));
}

// Little-endian, low byte first: 0x1234 gives 34 12. Bits above the sixteenth are dropped, which
// lets S16 pass a negative number through as its two's complement. The first U8 aligns the stream,
// so the second finds nothing to pad.
void BitWriter::U16(uint32_t v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
}

void BitWriter::U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
}

void BitWriter::Append(const Bytes& b) {
    Align();
    bytes_.insert(bytes_.end(), b.begin(), b.end());
}

void BitWriter::Append(std::string_view s) {
    Align();
    bytes_.insert(bytes_.end(), s.begin(), s.end());
}

void BitWriter::String(std::string_view s) {
    Append(s);
    U8(0);
}

void BitWriter::Float(float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    U32(v);
}

// Closes the open byte before handing out the buffer, so calling this or Size() in the middle of a
// bit field pads the stream there and later bits start in a new byte. The reference points into
// the writer and sees later writes.
const Bytes& BitWriter::bytes() {
    Align();
    return bytes_;
}

size_t BitWriter::Size() {
    Align();
    return bytes_.size();
}

int BitWriter::UBitsFor(uint32_t v) {
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

int BitWriter::SBitsFor(int32_t v) {
    if (v == 0) return 0;
    // Inverting a negative number leaves the bits that differ from its sign, and one more bit
    // holds the sign itself. So 5 needs 3 + 1 = 4 bits, -8 inverts to 7 and also needs 4, and -1
    // inverts to 0 and needs 1.
    return UBitsFor(v < 0 ? ~static_cast<uint32_t>(v) : static_cast<uint32_t>(v)) + 1;
}

// The width that fits the widest of the values, for records that store one size for several
// fields. An empty list gives 0.
int BitWriter::SBitsFor(std::initializer_list<int32_t> values) {
    int n = 0;
    for (int32_t v : values) n = std::max(n, SBitsFor(v));
    return n;
}

// ---- records

void WriteRect(BitWriter& w, const Rect& r) {
    // The four values share one width, stored in front of them in 5 bits, which is why 31 is the
    // limit. With zero minima, an xmax of 11000 and a ymax of 8000, the width is 15, so the record
    // takes 5 + 4 * 15 = 65 bits and pads to 9 bytes. An all-zero rectangle has width 0 and takes
    // a single byte.
    const int n = BitWriter::SBitsFor({r.xmin, r.xmax, r.ymin, r.ymax});
    if (n > 31) throw std::invalid_argument("rectangle needs more than 31 bits");
    w.Bits(static_cast<uint32_t>(n), 5);
    w.SBits(r.xmin, n);
    w.SBits(r.xmax, n);
    w.SBits(r.ymin, n);
    w.SBits(r.ymax, n);
    w.Align();
}

void WriteMatrix(BitWriter& w, const Matrix& m) {
    // The scale pair is left out only when both values are exactly one; a reader takes a missing
    // pair as scale 1. If either differs, both are written.
    if (m.a != kFixedOne || m.d != kFixedOne) {
        const int n = BitWriter::SBitsFor({m.a, m.d});
        w.Bits(1, 1);
        w.Bits(static_cast<uint32_t>(n), 5);
        w.SBits(m.a, n);
        w.SBits(m.d, n);
    } else {
        w.Bits(0, 1);
    }
    // Here a missing pair means zero, unlike the scale above. The value b goes before c.
    if (m.b != 0 || m.c != 0) {
        const int n = BitWriter::SBitsFor({m.b, m.c});
        w.Bits(1, 1);
        w.Bits(static_cast<uint32_t>(n), 5);
        w.SBits(m.b, n);
        w.SBits(m.c, n);
    } else {
        w.Bits(0, 1);
    }
    // The translation has no presence bit. Its width is written even when it is 0, so an identity
    // matrix is 1 + 1 + 5 zero bits, padded to one zero byte.
    const int n = BitWriter::SBitsFor({m.tx, m.ty});
    w.Bits(static_cast<uint32_t>(n), 5);
    w.SBits(m.tx, n);
    w.SBits(m.ty, n);
    w.Align();
}

void WriteCxform(BitWriter& w, const ColorTransform& cx, bool withAlpha) {
    // 256 stands for a factor of one, so a group of factors that are all 256, or of addends that
    // are all 0, is left out. Without alpha the alpha fields are ignored altogether and cannot
    // force a group to be written.
    const bool mul = cx.redMul != 256 || cx.greenMul != 256 || cx.blueMul != 256 || (withAlpha && cx.alphaMul != 256);
    const bool add = cx.redAdd != 0 || cx.greenAdd != 0 || cx.blueAdd != 0 || (withAlpha && cx.alphaAdd != 0);
    int n = 1;
    // One width serves both groups, so it must fit the widest value of either. A factor of 256
    // already needs 10 signed bits. The width is stored in 4 bits, hence the limit of 15.
    if (mul) n = std::max({n, BitWriter::SBitsFor({cx.redMul, cx.greenMul, cx.blueMul}), withAlpha ? BitWriter::SBitsFor(cx.alphaMul) : 0});
    if (add) n = std::max({n, BitWriter::SBitsFor({cx.redAdd, cx.greenAdd, cx.blueAdd}), withAlpha ? BitWriter::SBitsFor(cx.alphaAdd) : 0});
    if (n > 15) throw std::invalid_argument("colour transform needs more than 15 bits");
    // The flag for the addends comes before the flag for the factors, yet the factors themselves
    // are written first. Swapping either pair would make a reader mix up the two groups.
    w.Bits(add ? 1 : 0, 1);
    w.Bits(mul ? 1 : 0, 1);
    w.Bits(static_cast<uint32_t>(n), 4);
    if (mul) {
        w.SBits(cx.redMul, n);
        w.SBits(cx.greenMul, n);
        w.SBits(cx.blueMul, n);
        if (withAlpha) w.SBits(cx.alphaMul, n);
    }
    if (add) {
        w.SBits(cx.redAdd, n);
        w.SBits(cx.greenAdd, n);
        w.SBits(cx.blueAdd, n);
        if (withAlpha) w.SBits(cx.alphaAdd, n);
    }
    w.Align();
}

void WriteRGB(BitWriter& w, uint32_t colour) {
    w.U8(WordRed(colour));
    w.U8(WordGreen(colour));
    w.U8(WordBlue(colour));
}

void WriteRGBA(BitWriter& w, uint32_t colour) {
    WriteRGB(w, colour);
    w.U8(WordAlpha(colour));
}

// ---- tags

void TagStream::Tag(int code, const Bytes& body, bool forceLong) {
    TagRecord rec;
    rec.code = code;
    rec.offset = bytes_.size();
    rec.length = body.size();
    // A length of 63 in the short header is the mark for a long one, so 62 bytes is the longest
    // body a short header can describe.
    rec.longHeader = forceLong || alwaysLong || body.size() >= 63;
    // The code sits above the 6 length bits. A background colour tag (code 9, 3 bytes) gives 9 *
    // 64 + 3 = 0x0243, stored as 43 02. With a long header the real length follows as 4
    // little-endian bytes.
    const uint32_t word = static_cast<uint32_t>(code) << 6 | (rec.longHeader ? 63u : static_cast<uint32_t>(body.size()));
    bytes_.push_back(static_cast<uint8_t>(word));
    bytes_.push_back(static_cast<uint8_t>(word >> 8));
    if (rec.longHeader) {
        const uint32_t n = static_cast<uint32_t>(body.size());
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(n >> (8 * i)));
    }
    rec.body = bytes_.size();
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    tags_.push_back(rec);
    // These two notes are what DefineSpriteBody and Finish use for the frame count and to decide
    // whether an End tag must be added.
    if (code == kShowFrame) ++frames_;
    if (code == kEnd) ended_ = true;
}

Movie MovieWriter::Finish() const {
    BitWriter head;
    head.Append(std::string_view("FWS"));
    head.U8(static_cast<uint32_t>(version_));
    head.U32(0);  // length, patched below
    WriteRect(head, frame_);
    head.U16(rate_);
    head.U16(frameCount ? *frameCount : static_cast<uint32_t>(Frames()));
    Movie movie;
    // The size is taken before any tag is added, because it is the distance the tag offsets move
    // by further down. The writer's own stream is left as it was, so more tags can be added and
    // Finish called again.
    movie.bytes = head.bytes();
    movie.headerSize = movie.bytes.size();
    movie.bytes.insert(movie.bytes.end(), bytes().begin(), bytes().end());
    movie.tags = tags();
    if (!Ended()) {
        // The offsets are given relative to the tag stream, like those of the other records, so
        // that the loop below can shift them all alike. The record must be built before the two
        // zero bytes are pushed, since it reads the current size as its start.
        TagRecord end{kEnd, movie.bytes.size() - movie.headerSize, movie.bytes.size() - movie.headerSize + 2, 0, false};
        movie.bytes.push_back(0);
        movie.bytes.push_back(0);
        movie.tags.push_back(end);
    }
    for (TagRecord& t : movie.tags) {
        t.offset += movie.headerSize;
        t.body += movie.headerSize;
    }
    const uint32_t length = static_cast<uint32_t>(movie.bytes.size());
    // The length field starts at byte 4, after the three signature letters and the version byte.
    // It counts the whole file, header included, so it can be filled in only once the End tag is
    // in place.
    for (int i = 0; i < 4; ++i) movie.bytes[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    return movie;
}

// ---- placement and control

Bytes SetBackgroundColorBody(uint32_t colour) {
    BitWriter w;
    WriteRGB(w, colour);
    // bytes() returns a reference into the local writer; the return type here is a value, so the
    // content is copied out before the writer goes away. The other body functions rely on the
    // same.
    return w.bytes();
}

Bytes PlaceObjectBody(uint16_t id, uint16_t depth, const Matrix& m, const std::optional<ColorTransform>& cx) {
    BitWriter w;
    w.U16(id);
    w.U16(depth);
    WriteMatrix(w, m);
    // No flag tells whether the transform is there; a reader finds out from the tag's remaining
    // length. It has no alpha in this tag.
    if (cx) WriteCxform(w, *cx, false);
    return w.bytes();
}

Bytes PlaceObject2Body(uint16_t depth, const Place2& p) {
    BitWriter w;
    uint8_t flags = 0;
    // Each bit announces a field below, except 0x01, which carries no data. The fields must follow
    // in the order of the bits, as a reader walks the flags to find them. An optional holding 0
    // still counts as present.
    if (p.move) flags |= 0x01;
    if (p.id) flags |= 0x02;
    if (p.matrix) flags |= 0x04;
    if (p.cxform) flags |= 0x08;
    if (p.ratio) flags |= 0x10;
    if (p.name) flags |= 0x20;
    if (p.clipDepth) flags |= 0x40;
    w.U8(flags);
    w.U16(depth);
    if (p.id) w.U16(*p.id);
    if (p.matrix) WriteMatrix(w, *p.matrix);
    if (p.cxform) WriteCxform(w, *p.cxform, true);
    if (p.ratio) w.U16(*p.ratio);
    if (p.name) w.String(*p.name);
    if (p.clipDepth) w.U16(*p.clipDepth);
    return w.bytes();
}

Bytes RemoveObjectBody(uint16_t id, uint16_t depth) {
    BitWriter w;
    w.U16(id);
    w.U16(depth);
    return w.bytes();
}

Bytes RemoveObject2Body(uint16_t depth) {
    BitWriter w;
    w.U16(depth);
    return w.bytes();
}

Bytes FrameLabelBody(std::string_view name) {
    BitWriter w;
    w.String(name);
    return w.bytes();
}

Bytes DefineSpriteBody(uint16_t id, const TagStream& sprite) {
    BitWriter w;
    w.U16(id);
    w.U16(static_cast<uint32_t>(sprite.Frames()));
    w.Append(sprite.bytes());
    // A zero word is an End tag with an empty body. It closes the sprite's own tag list and is not
    // added twice.
    if (!sprite.Ended()) w.U16(0);
    return w.bytes();
}

// ---- shapes

FillDef SolidFill(uint32_t colour) {
    FillDef f;
    f.colour = colour;
    return f;
}

FillDef GradientFill(uint8_t type, const Matrix& m, std::vector<std::pair<uint8_t, uint32_t>> stops) {
    FillDef f;
    f.type = type;
    f.matrix = m;
    f.stops = std::move(stops);
    return f;
}

FillDef BitmapFill(uint8_t type, uint16_t bitmapId, const Matrix& m) {
    FillDef f;
    f.type = type;
    f.bitmapId = bitmapId;
    f.matrix = m;
    return f;
}

// Returns the style change that is still open, or starts one after an edge. Setting the same
// property twice before an edge therefore keeps the last value. The reference is good until the
// next record is added.
ShapeBuilder::Record& ShapeBuilder::Change() {
    if (records_.empty() || records_.back().kind != 0) records_.emplace_back();
    return records_.back();
}

ShapeBuilder& ShapeBuilder::MoveTo(int32_t x, int32_t y) {
    Record& r = Change();
    r.flags |= 0x01;
    r.x = x;
    r.y = y;
    // The record keeps the absolute position, while the edges are stored as differences from the
    // pen. The pen must follow each move and edge, or the next delta would start from the wrong
    // point.
    pen_ = {x, y};
    return *this;
}

ShapeBuilder& ShapeBuilder::Fill0(int index) {
    Record& r = Change();
    r.flags |= 0x02;
    r.fill0 = index;
    return *this;
}

ShapeBuilder& ShapeBuilder::Fill1(int index) {
    Record& r = Change();
    r.flags |= 0x04;
    r.fill1 = index;
    return *this;
}

ShapeBuilder& ShapeBuilder::Line(int index) {
    Record& r = Change();
    r.flags |= 0x08;
    r.line = index;
    return *this;
}

ShapeBuilder& ShapeBuilder::NewStyles(std::vector<FillDef> newFills, std::vector<LineDef> newLines) {
    Record& r = Change();
    r.flags |= 0x10;
    r.newFills = std::move(newFills);
    r.newLines = std::move(newLines);
    return *this;
}

ShapeBuilder& ShapeBuilder::LineTo(int32_t x, int32_t y) {
    Record r;
    r.kind = 1;
    r.dx = x - pen_.x;
    r.dy = y - pen_.y;
    records_.push_back(std::move(r));
    pen_ = {x, y};
    return *this;
}

ShapeBuilder& ShapeBuilder::CurveTo(int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
    Record r;
    r.kind = 2;
    // The control point is stored relative to the pen and the anchor relative to the control
    // point. From a pen at (0, 0), CurveTo(10, 0, 10, 10) stores (10, 0) and (0, 10).
    r.dx = cx - pen_.x;
    r.dy = cy - pen_.y;
    r.cx = ax - cx;
    r.cy = ay - cy;
    records_.push_back(std::move(r));
    pen_ = {ax, ay};
    return *this;
}

ShapeBuilder& ShapeBuilder::Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // The move joins any style change still open, so Fill1(1).Box(...) on a new builder gives one
    // style record and four lines. The pen ends where it began.
    MoveTo(x0, y0);
    LineTo(x1, y0);
    LineTo(x1, y1);
    LineTo(x0, y1);
    return LineTo(x0, y0);
}

int ShapeBuilder::EdgeCount() const {
    return static_cast<int>(std::count_if(records_.begin(), records_.end(), [](const Record& r) { return r.kind != 0; }));
}

namespace {

void WriteCount(BitWriter& w, size_t n) {
    // One byte holds counts up to 254; 0xFF announces a 16-bit count. So 254 is FE, 255 is FF FF
    // 00 and 300 is FF 2C 01.
    if (n < 0xFF) {
        w.U8(static_cast<uint32_t>(n));
    } else {
        w.U8(0xFF);
        w.U16(static_cast<uint32_t>(n));
    }
}

}  // namespace

void ShapeBuilder::WriteStyleArrays(BitWriter& w, const std::vector<FillDef>& f, const std::vector<LineDef>& l) const {
    auto colour = [&](uint32_t c) { withAlpha_ ? WriteRGBA(w, c) : WriteRGB(w, c); };
    // The count is a byte write, so a call in the middle of a shape record first pads the stream
    // to a byte boundary. The last field is a byte write or an aligned matrix, so the arrays end
    // on a boundary too.
    WriteCount(w, f.size());
    for (const FillDef& fill : f) {
        w.U8(fill.type);
        // Tested by bit, so that 0x10 and 0x12 both take the gradient layout and 0x40 and 0x41 the
        // bitmap one. What matches neither is written as a plain colour.
        if (fill.type & 0x10) {
            WriteMatrix(w, fill.matrix);
            w.U8(static_cast<uint32_t>(fill.stops.size()));
            for (const auto& [ratio, c] : fill.stops) {
                w.U8(ratio);
                colour(c);
            }
        } else if (fill.type & 0x40) {
            w.U16(fill.bitmapId);
            WriteMatrix(w, fill.matrix);
        } else {
            colour(fill.colour);
        }
    }
    WriteCount(w, l.size());
    for (const LineDef& line : l) {
        w.U16(line.width);
        colour(line.colour);
    }
}

Bytes ShapeBuilder::Styles() const {
    BitWriter w;
    WriteStyleArrays(w, fills, lines);
    return w.bytes();
}

// The two widths are parameters that change along the way: they hold for the style indexes until a
// record brings new style arrays. An index must fit the width in force, as Bits drops what lies
// above it.
Bytes ShapeBuilder::Encode(int fillBits, int lineBits) const {
    BitWriter w;
    w.Bits(static_cast<uint32_t>(fillBits), 4);
    w.Bits(static_cast<uint32_t>(lineBits), 4);
    for (const Record& r : records_) {
        if (r.kind == 0) {
            if (r.flags == 0) continue;  // would read as the end record
            w.Bits(0, 1);
            w.Bits(static_cast<uint32_t>(r.flags), 5);
            if (r.flags & 0x01) {
                // At least one bit: some readers cannot take an empty field.
                const int n = std::max(1, BitWriter::SBitsFor({r.x, r.y}));
                w.Bits(static_cast<uint32_t>(n), 5);
                w.SBits(r.x, n);
                w.SBits(r.y, n);
            }
            if (r.flags & 0x02) w.Bits(static_cast<uint32_t>(r.fill0), fillBits);
            if (r.flags & 0x04) w.Bits(static_cast<uint32_t>(r.fill1), fillBits);
            if (r.flags & 0x08) w.Bits(static_cast<uint32_t>(r.line), lineBits);
            if (r.flags & 0x10) {
                // Indexes set in this same record were written above with the old widths. The new
                // ones follow the arrays and apply from the next record on.
                WriteStyleArrays(w, r.newFills, r.newLines);
                fillBits = BitWriter::UBitsFor(static_cast<uint32_t>(r.newFills.size()));
                lineBits = BitWriter::UBitsFor(static_cast<uint32_t>(r.newLines.size()));
                w.Bits(static_cast<uint32_t>(fillBits), 4);
                w.Bits(static_cast<uint32_t>(lineBits), 4);
            }
        } else if (r.kind == 1) {
            // The width is stored less 2 in a 4-bit field, so it can run from 2 to 17, which
            // covers deltas from -65536 to 65535. Short edges are widened to 2 bits.
            const int n = std::max(2, BitWriter::SBitsFor({r.dx, r.dy}));
            if (n > 17) throw std::invalid_argument("edge longer than 17 bits");
            w.Bits(1, 1);
            w.Bits(1, 1);
            w.Bits(static_cast<uint32_t>(n - 2), 4);
            // A slanted line stores both deltas, a straight one a direction bit and a single
            // delta. A line by (100, 0) needs 8 bits: 1, 1, 0110, 0, 0, 01100100, two bytes in
            // all. A line of no length falls into the vertical case with a delta of 0.
            if (r.dx != 0 && r.dy != 0) {
                w.Bits(1, 1);
                w.SBits(r.dx, n);
                w.SBits(r.dy, n);
            } else if (r.dx == 0) {
                w.Bits(0, 1);
                w.Bits(1, 1);
                w.SBits(r.dy, n);
            } else {
                w.Bits(0, 1);
                w.Bits(0, 1);
                w.SBits(r.dx, n);
            }
        } else {
            // The four deltas share one width under the same 2 to 17 rule as lines, so one long
            // delta widens the others.
            const int n = std::max(2, BitWriter::SBitsFor({r.dx, r.dy, r.cx, r.cy}));
            if (n > 17) throw std::invalid_argument("curve longer than 17 bits");
            w.Bits(1, 1);
            w.Bits(0, 1);
            w.Bits(static_cast<uint32_t>(n - 2), 4);
            w.SBits(r.dx, n);
            w.SBits(r.dy, n);
            w.SBits(r.cx, n);
            w.SBits(r.cy, n);
        }
    }
    w.Bits(0, 6);  // the end record
    return w.bytes();
}

Bytes ShapeBuilder::Records(bool glyph) const {
    // One fill bit can say 0 or 1, outside or inside the glyph, and no line bits means that a line
    // index takes no room.
    if (glyph) return Encode(1, 0);
    // Index 0 means no style and styles count from 1, so the width must fit the count itself: 3
    // fills need 2 bits, 4 need 3. The arrays are read at this moment, so styles may be added
    // after the path was drawn.
    return Encode(BitWriter::UBitsFor(static_cast<uint32_t>(fills.size())),
                  BitWriter::UBitsFor(static_cast<uint32_t>(lines.size())));
}

Bytes ShapeBuilder::RecordsFor(int fillCount, int lineCount) const {
    return Encode(BitWriter::UBitsFor(static_cast<uint32_t>(fillCount)), BitWriter::UBitsFor(static_cast<uint32_t>(lineCount)));
}

Bytes ShapeBuilder::ShapeWithStyle() const {
    // Both parts begin on a byte boundary, as a reader expects after the style arrays, so joining
    // the bytes is enough.
    Bytes out = Styles();
    const Bytes records = Records();
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

Bytes DefineShapeBody(uint16_t id, const Rect& bounds, const ShapeBuilder& shape) {
    BitWriter w;
    w.U16(id);
    WriteRect(w, bounds);
    w.Append(shape.ShapeWithStyle());
    return w.bytes();
}

Bytes DefineMorphShapeBody(uint16_t id, const Rect& startBounds, const Rect& endBounds,
                           const std::vector<MorphFillDef>& fills, const std::vector<MorphLineDef>& lines,
                           const ShapeBuilder& start, const ShapeBuilder& end) {
    // The styles go to a writer of their own because the offset field stands before them and needs
    // their size. Each style holds its start and end values side by side, and the colours here
    // carry alpha whatever the builders were told.
    BitWriter styles;
    WriteCount(styles, fills.size());
    for (const MorphFillDef& f : fills) {
        styles.U8(f.type);
        if (f.type & 0x10) {
            WriteMatrix(styles, f.startMatrix);
            WriteMatrix(styles, f.endMatrix);
            styles.U8(static_cast<uint32_t>(f.stops.size()));
            for (const auto& s : f.stops) {
                styles.U8(s.startRatio);
                WriteRGBA(styles, s.startColour);
                styles.U8(s.endRatio);
                WriteRGBA(styles, s.endColour);
            }
        } else if (f.type & 0x40) {
            styles.U16(f.bitmapId);
            WriteMatrix(styles, f.startMatrix);
            WriteMatrix(styles, f.endMatrix);
        } else {
            WriteRGBA(styles, f.startColour);
            WriteRGBA(styles, f.endColour);
        }
    }
    WriteCount(styles, lines.size());
    for (const MorphLineDef& l : lines) {
        styles.U16(l.startWidth);
        styles.U16(l.endWidth);
        WriteRGBA(styles, l.startColour);
        WriteRGBA(styles, l.endColour);
    }
    const int nf = static_cast<int>(fills.size());
    const int nl = static_cast<int>(lines.size());
    // Both paths get their index widths from the morph style counts; the fills and lines of the
    // two builders are not read.
    const Bytes startEdges = start.RecordsFor(nf, nl);
    const Bytes endEdges = end.RecordsFor(nf, nl);
    BitWriter w;
    w.U16(id);
    WriteRect(w, startBounds);
    WriteRect(w, endBounds);
    // The end edges' offset counts from after this field.
    w.U32(static_cast<uint32_t>(styles.Size() + startEdges.size()));
    w.Append(styles.bytes());
    w.Append(startEdges);
    w.Append(endEdges);
    return w.bytes();
}

// ---- buttons

Bytes DefineButtonBody(uint16_t id, const std::vector<ButtonRecord>& records, const Bytes& actions) {
    BitWriter w;
    w.U16(id);
    for (const ButtonRecord& r : records) {
        w.U8(r.states);
        w.U16(r.id);
        w.U16(r.depth);
        WriteMatrix(w, r.matrix);
    }
    // A zero state byte ends the list, so a record needs at least one state bit to be read as a
    // record.
    w.U8(0);
    w.Append(actions);
    return w.bytes();
}

Bytes DefineButton2Body(uint16_t id, bool trackAsMenu, const std::vector<ButtonRecord>& records,
                        const std::vector<std::pair<uint16_t, Bytes>>& conditions) {
    BitWriter recs;
    for (const ButtonRecord& r : records) {
        recs.U8(r.states);
        recs.U16(r.id);
        recs.U16(r.depth);
        WriteMatrix(recs, r.matrix);
        WriteCxform(recs, r.cxform, true);
    }
    recs.U8(0);
    BitWriter w;
    w.U16(id);
    w.U8(trackAsMenu ? 1 : 0);
    // From the start of this field to the first condition record.
    w.U16(conditions.empty() ? 0 : static_cast<uint32_t>(2 + recs.Size()));
    w.Append(recs.bytes());
    for (size_t i = 0; i < conditions.size(); ++i) {
        const bool last = i + 1 == conditions.size();
        // The size covers the two 16-bit fields and the actions: 10 bytes of actions give 14. The
        // last record holds 0 instead, which tells a reader to stop there.
        w.U16(last ? 0 : static_cast<uint32_t>(4 + conditions[i].second.size()));
        w.U16(conditions[i].first);
        w.Append(conditions[i].second);
    }
    return w.bytes();
}

Bytes DefineButtonCxformBody(uint16_t id, const ColorTransform& cx) {
    BitWriter w;
    w.U16(id);
    WriteCxform(w, cx, false);
    return w.bytes();
}

// ---- fonts and text

Bytes DefineFontBody(uint16_t id, const std::vector<ShapeBuilder>& glyphs) {
    std::vector<Bytes> shapes;
    for (const ShapeBuilder& g : glyphs) shapes.push_back(g.Records(true));
    BitWriter w;
    w.U16(id);
    // Offsets count from the start of the table. Three glyphs of 10, 12 and 8 bytes get 6, 16 and
    // 28. No glyph count is written: a reader gets it by halving the first offset.
    size_t offset = 2 * shapes.size();
    for (const Bytes& s : shapes) {
        w.U16(static_cast<uint32_t>(offset));
        offset += s.size();
    }
    for (const Bytes& s : shapes) w.Append(s);
    return w.bytes();
}

Bytes DefineFontInfoBody(uint16_t id, std::string_view name, uint8_t flags, const std::vector<uint16_t>& codes) {
    BitWriter w;
    w.U16(id);
    w.U8(static_cast<uint32_t>(name.size()));
    w.Append(name);
    w.U8(flags);
    for (uint16_t c : codes) (flags & 0x01) ? w.U16(c) : w.U8(c);
    return w.bytes();
}

Bytes DefineFont2Body(uint16_t id, std::string_view name, uint8_t flags, const std::vector<ShapeBuilder>& glyphs,
                      const std::vector<uint16_t>& codes, const std::optional<FontLayout>& layout) {
    if (layout) flags |= 0x80;
    const bool wideOffsets = flags & 0x08;
    const bool wideCodes = flags & 0x04;
    std::vector<Bytes> shapes;
    for (const ShapeBuilder& g : glyphs) shapes.push_back(g.Records(true));
    BitWriter w;
    w.U16(id);
    w.U8(flags);
    // Language code 1 (Latin): files of version 5 and earlier leave the
    // byte 0, which some readers refuse; the player does not read it.
    w.U8(1);
    w.U8(static_cast<uint32_t>(name.size()));
    w.Append(name);
    w.U16(static_cast<uint32_t>(shapes.size()));
    const size_t entry = wideOffsets ? 4 : 2;
    // The table has one entry more than there are glyphs, for the code table after them. With
    // 16-bit entries and two glyphs of 10 and 12 bytes it holds 6, 16 and 28.
    size_t offset = entry * (shapes.size() + 1);
    auto put = [&](size_t v) { wideOffsets ? w.U32(static_cast<uint32_t>(v)) : w.U16(static_cast<uint32_t>(v)); };
    for (const Bytes& s : shapes) {
        put(offset);
        offset += s.size();
    }
    put(offset);  // the code table
    for (const Bytes& s : shapes) w.Append(s);
    for (uint16_t c : codes) wideCodes ? w.U16(c) : w.U8(c);
    if (layout) {
        w.U16(layout->ascent);
        w.U16(layout->descent);
        w.S16(layout->leading);
        // The file gives no count for advances or bounds, so there must be one of each per glyph.
        // Missing entries are filled with 0 and with an empty rectangle, and surplus ones are
        // ignored.
        for (size_t i = 0; i < shapes.size(); ++i) w.S16(i < layout->advances.size() ? layout->advances[i] : 0);
        for (size_t i = 0; i < shapes.size(); ++i) WriteRect(w, i < layout->bounds.size() ? layout->bounds[i] : Rect{0, 0, 0, 0});
        w.U16(static_cast<uint32_t>(layout->kerning.size()));
        for (const auto& [a, b, adjust] : layout->kerning) {
            // The pair of codes has the same width as the code table, while the adjustment stays
            // 16-bit.
            wideCodes ? w.U16(a) : w.U8(a);
            wideCodes ? w.U16(b) : w.U8(b);
            w.S16(adjust);
        }
    }
    return w.bytes();
}

Bytes DefineTextBody(uint16_t id, int version, const Rect& bounds, const Matrix& m,
                     const std::vector<TextRecordDef>& records) {
    // The glyph entries of every record share two widths stored once at the front, so a first pass
    // looks for the widest values. A highest index of 40 needs 6 bits and a largest advance of 500
    // needs 10, which makes 16 bits per glyph.
    int glyphBits = 0;
    int advanceBits = 0;
    for (const TextRecordDef& r : records) {
        for (const auto& [index, advance] : r.glyphs) {
            glyphBits = std::max(glyphBits, BitWriter::UBitsFor(index));
            advanceBits = std::max(advanceBits, BitWriter::SBitsFor(advance));
        }
    }
    BitWriter w;
    w.U16(id);
    WriteRect(w, bounds);
    WriteMatrix(w, m);
    w.U8(static_cast<uint32_t>(glyphBits));
    w.U8(static_cast<uint32_t>(advanceBits));
    for (const TextRecordDef& r : records) {
        // The top bit marks a text record and keeps the byte from being 0, which ends the list
        // below.
        uint8_t flags = 0x80;
        if (r.fontId) flags |= 0x08;
        if (r.colour) flags |= 0x04;
        if (r.y) flags |= 0x02;
        if (r.x) flags |= 0x01;
        w.U8(flags);
        if (r.fontId) w.U16(*r.fontId);
        if (r.colour) version >= 2 ? WriteRGBA(w, *r.colour) : WriteRGB(w, *r.colour);
        // The order of the fields is not the order of the flags: x goes before y, and the height
        // comes after both although the font's flag announces it.
        if (r.x) w.S16(*r.x);
        if (r.y) w.S16(*r.y);
        if (r.fontId) w.U16(r.height);
        w.U8(static_cast<uint32_t>(r.glyphs.size()));
        for (const auto& [index, advance] : r.glyphs) {
            w.Bits(index, glyphBits);
            w.SBits(advance, advanceBits);
        }
        w.Align();
    }
    w.U8(0);
    return w.bytes();
}

Bytes DefineEditTextBody(uint16_t id, const EditTextDef& def) {
    BitWriter w;
    w.U16(id);
    WriteRect(w, def.bounds);
    // High byte first, unlike U16, so that the 0x8000 bit lands in the first byte of the file. The
    // flags are taken as given: a field set in def without its flag is not written.
    w.U8(def.flags >> 8);
    w.U8(def.flags & 0xFF);
    if (def.flags & 0x0100) {
        w.U16(def.fontId);
        w.U16(def.height);
    }
    if (def.flags & 0x0400) WriteRGBA(w, def.colour);
    if (def.flags & 0x0200) w.U16(def.maxLength);
    if (def.flags & 0x0020) {
        w.U8(def.align);
        w.U16(def.leftMargin);
        w.U16(def.rightMargin);
        w.U16(def.indent);
        w.S16(def.leading);
    }
    // The variable name has no flag. An empty one still takes its zero byte, which the text after
    // it depends on.
    w.String(def.variable);
    if (def.flags & 0x8000) w.String(def.text);
    return w.bytes();
}

// ---- bitmaps

Bytes Compress(const Bytes& data) {
    // compressBound gives the worst case, so the output fits. compress2 replaces size with the
    // length really used, and the buffer is cut to that.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK) {
        throw std::runtime_error("zlib compression failed");
    }
    out.resize(size);
    return out;
}

Bytes DefineBitsLosslessBody(uint16_t id, int format, int width, int height, const std::vector<uint32_t>& palette,
                             const std::vector<uint32_t>& pixels, bool withAlpha) {
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        throw std::invalid_argument("pixel count does not match the size");
    }
    Bytes data;
    auto rgb = [&](uint32_t argb) {
        data.push_back(static_cast<uint8_t>(argb >> 16));
        data.push_back(static_cast<uint8_t>(argb >> 8));
        data.push_back(static_cast<uint8_t>(argb));
    };
    if (format == 3) {
        // The file stores the number of colours less one in a byte, so 256 is the most and an
        // empty palette cannot be expressed.
        if (palette.empty() || palette.size() > 256) throw std::invalid_argument("palette of 1 to 256 colours");
        for (uint32_t c : palette) {
            rgb(c);
            // In a palette alpha follows the colour, while a 32-bit pixel below puts it first.
            if (withAlpha) data.push_back(static_cast<uint8_t>(c >> 24));
        }
    }
    for (int y = 0; y < height; ++y) {
        // Rows are padded to 4 bytes counted from their own start, since a palette before them can
        // have any length: 5 colours without alpha take 15 bytes. A row of 3 indexes gets 1 byte
        // of padding, a row of 3 16-bit pixels gets 2, and 32-bit rows need none.
        size_t rowStart = data.size();
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            if (format == 3) {
                data.push_back(static_cast<uint8_t>(p));
            } else if (format == 4) {
                data.push_back(static_cast<uint8_t>(p >> 8));  // big-endian in the file
                data.push_back(static_cast<uint8_t>(p));
            } else {
                data.push_back(withAlpha ? static_cast<uint8_t>(p >> 24) : 0);  // reserved byte: 0
                rgb(p);
            }
        }
        while ((data.size() - rowStart) % 4) data.push_back(0);
    }
    BitWriter w;
    w.U16(id);
    w.U8(static_cast<uint32_t>(format));
    w.U16(static_cast<uint32_t>(width));
    w.U16(static_cast<uint32_t>(height));
    if (format == 3) w.U8(static_cast<uint32_t>(palette.size() - 1));
    w.Append(Compress(data));
    return w.bytes();
}

Bytes JPEGTablesBody(const Bytes& tables) { return tables; }

Bytes DefineBitsBody(uint16_t id, const Bytes& abbreviatedImage) {
    BitWriter w;
    w.U16(id);
    w.Append(abbreviatedImage);
    return w.bytes();
}

// The layout is the same as for DefineBits, an id and then the image bytes as given.
Bytes DefineBitsJPEG2Body(uint16_t id, const Bytes& jpeg) { return DefineBitsBody(id, jpeg); }

Bytes DefineBitsJPEG3Body(uint16_t id, const Bytes& jpeg, const Bytes& alpha) {
    BitWriter w;
    w.U16(id);
    // The size of the JPEG data tells a reader where the alpha plane starts. The caller passes
    // that plane uncompressed; it is compressed here, while the JPEG goes in unchanged.
    w.U32(static_cast<uint32_t>(jpeg.size()));
    w.Append(jpeg);
    w.Append(Compress(alpha));
    return w.bytes();
}

}  // namespace swf::gen
