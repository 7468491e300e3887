// Fuzz target: a movie file through the tag reader, the timeline (frames,
// sprites, a jump back, labels), the shape reader and the bitmap decoders;
// every shape, morph shape and glyph is built into edges and painted into
// a small buffer, anti-aliased and not.
#include <cstddef>
#include <cstdint>

#include "support/swf/recording_display_list.h"
#include "support/swf/shape_paint.h"
#include "support/swf/shape_walk.h"
#include "swf/timeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace swf;
    gen::RecordingDisplayList list;
    list.logging = false;
    {
        // Level 1: only the level-0 movie reports its frame rate.
        Timeline movie(&list, 1);
        // Two blocks, so that tags also arrive cut in half.
        const size_t half = size / 2;
        movie.AddData(data, half);
        movie.SeekFrame(0, false);
        movie.AddData(data + half, size - half);
        for (int i = 0; i < 24 && movie.Playing(); ++i) {
            movie.StepFrame(1, false);
            list.StepSprites();
        }
        movie.GotoFrame(1);
        movie.Play(true);
        movie.StepFrame(0, true);
        movie.FindLabel("start");
        list.actions.clear();

        const Matrix toPixels = MatrixScale(kFixedOne / 20, kFixedOne / 20);
        const Matrix toQuarters = MatrixScale(kFixedOne / 5, kFixedOne / 5);
        Screen().Reset();
        CBitBuffer buffer;
        buffer.Create(64, 64);
        Rasterizer plain;
        Rasterizer smooth;
        plain.Attach(buffer, Rect{0, 64, 0, 64}, false);
        smooth.Attach(buffer, Rect{0, 64, 0, 64}, true);
        EdgePools pools;
        auto paint = [&](Character* c) {
            gen::PaintCharacter(movie, *c, plain, pools, toPixels, 32768);
            gen::PaintCharacter(movie, *c, smooth, pools, toQuarters, 32768);
        };
        movie.ForEachCharacter([&](Character* c) {
            switch (c->type) {
                case kCharShape:
                case kCharMorphShape:
                    gen::WalkShape(movie, *c, toPixels, 32768, 20000);
                    paint(c);
                    break;
                case kCharFont:
                    gen::WalkGlyphs(movie, *c, 64);
                    paint(c);
                    break;
                case kCharBitmap:
                    if (PlayerBitmap* b = movie.GetBitmap(c)) {
                        b->FetchPixel(b->width, -1);
                        b->SampleBilinear(b->width << 15, b->height << 15);
                    }
                    break;
                default:
                    break;
            }
        });
    }
    return 0;
}
