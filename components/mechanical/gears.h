// The gear drives: a pair of meshing cog wheels and a chain drive. Each is
// one part holding both of its wheels; the mesh is one ideal ratio link
// between the two shaft nodes of the shared network, so the drive is a
// lossless gear of its ratio with the inertia and friction of each wheel on
// its own shaft. Each shaft shows on the outline twice (four rotation
// terminals), and each wheel has a rotation knob to turn it by hand.
//
// Terminal array: 0 wheel 2 (tied to 3), 1 wheel 1 (tied to 2), 2 wheel 1
// (its inertia, friction and drag spring), 3 wheel 2 (likewise).
//
// Neither drive has an XML element: they are left out of the document.
#pragma once

#include <cstdint>
#include <string>

#include "components/mechanical/cog.h"
#include "components/mechanical/mech_comp.h"
#include "components/mechanical/mech_models.h"

class CRotateKnob;

// Picture sets of the chain: four sets of four frames, the last one
// ending with the fast-spin overlay.
enum ChainPictureSet : int { kChainFirstSet = 7300 };

// Controls of the cog pair's page.
enum TwoCogsPage : int {
    kPageTwoCogs = 515,
    kIdFirstCogCombo = 45100,
    kIdSecondCogCombo = 45101,
};

// What the two drives share: the wheels' models, the ratio link, the drag
// springs of the knobs, probes, hover texts and the stored form.
class CGearDrive : public CMechComp {
public:
    static constexpr double kFriction = 1e-7;

    CGearDrive();

    void Serialize(CArchive& ar) override;
    void AccumulateInertia(CCircuit* circuit, int phase, int id, double amount, int extra) override;
    uint32_t GetProbeQuantities(int x, int y) override;
    double GetProbeValue(uint32_t quantity, int x, int y) override;
    CRect GetAttachRect(CRect& out, int x, int y) override;
    bool AcceptsProbeAt(int x, int y) override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void Draw(uint32_t drawFlags) override;
    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void ResetState() override;
    void ResetDisplayState() override;
    int GetElementKind() override;

    // --- What the drives add. ---
    virtual void DrawMechanism(uint32_t drawFlags) = 0;
    // The angle of terminal 2 per angle of terminal 3.
    virtual double Ratio() const = 0;
    // The phase of wheel 2's frames.
    virtual double SecondPhase() const { return 0.0; }
    // Makes the two knobs of a file that holds none.
    virtual void CreateKnobs() = 0;

    // 0 for wheel 1, 1 for wheel 2, by the vertical split between their
    // pictures (x in sheet coordinates).
    int WheelAt(int x) const;
    // The split's x in part coordinates.
    int SplitX() const;
    CMomentOfInertia& Inertia(int wheel) { return wheel == 0 ? inertia1 : inertia2; }
    CCog& Wheel(int wheel) { return wheel == 0 ? cog1 : cog2; }
    double AngleOf(int wheel) const { return (wheel == 0 ? inertia1 : inertia2).GetPosition(); }
    double VelocityOf(int wheel) const { return (wheel == 0 ? inertia1 : inertia2).GetVelocity(); }
    // The rotation knob of a wheel, or null.
    CRotateKnob* Knob(int wheel) const;
    // Removes the knobs (the terminals stay).
    void DeleteKnobs();

    CMomentOfInertia inertia1;
    CMomentOfInertia inertia2;
    int32_t trapezoidal = 0;
    CCog cog1;
    CCog cog2;
    CFriction friction1;
    CFriction friction2;
    int32_t drag1 = 0;
    double target1 = 0.0;
    int32_t drag2 = 0;
    double target2 = 0.0;

protected:
    // Moves the knobs to their wheels' handles and draws them where the
    // wheel turns slowly enough, or while a drag is under way.
    void DrawKnobs(uint32_t drawFlags);
    void DrawTerminals(uint32_t drawFlags, bool destroyed);
    // Makes partners of the terminal pairs 0-3 and 1-2.
    void PairTerminals();
};

// Two meshing cog wheels of 8, 16, 24 or 40 teeth; they turn in opposite
// senses, Na x angle 1 = -Nb x angle 2.
class CTwoCogs : public CGearDrive {
public:
    DECLARE_SERIAL(CTwoCogs)

    CTwoCogs();

    int AttachToCircuit(CCircuit* circuit) override;
    void CreateDefaultChildren() override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    // "Na:Nb" rebuilds the pair with those counts; any other text leaves it
    // as it is and answers false.
    bool ApplyOrientationName(const std::string& text, CCircuit* circuit) override;
    int GetToolButtons(int a, int b) override;

    void DrawMechanism(uint32_t drawFlags) override;
    double Ratio() const override;
    double SecondPhase() const override;
    void CreateKnobs() override;

    // Lays the pair out for the counts (0 or an unknown count gives 8):
    // wheels, terminals, inertias, axle, knobs.
    void Build(int firstTeeth, int secondTeeth);

    // The axle override of the first wheel for a pair of counts.
    static int AxleOverrideFor(int firstTeeth, int secondTeeth);
};

// A chain joining a sprocket of 8 teeth (wheel 1) and one of 24 (wheel 2):
// the small one turns three times as far, the same way.
class CChain : public CGearDrive {
public:
    DECLARE_SERIAL(CChain)

    CChain();

    void CreateDefaultChildren() override;
    void ResetState() override;
    int GetToolButtons(int a, int b) override;

    void DrawMechanism(uint32_t drawFlags) override;
    double Ratio() const override { return 3.0; }
    void CreateKnobs() override;

    // The frame of the chain picture: the small sprocket's shown frame.
    int ChainFrame(uint32_t drawFlags) const;
};
