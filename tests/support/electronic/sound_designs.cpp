#include "support/electronic/sound_designs.h"

#include "components/electronic/reactive.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "components/electronic/timer_opamp.h"
#include "support/electronic/electronic_designs.h"
#include "platform/numbers/number.h"

namespace {

template <class C>
C* Valued(C* part, double mantissa, int prefix) {
    SetLabelValue(*part, mantissa, prefix);
    return part;
}

}  // namespace

std::unique_ptr<CCircuit> BuildAudioOscillator(int sections, double rate) {
    auto design = NewElectronicDesign();
    design->SetTitle("A 555 tone into a loudspeaker load");
    design->SetSampleRate(rate);
    ElectronicLayout lay(*design);
    // Parts stand upright in a row, 160 units apart; ties run above and
    // below the row, each in a lane of its own.
    int column = 96;
    auto next = [&column] { return CPoint(column += 160, 400); };
    auto* timer = lay.Place(new C555, next());
    column += 160;
    auto* rail = Valued(lay.Place(new CVoltRail, next()), 9.0, kPrefixNone);
    auto* r1 = Valued(lay.Place(new CResistor, next()), 1.0, kPrefixKilo);
    auto* r2 = Valued(lay.Place(new CResistor, next()), 6.8, kPrefixKilo);
    auto* timing = Valued(lay.Place(new CCapacitor, next()), 100.0, kPrefixNano);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*timing, 1));
    lay.Tie(*rail, 0, *timer, C555::kVcc);
    lay.Tie(*rail, 0, *timer, C555::kReset);
    lay.Tie(*rail, 0, *r1, 0);
    lay.Tie(*r1, 1, *timer, C555::kDischarge);
    lay.Tie(*r1, 1, *r2, 0);
    lay.Tie(*r2, 1, *timer, C555::kThreshold);
    lay.Tie(*r2, 1, *timer, C555::kTrigger);
    lay.Tie(*r2, 1, *timing, 0);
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
    lay.Tie(*from, fromTerminal, *coupling, 0);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*timer, C555::kGround));
    return design;
}
