// Four probes as vexo-render draws them: each in its own colour, a frame
// about the part it measures or its picture where it sits on a wire.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "instruments/probe.h"
#include "platform/services.h"

namespace {
namespace fs = std::filesystem;

// How many pixels of the picture have exactly that colour.
int CountColour(cairo_surface_t* s, uint8_t r, uint8_t g, uint8_t b) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            if (((px >> 16) & 0xFF) == r && ((px >> 8) & 0xFF) == g && (px & 0xFF) == b) ++n;
        }
    return n;
}

CPart* FindByClass(CCircuit& d, const char* name, int skip = 0) {
    CPartIterator it(&d);
    while (CPart* p = it.Next())
        if (std::string(p->GetRuntimeClass()->m_lpszClassName) == name && skip-- == 0) return p;
    return nullptr;
}

TEST(ProbeRenderTest, FourProbesShowTheirFourColours) {
    ResetCoreContext();
    ScriptedUiService ui;
    ServiceScope services{&ui};
    DesignLoadResult loaded = LoadDesignFile(std::string(VEXO_SOURCE_DIR) + "/examples/divider-probe.wzn");
    ASSERT_NE(loaded.design, nullptr) << loaded.error;
    CCircuit& d = *loaded.design;
    ASSERT_NE(d.FindProbeByColour(0), nullptr);
    // Blue on the battery, purple on the 10k resistor, green on the wire
    // from the battery to it.
    CPart* battery = FindByClass(d, "CBattery");
    CPart* upper = FindByClass(d, "CResistor");
    if (upper == static_cast<CProbe*>(d.FindProbeByColour(0))->Target()) upper = FindByClass(d, "CResistor", 1);
    ASSERT_NE(battery, nullptr);
    ASSERT_NE(upper, nullptr);
    CProbe* blue = AddProbeAt(d, battery->bounds.CenterPoint());
    CProbe* purple = AddProbeAt(d, upper->bounds.CenterPoint());
    CProbe* green = AddProbeAt(d, CPoint(150, 96));
    ASSERT_NE(blue, nullptr);
    ASSERT_NE(purple, nullptr);
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(blue->Target(), battery);
    EXPECT_EQ(purple->Target(), upper);
    ASSERT_NE(green->Target(), nullptr);
    EXPECT_TRUE(green->Target()->IsWire());

    char pattern[] = "/tmp/vexo-probe-render-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const std::string design = (dir / "four-probes.wzn").string(), png = (dir / "four-probes.png").string();
    std::string error;
    ASSERT_TRUE(SaveDesignFile(d, design, &error)) << error;

    ProcessRequest request;
    request.argv = {std::string(VEXO_TOOLS_DIR) + "/vexo-render", design, png};
    request.stderrPath = (dir / "err.txt").string();
    ProcessRunner runner;
    ProcessId id = 0;
    ProcessStatus status;
    ASSERT_TRUE(runner.Start(request, id, error)) << error;
    ASSERT_TRUE(runner.Wait(id, -1, status));
    ASSERT_EQ(status.exitCode, 0);

    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_GT(CountColour(s, 255, 0, 0), 20);   // red frame about the 4.7k
    EXPECT_GT(CountColour(s, 0, 0, 255), 20);   // blue about the battery
    EXPECT_GT(CountColour(s, 255, 0, 255), 20); // purple about the 10k
    EXPECT_GT(CountColour(s, 0, 128, 0), 5);    // green pen on the wire
    cairo_surface_destroy(s);
    if (!::getenv("VEXO_KEEP_RENDER")) fs::remove_all(dir);
    loaded.design.reset();
    ResetCoreContext();
}

}  // namespace
