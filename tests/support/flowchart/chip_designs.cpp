#include "support/flowchart/chip_designs.h"

#include "components/electronic/diodes.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/terminal.h"
#include "programming/chip/chip.h"
#include "programming/chip/mcu_models.h"
#include "programming/flowchart/flow_start.h"
#include "support/electronic/electronic_designs.h"
#include "support/flowchart/flowchart_designs.h"
#include "text/numbers/number.h"

std::unique_ptr<CCircuit> BuildChipLedExample() {
    StartWaitStop f = BuildStartWaitStop(50.0, 1.0);
    f.design->SetTitle("A microcontroller lighting an LED");
    // The 74HC family: the chip's pins follow the 5 V supply.
    f.design->SetLogicFamily(kLogic74HC, 5.0, false);
    ElectronicLayout lay(*f.design);
    auto* chip = new KX_CHIP::CChip;
    chip->AttachToCircuit(f.design.get());
    chip->Offset(CSize(400, 96));
    f.design->AddChild(chip);
    chip->AssignNumber(f.design.get());
    for (CTerminal* t : chip->Terminals()) lay.Hold(t, t->GetFarEnd());
    chip->SetOutputByName("Output0", 1);
    // A wire from the end of Output0's lead to the right, clear of the
    // other leads; the resistor hangs from it, the LED below the resistor,
    // then earth.
    const CPoint pin = chip->OutputTerminals()[0]->GetFarEnd();
    const CPoint corner(pin.x + 64, pin.y);
    lay.Wire(pin, corner);
    auto* resistor = lay.Place(new CResistor, corner);
    SetLabelValue(*resistor, 330.0, kPrefixNone);
    auto* led = lay.Place(new CLED, ElectronicLayout::FarEnd(*resistor, 1));
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*led, 1));
    f.start->UpdateProgrammable();
    return std::move(f.design);
}

std::unique_ptr<CCircuit> BuildChipTypesSample() {
    auto design = NewElectronicDesign();
    design->SetTitle("Every microcontroller type");
    int x = 96;
    for (const std::string& type : KX_CHIP::ChipTypeNames()) {
        auto* chip = new KX_CHIP::CChip;
        chip->typeName = type;
        chip->AttachToCircuit(design.get());
        chip->Offset(CSize(x, 96));
        design->AddChild(chip);
        chip->AssignNumber(design.get());
        x += 256;
        KX_CHIP::CMCUBase* model = chip->GetModel();
        if (!model) continue;
        if (model->HasSerialPorts()) model->SetSerialMode(true, design->chipSetting);
        model->RenamePort(model->Ports().front().name, "Sensor");
        model->SetResetEnabled(1);
        chip->ResizeToModel(1);
    }
    return design;
}
