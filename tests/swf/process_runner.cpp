/*
 * Starts a program through the Processes() service with its output streams sent to files in a
 * TempDir, waits for it, and reads those files back into the result. A program that cannot be
 * started is reported in the result, while a temporary directory that cannot be made throws.
 */
#include "process_runner.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/services.h"

namespace swftest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-swf-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so afterwards the string holds the
    // real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

ProcessResult RunProcess(const std::vector<std::string>& argv) {
    ProcessResult result;
    if (argv.empty()) return result;
    TempDir dir;
    ProcessRequest request;
    request.argv = argv;
    request.searchPath = true;
    request.stdoutPath = dir.File("stdout");
    request.stderrPath = dir.File("stderr");
    ProcessId id = 0;
    std::string error;
    if (!Processes().Start(request, id, error)) {
        result.err = "cannot start " + argv[0];
        return result;
    }
    ProcessStatus status;
    Processes().Wait(id, -1, status);
    result.exitCode = status.exited ? status.exitCode : -1;
    // Both files must be read before dir goes out of scope and deletes them.
    result.out = ReadFileBytes(request.stdoutPath);
    result.err = ReadFileBytes(request.stderrPath);
    return result;
}

}  // namespace swftest
