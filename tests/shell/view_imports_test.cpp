// Imports of the design view: a design file added as a module, and the
// picture folder command.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/wire.h"
#include "platform/string_table.h"
#include "shell/view_imports.h"
#include "text/picture.h"
#include "view_editing_fixture.h"

namespace {

namespace fs = std::filesystem;
using shelltest::ViewEditingFixture;

// Drives the view's module import and picture folder command against the shared editing fixture,
// and checks the design, the messages and the window events they leave. Each test gets its own
// temporary folder, where module files are written before the view reads them back. An import that
// succeeds only starts a placement, so a pointer move and a press must follow before the design
// holds the new parts. The picture tests build on the same fixture and answer the folder dialog
// through a replaceable callback.
class ImportsTest : public ViewEditingFixture {
protected:
    void SetUp() override {
        ViewEditingFixture::SetUp();
        // mkdtemp writes the final name over the X's in place, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vexo-imports-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // A test's callback can capture its locals by reference, so it must not outlive the test.
        SetPictureFolderDialog({});
        ViewEditingFixture::TearDown();
        // With an error code, a failed cleanup does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A module file: one part and one wire on net 1, saved as a design.
    std::string SaveModule() {
        CVexoDoc module;
        EXPECT_TRUE(module.OnNewDocument());
        auto* part = new CTestConductance;
        part->AttachToCircuit(module.GetDesign());
        // Shifts by the distance still missing, so the top-left ends at (100, 100): a part
        // starting at left 20 moves by 80.
        part->Offset(CSize(100 - part->bounds.left, 100 - part->bounds.top));
        module.GetDesign()->AddChild(part);
        AddTestWire(*module.GetDesign(), CPoint(300, 300), CPoint(400, 300), module.GetDesign()->AllocateNode());
        const std::string path = dir + "/module.wzn";
        EXPECT_TRUE(module.OnSaveDocument(path));
        return path;
    }
    std::vector<unsigned> WireNodes() {
        std::vector<unsigned> nodes;
        // The cast relies on the wire group holding nothing but wires.
        for (CPart* p = Design()->GetGroup(kGroupWires)->firstChild; p; p = p->next) nodes.push_back(static_cast<CWire*>(p)->node);
        return nodes;
    }
    std::string dir;
};

TEST_F(ImportsTest, AModuleFollowsThePointerDropsAtTheClickAndTakesFreshNodes) {
    Design()->gridSize = 10;
    AddWire(CPoint(600, 600), CPoint(700, 600));
    // Read before the import, while the design's own wire is the only one.
    const unsigned ownNode = WireNodes().front();
    const std::string path = SaveModule();
    window.pointer = Dev(CPoint(200, 200));
    view->AddModuleFromFile(path);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_TRUE(view->IsPlacingNewPart());
    EXPECT_TRUE(ViewCtx().modulePending);
    view->OnPlacingMove(Dev(CPoint(300, 400)));
    ASSERT_TRUE(view->OnPlacingPress(Dev(CPoint(300, 400))));
    EXPECT_EQ(ComponentCount(), 1);
    const std::vector<unsigned> nodes = WireNodes();
    ASSERT_EQ(nodes.size(), 2u);
    // Equal numbers would put two wires that never touch on one net.
    EXPECT_NE(nodes[0], nodes[1]);
    // Searches both entries, so the test does not depend on the order of the wires in their group.
    EXPECT_TRUE(std::find(nodes.begin(), nodes.end(), ownNode) != nodes.end());
    // The module's top-left landed where the click put it.
    CRect placed;
    placed.SetRectEmpty();
    Design()->GetGroup(kGroupComponents)->firstChild->UnionBoundsExceptBlocks(placed, true, nullptr, 0);
    // The part was saved at 100 and the click was at 300. Left where it was saved it fails the
    // lower bound; with the click added to its saved place it would sit at 400 and fail the upper
    // one.
    EXPECT_GE(placed.left, 300);
    EXPECT_LT(placed.left, 300 + 100);
}

TEST_F(ImportsTest, WhatIsNoModuleIsReportedAndTheDesignStaysPaused) {
    const std::string notDesign = dir + "/notes.wzn";
    std::ofstream(notDesign) << "these are notes, not a design";
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {notDesign, LoadStringResource(kIdsModuleNotDesign)},
        {dir + "/missing.wzn", LoadStringResource(kIdsFailedToOpenFile) + " : "},
        {dir, LoadStringResource(kIdsFailedToOpenFile) + " : "},  // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ui.messages.clear();
        // Every pass needs a running design again, because the import before it stopped the run.
        Design()->RunControl(CCircuit::kRunStart);
        // Cleared after the start, so that only events of the import itself are examined below.
        window.events.clear();
        view->AddModuleFromFile(c.path);
        ASSERT_EQ(ui.messages.size(), 1u);
        // rfind from position 0 yields 0 only if the message begins with the expected text, which
        // leaves room for a reason after it.
        EXPECT_EQ(ui.messages[0].rfind(c.message, 0), 0u) << ui.messages[0];
        // The platform's reason follows the failed open.
        if (c.message != LoadStringResource(kIdsModuleNotDesign)) {
            EXPECT_GT(ui.messages[0].size(), c.message.size());
        }
        EXPECT_FALSE(view->IsPlacingNewPart());
        EXPECT_NE(std::find(window.events.begin(), window.events.end(), "kill 1"), window.events.end());
        EXPECT_EQ(std::find_if(window.events.begin(), window.events.end(),
                               [](const std::string& e) { return e.rfind("set 1", 0) == 0; }),
                  window.events.end());
    }
}

TEST_F(ImportsTest, ALockedDesignTakesNoModule) {
    // The file is a valid module, so only the lock can account for nothing being placed.
    const std::string path = SaveModule();
    Design()->ToggleFlags(kFileLocked);
    ASSERT_TRUE(Design()->IsLocked());
    window.events.clear();
    view->AddModuleFromFile(path);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(view->IsPlacingNewPart());
    // Unlike a file that fails to load, a locked design does not even get its "kill 1" event.
    EXPECT_TRUE(window.events.empty());
}

class PictureFolderTest : public ImportsTest {
protected:
    CPicture* AddPicture(const std::string& reference, CPoint at) {
        auto* picture = new CPicture;
        picture->SetCircuit(Design());
        picture->SetReference(reference);
        picture->Offset(CSize(at.x - picture->bounds.left, at.y - picture->bounds.top));
        Design()->AddChild(picture);
        return picture;
    }
    std::vector<CPicture*> Pictures() {
        std::vector<CPicture*> out;
        // The iterator yields parts of other kinds too, hence the class check before the cast.
        for (CPartIterator it(Design()); CPart* p = it.Next();)
            if (p->IsKindOf(RUNTIME_CLASS(CPicture))) out.push_back(static_cast<CPicture*>(p));
        return out;
    }
};

TEST_F(PictureFolderTest, EveryPictureTakesTheFolderAndTheChangeCanBeUndone) {
    AddPicture("C:\\old\\one.bmp", CPoint(100, 100));
    AddPicture(".\\Pictures\\two.bmp", CPoint(300, 100));
    Design()->SetModifiedAndSnapshot();
    // Cleared after the snapshot, so the flag seen after the first command comes from that
    // command.
    doc.SetModifiedFlag(false);
    struct Case {
        std::string answer;
        std::string folder;
    };
    for (const Case& c : {Case{"", ".\\Pictures\\Common\\"}, Case{".\\Art", ".\\Art\\"}}) {
        SCOPED_TRACE(c.answer);
        SetPictureFolderDialog([&](std::string& folder) {
            folder = c.answer;
            return true;
        });
        view->OnCommand(kCmdPictureFolder);
        const std::vector<CPicture*> pictures = Pictures();
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_EQ(pictures[0]->GetReference(), c.folder + "one.bmp");
        EXPECT_EQ(pictures[1]->GetReference(), c.folder + "two.bmp");
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(ui.messages.empty());
    }
    // Undo takes the last change back.
    view->OnEditUndo();
    const std::vector<CPicture*> undone = Pictures();
    ASSERT_EQ(undone.size(), 2u);
    // One undo returns to the first pass's folder and not to C:\old\, so each command is an undo
    // step of its own.
    EXPECT_EQ(undone[0]->GetReference(), ".\\Pictures\\Common\\one.bmp");
}

TEST_F(PictureFolderTest, AFolderAPictureCannotTakeStopsTheWalkButWhatChangedIsKept) {
    AddPicture("C:\\old\\one.bmp", CPoint(100, 100));
    doc.SetModifiedFlag(false);
    // Cancel: nothing at all.
    SetPictureFolderDialog([](std::string&) { return false; });
    view->OnCommand(kCmdPictureFolder);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(ui.messages.empty());
    // A folder that does not start with ".\" fails at the first picture.
    SetPictureFolderDialog([](std::string& folder) {
        folder = "/home/pictures";
        return true;
    });
    window.invalidated.clear();
    view->OnCommand(kCmdPictureFolder);
    // Comparing whole vectors also proves that the failure is reported just once.
    EXPECT_EQ(ui.messages, std::vector<std::string>{LoadStringResource(kIdsPictureFolderFailed)});
    ASSERT_EQ(Pictures().size(), 1u);
    EXPECT_EQ(Pictures()[0]->GetReference(), "C:\\old\\one.bmp");
    // The view is repainted even though the walk stopped at a failure.
    EXPECT_FALSE(window.invalidated.empty());
}

}  // namespace
