/*
 * Builds a 555 oscillator, a ladder of series resistors with capacitors to earth, and a load
 * behind a coupling capacitor. A part and terminal pair marks where the signal has got to; each
 * section is tied to it and then becomes the new mark.
 */
#include "support/electronic/sound_designs.h"

#include "components/electronic/reactive.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "components/electronic/timer_opamp.h"
#include "support/electronic/electronic_designs.h"
#include "platform/numbers/number.h"

std::unique_ptr<CCircuit> BuildAudioOscillator(int sections, double rate) {
    auto design = NewElectronicDesign();
    design->SetTitle("A 555 tone into a loudspeaker load");
    design->SetSampleRate(rate);
    ElectronicLayout lay(*design);
    // Parts stand upright in a row, 160 units apart; ties run above and
    // below the row, each in a lane of its own.
    int column = 96;
    // Steps before it answers, so the first place is x = 256. Columns used up by the timer's parts
    // are skipped by the ladder, since both advance the same variable.
    auto next = [&column] { return CPoint(column += 160, 400); };
    C555* timer = PlaceAstable555(lay, next);
    CComponent* from = timer;
    int fromTerminal = C555::kOutput;
    for (int k = 0; k < sections; ++k) {
        auto* r = Valued(lay.Place(new CResistor, next()), 10.0, kPrefixNone);
        auto* c = Valued(lay.Place(new CCapacitor, ElectronicLayout::FarEnd(*r, 1)), 10.0, kPrefixNano);
        lay.Place(new CEarth, ElectronicLayout::FarEnd(*c, 1));
        lay.Tie(*from, fromTerminal, *r, 0);
        from = r;
        fromTerminal = 1;
    }
    auto* coupling = Valued(lay.Place(new CCapacitor, next()), 100.0, kPrefixMicro);
    auto* speaker = Valued(lay.Place(new CResistor, ElectronicLayout::FarEnd(*coupling, 1)), 8.0, kPrefixNone);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*speaker, 1));
    // With no sections this ties the timer's output straight to the coupling capacitor.
    lay.Tie(*from, fromTerminal, *coupling, 0);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*timer, C555::kGround));
    return design;
}
