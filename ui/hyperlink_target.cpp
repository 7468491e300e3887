/*
 * Hands a link's target to the desktop, falls back to a browser, and turns a failure into text for
 * the user. The opener runs first and its exit status is kept, because that status chooses the
 * message if the browser cannot start either. A separate piece of arithmetic fits a link label's
 * rectangle to its text.
 */
#include "ui/hyperlink_target.h"

#include <fmt/format.h>

#include "platform/services.h"

namespace {

constexpr int kResultFileNotFound = 2;
constexpr int kResultNoAssociation = 31;

}  // namespace

std::string ShellOpenErrorText(int result) {
    switch (result) {
        case 0: return "The operating system is out\nof memory or resources.";
        case 2: return "The specified file was not found.";
        case 3: return "The specified path was not found.";
        case 5: return "The operating system denied\naccess to the specified file.";
        case 8: return "There was not enough memory to complete the operation.";
        case 11: return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
        case 26: return "A sharing violation occurred. ";
        case 27: return "The filename association is\nincomplete or invalid.";
        case 28: return "The DDE transaction could not\nbe completed because the request timed out.";
        case 29: return "The DDE transaction failed.";
        case 30:
            return "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
        case 31: return "There is no application associated\nwith the given filename extension.";
        case 32: return "The specified dynamic-link library was not found.";
        default: return fmt::format("Unknown Error ({}) occurred.", result);
    }
}

std::string HyperlinkFailureMessage(const std::string& failure) { return "Unable to open hyperlink:\n\n" + failure; }

bool OpenHyperlinkTarget(const std::string& target, std::string& failure) {
    ProcessRunner& runner = Processes();
    // a. The desktop's opener.
    ProcessRequest open;
    open.argv = {"xdg-open", target};
    open.searchPath = true;
    ProcessId id = 0;
    std::string error;
    bool started = runner.Start(open, id, error);
    // -1 stands for an opener that ended without an exit code; it would be reported as "Unknown
    // Error (-1) occurred."
    int status = -1;
    if (started) {
        ProcessStatus s;
        if (!runner.Wait(id, kOpenTargetWaitMs, s)) return true;  // still at work: handed on
        if (s.exited && s.exitCode == 0) return true;
        status = s.exited ? s.exitCode : -1;
    }
    // b. The system's web browser.
    ProcessRequest browser;
    browser.argv = {"x-www-browser", target};
    browser.searchPath = true;
    if (runner.Start(browser, id, error)) return true;
    // The opener's result picks the text, not the browser's: an opener that ended with 4 and a
    // browser that cannot start give "Unknown Error (4) occurred."
    if (!started || status == 3) failure = ShellOpenErrorText(kResultNoAssociation);
    else if (status == 2) failure = ShellOpenErrorText(kResultFileNotFound);
    else failure = fmt::format("Unknown Error ({}) occurred.", status);
    return false;
}

CRect FitLinkRect(CRect r, CSize text, LinkAlign align, bool centreVertically) {
    if (centreVertically) {
        // Halving drops the odd pixel: height 21 with text 16 has diff 5, so each edge moves by 2
        // and 17 remain. Text taller than the label makes diff negative, and the same lines push
        // the edges outward.
        const int diff = r.Height() - text.cy;
        r.top += diff / 2;
        r.bottom -= diff / 2;
    } else {
        r.bottom = r.top + text.cy;
    }
    switch (align) {
        case LinkAlign::Centre: {
            // Same halving as for the height, so an odd difference leaves the width one pixel off
            // the text.
            const int diff = r.Width() - text.cx;
            r.left += diff / 2;
            r.right -= diff / 2;
            break;
        }
        case LinkAlign::Right: r.left = r.right - text.cx; break;
        case LinkAlign::Left: r.right = r.left + text.cx; break;
    }
    return r;
}
