/*
 * Keeps the tree of placed objects under root_ and paints its changed parts. Placing, moving and
 * removing objects only alters the tree and notes what changed; Draw then gathers the dirty area,
 * cuts it into disjoint rectangles and paints each one, building an object's edges when a
 * rectangle first needs them. Sprites bring timelines of their own, which wait in running_ for
 * StepSprites. BeginRebuild and EndRebuild bracket a replay, during which PlaceObject can take
 * objects back from oldChildren_. Edge and fill records come from allocators shared by the whole
 * list, so they are released before their object is deleted.
 */
#include "swf/display_list.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "swf/fill_color.h"

namespace swf {

// ---- action queue

bool ActionQueue::Push(const ActionData& data, Timeline* timeline) {
    // The slots form a ring that doubles when full, up to kMaxSlots; past that the action is
    // refused and the queue stays as it was.
    if (count_ == slots_.size()) {
        if (slots_.size() >= kMaxSlots) return false;
        std::vector<Entry> grown(slots_.empty() ? kInitialSlots : slots_.size() * 2);
        // Copying in queue order unrolls the ring: with four slots and head_ at 3, slots 3, 0, 1,
        // 2 become 0, 1, 2, 3, so head_ can restart at 0.
        for (size_t i = 0; i < count_; ++i) grown[i] = slots_[(head_ + i) % slots_.size()];
        slots_ = std::move(grown);
        head_ = 0;
    }
    slots_[(head_ + count_) % slots_.size()] = {data, timeline};
    ++count_;
    return true;
}

bool ActionQueue::Pop(Entry& out) {
    if (count_ == 0) return false;
    out = slots_[head_];
    head_ = (head_ + 1) % slots_.size();
    --count_;
    return true;
}

// Compacts the ring in place and keeps the order: A B A C without A becomes B C. The write
// position cannot pass the read position, so no entry is lost before it is looked at. An empty
// ring skips the loop and with it the modulo by zero.
void ActionQueue::RemoveTimeline(const Timeline* timeline) {
    size_t kept = 0;
    const size_t n = slots_.size();
    for (size_t i = 0; i < count_; ++i) {
        const Entry e = slots_[(head_ + i) % n];
        if (e.timeline != timeline) slots_[(head_ + kept++) % n] = e;
    }
    count_ = kept;
}

void ActionQueue::Clear() {
    head_ = 0;
    count_ = 0;
}

// ---- dirty area

int DirtyArea::Add(const Rect& r) {
    if (RectIsEmpty(r)) return count_;
    Rect clipped = RectIntersect(r, window_);
    if (RectIsEmpty(clipped) || clipped.xmin >= clipped.xmax || clipped.ymin >= clipped.ymax) return 0;
    // The new rectangle is stored before any merging, so rects_ needs room for one more than
    // kMaxDirty.
    rects_[count_++] = clipped;
    // Merge overlapping or touching rectangles; while there are too many,
    // merge the pair whose union wastes the least area.
    for (bool merged = true; merged;) {
        merged = false;
        for (int i = 0; i < count_ && !merged; ++i) {
            for (int j = i + 1; j < count_ && !merged; ++j) {
                // Taken together with the test inside, this comes down to a strict overlap,
                // whatever the count is.
                if (RectOverlapStrict(rects_[i], rects_[j]) || count_ > kMaxDirty) {
                    if (count_ <= kMaxDirty || RectOverlapStrict(rects_[i], rects_[j])) {
                        rects_[i] = RectUnion(rects_[i], rects_[j]);
                        // The last rectangle fills the hole. The search then starts over, because
                        // the grown union may now overlap a rectangle that was already passed.
                        rects_[j] = rects_[--count_];
                        merged = true;
                    }
                }
            }
        }
        if (!merged && count_ > kMaxDirty) {
            int bi = 0, bj = 1;
            int64_t best = INT64_MAX;
            for (int i = 0; i < count_; ++i) {
                for (int j = i + 1; j < count_; ++j) {
                    // Waste is the area the union adds beyond the two rectangles. Two 10 by 10
                    // squares with a gap of 10 between them have a union of 300, so they waste
                    // 100.
                    const int64_t waste =
                        RectArea(RectUnion(rects_[i], rects_[j])) - RectArea(rects_[i]) - RectArea(rects_[j]);
                    if (waste < best) {
                        best = waste;
                        bi = i;
                        bj = j;
                    }
                }
            }
            rects_[bi] = RectUnion(rects_[bi], rects_[bj]);
            rects_[bj] = rects_[--count_];
            // Another round follows, since this union may overlap others. Each merge lowers count_
            // by one, so the loop ends.
            merged = true;
        }
    }
    return count_;
}

// Gives rectangles that cover the same area without overlapping, so that Draw paints no pixel
// twice. Each stored rectangle is cut against every piece already in the result.
std::vector<Rect> DirtyArea::Disjoint() const {
    std::vector<Rect> out;
    for (int i = 0; i < count_; ++i) {
        // Cut the parts already covered by earlier rectangles out of this one.
        std::vector<Rect> pieces{rects_[i]};
        for (const Rect& done : out) {
            std::vector<Rect> next;
            for (const Rect& p : pieces) {
                if (!RectOverlapStrict(p, done)) {
                    next.push_back(p);
                    continue;
                }
                const Rect in = RectIntersect(p, done);
                // What is left around the overlap is a band above and one below at full width,
                // then the left and right parts of the overlap's own rows. For p 0..10 by 0..10
                // and done 5..15 by 5..15 this leaves 0..10 by 0..5 and 0..5 by 5..10, an area of
                // 75, which is 100 less the overlap of 25.
                if (p.ymin < in.ymin) next.push_back({p.xmin, p.xmax, p.ymin, in.ymin});
                if (in.ymax < p.ymax) next.push_back({p.xmin, p.xmax, in.ymax, p.ymax});
                if (p.xmin < in.xmin) next.push_back({p.xmin, in.xmin, in.ymin, in.ymax});
                if (in.xmax < p.xmax) next.push_back({in.xmax, p.xmax, in.ymin, in.ymax});
            }
            pieces = std::move(next);
        }
        out.insert(out.end(), pieces.begin(), pieces.end());
    }
    return out;
}

// ---- the list

DisplayList::DisplayList() {
    root_.list = this;
    // Empty chunks are kept, so fills released and rebuilt between frames do not go back to the
    // heap.
    fills_.ChunkInit(sizeof(FillColor), 64, true);
    // Until SetCamera is called, 20 twips make one pixel.
    camera_ = MatrixScale(kFixedOne / 20, kFixedOne / 20);
}

DisplayList::~DisplayList() {
    // Children set aside by a rebuild still open no longer hang under root_, so RemoveChildren
    // would miss them.
    if (oldChildren_) {
        DisplayObject* o = oldChildren_;
        oldChildren_ = nullptr;
        while (o) {
            DisplayObject* next = o->next;
            Destroy(o);
            o = next;
        }
    }
    RemoveChildren(&root_);
}

// A null parent stands for the root. When two children share a depth the first in the list is
// found, which is the one linked last.
DisplayObject* DisplayList::ChildAt(DisplayObject* parent, uint16_t depth) {
    for (DisplayObject* c = (parent ? parent : &root_)->firstChild; c; c = c->next) {
        if (c->depth == depth) return c;
    }
    return nullptr;
}

namespace {

// Keeps siblings in rising depth, which drawing, hit testing and clip ranges all depend on. A node
// goes in front of those with an equal depth.
void LinkChild(DisplayObject* p, DisplayObject* node) {
    DisplayObject** link = &p->firstChild;
    while (*link && (*link)->depth < node->depth) link = &(*link)->next;
    node->next = *link;
    *link = node;
}

// Without kPlaceClipDepth the clip depth counts as 0, the same rule PlaceObject uses when it fills
// a new node.
bool SameLook(const DisplayObject* o, const PlaceInfo& info) {
    return o->character == info.character && o->matrix == info.matrix && o->cxform == info.cxform &&
           o->ratio == info.ratio && o->clipDepth == ((info.flags & kPlaceClipDepth) ? info.clipDepth : 0);
}

}  // namespace

// Adds an object under the parent, or during a replay hands back the old one that matches by depth
// and character. Returns null when the object limit is reached. The type of the character decides
// what else is set up: button state, loaded movie, edit text or sprite timeline.
DisplayObject* DisplayList::PlaceObject(DisplayObject* parent, const PlaceInfo& info) {
    DisplayObject* p = parent ? parent : &root_;
    // A replay keeps an object that it places again as it was: a sprite
    // keeps playing, an unchanged shape keeps its edges.
    if (rebuildParent_ == p) {
        for (DisplayObject** link = &oldChildren_; *link; link = &(*link)->next) {
            DisplayObject* o = *link;
            if (o->depth != info.depth || o->character != info.character) continue;
            const bool sprite = info.character && info.character->type == kCharSprite;
            // A changed object that is not a sprite is made anew; the old one stays in
            // oldChildren_ for EndRebuild to deal with.
            if (!sprite && !SameLook(o, info)) break;
            *link = o->next;
            LinkChild(p, o);
            // Only a sprite can get here with a different look. It takes the new values but keeps
            // its timeline and children.
            if (!SameLook(o, info)) {
                MarkChanged(o);
                o->matrix = info.matrix;
                o->cxform = info.cxform;
                o->ratio = info.ratio;
            }
            return o;
        }
    }
    // Reusing an old object adds nothing to the count, so the limit is tested only here. Destroy
    // lowers the count again.
    if (objects_ >= kMaxDisplayObjects) return nullptr;
    auto* node = new ListObject;
    ++objects_;
    node->list = this;
    node->parent = p;
    node->character = info.character;
    node->depth = info.depth;
    node->ratio = info.ratio;
    node->matrix = info.matrix;
    node->cxform = info.cxform;
    node->scriptPlaced = info.scriptPlaced;
    node->clipDepth = (info.flags & kPlaceClipDepth) ? info.clipDepth : 0;
    // The parent's timeline serves unless the object gets one of its own further down.
    node->timeline = p->timeline;
    // The target draws its records from the list's shared pools, and ReleaseEdges must empty it
    // before the node is deleted.
    node->target.edgeAllocator = &edges_;
    node->target.fillAllocator = &fills_;
    node->target.rasterizer = &raster_;
    if (info.flags & kPlaceName) {
        node->name = info.name;
    } else if (info.character && info.character->type == kCharSprite) {
        // The counter belongs to the list and not to the parent, so generated names differ across
        // the whole tree.
        node->name = "instance" + std::to_string(++instances_);
    }
    LinkChild(p, node);
    if (info.character && info.character->type == kCharButton) {
        // A button placed again where the tracked one stood keeps its state.
        int state = kTrackIdle;
        // Destroy clears only tracked_, while the parent, character, depth and ratio noted beside
        // it remain, so the button's successor can still be recognised. During a replay tracked_
        // moves to the new node here, before the old one is destroyed.
        if (trackState_ != kTrackIdle && p == trackedParent_ && info.character == trackedCharacter_ &&
            info.depth == trackedDepth_ && info.ratio == trackedRatio_) {
            state = trackState_;
            tracked_ = node;
        }
        UpdateButtonState(node, static_cast<uint8_t>(state));
    }
    if (info.character && info.character->type == kCharLoadedMovieRoot) PlaceLoadedMovie(node, info);
    if (info.character && info.character->type == kCharEditText) {
        node->editText = std::make_unique<EditText>(node, info.character, textHost);
        node->editText->Init();
        // In a replay this waits for EndRebuild, where ReinitFields does it for each field under
        // the parent.
        if (rebuildParent_ != p) node->editText->UpdateFromVariable();
    }
    if (info.character && info.character->type == kCharSprite) {
        node->ownTimeline = Timeline::NewSprite(info.character, node, this);
        if (node->ownTimeline) {
            node->timeline = node->ownTimeline.get();
            // The timeline is registered before its first frame runs. A sprite placed during that
            // seek goes in front of this one, so StepSprites reaches the inner sprite first.
            running_.push_front(node->timeline);
            // The stored position lets Destroy erase the entry without a search.
            node->runningPos = running_.begin();
            node->timeline->SeekFrame(0, false);
        }
    }
    return node;
}

// A loaded movie's root object runs the movie's own timeline; a duplicate
// gets a timeline of its own over the same data, once the movie is in.
void DisplayList::PlaceLoadedMovie(ListObject* node, const PlaceInfo& info) {
    Timeline* source = info.character->owner;
    if (!source) return;
    if (!(info.flags & kPlaceDuplicate)) {
        // The node only borrows this timeline. Destroy breaks the link by clearing the timeline's
        // object, and does not delete it.
        node->timeline = source;
        source->SetObject(node);
        return;
    }
    const int level = node->parent->timeline ? node->parent->timeline->Root()->Level() : 0;
    std::unique_ptr<Timeline> copy = Timeline::ShareMovie(*source, this, level);
    if (!copy) return;
    // The copy gets a character from its own pool, so the duplicate does not share the source's
    // root character. If none can be had, the node keeps the one it was placed with.
    if (Character* own = copy->NewPoolCharacter(kPoolCharacterId)) {
        own->type = kCharLoadedMovieRoot;
        own->bounds = info.character->bounds;
        node->character = own;
    }
    node->ownTimeline = std::move(copy);
    node->timeline = node->ownTimeline.get();
    node->timeline->SetObject(node);
    running_.push_front(node->timeline);
    node->runningPos = running_.begin();
    node->timeline->SeekFrame(0, false);
}

// Changes only the fields whose flags are set. Returns null when the depth is empty or holds an
// object placed by a script, which a move must leave alone.
DisplayObject* DisplayList::MoveObject(DisplayObject* parent, const PlaceInfo& info) {
    DisplayObject* o = ChildAt(parent, info.depth);
    if (!o || o->scriptPlaced) return nullptr;
    MarkChanged(o);
    // Sprites and buttons are set up by PlaceObject according to their type, so the character may
    // change only within one type or between types that are neither. A shape can become a text; a
    // move from shape to sprite keeps the shape but still applies the other fields.
    if ((info.flags & kPlaceCharacter) && info.character && o->character) {
        const auto special = [](int t) { return t == kCharSprite || t == kCharButton; };
        if (o->character->type == info.character->type ||
            (!special(o->character->type) && !special(info.character->type))) {
            o->character = info.character;
        }
    }
    if (info.flags & kPlaceMatrix) o->matrix = info.matrix;
    if (info.flags & kPlaceCxform) o->cxform = info.cxform;
    if (info.flags & kPlaceRatio) o->ratio = info.ratio;
    return o;
}

// Only takes the object out of its parent's list; the caller goes on to destroy or relink it.
void DisplayList::Unlink(DisplayObject* object) {
    DisplayObject* p = object->parent;
    for (DisplayObject** link = &p->firstChild; *link; link = &(*link)->next) {
        if (*link == object) {
            *link = object->next;
            break;
        }
    }
    object->next = nullptr;
}

void DisplayList::RemoveChildren(DisplayObject* parent) {
    while (DisplayObject* c = parent->firstChild) {
        // The child is detached first, so the list does not point at it once Destroy has deleted
        // it. Destroy calls back here for the grandchildren.
        parent->firstChild = c->next;
        Destroy(c);
    }
}

void DisplayList::ReleaseEdges(ListObject* o) {
    o->target.Release();
    // BuildEdges relies on this flag and would otherwise take the emptied target for a finished
    // one.
    o->edgesValid = false;
}

// Frees an object and its subtree. The caller must have unlinked it already, since the parent's
// list is not touched here. Outside pointers, characters and timelines are dealt with before the
// node itself goes.
void DisplayList::Destroy(DisplayObject* object) {
    auto* node = static_cast<ListObject*>(object);
    // What it showed must be painted over.
    if (!RectIsEmpty(node->devBounds)) dirty_.Add(node->devBounds);
    RemoveChildren(object);
    if (tracked_ == object) tracked_ = nullptr;
    if (focusOwner_ == object) SetFocusRect({kRectEmpty, kRectEmpty, kRectEmpty, kRectEmpty});
    // These are the addresses of pointers held elsewhere; those that name this object are set to
    // null so that they do not dangle.
    for (DisplayObject** slot : watchedObjects_) {
        if (*slot == object) *slot = nullptr;
    }
    // Characters made for this object alone go with it.
    if (Character* c = node->character) {
        // Cleared first so that the node does not hold a freed character; a dictionary character,
        // which outlives the object, is put back below.
        node->character = nullptr;
        if (c->id == kObjectCharacterId) {
            delete c;
        } else if (c->id == kPoolCharacterId && c->owner) {
            // The owner may be the timeline this node owns, so the character goes back before
            // ownTimeline is reset.
            c->owner->ReturnCharacter(c);
        } else {
            node->character = c;
        }
    }
    if (node->ownTimeline) {
        Timeline* t = node->ownTimeline.get();
        running_.erase(node->runningPos);
        ForgetTimeline(t);
    }
    // Children inherit the timeline pointer of their parent, so the test on Object() makes sure
    // that only the movie's own root object detaches it. The pointer may refer to ownTimeline,
    // which is therefore reset only afterwards.
    if (node->timeline && node->timeline->IsLevelRoot() && node->timeline->Object() == node) {
        ForgetTimeline(node->timeline);
        node->timeline->SetObject(nullptr);
    }
    node->ownTimeline.reset();
    ReleaseEdges(node);
    delete node;
    --objects_;
}

// Drops the timeline's queued actions and sets watched pointers to it to null, so that nothing
// reaches it later through the list. The timeline itself is not changed.
void DisplayList::ForgetTimeline(const Timeline* timeline) {
    actions_.RemoveTimeline(timeline);
    for (Timeline** slot : watched_) {
        if (*slot == timeline) *slot = nullptr;
    }
}

void DisplayList::RemoveObject(DisplayObject* parent, uint16_t depth) {
    DisplayObject* o = ChildAt(parent, depth);
    if (!o) return;
    Unlink(o);
    Destroy(o);
}

// Sets the children aside so that the replay starts from an empty parent, where PlaceObject can
// claim them back. Only one rebuild is open at a time, and an earlier one is finished first.
void DisplayList::BeginRebuild(DisplayObject* parent) {
    DisplayObject* p = parent ? parent : &root_;
    if (oldChildren_) EndRebuild();
    rebuildParent_ = p;
    oldChildren_ = p->firstChild;
    p->firstChild = nullptr;
}

void DisplayList::EndRebuild() {
    DisplayObject* o = oldChildren_;
    DisplayObject* p = rebuildParent_;
    // Both members are cleared before the walk, so that a placement made meanwhile is not matched
    // against the list being taken apart.
    oldChildren_ = nullptr;
    rebuildParent_ = nullptr;
    while (o) {
        // Read now, because linking rewrites the next pointer and destroying frees the object.
        DisplayObject* next = o->next;
        // Objects that scripts placed stay unless the replay took their depth.
        if (o->depth >= kScriptDepthBase && p && !ChildAt(p, o->depth)) {
            LinkChild(p, o);
        } else {
            Destroy(o);
        }
        o = next;
    }
    if (p) ReinitFields(p);
}

// Brings fields up to date after a replay, whether they were kept or made anew. It covers direct
// children only and does not go into nested sprites.
void DisplayList::ReinitFields(DisplayObject* parent) {
    for (DisplayObject* c = parent->firstChild; c; c = c->next) {
        if (EditText* e = FieldOf(c)) {
            e->Init();
            e->UpdateFromVariable();
            MarkChanged(c);
        }
    }
}

// Accepts null, and gives null for an object that is not an edit text.
EditText* DisplayList::FieldOf(DisplayObject* object) {
    auto* o = static_cast<ListObject*>(object);
    return o && o->character && o->character->type == kCharEditText ? o->editText.get() : nullptr;
}

// Without force, a field that has the focus keeps what it shows.
void DisplayList::SetTextVariable(Timeline* timeline, std::string_view name, std::string_view value) {
    SetTextVariable(timeline, name, value, false);
}

// Walks the whole tree and sets each field bound to this variable. The host resolves a field's
// variable, seen from the field's timeline, to an owning timeline and a bare name, and names are
// compared without regard to case.
void DisplayList::SetTextVariable(Timeline* timeline, std::string_view name, std::string_view value, bool force) {
    auto visit = [&](auto&& self, DisplayObject* parent) -> void {
        for (DisplayObject* c = parent->firstChild; c; c = c->next) {
            EditText* e = FieldOf(c);
            if (e && !e->Variable().empty() && textHost) {
                std::string bound;
                // The lengths are compared first because std::equal reads as many characters of
                // name as bound has.
                if (textHost->VariableOwner(c->timeline, e->Variable(), bound) == timeline &&
                    bound.size() == name.size() &&
                    std::equal(bound.begin(), bound.end(), name.begin(), [](char a, char b) {
                        // The cast is needed because tolower is undefined for negative char
                        // values.
                        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    }) &&
                    (force || !textHost->IsFocusedField(c))) {
                    e->SetText(value);
                    MarkChanged(c);
                }
            }
            self(self, c);
        }
    };
    visit(visit, &root_);
}

// Works on the first field in tree order that is bound to the name, and returns false if there is
// none. Operation 0 reads the scroll position, 2 reads its maximum and 1 sets it.
bool DisplayList::TextScrollProperty(Timeline* timeline, std::string_view name, int operation, int& value) {
    EditText* found = nullptr;
    DisplayObject* object = nullptr;
    auto visit = [&](auto&& self, DisplayObject* parent) -> void {
        for (DisplayObject* c = parent->firstChild; c && !found; c = c->next) {
            EditText* e = FieldOf(c);
            std::string bound;
            if (e && textHost && textHost->VariableOwner(c->timeline, e->Variable(), bound) == timeline &&
                bound.size() == name.size() &&
                std::equal(bound.begin(), bound.end(), name.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                })) {
                found = e;
                object = c;
                return;
            }
            self(self, c);
        }
    };
    visit(visit, &root_);
    if (!found) return false;
    // The positions depend on the current text, so the layout is brought up to date before they
    // are used.
    found->Layout();
    // The field counts from 0 and the caller from 1: an inner position of 0 is reported as 1, and
    // setting 1 stores 0.
    if (operation == 0) value = found->Scroll() + 1;
    if (operation == 2) value = found->MaxScroll() + 1;
    if (operation == 1) {
        found->SetScroll(value - 1);
        MarkChanged(object);
    }
    return true;
}

void DisplayList::SetBackgroundColor(uint32_t colour, int priority) {
    // Only a higher priority replaces the colour, so the first one set at a given priority stays.
    if (priority <= backgroundPriority_) return;
    background_ = colour;
    backgroundPriority_ = priority;
    InvalidateAll();
}

void DisplayList::ResetBackgroundColor() {
    // A colour set with a priority above 1 survives the reset.
    if (backgroundPriority_ > 1) return;
    background_ = 0xFFFFFFFF;
    backgroundPriority_ = 0;
    InvalidateAll();
}

void DisplayList::PushAction(const ActionData& data, Timeline* timeline) { actions_.Push(data, timeline); }

void DisplayList::StepSprites() {
    // Stepping changes running_, so the walk uses a copy. Sprites added meanwhile wait for the
    // next call, and an entry removed is only compared by address, not followed.
    const std::vector<Timeline*> now(running_.begin(), running_.end());
    for (Timeline* t : now) {
        // Stepping one sprite may remove another.
        if (std::find(running_.begin(), running_.end(), t) != running_.end()) t->StepFrame(1, false);
    }
}

// ---- camera

void DisplayList::SetCamera(const Rect& frame, int windowWidth, int windowHeight, int scaleMode) {
    windowWidth_ = std::max(windowWidth, 0);
    windowHeight_ = std::max(windowHeight, 0);
    dirty_.SetWindow({0, windowWidth_, 0, windowHeight_});
    // A frame under 16 twips on a side counts as 16.
    const int64_t fw = std::max<int64_t>(static_cast<int64_t>(frame.xmax) - frame.xmin, 16);
    const int64_t fh = std::max<int64_t>(static_cast<int64_t>(frame.ymax) - frame.ymin, 16);
    int64_t sx, sy;  // pixels per twip, 16.16
    // Mode 3 keeps 20 twips to a pixel whatever the window size.
    if (scaleMode == 3) {
        sx = sy = kFixedOne / 20;
    } else {
        sx = (static_cast<int64_t>(windowWidth_) << 16) / fw;
        sy = (static_cast<int64_t>(windowHeight_) << 16) / fh;
        // Mode 0 takes the smaller scale so that the whole frame fits, mode 1 the larger so that
        // the window is filled, and other modes stretch each axis by itself. A frame of 11000 by
        // 8000 twips in a 550 by 200 window gives 3276 and 1638: mode 0 uses 1638, mode 1 uses
        // 3276.
        if (scaleMode == 0) sx = sy = std::min(sx, sy);
        if (scaleMode == 1) sx = sy = std::max(sx, sy);
    }
    // A window of no width or height would give a scale of 0; the lower bound keeps it at least 1.
    sx = std::clamp<int64_t>(sx, 1, INT32_MAX);
    sy = std::clamp<int64_t>(sy, 1, INT32_MAX);
    Matrix m = MatrixScale(static_cast<Fixed>(sx), static_cast<Fixed>(sy));
    // The frame's centre on the window's centre.
    const int64_t cx = frame.xmin + fw / 2;
    const int64_t cy = frame.ymin + fh / 2;
    // In that example under mode 0 the centre, 5500 twips, scales to 137 pixels, so tx is 275 -
    // 137 = 138. The products are formed in 64 bits.
    m.tx = static_cast<int32_t>(windowWidth_ / 2 - ((cx * sx) >> 16));
    m.ty = static_cast<int32_t>(windowHeight_ / 2 - ((cy * sy) >> 16));
    camera_ = m;
    InvalidateAll();
}

// Marks each object as well as the window, so that edges are rebuilt and not just repainted. A new
// camera or drawing quality needs this.
void DisplayList::InvalidateAll() {
    dirty_.Clear();
    dirty_.Add({0, windowWidth_, 0, windowHeight_});
    auto mark = [](auto&& self, DisplayObject* parent) -> void {
        for (DisplayObject* c = parent->firstChild; c; c = c->next) {
            static_cast<ListObject*>(c)->dirty = true;
            self(self, c);
        }
    };
    mark(mark, &root_);
}

// ---- geometry

Matrix DisplayList::FullMatrix(const DisplayObject* object) const {
    // MatrixConcat applies its first argument first, so the chain runs from the object up through
    // its parents and ends with the camera.
    Matrix m = MatrixIdentity();
    for (const DisplayObject* o = object; o && o != &root_; o = o->parent) m = MatrixConcat(m, o->matrix);
    return MatrixConcat(m, camera_);
}

ColorTransform DisplayList::FullCxform(const DisplayObject* object) const {
    // The chain is gathered upward and folded downward, because CxConcat takes the inherited
    // transform first. This is also the order in which DrawObject folds them, so the rounding
    // agrees.
    std::vector<const DisplayObject*> chain;
    for (const DisplayObject* o = object; o && o != &root_; o = o->parent) chain.push_back(o);
    ColorTransform cx = CxIdentity();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) cx = CxConcat(cx, (*it)->cxform);
    return cx;
}

namespace {

// Other types, such as sprites and buttons, show only through their children.
bool DrawsEdges(const Character* c) {
    return c && (c->type == kCharShape || c->type == kCharMorphShape || c->type == kCharText ||
                 c->type == kCharEditText);
}

Rect CharacterBounds(const DisplayObject* o) {
    const Character* c = o->character;
    if (!c) return Rect{kRectEmpty, kRectEmpty, kRectEmpty, kRectEmpty};
    // The union of the start and end shapes is used for any ratio, so no bounds are worked out for
    // the steps between.
    if (c->type == kCharMorphShape) return RectUnion(c->bounds, c->endBounds);
    return c->bounds;
}

// The matrix must lead to whole pixels and not to the finer units of antialiased edges, because
// the result is compared with paint areas.
Rect PixelBounds(const Matrix& m, const Rect& twips) {
    Rect r = TransformRect(m, twips);
    // Strokes, anti-aliasing and rounding reach a little further.
    RectInset(r, -2);
    return r;
}

}  // namespace

Rect DisplayList::ObjectBounds(const DisplayObject* object) const {
    Rect r;
    RectSetEmpty(r);
    if (DrawsEdges(object->character)) r = PixelBounds(FullMatrix(object), CharacterBounds(object));
    for (const DisplayObject* c = object->firstChild; c; c = c->next) r = RectUnion(r, ObjectBounds(c));
    return r;
}

// The matrix passed in must already include the object's own; only the children's matrices are
// added on the way down. Unlike ObjectBounds, this adds neither the camera nor a margin.
Rect DisplayList::TreeBounds(const DisplayObject* object, const Matrix& m) const {
    Rect r;
    RectSetEmpty(r);
    if (DrawsEdges(object->character)) r = TransformRect(m, CharacterBounds(object));
    for (const DisplayObject* c = object->firstChild; c; c = c->next) {
        r = RectUnion(r, TreeBounds(c, MatrixConcat(c->matrix, m)));
    }
    return r;
}

// A ray from the point toward +x crosses the object's edges: toggled fills
// flip, winding fills count; the point is inside when any fill ends set.
bool DisplayList::HitTestShape(ListObject* o, const Matrix& m, Point device) {
    if (!DrawsEdges(o->character)) return false;
    if (o->character->type == kCharEditText) return FieldHit(o, m, device);
    // Antialiased edges are built four times larger, and the point comes in those units; the
    // bounds are in pixels, so the point is divided for that test.
    const int s = drawnAntialias_ ? 4 : 1;
    const Rect bounds = PixelBounds(m, CharacterBounds(o));
    if (!RectContains(bounds, {device.x / s, device.y / s})) return false;
    // The edges drawn last hold the shape; an object not drawn since it
    // moved answers by its bounds.
    if (!o->edgesValid || !(o->builtMatrix == m)) return true;
    std::unordered_map<const FillColor*, int> state;
    for (const Edge* e = o->target.edges; e; e = e->next) {
        // The lower end of an edge is left out, so a ray through a point where two edges meet does
        // not count both.
        if (device.y < e->y1 || device.y >= e->y2) continue;
        const Curve c = MakeCurve({e->x1, e->y1}, {e->cx, e->cy}, {e->x2, e->y2});
        if (CurveRayCrossings(c, device) == 0) continue;
        // Winding edges of +1 and -1 cancel and leave the point outside, while two of +1 sum to 2
        // and put it inside. Toggled fills flip between 0 and 1, and an edge of the both kind
        // flips the fill on each side.
        if (e->kind == kEdgeWinding) {
            state[e->fill1] += e->direction;
        } else {
            state[e->fill1] ^= 1;
            if (e->kind == kEdgeToggleBoth) state[e->fill2] ^= 1;
        }
    }
    for (const auto& [fill, v] : state) {
        if (fill && v != 0) return true;
    }
    return false;
}

// Visits objects in drawing order and lets later hits replace earlier ones, so the topmost object
// wins. An invisible or skipped object takes its whole subtree with it.
void DisplayList::HitTestTree(DisplayObject* parent, const Matrix& pm, Point device, const DisplayObject* skip,
                              DisplayObject*& hit) {
    for (DisplayObject* c = parent->firstChild; c; c = c->next) {
        auto* o = static_cast<ListObject*>(c);
        if (!o->visible || c == skip) continue;
        const Matrix m = MatrixConcat(o->matrix, pm);
        // A clip layer is not a hit itself. With a layer at depth 2 clipping to 5 and siblings at
        // 3, 4 and 7, a point outside the layer goes on at 7.
        if (o->clipDepth > 0) {
            // Outside its clip layer the clipped siblings cannot be hit.
            if (!HitTestShape(o, m, device)) {
                while (c->next && c->next->depth <= o->clipDepth) c = c->next;
            }
            continue;
        }
        if (HitTestShape(o, m, device)) hit = c;
        HitTestTree(c, m, device, skip, hit);
    }
}

DisplayObject* DisplayList::HitTestObject(Point pixel, const DisplayObject* skip) {
    const int s = drawnAntialias_ ? 4 : 1;
    DisplayObject* hit = nullptr;
    // The point is in edge units while the camera stays in pixels; HitTestShape reconciles the
    // two.
    HitTestTree(&root_, camera_, {pixel.x * s, pixel.y * s}, skip, hit);
    return hit;
}

// Only sets a flag. The old bounds stay in devBounds until the next Draw, so the area the object
// leaves is repainted too.
void DisplayList::MarkChanged(DisplayObject* object) {
    auto* o = static_cast<ListObject*>(object);
    o->dirty = true;
}

// Rebuilds the edges of changed objects and adds their old and new areas
// to the dirty area; a changed parent changes its children.
void DisplayList::UpdateObject(DisplayObject* object, const Matrix& parentMatrix, bool parentChanged) {
    auto* o = static_cast<ListObject*>(object);
    const Matrix m = MatrixConcat(o->matrix, parentMatrix);
    // Comparing matrices also catches a matrix that was changed without a call to MarkChanged.
    const bool changed = parentChanged || o->dirty || !(m == o->builtMatrix);
    if (changed) {
        // The old area must be added before devBounds is overwritten, or the object would leave
        // its former image behind.
        if (!RectIsEmpty(o->devBounds)) dirty_.Add(o->devBounds);
        ReleaseEdges(o);
        RectSetEmpty(o->devBounds);
        if (DrawsEdges(o->character)) {
            o->devBounds = PixelBounds(m, CharacterBounds(o));
            dirty_.Add(o->devBounds);
        }
        o->builtMatrix = m;
        o->dirty = false;
    }
    for (DisplayObject* c = o->firstChild; c; c = c->next) UpdateObject(c, m, changed);
}

// Edges are only dropped here; DrawObject and DrawClipLayer have them built again when a painted
// rectangle touches the object.
void DisplayList::UpdateEdges() {
    for (DisplayObject* c = root_.firstChild; c; c = c->next) UpdateObject(c, camera_, false);
}

// Fills the object's target once and returns whether there is anything to draw. Later rectangles
// of the same or a later Draw reuse the result until ReleaseEdges clears it.
bool DisplayList::BuildEdges(ListObject* o, const Matrix& m, const ColorTransform& cx, bool antialias,
                             bool clipLayer) {
    if (o->edgesValid) return o->target.edges != nullptr || o->target.fills != nullptr;
    o->target.antialias = antialias;
    o->target.rasterizer = &raster_;
    // Set before building, so an object that yields no edges is not tried again for each
    // rectangle.
    o->edgesValid = true;
    Timeline* t = o->character ? o->character->owner : nullptr;
    // With antialiasing, pixel 10 becomes edge coordinate 40; devBounds stays in pixels.
    const Matrix dm = antialias ? MatrixConcat(m, MatrixScale(4 * kFixedOne, 4 * kFixedOne)) : m;
    ShapeEdgeBuilder builder;
    switch (o->character ? o->character->type : -1) {
        case kCharShape:
            builder.BuildShape(o->target, t, *o->character, dm, cx, nullptr, clipLayer);
            break;
        case kCharMorphShape:
            builder.BuildMorph(o->target, t, *o->character, dm, cx, static_cast<Fixed>(o->ratio), nullptr,
                               clipLayer);
            break;
        case kCharText:
            BuildText(o, dm, cx);
            break;
        case kCharEditText:
            if (o->editText) o->editText->Draw(o->target, dm, cx);
            break;
        default:
            break;
    }
    return o->target.edges != nullptr;
}

// Reads the text's matrix and its two bit widths, then a run of records that either change the
// style or list glyphs. Font, colour and height hold until a later record changes them, and x
// moves on with each glyph.
void DisplayList::BuildText(ListObject* o, const Matrix& m, const ColorTransform& cx) {
    const Character& c = *o->character;
    Timeline* owner = c.owner;
    if (!owner || !c.Bytes()) return;
    TagReader r = c.Reader();
    r.SetPosition(c.data);
    const Matrix textMatrix = MatrixConcat(r.ReadMatrix(), m);
    r.InitBits();
    const int glyphBits = r.GetByte();
    const int advanceBits = r.GetByte();
    // Wider fields would not fit the 32-bit values they are read into.
    if (glyphBits > 32 || advanceBits > 32) return;
    const bool withAlpha = c.tagCode == kTagDefineText2;
    Character* font = nullptr;
    uint32_t colour = ColorWord(0, 0, 0);
    int32_t x = 0, y = 0, height = 0;
    ShapeEdgeBuilder builder;
    while (r.Remaining() > 0 && !r.Overrun()) {
        const uint8_t flags = r.GetByte();
        if (flags == 0) break;
        // The fields must be read in the order they are stored. The height shares the font's bit
        // but comes last, after the offsets.
        if (flags & 0x80) {
            // A style change.
            if (flags & 0x08) font = owner->FindCharacter(r.GetWord());
            if (flags & 0x04) colour = withAlpha ? r.ReadRGBA() : r.ReadRGB();
            if (flags & 0x01) x = r.GetSWord();
            if (flags & 0x02) y = r.GetSWord();
            if (flags & 0x08) height = r.GetWord();
            continue;
        }
        // A run of glyphs.
        const int count = flags & 0x7F;
        r.InitBits();
        for (int i = 0; i < count && !r.Overrun(); ++i) {
            const uint32_t index = r.GetBits(glyphBits);
            // The advance is read even for a glyph that is not drawn, which keeps the bit position
            // and x in step.
            const int32_t advance = r.GetSBits(advanceBits);
            // Only glyphs of a shape font that the font holds are drawn.
            if (font && font->type == kCharFont && font->tagCode == kTagDefineFont && font->Bytes() &&
                index < font->glyphCount) {
                TagReader table = font->Reader();
                // The font's data begin with a table of 16-bit offsets counted from that same
                // start. Glyph 3 has its entry at data + 6, and a value of 40 there puts its
                // outline at data + 40.
                table.SetPosition(font->data + 2 * static_cast<size_t>(index));
                const size_t start = font->data + table.GetWord();
                if (!table.Overrun() && start < font->dataEnd) {
                    // Glyphs are 1024 units high.
                    Matrix g = MatrixScale(static_cast<Fixed>((static_cast<int64_t>(height) << 16) / 1024),
                                           static_cast<Fixed>((static_cast<int64_t>(height) << 16) / 1024));
                    // The offsets are in text units, so they are set before the text matrix is
                    // applied. A height of 240 gives a scale of 240 * 65536 / 1024 = 15360.
                    g.tx = x;
                    g.ty = y;
                    builder.BuildGlyph(o->target, font->Bytes(), start, font->dataEnd, MatrixConcat(g, textMatrix),
                                       CxApplyColor(cx, colour), nullptr);
                }
            }
            x += advance;
        }
        // Glyph entries are packed in bits, while the next record starts on a whole byte.
        r.InitBits();
    }
}

// A clip layer returns the sibling to go on with, since it draws the ones it clips itself. An
// invisible layer clips nothing, and those siblings are drawn under the outer clip.
void DisplayList::DrawChildren(const DrawPass& pass, DisplayObject* parent, const Matrix& m,
                               const ColorTransform& cx, FillColor* clip) {
    for (DisplayObject* c = parent->firstChild; c;) {
        auto* o = static_cast<ListObject*>(c);
        if (o->clipDepth > 0 && o->visible) {
            c = DrawClipLayer(pass, o, m, cx, clip);
        } else {
            DrawObject(pass, o, m, cx, clip);
            c = c->next;
        }
    }
}

void DisplayList::DrawObject(const DrawPass& pass, ListObject* o, const Matrix& pm, const ColorTransform& pcx,
                             FillColor* clip) {
    if (!o->visible) return;
    const Matrix m = MatrixConcat(o->matrix, pm);
    const ColorTransform cx = CxConcat(pcx, o->cxform);
    // The area test comes before BuildEdges, so objects outside the painted rectangle cost no
    // building.
    if (DrawsEdges(o->character) && RectsTouch(o->devBounds, pass.area) &&
        BuildEdges(o, m, cx, pass.antialias, false)) {
        raster_.AddEdges(o->target.edges, o->target.fills, clip);
    }
    // Children are visited even when the object itself misses the area, because each has bounds of
    // its own.
    DrawChildren(pass, o, m, cx, clip);
}

// Adds the layer's edges as a mask, draws the following siblings up to its clip depth inside it,
// and returns the first one not handled. The layer's own children are not drawn.
DisplayObject* DisplayList::DrawClipLayer(const DrawPass& pass, ListObject* o, const Matrix& pm,
                                          const ColorTransform& pcx, FillColor* clip) {
    DisplayObject* after = o->next;
    while (after && after->depth <= o->clipDepth) after = after->next;
    const Matrix m = MatrixConcat(o->matrix, pm);
    const ColorTransform cx = CxConcat(pcx, o->cxform);
    // A clip layer that shows nothing here hides what it clips.
    if (!RectsTouch(o->devBounds, pass.area)) return after;
    BuildEdges(o, m, cx, pass.antialias, true);
    // Without a fill there is no mask, so the clipped siblings are left out and not drawn
    // unclipped.
    if (!o->target.fills) return after;
    raster_.AddEdges(o->target.edges, o->target.fills, clip);
    FillColor* inner = o->target.fills;
    DisplayObject* c = o->next;
    while (c && c->depth <= o->clipDepth) {
        auto* s = static_cast<ListObject*>(c);
        if (s->clipDepth > 0 && s->visible) {
            // The siblings share the layer's parent, so they get the parent's matrix and not the
            // layer's. With this layer clipping to 5 and an inner one at 4 clipping to 8, siblings
            // 6 to 8 are drawn here as well, and the returned position skips them.
            c = DrawClipLayer(pass, s, pm, pcx, inner);  // may clip beyond this range
        } else {
            DrawObject(pass, s, pm, pcx, inner);
            c = c->next;
        }
    }
    return c;
}

// Paints one rectangle from scratch: background, then the tree, then the focus rectangle. Nothing
// is drawn if the rasteriser cannot attach to the buffer.
void DisplayList::DrawRect(CBitBuffer& buffer, const Rect& clip, bool antialias) {
    if (!raster_.Attach(buffer, clip, antialias)) return;
    raster_.BeginPaint();
    // The background: one rectangle over the clip.
    EdgeTarget background;
    background.edgeAllocator = &edges_;
    background.fillAllocator = &fills_;
    background.rasterizer = &raster_;
    background.antialias = antialias;
    if (FillColor* f = background.NewFill()) {
        // The background is forced opaque, so earlier pixels do not show through.
        InitSolidFill(*f, background_ | 0xFF000000u);
        // The clip is in pixels, so it is scaled to the units the edges use at this quality.
        const int s = antialias ? 4 : 1;
        AddRectEdges({clip.xmin * s, clip.xmax * s, clip.ymin * s, clip.ymax * s}, MatrixIdentity(), f, background,
                     nullptr);
        raster_.AddEdges(background.edges, background.fills, nullptr);
    }
    DrawChildren({clip, antialias}, &root_, camera_, CxIdentity(), nullptr);
    EdgeTarget focus;
    focus.edgeAllocator = &edges_;
    focus.fillAllocator = &fills_;
    focus.rasterizer = &raster_;
    focus.antialias = antialias;
    DrawFocusRect(clip, antialias, focus);
    if (focus.edges) raster_.AddEdges(focus.edges, focus.fills, nullptr);
    // The calls above only hand over edges; painting happens here. The background and focus
    // records must therefore live until it is done, and are released right after.
    raster_.Paint();
    focus.Release();
    background.Release();
    raster_.Detach();
}

// Paints what changed since the last call and returns the rectangles painted, none if nothing
// changed.
std::vector<Rect> DisplayList::Draw(CBitBuffer& buffer, bool antialias) {
    if (antialias != drawnAntialias_) {
        // Edges are built in the units of one quality.
        drawnAntialias_ = antialias;
        InvalidateAll();
    }
    // This must come before Disjoint, since it adds the old and new areas of changed objects to
    // the dirty area.
    UpdateEdges();
    std::vector<Rect> painted = dirty_.Disjoint();
    for (const Rect& r : painted) DrawRect(buffer, r, antialias);
    dirty_.Clear();
    return painted;
}

}  // namespace swf
