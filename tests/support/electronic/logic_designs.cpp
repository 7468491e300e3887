#include "support/electronic/logic_designs.h"

#include <vector>

#include "components/electronic/logic_gates.h"
#include "components/electronic/logic_ics.h"
#include "components/electronic/sources.h"
#include "core/terminal.h"
#include "support/electronic/electronic_designs.h"

namespace {

// The far ends of a counter's outputs a, b, c, d (terminals 6 down to 3).
CPoint OutputEnd(CComponent& counter, int bit) { return ElectronicLayout::FarEnd(counter, 6 - bit); }

// Indicators for a counter's four outputs, in a column right of it, 32
// units apart and centred on output c; each output runs right, then up or
// down in a lane of its own, then on to its indicator.
void ShowOutputs(ElectronicLayout& lay, CComponent& counter, int column) {
    const CPoint c = OutputEnd(counter, 2);
    for (int bit = 0; bit < 4; ++bit) {
        const CPoint from = OutputEnd(counter, bit);
        const CPoint to(column, c.y + 32 * (bit - 2));
        lay.Place(new CLogicOut, to);
        if (from.y == to.y) {
            lay.Wire(from, to);
            continue;
        }
        const int lane = from.x + 32 + 8 * bit;
        lay.Path({from, CPoint(lane, from.y), CPoint(lane, to.y), to});
    }
}

}  // namespace

std::unique_ptr<CCircuit> BuildClockCounterExample() {
    auto design = NewElectronicDesign();
    design->SetTitle("A clock counting in binary");
    design->SetLogicFamily(kLogic74HC, 5.0, true);
    ElectronicLayout lay(*design);
    // The counter's inputs en, clk and r end at x = 320, y = 160, 168, 176.
    auto* counter = lay.Place(new CCounter16, CPoint(320, 160));
    const CPoint en = ElectronicLayout::FarEnd(*counter, 0);
    const CPoint clk = ElectronicLayout::FarEnd(*counter, 1);
    const CPoint r = ElectronicLayout::FarEnd(*counter, 2);
    auto* input = lay.Place(new CLogicIn, CPoint(232, 112));
    input->displayState = 1;
    lay.Path({CPoint(232, 112), CPoint(288, 112), CPoint(288, en.y), en});
    lay.Place(new CClock, CPoint(232, 216));
    lay.Path({CPoint(232, 216), CPoint(296, 216), CPoint(296, clk.y), clk});
    lay.Path({r, CPoint(r.x, 248)});
    lay.Place(new CEarth, CPoint(r.x, 248));
    ShowOutputs(lay, *counter, OutputEnd(*counter, 0).x + 96);
    return design;
}

std::unique_ptr<CCircuit> BuildLogicPartsSample() {
    auto design = NewElectronicDesign();
    design->SetTitle("Logic parts");
    ElectronicLayout lay(*design);
    CComponent* parts[] = {new CNAND,     new CNAND3,  new CNAND4, new CAND,       new COR,         new CNOR,
                           new CInverter, new CXOR,    new CSchmitt, new CClock,   new CLogicIn,    new CLogicOut,
                           new CCounter16, new CCounter10, new CCounter10B, new C4017, new C4026, new CDecoder,
                           new CDtype,    new CJK,     new CRS,    new C4511};
    int x = 96, y = 96;
    for (CComponent* part : parts) {
        lay.Place(part, CPoint(x, y));
        if (auto* in = dynamic_cast<CLogicIn*>(part)) in->displayState = 1;
        x += 96;
        if (x > 960) {
            x = 96;
            y += 160;
        }
    }
    return design;
}

std::unique_ptr<CCircuit> BuildInverterChain(int count) {
    auto design = NewElectronicDesign();
    design->SetTitle("An inverter chain");
    ElectronicLayout lay(*design);
    lay.Place(new CClock, CPoint(96, 96));
    CPoint end(96, 96);
    for (int i = 0; i < count; ++i) {
        auto* inv = lay.Place(new CInverter, end);
        end = ElectronicLayout::FarEnd(*inv, 1);
    }
    lay.Place(new CLogicOut, end);
    return design;
}

std::unique_ptr<CCircuit> BuildCounterRipple(int count) {
    auto design = NewElectronicDesign();
    design->SetTitle("A ripple counter chain");
    ElectronicLayout lay(*design);
    // Each counter's output d runs by a wire to the next one's clock input;
    // a logic input at each enable, an earth at each reset, an indicator
    // at every other output and at the last d.
    CPoint clock(96, 168);
    lay.Place(new CClock, clock);
    for (int i = 0; i < count; ++i) {
        auto* counter = lay.Place(new CCounter16, clock, 0, 1);
        auto* input = lay.Place(new CLogicIn, ElectronicLayout::FarEnd(*counter, 0));
        input->displayState = 1;
        lay.Place(new CEarth, ElectronicLayout::FarEnd(*counter, 2));
        for (int bit = 0; bit < 3; ++bit) lay.Place(new CLogicOut, OutputEnd(*counter, bit));
        const CPoint d = OutputEnd(*counter, 3);
        if (i == count - 1) {
            lay.Place(new CLogicOut, d);
        } else {
            clock = CPoint(d.x + 64, d.y);
            lay.Wire(d, clock);
        }
    }
    return design;
}
