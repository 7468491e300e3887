// The display list: the tree of placed objects of every level, the sprite
// timelines that run with it, the frame actions waiting to run, the dirty
// area of the screen and the camera that maps the movie's twips to the
// window. Drawing builds each object's edges under its full matrix and
// hands them to the rasteriser in depth order; clip layers clip the
// siblings up to their clip depth.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "swf/bit_buffer.h"
#include "swf/chunk_allocator.h"
#include "swf/display_port.h"
#include "swf/edges.h"
#include "swf/edit_text.h"
#include "swf/rasterizer.h"
#include "swf/timeline.h"

namespace swf {

// At most this many display objects live in one list; more fail like an
// allocation.
constexpr int kMaxDisplayObjects = 65536;
// Depths from here on belong to objects placed by scripts; a replay keeps them.
constexpr uint16_t kScriptDepthBase = 16384;
// Buttons shown by buttons nest at most this deep.
constexpr int kMaxButtonNesting = 8;

// Frame actions waiting to run: a ring that starts at 32 slots and doubles
// up to 4096; further pushes are dropped.
class ActionQueue {
public:
    struct Entry {
        ActionData data;
        Timeline* timeline = nullptr;
    };
    static constexpr size_t kInitialSlots = 32;
    static constexpr size_t kMaxSlots = 4096;

    bool Push(const ActionData& data, Timeline* timeline);  // false when dropped
    bool Pop(Entry& out);
    void RemoveTimeline(const Timeline* timeline);
    void Clear();
    size_t Size() const { return count_; }
    // The pending entries in order, oldest first.
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear() { Clear(); }
    const Entry& operator[](size_t i) const { return slots_[(head_ + i) % slots_.size()]; }
    size_t Capacity() const { return slots_.size(); }

private:
    std::vector<Entry> slots_;
    size_t head_ = 0;
    size_t count_ = 0;
};

// The changed part of the window: at most kMaxDirty disjoint-ish
// rectangles in pixels (right and bottom exclusive).
class DirtyArea {
public:
    static constexpr int kMaxDirty = 3;
    void SetWindow(const Rect& window) { window_ = window; }
    // Adds a rectangle clipped to the window; returns the number of
    // rectangles afterwards, 0 when the rectangle lay outside.
    int Add(const Rect& r);
    void Clear() { count_ = 0; }
    int Count() const { return count_; }
    const Rect& operator[](int i) const { return rects_[i]; }
    // The rectangles to paint: overlapping ones split so that no pixel is
    // painted twice.
    std::vector<Rect> Disjoint() const;

private:
    Rect window_{0, 0, 0, 0};
    Rect rects_[kMaxDirty + 1];
    int count_ = 0;
};

// A display object as the list keeps it.
struct ListObject : DisplayObject {
    std::unique_ptr<Timeline> ownTimeline;
    std::list<Timeline*>::iterator runningPos;
    EdgeTarget target;
    Rect devBounds;            // pixels covered when last drawn (empty: none)
    bool edgesValid = false;
    bool dirty = true;          // its edges must be rebuilt
    Matrix builtMatrix;         // the full matrix of its edges
    std::unique_ptr<EditText> editText;
};

// Button transitions, numbered as the condition bits of a button's actions.
enum ButtonTransition : int {
    kIdleToOverUp = 0,
    kOverUpToIdle = 1,
    kOverUpToOverDown = 2,
    kOverDownToOverUp = 3,
    kOverDownToOutDown = 4,
    kOutDownToOverDown = 5,
    kOutDownToIdle = 6,
    kIdleToOverDown = 7,
    kOverDownToIdle = 8,
};
// Tracking states of the button under the mouse.
enum TrackState : int { kTrackIdle = 1, kTrackOverUp = 2, kTrackOverDown = 3, kTrackOutDown = 4 };

class DisplayList : public DisplayListPort {
public:
    DisplayList();
    ~DisplayList() override;
    DisplayList(const DisplayList&) = delete;
    DisplayList& operator=(const DisplayList&) = delete;

    // ---- the tag reader's port
    DisplayObject* PlaceObject(DisplayObject* parent, const PlaceInfo& info) override;
    DisplayObject* MoveObject(DisplayObject* parent, const PlaceInfo& info) override;
    void RemoveObject(DisplayObject* parent, uint16_t depth) override;
    void BeginRebuild(DisplayObject* parent) override;
    void EndRebuild() override;
    void SetBackgroundColor(uint32_t colour, int priority) override;
    // Back to opaque white unless a movie set a stronger colour.
    void ResetBackgroundColor();
    void PushAction(const ActionData& actions, Timeline* timeline) override;
    // The text fields bound to a variable of the timeline show its value;
    // the focused field only when forced.
    void SetTextVariable(Timeline* timeline, std::string_view name, std::string_view value) override;
    void SetTextVariable(Timeline* timeline, std::string_view name, std::string_view value, bool force);
    // ".scroll" and ".maxscroll" of the first field bound to a variable:
    // operation 0 reads the scroll + 1, 1 sets it to value - 1, 2 reads the
    // maximum scroll + 1. False when no field is bound to it.
    bool TextScrollProperty(Timeline* timeline, std::string_view name, int operation, int& value);
    // The field of an object, or null.
    static EditText* FieldOf(DisplayObject* object);
    // What text fields ask of the player.
    EditTextHost* textHost = nullptr;

    // ---- tree
    DisplayObject* Root() { return &root_; }
    DisplayObject* ChildAt(DisplayObject* parent, uint16_t depth);
    int ObjectCount() const { return objects_; }
    // Removes an object's children (and their timelines).
    void RemoveChildren(DisplayObject* parent);
    // Steps every running sprite timeline one frame, newest first.
    void StepSprites();
    const std::list<Timeline*>& Running() const { return running_; }

    // ---- camera and window
    // Scale modes: 0 show all, 1 no border, 2 exact fit, 3 no scale (20
    // twips to a pixel, the frame's centre on the window's centre).
    void SetCamera(const Rect& frame, int windowWidth, int windowHeight, int scaleMode);
    const Matrix& Camera() const { return camera_; }  // twips to pixels
    int WindowWidth() const { return windowWidth_; }
    int WindowHeight() const { return windowHeight_; }
    uint32_t Background() const { return background_; }
    int BackgroundPriority() const { return backgroundPriority_; }

    // ---- buttons
    // Shows the records of a button's new state as its children: those of
    // the old state that the new one hides go, the new ones are placed.
    void UpdateButtonState(DisplayObject* button, uint8_t state);
    // Queues the actions a button runs for a transition (0 to 8).
    void DoButtonAction(DisplayObject* button, int transition);
    // Queues the actions of a button's key conditions for a key code (bits
    // 9 to 15 of a condition); false when none matched.
    bool DoButtonKeyAction(DisplayObject* button, int key);
    // The button tracker: the object the mouse is over (a button or null)
    // and the button's state. True when the tracking state changed.
    bool TrackButton(DisplayObject* hit, bool down);
    DisplayObject* TrackedButton() const { return tracked_; }
    int TrackingState() const { return trackState_; }
    // The topmost button (by its hit-test records) or selectable text field
    // under the point (pixels); null outside the window.
    DisplayObject* FindMouseTarget(Point pixel);
    // The pixels of a button's hit area or a text field's bounds.
    Rect ButtonHitBounds(const DisplayObject* object);
    // The yellow focus rectangle (pixels; empty: none) and whether it shows.
    void SetFocusRect(const Rect& pixels, const DisplayObject* owner = nullptr);
    const Rect& FocusRect() const { return focusRect_; }
    bool showFocusRect = true;

    // ---- drawing
    // Invalidates the whole window.
    void InvalidateAll();
    void Invalidate(const Rect& pixels) { dirty_.Add(pixels); }
    DirtyArea& Dirty() { return dirty_; }
    // Marks objects whose place changed since the last draw and adds their
    // old and new areas to the dirty area.
    void UpdateEdges();
    // Paints the dirty area into the buffer and clears it; the painted
    // rectangles are returned.
    std::vector<Rect> Draw(CBitBuffer& buffer, bool antialias);
    // Paints a rectangle (pixels) of the buffer with every object.
    void DrawRect(CBitBuffer& buffer, const Rect& clip, bool antialias);
    bool Antialiased() const { return drawnAntialias_; }

    // The full matrix (twips to pixels) of an object.
    Matrix FullMatrix(const DisplayObject* object) const;
    ColorTransform FullCxform(const DisplayObject* object) const;
    // Pixels an object and its children cover (empty when none).
    Rect ObjectBounds(const DisplayObject* object) const;
    // The topmost object whose shape holds the point (pixels), leaving out
    // one object and its children; null when none.
    DisplayObject* HitTestObject(Point pixel, const DisplayObject* skip = nullptr);
    // The union of the character bounds of an object and its descendants
    // through a matrix (twips of the matrix's space).
    Rect TreeBounds(const DisplayObject* object, const Matrix& m) const;

    ActionQueue& Actions() { return actions_; }
    // Places that name a timeline (a running action list, a drag) and are
    // emptied when the timeline goes.
    void WatchTimeline(Timeline** slot) { watched_.push_back(slot); }
    void UnwatchTimeline(Timeline** slot) { std::erase(watched_, slot); }
    // A timeline goes: its pending actions and every watched place naming it.
    void ForgetTimeline(const Timeline* timeline);
    // Places that name a display object (the focus, a field being edited)
    // and are emptied when the object goes.
    void WatchObject(DisplayObject** slot) { watchedObjects_.push_back(slot); }
    void UnwatchObject(DisplayObject** slot) { std::erase(watchedObjects_, slot); }
    // An object's look changed: it is drawn again.
    void Changed(DisplayObject* object) { MarkChanged(object); }
    // The allocators: objects' edges, fills, and the rasteriser's own.
    ChunkAllocator& EdgeAllocator() { return edges_; }
    ChunkAllocator& FillAllocator() { return fills_; }
    Rasterizer& Raster() { return raster_; }

private:
    void Destroy(DisplayObject* object);
    void PlaceLoadedMovie(ListObject* node, const PlaceInfo& info);
    void Unlink(DisplayObject* object);
    void ReleaseEdges(ListObject* o);
    void MarkChanged(DisplayObject* object);
    void UpdateObject(DisplayObject* object, const Matrix& parentMatrix, bool parentChanged);
    bool BuildEdges(ListObject* o, const Matrix& m, const ColorTransform& cx, bool antialias, bool clipLayer);
    void BuildText(ListObject* o, const Matrix& m, const ColorTransform& cx);
    // Drawing hands the objects that touch the painted area (pixels) to the
    // rasteriser in depth order; a clip layer clips its siblings up to its
    // clip depth and returns the first sibling after them.
    struct DrawPass {
        Rect area;
        bool antialias = false;
    };
    bool HitTestShape(ListObject* o, const Matrix& m, Point device);
    bool HitCharacter(Character* c, DisplayObject* parent, const Matrix& m, Point device);
    void FindTargetTree(DisplayObject* parent, const Matrix& m, Point device, DisplayObject*& hit);
    bool ButtonHit(DisplayObject* button, const Matrix& m, Point device);
    bool FieldHit(ListObject* o, const Matrix& m, Point device);
    void ReinitFields(DisplayObject* parent);
    void DoButtonTransition(DisplayObject* button, int transition);
    void DrawFocusRect(const Rect& clip, bool antialias, EdgeTarget& target);
    void HitTestTree(DisplayObject* parent, const Matrix& m, Point device, const DisplayObject* skip,
                     DisplayObject*& hit);
    void DrawChildren(const DrawPass& pass, DisplayObject* parent, const Matrix& m, const ColorTransform& cx,
                      FillColor* clip);
    void DrawObject(const DrawPass& pass, ListObject* o, const Matrix& pm, const ColorTransform& pcx,
                    FillColor* clip);
    DisplayObject* DrawClipLayer(const DrawPass& pass, ListObject* o, const Matrix& pm, const ColorTransform& pcx,
                                 FillColor* clip);

    ListObject root_;
    DisplayObject* rebuildParent_ = nullptr;
    DisplayObject* oldChildren_ = nullptr;
    int instances_ = 0;
    int objects_ = 0;
    std::list<Timeline*> running_;
    ActionQueue actions_;
    std::vector<Timeline**> watched_;
    std::vector<DisplayObject**> watchedObjects_;
    // The button under the mouse and what identifies it again when its
    // frame is rebuilt.
    DisplayObject* tracked_ = nullptr;
    int trackState_ = kTrackIdle;
    const DisplayObject* trackedParent_ = nullptr;
    const Character* trackedCharacter_ = nullptr;
    uint16_t trackedDepth_ = 0;
    uint16_t trackedRatio_ = 0;
    Rect focusRect_{kRectEmpty, kRectEmpty, kRectEmpty, kRectEmpty};
    const DisplayObject* focusOwner_ = nullptr;
    DirtyArea dirty_;
    Matrix camera_;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    uint32_t background_ = 0xFFFFFFFF;
    int backgroundPriority_ = 0;
    bool drawnAntialias_ = false;
    ChunkAllocator edges_{sizeof(Edge), 256, true};
    ChunkAllocator fills_;
    Rasterizer raster_;
};

}  // namespace swf
