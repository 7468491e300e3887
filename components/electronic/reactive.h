// The energy-storing components: the capacitor and the electrolytic
// capacitor, the inductor and the transformer.
//
// Each is stamped as a companion model that PrepareStep recomputes from the
// last accepted step: a conductance with a source current in parallel,
// backward Euler unless stated otherwise. Capacitors and inductors keep
// their stored energy over the last ten steps; an inductor uses these
// histories to recognise a capacitor that it rings with and switches that
// capacitor to trapezoidal integration for the next step, so that an LC
// circuit does not lose its energy to the integration.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/component.h"
#include "core/solver/state.h"

// String-table ids of the ratings texts.
enum ReactiveRatings : int {
    kRatingsCapacitor = 31,
    kRatingsElectrolytic = 32,
    kRatingsInductor = 33,
    kRatingsTransformer = 34,
};

// The energy of the last ten steps, indexed by the design's history index.
using EnergyHistory = std::array<double, 10>;

// t1 and t2; the charge Q = C (V(t1) - V(t2)) is stored with the design.
// The plates show the charge as two bars in the colour of its polarity.
class CCapacitor : public CComponent {
public:
    DECLARE_SERIAL(CCapacitor)
    static constexpr double kLeakConductance = 5e-10;
    // Charge per bar level, and the highest level shown.
    static constexpr double kChargePerLevel = 0.000099;
    static constexpr int kHighestLevel = 12;
    // Length of a full bar.
    static constexpr int kBarLength = 24;

    CCapacitor();

    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    uint32_t GetProbeQuantities(int x, int y) override;
    double GetProbeValue(uint32_t quantity, int x, int y) override;
    bool AcceptsProbeAt(int x, int y) override;
    void Draw(uint32_t drawFlags) override;
    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    void AfterSolve() override;
    void ResetState() override;
    int GetElementKind() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;
    uint32_t GetStepTraits() override { return kStepNoLinks | kStepNoEvents | kStepPlainRead; }

    // --- What the capacitor adds, in slot order. ---
    // Brings the plates' picture up to the charge: the whole picture again
    // when the polarity changed (the polarity and bar words are the stored
    // ones to compare with and are updated), then, while the design
    // animates, the parts of the bars that grew or shrank.
    virtual void UpdateChargeDisplay(uint16_t& polarity, uint16_t& firstBar, uint16_t& secondBar);
    // Draws `length` units of a bar (0 the first, 1 the second) from
    // `start`, in the colour of the polarity (1 positive, 2 negative), or
    // with the plain picture for polarity 0.
    virtual void DrawChargeBars(int start, int length, int bar, int polarity);

    // --- Not virtual. ---
    double GetCapacitance();
    // The bar heights the charge asks for (first, second).
    static std::pair<int, int> BarTargets(double charge);
    const EnergyHistory& GetEnergyHistory() const { return energy; }

    double charge = 0.0;  // Q, coulombs
    uint16_t firstBar = 0;
    uint16_t secondBar = 0;
    double conductance = 0.0;    // G of the companion model
    double sourceCurrent = 0.0;  // I0 of the companion model
    double current = 0.0;        // I of the last step
    int32_t trapezoidal = 0;     // set by a resonating inductor for one step
    EnergyHistory energy{};
};

// The electrolytic capacitor: 100 uF, destroyed by more than 3 V reverse.
class CECapacitor : public CCapacitor {
public:
    DECLARE_SERIAL(CECapacitor)
    CECapacitor();

    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    std::string& GetXmlClassName(std::string& out) override;
};

// t1 and t2. An inductance of 0 or below (only a damaged file holds one) is
// an ideal short.
class CInductor : public CComponent {
public:
    DECLARE_SERIAL(CInductor)
    // Energy changes below this count as none.
    static constexpr double kUnchangedEnergy = 5e-19;

    CInductor();
    // Lets go of its partner.
    ~CInductor() override;

    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    uint32_t GetProbeQuantities(int x, int y) override;
    double GetProbeValue(uint32_t quantity, int x, int y) override;
    bool AcceptsProbeAt(int x, int y) override;
    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    void AfterSolve() override;
    void ResetState() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    // Whether the pair's total energy over the last ten samples stayed
    // within -40 % ... +0.5 % from sample to sample while energy kept
    // moving through the inductor.
    bool IsResonantPartner(const CCapacitor& capacitor) const;

    double GetInductance();
    CCapacitor* GetPartner() const { return partner_; }
    const CLR& GetModel() const { return model_; }

    EnergyHistory energy{};

protected:
    void ForgetPart(CPart* gone) override;

private:
    void SetPartner(CCapacitor* partner);
    // The capacitors of the step, as capacitors (found again only when the
    // design's list of them changed).
    const std::vector<CCapacitor*>& Candidates();

    CLR model_{0.0};
    CCapacitor* partner_ = nullptr;  // not owned
    std::vector<CCapacitor*> candidates_;
    uint32_t candidatesVersion_ = 0;
};

// An ideal n : 1 transformer from the left coil to the right coil behind
// 1 ohm in the left coil, with 10 H of magnetising inductance across the
// left coil. Terminals: rightcoil-up, leftcoil-up, leftcoil-down,
// rightcoil-down. The ratio label reads "20:" beside a text "1".
class CTransformer : public CComponent {
public:
    DECLARE_SERIAL(CTransformer)
    std::string GetSpiceParams() override;
    static constexpr double kMagnetisingInductance = 10.0;
    static constexpr int kRatioCommand = 36057;

    CTransformer();

    void CreateDefaultChildren() override;
    void InitPropertyPage(PropertyPageHost* page) override;
    bool RotatesAboutCentre() override;
    int ApplyRotation(int newOrientation, int oldOrientation, int result, int ignored, CFloatPoint centre, int ignored2,
                      int ignored3) override;
    int GetToolbarItems(CControlToolBarLayout& layout, int ignored) override;
    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void ResetState() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    double GetRatio();
    const CLR& GetModel() const { return model_; }

private:
    CLR model_{0.0};
};
