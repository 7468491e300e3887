#include "ui/wx/xrc_templates.h"

#include <wx/xrc/xmlres.h>

#include "ui/wx/colour_button.h"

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

}  // namespace ui
