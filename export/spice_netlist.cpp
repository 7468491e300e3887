#include "export/spice_netlist.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>

#include "core/circuit.h"
#include "core/component.h"
#include "core/part_writers.h"
#include "core/terminal.h"
#include "platform/string_table.h"
#include "text/value_label.h"

std::string SpiceValue(double value) {
    if (!std::isfinite(value)) value = 0.0;
    if (value == 0.0) value = 0.0;  // no "-0"
    return fmt::format("{:g}", value);
}

std::string SpiceField(std::string_view text, int width) { return fmt::format("{:>{}}", text, width); }

std::string SpiceField(int number, int width) { return fmt::format("{:>{}}", number, width); }

std::string SpiceNodeList(const std::vector<int>& nodes, int elementNumber) {
    std::string out;
    for (size_t k = 0; k < nodes.size(); ++k) {
        out += SpiceField(nodes[k], k == 0 && elementNumber >= 10 ? 4 : 5);
        out += ' ';
    }
    return out;
}

namespace {

// The fraction of a cycle in [0, 1) of a phase in degrees.
double CycleFraction(double degrees) {
    double p = std::isfinite(degrees) ? degrees / 360.0 : 0.0;
    p -= std::floor(p);
    return p >= 1.0 ? 0.0 : p;
}

}  // namespace

std::string SpiceWaveform(int type, double f, double amplitude, double offset, double phaseDegrees) {
    if (!(f > 0.0) || !std::isfinite(f)) f = 1.0;
    const double period = 1.0 / f;
    const double p = CycleFraction(phaseDegrees);
    const std::string lo = SpiceValue(offset), hi = SpiceValue(offset + amplitude);
    switch (type) {
        case 0:
            return fmt::format("   SIN({}   {}   {}   0   0   {})", lo, SpiceValue(amplitude), SpiceValue(f),
                               SpiceValue(std::isfinite(phaseDegrees) ? phaseDegrees : 0.0));
        case 1: {
            // High for the first half of each cycle, low for the second.
            if (p < 0.5)
                return fmt::format("   PULSE({}   {}   {}   0   0   {}   {})", hi, lo, SpiceValue((0.5 - p) * period),
                                   SpiceValue(period / 2.0), SpiceValue(period));
            return fmt::format("   PULSE({}   {}   {}   0   0   {}   {})", lo, hi, SpiceValue((1.0 - p) * period),
                               SpiceValue(period / 2.0), SpiceValue(period));
        }
        case 2: {
            // Up from the offset to the peak in the first half cycle, back
            // down in the second; one cycle from the phase offset, repeated.
            auto level = [&](double q) { return q > 0.5 ? offset + amplitude * (1.0 - q) * 2.0 : offset + q * amplitude * 2.0; };
            std::vector<std::pair<double, double>> points = {{0.0, level(p)}};
            if (p < 0.5) {
                points.emplace_back((0.5 - p) * period, offset + amplitude);
                points.emplace_back((1.0 - p) * period, offset);
            } else {
                points.emplace_back((1.0 - p) * period, offset);
                points.emplace_back((1.5 - p) * period, offset + amplitude);
            }
            if (points.back().first < period) points.emplace_back(period, level(p));
            std::string text = "   PWL(";
            for (size_t i = 0; i < points.size(); ++i)
                text += fmt::format("{}{}  {}", i ? "  " : "", SpiceValue(points[i].first), SpiceValue(points[i].second));
            return text + " r=0)";
        }
        default:
            return {};
    }
}

namespace {

std::vector<SpicePartRow> LoadPartTable() {
    std::vector<SpicePartRow> rows;
    for (int id = kIdsSpicePartTableFirst; id <= kIdsSpicePartTableLast; ++id) {
        const std::string text = LoadStringResource(id);
        const size_t eq = text.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        SpicePartRow row;
        row.className = text.substr(0, eq);
        const size_t pinsAt = text.find("Pins=", eq + 1);
        if (pinsAt == std::string::npos) {
            row.part = text.substr(eq + 1);
        } else {
            row.hasPins = true;
            row.part = text.substr(eq + 1, pinsAt - eq - 1);
            std::string_view list(text);
            list.remove_prefix(pinsAt + 5);
            while (!list.empty()) {
                const size_t blank = list.find(' ');
                const std::string_view pin = list.substr(0, blank);
                if (!pin.empty()) row.pins.emplace_back(pin);
                if (blank == std::string_view::npos) break;
                list.remove_prefix(blank + 1);
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    return std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

CValue* LabelOf(CComponent& c) { return dynamic_cast<CValue*>(c.GetValueChild()); }

double LabelNumber(CComponent& c) {
    CValue* label = LabelOf(c);
    return label ? label->number.GetValue() : 0.0;
}

// The label's value scaled by its display factor (a slider's share).
double EffectiveNumber(CComponent& c) {
    CValue* label = LabelOf(c);
    return label ? label->number.GetValue() * label->number.GetDisplayFactor() : 0.0;
}

void WriteTwoTerminalWithValue(CComponent& c, std::ostream& out, SpiceNetlist& net, SpiceLetter letter, char name,
                               double value) {
    const int n = net.Number(letter);
    out << name << n << ' ';
    c.WriteSpiceNodes(out, n);
    if (c.GetValueChild()) out << "   " << SpiceValue(value);
}

// A resistance of 0 or below is an ideal short: a 0 V source.
void WriteResistance(CComponent& c, std::ostream& out, SpiceNetlist& net, double ohms) {
    if ((ohms > 0.0 && std::isfinite(ohms)) || !c.GetValueChild()) {
        WriteTwoTerminalWithValue(c, out, net, kSpiceR, 'R', ohms);
        return;
    }
    WriteSpiceVoltageCard(out, net, SpiceNodesOf(c), "    DC     0");
}

void WriteJunctionModel(std::ostream& out, std::string_view prefix, int n, std::string_view kind, std::string_view key,
                        double value) {
    out << "   " << prefix << n << LoadStringResource(kIdsSpiceModelPrefix) << prefix << n << ' ' << kind << '(' << key
        << " = " << SpiceValue(value) << ')';
}

void WriteBipolar(CComponent& c, std::ostream& out, SpiceNetlist& net, bool pnp) {
    std::vector<int> nodes = SpiceNodesOf(c);
    if (pnp) std::reverse(nodes.begin(), nodes.end());
    const int n = net.Number(kSpiceQ);
    out << 'Q' << n << ' ' << SpiceNodeList(nodes, n);
    const double gain = LabelNumber(c);
    if (gain == 100.0) out << "   " << (pnp ? "PNP100" : "NPN100");
    else WriteJunctionModel(out, "QN", n, pnp ? "PNP" : "NPN", "BF", gain > 0.0 ? gain : 0.01);
}

void WriteMosfet(CComponent& c, std::ostream& out, SpiceNetlist& net, bool pChannel) {
    const std::vector<int> nodes = SpiceNodesOf(c);
    const int n = net.Number(kSpiceM);
    // Drain, gate, source, and the bulk on the source.
    out << 'M' << n << ' ' << SpiceNodeList(nodes, n) << "    " << (nodes.size() > 2 ? nodes[2] : 0) << "     "
        << (pChannel ? "pMOSFET" : "nMOSFET");
}

// An "X" card through the part table; false when the class has no row.
bool WritePartTableCard(CComponent& c, std::ostream& out, SpiceNetlist& net, std::string_view tableName) {
    const SpicePartRow* row = FindSpicePartRow(tableName);
    if (!row) return false;
    const std::vector<int> nodes = SpiceNodesOf(c);
    const int n = net.Number(kSpiceX);
    out << 'X' << n << ' ';
    if (!row->hasPins) {
        out << SpiceNodeList(nodes, n) << "   " << row->part;
        return true;
    }
    bool usedSupply = false;
    std::vector<int> newNodes;
    for (size_t k = 0; k < row->pins.size(); ++k) {
        const int width = k == 0 && n >= 10 ? 4 : 5;
        const std::string& pin = row->pins[k];
        int node = 0;
        if (pin == "GND") {
            node = 0;
        } else if (pin == "VCC") {
            node = net.supplyNode;
            ++net.supplyUses;
            usedSupply = true;
        } else if (pin == "N") {
            node = net.NewNode();
            newNodes.push_back(node);
        } else {
            int index = -1;
            for (char ch : pin) index = std::isdigit(static_cast<unsigned char>(ch)) ? std::max(index, 0) * 10 + (ch - '0') : index;
            // A pin beyond the part's terminals is left on a node of its own.
            if (index >= 0 && index < static_cast<int>(nodes.size()) && index < 1000) node = nodes[static_cast<size_t>(index)];
            else node = net.NewNode();
        }
        out << SpiceField(node, width) << ' ';
    }
    out << "   " << row->part;
    if (tableName == "C741" && newNodes.size() >= 2) {
        // The op-amp's supplies: pin 4 (the first new node) the negative,
        // pin 7 the positive.
        double plus = 0.0, minus = 0.0;
        c.GetSupplyVoltage(plus, minus);
        const int negative = newNodes[0], positive = newNodes[1];
        out << "\nV" << net.Number(kSpiceV) << SpiceField(negative, 6) << "     0    DC " << SpiceField(SpiceValue(minus), 5);
        out << "\nV" << net.Number(kSpiceV) << SpiceField(positive, 6) << "     0    DC " << SpiceField(SpiceValue(plus), 5);
    }
    if (usedSupply) WriteSpiceLogicSupply(out, net);
    return true;
}

}  // namespace

const SpicePartRow* FindSpicePartRow(std::string_view className) {
    static const std::vector<SpicePartRow> rows = LoadPartTable();
    for (const SpicePartRow& row : rows)
        if (row.className == className) return &row;
    return nullptr;
}

std::string SpiceTableName(std::string_view className) {
    if (EndsWithNoCase(className, "sensor")) return "CLogicIn";
    if (className == "CChip") return "CMCU";
    return std::string(className);
}

std::vector<int> SpiceNodesOf(const CComponent& component) {
    std::vector<int> nodes;
    for (CTerminal* t : component.Terminals()) nodes.push_back(t ? static_cast<int>(t->GetNode()) : 0);
    return nodes;
}

void WriteSpiceVoltageCard(std::ostream& out, SpiceNetlist& net, const std::vector<int>& nodes, std::string_view rest) {
    const int n = net.Number(kSpiceV);
    const bool shorted = nodes.empty() || std::all_of(nodes.begin(), nodes.end(), [&](int x) { return x == nodes[0]; });
    if (shorted) out << "* ";
    out << 'V' << n << ' ' << SpiceNodeList(nodes, n) << rest;
    if (shorted) out << " (both ends on one node)";
}

void WriteSpiceLogicSupply(std::ostream& out, SpiceNetlist& net) {
    if (net.logicSupplyWritten) return;
    net.logicSupplyWritten = true;
    out << "\nV" << net.Number(kSpiceV) << ' ' << SpiceField(net.supplyNode, 5) << ' ' << SpiceField("0", 5) << ' '
        << SpiceField("DC", 5) << ' ' << SpiceField(SpiceValue(net.logicSupply), 5);
}

void WriteSpiceSubcircuitCard(CComponent& c, std::ostream& out, SpiceNetlist& net, const std::vector<int>& nodes,
                              std::string_view name) {
    const int n = net.Number(kSpiceX);
    out << 'X' << n << ' ' << SpiceNodeList(nodes, n) << "   " << name;
    const std::string params = c.GetSpiceParams();
    if (!params.empty()) out << "   PARAMS: " << params;
}

void WriteSpiceTableCard(CComponent& c, std::ostream& out, SpiceNetlist& net) {
    const std::string name = SpiceTableName(c.GetRuntimeClass()->m_lpszClassName);
    const std::vector<int> nodes = SpiceNodesOf(c);
    // Parts without terminals have no electrical meaning.
    if (nodes.empty()) return;
    if (name == "CResistor") return WriteResistance(c, out, net, LabelNumber(c));
    if (name == "CVResistor") return WriteResistance(c, out, net, EffectiveNumber(c));
    if (name == "CCapacitor" || name == "CECapacitor") return WriteTwoTerminalWithValue(c, out, net, kSpiceC, 'C', LabelNumber(c));
    if (name == "CInductor") return WriteTwoTerminalWithValue(c, out, net, kSpiceL, 'L', LabelNumber(c));
    if (name == "CCurrent") {
        // SPICE drives the current from the first node through the source
        // to the second: from the negative terminal to the positive.
        const std::vector<int> reversed(nodes.rbegin(), nodes.rend());
        const int n = net.Number(kSpiceI);
        out << 'I' << n << ' ' << SpiceNodeList(reversed, n) << SpiceField("DC", 5) << ' ' << SpiceField(SpiceValue(LabelNumber(c)), 5);
        return;
    }
    if (name == "CVoltRail" || name == "CVSlide") {
        const double volts = name == "CVSlide" ? EffectiveNumber(c) : LabelNumber(c);
        return WriteSpiceVoltageCard(out, net, {nodes[0], 0},
                                     fmt::format("{} {}", SpiceField("DC", 5), SpiceField(SpiceValue(volts), 5)));
    }
    if (name == "CEarth" || name == "CVZero")
        return WriteSpiceVoltageCard(out, net, {nodes[0], 0}, fmt::format("{} {}", SpiceField("DC", 5), "    0"));
    // Ammeters and rail connectors join their first two terminals, as they
    // stamp; a control block's rail meets the outside through the block's
    // cards and joins its own terminals as a rail connector does.
    if (name == "CAmmeter" || name == "CRailThru" || name == "CCtrlBlockRail") {
        if (nodes.size() >= 2) WriteSpiceVoltageCard(out, net, {nodes[0], nodes[1]}, "    DC     0");
        return;
    }
    if (name == "CDiode") {
        const int n = net.Number(kSpiceD);
        out << 'D' << n << ' ' << SpiceNodeList(nodes, n) << "   Diode";
        return;
    }
    if (name == "CZener") {
        const std::vector<int> reversed(nodes.rbegin(), nodes.rend());
        const int n = net.Number(kSpiceD);
        out << 'D' << n << ' ' << SpiceNodeList(reversed, n);
        const double v = LabelNumber(c);
        if (v == 5.1) out << "   Zener";
        else WriteJunctionModel(out, "ZN", n, "D", "BV", v);
        return;
    }
    if (name == "CPNP") return WriteBipolar(c, out, net, true);
    if (name == "CNPN") return WriteBipolar(c, out, net, false);
    if (name == "CMOSFETn") return WriteMosfet(c, out, net, false);
    if (name == "CMOSFETp") return WriteMosfet(c, out, net, true);
    const bool electromechanical = name == "CMotorEM" || name == "CGenerator" || name == "CSolenoid" || name == "CMicroSwitch";
    if (c.GetLayer() == 2 && !electromechanical) return;
    if (name == "CVoltmeter") return;
    const std::string_view bare = std::string_view(name).substr(1);
    if (name == "CMotorEM" || name == "CGenerator" || name == "CSolenoid")
        return WriteSpiceSubcircuitCard(c, out, net, std::vector<int>(nodes.begin(), nodes.end() - 1), bare);
    if (name == "CMicroSwitch") {
        std::vector<int> every;
        for (size_t k = 0; k < nodes.size(); k += 2) every.push_back(nodes[k]);
        return WriteSpiceSubcircuitCard(c, out, net, every, bare);
    }
    if (StartsWith(name, "CFlow") || name == "CMonitorVar" || StartsWith(name, "CSystem") || name == "CLogicOut") return;
    if (WritePartTableCard(c, out, net, name)) return;
    // The library's microcontrollers go by their pin count.
    if (name == "CMCU") return WriteSpiceSubcircuitCard(c, out, net, nodes, fmt::format("MCU{}", nodes.size()));
    WriteSpiceSubcircuitCard(c, out, net, nodes, bare);
}

namespace {

// The highest node any terminal of the components holds.
int HighestNode(CCircuit& design) {
    int highest = 0;
    for (CPart* p = design.GroupFirst(kGroupComponents); p; p = p->next)
        if (auto* c = dynamic_cast<CComponent*>(p))
            for (CTerminal* t : c->Terminals())
                if (t) highest = std::max(highest, static_cast<int>(t->GetNode()));
    return highest;
}

}  // namespace

void WriteSpiceNetlist(CCircuit& design, std::ostream& out, const std::string& fileName) {
    // The header's first line names the file over its placeholder blanks; a
    // name too long for them lengthens the line.
    std::string rest = LoadStringResource(kIdsSpiceHeaderRest);
    const std::string name = fileName + "  **";
    rest.replace(0, std::min<size_t>(name.size(), kSpiceNamePlaceholder), name);
    out << LoadStringResource(kIdsSpiceHeaderStart) << rest;
    const LogicLevels& levels = design.GetLogicLevels();
    out << ".PARAM VLOGIC=" << SpiceValue(design.GetLogicSupply()) << " VTHRESH=" << SpiceValue(levels.inputThreshold)
        << " GLOGIC=" << SpiceValue(levels.outputConductance) << " VHYST=" << SpiceValue(levels.schmittHysteresis)
        << "\n";

    // The cards and node lists that components write by default.
    PartWriters& writers = GetPartWriters();
    writers.spiceTableCard = &WriteSpiceTableCard;
    writers.spiceNodes = [](const CComponent& component, int elementNumber, bool reversed) {
        std::vector<int> nodes = SpiceNodesOf(component);
        if (reversed) std::reverse(nodes.begin(), nodes.end());
        return SpiceNodeList(nodes, elementNumber);
    };
    writers.spiceValue = &SpiceValue;
    SpiceNetlist net;
    net.supplyNode = HighestNode(design) + 1;
    net.nextNode = net.supplyNode;
    net.logicSupply = design.GetLogicSupply();
    for (CPart* p = design.GroupFirst(kGroupComponents); p; p = p->next) {
        auto* c = dynamic_cast<CComponent*>(p);
        if (!c) continue;
        // A component that writes nothing leaves an empty line.
        c->WriteSpiceCard(out, net);
        out << '\n';
    }
    out << LoadStringResource(kIdsSpiceFooter);
}

namespace {
#include "spice/nom_lib.inc"
}  // namespace

std::string_view SpiceModelLibrary() { return kNomLib; }
