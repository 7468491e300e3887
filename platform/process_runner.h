// Starting other programs: an argument vector handed to the program as it
// is (posix_spawnp, never a shell), so blanks, quotes and ';' in an
// argument reach the program unchanged.
#pragma once

#include <string>
#include <vector>

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Starts the program (argv[0], looked up on PATH) and does not wait;
    // false when it could not be started.
    virtual bool Launch(const std::vector<std::string>& argv);
    // Starts the program and waits for it; false when it could not be
    // started. `exitCode` takes its exit status (-1 when it did not exit
    // normally).
    virtual bool RunAndWait(const std::vector<std::string>& argv, int* exitCode);
};

// A runner for tests: records every launch and answers `result`.
class RecordingProcessRunner : public ProcessRunner {
public:
    bool Launch(const std::vector<std::string>& argv) override {
        launches.push_back(argv);
        return result;
    }
    bool RunAndWait(const std::vector<std::string>& argv, int* exitCode) override {
        launches.push_back(argv);
        if (exitCode) *exitCode = result ? 0 : -1;
        return result;
    }
    std::vector<std::vector<std::string>> launches;
    bool result = true;
};

// The installed runner (the real one unless a test installed another).
ProcessRunner& TheProcessRunner();
// Installs a runner (null: the real one); answers the previous one.
ProcessRunner* SetProcessRunner(ProcessRunner* runner);
