// One count of the changes made to designs, for the caches built from
// them. It moves whenever any part's child chain changes (a part added,
// removed, deleted or read from a file, a group emptied or refilled, a
// part destroyed, which adds its marker) and whenever a design notes a
// change of its own (editing, a rate change, a reset, a part's model kind),
// and whenever a wire or terminal takes another node number (a compiled
// step holds the nodes it was compiled with):
// a cache that kept the count it was built at still holds while the count
// is the same. The count is process-wide, so a change to one design makes
// every design's caches be built again, which costs time, never results.
#pragma once

#include <cstdint>

uint64_t DesignVersion();
void NoteDesignChange();

// How many times a simulation step was compiled from its design in this
// process (for checks that the step is compiled again when it must be and
// kept while it may be).
uint64_t StepCompileCount();
