/*
 * Answers part queries through one shared table of function pointers.
 */
#include "core/circuit_hooks.h"

CircuitPartHooks& GetCircuitPartHooks() {
    // Built on first call, so static initialisers can fill it in any order.
    static CircuitPartHooks hooks;
    return hooks;
}

int ElementKindOf(CPart* component) {
    auto fn = GetCircuitPartHooks().elementKind;
    return fn && component ? fn(component) : 0;
}

int ProbeColourOf(CPart* probe) {
    auto fn = GetCircuitPartHooks().probeColour;
    // Not 0, which is a real colour number.
    return fn && probe ? fn(probe) : -1;
}

CPart* ProbeTargetOf(CPart* probe) {
    auto fn = GetCircuitPartHooks().probeTarget;
    return fn && probe ? fn(probe) : nullptr;
}
