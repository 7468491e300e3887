// Builds the edges of a shape-like character (shape, morph shape at a
// ratio, the glyphs of a font) and paints them with a rasteriser. Used by
// tests, the tag fuzzer and the rasteriser benchmark.
#pragma once

#include "swf/character.h"
#include "swf/edges.h"
#include "swf/rasterizer.h"
#include "swf/timeline.h"

namespace swf::gen {

// Paints the character into the rasteriser's clip under the matrix (to
// device units: quarter pixels when the rasteriser anti-aliases). Fonts
// paint at most maxGlyphs glyphs in black. Returns the number of edges.
int PaintCharacter(Timeline& timeline, const Character& c, Rasterizer& r, EdgePools& pools, const Matrix& m,
                   Fixed ratio = 0, int maxGlyphs = 64);

}  // namespace swf::gen
