// What tests of drawn wires look at: which pins of a design share a net,
// where a user takes hold of a pin, and whether a saved flowchart blinks.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/component.h"
#include "core/terminal.h"
#include "support/core/file_text.h"

// Every terminal of the design's components and flowchart blocks, in the
// order the design lists them, numbered by the first pin of its net (0, 1,
// 2 ...). Two designs with the same parts in the same order are wired
// alike when their lists are equal, whatever node numbers the nets carry.
inline std::vector<int> PinNets(CCircuit* design) {
    std::vector<int> nets;
    std::map<int, int> first;
    CPartIterator it(design);
    while (CPart* p = it.Next())
        if (auto* c = dynamic_cast<CComponent*>(p))
            for (CTerminal* t : c->Terminals()) nets.push_back(first.emplace(t->node, static_cast<int>(first.size())).first->second);
    return nets;
}

// The `skip`-th part (from 0) of the design whose class has that name, as a
// component; null when there is none.
inline CComponent* NthComponentOfClass(CCircuit* design, const char* name, int skip = 0) {
    CPartIterator it(design);
    while (CPart* p = it.Next())
        if (std::string(p->GetRuntimeClass()->m_lpszClassName) == name && skip-- == 0) return dynamic_cast<CComponent*>(p);
    return nullptr;
}

// A point on the pin `inward` units from its outer end towards its part:
// where a user takes hold of it.
inline CPoint PointOnPin(CTerminal* pin, int inward) {
    const CPoint far = pin->GetFarEnd(), near = pin->GetNearEnd();
    const auto toward = [&](int a, int b) { return a + (b > a ? inward : b < a ? -inward : 0); };
    return CPoint(toward(far.x, near.x), toward(far.y, near.y));
}

// How often the chip's LED pin (pin 7 of its port 1) changes in 60 steps at
// 20 per second of a saved design, by vexo-bench's trace; -1 when the
// trace cannot be had.
inline int LedPinChanges(const std::string& path) {
    const CommandOutput run = RunShellCommand(std::string(VEXO_BINARY_DIR) + "/tools/vexo-bench '" + path +
                                              "' --steps 60 --rate 20 --trace CChip:1:7 2>/dev/null");
    if (run.code != 0) return -1;
    std::vector<double> values;
    size_t at = 0;
    while (at < run.out.size()) {
        const size_t tab = run.out.find('\t', at), end = run.out.find('\n', at);
        if (tab == std::string::npos || end == std::string::npos) break;
        values.push_back(std::stod(run.out.substr(tab + 1, end - tab - 1)));
        at = end + 1;
    }
    int n = 0;
    for (size_t i = 1; i < values.size(); ++i) n += (values[i] > 1.0) != (values[i - 1] > 1.0);
    return n;
}
