// The shared picture sets that the part base, wires, terminals and the
// destroyed-part marker draw with (resources/pictures/manifest.txt), and
// small drawing helpers of the part model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/draw_types.h"
#include "graphics/visual/visual.h"
#include "platform/geometry.h"

enum SharedPictureSet : int {
    kJunctionPictureSet = 21,    // the dot where three or more wire ends meet
    kCrossOverPictureSet = 22,   // where two wires cross without joining; frame = style
    kLeadPictureSet = 30,        // terminal leads 20 long (kinds 0, 1, 2)
    kLeadKind3PictureSet = 31,   // 12 long
    kLeadKind4PictureSet = 32,   // 56 long
    kLeadKind5PictureSet = 33,   // 48 long, left and right terminals only
    kCurrentArrowPictureSet = 34,  // frame = current direction code
    kIndicatorPictureSet = 35,   // voltage bars (0-3), logic levels (4-6), fixed marker (7)
    kEndDotPictureSet = 36,      // the free end of a terminal while editing
    kBeamPictureSet = 37,        // the diverging beam
};

// Frames of the lead pictures: 0 plain, 1 and 2 of a destroyed owner (2 on
// the right and bottom sides), 3 to 5 the same while editing.
enum LeadFrame : int { kLeadPlain = 0, kLeadDestroyed = 1, kLeadEditing = 3 };

// A shared picture set of the program's library, or null.
CVisual* SharedPictures(int setId);

// The colour between the white hatch lines of a selection frame: the frame
// shows black, broken by white diagonal dashes.
constexpr COLORREF kSelectionFrameBackground = RGB(0, 0, 0);

// --- Terminal marks without decoding ---
//
// The build reads the program's pictures once (tools/markgen) and writes
// the terminal marks of every set into a table compiled in here, so that
// loading a design places its terminals without decoding a picture.
// Pictures are decoded only when drawn.

// One set of the table: its picture file (in the table's folder) as it was
// when the table was made, the frame size and mark inset the marks were
// scanned with, and its marks (a range of the table's marks).
struct PictureMarksEntry {
    const char* file;
    int frameWidth;
    int frameHeight;
    int markInset;
    int64_t fileSize;
    int64_t modifiedSeconds;  // the file's modification time
    int64_t modifiedNanoseconds;
    size_t firstMark;
    size_t markCount;
};

struct PictureMarksTable {
    const char* directory;  // the folder the pictures were read from
    const PictureMarksEntry* entries;  // sorted by file name
    size_t entryCount;
    const CVisual::Mark* marks;
};

// The table of the program's own pictures (written by the build).
extern const PictureMarksTable kProgramPictureMarks;

// The marks a table holds for a set: found when the set's folder is the
// table's, the table names its file with its frame size and mark inset,
// and the file still has the size and modification time it had then (a
// picture edited since is decoded as before).
bool FindTableMarks(const PictureMarksTable& table, const CVisualDescription& set, std::vector<CVisual::Mark>* marks);

// The terminal marks of a set, as CVisual::FindMarks scans them: from the
// program's table when it holds the set's picture, else from the picture.
std::vector<CVisual::Mark> TerminalMarks(CVisual& visual);
