// The scan-line rasteriser: paints one rectangle of the off-screen bit
// buffer at a time. Objects hand it their edge and fill lists in painting
// order; it walks the rectangle row by row, keeps the edges crossing the
// row sorted by x, works out at each edge which fills start or stop, and
// paints the spans between edges with the visible fills, composed from the
// top down until an opaque fill hides the rest. Anti-aliased paints work in
// quarter pixels and build every pixel from 4 by 4 samples.
#pragma once

#include <cstdint>
#include <vector>

#include "swf/bit_buffer.h"
#include "swf/chunk_allocator.h"
#include "swf/edges.h"
#include "swf/fill_color.h"
#include "swf/pixel_writers.h"

namespace swf {

class Rasterizer {
public:
    Rasterizer();
    ~Rasterizer();
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    // Paints into the buffer's bitmap within the clip rectangle (pixels,
    // right and bottom exclusive), limited to the bitmap. False when the
    // buffer has no bits.
    bool Attach(CBitBuffer& buffer, const Rect& clip, bool antialias);
    // The same for a bitmap of any pixel format (0 to 8).
    bool Attach(NativeBitmap& bitmap, const ColorTable* colours, const Rect& clip, bool antialias,
                bool bottomUp = false, int xOffset = 0);
    void Detach();
    bool Attached() const { return dest_.bits != nullptr; }

    void BeginPaint();
    // Adds an object's edges and stamps its fills with the next layer and
    // the clip (a clip layer's fill list, TopLevelClip(), or none). Returns
    // the new layer counter.
    uint32_t AddEdges(Edge* edges, FillColor* fills, FillColor* clip);
    void Paint();

    // Settings.
    bool composeOverDestination = false;  // no background: spans start from the buffer's pixels
    bool smoothBitmaps = true;
    int ditherMode = kDitherOrdered;      // 8-bit writer mode
    bool solidDither = true;

    bool AntiAlias() const { return antialias_; }
    Destination& Dest() { return dest_; }
    const Destination& Dest() const { return dest_; }
    ChunkAllocator& Ramps() { return ramps_; }
    ChunkAllocator& CxTables() { return cxTables_; }
    // Base lanes of a span: the destination's pixels or white.
    void Base(int x0, int x1, LanePair* lanes) const;
    // Composes a stack of visible fills (topmost first) over pixels x0 to x1
    // of the current row and writes them.
    void PaintStack(FillColor* const* stack, int count, int x0, int x1);

private:
    struct ActiveEdge;
    struct AARun;

    bool SetupActive(ActiveEdge& a, const Edge& e, int y);
    void StepTo(ActiveEdge& a, int row);
    void AddActiveEdges(int y);
    void LinkAfter(ActiveEdge* at, ActiveEdge* a);  // at null: at the front
    void SortActive();
    void ScanRow(int y);
    void Toggle(FillColor* f, int x);
    void Wind(FillColor* f, int direction, int x);
    void Insert(FillColor* f, int x);
    void Remove(FillColor* f, int x);
    void PaintIfExposed(size_t position, int x);
    void PaintRun(int x);
    int CollectVisible(FillColor** stack, int limit) const;
    void RecordRuns(int x0, int x1);
    AARun* NewRun(int xs, int xe);
    AARun* SplitRun(AARun* run, int x);
    void ResolveRuns(int pixelRow);
    void FreeRuns();
    void FreeActive();

    Destination dest_;
    bool antialias_ = false;
    uint32_t layer_ = 0;
    // Clip in device units (xmax, ymax exclusive) and in pixels.
    int clipX0_ = 0, clipX1_ = 0, clipY0_ = 0, clipY1_ = 0;
    Rect pixelClip_;

    std::vector<FillColor*> activeFills_;  // highest order first
    int runEnd_ = 0;

    ActiveEdge* active_ = nullptr;
    ActiveEdge* lastInserted_ = nullptr;
    std::vector<Edge*> buckets_;
    int rowCount_ = 0;
    int row_ = 0;

    AARun* runs_ = nullptr;
    AARun* currentRun_ = nullptr;
    bool runsFailed_ = false;

    ChunkAllocator activeAllocator_;
    ChunkAllocator runAllocator_;
    ChunkAllocator ramps_;
    ChunkAllocator cxTables_;
};

}  // namespace swf
