// JPEG streams for test movies, made with libjpeg's compressor.
#pragma once

#include <cstdint>
#include <vector>

#include "support/swf/swf_writer.h"

namespace swf::gen {

// An image of 8-bit red, green, blue triples, rows top-down.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// A smooth test picture with some structure in every channel.
RgbImage TestPicture(int width, int height);

// A complete JPEG stream (tables and image).
Bytes EncodeJpeg(const RgbImage& image, int quality = 80);

// A tables-only stream and an abbreviated image stream that uses it, as
// JPEGTables and DefineBits carry them.
struct AbbreviatedJpeg {
    Bytes tables;
    Bytes image;
};
AbbreviatedJpeg EncodeAbbreviatedJpeg(const RgbImage& image, int quality = 80);

// The tables stream followed by the image, less the markers in between: one
// complete stream that any decoder reads.
Bytes JoinJpeg(const AbbreviatedJpeg& parts);

}  // namespace swf::gen
