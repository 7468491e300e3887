// Components for tests of the XML document form: the test conductance
// (two terminals, top and bottom) with an XML class name of the test's
// choosing and, where a test needs the exporter to see a particular kind
// (a rail-through, a control block, a logic part, a transistor), the class
// record of a stand-in for that kind.
#pragma once

#include <memory>
#include <string>

#include "core/circuit.h"
#include "support/core/test_components.h"

class CXmlTestComponent : public CTestConductance {
public:
    // `kind`: the class name the stand-in's record derives from ("CRailThru",
    // "CPNP", ...), or empty for a plain component.
    explicit CXmlTestComponent(std::string xmlClass, const char* kind = "", CVisual* visual = nullptr);

    const CRuntimeClass* GetRuntimeClass() const override;
    std::string& GetXmlClassName(std::string& out) override;

    std::string xmlClass;

private:
    const CRuntimeClass* record_;
};

// The record of a stand-in class derived from the named kind: the real
// class's record when the program has it, else a record of that name
// without a factory.
const CRuntimeClass* XmlStandInClass(const char* kind);
