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
    // The page comes back (its page switched on again): the tree walks
    // back to the folder last opened.
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        e.Skip();
        const std::string current = CurrentFolder();
        if (e.IsShown() && initialised_ && tree_ && current != kNoFolder) tree_->SelectPath(current);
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
        tree_->SelectPath(path);
    } else {
        tree_->SetStartFolder(path, rooted);
    }
    if (fill) tree_->FillTree(GetFolderPicture(), GetExpandedFolderPicture(), GetFilePicture());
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
