// The question dialogs as models: the text box options with their modes,
// remark list and editor; the picture question; the picture options'
// enabling and stored form.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/archive.h"
#include "platform/string_table.h"
#include "question_support.h"
#include "text/question_dialogs.h"
#include "text/rtf/rtf_reader.h"
#include "text/rtf/text_editor_host.h"
#include "text_part_support.h"

namespace {

using namespace question_test;

// The keys come out in the map's own order, so comparing them with a whole vector checks their
// number and order as well as their names.
std::vector<std::string> Keys(const CFeedbackMap& map) {
    std::vector<std::string> keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

// Builds the key the dialog gives a remark it creates itself: the resource text with the number
// straight after it. Taking the text from the string table keeps the tests independent of its
// wording.
std::string Generated(int n) { return fmt::format("{}{}", LoadStringResource(kIdsSomeAnswer), n); }

// Drives one dialog without a window. The tests set its fields, call its handlers as the controls
// would, and read back the remarks, rows and selection; messages shown on the way collect in the
// ui_ of the base class.
class QuestionDlgTest : public QuestionStateTest {
protected:
    // Opens the dialog with the given mode and remarks.
    void Open(int mode, std::vector<std::pair<std::string, std::string>> remarks = {}) {
        // Mode and remarks must be in place before OnInitDialog, so that the rows already match
        // them when Open returns.
        dlg_.mode = mode;
        for (auto& [key, text] : remarks) {
            // The map owns each block, so a key given twice would keep only the later text.
            auto block = std::make_unique<CRTFData>();
            block->SetText(text);
            dlg_.remarks[key] = std::move(block);
        }
        FakeExchange dx;
        dlg_.OnInitDialog(dx);
    }
    // The user types into the remark editor.
    void Type(const std::string& text) {
        // Loading the text does not stand for typing by itself; the handler is called by hand. The
        // focus flag is up only during that call, so later changes the dialog makes to the editor
        // do not look like the user's.
        dlg_.Editor().LoadPlainText(text);
        dlg_.editorHasFocus = true;
        dlg_.OnEditorChanged();
        dlg_.editorHasFocus = false;
    }
    // An exchange built with true carries values from the controls into the dialog, so the number
    // is put in as the control's content, not in the dialog's field. The result tells whether the
    // dialog would close.
    bool Ok(int number) {
        FakeExchange dx(true);
        dx.ints[CQuestionDlg::kIdQuestionNumber] = number;
        return dlg_.OnOK(dx);
    }
    std::string Remark(const std::string& key) {
        auto it = dlg_.remarks.find(key);
        return it == dlg_.remarks.end() ? "<none>" : it->second->GetText();
    }

    CQuestionDlg dlg_;
};

TEST_F(QuestionDlgTest, ControlsFollowTheMode) {
    struct Case {
        int mode;
        bool correct, number, list;
    } cases[] = {
        {CQuestionDlg::kModeNormal, false, false, false}, {CQuestionDlg::kModeScore, false, false, false},
        {CQuestionDlg::kModeUserEnters, true, true, false}, {CQuestionDlg::kModeShowUser, false, true, false},
        {CQuestionDlg::kModeShowCorrect, false, true, false}, {CQuestionDlg::kModeRemarks, false, true, true},
    };
    for (const Case& c : cases) {
        // A new dialog for each case keeps enabling left by one mode from hiding a fault in the
        // next.
        CQuestionDlg dlg;
        dlg.mode = c.mode;
        FakeExchange dx;
        dlg.OnInitDialog(dx);
        EXPECT_EQ(dlg.IsEnabled(CQuestionDlg::kIdCorrectText), c.correct) << c.mode;
        EXPECT_EQ(dlg.IsEnabled(CQuestionDlg::kIdQuestionNumber), c.number) << c.mode;
        EXPECT_EQ(dlg.IsEnabled(CQuestionDlg::kIdRemarkList), c.list) << c.mode;
        EXPECT_EQ(dlg.IsEnabled(CQuestionDlg::kIdNew), c.list) << c.mode;
        // The state must also reach the control through the exchange, not just be the dialog's
        // answer when asked.
        EXPECT_EQ(dx.enabled[CQuestionDlg::kIdCorrectText], c.correct) << c.mode;
        // Nothing is selected yet: the row controls wait for a row.
        EXPECT_FALSE(dlg.IsEnabled(CQuestionDlg::kIdRemarkEditor));
    }
}

TEST_F(QuestionDlgTest, ScoreReplacesTheRemarksAndRemarksStartWithOneOfTheirOwn) {
    Open(CQuestionDlg::kModeRemarks, {{"Correct", "yes"}, {"Wrong", "no"}});
    ASSERT_EQ(dlg_.Rows().size(), 2u);
    // Entering the score mode discards both written remarks and leaves a single code entry, whose
    // block is RTF.
    dlg_.OnModeClicked(CQuestionDlg::kModeScore);
    EXPECT_EQ(Keys(dlg_.remarks), (std::vector<std::string>{"$SCORE_ALWAYS"}));
    EXPECT_EQ(dlg_.remarks["$SCORE_ALWAYS"]->GetText(), LoadStringResource(kIdsCodeScoreAlways));
    EXPECT_TRUE(IsRtfBlock(dlg_.remarks["$SCORE_ALWAYS"]->GetBlock()));
    EXPECT_TRUE(dlg_.Rows().empty());  // the list shows only for remarks

    // Going back does not restore "Correct" and "Wrong". The code entry is dropped and, as no
    // remark is left, one with a generated key is added and selected.
    dlg_.OnModeClicked(CQuestionDlg::kModeRemarks);
    EXPECT_EQ(Keys(dlg_.remarks), (std::vector<std::string>{Generated(1)}));
    ASSERT_EQ(dlg_.Rows().size(), 1u);
    EXPECT_EQ(dlg_.selectedRow, 0);
    EXPECT_EQ(dlg_.currentKey, Generated(1));
    // The new remark holds the sample text, which the editor shows.
    EXPECT_EQ(dlg_.remarks[Generated(1)]->GetBlock(), SampleRemarkRtf());
    EXPECT_EQ(dlg_.Editor().GetPlainText(), dlg_.Rows()[0].remark);
    EXPECT_NE(dlg_.Rows()[0].remark.find("Formatted"), std::string::npos);
    // Number 1 is taken by the remark above, so the next generated key ends in 2, and the
    // selection moves to it.
    dlg_.OnNew();
    EXPECT_EQ(Keys(dlg_.remarks), (std::vector<std::string>{Generated(1), Generated(2)}));
    EXPECT_EQ(dlg_.currentKey, Generated(2));
}

TEST_F(QuestionDlgTest, NewIsRefusedBesideASpecialCode) {
    Open(CQuestionDlg::kModeRemarks);
    dlg_.OnModeClicked(CQuestionDlg::kModeShowUser);
    // The mode is set directly because OnModeClicked would drop the code and start an ordinary
    // remark. This way OnNew meets a code while in remarks mode, and must leave the map as it is.
    dlg_.mode = CQuestionDlg::kModeRemarks;
    dlg_.OnNew();
    EXPECT_EQ(Keys(dlg_.remarks), (std::vector<std::string>{"$USER_ALWAYS"}));
    EXPECT_EQ(ui_.messages, (std::vector<std::string>{LoadStringResource(kIdsSpecialCodeAlone)}));
}

TEST_F(QuestionDlgTest, ChoosingAPossibleAnswerRenamesTheRow) {
    Open(CQuestionDlg::kModeRemarks);
    // With no remarks yet, the click adds a generated one and selects it, which gives the choices
    // below a row to rename.
    dlg_.OnModeClicked(CQuestionDlg::kModeRemarks);
    // The editor is empty: the choice's default remark is stored.
    Type("");
    // Choice 2 stands for the key "Nothing" and choice 4 further down for "B". A rename removes
    // the old key, so the map still holds one entry after each.
    dlg_.OnChoiceChanged(2);
    EXPECT_EQ(Keys(dlg_.remarks), (std::vector<std::string>{"Nothing"}));
    EXPECT_EQ(Remark("Nothing"), LoadStringResource(kIdsNotAnswered));
    // The default remark is stored as plain text, unlike the sample remark and the score code,
    // which are RTF.
    EXPECT_EQ(dlg_.remarks["Nothing"]->GetBlock(), "Not Answered.");
    EXPECT_EQ(dlg_.currentKey, "Nothing");
    EXPECT_EQ(dlg_.answerKind, 2);

    // The editor holds text: that text goes under the new key.
    Type("Try harder");
    EXPECT_EQ(Remark("Nothing"), "Try harder");
    dlg_.OnChoiceChanged(4);
    EXPECT_EQ(Keys(dlg_.remarks), (std::vector<std::string>{"B"}));
    EXPECT_EQ(Remark("B"), "Try harder");
    ASSERT_EQ(dlg_.Rows().size(), 1u);
    EXPECT_EQ(dlg_.Rows()[0].key, "B");
    EXPECT_EQ(dlg_.Rows()[0].remark, "Try harder");
    // Showing the row reads the choice back from the key.
    dlg_.OnRowSelected(0);
    EXPECT_EQ(dlg_.answerKind, 4);
    EXPECT_FALSE(dlg_.IsEnabled(CQuestionDlg::kIdOtherAnswer));
    dlg_.OnChoiceChanged(CQuestionDlg::kChoiceOther);
    EXPECT_TRUE(dlg_.IsEnabled(CQuestionDlg::kIdOtherAnswer));
}

TEST_F(QuestionDlgTest, RenamingARemarkToAKeyInUseChangesNothing) {
    Open(CQuestionDlg::kModeRemarks, {{"A", "first"}, {"Other", "second"}});
    dlg_.OnRowSelected(1);
    ASSERT_EQ(dlg_.currentKey, "Other");
    // The flag stays up for both changes below, so each counts as typed by the user.
    dlg_.otherAnswerHasFocus = true;
    // Keys are unique, so moving the second remark to "A" would destroy the first. The dialog
    // keeps the old key until the typed one is free.
    dlg_.OnOtherAnswerChanged("A");
    EXPECT_EQ(Keys(dlg_.remarks), (std::vector<std::string>{"A", "Other"}));
    EXPECT_EQ(Remark("A"), "first");
    EXPECT_EQ(dlg_.currentKey, "Other");
    // A new key moves the remark.
    dlg_.OnOtherAnswerChanged("kilo-ohm");
    EXPECT_EQ(Keys(dlg_.remarks), (std::vector<std::string>{"A", "kilo-ohm"}));
    EXPECT_EQ(Remark("kilo-ohm"), "second");
    EXPECT_EQ(dlg_.currentKey, "kilo-ohm");
    EXPECT_EQ(dlg_.Rows()[1].key, "kilo-ohm");
}

TEST_F(QuestionDlgTest, RemovingSelectsTheNextRowOrTheFirst) {
    Open(CQuestionDlg::kModeRemarks, {{"A", "1"}, {"B", "2"}, {"C", "3"}});
    dlg_.OnRowSelected(1);
    // Removing row 1 of A, B, C moves C up into row 1, which stays selected. Removing C leaves row
    // 1 past the end, so the selection falls back to row 0. Removing A leaves nothing: row -1 and
    // an empty editor.
    dlg_.OnRemove();
    EXPECT_EQ(Keys(dlg_.remarks), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(dlg_.selectedRow, 1);
    EXPECT_EQ(dlg_.currentKey, "C");
    dlg_.OnRemove();
    EXPECT_EQ(dlg_.selectedRow, 0);
    EXPECT_EQ(dlg_.currentKey, "A");
    dlg_.OnRemove();
    EXPECT_TRUE(dlg_.remarks.empty());
    EXPECT_EQ(dlg_.selectedRow, -1);
    EXPECT_EQ(dlg_.Editor().GetPlainText(), "");
}

TEST_F(QuestionDlgTest, TypingWithoutAConditionIsRefused) {
    Open(CQuestionDlg::kModeRemarks, {{"", "blank key"}});
    dlg_.OnRowSelected(0);
    // Clears the key while the row stays selected, so the typed text has no remark to go under.
    dlg_.currentKey.reset();
    Type("text");
    EXPECT_EQ(ui_.messages, (std::vector<std::string>{LoadStringResource(kIdsMustHaveCondition)}));
}

TEST_F(QuestionDlgTest, OkChecksTheNumberAndTheRemarks) {
    // The lower limit depends on the mode: a question the user answers needs 1 to 9999, while the
    // normal mode also takes 0 and -1. The cases sit on both sides of the limits, such as 9999 and
    // 10000.
    struct Case {
        int mode;
        int number;
        bool closes;
    } cases[] = {
        {CQuestionDlg::kModeUserEnters, 0, false}, {CQuestionDlg::kModeUserEnters, 1, true},
        {CQuestionDlg::kModeUserEnters, 9999, true}, {CQuestionDlg::kModeUserEnters, 10000, false},
        {CQuestionDlg::kModeNormal, 0, true},      {CQuestionDlg::kModeNormal, -1, true},
        {CQuestionDlg::kModeShowUser, -2, false},  {CQuestionDlg::kModeScore, 10000, false},
    };
    for (const Case& c : cases) {
        CQuestionDlg dlg;
        dlg.mode = c.mode;
        FakeExchange init;
        dlg.OnInitDialog(init);
        FakeExchange dx(true);
        dx.ints[CQuestionDlg::kIdQuestionNumber] = c.number;
        EXPECT_EQ(dlg.OnOK(dx), c.closes) << c.mode << " " << c.number;
        EXPECT_EQ(dx.invalid.count(CQuestionDlg::kIdQuestionNumber), c.closes ? 0u : 1u);
        // The stored number is checked only after success; what the field holds after a refusal is
        // left open here.
        if (c.closes) {
            EXPECT_EQ(dlg.questionNumber, c.number);
        }
    }
}

TEST_F(QuestionDlgTest, OkWithRemarksAdvisesAWrongRemark) {
    Open(CQuestionDlg::kModeRemarks);
    // An empty remark list keeps the dialog open.
    EXPECT_FALSE(Ok(1));
    EXPECT_EQ(ui_.messages, (std::vector<std::string>{LoadStringResource(kIdsNoRemarks)}));

    ui_.messages.clear();
    // An empty block is enough, since this check goes by the keys. "Correct" without "Wrong"
    // brings a message that is only advice: the dialog still closes.
    dlg_.remarks["Correct"] = std::make_unique<CRTFData>();
    EXPECT_TRUE(Ok(1));
    EXPECT_EQ(ui_.messages, (std::vector<std::string>{LoadStringResource(kIdsWrongRemarkAdvised)}));

    ui_.messages.clear();
    dlg_.remarks["Wrong"] = std::make_unique<CRTFData>();
    EXPECT_TRUE(Ok(1));
    EXPECT_TRUE(ui_.messages.empty());

    // Two special codes, or a code beside remarks, are refused.
    dlg_.remarks["$USER_ALWAYS"] = std::make_unique<CRTFData>();
    EXPECT_FALSE(Ok(1));
    EXPECT_EQ(ui_.messages, (std::vector<std::string>{LoadStringResource(kIdsSpecialCodeAlone)}));
}

TEST_F(QuestionDlgTest, ClearAndUseDefaultFontEmptiesTheRemark) {
    Open(CQuestionDlg::kModeRemarks, {{"A", "some text"}});
    dlg_.OnRowSelected(0);
    dlg_.OnClearFont();
    EXPECT_EQ(Remark("A"), "");
    EXPECT_EQ(dlg_.Rows()[0].remark, "");
}

// --- The picture question ---

TEST(PictureQuestionDlg, TheNumberRangeFollowsTheCheckBox) {
    // Unchecked, the number may be 0 to 9999; checked, it must be 1 to 9999. So 0 passes or fails
    // by the check box alone.
    struct Case {
        bool answer;
        int number;
        bool ok;
    } cases[] = {{false, 0, true}, {false, 9999, true}, {false, -1, false}, {true, 0, false},
                 {true, 1, true},  {true, 10000, false}};
    ScriptedUiService ui;
    // These tests have no fixture, so the scope puts the scripted service in place. It is declared
    // after the service and therefore ends before it.
    ServiceScope scope(&ui);
    for (const Case& c : cases) {
        CPictureQuestionDlg dlg;
        FakeExchange dx(true);
        dx.checks[CPictureQuestionDlg::kIdPictureAnswer] = c.answer;
        dx.ints[CPictureQuestionDlg::kIdQuestionNumber] = c.number;
        dx.texts[CPictureQuestionDlg::kIdAnswerText] = "B";
        EXPECT_EQ(dlg.DoDataExchange(dx), c.ok) << c.answer << " " << c.number;
        // The check box is taken over even when the number is refused, and the three controls
        // below follow it in both cases.
        EXPECT_EQ(dlg.pictureAnswer, c.answer);
        for (int id : {CPictureQuestionDlg::kIdQuestionNumber, CPictureQuestionDlg::kIdAnswerText,
                       CPictureQuestionDlg::kIdCorrect})
            EXPECT_EQ(dx.enabled[id], c.answer) << id;
    }
}

// --- The picture options ---

TEST(PictureOptionsDlg, EnablingFollowsTheChoices) {
    // Each row gives four choices, then the expected enabling of reload, close all, open other and
    // the path controls, then the value of reload afterwards. Pause disables all of these. Reload
    // and close all exclude each other, and the path controls need open other without pause.
    struct Case {
        bool pause, reload, closeAll, opens;
        bool reloadOn, closeAllOn, opensOn, pathOn;
        bool reloadAfter;
    } cases[] = {
        {false, false, false, false, true, true, true, false, false},
        {true, true, false, true, false, false, false, false, false},
        {false, true, false, true, true, false, true, true, true},
        {false, false, true, false, false, true, true, false, false},
        // Reload gives way to close all, which is then free again.
        {false, true, true, false, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        CPictureOptionsDlg dlg;
        dlg.pause = c.pause;
        dlg.reload = c.reload;
        dlg.closeAll = c.closeAll;
        dlg.opensOther = c.opens;
        dlg.UpdateControls();
        EXPECT_EQ(dlg.IsEnabled(CPictureOptionsDlg::kIdReload), c.reloadOn);
        EXPECT_EQ(dlg.IsEnabled(CPictureOptionsDlg::kIdCloseAll), c.closeAllOn);
        EXPECT_EQ(dlg.IsEnabled(CPictureOptionsDlg::kIdOpensOther), c.opensOn);
        for (int id : {CPictureOptionsDlg::kIdOtherFile, CPictureOptionsDlg::kIdBrowse, CPictureOptionsDlg::kIdScrollX,
                       CPictureOptionsDlg::kIdScrollY, CPictureOptionsDlg::kIdCloseThis})
            EXPECT_EQ(dlg.IsEnabled(id), c.pathOn) << id;
        // UpdateControls changes data too: reload is cleared when its control is disabled. In the
        // last case close all disables reload, reload becomes false, and close all is therefore
        // enabled.
        EXPECT_EQ(dlg.reload, c.reloadAfter);
        EXPECT_TRUE(dlg.IsEnabled(CPictureOptionsDlg::kIdPause));
    }
}

TEST(PictureOptionsDlg, ScrollPositionsAreChecked) {
    ScriptedUiService ui;
    ServiceScope scope(&ui);
    CPictureOptionsDlg dlg;
    FakeExchange dx(true);
    // 65000 is the highest position accepted, so the two values sit on either side of the limit.
    dx.ints[CPictureOptionsDlg::kIdScrollX] = 65000;
    dx.ints[CPictureOptionsDlg::kIdScrollY] = 65001;
    EXPECT_FALSE(dlg.DoDataExchange(dx));
    // One bad field does not undo the other: the horizontal position is stored, the vertical one
    // stays 0, and only the latter is marked, with a single message.
    EXPECT_EQ(dlg.scrollX, 65000);
    EXPECT_EQ(dlg.scrollY, 0);
    EXPECT_EQ(dx.invalid, (std::set<int>{CPictureOptionsDlg::kIdScrollY}));
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST(PictureOptionsDlg, StoredFormRoundTrips) {
    CPictureOptionsDlg dlg;
    dlg.bubbleText = "Next page";
    dlg.otherFile = "..\\next.wzn";
    dlg.opensOther = dlg.spareBool = dlg.closeThis = dlg.reload = true;
    // Positions above 32767 need an unsigned 16-bit reading; read as signed, 65000 would come back
    // as -536.
    dlg.scrollX = 65000;
    dlg.scrollY = 12;
    dlg.questionNumber = 9999;
    dlg.spareWord = 0xFFFF;
    text_test::Bytes bytes;
    {
        // The inner block ends the archive before the bytes are counted, so anything it writes on
        // closing is included.
        CArchive ar(bytes);
        dlg.Serialize(ar);
    }
    // The texts have 9 and 11 characters, each with one byte of length before it; with the
    // remaining 2 and 20 bytes that makes 44. A change to this size means designs already saved
    // would no longer read correctly.
    ASSERT_EQ(bytes.size(), 1 + 9 + 1 + 11 + 2 + 20u);
    CPictureOptionsDlg loaded;
    CArchive in(bytes.data(), bytes.size());
    loaded.Serialize(in);
    // Reading must use up exactly what was written, or whatever follows the options in a design
    // would be read from the wrong place.
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(loaded.bubbleText, dlg.bubbleText);
    EXPECT_EQ(loaded.otherFile, dlg.otherFile);
    EXPECT_TRUE(loaded.opensOther && loaded.spareBool && loaded.closeThis && loaded.reload);
    // These four flags were left unset, so a stored order that mixed one of them up with a set
    // flag would show here.
    EXPECT_FALSE(loaded.pause || loaded.closeAll || loaded.buttonLook || loaded.pictureAnswer);
    EXPECT_EQ(loaded.scrollX, 65000);
    EXPECT_EQ(loaded.scrollY, 12);
    EXPECT_EQ(loaded.questionNumber, 9999);
    EXPECT_EQ(loaded.spareWord, 0xFFFF);
}

}  // namespace
