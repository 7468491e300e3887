// The scope settings as the design stores them: up to two graphs (traces),
// each with its axis quantities, ranges, grid lines, plot style, shown
// curves and x-value probe, plus the number of samples a recording holds.
// The design file carries these fields after the design's own. The part
// that shows and edits them on the property bar, and that the scope view
// embeds, is the instruments' CScopeToolbar (instruments/scope_toolbar.h).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/numbers/number.h"

class CArchive;
class CCircuit;

// Probe numbers of the curves; 5 and 6 are the difference curves
// (red - blue, purple - green); 7 as x probe means "plot against time".
constexpr int kScopeCurveRedMinusBlue = 5;
constexpr int kScopeCurvePurpleMinusGreen = 6;
constexpr int kScopeNoXProbe = 7;

struct CScopeTrace {
    explicit CScopeTrace(int traceIndex = 0);

    int index = 0;
    int enabled = 0;
    int xQuantity = 0x10000;  // time
    int yQuantity = 0x1;      // voltage
    CNumber xMinimum, xMaximum, yMinimum, yMaximum, xGridStep, yGridStep;
    int xMajor = 1, xMinor = 1, yMajor = 1, yMinor = 1;
    std::string style;
    std::map<int, int> curves;
    int xProbe = kScopeNoXProbe;
    int xPrefix = 4, yPrefix = 4;
};

class CScopeSettings {
public:
    static constexpr int kTraceCount = 2;

    CScopeSettings();
    virtual ~CScopeSettings();
    CScopeSettings(const CScopeSettings&) = delete;
    CScopeSettings& operator=(const CScopeSettings&) = delete;

    // The settings only: no part fields and no class record. Reading takes
    // the form of the current file-version word; writing is always the
    // newest form.
    virtual void Serialize(CArchive& ar);
    // What the design asks of the settings after each of its after-load
    // passes while a scope view has its own settings attached (the
    // settings part answers as a part); nothing for the settings alone.
    virtual void AfterLoad(CCircuit* circuit, int pass);

    bool IsTraceEnabled(int i) const;
    int GetTraceXQuantity(int i) const;
    int GetTraceYQuantity(int i) const;
    int GetTraceXProbe(int i) const;
    bool IsCurveShown(int i, int curve) const;
    // Trace i is shown, plots against time, and its x range is positive
    // and ends before t.
    bool IsTimeWindowPassed(int i, double t) const;

    const CNumber& GetSampleCount() const { return samples_; }
    CNumber& GetSampleCount() { return samples_; }
    int GetReRecord() const { return reRecord_; }
    void SetReRecord(int on) { reRecord_ = on; }
    const std::vector<std::unique_ptr<CScopeTrace>>& Traces() const { return traces_; }
    CScopeTrace& Trace(int i) { return *traces_.at(static_cast<size_t>(i)); }

    // Whether every setting holds a value the program itself would store
    // (flags 0 or 1, one quantity bit per axis, known probes, range kinds,
    // prefixes and styles). Used to tell apart two stored layouts.
    bool IsPlausible() const;

    // Copies the settings (not the part fields or the scope) from another.
    void CopySettingsFrom(const CScopeSettings& other);

protected:
    CNumber samples_;
    int reRecord_ = 1;
    std::vector<std::unique_ptr<CScopeTrace>> traces_;

private:
    void ResetTraces();
    void ReadCurrentForm(CArchive& ar, uint16_t version);
    void ReadOlderForm(CArchive& ar, uint16_t version);
    void ReadOldestForm(CArchive& ar);
};

// The three plot style names.
std::string ScopeStyleName(int i);

// The design makes its own settings through the maker that the
// instruments install at start-up (the settings part), as part classes
// join the class registry; with none installed (the core on its own) it
// holds the plain settings, which store the same bytes.
using ScopeSettingsMaker = std::unique_ptr<CScopeSettings> (*)();
void SetScopeSettingsMaker(ScopeSettingsMaker make);
std::unique_ptr<CScopeSettings> MakeScopeSettings();
