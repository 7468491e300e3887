// Pixel arithmetic shared by the device context and the bitmap code:
// the 16 pen operations, the 256 block-copy operations and integer helpers.
// Internal to the drawing layer.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

namespace raster {

// Combines pen P with pixel D by an R2_* code (1-16); the colour bits only,
// the result is opaque. An unknown code leaves the pixel.
inline uint32_t Rop2(int code, uint32_t p, uint32_t d) {
    if (code < 1 || code > 16) return d;
    const uint32_t t = static_cast<uint32_t>(code - 1);
    uint32_t out = 0;
    if (t & 1) out |= ~p & ~d;
    if (t & 2) out |= ~p & d;
    if (t & 4) out |= p & ~d;
    if (t & 8) out |= p & d;
    return (out & 0xFFFFFFu) | 0xFF000000u;
}

// Combines pattern P, source S and destination D by the truth table of a
// raster operation (bits 16-23 of its code, indexed by P*4 + S*2 + D).
inline uint32_t Rop3(uint32_t table, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t out;
    switch (table) {
    case 0xCC: out = s; break;
    case 0xEE: out = s | d; break;
    case 0x88: out = s & d; break;
    case 0x66: out = s ^ d; break;
    case 0xF0: out = p; break;
    case 0x00: out = 0; break;
    case 0xFF: out = 0xFFFFFFFFu; break;
    case 0x55: out = ~d; break;
    case 0x33: out = ~s; break;
    case 0xAA: out = d; break;
    default:
        out = 0;
        for (uint32_t idx = 0; idx < 8; ++idx) {
            if (!((table >> idx) & 1)) continue;
            out |= ((idx & 4) ? p : ~p) & ((idx & 2) ? s : ~s) & ((idx & 1) ? d : ~d);
        }
        break;
    }
    return (out & 0xFFFFFFu) | 0xFF000000u;
}

// Whether a raster operation reads the source, and the pattern.
inline bool UsesSource(uint32_t table) { return ((table >> 2) & 0x33) != (table & 0x33); }
inline bool UsesPattern(uint32_t table) { return ((table >> 4) & 0x0F) != (table & 0x0F); }

// a * b / c rounded to nearest (halves away from zero), without overflow
// for any 32-bit factors; the result saturates at the 64-bit range.
inline int64_t MulDivRound(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    __int128 n = static_cast<__int128>(a) * b;
    __int128 d = c;
    if (d < 0) { n = -n; d = -d; }
    const __int128 q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
    if (q > INT64_MAX) return INT64_MAX;
    if (q < INT64_MIN) return INT64_MIN;
    return static_cast<int64_t>(q);
}

// Device coordinates are kept within +-2^28 pixels: far beyond any surface,
// and small enough that widths and products of them never overflow.
constexpr int64_t kDeviceLimit = int64_t{1} << 28;
inline int32_t ClampDevice(int64_t v) {
    if (v > kDeviceLimit) return static_cast<int32_t>(kDeviceLimit);
    if (v < -kDeviceLimit) return static_cast<int32_t>(-kDeviceLimit);
    return static_cast<int32_t>(v);
}

inline int32_t ClampToInt32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Intersection that leaves an empty rectangle (not all zero) when nothing
// is left, so that callers can still loop over it safely.
inline CRect Intersect(const CRect& a, const CRect& b) {
    CRect r(a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
            a.bottom < b.bottom ? a.bottom : b.bottom);
    if (r.IsRectEmpty()) return CRect();
    return r;
}

}  // namespace raster
