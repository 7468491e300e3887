// Helpers of the part drawing tests: a white canvas entered as the drawing
// context, pixel sets and picture comparisons.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "core/context.h"
#include "graphics/bitmap.h"
#include "graphics/dc.h"
#include "graphics/drawing_context.h"
#include "graphics/visual/visual.h"
#include "platform/services.h"

namespace draw_test {

using Pixels = std::set<std::pair<int, int>>;

// A white bitmap that the drawing context draws on while the canvas lives.
class Canvas {
public:
    Canvas(int w, int h) {
        EXPECT_TRUE(image.Create(w, h));
        image.Fill(kWhite);
        dc = std::make_unique<CDC>(&image);
        scope = std::make_unique<CDisplay>(dc.get(), nullptr);
    }
    ~Canvas() { scope.reset(); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    COLORREF At(int x, int y) const { return image.GetPixel(x, y); }
    Pixels NotWhite() const {
        Pixels s;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                if (image.GetPixel(x, y) != kWhite) s.insert({x, y});
        return s;
    }

    CBitmap image;
    std::unique_ptr<CDC> dc;
    std::unique_ptr<CDisplay> scope;
};

// The pixels of a picture's frame as colours.
inline COLORREF FrameColour(const CVisualBitmap& frame, int x, int y) { return PixelToColour(frame.At(x, y)); }

// Whether the canvas shows the frame at (x, y), pixel for pixel (but for
// the pixels of `skip`, canvas coordinates); the first difference goes to
// `where`.
inline bool ShowsFrame(const CBitmap& image, CPoint at, const CVisualBitmap& frame, std::string* where = nullptr,
                       const Pixels* skip = nullptr) {
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if ((!skip || !skip->count({at.x + x, at.y + y})) &&
                image.GetPixel(at.x + x, at.y + y) != FrameColour(frame, x, y)) {
                if (where) *where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
                return false;
            }
    return true;
}

// Every test starts and ends with a fresh part model and an idle drawing
// context.
class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        ResetDrawingContext();
    }
    void TearDown() override {
        ResetDrawingContext();
        ResetCoreContext();
    }
    ScriptedUiService ui;
    ServiceScope services{&ui};
};

}  // namespace draw_test
