// Scenes for the rasteriser tests: shapes described once, in pixels, then
// painted by the movie engine (through a movie, the shape reader, the edge
// builder and the rasteriser) and by Cairo as an independent reference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/swf/swf_writer.h"
#include "swf/bit_buffer.h"
#include "swf/geometry.h"

namespace swftest {

struct PathOp {
    char op = 'M';  // 'M' move, 'L' line, 'Q' quadratic curve
    double x = 0, y = 0;
    double cx = 0, cy = 0;  // control point of 'Q'
};

enum class Paint { None, Solid, Linear, Radial, RepeatBitmap, ClipBitmap };

struct SceneShape {
    std::vector<PathOp> path;
    Paint paint = Paint::Solid;
    uint32_t colour = 0xFF000000;  // colour word red | green << 8 | blue << 16 | alpha << 24
    // Gradient square or bitmap pixels to pixels: scale and offset.
    double sx = 1, sy = 1, tx = 0, ty = 0;
    std::vector<std::pair<uint8_t, uint32_t>> stops;
    bool smooth = false;       // bitmap fills
    int lineWidth = 0;         // pixels; 0: no stroke
    uint32_t lineColour = 0xFF000000;
    bool glyph = false;        // non-zero winding, painted as a glyph
    bool clipLayer = false;    // clips the shapes after it
};

struct Scene {
    std::string name;
    std::vector<SceneShape> shapes;
    bool antialias = false;
    int width = 96;
    int height = 64;
};

// The 8 x 8 test bitmap: red rises with x, green with y, blue 128.
uint32_t TestBitmapPixel(int x, int y);  // 0xAARRGGBB

// Paints the scene with the engine into a 32-bit buffer on white.
void PaintWithEngine(const Scene& scene, swf::CBitBuffer& buffer);
// Writes a 32-bit buffer as PNG.
bool WriteBufferPng(const swf::CBitBuffer& buffer, const std::string& path);
// Paints the scene with Cairo on white and writes it as PNG.
bool PaintWithCairo(const Scene& scene, const std::string& path);
// Twice the outline length of the scene's shapes, in pixels.
double OutlineAllowance(const Scene& scene);
// ImageMagick's count of pixels that differ by more than 3%; -1 on failure.
long CompareAE(const std::string& a, const std::string& b);

}  // namespace swftest
