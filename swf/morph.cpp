/*
 * Blends the coordinates, matrices and colours of two shapes component by component, with
 * MorphValue doing the arithmetic throughout. A result field depends only on the same field of
 * start and end, so out may be the same object as either of them.
 */
#include "swf/morph.h"

namespace swf {

// The wrapping difference avoids signed overflow. From 10 to 5 at t 0x8000, half of -5 truncates
// to -2, so the result is 8 and not 7.
int32_t MorphValue(int32_t start, int32_t end, Fixed t) { return WrapAdd(start, FixedMul(t, WrapSub(end, start))); }

Point MorphPoint(Point start, Point end, Fixed t) {
    return {MorphValue(start.x, end.x, t), MorphValue(start.y, end.y, t)};
}

void MorphRect(const Rect& start, const Rect& end, Fixed t, Rect& out) {
    out.xmin = MorphValue(start.xmin, end.xmin, t);
    out.xmax = MorphValue(start.xmax, end.xmax, t);
    out.ymin = MorphValue(start.ymin, end.ymin, t);
    out.ymax = MorphValue(start.ymax, end.ymax, t);
}

void MorphMatrix(const Matrix& start, const Matrix& end, Fixed t, Matrix& out) {
    out.a = MorphValue(start.a, end.a, t);
    out.b = MorphValue(start.b, end.b, t);
    out.c = MorphValue(start.c, end.c, t);
    out.d = MorphValue(start.d, end.d, t);
    out.tx = MorphValue(start.tx, end.tx, t);
    out.ty = MorphValue(start.ty, end.ty, t);
}

void MorphLanes(const Lanes& start, const Lanes& end, Fixed t, Lanes& out) {
    out.alpha = static_cast<uint16_t>(MorphValue(start.alpha, end.alpha, t));
    out.red = static_cast<uint16_t>(MorphValue(start.red, end.red, t));
    out.green = static_cast<uint16_t>(MorphValue(start.green, end.green, t));
    out.blue = static_cast<uint16_t>(MorphValue(start.blue, end.blue, t));
}

void MorphColorBytes(uint32_t start, uint32_t end, Fixed t, uint32_t& out) {
    if (t <= 0) {
        out = start;
        return;
    }
    if (t >= kFixedOne) {
        out = end;
        return;
    }
    uint32_t result = 0;
    // Bytes are blended separately, so a falling channel borrows nothing from its neighbour: 0xFF
    // to 0 at half gives 255 - 127 = 128.
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t s = (start >> shift) & 0xFF;
        const int32_t e = (end >> shift) & 0xFF;
        result |= (static_cast<uint32_t>(MorphValue(s, e, t)) & 0xFF) << shift;
    }
    out = result;
}

}  // namespace swf
