// What the "Copy Probe Data" dialog holds: one tick per quantity a column
// can show, all ticked at first, and the rule that a quantity no probe
// measures cannot be ticked. The design keeps one, so that the choice
// stays while the design is open; the desktop dialog shows it.
#pragma once

#include <array>
#include <cstdint>

struct CopyDataQuantity {
    int controlId;
    const char* text;
    uint32_t bit;
};

// The fifteen check boxes of the dialog in their template order, under
// "Electrical" (the first three), "Electrical && Motion" (the next two) and
// "Motion" (the rest).
extern const std::array<CopyDataQuantity, 15> kCopyDataQuantities;

class CopyDataChoice {
public:
    CopyDataChoice();

    // The tick of a quantity; false for a bit that has no check box.
    bool IsQuantityChecked(uint32_t bit) const;
    void SetQuantityChecked(uint32_t bit, bool checked);
    // All ticks as quantity bits.
    uint32_t Ticked() const;
    // The disabling pass: every quantity that `measured` lacks is
    // unticked; answers whether its check box may be used.
    bool ApplyMeasured(uint32_t bit, uint32_t measured);

private:
    std::array<int, 15> checked_;
};
