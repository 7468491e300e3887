/*
 * Keeps one tick for each row of the quantity table, joined by index: checked_[i] belongs to
 * kCopyDataQuantities[i]. Callers name a quantity by its bit, which a linear search turns into
 * that index.
 */
#include "instruments/copy_data_choice.h"

#include <cstddef>

const std::array<CopyDataQuantity, 15> kCopyDataQuantities = {{
    {1004, "Voltage", 0x1},
    {1006, "Current", 0x2},
    {1011, "Charge", 0x200},
    {1015, "Power (Heat)", 0x400},
    {1010, "Energy", 0x100},
    {1009, "Position x", 0x4},
    {1016, "Position y", 0x1000},
    {1007, "Velocity x", 0x8},
    {1012, "Velocity y", 0x2000},
    {1014, "Acceleration x", 0x10},
    {1017, "Acceleration y", 0x4000},
    {1018, "Speed", 0x8000},
    {1005, "Angle", 0x20},
    {1008, "Angular Velocity", 0x40},
    {1013, "Angular Acceleration", 0x80},
}};

namespace {
// Compares the whole value, so a combined mask such as 0x3 finds no row and gives -1.
int IndexOf(uint32_t bit) {
    for (std::size_t i = 0; i < kCopyDataQuantities.size(); ++i)
        if (kCopyDataQuantities[i].bit == bit) return static_cast<int>(i);
    return -1;
}
}  // namespace

CopyDataChoice::CopyDataChoice() { checked_.fill(1); }

bool CopyDataChoice::IsQuantityChecked(uint32_t bit) const {
    const int i = IndexOf(bit);
    return i >= 0 && checked_[static_cast<std::size_t>(i)] != 0;
}

void CopyDataChoice::SetQuantityChecked(uint32_t bit, bool checked) {
    const int i = IndexOf(bit);
    if (i >= 0) checked_[static_cast<std::size_t>(i)] = checked ? 1 : 0;
}

uint32_t CopyDataChoice::Ticked() const {
    uint32_t bits = 0;
    for (std::size_t i = 0; i < kCopyDataQuantities.size(); ++i)
        if (checked_[i]) bits |= kCopyDataQuantities[i].bit;
    return bits;
}

// Unticking is one-way: bit 0x2 against measured 0x5 loses its tick, and a later pass with 0x2
// measured answers true without ticking it again.
bool CopyDataChoice::ApplyMeasured(uint32_t bit, uint32_t measured) {
    if (measured & bit) return true;
    SetQuantityChecked(bit, false);
    return false;
}
