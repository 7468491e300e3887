// The probe samples as a tab-separated text table for the clipboard, so
// that a spreadsheet can take them: a time column, then one column per
// colour probe and ticked quantity it measures; CR LF between lines.
#include <fmt/format.h>

#include <algorithm>
#include <new>

#include "core/circuit.h"
#include "core/circuit_hooks.h"
#include "platform/services.h"
#include "platform/string_table.h"

namespace {
constexpr int kIdsProbeName = 36520;  // + colour: "Red Probe" ... "Green Probe"
constexpr int kIdsNoMemory = 36525;
constexpr int kIdsTime = 36527;
constexpr int kIdsNoProbes = 36554;
constexpr int kIdsSeconds = 36558;
constexpr uint32_t kNoTarget = 0xFFFF;
constexpr double kZeroBand = 5e-9;
constexpr double kLimit = 1e12;
constexpr int kSampleCap = 9999;

uint32_t QuantitiesOf(CPart* probe) {
    auto q = GetCircuitPartHooks().probeQuantities;
    const uint32_t mask = q ? q(probe) : kNoTarget;
    return mask == kNoTarget ? 0 : mask;  // no target: measures nothing
}

void AppendValue(std::string& row, double v) {
    if (v > -kZeroBand && v < kZeroBand) {
        row += "\t0.0";
        return;
    }
    if (v > kLimit) v = kLimit;
    else if (v < -kLimit) v = -kLimit;
    row += fmt::format("\t{:.8f}", v);
}
}  // namespace

uint32_t CCircuit::MeasuredProbeQuantities() {
    uint32_t measured = 0;
    for (int colour = 0; colour < 4; ++colour)
        if (CPart* p = FindProbeByColour(colour)) measured |= QuantitiesOf(p);
    return measured;
}

std::string CCircuit::BuildProbeDataText(uint32_t ticked) {
    struct Column {
        CPart* probe;
        uint32_t quantity;
    };
    std::vector<Column> columns;
    bool anyProbe = false;
    std::string text = fmt::format("{} ({})", LoadStringResource(kIdsTime), LoadStringResource(kIdsSeconds));
    for (int colour = 0; colour < 4; ++colour) {
        CPart* p = FindProbeByColour(colour);
        if (!p) continue;
        anyProbe = true;
        const uint32_t mask = QuantitiesOf(p);
        for (int bit = 0; bit < 32; ++bit) {
            const uint32_t q = 1u << bit;
            if (!(mask & q) || !(ticked & q)) continue;
            columns.push_back({p, q});
            text += fmt::format("\t{} ({})", LoadStringResource(kIdsProbeName + colour), GetQuantityUnitText(q));
        }
    }
    if (!anyProbe) return LoadStringResource(kIdsNoProbes);
    text += "\r\n";

    // The rows run from the oldest sample held to the newest; the probes
    // read them in that order whatever the ring start.
    const int rows = std::clamp(samplesRecorded, 0, kSampleCap);
    auto sample = GetCircuitPartHooks().probeSample;
    std::string row;
    for (int i = 0; i < rows; ++i) {
        row = fmt::format("{:.8f}", SampleTime(i));
        for (const Column& c : columns) {
            const double v = sample ? sample(c.probe, i, c.quantity) : 0.0;
            AppendValue(row, ConvertQuantityForDisplay(v, c.quantity));
        }
        if (i) text += "\r\n";
        text += row;
    }
    return text;
}

double CCircuit::SampleTime(int index) const {
    const int held = std::clamp(samplesRecorded, 0, kSampleCap);
    // The newest sample held was recorded by step number timeCounter.
    return StepTime(timeCounter - held + index + 1, sampleRate);
}

std::optional<std::string> CCircuit::CopyProbeDataToClipboard() {
    // Quantities that no probe measures cannot be ticked; the choice is
    // kept only when the user confirms it.
    const uint32_t measured = MeasuredProbeQuantities();
    uint32_t ticks = copyProbeTicks & measured;
    if (!Ui().ChooseProbeQuantities(measured, ticks)) return std::nullopt;
    copyProbeTicks = ticks;
    std::string text;
    try {
        text = BuildProbeDataText(copyProbeTicks);
    } catch (const std::bad_alloc&) {
        Ui().MessageBox(LoadStringResource(kIdsNoMemory), MessageStyle::Ok, MessageAnswer::Ok);
        return std::nullopt;
    }
    TheClipboard().SetText(text);
    return text;
}
