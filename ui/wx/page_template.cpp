#include "ui/wx/page_template.h"

#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <string>
#include <vector>

#include "ui/wx/control_ids.h"
#include "ui/wx/xrc_templates.h"

namespace {

constexpr int kFirstLargeId = 32767;
constexpr int kLastLargeId = 50001;

// Names that are control ids wx does not take as window ids get wxID_ANY
// before any template is loaded, so that loading never asks wx for them.
void RegisterLargeIds() {
    static bool done = false;
    if (done) return;
    done = true;
    for (int id = kFirstLargeId; id <= kLastLargeId; ++id) wxXmlResource::GetXRCID(std::to_string(id), wxID_ANY);
}

// The root's size in dialog units of the template's own font (the loader
// converts it with the parent's font).
void SizeFromTemplate(wxPanel* panel, const wxString& name) {
    const wxXmlNode* root = wxXmlResource::Get()->GetResourceNode(name);
    if (!root) return;
    for (const wxXmlNode* n = root->GetChildren(); n; n = n->GetNext()) {
        if (n->GetName() != "size") continue;
        wxString text = n->GetNodeContent().Trim().Trim(false);
        const bool dialogUnits = text.EndsWith("d");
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
        if (child->GetName().ToLong(&id) && id > 0) SetControlId(child, static_cast<int>(id));
    }
}

}  // namespace

wxPanel* LoadPageTemplate(wxWindow* parent, int templateId) {
    ui::LoadXrcTemplates();
    RegisterLargeIds();
    const wxString name = wxString::Format("%d", templateId);
    wxXmlResource* res = wxXmlResource::Get();
    auto* panel = new wxPanel;
    panel->Hide();
    if (!res->LoadPanel(panel, parent, name)) {
        delete panel;
        return nullptr;
    }
    panel->Hide();
    SizeFromTemplate(panel, name);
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
    std::vector<wxWindow*> children(loaded->GetChildren().begin(), loaded->GetChildren().end());
    for (wxWindow* child : children) {
        const wxRect rect = child->GetRect();
        child->Reparent(target);
        child->SetSize(rect);
    }
    loaded->Destroy();
    return size;
}
