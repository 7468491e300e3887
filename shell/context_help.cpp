/*
 * Turns a help id into a page address for the installed help window, and turns such an address
 * back into a page file. A request runs from ShowContextHelp through ShowHelpTopic, which limits
 * the lengths, to OpenHelpWindow, which calls the host kept in g_helpHost. ResolveHelpAddress goes
 * the other way: it splits the address at its context mark and looks the topic up in the map
 * beside the help file. The quickstart and tutorial pages go to xdg-open first and reach the help
 * window only when that fails.
 */
#include "shell/context_help.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app_services.h"
#include "platform/services.h"

namespace {

// Not owned: nothing here deletes the host, so whoever installs one must take it out again before
// destroying it.
HelpWindowHost* g_helpHost = nullptr;

constexpr size_t kMaxHelpPath = 2047;
constexpr size_t kMaxWindowName = 255;
constexpr size_t kMaxContext = 2048;

bool EndsWithAspNoCase(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".asp";
}

}  // namespace

HelpWindowHost* GetHelpWindowHost() { return g_helpHost; }
HelpWindowHost* SetHelpWindowHost(HelpWindowHost* host) {
    HelpWindowHost* old = g_helpHost;
    g_helpHost = host;
    return old;
}

std::string HelpContextName(int helpId) { return fmt::format("{}_{}", "HelpIdFromHTMLHelp", helpId); }

std::string HelpPageAddress(const std::string& helpPath, const std::string& context) {
    // The path is cut before its ending is tested, so the mark follows the ending of the cut path.
    std::string path = helpPath.substr(0, std::min(helpPath.size(), kMaxHelpPath));
    return path + (EndsWithAspNoCase(path) ? "?context=" : "#context=") + context;
}

int ShowContextHelp(const std::string& helpPath, int helpId, const std::string& windowName, const HelpWindowOptions* options) {
    const std::string context = HelpContextName(helpId);
    return ShowHelpTopic(helpPath, &context, &windowName, options);
}

int ShowHelpTopic(const std::string& helpPath, const std::string* context, const std::string* windowName,
                  const HelpWindowOptions* options) {
    // Tested before the host is looked at, so an empty path gives -1 even when no help window is
    // installed.
    if (helpPath.empty()) return -1;
    // A null name becomes an empty one, which asks the host for a new window.
    std::string name = windowName ? windowName->substr(0, std::min(windowName->size(), kMaxWindowName)) : std::string();
    std::string topic = context ? context->substr(0, std::min(context->size(), kMaxContext)) : std::string();
    return OpenHelpWindow(options, HelpPageAddress(helpPath, topic), name);
}

int OpenHelpWindow(const HelpWindowOptions* options, const std::string& address, const std::string& windowName) {
    // No page is written anywhere and no script is made: the address goes
    // to the program's own help window as it is.
    HelpWindowHost* host = g_helpHost;
    if (!host) return 0;
    const HelpWindowOptions defaults;
    return host->Show(windowName, address, options ? *options : defaults) ? 1 : 0;
}

std::map<std::string, std::string> ReadHelpContextMap(const std::string& mapPath) {
    std::map<std::string, std::string> map;
    // A map that cannot be opened ends the loop at once; the empty result sends each topic to the
    // help file itself.
    std::ifstream in(mapPath);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The cut is made at a '#' anywhere in the line, so "5 a.htm#top" is stored as page
        // "a.htm".
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        std::string key, page;
        // Lines with fewer than two fields are skipped, text after the page is ignored, and a
        // repeated key keeps its last page.
        if (fields >> key >> page) map[key] = page;
    }
    return map;
}

std::string ResolveHelpAddress(const std::string& address) {
    size_t mark = address.find("#context=");
    // Both marks are nine characters long, so one length serves whichever is found.
    size_t len = 9;
    if (mark == std::string::npos) {
        mark = address.find("?context=");
    }
    const std::string file = mark == std::string::npos ? address : address.substr(0, mark);
    const std::string context = mark == std::string::npos ? std::string() : address.substr(mark + len);
    if (context.empty()) return file;
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(file).parent_path();
    const auto map = ReadHelpContextMap((folder / kHelpContextMap).string());
    auto it = map.find(context);
    if (it == map.end()) {
        // The map may name the topic by its id alone.
        const std::string prefix = "HelpIdFromHTMLHelp_";
        // The full name is tried first. For "HelpIdFromHTMLHelp_123136" (command 57600 plus
        // 0x10000) the second search uses "123136".
        if (context.compare(0, prefix.size(), prefix) == 0) it = map.find(context.substr(prefix.size()));
    }
    if (it == map.end()) return file;
    std::error_code ec;
    const fs::path page = folder / it->second;
    // A page the map names but the disk lacks falls back to the help file; the error_code form
    // keeps a failed check from throwing.
    return fs::exists(page, ec) ? page.string() : file;
}

std::string GetHelpRootDirectory() { return FindProgramDataRoot(kHelpFolderName); }

std::string GetHelpFilePath() { return GetHelpRootDirectory() + kHelpFolderName + "/" + kHelpStartPage; }

bool OpenPageInBrowser(const std::string& page) {
    std::error_code ec;
    // The flag carries each stage's result on: the page exists, then xdg-open started, then it did
    // not end with a failure.
    bool opened = std::filesystem::exists(page, ec);
    if (opened) {
        ProcessRequest request;
        request.argv = {"xdg-open", page};
        request.searchPath = true;
        ProcessId id = 0;
        std::string error;
        opened = Processes().Start(request, id, error);
        // xdg-open gives up at once when no program takes the page; one
        // that is still running has handed it on.
        ProcessStatus status;
        if (opened && Processes().Wait(id, kBrowserStartWaitMs, status)) opened = status.exited && status.exitCode == 0;
    }
    if (opened) return true;
    // Nothing showed the page: the user hears so, and the program's own
    // help window shows it where there is one.
    Ui().MessageBox(fmt::format("The page could not be opened in a web browser:\n{}", page), MessageStyle::Ok,
                    MessageAnswer::Ok);
    OpenHelpWindow(nullptr, page, kHelpWindowName);
    // False even when the help window shows the page, since the answer is only about the browser.
    return false;
}

void OpenQuickstart() { OpenPageInBrowser(GetHelpRootDirectory() + "quickstart.html"); }

void OpenTutorial() { OpenPageInBrowser(GetHelpRootDirectory() + kHelpFolderName + "/Tutorials/Tutorials.htm"); }

// The application's help entry (the application object's own operation;
// it lives with the help it calls).
#include "shell/vexo_app.h"

void CVexoApp::WinHelp(int data, int command) {
    (void)command;
    ShowContextHelp(GetHelpFilePath(), data, kHelpWindowName, nullptr);
}
