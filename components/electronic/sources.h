// The components that fix potentials: the cell and the 9 V battery, the
// voltage rail, the adjustable rail, the zero-volt rail and the earth, and
// the rail connector with its control-block variant.
//
// Sources are ideal links of the network solver against the shared ground
// terminal (node 0); a battery can instead be an EMF behind 1 ohm (the
// design's internal-resistance option) and leaks 5e-10 S from its negative
// end to ground, so that a battery joined to nothing has a defined
// potential. The rail connector ties its two terminals together.
#pragma once

#include <cstdint>
#include <string>

#include "core/component.h"

// String-table ids of the ratings texts.
enum SourceRatings : int {
    kRatingsBattery = 39,
    kRatingsVoltRail = 40,
    kRatingsRailThru = 42,
    kRatingsZeroRail = 45,
};

// String-table ids of the control-block rail's default names.
constexpr int kIdsBlockInput = 33968;
constexpr int kIdsBlockOutput = 33969;

// t1 positive, t2 negative: value(t1) = value(t2) + V.
class CBattery : public CComponent {
public:
    DECLARE_SERIAL(CBattery)
    std::string GetSpiceParams() override;
    static constexpr double kLeakConductance = 5e-10;

    CBattery();

    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    int ApplyRotation(int newOrientation, int oldOrientation, int result, int ignored, CFloatPoint centre, int ignored2,
                      int ignored3) override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    // No model (a 9 V battery's neither).
    uint32_t GetStepTraits() override { return kStepNoEvents; }
    int GetElementKind() override;
    std::string& GetTypeName(std::string& out) override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

protected:
    // The source between the positive and negative terminals, and the leak
    // from the negative one.
    void StampSource(CMatrix& matrix, CTerminal* positive, CTerminal* negative);
};

// Always pictorial; t1 negative, t2 positive.
class CBattery9V : public CBattery {
public:
    DECLARE_SERIAL(CBattery9V)
    CBattery9V();

    void CreateDefaultChildren() override;
    void Stamp(CMatrix& matrix) override;
    CTerminal* GetSecondTerminal() override;
    std::string& GetXmlClassName(std::string& out) override;
};

// value(t1) = V against ground.
class CVoltRail : public CComponent {
public:
    DECLARE_SERIAL(CVoltRail)
    CVoltRail();

    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    // No model (nor have the rails below).
    uint32_t GetStepTraits() override { return kStepNoEvents; }
    int GetElementKind() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;
};

// A voltage rail whose slider scales its label: 10 V at the top of the
// track, 5 V in the middle, 0 V at the bottom.
class CVSlide : public CVoltRail {
public:
    DECLARE_SERIAL(CVSlide)
    CVSlide();

    void Serialize(CArchive& ar) override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    void CreateDefaultChildren() override;
    // The slider's reports go on to the value label, which scales itself.
    void SetControlState(CPart* handle, int state) override;
    bool RotatesAboutCentre() override;
    CPart* CreateBlockCopy() override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;
};

// A rail tied to ground.
class CVZero : public CVoltRail {
public:
    DECLARE_SERIAL(CVZero)
    CVZero();

    void CreateDefaultChildren() override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    int GetElementKind() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;
};

class CEarth : public CVZero {
public:
    DECLARE_SERIAL(CEarth)
    CEarth();

    void CreateDefaultChildren() override;
    int GetElementKind() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;
};

// A rail connector: two terminals on one line, joined exactly. Its visible
// form is its terminals. t1 is the left-hand (side 3) terminal, t2 the
// right-hand one.
class CRailThru : public CComponent {
public:
    DECLARE_SERIAL(CRailThru)
    CRailThru();

    void Serialize(CArchive& ar) override;
    void ExportXml(CXmlExporter& xml) override;
    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    CPart* HitTest(CPoint point) override;
    uint32_t GetHitClass() override;
    void RedrawInRect(uint32_t drawFlags, int mode, const CRect* rect, CPart* excluded) override;
    void Draw(uint32_t drawFlags) override;
    int ApplyRotation(int newOrientation, int oldOrientation, int result, int ignored, CFloatPoint centre, int ignored2,
                      int ignored3) override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    void ReadTerminalResults(const NodeSolution& solution) override;

    // --- What the rail adds. ---
    // The click area of the second terminal (null when it has none).
    virtual CPart* GetFarEndArea();

protected:
    // The two terminals (with their click areas) in the given order of
    // creation; the terminal array starts at the one made last.
    void MakeTerminals(bool rightFirst);
    // Makes sure the rail was made from retired-class data this load.
    bool adaptedFromLegacy_ = false;
};

// The rail through which a control block's contents meet its outside.
class CCtrlBlockRail : public CRailThru {
public:
    DECLARE_SERIAL(CCtrlBlockRail)
    CCtrlBlockRail();
    ~CCtrlBlockRail() override;

    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    bool CanDropHere(CCircuit* circuit) override;
    void UpdateBlockMembership(CCircuit* circuit) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void Redraw(uint32_t drawFlags) override;
    void OnDetach(int tag) override;
    void Draw(uint32_t drawFlags) override;
    std::string& GetDefaultName(std::string& out) override;
    CTerminal* AddTerminal(int side, int x, int y, int kind, int ownerTag) override;
    CPart* GetFarEndArea() override;

    int32_t input = 1;  // 1 the block's input rail, 0 its output rail
    std::string name;
    // Stored for the control block: the rail's place in the block's rail
    // list, and the tag of the outline terminal the rail belongs to.
    int32_t railIndex = 0;
    int32_t panelTag = 0;
    int32_t detached = 0;
};
