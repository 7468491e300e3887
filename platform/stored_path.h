// File names that designs store.
#pragma once

#include <string>

class CArchive;

// Reads a file name stored in a design, its separators repaired
// (FixPathColons). A name longer than this system's path limit can name no
// file here: it reads as empty, with a load warning that holds it whole.
std::string ReadStoredPath(CArchive& ar);
