// The reading text of the ammeter and the voltmeter: a string-only text
// beside the meter that shows the averaged reading in a five-character
// field, switching to milli and micro when the design asks for automatic
// ranging.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text_part.h"

// Scale codes of a reading: the reading as it is, times 1000, times 10^6.
enum : int {
    kMeterScaleNone = 0,
    kMeterScaleMilli = 1,
    kMeterScaleMicro = 2,
};

// The design flag that lets meters range down to milli and micro.
constexpr uint32_t kMeterAutorangeFlag = 0x400;

// The text of a reading under the design flags, and its scale code:
// " 0.00" below 0.005, then "%5.2f", "%5.1f" and "%5.0f" by magnitude,
// "-----" or "+++++" from 9999.5 on.
std::string FormatMeterReading(double reading, uint32_t drawFlags, int* scaleCode);

class CMeter : public CText {
public:
    DECLARE_SERIAL(CMeter)

    CMeter();
    // The reading beside its meter (the meter gives " 0.00" and placement 3).
    CMeter(std::string_view text, int placement, const CRect& meterRect);

    // Only in passes that draw meter readings.
    void Draw(uint32_t drawFlags) override;

    // Shows the reading: a text that changed is set and drawn with the
    // flags. The scale code is replaced by the reading's; answers whether
    // it changed (the meter then draws its scale picture again).
    bool ShowReading(double reading, int& scaleCode, uint32_t drawFlags);
};
