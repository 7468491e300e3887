// The document's "Export Flowchart": a BASIC export writes the chosen file
// and starts no tool; an assembly export of a flowchart that is not bound
// to a plain PIC is refused before any dialog; a flowchart name that is
// not on the sheet writes the export error text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/vexo_doc.h"
#include "core/context.h"
#include "core/design_file.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_start.h"
#include "support/core/file_text.h"
#include "support/flowchart/flowchart_designs.h"

namespace fs = std::filesystem;

namespace {

class FlowchartExportDocTest : public ::testing::Test {
protected:
    // A design file with a flowchart on a chip of the type, opened.
    void OpenWithChip(const std::string& type) {
        ResetCoreContext();
        char pattern[] = "/tmp/vexo-export-doc-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        StartWaitStop f = BuildStartWaitStop(1000, 0.5);
        auto* chip = new KX_CHIP::CChip;
        chip->typeName = type;
        chip->AttachToCircuit(f.design.get());
        chip->Offset(CSize(400, 0));
        f.design->AddChild(chip);
        chip->flowchartName = f.start->name;
        name = f.start->name;
        f.start->GenerateProgram(program);
        const std::string path = (dir / "blink.wzn").string();
        ASSERT_TRUE(SaveDesignFile(*f.design, path));
        ASSERT_TRUE(doc.OnOpenDocument(path));
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
        ResetCoreContext();
    }

    ScriptedUiService ui;
    ScriptedProcessRunner runner;
    ServiceScope scope{&ui, nullptr, nullptr, nullptr, &runner};
    fs::path dir;
    CVexoDoc doc;
    std::string name;
    std::string program;
};

TEST_F(FlowchartExportDocTest, BasicWritesTheChosenFileAndStartsNothing) {
    OpenWithChip("PICAXE18");
    const fs::path chosen = dir / "out.bas";
    ui.fileChoices = {chosen.string()};
    EXPECT_TRUE(doc.ExportFlowchartProgram(name, false));
    EXPECT_EQ(ReadFileText(chosen), program);
    EXPECT_FALSE(program.empty());
    EXPECT_TRUE(runner.started.empty());
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].title, "Save As BASIC File");
    EXPECT_EQ(ui.fileDialogs[0].defaultExtension, "bas");
    EXPECT_EQ(ui.fileDialogs[0].startName, (dir / "blink.bas").string());
    // Only the chosen file was written.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);

    // A name that is not on the sheet: the export error text.
    ui.fileChoices = {chosen.string()};
    EXPECT_TRUE(doc.ExportFlowchartProgram("no such flowchart", false));
    EXPECT_EQ(ReadFileText(chosen), "Error in export");
    std::ostringstream out;
    EXPECT_EQ(doc.WriteFlowchartExport(out, "no such flowchart"), 823);
}

TEST_F(FlowchartExportDocTest, AssemblyOfAStampChipIsRefusedBeforeAnyDialog) {
    OpenWithChip("STAMP1");
    EXPECT_FALSE(doc.ExportFlowchartProgram(name, true));
    EXPECT_EQ(ui.messages, std::vector<std::string>{LoadStringResource(986)});
    EXPECT_TRUE(ui.fileDialogs.empty());
    EXPECT_TRUE(runner.started.empty());
}

TEST_F(FlowchartExportDocTest, AssemblyOfAPicStartsTheExportToolInItsRunFolder) {
    OpenWithChip("PIC16F84");
    const fs::path chosen = dir / "out.asm";
    ui.fileChoices = {chosen.string()};
    // The scripted tool leaves neither log nor listing.
    EXPECT_TRUE(doc.ExportFlowchartProgram(name, true));
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].title, "Save As ASSEMBLY File");
    EXPECT_EQ(ui.fileDialogs[0].startName, (dir / "blink.asm").string());
    ASSERT_EQ(runner.started.size(), 1u);
    const ProcessRequest& r = runner.started[0];
    ASSERT_GE(r.argv.size(), 2u);
    EXPECT_EQ(r.argv[1], "-m5");
    EXPECT_EQ(r.argv.back(), "-f" + r.workFolder + "ZBExport.bas");
    EXPECT_FALSE(fs::exists(r.workFolder));
    EXPECT_EQ(ReadFileText(chosen), "");
}

}  // namespace
