/*
 * Sorts a page's controls into those a group hides and those it shifts, then replays that split at
 * every toggle. The toggle works from the lists and height of the last gathering, so gathering
 * comes first.
 */
#include "ui/group_box_layout.h"

void CGroupBoxLayout::Gather(int selfId, int expandedHeight, const std::vector<GroupPageControl>& controls) {
    expandedHeight_ = expandedHeight;
    contained_.clear();
    moved_.clear();
    for (const GroupPageControl& c : controls) {
        if (c.id == selfId) continue;
        if (!c.label && (c.id < kGroupGatherFirstId || c.id > kGroupGatherLastId)) continue;
        // Group coordinates: the group's top is 0.
        if (c.rect.top > 0) {
            moved_.push_back(c.id);
            if (c.rect.bottom < expandedHeight && c.visible) contained_.push_back({c.id, true});
        }
    }
}

void CGroupBoxLayout::Toggle(GroupBoxControls& page) {
    const bool collapsing = expanded_;
    // An expanded height of 100 gives 100 - 22 = 78, moved up on collapse and back down on
    // expansion.
    const int d = expandedHeight_ - kGroupCollapsedHeight;
    page.SetGroupHeight(collapsing ? kGroupCollapsedHeight : expandedHeight_);
    for (Contained& c : contained_) {
        // Expansion reads this flag, so a control hidden beforehand stays hidden.
        if (collapsing) c.hiddenBefore = !page.IsControlVisible(c.id);
        if (!c.hiddenBefore) page.ShowControl(c.id, !collapsing);
    }
    for (int id : moved_) page.MoveControlBy(id, collapsing ? -d : d);
    expanded_ = !collapsing;
}

void CGroupBoxLayout::SetExpanded(bool expanded, GroupBoxControls& page) {
    if (expanded != expanded_) Toggle(page);
}
