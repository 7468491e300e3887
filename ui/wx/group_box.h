// CDlgGroupBox: a group frame of a property page that folds away. Its
// header button (a CDlgButton, id 50001) shows the caption and an arrow
// picture; a click collapses the group to its header, hides the controls
// inside it and moves every control below its top up by the height given
// back; a second click reverses that. The controls are gathered once, when
// the group is created (ui/group_box_layout.h holds the arithmetic), so the
// page makes its controls before its groups. Captions and pictures without
// a command id follow the group by place as the controls do.
#pragma once

#include <wx/window.h>
#include <wx/weakref.h>

#include <string>
#include <vector>

#include "graphics/dc.h"
#include "graphics/draw_types.h"
#include "ui/group_box_layout.h"

class CDlgButton;

class CDlgGroupBox : public wxWindow {
public:
    // The pictures of the header in the two states.
    static constexpr int kExpandedPicture = 5011;
    static constexpr int kCollapsedPicture = 6012;
    static constexpr COLORREF kExpandedFrame = RGB(229, 229, 229);

    explicit CDlgGroupBox(const std::string& caption = " ", bool expanded = true);
    // Creates the window at the placeholder's rectangle, gathers the
    // parent's controls and makes the header; a group made collapsed
    // collapses at once.
    bool Create(wxWindow* parent, int id, const wxRect& rect);

    // The header's command: collapse or expand.
    virtual void Toggle();
    // Toggles only when `expanded` differs from the state.
    void SetExpanded(bool expanded);
    void Collapse() { SetExpanded(false); }
    bool IsExpanded() const { return layout_.IsExpanded(); }
    const CGroupBoxLayout& Layout() const { return layout_; }
    // The group's rectangle in its parent: the header's width, and the
    // expanded height or the collapsed one (22).
    wxRect GroupRect() const;
    // Draws the two-pixel frame below the header into the parent's picture
    // (parent coordinates): light grey while expanded, the face colour
    // while collapsed.
    void DrawFrame(CDC& dc) const;
    CDlgButton* Header() const { return header_; }

protected:
    virtual void OnCreate();
    virtual void OnSize();

private:
    std::string caption_;
    wxRect createRect_;
    bool startExpanded_;
    CGroupBoxLayout layout_;
    // The page's windows without a command id, gathered with the controls.
    std::vector<wxWindowRef> labels_;
    CDlgButton* header_ = nullptr;
};

// The expanded heights of the page's collapsed group boxes (what a page's
// scroll range gives up for them).
std::vector<int> CollapsedGroupHeights(const wxWindow& page);
