// The real process runner (posix_spawn), its scripted stand-in for tests,
// the progress service's test double, the save-file choice and the
// plug-ins folder.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/services.h"
#include "platform/string_table.h"

// Passed to both spawn calls, so the child gets this process's environment.
extern char** environ;

namespace {

// Collects the process without blocking; true when it has ended.
bool Reap(pid_t pid, int flags, ProcessStatus& status) {
    int raw = 0;
    pid_t got = 0;
    // A signal may interrupt the wait; without the retry, that would be taken below for a process
    // that is gone.
    do {
        got = waitpid(pid, &raw, flags);
    } while (got < 0 && errno == EINTR);
    // Zero comes back only with WNOHANG, while the process still runs; status is then left
    // untouched.
    if (got == 0) return false;
    status = ProcessStatus{};
    if (got < 0) return true;  // not ours, or gone already
    if (WIFEXITED(raw)) {
        status.exited = true;
        status.exitCode = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        status.signal = WTERMSIG(raw);
    }
    return true;
}

std::string& PlugInsOverride() {
    static std::string folder;
    return folder;
}

}  // namespace

// On success the id is the child's pid. The child must later be collected through Wait or End, or
// its entry stays in the process table after it ends.
bool ProcessRunner::Start(const ProcessRequest& request, ProcessId& id, std::string& error) {
    id = 0;
    if (request.argv.empty() || request.argv[0].empty()) {
        error = "no program named";
        return false;
    }
    if (!request.workFolder.empty() && !std::filesystem::is_directory(request.workFolder)) {
        error = "no folder " + request.workFolder;
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child in the order they are added. The folder change comes first, so
    // relative output paths are taken from the work folder, unlike a relative program path.
    if (!request.workFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.workFolder.c_str());
    if (!request.stdoutPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, request.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!request.stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, request.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The spawn calls want a null-terminated array of pointers. These point into the strings of
    // request, which outlive the call.
    std::vector<char*> args;
    args.reserve(request.argv.size() + 1);
    for (const std::string& a : request.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // A relative program path is taken from the caller's folder, not the
    // child's: make it absolute before the child changes folder.
    std::string program = request.argv[0];
    // Only the path to execute changes; the child still sees argv[0] as the caller wrote it. A
    // bare name without a slash is left alone.
    if (!request.searchPath && program.find('/') != std::string::npos && program[0] != '/')
        program = std::filesystem::absolute(program).string();
    const int rc = request.searchPath ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, args.data(), environ)
                                      : posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn functions return the error number instead of setting errno, so rc itself goes to
    // strerror.
    if (rc != 0) {
        error = "cannot start " + request.argv[0] + ": " + std::strerror(rc);
        return false;
    }
    id = pid;
    return true;
}

// A negative timeout blocks until the process ends, 0 looks once, and a positive one polls every 2
// ms. Status is filled only when a real id answers true.
bool ProcessRunner::Wait(ProcessId id, int timeoutMs, ProcessStatus& status) {
    // Ids of 0 or below must not reach waitpid, for which they mean a process group or any child.
    if (id <= 0) return true;
    const pid_t pid = static_cast<pid_t>(id);
    if (timeoutMs < 0) return Reap(pid, 0, status);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Looked at before the clock, so that a timeout of 0 still collects a process that has
        // ended.
        if (Reap(pid, WNOHANG, status)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Asks first and forces later: SIGTERM, up to a second of grace, then SIGKILL, which a process
// cannot catch, so the last wait may block. Once the child is collected the system may reuse its
// pid, so the id must not be used again.
void ProcessRunner::End(ProcessId id, ProcessStatus& status) {
    if (id <= 0) return;
    const pid_t pid = static_cast<pid_t>(id);
    // A child that has already ended is collected here with its own exit status and gets no
    // signal.
    if (Reap(pid, WNOHANG, status)) return;
    kill(pid, SIGTERM);
    if (Wait(id, 1000, status)) return;
    kill(pid, SIGKILL);
    Reap(pid, 0, status);
}

bool ScriptedProcessRunner::Start(const ProcessRequest& request, ProcessId& id, std::string& error) {
    // Recorded before the decision, so refused requests are listed too and use up a number: after
    // one refusal the next start gets id 2.
    started.push_back(request);
    const bool missing = !request.argv.empty() && std::find(missingPrograms.begin(), missingPrograms.end(),
                                                            request.argv[0]) != missingPrograms.end();
    if (!startSucceeds || missing) {
        id = 0;
        error = "refused by the script";
        return false;
    }
    id = static_cast<ProcessId>(started.size());
    return true;
}

bool ScriptedProcessRunner::Wait(ProcessId, int, ProcessStatus& status) {
    // One countdown serves all ids, and the timeout is not waited out: with 2, two calls answer
    // false at once and the third reports the exit.
    if (waitsBeforeExit > 0) {
        --waitsBeforeExit;
        return false;
    }
    status = ProcessStatus{};
    status.exited = true;
    status.exitCode = exitCode;
    return true;
}

void ScriptedProcessRunner::End(ProcessId, ProcessStatus& status) {
    ++endCount;
    status = ProcessStatus{};
    status.signal = SIGTERM;
}

bool ScriptedProgress::PumpMessages() {
    ++pumps;
    // With cancelAtPump at 3, two calls answer true; the third and each later one show the message
    // and answer false. Zero or less never cancels.
    if (cancelAtPump > 0 && pumps >= cancelAtPump) {
        Ui().MessageBox(LoadStringResource(kIdsProgrammingCancelled), MessageStyle::Ok, MessageAnswer::Ok);
        return false;
    }
    return true;
}

bool UiService::ChooseSaveFile(const std::string& filter, const std::string& extension, const std::string& title,
                               const std::string& proposedName, std::string& chosen) {
    FileDialogRequest request;
    request.save = true;
    request.overwritePrompt = true;
    request.defaultExtension = extension;
    request.startName = proposedName;
    request.title = title;
    // "A (*.a)|*.a||" becomes "A (*.a)\0*.a\0\0".
    for (char c : filter) request.filter += c == '|' ? '\0' : c;
    int separators = 0;
    for (char c : filter) separators += c == '|';
    // Each filter has two parts, and the closing extra bar is lost in the integer division:
    // "A|*.a|B|*.b||" has 5 bars and gives 2.
    request.filterCount = separators / 2;
    return RunFileDialog(request, chosen);
}

// The override wins; otherwise the folder is found beside the running executable, whatever the
// current folder is. If the link cannot be read, the answer is "./PlugIns/". The result ends in a
// slash, so a file name can be appended directly.
std::string GetPlugInsFolder() {
    if (!PlugInsOverride().empty()) return PlugInsOverride();
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string dir = ec || !exe.has_parent_path() ? std::string(".") : exe.parent_path().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir + "PlugIns/";
}

// Answers the former override so that a caller can put it back. An empty folder removes the
// override, and a missing final slash is added because GetPlugInsFolder returns the text as it
// stands.
std::string SetPlugInsFolder(const std::string& folder) {
    std::string previous = PlugInsOverride();
    PlugInsOverride() = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    return previous;
}

// Starts a program without waiting for it. Since nobody else collects these children, each launch
// first collects those that have ended; the latest one stays uncollected until another launch.
bool LaunchProgram(const std::vector<std::string>& argv) {
    static std::vector<std::pair<ProcessRunner*, ProcessId>> running;
    ProcessRunner& runner = Processes();
    // The predicate does the collecting itself, through a Wait with timeout 0. Entries of another
    // runner are kept, because an id has meaning only for the runner that gave it.
    std::erase_if(running, [&runner](const std::pair<ProcessRunner*, ProcessId>& r) {
        ProcessStatus status;
        return r.first == &runner && runner.Wait(r.second, 0, status);
    });
    ProcessRequest request;
    request.argv = argv;
    request.searchPath = true;
    ProcessId id = 0;
    std::string error;
    if (!runner.Start(request, id, error)) return false;
    running.emplace_back(&runner, id);
    return true;
}
