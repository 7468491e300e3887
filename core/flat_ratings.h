// The base rating check of the plain parts (two terminals, the second the
// reference, fed from no supply) over a flat table built with the compiled
// step. A row holds what the check needs that stays while the design does:
// the terminals and their node numbers, the numbers the part's branch
// current follows (core/flat_branches.h), whether each terminal is joined
// and whether the power is summed. The check takes the node values from
// the solver's solution and computes the currents from the numbers with
// the arithmetic of the branch-current pass, so it reads neither the
// terminals' values nor their currents; of the part it reads only its
// ratings and its selection mark, which may change between steps, and it
// writes the power and the pending over-power mark as the part's own check
// does. When a rating is exceeded, the part is selected or its branch is
// not a plain one in this step (a resistance that is not positive is
// stamped as a short), the row answers false with nothing changed and the
// part runs its whole check.
#pragma once

#include <cstdint>

#include "core/flat_branches.h"

class CComponent;
class CTerminal;
struct NodeSolution;

struct FlatRating {
    CComponent* part = nullptr;
    const CTerminal* a = nullptr;
    const CTerminal* b = nullptr;
    // Their nodes as compiled (every renumbering compiles the step again).
    unsigned na = 0, nb = 0;
    FlatBranch numbers;
    // Whether each terminal is joined at both ends, as of the compile.
    bool countsA = false;
    bool countsB = false;
    // The power is summed (element kind 0).
    bool sumsPower = false;
};

// The check of one row after an accepted step; `indestructible` is the
// design's flag. True when done, false when the part must run its own.
bool CheckFlatRating(const FlatRating& row, const NodeSolution& solution, bool indestructible);
