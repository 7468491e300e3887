// The parts that give light: the signal lamp (a fixed 100 ohm lamp), the
// filament lamp (a power-rated lamp whose current follows the square root
// of its voltage) and the common-cathode seven-segment display, whose eight
// segments are light-emitting junctions sharing the display's terminals.
// The lamps show eleven brightness steps and offer a light value of 0 to
// 1000 to the light-dependent resistor beside them; all three pass what
// they show to their panel copies.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "components/electronic/diodes.h"
#include "core/component.h"
#include "core/solver/state.h"

class CExplode;

// String-table ids of the ratings texts.
enum LampRatings : int {
    kRatingsBulb = 29,
    kRatingsSegment = 71,
    kRatingsFilament = 4106,
};

// Terminals t1 and t2. The display state is the brightness step 0 ... 10.
class CBulb : public CComponent {
public:
    DECLARE_SERIAL(CBulb)
    CBulb();

    // The lamp's own operation: takes the light value, and the step as its
    // display state (redrawn when it changed).
    virtual void SetLampState(int step, double light);

    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    // A fixed conductance: the same stamps in every pass of every step.
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    const double* KeptStampInput() override;
    uint32_t GetStepTraits() override { return kStepNoPrepare | kStepNoLinks | kStepNoEvents | kStepPlainRead; }
    void AfterSolve() override;
    void ResetState() override;
    uint32_t GetProbeQuantities(int x, int y) override;
    int LinkLightSource(CPart* source) override;
    double GetLightOutput() override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    CPart* CreateBlockCopy() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    double light = 0.0;
};

// Terminals t1 and t2; its power label sets the current at a given voltage.
class CFilament : public CComponent {
public:
    DECLARE_SERIAL(CFilament)
    std::string GetSpiceParams() override;
    CFilament();

    virtual void SetLampState(int step, double light);

    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    void AfterSolve() override;
    void ResetState() override;
    uint32_t GetProbeQuantities(int x, int y) override;
    int LinkLightSource(CPart* source) override;
    double GetLightOutput() override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    CPart* CreateBlockCopy() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    // The factor from the square-root curve to amperes for the power label's
    // value (the pictorial lamp is rated for a lower voltage).
    double CurrentScale();

    double light = 0.0;
    CSqrtModel sqrtModel;
};

class CSevenSegmentDisplay;

// One segment of a display: a light-emitting junction between one of the
// display's anode terminals and its common cathode. It works on the
// display's terminals, which it neither owns nor renumbers.
class CSevenSegmentLED : public CDiode {
public:
    DECLARE_SERIAL(CSevenSegmentLED)
    // Base image kinds; kind + 3 is the lit picture.
    enum Kind : int { kBar = 0, kBarAcross = 1, kPoint = 2 };
    static constexpr double kKnee = 1.75;
    static constexpr double kLitCurrent = 0.009995;
    // It reads the display's terminals, which the display hands it (not
    // a plain read of terminals of its own).
    uint32_t GetStepTraits() override { return 0; }

    CSevenSegmentLED();
    ~CSevenSegmentLED() override;

    void Init(CPoint position, CSize size, CTerminal* anode, CTerminal* cathode, int kind, CSevenSegmentDisplay* owner);
    // Points the segment at other terminals of its display (none for null).
    void BindTerminals(CTerminal* anode, CTerminal* cathode);
    void Serialize(CArchive& ar) override;
    void ResetDisplayState() override;

    // After an accepted step: the segment's rating check (the common
    // cathode's current left out), its model rebased, and the picture its
    // current asks for. A segment destroyed now hands out its marker,
    // placed over the segment on the sheet, and answers true.
    virtual bool EvaluateSegment(CExplode*& marker, int& state);
    // Draws the segment's picture with the display's top-left at (x, y).
    virtual void DrawAt(uint32_t drawFlags, int x, int y);

    CSevenSegmentDisplay* owner = nullptr;  // not owned
    int32_t baseImageKind = kBar;
};

// Terminals g, f, e, d, v- (the common cathode), point, c, b, a.
class CSevenSegmentDisplay : public CComponent {
public:
    DECLARE_SERIAL(CSevenSegmentDisplay)
    static constexpr int kSegments = 8;
    static constexpr int kCathode = 4;

    CSevenSegmentDisplay();

    void CreateDefaultChildren() override;
    // Lays the eight segments out over the display and ties them to its
    // terminals; every segment unlit.
    void LayoutSegments();
    void SetCircuit(CCircuit* circuit) override;
    void ResetDisplayState() override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    void DeleteTerminals() override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    void AfterSolve() override;
    void Draw(uint32_t drawFlags) override;
    int GetSupplyVoltage(double& positive, double& negative) override;
    void Serialize(CArchive& ar) override;
    CPart* CreateBlockCopy() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    CSevenSegmentLED& Segment(int index) { return segments[static_cast<size_t>(index)]; }

    std::array<CSevenSegmentLED, kSegments> segments;
    int32_t segmentCount = kSegments;

private:
    // Ties each segment to its anode terminal and the cathode (null
    // entries for a panel copy or terminals that are missing).
    void BindSegments();
};
