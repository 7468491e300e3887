// What every in-process desktop test program needs: the event pump, a
// command's output, and a main that starts the toolkit on the virtual
// display with an assertion handler that never opens a dialog.
#pragma once

#include <gtest/gtest.h>

#include <glib.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/gdicmn.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <unistd.h>

namespace gui_harness {

// Handles every event waiting, for about `ms` milliseconds.
inline void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        for (int n = 0; n < 50 && wxTheApp->Pending(); ++n) wxTheApp->Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(5);
    } while (std::chrono::steady_clock::now() < end);
}

// Whether the toolkit is inside a yield of its own: the clipboard's wait
// for the owner's answer (the Paste command's update asks at every idle
// pass) handles only the clipboard's events of the display and holds the
// rest back (exposes, configures, keys, clicks) until it ends. A timer
// falls due in there as anywhere, but a test must not drive windows from
// it: nothing shown is drawn and nothing typed arrives while it lasts.
inline bool InsideToolkitYield() {
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    return loop && loop->IsYielding();
}

// Handles events until `condition` holds or `seconds` have passed (a
// deadline generous enough for a machine busy with other work); answers
// whether it holds.
inline bool WaitUntil(const std::function<bool()>& condition, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        Pump(20);
    }
    return true;
}

// The screen's rectangle as the screen shows it now, into a picture file;
// answers the exit code of ImageMagick's import (-1 when the picture could
// not take the file's name). The picture is written beside the file and
// then renamed, so that a test running alongside that reads it (a sheet
// of several tests' shots) never meets it half written.
inline int ShootScreen(const std::string& file, const wxRect& r) {
    const std::string part = file + "." + std::to_string(getpid()) + ".part.png";
    const int rc = std::system(("import -window root -crop " + std::to_string(r.width) + "x" +
                                std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y) +
                                " +repage " + part)
                                   .c_str());
    if (rc != 0) {
        std::remove(part.c_str());
        return rc;
    }
    return std::rename(part.c_str(), file.c_str()) == 0 ? 0 : -1;
}

inline std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// GTK's own complaints (criticals and warnings) about the program's windows,
// counted from WatchGtkComplaints() on and printed as they come: a window
// sized below zero or a call on a page that is gone shows up here.
inline int& GtkComplaints() {
    static int count = 0;
    return count;
}
inline void WatchGtkComplaints() {
    GtkComplaints() = 0;
    for (const char* domain : {"Gtk", "Gdk", "GLib-GObject", "GLib"})
        g_log_set_handler(
            domain, GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
            [](const gchar* from, GLogLevelFlags level, const gchar* message, gpointer) {
                ++GtkComplaints();
                std::fprintf(stderr, "%s %s: %s\n", from ? from : "",
                             (level & G_LOG_LEVEL_CRITICAL) ? "CRITICAL" : "WARNING", message);
            },
            nullptr);
}

// The test program's main: the tests run inside the toolkit's event loop.
inline int RunGuiTests(int argc, char** argv, const char* programName) {
    ::testing::InitGoogleTest(&argc, argv);
    // A failed toolkit assertion ends the test program instead of waiting
    // for a click on its dialog.
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg) {
        std::fprintf(stderr, "toolkit assertion %s failed (%s:%d): %s\n", static_cast<const char*>(cond.utf8_str()),
                     static_cast<const char*>(file.utf8_str()), line, static_cast<const char*>(msg.utf8_str()));
        std::abort();
    });
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    std::string name = programName;
    char* wxArgv[] = {name.data(), nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "%s: no display\n", programName);
        return 1;
    }
    // The toolkit's logged errors go to standard error: a message box
    // at exit would wait for a click that never comes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int rc = 0;
    {
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        rc = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}

}  // namespace gui_harness
