// The design view: backing image, zoom, page centring and scrolling, run
// control, pointer shapes and hover, and the selection holder.
#include "shell/vexo_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/circuit.h"
#include "core/circuit_size_manager.h"
#include "core/component.h"
#include "core/context.h"
#include "core/part.h"
#include "core/part_geometry.h"
#include "core/view_frame_link.h"
#include "core/wire.h"
#include "components/electronic/ctrl_block.h"
#include "components/electronic/sources.h"
#include "platform/string_table.h"
#include "graphics/drawing_context.h"
#include "graphics/primitives.h"
#include "graphics/system_colours.h"
#include "instruments/sound_output.h"
#include "platform/saturate.h"
#include "shell/view_commands.h"
#include "shell/view_context.h"

namespace {

constexpr int kIdsLinkedPartsNotPasted = 36538;

int Trunc(double v) { return SaturateToInt(std::trunc(v)); }

// 0 means no snapping (a grid of 0 read from a file).
int SnapToGridStep(int value, int grid) { return grid > 0 ? grid * ((value + grid / 2) / grid) : value; }

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// The smallest multiple of the grid step that is at least the value.
int GridStepAtLeast(int value, int grid) {
    if (grid <= 0 || value % grid == 0) return value;
    return value > 0 ? grid * (value / grid + 1) : grid * (value / grid);
}

}  // namespace

// --- Step host ---

bool ViewStepHost::ArmStepTimer(int periodMs) { return view_.Window().SetTimer(kStepTimerId, periodMs); }
void ViewStepHost::KillStepTimer() { view_.Window().KillTimer(kStepTimerId); }
PendingInput ViewStepHost::PeekInput() { return view_.Window().PeekInput(); }
void ViewStepHost::DropMouseMove() { view_.Window().DropMouseMove(); }
bool ViewStepHost::TakeTimerMessage() { return view_.Window().TakeTimerMessage(); }
bool ViewStepHost::IsDragging() { return ViewCtx().captureView != nullptr && view_.Window().HasCapture(); }
void ViewStepHost::RefreshViews(bool) {
    view_.RefreshAfterStep();
    view_.RedrawOwner(false);
}
const void* ViewStepHost::ActiveDesign() {
    CVexoView* active = ViewCtx().activeView;
    return active ? active->GetDesign() : nullptr;
}

void ViewStepHost::SetBuzzerSound(bool on) {
    StepHost* before = ViewCtx().hostBeforeViews;
    if (before && before != this) before->SetBuzzerSound(on);
    TheSoundOutput().SetBuzzerSound(on);
}

void ViewStepHost::StopSound() {
    StepHost* before = ViewCtx().hostBeforeViews;
    if (before && before != this) before->StopSound();
    TheSoundOutput().StopSound(true, true);
}

// The scope entries: the view's scope pane, when it has one.
void ViewStepHost::StepDone() { view_.OnStepDone(); }
void ViewStepHost::InvalidateGraphPane() {
    if (ScopeLink* s = view_.GetScopeLink(); s && ActiveFrameLink().IsGraphPaneShown()) s->Invalidate();
}
bool ViewStepHost::ScopeRecording() {
    ScopeLink* s = view_.GetScopeLink();
    return s && s->IsRecording();
}
void ViewStepHost::ScopeNewSample(int timeCounter) {
    if (ScopeLink* s = view_.GetScopeLink()) s->NewSample(timeCounter);
}
void ViewStepHost::ScopeRedraw() {
    if (ScopeLink* s = view_.GetScopeLink()) s->Redraw();
}
void ViewStepHost::ScopeReset() {
    if (ScopeLink* s = view_.GetScopeLink()) s->ClearTraces();
}
void ViewStepHost::ScopeRefreshTraces(bool restart) {
    if (ScopeLink* s = view_.GetScopeLink()) s->RefreshTraces(restart);
}
void ViewStepHost::ScopeDropProbeCurves(int probeNumber) {
    if (ScopeLink* s = view_.GetScopeLink()) s->DropProbeCurves(probeNumber);
}
void ViewStepHost::StartScopeRefreshTimer() {
    if (ScopeLink* s = view_.GetScopeLink()) s->StartRefreshTimer();
}
void ViewStepHost::StopScopeRefreshTimer() {
    if (ScopeLink* s = view_.GetScopeLink()) s->StopRefreshTimer();
}

ScopeLink* GetActiveScope() {
    CVexoView* active = ViewCtx().activeView;
    return active ? active->GetScopeLink() : nullptr;
}

// --- Life ---

namespace {

// Every view alive, told when a part goes away under it.
std::vector<CVexoView*>& LiveViews() {
    static std::vector<CVexoView*> views;
    return views;
}

}  // namespace

void ForgetPartInViews(const void* part) {
    if (!part) return;
    ViewContext& v = ViewCtx();
    if (v.hoveredPart == part) v.hoveredPart = nullptr;
    if (v.previousHovered == part) v.previousHovered = nullptr;
    for (CVexoView* view : LiveViews()) view->ForgetPart(part);
}

void CVexoView::ForgetPart(const void* part) {
    if (clickedWire_ == part) clickedWire_ = nullptr;
    if (newPart_ == part) newPart_ = nullptr;
    // A selection borrows its parts: one deleted by its owner (a control
    // block rebuilding its panel) leaves the selection empty, so nothing
    // draws or reads it later. The holder itself stays: a command may be
    // working through it (deleting the selection). The part is being
    // destroyed: only its address is compared.
    if (!holder_ || !holder_->IsSelectionHolder()) return;
    for (int g : {kGroupComponents, kGroupFlowObjects, kGroupProbes, kGroupWires, kGroupOthers})
        if (CPart* group = holder_->GetGroup(g); group && group->firstChild == part) {
            holder_->ReplaceGroupContents(nullptr);
            return;
        }
}

CVexoView::CVexoView(ViewWindow* window) : window_(window ? window : &NullViewWindow()), stepHost_(*this) {
    LiveViews().push_back(this);
    ViewContext& v = ViewCtx();
    v.hoveredPart = nullptr;
    v.hoverFlag = false;
    v.lastHover = CPoint(-1000, -1000);
    ++v.viewCount;
    ResizeImage();
    // A picture's request to open another design becomes the link record
    // that the release follows.
    DesignServiceHooks& hooks = GetDesignServiceHooks();
    if (!hooks.openRequest) hooks.openRequest = &QueueDesignOpenRequest;
}

CVexoView::~CVexoView() {
    std::erase(LiveViews(), this);
    // A part still lifted here goes back into its design, which outlives
    // the view (the program ended, or the design closed, while it was held).
    if (HoldsLift()) PutBackLifted();
    ViewContext& v = ViewCtx();
    if (v.activeView == this) OnDestroy();
    if (v.captureView == this) v.captureView = nullptr;
    if (v.bubbleOwner == this) v.bubbleOwner = nullptr;
    if (GetServices().stepHost == &stepHost_) GetServices().stepHost = v.hostBeforeViews;
    if (Ctx().view == this) Ctx().view = nullptr;
    // A part this view carried goes with it: the next drag, in another
    // design, must not move it.
    EndOwnDragImage();
    if (holder_ && design_ && design_->copySource == holder_.get()) design_->copySource = nullptr;
    if (holder_ && holder_->IsSelectionHolder()) holder_->ReplaceGroupContents(nullptr);
    // A new part still following the pointer is in no design: it goes with
    // the view (the program ended, or the design closed, while it was held).
    delete TakeUnplacedPart();
    if (--v.viewCount == 0) TheBubble().Hide();
}

void CVexoView::SetOwner(CVexoView* owner) {
    owner_ = owner;
    blockFlag_ = owner != nullptr;
}

CVexoView& CVexoView::Root() {
    CVexoView* v = this;
    for (int guard = 0; v->owner_ && guard < 8; ++guard) v = v->owner_;
    return *v;
}

// --- Backing image ---

void CVexoView::ResizeImage() {
    const CSize c = ClientSize();
    if (c.cx <= 0 || c.cy <= 0) {
        image_ = CBitmap();
        return;
    }
    if (image_.Width() == c.cx && image_.Height() == c.cy) return;
    if (image_.Create(c.cx, c.cy)) image_.Fill(kWhite);
}

CDC* CVexoView::GetDC() {
    if (image_.IsNull()) return nullptr;
    dcs_.push_back(std::make_unique<CDC>(&image_));
    return dcs_.back().get();
}

void CVexoView::ReleaseDC(CDC* dc) {
    auto it = std::find_if(dcs_.begin(), dcs_.end(), [dc](const std::unique_ptr<CDC>& p) { return p.get() == dc; });
    if (it != dcs_.end()) dcs_.erase(it);
}

void CVexoView::OnPrepareDC(CDC* dc) {
    if (!dc) return;
    if (scroll_.mapMode == kMapScaleToFit) {
        dc->SetMapMode(MM_ANISOTROPIC);
        dc->SetWindowExt(scroll_.totalLog.cx, scroll_.totalLog.cy);
        dc->SetViewportExt(scroll_.totalDev.cx, scroll_.totalDev.cy);
    } else if (scroll_.mapMode > 0) {
        dc->SetMapMode(scroll_.mapMode);
    }
    CPoint origin = GetDeviceScrollPosition();
    dc->SetViewportOrg(-origin.x, -origin.y);
    if (!design_) return;
    GetDrawingContext().zoomFlag = 0;
    if (GetZoomFactor() != 1.0f && !IsDrawingForPrinter()) {
        dc->SetMapMode(MM_ISOTROPIC);
        dc->SetWindowExt(1, 1);
        dc->SetViewportExt(2, 2);
        GetDrawingContext().zoomFlag = 1;
    }
}

void CVexoView::Paint(const CRect* rect) {
    const CRect area = Render(rect);
    if (area.IsRectEmpty()) return;
    NoteShown(area);
    window_->Present(area);
}

CRect CVexoView::Render(const CRect* rect) {
    ResizeImage();
    if (image_.IsNull()) return CRect();
    if (dragImageDirty_) Redraw(false);
    CDC* dc = GetDC();
    if (!dc) return CRect();
    const CRect client(0, 0, image_.Width(), image_.Height());
    const CRect area = rect ? *rect : client;
    dc->SelectClipRect(&area);
    OnEraseBkgnd(dc, rect);
    OnPrepareDC(dc);
    OnDraw(dc);
    ReleaseDC(dc);
    return area;
}

void CVexoView::NoteShown(const CRect& area) {
    if (shown_.Width() != image_.Width() || shown_.Height() != image_.Height()) {
        // A new size: the window shows what the image holds once painted.
        shown_ = image_.Clone();
        return;
    }
    shown_.CopyPixels(image_, area);
}

// --- Refreshing after steps ---

namespace {
uint64_t ViewNowMs() { return GetServices().clock ? GetServices().clock->Milliseconds() : 0; }
}  // namespace

void CVexoView::RefreshAfterStep() {
    const uint64_t now = ViewNowMs();
    if (stepRefreshed_ && now - lastStepRefresh_ < kStepRefreshMs) {
        // Drawn with the next step, timer tick or idle pass that is due.
        stepRefreshPending_ = true;
        return;
    }
    PresentChanges();
}

void CVexoView::FlushStepRefresh() {
    if (stepRefreshPending_ && ViewNowMs() - lastStepRefresh_ >= kStepRefreshMs) PresentChanges();
}

void CVexoView::PresentChanges() {
    stepRefreshPending_ = false;
    stepRefreshed_ = true;
    lastStepRefresh_ = ViewNowMs();
    ++stepRefreshes_;
    // The whole view is drawn into the backing image; only the rectangle
    // whose pixels differ from what the window shows is painted again.
    const CRect area = Render(nullptr);
    if (area.IsRectEmpty()) return;
    const CRect changed = image_.DifferingArea(shown_, area);
    if (changed.IsRectEmpty()) return;
    window_->Invalidate(&changed, false);
}

void CVexoView::OnDraw(CDC* dc) {
    if (!design_ || !dc) return;
    CDisplay scope(dc, nullptr);
    InitDrawingFonts(this, dc);
    SelectTextDC(dc);
    const uint32_t flags = design_->GetFlags();
    const CRect clip = dc->GetClipBox();
    if (!clip.IsRectEmpty() && !Ctx().drag.dragging) {
        CRect r = clip;
        r.InflateRect(1, 1);
        design_->RedrawInRect(flags, 4, &r, nullptr);
    } else {
        design_->Redraw(flags);
    }
    // A pasted design being placed is drawn over the design where it is.
    if (placingNewPart_ && holder_ && !holder_->IsSelectionHolder()) holder_->Redraw(flags);
    // So is a part that follows the pointer out of the design (a new one).
    DrawCarriedParts(flags);
    // The free shaft ends that a link drawn from a shaft, or a carried
    // part's shaft, may join are ringed while the drag goes on.
    for (const CPoint end : JoinableShaftEnds())
        DrawRectOutline(CPoint(end.x - kShaftMarkRadius, end.y - kShaftMarkRadius),
                        CPoint(end.x + kShaftMarkRadius + 1, end.y + kShaftMarkRadius + 1), kShaftMarkColour,
                        kSolidOutline, 2, kSameColour);
    // After the page scrolled under a drag, what is carried is drawn where
    // it is now. Its image goes on: ending it here would leave the carried
    // parts behind at the next scroll step, and would hand a wire being
    // drawn the offset as a point.
    if (dragImageDirty_ && holder_ && Ctx().drag.sprite)
        holder_->TrackDrag(3, CPoint(dragOffset_.cx, dragOffset_.cy), design_);
    if (bandActive_) DrawXorRect(bandAnchor_, bandCorner_, 0);
    else if (Ctx().wireDraw.wire && holder_ && holder_->GetFirstPart())
        CWire::DrawRubberBand();  // the legs of the wire being drawn
    dragImageDirty_ = false;
}

bool CVexoView::OnEraseBkgnd(CDC* dc, const CRect* update) {
    if (!dc) return true;
    CRect page;
    if (blockFlag_ && shownBlock_ && design_) page = design_->GetSizeManager().GetBlockRect(shownBlock_);
    else if (design_) page = design_->GetExtent();
    else page = CRect(0, 0, 10000, 10000);
    const CBrush surround = CBrush::MakeSolid(SystemColour(kColourAppWorkspace));
    const CBrush white = CBrush::MakeSolid(kWhite);
    const CSize c = ClientSize();
    const CRect client(0, 0, c.cx, c.cy);
    // The erase works in device units of the unscrolled client.
    dc->SetMapMode(kMapText);
    dc->SetViewportOrg(0, 0);
    if (update) {
        CRect u = *update;
        if (u.IsRectEmpty()) return true;
        dc->FillRect(u, surround);
        if (!blockFlag_) {
            const CPoint s = GetDeviceScrollPosition();
            const float z = GetZoomFactor();
            CRect p(Trunc(page.left * z) - s.x, Trunc(page.top * z) - s.y, 0, 0);
            p.right = Trunc(page.Width() * z + p.left);
            p.bottom = Trunc(page.Height() * z + p.top);
            u.left = std::max(u.left, p.left);
            u.top = std::max(u.top, p.top);
            u.right = std::min(u.right, p.right);
            u.bottom = std::min(u.bottom, p.bottom);
        }
        if (!u.IsRectEmpty()) dc->FillRect(u, white);
        return true;
    }
    if (!blockFlag_) {
        const CPoint s = GetDeviceScrollPosition();
        page.OffsetRect(-Trunc(s.x / GetZoomFactor()), -Trunc(s.y / GetZoomFactor()));
        FillPageAndSurround(dc, page);
    } else if (shownBlock_) {
        const float z = GetZoomFactor();
        const int x0 = Trunc((c.cx / z - page.Width()) * 0.5), y0 = Trunc((c.cy / z - page.Height()) * 0.5);
        FillPageAndSurround(dc, CRect(x0, y0, x0 + page.Width(), y0 + page.Height()));
    } else {
        dc->FillRect(client, surround);
    }
    return true;
}

void CVexoView::FillPageAndSurround(CDC* dc, CRect r) {
    const float z = GetZoomFactor();
    if (z != 1.0f) {
        const int left = Trunc(r.left * z), top = Trunc(r.top * z);
        r = CRect(left, top, Trunc(r.Width() * z + left), Trunc(r.Height() * z + top));
    }
    const CSize c = ClientSize();
    const CRect client(0, 0, c.cx, c.cy);
    const CBrush surround = CBrush::MakeSolid(SystemColour(kColourAppWorkspace));
    const CBrush white = CBrush::MakeSolid(kWhite);
    if (r.left <= 0 && r.top <= 0 && r.right >= c.cx && r.bottom >= c.cy) {
        CRect inside = r;
        inside.IntersectRect(inside, client);
        dc->FillRect(inside, white);
        return;
    }
    if (r.left > 0) dc->FillRect(CRect(0, 0, r.left, c.cy), surround);
    if (r.right < c.cx) dc->FillRect(CRect(r.right, 0, c.cx, c.cy), surround);
    if (r.top > 0) dc->FillRect(CRect(0, 0, c.cx, r.top), surround);
    if (r.bottom < c.cy) dc->FillRect(CRect(0, r.bottom, c.cx, c.cy), surround);
    dc->FillRect(r, white);
    if (r.left > 0) DrawEdge(*dc, r, kEdgeSunkenOuter, kSideLeft);
    if (r.right < c.cx) DrawEdge(*dc, r, kEdgeRaisedOuter, kSideRight);
    if (r.top > 0) DrawEdge(*dc, r, kEdgeSunkenOuter, kSideTop);
    if (r.bottom < c.cy) DrawEdge(*dc, r, kEdgeRaisedOuter, kSideBottom);
}

// --- Zoom and positions ---

float CVexoView::GetZoomFactor() const { return design_ && (design_->GetFlags() & kZoomTwice) ? 2.0f : 1.0f; }

std::pair<int, int> CVexoView::GetZoomScale() const { return GetZoomFactor() != 1.0f ? std::pair{1, 2} : std::pair{1, 1}; }

CPoint CVexoView::GetDeviceScrollPosition() const {
    CPoint p = scrollPos_;
    if (scroll_.centre) {
        const CSize c = ClientSize();
        if (scroll_.totalDev.cx < c.cx) p.x = -(c.cx - scroll_.totalDev.cx) / 2;
        if (scroll_.totalDev.cy < c.cy) p.y = -(c.cy - scroll_.totalDev.cy) / 2;
    }
    return p;
}

CPoint CVexoView::GetScrollPosition() const {
    if (scroll_.mapMode == kMapScaleToFit) return CPoint(0, 0);
    // Logical and device units are the same in the text mapping mode.
    return GetDeviceScrollPosition();
}

void CVexoView::InvalidateLogicalRect(const CRect& rect, bool erase) {
    const float z = GetZoomFactor();
    CRect r;
    r.left = Trunc(rect.left * z);
    r.top = Trunc(rect.top * z);
    r.right = Trunc(rect.Width() * z + r.left);
    r.bottom = Trunc(rect.Height() * z + r.top);
    const CPoint s = GetScrollPosition();
    r.OffsetRect(-s.x, -s.y);
    window_->Invalidate(&r, erase);
}

void CVexoView::Redraw(bool erase) {
    window_->Invalidate(nullptr, erase);
    RedrawOwner(true);
    (void)erase;
}

void CVexoView::RedrawOwner(bool erase) {
    if (owner_ && ActiveFrameLink().IsBlockPaneShown()) owner_->Window().Invalidate(nullptr, erase);
}

CRect CVexoView::GetVisibleRect() const {
    const CSize c = ClientSize();
    CRect r(0, 0, c.cx, c.cy);
    const CPoint s = GetScrollPosition();
    r.OffsetRect(s.x, s.y);
    return r;
}

bool CVexoView::IsScrollPositionIn(const CRect& rect) const {
    const CPoint s = GetScrollPosition();
    return s.x >= rect.left && s.x < rect.right && s.y >= rect.top && s.y < rect.bottom;
}

// --- Page ---

void CVexoView::BindDesign() {
    CVexoItem* item = document_ ? document_->GetItem() : nullptr;
    design_ = item ? item->GetDesign() : nullptr;
}

CRect CVexoView::PageWithContent() const {
    if (!design_) return CRect(0, 0, 10000, 10000);
    CRect page = design_->GetExtent();
    // Parts that lie off the page (a file may hold them above or left of
    // it) are still part of the design: the view reaches them too.
    const CRect content = design_->GetContentRect(false);
    if (!content.IsRectEmpty()) page.UnionRect(page, content);
    return page;
}

CRect CVexoView::CentrePage(CSize c) {
    if (owner_) return owner_->CentrePage(c);
    if (!design_) return CRect(0, 0, 10000, 10000);
    CRect e = design_->GetExtent();
    const CRect u = PageWithContent();
    const float z = GetZoomFactor();
    const int scaledWidth = Trunc(u.left + u.Width() * z) - u.left;
    const int scaledHeight = Trunc(u.top + u.Height() * z) - u.top;
    int dx = 0, dy = 0;
    if (c.cx > scaledWidth) dx = Trunc((c.cx - scaledWidth) * 0.5);
    if (c.cy > scaledHeight) dy = Trunc((c.cy - scaledHeight) * 0.5);
    dx = Trunc(dx / z);
    dy = Trunc(dy / z);
    const int g = design_->gridSize;
    dx = SnapToGridStep(dx, g);
    dy = SnapToGridStep(dy, g);
    // The page's origin goes to the centring offset; parts beyond the
    // page's left or top edge take it there instead, the design moving in
    // whole grid steps so that nothing stays above or left of the view's
    // origin.
    const CSize move(u.left < e.left ? GridStepAtLeast(dx - u.left, g) : dx - e.left,
                     u.top < e.top ? GridStepAtLeast(dy - u.top, g) : dy - e.top);
    if (move.cx != 0 || move.cy != 0) {
        design_->OffsetExceptBlocks(move, nullptr, 0);
        e.OffsetRect(move.cx, move.cy);
        design_->SetExtent(e);
    }
    return e;
}

void CVexoView::RefreshRootLayout() {
    CVexoView& root = Root();
    root.CentrePage();
    root.OnUpdate(0);
}

void CVexoView::ApplyPageSize(int width, int height) {
    CVexoView& root = Root();
    root.ResetMouseState(true);
    if (root.design_) {
        root.DeselectAll(true, false);
        root.DropHolder(false);
        root.design_->ResizeExtent(CSize(width, height));
    }
    root.CentrePage();
    root.UpdateScrollSizes(true);
    TheMainFrame().UpdateSideBar(&root);
}

// --- Scrolling ---

void CVexoView::SetScrollSizes(int mode, CSize total, CSize page, CSize line) {
    const int oldMode = scroll_.mapMode;
    scroll_.mapMode = mode;
    scroll_.totalLog = total;
    scroll_.totalDev = CSize(std::abs(total.cx), std::abs(total.cy));
    scroll_.pageDev = page;
    scroll_.lineDev = line;
    if (scroll_.pageDev.cx == 0) scroll_.pageDev.cx = scroll_.totalDev.cx / 10;
    if (scroll_.pageDev.cy == 0) scroll_.pageDev.cy = scroll_.totalDev.cy / 10;
    if (scroll_.lineDev.cx == 0) scroll_.lineDev.cx = scroll_.pageDev.cx / 10;
    if (scroll_.lineDev.cy == 0) scroll_.lineDev.cy = scroll_.pageDev.cy / 10;
    UpdateBars();
    if (oldMode != mode) window_->Invalidate(nullptr, true);
}

void CVexoView::SetScaleToFitSize(CSize size) {
    scroll_.mapMode = kMapScaleToFit;
    scroll_.totalLog = size;
    scrollPos_ = CPoint(0, 0);
    bars_[0].shown = bars_[1].shown = false;
    scroll_.totalDev = ClientSize();
    UpdateBars();
    window_->Invalidate(nullptr, true);
}

CSize CVexoView::ScrollMinimum() const { return CSize(bars_[0].min, bars_[1].min); }

CSize CVexoView::ScrollLimit() const {
    return CSize(std::max(bars_[0].min, bars_[0].max - bars_[0].page + 1),
                 std::max(bars_[1].min, bars_[1].max - bars_[1].page + 1));
}

void CVexoView::UpdateBars() {
    if (scroll_.insideUpdate) return;
    scroll_.insideUpdate = true;
    const CSize c = ClientSize();
    const float z = GetZoomFactor();
    const int client[2] = {c.cx, c.cy};
    int lo[2] = {0, 0}, hi[2] = {scroll_.totalDev.cx - 1, scroll_.totalDev.cy - 1};
    int needed[2] = {scroll_.totalDev.cx, scroll_.totalDev.cy};
    if (blockFlag_ && design_ && scroll_.mapMode != kMapScaleToFit) {
        CRect b;
        if (shownBlock_) {
            b = design_->GetSizeManager().GetBlockRect(shownBlock_);
        } else {
            b = design_->GetSizeManager().GetPageExtent();
            if (c.cx > 0) b.right = b.left + c.cx - 1;
            if (c.cy > 0) b.bottom = b.top + c.cy - 1;
        }
        const int L[2] = {b.left, b.top}, R[2] = {b.right, b.bottom};
        for (int i = 0; i < 2; ++i) {
            int l = L[i];
            const int page = Trunc(client[i] / z);
            if (R[i] - l < page) l -= (l + page - R[i]) / 2;
            lo[i] = Trunc(l * z);
            hi[i] = Trunc(R[i] * z - 1);
            const int from = i == 0 ? scrollPos_.x : scrollPos_.y;
            needed[i] = shownBlock_ ? std::max(0, Trunc(R[i] * z) - from) : 0;
        }
    }
    for (int i = 0; i < 2; ++i) {
        ScrollBarState& s = bars_[i];
        s.min = lo[i];
        s.max = std::max(lo[i], hi[i]);
        s.page = client[i];
        s.shown = scroll_.mapMode != kMapScaleToFit && needed[i] > client[i] && client[i] > 0;
    }
    const CSize lim = ScrollLimit(), mn = ScrollMinimum();
    CPoint want(Clamp(scrollPos_.x, mn.cx, bars_[0].shown ? lim.cx : mn.cx),
                Clamp(scrollPos_.y, mn.cy, bars_[1].shown ? lim.cy : mn.cy));
    if (!blockFlag_) ScrollToDevicePosition(want);
    else scrollPos_ = want;
    for (int i = 0; i < 2; ++i) {
        bars_[i].pos = i == 0 ? scrollPos_.x : scrollPos_.y;
        window_->SetScrollBar(i, bars_[i]);
    }
    scroll_.insideUpdate = false;
}

void CVexoView::ScrollToDevicePosition(CPoint device) {
    const CPoint old = scrollPos_;
    scrollPos_ = device;
    bars_[0].pos = device.x;
    bars_[1].pos = device.y;
    if (old != device) {
        window_->SetScrollBar(kBarHorizontal, bars_[0]);
        window_->SetScrollBar(kBarVertical, bars_[1]);
        window_->ScrollContents(old.x - device.x, old.y - device.y);
        // Windows laid over parts (movie players) follow.
        if (design_) design_->NotifyView(0, this);
    }
}

void CVexoView::ScrollToPosition(CPoint p) {
    const CSize lim = ScrollLimit(), mn = ScrollMinimum();
    p.x = Clamp(p.x, mn.cx, lim.cx);
    p.y = Clamp(p.y, mn.cy, lim.cy);
    ScrollToDevicePosition(p);
}

void CVexoView::UpdateScrollSizes(bool toContent) {
    const float z = GetZoomFactor();
    const CSize c = ClientSize();
    if (!blockFlag_) {
        const CRect e = design_ ? design_->GetExtent() : CRect(0, 0, 10000, 10000);
        // The range covers the page and every part beyond its right or
        // bottom edge.
        const CRect u = PageWithContent();
        SetScrollSizes(kMapText, CSize(std::max(Trunc(e.Width() * z), Trunc(u.right * z)),
                                       std::max(Trunc(e.Height() * z), Trunc(u.bottom * z))));
        if (!toContent) return;
        const CRect q = design_ ? design_->GetContentRect(false) : CRect();
        int x, y;
        if (q.left == 0 && q.right == 0) {
            x = Trunc(300 * z);
            y = Trunc(200 * z);
        } else {
            const int m = Trunc(50 / z);
            x = Trunc(q.left * z - m);
            y = Trunc(q.top * z - m);
        }
        if (c.cx > e.Width()) x = 0;
        if (c.cy > e.Height()) y = 0;
        ScrollToPosition(CPoint(x, y));
        return;
    }
    CRect b;
    if (shownBlock_ && design_) {
        b = design_->GetSizeManager().GetBlockRect(shownBlock_);
    } else {
        b = design_ ? design_->GetSizeManager().GetPageExtent() : CRect(0, 0, 10000, 10000);
        if (c.cx > 0 && c.cy > 0) {
            b.right = Trunc(c.cx / z + b.left - 1);
            b.bottom = Trunc(c.cy / z + b.top - 1);
        }
    }
    SetScrollSizes(kMapText, CSize(Trunc(b.right * z), Trunc(b.bottom * z)));
    if (!toContent) return;
    if (!shownBlock_) {
        ScrollToPosition(CPoint(b.left, b.top));
        return;
    }
    const CRect q = design_ ? design_->GetContentRect(true) : CRect();
    int x, y;
    if (b.Width() * z < c.cx) x = Trunc(b.left - (c.cx - b.Width() * z) * 0.5);
    else x = q.IsRectEmpty() ? b.left : std::max(b.left, q.left - 30);
    if (b.Height() * z < c.cy) y = Trunc(b.top - (c.cy - b.Height() * z) * 0.5);
    else y = q.IsRectEmpty() ? b.top : std::max(b.top, q.top - 30);
    ScrollToPosition(CPoint(x, y));
}

bool CVexoView::OnScroll(unsigned code, int position, bool doScroll) {
    const auto target = [&](unsigned request, int current, int page, int line) -> int {
        switch (request) {
            case 0: return current - line;
            case 1: return current + line;
            case 2: return current - page;
            case 3: return current + page;
            case 5: return position < 0 ? position + 0x10000 : position;
            case 6: return 0;
            case 7: return INT32_MAX;
            default: return current;
        }
    };
    const CPoint s = scrollPos_;
    const int x = target(code & 0xFF, s.x, scroll_.pageDev.cx, scroll_.lineDev.cx);
    const int y = (code & 0xFFFF) < 0x800 ? target((code >> 8) & 0xFF, s.y, scroll_.pageDev.cy, scroll_.lineDev.cy) : s.y;
    const bool scrolled = OnScrollBy(CSize(x - s.x, y - s.y), doScroll);
    if (scrolled && doScroll) window_->UpdateNow();
    return scrolled;
}

bool CVexoView::OnScrollBy(CSize delta, bool doScroll) {
    CPoint p = scrollPos_;
    const CSize lim = ScrollLimit(), mn = ScrollMinimum();
    if (bars_[0].shown) p.x = Clamp(static_cast<int>(std::clamp<int64_t>(int64_t{p.x} + delta.cx, INT32_MIN, INT32_MAX)), mn.cx, lim.cx);
    if (bars_[1].shown) p.y = Clamp(static_cast<int>(std::clamp<int64_t>(int64_t{p.y} + delta.cy, INT32_MIN, INT32_MAX)), mn.cy, lim.cy);
    if (p == scrollPos_) return false;
    if (doScroll) ScrollToDevicePosition(p);
    return true;
}

void CVexoView::OnKeyDown(int key) {
    unsigned code = 0;
    switch (key) {
        case kKeyPageUp: code = 0x02FF; break;
        case kKeyPageDown: code = 0x03FF; break;
        case kKeyEnd: code = 0x0707; break;
        case kKeyHome: code = 0x0606; break;
        case kKeyLeft: code = 0xFF00; break;
        case kKeyUp: code = 0x00FF; break;
        case kKeyRight: code = 0xFF01; break;
        case kKeyDown: code = 0x01FF; break;
        // The view's accelerators: Delete and Backspace delete (or arm the
        // delete tool), Escape cancels a drag.
        case kKeyDelete:
        case kKeyBack: OnCommand(kCmdDeleteKey); return;
        case kKeyEscape: OnCommand(kCmdCancel); return;
        default: return;
    }
    OnScroll(code, 0, true);
}

bool CVexoView::OnMouseWheel(unsigned flags, int delta, CPoint) {
    const bool horizontal = bars_[0].shown, vertical = bars_[1].shown;
    if (!horizontal && !vertical) return false;
    const int lines = ViewCtx().wheelLines;
    const bool ctrl = (flags & kWheelControl) != 0;
    const auto amount = [&](int step, int page) {
        const int64_t d = int64_t{-delta} * lines / 120 * step;
        return static_cast<int>(std::clamp<int64_t>(d, -page, page));
    };
    bool scrolled = false;
    if (horizontal && (flags & kWheelShift)) {
        const int step = ctrl ? scroll_.pageDev.cx : scroll_.lineDev.cx;
        scrolled = OnScrollBy(CSize(amount(step, scroll_.pageDev.cx), 0), true);
    } else if (vertical) {
        const int step = ctrl ? scroll_.pageDev.cy : scroll_.lineDev.cy;
        scrolled = OnScrollBy(CSize(0, amount(step, scroll_.pageDev.cy)), true);
    }
    if (scrolled) window_->UpdateNow();
    return scrolled;
}

void CVexoView::OnSize(int, int) {
    ResizeImage();
    if (!blockFlag_) CentrePage();
    UpdateScrollSizes(false);
    if (scroll_.mapMode == kMapScaleToFit) SetScaleToFitSize(scroll_.totalLog);
    else UpdateBars();
}

void CVexoView::OnUpdate(int hint) {
    CVexoItem* item = document_ ? document_->GetItem() : nullptr;
    design_ = item ? item->GetDesign() : nullptr;
    if (hint == 1 && blockFlag_ && design_)
        SetShownBlock(design_->GetSizeManager().PickBlockIntersecting(GetVisibleRect()));
    if (design_) {
        if (hint == 1) {
            DeselectAll(false, true);
            if (design_->timeCounter != 0) design_->RunControl(CCircuit::kRunResetTimeBase);
            toolMode_ = 0;
            pendingButtonUp_ = false;
        }
        if (scope_) scope_->Bind(design_);
        const double rateBefore = design_->sampleRate;
        design_->UpdateSampleRate();
        const bool restarted = design_->sampleRate != rateBefore;  // a new rate restarts the run
        // A design read into the active view runs at once, as the view's
        // design did: the step timer is the design's own, so one read from
        // a file has none, and only a new sample rate would have started it.
        // (An undo's design is started as its edit ends.)
        if (hint != 1 && !restarted && !design_->stepTimer && ViewCtx().activeView == this)
            design_->RunControl(CCircuit::kRunStart);
        design_->RefreshDisplay();
        design_->NotifyView(0, this);
        if (ViewCtx().activeView == this) SyncToolbar();
    }
    if (hint == 1) {
        toolMode_ = 0;
        pendingButtonUp_ = false;
    }
    window_->Invalidate(nullptr, true);
    UpdateScrollSizes(hint == 0);
    if (design_ && hint != 1) design_->ResolveQuestionFile(nullptr);
}

void CVexoView::OnDestroy() {
    ViewContext& v = ViewCtx();
    if (v.activeView == this) {
        if (design_) design_->RunControl(CCircuit::kRunStop);
        Host().StopSound();
        v.activeView = nullptr;
        if (GetServices().stepHost == &stepHost_) GetServices().stepHost = v.hostBeforeViews;
        if (Ctx().view == this) Ctx().view = nullptr;
        // No view is active now: the Parts page greys its entries, and no
        // design is left for the hint on replacing a destroyed component.
        TheMainFrame().UpdateSideBar(nullptr);
        CCircuit::ClearRepairHint();
    }
    design_ = nullptr;
}

// The view's own window: a document in the background changes its caption
// as well as the active one.
void CVexoView::UpdateFrameTitle() {
    if (frameLink_) frameLink_->RefreshTitle();
    else ActiveFrameLink().RefreshTitle();
}

void CVexoView::SetShownBlock(CPart* block) {
    shownBlock_ = block;
    if (blockFlag_) Ctx().viewedBlock = block;
}

CPart* CVexoView::GetCurrentCtrlBlock() const {
    if (CPart* current = Ctx().currentBlock) return current;
    return FindLowestCtrlBlock(design_);
}

CPart* CVexoView::FindLowestCtrlBlock(CCircuit* design) {
    if (!design) return nullptr;
    CPart* lowest = nullptr;
    uint32_t number = 0;
    CPartIterator it(design);
    while (CPart* p = it.Next()) {
        if (!p->IsKindOf(RUNTIME_CLASS(CCtrlBlock)) || !IsPartInsideLimits(p)) continue;
        const uint32_t n = static_cast<CCtrlBlock*>(p)->componentNumber;
        if (!lowest || n < number) {
            lowest = p;
            number = n;
        }
    }
    return lowest;
}

void CVexoView::SyncToolbar() {
    MainFrameLink& frame = TheMainFrame();
    const bool bit = design_ && (design_->GetFlags2() & kToolbarShownBit);
    if (design_ && bit == frame.IsToolbarShown()) return;
    frame.ShowToolbar(!design_ || bit);
}

// --- Run control ---

bool CVexoView::IdleStep(long count) {
    const uint32_t f = design_ ? design_->GetFlags() : 0;
    if (count % 4 == 0 && (f & kInformationBubbles) && (f & kAnimation)) bubblePending_ = true;
    // More idle passes are asked for only while the design steps on them:
    // anything else (a resting pointer, the bubbles, a design stepped by
    // its timer) has its events or timers, and asking for passes without
    // work keeps a processor core busy.
    int result = 0;
    if (ViewCtx().activeView == this && IsDrawingContextFree()) {
        if (autoScrollStart_ != 0 && CheckAutoScroll(window_->GetPointerPosition())) DoAutoScroll();
        if (design_ && design_->WantsIdleSteps()) result = design_->RunControl(CCircuit::kRunIdle) ? 1 : 0;
        ReplayButtonUp();
        FlushStepRefresh();
        IdleHover();
    } else {
        result = 0;
    }
    if (bubblePending_) ShowHoverBubble(window_->GetPointerPosition());
    return result != 0 && window_->IsMainFrameActive();
}

void CVexoView::ReplayButtonUp() {
    if (pendingButtonUp_ && design_ && !design_->explosionHold) {
        pendingButtonUp_ = false;
        ++buttonUpsReplayed_;
        OnLButtonUp(0, CPoint(0, 0));
    }
}

void CVexoView::OnTimer(int id) {
    if (id == kStepTimerId && IsDrawingContextFree()) FlushStepRefresh();
    if (id != kStepTimerId || ViewCtx().activeView != this || !IsDrawingContextFree()) return;
    if (design_) design_->RunControl(CCircuit::kRunTimer);
    ReplayButtonUp();
}

void CVexoView::OnActivateView(bool activate, CVexoView* activated, CVexoView* deactivated) {
    ViewContext& v = ViewCtx();
    bool bindSpace = false;
    // The view of another design that is left ends its drag: a new part
    // it held goes, a part lifted there goes back.
    if (activate && v.activeView && v.activeView != this && &v.activeView->Root() != &Root())
        v.activeView->GiveUpHeld();
    if (!activate) {
        if (activated == deactivated) {
            TheMainFrame().ShowPartProperties(nullptr, this);
            DeselectAll(false, true);
            if (scope_) scope_->KillTimers();
        }
    } else if (!(deactivated && deactivated == owner_)) {
        bindSpace = true;
        TheMainFrame().UpdateSideBar(&Root());
        // The side pane shows this document's selection, or none: never a
        // part of the design that was shown before.
        if (deactivated != this) Root().ShowPropertiesFor(nullptr, true, false);
        Ctx().currentBlock = nullptr;
        if (v.activeView != this) Host().StopSound();
    }
    if (!TheBubble().Exists()) TheBubble().Create();
    ResetMouseState(true);
    if (!activate) return;
    InitDrawingFonts(this, nullptr);
    if (v.activeView != this) {
        if (v.activeView && v.activeView->design_) v.activeView->design_->RunControl(CCircuit::kRunStop);
        if (!v.activeView) v.hostBeforeViews = GetServices().stepHost;
        v.activeView = this;
        GetServices().stepHost = &stepHost_;
        Ctx().view = this;
        if (design_ && activated) design_->RunControl(CCircuit::kRunStart);
        // The hint on replacing a destroyed component speaks of the design
        // that was shown: it stays only when this one has such a part.
        if (design_) design_->DropRepairHint();
    }
    // The Space page binds once this view is the active one: before, the
    // page could not reach the design through it (a new design's view is
    // in no window list yet) and showed nothing of it.
    if (bindSpace) TheMainFrame().SetSpaceCircuit(Root().design_);
    // The scope pane's view timer keeps its points flowing while active.
    if (scope_) scope_->StartViewTimer();
}

void CVexoView::OnStepDone() {
    ++stepsDone_;
    ViewContext& v = ViewCtx();
    if (v.bubbleStepCounter >= 0 && ++v.bubbleStepCounter > 10) {
        v.bubbleStepCounter = -1;
        TheBubble().FireDelay();
    }
    const uint32_t f = design_ ? design_->GetFlags() : 0;
    if ((f & kInformationBubbles) && (f & kAnimation)) bubblePending_ = true;
    ShowHoverBubble(window_->GetPointerPosition());
}

void CVexoView::CheckRateBand(bool flag) {
    const bool band = flag && design_ && design_->sampleRate > 10.0 && design_->sampleRate <= 20.01 && design_->stepTimer;
    ViewCtx().bubbleStepCounter = band ? 0 : -1;
}

// --- Pointer shapes and hover ---

void CVexoView::RequestCursor(int code, int priority) {
    if (priority < cursorPriority_) return;
    cursorCode_ = code;
    cursorPriority_ = static_cast<uint16_t>(priority);
}

void CVexoView::ReleaseCursorRequest(int priority) {
    if (priority < cursorPriority_) return;
    cursorCode_ = 0;
    cursorPriority_ = 0;
}

void CVexoView::UpdateCursor() {
    const CPoint p = window_->GetPointerPosition();
    const CSize c = ClientSize();
    const bool inClient = p.x >= 0 && p.y >= 0 && p.x < c.cx && p.y < c.cy;
    if (design_ && design_->IsLocked()) {
        if (inClient && !ViewCtx().captureView) window_->SetPointerShape(kPointerArrow);
        return;
    }
    if (ViewCtx().bubbleOwner && ViewCtx().hoverFlag) RequestCursor(cursorCode_, 1);
    if (toolMode_ != 1 && cursorPriority_ >= 1) {
        window_->SetPointerShape(cursorCode_);
        return;
    }
    if (toolMode_ == 0) {
        if (inClient) {
            if (!window_->IsChildUnderPointer()) window_->SetPointerShape(kPointerArrow);
        } else if (scope_ && ActiveFrameLink().IsGraphPaneShown() && scope_->ContainsPoint(p)) {
            window_->SetPointerShape(kPointerArrow);
        }
        return;
    }
    window_->SetPointerShape(Root().holder_ ? 7 : 8);
}

void CVexoView::IdleHover() {
    const int before = cursorCode_;
    ReleaseCursorRequest(1);
    const CPoint p = window_->GetPointerPosition();
    const CSize c = ClientSize();
    const bool visible = p.x >= 0 && p.y >= 0 && p.x < c.cx && p.y < c.cy;
    if (visible && toolMode_ == 0 && !HoldDragCapture() && design_) {
        const CPoint s = GetScrollPosition();
        const float z = GetZoomFactor();
        const CPoint logical(Trunc((p.x + s.x) / z), Trunc((p.y + s.y) / z));
        Ctx().hitTest.Reset();
        CPart* part = CircuitFindPartAt(design_, logical.x, logical.y, 0x1C0, 1, 0);
        SetHoverPart(part);
        if (part)
            if (int code = part->GetToolTip(logical, design_->GetFlags(), design_)) RequestCursor(code, 1);
        UpdateCursor();
    } else if (!visible && before != 0 && before != 1) {
        UpdateCursor();
    }
}

void CVexoView::SetHoverPart(CPart* part) {
    ViewContext& v = ViewCtx();
    if (v.hoverFlag && part != v.hoveredPart) ResetMouseState(false);
    if (v.hoveredPart && v.hoveredPart != part && v.hoveredPart->PictureStateDown() && design_)
        v.hoveredPart->Redraw(design_->GetFlags());
    if (part && part != v.hoveredPart && part->PictureStateUp() && design_) part->Redraw(design_->GetFlags());
    v.hoveredPart = part;
}

int CVexoView::HitTestHover(CPoint point, std::string* text) {
    ViewContext& v = ViewCtx();
    if (!design_ || design_->explosionHold || point.x < 0 || point.y < 0) return 0;
    const CPoint s = GetScrollPosition();
    const float z = GetZoomFactor();
    const CPoint logical(Trunc((point.x + s.x) / z), Trunc((point.y + s.y) / z));
    ReleaseCursorRequest(0);
    if (logical == v.lastHover) return v.hoverFlag ? 2 : 0;
    v.lastHover = logical;
    int answer = 0;
    CPart* part = CircuitFindPartAt(design_, logical.x, logical.y, 0x120, 1, 0);
    if (part && part->HasInfoAt(logical.x, logical.y)) {
        answer = v.hoverFlag ? 2 : 1;
        v.hoveredPart = part;
        v.hoverFlag = true;
    } else {
        v.hoverFlag = false;
        return 0;
    }
    if (text) {
        if (v.hoveredPart == v.previousHovered) return 0;
        const int code = v.hoveredPart->Describe(*text, 36002, design_, logical.x, logical.y);
        RequestCursor(code, 0);
    }
    return answer;
}

void CVexoView::ShowHoverBubble(CPoint point) {
    if (!bubblePending_ || toolMode_ != 0 || HoldDragCapture()) return;
    if (window_->IsMainFrameActive()) {
        std::string text;
        const int answer = HitTestHover(point, &text);
        // Just below the pointer's image.
        const CPoint below(point.x, point.y + Trunc(window_->GetCursorHeight() / 1.2));
        if (answer == 1) {
            TheBubble().ShowAtPointer(1, text, below);
            ViewCtx().bubbleOwner = this;
            UpdateCursor();
        } else if (answer == 2) {
            // The pointer still on the part that told about itself: a new
            // description replaces the tip's text; without one the tip keeps
            // what it shows.
            if (!text.empty()) TheBubble().ShowAtPointer(2, text, below);
        } else {
            ResetMouseState(false);
        }
    } else {
        ResetMouseState(true);
    }
    bubblePending_ = false;
}

int CVexoView::ResetMouseState(bool redraw) {
    ViewContext& v = ViewCtx();
    v.previousHovered = v.hoveredPart;
    if (redraw && v.hoveredPart) {
        if (design_ && v.hoveredPart->PictureStateDown()) v.hoveredPart->Redraw(design_->GetFlags());
        v.hoveredPart = nullptr;
    }
    const bool wasHovering = v.hoverFlag;
    v.hoverFlag = false;
    ReleaseCursorRequest(0);
    if (wasHovering && v.activeView) v.activeView->UpdateCursor();
    v.bubbleOwner = nullptr;
    TheBubble().Hide();
    v.lastHover = CPoint(-1000, -1000);
    return -1000;
}

void CVexoView::OnChildMessage(int message) {
    if (message != 31 && message != 513 && message != 516) return;
    if (ViewCtx().hoverFlag) ResetMouseState(true);
    ViewCtx().lastHover = CPoint(-1000, -1000);
}

void CVexoView::OnAnyKeyDown() {
    if (CVexoView* active = ViewCtx().activeView) active->ResetMouseState(false);
}

// --- Selection holder and capture ---

CCircuit* CVexoView::GetSelection() { return Root().holder_.get(); }

void CVexoView::SetSelection(CCircuit* holder) {
    CVexoView& root = Root();
    if (root.holder_.get() == holder) return;
    root.holder_.reset(holder);
}

bool CVexoView::SelectPart(CPart* part, bool notify) {
    if (!design_ || !part) return false;
    CVexoView& root = Root();
    const bool existed = root.holder_ != nullptr;
    if (!existed) {
        auto holder = std::make_unique<CCircuit>();
        holder->singleList = 1;
        holder->mainDesign = 0;
        holder->InitDefaults();
        holder->linkedCircuit = design_;
        design_->copySource = holder.get();
        root.holder_ = std::move(holder);
    }
    root.holder_->ReplaceGroupContents(part);
    const uint32_t flags = design_->GetFlags();
    if (existed) design_->RedrawInRect(flags, 1, nullptr, nullptr);
    if (!part->GetHighlight()) part->Redraw(flags);
    if (notify) ShowPropertiesFor(nullptr, true, false);
    return true;
}

bool CVexoView::DeselectPart(CPart* part) {
    if (!design_ || !part) return false;
    const uint32_t flags = design_->GetFlags();
    part->Deselect(flags);
    if (CCircuit* holder = GetSelection()) {
        holder->ReplaceGroupContents(nullptr);
        CPart* last = nullptr;
        if (design_->CountSelected(&last, false) > 0 && last) holder->ReplaceGroupContents(last);
        else DropHolder(true);
    }
    design_->RedrawInRect(flags, 3, nullptr, nullptr);
    ShowPropertiesFor(nullptr, false, false);
    return true;
}

bool CVexoView::DeselectAll(bool plain, bool notify) {
    if (!design_) return false;
    uint32_t flags = design_->GetFlags();
    if (!plain) flags |= kDrawNoRedraw;
    design_->Deselect(flags);
    if (GetSelection()) design_->RedrawInRect(design_->GetFlags(), 1, nullptr, nullptr);
    return DropHolder(notify);
}

CPart* CVexoView::TakeUnplacedPart() {
    CPart* part = std::exchange(newPart_, nullptr);
    return part && design_ && design_->ContainsPart(part) ? nullptr : part;
}

bool CVexoView::DropHolder(bool notify) {
    CVexoView& root = Root();
    // A part lifted out of the design (a setting that did not fit where it
    // stands, a drag not yet landed) is in no design but the holder's: it
    // goes back where it came from before the holder lets go of it.
    for (CVexoView* v : {this, &root})
        if (v->HoldsLift()) v->PutBackLiftedPart();
    const bool existed = root.holder_ != nullptr;
    // A new part that follows the pointer is in no design: it goes with the
    // holder that holds it, never to be left drawn or lost unseen.
    CPart* unplaced = root.TakeUnplacedPart();
    if (existed) {
        // A holder made by selecting borrows the design's parts; a pasted
        // or copied design owns its own.
        if (root.holder_->IsSelectionHolder()) root.holder_->ReplaceGroupContents(nullptr);
        // The drag image that carried the holder has nothing left to carry.
        EndDragImageOf(root.holder_.get());
        root.holder_.reset();
    }
    if (root.design_) root.design_->copySource = nullptr;
    if (unplaced) ForgetUnplacedPart(unplaced);
    if (notify && existed) ShowPropertiesFor(nullptr, false, false);
    return notify && !existed;
}

CPart* CVexoView::GetSelectedPart(bool& several) {
    const bool anyway = several;
    CCircuit* holder = GetSelection();
    if (!holder) {
        several = false;
        return nullptr;
    }
    const bool one = holder->HasAtMostOneSelected();
    several = !one;
    CPart* first = nullptr;
    for (int g : {kGroupComponents, kGroupWires, kGroupProbes, kGroupOthers, kGroupFlowObjects})
        if (CPart* group = holder->GetGroup(g); group && group->firstChild) {
            first = group->firstChild;
            break;
        }
    return one || anyway ? first : nullptr;
}

void CVexoView::ShowPropertiesFor(CPart* part, bool keepIfSame, bool noPart) {
    MainFrameLink& frame = TheMainFrame();
    CPart* candidate = part;
    if (toolMode_ != 2) {
        CCircuit* holder = GetSelection();
        if (!part && holder) {
            bool several = false;
            CPart* first = GetSelectedPart(several);
            if (!several || (design_ && design_->GetSingleSelectedCtrlBlock())) candidate = first;
            else candidate = DesignAsPart(design_);
        }
        // A part without a page of its own (or whose panel may not be used
        // now) shows the page of the part it belongs to.
        if (candidate && (!candidate->HasPropertyPage() || !candidate->CanUseControlPanel(design_)))
            candidate = candidate->GetPropertyPageOwner();
    }
    if (candidate && (!candidate->HasPropertyPage() || !candidate->CanUseControlPanel(design_))) candidate = nullptr;
    if (noPart) candidate = nullptr;
    CPart* shown = frame.GetShownPart();
    const bool same = candidate == shown || (candidate && shown && candidate->IsKindOf(RUNTIME_CLASS(CCircuit)) &&
                                             shown->IsKindOf(RUNTIME_CLASS(CCircuit)));
    // A change typed in place, or on the page, is committed before the bar
    // leaves its part: this design's and that of the part shown so far,
    // which may be another document's. One made while an edit is open (a
    // new part or a paste following the pointer) waits for the step that
    // edit records as it ends: committed as the parts land, it recorded
    // the design half way, the edit's own step came after it, and Undo
    // went back to the half-way design with the parts still there.
    if (!candidate || !same) {
        // What was typed on the bar and not taken yet goes to its part
        // first, as when the focus leaves the box.
        frame.TakeTypedEntries();
        CCircuit* left = shown ? frame.GetShownDesign() : nullptr;
        if (design_ && !design_->IsPendingChangeInEdit()) design_->CommitPendingChange();
        if (left && left != design_) left->CommitPendingChange();
    }
    if (!(candidate && keepIfSame && same)) frame.ShowPartProperties(candidate, this);
    frame.RefreshPartPane(0);
}

void CVexoView::SetCaptureView() {
    ViewCtx().captureView = this;
    window_->SetCapture();
}

void CVexoView::ReleaseCaptureView() {
    ViewCtx().captureView = nullptr;
    window_->ReleaseCapture();
}

bool CVexoView::HoldDragCapture() {
    ViewContext& v = ViewCtx();
    CVexoView* c = v.captureView;
    if (!c) return false;
    if (c != v.activeView && !(v.activeView && c == v.activeView->owner_)) {
        v.captureView = nullptr;
        return false;
    }
    if (!c->window_->HasCapture()) {
        c->window_->SetCapture();
        if (v.activeView) v.activeView->UpdateCursor();
    }
    return c->window_->HasCapture();
}

// --- Clipboard steps ---

int CVexoView::CopySelection(bool cut) {
    CCircuit* design = design_;
    CVexoItem* item = document_ ? document_->GetItem() : nullptr;
    if (!design || !item) return 0;
    WaitCursorScope wait;
    CPart* last = nullptr;
    if (design->CountSelected(&last, false) == 0 || design->explosionHold) return 0;
    design->RunControl(CCircuit::kRunStop);
    bool blockSelected = false;
    std::vector<CPart*> rails;
    {
        CPartIterator it(design);
        while (CPart* p = it.Next())
            if (p->IsSelected() && p->IsKindOf(RUNTIME_CLASS(CCtrlBlock))) blockSelected = true;
    }
    if (!blockSelected) {
        CPartIterator it(design);
        while (CPart* p = it.Next())
            if (p->IsSelected() && p->IsKindOf(RUNTIME_CLASS(CCtrlBlockRail))) rails.push_back(p);
        for (CPart* rail : rails) rail->Deselect(kDrawNoRedraw);
    }
    int published = 0;
    if (std::unique_ptr<CCircuit> clone = PrepareSelectionCopy(design, cut)) {
        CCircuit* raw = clone.get();
        DropHolder(false);
        SetSelection(clone.release());
        published = PublishSelectionCopy(item, raw) ? 1 : 0;
        DropHolder(true);
    }
    if (cut && published && design->CountSelected(&last, false) > 0 && last) {
        SelectPart(last, false);
        DeleteAtPointer();
    }
    for (CPart* rail : rails) rail->Select(kDrawNoRedraw);
    if (design->CountSelected(&last, false) > 0 && last) SelectPart(last, true);
    if (cut) Redraw(true);
    design->RunControl(CCircuit::kRunStart);
    return published;
}

bool CVexoView::PasteFromClipboard() {
    CCircuit* design = design_;
    if (!design || design->IsLocked() || design->explosionHold || (blockFlag_ && !shownBlock_)) return false;
    WaitCursorScope wait;
    // A paste ends the delete tool: the pasted parts are placed, never
    // deleted by the click that puts them down.
    if (toolMode_ != 0) EndDeleteMode();
    design->RunControl(CCircuit::kRunStop);
    DeselectAll(true, true);
    std::unique_ptr<CCircuit> pasted = PasteDesignFromClipboard();
    const bool ok = pasted != nullptr;
    if (ok) {
        pasted->linkedCircuit = design;
        pasted->document = design->document;
        SetSelection(pasted.release());
        design->copySource = GetSelection();
        pressPoint_ = window_->GetPointerPosition();
        BeginPlaceHolder(DeviceToLogical(pressPoint_));
    } else {
        Ui().MessageBox(LoadStringResource(kIdsPasteFailed), MessageStyle::Ok, MessageAnswer::Ok);
    }
    ResetMouseState(false);
    return ok;
}

CPoint CVexoView::DeviceToLogical(CPoint device) const {
    const CPoint s = GetDeviceScrollPosition();
    const float z = GetZoomFactor();
    return CPoint(Trunc((device.x + s.x) / z), Trunc((device.y + s.y) / z));
}

namespace {

bool HolderIsEmpty(CCircuit* holder) {
    for (int g : {kGroupComponents, kGroupWires, kGroupProbes, kGroupOthers, kGroupFlowObjects})
        if (CPart* group = holder->GetGroup(g); group && group->firstChild) return false;
    return true;
}

}  // namespace

bool CVexoView::BeginPlaceHolder(CPoint logical) {
    CVexoView& root = Root();
    CCircuit* holder = root.holder_.get();
    CCircuit* design = design_;
    if (!holder || !design) return false;
    // Probes and loudspeakers that are in the design already stay out.
    holder->Deselect(kDrawNoRedraw);
    holder->SelectIfLinked(design);
    if (holder->CountSelected(nullptr, false) > 0) {
        SuspendDrawing();
        Ui().MessageBox(LoadStringResource(kIdsLinkedPartsNotPasted), MessageStyle::Ok, MessageAnswer::Ok);
        ResumeDrawing();
        holder->DeleteSelection(0);
    }
    // The design's node counter as it was: pasted parts given up give back
    // the numbers their nets took.
    placedFromNode_ = design->GetNextFreeNode();
    AttachHolder();
    // Rails whose control block stayed behind go too.
    holder->DeleteOrphanedRails();
    if (HolderIsEmpty(holder)) {
        DropHolder(true);
        placingNewPart_ = false;
        Redraw(true);
        design->RunControl(CCircuit::kRunStart);
        return false;
    }
    // Placing is an edit of the design, as carrying a new part is: the
    // landing records it (one undo step, the document marked), Escape ends
    // it with nothing recorded.
    design->OnCircuitEdited();
    holder->Select(kDrawNoRedraw);
    grab_ = CSize(0, 0);
    ForgetOwnedLift();
    lifted_ = nullptr;
    MoveOwnedHolder(logical);
    placingNewPart_ = true;
    if (!ViewCtx().modulePending) ShowPropertiesFor(DesignAsPart(holder), true, false);
    SetCaptureView();
    SetRefusalText(kIdsPlaceHint);
    Redraw(true);
    return true;
}

// A pasted design is being placed while the root view holds it (it is no
// selection of the design's own parts) and this view has the capture.
CCircuit* CVexoView::PlacedHolder() {
    CCircuit* holder = Root().holder_.get();
    if (!holder || holder->IsSelectionHolder() || !design_ || ViewCtx().captureView != this) return nullptr;
    return holder;
}

void CVexoView::OnPlacingMove(CPoint device) {
    if (PlacedHolder()) MoveOwnedHolder(DeviceToLogical(device));
}

bool CVexoView::OnPlacingPress(CPoint device) {
    CCircuit* design = design_;
    if (!PlacedHolder()) return false;
    if (DropOwnedHolder(DeviceToLogical(device)) != 9) return false;
    ReleaseCaptureView();
    ClearDropRefusal();
    // The placing's edit ends with the landing recorded.
    if (design->GetFlags() & kEditSuspends) design->ToggleEditSuspend(true);
    else design->RunControl(CCircuit::kRunStart);
    // The landed parts stay selected, the last one shown.
    CPart* last = nullptr;
    if (design->CountSelected(&last, false) > 0 && last) SelectPart(last, true);
    Redraw(true);
    return true;
}

// --- Scrolling at the edges ---

namespace {
constexpr int kEdgeZone = 30;
constexpr int kEdgeStep = 48;

// The step for one direction: growing toward the far edge when there is
// more page beyond it, toward the near edge when scrolled away from it.
int EdgeStep(int v, int low, int high, int scroll, int page) {
    if (high + scroll - low < page && v > high - kEdgeZone && v < high) return (v - (high - kEdgeZone)) * kEdgeStep / kEdgeZone;
    if (scroll > 0 && v > low && v < low + kEdgeZone) return (v - low - kEdgeZone) * kEdgeStep / kEdgeZone;
    return 0;
}
}  // namespace

bool CVexoView::CheckAutoScroll(CPoint point) {
    CCircuit* holder = GetSelection();
    if (!design_ || (!holder && !bandActive_)) return false;
    if (holder && !Ctx().drag.dragging && !Ctx().wireDraw.wire) return false;
    if (bandActive_ && bandAnchor_ == bandCorner_) return false;
    if (autoScrollStart_ == 0 && holder && point == pressPoint_) return false;
    const CRect page = blockFlag_ && shownBlock_ ? design_->GetSizeManager().GetBlockRect(shownBlock_) : design_->GetExtent();
    const float z = GetZoomFactor();
    const CPoint s = GetScrollPosition();
    const CSize c = ClientSize();
    autoScrollStep_.cx = EdgeStep(point.x, 0, c.cx, s.x, Trunc(page.Width() * z));
    autoScrollStep_.cy = EdgeStep(point.y, 0, c.cy, s.y, Trunc(page.Height() * z));
    if ((autoScrollStep_.cx == 0 && autoScrollStep_.cy == 0) || placingNewPart_) {
        autoScrollStart_ = 0;
        if (autoScrollStep_.cy == 0) placingNewPart_ = false;
        return false;
    }
    const uint32_t now = static_cast<uint32_t>(GetServices().clock->Milliseconds());
    if (autoScrollStart_ == 0) {
        autoScrollStart_ = now ? now : 1;
        return false;
    }
    if (now - autoScrollStart_ <= 600) return false;
    autoScrollStep_.cx = (autoScrollStep_.cx + 4) / 8 * 8;
    autoScrollStep_.cy = (autoScrollStep_.cy + 4) / 8 * 8;
    autoScrollStart_ = now - 400;
    return true;
}

void CVexoView::DoAutoScroll() {
    CCircuit* holder = GetSelection();
    const float z = GetZoomFactor();
    const bool wire = Ctx().wireDraw.wire != nullptr;
    if (holder && !wire) {
        CDisplay scope(this);
        holder->TrackDrag(1, Ctx().drag.lastPoint, design_);
    }
    // The page moves by the step, or by what is left of it before its
    // edge; what is carried moves by the same amount, so that it stays
    // under the resting pointer.
    const CPoint before = scrollPos_;
    ScrollToPosition(GetScrollPosition() + autoScrollStep_);
    const CSize moved(scrollPos_.x - before.x, scrollPos_.y - before.y);
    dragOffset_ = moved;
    if (bandActive_) bandAnchor_ += moved;
    dragImageDirty_ = true;
    if (holder) {
        const CSize logicalMoved(Trunc(moved.cx / z), Trunc(moved.cy / z));
        CDisplay scope(this);
        if (wire) {
            // A wire being drawn: its free end follows the pointer.
            holder->TrackDrag(2, Ctx().wireDraw.current + logicalMoved, design_);
        } else {
            const CPoint to = Ctx().drag.lastPoint + logicalMoved;
            holder->TrackDrag(2, to, design_);
            if (Ctx().drag.sprite) Ctx().drag.lastPoint = to;
        }
    }
}

void CVexoView::RefreshShownPart(bool step, bool redraw) {
    if (!design_) return;
    CPart* shown = TheMainFrame().GetShownPart();
    if (!shown) return;
    CDisplay scope(this);
    if (redraw) {
        shown->Erase();
        shown->Refresh(design_->GetFlags());
    }
    if (step) design_->RunControl(CCircuit::kRunChanged);  // steps only when no timer runs
}

CVexoView* GetComponentView(const CComponent* part) {
    const CCircuit* design = part ? part->circuit : nullptr;
    const auto* doc = design ? static_cast<const CVexoDoc*>(design->document) : nullptr;
    if (!doc) return nullptr;
    const bool onSheet = IsPartInsideLimits(part);
    for (CDocumentView* v : doc->GetViews())
        if (v->IsBlockView() != onSheet) return dynamic_cast<CVexoView*>(v);
    return nullptr;
}
