// Components whose branch currents are one branch between their two
// terminals, with at most a fixed conductance from the second terminal to
// the reference node after it (resistors, capacitors). The branch-current
// pass of a step computes their currents from the numbers they point to,
// with the solver's own arithmetic and in list order, rather than calling
// their Stamp: it touches no part object, only the numbers and the
// terminals' nodes and accumulators. The component's Stamp must make
// exactly these calls, and nothing else, whenever the reader answered true
// and the numbers allow it (a resistance that is not positive makes the
// step ask the part); so a positive resistance stamps no link, and the
// link collection passes the part by.
#pragma once

struct CRuntimeClass;
class CComponent;

struct FlatBranch {
    // The branch from the first terminal to the second carries
    // G x (v1 - v2) + I: G is *conductance, or 1 / *resistance (one of the
    // two is set); I is *source, or 0 when null.
    const double* conductance = nullptr;
    const double* resistance = nullptr;
    const double* source = nullptr;
    // A conductance from the second terminal to the reference node,
    // stamped after the branch (0: none).
    double leak = 0.0;
};

// Reads a component's numbers: false when its currents do not follow
// them (it is then asked through its Stamp); the numbers live as long as
// the component's child chain is unchanged.
using FlatBranchReader = bool (*)(CComponent& part, FlatBranch& out);

// Registers the reader of a class; only components of exactly that class
// use it.
void RegisterFlatBranch(const CRuntimeClass* exactClass, FlatBranchReader read);
// The reader of a class, or null.
FlatBranchReader FindFlatBranch(const CRuntimeClass* exactClass);

// Whether the step reads the plain parts' results, checks their ratings
// and computes their branch currents from its own flat lists (the
// default), or asks every part through its own calls, which tests compare
// it with. Taken when the step is next compiled.
void SetFlatStepData(bool on);
bool FlatStepData();
