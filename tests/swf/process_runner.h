// Runs an outside program for the tests: an argument vector, never a shell,
// with its standard output and error captured.
#pragma once

#include <string>
#include <vector>

namespace swftest {

struct ProcessResult {
    int exitCode = -1;  // -1 when the program could not run or was killed
    std::string out;
    std::string err;
};

ProcessResult RunProcess(const std::vector<std::string>& argv);

// A fresh directory under the system's temporary folder, removed with the
// object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace swftest
