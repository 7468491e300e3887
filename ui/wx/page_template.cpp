/*
 * Builds hidden panels from XRC templates and readies them for use as pages. Loading runs in a
 * fixed order: create the panel, hide it, size it from the template's own size node, then give its
 * direct children the control ids held in their names. A caller can keep the panel, measure it, or
 * have its children moved to another window, which destroys the panel.
 */
#include "ui/wx/page_template.h"

#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <string>
#include <vector>

#include "ui/wx/control_ids.h"
#include "ui/wx/xrc_templates.h"

namespace {

// The root's size in dialog units of the template's own font (the loader
// converts it with the parent's font).
void SizeFromTemplate(wxPanel* panel, const wxString& name) {
    const wxXmlNode* root = wxXmlResource::Get()->GetResourceNode(name);
    if (!root) return;
    for (const wxXmlNode* n = root->GetChildren(); n; n = n->GetNext()) {
        if (n->GetName() != "size") continue;
        wxString text = n->GetNodeContent().Trim().Trim(false);
        const bool dialogUnits = text.EndsWith("d");
        // For "200,100d" the suffix goes first, since ToLong would reject "100d"; 200 by 100 is
        // then converted with the panel's font. Without the suffix the numbers are pixels.
        if (dialogUnits) text.RemoveLast();
        long w = 0, h = 0;
        if (!text.BeforeFirst(',').ToLong(&w) || !text.AfterFirst(',').ToLong(&h)) return;
        wxSize size(static_cast<int>(w), static_cast<int>(h));
        if (dialogUnits) size = panel->ConvertDialogToPixels(size);
        panel->SetSize(size);
        return;
    }
}

void AssignControlIds(wxWindow* panel) {
    for (wxWindow* child : panel->GetChildren()) {
        long id = 0;
        // A child whose name is not a positive number keeps the id it already has.
        if (child->GetName().ToLong(&id) && id > 0) SetControlId(child, static_cast<int>(id));
    }
}

}  // namespace

wxPanel* LoadPageTemplate(wxWindow* parent, int templateId) {
    // The one template loader gives the controls whose ids wx refuses their
    // control ids; the rest carry them as their window ids.
    wxPanel* panel = ui::LoadPageTemplate(parent, templateId);
    if (!panel) return nullptr;
    panel->Hide();
    SizeFromTemplate(panel, wxString::Format("%d", templateId));
    AssignControlIds(panel);
    return panel;
}

wxSize PageTemplateSize(wxWindow* parent, int templateId) {
    wxPanel* panel = LoadPageTemplate(parent, templateId);
    if (!panel) return wxSize(0, 0);
    const wxSize size = panel->GetSize();
    panel->Destroy();
    return size;
}

wxSize MoveTemplateControls(wxPanel* loaded, wxWindow* target) {
    const wxSize size = loaded->GetSize();
    target->SetFont(loaded->GetFont());
    // Reparent takes each child out of the panel's own list, so the loop walks a copy.
    std::vector<wxWindow*> children(loaded->GetChildren().begin(), loaded->GetChildren().end());
    for (wxWindow* child : children) {
        const wxRect rect = child->GetRect();
        child->Reparent(target);
        child->SetSize(rect);
    }
    loaded->Destroy();
    return size;
}
