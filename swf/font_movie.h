// The built-in font movie: twelve DefineFont2 characters (ids 1 to 23, odd)
// of "Times New Roman", "Arial" and "Courier New", plain, bold, italic and
// bold italic, with the glyphs of the Windows-1252 codes 32 to 255. The
// program carries it as a zlib stream; text fields without outlines of
// their own draw with it.
#pragma once

#include <cstdint>
#include <vector>

namespace swf {

// The level the font movie's timeline takes in the display list.
constexpr int kFontMovieLevel = 16000;

// Inflates the movie into out: its size, or -1 (out emptied) on failure.
int64_t InflateFontMovie(std::vector<uint8_t>& out);

// How many times the movie was inflated in this process.
int FontMovieInflations();

}  // namespace swf
