// The main frame's Home command (the home box) and its commands on the
// Models and Blocks folders.
#include <wx/msgdlg.h>

#include <filesystem>

#include "app/app_services.h"
#include "core/circuit.h"
#include "platform/string_table.h"
#include "shell/command_table.h"
#include "shell/context_help.h"
#include "shell/vexo_app.h"
#include "shell/vexo_view.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/vexo_frame.h"
#include "ui/wx/about_box.h"
#include "ui/wx/books_pane.h"
#include "ui/wx/choose_folder_dialog.h"

namespace {

constexpr int kIdsFolderIsDefault = 36607;

// The licence text beside the help pages, or none.
std::string LicencePage() {
    // The file name is joined on directly, so the help root has to end in a path separator.
    const std::string page = GetHelpRootDirectory() + "LICENSE";
    std::error_code ec;
    // The error_code form returns false for a path that can't be examined instead of throwing. The
    // box then gets an empty string, meaning no licence page.
    return std::filesystem::is_regular_file(page, ec) ? page : std::string();
}

// Modal work pauses the active design and resumes it afterwards.
class PausedDesign {
public:
    // With no active document frame, or one without a design view, design_ stays null and both the
    // stop and the start are skipped.
    explicit PausedDesign(CMainFrame& frame) {
        CVexoFrame* child = frame.GetActiveDocumentFrame();
        CVexoView* view = child ? child->GetDesignView() : nullptr;
        design_ = view ? view->GetDesign() : nullptr;
        if (design_) design_->RunControl(CCircuit::kRunStop);
    }
    // Runs on each way out of the enclosing block, early returns included. The design is held by
    // plain pointer, so it must outlive that block.
    ~PausedDesign() {
        if (design_) design_->RunControl(CCircuit::kRunStart);
    }
    // A copy would send a second kRunStart for a single stop.
    PausedDesign(const PausedDesign&) = delete;
    PausedDesign& operator=(const PausedDesign&) = delete;

private:
    CCircuit* design_ = nullptr;
};

}  // namespace

// Returns true once the id is one of its own, even if the user cancels or a dialog can't be built;
// false means the id belongs to someone else.
bool CMainFrame::HomeAndFolderCommand(int id) {
    switch (id) {
        case kCmdHome: {
            // Declared outside the inner block so that the box is gone and the design runs again
            // before a document is created or opened.
            int choice = CAboutBox::kNothing;
            {
                PausedDesign paused(*this);
                CAboutBox box(this, GetActiveDocumentFrame() != nullptr, LicencePage(), GetHelpFilePath());
                if (!box.Ok()) return true;
                box.ShowModal();
                choice = box.Result();
            }
            switch (choice) {
                case CAboutBox::kNewDesign: app_.OnFileNew(); break;
                case CAboutBox::kQuickstart: OpenQuickstart(); break;
                case CAboutBox::kExampleModels:
                    app_.OpenDocumentFile(FindProgramDataRoot("Models") + "Models/Start Here.wzn");
                    break;
                default: break;
            }
            return true;
        }
        case kCmdModelsFolder:
        case kCmdBlocksFolder: {
            const bool models = id == kCmdModelsFolder;
            std::string folder;
            {
                PausedDesign paused(*this);
                CChooseFolderDlg dialog(this);
                if (!dialog.Ok()) return true;
                dialog.SetStartFolder(models ? GetModelsPath() : GetBlocksPath());
                // Cancelling leaves the stored path and the side page as they were, and the return
                // still resumes the design.
                if (dialog.ShowModal() != wxID_OK) return true;
                folder = dialog.ChosenFolder();
            }
            if (models) WriteModelsPath(folder);
            else WriteBlocksPath(folder);
            Ui().MessageBox(LoadStringResource(kIdsFolderIsDefault), MessageStyle::Ok, MessageAnswer::Ok);
            if (models) sidePane_.SetModelsFolder(folder);
            else sidePane_.SetBlocksFolder(folder);
            return true;
        }
        case kCmdResetFolders:
            // Both pages go back to the program's own folders.
            WriteModelsPath("");
            WriteBlocksPath("");
            sidePane_.ReloadFolders();
            return true;
        default: return false;
    }
}

void CMainFrame::InstallFilePaneActions() {
    CFilePane::FileActions actions;
    // The actions are set on the CFilePane class, not on one pane, and this one captures the
    // frame, so the frame must outlive their use.
    actions.openDocument = [this](const std::string& path) { app_.OpenDocumentFile(path); };
    actions.addModule = [](CVexoView* view, const std::string& path) { view->AddModuleFromFile(path); };
    CFilePane::SetFileActions(std::move(actions));
}
