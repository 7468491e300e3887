// Designs of electronic parts made in code, for the tests and the example
// generator: parts laid out on the sheet and joined where their ends meet,
// as a user joins them, so that the design can be saved through the
// program's own save path; and the same design written as a SPICE deck, so
// that an outside simulator can check what the program computes.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "core/circuit.h"
#include "core/component.h"
#include "platform/geometry.h"

class CWire;

// Lays parts out and joins whatever meets at a point: the first end at a
// point holds it, every later one joins it.
class ElectronicLayout {
public:
    explicit ElectronicLayout(CCircuit& design) : design_(design) {}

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

    // The far end of a placed part's terminal.
    static CPoint FarEnd(CComponent& part, int terminal);

private:
    void Arrive(CWire* wire, CPoint point);

    CCircuit& design_;
    std::map<std::pair<int, int>, CWire*> holders_;
};

// A new design with its groups and default settings.
std::unique_ptr<CCircuit> NewElectronicDesign();

// Sets the value of the part's label: mantissa and prefix index (4 none,
// 5 kilo ...), keeping its display factor.
void SetLabelValue(CComponent& part, double mantissa, int prefixIndex);

// A terminal of a design as the vexo-bench tool names it: class name,
// component number, terminal index.
using TerminalKey = std::tuple<std::string, uint32_t, int>;

// The design as a SPICE deck with an operating-point analysis. Nets that an
// earth or a zero-volt rail ties to ground are node 0; every other net keeps
// its node number. `nets` receives the SPICE node of every terminal.
// Shorts (fuses, rail connectors, potentiometer ends) are 0 V sources.
std::string ElectronicSpiceDeck(CCircuit& design, std::map<TerminalKey, int>* nets);
