// The main window: an MDI parent (GTK shows the document windows as
// maximised tabs) with the menus, the toolbar and the status bar built
// from the command table. It makes the document windows for the
// application and routes commands: its own, then the active view's, the
// document's and the application's.
#pragma once

#include <wx/docview.h>
#include <wx/mdi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/vexo_app.h"
#include "app/vexo_doc.h"
#include "platform/services.h"
#include "shell/status_panes.h"
#include "ui/side_pane.h"

// wx takes window and item ids below 32767 only: command ids map into
// 6068 and up, clear of wx's own ids (5000 to 5999).
constexpr int kWxIdOffset = 26700;
constexpr int ToWxId(int command) { return command - kWxIdOffset; }
constexpr int FromWxId(int id) { return id + kWxIdOffset; }

class CVexoFrame;
class CVexoView;
class wxToolBar;
class CSideToolBar;
class CVexoControlBar;

class CMainFrame : public wxMDIParentFrame,
                   public MainFrameLink,
                   public DocumentWindowFactory,
                   private SidePaneHost {
public:
    explicit CMainFrame(CVexoApp& app);
    ~CMainFrame() override;

    // --- Commands. ---
    // Runs a command as a menu, button or accelerator would; true when
    // someone handled it.
    bool RouteCommand(int id);
    // The state of a command's item (enabled, checked).
    void RouteUpdate(CmdUI& ui);
    void SetStatusText(const std::string& text);
    // The message pane's text.
    std::string StatusText() const;
    // Refreshes the two indicator panes (281 and 280).
    void UpdateIndicators();
    std::string IndicatorText(int pane) const;
    // Hands every new text of a status pane, as the pane takes it, to
    // `watcher` (none when empty): a text that stays only until the next
    // step tick is seen though the pane has moved on before anyone looks.
    using StatusWatcher = std::function<void(int pane, const std::string& text)>;
    void WatchStatusPanes(StatusWatcher watcher);

    // --- Document windows. ---
    CVexoView* CreateDocumentWindow(CVexoDoc* document) override;
    void CloseDocumentWindow(CVexoDoc* document) override;
    void ShowDocumentWindow(CVexoDoc* document) override;
    CVexoFrame* GetActiveDocumentFrame() const;
    const std::vector<CVexoFrame*>& Frames() const { return frames_; }
    void OnFrameActivated(CVexoFrame* frame);
    // A window has gone (no window names the document any more): the
    // document closes and the window shown now has the active view.
    void OnFrameClosed(CVexoDoc* document);
    void ForgetFrame(CVexoFrame* frame);
    // Closes every document window; with `ask`, every changed design is
    // asked about first (each brought to the front) and nothing closes
    // unless all answers let it: false when the user kept them open.
    bool CloseAllDocuments(bool ask);

    // --- Recent files (the framework's profile, "vexo.ini"). ---
    void AddRecentFile(const std::string& path);
    std::vector<std::string> RecentFiles() const;
    // [Settings] PreviewPages of the same profile: read at start, kept in
    // memory and written back when the main frame goes (when not 0).
    int PreviewPages() const { return previewPages_; }
    void SetPreviewPages(int pages) { previewPages_ = pages; }
    bool Destroy() override;

    // --- MainFrameLink ---
    void ShowPartProperties(CPart* part, CDocumentView* view) override;
    void ShowToolbar(bool show) override;
    // Request 0 hides, 1 shows, 59392 toggles; others change nothing.
    int ShowToolbarRequest(int request);
    void SetSpaceCircuit(CCircuit* design) override;
    CCircuit* GetSpaceCircuit() const override;
    void UpdateSideBar(CDocumentView* view) override;
    void SelectModelsFile(const std::string& path) override;
    void RefreshPartPane(int mode) override;
    void TakeTypedEntries() override;
    void HideSidePaneForPreview(int hide) override;
    void ReleasePanes(CDocumentView* view) override;
    CDocumentView* GetActiveView() override;
    CVexoDoc* GetActiveDocument() override;
    bool IsToolbarShown() const override;
    CPart* GetShownPart() override { return shownPart_; }
    CCircuit* GetShownDesign() override;

    CVexoApp& App() { return app_; }
    wxToolBar* Toolbar() const { return toolbar_; }
    // --- The side pane (left of the document windows). ---
    CSidePane& SidePane() { return sidePane_; }
    CSideToolBar* SideToolBar() const { return sideToolBar_; }
    CVexoControlBar* PropertyBar() const { return propertyBar_; }
    // The shown part is gone: the property bar goes with it.
    void HidePartPropertiesFor(const void* part);
    // The shown part's values again in the bar (null: whichever it shows).
    void UpdatePropertyBar(const void* part);
    // Lays out the side pane and the document windows.
    void LayoutSidePane();

    // The status bar: one that shows a changed pane with the next paint.
    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;
    // A menu item's or toolbar button's help over the message pane; the
    // program's text rests beneath it (CMessagePane).
    void DoGiveHelp(const wxString& text, bool show) override;

private:
    // The command's own road: help mode, the frame, the view, the document.
    bool RouteCommandToTarget(int id);
    void BuildMenus();
    void BuildToolbar();
    void OnMenu(wxCommandEvent& event);
    void OnUpdateUi(wxUpdateUIEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);
    bool OwnCommand(int id);
    bool OwnUpdate(CmdUI& ui);
    void LoadRecentFiles();
    void SaveRecentFiles();
    // The File menu's entries for the recent files, newest first.
    void ShowRecentFiles();
    bool SidePaneCommand(int id);
    // Home (the home box) and the Models and Blocks folder commands
    // (shell/wx/main_frame_home.cpp).
    bool HomeAndFolderCommand(int id);
    // What the Models and Blocks pages do with a design file.
    void InstallFilePaneActions();
    void SidePaneUpdate(CmdUI& ui);
    void RefreshPartFor(CPart* part);

    // --- SidePaneHost ---
    int TemplateWidth(int templateId) const override;
    void RecalcLayout() override;
    void RepaintFrame() override;
    bool SideBarExists() const override;
    bool CreateSideBar() override;
    bool IsSideBarEnabled() const override;
    void EnableSideBar(bool enable) override;
    void ShowSideBar(bool show) override;
    int SideBarWidth() const override;
    void SetSideBarWidth(int width) override;
    void PostRelayout() override;
    void TogglePages(int bits) override;
    void BindSpaceCircuit(CCircuit* design) override;
    bool PartsPageExists() const override;
    void RefreshPartsPage(CDocumentView* view) override;
    bool IsSpacePageActive() const override;
    void ResetSpacePage() override;
    bool ModelsPageExists() const override;
    bool BlocksPageExists() const override;
    void RootModelsPage(const std::string& path) override;
    void SelectModelsItem(const std::string& path) override;
    void RootBlocksPage(const std::string& path) override;
    void SelectBlocksItem(const std::string& path) override;
    std::string ModelsFolder() const override;
    std::string BlocksFolder() const override;
    bool PropertyBarExists() const override;
    CPart* PropertyBarPart() const override;
    bool CreatePropertyBar(int templateId, CPart* part) override;
    void DestroyPropertyBar() override;
    int PropertyBarWidth() const override;
    void SetPropertyBarWidth(int width) override;
    void WritePropertyBar() override;

    CVexoApp& app_;
    wxToolBar* toolbar_ = nullptr;
    std::vector<CVexoFrame*> frames_;
    CVexoFrame* activeFrame_ = nullptr;
    CPart* shownPart_ = nullptr;
    CDocumentView* shownView_ = nullptr;
    CSampleRatePane ratePane_;
    CMessagePane messagePane_;
    wxFileHistory history_;
    wxMenu* fileMenu_ = nullptr;
    wxMenuItem* recentSeparator_ = nullptr;
    int previewPages_ = 0;
    CSidePane sidePane_;
    CSideToolBar* sideToolBar_ = nullptr;
    bool sideToolBarEnabled_ = true;
    CVexoControlBar* propertyBar_ = nullptr;
    bool hiddenForPreview_ = false;
};
