/*
 * Checks a pane that fills one strip with either a tool bar or the property bar of a part, never
 * both at once. The pane under test owns the decisions; a fake host holds the bars as plain
 * fields, obeys each request and logs or counts some of them. Each test calls the pane, then reads
 * the host's fields to see what was asked for. Attaching the host comes first, and the first
 * successful HidePartProperties makes the tool bar, which the page and folder calls depend on. The
 * strip's width is carried over as one bar replaces the other.
 */
#include "ui/side_pane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/part.h"
#include "ui/property_protocol.h"

namespace {

// The strip's two bars as plain state.
class FakeHost : public SidePaneHost {
public:
    // The defaults describe a bar that has not been made. Destroying the property bar assigns them
    // again, so a width left over from an earlier bar cannot satisfy a later check.
    struct Bar {
        bool exists = false;
        bool enabled = true;
        bool shown = true;
        int width = 0;
    };
    Bar tool;
    Bar prop;
    CPart* shown = nullptr;
    int pages = 15;
    int propertyBarsBuilt = 0;
    int writes = 0;
    // These make the matching create call return false before it touches any state, so a refused
    // bar looks exactly like one that was never requested.
    bool failPropertyBar = false;
    bool failToolBar = false;
    // One log shared by the parts, models and blocks calls, so a test can check their order as
    // well as their arguments.
    std::vector<std::string> folders;
    CCircuit* space = nullptr;
    bool spaceActive = false;
    int spaceResets = 0;

    int spaceTemplateWidth = 0;
    // The Space width is 0 unless a test sets it, which leaves 219 as the widest page.
    int TemplateWidth(int id) const override { return id == 541 ? 219 : id == 646 ? spaceTemplateWidth : 0; }
    void RecalcLayout() override {}
    void RepaintFrame() override {}
    bool SideBarExists() const override { return tool.exists; }
    bool CreateSideBar() override {
        if (failToolBar) return false;
        // A new bar starts at width 0, so any other width a test finds was set by the pane or by
        // the test itself.
        tool = Bar{true, true, true, 0};
        return true;
    }
    bool IsSideBarEnabled() const override { return tool.enabled; }
    void EnableSideBar(bool enable) override { tool.enabled = enable; }
    void ShowSideBar(bool show) override { tool.shown = show; }
    int SideBarWidth() const override { return tool.width; }
    void SetSideBarWidth(int width) override { tool.width = width; }
    void PostRelayout() override {}
    // Exclusive or, so the same bits passed twice restore the pages. From 15, toggling 2 gives 13,
    // which clears the bit ModelsPageExists reads.
    void TogglePages(int bits) override { pages ^= bits; }
    void BindSpaceCircuit(CCircuit* design) override { space = design; }
    bool PartsPageExists() const override { return pages & 1; }
    void RefreshPartsPage(CDocumentView*) override { folders.push_back("parts"); }
    bool IsSpacePageActive() const override { return spaceActive; }
    void ResetSpacePage() override { ++spaceResets; }
    bool ModelsPageExists() const override { return pages & 2; }
    bool BlocksPageExists() const override { return pages & 4; }
    void RootModelsPage(const std::string& p) override { folders.push_back("models " + p); }
    void SelectModelsItem(const std::string& p) override { folders.push_back("model file " + p); }
    void RootBlocksPage(const std::string& p) override { folders.push_back("blocks " + p); }
    void SelectBlocksItem(const std::string& p) override { folders.push_back("block file " + p); }
    std::string ModelsFolder() const override { return "/m"; }
    std::string BlocksFolder() const override { return "/b"; }
    bool PropertyBarExists() const override { return prop.exists; }
    CPart* PropertyBarPart() const override { return prop.exists ? shown : nullptr; }
    bool CreatePropertyBar(int, CPart* part) override {
        if (failPropertyBar) return false;
        prop = Bar{true, true, true, 0};
        shown = part;
        ++propertyBarsBuilt;
        return true;
    }
    void DestroyPropertyBar() override {
        prop = Bar{};
        shown = nullptr;
    }
    int PropertyBarWidth() const override { return prop.width; }
    void SetPropertyBarWidth(int width) override { prop.width = width; }
    void WritePropertyBar() override { ++writes; }
};

// A frame's side pane: attached, with its tool bar made.
struct SidePaneFixture : ::testing::Test {
    // The host is declared before the pane that receives its address, so it is destroyed after it.
    FakeHost host;
    CSidePane pane;
    CPart a;
    CPart b;
    void SetUp() override {
        pane.Attach(&host);
        // With no tool bar yet, this call creates it and returns true to report a change. Tests
        // therefore start with the tool bar as the strip's content.
        ASSERT_TRUE(pane.HidePartProperties());
    }
};

// The wider of the two template widths counts: 219 + 10 = 229, and 252 + 10 = 262. The second pane
// is only attached, which shows that the width is known before a bar exists.
TEST_F(SidePaneFixture, StartsWithTheToolBarAtThePagesWidthPlusTen) {
    EXPECT_EQ(pane.RememberedWidth(), 229);
    // A wider Space page widens the strip it starts with.
    FakeHost wide;
    wide.spaceTemplateWidth = 252;
    CSidePane widePane;
    widePane.Attach(&wide);
    EXPECT_EQ(widePane.RememberedWidth(), 262);
    EXPECT_TRUE(host.tool.exists);
    EXPECT_EQ(host.tool.width, 229);
    EXPECT_FALSE(pane.IsPropertiesShown());
    // Already the content: nothing more to do.
    EXPECT_FALSE(pane.HidePartProperties());
}

TEST_F(SidePaneFixture, ShowingTheSamePartAgainDoesNotRebuildTheBar) {
    host.tool.width = 260;  // the user widened the tool bar
    EXPECT_TRUE(pane.ShowPartProperties(506, &a));
    EXPECT_FALSE(host.tool.enabled);
    EXPECT_FALSE(host.tool.shown);
    EXPECT_EQ(host.tool.width, 0);
    EXPECT_EQ(host.prop.width, 260);
    // False means nothing changed. The count of bars built stays at 1, while another part builds a
    // second bar that takes over the width of 260.
    EXPECT_FALSE(pane.ShowPartProperties(506, &a));
    EXPECT_EQ(host.propertyBarsBuilt, 1);
    EXPECT_TRUE(pane.ShowPartProperties(507, &b));
    EXPECT_EQ(host.propertyBarsBuilt, 2);
    EXPECT_EQ(host.shown, &b);
    EXPECT_EQ(host.prop.width, 260);
}

TEST_F(SidePaneFixture, HiddenStripStaysHiddenAndKeepsTheLastWidthEitherBarHad) {
    ASSERT_TRUE(pane.ShowPartProperties(506, &a));
    host.prop.width = 300;  // the user dragged the property bar wider
    // Hiding sets the live width to 0, so the pane has to remember 300 before that; the later
    // checks get it back from memory, for either bar.
    pane.ToggleVisible();
    EXPECT_FALSE(pane.IsVisible());
    EXPECT_EQ(host.prop.width, 0);
    // Deselecting brings back a hidden, zero-width tool bar.
    EXPECT_TRUE(pane.HidePartProperties());
    EXPECT_TRUE(host.tool.enabled);
    EXPECT_FALSE(host.tool.shown);
    EXPECT_EQ(host.tool.width, 0);
    // Showing the strip restores the property bar's last width.
    pane.ToggleVisible();
    EXPECT_TRUE(pane.IsVisible());
    EXPECT_TRUE(host.tool.shown);
    EXPECT_EQ(host.tool.width, 300);
    // A part shown while hidden gets a zero-width bar, restored on showing.
    pane.ToggleVisible();
    ASSERT_TRUE(pane.ShowPartProperties(506, &b));
    EXPECT_EQ(host.prop.width, 0);
    pane.ToggleVisible();
    EXPECT_EQ(host.prop.width, 300);
}

TEST_F(SidePaneFixture, DeletingTheShownPartBringsBackTheToolBar) {
    ASSERT_TRUE(pane.ShowPartProperties(506, &a));
    pane.HidePartPropertiesFor(&b);  // another part goes: nothing changes
    EXPECT_TRUE(pane.IsPropertiesShown());
    pane.HidePartPropertiesFor(&a);
    EXPECT_FALSE(pane.IsPropertiesShown());
    EXPECT_FALSE(host.prop.exists);
    EXPECT_TRUE(host.tool.enabled);
    EXPECT_TRUE(host.tool.shown);
}

// The result tells whether a property bar exists, not whether it was written: another part, or a
// running exchange, still gives true with no write. Null stands for whichever part is shown, so
// the calls for a and for null make the two writes.
TEST_F(SidePaneFixture, RefreshWritesOnlyTheShownPartAndNotDuringAnExchange) {
    EXPECT_FALSE(pane.RefreshPartProperties(nullptr));  // no property bar
    ASSERT_TRUE(pane.ShowPartProperties(506, &a));
    EXPECT_TRUE(pane.RefreshPartProperties(&b));
    EXPECT_EQ(host.writes, 0);
    EXPECT_TRUE(pane.RefreshPartProperties(&a));
    EXPECT_TRUE(pane.RefreshPartProperties(nullptr));
    EXPECT_EQ(host.writes, 2);
    {
        property_protocol::ExchangeScope running;
        EXPECT_TRUE(pane.RefreshPartProperties(&a));
    }
    EXPECT_EQ(host.writes, 2);
}

TEST_F(SidePaneFixture, FailedBarLeavesNoPropertiesShown) {
    host.tool.width = 260;
    host.failPropertyBar = true;
    EXPECT_FALSE(pane.ShowPartProperties(506, &a));
    EXPECT_FALSE(pane.IsPropertiesShown());
    EXPECT_FALSE(host.prop.exists);
    // The strip is not left empty: the tool bar is back at its width.
    EXPECT_TRUE(host.tool.enabled);
    EXPECT_TRUE(host.tool.shown);
    EXPECT_EQ(host.tool.width, 260);
    // A bar shown before goes, and the tool bar takes its place.
    host.failPropertyBar = false;
    ASSERT_TRUE(pane.ShowPartProperties(506, &a));
    host.failPropertyBar = true;
    // The old bar is gone even though its replacement could not be made, so failure never leaves
    // the previous part's properties on show.
    EXPECT_FALSE(pane.ShowPartProperties(507, &b));
    EXPECT_FALSE(host.prop.exists);
    EXPECT_TRUE(host.tool.shown);
}

TEST_F(SidePaneFixture, PageAndFolderCallsReachTheToolBar) {
    pane.TogglePage(2);
    EXPECT_EQ(host.pages, 13);
    pane.ReloadFolders();  // Models is off: only Blocks
    // Unlike ReloadFolders, this reaches the host although the Models page is off.
    pane.SetModelsFolder("/x");
    pane.SelectBlocksFile("/b/f.wzb");
    pane.RefreshPartsPane(nullptr);
    EXPECT_EQ(host.folders, (std::vector<std::string>{"blocks /b", "models /x", "block file /b/f.wzb", "parts"}));
    pane.RefreshSpacePage();
    EXPECT_EQ(host.spaceResets, 0);
    host.spaceActive = true;
    pane.RefreshSpacePage();
    EXPECT_EQ(host.spaceResets, 1);
    // Null is a valid circuit here; the result is true because a tool bar exists, and the next
    // test gets false without one.
    EXPECT_TRUE(pane.SetSpaceCircuit(nullptr));
}

TEST(SidePaneTest, WithoutAToolBarThePageCallsDoNothing) {
    FakeHost host;
    CSidePane pane;
    pane.Attach(&host);
    EXPECT_FALSE(pane.SetSpaceCircuit(nullptr));
    pane.TogglePage(1);
    pane.ReloadFolders();
    EXPECT_EQ(host.pages, 15);
    EXPECT_TRUE(host.folders.empty());
    host.failToolBar = true;
    EXPECT_FALSE(pane.HidePartProperties());
}

}  // namespace
