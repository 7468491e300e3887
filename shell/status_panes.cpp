/*
 * Works out pane texts from the design's state and from competing requests to show something. The
 * rate text is cached and rebuilt when the rate differs. The tip and help classes each remember
 * one text, so that ending a tip or help does not overwrite a message set meanwhile.
 */
#include "shell/status_panes.h"

#include "core/circuit.h"
#include "platform/engineering_format.h"
#include "platform/string_table.h"
#include "shell/command_table.h"

namespace {
constexpr int kIdsSampleRate = 280;
constexpr int kIdsPausedPane = 36580;

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
std::string TrimLeft(std::string s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}
}  // namespace

const std::string& CSampleRatePane::Text(const CCircuit* design) {
    if (base_.empty()) base_ = TrimRight(LoadStringResource(kIdsSampleRate));
    if (!design) {
        shown_ = std::string(11, ' ');
    } else if (design->IsPaused()) {
        shown_ = LoadStringResource(kIdsPausedPane);
    } else {
        // lastRate_ starts at -1, so a first rate of 1000 is formatted; rateText_ outlives a
        // pause, so resuming at 1000 reuses it.
        if (design->sampleRate != lastRate_) {
            EngineeringFormat f;
            f.absolute = true;
            f.smallPrefixes = true;
            f.largePrefixes = true;
            rateText_ = base_ + "  " + TrimLeft(FormatEngineeringValue(design->sampleRate, f)) + "Hz";
            lastRate_ = design->sampleRate;
        }
        shown_ = rateText_;
    }
    return shown_;
}

std::optional<std::string> CTipStatus::Take(int stringId, const std::string& shown) {
    const std::string idle = SplitCommandString(LoadStringResource(kIdleStatusId)).help;
    // Ownership is judged by comparing texts: after a tip without text put an empty string, a
    // still empty pane counts as the tip's and gets the idle text back.
    const bool ours = put_ && *put_ == shown;
    if (stringId != kIdleStatusId) {
        // A tip with no status text of its own clears only the idle text:
        // a text the program shows meanwhile (why a part or a wire did not
        // land, a paused design) stays for the user to read.
        if (stringId == 0 && !shown.empty() && shown != idle && !ours) {
            put_.reset();
            return std::nullopt;
        }
        put_ = stringId == 0 ? std::string() : SplitCommandString(LoadStringResource(stringId)).help;
        return put_;
    }
    put_.reset();
    if (!ours) return std::nullopt;
    return idle;
}

void CMessagePane::SetText(const std::string& text) {
    shown_ = text;
    if (helpShown_) resting_ = text;
}

void CMessagePane::ShowHelp(const std::string& help) {
    // Going straight from one help text to another must not save the first as the program's text.
    if (!helpShown_) resting_ = shown_;
    helpShown_ = true;
    shown_ = help;
}

void CMessagePane::EndHelp() {
    // Without this check a repeated call would bring back an outdated resting_ over newer text.
    if (!helpShown_) return;
    helpShown_ = false;
    shown_ = resting_;
}
