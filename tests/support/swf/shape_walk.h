// Reads a shape-like character (shape, morph shape, font glyphs) through
// the shape reader from start to end, as the edge builder will, and sums up
// what it met. Used by tests and by the tag fuzzer.
#pragma once

#include <vector>

#include "swf/character.h"
#include "swf/shape_reader.h"
#include "swf/timeline.h"

namespace swf::gen {

struct ShapeWalk {
    bool stylesRead = false;  // the style arrays were read
    bool ended = false;       // the end record was reached
    bool failed = false;      // new styles could not be read
    int edges = 0;
    int lines = 0;
    int curves = 0;
    int styleChanges = 0;
    int fills = 0;            // fill styles of the first style set
    int lineStyles = 0;
    Rect deviceBounds;        // of every anchor and control point
    std::vector<Curve> curveList;  // the first curves, in order
};

// A shape (0) or morph shape (7, start edges at the given ratio) under a
// matrix. At most maxRecords records are read.
ShapeWalk WalkShape(Timeline& timeline, const Character& c, const Matrix& m, Fixed ratio = 0, int maxRecords = 100000);
// The glyphs of a DefineFont character (no style arrays), at most maxGlyphs.
std::vector<ShapeWalk> WalkGlyphs(Timeline& timeline, const Character& font, int maxGlyphs = 256);

}  // namespace swf::gen
