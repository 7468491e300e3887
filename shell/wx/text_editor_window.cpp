// The desktop's in-place text editor over the design view.
#include "shell/wx/text_editor_window.h"

#include <wx/font.h>

#include <algorithm>

#include "core/circuit.h"
#include "shell/view_commands.h"
#include "shell/view_context.h"
#include "shell/vexo_view.h"
#include "shell/wx/view_canvas.h"
#include "text/rtf/rtf_reader.h"
#include "text/rtf/rtf_writer.h"
#include "text/text_part.h"
#include "ui/wx/wx_strings.h"

namespace {

// Colours are packed with red in the lowest byte: 0xFF8040 is red 0x40, green 0x80, blue 0xFF.
// FromWx is the inverse; bits above the lowest 24 are lost.
wxColour ToWx(uint32_t c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
uint32_t FromWx(const wxColour& c) { return c.Red() | (c.Green() << 8) | (static_cast<uint32_t>(c.Blue()) << 16); }


wxTextAttr AttrOf(const std::string& face, double points, bool bold, bool italic, bool underline, bool strike,
                  uint32_t colour) {
    // Sizes below one point, zero included, are raised to 1.
    wxFontInfo info(std::max(1.0, points));
    info.FaceName(FromUtf8(face)).Bold(bold).Italic(italic).Underlined(underline).Strikethrough(strike);
    wxTextAttr attr(ToWx(colour));
    attr.SetFont(wxFont(info));
    return attr;
}

wxTextAttr AttrOf(const RichTextDefaults& d) {
    return AttrOf(d.face, d.sizePoints, d.bold, d.italic, d.underline, d.strike, d.colour);
}

}  // namespace

// The form used on the sheet. canvas_ must be set before Build, which picks the border and scroll
// bar by it; throughout the class a canvas means editing in the view, none means a field in a
// dialog.
CWxTextEditorWindow::CWxTextEditorWindow(CViewCanvas* canvas, const EditorPlacement& placement)
    : canvas_(canvas), multiLine_(placement.multiLine) {
    const CRect& r = placement.rect;
    Build(canvas, wxID_ANY, wxRect(r.left, r.top, r.Width(), r.Height()), multiLine_);
    SetBackgroundColour(placement.background);
}

// The dialog form: changes go to onChange instead of a view, and Enter and Escape are left to the
// dialog.
CWxTextEditorWindow::CWxTextEditorWindow(wxWindow* parent, wxWindowID id, const wxRect& rect,
                                         std::function<void()> onChange)
    : onChange_(std::move(onChange)), multiLine_(true) {
    Build(parent, id, rect, true);
}

void CWxTextEditorWindow::Build(wxWindow* parent, wxWindowID id, const wxRect& r, bool multiLine) {
    // A single-line text gets a multi-line control too, with wrapping off; OnCharHook is what
    // keeps Enter from breaking its line.
    long style = wxTE_MULTILINE | wxTE_RICH2;
    style |= canvas_ ? (wxBORDER_NONE | wxTE_NO_VSCROLL) : wxBORDER_SUNKEN;
    style |= multiLine ? wxTE_WORDWRAP : wxTE_DONTWRAP;
    control_ = new wxTextCtrl(parent, id, wxEmptyString, r.GetPosition(),
                              wxSize(std::max(2, r.width), std::max(2, r.height)), style);
    control_->Bind(wxEVT_TEXT, &CWxTextEditorWindow::OnText, this);
    control_->Bind(wxEVT_CHAR_HOOK, &CWxTextEditorWindow::OnCharHook, this);
    control_->Bind(wxEVT_SET_FOCUS, &CWxTextEditorWindow::OnFocus, this);
    control_->Bind(wxEVT_KILL_FOCUS, &CWxTextEditorWindow::OnKillFocus, this);
}

CWxTextEditorWindow::~CWxTextEditorWindow() {
    if (GetFocusedTextField() == this) SetFocusedTextField(nullptr);
    // The control goes with the view it lies on: after the design window
    // closed there is nothing left to unbind.
    if (!control_) return;
    // Unbound before Destroy, so that focus or text events sent while the control goes down do not
    // call into this half-destroyed object.
    control_->Unbind(wxEVT_TEXT, &CWxTextEditorWindow::OnText, this);
    control_->Unbind(wxEVT_CHAR_HOOK, &CWxTextEditorWindow::OnCharHook, this);
    control_->Unbind(wxEVT_SET_FOCUS, &CWxTextEditorWindow::OnFocus, this);
    control_->Unbind(wxEVT_KILL_FOCUS, &CWxTextEditorWindow::OnKillFocus, this);
    control_->Destroy();
}

// --- The window ---

bool CWxTextEditorWindow::IsVisible() const {
    if (!control_) return false;
    // Show sets both states and Hide clears both; the deferred close in OnKillFocus relies on this
    // to leave a hidden editor alone.
    return control_->IsShown() && control_->IsEnabled();
}

void CWxTextEditorWindow::Show() {
    if (!control_) return;
    // Enabled and shown before SetFocus, since a disabled or hidden control cannot take the focus.
    control_->Enable();
    control_->Show();
    control_->SetFocus();
    control_->Refresh();
}

void CWxTextEditorWindow::Hide() {
    if (!control_) return;
    // Read before hiding, because hiding the control moves the focus away from it.
    const bool focused = wxWindow::FindFocus() == control_;
    // Hidden rather than shrunk: a text control a few pixels high lays its
    // scroll bar out below zero.
    control_->Hide();
    control_->Disable();
    if (GetFocusedTextField() == this) SetFocusedTextField(nullptr);
    // The qualified call uses wxWindow's own SetFocus, passing over any override in the canvas
    // class.
    if (focused && canvas_) canvas_->wxWindow::SetFocus();
}

void CWxTextEditorWindow::Invalidate() {
    if (!control_) return;
    control_->Refresh();
}

void CWxTextEditorWindow::SetBackgroundColour(uint32_t colour) {
    if (!control_) return;
    // The view's edit fields are white whatever the text's own fill (the
    // text shows its fill again once the editing ends); elsewhere the
    // editor takes the colour it is given.
    control_->SetBackgroundColour(ToWx(canvas_ ? CVexoView::OnCtlColor() : colour));
    control_->Refresh();
}

void CWxTextEditorWindow::SetDefaultFormat(const RichTextDefaults& format) {
    if (!control_) return;
    // Kept as the fallback for loaded runs without a font, size or colour, and for saving. Text
    // already present is restyled as a whole, so its individual formats are lost.
    defaults_ = format;
    const wxTextAttr attr = AttrOf(format);
    control_->SetDefaultStyle(attr);
    if (control_->GetLastPosition() > 0) control_->SetStyle(0, control_->GetLastPosition(), attr);
}

void CWxTextEditorWindow::SetSelectionFormat(const RichTextDefaults& format) {
    if (!control_) return;
    long from = 0, to = 0;
    control_->GetSelection(&from, &to);
    // Without a selection the whole text is formatted. ToggleSelectionEffect differs: it then does
    // nothing.
    if (from == to) {
        from = 0;
        to = control_->GetLastPosition();
    }
    control_->SetStyle(from, to, AttrOf(format));
}

void CWxTextEditorWindow::SetTextLimit(int characters) {
    if (!control_) return;
    // 0 means no limit, and negative values become 0. Text already in the control is not cut here
    // but at its next change, in OnText.
    limit_ = std::max(0, characters);
}

// --- Content ---

void CWxTextEditorWindow::ReplaceContent(const RichTextDocument& doc) {
    // Clear and AppendText send text events; while this is set OnText neither cuts to the limit
    // nor reports a change.
    loading_ = true;
    control_->Clear();
    bool first = true;
    for (const RichParagraph& para : doc.paragraphs) {
        // Line breaks go between paragraphs, not after the last: three paragraphs give two breaks,
        // which SaveRtf turns back into three.
        if (!first) control_->AppendText("\n");
        first = false;
        for (const RichTextRun& run : para.runs) {
            const RichFont* font = doc.FontOf(run.style);
            // Run sizes are in half points, so 25 means 12.5 points; 0 or less takes the default
            // size.
            const double points = run.style.sizeHalfPoints > 0 ? run.style.sizeHalfPoints / 2.0 : defaults_.sizePoints;
            control_->SetDefaultStyle(AttrOf(font ? font->name : defaults_.face, points, run.style.bold, run.style.italic,
                                             run.style.underline, run.style.strike,
                                             run.style.colour.value_or(defaults_.colour)));
            control_->AppendText(FromUtf8(run.text));
        }
    }
    // Otherwise text typed next would continue in the style of the last run loaded.
    control_->SetDefaultStyle(AttrOf(defaults_));
    control_->SetInsertionPointEnd();
    loading_ = false;
}

void CWxTextEditorWindow::LoadRtf(std::string_view rtf) {
    if (!control_) return;
    ReplaceContent(ReadRtf(rtf));
}

void CWxTextEditorWindow::LoadPlainText(std::string_view utf8) {
    if (!control_) return;
    ReplaceContent(MakeRichTextFromPlain(utf8, defaults_));
}

// Walks the text character by character and gathers neighbours of equal style into runs: a bold
// "ab" followed by a plain "c" gives two runs. A line break closes the run and begins a new
// paragraph without being stored itself.
std::string CWxTextEditorWindow::SaveRtf() const {
    if (!control_) return {};
    RichTextDocument doc;
    // Finds the face in the document's font table or adds it. Numbers follow the order of first
    // use, so the first face gets 0 and the second 1.
    const auto fontNumber = [&doc](const std::string& face) {
        for (const RichFont& f : doc.fonts)
            if (f.name == face) return f.number;
        RichFont f;
        f.number = static_cast<int>(doc.fonts.size());
        f.name = face;
        f.family = "swiss";
        doc.fonts.push_back(f);
        return f.number;
    };
    // There is one paragraph from the start: flush writes to the last one, and an empty text still
    // gives a document with a paragraph.
    doc.paragraphs.emplace_back();
    const wxString value = control_->GetValue();
    const long last = control_->GetLastPosition();
    std::string text;
    RichCharStyle style;
    bool open = false;
    const auto flush = [&] {
        if (open && !text.empty()) doc.paragraphs.back().runs.push_back(RichTextRun{text, style});
        text.clear();
        open = false;
    };
    // Bounded by both lengths, since i serves as a position in the control and as an index into
    // the string.
    for (long i = 0; i < last && i < static_cast<long>(value.length()); ++i) {
        const wxUniChar ch = value[static_cast<size_t>(i)];
        if (ch == '\n') {
            flush();
            doc.paragraphs.emplace_back();
            continue;
        }
        wxTextAttr attr;
        control_->GetStyle(i, attr);
        RichCharStyle s;
        const wxFont font = attr.HasFont() ? attr.GetFont() : control_->GetFont();
        s.fontNumber = fontNumber(font.IsOk() && !font.GetFaceName().empty() ? ToUtf8(font.GetFaceName()) : defaults_.face);
        const double points = font.IsOk() ? font.GetFractionalPointSize() : defaults_.sizePoints;
        // Rounded to the nearest half point: 10.3 points give 20.6 + 0.5, cut to 21, which is 10.5
        // points.
        s.sizeHalfPoints = static_cast<int>(points * 2 + 0.5);
        s.bold = font.IsOk() && font.GetWeight() >= wxFONTWEIGHT_BOLD;
        s.italic = font.IsOk() && font.GetStyle() == wxFONTSTYLE_ITALIC;
        s.underline = font.IsOk() && font.GetUnderlined();
        s.strike = font.IsOk() && font.GetStrikethrough();
        s.colour = attr.HasTextColour() ? FromWx(attr.GetTextColour()) : defaults_.colour;
        // open tells a run in progress from the state after a flush, when style still holds the
        // previous run's value and must not be compared.
        if (!open || !(s == style)) {
            flush();
            style = s;
            open = true;
        }
        text += ToUtf8(wxString(ch));
    }
    flush();
    return WriteRtf(doc);
}

std::string CWxTextEditorWindow::GetPlainText() const {
    if (!control_) return {};
    return ToUtf8(control_->GetValue());
}

void CWxTextEditorWindow::SetTextColourAll(uint32_t colour) {
    if (!control_) return;
    defaults_.colour = colour;
    // Carries a colour only, so SetStyle leaves each character's font as it is.
    wxTextAttr attr;
    attr.SetTextColour(ToWx(colour));
    const long last = control_->GetLastPosition();
    if (last > 0) control_->SetStyle(0, last, attr);
    // The current default style is read and changed rather than replaced, so typing keeps its font
    // and takes the new colour.
    wxTextAttr def = control_->GetDefaultStyle();
    def.SetTextColour(ToWx(colour));
    control_->SetDefaultStyle(def);
    control_->Refresh();
}

uint32_t CWxTextEditorWindow::TextColour() const {
    if (!control_) return defaults_.colour;
    wxTextAttr attr;
    // The first character speaks for the whole text; an empty control, or one that gives no
    // colour, falls back to the default.
    if (control_->GetLastPosition() > 0 && control_->GetStyle(0, attr) && attr.HasTextColour())
        return FromWx(attr.GetTextColour());
    return defaults_.colour;
}

// True only if each selected character has the effect. No selection or an unknown effect gives
// false.
bool CWxTextEditorWindow::SelectionHasEffect(uint32_t effect) const {
    if (!control_) return false;
    long from = 0, to = 0;
    control_->GetSelection(&from, &to);
    if (from == to) return false;
    for (long i = from; i < to; ++i) {
        wxTextAttr attr;
        control_->GetStyle(i, attr);
        const wxFont f = attr.HasFont() ? attr.GetFont() : control_->GetFont();
        bool has = false;
        switch (effect) {
            case kEditorEffectBold: has = f.GetWeight() >= wxFONTWEIGHT_BOLD; break;
            case kEditorEffectItalic: has = f.GetStyle() == wxFONTSTYLE_ITALIC; break;
            case kEditorEffectUnderline: has = f.GetUnderlined(); break;
            case kEditorEffectStrike: has = f.GetStrikethrough(); break;
            default: break;
        }
        if (!has) return false;
    }
    return true;
}

void CWxTextEditorWindow::ToggleSelectionEffect(uint32_t effect) {
    if (!control_) return;
    long from = 0, to = 0;
    control_->GetSelection(&from, &to);
    if (from == to) return;
    // Decided once, before the loop alters anything. With "ab" selected and only "a" bold, the
    // answer is on and both become bold; a second call finds both bold and turns it off.
    const bool on = !SelectionHasEffect(effect);
    for (long i = from; i < to; ++i) {
        wxTextAttr attr;
        control_->GetStyle(i, attr);
        // Each character's own font is taken and changed, so a selection of mixed faces and sizes
        // keeps them and differs only in the effect.
        wxFont f = attr.HasFont() ? attr.GetFont() : control_->GetFont();
        switch (effect) {
            case kEditorEffectBold: f.SetWeight(on ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL); break;
            case kEditorEffectItalic: f.SetStyle(on ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL); break;
            case kEditorEffectUnderline: f.SetUnderlined(on); break;
            case kEditorEffectStrike: f.SetStrikethrough(on); break;
            default: break;
        }
        wxTextAttr changed;
        changed.SetFont(f);
        control_->SetStyle(i, i + 1, changed);
    }
}

// --- The edit commands ---

bool CWxTextEditorWindow::CanUndo() const {
    if (!control_) return false;
    return control_->CanUndo();
}
void CWxTextEditorWindow::Undo() {
    if (!control_) return;
    control_->Undo();
}
void CWxTextEditorWindow::Cut() {
    if (!control_) return;
    control_->Cut();
}
void CWxTextEditorWindow::Copy() {
    if (!control_) return;
    control_->Copy();
}
void CWxTextEditorWindow::Paste() {
    if (!control_) return;
    control_->Paste();
}
void CWxTextEditorWindow::SelectAll() {
    if (!control_) return;
    control_->SelectAll();
}
void CWxTextEditorWindow::SelectWholeText() {
    if (!control_) return;
    control_->SelectAll();
    // Selected again after the current events, since a click or focus change still in progress can
    // put the caret down and drop the selection. By then the control may be gone or hidden, hence
    // the test.
    control_->CallAfter([ctrl = control_] {
        if (ctrl && ctrl->IsShown()) ctrl->SelectAll();
    });
}
bool CWxTextEditorWindow::HasSelection() const {
    if (!control_) return false;
    long from = 0, to = 0;
    control_->GetSelection(&from, &to);
    return from != to;
}
bool CWxTextEditorWindow::IsReadOnly() const {
    if (!control_) return false;
    return !control_->IsEditable();
}

// --- Events ---

void CWxTextEditorWindow::OnText(wxCommandEvent& event) {
    if (!control_) return;
    event.Skip();
    if (loading_) return;
    if (limit_ > 0 && control_->GetLastPosition() > limit_) {
        // Remove sends another text event, which the flag makes OnText ignore. The cut is made at
        // the end, wherever the typing was: with a limit of 10 and 12 characters, positions 10 to
        // 12 go.
        loading_ = true;
        control_->Remove(limit_, control_->GetLastPosition());
        loading_ = false;
    }
    // Turning notify_ off silences the report only; the limit above still applies.
    if (!notify_) return;
    if (!canvas_) {
        if (onChange_) onChange_();
        return;
    }
    // The view asks the text's owner whether it takes what was typed.
    if (CVexoView* view = canvas_->GetView()) view->OnCommand(kCmdAnswerEdited);
}

void CWxTextEditorWindow::OnCharHook(wxKeyEvent& event) {
    if (!control_) return;
    const int key = event.GetKeyCode();
    // Backspace and Delete belong to the field, not to the view's delete
    // command.
    if ((key == WXK_BACK || key == WXK_DELETE) && !event.HasAnyModifiers()) {
        long from = 0, to = 0;
        control_->GetSelection(&from, &to);
        // Without a selection one character goes: with the caret at 3, Backspace removes 2 to 3
        // and Delete 3 to 4. At the start or end of the text nothing is removed.
        if (from == to) {
            const long at = control_->GetInsertionPoint();
            if (key == WXK_BACK && at > 0) {
                from = at - 1;
                to = at;
            } else if (key == WXK_DELETE && at < control_->GetLastPosition()) {
                from = at;
                to = at + 1;
            }
        }
        if (from != to) control_->Remove(from, to);
        // Returning without Skip uses the key up even when nothing was removed, so it does not
        // travel on as a command.
        return;
    }
    // Enter and Escape end an editing on the sheet only; in a dialog
    // they are the dialog's.
    if (!canvas_) {
        event.Skip();
        return;
    }
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !multiLine_) {
        // A single-line text ends its editing with Enter, unless what was
        // typed is refused (it stays in the editor, in red).
        control_->CallAfter([] { GetTextEditorHost().Commit(); });
        return;
    }
    if (key == WXK_ESCAPE) {
        control_->CallAfter([] { GetTextEditorHost().Cancel(); });
        return;
    }
    event.Skip();
}

void CWxTextEditorWindow::OnFocus(wxFocusEvent& event) {
    if (!control_) return;
    SetFocusedTextField(this);
    event.Skip();
}

void CWxTextEditorWindow::OnKillFocus(wxFocusEvent& event) {
    if (!control_) return;
    // Only when this editor is still the registered one: another field may have taken the place
    // already, and clearing it would cut that field off.
    if (GetFocusedTextField() == this) SetFocusedTextField(nullptr);
    event.Skip();
    if (!canvas_) return;
    // The design takes the value when the field loses the focus (once the
    // focus has settled: a click on the same text opens it again).
    control_->CallAfter([this] {
        TextEditorHost& host = GetTextEditorHost();
        // Closes only if the host still works with this editor, it has not been hidden meanwhile,
        // and the focus did not come back to it.
        if (host.Window() == this && IsVisible() && wxWindow::FindFocus() != control_.get()) host.Close();
    });
}

// --- Factory and hooks ---

std::unique_ptr<RichTextEditorWindow> CWxTextEditorFactory::Create(const EditorPlacement& placement) {
    CVexoView* view = ViewCtx().activeView;
    // The editor needs a canvas as its parent; without an active view, or with one whose window is
    // not a CViewCanvas, no editor is made.
    auto* canvas = view ? dynamic_cast<CViewCanvas*>(&view->Window()) : nullptr;
    if (!canvas) return nullptr;
    return std::make_unique<CWxTextEditorWindow>(canvas, placement);
}

namespace {

// Accepts the active view only, and under the same canvas condition as Create, so a view found
// here is one an editor can be placed on. info is optional and is left untouched on failure.
bool FindActiveView(CCircuit* design, TextViewInfo* info) {
    CVexoView* view = ViewCtx().activeView;
    if (!view || view->GetDesign() != design || !dynamic_cast<CViewCanvas*>(&view->Window())) return false;
    if (info) {
        info->zoom = view->GetZoomFactor();
        info->scroll = view->GetScrollPosition();
    }
    return true;
}

}  // namespace

void InstallTextEditor(CWxTextEditorFactory* factory) {
    TextEditorHost& host = GetTextEditorHost();
    // Removing the factory resets the host as a whole, and the view hook is emptied with it.
    if (!factory) host.Reset();
    else host.SetFactory(factory);
    GetTextPartHooks().findView = factory ? &FindActiveView : nullptr;
}
