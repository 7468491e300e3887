// The view's commands that edit the design as a whole: back, copying the
// simulation, stacking order, alignment, the file lock, the value lock and
// the in-place editor's change notification.
#include <set>
#include <sys/stat.h>

#include "app/app_services.h"
#include "app/vexo_doc.h"
#include "components/electronic/ctrl_block.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/part.h"
#include "graphics/drawing_context.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "shell/view_commands.h"
#include "shell/view_context.h"
#include "shell/vexo_view.h"
#include "shell/view_draw_scope.h"
#include "text/group_box.h"
#include "text/rtf/text_editor_host.h"
#include "text/text_label.h"
#include "text/text_part.h"

namespace {

// The layer bits of the parts that stack and align (texts, pictures,
// group boxes): the hit-class bits that rank them apart from components.
constexpr uint32_t kForegroundLayers = 0x70;
constexpr uint32_t kColourBlack = 0x000000;
constexpr uint32_t kColourRed = 0x0000FF;  // 255: red in the colour word

bool InForeground(CPart* p) { return (p->GetHitClass() & kForegroundLayers) != 0; }

void TellEveryPart(CCircuit* design, int locked) {
    CPartIterator it(design);
    while (CPart* p = it.Next()) p->OnEditLockChanged(locked);
}

}  // namespace

void CVexoView::OnBack() {
    if (!design_) return;
    ViewDrawScope scope(*this);
    design_->Deselect(design_->GetFlags());
    if (GetSelection()) design_->RedrawInRect(design_->GetFlags(), 1, nullptr, nullptr);
    DropHolder(true);
}

// --- Copying the whole simulation ---

bool CVexoView::CopyHolderToClipboard() {
    CCircuit* holder = Root().holder_.get();
    CVexoItem* item = document_ ? document_->GetItem() : nullptr;
    if (!holder || !item) return false;
    // The item writes the holder (its design's copy source) while the copy
    // mode is on. The holder is a whole copy of the design: its nets keep
    // their numbers, so it goes as it is, without the after-load of a
    // selection copy.
    bool ok = false;
    {
        ViewDrawScope scope(*this);
        holder->document = design_->document;
        design_->copySource = holder;
        SetCopyMode(true);
        try {
            ok = item->CopyToClipboard();
        } catch (const std::exception&) {
            ok = false;
        }
        SetCopyMode(false);
    }
    if (!ok) Ui().MessageBox(LoadStringResource(kIdsCopyFailed), MessageStyle::Ok, MessageAnswer::Ok);
    return ok;
}

bool CVexoView::CopySimulation() {
    if (!design_) return false;
    WaitCursorScope wait;
    ViewContext& v = ViewCtx();
    design_->RunControl(CCircuit::kRunStop);
    v.copyingSimulation = true;
    MakeHolderCopy(design_);
    bool ok = false;
    CCircuit* holder = Root().holder_.get();
    if (holder) {
        holder->linkedCircuit = design_;
        design_->copySource = holder;
        // Reading the copy asked for idle steps as a loaded design does;
        // the copy keeps the design's own request.
        holder->idleStepRequest = design_->idleStepRequest;
        holder->Deselect(holder->GetFlags() | kDrawNoRedraw);
        holder->NotifyProbes();
        ok = CopyHolderToClipboard();
    }
    DropHolder(holder != nullptr);
    design_->copySource = nullptr;
    v.copyingSimulation = false;
    CPart* last = nullptr;
    if (design_->CountSelected(&last, false) > 0 && last) {
        ViewDrawScope scope(*this);
        SelectPart(last, true);
    }
    design_->RunControl(CCircuit::kRunStart);
    return ok;
}

// --- Stacking order and alignment ---

void CVexoView::Reorder(int mode) {
    if (!design_) return;
    // Each selected part moves once, though the walk restarts after every
    // move (the move changes the list under it). The parts moved are kept
    // aside rather than marked in their stored option word.
    std::set<CPart*> moved;
    for (;;) {
        CPart* found = nullptr;
        CPartIterator it(design_);
        while (CPart* p = it.Next()) {
            if (p->IsSelected() && !moved.count(p) && p->CanMove(design_) && InForeground(p)) {
                found = p;
                break;
            }
        }
        if (!found) break;
        moved.insert(found);
        design_->ReorderPart(found, mode);
    }
    design_->OnCircuitEdited();
    design_->ToggleEditSuspend(true);
    Redraw(true);
}

bool CVexoView::CanArrange() {
    if (!design_ || design_->IsLocked()) return false;
    CPartIterator it(design_);
    while (CPart* p = it.Next()) {
        if (!p->IsSelected()) continue;
        if (p->IsKindOf(RUNTIME_CLASS(CGroupBox)) && !p->IsResizable()) return false;
        if (p->CanMove(design_) && InForeground(p)) return true;
    }
    return false;
}

void CVexoView::AlignSelection(int kind) {
    CCircuit* holder = GetSelection();
    if (!design_ || !holder || holder->HasAtMostOneSelected()) return;
    CPart* dominant = holder->GetFirstPart();
    if (!dominant) return;
    const CRect d = dominant->bounds;
    CPartIterator it(design_);
    while (CPart* p = it.Next()) {
        if (p == dominant || !p->IsSelected() || !InForeground(p) || !p->CanMove(design_)) continue;
        const CRect r = p->bounds;
        switch (kind) {
            case kAlignTop: p->Offset(CSize(0, d.top - r.top)); break;
            case kAlignRight: p->Offset(CSize(d.right - r.right, 0)); break;
            case kAlignBottom: p->Offset(CSize(0, d.bottom - r.bottom)); break;
            case kAlignLeft: p->Offset(CSize(d.left - r.left, 0)); break;
            default:
                if (!p->IsResizable()) break;
                // Resized to the dominant part's rectangle and moved back:
                // its own top-left stays.
                if (auto* label = dynamic_cast<CTextLabel*>(p)) {
                    label->ResizeTo(d);
                } else {
                    p->BeginResize();
                    p->bounds = d;
                    p->EndResize();
                }
                p->Offset(CSize(r.left - p->bounds.left, r.top - p->bounds.top));
                break;
        }
    }
    design_->OnCircuitEdited();
    design_->ToggleEditSuspend(true);
    Redraw(true);
}

// --- The file lock ---

bool CVexoView::LockFile() {
    if (!design_ || !document_) return false;
    CCircuit* design = design_;
    const bool wasLocked = design->IsLocked();
    if (!wasLocked) {
        design->SetStoredFlags(design->GetStoredFlags() | kFileLocked);
        TellEveryPart(design, 1);
    }
    if (design->GetFlags2() & 0x1) design->SetFlags2(design->GetFlags2() & ~0x1u);
    design->SetModifiedAndSnapshot();
    // The file's mode before the lock: a save that fails leaves it so.
    const std::string before = document_->GetPathName();
    struct stat st {};
    const bool hadFile = !before.empty() && ::stat(before.c_str(), &st) == 0;
    if (hadFile) SetFileAttributeBit(before, false, kFileAttributeReadOnly);
    const bool saved = document_->SaveWithoutLockCheck();
    const std::string path = document_->GetPathName();
    bool locked = false;
    if (saved && !path.empty()) {
        locked = SetFileAttributeBit(path, true, kFileAttributeReadOnly);
    } else if (hadFile) {
        ::chmod(before.c_str(), st.st_mode & 07777);
    }
    if (!locked && !wasLocked) {
        // The design does not hold the lock after all (never saved, or the
        // save failed and reported why).
        design->SetStoredFlags(design->GetStoredFlags() & ~kFileLocked);
        TellEveryPart(design, 0);
    }
    TheMainFrame().RefreshPartPane(0);
    return locked;
}

bool CVexoView::UnlockFile() {
    if (!design_ || !document_) return false;
    CCircuit* design = design_;
    if (design->IsLocked()) {
        design->SetStoredFlags(design->GetStoredFlags() & ~kFileLocked);
        TellEveryPart(design, 0);
    }
    // A failure to clear the read-only bit is ignored.
    SetFileAttributeBit(document_->GetPathName(), false, kFileAttributeReadOnly);
    design->SetModifiedAndSnapshot();
    return document_->DoFileSaveAs();
}

void CVexoView::ToggleFileLock() {
    if (design_ && design_->IsLocked()) UnlockFile();
    else LockFile();
    TheMainFrame().RefreshPartPane(0);
}

void CVexoView::ToggleValueLock() {
    if (!design_) return;
    design_->ToggleFlags(kValuesLocked);
    TheMainFrame().RefreshPartPane(0);
}

// --- The in-place editor's change notification ---

int CVexoView::AnswerEdited() {
    if (!design_) return -1;
    CPart* part = TheMainFrame().GetShownPart();
    if (!part) {
        CCircuit* holder = GetSelection();
        if (holder && holder->HasAtMostOneSelected()) part = holder->GetFirstPart();
    }
    TextEditorHost& host = GetTextEditorHost();
    auto* edited = dynamic_cast<CPart*>(host.Current());
    // What is typed into a text on the sheet is an edit of its design: the
    // window shows it unsaved at once, and it is one step when the editor
    // closes. A value label's typing is only tried until it is taken,
    // which records its own step.
    if (auto* typed = dynamic_cast<CText*>(edited); typed && !(typed->GetTextFlags() & kTextValueLabel))
        design_->MarkPendingChange();
    if (!part || !edited) return -1;
    if (edited != part) {
        bool child = false;
        for (CPart* p = design_->FindParentOf(edited); p && !child; p = design_->FindParentOf(p)) {
            if (p == part) child = true;
            if (p == DesignAsPart(design_)) break;
        }
        if (!child) return -1;
    }
    const bool accepted = part->AcceptsTextEdit(edited);
    TheMainFrame().RefreshPartPane(0);
    auto* text = dynamic_cast<CText*>(edited);
    if (text && (text->GetTextFlags() & kTextValueLabel))
        if (RichTextEditorWindow* window = host.Window()) window->SetTextColourAll(accepted ? kColourBlack : kColourRed);
    return accepted ? 1 : 0;
}
