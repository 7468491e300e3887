// The dialog and property-page templates compiled into the program.
#pragma once

#include <wx/gdicmn.h>

class wxPanel;
class wxWindow;

namespace ui {

// Loads every template into wx's resource table, once; later calls do
// nothing. Call it after the wx application object exists.
void LoadXrcTemplates();

// A property page built from its template (the root named by the template
// id) as a child of `parent`, or null when the program holds no such
// template. Templates name their controls by control id; ids from 32767 up
// (the property controls' 40000-50001) are beyond what wx takes as window
// ids, so those controls get window ids of wx's choosing and carry their
// control id as ui/wx/control_ids.h says: find them with
// FindChildByControlId.
wxPanel* LoadPageTemplate(wxWindow* parent, int templateId);

// Builds the template's controls as direct children of `page` (a property
// page such as CPropertyPanel finds its controls among its children), at
// the template's places, in the template's font; `size` gets the
// template's size in pixels. False when there is no such template.
bool LoadPageControlsInto(wxWindow* page, int templateId, wxSize* size = nullptr);

}  // namespace ui
