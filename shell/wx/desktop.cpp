/*
 * Brings the wxWidgets desktop up and takes it down again. RunDesktop starts the toolkit, whose
 * OnInit makes a CDesktop and calls Start; idle events then step the active view until the loop
 * ends and OnExit shuts the desktop down. The CDesktop constructor puts its own services into
 * process-wide slots and keeps the old pointers, and Shutdown puts those back before the objects
 * that stood in for them are freed.
 */
#include "shell/wx/desktop.h"

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/image.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <new>

#include "shell/vexo_app.h"
#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/profile_settings.h"
#include "instruments/sound_system.h"
#include "platform/random.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "shell/scope_link.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/wx/bubble_link.h"
#include "shell/wx/desktop_paths.h"
#include "shell/wx/main_frame.h"
#include "text/text_part.h"
#include "shell/wx/player_window.h"
#include "shell/wx/portaudio_backend.h"
#include "shell/wx/question_dialog_hooks.h"
#include "shell/wx/text_editor_window.h"
#include "shell/wx/wx_services.h"
#include "shell/wx/wx_view_dialogs.h"
#include "ui/wx/progress_dialog.h"
#include "ui/wx/wx_bitmaps.h"
#include "ui/wx/xrc_templates.h"

namespace {

constexpr int kIdsNoMemory = 50025;
constexpr int kIdsNoResources = 35022;

// Every key press anywhere in the program reaches the active view first
// (it hides the information bubble).
class KeyFilter : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_KEY_DOWN)
            if (CVexoView* view = ViewCtx().activeView) view->OnAnyKeyDown();
        // Event_Skip lets the key go on to its normal handlers; the filter only watches.
        return Event_Skip;
    }
};

void PauseActiveDesign() {
    if (CVexoView* view = ViewCtx().activeView)
        if (CCircuit* design = view->GetDesign()) design->RunControl(CCircuit::kRunStop);
}

}  // namespace

// --- Desktop ---

CDesktop::CDesktop(std::ostream& out, std::ostream& err)
    : app_(std::make_unique<CVexoApp>(out, err)),
      ui_(std::make_unique<CWxUiService>()),
      clipboard_(std::make_unique<CWxClipboard>()),
      keyFilter_(std::make_unique<KeyFilter>()),
      editorFactory_(std::make_unique<CWxTextEditorFactory>()) {
    Services& s = GetServices();
    savedUi_ = s.ui;
    savedClock_ = s.clock;
    savedClipboard_ = s.clipboard;
    s.ui = ui_.get();
    s.clock = &clock_;
    s.clipboard = clipboard_.get();
    // The toolkit keeps a bare pointer to the filter, so Shutdown must remove it before keyFilter_
    // is freed.
    wxEvtHandler::AddFilter(keyFilter_.get());
    audio_ = std::make_unique<PortAudioBackend>();
    // The sound system is built on the backend, so the backend is made first here and freed last
    // in Shutdown.
    sound_ = std::make_unique<CSoundSystem>(*audio_);
    savedSound_ = SetSoundOutput(sound_.get());
    dialogs_ = std::make_unique<CWxViewDialogs>();
    savedDialogs_ = SetViewDialogs(dialogs_.get());
    progress_ = std::make_unique<CWxProgressService>();
    savedProgress_ = s.progress;
    s.progress = progress_.get();
}

// Shutdown may already have run from OnExit; its shut_ flag turns this second call into nothing.
CDesktop::~CDesktop() { Shutdown(); }

bool CDesktop::Start(const std::vector<std::string>& designs) {
    ProcessRandom().Seed(static_cast<uint32_t>(std::time(nullptr)));
    LoadOrSaveDefaultFont(true);
    // A toolkit session that already has the PNG handler is left alone, so handlers are not
    // registered twice.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    ui::LoadXrcTemplates();
    SetUiResourceResolver(DesktopResourcePath);
    // The toolkit owns the frame and deletes it after Destroy, so frame_ is only a weak reference.
    auto* frame = new CMainFrame(*app_);
    frame_ = frame;
    SetMainFrameLink(frame);
    GetTextPartHooks().refreshPropertyBar = [] {
        if (auto* f = dynamic_cast<CMainFrame*>(&TheMainFrame())) f->UpdatePropertyBar(nullptr);
    };
    // Both status callbacks capture this, so Shutdown clears them; the frame_ test covers a main
    // frame the user has already closed.
    ui_->SetStatusSink([this](const std::string& text) {
        if (frame_) frame_->SetStatusText(text);
    });
    ui_->SetStatusSource([this] { return frame_ ? frame_->StatusText() : std::string(); });
    app_->SetWindowFactory(frame);
    bubble_ = std::make_unique<CWxBubbleLink>(frame);
    savedBubble_ = SetBubbleLink(bubble_.get());
    InstallTextEditor(editorFactory_.get());
    InstallPlayerWindows(true);
    InstallQuestionDialogs(true);
    InstallSoundScopeHooks(true);
    frame->Show(true);
    if (wxTheApp) wxTheApp->SetTopWindow(frame);
    // The designs open last, because their windows need the factory and the hooks installed above.
    for (const std::string& name : designs) app_->OpenDocumentFile(name);
    return true;
}

bool CDesktop::OnIdle(long count) {
    // Destroy can leave a frame alive for a while, so a non-null reference alone does not prove it
    // usable.
    if (!frame_ || frame_->IsBeingDeleted()) return false;
    frame_->UpdateIndicators();
    CVexoView* view = ViewCtx().activeView;
    return view ? view->IdleStep(count) : false;
}

void CDesktop::Shutdown() {
    if (shut_) return;
    // Set before any teardown, so that a call arriving while documents close returns at once.
    shut_ = true;
    // The editor window goes before the view it lies on.
    InstallTextEditor(nullptr);
    InstallPlayerWindows(false);
    InstallQuestionDialogs(false);
    InstallSoundScopeHooks(false);
    // Without a Start there is no bubble and savedBubble_ was never filled in, so the current link
    // must stay.
    if (bubble_) {
        SetBubbleLink(savedBubble_);
        bubble_.reset();
    }
    app_->SetWindowFactory(nullptr);
    SetMainFrameLink(nullptr);
    GetTextPartHooks().refreshPropertyBar = nullptr;
    ui_->SetStatusSink(nullptr);
    ui_->SetStatusSource(nullptr);
    if (CMainFrame* frame = frame_.get(); frame && !frame->IsBeingDeleted()) {
        frame->CloseAllDocuments(false);
        frame->Destroy();
    }
    frame_ = nullptr;
    wxEvtHandler::RemoveFilter(keyFilter_.get());
    Services& s = GetServices();
    // These were saved as void pointers, so each must be cast back to the very type its slot
    // holds.
    s.ui = static_cast<UiService*>(savedUi_);
    s.clock = static_cast<Clock*>(savedClock_);
    s.clipboard = static_cast<Clipboard*>(savedClipboard_);
    SetSoundOutput(savedSound_);
    SetViewDialogs(savedDialogs_);
    dialogs_.reset();
    s.progress = savedProgress_;
    progress_.reset();
    sound_.reset();
    audio_.reset();
}

// --- The toolkit's application ---

namespace {

class CVexoWxApp : public wxApp {
public:
    explicit CVexoWxApp(std::vector<std::string> designs) : designs_(std::move(designs)) {}

    bool OnInit() override {
        desktop_ = std::make_unique<CDesktop>(std::cout, std::cerr);
        if (!desktop_->Start(designs_)) return false;
        // Bound only after Start succeeds, so idle steps begin with a complete desktop.
        Bind(wxEVT_IDLE, &CVexoWxApp::OnIdleEvent, this);
        return true;
    }

    // Runs before wxEntryCleanup, so the desktop's windows and services go while the toolkit is
    // still there.
    int OnExit() override {
        if (desktop_) desktop_->Shutdown();
        desktop_.reset();
        return wxApp::OnExit();
    }

    // An exception out of a handler: the design pauses, the message shows
    // and the program goes on, so that no design is lost unsaved.
    bool OnExceptionInMainLoop() override {
        // Pausing comes first, so the design is not left running while the message waits for an
        // answer.
        PauseActiveDesign();
        std::string text;
        try {
            // Throws the current exception again to sort it by type, which works only because the
            // toolkit calls this from inside its catch block. bad_alloc derives from
            // std::exception and so has to be caught first.
            throw;
        } catch (const std::bad_alloc&) {
            text = LoadStringResource(kIdsNoMemory);
        } catch (const std::exception& e) {
            text = e.what();
            if (text.empty()) text = LoadStringResource(kIdsNoResources);
        } catch (...) {
            text = LoadStringResource(kIdsNoResources);
        }
        Ui().MessageBox(text, MessageStyle::Ok, MessageAnswer::Ok);
        return true;
    }

private:
    void OnIdleEvent(wxIdleEvent& event) {
        event.Skip();
        // The count numbers the passes of one busy stretch: if the view answers true, true, false,
        // it is given 0, 1, 2, and the next stretch starts at 0 again.
        if (desktop_ && desktop_->OnIdle(idleCount_++)) event.RequestMore();
        else idleCount_ = 0;
    }

    std::vector<std::string> designs_;
    std::unique_ptr<CDesktop> desktop_;
    long idleCount_ = 0;
};

}  // namespace

int RunDesktop(const std::vector<std::string>& designs) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty variable counts as unset: DISPLAY="" with no WAYLAND_DISPLAY stops here, while
    // either one filled in goes on.
    if ((!display || !*display) && (!wayland || !*wayland)) {
        std::fputs("vexo: no display to show the desktop on (DISPLAY is not set)\n", stderr);
        return 1;
    }
    // A failed toolkit assertion must never wait for a click on its dialog.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
        std::fprintf(stderr, "vexo: toolkit assertion %s failed in %s (%s:%d): %s\n", static_cast<const char*>(cond.utf8_str()),
                     static_cast<const char*>(func.utf8_str()), static_cast<const char*>(file.utf8_str()), line,
                     static_cast<const char*>(msg.utf8_str()));
    });
    // Must come before wxEntryStart, which would otherwise look for an application object of its
    // own; wxEntryCleanup deletes this one.
    wxApp::SetInstance(new CVexoWxApp(designs));
    // The toolkit sees only the program name, so it never tries to parse the design names, which
    // go in through the constructor.
    int argc = 1;
    char name[] = "vexo";
    char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv)) {
        std::fputs("vexo: the display cannot be opened\n", stderr);
        return 1;
    }
    // Stays 1 if OnInit fails; once the loop has run the code is 0, whatever OnRun returned.
    int code = 1;
    if (wxTheApp->CallOnInit()) {
        wxTheApp->OnRun();
        code = 0;
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return code;
}
