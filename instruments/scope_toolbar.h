// The scope settings: up to two graphs (traces), each with its axis
// quantities, ranges, grid lines, plot style, shown curves and x-value
// probe, plus the number of samples a recording holds. A part so that the
// property bar can show it, but never on the design sheet: the scope view
// embeds one and the design file carries its fields after the design's
// own.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/part.h"
#include "text/numbers/number.h"

class CScope;
class CProbe;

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

class CScopeToolbar : public CPart {
public:
    DECLARE_SERIAL(CScopeToolbar)

    static constexpr int kPropertyPage = 543;
    static constexpr int kTraceCount = 2;

    CScopeToolbar();
    ~CScopeToolbar() override;

    // The settings only: no part fields and no class record. Reading takes
    // the form of the current file-version word; writing is always the
    // newest form.
    void Serialize(CArchive& ar) override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    void ChoosePropertyPage() override;
    std::string& GetDefaultName(std::string& out) override;
    bool HasPropertyPage() override;
    bool CanUseControlPanel(CCircuit* circuit) override;
    int GetEditDecimals(int controlId) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void OnPropertyPageClosed(int value) override;
    PropertyPageHost* GetPropertyPage() const { return propertyPage_; }

    // The first operation after the part interface: the scope view that
    // shows these settings.
    virtual void SetScope(CScope* scope);
    CScope* GetScope() const { return scope_; }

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
    void CopySettingsFrom(const CScopeToolbar& other);

    // --- Probes on the traces. ---
    // Whether trace i can plot the probe: its x quantity is one the probe
    // measures (or time) and so is its y quantity.
    bool TraceAcceptsProbe(int i, const CProbe* probe) const;
    // The same for the probe of that number of the scope's design (the
    // active design without a scope): true when there is no such probe,
    // false without a design.
    bool TraceAcceptsProbeNumber(int i, int number) const;

    // --- The property page (dialog 543). ---
    // The numbers, checks and lists of both traces; saving hands a changed
    // number of samples to the design and each changed trace to the scope.
    void DoPropertyExchange(PropertyExchange& dx) override;
    int OnUpdatePropertyControl(CmdUI& ui) override;
    // Fills the six lists of each trace on the open page.
    void FillPageLists(PropertyPageHost* page);

private:
    CCircuit* PageDesign() const;
    void SelectPageLists(int i);
    void ReadPageLists(int i, int& xPrefix, int& yPrefix);

    void ResetTraces();
    void ReadCurrentForm(CArchive& ar, uint16_t version);
    void ReadOlderForm(CArchive& ar, uint16_t version);
    void ReadOldestForm(CArchive& ar);

    CScope* scope_ = nullptr;
    PropertyPageHost* propertyPage_ = nullptr;  // the open property page, not owned
    CNumber samples_;
    int reRecord_ = 1;
    std::vector<std::unique_ptr<CScopeTrace>> traces_;
};

// The three plot style names.
std::string ScopeStyleName(int i);
