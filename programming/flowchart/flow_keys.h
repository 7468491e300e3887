// The push keys of the flowchart parts: the start key and the program
// button of a flowchart head, the submit key of an input box, and the arrow
// key that older designs hold. Each is a CKey with a picture of its own and
// reports presses to its owner's SetControlState.
#pragma once

#include <cstdint>

#include "components/electronic/handles.h"

// Picture sets of the flowchart parts (resources/pictures/manifest.txt).
enum FlowPictureSet : int {
    kFlowStartSet = 560,
    kFlowStopSet = 561,
    kFlowWaitSet = 562,
    kFlowBeepSet = 563,
    kFlowStartButtonSet = 570,
    kFlowRecordButtonSet = 571,
    kFlowSubmitButtonSet = 572,
    kFlowMoreArrowSet = 573,
};

class CVisual;
// A picture set of the flowchart parts by id (null when the library lacks it).
CVisual* FlowPictures(int setId);

// Key states: up, pressed, and disabled (the submit key only).
enum FlowKeyState : uint16_t { kFlowKeyUp = 0, kFlowKeyPressed = 1, kFlowKeyDisabled = 2 };

class CFlowStartButton : public CKey {
public:
    DECLARE_SERIAL(CFlowStartButton)
    CFlowStartButton();
    void SetPictorial() override;
    // Left of the head (side 3), moved by (-10, -2).
    explicit CFlowStartButton(CPart* owner);
};

class CFlowRecordButton : public CKey {
public:
    DECLARE_SERIAL(CFlowRecordButton)
    CFlowRecordButton();
    void SetPictorial() override;
    // Left of the head, further left by its own width, and up by 2; with
    // the head's pictorial flag as its look.
    CFlowRecordButton(CPart* owner, int pictorialLook);
};

class CFlowSubmitButton : public CKey {
public:
    DECLARE_SERIAL(CFlowSubmitButton)
    CFlowSubmitButton();
    void SetPictorial() override;
    // Beside the input box on the side, disabled until the box waits.
    CFlowSubmitButton(int side, CPart* owner);

    // State 0 when enabled, else 2; drawn when the state changed.
    void SetEnabled(int flag, uint32_t drawFlags);
    // A disabled key ignores presses; the view hears 0 on press and 1 on
    // release whatever the key did.
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;

protected:
    // Its owner is the input box.
    const CRuntimeClass* GetOwnerClass() const override;
};

class CFlowMoreArrow : public CKey {
public:
    DECLARE_SERIAL(CFlowMoreArrow)
    CFlowMoreArrow();
    void SetPictorial() override;
    // Right of the owner, centred on its height.
    explicit CFlowMoreArrow(CPart* owner);
};
