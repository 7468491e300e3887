// Context help: HTML pages in the program's "WebHelp" folder, shown in the
// program's own help window named "main". A help request names a topic
// by the framework's help id; the page address carries it as a "context"
// parameter, and the help window finds the topic's page through the help
// folder's context map (the start page for a topic it does not know).
#pragma once

#include <cstdint>
#include <map>
#include <string>

// The help window's look: bars, position and size.
struct HelpWindowOptions {
    int32_t flags = kResizable;  // the bits below
    int32_t top = 10;            // negative: not set
    int32_t left = 10;           // negative: not set
    int32_t height = 400;        // 0 or negative: not set
    int32_t width = 600;         // 0 or negative: not set

    static constexpr int32_t kAddressBar = 0x1;
    static constexpr int32_t kMenuBar = 0x2;
    static constexpr int32_t kResizable = 0x4;
    static constexpr int32_t kToolbar = 0x8;
    static constexpr int32_t kStatusBar = 0x10;
    static constexpr int32_t kScrollBars = 0x20;
};

// Offsets of the framework's help ids.
constexpr int kHelpIdCommand = 0x10000;
constexpr int kHelpIdResource = 0x20000;
constexpr int kHelpIdPrompt = 0x30000;
constexpr int kHelpIdNonClient = 0x40000;
constexpr int kHelpIdControl = 0x50000;
// Resources of the windows that answer F1: the main frame and a child frame.
constexpr int kMainFrameResource = 128;
constexpr int kChildFrameResource = 129;
constexpr const char* kHelpWindowName = "main";
constexpr const char* kHelpFolderName = "WebHelp";
constexpr const char* kHelpStartPage = "Zenbrook_rhc.htm";
constexpr const char* kHelpContextMap = "context_map.txt";

// The help window the desktop shows pages in; tests install a fake.
class HelpWindowHost {
public:
    virtual ~HelpWindowHost() = default;
    // Shows the address in the window of that name (an empty name: a new
    // window), making it when there is none and reusing it otherwise.
    // Answers whether the page is shown.
    virtual bool Show(const std::string& windowName, const std::string& address, const HelpWindowOptions& options) = 0;
};
// The installed help window, or null (nothing can be shown).
HelpWindowHost* GetHelpWindowHost();
HelpWindowHost* SetHelpWindowHost(HelpWindowHost* host);

// "HelpIdFromHTMLHelp_" and the id in decimal.
std::string HelpContextName(int helpId);
// The page address: path + "#context=" + context, or "?context=" when the
// path ends in ".asp" in any letter case.
std::string HelpPageAddress(const std::string& helpPath, const std::string& context);

// -1 without a help path; otherwise what OpenHelpWindow answers.
int ShowContextHelp(const std::string& helpPath, int helpId, const std::string& windowName,
                    const HelpWindowOptions* options = nullptr);
int ShowHelpTopic(const std::string& helpPath, const std::string* context, const std::string* windowName,
                  const HelpWindowOptions* options = nullptr);
// 1 shown, 0 not shown (no help window, or it could not show the page).
int OpenHelpWindow(const HelpWindowOptions* options, const std::string& address, const std::string& windowName);

// --- Resolving an address to a page file. ---
// The context map: topic name or help id (decimal) to a page relative to
// the help folder, one "KEY PAGE" pair a line; '#' starts a comment.
std::map<std::string, std::string> ReadHelpContextMap(const std::string& mapPath);
// The file an address shows: its context's page from the map beside the
// help file, else the help file itself (the start page).
std::string ResolveHelpAddress(const std::string& address);

// --- The program's help files. ---
// The folder that holds "WebHelp" and "quickstart.html", ending in '/':
// beside the program, else share/vexo next to it.
std::string GetHelpRootDirectory();
// The help file path the application passes with every request.
std::string GetHelpFilePath();
// The framework's help id of a command (F1 on a highlighted item, Shift+F1
// on items and tools) and of a window's resource.
constexpr int CommandHelpId(int command) { return command + kHelpIdCommand; }
constexpr int ResourceHelpId(int resource) { return resource + kHelpIdResource; }

// Quickstart (34279) and Tutorial (34280): the page opened with
// "xdg-open PATH". When the page is missing, xdg-open cannot start or it
// ends with a failure, a message names the page and the help window
// "main" shows it; answers whether the browser took it.
constexpr int kBrowserStartWaitMs = 2000;
bool OpenPageInBrowser(const std::string& page);
void OpenQuickstart();
void OpenTutorial();
