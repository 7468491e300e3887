// A file's whole contents and an outside command's output, for tests that
// check what the program wrote or hand it to an outside tool.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Every byte of the file ("" when it cannot be read).
inline std::string ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a shell command writes to its standard output, and its exit status
// (-1 when it could not run or did not exit).
struct CommandOutput {
    int code = -1;
    std::string out;
};
inline CommandOutput RunShellCommand(const std::string& command) {
    CommandOutput result;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.out.append(buffer, n);
        const int status = ::pclose(pipe);
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}
