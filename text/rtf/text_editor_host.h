// The in-place text editor: one editor window, opened over one text at a
// time on the design sheet. The host keeps which text is attached and runs
// the hand-over between texts (the text that was being edited is read back
// and committed before another is loaded). The window itself is the
// desktop's (a rich-text edit widget); model code and tests reach it only
// through the interface below, and without an installed factory no editor
// opens (a headless run).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/geometry.h"
#include "text/rtf/rich_text.h"

// Character effects the editor toggles on its selection.
enum : uint32_t {
    kEditorEffectBold = 1,
    kEditorEffectItalic = 2,
    kEditorEffectUnderline = 4,
    kEditorEffectStrike = 8,
};

// The editor window.
class RichTextEditorWindow {
public:
    virtual ~RichTextEditorWindow() = default;

    virtual bool IsVisible() const = 0;
    // Shows the window and repaints it.
    virtual void Show() = 0;
    // Hides the window out of the way (moved to 1, 1, size 2 by 2) and
    // disables it.
    virtual void Hide() = 0;
    virtual void Invalidate() = 0;

    virtual void SetBackgroundColour(uint32_t colour) = 0;
    // The format of text typed where nothing else applies, and the format of
    // the selection.
    virtual void SetDefaultFormat(const RichTextDefaults& format) = 0;
    virtual void SetSelectionFormat(const RichTextDefaults& format) = 0;
    // Characters the user may enter; 0 keeps the widget's own limit.
    virtual void SetTextLimit(int characters) = 0;
    // Whether each change is reported (to the design view, which hands the
    // text to its owner).
    virtual void SetChangeNotification(bool on) = 0;

    // Content: RTF bytes or plain UTF-8 in; RTF bytes and plain text out.
    virtual void LoadRtf(std::string_view rtf) = 0;
    virtual void LoadPlainText(std::string_view utf8) = 0;
    virtual std::string SaveRtf() const = 0;
    virtual std::string GetPlainText() const = 0;

    // The colour of the whole text and the default format, keeping the
    // selection.
    virtual void SetTextColourAll(uint32_t colour) = 0;
    // Flips an effect on the selection when the selection has it uniformly,
    // else sets it.
    virtual void ToggleSelectionEffect(uint32_t effect) = 0;
    virtual bool SelectionHasEffect(uint32_t effect) const = 0;
    // Selects the whole text, so that what is typed next replaces it.
    virtual void SelectWholeText() {}
};

// Where and how the window opens over a text.
struct EditorPlacement {
    CRect rect;                // in the view's device pixels
    bool multiLine = false;    // accepts Enter and wraps
    bool extraStyle = false;   // the text asks for the editor's extra edit style
    uint32_t background = 0xFFFFFF;
    RichTextDefaults format;   // the text's character format
    int textLimit = 0;         // 0: no limit of the text's own
};

class RichTextEditorFactory {
public:
    virtual ~RichTextEditorFactory() = default;
    // A new editor window at the placement; null when none can be made.
    virtual std::unique_ptr<RichTextEditorWindow> Create(const EditorPlacement& placement) = 0;
};

// What a text offers to the editor (a text part implements it).
class EditedText {
public:
    // Loads the text's block and character format into the window.
    virtual void LoadIntoEditor(RichTextEditorWindow& editor) = 0;
    // Reads the window back into the text's block (still attached).
    virtual void ReadBackFromEditor(RichTextEditorWindow& editor) = 0;
    // After the text was detached: the text takes its new content (a value
    // label parses its number, a question box records the answer).
    virtual void OnEditorCommitted() = 0;
    // Whether what the editor holds cannot be taken: Enter then leaves the
    // editor open (a value label whose typed quantity is refused).
    virtual bool RefusesTypedText(const RichTextEditorWindow& editor) const {
        (void)editor;
        return false;
    }
    // Whether Escape throws away what was typed (true) or ends the editing
    // as any other way does (false).
    virtual bool TakesCancel() const { return false; }
    // After the text was detached by Escape without being read back.
    virtual void OnEditorCancelled() {}

protected:
    ~EditedText() = default;
};

class TextEditorHost {
public:
    // The factory that makes editor windows; null for none.
    void SetFactory(RichTextEditorFactory* factory) { factory_ = factory; }

    // Commits and closes any open editor, then opens a new editor window
    // over the text and loads it. False when no window could be made.
    bool Open(EditedText& text, const EditorPlacement& placement);

    // Attaches a text to the editor, or none. With commit, a text that was
    // attached is read back, detached and told so first; answers whether
    // that happened. A text that is not attached yet is loaded; with none,
    // the window is hidden.
    bool Attach(EditedText* text, bool commit);

    // Commits and closes (Attach with no text).
    bool Close() { return Attach(nullptr, true); }

    // Enter: commits and closes unless the text refuses what was typed;
    // answers whether the editor closed.
    bool Commit();

    // Escape: a text that takes a cancel is detached without being read
    // back and told so; any other text is committed as by Close.
    void Cancel();

    // A text going away: if it is attached, the editor is hidden and forgets
    // it without reading it back.
    void Forget(const EditedText& text);

    EditedText* Current() const { return current_; }
    // True when the text is attached and the editor is visible.
    bool IsEditing(const EditedText& text) const;
    RichTextEditorWindow* Window() const { return window_.get(); }

    // Back to the start state: no window, no text, no factory.
    void Reset();

private:
    RichTextEditorFactory* factory_ = nullptr;
    std::unique_ptr<RichTextEditorWindow> window_;
    EditedText* current_ = nullptr;
};

// The process's one editor host.
TextEditorHost& GetTextEditorHost();
