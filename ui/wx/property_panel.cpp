#include "ui/wx/property_panel.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/ctrlsub.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <vector>

#include "platform/saturate.h"
#include "platform/numbers/number_text.h"
#include "ui/number_box_rules.h"
#include "ui/wx/buttons.h"
#include "ui/wx/colour_button.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/group_box.h"
#include "ui/wx/wx_bitmaps.h"
#include "graphics/system_colours.h"
#include "ui/wx/number_boxes.h"
#include "ui/wx/wx_strings.h"

namespace {


// Replaces `old` by `replacement` (already created at its place): the
// same id, and the same place in the tab order.
void TakePlaceOf(wxWindow* old, wxWindow* replacement) {
    replacement->MoveAfterInTabOrder(old);
    old->Destroy();
}

}  // namespace

CPropertyPanel::CPropertyPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        PaintThroughBitmap(this, [this](CDC& dc, int w, int h) {
            dc.FillSolidRect(CRect(0, 0, w, h), SystemColour(kColourButtonFace));
            for (wxWindow* child : GetChildren())
                if (auto* group = dynamic_cast<CDlgGroupBox*>(child)) group->DrawFrame(dc);
        });
    });
    Bind(wxEVT_BUTTON, &CPropertyPanel::OnCommandEvent, this);
    Bind(wxEVT_CHECKBOX, &CPropertyPanel::OnCommandEvent, this);
    Bind(wxEVT_RADIOBUTTON, &CPropertyPanel::OnCommandEvent, this);
    Bind(wxEVT_CHOICE, &CPropertyPanel::OnCommandEvent, this);
    Bind(wxEVT_COMBOBOX, &CPropertyPanel::OnCommandEvent, this);
    Bind(wxEVT_LISTBOX, &CPropertyPanel::OnCommandEvent, this);
    // A plain text or combo box of the page (a name, a label) reports its
    // typed changes as a click does; the number boxes report their own.
    Bind(wxEVT_TEXT, &CPropertyPanel::OnTextEvent, this);
}

void CPropertyPanel::UpdateData(bool save) {
    const bool wasSaving = saving_, wasExchanging = exchanging_;
    saving_ = save;
    exchanging_ = true;
    DoDataExchange(*this);
    saving_ = wasSaving;
    exchanging_ = wasExchanging;
}

void CPropertyPanel::DoDataExchange(PropertyExchange&) {}

void CPropertyPanel::OnBoxChanged(int id) {
    if (exchanging_) return;
    UpdateData(true);
    if (wxWindow* box = FindControl(id)) box->Refresh();
    UpdateData(false);
}

void CPropertyPanel::OnBoxTyped(int) {
    if (!exchanging_) UpdateData(false);
}

void CPropertyPanel::OnBoxFocus(int, bool) {}

void CPropertyPanel::OnGroupToggled(int) {}

void CPropertyPanel::OnControlCommand(int id) { OnBoxChanged(id); }

void CPropertyPanel::OnCommandEvent(wxCommandEvent& e) {
    auto* source = dynamic_cast<wxWindow*>(e.GetEventObject());
    const int id = source ? ControlIdOf(source) : e.GetId();
    if (id < kFirstCommandId || id > kLastCommandId) {
        e.Skip();
        return;
    }
    if (exchanging_) return;
    // A choice sent at once stands for the text change that came with it.
    pendingText_.erase(id);
    OnControlCommand(id);
}

// A change of a text or combo box's text is one command, sent once the
// toolkit's events for it are handled: a typed key over a selection comes
// as a removal and an insertion, and a combo box picked by the keyboard
// changes its text as well. The exchange's own writes send nothing.
void CPropertyPanel::OnTextEvent(wxCommandEvent& e) {
    auto* source = dynamic_cast<wxWindow*>(e.GetEventObject());
    const int id = source ? ControlIdOf(source) : 0;
    if (!source || source->GetParent() != this || id < kFirstCommandId || id > kLastCommandId) {
        e.Skip();
        return;
    }
    if (auto* entry = dynamic_cast<wxTextCtrl*>(source)) {
        WatchTextEdit(entry, id);
        if (!exchanging_) textEntries_[id].On(EntryEvent::Changed, ToUtf8(entry->GetValue()), false);
    }
    if (exchanging_ || !pendingText_.insert(id).second) return;
    CallAfter([this, id] {
        if (pendingText_.erase(id) == 0 || exchanging_ || !FindControl(id)) return;
        OnControlCommand(id);
    });
}

// A plain text box's edit ends with Enter or when the box loses the focus:
// the page hears of it as of a number box losing the focus, then shows
// what the part made of the text.
void CPropertyPanel::WatchTextEdit(wxTextCtrl* entry, int id) {
    if (!watchedText_.insert(id).second) return;
    entry->Bind(wxEVT_KILL_FOCUS, [this, id](wxFocusEvent& e) {
        e.Skip();
        FinishTextEdit(id);
    });
    entry->Bind(wxEVT_KEY_DOWN, [this, id](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE && CancelTextEdit(id)) return;
        e.Skip();
        if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) FinishTextEdit(id);
    });
}

void CPropertyPanel::FinishTextEdit(int id) {
    if (IsBeingDeleted() || exchanging_ || !FindControl(id)) return;
    // The last keys reach the part first.
    if (pendingText_.erase(id) != 0) OnControlCommand(id);
    textEntries_[id].Begin(GetControlText(id));
    OnBoxFocus(id, false);
    UpdateData(false);
}

bool CPropertyPanel::CancelTextEdit(int id) {
    auto* entry = dynamic_cast<wxTextCtrl*>(FindControl(id));
    if (IsBeingDeleted() || exchanging_ || !entry) return false;
    TypedEntry& typed = textEntries_[id];
    const EntryStep step = typed.On(EntryEvent::Escape, ToUtf8(entry->GetValue()), false);
    if (!step.restore) return false;
    // The part takes the text back as if it had been typed (and so drops
    // what it held of the edit and its red marking); then the edit ends.
    pendingText_.erase(id);
    entry->ChangeValue(FromUtf8(typed.Before()));
    entry->SetInsertionPointEnd();
    OnControlCommand(id);
    OnBoxFocus(id, false);
    UpdateData(false);
    return true;
}

wxWindow* CPropertyPanel::FindControl(int id) const { return FindChildByControlId(this, id); }

void CPropertyPanel::TakeTypedEntries() {
    if (IsBeingDeleted() || exchanging_) return;
    std::vector<int> boxes, texts;
    for (wxWindow* child : GetChildren()) {
        const int id = ControlIdOf(child);
        if (auto* box = dynamic_cast<CEditBoxWithSpinner*>(child); box && box->Edit().IsTyping()) boxes.push_back(id);
        if (dynamic_cast<wxTextCtrl*>(child) && pendingText_.count(id)) texts.push_back(id);
    }
    // Each by its id: taking one rewrites the page.
    for (int id : boxes)
        if (auto* box = dynamic_cast<CEditBoxWithSpinner*>(FindControl(id)); box && box->Edit().IsTyping())
            box->Edit().EndEntry(EntryEvent::FocusLost);
    for (int id : texts) FinishTextEdit(id);
}

bool CPropertyPanel::HasControl(int controlId) const { return FindControl(controlId) != nullptr; }

void CPropertyPanel::ExchangeDouble(int controlId, double& value) {
    wxWindow* w = FindControl(controlId);
    if (!w) return;
    if (auto* box = dynamic_cast<CEditBoxWithSpinner*>(w)) {
        if (!saving_) box->SetValue(value);
        else value = box->IsEdited() ? box->GetValue() : box->LastWrittenValue();
        return;
    }
    std::string text;
    if (!saving_) {
        text = FormatDouble("%.15g", value);
        SetControlText(controlId, text);
    } else {
        value = ParseLeadingNumber(GetControlText(controlId));
    }
}

void CPropertyPanel::ExchangeInt(int controlId, int& value) {
    wxWindow* w = FindControl(controlId);
    if (auto* button = dynamic_cast<CVexoColorButton*>(w)) {
        if (saving_) value = static_cast<int>(button->GetColour());
        else button->SetColour(static_cast<COLORREF>(value));
        return;
    }
    // A list's number is its selection; a radio button's is the place of
    // the checked button in the group from it on (-1 for none). So parts
    // exchange combo boxes and radio groups by index.
    if (dynamic_cast<wxControlWithItems*>(w)) {
        if (!saving_) SetListSelection(controlId, value);
        else value = GetListSelection(controlId);
        return;
    }
    if (auto* radio = dynamic_cast<wxRadioButton*>(w)) {
        int index = 0;
        if (saving_) value = -1;
        for (wxRadioButton* b = radio; b; b = b->GetNextInGroup(), ++index) {
            if (!saving_ && index == value) b->SetValue(true);
            if (saving_ && b->GetValue()) value = index;
        }
        return;
    }
    double v = value;
    ExchangeDouble(controlId, v);
    if (saving_) value = SaturateToInt(v < 0 ? v - 0.5 : v + 0.5);
}

void CPropertyPanel::ExchangeText(int controlId, std::string& value) {
    wxWindow* w = FindControl(controlId);
    if (!w) return;
    if (auto* box = dynamic_cast<CEditBoxWithSpinner*>(w)) {
        if (!saving_) {
            box->SetValue(ParseLeadingNumber(value));
            if (!box->IsEdited()) box->SetLastWrittenText(value);
        } else if (box->IsEdited()) {
            value = box->Edit().GetText();
        } else {
            value = !box->LastWrittenText().empty() ? box->LastWrittenText()
                                                    : FormatDouble("%.17g", box->LastWrittenValue());
        }
        return;
    }
    if (auto* text = dynamic_cast<CEditBoxTextNum*>(w)) {
        if (!saving_) text->SetText(value);
        else value = text->GetText();
        return;
    }
    if (!saving_) SetControlText(controlId, value);
    else value = GetControlText(controlId);
}

void CPropertyPanel::ExchangeCheck(int controlId, bool& value) {
    if (!HasControl(controlId)) return;
    if (!saving_) SetCheck(controlId, value ? 1 : 0);
    else value = GetCheck(controlId) != 0;
}

void CPropertyPanel::MarkInvalid(int controlId, bool invalid) {
    wxWindow* w = FindControl(controlId);
    if (auto* box = dynamic_cast<CNumberBoxBase*>(w)) {
        box->SetError(invalid);
    } else if (auto* entry = dynamic_cast<wxTextCtrl*>(w)) {
        // A plain text box shows a refused entry in red text.
        const wxColour red(255, 0, 0);
        if ((entry->GetForegroundColour() == red) != invalid) {
            entry->SetForegroundColour(invalid ? red : wxNullColour);
            entry->Refresh();
        }
    }
}

void CPropertyPanel::MarkPrefixInvalid(int controlId, bool invalid) {
    if (auto* box = dynamic_cast<CEditBoxWithUnits*>(FindControl(controlId))) box->SetPrefixError(invalid);
}

void CPropertyPanel::EnableControl(int controlId, bool enable) {
    if (wxWindow* w = FindControl(controlId)) w->Enable(enable);
}

void CPropertyPanel::ShowControl(int controlId, bool show) {
    if (wxWindow* w = FindControl(controlId)) w->Show(show);
}

bool CPropertyPanel::GetTypedEntry(int controlId, std::string& text, double& value) const {
    auto* box = dynamic_cast<CEditBoxWithSpinner*>(FindControl(controlId));
    if (!box || !box->Edit().IsTyping()) return false;
    text = box->Edit().GetText();
    value = box->GetValue();
    return true;
}

bool CPropertyPanel::IsEdited(int controlId) const {
    if (auto* box = dynamic_cast<CNumberBoxBase*>(FindControl(controlId))) return box->IsEdited();
    return true;
}

void CPropertyPanel::ExchangePrefix(int controlId, std::string& letter) {
    auto* box = dynamic_cast<CEditBoxWithUnits*>(FindControl(controlId));
    if (!box) return;
    if (!saving_) {
        box->SetPrefix(PrefixLetterOf(letter));
    } else {
        const char32_t c = box->GetPrefix();
        letter = c == U' ' ? std::string(" ") : PrefixLetterText(c);
    }
}

void CPropertyPanel::ExchangeRanged(int controlId, double& value, const std::string& unit) {
    auto* box = dynamic_cast<CEditBoxForRangedNumbers*>(FindControl(controlId));
    if (!box) {
        ExchangeDouble(controlId, value);
        return;
    }
    if (!saving_) box->SetRangedValue(value, unit);
    else value = box->IsEdited() ? box->GetValue() : box->LastWrittenValue();
}

std::string CPropertyPanel::GetControlText(int controlId) const {
    wxWindow* w = FindControl(controlId);
    if (!w) return {};
    if (auto* box = dynamic_cast<CEditBoxWithSpinner*>(w)) return box->Edit().GetText();
    if (auto* text = dynamic_cast<CEditBoxTextNum*>(w)) return text->GetText();
    if (auto* entry = dynamic_cast<wxTextCtrl*>(w)) return ToUtf8(entry->GetValue());
    if (auto* combo = dynamic_cast<wxComboBox*>(w)) return ToUtf8(combo->GetValue());
    if (auto* items = dynamic_cast<wxControlWithItems*>(w)) return ToUtf8(items->GetStringSelection());
    return ToUtf8(w->GetLabel());
}

void CPropertyPanel::SetControlText(int controlId, const std::string& text) {
    wxWindow* w = FindControl(controlId);
    if (!w) return;
    FlagScope written(exchanging_);  // the page's own writes start no exchange
    if (auto* box = dynamic_cast<CEditBoxWithSpinner*>(w)) box->SetValue(ParseLeadingNumber(text));
    else if (auto* num = dynamic_cast<CEditBoxTextNum*>(w)) num->SetText(text);
    else if (auto* entry = dynamic_cast<wxTextCtrl*>(w)) {
        // Written back unchanged, the box keeps the place the user types at.
        if (entry->GetValue() != FromUtf8(text)) entry->ChangeValue(FromUtf8(text));
        // What the page shows while nobody types is what Escape puts back.
        if (TypedEntry& typed = textEntries_[controlId]; !typed.IsTyping()) typed.Begin(text);
    }
    else if (auto* combo = dynamic_cast<wxComboBox*>(w)) combo->ChangeValue(FromUtf8(text));
    else w->SetLabel(FromUtf8(text));
}

int CPropertyPanel::GetCheck(int controlId) const {
    wxWindow* w = FindControl(controlId);
    if (auto* check = dynamic_cast<wxCheckBox*>(w)) {
        if (check->Is3State() && check->Get3StateValue() == wxCHK_UNDETERMINED) return 2;
        return check->GetValue() ? 1 : 0;
    }
    if (auto* radio = dynamic_cast<wxRadioButton*>(w)) return radio->GetValue() ? 1 : 0;
    if (auto* button = dynamic_cast<CPanelButton*>(w)) return button->GetCheck() ? 1 : 0;
    return 0;
}

void CPropertyPanel::SetCheck(int controlId, int state) {
    wxWindow* w = FindControl(controlId);
    if (auto* check = dynamic_cast<wxCheckBox*>(w)) {
        if (check->Is3State()) check->Set3StateValue(state == 2 ? wxCHK_UNDETERMINED : state ? wxCHK_CHECKED : wxCHK_UNCHECKED);
        else check->SetValue(state != 0);
    } else if (auto* radio = dynamic_cast<wxRadioButton*>(w)) {
        radio->SetValue(state != 0);
    } else if (auto* button = dynamic_cast<CPanelButton*>(w)) {
        button->SetCheck(state == 1);
    }
}

void CPropertyPanel::ClearList(int controlId) {
    FlagScope written(exchanging_);  // the page's own writes start no exchange
    if (auto* items = dynamic_cast<wxControlWithItems*>(FindControl(controlId))) items->Clear();
}

int CPropertyPanel::AddListItem(int controlId, const std::string& text, intptr_t itemData) {
    auto* items = dynamic_cast<wxControlWithItems*>(FindControl(controlId));
    if (!items) return -1;
    FlagScope written(exchanging_);  // the page's own writes start no exchange
    return items->Append(FromUtf8(text), reinterpret_cast<void*>(itemData));
}

int CPropertyPanel::GetListCount(int controlId) const {
    auto* items = dynamic_cast<wxControlWithItems*>(FindControl(controlId));
    return items ? static_cast<int>(items->GetCount()) : 0;
}

std::string CPropertyPanel::GetListItemText(int controlId, int index) const {
    auto* items = dynamic_cast<wxControlWithItems*>(FindControl(controlId));
    if (!items || index < 0 || index >= static_cast<int>(items->GetCount())) return {};
    return ToUtf8(items->GetString(index));
}

intptr_t CPropertyPanel::GetListItemData(int controlId, int index) const {
    auto* items = dynamic_cast<wxControlWithItems*>(FindControl(controlId));
    if (!items || index < 0 || index >= static_cast<int>(items->GetCount())) return 0;
    return reinterpret_cast<intptr_t>(items->GetClientData(index));
}

int CPropertyPanel::GetListSelection(int controlId) const {
    auto* items = dynamic_cast<wxControlWithItems*>(FindControl(controlId));
    if (!items) return -1;
    const int s = items->GetSelection();
    return s == wxNOT_FOUND ? -1 : s;
}

void CPropertyPanel::SetListSelection(int controlId, int index) {
    auto* items = dynamic_cast<wxControlWithItems*>(FindControl(controlId));
    if (!items) return;
    // A combo box's text follows its selection: the toolkit reports that as
    // typing, which is not the user's.
    FlagScope written(exchanging_);  // the page's own writes start no exchange
    items->SetSelection(index >= 0 && index < static_cast<int>(items->GetCount()) ? index : wxNOT_FOUND);
}

bool CPropertyPanel::ReplaceWithStaticBitmap(int controlId, int bitmapId) {
    wxWindow* old = FindControl(controlId);
    if (!old) return false;
    auto* picture = new CStaticBitmap;
    picture->Create(this, wxID_ANY, old->GetRect());
    picture->SetBitmap(bitmapId);
    TakePlaceOf(old, picture);
    SetControlId(picture, controlId);
    return true;
}

CDlgGroupBox* CPropertyPanel::ReplaceWithGroupBox(int controlId, bool expanded) {
    wxWindow* old = FindControl(controlId);
    if (!old) return nullptr;
    auto* group = new CDlgGroupBox(ToUtf8(old->GetLabel()), expanded);
    // Made while the placeholder still stands, so that the ids it gathers
    // are those of the page; its own id is left out.
    group->Create(this, controlId, old->GetRect());
    TakePlaceOf(old, group);
    return group;
}

bool CPropertyPanel::ReplaceWithPanelButton(int controlId, int bitmapId, int checkButton) {
    wxWindow* old = FindControl(controlId);
    if (!old) return false;
    std::string tip = ToUtf8(old->GetLabel());
    if (const size_t nl = tip.find('\n'); nl != std::string::npos) tip = tip.substr(nl + 1);
    auto* button = new CPanelButton(bitmapId, checkButton != 0);
    button->Create(this, wxID_ANY, old->GetRect());
    button->SetTooltipText(tip, true);
    button->Enable(old->IsThisEnabled());
    TakePlaceOf(old, button);
    SetControlId(button, controlId);
    return true;
}

uint32_t CPropertyPanel::GetControlColour(int controlId) const {
    auto* button = dynamic_cast<CVexoColorButton*>(FindControl(controlId));
    return button ? button->GetColour() : kAutomaticColour;
}

void CPropertyPanel::SetControlColour(int controlId, uint32_t colour) {
    if (auto* button = dynamic_cast<CVexoColorButton*>(FindControl(controlId))) button->SetColour(colour);
}

property_protocol::ScrollCode ScrollCodeOf(wxEventType type) {
    using property_protocol::ScrollCode;
    if (type == wxEVT_SCROLLWIN_LINEUP) return ScrollCode::LineUp;
    if (type == wxEVT_SCROLLWIN_LINEDOWN) return ScrollCode::LineDown;
    if (type == wxEVT_SCROLLWIN_PAGEUP) return ScrollCode::PageUp;
    if (type == wxEVT_SCROLLWIN_PAGEDOWN) return ScrollCode::PageDown;
    if (type == wxEVT_SCROLLWIN_THUMBTRACK) return ScrollCode::ThumbTrack;
    if (type == wxEVT_SCROLLWIN_THUMBRELEASE) return ScrollCode::ThumbPosition;
    if (type == wxEVT_SCROLLWIN_TOP) return ScrollCode::Top;
    if (type == wxEVT_SCROLLWIN_BOTTOM) return ScrollCode::Bottom;
    return ScrollCode::Other;
}
