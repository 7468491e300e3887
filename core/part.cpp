/*
 * Gives parts their common behaviour: a tree of owned children, links between parts, dragging, hit
 * tests, geometry, drawing and the locks on editing. Children hang in a chain from firstChild
 * through next, and many calls act on the part and then pass down that chain. Links, control
 * blocks and click-area targets are plain pointers without ownership; each is also noted in the
 * referrers_ of the part pointed at, so that a dying part can make its holders let go. Dragging
 * and hit testing keep their state in the shared context, not in the part. Many of the remaining
 * methods are neutral answers for subclasses to override.
 */
#include "core/part.h"

#include <algorithm>
#include <cstring>

#include "core/circuit.h"
#include "core/circuit_hooks.h"
#include "core/context.h"
#include "core/design_version.h"
#include "core/part_geometry.h"
#include "core/part_links.h"
#include "core/part_pictures.h"
#include "core/part_view.h"
#include "core/registry.h"
#include "graphics/primitives.h"
#include "graphics/visual/visual.h"
#include "platform/services.h"
#include "platform/string_table.h"

IMPLEMENT_SERIAL(CPart, CObject, 2)
IMPLEMENT_SERIAL(CPartCircuit, CPart, 1)
IMPLEMENT_SERIAL(CDummyPart, CPart, 2)
IMPLEMENT_SERIAL(CSpecial, CPart, 3)
IMPLEMENT_SERIAL(CSerializeHack, CPart, 3)

bool IsKindOfClassNamed(const CObject* obj, const char* className) {
    // Compares names from the object's own class up through its bases, so an object of a derived
    // class matches too. A null object, such as a missing first child, answers false.
    if (!obj) return false;
    for (const CRuntimeClass* c = obj->GetRuntimeClass(); c; c = c->m_pBaseClass)
        if (std::strcmp(c->m_lpszClassName, className) == 0) return true;
    return false;
}

bool ClassNamed::IsKindOf(const CObject* obj) const {
    if (!obj) return false;
    // The class record is looked up once and kept. A look-up that fails is not remembered: the
    // answer is false and the next call tries again.
    if (!record_) record_ = CRuntimeClass::FromName(name_);
    return record_ && obj->IsKindOf(record_);
}

// A background part is only remembered and answered with null, so the caller's search goes on to
// parts that may lie elsewhere in the chain. Between two background parts the later one wins if
// its hit class is at least as high, but an unselected one does not displace a selected one. With
// equal classes and neither selected, the last one offered stays.
CPart* CPartHitTest::Consider(CPart* part) {
    auto background = [](CPart* p) { return (p->GetHitClass() & kHitBackground) != 0; };
    if (!best || !background(best)) {
        best = part;
    } else if (background(part) && (part->IsSelected() || !best->IsSelected()) && part->GetHitClass() >= best->GetHitClass()) {
        best = part;
    }
    return background(part) ? nullptr : best;
}

// Hands over the remembered part and clears it, so that the next search does not start with the
// result of this one. The fallback is answered only when nothing was remembered.
CPart* CPartHitTest::TakeResult(CPart* fallback) {
    if (!best) return fallback;
    CPart* result = best;
    best = nullptr;
    return result;
}

// --- Construction and destruction ---

CPart::CPart() = default;

CPart::~CPart() {
    CoreContext& ctx = Ctx();
    // The shared context holds bare pointers to parts; those that name this one are cleared first,
    // so that nothing called further down can reach a part half destroyed through them.
    if (ctx.hoveredPart == this) ctx.hoveredPart = nullptr;
    if (ctx.viewedBlock == this) ctx.viewedBlock = nullptr;
    if (ctx.currentBlock == this) ctx.currentBlock = nullptr;
    if (ctx.hitTest.best == this) ctx.hitTest.best = nullptr;
    AssignControlBlock(nullptr);
    DeleteLinkedParts();
    // Whoever still points at this part (a one-sided link read from a file,
    // a click area's target, a control block member) lets go of it.
    std::vector<CPart*> holders;
    // ForgetPart leads to ReleaseReference, which erases from referrers_. Looping over a
    // swapped-out copy keeps the iteration valid, and the release then finds an empty list. A
    // holder with two references is listed twice; its second call finds nothing left to drop.
    holders.swap(referrers_);
    for (CPart* holder : holders)
        if (holder != this) holder->ForgetPart(this);
    DeleteChildren();
    // The property bar shows unselected parts too (a page owner, the scope
    // settings): it is told of every part that goes and compares.
    Ui().HidePartPropertiesFor(this);
    groupStates.clear();
}

void CPart::HoldReference(CPart* other) {
    // Adds one entry for each reference held, so a part linked twice is listed twice. Each
    // HoldReference needs one ReleaseReference, which takes out a single entry.
    if (other) other->referrers_.push_back(this);
}

void CPart::ReleaseReference(CPart* other) {
    if (!other) return;
    auto& r = other->referrers_;
    auto it = std::find(r.begin(), r.end(), this);
    if (it != r.end()) r.erase(it);
}

void CPart::ForgetPart(CPart* gone) {
    // The destructor of the part that goes calls this when its subclass portions are already
    // destroyed. An override may compare the address and release references, but must not call
    // virtual methods on it expecting the subclass's answer.
    RemoveAllLinksTo(gone);
    if (controlBlock_ == gone) AssignControlBlock(nullptr);
}

// --- Links ---

void CPart::AddLink(CPart* part) {
    // Records one direction only; a mutual link takes a call on each of the two parts. Duplicates
    // are kept as separate entries.
    if (!part) return;
    links_.push_back(part);
    HoldReference(part);
}

CPart* CPart::GetFirstLink(bool includeSelf) {
    // Starts a walk that GetNextLink continues. With links A and B and includeSelf set, the walk
    // gives this part, A, B and then null. The position is stored in the part, so two walks over
    // the same part's links at once disturb each other.
    if (includeSelf) {
        linkCursorAtSelf_ = 1;
        return this;
    }
    linkCursorAtSelf_ = 0;
    linkCursor_ = 0;
    return links_.empty() ? nullptr : links_.front();
}

CPart* CPart::GetNextLink() {
    if (linkCursorAtSelf_) {
        linkCursorAtSelf_ = 0;
        linkCursor_ = 0;
    } else if (linkCursor_ < static_cast<int>(links_.size())) {
        ++linkCursor_;
    }
    // The size is cast to int because the cursor can be -1 after a removal; compared as unsigned,
    // -1 would count as past the end.
    return linkCursor_ < static_cast<int>(links_.size()) ? links_[linkCursor_] : nullptr;
}

void CPart::RemoveLinkAt(size_t index) {
    CPart* part = links_[index];
    links_.erase(links_.begin() + static_cast<std::ptrdiff_t>(index));
    // A walk that stood on or after the removed link goes on with the one
    // that followed it.
    if (static_cast<int>(index) <= linkCursor_) --linkCursor_;
    ReleaseReference(part);
}

void CPart::RemoveAllLinksTo(CPart* part) {
    // Goes from the back, so that an erased entry does not shift those still to be visited.
    for (size_t i = links_.size(); i-- > 0;)
        if (links_[i] == part) RemoveLinkAt(i);
}

void CPart::UnlinkAll() {
    // Works on a copy, because a part linked to itself would change links_ during the loop. Only
    // partners listed here are told; a part that links to this one without being linked back keeps
    // its entry until ForgetPart.
    std::vector<CPart*> partners = links_;
    for (CPart* p : partners) p->RemoveAllLinksTo(this);
    while (!links_.empty()) RemoveLinkAt(links_.size() - 1);
    // From -1 the next GetNextLink steps to index 0, so links added after this are walked from the
    // first.
    linkCursor_ = -1;
    for (CPart* c = firstChild; c; c = c->next) c->UnlinkAll();
}

void CPart::DeleteLinkedParts() {
    // Takes the links apart from both ends; the linked parts themselves are not deleted here.
    // UnlinkAll also strips the linked part's children of their links.
    while (!links_.empty()) {
        CPart* linked = links_.front();
        linked->UnlinkAll();
        // Links read from a file need not be mutual: make sure every pass
        // shortens the list.
        RemoveAllLinksTo(linked);
    }
}

void CPart::AssignControlBlock(CPart* block) {
    // Changes this part alone and keeps the referrers_ of the old and the new block in step with
    // the pointer. Either may be null. SetControlBlock is the call that carries a block down to
    // the children.
    if (controlBlock_ == block) return;
    ReleaseReference(controlBlock_);
    controlBlock_ = block;
    HoldReference(block);
}

void CPart::SetControlBlock(CPart* block) {
    AssignControlBlock(block);
    for (CPart* c = firstChild; c; c = c->next) c->SetControlBlock(block);
}

// Two nulls count as equal: while no block is viewed, a part without a control block is in view.
bool CPart::IsInViewedBlock() const { return controlBlock_ == Ctx().viewedBlock; }

bool CPart::CanMove(CCircuit* circuit) {
    return (!(DesignFlags(circuit) & kDesignEditLocked) || (options & kPartMayMoveWhenLocked)) && IsBlockOpenFor(this);
}

// --- The child chain ---

namespace {
// One counter for all designs, raised whenever a child chain gains or loses a part. A differing
// value therefore says that something changed, not in which design.
uint64_t designVersion = 1;
}  // namespace

uint64_t DesignVersion() { return designVersion; }

void NoteDesignChange() { ++designVersion; }

CPart* CPart::AddChild(CPart* part) {
    if (!part) return nullptr;
    NoteDesignChange();
    // The new child goes to the front and its next is overwritten, so it must first be taken out
    // of any chain it is in, or the parts behind it there would be cut off.
    part->next = firstChild;
    firstChild = part;
    return part;
}

void CPart::AppendChild(CPart* part) {
    if (!part) return;
    NoteDesignChange();
    // Clearing next makes the part the end of the chain; a leftover pointer would pull in parts of
    // another chain. Finding the last child walks the whole chain, so the cost grows with its
    // length.
    part->next = nullptr;
    if (!firstChild) {
        firstChild = part;
        return;
    }
    CPart* last = firstChild;
    while (last->next) last = last->next;
    last->next = part;
}

bool CPart::RemoveChild(CPart* part) {
    if (!part) return false;
    // Walks the addresses of the pointers rather than the parts, so that the first child needs no
    // case of its own. The part is unhooked but not deleted: ownership passes to the caller. Only
    // direct children are searched.
    for (CPart** link = &firstChild; *link; link = &(*link)->next) {
        if (*link == part) {
            *link = part->next;
            part->next = nullptr;
            NoteDesignChange();
            return true;
        }
    }
    return false;
}

void CPart::DeleteChildren() {
    if (firstChild) NoteDesignChange();
    // Each child is unhooked before it is deleted, and firstChild is read afresh every time, so
    // the chain holds only living parts while a child's destructor runs.
    while (CPart* child = firstChild) {
        firstChild = child->next;
        child->next = nullptr;
        delete child;
    }
}

bool CPart::HasChild(CPart* part) {
    if (!part) return false;
    for (CPart* c = firstChild; c; c = c->next)
        if (c == part) return true;
    return false;
}

CPart* CPart::FindParentOf(CPart* part) {
    // Answers the direct parent at any depth below this part; null when the part is not in this
    // tree, which includes this part itself.
    if (HasChild(part)) return this;
    for (CPart* c = firstChild; c; c = c->next)
        if (CPart* found = c->FindParentOf(part)) return found;
    return nullptr;
}

CPart* CPart::GetNext() { return next; }

// --- Life cycle hooks ---

int CPart::AttachToCircuit(CCircuit*) {
    CreateDefaultChildren();
    ChoosePropertyPage();
    return 1;
}

void CPart::CreateDefaultChildren() {}

void CPart::LoadImages() {
    for (CPart* c = firstChild; c; c = c->next) c->LoadImages();
}

void CPart::AdaptFromLegacyClass(const CRuntimeClass*) {}

void CPart::AfterLoad(CCircuit* circuit, int pass) {
    for (CPart* c = firstChild; c;) {
        CPart* following = c->next;  // the child may unlink itself
        c->AfterLoad(circuit, pass);
        c = following;
    }
    // Runs after the children have had their turn. Clearing legacyClass makes the adaptation
    // happen once, although AfterLoad takes a pass number and may be called again.
    if (legacyClass) {
        AdaptFromLegacyClass(legacyClass);
        legacyClass = nullptr;
    }
    // Files from before the option word: every part may use its control
    // panel, and change its value unless the design locks values.
    if (Ctx().fileVersion < 400) {
        options |= kPartPanelUsableWhenLocked;
        if (!(DesignFlags(circuit) & kDesignValuesLocked)) options |= kPartMayChangeValueWhenLocked;
    }
}

int CPart::ReservedSlot15() { return 0; }

void CPart::ChoosePropertyPage() {}

// --- Mouse, dragging and resizing ---

int CPart::OnMouseDown(CCircuit* circuit, int x, int y) {
    BeginMove(circuit, x, y, false);
    return 0;
}

int CPart::OnLButtonDown(CCircuit* circuit, int x, int y, int) { return OnMouseDown(circuit, x, y); }
void CPart::OnMouseDrag(CCircuit*, int, int) {}
int CPart::OnMouseUp(CCircuit* circuit, int, int) {
    CDragState& drag = Ctx().drag;
    if (!drag.dragging) return 0;
    if (drag.dropAllowed && !drag.endingByCommand) {
        // The drag is closed and the sprite released before Drop, so whatever Drop calls finds no
        // drag under way. The answer 9 stands for a completed drop.
        drag.dragging = false;
        drag.sprite.reset();
        Drop(circuit);
        return 9;
    }
    // Refused: 3 when the drag began inside the window and the view ends
    // no drag and suppresses no drop: the drag goes on, the part still
    // following the pointer. Else 2: the drag ends and the view puts the
    // part back.
    const CPoint origin = ActiveViewHost().GetLogicalOrigin();
    // Only the left and top edges are tested. With the logical origin at (100, 50), a drag that
    // began at (90, 60) counts as outside and ends with 2.
    const bool inside = drag.origin.x >= origin.x && drag.origin.y >= origin.y;
    if (inside && !drag.endingByCommand && !drag.dropSuppressed) return 3;
    drag.dragging = false;
    drag.sprite.reset();
    return 2;
}
void CPart::SetControlState(CPart*, int) {}
bool CPart::ForwardsClickToParent() { return false; }
void CPart::OnClickForwarded(int, int) {}
bool CPart::SelectsOnClick() { return false; }
void CPart::SetForwardedClick(int, CPart*) {}
int CPart::DragHandle(int, int, int, CCircuit*, int) { return 0; }
int CPart::CheckResize(CCircuit*, int, int, int, int, int) { return 0; }
void CPart::BeginResize() {}
void CPart::EndResize() {}
void CPart::AccumulateInertia(CCircuit*, int, int, double, int) {}
int CPart::BeginDrag(CCircuit* circuit, int x, int y) {
    CDragState& drag = Ctx().drag;
    // Unlike BeginMove, this builds a sprite and does not select the part. The design is told of
    // the edit and redrawn before the sprite is moved to the snapped point, and the first drop
    // test comes last, so that the cursor shown matches dropAllowed.
    drag.origin = SnapPointToGrid(CPoint(x, y), circuit);
    drag.lastPoint = drag.origin;
    drag.dragging = true;
    CPartViewHost& view = ActiveViewHost();
    view.RepaintBackground();
    CPart* design = DesignAsPart(circuit);
    if (design) design->OnCircuitEdited();
    CRect area;
    BeginDragImage(area, circuit);
    if (design) design->Redraw(DesignFlags(circuit));
    if (drag.sprite) drag.sprite->MoveTo(drag.origin);
    drag.dropAllowed = CanDropHere(circuit);
    view.ShowDropCursor(drag.dropAllowed);
    return drag.dropAllowed ? kCursorMove : kCursorNone;
}

bool CPart::CanDropHere(CCircuit* design) {
    CCircuit* circuit = RealDesign(design);
    if (!circuit) return true;
    CPart* block = GetControlBlock();
    CPart* shown = Ctx().viewedBlock;
    // The page test is for parts without a block or in the viewed one. Hit class bit 0x10 then
    // exempts a part from the overlap test but not from the page test, while a part in a block
    // that is not viewed passes both. Without a real design any place is accepted.
    if ((!block || block == shown) && !IsInsideRectWithChildren(this, GetDropArea(this, circuit)))
        return RefuseDrop(DropRefusal::OutsidePage);
    if (GetHitClass() & 0x10) return true;
    if (block && block != shown) return true;
    return !circuit->Overlaps(this) || RefuseDrop(DropRefusal::Overlap);
}

void CPart::Drop(CCircuit* circuit) {
    // Cleared before the redraw below: a highlight left in place would make IsSelectionVisible
    // draw the frame of a part in the viewed block.
    SetHighlight(nullptr);
    if (CCircuit* real = RealDesign(circuit)) real->AddDroppedPart(this);
    Redraw(DesignFlags(circuit));
    LinkOpticalPartners(this, circuit);
    UpdateBlockMembership(circuit);
}
void CPart::UpdateBlockMembership(CCircuit*) {}
void CPart::BeforeDragMove(CPart*, int, int) {}
void CPart::AfterDragMove(CPart*, int, int) {}

int CPart::BeginMove(CCircuit* circuit, int x, int y, bool withCursor) {
    CDragState& drag = Ctx().drag;
    drag.origin = SnapPointToGrid(CPoint(x, y), circuit);
    drag.lastPoint = drag.origin;
    uint32_t flags = DesignFlags(circuit);
    // Selection comes before the lock tests, so a part that may not be moved can still be selected
    // by a click. Only past those tests does the shared state say that a drag is on.
    Select(flags);
    // A part that the lock keeps in place answers the design's flag word,
    // one in a closed control block 0.
    if ((flags & kDesignEditLocked) && !(options & kPartMayMoveWhenLocked)) return static_cast<int>(flags);
    if (!IsBlockOpenFor(this)) return 0;
    drag.dragging = true;
    drag.dropAllowed = true;
    return withCursor ? kCursorMove : 0;
}

CRect CPart::BeginDragImage(CRect& out, CCircuit* circuit) {
    out = bounds;
    // The children may reach beyond the part's own bounds, so the sprite covers them too, with a
    // margin of 2 on every side: an extent from 10 to 30 becomes 8 to 32.
    UnionBounds(out);
    out.InflateRect(2, 2);
    Ctx().drag.sprite = ActiveViewHost().CreateSprite(this, out, DesignFlags(circuit));
    return out;
}

CPart* CPart::FindLockedGroupBox() {
    auto locked = GetPartKindHooks().groupBoxLocked;
    CCircuit* circuit = RealDesign(GetCircuit());
    // The part's own option bit is tested before the walk over the whole design, and without the
    // hook no box can be known as locked.
    if (!circuit || !(options & kPartInLockedGroupBox) || !locked) return nullptr;
    CPartIterator it(circuit);
    while (CPart* p = it.Next()) {
        if (p == this || !p->IsGroupBox() || !locked(p)) continue;
        const CRect& r = p->bounds;
        // Shared edges count as inside, so a part exactly as large as the box is found in it. When
        // boxes nest, the first one the iterator gives is answered.
        if (bounds.left >= r.left && bounds.top >= r.top && bounds.right <= r.right && bounds.bottom <= r.bottom) return p;
    }
    return nullptr;
}

// --- Highlight, information, probes ---

void CPart::SetHighlight(const void* marker) {
    highlight = marker;
    for (CPart* c = firstChild; c; c = c->next) c->SetHighlight(marker);
}

const void* CPart::GetHighlight() { return highlight; }
bool CPart::IsGroupBox() { return false; }

int CPart::GetToolTip(CPoint point, uint32_t, CCircuit* circuit) {
    if (!HasInfoAt(point.x, point.y)) return 0;
    std::string scratch;
    return Describe(scratch, kIdsNoInformation, circuit, point.x, point.y);
}

uint32_t CPart::GetProbeQuantities(int, int) { return 0; }
double CPart::GetProbeValue(uint32_t, int, int) { return 0.0; }
bool CPart::AcceptsProbeAt(int, int) { return false; }

CRect CPart::GetAttachRect(CRect& out, int, int) {
    out = bounds;
    return out;
}

CPart* CPart::FindAttachedPart(bool withRect, int x, int y, int& count, CPart* excluded) {
    // Set before any early return, so the caller gets a valid count in every case. The count
    // covers all probes that match, while the answer is the first of them; with withRect a probe
    // must also have exactly the attach rectangle as its bounds.
    count = 0;
    CCircuit* circuit = RealDesign(GetCircuit());
    CPart* probes = circuit ? circuit->GetGroup(kGroupProbes) : nullptr;
    if (!probes) return nullptr;
    CRect attach;
    if (withRect) GetAttachRect(attach, x, y);
    CPart* first = nullptr;
    for (CPart* p = probes->firstChild; p; p = p->next) {
        if (p == excluded || ProbeTargetOf(p) != this) continue;
        if (withRect && p->bounds != attach) continue;
        ++count;
        if (!first) first = p;
    }
    return first;
}

bool CPart::HasInfoAt(int, int) { return (isDummyArea || isBlockCopy) && !IsDestroyed(); }

int CPart::Describe(std::string& text, int stringId, CCircuit*, int, int) {
    // A panel copy describes the part it copies; that part is found through
    // the design's groups, which the design answers for.
    if (isBlockCopy) return 0;
    if (stringId >= 0 && stringId <= 9) return 0;
    if (HasStringResource(stringId)) {
        std::string s = LoadStringResource(stringId);
        // Keeps what follows the last line break: "a\nb" gives "b", and a text without a break is
        // taken whole. The return value stays 0 even when text was filled; with no such string the
        // text is left as it was.
        size_t cut = s.rfind('\n');
        text = cut == std::string::npos ? s : s.substr(cut + 1);
    }
    return 0;
}

// --- Design notifications ---

void CPart::OnCircuitEdited() {}
void CPart::OnEditSuspendToggled() {}
void CPart::OnEditLockChanged(int) {}
void CPart::OnCircuitOptionChanged() {}
bool CPart::AcceptsChild(CPart*) { return false; }
int CPart::ShowContainedParts(CCircuit*) { return 0; }
int CPart::ApplyContainedVisibility(int) { return 0; }

// --- Connections and nodes ---

int CPart::CanConnect(CPoint, CCircuit*, int, CPart*) { return 0; }
bool CPart::IsTerminal() { return false; }
bool CPart::IsWire() { return false; }
bool CPart::HasEndAt(CPoint) { return false; }

void CPart::DetachConnections(CCircuit* circuit) {
    // A plain part has no connection of its own here, so the call only travels down to children
    // that override it. The node calls below do the same; an override that has children must pass
    // the call on itself or they miss it.
    for (CPart* c = firstChild; c; c = c->next) c->DetachConnections(circuit);
}

void CPart::RenumberNode(int from, int to) {
    for (CPart* c = firstChild; c; c = c->next) c->RenumberNode(from, to);
}

void CPart::RemapNodes(const std::vector<uint16_t>& to) {
    for (CPart* c = firstChild; c; c = c->next) c->RemapNodes(to);
}

void CPart::ReplaceConnection(CPart* oldPart, CPart* newPart) {
    for (CPart* c = firstChild; c; c = c->next) c->ReplaceConnection(oldPart, newPart);
}

void CPart::NumberNodes(int first, int& counter) {
    for (CPart* c = firstChild; c; c = c->next) c->NumberNodes(first, counter);
}

void CPart::ClearNodeNumbers() {
    for (CPart* c = firstChild; c; c = c->next) c->ClearNodeNumbers();
}

int CPart::LinkLightSource(CPart*) { return 0; }
double CPart::GetLightOutput() { return 0.0; }

// --- Kinds and states ---

bool CPart::IsControlHandle() { return false; }
bool CPart::IsEditablePart() { return false; }
bool CPart::IsVisibleEditablePart() { return IsEditablePart() && !(options & kPartInLockedGroupBox); }
bool CPart::IsSelected() { return selected == 1; }
bool CPart::IsDestroyed() { return false; }
bool CPart::IsExploding() { return false; }

void CPart::RemoveExplosion() {
    if (!IsDestroyed() || !firstChild) return;
    // Relies on the marker being the first child, the place AddChild gives a new part. It is
    // unhooked before the delete, because a child's destructor does not take it out of its
    // parent's chain.
    CPart* marker = firstChild;
    RemoveChild(marker);
    delete marker;
}

bool CPart::IsEditingText() { return false; }
int CPart::PictureStateDown() { return 0; }
int CPart::PictureStateUp() { return 0; }
bool CPart::IsBodyPart() { return (GetHitClass() & kHitBackground) == 0; }
CPart* CPart::GetControlledPart() { return nullptr; }
CCircuit* CPart::GetCircuit() { return nullptr; }
int CPart::GetQuestionAnswer() { return 0; }

bool CPart::IsResizable() {
    // Looks at the part itself and its first child only, so a resizable child further down the
    // chain does not count.
    return IsKindOfClassNamed(this, "CPartResize") || IsKindOfClassNamed(firstChild, "CPartResize");
}

bool CPart::CanChangeValue(CCircuit* circuit) {
    return !(DesignFlags(circuit) & kDesignEditLocked) || (options & kPartMayChangeValueWhenLocked);
}

bool CPart::IsPictorial() { return false; }
void CPart::SetPictorial() {}

void CPart::NotifyView(int code, CVexoView* view) {
    for (CPart* c = firstChild; c; c = c->next) c->NotifyView(code, view);
}

void CPart::OnViewActivated(int) {}

void CPart::ApplyStyleFrom(CPart* clicked) {
    for (CPart* c = firstChild; c; c = c->next) c->ApplyStyleFrom(clicked);
}

void CPart::SetCircuit(CCircuit*) {}

// --- Geometry ---

void CPart::SetBounds(const CRect& rect) { bounds = rect; }

int CPart::GetEffectiveOrientation() const {
    // For the classes named here some mirrored codes are read as plain turns. The stored
    // orientation stays; only the reference point and the XML placement use the result. A CVPulse
    // with code 6 is placed from the bottom right corner and without mirroring, as with code 2.
    int o = orientation;
    if (IsKindOfClassNamed(this, "CVPulse")) {
        if (o == 6) return 2;
        if (o == 7) return 3;
    } else if (IsKindOfClassNamed(this, "CAmmeter") || IsKindOfClassNamed(this, "CVoltmeter")) {
        if (o == 6) return 2;
    } else if (IsKindOfClassNamed(this, "CMotorEM")) {
        if (o == 5) return 1;
    }
    return o;
}

CPoint CPart::ReferencePointFor(const CRect& b, int o, int dx, int dy) {
    // Maps an offset from the top left corner of the unturned part to where that point lies in
    // bounds b at orientation o. For b from (10, 20) to (50, 40) and offset (5, 3), code 0 gives
    // (15, 23), code 1 gives (47, 25) and the mirrored code 4 gives (45, 23).
    switch (o) {
        case 0: return {b.left + dx, b.top + dy};
        case 1: return {b.right - dy, b.top + dx};
        case 2: return {b.right - dx, b.bottom - dy};
        case 3: return {b.left + dy, b.bottom - dx};
        case 4: return {b.right - dx, b.top + dy};
        case 5: return {b.right - dy, b.bottom - dx};
        case 6: return {b.left + dx, b.bottom - dy};
        case 7: return {b.left + dy, b.top + dx};
        default: return {0, 0};
    }
}

CPoint CPart::GetReferencePoint(CPoint& out) {
    int o = GetEffectiveOrientation();
    out = ReferencePointFor(bounds, o, 0, 0);
    // With a zero offset the point is a corner of the bounds, and these two classes need it one
    // unit further in some turns: a CEarth with code 2 and its right edge at 50 gets x = 51.
    if (IsKindOfClassNamed(this, "CEarth")) {
        if (o == 1 || o == 3) out.y += 1;
        if (o == 2) out.x += 1;
    } else if (IsKindOfClassNamed(this, "C741")) {
        if (o == 1 || o == 5) out.x += 1;
        if (o == 2 || o == 6) out.y += 1;
    }
    return out;
}

CXmlPlacement CPart::GetXmlPlacement() {
    CXmlPlacement p;
    GetReferencePoint(p.pos);
    int o = GetEffectiveOrientation();
    static const char* const kTurns[] = {"0.", "0.5*PI", "PI", "-0.5*PI"};
    // Codes 4-7 reuse the turns of 0-3 and add the mirror: code 5 gives "0.5*PI" with mirrorY set.
    // Any other code leaves the placement's initial turn.
    if (o >= 0 && o <= 7) p.orientation = kTurns[o % 4];
    p.mirrorY = o >= 4 && o <= 7;
    return p;
}

void CPart::ExportXml(CXmlExporter&) {}

CPart* CPart::HitTestExcluding(CPoint point, CPart* excluded) {
    // Children are asked before the part that holds them. The excluded part is passed over only
    // itself; its children can still be hit.
    for (CPart* c = firstChild; c; c = c->next)
        if (CPart* hit = c->HitTestExcluding(point, excluded)) return hit;
    if (this == excluded) return nullptr;
    if (bounds.IsRectEmpty() || !bounds.PtInRect(point)) return nullptr;
    CPartHitTest& filter = Ctx().hitTest;
    // Bit 1 of the mask admits every hit class; otherwise the part's class must share a bit with
    // it. The search options then narrow the choice further, before Consider weighs the part
    // against what was found so far.
    if (!(filter.classMask & 1) && !(filter.classMask & GetHitClass())) return nullptr;
    if ((filter.searchOptions & 1) && !IsEditablePart()) return nullptr;
    if ((filter.searchOptions & 2) && !AcceptsProbeAt(point.x, point.y)) return nullptr;
    return filter.Consider(this);
}

CPart* CPart::HitTest(CPoint point) { return HitTestExcluding(point, nullptr); }

bool CPart::ContainsPoint(CPoint point) { return bounds.PtInRect(point); }

bool CPart::IntersectsRect(int left, int top, int right, int bottom) {
    CRect r(left, top, right, bottom);
    for (CPart* c = firstChild; c; c = c->next)
        if (c->IntersectsRect(left, top, right, bottom)) return true;
    return !bounds.IsRectNull() && bounds.Intersects(r);
}

bool CPart::TouchesWire(CPart* wire, CCircuit* circuit, CPart* block) {
    if (!wire) return false;
    for (CPart* c = firstChild; c; c = c->next)
        if (c->TouchesWire(wire, circuit, block)) return true;
    if (block) {
        // The part's block: its own, or the block whose page it lies on.
        CPart* mine = controlBlock_;
        if (!mine)
            if (CCircuit* real = RealDesign(circuit)) mine = real->GetSizeManager().FindBlockIntersecting(bounds);
        // Only a known, different block rules the part out; one for which no block is found is
        // still tested. The children were tested above with their own blocks, so a child can touch
        // the wire where its parent is ruled out.
        if (mine && mine != block) return false;
    }
    return wire->IntersectsRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
}

void CPart::Offset(CSize delta) {
    bounds.OffsetRect(delta);
    for (CPart* c = firstChild; c; c = c->next) c->Offset(delta);
}

namespace {
bool InBlockList(CPart* block, CPart* const* blocks, int count) {
    if (!block || !blocks) return false;
    for (int i = 0; i < count; ++i)
        if (blocks[i] == block) return true;
    return false;
}
}  // namespace

void CPart::OffsetExceptBlocks(CSize delta, CPart* const* blocks, int count) {
    // The part the call starts from always moves. A child in a listed block stays put together
    // with everything below it, since the call does not go down into it.
    bounds.OffsetRect(delta);
    for (CPart* c = firstChild; c; c = c->next)
        if (!InBlockList(c->GetControlBlock(), blocks, count)) c->OffsetExceptBlocks(delta, blocks, count);
}

int CPart::UnionBounds(CRect& rect) {
    // Extends the caller's rectangle rather than replacing it, so the caller must set its starting
    // value. The answer tells whether the result has any area.
    rect.UnionRect(rect, bounds);
    // A stand-in for an unreadable child goes at the end of the load: what
    // was read of its bounds takes no part in the extent.
    for (CPart* c = firstChild; c; c = c->next)
        if (!(c->options & kPartPlaceholder)) c->UnionBounds(rect);
    return !rect.IsRectEmpty();
}

void CPart::UnionBoundsExceptBlocks(CRect& rect, bool includeSelf, CPart* const* blocks, int count) {
    // includeSelf matters for the top part only; the children are called with true. A child in a
    // listed block drops out with its whole subtree.
    if (includeSelf) rect.UnionRect(rect, bounds);
    for (CPart* c = firstChild; c; c = c->next)
        if (!(c->options & kPartPlaceholder) && !InBlockList(c->GetControlBlock(), blocks, count))
            c->UnionBoundsExceptBlocks(rect, true, blocks, count);
}

bool CPart::Overlaps(CPart* other) {
    if (!other || other == this) return false;
    // Not symmetric: this part's children are tested, but of the other part only its own bounds.
    for (CPart* c = firstChild; c; c = c->next)
        if (c->Overlaps(other)) return true;
    return IntersectsRect(other->bounds.left, other->bounds.top, other->bounds.right, other->bounds.bottom);
}

bool CPart::IsInRect(const CRect& rect, int wholly) {
    // Only the value 1 asks for full containment, edges included; any other value is content with
    // an intersection.
    if (wholly == 1)
        return bounds.left >= rect.left && bounds.top >= rect.top && bounds.right <= rect.right && bounds.bottom <= rect.bottom;
    return bounds.Intersects(rect);
}

uint32_t CPart::GetHitClass() { return 2; }
int CPart::GetLayer() { return 0; }

int CPart::ApplyRotation(int newOrientation, int oldOrientation, int result, int, CFloatPoint centre, int, int) {
    orientation = newOrientation;
    // The casts cut the centre towards zero, so 12.7 becomes 12. Only the position changes here:
    // the corner is turned about the pivot and the difference moves the part with its children,
    // while width and height stay as they are.
    CPoint pivot(static_cast<int32_t>(centre.x), static_cast<int32_t>(centre.y));
    CPoint corner = bounds.TopLeft();
    CPoint turned = RotatePointInRect(oldOrientation, newOrientation, corner, pivot, true, -1);
    Offset(turned - corner);
    return result;
}

int CPart::PlaceBeside(int side, CPart* anchor, CPart*, const CPoint* offset) {
    CRect a = anchor ? anchor->bounds : CRect();
    if (offset) a.OffsetRect(*offset);
    int w = bounds.Width(), h = bounds.Height();
    // Starts centred on the anchor; the side then replaces one coordinate, leaving a gap of 4. For
    // an anchor from (100, 50) to (140, 70) and a part 10 wide and 6 high, side 1 gives (144, 57)
    // and side 0 gives (115, 40). Any other side keeps the part centred.
    int x = a.left + a.Width() / 2 - w / 2;
    int y = a.top + a.Height() / 2 - h / 2;
    switch (side) {
        case 0: y = a.top - h - 4; break;
        case 1: x = a.right + 4; break;
        case 2: y = a.bottom + 4; break;
        case 3: x = a.left - w - 4; break;
        default: break;
    }
    Offset(CSize(x - bounds.left, y - bounds.top));
    return side;
}

bool CPart::RotatesAboutCentre() { return false; }
bool CPart::ApplyOrientationName(const std::string&, CCircuit*) { return true; }

// --- Drawing and selection ---

void CPart::RefreshDisplay() {
    for (CPart* c = firstChild; c; c = c->next) c->RefreshDisplay();
}

void CPart::OnRemoved() {}
int CPart::PrepareDelete(CCircuit*) { return 0; }

void CPart::RedrawIfOverlapping(CPart* other, uint32_t drawFlags) {
    if (!other || other == this) return;
    // Redraw covers the children as well, so the search stops here; going on would draw them
    // twice.
    if (bounds.Intersects(other->bounds)) {
        Redraw(drawFlags);
        return;
    }
    for (CPart* c = firstChild; c; c = c->next) c->RedrawIfOverlapping(other, drawFlags);
}

void CPart::Redraw(uint32_t drawFlags) {
    // The part is drawn before its children, so they appear on top of it.
    Draw(drawFlags);
    for (CPart* c = firstChild; c; c = c->next) c->Redraw(drawFlags);
}

void CPart::OnDetach(int) {}

void CPart::Erase() {
    EraseRect(bounds);
    for (CPart* c = firstChild; c; c = c->next) c->Erase();
}

void CPart::RedrawInRect(uint32_t drawFlags, int mode, const CRect* rect, CPart* excluded) {
    // Here exclusion covers the whole subtree, unlike in HitTestExcluding. Past this point a part
    // is drawn only with mode bit 0x4, a rectangle it meets and no kDrawNoRedraw; otherwise the
    // question goes to its children.
    if (this == excluded) return;
    if ((mode & 0x4) && !(drawFlags & kDrawNoRedraw) && rect && bounds.Intersects(*rect)) {
        Redraw(drawFlags);
        return;
    }
    for (CPart* c = firstChild; c; c = c->next) c->RedrawInRect(drawFlags, mode, rect, excluded);
}

void CPart::Refresh(uint32_t drawFlags) { Redraw(drawFlags); }
void CPart::SetEndMark(int, CPoint) {}
void CPart::Draw(uint32_t drawFlags) { DrawSelectionFrame(drawFlags); }

void CPart::DrawSelectionFrame(uint32_t drawFlags) {
    if (!IsSelectionVisible(drawFlags)) return;
    FrameRectHatched(bounds, nullptr, kSelectionFrameBackground);
}

bool CPart::IsSelectionVisible(uint32_t drawFlags) {
    // A block copy never shows a frame. A selected part shows it in any block, while the block
    // selection flag and a highlight count only for parts in the viewed block.
    if (isBlockCopy) return false;
    if (IsSelected()) return true;
    if ((drawFlags & kDrawBlockSelection) && IsInViewedBlock()) return true;
    return highlight && IsInViewedBlock();
}

void CPart::Select(uint32_t drawFlags) {
    selected = 1;
    if (!(drawFlags & kDrawNoRedraw)) Redraw(drawFlags);
}

void CPart::Deselect(uint32_t drawFlags) {
    // Read before the field is cleared: only a part that was selected needs drawing again, and it
    // must be drawn with the field already 0, or the frame would be painted once more.
    bool was = IsSelected();
    selected = 0;
    if (was && !(drawFlags & kDrawNoRedraw)) Redraw(drawFlags);
}

void CPart::SelectIfLinked(CCircuit* other) {
    for (CPart* c = firstChild; c; c = c->next) c->SelectIfLinked(other);
}

void CPart::SelectIfInRect(const CRect& rect, uint32_t drawFlags, int wholly) {
    // Only adds to the selection: a part outside the rectangle keeps the state it had.
    if (IsInRect(rect, wholly)) Select(drawFlags);
}

// --- Property page ---

void CPart::DoPropertyExchange(PropertyExchange& dx) {
    // The moving box stands for the whole group: a page without it exchanges none of the three
    // options.
    if (!dx.HasControl(kIdEnableMoving)) return;
    static constexpr struct {
        int id;
        uint16_t bit;
    } kBoxes[] = {{kIdEnableMoving, kPartMayMoveWhenLocked},
                  {kIdEnableValueChanges, kPartMayChangeValueWhenLocked},
                  {kIdEnableControlPanel, kPartPanelUsableWhenLocked}};
    for (const auto& box : kBoxes) {
        bool on = (options & box.bit) != 0;
        dx.ExchangeCheck(box.id, on);
        // The option word is written only while saving, with what ExchangeCheck left in the
        // variable; while the page is being filled it stays untouched.
        if (dx.IsSaving()) options = on ? (options | box.bit) : (options & ~box.bit);
    }
}

void CPart::OnPropertyCommand(PropertyPageHost*, int) {}

int CPart::OnUpdatePropertyControl(CmdUI& ui) {
    CCircuit* circuit = GetCircuit();
    if (!circuit) return 0;
    bool locked = (DesignFlags(circuit) & kDesignEditLocked) != 0;
    int id = ui.Id();
    // The range test needs the identifiers of the option boxes to lie between these two. These
    // boxes work only in an unlocked design, so the exceptions to the lock cannot be changed under
    // it, whereas the other controls follow the part's own option bits.
    if (id >= kIdEnableValueChanges && id <= kIdEnableMoving) {
        ui.Enable(!locked);
    } else if (id == kIdPanelButtonFirst || id == kIdPanelButtonSecond) {
        ui.Enable(!locked || (options & kPartMayMoveWhenLocked));
    } else if (id >= 46001 && id <= 46999) {
        return 0;  // the property bar's group controls keep their own state
    } else {
        ui.Enable(!locked || (options & kPartMayChangeValueWhenLocked));
    }
    return 1;
}

void CPart::OnPropertyEditNotify(PropertyPageHost*, int, int) {}
void CPart::InitPropertyPage(PropertyPageHost*) {}
void CPart::OnPropertyPageClosed(int) {}
int CPart::GetEditPrecision(int) { return 4; }
int CPart::GetEditDecimals(int) { return -1; }
double CPart::GetEditSpinStep(int) { return 1.0; }

bool CPart::ExchangeHeldNumber(PropertyExchange&, int) { return false; }

bool CPart::GetHeldNumber(double&) { return false; }

double CPart::GetSpinStep(double rangeSpan) {
    // The limits belong to the next step up: a span of 0.5 gives 0.01, a span of 1 gives 0.1 and a
    // span of 10 gives 1.
    if (rangeSpan < 1) return 0.01;
    if (rangeSpan < 10) return 0.1;
    return 1.0;
}

std::string& CPart::GetDefaultName(std::string& out) {
    out.clear();
    return out;
}

std::string DisplayNameFromCommandText(std::string text) {
    // Cuts at the first line break, where Describe cuts at the last: "insert\nlamp" becomes
    // "Lamp". Only the letters a to z are raised; a text that begins with any other byte keeps it.
    if (const size_t cut = text.find('\n'); cut != std::string::npos) text.erase(0, cut + 1);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string CPart::GetDisplayName() {
    std::string name;
    const int id = GetPartRegistry().IdOfClass(GetRuntimeClass());
    // A class without a registry number has no command text; it falls back on GetDefaultName,
    // which is empty unless overridden.
    if (id == 0) return GetDefaultName(name);
    return DisplayNameFromCommandText(LoadStringResource(id));
}

bool CPart::AcceptsTextEdit(CPart*) { return true; }
bool CPart::HasPropertyPage() { return false; }

bool CPart::CanUseControlPanel(CCircuit* circuit) {
    return !(DesignFlags(circuit) & kDesignEditLocked) || (options & kPartPanelUsableWhenLocked);
}

CPart* CPart::GetPropertyPageOwner() { return nullptr; }

int CPart::GetHandleLayout(CHandleLayout& layout) {
    layout.entry[0] = {5, 3, 0};
    layout.entry[1] = {5, 0, 0};
    return 2;
}

void CPart::CopyStateFrom(CPart*) {}

int CPart::GetToolbarItems(CControlToolBarLayout& layout, int) {
    layout = CControlToolBarLayout(4);
    return 0;
}

int CPart::OnToolbarCommand(int, int, int) { return 0; }
int CPart::GetToolButtons(int, int) { return 0; }
int CPart::GetToolButtonState(int, int) { return 0; }
int CPart::OnToolButton(int, int, int) { return 0; }
void CPart::CopyMapTo(std::map<int, int>& map) { map = groupStates; }
void CPart::CopyMapFrom(const std::map<int, int>& map) { groupStates = map; }
bool CPart::IsFlowElement() { return false; }
CPart* CPart::CreateBlockCopy() { return nullptr; }

// --- CPartCircuit ---

void CPartCircuit::AfterLoad(CCircuit* design, int pass) {
    // Set before the base call, so that AdaptFromLegacyClass can already ask GetCircuit. A design
    // assigned earlier is kept.
    if (!circuit) circuit = design;
    CPart::AfterLoad(design, pass);
}

CCircuit* CPartCircuit::GetCircuit() { return circuit; }

void CPartCircuit::SetCircuit(CCircuit* design) {
    // The base version neither stores the design nor passes it on, so the call ends at a child
    // that is a plain CPart, and anything below that child is not reached.
    for (CPart* c = firstChild; c; c = c->next) c->SetCircuit(design);
    circuit = design;
}

// --- CDummyPart ---

CDummyPart::CDummyPart(const CRect& rect, CPart* target) {
    bounds = rect;
    isDummyArea = 1;
    // Going through SetTarget enters this area in the target's referrers_, so that the target's
    // destructor can clear the pointer.
    SetTarget(target);
}

// Without this the target would keep an entry for a deleted area and call ForgetPart on it when it
// is destroyed.
CDummyPart::~CDummyPart() { SetTarget(nullptr); }

void CDummyPart::SetTarget(CPart* target) {
    if (target == target_) return;
    ReleaseReference(target_);
    target_ = target;
    HoldReference(target);
}

void CDummyPart::ForgetPart(CPart* gone) {
    // The target is a reference of its own beside links and control block, so it is dropped here
    // before the base handles those two.
    if (target_ == gone) SetTarget(nullptr);
    CPart::ForgetPart(gone);
}

int CDummyPart::OnMouseDown(CCircuit* circuit, int x, int y) {
    if (target_) return target_->OnMouseDown(circuit, x, y);
    // A click on an area that stands for nothing stops the design for
    // editing and redraws it.
    if (CPart* design = DesignAsPart(circuit)) {
        design->OnCircuitEdited();
        design->Redraw(DesignFlags(circuit));
    }
    return 0;
}

int CDummyPart::OnMouseUp(CCircuit* circuit, int x, int y) {
    return target_ ? target_->OnMouseUp(circuit, x, y) : 7;
}

bool CDummyPart::ForwardsClickToParent() { return true; }

bool CDummyPart::HasInfoAt(int, int) {
    // The owner that answers is found through the active design's parts,
    // which the design answers for; without it there is nothing to show.
    return false;
}

int CDummyPart::Describe(std::string&, int, CCircuit*, int, int) { return 0; }

uint32_t CDummyPart::GetHitClass() { return 2; }

bool CDummyPart::IntersectsRect(int left, int top, int right, int bottom) {
    // While the flag is set, areas that stand for terminals meet nothing, which also keeps them
    // out of Overlaps and TouchesWire when those reach them as children.
    if (Ctx().terminalClickAreasOpen && target_ && target_->IsTerminal()) return false;
    return CPart::IntersectsRect(left, top, right, bottom);
}

int CDummyPart::PlaceBeside(int side, CPart* terminal, CPart*, const CPoint* offset) {
    if (!terminal) {
        // Without a terminal the offset is the new top left corner itself; with one, further down,
        // it is a shift added to the computed place.
        if (offset) bounds.OffsetRect(*offset - bounds.TopLeft());
        return side;
    }
    CPoint corner = terminal->bounds.TopLeft();
    int height;
    // The strip is 12 wide and placed by the terminal's orientation, not by the side. A terminal
    // with its corner at (100, 50) and orientation 0 gives an area from (92, 59) to (104, 68).
    if (terminal->orientation == 0) {
        corner.Offset(-8, 9);
        height = 9;
    } else if (terminal->orientation == 2) {
        corner.Offset(-8, 2);
        height = 9;
    } else {
        corner.Offset(4, -8);
        height = 17;
    }
    bounds = CRect(corner, CSize(12, height));
    if (offset) bounds.OffsetRect(*offset);
    return side;
}

// --- CSpecial ---

CSize CSpecial::PictureSize() {
    // The diverging-beam picture of the shared picture set.
    return CSize(64, 32);
}

CSpecial::CSpecial() {
    CSize s = PictureSize();
    // With a picture of 64 by 32 the bounds run from (4, 4) to (68, 36).
    bounds = CRect(4, 4, 4 + s.cx, 4 + s.cy);
}

bool CSpecial::IsEditablePart() { return true; }

void CSpecial::Draw(uint32_t drawFlags) {
    // The picture is skipped when the set gives none. The base Draw is not called, so a highlight
    // alone puts no frame here; the part must be selected.
    if (CVisual* beam = SharedPictures(kBeamPictureSet)) beam->BlitOriented(bounds.left, bounds.top, 0, 0, 0);
    if (IsSelected()) DrawSelectionFrame(drawFlags);
}
