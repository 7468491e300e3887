// CGroupBox: a dotted rectangle that gathers the parts lying inside it.
// Unlocked it is only a frame that its handles resize and is otherwise
// transparent to the mouse. Locked, it marks every part inside with option
// 0x10, a click anywhere in it selects the whole group so that it moves as
// one, and the handle parts inside stay usable. It draws no text.
#pragma once

#include <cstdint>

#include "text/text_label.h"

constexpr int kGroupBoxPropertyPage = 544;
constexpr int kIdGroupBoxLocked = 45027;

class CGroupBox : public CTextLabel {
public:
    DECLARE_SERIAL(CGroupBox)

    CGroupBox();
    ~CGroupBox() override;

    // --- The box's own operations. ---
    virtual bool IsMovableUnlocked();
    // Locking marks every part inside with option 0x10; unlocking clears it.
    virtual void SetLocked(bool lock);
    virtual bool IsLocked();

    // --- Part operations. ---
    void Serialize(CArchive& ar) override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    void OnMouseDrag(CCircuit* circuit, int x, int y) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    bool SelectsOnClick() override;
    bool CanDropHere(CCircuit* circuit) override;
    void Drop(CCircuit* circuit) override;
    void OnEditSuspendToggled() override;
    bool IsGroupBox() override;
    int ShowContainedParts(CCircuit* circuit) override;
    int ApplyContainedVisibility(int value) override;
    bool IsResizable() override;
    bool ContainsPoint(CPoint point) override;
    bool IntersectsRect(int left, int top, int right, int bottom) override;
    bool Overlaps(CPart* other) override;
    bool TouchesWire(CPart* wire, CCircuit* circuit, CPart* block) override;
    uint32_t GetHitClass() override;
    void Draw(uint32_t drawFlags) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    // The bring-to-front and send-to-back buttons.
    void InitPropertyPage(PropertyPageHost* page) override;

    CPart* GetPressedHandle() const { return pressedHandle_; }

    int32_t unlocked = 1;

protected:
    void ForgetPart(CPart* gone) override;

private:
    // Every part of the design, other than the box, lying inside it.
    template <class Fn>
    void ForEachPartInside(Fn&& fn);
    void MarkPartsInside(bool locked);
    void SetPressedHandle(CPart* handle);

    CPart* pressedHandle_ = nullptr;  // not owned
    bool askingDesign_ = false;       // a point test of the box is under way
};
