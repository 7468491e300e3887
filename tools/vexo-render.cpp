// Loads a design and writes its picture as a PNG file, so that a design can
// be looked at without the desktop program.
//
//   vexo-render DESIGN OUT.png [--keep-green] [--scale S]
//
// The picture is the design's snapshot (core/design_snapshot.h): every part
// as the design view draws it, with its texts, on white, with a margin of 8
// pixels; the green of faded pictures turns white unless --keep-green is
// given. A design without parts gives a blank 16 x 16 picture. With
// --scale the picture is S times its size (0.01 to 4): it is drawn in tiles
// each no larger than a bitmap may be, and each tile is put in its place
// at that size, so that a design too large for one picture at its own size
// can still be looked at whole. A picture too large at its own size is
// refused with the largest scale that gives one. Exit codes: 0 written, 1
// the design could not be read, drawn or written, 2 usage.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/circuit.h"
#include "core/design_file.h"
#include "core/design_snapshot.h"
#include "graphics/bitmap.h"
#include "platform/tool_output.h"
#include "support/core/step_components.h"
#include "support/core/test_components.h"

namespace {

constexpr const char* kUsage = "usage: vexo-render DESIGN OUT.png [--keep-green] [--scale S]\n";
constexpr double kMinScale = 0.01;
constexpr double kMaxScale = 4.0;
// The side of the tiles a scaled picture is drawn in.
constexpr int kTileSide = 4096;

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

bool ParseScale(const char* text, double& scale) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= kMinScale && v <= kMaxScale)) return false;
    scale = v;
    return true;
}

// The size of the picture of `area` at `scale`, in pixels.
int64_t Scaled(int length, double scale) { return std::max<int64_t>(1, std::llround(length * scale)); }

bool FitsOneBitmap(int64_t width, int64_t height) {
    return width <= CBitmap::kMaxDimension && height <= CBitmap::kMaxDimension &&
           width * height <= CBitmap::kMaxPixels;
}

// Why a picture of `area` at `scale` is refused, with the scale that would
// give one: the largest hundredth at which it fits.
std::string TooLarge(const std::string& in, const CRect& area, double scale) {
    const double w = area.Width(), h = area.Height();
    double most = std::min({CBitmap::kMaxDimension / w, CBitmap::kMaxDimension / h,
                            std::sqrt(static_cast<double>(CBitmap::kMaxPixels) / (w * h))});
    most = std::floor(most * 100) / 100;
    while (most > kMinScale && !FitsOneBitmap(Scaled(area.Width(), most), Scaled(area.Height(), most))) most -= 0.01;
    std::string text = fmt::format(
        "{}: the picture would be {} x {} pixels, more than one picture holds (at most {} pixels, {} a side)", in,
        Scaled(area.Width(), scale), Scaled(area.Height(), scale), CBitmap::kMaxPixels, CBitmap::kMaxDimension);
    if (most >= kMinScale) text += fmt::format("; give --scale {:.2f} or less for the whole design smaller", most);
    return text;
}

// The picture of `area` at `scale`: the design drawn tile by tile at its
// own size, each tile put in its place at the scale. The tiles meet
// exactly: each pixel of the picture is taken from the one tile whose area
// holds its centre.
void RenderScaled(CCircuit* design, const CRect& area, uint32_t drawFlags, bool keepGreen, double scale,
                  CBitmap& picture) {
    if (!picture.Create(static_cast<int>(Scaled(area.Width(), scale)), static_cast<int>(Scaled(area.Height(), scale))))
        throw std::runtime_error("not enough memory for the picture");
    picture.Fill(kWhite);
    cairo_t* cr = cairo_create(picture.Surface());
    struct Destroy {
        cairo_t* cr;
        ~Destroy() { cairo_destroy(cr); }
    } destroy{cr};
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (int top = area.top; top < area.bottom; top += kTileSide) {
        for (int left = area.left; left < area.right; left += kTileSide) {
            const CRect tile(left, top, std::min(area.right, left + kTileSide), std::min(area.bottom, top + kTileSide));
            CBitmap part;
            RenderCircuitAreaToBitmap(part, design, tile, drawFlags, true, keepGreen);
            if (part.IsNull()) throw std::runtime_error("no bitmap for a tile of the picture");
            cairo_save(cr);
            cairo_scale(cr, scale, scale);
            const double x = tile.left - area.left, y = tile.top - area.top;
            cairo_set_source_surface(cr, part.Surface(), x, y);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_rectangle(cr, x, y, tile.Width(), tile.Height());
            cairo_fill(cr);
            cairo_restore(cr);
        }
    }
    cairo_surface_flush(picture.Surface());
}

int Run(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    // The test-only components can be named by the designs looked at; their
    // pictures come from the test folders.
    LinkStepComponentClasses();
    RegisterStepPictures();
    RegisterTestPictures();

    std::string in, out;
    bool keepGreen = false;
    double scale = 1.0;
    bool scaled = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--keep-green") keepGreen = true;
        else if (a == "--scale" && i + 1 < argc) {
            if (!ParseScale(argv[++i], scale)) return Usage();
            scaled = true;
        } else if (!a.empty() && a[0] == '-') return Usage();
        else if (in.empty()) in = a;
        else if (out.empty()) out = a;
        else return Usage();
    }
    if (in.empty() || out.empty()) return Usage();

    DesignLoadResult loaded = LoadDesignFile(in);
    if (!loaded.design) {
        std::fprintf(stderr, "vexo-render: %s\n", loaded.error.c_str());
        return 1;
    }
    for (const std::string& w : loaded.warnings) std::fprintf(stderr, "vexo-render: %s: %s\n", in.c_str(), w.c_str());

    CBitmap picture;
    // The design's own display options, but no frames around the parts of
    // a block: the picture is of the design, not of an editing session.
    const uint32_t drawFlags = loaded.design->GetFlags() & ~kDrawBlockSelection;
    const CRect area = CircuitPictureArea(loaded.design.get());
    if (!area.IsRectEmpty() && !FitsOneBitmap(Scaled(area.Width(), scale), Scaled(area.Height(), scale))) {
        std::fprintf(stderr, "vexo-render: %s\n", TooLarge(in, area, scale).c_str());
        return 1;
    }
    try {
        CRect drawn;
        if (scaled && !area.IsRectEmpty()) RenderScaled(loaded.design.get(), area, drawFlags, keepGreen, scale, picture);
        else RenderCircuitToBitmap(drawn, picture, loaded.design.get(), drawFlags, true, keepGreen);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vexo-render: cannot draw %s: %s\n", in.c_str(), e.what());
        return 1;
    }
    if (picture.IsNull()) {
        std::fprintf(stderr, "vexo-render: %s has no parts\n", in.c_str());
        if (!picture.Create(2 * kSnapshotMargin, 2 * kSnapshotMargin)) return 1;
        picture.Fill(kWhite);
    }
    std::string reason;
    if (!picture.WritePng(out, &reason)) {
        std::fprintf(stderr, "vexo-render: %s\n", reason.c_str());
        return 1;
    }
    std::fprintf(stderr, "vexo-render: %s: %d x %d pixels, design area (%d, %d)-(%d, %d)\n", out.c_str(),
                 picture.Width(), picture.Height(), area.left, area.top, area.right, area.bottom);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareToolOutput();
    return RunTool("vexo-render", 1, 1, [&] { return Run(argc, argv); });
}
