// The view paints a design into its backing image as the renderer draws
// it: the parts' area of the view's picture equals vexo-render's picture
// pixel for pixel (ImageMagick's count of differing pixels), at zoom 1; at
// zoom 2 the parts take twice the room.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "../export/xml_check.h"
#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/design_snapshot.h"
#include "graphics/drawing_context.h"
#include "platform/services.h"
#include "shell/view_context.h"
#include "shell/vexo_view.h"
#include "support/core/step_hosts.h"
#include "support/shell/recording_view_window.h"

namespace fs = std::filesystem;

namespace {

using xmlcheck::RunCapture;

// Paints a stored example through the real view on a recording window and compares the pixels of
// the view's backing image. PaintExample replaces the window, document and view on each call, so a
// picture must be read or saved before the next call.
class ViewDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        ResetViewContext();
        // mkdtemp writes the finished name into this buffer, so it has to be a writable array.
        char pattern[] = "/tmp/vexo-view-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The view goes first, while the window and document it was given still exist; those two
        // live until the fixture is destroyed.
        view.reset();
        ResetViewContext();
        ResetCoreContext();
        std::error_code ec;
        // With the variable set, the pictures stay on disk for a look after a failing run. The
        // error_code overload keeps a failed removal from throwing.
        if (!std::getenv("VEXO_KEEP_VIEW_PICTURES")) fs::remove_all(dir, ec);
    }
    // Opens the example in a view of the size and paints it; answers the
    // parts' area in the view's picture (device pixels).
    CRect PaintExample(const std::string& name, CSize client, bool zoom) {
        window = std::make_unique<RecordingViewWindow>(client);
        doc = std::make_unique<CVexoDoc>();
        EXPECT_TRUE(doc->OnOpenDocument(std::string(VEXO_SOURCE_DIR) + "/examples/" + name));
        view = std::make_unique<CVexoView>(window.get());
        view->SetDocument(doc.get());
        view->OnUpdate(1);
        CCircuit* design = doc->GetDesign();
        // The flag is flipped, not set, so this counts on an example stored without it.
        if (zoom) design->ToggleFlags(kZoomTwice);
        view->OnSize(client.cx, client.cy);
        view->UpdateScrollSizes(true);
        view->Paint();
        CRect area;
        design->UnionBoundsExceptBlocks(area, false, nullptr, 0);
        area.InflateRect(kSnapshotMargin, kSnapshotMargin);
        const int z = zoom ? 2 : 1;
        const CPoint s = view->GetScrollPosition();
        // Logical units are scaled first and the scroll position is subtracted afterwards, in
        // device pixels: a left of 100 at zoom 2 with a scroll of 30 gives 170.
        return CRect(area.left * z - s.x, area.top * z - s.y, area.right * z - s.x, area.bottom * z - s.y);
    }

    ScriptedUiService ui;
    ManualClock clock;
    FakeStepHost host;
    // Takes the addresses of the three services, so it is declared after them.
    ServiceScope scope{&ui, &clock, &host};
    std::string dir;
    std::unique_ptr<RecordingViewWindow> window;
    std::unique_ptr<CVexoDoc> doc;
    std::unique_ptr<CVexoView> view;
};

TEST_F(ViewDrawingTest, ThePartsAreaEqualsTheRenderersPicture) {
    for (const char* example : {"voltage-divider.wzn", "red-led.wzn"}) {
        SCOPED_TRACE(example);
        const CRect parts = PaintExample(example, CSize(1000, 800), false);
        // The whole area has to lie within the window's picture, or the crop below would come out
        // smaller than the rendered picture.
        ASSERT_GE(parts.left, 0);
        ASSERT_GE(parts.top, 0);
        ASSERT_LE(parts.right, 1000);
        ASSERT_LE(parts.bottom, 800);
        const std::string shown = dir + "/view.png", rendered = dir + "/render.png", cut = dir + "/cut.png";
        ASSERT_TRUE(view->BackingImage().WritePng(shown));
        std::string out;
        ASSERT_EQ(RunCapture(std::string(VEXO_TOOLS_DIR) + "/vexo-render --keep-green " + std::string(VEXO_SOURCE_DIR) +
                          "/examples/" + example + " " + rendered,
                      out),
                  0)
            << out;
        // ImageMagick's form is width x height + left + top: an area from (12, 20) to (212, 120)
        // gives 200x100+12+20.
        const std::string geometry = std::to_string(parts.Width()) + "x" + std::to_string(parts.Height()) + "+" +
                                     std::to_string(parts.left) + "+" + std::to_string(parts.top);
        ASSERT_EQ(RunCapture("convert " + shown + " -crop " + geometry + " +repage " + cut, out), 0) << out;
        // The exit status is not asserted, since compare also returns non-zero for pictures that
        // merely differ; the printed count decides.
        RunCapture("compare -metric AE " + cut + " " + rendered + " null:", out);
        EXPECT_EQ(out, "0") << geometry;
    }
}

TEST_F(ViewDrawingTest, AtZoomTwoThePartsTakeTwiceTheRoom) {
    // Pixels that are not the page's white inside the rectangle.
    const auto ink = [&](const CRect& r) {
        int n = 0;
        const CBitmap& image = view->BackingImage();
        // Clamped to the image, as the rectangle may reach past it; right and bottom are
        // exclusive.
        for (int y = std::max(0, r.top); y < std::min(r.bottom, image.Height()); ++y)
            for (int x = std::max(0, r.left); x < std::min(r.right, image.Width()); ++x)
                if (image.GetPixel(x, y) != kWhite) ++n;
        return n;
    };
    const CRect one = PaintExample("voltage-divider.wzn", CSize(1600, 1200), false);
    // Counted before the next PaintExample, which replaces the view and its image.
    const int inkOne = ink(one);
    const CRect two = PaintExample("voltage-divider.wzn", CSize(1600, 1200), true);
    const int inkTwo = ink(two);
    // The scroll offset cancels out of the width and height, so only the zoom factor shows here;
    // the ink counts look at the pixels themselves.
    EXPECT_EQ(two.Width(), 2 * one.Width());
    EXPECT_EQ(two.Height(), 2 * one.Height());
    EXPECT_GT(inkOne, 0);
    // Lines grow in length and in width.
    EXPECT_GT(inkTwo, 3 * inkOne) << inkOne << " " << inkTwo;
}

}  // namespace
