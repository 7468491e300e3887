/*
 * Sets the Blocks page apart from the Models page it derives from: its own folder, file picture
 * and tool tip, enabled items, and drops that go to the installed addModule action.
 */
#include "ui/wx/blocks_pane.h"

#include "app/app_services.h"
#include "ui/folder_tree.h"
#include "ui/wx/file_tree_draggable.h"

namespace {
constexpr int kIdsBlocksTip = 14013;
}  // namespace

bool CBlocksPane::IsItemEnabled(const wxTreeItemId& item, CVexoView* view) {
    (void)view;
    if (!item.IsOk() || !Tree()) return false;
    return IsDesignFile(Tree()->GetItemPath(item)) != 0 && Tree()->GetItemWord(item) != 0;
}

void CBlocksPane::DropFile(CVexoView* view, const std::string& path) {
    // Calling an empty std::function throws, so the action is tested too.
    if (view && !path.empty() && Actions().addModule) Actions().addModule(view, path);
}

std::string CBlocksPane::GetFolderPath() { return GetBlocksPath(); }
int CBlocksPane::GetFilePicture() { return folder_pictures::kDesignFilePlus; }
std::string CBlocksPane::GetTooltip() { return LoadStringResource(kIdsBlocksTip); }
