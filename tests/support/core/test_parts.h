// Stand-ins for the part kinds that the design sorts by class name
// (components, mechanical components, control blocks, wires, probes,
// flowchart blocks), for tests of the design root before those kinds
// exist. Each stand-in carries the answers the design asks its kind for
// (element kind, component number, probe colour) and stores them, so that
// designs holding them can be saved and read back. The design reaches the
// answers through its hooks while a ScopedTestPartHooks is alive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/circuit_hooks.h"
#include "core/part.h"

enum class TestPartKind { Component, MechComp, CtrlBlock, Wire, Probe, FlowObject, Rail };

class CTestPart : public CPartCircuit {
public:
    explicit CTestPart(TestPartKind kind);
    const CRuntimeClass* GetRuntimeClass() const override;
    void Serialize(CArchive& ar) override;
    void RenumberNode(int from, int to) override;
    void OnRemoved() override;
    // As components, wires and probes are.
    bool IsEditablePart() override { return true; }
    void ResetStateForTest() { ++resets; }

    TestPartKind kind;
    int elementKind = 0;
    uint32_t number = 0;
    int colour = -1;
    int node = 0;  // one node, as a terminal would hold
    int resets = 0;
    int soundEvents = 0;
    int removedCalls = 0;
};

// The class record of a stand-in kind ("CTestComponent", ...). Its base
// record names the real kind ("CComponent", ...), made as a record without
// a factory when the program does not have that class.
const CRuntimeClass* TestPartClass(TestPartKind kind);
// Makes sure every stand-in class can be created by name from an archive.
void RegisterTestPartClasses();

CTestPart* NewTestComponent(int elementKind, uint32_t number = 0, const CRect& bounds = CRect());
CTestPart* NewTestPart(TestPartKind kind, const CRect& bounds = CRect());

// Installs hooks that answer for the stand-ins (and nothing else) for its
// lifetime; the previous hooks come back at its end.
class ScopedTestPartHooks {
public:
    ScopedTestPartHooks();
    ~ScopedTestPartHooks();
    ScopedTestPartHooks(const ScopedTestPartHooks&) = delete;
    ScopedTestPartHooks& operator=(const ScopedTestPartHooks&) = delete;

private:
    CircuitPartHooks saved_;
};
