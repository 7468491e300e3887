// Chunk allocator: fixed-size records taken from blocks of many slots, for
// the display list's and rasteriser's small records, so that per-frame work
// does not go to the general heap. Every slot carries a hidden reference to
// its chunk; freed slots are reused from the front of their chunk's list,
// and older chunks are refilled first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace swf {

class ChunkAllocator {
public:
    ChunkAllocator() = default;
    ChunkAllocator(size_t itemSize, int itemsPerChunk, bool keepEmptyChunks) {
        ChunkInit(itemSize, itemsPerChunk, keepEmptyChunks);
    }
    ~ChunkAllocator() { ChunkReleaseAll(); }
    ChunkAllocator(const ChunkAllocator&) = delete;
    ChunkAllocator& operator=(const ChunkAllocator&) = delete;

    // Sets the record size and chunk size; releases any chunks held before.
    void ChunkInit(size_t itemSize, int itemsPerChunk, bool keepEmptyChunks);
    // An uninitialised record, or null when no memory could be had.
    void* ChunkAlloc();
    // Returns a record taken from this allocator; null is ignored.
    void ChunkFree(void* item);
    void ChunkReleaseEmpty();
    void ChunkReleaseAll();

    // Introspection for checks and tests.
    int ChunkCount() const;
    int UsedCount() const;
    size_t SlotSize() const { return slotSize_; }

private:
    struct Chunk;
    struct Slot;
    Chunk* NewChunk();
    void ReleaseChunk(Chunk* chunk);

    size_t itemSize_ = 0;
    size_t slotSize_ = 0;
    int itemsPerChunk_ = 0;
    bool keepEmpty_ = true;
    int32_t serial_ = 0;
    Chunk* first_ = nullptr;
    Chunk* last_ = nullptr;
    Chunk* current_ = nullptr;
};

}  // namespace swf
