// Components whose system stamps follow two numbers of their own: the
// entries one (a companion model's conductance), the right-hand side the
// other (its current), each right-hand-side contribution of their stamps
// being that number, its negative, or zero whatever the number, as long as
// the stamps involve no tied node (a capacitor). While the entries' number
// keeps its bits and the terminals their nodes, the step keeps the
// component's entries from step to step and writes its right-hand side
// from the number, over the places its stamps hold in the solver's list,
// rather than calling its Stamp: a linear design at a fixed step then
// changes only the right-hand side, and the solver substitutes with the
// factors it has. The component's Stamp may read nothing else and do
// nothing but stamp.
#pragma once

struct CRuntimeClass;
class CComponent;

struct CompanionSource {
    const double* entries = nullptr;
    const double* source = nullptr;
};

// Reads a component's two numbers: false when it has none (it is then
// stamped in every step); the numbers live as long as the component.
using CompanionSourceReader = bool (*)(CComponent& part, CompanionSource& out);

// Registers the reader of a class; only components of exactly that class
// use it (a subclass that stamps otherwise is not misread).
void RegisterCompanionSource(const CRuntimeClass* exactClass, CompanionSourceReader read);
// The reader of a class, or null.
CompanionSourceReader FindCompanionSource(const CRuntimeClass* exactClass);
