// Disjoint sets over the numbers 0 .. n - 1, kept as a vector of parents
// (parent[x] == x for the name of a set): each set is named by its
// smallest member.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

// Every number a set of its own.
inline void MakeSets(std::vector<uint32_t>& parent, size_t n) {
    parent.resize(n);
    std::iota(parent.begin(), parent.end(), 0u);
}

// The name of x's set.
inline uint32_t FindSet(std::vector<uint32_t>& parent, uint32_t x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

// The sets of a and b become one.
inline void JoinSets(std::vector<uint32_t>& parent, uint32_t a, uint32_t b) {
    a = FindSet(parent, a);
    b = FindSet(parent, b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
}
