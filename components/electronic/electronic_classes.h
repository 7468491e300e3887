// The class records of the electronic library: the handles, the resistive
// components, the sources and the rails.
#pragma once

#include <vector>

struct CRuntimeClass;

// Every class record this library holds, in no particular order.
const std::vector<const CRuntimeClass*>& ElectronicClassRecords();
