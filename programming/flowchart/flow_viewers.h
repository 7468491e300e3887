// Text boxes bound to a running flowchart by its name: the monitor lists the
// flowchart's variables and whether it runs, the write box collects what the
// flowchart's write blocks put out (its oldest lines scrolling away), and the
// input box takes a number the user types for a read block, handed over with
// its submit key. Monitors and write boxes share the viewer base; all are
// text labels with a resize frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/text_label.h"

class CCircuit;
class CFlowStart;
class CFlowSubmitButton;

// Property pages and their flowchart choice.
enum FlowViewerPage : int {
    kMonitorPage = 638,
    kMonitorNameCombo = 45222,
    kWriteBoxPage = 630,
    kWriteBoxNameCombo = 45181,
    kInputBoxPage = 632,
    kInputBoxNameCombo = 45231,
};

// Text flags of the viewers, and of the input box idle and waiting.
constexpr uint32_t kViewerTextFlags = 0x103;
constexpr uint32_t kInputBoxIdleFlags = 0x109;
constexpr uint32_t kInputBoxWaitingFlags = 0x009;
// The write box's content is trimmed once it holds this many bytes.
constexpr int kWriteBoxTextLimit = 2000;
// Design files from which a monitor stores its kind; files older than the
// second pair take the design's default font again after loading.
constexpr uint16_t kMonitorKindSibling = 0x10B3;
constexpr uint16_t kMonitorKindThis = 0x20B6;
constexpr uint16_t kViewerFontSibling = 0x10BF;
constexpr uint16_t kViewerFontThis = 0x20BE;

// The names of the design's flowchart heads in walk order; "Flowchart 1"
// alone when it has none.
std::vector<std::string> ListFlowchartNames(CCircuit* design);
// The flowchart head of that name (ignoring case), or null.
CFlowStart* FindFlowStart(CCircuit* design, const std::string& name);
// The number of characters (code points) of a UTF-8 text.
int CountCodePoints(const std::string& text);
// Fills a page's flowchart choice with `names` and selects `selected`
// (none when it is not among them); nothing without that control.
void FillNameCombo(PropertyPageHost* page, int comboId, const std::vector<std::string>& names,
                   const std::string& selected);
// Cuts a text that a box showed only `shown` characters of: two whole
// lines at a time go from its end and "more .." takes their place, until
// it is shorter than that or only its first line is left; false when
// nothing was cut.
bool FitWholeLinesWithMore(std::string& text, int shown);

class CFlowViewer : public CTextLabel {
public:
    DECLARE_SERIAL(CFlowViewer)
    CFlowViewer();

    // After the bound name changed: the header follows the new name.
    virtual void Rebind();

    std::vector<std::string> ListFlowchartNames() const;
    // Shows `displayText` and draws it (which measures what fits).
    void ShowDisplayText();
    // What the last drawing could show was less than the shown text.
    bool IsCutOff() const;

    void CreateDefaultChildren() override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    bool HasInfoAt(int x, int y) override;
    uint32_t GetHitClass() override;
    void ScaleRtfFontSizes() override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;

    std::string flowchartName;
    std::string spareText1;
    std::string spareText2;
    std::string displayText;
    std::string previousName = " ";
    int32_t running = 0;
    int32_t isMonitor = 0;

protected:
    // The first line of the viewer's text for its name.
    virtual std::string HeaderLine() const;
    // Rebuilds the header in front of the old text from its first line
    // break on; false when the text has no line break to keep.
    bool ReplaceHeader();
    void SerializeViewer(CArchive& ar, bool kindAlwaysStored);
    int nameComboId_ = 0;
};

class CMonitor : public CFlowViewer {
public:
    DECLARE_SERIAL(CMonitor)
    CMonitor();

    // The variables (entries with -1 are left out) under the header with
    // the running flag; the shown text ends in "more .." when the box
    // cannot show every line.
    void ShowVariables(const std::vector<std::pair<std::string, int>>& table, int runningFlag);
    void Rebind() override;

    void Serialize(CArchive& ar) override;
    void OnEditSuspendToggled() override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;

protected:
    std::string HeaderLine() const override;

private:
    // Shortens the shown text to what the last drawing could show.
    void FitShownText();
};

class CWriteBox : public CFlowViewer {
public:
    DECLARE_SERIAL(CWriteBox)
    CWriteBox();

    // Back to the header and an empty line.
    void Reset();
    void AppendText(const std::string& text);
    void AppendValue(int value);
    void Rebind() override;

    void Serialize(CArchive& ar) override;
    void OnEditSuspendToggled() override;
    int GetMaxTextLength() override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;

protected:
    std::string HeaderLine() const override;
};

class CInputBox : public CTextLabel {
public:
    DECLARE_SERIAL(CInputBox)
    CInputBox();
    ~CInputBox() override;

    virtual void Rebind();
    const std::string& GetFlowchartName() const { return flowchartName; }
    std::vector<std::string> ListFlowchartNames() const;
    CFlowSubmitButton* GetSubmitKey() const;

    // A read block of `head` waits for this box: it may be typed into and
    // its key is enabled.
    void BeginWaiting(CFlowStart* head);
    // The head stopped: idle again, the key disabled.
    void StopWaiting();

    void CreateDefaultChildren() override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    void Serialize(CArchive& ar) override;
    void SetControlState(CPart* handle, int state) override;
    bool HasInfoAt(int x, int y) override;
    bool IsResizable() override;
    void ScaleRtfFontSizes() override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;

    std::string spareText;
    std::string submitsTo;
    std::string flowchartName;
    std::string numberText = " ";
    int32_t waiting = 0;
    CFlowStart* waitingHead = nullptr;  // not stored

protected:
    void ForgetPart(CPart* gone) override;
};
