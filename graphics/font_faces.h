// The font faces the system offers, for the face boxes of the text pages.
#pragma once

#include <string>
#include <vector>

// Pango's font families, sorted, without duplicates and without vertical
// faces (names beginning with '@').
std::vector<std::string> ListFontFaces();
