/*
 * Folds a page's group away and back. Create makes a window only as high as the header, and
 * OnCreate records in layout_ where the parent's other children lie relative to the group. A click
 * on the header, SetExpanded and a collapsed start end in Toggle, which lets layout_ show, hide
 * and move those children through PageControls, then swaps the picture and tells the panel. The
 * children are gathered once, so controls added to the page later are unknown to the group.
 */
#include "ui/wx/group_box.h"

#include "graphics/system_colours.h"
#include "ui/wx/buttons.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/property_panel.h"
#include "ui/wx/wx_bitmaps.h"

namespace {

// The group's page seen through its windows: controls by their ids, the
// labels the group gathered by their keys (-1, -2, ...).
class PageControls : public GroupBoxControls {
public:
    PageControls(wxWindow& group, const std::vector<wxWindowRef>& labels) : group_(group), labels_(labels) {}
    wxWindow* Find(int id) const {
        if (id < 0) {
            // Keys count down from -1, so key -1 is index 0 and key -3 is index 2; the weak
            // reference gives null once that label is destroyed.
            const size_t index = static_cast<size_t>(-id - 1);
            return index < labels_.size() ? labels_[index].get() : nullptr;
        }
        wxWindow* parent = group_.GetParent();
        if (!parent) return nullptr;
        // Only direct children of the page are searched, and the group itself is left out so that
        // it is not shown, hidden or moved as one of its own controls.
        for (wxWindow* child : parent->GetChildren())
            if (ControlIdOf(child) == id && child != &group_) return child;
        return nullptr;
    }
    bool IsControlVisible(int id) const override {
        wxWindow* w = Find(id);
        return w && w->IsShown();
    }
    void ShowControl(int id, bool show) override {
        if (wxWindow* w = Find(id)) w->Show(show);
    }
    void MoveControlBy(int id, int dy) override {
        ::MoveControlBy(Find(id), dy);
    }
    // The window is the header alone; the page draws the frame.
    void SetGroupHeight(int) override {}

private:
    wxWindow& group_;
    const std::vector<wxWindowRef>& labels_;
};

// A window of the page without a command id (a caption, a picture, a
// frame): it follows its group by place.
bool IsLabel(const wxWindow* w) {
    const int id = ControlIdOf(w);
    return id < kGroupGatherFirstId || id > kGroupGatherLastId;
}

}  // namespace

CDlgGroupBox::CDlgGroupBox(const std::string& caption, bool expanded) : caption_(caption), startExpanded_(expanded) {}

bool CDlgGroupBox::Create(wxWindow* parent, int id, const wxRect& rect) {
    // Only the header is a window: a window over the whole group would
    // cover the controls inside it, as the toolkit keeps sibling windows in
    // the order they were made. The page draws the frame (DrawFrame).
    createRect_ = rect;
    // The window takes only the header's height, so the full height lives on in createRect_, where
    // OnCreate reads it for layout_.
    if (!wxWindow::Create(parent, WxIdFor(id), rect.GetPosition(), wxSize(rect.width, kGroupHeaderHeight),
                          wxBORDER_NONE))
        return false;
    SetControlId(this, id);
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
        OnSize();
        Refresh();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        // Command events climb from child windows, so the sender is checked; others go on up.
        if (e.GetEventObject() == header_) Toggle();
        else e.Skip();
    });
    OnCreate();
    return true;
}

void CDlgGroupBox::OnCreate() {
    const wxRect mine = createRect_;
    std::vector<GroupPageControl> controls;
    labels_.clear();
    for (wxWindow* child : GetParent()->GetChildren()) {
        if (child == this) continue;
        const wxRect r = child->GetRect();
        const bool label = IsLabel(child);
        int key = ControlIdOf(child);
        if (label) {
            labels_.emplace_back(child);
            key = -static_cast<int>(labels_.size());
        }
        // Rectangles are relative to the group's corner: in a group at (10, 100), a 50 by 16 child
        // at (20, 130) is stored as (10, 30, 60, 46).
        controls.push_back({key, CRect(r.x - mine.x, r.y - mine.y, r.x - mine.x + r.width, r.y - mine.y + r.height),
                            child->IsShown(), label});
    }
    layout_.Gather(ControlIdOf(this), mine.height, controls);
    header_ = new CDlgButton;
    header_->Create(this, kGroupHeaderButtonId, caption_, wxRect(0, 0, mine.width, kGroupHeaderHeight));
    header_->SetBitmap(1, LoadUiPicture(kExpandedPicture));
    // This comes after Gather and the making of the header, because Toggle works on the gathered
    // controls and changes the header's picture.
    if (!startExpanded_) {
        layout_.StartExpanded();
        Toggle();
    }
}

void CDlgGroupBox::OnSize() {
    if (header_) header_->SetSize(0, 0, GetClientSize().x, kGroupHeaderHeight);
}

void CDlgGroupBox::Toggle() {
    PageControls page(*this, labels_);
    layout_.Toggle(page);
    if (header_) {
        // IsExpanded already gives the new state here, as layout_ has been toggled above.
        if (IsExpanded()) header_->SetBitmap(1, LoadUiPicture(kExpandedPicture));
        else header_->SetBitmap(0, LoadUiPicture(kCollapsedPicture));
        header_->Refresh();
    }
    Refresh();
    wxWindow* parent = GetParent();
    if (auto* panel = dynamic_cast<CPropertyPanel*>(parent)) panel->OnGroupToggled(ControlIdOf(this));
    if (parent) {
        parent->Refresh();
        parent->Update();
    }
}

wxRect CDlgGroupBox::GroupRect() const {
    const wxPoint at = GetPosition();
    return wxRect(at.x, at.y, GetSize().x, layout_.CurrentHeight());
}

void CDlgGroupBox::DrawFrame(CDC& dc) const {
    const wxRect r = GroupRect();
    const COLORREF frame = IsExpanded() ? kExpandedFrame : SystemColour(kColourButtonFace);
    // For a group at y 100 that is 150 high, bottom is 250 and the lower strip covers rows 248 and
    // 249.
    const int top = r.y + kGroupHeaderHeight - 2, bottom = r.y + r.height, right = r.x + r.width;
    dc.FillSolidRect(CRect(r.x, top, r.x + 2, bottom), frame);
    dc.FillSolidRect(CRect(right - 2, top, right, bottom), frame);
    dc.FillSolidRect(CRect(r.x, bottom - 2, right, bottom), frame);
}

void CDlgGroupBox::SetExpanded(bool expanded) {
    if (expanded != IsExpanded()) Toggle();
}

std::vector<int> CollapsedGroupHeights(const wxWindow& page) {
    std::vector<int> heights;
    for (wxWindow* child : page.GetChildren())
        if (auto* group = dynamic_cast<CDlgGroupBox*>(child))
            if (!group->IsExpanded()) heights.push_back(group->Layout().ExpandedHeight());
    return heights;
}
