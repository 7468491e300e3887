/*
 * Does the arithmetic of orientation codes: stepping through the allowed ones, converting old
 * ones, and turning points from one code to another. Both point functions reduce the point to an
 * offset from the centre, let Turn rotate and mirror it, and add the centre back.
 */
#include "platform/orientation.h"

#include <bit>

int QuarterTurnsBetween(int from, int to) {
    if (from > 3) from -= 4;
    if (to > 3) to -= 4;
    // The remainder of a negative number is negative in C++, hence the added 4: from 3 to 5, which
    // counts as 1, gives -2 and then 2.
    return ((to - from) % 4 + 4) % 4;
}

namespace {
// The cycle is chosen by code, not by n, which may already have stepped outside: 8 becomes 0, and
// 15 becomes 18.
int WrapIntoCycle(int n, int code) {
    if (code >= 0 && code <= 7) {
        if (n < 0) n += 8;
        if (n > 7) n -= 8;
    } else if (code >= 16 && code <= 18) {
        if (n < 16) n += 3;
        if (n > 18) n -= 3;
    }
    return n;
}

// One quarter-turn step shared by the integer and floating-point forms.
template <class T>
void Turn(int from, int to, T dx, T dy, int turns, T* u, T* v) {
    if (turns == -1) turns = QuarterTurnsBetween(from, to);
    switch (turns) {
        case 1: *u = dy; *v = -dx; break;
        case 2: *u = -dx; *v = -dy; break;
        case 3: *u = -dy; *v = dx; break;
        default: *u = dx; *v = dy; break;
    }
    // The mirroring follows the turn, so the axis to negate depends on the target code.
    if (IsMirroredOrientation(from) != IsMirroredOrientation(to)) {
        if (IsQuarterTurnedOrientation(to) || to > 7) *v = -*v;
        else *u = -*u;
    }
}
}  // namespace

int NextOrientation(int code, bool forward, uint32_t allowedMask) {
    int step = forward ? 1 : -1;
    int n = WrapIntoCycle(code + step, code);
    // A code outside both cycles has no cycle to walk in.
    if (!((code >= 0 && code <= 7) || (code >= 16 && code <= 18))) return n;
    // Stops at 0 whatever the mask says; the guard ends the walk when the mask allows nothing in
    // the cycle.
    for (int guard = 0; n != 0 && !TestBitAt(n, allowedMask) && guard < 8; ++guard) n = WrapIntoCycle(n + step, code);
    return n;
}

// To be applied once to an old code, since results are themselves old codes: 1 becomes 2, and a
// second pass would make it 3.
int ConvertOldWireDirection(int code) {
    switch (code) {
        case 1: return 2;
        case 2: return 3;
        case 3: return 1;
        case 4: return 16;
        case 5: return 17;
        case 6: return 18;
        case 7: return 19;
        default: return code;
    }
}

CPoint RotatePointInRect(int from, int to, CPoint point, CPoint centre, bool flipY, int turns) {
    int dx = point.x - centre.x;
    int dy = point.y - centre.y;
    // Flipped before and after the turn: offset (10, 0) with one turn ends at (0, 10), below the
    // centre, instead of (0, -10).
    if (flipY) dy = -dy;
    int u, v;
    Turn(from, to, dx, dy, turns, &u, &v);
    if (flipY) v = -v;
    return CPoint(centre.x + u, centre.y + v);
}

CFloatPoint RotatePointInRectF(int from, int to, CFloatPoint point, CFloatPoint centre, bool flipY, int turns) {
    float dx = point.x - centre.x;
    float dy = point.y - centre.y;
    if (flipY) dy = -dy;
    float u, v;
    Turn(from, to, dx, dy, turns, &u, &v);
    if (flipY) v = -v;
    return CFloatPoint{centre.x + u, centre.y + v};
}

int CountBits32(uint32_t mask) { return std::popcount(mask); }
