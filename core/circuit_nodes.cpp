// The order of the solver's nodes. The solver eliminates in node order
// without pivoting, over the envelope of each row, so the numbering of the
// nets decides how much of the system fills in. Numbers come from editing
// (a join moves the highest number into the freed one), which scatters
// them; before a run the nets are numbered again in reverse Cuthill-McKee
// order, which keeps the envelope narrow for chains, ladders and grids.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/circuit.h"
#include "core/component.h"
#include "core/terminal.h"

namespace {

// Sum over the rows of the distance from the diagonal to the row's first
// entry, with nodes at `position`.
uint64_t Profile(const std::vector<std::vector<uint32_t>>& adj, const std::vector<uint32_t>& position) {
    uint64_t total = 0;
    for (size_t v = 1; v < adj.size(); ++v) {
        uint32_t first = position[v];
        for (uint32_t w : adj[v]) first = std::min(first, position[w]);
        total += position[v] - first;
    }
    return total;
}

// Appends the nodes of a breadth-first walk from `start` over the nodes not
// yet seen, each node's new neighbours taken by rising degree; answers the
// node met last (one of the farthest from the start).
uint32_t Walk(const std::vector<std::vector<uint32_t>>& adj, uint32_t start, std::vector<char>& seen,
              std::vector<uint32_t>& out) {
    const size_t begin = out.size();
    out.push_back(start);
    seen[start] = 1;
    auto byDegree = [&](uint32_t a, uint32_t b) {
        return adj[a].size() != adj[b].size() ? adj[a].size() < adj[b].size() : a < b;
    };
    for (size_t i = begin; i < out.size(); ++i) {
        const size_t before = out.size();
        for (uint32_t w : adj[out[i]])
            if (!seen[w]) {
                seen[w] = 1;
                out.push_back(w);
            }
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(), byDegree);
    }
    return out.back();
}

}  // namespace

bool CCircuit::OrderNodes() {
    const uint32_t n = nextFreeNode_;
    // A free number is needed to move nodes through; none when the counter
    // is at its limit.
    if (n < 3 || n >= 0xFFFF || !components_) return false;
    std::vector<std::vector<uint32_t>> adj(n);
    std::vector<uint32_t> nodes;
    for (CPart* p = components_->firstChild; p; p = p->next) {
        auto* c = dynamic_cast<CComponent*>(p);
        if (!c || c->IsDestroyed()) continue;
        nodes.clear();
        for (CTerminal* t : c->Terminals())
            if (t->node != 0 && t->node < n) nodes.push_back(t->node);
        std::sort(nodes.begin(), nodes.end());
        nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
        for (uint32_t a : nodes)
            for (uint32_t b : nodes)
                if (a != b) adj[a].push_back(b);
    }
    for (auto& list : adj) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }

    // Cuthill-McKee from a far node of each connected part, reversed.
    std::vector<char> seen(n, 0), scratch(n, 0);
    std::vector<uint32_t> order, probe;
    order.reserve(n);
    for (uint32_t v = 1; v < n; ++v) {
        if (seen[v]) continue;
        // A node at the far end of a walk from v starts the real walk.
        probe.clear();
        const uint32_t far = Walk(adj, v, scratch, probe);
        for (uint32_t w : probe) scratch[w] = 0;
        Walk(adj, far, seen, order);
    }
    std::reverse(order.begin(), order.end());

    std::vector<uint32_t> oldPosition(n), newPosition(n);
    for (uint32_t v = 0; v < n; ++v) oldPosition[v] = v;
    newPosition[0] = 0;
    for (uint32_t i = 0; i < order.size(); ++i) newPosition[order[i]] = i + 1;
    // Only worth it for a clearly narrower system.
    if (Profile(adj, newPosition) * 4 >= Profile(adj, oldPosition) * 3) return false;

    // One walk over the design gives every node its new number.
    std::vector<uint16_t> to(n);
    for (uint32_t v = 0; v < n; ++v) to[v] = static_cast<uint16_t>(newPosition[v]);
    RemapNodes(to);
    return true;
}
