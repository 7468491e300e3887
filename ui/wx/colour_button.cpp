/*
 * Draws a colour button, runs the popup grid it opens and reports the choice to the button's
 * parent. Click creates a CColourPopup, and the two point at each other until an end message or
 * Detach breaks the link. Mouse and key input passes through ChangeSelection, which previews a
 * cell, and finishes in EndSelection, which may run the colour dialog before it calls
 * OnPopupMessage. The button turns that report into command events, which the parent handles
 * before the call returns. The rest exchanges the colour with property pages and builds the button
 * from templates.
 */
#include "ui/wx/colour_button.h"

#include <wx/app.h>
#include <wx/colordlg.h>
#include <wx/display.h>
#include <wx/frame.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "graphics/bitmap.h"
#include "graphics/font.h"
#include "graphics/system_colours.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/property_panel.h"
#include "ui/wx/wx_bitmaps.h"
#include "ui/wx/wx_strings.h"

wxDEFINE_EVENT(VEXO_EVT_COLOUR_PREVIEW, wxCommandEvent);
wxDEFINE_EVENT(VEXO_EVT_COLOUR_DROPDOWN, wxCommandEvent);
wxDEFINE_EVENT(VEXO_EVT_COLOUR_CLOSEUP, wxCommandEvent);
wxDEFINE_EVENT(VEXO_EVT_COLOUR_ACCEPTED, wxCommandEvent);
wxDEFINE_EVENT(VEXO_EVT_COLOUR_CANCELLED, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(CVexoColorButton, wxControl);

namespace {

constexpr int kIdsMoreColours = 38010;
constexpr int kEdge = CVexoColorButton::kEdge;

// Returns a reference to the one stored hook, so SetColourDialogHook can swap it in place; it is
// constructed on first use.
ColourDialogHook& DialogHook() {
    static ColourDialogHook hook;
    return hook;
}

// On a cancel the answer is false and the wx path leaves `chosen` untouched, so callers set it
// beforehand.
bool RunColourDialog(wxWindow* owner, COLORREF initial, COLORREF& chosen) {
    if (const ColourDialogHook& hook = DialogHook()) return hook(owner, initial, chosen);
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(wxColour(GetRValue(initial), GetGValue(initial), GetBValue(initial)));
    wxColourDialog dialog(owner, &data);
    if (dialog.ShowModal() != wxID_OK) return false;
    const wxColour c = dialog.GetColourData().GetColour();
    chosen = RGB(c.Red(), c.Green(), c.Blue());
    return true;
}

// The popup's font, in place of the system's message font.
const CFont& PopupFont() {
    static CFont font;
    // A static initialiser runs once, so the font is created on the first call and shared by all
    // later ones.
    static bool made = font.CreateFont(13, 400, false, false, false, "Arial");
    (void)made;
    return font;
}

// Takes the widest width and the tallest height separately, so one cell size fits both texts:
// 60x13 and 80x12 give 80x13. The small bitmap is there only to give the DC something to measure
// on.
CSize MeasureText(const std::string& a, const std::string& b) {
    CBitmap scratch;
    if (!scratch.Create(4, 4)) return CSize(0, 0);
    CDC dc(&scratch);
    dc.SelectFont(&PopupFont());
    CSize size(0, 0);
    for (const std::string* s : {&a, &b}) {
        if (s->empty()) continue;
        const CSize e = dc.GetTextExtent(*s);
        size.cx = std::max(size.cx, e.cx);
        size.cy = std::max(size.cy, e.cy);
    }
    return size;
}

CRect ToCRect(const wxRect& r) { return CRect(r.x, r.y, r.x + r.width, r.y + r.height); }

}  // namespace

ColourDialogHook SetColourDialogHook(ColourDialogHook hook) { return std::exchange(DialogHook(), std::move(hook)); }

// --- The button ---

CVexoColorButton::CVexoColorButton() { Init(); }

CVexoColorButton::CVexoColorButton(wxWindow* parent, int controlId, const wxPoint& pos, const wxSize& size,
                                   long style) {
    Init();
    Create(parent, controlId, pos, size, style);
}

CVexoColorButton::~CVexoColorButton() {
    // The popup holds a raw pointer to this button, so it must drop it before the button is gone.
    if (popup_) popup_->Detach();
}

// Only the custom text is set; defaultText_ stays empty, and an empty text leaves its cell out of
// the popup.
void CVexoColorButton::Init() { customText_ = LoadStringResource(kIdsMoreColours); }

bool CVexoColorButton::Create(wxWindow* parent, int controlId, const wxPoint& pos, const wxSize& size, long style) {
    // wxWANTS_CHARS brings Return and the arrow keys to the key handler below instead of leaving
    // them to dialog navigation. The border is off because Draw paints the frame itself.
    if (!wxControl::Create(parent, WxIdFor(controlId), pos, size, style | wxBORDER_NONE | wxWANTS_CHARS))
        return false;
    SetControlId(this, controlId);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        PaintThroughBitmap(this, [this](CDC& dc, int w, int h) { Draw(dc, CRect(0, 0, w, h)); });
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) {
        if (!IsEnabled() || popup_) return;
        SetFocus();
        pressed_ = true;
        // With the mouse captured, the release arrives here even when the pointer has left the
        // button, so pressed_ cannot stay set.
        if (!HasCapture()) CaptureMouse();
        Refresh();
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        // The capture must be given up before Click, because the popup captures the mouse in its
        // constructor.
        if (HasCapture()) ReleaseMouse();
        if (!pressed_) return;
        pressed_ = false;
        Refresh();
        // Dragging off the button before letting go calls the click off.
        if (wxRect(GetClientSize()).Contains(e.GetPosition())) Click();
    });
    // wx requires a window that captures the mouse to handle losing it; no release will follow, so
    // the press is dropped here.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        pressed_ = false;
        Refresh();
    });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        // While the popup is open the keys are its own.
        if (popup_ && popup_->HandleKey(e.GetKeyCode())) return;
        if (!popup_ && (e.GetKeyCode() == WXK_SPACE || e.GetKeyCode() == WXK_RETURN)) {
            Click();
            return;
        }
        e.Skip();
    });
    // Draw shows a focus rectangle, so the face is repainted whenever the focus comes or goes.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        Refresh();
        e.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        Refresh();
        e.Skip();
    });
    return true;
}

wxSize CVexoColorButton::DoGetBestSize() const { return FromDIP(wxSize(40, 22)); }

void CVexoColorButton::SetColour(COLORREF colour) {
    colour_ = colour;
    Refresh();
    Update();
}

void CVexoColorButton::Click() {
    if (popup_ || !IsEnabled()) return;
    const wxRect r = GetScreenRect();
    // popup_ is set before the repaint because Draw shows the button pushed and focused while it
    // is non-null. It also blocks a second popup until OnPopupMessage clears it.
    popup_ = new CColourPopup(this, wxPoint(r.x, r.y + r.height), colour_, defaultText_, customText_);
    Refresh();
    SendToParent(VEXO_EVT_COLOUR_DROPDOWN, colour_);
}

void CVexoColorButton::SendToParent(const wxEventType& type, COLORREF colour) {
    wxWindow* parent = GetParent();
    if (!parent) return;
    wxCommandEvent e(type, GetId());
    e.SetEventObject(this);
    e.SetExtraLong(static_cast<long>(colour));
    // GetId holds the wx id, which may differ from the control id, so the control id travels in
    // the int.
    e.SetInt(ControlIdOf(this));
    parent->GetEventHandler()->ProcessEvent(e);
}

// For both closing messages popup_ is cleared and the colour stored before any event goes out, so
// a handler sees the popup closed and GetColour already up to date.
void CVexoColorButton::OnPopupMessage(ColourMessage message, COLORREF colour) {
    switch (message) {
        case ColourMessage::Accepted:
            popup_ = nullptr;
            SetColour(colour);
            if (!GetParent()) return;
            SendToParent(VEXO_EVT_COLOUR_CLOSEUP, colour);
            SendToParent(VEXO_EVT_COLOUR_ACCEPTED, colour);
            SendToParent(VEXO_EVT_COLOUR_PREVIEW, colour);
            if (auto* page = dynamic_cast<CPropertyPanel*>(GetParent())) page->UpdateData(true);
            return;
        case ColourMessage::Cancelled:
            popup_ = nullptr;
            SetColour(colour);
            SendToParent(VEXO_EVT_COLOUR_CLOSEUP, colour);
            SendToParent(VEXO_EVT_COLOUR_CANCELLED, colour);
            return;
        case ColourMessage::Preview:
            // trackPreview_ starts false; a preview then reaches the parent while the button keeps
            // its own colour.
            if (trackPreview_) SetColour(colour);
            SendToParent(VEXO_EVT_COLOUR_PREVIEW, colour);
            return;
    }
}

void CVexoColorButton::Draw(CDC& dc, const CRect& rect) {
    const bool open = popup_ != nullptr;
    const bool selected = pressed_ || open;
    const bool focused = open || HasFocus();
    const bool enabled = IsEnabled();
    dc.FillSolidRect(rect, SystemColour(kColourButtonFace));
    CRect r = rect;
    uint32_t state = kFrameAdjustRect;
    if (selected) state |= kFramePushed;
    if (!enabled) state |= kFrameInactive;
    DrawFrameControl(dc, r, state);
    // Moves everything drawn from here on by one pixel, so the contents sink with the pushed
    // frame.
    if (selected) r.OffsetRect(1, 1);
    if (focused) DrawFocusRect(dc, CRect(r.left, r.top, r.right - 1, r.bottom));

    r.DeflateRect(kEdge, kEdge);
    // The arrow: a small downward triangle at the right.
    const int centre = (r.top + r.bottom) / 2;
    // With kEdge 2 the arrow is 4 wide and 2 high and ends one pixel short of r.right: for r.right
    // 36 it spans 31 to 35, with its tip at 33.
    const CRect arrow(r.right - kEdge / 2 - 4, centre - 1, r.right - kEdge / 2, centre + 1);
    const COLORREF arrowColour = enabled ? kBlack : SystemColour(kColourGrayText);
    const CPoint points[3] = {{arrow.left, arrow.top}, {arrow.right, arrow.top},
                              {(arrow.left + arrow.right) / 2, arrow.bottom}};
    const CPen oldPen = dc.SelectPen(CPen(PS_SOLID, 1, arrowColour));
    const CBrush oldBrush = dc.SelectBrush(CBrush::MakeSolid(arrowColour));
    dc.SetPolyFillMode(WINDING);
    dc.Polygon(points, 3);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);

    // The swatch gets what is left of the arrow. Continuing with arrow.left 31, the etched
    // separator is drawn on the right side of a rectangle ending at 30, and the swatch then ends
    // at 25.
    r.right = arrow.left - kEdge / 2;
    DrawEdge(dc, r, kEdgeEtched, kSideRight);
    r.right -= 2 * kEdge + 1;
    // A disabled button shows no swatch, and a button too narrow for one stops here as well.
    if (!enabled || r.IsRectEmpty()) return;
    // kAutomaticColour is a marker rather than a colour to paint, so the default colour stands in
    // for it.
    dc.FillSolidRect(r, colour_ == kAutomaticColour ? defaultColour_ : colour_);
    dc.FrameRect(r, CBrush::MakeSolid(kBlack));
}

// --- The popup ---

CColourPopup::CColourPopup(CVexoColorButton* button, wxPoint at, COLORREF colour, const std::string& defaultText,
                           const std::string& customText)
    : button_(button), initial_(colour), chosen_(colour), defaultText_(defaultText), customText_(customText) {
    Create(button, wxBORDER_NONE);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    texts_ = PopupTexts{!defaultText_.empty(), !customText_.empty()};
    const CSize extent = (texts_.defaultShown || texts_.customShown) ? MeasureText(defaultText_, customText_)
                                                                     : CSize(0, 0);
    // The layout depends on which text cells are shown and on their size, and the placement below
    // depends on the layout's window size, so this order matters.
    layout_ = LayoutPopup(kEdge, PopupCellSize(kEdge), texts_, extent);
    // The screen area of the display that holds the point.
    int display = wxDisplay::GetFromPoint(at);
    if (display == wxNOT_FOUND) display = 0;
    const CRect screen = ToCRect(wxDisplay(static_cast<unsigned>(display)).GetClientArea());
    // The button's top edge is passed as well, for a popup that has to open above the button.
    const CPoint placed = PlacePopup(CPoint(at.x, at.y), layout_.window, screen, button->GetScreenRect().y);
    SetSize(placed.x, placed.y, layout_.window.cx, layout_.window.cy);
    // Marks the cell of the starting colour. current_ stays kNoCell until the mouse or a key picks
    // a cell, so Return pressed straight away accepts the starting colour.
    chosenCell_ = ChosenCellFor(colour, texts_);

    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintThroughBitmap(this, [this](CDC& dc, int, int) { Draw(dc); }); });
    Bind(wxEVT_MOTION, &CColourPopup::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &CColourPopup::OnLeftUp, this);
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (!HandleKey(e.GetKeyCode())) e.Skip();
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        // Another window took the mouse: the popup takes it back, so that a
        // click anywhere still ends it.
        if (ended_ || inDialog_) return;
        // The capture is taken back after the current event is done. The flags are tested again
        // because the popup may have ended or opened the colour dialog in the meantime.
        CallAfter([this] {
            if (!ended_ && !inDialog_ && !HasCapture()) CaptureMouse();
        });
    });
    Show();
    CaptureMouse();
}

wxRect CColourPopup::CellScreenRect(int cell) const {
    const CRect r = layout_.CellRect(cell);
    const wxPoint origin = ClientToScreen(wxPoint(0, 0));
    return wxRect(origin.x + r.left, origin.y + r.top, r.Width(), r.Height());
}

void CColourPopup::OnMouseMove(wxMouseEvent& e) {
    if (ended_) return;
    const int cell = layout_.CellAt(CPoint(e.GetX(), e.GetY()));
    // Between cells the last highlighted cell stays current.
    if (cell == kNoCell) return;
    if (cell != current_) ChangeSelection(cell);
}

void CColourPopup::OnLeftUp(wxMouseEvent& e) {
    if (ended_) return;
    // The cell under the release is the one chosen, even when no motion
    // over it came first (a quick click, or a pointer placed there).
    const int cell = layout_.CellAt(CPoint(e.GetX(), e.GetY()));
    if (cell != kNoCell && cell != current_) ChangeSelection(cell);
    const wxPoint screen = ClientToScreen(e.GetPosition());
    // The capture also delivers releases outside the popup, and those cancel. A release inside but
    // on no cell accepts the colour chosen so far.
    EndSelection(GetScreenRect().Contains(screen) ? ColourMessage::Accepted : ColourMessage::Cancelled);
}

// Called from the popup's own key handler and from the button's, which forwards keys while the
// popup is open. False lets the caller pass the key on.
bool CColourPopup::HandleKey(int key) {
    if (ended_) return false;
    switch (key) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
        case WXK_SPACE: EndSelection(ColourMessage::Accepted); return true;
        case WXK_ESCAPE:
            chosen_ = initial_;
            EndSelection(ColourMessage::Cancelled);
            return true;
        case WXK_LEFT: ChangeSelection(MoveCell(current_, PopupKey::Left, texts_)); return true;
        case WXK_UP: ChangeSelection(MoveCell(current_, PopupKey::Up, texts_)); return true;
        case WXK_RIGHT: ChangeSelection(MoveCell(current_, PopupKey::Right, texts_)); return true;
        case WXK_DOWN: ChangeSelection(MoveCell(current_, PopupKey::Down, texts_)); return true;
        default: return false;
    }
}

void CColourPopup::ChangeSelection(int cell) {
    // An index past the last colour means the custom cell: with 40 colours, numbered 0 to 39,
    // index 40 becomes kCustomCell.
    if (cell >= kPopupColourCount) cell = kCustomCell;
    // A cell that is not shown cannot become current; the selection and the preview stay as they
    // were.
    if ((cell == kCustomCell && !texts_.customShown) || (cell == kDefaultCell && !texts_.defaultShown)) return;
    current_ = cell;
    if (cell >= 0) SetToolTip(FromUtf8(PopupColours()[static_cast<size_t>(cell)].name));
    else UnsetToolTip();
    const COLORREF preview = PreviewColourFor(cell, initial_);
    // The custom cell has no colour of its own yet, so chosen_ keeps its value until the dialog
    // supplies one.
    if (cell != kCustomCell) chosen_ = preview;
    Refresh();
    Update();
    if (button_) button_->OnPopupMessage(ColourMessage::Preview, preview);
}

void CColourPopup::EndSelection(ColourMessage message) {
    if (ended_) return;
    // Set before anything else, because releasing the mouse, the dialog and the button's events
    // can all lead back into the handlers, which do nothing once it is set.
    ended_ = true;
    if (HasCapture()) ReleaseMouse();
    if (message == ColourMessage::Cancelled) chosen_ = initial_;
    if (message == ColourMessage::Accepted && current_ == kCustomCell) {
        // The mouse is already released, so the dialog can use it; the flag keeps the capture
        // handler from taking it back. Cancelling the dialog cancels the whole choice and restores
        // the starting colour.
        inDialog_ = true;
        COLORREF picked = initial_;
        if (RunColourDialog(this, initial_, picked)) {
            chosen_ = picked;
        } else {
            message = ColourMessage::Cancelled;
            chosen_ = initial_;
        }
        inDialog_ = false;
    }
    // The pointer is cleared before the report, since the parent's handlers run inside that call
    // and this popup must not reach the button again afterwards.
    CVexoColorButton* button = std::exchange(button_, nullptr);
    if (button) button->OnPopupMessage(message, chosen_);
    // The popup may be in its own handler: it goes once the events are
    // handled.
    Hide();
    if (!wxPendingDelete.Member(this)) wxPendingDelete.Append(this);
}

void CColourPopup::Detach() {
    button_ = nullptr;
    // With ended_ set, the mouse and key handlers and EndSelection return at once, so no message
    // goes out.
    ended_ = true;
    if (HasCapture()) ReleaseMouse();
}

void CColourPopup::Draw(CDC& dc) {
    const CRect client(0, 0, layout_.window.cx, layout_.window.cy);
    dc.FillSolidRect(client, SystemColour(kColourButtonFace));
    if (texts_.defaultShown) DrawCell(dc, kDefaultCell);
    for (int i = 0; i < kPopupColourCount; ++i) DrawCell(dc, i);
    if (texts_.customShown) DrawCell(dc, kCustomCell);
    // The raised edge comes last so that the cells cannot paint over it.
    DrawEdge(dc, client, kEdgeRaised, kSideAll);
}

void CColourPopup::DrawCell(CDC& dc, int cell) {
    const int m = layout_.margin;
    const bool current = cell == current_;
    // The highlighted cell is drawn raised and the starting colour's cell sunken; when they are
    // the same cell, the raised look wins.
    const bool chosen = cell == chosenCell_ && !current;
    CRect r = layout_.CellRect(cell);
    if (cell == kCustomCell || cell == kDefaultCell) {
        if (cell == kCustomCell) {
            // An etched line above the text.
            const CRect line(r.left + 2 * m, r.top, r.right - 2 * m, r.top + 2);
            dc.FillSolidRect(r, SystemColour(kColourButtonFace));
            dc.FillSolidRect(CRect(line.left, line.top, line.right, line.top + 1), SystemColour(kColourButtonShadow));
            dc.FillSolidRect(CRect(line.left, line.top + 1, line.right, line.bottom),
                             SystemColour(kColourButtonHighlight));
            // The text area starts below the line: with a margin of 2 its top moves down 4 pixels.
            r.top += 2 * m;
        }
        r.DeflateRect(1, 1);
        dc.FillSolidRect(r, SystemColour(chosen ? kColourLight : kColourButtonFace));
        if (current) DrawEdge(dc, r, kEdgeRaisedInner, kSideAll);
        else if (chosen) DrawEdge(dc, r, kEdgeSunkenOuter, kSideAll);
        if (cell == kDefaultCell) {
            CRect outline = r;
            outline.DeflateRect(2 * m, 2 * m);
            dc.FrameRect(outline, CBrush::MakeSolid(SystemColour(kColourButtonShadow)));
        }
        const CFont* old = dc.SelectFont(&PopupFont());
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(SystemColour(kColourButtonText));
        // One line, centred both ways.
        const std::string& text = cell == kCustomCell ? customText_ : defaultText_;
        CRect line = r;
        // DT_SINGLELINE alone puts the text at the top, so the top is lowered by half the spare
        // height: a 14 pixel text in a 20 pixel cell moves down 3.
        line.top += (r.Height() - dc.GetTextExtent(text).cy) / 2;
        dc.DrawText(text, line, DT_CENTER | DT_SINGLELINE);
        dc.SelectFont(old);
        return;
    }
    dc.FillSolidRect(r, SystemColour(chosen ? kColourButtonHighlight : kColourButtonFace));
    if (current) DrawEdge(dc, r, kEdgeRaisedInner, kSideAll);
    else if (chosen) DrawEdge(dc, r, kEdgeSunkenOuter, kSideAll);
    // Leaves a ring of face colour and room for the edge around the swatch: with a margin of 2, an
    // 18 pixel cell holds a 12 pixel swatch.
    r.DeflateRect(m + 1, m + 1);
    dc.FillSolidRect(r, PopupColours()[static_cast<size_t>(cell)].colour);
    dc.FrameRect(r, CBrush::MakeSolid(SystemColour(kColourButtonShadow)));
}

// --- Exchange and templates ---

void DDX_ColourButton(PropertyExchange& dx, int controlId, COLORREF& colour) {
    int value = static_cast<int>(colour);
    dx.ExchangeInt(controlId, value);
    // When loading, the caller's variable is left alone, whatever the exchange does to `value`.
    if (dx.IsSaving()) colour = static_cast<COLORREF>(value);
}

CVexoColorButtonXmlHandler::CVexoColorButtonXmlHandler() { AddWindowStyles(); }

bool CVexoColorButtonXmlHandler::CanHandle(wxXmlNode* node) { return IsOfClass(node, "CVexoColorButton"); }

wxObject* CVexoColorButtonXmlHandler::DoCreateResource() {
    XRC_MAKE_INSTANCE(button, CVexoColorButton)
    // A template names a page's control by its control id ("45136" or
    // "colour_45136"); ids above what wx takes travel with the window.
    const std::string name = ToUtf8(GetName());
    // Walks back over the trailing digits: for "colour_45136" it stops at 7, and the text from
    // there is "45136".
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    int controlId = GetID();
    // At most six digits are accepted, so std::stoi cannot overflow; a name with no trailing
    // digits, or with more than six, keeps the id from GetID.
    if (digits < name.size() && name.size() - digits < 7) controlId = std::stoi(name.substr(digits));
    button->Create(m_parentAsWindow, controlId, GetPosition(), GetSize(), GetStyle());
    // Applies the common window attributes of the template node, which needs the window to exist
    // already.
    SetupWindow(button);
    return button;
}
