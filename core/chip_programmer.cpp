/*
 * Turns a target chip, the design's chosen programmer, its port and its part texts into the
 * command of an external programming tool, then starts that tool. BuildProgrammerCommand settles
 * the programmer, checks a part text taken from the design against the known chips, and returns 0
 * or the string id of a refusal. RunChipProgrammer shows that refusal or starts the process with
 * the switches as separate arguments. The joined command line is built alongside but is not what
 * starts the process.
 */
#include "core/chip_programmer.h"

#include <cctype>

#include "core/circuit.h"
#include "platform/services.h"
#include "platform/string_table.h"

namespace {

constexpr int kIdsGenericClass = 872;
constexpr int kIdsStampClass = 912;
constexpr int kIdsClass28 = 874;
constexpr int kIdsClass28Usart = 988;
constexpr int kIdsSelectProgrammer = 1021;
constexpr int kIdsStamp1 = 1044;

// A text shorter than the prefix does not match: compare cuts the length to what the text has and
// does not throw.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

bool IsStamp1(const std::string& target) {
    return target == LoadStringResource(kIdsStamp1) || target == "STAMP1 (ext. PBASIC)";
}

// An empty folder stays empty, so a file name appended to it remains relative instead of landing
// in the root.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The PIC chip types of the model table and the PICAXE types.
constexpr int kIdsFirstPicType = 1054, kIdsLastPicType = 1059;  // PIC12F629 .. PIC16F872
constexpr int kIdsPic16F872 = 1059;
constexpr int kIdsFirstPicaxeType = 1046, kIdsLastPicaxeType = 1052;  // PICAXE08 .. PICAXE28X
constexpr int kIdsChip18 = 887, kIdsChip28 = 897;

bool IsPic16F872(const std::string& target) {
    const std::string base = LoadStringResource(kIdsPic16F872);
    return target == base || target == base + "_USART";
}

// Relies on the PICAXE string ids being consecutive; a type added outside this range would not be
// recognised.
bool IsPicaxeType(const std::string& target) {
    for (int id = kIdsFirstPicaxeType; id <= kIdsLastPicaxeType; ++id)
        if (target == LoadStringResource(id)) return true;
    return false;
}

// The switches one after another, each after a blank: the command line as
// its users know it.
std::string JoinSwitches(const std::vector<std::string>& args) {
    // Nothing is quoted here, so an argument that holds blanks cannot be split back out of this
    // text; use the argument list for that.
    std::string line;
    for (const std::string& a : args) line += " " + a;
    return line;
}

}  // namespace

// A part passes only if it equals one of the listed texts, so free text from a design cannot add
// switches of its own. Cutting three characters needs table texts at least that long, since substr
// throws beyond the end.
bool IsKnownPicPart(const std::string& part) {
    if (part.empty() || part.front() == '-') return false;
    if (part == LoadStringResource(kIdsChip18) || part == LoadStringResource(kIdsChip28)) return true;
    // The part text names the chip without its "PIC".
    for (int id = kIdsFirstPicType; id <= kIdsLastPicType; ++id)
        if (part == LoadStringResource(id).substr(3)) return true;
    return part == (LoadStringResource(kIdsPic16F872) + "_USART").substr(3);
}

std::string EffectiveProgrammerName(const CCircuit& design, const std::string& target) {
    const std::string chosen = TrimRight(design.programmer);
    if (!chosen.empty() && chosen != TrimRight(LoadStringResource(kIdsSelectProgrammer))) return design.programmer;
    // No programmer chosen: the chip's family names it, as the chip's page
    // does when the family is chosen.
    if (StartsWith(target, "PICAXE")) return LoadStringResource(kIdsPicaxeProgrammer);
    if (StartsWith(target, "STAMP")) return LoadStringResource(kIdsStampController);
    // An empty result makes BuildProgrammerCommand ask for a programmer through
    // kIdsChooseProgrammer.
    return {};
}

int BuildProgrammerCommand(const CCircuit& design, const std::string& target, bool exportRun,
                           const std::string& workFolder, ProgrammerCommand& out, std::string* refusedPart) {
    // The result is cleared first, so after a refusal the tool and arguments are empty and only
    // the work folder is set.
    out = ProgrammerCommand{};
    out.workFolder = workFolder;
    const std::string port = "-c" + std::to_string(design.programmerPort);
    const std::string& part18 = design.chipType18;
    const std::string& part28 = design.chipType28;
    const std::string plugIns = GetPlugInsFolder();
    // A part text is checked where it is used, before anything is built.
    auto refuse = [&](const std::string& part) {
        if (refusedPart) *refusedPart = part;
        return kIdsUnknownPicPart;
    };

    // An export does not look at the chosen programmer: the target's class alone picks the 28-pin
    // or the 18-pin part text.
    if (exportRun) {
        const bool pin28 = target == LoadStringResource(kIdsClass28) || target == LoadStringResource(kIdsClass28Usart);
        const std::string& part = pin28 ? part28 : part18;
        if (!IsKnownPicPart(part)) return refuse(part);
        const std::string file = WithSlash(workFolder) + kExportFileName;
        out.tool = plugIns + kPicprogTool;
        // The folder may hold blanks: the file stays one argument.
        out.args = {"-m5", pin28 ? "-t28" : "-t18", "-p" + part, port, "-w5", "-f" + file};
        out.commandLine = JoinSwitches(out.args);
        return 0;
    }

    if (target == LoadStringResource(kIdsGenericClass)) return kIdsProgramGeneric;
    const std::string programmer = EffectiveProgrammerName(design, target);
    if (programmer.empty()) return kIdsChooseProgrammer;
    // The program file is named without a folder, so it is found through the work folder in which
    // the process is started.
    const std::vector<std::string> tail = {port, "-w5", std::string("-f") + kProgramFileName};

    if (programmer == LoadStringResource(kIdsMadLab)) {
        std::string s = "-m3 -t18 -p";
        // Part points at the design's 18-pin text unless the target is the 28-pin class, so the
        // check below covers exactly the text that goes into the switches.
        const std::string* part = &part18;
        if (target == LoadStringResource(kIdsStampClass)) {
            s = "-m2 -t18 -p";
        } else if (target == LoadStringResource(kIdsClass28)) {
            s = "-m3 -t28 -p";
            part = &part28;
        }
        if (!IsKnownPicPart(*part)) return refuse(*part);
        // The tool takes its switches as one argument.
        const std::string inner = port + " -f" + kProgramFileName + " " + s + *part + " -w3";
        out.tool = plugIns + kMadLabTool;
        out.commandLine = " \"" + inner + "\"";
        // The quotes belong to the command line text only; the argument list holds the same
        // switches unquoted as a single entry.
        out.args = {inner};
        return 0;
    }

    std::vector<std::string> args;
    if (programmer == LoadStringResource(kIdsStampController)) {
        if (!IsStamp1(target)) return kIdsProgrammerNotStamp;
        args = {"-m2"};
    } else if (programmer == LoadStringResource(kIdsPicaxeProgrammer)) {
        if (IsStamp1(target)) return kIdsPicaxeNotStamp;
        // Only a PICAXE type of the model table gives its switches.
        if (!IsPicaxeType(target)) return kIdsPicaxeOnlyPicaxe;
        // The type check above ensures that the six letters of PICAXE are there to cut. PICAXE28X
        // leaves 28X, which gives -t28 and -p28x.
        const std::string rest = target.substr(6);
        std::string lower = rest;
        // The cast matters because tolower is undefined for a negative char.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        args = {"-m6", "-t" + rest.substr(0, 2), "-p" + lower};
    } else if (target == "PICTalk") {
        args = {"-m6", "-t28", "-p28"};
    } else {
        // Every programmer name other than those handled above comes here.
        args = {target == LoadStringResource(kIdsStampClass) ? "-m3" : "-m4"};
        if (target == "PIC12F629") {
            args.insert(args.end(), {"-t08", "-p" + target.substr(3)});
        } else if (target == "PIC16F627" || target == "PIC16F627A" || target == "PIC16F84" || target == "PIC16F84A") {
            args.insert(args.end(), {"-t18", "-p" + target.substr(3)});
        } else if (IsPic16F872(target)) {
            args.insert(args.end(), {"-t28", "-p" + target.substr(3)});
        } else {
            // A target that names no chip itself falls back on the design's 18-pin part, which
            // therefore has to be checked; the branches above use a target already matched
            // exactly.
            if (!IsKnownPicPart(part18)) return refuse(part18);
            args.insert(args.end(), {"-t18", "-p" + part18});
        }
    }
    args.insert(args.end(), tail.begin(), tail.end());
    out.tool = plugIns + kPicprogTool;
    out.args = std::move(args);
    out.commandLine = JoinSwitches(out.args);
    return 0;
}

// Returns 1 with the process id in process, or 0 with process left at 0 after a message to the
// user.
int CCircuit::RunChipProgrammer(const std::string& target, long& process, int exportFlag,
                                const std::string& workFolder) {
    process = 0;
    ProgrammerCommand command;
    std::string refusedPart;
    const int refusal = BuildProgrammerCommand(*this, target, exportFlag != 0, workFolder, command, &refusedPart);
    if (refusal != 0) {
        std::string text = LoadStringResource(refusal);
        if (refusal == kIdsUnknownPicPart) {
            // Only the first %s is filled in; a text without one is shown unchanged.
            const size_t at = text.find("%s");
            if (at != std::string::npos) text.replace(at, 2, refusedPart);
        }
        Ui().MessageBox(text, MessageStyle::Ok, MessageAnswer::Ok);
        return 0;
    }
    ProcessRequest request;
    // The tool comes first and each switch keeps its own entry, so a folder with blanks needs no
    // quoting.
    request.argv.push_back(command.tool);
    request.argv.insert(request.argv.end(), command.args.begin(), command.args.end());
    request.workFolder = command.workFolder;
    ProcessId id = 0;
    std::string error;
    // A failed start gives one fixed message, whatever the reason; the error text is not shown.
    if (!Processes().Start(request, id, error)) {
        Ui().MessageBox(LoadStringResource(kIdsPlugInMissing), MessageStyle::Ok, MessageAnswer::Ok);
        return 0;
    }
    process = id;
    return 1;
}
