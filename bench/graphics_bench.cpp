// The drawing layer: reading a picture, moving a sprite, drawing lines,
// fills and labels on a view-sized surface.
#include <benchmark/benchmark.h>

#include <cstring>

#include "graphics/dib.h"
#include "graphics/primitives.h"
#include "graphics/sprite.h"
#include "graphics/window.h"

namespace {

// Lays out a BMP file in memory: a zeroed 14-byte file header with only the signature, total size
// and pixel offset filled in, then the DIB that BitmapToDib makes.
std::vector<uint8_t> MakeBmpFile(int w, int h) {
    CBitmap picture;
    picture.Create(w, h);
    // At 640 by 480 the largest sum is 639 * 7 + 479 * 13 = 10700 (0x29CC), so the pattern stays
    // in the low two bytes and the 0xFF on top is untouched.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture.Row(y)[x] = 0xFF000000u | uint32_t(x * 7 + y * 13);
    picture.MarkDirty();
    const CDib dib = BitmapToDib(nullptr, picture, nullptr, nullptr, nullptr, nullptr, false);
    std::vector<uint8_t> file(14, 0);
    file[0] = 'B';
    file[1] = 'M';
    // The pixels start at 14 + 40 = 54, which holds only while the DIB has a 40-byte info header
    // and no colour table.
    const uint32_t offset = 14 + 40, size = uint32_t(14 + dib.size());
    std::memcpy(&file[2], &size, 4);
    std::memcpy(&file[10], &offset, 4);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

void BM_ReadBitmap24(benchmark::State& state) {
    const std::vector<uint8_t> file = MakeBmpFile(640, 480);
    for (auto _ : state) {
        CBitmap out;
        benchmark::DoNotOptimize(ReadBitmapBytes(file, out, nullptr, nullptr));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ReadBitmap24);

class Box : public CSpriteSource {
public:
    CPoint pos{100, 100};
    // Bounds and drawing both derive from pos, so OffsetSprite moves them together; a change to
    // the 64 by 48 size has to be made in both.
    CRect GetSpriteBounds() override { return CRect(pos, CSize(64, 48)); }
    void DrawSprite(uint32_t) override {
        FillRectColour(CRect(pos.x, pos.y, pos.x + 64, pos.y + 48), RGB(200, 30, 30));
        DrawBlackLine(pos.x, pos.y, pos.x + 64, pos.y + 48);
    }
    void OffsetSprite(CSize d) override { pos += d; }
};

void BM_SpriteMove(benchmark::State& state) {
    ResetDrawingContext();
    CImageWindow window(800, 600);
    Box box;
    CDisplay scope(&window);
    CAnimate sprite(&box, 1);
    sprite.DrawMasked();
    int step = 0;
    for (auto _ : state) {
        // Steps 0 to 199 go right by 3 and the next 200 go back: 600 pixels, from x = 100 to 700,
        // with the right edge at 764 of 800. step is already incremented in the y term, so y
        // alternates -1, +1.
        const int dx = (step++ / 200) % 2 ? -3 : 3;
        sprite.MoveBy(CPoint(dx, 1 - 2 * (step % 2)), true);
    }
}
BENCHMARK(BM_SpriteMove);

void BM_Primitives(benchmark::State& state) {
    ResetDrawingContext();
    CImageWindow window(800, 600);
    CDisplay scope(&window);
    const CPoint tri[] = {{100, 100}, {400, 120}, {200, 500}};
    for (auto _ : state) {
        // The ends close in from both sides, so the slope changes with i: the first line runs from
        // y 10 to 590, the last from 29 to 571.
        for (int i = 0; i < 20; ++i) DrawLine(10, 10 + i, 790, 590 - i, RGB(0, 0, 200), PS_SOLID, 1);
        FillPolygon(tri, 3, CBrush::MakeHatch(HS_CROSS, RGB(200, 0, 0)), false);
        DrawRectOutline(CPoint(50, 50), CPoint(700, 500), kBlack, kSolidOutline, 3, kSameColour);
    }
}
BENCHMARK(BM_Primitives);

void BM_Label(benchmark::State& state) {
    ResetDrawingContext();
    CImageWindow window(400, 100);
    CDisplay scope(&window);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            DrawTextString("R1 4.7 kOhm", CRect(10, 10, 200, 30), 12, 12, TA_LEFT, nullptr, 0, kBlack, -1, 1));
    }
}
BENCHMARK(BM_Label);

}  // namespace

BENCHMARK_MAIN();
