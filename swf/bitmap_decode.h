// Decoding of bitmap characters: lossless bitmaps through zlib, JPEG images
// through libjpeg. A bitmap that cannot be decoded gives null; no input
// ends the process or allocates more than a bounded multiple of its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "swf/bitmap.h"

namespace swf {

// Deflate cannot expand data by more than this ratio; a bitmap larger than
// its data allow is refused before its pixels are allocated.
constexpr size_t kMaxInflateRatio = 1032;
bool BitmapSizeAllowed(size_t pixelBytes, size_t inputBytes);

// DefineBitsLossless (withAlpha false) and DefineBitsLossless2 bodies after
// the character id: format, width, height, colour count for format 3, then
// the zlib stream of colour table and rows.
std::unique_ptr<PlayerBitmap> DecodeLosslessBitmap(const uint8_t* body, size_t size, bool withAlpha);

// A JPEG image as 32-bit pixels (alpha 255). `tables` is a tables-only
// stream read first (the movie's JPEGTables), or none.
std::unique_ptr<PlayerBitmap> DecodeJpegBitmap(const uint8_t* tables, size_t tablesSize, const uint8_t* image,
                                               size_t imageSize);

// DefineBitsJPEG3 alpha: inflates one byte per pixel in order and makes the
// pixels premultiplied (colour channels clamped to the alpha).
void ApplyJpegAlpha(PlayerBitmap& bitmap, const uint8_t* zdata, size_t size);

}  // namespace swf
