#include "ui/group_box_layout.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A page of controls by id: visibility and vertical position.
class FakeGroupPage : public GroupBoxControls {
public:
    struct State {
        bool visible = true;
        int top = 0;
    };
    std::map<int, State> controls;
    int groupHeight = 0;

    bool IsControlVisible(int id) const override { return controls.at(id).visible; }
    void ShowControl(int id, bool show) override { controls.at(id).visible = show; }
    void MoveControlBy(int id, int dy) override { controls.at(id).top += dy; }
    void SetGroupHeight(int height) override { groupHeight = height; }
};

constexpr int kSelf = 46001;

// A group 100 high at y 50 of its page; controls in group coordinates.
std::vector<GroupPageControl> Page() {
    return {
        {40010, CRect(10, -30, 90, -10), true},  // above the group
        {40011, CRect(10, 25, 90, 45), true},    // inside
        {40012, CRect(10, 60, 90, 80), false},   // inside, hidden before
        {40013, CRect(10, 90, 90, 110), true},   // over the lower edge
        {40014, CRect(10, 130, 90, 150), true},  // below
        {45011, CRect(0, 0, 20, 20), true},      // at the group's own top: stays
        {kSelf, CRect(0, 0, 100, 100), true},    // the group itself
        {39999, CRect(10, 30, 90, 40), true},    // outside the ids a group looks at
        {50001, CRect(0, 0, 100, 20), true},     // another group's header
        // Labels (captions without a command id) under the keys the page
        // gives them: they follow the group as the controls do.
        {-1, CRect(10, -20, 40, -12), true, true},   // above the group
        {-2, CRect(10, 28, 40, 36), true, true},     // inside
        {-3, CRect(10, 133, 40, 141), true, true},   // below
    };
}

TEST(GroupBoxLayoutTest, GatheringSortsTheControlsByWhereTheyLie) {
    CGroupBoxLayout group;
    group.Gather(kSelf, 100, Page());
    EXPECT_EQ(group.MovedControls(), (std::vector<int>{40011, 40012, 40013, 40014, -2, -3}));
    ASSERT_EQ(group.ContainedControls().size(), 2u);
    EXPECT_EQ(group.ContainedControls()[0].id, 40011);
    EXPECT_EQ(group.ContainedControls()[1].id, -2);
    // Gathering again starts from empty lists.
    group.Gather(kSelf, 100, {{40020, CRect(0, 10, 10, 20), true}});
    EXPECT_EQ(group.MovedControls(), (std::vector<int>{40020}));
}

TEST(GroupBoxLayoutTest, CollapseMovesAndHidesAndExpandPutsEverythingBack) {
    FakeGroupPage page;
    for (const GroupPageControl& c : Page()) page.controls[c.id] = {c.visible, c.rect.top};
    CGroupBoxLayout group;
    std::vector<GroupPageControl> controls = Page();
    controls[2].visible = true;  // 40012 is visible when the group is made
    group.Gather(kSelf, 100, controls);
    ASSERT_EQ(group.ContainedControls().size(), 3u);
    // ... and hidden by its part before the group collapses.
    page.controls[40012].visible = false;
    const std::map<int, FakeGroupPage::State> before = page.controls;

    group.Toggle(page);
    EXPECT_FALSE(group.IsExpanded());
    EXPECT_EQ(page.groupHeight, 22);
    EXPECT_EQ(page.controls[40010].top, -30);       // above: untouched
    EXPECT_EQ(page.controls[40011].top, 25 - 78);   // every control below the top moves by 100 - 22
    EXPECT_EQ(page.controls[40013].top, 90 - 78);
    EXPECT_EQ(page.controls[40014].top, 130 - 78);
    EXPECT_EQ(page.controls[45011].top, 0);
    EXPECT_EQ(page.controls[-1].top, -20);          // a label above stays
    EXPECT_EQ(page.controls[-2].top, 28 - 78);      // labels below the top move
    EXPECT_EQ(page.controls[-3].top, 133 - 78);
    EXPECT_FALSE(page.controls[-2].visible);        // a label inside hides
    EXPECT_TRUE(page.controls[-3].visible);
    EXPECT_FALSE(page.controls[40011].visible);     // inside: hidden
    EXPECT_TRUE(page.controls[40013].visible);      // over the lower edge: moved, not hidden
    EXPECT_TRUE(page.controls[40014].visible);

    // SetExpanded with the current state does nothing.
    group.SetExpanded(false, page);
    EXPECT_EQ(page.controls[40014].top, 130 - 78);

    group.SetExpanded(true, page);
    EXPECT_TRUE(group.IsExpanded());
    EXPECT_EQ(page.groupHeight, 100);
    for (const auto& [id, state] : before) {
        SCOPED_TRACE(id);
        EXPECT_EQ(page.controls[id].top, state.top);
        EXPECT_EQ(page.controls[id].visible, state.visible);  // 40012 stays hidden
    }
    group.Collapse(page);
    group.Collapse(page);
    EXPECT_EQ(page.controls[40014].top, 130 - 78);
}

}  // namespace
