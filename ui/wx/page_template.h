// Property page and pane templates: XRC panels compiled into the program,
// each named by its template id, its controls named by their control ids.
// Control ids above what wx takes as window ids (see control_ids.h) are
// created with ids of wx's choosing and carry their control id.
#pragma once

#include <wx/panel.h>

// Loads template `templateId` as a panel of `parent` (hidden), with every
// control's id set from its name; null when there is no such template.
wxPanel* LoadPageTemplate(wxWindow* parent, int templateId);
// The template's size in pixels (0 x 0 when it is missing).
wxSize PageTemplateSize(wxWindow* parent, int templateId);
// Moves the template's controls onto `target` (same places, font and
// order) and destroys the emptied template; answers its size.
wxSize MoveTemplateControls(wxPanel* loaded, wxWindow* target);
