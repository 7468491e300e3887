// Handing a flowchart's program to the programmer and export tools, with
// the programmer stand-in installed as the plug-ins: what it was given,
// the verdicts of its logs, Cancel, a tool that leaves no log, the
// refusals of the transfer command and the assembly export.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "chip_fixture.h"
#include "core/chip_programmer.h"
#include "platform/string_table.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_transfer.h"
#include "support/core/file_text.h"
#include "support/flowchart/flowchart_designs.h"

namespace {

namespace fs = std::filesystem;

// A wait block that reports the program features and the code a test asks
// for, standing for the blocks that use them.
class FeatureBlock : public CFlowWait {
public:
    // Feature bits and error code, set by the test once the block is placed. Both at 0 leave the
    // block without special features or an error of its own.
    int features = 0;
    int code = 0;
    int GetFeatureFlags() override { return features; }
    // Runs the real wait block first so that its program lines are there, then replaces the error
    // only for a code other than 0; with 0 the base class's own result stands.
    std::string GetBasicLines(int& error, CFlowStart* compiled) override {
        std::string lines = CFlowWait::GetBasicLines(error, compiled);
        if (code) error = code;
        return lines;
    }
};

class TransferTest : public chip_test::ChipFixture {
protected:
    void SetUp() override {
        ChipFixture::SetUp();
        // mkdtemp overwrites the six X characters in place, so the string must be writable and end
        // in exactly these.
        std::string pattern = (fs::temp_directory_path() / "vexo-plugins-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The closing slash matters, because the tool names and the record and settings files are
        // appended as plain text.
        plugIns = pattern + "/";
        for (const char* tool : {kPicprogTool, kMadLabTool}) {
            fs::create_directories(fs::path(plugIns + tool).parent_path());
            fs::copy_file(std::string(VEXO_TOOLS_DIR) + "/programmer-standin", plugIns + tool);
        }
        previousFolder = SetPlugInsFolder(plugIns);
    }
    void TearDown() override {
        // Points the program back to its earlier folder before the temporary one disappears. The
        // error code passed to remove_all keeps a failed removal from throwing, so the base
        // class's TearDown still runs.
        SetPlugInsFolder(previousFolder);
        std::error_code ec;
        fs::remove_all(plugIns, ec);
        ChipFixture::TearDown();
    }

    // Head, feature block, stop, and a chip of the type running it.
    void BuildFlowchart(const std::string& type, int features = 0, int code = 0) {
        // The feature bits and code are set before CheckFlowchart runs. The chip is tied to the
        // flowchart through its name, which some tests change to detach it.
        FlowchartLayout layout(*design);
        head = layout.Head(new CFlowStart, CPoint(200, 120));
        block = layout.Next(new FeatureBlock);
        block->features = features;
        block->code = code;
        layout.Next(new CFlowStop);
        chip = Place(type, CPoint(400, 0));
        chip->flowchartName = head->name;
        head->CheckFlowchart();
    }
    // Opening the stream truncates the file, so each call replaces the earlier settings entirely.
    // They stand one to a line, such as nolog and exit=2.
    void Configure(const std::string& tool, const std::string& settings) {
        std::ofstream(plugIns + tool + ".standin") << settings;
    }
    std::string Recorded(const std::string& tool = kPicprogTool) const { return ReadFileText(plugIns + tool + ".record"); }
    // The record file stays after a run, so a test that starts more than one run has to remove it
    // before asking again.
    bool Started(const std::string& tool = kPicprogTool) const { return fs::exists(plugIns + tool + ".record"); }
    // Takes the first line starting with the key and a colon and returns what follows: for args,
    // five characters are cut off. A missing key gives (none).
    std::string RecordedLine(const std::string& key, const std::string& tool = kPicprogTool) const {
        std::istringstream lines(Recorded(tool));
        for (std::string l; std::getline(lines, l);)
            if (l.rfind(key + ":", 0) == 0) return l.substr(key.size() + 1);
        return "(none)";
    }
    std::string Text(int id) const { return LoadStringResource(id); }

    // Declared before the scope that takes its address: members are built in order and destroyed
    // in reverse, so it outlives the scope.
    ScriptedProgress progress;
    ServiceScope progressScope{nullptr, nullptr, nullptr, nullptr, nullptr, &progress};
    std::string plugIns;
    std::string previousFolder;
    CFlowStart* head = nullptr;
    FeatureBlock* block = nullptr;
    KX_CHIP::CChip* chip = nullptr;
};

TEST_F(TransferTest, APicaxe18xAtPortTwoIsProgrammedAndPasses) {
    BuildFlowchart("PICAXE18X");
    design->programmerPort = 2;  // the programmer stays "- Select -"
    ui.answers = {MessageAnswer::Yes};
    head->ProgramChip();

    // Port 2 shows up as -c2, and the source is named without a folder because the tool runs
    // inside the folder that holds it.
    EXPECT_EQ(RecordedLine("args"), "-m6 -t18 -p18x -c2 -w5 -fZBProg.bas");
    // The tool got the generated program, in a folder of its own that is
    // gone again.
    std::string program;
    head->GenerateProgram(program);
    EXPECT_EQ(ReadFileText(plugIns + kPicprogTool + ".program"), program);
    const std::string cwd = RecordedLine("cwd");
    EXPECT_NE(cwd, fs::current_path().string());
    EXPECT_FALSE(fs::exists(cwd)) << cwd;
    // A pass shows nothing beyond the question.
    EXPECT_EQ(ui.messages, std::vector<std::string>{Text(kIdsTransferQuestion)});
    EXPECT_EQ(progress.statuses, (std::vector<int>{983, 984, 985}));
    EXPECT_EQ(progress.completed, 1);
    EXPECT_EQ(progress.closed, 1);
    EXPECT_EQ(design->GetProgramLanguage(), 1);
}

TEST_F(TransferTest, LogsGiveTheirVerdict) {
    struct LogCase {
        std::string setting;  // as the stand-in's setting file escapes it
        std::string shown;    // empty: passed
    };
    // A log passes if it starts with pass in upper or lower case, whatever follows. Otherwise its
    // first line is shown without trailing blanks, and PAS, one letter short, counts as a failure.
    const std::vector<LogCase> cases = {
        {"PASS\\r\\n", ""},
        {"pass", ""},
        {"PaSs with words", ""},
        {"FAIL: no chip\\r\\n", "FAIL: no chip"},
        {"FAIL: no chip\\n", "FAIL: no chip"},
        {"FAIL: no chip", "FAIL: no chip"},
        {"FAIL: no chip  \\t", "FAIL: no chip"},
        {"FAIL: no chip\\r\\nsecond line\\r\\n", "FAIL: no chip"},
        {"PAS", "PAS"},
    };
    BuildFlowchart("PICAXE18");
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.setting);
        ui.messages.clear();
        Configure(kPicprogTool, "log=" + c.setting + "\n");
        ProgrammerRun run;
        // Calling the steps one by one leaves the folder in place until the test deletes it, so
        // its path can be compared first.
        ASSERT_TRUE(WriteProgrammerSource(run, "main:\n", nullptr));
        // The 1 does not say that the chip was programmed: the failing logs return it too.
        EXPECT_EQ(RunProgrammerTool(design.get(), "PICAXE18", run), 1);
        EXPECT_EQ(ui.messages, c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shown});
        EXPECT_EQ(RecordedLine("cwd") + "/", run.Folder());
        DeleteProgrammerFiles(run);
        EXPECT_FALSE(fs::exists(run.Folder()));
    }
}

TEST(LogVerdictTest, OnlyTheFirstLineOfTheFirst200BytesIsShown) {
    const std::string longLine(300, 'x');
    EXPECT_EQ(ReadLogVerdict(longLine).message, std::string(200, 'x'));
    EXPECT_FALSE(ReadLogVerdict(longLine).passed);
    EXPECT_EQ(ReadLogVerdict("E\n").message, "E");
    EXPECT_EQ(ReadLogVerdict("\r\nlater").message, "");
    EXPECT_TRUE(ReadLogVerdict("PASS").passed);
    EXPECT_FALSE(ReadLogVerdict("").passed);
}

TEST_F(TransferTest, CancelEndsTheToolAndReadsNoLog) {
    BuildFlowchart("PICAXE18");
    Configure(kPicprogTool, "wait_ms=30000\nlog=FAIL: should not be read\n");
    // Cancel is pressed once the tool has started (it records first).
    struct CancelOnceStarted : ScriptedProgress {
        std::string record;
        bool PumpMessages() override {
            // Cancelling is scheduled once, for the pump after those counted so far: with pumps at
            // 41, cancelAtPump becomes 42. Waiting for the record makes sure that the tool has
            // started.
            if (cancelAtPump == 0 && fs::exists(record)) cancelAtPump = pumps + 1;
            return ScriptedProgress::PumpMessages();
        }
    } progress;
    progress.record = plugIns + kPicprogTool + ".record";
    ServiceScope cancelling(nullptr, nullptr, nullptr, nullptr, nullptr, &progress);
    ProgrammerRun run;
    ASSERT_TRUE(WriteProgrammerSource(run, "main:\n", nullptr));
    // Cancelling also returns 1, so the outcome shows only in the message and the progress counts:
    // closed once, never completed.
    EXPECT_EQ(RunProgrammerTool(design.get(), "PICAXE18", run), 1);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Programming Cancelled"});
    EXPECT_EQ(progress.closed, 1);
    EXPECT_EQ(progress.completed, 0);
    // Ended before it read its program or wrote a log.
    EXPECT_TRUE(Started());
    EXPECT_FALSE(fs::exists(plugIns + kPicprogTool + ".program"));
    EXPECT_FALSE(fs::exists(run.File("ZBProg.log")));
}

TEST_F(TransferTest, AToolEndingWithoutALogIsReported) {
    BuildFlowchart("PICAXE18");
    Configure(kPicprogTool, "nolog\nexit=2\n");
    ui.answers = {MessageAnswer::Yes};
    head->ProgramChip();
    EXPECT_TRUE(Started());
    ASSERT_EQ(ui.messages.size(), 2u);
    // The first message is the transfer question, the second the report. The exit code 2 adds no
    // message of its own.
    EXPECT_EQ(ui.messages[1], Text(kIdsProgrammerLeftNoLog));
    EXPECT_FALSE(fs::exists(RecordedLine("cwd")));
}

TEST_F(TransferTest, NoDoesNothingAndAMissingChipWritesNothing) {
    BuildFlowchart("PICAXE18");
    ui.answers = {MessageAnswer::No};
    head->ProgramChip();
    EXPECT_FALSE(Started());
    EXPECT_EQ(ui.messages.size(), 1u);

    // With the chip tied to another name, no chip runs this flowchart. The question still comes
    // first, and after Yes the transfer ends without a further message.
    chip->flowchartName = "Another flowchart";
    ui.messages.clear();
    ui.answers = {MessageAnswer::Yes};
    head->ProgramChip();
    EXPECT_FALSE(Started());
    EXPECT_EQ(ui.messages, std::vector<std::string>{Text(kIdsTransferQuestion)});
}

TEST_F(TransferTest, AWarningIsShownAndTheTransferRunsAnErrorStopsIt) {
    BuildFlowchart("PICAXE18", 0, 2004);
    ui.answers = {MessageAnswer::Yes};
    head->ProgramChip();
    ASSERT_GE(ui.messages.size(), 2u);
    // Code 2004 only warns: its text follows the question and the tool still starts. Code 1025
    // below is shown the same way but ends the transfer.
    EXPECT_EQ(ui.messages[1], Text(2004));
    EXPECT_TRUE(Started());

    fs::remove(plugIns + kPicprogTool + ".record");
    block->code = 1025;
    ui.messages.clear();
    ui.answers = {MessageAnswer::Yes};
    head->ProgramChip();
    EXPECT_EQ(ui.messages, (std::vector<std::string>{Text(kIdsTransferQuestion), Text(1025)}));
    EXPECT_FALSE(Started());
}

TEST_F(TransferTest, ProgrammersRefuseWhatTheyCannotProgram) {
    struct RefusalCase {
        std::string type;
        std::string programmer;
        int features;
        std::vector<int> refusals;  // empty: transferred
        int language;               // the dialect chosen
    };
    // The refusals depend on programmer and feature bits together, and their order counts. MadLab
    // PICLAB refuses 0x1, 0x2, 0x20 and 0x10 with 1066, 1067, 1072 and 1070 in that order, while
    // Chip Factory takes the first three but refuses 0x10.
    const std::vector<RefusalCase> cases = {
        {"PIC16F84", "MadLab PICLAB", 0x1, {1066}, 0},
        {"PIC16F84", "MadLab PICLAB", 0x2, {1067}, 0},
        {"PIC16F84", "MadLab PICLAB", 0x20, {1072}, 0},
        {"PIC16F84", "MadLab PICLAB", 0x1 | 0x2 | 0x20 | 0x10, {1066, 1067, 1072, 1070}, 0},
        {"PIC16F84", "Chip Factory", 0x10, {1070}, 1},
        {"PIC16F84", "PIC Logicator", 0x4 | 0x8, {1068, 1069}, 1},
        {"PIC16F84", "Chip Factory", 0x1 | 0x2 | 0x20, {}, 1},
        {"PIC16F84", "Revolution Programmer", 0x4 | 0x8 | 0x10, {}, 1},
        {"STAMP1", "STAMP Controller", 0x10, {}, 0},
        {"PICAXE18X", "PICAXE", 0x3f, {}, 1},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.type + " / " + c.programmer + " / " + std::to_string(c.features));
        design = NewElectronicDesign();
        BuildFlowchart(c.type, c.features);
        design->programmer = c.programmer;
        for (const char* tool : {kPicprogTool, kMadLabTool}) fs::remove(plugIns + tool + ".record");
        ui.messages.clear();
        ui.answers = {MessageAnswer::Yes};
        head->ProgramChip();
        std::vector<std::string> expected{Text(kIdsTransferQuestion)};
        for (int id : c.refusals) expected.push_back(Text(id));
        EXPECT_EQ(ui.messages, expected);
        const std::string tool = c.programmer == "MadLab PICLAB" ? kMadLabTool : kPicprogTool;
        EXPECT_EQ(Started(tool), c.refusals.empty());
        EXPECT_EQ(design->GetProgramLanguage(), c.language);
    }
}

// The PIC part texts come from the design file. Only chips of the model
// table reach the tool, each as one argument; anything else is refused with
// its message before a tool starts (the stand-in then records nothing).
TEST_F(TransferTest, OnlyKnownPicPartsReachTheToolAsOneArgumentEach) {
    struct PartCase {
        std::string programmer;
        std::string part18;
        std::string part28;
        bool started;
        std::vector<std::string> args;  // what the tool was given
    };
    const std::string file = "-fZBProg.bas";
    // Each option is an argument of its own for the first tool, six in all, while the MadLab tool
    // gets the whole option text as a single argument.
    const std::vector<PartCase> cases = {
        {"PIC Logicator", "16F84", "16F873", true, {"-m4", "-t18", "-p16F84", "-c1", "-w5", file}},
        {"PIC Logicator", "16F627A", "16F873", true, {"-m4", "-t18", "-p16F627A", "-c1", "-w5", file}},
        {"Chip Factory", "12F629", "16F873", true, {"-m4", "-t18", "-p12F629", "-c1", "-w5", file}},
        {"Chip Factory", "16F872_USART", "16F873", true, {"-m4", "-t18", "-p16F872_USART", "-c1", "-w5", file}},
        {"MadLab PICLAB", "16F84A", "16F873", true, {"-c1 -fZBProg.bas -m3 -t18 -p16F84A -w3"}},
        // The stored texts of a hostile design.
        {"PIC Logicator", "16F84 -f/etc/hostname -c7", "16F873", false, {}},
        {"PIC Logicator", "16F84 -f/etc/hostname -c7 $(touch /tmp/x);touch /tmp/y", "16F873", false, {}},
        {"MadLab PICLAB", "16F84 -w9", "16F873", false, {}},
        {"PIC Logicator", "-f/etc/hostname", "16F873", false, {}},
        {"PIC Logicator", "16F84;touch", "16F873", false, {}},
        {"PIC Logicator", "16F84|x", "16F873", false, {}},
        {"PIC Logicator", " 16F84", "16F873", false, {}},
        {"PIC Logicator", "16F84\t", "16F873", false, {}},
        {"PIC Logicator", "", "16F873", false, {}},
        {"PIC Logicator", " ", "16F873", false, {}},
        // Not chips of the table: another type, another case, the full type
        // name, a part with no model.
        {"PIC Logicator", "16F999", "16F873", false, {}},
        {"PIC Logicator", "16f84", "16F873", false, {}},
        {"PIC Logicator", "PIC16F84", "16F873", false, {}},
        {"PIC Logicator", "Custom 18", "16F873", false, {}},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.programmer + " | '" + c.part18 + "'");
        design = NewElectronicDesign();
        // A PICAXE18 chip with a PIC programmer gives the 18-pin part text.
        BuildFlowchart("PICAXE18");
        design->programmer = c.programmer;
        design->chipType18 = c.part18;
        design->chipType28 = c.part28;
        const std::string tool = c.programmer == "MadLab PICLAB" ? kMadLabTool : kPicprogTool;
        for (const char* t : {kPicprogTool, kMadLabTool}) fs::remove(plugIns + t + ".record");
        ui.messages.clear();
        ui.answers = {MessageAnswer::Yes};
        head->ProgramChip();
        EXPECT_EQ(Started(tool), c.started);
        if (c.started) {
            std::vector<std::string> given;
            // Reads the arg: lines, one per argument. The args line joins them with spaces and
            // could not show where one ends.
            std::istringstream lines(Recorded(tool));
            for (std::string l; std::getline(lines, l);)
                if (l.rfind("arg:", 0) == 0) given.push_back(l.substr(4));
            EXPECT_EQ(given, c.args);
            EXPECT_EQ(ui.messages, std::vector<std::string>{Text(kIdsTransferQuestion)});
        } else {
            std::string refusal = Text(kIdsUnknownPicPart);
            // The message holds a %s that is replaced by the stored part text as it stands, blanks
            // included; the 2 is the length of the placeholder.
            refusal.replace(refusal.find("%s"), 2, c.part18);
            EXPECT_EQ(ui.messages, (std::vector<std::string>{Text(kIdsTransferQuestion), refusal}));
        }
    }

    // The export hands the 28-pin part of a 28-pin chip on the same way.
    for (const auto& [part28, started] : std::vector<std::pair<std::string, bool>>{
             {"16F873", true}, {"16F872", true}, {"16F873 -m1", false}, {"-m1", false}}) {
        SCOPED_TRACE("export | '" + part28 + "'");
        design = NewElectronicDesign();
        BuildFlowchart("PIC16F872");
        design->chipType28 = part28;
        fs::remove(plugIns + kPicprogTool + ".record");
        ui.messages.clear();
        std::ostringstream out;
        const bool exported = RunAssemblyExport(design.get(), head->name, "28 pin PIC", out);
        EXPECT_EQ(Started(), started);
        EXPECT_EQ(exported, started);
        // The fixed text is 11 characters before the part and 8 after it, 19 together, so for
        // 16F873 the first 25 are compared. The rest is the -f option with a folder that changes
        // from run to run.
        if (started) EXPECT_EQ(RecordedLine("args").substr(0, 19 + part28.size()), "-m5 -t28 -p" + part28 + " -c1 -w5");
    }
}

TEST_F(TransferTest, AChipWithoutAChosenProgrammerAsksForOne) {
    BuildFlowchart("PIC16F84");
    ui.answers = {MessageAnswer::Yes};
    head->ProgramChip();
    EXPECT_EQ(ui.messages, (std::vector<std::string>{Text(kIdsTransferQuestion), Text(kIdsChooseProgrammer)}));
    EXPECT_FALSE(Started());
}

TEST_F(TransferTest, AssemblyExportCopiesTheWholeListing) {
    BuildFlowchart("PIC16F872");
    Configure(kPicprogTool, "asm_bytes=20480\n");
    const std::string target = AssemblyExportTarget(design.get(), head->name);
    EXPECT_EQ(target, "28 pin PIC");
    std::ostringstream out;
    EXPECT_TRUE(RunAssemblyExport(design.get(), head->name, target, out));
    const std::string listing = out.str();
    // The exact size and the last byte show that the copy does not stop early or lose its tail.
    EXPECT_EQ(listing.size(), 20480u);
    EXPECT_EQ(listing.back(), 'X');
    const std::string cwd = RecordedLine("cwd");
    // The export passes the source with its full path, unlike programming, which gives the bare
    // file name.
    EXPECT_EQ(RecordedLine("args"), "-m5 -t28 -p16F873 -c1 -w5 -f" + cwd + "/ZBExport.bas");
    std::string program;
    head->GenerateProgram(program);
    EXPECT_EQ(ReadFileText(plugIns + kPicprogTool + ".program"), program);
    EXPECT_FALSE(fs::exists(cwd));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TransferTest, AssemblyExportReportsFailuresAndAToolThatDoesNotEnd) {
    BuildFlowchart("PIC16F84");
    const struct {
        std::string settings;
        std::string shown;
    } cases[] = {
        {"log=FAIL: bad line 3\\r\\n\n", "FAIL: bad line 3"},
        {"nolog\n", LoadStringResource(kIdsProgrammerLeftNoLog)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        Configure(kPicprogTool, c.settings);
        ui.messages.clear();
        std::ostringstream out;
        // The result is true although no listing came out: the tool ended by itself and its
        // problem was shown in a message.
        EXPECT_TRUE(RunAssemblyExport(design.get(), head->name, "18 pin PIC", out));
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(ui.messages, std::vector<std::string>{c.shown});
    }
    // A tool still running at the limit is ended and reported.
    Configure(kPicprogTool, "wait_ms=30000\n");
    ui.messages.clear();
    ProgrammerRun run;
    long process = 0;
    ASSERT_EQ(design->RunChipProgrammer("18 pin PIC", process, 1, run.Folder()), 1);
    std::ostringstream out;
    EXPECT_FALSE(WaitForExportResult(run, process, out, 100));
    EXPECT_EQ(ui.messages, std::vector<std::string>{Text(kIdsExportError)});
}

TEST_F(TransferTest, AssemblyExportNeedsAPlainPicOrAPicClass) {
    // Two ways to a target: a chip running the flowchart decides by its type, and without one the
    // design's stored class is used. A PICAXE18 chip gives none, and so do the classes STAMP and
    // Generic.
    const struct {
        std::string type;  // empty: no chip
        std::string designClass;
        std::string target;
    } cases[] = {
        {"PIC16F84", "", "18 pin PIC"},       {"PIC16F84A", "", "18 pin PIC"},
        {"Custom 18", "", "18 pin PIC"},      {"PIC16F872", "", "28 pin PIC"},
        {"PIC16F872_USART", "", "28 pin PIC"}, {"PICTalk", "", "28 pin PIC"},
        {"PICAXE18", "", ""},                 {"STAMP1", "", ""},
        {"Generic", "", ""},                  {"", "18 pin PIC", "18 pin PIC"},
        {"", "28 pin PIC (USART)", "28 pin PIC (USART)"}, {"", "STAMP", ""},
        {"", "Generic", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type + " / " + c.designClass);
        design = NewElectronicDesign();
        BuildFlowchart(c.type.empty() ? "PICAXE18" : c.type);
        if (c.type.empty()) {
            chip->flowchartName = "elsewhere";
            design->chipPackage = c.designClass;
        }
        EXPECT_EQ(AssemblyExportTarget(design.get(), head->name), c.target);
    }
    EXPECT_EQ(AssemblyExportTarget(design.get(), "no such flowchart"), "");
}

TEST_F(TransferTest, TheExportDialogOffersAssemblyOnlyWithTheTool) {
    BuildFlowchart("PIC16F84");
    FlowExportChoices choices = OpenFlowExportDialog(design.get());
    EXPECT_EQ(choices.flowcharts, std::vector<std::string>{head->name});
    EXPECT_EQ(choices.languages, (std::vector<std::string>{"BASIC (STAMP)", "BASIC (Revolution)", "Assembly"}));
    choices.language = 2;
    // The answer is true for Assembly, at index 2, and false for the BASIC dialect tried below,
    // but the choice is stored in the design in both cases.
    EXPECT_TRUE(CommitFlowExportDialog(design.get(), choices));
    EXPECT_EQ(design->GetProgramLanguage(), 2);
    EXPECT_EQ(design->exportFlowchartName, head->name);
    choices.language = 1;
    EXPECT_FALSE(CommitFlowExportDialog(design.get(), choices));
    EXPECT_EQ(design->GetProgramLanguage(), 1);

    // The dialog looks for the tool when it opens, so deleting the file drops the Assembly entry.
    // The new design lists Flowchart 1 with nothing built in it by the test.
    fs::remove(plugIns + kPicprogTool);
    auto empty = NewElectronicDesign();
    const FlowExportChoices without = OpenFlowExportDialog(empty.get());
    EXPECT_EQ(without.languages, (std::vector<std::string>{"BASIC (STAMP)", "BASIC (Revolution)"}));
    EXPECT_EQ(without.flowcharts, std::vector<std::string>{"Flowchart 1"});
}

}  // namespace
