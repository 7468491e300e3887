// Edges, strokes, the scan-line rasteriser and the fills, case by case:
// the subdivision rules, stroke geometry, fill rules, coverage and the
// fixed tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/swf/shape_paint.h"
#include "support/swf/swf_writer.h"
#include "swf/bit_buffer.h"
#include "swf/edges.h"
#include "swf/fill_color.h"
#include "swf/rasterizer.h"
#include "swf/timeline.h"

namespace swf {
namespace {

std::vector<Edge> EdgesOf(const EdgeTarget& t) {
    std::vector<Edge> out;
    for (Edge* e = t.edges; e; e = e->next) out.push_back(*e);
    return out;
}

// A 32-bit buffer on white and the pieces to paint into it.
class Canvas {
public:
    explicit Canvas(int width = 64, int height = 32, bool antialias = false) : aa(antialias) {
        Screen().Reset();
        Screen().depth = 32;
        buffer.Create(width, height);
        NativeBitmap* b = buffer.Bitmap();
        for (int y = 0; y < b->Height(); ++y) std::memset(b->Row(y), 0xFF, static_cast<size_t>(b->RowBytes()));
        raster.Attach(buffer, Rect{0, width, 0, height}, antialias);
        targets.reserve(16);
    }
    ~Canvas() {
        for (EdgeTarget& t : targets) t.Release();
    }
    EdgeTarget& NewTarget() {
        targets.push_back(pools.Target(aa, &raster));
        return targets.back();
    }
    FillColor* Solid(EdgeTarget& t, uint32_t colour) {
        FillColor* f = t.NewFill();
        InitSolidFill(*f, colour);
        BuildCache(*f);
        return f;
    }
    void Paint() {
        raster.BeginPaint();
        for (EdgeTarget& t : targets) raster.AddEdges(t.edges, t.fills, nullptr);
        raster.Paint();
    }
    // 0xAARRGGBB
    uint32_t Pixel(int x, int y) const {
        const uint8_t* p = buffer.Bitmap()->Row(y) + 4 * x;
        return static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
    }
    bool Painted(int x, int y) const { return Pixel(x, y) != 0xFFFFFFFF; }
    // The box of painted pixels (xmax, ymax exclusive).
    Rect PaintedBox() const {
        Rect r;
        for (int y = 0; y < buffer.Bitmap()->Height(); ++y)
            for (int x = 0; x < buffer.Bitmap()->Width(); ++x)
                if (Painted(x, y)) {
                    RectExtend(r, {x, y});
                    RectExtend(r, {x + 1, y + 1});
                }
        return r;
    }

    bool aa;
    CBitBuffer buffer;
    Rasterizer raster;
    EdgePools pools;
    std::vector<EdgeTarget> targets;  // reserved, so that references stay
};

// Adds a closed polygon of one fill (kind 1) to a target.
void Polygon(EdgeTarget& t, FillColor* fill, const std::vector<Point>& points, uint8_t kind = kEdgeToggleFirst) {
    EdgeEmitter e;
    e.target = &t;
    e.kind = kind;
    e.fill1 = fill;
    for (size_t i = 0; i < points.size(); ++i) e.AddCurve(MakeLine(points[i], points[(i + 1) % points.size()]));
}

// Strokes a polyline in black and paints the canvas.
void StrokePath(Canvas& canvas, int width, const std::vector<Point>& points) {
    EdgeTarget& t = canvas.NewTarget();
    LineStroker s;
    s.Setup(&t, canvas.aa, false);
    s.Begin(width, canvas.Solid(t, 0xFF000000));
    for (size_t i = 0; i + 1 < points.size(); ++i) s.AddSegment(MakeLine(points[i], points[i + 1]));
    s.Finish();
    canvas.Paint();
}

TEST(ShapeEdges, ControlJustOutsideMovesFurtherOutsideSplits) {
    struct Case {
        int32_t controlY;
        bool moved;
    };
    // Anchors at y 100 and 200: a control 2 units above the top is moved
    // onto it, 3 above splits the curve at its extremum (the sliver above
    // the anchor rounds away, so the edge left starts at the extremum);
    // likewise below the bottom.
    for (const Case& c : {Case{98, true}, Case{97, false}, Case{202, true}, Case{203, false}}) {
        EdgePools pools;
        EdgeTarget t = pools.Target(false);
        EdgeEmitter e;
        e.target = &t;
        FillColor fill;
        e.fill1 = &fill;
        e.AddCurve(MakeCurve({0, 100}, {500, c.controlY}, {1000, 200}));
        const std::vector<Edge> edges = EdgesOf(t);
        ASSERT_FALSE(edges.empty());
        bool whole = false;
        for (const Edge& edge : edges) {
            EXPECT_LE(edge.y1, edge.cy);
            EXPECT_LE(edge.cy, edge.y2);
            if (edge.x1 == 0 && edge.x2 == 1000) whole = true;
        }
        EXPECT_EQ(whole, c.moved) << c.controlY;
        if (c.moved) {
            ASSERT_EQ(edges.size(), 1u);
            EXPECT_EQ(edges[0].cx, 500);
            EXPECT_EQ(edges[0].cy, c.controlY < 100 ? 100 : 200);
        }
        t.Release();
    }
}

TEST(ShapeEdges, HorizontalLinesTallCurvesAndFarPieces) {
    EdgePools pools;
    EdgeTarget t = pools.Target(false);
    FillColor fill;
    EdgeEmitter e;
    e.target = &t;
    e.fill1 = &fill;
    e.AddCurve(MakeLine({0, 5}, {50, 5}));
    EXPECT_EQ(t.edgeCount, 0) << "a horizontal line gives no edge";

    // A curve taller than 256 units is halved until no piece is.
    e.AddCurve(MakeCurve({0, 0}, {400, 500}, {0, 1000}));
    ASSERT_GT(t.edgeCount, 3);
    for (const Edge& edge : EdgesOf(t)) EXPECT_LE(edge.y2 - edge.y1, 256);
    t.Release();

    // With clipping needed, a piece right of +16000 becomes a vertical line
    // at x = 32000; one reaching 40000 is split until its far pieces do.
    e.clippingNeeded = true;
    e.AddCurve(MakeLine({39000, 0}, {40000, 100}));
    ASSERT_EQ(t.edgeCount, 1);
    EXPECT_EQ(t.edges->x1, 32000);
    EXPECT_EQ(t.edges->x2, 32000);
    EXPECT_EQ(t.edges->y1, 0);
    EXPECT_EQ(t.edges->y2, 100);
    t.Release();
    e.AddCurve(MakeLine({0, 0}, {40000, 200}));
    ASSERT_GT(t.edgeCount, 1);
    for (const Edge& edge : EdgesOf(t)) {
        EXPECT_LE(edge.x1, 32000);
        EXPECT_LE(edge.x2, 32000);
    }
    // Wholly above -16000 or below +16000: dropped.
    const int before = t.edgeCount;
    e.AddCurve(MakeLine({0, -40000}, {10, -20000}));
    e.AddCurve(MakeLine({0, 20000}, {10, 40000}));
    EXPECT_EQ(t.edgeCount, before);
    t.Release();
}

TEST(ShapeEdges, DegenerateInputEndsAndStaysInRange) {
    EdgePools pools;
    EdgeTarget t = pools.Target(false);
    FillColor fill;
    EdgeEmitter e;
    e.target = &t;
    e.fill1 = &fill;
    // Three equal points, and coordinates far beyond the 16-bit range even
    // though no bounds asked for clipping.
    e.AddCurve(MakeCurve({7, 7}, {7, 7}, {7, 7}));
    EXPECT_EQ(t.edgeCount, 0);
    e.AddCurve(MakeCurve({-2000000000, -5}, {2000000000, 2000000000}, {5, 2000000000}));
    for (const Edge& edge : EdgesOf(t)) {
        EXPECT_LT(edge.y1, edge.y2);
        EXPECT_LE(edge.cy, edge.y2);
    }
    t.Release();

    // The edge cap refuses pieces like a failed allocation.
    for (int i = 0; i < kMaxEdgesPerTarget + 10; ++i) e.AddCurve(MakeLine({0, 0}, {0, 2}));
    EXPECT_EQ(t.edgeCount, kMaxEdgesPerTarget);
    t.Release();
}

TEST(CurveToolkit, FlatnessSplitsBoundsAndCrossings) {
    const Curve c = MakeCurve({0, 0}, {10, 20}, {20, 0});
    EXPECT_EQ(CurveFlatness(MakeLine({0, 0}, {20, 9})), 0);
    // dx = 0, dy = 20: 20 + 0 - 0.
    EXPECT_EQ(CurveFlatness(c), 20);
    Curve a, b;
    CurveSplitHalf(c, a, b);
    EXPECT_EQ(a.anchor2, (Point{10, 10}));
    EXPECT_EQ(b.anchor1, (Point{10, 10}));
    CurveSplitAt(c, kFixedOne / 2, a, b);
    EXPECT_EQ(a.anchor2, (Point{10, 10}));
    EXPECT_EQ(a.control, (Point{5, 10}));
    EXPECT_EQ(CurveBounds(c), (Rect{0, 20, 0, 20}));
    EXPECT_EQ(CurveBounds(MakeLine({5, 9}, {1, 2})), (Rect{1, 5, 2, 9}));
    EXPECT_EQ(CurveReverse(c).anchor1, (Point{20, 0}));
    // The curve dips to y = 10 at its middle. Left of its box it counts as
    // its chord (no crossing, an even count for the two real ones); inside
    // the box it is halved until the crossing right of the point shows.
    EXPECT_EQ(CurveRayCrossings(c, {-5, 5}), 0);
    EXPECT_EQ(CurveRayCrossings(c, {10, 5}), 1);
    EXPECT_EQ(CurveRayCrossings(c, {5, 5}), 1);
    EXPECT_EQ(CurveRayCrossings(c, {18, 2}), 1);
    EXPECT_EQ(CurveRayCrossings(c, {20, 2}), 0);
    EXPECT_EQ(CurveRayCrossings(c, {10, 15}), 0);
    const Curve offset = OffsetCurve(c, {0, -2}, {20, -2});
    EXPECT_EQ(offset.control.y, 18);
    EXPECT_FALSE(offset.isLine);
}

TEST(LineStrokes, ThinWidthsCoverTheirBands) {
    // Thin strokes of a rightward segment from (5, 5) to (15, 5).
    struct Case {
        int width;
        int top, bottom;  // painted rows, bottom exclusive
    };
    for (const Case& c : {Case{1, 5, 6}, Case{2, 4, 6}, Case{3, 4, 7}}) {
        Canvas canvas;
        StrokePath(canvas, c.width, {{5, 5}, {15, 5}});
        EXPECT_EQ(canvas.PaintedBox(), (Rect{5, 15, c.top, c.bottom})) << "width " << c.width;
    }
}

TEST(LineStrokes, DotsOfZeroLengthLines) {
    struct Case {
        int width;
        int w, h;
    };
    for (const Case& c : {Case{1, 1, 1}, Case{2, 1, 2}, Case{3, 2, 3}, Case{0, 1, 1}}) {
        Canvas canvas;
        StrokePath(canvas, c.width, {{10, 10}, {10, 10}});
        const Rect box = canvas.PaintedBox();
        EXPECT_EQ(box.xmax - box.xmin, c.w) << "width " << c.width;
        EXPECT_EQ(box.ymax - box.ymin, c.h) << "width " << c.width;
    }
    // A wide dot is a round one.
    Canvas canvas;
    StrokePath(canvas, 12, {{20, 16}, {20, 16}});
    EXPECT_TRUE(canvas.Painted(20, 16));
    EXPECT_TRUE(canvas.Painted(15, 16));
    EXPECT_FALSE(canvas.Painted(15, 11)) << "a circle, not a square";
}

TEST(LineStrokes, OpenPathsGetRoundCapsClosedOnesRoundJoins) {
    Canvas open(80, 40);
    StrokePath(open, 12, {{20, 20}, {60, 20}});
    EXPECT_TRUE(open.Painted(16, 20));
    EXPECT_FALSE(open.Painted(13, 20));
    EXPECT_TRUE(open.Painted(63, 20));
    EXPECT_FALSE(open.Painted(67, 20));
    EXPECT_FALSE(open.Painted(15, 15)) << "the cap is round";

    // A closed square: every corner, the start included, is a round join.
    Canvas closed(80, 60);
    const std::vector<Point> corners{{20, 20}, {60, 20}, {60, 45}, {20, 45}, {20, 20}};
    StrokePath(closed, 12, corners);
    const int dx[] = {-1, 1, 1, -1}, dy[] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        const Point p = corners[i];
        EXPECT_TRUE(closed.Painted(p.x + 2 * dx[i] - (dx[i] > 0), p.y + 2 * dy[i] - (dy[i] > 0))) << i;
        EXPECT_FALSE(closed.Painted(p.x + 6 * dx[i] - (dx[i] > 0), p.y + 6 * dy[i] - (dy[i] > 0))) << i;
    }
}

TEST(LineStrokes, AntiAliasedHairlinesSnapToPixelRows) {
    // One pixel wide (4 quarter pixels), a quarter pixel below row 10's top:
    // the line is snapped to the row's centre and covers it whole.
    Canvas canvas(64, 32, true);
    StrokePath(canvas, 4, {{40, 41}, {200, 41}});
    EXPECT_EQ(canvas.Pixel(30, 10), 0xFF000000u);
    EXPECT_FALSE(canvas.Painted(30, 9));
    EXPECT_FALSE(canvas.Painted(30, 11));
}

TEST(LineStrokes, DegenerateCurvesAndWidthsEnd) {
    Canvas canvas;
    EdgeTarget& t = canvas.NewTarget();
    LineStroker s;
    s.Setup(&t, false, false);
    s.Begin(0, canvas.Solid(t, 0xFF000000));
    // A curve whose anchors meet: halving never makes it monotone at the
    // tip; the depth limit ends it.
    s.AddSegment(MakeCurve({10, 10}, {30000, 9}, {10, 10}));
    s.AddSegment(MakeCurve({10, 10}, {10, 10}, {10, 10}));
    s.Finish();
    s.Begin(200000, canvas.Solid(t, 0xFF000000));
    s.AddSegment(MakeLine({10, 10}, {20, 20}));
    s.Finish();
    canvas.Paint();
    EXPECT_GT(t.edgeCount, 0);
}

TEST(Rasterizer, LayersFillRulesAndRowBoundaries) {
    Canvas canvas;
    EdgeTarget& lower = canvas.NewTarget();
    Polygon(lower, canvas.Solid(lower, 0xFF0000FF), {{4, 4}, {30, 4}, {30, 20}, {4, 20}});
    EdgeTarget& upper = canvas.NewTarget();
    Polygon(upper, canvas.Solid(upper, 0xFFFF0000), {{20, 10}, {40, 10}, {40, 25}, {20, 25}});
    canvas.Paint();
    EXPECT_EQ(canvas.Pixel(10, 10), 0xFFFF0000u);  // red: the lower layer only
    EXPECT_EQ(canvas.Pixel(25, 15), 0xFF0000FFu);  // blue: the later layer wins
    EXPECT_EQ(canvas.Pixel(35, 22), 0xFF0000FFu);
    // An edge ending on a row boundary does not paint that row.
    EXPECT_TRUE(canvas.Painted(10, 19));
    EXPECT_FALSE(canvas.Painted(10, 20));
    EXPECT_FALSE(canvas.Painted(4, 3));
    EXPECT_TRUE(canvas.Painted(4, 4));
    EXPECT_FALSE(canvas.Painted(30, 4));
}

TEST(Rasterizer, NothingBeyondTheLastEdgeAndWideSlopes) {
    Canvas canvas;
    EdgeTarget& t = canvas.NewTarget();
    FillColor* fill = canvas.Solid(t, 0xFF000000);
    EdgeEmitter e;
    e.target = &t;
    e.kind = kEdgeToggleFirst;
    e.fill1 = fill;
    // One edge only: its fill is still inside after it, and paints nothing.
    e.AddCurve(MakeLine({10, 0}, {10, 8}));
    // An edge 64000 units wide over 8 rows: its slope needs 64 bits. It
    // crosses x = 0 at row 4.
    e.AddCurve(MakeLine({-32000, 10}, {32000, 18}));
    e.AddCurve(MakeLine({32000, 18}, {32000, 10}));
    canvas.Paint();
    EXPECT_FALSE(canvas.PaintedBox().ymin < 10) << "an open fill paints nothing";
    EXPECT_TRUE(canvas.Painted(0, 13));
    EXPECT_TRUE(canvas.Painted(63, 13));
    EXPECT_TRUE(canvas.Painted(1, 14));
    EXPECT_FALSE(canvas.Painted(0, 15));
    EXPECT_FALSE(canvas.Painted(63, 16));
}

TEST(Rasterizer, EvenOddAndWindingHoles) {
    for (uint8_t kind : {kEdgeToggleFirst, kEdgeWinding}) {
        Canvas canvas;
        EdgeTarget& t = canvas.NewTarget();
        FillColor* fill = canvas.Solid(t, 0xFF000000);
        Polygon(t, fill, {{4, 4}, {40, 4}, {40, 28}, {4, 28}}, kind);
        Polygon(t, fill, {{14, 10}, {30, 10}, {30, 20}, {14, 20}}, kind);
        canvas.Paint();
        EXPECT_TRUE(canvas.Painted(8, 8));
        EXPECT_EQ(canvas.Painted(20, 15), kind == kEdgeWinding) << int(kind);
    }
}

TEST(Rasterizer, AntiAliasedHalfCoverageAndAlpha) {
    Canvas canvas(64, 32, true);
    EdgeTarget& t = canvas.NewTarget();
    // x from 10.5 to 20 pixels, in quarter pixels.
    Polygon(t, canvas.Solid(t, 0xFF000000), {{42, 16}, {80, 16}, {80, 64}, {42, 64}});
    EdgeTarget& glass = canvas.NewTarget();
    Polygon(glass, canvas.Solid(glass, 0x80FF0000), {{120, 16}, {160, 16}, {160, 64}, {120, 64}});
    canvas.Paint();
    const uint32_t half = canvas.Pixel(10, 8);
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 128, 2) << std::hex << half;
    EXPECT_EQ(canvas.Pixel(12, 8), 0xFF000000u);
    EXPECT_EQ(canvas.Pixel(9, 8), 0xFFFFFFFFu);
    // 50% blue over white.
    const uint32_t tinted = canvas.Pixel(35, 8);
    EXPECT_EQ(tinted & 0xFF, 0xFFu);
    EXPECT_NEAR(static_cast<int>((tinted >> 16) & 0xFF), 127, 2);
}

TEST(Rasterizer, ComposesOverTheDestinationWithoutBackground) {
    Canvas canvas;
    NativeBitmap* b = canvas.buffer.Bitmap();
    for (int y = 0; y < b->Height(); ++y) {
        for (int x = 0; x < b->Width(); ++x) {
            uint8_t* p = b->Row(y) + 4 * x;
            p[0] = 0;
            p[1] = 200;
            p[2] = 0;
            p[3] = 255;
        }
    }
    canvas.raster.composeOverDestination = true;
    EdgeTarget& t = canvas.NewTarget();
    Polygon(t, canvas.Solid(t, 0x800000FF), {{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    canvas.Paint();
    const uint32_t p = canvas.Pixel(5, 5);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 100, 2);
}

TEST(Rasterizer, ManyCoincidentEdgesAndClipFills) {
    Canvas canvas;
    EdgeTarget& t = canvas.NewTarget();
    FillColor* fill = canvas.Solid(t, 0xFF000000);
    for (int i = 0; i < 1000; ++i) Polygon(t, fill, {{2, 2}, {30, 2}, {30, 30}, {2, 30}}, kEdgeWinding);
    canvas.Paint();
    EXPECT_TRUE(canvas.Painted(10, 10));

    // A clip layer opens the fills it clips only where it is inside.
    Canvas clipped;
    EdgeTarget& mask = clipped.NewTarget();
    FillColor* clip = NewClipFill(mask);
    Polygon(mask, clip, {{10, 0}, {20, 0}, {20, 32}, {10, 32}});
    EdgeTarget& content = clipped.NewTarget();
    Polygon(content, clipped.Solid(content, 0xFF000000), {{0, 0}, {64, 0}, {64, 32}, {0, 32}});
    clipped.raster.BeginPaint();
    clipped.raster.AddEdges(mask.edges, mask.fills, nullptr);
    clipped.raster.AddEdges(content.edges, content.fills, mask.fills);
    clipped.raster.Paint();
    EXPECT_FALSE(clipped.Painted(5, 5));
    EXPECT_TRUE(clipped.Painted(15, 5));
    EXPECT_FALSE(clipped.Painted(25, 5));
}

TEST(ShapeEdgeBuilder, MorphShapesPaintBetweenTheirEnds) {
    // A square moving right from x 10 to 50 and turning from red to blue,
    // with an outline that widens.
    gen::ShapeBuilder start, end;
    start.MoveTo(10, 8).Fill1(1).Line(1).LineTo(30, 8).LineTo(30, 24).LineTo(10, 24).LineTo(10, 8);
    end.MoveTo(50, 8).LineTo(70, 8).LineTo(70, 24).LineTo(50, 24).LineTo(50, 8);
    gen::MorphFillDef fill;
    fill.startColour = ColorWord(255, 0, 0);
    fill.endColour = ColorWord(0, 0, 255);
    gen::MorphLineDef line;
    line.startWidth = 1;
    line.endWidth = 3;
    gen::MovieWriter w;
    w.Tag(gen::kDefineMorphShape, gen::DefineMorphShapeBody(7, Rect{0, 40, 0, 40}, Rect{0, 80, 0, 40}, {fill}, {line},
                                                            start, end));
    w.ShowFrame();
    const gen::Movie movie = w.Finish();
    Timeline timeline;
    timeline.AddData(movie.bytes.data(), movie.bytes.size());
    timeline.SeekFrame(0, false);
    Character* c = timeline.FindCharacter(7);
    ASSERT_NE(c, nullptr);
    struct Case {
        Fixed ratio;
        int left;
        int red;  // inside; blue is 255 - red
    };
    for (const Case& k : {Case{0, 10, 255}, Case{32768, 30, 128}, Case{65535, 49, 1}}) {
        Canvas canvas(80, 32);
        const int edges = gen::PaintCharacter(timeline, *c, canvas.raster, canvas.pools, MatrixIdentity(), k.ratio);
        EXPECT_GT(edges, 4);
        const uint32_t inside = canvas.Pixel(k.left + 10, 16);
        EXPECT_EQ(static_cast<int>((inside >> 16) & 0xFF), k.red) << k.ratio;
        EXPECT_EQ(static_cast<int>(inside & 0xFF), 255 - k.red) << k.ratio;
        EXPECT_FALSE(canvas.Painted(k.left - 3, 16)) << k.ratio;
        EXPECT_TRUE(canvas.Painted(k.left, 16)) << k.ratio;
    }
}

}  // namespace
}  // namespace swf
