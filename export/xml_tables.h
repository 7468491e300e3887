// Fixed tables of the XML document form: the reference offsets of each XML
// class (where a part's "pos" lies within its picture) and the names the
// pads of each component class carry.
#pragma once

#include <optional>
#include <string>

#include "platform/geometry.h"

class CPart;

// The reference offsets of an XML class name, or none for a class the
// table does not hold.
std::optional<CPoint> FindXmlClassOffset(const std::string& xmlClassName);

// The blank-separated pad names of a component with that many terminals:
// its class's list (the first table line whose class the component is of,
// subclasses included), else "t1 t2" ... "t1 t2 t3 t4 t5" by the terminal
// count, else empty (no names).
std::string TerminalNamesFor(const CPart* component, int terminalCount);

// Whether the part is of a logic class, whose levels the fixed-level logic
// family cannot give.
bool IsLogicPartClass(const CPart* part);
