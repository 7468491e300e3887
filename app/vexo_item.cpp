// The item's undo snapshots and the design on the clipboard.
//
// Every committed change writes the whole design into one of two byte
// buffers; undo reads the other one back, redo the latest. The clipboard
// carries a design as one archived CCircuit in the design format, with a
// picture of it beside; what is read back from the clipboard went through
// another program's hands and is read with every check of a design file.
#include <exception>
#include <new>
#include <utility>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/class_links.h"
#include "core/component.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/design_snapshot.h"
#include "core/registry.h"
#include "graphics/bitmap.h"
#include "graphics/drawing_context.h"
#include "platform/archive.h"
#include "platform/services.h"
#include "platform/string_table.h"

namespace {

bool g_copyMode = false;

// Writes the design as the one object of an archive.
void WriteDesignObject(CCircuit* design, std::vector<uint8_t>& out, bool wholeDesign) {
    DesignTransferScope transfer(wholeDesign);
    CArchive ar(out);
    ar.WriteObject(design);
}

// Reads one design object with the archive's checks; raises on damage.
std::unique_ptr<CCircuit> ReadDesignObject(const uint8_t* data, size_t size, bool wholeDesign) {
    DesignTransferScope transfer(wholeDesign);
    GetPartRegistry();
    LinkAllPartClasses();
    CArchive ar(data, size);
    std::unique_ptr<CCircuit> design(static_cast<CCircuit*>(ar.ReadOwnedObject(RUNTIME_CLASS(CCircuit))));
    if (!design) throw CArchiveException(CArchiveException::badClass, "no design");
    return design;
}

// FNV-1a over the bytes.
uint64_t FingerprintOfBytes(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h ^ bytes.size();
}

}  // namespace

uint64_t DesignFingerprint(CCircuit* design) {
    if (!design) return 0;
    std::vector<uint8_t> bytes;
    try {
        design->WriteAsSnapshot([&] { WriteDesignObject(design, bytes, false); });
    } catch (...) {
        return 0;
    }
    return FingerprintOfBytes(bytes);
}

void CVexoItem::MarkSavedState() {
    // Every change to the design's content is committed as a step, and a
    // save commits what is pending first: the file holds the content of the
    // step Undo or Redo last reached, though the design's bytes may differ
    // from that step's in what no step records (which parts are selected,
    // what the run left in the parts since). A locked design takes no
    // steps, so no step is known to be what its file holds.
    savedState_ = 0;
    const std::vector<uint8_t>& last = undone_ ? *previous_ : *current_;
    if (undoDisabled_ || !design_ || last.empty() || design_->pendingChange || design_->IsLocked()) return;
    savedState_ = FingerprintOfBytes(last);
}

bool CVexoItem::IsAsLastStep() const {
    const std::vector<uint8_t>& last = undone_ ? *previous_ : *current_;
    if (undoDisabled_ || !design_ || last.empty()) return false;
    std::vector<uint8_t> now;
    try {
        design_->WriteAsSnapshot([&] { WriteDesignObject(design_.get(), now, false); });
    } catch (...) {
        return false;
    }
    return now == last;
}

void CVexoItem::MarkSnapshotSaved() { savedState_ = current_->empty() ? 0 : FingerprintOfBytes(*current_); }

bool IsCopyMode() { return g_copyMode; }
void SetCopyMode(bool on) { g_copyMode = on; }

// --- Undo snapshots ---

bool CVexoItem::CanUndo() const { return !undoDisabled_ && !undone_ && !previous_->empty(); }
bool CVexoItem::CanRedo() const { return !undoDisabled_ && undone_ && !current_->empty(); }

void CVexoItem::DisableUndo() {
    undoDisabled_ = true;
    bufferA_.clear();
    bufferB_.clear();
    Ui().MessageBox(LoadStringResource(kIdsUndoSwitchedOff), MessageStyle::Ok, MessageAnswer::Ok);
}

bool CVexoItem::WriteSnapshot(std::vector<uint8_t>& out) {
    try {
        WriteDesignObject(design_.get(), out, false);
    } catch (...) {
        DisableUndo();
        return false;
    }
    return true;
}

int CVexoItem::SaveUndoSnapshot() {
    if (undoDisabled_ || !design_) return 0;
    std::vector<uint8_t> now;
    if (!WriteSnapshot(now)) return 0;
    // A step that changed nothing since the last one (a click that drew no
    // wire, a commit of what was already recorded) is no step: Undo still
    // goes back to before the last change.
    if (!undone_ && !current_->empty() && now == *current_) return 1;
    if (!undone_) previous_ = current_;
    undone_ = false;
    current_ = previous_ == &bufferA_ ? &bufferB_ : &bufferA_;
    *current_ = std::move(now);
    return 1;
}

int CVexoItem::AmendUndoSnapshot() {
    if (undoDisabled_ || !design_ || undone_ || current_->empty()) return 0;
    std::vector<uint8_t> now;
    if (!WriteSnapshot(now)) return 0;
    *current_ = std::move(now);
    return 1;
}

int CVexoItem::RestoreSnapshot(bool undo) {
    if (undoDisabled_) return 0;
    undone_ = undo;
    WaitCursorScope wait;
    const std::vector<uint8_t>& chosen = undo ? *previous_ : *current_;
    std::unique_ptr<CCircuit> restored;
    try {
        restored = ReadDesignObject(chosen.data(), chosen.size(), false);
    } catch (...) {
        DisableUndo();
        return 0;
    }
    if (design_) design_->ResetSimulation(false);
    design_ = std::move(restored);
    design_->document = document_;
    if (document_) document_->UpdateAllViews(1);
    {
        DesignTransferScope transfer(false);
        design_->AfterLoad(design_.get(), 0);
    }
    // The document is modified exactly when the restored state is not the
    // one its file holds: undoing back to the saved design needs no save,
    // undoing or redoing away from it must be offered one on closing.
    if (document_) document_->SetModifiedFlag(savedState_ == 0 || FingerprintOfBytes(chosen) != savedState_);
    return 1;
}

// --- Clipboard ---

bool CVexoItem::CopyToClipboard() {
    CCircuit* design = design_.get();
    if (!design) return false;
    if (IsCopyMode() && design->copySource) design = design->copySource;
    ClipboardContent content;
    try {
        std::vector<uint8_t>& bytes = content.formats[kDesignClipboardFormat];
        WriteDesignObject(design, bytes, false);
    } catch (const std::exception&) {
        return false;
    }
    // The picture for other programs; a design that cannot be drawn goes
    // without one.
    RenderFormat(kClipboardBitmap, content.png);
    return TheClipboard().Publish(content);
}

bool CVexoItem::RenderFormat(int format, std::vector<uint8_t>& out) {
    out.clear();
    if (format != kClipboardBitmap && format != kClipboardDib) return false;
    CCircuit* design = design_.get();
    if (!design) return false;
    if (IsCopyMode() && design->copySource) design = design->copySource;
    // Nothing to draw, or the drawing context in use: no picture.
    if (!IsDrawingContextFree()) return false;
    try {
        CRect area;
        CBitmap bitmap;
        const uint32_t flags = design->GetFlags();
        RenderCircuitToBitmap(area, bitmap, design, flags, true, (flags & kCopyGreenFill) != 0);
        if (area.IsRectEmpty()) return false;
        // The device-independent form is drawn and dropped: other programs
        // take the bitmap.
        if (format == kClipboardDib) return false;
        bitmap.EncodePng(out);
    } catch (const std::exception&) {
        out.clear();
    }
    return !out.empty();
}

bool CVexoItem::CopyProbeData() {
    if (!design_) return false;
    WaitCursorScope wait;
    std::optional<std::string> table = design_->CopyProbeDataToClipboard();
    if (!table) return false;
    ClipboardContent content;
    content.text = std::move(*table);
    return TheClipboard().Publish(content);
}

bool IsDesignOnClipboard() { return TheClipboard().HasFormat(kDesignClipboardFormat); }

std::unique_ptr<CCircuit> PasteDesignFromClipboard() {
    std::vector<uint8_t> bytes;
    if (!TheClipboard().GetFormat(kDesignClipboardFormat, bytes)) return nullptr;
    try {
        std::unique_ptr<CCircuit> design = ReadDesignObject(bytes.data(), bytes.size(), false);
        return design;
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<CCircuit> CopyDesignThroughArchive(CCircuit* design) {
    if (!design) return nullptr;
    try {
        std::vector<uint8_t> bytes;
        WriteDesignObject(design, bytes, false);
        return ReadDesignObject(bytes.data(), bytes.size(), false);
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<CCircuit> PrepareSelectionCopy(CCircuit* design, bool cut) {
    if (!design || design->explosionHold) return nullptr;
    CPart* last = nullptr;
    if (design->CountSelected(&last, false) == 0) return nullptr;
    // The selected parts widen the selection to what goes with them; a
    // copy leaves the design as it is, so they skip what a removal does.
    {
        const bool saved = Ctx().copyWithoutRemoval;
        Ctx().copyWithoutRemoval = !cut;
        CPartIterator it(design);
        while (CPart* p = it.Next())
            if (p->IsSelected()) p->PrepareDelete(design);
        Ctx().copyWithoutRemoval = saved;
    }
    if (design->CountSelected(&last, false) == 0) return nullptr;
    std::unique_ptr<CCircuit> clone = CopyDesignThroughArchive(design);
    if (!clone) return nullptr;
    clone->DeleteUnselected(0);
    clone->NotifyProbes();
    uint32_t number = 1;
    if (CPart* components = clone->GetGroup(kGroupComponents))
        for (CPart* p = components->firstChild; p; p = p->next)
            if (p->IsKindOf(RUNTIME_CLASS(CComponent))) static_cast<CComponent*>(p)->componentNumber = number++;
    CPartIterator it(clone.get());
    while (CPart* p = it.Next()) p->Deselect(kDrawNoRedraw);
    return clone;
}

bool PublishSelectionCopy(CVexoItem* item, CCircuit* clone) {
    CCircuit* design = item ? item->GetDesign() : nullptr;
    if (!design || !clone) return false;
    design->copySource = clone;
    SetCopyMode(true);
    bool ok = false;
    try {
        clone->document = design->document;
        {
            DesignTransferScope transfer(false);
            clone->AfterLoad(clone, 1);
        }
        ok = item->CopyToClipboard();
    } catch (const std::exception&) {
        ok = false;
    }
    SetCopyMode(false);
    design->copySource = nullptr;
    clone->document = nullptr;
    if (!ok) Ui().MessageBox(LoadStringResource(kIdsCopyFailed), MessageStyle::Ok, MessageAnswer::Ok);
    return ok;
}
