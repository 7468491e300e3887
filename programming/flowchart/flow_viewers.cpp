/*
 * Binds text boxes to flowcharts by name. A monitor or write box composes its content in
 * displayText, whose first line is a heading; ShowDisplayText copies it into the label and draws
 * it, and that drawing measures how many characters fitted. IsCutOff compares this measure with
 * the shown text, so shortening to the box's size has to follow a drawing. The input box works the
 * other way round: BeginWaiting arms it for a flowchart head, SetControlState turns the typed text
 * into a number for that head, and StopWaiting disarms it.
 */
#include "programming/flowchart/flow_viewers.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/circuit.h"
#include "core/context.h"
#include "core/part_resize.h"
#include "platform/property_page.h"
#include "platform/saturate.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_start.h"
#include "text/question_range.h"

IMPLEMENT_SERIAL(CFlowViewer, CTextLabel, 2)
IMPLEMENT_SERIAL(CMonitor, CFlowViewer, 2)
IMPLEMENT_SERIAL(CWriteBox, CFlowViewer, 2)
IMPLEMENT_SERIAL(CInputBox, CTextLabel, 2)

namespace {

constexpr int kIdsFlowchart = 719;
constexpr int kIdsOutput = 731;
constexpr int kIdsMonitoring = 732;
constexpr int kIdsStopped = 736;
constexpr int kIdsRunning = 737;
constexpr int kIdsMore = 791;
constexpr int kIdsSubmitsTo = 898;

// The hit class of the viewers.
constexpr uint32_t kViewerHitClass = 2;

std::string DefaultFlowchartName() { return LoadStringResource(kIdsFlowchart) + "1"; }

// The pair of line breaks marks the end of the heading. The trimming code looks for the first such
// pair to find where the body starts, so the two must change together.
std::string WriteBoxHeader(const std::string& flowchartName) {
    return flowchartName + " " + LoadStringResource(kIdsOutput) + "\n\n";
}

// Removes the text's last line, from its last line break on; false when
// there is no line break after the first character.
bool DropLastLine(std::string& text) {
    const size_t at = text.rfind('\n');
    if (at == std::string::npos || at == 0) return false;
    text.erase(at);
    return true;
}

// The byte length of the first `n` characters of a UTF-8 text.
size_t BytesOfFirstChars(const std::string& text, int n) {
    size_t i = 0;
    for (int k = 0; k < n && i < text.size(); ++k) {
        // One step takes a character's first byte, the loop after it the continuation bytes
        // (10xxxxxx). For "é1" and n = 1 the result is 2; an n beyond the text's end gives the
        // whole size.
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

}  // namespace

// Counts the bytes that are not UTF-8 continuation bytes: "é1" has 3 bytes but counts as 2. The
// fitting code compares characters, whereas the write box's limit is compared in bytes, so the two
// measures must not be mixed.
int CountCodePoints(const std::string& text) {
    int n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Heads that share a name are listed once each, so duplicates can occur. A null design gives the
// default name too, which means callers can rely on at least one entry.
std::vector<std::string> ListFlowchartNames(CCircuit* design) {
    std::vector<std::string> names;
    if (design) {
        CPartIterator it(design);
        while (CPart* p = it.Next())
            if (auto* head = dynamic_cast<CFlowStart*>(p)) names.push_back(head->name);
    }
    if (names.empty()) names.push_back(DefaultFlowchartName());
    return names;
}

// With several heads of the same name, the first in walk order wins. Case is ignored here, while
// FillNameCombo selects by exact comparison.
CFlowStart* FindFlowStart(CCircuit* design, const std::string& name) {
    if (!design) return nullptr;
    CPartIterator it(design);
    while (CPart* p = it.Next())
        if (auto* head = dynamic_cast<CFlowStart*>(p); head && TextEqualsIgnoringCase(head->name, name)) return head;
    return nullptr;
}

void FillNameCombo(PropertyPageHost* page, int comboId, const std::vector<std::string>& names,
                   const std::string& selected) {
    if (!page || !page->HasControl(comboId)) return;
    page->ClearList(comboId);
    // Stays -1 when no name equals the selected one, which leaves the list without a selection. Of
    // several equal names the first is chosen.
    int chosen = -1;
    for (const std::string& n : names) {
        const int index = page->AddListItem(comboId, n, 0);
        if (chosen < 0 && n == selected) chosen = index;
    }
    page->SetListSelection(comboId, chosen);
}

// --- CFlowViewer ---

CFlowViewer::CFlowViewer() {
    flags = kViewerTextFlags;
    flowchartName = DefaultFlowchartName();
}

// The leading :: is needed because this member hides the free function of the same name.
std::vector<std::string> CFlowViewer::ListFlowchartNames() const { return ::ListFlowchartNames(circuit); }

std::string CFlowViewer::HeaderLine() const { return flowchartName; }

void CFlowViewer::Rebind() { ShowDisplayText(); }

void CFlowViewer::ShowDisplayText() {
    // The text has to be set before the drawing, because the drawing's measure is what IsCutOff
    // later compares with this text.
    SetText(displayText);
    Draw(DesignFlags(circuit));
}

bool CFlowViewer::IsCutOff() const { return lastFit < CountCodePoints(GetString()); }

// Succeeds only when the name is the same as before the last page save, so the old body is kept
// for the same flowchart but not carried over to another one. previousName starts as a blank, so a
// new viewer also gets false until its page has been saved.
bool CFlowViewer::ReplaceHeader() {
    const size_t at = displayText.find('\n');
    if (displayText.empty() || at == std::string::npos || previousName != flowchartName) return false;
    // The kept part starts at the line break itself, so the new heading needs none of its own:
    // "old\n\n5" becomes "new\n\n5".
    displayText = HeaderLine() + displayText.substr(at);
    return true;
}

void CFlowViewer::CreateDefaultChildren() {
    EnsureResizeFrame();
    if (circuit) charFormat = circuit->GetDefaultFont();
    SetText(displayText);
}

// The font is replaced before the base class runs its own pass, and only for files older than the
// version pair. Without a design the loaded font stays.
void CFlowViewer::AfterLoad(CCircuit* design, int pass) {
    if (!IsFileVersionAtLeast(Ctx().fileVersion, kViewerFontSibling, kViewerFontThis) && design)
        charFormat = design->GetDefaultFont();
    CTextLabel::AfterLoad(design, pass);
}

bool CFlowViewer::HasInfoAt(int, int) { return true; }
uint32_t CFlowViewer::GetHitClass() { return kViewerHitClass; }
void CFlowViewer::ScaleRtfFontSizes() {}

void CFlowViewer::InitPropertyPage(PropertyPageHost* page) {
    FillNameCombo(page, nameComboId_, ListFlowchartNames(), flowchartName);
    CTextLabel::InitPropertyPage(page);
}

void CFlowViewer::DoPropertyExchange(PropertyExchange& dx) {
    if (dx.IsSaving() && dx.HasControl(nameComboId_)) {
        // Has to be noted before the new choice is stored, since ReplaceHeader, reached through
        // Rebind, compares the two names.
        previousName = flowchartName;
        std::string chosen = flowchartName;
        dx.ExchangeText(nameComboId_, chosen);
        flowchartName = chosen;
        Rebind();
    } else if (!dx.IsSaving()) {
        // The page is filled from a copy, so showing it cannot alter the bound name.
        std::string shown = flowchartName;
        dx.ExchangeText(nameComboId_, shown);
    }
    CPart::DoPropertyExchange(dx);
}

// Reading must follow the writing order field by field. `kindAlwaysStored` tells whether isMonitor
// is in the file whatever its version: the write box passes true, the monitor false.
void CFlowViewer::SerializeViewer(CArchive& ar, bool kindAlwaysStored) {
    CTextLabel::Serialize(ar);
    if (ar.IsStoring()) {
        ar << flowchartName << running << displayText << previousName << spareText2 << isMonitor;
        return;
    }
    ar >> flowchartName >> running >> displayText >> previousName >> spareText2;
    // Older monitor files lack this field, and reading it anyway would put the archive out of step
    // for whatever follows. isMonitor then keeps the value its constructor gave it.
    if (kindAlwaysStored || IsFileVersionAtLeast(Ctx().fileVersion, kMonitorKindSibling, kMonitorKindThis))
        ar >> isMonitor;
}

// --- CMonitor ---

CMonitor::CMonitor() {
    propertyPageId = kMonitorPage;
    nameComboId_ = kMonitorNameCombo;
    bounds = CRect(0, 0, 200, 140);
    isMonitor = 1;
    // Matches what HeaderLine gives while `running` is 0. The base constructor has already set
    // flowchartName, which this line needs.
    displayText = LoadStringResource(kIdsMonitoring) + flowchartName + " : " + LoadStringResource(kIdsStopped);
}

std::string CMonitor::HeaderLine() const {
    return LoadStringResource(kIdsMonitoring) + flowchartName + " : " +
           LoadStringResource(running ? kIdsRunning : kIdsStopped);
}

// Values from 0 up are printed as numbers, while some negative ones are markers. A = 5, B = -1 and
// C = -2 give the rows "A : 5" and "C : ++++", with B left out; -10 shows as "----", and other
// negative values leave the name and colon alone.
void CMonitor::ShowVariables(const std::vector<std::pair<std::string, int>>& table, int runningFlag) {
    running = runningFlag;
    std::string t = HeaderLine() + "\n\n";
    for (const auto& [variable, v] : table) {
        if (v == -1) continue;
        t += variable + " : ";
        if (v >= 0) t += fmt::format("{}", v);
        else if (v == -2) t += "++++";
        else if (v == -10) t += "----";
        t += "\n";
    }
    // Takes off the last line break. With no rows at all one of the heading's two breaks goes, and
    // the other remains for ReplaceHeader to find.
    t.pop_back();
    displayText = t;
    ShowDisplayText();
    FitShownText();
    // Needed again because FitShownText may have changed the label's text without drawing it.
    Draw(DesignFlags(circuit));
}

// The first pass drops two rows; a later one drops the "more .." line and one further row. With
// heading "H", an empty line and "A : 1", "B : 2", "C : 3" the text has 20 characters; if `shown`
// is 17, B and C go, and the 8 left plus a break and 7 for "more .." make 16, which ends the loop.
// When only one line follows the first, each pass would rebuild the same text, hence the break at
// the loop's end.
bool FitWholeLinesWithMore(std::string& t, int shown) {
    bool changed = false;
    while (CountCodePoints(t) >= shown && t.find('\n', 1) != std::string::npos) {
        if (!DropLastLine(t)) break;
        DropLastLine(t);
        t += "\n" + LoadStringResource(kIdsMore);
        changed = true;
        // A header alone that does not fit ends the shortening.
        if (t.find('\n', 1) == t.rfind('\n')) break;
    }
    return changed;
}

// Works on a copy of the label's text and leaves displayText whole, so a later ShowDisplayText can
// bring the hidden rows back.
void CMonitor::FitShownText() {
    if (!IsCutOff()) return;
    std::string t = GetString();
    if (FitWholeLinesWithMore(t, lastFit)) SetText(t);
}

void CMonitor::OnEditSuspendToggled() {
    // Starting again from the full text gives a fresh measure, so rows cut for an earlier size can
    // reappear.
    ShowDisplayText();
    FitShownText();
    CTextLabel::OnEditSuspendToggled();
}

// If the heading cannot simply be replaced, the head of the new name is sent a SetVariable call,
// provided the design has one. displayText is shown in either case.
void CMonitor::Rebind() {
    if (!ReplaceHeader()) {
        if (CFlowStart* head = FindFlowStart(circuit, flowchartName)) head->SetVariable("", 0);
    }
    ShowDisplayText();
}

int CMonitor::Describe(std::string& out, int, CCircuit*, int, int) {
    out = LoadStringResource(kIdsMonitoring) + flowchartName;
    return 0;
}

void CMonitor::Serialize(CArchive& ar) { SerializeViewer(ar, false); }

// --- CWriteBox ---

CWriteBox::CWriteBox() {
    propertyPageId = kWriteBoxPage;
    nameComboId_ = kWriteBoxNameCombo;
    bounds = CRect(0, 0, 140, 100);
    isMonitor = 0;
    displayText = WriteBoxHeader(flowchartName);
}

std::string CWriteBox::HeaderLine() const { return flowchartName + " " + LoadStringResource(kIdsOutput); }

int CWriteBox::GetMaxTextLength() { return kWriteBoxTextLimit; }

void CWriteBox::Reset() {
    displayText = WriteBoxHeader(flowchartName);
    SetText(displayText);
    CPartResize* frame = GetResizeFrame();
    // The text is already set at this point; only the drawing is left out when there is no frame
    // or one of its handles is active.
    if (frame && frame->activeHandle == kHandleNone) Draw(DesignFlags(circuit));
}

void CWriteBox::Rebind() {
    // Collected output survives only if ReplaceHeader accepts the name as unchanged; otherwise the
    // box starts over with a bare heading.
    if (!ReplaceHeader()) displayText = WriteBoxHeader(flowchartName);
    ShowDisplayText();
}

void CWriteBox::AppendText(const std::string& appended) {
    displayText += appended;
    ShowDisplayText();
    if (static_cast<int>(displayText.size()) < kWriteBoxTextLimit) return;
    const size_t blank = displayText.find("\n\n");
    if (blank != std::string::npos) displayText.erase(0, blank + 2);
    else displayText.erase(0, BytesOfFirstChars(displayText, 2));
    Draw(DesignFlags(circuit));
}

void CWriteBox::AppendValue(int value) {
    displayText += fmt::format("{}", value);
    ShowDisplayText();
    if (static_cast<int>(displayText.size()) < kWriteBoxTextLimit) return;
    const size_t blank = displayText.find("\n\n");
    // Without a heading's pair of line breaks the whole text counts as body, and the first
    // trimming pass puts a heading in front of it.
    std::string body = blank == std::string::npos ? displayText : displayText.substr(blank + 2);
    // The body loses its oldest lines until the content fits; a heading
    // that alone reaches the limit leaves an empty body and ends it.
    while (static_cast<int>(displayText.size()) >= kWriteBoxTextLimit && !body.empty()) {
        // The search starts at 1, so a leading line break goes together with the line after it:
        // "12\n34" becomes "34", and "\n12\n34" becomes "34" as well. Each pass shortens the body,
        // so the loop ends.
        const size_t end = body.find('\n', 1);
        if (end == std::string::npos) body.clear();
        else body.erase(0, end + 1);
        displayText = WriteBoxHeader(flowchartName) + body;
        ShowDisplayText();
    }
    SetText(displayText);
}

// Unlike the monitor, this box shortens displayText itself, so lines removed here do not return
// when the box grows.
void CWriteBox::OnEditSuspendToggled() {
    ShowDisplayText();
    CPartResize* frame = GetResizeFrame();
    if (frame && frame->CanResizeNow() && IsCutOff()) {
        const size_t blank = displayText.find("\n\n");
        std::string body = blank == std::string::npos ? std::string() : displayText.substr(blank + 2);
        while (IsCutOff() && !body.empty()) {
            const size_t end = body.find('\n');
            if (end == std::string::npos || end == 0) body.clear();
            else body.erase(0, end + 1);
            displayText = WriteBoxHeader(flowchartName) + body;
            // Draws again so that the loop's IsCutOff test sees the measure of the shortened text.
            ShowDisplayText();
        }
    }
    CTextLabel::OnEditSuspendToggled();
}

int CWriteBox::Describe(std::string& out, int, CCircuit*, int, int) {
    out = HeaderLine();
    return 0;
}

void CWriteBox::Serialize(CArchive& ar) { SerializeViewer(ar, true); }

// --- CInputBox ---

CInputBox::CInputBox() {
    flags = kInputBoxIdleFlags;
    propertyPageId = kInputBoxPage;
    bounds = CRect(0, 0, 120, 20);
    flowchartName = DefaultFlowchartName();
    submitsTo = LoadStringResource(kIdsSubmitsTo) + flowchartName;
}

// Gives back the hold that BeginWaiting took, if a read was still pending.
CInputBox::~CInputBox() {
    if (waitingHead) ReleaseReference(waitingHead);
}

std::vector<std::string> CInputBox::ListFlowchartNames() const { return ::ListFlowchartNames(circuit); }

CFlowSubmitButton* CInputBox::GetSubmitKey() const {
    for (CPart* c = firstChild; c; c = c->next)
        if (auto* key = dynamic_cast<CFlowSubmitButton*>(c)) return key;
    return nullptr;
}

void CInputBox::CreateDefaultChildren() {
    AddChild(new CFlowSubmitButton(1, this));
    EnsureResizeFrame();
    if (circuit) charFormat = circuit->GetDefaultFont();
    SetText(numberText);
}

void CInputBox::AfterLoad(CCircuit* design, int pass) {
    CTextLabel::AfterLoad(design, pass);
    // Only a key that came back without an owner is given this box; an existing owner is left
    // alone.
    if (CFlowSubmitButton* key = GetSubmitKey(); key && !key->GetOwner()) key->SetOwner(this);
}

void CInputBox::ForgetPart(CPart* gone) {
    // The part is going away, so the pointer is just cleared. Otherwise the destructor or the next
    // BeginWaiting would release a part that no longer exists.
    if (waitingHead == gone) waitingHead = nullptr;
    CTextLabel::ForgetPart(gone);
}

void CInputBox::Rebind() {
    if (flowchartName.empty()) flowchartName = " ";
    submitsTo = LoadStringResource(kIdsSubmitsTo) + flowchartName;
}

// The box keeps one hold on the head it waits for. Arming it twice for the same head takes no
// second hold, and changing heads releases the old one first.
void CInputBox::BeginWaiting(CFlowStart* head) {
    if (waitingHead != head) {
        if (waitingHead) ReleaseReference(waitingHead);
        waitingHead = head;
        if (head) HoldReference(head);
    }
    waiting = 1;
    flags = kInputBoxWaitingFlags;
    if (CFlowSubmitButton* key = GetSubmitKey()) key->SetEnabled(1, DesignFlags(circuit));
}

// Leaves waitingHead and its hold in place. They end with a submitted number, a different head in
// BeginWaiting, or the destructor.
void CInputBox::StopWaiting() {
    waiting = 0;
    flags = kInputBoxIdleFlags;
    if (CFlowSubmitButton* key = GetSubmitKey()) key->SetEnabled(0, DesignFlags(circuit));
}

// Does nothing unless the box is waiting. The typed text is replaced by the number read from it,
// so "  42" becomes "42". State 0 also hands the number to the head, and the box stops waiting
// whatever the state.
void CInputBox::SetControlState(CPart*, int state) {
    if (!waiting) return;
    // Leading blanks are skipped and the digits converted saturating, so a
    // long run of digits shows the largest number rather than garbage.
    std::string_view typed = GetString();
    while (!typed.empty() && (typed.front() == ' ' || typed.front() == '\t' || typed.front() == '\n' ||
                              typed.front() == '\r'))
        typed.remove_prefix(1);
    const int number = ParseLeadingInt(typed);
    numberText = fmt::format("{}", number);
    SetText(numberText);
    Draw(DesignFlags(circuit));
    if (state == 0 && waitingHead) {
        // With several boxes armed, the first number submitted is the one
        // the read takes.
        if (!waitingHead->inputWaitFlag) {
            // The value is written before the flag, so a raised flag goes with the number that
            // belongs to it.
            waitingHead->inputWaitValue = number;
            waitingHead->inputWaitFlag = 1;
        }
        ReleaseReference(waitingHead);
        waitingHead = nullptr;
    }
    StopWaiting();
}

bool CInputBox::HasInfoAt(int, int) { return true; }
bool CInputBox::IsResizable() { return false; }
void CInputBox::ScaleRtfFontSizes() {}

int CInputBox::Describe(std::string& out, int, CCircuit*, int, int) {
    out = submitsTo;
    return 0;
}

void CInputBox::InitPropertyPage(PropertyPageHost* page) {
    FillNameCombo(page, kInputBoxNameCombo, ListFlowchartNames(), flowchartName);
    CTextLabel::InitPropertyPage(page);
}

void CInputBox::DoPropertyExchange(PropertyExchange& dx) {
    if (dx.IsSaving() && dx.HasControl(kInputBoxNameCombo)) {
        std::string chosen = flowchartName;
        dx.ExchangeText(kInputBoxNameCombo, chosen);
        flowchartName = chosen;
        Rebind();
    } else if (!dx.IsSaving()) {
        std::string shown = flowchartName;
        dx.ExchangeText(kInputBoxNameCombo, shown);
    }
    CPart::DoPropertyExchange(dx);
}

// Reading follows the writing order. waitingHead is left out, so a loaded box can have `waiting`
// set and still have no head to hand a number to.
void CInputBox::Serialize(CArchive& ar) {
    CTextLabel::Serialize(ar);
    if (ar.IsStoring()) {
        ar << spareText << submitsTo << flowchartName << numberText << waiting;
        return;
    }
    ar >> spareText >> submitsTo >> flowchartName >> numberText >> waiting;
}
