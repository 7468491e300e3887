// The bipolar transistors, the MOSFETs, the phototransistor and the
// opto-isolator. The bipolar devices are a transport model of two
// junctions (core/solver/state.h): the base-emitter junction's current,
// divided by the gain, is the base current and, undivided, the collector
// current; the base-collector junction carries a fifth of its current into
// the base and the reverse transport current. The MOSFETs use the cell
// model of a field-effect channel, which exchanges drain and source when
// the drain voltage turns negative. The phototransistor and the isolator
// have an internal base node.
#pragma once

#include <string>

#include "core/component.h"
#include "core/solver/state.h"

class CValue;
class CVisual;

// String-table ids of the ratings texts and messages.
enum TransistorRatings : int {
    kRatingsNPN = 19,
    kRatingsPNP = 20,
    kRatingsIsolator = 4107,
    kRatingsPhotoQ = 4108,
    kRatingsMOSFETn = 4130,
    kRatingsMOSFETp = 4131,
};
enum TransistorMessages : int {
    kMsgReverseBaseEmitter = 14,
    kMsgCollectorEmitter = 15,
    kMsgCollectorBase = 17,
    kMsgDrainSource = 4132,
    kMsgGateVoltage = 4133,
};

// The transistors' property page, its flip buttons and their bitmaps.
constexpr int kPageTransistor = 584;
constexpr int kFlipVerticalButton = 45242;
constexpr int kFlipHorizontalButton = 45243;
constexpr int kFlipVerticalBitmap = 6013;
constexpr int kFlipHorizontalBitmap = 6014;

// The orientation digit a transistor's turn hands to its view, for the
// orientation n the turn reaches (direction 1 clockwise, 0 anticlockwise);
// -1 for an n outside 0-7 (an empty setting).
int TransistorTurnDigit(int n, int direction);
// A property-bar turn by that table: the next allowed orientation in the
// direction, handed to the view as its orientation digit.
void RotateByTransistorTable(CComponent& part, int direction);

// The gain a stamp may divide by: the label's value, or 0.01 for a gain of
// 0 or below or not a number (only a damaged file gives one).
double UsableGain(double gain);

// Terminals collector, base, emitter.
class CNPN : public CComponent {
public:
    DECLARE_SERIAL(CNPN)
    static constexpr double kDefaultGain = 100.0;

    CNPN();
    // Its results are read the base way, and its junctions read its own
    // terminals (so do a PNP's).
    uint32_t GetStepTraits() override { return kStepPlainRead | kStepLocalEvents; }

    void Serialize(CArchive& ar) override;
    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    void LoadRatings(int stringId) override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    void AfterSolve() override;
    void RotateByStep(int direction) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    // The gain label's value (0 without a label).
    double GetGain();
    // The voltage ratings, then the base check, then the junctions' rebase.
    void CheckJunctionRatings();

    double vceRating = 1000.0;
    double vcbRating = 1000.0;
    double vbeReverseRating = 1000.0;
    CDiodeModel baseEmitter;
    CDiodeModel baseCollector;

protected:
    CNPN(const char* pictureClass, int ratingsId);
    // +1 for the NPN, -1 for the PNP; and its terminals.
    virtual int Polarity() const { return 1; }
    CTerminal* Collector() const { return GetTerminal(Polarity() > 0 ? 0 : 2); }
    CTerminal* Base() const { return GetTerminal(1); }
    CTerminal* Emitter() const { return GetTerminal(Polarity() > 0 ? 2 : 0); }
};

// Terminals emitter, base, collector: the NPN's mirror image.
class CPNP : public CNPN {
public:
    DECLARE_SERIAL(CPNP)
    CPNP();

    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;

protected:
    int Polarity() const override { return -1; }
};

// Terminals drain, gate, source. Conducts in either direction: the model
// exchanges the roles of the two channel terminals.
class CMOSFETn : public CComponent {
public:
    DECLARE_SERIAL(CMOSFETn)
    CMOSFETn();

    void LoadRatings(int stringId) override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    uint32_t GetStepTraits() override { return kStepLocalEvents; }
    void AfterSolve() override;
    std::string& GetXmlClassName(std::string& out) override;

    // The drain-source and gate voltage limits.
    void CheckRatings();

    CFET_Model model;
    double vdsRating = 1000.0;
    double vgsRating = 1000.0;

protected:
    CMOSFETn(const char* pictureClass, int ratingsId);
};

class CMOSFETp : public CMOSFETn {
public:
    DECLARE_SERIAL(CMOSFETp)
    CMOSFETp();

    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    std::string& GetXmlClassName(std::string& out) override;
};

// Terminals collector and emitter; its lamp handle sets the light, which
// its label shows as the current the light gives (0.1 uA dark to 2 mA).
// The display state is the light level 0 ... 20.
class CPhotoQ : public CComponent {
public:
    DECLARE_SERIAL(CPhotoQ)
    std::string GetSpiceParams() override;
    static constexpr int kLevels = 20;

    CPhotoQ();

    void CountInternalNodes(uint16_t* counter) override;
    void CreateDefaultChildren() override;
    void SetControlState(CPart* handle, int state) override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    uint32_t GetStepTraits() override { return kStepLocalEvents; }
    void AfterSolve() override;
    void Draw(uint32_t drawFlags) override;
    void ResetDisplayState() override;
    CPart* CreateBlockCopy() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    uint16_t baseNode = 0;
    CDiodeModel baseCollector;
    CDiodeModel baseEmitter;
};

// Terminals collector, anode, cathode, emitter: an LED whose current puts
// 1.2 % of itself into the base of a phototransistor. The display state is
// the LED's brightness, shown by a glow picture over the part.
class CIsolator : public CComponent {
public:
    DECLARE_SERIAL(CIsolator)
    static constexpr double kLedKnee = 0.967;
    static constexpr int kGlowSet = 415;

    CIsolator();

    void CountInternalNodes(uint16_t* counter) override;
    void LoadRatings(int stringId) override;
    void Stamp(CMatrix& matrix) override;
    bool StampsFollowOwnSwitches() override { return true; }
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    uint32_t GetStepTraits() override { return kStepLocalEvents; }
    void AfterSolve() override;
    void Draw(uint32_t drawFlags) override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    // The LED's current at the last accepted step.
    double GetLedCurrent() const;

    uint16_t baseNode = 0;
    double vledRating = 1000.0;
    double vceRating = 1000.0;
    CDiodeModel led;
    CDiodeModel baseCollector;
    CDiodeModel baseEmitter;

private:
    CVisual* glow_ = nullptr;  // the shared glow pictures; not owned
};
