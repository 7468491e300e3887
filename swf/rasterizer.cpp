/*
 * Turns bucketed edges into painted spans, one device row at a time. The calls have a fixed order:
 * Attach sets target and clip, BeginPaint sizes the row buckets, AddEdges files edges under their
 * starting row, and Paint consumes them. For each row, edges move from their bucket into the
 * x-sorted active list, and ScanRow walks it, switching fills in activeFills_ and painting up to
 * each visible change. Plain paints go straight to PaintStack; anti-aliased ones record four
 * sub-rows, which ResolveRuns averages into one pixel row. Edges and fills stay the caller's and
 * must live until Paint returns.
 */
#include "swf/rasterizer.h"

#include <algorithm>
#include <climits>
#include <new>

namespace swf {

// Working copy of an edge that crosses the current row, so stepping never alters the caller's
// Edge. Straight edges step only fx by dx; curves also use fy, dy and the second differences.
struct Rasterizer::ActiveEdge {
    ActiveEdge* next = nullptr;
    ActiveEdge* prev = nullptr;
    int32_t x = 0;       // current column (device units)
    int32_t bottom = 0;  // the row it ends at (exclusive)
    FillColor* fill1 = nullptr;
    FillColor* fill2 = nullptr;
    uint8_t kind = 0;
    int8_t direction = 1;
    bool straight = true;
    // Stepping state: x and y in 16.16, differences in 8.24 (curves).
    int64_t fx = 0, fy = 0, dx = 0, dy = 0, ddx = 0, ddy = 0;
    int steps = 0;
};

// One horizontal piece of a pixel row in an anti-aliased paint, with the
// fill stacks of the sub-rows recorded over it.
struct Rasterizer::AARun {
    // A deeper stack keeps its top eleven fills, and the last slot goes to the deepest one
    // CollectVisible reaches.
    static constexpr int kStack = 12;
    int xs = 0, xe = 0;  // quarter pixels
    AARun* next = nullptr;
    // Counts only the sub-rows that showed a fill here, so it gives coverage out of 4 and not a
    // sub-row's position: fills on the first and third sub-rows leave it at 2.
    int subRows = 0;
    bool allEqual = true;
    // Set when the colour may differ from pixel to pixel; otherwise ResolveRuns works out one
    // colour for the whole run.
    bool anyNonSolid = false;
    bool needsCompose = false;
    uint8_t count[4] = {};
    FillColor* stack[4][kStack] = {};
};

namespace {

// Lane sums of up to 16 samples.
struct LaneSum {
    int b = 0, g = 0, r = 0, a = 0;
    void Add(const LanePair& p, int weight) {
        b += static_cast<int>(LaneBlue(p)) * weight;
        g += static_cast<int>(LaneGreen(p)) * weight;
        r += static_cast<int>(LaneRed(p)) * weight;
        a += static_cast<int>(LaneAlpha(p)) * weight;
    }
    void Add(const LaneSum& s, int weight) {
        b += s.b * weight;
        g += s.g * weight;
        r += s.r * weight;
        a += s.a * weight;
    }
    // Averages by shifting: 4 for the 16 samples of a pixel, 2 for the 4 sub-rows of a whole-pixel
    // stretch. Sixteen samples of 255 add up to 4080, and 4080 >> 4 is 255 again.
    LanePair Shifted(int shift) const {
        auto lane = [shift](int v) { return static_cast<uint32_t>(std::min(v >> shift, 255)); };
        return MakeLanePair(lane(b), lane(g), lane(r), lane(a));
    }
};

// A clip is open where the row is inside at least one of its clip fills whose own clip is open
// too, hence the recursion. No clip, or the top-level one, is open everywhere. Nesting past depth
// 32 counts as closed, which also ends a chain that loops back on itself.
bool ClipOpen(const FillColor* clip, int depth) {
    if (!clip || clip == TopLevelClip()) return true;
    if (depth > 32) return false;
    for (const FillColor* k = clip; k; k = k->next) {
        if (k->type == kFillTypeClip && k->inside != 0 && ClipOpen(k->clip, depth + 1)) return true;
    }
    return false;
}

bool IsVisible(const FillColor* f) { return f->type != kFillTypeClip && ClipOpen(f->clip, 0); }

// A fill that hides every change below it.
bool Hides(const FillColor* f) {
    // A clipped fill never qualifies, even an opaque one: its clip may close further along the row
    // and let the fills below show.
    return !f->transparent && f->type != kFillTypeClip && (!f->clip || f->clip == TopLevelClip());
}

}  // namespace

Rasterizer::Rasterizer() {
    activeAllocator_.ChunkInit(sizeof(ActiveEdge), 64, true);
    runAllocator_.ChunkInit(sizeof(AARun), 128, true);
    ramps_.ChunkInit(sizeof(GradientRamp), 16, true);
    cxTables_.ChunkInit(sizeof(CxTable), 8, true);
    // The fixed tables are built once, before the first paint.
    SquaresTable();
    BilinearTable();
}

Rasterizer::~Rasterizer() {
    FreeActive();
    FreeRuns();
}

bool Rasterizer::Attach(CBitBuffer& buffer, const Rect& clip, bool antialias) {
    NativeBitmap* bitmap = buffer.Bitmap();
    if (!bitmap || !bitmap->HasBits()) {
        Detach();
        return false;
    }
    return Attach(*bitmap, buffer.Colours(), clip, antialias, buffer.RowsBottomUp(), buffer.XOffset());
}

bool Rasterizer::Attach(NativeBitmap& bitmap, const ColorTable* colours, const Rect& clip, bool antialias,
                        bool bottomUp, int xOffset) {
    Detach();
    if (!bitmap.HasBits()) return false;
    dest_.bits = bitmap.Row(0);
    dest_.rowBytes = bitmap.RowBytes();
    dest_.format = bitmap.Format();
    dest_.width = bitmap.Width();
    dest_.height = bitmap.Height();
    dest_.bottomUp = bottomUp;
    dest_.xOffset = std::clamp(xOffset, 0, dest_.width);
    dest_.colours = colours;
    antialias_ = antialias;
    Rect limit{0, dest_.width - dest_.xOffset, 0, dest_.height};
    pixelClip_ = RectIsEmpty(clip) ? Rect{} : RectIntersect(clip, limit);
    // An empty clip is still a successful attach: all four limits become 0, so Paint finds no rows
    // to walk.
    if (RectIsEmpty(pixelClip_) || pixelClip_.xmin >= pixelClip_.xmax || pixelClip_.ymin >= pixelClip_.ymax) {
        pixelClip_ = Rect{0, 0, 0, 0};
    }
    // Scanning works in device units, which are quarter pixels when anti-aliasing: pixel columns 5
    // to 8 become 20 to 32. Scaling whole pixels also keeps clipY0_ a multiple of 4, so sub-rows
    // group correctly in Paint.
    const int scale = antialias ? 4 : 1;
    clipX0_ = pixelClip_.xmin * scale;
    clipX1_ = pixelClip_.xmax * scale;
    clipY0_ = pixelClip_.ymin * scale;
    clipY1_ = pixelClip_.ymax * scale;
    return true;
}

void Rasterizer::Detach() {
    FreeActive();
    FreeRuns();
    dest_.FreeErrorRows();
    dest_ = Destination{};
    rowCount_ = 0;
}

void Rasterizer::BeginPaint() {
    FreeActive();
    FreeRuns();
    activeFills_.clear();
    layer_ = 0;
    rowCount_ = 0;
    if (!Attached()) return;
    // One bucket more than the clip has rows, because AddEdges also accepts an edge that starts
    // exactly at clipY1_: with rows 0 to 10 its index is 10, which needs 11 buckets.
    const int rows = clipY1_ - clipY0_ + 1;
    try {
        if (buckets_.size() < static_cast<size_t>(rows)) buckets_.resize(static_cast<size_t>(rows));
        rowCount_ = rows;
    } catch (const std::bad_alloc&) {
        // Without buckets the paint goes on but draws nothing: rowCount_ at 0 makes AddEdges stamp
        // the fills and skip the edges, and Paint skip its rows.
        std::vector<Edge*>().swap(buckets_);
        rowCount_ = 0;
    }
    std::fill(buckets_.begin(), buckets_.end(), nullptr);
}

uint32_t Rasterizer::AddEdges(Edge* edges, FillColor* fills, FillColor* clip) {
    // The layer takes the upper half of order and the fill's own number the lower 16 bits, so
    // later objects lie above earlier ones: fill 3 of the second object gets 0x20003. Masking off
    // the old upper half lets the same fills be stamped again in a later paint.
    layer_ += 0x10000;
    for (FillColor* f = fills; f; f = f->next) {
        f->order = layer_ | (f->order & 0xFFFF);
        f->clip = clip;
        f->inside = 0;
        if (f->rasterizer != this) {
            // The cache goes while f->rasterizer still names the rasteriser it was built for;
            // BuildCache then builds for this one.
            FreeCache(*f);
            f->rasterizer = this;
        }
        BuildCache(*f);
    }
    if (rowCount_ <= 0) return layer_;
    for (Edge* e = edges; e; e = e->next) {
        // Edges that end above the clip are dropped. One that starts above it and reaches in goes
        // to bucket 0, and SetupActive moves it forward to the first clip row.
        if (e->y1 <= clipY1_ && e->y2 > clipY0_) {
            const int index = std::max(e->y1 - clipY0_, 0);
            if (index >= rowCount_) continue;
            e->nextInBucket = buckets_[index];
            buckets_[index] = e;
        }
    }
    return layer_;
}

// ---- active edges

bool Rasterizer::SetupActive(ActiveEdge& a, const Edge& e, int y) {
    if (!e.fill1 && !e.fill2) return false;
    a.bottom = e.y2;
    a.fill1 = e.fill1;
    a.fill2 = e.fill2;
    a.kind = e.kind;
    a.direction = e.direction;
    a.straight = e.straight != 0;
    const int64_t height = static_cast<int64_t>(e.y2) - e.y1;
    if (height <= 0) return false;
    if (a.straight) {
        // 64-bit slope: an edge may span the whole 16-bit range.
        a.dx = (static_cast<int64_t>(e.x2 - e.x1) << 16) / height;
        a.fx = static_cast<int64_t>(e.x1) << 16;
        if (y > e.y1) a.fx += (y - e.y1) * a.dx;
        a.x = static_cast<int32_t>((a.fx + 0x8000) >> 16);
        return true;
    }
    // A curve is walked in two steps per row of height by forward differences, without evaluating
    // the polynomial each time. For a height of 4, n is 8, h is 1/8 (0x200000 in 8.24) and t2 is
    // 1/64 (0x40000).
    const int64_t n = 2 * height;
    const int64_t h = 0x1000000 / n;
    const int64_t t2 = (h * h) >> 24;
    a.dx = h * 2 * (e.cx - e.x1);
    a.ddx = 2 * (static_cast<int64_t>(e.x1) + e.x2 - 2 * e.cx) * t2;
    a.dy = h * 2 * (e.cy - e.y1);
    a.ddy = 2 * (static_cast<int64_t>(e.y1) + e.y2 - 2 * e.cy) * t2;
    a.fx = static_cast<int64_t>(e.x1) << 16;
    a.fy = static_cast<int64_t>(e.y1) << 16;
    a.steps = static_cast<int>(n);
    a.x = e.x1;
    if (y > e.y1) StepTo(a, y);
    return true;
}

// Moves an edge to the given row. A straight edge advances by exactly one row whatever the
// argument, so it must be called once per row; a curve takes as many steps as it needs to reach
// the row, possibly none.
void Rasterizer::StepTo(ActiveEdge& a, int row) {
    if (a.straight) {
        a.fx += a.dx;
        a.x = static_cast<int32_t>((a.fx + 0x8000) >> 16);
        return;
    }
    const int64_t target = static_cast<int64_t>(row) << 16;
    int64_t px = a.fx, py = a.fy;
    bool stepped = false;
    while (a.fy < target && a.steps > 0) {
        px = a.fx;
        py = a.fy;
        a.fy += a.dy >> 8;
        a.dy += a.ddy;
        a.fx += a.dx >> 8;
        a.dx += a.ddx;
        --a.steps;
        stepped = true;
    }
    int64_t x = a.fx;
    // The last step usually overshoots the row, so x is interpolated between the last two points.
    // With the row at 5.0 and points (10.0, 4.5) and (11.0, 5.5), x becomes 11 + (5 - 5.5) * 1 / 1
    // = 10.5. Quarter-pixel rows take the stepped point as it is.
    if (!antialias_ && stepped && a.fy != py) x = a.fx + (target - a.fy) * (a.fx - px) / (a.fy - py);
    a.x = static_cast<int32_t>(std::clamp<int64_t>((x + 0x8000) >> 16, INT32_MIN / 2, INT32_MAX / 2));
}

// Empties the row's bucket into the active list. The edges already there were stepped to this row
// by the last ScanRow and may be out of order, so the place found here is only a good guess;
// SortActive must run before the row is scanned.
void Rasterizer::AddActiveEdges(int y) {
    const int index = y - clipY0_;
    if (index < 0 || index >= rowCount_) return;
    Edge* e = buckets_[index];
    buckets_[index] = nullptr;
    for (; e; e = e->nextInBucket) {
        void* slot = activeAllocator_.ChunkAlloc();
        if (!slot) break;
        auto* a = new (slot) ActiveEdge;
        if (!SetupActive(*a, *e, y)) {
            activeAllocator_.ChunkFree(a);
            continue;
        }
        // Insert by x, searching from the edge inserted last.
        ActiveEdge* at = lastInserted_ ? lastInserted_ : active_;
        if (!at) {
            active_ = a;
        } else if (at->x < a->x) {
            while (at->next && at->next->x < a->x) at = at->next;
            LinkAfter(at, a);
        } else {
            while (at && at->x > a->x) at = at->prev;
            LinkAfter(at, a);
        }
        lastInserted_ = a;
    }
}

void Rasterizer::LinkAfter(ActiveEdge* at, ActiveEdge* a) {
    if (!at) {
        a->prev = nullptr;
        a->next = active_;
        if (active_) active_->prev = a;
        active_ = a;
        return;
    }
    a->prev = at;
    a->next = at->next;
    if (at->next) at->next->prev = a;
    at->next = a;
}

void Rasterizer::SortActive() {
    // Insertion sort keeps equal columns in their order.
    if (!active_) return;
    ActiveEdge* a = active_->next;
    while (a) {
        // Saved first, because LinkAfter rewrites a->next when the edge moves. The edge always has
        // a predecessor here, as the walk starts at the second one.
        ActiveEdge* next = a->next;
        if (a->prev->x > a->x) {
            // Unlink and move back.
            a->prev->next = a->next;
            if (a->next) a->next->prev = a->prev;
            ActiveEdge* at = a->prev;
            while (at && at->x > a->x) at = at->prev;
            LinkAfter(at, a);
        }
        a = next;
    }
}

void Rasterizer::FreeActive() {
    while (active_) {
        ActiveEdge* a = active_;
        active_ = a->next;
        activeAllocator_.ChunkFree(a);
    }
    lastInserted_ = nullptr;
}

// ---- scanning

void Rasterizer::ScanRow(int y) {
    row_ = y;
    if (antialias_) {
        // Each pixel row starts as one run across the whole clip, which RecordRuns cuts up as
        // spans arrive. Every sub-row then walks the list again from the left.
        if (!runs_ && !runsFailed_) {
            runs_ = NewRun(clipX0_, clipX1_);
            if (!runs_) runsFailed_ = true;
        }
        currentRun_ = runs_;
    } else {
        dest_.SelectRow(y);
    }
    for (FillColor* f : activeFills_) f->inside = 0;
    activeFills_.clear();
    runEnd_ = clipX0_;
    for (ActiveEdge* a = active_; a;) {
        ActiveEdge* next = a->next;
        const int x = a->x;
        if (x >= clipX1_) {
            // Past the clip nothing more shows: the row is finished with
            // the fills it has, and later crossings only step their edges.
            if (runEnd_ < clipX1_) PaintRun(clipX1_);
        } else {
            // Crossings left of the clip are switched too, so that a fill which starts out there
            // is already active at the first clipped column; PaintRun trims away the invisible
            // part.
            switch (a->kind) {
                case kEdgeToggleBoth:
                    Toggle(a->fill1, x);
                    Toggle(a->fill2, x);
                    break;
                case kEdgeToggleFirst: Toggle(a->fill1, x); break;
                default: Wind(a->fill1, a->direction, x); break;
            }
        }
        if (y + 1 < a->bottom) {
            StepTo(*a, y + 1);
        } else {
            if (a->prev) a->prev->next = a->next;
            if (a->next) a->next->prev = a->prev;
            if (active_ == a) active_ = a->next;
            // The next AddActiveEdges starts its search from this pointer, so it must not outlive
            // the edge.
            if (lastInserted_ == a) lastInserted_ = nullptr;
            activeAllocator_.ChunkFree(a);
        }
        a = next;
    }
    // Fills can still be open here, because crossings past the clip no longer switch them. Left
    // set, inside would turn the next row's first crossing into an exit.
    for (FillColor* f : activeFills_) f->inside = 0;
    activeFills_.clear();
}

void Rasterizer::Toggle(FillColor* f, int x) {
    if (!f) return;
    if (f->inside) {
        // Painting comes before inside changes, here and in Wind: the run up to x belongs to the
        // old state, and ClipOpen reads inside when the fill is a clip.
        Remove(f, x);
        f->inside = 0;
    } else {
        Insert(f, x);
        f->inside = 1;
    }
}

// Nonzero winding: only the crossings that leave or return to 0 change the picture. Two nested
// contours of direction 1 take inside through 1, 2, 1, 0, inserting at the first crossing and
// removing at the last.
void Rasterizer::Wind(FillColor* f, int direction, int x) {
    if (!f) return;
    if (f->inside == 0) {
        Insert(f, x);
    } else if (f->inside == -direction) {
        Remove(f, x);
    }
    f->inside += direction;
}

// The active fills stay sorted by order, highest first, and a scan line of
// a crowded scene crosses hundreds of them: both ends search by bisection.
void Rasterizer::Insert(FillColor* f, int x) {
    const auto at = std::partition_point(activeFills_.begin(), activeFills_.end(),
                                         [f](const FillColor* a) { return a->order >= f->order; });
    const size_t position = static_cast<size_t>(at - activeFills_.begin());
    // The run up to x is painted before the list changes, since it shows the fills without f. A
    // new fill goes below those of equal order.
    PaintIfExposed(position, x);
    activeFills_.insert(activeFills_.begin() + static_cast<std::ptrdiff_t>(position), f);
}

void Rasterizer::Remove(FillColor* f, int x) {
    // Fills of equal order sit together; f is among them.
    auto it = std::partition_point(activeFills_.begin(), activeFills_.end(),
                                   [f](const FillColor* a) { return a->order > f->order; });
    while (it != activeFills_.end() && *it != f && (*it)->order == f->order) ++it;
    if (it == activeFills_.end() || *it != f) return;
    const size_t position = static_cast<size_t>(it - activeFills_.begin());
    PaintIfExposed(position, x);
    activeFills_.erase(activeFills_.begin() + static_cast<std::ptrdiff_t>(position));
}

void Rasterizer::PaintIfExposed(size_t position, int x) {
    for (size_t i = 0; i < position; ++i) {
        if (Hides(activeFills_[i])) return;  // the change cannot show: the run goes on
    }
    PaintRun(x);
}

// Gathers visible fills from the top down to the first opaque one. When the stack is full, the
// last slot is overwritten with each deeper fill, so the closing opaque fill survives: with a
// limit of 12 and 15 visible fills, slots 0 to 10 hold the top eleven and slot 11 the fifteenth.
int Rasterizer::CollectVisible(FillColor** stack, int limit) const {
    int n = 0;
    for (FillColor* f : activeFills_) {
        if (!IsVisible(f)) continue;
        if (n < limit) {
            stack[n++] = f;
        } else {
            stack[limit - 1] = f;
        }
        if (!f->transparent) break;
    }
    return n;
}

void Rasterizer::PaintRun(int x) {
    // runEnd_ may lie left of the clip after crossings out there, so both ends are trimmed. It
    // advances even when nothing is painted.
    const int x0 = std::max(runEnd_, clipX0_);
    const int x1 = std::min(x, clipX1_);
    runEnd_ = x;
    if (x0 >= x1) return;
    if (antialias_) {
        RecordRuns(x0, x1);
        return;
    }
    FillColor* stack[255];
    const int n = CollectVisible(stack, 255);
    PaintStack(stack, n, x0, x1);
}

void Rasterizer::Base(int x0, int x1, LanePair* lanes) const {
    if (composeOverDestination) {
        ReadSpan(dest_, x0, x1, lanes);
    } else {
        std::fill(lanes, lanes + (x1 - x0), MakeLanePair(255, 255, 255, 255));
    }
}

void Rasterizer::PaintStack(FillColor* const* stack, int count, int x0, int x1) {
    if (count <= 0 || x0 >= x1 || !dest_.row) return;
    FillColor* top = stack[0];
    if (!top->transparent) {
        top->direct(*top, *this, x0, x1);
        return;
    }
    LanePair lanes[kChunkPixels];
    for (int cx = x0; cx < x1; cx += kChunkPixels) {
        const int ce = std::min(x1, cx + kChunkPixels);
        FillColor* bottom = stack[count - 1];
        int i;
        // Only the bottom fill can be opaque here. If it isn't, the base shows through and must be
        // loaded first, and the bottom fill is then composed like the others; an opaque one
        // provides the starting lanes itself.
        if (bottom->transparent) {
            Base(cx, ce, lanes);
            i = count - 1;
        } else if (bottom->type != kFillTypeSolid) {
            bottom->compose(*bottom, *this, cx, ce, lanes);
            i = count - 2;
        } else {
            // Consecutive solids merge into one colour.
            LanePair colour = bottom->solid;
            i = count - 2;
            while (i >= 0 && stack[i]->type == kFillTypeSolid) colour = BlendPixel(stack[i--]->solid, colour);
            std::fill(lanes, lanes + (ce - cx), colour);
        }
        for (; i >= 0; --i) stack[i]->compose(*stack[i], *this, cx, ce, lanes);
        WriteSpan(dest_, cx, ce, lanes);
    }
}

// ---- anti-aliasing

Rasterizer::AARun* Rasterizer::NewRun(int xs, int xe) {
    void* slot = runAllocator_.ChunkAlloc();
    if (!slot) return nullptr;
    auto* r = new (slot) AARun;
    r->xs = xs;
    r->xe = xe;
    return r;
}

Rasterizer::AARun* Rasterizer::SplitRun(AARun* run, int x) {
    void* slot = runAllocator_.ChunkAlloc();
    if (!slot) return nullptr;
    // The copy takes over the next link and the sub-rows recorded so far, so both halves keep
    // their history and the list still covers the clip without gaps.
    auto* piece = new (slot) AARun(*run);
    piece->xs = x;
    run->xe = x;
    run->next = piece;
    return piece;
}

// Adds the current fill stack to the runs between x0 and x1, cutting runs at both ends so that
// each has one stack per sub-row. A span from 6 to 18 in a fresh run from 0 to 40 leaves runs 0-6,
// 6-18 and 18-40, and only the middle one is marked. A failed allocation stops recording until
// Paint clears the flag after the pixel row.
void Rasterizer::RecordRuns(int x0, int x1) {
    if (runsFailed_ || !runs_) return;
    FillColor* stack[AARun::kStack];
    const int n = CollectVisible(stack, AARun::kStack);
    if (n == 0) return;
    AARun* r = currentRun_ && currentRun_->xs <= x0 ? currentRun_ : runs_;
    while (r && r->xe <= x0) r = r->next;
    if (!r) return;
    if (r->xs < x0) {
        r = SplitRun(r, x0);
        if (!r) {
            runsFailed_ = true;
            return;
        }
    }
    while (r && r->xs < x1) {
        if (r->xe > x1 && !SplitRun(r, x1)) {
            runsFailed_ = true;
            return;
        }
        const int k = r->subRows;
        if (k < 4) {
            r->count[k] = static_cast<uint8_t>(n);
            // Stacks are compared by pointer with the first recorded one; equal stacks let
            // ResolveRuns compose once and multiply.
            bool equal = k == 0 || (r->count[0] == n);
            for (int i = 0; i < n; ++i) {
                r->stack[k][i] = stack[i];
                if (stack[i]->type != kFillTypeSolid) r->anyNonSolid = true;
                if (k > 0 && r->stack[0][i] != stack[i]) equal = false;
            }
            if (n > 1 || stack[n - 1]->transparent) r->needsCompose = true;
            if (!equal) r->allEqual = false;
            r->subRows = k + 1;
        }
        currentRun_ = r;
        r = r->next;
    }
}

void Rasterizer::FreeRuns() {
    while (runs_) {
        AARun* r = runs_;
        runs_ = r->next;
        runAllocator_.ChunkFree(r);
    }
    currentRun_ = nullptr;
}

void Rasterizer::ResolveRuns(int pixelRow) {
    dest_.SelectRow(pixelRow);
    if (!dest_.row) {
        FreeRuns();
        return;
    }
    // The colour of one sub-row stack at a pixel, composed bottom to top.
    auto stackColour = [pixelRow](const AARun& r, int k, int px) {
        // Starts from empty lanes instead of the background, so the alpha that results tells how
        // much of the base must still show.
        LanePair c{};
        for (int i = r.count[k] - 1; i >= 0; --i) {
            FillColor* f = r.stack[k][i];
            const LanePair fc = f->type == kFillTypeSolid ? f->solid : FillPixelColor(*f, px, pixelRow);
            c = BlendPixel(fc, c);
        }
        return c;
    };
    auto runColour = [&](const AARun& r, int px) {
        LaneSum s;
        if (r.allEqual) {
            s.Add(stackColour(r, 0, px), r.subRows);
        } else {
            for (int k = 0; k < r.subRows; ++k) s.Add(stackColour(r, k, px), 1);
        }
        return s;
    };
    int accPixel = INT_MIN;
    LaneSum acc;
    // Writes the gathered pixel, with the base showing through where samples are missing. An
    // opaque run over half the pixel's width on 3 sub-rows gives alpha 3 * 255 * 2 = 1530, and
    // 1530 >> 4 is 95.
    auto flush = [&]() {
        if (accPixel == INT_MIN) return;
        LanePair p = acc.Shifted(4);
        if (LaneAlpha(p) < 255) {
            LanePair base;
            Base(accPixel, accPixel + 1, &base);
            p = BlendPixel(p, base);
        }
        if (accPixel >= pixelClip_.xmin && accPixel < pixelClip_.xmax) WriteSpan(dest_, accPixel, accPixel + 1, &p);
        accPixel = INT_MIN;
        acc = LaneSum{};
    };
    auto accumulate = [&](int px, const LaneSum& s, int weight) {
        if (px != accPixel) {
            flush();
            accPixel = px;
        }
        acc.Add(s, weight);
    };
    for (AARun* r = runs_; r; r = r->next) {
        if (r->subRows == 0) continue;
        // Splits a run into a left partial pixel, whole pixels and a right partial pixel, the
        // partial ones weighted by their quarter columns. A run from 6 to 9 adds weight 2 to pixel
        // 1 and weight 1 to pixel 2, with no whole pixel between.
        const int p0 = r->xs >> 2, p1 = r->xe >> 2;
        const int left = r->xs & 3, right = r->xe & 3;
        if (p0 == p1) {
            accumulate(p0, runColour(*r, p0), right - left);
            continue;
        }
        int first = p0;
        if (left) {
            accumulate(p0, runColour(*r, p0), 4 - left);
            first = p0 + 1;
        }
        if (first < p1) {
            // The gathered pixel lies to the left, and writing it now keeps the row's writes in
            // order from left to right.
            flush();
            // Every sample has the same stack, so the stretch is painted just as without
            // anti-aliasing.
            if (r->subRows == 4 && r->allEqual) {
                PaintStack(r->stack[0], r->count[0], first, p1);
            } else {
                LanePair lanes[kChunkPixels];
                LanePair base[kChunkPixels];
                const LaneSum flat = r->anyNonSolid ? LaneSum{} : runColour(*r, first);
                for (int cx = first; cx < p1; cx += kChunkPixels) {
                    const int ce = std::min(p1, cx + kChunkPixels);
                    bool partial = false;
                    for (int px = cx; px < ce; ++px) {
                        // Whole pixels are uniform across their width, so the sub-row sum is
                        // divided by 4 only: two opaque sub-rows give 510 >> 2 = 127, and the base
                        // supplies the rest.
                        const LanePair p = (r->anyNonSolid ? runColour(*r, px) : flat).Shifted(2);
                        lanes[px - cx] = p;
                        if (LaneAlpha(p) < 255) partial = true;
                    }
                    if (partial) {
                        Base(cx, ce, base);
                        for (int i = 0; i < ce - cx; ++i) {
                            if (LaneAlpha(lanes[i]) < 255) lanes[i] = BlendPixel(lanes[i], base[i]);
                        }
                    }
                    WriteSpan(dest_, cx, ce, lanes);
                }
            }
        }
        if (right) accumulate(p1, runColour(*r, p1), right);
    }
    flush();
    FreeRuns();
}

void Rasterizer::Paint() {
    if (!Attached()) return;
    dest_.ditherMode = ditherMode;
    dest_.y = -1;
    if (rowCount_ > 0) {
        for (int y = clipY0_; y < clipY1_; ++y) {
            // New edges come first, then the sort, then the scan, which also steps every remaining
            // edge to the next row.
            AddActiveEdges(y);
            SortActive();
            ScanRow(y);
            if (antialias_ && (y & 3) == 3) {
                ResolveRuns(y >> 2);
                runsFailed_ = false;
            }
        }
    }
    FreeActive();
    FreeRuns();
    // The buckets point at the caller's edges, which may be freed once the paint is over.
    std::fill(buckets_.begin(), buckets_.end(), nullptr);
    dest_.FreeErrorRows();
    dest_.y = -1;
    // PaintStack returns at once on a null row, so a call between paints writes nothing.
    dest_.row = nullptr;
}

}  // namespace swf
