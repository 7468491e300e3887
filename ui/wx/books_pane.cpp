#include "ui/wx/books_pane.h"

#include <wx/sizer.h>

#include <map>

#include "app/app_services.h"
#include "ui/folder_tree.h"
#include "ui/wx/file_tree_draggable.h"

namespace {

constexpr int kIdsModelsTip = 14012;
constexpr const char* kNoFolder = "NONE";

CFilePane::FileActions& ActionsStore() {
    static CFilePane::FileActions actions;
    return actions;
}

// The current folder of each page (by template), which outlives the
// page's window.
std::map<int, std::string>& CurrentFolders() {
    static std::map<int, std::string> folders;
    return folders;
}

}  // namespace

void CFilePane::SetFileActions(FileActions actions) { ActionsStore() = std::move(actions); }
const CFilePane::FileActions& CFilePane::Actions() { return ActionsStore(); }

CFilePane::CFilePane(wxWindow* parent, const wxString& title, int templateId)
    : CDraggingSidePane(parent, title), templateId_(templateId) {
    CurrentFolders().emplace(templateId_, kNoFolder);
    // Switched off, the page leaves the sheet and its windows leave the
    // screen; put back behind another page they stay off it until the
    // page is brought in front. A tree that was on the screen cannot be
    // scrolled meanwhile (GTK's overlay scroll bars went with its windows
    // and it complains), and walking to a folder or filling the tree
    // scrolls it: what comes while the page is away waits for it to be
    // on the screen again.
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        e.Skip();
        if (!e.IsShown()) {
            away_ = true;
            return;
        }
        // The page comes back: the tree walks back to the folder last
        // opened.
        const std::string current = CurrentFolder();
        if (!away_ && initialised_ && tree_ && current != kNoFolder) tree_->SelectPath(current);
    });
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        e.Skip();
        if (away_ && IsShownOnScreen()) CatchUp();
    });
}

CFilePane::~CFilePane() { initialised_ = false; }

void CFilePane::OnInitDialog() {
    tree_ = new CDraggableFileStructure(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tree_, 1, wxEXPAND | wxLEFT, 1);
    SetSizer(sizer);
    tree_->Logic().SetSingleExpand(true);
    tree_->SetToolTip(wxString::FromUTF8(GetTooltipText().c_str()));
    tree_->FillTree(GetFolderPicture(), GetExpandedFolderPicture(), GetFilePicture());
    const std::string folder = GetFolderPath();
    const std::string root = tree_->Logic().RootPath();
    std::string wanted = folder;
    while (wanted.size() > 1 && wanted.back() == '/') wanted.pop_back();
    if (wanted != root || !tree_->IsFilled()) SetFolder(folder, false, true, true);
    const std::string current = CurrentFolder();
    if (current != kNoFolder) tree_->SelectPath(current);
    initialised_ = true;
}

void CFilePane::SetFolder(const std::string& path, bool selectOnly, bool rooted, bool fill) {
    if (!tree_) return;
    if (selectOnly) {
        SetCurrentFolder(path);
        if (!away_) tree_->SelectPath(path);
    } else {
        tree_->SetStartFolder(path, rooted);
    }
    if (fill && away_) fillWaiting_ = true;
    else if (fill) tree_->FillTree(GetFolderPicture(), GetExpandedFolderPicture(), GetFilePicture());
}

void CFilePane::CatchUp() {
    away_ = false;
    if (!initialised_ || !tree_) return;
    // (Filling opens the top folder, which becomes the current one.)
    const std::string current = CurrentFolder();
    if (fillWaiting_) tree_->FillTree(GetFolderPicture(), GetExpandedFolderPicture(), GetFilePicture());
    fillWaiting_ = false;
    if (current != kNoFolder) tree_->SelectPath(current);
}

void CFilePane::SetCurrentFolder(const std::string& path) {
    if (initialised_) CurrentFolders()[templateId_] = path;
}

std::string CFilePane::CurrentFolder() const {
    auto it = CurrentFolders().find(templateId_);
    return it == CurrentFolders().end() ? std::string(kNoFolder) : it->second;
}

// --- Models ---

bool CBooksPane::IsItemEnabled(const wxTreeItemId& item, CVexoView* view) {
    (void)item;
    (void)view;
    return false;
}

void CBooksPane::OpenSelected() {
    CDraggableFileStructure* tree = Tree();
    if (!tree) return;
    const wxTreeItemId item = tree->GetSelection();
    if (!item.IsOk()) return;
    const std::string path = tree->GetItemPath(item);
    if (!path.empty() && IsDesignFile(path) && Actions().openDocument) Actions().openDocument(path);
}

void CBooksPane::DropFile(CVexoView* view, const std::string& path) {
    (void)view;
    (void)path;
}

int CBooksPane::GetFolderPicture() { return folder_pictures::kFolder; }
int CBooksPane::GetExpandedFolderPicture() { return folder_pictures::kOpenFolder; }
std::string CBooksPane::GetFolderPath() { return GetModelsPath(); }
int CBooksPane::GetFilePicture() { return folder_pictures::kDesignFile; }
std::string CBooksPane::GetTooltip() { return LoadStringResource(kIdsModelsTip); }
