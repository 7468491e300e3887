// Morph interpolation: a morph shape is drawn at a ratio t between its start
// and end shapes, t taken as a 16.16 fraction (0 the start, 65535 the last
// step before the end). Every component is start + FixedMul(t, end - start)
// with FixedMul's truncation toward zero and no further rounding or clamp.
#pragma once

#include <cstdint>

#include "swf/color.h"
#include "swf/geometry.h"

namespace swf {

int32_t MorphValue(int32_t start, int32_t end, Fixed t);
Point MorphPoint(Point start, Point end, Fixed t);
void MorphRect(const Rect& start, const Rect& end, Fixed t, Rect& out);
void MorphMatrix(const Matrix& start, const Matrix& end, Fixed t, Matrix& out);
void MorphLanes(const Lanes& start, const Lanes& end, Fixed t, Lanes& out);
// Whole colour words (see color.h); t <= 0 copies the start, t >= 65536 the end.
void MorphColorBytes(uint32_t start, uint32_t end, Fixed t, uint32_t& out);

}  // namespace swf
