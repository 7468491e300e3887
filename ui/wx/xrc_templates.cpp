#include "ui/wx/xrc_templates.h"

#include <wx/panel.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include "ui/wx/colour_button.h"
#include <string>
#include <vector>

#include "ui/wx/control_ids.h"

// Written by wxrc from resources/ui/*.xrc at build time.
void InitVexoXrcTemplates();

namespace ui {

void LoadXrcTemplates() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  wxXmlResource::Get()->InitAllHandlers();
  // The project's own controls that templates name by class.
  wxXmlResource::Get()->AddHandler(new CVexoColorButtonXmlHandler);
  InitVexoXrcTemplates();
}

namespace {

// The window name a control whose id wx refuses is created with; the
// loader reads the control id back from it.
const wxString kControlNamePrefix = "control_";

// A whole decimal number, or -1.
long NumberOf(const wxString& text) {
  long v = -1;
  if (text.empty() || !text.ToLong(&v) || v < 0) return -1;
  return v;
}

// Renames the objects named by an id that wx would refuse as a window id
// (XRC takes a numeric name as the id), so that wx gives them ids of its
// own. Done once per template: the renamed objects are not numeric any
// more.
void RenameLargeIds(wxXmlNode* node) {
  for (wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
    if (child->GetType() != wxXML_ELEMENT_NODE) continue;
    if (child->GetName() == "object") {
      const long id = NumberOf(child->GetAttribute("name"));
      if (id >= 0 && WxIdFor(static_cast<int>(id)) != id) {
        child->DeleteAttribute("name");
        child->AddAttribute("name", kControlNamePrefix + wxString::Format("%ld", id));
      }
    }
    RenameLargeIds(child);
  }
}

// Gives every window built from a renamed object its control id.
void TakeControlIds(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    const wxString name = child->GetName();
    wxString digits;
    if (name.StartsWith(kControlNamePrefix, &digits)) {
      const long id = NumberOf(digits);
      if (id >= 0) SetControlId(child, static_cast<int>(id));
    }
    TakeControlIds(child);
  }
}

}  // namespace

wxPanel* LoadPageTemplate(wxWindow* parent, int templateId) {
  LoadXrcTemplates();
  const wxString name = wxString::Format("%d", templateId);
  // The resource table keeps the template's XML; the lookup is const only
  // by its signature.
  auto* node = const_cast<wxXmlNode*>(wxXmlResource::Get()->GetResourceNode(name));
  if (!node) return nullptr;
  RenameLargeIds(node);
  wxPanel* panel = wxXmlResource::Get()->LoadPanel(parent, name);
  if (panel) TakeControlIds(panel);
  return panel;
}

bool LoadPageControlsInto(wxWindow* page, int templateId, wxSize* size) {
  wxPanel* made = LoadPageTemplate(page, templateId);
  if (!made) return false;
  page->SetFont(made->GetFont());
  if (size) *size = made->GetSize();
  const wxPoint origin = made->GetPosition();
  // Moved in order, so that the tab order stays the template's.
  const std::vector<wxWindow*> controls(made->GetChildren().begin(), made->GetChildren().end());
  for (wxWindow* c : controls) {
    const wxPoint at = c->GetPosition();
    c->Reparent(page);
    c->SetPosition(at + origin);
  }
  made->Destroy();
  return true;
}

}  // namespace ui
