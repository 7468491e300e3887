#include "support/electronic/electronic_designs.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <vector>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "text/value_label.h"

std::unique_ptr<CCircuit> NewElectronicDesign() {
    auto design = std::make_unique<CCircuit>();
    design->InitDefaults();
    return design;
}

void SetLabelValue(CComponent& part, double mantissa, int prefixIndex) {
    if (CValue* label = ValueLabelOf(part)) label->SetMantissa(mantissa, prefixIndex);
}

CPoint ElectronicLayout::FarEnd(CComponent& part, int terminal) {
    CTerminal* t = part.GetTerminal(terminal);
    return t ? t->GetFarEnd() : CPoint(0, 0);
}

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
    w->kind = kind;
    w->node = static_cast<uint16_t>(std::max(design_.AllocateNode(), 0));
    w->SetEnds(a, b);
    design_.AddChild(w);
    // The start end first: JoinTo takes the first free end it finds.
    Arrive(w, w->GetStartPoint());
    Arrive(w, w->GetEndPoint());
}

void ElectronicLayout::Path(std::initializer_list<CPoint> points) {
    const CPoint* previous = nullptr;
    for (const CPoint& p : points) {
        if (previous && *previous != p) Wire(*previous, p);
        previous = &p;
    }
}

void ElectronicLayout::Arrive(CWire* wire, CPoint point) {
    auto [it, fresh] = holders_.emplace(std::make_pair(point.x, point.y), wire);
    if (!fresh) it->second->JoinTo(wire, &design_);
}

namespace {

TerminalKey KeyOf(CComponent& c, int index) {
    return {c.GetRuntimeClass()->m_lpszClassName, c.componentNumber, index};
}

std::string Num(double x) { return fmt::format("{:.17g}", x); }

}  // namespace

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

    std::string deck = "* design of electronic parts\n";
    int element = 0;
    int spare = highest + 1;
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
    auto shortBetween = [&](int a, int b) {
        ++element;
        if (a != b) deck += fmt::format("V{} {} {} DC 0\n", element, a, b);
    };
    const bool internal = (design.GetFlags() & kBatteryResistance) != 0;
    for (CComponent* c : parts) {
        auto t = [&](int i) { return net(c->GetTerminal(i)); };
        CValue* label = ValueLabelOf(*c);
        if (auto* b = dynamic_cast<CBattery*>(c)) {
            if (b->GetTerminalCount() < 2) continue;
            const bool nine = dynamic_cast<CBattery9V*>(c) != nullptr;
            const int plus = nine ? t(1) : t(0), minus = nine ? t(0) : t(1);
            const double v = LabelValue(label);
            if (internal) {
                const int mid = spare++;
                source(mid, minus, v);
                resistor(plus, mid, 1.0);
            } else {
                source(plus, minus, v);
            }
            resistor(minus, 0, 1.0 / CBattery::kLeakConductance);
        } else if (dynamic_cast<CVSlide*>(c)) {
            source(t(0), 0, EffectiveLabelValue(label));
        } else if (dynamic_cast<CVZero*>(c)) {
            // Its net is ground.
        } else if (dynamic_cast<CVoltRail*>(c)) {
            source(t(0), 0, LabelValue(label));
        } else if (auto* pot = dynamic_cast<CPot*>(c)) {
            if (pot->GetTerminalCount() < 3) continue;
            const double r = LabelValue(label);
            const int w = pot->GetWiper();
            const bool swapped = pot->orientation == 2 || pot->orientation == 3;
            const int a = swapped ? t(1) : t(0), bEnd = swapped ? t(0) : t(1), wiper = t(2);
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
    }
    deck += ".op\n.end\n";
    return deck;
}
