// The design view's imports: modules from design files and the picture
// folder command.
#include "shell/view_imports.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/context.h"
#include "platform/archive.h"
#include "platform/file_io.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "shell/view_context.h"
#include "shell/view_draw_scope.h"
#include "shell/vexo_view.h"
#include "text/picture.h"

namespace {

// While no dialog is set, the picture folder command returns without changing anything.
PictureFolderDialog g_folderDialog;

// The platform's text for a file error, at most 255 characters.
std::string FileErrorText(const std::string& reason) { return reason.size() > 255 ? reason.substr(0, 255) : reason; }

}  // namespace

// Hands back the dialog that was set before, so a caller can restore it later.
PictureFolderDialog SetPictureFolderDialog(PictureFolderDialog dialog) { return std::exchange(g_folderDialog, std::move(dialog)); }

// Reads a design file into a new circuit and hands it to the placing step as the selection. The
// old selection is dropped before the file is read, so a failed read does not bring it back.
void CVexoView::AddModuleFromFile(const std::string& path) {
    CCircuit* design = design_;
    if (!design || design->IsLocked()) return;
    WaitCursorScope wait;
    design->RunControl(CCircuit::kRunStop);
    bool placed = false;
    {
        ViewDrawScope scope(*this);
        design->Deselect(design->GetFlags());
        if (GetSelection()) {
            Redraw(true);
            DropHolder(true);
        }
        std::vector<uint8_t> bytes;
        std::string reason;
        if (!ReadFileBytes(path, kMaxModuleFileSize, bytes, reason)) {
            // The message opens while the draw scope is still alive, so drawing is suspended until
            // it is answered.
            SuspendDrawing();
            Ui().MessageBox(LoadStringResource(kIdsFailedToOpenFile) + " : " + FileErrorText(reason), MessageStyle::Ok,
                            MessageAnswer::Ok);
            ResumeDrawing();
        } else {
            std::unique_ptr<CCircuit> module;
            bool ok = false;
            CVexoItem* item = document_ ? document_->GetItem() : nullptr;
            // A read that throws, a read that yields no circuit and a document without an item all
            // leave ok false and end in the same message.
            try {
                CArchive ar(bytes.data(), bytes.size());
                if (item) {
                    item->SerializeCircuit(module, ar, false);
                    ok = module != nullptr;
                }
            } catch (...) {
                ok = false;
            }
            if (ok) {
                module->linkedCircuit = design;
                module->document = design->document;
                // After release the local pointer is null, so the links to the design are set
                // first and later lines go through GetSelection.
                SetSelection(module.release());
                design->copySource = GetSelection();
                ViewCtx().modulePending = true;
                // No mouse press starts this placing, so the pointer's present position stands in
                // for the press point.
                pressPoint_ = window_->GetPointerPosition();
                placed = BeginPlaceHolder(DeviceToLogical(pressPoint_));
            } else {
                SuspendDrawing();
                Ui().MessageBox(LoadStringResource(kIdsModuleNotDesign), MessageStyle::Ok, MessageAnswer::Ok);
                ResumeDrawing();
            }
            ResetMouseState(false);
        }
    }
    (void)placed;  // the design stays paused: the placing resumes it
}

void CVexoView::OnPictureFolder() {
    CCircuit* design = design_;
    if (!design) return;
    std::string folder;
    if (!g_folderDialog || !g_folderDialog(folder)) return;
    // A false answer from the dialog ends the command, but an accepted empty folder selects the
    // common pictures folder.
    if (folder.empty()) folder = kCommonPicturesFolder;
    int changed = 0;
    for (CPartIterator it(design); CPart* part = it.Next();) {
        if (!part->IsKindOf(RUNTIME_CLASS(CPicture))) continue;
        // The first refusal shows one message and ends the walk. If the third picture refuses,
        // changed is 2: those two keep the new folder and are recorded in a single snapshot below.
        if (!static_cast<CPicture*>(part)->SetFolder(folder)) {
            Ui().MessageBox(LoadStringResource(kIdsPictureFolderFailed), MessageStyle::Ok, MessageAnswer::Ok);
            break;
        }
        ++changed;
    }
    // What changed is a change of the design like any other: kept for
    // saving and undo, and shown.
    if (changed > 0) design->SetModifiedAndSnapshot();
    Redraw(true);
}
