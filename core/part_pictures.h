// The shared picture sets that the part base, wires, terminals and the
// destroyed-part marker draw with (resources/pictures/manifest.txt), and
// small drawing helpers of the part model.
#pragma once

#include <cstdint>

#include "graphics/draw_types.h"
#include "platform/geometry.h"

class CVisual;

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
