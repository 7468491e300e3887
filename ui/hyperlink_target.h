// Opening a hyperlink label's target, without a toolkit: first
// "xdg-open TARGET", waited for at most five seconds (still running counts
// as opened, the program has handed the target on); when it cannot start
// or ends with a failure, "x-www-browser TARGET" (started counts as
// opened). Both start from an argument vector through Processes(), the
// target always one argument, so blanks, quotes or ';' in it never run
// anything else.
#pragma once

#include <string>

#include "platform/geometry.h"

constexpr int kOpenTargetWaitMs = 5000;

// True when one of the two programs took the target; otherwise `failure`
// takes the reason as the message shows it (xdg-open's status 2: the file
// was not found; 3, or neither program found: no application; any other
// status: an unknown error with the status).
bool OpenHyperlinkTarget(const std::string& target, std::string& failure);

// The text of a result code of the shell's open (0 to 32; any other
// number "Unknown Error (N) occurred.").
std::string ShellOpenErrorText(int result);

// The whole message of a failed open.
std::string HyperlinkFailureMessage(const std::string& failure);

// Where a link label goes when it fits itself to its text: `window` in the
// parent's coordinates, `text` the text's extent. Vertically centred
// labels shrink (or grow) evenly to the text height, others keep their
// top; horizontally a left label keeps its left edge, a right label its
// right edge, a centred one shrinks evenly.
enum class LinkAlign { Left, Centre, Right };
CRect FitLinkRect(CRect window, CSize text, LinkAlign align, bool centreVertically);
