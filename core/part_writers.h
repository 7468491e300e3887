// The writers of a design's exports as the part interface reaches them.
// A component keeps its default export operations (its standard XML
// element, its SPICE card from the part table, its node lists and value),
// but the writing belongs to the export library, which stands above the
// core: the XML exporter and the netlist writer fill these entries in
// before they ask any part to write.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class CComponent;
class CXmlExporter;
struct SpiceNetlist;

struct PartWriters {
    // CXmlExporter::WriteComponentPart.
    void (*componentXml)(CXmlExporter& xml, CComponent& component, bool definitionMode) = nullptr;
    // WriteSpiceTableCard.
    void (*spiceTableCard)(CComponent& component, std::ostream& out, SpiceNetlist& netlist) = nullptr;
    // SpiceNodeList over the nodes of the component's terminals.
    std::string (*spiceNodes)(const CComponent& component, int elementNumber, bool reversed) = nullptr;
    // SpiceValue.
    std::string (*spiceValue)(double value) = nullptr;
};

PartWriters& GetPartWriters();
