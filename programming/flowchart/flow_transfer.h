// Handing a flowchart's program to the outside programmer and export tools.
//
// Each run writes its files into a private folder of its own and starts
// the tool with that folder as its working folder; the process's own
// current folder never changes, and the folder goes when the run ends.
// The programming road writes "ZBProg.bas", starts the programmer, waits
// for its process while the progress service pumps, then reads the verdict
// from "ZBProg.log". The export road writes "ZBExport.bas", starts the
// export tool and waits at most a minute for it, then copies the listing
// "ZBExport.asm" whole into the user's file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class CCircuit;
class CFlowStart;

// The private folder of one run; removed with the object.
class ProgrammerRun {
public:
    ProgrammerRun();
    ~ProgrammerRun();
    ProgrammerRun(const ProgrammerRun&) = delete;
    ProgrammerRun& operator=(const ProgrammerRun&) = delete;
    // Ends with '/'; empty when no folder could be made.
    const std::string& Folder() const { return folder_; }
    std::string File(const std::string& name) const { return folder_ + name; }
    // Removes the folder and everything in it (also done by the destructor).
    void Remove();

private:
    std::string folder_;
};

// What a tool's log says: passed when it begins with "PASS" in any letter
// case; otherwise the log's first line (of its first 200 bytes, trailing
// white space cut) is the message for the user.
struct LogVerdict {
    bool passed = false;
    std::string message;
};
LogVerdict ReadLogVerdict(const std::string& logBytes);

// --- The programming road. ---
// Writes the program text to the run's "ZBProg.bas"; when it cannot,
// shows message 905, sets *error to 1 and answers false.
bool WriteProgrammerSource(ProgrammerRun& run, const std::string& text, int* error);
// Deletes the run's files and its folder.
void DeleteProgrammerFiles(ProgrammerRun& run);
// Starts the programmer for `target` (CCircuit::RunChipProgrammer), waits
// for its process while pumping the progress service, then reads and shows
// the verdict. Cancel ends the tool and reads no log. Answers what the
// start answered (1 when a tool was started).
int RunProgrammerTool(CCircuit* design, const std::string& target, ProgrammerRun& run);

// --- The export road. ---
// The flowchart's program (or string 825 when no flowchart has the name)
// written to `out`; answers the generation's code (823 without the
// flowchart).
int WriteFlowchartExport(CCircuit* design, std::ostream& out, const std::string& flowchartName);
// The class an assembly export of the flowchart is made for: "18 pin PIC",
// "28 pin PIC" or "28 pin PIC (USART)"; empty when the flowchart is not
// bound to an on-screen plain 18 or 28 pin PIC (and, without a chip, its
// design's class is none of those three).
std::string AssemblyExportTarget(CCircuit* design, const std::string& flowchartName);
// Writes the program to the run's "ZBExport.bas", starts the export tool
// and waits for it (WaitForExportResult). Answers false when the export
// file could not be written (message 14003) or no tool was started.
bool RunAssemblyExport(CCircuit* design, const std::string& flowchartName, const std::string& target,
                       std::ostream& out);
// Waits at most `limitMs` for the export tool, ending it and showing 886
// when it is still running. Then reads the verdict: a failing one is
// shown; a passing one copies "ZBExport.asm" whole (trailing blanks cut)
// into `out`. Answers true when the tool passed but left no listing.
bool WaitForExportResult(ProgrammerRun& run, long process, std::ostream& out, int limitMs = 60000);

// --- The export dialog (model side). ---
// Its two lists and the choices it commits to the design.
struct FlowExportChoices {
    std::vector<std::string> flowcharts;  // flowchart names, walk order
    std::vector<std::string> languages;   // "BASIC (STAMP)", "BASIC (Revolution)", "Assembly"
    int flowchart = 0;                    // selected entries
    int language = 0;
};
// The lists as the dialog opens: "Assembly" only when the export tool is
// installed; "Flowchart 1" alone for a design without flowcharts.
FlowExportChoices OpenFlowExportDialog(CCircuit* design);
// "Export": the design's export flowchart and program language follow the
// chosen entries; answers the assembly flag.
bool CommitFlowExportDialog(CCircuit* design, const FlowExportChoices& choices);

// Message ids of the hand-over.
constexpr int kIdsSaveBasicTitle = 795;
constexpr int kIdsBasicFilter = 796;
constexpr int kIdsAssemblyFilter = 835;
constexpr int kIdsExportError = 886;        // "Error in export."
constexpr int kIdsNoTemporaryFile = 905;
constexpr int kIdsPassVerdict = 906;        // "PASS"
constexpr int kIdsPlugInFound = 984;
constexpr int kIdsProgrammingNow = 985;
constexpr int kIdsAssemblyNeedsPic = 986;
constexpr int kIdsSaveAssemblyTitle = 987;
constexpr int kIdsTransferQuestion = 2013;  // "Transfer flowchart program?"
constexpr int kIdsExportNoAnswer = 65403;   // the export tool did not end in time
