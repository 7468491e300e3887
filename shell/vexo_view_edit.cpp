// Mouse editing on the design view: presses select, lift and forward
// clicks; moves drag the selection, the rubber band or the delete tool;
// releases settle the drop code the dragged parts answer. New parts and
// pasted designs follow the pointer until the next click.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "core/circuit.h"
#include "core/context.h"
#include "core/part.h"
#include "core/part_geometry.h"
#include "core/component.h"
#include "core/terminal.h"
#include "core/view_frame_link.h"
#include "core/wire.h"
#include "core/wire_net.h"
#include "core/wire_route.h"
#include "components/electronic/ctrl_block.h"
#include "app/vexo_doc.h"
#include "components/electronic/sources.h"
#include "graphics/drawing_context.h"
#include "graphics/primitives.h"
#include "platform/flag_scope.h"
#include "platform/file_paths.h"
#include "platform/saturate.h"
#include "platform/string_table.h"
#include "shell/view_context.h"
#include "shell/vexo_view.h"
#include "shell/view_draw_scope.h"
#include "core/design_services.h"
#include "text/picture.h"

namespace {

constexpr unsigned kMouseShift = 0x4;
// Redraw flags of a lift: no redraw now, the selection frames afresh.
constexpr uint32_t kLiftRedrawFlags = 0x10080000;
constexpr int kIdsLockedBlock = 59409;
constexpr int kIdsLockedBlockCaption = 59410;
// The height of a horizontal scroll bar, in pixels.
constexpr int kHorizontalBarHeight = 16;
// The pointer over a place where the held part may not land.
constexpr int kCursorNoDrop = 5;
// The status bar's text while nothing else is said.
constexpr int kIdsIdleStatus = 57345;  // "For Help press F1."

// The terminals of a part, in their array's order (none for a part that
// is no component).
std::vector<CTerminal*> TerminalsOf(CPart* part) {
    auto* component = dynamic_cast<CComponent*>(part);
    return component ? component->Terminals() : std::vector<CTerminal*>{};
}
// Why the held part may not land where it is.
constexpr int kIdsDropOverlap = 63080;
constexpr int kIdsDropTerminalOnWire = 63081;
constexpr int kIdsDropBadJoin = 63082;
constexpr int kIdsDropSecondProbe = 63083;
constexpr int kIdsDropOutsidePage = 63084;
constexpr int kIdsDropRefused = 63085;
// How far beside a shaft's short stub (logical units) a press still takes
// the shaft rather than the part's body.
constexpr int kShaftGrip = 4;

bool IsShaft(const CTerminal* t) { return t->kind == kWireRotation || t->kind == kWireLinear; }

bool HasShafts(CPart* part) {
    const std::vector<CTerminal*> terminals = TerminalsOf(part);
    return std::any_of(terminals.begin(), terminals.end(), [](CTerminal* t) { return IsShaft(t); });
}

// The shaft of a part on the sheet whose stub, grown by the grip, holds
// the point: of several, the one whose end lies nearest.
CTerminal* ShaftNear(CCircuit* design, CPoint at) { return PinNear(design, at, kShaftGrip, IsShaft); }

// Why a wire (or link, or flowchart line) was not drawn where it was let go.
constexpr int kIdsWireRefused = 63040;
constexpr int kIdsWireSameNet = 63041;
constexpr int kIdsWireCannotJoin = 63042;
constexpr int kIdsWireRunsOn = 63043;
constexpr int kIdsWireCrossesPin = 63044;
constexpr int kIdsWireMeetsTwice = 63045;
constexpr int kIdsWireDirection = 63046;

int WireRefusalTextId(WireRouteRefusal why) {
    switch (why) {
        case WireRouteRefusal::SameNet: return kIdsWireSameNet;
        case WireRouteRefusal::CannotJoin: return kIdsWireCannotJoin;
        case WireRouteRefusal::RunsOn: return kIdsWireRunsOn;
        case WireRouteRefusal::CrossesPin: return kIdsWireCrossesPin;
        case WireRouteRefusal::MeetsTwice: return kIdsWireMeetsTwice;
        case WireRouteRefusal::Direction: return kIdsWireDirection;
        case WireRouteRefusal::None: break;
    }
    return kIdsWireRefused;
}

bool IsWireRefusalText(int id) { return id >= kIdsWireRefused && id <= kIdsWireDirection; }

// Whether an edit that just ended changed the design: it did unless the
// design is exactly as the last undo step holds it (a wire that was
// refused, or drawn and taken back, leaves it so). Without a step to
// compare with, every edit counts.
bool ChangedSinceLastStep(CCircuit* design) {
    auto* doc = static_cast<CVexoDoc*>(design ? design->document : nullptr);
    CVexoItem* item = doc ? doc->GetItem() : nullptr;
    return !item || !item->IsAsLastStep();
}

// How near (logical units, across and down) a link drawn from a shaft,
// or the end of a carried part's shaft, comes to a free shaft end to meet
// it: a user lets go near the end, not on it.
constexpr int kShaftCatch = 6;

// A shaft end no link or shaft is joined to yet.
bool IsFreeShaft(CTerminal* t) { return IsShaft(t) && (!t->GetFarLink() || t->GetFarLink() == t); }

// Whether two shaft ends meet face to face: a shaft whose stub leaves its
// end down and to the left meets one whose stub leaves it up and to the
// right (a rod on the left side meets one on the right).
bool ShaftsFace(const CTerminal* a, const CTerminal* b) {
    if (a->kind != b->kind) return false;
    if (a->kind == kWireRotation) return (a->orientation == 16) != (b->orientation == 16);
    return (a->orientation == 1 && b->orientation == 3) || (a->orientation == 3 && b->orientation == 1);
}

// The free shaft ends of the design's parts.
std::vector<CTerminal*> FreeShafts(CCircuit* design) {
    std::vector<CTerminal*> found;
    CPart* components = design ? design->GetGroup(kGroupComponents) : nullptr;
    for (CPart* c = components ? components->firstChild : nullptr; c; c = c->next)
        for (CTerminal* t : TerminalsOf(c))
            if (IsFreeShaft(t)) found.push_back(t);
    return found;
}

int CatchDistance(CPoint a, CPoint b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

// The parts of the design that the part's outline, or one of its
// children's, overlaps where it stands.
std::vector<const CPart*> PartsOverlapping(CCircuit* design, CPart* part) {
    std::vector<CRect> areas{part->bounds};
    for (CPart* c = part->firstChild; c; c = c->next)
        if (!c->bounds.IsRectEmpty()) areas.push_back(c->bounds);
    std::vector<const CPart*> found;
    CPartIterator it(design);
    while (CPart* p = it.Next()) {
        if (p == part) continue;
        for (const CRect& r : areas)
            if (IntersectsRectExcept(p, r, part)) {
                found.push_back(p);
                break;
            }
    }
    return found;
}

int RefusalTextId(DropRefusal why) {
    switch (why) {
        case DropRefusal::Overlap: return kIdsDropOverlap;
        case DropRefusal::TerminalOnWire: return kIdsDropTerminalOnWire;
        case DropRefusal::BadJoin: return kIdsDropBadJoin;
        case DropRefusal::SecondProbe: return kIdsDropSecondProbe;
        case DropRefusal::OutsidePage: return kIdsDropOutsidePage;
        case DropRefusal::None: break;
    }
    return kIdsDropRefused;
}


// The drag image of the view: it carries the dragged part (or holder)
// along with the pointer; the view repaints the area it covered.
class CarrySprite : public CPartSprite {
public:
    CarrySprite(CVexoView& view, CPart* part) : view_(view), part_(part), last_(Ctx().drag.lastPoint) {}
    void MoveTo(CPoint point) override {
        if (point == last_) return;
        part_->OffsetExceptBlocks(CSize(point.x - last_.x, point.y - last_.y), nullptr, 0);
        last_ = point;
        view_.Window().Invalidate(nullptr, false);
    }
    bool Of(const CVexoView& view) const { return &view_ == &view; }
    bool Carries(const CPart* part) const { return part_ == part; }

private:
    CVexoView& view_;
    CPart* part_;
    CPoint last_;
};

bool IsGroupOf(CCircuit* design, CPart* p) {
    for (int g : {kGroupComponents, kGroupFlowObjects, kGroupProbes, kGroupWires, kGroupOthers})
        if (design->GetGroup(g) == p) return true;
    return false;
}

bool IsCtrlBlockPart(CPart* p) { return p && p->IsKindOf(RUNTIME_CLASS(CCtrlBlock)); }

bool BlockLocked(CPart* block) { return IsCtrlBlockPart(block) && static_cast<CCtrlBlock*>(block)->editingEnabled == 0; }

constexpr int kHolderGroups[] = {kGroupComponents, kGroupFlowObjects, kGroupProbes, kGroupWires, kGroupOthers};

std::vector<CPart*> HolderParts(CCircuit* holder) {
    std::vector<CPart*> parts;
    for (int g : kHolderGroups)
        if (CPart* group = holder->GetGroup(g))
            for (CPart* p = group->firstChild; p; p = p->next) parts.push_back(p);
    return parts;
}

// Calls f(group, place, part) for each part a lift of the selection takes
// out of the design (as DeleteSelection takes them): its group's index in
// the holder's order and its place among that group's parts.
template <typename F>
void ForEachLiftedPart(CCircuit& design, F&& f) {
    for (size_t g = 0; g < std::size(kHolderGroups); ++g) {
        CPart* group = design.GetGroup(kHolderGroups[g]);
        int k = 0;
        for (CPart* p = group ? group->firstChild : nullptr; p; p = p->next, ++k)
            if (p->IsSelected() && p->IsVisibleEditablePart()) f(g, k, p);
    }
}

// Moves the group's part to the place among its parts (after as many as
// the place says); a place past the end leaves it last.
void PutAtPlace(CPart* group, CPart* part, int place) {
    if (!group || !group->RemoveChild(part)) return;
    CPart** link = &group->firstChild;
    for (int k = 0; k < place && *link; ++k) link = &(*link)->next;
    part->next = *link;
    *link = part;
}

// Calls the function for every wire and terminal of the holder's parts,
// in the order of the parts and their children.
template <typename F>
void ForEachNetPart(const std::vector<CPart*>& parts, F&& f) {
    const auto visit = [&](auto&& self, CPart* part) -> void {
        if (auto* w = dynamic_cast<CWire*>(part)) f(*w);
        for (CPart* c = part->firstChild; c; c = c->next) self(self, c);
    };
    for (CPart* p : parts) visit(visit, p);
}

std::vector<uint16_t> NetNumbers(const std::vector<CPart*>& parts) {
    std::vector<uint16_t> nodes;
    ForEachNetPart(parts, [&](CWire& w) { nodes.push_back(w.node); });
    return nodes;
}

CRect OwnedBounds(CCircuit* holder) {
    CRect r;
    r.SetRectEmpty();
    holder->UnionBoundsExceptBlocks(r, false, nullptr, 0);
    return r;
}

}  // namespace

// --- Presses ---

void CVexoView::OnLButtonDown(unsigned flags, CPoint point) {
    const CSize c = ClientSize();
    if (Ctx().wireDraw.wire && (point.x < 0 || point.y < 0 || point.x >= c.cx || point.y >= c.cy)) return;
    if (blockFlag_ && BlockLocked(shownBlock_)) {
        SuspendDrawing();
        Ui().MessageBoxWithCaption(LoadStringResource(kIdsLockedBlock), LoadStringResource(kIdsLockedBlockCaption),
                                   MessageStyle::Ok, MessageAnswer::Ok);
        ResumeDrawing();
        return;
    }
    ignoreNextButtonUp_ = false;
    pressPoint_ = point;
    if (ViewCtx().hoverFlag) ResetMouseState(false);
    ViewCtx().pressMarker = 0;
    // A press may begin an edit (a drag, a wire): a change still pending
    // (typed on a page) is recorded first, as a step of its own, while the
    // design is whole. Left to the bar leaving its part, it was recorded
    // as the drag landed, with the part already moved, and the drag's own
    // step came after it: Undo then took back nothing. A change made while
    // an edit is open waits for the step that edit records.
    if (design_ && !(design_->GetFlags() & kEditSuspends)) design_->CommitPendingChange();
    if (design_) design_->SetPaused(0);
    PressAt(flags, point, false);
}

void CVexoView::PressAt(unsigned flags, CPoint point, bool noBand) {
    if (!design_ || design_->explosionHold) return;
    ViewDrawScope scope(*this);
    CPoint at = DeviceToLogical(point);
    if (HoldDragCapture()) return;
    // Nothing is carried: no drag of an earlier press goes on into this one
    // (its release would take the part it stands on for a moved one).
    Ctx().drag.dragging = false;
    Ctx().hitTest.Reset();
    clickedWire_ = nullptr;
    CPart* part = CircuitFindPartAt(design_, at.x, at.y, 0x40, 1, 0);
    // A shaft's stub is a few units long and meets the part's picture: a
    // press on it or just beside it takes the shaft, as a press on an
    // electric lead takes the lead, and a link is drawn from its end.
    if ((!part || dynamic_cast<CComponent*>(part)) && !(design_->GetFlags() & kDesignEditLocked))
        if (CTerminal* shaft = ShaftNear(design_, at)) {
            part = shaft;
            at = shaft->GetFarEnd();
        }
    CPart* clicked = part;
    bool alreadySelected = false;
    if (part) {
        if (part->ForwardsClickToParent()) {
            for (int guard = 0; part && part->ForwardsClickToParent() && guard < 64; ++guard) {
                CPart* parent = design_->FindParentOf(part);
                if (!parent || parent == DesignAsPart(design_) || IsGroupOf(design_, parent)) break;
                part = parent;
                part->SetForwardedClick(1, clicked);
            }
            TheMainFrame().RefreshPartPane(0);
        } else {
            part->SetForwardedClick(0, nullptr);
        }
        alreadySelected = part->IsSelected();
    }
    const bool shift = (flags & kMouseShift) != 0;
    if (!alreadySelected && GetSelection()) {
        bool outside = true;
        if (shift) {
            outside = false;
            CPartIterator it(design_);
            while (CPart* p = it.Next())
                if (p->IsSelected() && !p->IsInViewedBlock()) outside = true;
        }
        if (outside) DeselectAll(true, part == nullptr);
    }
    if (!part) {
        if (noBand) return;
        TheMainFrame().ShowPartProperties(nullptr, this);
        bandAnchor_ = bandCorner_ = at;
        bandActive_ = true;
        SetCaptureView();
        return;
    }
    if (part->IsWire()) {
        if (shift) return;
        DeselectAll(true, true);
        if (!part->IsTerminal()) clickedWire_ = part;
    }
    if (!(part->IsControlHandle() && shift)) {
        if (shift && part->IsSelected()) {
            DeselectPart(part);
        } else {
            const bool wasSelected = part->IsSelected();
            // Why the last wire was refused is said until the next one begins.
            if (IsWireRefusalText(Root().refusalShown_)) ClearDropRefusal();
            if (!(blockFlag_ && BlockLocked(shownBlock_))) part->OnLButtonDown(design_, at.x, at.y, static_cast<int>(flags));
            if (CWire* drawn = Ctx().wireDraw.wire; drawn && drawn->IsTerminal() && IsShaft(static_cast<CTerminal*>(drawn)))
                SetRefusalText(kIdsShaftJoin);
            const bool notify = !(selectWhenAdding_ == 0 && !GetSelection() && !part->SelectsOnClick());
            if (!wasSelected) {
                SelectPart(part, notify);
                dropSelectionMode_ = notify ? 0 : 1;
            } else {
                dropSelectionMode_ = 0;
            }
            if (clicked != part) {
                clicked->OnClickForwarded(1, static_cast<int>(flags));
                ShowPropertiesFor(part, true, false);
            }
        }
    }
    if (GetSelection()) SetCaptureView();
}

// --- Moves ---

void CVexoView::OnMouseMove(unsigned flags, CPoint point) {
    (void)flags;
    if (blockFlag_ && !shownBlock_) {
        UpdateCursor();
        return;
    }
    if (!design_ || design_->explosionHold) return;
    ViewContext& v = ViewCtx();
    const CSize c = ClientSize();
    const bool inClient = point.x >= 0 && point.y >= 0 && point.x < c.cx && point.y < c.cy;
    if (Ctx().wireDraw.wire) {
        CRect page = blockFlag_ && shownBlock_ ? design_->GetSizeManager().GetBlockRect(shownBlock_) : design_->GetExtent();
        page.DeflateRect(4, 4);
        const CPoint at = DeviceToLogical(point);
        if (!inClient || !page.PtInRect(at)) {
            RequestCursor(4, 2);
            UpdateCursor();
            ReleaseCursorRequest(2);
            return;
        }
    }
    // Entering a block view from its owner.
    if (owner_ && v.activeView == owner_ && !Ctx().wireDraw.wire && shownBlock_ && inClient &&
        (window_->HasFocus() || owner_->window_->HasFocus())) {
        OnActivateView(true, this, owner_);
        if (toolMode_ != 0) {
            SetCaptureView();
            UpdateCursor();
        }
        return;
    }
    // Dragging out of a block view into its owner.
    if (owner_ && HoldDragCapture() && ActiveFrameLink().IsBlockPaneShown() && shownBlock_ && !Ctx().wireDraw.wire &&
        owner_->window_->IsUnderPointer()) {
        HandOverToOwner();
        return;
    }
    if (!IsDrawingContextFree()) return;
    ViewDrawScope scope(*this);
    const CPoint at = DeviceToLogical(point);
    if (!HoldDragCapture()) {
        Host().SetBuzzerSound(design_->buzzerOn != 0 && !(design_->GetFlags() & kMuteSound));
        UpdateCursor();
        if (owner_ && inClient) owner_->toolMode_ = 0;
        return;
    }
    if (bandActive_) {
        DrawXorRect(bandAnchor_, bandCorner_, 0);
        bandCorner_ = at;
        DrawXorRect(bandAnchor_, bandCorner_, 0);
        window_->Invalidate(nullptr, false);
        CheckAutoScroll(point);
        return;
    }
    if (toolMode_ == 0) {
        CCircuit* holder = GetSelection();
        if (!holder) return;
        if (HolderOwnsParts()) {
            MoveOwnedHolder(at);
            CheckAutoScroll(point);
            return;
        }
        CDragState& drag = Ctx().drag;
        if (CCircuit::IsNoDragAnimation() && drag.dragging && design_->IsNewDragPoint(at, true)) {
            bool refused = false;
            if (design_->IsLocked()) {
                CPartIterator it(design_);
                while (CPart* p = it.Next())
                    if (p->IsSelected() && !p->CanMove(design_)) refused = true;
            }
            if (!refused) {
                BeginMoveSelection();
                holder = GetSelection();
                if (holder && !HolderOwnsParts()) {
                    CRect area;
                    holder->BeginDragImage(area, design_);
                }
            }
        }
        CheckAutoScroll(point);
        holder = GetSelection();
        if (holder && HolderOwnsParts()) {
            MoveOwnedHolder(at);
        } else if (holder) {
            // A wire being drawn follows the pointer also while the view
            // waits at an edge to scroll on (scrolling moves its end with
            // the page): held still there, a release on a pin in the edge
            // zone laid nothing and said nothing.
            const CPoint to = CatchShaftEnd(at);
            holder->OnMouseDrag(design_, to.x, to.y);
            if (Ctx().wireDraw.wire) window_->Invalidate(nullptr, false);
        }
        SetCaptureView();
        if (owner_) owner_->toolMode_ = 0;
        return;
    }
    if (inClient) {
        toolMode_ = 2;
        Ctx().hitTest.Reset();
        CPart* hit = CircuitFindPartAt(design_, at.x, at.y, 0x40, 1, 0);
        if (hit) SelectPart(hit, false);
        else DeselectAll(false, false);
        SetCaptureView();
    } else if (toolMode_ == 2) {
        EndDeleteMode();
        // The tool goes on in the other pane: the owner lies above a block
        // view, the block pane below the root view's horizontal bar.
        CVexoView* other = owner_;
        if (!other && document_) other = dynamic_cast<CVexoView*>(document_->GetBlockView());
        if (other && other != this && ActiveFrameLink().IsBlockPaneShown()) {
            const int barHeight = bars_[kBarHorizontal].shown ? kHorizontalBarHeight : 0;
            const bool leftUp = owner_ && point.y < 0;
            const bool leftDown = !owner_ && point.y >= c.cy - barHeight;
            if (leftUp || leftDown) {
                other->toolMode_ = 2;
                other->SetCaptureView();
            }
        }
    }
    UpdateCursor();
}

void CVexoView::HandOverToOwner() {
    CVexoView* owner = owner_;
    if (toolMode_ != 0) {
        owner->toolMode_ = toolMode_;
        EndDeleteMode();
        owner->SetCaptureView();
        return;
    }
    CCircuit* holder = GetSelection();
    if (!holder || BlockLocked(shownBlock_)) return;
    CPart* check = holder->GetFirstPart();
    if (!holder->HasAtMostOneSelected()) {
        std::vector<CPart*> parts = HolderParts(holder);
        check = parts.empty() ? nullptr : parts.back();
    }
    if (IsCtrlBlockPart(check) && owner->blockFlag_) return;
    for (CPart* p : HolderParts(holder)) p->SetHighlight(this);
    ReleaseCaptureView();
    owner->SetCaptureView();
    owner->dropSelectionMode_ = dropSelectionMode_;
    // What this view lifted is dropped (or put back) by the owner.
    owner->lifted_ = std::exchange(lifted_, nullptr);
    owner->liftedAfter_ = std::exchange(liftedAfter_, nullptr);
    owner->liftedGroup_ = liftedGroup_;
    owner->liftedFrom_ = liftedFrom_;
    owner->liftedLeads_ = std::exchange(liftedLeads_, {});
    owner->grab_ = grab_;
    owner->ownedFrom_ = ownedFrom_;
    owner->ownedLift_ = std::exchange(ownedLift_, false);
    owner->ownedPlaces_ = std::exchange(ownedPlaces_, {});
    owner->ownedNodes_ = std::exchange(ownedNodes_, {});
    owner->ownedNextNode_ = ownedNextNode_;
    owner->ownedBefore_ = ownedBefore_;
    owner->placingNewPart_ = std::exchange(placingNewPart_, false);
    owner->OnActivateView(true, owner, this);
    design_->RunControl(CCircuit::kRunStop);
    window_->Invalidate(nullptr, true);
    owner->window_->Invalidate(nullptr, true);
}

// --- Lifting and joining the holder ---

bool CVexoView::HolderOwnsParts() const {
    const CCircuit* holder = const_cast<CVexoView*>(this)->Root().holder_.get();
    return holder && !holder->IsSelectionHolder();
}

void CVexoView::BeginMoveSelection() {
    CVexoView& root = Root();
    ResetMouseState(true);
    design_->OnCircuitEdited();
    CCircuit* holder = root.holder_.get();
    CPart* first = holder ? holder->GetFirstPart() : nullptr;
    if (first && first == lifted_ && !design_->ContainsPart(first)) {
        // Still held from a setting that did not fit where it stands: it is
        // lifted already, and its wires wait for it at their stubs.
    } else if (holder && holder->IsSelectionHolder() && holder->HasAtMostOneSelected() && first &&
               first->IsSelected()) {
        dropSelectionMode_ = (selectWhenAdding_ || dropSelectionMode_ == 0) ? 0 : 2;
        liftedFrom_ = first->bounds.TopLeft();
        liftedGroup_ = CCircuit::ClassifyPart(first);
        liftedAfter_ = nullptr;
        if (CPart* group = design_->GetGroup(liftedGroup_))
            for (CPart* p = group->firstChild; p && p != first; p = p->next) liftedAfter_ = p;
        // Its wires stay: each wired terminal leaves a stub in its net,
        // drawn out to the terminal again where the part lands.
        liftedLeads_.clear();
        if (!turning_) turnedPart_ = nullptr;
        if (auto* component = dynamic_cast<CComponent*>(first))
            for (CTerminal* t : component->Terminals())
                if (CWire* stub = t->HandOverToStub(design_)) liftedLeads_.emplace_back(t, stub);
        design_->DetachPart(first, 0);
        // It stays the design's part while it is dragged.
        first->SetCircuit(design_);
        holder->ReplaceGroupContents(first);
        holder->linkedCircuit = design_;
        design_->copySource = holder;
        design_->NotifyProbes();
        lifted_ = first;
        if (HasShafts(first)) SetRefusalText(kIdsShaftJoin);
    } else {
        WaitCursorScope wait;
        try {
            bool blockMet = false;
            CPartIterator it(design_);
            while (CPart* p = it.Next()) {
                if (!p->IsSelected()) continue;
                if (blockMet && p->GetControlBlock()) break;
                if (IsCtrlBlockPart(p)) blockMet = true;
                p->ShowContainedParts(design_);
                if (!p->CanMove(design_)) p->Deselect(kDrawNoRedraw);
                else p->PrepareDelete(design_);
            }
            // A part the lift leaves standing (one that is no editable
            // part, which Delete leaves too) is no part of it: its copy
            // landed beside it, or went in beside it when the lift was put
            // back, and the design had it twice.
            for (CPart* p : HolderParts(design_))
                if (p->IsSelected() && !p->IsVisibleEditablePart()) p->Deselect(kDrawNoRedraw);
            MakeHolderCopy(design_);
            holder = root.holder_.get();
            if (!holder) return;
            CPart* block = holder->GetSingleSelectedCtrlBlock();
            ShowPropertiesFor(block ? block : DesignAsPart(holder), true, false);
            holder->DeleteUnselected(0);
            // Where the lifted parts stand and their nets' numbers, in the
            // order of the holder's copies of them, to put them back as
            // they were.
            ownedPlaces_.assign(std::size(kHolderGroups), {});
            std::vector<CPart*> lifted;
            ForEachLiftedPart(*design_, [&](size_t g, int place, CPart* p) {
                ownedPlaces_[g].push_back(place);
                lifted.push_back(p);
            });
            ownedNodes_ = NetNumbers(lifted);
            ownedNextNode_ = design_->GetNextFreeNode();
            ownedBefore_ = DesignFingerprint(design_);
            design_->DeleteSelection(0);
            design_->NotifyProbes();
            AttachHolder();
            ownedFrom_ = OwnedBounds(holder).TopLeft();
            ownedLift_ = true;
            const CPoint press = DeviceToLogical(pressPoint_);
            const CPoint pressOnGrid = SnapPointToGrid(press, design_), fromOnGrid = SnapPointToGrid(ownedFrom_, design_);
            grab_ = CSize(pressOnGrid.x - fromOnGrid.x, pressOnGrid.y - fromOnGrid.y);
            placingNewPart_ = false;
        } catch (...) {
            design_->ToggleEditSuspend(true);
            DeselectAll(true, true);
            throw;
        }
    }
    design_->RedrawInRect(design_->GetFlags() | kLiftRedrawFlags, 1, nullptr, nullptr);
    if (root.holder_) SetCaptureView();
}

void CVexoView::AttachHolder() {
    CCircuit* holder = Root().holder_.get();
    if (!holder || !design_) return;
    holder->linkedCircuit = design_;
    design_->copySource = holder;
    // The held nets get numbers of their own after the design's.
    int counter = design_->GetNextFreeNode() - 1;
    const int first = counter;
    holder->ClearNodeNumbers();
    holder->NumberNodes(first, counter);
    design_->SetNextFreeNode(counter + 1);
    holder->OnCircuitEdited();
    holder->document = design_->document;
    holder->AfterLoad(design_, 0);
}

void CVexoView::MakeHolderCopy(CCircuit* design) {
    std::unique_ptr<CCircuit> copy = CopyDesignThroughArchive(design);
    if (copy) {
        copy->document = design->document;
        copy->mainDesign = 0;
    }
    if (owner_) {
        owner_->DropHolder(false);
        owner_->holder_ = std::move(copy);
        return;
    }
    DropHolder(false);
    if (design_) design_->copySource = nullptr;
    holder_ = std::move(copy);
}

// An owned holder (a pasted design, or several parts lifted) follows the
// pointer in whole grid steps, keeping where it was taken (the grab is
// measured between grid points). It moves only by whole steps: the parts
// keep where they stand against the grid, so that terminal ends on the grid
// stay on it (the corner of the parts' bounds rarely is).
void CVexoView::MoveOwnedHolder(CPoint logical) {
    CCircuit* holder = Root().holder_.get();
    if (!holder) return;
    const CRect r = OwnedBounds(holder);
    const CPoint target = SnapPointToGrid(logical, design_) - grab_;
    const CPoint from = SnapPointToGrid(r.TopLeft(), design_);
    const CSize delta(target.x - from.x, target.y - from.y);
    if (delta.cx || delta.cy) {
        holder->OffsetExceptBlocks(delta, nullptr, 0);
        Redraw(true);
    }
}

// Lands an owned holder where it is: 9 when it landed, 3 (it stays held)
// when it may not land there.
int CVexoView::DropOwnedHolder(CPoint logical) {
    CCircuit* holder = Root().holder_.get();
    CCircuit* design = design_;
    if (!holder || !design) return 0;
    MoveOwnedHolder(logical);
    if (!holder->CanDropHere(design)) {
        Redraw(true);
        return 3;
    }
    // Pasted or inserted components are new to the design: each takes the
    // lowest number of its kind that is free there (the copies came numbered
    // from 1). Parts of the design's own that were carried keep theirs.
    const bool newParts = !ownedLift_;
    for (CPart* p : HolderParts(holder)) {
        holder->RemoveChild(p);
        design->AddChild(p);
        if (newParts)
            if (auto* component = dynamic_cast<CComponent*>(p)) component->AssignNumber(design);
        p->Drop(design);
    }
    // The carry ends with the landing. Left going, it made the next click
    // on a wire (which draws, and begins no drag of its own) lift the wire
    // out of the design, never to come back.
    CCircuit::EndDragAnimation(0);
    ForgetOwnedLift();
    DropHolder(false);
    placingNewPart_ = false;
    return 9;
}

void CVexoView::ForgetOwnedLift() {
    ownedLift_ = false;
    ownedPlaces_.clear();
    ownedNodes_.clear();
}

// A lift that did not land goes back where it came from.
bool CVexoView::PutBackLifted() {
    // A refused release leaves the drag going: it ends here.
    CCircuit::EndDragAnimation(0);
    CCircuit* design = design_;
    bool changed = false;
    bool noDesign = false;
    const FlagScope puttingBack(design ? design->puttingBack : noDesign);
    if (lifted_ && design) {
        CPart* part = lifted_;
        lifted_ = nullptr;
        const CPoint now = part->bounds.TopLeft();
        if (now != liftedFrom_) part->OffsetExceptBlocks(CSize(liftedFrom_.x - now.x, liftedFrom_.y - now.y), nullptr, 0);
        if (CCircuit* holder = Root().holder_.get()) holder->ReplaceGroupContents(nullptr);
        part->Drop(design);
        LeadLiftedWires(part);
        RestoreLiftedPlace(part);
        Root().holder_.reset();
        design->copySource = nullptr;
    } else if (ownedLift_ && design) {
        CCircuit* holder = Root().holder_.get();
        if (holder) {
            const CRect r = OwnedBounds(holder);
            holder->OffsetExceptBlocks(CSize(ownedFrom_.x - r.left, ownedFrom_.y - r.top), nullptr, 0);
            // The nets take back the numbers they had in the design.
            const std::vector<CPart*> held = HolderParts(holder);
            if (NetNumbers(held).size() == ownedNodes_.size()) {
                size_t k = 0;
                ForEachNetPart(held, [&](CWire& w) { w.node = ownedNodes_[k++]; });
                design->SetNextFreeNode(ownedNextNode_);
            }
            // Each part goes back to its place among its group's parts, so
            // that the design is as it was, part for part.
            for (size_t g = 0; g < std::size(kHolderGroups); ++g) {
                CPart* group = holder->GetGroup(kHolderGroups[g]);
                std::vector<CPart*> parts;
                for (CPart* p = group ? group->firstChild : nullptr; p; p = p->next) parts.push_back(p);
                const std::vector<int>* places = g < ownedPlaces_.size() ? &ownedPlaces_[g] : nullptr;
                for (size_t k = 0; k < parts.size(); ++k) {
                    holder->RemoveChild(parts[k]);
                    design->AddChild(parts[k]);
                    if (places && k < places->size())
                        PutAtPlace(design->GetGroup(kHolderGroups[g]), parts[k], (*places)[k]);
                    parts[k]->Drop(design);
                }
            }
            changed = DesignFingerprint(design) != ownedBefore_;
        }
        // Forgotten first: letting go of the holder puts back a lift still held.
        ForgetOwnedLift();
        if (holder) DropHolder(false);
    }
    Redraw(true);
    return changed;
}

// The wires of a lifted part that landed (or went back) reach its
// terminals again.
void CVexoView::LeadLiftedWires(CPart* part) {
    const auto leads = std::exchange(liftedLeads_, {});
    if (!part || !design_ || !design_->ContainsPart(part)) return;
    const std::vector<CTerminal*> terminals = TerminalsOf(part);
    for (const auto& [terminal, stub] : leads) {
        if (std::find(terminals.begin(), terminals.end(), terminal) != terminals.end())
            terminal->LeadStubTo(stub, design_);
        else
            CTerminal::DropStub(stub, design_);
    }
    if (leads.empty()) return;
    // A part built anew while lifted (a setting) gave back the numbers of
    // the terminals it dropped, which its nets still carried; its new
    // terminals came with numbers of their own. Each net has one number of
    // its own again before the design runs.
    RenumberNetsIfInconsistent(*design_);
    Redraw(true);
}

std::vector<int> CVexoView::LeadTerminalPlaces(CPart* part) const {
    const std::vector<CTerminal*> terminals = TerminalsOf(part);
    std::vector<int> places;
    for (const auto& lead : liftedLeads_) {
        const auto it = std::find(terminals.begin(), terminals.end(), lead.first);
        places.push_back(it == terminals.end() ? -1 : static_cast<int>(it - terminals.begin()));
    }
    return places;
}

void CVexoView::RefindLeadTerminals(CPart* part, const std::vector<int>& places) {
    // The lead is given by place, never by the terminal it had: that one
    // may be gone, and a new terminal may have its address.
    const std::vector<CTerminal*> terminals = TerminalsOf(part);
    std::vector<std::pair<CTerminal*, CWire*>> kept;
    for (size_t i = 0; i < liftedLeads_.size(); ++i) {
        const int k = i < places.size() ? places[i] : -1;
        CWire* stub = liftedLeads_[i].second;
        if (k < 0) kept.push_back(liftedLeads_[i]);  // not one of the part's
        else if (static_cast<size_t>(k) < terminals.size()) kept.emplace_back(terminals[static_cast<size_t>(k)], stub);
        else CTerminal::DropStub(stub, design_);
    }
    liftedLeads_ = std::move(kept);
}

std::vector<std::pair<CTerminal*, CWire*>> CVexoView::TakeBackTurnLeads(CPart* part) {
    std::vector<std::pair<CTerminal*, CWire*>> taken;
    auto* component = dynamic_cast<CComponent*>(part);
    const auto leads = std::exchange(turnLeads_, {});
    CPart* turned = std::exchange(turnedPart_, nullptr);
    if (!component || turned != part || !design_ || !design_->ContainsPart(part)) return taken;
    const std::vector<CTerminal*> terminals = component->Terminals();
    CPart* wires = design_->GetGroup(kGroupWires);
    const auto isDesignWire = [&](CWire* w) {
        for (CPart* p = wires ? wires->firstChild : nullptr; p; p = p->next)
            if (p == w) return true;
        return false;
    };
    for (const auto& [terminal, start] : leads) {
        if (std::find(terminals.begin(), terminals.end(), terminal) == terminals.end()) continue;
        // The lead: a few plain segments from the terminal's end to the
        // start, each joined only to the next (a wire joined on since makes
        // the lead the user's: it stays). The start may lie inside the last
        // one, where the lead ran on in the line of a wire there.
        std::vector<CWire*> lead;
        CWire* previous = terminal;
        CPoint at = terminal->GetFarEnd();
        CWire* w = terminal->GetFarLink();
        bool whole = false, inside = false;
        while (w && w != terminal && !w->IsTerminal() && lead.size() < 5 && isDesignWire(w) &&
               w->LinkAt(at) == previous && previous->LinkAt(at) == w) {
            lead.push_back(w);
            const CPoint next = w->GetOtherEnd(at);
            if (next == start) {
                whole = true;
                break;
            }
            const CRect line(std::min(at.x, next.x), std::min(at.y, next.y), std::max(at.x, next.x) + 1,
                             std::max(at.y, next.y) + 1);
            if ((at.x == next.x || at.y == next.y) && line.PtInRect(start) && start != at) {
                whole = inside = true;
                break;
            }
            CWire* after = w->LinkAt(next);
            if (!after || after->LinkAt(next) != w) break;
            previous = w;
            at = next;
            w = after;
        }
        if (!whole || lead.empty()) continue;
        if (terminal->FarEndIsEnd()) terminal->SetEndLink(nullptr);
        else terminal->SetStartLink(nullptr);
        CWire* stub = nullptr;
        if (inside) {
            // The last segment keeps its part beyond the start and a new
            // stub stands at the start, joined to it.
            CWire* rest = lead.back();
            lead.pop_back();
            const CPoint far = rest->GetOtherEnd(at);
            rest->SetLinkAt(at, nullptr);
            rest->SetEnds(far, start);
            stub = new CWire(start, rest->node, rest->kind);
            stub->SetStartLink(rest);
            rest->SetLinkAt(start, stub);
            design_->AddChild(stub);
            stub->UpdateBlockMembership(design_);
            for (CWire* segment : lead) {
                segment->SetStartLink(nullptr);
                segment->SetEndLink(nullptr);
                design_->RemoveChild(segment);
                delete segment;
            }
        } else {
            // The segment at the start becomes the stub there; the others go.
            stub = lead.back();
            CWire* ring = stub->LinkAt(start);
            for (CWire* segment : lead) {
                segment->SetStartLink(nullptr);
                segment->SetEndLink(nullptr);
            }
            for (size_t i = 0; i + 1 < lead.size(); ++i) {
                design_->RemoveChild(lead[i]);
                delete lead[i];
            }
            stub->SetEnds(start, start);
            stub->SetStartLink(ring);
        }
        taken.emplace_back(terminal, stub);
    }
    return taken;
}

// A lifted part that lands keeps its place among the parts of its group.
void CVexoView::RestoreLiftedPlace(CPart* part) {
    CPart* group = design_ ? design_->GetGroup(liftedGroup_) : nullptr;
    if (!group || !group->RemoveChild(part)) return;
    bool found = false;
    for (CPart* p = group->firstChild; p && liftedAfter_; p = p->next)
        if (p == liftedAfter_) found = true;
    if (!found) {
        group->AddChild(part);
        return;
    }
    part->next = liftedAfter_->next;
    liftedAfter_->next = part;
}

// --- Releases ---

void CVexoView::OnLButtonUp(unsigned flags, CPoint point) {
    (void)flags;
    // How shafts join is said until nothing with a shaft is carried or
    // drawn any more.
    struct ShaftHintEnd {
        CVexoView& view;
        ~ShaftHintEnd() {
            if (view.Root().refusalShown_ == kIdsShaftJoin && !Ctx().wireDraw.wire && !Ctx().drag.dragging)
                view.ClearDropRefusal();
        }
    } shaftHintEnd{*this};
    if (ignoreNextButtonUp_) return;
    // The toolkit may leave out the last moves before a release (motion
    // comes compressed, or as hints, while the mouse is captured): what is
    // carried or drawn first follows the pointer to the release point (a
    // move to where it is already changes nothing).
    if (ViewCtx().captureView == this && (Ctx().drag.dragging || Ctx().wireDraw.wire || bandActive_))
        OnMouseMove(flags, point);
    if (ViewCtx().hoverFlag) ResetMouseState(false);
    releasePoint_ = point;
    if (toolMode_ == 1) {
        EndDeleteMode();
        return;
    }
    if (bandActive_) {
        FinishRubberBand();
        return;
    }
    const CSize c = ClientSize();
    if (Ctx().wireDraw.wire && (point.x < 0 || point.y < 0 || point.x >= c.cx || point.y >= c.cy)) return;
    CCircuit* holder = GetSelection();
    if (!holder || !design_) return;
    if (design_->explosionHold) {
        pendingButtonUp_ = true;
        return;
    }
    ReleaseCaptureView();
    if (!IsDrawingContextFree()) return;
    int code = 0;
    CPart* target = nullptr;
    // The drop targets are outlined while the design is held for editing:
    // when the release ends that, the view is painted again without them.
    const bool wasSuspended = (design_->GetFlags() & kEditSuspends) != 0;
    {
        ViewDrawScope scope(*this);
        const CPoint at = DeviceToLogical(point);
        if (toolMode_ == 2) {
            DeleteAtPointer();
            SetCaptureView();
            return;
        }
        if (HolderOwnsParts()) {
            const bool cancelled = Ctx().drag.endingByCommand;
            if (cancelled && placingNewPart_) {
                // Escape drops a pasted design that was not placed yet.
                DiscardPlacedHolder();
                return;
            }
            if (cancelled) {
                // Back as they stood, the parts moved nothing: the edit the
                // lift opened ends with nothing to record. Wires they took
                // from parts left standing are an edit the drop records.
                if (!PutBackLifted() && (design_->GetFlags() & kEditSuspends)) design_->ToggleEditSuspend(false);
                code = 2;
            } else {
                code = DropOwnedHolder(at);
                if (code == 3) {
                    ShowDropRefusal();
                    SetCaptureView();
                    return;
                }
                // The landing ends the edit that the lift or the placing
                // opened: it is recorded as the drop settles (code 9).
                code = 9;
            }
            ClearDropRefusal();
            SettleAfterDrop(code, nullptr);
            dropSelectionMode_ = 0;
            if (wasSuspended && !(design_->GetFlags() & kEditSuspends)) Redraw(true);
            return;
        }
        holder->SetNextFreeNode(design_->GetNextFreeNode());
        bool several = false;
        target = holder->HasAtMostOneSelected() ? holder->GetFirstPart() : design_->GetSingleSelectedCtrlBlock();
        (void)several;
        CVexoView& root = Root();
        CPart* held = root.newPart_ && !design_->ContainsPart(root.newPart_) ? root.newPart_ : nullptr;
        code = holder->OnMouseUp(design_, at.x, at.y);
        // A wire let go where it may not end is not drawn: the user is told
        // why (and nothing is recorded, HandleDropCode).
        if (code == 7 && WireRouteRefusedAtRelease()) SetRefusalText(WireRefusalTextId(LastWireRouteRefusal()));
        if (held && design_->ContainsPart(held)) {
            // The new part landed.
            root.newPart_ = nullptr;
            ClearDropRefusal();
        } else if (held) {
            if (Ctx().drag.endingByCommand) {
                // Escape: the new part goes; the design is as it was.
                DiscardNewPart();
                return;
            }
            // Refused: the new part goes on following the pointer (also
            // when the page has scrolled past where its drag began), and
            // the user is told why.
            if (!Ctx().drag.dragging) holder->BeginDrag(design_, at.x, at.y);
            code = 3;
            ShowDropRefusal();
        }
        if (lifted_) {
            if (code == 2 || code == 3) {
                // Let go where it may not land, it goes back, and the status
                // bar says why it did not land there.
                if (code == 3) {
                    const int why = holder->CanDropHere(design_) ? kIdsDropRefused : RefusalTextId(Ctx().drag.refusal);
                    Root().refusalShown_ = 0;
                    SetRefusalText(why);
                }
                PutBackLifted();
                // A drag that did not land (released off the window, or
                // where the part may not go) moved nothing: the edit it
                // opened ends with nothing to record.
                if (design_->GetFlags() & kEditSuspends) design_->ToggleEditSuspend(false);
                code = 2;
                target = nullptr;
            } else {
                LeadLiftedWires(lifted_);
                if (design_->ContainsPart(lifted_)) RestoreLiftedPlace(lifted_);
                lifted_ = nullptr;
            }
        }
        if (code == 10) {
            CPart* first = holder->GetFirstPart();
            if (first && !first->IsControlHandle()) {
                if (CPart* parent = design_->FindParentOf(first)) {
                    parent->Select(design_->GetFlags());
                    first->Deselect(design_->GetFlags() | kDrawNoRedraw);
                    SelectPart(parent, true);
                }
            }
            code = 0;
        }
        SettleAfterDrop(code, target);
        if (code != 3) dropSelectionMode_ = 0;
        if (ViewCtx().modulePending && code == 9) {
            DeselectAll(true, true);
            ViewCtx().modulePending = false;
        }
    }
    if (wasSuspended && !(design_->GetFlags() & kEditSuspends)) Redraw(true);
    if (code == 12 || code == 14) OpenLink();
    if ((code == 13 || code == 14) && !ViewCtx().link.closeThisFile && document_) {
        document_->Reload();
        if (code == 13) SyncToolbar();
    }
}

void CVexoView::SettleAfterDrop(int code, CPart* target) {
    const bool suspended = (design_->GetFlags() & kEditSuspends) != 0;
    const auto selectRemaining = [&] {
        if (GetSelection()) return;
        CPart* last = nullptr;
        if (CPart* block = design_->GetSingleSelectedCtrlBlock()) SelectPart(block, true);
        else if (design_->CountSelected(&last, false) > 0 && last) SelectPart(last, true);
    };
    if (dropSelectionMode_ == 2 && (code == 8 || code == 9)) {
        autoScrollStart_ = 0;
        DeselectAll(!suspended, true);
        if (suspended) design_->ToggleEditSuspend(true);
    } else if (dropSelectionMode_ == 3 && code != 3) {
        CPart* shown = TheMainFrame().GetShownPart();
        if (shown && target && shown->GetRuntimeClass() != target->GetRuntimeClass()) target = shown;
        if (target && code != 2) {
            autoScrollStart_ = 0;
            DeselectAll(!suspended, false);
            if (suspended) design_->ToggleEditSuspend(true);
            target->Select(design_->GetFlags());
            SelectPart(target, true);
        } else {
            DropHolder(false);
            autoScrollStart_ = 0;
            if (suspended) design_->ToggleEditSuspend(true);
            selectRemaining();
        }
    } else {
        CPart* wire = clickedWire_;
        const bool still = std::abs(releasePoint_.x - pressPoint_.x) <= 2 && std::abs(releasePoint_.y - pressPoint_.y) <= 2;
        HandleDropCode(code);
        // A click on a wire that drew nothing leaves the wire selected (the
        // drawing's end would deselect it), so that Delete takes it.
        if (code == 7 && wire && still && design_->ContainsPart(wire)) {
            wire->Select(design_->GetFlags());
            SelectPart(wire, true);
        }
    }
    clickedWire_ = nullptr;
}

void CVexoView::HandleDropCode(int code) {
    const bool suspended = (design_->GetFlags() & kEditSuspends) != 0;
    switch (code) {
        case 0:
            if (dropSelectionMode_ == 1) ShowPropertiesFor(nullptr, false, false);
            break;
        case 1:
        case 2:
        case 7:
        case 11:
            autoScrollStart_ = 0;
            DeselectAll(!suspended, code != 11);
            // A finished wire is a committed change like any other: it
            // takes its undo snapshot. A drawing that laid nothing (one
            // refused, a click on a wire) or took back all it laid (Escape)
            // changed nothing: the design is not marked changed and no step
            // is taken, so Undo still takes back the edit before it.
            if (code == 7) {
                if (suspended) design_->ToggleEditSuspend(false);
                if (WireDrawingTouchedDesign() && !WireDrawingLeftWiringAsFound(design_) && ChangedSinceLastStep(design_))
                    design_->SetModifiedAndSnapshot();
            } else if (suspended) {
                design_->ToggleEditSuspend(true);
            }
            break;
        case 4:
            DeselectAll(true, false);
            if (CPart* recorded = Ctx().wireDraw.clicked) SelectPart(recorded, true);
            [[fallthrough]];
        case 3:
            SetCaptureView();
            break;
        case 8:
        case 9: {
            DropHolder(false);
            autoScrollStart_ = 0;
            // Only a lifted selection suspended the editing: a click that
            // moved nothing drops the part where it was, leaving the run
            // going and the design unchanged.
            if (suspended) design_->ToggleEditSuspend(true);
            if (!GetSelection()) {
                CPart* last = nullptr;
                if (CPart* block = design_->GetSingleSelectedCtrlBlock()) SelectPart(block, true);
                else if (design_->CountSelected(&last, false) > 0 && last) SelectPart(last, true);
            }
            break;
        }
        default:
            break;
    }
}

void CVexoView::FinishRubberBand() {
    bandActive_ = false;
    {
        ViewDrawScope scope(*this);
        DrawXorRect(bandAnchor_, bandCorner_, 0);
    }
    ReleaseCaptureView();
    window_->Invalidate(nullptr, false);
    if (!design_) return;
    CRect r(std::min(bandAnchor_.x, bandCorner_.x), std::min(bandAnchor_.y, bandCorner_.y),
            std::max(bandAnchor_.x, bandCorner_.x), std::max(bandAnchor_.y, bandCorner_.y));
    design_->SelectIfInRect(r, design_->GetFlags() | 0x80080000u, 1);
    // A part inside a locked group box goes only with its box.
    CPartIterator it(design_);
    while (CPart* p = it.Next()) {
        if (!p->IsSelected()) continue;
        CPart* box = p->FindLockedGroupBox();
        if (box && !box->IsSelected()) p->Deselect(design_->GetFlags() | kDrawNoRedraw);
    }
    CPart* last = nullptr;
    if (design_->CountSelected(&last, false) > 0 && last && !GetSelection()) SelectPart(last, true);
}

// --- New parts ---

bool CVexoView::PlaceNewPart(CPart* part, int toolButton, bool pictorial, bool attached, const std::string& setting) {
    if (!part) return false;
    if (pictorial) part->SetPictorial();
    if (!design_ || !design_->IsEditAllowed(part->GetLayer(), false)) {
        delete part;
        return false;
    }
    // A part still held (one refused where it was released) makes way for
    // the new one: it was never placed, so it goes; a moved part goes back.
    // So do the delete tool and a line being drawn.
    GiveUpHeld();
    try {
        ViewDrawScope scope(*this);
        DeselectAll(false, true);
        const CPoint placing = DeviceToLogical(CPoint(0, 8));
        CPart* shown = TheMainFrame().GetShownPart();
        const bool groupBox = shown && shown->IsGroupBox();
        if (!groupBox || selectWhenAdding_) DeselectAll(true, shown != part && setting.empty());
        if (!attached) {
            part->LoadImages();
            if (!part->AttachToCircuit(design_)) {
                delete part;
                return false;
            }
            // A new part is made at the page's top-left; it starts at the
            // window's instead, so that it follows the pointer in sight
            // also when the page is scrolled (a new design shows it from
            // (300, 200)).
            const CPoint origin = SnapPointToGrid(DeviceToLogical(CPoint(0, 0)), design_);
            if (origin.x != 0 || origin.y != 0) part->Offset(CSize(origin.x, origin.y));
        }
        part->SetHighlight(this);
        if (groupBox && !selectWhenAdding_) dropSelectionMode_ = 3;
        else dropSelectionMode_ = !selectWhenAdding_ && setting.empty() ? 2 : 0;
        SelectPart(part, !setting.empty());
        CCircuit* holder = GetSelection();
        part->SetCircuit(design_);
        holder->linkedCircuit = design_;
        design_->copySource = holder;
        if (toolButton != 0) {
            const int code = part->OnToolButton(toolButton, 0, 0);
            if (code == 8) part->ApplyOrientationName(setting, design_);
        }
        // The part is not in the design while it follows the pointer.
        lifted_ = nullptr;
        holder->BeginDrag(design_, placing.x, placing.y);
        part->Select(design_->GetFlags());
        placingNewPart_ = true;
        Root().newPart_ = part;
        SetCaptureView();
        SetRefusalText(HasShafts(part) ? kIdsShaftJoin : kIdsPlaceHint);
    } catch (...) {
        DeselectAll(true, true);
        delete part;
        throw;
    }
    return true;
}

// --- Joining shafts ---

CComponent* CVexoView::CarriedShaftPart() {
    CCircuit* holder = GetSelection();
    if (!design_ || !holder || HolderOwnsParts() || !Ctx().drag.dragging || Ctx().wireDraw.wire) return nullptr;
    auto* part = dynamic_cast<CComponent*>(holder->GetFirstPart());
    if (!part || design_->ContainsPart(part) || !holder->HasAtMostOneSelected() || !HasShafts(part)) return nullptr;
    return part;
}

std::vector<CPoint> CVexoView::JoinableShaftEnds() {
    std::vector<CPoint> ends;
    if (!design_) return ends;
    const CWireDrawState& d = Ctx().wireDraw;
    if (d.wire && (d.wire->kind == kWireRotation || d.wire->kind == kWireLinear)) {
        // A link being drawn: the free ends of its kind on other nets that
        // take a link from where it began (the end its path meets now
        // among them).
        if (!CWire::DrawnIn(design_)) return ends;
        for (CTerminal* t : FreeShafts(design_))
            if (t->kind == d.wire->kind && t->node != d.wire->node &&
                t->CanConnect(t->GetFarEnd(), design_, d.wire->kind, d.wire) > kConnectRefused)
                ends.push_back(t->GetFarEnd());
        return ends;
    }
    if (CComponent* carried = CarriedShaftPart()) {
        const std::vector<CTerminal*> own = TerminalsOf(carried);
        for (CTerminal* t : FreeShafts(design_))
            if (std::any_of(own.begin(), own.end(), [&](CTerminal* c) { return IsFreeShaft(c) && ShaftsFace(c, t); }))
                ends.push_back(t->GetFarEnd());
    }
    return ends;
}

CPoint CVexoView::CatchShaftEnd(CPoint at) {
    if (!design_) return at;
    const CWireDrawState& d = Ctx().wireDraw;
    CPoint best = at;
    int bestDistance = kShaftCatch + 1;
    if (d.wire) {
        for (CPoint end : JoinableShaftEnds())
            if (const int n = CatchDistance(at, end); n < bestDistance) {
                best = end;
                bestDistance = n;
            }
        return best;
    }
    CComponent* carried = CarriedShaftPart();
    if (!carried) return at;
    // The carried part stands where the last point put it: where this
    // point would put each of its free shafts' ends, unsnapped.
    const CPoint last = Ctx().drag.lastPoint;
    const std::vector<CTerminal*> targets = FreeShafts(design_);
    for (CTerminal* own : TerminalsOf(carried)) {
        if (!IsFreeShaft(own)) continue;
        const CPoint end = own->GetFarEnd();
        const CPoint comes(end.x + at.x - last.x, end.y + at.y - last.y);
        for (CTerminal* t : targets) {
            const CPoint target = t->GetFarEnd();
            const CPoint to(last.x + target.x - end.x, last.y + target.y - end.y);
            // Only where the carried part can stand (its moves keep to the
            // grid).
            if (!ShaftsFace(own, t) || SnapPointToGrid(to, design_) != to) continue;
            if (const int n = CatchDistance(comes, target); n < bestDistance) {
                best = to;
                bestDistance = n;
            }
        }
    }
    return best;
}

void CVexoView::ApplyPartSetting(CPart* part, const std::string& setting, CCircuit* circuit) {
    (void)circuit;
    if (!part || !design_) return;
    ViewDrawScope scope(*this);
    const CRect before = part->bounds;
    // What the part overlaps where it stands (a design may have parts
    // whose outlines overlap) it may go on overlapping when it is rebuilt
    // there: a setting does not lift it off the sheet for that.
    std::vector<const CPart*> overlapped = PartsOverlapping(design_, part);
    part->BeginMove(design_, before.left, before.top, false);
    // Only this part is lifted: with others selected as well, the lift
    // would take a copy of them all and delete the part itself.
    design_->Deselect(design_->GetFlags() | kDrawNoRedraw);
    part->Select(design_->GetFlags());
    SelectPart(part, false);
    // A setting turns the part where it stands; its wires stay, each led
    // out to its terminal's new place when the part lands. After an earlier
    // turn the leads start again where that turn's started, so that the
    // wires do not wind round the part and a part turned back is joined as
    // it was.
    std::vector<std::pair<CTerminal*, CWire*>> taken = TakeBackTurnLeads(part);
    turning_ = true;
    BeginMoveSelection();
    turning_ = false;
    liftedLeads_.insert(liftedLeads_.end(), taken.begin(), taken.end());
    // A setting may build the part's terminals anew (a cog pair given other
    // teeth, a motor turned): each lead goes to the terminal that stands
    // where its own stood in the part's terminal array.
    const std::vector<int> places = LeadTerminalPlaces(part);
    if (!setting.empty()) part->ApplyOrientationName(setting, design_);
    RefindLeadTerminals(part, places);
    CCircuit* holder = GetSelection();
    // A terminal turned back onto its stub takes the stub's place at once:
    // it is joined there as it was, and the drop test meets it so. When
    // the terminals' ends together land where they all were (a two-ended
    // part flipped, or turned half round), each takes the place of the stub
    // it lands on: the part stands reversed in its nets, as a user expects
    // of a diode flipped in place, instead of wires crossing over it.
    std::vector<CTerminal*> rejoined;
    {
        const auto free = [](CTerminal* t) { return !t->GetFarLink() || t->GetFarLink() == t; };
        std::vector<int> landing(liftedLeads_.size(), -1);
        std::vector<bool> used(liftedLeads_.size(), false);
        bool all = !liftedLeads_.empty();
        for (size_t i = 0; i < liftedLeads_.size(); ++i) {
            CTerminal* terminal = liftedLeads_[i].first;
            for (size_t j = 0; j < liftedLeads_.size() && landing[i] < 0; ++j) {
                CWire* stub = liftedLeads_[j].second;
                if (!used[j] && design_->ContainsPart(stub) && free(terminal) &&
                    terminal->GetFarEnd() == stub->GetStartPoint()) {
                    landing[i] = static_cast<int>(j);
                    used[j] = true;
                }
            }
            all = all && landing[i] >= 0;
        }
        std::vector<std::pair<CTerminal*, CWire*>> rest;
        for (size_t i = 0; i < liftedLeads_.size(); ++i) {
            const int j = landing[i];
            if (j >= 0 && (all || static_cast<size_t>(j) == i)) {
                liftedLeads_[i].first->LeadStubTo(liftedLeads_[j].second, design_);
                rejoined.push_back(liftedLeads_[i].first);
            } else {
                rest.push_back(liftedLeads_[i]);
            }
        }
        liftedLeads_ = std::move(rest);
    }
    // The stubs its shafts' links wait for it at, its outline may cover
    // (after a null: its terminals meet them as any wires). An electric
    // lead led back across the part's own outline could meet its other
    // terminals: there the part is held, as any part that does not fit.
    overlapped.push_back(nullptr);
    for (const auto& [terminal, stub] : liftedLeads_)
        if (IsShaft(terminal)) overlapped.push_back(stub);
    Ctx().drag.overlapsKept = std::move(overlapped);
    const bool ok = part->CanDropHere(design_);
    Ctx().drag.overlapsKept.clear();
    if (!ok)
        for (CTerminal* terminal : rejoined)
            if (CWire* stub = terminal->HandOverToStub(design_)) liftedLeads_.emplace_back(terminal, stub);
    turnedPart_ = nullptr;
    turnLeads_.clear();
    if (ok) {
        ReleaseCaptureView();
        std::vector<std::pair<CTerminal*, CPoint>> starts;
        for (const auto& [terminal, stub] : liftedLeads_) starts.emplace_back(terminal, stub->GetStartPoint());
        part->Drop(design_);
        LeadLiftedWires(part);
        // Terminals that took their stubs' places before the drop join their
        // nets without their numbers (a part built anew brought its own).
        if (!rejoined.empty()) RenumberNetsIfInconsistent(*design_);
        turnedPart_ = part;
        turnLeads_ = std::move(starts);
        lifted_ = nullptr;
        CCircuit::EndDragAnimation(0);
        autoScrollStart_ = 0;
        const bool suspended = (design_->GetFlags() & kEditSuspends) != 0;
        if (holder) holder->ReplaceGroupContents(nullptr);
        DeselectAll(!suspended, false);
        if (suspended) design_->ToggleEditSuspend(true);
        part->Select(design_->GetFlags());
        SelectPart(part, true);
        UpdateCursor();
        return;
    }
    // It stays lifted and follows the pointer.
    const CPoint pointer = window_->GetPointerPosition();
    window_->WarpPointer(pointer + CSize(part->bounds.left - before.left, part->bounds.top - before.top));
    RequestCursor(kCursorMove, 1);
    window_->SetPointerShape(kCursorMove);
    ignoreNextButtonUp_ = true;
}

// --- Questions of the side pane and the edit commands ---

bool CVexoView::CanAcceptDrop() {
    bool answer = false;
    CVexoView* active = ViewCtx().activeView;
    if (design_ && !design_->IsLocked()) {
        if (active == this) {
            answer = !blockFlag_ || (shownBlock_ && !BlockLocked(shownBlock_));
        } else if (blockFlag_ && owner_ && active == owner_) {
            OnActivateView(true, this, active);
            answer = shownBlock_ && ActiveFrameLink().IsBlockPaneShown() && !BlockLocked(shownBlock_);
        }
    }
    if (!answer && ViewCtx().hoverFlag) ResetMouseState(false);
    return answer;
}

bool CVexoView::HasCuttableSelection() {
    if (!design_ || design_->explosionHold) return false;
    CPartIterator it(design_);
    bool any = false;
    while (CPart* p = it.Next()) {
        if (!p->IsSelected()) continue;
        any = true;
        if (!p->IsKindOf(RUNTIME_CLASS(CCtrlBlockRail))) return true;
    }
    (void)any;
    return false;
}

// --- The delete tool ---

void CVexoView::DeleteCommand() {
    if (!design_ || design_->explosionHold || HoldDragCapture()) return;
    // A line being drawn ends first, as the Cut ends it.
    EndLineDrawnHere();
    ResetMouseState(true);
    CCircuit* holder = GetSelection();
    if (!holder) {
        toolMode_ = 1;
        UpdateCursor();
        SetCaptureView();
        return;
    }
    if (holder->IsEditablePart()) {
        {
            ViewDrawScope scope(*this);
            DeleteAtPointer();
        }
        Redraw(true);
    }
}

void CVexoView::EndDeleteMode() {
    toolMode_ = 0;
    if (design_) design_->Deselect(design_->GetFlags() | kDrawNoRedraw);
    if (GetSelection()) {
        if (design_) design_->RedrawInRect(design_->GetFlags(), 1, nullptr, nullptr);
        DropHolder(false);
    }
    ReleaseCaptureView();
    UpdateCursor();
}

void CVexoView::DeleteAtPointer() {
    ResetMouseState(true);
    CCircuit* holder = GetSelection();
    if (!holder || !design_) return;
    holder->linkedCircuit = design_;
    design_->copySource = holder;
    holder->ApplySelectionCommand();
    // The holder may name a part that is gone: forget it before anything
    // walks it.
    if (holder->IsSelectionHolder()) holder->ReplaceGroupContents(nullptr);
    design_->Deselect(design_->GetFlags() | kDrawNoRedraw);
    design_->RedrawInRect(design_->GetFlags(), 1, nullptr, nullptr);
    DropHolder(TheMainFrame().GetActiveView() == this);
}

void CVexoView::DiscardPlacedHolder() {
    ReleaseCaptureView();
    DropHolder(true);
    placingNewPart_ = false;
    design_->SetNextFreeNode(placedFromNode_);
    ClearDropRefusal();
    // The design is as it was before the paste: its edit ends unrecorded.
    if (design_->GetFlags() & kEditSuspends) design_->ToggleEditSuspend(false);
    else design_->RunControl(CCircuit::kRunStart);
    Redraw(true);
}

void CVexoView::DiscardNewPart() {
    CVexoView& root = Root();
    if (!root.newPart_) return;
    ReleaseCaptureView();
    // The holder lets the part go with it (DropHolder).
    DropHolder(true);
    placingNewPart_ = false;
    dropSelectionMode_ = 0;
    autoScrollStart_ = 0;
    UpdateCursor();
}

// Called by DropHolder with the new part that was never placed: it goes,
// and the editing that its drag suspended restarts without an undo step
// (the design is as it was before the part was made).
void CVexoView::ForgetUnplacedPart(CPart* part) {
    CVexoView& root = Root();
    CCircuit::EndDragAnimation(0);  // the drag image carries the part
    ReleaseCursorRequest(1);
    ClearDropRefusal();
    delete part;
    if (root.design_) {
        if (root.design_->GetFlags() & kEditSuspends) root.design_->ToggleEditSuspend(false);
        root.Redraw(true);
    }
}

void CVexoView::GiveUpHeld() {
    const bool placed = placingNewPart_ && HolderOwnsParts() && design_;
    // No click in another design goes on with a line begun here.
    EndLineDrawnHere();
    // The armed delete tool is put away, as Escape puts it away.
    if (toolMode_ != 0) EndDeleteMode();
    if (!Root().newPart_ && !HoldsLift() && !placed) return;
    ViewDrawScope scope(*this);
    if (placed) DiscardPlacedHolder();
    if (Root().newPart_) DiscardNewPart();
    PutBackLiftedPart();
}

void CVexoView::EndLineDrawnHere() {
    if (!CWire::DrawnIn(design_)) return;
    // Ended as Escape ends it, at the line's end (where the pointer was last
    // seen in this view).
    CVexoView* view = ViewCtx().captureView && &ViewCtx().captureView->Root() == &Root() ? ViewCtx().captureView : this;
    const CPoint s = view->GetDeviceScrollPosition();
    const float z = view->GetZoomFactor();
    const CPoint at = Ctx().wireDraw.current;
    view->EndDragByCommand(CPoint(static_cast<int>(at.x * z) - s.x, static_cast<int>(at.y * z) - s.y));
}

void CVexoView::PutBackLiftedPart() {
    // A line being drawn ends too: the design is saved, asked about or
    // stepped back without a half-drawn line in it.
    EndLineDrawnHere();
    if (!HoldsLift()) return;
    ViewDrawScope scope(*this);
    const bool suspended = (design_->GetFlags() & kEditSuspends) != 0;
    ReleaseCaptureView();
    const bool changed = PutBackLifted();
    DropHolder(false);
    // The lift moved nothing: the edit it opened ends with nothing to record
    // (but for wires a lift of several parts took from parts left standing).
    if (suspended) design_->ToggleEditSuspend(changed);
    else if (changed) design_->SetModifiedAndSnapshot();
    ClearDropRefusal();
}

void CVexoView::ShowDropRefusal() {
    CCircuit* holder = GetSelection();
    if (!holder || !design_) return;
    // Asked again here (the last test may have been made with the pointer
    // off the page), the drop test names its reason.
    const int id = holder->CanDropHere(design_) ? kIdsDropRefused : RefusalTextId(Ctx().drag.refusal);
    // Said again at every refused click, whatever the status bar showed
    // meanwhile.
    Root().refusalShown_ = 0;
    SetRefusalText(id);
    ShowDropCursor(false);
}

void CVexoView::SetRefusalText(int id) {
    CVexoView& root = Root();
    if (root.refusalShown_ == id) return;
    root.refusalShown_ = id;
    Ui().SetStatusText(LoadStringResource(id));
}

void CVexoView::ClearDropRefusal() {
    CVexoView& root = Root();
    if (root.refusalShown_ == 0) return;
    root.refusalShown_ = 0;
    Ui().SetStatusText(LoadStringResource(kIdsIdleStatus));
}

void CVexoView::CancelDrag() {
    CVexoView* active = ViewCtx().activeView;
    if (!active || !active->design_) return;
    // A part that a setting left held (it no longer fits where it stands)
    // follows the pointer with no button down: it goes back.
    if (active->lifted_ && active->ignoreNextButtonUp_) {
        active->PutBackLiftedPart();
        return;
    }
    if (!HoldDragCapture()) return;
    CVexoView* view = ViewCtx().captureView ? ViewCtx().captureView : active;
    if (view->toolMode_ != 0) {
        // Escape puts the delete tool away: it deletes nothing.
        view->EndDeleteMode();
        view->Redraw(true);
        return;
    }
    view->EndDragByCommand(view->window_->GetPointerPosition());
}

void CVexoView::EndDragByCommand(CPoint point) {
    CDragState& drag = Ctx().drag;
    Ctx().wireDraw.finishRequested = true;
    drag.endingByCommand = true;
    OnLButtonUp(0, point);
    drag.endingByCommand = false;
    Ctx().wireDraw.finishRequested = false;
    Redraw(true);
}

void CVexoView::OpenLink() {
    ViewContext& v = ViewCtx();
    CDesignOpenRequest request = v.link;
    v.link = CDesignOpenRequest{};
    if (request.path.empty() || !design_) return;
    std::string path = request.path;
    if (!MakeAbsolutePath(request.path, GetDesignDocumentPath(design_), &path)) path = request.path;
    CCircuit* opened = nullptr;
    if (auto open = GetDesignServiceHooks().openDocument) opened = open(path);
    if (request.spareWord) *request.spareWord = opened ? 1 : 0;
    if (opened) {
        CVexoDoc* doc = static_cast<CVexoDoc*>(opened->document);
        CVexoView* main = doc ? dynamic_cast<CVexoView*>(doc->GetMainView()) : nullptr;
        if (main && request.scrollX != 0 && request.scrollY != 0) main->ScrollToPosition(CPoint(request.scrollX, request.scrollY));
        if (request.closeThisFile) PostCloseFrame();
        const bool bit = (opened->GetFlags2() & kToolbarShownBit) != 0;
        if (bit != TheMainFrame().IsToolbarShown()) TheMainFrame().ShowToolbar(bit);
    } else if (request.picture && v.activeView == this) {
        request.picture->Redraw(design_->GetFlags());
    }
}

void CVexoView::DrawCarriedParts(uint32_t flags) {
    CCircuit* holder = GetSelection();
    if (!design_ || !holder || !holder->IsSelectionHolder()) return;
    for (CPart* p : HolderParts(holder))
        if (!design_->ContainsPart(p)) p->Redraw(flags);
}

// --- What the dragged parts ask of the view ---

void CVexoView::EndOwnDragImage() {
    if (auto* sprite = dynamic_cast<CarrySprite*>(Ctx().drag.sprite.get()); sprite && sprite->Of(*this))
        CCircuit::EndDragAnimation(0);
}

void CVexoView::EndDragImageOf(const CPart* part) {
    if (auto* sprite = dynamic_cast<CarrySprite*>(Ctx().drag.sprite.get()); sprite && part && sprite->Carries(part))
        CCircuit::EndDragAnimation(0);
}

std::unique_ptr<CPartSprite> CVexoView::CreateSprite(CPart* part, const CRect& rect, uint32_t drawFlags) {
    (void)rect;
    (void)drawFlags;
    return std::make_unique<CarrySprite>(*this, part);
}

void CVexoView::ShowDropCursor(bool dropAllowed) {
    RequestCursor(dropAllowed ? kCursorMove : kCursorNoDrop, 1);
    UpdateCursor();
    // Once the user has been told why the held part may not land, the
    // status bar follows it: the reason where it is refused; where it may
    // land, how to put down a part that follows the pointer, else nothing.
    // How shafts join stays while a part with shafts is carried.
    const int shown = Root().refusalShown_;
    if (shown == 0 || shown == kIdsPlaceHint || shown == kIdsShaftJoin) return;
    if (!dropAllowed) SetRefusalText(RefusalTextId(Ctx().drag.refusal));
    else if (FollowsPointerUnpressed()) SetRefusalText(kIdsPlaceHint);
    else ClearDropRefusal();
}
