// The command-line rules: which argument is the design, which values the
// flags take, and what stays with the framework's own record.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

TEST(CommandLine, Rules) {
    struct Case {
        std::vector<std::string> args;
        std::string input, second, text;
        int first, secondNumber, mode;
    };
    const Case cases[] = {
        {{}, "", "", "", 0, 0, 0},
        {{"design.wzn"}, "design.wzn", "", "", 0, 0, 0},
        // Everything after the design is parsed and ignored.
        {{"design.wzn", "out.xml", "-w", "800", "-h", "600", "-t", "title"}, "design.wzn", "out.xml", "title", 800, 600, 1},
        // A flag's value is taken only from the third plain argument on.
        {{"design.wzn", "-w", "800"}, "design.wzn", "800", "", 0, 0, 2},
        {{"-t", "value", "name"}, "value", "name", "", 0, 0, 1},
        {{"a", "b", "-t", "value"}, "a", "b", "value", 0, 0, 1},
        // One flag serves every value after it.
        {{"a", "b", "-w", "1", "2x", "3"}, "a", "b", "", 3, 0, 2},
        // Upper-case letters and other flags are the framework's: the mode resets.
        {{"a", "b", "-t", "-T", "x"}, "a", "b", "", 0, 0, 0},
        {{"a", "b", "-w", "-W", "5"}, "a", "b", "", 0, 0, 0},
        {{"a", "b", "-h", "-p", "5"}, "a", "b", "", 0, 0, 0},
        // An absolute path is a plain argument; only '-' starts a flag.
        {{"/tmp/design.wzn", "/w", "800"}, "/tmp/design.wzn", "/w", "", 0, 0, 0},
        // Numbers are the digits they begin with.
        {{"a", "b", "-h", "42px"}, "a", "b", "", 0, 42, 3},
        {{"a", "b", "-h", "px"}, "a", "b", "", 0, 0, 3},
        {{"a", "b", "-w", "99999999999"}, "a", "b", "", INT_MAX, 0, 2},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        CVexoCommandLineInfo info;
        ParseCommandLine(info, c.args);
        EXPECT_EQ(info.inputName, c.input);
        EXPECT_EQ(info.secondName, c.second);
        EXPECT_EQ(info.textValue, c.text);
        EXPECT_EQ(info.firstNumber, c.first);
        EXPECT_EQ(info.secondNumber, c.secondNumber);
        EXPECT_EQ(info.flagMode, c.mode);
        EXPECT_EQ(info.fileName, c.input);
    }
}

TEST(CommandLine, FrameworkFlags) {
    CVexoCommandLineInfo info;
    ParseCommandLine(info, {"-Embedding", "-p", "design.wzn"});
    EXPECT_TRUE(info.runEmbedded);
    EXPECT_FALSE(info.runAutomated);
    EXPECT_EQ(info.otherFlags, (std::vector<std::string>{"p"}));
    EXPECT_EQ(info.inputName, "design.wzn");
    CVexoCommandLineInfo automated;
    ParseCommandLine(automated, {"-automation"});
    EXPECT_TRUE(automated.runAutomated);
    // "t", "w" and "h" never reach the framework's record.
    CVexoCommandLineInfo values;
    ParseCommandLine(values, {"-t", "-w", "-h"});
    EXPECT_TRUE(values.otherFlags.empty());
}

}  // namespace
