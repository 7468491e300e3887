// The dialog and property-page templates compiled into the program.
#pragma once

namespace ui {

// Loads every template into wx's resource table, once; later calls do
// nothing. Call it after the wx application object exists.
void LoadXrcTemplates();

}  // namespace ui
