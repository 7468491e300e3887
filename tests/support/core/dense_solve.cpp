/*
 * Solves A·x + b = 0 by dense elimination without row exchanges, then a forward and a backward
 * pass over the factors kept in one row-major array.
 */
#include "support/core/dense_solve.h"

#include <vector>

void DenseSolve(void*, const CMatrix::SystemView& system, double* x) {
    const size_t u = system.size;
    std::vector<double> F(u * u, 0.0);
    // Entries that share a position add up.
    for (size_t s = 0; s < system.count; ++s) F[system.positions[s]] += system.values[s];
    std::vector<double> f(u, 0.0);
    for (size_t i = 0; i < u; ++i) {
        double* Fi = &F[i * u];
        double pivot = Fi[i];
        // An exactly zero pivot becomes tiny, so the divisions by it stay finite.
        if (pivot == 0.0) pivot = Fi[i] = 1e-18;
        for (size_t j = i + 1; j < u; ++j) f[j] = Fi[j] / pivot;
        for (size_t k = i + 1; k < u; ++k) {
            double* Fk = &F[k * u];
            const double m = Fk[i];
            if (m == 0.0) continue;
            for (size_t j = i + 1; j < u; ++j)
                if (f[j] != 0.0) Fk[j] -= f[j] * m;
        }
    }
    // Forward: row k takes the earlier rows in increasing order; backward
    // adds the later unknowns in decreasing order.
    std::vector<double> b(system.b, system.b + u), w(u, 0.0);
    for (size_t k = 0; k < u; ++k) {
        const double* Fk = &F[k * u];
        double s = b[k];
        for (size_t i = 0; i < k; ++i)
            if (Fk[i] != 0.0) s -= w[i] * Fk[i];
        // The upper factor keeps its rows undivided, so the backward pass needs this value from
        // before the division.
        b[k] = s;
        w[k] = s / Fk[k];
    }
    for (size_t a = u; a-- > 0;) {
        const double* Fa = &F[a * u];
        double s = b[a];
        for (size_t j = u - 1; j > a; --j)
            if (Fa[j] != 0.0) s += w[j] * Fa[j];
        // The minus gives the negated solution: a single equation with A = 2 and b = 6 yields -3.
        w[a] = -s / Fa[a];
        x[a] = w[a];
    }
}
