// Orientation codes of parts and pictures, and the arithmetic on them.
//
// 0-3 are quarter turns of the picture (clockwise on the screen), 4-7 the
// same turns of the picture mirrored left to right; odd codes 1-7 exchange
// width and height. 16, 17
// and 18 form a second, three-step cycle (wires and terminals keep their
// direction codes in the same field).
#pragma once

#include <cstdint>

#include "platform/geometry.h"

struct CFloatPoint {
    float x = 0;
    float y = 0;
};

inline bool IsSameOrientation(int a, int b) { return a == b; }
inline bool IsSameValue(int a, int b) { return a == b; }
inline bool IsUprightOrientation(int code) { return code == 0 || code == 2 || code == 4 || code == 6; }
inline bool IsQuarterTurnedOrientation(int code) { return code == 1 || code == 3 || code == 5 || code == 7; }
inline bool IsOrientation16Or18(int code) { return code == 16 || code == 18; }
inline bool IsMirroredOrientation(int code) { return code >= 4 && code <= 7; }

// Quarter turns from one code to another (mirroring ignored), 0-3.
int QuarterTurnsBetween(int from, int to);

// The next code of the cycle the code belongs to whose bit is set in the
// allowed mask. Code 0 is always allowed in the 0-7 cycle; in the 16-18
// cycle the mask must allow one of 16, 17, 18.
int NextOrientation(int code, bool forward, uint32_t allowedMask);

// Direction codes of wires and terminals in old files.
int ConvertOldWireDirection(int code);

// The point turned about the centre from one code to another. With flipY
// the y axis points up while turning, which makes a turn clockwise on the
// screen (the parts use it so); picture rows stored bottom up turn the same
// way without it. turns -1 means the turns between the two codes.
CPoint RotatePointInRect(int from, int to, CPoint point, CPoint centre, bool flipY, int turns);
CFloatPoint RotatePointInRectF(int from, int to, CFloatPoint point, CFloatPoint centre, bool flipY, int turns);

int CountBits32(uint32_t mask);
inline bool TestBitAt(int n, uint32_t mask) { return n >= 0 && n < 32 && ((mask >> n) & 1u) != 0; }
