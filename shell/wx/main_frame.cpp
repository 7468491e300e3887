#include "shell/wx/main_frame.h"

#include <wx/accel.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <map>
#include <vector>

#include "app/app_services.h"
#include "app/document_list.h"
#include "core/circuit.h"
#include "core/context.h"
#include "platform/saturate.h"
#include "platform/settings_file.h"
#include "platform/string_table.h"
#include "shell/command_table.h"
#include "shell/parts_library.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/wx/desktop_paths.h"
#include "shell/wx/desktop_print.h"
#include "shell/wx/space_view_link.h"
#include "shell/wx/vexo_frame.h"
#include "shell/wx/view_routing.h"
#include "ui/wx/books_pane.h"
#include "ui/wx/wx_strings.h"

namespace {

constexpr int kIdsAppTitle = 128;
constexpr int kRecentCount = 4;
constexpr const char* kProfileName = "vexo.ini";


// The command state as wx keeps it for a menu item or a tool.
class WxCmdUI : public CmdUI {
public:
    explicit WxCmdUI(wxUpdateUIEvent& event) : event_(event) {}
    int Id() const override { return FromWxId(event_.GetId()); }
    void Enable(bool on) override { event_.Enable(on); }
    void SetCheck(int state) override { event_.Check(state != 0); }

private:
    wxUpdateUIEvent& event_;
};

CCircuit* ActiveDesign() {
    CVexoView* view = ViewCtx().activeView;
    return view ? view->GetDesign() : nullptr;
}

bool IsPartCommand(int id) { return id >= kCmdPartFirst && id <= kCmdPartLast; }

// Beyond its text the sample-rate pane holds its margins and, as the last
// pane, the size grip.
constexpr int kRatePaneSlack = 48;

bool IsSidePaneCommand(int id) {
    return id == kCmdSidePane || id == kCmdPartsPane || id == kCmdModelsPane || id == kCmdBlocksPane || id == kCmdSpacePane;
}

// The frame's own commands that work with or without a design: the home
// box and the Models and Blocks folders.
bool IsHomeOrFolderCommand(int id) {
    return id == kCmdHome || id == kCmdModelsFolder || id == kCmdBlocksFolder || id == kCmdRefreshFolders ||
           id == kCmdResetFolders;
}

}  // namespace

CMainFrame::CMainFrame(CVexoApp& app)
    : wxMDIParentFrame(nullptr, wxID_ANY, FromUtf8(LoadStringResource(kIdsAppTitle)), wxDefaultPosition,
                       wxSize(1024, 768)),
      app_(app),
      history_(kRecentCount, ToWxId(kCmdRecentFirst)) {
    BuildMenus();
    BuildToolbar();
    CreateStatusBar(3);
    const int widths[] = {-1, 160, 180};
    GetStatusBar()->SetStatusWidths(3, widths);
    SetStatusText(SplitCommandString(LoadStringResource(7)).help);
    DragAcceptFiles(true);
    {
        wxLogNull quiet;
        wxImage icon;
        if (icon.LoadFile(FromUtf8(DesktopResourcePath("desktop/vexo.png")), wxBITMAP_TYPE_PNG)) {
            wxIcon i;
            i.CopyFromBitmap(wxBitmap(icon));
            SetIcon(i);
        }
    }
    Bind(wxEVT_MENU, &CMainFrame::OnMenu, this);
    Bind(wxEVT_TOOL, &CMainFrame::OnMenu, this);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUi, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
    LoadRecentFiles();
    InstallDesktopPrintAndHelp(this);
    // The side pane left of the document windows, showing its tool bar.
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { LayoutSidePane(); });
    InstallSpaceViewLink(this);
    InstallFilePaneActions();
    sidePane_.Attach(this);
    sidePane_.HidePartProperties();
}

bool CMainFrame::Destroy() {
    // The program ends with its main frame: the preview page count goes
    // back to the profile (as the framework keeps it, only when set).
    if (previewPages_ != 0) SettingsFile(kProfileName).WriteString("Settings", "PreviewPages", std::to_string(previewPages_));
    return wxMDIParentFrame::Destroy();
}

CMainFrame::~CMainFrame() {
    CFilePane::SetFileActions({});
    RemoveDesktopPrintAndHelp(this);
    RemoveSpaceViewLink(this);
    if (&TheMainFrame() == this) SetMainFrameLink(nullptr);
}

// --- Menus and toolbar ---

namespace {

// The Insert menu's families as submenus ('&' in a name is shown as it is).
void AppendInsertItems(wxMenu& menu, const std::vector<InsertMenuNode>& nodes) {
    for (const InsertMenuNode& node : nodes) {
        wxString label = FromUtf8(node.label);
        label.Replace("&", "&&");
        if (node.id == 0) {
            auto* sub = new wxMenu;
            AppendInsertItems(*sub, node.children);
            menu.AppendSubMenu(sub, label);
        } else {
            menu.Append(ToWxId(node.id), label, FromUtf8(CommandTextsFor(node.id).help));
        }
    }
}

}  // namespace

namespace {

// A status bar whose changed pane is drawn with the next paint rather than
// at once. Drawing at once draws the whole frame, and the toolbar's help
// text comes while a design window is still being laid out (the pointer
// resting on a button as a design opens): GTK would then draw notebooks
// it has not sized yet.
class CStatusBar : public wxStatusBar {
public:
    CStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name)
        : wxStatusBar(parent, id, style, name) {}

    CMainFrame::StatusWatcher watcher;

protected:
    // Called for every pane whose text changed, whoever changed it.
    void DoUpdateStatusText(int number) override {
        if (watcher) watcher(number, ToUtf8(GetStatusText(number)));
        wxRect rect;
        if (GetFieldRect(number, rect)) RefreshRect(rect);
        else Refresh();
    }
};

}  // namespace

wxStatusBar* CMainFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) {
    auto* bar = new CStatusBar(this, id, style, name);
    bar->SetFieldsCount(number);
    return bar;
}

void CMainFrame::BuildMenus() {
    std::map<MenuId, wxMenu*> menus;
    const std::pair<MenuId, const char*> order[] = {
        {MenuId::File, "&File"},         {MenuId::Edit, "&Edit"},       {MenuId::View, "&View"},
        {MenuId::Insert, "&Insert"},     {MenuId::Simulation, "&Simulation"}, {MenuId::Options, "&Options"},
        {MenuId::Window, "&Window"},     {MenuId::Help, "&Help"},
    };
    for (const auto& [id, title] : order) menus[id] = new wxMenu;
    for (const CommandRow& row : CommandTable()) {
        wxMenu* menu = menus[row.menu];
        if (row.id == kCmdExit) menu->AppendSeparator();
        wxString label = FromUtf8(row.label);
        if (*row.accel) label += "\t" + FromUtf8(row.accel);
        const wxString help = FromUtf8(CommandTextsFor(row.id).help);
        if (row.checkable) menu->AppendCheckItem(ToWxId(row.id), label, help);
        else menu->Append(ToWxId(row.id), label, help);
    }
    AppendInsertItems(*menus[MenuId::Insert], InsertMenuTree());
    // The commands without a menu entry get their keys from the frame's
    // accelerator table (keys the focused window leaves come up to it).
    std::vector<wxAcceleratorEntry> keys;
    for (const CommandRow& row : AcceleratorOnlyCommands()) {
        wxAcceleratorEntry key;
        if (key.FromString(FromUtf8(row.accel))) keys.emplace_back(key.GetFlags(), key.GetKeyCode(), ToWxId(row.id));
    }
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
    fileMenu_ = menus[MenuId::File];
    auto* bar = new wxMenuBar;
    for (const auto& [id, title] : order) {
        // GTK's MDI parent fills in the Window menu itself.
        if (id == MenuId::Window) {
            delete menus[id];
            continue;
        }
        bar->Append(menus[id], title);
    }
    SetMenuBar(bar);
}

void CMainFrame::BuildToolbar() {
    toolbar_ = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT, ToWxId(kCmdToolbar));
    toolbar_->SetToolBitmapSize(wxSize(24, 24));
    // A missing picture leaves blank buttons, without a message.
    wxLogNull quiet;
    wxImage normal, disabled;
    normal.LoadFile(FromUtf8(DesktopResourcePath("toolbar/toolbar_6009.png")), wxBITMAP_TYPE_PNG);
    disabled.LoadFile(FromUtf8(DesktopResourcePath("toolbar/toolbar_6011.png")), wxBITMAP_TYPE_PNG);
    // The strips' first pixel is their background: it lets the bar show
    // through, as the toolbar's own face.
    for (wxImage* strip : {&normal, &disabled})
        if (strip->IsOk()) strip->SetMaskColour(strip->GetRed(0, 0), strip->GetGreen(0, 0), strip->GetBlue(0, 0));
    int index = 0;
    for (int id : ToolbarLayout()) {
        if (id == 0) {
            toolbar_->AddSeparator();
            continue;
        }
        wxBitmap image, grey;
        const wxRect cell(index * 24, 0, 24, 24);
        if (normal.IsOk() && normal.GetWidth() >= cell.GetRight() + 1 && normal.GetHeight() >= 24)
            image = wxBitmap(normal.GetSubImage(cell));
        else
            image = wxBitmap(24, 24);
        if (disabled.IsOk() && disabled.GetWidth() >= cell.GetRight() + 1 && disabled.GetHeight() >= 24)
            grey = wxBitmap(disabled.GetSubImage(cell));
        const CommandTexts texts = CommandTextsFor(id);
        const CommandRow* row = FindCommand(id);
        toolbar_->AddTool(ToWxId(id), FromUtf8(texts.tip), image, grey, row && row->checkable ? wxITEM_CHECK : wxITEM_NORMAL,
                          FromUtf8(texts.tip), FromUtf8(texts.help));
        ++index;
    }
    toolbar_->Realize();
}

// --- Commands ---

void CMainFrame::OnMenu(wxCommandEvent& event) {
    if (!RouteCommand(FromWxId(event.GetId()))) event.Skip();
}

bool CMainFrame::OwnCommand(int id) {
    if (SidePaneCommand(id)) return true;
    if (HomeAndFolderCommand(id)) return true;
    if (HandleDesktopPrintHelpCommand(*this, id)) return true;
    switch (id) {
        case kCmdToolbar: ShowToolbarRequest(kCmdToolbar); return true;
        case kCmdStatusBar:
            if (wxStatusBar* bar = GetStatusBar()) {
                bar->Show(!bar->IsShown());
                PostSizeEvent();
            }
            return true;
        case kCmdNew: app_.OnFileNew(); return true;
        case kCmdOpen: app_.OnFileOpen(); return true;
        case kCmdExit: Close(); return true;
        case kCmdClose:
            if (CVexoFrame* frame = GetActiveDocumentFrame()) frame->Close();
            return true;
        default: break;
    }
    if (id >= kCmdRecentFirst && id < kCmdRecentFirst + kRecentCount) {
        const size_t i = static_cast<size_t>(id - kCmdRecentFirst);
        if (i < history_.GetCount()) app_.OpenDocumentFile(ToUtf8(history_.GetHistoryFile(i)));
        return true;
    }
    return false;
}

bool CMainFrame::RouteCommand(int id) {
    // A command that turns an option of the design the Space page shows
    // (a View menu toggle, Undo, an option command) leaves the page showing
    // it as the design now holds it.
    // Only the active design is read, before and after: the page may still
    // name a design that a Reload replaced, and a command may close or
    // reload the one it shows.
    CCircuit* const active = ActiveDesign();
    CCircuit* const shown = active && GetSpaceCircuit() == active ? active : nullptr;
    const uint32_t flags = shown ? shown->GetStoredFlags() : 0;
    const uint32_t flags2 = shown ? shown->GetFlags2() : 0;
    const bool handled = RouteCommandToTarget(id);
    if (shown && ActiveDesign() == shown && GetSpaceCircuit() == shown &&
        (shown->GetStoredFlags() != flags || shown->GetFlags2() != flags2))
        BindSpaceCircuit(shown);
    return handled;
}

bool CMainFrame::RouteCommandToTarget(int id) {
    if (InterceptForContextHelp(*this, id)) return true;
    if (OwnCommand(id)) return true;
    CVexoFrame* frame = GetActiveDocumentFrame();
    CVexoView* view = frame ? frame->GetDesignView() : nullptr;
    if (view && view_routing::Command(*view, id)) return true;
    // Part-adding commands belong to the view alone.
    if (IsPartCommand(id)) return view != nullptr;
    CVexoDoc* doc = frame ? frame->GetDocument() : nullptr;
    if (doc && doc->OnCommand(id)) {
        if (id == kCmdSaveAs && !doc->GetPathName().empty()) AddRecentFile(doc->GetPathName());
        return true;
    }
    if (!frame) return false;
    // What the view does not offer (yet) the frame does the plain way.
    CCircuit* design = view ? view->GetDesign() : nullptr;
    switch (id) {
        case kCmdSave:
            if (doc && doc->DoFileSave() && !doc->GetPathName().empty()) AddRecentFile(doc->GetPathName());
            return true;
        case kCmdBlockContents: frame->ToggleBlockPane(!frame->IsBlockPaneShown()); return true;
        case kCmdPause:
            if (design) design->SetPaused(design->IsPaused() ? 0 : 1);
            return true;
        default: return false;
    }
}

bool CMainFrame::OwnUpdate(CmdUI& ui) {
    CCircuit* design = ActiveDesign();
    const bool unlocked = !design || !design->IsLocked();
    if (IsDesktopPrintHelpCommand(ui.Id()) || IsHomeOrFolderCommand(ui.Id())) {
        ui.Enable(true);
        return true;
    }
    switch (ui.Id()) {
        case kCmdToolbar:
            ui.SetCheck(IsToolbarShown());
            if (design) ui.Enable(unlocked);
            return true;
        case kCmdStatusBar:
            ui.SetCheck(GetStatusBar() && GetStatusBar()->IsShown());
            if (design) ui.Enable(unlocked);
            return true;
        default: break;
    }
    if (IsSidePaneCommand(ui.Id())) {
        SidePaneUpdate(ui);
        return true;
    }
    return false;
}

void CMainFrame::RouteUpdate(CmdUI& ui) {
    if (OwnUpdate(ui)) return;
    CVexoFrame* frame = GetActiveDocumentFrame();
    CVexoView* view = frame ? frame->GetDesignView() : nullptr;
    if (view && view_routing::UpdateCommand(*view, ui)) return;
    CVexoDoc* doc = frame ? frame->GetDocument() : nullptr;
    if (doc && doc->OnUpdateCommand(ui)) return;
    const int id = ui.Id();
    CCircuit* design = view ? view->GetDesign() : nullptr;
    if (IsPartCommand(id)) {
        ui.Enable(design && design->IsEditAllowed(1, true));
        return;
    }
    switch (id) {
        case kCmdNew:
        case kCmdOpen:
        case kCmdExit:
            ui.Enable(true);
            return;
        case kCmdSave:
        case kCmdSaveAs:
        case kCmdClose:
            ui.Enable(doc != nullptr);
            return;
        case kCmdPause:
            ui.Enable(design != nullptr);
            ui.SetCheck(design && design->IsPaused());
            return;
        case kCmdBlockContents:
            ui.Enable(frame != nullptr);
            ui.SetCheck(frame && frame->IsBlockPaneShown());
            return;
        default:
            // Commands whose handlers are not there yet stay greyed.
            ui.Enable(false);
            return;
    }
}

void CMainFrame::OnUpdateUi(wxUpdateUIEvent& event) {
    const int id = FromWxId(event.GetId());
    if (!FindCommand(id) && !IsPartCommand(id)) {
        event.Skip();
        return;
    }
    WxCmdUI ui(event);
    RouteUpdate(ui);
}

// --- Status bar ---

void CMainFrame::SetStatusText(const std::string& text) {
    messagePane_.SetText(text);
    if (wxStatusBar* bar = GetStatusBar()) bar->SetStatusText(FromUtf8(messagePane_.Shown()), 0);
}

std::string CMainFrame::StatusText() const {
    // Under a button's help the program reads its own text, which shows
    // again when the pointer leaves the button.
    if (messagePane_.HelpShown()) return messagePane_.Text();
    wxStatusBar* bar = GetStatusBar();
    return bar ? ToUtf8(bar->GetStatusText(0)) : std::string();
}

void CMainFrame::DoGiveHelp(const wxString& text, bool show) {
    wxStatusBar* bar = GetStatusBar();
    if (!bar) return;
    if (show) {
        if (!messagePane_.HelpShown()) messagePane_.SetText(ToUtf8(bar->GetStatusText(0)));
        messagePane_.ShowHelp(ToUtf8(text));
    } else {
        if (!messagePane_.HelpShown()) return;
        messagePane_.EndHelp();
    }
    bar->SetStatusText(FromUtf8(messagePane_.Shown()), 0);
}

void CMainFrame::UpdateIndicators() {
    wxStatusBar* bar = GetStatusBar();
    if (!bar) return;
    CCircuit* design = ActiveDesign();
    if (design) bar->SetStatusText(wxEmptyString, 1);
    const wxString rate = FromUtf8(ratePane_.Text(design));
    if (bar->GetStatusText(2) == rate) return;
    bar->SetStatusText(rate, 2);
    // The pane grows to show its whole text (the status font may be wider
    // than the widths were chosen for); it never shrinks, so it does not
    // jump as the rate changes.
    const int needed = bar->GetTextExtent(rate).x + kRatePaneSlack;
    if (needed > bar->GetStatusWidth(2)) {
        const int widths[] = {bar->GetStatusWidth(0), bar->GetStatusWidth(1), needed};
        bar->SetStatusWidths(3, widths);
    }
}

std::string CMainFrame::IndicatorText(int pane) const {
    wxStatusBar* bar = GetStatusBar();
    return bar ? ToUtf8(bar->GetStatusText(pane)) : std::string();
}

void CMainFrame::WatchStatusPanes(StatusWatcher watcher) {
    if (auto* bar = dynamic_cast<CStatusBar*>(GetStatusBar())) bar->watcher = std::move(watcher);
}

// --- Document windows ---

CVexoView* CMainFrame::CreateDocumentWindow(CVexoDoc* document) {
    auto* frame = new CVexoFrame(this, document);
    frames_.push_back(frame);
    activeFrame_ = frame;
    Ctx().frameLink = frame;
    if (!document->GetPathName().empty()) AddRecentFile(document->GetPathName());
    return frame->GetDesignView();
}

void CMainFrame::CloseDocumentWindow(CVexoDoc* document) {
    const std::vector<CVexoFrame*> frames = frames_;
    for (CVexoFrame* frame : frames)
        if (frame->GetDocument() == document) {
            frame->CloseNow();
            return;
        }
}

CVexoFrame* CMainFrame::GetActiveDocumentFrame() const {
    if (auto* child = dynamic_cast<CVexoFrame*>(GetActiveChild()))
        if (std::find(frames_.begin(), frames_.end(), child) != frames_.end()) return child;
    return activeFrame_;
}

void CMainFrame::OnFrameActivated(CVexoFrame* frame) {
    activeFrame_ = frame;
    if (frame->GetDesignView()) app_.ActivateView(frame->GetDesignView());
}

void CMainFrame::ForgetFrame(CVexoFrame* frame) {
    app_.ForgetView(frame->GetDesignView());
    std::erase(frames_, frame);
    if (activeFrame_ == frame) activeFrame_ = frames_.empty() ? nullptr : frames_.back();
    if (shownView_ && frame->GetDesignView() == shownView_) {
        shownView_ = nullptr;
        shownPart_ = nullptr;
        sidePane_.HidePartProperties();
    }
    // Nor does the Space page go on naming the window's design, which goes
    // with it.
    if (CVexoView* view = frame->GetDesignView(); view && view->GetDesign() && GetSpaceCircuit() == view->GetDesign())
        SetSpaceCircuit(nullptr);
}

void CMainFrame::ShowDocumentWindow(CVexoDoc* document) {
    for (CVexoFrame* frame : frames_)
        if (frame->GetDocument() == document) {
            frame->BringToFront();
            return;
        }
}

void CMainFrame::OnFrameClosed(CVexoDoc* document) {
    if (document) app_.CloseDocument(document);
    if (IsBeingDeleted()) return;
    // Another window's design runs now: the one whose tab is shown.
    if (CVexoFrame* shown = GetActiveDocumentFrame()) OnFrameActivated(shown);
    // The other tabs share the room the closed one left.
    FitDesignTabTitles(*this);
}

bool CMainFrame::CloseAllDocuments(bool ask) {
    if (ask) {
        std::vector<CVexoDoc*> documents;
        for (CVexoFrame* frame : frames_)
            if (frame->GetDocument()) documents.push_back(frame->GetDocument());
        if (!AskToSaveChanges(app_, documents)) return false;
    }
    const std::vector<CVexoFrame*> frames = frames_;
    for (CVexoFrame* frame : frames)
        if (std::find(frames_.begin(), frames_.end(), frame) != frames_.end()) frame->CloseNow();
    return true;
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    if (!CloseAllDocuments(event.CanVeto())) {
        event.Veto();
        return;
    }
    SaveRecentFiles();
    // The documents' windows are gone: the application makes no more.
    app_.SetWindowFactory(nullptr);
    if (&TheMainFrame() == this) SetMainFrameLink(nullptr);
    Destroy();
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event) {
    for (int i = 0; i < event.GetNumberOfFiles(); ++i) app_.OpenDocumentFile(ToUtf8(event.GetFiles()[i]));
}

// --- Recent files ---

void CMainFrame::AddRecentFile(const std::string& path) {
    history_.AddFileToHistory(FromUtf8(path));
    SaveRecentFiles();
    ShowRecentFiles();
}

void CMainFrame::ShowRecentFiles() {
    if (!fileMenu_) return;
    const int first = ToWxId(kCmdRecentFirst);
    for (int i = 0; i < kRecentCount; ++i)
        if (wxMenuItem* item = fileMenu_->FindChildItem(first + i)) fileMenu_->Destroy(item);
    if (recentSeparator_) fileMenu_->Destroy(recentSeparator_);
    recentSeparator_ = nullptr;
    // The recent files sit above Exit, between two separators, so that Exit
    // ends the menu.
    size_t exitAt = 0;
    if (!fileMenu_->FindChildItem(ToWxId(kCmdExit), &exitAt)) return;
    const size_t n = std::min(history_.GetCount(), static_cast<size_t>(kRecentCount));
    if (n == 0) return;
    // A file's name, or its whole path where two of them share the name.
    const auto nameOf = [&](size_t i) { return wxFileName(history_.GetHistoryFile(i)).GetFullName(); };
    for (size_t i = 0; i < n; ++i) {
        const wxString path = history_.GetHistoryFile(i);
        wxString name = nameOf(i);
        for (size_t k = 0; k < n; ++k)
            if (k != i && nameOf(k) == name) name = path;
        name.Replace("&", "&&");
        fileMenu_->Insert(exitAt + i, first + static_cast<int>(i), wxString::Format("&%zu %s", i + 1, name), path);
    }
    recentSeparator_ = fileMenu_->InsertSeparator(exitAt + n);
}

std::vector<std::string> CMainFrame::RecentFiles() const {
    std::vector<std::string> files;
    for (size_t i = 0; i < history_.GetCount(); ++i) files.push_back(ToUtf8(history_.GetHistoryFile(i)));
    return files;
}

void CMainFrame::LoadRecentFiles() {
    SettingsFile profile(kProfileName);
    // File1 is the newest: add from the oldest.
    for (int i = kRecentCount; i >= 1; --i)
        if (auto name = profile.GetString("Recent File List", "File" + std::to_string(i)); name && !name->empty())
            history_.AddFileToHistory(FromUtf8(*name));
    if (auto pages = profile.GetString("Settings", "PreviewPages")) previewPages_ = ParseLeadingInt(*pages);
    ShowRecentFiles();
}

void CMainFrame::SaveRecentFiles() {
    SettingsFile profile(kProfileName);
    for (int i = 1; i <= kRecentCount; ++i) {
        const size_t k = static_cast<size_t>(i - 1);
        const std::string name = k < history_.GetCount() ? ToUtf8(history_.GetHistoryFile(k)) : std::string();
        const auto old = profile.GetString("Recent File List", "File" + std::to_string(i));
        if (old.value_or("") != name) profile.WriteString("Recent File List", "File" + std::to_string(i), name);
    }
}

// --- MainFrameLink ---

int CMainFrame::ShowToolbarRequest(int request) {
    if (!toolbar_) return 1;
    const bool shown = toolbar_->IsShown();
    bool want = shown;
    if (request == 0) want = false;
    else if (request == 1) want = true;
    else if (request == kCmdToolbar) want = !shown;
    if (want != shown) {
        toolbar_->Show(want);
        PostSizeEvent();
    }
    return 1;
}

void CMainFrame::ShowToolbar(bool show) { ShowToolbarRequest(show ? 1 : 0); }

bool CMainFrame::IsToolbarShown() const { return toolbar_ && toolbar_->IsShown(); }

void CMainFrame::ReleasePanes(CDocumentView* view) {
    for (CVexoFrame* frame : frames_)
        if (frame->GetDesignView() == view) frame->ReleasePanes();
}

CDocumentView* CMainFrame::GetActiveView() {
    CVexoFrame* frame = GetActiveDocumentFrame();
    return frame ? frame->GetDesignView() : nullptr;
}

CVexoDoc* CMainFrame::GetActiveDocument() {
    CVexoFrame* frame = GetActiveDocumentFrame();
    return frame ? frame->GetDocument() : nullptr;
}
