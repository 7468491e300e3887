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

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

bool IsStamp1(const std::string& target) {
    return target == LoadStringResource(kIdsStamp1) || target == "STAMP1 (ext. PBASIC)";
}

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// " -a -b" → {"-a", "-b"}.
std::vector<std::string> SplitSwitches(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        const size_t end = line.find(' ', at);
        if (at < line.size()) out.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? line.size() : end;
    }
    return out;
}

}  // namespace

std::string EffectiveProgrammerName(const CCircuit& design, const std::string& target) {
    const std::string chosen = TrimRight(design.programmer);
    if (!chosen.empty() && chosen != TrimRight(LoadStringResource(kIdsSelectProgrammer))) return design.programmer;
    // No programmer chosen: the chip's family names it, as the chip's page
    // does when the family is chosen.
    if (StartsWith(target, "PICAXE")) return LoadStringResource(kIdsPicaxeProgrammer);
    if (StartsWith(target, "STAMP")) return LoadStringResource(kIdsStampController);
    return {};
}

int BuildProgrammerCommand(const CCircuit& design, const std::string& target, bool exportRun,
                           const std::string& workFolder, ProgrammerCommand& out) {
    out = ProgrammerCommand{};
    out.workFolder = workFolder;
    const std::string port = std::to_string(design.programmerPort);
    const std::string& part18 = design.chipType18;
    const std::string& part28 = design.chipType28;
    const std::string plugIns = GetPlugInsFolder();

    if (exportRun) {
        const bool pin28 = target == LoadStringResource(kIdsClass28) || target == LoadStringResource(kIdsClass28Usart);
        const std::string head = std::string(" -m5") + (pin28 ? " -t28 -p" + part28 : " -t18 -p" + part18) +
                                 " -c" + port + " -w5";
        const std::string file = WithSlash(workFolder) + kExportFileName;
        out.tool = plugIns + kPicprogTool;
        out.commandLine = head + " -f" + file;
        out.args = SplitSwitches(head);
        out.args.push_back("-f" + file);  // one argument, blanks in the folder included
        return 0;
    }

    if (target == LoadStringResource(kIdsGenericClass)) return kIdsProgramGeneric;
    const std::string programmer = EffectiveProgrammerName(design, target);
    if (programmer.empty()) return kIdsChooseProgrammer;
    const std::string tail = " -c" + port + " -w5 -f" + kProgramFileName;

    if (programmer == LoadStringResource(kIdsMadLab)) {
        std::string s;
        if (target == LoadStringResource(kIdsStampClass))
            s = "-m2 -t18 -p" + part18;
        else if (target == LoadStringResource(kIdsClass28))
            s = "-m3 -t28 -p" + part28;
        else
            s = "-m3 -t18 -p" + part18;
        // The tool takes its switches as one argument.
        const std::string inner = "-c" + port + " -f" + kProgramFileName + " " + s + " -w3";
        out.tool = plugIns + kMadLabTool;
        out.commandLine = " \"" + inner + "\"";
        out.args = {inner};
        return 0;
    }

    std::string line;
    if (programmer == LoadStringResource(kIdsStampController)) {
        if (!IsStamp1(target)) return kIdsProgrammerNotStamp;
        line = " -m2" + tail;
    } else if (programmer == LoadStringResource(kIdsPicaxeProgrammer)) {
        if (IsStamp1(target)) return kIdsPicaxeNotStamp;
        const std::string rest = StartsWith(target, "PICAXE") ? target.substr(6) : std::string();
        if (rest.size() < 2) return kIdsPicaxeOnlyPicaxe;
        std::string lower = rest;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        line = " -m6 -t" + rest.substr(0, 2) + " -p" + lower + tail;
    } else if (target == "PICTalk") {
        line = " -m6 -t28 -p28" + tail;
    } else {
        const std::string m = target == LoadStringResource(kIdsStampClass) ? " -m3" : " -m4";
        std::string x;
        if (target == "PIC12F629")
            x = " -t08 -p" + target.substr(3);
        else if (target == "PIC16F627" || target == "PIC16F627A" || target == "PIC16F84" || target == "PIC16F84A")
            x = " -t18 -p" + target.substr(3);
        else if (StartsWith(target, "PIC16F872"))
            x = " -t28 -p" + target.substr(3);
        else
            x = " -t18 -p" + part18;
        line = m + x + tail;
    }
    out.tool = plugIns + kPicprogTool;
    out.commandLine = line;
    out.args = SplitSwitches(line);
    return 0;
}

int CCircuit::RunChipProgrammer(const std::string& target, long& process, int exportFlag,
                                const std::string& workFolder) {
    process = 0;
    ProgrammerCommand command;
    const int refusal = BuildProgrammerCommand(*this, target, exportFlag != 0, workFolder, command);
    if (refusal != 0) {
        Ui().MessageBox(LoadStringResource(refusal), MessageStyle::Ok, MessageAnswer::Ok);
        return 0;
    }
    ProcessRequest request;
    request.argv.push_back(command.tool);
    request.argv.insert(request.argv.end(), command.args.begin(), command.args.end());
    request.workFolder = command.workFolder;
    ProcessId id = 0;
    std::string error;
    if (!Processes().Start(request, id, error)) {
        Ui().MessageBox(LoadStringResource(kIdsPlugInMissing), MessageStyle::Ok, MessageAnswer::Ok);
        return 0;
    }
    process = id;
    return 1;
}
