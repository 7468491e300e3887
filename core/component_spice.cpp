// The component's part of the SPICE netlist: its default card and its node
// lists, written through the netlist writer's entries (core/part_writers.h).
#include <ostream>

#include "core/component.h"
#include "core/part_writers.h"

void CComponent::WriteSpiceCard(std::ostream& out, SpiceNetlist& netlist) {
    if (auto write = GetPartWriters().spiceTableCard) write(*this, out, netlist);
}

std::string CComponent::GetSpiceParams() { return {}; }

void CComponent::WriteSpiceNodes(std::ostream& out, int elementNumber) const {
    if (auto nodes = GetPartWriters().spiceNodes) out << nodes(*this, elementNumber, false);
}

void CComponent::WriteSpiceNodesReversed(std::ostream& out, int elementNumber) const {
    if (auto nodes = GetPartWriters().spiceNodes) out << nodes(*this, elementNumber, true);
}

void CComponent::WriteSpiceNodesAndValue(std::ostream& out, int elementNumber) {
    WriteSpiceNodes(out, elementNumber);
    auto value = GetPartWriters().spiceValue;
    double number = 0.0;
    if (CPart* label = GetValueChild(); label && label->GetHeldNumber(number) && value) out << "   " << value(number);
}
