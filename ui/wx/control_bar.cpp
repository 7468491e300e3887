/*
 * Builds the property bar of one part and carries what the user does in it to that part.
 * CreateForPart loads the template, moves its controls into a hidden bar, swaps placeholders for
 * real controls and then fills them from the part. Later edits, button presses and accepted
 * colours end in DispatchCommand with the control's id. Size events set the scroll range and the
 * title again, and a drag on the right edge sets a new width. part_ ties it all together:
 * DestroyBar sets it to null before the window goes, and several handlers test it first.
 */
#include "ui/wx/control_bar.h"

#include <wx/dcclient.h>
#include <wx/stattext.h>

#include <vector>

#include "core/part.h"
#include "platform/services.h"
#include "ui/wx/colour_button.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/group_box.h"
#include "ui/wx/number_boxes.h"
#include "ui/wx/page_template.h"
#include "ui/wx/wx_strings.h"

namespace pp = property_protocol;

namespace {

// The right edge a drag resizes the bar by.
constexpr int kEdgeGrip = 5;

// A command's state as the part sets it on one control.
class ControlCmdUI : public CmdUI {
public:
    ControlCmdUI(int id, wxUpdateUIEvent& e) : id_(id), e_(e) {}
    int Id() const override { return id_; }
    void Enable(bool on) override { e_.Enable(on); }
    // Two states only: a state of 2 shows as checked, just as 1 does.
    void SetCheck(int state) override { e_.Check(state != 0); }

private:
    int id_;
    // A reference to the event being handled, so the object must not outlive that handler.
    wxUpdateUIEvent& e_;
};

}  // namespace

CVexoControlBar::CVexoControlBar(wxWindow* parent, int templateId, CPart* part, Links links)
    : CPropertyPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxVSCROLL),
      part_(part),
      templateId_(templateId),
      links_(std::move(links)) {
    // A colour button's accepted colour is its command.
    Bind(VEXO_EVT_COLOUR_ACCEPTED, [this](wxCommandEvent& e) {
        // The control id travels in the event's int, because the window id may be one that wx
        // chose.
        if (part_) pp::DispatchCommand(part_, *this, e.GetInt());
    });
    Bind(wxEVT_SIZE, &CVexoControlBar::OnSizeEvent, this);
    Bind(wxEVT_UPDATE_UI, &CVexoControlBar::OnUpdateUi, this);
    Bind(wxEVT_LEFT_DOWN, &CVexoControlBar::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CVexoControlBar::OnMouse, this);
    Bind(wxEVT_MOTION, &CVexoControlBar::OnMouse, this);
    // wx expects a window that captures the mouse to handle this loss. The capture is gone by now,
    // so only the flag is cleared and no release is due.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging_ = false; });
}

CVexoControlBar* CVexoControlBar::CreateForPart(wxWindow* parent, int templateId, CPart* part, Links links) {
    wxPanel* loaded = LoadPageTemplate(parent, templateId);
    if (!loaded) return nullptr;
    auto* bar = new CVexoControlBar(parent, templateId, part, std::move(links));
    bar->Hide();
    // The controls must be in the bar before CreatePropertyControls, which looks for its
    // placeholders among the bar's own children.
    bar->templateSize_ = MoveTemplateControls(loaded, bar);
    bar->scroll_.SetTemplateHeight(bar->templateSize_.y);
    if (!bar->CreatePropertyControls()) {
        // The part is forgotten first, so that no handler that tests part_ reaches it while the
        // window is going away.
        bar->part_ = nullptr;
        bar->Destroy();
        return nullptr;
    }
    return bar;
}

// The order matters: the real controls must exist before UpdateData(false) puts the part's values
// in them, and the part's own InitPropertyPage comes after that. Saved group states go in last,
// over the expanded state taken from the template.
bool CVexoControlBar::CreatePropertyControls() {
    ReplaceWithPanelButton(pp::kRotateAnticlockwise, pp::kRotateAnticlockwiseBitmap, 0);
    ReplaceWithPanelButton(pp::kRotateClockwise, pp::kRotateClockwiseBitmap, 0);
    ReplaceNumberBoxes();
    ReplaceGroupBoxes();
    scroll_.TakeWheelOfValueControls();
    MakeTitle();
    if (links_.focusView) links_.focusView();
    // Skipped when an exchange is already under way, so that one does not start inside another.
    if (!pp::IsExchangeRunning()) UpdateData(false);
    if (part_) {
        part_->InitPropertyPage(this);
        for (const auto& [id, expanded] : pp::GroupStatesToRestore(part_, templateId_))
            if (auto* group = dynamic_cast<CDlgGroupBox*>(FindControl(id))) group->SetExpanded(expanded != 0);
    }
    SetScrollbar(wxVERTICAL, 0, 0, templateSize_.y / 2);
    Refresh();
    return true;
}

void CVexoControlBar::ReplaceNumberBoxes() {
    // Ascending ids, so that the tab order follows the template's.
    std::vector<std::pair<int, wxWindow*>> boxes;
    // Collected first and replaced afterwards, since creating and destroying children changes the
    // list this loop walks.
    for (wxWindow* child : GetChildren()) {
        const int id = ControlIdOf(child);
        if (id >= pp::kFirstBoxId && id <= pp::kLastBoxId) boxes.emplace_back(id, child);
    }
    std::sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, old] : boxes) {
        // Whether the placeholder is disabled in the template is part of how its kind is told, so
        // it is read before the box is replaced.
        const pp::Placeholder kind = pp::ClassifyPlaceholder(id, !old->IsThisEnabled());
        const int precision = part_ ? part_->GetEditPrecision(id) : 4;
        const double step = part_ ? part_->GetEditSpinStep(id) : 1.0;
        const int decimals = part_ ? part_->GetEditDecimals(id) : -1;
        CNumberBoxBase* box = nullptr;
        switch (kind) {
        case pp::Placeholder::UnitsBox: box = new CEditBoxWithUnits(precision, step, decimals); break;
        case pp::Placeholder::SpinBox: box = new CEditBoxWithSpinner(precision, step, decimals); break;
        case pp::Placeholder::RangedBox: box = new CEditBoxForRangedNumbers(precision, step, decimals); break;
        case pp::Placeholder::TextNumBox: box = new CEditBoxTextNum; break;
        default: continue;
        }
        // Place, font and tab position all come from the old control, so it is destroyed only
        // after they are taken.
        const wxRect rect = old->GetRect();
        const wxFont font = old->GetFont();
        box->Create(this, WxIdFor(id), rect);
        SetControlId(box, id);
        box->MoveAfterInTabOrder(old);
        old->Destroy();
        box->SetFont(font);
    }
}

// In the template, an enabled group placeholder means expanded and a disabled one means folded.
// Once that is read, the new group is enabled in either case.
void CVexoControlBar::ReplaceGroupBoxes() {
    std::vector<std::pair<int, bool>> groups;
    for (wxWindow* child : GetChildren()) {
        const int id = ControlIdOf(child);
        if (pp::IsGroupId(id) && !dynamic_cast<CDlgGroupBox*>(child)) groups.emplace_back(id, child->IsThisEnabled());
    }
    for (const auto& [id, expanded] : groups)
        if (CDlgGroupBox* group = ReplaceWithGroupBox(id, expanded)) group->Enable(true);
}

void CVexoControlBar::MakeTitle() {
    auto* title = dynamic_cast<wxStaticText*>(FindControl(pp::kTitleId));
    if (!title) return;
    wxFont font = title->GetFont();
    font.SetPointSize(font.GetPointSize() * 2);
    font.SetFamily(wxFONTFAMILY_SWISS);
    font.SetFaceName("Liberation Sans");
    // Kept because FitTitle must measure the name in the same enlarged font; a 9 point template
    // font becomes 18 point here.
    titleFont_ = font;
    title->SetFont(titleFont_);
    if (part_) title->SetLabel(FromUtf8(part_->GetDisplayName()));
}

std::string CVexoControlBar::TitleText() const {
    wxWindow* title = FindControl(pp::kTitleId);
    return title ? ToUtf8(title->GetLabel()) : std::string();
}

void CVexoControlBar::DoDataExchange(PropertyExchange& dx) { pp::RunPartExchange(part_, dx); }

void CVexoControlBar::InvalidateControl(int id) {
    if (wxWindow* w = FindControl(id)) w->Refresh();
}

void CVexoControlBar::RefreshShownPart() {
    if (links_.refreshShownPart && part_) links_.refreshShownPart(part_);
}

void CVexoControlBar::OnBoxChanged(int id) { pp::DispatchCommand(part_, *this, id); }

void CVexoControlBar::OnControlCommand(int id) { pp::DispatchCommand(part_, *this, id); }

void CVexoControlBar::OnBoxFocus(int id, bool gained) {
    if (part_) part_->OnPropertyEditNotify(this, id, gained ? 1 : 0);
}

void CVexoControlBar::OnGroupToggled(int) { UpdateScrollBar(GetSize().y); }

void CVexoControlBar::OnUpdateUi(wxUpdateUIEvent& e) {
    auto* source = dynamic_cast<wxWindow*>(e.GetEventObject());
    // Update events of child controls propagate up to the bar, so the id is taken from the control
    // that sent the event. Sources that are not windows count as 0.
    const int id = source ? ControlIdOf(source) : 0;
    if (!part_ || !pp::IsPropertyCommandId(id) || source == this) {
        e.Skip();
        return;
    }
    ControlCmdUI ui(id, e);
    part_->OnUpdatePropertyControl(ui);
}

std::map<int, int> CVexoControlBar::GroupStates() const {
    std::map<int, int> states;
    for (wxWindow* child : GetChildren())
        if (auto* group = dynamic_cast<CDlgGroupBox*>(child))
            if (pp::IsGroupId(ControlIdOf(child))) states[ControlIdOf(child)] = group->IsExpanded() ? 1 : 0;
    return states;
}

// The group states are read while the child controls still exist, and the part hears of the
// closing before it is forgotten. A captured mouse is released before the window is destroyed.
void CVexoControlBar::DestroyBar() {
    if (part_) {
        pp::SaveGroupStates(part_, templateId_, GroupStates());
        part_->OnPropertyPageClosed(0);
    }
    part_ = nullptr;
    dragging_ = false;
    if (HasCapture()) ReleaseMouse();
    Destroy();
}

void CVexoControlBar::UpdateScrollBar(int visibleHeight) { scroll_.Update(visibleHeight); }

void CVexoControlBar::FitTitle(int clientWidth) {
    auto* title = dynamic_cast<wxStaticText*>(FindControl(pp::kTitleId));
    if (!title || !part_) return;
    const wxRect r = title->GetRect();
    // The left margin is repeated on the right: a client width of 200 and a title at x 10 leave
    // 180. At least 1 pixel remains in a very narrow bar.
    const int width = std::max(clientWidth - 2 * r.x, 1);
    title->SetSize(r.x, r.y, width, r.height);
    // Starts from the part's full name and not from the label, so letters cut in a narrow bar come
    // back when it widens.
    const wxString name = FromUtf8(part_->GetDisplayName());
    wxClientDC dc(title);
    dc.SetFont(titleFont_.IsOk() ? titleFont_ : title->GetFont());
    wxArrayInt widths;
    int fitting = static_cast<int>(name.length());
    // Each entry is the width of the text up to and including that character. With widths 8, 16,
    // 25, 33 and 30 pixels of room, three characters fit. If measuring fails, the whole length is
    // passed on.
    if (dc.GetPartialTextExtents(name, widths)) {
        fitting = 0;
        while (fitting < static_cast<int>(widths.size()) && widths[fitting] <= width) ++fitting;
    }
    title->SetLabel(FromUtf8(pp::CutTitle(ToUtf8(name), fitting)));
}

void CVexoControlBar::OnSizeEvent(wxSizeEvent& e) {
    const wxSize client = GetClientSize();
    UpdateScrollBar(client.y);
    FitTitle(client.x);
    Refresh();
    e.Skip();
}

void CVexoControlBar::OnMouse(wxMouseEvent& e) {
    const int x = e.GetX();
    // With a client width of 200 the grip begins at x 195. During a captured drag x may lie beyond
    // the edge.
    const bool onEdge = x >= GetClientSize().x - kEdgeGrip;
    if (e.LeftDown() && onEdge) {
        dragging_ = true;
        // With the mouse captured, moves still arrive here when the pointer leaves the bar, which
        // widening it requires.
        CaptureMouse();
        return;
    }
    if (e.Dragging() && dragging_) {
        // Only the wanted width is stored here; the relayout callback is what has the bars laid
        // out again.
        width_ = pp::ClampBarWidth(x);
        if (links_.relayout) links_.relayout();
        return;
    }
    if (e.LeftUp() && dragging_) {
        dragging_ = false;
        if (HasCapture()) ReleaseMouse();
        return;
    }
    SetCursor(onEdge || dragging_ ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
    e.Skip();
}
