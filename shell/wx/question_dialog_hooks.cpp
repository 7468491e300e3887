/*
 * Connects the question side's hooks to wx dialogs. Each hook function builds its window on the
 * stack over the application's top window, runs it and returns its result; the caller's object or
 * value is passed by reference. InstallQuestionDialogs puts these functions into the shared hook
 * table or takes them out again.
 */
#include "shell/wx/question_dialog_hooks.h"

#include <wx/app.h>
#include <wx/textctrl.h>

#include <memory>

#include "shell/context_help.h"
#include "shell/wx/text_editor_window.h"
#include "text/question_dialogs.h"
#include "ui/wx/font_dialog.h"
#include "ui/wx/question_windows.h"

namespace {

wxWindow* Owner() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

// One handler serves several dialogs: the template id it receives selects the help topic.
void ShowDialogHelp(int templateId) {
    ShowContextHelp(GetHelpFilePath(), ResourceHelpId(templateId), kHelpWindowName);
}

RemarkEditor MakeRemarkEditor(wxWindow* parent, int id, const wxRect& rect, std::function<void()> onChange) {
    auto editor = std::make_unique<CWxTextEditorWindow>(parent, id, rect, std::move(onChange));
    RemarkEditor made;
    // The control pointer is read before the move, which leaves editor empty. The caller gets
    // both: the control to lay out and the editor object that drives it.
    made.control = editor->Control();
    made.editor = std::move(editor);
    return made;
}

bool RunQuestionDlg(CQuestionDlg& dlg) {
    CQuestionDlgWindow window(Owner(), dlg, MakeRemarkEditor);
    window.SetHelp(ShowDialogHelp);
    return window.Run();
}

bool RunPictureQuestionDlg(CPictureQuestionDlg& dlg) {
    CPictureQuestionDlgWindow window(Owner(), dlg);
    window.SetHelp(ShowDialogHelp);
    return window.Run();
}

bool RunPictureOptionsDlg(CPictureOptionsDlg& dlg) {
    CPictureOptionsDlgWindow window(Owner(), dlg);
    window.SetHelp(ShowDialogHelp);
    return window.Run();
}

void ShowResults(const CQuestionResultsDlg& counts) {
    CQuestionResultsDlgWindow window(Owner(), counts);
    window.Run();
}

bool ChooseFont(CharFormat& format) { return ChooseTextFont(format, Owner()); }

bool ChooseRescaleFactor(double& factor) {
    CFontRescaleDlgWindow window(Owner(), factor);
    window.SetHelp(ShowDialogHelp);
    return window.Run();
}

}  // namespace

// The hooks are set or cleared together, so callers find either the whole set or null pointers.
void InstallQuestionDialogs(bool on) {
    QuestionDialogHooks& hooks = GetQuestionDialogHooks();
    hooks.runQuestionDlg = on ? &RunQuestionDlg : nullptr;
    hooks.runPictureQuestionDlg = on ? &RunPictureQuestionDlg : nullptr;
    hooks.runPictureOptionsDlg = on ? &RunPictureOptionsDlg : nullptr;
    hooks.showResults = on ? &ShowResults : nullptr;
    hooks.chooseFont = on ? &ChooseFont : nullptr;
    hooks.chooseRescaleFactor = on ? &ChooseRescaleFactor : nullptr;
}
