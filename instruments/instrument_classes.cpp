#include "core/class_links.h"
#include "instruments/probe.h"
#include "instruments/scope_toolbar.h"

void LinkInstrumentClasses() {
    // Refers to the class records so that the linker keeps them (the scope
    // settings part with its maker of the design's own settings).
    static const CRuntimeClass* const records[] = {RUNTIME_CLASS(CProbe), RUNTIME_CLASS(CScopeToolbar)};
    const CRuntimeClass* const* volatile keep = records;
    (void)keep;
}
