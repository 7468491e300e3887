#include "support/electronic/classroom_design.h"

#include <cstdint>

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

// Desks stand in a grid of rows below the 555's row; each desk lays its
// parts out in a line of its own, with its wires in rows of its own just
// above and below that line, so that nothing of one desk meets another's.
// Five desks stand in a row while 18 rows of them fit the sheet (90
// desks); a larger classroom grows as a square, so that every coordinate
// stays within what a design file holds (up to about 1,000 desks).
constexpr int kDeskWidth = 1920;
constexpr int kDeskHeight = 500;
constexpr int kDesksPerRowOnSheet = 5;
constexpr int kRowsOnSheet = 18;
constexpr int kLeft = 96;
constexpr int kTimerLine = 300;
constexpr int kFirstDeskTop = 600;
// From a line of parts to the first of its wire rows above and below.
constexpr int kTieGap = 96;

int DesksPerRow(int desks) {
    if (desks <= kDesksPerRowOnSheet * kRowsOnSheet) return kDesksPerRowOnSheet;
    int across = kDesksPerRowOnSheet;
    while (static_cast<int64_t>(across) * across * kDeskWidth < static_cast<int64_t>(desks) * kDeskHeight) ++across;
    return across;
}

void AddDesk(CCircuit& design, int desk, int perRow) {
    const int x0 = kLeft + (desk % perRow) * kDeskWidth;
    const int y = kFirstDeskTop + (desk / perRow) * kDeskHeight + kDeskHeight / 2;
    ElectronicLayout lay(design, y - kTieGap, y + kTieGap);
    auto* clock = lay.Place(new CClock, CPoint(x0, y));
    auto* inverter = lay.Place(new CInverter, ElectronicLayout::FarEnd(*clock, 0));
    lay.Place(new CLogicOut, ElectronicLayout::FarEnd(*inverter, 1));
    int column = x0 + 320;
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
    ElectronicLayout lay(*design, kTimerLine - kTieGap, kTimerLine + kTieGap);
    int column = kLeft;
    auto next = [&column] { return CPoint(column += 160, kTimerLine); };
    C555* timer = PlaceAstable555(lay, next);
    auto* series = Valued(lay.Place(new CResistor, next()), 470.0, kPrefixNone);
    auto* led = lay.Place(new CLED, ElectronicLayout::FarEnd(*series, 1));
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*led, 1));
    lay.Tie(*timer, C555::kOutput, *series, 0);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*timer, C555::kGround));
    const int perRow = DesksPerRow(desks);
    for (int k = 0; k < desks; ++k) AddDesk(*design, k, perRow);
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
