// The number boxes of property pages and dialogs on wx: a value edit with a
// spin button (CEditBoxWithSpinner), the same with an SI-prefix field and
// its own spin button (CEditBoxWithUnits), a ranged box that shows its value
// with a prefix or a power of ten (CEditBoxForRangedNumbers), and a box
// that holds a name or a number (CEditBoxTextNum).
//
// The boxes never refuse a value: they show what they are given, filter
// keys, step, and tell their page (CPropertyPanel) when the value changed
// (OnBoxChanged) or an edit gained or lost the focus (OnBoxFocus). The page
// decides, through the part's numbers, and marks a box red (SetError).
//
// While the user edits a box (it has the keyboard focus) the page's writes
// do not change its text; the box shows the page's value again when the
// focus leaves. A box remembers the exact value written last and whether
// the user typed in it or stepped it since (IsEdited), so the page reads
// back only what the user changed.
//
// The rules (formatting, keys, stepping, bands, layout) are toolkit-free in
// ui/number_box_rules.h; these classes apply them. The handlers are virtual
// so that a derived box can change one.
#pragma once

#include "platform/flag_scope.h"
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <cstdint>
#include <string>

#include "graphics/dc.h"
#include "platform/numbers/typed_entry.h"
#include "ui/number_box_rules.h"

class CNumberBoxBase;
class CEditBoxWithSpinner;
class CEditBoxWithUnits;
class CRangedNumber;

// ---- Edits (each wraps one wxTextCtrl, a child of its box) ----

class CBoxEdit {
public:
    explicit CBoxEdit(CNumberBoxBase& box) : box_(box) {}
    virtual ~CBoxEdit() = default;
    CBoxEdit(const CBoxEdit&) = delete;
    CBoxEdit& operator=(const CBoxEdit&) = delete;

    // Creates the text control in the box (child id `id`).
    bool Create(int id, long style);
    wxTextCtrl* Control() const { return ctrl_; }
    bool IsEditing() const { return editing_; }
    // The text as UTF-8.
    std::string GetText() const;
    // Replaces the text without a change notification.
    void WriteText(const std::string& text);

    // Handlers: a typed character (answer false to drop it), a change of
    // the text, the focus coming and going.
    virtual bool OnChar(char32_t ch);
    virtual void OnChange();
    virtual void OnSetFocus();
    virtual void OnKillFocus();

protected:
    CNumberBoxBase& box_;
    wxTextCtrl* ctrl_ = nullptr;
    bool editing_ = false;
    bool changeGuard_ = false;
    std::string written_;  // the text the edit wrote itself last
};

// The value edit of the number boxes. What is typed follows the number
// box's entry rule (NumberBoxEntry, ui/number_box_rules.h): a change is only
// checked (red when incomplete, or when the part would refuse it); Enter,
// Tab, the focus leaving and a spin click hand a number to the page, whose
// part takes or refuses it, and the edit then shows what the part holds
// (red when refused); a text that is no number stays red on Enter and is
// dropped when the focus leaves; Escape puts back the text from before the
// edit.
class CVexoEdit : public CBoxEdit, private NumberEntryBox {
public:
    CVexoEdit(CNumberBoxBase& box, int precision, int decimals)
        : CBoxEdit(box), precision_(precision), decimals_(decimals) {}

    // The text read as a number (atof rules: no number reads as 0).
    virtual double GetValue() const;
    // Shows the value now, also while the user edits, and hands it to the
    // page as a spin click does.
    virtual void SetValueNow(double value);
    // Replaces the text by the value's formatted text.
    virtual void ShowValue(double value);
    // The key filter (ui/number_box_rules.h).
    virtual bool CanInsertDigit(char32_t ch) const;
    bool OnChar(char32_t ch) override;
    void OnChange() override;
    void OnSetFocus() override;
    void OnKillFocus() override;
    // Enter, a spin click, Tab or the focus leaving, Escape: what the rule
    // says for the typed text. Answers whether the event concerned a typed
    // text (Escape over an untouched box is left to the dialog).
    bool EndEntry(EntryEvent event);
    // A typed text waits to be taken.
    bool IsTyping() const { return entry_.IsTyping(); }

    int Precision() const { return precision_; }
    int Decimals() const { return decimals_; }

private:
    // NumberEntryBox: the edit, its box's marking and the page.
    std::string Text() const override { return GetText(); }
    void Show(const std::string& text) override;
    bool IsRed() const override;
    void SetRed(bool red) override;
    void Commit(bool typed) override;
    bool HasPrefixField() const override;
    void StorePrefix(char32_t letter) override;
    void ShowRefusalTip(int stringId) override;

    int precision_;
    int decimals_;
    NumberBoxEntry entry_;
    std::string tipShown_;  // the refusal tip this edit shows
};

// The SI-prefix field of a units box: one letter of p n µ m (blank) k M G.
class CUnitEdit : public CBoxEdit {
public:
    explicit CUnitEdit(CEditBoxWithUnits& box);

    // The stored letter; reading it ends the user's editing, so that the
    // page's letter is shown at once.
    virtual char32_t GetPrefix();
    // Stores and shows a letter of the set and answers true; any other
    // letter answers false and changes nothing.
    virtual bool SetPrefix(char32_t letter);
    char32_t StoredPrefix() const { return prefix_; }
    // Stores and shows any letter (the user's key, a step).
    void ShowLetter(char32_t letter);

    bool OnChar(char32_t ch) override;
    void OnChange() override;
    void OnKillFocus() override;

private:
    CEditBoxWithUnits& units_;
    char32_t prefix_ = U' ';
};

// The edit of a name-or-number box: every key is taken.
class CVexoFocusEdit : public CBoxEdit {
public:
    using CBoxEdit::CBoxEdit;
};

// ---- Spin buttons (the project's own: repeat while held) ----

class CVexoSpinner : public wxWindow {
public:
    CVexoSpinner(CEditBoxWithSpinner& box, double step);
    bool Create(wxWindow* parent, int id);

    // One step as the spin control reports it: -1 for the up arrow (the
    // value rises), +1 for the down arrow. The time held comes from the
    // process clock.
    virtual void OnDeltaPos(int delta);
    // Whether the button is held, and the clock time of the press.
    bool IsHeld() const { return pressTime_ != 0; }
    double Step() const { return step_; }
    // Milliseconds between repeats while held.
    static constexpr int kRepeatMs = 100;
    static constexpr int kFirstRepeatMs = 400;

protected:
    virtual void OnRelease();
    CEditBoxWithSpinner& box_;

private:
    void Paint();
    void MouseDown(wxMouseEvent& e);
    void MouseUp();
    void Repeat();

    double step_;
    uint64_t pressTime_ = 0;
    int heldDelta_ = 0;
    wxTimer repeat_;
};

// The spin button of the prefix field: steps the letter instead.
class CUnitSpinner : public CVexoSpinner {
public:
    CUnitSpinner(CEditBoxWithUnits& box);
    void OnDeltaPos(int delta) override;

protected:
    void OnRelease() override;

private:
    CEditBoxWithUnits& units_;
};

// ---- Boxes ----

// What every box shares: the page notifications, the red marking, the write
// guard, the enabled state and the painted frame.
class CNumberBoxBase : public wxWindow {
public:
    CNumberBoxBase() = default;
    // Creates the window at `rect` of the parent and its children.
    bool Create(wxWindow* parent, int id, const wxRect& rect);

    // The red marking: repaints when it changes.
    virtual void SetError(bool error);
    bool HasError() const { return error_; }
    // True when the user typed in the box or stepped it since the page
    // wrote it.
    bool IsEdited() const { return edited_; }
    void SetEdited(bool edited) { edited_ = edited; }
    bool IsWriting() const { return writeGuard_; }
    // While an entry is handed to the page, the page's values reach the
    // edits even though the user is in them: the box shows what the part
    // holds afterwards.
    bool IsCommitting() const { return committing_; }
    void SetCommitting(bool on) { committing_ = on; }

    // The box's value is to be taken (Enter, a step, focus left): tells
    // the page unless the box is writing its own edit.
    virtual void NotifyChanged();
    // A text was typed and is not taken yet: the page checks it against
    // the part's number and marks the box (CPropertyPanel::OnBoxTyped).
    virtual void NotifyTyped();
    // An edit of the box gained or lost the keyboard focus.
    virtual void NotifyFocus(bool gained);

    bool Enable(bool enable = true) override;
    bool SetFont(const wxFont& font) override;
    // Keys caught before the edit sees them (Enter, Page Up, Page Down,
    // the arrows); false lets the edit have the key.
    virtual bool OnKeyDown(int keyCode);
    // The colour of an edit's text.
    virtual COLORREF TextColour(const CBoxEdit& edit) const;
    // Applies the colours to the edits.
    virtual void UpdateTextColours();

protected:
    // Creates the children; places them.
    virtual void OnCreate() = 0;
    virtual void OnSize() = 0;
    virtual void OnEnable(bool enable);
    virtual NumberBoxKind Kind() const = 0;
    virtual void PaintBox(CDC& dc, int width, int height);
    void Place(wxWindow* child, const CRect& r);

    // Sets the write guard for its lifetime.
    class WriteScope : FlagScope {
    public:
        explicit WriteScope(CNumberBoxBase& box) : FlagScope(box.writeGuard_) {}
    };

    bool enabled_ = true;
    bool error_ = false;
    bool writeGuard_ = false;
    bool edited_ = false;
    bool committing_ = false;
};

class CEditBoxWithSpinner : public CNumberBoxBase {
public:
    explicit CEditBoxWithSpinner(int precision = 4, double step = 1.0, int decimals = -1);
    ~CEditBoxWithSpinner() override;

    // The edit's number.
    virtual double GetValue() const;
    // Shows the value unless the user is editing it (but while an entry is
    // committed); no change notification. Remembers the value as the one
    // written last.
    virtual void SetValue(double value);
    // The value the page wrote last (exactly), and the text it wrote last
    // through the text exchange (empty when it wrote a number).
    double LastWrittenValue() const { return lastWritten_; }
    const std::string& LastWrittenText() const { return lastWrittenText_; }
    void SetLastWrittenText(const std::string& text) { lastWrittenText_ = text; }

    CVexoEdit& Edit() { return *edit_; }
    CVexoSpinner& Spinner() { return *spinner_; }
    bool OnKeyDown(int keyCode) override;
    void UpdateTextColours() override;

protected:
    void OnCreate() override;
    void OnSize() override;
    NumberBoxKind Kind() const override { return NumberBoxKind::Spinner; }

    int precision_;
    double step_;
    int decimals_;
    CVexoEdit* edit_ = nullptr;
    CVexoSpinner* spinner_ = nullptr;
    double lastWritten_ = 0.0;
    std::string lastWrittenText_;
};

class CEditBoxWithUnits : public CEditBoxWithSpinner {
public:
    explicit CEditBoxWithUnits(int precision = 4, double step = 1.0, int decimals = -1);
    ~CEditBoxWithUnits() override;

    // The box's prefix setter: nothing while the prefix field is edited,
    // otherwise the letter under the write guard (false for a letter
    // outside the set).
    virtual bool SetPrefix(char32_t letter);
    // The stored letter (ends the prefix field's editing).
    virtual char32_t GetPrefix();
    // One step along p n µ m (blank) k M G, shown at once; clears the
    // prefix's red marking.
    virtual void StepPrefix(int direction);
    virtual void SetPrefixError(bool error);
    bool HasPrefixError() const { return prefixError_; }
    CUnitEdit& PrefixEdit() { return *prefixEdit_; }
    CUnitSpinner& PrefixSpinner() { return *prefixSpinner_; }

    bool OnKeyDown(int keyCode) override;
    COLORREF TextColour(const CBoxEdit& edit) const override;
    void UpdateTextColours() override;

protected:
    void OnCreate() override;
    void OnSize() override;
    void OnEnable(bool enable) override;
    NumberBoxKind Kind() const override { return NumberBoxKind::Units; }
    void PaintBox(CDC& dc, int width, int height) override;

private:
    CUnitEdit* prefixEdit_ = nullptr;
    CUnitSpinner* prefixSpinner_ = nullptr;
    bool prefixError_ = false;
};

class CEditBoxForRangedNumbers : public CEditBoxWithSpinner {
public:
    explicit CEditBoxForRangedNumbers(int precision = 4, double step = 1.0, int decimals = -1);

    // The value and unit of a ranged number.
    virtual void SetFromRanged(const CRangedNumber& number);
    // The first call chooses the band (prefix or power of ten) and keeps it
    // for the life of the box; the edit shows the value scaled to it unless
    // the user is editing.
    virtual void SetRangedValue(double value, const std::string& unit);
    // The shown number times ten to the band's exponent.
    double GetValue() const override;
    // SetValue writes a value in base units, in the band.
    void SetValue(double value) override;

    const std::string& LabelText() const { return label_; }
    int Exponent() const { return exponent_; }
    bool ExponentShown() const;

protected:
    void OnCreate() override;
    void OnSize() override;
    void OnEnable(bool enable) override;
    NumberBoxKind Kind() const override { return NumberBoxKind::Ranged; }

private:
    wxStaticText* unitLabel_ = nullptr;
    wxStaticText* exponentLabel_ = nullptr;
    std::string label_ = kRangedNoBand;
    int exponent_ = 0;
};

class CEditBoxTextNum : public CNumberBoxBase {
public:
    CEditBoxTextNum() = default;
    ~CEditBoxTextNum() override;

    // Sets the text unless the user is editing it, without a change
    // notification.
    virtual void SetText(const std::string& text);
    virtual std::string GetText() const;
    CVexoFocusEdit& Edit() { return *edit_; }
    void UpdateTextColours() override;

protected:
    void OnCreate() override;
    void OnSize() override;
    NumberBoxKind Kind() const override { return NumberBoxKind::Text; }

private:
    CVexoFocusEdit* edit_ = nullptr;
};
