// Shape edges: a shape's records turned into the y-monotone quadratic
// edges the rasteriser fills, each with 16-bit device coordinates and the
// fills on its two sides. Curves are split until they are monotone, short
// and inside the 16-bit range; stroked lines are outlined as filled
// polygons by the line stroker. The curve toolkit here also serves hit
// testing (ray crossings).
//
// Device units are pixels, or quarter pixels when the edges are built for
// an anti-aliased paint (the caller's matrix then maps to quarter pixels).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "swf/chunk_allocator.h"
#include "swf/color.h"
#include "swf/geometry.h"
#include "swf/shape_reader.h"

namespace swf {

class Rasterizer;
class Timeline;
struct Character;
struct FillColor;

// Edge kinds: how crossing the edge changes the fills on it.
constexpr uint8_t kEdgeToggleBoth = 0;   // toggles both fills
constexpr uint8_t kEdgeToggleFirst = 1;  // toggles the first fill
constexpr uint8_t kEdgeWinding = 2;      // adds the direction to the first fill's winding count

struct Edge {
    Edge* next = nullptr;          // next edge of the same object
    Edge* nextInBucket = nullptr;  // the rasteriser's row bucket
    FillColor* fill1 = nullptr;
    FillColor* fill2 = nullptr;
    int16_t x1 = 0, y1 = 0, cx = 0, cy = 0, x2 = 0, y2 = 0;  // y1 <= y2
    int32_t straight = 0;
    uint8_t kind = kEdgeToggleBoth;
    int8_t direction = 1;  // +1 when the source ran downward
};

// The most edges one object may hold; further pieces are dropped like a
// failed allocation.
constexpr int kMaxEdgesPerTarget = 262144;

// What an object's edges and fills go to: the object keeps the lists, the
// display list the allocators.
struct EdgeTarget {
    Edge* edges = nullptr;
    FillColor* fills = nullptr;
    ChunkAllocator* edgeAllocator = nullptr;  // records of sizeof(Edge)
    ChunkAllocator* fillAllocator = nullptr;  // records of sizeof(FillColor)
    Rasterizer* rasterizer = nullptr;         // fills build their caches at once when it is attached
    bool antialias = false;
    int edgeCount = 0;

    Edge* NewEdge();           // pushed at the front of the edge list; null when refused
    FillColor* NewFill();      // pushed at the front of the fill list; null when refused
    // Frees every edge, and every fill after releasing its cache; call it
    // while the rasteriser the fills were built for still exists.
    void Release();
};

// Allocators sized for edges and fills, for owners that have no display
// list (tests, tools).
struct EdgePools {
    ChunkAllocator edges{sizeof(Edge), 256, true};
    ChunkAllocator fills;
    EdgePools();
    EdgeTarget Target(bool antialias, Rasterizer* rasterizer = nullptr);
};

// ---- curve toolkit

int32_t CurveFlatness(const Curve& c);
void CurveSplitAt(const Curve& c, Fixed t, Curve& first, Curve& second);
void CurveSplitHalf(const Curve& c, Curve& first, Curve& second);
Rect CurveBounds(const Curve& c);
Curve CurveReverse(const Curve& c);
Curve MakeLine(Point p, Point q);
Curve MakeCurve(Point p, Point c, Point q);
// The curve from p to q parallel to c.
Curve OffsetCurve(const Curve& c, Point p, Point q);
// Crossings of the ray from the point toward +x.
int CurveRayCrossings(const Curve& c, Point point, int depth = 0);

// A clip fill: never painted, it opens the fills it clips while inside.
FillColor* NewClipFill(EdgeTarget& target);

// The subdivision and emission shared by shapes and strokes.
class EdgeEmitter {
public:
    EdgeTarget* target = nullptr;
    bool clippingNeeded = false;
    uint8_t kind = kEdgeToggleBoth;
    FillColor* fill1 = nullptr;
    FillColor* fill2 = nullptr;
    int depth = 0;

    void AddCurve(const Curve& c);

private:
    void AddHalves(const Curve& first, const Curve& second);
    void Emit(const Curve& c, int direction);
};

class LineStroker {
public:
    void Setup(EdgeTarget* target, bool antialias, bool clippingNeeded);
    void Begin(int32_t width, FillColor* fill);
    void AddSegment(const Curve& c);
    void Finish();
    bool Open() const { return open_; }
    // An arc of the stroke's half width from `from` to `to` about the
    // centre, or a straight line.
    void AddArc(Point from, Point to, Point centre);
    void AddCurveEdge(const Curve& c);

private:
    void StrokeRound(const Curve& c);
    void StrokeThinLine(const Curve& c);
    void StrokeThinCurve(const Curve& c);
    void StrokeThinPiece(const Curve& c);
    void AddLine(Point p, Point q) { AddCurveEdge(MakeLine(p, q)); }
    void Joined(Point leftStart, Point leftEnd, Point rightStart, Point rightEnd, Point start, Point end);

    EdgeEmitter emitter_;
    bool antialias_ = false;
    bool open_ = false;
    bool round_ = false;
    int32_t width_ = 1;
    int depth_ = 0;
    bool hasSegment_ = false;
    Point capLeft_, capCentre_, capRight_;
    Point endLeft_, endCentre_, endRight_;
    bool hasLastPoint_ = false;
    Point lastPoint_;
};

// The four sides of a rectangle through a matrix: with a stroker (begun
// by the caller) its outline, otherwise straight edges of the non-zero
// winding kind around the fill; horizontal sides add nothing.
void AddRectEdges(const Rect& r, const Matrix& m, FillColor* fill, EdgeTarget& target, LineStroker* stroker);

class ShapeEdgeBuilder {
public:
    // A shape character (DefineShape 1 to 3) under a matrix to device units.
    // A clip layer's shape gets clip fills and no strokes. deviceBounds may
    // be null. False when the styles could not be read.
    bool BuildShape(EdgeTarget& target, Timeline* timeline, const Character& shape, const Matrix& matrix,
                    const ColorTransform& cxform, const Rect* deviceBounds, bool clipLayer = false);
    // One glyph: records data[pos, end) with 4-bit index sizes, fill 1 the
    // text colour (a colour word).
    bool BuildGlyph(EdgeTarget& target, const uint8_t* data, size_t pos, size_t end, const Matrix& matrix,
                    uint32_t colour, const Rect* deviceBounds);
    // A morph shape at a ratio (0 to 65535).
    bool BuildMorph(EdgeTarget& target, Timeline* timeline, const Character& morph, const Matrix& matrix,
                    const ColorTransform& cxform, Fixed ratio, const Rect* deviceBounds, bool clipLayer = false);

    void AddCurve(const Curve& c) { emitter_.AddCurve(c); }

private:
    void Start(EdgeTarget& target, const Rect* deviceBounds);
    FillColor* FillFor(const FillStyle* style);
    FillColor* LineFillFor(const FillStyle* style);
    void SetFills(FillColor* first, FillColor* second, bool dropEqual);
    void Run(ShapeReader& reader, ShapeReader* endReader, Fixed ratio);

    EdgeTarget* target_ = nullptr;
    EdgeEmitter emitter_;
    LineStroker stroker_;
    bool glyph_ = false;
    bool clipLayer_ = false;
    bool morph_ = false;
    FillColor* textFill_ = nullptr;
    std::unordered_map<const FillStyle*, FillColor*> made_;
};

}  // namespace swf
