// The vexo-bench tool as a process: designs saved by the program, run for a
// number of steps, print what the same steps give in this process.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/headless_run.h"
#include "core/terminal.h"
#include "platform/services.h"
#include "support/core/file_text.h"
#include "support/core/step_components.h"
#include "support/core/step_designs.h"

// Starts the built vexo-bench program as a child process and judges it by its exit code, standard
// output and standard error. The fixture gives each test a fresh temporary directory, which holds
// the saved designs and the captured output. For the reference result, the same saved file is
// loaded and stepped in this process and its terminals are printed in the tool's format, so both
// can be compared as text. Other tests check the numbers against a hand-written recurrence or
// known voltages, and the last one checks refusals.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Result {
    // Stays -1 when the program could not be started or was ended by a signal; a real exit status
    // is 0 to 255, so the two cannot be confused.
    int exitCode = -1;
    std::string out, err;
};

// Runs the program with an argument vector (no shell); its standard output
// and error go to files in `dir`.
Result RunTool(const std::vector<std::string>& args, const fs::path& dir) {
    Result r;
    const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is empty, so the child can never wait for the terminal of the test run.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // O_TRUNC matters because several runs share one directory: a shorter output must not keep the
    // tail of the one before.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which therefore must stay unchanged until the
    // spawn is done; the null pushed afterwards ends the vector.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The path is used as given, with no PATH search, and a failure comes back as the return
    // value, not through errno.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return r;
    int status = 0;
    // A signal may interrupt the wait, which is then repeated. The output files are read only
    // after the child has ended, so they are complete.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.out = ReadFileText(out);
    r.err = ReadFileText(err);
    return r;
}

class StepToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        ResetRunPacing();
        std::string pattern = (fs::temp_directory_path() / "vexo-bench-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters in place, so dir can be taken from
        // pattern only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed removal here instead of throwing out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
        ResetCoreContext();
    }
    std::string Save(CCircuit& d, const std::string& name) {
        const std::string path = (dir / name).string();
        std::string error;
        EXPECT_TRUE(SaveDesignFile(d, path, &error)) << error;
        return path;
    }
    // What the tool should print for the design after the steps.
    static std::string Expected(const std::string& path, int steps, double rate) {
        // The design comes from the file, not from the one in memory, so both sides start from the
        // same loaded state.
        DesignLoadResult loaded = LoadDesignFile(path);
        EXPECT_NE(loaded.design, nullptr) << loaded.error;
        if (!loaded.design) return {};
        loaded.design->sampleRate = rate;
        HeadlessRun run(*loaded.design);
        EXPECT_EQ(run.Run(steps), steps);
        std::string out;
        CPartIterator it(loaded.design.get());
        while (CPart* p = it.Next())
            if (auto* c = dynamic_cast<CComponent*>(p))
                for (int t = 0; t < c->GetTerminalCount(); ++t) {
                    const CTerminal* term = c->GetTerminal(t);
                    // Six cells separated by tabs: class, component number, terminal index, node,
                    // value and current. The tests below pick cells by these positions, so a
                    // change of order must be made there too.
                    out += fmt::format("{}\t{}\t{}\t{}\t{:.9g}\t{:.9g}\n", c->GetRuntimeClass()->m_lpszClassName,
                                       c->componentNumber, t, term->node, term->Value(), term->Current());
                }
        return out;
    }

    const std::string tool = std::string(VEXO_TOOLS_DIR) + "/vexo-bench";
    ScriptedUiService ui;
    // Declared after ui, whose address it takes, so it is also destroyed before ui.
    ServiceScope scope{&ui};
    fs::path dir;
};

TEST_F(StepToolTest, PrintsEveryTerminalAfterTheSteps) {
    struct Case {
        const char* kind;
        int n, steps;
    };
    for (const Case& k : {Case{"rc", 3, 50}, Case{"grid", 6, 2}, Case{"diodes", 4, 30}}) {
        auto d = MakeStepDesign(k.kind, k.n, 1000.0);
        ASSERT_NE(d, nullptr);
        const std::string path = Save(*d, std::string(k.kind) + ".wzn");
        const Result r = RunTool({tool, path, "--steps", std::to_string(k.steps), "--rate", "1000"}, dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, Expected(path, k.steps, 1000.0)) << k.kind;
        // The step count is looked for on standard error; standard output must equal the expected
        // rows exactly and has no room for it.
        EXPECT_NE(r.err.find(fmt::format("{} steps in", k.steps)), std::string::npos) << r.err;
    }
}

TEST_F(StepToolTest, TheLadderChargesAsTheRecurrenceSays) {
    // One section: the capacitor's top terminal after 50 steps.
    auto d = MakeRcLadder(1, 1000.0, 10e-6, 5.0, 1000.0);
    const std::string path = Save(*d, "one.wzn");
    // No rate is passed, so the 1000 steps a second that the recurrence assumes must come from the
    // saved design.
    const Result r = RunTool({tool, path, "--steps", "50"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    double v = 0.0;
    // The resistor's conductance is 1/1000 = 1e-3 and the capacitor's is 10e-6 * 1000 = 1e-2. From
    // 0 V the first step gives 0.005 / 0.011 = 0.4545 V, the second 0.8678 V, and after 50 steps v
    // is about 4.957 V on its way to 5 V.
    for (int n = 0; n < 50; ++n) v = (5.0 / 1000.0 + 1e-2 * v) / (1e-3 + 1e-2);
    bool found = false;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // The tab in the prefix keeps out classes whose names merely begin the same way.
        if (line.rfind("CStepCapacitor\t", 0) != 0) continue;
        std::vector<std::string> f;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
        ASSERT_EQ(f.size(), 6u) << line;
        if (f[2] != "0") continue;
        EXPECT_NEAR(std::stod(f[4]), v, 1e-7);
        found = true;
    }
    // Without this the test would pass when no capacitor row was printed at all.
    EXPECT_TRUE(found) << r.out;
}

// A voltage divider beside a resistor wired to nothing, saved with that
// resistor on the number of the divider's midpoint: loaded, every net is
// numbered from its wiring, so the lone resistor is on nets of its own and
// carries nothing, and the divider divides as before.
TEST_F(StepToolTest, ADesignSavedWithTwoNetsOnOneNumberRunsEachNetOnItsOwn) {
    const std::string path = std::string(VEXO_SOURCE_DIR) + "/tests/core/data/two-nets-on-one-number.wzn";
    const Result r = RunTool({tool, path, "--steps", "1"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    struct Row {
        std::string part;
        int terminal = 0, node = 0;
        double value = 0.0;
    };
    std::vector<Row> rows;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
        ASSERT_EQ(f.size(), 6u) << line;
        rows.push_back({f[0] + " " + f[1], std::stoi(f[2]), std::stoi(f[3]), std::stod(f[4])});
    }
    // Answers a pointer into rows, valid only while rows is not changed, or null when no such row
    // was printed.
    const auto at = [&](const std::string& part, int terminal) -> const Row* {
        for (const Row& row : rows)
            if (row.part == part && row.terminal == terminal) return &row;
        return nullptr;
    };
    const Row* lone[] = {at("CResistor 3", 0), at("CResistor 3", 1)};
    const Row* middle = at("CResistor 2", 0);
    const Row* top = at("CResistor 1", 0);
    ASSERT_TRUE(lone[0] && lone[1] && middle && top) << r.out;
    for (const Row* mine : lone) {
        EXPECT_EQ(mine->value, 0.0) << "the unwired resistor carries the voltage of another net";
        for (const Row& row : rows) {
            // The resistor's own rows are skipped here; its two terminals are compared with each
            // other after the loop.
            if (row.part != mine->part) {
                EXPECT_NE(row.node, mine->node) << row.part << " shares its node";
            }
        }
    }
    EXPECT_NE(lone[0]->node, lone[1]->node);
    EXPECT_NEAR(top->value, 9.0, 1e-9);
    // 2.87755102 is 9 * 47 / 147, which is 9 V divided in the ratio 100 to 47.
    EXPECT_NEAR(middle->value, 2.87755102, 1e-6) << "the divider no longer divides as before";
}

TEST_F(StepToolTest, RefusesWhatItCannotLoadOrRead) {
    {
        // The inner block closes the stream, so the text is on disk before the tool opens the
        // file.
        std::ofstream junk(dir / "junk.wzn", std::ios::binary);
        junk << "not a design at all";
    }
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // Code 1 stands for a design that cannot be loaded, 2 for a command line that cannot be read.
    // No a.wzn is ever made, so a 2 in those rows also shows that the bad argument decides before
    // the absent file does.
    const Case cases[] = {
        {{(dir / "missing.wzn").string()}, 1},
        {{(dir / "junk.wzn").string()}, 1},
        {{}, 2},
        {{"a.wzn", "--steps", "x"}, 2},
        {{"a.wzn", "--rate", "0"}, 2},
        {{"a.wzn", "--frobnicate"}, 2},
    };
    for (const Case& k : cases) {
        std::vector<std::string> args{tool};
        args.insert(args.end(), k.args.begin(), k.args.end());
        const Result r = RunTool(args, dir);
        EXPECT_EQ(r.exitCode, k.exitCode) << (k.args.empty() ? "" : k.args[0]);
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(r.err.empty());
    }
}

}  // namespace
