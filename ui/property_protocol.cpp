/*
 * Holds the property bar's decisions as plain functions, with the exchange flag as their one piece
 * of shared state. A control's command enters through DispatchCommand, which hands it to the part,
 * then has the bar read its controls into the part and write the part back. RunPartExchange raises
 * the flag through ExchangeScope, and DispatchCommand refuses to start while it is up, so a
 * control written during an exchange cannot re-enter. Design fingerprints and commit counts taken
 * along the way tell whether the edit still has to be recorded.
 */
#include "ui/property_protocol.h"

#include <algorithm>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/component.h"
#include "core/design_services.h"
#include "core/part.h"

namespace property_protocol {

Placeholder ClassifyPlaceholder(int id, bool marked) {
    if (id == kTitleId) return Placeholder::Title;
    if (id == kRotateAnticlockwise || id == kRotateClockwise) return Placeholder::PanelButton;
    if (IsGroupId(id)) return Placeholder::GroupBox;
    if (id < kFirstBoxId || id > kLastBoxId) return Placeholder::Keep;
    if (!marked) return Placeholder::UnitsBox;
    // Marked boxes divide by id: 40001 to 41000 and the single id 42000 get a spinner, 41001 to
    // 41999 are ranged, and 42001 to 44998 take a name or a number.
    if (id <= 41000 || id == 42000) return Placeholder::SpinBox;
    if (id <= 41999) return Placeholder::RangedBox;
    return Placeholder::TextNumBox;
}

int PanelButtonBitmap(int id) {
    if (id == kRotateAnticlockwise) return kRotateAnticlockwiseBitmap;
    if (id == kRotateClockwise) return kRotateClockwiseBitmap;
    return 0;
}

namespace {
bool g_exchangeRunning = false;
}  // namespace

bool IsExchangeRunning() { return g_exchangeRunning; }

// The earlier value is kept and restored rather than cleared, so the end of a nested scope leaves
// the flag up for the outer one.
ExchangeScope::ExchangeScope() : previous_(g_exchangeRunning) { g_exchangeRunning = true; }
ExchangeScope::~ExchangeScope() { g_exchangeRunning = previous_; }

void RunPartExchange(CPart* part, PropertyExchange& dx) {
    ExchangeScope scope;
    if (part) part->DoPropertyExchange(dx);
}

CCircuit* DesignEditedThrough(CPart* part, CCircuit* shown) {
    CCircuit* design = nullptr;
    // A part that is itself a circuit counts as the design; another part is asked for its circuit,
    // and `shown` steps in only when that gives null.
    if (part) design = part->IsKindOf(RUNTIME_CLASS(CCircuit)) ? static_cast<CCircuit*>(part) : part->GetCircuit();
    if (!design) design = shown;
    return design ? design->GetMainDesign() : nullptr;
}

bool DispatchCommand(CPart* part, PropertyBarPage& bar, int id) {
    if (IsExchangeRunning() || !part || !IsPropertyCommandId(id)) return false;
    CCircuit* design = DesignEditedThrough(part, bar.EditedDesign());
    const uint64_t before = design ? DesignFingerprint(design) : 0;
    const int commits = design ? design->commitCount : 0;
    // Parts that are not components skip the turn, yet OnPropertyCommand still hears the id.
    if (auto* component = dynamic_cast<CComponent*>(part)) {
        switch (id) {
        case kRotateAnticlockwise: component->RotateByStep(0); break;
        case kRotateClockwise: component->RotateByStep(1); break;
        case kFlipVertically: component->FlipByAxis(0); break;
        case kFlipHorizontally: component->FlipByAxis(1); break;
        default: break;
        }
    }
    part->OnPropertyCommand(bar.Page(), id);
    // A command that committed its change itself (a turn, a chip's pins
    // laid out anew) has recorded the step; what the page's exchange
    // changes after it is part of the same edit.
    const int committed = design ? design->commitCount : 0;
    // Taken before the exchange, so a later difference from it must come from the exchange and not
    // from the commit.
    const uint64_t afterCommit = committed != commits ? DesignFingerprint(design) : 0;
    // Saving must come first: writing the part out before reading the controls would overwrite the
    // value the user just entered.
    bar.ExchangeAll(true);
    bar.InvalidateControl(id);
    bar.ExchangeAll(false);
    // Every edit is recorded: the first one marks the window as unsaved.
    const uint64_t now = design ? DesignFingerprint(design) : 0;
    // A starting fingerprint of 0 counts as a change whatever comes after.
    const bool changed = design && (before == 0 || now != before);
    // With no commit since the start, the edit is left pending. If the command committed and the
    // exchange then changed more, the recorded snapshot is amended instead. A commit made during
    // the exchange itself matches neither count and needs nothing further.
    if (changed && design->commitCount == commits) {
        design->MarkPendingChange();
    } else if (changed && design->commitCount == committed && now != afterCommit) {
        CVexoItem* item = design->document ? static_cast<CVexoDoc*>(design->document)->GetItem() : nullptr;
        if (item && item->GetDesign() == design)
            design->WriteAsSnapshot([item] { return item->AmendUndoSnapshot(); });
    }
    // The sheet shows the change at once, whether the design runs or not.
    if (changed) InvalidateDesignView(design);
    bar.RefreshShownPart();
    return true;
}

// A line is a fiftieth of the template and a page half the client height. With template 600,
// client 400 and limit 250, a line is 12 and PageDown from 100 asks for 300 and gets 250.
// EndScroll ignores `given` and keeps the current position. A negative limit is raised to 0
// because std::clamp needs ordered bounds.
int ScrollTo(ScrollCode code, int current, int given, int templateHeight, int clientHeight, int limit) {
    const int line = templateHeight / 50;
    const int page = clientHeight / 2;
    int next = current;
    switch (code) {
    case ScrollCode::LineUp: next = current - line; break;
    case ScrollCode::LineDown: next = current + line; break;
    case ScrollCode::PageUp: next = current - page; break;
    case ScrollCode::PageDown: next = current + page; break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
    case ScrollCode::Other: next = given; break;
    case ScrollCode::Top: next = 0; break;
    case ScrollCode::Bottom: next = templateHeight - 1; break;
    case ScrollCode::EndScroll: return std::clamp(current, 0, std::max(limit, 0));
    }
    return std::clamp(next, 0, std::max(limit, 0));
}

int WheelScrollTo(int current, int notches, int linesPerNotch, int templateHeight, int limit) {
    // The line step is at least 1, so a template under 50 high still moves. The 64-bit product
    // guards against overflow: height 600, 3 lines and 2 notches move 12 * 3 * 2 = 72.
    const long long step = static_cast<long long>(std::max(templateHeight / 50, 1)) * std::max(linesPerNotch, 1);
    const long long next = current + step * notches;
    return static_cast<int>(std::clamp<long long>(next, 0, std::max(limit, 0)));
}

ScrollRange ComputeScrollRange(int templateHeight, const std::vector<int>& collapsedGroupHeights, int visibleHeight,
                               int position) {
    ScrollRange r;
    r.contentHeight = templateHeight;
    // A template of 500 with collapsed groups of 100 and 60 loses 78 and 38, leaving 384. At a
    // visible height of 300 the overflow is 84, and a position of 120 is pulled back to 84.
    for (int h : collapsedGroupHeights) r.contentHeight -= h - kCollapsedGroupHeight;
    r.overflow = std::max(r.contentHeight - visibleHeight, 0);
    r.position = position > 0 && position > r.overflow ? r.overflow : position;
    r.showBar = r.overflow != 0;
    return r;
}

namespace {
// Bytes of the first `count` characters of UTF-8 text.
size_t PrefixBytes(const std::string& text, int count) {
    size_t i = 0;
    for (int n = 0; n < count && i < text.size(); ++n) {
        // Steps over a lead byte and then its continuation bytes (10xxxxxx), so the cut never
        // splits a character.
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}
}  // namespace

int CountCharacters(const std::string& text) {
    int n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// "Resistor" has 8 characters; with 6 fitting it becomes "Resi...", and with 2 or fewer only the
// dots remain.
std::string CutTitle(const std::string& name, int fitting) {
    if (fitting >= CountCharacters(name)) return name;
    return name.substr(0, PrefixBytes(name, std::max(fitting - 2, 0))) + "...";
}

void SaveGroupStates(CPart* part, int templateId, const std::map<int, int>& groups) {
    if (!part || templateId == kMultiSelectionPage) return;
    part->CopyMapFrom(groups);
}

std::map<int, int> GroupStatesToRestore(CPart* part, int templateId) {
    std::map<int, int> states;
    if (!part || templateId == kMultiSelectionPage) return states;
    part->CopyMapTo(states);
    // Saving hands the map over unfiltered, so foreign ids are removed here on the way back.
    std::erase_if(states, [](const auto& entry) { return !IsGroupId(entry.first); });
    return states;
}

}  // namespace property_protocol
