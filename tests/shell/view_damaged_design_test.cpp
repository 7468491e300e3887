// Damaged designs edited in the view: what loads can be selected,
// deleted, undone and redone without reaching anything that went (the
// tests run under the sanitizers), and the load says what it repaired.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "components/electronic/ctrl_block.h"
#include "shell/vexo_app.h"
#include "support/core/part_search.h"
#include "view_editing_fixture.h"

namespace {

const std::string kSeeds = VEXO_SOURCE_DIR "/fuzz/corpus/design/";

using ViewDamagedDesignTest = shelltest::ViewEditingFixture;
using parttest::Find;

// The example's control block with one of its wires stored empty across:
// the wire's end then lay beside the wire its link names, and deleting
// the block reached a wire that one of its contents had taken along.
TEST_F(ViewDamagedDesignTest, AControlBlockWithAnEmptyWireIsDeletedUndoneAndRedone) {
    const std::string file = kSeeds + "block-delete-wrong-reference.wzn";
    const std::string said = "a wire's extent (13048, 96, 13048, 129) is empty across; it is made one pixel wide";
    ASSERT_TRUE(doc.OnOpenDocument(file));
    view->OnUpdate(1);
    // The edits below run even when the load said something else: they
    // are what must not reach freed memory.
    EXPECT_EQ(ui.messages.size(), 1u);
    const std::string message = ui.messages.empty() ? "" : ui.messages[0];
    EXPECT_NE(message.find(said), std::string::npos) << message;
    auto* block = Find<CCtrlBlock>(*Design());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Contents().size(), 5u);
    EXPECT_EQ(block->Rails().size(), 2u);
    Click(block->GetTitle()->bounds.CenterPoint());
    bool several = false;
    ASSERT_EQ(view->GetSelectedPart(several), block);
    ASSERT_TRUE(view->OnCommand(kCmdDelete));
    EXPECT_EQ(Find<CCtrlBlock>(*Design()), nullptr);
    EXPECT_EQ(ComponentCount(), 2);  // the earth and the resistor outside the block
    ASSERT_TRUE(view->OnCommand(kCmdUndo));
    block = Find<CCtrlBlock>(*Design());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Contents().size(), 5u);
    EXPECT_EQ(block->Rails().size(), 2u);
    ASSERT_TRUE(view->OnCommand(kCmdRedo));
    EXPECT_EQ(Find<CCtrlBlock>(*Design()), nullptr);
    EXPECT_EQ(ComponentCount(), 2);

    // The converter prints the same warning on its standard error.
    std::ostringstream out, err;
    RunVexo({file}, out, err);
    EXPECT_NE(err.str().find(said + "\n"), std::string::npos) << err.str();
    EXPECT_NE(out.str().find("</"), std::string::npos) << "no document";
}

// Mutated examples whose lists the load had to mend (the warning says
// how): everything selected and deleted, the deletion undone and redone,
// must meet only parts of the design.
TEST_F(ViewDamagedDesignTest, DesignsWithMendedListsAreSelectedDeletedUndoneAndRedone) {
    struct Case {
        const char* file;
        const char* said;
    };
    const Case cases[] = {
        {"select-all-delete-1.wzn", "a CResistor stored in "},
        {"select-all-delete-2.wzn", "a CCtrlBlockRail stored in "},
    };
    auto countParts = [&] {
        int n = 0;
        CPartIterator it(Design());
        while (it.Next()) ++n;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ui.messages.clear();
        ASSERT_TRUE(doc.OnOpenDocument(kSeeds + c.file));
        view->OnUpdate(1);
        view->OnActivateView(true, view.get(), nullptr);
        std::string said;
        for (const std::string& m : ui.messages) said += m + "\n";
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        const int loaded = countParts();
        ASSERT_GT(loaded, 0);
        ASSERT_TRUE(view->OnCommand(kCmdSelectAll));
        ASSERT_TRUE(view->OnCommand(kCmdDelete));
        const int left = countParts();
        EXPECT_LT(left, loaded);
        ASSERT_TRUE(view->OnCommand(kCmdUndo));
        EXPECT_EQ(countParts(), loaded);
        ASSERT_TRUE(view->OnCommand(kCmdRedo));
        EXPECT_EQ(countParts(), left);
    }
}

}  // namespace
