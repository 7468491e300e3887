// Pointer shapes by cursor code (1 to 27); any other code is the arrow.
#pragma once

#include <wx/cursor.h>

// The stock cursor that stands for a code: the system shapes where the
// code names one, the nearest system shape for the program's own.
wxStockCursor StockCursorForCode(int code);
const wxCursor& GetCursorById(int code);
