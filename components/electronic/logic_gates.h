// The logic gates, the Schmitt inverter, the clock, the latching logic
// input and the logic level indicator. They run on the design's logic
// supply: every output is a Norton source (the design's output conductance
// to node 0 with a source current of 0 or of the high-output current) and
// every constant comes from the design's logic family, so changing the
// family changes every gate at once. A gate is not a Boolean function: its
// output current follows a ramp of its deciding input's voltage around the
// input threshold (core/solver/state.h), so gates take part in the same
// transition search as every other non-linear part.
#pragma once

#include <cstdint>
#include <string>

#include "core/component.h"
#include "core/logic_levels.h"
#include "core/solver/state.h"

class CLatchKey;

// String-table id of the ratings text of the gates and logic ICs.
constexpr int kRatingsLogic = 26;
// Element kinds of the logic parts: logic devices fed from the design's
// supply, and sources (the clock and the logic input).
constexpr int kLogicElementKind = 7;
constexpr int kSourceElementKind = 5;

// Two-input NAND gate: inputs terminals 0 and 1, output terminal 2. The
// other gates of the family differ only in their inputs and function.
class CNAND : public CComponent {
public:
    DECLARE_SERIAL(CNAND)
    CNAND();

    void AfterLoad(CCircuit* circuit, int pass) override;
    void ResetState() override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    uint32_t GetStepTraits() override { return kStepLocalEvents; }
    void AfterSolve() override;
    void Draw(uint32_t drawFlags) override;
    int GetElementKind() override { return kLogicElementKind; }
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    CLogic model;

protected:
    // The picture set's class and the model's configuration: input count,
    // inversion mask (bit k set: input k is true when high) and flag (0:
    // the output is complemented).
    CNAND(const char* pictureClass, int inputs, int inversion, int flag);
    virtual const char* XmlName() const { return "nand2"; }
};

class CNAND3 : public CNAND {
public:
    DECLARE_SERIAL(CNAND3)
    CNAND3();

protected:
    const char* XmlName() const override { return "nand3"; }
};

class CNAND4 : public CNAND {
public:
    DECLARE_SERIAL(CNAND4)
    CNAND4();

protected:
    const char* XmlName() const override { return "nand4"; }
};

class CAND : public CNAND {
public:
    DECLARE_SERIAL(CAND)
    CAND();

protected:
    const char* XmlName() const override { return "and"; }
};

class COR : public CNAND {
public:
    DECLARE_SERIAL(COR)
    COR();

protected:
    const char* XmlName() const override { return "or"; }
};

class CNOR : public CNAND {
public:
    DECLARE_SERIAL(CNOR)
    CNOR();

protected:
    const char* XmlName() const override { return "nor"; }
};

// Input terminal 0, output terminal 1.
class CInverter : public CNAND {
public:
    DECLARE_SERIAL(CInverter)
    CInverter();

protected:
    const char* XmlName() const override { return "inverter"; }
};

// Exclusive-or: a NAND model less a NOR model into output terminal 2, so
// the output is high when exactly one input is.
class CXOR : public CComponent {
public:
    DECLARE_SERIAL(CXOR)
    CXOR();

    void AfterLoad(CCircuit* circuit, int pass) override;
    void ResetState() override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    uint32_t GetStepTraits() override { return kStepLocalEvents; }
    void AfterSolve() override;
    void Draw(uint32_t drawFlags) override;
    int GetElementKind() override { return kLogicElementKind; }
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    CLogic models[2];  // the NAND, then the NOR
};

// Inverter with hysteresis: input terminal 0, output terminal 1. While the
// output is high the input must rise the design's hysteresis further
// before the output falls.
class CSchmitt : public CComponent {
public:
    DECLARE_SERIAL(CSchmitt)
    CSchmitt();

    void AfterLoad(CCircuit* circuit, int pass) override;
    void ResetState() override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    uint32_t GetStepTraits() override { return kStepLocalEvents; }
    void AfterSolve() override;
    void Draw(uint32_t drawFlags) override;
    int GetElementKind() override { return kLogicElementKind; }
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    CTriState model;
    int32_t hysteresis = 1;  // 1 while the input must rise further to switch

private:
    // How far the input is shifted down while the hysteresis is on.
    double Shift() const;
};

// A square wave at the logic supply, five accepted steps a period: low for
// two more steps than it is high.
class CClock : public CComponent {
public:
    DECLARE_SERIAL(CClock)
    std::string GetSpiceParams() override;
    CClock();

    // --- What the clock adds. ---
    // Its period in accepted steps (5.0); answers 2.
    virtual int GetPeriodSteps(double& steps);

    void CreateDefaultChildren() override;
    // Its source follows its counter, which moves between steps.
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    uint32_t GetStepTraits() override { return kStepNoEvents; }
    void AfterSolve() override;
    int GetElementKind() override { return kSourceElementKind; }
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    uint16_t counter = 0;  // 0 ... 4; high for 3 and 4
};

// The latching logic input: a key beside it switches its terminal between
// 0 V and the logic supply (an ideal source). Its position is its display
// state, kept through resets and in files.
class CLogicIn : public CComponent {
public:
    DECLARE_SERIAL(CLogicIn)
    std::string GetSpiceParams() override;
    CLogicIn();

    // Its latching key (the first among its children), or null.
    CLatchKey* FindLatchKey();

    void CreateDefaultChildren() override;
    void SetControlState(CPart* handle, int state) override;
    void Stamp(CMatrix& matrix) override;
    void ResetDisplayState() override;
    CPart* CreateBlockCopy() override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    int GetElementKind() override { return kSourceElementKind; }
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;
};

// The logic level indicator: shows 0 (low), 1 (between the levels) or 2
// (high) from its terminal's voltage, and so do its panel copies. It loads
// nothing.
class CLogicOut : public CComponent {
public:
    DECLARE_SERIAL(CLogicOut)
    CLogicOut();

    // --- What the indicator adds. ---
    // Shows the level (redrawn when it changes).
    virtual void SetLevel(int level);

    // The level of a voltage: 2 at or above the high input level, 1 above
    // the low input level, else 0.
    static int LevelOf(double volts, const LogicLevels& levels);

    void Serialize(CArchive& ar) override;
    // It stamps nothing and has no model.
    bool StampsFollowOwnSwitches() override { return true; }
    uint32_t GetStepTraits() override { return kStepNoEvents; }
    void AfterSolve() override;
    CPart* CreateBlockCopy() override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    int GetElementKind() override { return kLogicElementKind; }
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;
};

// The information text of a logic input or indicator: a panel copy's is
// its block's; in a block its number tag, " : " and its name there; else
// the number tag.
int DescribeLogicTerminalPart(CComponent& part, std::string& text, int stringId, CCircuit* circuit, int x, int y);
