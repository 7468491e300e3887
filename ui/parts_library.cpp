/*
 * Works out the state of the Parts page's entries afresh on each call from the part registry and
 * the design's probes, keeping nothing between calls.
 */
#include "ui/parts_library.h"

#include "core/circuit.h"
#include "core/registry.h"

bool IsPartsItemEnabled(int commandId, CCircuit* design) {
    if (commandId == 0) return true;
    if (!design) return false;
    const CPartRegistry& registry = GetPartRegistry();
    const int index = registry.IndexOfId(commandId);
    // This test comes before the two special cases, so probes and the loudspeaker need a registry
    // row that makes a part as well.
    if (index < 0 || !CanMakePart(registry.Row(index))) return false;
    if (commandId == kPartsCmdProbe) return design->GetProbeCount() < kPartsMaxProbes;
    if (commandId == kPartsCmdLoudspeaker) return design->FindProbeByColour(kPartsLoudspeakerColour) == nullptr;
    return true;
}

int PartsItemBitmap(std::size_t row, const CCircuit* design) {
    const std::span<const PartsLibraryRow> table = PartsLibraryTable();
    if (row >= table.size()) return 0;
    if (table[row].commandId != kPartsCmdProbe || !design) return table[row].bitmapId;
    const int slot = design->FindFreeProbeColour();
    return kPartsProbeBitmaps[slot < 0 ? 0 : slot];
}

void GreyBitmap(uint8_t* bits, int width, int height) {
    if (!bits || width <= 0 || height <= 0) return;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < pixels; ++i) {
        uint8_t* p = bits + 3 * i;
        const int a = (p[0] + p[1] + p[2]) / 3;
        // Integer division truncates: bytes 30, 60, 90 have mean 60, and 60 + 585 / 4 gives 206.
        const auto g = static_cast<uint8_t>(a + (3 * (255 - a)) / 4);
        p[0] = p[1] = p[2] = g;
    }
}
