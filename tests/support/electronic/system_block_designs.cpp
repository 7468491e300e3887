/*
 * Builds two designs from sensor and output blocks: a wired alarm circuit saved in its working
 * state, and an unwired sheet of parts. The alarm's wires are worked out from the far ends of the
 * gate's terminals, so the gate must be placed before them. Its states are set next, and a single
 * simulation step then carries them through to the outputs.
 */
#include "support/electronic/system_block_designs.h"

#include "components/electronic/environment_handles.h"
#include "components/electronic/logic_gates.h"
#include "components/electronic/output_blocks.h"
#include "components/electronic/sensor_blocks.h"
#include "core/headless_run.h"
#include "support/electronic/electronic_designs.h"

std::unique_ptr<CCircuit> BuildAlarmExample(AlarmExampleParts* parts) {
    auto design = NewElectronicDesign();
    design->SetTitle("A pressure pad and a latch sound an alarm");
    design->SetLogicFamily(kLogic74HC, 5.0, true);
    ElectronicLayout lay(*design);
    auto* pad = lay.Place(new CPressureSensor, CPoint(232, 112));
    auto* latch = lay.Place(new CSwitchSensor, CPoint(232, 240));
    auto* gate = lay.Place(new CAND, CPoint(320, 168));
    const CPoint in0 = ElectronicLayout::FarEnd(*gate, 0);
    const CPoint in1 = ElectronicLayout::FarEnd(*gate, 1);
    const CPoint out = ElectronicLayout::FarEnd(*gate, 2);
    lay.Path({CPoint(232, 112), CPoint(288, 112), CPoint(288, in0.y), in0});
    // The two inputs climb or drop in lanes of their own, x = 288 and x = 296, so their vertical
    // runs cannot overlap.
    lay.Path({CPoint(232, 240), CPoint(296, 240), CPoint(296, in1.y), in1});
    const CPoint fork(out.x + 24, out.y);
    const CPoint alarmIn(out.x + 64, out.y - 40);
    const CPoint lampIn(out.x + 64, out.y + 40);
    lay.Wire(out, fork);
    lay.Path({fork, CPoint(fork.x, alarmIn.y), alarmIn});
    lay.Path({fork, CPoint(fork.x, lampIn.y), lampIn});
    auto* alarm = lay.Place(new CSystemAlarm, alarmIn);
    auto* lamp = lay.Place(new CSystemLamp, lampIn);
    // Saved with the latch armed and a foot on the pad.
    latch->state = 1;
    // The block and its handle each keep a state, so both are set; a block without a handle is
    // allowed for.
    if (CToggle* h = latch->FindHandle()) h->state = 1;
    pad->state = 1;
    if (CToggle* h = pad->FindHandle()) h->state = 1;
    // One step taken, so that the blocks store the state they show.
    {
        // The inner scope ends the run before the design is handed to the caller.
        HeadlessRun run(*design);
        run.Run(1);
    }
    if (parts) *parts = {pad, latch, gate, alarm, lamp};
    return design;
}

std::unique_ptr<CCircuit> BuildSystemBlocksSample() {
    auto design = NewElectronicDesign();
    design->SetTitle("Sensor and output blocks");
    ElectronicLayout lay(*design);
    CComponent* sensors[] = {new CPressureSensor, new CTempSensor,   new CLightSensor, new CSoundSensor,
                             new CSwitchSensor,   new CPushSwitchSensor, new CCoinSensor, new CReedSensor,
                             new CTiltSensor,     new CMoistureSensor};
    int x = 200, y = 96;
    for (CComponent* part : sensors) {
        lay.Place(part, CPoint(x, y));
        if (auto* digital = dynamic_cast<CDigitalSensor*>(part)) digital->state = 1;
        if (auto* temp = dynamic_cast<CTempSensor*>(part)) temp->SetMode(false);
        x += 200;
        // Five to a row, at x = 200 to 1000. The ten sensors fill the rows at y = 96 and 224 and
        // leave y at 352, so the outputs start at 480.
        if (x > 1000) {
            x = 200;
            y += 128;
        }
    }
    CComponent* outputs[] = {new CSystemHeater, new CSystemLamp,  new CSystemAlarm,   new CSystemCan,
                             new CSystemMessage, new CSystemASend, new CSystemAReceive, new CSystemMotor,
                             new CSystem7SLED};
    x = 96;
    y += 128;
    for (CComponent* part : outputs) {
        lay.Place(part, CPoint(x, y));
        if (auto* sign = dynamic_cast<CSystemMessage*>(part)) {
            // The text holds characters that XML must escape.
            sign->message = "Fire & <smoke>";
            sign->UpdateMessage();
        }
        x += 192;
        // Again five to a row, at x = 96 to 864; the nine outputs take the rows at y = 480 and
        // 576.
        if (x > 1000) {
            x = 96;
            y += 96;
        }
    }
    return design;
}
