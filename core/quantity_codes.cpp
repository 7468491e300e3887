#include "core/quantity_codes.h"

int QuantityFromListIndex(int index) {
    // The sixteen names in alphabetical order, "Time" last.
    static constexpr int kSorted[16] = {
        0x10, 0x4000, 0x20, 0x80, 0x40, 0x200, 0x2, 0x100, 0x4, 0x1000, 0x400, 0x8000, 0x8, 0x2000, 0x1, 0x10000,
    };
    return index >= 0 && index < 16 ? kSorted[index] : index;
}
