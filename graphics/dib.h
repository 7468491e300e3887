// Device-independent bitmaps (DIBs) and ".bmp" files.
//
// A packed DIB is an information header, an optional set of colour masks,
// the colour table and the pixel rows (bottom row first unless the height is
// negative, each row padded to a multiple of 4 bytes), as a ".bmp" file holds
// them after its 14-byte file header. All numbers are little-endian.
//
// Headers read: the 12-byte core header (16-bit width and height, 3-byte
// colour entries) and the information headers of 40, 108 and 124 bytes
// (4-byte colour entries). Depths 1, 4, 8, 16, 24 and 32 bits; uncompressed,
// run-length encoded (8 and 4 bits) and with colour masks (16 and 32 bits).
// Nothing read from the data is trusted: sizes, offsets and colour counts are
// checked against the bytes there are, and a damaged picture is refused with
// a message saying what is wrong.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/bitmap.h"
#include "platform/geometry.h"

class CArchive;
class CDC;

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

// The 40-byte information header.
struct CBitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;  // negative: rows top-down
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = BI_RGB;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
    bool operator==(const CBitmapInfoHeader&) const = default;
};
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kCoreHeaderSize = 12;
constexpr size_t kFileHeaderSize = 14;

using CDib = std::vector<uint8_t>;

void WriteInfoHeader(const CBitmapInfoHeader& header, uint8_t* out40);

// The colour count of a DIB's header: colours used when a 40-byte (or
// larger) header gives it, otherwise 2, 16 or 256 by the depth (1, 4, 8) and
// 0 for deeper pictures. 0 when the header is not there.
uint32_t DibNumColours(std::span<const uint8_t> dib);
// The colour table's size in bytes: the count times 4 (times 3 for a core
// header), cut to 16 bits as the classic interface answers it.
uint16_t DibPaletteSize(std::span<const uint8_t> dib);
// Where the pixel rows of a packed DIB start: after header and table. 0
// when the header is not there.
size_t DibBitsOffset(std::span<const uint8_t> dib);
// A zeroed 40-byte header of the size: depth <= 1 gives 1, <= 4 gives 4,
// <= 8 gives 8, 16 gives 4 (24 with deep), anything else 24; the image size
// is the padded row size times the height.
void InitBitmapInfoHeader(CBitmapInfoHeader& header, int width, int height, int bits, bool deep);
// Copies the destination's colour-table size worth of colour table from the
// source to the destination (both with 40-byte headers); answers the bytes
// copied, fewer when either DIB is too short for it.
size_t CopyColourTable(std::span<const uint8_t> source, std::span<uint8_t> destination);

// The bitmap as a packed DIB: 24 bits per pixel (1 for a monochrome
// bitmap), top-down when asked. Reports its size and description; there is
// no palette on a true-colour device, so *palette becomes null. Empty for
// an empty bitmap.
CDib BitmapToDib(CDC* dc, const CBitmap& bitmap, int* width, int* height, const CPalette** palette,
                 CBitmapDescription* description, bool topDown);
// The packed DIB as a bitmap. False, with the reason, for a damaged DIB;
// `out` is then left as it was.
bool CreateBitmapFromDib(std::span<const uint8_t> dib, CPalette* palette, CBitmap& out, std::string* error = nullptr);
// Paints the source rectangle of the DIB (top-down coordinates) onto the
// destination rectangle, stretched by nearest pixel when the sizes differ.
// Answers the scan lines drawn (0 when the DIB cannot be read).
int PaintDib(CDC* dc, const CRect& dest, std::span<const uint8_t> dib, const CRect& src, const CPalette* palette);
// Paints the bitmap through its DIB form at (0, 0) (for printing): onto
// width + 1 by height + 1, or the target size when one is given and differs.
void DrawBitmapAsDib(CDC* dc, const CBitmap& bitmap, const CSize* target);

// Reads a ".bmp" file: from the archive's bytes when an archive is given
// (a loading archive on the file, read from where it stands), otherwise
// from the file at the path. Fills the bitmap and the header (a core header
// given in the 40-byte form). False when the file cannot be read or is not a
// sound bitmap, with the reason in *error; bitmap and header are then left
// as they were.
bool ReadBitmapFile(std::string_view path, CBitmap& bitmap, CBitmapInfoHeader* header, CPalette* palette,
                    CArchive* archive, std::string* error = nullptr);
// The same from the bytes of a ".bmp" file.
bool ReadBitmapBytes(std::span<const uint8_t> file, CBitmap& bitmap, CBitmapInfoHeader* header, CPalette* palette,
                     std::string* error = nullptr);
