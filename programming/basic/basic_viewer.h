// The BASIC viewer: a text box on the sheet that shows the program of one
// flowchart in one of the two dialects, under a heading with the
// flowchart's name and the dialect. The flowchart's head fills it whenever
// it regenerates its program (CFlowStart::RefreshBasicViewers); a program
// longer than the box shows its first whole lines and "more ..".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/text_label.h"

// The viewer's property page and its two choices.
enum BasicViewerPage : int {
    kBasicViewerPage = 637,
    kBasicViewerNameCombo = 45223,
    kBasicViewerLanguageCombo = 45182,
};
// Design files from which the viewer's dialect names and text format are
// those of this program; older viewers are converted after loading.
constexpr uint16_t kBasicViewerSibling = 0x10BF;
constexpr uint16_t kBasicViewerThis = 0x20BE;

class CPBasicViewer : public CTextLabel {
public:
    DECLARE_SERIAL(CPBasicViewer)
    CPBasicViewer();

    // The heading followed by `program`, shown, fitted into the box, and
    // drawn again when `redraw` is set.
    void ShowProgram(const std::string& program, int redraw);
    // After the page changed the binding or the dialect: the bound
    // flowchart refreshes its viewers, or the heading alone is shown.
    void Rebind();
    const std::string& GetFlowchartName() const { return flowchartName; }
    void SetFlowchartName(const std::string& name) { flowchartName = name; }
    std::string GetLanguage() const { return language; }
    // The names of the design's flowcharts in part order; "Flowchart 1"
    // alone when it has none.
    std::vector<std::string> ListFlowchartNames() const;
    // " - BASIC (STAMP)" or " - BASIC (Revolution)" for the dialect.
    std::string DialectSuffix() const;
    // The last drawing could show less than the shown text.
    bool IsCutOff() const;

    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    void OnEditSuspendToggled() override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    uint32_t GetHitClass() override;
    void ScaleRtfFontSizes() override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;

    std::string shownText;
    std::string flowchartName;
    std::string title;
    std::string language;

private:
    // Shows `shownText`, draws it and cuts what does not fit.
    void ShowFitted();
};
