// The project's test movies: small SWF 4 files that together use every tag
// the player reads, written by the test writer. `build/tools/swfgen` writes
// them to files; the tests and the fuzz seeds use them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/swf/jpeg_encode.h"
#include "support/swf/swf_writer.h"

namespace swf::gen {

std::vector<std::string> TestMovieNames();
// The named movie; std::invalid_argument for an unknown name.
Movie MakeTestMovie(std::string_view name);

// Pictures of the JPEG bitmaps of the "bitmaps" movie, by character id.
RgbImage JpegPictureFor(int id);

}  // namespace swf::gen
