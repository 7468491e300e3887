// Test-only components, so that wires, terminals and the component base
// can be exercised before the real electronic parts exist: a two-terminal
// conductance (drawn as a resistor) and a source (drawn as a cell, with a
// pictorial form). Their pictures are in tests/support/core/pictures, with
// a manifest of their own.
#pragma once

#include <string>

#include "core/component.h"

class CVisual;

// The folder of the test pictures.
std::string TestPicturesDirectory();
// Adds the test pictures to the program's picture library (once).
void RegisterTestPictures();

class CTestConductance : public CComponent {
public:
    DECLARE_SERIAL(CTestConductance)

    // With the class's picture set from the test pictures.
    CTestConductance();
    // With another picture set (a synthetic picture in a test).
    explicit CTestConductance(CVisual* visual);

    void Serialize(CArchive& ar) override;
    void Stamp(CMatrix& matrix) override;
    int GetElementKind() override { return elementKind; }

    double conductance = 1.0;  // siemens
    int elementKind = 0;
    int stamps = 0;            // Stamp calls (not stored)
};

class CTestSource : public CComponent {
public:
    DECLARE_SERIAL(CTestSource)

    CTestSource();

    void Serialize(CArchive& ar) override;
    void Stamp(CMatrix& matrix) override;
    int GetElementKind() override { return 4; }

    double volts = 5.0;
    int stamps = 0;
};
