// CPropertyPanel: the one wx page a part's property exchange runs on. It is
// the part's PropertyExchange and PropertyPageHost over the panel's child
// controls, found by id:
//
//   number boxes (CEditBoxWithSpinner and kin, ui/wx/number_boxes.h):
//     ExchangeDouble / ExchangeInt   the box's number; an untouched box gives
//                                    back exactly the value written last
//     ExchangeText                   loading shows the number the text
//                                    begins with; saving gives the box's
//                                    text (the text written last when
//                                    untouched)
//     ExchangePrefix                 the SI-prefix field of a units box
//     ExchangeRanged                 a ranged box's value and unit
//     IsEdited                       typed in or stepped since written
//     MarkInvalid / MarkPrefixInvalid  the red marking
//   name-or-number boxes (CEditBoxTextNum): ExchangeText, MarkInvalid
//   check boxes, radio buttons, check-style panel buttons: ExchangeCheck,
//     Get/SetCheck
//   radio groups: ExchangeInt on the group's first button, the index of
//     the checked button (-1 none)
//   list and combo boxes: ExchangeInt, the selection (-1 none)
//   list boxes, choices and combo boxes: the list calls, with item data
//   static texts, buttons, plain text controls: Get/SetControlText
//   plain text controls: ExchangeText, MarkInvalid (red text); each typed
//     change reaches OnControlCommand
//   colour buttons (CVexoColorButton, ui/wx/colour_button.h): ExchangeInt
//     (DDX_ColourButton), Get/SetControlColour; the colour as 0xBBGGRR
//   every control: EnableControl, ShowControl
//
// UpdateData(save) runs the virtual DoDataExchange with the direction set;
// a page (the property bar, the Space page, a dialog's page) overrides it
// to call its part's exchange routines. While an exchange runs, the
// notifications of the controls are dropped, so that writing a control
// never starts another exchange.
//
// The controls tell the panel what the user did through virtuals a page
// may override:
//   OnBoxChanged(id)          a number or name box is to be taken (Enter,
//                             a step, focus left, a name typed); by default: read every
//                             control, invalidate the box, write every
//                             control back
//   OnBoxTyped(id)            a number box holds a typed text that is not
//                             taken yet; by default: write every control,
//                             which marks the box red when the part would
//                             refuse the text
//   OnBoxFocus(id, gained)    a box's edit gained or lost the focus; a
//                             plain text box that was typed in reports
//                             Enter and the focus leaving it as a loss,
//                             after which the page is written back;
//                             Escape in it puts back the text from before
//                             the typing, sends it as a change and ends
//                             the edit the same way
//   OnGroupToggled(id)        a group box collapsed or expanded
//   OnControlCommand(id)      a click, check, or list choice of a control
//                             with an id from 40000 to 50000, or a change
//                             typed into a plain text control of the page;
//                             by default the same read and write as
//                             OnBoxChanged
#pragma once

#include "platform/flag_scope.h"
#include <wx/panel.h>

#include <map>
#include <set>
#include <string>

#include "platform/numbers/typed_entry.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "ui/property_protocol.h"

class CEditBoxWithSpinner;
class CEditBoxTextNum;
class CNumberBoxBase;
class CDlgGroupBox;
class wxTextCtrl;

// The scroll request a window scroll event carries.
property_protocol::ScrollCode ScrollCodeOf(wxEventType type);

class CPropertyPanel : public wxPanel, public PropertyExchange, public PropertyPageHost {
public:
    // The ids whose commands reach OnControlCommand.
    static constexpr int kFirstCommandId = 40000;
    static constexpr int kLastCommandId = 50000;

    CPropertyPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

    // Runs DoDataExchange with saving set to `save` (true: controls to the
    // part; false: the part to the controls).
    void UpdateData(bool save);
    // True while an exchange runs.
    bool IsExchanging() const { return exchanging_; }

    // What the user did (see the top of this file).
    virtual void OnBoxChanged(int id);
    // A number box holds a typed text not taken yet: by default the part
    // writes the page again, which checks the text against the part's
    // number and marks the box red when it would be refused.
    virtual void OnBoxTyped(int id);
    virtual void OnBoxFocus(int id, bool gained);
    virtual void OnGroupToggled(int id);
    virtual void OnControlCommand(int id);

    // The child window with the id (direct children only), or null.
    wxWindow* FindControl(int id) const;
    // Every text typed into a box of the panel and not taken yet is taken,
    // as when the focus leaves the box.
    void TakeTypedEntries();

    // --- PropertyExchange ---
    bool IsSaving() const override { return saving_; }
    bool HasControl(int controlId) const override;
    void ExchangeInt(int controlId, int& value) override;
    void ExchangeDouble(int controlId, double& value) override;
    void ExchangeText(int controlId, std::string& value) override;
    void ExchangeCheck(int controlId, bool& value) override;
    void MarkInvalid(int controlId, bool invalid) override;
    void EnableControl(int controlId, bool enable) override;
    void ShowControl(int controlId, bool show) override;
    bool IsEdited(int controlId) const override;
    void ExchangePrefix(int controlId, std::string& letter) override;
    void MarkPrefixInvalid(int controlId, bool invalid) override;
    void ExchangeRanged(int controlId, double& value, const std::string& unit) override;
    bool GetTypedEntry(int controlId, std::string& text, double& value) const override;

    // --- PropertyPageHost ---
    std::string GetControlText(int controlId) const override;
    void SetControlText(int controlId, const std::string& text) override;
    int GetCheck(int controlId) const override;
    void SetCheck(int controlId, int state) override;
    void ClearList(int controlId) override;
    int AddListItem(int controlId, const std::string& text, intptr_t itemData) override;
    int GetListCount(int controlId) const override;
    std::string GetListItemText(int controlId, int index) const override;
    intptr_t GetListItemData(int controlId, int index) const override;
    int GetListSelection(int controlId) const override;
    void SetListSelection(int controlId, int index) override;
    // Puts a CStaticBitmap showing picture `bitmapId` in the placeholder's
    // place (same rectangle and id); false when there is no such control.
    bool ReplaceWithStaticBitmap(int controlId, int bitmapId) override;
    // Puts a CPanelButton with picture `bitmapId` in the placeholder's
    // place; `checkButton` non-zero makes it a check button. The
    // placeholder's text after its first line break (all of it when there
    // is none) becomes the tool tip.
    bool ReplaceWithPanelButton(int controlId, int bitmapId, int checkButton) override;
    // The colour of a CVexoColorButton (ExchangeInt exchanges it too).
    uint32_t GetControlColour(int controlId) const override;
    void SetControlColour(int controlId, uint32_t colour) override;
    // Puts a CDlgGroupBox in the placeholder's place, with the
    // placeholder's text as its caption; it starts collapsed unless
    // `expanded`. A page replaces its group placeholders after its other
    // controls exist: each group gathers the controls it lies over by id.
    // Null when there is no such control.
    CDlgGroupBox* ReplaceWithGroupBox(int controlId, bool expanded);

protected:
    // The page's exchange; the panel itself exchanges nothing.
    virtual void DoDataExchange(PropertyExchange& dx);

private:
    void OnCommandEvent(wxCommandEvent& e);
    void OnTextEvent(wxCommandEvent& e);
    void WatchTextEdit(wxTextCtrl* entry, int id);
    void FinishTextEdit(int id);
    // Escape in a plain text box that was typed in; false when nothing was.
    bool CancelTextEdit(int id);

    bool saving_ = false;
    bool exchanging_ = false;
    // Text and combo boxes whose typed change waits to be sent as one
    // command.
    std::set<int> pendingText_;
    // Plain text boxes whose Enter and focus loss end an edit.
    std::set<int> watchedText_;
    // What each plain text box showed before the user typed in it.
    std::map<int, TypedEntry> textEntries_;
};
