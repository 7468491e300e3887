// The two-terminal junction devices and the thyristor: the diode, the red,
// green and yellow light-emitting diodes, the zener diode and the
// thyristor. Each owns piecewise-linear models (core/solver/state.h) and
// stamps their present lines into the network solver.
#pragma once

#include <string>

#include "core/component.h"
#include "core/solver/state.h"

class CValue;

// String-table ids of the ratings texts.
enum DiodeRatings : int {
    kRatingsDiode = 18,
    kRatingsThyristor = 21,
    kRatingsZener = 22,
    kRatingsLed = 30,
};

// Terminal 0 the anode, terminal 1 the cathode.
class CDiode : public CComponent {
public:
    DECLARE_SERIAL(CDiode)
    CDiode();
    // Its results are read the base way, and its junction reads its own
    // terminals (an LED's too).
    uint32_t GetStepTraits() override { return kStepPlainRead | kStepLocalEvents; }

    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    void AfterSolve() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    // The current of the model's present line at the last accepted step.
    double GetCurrent() const;

    CDiodeModel model;

protected:
    // For the subclasses: their picture set and ratings.
    CDiode(const char* pictureClass, uint32_t orientationMask, int ratingsId, double knee);
};

// Red (knee 1.567 V). The display state is the brightness 0 ... 10, which
// its panel copies show as well.
class CLED : public CDiode {
public:
    DECLARE_SERIAL(CLED)
    static constexpr double kKnee = 1.567;

    CLED();

    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    void AfterSolve() override;
    CPart* CreateBlockCopy() override;
    std::string& GetXmlClassName(std::string& out) override;

protected:
    CLED(const char* pictureClass, double knee);
    // The XML class name without the pictorial prefix.
    virtual const char* XmlName() const { return "red-led"; }
};

// Green (knee 1.767 V).
class CLED_G : public CLED {
public:
    DECLARE_SERIAL(CLED_G)
    static constexpr double kKnee = 1.767;
    CLED_G();

protected:
    const char* XmlName() const override { return "green-led"; }
};

// Yellow (knee 1.667 V).
class CLED_Y : public CLED {
public:
    DECLARE_SERIAL(CLED_Y)
    static constexpr double kKnee = 1.667;
    CLED_Y();

protected:
    const char* XmlName() const override { return "yellow-led"; }
};

// Forward from terminal 1 to terminal 0 like a diode; in reverse it breaks
// down at about its label's voltage along the same stepped characteristic.
class CZener : public CComponent {
public:
    DECLARE_SERIAL(CZener)
    CZener();

    void CreateDefaultChildren() override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    uint32_t GetStepTraits() override { return kStepLocalEvents; }
    void AfterSolve() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    // The label's voltage less 0.7 V, never below 0.
    double GetBreakdownOffset();

    CDiodeModel forward;
    CDiodeModel breakdown;
};

// Terminal 0 the anode, 1 the gate, 2 the cathode. Off until gate current
// triggers it; then latched until its anode current falls away.
class CThyristor : public CComponent {
public:
    DECLARE_SERIAL(CThyristor)
    CThyristor();

    void ResetState() override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    uint32_t GetStepTraits() override { return kStepLocalEvents; }
    void AfterSolve() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    CThyristorModel model;
};
