/*
 * Edits numbers in boxes built from a text field, a spinner and, by kind, a prefix field or
 * labels. Typed keys pass through OnChar and the entry object; Enter, Escape, a step or the loss
 * of focus goes to EndEntry, and Commit lets the page read the box and write the value back. The
 * page's writes of a number run under a WriteScope and are refused while the user is typing,
 * unless a commit is under way. The edits are plain objects around child text controls, so the
 * boxes delete them, while the toolkit destroys the child windows.
 */
#include "ui/wx/number_boxes.h"

#include <wx/dcclient.h>

#include "graphics/system_colours.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "platform/numbers/number_text.h"
#include "platform/numbers/ranged_number.h"
#include "platform/numbers/typed_entry.h"
#include "platform/string_table.h"
#include "ui/wx/bubble.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/property_panel.h"
#include "ui/wx/wx_bitmaps.h"
#include "ui/wx/wx_strings.h"

namespace {

wxColour ToWx(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }


uint64_t Now() {
    Clock* clock = GetServices().clock;
    return clock ? clock->Milliseconds() : 0;
}

// Child ids inside a box.
constexpr int kValueEditId = 1;
constexpr int kSpinId = 2;
// Numbers 3 and 4 are used again by the two labels of CEditBoxForRangedNumbers, which makes no
// prefix field.
constexpr int kPrefixEditId = 3;
constexpr int kPrefixSpinId = 4;

// Copy, paste and cut: the edits filter them themselves.
bool IsEditClipboardKey(wxChar ch) { return ch == 3 || ch == 22 || ch == 24; }

bool IsFrameShortcut(const wxKeyEvent& e) {
    const int modifiers = e.GetModifiers();
    // AltGr arrives as Ctrl and Alt together and types characters on many keyboards, so that pair
    // does not count as a shortcut.
    if (!(modifiers & (wxMOD_CONTROL | wxMOD_ALT)) || (modifiers & wxMOD_ALTGR) == wxMOD_ALTGR) return false;
    const wxChar u = e.GetUnicodeKey();
    // Ctrl+S gives true, Ctrl+V false because the edit deals with it, and Alt+C true, since these
    // letters are excepted only with Ctrl.
    const bool letter = (modifiers & wxMOD_CONTROL) && (u == 'C' || u == 'V' || u == 'X' || u == 'c' || u == 'v' || u == 'x');
    return !letter && !IsEditClipboardKey(u) && !IsEditClipboardKey(static_cast<wxChar>(e.GetKeyCode()));
}

}  // namespace

// ---- CBoxEdit ----

bool CBoxEdit::Create(int id, long style) {
    ctrl_ = new wxTextCtrl(&box_, id, wxString(), wxDefaultPosition, wxDefaultSize, style | wxBORDER_NONE);
    ctrl_->Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
        const wxChar ch = e.GetUnicodeKey();
        // Keys without a character (arrows, Home, Delete) and the keys that
        // move between controls keep their own meaning.
        if (ch == WXK_NONE || ch == WXK_TAB || ch == WXK_ESCAPE || ch == WXK_DELETE) {
            e.Skip();
            return;
        }
        // A key with Ctrl or Alt that the edit does not filter (Ctrl+S,
        // Alt+F) is the frame's: it goes on to the menus' accelerators.
        if (IsFrameShortcut(e)) {
            e.Skip();
            return;
        }
        // Skip hands the key to the toolkit, which enters it; when OnChar returns false the key is
        // swallowed.
        if (OnChar(static_cast<char32_t>(ch))) e.Skip();
    });
    ctrl_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        // The box sees the key first; one it takes is not skipped, so it does not go on to become
        // a character.
        if (!box_.OnKeyDown(e.GetKeyCode())) e.Skip();
    });
    // The toolkit may report a text the edit wrote itself after the write;
    // only other texts are changes.
    ctrl_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (GetText() != written_) OnChange();
    });
    ctrl_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        OnSetFocus();
    });
    ctrl_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        OnKillFocus();
    });
    return true;
}

std::string CBoxEdit::GetText() const { return ctrl_ ? ToUtf8(ctrl_->GetValue()) : std::string(); }

// written_ is set before the control so that a late text event compares equal and is not taken for
// typing. An equal text is not written again, which leaves caret and selection alone.
void CBoxEdit::WriteText(const std::string& text) {
    written_ = text;
    if (ctrl_ && GetText() != text) ctrl_->ChangeValue(FromUtf8(text));
}

bool CBoxEdit::OnChar(char32_t) { return true; }

void CBoxEdit::OnChange() {
    // NotifyChanged can make the page write into this box; the guard keeps such a write from
    // starting a second exchange.
    if (changeGuard_) return;
    changeGuard_ = true;
    if (!box_.IsWriting()) box_.SetEdited(true);
    box_.NotifyChanged();
    changeGuard_ = false;
}

void CBoxEdit::OnSetFocus() {
    editing_ = true;
    box_.NotifyFocus(true);
}

void CBoxEdit::OnKillFocus() {
    // Cleared before the exchange, so that the page may write into the box again: SetText refuses
    // while the edit is being edited.
    editing_ = false;
    box_.NotifyChanged();
    box_.NotifyFocus(false);
}

// ---- CVexoEdit ----

double CVexoEdit::GetValue() const { return ParseLeadingNumber(GetText()); }

void CVexoEdit::ShowValue(double value) { WriteText(FormatBoxValue(value, precision_, decimals_)); }

// ChangeValue raises no text event and a late one would match written_, so OnChange is called by
// hand, before EndEntry takes the value.
void CVexoEdit::SetValueNow(double value) {
    const std::string text = FormatBoxValue(value, precision_, decimals_);
    written_ = text;
    if (ctrl_) ctrl_->ChangeValue(FromUtf8(text));
    // A step is a typed text that is taken at once.
    OnChange();
    EndEntry(EntryEvent::Spin);
}

void CVexoEdit::OnChange() {
    if (changeGuard_ || box_.IsWriting()) return;
    changeGuard_ = true;
    // Not yet edited for the page: a typed text is read only once taken,
    // whichever control starts the next exchange.
    if (entry_.Changed(*this)) box_.NotifyTyped();
    box_.Refresh();
    changeGuard_ = false;
}

void CVexoEdit::OnSetFocus() {
    // The entry begins before the panel hears of the focus, so it starts from the text as the user
    // found it.
    entry_.Begin(*this);
    CBoxEdit::OnSetFocus();
}

bool CVexoEdit::EndEntry(EntryEvent event) { return entry_.End(*this, event); }

void CVexoEdit::Show(const std::string& text) {
    WriteText(text);
    // The part keeps its value, every digit of it: the box is not read.
    box_.SetEdited(false);
    box_.Refresh();
}

bool CVexoEdit::IsRed() const { return box_.HasError(); }

void CVexoEdit::SetRed(bool red) { box_.SetError(red); }

void CVexoEdit::Commit(bool typed) {
    // The page reads what was typed, exactly, and writes the part's value
    // back into this edit, in the box's own format.
    if (typed) box_.SetEdited(true);
    // Committing opens SetValue to the page's write-back, which it would refuse while the user's
    // entry is still open; the flag covers just this exchange.
    box_.SetCommitting(true);
    box_.NotifyChanged();
    box_.SetCommitting(false);
}

bool CVexoEdit::CanInsertDigit(char32_t) const {
    // The selection goes along because a digit typed over selected text replaces it. The :: below
    // picks the free function, which the method of the same name would hide.
    long from = 0, to = 0;
    ctrl_->GetSelection(&from, &to);
    return ::CanInsertDigit({GetText(), static_cast<int>(from), static_cast<int>(to)});
}

bool CVexoEdit::OnChar(char32_t ch) {
    if (ch >= U'0' && ch <= U'9' && !CanInsertDigit(ch)) return false;
    long from = 0, to = 0;
    ctrl_->GetSelection(&from, &to);
    const std::string before = GetText();
    // True lets the toolkit enter the character; otherwise entry_ has dealt with the key or
    // refused it, and it is swallowed here.
    if (entry_.Key(*this, ch, static_cast<int>(from), static_cast<int>(to), decimals_)) return true;
    // A prefix taken by the prefix field committed the number: typing goes
    // on after it.
    if (GetText() != before) ctrl_->SetInsertionPointEnd();
    return false;
}

bool CVexoEdit::HasPrefixField() const { return dynamic_cast<CEditBoxWithUnits*>(&box_) != nullptr; }

void CVexoEdit::StorePrefix(char32_t letter) {
    auto* units = dynamic_cast<CEditBoxWithUnits*>(&box_);
    if (!units) return;
    // The edit is set directly, not through CEditBoxWithUnits::SetPrefix, which refuses while the
    // prefix field is being edited; the page is not notified here.
    units->PrefixEdit().SetPrefix(letter);
    units->SetPrefixError(false);
}

void CVexoEdit::ShowRefusalTip(int stringId) {
    if (!CBubble::Exists()) return;
    CBubble& bubble = CBubble::Instance();
    if (stringId == 0) {
        // The bubble is shared, so it is hidden only while it still shows the text this edit put
        // there.
        if (bubble.IsShown() && bubble.Text() == tipShown_) bubble.Hide();
        tipShown_.clear();
        return;
    }
    tipShown_ = LoadStringResource(stringId);
    const wxPoint at = box_.ClientToScreen(wxPoint(0, box_.GetClientSize().y + 2));
    bubble.Show(at.x, at.y, tipShown_, 0, true, true);
}

// The order matters: editing_ is cleared, the entry is ended so that its value can be taken, the
// tip goes, and only then does the panel hear that the focus is lost.
void CVexoEdit::OnKillFocus() {
    editing_ = false;
    EndEntry(EntryEvent::FocusLost);
    ShowRefusalTip(0);
    box_.NotifyFocus(false);
}

// ---- CUnitEdit ----

CUnitEdit::CUnitEdit(CEditBoxWithUnits& box) : CBoxEdit(box), units_(box) {}

// Reading also ends the editing state, so that a SetPrefix by the page right after it is no longer
// refused by the box.
char32_t CUnitEdit::GetPrefix() {
    editing_ = false;
    return prefix_;
}

bool CUnitEdit::SetPrefix(char32_t letter) {
    if (!IsBoxPrefixLetter(letter)) return false;
    prefix_ = letter;
    WriteText(PrefixLetterText(letter));
    return true;
}

void CUnitEdit::ShowLetter(char32_t letter) {
    prefix_ = letter;
    if (!ctrl_ || changeGuard_) return;
    // The letter reaches the page once, as every change does.
    changeGuard_ = true;
    written_ = letter == U' ' ? std::string() : PrefixLetterText(letter);
    ctrl_->ChangeValue(FromUtf8(written_));
    ctrl_->SetInsertionPointEnd();
    box_.NotifyChanged();
    changeGuard_ = false;
}

void CUnitEdit::OnChange() {
    if (changeGuard_) return;
    // Text that came in by another way than OnChar, such as a paste from a menu, is turned into
    // its prefix letter here.
    prefix_ = PrefixLetterOf(GetText());
    changeGuard_ = true;
    box_.NotifyChanged();
    changeGuard_ = false;
}

// No key is left to the toolkit: the result is always false, and ShowLetter writes the whole
// field. A second accepted letter therefore replaces the first instead of following it. Backspace
// (8) stores a space, which stands for no prefix and shows as an empty field.
bool CUnitEdit::OnChar(char32_t ch) {
    if (!PrefixEditAcceptsChar(ch)) return false;
    if (ch == 8) {
        ShowLetter(U' ');
        return false;
    }
    if (ch < 32) return false;
    ShowLetter(ch);
    return false;
}

void CUnitEdit::OnKillFocus() {
    editing_ = false;
    // Rewritten from prefix_, so leftover text that is no prefix does not stay in the field.
    WriteText(prefix_ == U' ' ? std::string() : PrefixLetterText(prefix_));
    box_.NotifyChanged();
    units_.SetPrefixError(false);
    box_.NotifyFocus(false);
}

// ---- CVexoSpinner ----

CVexoSpinner::CVexoSpinner(CEditBoxWithSpinner& box, double step) : box_(box), step_(step), repeat_(this) {}

bool CVexoSpinner::Create(wxWindow* parent, int id) {
    if (!wxWindow::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE)) return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { MouseDown(e); });
    // The second press of a quick pair arrives as a double click; without this, fast clicking
    // would lose steps.
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) { MouseDown(e); });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { MouseUp(); });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { MouseUp(); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Repeat(); });
    return true;
}

void CVexoSpinner::OnDeltaPos(int delta) {
    // How long the button has been held, in milliseconds, or -1 for a step without a press, such
    // as one from an arrow key.
    const int64_t held = pressTime_ != 0 ? static_cast<int64_t>(Now() - pressTime_) : -1;
    CVexoEdit& edit = box_.Edit();
    edit.SetValueNow(SteppedValue(edit.GetValue(), delta, step_, held));
}

void CVexoSpinner::OnRelease() {
    wxTextCtrl* ctrl = box_.Edit().Control();
    if (!ctrl) return;
    ctrl->SetSelection(0, 0);
    ctrl->SetInsertionPoint(0);
    ctrl->ShowPosition(0);
}

void CVexoSpinner::MouseDown(wxMouseEvent& e) {
    if (!IsEnabled()) return;
    // In a spinner 20 pixels high, y 9 gives -1 and y 10 gives +1.
    heldDelta_ = e.GetY() < GetClientSize().y / 2 ? -1 : +1;
    // The clock may stand at 0 (a test's clock): a press is never time 0.
    pressTime_ = std::max<uint64_t>(Now(), 1);
    if (!HasCapture()) CaptureMouse();
    Refresh();
    OnDeltaPos(heldDelta_);
    // The first repeat is a one-shot timer; Repeat then finds it stopped and starts the periodic
    // one.
    repeat_.StartOnce(kFirstRepeatMs);
}

void CVexoSpinner::MouseUp() {
    // Runs for the button's release and for a lost capture; the first of them clears pressTime_
    // and a second does nothing.
    if (pressTime_ == 0) return;
    pressTime_ = 0;
    heldDelta_ = 0;
    repeat_.Stop();
    if (HasCapture()) ReleaseMouse();
    Refresh();
    OnRelease();
}

void CVexoSpinner::Repeat() {
    if (pressTime_ == 0) return;
    OnDeltaPos(heldDelta_);
    if (!repeat_.IsRunning()) repeat_.Start(kRepeatMs);
}

void CVexoSpinner::Paint() {
    const bool enabled = IsEnabled();
    const int pressed = pressTime_ != 0 ? heldDelta_ : 0;
    PaintThroughBitmap(this, [&](CDC& dc, int w, int h) {
        const int half = h / 2;
        const CRect up(0, 0, w, half), down(0, half, w, h);
        DrawEdge(dc, up, pressed < 0 ? kEdgeSunken : kEdgeRaised, kSideAll | kSideMiddle);
        DrawEdge(dc, down, pressed > 0 ? kEdgeSunken : kEdgeRaised, kSideAll | kSideMiddle);
        const COLORREF arrow = SystemColour(enabled ? kColourButtonText : kColourGrayText);
        const int cx = (w - 1) / 2;
        // With h 20 the halves meet at 10: the up arrow widens over rows 4, 5 and 6, and the down
        // arrow narrows from row 14 to its tip at row 16.
        for (int row = 0; row < 3; ++row) {
            // A small triangle: 1, 3, 5 pixels wide.
            const int yUp = half / 2 - 1 + row, yDown = half + (h - half) / 2 + 1 - row;
            dc.FillSolidRect(CRect(cx - row, yUp, cx + row + 1, yUp + 1), arrow);
            dc.FillSolidRect(CRect(cx - row, yDown, cx + row + 1, yDown + 1), arrow);
        }
    });
}

CUnitSpinner::CUnitSpinner(CEditBoxWithUnits& box) : CVexoSpinner(box, 1.0), units_(box) {}

// The upper half passes -1, which becomes +1 here, so it steps the prefix the same way as the Up
// key.
void CUnitSpinner::OnDeltaPos(int delta) { units_.StepPrefix(-delta); }

void CUnitSpinner::OnRelease() {
    wxTextCtrl* ctrl = units_.PrefixEdit().Control();
    if (!ctrl) return;
    ctrl->SetSelection(0, 0);
    ctrl->SetInsertionPoint(0);
}

// ---- CNumberBoxBase ----

bool CNumberBoxBase::Create(wxWindow* parent, int id, const wxRect& rect) {
    if (!wxWindow::Create(parent, WxIdFor(id), rect.GetPosition(), rect.GetSize(), wxBORDER_NONE | wxTAB_TRAVERSAL))
        return false;
    SetControlId(this, id);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        PaintThroughBitmap(this, [this](CDC& dc, int w, int h) { PaintBox(dc, w, h); });
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
        OnSize();
        Refresh();
    });
    // The children are made first, then placed and coloured by hand, because the size handler was
    // bound only after the window got its size.
    OnCreate();
    OnSize();
    UpdateTextColours();
    return true;
}

void CNumberBoxBase::SetError(bool error) {
    if (error == error_) return;
    error_ = error;
    UpdateTextColours();
    Refresh();
}

void CNumberBoxBase::NotifyChanged() {
    Refresh();
    // A write by the page itself must not come back to it as a change.
    if (writeGuard_) return;
    if (auto* panel = dynamic_cast<CPropertyPanel*>(GetParent())) {
        panel->OnBoxChanged(ControlIdOf(this));
    } else if (wxWindow* parent = GetParent()) {
        // Under another kind of parent, the standard wx transfer reads the fields and writes them
        // back, so that the box shows the value in its own format.
        parent->TransferDataFromWindow();
        Refresh();
        parent->TransferDataToWindow();
    }
}

void CNumberBoxBase::NotifyTyped() {
    if (writeGuard_) return;
    if (auto* panel = dynamic_cast<CPropertyPanel*>(GetParent())) panel->OnBoxTyped(ControlIdOf(this));
}

void CNumberBoxBase::NotifyFocus(bool gained) {
    if (auto* panel = dynamic_cast<CPropertyPanel*>(GetParent())) panel->OnBoxFocus(ControlIdOf(this), gained);
}

bool CNumberBoxBase::Enable(bool enable) {
    const bool changed = wxWindow::Enable(enable);
    OnEnable(enable);
    return changed;
}

void CNumberBoxBase::OnEnable(bool enable) {
    for (wxWindow* child : GetChildren()) child->Enable(enable);
    if (enable != enabled_) {
        enabled_ = enable;
        UpdateTextColours();
        Refresh();
    }
}

bool CNumberBoxBase::SetFont(const wxFont& font) {
    const bool changed = wxWindow::SetFont(font);
    for (wxWindow* child : GetChildren())
        if (!dynamic_cast<CVexoSpinner*>(child)) child->SetFont(font);
    return changed;
}

bool CNumberBoxBase::OnKeyDown(int) { return false; }

COLORREF CNumberBoxBase::TextColour(const CBoxEdit&) const {
    return error_ ? RGB(255, 0, 0) : SystemColour(kColourWindowText);
}

// Sets backgrounds only; the derived boxes call this and then colour their own texts, as
// TextColour can depend on which edit is asked about.
void CNumberBoxBase::UpdateTextColours() {
    const wxColour back = ToWx(SystemColour(enabled_ ? kColourWindow : kColourButtonFace));
    for (wxWindow* child : GetChildren()) {
        if (auto* text = dynamic_cast<wxTextCtrl*>(child)) text->SetBackgroundColour(back);
        else if (auto* label = dynamic_cast<wxStaticText*>(child)) label->SetBackgroundColour(ToWx(SystemColour(kColourButtonFace)));
    }
}

void CNumberBoxBase::PaintBox(CDC& dc, int w, int h) {
    // Uses the same layout as OnSize, so the frames surround the child windows; an empty
    // rectangle, for a part the layout leaves out, is skipped.
    const NumberBoxLayout l = LayoutNumberBox(Kind(), w, h);
    const COLORREF face = SystemColour(kColourButtonFace);
    const COLORREF inside = SystemColour(enabled_ ? kColourWindow : kColourButtonFace);
    dc.FillSolidRect(CRect(0, 0, w, h), face);
    auto frame = [&](const CRect& r) {
        if (r.IsRectEmpty()) return;
        dc.FillSolidRect(r, inside);
        Draw3dRect(dc, r, SystemColour(kColourButtonShadow), SystemColour(kColourButtonHighlight));
        CRect in(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
        Draw3dRect(dc, in, SystemColour(kColourWindowFrame), face);
    };
    frame(l.frame);
    frame(l.prefixFrame);
    // The band just above each edit.
    for (const CRect& e : {l.value, l.prefix})
        if (!e.IsRectEmpty()) dc.FillSolidRect(CRect(e.left, e.top - 2, e.right, e.top), inside);
}

void CNumberBoxBase::Place(wxWindow* child, const CRect& r) {
    if (!child) return;
    // In SetSize -1 stands for a default, so a negative width or height from a box that is too
    // small is raised to 0.
    child->SetSize(r.left, r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
    child->Show(!r.IsRectEmpty());
}

// ---- CEditBoxWithSpinner ----

CEditBoxWithSpinner::CEditBoxWithSpinner(int precision, double step, int decimals)
    : precision_(precision), step_(step), decimals_(decimals) {}

CEditBoxWithSpinner::~CEditBoxWithSpinner() { delete edit_; }

void CEditBoxWithSpinner::OnCreate() {
    edit_ = new CVexoEdit(*this, precision_, decimals_);
    edit_->Create(kValueEditId, 0);
    spinner_ = new CVexoSpinner(*this, step_);
    spinner_->Create(this, kSpinId);
}

void CEditBoxWithSpinner::OnSize() {
    const wxSize s = GetClientSize();
    const NumberBoxLayout l = LayoutNumberBox(Kind(), s.x, s.y);
    Place(edit_ ? edit_->Control() : nullptr, l.value);
    Place(spinner_, l.spin);
}

void CEditBoxWithSpinner::UpdateTextColours() {
    CNumberBoxBase::UpdateTextColours();
    if (edit_ && edit_->Control()) edit_->Control()->SetForegroundColour(ToWx(TextColour(*edit_)));
}

double CEditBoxWithSpinner::GetValue() const { return edit_ ? edit_->GetValue() : 0.0; }

void CEditBoxWithSpinner::SetValue(double value) {
    // A typed text waiting to be taken is the user's, focused or not.
    if (!edit_ || (!committing_ && (edit_->IsEditing() || edit_->IsTyping()))) return;
    WriteScope guard(*this);
    edit_->ShowValue(value);
    lastWritten_ = value;
    lastWrittenText_.clear();
    edited_ = false;
}

bool CEditBoxWithSpinner::OnKeyDown(int keyCode) {
    switch (keyCode) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: edit_->EndEntry(EntryEvent::Enter); return true;
        // Escape is taken only if the entry used it; otherwise it goes on, for instance to close
        // the dialog.
        case WXK_ESCAPE: return edit_->EndEntry(EntryEvent::Escape);
        case WXK_PAGEUP: spinner_->OnDeltaPos(+1); return true;
        case WXK_PAGEDOWN: spinner_->OnDeltaPos(-1); return true;
        case WXK_UP: spinner_->OnDeltaPos(-1); return true;
        case WXK_DOWN: spinner_->OnDeltaPos(+1); return true;
        default: return false;
    }
}

// ---- CEditBoxWithUnits ----

CEditBoxWithUnits::CEditBoxWithUnits(int precision, double step, int decimals)
    : CEditBoxWithSpinner(precision, step, decimals) {}

CEditBoxWithUnits::~CEditBoxWithUnits() { delete prefixEdit_; }

void CEditBoxWithUnits::OnCreate() {
    CEditBoxWithSpinner::OnCreate();
    prefixEdit_ = new CUnitEdit(*this);
    prefixEdit_->Create(kPrefixEditId, 0);
    prefixSpinner_ = new CUnitSpinner(*this);
    prefixSpinner_->Create(this, kPrefixSpinId);
}

void CEditBoxWithUnits::OnSize() {
    CEditBoxWithSpinner::OnSize();
    const wxSize s = GetClientSize();
    const NumberBoxLayout l = LayoutNumberBox(Kind(), s.x, s.y);
    Place(prefixEdit_ ? prefixEdit_->Control() : nullptr, l.prefix);
    Place(prefixSpinner_, l.prefixSpin);
}

void CEditBoxWithUnits::OnEnable(bool enable) { CEditBoxWithSpinner::OnEnable(enable); }

bool CEditBoxWithUnits::SetPrefix(char32_t letter) {
    if (!prefixEdit_ || prefixEdit_->IsEditing()) return false;
    WriteScope guard(*this);
    return prefixEdit_->SetPrefix(letter);
}

char32_t CEditBoxWithUnits::GetPrefix() { return prefixEdit_ ? prefixEdit_->GetPrefix() : U' '; }

void CEditBoxWithUnits::StepPrefix(int direction) {
    if (!prefixEdit_) return;
    SetPrefixError(false);
    prefixEdit_->ShowLetter(::StepPrefix(prefixEdit_->StoredPrefix(), direction));
}

void CEditBoxWithUnits::SetPrefixError(bool error) {
    if (error == prefixError_) return;
    prefixError_ = error;
    UpdateTextColours();
    Refresh();
}

bool CEditBoxWithUnits::OnKeyDown(int keyCode) {
    // Page Up and Page Down step the prefix from either field, but Up and Down do so only when the
    // prefix field has the focus; otherwise they step the number.
    const bool inPrefix = prefixEdit_ && prefixEdit_->Control() && prefixEdit_->Control()->HasFocus();
    switch (keyCode) {
        case WXK_PAGEUP: StepPrefix(+1); return true;
        case WXK_PAGEDOWN: StepPrefix(-1); return true;
        case WXK_UP:
        case WXK_DOWN:
            if (inPrefix) {
                StepPrefix(keyCode == WXK_UP ? +1 : -1);
                return true;
            }
            return CEditBoxWithSpinner::OnKeyDown(keyCode);
        default: return CEditBoxWithSpinner::OnKeyDown(keyCode);
    }
}

COLORREF CEditBoxWithUnits::TextColour(const CBoxEdit& edit) const {
    // Each field has its own error flag, told apart by the edit's address, so a wrong prefix
    // reddens the prefix and not the number.
    if (&edit == prefixEdit_) return prefixError_ ? RGB(255, 0, 0) : SystemColour(kColourWindowText);
    return CEditBoxWithSpinner::TextColour(edit);
}

void CEditBoxWithUnits::UpdateTextColours() {
    CEditBoxWithSpinner::UpdateTextColours();
    if (prefixEdit_ && prefixEdit_->Control())
        prefixEdit_->Control()->SetForegroundColour(ToWx(TextColour(*prefixEdit_)));
}

void CEditBoxWithUnits::PaintBox(CDC& dc, int w, int h) { CEditBoxWithSpinner::PaintBox(dc, w, h); }

// ---- CEditBoxForRangedNumbers ----

CEditBoxForRangedNumbers::CEditBoxForRangedNumbers(int precision, double step, int decimals)
    : CEditBoxWithSpinner(precision, step, decimals) {}

void CEditBoxForRangedNumbers::OnCreate() {
    CEditBoxWithSpinner::OnCreate();
    unitLabel_ = new wxStaticText(this, 3, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    exponentLabel_ = new wxStaticText(this, 4, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    // Hidden until SetRangedValue has chosen a band that asks for it.
    exponentLabel_->Hide();
}

void CEditBoxForRangedNumbers::OnSize() {
    CEditBoxWithSpinner::OnSize();
    const wxSize s = GetClientSize();
    const NumberBoxLayout l = LayoutNumberBox(Kind(), s.x, s.y);
    // Labels are centred vertically on their line of text.
    auto placeLabel = [&](wxStaticText* label, const CRect& r, bool show) {
        if (!label) return;
        // With a character height of 13 in a rectangle 21 high, the label is 15 high and starts 3
        // pixels down.
        const int textHeight = std::min(label->GetCharHeight() + 2, r.Height());
        label->SetSize(r.left, r.top + (r.Height() - textHeight) / 2, r.Width(), textHeight);
        label->Show(show);
    };
    placeLabel(unitLabel_, l.unitLabel, true);
    placeLabel(exponentLabel_, l.exponentLabel, ExponentShown());
}

void CEditBoxForRangedNumbers::OnEnable(bool enable) { CEditBoxWithSpinner::OnEnable(enable); }

bool CEditBoxForRangedNumbers::ExponentShown() const { return exponentLabel_ && exponentLabel_->IsShown(); }

void CEditBoxForRangedNumbers::SetFromRanged(const CRangedNumber& number) {
    SetRangedValue(number.GetValue(), number.GetUnit());
}

void CEditBoxForRangedNumbers::SetRangedValue(double value, const std::string& unit) {
    // The band is chosen while none is set and then stays, so that unit and exponent do not jump
    // as the number changes. This happens even when the test below refuses the number itself.
    if (label_ == kRangedNoBand) {
        const RangedBand band = ChooseRangedBand(value, unit);
        label_ = band.label;
        exponent_ = band.exponent;
        if (unitLabel_) unitLabel_->SetLabel(FromUtf8(label_));
        if (exponentLabel_) {
            exponentLabel_->SetLabel(wxString::Format("%d", exponent_));
            exponentLabel_->Show(band.showExponent);
        }
        // Comes after Show, because OnSize reads the exponent label's state and sets it again.
        OnSize();
    }
    // The same test as in the base SetValue; without it lastWritten_ would change though nothing
    // was written.
    if (!edit_ || (!committing_ && (edit_->IsEditing() || edit_->IsTyping()))) return;
    // The base is named because the plain SetValue is this class's override, which would call this
    // method again without end. The base stores the scaled number, so lastWritten_ is then set to
    // the unscaled one.
    CEditBoxWithSpinner::SetValue(RangedShownNumber(value, exponent_));
    lastWritten_ = value;
}

double CEditBoxForRangedNumbers::GetValue() const {
    return RangedValueOf(CEditBoxWithSpinner::GetValue(), exponent_);
}

// The unit counts only on the call that chooses the band.
void CEditBoxForRangedNumbers::SetValue(double value) { SetRangedValue(value, std::string()); }

// ---- CEditBoxTextNum ----

CEditBoxTextNum::~CEditBoxTextNum() { delete edit_; }

void CEditBoxTextNum::OnCreate() {
    edit_ = new CVexoFocusEdit(*this);
    edit_->Create(kValueEditId, 0);
}

void CEditBoxTextNum::OnSize() {
    const wxSize s = GetClientSize();
    Place(edit_ ? edit_->Control() : nullptr, LayoutNumberBox(Kind(), s.x, s.y).value);
}

void CEditBoxTextNum::SetText(const std::string& text) {
    // Unlike a number box, this one refuses during an edit even when a commit is under way.
    if (!edit_ || edit_->IsEditing()) return;
    WriteScope guard(*this);
    edit_->WriteText(text);
    edited_ = false;
}

void CEditBoxTextNum::UpdateTextColours() {
    CNumberBoxBase::UpdateTextColours();
    if (edit_ && edit_->Control()) edit_->Control()->SetForegroundColour(ToWx(TextColour(*edit_)));
}

std::string CEditBoxTextNum::GetText() const { return edit_ ? edit_->GetText() : std::string(); }
