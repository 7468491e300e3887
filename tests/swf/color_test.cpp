/*
 * Pins down the integer arithmetic of colour transforms and shape morphing, and the bookkeeping of
 * a pool allocator. Transforms multiply in units of 1/256, then add and clamp, and concatenation
 * must match applying two of them in turn. Morphing interpolates with a 16.16 position, where
 * 65536 is the end shape. The allocator tests follow the chunk count as records are taken and
 * returned, with and without keeping empty chunks.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "swf/chunk_allocator.h"
#include "swf/color.h"
#include "swf/morph.h"

namespace swf {
namespace {

// Takes the multipliers and then the add terms, each as red, green, blue, alpha, and reorders them
// for the struct, which puts alpha first and pairs each multiplier with its add term. The flags
// are derived from the terms, so they are updated after the terms are set.
ColorTransform MakeCx(int16_t rm, int16_t gm, int16_t bm, int16_t am, int16_t ra, int16_t ga, int16_t ba, int16_t aa) {
    ColorTransform cx{0, am, aa, rm, ra, gm, ga, bm, ba};
    CxUpdateFlags(cx);
    return cx;
}

TEST(ColorTransforms, ChannelsClampToTheByteRange) {
    struct Case {
        int value, mul, add, expected;
    } cases[] = {
        {200, 512, 0, 255},   // doubled beyond white
        {10, 256, -20, 0},    // pushed below black
        {100, 128, 10, 60},
        {255, 256, 0, 255},
        {0, 256, 300, 255},
        {255, -256, 0, 0},    // negative multiplier
        {3, 85, 0, 0},        // (3 * 85) >> 8 truncates
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CxChannel(c.value, c.mul, c.add), c.expected) << c.value << " " << c.mul << " " << c.add;
    }
    EXPECT_EQ(CxChannelAdd(250, 10), 255);
    EXPECT_EQ(CxChannelAdd(5, -10), 0);
}

TEST(ColorTransforms, FlagsSayWhichTermsDiffer) {
    EXPECT_EQ(CxIdentity().flags, 0);
    // A multiplier of 256 means unchanged, so an alpha of 255 already counts as a multiply.
    EXPECT_EQ(MakeCx(256, 256, 256, 255, 0, 0, 0, 0).flags, kCxHasMultiply);
    EXPECT_EQ(MakeCx(256, 256, 256, 256, 0, 0, 1, 0).flags, kCxHasAdd);
    EXPECT_EQ(MakeCx(0, 256, 256, 256, 0, 0, 1, 0).flags, kCxHasMultiply | kCxHasAdd);
}

TEST(ColorTransforms, AppliesToWordsLanesAndPalettes) {
    const ColorTransform half = MakeCx(128, 256, 512, 256, 0, 10, 0, -55);
    EXPECT_EQ(CxApplyColor(half, ColorWord(200, 100, 100, 255)), ColorWord(100, 110, 200, 200));
    EXPECT_EQ(CxApplyColor(CxIdentity(), 0x12345678u), 0x12345678u);

    Lanes lanes[2] = {{100, 100, 200, 255}, {0, 0, 0, 0}};
    CxApplyLanes(half, lanes, 2);
    EXPECT_EQ(lanes[0], (Lanes{200, 110, 100, 200}));
    // Alpha 0 - 55 clamps to 0 while green still gains 10: the lanes are transformed one by one
    // and not limited to the new alpha.
    EXPECT_EQ(lanes[1], (Lanes{0, 10, 0, 0}));

    // Only add terms: the add-only rule, multipliers untouched.
    const ColorTransform addOnly = MakeCx(256, 256, 256, 256, 300, -5, 1, 0);
    Lanes one{10, 3, 10, 128};
    CxApplyLanes(addOnly, &one, 1);
    EXPECT_EQ(one, (Lanes{11, 0, 255, 128}));

    // Palette bytes are red first, unlike Lanes. In the second entry blue 3 doubles to 6, and
    // alpha 4 - 55 clamps to 0.
    uint8_t palette[] = {200, 100, 100, 255, 1, 2, 3, 4};
    CxApplyPalette(half, palette, 2);
    const uint8_t expected[] = {100, 110, 200, 200, 0, 12, 6, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(palette[i], expected[i]) << i;
}

TEST(ColorTransforms, ConcatAppliesOwnFirstThenInherited) {
    const ColorTransform inherited = MakeCx(128, 256, 256, 256, 20, 0, 0, 0);
    const ColorTransform own = MakeCx(256, 512, 256, 256, 40, 0, 0, 0);
    const ColorTransform both = CxConcat(inherited, own);
    // The red values stay below 256 after own adds 40, because the combined transform cannot
    // repeat a clamp between the two steps. Red 230 would give 147 in two steps but 155 in one.
    for (uint32_t c : {ColorWord(0, 0, 0, 0), ColorWord(100, 50, 25, 255), ColorWord(10, 120, 200, 17)}) {
        EXPECT_EQ(CxApplyColor(both, c), CxApplyColor(inherited, CxApplyColor(own, c)));
    }
    EXPECT_EQ(both.redMul, 128);
    // The own add term passes through the inherited multiplier: 20 + 20 = 40.
    EXPECT_EQ(both.redAdd, 20 + (128 * 40 >> 8));
    EXPECT_EQ(CxConcat(inherited, CxIdentity()), inherited);
    EXPECT_EQ(CxConcat(CxIdentity(), own), own);
    // Terms that cancel out leave an identity with its flags cleared.
    EXPECT_EQ(CxConcat(MakeCx(512, 256, 256, 256, 0, 0, 0, 0), MakeCx(128, 256, 256, 256, 0, 0, 0, 0)).flags, 0);
}

TEST(Morph, EndpointsHalfwayAndTruncation) {
    struct Case {
        int32_t start, end;
        Fixed t;
        int32_t expected;
    } cases[] = {
        {123, -456, 0, 123},       // t = 0 is the start exactly
        {0, 20000, 65535, 19999},  // one step short of the end
        {0, 9, 32768, 4},
        {10, 0, 32768, 5},         // 10 - 4.5 truncated toward zero
        {-10, 10, 65536, 10},
    };
    for (const auto& c : cases) {
        // The result is the start plus the difference times t / 65536, with that product truncated
        // toward zero.
        EXPECT_EQ(MorphValue(c.start, c.end, c.t), c.expected) << c.start << ".." << c.end << " at " << c.t;
    }
    Rect r;
    MorphRect({0, 100, 0, 100}, {100, 300, -100, 100}, 32768, r);
    EXPECT_EQ(r, (Rect{50, 200, -50, 100}));
    Matrix m;
    MorphMatrix(Matrix{}, {0, 65536, -65536, 0, 1000, 0}, 16384, m);
    EXPECT_EQ(m, (Matrix{49152, 16384, -16384, 49152, 250, 0}));
    Lanes l;
    MorphLanes({0, 10, 255, 255}, {255, 0, 0, 255}, 32768, l);
    // Truncating the change favours the start value, so 0 to 255 gives 127 at halfway but 255 to 0
    // gives 128.
    EXPECT_EQ(l, (Lanes{127, 5, 128, 255}));
}

TEST(Morph, ColourBytesCopyTheEndsAndInterpolateBetween) {
    const uint32_t a = ColorWord(0, 100, 200, 255);
    const uint32_t b = ColorWord(255, 0, 100, 0);
    uint32_t out = 0;
    // Positions at or beyond 65536 give the end colour exactly, and those at or below 0 the start
    // colour.
    MorphColorBytes(a, b, 65536, out);
    EXPECT_EQ(out, b);
    MorphColorBytes(a, b, 70000, out);
    EXPECT_EQ(out, b);
    MorphColorBytes(a, b, 0, out);
    EXPECT_EQ(out, a);
    MorphColorBytes(a, b, -5, out);
    EXPECT_EQ(out, a);
    MorphColorBytes(a, b, 32768, out);
    EXPECT_EQ(out, ColorWord(127, 50, 150, 128));
}

struct Item {
    int64_t value;
    void* pointer;
};

TEST(ChunkAllocator, FreeingTheLastItemKeepsTheChunkUntilReleased) {
    // Four records to a chunk, with empty chunks kept, so the count stays at 1 after the last
    // record is freed.
    ChunkAllocator pool(sizeof(Item), 4, true);
    void* items[4];
    for (auto& p : items) {
        p = pool.ChunkAlloc();
        ASSERT_NE(p, nullptr);
    }
    EXPECT_EQ(pool.ChunkCount(), 1);
    for (void* p : items) pool.ChunkFree(p);
    EXPECT_EQ(pool.ChunkCount(), 1);
    EXPECT_EQ(pool.UsedCount(), 0);
    pool.ChunkReleaseEmpty();
    EXPECT_EQ(pool.ChunkCount(), 0);
    EXPECT_NE(pool.ChunkAlloc(), nullptr);  // a new chunk after the release
}

TEST(ChunkAllocator, RecordsAreAlignedDistinctAndReusedFromOlderChunksFirst) {
    // 12 bytes is not a multiple of the strictest alignment, so records cannot simply be packed
    // end to end. Seven records at three to a chunk need three chunks, with two slots left free in
    // the last.
    ChunkAllocator pool(12, 3, true);
    std::vector<void*> items;
    for (int i = 0; i < 7; ++i) items.push_back(pool.ChunkAlloc());
    EXPECT_EQ(pool.ChunkCount(), 3);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(items[i]) % alignof(std::max_align_t), 0u);
        for (size_t j = 0; j < i; ++j) EXPECT_NE(items[i], items[j]);
        // Only the eight-byte value is written, which fits in a 12-byte record.
        static_cast<Item*>(items[i])->value = static_cast<int64_t>(i);  // every record is writable
    }
    // A slot freed in the first chunk is the next one handed out, before
    // the free slots of the third.
    pool.ChunkFree(items[1]);
    EXPECT_EQ(pool.ChunkAlloc(), items[1]);
}

TEST(ChunkAllocator, ChunksThatEmptyAreReleasedWhenNotKept) {
    ChunkAllocator pool(sizeof(Item), 2, false);
    void* a = pool.ChunkAlloc();
    void* b = pool.ChunkAlloc();
    void* c = pool.ChunkAlloc();
    EXPECT_EQ(pool.ChunkCount(), 2);
    // c is alone in the second chunk, so freeing it releases that chunk at once. The first chunk
    // goes only when both a and b are back.
    pool.ChunkFree(c);
    EXPECT_EQ(pool.ChunkCount(), 1);
    pool.ChunkFree(a);
    pool.ChunkFree(b);
    EXPECT_EQ(pool.ChunkCount(), 0);
    EXPECT_NE(pool.ChunkAlloc(), nullptr);
    pool.ChunkFree(nullptr);  // ignored
}

}  // namespace
}  // namespace swf
