// The class records of the electronic parts, referred to so that a program
// that loads designs carries them (core/class_links.h).
#include "components/electronic/electronic_classes.h"

#include "components/electronic/handles.h"
#include "components/electronic/mechanical_handles.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/class_links.h"

const std::vector<const CRuntimeClass*>& ElectronicClassRecords() {
    static const std::vector<const CRuntimeClass*> records = {
        RUNTIME_CLASS(CToggle),      RUNTIME_CLASS(CKey),        RUNTIME_CLASS(CLatchKey),
        RUNTIME_CLASS(CSlider),      RUNTIME_CLASS(CLamp),       RUNTIME_CLASS(CMercury),
        RUNTIME_CLASS(CWaterLevel),  RUNTIME_CLASS(CResistor),   RUNTIME_CLASS(CVResistor),
        RUNTIME_CLASS(CPot),         RUNTIME_CLASS(CFuse),       RUNTIME_CLASS(CLDR),
        RUNTIME_CLASS(CLDR_Lamp),    RUNTIME_CLASS(CThermistor), RUNTIME_CLASS(CBattery),
        RUNTIME_CLASS(CBattery9V),   RUNTIME_CLASS(CVoltRail),   RUNTIME_CLASS(CVSlide),
        RUNTIME_CLASS(CVZero),       RUNTIME_CLASS(CEarth),      RUNTIME_CLASS(CRailThru),
        RUNTIME_CLASS(CCtrlBlockRail),
        // The handles of the mechanical parts.
        RUNTIME_CLASS(CDirectionKey), RUNTIME_CLASS(CResize), RUNTIME_CLASS(CKnob),
        RUNTIME_CLASS(CRotateKnob),   RUNTIME_CLASS(CHand),
    };
    return records;
}

void LinkElectronicClasses() { (void)ElectronicClassRecords(); }
