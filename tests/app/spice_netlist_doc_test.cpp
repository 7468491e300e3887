// The document's "Save As Spice Netlist": the proposed name, the dialog
// request, the netlist and its model library written beside it, and a
// target that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/vexo_doc.h"
#include "core/context.h"
#include "core/design_file.h"
#include "export/spice_netlist.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "support/core/file_text.h"
#include "support/core/net_fixtures.h"
#include "support/core/test_components.h"

namespace fs = std::filesystem;

namespace {

// Checks how a document saves its netlist, both through the menu command, which asks for a file
// name, and by direct calls with a path. Each test gets its own temporary folder holding a saved
// design that the document has opened. A scripted UI service supplies the dialog answers and
// records the requests and messages, so the tests compare those records with the files found on
// disk.
class SpiceNetlistDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/vexo-spice-doc-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        const std::string design = (dir / "lamp.wzn").string();
        ASSERT_TRUE(SaveDesignFile(*NewTestDesign(), design));
        ASSERT_TRUE(doc.OnOpenDocument(design));
    }
    void TearDown() override {
        // TearDown runs even after a failed SetUp; the error code keeps a failed removal from
        // throwing.
        std::error_code ec;
        fs::remove_all(dir, ec);
        ResetCoreContext();
    }

    ScriptedUiService ui;
    // Member order matters: the scope points at ui, and doc is built after both and destroyed
    // before them.
    ServiceScope scope{&ui};
    fs::path dir;
    CVexoDoc doc;
};

TEST_F(SpiceNetlistDocTest, TheProposedNameReplacesTheLastFourCharacters) {
    // "lamp.wzn" loses ".wzn" and gains ".cir"; a document never opened yields the bare ".cir".
    EXPECT_EQ(doc.GetSpiceNetlistName(), (dir / "lamp.cir").string());
    CVexoDoc untitled;
    EXPECT_EQ(untitled.GetSpiceNetlistName(), ".cir");
}

TEST_F(SpiceNetlistDocTest, TheCommandAsksForANameAndWritesTheNetlistAndItsLibrary) {
    // Differs from the proposed path, so the result shows that the dialog's answer is used.
    const fs::path target = dir / "out" / "lamp.cir";
    fs::create_directory(target.parent_path());
    ui.fileChoices = {target.string()};
    ASSERT_TRUE(doc.OnCommand(kCmdSaveSpiceNetlist));
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_TRUE(ui.fileDialogs[0].save);
    EXPECT_EQ(ui.fileDialogs[0].filter, "Spice Netlist (*.cir)|*.cir||");
    EXPECT_EQ(ui.fileDialogs[0].defaultExtension, "cir");
    EXPECT_EQ(ui.fileDialogs[0].startName, (dir / "lamp.cir").string());
    const std::string netlist = ReadFileText(target);
    // The title takes 26 characters and the padding 44, making a line of 70; rfind from 0 matches
    // only at the start.
    EXPECT_EQ(netlist.rfind("**  Netlist - lamp.cir  **" + std::string(44, ' ') + "\n", 0), 0u);
    // No newline follows the closing .END.
    EXPECT_EQ(netlist.substr(netlist.size() - 4), ".END");
    EXPECT_EQ(ReadFileText(target.parent_path() / "nom.lib"), std::string(SpiceModelLibrary()));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SpiceNetlistDocTest, ALibraryAlreadyBesideTheNetlistIsKept) {
    const std::string own = "* the user's own library\n";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // save.
    std::ofstream(dir / "nom.lib", std::ios::binary) << own;
    ASSERT_TRUE(doc.SaveSpiceNetlist((dir / "a.cir").string()));
    EXPECT_EQ(ReadFileText(dir / "nom.lib"), own);
    EXPECT_FALSE(ReadFileText(dir / "a.cir").empty());
}

TEST_F(SpiceNetlistDocTest, ATargetThatCannotBeWrittenShowsTheMessageAndWritesNothing) {
    // A folder that does not exist cannot take the file.
    const fs::path target = dir / "missing" / "x.cir";
    EXPECT_FALSE(doc.SaveSpiceNetlist(target.string()));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], LoadStringResource(14003) + "\ncannot write " + target.string() +
                                  ": No such file or directory");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(dir / "missing" / "nom.lib"));
}

TEST_F(SpiceNetlistDocTest, ACancelledDialogWritesNothing) {
    // No file choice is scripted, which acts as a cancel; the command still returns true.
    ASSERT_TRUE(doc.OnCommand(kCmdSaveSpiceNetlist));
    EXPECT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "lamp.cir"));
    EXPECT_FALSE(fs::exists(dir / "nom.lib"));
}

}  // namespace
