// Whether a design's XML document keeps the design's connections: the
// terminals that the design's wires join into one net (through rail-through
// parts too, as the simulation joins them) must be exactly the pads that the
// document's links and junctions join, with every wire and terminal of a net
// on one solver node. Headless: call it on a live design at any time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CCircuit;

struct DocumentNetsReport {
    std::string xml;                       // the document written
    std::string diagnostics;               // what the exporter reported
    uint32_t flags = 0;                    // the exporter's result flags
    std::vector<std::string> differences;  // one line per net that differs

    // No difference and no report from the exporter.
    bool Clean() const { return differences.empty() && diagnostics.empty(); }
    // Empty when clean; otherwise the reports and the first differences.
    std::string Describe(size_t maxLines = 20) const;
};

// Writes the design's document and compares its connections with the
// design's nets. Only terminals of exported parts other than rail-throughs
// are compared (a part left out says so in the flags). The design is left
// as it was: the reference offsets that the export sets are put back.
// `alter`, when given, changes the written document before it is read (a
// test of a check built on this one hands it a document known to be wrong).
DocumentNetsReport CheckDocumentNets(CCircuit& design, const std::function<void(std::string&)>& alter = nullptr);
