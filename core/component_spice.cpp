// The component's part of the SPICE netlist: its default card and its node
// lists (export/spice_netlist.h writes the netlist).
#include <ostream>

#include "core/component.h"
#include "export/spice_netlist.h"
#include "text/value_label.h"

void CComponent::WriteSpiceCard(std::ostream& out, SpiceNetlist& netlist) { WriteSpiceTableCard(*this, out, netlist); }

std::string CComponent::GetSpiceParams() { return {}; }

void CComponent::WriteSpiceNodes(std::ostream& out, int elementNumber) const {
    out << SpiceNodeList(SpiceNodesOf(*this), elementNumber);
}

void CComponent::WriteSpiceNodesReversed(std::ostream& out, int elementNumber) const {
    std::vector<int> nodes = SpiceNodesOf(*this);
    out << SpiceNodeList(std::vector<int>(nodes.rbegin(), nodes.rend()), elementNumber);
}

void CComponent::WriteSpiceNodesAndValue(std::ostream& out, int elementNumber) {
    WriteSpiceNodes(out, elementNumber);
    if (auto* label = dynamic_cast<CValue*>(GetValueChild())) out << "   " << SpiceValue(label->number.GetValue());
}
