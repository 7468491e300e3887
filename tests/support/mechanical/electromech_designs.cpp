/*
 * Builds electromechanical circuits by chaining parts end to end: each part is placed with a
 * chosen terminal on the far end of the previous part's terminal, so most joints need no wire
 * drawn. The supply comes first and an earth closes the electrical path. Callers that pass a parts
 * struct get pointers into the returned design; null skips this.
 */
#include "support/mechanical/electromech_designs.h"

#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "components/mechanical/electromech.h"
#include "components/mechanical/gears.h"
#include "components/mechanical/rotating.h"
#include "support/electronic/electronic_designs.h"
#include "support/mechanical/mechanical_designs.h"
#include "text/value_label.h"

std::unique_ptr<CCircuit> BuildMotorCogTrain(MotorCogTrainParts* out) {
    auto design = NewElectronicDesign();
    design->SetTitle("A motor on a 12 V rail turning a cog pair and a chain into a flywheel");
    design->SetSampleRate(kMotorExampleRate);
    ElectronicLayout lay(*design);
    auto* rail = lay.Place(new CVoltRail, CPoint(96, 96));
    SetLabelValue(*rail, kMotorExampleVolts, 4);
    auto* motor = lay.Place(new CMotorEM, ElectronicLayout::FarEnd(*rail, 0), 0, kWindingFirst);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*motor, kWindingSecond));
    // The pair gets its circuit and its 8 and 40 teeth before it is placed, since the placing and
    // the chain after it rely on its shaft ends.
    auto* pair = new CTwoCogs;
    pair->SetCircuit(design.get());
    pair->Build(8, 40);
    auto* gears = lay.Place(pair, ElectronicLayout::FarEnd(*motor, kMotorShaft), 0, kDriveFirstLower);
    // The small sprocket drives the large one, a further 3 to 1 after the cogs' 5 to 1: a motor at
    // 600 rpm turns the flywheel at 40 rpm.
    auto* chain = lay.Place(new CChain, ElectronicLayout::FarEnd(*gears, kDriveSecondUpper), 0, kDriveFirstLower);
    auto* flywheel =
        lay.Place(new CFlywheel, ElectronicLayout::FarEnd(*chain, kDriveSecondUpper), 0, kFlywheelLowerShaft);
    // Filled by position, so the order must match the struct's fields.
    if (out) *out = {rail, motor, gears, chain, flywheel};
    return design;
}

std::unique_ptr<CCircuit> BuildSolenoidOnRail(SolenoidParts* out) {
    auto design = NewElectronicDesign();
    design->SetTitle("A solenoid pulled in by a 12 V rail");
    design->SetSampleRate(kSolenoidExampleRate);
    ElectronicLayout lay(*design);
    auto* rail = lay.Place(new CVoltRail, CPoint(96, 96));
    SetLabelValue(*rail, 12.0, 4);
    // Only the coil is connected; the plunger terminal is left free.
    auto* solenoid = lay.Place(new CSolenoid, ElectronicLayout::FarEnd(*rail, 0), 0, kWindingFirst);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*solenoid, kWindingSecond));
    if (out) *out = {rail, solenoid};
    return design;
}

std::unique_ptr<CCircuit> BuildMicroSwitchCircuit(double volts, double ohms, MicroSwitchParts* out) {
    auto design = NewElectronicDesign();
    design->SetTitle("A rail through a micro switch and a resistor");
    ElectronicLayout lay(*design);
    auto* rail = lay.Place(new CVoltRail, CPoint(400, 96));
    SetLabelValue(*rail, volts, 4);
    // The contacts are terminals 0 and 2; terminal 1 is the actuator, which stays unconnected.
    auto* sw = lay.Place(new CMicroSwitch, ElectronicLayout::FarEnd(*rail, 0), 0, kSwitchContactFirst);
    auto* load = lay.Place(new CResistor, ElectronicLayout::FarEnd(*sw, kSwitchContactSecond), 0, 0);
    SetLabelValue(*load, ohms, 4);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*load, 1));
    if (out) *out = {rail, sw};
    return design;
}
