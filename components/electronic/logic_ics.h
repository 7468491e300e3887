// Counters, flip-flops and decoders on the design's logic supply. Two
// kinds: the clocked parts (the counters, the D and JK flip-flops) keep
// their state in plain fields and change it only after an accepted step,
// from that step's node voltages, so their outputs follow on the next
// step; the combinational parts (the RS latch, the decoder and the 4511)
// are networks of gate models that take part in the transition search
// within a step, like the gates. Every output is a Norton logic output;
// an input is high when its node lies above the design's input threshold.
// Counts, flip-flop states and latches live only in memory: a loaded part
// starts at 0, at q = 1, transparent.
#pragma once

#include <cstdint>
#include <string>

#include "core/component.h"
#include "core/solver/state.h"

// Four-bit binary counter: en clk r (terminals 0-2), outputs d c b a
// (3-6, a the lowest bit). Counts when en AND clk falls.
class CCounter16 : public CComponent {
public:
    DECLARE_SERIAL(CCounter16)
    CCounter16();

    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    int GetElementKind() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    uint16_t count = 0;
    uint16_t limit = 16;
    int32_t previousGate = 0;

protected:
    CCounter16(const char* pictureClass, uint16_t countLimit);
    virtual const char* XmlName() const { return "binary-counter-with-enable"; }
};

// The same counting to 9, the count in BCD on d c b a.
class CCounter10 : public CCounter16 {
public:
    DECLARE_SERIAL(CCounter10)
    CCounter10();

protected:
    const char* XmlName() const override { return "decade-counter-bcd"; }
};

// The same counting to 9, one output per count: en clk r, then 9 ... 0
// (output 0 the last terminal).
class CCounter10B : public CCounter16 {
public:
    DECLARE_SERIAL(CCounter10B)
    CCounter10B();

    void Stamp(CMatrix& matrix) override;

protected:
    const char* XmlName() const override { return "decade-counter-falling-clock"; }
};

// Decade counter with ten outputs and a carry: en clk r co, then 9 ... 0.
// Counts on a rising clk while en is low; co is high for 0 ... 4.
class C4017 : public CComponent {
public:
    DECLARE_SERIAL(C4017)
    C4017();

    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    int GetElementKind() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    uint16_t count = 0;
    uint16_t limit = 10;
    int32_t previousGate = 0;
};

// Decade counter with seven-segment outputs: r ci clk dei, then deo uco co
// and the segments d e f g a b c. Counts on a rising clk while ci is low;
// dei low blanks the segments and deo.
class C4026 : public CComponent {
public:
    DECLARE_SERIAL(C4026)
    C4026();

    // The segments of each count: bit 0 d, 1 e, 2 f, 3 g, 4 a, 5 b, 6 c.
    static const uint16_t kSegments[10];

    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    int GetElementKind() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    uint16_t count = 0;
    uint16_t limit = 10;
    int32_t previousGate = 0;
    int32_t displayEnabled = 0;
};

// BCD to one of ten: inputs a b c d (a the lowest bit), outputs 9 ... 0.
// Codes 10 to 15 leave every output low.
class CDecoder : public CComponent {
public:
    DECLARE_SERIAL(CDecoder)
    CDecoder();

    void AfterLoad(CCircuit* circuit, int pass) override;
    void ResetState() override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    uint32_t GetStepTraits() override { return kStepLocalEvents; }
    void AfterSolve() override;
    int GetElementKind() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    CLogic digits[10];
};

// D flip-flop: d clk ~q q; q takes d on a rising clk.
class CDtype : public CComponent {
public:
    DECLARE_SERIAL(CDtype)
    CDtype();

    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void Draw(uint32_t drawFlags) override;
    int GetElementKind() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    int32_t q = 1;
    int32_t previousClock = 0;
};

// JK flip-flop: s j clk k r ~q q. On a rising clk j and k set, reset or
// toggle q; s and r act at every step, r last.
class CJK : public CComponent {
public:
    DECLARE_SERIAL(CJK)
    CJK();

    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void Draw(uint32_t drawFlags) override;
    int GetElementKind() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    int32_t q = 1;
    int32_t previousClock = 0;
};

// RS latch of two cross-coupled NOR models: r s ~q q. It settles within
// the step's transition passes.
class CRS : public CComponent {
public:
    DECLARE_SERIAL(CRS)
    CRS();

    void AfterLoad(CCircuit* circuit, int pass) override;
    void ResetState() override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    uint32_t GetStepTraits() override { return kStepLocalEvents; }
    void AfterSolve() override;
    void Draw(uint32_t drawFlags) override;
    int GetElementKind() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    CLogic models[2];  // A drives q, B drives ~q
};

// BCD to seven segments with latch, lamp test and blanking: a b c d ~lt
// ~bi ~el, then the segments d e f g a b c. Eleven internal nodes carry
// the ten digits and the lamp test; the segment models read them.
class C4511 : public CComponent {
public:
    DECLARE_SERIAL(C4511)
    C4511();

    static constexpr uint16_t kInternalNodes = 11;

    void AfterLoad(CCircuit* circuit, int pass) override;
    void ResetState() override;
    void CountInternalNodes(uint16_t* counter) override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    uint32_t GetStepTraits() override { return kStepLocalEvents; }
    void AfterSolve() override;
    int GetElementKind() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    uint16_t firstNode = 0;
    uint16_t latchedDigit = 0;
    int32_t latched = 0;
    int32_t previousLatchEnable = 0;
    CLogic digits[10];
    CLogic lampTest;
    CLogic blank;
    CLogic2 segments[7];  // d e f g a b c, as their terminals
};
