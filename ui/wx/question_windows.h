// The windows of the question dialogs (models in text/question_dialogs.h):
// each loads its template (resources/ui/dialog_NNN.xrc) onto a property
// panel, shows its model's values through the panel's exchange, sends the
// user's clicks, choices, row selections and edits to the model's handlers
// and applies the model's enabling after every event. OK closes only when
// the model's check answers true.
//
//   CQuestionDlgWindow         378 "Text Box Options "
//   CPictureQuestionDlgWindow  384 "Picture Questions and Answers"
//   CPictureOptionsDlgWindow   375 "Picture Options"
//   CQuestionResultsDlgWindow  377 "Question Results"
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/wx/property_panel.h"

class CPictureOptionsDlg;
class CPictureQuestionDlg;
class CQuestionDlg;
class RichTextEditorWindow;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;
struct CQuestionResultsDlg;

// A modal dialog over a template: the template's controls sit on a
// property panel (Page()) that exchanges them with the model.
class CTemplateDialog : public wxDialog {
public:
    CTemplateDialog(wxWindow* parent, int templateId, const std::string& title);
    ~CTemplateDialog() override;

    int TemplateId() const { return templateId_; }
    CPropertyPanel& Page();
    // The control with the id, or null.
    wxWindow* Control(int id) const;
    // Runs the exchange with the direction on the page.
    void Exchange(bool save, const std::function<void(PropertyExchange&)>& exchange);
    // Help's action (the dialog's help page); none by default.
    void SetHelp(std::function<void(int templateId)> help) { help_ = std::move(help); }

    // Shows the dialog modally; true when it closed with OK.
    bool Run();
    // The OK button's work: true closes the dialog with OK.
    virtual bool OnOkPressed() { return true; }
    // Presses OK as the button does (closes the dialog when the check
    // answers true, a modal one with OK).
    bool PressOk();

private:
    class DialogPage;
    int templateId_;
    DialogPage* page_ = nullptr;
    std::function<void(int)> help_;
};

// The remark editor of dialog 378: a rich text editor made on the dialog in
// the placeholder's place, and the toolkit's control it lays there.
struct RemarkEditor {
    std::unique_ptr<RichTextEditorWindow> editor;
    wxTextCtrl* control = nullptr;
};
using RemarkEditorFactory =
    std::function<RemarkEditor(wxWindow* parent, int id, const wxRect& rect, std::function<void()> onChange)>;

// 378: edits a copy of `values` and gives the results back on OK.
class CQuestionDlgWindow : public CTemplateDialog {
public:
    CQuestionDlgWindow(wxWindow* parent, CQuestionDlg& values, const RemarkEditorFactory& makeEditor);
    ~CQuestionDlgWindow() override;

    // The model the window drives (its remark editor is the window's).
    CQuestionDlg& Model() { return *model_; }
    wxListCtrl* RemarkList() const { return list_; }
    wxTextCtrl* EditorControl() const { return editorControl_; }
    // The list, the choice, 219 and the enabling from the model.
    void ShowModel();
    bool OnOkPressed() override;

private:
    void OnRowSelected(wxListEvent& event);
    // Runs a handler of the model, then shows the model.
    void Do(const std::function<void()>& handler);

    CQuestionDlg& values_;
    std::unique_ptr<CQuestionDlg> model_;
    wxListCtrl* list_ = nullptr;
    wxTextCtrl* editorControl_ = nullptr;
    bool showing_ = false;
};

// 384: the picture's answer, its flags and its question number.
class CPictureQuestionDlgWindow : public CTemplateDialog {
public:
    CPictureQuestionDlgWindow(wxWindow* parent, CPictureQuestionDlg& model);
    bool OnOkPressed() override;

private:
    CPictureQuestionDlg& model_;
};

// 375: the picture's click options.
class CPictureOptionsDlgWindow : public CTemplateDialog {
public:
    CPictureOptionsDlgWindow(wxWindow* parent, CPictureOptionsDlg& model);
    bool OnOkPressed() override;

private:
    // The check boxes to the model, its rules, and back.
    void UpdateControls();
    CPictureOptionsDlg& model_;
};

// 377: the counts, read only.
class CQuestionResultsDlgWindow : public CTemplateDialog {
public:
    static constexpr int kFirstCountBox = 1000;  // five boxes in the order of the counts
    CQuestionResultsDlgWindow(wxWindow* parent, const CQuestionResultsDlg& counts);
};
