// The design view without a toolkit: one view of a design (the root view)
// or of one control block's contents (a block view, whose owner is the
// root view). It keeps its own scrolling, because the range follows the
// design's page, the double-size zoom and a block's rectangle; it draws
// into one backing image of its client size; it runs the design while it
// is the active view; it chooses the pointer shape and watches what lies
// under the pointer. Its window is reached through ViewWindow only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/vexo_doc.h"
#include "core/part_view.h"
#include "core/registry.h"
#include "core/view_frame_link.h"
#include "graphics/bitmap.h"
#include "graphics/dc.h"
#include "graphics/window.h"
#include "platform/services.h"
#include "shell/view_links.h"
#include "shell/view_window.h"

class CComponent;
class CCircuit;
class CPart;
class CPrintInfo;
class CTerminal;
class CWire;
class CVexoView;

// The step host of the active view: the step timer is the view's timer 1.
class ViewStepHost : public StepHost {
public:
    explicit ViewStepHost(CVexoView& view) : view_(view) {}
    bool ArmStepTimer(int periodMs) override;
    void KillStepTimer() override;
    PendingInput PeekInput() override;
    void DropMouseMove() override;
    bool TakeTimerMessage() override;
    bool IsDragging() override;
    void RefreshViews(bool remeasure) override;
    const void* ActiveDesign() override;
    // Sound goes to the host installed before the views, when there is one.
    void SetBuzzerSound(bool on) override;
    void StopSound() override;
    // The scope entries go to the view's scope pane.
    void InvalidateGraphPane() override;
    // The active view counts the step (information bubble).
    void StepDone() override;
    bool ScopeRecording() override;
    void ScopeNewSample(int timeCounter) override;
    void ScopeRedraw() override;
    void ScopeReset() override;
    void ScopeRefreshTraces(bool restart) override;
    void ScopeDropProbeCurves(int probeNumber) override;
    void StartScopeRefreshTimer() override;
    void StopScopeRefreshTimer() override;

private:
    CVexoView& view_;
};

// Scroll state, as the scrolling views of the framework keep it.
struct ViewScrollState {
    int mapMode = 0;       // 1 text; -1 scale to fit
    CSize totalLog;        // logical total size
    CSize totalDev;        // device total size
    CSize pageDev;         // page step
    CSize lineDev;         // line step
    bool centre = false;
    bool insideUpdate = false;
};

constexpr int kMapText = 1;
constexpr int kMapScaleToFit = -1;
constexpr int kStepTimerId = 1;
// Bit of the design's second flag word: the main toolbar is shown.
constexpr uint32_t kToolbarShownBit = 0x2;
// The status bar's text while a new or pasted part follows the pointer
// until a click puts it down.
constexpr int kIdsPlaceHint = 63095;
// How shafts join, said while a part with shafts is carried or a link is
// drawn from a shaft: unlike an electric lead, a shaft is a short stub
// that joins only another shaft, end to end.
constexpr int kIdsShaftJoin = 63090;
// The ring that marks a shaft end a drag may join: its colour, and how far
// its inner edge lies from the end (logical units).
constexpr COLORREF kShaftMarkColour = RGB(0, 120, 215);
constexpr int kShaftMarkRadius = 5;

// Key codes of the keys the view acts on: the scrolling keys, and the
// keys of the delete and cancel commands.
enum ViewKey : int {
    kKeyBack = 0x08,
    kKeyEscape = 0x1B,
    kKeyPageUp = 0x21,
    kKeyPageDown = 0x22,
    kKeyEnd = 0x23,
    kKeyHome = 0x24,
    kKeyLeft = 0x25,
    kKeyUp = 0x26,
    kKeyRight = 0x27,
    kKeyDown = 0x28,
    kKeyDelete = 0x2E,
};
// Mouse-wheel modifier flags.
constexpr unsigned kWheelShift = 0x4;
constexpr unsigned kWheelControl = 0x8;

class CVexoView : public CWnd, public CPartViewHost, public CPartFactoryView, public CDocumentView {
public:
    // A view on the window (the null window when none is given).
    explicit CVexoView(ViewWindow* window = nullptr);
    ~CVexoView() override;
    CVexoView(const CVexoView&) = delete;
    CVexoView& operator=(const CVexoView&) = delete;

    // --- Document and owner. ---
    void SetDocument(CVexoDoc* document) { document_ = document; }
    // Takes the document's current design without the effects of an
    // update (a view that is never shown).
    void BindDesign();
    CVexoDoc* GetDocument() const { return document_; }
    CCircuit* GetDesign() const { return design_; }
    // Makes this a block view of the root view.
    void SetOwner(CVexoView* owner);
    CVexoView* GetOwner() const { return owner_; }
    CVexoView& Root();
    ViewWindow& Window() const { return *window_; }
    void SetScopeLink(ScopeLink* scope) { scope_ = scope; }
    ScopeLink* GetScopeLink() const { return scope_; }
    StepHost& GetStepHost() { return stepHost_; }

    // --- The backing image (the drawing layer's window). ---
    CDC* GetDC() override;
    void ReleaseDC(CDC* dc) override;
    void OnPrepareDC(CDC* dc) override;
    CBitmap& BackingImage() { return image_; }
    // Paints the rectangle (device units; null: the client) into the
    // backing image: erase, prepare, draw.
    void Paint(const CRect* rect = nullptr);
    // After a step: the view is drawn again at most every 40 ms (a refresh
    // that comes sooner waits for the next step, timer tick or idle pass),
    // and only the rectangle whose pixels changed is painted on the window.
    void RefreshAfterStep();
    void FlushStepRefresh();
    bool IsStepRefreshPending() const { return stepRefreshPending_; }
    int StepRefreshes() const { return stepRefreshes_; }
    int StepsDone() const { return stepsDone_; }
    static constexpr uint64_t kStepRefreshMs = 40;
    void OnDraw(CDC* dc);
    bool OnEraseBkgnd(CDC* dc, const CRect* update);
    // Fills the page rectangle (logical, scaled here) white and the rest
    // in the workspace colour, with edges where the page ends.
    void FillPageAndSurround(CDC* dc, CRect page);

    // --- Zoom, positions, invalidation. ---
    float GetZoomFactor() const override;
    std::pair<int, int> GetZoomScale() const;
    CPoint GetScrollPosition() const;
    CPoint GetDeviceScrollPosition() const;
    void InvalidateLogicalRect(const CRect& rect, bool erase);
    void Redraw(bool erase);
    void RedrawOwner(bool erase);
    CRect GetVisibleRect() const;
    bool IsScrollPositionIn(const CRect& rect) const;

    // --- Page and scrolling. ---
    CRect CentrePage() { return CentrePage(ClientSize()); }
    // As for a client area of that size.
    CRect CentrePage(CSize client);
    // The design's page grown to hold every part of the design.
    CRect PageWithContent() const;
    void RefreshRootLayout();
    void ApplyPageSize(int width, int height);
    void UpdateScrollSizes(bool scrollToContent);
    void SetScrollSizes(int mode, CSize total, CSize page = CSize(0, 0), CSize line = CSize(0, 0));
    void SetScaleToFitSize(CSize size);
    void UpdateBars();
    const ViewScrollState& ScrollState() const { return scroll_; }
    const ScrollBarState& Bar(int bar) const { return bars_[bar]; }
    void SetCentre(bool centre) { scroll_.centre = centre; }
    bool OnScroll(unsigned code, int position, bool doScroll);
    bool OnScrollBy(CSize delta, bool doScroll);
    void ScrollToPosition(CPoint logical);
    void ScrollToDevicePosition(CPoint device);
    void OnKeyDown(int key);
    bool OnMouseWheel(unsigned flags, int delta, CPoint point);
    void OnSize(int cx, int cy);
    void OnUpdate(int hint) override;
    void OnDestroy();

    // --- Block views. ---
    bool IsBlockView() const override { return blockFlag_; }
    void SetShownBlock(CPart* block);
    // The control block the frame last showed, else the design's block of
    // the lowest number on the sheet; null when there is none.
    CPart* GetCurrentCtrlBlock() const;
    static CPart* FindLowestCtrlBlock(CCircuit* design);
    // Always 0 (kept for the property bar's call).
    int CheckControlText(int, int, int, int) const { return 0; }
    // The main toolbar follows the design's toolbar bit.
    void SyncToolbar();
    // The part the property bar shows is drawn afresh (redraw), and the
    // design takes one step when no step timer runs (step).
    void RefreshShownPart(bool step, bool redraw);
    CPart* GetShownBlock() const { return shownBlock_; }

    // --- Run control. ---
    bool IdleStep(long count);
    void OnTimer(int id);
    void OnActivateView(bool activate, CVexoView* activated, CVexoView* deactivated);
    void OnStepDone();
    void CheckRateBand(bool flag);
    bool IsBubblePending() const { return bubblePending_; }
    // A release (mouse editing): settles a drag, a band or the delete
    // tool; seen while the design holds the run, it is replayed later.
    void OnLButtonUp(unsigned flags, CPoint point);
    void SetPendingButtonUp() { pendingButtonUp_ = true; }
    bool HasPendingButtonUp() const { return pendingButtonUp_; }
    int ButtonUpsReplayed() const { return buttonUpsReplayed_; }

    // --- Pointer shapes, hover, bubbles. ---
    void RequestCursor(int code, int priority) override;
    void ReleaseCursorRequest(int priority) override;
    int CursorRequestCode() const { return cursorCode_; }
    int CursorRequestPriority() const { return cursorPriority_; }
    void UpdateCursor();
    void IdleHover();
    void SetHoverPart(CPart* part);
    int HitTestHover(CPoint point, std::string* text);
    void ShowHoverBubble(CPoint point);
    int ResetMouseState(bool redraw);
    // A press or cancel sent to a child window of the view (message 31,
    // 513 or 516).
    void OnChildMessage(int message);
    // The application's key filter reports every key press.
    void OnAnyKeyDown();
    void SetToolMode(int mode) { toolMode_ = mode; }
    // The rubber band from anchor to corner (logical units), or none.
    void SetBand(bool active, CPoint anchor, CPoint corner) {
        bandActive_ = active;
        bandAnchor_ = anchor;
        bandCorner_ = corner;
    }
    int GetToolMode() const { return toolMode_; }

    // --- Selection holder and capture. ---
    bool SelectPart(CPart* part, bool notify);
    bool DeselectPart(CPart* part);
    bool DeselectAll(bool plain, bool notify);
    bool DropHolder(bool notify);
    // The part is being destroyed: the selection, if it holds it, is
    // emptied.
    void ForgetPart(const void* part);
    CCircuit* GetSelection();
    CPart* GetSelectedPart(bool& several) override;
    void ShowPropertiesFor(CPart* part, bool keepIfSame, bool noPart);
    void SetSelection(CCircuit* holder);
    void SetCaptureView();
    void ReleaseCaptureView();
    bool HoldDragCapture();

    // --- Clipboard steps of the edit commands. ---
    // Copy (cut false) and Cut: the selection, widened to what goes with
    // it, is cloned, published and dropped again; the design pauses
    // meanwhile. Selected rails of control blocks stay out of a copy
    // unless a block is selected with them. Cut then deletes the
    // selection. Answers 1 when the clipboard took the selection.
    int CopySelection(bool cut);
    // Paste: the design read from the clipboard becomes the holder, to be
    // placed at the pointer; false (message 36529) when none could be read.
    // Nothing happens on a locked or held design, or in a block view that
    // shows no block. The design stays paused for the placing.
    bool PasteFromClipboard();
    bool IsPlacingNewPart() const { return placingNewPart_; }
    // Whether what follows the pointer does so with no button held (a new
    // or pasted part being placed): the window may let go of the mouse
    // while the pointer is off it, so that a click elsewhere (on the Parts
    // page, the toolbar) reaches the window clicked, and take it back when
    // the pointer returns.
    bool FollowsPointerUnpressed() { return placingNewPart_ || Root().newPart_; }
    // The filled holder is joined to the design (its nets numbered on from
    // the design's) and follows the pointer from the logical point: its
    // top-left, snapped to the grid, sits there. An empty holder is
    // dropped at once and the design runs again; answers false then.
    bool BeginPlaceHolder(CPoint logical);
    // While placing: the held design's top-left follows the pointer
    // (device units), in whole grid steps.
    void OnPlacingMove(CPoint device);
    // While placing: the click that drops the held design where it is.
    // Refused (the design stays held) when it may not land there; answers
    // whether it landed.
    bool OnPlacingPress(CPoint device);
    CPoint DeviceToLogical(CPoint device) const;

    // --- Scrolling at the window's edges while dragging. ---
    // Whether the pointer (device units) has rested long enough within 30
    // pixels of an edge with more page beyond it: 600 ms for the first
    // step, then every 200 ms; the step grows to 48 pixels at the edge and
    // comes in multiples of 8.
    bool CheckAutoScroll(CPoint point);
    // Scrolls by the step found, moving the dragged image or band along.
    void DoAutoScroll();
    CSize AutoScrollStep() const { return autoScrollStep_; }
    uint32_t AutoScrollStart() const { return autoScrollStart_; }
    void SetPressPoint(CPoint point) { pressPoint_ = point; }
    CPoint BandAnchor() const { return bandAnchor_; }

    // --- Mouse editing (vexo_view_edit.cpp). Points are device units of
    // the client; flags are the button and key flags of the message. ---
    void OnLButtonDown(unsigned flags, CPoint point);
    void PressAt(unsigned flags, CPoint point, bool noBand);
    void OnMouseMove(unsigned flags, CPoint point);
    void HandleDropCode(int code);
    // Lifts the selection out of the design into the holder.
    void BeginMoveSelection();
    // Joins the root view's holder to the design: its nets numbered on
    // from the design's, its probes and document the design's.
    void AttachHolder();
    // The holder becomes a copy of the design (on a block view: of the
    // owner's holder).
    void MakeHolderCopy(CCircuit* design);
    void FinishRubberBand();
    // A part made by a part-adding command follows the pointer until the
    // next click drops it; false (the part deleted) when it may not be
    // added.
    bool PlaceNewPart(CPart* part, int toolButton, bool pictorial, bool attached, const std::string& setting);
    void ApplyPartSetting(CPart* part, const std::string& setting, CCircuit* circuit) override;
    bool CanAcceptDrop();
    bool HasCuttableSelection();
    // The delete tool (commands 35007 and 35028).
    void DeleteCommand();
    void EndDeleteMode();
    void DeleteAtPointer();
    // Escape: the drag ends as if cancelled. A new part that follows the
    // pointer goes without a trace (nothing is recorded).
    void CancelDrag();
    // The new part that follows the pointer, out of the design until it
    // lands; null when none is held.
    CPart* GetHeldNewPart() { return Root().newPart_; }
    // The part lifted out of the design that this view carries (a drag,
    // a setting that did not fit where the part stands), or null.
    CPart* GetLiftedPart() const { return lifted_; }
    // The free shaft ends that what is dragged now may join (a link drawn
    // from a shaft, a carried part's shaft): they are marked on the sheet
    // while the drag goes on. None while nothing with a shaft is dragged.
    std::vector<CPoint> JoinableShaftEnds();
    // Follows the design's link record (a picture's request to open
    // another design).
    void OpenLink();
    std::unique_ptr<CPartSprite> CreateSprite(CPart* part, const CRect& rect, uint32_t drawFlags) override;
    void ShowDropCursor(bool dropAllowed) override;
    int GetDropSelectionMode() const { return dropSelectionMode_; }
    bool IgnoresNextButtonUp() const { return ignoreNextButtonUp_; }
    bool IsBandActive() const { return bandActive_; }
    int GetUndoStep() const { return undoStep_; }
    void SetUndoStep(int step) { undoStep_ = step; }
    int GetSelectWhenAdding() const { return selectWhenAdding_; }
    // The background of the view's child edit fields: white.
    static COLORREF OnCtlColor() { return kWhite; }

    // --- Commands (view_commands.cpp). ---
    // Routing: a command or an update request (code kCmdCodeUpdate, with
    // its state object) for the id; answers whether the view took it.
    bool OnCmdMsg(int id, int code, CmdUI* ui);
    // A command by id: a block view whose owner is active passes it on;
    // part-adding ids make a part that follows the pointer.
    bool OnCommand(int id);
    void OnEditUndo();
    void OnEditRedo();
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnEditSelectAll();
    void OnPause();
    void OnSlowMotion();
    // After a reload, an undo or a redo: answer files, time base, redraw.
    void AfterReload(bool wasMaster);
    // The update of a command's item through OnCmdMsg; true when the view
    // decided it.
    bool OnUpdateCommand(CmdUI& ui) { return OnCmdMsg(ui.Id(), -1, &ui); }
    // Reload (34206): the document's file is read again; the block the
    // block pane showed is shown again when the new design has it. False
    // when the file could not be read (the design stays as it was).
    bool ReloadDocument();
    // A message box with the scroll position (logical units).
    void ShowScrollPosition();
    // For the scope pane: the selection goes, the property bar shows the
    // scope's settings; with toggleGraph the scope's graph command runs.
    void ResetRunForScope(bool toggleGraph);

    // --- Whole-design editing commands (view_design_commands.cpp). ---
    // Back (36076): everything deselected, the holder dropped.
    void OnBack();
    // The whole design, deselected, goes to the clipboard; the run stops
    // meanwhile and the selection comes back. False (message 35027) when
    // the clipboard did not take it.
    bool CopySimulation();
    // The root view's holder goes to the clipboard as the document's
    // design.
    bool CopyHolderToClipboard();
    // Moves every selected movable foreground part once within its group:
    // to the end (16, drawn on top) or to the start (2).
    void Reorder(int mode);
    // Whether the order and align commands apply to the selection.
    bool CanArrange();
    // Aligns the selected parts with the holder's first part (kinds in
    // view_commands.h); nothing unless several are selected.
    void AlignSelection(int kind) override;
    // The file lock: the design locked, saved and its file made read-only;
    // a design that could not be saved stays unlocked, its file as it was.
    bool LockFile();
    // Unlocks, clears the file's read-only bit and saves through Save As.
    bool UnlockFile();
    void ToggleFileLock();
    // The design's value lock (flag 0x4000000).
    void ToggleValueLock();
    // The in-place editor changed: the part under edit is asked whether it
    // accepts the text (1 yes, 0 no, -1 not asked); a value label's editor
    // shows its text black when accepted, red when not.
    int AnswerEdited();

    // --- What parts ask of the view. ---
    void RepaintBackground() override { Redraw(true); }
    CPoint GetLogicalOrigin() const override { return GetScrollPosition(); }
    // Part creation through the view (view_factories.cpp): probes,
    // loudspeakers and Flash viewers answer null until their classes
    // exist.
    CPart* CreateFlashViewer() override;
    CPart* CreateLoudSpeaker() override;
    CPart* CreatePicture() override;
    CPart* CreateStandardPicture() override;
    CPart* CreateProbe() override;
    CPart* CreateTextLabel() override;

    // --- Printing and print preview (view_print.cpp). ---
    // One preview page; then the page range is put right (the last page
    // not before the first). False cancels the job.
    bool OnPreparePrinting(CPrintInfo* info);
    // The print font is made on the printer's context.
    void OnBeginPrinting(CDC* dc, CPrintInfo* info);
    // Per page: the mapping that puts the design on the paper, the print
    // rectangle and scale, the page's vertical offset, and whether this
    // page is printed at all.
    void OnPrepareDC(CDC* dc, CPrintInfo* info);
    // The design view's page, then the block view's below it when the
    // block pane shows a block; the design pauses meanwhile unless this is
    // the preview.
    void OnPrint(CDC* dc, CPrintInfo* info);
    void PrintViewPage(CDC* dc, CPrintInfo* info);
    // The caption above the view's picture on page `page`: the block's
    // title, or the design's title in quotes and the document's; designs at
    // most 640 wide add the page number.
    std::string GetPrintCaption(int page) const;
    void OnEndPrinting(CDC* dc, CPrintInfo* info);
    // Leaving the preview: the design runs again, the side pane comes back.
    void OnEndPrintPreview();
    // Commands 57607 and 57609 before their loops: the run stops and the
    // selection is dropped (57609 first hides the side pane).
    void BeforePrint(bool preview);

    // --- Imports (view_imports.cpp). ---
    // Reads a design file into the root view's holder and places it as a
    // module at the pointer. Nothing on a locked design.
    void AddModuleFromFile(const std::string& path);
    // Command 37004: every picture of the design takes the folder asked for.
    void OnPictureFolder();

    // --- The document's requests. ---
    void UpdateFrameTitle() override;
    // Through the view's own frame link (none: nothing is posted).
    bool PostCloseFrame() override { return frameLink_ && frameLink_->PostClose(); }
    // The frame that holds this view, or null.
    void SetFrameLink(ViewFrameLink* link) { frameLink_ = link; }
    ViewFrameLink* GetFrameLink() const { return frameLink_; }
    void StopScopeTimers() override {
        if (scope_) scope_->KillTimers();
    }
    // A line being drawn in this view's design ends as Escape ends it.
    void EndLineDrawnHere();

private:
    CSize ClientSize() const { return window_->GetClientSize(); }
    // Draws the rectangle (null: the client) into the backing image and
    // answers it (empty without an image).
    CRect Render(const CRect* rect);
    // The window shows that rectangle of the backing image now.
    void NoteShown(const CRect& area);
    void PresentChanges();
    // Draws the held parts that are out of the design (a new part that
    // follows the pointer, a lifted one).
    void DrawCarriedParts(uint32_t flags);
    // The point a drag moved to, moved onto a free shaft end that what is
    // dragged comes within a few units of (a link's end, or a carried
    // part's shaft end, then meets it exactly).
    CPoint CatchShaftEnd(CPoint at);
    // The carried part with shafts (new or lifted), or null.
    CComponent* CarriedShaftPart();
    CSize ScrollLimit() const;
    CSize ScrollMinimum() const;
    void ResizeImage();
    void ReplayButtonUp();
    CCircuit* PlacedHolder();
    // Mouse editing helpers (vexo_view_edit.cpp).
    bool HolderOwnsParts() const;
    void MoveOwnedHolder(CPoint logical);
    int DropOwnedHolder(CPoint logical);
    // Answers whether the design is not as it was before the lift (an owned
    // lift's wires to parts left standing went with it).
    bool PutBackLifted();
    // The owned lift is over (landed or put back): nothing of it is kept.
    void ForgetOwnedLift();
    // The held new part is given up: deleted, the editing restarted
    // without an undo step, the view repainted.
    void DiscardNewPart();
    // The pasted (or inserted) parts being placed are given up in the same
    // way: dropped, the design as it was, nothing recorded.
    void DiscardPlacedHolder();
    // What the pointer holds is given up before something else takes its
    // place: a new part goes, a lifted part goes back where it was, a line
    // being drawn here ends as Escape ends it.
    void GiveUpHeld();
    // The drag or the line being drawn ends as Escape ends it, as if the
    // button came up at `point` (client pixels).
    void EndDragByCommand(CPoint point);
    // A part lifted out of the design (a drag, a setting that did not fit
    // where it stands) goes back where it came from; a line being drawn in
    // the design ends.
    void PutBackLiftedPart() override;
    // The held part may not land where it is: the status bar says why and
    // the pointer shows the refusal; it goes on following the pointer.
    void ShowDropRefusal();
    // The status bar's reason goes when the held part lands or goes.
    void ClearDropRefusal();
    void SetRefusalText(int id);
    void ForgetUnplacedPart(CPart* part);
    // Lets go of the new part that followed the pointer: the part when it
    // is in no design (its taker deletes it), else null.
    CPart* TakeUnplacedPart();
    // Ends the drag image when it carries a part of this view's.
    void EndOwnDragImage();
    // Ends the drag image when it carries the part (a holder that goes).
    static void EndDragImageOf(const CPart* part);
    void SettleAfterDrop(int code, CPart* target);
    void RestoreLiftedPlace(CPart* part);
    void LeadLiftedWires(CPart* part);
    // Where each lifted lead's terminal stands in the part's terminal
    // array (-1 for none), and, after a setting that may have built the
    // terminals anew, the leads given to the terminals standing there now;
    // a stub left without a terminal leaves its net.
    std::vector<int> LeadTerminalPlaces(CPart* part) const;
    void RefindLeadTerminals(CPart* part, const std::vector<int>& places);
    // Takes back the wires that the part's last turn led out to its
    // terminals, each down to a stub where its lead started; answers the
    // terminals with their stubs.
    std::vector<std::pair<CTerminal*, CWire*>> TakeBackTurnLeads(CPart* part);
    // A drag or the delete tool leaves this block view for its owner.
    void HandOverToOwner();

    ViewWindow* window_;
    ViewFrameLink* frameLink_ = nullptr;
    CVexoDoc* document_ = nullptr;
    CCircuit* design_ = nullptr;
    ScopeLink* scope_ = nullptr;
    CVexoView* owner_ = nullptr;
    CPoint bandAnchor_;
    CPoint bandCorner_;
    bool bandActive_ = false;
    bool pendingButtonUp_ = false;
    int toolMode_ = 0;
    std::unique_ptr<CCircuit> holder_;
    CSize autoScrollStep_;
    CSize dragOffset_;
    uint32_t autoScrollStart_ = 0;
    bool dragImageDirty_ = false;
    int selectWhenAdding_ = 0;
    bool placingNewPart_ = false;
    int placedFromNode_ = 1;  // the design's next free node before a placing
    int dropSelectionMode_ = 0;
    int undoStep_ = 0;
    CPart* shownBlock_ = nullptr;
    bool ignoreNextButtonUp_ = false;
    CPoint pressPoint_;
    // The wire the last press was on (not a terminal, no Shift); a click
    // that draws nothing leaves it selected.
    CPart* clickedWire_ = nullptr;
    CPoint releasePoint_;
    ViewScrollState scroll_;
    bool blockFlag_ = false;
    int cursorCode_ = 0;
    uint16_t cursorPriority_ = 0;
    bool bubblePending_ = false;

    ScrollBarState bars_[2];
    CPoint scrollPos_;  // device scroll position (the bars' positions)
    CBitmap image_;
    CBitmap shown_;  // what the window shows of the image
    bool stepRefreshed_ = false;
    bool stepRefreshPending_ = false;
    uint64_t lastStepRefresh_ = 0;
    int stepRefreshes_ = 0;
    int stepsDone_ = 0;
    std::vector<std::unique_ptr<CDC>> dcs_;
    ViewStepHost stepHost_;
    int buttonUpsReplayed_ = 0;
    // The single part lifted out of the design for a drag, and where its
    // top-left was; the pointer's offset from an owned holder's top-left.
    CPart* lifted_ = nullptr;
    CPart* liftedAfter_ = nullptr;  // the part before it in its group
    int liftedGroup_ = 0;
    CPoint liftedFrom_;
    // The lifted part's terminals and the stubs that keep their places in
    // the nets until the part lands (its wires follow it).
    std::vector<std::pair<CTerminal*, CWire*>> liftedLeads_;
    // The part last turned where it stands (ApplyPartSetting) and, for each
    // of its terminals that was led, where its lead started; a turn of the
    // same part leads its wires again from those points. Kept as plain
    // values: a turn takes them only after checking them against the part
    // and its wires as they are.
    CPart* turnedPart_ = nullptr;
    std::vector<std::pair<CTerminal*, CPoint>> turnLeads_;
    bool turning_ = false;
    CSize grab_;
    CPoint ownedFrom_;
    bool ownedLift_ = false;
    // Where each part of an owned lift stood: for each of the holder's
    // groups in turn, the places of the lifted parts among its parts.
    std::vector<std::vector<int>> ownedPlaces_;
    // The net numbers the lifted parts had in the design (the holder gives
    // them numbers of their own), and the design's next free number then.
    std::vector<uint16_t> ownedNodes_;
    int ownedNextNode_ = 0;
    uint64_t ownedBefore_ = 0;  // the design's fingerprint before the lift
    // Whether this view holds parts lifted out of its design (one part, or
    // several in an owned holder) that have not landed.
    bool HoldsLift() const { return design_ && (lifted_ || ownedLift_); }
    // (Root view.) The part made by a part-adding command while it follows
    // the pointer, before it lands; and whether the status bar shows why
    // the held part may not land.
    CPart* newPart_ = nullptr;
    int refusalShown_ = 0;  // the text's id, 0 none
};

// The scope link of the active view, or null.
ScopeLink* GetActiveScope();

// The view that shows a component: its document's main view when the part
// lies within the sheet limits, else the document's block view (a part on
// a control block's page); null without either.
class CComponent;
CVexoView* GetComponentView(const CComponent* part);

// A part is being destroyed (by its owner or with its design): every view
// lets go of it (its selection, the clicked wire, the hovered part).
void ForgetPartInViews(const void* part);
