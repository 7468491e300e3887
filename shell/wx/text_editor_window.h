// The in-place text editor of the desktop: a rich text control laid over
// the design view where a text part is edited. It is the editor window the
// text editor host drives and, while it has the keyboard focus, the field
// the edit commands go to first. Each change is reported to the view
// (command 36089), which asks the text's owner whether it accepts it.
// The same editor also grows on any other window (a dialog's remark
// editor), where each change goes to a callback instead.
#pragma once

#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>

#include "shell/focused_text_field.h"
#include "text/rtf/text_editor_host.h"

class CViewCanvas;

class CWxTextEditorWindow : public RichTextEditorWindow, public FocusedTextField {
public:
    CWxTextEditorWindow(CViewCanvas* canvas, const EditorPlacement& placement);
    // An editor on `parent` at `rect` (multi-line, word wrap) with window
    // id `id`; each change the user makes runs `onChange` while change
    // notification is on.
    CWxTextEditorWindow(wxWindow* parent, wxWindowID id, const wxRect& rect, std::function<void()> onChange);
    ~CWxTextEditorWindow() override;
    CWxTextEditorWindow(const CWxTextEditorWindow&) = delete;
    CWxTextEditorWindow& operator=(const CWxTextEditorWindow&) = delete;

    // The toolkit's control; null once it was destroyed with the view it
    // lay on (the design window closed before the editor).
    wxTextCtrl* Control() const { return control_.get(); }

    // --- RichTextEditorWindow ---
    bool IsVisible() const override;
    void Show() override;
    void Hide() override;
    void Invalidate() override;
    void SetBackgroundColour(uint32_t colour) override;
    void SetDefaultFormat(const RichTextDefaults& format) override;
    void SetSelectionFormat(const RichTextDefaults& format) override;
    void SetTextLimit(int characters) override;
    void SetChangeNotification(bool on) override { notify_ = on; }
    void LoadRtf(std::string_view rtf) override;
    void LoadPlainText(std::string_view utf8) override;
    std::string SaveRtf() const override;
    std::string GetPlainText() const override;
    void SetTextColourAll(uint32_t colour) override;
    void ToggleSelectionEffect(uint32_t effect) override;
    bool SelectionHasEffect(uint32_t effect) const override;
    // Also once the focus has settled (the toolkit may place the caret
    // when the control takes the focus).
    void SelectWholeText() override;

    // --- FocusedTextField ---
    bool CanUndo() const override;
    void Undo() override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    void SelectAll() override;
    bool HasSelection() const override;
    bool IsReadOnly() const override;

    // The colour the whole text shows (the first character's), 0x00BBGGRR.
    uint32_t TextColour() const;

private:
    void OnText(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void ReplaceContent(const RichTextDocument& doc);
    void Build(wxWindow* parent, wxWindowID id, const wxRect& rect, bool multiLine);

    CViewCanvas* canvas_ = nullptr;  // null for an editor on another window
    std::function<void()> onChange_;
    wxWeakRef<wxTextCtrl> control_;
    bool multiLine_;
    bool notify_ = false;
    bool loading_ = false;
    int limit_ = 0;
    RichTextDefaults defaults_;
};

// Makes editor windows over the active design view.
class CWxTextEditorFactory : public RichTextEditorFactory {
public:
    std::unique_ptr<RichTextEditorWindow> Create(const EditorPlacement& placement) override;
};

// Installs the factory and the text parts' view lookup (null: removes them).
void InstallTextEditor(CWxTextEditorFactory* factory);
