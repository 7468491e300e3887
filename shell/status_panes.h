// The texts of the main frame's two indicator panes: the design's message
// (281) and the sample rate (280).
#pragma once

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
