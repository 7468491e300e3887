// Designs of electronic parts made in code, for the tests and the example
// generator: parts laid out on the sheet and joined where their ends meet,
// as a user joins them, so that the design can be saved through the
// program's own save path; and the same design written as a SPICE deck, so
// that an outside simulator can check what the program computes.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/circuit.h"
#include "core/component.h"
#include "platform/geometry.h"

class C555;
class CWire;

// Lays parts out and joins whatever meets at a point: the first end at a
// point holds it, every later one joins it.
class ElectronicLayout {
public:
    explicit ElectronicLayout(CCircuit& design) : design_(design) {}
    // With the rows of `Tie` at `above` (for terminals on a part's top
    // side) and `below` (for the others) rather than at -1000 and 3000, so
    // that a small circuit keeps its wires near its parts.
    ElectronicLayout(CCircuit& design, int above, int below) : design_(design), rowAbove_(above), rowBelow_(below) {}

    // Attaches the part to the design, turns it, moves it so that the far
    // end of its terminal `anchor` lands on `at`, adds it with a component
    // number of its own and joins its terminal ends.
    template <class C>
    C* Place(C* part, CPoint at, int orientation = 0, int anchor = 0) {
        PlaceComponent(part, at, orientation, anchor);
        return part;
    }
    void PlaceComponent(CComponent* part, CPoint at, int orientation, int anchor);
    // A straight wire from a to b (one line), and wires along corner points.
    // Mechanical links pass their wire kind (1 rotation, 2 linear).
    void Wire(CPoint a, CPoint b, int kind = 0);
    void Path(std::initializer_list<CPoint> points);
    void PathThrough(const std::vector<CPoint>& points);

    // The far end of a placed part's terminal.
    static CPoint FarEnd(CComponent& part, int terminal);
    // An end placed otherwise (a control block's outline terminal or rail):
    // it holds the point, or joins what holds it.
    void Hold(CWire* end, CPoint point) { Arrive(end, point); }
    // Joins two placed terminals by a wire that leaves each away from its
    // part (up from a terminal on a part's top side, else down) to a row of
    // its own (16 units beyond the previous tie's), so that it crosses no other terminal's end or wire on the
    // way; between an upper and a lower row it passes 41 to 47 units right of b.
    void Tie(CComponent& a, int terminalA, CComponent& b, int terminalB);
    // The kind of the wires made from now on (electrical at first).
    void SetWireKind(int kind) { wireKind_ = kind; }

private:
    void Arrive(CWire* wire, CPoint point);

    CCircuit& design_;
    std::map<std::pair<int, int>, CWire*> holders_;
    int ties_ = 0;
    int wireKind_ = 0;
    int rowAbove_ = -1000;
    int rowBelow_ = 3000;
};

// A new design with its groups and default settings.
std::unique_ptr<CCircuit> NewElectronicDesign();

// Sets the value of the part's label: mantissa and prefix index (4 none,
// 5 kilo ...), keeping its display factor.
void SetLabelValue(CComponent& part, double mantissa, int prefixIndex);
// The part, its label's value set first.
template <class C>
C* Valued(C* part, double mantissa, int prefixIndex) {
    SetLabelValue(*part, mantissa, prefixIndex);
    return part;
}

// A 555 astable on a 9 V rail (1 k and 6.8 k, 100 nF to earth), its parts
// placed at the points `next` gives in turn, one left free after the
// timer. The timer's output and ground are the caller's to tie.
C555* PlaceAstable555(ElectronicLayout& lay, const std::function<CPoint()>& next);

// A terminal of a design as the vexo-bench tool names it: class name,
// component number, terminal index.
using TerminalKey = std::tuple<std::string, uint32_t, int>;

// One terminal line of the vexo-bench tool's output.
struct BenchTerminalLine {
    TerminalKey key;
    int node = 0;
    double value = 0.0;
    double current = 0.0;
};
// The terminal lines of vexo-bench's output; other lines are skipped.
std::vector<BenchTerminalLine> ParseBenchOutput(const std::string& output);

// The design as a SPICE deck with an operating-point analysis. Nets that an
// earth or a zero-volt rail ties to ground are node 0; every other net keeps
// its node number. `nets` receives the SPICE node of every terminal.
// Shorts (fuses, rail connectors, potentiometer ends, closed switches) are
// 0 V sources; a capacitor's charge is its initial voltage (IC=).
std::string ElectronicSpiceDeck(CCircuit& design, std::map<TerminalKey, int>* nets);
