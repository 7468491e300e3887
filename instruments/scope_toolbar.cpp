/*
 * Shows the scope settings on a property page and carries edits back to the design and the scope.
 * InitPropertyPage keeps the page and fills its lists; after that DoPropertyExchange either puts
 * the stored settings into the controls or reads them back, compares them with a copy taken
 * beforehand and passes the changes on. List entries carry the setting's value as item data, so
 * the code looks entries up by value and not by position. The scope and the page are borrowed
 * pointers that may be null, and without a scope's design the host's active design takes its
 * place.
 */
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
#include "platform/numbers/number_exchange.h"
#include "platform/string_table.h"

IMPLEMENT_SERIAL(CScopeToolbar, CPart, 4)

namespace {
constexpr int kIdsGraph = 59142;
constexpr int kIdNumberOfSamples = 40112;

// The design's own settings are a settings part.
const bool kSettingsPartMakerInstalled = [] {
    // Runs during static initialisation, so the core can make this type without naming it. The
    // order against static objects in other source files is not fixed, so none of those should
    // rely on the maker being set.
    SetScopeSettingsMaker([]() -> std::unique_ptr<CScopeSettings> { return std::make_unique<CScopeToolbar>(); });
    return true;
}();
}  // namespace

// The design's side of its settings part (core/circuit.h): the maker above
// made the design's own, and only a settings part is ever attached.
CScopeToolbar& CCircuit::GetScopeSettings() { return static_cast<CScopeToolbar&>(GetScopeFields()); }
void CCircuit::AttachScopeSettings(CScopeToolbar* open) { AttachScopeFields(open); }

// The settings are never attached to a design as a part, so the page is
// chosen here: without it the property bar has no page to show them on.
CScopeToolbar::CScopeToolbar() { ChoosePropertyPage(); }

CScopeToolbar::~CScopeToolbar() = default;

void CScopeToolbar::Serialize(CArchive& ar) { CScopeSettings::Serialize(ar); }

void CScopeToolbar::SetScope(CScope* scope) { scope_ = scope; }

void CScopeToolbar::AfterLoad(CCircuit*, int) {}

void CScopeToolbar::ChoosePropertyPage() { propertyPageId = kPropertyPage; }

std::string& CScopeToolbar::GetDefaultName(std::string& out) {
    out = LoadStringResource(kIdsGraph);
    return out;
}

// The pointer must be stored before the lists are filled: FillPageLists takes the page as an
// argument, but the SelectPageLists it calls reads propertyPage_ and would select nothing while
// that is null.
void CScopeToolbar::InitPropertyPage(PropertyPageHost* page) {
    propertyPage_ = page;
    FillPageLists(page);
}
// With the pointer null, SelectPageLists and ReadPageLists return early instead of calling a page
// that is gone.
void CScopeToolbar::OnPropertyPageClosed(int) { propertyPage_ = nullptr; }

bool CScopeToolbar::HasPropertyPage() { return true; }
bool CScopeToolbar::CanUseControlPanel(CCircuit*) { return true; }

// The sample count is a whole number, hence no decimals; other boxes keep the part's usual
// setting.
int CScopeToolbar::GetEditDecimals(int controlId) {
    return controlId == kIdNumberOfSamples ? 0 : CPart::GetEditDecimals(controlId);
}

// --- Probes on the traces ---

bool CScopeToolbar::TraceAcceptsProbe(int i, const CProbe* probe) const {
    if (!probe || i < 0 || i >= static_cast<int>(traces_.size())) return false;
    const uint32_t mask = probe->Mask();
    const CScopeTrace& t = *traces_[static_cast<size_t>(i)];
    // Time is added to the mask for x only. A probe that measures just the y quantity is therefore
    // accepted over time, while one that measures just the x quantity is refused.
    return (static_cast<uint32_t>(t.xQuantity) & (mask | kQuantityTime)) != 0 &&
           (mask & static_cast<uint32_t>(t.yQuantity)) != 0;
}

bool CScopeToolbar::TraceAcceptsProbeNumber(int i, int number) const {
    CCircuit* design = scope_ ? scope_->GetDesign() : nullptr;
    // The host hands over an untyped pointer, so the cast holds only as long as the host's active
    // design really is a CCircuit; nothing checks it here.
    if (!design) design = static_cast<CCircuit*>(const_cast<void*>(Host().ActiveDesign()));
    if (!design) return false;
    const auto* probe = dynamic_cast<const CProbe*>(design->FindProbeByColour(number));
    // A missing probe, or a part of that colour that is not a CProbe, counts as accepted, so its
    // curve box can be set before the probe exists.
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
// The values are matched to the fields by position, so two swapped numbers still compile but tie a
// control to the wrong setting. The curve ids follow the curve numbers 0 to 3 and do not ascend
// (45326, 45328, 45327, 45329), so they cannot be computed from the first.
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
    // A list without a selection reports a negative index. Callers pass the stored value as the
    // fallback, which leaves the setting as it was.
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
    // The digits stay and the value moves: 20 with a milli prefix becomes 20 without one, a
    // thousand times as much.
    double m = 0;
    n.GetMantissa(m);
    n.SetMantissa(m, prefix);
}

}  // namespace

// The scope's own design comes first, since the active one may belong to another document. The
// result can be null, and callers must test it.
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
                // The list position and the quantity code are different numbers; the code goes in
                // as item data because that is what a trace stores.
                const int code = QuantityFromListIndex(k);
                page->AddListItem(id, QuantityName(static_cast<uint32_t>(code)), code);
            }
        }
        // The x-probe list: none, then the probes the design holds.
        page->ClearList(ids.xProbe);
        page->AddListItem(ids.xProbe, kNoProbeItem, kScopeNoXProbe);
        int firstProbe = kScopeNoXProbe;
        bool storedExists = t.xProbe == kScopeNoXProbe;
        // Both ends are included, so the sound probe, number 4, is offered after the colour
        // probes. Without a design the loop does not run and only the "none" entry remains.
        for (int n = 0; n <= kSoundProbeNumber && design; ++n) {
            if (!design->FindProbeByColour(n)) continue;
            page->AddListItem(ids.xProbe, ProbeColourName(n), n);
            if (firstProbe == kScopeNoXProbe) firstProbe = n;
            storedExists = storedExists || t.xProbe == n;
        }
        // This changes the setting itself, not just the page. With probe 2 stored and only 1 and 3
        // in the design, the trace gets 1; with no probes at all it gets kScopeNoXProbe.
        if (!storedExists) t.xProbe = firstProbe;
        // The prefix lists: the span of the axis numbers' range kind, each
        // with the axis' unit.
        const struct {
            // The maximum stands for its whole axis here: its range kind decides which prefixes
            // are listed, and its current prefix is the one selected later.
            int id;
            const CNumber& number;
            int quantity;
        } axes[] = {{ids.xPrefix, t.xMaximum, t.xQuantity}, {ids.yPrefix, t.yMaximum, t.yQuantity}};
        for (const auto& a : axes) {
            page->ClearList(a.id);
            const CNumber::Range r = CNumber::GetRange(a.number.GetRangeKind());
            const std::string unit = design ? design->GetQuantityUnitText(static_cast<uint32_t>(a.quantity)) : std::string();
            // The range is cut to the prefix indexes 0 to 7, so a kind that spans 2 to 9 lists 2
            // to 7.
            for (int p = std::max(r.lowestPrefix, 0); p <= std::min(r.highestPrefix, 7); ++p)
                page->AddListItem(a.id, PrefixName(p) + unit, p);
        }
        // Selecting comes last for each trace, because it searches the lists just filled and uses
        // the x probe that may have been replaced above.
        SelectPageLists(i);
    }
}

void CScopeToolbar::SelectPageLists(int i) {
    PropertyPageHost* page = propertyPage_;
    if (!page || i >= kTraceCount) return;
    const TracePageIds& ids = kTracePage[i];
    CScopeTrace& t = *traces_[static_cast<size_t>(i)];
    // Styles are stored as text and listed by index. A text that matches none of the three selects
    // nothing.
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
    // Both results are set before the early return, so a caller without an open page sees the
    // present prefixes and no unit change from the lists.
    xPrefix = t.xMaximum.GetPrefixIndex();
    yPrefix = t.yMaximum.GetPrefixIndex();
    PropertyPageHost* page = propertyPage_;
    if (!page || i >= kTraceCount) return;
    const TracePageIds& ids = kTracePage[i];
    const int style = static_cast<int>(SelectedData(page, ids.style, -1));
    // The fallback of -1 fails this test, so the stored style text survives when nothing is
    // selected.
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
    // The traces are copied by value. Copies of the pointers would follow the edits below, and the
    // comparison at the end would find no difference.
    for (const auto& t : traces_) before.push_back(*t);
    const double samplesBefore = samples_.GetValue();

    const CNumber::Range samplesRange{1.0, 9999.0, 4, 4};
    DDX_NumberBox(dx, kIdNumberOfSamples, samples_, nullptr, &samplesRange);
    bool reRecord = reRecord_ != 0;
    dx.ExchangeCheck(kIdReRecord, reRecord);
    // This box has no field of its own: it shows and sets whether the second trace is enabled, and
    // is off when there is only one trace.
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
        // When saving, the prefixes are only fetched here. They are applied after the number boxes
        // have been exchanged, so that they act on the numbers the user typed.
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
        // Pairs a control with its index in the trace's curves; the two differences have indexes
        // of their own beside the colours 0 to 3.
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
                // Both numbers are tested because their prefixes can differ. With the minimum at
                // index 3, the maximum at 4 and the list at 4, the second test holds and both end
                // at 4.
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
    // Stands before the scope test, so the design learns the new count even without a scope.
    // Rounding matters: 499.6 gives 500, where a plain cast would give 499.
    if (samples_.GetValue() != samplesBefore)
        if (CCircuit* design = PageDesign()) design->SetSoundSampleLength(static_cast<int>(std::lround(samples_.GetValue())));
    if (!scope_) return;
    // The settings are already stored, so this only brings the scope up to date. The second graph
    // is switched afterwards, once its trace has been applied.
    for (int i = 0; i < static_cast<int>(traces_.size()) && i < kTraceCount; ++i)
        scope_->ApplyTrace(i, &before[static_cast<size_t>(i)]);
    if (traces_.size() > 1 && before[1].enabled != traces_[1]->enabled) scope_->ShowSecondTrace(traces_[1]->enabled != 0);
}

int CScopeToolbar::OnUpdatePropertyControl(CmdUI& ui) {
    const int id = ui.Id();
    // Answers 0 for this id range without touching the control; the other paths set the enabled
    // state and answer 1.
    if (id >= 46001 && id <= 46999) return 0;
    CCircuit* design = PageDesign();
    const bool locked = design && (DesignFlags(design) & kDesignEditLocked) != 0;
    // A locked design can still be edited when this part's own option allows value changes.
    const bool editing = !locked || (options & kPartMayChangeValueWhenLocked) != 0;
    if (id == kIdEnableValueChanges || id == kIdEnableControlPanel) {
        // These two boxes depend on the lock alone. With `editing` here, the option that permits
        // changes could itself be changed in a locked design.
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
        // The first trace is always on; the second one's controls also need that trace enabled.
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
            // Gives probes 0 and 1 for red minus blue, 2 and 3 for purple minus green. Both must
            // suit the trace, and the second trace takes differences only over time.
            const int first = id == ids.redMinusBlue ? 0 : 2;
            enable = on && TraceAcceptsProbeNumber(i, first) && TraceAcceptsProbeNumber(i, first + 1) &&
                     (i == 0 || timeBased);
        } else {
            bool isCurve = false;
            for (int n = 0; n < 4; ++n)
                if (id == ids.curve[n]) {
                    isCurve = true;
                    // While a difference is shown, the boxes of its two colours are disabled:
                    // curve 3, for example, waits for purple minus green to be switched off.
                    const int covering = n < 2 ? kScopeCurveRedMinusBlue : kScopeCurvePurpleMinusGreen;
                    enable = on && TraceAcceptsProbeNumber(i, n) && !IsCurveShown(i, covering);
                }
            const int others[] = {ids.style, ids.yQuantity, ids.xPrefix, ids.yPrefix, ids.xMin,
                                  ids.xMax,  ids.yMin,      ids.yMax,    ids.xMajor,  ids.yMajor};
            // An id that is not this trace's goes on to the next trace, and one that no trace
            // claims, such as the re-record box, falls through to the general rule below.
            if (!isCurve && std::find(std::begin(others), std::end(others), id) == std::end(others)) continue;
        }
        ui.Enable(enable);
        return 1;
    }
    ui.Enable(editing);
    return 1;
}
