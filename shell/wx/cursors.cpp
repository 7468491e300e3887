/*
 * Supplies the pointer shapes of the design view by cursor code. A manifest read once names a
 * picture and hotspot per code; GetCursorById builds each cursor on first use from that picture,
 * or from the stock table when no usable picture is found, and keeps it.
 */
#include "shell/wx/cursors.h"

#include <array>
#include <fstream>
#include <memory>
#include <sstream>

#include <wx/log.h>

#include "shell/wx/desktop_paths.h"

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

// True means that no picture is looked up: 18 and 22 to 24 keep the stock sizing shapes, and codes
// outside 2 to 27 have none, except 118 and 254.
bool IsSystemCursorCode(int code) {
    if (code == 118 || code == 254) return false;  // the movie player's own
    return code < 2 || code > 27 || code == 18 || (code >= 22 && code <= 24);
}

// Each row is code, file, hotspot x and y, separated by blanks, so a file name cannot contain a
// space. "5 a.png 3 4 # note" gives code 5 with hotspot (3, 4); lines with missing or non-numeric
// fields are skipped.
std::vector<CursorPicture> ParseCursorManifest(const std::string& text) {
    std::vector<CursorPicture> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        CursorPicture row;
        if (!(fields >> row.code >> row.file >> row.hotX >> row.hotY)) continue;
        // Codes 118 and 254 are the movie player's own shapes.
        const bool player = row.code == 118 || row.code == 254;
        if ((!player && (row.code < 1 || row.code > 27)) || row.file.find('/') != std::string::npos) continue;
        rows.push_back(row);
    }
    return rows;
}

namespace {
// If the manifest cannot be opened the text stays empty, there are no rows, and the stock shapes
// serve.
const std::vector<CursorPicture>& Manifest() {
    static const std::vector<CursorPicture> rows = [] {
        std::ifstream in(DesktopResourcePath("cursors/cursors.txt"));
        std::ostringstream text;
        text << in.rdbuf();
        return ParseCursorManifest(text.str());
    }();
    return rows;
}
}  // namespace

wxImage LoadCursorImage(int code) {
    if (IsSystemCursorCode(code)) return wxImage();
    for (const CursorPicture& row : Manifest()) {
        // The first row for a code decides: if its picture fails, later rows with the same code
        // are not tried.
        if (row.code != code) continue;
        // The handler is added only if absent; wxImage then owns it.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        wxLogNull quiet;  // a missing picture falls back to the stock shape
        wxImage image;
        if (!image.LoadFile(wxString::FromUTF8(DesktopResourcePath("cursors/" + row.file)), wxBITMAP_TYPE_PNG))
            return wxImage();
        // A hotspot off the picture would point somewhere the user cannot see.
        if (row.hotX < 0 || row.hotY < 0 || row.hotX >= image.GetWidth() || row.hotY >= image.GetHeight())
            return wxImage();
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, row.hotX);
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, row.hotY);
        return image;
    }
    return wxImage();
}

// Codes outside 1 to 27 share the arrow in slot 1, including 118 and 254. The reference stays
// valid because a filled slot is never replaced, which also means a stock fallback is kept until
// the program ends.
const wxCursor& GetCursorById(int code) {
    static std::array<std::unique_ptr<wxCursor>, 28> cursors;
    const int index = code >= 1 && code <= 27 ? code : 1;
    auto& slot = cursors[static_cast<size_t>(index)];
    if (!slot) {
        const wxImage image = LoadCursorImage(index);
        slot = image.IsOk() ? std::make_unique<wxCursor>(image) : std::make_unique<wxCursor>(StockCursorForCode(index));
    }
    return *slot;
}
