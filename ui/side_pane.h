// The strip on the left edge of the main frame, without a toolkit. It
// shows one of two bars: the side tool bar (the Parts, Models, Blocks and
// Space pages) or the property bar of the part a design view selected, and
// it remembers the strip's width across every switch between them. The
// windows themselves are the host's (ui/wx/side_tool_bar.h and
// ui/wx/control_bar.h over the main frame); tests give a fake host.
#pragma once

#include <string>

class CCircuit;
class CPart;
class CDocumentView;

// The windows the side pane switches between.
class SidePaneHost {
public:
    virtual ~SidePaneHost() = default;

    // The pixel width of a dialog template (0 when it is missing).
    virtual int TemplateWidth(int templateId) const = 0;
    // The frame lays out its bars and client again / repaints.
    virtual void RecalcLayout() = 0;
    virtual void RepaintFrame() = 0;

    // --- The side tool bar ---
    virtual bool SideBarExists() const = 0;
    // Creates it from template 495; false on failure.
    virtual bool CreateSideBar() = 0;
    virtual bool IsSideBarEnabled() const = 0;
    virtual void EnableSideBar(bool enable) = 0;
    virtual void ShowSideBar(bool show) = 0;
    virtual int SideBarWidth() const = 0;
    // Setting the width lays the pages out again.
    virtual void SetSideBarWidth(int width) = 0;
    // Asks the pages' sheet to lay itself out again.
    virtual void PostRelayout() = 0;
    // Switches pages on and off (bit 1 Parts, 2 Models, 4 Blocks, 8 Space).
    virtual void TogglePages(int bits) = 0;
    // The page calls of the tool bar (only made when it exists).
    virtual void BindSpaceCircuit(CCircuit* design) = 0;
    virtual bool PartsPageExists() const = 0;
    virtual void RefreshPartsPage(CDocumentView* view) = 0;
    virtual bool IsSpacePageActive() const = 0;
    virtual void ResetSpacePage() = 0;
    virtual bool ModelsPageExists() const = 0;
    virtual bool BlocksPageExists() const = 0;
    // Roots a page at a folder (reloading its tree), or selects a file's
    // item without reloading.
    virtual void RootModelsPage(const std::string& path) = 0;
    virtual void SelectModelsItem(const std::string& path) = 0;
    virtual void RootBlocksPage(const std::string& path) = 0;
    virtual void SelectBlocksItem(const std::string& path) = 0;
    // The configured Models and Blocks folders.
    virtual std::string ModelsFolder() const = 0;
    virtual std::string BlocksFolder() const = 0;

    // --- The property bar ---
    virtual bool PropertyBarExists() const = 0;
    virtual CPart* PropertyBarPart() const = 0;
    // Builds the bar for the part from the template; false on failure.
    virtual bool CreatePropertyBar(int templateId, CPart* part) = 0;
    // Saves the bar's group states into its part and destroys it.
    virtual void DestroyPropertyBar() = 0;
    virtual int PropertyBarWidth() const = 0;
    virtual void SetPropertyBarWidth(int width) = 0;
    // Writes the shown part's values into the bar.
    virtual void WritePropertyBar() = 0;
};

class CSidePane {
public:
    // The side tool bar's template, whose width the strip starts with.
    static constexpr int kToolBarTemplate = 495;
    static constexpr int kPagesTemplate = 541;

    virtual ~CSidePane() = default;

    // Binds the pane to its windows; the remembered width starts as the
    // width of the pages' template or of the Space page's, the wider, plus
    // 10.
    bool Attach(SidePaneHost* host);
    // Shows the part's page (built from the template); 0 when the part is
    // shown already or the bar cannot be built.
    bool ShowPartProperties(int templateId, CPart* part);
    // Back to the side tool bar (creating it the first time).
    bool HidePartProperties();
    // Hides the properties when they show this part (every part's
    // destructor calls it).
    void HidePartPropertiesFor(const void* part);
    // Writes the part's values into the bar when it shows them (null: any
    // part); 0 when no property bar exists.
    bool RefreshPartProperties(const CPart* part);
    void ToggleVisible();
    void TogglePage(int bit);
    bool IsVisible() const { return !hidden_; }
    bool IsPropertiesShown() const { return propertiesShown_; }
    bool SetSpaceCircuit(CCircuit* design);
    void RefreshPartsPane(CDocumentView* view);
    void RefreshSpacePage();
    void SetModelsFolder(const std::string& path);
    void SelectModelsFile(const std::string& path);
    void SetBlocksFolder(const std::string& path);
    void SelectBlocksFile(const std::string& path);
    void ReloadFolders();
    int RememberedWidth() const { return width_; }

private:
    SidePaneHost* host_ = nullptr;
    bool propertiesShown_ = false;
    bool hidden_ = false;
    int width_ = 0;
};
