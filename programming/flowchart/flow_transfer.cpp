/*
 * Turns a flowchart head into program text, hands that text to an outside tool and turns the
 * tool's log into a message or a listing. ProgramChip picks the dialect, generates the program,
 * writes it into a ProgrammerRun and calls RunProgrammerTool; RunAssemblyExport goes through
 * WriteFlowchartExport and WaitForExportResult instead. Both meet in ReadLogVerdict, which decides
 * pass or fail. The state they share is the run's folder, which must outlive the tool and the
 * reading of its files, and the design's program language, which is set before the text is
 * generated.
 */
#include "programming/flowchart/flow_transfer.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "core/chip_programmer.h"
#include "core/circuit.h"
#include "platform/file_io.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "programming/flowchart/flow_chip.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_viewers.h"

namespace fs = std::filesystem;

namespace {

constexpr int kIdsLanguageStamp = 820;
constexpr int kIdsLanguageRevolution = 821;
constexpr int kIdsNoFlowchartsEntry = 822;
constexpr int kIdsFlowchartNotFound = 823;
constexpr int kIdsErrorInExport = 825;
constexpr int kIdsLanguageAssembly = 830;
constexpr int kIdsClass18 = 873;
constexpr int kIdsClass28 = 874;
constexpr int kIdsClass28Usart = 988;
constexpr int kIdsStamp1 = 1044;
constexpr int kIdsFailedToOpen = 14003;
constexpr int kIdsMadLabNoDigitalRead = 1066;
constexpr int kIdsMadLabNoRandom = 1067;
constexpr int kIdsNoPulseRead = 1068;
constexpr int kIdsNoPulseWrite = 1069;
constexpr int kIdsNoSound = 1070;
constexpr int kIdsMadLabNoMemory = 1072;

// Program feature bits (CFlowStart::featureFlags).
constexpr int kFeatureDigitalRead = 0x1;
// The feature values are single bits, so one flag word can hold several and each is tested on its
// own with &.
constexpr int kFeatureRandom = 0x2;
constexpr int kFeaturePulseIn = 0x4;
constexpr int kFeaturePulseOut = 0x8;
constexpr int kFeatureSound = 0x10;
constexpr int kFeatureMemory = 0x20;

// How long one wait for a programmer lasts between two pumps.
constexpr int kPumpIntervalMs = 50;
// Only the start of a log is read for its verdict.
constexpr size_t kVerdictBytes = 200;

// Names inside the run folder. They are deleted before the tool starts as well as after it ends,
// so a log found afterwards comes from this run.
const char* const kProgrammerOutputs[] = {"ZBProg.log", "ZBProg.asm", "ZBProg.err", "ZBProg.eee", "ZBProg.obj"};

void Show(int stringId) { Ui().MessageBox(LoadStringResource(stringId), MessageStyle::Ok, MessageAnswer::Ok); }

// False means the file could not be opened, and `out` is then left as it was. An empty file still
// answers true with empty text.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Both bounds are exclusive: 2001 to 2099 are warnings, while 2000 and 2100 are errors.
bool IsWarningCode(int code) { return code > 2000 && code < 2100; }

// The verdict of the log at `path`: false when there is no log.
bool ReportLog(const std::string& path) {
    std::string bytes;
    if (!ReadFile(path, bytes)) {
        Show(kIdsProgrammerLeftNoLog);
        return false;
    }
    // A failing log without usable text gives an empty message; the string for a missing log is
    // then shown in its place.
    const LogVerdict verdict = ReadLogVerdict(bytes);
    if (!verdict.passed)
        Ui().MessageBox(verdict.message.empty() ? LoadStringResource(kIdsProgrammerLeftNoLog) : verdict.message,
                        MessageStyle::Ok, MessageAnswer::Ok);
    return verdict.passed;
}

}  // namespace

// --- The run folder ---

ProgrammerRun::ProgrammerRun() {
    // mkdtemp replaces the six X's in the string's own buffer, hence the writable `pattern`. If
    // the temporary path or the folder cannot be had, folder_ stays empty, and callers test for
    // that before they write.
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "vexo-programmer-XXXXXX").string();
    if (!ec && mkdtemp(pattern.data())) folder_ = pattern + "/";
}

ProgrammerRun::~ProgrammerRun() { Remove(); }

// folder_ keeps its value, so the destructor may call this again after DeleteProgrammerFiles;
// remove_all on a path that is gone does nothing, and errors go into `ec` rather than being
// thrown.
void ProgrammerRun::Remove() {
    if (folder_.empty()) return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

// --- Verdicts ---

LogVerdict ReadLogVerdict(const std::string& logBytes) {
    LogVerdict verdict;
    const std::string pass = LoadStringResource(kIdsPassVerdict);
    // A log shorter than the pass word cannot match, and this test keeps the index below in range.
    // Only the beginning is compared: "Passed, 40 bytes" passes, " PASS" with a leading blank does
    // not.
    if (logBytes.size() >= pass.size()) {
        bool same = true;
        for (size_t i = 0; i < pass.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(logBytes[i])) ==
                   std::toupper(static_cast<unsigned char>(pass[i]));
        if (same) {
            verdict.passed = true;
            return verdict;
        }
    }
    // The cuts run in order: 200 bytes, first NUL, trailing white space, first line feed, then a
    // carriage return before it. "Error 5\r\nLine 2\r\n" becomes "Error 5". A log starting with a
    // line feed followed by text gives an empty message.
    std::string text = logBytes.substr(0, kVerdictBytes);
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    const size_t lineFeed = text.find('\n');
    if (lineFeed != std::string::npos) {
        text.resize(lineFeed);
        if (!text.empty() && text.back() == '\r') text.pop_back();
    }
    verdict.message = text;
    return verdict;
}

// --- The programming road ---

bool WriteProgrammerSource(ProgrammerRun& run, const std::string& text, int* error) {
    // `error` is touched only on failure and may be null, so a caller that passes it sets it to 0
    // first.
    bool written = false;
    if (!run.Folder().empty()) {
        std::string reason;
        written = WriteFileReplacing(run.File(kProgramFileName), text, reason);
    }
    if (!written) {
        Show(kIdsNoTemporaryFile);
        if (error) *error = 1;
    }
    return written;
}

void DeleteProgrammerFiles(ProgrammerRun& run) {
    if (run.Folder().empty()) return;
    std::error_code ec;
    fs::remove(run.File(kProgramFileName), ec);
    for (const char* name : kProgrammerOutputs) fs::remove(run.File(name), ec);
    run.Remove();
}

// The result tells only whether a tool was started; a failing verdict or a cancel still answers
// the start's value. Every exit after Open closes the progress service.
int RunProgrammerTool(CCircuit* design, const std::string& target, ProgrammerRun& run) {
    if (!design) return 0;
    ProgressService& progress = Progress();
    progress.Open();
    progress.SetStatus(kIdsFindingPlugIn);
    std::error_code ec;
    for (const char* name : kProgrammerOutputs) fs::remove(run.File(name), ec);
    long process = 0;
    const int started = design->RunChipProgrammer(target, process, 0, run.Folder());
    if (!started) {
        progress.Close();
        return 0;
    }
    progress.SetStatus(kIdsPlugInFound);
    ProcessStatus status;
    // The tool writes its log as it ends: wait for the process, never for
    // the file, so that a tool dying without a log ends the wait too.
    while (!Processes().Wait(process, kPumpIntervalMs, status)) {
        // PumpMessages answering false is the cancel: the process is ended before the return, so
        // the caller can then delete the folder.
        if (!progress.PumpMessages()) {
            Processes().End(process, status);
            progress.Close();
            return started;
        }
        progress.Step();
    }
    progress.SetStatus(kIdsProgrammingNow);
    progress.CompleteProgress();
    progress.Close();
    ReportLog(run.File("ZBProg.log"));
    return started;
}

// --- The export road ---

int WriteFlowchartExport(CCircuit* design, std::ostream& out, const std::string& flowchartName) {
    // The code starts as "not found" and is replaced only when a head exists; `out` receives text
    // in either case.
    CFlowStart* head = FindFlowStart(design, flowchartName);
    std::string text;
    int code = kIdsFlowchartNotFound;
    if (head)
        code = head->GenerateProgram(text);
    else
        text = LoadStringResource(kIdsErrorInExport);
    out << text;
    return code;
}

std::string AssemblyExportTarget(CCircuit* design, const std::string& flowchartName) {
    CFlowStart* head = FindFlowStart(design, flowchartName);
    if (!head) return {};
    // With a chip, its pin count alone decides, and a count other than 18 or 28 gives an empty
    // answer. The USART class can come only from the path without a chip, where the design's class
    // must equal one of the three strings exactly.
    if (FlowChipAccess* chip = head->ChipAccess()) {
        const int pins = chip->GetPlainPicPinCount();
        head->chip = nullptr;
        if (pins == 18) return LoadStringResource(kIdsClass18);
        if (pins == 28) return LoadStringResource(kIdsClass28);
        return {};
    }
    head->chip = nullptr;
    const std::string chipClass = head->GetChipClass();
    for (int id : {kIdsClass28, kIdsClass28Usart, kIdsClass18})
        if (chipClass == LoadStringResource(id)) return chipClass;
    return {};
}

bool RunAssemblyExport(CCircuit* design, const std::string& flowchartName, const std::string& target,
                       std::ostream& out) {
    if (!design) return false;
    ProgrammerRun run;
    {
        std::ostringstream source;
        WriteFlowchartExport(design, source, flowchartName);
        std::string reason;
        if (run.Folder().empty() || !WriteFileReplacing(run.File(kExportFileName), source.str(), reason)) {
            Show(kIdsFailedToOpen);
            return false;
        }
    }
    long process = 0;
    // The third argument is 1 here and 0 on the programming road. The run object lives to the end
    // of this function, so its folder is still there during the wait and the copy.
    if (!design->RunChipProgrammer(target, process, 1, run.Folder())) return false;
    // The wait answers true only for a pass without a listing, the one failure it has not shown
    // itself, so the user sees one message. The true returned below means that the tool was
    // started, not that a listing was written.
    if (WaitForExportResult(run, process, out)) Show(kIdsExportError);
    return true;
}

// False covers both success and failures already shown. `out` is written only after a passing
// verdict and a readable listing, so otherwise it stays untouched. No messages are pumped during
// this wait.
bool WaitForExportResult(ProgrammerRun& run, long process, std::ostream& out, int limitMs) {
    ProcessStatus status;
    if (!Processes().Wait(process, limitMs, status)) {
        Processes().End(process, status);
        Show(kIdsExportError);
        return false;
    }
    std::string log;
    if (!ReadFile(run.File("ZBExport.log"), log)) {
        Show(kIdsProgrammerLeftNoLog);
        return false;
    }
    const LogVerdict verdict = ReadLogVerdict(log);
    if (!verdict.passed) {
        Ui().MessageBox(verdict.message.empty() ? LoadStringResource(kIdsProgrammerLeftNoLog) : verdict.message,
                        MessageStyle::Ok, MessageAnswer::Ok);
        return false;
    }
    std::string listing;
    if (!ReadFile(run.File("ZBExport.asm"), listing)) return true;
    while (!listing.empty() && (listing.back() == ' ' || listing.back() == '\t')) listing.pop_back();
    out << listing;
    return false;
}

// --- The export dialog ---

FlowExportChoices OpenFlowExportDialog(CCircuit* design) {
    FlowExportChoices choices;
    // The order matters: CommitFlowExportDialog takes index 2 as assembly, so that entry must stay
    // third, after the two BASIC dialects.
    choices.languages = {LoadStringResource(kIdsLanguageStamp), LoadStringResource(kIdsLanguageRevolution)};
    // The export tool is the programmer tool: "Assembly" needs it installed.
    if (std::ifstream(GetPlugInsFolder() + kPicprogTool)) choices.languages.push_back(LoadStringResource(kIdsLanguageAssembly));
    if (design) {
        CPartIterator it(design);
        while (CPart* p = it.Next())
            if (auto* head = dynamic_cast<CFlowStart*>(p)) choices.flowcharts.push_back(head->GetTargetName());
    }
    if (choices.flowcharts.empty()) choices.flowcharts.push_back(LoadStringResource(kIdsNoFlowchartsEntry));
    return choices;
}

bool CommitFlowExportDialog(CCircuit* design, const FlowExportChoices& choices) {
    // An index outside the list gives an empty string, so a missing selection commits an empty
    // name.
    const auto pick = [](const std::vector<std::string>& list, int index) {
        return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : std::string();
    };
    if (design) {
        design->exportFlowchartName = pick(choices.flowcharts, choices.flowchart);
        design->SetProgramLanguage(pick(choices.languages, choices.language));
    }
    return choices.language == 2;
}

// --- The transfer command of the flowchart head ---

void CFlowStart::ProgramChip() {
    if (Ui().MessageBox(LoadStringResource(kIdsTransferQuestion), MessageStyle::YesNo, MessageAnswer::Yes) !=
        MessageAnswer::Yes)
        return;
    // The button is offered only while the chip is on the sheet; without
    // it nothing is written.
    FlowChipAccess* chipAccess = ChipAccess();
    // The member is cleared once the lookup is done; the rest of the function works with the local
    // `chipAccess`.
    chip = nullptr;
    if (!chipAccess || !circuit) return;
    const std::string type = chipAccess->GetChipTypeName();
    const std::string programmer = EffectiveProgrammerName(*circuit, type);
    if (programmer.empty()) {
        Show(kIdsChooseProgrammer);
        return;
    }
    // Either condition alone selects the Stamp dialect. The language is set on the design before
    // GenerateProgram runs.
    const bool stampDialect = type == LoadStringResource(kIdsStamp1) || programmer == LoadStringResource(kIdsMadLab);
    circuit->SetProgramLanguage(LoadStringResource(stampDialect ? kIdsLanguageStamp : kIdsLanguageRevolution));

    std::string program;
    const int code = GenerateProgram(program);
    // An error code ends the transfer before a folder is made; a warning such as 2001 is shown and
    // the transfer goes on.
    if (code != 0 && !IsWarningCode(code)) {
        Show(code);
        return;
    }
    if (code != 0) Show(code);
    ProgrammerRun run;
    int error = 0;
    WriteProgrammerSource(run, program, &error);

    bool refused = false;
    // Refusals are gathered rather than returned at once, so the user sees a message for each
    // unsupported feature in one attempt. The bits are read after GenerateProgram has run.
    const auto refuse = [&](int feature, int message) {
        if (!(featureFlags & feature)) return;
        Show(message);
        refused = true;
    };
    if (programmer == LoadStringResource(kIdsMadLab)) {
        refuse(kFeatureDigitalRead, kIdsMadLabNoDigitalRead);
        refuse(kFeatureRandom, kIdsMadLabNoRandom);
        refuse(kFeatureMemory, kIdsMadLabNoMemory);
    }
    // Programmers whose names sort before "PICAXE" (a byte comparison)
    // have no pulse and sound statements.
    if (programmer < LoadStringResource(kIdsPicaxeProgrammer)) {
        refuse(kFeaturePulseIn, kIdsNoPulseRead);
        refuse(kFeaturePulseOut, kIdsNoPulseWrite);
        refuse(kFeatureSound, kIdsNoSound);
    }
    // This return leaves the cleaning to the destructor of `run`, which removes the folder with
    // the source already written into it.
    if (error || refused) return;
    RunProgrammerTool(circuit, GetChipClass(), run);
    DeleteProgrammerFiles(run);
}
