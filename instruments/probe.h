// The probe: a small coloured marker dropped on a part or a wire. It finds
// the object under its tip, learns the quantities that object reports, and
// records one value per quantity at every accepted step while a scope
// records, into rings of 9999 samples that the scope and the probe-data
// table read. A design holds at most four colour probes (numbers 0-3);
// number 4 is the loudspeaker's own probe, which reads its values from the
// loudspeaker's sound sample.
#pragma once

#include <cstdint>
#include <vector>

#include "core/part.h"

class CSoundSample;
class CWire;

class CProbe : public CPart {
public:
    DECLARE_SERIAL(CProbe)

    static constexpr int kRingSize = 9999;
    static constexpr uint32_t kNoTarget = 0xFFFF;
    static constexpr int kPictureSet = 134;
    static constexpr int kPictureSize = 15;
    // Selection indices over the sound sample: none.
    static constexpr int kNoSelection = -2000000010;

    // Archive construction: no sample buffer until the stored form is read.
    CProbe();
    // A new probe of a design: the first free colour, one plane of zeros,
    // no target.
    explicit CProbe(CCircuit* design);
    // The loudspeaker's probe: no design and no buffer; the loudspeaker
    // sets the sound sample and the mask.
    CProbe(int number, std::nullptr_t);
    ~CProbe() override;

    void Serialize(CArchive& ar) override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    CCircuit* GetCircuit() override { return circuit_; }
    void SetCircuit(CCircuit* circuit) override { circuit_ = circuit; }

    void Draw(uint32_t drawFlags) override;
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    bool CanDropHere(CCircuit* circuit) override;
    void Drop(CCircuit* circuit) override;
    void SelectIfLinked(CCircuit* other) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    bool HasInfoAt(int x, int y) override;
    uint32_t GetHitClass() override;
    int GetLayer() override;
    bool HasPropertyPage() override;
    bool IsEditablePart() override;

    // Finds the object under the tip. In attach mode the answer is always
    // yes once the probe lies where it may; in drop mode it is no where the
    // probe may not be dropped. `attachRect` is left empty when the target
    // marks no rectangle (a wire, or nothing found).
    bool FindTarget(CCircuit* circuit, CPart*& target, bool attachMode, CRect& attachRect);
    // Takes the object under the tip as target and sizes the rings to its
    // quantities (cleared when they change).
    void AttachToTarget();
    // Stores the target's values at sample index `index` (0-9998; the ring
    // start of the design is added).
    void RecordSample(int index);
    double GetSample(int index, uint32_t quantity) const;
    bool IsSampleValid(int index) const;
    // Appends the recorded values of the quantity, oldest first.
    void CopySamples(uint32_t quantity, std::vector<double>& out) const;

    // The frame about the probe in its colour (white with `erase`).
    virtual void DrawMarker(CPart* target, int erase);
    // Whether the target shows the probe itself (a knob or hand of a
    // mechanical component); then the probe draws no frame.
    virtual void MarkTarget(CPart* target, int clear);

    int Number() const { return number_; }
    CPart* Target() const { return target_; }
    uint32_t Mask() const { return mask_; }
    int PlaneCount() const { return planeCount_; }
    bool IsLifted() const { return lifted_ != 0; }
    bool IsMarked() const { return marked_ != 0; }
    uint16_t WireNode() const { return wireNode_; }

    // The loudspeaker's probe.
    CSoundSample* soundSample = nullptr;  // not owned
    int selectionStart = kNoSelection;
    int selectionEnd = kNoSelection;
    int selectionChanged = 0;

protected:
    void ForgetPart(CPart* gone) override;

private:
    void SetTarget(CPart* target);
    // Attaches to what lies under the tip; `place` moves the probe onto
    // its target's frame, or onto the grid when there is none.
    void AttachAt(bool place);
    // How many planes a probe records for a mask: one for no target.
    static int PlanesFor(uint32_t mask);
    void AllocatePlanes(int count);
    int PhysicalPosition(int index) const;
    int PlaneOf(uint32_t quantity) const;
    CPoint TipPoint() const;
    // The target's value of one quantity (0 without a target); a wire's
    // net is read in the probe's design.
    double TargetValue(uint32_t quantity);

    uint16_t number_ = 0;
    uint16_t wireNode_ = 0;
    CPart* target_ = nullptr;     // not owned
    CWire* wireTarget_ = nullptr;  // the target when it is a wire
    CCircuit* circuit_ = nullptr;  // not owned
    uint32_t mask_ = kNoTarget;
    int planeCount_ = 0;
    std::vector<double> samples_;  // planeCount_ x kRingSize, plane after plane
    int lifted_ = 0;
    int marked_ = 0;
    // The frame a press took the probe up from (it sat on its part) and the
    // picture's frame it took it up to; empty when no press lifted it.
    CRect pressedFrom_;
    CRect pressedTo_;
};

// A new probe of the design with its tip at the point, attached to what
// lies there; null when the design's four colours are taken.
CProbe* AddProbeAt(CCircuit& design, CPoint tip);

// Installs the probe's answers to the design (colour, attach, record,
// read, quantities, target). The probe's module does it at start; tests
// that replace the hooks call it again.
void InstallProbeHooks();
