/*
 * Converts mechanical quantities for the network, the drawing and the hover texts. The stamps and
 * the conversions to units and angles first deal with values that are not finite, so a bad
 * position does not reach the matrix or a drawing coordinate. Angles count anticlockwise as
 * positive in the network but are shown clockwise, hence the change of sign before display.
 */
#include "components/mechanical/mechanical_conventions.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "core/circuit.h"
#include "core/terminal.h"
#include "graphics/visual/picture_library.h"
#include "platform/engineering_format.h"
#include "platform/string_table.h"

namespace {
constexpr int kIdsMetresPerSecond = 36530;
constexpr int kIdsMetres = 36531;
constexpr int kIdsDegrees = 36532;
constexpr int kIdsRadiansPerSecond = 36535;
constexpr int kIdsRadians = 36536;
constexpr int kIdsRpm = 36573;
constexpr double kAtRest = 5e-9;

double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

std::string Plain(double v, int unitId, bool spaced) {
    return fmt::format("{:.4g}{}{}", v, spaced ? " " : "", LoadStringResource(unitId));
}
}  // namespace

CVisual* MechanicalPictures(int setId) { return CPictureLibrary::Instance().FindSet(setId); }

void StampToReference(CMatrix& m, double G, double I, TerminalRef t) {
    TerminalRef ground = GroundTerminal();
    m.AddBranch(Finite(G), Finite(I), t, ground, t, ground);
}

void StampDragSpring(CMatrix& m, TerminalRef t, double target) {
    // Written as k (x - target), the flow vanishes at the target: target 0.5 and x 0.4 give about
    // -5.73, which pulls the node up.
    StampToReference(m, kDragStiffness, -kDragStiffness * Finite(target), t);
}

int MetresToUnits(double metres) {
    // 0.000125 m is 0.5 units and gives 1, while -0.000125 m gives 0.
    const double units = std::floor(metres * kUnitsPerMetre + 0.5);
    if (!(units == units)) return 0;
    // Far beyond any sheet, but room to add offsets without overflow.
    constexpr double kLimit = 1 << 28;
    // Clamping comes before the cast, since converting a double outside the range of int is
    // undefined.
    if (units > kLimit) return static_cast<int>(kLimit);
    if (units < -kLimit) return -static_cast<int>(kLimit);
    return static_cast<int>(units);
}

double ReduceAngle(double angle, double period) {
    if (!std::isfinite(angle) || !(period > 0.0) || !std::isfinite(period)) return 0.0;
    double r = std::fmod(angle, period);
    if (r < 0.0) r += period;
    if (r >= period) r = 0.0;  // a tiny negative remainder rounds up to the period
    return r;
}

int GetMotionCode(double value, int kind) {
    if (std::fabs(value) < kAtRest || !(value == value)) return 13;
    if (kind == kWireLinear) return value > 0.0 ? 17 : 16;
    return value < 0.0 ? 14 : 15;
}

std::string FormatMechSpeed(double value, int kind, const CCircuit* design) {
    if (kind == kWireLinear) return FormatEngineeringValue(value) + LoadStringResource(kIdsMetresPerSecond);
    // Without a design the unit is rpm: 10.472 rad/s shows as 100.
    if (!design || design->angularSpeedUnit == 0) return Plain(value * 60.0 / kTwoPi, kIdsRpm, true);
    return Plain(value, kIdsRadiansPerSecond, true);
}

std::string FormatMechPosition(double value, int kind, const CCircuit* design) {
    if (kind == kWireLinear) return FormatEngineeringValue(value) + LoadStringResource(kIdsMetres);
    // A value of -pi/2, a quarter turn clockwise, shows as 90 degrees.
    const double shown = ReduceAngle(-value, kTwoPi);
    if (!design || design->angleUnit == 0) return Plain(shown * 360.0 / kTwoPi, kIdsDegrees, false);
    return Plain(shown, kIdsRadians, true);
}
