#include "text/rtf/text_editor_host.h"

#include "platform/numbers/typed_entry.h"

bool TextEditorHost::Open(EditedText& text, const EditorPlacement& placement) {
    Attach(nullptr, true);
    if (!factory_) return false;
    // The previous window goes before the new one is made.
    window_.reset();
    window_ = factory_->Create(placement);
    if (!window_) return false;
    window_->SetBackgroundColour(placement.background);
    window_->SetDefaultFormat(placement.format);
    window_->SetChangeNotification(true);
    if (placement.textLimit > 0) window_->SetTextLimit(placement.textLimit);
    Attach(&text, false);
    window_->Show();
    window_->Invalidate();
    return true;
}

bool TextEditorHost::Attach(EditedText* text, bool commit) {
    bool committed = false;
    if (current_ && commit && current_ != text) {
        EditedText* old = current_;
        if (window_) old->ReadBackFromEditor(*window_);
        // Detached before it is told, so that it no longer counts as being
        // edited while it takes its new content.
        current_ = nullptr;
        old->OnEditorCommitted();
        committed = true;
    }
    if (text) {
        if (text != current_ && window_) {
            text->LoadIntoEditor(*window_);
            current_ = text;
        }
    } else {
        if (window_ && window_->IsVisible()) window_->Hide();
        current_ = nullptr;
    }
    return committed;
}

void TextEditorHost::Forget(const EditedText& text) {
    if (current_ != &text) return;
    if (window_ && window_->IsVisible()) window_->Hide();
    current_ = nullptr;
}

bool TextEditorHost::Commit() {
    if (!current_) return false;
    // Enter takes what was typed as every typed field does: a refused text
    // stays in the editor, in red.
    if (window_ && !DecideEntry(EntryEvent::Enter, current_->RefusesTypedText(*window_)).take) return false;
    Close();
    return true;
}

void TextEditorHost::Cancel() {
    EditedText* text = current_;
    if (!text) return;
    if (!text->TakesCancel()) {
        Close();
        return;
    }
    current_ = nullptr;
    if (window_ && window_->IsVisible()) window_->Hide();
    text->OnEditorCancelled();
}

bool TextEditorHost::IsEditing(const EditedText& text) const {
    return current_ == &text && window_ && window_->IsVisible();
}

void TextEditorHost::Reset() {
    window_.reset();
    current_ = nullptr;
    factory_ = nullptr;
}

TextEditorHost& GetTextEditorHost() {
    static TextEditorHost host;
    return host;
}
