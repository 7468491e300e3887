#include "graphics/dib.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "graphics/dc.h"

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Compressed pictures may claim at most this many pixels per byte of
// pixel data (plus a small allowance), so that a few bytes cannot ask for a
// huge image.
constexpr uint64_t kRlePixelsPerByte = 64;
constexpr uint64_t kRlePixelAllowance = 65536;

// What a DIB header says, checked.
struct DibInfo {
    CBitmapInfoHeader header;  // in the 40-byte form
    size_t headerSize = 0;
    bool core = false;
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue
    uint32_t colours = 0;           // entries of the colour table
    size_t entrySize = 4;
    size_t tableOffset = 0;  // from the header's start
    size_t tableEnd = 0;
    int width = 0;
    int height = 0;  // rows, positive
    bool topDown = false;
    uint64_t stride = 0;
};

bool IsSupportedHeaderSize(uint32_t size) { return size == 12 || size == 40 || size == 108 || size == 124; }

// Checks the header at the start of `dib` (which runs to the end of the
// data available) and that its masks and colour table are there.
bool ParseDib(std::span<const uint8_t> dib, DibInfo& info, std::string* error) {
    if (dib.size() < 4) return Fail(error, "the bitmap header is missing");
    const uint32_t headerSize = U32(dib.data());
    if (!IsSupportedHeaderSize(headerSize)) {
        return Fail(error, fmt::format("bitmap header of {} bytes is not supported (12, 40, 108 or 124 are)", headerSize));
    }
    if (dib.size() < headerSize) return Fail(error, "the bitmap header is cut short");
    info.headerSize = headerSize;
    CBitmapInfoHeader& h = info.header;
    const uint8_t* p = dib.data();
    int64_t height;
    if (headerSize == kCoreHeaderSize) {
        info.core = true;
        info.entrySize = 3;
        h.width = U16(p + 4);
        height = U16(p + 6);
        h.height = static_cast<int32_t>(height);
        h.planes = U16(p + 8);
        h.bitCount = U16(p + 10);
        h.compression = BI_RGB;
    } else {
        h.width = I32(p + 4);
        h.height = I32(p + 8);
        height = h.height;
        h.planes = U16(p + 12);
        h.bitCount = U16(p + 14);
        h.compression = U32(p + 16);
        h.sizeImage = U32(p + 20);
        h.xPelsPerMeter = I32(p + 24);
        h.yPelsPerMeter = I32(p + 28);
        h.clrUsed = U32(p + 32);
        h.clrImportant = U32(p + 36);
    }
    const int bits = h.bitCount;
    if (h.planes != 1) return Fail(error, fmt::format("bitmap with {} planes (1 expected)", h.planes));
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return Fail(error, fmt::format("bitmap of {} bits per pixel is not supported", bits));
    }
    if (info.core && (bits == 16 || bits == 32)) {
        return Fail(error, fmt::format("bitmap of {} bits per pixel with a 12-byte header is not valid", bits));
    }
    info.topDown = height < 0;
    const int64_t rows = height < 0 ? -height : height;
    if (h.width <= 0 || rows <= 0) return Fail(error, fmt::format("bitmap of {} x {} pixels has no area", h.width, height));
    if (h.width > CBitmap::kMaxDimension || rows > CBitmap::kMaxDimension ||
        int64_t{h.width} * rows > CBitmap::kMaxPixels) {
        return Fail(error, fmt::format("bitmap of {} x {} pixels is too large", h.width, rows));
    }
    info.width = h.width;
    info.height = static_cast<int>(rows);
    switch (h.compression) {
    case BI_RGB: break;
    case BI_RLE8:
        if (bits != 8) return Fail(error, fmt::format("8-bit run-length coding in a {}-bit bitmap", bits));
        break;
    case BI_RLE4:
        if (bits != 4) return Fail(error, fmt::format("4-bit run-length coding in a {}-bit bitmap", bits));
        break;
    case BI_BITFIELDS:
        if (bits != 16 && bits != 32) return Fail(error, fmt::format("colour masks in a {}-bit bitmap", bits));
        break;
    default: return Fail(error, fmt::format("bitmap compression {} is not supported", h.compression));
    }
    if (info.topDown && (h.compression == BI_RLE8 || h.compression == BI_RLE4)) {
        return Fail(error, "a run-length coded bitmap cannot be stored top-down");
    }

    size_t tableOffset = headerSize;
    if (h.compression == BI_BITFIELDS) {
        const uint8_t* m;
        if (headerSize == kInfoHeaderSize) {
            if (dib.size() < kInfoHeaderSize + 12) return Fail(error, "the colour masks are missing");
            m = p + kInfoHeaderSize;
            tableOffset += 12;
        } else {
            m = p + kInfoHeaderSize;  // inside the larger headers
        }
        for (int i = 0; i < 3; ++i) info.masks[i] = U32(m + 4 * i);
    } else if (bits == 16) {
        info.masks[0] = 0x7C00;
        info.masks[1] = 0x03E0;
        info.masks[2] = 0x001F;
    } else if (bits == 32) {
        info.masks[0] = 0xFF0000;
        info.masks[1] = 0x00FF00;
        info.masks[2] = 0x0000FF;
    }

    // The colour count is checked against what the depth can index and
    // against the bytes there are, never taken on trust.
    uint64_t colours;
    if (bits <= 8) {
        const uint64_t most = uint64_t{1} << bits;
        colours = (info.core || h.clrUsed == 0) ? most : h.clrUsed;
        if (colours > most) {
            return Fail(error, fmt::format("colour count {} is more than a {}-bit bitmap can use", h.clrUsed, bits));
        }
    } else {
        colours = info.core ? 0 : h.clrUsed;
    }
    const uint64_t tableEnd = tableOffset + colours * info.entrySize;
    if (tableEnd > dib.size()) {
        return Fail(error, fmt::format("the colour table of {} colours runs past the end of the data", colours));
    }
    info.colours = static_cast<uint32_t>(colours);
    info.tableOffset = tableOffset;
    info.tableEnd = static_cast<size_t>(tableEnd);
    info.stride = ((uint64_t(info.width) * uint64_t(bits) + 31) / 32) * 4;
    return true;
}

struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;  // width of the field
};

Channel MakeChannel(uint32_t mask) {
    Channel c;
    if (!mask) return c;
    c.mask = mask;
    c.shift = std::countr_zero(mask);
    c.bits = std::bit_width(mask >> c.shift);
    return c;
}

// The field widened to 8 bits by repeating its bits (5 bits 11000 give
// 11000110), so that full scale stays full scale; wider fields keep their
// top 8 bits.
uint32_t Extract(uint32_t v, const Channel& c) {
    if (!c.bits) return 0;
    const uint32_t field = (v & c.mask) >> c.shift;
    if (c.bits >= 8) return (field >> (c.bits - 8)) & 0xFF;
    uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += c.bits) {
        const int shift = 8 - filled - c.bits;
        out |= shift >= 0 ? field << shift : field >> -shift;
    }
    return out & 0xFF;
}

// Decodes the pixels (which run to the end of the data available) into a
// new bitmap.
bool DecodeDib(const DibInfo& info, std::span<const uint8_t> dib, std::span<const uint8_t> pixels, CBitmap& out,
               std::string* error) {
    const int w = info.width, h = info.height;
    const int bits = info.header.bitCount;
    const uint32_t compression = info.header.compression;
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    if (rle) {
        if (uint64_t(w) * uint64_t(h) > kRlePixelsPerByte * pixels.size() + kRlePixelAllowance) {
            return Fail(error, fmt::format("compressed bitmap of {} x {} pixels has too little data for its size", w, h));
        }
    } else if (info.stride * uint64_t(h) > pixels.size()) {
        return Fail(error, fmt::format("the pixel data ends early: {} bytes of {} needed", pixels.size(),
                                       info.stride * uint64_t(h)));
    }

    std::vector<uint32_t> table(info.colours);
    for (uint32_t i = 0; i < info.colours; ++i) {
        const uint8_t* e = dib.data() + info.tableOffset + size_t(i) * info.entrySize;
        table[i] = 0xFF000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
    }
    const uint32_t black = 0xFF000000u;
    auto lookup = [&](uint32_t index) { return index < table.size() ? table[index] : black; };

    CBitmap image;
    if (!image.Create(w, h)) return Fail(error, fmt::format("no memory for a bitmap of {} x {} pixels", w, h));

    if (rle) {
        const uint32_t fill = lookup(0);
        for (int y = 0; y < h; ++y) {
            uint32_t* row = image.Row(y);
            std::fill(row, row + w, fill);
        }
        const bool rle8 = compression == BI_RLE8;
        const uint8_t* d = pixels.data();
        const size_t n = pixels.size();
        int64_t x = 0, line = 0;  // line counts from the bottom
        auto put = [&](uint32_t index) {
            if (x >= 0 && x < w && line >= 0 && line < h) image.Row(static_cast<int>(h - 1 - line))[x] = lookup(index);
            ++x;
        };
        size_t i = 0;
        while (i + 1 < n && line < h) {
            const uint8_t a = d[i], b = d[i + 1];
            i += 2;
            if (a > 0) {
                for (int k = 0; k < a; ++k) put(rle8 ? b : ((k & 1) ? (b & 0x0F) : (b >> 4)));
            } else if (b == 0) {
                x = 0;
                ++line;
            } else if (b == 1) {
                break;
            } else if (b == 2) {
                if (i + 1 >= n) break;
                x += d[i];
                line += d[i + 1];
                i += 2;
            } else {
                const size_t bytes = rle8 ? b : (size_t(b) + 1) / 2;
                if (i + bytes > n) break;  // a run cut off by the end of the data
                for (int k = 0; k < b; ++k) {
                    const uint8_t v = rle8 ? d[i + size_t(k)] : d[i + size_t(k) / 2];
                    put(rle8 ? v : ((k & 1) ? (v & 0x0F) : (v >> 4)));
                }
                i += (bytes + 1) & ~size_t{1};
            }
        }
        image.MarkDirty();
        out = std::move(image);
        return true;
    }

    const Channel r = MakeChannel(info.masks[0]), g = MakeChannel(info.masks[1]), b = MakeChannel(info.masks[2]);
    for (int stored = 0; stored < h; ++stored) {
        const uint8_t* src = pixels.data() + uint64_t(stored) * info.stride;
        uint32_t* row = image.Row(info.topDown ? stored : h - 1 - stored);
        switch (bits) {
        case 1:
            for (int x = 0; x < w; ++x) row[x] = lookup((src[x >> 3] >> (7 - (x & 7))) & 1);
            break;
        case 4:
            for (int x = 0; x < w; ++x) row[x] = lookup((src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F);
            break;
        case 8:
            for (int x = 0; x < w; ++x) row[x] = lookup(src[x]);
            break;
        case 16:
            for (int x = 0; x < w; ++x) {
                const uint32_t v = U16(src + 2 * x);
                row[x] = 0xFF000000u | (Extract(v, r) << 16) | (Extract(v, g) << 8) | Extract(v, b);
            }
            break;
        case 24:
            for (int x = 0; x < w; ++x) {
                const uint8_t* q = src + 3 * x;
                row[x] = 0xFF000000u | (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
            }
            break;
        case 32:
            for (int x = 0; x < w; ++x) {
                const uint32_t v = U32(src + 4 * x);
                row[x] = 0xFF000000u | (Extract(v, r) << 16) | (Extract(v, g) << 8) | Extract(v, b);
            }
            break;
        default: break;
        }
    }
    image.MarkDirty();
    out = std::move(image);
    return true;
}

}  // namespace

void WriteInfoHeader(const CBitmapInfoHeader& h, uint8_t* o) {
    Put32(o + 0, h.size);
    Put32(o + 4, static_cast<uint32_t>(h.width));
    Put32(o + 8, static_cast<uint32_t>(h.height));
    Put16(o + 12, h.planes);
    Put16(o + 14, h.bitCount);
    Put32(o + 16, h.compression);
    Put32(o + 20, h.sizeImage);
    Put32(o + 24, static_cast<uint32_t>(h.xPelsPerMeter));
    Put32(o + 28, static_cast<uint32_t>(h.yPelsPerMeter));
    Put32(o + 32, h.clrUsed);
    Put32(o + 36, h.clrImportant);
}

uint32_t DibNumColours(std::span<const uint8_t> dib) {
    if (dib.size() < 4) return 0;
    const uint32_t size = U32(dib.data());
    uint16_t bits;
    if (size == kCoreHeaderSize) {
        if (dib.size() < kCoreHeaderSize) return 0;
        bits = U16(dib.data() + 10);
    } else {
        if (size < kInfoHeaderSize || dib.size() < kInfoHeaderSize) return 0;
        const uint32_t used = U32(dib.data() + 32);
        if (used != 0) return used;
        bits = U16(dib.data() + 14);
    }
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

uint16_t DibPaletteSize(std::span<const uint8_t> dib) {
    const bool core = dib.size() >= 4 && U32(dib.data()) == kCoreHeaderSize;
    return static_cast<uint16_t>(DibNumColours(dib) * (core ? 3u : 4u));
}

size_t DibBitsOffset(std::span<const uint8_t> dib) {
    if (dib.size() < 4) return 0;
    const uint32_t size = U32(dib.data());
    if (size != kCoreHeaderSize && (size < kInfoHeaderSize || dib.size() < kInfoHeaderSize)) return 0;
    size_t offset = size;
    // A 40-byte header with colour masks has them between header and table.
    if (size == kInfoHeaderSize && U32(dib.data() + 16) == BI_BITFIELDS) offset += 12;
    return offset + DibPaletteSize(dib);
}

void InitBitmapInfoHeader(CBitmapInfoHeader& h, int width, int height, int bits, bool deep) {
    h = CBitmapInfoHeader{};
    h.size = kInfoHeaderSize;
    h.width = width;
    h.height = height;
    h.planes = 1;
    if (bits <= 1) h.bitCount = 1;
    else if (bits <= 4) h.bitCount = 4;
    else if (bits <= 8) h.bitCount = 8;
    else if (bits == 16) h.bitCount = deep ? 24 : 4;
    else h.bitCount = 24;
    const int64_t rows = height < 0 ? -int64_t{height} : height;
    const int64_t stride = ((int64_t{width} * h.bitCount + 31) / 32) * 4;
    h.sizeImage = static_cast<uint32_t>(rows * stride);
}

size_t CopyColourTable(std::span<const uint8_t> source, std::span<uint8_t> destination) {
    if (source.size() < kInfoHeaderSize || destination.size() < kInfoHeaderSize) return 0;
    size_t n = DibPaletteSize(destination);
    n = std::min({n, source.size() - kInfoHeaderSize, destination.size() - kInfoHeaderSize});
    if (n) std::memcpy(destination.data() + kInfoHeaderSize, source.data() + kInfoHeaderSize, n);
    return n;
}

CDib BitmapToDib(CDC* dc, const CBitmap& bitmap, int* width, int* height, const CPalette** palette,
                 CBitmapDescription* description, bool topDown) {
    (void)dc;  // every device converts the same way
    if (bitmap.IsNull()) return {};
    const int w = bitmap.Width(), h = bitmap.Height();
    const CBitmapDescription desc = bitmap.GetDescription();
    CBitmapInfoHeader header;
    InitBitmapInfoHeader(header, w, topDown ? -h : h, desc.bitsPixel * desc.planes, false);
    const bool mono = header.bitCount == 1;
    const size_t tableSize = mono ? 8 : 0;
    CDib dib(kInfoHeaderSize + tableSize + header.sizeImage, 0);
    WriteInfoHeader(header, dib.data());
    if (mono) {
        // Index 0 black, 1 white.
        Put32(dib.data() + kInfoHeaderSize, 0x000000);
        Put32(dib.data() + kInfoHeaderSize + 4, 0xFFFFFF);
    }
    const size_t stride = ((size_t(w) * header.bitCount + 31) / 32) * 4;
    uint8_t* bits = dib.data() + kInfoHeaderSize + tableSize;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = bitmap.Row(y);
        uint8_t* dst = bits + size_t(topDown ? y : h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            if (mono) {
                if ((p & 0xFFFFFFu) == 0xFFFFFFu) dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            } else {
                dst[3 * x] = static_cast<uint8_t>(p);
                dst[3 * x + 1] = static_cast<uint8_t>(p >> 8);
                dst[3 * x + 2] = static_cast<uint8_t>(p >> 16);
            }
        }
    }
    if (width) *width = w;
    if (height) *height = h;
    if (palette) *palette = nullptr;
    if (description) *description = desc;
    return dib;
}

bool CreateBitmapFromDib(std::span<const uint8_t> dib, CPalette* palette, CBitmap& out, std::string* error) {
    (void)palette;  // a true-colour device builds no palette
    DibInfo info;
    if (!ParseDib(dib, info, error)) return false;
    return DecodeDib(info, dib, dib.subspan(info.tableEnd), out, error);
}

int PaintDib(CDC* dc, const CRect& dest, std::span<const uint8_t> dib, const CRect& src, const CPalette* palette) {
    CBitmap image;
    if (!dc || !CreateBitmapFromDib(dib, const_cast<CPalette*>(palette), image)) return 0;
    CDC source(&image);
    if (dest.Width() == src.Width() && dest.Height() == src.Height()) {
        dc->BitBlt(dest.left, dest.top, dest.Width(), dest.Height(), &source, src.left, src.top, SRCCOPY);
        return image.Height();
    }
    dc->StretchBlt(dest.left, dest.top, dest.Width(), dest.Height(), &source, src.left, src.top, src.Width(), src.Height(),
                   SRCCOPY);
    return src.Height();
}

void DrawBitmapAsDib(CDC* dc, const CBitmap& bitmap, const CSize* target) {
    int w = 0, h = 0;
    const CDib dib = BitmapToDib(dc, bitmap, &w, &h, nullptr, nullptr, false);
    if (dib.empty()) return;
    CRect dest(0, 0, w + 1, h + 1);
    if (target && (target->cx != w || target->cy != h)) dest = CRect(0, 0, target->cx, target->cy);
    PaintDib(dc, dest, dib, CRect(0, 0, w, h), nullptr);
}

// ---------------------------------------------------------------------------
// ".bmp" files

bool ReadBitmapBytes(std::span<const uint8_t> file, CBitmap& bitmap, CBitmapInfoHeader* header, CPalette* palette,
                     std::string* error) {
    (void)palette;
    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') return Fail(error, "not a bitmap file (no \"BM\" signature)");
    if (file.size() < kFileHeaderSize + 4) return Fail(error, "the bitmap file ends inside its headers");
    // The file-size field is not used: the bytes there are count. The pixel
    // offset is checked against the header, colour table and file length.
    const uint32_t offset = U32(file.data() + 10);
    const std::span<const uint8_t> dib = file.subspan(kFileHeaderSize);
    DibInfo info;
    if (!ParseDib(dib, info, error)) return false;
    if (offset < kFileHeaderSize + info.tableEnd) {
        return Fail(error, fmt::format("the pixel data offset {} points into the headers or colour table (at least {} expected)",
                                       offset, kFileHeaderSize + info.tableEnd));
    }
    if (offset >= file.size()) {
        return Fail(error, fmt::format("the pixel data offset {} is beyond the end of the file ({} bytes)", offset, file.size()));
    }
    CBitmap image;
    if (!DecodeDib(info, dib, file.subspan(offset), image, error)) return false;
    bitmap = std::move(image);
    if (header) *header = info.header;
    return true;
}
