// CVexoControlBar: the property bar, the page of the one part (or the
// multi-selection) a design view chose, built from the part's page
// template. Placeholders become the system's controls by their ids (the
// band table of ui/property_protocol.h); every control with an id from
// 40000 to 50000 talks to the part through its property operations, and
// after each command the bar reads every control into the part, writes the
// part back and asks the view that shows the part to redraw it and step.
#pragma once

#include <wx/font.h>

#include <functional>
#include <map>

#include "ui/property_protocol.h"
#include "ui/wx/property_panel.h"
#include "ui/wx/template_scroll.h"

class CPart;

class CVexoControlBar : public CPropertyPanel, public property_protocol::PropertyBarPage {
public:
    // What the bar asks of its frame: the view showing the part redraws
    // it and steps the design once; the frame lays its bars out again; the
    // view that asked for the page takes the keyboard focus back.
    struct Links {
        std::function<void(CPart*)> refreshShownPart;
        std::function<void()> relayout;
        std::function<void()> focusView;
        // Whether an in-place editor on the sheet holds the keyboard focus.
        std::function<bool()> sheetEditorFocused;
        // The design the bar's part belongs to.
        std::function<CCircuit*()> editedDesign;
    };

    // Builds the bar for `part` from template `templateId`; null when the
    // template is missing or the window cannot be made.
    static CVexoControlBar* CreateForPart(wxWindow* parent, int templateId, CPart* part, Links links);

    // Saves the group states into the part, tells the part its page
    // closes, forgets the part and destroys the window.
    void DestroyBar();

    CPart* Part() const { return part_; }
    int TemplateId() const { return templateId_; }
    wxSize TemplateSize() const { return templateSize_; }
    // The fixed width the frame gives the bar.
    int BarWidth() const { return width_; }
    void SetBarWidth(int width) { width_ = width; }

    // The scroll range for the visible height (see property_protocol.h).
    void UpdateScrollBar(int visibleHeight);
    // The title stretched to the width, the name cut to fit.
    void FitTitle(int clientWidth);
    // The title as shown now.
    std::string TitleText() const;

    // --- PropertyBarPage ---
    PropertyPageHost* Page() override { return this; }
    void ExchangeAll(bool save) override { UpdateData(save); }
    void InvalidateControl(int id) override;
    void RefreshShownPart() override;
    CCircuit* EditedDesign() override { return links_.editedDesign ? links_.editedDesign() : nullptr; }
    // --- PropertyPageHost ---
    bool IsSheetEditorFocused() const override { return links_.sheetEditorFocused && links_.sheetEditorFocused(); }

    // --- What the user did ---
    void OnBoxChanged(int id) override;
    void OnBoxFocus(int id, bool gained) override;
    void OnGroupToggled(int id) override;
    void OnControlCommand(int id) override;

protected:
    void DoDataExchange(PropertyExchange& dx) override;

private:
    CVexoControlBar(wxWindow* parent, int templateId, CPart* part, Links links);
    bool CreatePropertyControls();
    void ReplaceNumberBoxes();
    void ReplaceGroupBoxes();
    void MakeTitle();
    std::map<int, int> GroupStates() const;
    void OnSizeEvent(wxSizeEvent& e);
    void OnUpdateUi(wxUpdateUIEvent& e);
    void OnMouse(wxMouseEvent& e);

    int width_ = 0;
    CPart* part_ = nullptr;
    wxSize templateSize_;
    bool dragging_ = false;
    int templateId_ = 0;
    wxFont titleFont_;
    Links links_;
    CTemplateScroll scroll_{*this};
};
