#include "support/core/step_designs.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "core/circuit.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "support/core/step_components.h"

namespace {

// Lays parts out and joins whatever meets at a point. The first terminal
// (or wire end) at a point holds it; everything that arrives later joins
// that holder, which keeps all ends at the point in one ring.
class Layout {
public:
    explicit Layout(CCircuit& d) : design_(d) {}

    // Attaches the part, turns it (0 upright, 1 a quarter turn) and moves
    // it so that its top or left terminal end lands on `at`.
    template <class C>
    C* Place(C* c, int orientation, CPoint at) {
        c->AttachToCircuit(&design_);
        if (orientation) c->ApplyRotation(orientation, 0, 0, 0, {}, 0, 0);
        CPoint far = c->GetTerminal(0)->GetFarEnd();
        for (CTerminal* t : c->Terminals()) {
            const CPoint f = t->GetFarEnd();
            if (f.x + f.y < far.x + far.y) far = f;
        }
        c->Offset(CSize(at.x - far.x, at.y - far.y));
        design_.AddChild(c);
        for (CTerminal* t : c->Terminals()) Arrive(t, t->GetFarEnd());
        return c;
    }

    // A straight wire from a to b; both must lie on one line.
    void Wire(CPoint a, CPoint b) {
        auto* w = new CWire;
        w->kind = kWireElectrical;
        w->node = static_cast<uint16_t>(std::max(design_.AllocateNode(), 0));
        w->SetEnds(a, b);
        design_.AddChild(w);
        // The start end first: JoinTo takes the first free end it finds.
        Arrive(w, w->GetStartPoint());
        Arrive(w, w->GetEndPoint());
    }

    // A wire along the given corner points.
    void Path(std::initializer_list<CPoint> points) {
        const CPoint* prev = nullptr;
        for (const CPoint& p : points) {
            if (prev && *prev != p) Wire(*prev, p);
            prev = &p;
        }
    }

    // The distance between the far ends of an upright two-terminal part.
    static int Pitch() {
        static const int pitch = [] {
            CCircuit scratch;
            scratch.InitDefaults();
            CStepResistor r;
            r.AttachToCircuit(&scratch);
            const int d = r.GetTerminal(1)->GetFarEnd().y - r.GetTerminal(0)->GetFarEnd().y;
            r.DeleteTerminals();
            return d;
        }();
        return pitch;
    }

private:
    void Arrive(CWire* w, CPoint p) {
        auto [it, fresh] = holders_.emplace(std::make_pair(p.x, p.y), w);
        if (!fresh) it->second->JoinTo(w, &design_);
    }

    CCircuit& design_;
    std::map<std::pair<int, int>, CWire*> holders_;
};

std::unique_ptr<CCircuit> NewDesign(double rate) {
    auto d = std::make_unique<CCircuit>();
    d->InitDefaults();
    d->sampleRate = rate;
    return d;
}

// Node 0 goes to the source's second terminal, as when a run starts.
std::unique_ptr<CCircuit> Finish(std::unique_ptr<CCircuit> d) {
    d->ChooseReferenceNode();
    return d;
}

template <class C>
C* New() {
    return new C;
}
}  // namespace

void GridShape(int n, int& rows, int& cols) {
    rows = 1;
    for (int r = 1; r * r <= n; ++r)
        if (n % r == 0) rows = r;
    cols = n / rows;
}

std::unique_ptr<CCircuit> MakeRcLadder(int sections, double ohms, double farads, double volts, double rate) {
    if (sections < 1) return nullptr;
    auto d = NewDesign(rate);
    Layout lay(*d);
    const int P = Layout::Pitch();
    // The source stands at x = 0: its positive end at (0, 0), its negative
    // end on the ground line at (0, P).
    auto* s = lay.Place(New<CStepSource>(), 0, CPoint(0, 0));
    s->volts = volts;
    for (int k = 1; k <= sections; ++k) {
        auto* r = New<CStepResistor>();
        r->ohms = ohms;
        lay.Place(r, 1, CPoint((k - 1) * P, 0));
        // Whichever end of the turned resistor is at the left, the other
        // is one pitch to the right.
        auto* c = New<CStepCapacitor>();
        c->farads = farads;
        lay.Place(c, 0, CPoint(k * P, 0));
        lay.Wire(CPoint((k - 1) * P, P), CPoint(k * P, P));
    }
    return Finish(std::move(d));
}

std::unique_ptr<CCircuit> MakeResistorGrid(int rows, int cols, double ohms, double volts, double rate) {
    if (rows < 1 || cols < 1 || rows * cols < 2) return nullptr;
    auto d = NewDesign(rate);
    Layout lay(*d);
    const int P = Layout::Pitch();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (c + 1 < cols) {
                auto* h = New<CStepResistor>();
                h->ohms = ohms;
                lay.Place(h, 1, CPoint(c * P, r * P));
            }
            if (r + 1 < rows) {
                auto* v = New<CStepResistor>();
                v->ohms = ohms;
                lay.Place(v, 0, CPoint(c * P, r * P));
            }
        }
    // The source left of the grid; its positive end joins the first
    // corner, its negative end runs below the grid to the opposite corner.
    auto* s = lay.Place(New<CStepSource>(), 0, CPoint(-P, 0));
    s->volts = volts;
    const CPoint last((cols - 1) * P, (rows - 1) * P);
    const int below = std::max(rows - 1, 1) * P + P / 2;
    lay.Wire(CPoint(-P, 0), CPoint(0, 0));
    lay.Path({CPoint(-P, P), CPoint(-P, below), CPoint(last.x, below), last});
    return Finish(std::move(d));
}

std::unique_ptr<CCircuit> MakeDiodeChain(int diodes, double ohms, double volts, double amplitude, double frequency,
                                         double rate) {
    if (diodes < 1) return nullptr;
    auto d = NewDesign(rate);
    Layout lay(*d);
    const int P = Layout::Pitch();
    auto* s = lay.Place(New<CStepSource>(), 0, CPoint(0, 0));
    s->volts = volts;
    s->amplitude = amplitude;
    s->frequency = frequency;
    auto* r = New<CStepResistor>();
    r->ohms = ohms;
    lay.Place(r, 0, CPoint(P, 0));
    for (int k = 1; k <= diodes; ++k) lay.Place(New<CStepDiode>(), 0, CPoint(P, k * P));
    lay.Wire(CPoint(0, 0), CPoint(P, 0));
    lay.Path({CPoint(0, P), CPoint(0, (diodes + 1) * P), CPoint(P, (diodes + 1) * P)});
    return Finish(std::move(d));
}

std::unique_ptr<CCircuit> MakeDiodeLadder(int sections, double ohms, double amplitude, double frequency,
                                          double rate) {
    if (sections < 1) return nullptr;
    auto d = NewDesign(rate);
    Layout lay(*d);
    const int P = Layout::Pitch();
    auto* s = lay.Place(New<CStepSource>(), 0, CPoint(0, 0));
    s->volts = 0.0;
    s->amplitude = amplitude;
    s->frequency = frequency;
    for (int k = 1; k <= sections; ++k) {
        lay.Place(New<CStepDiode>(), 1, CPoint((k - 1) * P, 0));
        auto* r = New<CStepResistor>();
        r->ohms = ohms;
        lay.Place(r, 0, CPoint(k * P, 0));
        lay.Wire(CPoint((k - 1) * P, P), CPoint(k * P, P));
    }
    return Finish(std::move(d));
}

std::unique_ptr<CCircuit> MakeRailDiodeLadder(int sections, double ohms, double farads, double amplitude,
                                              double frequency, double rate) {
    if (sections < 1) return nullptr;
    auto d = NewDesign(rate);
    Layout lay(*d);
    const int P = Layout::Pitch();
    // Columns: per chain of ten, ten sections then the load. The rail runs
    // along y = 0, the section nodes along y = P, the reference along 2P.
    const int chains = (sections + 9) / 10;
    std::vector<int> sectionColumn;
    std::vector<int> loadColumn;
    int column = 1;
    for (int c = 0; c < chains; ++c) {
        for (int i = 0; i < 10 && c * 10 + i < sections; ++i) sectionColumn.push_back(column++);
        loadColumn.push_back(column++);
    }
    auto* s = lay.Place(New<CStepSource>(), 0, CPoint(0, 0));
    s->volts = 0.0;
    s->amplitude = amplitude;
    s->frequency = frequency;
    lay.Wire(CPoint(0, P), CPoint(0, 2 * P));
    for (const int x : sectionColumn) {
        auto* r = New<CStepResistor>();
        r->ohms = ohms;
        lay.Place(r, 0, CPoint(x * P, 0));
    }
    for (const int x : sectionColumn) {
        auto* c = New<CStepCapacitor>();
        c->farads = farads;
        lay.Place(c, 0, CPoint(x * P, P));
    }
    for (const int x : loadColumn) {
        auto* r = New<CStepResistor>();
        r->ohms = ohms;
        lay.Place(r, 0, CPoint(x * P, P));
    }
    // Each diode from its section to the next column (the next section or
    // the chain's load), placed in a shuffled order.
    std::vector<int> diodes(sectionColumn);
    uint32_t seed = 12345;
    for (size_t k = diodes.size(); k > 1; --k) {
        seed = seed * 1103515245u + 12345u;
        std::swap(diodes[k - 1], diodes[(seed >> 8) % k]);
    }
    for (const int x : diodes) lay.Place(New<CStepDiode>(), 1, CPoint(x * P, P));
    // The rail from section to section (over the loads), the reference
    // line from column to column: every wire ends on a terminal.
    int last = 0;
    for (const int x : sectionColumn) {
        lay.Wire(CPoint(last * P, 0), CPoint(x * P, 0));
        last = x;
    }
    for (int x = 0; x + 1 < column; ++x) lay.Wire(CPoint(x * P, 2 * P), CPoint((x + 1) * P, 2 * P));
    return Finish(std::move(d));
}

std::unique_ptr<CCircuit> MakeStepDesign(const std::string& kind, int n, double rate) {
    if (n < 1) return nullptr;
    if (kind == "rc") return MakeRcLadder(n, 1000.0, 1e-6, 5.0, rate);
    if (kind == "grid") {
        int rows = 1, cols = 1;
        GridShape(n, rows, cols);
        return MakeResistorGrid(rows, cols, 1000.0, 5.0, rate);
    }
    if (kind == "diodes") return MakeDiodeChain(n, 1000.0, 0.0, 40.0, rate / 50.0, rate);
    if (kind == "dladder") return MakeDiodeLadder(n, 1000.0, 5.0, rate / 50.0, rate);
    if (kind == "rladder") return MakeRailDiodeLadder(n, 1000.0, 1e-6, 5.0, rate / 50.0, rate);
    return nullptr;
}

std::string SpiceTransientDeck(CCircuit& design, double rate, int steps) {
    std::string deck = SpiceCards(design);
    const double dt = 1.0 / rate;
    deck += ".options acct method=gear maxord=1\n.control\n";
    deck += fmt::format("tran {:.17g} {:.17g} 0 {:.17g} uic\n", dt, dt * steps, dt);
    deck += "rusage all\n.endc\n.end\n";
    return deck;
}

std::string SpiceCards(CCircuit& design) {
    std::string deck = "* design of step components\n";
    int index = 0;
    bool diodes = false;
    CPartIterator it(&design);
    while (CPart* p = it.Next()) {
        if (it.GetGroup() != kGroupComponents) continue;
        auto* c = dynamic_cast<CComponent*>(p);
        if (!c || c->GetTerminalCount() != 2) continue;
        const unsigned a = c->GetTerminal(0)->node, b = c->GetTerminal(1)->node;
        ++index;
        if (auto* r = dynamic_cast<CStepResistor*>(c)) {
            deck += fmt::format("R{} {} {} {:.17g}\n", index, a, b, r->ohms);
        } else if (auto* k = dynamic_cast<CStepCapacitor*>(c)) {
            deck += fmt::format("C{} {} {} {:.17g} IC=0\n", index, a, b, k->farads);
        } else if (auto* s = dynamic_cast<CStepSource*>(c)) {
            if (s->amplitude != 0.0)
                deck += fmt::format("V{} {} {} SIN({:.17g} {:.17g} {:.17g})\n", index, a, b, s->volts, s->amplitude,
                                    s->frequency);
            else
                deck += fmt::format("V{} {} {} DC {:.17g}\n", index, a, b, s->volts);
        } else if (dynamic_cast<CStepDiode*>(c)) {
            deck += fmt::format("D{} {} {} DMOD\n", index, a, b);
            diodes = true;
        }
    }
    if (diodes) deck += ".model DMOD D(IS=1e-14 N=1)\n";
    return deck;
}
