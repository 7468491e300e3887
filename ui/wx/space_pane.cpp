/*
 * A side tool bar page shows the properties of a design in a scrolling panel that is made only
 * when the page is first selected. The panel takes its controls from a template, swaps
 * placeholders for number boxes and collapsible groups, and passes exchanges and user commands to
 * its rules object. The page connects those rules to a view, which it gets for a design from one
 * finder shared by all pages. A design set before the panel exists is remembered and bound when
 * the panel is made.
 */
#include "ui/wx/space_pane.h"

#include <wx/bookctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <vector>

#include "ui/property_protocol.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/group_box.h"
#include "ui/wx/number_boxes.h"
#include "ui/wx/page_template.h"

namespace pp = property_protocol;
namespace sp = space_page;

namespace {

// The one finder behind SetViewFinder(). It is empty until something is installed, so each use
// tests it before calling it.
CSpacePane::ViewFinder& Finder() {
    static CSpacePane::ViewFinder find;
    return find;
}

}  // namespace

CSpacePanel::CSpacePanel(wxWindow* parent)
    : CPropertyPanel(parent, wxID_ANY, wxDefaultPosition,
                     wxSize(std::max(parent->GetClientSize().x, 100), std::max(parent->GetClientSize().y, 100)),
                     wxTAB_TRAVERSAL | wxVSCROLL) {
    // The lambda asks Finder() at each call instead of keeping a copy, so a finder installed after
    // this panel was made still counts.
    rules_.SetActiveViewFinder([] { return Finder() ? Finder()(nullptr) : nullptr; });
    // This is bound before the controls exist; UpdateScrollBar() ignores size events until
    // created_ is set.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        UpdateScrollBar(GetClientSize().y);
        e.Skip();
    });
    CreateControls();
}

void CSpacePanel::CreateControls() {
    if (created_) return;
    wxPanel* loaded = LoadPageTemplate(this, sp::kTemplateId);
    // Without a template created_ stays false, so the rules see ControlsCreated() as false and the
    // scroll bar is left alone.
    if (!loaded) return;
    templateSize_ = MoveTemplateControls(loaded, this);
    scroll_.SetTemplateHeight(templateSize_.y);
    // Number boxes in ascending ids, so that the tab order follows the
    // template's; the disabled marker chooses the spin box.
    std::vector<std::pair<int, wxWindow*>> boxes;
    // Groups and boxes are gathered first and replaced afterwards, because replacing adds and
    // removes children and would disturb a loop over GetChildren().
    std::vector<std::pair<int, bool>> groups;
    for (wxWindow* child : GetChildren()) {
        const int id = ControlIdOf(child);
        if (id >= pp::kFirstBoxId && id <= pp::kLastBoxId) boxes.emplace_back(id, child);
        if (pp::IsGroupId(id)) groups.emplace_back(id, child->IsThisEnabled());
    }
    std::sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, old] : boxes) {
        // The placeholder's enabled state is a marker, not a state to keep: disabled asks for a
        // spinner box, enabled for one with units. IsThisEnabled() reads the control's own flag,
        // whatever its parents' state.
        const bool marked = !old->IsThisEnabled();
        const int decimals = sp::BoxDecimals(id);
        CNumberBoxBase* box = marked ? static_cast<CNumberBoxBase*>(new CEditBoxWithSpinner(4, 1.0, decimals))
                                     : new CEditBoxWithUnits(4, 1.0, decimals);
        // Place and font are copied while the placeholder still lives. It must also outlast
        // MoveAfterInTabOrder(), which uses it as the anchor, so it is destroyed only after that.
        const wxRect rect = old->GetRect();
        const wxFont font = old->GetFont();
        box->Create(this, WxIdFor(id), rect);
        SetControlId(box, id);
        box->MoveAfterInTabOrder(old);
        old->Destroy();
        box->SetFont(font);
    }
    // For a group the placeholder's enabled flag gives the expanded state, so the new group box is
    // enabled whichever it was.
    for (const auto& [id, expanded] : groups)
        if (CDlgGroupBox* group = ReplaceWithGroupBox(id, expanded)) group->Enable(true);
    // The wheel handlers go on the controls that exist at this moment, so this has to follow the
    // replacement of the boxes and groups.
    scroll_.TakeWheelOfValueControls();
    created_ = true;
    // created_ is already true here, so rules that ask ControlsCreated() during this first
    // exchange get the right answer.
    UpdateData(false);
}

void CSpacePanel::DoDataExchange(PropertyExchange&) { rules_.DoDataExchange(); }

void CSpacePanel::CollapseGroups() {
    for (wxWindow* child : GetChildren())
        if (auto* group = dynamic_cast<CDlgGroupBox*>(child))
            if (ControlIdOf(child) >= sp::kFirstCollapsedGroup && ControlIdOf(child) <= sp::kLastCollapsedGroup)
                group->Collapse();
    // Collapsing changes the content height, so the range is computed again once, after the last
    // group.
    UpdateScrollBar(GetClientSize().y);
}

void CSpacePanel::InvalidateControl(int id) {
    if (wxWindow* w = FindControl(id)) w->Refresh();
}

void CSpacePanel::MarkInvalid(int controlId, bool invalid) {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindControl(controlId))) {
        // wxNullColour drops the red and gives the edit its default colour back.
        edit->SetForegroundColour(invalid ? wxColour(255, 0, 0) : wxNullColour);
        edit->Refresh();
        return;
    }
    CPropertyPanel::MarkInvalid(controlId, invalid);
}

void CSpacePanel::SetControlText(int controlId, const std::string& text) {
    // An empty text empties a number box (no design: no number at all).
    if (auto* box = dynamic_cast<CEditBoxWithSpinner*>(FindControl(controlId)); box && text.empty()) {
        box->Edit().WriteText(text);
        if (auto* units = dynamic_cast<CEditBoxWithUnits*>(box)) units->PrefixEdit().WriteText(text);
        return;
    }
    // Writing an edit back while the user types in it must leave the caret
    // where it is: an unchanged text is not written.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindControl(controlId)))
        if (edit->GetValue() == wxString::FromUTF8(text.c_str())) return;
    CPropertyPanel::SetControlText(controlId, text);
}

void CSpacePanel::OnGroupToggled(int) {
    if (GetParent()) UpdateScrollBar(GetParent()->GetClientSize().y);
}

int CSpacePanel::ContentHeight() const {
    // Only contentHeight is taken from the result; the visible height 1 and position 0 are
    // fillers, not the pane's real values.
    return pp::ComputeScrollRange(templateSize_.y, CollapsedGroupHeights(*this), 1, 0).contentHeight;
}

void CSpacePanel::UpdateScrollBar(int visibleHeight) {
    if (created_) scroll_.Update(visibleHeight);
}

// --- The tab page ---

CSpacePane::CSpacePane(wxWindow* parent) : CSidePage(parent, "Space") {
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        if (panel_) panel_->SetSize(GetClientSize());
        e.Skip();
    });
    // The page's window is made when the page first shows; activating the
    // page or leaving it drops a pending page size.
    parent->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
        auto* book = dynamic_cast<wxBookCtrlBase*>(e.GetEventObject());
        // Page events travel up from nested books, so one that did not start at this page's own
        // notebook is ignored.
        if (book && e.GetEventObject() == GetParent()) {
            const int now = e.GetSelection();
            const int before = e.GetOldSelection();
            const int pages = static_cast<int>(book->GetPageCount());
            if (now != wxNOT_FOUND && now < pages && book->GetPage(now) == this) {
                MakePanel();
                // MakePanel() has just made sure that panel_ is set. Its binding of the view comes
                // before the activation.
                panel_->Rules().OnSetActive();
            } else if (panel_ && before != wxNOT_FOUND && before < pages && book->GetPage(before) == this) {
                panel_->Rules().OnKillActive();
            }
        }
        // Other handlers of the same notebook event, such as those other pages bind to this
        // parent, run only if it is skipped.
        e.Skip();
    });
}

void CSpacePane::MakePanel() {
    if (panel_) return;
    panel_ = new CSpacePanel(this);
    panel_->SetSize(GetClientSize());
    // A null circuit is not passed to the finder, which would take it as a request for the active
    // view's design; the page is then left unbound.
    if (SpacePageView* view = circuit && Finder() ? Finder()(circuit) : nullptr) {
        panel_->Rules().Bind(view);
        return;
    }
    // Off until a design binds; the groups stay as the template has them.
    int count = 0;
    const int* ids = sp::PageControls(count);
    for (int i = 0; i < count; ++i) panel_->EnableControl(ids[i], false);
}

// Replacing the finder does not rebind a panel already made; its bound view changes at the next
// SetCircuit().
void CSpacePane::SetViewFinder(ViewFinder find) { Finder() = std::move(find); }

void CSpacePane::SetCircuit(CCircuit* design) {
    // Stored even when there is no panel yet, since MakePanel() reads it later.
    circuit = design;
    if (!panel_) return;
    SpacePageView* view = design && Finder() ? Finder()(design) : nullptr;
    panel_->Rules().Bind(view);
}

void CSpacePane::ResetPage() {
    if (panel_) panel_->Rules().ResetPageSize();
}
