/*
 * Fills a text box on the sheet with the BASIC program of one flowchart, under a heading built
 * from the flowchart's name and the dialect. The flowchart head pushes the text:
 * RefreshBasicViewers switches the design to a viewer's dialect, generates the program and hands
 * it to ShowProgram. That stores the full text in shownText, and ShowFitted puts a shortened copy
 * in the label if the box is too small. A change on the property page goes the other way, through
 * Rebind, which looks up the head by name and asks it to refresh.
 */
#include "programming/basic/basic_viewer.h"

#include "core/circuit.h"
#include "core/context.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_viewers.h"
#include "text/question_range.h"

IMPLEMENT_SERIAL(CPBasicViewer, CTextLabel, 2)

namespace {

constexpr int kIdsFlowchart = 719;
constexpr int kIdsStamp = 820;
constexpr int kIdsRevolution = 821;
constexpr int kIdsStampSuffix = 884;
constexpr int kIdsRevolutionSuffix = 928;
// The names of the two dialects in designs of older versions.
constexpr const char* kOlderStamp = "BASIC C1";
constexpr const char* kOlderRevolution = "BASIC C2";

constexpr uint32_t kBasicViewerTextFlags = 259;
constexpr uint32_t kBasicViewerHitClass = 16;

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Codes 2001 to 2099 come with a usable program, so RefreshBasicViewers still shows the program
// for them.
bool IsWarningCode(int code) { return code >= 2001 && code <= 2099; }

}  // namespace

CPBasicViewer::CPBasicViewer() {
    propertyPageId = kBasicViewerPage;
    bounds = CRect(0, 0, 200, 150);
    alignment = kAlignCentreTop;
    flags = kBasicViewerTextFlags;
    // The language must be set before DialectSuffix builds the title, because the suffix is chosen
    // from it.
    language = LoadStringResource(kIdsRevolution);
    flowchartName = LoadStringResource(kIdsFlowchart) + "1";
    title = flowchartName + DialectSuffix();
    shownText = title + "\n\n";
}

std::string CPBasicViewer::DialectSuffix() const {
    // A language string other than the Revolution name gets the Stamp suffix.
    return LoadStringResource(language != LoadStringResource(kIdsRevolution) ? kIdsStampSuffix : kIdsRevolutionSuffix);
}

std::vector<std::string> CPBasicViewer::ListFlowchartNames() const { return ::ListFlowchartNames(circuit); }

// The comparison counts code points, not bytes, so a multi-byte character does not make the text
// look longer than it is.
bool CPBasicViewer::IsCutOff() const { return lastFit < CountCodePoints(GetString()); }

void CPBasicViewer::ShowFitted() {
    // The full text is set and drawn first because the fit is known only after drawing. Starting
    // from shownText, not from the label's text, lets lines cut earlier come back when there is
    // room.
    SetText(shownText);
    Draw(DesignFlags(circuit));
    if (!IsCutOff()) return;
    std::string t = GetString();
    // The shortened text goes to the label only; shownText keeps the whole program for the next
    // fit and for saving.
    if (FitWholeLinesWithMore(t, lastFit)) SetText(t);
}

void CPBasicViewer::ShowProgram(const std::string& program, int redraw) {
    shownText = flowchartName + DialectSuffix() + "\n\n" + program;
    ShowFitted();
    if (redraw) Draw(DesignFlags(circuit));
}

void CPBasicViewer::Rebind() {
    if (flowchartName.empty()) flowchartName = " ";
    if (circuit) {
        // The head whose name matches exactly, case included.
        CFlowStart* head = nullptr;
        CPartIterator it(circuit);
        while (CPart* p = it.Next()) {
            auto* h = dynamic_cast<CFlowStart*>(p);
            if (h && h->GetTargetName() == flowchartName) {
                head = h;
                break;
            }
        }
        if (head) {
            // This refreshes the other viewers bound to the same flowchart too, not just this one.
            head->RefreshBasicViewers(1);
        } else {
            // Without a matching head the old program is replaced by the bare heading, so the box
            // does not show code of a flowchart it is no longer bound to.
            shownText = flowchartName + DialectSuffix() + "\n\n\n\n";
            SetText(shownText);
            Draw(DesignFlags(circuit));
        }
    }
    title = flowchartName + DialectSuffix();
}

void CPBasicViewer::Serialize(CArchive& ar) {
    CTextLabel::Serialize(ar);
    if (ar.IsStoring()) {
        // Loading reads these four strings in the same order; changing one side alone would make
        // saved designs unreadable.
        ar << title << flowchartName << language << shownText;
        return;
    }
    ar >> title >> flowchartName >> language >> shownText;
}

void CPBasicViewer::CreateDefaultChildren() {
    EnsureResizeFrame();
    if (circuit) charFormat = circuit->GetDefaultFont();
    SetText(shownText);
}

void CPBasicViewer::AfterLoad(CCircuit* design, int pass) {
    CTextLabel::AfterLoad(design, pass);
    // Only designs from before the present dialect names go on; converting newer ones would
    // overwrite their stored font.
    if (IsFileVersionAtLeast(Ctx().fileVersion, kBasicViewerSibling, kBasicViewerThis)) return;
    if (design) charFormat = design->GetDefaultFont();
    if (language == kOlderStamp) {
        language = LoadStringResource(kIdsStamp);
        // The language is assigned first because it serves as the replacement, which brings the
        // heading inside the stored text in line with the new name.
        ReplaceAll(shownText, kOlderStamp, language);
        title = flowchartName + LoadStringResource(kIdsStampSuffix);
    } else {
        language = LoadStringResource(kIdsRevolution);
        ReplaceAll(shownText, kOlderRevolution, language);
        title = flowchartName + LoadStringResource(kIdsRevolutionSuffix);
    }
    SetText(shownText);
    Draw(DesignFlags(design));
}

void CPBasicViewer::OnEditSuspendToggled() {
    // The text is fitted again before the base class reacts to the change.
    ShowFitted();
    CTextLabel::OnEditSuspendToggled();
}

bool CPBasicViewer::HasInfoAt(int, int) { return true; }

int CPBasicViewer::Describe(std::string& out, int, CCircuit*, int, int) {
    out = title;
    return 0;
}

uint32_t CPBasicViewer::GetHitClass() { return kBasicViewerHitClass; }

// The empty body keeps the base class from scaling this viewer's fonts.
void CPBasicViewer::ScaleRtfFontSizes() {}

void CPBasicViewer::InitPropertyPage(PropertyPageHost* page) {
    FillNameCombo(page, kBasicViewerNameCombo, ListFlowchartNames(), flowchartName);
    const std::string stamp = LoadStringResource(kIdsStamp);
    FillNameCombo(page, kBasicViewerLanguageCombo, {stamp, LoadStringResource(kIdsRevolution)},
                  language == stamp ? stamp : LoadStringResource(kIdsRevolution));
    CTextLabel::InitPropertyPage(page);
}

void CPBasicViewer::DoPropertyExchange(PropertyExchange& dx) {
    if (dx.IsSaving()) {
        // The exchange runs only if one of the two combos exists, so saving a page without them
        // does not trigger a rebind.
        if (dx.HasControl(kBasicViewerNameCombo) || dx.HasControl(kBasicViewerLanguageCombo)) {
            dx.ExchangeText(kBasicViewerNameCombo, flowchartName);
            dx.ExchangeText(kBasicViewerLanguageCombo, language);
            Rebind();
        }
    } else {
        // Copies are exchanged here, so filling the page cannot change the viewer's own binding or
        // dialect.
        std::string shownName = flowchartName;
        dx.ExchangeText(kBasicViewerNameCombo, shownName);
        const std::string stamp = LoadStringResource(kIdsStamp);
        std::string shownLanguage = language == stamp ? stamp : LoadStringResource(kIdsRevolution);
        dx.ExchangeText(kBasicViewerLanguageCombo, shownLanguage);
    }
    CPart::DoPropertyExchange(dx);
}

// --- The flowchart's side ---

void CFlowStart::RefreshBasicViewers(int showFlag) {
    if (!circuit) return;
    // The dialect is a setting of the whole design. It is switched for each matching viewer and
    // put back at the end, so viewers of one flowchart can show different dialects.
    const int remembered = circuit->GetProgramLanguage();
    for (CPart* p : CollectPartsOf("CPBasicViewer")) {
        auto* viewer = dynamic_cast<CPBasicViewer*>(p);
        if (!viewer || !TextEqualsIgnoringCase(viewer->GetFlowchartName(), name)) continue;
        circuit->SetProgramLanguage(viewer->GetLanguage());
        std::string program;
        const int code = GenerateProgram(program);
        // Code 0 or a warning such as 2050 shows the program; another code, say 1500, shows the
        // message string with that number instead.
        viewer->ShowProgram(code != 0 && !IsWarningCode(code) ? LoadStringResource(code) : program, showFlag);
    }
    if (remembered >= 0 && remembered <= 3) circuit->SetProgramLanguageCode(remembered);
}

void CFlowStart::RenameViewers(const std::string& oldName) {
    for (CPart* p : CollectPartsOf("CPBasicViewer"))
        if (auto* viewer = dynamic_cast<CPBasicViewer*>(p); viewer && TextEqualsIgnoringCase(viewer->GetFlowchartName(), oldName))
            viewer->SetFlowchartName(name);
    // Viewers are found by name, so they must carry the new name before this call; it also
    // rebuilds their headings.
    RefreshBasicViewers(1);
}
