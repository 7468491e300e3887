// The in-place text field that has the keyboard focus, if any.
#pragma once

// An in-place text field with the keyboard focus (the desktop's text
// editor window implements it); the edit commands go to it first.
class FocusedTextField {
public:
    virtual ~FocusedTextField() = default;
    virtual bool CanUndo() const { return false; }
    virtual void Undo() {}
    virtual void Cut() {}
    virtual void Copy() {}
    virtual void Paste() {}
    virtual void SelectAll() {}
    virtual bool HasSelection() const { return false; }
    virtual bool IsReadOnly() const { return false; }
};
// The focused field, or null (by default none has the focus).
FocusedTextField* GetFocusedTextField();
void SetFocusedTextField(FocusedTextField* field);
