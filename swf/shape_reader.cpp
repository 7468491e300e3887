/*
 * Decodes a shape's bit stream into fill and line records and a sequence of edges in device
 * coordinates. After Init, ReadStyles loads the style tables and index widths, and each GetEdge
 * call then yields one step: an edge, a style change as its flags, the end, or a failure. The pen
 * is kept twice, as current_ in shape units and as device_ after the matrix, and the two move
 * together. A style change can replace the tables in mid-shape, but the older records stay in
 * records_ until FreeRecords.
 */
#include "swf/shape_reader.h"

#include <new>

#include "swf/morph.h"
#include "swf/timeline.h"

namespace swf {

namespace {

// Adds in 64 bits, since the sum of two 32-bit coordinates can overflow.
Point Midpoint(Point a, Point b) {
    return {Low32((static_cast<int64_t>(a.x) + b.x) >> 1), Low32((static_cast<int64_t>(a.y) + b.y) >> 1)};
}

// A multiplier of 256 leaves alpha as it is, so only a smaller one or a negative offset can make
// an opaque colour transparent.
bool LowersAlpha(const ColorTransform& cx) { return cx.alphaMul < 256 || cx.alphaAdd < 0; }

}  // namespace

ShapeReader::~ShapeReader() { FreeRecords(); }

void ShapeReader::Init(Timeline* timeline, const uint8_t* data, size_t pos, size_t end, const Matrix& matrix,
                       ChunkAllocator* fills) {
    // The old records must go back to the pool they came from, so this runs before fillPool_
    // changes. A pool passed in by the caller has to outlive the reader, whose destructor returns
    // records to it.
    FreeRecords();
    Attach(data, pos, end);
    timeline_ = timeline;
    matrix_ = matrix;
    if (fills) {
        fillPool_ = fills;
    } else {
        if (ownFills_.SlotSize() == 0) ownFills_.ChunkInit(sizeof(FillStyle), 64, true);
        fillPool_ = &ownFills_;
    }
    fills_.clear();
    lines_.clear();
    base_ = 0;
    fillBits_ = lineBits_ = 0;
    fill0_ = fill1_ = line_ = 0;
    current_ = {};
    device_ = TransformPoint(matrix_, current_);
}

// Links the new record into records_, which owns it; the fills_ and lines_ tables only point at
// it. Returns null when there is no pool or no memory.
FillStyle* ShapeReader::NewRecord(int order) {
    void* slot = fillPool_ ? fillPool_->ChunkAlloc() : nullptr;
    if (!slot) return nullptr;
    auto* f = new (slot) FillStyle;
    f->order = order;
    f->next = records_;
    records_ = f;
    return f;
}

void ShapeReader::FreeRecords() {
    while (records_) {
        FillStyle* f = records_;
        records_ = f->next;
        f->~FillStyle();
        fillPool_->ChunkFree(f);
    }
    fills_.clear();
    lines_.clear();
}

// Reads a one-byte count, where 255 means that the real count follows in a word, and returns -1
// when the data is too short. A count of 300 at 3 bytes each needs 900 bytes remaining.
int ShapeReader::ReadCount(size_t minBytesEach) {
    int count = GetByte();
    if (count == 0xFF) count = GetWord();
    // A count the remaining data cannot hold is a broken shape; refusing it
    // keeps the tables within a small multiple of the data.
    if (static_cast<size_t>(count) * minBytesEach > Remaining()) return -1;
    return count;
}

uint32_t ShapeReader::ReadColour() { return hasAlpha ? ReadRGBA() : ReadRGB(); }

void ShapeReader::ReadGradient(FillStyle& f, bool morphStyles) {
    f.kind = FillKind::Gradient;
    if (morphStyles) {
        const Matrix start = ReadMatrix();
        const Matrix end = ReadMatrix();
        MorphMatrix(start, end, ratio, f.matrix);
    } else {
        f.matrix = ReadMatrix();
    }
    const int count = GetByte();
    for (int i = 0; i < count; ++i) {
        int stopRatio;
        uint32_t colour;
        if (morphStyles) {
            const int r0 = GetByte();
            const uint32_t c0 = ReadRGBA();
            const int r1 = GetByte();
            const uint32_t c1 = ReadRGBA();
            stopRatio = MorphValue(r0, r1, ratio);
            MorphColorBytes(c0, c1, ratio, colour);
        } else {
            stopRatio = GetByte();
            colour = ReadColour();
        }
        // Tested before the colour transform, and for stops beyond the table too; the check after
        // the loop covers a transform that lowers alpha.
        if (WordAlpha(colour) < 255) f.transparent = true;
        // Stops beyond the table are still read, so that the next style starts at the right byte.
        if (i < kMaxGradientStops) {
            f.ratios[i] = static_cast<uint8_t>(stopRatio);
            f.stopColours[i] = CxApplyColor(cxform, colour);
            f.stopCount = i + 1;
        }
    }
    if (cxform.flags != 0 && LowersAlpha(cxform)) f.transparent = true;
}

void ShapeReader::ReadBitmapFill(FillStyle& f, bool morphStyles) {
    f.bitmapId = GetWord();
    if (morphStyles) {
        const Matrix start = ReadMatrix();
        const Matrix end = ReadMatrix();
        MorphMatrix(start, end, ratio, f.matrix);
    } else {
        f.matrix = ReadMatrix();
    }
    // The lookup comes after the matrix is read, so a missing bitmap doesn't upset the position of
    // the styles that follow.
    Character* c = timeline_ ? timeline_->FindCharacter(f.bitmapId) : nullptr;
    PlayerBitmap* bitmap = c && c->type == kCharBitmap ? timeline_->GetBitmap(c) : nullptr;
    if (!bitmap) return;  // a plain fill of the default colour
    f.kind = FillKind::Bitmap;
    f.bitmap = bitmap;
    f.cxform = cxform;
    f.transparent = bitmap->hasAlpha || (cxform.flags != 0 && LowersAlpha(cxform));
}

bool ShapeReader::ReadFills(bool morphStyles) {
    // The smallest style of each kind: a gradient without stops is 3 bytes
    // (4 with the end matrix of a morph), a bitmap fill with an empty matrix
    // 4 (5 in a morph), whatever the colours carry.
    const int count = ReadCount(morphStyles ? 4 : 3);
    if (count < 0) return false;
    try {
        // Style numbers start at 1, and slot 0 stays null for no style.
        fills_.assign(static_cast<size_t>(count) + 1, nullptr);
    } catch (const std::bad_alloc&) {
        fills_.clear();
        return false;
    }
    for (int i = 1; i <= count; ++i) {
        FillStyle* f = NewRecord(base_ + i);
        if (!f) return false;
        fills_[i] = f;
        f->type = GetByte();
        // The type byte is tested by bits: 0x10 means a gradient, otherwise 0x40 a bitmap, and
        // anything else is read as a plain colour.
        if (f->type & 0x10) {
            ReadGradient(*f, morphStyles);
        } else if (f->type & 0x40) {
            ReadBitmapFill(*f, morphStyles);
        } else {
            uint32_t colour;
            if (morphStyles) {
                const uint32_t start = ReadRGBA();
                const uint32_t end = ReadRGBA();
                MorphColorBytes(start, end, ratio, colour);
            } else {
                colour = ReadColour();
            }
            f->colour = CxApplyColor(cxform, colour);
            f->transparent = WordAlpha(f->colour) < 255;
        }
        f->deviceMatrix = MatrixConcat(f->matrix, matrix_);
    }
    return true;
}

bool ShapeReader::ReadLines(bool morphStyles) {
    // The smallest line style is a 2-byte width and a colour of 3 or 4 bytes; a morph has two
    // widths and two RGBA colours, 12 bytes.
    const int count = ReadCount(morphStyles ? 12 : (hasAlpha ? 6 : 5));
    if (count < 0) return false;
    try {
        lines_.assign(static_cast<size_t>(count) + 1, nullptr);
    } catch (const std::bad_alloc&) {
        lines_.clear();
        return false;
    }
    // Lines are numbered after the fills of the same table, so they rank above them, and the fills
    // must be read first. With a base of 0 and 3 fills, the lines start at order 4.
    const int first = base_ + FillCount();
    for (int i = 1; i <= count; ++i) {
        FillStyle* f = NewRecord(first + i);
        if (!f) return false;
        lines_[i] = f;
        f->isLine = true;
        int32_t width;
        uint32_t colour;
        if (morphStyles) {
            const int32_t w0 = GetWord();
            const int32_t w1 = GetWord();
            const uint32_t c0 = ReadRGBA();
            const uint32_t c1 = ReadRGBA();
            width = MorphValue(w0, w1, ratio);
            MorphColorBytes(c0, c1, ratio, colour);
        } else {
            width = GetWord();
            colour = ReadColour();
        }
        f->width = ScaleLineWidth(matrix_, width);
        f->colour = CxApplyColor(cxform, colour);
        f->transparent = WordAlpha(f->colour) < 255;
        f->deviceMatrix = matrix_;
    }
    return true;
}

bool ShapeReader::ReadFillStyles() { return ReadFills(false); }
bool ShapeReader::ReadLineStyles() { return ReadLines(false); }
bool ShapeReader::ReadMorphFillStyles() { return ReadFills(true); }
bool ShapeReader::ReadMorphLineStyles() { return ReadLines(true); }

void ShapeReader::ReadStyleBits() {
    InitBits();
    fillBits_ = static_cast<int>(GetBits(4));
    lineBits_ = static_cast<int>(GetBits(4));
}

bool ShapeReader::ReadStyles() {
    // The tables come in this order in the data, and the index widths follow them, so a failed
    // table ends the reading before the widths.
    const bool ok = morph ? ReadMorphFillStyles() && ReadMorphLineStyles() : ReadFillStyles() && ReadLineStyles();
    if (!ok) return false;
    ReadStyleBits();
    return true;
}

int ShapeReader::GetEdge(Curve& curve) {
    if (GetBits(1)) {
        const bool straight = GetBits(1) != 0;
        // The stored width is 2 less than the real one, giving 2 to 17 bits: a field of 3 means
        // 5-bit deltas.
        const int n = static_cast<int>(GetBits(4)) + 2;
        if (straight) {
            Point delta;
            if (GetBits(1)) {
                delta.x = GetSBits(n);
                delta.y = GetSBits(n);
            } else if (GetBits(1)) {
                delta.y = GetSBits(n);
            } else {
                delta.x = GetSBits(n);
            }
            // Each edge starts from the stored device point of the last one, so neighbours meet
            // exactly. Adding deltas to current_ in shape units keeps the rounding of the
            // transform from building up.
            curve.anchor1 = device_;
            current_ = {WrapAdd(current_.x, delta.x), WrapAdd(current_.y, delta.y)};
            device_ = TransformPoint(matrix_, current_);
            curve.anchor2 = device_;
            // A control point halfway along makes the straight edge a valid curve too.
            curve.control = Midpoint(curve.anchor1, curve.anchor2);
            curve.isLine = true;
        } else {
            const int32_t cdx = GetSBits(n);
            const int32_t cdy = GetSBits(n);
            const int32_t adx = GetSBits(n);
            const int32_t ady = GetSBits(n);
            const Point control{WrapAdd(current_.x, cdx), WrapAdd(current_.y, cdy)};
            curve.anchor1 = device_;
            curve.control = TransformPoint(matrix_, control);
            // The end point is relative to the control point, not to the start: from (10, 10),
            // deltas (5, 0) and (5, 5) give control (15, 10) and end (20, 15).
            current_ = {WrapAdd(control.x, adx), WrapAdd(control.y, ady)};
            device_ = TransformPoint(matrix_, current_);
            curve.anchor2 = device_;
            curve.isLine = false;
        }
        return kEdgeRecord;
    }
    const int flags = static_cast<int>(GetBits(5));
    if (flags == 0) return kEdgeEnd;  // also what a record cut off by the tag's end reads
    if (flags & kStyleMoveTo) {
        const int n = static_cast<int>(GetBits(5));
        // A move is an absolute position in shape units, unlike the deltas of edges.
        current_.x = GetSBits(n);
        current_.y = GetSBits(n);
        device_ = TransformPoint(matrix_, current_);
    }
    // The fields follow in a fixed order, each present only when its flag is set. The indices use
    // the widths in force before any new styles in the same record.
    if (flags & kStyleFill0) fill0_ = static_cast<int>(GetBits(fillBits_));
    if (flags & kStyleFill1) fill1_ = static_cast<int>(GetBits(fillBits_));
    if (flags & kStyleLine) line_ = static_cast<int>(GetBits(lineBits_));
    if (flags & kStyleNewStyles) {
        // The base moves past the old tables while their counts are still known, so new styles
        // rank above the old ones: after 3 fills and 2 lines from base 0, the next fill gets order
        // 6.
        base_ += FillCount() + LineCount();
        if (!ReadStyles()) return kEdgeFailed;
    }
    return flags;
}

}  // namespace swf
