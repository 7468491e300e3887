// The resistive components: the fixed resistor, the variable resistor, the
// potentiometer, the fuse, the light-dependent resistor (lit by the light
// source 24 units to its left), the LDR with a built-in lamp and the
// thermistor. Each stamps its resistance into the network solver; those
// with a handle (slider, lamp slider, mercury column) turn what the handle
// reports into their resistance.
#pragma once

#include <cstdint>
#include <string>

#include "core/component.h"

// String-table ids of the ratings texts.
enum ResistiveRatings : int {
    kRatingsDefaultFuse = 35,
    kRatingsLdr = 36,
    kRatingsResistor = 37,
    kRatingsThermistor = 46,
    kRatingsVariableResistor = 47,
};

class CResistor : public CComponent {
public:
    DECLARE_SERIAL(CResistor)
    // The ohm sign beside the value box.
    void InitPropertyPage(PropertyPageHost* page) override;
    CResistor();

    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    uint32_t GetProbeQuantities(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    // The label's value is the resistance.
    const double* KeptStampInput() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;
    // A resistance of 0 stamps a short: the links are collected.
    uint32_t GetStepTraits() override { return kStepNoPrepare | kStepNoEvents | kStepPlainAccept; }
};

// Its slider scales the label's value: position p shows 1 - 0.05 p of it,
// exactly 0 (an ideal short) at the end of the track.
class CVResistor : public CComponent {
public:
    DECLARE_SERIAL(CVResistor)
    // The ohm sign beside the value box.
    void InitPropertyPage(PropertyPageHost* page) override;
    CVResistor();

    void Serialize(CArchive& ar) override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    void CreateDefaultChildren() override;
    // The slider's reports go on to the value label, which scales itself.
    void SetControlState(CPart* handle, int state) override;
    CPart* CreateBlockCopy() override;
    uint32_t GetProbeQuantities(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;
};

// Terminals t1, t2 (the track's ends) and the wiper. The wiper position w
// (0 to 20) is the display state: w/20 of the track lies between A and the
// wiper, the rest between the wiper and B, where A, B are t1, t2, or t2, t1
// for orientations 2 and 3.
class CPot : public CComponent {
public:
    DECLARE_SERIAL(CPot)
    // The ohm sign beside the value box.
    void InitPropertyPage(PropertyPageHost* page) override;
    std::string GetSpiceParams() override;
    static constexpr int kSteps = 20;

    CPot();

    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    void SetControlState(CPart* handle, int state) override;
    void Draw(uint32_t drawFlags) override;
    void Deselect(uint32_t drawFlags) override;
    int ApplyRotation(int newOrientation, int oldOrientation, int result, int ignored, CFloatPoint centre, int ignored2,
                      int ignored3) override;
    CPart* CreateBlockCopy() override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    void ResetDisplayState() override;
    CPart* GetSliderChild() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    // The wiper position as the stamp uses it: the display state, at most 20.
    int GetWiper() const;
};

// An ideal short that blows when the current through it exceeds the value
// of its label (in amperes).
class CFuse : public CComponent {
public:
    DECLARE_SERIAL(CFuse)
    std::string GetSpiceParams() override;
    CFuse();

    void CreateDefaultChildren() override;
    void Draw(uint32_t drawFlags) override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    void AfterSolve() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;
};

// 1e-6 S in the dark; a light source whose area covers the point 24 units
// left of the LDR's centre adds 2.5e-6 S per unit of its light output.
class CLDR : public CComponent {
public:
    DECLARE_SERIAL(CLDR)
    std::string GetSpiceParams() override;
    // The two coefficients as the single-precision constants they are.
    static constexpr double kDarkConductance = static_cast<double>(1e-6f);
    static constexpr double kConductancePerLight = static_cast<double>(2.5e-6f);

    CLDR();
    ~CLDR() override;

    void SerializeLinks(CArchive& ar) override;
    int LinkLightSource(CPart* source) override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    CPart* GetLightSource() const { return light_; }
    // The conductance the stamp uses now.
    double GetConductance();

protected:
    void ForgetPart(CPart* gone) override;

private:
    CPart* light_ = nullptr;  // not owned
};

// Its lamp slider sets the resistance: 400 ohms at full light (position 0)
// up to 8000 ohms (19), 1 Mohm dark (20).
class CLDR_Lamp : public CComponent {
public:
    DECLARE_SERIAL(CLDR_Lamp)
    // The ohm sign beside the value box.
    void InitPropertyPage(PropertyPageHost* page) override;
    std::string GetSpiceParams() override;
    CLDR_Lamp();

    void CreateDefaultChildren() override;
    void SetControlState(CPart* handle, int state) override;
    void Draw(uint32_t drawFlags) override;
    int GetToolbarItems(CControlToolBarLayout& layout, int ignored) override;
    CPart* CreateBlockCopy() override;
    void Stamp(CMatrix& matrix) override;
    void ResetDisplayState() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;
};

// Its mercury column gives a temperature T in kelvin; the label's display
// factor becomes exp(B/T - B/298) with B = 3740, so that the label shows
// and the stamp uses the resistance at T.
class CThermistor : public CComponent {
public:
    DECLARE_SERIAL(CThermistor)
    // The ohm sign beside the value box.
    void InitPropertyPage(PropertyPageHost* page) override;
    std::string GetSpiceParams() override;
    static constexpr double kBeta = 3740.0;
    static constexpr double kBetaOver298 = 12.550335570469798;

    CThermistor();

    void CreateDefaultChildren() override;
    void SetControlState(CPart* handle, int state) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    CPart* CreateBlockCopy() override;
    void Stamp(CMatrix& matrix) override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    // exp(3740 / T - 12.550335570469798).
    static double FactorAt(double kelvin);
};
