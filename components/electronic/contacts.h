// The contact components: lever switches (SPST, SPDT, DPST, DPDT), push
// switches (push-to-make, push-to-break), the float switch and the relays
// (SPDT, DPDT).
//
// A closed contact is an ideal short of the network solver; an open one
// stamps nothing. Switches take their state from their handle (lever, key,
// water level); relays from the current in their coil, a series R-L branch
// of 102.5 ohms and 10 H that pulls in above 0.039 A and drops out below
// 0.0195 A. The contact state is the display state (0 released or off,
// 1 pressed, on or energised) and survives a reset of the simulation.
#pragma once

#include <cstdint>
#include <string>

#include "core/component.h"
#include "core/solver/state.h"

class CToggle;

// String-table ids of the ratings texts.
enum ContactRatings : int {
    kRatingsRelay = 25,
    kRatingsSwitch = 38,
    kRatingsFloatSwitch = 36569,
};

// t1 and t2, joined while on.
class CSPST : public CComponent {
public:
    DECLARE_SERIAL(CSPST)
    std::string GetSpiceParams() override;
    CSPST();

    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    void SetControlState(CPart* handle, int state) override;
    CPart* CreateBlockCopy() override;
    void Stamp(CMatrix& matrix) override;
    void ResetDisplayState() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    // The lever (null when there is none).
    CToggle* GetToggle();
};

// Schematic: common t1, to t2 when on, to t3 when off. Pictorial: common
// t2, to t1 when on, to t3 when off.
class CSPDT : public CSPST {
public:
    DECLARE_SERIAL(CSPDT)
    std::string GetSpiceParams() override;
    CSPDT();

    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    CPart* CreateBlockCopy() override;
    void Stamp(CMatrix& matrix) override;
    std::string& GetXmlClassName(std::string& out) override;
};

// Two poles switched together: pole1-t1, pole2-t1, pole2-t2, pole1-t2.
class CDPST : public CSPST {
public:
    DECLARE_SERIAL(CDPST)
    CDPST();

    void CreateDefaultChildren() override;
    void Stamp(CMatrix& matrix) override;
    std::string& GetXmlClassName(std::string& out) override;
};

// Two changeover poles: pole1-t1, pole2-t1, pole2-t2, pole2-t3, pole1-t2,
// pole1-t3; each common to its t2 when on, to its t3 when off.
class CDPDT : public CSPST {
public:
    DECLARE_SERIAL(CDPDT)
    CDPDT();

    void CreateDefaultChildren() override;
    void Stamp(CMatrix& matrix) override;
    std::string& GetXmlClassName(std::string& out) override;
};

// t1 and t2, joined while the key is held down. A key that is pressed and
// released before a step is accepted closes the contact for that step and
// opens it after.
class CPushMake : public CComponent {
public:
    DECLARE_SERIAL(CPushMake)
    std::string GetSpiceParams() override;
    static constexpr uint16_t kNothingPending = 2;

    CPushMake();

    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    void SetControlState(CPart* handle, int state) override;
    CPart* CreateBlockCopy() override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void ResetDisplayState() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    // Whether the contact is closed now.
    virtual bool IsClosed() const { return displayState == 1; }
    uint16_t GetPendingKey() const { return pendingKey_; }

private:
    uint16_t pendingKey_ = kNothingPending;
};

// Closed while the key is not held down.
class CPushBreak : public CPushMake {
public:
    DECLARE_SERIAL(CPushBreak)
    CPushBreak();

    void CreateDefaultChildren() override;
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override;
    bool IsClosed() const override { return displayState == 0; }
    std::string& GetXmlClassName(std::string& out) override;
};

// t1 and t2, joined while the water level code of its handle is above 5.
class CFloatSwitch : public CComponent {
public:
    DECLARE_SERIAL(CFloatSwitch)
    std::string GetSpiceParams() override;
    static constexpr int kClosedAbove = 5;
    static constexpr int kHighestLevel = 9;

    CFloatSwitch();

    void CreateDefaultChildren() override;
    void SetControlState(CPart* handle, int state) override;
    void Draw(uint32_t drawFlags) override;
    CPart* CreateBlockCopy() override;
    void Stamp(CMatrix& matrix) override;
    void ResetDisplayState() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;
};

// Terminals t1, relay-t1, relay-t2, t2, t3: the coil between relay-t1 and
// relay-t2 (with 0.0002439 S across it), the common t1 to t3 when released
// and to t2 when energised. The contact changes in the step after the coil
// current crossed its threshold; the picture one accepted step later.
class CRelaySPDT : public CComponent {
public:
    DECLARE_SERIAL(CRelaySPDT)
    std::string GetSpiceParams() override;
    static constexpr double kCoilResistance = 102.5;
    static constexpr double kCoilInductance = 10.0;
    static constexpr double kCoilLeak = 0.0002439;
    static constexpr double kPullIn = 0.039;
    static constexpr double kDropOut = 0.0195;

    CRelaySPDT();

    void PrepareStep() override;
    void Stamp(CMatrix& matrix) override;
    void FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) override;
    void AfterSolve() override;
    void ResetState() override;
    void ResetDisplayState() override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;

    // --- What the relay adds, in slot order. ---
    // Takes the coil voltage of the accepted step: the coil current decides
    // the contact for the next step.
    virtual void UpdateContact(double coilVoltage);
    // Shows a contact state: display state and picture.
    virtual void SetContactState(CCircuit* circuit, int state);

    const CLR& GetCoil() const { return coil_; }
    bool IsRedrawPending() const { return pendingRedraw_ != 0; }

protected:
    // The coil's terminals in the terminal array.
    virtual int CoilTerminal() const { return 1; }
    void StampCoil(CMatrix& matrix);

private:
    CLR coil_{kCoilResistance};
    int32_t pendingRedraw_ = 0;
};

// Terminals pole1-t1, pole2-t1, relay-t1, relay-t2, pole2-t2, pole2-t3,
// pole1-t2, pole1-t3: two changeover poles on one coil.
class CRelayDPDT : public CRelaySPDT {
public:
    DECLARE_SERIAL(CRelayDPDT)
    CRelayDPDT();

    void Stamp(CMatrix& matrix) override;
    std::string& GetXmlClassName(std::string& out) override;

protected:
    int CoilTerminal() const override { return 2; }
};
