/*
 * Makes small mechanical circuits in code: a mass on a fixed spring, a pair of carts, and two
 * masses joined by a spring. Each builder gets a new design, sets its title, places parts and
 * wires through an ElectronicLayout bound to that design, and returns the design to the caller as
 * a unique_ptr. The optional out argument receives raw pointers to the placed parts and may be
 * null.
 */
#include "support/mechanical/sliding_designs.h"

#include "components/mechanical/sliding.h"
#include "components/mechanical/springs.h"
#include "support/electronic/electronic_designs.h"

namespace {
// Terminal indices: a mass's and a spring's left end first.
constexpr int kLeftEnd = 0;
constexpr int kRightEnd = 1;
}  // namespace

std::unique_ptr<CCircuit> BuildMassOnSpring(MassOnSpringParts* out, bool springFirst) {
    auto design = NewElectronicDesign();
    design->SetTitle("A mass swinging on a spring");
    design->SetSampleRate(kExampleMassRate);
    ElectronicLayout lay(*design);
    // The mass's right rod runs along a short linear wire to the spring's
    // free end.
    const CPoint massEnd(304, 160), springEnd(320, 160);
    // Null here means the spring is still to be placed: the check after the wire adds it then, so
    // exactly one spring goes in, at the same point in either order.
    CSpringFixed* spring = springFirst ? lay.Place(new CSpringFixed, springEnd, 0, 0) : nullptr;
    auto* mass = lay.Place(new CMassComp, massEnd, 0, kRightEnd);
    lay.Wire(massEnd, springEnd, kWireLinear);
    if (!spring) spring = lay.Place(new CSpringFixed, springEnd, 0, 0);
    SetLabelValue(*mass, kExampleMassKg, 5);
    SetLabelValue(*spring, kExampleStiffness, 4);
    mass->mass.p = kExampleMomentum;
    if (out) *out = {mass, spring};
    return design;
}

std::unique_ptr<CCircuit> BuildCarts(CTrolleys** out) {
    auto design = NewElectronicDesign();
    design->SetTitle("A cart running into a resting one");
    design->SetSampleRate(kExampleCartsRate);
    ElectronicLayout lay(*design);
    auto* carts = lay.Place(new CTrolleys, CPoint(48, 160));
    carts->V1 = kExampleCartSpeed;
    if (out) *out = carts;
    return design;
}

std::unique_ptr<CCircuit> BuildTwoMassesOnSpring(TwoMassesParts* out) {
    auto design = NewElectronicDesign();
    design->SetTitle("Two masses joined by a spring");
    // No sample rate is set for this design, unlike the other two; it keeps the one
    // NewElectronicDesign gave it.
    ElectronicLayout lay(*design);
    const CPoint a(304, 160), b(320, 160), d(480, 160);
    auto* left = lay.Place(new CMassComp, a, 0, kRightEnd);
    lay.Wire(a, b, kWireLinear);
    auto* spring = lay.Place(new CSpring, b, 0, kLeftEnd);
    // This wire starts where the placed spring's right end really lies, so it follows the spring's
    // size, while its other end stays at x = 480.
    lay.Wire(ElectronicLayout::FarEnd(*spring, kRightEnd), d, kWireLinear);
    auto* right = lay.Place(new CMassComp, d, 0, kLeftEnd);
    if (out) *out = {left, spring, right};
    return design;
}
