/*
 * Unpacks an embedded zlib stream into the caller's vector in one call and counts the attempts,
 * failed ones included, for the whole process.
 */
#include "swf/font_movie.h"

#include <zlib.h>

#include <new>

namespace swf {

extern const size_t kFontMovieSize;
extern const size_t kFontMovieStreamSize;
extern const unsigned char kFontMovieStream[];

namespace {
int gInflations = 0;
}  // namespace

int FontMovieInflations() { return gInflations; }

int64_t InflateFontMovie(std::vector<uint8_t>& out) {
    ++gInflations;
    out.clear();
    try {
        out.resize(kFontMovieSize);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    uLongf size = static_cast<uLongf>(kFontMovieSize);
    // uncompress takes the capacity in size and writes back the length produced, so a stream that
    // ends short fails too.
    if (uncompress(out.data(), &size, kFontMovieStream, static_cast<uLong>(kFontMovieStreamSize)) != Z_OK ||
        size != kFontMovieSize) {
        out.clear();
        out.shrink_to_fit();
        return -1;
    }
    return static_cast<int64_t>(size);
}

}  // namespace swf
