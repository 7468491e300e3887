#include "ui/wx/group_box.h"

#include "graphics/system_colours.h"
#include "ui/wx/buttons.h"
#include "ui/wx/property_panel.h"
#include "ui/wx/wx_bitmaps.h"

namespace {

// The group's page seen through its windows.
class PageControls : public GroupBoxControls {
public:
    PageControls(wxWindow& group) : group_(group) {}
    wxWindow* Find(int id) const {
        wxWindow* parent = group_.GetParent();
        if (!parent) return nullptr;
        for (wxWindow* child : parent->GetChildren())
            if (child->GetId() == id && child != &group_) return child;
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
        if (wxWindow* w = Find(id)) w->Move(w->GetPosition() + wxPoint(0, dy));
    }
    void SetGroupHeight(int height) override { group_.SetSize(group_.GetSize().x, height); }

private:
    wxWindow& group_;
};

}  // namespace

CDlgGroupBox::CDlgGroupBox(const std::string& caption, bool expanded) : caption_(caption), startExpanded_(expanded) {}

bool CDlgGroupBox::Create(wxWindow* parent, int id, const wxRect& rect) {
    if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE)) return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Behind the controls it holds.
    Lower();
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        PaintThroughBitmap(this, [this](CDC& dc, int w, int h) {
            dc.FillSolidRect(CRect(0, 0, w, h), SystemColour(kColourButtonFace));
            const COLORREF frame = IsExpanded() ? kExpandedFrame : SystemColour(kColourButtonFace);
            const int top = kGroupHeaderHeight - 2;
            dc.FillSolidRect(CRect(0, top, 2, h), frame);
            dc.FillSolidRect(CRect(w - 2, top, w, h), frame);
            dc.FillSolidRect(CRect(0, h - 2, w, h), frame);
        });
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
        OnSize();
        Refresh();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        if (e.GetId() == kGroupHeaderButtonId && e.GetEventObject() == header_) Toggle();
        else e.Skip();
    });
    OnCreate();
    return true;
}

void CDlgGroupBox::OnCreate() {
    const wxRect mine = GetRect();
    std::vector<GroupPageControl> controls;
    for (wxWindow* child : GetParent()->GetChildren()) {
        if (child == this) continue;
        const wxRect r = child->GetRect();
        controls.push_back({child->GetId(),
                            CRect(r.x - mine.x, r.y - mine.y, r.x - mine.x + r.width, r.y - mine.y + r.height),
                            child->IsShown()});
    }
    layout_.Gather(GetId(), mine.height, controls);
    header_ = new CDlgButton;
    header_->Create(this, kGroupHeaderButtonId, caption_, wxRect(0, 0, mine.width, kGroupHeaderHeight));
    header_->SetBitmap(1, LoadUiPicture(kExpandedPicture));
    if (!startExpanded_) {
        layout_.StartExpanded();
        Toggle();
    }
}

void CDlgGroupBox::OnSize() {
    if (header_) header_->SetSize(0, 0, GetClientSize().x, kGroupHeaderHeight);
}

void CDlgGroupBox::Toggle() {
    PageControls page(*this);
    layout_.Toggle(page);
    if (header_) {
        if (IsExpanded()) header_->SetBitmap(1, LoadUiPicture(kExpandedPicture));
        else header_->SetBitmap(0, LoadUiPicture(kCollapsedPicture));
        header_->Refresh();
    }
    Refresh();
    wxWindow* parent = GetParent();
    if (auto* panel = dynamic_cast<CPropertyPanel*>(parent)) panel->OnGroupToggled(GetId());
    if (parent) {
        parent->Refresh();
        parent->Update();
    }
}

void CDlgGroupBox::SetExpanded(bool expanded) {
    if (expanded != IsExpanded()) Toggle();
}
