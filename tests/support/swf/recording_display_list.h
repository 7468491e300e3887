// A stand-in for the display list that keeps the tree of placed objects and
// records every call of the tag reader, so that tests can compare what a
// movie did frame by frame. Sprites get their own timelines and run when
// stepped, as the display list runs them.
//
// Declare it before the timelines that use it: a level root removes its
// object from the list when it goes.
#pragma once

#include <deque>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "swf/display_port.h"
#include "swf/timeline.h"

namespace swf::gen {

class RecordingDisplayList : public DisplayListPort {
public:
    RecordingDisplayList();
    ~RecordingDisplayList() override;
    RecordingDisplayList(const RecordingDisplayList&) = delete;
    RecordingDisplayList& operator=(const RecordingDisplayList&) = delete;

    DisplayObject* PlaceObject(DisplayObject* parent, const PlaceInfo& info) override;
    DisplayObject* MoveObject(DisplayObject* parent, const PlaceInfo& info) override;
    void RemoveObject(DisplayObject* parent, uint16_t depth) override;
    void BeginRebuild(DisplayObject* parent) override;
    void EndRebuild() override;
    void SetBackgroundColor(uint32_t colour, int priority) override;
    void PushAction(const ActionData& actions, Timeline* timeline) override;
    void SetTextVariable(Timeline* timeline, std::string_view name, std::string_view value) override;

    // Steps every running sprite timeline one frame, newest first.
    void StepSprites();
    // The tree as text, one line per object, depth first.
    std::string Describe() const;
    // The path of an object: the depths from the root, joined by '/'.
    static std::string PathOf(const DisplayObject* object);
    DisplayObject* Root() { return &root_; }
    DisplayObject* ChildAt(DisplayObject* parent, uint16_t depth);
    int ObjectCount() const { return objects_; }

    struct QueuedAction {
        ActionData data;
        Timeline* timeline;
    };
    std::deque<QueuedAction> actions;
    std::vector<std::string> log;
    bool logging = true;
    uint32_t background = 0xFFFFFFFF;
    int backgroundPriority = 0;
    // Sprite timelines, newest first. A list, so that a movie of thousands
    // of sprite instances removes each in constant time.
    std::list<Timeline*> running;

private:
    struct Node;
    void Destroy(DisplayObject* object);
    void DestroyChildren(DisplayObject* parent);
    void Unlink(DisplayObject* object);
    void Record(std::string line);

    DisplayObject root_;
    DisplayObject* rebuildParent_ = nullptr;
    DisplayObject* oldChildren_ = nullptr;
    int instances_ = 0;
    int objects_ = 0;
    std::unordered_set<const Timeline*> live_;              // the timelines in running
    std::unordered_map<const Timeline*, int> queuedBy_;     // actions pushed per timeline
};

}  // namespace swf::gen
