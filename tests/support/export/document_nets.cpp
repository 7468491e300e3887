/*
 * Exports a design to XML and checks that the document joins the same terminals as the live wires
 * do. Two partitions are built with disjoint sets, one from the wires' links and one from the pads
 * named in the document's link tags. Each compared terminal is then filed under its net and its
 * pad group, and a net or group that the other side splits becomes a line of the report. Solver
 * nodes are checked on the way, from the design alone.
 */
#include "support/export/document_nets.h"

#include <fmt/format.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <unordered_map>

#include "core/circuit.h"
#include "core/component.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "export/xml_exporter.h"

namespace {

// Disjoint sets over keys of any kind.
template <class Key>
class Sets {
public:
    // A key not seen before becomes a set of its own, so callers need not register keys first.
    // That is how an unlinked wire or pad still gets a group.
    Key Find(Key k) {
        auto it = parent_.find(k);
        if (it == parent_.end()) {
            parent_.emplace(k, k);
            return k;
        }
        Key root = k;
        while (parent_[root] != root) root = parent_[root];
        // Second walk: points each key passed straight at the root, which keeps later lookups
        // short.
        while (parent_[k] != root) {
            Key up = parent_[k];
            parent_[k] = root;
            k = up;
        }
        return root;
    }
    void Join(Key a, Key b) {
        a = Find(a);
        b = Find(b);
        if (a != b) parent_[a] = b;
    }

private:
    std::unordered_map<Key, Key> parent_;
};

// Goes through the whole tree below the part, since wires may sit at any depth. Terminals are
// wires too and are collected with them.
void CollectWires(CPart* part, std::vector<CWire*>& out) {
    if (auto* w = dynamic_cast<CWire*>(part)) out.push_back(w);
    for (CPart* c = part->firstChild; c; c = c->next) CollectWires(c, out);
}

std::string ClassOf(CComponent* c) {
    std::string name;
    c->GetXmlClassName(name);
    return name;
}

}  // namespace

// The limit applies to the differences only; the exporter's report is given in full. With 25
// differences and a limit of 20, the last line says that 5 more exist.
std::string DocumentNetsReport::Describe(size_t maxLines) const {
    std::string text;
    if (!diagnostics.empty()) text += "the exporter reported:\n" + diagnostics;
    for (size_t i = 0; i < differences.size() && i < maxLines; ++i) text += differences[i] + "\n";
    if (differences.size() > maxLines) text += fmt::format("... and {} more\n", differences.size() - maxLines);
    return text;
}

DocumentNetsReport CheckDocumentNets(CCircuit& design, const std::function<void(std::string&)>& alter) {
    DocumentNetsReport report;

    // The export moves reference offsets; they are put back afterwards.
    std::vector<std::tuple<CComponent*, int, int>> offsets;
    for (CPart* p = design.GroupFirst(kGroupComponents); p; p = p->next)
        if (auto* c = dynamic_cast<CComponent*>(p)) offsets.emplace_back(c, c->refOffsetX, c->refOffsetY);

    std::ostringstream out, diagnostics;
    std::unordered_map<const CTerminal*, int> padOf;
    std::map<CTerminal*, CComponent*> compared;  // the terminals compared, with their parts
    {
        CXmlExporter exporter(out, "design", &design, &diagnostics);
        // The document must be written before the pad ids are asked for, and the ids must be read
        // while the exporter still exists.
        report.flags = exporter.WriteDocument();
        for (CPart* p = design.GroupFirst(kGroupComponents); p; p = p->next) {
            auto* c = dynamic_cast<CComponent*>(p);
            if (!c) continue;
            // Pads are noted for the terminals of every component, but only those of exported
            // parts other than rail-throughs enter the comparison.
            const bool comparedPart = CXmlExporter::IsExportable(c) && !CXmlExporter::IsRailThrough(c);
            for (CTerminal* t : c->Terminals()) {
                padOf[t] = exporter.GetPadId(t);
                if (comparedPart) compared[t] = c;
            }
        }
    }
    for (auto& [c, x, y] : offsets) {
        c->refOffsetX = x;
        c->refOffsetY = y;
    }
    report.xml = out.str();
    if (alter) alter(report.xml);
    report.diagnostics = diagnostics.str();

    auto name = [&](CTerminal* t) {
        CComponent* c = compared.count(t) ? compared[t] : nullptr;
        if (!c) return std::string("a terminal");
        int index = 0;
        while (index < c->GetTerminalCount() && c->GetTerminal(index) != t) ++index;
        return fmt::format("{} {} terminal {}", ClassOf(c), c->componentNumber, index);
    };

    // The design: every end joined to what its links name, each link net
    // on one node; rail-throughs join their two terminals.
    std::vector<CWire*> wires;
    for (CPart* g = design.firstChild; g; g = g->next) CollectWires(g, wires);
    Sets<const CWire*> linked;
    // Links may be null or name the wire itself; neither joins anything.
    for (CWire* w : wires)
        for (CWire* n : {w->GetStartLink(), w->GetEndLink()})
            if (n && n != w) linked.Join(w, n);
    std::unordered_map<const CWire*, std::set<int>> nodesOf;
    // Grouped by links alone, before rail-throughs are joined, so the two sides of a rail-through
    // are not held to one node here.
    for (CWire* w : wires) nodesOf[linked.Find(w)].insert(w->node);
    for (auto& [root, nodes] : nodesOf) {
        if (nodes.size() < 2) continue;
        std::string list;
        for (int n : nodes) list += (list.empty() ? "" : ", ") + std::to_string(n);
        report.differences.push_back(fmt::format("one net of linked wires lies on the nodes {}", list));
    }
    // A copy, so that joining across rail-throughs leaves the link sets as they were.
    Sets<const CWire*> nets = linked;
    for (CPart* p = design.GroupFirst(kGroupComponents); p; p = p->next) {
        auto* c = dynamic_cast<CComponent*>(p);
        if (c && CXmlExporter::IsRailThrough(c) && c->GetTerminalCount() >= 2)
            nets.Join(c->GetTerminal(0), c->GetTerminal(1));
    }

    // The document: the pads each link joins.
    Sets<int> joined;
    // Relies on the exporter writing end-pad before start-pad within one tag; a change of that
    // order would leave the document with no joins at all. The class that excludes the closing
    // bracket keeps a match from running into the next tag.
    static const std::regex link(R"re(<link end-pad="//pad\[@pid='(\d+)'\]"[^>]*start-pad="//pad\[@pid='(\d+)'\]")re");
    for (std::sregex_iterator it(report.xml.begin(), report.xml.end(), link), end; it != end; ++it)
        joined.Join(std::stoi((*it)[1]), std::stoi((*it)[2]));

    // Both ways: a design net whose terminals fall into several document
    // groups, and a document group that holds terminals of several nets.
    std::map<const CWire*, std::map<int, std::vector<CTerminal*>>> byNet;
    std::map<int, std::map<const CWire*, std::vector<CTerminal*>>> byGroup;
    // Suppose a net has terminals on pads 1, 2 and 3 and the document links only 1 and 2: the net
    // then holds two groups and is reported as falling apart into 2. If pad 4 of another net is
    // linked to pad 1, that group holds two nets and is reported as well.
    for (auto& [t, c] : compared) {
        const int group = joined.Find(padOf[t]);
        const CWire* net = nets.Find(t);
        byNet[net][group].push_back(t);
        byGroup[group][net].push_back(t);
    }
    auto list = [&](const std::vector<CTerminal*>& ts) {
        std::string s;
        for (CTerminal* t : ts) s += (s.empty() ? "" : ", ") + name(t);
        return s;
    };
    // Every net or group that the other side splits.
    auto reportSplits = [&](const auto& sides, const char* what) {
        // A single entry means that both sides agree. The maps are ordered by pointer or pad id,
        // so the order of the lines for nets may change from run to run.
        for (const auto& [key, split] : sides) {
            if (split.size() < 2) continue;
            std::string parts;
            for (const auto& [other, ts] : split) parts += " [" + list(ts) + "]";
            // The format comes in as a parameter, so it needs fmt::runtime; each must take the
            // count first and the lists second.
            report.differences.push_back(fmt::format(fmt::runtime(what), split.size(), parts));
        }
    };
    reportSplits(byNet, "one net of the design falls apart into {} in the document:{}");
    reportSplits(byGroup, "the document joins {} nets of the design:{}");
    return report;
}
