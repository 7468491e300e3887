// swf-render: plays a movie in a headless player and writes one frame as PNG.
//
//   swf-render MOVIE FRAME OUT.png [--size WxH] [--depth 8|16|24|32] [--low] [--trace]
//                                  [--print-traces]
//
// The client area is the movie's frame in pixels unless --size says
// otherwise; the player's clock is advanced one frame period per step until
// frame FRAME (1 = the first) is shown. --low paints without anti-aliasing;
// --trace prints "step N frame F playing P" per step. --print-traces prints
// the value of every Trace action, one line each in the order they run, and
// nothing else on standard output (the step lines of --trace then go to
// standard error). The player's own notes (a file the movie asked for and
// was refused) go to standard error. A movie of a version above 4 plays
// under version 4's rules, with a note on standard error. The movie is read
// only from a regular file of at most 256 MB. Exit 0 when written, 1 for a
// movie or file failure, 2 for usage.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/services.h"
#include "platform/tool_output.h"
#include "swf/headless_host.h"
#include "swf/native_player.h"

namespace {

constexpr const char* kUsage =
    "usage: swf-render MOVIE FRAME OUT.png [--size WxH] [--depth 8|16|24|32] [--low] [--trace]"
    " [--print-traces]\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// The largest movie file read.
constexpr uint64_t kMaxMovieSize = uint64_t{256} << 20;

bool ParseInt(const char* text, int& out, int lo, int hi) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// "CWS" (zlib) and "ZWS" (LZMA) open the compressed forms of later versions.
bool IsCompressedMovie(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 3 && (bytes[0] == 'C' || bytes[0] == 'Z') && bytes[1] == 'W' && bytes[2] == 'S';
}

// The version byte of a movie's header.
constexpr size_t kVersionByte = 3;
constexpr int kPlayerVersion = 4;

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

int Run(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc < 4) return Usage();
    const std::string moviePath = argv[1];
    const std::string outPath = argv[3];
    int frame = 0;
    if (!ParseInt(argv[2], frame, 1, 16000)) return Usage();
    int width = -1, height = -1, depth = 32;
    bool low = false, trace = false, printTraces = false;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--low") {
            low = true;
        } else if (a == "--trace") {
            trace = true;
        } else if (a == "--print-traces") {
            printTraces = true;
        } else if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || width > 8192 ||
                height > 8192) {
                return Usage();
            }
        } else if (a == "--depth" && i + 1 < argc) {
            if (!ParseInt(argv[++i], depth, 8, 32) || (depth != 8 && depth != 16 && depth != 24 && depth != 32)) {
                return Usage();
            }
        } else {
            return Usage();
        }
    }
    std::vector<uint8_t> bytes;
    if (!ReadToolInput("swf-render", moviePath, kMaxMovieSize, bytes)) return 1;
    if (IsCompressedMovie(bytes)) {
        std::fprintf(stderr,
                     "swf-render: %s is not a movie the player reads: it is compressed, a format of version 6 and "
                     "later, which this player does not read\n",
                     moviePath.c_str());
        return 1;
    }
    swf::Screen().Reset();
    swf::Screen().depth = depth;
    ManualClock clock;
    ServiceScope services(nullptr, &clock);

    swf::HeadlessHost host(width > 0 ? width : 1, height > 0 ? height : 1);
    swf::CNativePlayer player(host);
    player.highQuality = !low;
    host.onNote = [](const std::string& text) { std::fprintf(stderr, "swf-render: %s\n", text.c_str()); };
    if (printTraces) {
        host.onTrace = [](const std::string& text) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
        };
    }
    // Two blocks, as a stream arrives.
    player.StreamInNew(moviePath);
    const size_t half = bytes.size() / 2;
    player.StreamInWrite(bytes.data(), half);
    player.StreamInWrite(bytes.data() + half, bytes.size() - half);
    player.CloseStream();
    player.StreamInDestroy();
    swf::Timeline* root = player.Root();
    if (!root || !root->HeaderRead() || root->Error() != 0 || root->FramesLoaded() < 1) {
        std::fprintf(stderr, "swf-render: %s is not a movie the player reads\n", moviePath.c_str());
        return 1;
    }
    if (const int version = bytes[kVersionByte]; version > kPlayerVersion) {
        std::fprintf(stderr, "swf-render: %s is a version %d movie; it plays under version %d's rules\n",
                     moviePath.c_str(), version, kPlayerVersion);
    }
    if (width < 0) {
        const swf::Rect& r = root->FrameRect();
        width = std::clamp((static_cast<int64_t>(r.xmax) - r.xmin) / 20, int64_t{1}, int64_t{8192});
        height = std::clamp((static_cast<int64_t>(r.ymax) - r.ymin) / 20, int64_t{1}, int64_t{8192});
        host.Resize(width, height);
    }
    if (frame > root->FrameCount()) {
        std::fprintf(stderr, "swf-render: the movie has %d frames\n", root->FrameCount());
        return 1;
    }
    player.Start();
    // Enough steps for a movie that jumps about before it shows the frame.
    const int maxSteps = frame + 2 * root->FrameCount() + 16;
    for (int step = 1; step <= maxSteps; ++step) {
        if (step > 1) clock.Advance(static_cast<uint64_t>(std::max(root->FramePeriod(), 1)));
        player.OnTimer(swf::kFrameTimerId);
        if (trace) {
            std::fprintf(printTraces ? stderr : stdout, "step %d frame %d playing %d\n", step, root->CurrentFrame() + 1,
                         root->Playing() ? 1 : 0);
        }
        if (root->CurrentFrame() + 1 == frame) break;
        if (!root->Playing() && root->CurrentFrame() + 1 < frame) {
            if (root->CurrentFrame() < 0) {
                std::fprintf(stderr, "swf-render: the movie stops before its first frame\n");
            } else {
                std::fprintf(stderr, "swf-render: the movie stops at frame %d\n", root->CurrentFrame() + 1);
            }
            return 1;
        }
    }
    if (root->CurrentFrame() + 1 != frame) {
        std::fprintf(stderr, "swf-render: frame %d is never shown\n", frame);
        return 1;
    }
    swf::WindowImage& image = host.image;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(image.bytes.data(), CAIRO_FORMAT_RGB24, image.width,
                                                                   image.height, image.width * 4);
    std::vector<uint8_t> png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, &AppendBytes, &png);
    cairo_surface_destroy(surface);
    std::string reason = status == CAIRO_STATUS_SUCCESS ? std::string() : cairo_status_to_string(status);
    if (!reason.empty() || !WriteFileReplacing(outPath, png, reason)) {
        std::fprintf(stderr, "swf-render: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareToolOutput();
    return RunTool("swf-render", 1, 1, [&] { return Run(argc, argv); });
}
