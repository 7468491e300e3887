// Pointer shapes by cursor code (1 to 27); any other code is the arrow.
#pragma once

#include <string>
#include <vector>

#include <wx/cursor.h>
#include <wx/image.h>

// The stock cursor that stands for a code: the system shapes where the
// code names one, the nearest system shape for the program's own.
wxStockCursor StockCursorForCode(int code);
// Codes 1 (arrow), 18 and 22 to 24 (sizing) are the system's own shapes;
// every other code from 2 to 27 has a picture of the program's, and so
// have the movie player's 118 and 254.
bool IsSystemCursorCode(int code);

// One row of resources/cursors/cursors.txt: the code, its picture file and
// the hotspot in the picture.
struct CursorPicture {
    int code = 0;
    std::string file;
    int hotX = 0, hotY = 0;
};
// Reads the rows (codes 1 to 27, and the movie player's 118 and 254); '#'
// starts a comment, malformed rows are skipped.
std::vector<CursorPicture> ParseCursorManifest(const std::string& text);
// The program's picture for a code with its hotspot set as image options;
// not Ok for a system code or when the picture cannot be read.
wxImage LoadCursorImage(int code);

// Made once, on first use, and kept for the process: the program's
// picture where it has one, else the stock shape.
const wxCursor& GetCursorById(int code);
