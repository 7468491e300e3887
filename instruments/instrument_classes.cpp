#include "core/class_links.h"
#include "instruments/probe.h"

void LinkInstrumentClasses() {
    // Refers to the class records so that the linker keeps them.
    static const CRuntimeClass* const records[] = {RUNTIME_CLASS(CProbe)};
    const CRuntimeClass* const* volatile keep = records;
    (void)keep;
}
