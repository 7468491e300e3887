// The search for a design's parts by class that the tests share.
#pragma once

#include "core/circuit.h"
#include "core/part.h"

namespace parttest {

// The n-th part (from 0) of class C in the design, or null.
template <class C>
C* Find(CCircuit& d, int nth = 0) {
    CPartIterator it(&d);
    while (CPart* p = it.Next())
        if (auto* c = dynamic_cast<C*>(p))
            if (nth-- == 0) return c;
    return nullptr;
}

}  // namespace parttest
