// Plain dense Gaussian elimination of the solver's system, the method the
// solver's own factorisation (envelope storage, reuse of the pattern,
// refactorisation from the first changed row) is compared against: the
// stamps summed in stamp order into the whole matrix over the unknowns,
// eliminated column by column in unknown order without pivoting (zero
// multipliers and zero factors skipped, an exactly zero pivot replaced by
// 1e-18), and substituted in the same order, from scratch at every pass.
#pragma once

#include "core/solver/matrix.h"

// Solves M x = -b for the system; the signature of CMatrix::SolveOverride.
void DenseSolve(void* context, const CMatrix::SystemView& system, double* x);

// While alive, the solver solves every pass by DenseSolve.
class DenseSolveScope {
public:
    explicit DenseSolveScope(CMatrix& m) : m_(m) { m_.SetSolveOverride(DenseSolve, nullptr); }
    ~DenseSolveScope() { m_.SetSolveOverride(nullptr, nullptr); }
    DenseSolveScope(const DenseSolveScope&) = delete;
    DenseSolveScope& operator=(const DenseSolveScope&) = delete;

private:
    CMatrix& m_;
};
