// The programmer's command: which tool, its argument vector and working
// folder, and the command line as text, for every programmer, target and
// refusal.
#include <gtest/gtest.h>

#include "core/chip_programmer.h"
#include "core/circuit.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "support/electronic/electronic_designs.h"

namespace {

struct CommandCase {
    std::string programmer;  // empty: the new design's own setting
    int port;
    std::string target;
    bool exportRun;
    int refusal;           // 0 when a command is built
    std::string line;      // the command line as text
    std::string tool;      // relative to the plug-ins folder
    std::vector<std::string> args;  // empty: the line's switches split at blanks
};

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
    for (char c : line + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    return out;
}

const char* const kPicprog = "TechSupplies/Picprog.exe";
const char* const kMadLab = "Madlab/piclab.exe";

TEST(ProgrammerCommandTest, EveryProgrammerTargetAndRefusal) {
    const std::vector<CommandCase> cases = {
        // The examples.
        {"PICAXE", 2, "PICAXE18X", false, 0, " -m6 -t18 -p18x -c2 -w5 -fZBProg.bas", kPicprog, {}},
        {"Chip Factory", 1, "PIC16F84A", false, 0, " -m4 -t18 -p16F84A -c1 -w5 -fZBProg.bas", kPicprog, {}},
        {"MadLab PICLAB", 1, "PIC16F84A", false, 0, " \"-c1 -fZBProg.bas -m3 -t18 -p16F84 -w3\"", kMadLab,
         {"-c1 -fZBProg.bas -m3 -t18 -p16F84 -w3"}},
        {"STAMP Controller", 3, "STAMP1", false, 0, " -m2 -c3 -w5 -fZBProg.bas", kPicprog, {}},
        {"Revolution Programmer", 4, "PIC16F872_USART", false, 0, " -m4 -t28 -p16F872_USART -c4 -w5 -fZBProg.bas",
         kPicprog, {}},
        {"Revolution Programmer", 1, "STAMP", false, 0, " -m3 -t18 -p16F84 -c1 -w5 -fZBProg.bas", kPicprog, {}},
        // Rule 1: a generic chip, whatever the programmer.
        {"PICAXE", 1, "Generic", false, 981, "", "", {}},
        {"MadLab PICLAB", 1, "Generic", false, 981, "", "", {}},
        // Rule 2: MadLab by class; the 28-pin switch names the 28-pin part.
        {"MadLab PICLAB", 2, "STAMP", false, 0, " \"-c2 -fZBProg.bas -m2 -t18 -p16F84 -w3\"", kMadLab,
         {"-c2 -fZBProg.bas -m2 -t18 -p16F84 -w3"}},
        {"MadLab PICLAB", 1, "28 pin PIC", false, 0, " \"-c1 -fZBProg.bas -m3 -t28 -p16F873 -w3\"", kMadLab,
         {"-c1 -fZBProg.bas -m3 -t28 -p16F873 -w3"}},
        // Rules 3 and 4: the STAMP programmer takes only the STAMP1 types.
        {"STAMP Controller", 1, "STAMP1 (ext. PBASIC)", false, 0, " -m2 -c1 -w5 -fZBProg.bas", kPicprog, {}},
        {"STAMP Controller", 1, "PICAXE18", false, 980, "", "", {}},
        {"STAMP Controller", 1, "STAMP", false, 980, "", "", {}},
        // Rules 5 and 6: PICAXE; the type's digits in lower case.
        {"PICAXE", 1, "STAMP1", false, 982, "", "", {}},
        {"PICAXE", 1, "STAMP1 (ext. PBASIC)", false, 982, "", "", {}},
        {"PICAXE", 3, "PICAXE28A", false, 0, " -m6 -t28 -p28a -c3 -w5 -fZBProg.bas", kPicprog, {}},
        {"PICAXE", 1, "PICAXE08", false, 0, " -m6 -t08 -p08 -c1 -w5 -fZBProg.bas", kPicprog, {}},
        // ... and refuses what is no PICAXE type.
        {"PICAXE", 1, "PIC16F84", false, 65401, "", "", {}},
        {"PICAXE", 1, "STAMP", false, 65401, "", "", {}},
        {"PICAXE", 1, "PICAXE", false, 65401, "", "", {}},
        {"PICAXE", 1, "PICAXE18X -f/etc/hostname", false, 65401, "", "", {}},
        {"PICAXE", 1, "PICAXE18M2", false, 65401, "", "", {}},
        // Rule 7: PICTalk.
        {"Chip Factory", 1, "PICTalk", false, 0, " -m6 -t28 -p28 -c1 -w5 -fZBProg.bas", kPicprog, {}},
        // Rule 8: the plain PIC types by name, anything else by the 18-pin part.
        {"PIC Logicator", 1, "PIC12F629", false, 0, " -m4 -t08 -p12F629 -c1 -w5 -fZBProg.bas", kPicprog, {}},
        {"PIC Logicator", 1, "PIC16F627", false, 0, " -m4 -t18 -p16F627 -c1 -w5 -fZBProg.bas", kPicprog, {}},
        {"PIC Logicator", 1, "PIC16F627A", false, 0, " -m4 -t18 -p16F627A -c1 -w5 -fZBProg.bas", kPicprog, {}},
        {"PIC Logicator", 1, "PIC16F84", false, 0, " -m4 -t18 -p16F84 -c1 -w5 -fZBProg.bas", kPicprog, {}},
        {"Chip Factory", 1, "PIC16F872", false, 0, " -m4 -t28 -p16F872 -c1 -w5 -fZBProg.bas", kPicprog, {}},
        {"Chip Factory", 1, "Custom 28", false, 0, " -m4 -t18 -p16F84 -c1 -w5 -fZBProg.bas", kPicprog, {}},
        {"Chip Factory", 1, "28 pin PIC", false, 0, " -m4 -t18 -p16F84 -c1 -w5 -fZBProg.bas", kPicprog, {}},
        {"Revolution Programmer", 1, "pic16f84", false, 0, " -m4 -t18 -p16F84 -c1 -w5 -fZBProg.bas", kPicprog, {}},
        // A type name that only begins like a plain PIC gives nothing of its own.
        {"Chip Factory", 1, "PIC16F872 -f/etc/hostname", false, 0, " -m4 -t18 -p16F84 -c1 -w5 -fZBProg.bas", kPicprog, {}},
        // No programmer chosen: the family's own, or a request to choose.
        {"", 2, "PICAXE18X", false, 0, " -m6 -t18 -p18x -c2 -w5 -fZBProg.bas", kPicprog, {}},
        {"- Select - ", 1, "PICAXE28X", false, 0, " -m6 -t28 -p28x -c1 -w5 -fZBProg.bas", kPicprog, {}},
        {"", 1, "STAMP1", false, 0, " -m2 -c1 -w5 -fZBProg.bas", kPicprog, {}},
        {"", 1, "PICAXE18", false, 0, " -m6 -t18 -p18 -c1 -w5 -fZBProg.bas", kPicprog, {}},
        {"", 1, "PIC16F84", false, 65400, "", "", {}},
        {"", 1, "18 pin PIC", false, 65400, "", "", {}},
        // Export: the tool always, by pin count; the file in the run's folder.
        {"", 1, "28 pin PIC", true, 0, " -m5 -t28 -p16F873 -c1 -w5 -f/run dir/ZBExport.bas", kPicprog,
         {"-m5", "-t28", "-p16F873", "-c1", "-w5", "-f/run dir/ZBExport.bas"}},
        {"MadLab PICLAB", 2, "28 pin PIC (USART)", true, 0, " -m5 -t28 -p16F873 -c2 -w5 -f/run dir/ZBExport.bas",
         kPicprog, {"-m5", "-t28", "-p16F873", "-c2", "-w5", "-f/run dir/ZBExport.bas"}},
        {"", 1, "18 pin PIC", true, 0, " -m5 -t18 -p16F84 -c1 -w5 -f/run dir/ZBExport.bas", kPicprog,
         {"-m5", "-t18", "-p16F84", "-c1", "-w5", "-f/run dir/ZBExport.bas"}},
        {"", 1, "Generic", true, 0, " -m5 -t18 -p16F84 -c1 -w5 -f/run dir/ZBExport.bas", kPicprog,
         {"-m5", "-t18", "-p16F84", "-c1", "-w5", "-f/run dir/ZBExport.bas"}},
    };
    const std::string previous = SetPlugInsFolder("/plug ins");
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.programmer + " | " + c.target + (c.exportRun ? " | export" : ""));
        auto design = NewElectronicDesign();
        if (!c.programmer.empty()) design->programmer = c.programmer;
        design->programmerPort = c.port;
        ProgrammerCommand command;
        const int refusal = BuildProgrammerCommand(*design, c.target, c.exportRun, "/run dir", command);
        EXPECT_EQ(refusal, c.refusal);
        if (c.refusal != 0) continue;
        EXPECT_EQ(command.commandLine, c.line);
        EXPECT_EQ(command.tool, std::string("/plug ins/") + c.tool);
        EXPECT_EQ(command.args, c.args.empty() ? Split(c.line) : c.args);
        EXPECT_EQ(command.workFolder, "/run dir");
    }
    SetPlugInsFolder(previous);
}

TEST(ProgrammerCommandTest, RunChipProgrammerStartsTheToolOrSaysWhyNot) {
    ScriptedUiService ui;
    ScriptedProcessRunner runner;
    ServiceScope scope(&ui, nullptr, nullptr, nullptr, &runner);
    const std::string previous = SetPlugInsFolder("/p");
    auto design = NewElectronicDesign();
    design->programmer = "PICAXE";
    design->programmerPort = 2;
    long process = 0;

    EXPECT_EQ(design->RunChipProgrammer("PICAXE18X", process, 0, "/w"), 1);
    EXPECT_NE(process, 0);
    ASSERT_EQ(runner.started.size(), 1u);
    EXPECT_EQ(runner.started[0].argv,
              (std::vector<std::string>{"/p/TechSupplies/Picprog.exe", "-m6", "-t18", "-p18x", "-c2", "-w5", "-fZBProg.bas"}));
    EXPECT_EQ(runner.started[0].workFolder, "/w");
    EXPECT_TRUE(ui.messages.empty());

    // A refusal starts nothing and shows its message.
    EXPECT_EQ(design->RunChipProgrammer("STAMP1", process, 0, "/w"), 0);
    EXPECT_EQ(process, 0);
    EXPECT_EQ(runner.started.size(), 1u);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], LoadStringResource(982));

    // A tool that does not start: "Cannot find plug-in."
    runner.startSucceeds = false;
    EXPECT_EQ(design->RunChipProgrammer("PICAXE18X", process, 0, "/w"), 0);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1], "Cannot find plug-in.");
    SetPlugInsFolder(previous);
}

}  // namespace
