// CSpacePane: the "Space" page of the side tool bar. Its window is a
// CPropertyPanel built from template 646 (taller than the side pane, so it
// scrolls), whose exchange and commands are the rules of ui/space_page.h.
// The desktop tells the page which view stands behind a design.
#pragma once

#include <functional>

#include "ui/space_page.h"
#include "ui/wx/property_panel.h"
#include "ui/wx/template_scroll.h"
#include "ui/wx/side_tool_bar.h"

class CCircuit;

class CSpacePanel : public CPropertyPanel, public SpacePageWindow {
public:
    explicit CSpacePanel(wxWindow* parent);

    CSpacePage& Rules() { return rules_; }
    // The template's size in pixels.
    wxSize TemplateSize() const { return templateSize_; }
    int ScrollPosition() const { return scroll_.Position(); }
    // The height of the content as shown now (collapsed groups give back
    // their space), and the scroll range for the visible height.
    int ContentHeight() const;
    void UpdateScrollBar(int visibleHeight);

    // --- SpacePageWindow ---
    PropertyExchange& Exchange() override { return *this; }
    PropertyPageHost& Page() override { return *this; }
    void UpdateData(bool save) override { CPropertyPanel::UpdateData(save); }
    bool ControlsCreated() const override { return created_; }
    void CollapseGroups() override;
    void InvalidateControl(int id) override;

    // --- What the user did ---
    void OnBoxChanged(int id) override { rules_.OnControlCommand(id); }
    void OnControlCommand(int id) override { rules_.OnControlCommand(id); }
    void OnGroupToggled(int id) override;
    // A plain edit (the title, the link path, the question number) shows
    // red as the number boxes do.
    void MarkInvalid(int controlId, bool invalid) override;
    void SetControlText(int controlId, const std::string& text) override;

protected:
    void DoDataExchange(PropertyExchange& dx) override;

private:
    void CreateControls();

    CSpacePage rules_{*this};
    wxSize templateSize_;
    bool created_ = false;
    // GTK's scrolling of the whole window would also place the controls
    // that a collapsed group hides: each control moves by itself.
    CTemplateScroll scroll_{*this};
};

class CSpacePane : public CSidePage {
public:
    explicit CSpacePane(wxWindow* parent);

    // Where the page finds the view of a design (null: the active view's
    // design); the desktop installs it.
    using ViewFinder = std::function<SpacePageView*(CCircuit* design)>;
    static void SetViewFinder(ViewFinder find);

    // Binds the page to a design (null: its controls are off).
    void SetCircuit(CCircuit* design);
    // The page reads the design again, dropping a pending page size.
    void ResetPage();
    CCircuit* circuit = nullptr;
    // The page's window, once the page has shown (else null).
    CSpacePanel* Panel() const { return panel_; }

private:
    void MakePanel();

    CSpacePanel* panel_ = nullptr;
};
