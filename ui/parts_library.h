// The Parts page's rules without a toolkit: which items of the parts
// library (shell/parts_library.h) the active design can take, the picture
// each row shows, and the greying of the pictures of items that cannot be
// used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/parts_library.h"

class CCircuit;

constexpr int kPartsCmdProbe = 32793;
constexpr int kPartsCmdLoudspeaker = 33505;
// A design holds at most four probes of its own.
constexpr int kPartsMaxProbes = 4;
// The loudspeaker's probe is found under this colour.
constexpr int kPartsLoudspeakerColour = 4;
// The probe entry's pictures for the colour slot the next probe takes.
constexpr int kPartsProbeBitmaps[kPartsMaxProbes] = {5187, 5189, 5191, 5190};

// Whether an item (its command id; 0 for a folder) can be used with the
// design of the active view (null when no design view is active). Folders
// always can; entries need a design, a registry row that makes a part, a
// free probe slot (probes) and no loudspeaker yet (loudspeaker).
bool IsPartsItemEnabled(int commandId, CCircuit* design);

// The picture of a table row for the design: the row's own, except that
// the probe entry shows the colour of the probe that would be added next
// (slot 0 when all are taken).
int PartsItemBitmap(std::size_t row, const CCircuit* design);

// Greys a 24-bit picture in place (3 bytes a pixel, `width` x `height`
// pixels taken as one run): each pixel becomes a + 3 (255 - a) / 4 in all
// three bytes, a being the mean of its bytes. Black becomes 191, white
// stays white.
void GreyBitmap(uint8_t* bits, int width, int height);
