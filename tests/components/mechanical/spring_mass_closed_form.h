// The mass on its spring as the program integrates it: backward Euler
// until a spring pairs with it, the trapezoidal rule from then on. The
// tests compare the program's positions with this recurrence.
#pragma once

namespace mechanical_test {

struct Oscillator {
    double m, k, r;
    double x = 0.0, p = 0.0, F = 0.0;
    void Step(bool trapezoidal) {
        if (trapezoidal) {
            const double u = (4 * m * r * r * x + 4 * r * p + F) / (4 * m * r * r + k);
            const double force = 4 * m * r * r * (u - x) - 4 * r * p - F;
            p += (force + F) / (2 * r);
            F = force;
            x = u;
        } else {
            const double u = (m * r * r * x + r * p) / (m * r * r + k);
            F = m * r * r * (u - x) - r * p;
            p += F / r;
            x = u;
        }
    }
    // The place after n steps from rest with momentum p0.
    static double PlaceAfter(int n, double m, double k, double r, double p0, int eulerSteps) {
        Oscillator o{m, k, r};
        o.p = p0;
        for (int i = 1; i <= n; ++i) o.Step(i > eulerSteps);
        return o.x;
    }
};

// Pairing asks for ten completed steps; the mass takes the rule at the
// step after the one that found them: steps 1 to 11 by backward Euler.
constexpr int kEulerSteps = 11;

}  // namespace mechanical_test
