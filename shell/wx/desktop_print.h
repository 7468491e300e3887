// The desktop's printing, print preview, page setup and help: the print
// host and help window the toolkit-free code asks for, and the commands
// of the main frame that reach them.
#pragma once

#include <string>

#include "graphics/print_info.h"

class CMainFrame;
class CVexoView;
class wxPrintPreview;
class wxWindow;

// The number of pages the preview shows at once: [Settings] "PreviewPages"
// in the framework's profile (vexo.ini); 1 when not set or out of range.
// Read through this one function.
int ReadPreviewPages();
// The page setup kept until the program ends (command 57606 changes it).
PageSetup& DesktopPageSetup();

// Installs the print host and the help window for the main frame; the
// main frame's destruction removes them.
void InstallDesktopPrintAndHelp(CMainFrame* frame);
void RemoveDesktopPrintAndHelp(CMainFrame* frame);

// Commands of the main frame handled here: page setup (57606), the help
// commands (57666 to 57671), Quickstart (34279) and Tutorial (34280).
// Answers whether the id was one of them.
bool HandleDesktopPrintHelpCommand(CMainFrame& frame, int id);
// Their update: always enabled.
bool IsDesktopPrintHelpCommand(int id);
// In context-help mode (after Shift+F1) a command shows its help instead
// of running; answers true when it did.
bool InterceptForContextHelp(CMainFrame& frame, int id);
bool IsContextHelpMode();

// Tests: the print command prints without the print dialog into this PDF
// file, through the program's own print loop; empty: the dialog asks
// again.
void SetDesktopPrintToFile(const std::string& path);
// The open print preview, or null (tests).
wxPrintPreview* GetOpenPrintPreview();
wxWindow* GetOpenPreviewFrame();
// The help window of that name, or null (tests).
wxWindow* FindHelpWindow(const std::string& name);
// The page file the help window of that name shows; empty without one.
std::string HelpWindowPage(const std::string& name);
// The text the help window of that name shows, as laid out from the page.
std::string HelpWindowText(const std::string& name);
