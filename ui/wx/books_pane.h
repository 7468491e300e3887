// The Models and Blocks pages of the side tool bar: each shows one folder
// of design files as a rooted folder tree. A click on a Models file opens
// it; a Blocks file dragged onto a design view is added to its design as a
// module (ui/wx/blocks_pane.h).
#pragma once

#include <functional>
#include <string>

#include "ui/wx/draggable_tree.h"

class CDraggableFileStructure;

class CFilePane : public CDraggingSidePane {
public:
    // What the pages do with a design file; the desktop installs them.
    struct FileActions {
        std::function<void(const std::string& path)> openDocument;
        std::function<void(CVexoView* view, const std::string& path)> addModule;
    };
    static void SetFileActions(FileActions actions);
    static const FileActions& Actions();

    CFilePane(wxWindow* parent, const wxString& title, int templateId);
    ~CFilePane() override;

    // --- The page's operations ---
    bool IsItemEnabled(const wxTreeItemId& item, CVexoView* view) override = 0;
    void UpdateItemImages(const wxTreeItemId& item, CVexoView* view) override {
        (void)item;
        (void)view;
    }
    virtual void OpenSelected() = 0;
    virtual void DropFile(CVexoView* view, const std::string& path) = 0;
    // The tool tip's text (the tree's tool tip shows it).
    virtual std::string GetTooltipText() { return GetTooltip(); }
    virtual int GetFolderPicture() { return 0; }
    virtual int GetExpandedFolderPicture() { return 0; }
    virtual std::string GetFolderPath() { return {}; }
    virtual int GetFilePicture() { return 0; }
    virtual std::string GetTooltip() = 0;

    // Builds the tree, roots it at GetFolderPath() and walks back to the
    // current folder. The page calls it once its window exists.
    void OnInitDialog();
    // Re-roots the page at a folder (select only: walks to the path
    // without reloading). A page switched off does it once it is on the
    // screen again.
    void SetFolder(const std::string& path, bool selectOnly, bool rooted, bool fill);
    // The tree reports every expanding and collapsing.
    void SetCurrentFolder(const std::string& path);
    // The folder last expanded or collapsed ("NONE" before any), kept
    // while the page's window comes and goes.
    std::string CurrentFolder() const;
    // The side tool bar is going: the closing tree no longer moves the
    // current folder.
    void ClearInitialised() { initialised_ = false; }
    bool IsInitialised() const { return initialised_; }
    CDraggableFileStructure* Tree() const { return tree_; }
    int TemplateId() const { return templateId_; }

private:
    // The page on the screen again after it was switched off: the tree
    // is filled if that was asked for meanwhile, and walks to the
    // current folder.
    void CatchUp();

    bool initialised_ = false;
    // Switched off and not on the screen since: the tree is left as it is.
    bool away_ = false;
    // A fill asked for while the page was away.
    bool fillWaiting_ = false;
    int templateId_;
    CDraggableFileStructure* tree_ = nullptr;
};

// "Models": a click on a design file opens it.
class CBooksPane : public CFilePane {
public:
    static constexpr int kTemplate = 545;
    explicit CBooksPane(wxWindow* parent) : CFilePane(parent, "Models", kTemplate) { OnInitDialog(); }

    bool IsItemEnabled(const wxTreeItemId& item, CVexoView* view) override;
    void OpenSelected() override;
    void DropFile(CVexoView* view, const std::string& path) override;
    int GetFolderPicture() override;
    int GetExpandedFolderPicture() override;
    std::string GetFolderPath() override;
    int GetFilePicture() override;
    std::string GetTooltip() override;

protected:
    // For the Blocks page, which builds itself.
    CBooksPane(wxWindow* parent, const wxString& title, int templateId) : CFilePane(parent, title, templateId) {}
};
