/*
 * Puts the question dialogs on screen: a base dialog loads a template's controls onto a panel, and
 * the derived windows tie those controls to a model. Values cross between controls and model
 * through a callback lent to the panel for one UpdateData: false fills the controls, true reads
 * them back. In the 378 window most user events go through Do, which runs a model handler and then
 * redraws everything from the model, with showing_ holding back events that the redraw itself
 * raises. The OK button asks OnOkPressed first, and a false answer keeps the dialog open.
 */
#include "ui/wx/question_windows.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>

#include "platform/string_table.h"
#include "text/question_dialogs.h"
#include "text/rtf/text_editor_host.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/wx_strings.h"
#include "ui/wx/xrc_templates.h"

// --- The template dialog ---

// The panel the template's controls sit on; its exchange is the one the
// dialog hands it for the length of one UpdateData.
class CTemplateDialog::DialogPage : public CPropertyPanel {
public:
    using CPropertyPanel::CPropertyPanel;
    std::function<void(PropertyExchange&)> exchange;

protected:
    void DoDataExchange(PropertyExchange& dx) override {
        // The callback is empty outside CTemplateDialog::Exchange, and calling an empty
        // std::function would throw.
        if (exchange) exchange(dx);
    }
};

CTemplateDialog::CTemplateDialog(wxWindow* parent, int templateId, const std::string& title)
    : wxDialog(parent, wxID_ANY, FromUtf8(title), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      templateId_(templateId) {
    page_ = new DialogPage(this);
    // This size stands unless the loader writes another through the pointer.
    wxSize size(200, 100);
    ui::LoadPageControlsInto(page_, templateId, &size);
    SetFont(page_->GetFont());
    page_->SetSize(size);
    SetClientSize(size);
    // The event is not skipped, so wxDialog's own OK handling does not run and cannot close the
    // dialog past a refusing OnOkPressed.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); }, wxID_OK);
    // help_ is read at the press, so SetHelp may come after construction.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (help_) help_(templateId_);
        }, wxID_HELP);
    CentreOnParent();
}

CTemplateDialog::~CTemplateDialog() = default;

CPropertyPanel& CTemplateDialog::Page() { return *page_; }

wxWindow* CTemplateDialog::Control(int id) const { return page_ ? page_->FindControl(id) : nullptr; }

// The callback is dropped again after the call, so it may capture the caller's locals by
// reference. UpdateData's result is not passed on; callers carry their own answer out through such
// a capture.
void CTemplateDialog::Exchange(bool save, const std::function<void(PropertyExchange&)>& exchange) {
    page_->exchange = exchange;
    page_->UpdateData(save);
    page_->exchange = nullptr;
}

bool CTemplateDialog::Run() { return ShowModal() == wxID_OK; }

// EndModal is valid only while a modal loop runs. A modeless dialog is hidden instead, not
// destroyed, and its return code still tells that OK was pressed.
bool CTemplateDialog::PressOk() {
    if (!OnOkPressed()) return false;
    if (IsModal()) {
        EndModal(wxID_OK);
    } else {
        SetReturnCode(wxID_OK);
        Hide();
    }
    return true;
}

// --- 378 "Text Box Options " ---

namespace {

// The position in this array is the number given to OnModeClicked: kIdModeNormal sends 0,
// kIdModeRemarks sends 5. Reordering it changes what the buttons mean to the model.
constexpr int kModeButtons[] = {CQuestionDlg::kIdModeNormal,    CQuestionDlg::kIdModeScore,
                                CQuestionDlg::kIdModeUserEnters, CQuestionDlg::kIdModeShowUser,
                                CQuestionDlg::kIdModeShowCorrect, CQuestionDlg::kIdModeRemarks};

// The controls whose enabling follows the model.
constexpr int kFollowingControls[] = {
    CQuestionDlg::kIdRemarkList, CQuestionDlg::kIdQuestionNumber, CQuestionDlg::kIdCorrectText,
    CQuestionDlg::kIdAnswerChoice, CQuestionDlg::kIdOtherAnswer,  CQuestionDlg::kIdRemarkEditor,
    CQuestionDlg::kIdFont,         CQuestionDlg::kIdClearFont,    CQuestionDlg::kIdNew,
    CQuestionDlg::kIdRemove};

// The remark as one line of the list.
wxString OneLine(const std::string& text) {
    // Each break character becomes one space, so "a\r\nb" shows with two spaces between the
    // letters. Only the copy changes; the stored remark keeps its breaks.
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    return FromUtf8(line);
}

// Used in both directions: into the working copy at construction and back to the caller on OK. A
// field the dialog edits but that is not listed here would be lost on OK.
void CopyQuestionValues(const CQuestionDlg& from, CQuestionDlg& to) {
    CopyFeedbackMap(from.remarks, to.remarks);
    to.defaultFormat = from.defaultFormat;
    to.questionNumber = from.questionNumber;
    to.correctText = from.correctText;
    to.border = from.border;
    to.mode = from.mode;
    to.answerKind = from.answerKind;
}

}  // namespace

CQuestionDlgWindow::CQuestionDlgWindow(wxWindow* parent, CQuestionDlg& values, const RemarkEditorFactory& makeEditor)
    : CTemplateDialog(parent, 378, "Text Box Options "), values_(values) {
    RemarkEditor made;
    if (wxWindow* placeholder = Control(CQuestionDlg::kIdRemarkEditor)) {
        // Position and tab neighbour must be read before Destroy, since the editor's control takes
        // over both.
        const wxRect rect = placeholder->GetRect();
        wxWindow* before = placeholder->GetPrevSibling();
        placeholder->Destroy();
        // A change reported while the factory is still running is dropped, because Do returns as
        // long as model_ is null. Without a factory the model gets a null editor and
        // editorControl_ stays null.
        if (makeEditor)
            made = makeEditor(&Page(), CQuestionDlg::kIdRemarkEditor, rect,
                              [this] { Do([this] { model_->OnEditorChanged(); }); });
        if (made.control && before) made.control->MoveAfterInTabOrder(before);
    }
    editorControl_ = made.control;
    model_ = std::make_unique<CQuestionDlg>(std::move(made.editor));
    CopyQuestionValues(values_, *model_);

    list_ = dynamic_cast<wxListCtrl*>(Control(CQuestionDlg::kIdRemarkList));
    if (list_) {
        list_->InsertColumn(0, FromUtf8(LoadStringResource(kIdsPossibleAnswer)), wxLIST_FORMAT_LEFT, 160);
        // The remark column takes the list's width less 106, but at least 20: a list 300 wide
        // gives 194, one 110 wide gives 20.
        list_->InsertColumn(1, FromUtf8(LoadStringResource(kIdsRemark)), wxLIST_FORMAT_LEFT,
                            std::max(20, list_->GetSize().x - 106));
        list_->Bind(wxEVT_LIST_ITEM_SELECTED, &CQuestionDlgWindow::OnRowSelected, this);
    }
    for (int i = 0; i < 6; ++i)
        if (wxWindow* b = Control(kModeButtons[i]))
            b->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { Do([this, i] { model_->OnModeClicked(i); }); });
    // Binds a button to a member function of the model; a control absent from the template is
    // passed over.
    const auto onClick = [this](int id, void (CQuestionDlg::*handler)()) {
        if (wxWindow* b = Control(id))
            b->Bind(wxEVT_BUTTON, [this, handler](wxCommandEvent&) { Do([this, handler] { (model_.get()->*handler)(); }); });
    };
    onClick(CQuestionDlg::kIdNew, &CQuestionDlg::OnNew);
    onClick(CQuestionDlg::kIdRemove, &CQuestionDlg::OnRemove);
    onClick(CQuestionDlg::kIdFont, &CQuestionDlg::OnFont);
    onClick(CQuestionDlg::kIdClearFont, &CQuestionDlg::OnClearFont);
    // This is a second handler on the same button. wxWidgets calls the handler bound last first,
    // so Skip is what lets OnClearFont run at all, and CallAfter puts the focus change behind it.
    if (wxWindow* b = Control(CQuestionDlg::kIdClearFont))
        b->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
            // The editor takes the focus after the clearing.
            e.Skip();
            if (editorControl_) editorControl_->CallAfter([this] { editorControl_->SetFocus(); });
        });
    if (auto* choice = dynamic_cast<wxChoice*>(Control(CQuestionDlg::kIdAnswerChoice)))
        choice->Bind(wxEVT_CHOICE, [this, choice](wxCommandEvent&) {
            const int at = choice->GetSelection();
            Do([this, at] { model_->OnChoiceChanged(at); });
        });
    if (auto* other = dynamic_cast<wxTextCtrl*>(Control(CQuestionDlg::kIdOtherAnswer))) {
        other->Bind(wxEVT_TEXT, [this, other](wxCommandEvent&) {
            const std::string text = ToUtf8(other->GetValue());
            Do([this, text] { model_->OnOtherAnswerChanged(text); });
        });
        // The focus handlers bypass Do: they only record a flag, need no redraw, and must stay
        // right even while showing_ or an exchange would make Do return. Skip lets the native
        // control do its own focus work.
        other->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
            model_->otherAnswerHasFocus = true;
            e.Skip();
        });
        other->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            model_->otherAnswerHasFocus = false;
            e.Skip();
        });
    }
    if (editorControl_) {
        editorControl_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
            model_->editorHasFocus = true;
            e.Skip();
        });
        editorControl_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            model_->editorHasFocus = false;
            e.Skip();
        });
    }

    // Filling the controls can raise change events; with showing_ set they do not reach the model
    // while it is still initialising.
    showing_ = true;
    Exchange(false, [this](PropertyExchange& dx) { model_->OnInitDialog(dx); });
    showing_ = false;
    ShowModel();
}

CQuestionDlgWindow::~CQuestionDlgWindow() {
    // The model's editor lays on the page; it goes before the page.
    model_.reset();
}

// The gate for user events. While the window redraws, while the page exchanges, or before the
// model exists, both the handler and the redraw are skipped; otherwise a redraw could trigger
// handlers that redraw again.
void CQuestionDlgWindow::Do(const std::function<void()>& handler) {
    if (showing_ || Page().IsExchanging() || !model_) return;
    handler();
    ShowModel();
}

void CQuestionDlgWindow::OnRowSelected(wxListEvent& event) {
    // The row number is copied out because ShowModel deletes and refills the list before Do
    // returns.
    const int row = static_cast<int>(event.GetIndex());
    Do([this, row] { model_->OnRowSelected(row); });
}

void CQuestionDlgWindow::ShowModel() {
    if (!model_) return;
    // Selecting a row below raises the same event as a user's click; the flag makes Do ignore it.
    showing_ = true;
    const CQuestionDlg& m = *model_;
    if (list_) {
        list_->Freeze();
        list_->DeleteAllItems();
        long i = 0;
        for (const CQuestionDlg::Row& row : m.Rows()) {
            list_->InsertItem(i, FromUtf8(row.key));
            list_->SetItem(i, 1, OneLine(row.remark));
            ++i;
        }
        // List rows stand in the order of Rows(), so selectedRow indexes both. With three rows 0
        // to 2 are valid; -1 or 3 leaves nothing selected.
        if (m.selectedRow >= 0 && m.selectedRow < list_->GetItemCount()) {
            list_->SetItemState(m.selectedRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            list_->EnsureVisible(m.selectedRow);
        }
        list_->Thaw();
    }
    if (auto* choice = dynamic_cast<wxChoice*>(Control(CQuestionDlg::kIdAnswerChoice)))
        choice->SetSelection(m.answerKind >= 0 && m.answerKind < static_cast<int>(choice->GetCount()) ? m.answerKind
                                                                                                  : wxNOT_FOUND);
    // Text that already matches is left alone, so the caret does not jump while the user types.
    // ChangeValue, unlike SetValue, sends no text event.
    if (auto* other = dynamic_cast<wxTextCtrl*>(Control(CQuestionDlg::kIdOtherAnswer)))
        if (ToUtf8(other->GetValue()) != m.otherAnswer) other->ChangeValue(FromUtf8(m.otherAnswer));
    for (int id : kFollowingControls) {
        // The editor's control is taken from the member, so its enabling does not depend on
        // finding the factory's control by id.
        wxWindow* w = id == CQuestionDlg::kIdRemarkEditor ? editorControl_ : Control(id);
        if (w) w->Enable(m.IsEnabled(id));
    }
    showing_ = false;
}

// The model is shown again even after a refusal, so whatever OnOK changed becomes visible. The
// caller's values are written only on success; a refused or cancelled dialog leaves them
// untouched.
bool CQuestionDlgWindow::OnOkPressed() {
    bool ok = false;
    Exchange(true, [this, &ok](PropertyExchange& dx) { ok = model_->OnOK(dx); });
    ShowModel();
    if (ok) CopyQuestionValues(*model_, values_);
    return ok;
}

// --- 384 "Picture Questions and Answers" ---

CPictureQuestionDlgWindow::CPictureQuestionDlgWindow(wxWindow* parent, CPictureQuestionDlg& model)
    : CTemplateDialog(parent, 384, "Picture Questions and Answers"), model_(model) {
    // This window works on the caller's model itself, not on a copy, so OK has nothing to copy
    // back. The same DoDataExchange serves both directions.
    Exchange(false, [this](PropertyExchange& dx) { model_.DoDataExchange(dx); });
    if (wxWindow* check = Control(CPictureQuestionDlg::kIdPictureAnswer))
        check->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { model_.OnPictureAnswerClicked(e.IsChecked(), Page()); });
}

bool CPictureQuestionDlgWindow::OnOkPressed() {
    // Starts as a refusal, so the dialog closes only if the exchange ran and answered true.
    bool ok = false;
    Exchange(true, [this, &ok](PropertyExchange& dx) { ok = model_.DoDataExchange(dx); });
    return ok;
}

// --- 375 "Picture Options" ---

CPictureOptionsDlgWindow::CPictureOptionsDlgWindow(wxWindow* parent, CPictureOptionsDlg& model)
    : CTemplateDialog(parent, 375, "Picture Options"), model_(model) {
    Exchange(false, [this](PropertyExchange& dx) { model_.DoDataExchange(dx); });
    for (int id : {CPictureOptionsDlg::kIdReload, CPictureOptionsDlg::kIdOpensOther, CPictureOptionsDlg::kIdCloseAll,
                   CPictureOptionsDlg::kIdPause})
        if (wxWindow* check = Control(id)) check->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateControls(); });
    if (wxWindow* browse = Control(CPictureOptionsDlg::kIdBrowse))
        browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            // The typed text goes to the model first, so that OnBrowse starts from it and writing
            // otherFile back does not restore an older name.
            model_.otherFile = Page().GetControlText(CPictureOptionsDlg::kIdOtherFile);
            model_.OnBrowse();
            Page().SetControlText(CPictureOptionsDlg::kIdOtherFile, model_.otherFile);
        });
}

// All four boxes are read before the model applies its rules, so the rules see one consistent
// state; the enabling is asked for only afterwards.
void CPictureOptionsDlgWindow::UpdateControls() {
    CPropertyPanel& page = Page();
    model_.reload = page.GetCheck(CPictureOptionsDlg::kIdReload) != 0;
    model_.closeAll = page.GetCheck(CPictureOptionsDlg::kIdCloseAll) != 0;
    model_.pause = page.GetCheck(CPictureOptionsDlg::kIdPause) != 0;
    model_.opensOther = page.GetCheck(CPictureOptionsDlg::kIdOpensOther) != 0;
    model_.UpdateControls();
    // Of the four boxes only this one is written back, which shows a value the rules have changed.
    page.SetCheck(CPictureOptionsDlg::kIdReload, model_.reload ? 1 : 0);
    for (int id : {CPictureOptionsDlg::kIdReload, CPictureOptionsDlg::kIdCloseAll, CPictureOptionsDlg::kIdPause,
                   CPictureOptionsDlg::kIdOpensOther, CPictureOptionsDlg::kIdOtherFile, CPictureOptionsDlg::kIdBrowse,
                   CPictureOptionsDlg::kIdScrollX, CPictureOptionsDlg::kIdScrollY, CPictureOptionsDlg::kIdCloseThis})
        page.EnableControl(id, model_.IsEnabled(id));
}

bool CPictureOptionsDlgWindow::OnOkPressed() {
    bool ok = false;
    Exchange(true, [this, &ok](PropertyExchange& dx) { ok = model_.DoDataExchange(dx); });
    return ok;
}

// --- 377 "Question Results" ---

CQuestionResultsDlgWindow::CQuestionResultsDlgWindow(wxWindow* parent, const CQuestionResultsDlg& counts)
    : CTemplateDialog(parent, 377, "Question Results") {
    // The order must match the box ids, which run on from kFirstCountBox: total goes to 1000,
    // correct to 1003, filesOpen to 1004.
    const int shown[] = {counts.total, counts.inMemory, counts.answered, counts.correct, counts.filesOpen};
    for (int i = 0; i < 5; ++i) Page().SetControlText(kFirstCountBox + i, std::to_string(shown[i]));
}
