/*
 * Keeps an empty rectangle on the design that the user sizes through a resize frame, which is both
 * a child part and the part that frame_ points to. Adopting and dropping the frame go through one
 * pair of helpers, so that the child list, the pointer and the held reference change together.
 * Mouse events go to the frame first, and the size it leaves in bounds is copied to width and
 * height when a resize ends. Saving and loading have two layouts, chosen by the file version in
 * the context. The opto containers add only their place in the file.
 */
#include "components/electronic/spaces.h"

#include <memory>

#include "core/circuit.h"
#include "core/context.h"
#include "core/part_resize.h"
#include "graphics/draw_types.h"
#include "graphics/primitives.h"

IMPLEMENT_SERIAL(CGenericResizableSpace, CComponent, 2)
IMPLEMENT_SERIAL(COptoContainerList, CPart, 1)
IMPLEMENT_SERIAL(COptoContainer, CPartCircuit, 1)

namespace {

// Files from these version words (sibling edition, this edition) keep the
// frame with the children; older ones store it right after the sizes.
constexpr uint16_t kFrameAsChildSibling = 0x10BE;
constexpr uint16_t kFrameAsChildThis = 0x20BC;

bool FrameIsChild(uint16_t version) { return IsFileVersionAtLeast(version, kFrameAsChildSibling, kFrameAsChildThis); }

}  // namespace

// --- CGenericResizableSpace ---

CGenericResizableSpace::CGenericResizableSpace()
    : CGenericResizableSpace(kDefaultWidth, kDefaultHeight, kDefaultMaxWidth, kDefaultMaxHeight) {}

CGenericResizableSpace::CGenericResizableSpace(int w, int h, int maxW, int maxH)
    : width(w), height(h), maxWidth(maxW), maxHeight(maxH) {
    bounds = CRect(0, 0, w, h);
    dragStart = bounds;
}

CGenericResizableSpace::~CGenericResizableSpace() { DropFrame(); }

// Expects that no frame is held and that the new one is not yet a child: frame_ is overwritten
// without a delete, and AddChild links the frame here. Callers therefore run DropFrame first.
void CGenericResizableSpace::AdoptFrame(CPartResize* frame) {
    frame_ = frame;
    frame->SetOwner(this);
    frame->maxWidth = maxWidth;
    frame->maxHeight = maxHeight;
    AddChild(frame);
    HoldReference(frame);
}

void CGenericResizableSpace::DropFrame() {
    CPartResize* frame = frame_;
    if (!frame) return;
    // Cleared before the removal and the delete, so that code reached from them no longer finds
    // the old frame here.
    frame_ = nullptr;
    ReleaseReference(frame);
    // Out of the children first, so that the chain never holds a freed part.
    RemoveChild(frame);
    delete frame;
}

// Only the pointer is cleared, since the part is already going; a later DropFrame then returns at
// once instead of deleting it again.
void CGenericResizableSpace::ForgetPart(CPart* gone) {
    if (gone == frame_) frame_ = nullptr;
    CComponent::ForgetPart(gone);
}

void CGenericResizableSpace::Serialize(CArchive& ar) {
    const bool frameIsChild = FrameIsChild(Ctx().fileVersion);
    if (ar.IsStoring()) {
        // The older form stores the frame after the sizes, not as a child.
        CPartResize* inline_ = frameIsChild ? nullptr : frame_;
        // The frame leaves the children while the base class writes them, or the older form would
        // hold it twice. It is put back afterwards, also when writing throws, so that saving does
        // not change the space in memory.
        if (inline_) RemoveChild(inline_);
        try {
            CComponent::Serialize(ar);
        } catch (...) {
            if (inline_) AddChild(inline_);
            throw;
        }
        if (inline_) AddChild(inline_);
        // The largest height goes before the largest width, unlike the order of the sizes; the
        // loading code below reads them in the same order.
        ar << static_cast<uint32_t>(width) << static_cast<uint32_t>(height) << static_cast<uint32_t>(maxHeight)
           << static_cast<uint32_t>(maxWidth);
        if (!frameIsChild) {
            if (frame_) {
                frame_->Serialize(ar);
            } else {
                // The reader of the older form expects a frame here in any case, so a temporary
                // one is written to keep the archive in step.
                CPartResize fresh(this);
                fresh.Serialize(ar);
            }
        }
        return;
    }

    CComponent::Serialize(ar);
    uint32_t w = 0, h = 0, maxH = 0, maxW = 0;
    ar >> w >> h >> maxH >> maxW;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    maxHeight = static_cast<int32_t>(maxH);
    maxWidth = static_cast<int32_t>(maxW);
    dragStart = bounds;
    // A frame held from before the load goes first: AdoptFrame would overwrite the pointer to it,
    // and the loop below could take it for a loaded one.
    DropFrame();
    // Whatever frames the children hold: the first is the space's frame, any
    // further one (only a damaged file has them) goes.
    CPartResize* found = nullptr;
    for (CPart* c = firstChild; c;) {
        // Read before the part may be deleted.
        CPart* following = c->next;
        if (c->GetRuntimeClass() == RUNTIME_CLASS(CPartResize)) {
            // In the older form the frame follows the sizes, so any frame among the children is
            // dropped there.
            if (!found && frameIsChild) {
                found = static_cast<CPartResize*>(c);
            } else {
                RemoveChild(c);
                delete c;
            }
        }
        c = following;
    }
    if (found) {
        // Unlinked because AdoptFrame links it again, and also gives it this space as owner and
        // this space's largest sizes.
        RemoveChild(found);
        AdoptFrame(found);
        return;
    }
    if (frameIsChild) {
        AdoptFrame(new CPartResize(this));
        return;
    }
    // The older form: no terminals, and the frame read in place.
    DeleteTerminals();
    // Held by a smart pointer while it is read, so that an exception from the archive does not
    // leak it.
    auto frame = std::make_unique<CPartResize>(this);
    frame->Serialize(ar);
    AdoptFrame(frame.release());
}

void CGenericResizableSpace::CreateDefaultChildren() {
    DropFrame();
    AdoptFrame(new CPartResize(this));
}

// The frame sees the press first, and its CanResizeNow answer then decides: if no, the press is an
// ordinary one for the component; if yes, the resize begins and the frame gets the press a second
// time.
int CGenericResizableSpace::OnMouseDown(CCircuit* design, int x, int y) {
    dragStart = bounds;
    if (!frame_) return CComponent::OnMouseDown(design, x, y);
    frame_->OnMouseDown(design, x, y);
    if (!frame_->CanResizeNow()) return CComponent::OnMouseDown(design, x, y);
    BeginResize();
    frame_->OnMouseDown(design, x, y);
    return 0;
}

void CGenericResizableSpace::OnMouseDrag(CCircuit* design, int x, int y) {
    if (frame_) frame_->OnMouseDrag(design, x, y);
}

int CGenericResizableSpace::OnMouseUp(CCircuit* design, int x, int y) {
    if (Ctx().drag.dragging) return CComponent::OnMouseUp(design, x, y);
    if (!frame_) return 0;
    // Asked before the frame handles the release, while its answer still belongs to the resize
    // under way.
    if (frame_->CanResizeNow()) EndResize();
    return frame_->OnMouseUp(design, x, y);
}

// Takes the new size from bounds and erases the rectangle the space had when the button went down.
// Without the copy, Serialize would store the old width and height.
void CGenericResizableSpace::EndResize() {
    width = bounds.Width();
    height = bounds.Height();
    EraseRect(dragStart);
    if (frame_) frame_->OnEditSuspendToggled();
}

bool CGenericResizableSpace::IsResizable() { return true; }

int CGenericResizableSpace::GetLayer() { return 0; }

void CGenericResizableSpace::Draw(uint32_t drawFlags) {
    if (BeginBufferedDraw(bounds)) {
        DrawContents();
        EndBufferedDraw(bounds, true);
    }
    if (IsSelected()) {
        DrawSelectionFrame(drawFlags);
    } else {
        // The right and bottom edges lie outside the area: a 320 by 160 space at the origin is
        // outlined from (0, 0) to (319, 159).
        DrawRectOutline(CPoint(bounds.left, bounds.top), CPoint(bounds.right - 1, bounds.bottom - 1), kBlack,
                        kSolidOutline, 1, kSameColour);
    }
    if (frame_) frame_->Draw(drawFlags);
}

void CGenericResizableSpace::Deselect(uint32_t drawFlags) {
    if (frame_) frame_->Deselect(drawFlags);
    CComponent::Deselect(drawFlags);
}

int CGenericResizableSpace::GetToolbarItems(CControlToolBarLayout& layout, int) {
    layout = CControlToolBarLayout(0);
    layout.items[0].commandId = kSpaceToolbarCommand;
    layout.count = 1;
    layout.singleItem = true;
    return 0;
}

int CGenericResizableSpace::GetToolButtons(int, int) { return 1; }

int CGenericResizableSpace::OnToolbarCommand(int, int, int) { return 0; }

void CGenericResizableSpace::AfterSolve() {
    // The area takes no part in the simulation.
}

void CGenericResizableSpace::DrawContents() {}

// --- COptoContainer ---

void COptoContainer::Serialize(CArchive& ar) {
    // The same test serves saving and loading, so a file written as version 401 has no design link
    // and none is looked for when it is read.
    if (Ctx().fileVersion < kCircuitLinkVersion) CPart::Serialize(ar);
    else CPartCircuit::Serialize(ar);
}
