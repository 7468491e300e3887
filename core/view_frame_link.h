// What the part model asks of the frame that holds the active design view:
// its block pane shows a control block's contents, drops them, or is
// marked for a refresh; a view also reaches its own frame through it (to
// close it). The desktop frame implements it and installs
// itself in the core context (Ctx().frameLink); without a frame the
// headless link answers, which does nothing.
#pragma once

class CPart;

class ViewFrameLink {
public:
    virtual ~ViewFrameLink() = default;
    // The block pane shows the control block's contents.
    virtual void ShowBlock(CPart* block) { (void)block; }
    // The block pane stops showing the control block (it is going away).
    virtual void DropBlock(CPart* block) { (void)block; }
    // The main view marks its block pane for a refresh.
    virtual void RefreshBlockPane() {}
    // Whether the frame shows its block pane, and its graph pane.
    virtual bool IsBlockPaneShown() const { return false; }
    virtual bool IsGraphPaneShown() const { return false; }
    // The frame's caption follows the document's name and state.
    virtual void RefreshTitle() {}
    // Shows (true) or hides the block pane.
    virtual void ToggleBlockPane(bool show) { (void)show; }
    // Hides the graph pane.
    virtual void HideGraphPane() {}
    // Shows the graph pane (in the block pane's place).
    virtual void ShowGraphPane() {}
    // Posts a close request to the frame, as its close box does (the
    // document may still ask to save); answers whether it was posted.
    virtual bool PostClose() { return false; }
};

// The installed frame link, or the headless one.
ViewFrameLink& ActiveFrameLink();
