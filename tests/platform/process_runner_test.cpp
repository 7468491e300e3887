// The real process runner: argument vectors reach the program unchanged
// (no shell), the working folder is the one asked for, exit codes and
// signals come back, and a time limit and End stop a program that runs on.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/services.h"

namespace {

class ProcessRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexo-runner-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs to the end and answers the status.
    ProcessStatus Run(ProcessRequest request) {
        ProcessId id = 0;
        std::string error;
        EXPECT_TRUE(runner.Start(request, id, error)) << error;
        ProcessStatus status;
        EXPECT_TRUE(runner.Wait(id, -1, status));
        return status;
    }

    ProcessRunner runner;
    std::string dir;
};

TEST_F(ProcessRunnerTest, ArgumentsReachTheProgramUnchangedAndUnexpanded) {
    ProcessRequest r;
    r.argv = {"printf", "[%s]", "a b", "$HOME", "*", "x;echo y", "\"q\""};
    r.searchPath = true;
    r.stdoutPath = dir + "/out";
    const ProcessStatus s = Run(r);
    EXPECT_TRUE(s.exited);
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(Read("out"), "[a b][$HOME][*][x;echo y][\"q\"]");
}

TEST_F(ProcessRunnerTest, TheProgramWorksInTheFolderAskedForAndOursStays) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::create_directory(dir + "/with blank");
    ProcessRequest r;
    r.argv = {"/bin/pwd"};
    r.workFolder = dir + "/with blank";
    r.stdoutPath = dir + "/out";
    Run(r);
    EXPECT_EQ(Read("out"), std::filesystem::canonical(dir + "/with blank").string() + "\n");
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST_F(ProcessRunnerTest, ExitCodesComeBack) {
    for (const auto& [program, code] : std::vector<std::pair<std::string, int>>{{"true", 0}, {"false", 1}}) {
        ProcessRequest r;
        r.argv = {program};
        r.searchPath = true;
        const ProcessStatus s = Run(r);
        EXPECT_TRUE(s.exited) << program;
        EXPECT_EQ(s.exitCode, code) << program;
    }
}

TEST_F(ProcessRunnerTest, AProgramThatCannotStartIsRefused) {
    const std::vector<ProcessRequest> cases = {
        {{dir + "/no-such-program"}, "", false, "", ""},
        {{"/bin/true"}, dir + "/no-such-folder", false, "", ""},
        {{}, "", false, "", ""},
    };
    for (const ProcessRequest& r : cases) {
        ProcessId id = 7;
        std::string error;
        EXPECT_FALSE(runner.Start(r, id, error)) << (r.argv.empty() ? "(none)" : r.argv[0]);
        EXPECT_EQ(id, 0);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(ProcessRunnerTest, ATimeLimitEndsTheWaitAndEndStopsTheProgram) {
    ProcessRequest r;
    r.argv = {"sleep", "30"};
    r.searchPath = true;
    ProcessId id = 0;
    std::string error;
    ASSERT_TRUE(runner.Start(r, id, error)) << error;
    ProcessStatus s;
    EXPECT_FALSE(runner.Wait(id, 20, s));
    runner.End(id, s);
    EXPECT_FALSE(s.exited);
    EXPECT_EQ(s.signal, SIGTERM);
    // Collected: the process is gone.
    EXPECT_NE(kill(static_cast<pid_t>(id), 0), 0);
}

TEST(ScriptedProcessRunnerTest, RecordsRequestsAndAnswersFromItsScript) {
    ScriptedProcessRunner fake;
    fake.waitsBeforeExit = 2;
    fake.exitCode = 3;
    ServiceScope scope(nullptr, nullptr, nullptr, nullptr, &fake);
    ProcessRequest r;
    r.argv = {"/opt/tool", "-x"};
    r.workFolder = "/w";
    ProcessId id = 0;
    std::string error;
    ASSERT_TRUE(Processes().Start(r, id, error));
    ProcessStatus s;
    EXPECT_FALSE(Processes().Wait(id, 10, s));
    EXPECT_FALSE(Processes().Wait(id, 10, s));
    EXPECT_TRUE(Processes().Wait(id, 10, s));
    EXPECT_EQ(s.exitCode, 3);
    ASSERT_EQ(fake.started.size(), 1u);
    EXPECT_EQ(fake.started[0].argv, r.argv);
    EXPECT_EQ(fake.started[0].workFolder, "/w");
    fake.startSucceeds = false;
    EXPECT_FALSE(Processes().Start(r, id, error));
}

TEST(SaveFileChoiceTest, GoesThroughTheFileDialogWithTheFilterInItsListForm) {
    ScriptedUiService ui;
    ui.fileChoices = {"/x/prog.bas"};
    ServiceScope scope(&ui);
    std::string chosen;
    EXPECT_TRUE(Ui().ChooseSaveFile("BASIC (*.bas)|*.bas||", "bas", "Save As BASIC File", "/x/design.bas", chosen));
    EXPECT_EQ(chosen, "/x/prog.bas");
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    const FileDialogRequest& r = ui.fileDialogs[0];
    EXPECT_TRUE(r.save);
    EXPECT_TRUE(r.overwritePrompt);
    EXPECT_EQ(r.filter, std::string("BASIC (*.bas)\0*.bas\0\0", 21));
    EXPECT_EQ(r.filterCount, 1);
    EXPECT_EQ(r.defaultExtension, "bas");
    EXPECT_EQ(r.title, "Save As BASIC File");
    EXPECT_EQ(r.startName, "/x/design.bas");
    // Headless, the choice is cancelled.
    UiService headless;
    EXPECT_FALSE(headless.ChooseSaveFile("A|*.a||", "a", "t", "p", chosen));
}

// A program started to run on its own: a missing one or an empty vector
// is not started; one that is started is collected by a later launch, so
// no finished child is left behind.
TEST_F(ProcessRunnerTest, ALaunchedProgramRunsOnItsOwnAndIsCollectedLater) {
    EXPECT_FALSE(LaunchProgram({"vexo-no-such-program-here"}));
    EXPECT_FALSE(LaunchProgram({}));
    const std::string marker = dir + "/launched";
    ASSERT_TRUE(LaunchProgram({"touch", marker}));
    for (int n = 0; n < 500 && !std::filesystem::exists(marker); ++n) usleep(10000);
    EXPECT_TRUE(std::filesystem::exists(marker));
    usleep(300000);  // touch has ended by now
    ASSERT_TRUE(LaunchProgram({"true"}));
    // The first child was collected by the second launch: waiting for all
    // our children now finds the second alone.
    int children = 0;
    int raw = 0;
    while (waitpid(-1, &raw, 0) > 0) ++children;
    EXPECT_EQ(children, 1);
}

}  // namespace
