// The process runner hands its arguments to the program as they are.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/process_runner.h"

namespace {

namespace fs = std::filesystem;

TEST(ProcessRunnerTest, AnArgumentWithBlanksQuotesAndSemicolonsArrivesUnchanged) {
    char pattern[] = "/tmp/vexo-runner-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    // A shell would split this name, strip its quotes and run "rm" after
    // the ';'; handed over as one argument it is one file's name.
    const std::string name = "a b \"c\" 'd'; rm -rf e $HOME `x`";
    int code = -1;
    ASSERT_TRUE(TheProcessRunner().RunAndWait({"touch", (dir / name).string()}, &code));
    EXPECT_EQ(code, 0);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string(), name);
        ++files;
    }
    EXPECT_EQ(files, 1);
    fs::remove_all(dir);
}

TEST(ProcessRunnerTest, AProgramThatDoesNotExistIsNotStarted) {
    int code = 0;
    EXPECT_FALSE(TheProcessRunner().RunAndWait({"vexo-no-such-program-here"}, &code));
    EXPECT_FALSE(TheProcessRunner().Launch({"vexo-no-such-program-here"}));
    EXPECT_FALSE(TheProcessRunner().Launch({}));
    // The exit status comes back.
    ASSERT_TRUE(TheProcessRunner().RunAndWait({"false"}, &code));
    EXPECT_EQ(code, 1);
}

}  // namespace
