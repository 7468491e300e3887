// A stand-in for the outside chip programmer and assembly export tools.
//
// Installed under a plug-in's name, it does what such a tool does to the
// files of a run and records what it was given, so that tests can check the
// hand-over. Its behaviour comes from the file PROGRAM.standin beside it
// (PROGRAM is the path it was started as), one setting a line:
//   log=TEXT      the log text ("PASS\r\n" when not set); \r, \n, \t, \\ escaped
//   nolog         exit without writing a log
//   wait_ms=N     wait that long before doing anything
//   asm_bytes=N   an export writes a listing of exactly N bytes
//   exit=N        the exit code (0 when not set)
// It writes PROGRAM.record: "args:" with the arguments joined by blanks,
// "cwd:" with its working folder, then one "arg:" line per argument; and
// PROGRAM.program, a copy of the program file named by -f.
// With -m5 (export) the log is "ZBExport.log" and the listing
// "ZBExport.asm", both beside the program file; otherwise the log is
// "ZBProg.log" in the working folder.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "platform/tool_output.h"

namespace {

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

// The whole of a file the stand-in reads; empty when there is none. A path
// that is there but cannot be read (a folder, a pipe, a file too large) is
// said in one line and fails the run.
constexpr uint64_t kMaxInputSize = uint64_t{64} << 20;
bool ReadAll(const std::string& path, std::string& text) {
    text.clear();
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)) && !std::filesystem::exists(path, ec))
        return true;
    std::vector<uint8_t> bytes;
    if (!ReadToolInput("programmer-standin", path, kMaxInputSize, bytes)) return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool WriteAll(const std::string& path, const std::string& bytes) {
    std::string error;
    if (WriteFileReplacing(path, bytes, error)) return true;
    std::fprintf(stderr, "programmer-standin: %s\n", error.c_str());
    return false;
}

}  // namespace

int Run(int argc, char** argv) {
    if (AnswerHelp(argc, argv,
                   "usage: programmer-standin [SWITCHES...] [-fPROGRAM] [-m5]\n"
                   "  (installed under a plug-in's name; PROGRAM.standin beside it says what it does)\n"))
        return 0;
    const std::string self = argv[0];
    std::string logText = "PASS\r\n";
    bool writeLog = true;
    long waitMs = 0;
    long asmBytes = -1;
    int exitCode = 0;
    std::string settingsText;
    if (!ReadAll(self + ".standin", settingsText)) return 1;
    std::istringstream settings(settingsText);
    for (std::string line; std::getline(settings, line);) {
        if (line.rfind("log=", 0) == 0) logText = Unescape(line.substr(4));
        if (line == "nolog") writeLog = false;
        if (line.rfind("wait_ms=", 0) == 0) waitMs = std::atol(line.c_str() + 8);
        if (line.rfind("asm_bytes=", 0) == 0) asmBytes = std::atol(line.c_str() + 10);
        if (line.rfind("exit=", 0) == 0) exitCode = std::atoi(line.c_str() + 5);
    }

    // The switches, also when they come as one argument.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> switches;
    for (const std::string& a : args) {
        std::istringstream words(a);
        for (std::string w; words >> w;) switches.push_back(w);
    }
    // A separate -f argument names the file whole, blanks included; inside
    // an argument of several switches it ends at the next blank.
    std::string programFile;
    bool exportRun = false;
    for (const std::string& a : args) {
        if (a.rfind("-f", 0) == 0) programFile = a.substr(2);
    }
    if (programFile.empty())
        for (const std::string& w : switches)
            if (w.rfind("-f", 0) == 0) programFile = w.substr(2);
    for (const std::string& s : switches)
        if (s == "-m5") exportRun = true;

    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    std::ostringstream record;
    record << "args:";
    for (size_t i = 0; i < args.size(); ++i) record << (i ? " " : "") << args[i];
    record << "\ncwd:" << cwd << "\n";
    for (const std::string& a : args) record << "arg:" << a << "\n";
    if (!WriteAll(self + ".record", record.str())) return 1;

    if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));

    std::string program;
    if (!programFile.empty() && !ReadAll(programFile, program)) return 1;
    if (!WriteAll(self + ".program", program)) return 1;
    if (!writeLog) return exitCode;

    if (exportRun) {
        const std::filesystem::path folder = std::filesystem::path(programFile).parent_path();
        std::string listing;
        if (asmBytes >= 0) {
            const std::string line = "\tNOP\t; stand-in listing\n";
            while (listing.size() < static_cast<size_t>(asmBytes)) listing += line;
            listing.resize(static_cast<size_t>(asmBytes));
            if (asmBytes > 0) listing.back() = 'X';  // the last byte shows whether the copy was whole
        } else {
            std::istringstream lines(program);
            for (std::string l; std::getline(lines, l);) listing += "; " + l + "\n";
        }
        if (!WriteAll((folder / "ZBExport.asm").string(), listing) ||
            !WriteAll((folder / "ZBExport.log").string(), logText))
            return 1;
    } else if (!WriteAll("ZBProg.log", logText)) {
        return 1;
    }
    return exitCode;
}

int main(int argc, char** argv) {
    PrepareToolOutput();
    return RunTool("programmer-standin", 1, 1, [&] { return Run(argc, argv); });
}
