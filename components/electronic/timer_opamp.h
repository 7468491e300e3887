// The two analogue ICs with supplies of their own: the 555 timer, a small
// macro model (internal divider, supply load, output and discharge
// switches) whose comparators decide once per accepted step; and the
// operational amplifier, which owns an exchangeable model of a 741 or of
// one amplifier of a 324. Each model is a chain of three three-state
// stages: a saturating input stage, a first-order pole with the output
// swing limit, and an output stage behind 75 ohms with a current limit.
// The op-amp's supplies are the numbers of its supply label.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/component.h"
#include "core/solver/state.h"

class C741;
class COpampSupply;

// String-table ids of the ratings texts and messages.
enum TimerOpampRatings : int {
    kRatings555 = 27,
    kRatings741 = 28,
    kRatings324 = 78,
};
enum TimerOpampMessages : int {
    kMsgAboveMaximumInput = 74,
};

// The op-amp's property page and its controls.
constexpr int kPageOpamp = 551;
constexpr int kOpampPositiveSupplyBox = 40011;
constexpr int kOpampNegativeSupplyBox = 40012;
constexpr int kOpampTypeCombo = 45273;
constexpr int kString741 = 61216;
constexpr int kString324 = 61217;

// Terminals Vcc, reset, discharge, threshold, trigger, ground, control,
// output. The output state survives resets.
class C555 : public CComponent {
public:
    DECLARE_SERIAL(C555)
    enum Pin : int { kVcc, kReset, kDischarge, kThreshold, kTrigger, kGround, kControl, kOutput, kPins };

    C555();
    // Its results are read the base way; it has no model (its output
    // follows its pins between steps).
    uint32_t GetStepTraits() override { return kStepPlainRead | kStepNoEvents; }

    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    void AfterSolve() override;
    void ResetState() override;
    int GetSupplyVoltage(double& positive, double& negative) override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    int32_t outputHigh = 0;
    int32_t powered = 0;
};

// The exchangeable model of the op-amp part. Not a part and not stored.
class opampImpl {
public:
    opampImpl(C741* owner, CCircuit* circuit, double plateau, double outputLimit);
    virtual ~opampImpl();
    // The swing stage and the mid-supply term from the owner's supplies.
    virtual void ConfigureSupplies() = 0;
    virtual void Stamp(CMatrix& matrix);
    virtual void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution);
    virtual void AfterSolve();
    // A new supply label for the owner.
    virtual COpampSupply* CreateSupplyLabel();

    // The filter factor c = 0.0032 s x the design's sample rate.
    double FilterFactor() const;
    // The design the op-amp is in now: it may have been made in another
    // (a pasted copy, a part carried before it lands), long gone since.
    CCircuit* Design() const;

    CTriState inputStage;
    CTriState swingStage;
    CTriState outputStage;
    double y = 0.0;  // the swing stage's output at the last accepted step
    double m = 0.0;  // -mid-supply / 75
    C741* owner = nullptr;
    CCircuit* circuit = nullptr;

    static constexpr double kScale = 75.0;  // output resistance and scale
    static constexpr double kPoleSeconds = 0.0032;
};

class opampImpl741 : public opampImpl {
public:
    opampImpl741(C741* owner, CCircuit* circuit);
    void ConfigureSupplies() override;
};

class opampImpl324 : public opampImpl {
public:
    opampImpl324(C741* owner, CCircuit* circuit);
    void ConfigureSupplies() override;
    void AfterSolve() override;
    COpampSupply* CreateSupplyLabel() override;

    double localReverseRating = 1000.0;
    double maxInputVoltage = 1000.0;
};

// Terminals inverting, noninverting, output.
class C741 : public CComponent {
public:
    DECLARE_SERIAL(C741)
    enum Type : int { kNone = 0, k741 = 1, k324 = 2 };

    C741();
    ~C741() override;

    // Replaces the model by one of the type; with replaceLabel the supply
    // label is replaced by the new model's.
    void SetModelType(int type, bool replaceLabel);
    int GetModelType() const { return type_; }
    opampImpl* GetModel() const { return model_.get(); }
    // The supply label: the first child, or the one after the destroyed-part
    // marker; null when it is not a supply label.
    COpampSupply* GetSupplyLabel();

    void CreateDefaultChildren() override;
    void SetControlState(CPart* handle, int state) override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    uint32_t GetStepTraits() override { return kStepLocalEvents; }
    void AfterSolve() override;
    int GetElementKind() override;
    int GetSupplyVoltage(double& positive, double& negative) override;
    void SerializeLinks(CArchive& ar) override;
    void Serialize(CArchive& ar) override;
    void Draw(uint32_t drawFlags) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    int OnUpdatePropertyControl(CmdUI& ui) override;
    void RotateByStep(int direction) override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

private:
    int type_ = kNone;
    std::unique_ptr<opampImpl> model_;
};
