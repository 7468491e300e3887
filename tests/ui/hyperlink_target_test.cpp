// Opening a hyperlink's target: the two programs in their order, the
// target as one argument, and the message of each failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services.h"
#include "ui/hyperlink_target.h"

namespace {

using Argv = std::vector<std::string>;

// The target has spaces, quotes and shell characters, and must arrive as a single element of argv,
// unchanged. Splitting or quoting it anywhere on the way would make the comparison fail.
TEST(HyperlinkTarget, TheTargetIsOneArgumentHoweverItIsWritten) {
    ScriptedProcessRunner runner;
    // Puts the scripted runner in place of the real one while the scope lives. The runner is
    // declared first so that it outlasts the scope.
    ServiceScope scope(nullptr, nullptr, nullptr, nullptr, &runner);
    const std::string target = "/tmp/my page \"x\"; rm -rf ~ & $(id).html";
    std::string failure;
    EXPECT_TRUE(OpenHyperlinkTarget(target, failure));
    // A single start also shows that no browser is tried once the opener has succeeded.
    ASSERT_EQ(runner.started.size(), 1u);
    EXPECT_EQ(runner.started[0].argv, (Argv{"xdg-open", target}));
    EXPECT_TRUE(runner.started[0].searchPath);
}

TEST(HyperlinkTarget, TheBrowserRunsOnlyAfterTheOpenerFailed) {
    const std::string url = "http://example.org/a b";
    // The programs in missing cannot be started, yet the attempt is still recorded, so programs
    // lists both names even when neither exists. In "file not found" the opener exits with 2 and
    // the browser cannot start, so the message comes from the opener's status. With both missing
    // there is no exit status to go by, and the text is the one for no associated application.
    struct Case {
        const char* what;
        std::vector<std::string> missing;
        int waitsBeforeExit;
        int exitCode;
        bool opened;
        Argv programs;
        std::string failure;
    } cases[] = {
        {"opened", {}, 0, 0, true, {"xdg-open"}, ""},
        {"still running after the wait", {}, 1, 0, true, {"xdg-open"}, ""},
        {"opener fails, browser starts", {}, 0, 4, true, {"xdg-open", "x-www-browser"}, ""},
        {"no opener, browser starts", {"xdg-open"}, 0, 0, true, {"xdg-open", "x-www-browser"}, ""},
        {"file not found", {"x-www-browser"}, 0, 2, false, {"xdg-open", "x-www-browser"},
         "The specified file was not found."},
        {"no tool", {"x-www-browser"}, 0, 3, false, {"xdg-open", "x-www-browser"},
         "There is no application associated\nwith the given filename extension."},
        {"neither program", {"xdg-open", "x-www-browser"}, 0, 0, false, {"xdg-open", "x-www-browser"},
         "There is no application associated\nwith the given filename extension."},
        {"other status", {"x-www-browser"}, 0, 4, false, {"xdg-open", "x-www-browser"},
         "Unknown Error (4) occurred."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedProcessRunner runner;
        runner.missingPrograms = c.missing;
        runner.waitsBeforeExit = c.waitsBeforeExit;
        runner.exitCode = c.exitCode;
        ServiceScope scope(nullptr, nullptr, nullptr, nullptr, &runner);
        std::string failure;
        EXPECT_EQ(OpenHyperlinkTarget(url, failure), c.opened);
        EXPECT_EQ(failure, c.failure);
        Argv programs;
        for (const ProcessRequest& r : runner.started) {
            programs.push_back(r.argv.at(0));
            // Compares the whole argument list, so both programs must get the URL as their only
            // argument, with its space intact.
            EXPECT_EQ(r.argv, (Argv{r.argv[0], url}));
        }
        EXPECT_EQ(programs, c.programs);
        EXPECT_EQ(runner.endCount, 0) << "an opener still at work is left alone";
    }
}

// The texts are compared exactly, including the space at the end of the one for 26. A number
// without a text of its own, such as 33, is written into the general message.
TEST(HyperlinkTarget, ShellResultTexts) {
    EXPECT_EQ(ShellOpenErrorText(26), "A sharing violation occurred. ");
    EXPECT_EQ(ShellOpenErrorText(0), "The operating system is out\nof memory or resources.");
    EXPECT_EQ(ShellOpenErrorText(33), "Unknown Error (33) occurred.");
    EXPECT_EQ(HyperlinkFailureMessage(ShellOpenErrorText(2)),
              "Unable to open hyperlink:\n\nThe specified file was not found.");
}

TEST(HyperlinkTarget, ALabelFitsItsTextKeepingItsAlignedEdge) {
    const CRect window(10, 20, 110, 40);  // 100 x 20
    const CSize text(60, 14);
    // The aligned edge stays and the opposite one moves. For the 60 x 14 text, Right gives a left
    // edge of 110 - 60 = 50, and Centre gives 10 + (100 - 60) / 2 = 30. With vcentre the top
    // becomes 20 + (20 - 14) / 2 = 23; without it the top stays at 20.
    struct Case {
        LinkAlign align;
        bool vcentre;
        CRect fitted;
    } cases[] = {
        {LinkAlign::Left, false, CRect(10, 20, 70, 34)},
        {LinkAlign::Right, false, CRect(50, 20, 110, 34)},
        {LinkAlign::Centre, false, CRect(30, 20, 90, 34)},
        {LinkAlign::Left, true, CRect(10, 23, 70, 37)},
    };
    for (const Case& c : cases) EXPECT_EQ(FitLinkRect(window, text, c.align, c.vcentre), c.fitted);
    // A text wider than the label widens it the same way.
    EXPECT_EQ(FitLinkRect(window, CSize(140, 14), LinkAlign::Right, false), CRect(-30, 20, 110, 34));
}

}  // namespace
