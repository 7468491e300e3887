// The texts of the main frame's two indicator panes: the design's message
// (281) and the sample rate (280).
#pragma once

#include <optional>
#include <string>

class CCircuit;

class CSampleRatePane {
public:
    // The pane's text for the active design (null: none): 11 blanks
    // without a design, "PAUSED" while it is paused, else "Sample Rate ="
    // two blanks and the rate with "Hz"; the text changes only when the
    // rate does.
    const std::string& Text(const CCircuit* design);

private:
    std::string base_;
    std::string shown_;
    std::string rateText_;
    double lastRate_ = -1.0;
};

// The message pane's texts that the information bubble asks for: the tip's
// status text (string id, 0 for none) while it shows, and the idle text
// (57345) when it goes. The idle text replaces only what the tip put there
// itself: a text shown since by another part of the program (a paused
// design, a destroyed part's hint) stays.
class CTipStatus {
public:
    static constexpr int kIdleStatusId = 57345;

    // The text the pane should show for the tip's request, given the text
    // it shows now; nothing when the pane keeps its text.
    std::optional<std::string> Take(int stringId, const std::string& shown);

private:
    std::optional<std::string> put_;  // what the tip last put there
};

// The message pane while the help text of a menu item or a toolbar button
// shows over it (the pointer rests on the button). The program's own text
// rests beneath the help: it is what the program reads back, a text the
// program sets meanwhile replaces it, and it shows again when the help
// goes. So a command run from a toolbar button finds and replaces the
// same text as the same command run from its key.
class CMessagePane {
public:
    // The program shows a text (the pane shows it at once).
    void SetText(const std::string& text);
    // The help text shows over the pane's text.
    void ShowHelp(const std::string& help);
    // The help goes; the program's text shows again.
    void EndHelp();
    // What the pane shows now.
    const std::string& Shown() const { return shown_; }
    // The program's text: what the pane shows when no help is over it.
    const std::string& Text() const { return helpShown_ ? resting_ : shown_; }
    bool HelpShown() const { return helpShown_; }

private:
    std::string shown_;
    std::string resting_;
    bool helpShown_ = false;
};
