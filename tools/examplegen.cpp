// Writes the example designs that ship in examples/, through the program's
// own save path, so that they always are files this build reads.
//
//   examplegen DIRECTORY
//
// Each example is one row of kExamples: a file name and a function that
// builds the design. Add a row to ship another example.
#include <cstdio>
#include <memory>
#include <string>

#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/circuit.h"
#include "core/design_file.h"
#include "support/electronic/electronic_designs.h"
#include "support/mechanical/mechanical_designs.h"
#include "text/numbers/number.h"
#include "text/text_part.h"
#include "text/value_label.h"

namespace {

// A titled sheet with a caption and two value labels: what a design looks
// like before any component is placed on it.
std::unique_ptr<CCircuit> BuildTextAndValues() {
    auto design = std::make_unique<CCircuit>();
    design->InitDefaults();
    design->SetTitle("Text and values");
    design->AddChild(new CText("A sheet with a caption and two value labels.", kPlaceInsideTopLeft,
                               CRect(96, 96, 464, 160)));
    design->AddChild(new CValue(9.0, 1.0, ' ', "V", kPlaceRight, CRect(96, 192, 144, 224), 0));
    design->AddChild(new CValue(4700.0, 1.0, 'k', "Hz", kPlaceRight, CRect(96, 240, 144, 272), 0));
    return design;
}

// A 9 V battery across two resistors in series (10k over 4.7k), its
// negative end earthed: the middle sits at 9 x 4.7 / 14.7 = 2.88 V.
std::unique_ptr<CCircuit> BuildVoltageDivider() {
    auto design = NewElectronicDesign();
    design->SetTitle("Voltage divider");
    ElectronicLayout lay(*design);
    // The battery stands at x = 96 with its positive end up; the resistors
    // stand one above the other at x = 192.
    auto* battery = lay.Place(new CBattery, CPoint(96, 96));
    const CPoint minus = ElectronicLayout::FarEnd(*battery, 1);
    auto* upper = lay.Place(new CResistor, CPoint(192, 96));
    SetLabelValue(*upper, 10.0, kPrefixKilo);
    auto* lower = lay.Place(new CResistor, ElectronicLayout::FarEnd(*upper, 1));
    SetLabelValue(*lower, 4.7, kPrefixKilo);
    const CPoint bottom = ElectronicLayout::FarEnd(*lower, 1);
    lay.Wire(CPoint(96, 96), CPoint(192, 96));
    lay.Path({minus, CPoint(minus.x, bottom.y), bottom});
    lay.Place(new CEarth, CPoint(minus.x, bottom.y));
    return design;
}

// A 9 V rail across a 10k potentiometer to earth; the wiper drives a 1k
// load to earth. Moving the slider sets the load's voltage.
std::unique_ptr<CCircuit> BuildPotentiometerRail() {
    auto design = NewElectronicDesign();
    design->SetTitle("Potentiometer driving a rail");
    ElectronicLayout lay(*design);
    auto* rail = lay.Place(new CVoltRail, CPoint(160, 96));
    auto* pot = lay.Place(new CPot, ElectronicLayout::FarEnd(*rail, 0));
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*pot, 1));
    // The load lies on its side, its left end (t2 once turned) at the wiper.
    auto* load = lay.Place(new CResistor, ElectronicLayout::FarEnd(*pot, 2), 1, 1);
    SetLabelValue(*load, 1.0, kPrefixKilo);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*load, 0));
    return design;
}

// A 9 V rail through a 1 A fuse and 4.7 ohms to earth: 1.9 A flows, and the
// fuse blows on the first step of the run.
std::unique_ptr<CCircuit> BuildBlowingFuse() {
    auto design = NewElectronicDesign();
    design->SetTitle("A fuse that blows");
    ElectronicLayout lay(*design);
    auto* rail = lay.Place(new CVoltRail, CPoint(160, 96));
    // Turned upright, the fuse's first terminal points up.
    auto* fuse = lay.Place(new CFuse, ElectronicLayout::FarEnd(*rail, 0), 1);
    SetLabelValue(*fuse, 1.0, kPrefixNone);
    auto* resistor = lay.Place(new CResistor, ElectronicLayout::FarEnd(*fuse, 1));
    SetLabelValue(*resistor, 4.7, kPrefixNone);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*resistor, 1));
    return design;
}

// A constant speed motor turning two flywheels joined by a coupling.
std::unique_ptr<CCircuit> BuildFlywheelExample() { return BuildFlywheelCoupling(); }

struct Example {
    const char* fileName;
    std::unique_ptr<CCircuit> (*build)();
};

constexpr Example kExamples[] = {
    {"text-and-values.wzn", &BuildTextAndValues},
    {"voltage-divider.wzn", &BuildVoltageDivider},
    {"potentiometer-rail.wzn", &BuildPotentiometerRail},
    {"fuse-blows.wzn", &BuildBlowingFuse},
    {"flywheel-coupling.wzn", &BuildFlywheelExample},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: examplegen DIRECTORY\n");
        return 2;
    }
    for (const Example& example : kExamples) {
        const std::string path = std::string(argv[1]) + "/" + example.fileName;
        std::unique_ptr<CCircuit> design = example.build();
        std::string error;
        if (!SaveDesignFile(*design, path, &error)) {
            std::fprintf(stderr, "examplegen: %s\n", error.c_str());
            return 1;
        }
        std::printf("examplegen: wrote %s\n", path.c_str());
    }
    return 0;
}
