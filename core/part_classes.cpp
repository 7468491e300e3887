// The class records of wires, terminals and components, referred to so that
// a program that loads designs carries them (core/class_links.h).
#include "core/class_links.h"
#include "core/component.h"
#include "core/explode.h"
#include "core/terminal.h"
#include "core/wire.h"

void LinkWireAndComponentClasses() {
    // Volatile, so that the references stay even where the array is unused.
    static const CRuntimeClass* volatile records[] = {
        RUNTIME_CLASS(CWire),           RUNTIME_CLASS(CCrossOver),         RUNTIME_CLASS(CTerminal),
        RUNTIME_CLASS(CCBRailTerminal), RUNTIME_CLASS(CCtrlBlockTerminal), RUNTIME_CLASS(CExplode),
        RUNTIME_CLASS(CComponent),
    };
    (void)records;
}
