// The rasteriser against Cairo: each scene is described once, painted by
// the engine and by Cairo, and the two pictures compared by ImageMagick.
// Edge pixels may differ by the sampling convention; interiors must match.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "process_runner.h"
#include "raster_scene.h"

namespace swftest {
namespace {

// PathOp has no closing operation, so the first corner is repeated to close the outline, for
// strokes as well as fills.
std::vector<PathOp> Box(double x0, double y0, double x1, double y1) {
    return {{'M', x0, y0}, {'L', x1, y0}, {'L', x1, y1}, {'L', x0, y1}, {'L', x0, y0}};
}

// Puts two outlines into one path. BuildRecords picks the styles at the first 'M' only, so both
// outlines share one fill and the fill rule decides what their overlap does.
std::vector<PathOp> Join(std::vector<PathOp> a, const std::vector<PathOp>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Control points lie outside the anchors, so the curves turn between them: the first runs from y 8
// to y 8 with its control at 0 and peaks at y 4.
std::vector<PathOp> Blob() {
    // Anchors, each with its control point.
    return {{'M', 20, 8}, {'Q', 80, 8, 50, 0}, {'Q', 84, 52, 96, 30}, {'Q', 16, 56, 50, 66}, {'Q', 20, 8, 0, 30}};
}

SceneShape Solid(std::vector<PathOp> path, uint32_t colour) {
    SceneShape s;
    s.path = std::move(path);
    s.colour = colour;
    return s;
}

SceneShape Stroke(std::vector<PathOp> path, int width, uint32_t colour) {
    SceneShape s;
    s.path = std::move(path);
    s.paint = Paint::None;
    s.lineWidth = width;
    s.lineColour = colour;
    return s;
}

Scene Make(std::string name, std::vector<SceneShape> shapes, bool aa = false) {
    Scene s;
    s.name = std::move(name);
    s.shapes = std::move(shapes);
    s.antialias = aa;
    return s;
}

std::vector<Scene> Scenes() {
    // Red is the low byte: 0xFF2020E0 is red 224, green 32, blue 32, opaque.
    const uint32_t red = 0xFF2020E0, blue = 0xFFC03010, green = 0xFF30B040;
    const std::vector<PathOp> triangle{{'M', 10, 6}, {'L', 50, 12}, {'L', 24, 58}, {'L', 10, 6}};
    const std::vector<PathOp> pentagon{{'M', 60, 4}, {'L', 90, 16}, {'L', 84, 50}, {'L', 58, 60}, {'L', 54, 30}, {'L', 60, 4}};
    const auto outer = Box(10, 6, 80, 58);
    const auto inner = Box(30, 20, 60, 44);
    const std::vector<PathOp> zigzag{{'M', 8, 50}, {'L', 30, 10}, {'L', 50, 50}, {'L', 86, 20}};

    std::vector<Scene> scenes;
    for (bool aa : {false, true}) {
        // The suffix keeps the names distinct, which matters because they become the names of the
        // parameterised tests.
        const std::string tag = aa ? "_aa" : "";
        scenes.push_back(Make("polygons" + tag, {Solid(triangle, red), Solid(pentagon, blue)}, aa));
        scenes.push_back(Make("hole_even_odd" + tag, {Solid(Join(outer, inner), green)}, aa));
        // The same two boxes as above, both wound the same way. Inside the inner one the winding
        // number is 2: even, so a hole for the plain shape, but non-zero, so filled for the glyph.
        SceneShape glyph = Solid(Join(outer, inner), 0xFF000000);
        glyph.glyph = true;
        scenes.push_back(Make("hole_filled_by_winding" + tag, {glyph}, aa));
        scenes.push_back(Make("curves" + tag, {Solid(Blob(), blue)}, aa));
        scenes.push_back(Make("round_stroke_12" + tag, {Stroke(zigzag, 12, red)}, aa));
        scenes.push_back(Make("alpha_over_opaque" + tag,
                              {Solid(Box(8, 8, 60, 50), blue), Solid(Box(30, 20, 88, 58), 0x800000FF)}, aa));
    }
    for (int width : {1, 2, 3}) {
        scenes.push_back(Make("thin_stroke_" + std::to_string(width), {Stroke(zigzag, width, 0xFF000000)}));
    }
    scenes.push_back(Make("thin_curve_stroke", {Stroke(Blob(), 1, 0xFF000000)}));
    SceneShape closed = Stroke(Box(16, 12, 80, 52), 12, green);
    scenes.push_back(Make("closed_round_stroke", {closed}));
    SceneShape curveStroke = Stroke(Blob(), 6, red);
    scenes.push_back(Make("curve_stroke", {curveStroke}, true));

    SceneShape linear = Solid(Box(4, 4, 92, 60), 0);
    linear.paint = Paint::Linear;
    // The gradient square is 32768 units wide, so this scale makes it 80 pixels. Centred on x 48
    // it runs from 8 to 88, and the box from 4 to 92 also shows the padding at both ends.
    linear.sx = 80.0 / 32768;
    linear.sy = 80.0 / 32768;
    linear.tx = 48;
    linear.ty = 32;
    linear.stops = {{0, 0xFF0000FF}, {128, 0xFF00FF00}, {255, 0xFFFF0000}};
    scenes.push_back(Make("linear_gradient", {linear}));
    SceneShape radial = linear;
    radial.paint = Paint::Radial;
    // The radius of 16384 units becomes 30 pixels; the centre (48, 32) is kept from the linear
    // shape.
    radial.sx = radial.sy = 60.0 / 32768;
    radial.stops = {{0, 0xFFFFFFFF}, {255, 0xFF402000}};
    scenes.push_back(Make("radial_gradient", {radial}));
    scenes.push_back(Make("radial_gradient_aa", {radial}, true));

    SceneShape tiles = Solid(Box(4, 4, 92, 60), 0);
    tiles.paint = Paint::RepeatBitmap;
    tiles.sx = tiles.sy = 2;
    // The half pixel is 22 quarter units, exact when anti-aliased, but without anti-aliasing the
    // translation has to become whole pixels.
    tiles.tx = 5.5;
    tiles.ty = 2.5;
    scenes.push_back(Make("repeating_bitmap", {tiles}));
    SceneShape clipped = tiles;
    clipped.paint = Paint::ClipBitmap;
    // Eight bitmap pixels at scale 4 cover 32 pixels, much less than the box, so the rest shows
    // the bitmap's edge pixels extended.
    clipped.sx = clipped.sy = 4;
    clipped.tx = 20.5;
    clipped.ty = 12.5;
    clipped.smooth = true;
    scenes.push_back(Make("clipped_bitmap_smoothed", {clipped}));
    clipped.smooth = false;
    scenes.push_back(Make("clipped_bitmap", {clipped}));
    scenes.push_back(Make("clipped_bitmap_aa", {clipped}, true));
    scenes.push_back(Make("repeating_bitmap_aa", {tiles}, true));

    SceneShape mask = Solid(Blob(), 0xFF000000);
    mask.clipLayer = true;
    // Order matters: green comes before the mask and stays whole, red comes after it and is
    // clipped.
    scenes.push_back(Make("clip_fill", {Solid(Box(0, 0, 40, 64), green), mask, Solid(Box(30, 0, 96, 64), red)}));
    return scenes;
}

class RasterAgainstCairo : public ::testing::TestWithParam<Scene> {};

TEST_P(RasterAgainstCairo, InteriorsMatch) {
    const Scene& scene = GetParam();
    TempDir dir;
    const std::string ours = dir.File(scene.name + "_engine.png");
    const std::string theirs = dir.File(scene.name + "_cairo.png");
    swf::CBitBuffer buffer;
    PaintWithEngine(scene, buffer);
    ASSERT_TRUE(buffer.HasBits());
    ASSERT_TRUE(WriteBufferPng(buffer, ours));
    ASSERT_TRUE(PaintWithCairo(scene, theirs));
    const long differ = CompareAE(ours, theirs);
    // A failed comparison is -1, which would pass the upper limit below, so it has to be stopped
    // here.
    ASSERT_GE(differ, 0) << "compare failed";
    EXPECT_LT(differ, OutlineAllowance(scene)) << scene.name;
    if (const char* keep = std::getenv("VEXO_KEEP_RASTER_PNG")) {
        // The pictures go away with dir, so they are copied now. With two sources, cp needs the
        // variable to name an existing directory; a failed copy does not fail the test.
        RunProcess({"cp", ours, theirs, keep});
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, RasterAgainstCairo, ::testing::ValuesIn(Scenes()),
                         [](const ::testing::TestParamInfo<Scene>& info) { return info.param.name; });

}  // namespace
}  // namespace swftest
