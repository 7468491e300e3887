// Loads a design and writes its picture as a PNG file, so that a design can
// be looked at without the desktop program.
//
//   vexo-render DESIGN OUT.png [--keep-green]
//
// The picture is the design's snapshot (core/design_snapshot.h): every part
// as the design view draws it, with its texts, on white, with a margin of 8
// pixels; the green of faded pictures turns white unless --keep-green is
// given. A design without parts gives a blank 16 x 16 picture. Exit codes:
// 0 written, 1 the design could not be read, drawn or written, 2 usage.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "core/circuit.h"
#include "core/design_file.h"
#include "core/design_snapshot.h"
#include "graphics/bitmap.h"
#include "platform/tool_output.h"
#include "support/core/step_components.h"
#include "support/core/test_components.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: vexo-render DESIGN OUT.png [--keep-green]\n");
    return 2;
}

int Run(int argc, char** argv) {
    // The test-only components can be named by the designs looked at; their
    // pictures come from the test folders.
    LinkStepComponentClasses();
    RegisterStepPictures();
    RegisterTestPictures();

    std::string in, out;
    bool keepGreen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--keep-green") keepGreen = true;
        else if (!a.empty() && a[0] == '-') return Usage();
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
    CRect area;
    // The design's own display options, but no frames around the parts of
    // a block: the picture is of the design, not of an editing session.
    const uint32_t drawFlags = loaded.design->GetFlags() & ~kDrawBlockSelection;
    try {
        RenderCircuitToBitmap(area, picture, loaded.design.get(), drawFlags, true, keepGreen);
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
