#include "shell/wx/cursors.h"

#include <array>
#include <memory>

wxStockCursor StockCursorForCode(int code) {
    // In the order of the cursor table: 1 the arrow; 18, 22, 23 and 24 the
    // sizing shapes; the program's own pointers in between stand for
    // dragging, wiring, placing and pointing at parts.
    static const wxStockCursor kTable[28] = {
        wxCURSOR_ARROW,                                              // 0: not a code
        wxCURSOR_ARROW,       wxCURSOR_HAND,      wxCURSOR_CROSS,    // 1-3
        wxCURSOR_CROSS,       wxCURSOR_SIZING,    wxCURSOR_HAND,     // 4-6
        wxCURSOR_SIZING,      wxCURSOR_ARROW,     wxCURSOR_PENCIL,   // 7-9
        wxCURSOR_PENCIL,      wxCURSOR_BULLSEYE,  wxCURSOR_BULLSEYE, // 10-12
        wxCURSOR_POINT_LEFT,  wxCURSOR_POINT_RIGHT, wxCURSOR_HAND,   // 13-15
        wxCURSOR_HAND,        wxCURSOR_HAND,      wxCURSOR_SIZEWE,   // 16-18
        wxCURSOR_CROSS,       wxCURSOR_CROSS,     wxCURSOR_CROSS,    // 19-21
        wxCURSOR_SIZENS,      wxCURSOR_SIZENWSE,  wxCURSOR_SIZENESW, // 22-24
        wxCURSOR_QUESTION_ARROW, wxCURSOR_MAGNIFIER, wxCURSOR_MAGNIFIER,  // 25-27
    };
    return code >= 1 && code <= 27 ? kTable[code] : wxCURSOR_ARROW;
}

const wxCursor& GetCursorById(int code) {
    // Made once, on first use, and kept for the process.
    static std::array<std::unique_ptr<wxCursor>, 28> cursors;
    const int index = code >= 1 && code <= 27 ? code : 1;
    auto& slot = cursors[static_cast<size_t>(index)];
    if (!slot) slot = std::make_unique<wxCursor>(StockCursorForCode(index));
    return *slot;
}
