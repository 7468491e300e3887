#include "ui/wx/xrc_templates.h"

#include <wx/xrc/xmlres.h>

// Written by wxrc from resources/ui/*.xrc at build time.
void InitVexoXrcTemplates();

namespace ui {

void LoadXrcTemplates() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  wxXmlResource::Get()->InitAllHandlers();
  InitVexoXrcTemplates();
}

}  // namespace ui
