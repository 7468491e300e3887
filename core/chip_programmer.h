// The command that hands a flowchart's program to an outside programmer
// tool: which tool of the plug-ins folder, its argument vector, the folder
// it works in, and the command line as text (what the tool's users know
// and what a log shows). Built from the design's programmer settings and
// the name of what is programmed (a chip type such as "PICAXE18X", or the
// design's microcontroller class for a flowchart without a chip).
#pragma once

#include <string>
#include <vector>

class CCircuit;

struct ProgrammerCommand {
    std::string tool;               // full path of the program started
    std::vector<std::string> args;  // the arguments after the program
    std::string workFolder;         // the folder the tool works in
    std::string commandLine;        // the command line as text
};

// Message ids of the programmer hand-over.
constexpr int kIdsProgrammerNotStamp = 980;      // "The STAMP programmer cannot program ..."
constexpr int kIdsProgramGeneric = 981;          // "Cannot program using generic microcontroller"
constexpr int kIdsPicaxeNotStamp = 982;          // "This programmer cannot program the STAMP ..."
constexpr int kIdsPlugInMissing = 899;           // "Cannot find plug-in."
constexpr int kIdsChooseProgrammer = 65400;      // no programmer chosen for a chip that needs one
constexpr int kIdsPicaxeOnlyPicaxe = 65401;      // "PICAXE" with a chip of another family
constexpr int kIdsProgrammerLeftNoLog = 65402;   // the tool ended without a verdict
constexpr int kIdsUnknownPicPart = 65404;        // a stored PIC part text that is no known chip

// Programmer names of the string table.
constexpr int kIdsPicLogicator = 890;
constexpr int kIdsRevolutionProgrammer = 891;
constexpr int kIdsChipFactory = 892;
constexpr int kIdsMadLab = 893;
constexpr int kIdsStampController = 894;
constexpr int kIdsPicaxeProgrammer = 1053;

// The tools, relative to the plug-ins folder.
constexpr const char* kPicprogTool = "TechSupplies/Picprog.exe";
constexpr const char* kMadLabTool = "Madlab/piclab.exe";
// The program files the tools are given.
constexpr const char* kProgramFileName = "ZBProg.bas";
constexpr const char* kExportFileName = "ZBExport.bas";

// The programmer the design's setting stands for when a chip of `target`
// is programmed: "PICAXE" for a PICAXE type and "STAMP Controller" for a
// STAMP type when no programmer was chosen (the new design's "- Select -"),
// else the setting itself. Empty when no programmer was chosen and the
// target needs one.
std::string EffectiveProgrammerName(const CCircuit& design, const std::string& target);

// Whether `part` may stand as the 18-pin or 28-pin PIC part text given to
// a programmer tool: a PIC chip type of the model table without its "PIC"
// ("16F84"), or the new design's own part texts. A design file from
// anywhere holds these texts, and each reaches the tool as a switch of its
// own: nothing else is passed on.
bool IsKnownPicPart(const std::string& part);

// Builds the command for `target` (export run when `exportRun`); the tool
// works in `workFolder`, where the export file also lies. Answers 0, or the
// message id of the refusal (nothing is built then). Each value reaches
// the tool inside one argument; a PIC part text that is not known
// (IsKnownPicPart) refuses with kIdsUnknownPicPart, and `refusedPart` (when
// given) names it.
int BuildProgrammerCommand(const CCircuit& design, const std::string& target, bool exportRun,
                           const std::string& workFolder, ProgrammerCommand& out,
                           std::string* refusedPart = nullptr);
