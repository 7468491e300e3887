// The shape record reader: walks the style arrays and records of a shape,
// morph shape or glyph, turns styles into fill records and edge records
// into curves in device coordinates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "swf/bitmap.h"
#include "swf/chunk_allocator.h"
#include "swf/color.h"
#include "swf/geometry.h"
#include "swf/tag_reader.h"

namespace swf {

class Timeline;

// Style type bytes of the file.
constexpr uint8_t kFillSolid = 0x00;
constexpr uint8_t kFillLinearGradient = 0x10;
constexpr uint8_t kFillRadialGradient = 0x12;
constexpr uint8_t kFillTiledBitmap = 0x40;
constexpr uint8_t kFillClippedBitmap = 0x41;

enum class FillKind { Solid, Gradient, Bitmap };

constexpr int kMaxGradientStops = 8;

// One style turned into a fill record: what the rasteriser's fill is made
// from.
struct FillStyle {
    FillStyle* next = nullptr;  // all records of the reader, newest first
    int order = 0;              // style number: base + index
    uint8_t type = kFillSolid;  // the style type byte as read
    FillKind kind = FillKind::Solid;
    bool isLine = false;
    bool transparent = false;   // lower fills may show through
    uint32_t colour = 0;        // solid and line colour word, transformed
    Matrix matrix;              // gradient or bitmap matrix (movie space)
    Matrix deviceMatrix;        // the style matrix, then the shape matrix
    int stopCount = 0;
    std::array<uint8_t, kMaxGradientStops> ratios{};
    std::array<uint32_t, kMaxGradientStops> stopColours{};  // transformed
    uint16_t bitmapId = 0;
    PlayerBitmap* bitmap = nullptr;
    ColorTransform cxform;      // bitmap fills: applied when sampling
    int32_t width = 0;          // line styles: width in device units
};

// A curve in device coordinates; a line's control point is the midpoint of
// its anchors.
struct Curve {
    Point anchor1;
    Point control;
    Point anchor2;
    bool isLine = false;
};

// GetEdge results besides the style-change flags (1 to 31).
constexpr int kEdgeRecord = 0;
constexpr int kEdgeEnd = 128;
constexpr int kEdgeFailed = -1;

// Style-change flags.
constexpr int kStyleMoveTo = 0x01;
constexpr int kStyleFill0 = 0x02;
constexpr int kStyleFill1 = 0x04;
constexpr int kStyleLine = 0x08;
constexpr int kStyleNewStyles = 0x10;

class ShapeReader : public TagReader {
public:
    ShapeReader() = default;
    ~ShapeReader();
    ShapeReader(const ShapeReader&) = delete;
    ShapeReader& operator=(const ShapeReader&) = delete;

    // Starts reading data[pos, end) of a timeline's movie (the timeline may
    // be null; bitmap fills then keep their colour). Fill records come from
    // the given allocator, or from the reader's own.
    void Init(Timeline* timeline, const uint8_t* data, size_t pos, size_t end, const Matrix& matrix,
              ChunkAllocator* fills = nullptr);

    // Settings read by the style readers.
    ColorTransform cxform;  // applied to colours
    Fixed ratio = 0;        // morph position, 0 to 65535
    bool hasAlpha = false;  // colours carry alpha (DefineShape3, morphs)
    bool morph = false;     // new styles in the records are morph styles

    bool ReadFillStyles();
    bool ReadLineStyles();
    bool ReadMorphFillStyles();
    bool ReadMorphLineStyles();
    // The 4-bit fill and line index sizes.
    void ReadStyleBits();
    // Both arrays and the index sizes of a shape's header.
    bool ReadStyles();

    // The next record: kEdgeRecord with the curve, a style change's flags,
    // kEdgeEnd, or kEdgeFailed when new styles could not be read.
    int GetEdge(Curve& curve);

    // The current styles; null for index 0 and for indices outside the
    // style arrays.
    FillStyle* Fill0() const { return FillAt(fill0_); }
    FillStyle* Fill1() const { return FillAt(fill1_); }
    FillStyle* Line() const { return line_ > 0 && line_ < static_cast<int>(lines_.size()) ? lines_[line_] : nullptr; }
    int Fill0Index() const { return fill0_; }
    int Fill1Index() const { return fill1_; }
    int LineIndex() const { return line_; }
    int FillCount() const { return fills_.empty() ? 0 : static_cast<int>(fills_.size()) - 1; }
    int LineCount() const { return lines_.empty() ? 0 : static_cast<int>(lines_.size()) - 1; }
    // Entries of the fill table, index 0 included.
    size_t FillTableSize() const { return fills_.size(); }
    FillStyle* FillEntry(int index) const { return FillAt(index); }
    FillStyle* LineEntry(int index) const {
        return index > 0 && index < static_cast<int>(lines_.size()) ? lines_[index] : nullptr;
    }
    int FillBits() const { return fillBits_; }
    int LineBits() const { return lineBits_; }
    int Base() const { return base_; }
    Point CurrentPoint() const { return current_; }
    Point DevicePoint() const { return device_; }
    const Matrix& ShapeMatrix() const { return matrix_; }
    FillStyle* Records() const { return records_; }

private:
    FillStyle* FillAt(int index) const {
        return index > 0 && index < static_cast<int>(fills_.size()) ? fills_[index] : nullptr;
    }
    FillStyle* NewRecord(int order);
    void FreeRecords();
    int ReadCount(size_t minBytesEach);
    bool ReadFills(bool morphStyles);
    bool ReadLines(bool morphStyles);
    void ReadGradient(FillStyle& f, bool morphStyles);
    void ReadBitmapFill(FillStyle& f, bool morphStyles);
    uint32_t ReadColour();

    Timeline* timeline_ = nullptr;
    Matrix matrix_;
    ChunkAllocator ownFills_;
    ChunkAllocator* fillPool_ = nullptr;
    FillStyle* records_ = nullptr;
    std::vector<FillStyle*> fills_;  // index 0: no style
    std::vector<FillStyle*> lines_;
    int base_ = 0;
    int fillBits_ = 0;
    int lineBits_ = 0;
    int fill0_ = 0;
    int fill1_ = 0;
    int line_ = 0;
    Point current_;
    Point device_;
};

}  // namespace swf
