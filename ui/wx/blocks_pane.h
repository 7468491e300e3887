// The Blocks page: its design files are dragged onto a design view, which
// adds each to its design as a module.
#pragma once

#include "ui/wx/books_pane.h"

class CBlocksPane : public CBooksPane {
public:
    static constexpr int kTemplate = 546;
    explicit CBlocksPane(wxWindow* parent) : CBooksPane(parent, "Blocks", kTemplate) { OnInitDialog(); }

    bool IsItemEnabled(const wxTreeItemId& item, CVexoView* view) override;
    void OpenSelected() override {}
    void DropFile(CVexoView* view, const std::string& path) override;
    std::string GetFolderPath() override;
    int GetFilePicture() override;
    std::string GetTooltip() override;
};
