/*
 * Builds designs around microcontroller chips and flowchart blocks: two working circuits in which
 * a chip drives an LED, and two sheets of parts in varied states. The working circuits lay out the
 * flowchart first, then add the chip and its load through a shared helper, and only then refresh
 * the start block, so that it meets a complete design. The sheets set fields on the blocks and
 * chips directly and rebuild captions or sizes afterwards.
 */
#include "support/flowchart/chip_designs.h"

#include "components/electronic/diodes.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/terminal.h"
#include "programming/chip/chip.h"
#include "programming/chip/mcu_models.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_decision.h"
#include "programming/flowchart/flow_motor.h"
#include "programming/flowchart/flow_output.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_variable_tests.h"
#include "programming/flowchart/flow_variables.h"
#include "support/electronic/electronic_designs.h"
#include "support/flowchart/flowchart_designs.h"
#include "platform/numbers/number.h"

namespace {

// A PICAXE18 chip right of the flowcharts whose Output0 drives a red LED
// through 330 ohms to earth.
KX_CHIP::CChip* AddChipWithLed(CCircuit& design) {
    // The 74HC family: the chip's pins follow the 5 V supply.
    design.SetLogicFamily(kLogic74HC, 5.0, false);
    ElectronicLayout lay(design);
    auto* chip = new KX_CHIP::CChip;
    chip->AttachToCircuit(&design);
    chip->Offset(CSize(400, 96));
    design.AddChild(chip);
    chip->AssignNumber(&design);
    // The chip is put into the design by hand rather than by Place, so its lead ends are passed to
    // the layout here. This must follow the Offset call, as the ends are wanted where the chip
    // finally stands.
    for (CTerminal* t : chip->Terminals()) lay.Hold(t, t->GetFarEnd());
    // A wire from the end of Output0's lead to the right, clear of the
    // other leads; the resistor hangs from it, the LED below the resistor,
    // then earth.
    const CPoint pin = chip->OutputTerminals()[0]->GetFarEnd();
    const CPoint corner(pin.x + 64, pin.y);
    lay.Wire(pin, corner);
    // From here each part starts at the far end of the one before, so resistor, LED and earth need
    // no further wires.
    auto* resistor = lay.Place(new CResistor, corner);
    SetLabelValue(*resistor, 330.0, kPrefixNone);
    auto* led = lay.Place(new CLED, ElectronicLayout::FarEnd(*resistor, 1));
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*led, 1));
    return chip;
}

}  // namespace

std::unique_ptr<CCircuit> BuildChipLedExample() {
    StartWaitStop f = BuildStartWaitStop(50.0, 1.0);
    f.design->SetTitle("A microcontroller lighting an LED");
    KX_CHIP::CChip* chip = AddChipWithLed(*f.design);
    // No block is added here to switch the pin, so it is set directly.
    chip->SetOutputByName("Output0", 1);
    f.start->UpdateProgrammable();
    // A member of a local struct is not moved implicitly on return, and a unique_ptr cannot be
    // copied.
    return std::move(f.design);
}

BlinkFlowchart BuildBlinkFlowchart(double rate, double halfPeriod) {
    BlinkFlowchart b;
    b.design = NewElectronicDesign();
    b.design->SetTitle("A flowchart blinking an LED");
    b.design->sampleRate = rate;
    FlowchartLayout layout(*b.design);
    b.start = layout.Head(new CFlowStart, CPoint(200, 120));
    // Taken before the first block goes in, because the cursor moves on with each block and the
    // loop has to come back to this point.
    const CPoint entry(layout.Cursor().x, layout.Cursor().y + 16);
    // Sets the action before the caption is rebuilt, so that the caption shows it. The wait helper
    // below keeps the same order.
    auto output = [&layout](int action) {
        auto* o = layout.Next(new CFlowOutput);
        o->action = action;
        o->UpdateCaption();
        return o;
    };
    auto wait = [&layout, halfPeriod] {
        auto* w = layout.Next(new CFlowWait);
        w->value.SetMantissa(halfPeriod, 4);
        w->UpdateCaption();
        return w;
    };
    b.on = output(kOutputOn);
    b.firstWait = wait();
    b.off = output(kOutputOff);
    b.secondWait = wait();
    // Back to the first output block's entry, round the left of the blocks.
    const CPoint exit = layout.Cursor();
    // The return wire drops 16 units, runs 72 to the left, climbs to the entry's height and comes
    // back in. An exit at x = 200 puts the climb at x = 128.
    const int left = exit.x - 72;
    layout.Layout().Path({exit, CPoint(exit.x, exit.y + 16), CPoint(left, exit.y + 16), CPoint(left, entry.y), entry});
    b.chip = AddChipWithLed(*b.design);
    // Both calls come last, when the blocks, the loop wire and the chip are all in the design.
    b.start->UpdateProgrammable();
    b.start->CheckFlowchart();
    return b;
}

std::unique_ptr<CCircuit> BuildPortBlocksSample() {
    auto design = NewElectronicDesign();
    design->SetTitle("Blocks on the ports and variables");
    ElectronicLayout lay(*design);
    int x = 96;
    // Shares x with the function, so every call moves the next block 96 units on and the chip at
    // the end clears them all.
    auto place = [&](CComponent* block) {
        lay.PlaceComponent(block, CPoint(x, 96), 0, 0);
        x += 96;
    };
    // The loop counter is also the rotation: one decision in each of four orientations. Only the
    // unrotated one is switched from its default test to a comparison of an input with 100.
    for (int o = 0; o < 4; ++o) {
        auto* d = new CFlowDecision;
        place(d);
        if (o) d->ApplyRotation(o, 0, 0, 0, {}, 0, 0);
        if (o == 0) {
            d->digitalTest = 0;
            d->name = " >= ";
            d->operatorIndex = 2;
            d->inputLabel = "a_Input1";
            d->value.SetMantissa(100.0, 4);
        }
        d->UpdateCaption();
    }
    auto* v = new CFlowVariable;
    place(v);
    v->operatorText = " * ";
    v->ParseOldCaption(3);
    // Set after ParseOldCaption, so that these values stand whatever the parse leaves in them.
    v->secondValue.SetMantissa(3.0, 4);
    v->secondIsVariable = 0;
    v->UpdateCaption();
    place(new CFlowIncrement);
    place(new CFlowXanal);
    auto* out = new CFlowOutput;
    place(out);
    auto* legacy = new CFlowOutput;
    place(legacy);
    legacy->UseLegacyForm();
    legacy->action = kOutputThird;
    legacy->valueText = "pattern";
    // Rebuilt last, once the form, action and text are all in place.
    legacy->UpdateCaption();
    auto* check = new CFlowCheckVar;
    place(check);
    check->ApplyRotation(1, 0, 0, 0, {}, 0, 0);
    auto* test = new CFlowTestBit;
    place(test);
    test->bitNumber.SetMantissa(3.0, 4);
    test->UpdateCaption();
    auto* motor = new CFlowMotor;
    place(motor);
    motor->direction = kMotorBackwards;
    motor->directionText = "Backwards";
    motor->GetOutputNames();
    motor->UpdateCaption();
    auto* chip = new KX_CHIP::CChip;
    chip->typeName = "PICAXE28";
    chip->AttachToCircuit(design.get());
    // Twelve blocks have moved x from 96 to 1248, so the chip is offset by 1312.
    chip->Offset(CSize(x + 64, 96));
    design->AddChild(chip);
    chip->AssignNumber(design.get());
    return design;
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
        // Moves on before the model is looked at, so a type without a model still keeps its place
        // on the sheet.
        x += 256;
        KX_CHIP::CMCUBase* model = chip->GetModel();
        // The chip is already in the design at this point; it just stays with its default
        // settings.
        if (!model) continue;
        if (model->HasSerialPorts()) model->SetSerialMode(true, design->chipSetting);
        // Needs a model with at least one port, since front() of an empty list is undefined.
        model->RenamePort(model->Ports().front().name, "Sensor");
        model->SetResetEnabled(1);
        // Comes after the serial, port name and reset changes, so that the chip is sized to the
        // model as it ends up.
        chip->ResizeToModel(1);
    }
    return design;
}
