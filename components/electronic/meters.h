// The output components of the basic set: the ammeter (an ideal short whose
// reading is the current through it) and the voltmeter (which draws no
// current), each showing the root mean square of its last N samples, or
// the sample itself when the design asks for instantaneous readings; the
// buzzer, whose sounding switches the design's buzzer sound; and the
// electric motor, a two-terminal load whose back-EMF follows its armature
// current and whose rotor turns in 16 frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/component.h"

class CMeter;

// String-table ids of the ratings texts.
enum MeterRatings : int {
    kRatingsBuzzer = 23,
    kRatingsMotor = 24,
};

// The meters' orientations: upright, a quarter turn, three quarters, and
// upside down (the mirrored half turn, so that the scale text stays
// readable).
constexpr uint32_t kMeterOrientations = 0x4B;

// The ring of samples a meter averages over, with the sum of their squares
// kept as samples come and go.
struct MeterRing {
    uint16_t index = 0;
    double sumOfSquares = 0.0;
    std::vector<double> samples = std::vector<double>(20, 0.0);
    uint16_t length = 20;

    // Takes the sample into a ring of `wanted` entries (a ring of another
    // length restarts from zeros; a length of 0 counts as 1) and answers the
    // root mean square of the ring.
    double Add(double sample, uint16_t wanted);
};

// An ideal short: its sample is the current of its first terminal.
class CAmmeter : public CComponent {
public:
    DECLARE_SERIAL(CAmmeter)
    CAmmeter();

    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void RotateByStep(int direction) override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    const MeterRing& GetRing() const { return ring_; }
    // The reading text (null when the meter has none).
    CMeter* GetReadingText();

    double reading = 0.0;  // what the reading text shows, before its scale

private:
    MeterRing ring_;
};

// Stamps nothing: its sample is V(t1) - V(t2).
class CVoltmeter : public CComponent {
public:
    DECLARE_SERIAL(CVoltmeter)
    CVoltmeter();

    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    uint32_t GetProbeQuantities(int x, int y) override;
    double GetProbeValue(uint32_t quantity, int x, int y) override;
    bool AcceptsProbeAt(int x, int y) override;
    void AfterSolve() override;
    void RotateByStep(int direction) override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    const MeterRing& GetRing() const { return ring_; }
    CMeter* GetReadingText();

    double reading = 0.0;

private:
    MeterRing ring_;
};

// The orientation a meter's turn by one step applies, from the code n that
// one step along its allowed orientations reaches (direction 1 clockwise,
// 0 anticlockwise); -1 for any other n.
int MeterStepOrientation(int n, int direction);

// 240 ohms; sounds while the voltage across it is beyond 3 V either way.
class CBuzzer : public CComponent {
public:
    DECLARE_SERIAL(CBuzzer)
    static constexpr double kConductance = 0.00417;
    static constexpr double kSoundingVoltage = 3.0;

    CBuzzer();

    CPart* CreateBlockCopy() override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    // --- What the buzzer adds. ---
    // 0 silent, 1 sounding: the picture follows, and while it sounds the
    // design's buzzer-sounding flag is set.
    virtual void SetSounding(int state);
};

// A motor: the current from t1 to t2 is G (V1 - V2) + I0, the companion
// model of a 10 ohm armature behind a back-EMF that follows the voltage.
class CMotor : public CComponent {
public:
    DECLARE_SERIAL(CMotor)
    std::string GetSpiceParams() override;
    // The rotor turns e x 5/24 revolutions a second, at most 3/16 of a turn
    // in one step.
    static constexpr double kRevolutionsPerVolt = 0.20833333333333334;
    static constexpr double kMostPerStep = 0.1875;
    static constexpr double kArmatureOhms = 10.0;
    static constexpr double kStartPosition = 0.08;
    static constexpr int kRotorFrames = 16;
    // Where the rotor frame goes on the motor's picture.
    static constexpr int kRotorX = 6;
    static constexpr int kRotorY = 7;

    CMotor();

    void ExportXml(CXmlExporter& xml) override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    void Draw(uint32_t drawFlags) override;
    int GetToolbarItems(CControlToolBarLayout& layout, int ignored) override;
    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void ResetState() override;
    void ResetDisplayState() override;
    std::string& GetXmlClassName(std::string& out) override;

    // 0 stopped, 1 turning one way, 2 the other.
    int32_t direction = 0;
    double position = kStartPosition;  // revolutions
    double conductance = 0.0;          // G
    double sourceCurrent = 0.0;        // I0
    double backEmf = 0.0;              // e
};
