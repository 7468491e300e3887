// Context help: topic names and addresses, the help window "main", the
// context map, and the Quickstart and Tutorial pages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/services.h"
#include "shell/command_table.h"
#include "shell/context_help.h"

namespace {

namespace fs = std::filesystem;

// A help window that remembers its windows by name.
class FakeHelpWindows : public HelpWindowHost {
public:
    // Works as the named-window rule does: a name already in the map gets its address replaced, a
    // new name counts as a created window. Two calls with "main" give requests 2 and created 1. An
    // empty name counts as created each time, though its address is stored under the empty key.
    bool Show(const std::string& windowName, const std::string& address, const HelpWindowOptions& options) override {
        ++requests;
        if (windowName.empty() || !windows.count(windowName)) ++created;
        windows[windowName] = address;
        lastOptions = options;
        return answer;
    }
    std::map<std::string, std::string> windows;
    HelpWindowOptions lastOptions;
    int requests = 0;
    int created = 0;
    // What Show returns. Set to false it plays a host that could not open the window; the request
    // is counted and its address stored all the same.
    bool answer = true;
};

// Puts the recording host in place for the length of one test. The previous host is kept and put
// back in TearDown, because the host is shared by the whole process and this one is a member that
// goes away with the fixture.
class ContextHelpTest : public ::testing::Test {
protected:
    void SetUp() override { saved = SetHelpWindowHost(&windows); }
    void TearDown() override { SetHelpWindowHost(saved); }
    FakeHelpWindows windows;
    HelpWindowHost* saved = nullptr;
};

// The topic name is a fixed prefix followed by the help id in decimal. A command's id and a
// resource's id are first turned into help ids by their own functions, so the two kinds are
// checked separately.
TEST_F(ContextHelpTest, TopicsAndAddressesFollowTheHelpIdAndThePathsEnding) {
    EXPECT_EQ(HelpContextName(65537), "HelpIdFromHTMLHelp_65537");
    EXPECT_EQ(HelpContextName(CommandHelpId(kCmdPrint)), "HelpIdFromHTMLHelp_123143");
    EXPECT_EQ(HelpContextName(ResourceHelpId(kChildFrameResource)), "HelpIdFromHTMLHelp_131201");
    struct Case {
        const char* path;
        const char* address;
    };
    // Only a path that ends in ".asp", in upper or lower case, takes its context after a question
    // mark; the others take it after a hash. ".aspx" ends differently, and "asp" without its dot
    // is no ending at all, so both get the hash.
    const Case cases[] = {
        {"/h/WebHelp/Zenbrook_rhc.htm", "/h/WebHelp/Zenbrook_rhc.htm#context=T"},
        {"/h/help.asp", "/h/help.asp?context=T"},
        {"/h/HELP.ASP", "/h/HELP.ASP?context=T"},
        {"/h/help.aspx", "/h/help.aspx#context=T"},
        {"asp", "asp#context=T"},
    };
    for (const Case& c : cases) EXPECT_EQ(HelpPageAddress(c.path, "T"), c.address) << c.path;
}

// The second request has another help id but the same window name, so the count of created windows
// stays 1 and the stored address is that of 65538, the last topic asked for.
TEST_F(ContextHelpTest, ASecondRequestReusesTheWindowNamedMain) {
    EXPECT_EQ(ShowContextHelp("/h/WebHelp/Zenbrook_rhc.htm", 65537, "main"), 1);
    EXPECT_EQ(ShowContextHelp("/h/WebHelp/Zenbrook_rhc.htm", 65538, "main"), 1);
    EXPECT_EQ(windows.requests, 2);
    EXPECT_EQ(windows.created, 1);
    EXPECT_EQ(windows.windows.at("main"), "/h/WebHelp/Zenbrook_rhc.htm#context=HelpIdFromHTMLHelp_65538");
    // The default options: resizable only, at (10, 10), 600 x 400.
    EXPECT_EQ(windows.lastOptions.flags, HelpWindowOptions::kResizable);
    EXPECT_EQ(windows.lastOptions.top, 10);
    EXPECT_EQ(windows.lastOptions.left, 10);
    EXPECT_EQ(windows.lastOptions.height, 400);
    EXPECT_EQ(windows.lastOptions.width, 600);
}

TEST_F(ContextHelpTest, WithoutAHelpPathOrAWindowNothingIsShown) {
    // An empty path is answered with -1 before the host is asked, which is why requests stays 0.
    // That differs from 0, the answer when there is a path but no window came up.
    EXPECT_EQ(ShowContextHelp("", 65537, "main"), -1);
    EXPECT_EQ(windows.requests, 0);
    windows.answer = false;
    EXPECT_EQ(ShowContextHelp("/h/x.htm", 1, "main"), 0);
    // No host at all gives the same 0 as a host that refuses. TearDown puts the saved host back
    // afterwards, so the null does not last beyond this test.
    SetHelpWindowHost(nullptr);
    EXPECT_EQ(ShowContextHelp("/h/x.htm", 1, "main"), 0);
}

TEST_F(ContextHelpTest, AnAddressShowsItsContextsPageOrTheStartPage) {
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/vexo-help-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    fs::create_directories(dir / "topics");
    std::ofstream(dir / "start.htm") << "<html></html>";
    std::ofstream(dir / "topics" / "printing.htm") << "<html></html>";
    // The map mixes the forms the reader must take: a comment line, a bare number, a line ending
    // in CR LF, a full topic name as key, and an entry whose page does not exist. The CR must not
    // become part of the page's name, or 123143 would not resolve.
    std::ofstream(dir / kHelpContextMap) << "# topic page\n123143 topics/printing.htm\r\nHelpIdFromHTMLHelp_9 topics/printing.htm\n"
                                         << "77 topics/gone.htm\n";
    const std::string start = (dir / "start.htm").string();
    const std::string printing = (dir / "topics" / "printing.htm").string();
    EXPECT_EQ(ResolveHelpAddress(HelpPageAddress(start, HelpContextName(123143))), printing);
    EXPECT_EQ(ResolveHelpAddress(HelpPageAddress(start, HelpContextName(9))), printing);
    // Three ways lead to the start page: a context the map does not list, a listed one whose page
    // is not on disk, and an address that carries no context.
    EXPECT_EQ(ResolveHelpAddress(HelpPageAddress(start, HelpContextName(5))), start);   // not in the map
    EXPECT_EQ(ResolveHelpAddress(HelpPageAddress(start, HelpContextName(77))), start);  // its page is missing
    EXPECT_EQ(ResolveHelpAddress(start), start);
    fs::remove_all(dir);
}

// The authored help: every menu and toolbar command has a page, and every
// page the map names exists.
TEST(AuthoredHelpTest, EveryCommandOfTheMenusAndToolbarHasAPage) {
    // Reads the help in the source tree, not an installed copy, so a command added without a page
    // fails here.
    const fs::path help = fs::path(VEXO_SOURCE_DIR) / "resources" / "help" / kHelpFolderName;
    const auto map = ReadHelpContextMap((help / kHelpContextMap).string());
    ASSERT_FALSE(map.empty());
    // A set, because a command can stand both in the table and on the toolbar; each id is then
    // checked once. Zero entries of the toolbar layout are no commands and are passed over.
    std::set<int> ids;
    for (const CommandRow& row : CommandTable()) ids.insert(row.id);
    for (int id : ToolbarLayout())
        if (id) ids.insert(id);
    for (int id : ids) EXPECT_TRUE(map.count(std::to_string(CommandHelpId(id)))) << "command " << id;
    EXPECT_TRUE(map.count(std::to_string(ResourceHelpId(kMainFrameResource))));
    EXPECT_TRUE(map.count(std::to_string(ResourceHelpId(kChildFrameResource))));
    // The opposite direction: each page the map names has to exist, otherwise the lookup would
    // quietly fall back to the start page.
    for (const auto& [key, page] : map) EXPECT_TRUE(fs::exists(help / page)) << key << " " << page;
    EXPECT_TRUE(fs::exists(help / kHelpStartPage));
    EXPECT_TRUE(fs::exists(help / "Tutorials" / "Tutorials.htm"));
    EXPECT_TRUE(fs::exists(help.parent_path() / "quickstart.html"));
}

TEST(HelpPagesTest, QuickstartAndTutorialOpenTheirPagesWithXdgOpen) {
    ScriptedUiService ui;
    ScriptedProcessRunner runner;
    FakeHelpWindows windows;
    HelpWindowHost* saved = SetHelpWindowHost(&windows);
    {
        ServiceScope scope(&ui, nullptr, nullptr, nullptr, &runner);
        OpenQuickstart();
        OpenTutorial();
    }
    ASSERT_EQ(runner.started.size(), 2u);
    // The page is joined to the root without a separator, so GetHelpRootDirectory() has to return
    // a path that ends in one.
    EXPECT_EQ(runner.started[0].argv, (std::vector<std::string>{"xdg-open", GetHelpRootDirectory() + "quickstart.html"}));
    EXPECT_EQ(runner.started[1].argv,
              (std::vector<std::string>{"xdg-open", GetHelpRootDirectory() + "WebHelp/Tutorials/Tutorials.htm"}));
    // The tool is given by its bare name, so the runner has to look for it on the search path.
    EXPECT_TRUE(runner.started[0].searchPath);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(windows.requests, 0);
    SetHelpWindowHost(saved);
}

// A page that no browser showed is not dropped in silence: a message names
// it and the program's help window shows it.
TEST(HelpPagesTest, APageNoBrowserShowedIsNamedAndShownInTheHelpWindow) {
    struct Case {
        const char* what;
        bool starts;
        int exitCode;
        int waitsBeforeExit;
        bool pageExists;
        bool shown;  // by the browser
    };
    // Success needs three things together: the tool starts, it does not end with a failing code,
    // and the page exists. The third row exits with 0 and still counts as not shown. In the last
    // row the tool is still running after the wait, which counts as handed on.
    const Case cases[] = {
        {"xdg-open cannot start", false, 0, 0, true, false},
        {"no program takes the page", true, 3, 0, true, false},
        {"the page is missing", true, 0, 0, false, false},
        {"the browser took it", true, 0, 0, true, true},
        {"still running: handed on", true, 0, 1, true, true},
    };
    const std::string page = GetHelpRootDirectory() + "quickstart.html";
    // The table's rows build on a page that really exists; without it the two rows that expect
    // success could not be told from the one for an absent page.
    ASSERT_TRUE(fs::exists(page));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUiService ui;
        ScriptedProcessRunner runner;
        runner.startSucceeds = c.starts;
        runner.exitCode = c.exitCode;
        runner.waitsBeforeExit = c.waitsBeforeExit;
        FakeHelpWindows windows;
        HelpWindowHost* saved = SetHelpWindowHost(&windows);
        // For the absent page the name gets an ending that no file has. The same name must then
        // turn up in the message and in the help window.
        const std::string shownPage = c.pageExists ? page : page + ".missing";
        bool answer = false;
        {
            ServiceScope scope(&ui, nullptr, nullptr, nullptr, &runner);
            answer = OpenPageInBrowser(shownPage);
        }
        SetHelpWindowHost(saved);
        EXPECT_EQ(answer, c.shown);
        if (c.shown) {
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_EQ(windows.requests, 0);
        } else {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_NE(ui.messages[0].find(shownPage), std::string::npos) << ui.messages[0];
            // The lookup adds an empty entry when no window of that name was opened, so the
            // comparison fails in that case too instead of stopping the test.
            EXPECT_EQ(windows.windows[kHelpWindowName], shownPage);
        }
    }
}

}  // namespace
