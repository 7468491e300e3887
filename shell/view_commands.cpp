// The design view's command table and routing, the part factories of the
// view, the edit commands (undo, redo, cut, copy, paste, select all) and
// the run commands (pause, slow motion).
#include "shell/view_commands.h"

#include <optional>

#include "app/vexo_doc.h"
#include "components/electronic/ctrl_block.h"
#include "components/electronic/loudspeaker.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/registry.h"
#include "core/view_frame_link.h"
#include "graphics/drawing_context.h"
#include "instruments/probe.h"
#include "platform/services.h"
#include "shell/view_context.h"
#include "shell/vexo_view.h"
#include "shell/view_draw_scope.h"
#include "shell/view_imports.h"
#include "shell/view_print.h"
#include "swf/viewer/flash_viewer.h"
#include "text/picture.h"
#include "text/text_label.h"

namespace {

FocusedTextField* g_focused = nullptr;


CCircuit* Design(CVexoView& v) { return v.GetDesign(); }
bool Locked(CVexoView& v) { return !Design(v) || Design(v)->IsLocked(); }
bool Held(CVexoView& v) { return !Design(v) || Design(v)->explosionHold != 0; }
CVexoItem* Item(CVexoView& v) { return v.GetDocument() ? v.GetDocument()->GetItem() : nullptr; }

void UpdateUndo(CVexoView& v, CmdUI& ui) {
    if (FocusedTextField* f = GetFocusedTextField()) {
        ui.Enable(f->CanUndo());
        return;
    }
    CVexoItem* item = Item(v);
    // A pending change is committed by the undo itself, and then undone.
    ui.Enable(!Locked(v) && item && (item->CanUndo() || (Design(v)->pendingChange && !item->IsUndoDisabled())));
}

void UpdateRedo(CVexoView& v, CmdUI& ui) {
    if (GetFocusedTextField()) {
        ui.Enable(false);
        return;
    }
    CVexoItem* item = Item(v);
    // A pending change is a new edit: what was undone before it is gone.
    ui.Enable(!Locked(v) && item && item->CanRedo() && !Design(v)->pendingChange);
}

void UpdateCopy(CVexoView& v, CmdUI& ui) {
    if (FocusedTextField* f = GetFocusedTextField()) {
        ui.Enable(f->HasSelection());
        return;
    }
    ui.Enable(v.HasCuttableSelection());
}

void UpdateCut(CVexoView& v, CmdUI& ui) {
    if (Locked(v)) {
        ui.Enable(false);
        return;
    }
    UpdateCopy(v, ui);
}

void UpdatePaste(CVexoView& v, CmdUI& ui) {
    if (Locked(v) || Held(v)) {
        ui.Enable(false);
        return;
    }
    if (FocusedTextField* f = GetFocusedTextField()) {
        ui.Enable(!f->IsReadOnly() && !TheClipboard().Text().empty());
        return;
    }
    ui.Enable(Item(v) && IsDesignOnClipboard());
}

void EnableAlways(CVexoView&, CmdUI& ui) { ui.Enable(true); }

void UpdateDelete(CVexoView& v, CmdUI& ui) { ui.Enable(v.GetToolMode() == 0); }

void UpdatePause(CVexoView& v, CmdUI& ui) {
    ui.Enable(true);
    ui.SetCheck(Design(v) && Design(v)->IsPaused() ? 1 : 0);
}

void UpdateSlowMotion(CVexoView& v, CmdUI& ui) { ui.SetCheck(Design(v) && Design(v)->GetSlowMotion() ? 1 : 0); }

void UpdateLoudspeaker(CVexoView& v, CmdUI& ui) {
    CCircuit* d = Design(v);
    ui.Enable(d && !d->FindProbeByColour(4) && d->IsEditAllowed(1, true));
}

void UpdateProbe(CVexoView& v, CmdUI& ui) {
    CCircuit* d = Design(v);
    ui.Enable(d && d->IsEditAllowed(3, true));
}

// --- Update rules of the whole-design editing commands. ---
void NoEffect(CVexoView&, int) {}
void NoChange(CVexoView&, CmdUI&) {}
void UpdateArrange(CVexoView& v, CmdUI& ui) { ui.Enable(v.CanArrange()); }
void CheckLocked(CVexoView& v, CmdUI& ui) { ui.SetCheck(Design(v) && Design(v)->IsLocked() ? 1 : 0); }
void EnableWhenUnlocked(CVexoView& v, CmdUI& ui) { ui.Enable(!Locked(v)); }
void UpdateValueLock(CVexoView& v, CmdUI& ui) {
    ui.Enable(!Locked(v));
    ui.SetCheck(Design(v) && (Design(v)->GetStoredFlags() & kValuesLocked) ? 1 : 0);
}
void UpdateSelectWhenAdding(CVexoView& v, CmdUI& ui) {
    ui.Enable(true);
    ui.SetCheck(v.GetSelectWhenAdding());
}
int AlignKindOf(int id) {
    switch (id) {
        case kCmdAlignLeft: return kAlignLeft;
        case kCmdAlignTop: return kAlignTop;
        case kCmdAlignRight: return kAlignRight;
        case kCmdAlignBottom: return kAlignBottom;
        default: return kAlignSameSize;
    }
}

const std::vector<ViewCommand> kTable = {
    {kCmdUndo, kCmdUndo, [](CVexoView& v, int) { v.OnEditUndo(); }, UpdateUndo},
    {kCmdRedo, kCmdRedo, [](CVexoView& v, int) { v.OnEditRedo(); }, UpdateRedo},
    {kCmdCopy, kCmdCopy, [](CVexoView& v, int) { v.OnEditCopy(); }, UpdateCopy},
    {kCmdCut, kCmdCut, [](CVexoView& v, int) { v.OnEditCut(); }, UpdateCut},
    {kCmdPaste, kCmdPaste, [](CVexoView& v, int) { v.OnEditPaste(); }, UpdatePaste},
    {kCmdSelectAll, kCmdSelectAll, [](CVexoView& v, int) { v.OnEditSelectAll(); }, EnableAlways},
    {kCmdDelete, kCmdDelete, [](CVexoView& v, int) { v.DeleteCommand(); }, UpdateDelete},
    {kCmdDeleteKey, kCmdDeleteKey, [](CVexoView& v, int) { v.DeleteCommand(); }, UpdateDelete},
    {kCmdCancel, kCmdCancel, [](CVexoView& v, int) { v.CancelDrag(); }, nullptr},
    {kCmdPause, kCmdPause, [](CVexoView& v, int) { v.OnPause(); }, UpdatePause},
    {kCmdSlowMotion, kCmdSlowMotion, [](CVexoView& v, int) { v.OnSlowMotion(); }, UpdateSlowMotion},
    // Printing and the picture folder.
    {57607, 57607, [](CVexoView& v, int) { OnFilePrint(v); }, EnableAlways},
    {57609, 57609, [](CVexoView& v, int) { OnFilePrintPreview(v); }, EnableAlways},
    {kCmdPictureFolder, kCmdPictureFolder, [](CVexoView& v, int) { v.OnPictureFolder(); }, EnableAlways},
    // Part-adding commands with update rules of their own (they win over
    // the rule of the part-adding range).
    {kCmdMotorControl, kCmdMotorControl, nullptr, EnableAlways},
    {kCmdTestInputPin, kCmdTestInputPin, nullptr, EnableAlways},
    {kCmdSetOutputPin, kCmdSetOutputPin, nullptr, EnableAlways},
    {kCmdLoudspeaker, kCmdLoudspeaker, nullptr, UpdateLoudspeaker},
    {kCmdProbe, kCmdProbe, nullptr, UpdateProbe},
    // --- Whole-design editing commands and those taken without effect. ---
    {kCmdBack, kCmdBack, [](CVexoView& v, int) { v.OnBack(); }, nullptr},
    {kCmdCopySimulation, kCmdCopySimulation, [](CVexoView& v, int) { v.CopySimulation(); }, nullptr},
    {kCmdBringToFront, kCmdBringToFront, [](CVexoView& v, int) { v.Reorder(kReorderToFront); }, UpdateArrange},
    {kCmdSendToBack, kCmdSendToBack, [](CVexoView& v, int) { v.Reorder(kReorderToBack); }, UpdateArrange},
    {kCmdAlignLeft, kCmdSameSize, [](CVexoView& v, int id) { v.AlignSelection(AlignKindOf(id)); }, UpdateArrange},
    {kCmdLockFile, kCmdLockFile, [](CVexoView& v, int) { v.LockFile(); }, CheckLocked},
    {kCmdUnlockFile, kCmdUnlockFile, [](CVexoView& v, int) { v.UnlockFile(); }, nullptr},
    {kCmdToggleLock, kCmdToggleLock, [](CVexoView& v, int) { v.ToggleFileLock(); }, CheckLocked},
    {kCmdEditLocked, kCmdEditLocked, [](CVexoView&, int) { TheMainFrame().RefreshPartPane(0); }, nullptr},
    {kCmdValueLock, kCmdValueLock, [](CVexoView& v, int) { v.ToggleValueLock(); }, UpdateValueLock},
    {kCmdAnswerEdited, kCmdAnswerEdited, [](CVexoView& v, int) { v.AnswerEdited(); }, nullptr},
    {kCmdEditingDisabled, kCmdEditingDisabled, nullptr, EnableAlways},
    {34204, 34204, NoEffect, EnableWhenUnlocked},
    {34264, 34264, NoEffect, EnableWhenUnlocked},
    {35001, 35001, NoEffect, EnableWhenUnlocked},
    {kCmdSelectWhenAdding, kCmdSelectWhenAdding, NoEffect, UpdateSelectWhenAdding},
    {34212, 34212, NoEffect, NoChange},
    {34221, 34221, NoEffect, nullptr},
    {35020, 35020, NoEffect, nullptr},
    {36041, 36041, NoEffect, nullptr},
    {36043, 36050, NoEffect, NoChange},
    {36053, 36086, NoEffect, NoChange},  // 36070 to 36074 among them
    {36114, 36114, NoEffect, NoChange},
};

}  // namespace

FocusedTextField* GetFocusedTextField() { return g_focused; }
void SetFocusedTextField(FocusedTextField* field) { g_focused = field; }

const std::vector<ViewCommand>& ViewCommandTable() { return kTable; }

const ViewCommand* FindViewCommand(int id) {
    for (const ViewCommand& c : kTable)
        if (id >= c.first && id <= c.last) return &c;
    for (const auto* table : {&DocumentCommandTable(), &OptionCommandTable()})
        for (const ViewCommand& c : *table)
            if (id >= c.first && id <= c.last) return &c;
    return nullptr;
}

int PartCommandKind(int id) {
    if (id >= 33520 && id <= 33528) return 0;
    if (id >= 33900 && id <= 33949) return 2;
    if (id >= 33950 && id <= 33964) return 4;
    if (id == 33701) return 5;
    if (id == 33700 || id == 33702 || (id >= 33705 && id <= 33799)) return 6;
    if (id == 33703 || id == 33704) return 8;
    return 1;
}

// --- Routing ---

bool CVexoView::OnCmdMsg(int id, int code, CmdUI* ui) {
    const ViewCommand* command = FindViewCommand(id);
    if (code == kCmdCodeUpdate) {
        if (!ui) return false;
        if (command && command->update) {
            command->update(*this, *ui);
            return true;
        }
        if (id >= kFirstPartCommand && id <= kLastPartCommand) {
            ui->Enable(design_ && design_->IsEditAllowed(PartCommandKind(id), true));
            return true;
        }
        // The text-formatting group is claimed without change.
        return id >= kFirstFormatCommand && id <= kLastFormatCommand;
    }
    if (code != kCmdCodeCommand) return false;
    return OnCommand(id);
}

bool CVexoView::OnCommand(int id) {
    if (blockFlag_ && owner_ && ViewCtx().activeView == owner_) return owner_->OnCommand(id);
    if (id >= kFirstPartCommand && id <= kLastPartCommand) {
        int extra = 0;
        CObject* made = GetPartRegistry().CreateById(id, this, &extra);
        if (auto* part = dynamic_cast<CPart*>(made)) PlaceNewPart(part, extra, CPartRegistry::IsStarterCommand(id), false, std::string());
        else delete made;
        return true;
    }
    const ViewCommand* command = FindViewCommand(id);
    if (!command || !command->handler) return false;
    command->handler(*this, id);
    return true;
}

// --- Factories ---

CPart* CVexoView::CreateTextLabel() {
    if (!design_) return nullptr;
    ViewDrawScope scope(*this);
    return new CTextLabel(design_);
}

CPart* CVexoView::CreatePicture() {
    if (!design_) return nullptr;
    ViewDrawScope scope(*this);
    auto* picture = new CPicture;
    picture->SetCircuit(design_);
    // The chooser starts in the design's folder and the picture is named
    // relative to the design (by its full path while the design is unsaved).
    picture->options.basePath = GetDesignDocumentPath(design_);
    if (!picture->LoadPicture(std::string())) {
        delete picture;
        return nullptr;
    }
    return picture;
}

CPart* CVexoView::CreateStandardPicture() {
    ViewDrawScope scope(*this);
    auto* picture = new CPicture;
    if (design_) picture->SetCircuit(design_);
    if (!picture->LoadPicture("<LOCAL>=")) {
        delete picture;
        return nullptr;
    }
    return picture;
}

CPart* CVexoView::CreateProbe() {
    if (!design_) return nullptr;
    // Four colour probes at most: a fifth would share a colour.
    bool freeColour = false;
    for (int colour = 0; colour < 4 && !freeColour; ++colour) freeColour = !design_->IsProbeColourUsed(colour);
    if (!freeColour) return nullptr;
    ViewDrawScope scope(*this);
    return new CProbe(design_);
}

// One loudspeaker per design: none while the design has its sound probe.
CPart* CVexoView::CreateLoudSpeaker() {
    if (!design_ || design_->FindProbeByColour(4) || !design_->IsEditAllowed(1, true)) return nullptr;
    return new CLoudSpeaker;
}
CPart* CVexoView::CreateFlashViewer() {
    if (!design_) return nullptr;
    ViewDrawScope scope(*this);
    return CreateFlashViewerFor(design_, GetDesignDocumentPath(design_));
}

// --- Edit commands ---

void CVexoView::AfterReload(bool wasMaster) {
    if (!design_) return;
    if (wasMaster) design_->ResolveQuestionFile(nullptr);
    design_->ResolveQuestionFilesOfOpenDocuments();
    design_->ResetTimeBase(true);
    if (ViewCtx().activeView == this) {
        design_->OnCircuitEdited();
        design_->ToggleEditSuspend(false);
        Redraw(true);
    }
    if (scope_) scope_->Refresh();
    // A page still shown (the graph's settings are no part of the design)
    // shows what the design holds now.
    TheMainFrame().RefreshPartPane(2);
}

namespace {

// Undo (true) and redo (false) through the item's snapshots.
void RestoreThroughView(CVexoView& view, bool undo) {
    CVexoItem* item = Item(view);
    CCircuit* design = view.GetDesign();
    if (!item || !design) return;
    // A part held lifted out of the design goes back first: the step
    // recorded, and the design undo leaves, hold it. A change still pending
    // is recorded first, as any edit is: undo then takes it back, and it
    // clears what an earlier undo left to redo.
    if (CVexoDoc* doc = view.GetDocument()) doc->PutBackLiftedParts();
    design->CommitPendingChange();
    if (undo ? !item->CanUndo() : !item->CanRedo()) return;
    view.ResetMouseState(true);
    view.CancelDrag();
    view.ReleaseCaptureView();
    view.DeselectAll(false, true);
    CQuestionRange& range = design->GetQuestionRange();
    const bool wasMaster = range.GetMaster() == &range;
    CRect blockRect;
    CVexoDoc* doc = view.GetDocument();
    auto* blockView = doc ? dynamic_cast<CVexoView*>(doc->GetBlockView()) : nullptr;
    bool noted = false;
    if (blockView && ActiveFrameLink().IsBlockPaneShown() && blockView->GetShownBlock()) {
        blockRect = design->GetSizeManager().GetBlockRect(blockView->GetShownBlock());
        noted = true;
    }
    view.SetUndoStep(1);
    {
        ViewDrawScope scope(view);
        item->RestoreSnapshot(undo);
    }
    view.SetUndoStep(0);
    CCircuit* restored = view.GetDesign();
    if (noted && restored && blockView) {
        if (CPart* block = restored->GetSizeManager().FindBlockIntersecting(blockRect)) ActiveFrameLink().ShowBlock(block);
    }
    view.AfterReload(wasMaster);
}

}  // namespace

void CVexoView::OnEditUndo() {
    if (FocusedTextField* f = GetFocusedTextField()) {
        f->Undo();
        return;
    }
    RestoreThroughView(*this, true);
    TheMainFrame().SetSpaceCircuit(design_);
}

void CVexoView::OnEditRedo() {
    if (GetFocusedTextField()) return;
    RestoreThroughView(*this, false);
    // The restored design is a new object: the Space page shows it, as
    // after an undo, and lets go of the one that was deleted.
    TheMainFrame().SetSpaceCircuit(design_);
}

void CVexoView::OnEditCopy() {
    if (FocusedTextField* f = GetFocusedTextField()) {
        f->Copy();
        return;
    }
    CopySelection(false);
}

void CVexoView::OnEditCut() {
    if (FocusedTextField* f = GetFocusedTextField()) {
        f->Cut();
        return;
    }
    // A line being drawn ends first, as Escape ends it: the step the Cut
    // records held the half-drawn line, and Redo brought it back with its
    // loose end.
    EndLineDrawnHere();
    CopySelection(true);
}

void CVexoView::OnEditPaste() {
    if (!design_ || design_->IsLocked() || design_->explosionHold || (blockFlag_ && !shownBlock_)) return;
    if (FocusedTextField* f = GetFocusedTextField()) {
        f->Paste();
        return;
    }
    PasteFromClipboard();
}

void CVexoView::OnEditSelectAll() {
    if (FocusedTextField* f = GetFocusedTextField()) {
        f->SelectAll();
        return;
    }
    if (!design_) return;
    // What follows the pointer (a paste, a new part, parts held after a
    // refused drop, a line being drawn) is given up first, as Escape gives
    // it up: letting go of the holder alone left a paste half placed.
    GiveUpHeld();
    {
        ViewDrawScope scope(*this);
        design_->Deselect(design_->GetFlags() | kDrawNoRedraw);
        if (GetSelection()) design_->RedrawInRect(design_->GetFlags(), 1, nullptr, nullptr);
        DropHolder(false);
        const CRect area = blockFlag_ && shownBlock_ ? design_->GetSizeManager().GetBlockRect(shownBlock_) : design_->GetExtent();
        design_->SelectIfInRect(area, design_->GetFlags() | kDrawNoRedraw, 1);
        CPart* last = nullptr;
        if (design_->CountSelected(&last, false) > 0 && last) SelectPart(last, true);
    }
    Redraw(true);
}

// --- Run commands ---

void CVexoView::OnPause() {
    if (!design_) return;
    design_->SetPaused(design_->IsPaused() ? 0 : 1);
    ResetMouseState(false);
}

void CVexoView::OnSlowMotion() {
    if (!design_) return;
    design_->SetSlowMotion(design_->GetSlowMotion() ? 0 : 1);
    design_->ScheduleSteps(7, 0);
}
