// Sources and passives of the second group: the signal generator (a sine,
// square or triangle voltage whose waveform advances one sample per
// accepted step, and which asks the design for at least 20 samples a
// cycle), the constant current source (whose current goes into a 1000 V
// compliance model when nothing else takes it), and the network of eight
// equal resistors between pins k and 17 - k.
#pragma once

#include <cstdint>
#include <string>

#include "core/component.h"
#include "core/solver/state.h"

class CSineValue;

// String-table ids of the ratings texts.
enum GeneratorRatings : int {
    kRatingsGenerator = 41,
    kRatingsResistorNetwork = 4109,
};

// The generator's property page and its controls.
enum GeneratorPage : int {
    kPageGenerator = 550,
    kIdGeneratorFrequency = 40011,
    kIdGeneratorOffset = 40035,
    kIdGeneratorPhase = 40036,
    kIdGeneratorAmplitude = 40037,
    kIdGeneratorType = 45179,
};

// The texts of the generator's waveforms.
enum GeneratorTypeText : int {
    kIdsSinusoidal = 59401,
    kIdsSquare = 59402,
    kIdsTriangular = 59403,
};

// t1 positive: V(t1) = V(t2) + output. The label is a CSineValue: its own
// number the frequency, with amplitude, offset and phase offset.
class CVPulse : public CComponent {
public:
    DECLARE_SERIAL(CVPulse)
    void WriteSpiceCard(std::ostream& out, SpiceNetlist& netlist) override;
    enum SignalType : int32_t { kSine = 0, kSquare = 1, kTriangle = 2 };
    // Keeps a floating generator at a defined level.
    static constexpr double kLeakConductance = 1e-18;
    static constexpr double kSamplesPerCycle = 20.0;

    CVPulse();

    // --- Component and part operations. ---
    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    void ResetState() override;
    void ResetDisplayState() override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    int GetElementKind() override;
    int GetRequiredSampleRate(double& rate) override;
    void RefreshDisplay() override;
    void OnPropertyCommand(PropertyPageHost* page, int controlId) override;
    bool AcceptsTextEdit(CPart* edited) override;
    void CopyStateFrom(CPart* other) override;
    void Draw(uint32_t drawFlags) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    // --- What the generator adds. ---
    // The output for the present phase and signal type (another type leaves
    // it unchanged).
    virtual void EvaluateWaveform();
    // One step of the phase at the design's sample rate; above half a cycle
    // per step the phase alternates between the quarter points.
    void AdvancePhase();

    // The label, found once and then kept (until it goes away).
    CSineValue* GetLabel();
    double GetFrequency();
    void SetSignalType(int type);

    double phase = 0.0;  // fraction of a cycle
    double output = 0.0;
    int32_t signalType = kSine;
    int32_t phasePending = 0;
    int32_t frequencyPending = 0;

protected:
    void ForgetPart(CPart* gone) override;

private:
    CSineValue* label_ = nullptr;  // a child, not owned here
};

// Drives the label's current out of its positive terminal; a diode model
// with its knee at 1000 V across it takes the current when the circuit
// cannot.
class CCurrent : public CComponent {
public:
    DECLARE_SERIAL(CCurrent)
    static constexpr double kComplianceVolts = 1000.0;

    CCurrent();

    void CreateDefaultChildren() override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    void AfterSolve() override;
    int GetElementKind() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    CDiodeModel compliance;
};

// Eight resistors of the label's value, between terminals k and 15 - k
// (counted from 0).
class CResistors : public CComponent {
public:
    DECLARE_SERIAL(CResistors)
    std::string GetSpiceParams() override;
    static constexpr int kPairs = 8;

    CResistors();

    void CreateDefaultChildren() override;
    void Stamp(CMatrix& matrix) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;
};
