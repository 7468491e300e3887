// The desktop program: `vexo -desktop [DESIGN ...]`.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <wx/weakref.h>

#include "platform/clock.h"
#include "shell/wx/main_frame.h"

class AudioBackend;
class CMainFrame;
class CSoundSystem;
class CVexoApp;
class SoundOutput;
class ViewDialogs;
class CWxUiService;
class CWxClipboard;
class CWxTextEditorFactory;
class CWxBubbleLink;
class CWxProgressService;
class ProgressService;
class BubbleLink;
class wxEventFilter;

// Runs the desktop with the designs named (the arguments after
// "-desktop"); answers the exit code: 0 after quitting, 1 when there is no
// display or the toolkit cannot start.
int RunDesktop(const std::vector<std::string>& designs);

// What the desktop sets up once the toolkit runs: the application object,
// the services, the main frame (shown), and the named designs opened.
// Tests make one inside their own toolkit session.
class CDesktop {
public:
    CDesktop(std::ostream& out, std::ostream& err);
    ~CDesktop();
    CDesktop(const CDesktop&) = delete;
    CDesktop& operator=(const CDesktop&) = delete;

    // Shows the main frame and opens the designs; false when the main
    // frame cannot be made.
    bool Start(const std::vector<std::string>& designs);
    // One idle pass: the active view's idle step and the indicator panes;
    // answers whether more idle time is wanted.
    bool OnIdle(long count);
    // Before the toolkit goes: the main frame is gone, services restored.
    void Shutdown();

    CVexoApp& App() { return *app_; }
    CMainFrame* MainFrame() const { return frame_.get(); }

private:
    std::unique_ptr<CVexoApp> app_;
    std::unique_ptr<CWxUiService> ui_;
    std::unique_ptr<CWxClipboard> clipboard_;
    std::unique_ptr<wxEventFilter> keyFilter_;
    std::unique_ptr<CWxTextEditorFactory> editorFactory_;
    // The information bubble of the views, and the link it replaced.
    std::unique_ptr<CWxBubbleLink> bubble_;
    BubbleLink* savedBubble_ = nullptr;
    SystemClock clock_;
    // Closing the main frame deletes it: the reference then reads null.
    wxWeakRef<CMainFrame> frame_;
    bool shut_ = false;
    // The services before the desktop installed its own.
    void* savedUi_ = nullptr;
    void* savedClock_ = nullptr;
    void* savedClipboard_ = nullptr;
    // The sound output on PortAudio (silent without a device), and the
    // output it replaced.
    std::unique_ptr<AudioBackend> audio_;
    std::unique_ptr<CSoundSystem> sound_;
    SoundOutput* savedSound_ = nullptr;
    // The view dialogs of the desktop, and those they replaced.
    std::unique_ptr<ViewDialogs> dialogs_;
    ViewDialogs* savedDialogs_ = nullptr;
    // The progress dialog of a programming run, and the service it replaced.
    std::unique_ptr<CWxProgressService> progress_;
    ProgressService* savedProgress_ = nullptr;
};
