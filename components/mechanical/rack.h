// A rack and pinion: an 8-tooth pinion meshing with a rack that slides
// horizontally between two end stops. The rack's position is tied to the
// pinion's angle by one ideal ratio link of the shared network; the rack
// carries its mass and friction, the pinion its inertia and friction, and
// two stops limit the rack's travel.
//
// Terminal array: 0 pinion shaft up and right (tied to 2), 1 rack rod on
// the left (mass, friction, lower stop, rack drag), 2 pinion shaft down and
// left (inertia, friction, pinion drag), 3 rack rod on the right (tied to
// 1; upper stop).
//
// The rack axis is drawn at 4000 units per metre. Its absolute position p
// (model position plus offset) is that of its left end from the travel
// origin, 27 units right of the part's left edge; its right end lies at
// p + L. The rack can be lengthened or shortened at either end with two
// resize handles, which moves the travel limits.
//
// The part has no XML element: it is left out of the document.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "components/mechanical/cog.h"
#include "components/mechanical/mech_comp.h"
#include "components/mechanical/mech_models.h"

class CKnob;
class CResize;
class CRotateKnob;

// The rack's pictures: frame 0 the left end, 1 a middle piece, 2 the right
// end.
enum RackPictureSet : int { kRackSet = 8100 };

class CRackPin : public CMechComp {
public:
    DECLARE_SERIAL(CRackPin)

    static constexpr double kRatio = 0.0038196;            // rack metres per pinion radian
    static constexpr double kPinionPerMetre = 261.8075;    // pinion radians per rack metre
    static constexpr double kRackMass = 0.00084;
    static constexpr double kPinionInertia = 1.12e-9;
    static constexpr double kFriction = 1e-7;
    static constexpr double kRackDragStiffness = 4000.0;
    static constexpr double kStartOffset = 0.009;
    static constexpr double kUpperNominal = 0.018;
    static constexpr double kDefaultLength = 0.02275;
    static constexpr double kDefaultPinion = 0.020375;
    static constexpr double kMargin = 0.002375;
    static constexpr double kRightRodHome = 0.03175;
    static constexpr int kMinimumEdgeDistance = 108;
    static constexpr int kTravelOrigin = 27;
    static constexpr int kPinionZoneHeight = 35;

    // Zones of the part under the pointer.
    enum Zone : int { kZoneNone = 0, kZonePinion = 1, kZoneRack = 2 };
    struct Hit {
        int zone = kZoneNone;
        bool full = false;  // speed and position, else speed only
    };

    CRackPin();
    ~CRackPin() override;

    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    int CheckResize(CCircuit* circuit, int fromX, int fromY, int toX, int toY, int handle) override;
    void BeginResize() override;
    void EndResize() override;
    void AccumulateInertia(CCircuit* circuit, int phase, int handleId, double amount, int reserved) override;
    uint32_t GetProbeQuantities(int x, int y) override;
    double GetProbeValue(uint32_t quantity, int x, int y) override;
    bool AcceptsProbeAt(int x, int y) override;
    CRect GetAttachRect(CRect& out, int x, int y) override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void Draw(uint32_t drawFlags) override;
    int GetToolButtons(int commandIds, int bitmap) override;
    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    void AfterSolve() override;
    void ResetState() override;
    void ResetDisplayState() override;
    int GetElementKind() override;

    // --- What the rack adds. ---
    virtual void DrawMechanism(uint32_t drawFlags);
    // The rack's ends in part coordinates: where the rack is with the
    // design's animation flag, at its home place without.
    int RackLeftX(uint32_t flags) const;
    int RackRightX(uint32_t flags) const;
    // The zone at a point relative to the part's top-left corner.
    Hit HitZone(int x, int y) const;

    // The rack's absolute position (left end from the travel origin).
    double RackPosition() const { return rack.GetPosition(); }
    double PinionAngle() const { return pinion.GetPosition(); }
    CRotateKnob* PinionKnob() const;
    CKnob* RackKnob() const;
    // The resize handle at the right (or left) end.
    CResize* ResizeHandle(bool right) const;

    CMomentOfInertia pinion;
    CMass rack;
    int32_t trapezoidal = 0;
    CCog wheel;
    CFriction pinionFriction;
    CFriction rackFriction;
    CStop lowerStop;
    CStop upperStop;
    int32_t pinionDrag = 0;
    double pinionTarget = 0.0;
    int32_t rackDrag = 0;
    double rackTarget = 0.0;
    double length = kDefaultLength;
    double pinionAt = kDefaultPinion;

protected:
    void ForgetPart(CPart* gone) override;

private:
    // The rack knob's x in part coordinates for a rack position.
    int RackKnobX(double position) const;
    // The rack's position drawn: absolute with animation, home without.
    double ShownPosition(uint32_t flags) const;
    // Puts both drag knobs where they belong.
    void PlaceKnobs(uint32_t flags);
    // Makes the four handles of a file that holds none.
    void CreateHandles();
    void DeleteHandles();
    void ClearSavedAreas();

    // Click areas of the design hidden while a resize is under way.
    std::array<CPart*, 2> savedAreas_{};  // held through the reference mechanism
    std::array<CRect, 2> savedRects_{};
};
