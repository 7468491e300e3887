// The SPICE netlist of a design: a fixed header, one card per component of
// the COMPONENTS group, chosen by the component's class name, and a fixed
// footer with the default device models. Nets are not computed here: each
// terminal prints the node number the design's numbering gave it, node 0
// being the reference. Parts SPICE cannot express as primitives become
// subcircuit calls ("X" cards) into the program's own model library
// (nom.lib, compiled in and written beside the netlist), which ngspice reads
// in its PSpice mode (`ngspice -D ngbehavior=ps`). Values are written in
// the stream's default form (six significant digits, the shorter of fixed
// and exponent form), independent of the locale.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class CCircuit;
class CComponent;

// The card letters, each with a counter of its own.
enum SpiceLetter : int {
    kSpiceR,
    kSpiceC,
    kSpiceL,
    kSpiceI,
    kSpiceV,
    kSpiceD,
    kSpiceQ,
    kSpiceX,
    kSpiceM,
    kSpiceLetterCount
};

// String ids of the netlist's texts.
enum SpiceNetlistText : int {
    kIdsSpiceSaveTitle = 14000,
    kIdsSpiceFilter = 14001,
    kIdsSpiceHeaderStart = 14004,
    kIdsSpiceHeaderRest = 14005,
    kIdsSpiceFooter = 14006,
    kIdsSpiceModelPrefix = 14007,
    kIdsSpicePartTableFirst = 15001,
    kIdsSpicePartTableLast = 15022,
};
// Width of the name placeholder in the header's first line.
constexpr int kSpiceNamePlaceholder = 56;

// The state of one netlist, passed to every card.
struct SpiceNetlist {
    std::array<int, kSpiceLetterCount> counters{};
    // The node of the logic supply ("VCC" pins): one above the highest node
    // in use.
    int supplyNode = 1;
    // The last node taken by an "N" pin (the first one is supplyNode + 1).
    int nextNode = 1;
    // "VCC" pins written so far.
    int supplyUses = 0;
    bool logicSupplyWritten = false;
    double logicSupply = 5.0;

    // Advances the letter's counter and answers the new number.
    int Number(SpiceLetter letter) { return ++counters[letter]; }
    int NewNode() { return ++nextNode; }
};

// A value as the netlist writes it: six significant digits, the shorter
// of fixed and exponent form ("10000", "4.7", "1e-07"); a value that is not
// finite is written as 0.
std::string SpiceValue(double value);
// Right-aligned in `width` characters; a longer text is not cut.
std::string SpiceField(std::string_view text, int width);
std::string SpiceField(int number, int width);

// A node list, each entry in width 5 followed by a blank; the first entry
// in width 4 when the element number is 10 or more.
std::string SpiceNodeList(const std::vector<int>& nodes, int elementNumber);

// The signal generator's waveform after its nodes (with its leading
// blanks): 0 sine, 1 square, 2 triangle; anything else is empty. f is the
// frequency, amplitude and offset in volts, the phase offset in degrees;
// each waveform starts at the phase offset.
std::string SpiceWaveform(int type, double frequency, double amplitude, double offset, double phaseDegrees);

// One row of the part table (string ids 15001 to 15022).
struct SpicePartRow {
    std::string className;
    std::string part;  // the text after "=", up to "Pins=" (blank kept)
    bool hasPins = false;
    std::vector<std::string> pins;
};
// The row whose class name is exactly `className`, or null.
const SpicePartRow* FindSpicePartRow(std::string_view className);

// The name the card table uses for a class: "...sensor" (in any case)
// answers "CLogicIn", "CChip" answers "CMCU".
std::string SpiceTableName(std::string_view className);

// The default card of a component, from its class name (what
// CComponent::WriteSpiceCard does unless a class writes its own).
void WriteSpiceTableCard(CComponent& component, std::ostream& out, SpiceNetlist& netlist);
// An "X" card: the nodes, the subcircuit name and the component's
// "PARAMS:" pairs (CComponent::GetSpiceParams).
void WriteSpiceSubcircuitCard(CComponent& component, std::ostream& out, SpiceNetlist& netlist,
                              const std::vector<int>& nodes, std::string_view name);
// A voltage source card "V n <nodes><rest>"; when its nodes are all equal
// (a source shorted on itself, which SPICE refuses) the card is written
// as a comment line instead.
void WriteSpiceVoltageCard(std::ostream& out, SpiceNetlist& netlist, const std::vector<int>& nodes,
                           std::string_view rest);
// The logic supply line, after the first card that used a "VCC" pin.
void WriteSpiceLogicSupply(std::ostream& out, SpiceNetlist& netlist);

// The node numbers of the component's terminals in order (0 for a missing
// terminal).
std::vector<int> SpiceNodesOf(const CComponent& component);

// The whole netlist of the design, its header naming `fileName` (the file's
// name without its folder).
void WriteSpiceNetlist(CCircuit& design, std::ostream& out, const std::string& fileName);

// The model and subcircuit library, as written beside a netlist.
std::string_view SpiceModelLibrary();
constexpr const char* kSpiceModelLibraryName = "nom.lib";
