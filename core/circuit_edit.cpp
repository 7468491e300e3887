// The design as a part: what the view does to a whole design, and to the
// selection holder that carries the selected parts, arrives here and is
// passed on to the parts of the groups. Also the editing operations the
// view asks of a design (dragging, drops, the delete tool).
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/circuit.h"
#include "core/context.h"
#include "core/explode.h"
#include "core/part_geometry.h"
#include "core/part_view.h"
#include "graphics/dc.h"
#include "graphics/drawing_context.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "platform/string_table.h"

namespace {

// The groups in the order the part iterator walks them.
constexpr int kGroupOrder[] = {kGroupComponents, kGroupFlowObjects, kGroupProbes, kGroupWires, kGroupOthers};

// Calls f on every part of every group (a holder's included).
template <typename F>
void ForEachGroupPart(const CCircuit* circuit, F f) {
    // The next pointer is read before f runs, so f may unlink or delete the part it is given. It
    // must not remove the part after it, because the walk goes there next.
    for (int code : kGroupOrder)
        if (CPart* g = circuit->GetGroup(code))
            for (CPart* p = g->firstChild; p;) {
                CPart* following = p->next;
                f(p);
                p = following;
            }
}

// Mask over GetHitClass: a selected part counts towards the align buttons if it has at least one
// of the bits 0x10, 0x20 or 0x40.
constexpr uint32_t kAlignableHitClasses = 0x70;

// Ties a button on the property page to its bitmap and to the mode number handed to
// alignSelectionHook when the button is pressed.
struct AlignButton {
    int id;
    int bitmap;
    int mode;
};
constexpr AlignButton kAlignButtons[] = {
    {kIdAlignLeft, 606, 3}, {kIdAlignRight, 623, 1}, {kIdAlignTop, 624, 0},
    {kIdAlignBottom, 625, 2}, {kIdSameSize, 615, 9},
};

// Each check box stands for one bit of a part's options. DoPropertyExchange handles the boxes by
// this table alone, so another lock option of this kind needs only a row here.
constexpr struct {
    int id;
    uint16_t bit;
} kLockBoxes[] = {{kIdEnableMoving, kPartMayMoveWhenLocked},
                  {kIdEnableValueChanges, kPartMayChangeValueWhenLocked},
                  {kIdEnableControlPanel, kPartPanelUsableWhenLocked}};

}  // namespace

// Stays null until other code installs a handler; until then OnPropertyCommand accepts the align
// buttons and does nothing.
void (*CCircuit::alignSelectionHook)(CCircuit*, int) = nullptr;

// --- Part operations ---

CRect CCircuit::BeginDragImage(CRect& out, CCircuit* circuit) {
    // The bounds are empty while the base class builds the image and take its rectangle only on
    // success. If the build throws, ToggleEditSuspend(true) is called on the target design, or on
    // this one when circuit is null, before the exception goes on to the caller.
    bounds.SetRectEmpty();
    try {
        CPart::BeginDragImage(out, circuit);
    } catch (...) {
        CCircuit* design = circuit ? circuit : this;
        design->ToggleEditSuspend(true);
        throw;
    }
    bounds = out;
    return out;
}

// Decides in two steps: the control blocks carried must fit the target's free pages, then the
// parts are asked one by one. With three blocks and two free pages the drop is refused before any
// part is asked. A null target skips the page count, but the parts are still asked.
bool CCircuit::CanDropHere(CCircuit* target) {
    Ctx().drag.refusal = DropRefusal::None;
    if (target) {
        int blocks = 0;
        ForEachGroupPart(this, [&](CPart* p) { blocks += IsKindOfClassNamed(p, "CCtrlBlock") ? 1 : 0; });
        if (blocks > target->GetSizeManager().GetFreePageCount()) return false;
    }
    bool accepted = true;
    // The walk cannot be left early, so the flag takes over that job: after the first refusal the
    // remaining parts are passed over without being asked.
    ForEachGroupPart(this, [&](CPart* p) {
        if (accepted && !p->CanDropHere(target)) accepted = false;
    });
    return accepted;
}

// The linked design gets the base class version by a qualified call. A virtual call would enter
// this method again there, and two designs linked to each other would renumber back and forth
// without end.
void CCircuit::RenumberNode(int from, int to) {
    CPart::RenumberNode(from, to);
    if (linkedCircuit && linkedCircuit != this && linkedCircuit->mainDesign)
        linkedCircuit->CPart::RenumberNode(from, to);
}

bool CCircuit::IsEditablePart() { return true; }

bool CCircuit::IntersectsRect(int left, int top, int right, int bottom) {
    for (CPart* g = firstChild; g; g = g->next)
        if (g->IntersectsRect(left, top, right, bottom)) return true;
    return false;
}

// Draws the groups in kGroupOrder, limited to the clip box when drawing goes to a buffer. A second
// pass and a last pass over the components follow, so what those draw lands on top of the groups.
void CCircuit::Redraw(uint32_t drawFlags) {
    CoreContext& ctx = Ctx();
    // Cleared before the walk so that a request left from an earlier redraw does not cause a
    // second pass here.
    ctx.redrawSecondPass = false;
    const DrawingContext& dc = GetDrawingContext();
    const bool buffered = dc.bufferActive && dc.currentDC;
    const CRect target = buffered ? dc.currentDC->GetClipBox() : CRect();
    for (int code : kGroupOrder) {
        CPart* g = GetGroup(code);
        if (!g) continue;
        if (buffered) g->RedrawInRect(drawFlags, 4, &target, nullptr);
        else g->Redraw(drawFlags);
    }
    if (ctx.redrawSecondPass) RedrawInRect(drawFlags, 2, nullptr, nullptr);
    if (CPart* components = GetGroup(kGroupComponents))
        for (CPart* p = components->firstChild; p; p = p->next) p->RedrawInRect(drawFlags, 16, nullptr, nullptr);
}

void CCircuit::RedrawInRect(uint32_t drawFlags, int mode, const CRect* rect, CPart* excluded) {
    if (!GetDrawingContext().currentDC) return;
    CoreContext& ctx = Ctx();
    ctx.redrawSecondPass = false;
    for (int code : kGroupOrder)
        if (CPart* g = GetGroup(code)) g->RedrawInRect(drawFlags, mode, rect, excluded);
    // The second pass runs in mode 2, whose own 0x2 bit stops it from starting another. Mode 4,
    // for instance, gives 4 & 2 = 0 and leads to one nested call, which ends there even if the
    // flag is raised again.
    if (ctx.redrawSecondPass && !(mode & 0x2)) RedrawInRect(drawFlags, 2, rect, excluded);
    if (CPart* components = GetGroup(kGroupComponents))
        for (CPart* p = components->firstChild; p; p = p->next) p->RedrawInRect(drawFlags, 16, nullptr, nullptr);
}

void CCircuit::Refresh(uint32_t drawFlags) { Redraw(drawFlags); }

void CCircuit::Draw(uint32_t) {}

void CCircuit::Select(uint32_t drawFlags) {
    ForEachGroupPart(this, [&](CPart* p) { p->Select(drawFlags); });
}

void CCircuit::Deselect(uint32_t drawFlags) {
    ForEachGroupPart(this, [&](CPart* p) { p->Deselect(drawFlags); });
}

void CCircuit::SelectIfInRect(const CRect& rect, uint32_t drawFlags, int wholly) {
    ForEachGroupPart(this, [&](CPart* p) { p->SelectIfInRect(rect, drawFlags, wholly); });
}

// --- The design's property page ---

void CCircuit::DoPropertyExchange(PropertyExchange& dx) {
    // One walk gathers both facts the page needs: how many selected parts can be aligned, and
    // which option bits all parts share. Options 0x5 and 0x4 give a common value of 0x4. With no
    // parts the value stays 0xFFFF, so all the boxes show as checked.
    int alignable = 0;
    uint16_t common = 0xFFFF;
    ForEachGroupPart(this, [&](CPart* p) {
        if (p->IsSelected() && (p->GetHitClass() & kAlignableHitClasses)) ++alignable;
        common &= p->options;
    });
    // Aligning needs a second part to align with. OnUpdatePropertyControl reads this result, so it
    // is only as current as the last exchange.
    alignEnabled = alignable >= 2 ? 1 : 0;
    for (const auto& box : kLockBoxes) {
        const bool shared = (common & box.bit) != 0;
        bool on = shared;
        dx.ExchangeCheck(box.id, on);
        // A box shows what every selected part allows; left as it showed,
        // each part keeps its own setting (a part that allows more than
        // the others lost it whenever the page was taken).
        if (!dx.IsSaving() || on == shared) continue;
        ForEachGroupPart(this, [&](CPart* p) {
            p->options = on ? static_cast<uint16_t>(p->options | box.bit) : static_cast<uint16_t>(p->options & ~box.bit);
        });
    }
}

void CCircuit::OnPropertyCommand(PropertyPageHost*, int controlId) {
    for (const AlignButton& b : kAlignButtons)
        if (b.id == controlId) {
            if (alignSelectionHook) alignSelectionHook(this, b.mode);
            return;
        }
}

// Returns 0 for ids 46000 to 47000, leaving their state untouched, and 1 once it has set the state
// itself. A locked design disables the rest.
int CCircuit::OnUpdatePropertyControl(CmdUI& ui) {
    const int id = ui.Id();
    if (id >= 46000 && id <= 47000) return 0;
    CCircuit* design = GetMainDesign();
    const bool locked = (design ? design : this)->IsLocked();
    bool enable = !locked;
    // This is a range test, so the align button ids must stay between kIdAlignLeft and
    // kIdAlignBottom, with no unrelated control id among them.
    if (!locked && id >= kIdAlignLeft && id <= kIdAlignBottom) enable = alignEnabled != 0;
    ui.Enable(enable);
    return 1;
}

void CCircuit::InitPropertyPage(PropertyPageHost* page) {
    if (!page) return;
    for (const AlignButton& b : kAlignButtons) page->ReplaceWithPanelButton(b.id, b.bitmap, 0);
}

std::string& CCircuit::GetDefaultName(std::string& out) { return out = LoadStringResource(kIdsMultipleSelect); }

bool CCircuit::HasPropertyPage() { return true; }

int CCircuit::GetToolButtons(int, int) { return 3; }

void CCircuit::CopyMapTo(std::map<int, int>&) {}
void CCircuit::CopyMapFrom(const std::map<int, int>&) {}

// --- Dragging and dropping the selection ---

bool CCircuit::IsNewDragPoint(CPoint point, bool snap) const {
    const CPoint p = snap ? SnapPointToGrid(point, this) : point;
    return p != Ctx().drag.lastPoint;
}

// Phase 0 starts a handle drag, and only for a lone wire. In later phases the sprite takes the
// step if there is one; otherwise the first part does. Phases 1 to 3 redraw, move and update the
// sprite, and any other value drops it.
int CCircuit::TrackDrag(int phase, CPoint point, CCircuit* circuit) {
    CDragState& drag = Ctx().drag;
    CPart* first = GetFirstPart();
    if (phase == 0) {
        if (first && first->IsWire() && HasAtMostOneSelected())
            return first->DragHandle(0, point.x, point.y, circuit, 0);
        return 0;
    }
    if (!drag.sprite) return first ? first->DragHandle(phase, point.x, point.y, circuit, 0) : 0;
    const uint32_t flags = DesignFlags(circuit);
    switch (phase) {
        case 1:
            drag.sprite->Redraw(flags);
            break;
        case 2:
            if (drag.dragging) drag.sprite->MoveTo(point);
            break;
        case 3:
            drag.sprite->Update(flags);
            break;
        default:
            drag.sprite.reset();
            break;
    }
    return 0;
}

void CCircuit::EndDragAnimation(int endType) {
    // End types 3 to 5 keep the sprite and the dragging state, so the drag goes on. OnMouseUp
    // treats the same range of answers as a drag not yet finished.
    if (endType >= 3 && endType <= 5) return;
    CDragState& drag = Ctx().drag;
    drag.dragging = false;
    drag.sprite.reset();
}

bool CCircuit::IsNoDragAnimation() { return !Ctx().drag.sprite; }

bool CCircuit::HasAtMostOneSelected() {
    CCircuit* design = GetMainDesign();
    return (design ? design : this)->CountSelected(nullptr, false) <= 1;
}

void CCircuit::OnMouseDrag(CCircuit* target, int x, int y) {
    CDragState& drag = Ctx().drag;
    // In a locked target, before a sprite exists, one selected part that cannot move is enough to
    // call off the drag of the whole selection.
    if (target && target->IsLocked() && !drag.sprite) {
        CPartIterator it(target);
        while (CPart* p = it.Next())
            if (p->IsSelected() && !p->CanMove(target)) drag.dragging = false;
    }
    CPart* first = GetFirstPart();
    if (!drag.dragging) {
        if (first) first->OnMouseDrag(target, x, y);
        return;
    }
    CPoint point(x, y);
    // Mouse moves that stay within the same grid step end here, which spares the sprite move and
    // the drop test over all parts.
    if (SnapPointToGrid(point, this) == drag.lastPoint) return;
    // With this flag set on the target, the point is snapped to the target's grid if a body part
    // is selected or if nothing is. A selection without body parts keeps the raw point.
    if (target && (target->GetFlags2() & 0x4)) {
        bool anySelected = false;
        bool bodySelected = false;
        ForEachGroupPart(this, [&](CPart* p) {
            if (!p->IsSelected()) return;
            anySelected = true;
            if (p->IsBodyPart()) bodySelected = true;
        });
        if (!anySelected || bodySelected) point = SnapPointToGrid(point, target);
    }
    CPart* targetPart = DesignAsPart(target);
    if (first) first->BeforeDragMove(targetPart, point.x, point.y);
    if (drag.sprite) drag.sprite->MoveTo(point);
    drag.lastPoint = point;
    if (first) first->AfterDragMove(targetPart, point.x, point.y);
    // Tested again because the calls on the first part come in between: if one of them ended the
    // drag, no drop cursor may be shown for it.
    if (!drag.dragging) return;
    const bool onSheet = !GetDrawingContext().currentDC || IsPointVisibleInCurrentDC(point);
    drag.dropAllowed = CanDropHere(target) && onSheet;
    ActiveViewHost().ShowDropCursor(drag.dropAllowed);
}

// With at most one part selected, the first part handles the release alone. Otherwise each
// selected part gets the release in turn, and the answer decides whether the drag ends here or
// goes on.
int CCircuit::OnMouseUp(CCircuit* circuit, int x, int y) {
    if (circuit) circuit->dragResult = 0;
    CCircuit* counted = GetMainDesign();
    if (counted && counted->CountSelected(nullptr, false) <= 1) {
        CPart* first = GetFirstPart();
        if (!first) {
            // Nothing to drop: the drag ends here.
            EndDragAnimation(0);
            return 0;
        }
        return first->OnMouseUp(circuit, x, y);
    }
    WaitCursorScope wait;
    // Starting at 5 means the drag is kept if no part other than a wire gives an answer.
    int answer = 5;
    if (CCircuit* walked = mainDesign ? this : circuit) {
        // A wire's release may take wires of the selection out of the
        // design (the drawing it ends merges with the wire it lines up
        // with), so the selected parts are gathered first, and after a
        // wire's release only those still in the design go on.
        std::vector<std::pair<CPart*, int>> selected;
        CPartIterator it(walked);
        while (CPart* p = it.Next())
            if (p->IsSelected()) selected.emplace_back(p, it.GetGroup());
        // Stays empty until a wire has been released, so the design is searched again only after a
        // step that may have removed parts. The set is compared by address, which lets a deleted
        // part be skipped without touching it.
        std::optional<std::unordered_set<const CPart*>> present;
        for (const auto& [p, group] : selected) {
            if (present && !present->count(p)) continue;
            if (!p->IsSelected()) continue;
            const int a = p->OnMouseUp(circuit, x, y);
            // A wire's answer is not kept. If a component answers 0 and a wire then answers 3, the
            // result is still 0 and the loop goes on.
            if (group != kGroupWires) {
                answer = a;
            } else {
                present.emplace();
                CPartIterator again(walked);
                while (CPart* q = again.Next()) present->insert(q);
            }
            if (answer == 2 || answer == 3) break;
        }
    }
    if (answer >= 3 && answer <= 5) return answer;
    EndDragAnimation(0);
    return answer;
}

// --- Finding and deleting parts ---

CPart* CCircuit::HitTestFlagged(CPoint point) {
    CPartHitTest& filter = Ctx().hitTest;
    // The filter is shared by all hit tests, so the caller's settings are saved and put back after
    // the search. The result must be taken before that, since TakeResult works on the filter of
    // this search.
    const CPartHitTest saved = filter;
    filter.classMask = 64;
    filter.searchOptions = 0;
    filter.best = nullptr;
    CPart* hit = nullptr;
    for (int code : kGroupOrder) {
        CPart* g = GetGroup(code);
        if (g && (hit = g->HitTest(point))) break;
    }
    hit = filter.TakeResult(hit);
    filter = saved;
    return hit;
}

CPart* CCircuit::FindPartContaining(CPoint point) {
    CPart* found = nullptr;
    ForEachGroupPart(this, [&](CPart* p) {
        // The first match in group order wins, so a component is found before a wire that contains
        // the same point.
        if (!found && p->ContainsPoint(point)) found = p;
    });
    return found;
}

CPart* CCircuit::FindOwnerOfChild(CPart* child) {
    CPart* components = GetGroup(kGroupComponents);
    if (!components || !child) return nullptr;
    // Looks one level down only: a part nested deeper inside a component is not found.
    for (CPart* c = components->firstChild; c; c = c->next)
        for (CPart* k = c->firstChild; k; k = k->next)
            if (k == child) return c;
    return nullptr;
}

bool CCircuit::IsOtherWireAt(CPart* wire, CPoint point) {
    CPart* wires = GetGroup(kGroupWires);
    if (!wires) return false;
    for (CPart* w = wires->firstChild; w; w = w->next)
        if (w != wire && w->ContainsPoint(point)) return true;
    return false;
}

// A part inside a component stands for that component. A destroyed one offers replacement first;
// if that is declined, or does not apply, an attached part goes before the target itself. Returns
// false when nothing was changed.
bool CCircuit::DeleteOrRepair(CPart* part) {
    if (!part) return false;
    CPart* target = ContainsPart(part) ? part : nullptr;
    if (!target)
        if (CPart* components = GetGroup(kGroupComponents))
            for (CPart* c = components->firstChild; c && !target; c = c->next)
                if (c->FindParentOf(part)) target = c;
    if (!target) return false;
    if (target->IsDestroyed() && target->firstChild && target->firstChild->IsKindOf(RUNTIME_CLASS(CExplode))) {
        auto* marker = static_cast<CExplode*>(target->firstChild);
        if (marker->AskReplace(false, false) == kExplodeReplace) {
            target->RemoveExplosion();
            OnCircuitEdited();
            ToggleEditSuspend(true);
            return true;
        }
    }
    int probes = 0;
    CPart* gone = target->FindAttachedPart(false, 0, 0, probes, nullptr);
    if (!gone) {
        // The lock and IsEditablePart are asked only when the target itself would go, not when an
        // attached part was found.
        if (IsLocked() || !target->IsEditablePart()) return false;
        gone = target;
    }
    // Detaching comes first, so the parts told of the edit no longer find this one in the design,
    // though the object is still valid.
    DetachPart(gone, 1);
    // The parts hear of the edit while the part that goes still exists:
    // the view's selection names it, and a flowchart asks the view whether
    // the edit was one of its blocks.
    OnCircuitEdited();
    delete gone;
    ToggleEditSuspend(true);
    return true;
}

void CCircuit::ApplySelectionCommand() {
    CCircuit* design = GetMainDesign();
    if (!design) design = this;
    CPart* lastSelected = nullptr;
    const int count = design->CountSelected(&lastSelected, false);
    if (count > 1) {
        // Must come before the deletion, while the selected parts still exist. It also runs in a
        // locked design, where nothing is deleted.
        ForEachGroupPart(design, [&](CPart* p) {
            if (p->IsSelected()) p->ShowContainedParts(design);
        });
        if (design->IsLocked()) return;
        design->DeleteSelection(1);
        design->OnCircuitEdited();
        design->ToggleEditSuspend(true);
        return;
    }
    // The one selected part, or the first part the holder carries.
    CPart* first = count == 1 && lastSelected ? lastSelected : GetFirstPart();
    if (!first) return;
    first->Select(kDrawNoRedraw);
    first->ShowContainedParts(design);
    // If the part was neither deleted nor repaired it is still there, and its contained parts are
    // given visibility 0. After a success, first may already be deleted and must not be used.
    if (!design->DeleteOrRepair(first)) first->ApplyContainedVisibility(0);
}
