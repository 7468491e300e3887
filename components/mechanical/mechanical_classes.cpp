// The class records of the mechanical parts, referred to so that a program
// that loads designs carries them (core/class_links.h).
#include "components/mechanical/mechanical_classes.h"

#include "components/mechanical/cog.h"
#include "components/mechanical/electromech.h"
#include "components/mechanical/gears.h"
#include "components/mechanical/loads.h"
#include "components/mechanical/mech_comp.h"
#include "components/mechanical/mech_models.h"
#include "components/mechanical/rack.h"
#include "components/mechanical/rotating.h"
#include "components/mechanical/sliding.h"
#include "components/mechanical/springs.h"
#include "core/class_links.h"

// A class with a record of its own has to be listed here to be carried along by this reference.
// CStop2 and CMomentOfInertia declare none and count as their base classes, so they are absent.
const std::vector<const CRuntimeClass*>& MechanicalClassRecords() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid and later calls rebuild nothing. The list points to the records without owning them.
    static const std::vector<const CRuntimeClass*> records = {
        RUNTIME_CLASS(CMechComp),    RUNTIME_CLASS(CMechTerm),  RUNTIME_CLASS(CMass),
        RUNTIME_CLASS(CFriction),    RUNTIME_CLASS(CSpringModel), RUNTIME_CLASS(CStop),
        RUNTIME_CLASS(CPlunger),     RUNTIME_CLASS(CCog),       RUNTIME_CLASS(CVelSource),
        RUNTIME_CLASS(CFlywheel),    RUNTIME_CLASS(CMechRotCouple),
        RUNTIME_CLASS(CTwoCogs),     RUNTIME_CLASS(CChain),     RUNTIME_CLASS(CForce),
        RUNTIME_CLASS(CTorque),      RUNTIME_CLASS(CPulley),
        // Sliding parts and springs.
        RUNTIME_CLASS(CMassComp),    RUNTIME_CLASS(CTrolleys),  RUNTIME_CLASS(CSpring),
        RUNTIME_CLASS(CSpringFixed),
        // Rack and pinion.
        RUNTIME_CLASS(CRackPin),
        // Electromechanical parts.
        RUNTIME_CLASS(CMotorEM),     RUNTIME_CLASS(CGenerator), RUNTIME_CLASS(CSolenoid),
        RUNTIME_CLASS(CMicroSwitch),
    };
    return records;
}

// The call matters only for the references it brings in; the list itself is discarded.
void LinkMechanicalClasses() { (void)MechanicalClassRecords(); }
