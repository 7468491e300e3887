// The arithmetic of a collapsible group box without a toolkit: which
// controls of its page the group holds (they hide when it collapses) and
// which lie below its top (they move up by what the group gives back), and
// what one toggle does to each of them. The wx group box (ui/wx/) gathers
// the page's controls once, when it is created, and applies the toggles to
// its windows through GroupBoxControls.
#pragma once

#include <vector>

#include "platform/geometry.h"

// Ids of the controls a group looks at, and the id of every group's header
// button.
constexpr int kGroupGatherFirstId = 40000;
constexpr int kGroupGatherLastId = 49999;
constexpr int kGroupHeaderButtonId = 50001;
// A collapsed group is this high (2 more than its header button).
constexpr int kGroupCollapsedHeight = 22;
constexpr int kGroupHeaderHeight = 20;

// One control of the page, in the group's own coordinates. A label (a
// caption, a picture or a frame without a command id) follows its group as
// the controls do; its id is the key the page gives it.
struct GroupPageControl {
    int id = 0;
    CRect rect;
    bool visible = true;
    bool label = false;
};

// What a toggle changes on the page.
class GroupBoxControls {
public:
    virtual ~GroupBoxControls() = default;
    virtual bool IsControlVisible(int id) const = 0;
    virtual void ShowControl(int id, bool show) = 0;
    // Moves the control down by dy pixels (up when negative), same size.
    virtual void MoveControlBy(int id, int dy) = 0;
    // Gives the group itself its new height (same position and width).
    virtual void SetGroupHeight(int height) = 0;
};

class CGroupBoxLayout {
public:
    struct Contained {
        int id = 0;
        bool hiddenBefore = false;  // hidden already when the group collapsed
    };

    // Notes the expanded height and gathers the controls: every control
    // whose top lies below the group's top moves; those that also end above
    // the group's bottom (top + expanded height) and are visible are inside
    // it. Controls count by their ids (40000 to 49999), labels whatever
    // their keys. `selfId` is left out. Gathering empties both lists first.
    void Gather(int selfId, int expandedHeight, const std::vector<GroupPageControl>& controls);

    // Collapses an expanded group or expands a collapsed one.
    void Toggle(GroupBoxControls& page);
    // Toggles only when the state asked for differs.
    void SetExpanded(bool expanded, GroupBoxControls& page);
    void Collapse(GroupBoxControls& page) { SetExpanded(false, page); }

    bool IsExpanded() const { return expanded_; }
    // Marks the group as expanded without toggling (a group created
    // collapsed starts expanded and toggles once).
    void StartExpanded() { expanded_ = true; }
    int ExpandedHeight() const { return expandedHeight_; }
    int CurrentHeight() const { return expanded_ ? expandedHeight_ : kGroupCollapsedHeight; }
    const std::vector<Contained>& ContainedControls() const { return contained_; }
    const std::vector<int>& MovedControls() const { return moved_; }

private:
    int expandedHeight_ = 0;
    bool expanded_ = true;
    std::vector<Contained> contained_;
    std::vector<int> moved_;
};
