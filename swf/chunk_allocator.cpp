#include "swf/chunk_allocator.h"

#include <cstdlib>
#include <new>

namespace swf {

// The record area of a slot is aligned for any object, so that records
// holding pointers or 64-bit values need no care from their users.
constexpr size_t kAlign = alignof(std::max_align_t);

struct ChunkAllocator::Slot {
    Chunk* chunk;  // the hidden reference; the record follows at kAlign
};

struct ChunkAllocator::Chunk {
    ChunkAllocator* allocator;
    Chunk* prev;
    Chunk* next;
    void* freeList;  // record areas, linked through their first word
    int32_t used;
    int32_t serial;
};

namespace {

size_t RoundUp(size_t v, size_t to) { return (v + to - 1) / to * to; }

void*& NextFree(void* record) { return *static_cast<void**>(record); }

}  // namespace

void ChunkAllocator::ChunkInit(size_t itemSize, int itemsPerChunk, bool keepEmptyChunks) {
    ChunkReleaseAll();
    itemSize_ = itemSize;
    // Rounded up to a multiple of 4 as the records expect, then to the
    // alignment, plus room for the chunk reference in front.
    size_t record = RoundUp(itemSize < sizeof(void*) ? sizeof(void*) : itemSize, 4);
    record = RoundUp(record, kAlign);
    slotSize_ = record + kAlign;
    itemsPerChunk_ = itemsPerChunk < 1 ? 1 : itemsPerChunk;
    keepEmpty_ = keepEmptyChunks;
    serial_ = 0;
    first_ = last_ = current_ = nullptr;
}

ChunkAllocator::Chunk* ChunkAllocator::NewChunk() {
    if (slotSize_ == 0) return nullptr;
    const size_t header = RoundUp(sizeof(Chunk), kAlign);
    const size_t bytes = header + slotSize_ * static_cast<size_t>(itemsPerChunk_);
    void* block = std::malloc(bytes);
    if (!block) return nullptr;
    auto* chunk = new (block) Chunk{this, last_, nullptr, nullptr, 0, serial_++};
    auto* base = static_cast<unsigned char*>(block) + header;
    // Link the slots into the free list in address order.
    void* next = nullptr;
    for (int i = itemsPerChunk_ - 1; i >= 0; --i) {
        unsigned char* slot = base + slotSize_ * static_cast<size_t>(i);
        new (slot) Slot{chunk};
        void* record = slot + kAlign;
        NextFree(record) = next;
        next = record;
    }
    chunk->freeList = next;
    if (last_) last_->next = chunk; else first_ = chunk;
    last_ = chunk;
    current_ = chunk;
    return chunk;
}

void* ChunkAllocator::ChunkAlloc() {
    if (!current_ || !current_->freeList) {
        current_ = nullptr;
        for (Chunk* c = first_; c; c = c->next) {
            if (c->freeList) {
                current_ = c;
                break;
            }
        }
        if (!current_ && !NewChunk()) return nullptr;
    }
    void* record = current_->freeList;
    current_->freeList = NextFree(record);
    ++current_->used;
    return record;
}

void ChunkAllocator::ChunkFree(void* item) {
    if (!item) return;
    auto* slot = reinterpret_cast<Slot*>(static_cast<unsigned char*>(item) - kAlign);
    Chunk* chunk = slot->chunk;
    if (!chunk || chunk->allocator != this) return;
    NextFree(item) = chunk->freeList;
    chunk->freeList = item;
    --chunk->used;
    if (chunk->used == 0 && !keepEmpty_) {
        ReleaseChunk(chunk);
    } else if (!current_ || chunk->serial < current_->serial) {
        current_ = chunk;
    }
}

void ChunkAllocator::ReleaseChunk(Chunk* chunk) {
    if (chunk->prev) chunk->prev->next = chunk->next; else first_ = chunk->next;
    if (chunk->next) chunk->next->prev = chunk->prev; else last_ = chunk->prev;
    if (current_ == chunk) current_ = first_;
    chunk->~Chunk();
    std::free(chunk);
}

void ChunkAllocator::ChunkReleaseEmpty() {
    Chunk* c = first_;
    while (c) {
        Chunk* next = c->next;
        if (c->used == 0) ReleaseChunk(c);
        c = next;
    }
}

void ChunkAllocator::ChunkReleaseAll() {
    while (first_) ReleaseChunk(first_);
    current_ = nullptr;
}

int ChunkAllocator::ChunkCount() const {
    int n = 0;
    for (Chunk* c = first_; c; c = c->next) ++n;
    return n;
}

int ChunkAllocator::UsedCount() const {
    int n = 0;
    for (Chunk* c = first_; c; c = c->next) n += c->used;
    return n;
}

}  // namespace swf
