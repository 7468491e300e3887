/*
 * Decodes the player's bitmaps to colour lanes and maps colours to palette entries. PlayerBitmap
 * must be given its format, size and palette by Init before pixels can be read; FetchPixel then
 * unpacks one pixel of whichever format is stored, and SampleBilinear blends four such pixels with
 * weights from a shared table. ColorTable is reference counted and precomputes a 16x16x16 cube of
 * nearest palette indices when it is created. The two lookup tables are built on first use and not
 * changed afterwards.
 */
#include "swf/bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace swf {

const std::array<uint8_t, 32>& FiveBitTable() {
    static const std::array<uint8_t, 32> table = [] {
        std::array<uint8_t, 32> t{};
        // 0 stays black; every other level i becomes 8i + 7, so that 31 is
        // full white and every 5-bit level keeps a colour of its own.
        t[0] = 0;
        for (int i = 1; i < 32; ++i) t[i] = static_cast<uint8_t>(8 * i + 7);
        return t;
    }();
    return table;
}

const std::array<std::array<uint8_t, 4>, 64>& BilinearTable() {
    static const std::array<std::array<uint8_t, 4>, 64> table = [] {
        std::array<std::array<uint8_t, 4>, 64> t{};
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 8; ++j) {
                const int raw[4] = {(8 - i) * (8 - j), i * (8 - j), (8 - i) * j, i * j};
                int w[4];
                int sum = 0;
                int largest = 0;
                for (int k = 0; k < 4; ++k) {
                    w[k] = (raw[k] + 4) / 8;
                    sum += w[k];
                    if (w[k] > w[largest]) largest = k;
                }
                // The weights must add up to exactly 8, because SampleBilinear divides by 8 with a
                // shift. Rounding can miss that: for i = j = 2 the raw products 36, 12, 12, 4
                // round to 5, 2, 2, 1, which sum to 10, so the largest drops to 3.
                w[largest] += 8 - sum;
                for (int k = 0; k < 4; ++k) t[i * 8 + j][k] = static_cast<uint8_t>(w[k]);
            }
        }
        return t;
    }();
    return table;
}

// ---- colour table

ColorTable* ColorTable::Create(const PaletteEntry* entries, int count) {
    auto* table = new (std::nothrow) ColorTable;
    if (!table) return nullptr;
    table->count_ = std::clamp(count, 0, 256);
    // The caller's array must hold at least the clamped count. The cube is built from this copy,
    // so the copy has to come first.
    if (entries) std::copy(entries, entries + table->count_, table->entries_.begin());
    table->BuildCube();
    return table;
}

int ColorTable::Release() {
    const int left = --refCount_;
    // After a return of 0 the table is gone and the caller's pointer must not be used.
    if (left <= 0) delete this;
    return left;
}

void ColorTable::BuildCube() {
    // Every cell takes the first palette entry at the smallest summed channel
    // distance. The search grows a box around each entry's own cell, so that
    // a palette with entries everywhere is done after the first pass.
    std::array<uint8_t, 4096> distance;
    // 255 marks a cell that no entry has reached. Real distances can go up to 765 and are capped
    // at 254 below, so a distant match still counts as set.
    distance.fill(255);
    cube_.fill(0);
    int unset = 4096;
    // The top level stands for 255 rather than 240, so that pure white and fully saturated colours
    // match their own cell exactly.
    auto level = [](int index) { return index == 15 ? 255 : 16 * index; };
    // The count of unset cells is tested between passes, so a pass runs through the whole palette
    // before the search stops. At r = 15 the box covers the whole cube from any entry; with an
    // empty palette the cells stay 0.
    for (int r = 3; unset > 0 && r <= 15; ++r) {
        for (int j = 0; j < count_; ++j) {
            const PaletteEntry& e = entries_[j];
            const int er = e.red >> 4, eg = e.green >> 4, eb = e.blue >> 4;
            for (int ri = std::max(0, er - r); ri <= std::min(15, er + r); ++ri) {
                const int dr = std::abs(level(ri) - e.red);
                for (int gi = std::max(0, eg - r); gi <= std::min(15, eg + r); ++gi) {
                    const int dg = std::abs(level(gi) - e.green);
                    for (int bi = std::max(0, eb - r); bi <= std::min(15, eb + r); ++bi) {
                        const int d = std::min(254, dr + dg + std::abs(level(bi) - e.blue));
                        const int cell = ri << 8 | gi << 4 | bi;
                        if (d < distance[cell]) {
                            if (distance[cell] == 255) --unset;
                            distance[cell] = static_cast<uint8_t>(d);
                            cube_[cell] = static_cast<uint8_t>(j);
                        }
                    }
                }
            }
        }
    }
}

bool PalettesEqual(const PaletteEntry* a, int countA, const PaletteEntry* b, int countB) {
    if (countA != countB) return false;
    for (int i = 0; i < countA; ++i) {
        // The flags are left out of the comparison, so palettes that differ in nothing else are
        // equal.
        if (a[i].blue != b[i].blue || a[i].green != b[i].green || a[i].red != b[i].red) return false;
    }
    return true;
}

void CopyPalette(PaletteEntry* dst, const PaletteEntry* src, int count) { std::copy(src, src + count, dst); }

// ---- player bitmaps

int BitmapRowBytes(int format, int width) {
    switch (format) {
        // Rows are rounded up to a multiple of 4 bytes: at 1 bit, 32 pixels take 4 bytes and 33
        // take 8. An unknown format gives 0, which Init rejects.
        case kFormat1Bit: return ((width + 31) >> 3) & ~3;
        case kFormat2Bit: return ((width + 15) >> 2) & ~3;
        case kFormat4Bit: return ((width + 7) >> 1) & ~3;
        case kBitmap8Bit: return (width + 3) & ~3;
        case kBitmap555: return (2 * width + 3) & ~3;
        case kBitmap32Bit: return 4 * width;
        default: return 0;
    }
}

bool PlayerBitmap::Init(int fmt, int w, int h, const uint32_t* paletteWords, int paletteCount) {
    // A failed Init leaves the bitmap empty, not as it was. paletteWords must not point into this
    // bitmap's own palette, which is freed here.
    Reset();
    if (fmt < kFormat1Bit || fmt > kBitmap32Bit || w < 1 || h < 1 || w > 0xFFFF || h > 0xFFFF) return false;
    const int rb = BitmapRowBytes(fmt, w);
    const size_t bytes = static_cast<size_t>(rb) * static_cast<size_t>(h);
    if (rb <= 0 || bytes > kMaxBitmapBytes) return false;
    try {
        if (fmt <= kBitmap8Bit) {
            const int n = std::clamp(paletteCount, 0, 256);
            palette.assign(paletteWords, paletteWords + (paletteWords ? n : 0));
            for (uint32_t word : palette) {
                if ((word >> 24) < 255) hasAlpha = true;
            }
        }
        // Zero-filled, so that data that end early show no stale memory.
        pixels.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        Reset();
        return false;
    }
    format = fmt;
    width = w;
    height = h;
    rowBytes = rb;
    return true;
}

void PlayerBitmap::Reset() {
    std::vector<uint8_t>().swap(pixels);
    std::vector<uint32_t>().swap(palette);
    format = kBitmap32Bit;
    width = height = rowBytes = 0;
    useCount = 0;
    hasAlpha = false;
}

namespace {

Lanes LanesOfWord(uint32_t argb) {
    return {static_cast<uint16_t>(argb & 0xFF), static_cast<uint16_t>((argb >> 8) & 0xFF),
            static_cast<uint16_t>((argb >> 16) & 0xFF), static_cast<uint16_t>(argb >> 24)};
}

}  // namespace

Lanes PlayerBitmap::FetchPixel(int x, int y) const {
    if (!HasImage()) return {};
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const uint8_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(rowBytes);
    auto entry = [this](unsigned index) {
        // An index beyond the colour count reads transparent black.
        return index < palette.size() ? LanesOfWord(palette[index]) : Lanes{};
    };
    switch (format) {
        // The leftmost pixel sits in the highest bits of its byte: at 1 bit, x = 10 reads byte 1
        // shifted right by 5.
        case kFormat1Bit: return entry((row[x >> 3] >> (7 - (x & 7))) & 1);
        case kFormat2Bit: return entry((row[x >> 2] >> (6 - 2 * (x & 3))) & 3);
        case kFormat4Bit: return entry((row[x >> 1] >> (x & 1 ? 0 : 4)) & 15);
        case kBitmap8Bit: return entry(row[x]);
        case kBitmap555: {
            const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
            const auto& five = FiveBitTable();
            return {five[v & 31], five[(v >> 5) & 31], five[(v >> 10) & 31], 255};
        }
        case kBitmap32Bit: {
            const uint8_t* p = row + 4 * static_cast<size_t>(x);
            return {p[0], p[1], p[2], p[3]};
        }
        default: return {};
    }
}

Lanes PlayerBitmap::SampleBilinear(Fixed x, Fixed y) const {
    if (!HasImage()) return {};
    // The coordinates are 16.16 fixed point, and the top three fraction bits choose the weights: x
    // = 0x18000 is column 1 with a fraction of 4 eighths.
    const auto& w = BilinearTable()[((x >> 13) & 7) * 8 + ((y >> 13) & 7)];
    // Weights of (left, top), (right, top), (left, bottom), (right, bottom).
    int w00 = w[0], w10 = w[1], w01 = w[2], w11 = w[3];
    int c0, c1;
    if (x < 0) {
        c0 = c1 = 0;
        w00 += w10;
        w10 = 0;
        w01 += w11;
        w11 = 0;
    } else if ((x >> 16) < width - 1) {
        c0 = x >> 16;
        c1 = c0 + 1;
    } else {
        // At or past the last column, its pixel takes the weight of both columns, so the edge
        // colour repeats and the sum stays 8. The max covers a bitmap one pixel wide. Rows are
        // handled the same way below.
        c0 = std::max(0, width - 2);
        c1 = width - 1;
        w10 += w00;
        w00 = 0;
        w11 += w01;
        w01 = 0;
    }
    int r0, r1;
    if (y < 0) {
        r0 = r1 = 0;
        w00 += w01;
        w01 = 0;
        w10 += w11;
        w11 = 0;
    } else if ((y >> 16) < height - 1) {
        r0 = y >> 16;
        r1 = r0 + 1;
    } else {
        r0 = std::max(0, height - 2);
        r1 = height - 1;
        w01 += w00;
        w00 = 0;
        w11 += w10;
        w10 = 0;
    }
    const Lanes p00 = FetchPixel(c0, r0), p10 = FetchPixel(c1, r0);
    const Lanes p01 = FetchPixel(c0, r1), p11 = FetchPixel(c1, r1);
    auto mix = [&](uint16_t Lanes::*lane) {
        // Weights totalling 8 keep a lane within 0 to 255, and the shift rounds down: 0 and 255
        // mixed half and half give 1020 >> 3 = 127.
        return static_cast<uint16_t>((p00.*lane * w00 + p10.*lane * w10 + p01.*lane * w01 + p11.*lane * w11) >> 3);
    };
    return {mix(&Lanes::blue), mix(&Lanes::green), mix(&Lanes::red), mix(&Lanes::alpha)};
}

void SwapPixelBytes(uint8_t* data, size_t count, int format) {
    if (format == kBitmap555) {
        // count is in bytes, and a partial pixel at the end is left alone. Writing i + 1 < count
        // avoids the wrap that count - 1 would have at zero.
        for (size_t i = 0; i + 1 < count; i += 2) std::swap(data[i], data[i + 1]);
    } else if (format == kBitmap32Bit) {
        for (size_t i = 0; i + 3 < count; i += 4) {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
    }
}

}  // namespace swf
