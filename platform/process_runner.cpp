#include "platform/process_runner.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>
#include <utility>

extern char** environ;

namespace {

ProcessRunner g_real;
ProcessRunner* g_runner = nullptr;

bool Spawn(const std::vector<std::string>& argv, pid_t& pid) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0;
}

int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool ProcessRunner::Launch(const std::vector<std::string>& argv) {
    pid_t pid = 0;
    if (!Spawn(argv, pid)) return false;
    // The child is collected when it ends, so that it leaves no zombie.
    std::thread([pid] { WaitFor(pid); }).detach();
    return true;
}

bool ProcessRunner::RunAndWait(const std::vector<std::string>& argv, int* exitCode) {
    pid_t pid = 0;
    if (!Spawn(argv, pid)) return false;
    const int code = WaitFor(pid);
    if (exitCode) *exitCode = code;
    return true;
}

ProcessRunner& TheProcessRunner() { return g_runner ? *g_runner : g_real; }
ProcessRunner* SetProcessRunner(ProcessRunner* runner) { return std::exchange(g_runner, runner); }
