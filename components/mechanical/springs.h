// Springs (label in N/m): one fixed to the sheet at its right end with its
// free end on a linear terminal, and one between two linear terminals.
//
// Both obey Hooke's law and can pair with a mass whose oscillation they
// carry: while the energy the two exchange stays nearly constant and no
// stop is in contact, the mass is integrated by the trapezoidal rule, which
// keeps that energy. Neither has an XML element of its own.
#pragma once

#include <cstdint>
#include <string>

#include "components/mechanical/mech_comp.h"
#include "components/mechanical/mech_models.h"
#include "components/mechanical/sliding.h"

// Picture sets of the springs (resources/pictures/manifest.txt).
enum SpringPictureSet : int {
    kSpringEndSet = 7403,
    kSpringFixedSet = 7404,
};

// A spring between two linear terminals: end A on the left terminal, end B
// on the right one.
class CSpring : public CMechComp {
public:
    DECLARE_SERIAL(CSpring)

    CSpring();
    ~CSpring() override;

    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void Draw(uint32_t drawFlags) override;
    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    void AfterSolve() override;
    void ResetState() override;
    void ResetDisplayState() override;
    int GetElementKind() override;

    // --- What the springs add. ---
    virtual void DrawBody(uint32_t drawFlags);
    // Either travel stop is in contact.
    virtual bool IsEngaged();
    // The energies of the spring and of the mass over the ten steps up to
    // this one show the two oscillating together.
    virtual bool CheckPairing(CMassComp* mass);
    // After a step: records the spring's energy, then keeps the pairing
    // while it holds, else looks for a mass to pair with.
    virtual void UpdatePairing();
    virtual int GetEndAX();
    virtual int GetEndBX();

    // The label's stiffness in N/m; a value that is not finite counts as 0.
    double LabelStiffness();
    CMassComp* GetPairedMass() const { return pairedMass_; }
    const EnergyRing& GetPotentialEnergies() const { return potential; }
    // The Hooke force k e of the present extension.
    double GetForce() { return model.GetStiffness() * model.GetExtension(); }

    CStop lowerStop;
    CStop upperStop;
    CSpringModel model;
    EnergyRing potential{};

protected:
    void ForgetPart(CPart* gone) override;
    void SetPairedMass(CMassComp* mass);
    // The zig-zag of a coil of `segments` slanted strokes from x0 to x1.
    void DrawCoil(int x0, int x1, int segments, bool destroyed);

private:
    CMassComp* pairedMass_ = nullptr;  // not owned
    // The masses of the design as the step list last gave them.
    std::vector<CMassComp*> candidates_;
    uint32_t candidatesVersion_ = 0;
};

// A spring fixed to the sheet: its free end on the terminal, its travel
// limited by two stops, its fixed end resizable.
class CSpringFixed : public CSpring {
public:
    DECLARE_SERIAL(CSpringFixed)

    static constexpr int kMinimumWidth = 108;

    CSpringFixed();

    void CreateDefaultChildren() override;
    int CheckResize(CCircuit* circuit, int fromX, int fromY, int toX, int toY, int handle) override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    void AfterSolve() override;
    void ResetState() override;
    void ResetDisplayState() override;
    void DrawBody(uint32_t drawFlags) override;
    bool IsEngaged() override;
};
