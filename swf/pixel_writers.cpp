/*
 * Turns spans of colour lanes into pixels of one destination row and reads them back, for palette,
 * 16-bit, 24-bit and 32-bit formats. SelectRow must come first: it points row at the scanline and,
 * for diffusion, moves on the error rows that WritePalette fills. WriteSpan then picks the writer
 * by format, and palette colours find their index through a cube addressed by 4 bits a channel.
 * Spans run from x0 up to but not including x1, shifted by xOffset; apart from the diffusion path
 * nothing clips them to the width, so the caller must.
 */
#include "swf/pixel_writers.h"

#include <algorithm>
#include <cstring>

namespace swf {

// Indexed by y & 7, then x & 7. The values stay below 16, the width of one cube level, so they
// raise a channel by at most one level.
const uint8_t kDither8[8][8] = {
    {0, 8, 0, 8, 1, 9, 15, 7},   {10, 6, 2, 14, 11, 7, 3, 13}, {4, 14, 10, 2, 5, 15, 11, 1},
    {12, 4, 12, 6, 13, 3, 5, 9}, {1, 9, 15, 7, 2, 10, 0, 6},   {11, 7, 3, 13, 12, 8, 4, 12},
    {5, 15, 9, 1, 6, 14, 10, 0}, {13, 3, 11, 5, 14, 2, 4, 8},
};

// Added only when a level is chosen in WritePalette, not to the value from which the error is
// measured.
const uint8_t kDiffusionBias[8][8] = {
    {7, 0, 0, 7, 0, 7, 7, 0}, {0, 7, 0, 7, 0, 7, 0, 7}, {0, 7, 7, 0, 7, 0, 7, 7}, {0, 7, 7, 0, 7, 0, 7, 7},
    {7, 0, 7, 0, 0, 7, 0, 7}, {0, 7, 0, 7, 7, 0, 7, 0}, {7, 7, 0, 7, 0, 7, 0, 0}, {0, 7, 7, 0, 7, 0, 7, 7},
};

// The values stay below 8, one step of a 5-bit channel; Write565 halves them for green, whose step
// is 4.
const uint8_t kDither16[4][4] = {{7, 0, 5, 1}, {2, 6, 4, 3}, {4, 3, 7, 2}, {0, 6, 1, 5}};

// Entry n has 16 - n bits set, and each step only clears a bit, so a later pattern lies wholly
// within an earlier one.
const uint16_t kPatternLevels[17] = {0xFFFF, 0x7FFF, 0x7FDF, 0x5FDF, 0x5F5F, 0x5B5F, 0x5B5E, 0x5A5E, 0x5A5A,
                                     0x1A5A, 0x1A4A, 0x0A4A, 0x0A0A, 0x020A, 0x0208, 0x0008, 0x0000};

const std::array<uint16_t, 257>& SquaresTable() {
    static const std::array<uint16_t, 257> table = [] {
        std::array<uint16_t, 257> t{};
        // 256 * 256 is 65536, one more than 16 bits hold, so the last entry is capped at 65535.
        for (int j = 0; j <= 256; ++j) t[j] = static_cast<uint16_t>(std::min(j * j, 0xFFFF));
        return t;
    }();
    return table;
}

LanePair PaletteLanes(const ColorTable* colours, int index) {
    // Without a table, or for an index outside it, the colour is opaque black, so callers need no
    // check of their own.
    if (!colours || index < 0 || index >= 256) return MakeLanePair(0, 0, 0, 255);
    const PaletteEntry& e = colours->Entry(index);
    return MakeLanePair(e.blue, e.green, e.red, 255);
}

void Destination::SelectRow(int newY) {
    // Selecting the same row again keeps its errors. Any other row, whichever way y moves, counts
    // as the next one.
    if (newY != y && ditherMode == kDitherDiffusion && IsPalette()) {
        // Three channels a pixel, with the slot of pixel px at px + 1. The two spare slots take
        // the errors passed left of the first pixel and right of the last.
        const size_t n = static_cast<size_t>(width + xOffset + 2) * 3;
        if (errorThis.size() != n) {
            errorThis.assign(n, 0);
            errorNext.assign(n, 0);
        } else {
            // What was gathered for the next row becomes the current errors, and the old row is
            // cleared for reuse.
            errorThis.swap(errorNext);
            std::fill(errorNext.begin(), errorNext.end(), 0);
        }
    }
    y = newY;
    if (!bits || newY < 0 || newY >= height) {
        // A null row makes WriteSpan do nothing and ReadSpan return white, so rows outside the
        // image need no test by the caller.
        row = nullptr;
        return;
    }
    // In a bottom-up image of height 10, y 0 is physical row 9.
    const int physical = bottomUp ? height - 1 - newY : newY;
    row = bits + static_cast<size_t>(physical) * static_cast<size_t>(rowBytes);
}

void Destination::FreeErrorRows() {
    // Swapping with a temporary releases the memory, which clear() would not. While the rows are
    // empty, WritePalette uses ordered dithering.
    std::vector<int>().swap(errorThis);
    std::vector<int>().swap(errorNext);
}

uint8_t OrderedIndex(const Destination& d, int x, int red, int green, int blue) {
    const int k = kDither8[d.y & 7][x & 7];
    // Levels 15, 0 and 1 for red, green and blue give cell 0xF01.
    const int cell = CubeLevel(red + k) << 8 | CubeLevel(green + k) << 4 | CubeLevel(blue + k);
    return d.colours ? d.colours->Cube()[cell] : 0;
}

void PutIndex(Destination& d, int x, uint8_t index) {
    uint8_t* row = d.row;
    // The leftmost pixel sits in the highest bits, and only the pixel's own bits change. At 2
    // bits, x 5 is in byte 1 with shift 4. row must not be null here.
    switch (d.format) {
        case kFormat1Bit: {
            const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
            row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~mask) | ((index & 1) ? mask : 0));
            break;
        }
        case kFormat2Bit: {
            const int shift = 6 - 2 * (x & 3);
            row[x >> 2] = static_cast<uint8_t>((row[x >> 2] & ~(3 << shift)) | (index & 3) << shift);
            break;
        }
        case kFormat4Bit: {
            const int shift = (x & 1) ? 0 : 4;
            row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(15 << shift)) | (index & 15) << shift);
            break;
        }
        default: row[x] = index; break;
    }
}

namespace {

uint8_t GetIndex(const Destination& d, int x) {
    const uint8_t* row = d.row;
    switch (d.format) {
        case kFormat1Bit: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case kFormat2Bit: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
        case kFormat4Bit: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
        default: return row[x];
    }
}

void WritePalette(Destination& d, int x0, int x1, const LanePair* lanes) {
    if (d.ditherMode != kDitherDiffusion || d.errorThis.empty()) {
        for (int x = x0; x < x1; ++x, ++lanes) {
            const int px = x + d.xOffset;
            PutIndex(d, px, OrderedIndex(d, px, LaneRed(*lanes), LaneGreen(*lanes), LaneBlue(*lanes)));
        }
        return;
    }
    const size_t limit = d.errorThis.size() / 3;
    for (int x = x0; x < x1; ++x, ++lanes) {
        const int px = x + d.xOffset;
        // The error passed to the right goes to slot px + 2, so the span ends before that slot
        // would fall outside the row.
        if (static_cast<size_t>(px) + 2 >= limit) break;
        const int bias = kDiffusionBias[d.y & 7][px & 7];
        const int channel[3] = {static_cast<int>(LaneRed(*lanes)), static_cast<int>(LaneGreen(*lanes)),
                                static_cast<int>(LaneBlue(*lanes))};
        int value[3];
        int cell = 0;
        for (int c = 0; c < 3; ++c) {
            value[c] = channel[c] + d.errorThis[(px + 1) * 3 + c];
            const int v = value[c] + bias;
            // Carried error can push v below 0 or past 255, so the level is clamped: 107 gives 6,
            // and 260 gives 15.
            const int level = v < 0 ? 0 : v >= 256 ? 15 : v >> 4;
            cell = cell << 4 | level;
        }
        const uint8_t index = d.colours ? d.colours->Cube()[cell] : 0;
        PutIndex(d, px, index);
        const LanePair got = PaletteLanes(d.colours, index);
        const int palette[3] = {static_cast<int>(LaneRed(got)), static_cast<int>(LaneGreen(got)),
                                static_cast<int>(LaneBlue(got))};
        for (int c = 0; c < 3; ++c) {
            // Half of the error goes to the pixel on the right, a quarter to the one below left
            // and a quarter to the one below. An error of 10 passes on 5, 2 and 2, and the last 1
            // is lost to rounding.
            const int e = value[c] - palette[c];
            d.errorThis[(px + 2) * 3 + c] += e >> 1;
            d.errorNext[px * 3 + c] += e >> 2;
            d.errorNext[(px + 1) * 3 + c] += e >> 2;
        }
    }
}

void Write555(Destination& d, int x0, int x1, const LanePair* lanes) {
    auto* out = reinterpret_cast<uint8_t*>(d.row);
    for (int x = x0; x < x1; ++x, ++lanes) {
        const int px = x + d.xOffset;
        const int k = kDither16[d.y & 3][px & 3];
        // The dither can carry past 8 bits: 250 + 7 is 257, which shifts to 32, and min brings it
        // back to 31 before it spills into the next field.
        const int r = std::min<int>((LaneRed(*lanes) + k) >> 3, 31);
        const int g = std::min<int>((LaneGreen(*lanes) + k) >> 3, 31);
        const int b = std::min<int>((LaneBlue(*lanes) + k) >> 3, 31);
        const unsigned v = static_cast<unsigned>(r << 10 | g << 5 | b);
        // Written low byte first by hand, so the layout does not depend on the machine's byte
        // order.
        out[2 * px] = static_cast<uint8_t>(v);
        out[2 * px + 1] = static_cast<uint8_t>(v >> 8);
    }
}

void Write565(Destination& d, int x0, int x1, const LanePair* lanes) {
    uint8_t* out = d.row;
    for (int x = x0; x < x1; ++x, ++lanes) {
        const int px = x + d.xOffset;
        const int k = kDither16[d.y & 3][px & 3];
        const int r = static_cast<int>(LaneRed(*lanes)) + k;
        const int g = static_cast<int>(LaneGreen(*lanes)) + (k >> 1);
        const int b = static_cast<int>(LaneBlue(*lanes)) + k;
        // Large sums take the full field directly, because the mask would drop the carry: 252 + 7
        // is 259, and 259 & 0xF8 is 0.
        unsigned v = r > 254 ? 0xF800u : static_cast<unsigned>(r & 0xF8) << 8;
        v |= g > 254 ? 0x7E0u : static_cast<unsigned>(g & 0xFC) << 3;
        v |= b > 254 ? 31u : static_cast<unsigned>(b >> 3);
        out[2 * px] = static_cast<uint8_t>(v);
        out[2 * px + 1] = static_cast<uint8_t>(v >> 8);
    }
}

}  // namespace

void WriteSpan(Destination& d, int x0, int x1, const LanePair* lanes) {
    // lanes[0] belongs to x0, and an empty or reversed span writes nothing.
    if (!d.row || x1 <= x0) return;
    switch (d.format) {
        case kFormat1Bit:
        case kFormat2Bit:
        case kFormat4Bit:
        case kFormat8Bit: WritePalette(d, x0, x1, lanes); break;
        case kFormat555: Write555(d, x0, x1, lanes); break;
        case kFormat565: Write565(d, x0, x1, lanes); break;
        case kFormat24Bit: {
            uint8_t* p = d.row + 3 * static_cast<size_t>(x0 + d.xOffset);
            for (int x = x0; x < x1; ++x, ++lanes, p += 3) {
                p[0] = static_cast<uint8_t>(LaneBlue(*lanes));
                p[1] = static_cast<uint8_t>(LaneGreen(*lanes));
                p[2] = static_cast<uint8_t>(LaneRed(*lanes));
            }
            break;
        }
        default: {
            // Bytes are stored blue, green, red, alpha. This is the only layout here that keeps
            // alpha; the others read back as 255.
            uint8_t* p = d.row + 4 * static_cast<size_t>(x0 + d.xOffset);
            for (int x = x0; x < x1; ++x, ++lanes, p += 4) {
                p[0] = static_cast<uint8_t>(LaneBlue(*lanes));
                p[1] = static_cast<uint8_t>(LaneGreen(*lanes));
                p[2] = static_cast<uint8_t>(LaneRed(*lanes));
                p[3] = static_cast<uint8_t>(LaneAlpha(*lanes));
            }
            break;
        }
    }
}

void ReadSpan(const Destination& d, int x0, int x1, LanePair* lanes) {
    if (!d.row) {
        for (int x = x0; x < x1; ++x) *lanes++ = MakeLanePair(255, 255, 255, 255);
        return;
    }
    const auto& five = FiveBitTable();
    for (int x = x0; x < x1; ++x, ++lanes) {
        const int px = x + d.xOffset;
        switch (d.format) {
            case kFormat1Bit:
            case kFormat2Bit:
            case kFormat4Bit:
            case kFormat8Bit: *lanes = PaletteLanes(d.colours, GetIndex(d, px)); break;
            case kFormat555: {
                const unsigned v = d.row[2 * px] | d.row[2 * px + 1] << 8;
                *lanes = MakeLanePair(five[v & 31], five[(v >> 5) & 31], five[(v >> 10) & 31], 255);
                break;
            }
            case kFormat565: {
                const unsigned v = d.row[2 * px] | d.row[2 * px + 1] << 8;
                // Six bits widen to eight by setting the low two bits, except that 0 stays 0: 1
                // gives 7, and 63 gives 255.
                const unsigned g6 = (v >> 5) & 63;
                *lanes = MakeLanePair(five[v & 31], g6 ? (g6 << 2) | 3 : 0, five[(v >> 11) & 31], 255);
                break;
            }
            case kFormat24Bit: {
                const uint8_t* p = d.row + 3 * static_cast<size_t>(px);
                *lanes = MakeLanePair(p[0], p[1], p[2], 255);
                break;
            }
            default: {
                const uint8_t* p = d.row + 4 * static_cast<size_t>(px);
                *lanes = MakeLanePair(p[0], p[1], p[2], p[3]);
                break;
            }
        }
    }
}

}  // namespace swf
