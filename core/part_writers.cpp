/*
 * Holds the one process-wide table of export functions, whose entries start null.
 */
#include "core/part_writers.h"

PartWriters& GetPartWriters() {
    static PartWriters writers;
    return writers;
}
