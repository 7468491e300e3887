// The display list with a record of every call of the tag reader, so that
// tests can compare what a movie did frame by frame. Frame actions are
// kept in the list's own action queue.
//
// Declare it before the timelines that use it: a level root removes its
// object from the list when it goes.
#pragma once

#include <string>
#include <vector>

#include "swf/display_list.h"
#include "swf/timeline.h"

namespace swf::gen {

class RecordingDisplayList : public DisplayList {
public:
    RecordingDisplayList() = default;
    ~RecordingDisplayList() override { logging = false; }

    DisplayObject* PlaceObject(DisplayObject* parent, const PlaceInfo& info) override;
    DisplayObject* MoveObject(DisplayObject* parent, const PlaceInfo& info) override;
    void RemoveObject(DisplayObject* parent, uint16_t depth) override;
    void BeginRebuild(DisplayObject* parent) override;
    void EndRebuild() override;
    void SetBackgroundColor(uint32_t colour, int priority) override;
    void PushAction(const ActionData& actions, Timeline* timeline) override;
    void SetTextVariable(Timeline* timeline, std::string_view name, std::string_view value) override;

    // The tree as text, one line per object, depth first.
    std::string Describe();
    // The path of an object: the depths from the root, joined by '/'.
    static std::string PathOf(const DisplayObject* object);

    ActionQueue& actions = Actions();
    std::vector<std::string> log;
    bool logging = true;

private:
    void Record(std::string line);
};

}  // namespace swf::gen
