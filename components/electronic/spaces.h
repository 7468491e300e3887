// Parts that designs may hold without offering them as commands: the
// resizable space (an empty rectangle the user sizes with a resize frame,
// drawn as an outline) and the two opto containers, which carry no
// behaviour and exist so that designs holding them load and save.
#pragma once

#include <cstdint>

#include "core/component.h"

class CPartResize;

// The space's tool-bar command and the picture of its button.
constexpr int kSpaceToolbarCommand = 36009;
constexpr int kSpaceToolbarBitmap = 4244;

class CGenericResizableSpace : public CComponent {
public:
    DECLARE_SERIAL(CGenericResizableSpace)
    // The size a space is created with, and its largest size.
    static constexpr int kDefaultWidth = 320;
    static constexpr int kDefaultHeight = 160;
    static constexpr int kDefaultMaxWidth = 640;
    static constexpr int kDefaultMaxHeight = 320;

    CGenericResizableSpace();
    CGenericResizableSpace(int width, int height, int maxWidth, int maxHeight);
    ~CGenericResizableSpace() override;

    void Serialize(CArchive& ar) override;
    // A fresh resize frame (an old one is taken out of the children and
    // deleted first); the space has no terminals.
    void CreateDefaultChildren() override;
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    void OnMouseDrag(CCircuit* circuit, int x, int y) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    void EndResize() override;
    bool IsResizable() override;
    int GetLayer() override;
    void Draw(uint32_t drawFlags) override;
    void Deselect(uint32_t drawFlags) override;
    int GetToolbarItems(CControlToolBarLayout& layout, int ignored) override;
    // The button of command 36009 with picture 4244: answers 1. The
    // command itself does nothing on a plain space.
    int GetToolButtons(int a, int b) override;
    int OnToolbarCommand(int a, int b, int c) override;
    void AfterSolve() override;

    // --- What the space adds. ---
    // Draws what the area holds, into its off-screen copy; nothing here.
    virtual void DrawContents();

    CPartResize* GetResizeFrame() const { return frame_; }

    CRect dragStart;
    int32_t width = kDefaultWidth;
    int32_t height = kDefaultHeight;
    int32_t maxWidth = kDefaultMaxWidth;
    int32_t maxHeight = kDefaultMaxHeight;

protected:
    void ForgetPart(CPart* gone) override;

private:
    // Makes `frame` the space's frame and child.
    void AdoptFrame(CPartResize* frame);
    void DropFrame();

    CPartResize* frame_ = nullptr;  // owned, also a child
};

class COptoContainerList : public CPart {
public:
    DECLARE_SERIAL(COptoContainerList)
};

// Files before version 402 store only the part fields; later ones the
// design link too.
class COptoContainer : public CPartCircuit {
public:
    DECLARE_SERIAL(COptoContainer)
    static constexpr uint16_t kCircuitLinkVersion = 402;

    void Serialize(CArchive& ar) override;
};
