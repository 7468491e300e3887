// CTextLabel: the free text box of a design sheet. Rich text with its own
// font, colours and border, typed on the sheet and resized with a frame of
// handles (its first child). The same class serves the question side: a
// label can be a question box, whose typed text is the answer to a
// numbered question, or a feedback label showing a remark chosen by the
// answer given, the correct answer, the user's answer or the score.
// Group boxes derive from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/question_dialogs.h"
#include "text/question_range.h"
#include "text/text_part.h"

class CPartResize;

// Feedback modes of a label (the question dialog's mode buttons).
enum FeedbackMode : int {
    kFeedbackNone = 0,
    kFeedbackScore = 1,
    kFeedbackQuestionBox = 2,
    kFeedbackUserAnswer = 3,
    kFeedbackCorrectAnswer = 4,
    kFeedbackRemarks = 5,
};

// The label's background when it should look white: pure white means "no
// fill" to a text.
constexpr uint32_t kLabelWhite = 0xFEFEFE;

// String ids.
constexpr int kIdsNewLabelText = 36555;  // "Resistor 1"

// Controls of the label's property page (513) and the commands shared with
// pictures and group boxes.
enum : int {
    kIdLabelFace = 45134,
    kIdLabelSize = 45082,
    kIdLabelTextColour = 45136,
    kIdLabelBackground = 45133,
    kIdLabelBold = 45129,
    kIdLabelItalic = 45130,
    kIdLabelUnderline = 45131,
    kIdLabelStrike = 45128,
    kIdLabelBorder = 45132,
    kIdLabelReset = 45153,
    kIdQuestionOptions = 45108,
    kIdBringToFront = 45142,
    kIdSendToBack = 45143,
};
constexpr int kLabelPropertyPage = 513;

class CTextLabel : public CText, public CQuestionHolder {
public:
    DECLARE_SERIAL(CTextLabel)

    CTextLabel();
    // A new label of the design: "Resistor 1" in the design's default font.
    explicit CTextLabel(CCircuit* design);
    ~CTextLabel() override;

    // --- Part operations. ---
    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    void OnMouseDrag(CCircuit* circuit, int x, int y) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    bool ForwardsClickToParent() override;
    bool IsGroupBox() override;
    int GetToolTip(CPoint point, uint32_t circuitFlags, CCircuit* circuit) override;
    void OnCircuitEdited() override;
    void OnEditSuspendToggled() override;
    bool IsEditablePart() override;
    int GetQuestionAnswer() override;
    void SetBounds(const CRect& rect) override;
    bool ContainsPoint(CPoint point) override;
    bool IsInRect(const CRect& rect, int wholly) override;
    uint32_t GetHitClass() override;
    void Erase() override;
    void RedrawInRect(uint32_t drawFlags, int mode, const CRect* rect, CPart* excluded) override;
    void Draw(uint32_t drawFlags) override;
    void Deselect(uint32_t drawFlags) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    void OnPropertyCommand(PropertyPageHost* page, int controlId) override;
    // The font faces and sizes, the effect and order buttons; the page is
    // kept until it closes, for the update step.
    void InitPropertyPage(PropertyPageHost* page) override;
    // The update step: the effect buttons show the editor's selection; the
    // face and size boxes and the colour buttons follow the label's format
    // when it changed.
    int OnUpdatePropertyControl(CmdUI& ui) override;
    void OnPropertyPageClosed(int value) override;
    bool HasPropertyPage() override;

    // --- Text operations. ---
    // The automatic text first, then the answer record takes the label's
    // string (white space trimmed at both ends). A different string
    // replaces the text first.
    void SetText(std::string_view utf8) override;
    // A question box's answer typed on the sheet is one recorded step of
    // its own once the editor closes on a changed answer.
    void OnEditorCommitted() override;
    const CRTFData& GetDisplayRtf() override;
    void SetLayoutDpi(int dpi) override;
    int GetLayoutDpi() override;
    double GetLayoutScale() override;

    // --- The question side. ---
    CQuestionAnswer* GetAnswerRecord() override;
    int GetFeedbackMode() const;
    // A feedback label shows "Text is automatic in this mode." as its own
    // text.
    void ApplyAutomaticText();
    // The text box options (command 45108): the question dialog, and on OK
    // its results. Answers whether the user pressed OK.
    bool RunOptionsDialog();
    CFeedbackMap& GetFeedbackMap() { return feedback_; }

    CPartResize* GetResizeFrame() const;
    // The rectangle takes the size, about its top-left corner; the frame
    // follows.
    void ResizeTo(const CRect& rect);

    // --- Fields. ---
    int32_t resetPending = 0;
    int32_t layoutResolution = 0;
    double layoutScale = 1.0;
    CQuestionAnswer answer;

protected:
    // Takes a new frame as the first child when there is none.
    void EnsureResizeFrame();
    const CRTFData* FindRemark(const std::string& key) const;

    CFeedbackMap feedback_;

private:
    // The page while it shows, and the face and size it showed last.
    PropertyPageHost* shownPage_ = nullptr;
    std::string shownFace_;
    std::string shownSize_;
};

// The sizes the font size box offers, in points.
inline constexpr int kLabelFontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// Shows `text` in a combo box: its item when it has one, else as typed.
void SelectListText(PropertyPageHost& page, int controlId, const std::string& text);
// The bring-to-front and send-to-back buttons of a page.
void ReplaceOrderButtons(PropertyPageHost& page);

// Bring to front (mode 16) or send to back (mode 2): every selected part
// of the design that may move and whose hit class is of the background
// kind moves to the end or the start of its group, in design order; then
// the design is told of the edit.
void ReorderSelectedParts(CCircuit* design, int mode);
