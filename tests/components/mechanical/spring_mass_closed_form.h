// The mass on its spring as the program integrates it: backward Euler
// until a spring pairs with it, the trapezoidal rule from then on. The
// tests compare the program's positions with this recurrence and with its
// closed form.
#pragma once

#include <cmath>
#include <complex>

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

// The same motion in closed form. With w = sqrt(k / m), h = 1 / r and
// z = x - i v / w, a backward Euler step multiplies z by 1 / (1 - i w h)
// and a trapezoidal step turns it by (1 + i w h / 2) / (1 - i w h / 2): the
// state after n steps, the first `eulerSteps` of them by backward Euler.
inline std::complex<double> StateAfter(int n, double m, double k, double r, double x0, double v0, int eulerSteps) {
    using C = std::complex<double>;
    const double wh = std::sqrt(k / m) / r;
    const int euler = n < eulerSteps ? n : eulerSteps;
    const C z0(x0, -v0 / std::sqrt(k / m));
    return z0 * std::pow(C(1.0, -wh), -euler) * std::pow(C(1.0, wh / 2) / C(1.0, -wh / 2), n - euler);
}

// Pairing asks for the ten steps up to the one that found them; the mass
// takes the rule from the next step on: steps 1 to 10 by backward Euler.
constexpr int kEulerSteps = 10;

}  // namespace mechanical_test
