// Where the desktop finds its own files (toolbar pictures, icons).
#pragma once

#include <string>

// The file under the program's resources: share/vexo beside an installed
// program first, then the source tree's resources folder.
std::string DesktopResourcePath(const std::string& relative);
