/*
 * Turns a meter reading into a short text with a scale code, and redraws the text only when it
 * changes. ShowReading formats the value, compares it with the text held in `rtf`, and reports a
 * changed scale separately.
 */
#include "text/meter_text.h"

#include <cmath>

#include "platform/numbers/number_text.h"

IMPLEMENT_SERIAL(CMeter, CText, 2)

std::string FormatMeterReading(double x, uint32_t drawFlags, int* scaleCode) {
    int code = kMeterScaleNone;
    if ((drawFlags & kMeterAutorangeFlag) && std::fabs(x) < 0.9995) {
        if (std::fabs(x) >= 0.0009995) {
            x *= 1000.0;
            code = kMeterScaleMilli;
        } else {
            x *= 1000000.0;
            code = kMeterScaleMicro;
        }
    }
    if (scaleCode) *scaleCode = code;
    const double m = std::fabs(x);
    if (m < 0.005) return " 0.00";
    // The limits sit where rounding would add a digit: -9.99 fills five characters, but -9.995
    // could round to -10.00 and take six. A reading of 0.0125 under automatic ranging becomes 12.5
    // and shows " 12.5" with the milli code.
    if (m < 9.995) return FormatDouble("%5.2f", x);
    if (m < 99.95) return FormatDouble("%5.1f", x);
    if (m < 9999.5) return FormatDouble("%5.0f", x);
    return x < 0 ? "-----" : "+++++";
}

CMeter::CMeter() { rtf.SetFormat(kRtfFormatLockedString); }

CMeter::CMeter(std::string_view text, int placement, const CRect& meterRect) : CText(text, placement, meterRect) {
    // The reading is a string only: the caption's block is dropped.
    rtf.SetBlock({}, kRtfFormatLockedString);
}

void CMeter::Draw(uint32_t drawFlags) {
    if (drawFlags & kDrawMeterReadings) CText::Draw(drawFlags);
}

bool CMeter::ShowReading(double reading, int& scaleCode, uint32_t drawFlags) {
    int code = kMeterScaleNone;
    const std::string text = FormatMeterReading(reading, drawFlags, &code);
    if (text != rtf.GetText()) {
        SetText(text);
        Redraw(drawFlags);
    }
    // The text alone does not show a change of scale: under automatic ranging 1.0 and 0.001 both
    // read " 1.00".
    const bool changed = code != scaleCode;
    scaleCode = code;
    return changed;
}
