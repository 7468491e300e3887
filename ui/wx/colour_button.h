// The drop-down colour button of the text and value pages, and its popup
// grid of 40 named colours with a "More colors..." cell that opens the
// system colour dialog.
//
// CVexoColorButton shows its colour in a framed swatch beside a small
// arrow; a click opens a CColourPopup below it (above it near the bottom
// of the screen). The popup holds the mouse, so a click anywhere outside
// it cancels. What happens reaches the button's parent as five command
// events, each carrying the colour (GetExtraLong, 0xBBGGRR or
// kAutomaticColour) and the button's control id (GetInt; ControlIdOf):
//
//   VEXO_EVT_COLOUR_PREVIEW     the highlighted colour changed
//   VEXO_EVT_COLOUR_DROPDOWN    the popup opened
//   VEXO_EVT_COLOUR_CLOSEUP     the popup closed with a colour accepted
//   VEXO_EVT_COLOUR_ACCEPTED    a colour was accepted: the button's command
//   VEXO_EVT_COLOUR_CANCELLED   the choice was cancelled (the colour the
//                               button had)
//
// An accepted colour sends CLOSEUP, ACCEPTED and PREVIEW in that order;
// when the parent is a CPropertyPanel it then reads its controls
// (UpdateData(true)). A page treats VEXO_EVT_COLOUR_ACCEPTED as the
// button's command (as wxEVT_BUTTON for a plain button); the click that
// opens the popup sends no wxEVT_BUTTON. A CPropertyPanel exchanges the
// button's colour through ExchangeInt (DDX_ColourButton).
//
// Templates name the button with class "CVexoColorButton" (see
// ui::LoadXrcTemplates).
#pragma once

#include <wx/control.h>
#include <wx/popupwin.h>
#include <wx/xrc/xmlres.h>

#include <functional>
#include <string>

#include "graphics/dc.h"
#include "graphics/draw_types.h"
#include "ui/colour_popup_rules.h"

class PropertyExchange;
class CColourPopup;

wxDECLARE_EVENT(VEXO_EVT_COLOUR_PREVIEW, wxCommandEvent);
wxDECLARE_EVENT(VEXO_EVT_COLOUR_DROPDOWN, wxCommandEvent);
wxDECLARE_EVENT(VEXO_EVT_COLOUR_CLOSEUP, wxCommandEvent);
wxDECLARE_EVENT(VEXO_EVT_COLOUR_ACCEPTED, wxCommandEvent);
wxDECLARE_EVENT(VEXO_EVT_COLOUR_CANCELLED, wxCommandEvent);

// The colour an event of the button carries.
inline COLORREF ColourOfEvent(const wxCommandEvent& e) { return static_cast<COLORREF>(e.GetExtraLong()); }

// What the popup tells its button.
enum class ColourMessage { Preview, Accepted, Cancelled };

class CVexoColorButton : public wxControl {
public:
    CVexoColorButton();
    CVexoColorButton(wxWindow* parent, int controlId, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0);
    ~CVexoColorButton() override;
    bool Create(wxWindow* parent, int controlId, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    COLORREF GetColour() const { return colour_; }
    // Stores the colour and redraws the button at once.
    void SetColour(COLORREF colour);
    // Shown while the colour is the automatic one (white).
    COLORREF GetDefaultColour() const { return defaultColour_; }
    const std::string& GetDefaultText() const { return defaultText_; }
    const std::string& GetCustomText() const { return customText_; }
    bool IsPopupOpen() const { return popup_ != nullptr; }
    CColourPopup* Popup() const { return popup_; }

    // The click: opens the popup below the button.
    void Click();
    // The popup's report.
    void OnPopupMessage(ColourMessage message, COLORREF colour);

    // The button's face.
    void Draw(CDC& dc, const CRect& rect);

    // The edge width of the button and the popup (SM_CXEDGE).
    static constexpr int kEdge = 2;

private:
    void Init();
    void SendToParent(const wxEventType& type, COLORREF colour);
    wxSize DoGetBestSize() const override;
    bool AcceptsFocus() const override { return IsEnabled(); }

    COLORREF colour_ = kAutomaticColour;
    COLORREF defaultColour_ = RGB(255, 255, 255);
    std::string defaultText_;
    std::string customText_;
    CColourPopup* popup_ = nullptr;
    bool pressed_ = false;
    bool trackPreview_ = false;

    wxDECLARE_DYNAMIC_CLASS(CVexoColorButton);
};

// The system colour dialog: answers whether the user chose a colour (in
// `chosen`). Tests install a hook that answers without a modal dialog;
// SetColourDialogHook returns the one it replaces (empty: wxColourDialog).
using ColourDialogHook = std::function<bool(wxWindow* owner, COLORREF initial, COLORREF& chosen)>;
ColourDialogHook SetColourDialogHook(ColourDialogHook hook);

class CColourPopup : public wxPopupWindow {
public:
    // Opens at the screen point (the button's bottom left) on `colour`.
    CColourPopup(CVexoColorButton* button, wxPoint at, COLORREF colour, const std::string& defaultText,
                 const std::string& customText);

    const PopupLayout& Layout() const { return layout_; }
    int CurrentCell() const { return current_; }
    int ChosenCell() const { return chosenCell_; }
    COLORREF ChosenColour() const { return chosen_; }
    // The cell's rectangle on the screen.
    wxRect CellScreenRect(int cell) const;

    // A key as the popup takes it (wx key codes); false when not its key.
    bool HandleKey(int keyCode);
    // Ends the selection (accepted or cancelled) and closes the popup.
    void EndSelection(ColourMessage message);
    // The button goes: the popup closes without a word.
    void Detach();

    void Draw(CDC& dc);

private:
    void ChangeSelection(int cell);
    void DrawCell(CDC& dc, int cell);
    void OnMouseMove(wxMouseEvent& e);
    void OnLeftUp(wxMouseEvent& e);

    CVexoColorButton* button_;
    COLORREF initial_;
    COLORREF chosen_;
    std::string defaultText_;
    std::string customText_;
    PopupTexts texts_;
    PopupLayout layout_;
    int current_ = kNoCell;
    int chosenCell_ = kNoCell;
    bool inDialog_ = false;
    bool ended_ = false;
};

// Saving: the variable takes the button's colour; loading: the button
// shows the variable. Goes through ExchangeInt, which a CPropertyPanel
// answers for a colour button with its colour (0xBBGGRR).
void DDX_ColourButton(PropertyExchange& dx, int controlId, COLORREF& colour);

// Creates CVexoColorButton from templates (class "CVexoColorButton").
class CVexoColorButtonXmlHandler : public wxXmlResourceHandler {
public:
    CVexoColorButtonXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;
};
