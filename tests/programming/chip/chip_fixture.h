// The fixture of the chip tests that place chips on a design of their own.
#pragma once

#include <string>

#include "../../components/electronic/electronic_fixture.h"
#include "programming/chip/chip.h"

namespace chip_test {

class ChipFixture : public electronic_test::ElectronicTest {
protected:
    // A chip of the type, placed (its model and pins made) and moved by
    // `offset`.
    KX_CHIP::CChip* Place(const std::string& type, CPoint offset = CPoint(0, 0)) {
        auto* chip = new KX_CHIP::CChip;
        chip->typeName = type;
        chip->AttachToCircuit(design.get());
        chip->Offset(CSize(offset.x, offset.y));
        design->AddChild(chip);
        return chip;
    }
};

}  // namespace chip_test
