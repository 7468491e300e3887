// The question dialogs and the text pages on the desktop under a virtual
// display, over examples/questions.wzn: "Text Box Options " from a label's
// "Q&A...", "Picture Questions and Answers", "Picture Options" and
// "Question Results" (command 34205), the remark editor's font, the text
// box's colour button, and "Font Rescale Factor" (command 38002). Modal
// dialogs are driven from a timer inside their modal loop; messages are
// answered by a scripted UI service. Screenshots of the five dialogs and of
// pages 513, 540 and 544 stay in the build tree (tests/gui-shots/).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/part.h"
#include "desktop_fixture.h"
#include "gui_harness.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "shell/vexo_view.h"
#include "shell/view_commands.h"
#include "shell/view_context.h"
#include "shell/wx/desktop.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/vexo_frame.h"
#include "text/group_box.h"
#include "text/picture.h"
#include "text/question_dialogs.h"
#include "text/rtf/rtf_reader.h"
#include "text/text_label.h"
#include "text/text_part.h"
#include "ui/wx/buttons.h"
#include "ui/wx/colour_button.h"
#include "ui/wx/control_bar.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/font_dialog.h"
#include "ui/wx/question_windows.h"

namespace {

using namespace gui_desktop;

// Text, borders and check marks bring dozens of colours; a blank window
// has one, a frame drawn round it a few.
constexpr int kPlainFillColours = 8;

// The shown top-level window of the class, or null.
template <class W>
W* OpenDialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<W*>(w); d && d->IsShown()) return d;
    return nullptr;
}

std::string Text(wxWindow* w) {
    if (auto* t = dynamic_cast<wxTextCtrl*>(w)) return t->GetValue().utf8_string();
    return w ? w->GetLabel().utf8_string() : std::string();
}

std::vector<std::string> Keys(wxListCtrl* list) {
    std::vector<std::string> keys;
    for (long i = 0; list && i < list->GetItemCount(); ++i) keys.push_back(list->GetItemText(i, 0).utf8_string());
    return keys;
}

// The "Remark" column of a row ("" when there is no such row).
std::string RemarkText(CQuestionDlgWindow& w, long row) {
    wxListCtrl* list = w.RemarkList();
    if (!list || row >= list->GetItemCount()) return {};
    return list->GetItemText(row, 1).utf8_string();
}

// A click on a button, check box or radio button, with the event the
// toolkit sends for it.
void Click(wxWindow* w, wxEventType type = wxEVT_NULL) {
    ASSERT_NE(w, nullptr);
    if (type == wxEVT_NULL) {
        type = dynamic_cast<wxCheckBox*>(w)      ? wxEVT_CHECKBOX
               : dynamic_cast<wxRadioButton*>(w) ? wxEVT_RADIOBUTTON
                                                 : wxEVT_BUTTON;
    }
    wxCommandEvent e(type, w->GetId());
    e.SetEventObject(w);
    if (auto* check = dynamic_cast<wxCheckBox*>(w)) {
        check->SetValue(!check->GetValue());
        e.SetInt(check->GetValue());
    }
    if (auto* radio = dynamic_cast<wxRadioButton*>(w)) {
        radio->SetValue(true);
        e.SetInt(1);
    }
    w->GetEventHandler()->ProcessEvent(e);
    Pump(50);
}

// The user selects a row of the dialog's remark list.
void SelectRow(CQuestionDlgWindow& w, int row) {
    wxListCtrl* list = w.RemarkList();
    ASSERT_NE(list, nullptr);
    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxListEvent e(wxEVT_LIST_ITEM_SELECTED, list->GetId());
    e.m_itemIndex = row;
    e.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(e);
    Pump(50);
}

void Choose(wxChoice* choice, int index) {
    ASSERT_NE(choice, nullptr);
    choice->SetSelection(index);
    wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
    e.SetEventObject(choice);
    e.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(e);
    Pump(50);
}

// The number of distinct colours in a picture file (0 when it cannot be
// read); a window whose controls were never drawn is one plain fill.
int Colours(const std::string& png) {
    return std::atoi(gui_harness::Capture("convert '" + png + "' -format %k info: 2>/dev/null").c_str());
}

std::string Shown(CTextLabel* label) {
    const CRTFData& shown = label->GetDisplayRtf();
    if (shown.HasBlock() && (shown.GetFormat() & kRtfFormatRtf)) return RtfPlainText(shown.GetBlock());
    return shown.GetText();
}

class QuestionDialogsGuiTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Open(Example("questions.wzn")));
        box = FirstOf<CTextLabel>(design, [](CTextLabel* l) { return (l->flags & kTextQuestionBox) != 0; });
        feedback = FirstOf<CTextLabel>(design, [](CTextLabel* l) {
            return !(l->flags & kTextQuestionBox) && l->GetFeedbackMode() == kFeedbackRemarks;
        });
        ASSERT_TRUE(box && feedback);
        scripted = std::make_unique<ScriptedUiService>();
        scope = std::make_unique<ServiceScope>(scripted.get());
    }
    void TearDown() override {
        GetQuestionDialogHooks().chooseFont = savedFont;
        scope.reset();
        DesktopFixture::TearDown();
    }
    // The window as the screen shows it, into the build tree's shot folder; the
    // shot must show the window's controls, not a plain fill.
    std::string Shoot(wxWindow* w, const std::string& name) {
        const fs::path shot = ShotFolder() / name;
        w->Raise();
        // A loaded machine may take a few rounds to draw a dialog just shown:
        // the pointer goes onto the window, as the user's would, and the shot
        // is taken again until it shows more than a plain fill.
        int colours = 0;
        int round = 0;
        gui_harness::WaitUntil([&] {
            const wxRect r = w->GetScreenRect();
            sim.MouseMove(r.GetBottomRight() - wxPoint(2 + round % 10, 2));
            ++round;
            w->Refresh();
            w->Update();
            Pump(250);
            colours = Colours(ShootRect(shot, r));
            return colours > kPlainFillColours;
        });
        EXPECT_TRUE(fs::exists(shot));
        EXPECT_GT(colours, kPlainFillColours) << name << " shows no controls";
        return shot.string();
    }
    // Shows the part's page in the bar.
    void ShowPage(CPart* part) {
        Main().ShowPartProperties(nullptr, view);
        Main().ShowPartProperties(part, view);
        Pump(200);
    }
    // Queues `drive` to run once the modal dialog W is up, then runs
    // `open`, which shows it; the dialog is cancelled when `drive` left it
    // open. Answers whether the dialog was met.
    template <class W>
    bool WhileOpen(const std::function<void()>& open, const std::function<void(W&)>& drive) {
        // A timer looks for the dialog every 50 ms, inside its modal loop
        // (not inside a yield of the toolkit's there: the next tick is).
        class Watch : public wxTimer {
        public:
            explicit Watch(const std::function<void(W&)>& d) : drive(d) {}
            void Notify() override {
                if (gui_harness::InsideToolkitYield()) return;
                W* dialog = OpenDialog<W>();
                if (!dialog || !dialog->IsModal()) return;
                Stop();
                met = true;
                Pump(100);
                drive(*dialog);
                if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
            }
            const std::function<void(W&)>& drive;
            bool met = false;
        } watch(drive);
        watch.Start(50);
        open();
        Pump(100);
        watch.Stop();
        return watch.met;
    }
    // The label's "Q&A..." on page 513.
    void PressQuestionButton(CTextLabel* label) {
        ShowPage(label);
        Click(BarControl(kIdQuestionOptions));
    }
    // Types into the remark editor as a user does: a click, then keys.
    void TypeIntoEditor(CQuestionDlgWindow& w, const char* text) {
        wxTextCtrl* editor = w.EditorControl();
        sim.MouseMove(editor->GetScreenRect().GetPosition() + wxPoint(10, 10));
        Pump(100);
        sim.MouseClick();
        Pump(200);
        editor->SelectAll();
        sim.Text(text);
        // On a loaded machine the keys arrive a while later.
        gui_harness::WaitUntil([&] { return editor->GetValue().utf8_string() == text; });
        Pump(100);
    }

    std::unique_ptr<ScriptedUiService> scripted;
    std::unique_ptr<ServiceScope> scope;
    CTextLabel* box = nullptr;
    CTextLabel* feedback = nullptr;
    bool (*savedFont)(CharFormat&) = GetQuestionDialogHooks().chooseFont;
};

TEST_F(QuestionDialogsGuiTest, TheFeedbackLabelsRemarksAreListedAndANewRemarkAnswersAfterOK) {
    EXPECT_EQ(Shown(feedback), "Type your answer in the box above.");
    const bool met = WhileOpen<CQuestionDlgWindow>([&] { PressQuestionButton(feedback); }, [&](CQuestionDlgWindow& w) {
        EXPECT_EQ(w.GetTitle().utf8_string(), "Text Box Options ");
        EXPECT_EQ(Keys(w.RemarkList()), (std::vector<std::string>{"Correct", "Nothing", "Wrong"}));
        EXPECT_EQ(RemarkText(w, 2), "Not quite: try again.");
        EXPECT_TRUE(static_cast<wxRadioButton*>(w.Control(CQuestionDlg::kIdModeRemarks))->GetValue());
        Click(w.Control(CQuestionDlg::kIdNew));
        EXPECT_EQ(Keys(w.RemarkList()).size(), 4u);
        // The generated key is renamed to the answer the remark is about.
        Choose(static_cast<wxChoice*>(w.Control(CQuestionDlg::kIdAnswerChoice)), CQuestionDlg::kChoiceOther);
        auto* other = static_cast<wxTextCtrl*>(w.Control(CQuestionDlg::kIdOtherAnswer));
        ASSERT_TRUE(other->IsEnabled());
        w.Model().otherAnswerHasFocus = true;  // as a click into the box gives it
        other->SetValue("41");
        Pump(50);
        TypeIntoEditor(w, "Close: one more.");
        const auto keys = Keys(w.RemarkList());
        EXPECT_NE(std::find(keys.begin(), keys.end(), "41"), keys.end());
        Shoot(&w, "dialog-378-remarks.png");
        EXPECT_TRUE(w.PressOk());
    });
    ASSERT_TRUE(met);
    EXPECT_EQ(feedback->GetFeedbackMap().size(), 4u);
    box->SetText("41");
    EXPECT_EQ(Shown(feedback), "Close: one more.");
    box->SetText("42");
    EXPECT_EQ(Shown(feedback), "Right: 6 times 7 is 42.");
}

TEST_F(QuestionDialogsGuiTest, RemarkModeTurnsTheScoreLabelIntoAFeedbackLabel) {
    CTextLabel* score = FirstOf<CTextLabel>(design, [](CTextLabel* l) { return l->GetFeedbackMode() == kFeedbackScore; });
    ASSERT_NE(score, nullptr);
    const auto modelKeys = [](CQuestionDlgWindow& w) {
        std::vector<std::string> keys;
        for (const auto& entry : w.Model().remarks) keys.push_back(entry.first);
        return keys;
    };
    const bool met = WhileOpen<CQuestionDlgWindow>([&] { PressQuestionButton(score); }, [&](CQuestionDlgWindow& w) {
        EXPECT_TRUE(static_cast<wxRadioButton*>(w.Control(CQuestionDlg::kIdModeScore))->GetValue());
        EXPECT_FALSE(w.RemarkList()->IsEnabled());
        EXPECT_FALSE(w.Control(CQuestionDlg::kIdNew)->IsEnabled());
        EXPECT_EQ(modelKeys(w), (std::vector<std::string>{"$SCORE_ALWAYS"}));

        Click(w.Control(CQuestionDlg::kIdModeRemarks));
        EXPECT_EQ(Keys(w.RemarkList()), (std::vector<std::string>{"Some Answer1"}));
        EXPECT_TRUE(w.RemarkList()->IsEnabled());
        EXPECT_TRUE(w.EditorControl()->IsEnabled());
        TypeIntoEditor(w, "Well done");
        EXPECT_EQ(RemarkText(w, 0), "Well done");
        // "Wrong" with the editor full keeps the text under "Wrong".
        Choose(static_cast<wxChoice*>(w.Control(CQuestionDlg::kIdAnswerChoice)), 1);
        EXPECT_EQ(Keys(w.RemarkList()), (std::vector<std::string>{"Wrong"}));
        EXPECT_EQ(RemarkText(w, 0), "Well done");
        Click(w.Control(CQuestionDlg::kIdNew));
        EXPECT_EQ(Keys(w.RemarkList()).size(), 2u);
        Shoot(&w, "dialog-378.png");
        // "Show score" leaves the one code; remarks again start afresh.
        Click(w.Control(CQuestionDlg::kIdModeScore));
        EXPECT_EQ(modelKeys(w), (std::vector<std::string>{"$SCORE_ALWAYS"}));
        EXPECT_TRUE(Keys(w.RemarkList()).empty());
        Click(w.Control(CQuestionDlg::kIdModeRemarks));
        EXPECT_EQ(Keys(w.RemarkList()), (std::vector<std::string>{"Some Answer1"}));
        TypeIntoEditor(w, "Well done");
        Choose(static_cast<wxChoice*>(w.Control(CQuestionDlg::kIdAnswerChoice)), 1);
        static_cast<wxTextCtrl*>(w.Control(CQuestionDlg::kIdQuestionNumber))->SetValue("1");
        EXPECT_TRUE(w.PressOk());
    });
    ASSERT_TRUE(met);
    EXPECT_EQ(score->GetFeedbackMode(), kFeedbackRemarks);
    EXPECT_EQ(score->answer.number, 1);
    box->SetText("7");
    EXPECT_EQ(Shown(score), "Well done");
}

// The window's refusals and warnings, each on a fresh dialog.
TEST_F(QuestionDialogsGuiTest, OkRefusesOrWarnsAsTheModeAsks) {
    struct Case {
        const char* what;
        int mode;
        const char* number;
        std::vector<std::string> keys;
        bool closes;
        int message;  // 0: none
    } cases[] = {
        {"question box numbered 0", CQuestionDlg::kModeUserEnters, "0", {}, false, 0},
        {"question box numbered 3", CQuestionDlg::kModeUserEnters, "3", {}, true, 0},
        {"plain text numbered 0", CQuestionDlg::kModeNormal, "0", {}, true, 0},
        {"remarks, only Correct", CQuestionDlg::kModeRemarks, "1", {"Correct"}, true, kIdsWrongRemarkAdvised},
        {"remarks, none", CQuestionDlg::kModeRemarks, "1", {}, false, kIdsNoRemarks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQuestionDlg values;
        values.mode = c.mode;
        for (const std::string& key : c.keys) values.remarks[key] = std::make_unique<CRTFData>();
        CQuestionDlgWindow w(&Main(), values, nullptr);
        w.Show();
        Pump(50);
        static_cast<wxTextCtrl*>(w.Control(CQuestionDlg::kIdQuestionNumber))->SetValue(c.number);
        scripted->messages.clear();
        EXPECT_EQ(w.PressOk(), c.closes);
        EXPECT_EQ(w.IsShown(), !c.closes);
        if (c.message) {
            ASSERT_EQ(scripted->messages.size(), 1u);
            EXPECT_EQ(scripted->messages[0], LoadStringResource(c.message));
        }
        if (!c.closes && !c.message) {
            EXPECT_EQ(scripted->messages.size(), 1u);  // the range message
        }
        if (c.closes) {
            EXPECT_EQ(values.questionNumber, std::atoi(c.number));
        }
    }
    // A special code must stand alone: "New" adds nothing and OK refuses.
    CQuestionDlg values;
    values.mode = CQuestionDlg::kModeRemarks;
    values.questionNumber = 1;
    for (const char* key : {"$USER_ALWAYS", "Wrong"}) values.remarks[key] = std::make_unique<CRTFData>();
    CQuestionDlgWindow w(&Main(), values, nullptr);
    w.Show();
    Pump(50);
    scripted->messages.clear();
    Click(w.Control(CQuestionDlg::kIdNew));
    EXPECT_EQ(Keys(w.RemarkList()).size(), 2u);
    EXPECT_FALSE(w.PressOk());
    EXPECT_EQ(scripted->messages,
              (std::vector<std::string>(2, LoadStringResource(kIdsSpecialCodeAlone))));
}

TEST_F(QuestionDialogsGuiTest, FontAppliesTheChosenBoldToTheEditorsSelection) {
    GetQuestionDialogHooks().chooseFont = [](CharFormat& format) {
        format.effects |= kCharEffectBold;
        format.mask |= kCharMaskBold;
        return true;
    };
    const bool met = WhileOpen<CQuestionDlgWindow>([&] { PressQuestionButton(feedback); }, [&](CQuestionDlgWindow& d) {
        wxTextCtrl* editor = d.EditorControl();
        ASSERT_NE(editor, nullptr);
        SelectRow(d, 0);  // "Correct"
        ASSERT_EQ(editor->GetValue().utf8_string(), "Right: 6 times 7 is 42.");
        editor->SetSelection(0, 5);  // "Right"
        Click(d.Control(CQuestionDlg::kIdFont));
        wxTextAttr first, later;
        editor->GetStyle(1, first);
        editor->GetStyle(10, later);
        EXPECT_EQ(first.GetFontWeight(), wxFONTWEIGHT_BOLD);
        EXPECT_NE(later.GetFontWeight(), wxFONTWEIGHT_BOLD);
        // The remark keeps what the editor shows.
        const RichTextDocument stored = ReadRtf(d.Model().remarks["Correct"]->GetBlock());
        ASSERT_FALSE(stored.paragraphs.empty());
        ASSERT_FALSE(stored.paragraphs[0].runs.empty());
        EXPECT_TRUE(stored.paragraphs[0].runs[0].style.bold);
        EXPECT_EQ(stored.paragraphs[0].runs[0].text, "Right");
    });
    EXPECT_TRUE(met);
}

TEST_F(QuestionDialogsGuiTest, PictureQuestionNumberFollowsTheAnswerCheck) {
    struct Case {
        bool answer;
        const char* number;
        bool closes;
    } cases[] = {{false, "0", true}, {true, "0", false}, {true, "2", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer ? "answer " : "no answer ") + c.number);
        CPictureQuestionDlg model;
        model.pictureAnswer = !c.answer;
        CPictureQuestionDlgWindow w(&Main(), model);
        w.Show();
        Pump(50);
        Click(w.Control(CPictureQuestionDlg::kIdPictureAnswer), wxEVT_CHECKBOX);
        for (int id : {CPictureQuestionDlg::kIdQuestionNumber, CPictureQuestionDlg::kIdAnswerText,
                       CPictureQuestionDlg::kIdCorrect})
            EXPECT_EQ(w.Control(id)->IsEnabled(), c.answer) << id;
        static_cast<wxTextCtrl*>(w.Control(CPictureQuestionDlg::kIdQuestionNumber))->SetValue(c.number);
        EXPECT_EQ(w.PressOk(), c.closes);
        EXPECT_EQ(w.IsShown(), !c.closes);
        if (c.closes) {
            EXPECT_EQ(model.questionNumber, std::atoi(c.number));
        }
    }
    // From the picture's "Q&A...", as the user opens it.
    CPicture* picture = FirstOf<CPicture>(design);
    ASSERT_NE(picture, nullptr);
    const bool met = WhileOpen<CPictureQuestionDlgWindow>(
        [&] {
            ShowPage(picture);
            Click(BarControl(kIdPictureQuestion));
        },
        [&](CPictureQuestionDlgWindow& w) {
            EXPECT_EQ(w.GetTitle().utf8_string(), "Picture Questions and Answers");
            EXPECT_EQ(Text(w.Control(CPictureQuestionDlg::kIdQuestionNumber)), "2");
            Shoot(&w, "dialog-384.png");
        });
    EXPECT_TRUE(met);
}

TEST_F(QuestionDialogsGuiTest, PictureOptionsBrowseGivesARelativePathAndScrollIsChecked) {
    CPicture* picture = FirstOf<CPicture>(design);
    ASSERT_NE(picture, nullptr);
    const fs::path folder = fs::path(Example("questions.wzn")).parent_path();
    scripted->fileChoices = {(folder / "voltage-divider.wzn").string()};
    const bool met = WhileOpen<CPictureOptionsDlgWindow>(
        [&] {
            ShowPage(picture);
            Click(BarControl(kIdPictureClicking));
        },
        [&](CPictureOptionsDlgWindow& w) {
            EXPECT_EQ(w.GetTitle().utf8_string(), "Picture Options");
            EXPECT_FALSE(w.Control(CPictureOptionsDlg::kIdBrowse)->IsEnabled());
            Click(w.Control(CPictureOptionsDlg::kIdOpensOther), wxEVT_CHECKBOX);
            ASSERT_TRUE(w.Control(CPictureOptionsDlg::kIdBrowse)->IsEnabled());
            Click(w.Control(CPictureOptionsDlg::kIdBrowse));
            EXPECT_EQ(Text(w.Control(CPictureOptionsDlg::kIdOtherFile)), ".\\voltage-divider.wzn");
            static_cast<wxTextCtrl*>(w.Control(CPictureOptionsDlg::kIdScrollX))->SetValue("70000");
            scripted->messages.clear();
            EXPECT_FALSE(w.PressOk());
            EXPECT_TRUE(w.IsModal());
            EXPECT_EQ(scripted->messages.size(), 1u);
            // Pausing turns reload off and the file options with it.
            Click(w.Control(CPictureOptionsDlg::kIdPause), wxEVT_CHECKBOX);
            EXPECT_FALSE(w.Control(CPictureOptionsDlg::kIdBrowse)->IsEnabled());
            EXPECT_FALSE(w.Control(CPictureOptionsDlg::kIdReload)->IsEnabled());
            Click(w.Control(CPictureOptionsDlg::kIdPause), wxEVT_CHECKBOX);
            Shoot(&w, "dialog-375.png");
            static_cast<wxTextCtrl*>(w.Control(CPictureOptionsDlg::kIdScrollX))->SetValue("640");
            EXPECT_TRUE(w.PressOk());
        });
    ASSERT_TRUE(met);
    EXPECT_TRUE(picture->options.opensOther);
    EXPECT_EQ(picture->options.otherFile, ".\\voltage-divider.wzn");
    EXPECT_EQ(picture->options.scrollX, 640);
}

TEST_F(QuestionDialogsGuiTest, ResultsShowTheCountsOfTheQuestionSet) {
    struct Case {
        const char* typed;
        std::vector<std::string> counts;  // total, in memory, answered, correct, files
    } cases[] = {
        // The correct picture of question 2 counts as answered from the start.
        {"", {"2", "2", "1", "0", "1"}},
        {"42", {"2", "2", "2", "1", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        box->SetText(c.typed);
        std::vector<std::string> shown;
        const bool met = WhileOpen<CQuestionResultsDlgWindow>(
            [&] { Main().RouteCommand(kCmdQuestionResults); },
            [&](CQuestionResultsDlgWindow& w) {
                EXPECT_EQ(w.GetTitle().utf8_string(), "Question Results");
                for (int i = 0; i < 5; ++i) shown.push_back(Text(w.Control(CQuestionResultsDlgWindow::kFirstCountBox + i)));
                if (*c.typed) Shoot(&w, "dialog-377.png");
                w.PressOk();
            });
        ASSERT_TRUE(met);
        EXPECT_EQ(shown, c.counts);
    }
}

// "Font Rescale Factor" (command 38002) sets the factor command 38001
// scales the labels' font sizes by: a factor out of range is refused with
// the dialog kept open, and Cancel keeps the factor the labels are scaled by.
TEST_F(QuestionDialogsGuiTest, RescaleFactorIsTypedCheckedAndScalesTheLabelsSizes) {
    GetTextContext().rescaleFactor = 1.28;
    feedback->rtf.SetBlock("{\\rtf1\\ansi\\fs20 Type your answer\\par}", kRtfFormatRtf);
    const auto factorBox = [](CFontRescaleDlgWindow& w) {
        return static_cast<wxTextCtrl*>(w.Control(CFontRescaleDlgWindow::kIdFactor));
    };
    bool met = WhileOpen<CFontRescaleDlgWindow>([&] { Main().RouteCommand(kCmdFontRescaleFactor); },
                                               [&](CFontRescaleDlgWindow& w) {
        EXPECT_EQ(w.GetTitle().utf8_string(), "Font Rescale Factor");
        ASSERT_NE(factorBox(w), nullptr);
        EXPECT_EQ(factorBox(w)->GetValue().utf8_string(), "1.28");
        // Zero or below would leave the labels without a size; the bounds
        // themselves are taken (checked below on a fresh dialog).
        for (const char* typed : {"0", "-2", "0.009", "100.5", "1e3", "abc", ""}) {
            SCOPED_TRACE(typed);
            factorBox(w)->SetValue(typed);
            scripted->messages.clear();
            EXPECT_FALSE(w.PressOk());
            EXPECT_TRUE(w.IsModal());
            EXPECT_EQ(scripted->messages.size(), 1u);
            EXPECT_EQ(GetTextContext().rescaleFactor, 1.28);
        }
        factorBox(w)->SetValue("2");
        Shoot(&w, "dialog-467.png");
        EXPECT_TRUE(w.PressOk());
    });
    ASSERT_TRUE(met);
    EXPECT_EQ(GetTextContext().rescaleFactor, 2.0);
    // The dialog only sets the factor; the labels change on command 38001.
    EXPECT_EQ(feedback->rtf.GetBlock(), "{\\rtf1\\ansi\\fs20 Type your answer\\par}");
    Main().RouteCommand(kCmdScaleLabelFonts);
    EXPECT_EQ(feedback->rtf.GetBlock(), "{\\rtf1\\ansi\\fs40 Type your answer\\par}");

    // Cancel after typing keeps the factor.
    met = WhileOpen<CFontRescaleDlgWindow>([&] { Main().RouteCommand(kCmdFontRescaleFactor); },
                                          [&](CFontRescaleDlgWindow& w) {
        EXPECT_EQ(factorBox(w)->GetValue().utf8_string(), "2");
        factorBox(w)->SetValue("3");
        w.EndModal(wxID_CANCEL);
    });
    ASSERT_TRUE(met);
    EXPECT_EQ(GetTextContext().rescaleFactor, 2.0);
    EXPECT_EQ(feedback->rtf.GetBlock(), "{\\rtf1\\ansi\\fs40 Type your answer\\par}");

    // The bounds are accepted.
    for (const char* typed : {"0.01", "100"}) {
        SCOPED_TRACE(typed);
        met = WhileOpen<CFontRescaleDlgWindow>([&] { Main().RouteCommand(kCmdFontRescaleFactor); },
                                              [&](CFontRescaleDlgWindow& w) {
            factorBox(w)->SetValue(typed);
            EXPECT_TRUE(w.PressOk());
        });
        ASSERT_TRUE(met);
        EXPECT_EQ(GetTextContext().rescaleFactor, std::atof(typed));
    }
    ResetTextContext();
}

TEST_F(QuestionDialogsGuiTest, TextPagesShowTheirButtonsAndTheColourButtonRecoloursTheBox) {
    ShowPage(feedback);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->TemplateId(), 513);
    auto* size = dynamic_cast<wxComboBox*>(BarControl(kIdLabelSize));
    auto* face = dynamic_cast<wxComboBox*>(BarControl(kIdLabelFace));
    ASSERT_TRUE(size && face);
    EXPECT_EQ(size->GetCount(), std::size(kLabelFontSizes));
    EXPECT_EQ(size->GetValue().utf8_string(), std::to_string(feedback->charFormat.height / 20));
    EXPECT_GT(face->GetCount(), 0u);
    EXPECT_EQ(face->FindString("@"), wxNOT_FOUND);
    // A size chosen from the list is the format's.
    size->SetStringSelection("24");
    Click(size, wxEVT_COMBOBOX);
    Pump(100);
    EXPECT_EQ(feedback->charFormat.height, 480);
    for (int id : {kIdLabelBold, kIdLabelItalic, kIdLabelUnderline, kIdLabelStrike, kIdBringToFront, kIdSendToBack})
        EXPECT_NE(dynamic_cast<CPanelButton*>(BarControl(id)), nullptr) << id;
    auto* colour = dynamic_cast<CVexoColorButton*>(BarControl(kIdLabelTextColour));
    ASSERT_NE(colour, nullptr);
    colour->OnPopupMessage(ColourMessage::Accepted, RGB(255, 0, 0));
    Pump(100);
    EXPECT_EQ(feedback->charFormat.colour & 0xFFFFFF, static_cast<uint32_t>(RGB(255, 0, 0)));
    Shoot(Bar(), "page-513.png");

    CPicture* picture = FirstOf<CPicture>(design);
    ShowPage(picture);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->TemplateId(), 540);
    for (int id : {kIdBringToFront, kIdSendToBack})
        EXPECT_NE(dynamic_cast<CPanelButton*>(BarControl(id)), nullptr) << id;
    Shoot(Bar(), "page-540.png");

    auto* group = new CGroupBox;
    group->SetCircuit(design);
    group->CreateDefaultChildren();
    design->AddChild(group);
    ShowPage(group);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->TemplateId(), 544);
    for (int id : {kIdBringToFront, kIdSendToBack})
        EXPECT_NE(dynamic_cast<CPanelButton*>(BarControl(id)), nullptr) << id;
    Shoot(Bar(), "page-544.png");
}

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "test_gui_questions"); }
