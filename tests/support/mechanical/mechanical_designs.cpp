#include "support/mechanical/mechanical_designs.h"

#include "components/mechanical/rotating.h"
#include "support/electronic/electronic_designs.h"
#include "text/value_label.h"

int ShaftIndex(CComponent& part, bool up) {
    for (int i = 0; i < part.GetTerminalCount(); ++i) {
        auto* t = dynamic_cast<CMechTerm*>(part.GetTerminal(i));
        if (t && t->IsRotation() && (t->orientation == kWireRising) == up) return i;
    }
    return -1;
}

std::unique_ptr<CCircuit> BuildFlywheelCoupling(FlywheelCouplingParts* out) {
    auto design = NewElectronicDesign();
    design->SetTitle("A constant speed motor turning two coupled flywheels");
    design->SetSampleRate(kExampleRate);
    ElectronicLayout lay(*design);
    // The motor's shaft runs up a diagonal shaft to the first flywheel; the
    // coupling joins its upper shaft to the lower shaft of the second.
    const CPoint motorEnd(64, 256), wheelEnd(96, 224);
    auto* motor = lay.Place(new CVelSource, motorEnd);
    motor->direction = 1;
    SetLabelValue(*motor, kExampleMotorRpm, 4);
    lay.Wire(motorEnd, wheelEnd, kWireRotation);
    auto* first = lay.Place(new CFlywheel, wheelEnd, 0, kFlywheelLowerShaft);
    auto* coupling =
        lay.Place(new CMechRotCouple, ElectronicLayout::FarEnd(*first, kFlywheelUpperShaft), 0, kCouplingLowerShaft);
    auto* second =
        lay.Place(new CFlywheel, ElectronicLayout::FarEnd(*coupling, kCouplingUpperShaft), 0, kFlywheelLowerShaft);
    for (CFlywheel* f : {first, second}) SetLabelValue(*f, kExampleFlywheelGramMetres / 1000.0, 5);
    if (out) *out = {motor, first, coupling, second};
    return design;
}
