#include "support/electronic/classroom_design.h"

#include "components/electronic/diodes.h"
#include "components/electronic/lamps.h"
#include "components/electronic/logic_gates.h"
#include "components/electronic/reactive.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "components/electronic/timer_opamp.h"
#include "components/electronic/transistors.h"
#include "support/electronic/electronic_designs.h"
#include "platform/numbers/number.h"

namespace {

// Desks stand in a grid of rows; each desk lays its parts out in a row of
// its own with a layout of its own, so that nothing of one desk meets
// another's.
constexpr int kDesksPerRow = 8;
constexpr int kDeskWidth = 2400;
constexpr int kDeskHeight = 1200;

void AddDesk(CCircuit& design, int desk) {
    ElectronicLayout lay(design);
    const int x0 = 96 + (desk % kDesksPerRow) * kDeskWidth;
    const int y = 400 + (desk / kDesksPerRow + 1) * kDeskHeight;
    auto* clock = lay.Place(new CClock, CPoint(x0, y));
    auto* inverter = lay.Place(new CInverter, ElectronicLayout::FarEnd(*clock, 0));
    lay.Place(new CLogicOut, ElectronicLayout::FarEnd(*inverter, 1));
    int column = x0 + 800;
    auto next = [&column, y] { return CPoint(column += 160, y); };
    auto* base = Valued(lay.Place(new CResistor, next()), 10.0, kPrefixKilo);
    auto* q = lay.Place(new CNPN, next());
    auto* earth = lay.Place(new CEarth, next());
    auto* load = Valued(lay.Place(new CResistor, next()), 1.0, kPrefixKilo);
    auto* rail5 = Valued(lay.Place(new CVoltRail, next()), 5.0, kPrefixNone);
    auto* series = Valued(lay.Place(new CResistor, next()), 470.0, kPrefixNone);
    auto* led = lay.Place(new CLED, next());
    auto* cap = Valued(lay.Place(new CCapacitor, next()), 100.0, kPrefixNano);
    lay.Tie(*clock, 0, *base, 0);
    lay.Tie(*base, 1, *q, 1);
    lay.Tie(*q, 2, *earth, 0);
    lay.Tie(*q, 0, *load, 1);
    lay.Tie(*load, 0, *rail5, 0);
    lay.Tie(*rail5, 0, *series, 0);
    lay.Tie(*series, 1, *led, 0);
    lay.Tie(*led, 1, *q, 0);
    lay.Tie(*q, 0, *cap, 0);
    lay.Tie(*cap, 1, *earth, 0);
}

}  // namespace

std::unique_ptr<CCircuit> BuildClassroom(int desks) {
    auto design = NewElectronicDesign();
    design->SetTitle("A classroom of small circuits");
    ElectronicLayout lay(*design);
    int column = 96;
    auto next = [&column] { return CPoint(column += 160, 400); };
    C555* timer = PlaceAstable555(lay, next);
    auto* series = Valued(lay.Place(new CResistor, next()), 470.0, kPrefixNone);
    auto* led = lay.Place(new CLED, ElectronicLayout::FarEnd(*series, 1));
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*led, 1));
    lay.Tie(*timer, C555::kOutput, *series, 0);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*timer, C555::kGround));
    for (int k = 0; k < desks; ++k) AddDesk(*design, k);
    design->UpdateSampleRate();
    return design;
}

std::unique_ptr<CCircuit> BuildIndicatorBoard(int rows) {
    auto design = NewElectronicDesign();
    design->SetTitle("An indicator board");
    constexpr int kRowsPerColumn = 40;
    for (int r = 0; r < rows; ++r) {
        ElectronicLayout lay(*design);
        int column = 96 + (r / kRowsPerColumn) * 2000;
        const int y = 400 + (r % kRowsPerColumn) * 400;
        auto next = [&column, y] { return CPoint(column += 160, y); };
        auto* rail = Valued(lay.Place(new CVoltRail, next()), 6.0, kPrefixNone);
        auto* series = Valued(lay.Place(new CResistor, next()), 470.0, kPrefixNone);
        auto* led = lay.Place(new CLED, ElectronicLayout::FarEnd(*series, 1));
        lay.Place(new CEarth, ElectronicLayout::FarEnd(*led, 1));
        column += 320;
        auto* fuse = lay.Place(new CFuse, next());
        auto* lamp = lay.Place(new CBulb, ElectronicLayout::FarEnd(*fuse, 1));
        lay.Place(new CEarth, ElectronicLayout::FarEnd(*lamp, 1));
        lay.Tie(*rail, 0, *series, 0);
        lay.Tie(*rail, 0, *fuse, 0);
    }
    design->UpdateSampleRate();
    return design;
}
