/*
 * Places electronic parts and wires on a sheet, joins the ends that meet at a point, and writes
 * the resulting circuit as a SPICE deck. Placing a part and drawing a wire both finish in Arrive,
 * which remembers the first end seen at each point; Tie and Path come down to single straight
 * wires by way of PathThrough. Joins depend on what is already held, so the order of calls
 * matters. The deck is built from the terminals' node numbers and therefore belongs after the last
 * join. Its net map and ParseBenchOutput use the same terminal keys, so their entries can be
 * matched.
 */
#include "support/electronic/electronic_designs.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <typeinfo>
#include <vector>

#include "components/electronic/contacts.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/generators.h"
#include "components/electronic/reactive.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "components/electronic/timer_opamp.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "support/electronic/junction_spice.h"
#include "text/value_label.h"

std::unique_ptr<CCircuit> NewElectronicDesign() {
    auto design = std::make_unique<CCircuit>();
    design->InitDefaults();
    return design;
}

// A part without a value label is left as it is, with no error.
void SetLabelValue(CComponent& part, double mantissa, int prefixIndex) {
    if (CValue* label = ValueLabelOf(part)) label->SetMantissa(mantissa, prefixIndex);
}

// Calls `next` six times: timer, a skipped place, rail, R1, R2, capacitor. The earth takes no
// place, since it sits on the capacitor's lower end. The eight ties use up eight rows of the
// layout, which moves the rows of later ties outwards by 128 units.
C555* PlaceAstable555(ElectronicLayout& lay, const std::function<CPoint()>& next) {
    auto* timer = lay.Place(new C555, next());
    next();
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
    return timer;
}

// A terminal that does not exist reads as (0, 0), which callers cannot tell from a real end at the
// origin.
CPoint ElectronicLayout::FarEnd(CComponent& part, int terminal) {
    CTerminal* t = part.GetTerminal(terminal);
    return t ? t->GetFarEnd() : CPoint(0, 0);
}

// The turn comes before the far end is measured, because it moves the terminals. The part is then
// shifted by the difference: with the anchor's end at (10, 20) and `at` at (192, 96) it moves by
// (182, 76). The ends arrive last, when they are at their final points; a later move would leave
// holders_ with stale points.
void ElectronicLayout::PlaceComponent(CComponent* part, CPoint at, int orientation, int anchor) {
    part->AttachToCircuit(&design_);
    if (orientation) part->ApplyRotation(orientation, 0, 0, 0, {}, 0, 0);
    const CPoint far = FarEnd(*part, anchor);
    part->Offset(CSize(at.x - far.x, at.y - far.y));
    design_.AddChild(part);
    part->AssignNumber(&design_);
    for (CTerminal* t : part->Terminals()) Arrive(t, t->GetFarEnd());
}

void ElectronicLayout::Wire(CPoint a, CPoint b, int kind) {
    auto* w = new CWire;
    // A kind of 0 means "not given" and falls back to the layout's current kind, so a single
    // electrical wire cannot be asked for here while wireKind_ is something else.
    w->kind = kind != 0 ? kind : wireKind_;
    // A negative result becomes node 0; cast directly, -1 would turn into 65535.
    w->node = static_cast<uint16_t>(std::max(design_.AllocateNode(), 0));
    w->SetEnds(a, b);
    design_.AddChild(w);
    // The start end first: JoinTo takes the first free end it finds.
    Arrive(w, w->GetStartPoint());
    Arrive(w, w->GetEndPoint());
}

void ElectronicLayout::Path(std::initializer_list<CPoint> points) { PathThrough(std::vector<CPoint>(points)); }

// Repeated points give no segment, so callers may pass corners that happen to coincide. The
// segments are not drawn in path order but in the order in which they can join.
void ElectronicLayout::PathThrough(const std::vector<CPoint>& points) {
    std::vector<std::pair<CPoint, CPoint>> left;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i - 1] != points[i]) left.emplace_back(points[i - 1], points[i]);
    // A segment joins at its second end only once its first end (its left
    // or top end) is joined. So a segment goes in first whose first end is
    // held; else one along a row with both ends free, then any with both
    // ends free; else the next in order.
    auto held = [&](CPoint p) { return holders_.count(std::make_pair(p.x, p.y)) != 0; };
    // Example: a path from a held end (0, 0) up to row -1000, along to x = 50 and down to a held
    // end (50, 0). Both uprights have a free top and a held bottom, rank 4, while the row has two
    // free ends, rank 2, and goes in first. It then holds both corners, so each upright has rank 1
    // and follows.
    while (!left.empty()) {
        size_t pick = 0;
        // Starting at 4 means that a segment of rank 4 never replaces pick 0, which is how the
        // next in order gets chosen when nothing ranks better. Equal ranks keep the earlier
        // segment, and rank 1 ends the scan.
        int best = 4;
        for (size_t i = 0; i < left.size() && best > 1; ++i) {
            const auto [a, b] = left[i];
            const bool forward = a.x != b.x ? a.x < b.x : a.y < b.y;
            const CPoint first = forward ? a : b, second = forward ? b : a;
            int rank = 4;
            if (held(first)) rank = 1;
            else if (!held(second)) rank = a.y == b.y ? 2 : 3;
            if (rank < best) {
                best = rank;
                pick = i;
            }
        }
        Wire(left[pick].first, left[pick].second);
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(pick));
    }
}

// Does nothing if either terminal is missing, and then uses up no row. Two terminals on the same
// side share one row and need no crossing between rows.
void ElectronicLayout::Tie(CComponent& a, int terminalA, CComponent& b, int terminalB) {
    CTerminal* ta = a.GetTerminal(terminalA);
    CTerminal* tb = b.GetTerminal(terminalB);
    if (!ta || !tb) return;
    const int k = ties_++;
    // With the default rows, the third tie (k = 2) runs at -1032 above and 3032 below.
    auto rowFor = [this, k](CTerminal* t) { return t->GetSide() == 0 ? rowAbove_ - 16 * k : rowBelow_ + 16 * k; };
    const CPoint pa = ta->GetFarEnd(), pb = tb->GetFarEnd();
    const int ra = rowFor(ta), rb = rowFor(tb);
    std::vector<CPoint> corners = {pa, CPoint(pa.x, ra)};
    if (ra != rb) {
        // The offset repeats every four ties: 41, 43, 45, 47, then 41 again.
        const int x = pb.x + 41 + 2 * (k % 4);
        corners.push_back(CPoint(x, ra));
        corners.push_back(CPoint(x, rb));
    }
    corners.push_back(CPoint(pb.x, rb));
    corners.push_back(pb);
    PathThrough(corners);
}

namespace {

// The end a join would link: the start while it is free, else the end.
bool FreeEndAt(const CWire* w, CPoint point) {
    if (!w->GetStartLink()) return w->GetStartPoint() == point;
    return !w->GetEndLink() && w->GetEndPoint() == point;
}

}  // namespace

// The first end to arrive stays the holder for good, so a third or fourth end joins that same wire
// rather than the latest one.
void ElectronicLayout::Arrive(CWire* wire, CPoint point) {
    auto [it, fresh] = holders_.emplace(std::make_pair(point.x, point.y), wire);
    if (fresh) return;
    CWire* holder = it->second;
    // A join links the joining wire's first free end. When that end of the
    // new wire lies elsewhere (a wire whose start is still free arriving
    // with its end), the holder's free end here takes the link instead.
    if (!FreeEndAt(wire, point) && FreeEndAt(holder, point) && wire->JoinTo(holder, &design_)) return;
    // Here the arriving wire is the argument, so it is the one whose free end gets linked. This is
    // also the fallback when the reversed join above fails.
    holder->JoinTo(wire, &design_);
}

namespace {

TerminalKey KeyOf(CComponent& c, int index) {
    return {c.GetRuntimeClass()->m_lpszClassName, c.componentNumber, index};
}

// Seventeen significant digits carry a double through text without loss.
std::string Num(double x) { return fmt::format("{:.17g}", x); }

}  // namespace

// The class name runs up to the first tab; the other five fields are split at white space.
// "CResistor", 3, 0, 5, 9.0, 0.01 gives the key (CResistor, 3, 0), node 5, value 9 and current
// 0.01. A line with a field missing or not numeric is dropped, and fields after the sixth are
// ignored.
std::vector<BenchTerminalLine> ParseBenchOutput(const std::string& output) {
    std::vector<BenchTerminalLine> out;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string cls;
        uint32_t number = 0;
        int index = 0;
        BenchTerminalLine t;
        if (!std::getline(fields, cls, '\t') || !(fields >> number >> index >> t.node >> t.value >> t.current)) continue;
        t.key = {cls, number, index};
        out.push_back(t);
    }
    return out;
}

// Works in passes: collect the parts, find the ground nets, then write cards. The ground set must
// be complete before `net` is first used, or one net could appear under two numbers.
std::string ElectronicSpiceDeck(CCircuit& design, std::map<TerminalKey, int>* nets) {
    std::vector<CComponent*> parts;
    for (CPart* p = design.GroupFirst(kGroupComponents); p; p = p->next)
        if (auto* c = dynamic_cast<CComponent*>(p)) parts.push_back(c);

    // Nets tied to ground by earths and zero-volt rails.
    std::set<int> grounded;
    int highest = 0;
    for (CComponent* c : parts) {
        for (CTerminal* t : c->Terminals()) highest = std::max<int>(highest, t->node);
        if (dynamic_cast<CVZero*>(c))
            if (CTerminal* t = c->GetFirstTerminal()) grounded.insert(t->node);
    }
    auto net = [&](CTerminal* t) { return grounded.count(t->node) ? 0 : static_cast<int>(t->node); };
    if (nets)
        for (CComponent* c : parts)
            for (int i = 0; i < c->GetTerminalCount(); ++i) (*nets)[KeyOf(*c, i)] = net(c->GetTerminal(i));

    // SPICE takes the first line as the title, so no card may stand there.
    std::string deck = "* design of electronic parts\n";
    // One counter serves every kind of card and also advances when a card is left out. Names may
    // skip numbers but do not repeat.
    int element = 0;
    // Extra nodes inside a part's model are numbered from above the highest node in use, so they
    // cannot collide with a real net.
    int spare = highest + 1;
    // A resistor with both ends on one net carries nothing and is left out. Zero ohms becomes a 0
    // V source, as SPICE needs a resistance above zero.
    auto resistor = [&](int a, int b, double ohms) {
        ++element;
        if (a == b) return;
        if (ohms > 0.0) deck += fmt::format("R{} {} {} {}\n", element, a, b, Num(ohms));
        else deck += fmt::format("V{} {} {} DC 0\n", element, a, b);
    };
    auto source = [&](int plus, int minus, double volts) {
        ++element;
        deck += fmt::format("V{} {} {} DC {}\n", element, plus, minus, Num(volts));
    };
    // A voltage source with both ends on one net would make the equations singular, hence the
    // test.
    auto shortBetween = [&](int a, int b) {
        ++element;
        if (a != b) deck += fmt::format("V{} {} {} DC 0\n", element, a, b);
    };
    const bool internal = (design.GetFlags() & kBatteryResistance) != 0;
    std::string models;
    for (CComponent* c : parts) {
        auto t = [&](int i) { return net(c->GetTerminal(i)); };
        // Parts handled here get no further cards from this loop. Their model cards collect in
        // `models` and go in after all the elements.
        if (junction_spice::AppendCards(*c, t, element, spare, deck, models)) continue;
        CValue* label = ValueLabelOf(*c);
        if (auto* b = dynamic_cast<CBattery*>(c)) {
            if (b->GetTerminalCount() < 2) continue;
            const bool nine = dynamic_cast<CBattery9V*>(c) != nullptr;
            // The 9 V battery has its positive end at terminal 1, the other batteries at terminal
            // 0.
            const int plus = nine ? t(1) : t(0), minus = nine ? t(0) : t(1);
            const double v = LabelValue(label);
            if (internal) {
                // The series ohm needs a node of its own between the ideal source and the positive
                // terminal.
                const int mid = spare++;
                source(mid, minus, v);
                resistor(plus, mid, 1.0);
            } else {
                source(plus, minus, v);
            }
            // Gives a battery with no path to earth a defined potential. With the negative end
            // already on ground, `resistor` writes nothing.
            resistor(minus, 0, 1.0 / CBattery::kLeakConductance);
        } else if (dynamic_cast<CVSlide*>(c)) {
            // Tested before CVoltRail, so a part that matches both takes its effective value and
            // not the plain label value.
            source(t(0), 0, EffectiveLabelValue(label));
        } else if (dynamic_cast<CVZero*>(c)) {
            // Its net is ground.
        } else if (dynamic_cast<CVoltRail*>(c)) {
            source(t(0), 0, LabelValue(label));
        } else if (auto* pot = dynamic_cast<CPot*>(c)) {
            if (pot->GetTerminalCount() < 3) continue;
            const double r = LabelValue(label);
            const int w = pot->GetWiper();
            // In these two orientations the end terminals change places relative to the wiper's
            // count.
            const bool swapped = pot->orientation == 2 || pot->orientation == 3;
            const int a = swapped ? t(1) : t(0), bEnd = swapped ? t(0) : t(1), wiper = t(2);
            // The track is split in proportion to the wiper: at a quarter of kSteps, 10 kohm gives
            // 2.5 kohm on the `a` side and 7.5 kohm on the other. At either stop one side has no
            // resistance and becomes a short.
            if (w == 0) shortBetween(a, wiper);
            else resistor(a, wiper, w * r / CPot::kSteps);
            if (w == CPot::kSteps) shortBetween(bEnd, wiper);
            else resistor(bEnd, wiper, (CPot::kSteps - w) * r / CPot::kSteps);
        } else if (dynamic_cast<CVResistor*>(c) || dynamic_cast<CThermistor*>(c)) {
            resistor(t(0), t(1), EffectiveLabelValue(label));
        } else if (dynamic_cast<CResistor*>(c) || dynamic_cast<CLDR_Lamp*>(c)) {
            resistor(t(0), t(1), LabelValue(label));
        } else if (auto* ldr = dynamic_cast<CLDR*>(c)) {
            resistor(t(0), t(1), 1.0 / ldr->GetConductance());
        } else if (dynamic_cast<CFuse*>(c) || dynamic_cast<CRailThru*>(c)) {
            if (c->GetTerminalCount() >= 2) shortBetween(t(0), t(1));
        }
        // Capacitors (their charge as the initial voltage, and the leak from
        // t2), inductors, and the two-terminal switches as they stand.
        if (auto* cap = dynamic_cast<CCapacitor*>(c); cap && c->GetTerminalCount() >= 2) {
            // The initial voltage is charge over capacitance: 0.5 uC on 100 nF is 5 V. A
            // capacitance of zero gives 0 V instead of a division by zero.
            const double farads = cap->GetCapacitance();
            ++element;
            if (t(0) != t(1))
                deck += fmt::format("C{} {} {} {} IC={}\n", element, t(0), t(1), Num(farads),
                                    Num(farads > 0.0 ? cap->charge / farads : 0.0));
            // A capacitor is open at the operating point, so without the leak a net reached only
            // through it would have no DC path.
            resistor(t(1), 0, 1.0 / CCapacitor::kLeakConductance);
        } else if (auto* coil = dynamic_cast<CInductor*>(c); coil && c->GetTerminalCount() >= 2) {
            const double henries = coil->GetInductance();
            ++element;
            // Written as a negated test so that NaN also counts as a short.
            if (!(henries > 0.0)) shortBetween(t(0), t(1));
            else if (t(0) != t(1)) deck += fmt::format("L{} {} {} {}\n", element, t(0), t(1), Num(henries));
        } else if (auto* key = dynamic_cast<CPushMake*>(c); key && c->GetTerminalCount() >= 2) {
            // An open key writes no card at all.
            if (key->IsClosed()) shortBetween(t(0), t(1));
        } else if (typeid(*c) == typeid(CSPST) && c->GetTerminalCount() >= 2) {
            // The branch compares the exact type, so classes derived from CSPST do not land here;
            // state 1 is closed.
            if (c->displayState == 1) shortBetween(t(0), t(1));
        }
    }
    // Current sources (their compliance model below its knee, a leak across
    // them) and resistor networks.
    for (CComponent* c : parts) {
        auto t = [&](int i) { return net(c->GetTerminal(i)); };
        if (auto* source = dynamic_cast<CCurrent*>(c)) {
            if (source->GetTerminalCount() < 2) continue;
            ++element;
            // SPICE drives the current from its first node through the
            // source to its second: from negative to positive here.
            deck += fmt::format("I{} {} {} DC {}\n", element, t(1), t(0), Num(LabelValue(ValueLabelOf(*c))));
            // The slope is a conductance, so the leak's resistance is its reciprocal. A slope of
            // zero or less adds no leak.
            if (source->compliance.m_slope > 0.0) resistor(t(0), t(1), 1.0 / source->compliance.m_slope);
        } else if (dynamic_cast<CResistors*>(c)) {
            // Terminals pair from the outside in: 0 with the last, 1 with the last but one, and so
            // on. Every resistor has the label's full value.
            if (c->GetTerminalCount() < 2 * CResistors::kPairs) continue;
            for (int k = 0; k < CResistors::kPairs; ++k)
                resistor(t(k), t(2 * CResistors::kPairs - 1 - k), LabelValue(ValueLabelOf(*c)));
        }
    }
    deck += models;
    deck += ".op\n.end\n";
    return deck;
}
