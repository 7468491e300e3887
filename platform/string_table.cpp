/*
 * Finds texts by binary search in a constant table, with one search behind both public functions.
 */
#include "platform/string_table.h"

#include <algorithm>
#include <iterator>

namespace {
struct Row {
    int id;
    const char* text;
};

constexpr Row kRows[] = {
#include "resources/strings.inc"
};

// The search needs strictly rising ids; a pair such as 7, 7 or 7, 5 stops the build.
constexpr bool SortedById() {
    for (size_t i = 1; i < std::size(kRows); ++i)
        if (kRows[i - 1].id >= kRows[i].id) return false;
    return true;
}
static_assert(SortedById(), "string table rows must be sorted by id, each id once");

const Row* Find(int id) {
    auto it = std::lower_bound(std::begin(kRows), std::end(kRows), id, [](const Row& r, int v) { return r.id < v; });
    // The search stops at the first id not below the one asked for, which may be a larger one.
    return (it != std::end(kRows) && it->id == id) ? it : nullptr;
}
}  // namespace

std::string LoadStringResource(int id) {
    const Row* r = Find(id);
    return r ? std::string(r->text) : std::string();
}

bool HasStringResource(int id) { return Find(id) != nullptr; }
