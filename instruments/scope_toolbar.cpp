#include "instruments/scope_toolbar.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/context.h"
#include "core/circuit.h"
#include "instruments/probe.h"
#include "instruments/quantities.h"
#include "instruments/scope.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "text/numbers/number_exchange.h"
#include "platform/string_table.h"

IMPLEMENT_SERIAL(CScopeToolbar, CPart, 4)

namespace {
constexpr int kIdsGraph = 59142;
constexpr int kIdsFirstStyle = 61228;  // "Lines", "Points", "Lines & points"
constexpr int kIdNumberOfSamples = 40112;
constexpr int kCurveKeys[] = {0, 1, 2, 3, kScopeCurveRedMinusBlue, kScopeCurvePurpleMinusGreen};

uint16_t ReadWord(CArchive& ar) {
    uint16_t w = 0;
    ar >> w;
    return w;
}
int32_t ReadLong(CArchive& ar) {
    int32_t v = 0;
    ar >> v;
    return v;
}
double ReadDouble(CArchive& ar) {
    double v = 0;
    ar >> v;
    return v;
}

// A prefix index computed from a stored word: anything outside the eight
// prefixes means none.
int PrefixFromStored(int64_t index) { return index >= 0 && index <= 7 ? static_cast<int>(index) : 4; }

// The y-quantity list of the oldest scope (before version 5) had fewer
// entries than the sorted list.
int TranslateOldestListIndex(int index) {
    if (index >= 1 && index <= 7) return index + 1;
    switch (index) {
        case 8: return 10;
        case 9: return 12;
        case 10: return 14;
        default: return index;
    }
}

bool IsFlag(int v) { return v == 0 || v == 1; }

bool IsPlausibleNumber(const CNumber& n) {
    uint8_t letter = n.GetPrefixLetter();
    return n.GetRangeKind() < CNumber::kRangeKinds && (letter == ' ' || CNumber::PrefixIndexOf(letter) != 4) &&
           n.GetDisplayFactor() == 1.0;
}
}  // namespace

std::string ScopeStyleName(int i) { return LoadStringResource(kIdsFirstStyle + i); }

CScopeTrace::CScopeTrace(int traceIndex) : index(traceIndex), enabled(traceIndex == 0 ? 1 : 0) {
    xMinimum.Set(0, 4, "", 13);
    xMaximum.Set(50, 4, "", 13);
    yMinimum.Set(0, 4, "", 12);
    yMaximum.Set(10, 4, "", 12);
    xGridStep.Set(10, 4, "", 15);
    yGridStep.Set(5, 4, "", 15);
    style = ScopeStyleName(0);
    curves = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 0}, {6, 0}};
}

CScopeToolbar::CScopeToolbar() {
    samples_.Set(9999, 4, "", CNumber::kCustomRangeKind);
    ResetTraces();
}

CScopeToolbar::~CScopeToolbar() = default;

void CScopeToolbar::ResetTraces() {
    traces_.clear();
    for (int i = 0; i < kTraceCount; ++i) traces_.push_back(std::make_unique<CScopeTrace>(i));
}

void CScopeToolbar::CopySettingsFrom(const CScopeToolbar& other) {
    if (&other == this) return;
    samples_ = other.samples_;
    reRecord_ = other.reRecord_;
    traces_.clear();
    for (const auto& t : other.traces_) traces_.push_back(std::make_unique<CScopeTrace>(*t));
}

void CScopeToolbar::SetScope(CScope* scope) { scope_ = scope; }

void CScopeToolbar::AfterLoad(CCircuit*, int) {}

void CScopeToolbar::ChoosePropertyPage() { propertyPageId = kPropertyPage; }

std::string& CScopeToolbar::GetDefaultName(std::string& out) {
    out = LoadStringResource(kIdsGraph);
    return out;
}

void CScopeToolbar::InitPropertyPage(PropertyPageHost* page) {
    propertyPage_ = page;
    FillPageLists(page);
}
void CScopeToolbar::OnPropertyPageClosed(int) { propertyPage_ = nullptr; }

bool CScopeToolbar::HasPropertyPage() { return true; }
bool CScopeToolbar::CanUseControlPanel(CCircuit*) { return true; }

int CScopeToolbar::GetEditDecimals(int controlId) {
    return controlId == kIdNumberOfSamples ? 0 : CPart::GetEditDecimals(controlId);
}

bool CScopeToolbar::IsTraceEnabled(int i) const {
    return i >= 0 && i < static_cast<int>(traces_.size()) && traces_[static_cast<size_t>(i)]->enabled != 0;
}
int CScopeToolbar::GetTraceXQuantity(int i) const { return traces_.at(static_cast<size_t>(i))->xQuantity; }
int CScopeToolbar::GetTraceYQuantity(int i) const { return traces_.at(static_cast<size_t>(i))->yQuantity; }
int CScopeToolbar::GetTraceXProbe(int i) const { return traces_.at(static_cast<size_t>(i))->xProbe; }

bool CScopeToolbar::IsCurveShown(int i, int curve) const {
    const auto& curves = traces_.at(static_cast<size_t>(i))->curves;
    auto it = curves.find(curve);
    return it != curves.end() && it->second != 0;
}

bool CScopeToolbar::IsTimeWindowPassed(int i, double t) const {
    if (!IsTraceEnabled(i)) return false;
    const CScopeTrace& tr = *traces_[static_cast<size_t>(i)];
    if (tr.xQuantity != static_cast<int>(kQuantityTime)) return false;
    double lo = tr.xMinimum.GetValue(), hi = tr.xMaximum.GetValue();
    return hi > lo && hi < t;
}

bool CScopeToolbar::IsPlausible() const {
    if (!IsFlag(reRecord_) || !IsPlausibleNumber(samples_)) return false;
    for (const auto& t : traces_) {
        for (const auto& [key, value] : t->curves)
            if (!IsFlag(value)) return false;
        if (!IsFlag(t->enabled) || !IsFlag(t->xMajor) || !IsFlag(t->xMinor) || !IsFlag(t->yMajor) ||
            !IsFlag(t->yMinor))
            return false;
        for (int q : {t->xQuantity, t->yQuantity})
            if (q <= 0 || q > static_cast<int>(kQuantityTime) || std::popcount(static_cast<uint32_t>(q)) != 1) return false;
        if (!((t->xProbe >= 0 && t->xProbe <= 4) || t->xProbe == kScopeNoXProbe)) return false;
        for (const CNumber* n : {&t->xMinimum, &t->xMaximum, &t->yMinimum, &t->yMaximum, &t->xGridStep, &t->yGridStep})
            if (!IsPlausibleNumber(*n)) return false;
        bool knownStyle = false;
        for (int s = 0; s < 3; ++s) knownStyle = knownStyle || t->style == ScopeStyleName(s);
        if (!knownStyle) return false;
    }
    return true;
}

void CScopeToolbar::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        for (const auto& t : traces_) {
            for (int key : kCurveKeys) {
                auto it = t->curves.find(key);
                ar << static_cast<uint16_t>(it == t->curves.end() ? 0 : it->second);
            }
            ar << static_cast<int32_t>(t->xQuantity) << static_cast<int32_t>(t->yQuantity);
            for (const CNumber* n : {&t->xMinimum, &t->xMaximum, &t->yMinimum, &t->yMaximum, &t->xGridStep, &t->yGridStep})
                WriteNumber(ar, *n);
            ar << static_cast<uint16_t>(t->xMajor) << static_cast<uint16_t>(t->xMinor) << static_cast<uint16_t>(t->yMajor)
               << static_cast<uint16_t>(t->yMinor);
            ar << static_cast<uint16_t>(t->enabled);
            ar << static_cast<int32_t>(t->xProbe);
            ar.WriteString(t->style);
        }
        WriteNumber(ar, samples_);
        ar << static_cast<uint16_t>(reRecord_);
        return;
    }
    uint16_t version = Ctx().fileVersion;
    if (IsFileVersionAtLeast(version, 0x10C0, 0x20BF))
        ReadCurrentForm(ar, version);
    else if (version > 3)
        ReadOlderForm(ar, version);
    else
        ReadOldestForm(ar);
}

void CScopeToolbar::ReadCurrentForm(CArchive& ar, uint16_t version) {
    // Two versions stored the style as a word before the style text came.
    const bool styleWord = version == 0x10C0 || version == 0x10C1 || version == 0x20BF || version == 0x20C0;
    for (auto& t : traces_) {
        for (int key : kCurveKeys) t->curves[key] = ReadWord(ar);
        t->xQuantity = ReadLong(ar);
        t->yQuantity = ReadLong(ar);
        for (CNumber* n : {&t->xMinimum, &t->xMaximum, &t->yMinimum, &t->yMaximum, &t->xGridStep, &t->yGridStep})
            ReadNumber(ar, *n);
        t->xMajor = ReadWord(ar);
        t->xMinor = ReadWord(ar);
        t->yMajor = ReadWord(ar);
        t->yMinor = ReadWord(ar);
        if (styleWord) {
            ReadWord(ar);
            t->style = ScopeStyleName(ReadWord(ar) == 0 ? 0 : 1);
        }
        t->enabled = ReadWord(ar);
        if (IsFileVersionAtLeast(version, 0x10C1, 0x20C0)) t->xProbe = ReadLong(ar);
        if (IsFileVersionAtLeast(version, 0x10C2, 0x20C1)) t->style = ar.ReadString();
    }
    ReadNumber(ar, samples_);
    if (IsFileVersionAtLeast(version, 0x10C2, 0x20C1)) reRecord_ = ReadWord(ar);
}

void CScopeToolbar::ReadOlderForm(CArchive& ar, uint16_t version) {
    for (auto& t : traces_) {
        for (int key : kCurveKeys) t->curves[key] = ReadWord(ar);
        int index = ReadLong(ar);
        if (version <= 4) index = TranslateOldestListIndex(index);
        t->yQuantity = QuantityFromListIndex(index);
        t->xQuantity = kQuantityTime;
        ReadNumber(ar, t->yMaximum);
        ReadNumber(ar, t->yMinimum);
        double m = 0;
        t->yMinimum.GetMantissa(m);
        t->yMinimum.SetMantissa(m, t->yMaximum.GetPrefixIndex());
    }
    traces_[1]->enabled = ReadWord(ar);
    ReadWord(ar);
    ReadWord(ar);
    ReadLong(ar);
    CNumber timeSpan;
    ReadNumber(ar, timeSpan);
    double span = 0;
    int prefix = timeSpan.GetMantissa(span);
    if (prefix <= 4) {
        for (auto& t : traces_) {
            t->xMinimum.SetMantissa(0, prefix);
            t->xMaximum.SetMantissa(span / 4 * 50, prefix);
        }
    }
    if (traces_[0]->yMaximum.GetValue() < 1e-24) ResetTraces();
}

void CScopeToolbar::ReadOldestForm(CArchive& ar) {
    double timeSpan = ReadDouble(ar);
    double yMax = ReadDouble(ar);
    double yMin = ReadDouble(ar);
    int64_t timePrefix = 4 - static_cast<int64_t>(ReadLong(ar));
    int64_t yPrefix = 4 - static_cast<int64_t>(ReadLong(ar));
    CScopeTrace& t = *traces_[0];
    t.xMaximum.SetMantissa(timeSpan / 4 * 50, PrefixFromStored(timePrefix));
    t.xMinimum.SetMantissa(0, PrefixFromStored(timePrefix));
    t.yMaximum.SetMantissa(yMax, PrefixFromStored(yPrefix));
    t.yMinimum.SetMantissa(yMin, PrefixFromStored(yPrefix));
    t.curves[kScopeCurveRedMinusBlue] = ReadWord(ar);
    t.curves[kScopeCurvePurpleMinusGreen] = ReadWord(ar);
    ReadWord(ar);
    traces_[1]->enabled = 0;
}

// --- Probes on the traces ---

bool CScopeToolbar::TraceAcceptsProbe(int i, const CProbe* probe) const {
    if (!probe || i < 0 || i >= static_cast<int>(traces_.size())) return false;
    const uint32_t mask = probe->Mask();
    const CScopeTrace& t = *traces_[static_cast<size_t>(i)];
    return (static_cast<uint32_t>(t.xQuantity) & (mask | kQuantityTime)) != 0 &&
           (mask & static_cast<uint32_t>(t.yQuantity)) != 0;
}

bool CScopeToolbar::TraceAcceptsProbeNumber(int i, int number) const {
    CCircuit* design = scope_ ? scope_->GetDesign() : nullptr;
    if (!design) design = static_cast<CCircuit*>(const_cast<void*>(Host().ActiveDesign()));
    if (!design) return false;
    const auto* probe = dynamic_cast<const CProbe*>(design->FindProbeByColour(number));
    return !probe || TraceAcceptsProbe(i, probe);
}

// --- The property page ---

namespace {

// The controls of one trace on the page.
struct TracePageIds {
    int style, xQuantity, yQuantity, xProbe, xPrefix, yPrefix;
    int xMin, xMax, yMin, yMax;
    int xMajor, xGrid, xMinor, yMajor, yGrid, yMinor;
    int curve[4];  // red, blue, purple, green
    int redMinusBlue, purpleMinusGreen;
};
constexpr TracePageIds kTracePage[CScopeToolbar::kTraceCount] = {
    {45356, 45324, 45325, 45353, 45348, 45349, 40100, 40104, 40101, 40105, 45317, 40102, 45316, 45319, 40103, 45318,
     {45326, 45328, 45327, 45329}, 45330, 45331},
    {45357, 45332, 45333, 45354, 45350, 45351, 40106, 40110, 40107, 40111, 45321, 40108, 45320, 45323, 40109, 45322,
     {45336, 45338, 45337, 45339}, 45335, 45334},
};
constexpr int kIdReRecord = 45355;
constexpr int kIdTwoGraphs = 45352;
constexpr int kQuantityListSize = 16;
constexpr int kSoundProbeNumber = 4;
const char* const kNoProbeItem = "   ----   ";

// The selected item's data, or `fallback` without a selection.
intptr_t SelectedData(PropertyPageHost* page, int id, intptr_t fallback) {
    const int sel = page->GetListSelection(id);
    return sel >= 0 ? page->GetListItemData(id, sel) : fallback;
}

// Selects the item with the data; false when there is none.
bool SelectData(PropertyPageHost* page, int id, intptr_t data) {
    for (int i = 0; i < page->GetListCount(id); ++i)
        if (page->GetListItemData(id, i) == data) {
            page->SetListSelection(id, i);
            return true;
        }
    return false;
}

// Keeps the mantissa and gives the number the prefix.
void KeepMantissa(CNumber& n, int prefix) {
    double m = 0;
    n.GetMantissa(m);
    n.SetMantissa(m, prefix);
}

}  // namespace

CCircuit* CScopeToolbar::PageDesign() const {
    CCircuit* design = scope_ ? scope_->GetDesign() : nullptr;
    return design ? design : static_cast<CCircuit*>(const_cast<void*>(Host().ActiveDesign()));
}

void CScopeToolbar::FillPageLists(PropertyPageHost* page) {
    if (!page) return;
    CCircuit* design = PageDesign();
    for (int i = 0; i < static_cast<int>(traces_.size()) && i < kTraceCount; ++i) {
        const TracePageIds& ids = kTracePage[i];
        CScopeTrace& t = *traces_[static_cast<size_t>(i)];
        page->ClearList(ids.style);
        for (int k = 0; k < 3; ++k) page->AddListItem(ids.style, ScopeStyleName(k), k);
        for (int id : {ids.xQuantity, ids.yQuantity}) {
            page->ClearList(id);
            for (int k = 0; k < kQuantityListSize; ++k) {
                const int code = QuantityFromListIndex(k);
                page->AddListItem(id, QuantityName(static_cast<uint32_t>(code)), code);
            }
        }
        // The x-probe list: none, then the probes the design holds.
        page->ClearList(ids.xProbe);
        page->AddListItem(ids.xProbe, kNoProbeItem, kScopeNoXProbe);
        int firstProbe = kScopeNoXProbe;
        bool storedExists = t.xProbe == kScopeNoXProbe;
        for (int n = 0; n <= kSoundProbeNumber && design; ++n) {
            if (!design->FindProbeByColour(n)) continue;
            page->AddListItem(ids.xProbe, ProbeColourName(n), n);
            if (firstProbe == kScopeNoXProbe) firstProbe = n;
            storedExists = storedExists || t.xProbe == n;
        }
        if (!storedExists) t.xProbe = firstProbe;
        // The prefix lists: the span of the axis numbers' range kind, each
        // with the axis' unit.
        const struct {
            int id;
            const CNumber& number;
            int quantity;
        } axes[] = {{ids.xPrefix, t.xMaximum, t.xQuantity}, {ids.yPrefix, t.yMaximum, t.yQuantity}};
        for (const auto& a : axes) {
            page->ClearList(a.id);
            const CNumber::Range r = CNumber::GetRange(a.number.GetRangeKind());
            const std::string unit = design ? design->GetQuantityUnitText(static_cast<uint32_t>(a.quantity)) : std::string();
            for (int p = std::max(r.lowestPrefix, 0); p <= std::min(r.highestPrefix, 7); ++p)
                page->AddListItem(a.id, PrefixName(p) + unit, p);
        }
        SelectPageLists(i);
    }
}

void CScopeToolbar::SelectPageLists(int i) {
    PropertyPageHost* page = propertyPage_;
    if (!page || i >= kTraceCount) return;
    const TracePageIds& ids = kTracePage[i];
    CScopeTrace& t = *traces_[static_cast<size_t>(i)];
    for (int k = 0; k < 3; ++k)
        if (t.style == ScopeStyleName(k)) SelectData(page, ids.style, k);
    // A stored x quantity the list does not hold becomes its first entry.
    if (!SelectData(page, ids.xQuantity, t.xQuantity) && page->GetListCount(ids.xQuantity) > 0) {
        t.xQuantity = static_cast<int>(page->GetListItemData(ids.xQuantity, 0));
        page->SetListSelection(ids.xQuantity, 0);
    }
    SelectData(page, ids.yQuantity, t.yQuantity);
    SelectData(page, ids.xProbe, t.xProbe);
    SelectData(page, ids.xPrefix, t.xMaximum.GetPrefixIndex());
    SelectData(page, ids.yPrefix, t.yMaximum.GetPrefixIndex());
}

void CScopeToolbar::ReadPageLists(int i, int& xPrefix, int& yPrefix) {
    CScopeTrace& t = *traces_[static_cast<size_t>(i)];
    xPrefix = t.xMaximum.GetPrefixIndex();
    yPrefix = t.yMaximum.GetPrefixIndex();
    PropertyPageHost* page = propertyPage_;
    if (!page || i >= kTraceCount) return;
    const TracePageIds& ids = kTracePage[i];
    const int style = static_cast<int>(SelectedData(page, ids.style, -1));
    if (style >= 0 && style < 3) t.style = ScopeStyleName(style);
    t.xQuantity = static_cast<int>(SelectedData(page, ids.xQuantity, t.xQuantity));
    t.yQuantity = static_cast<int>(SelectedData(page, ids.yQuantity, t.yQuantity));
    t.xProbe = static_cast<int>(SelectedData(page, ids.xProbe, t.xProbe));
    xPrefix = static_cast<int>(SelectedData(page, ids.xPrefix, xPrefix));
    yPrefix = static_cast<int>(SelectedData(page, ids.yPrefix, yPrefix));
}

void CScopeToolbar::DoPropertyExchange(PropertyExchange& dx) {
    const bool saving = dx.IsSaving();
    for (const auto& [id, bit] : {std::pair{kIdEnableValueChanges, kPartMayChangeValueWhenLocked},
                                  std::pair{kIdEnableControlPanel, kPartPanelUsableWhenLocked}}) {
        bool on = (options & bit) != 0;
        dx.ExchangeCheck(id, on);
        if (saving) options = on ? (options | bit) : (options & ~bit);
    }
    std::vector<CScopeTrace> before;
    for (const auto& t : traces_) before.push_back(*t);
    const double samplesBefore = samples_.GetValue();

    const CNumber::Range samplesRange{1.0, 9999.0, 4, 4};
    DDX_NumberBox(dx, kIdNumberOfSamples, samples_, nullptr, &samplesRange);
    bool reRecord = reRecord_ != 0;
    dx.ExchangeCheck(kIdReRecord, reRecord);
    bool two = traces_.size() > 1 && traces_[1]->enabled != 0;
    dx.ExchangeCheck(kIdTwoGraphs, two);
    if (saving) {
        reRecord_ = reRecord ? 1 : 0;
        if (traces_.size() > 1) traces_[1]->enabled = two ? 1 : 0;
    }

    const CNumber::Range gridRange{0.1, 999.0, 4, 4};
    for (int i = 0; i < static_cast<int>(traces_.size()) && i < kTraceCount; ++i) {
        const TracePageIds& ids = kTracePage[i];
        CScopeTrace& t = *traces_[static_cast<size_t>(i)];
        int xPrefix = 4, yPrefix = 4;
        if (saving) ReadPageLists(i, xPrefix, yPrefix);
        else SelectPageLists(i);
        DDX_NumberBox(dx, ids.xMin, t.xMinimum);
        DDX_NumberBox(dx, ids.xMax, t.xMaximum);
        DDX_NumberBox(dx, ids.yMin, t.yMinimum);
        DDX_NumberBox(dx, ids.yMax, t.yMaximum);
        DDX_NumberBox(dx, ids.xGrid, t.xGridStep, nullptr, &gridRange);
        DDX_NumberBox(dx, ids.yGrid, t.yGridStep, nullptr, &gridRange);
        const struct {
            int id;
            int& value;
        } checks[] = {{ids.xMajor, t.xMajor}, {ids.xMinor, t.xMinor}, {ids.yMajor, t.yMajor}, {ids.yMinor, t.yMinor}};
        for (const auto& c : checks) {
            bool on = c.value != 0;
            dx.ExchangeCheck(c.id, on);
            if (saving) c.value = on ? 1 : 0;
        }
        const std::pair<int, int> curveBoxes[] = {{ids.curve[0], 0},
                                                  {ids.curve[1], 1},
                                                  {ids.curve[2], 2},
                                                  {ids.curve[3], 3},
                                                  {ids.redMinusBlue, kScopeCurveRedMinusBlue},
                                                  {ids.purpleMinusGreen, kScopeCurvePurpleMinusGreen}};
        for (const auto& [id, curve] : curveBoxes) {
            bool on = IsCurveShown(i, curve);
            dx.ExchangeCheck(id, on);
            if (saving) t.curves[curve] = on ? 1 : 0;
        }
        if (saving) {
            // A new "Unit:" keeps the mantissas of the axis' two numbers.
            if (xPrefix != t.xMaximum.GetPrefixIndex() || xPrefix != t.xMinimum.GetPrefixIndex()) {
                KeepMantissa(t.xMinimum, xPrefix);
                KeepMantissa(t.xMaximum, xPrefix);
            }
            if (yPrefix != t.yMaximum.GetPrefixIndex() || yPrefix != t.yMinimum.GetPrefixIndex()) {
                KeepMantissa(t.yMinimum, yPrefix);
                KeepMantissa(t.yMaximum, yPrefix);
            }
            t.xPrefix = xPrefix;
            t.yPrefix = yPrefix;
        }
    }
    if (!saving) return;
    if (samples_.GetValue() != samplesBefore)
        if (CCircuit* design = PageDesign()) design->SetSoundSampleLength(static_cast<int>(std::lround(samples_.GetValue())));
    if (!scope_) return;
    for (int i = 0; i < static_cast<int>(traces_.size()) && i < kTraceCount; ++i)
        scope_->ApplyTrace(i, &before[static_cast<size_t>(i)]);
    if (traces_.size() > 1 && before[1].enabled != traces_[1]->enabled) scope_->ShowSecondTrace(traces_[1]->enabled != 0);
}

int CScopeToolbar::OnUpdatePropertyControl(CmdUI& ui) {
    const int id = ui.Id();
    if (id >= 46001 && id <= 46999) return 0;
    CCircuit* design = PageDesign();
    const bool locked = design && (DesignFlags(design) & kDesignEditLocked) != 0;
    const bool editing = !locked || (options & kPartMayChangeValueWhenLocked) != 0;
    if (id == kIdEnableValueChanges || id == kIdEnableControlPanel) {
        ui.Enable(!locked);
        return 1;
    }
    if (id == kIdNumberOfSamples) {
        ui.Enable(editing && !(scope_ && scope_->IsRecording()));
        return 1;
    }
    for (int i = 0; i < kTraceCount && i < static_cast<int>(traces_.size()); ++i) {
        const TracePageIds& ids = kTracePage[i];
        const CScopeTrace& t = *traces_[static_cast<size_t>(i)];
        const bool on = editing && (i == 0 || t.enabled != 0);
        const bool timeBased = t.xQuantity == static_cast<int>(kQuantityTime);
        bool enable = on;
        if (id == ids.xGrid || id == ids.xMinor) {
            enable = on && t.xMajor != 0;
        } else if (id == ids.yGrid || id == ids.yMinor) {
            enable = on && t.yMajor != 0;
        } else if (id == ids.xProbe) {
            enable = on && !timeBased;
        } else if (id == ids.xQuantity) {
            enable = on && t.xProbe != kScopeNoXProbe;
        } else if (id == ids.redMinusBlue || id == ids.purpleMinusGreen) {
            const int first = id == ids.redMinusBlue ? 0 : 2;
            enable = on && TraceAcceptsProbeNumber(i, first) && TraceAcceptsProbeNumber(i, first + 1) &&
                     (i == 0 || timeBased);
        } else {
            bool isCurve = false;
            for (int n = 0; n < 4; ++n)
                if (id == ids.curve[n]) {
                    isCurve = true;
                    const int covering = n < 2 ? kScopeCurveRedMinusBlue : kScopeCurvePurpleMinusGreen;
                    enable = on && TraceAcceptsProbeNumber(i, n) && !IsCurveShown(i, covering);
                }
            const int others[] = {ids.style, ids.yQuantity, ids.xPrefix, ids.yPrefix, ids.xMin,
                                  ids.xMax,  ids.yMin,      ids.yMax,    ids.xMajor,  ids.yMajor};
            if (!isCurve && std::find(std::begin(others), std::end(others), id) == std::end(others)) continue;
        }
        ui.Enable(enable);
        return 1;
    }
    ui.Enable(editing);
    return 1;
}
