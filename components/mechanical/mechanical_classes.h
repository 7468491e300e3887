// The class records of the mechanical library: the base and its terminal,
// the behaviour models, and the rotating parts.
#pragma once

#include <vector>

struct CRuntimeClass;

// Every class record this library holds, in no particular order.
const std::vector<const CRuntimeClass*>& MechanicalClassRecords();
