// The dialogs that set up the question side of a design, as models: the
// window of each dialog (a desktop matter) shows the model's values and
// enabled controls, forwards the user's clicks and edits to the model's
// handlers, and exchanges the values through PropertyExchange. Messages go
// through the UI service.
//
//   CQuestionDlg         "Text Box Options " (378): plain text, score,
//                        question box, user's or correct answer, or a
//                        feedback label with remarks keyed by answers
//   CPictureQuestionDlg  "Picture Questions and Answers" (384)
//   CPictureOptionsDlg   "Picture Options" (375), also the store of a
//                        picture's click options
//   CQuestionResultsDlg  "Question Results" (377)
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/char_format.h"
#include "text/rtf_data.h"

class CArchive;
class CPicture;
class PropertyExchange;
class RichTextEditorWindow;

// String ids of the question side.
enum : int {
    kIdsCorrectWord = 35125,       // "Correct"
    kIdsWrongWord = 35126,         // "Wrong"
    kIdsNothingWord = 35127,       // "Nothing"
    kIdsQuestionNotAnswered = 36587,
    kIdsMustHaveCondition = 36588,
    kIdsPossibleAnswer = 36591,
    kIdsRemark = 36592,
    kIdsSomeAnswer = 36593,
    kIdsAutomaticText = 36594,
    kIdsCorrectAnswer = 36595,
    kIdsWrongAnswer = 36596,
    kIdsCodeCorrectAlways = 36597,
    kIdsCodeUserAlways = 36598,
    kIdsCodeScoreAlways = 36599,
    kIdsSampleRemarkFirst = 36600,
    kIdsSpecialCodeAlone = 36601,
    kIdsWrongRemarkAdvised = 36602,
    kIdsNoRemarks = 36610,
    kIdsMultipleChoice = 36611,
    kIdsSampleRemarkSecond = 36613,
    kIdsSampleRemarkThird = 36618,
    kIdsNotAnswered = 36633,
};

// Code words of remark keys.
inline constexpr const char* kCodeScoreAlways = "$SCORE_ALWAYS";
inline constexpr const char* kCodeUserAlways = "$USER_ALWAYS";
inline constexpr const char* kCodeCorrectAlways = "$CORRECT_ALWAYS";
inline constexpr const char* kCodeCorrect = "$CORRECT";
inline constexpr const char* kCodeWrong = "$WRONG";
inline constexpr const char* kCodeNothing = "$NOTHING";

// The remarks of a feedback label: blocks by the answer they answer.
using CFeedbackMap = std::map<std::string, std::unique_ptr<CRTFData>>;
// Copies the blocks; the code words for correct, wrong and no answer
// become the string-table words.
void CopyFeedbackMap(const CFeedbackMap& from, CFeedbackMap& to);
void ClearFeedbackMap(CFeedbackMap& map);
// Whether a key of the map holds one of the three codes that must stand
// alone ("$SCORE_ALWAYS", "$USER_ALWAYS", "$CORRECT_ALWAYS").
bool HasAlwaysCode(const CFeedbackMap& map);
// The sample text of a new remark (an RTF block).
std::string SampleRemarkRtf();

class CQuestionDlg {
public:
    // Modes, in the order of the mode buttons; the label's feedback mode.
    enum Mode : int {
        kModeNormal = 0,
        kModeScore = 1,
        kModeUserEnters = 2,
        kModeShowUser = 3,
        kModeShowCorrect = 4,
        kModeRemarks = 5,
    };
    // Controls.
    enum : int {
        kIdRemarkList = 215,
        kIdQuestionNumber = 223,
        kIdCorrectText = 221,
        kIdAnswerChoice = 243,
        kIdOtherAnswer = 219,
        kIdRemarkEditor = 201,
        kIdFont = 36105,
        kIdClearFont = 36109,
        kIdNew = 216,
        kIdRemove = 217,
        kIdModeNormal = 238,  // first button of the mode group
        kIdModeScore = 239,
        kIdModeUserEnters = 202,
        kIdModeShowUser = 241,
        kIdModeShowCorrect = 240,
        kIdModeRemarks = 242,
    };
    static constexpr int kChoiceOther = 8;

    struct Row {
        std::string key;     // "Possible Answer"
        std::string remark;  // "Remark": the block's plain text
    };

    // The remark editor is the given window (the dialog's rich edit), or a
    // window of the dialog's own that keeps its text in memory.
    explicit CQuestionDlg(std::unique_ptr<RichTextEditorWindow> editor = nullptr);
    ~CQuestionDlg();
    CQuestionDlg(const CQuestionDlg&) = delete;
    CQuestionDlg& operator=(const CQuestionDlg&) = delete;

    // --- Handlers of the dialog's events. ---
    void OnInitDialog(PropertyExchange& dx);
    void OnModeClicked(int mode);
    void OnNew();
    void OnRemove();
    void OnChoiceChanged(int choice);
    void OnEditorChanged();
    void OnOtherAnswerChanged(std::string_view text);
    void OnFont();
    void OnClearFont();
    // The user selects a row of the list (-1 for none).
    void OnRowSelected(int row);
    // OK: the values are read back and checked. True when the dialog
    // closes; false when it stays open (a message said why).
    bool OnOK(PropertyExchange& dx);

    bool IsEnabled(int controlId) const;
    const std::vector<Row>& Rows() const { return rows_; }
    RichTextEditorWindow& Editor() { return *editor_; }

    // --- Values handed in and taken back. ---
    CFeedbackMap remarks;
    CharFormat defaultFormat;
    int questionNumber = 0;
    std::string correctText;
    int border = 0;  // handed back unchanged
    int mode = -1;
    int answerKind = -1;

    // --- State of the list and the editor. ---
    int selectedRow = -1;
    int lastRow = -1;
    std::optional<std::string> currentKey;
    int answerCounter = 0;
    std::string otherAnswer;  // the text of control 219
    bool editorHasFocus = false;
    bool otherAnswerHasFocus = false;

private:
    void UpdateEnabling();
    void FillList();
    void ShowSelection();
    bool SelectionValid() const;
    void SelectKey(const std::string& key);
    void RewriteSelectedRow(const std::string& key);
    void StoreEditorUnder(const std::string& key);
    std::string NextGeneratedKey();
    void Exchange(PropertyExchange& dx);

    std::unique_ptr<RichTextEditorWindow> editor_;
    std::vector<Row> rows_;
    std::map<int, bool> enabled_;
};

class CPictureQuestionDlg {
public:
    enum : int {
        kIdAnswerText = 201,
        kIdPictureAnswer = 202,
        kIdCorrect = 212,
        kIdQuestionNumber = 223,
    };

    // Shows the values (loading) or reads and checks them (saving; false
    // when the number is out of its range). Either way 223, 201 and 212
    // are enabled exactly when 202 is checked.
    bool DoDataExchange(PropertyExchange& dx);
    void OnPictureAnswerClicked(bool checked, PropertyExchange& dx);

    std::string answerText;
    bool pictureAnswer = false;
    bool correct = false;
    int questionNumber = 0;
};

// The click options of a picture and the dialog that edits them.
class CPictureOptionsDlg {
public:
    enum : int {
        kIdReload = 195,
        kIdCloseAll = 198,
        kIdPause = 202,
        kIdOpensOther = 196,
        kIdOtherFile = 203,
        kIdBrowse = 199,
        kIdScrollX = 205,
        kIdScrollY = 206,
        kIdCloseThis = 200,
    };
    static constexpr int kMaxScroll = 65000;

    // Bubble text, other file, the flag word and ten words.
    void Serialize(CArchive& ar);

    // Runs at the start and after each click of 195, 196, 198 or 202.
    void UpdateControls();
    bool IsEnabled(int controlId) const;
    // The values to the controls (loading) or back (saving; false, with a
    // message, when a scroll position is out of range).
    bool DoDataExchange(PropertyExchange& dx);
    // Browse: the file-open dialog for designs from the base path; the
    // chosen file's relative form becomes the other file.
    void OnBrowse();

    std::string basePath;
    CPicture* picture = nullptr;  // not owned
    bool opensOther = false;
    bool closeThis = false;
    std::string bubbleText;
    std::string otherFile;
    bool pictureAnswer = false;
    bool reload = false;
    bool closeAll = false;
    bool buttonLook = false;
    int scrollX = 0;
    int scrollY = 0;
    int questionNumber = 0;
    int correctFlag = 0;
    int spareWord = 0;
    std::string spareString;
    bool spareBool = false;
    bool pause = false;

private:
    std::map<int, bool> enabled_;
};

// The counts the results dialog shows.
struct CQuestionResultsDlg {
    int total = 0;      // "Questions in total"
    int inMemory = 0;   // "Questions in memory"
    int answered = 0;   // "Questions answered"
    int correct = 0;    // "Correct answers"
    int filesOpen = 0;  // "Question files open"
};

// The desktop runs the dialogs modally; each answers whether the user
// pressed OK. An entry left empty answers Cancel (nothing is shown).
struct QuestionDialogHooks {
    bool (*runQuestionDlg)(CQuestionDlg& dlg) = nullptr;
    bool (*runPictureQuestionDlg)(CPictureQuestionDlg& dlg) = nullptr;
    bool (*runPictureOptionsDlg)(CPictureOptionsDlg& dlg) = nullptr;
    void (*showResults)(const CQuestionResultsDlg& dlg) = nullptr;
    // The font dialog on a character format; true when confirmed.
    bool (*chooseFont)(CharFormat& format) = nullptr;
    // The factor label font sizes are scaled by (dialog 467), in and out;
    // true when confirmed.
    bool (*chooseRescaleFactor)(double& factor) = nullptr;
};
QuestionDialogHooks& GetQuestionDialogHooks();

// A remark editor that keeps its document in memory (the dialog's own
// when no window is given; also what headless runs and tests type into).
std::unique_ptr<RichTextEditorWindow> MakeMemoryRichTextEditor();
