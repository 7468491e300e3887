// The class records of the electronic parts, referred to so that a program
// that loads designs carries them (core/class_links.h).
#include "components/electronic/electronic_classes.h"

#include "components/electronic/generators.h"
#include "components/electronic/diodes.h"
#include "components/electronic/ctrl_block.h"
#include "components/electronic/handles.h"
#include "components/electronic/logic_gates.h"
#include "components/electronic/logic_ics.h"
#include "components/electronic/meters.h"
#include "components/electronic/contacts.h"
#include "components/electronic/handles.h"
#include "components/electronic/reactive.h"
#include "components/electronic/mechanical_handles.h"
#include "components/electronic/loudspeaker.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "components/electronic/spaces.h"
#include "components/electronic/transistors.h"
#include "core/class_links.h"
// Lamps, display, timer, op-amp and drivers.
#include "components/electronic/drivers.h"
#include "components/electronic/lamps.h"
#include "components/electronic/timer_opamp.h"
// Sensor blocks with their environment handles; output blocks.
#include "components/electronic/environment_handles.h"
#include "components/electronic/output_blocks.h"
#include "components/electronic/sensor_blocks.h"

// The list is built on the first call and kept until the program ends, so callers may hold on to
// the reference, and later calls return the same vector without rebuilding it. The vector and the
// records it points to are const here, so a caller can walk them but cannot add a class at run
// time. To add a class, include the header that declares it and give it one entry below. Nothing
// here notices a class that was left out, and a class entered twice would simply turn up twice in
// a walk.
const std::vector<const CRuntimeClass*>& ElectronicClassRecords() {
    // The entries point to records that belong to the classes themselves, so the vector owns
    // nothing and its pointers must not be deleted. Referring to a record also makes the linker
    // bring in the object file that defines it; in a static library, an object file that nothing
    // refers to is dropped. C2803A and C293 from drivers.h, for example, are held by their two
    // entries even if no other code names them. As a function-local static the vector is
    // initialised once, even when several threads make the first call together.
    static const std::vector<const CRuntimeClass*> records = {
        RUNTIME_CLASS(CToggle),      RUNTIME_CLASS(CKey),        RUNTIME_CLASS(CLatchKey),
        RUNTIME_CLASS(CSlider),      RUNTIME_CLASS(CLamp),       RUNTIME_CLASS(CMercury),
        RUNTIME_CLASS(CWaterLevel),  RUNTIME_CLASS(CResistor),   RUNTIME_CLASS(CVResistor),
        RUNTIME_CLASS(CPot),         RUNTIME_CLASS(CFuse),       RUNTIME_CLASS(CLDR),
        RUNTIME_CLASS(CLDR_Lamp),    RUNTIME_CLASS(CThermistor), RUNTIME_CLASS(CBattery),
        RUNTIME_CLASS(CBattery9V),   RUNTIME_CLASS(CVoltRail),   RUNTIME_CLASS(CVSlide),
        RUNTIME_CLASS(CVZero),       RUNTIME_CLASS(CEarth),      RUNTIME_CLASS(CRailThru),
        RUNTIME_CLASS(CCtrlBlockRail),
        // Meters, buzzer and motor; generators; spaces and containers.
        RUNTIME_CLASS(CAmmeter), RUNTIME_CLASS(CVoltmeter), RUNTIME_CLASS(CBuzzer), RUNTIME_CLASS(CMotor),
        RUNTIME_CLASS(CVPulse), RUNTIME_CLASS(CCurrent), RUNTIME_CLASS(CResistors),
        RUNTIME_CLASS(CGenericResizableSpace), RUNTIME_CLASS(COptoContainerList), RUNTIME_CLASS(COptoContainer),
        // Junction devices and transistors.
        RUNTIME_CLASS(CDiode), RUNTIME_CLASS(CLED), RUNTIME_CLASS(CLED_G), RUNTIME_CLASS(CLED_Y),
        RUNTIME_CLASS(CZener), RUNTIME_CLASS(CThyristor), RUNTIME_CLASS(CNPN), RUNTIME_CLASS(CPNP),
        RUNTIME_CLASS(CMOSFETn), RUNTIME_CLASS(CMOSFETp), RUNTIME_CLASS(CPhotoQ), RUNTIME_CLASS(CIsolator),
        // Control blocks.
        RUNTIME_CLASS(CCtrlBlock),   RUNTIME_CLASS(CBlockContent), RUNTIME_CLASS(CBlockTitle),
        // Capacitors, inductor, transformer; switches and relays.
        RUNTIME_CLASS(CCapacitor), RUNTIME_CLASS(CECapacitor), RUNTIME_CLASS(CInductor), RUNTIME_CLASS(CTransformer),
        RUNTIME_CLASS(CSPST), RUNTIME_CLASS(CSPDT), RUNTIME_CLASS(CDPST), RUNTIME_CLASS(CDPDT), RUNTIME_CLASS(CPushMake),
        RUNTIME_CLASS(CPushBreak), RUNTIME_CLASS(CFloatSwitch), RUNTIME_CLASS(CRelaySPDT), RUNTIME_CLASS(CRelayDPDT),
        // The handles of the mechanical parts.
        RUNTIME_CLASS(CDirectionKey), RUNTIME_CLASS(CResize), RUNTIME_CLASS(CKnob),
        RUNTIME_CLASS(CRotateKnob),   RUNTIME_CLASS(CHand),
        // Logic gates, clock, logic inputs and outputs; counters, flip-flops and decoders.
        RUNTIME_CLASS(CNAND), RUNTIME_CLASS(CNAND3), RUNTIME_CLASS(CNAND4), RUNTIME_CLASS(CAND), RUNTIME_CLASS(COR),
        RUNTIME_CLASS(CNOR), RUNTIME_CLASS(CInverter), RUNTIME_CLASS(CXOR), RUNTIME_CLASS(CSchmitt),
        RUNTIME_CLASS(CClock), RUNTIME_CLASS(CLogicIn), RUNTIME_CLASS(CLogicOut), RUNTIME_CLASS(CCounter16),
        RUNTIME_CLASS(CCounter10), RUNTIME_CLASS(CCounter10B), RUNTIME_CLASS(C4017), RUNTIME_CLASS(C4026),
        RUNTIME_CLASS(CDecoder), RUNTIME_CLASS(CDtype), RUNTIME_CLASS(CJK), RUNTIME_CLASS(CRS), RUNTIME_CLASS(C4511),
        // Lamps and the seven-segment display; timer and op-amp; drivers.
        RUNTIME_CLASS(CBulb), RUNTIME_CLASS(CFilament), RUNTIME_CLASS(CSevenSegmentDisplay),
        RUNTIME_CLASS(C555), RUNTIME_CLASS(C741), RUNTIME_CLASS(C2803A), RUNTIME_CLASS(C293),
        // Sensor blocks and their environment handles; output blocks.
        RUNTIME_CLASS(CPressureSensor), RUNTIME_CLASS(CTempSensor), RUNTIME_CLASS(CLightSensor),
        RUNTIME_CLASS(CSoundSensor), RUNTIME_CLASS(CSwitchSensor), RUNTIME_CLASS(CPushSwitchSensor),
        RUNTIME_CLASS(CCoinSensor), RUNTIME_CLASS(CReedSensor), RUNTIME_CLASS(CTiltSensor),
        RUNTIME_CLASS(CMoistureSensor), RUNTIME_CLASS(CThermometer), RUNTIME_CLASS(CSun), RUNTIME_CLASS(CNoiseLevel),
        RUNTIME_CLASS(CFootHeight), RUNTIME_CLASS(CCoinHeight), RUNTIME_CLASS(CPushSwitch), RUNTIME_CLASS(CLatch),
        RUNTIME_CLASS(CWindow), RUNTIME_CLASS(CPinball), RUNTIME_CLASS(CRain), RUNTIME_CLASS(CSystemHeater),
        RUNTIME_CLASS(CSystemLamp), RUNTIME_CLASS(CSystemAlarm), RUNTIME_CLASS(CSystemCan),
        RUNTIME_CLASS(CSystemMessage), RUNTIME_CLASS(CSystemASend), RUNTIME_CLASS(CSystemAReceive),
        RUNTIME_CLASS(CSystemMotor), RUNTIME_CLASS(CSystem7SLED),
        // The loudspeaker.
        RUNTIME_CLASS(CLoudSpeaker),
    };
    // A caller that stores the result with plain auto copies the whole vector; the copied pointers
    // still name the same records, so comparing classes by address works either way.
    return records;
}

// The call matters here, not its result, which the cast to void drops on purpose. A program that
// calls this function refers to this object file, which refers in turn to the listed records, so
// one call carries them all. With an empty body, a linker that discards unreferenced functions
// could drop the list and the references it holds. Repeated calls do no further work, since the
// vector already exists.
void LinkElectronicClasses() { (void)ElectronicClassRecords(); }
