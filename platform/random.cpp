/*
 * Builds the shared generator on first use, with seed 1.
 */
#include "platform/random.h"

Random& ProcessRandom() {
    static Random instance;
    return instance;
}
