// The design root. Everything on a design sheet belongs to a CCircuit
// through its five part groups; it holds the design's option flags, the
// logic family and its levels, the sample rate and simulated time, the
// probe colour slots, the sound, scope and chip-programming settings, the
// default text font and the question set. It is itself a part, so that
// the part machinery (stored base and links, broadcasts) applies to it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/circuit_size_manager.h"
#include "core/logic_levels.h"
#include "core/part.h"
#include "core/question_set.h"
#include "core/scope_settings.h"
#include "platform/char_format.h"

class CComponent;
class CState;
class CMatrix;
class CQuestionRange;
class CScopeToolbar;
struct NodeSolution;

// Group codes of the part iterator and the list primitives.
enum CircuitGroup : int {
    kGroupComponents = 0,
    kGroupOthers = 1,
    kGroupProbes = 2,
    kGroupWires = 3,
    kGroupEnd = 4,
    kGroupSubList = 6,  // the children of one given part
    kGroupFlowObjects = 9,
};

inline constexpr const char* kGroupNameComponents = "COMPONENTS";
inline constexpr const char* kGroupNameWires = "WIRES";
inline constexpr const char* kGroupNameProbes = "PROBES";
inline constexpr const char* kGroupNameOthers = "OTHERS";
inline constexpr const char* kGroupNameFlowObjects = "FLOWOBJECTS";

// The design's option flags (CCircuit::GetFlags).
enum CircuitFlag : uint32_t {
    kShowValues = 0x1,
    kShowProbes = 0x2,
    kAnimation = 0x4,
    kMuteSound = 0x8,
    kCurrentArrows = 0x10,
    kLogicSignals = 0x20,
    kBarVoltmeters = 0x40,
    kHandlesOperable = 0x80,
    kZoomTwice = 0x100,
    kEditSuspends = 0x200,
    kMeterAutorange = 0x400,
    kOldestLayout = 0x800,
    kIndestructible = 0x1000,
    kCopyGreenFill = 0x2000,
    kFileLocked = 0x4000,
    kInformationBubbles = 0x10000,
    kForceArrows = 0x20000,
    kTorqueArrows = 0x40000,
    kClipboardDrawing = 0x80000,
    kHandlesShown = 0x100000,
    kAnalogNonIec = 0x200000,
    kLogicNonIec = 0x400000,
    kBatteryResistance = 0x800000,
    kMetersDc = 0x1000000,
    kValuesLocked = 0x4000000,
};
constexpr uint32_t kDefaultCircuitFlags = 0x697324D7;
// The display bits that read as clear while animation is off.
constexpr uint32_t kAnimationOnlyFlags = 0x001600F0;

// Second option flags: bit 0x1 clear = publishing mode, 0x4 snap to grid.
constexpr uint32_t kDefaultCircuitFlags2 = 0xFFFFFFFF;

// The design page's controls and its tool buttons.
enum CircuitPageControl : int {
    kIdAlignLeft = 45137,
    kIdAlignTop = 45138,
    kIdAlignRight = 45139,
    kIdSameSize = 45140,
    kIdAlignBottom = 45141,
};
constexpr int kDesignPropertyPage = 542;
constexpr int kDesignToolBitmap = 350;
constexpr int kDesignToolButtons[3] = {36005, 36007, 36006};  // cut, copy, paste
constexpr int kIdsMultipleSelect = 38012;

// Product families in the file-version word and the product table.
constexpr int kProductTableSize = 16;

class CCircuit : public CPart {
public:
    DECLARE_SERIAL(CCircuit)

    CCircuit();
    ~CCircuit() override;

    // --- Part operations of the design. ---
    // The whole design in both directions (the design file form).
    void Serialize(CArchive& ar) override;
    // What follows a load: old wires lose their children, the component
    // counts are redone, then every part's after-load.
    void AfterLoad(CCircuit* circuit, int pass) override;
    // A design saved while it was being edited keeps every terminal's
    // indicator off; opened for showing, each terminal that shows its net's
    // indicator gets it back, as when an edit ends. The stored form is left
    // alone until then, so that a design read and written unchanged stays
    // the same file.
    void ShowIndicatorsAfterOpen();
    // Puts a part into its group (components by their element kind) and
    // makes the part belong to this design.
    CPart* AddChild(CPart* part) override;
    // Puts a dropped part into its group unless the design holds it
    // already: one in a group keeps its place there, and one that is a
    // child of another part (a destroyed part's marker, a terminal) stays
    // with its owner, whose list of children it is linked into.
    void AddDroppedPart(CPart* part);
    // Takes a part out of its group; answers whether it was there.
    bool RemoveChild(CPart* part) override;
    void OffsetExceptBlocks(CSize delta, CPart* const* blocks, int count) override;
    void UnionBoundsExceptBlocks(CRect& rect, bool includeSelf, CPart* const* blocks, int count) override;
    // --- The design and the selection holder as the view edits them
    // (circuit_edit.cpp). ---
    // The bounds become the image of every part; when that fails the
    // edit suspension is toggled back on and the failure goes on.
    CRect BeginDragImage(CRect& out, CCircuit* circuit) override;
    // Moves the dragged selection over the target design.
    void OnMouseDrag(CCircuit* target, int x, int y) override;
    // Drops the dragged selection; answers the drop code for the view.
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    // Refused when the selection holds more control blocks than the target
    // has free block pages, or a part refuses the target.
    bool CanDropHere(CCircuit* target) override;
    void RenumberNode(int from, int to) override;
    bool IsEditablePart() override;
    bool IntersectsRect(int left, int top, int right, int bottom) override;
    // Every group, then a second pass when a part asked for one, then the
    // components' last pass (mode 16).
    void Redraw(uint32_t drawFlags) override;
    void RedrawInRect(uint32_t drawFlags, int mode, const CRect* rect, CPart* excluded) override;
    void Refresh(uint32_t drawFlags) override;
    void Draw(uint32_t drawFlags) override;
    void Select(uint32_t drawFlags) override;
    void Deselect(uint32_t drawFlags) override;
    void SelectIfInRect(const CRect& rect, uint32_t drawFlags, int wholly) override;
    // The selection's page: the three "Enable ..." boxes as the AND over
    // the parts, set or cleared on every part when saved.
    void DoPropertyExchange(PropertyExchange& dx) override;
    // The align buttons ask the document's main view to align.
    void OnPropertyCommand(PropertyPageHost* page, int controlId) override;
    int OnUpdatePropertyControl(CmdUI& ui) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    std::string& GetDefaultName(std::string& out) override;
    bool HasPropertyPage() override;
    // Cut, copy and paste (kDesignToolButtons on bitmap 350): answers 3.
    int GetToolButtons(int a, int b) override;
    void CopyMapTo(std::map<int, int>& map) override;
    void CopyMapFrom(const std::map<int, int>& map) override;

    // --- Editing support (circuit_edit.cpp). ---
    // Whether the point (snapped to this design's grid when asked)
    // differs from the last drag point.
    bool IsNewDragPoint(CPoint point, bool snap) const;
    // Phase 0: a single selected wire drags its handle; phases 1-3 redraw,
    // move or update the drag image; other phases end it. Without an image
    // the first part's DragHandle takes the phase.
    int TrackDrag(int phase, CPoint point, CCircuit* circuit);
    // End types other than 3 to 5 end the drag and drop its image.
    static void EndDragAnimation(int endType);
    static bool IsNoDragAnimation();
    // At most one part is selected in the main design (this one, or the
    // design a holder belongs to).
    bool HasAtMostOneSelected();
    // The part of hit class 64 at the point.
    CPart* HitTestFlagged(CPoint point);
    CPart* FindPartContaining(CPoint point);
    // The component one of whose children is the part.
    CPart* FindOwnerOfChild(CPart* child);
    // Whether a wire other than the given one lies at the point.
    bool IsOtherWireAt(CPart* wire, CPoint point);
    // The delete tool: a destroyed part is repaired when the user agrees,
    // else a probe on the part goes, else the part (a child stands for its
    // component). Answers whether anything changed.
    bool DeleteOrRepair(CPart* part);
    // The delete command on the selection.
    void ApplySelectionCommand();
    // The align request of the property page: the document's main view
    // aligns (mode 3 left, 0 top, 1 right, 2 bottom, 9 same size).
    static void (*alignSelectionHook)(CCircuit* design, int mode);
    // The design the selection is counted in: this one when it is a main
    // design, else the design it belongs to (null for a lone holder).
    CCircuit* GetMainDesign() { return mainDesign ? this : linkedCircuit; }

    // --- The design's own operations, after the part interface. ---
    // A new design's state: groups, grid, nodes, logic family, default font.
    virtual void InitDefaults();
    // Asks the document for an undo snapshot with editing suspension off.
    virtual int RecordUndoSnapshot();
    // The document's snapshot operation, installed by the document.
    static int (*undoSnapshotHook)(CCircuit* design);
    // Commits a change: the pending change is cleared, the document is
    // marked modified and, unless the design is locked, an undo snapshot
    // is taken. Counted in commitCount (not stored).
    void SetModifiedAndSnapshot();
    int commitCount = 0;
    // Marks the design's document modified; installed by the document.
    static void (*modifiedHook)(CCircuit* design);
    // An edit that is not committed yet (a value typed on a page, a box
    // ticked): the design keeps a pending change, which the next commit
    // point (the bar leaving the part, undo, redo, saving, closing) turns
    // into a modified document and one undo snapshot. A locked design
    // takes none. The document hears of the first one, so that its window
    // shows the change as unsaved at once.
    void MarkPendingChange();
    // Whether the change pending was first made while the edit still open
    // was open (parts following the pointer): the step that edit records
    // as it ends takes it in.
    bool IsPendingChangeInEdit() const { return pendingChange && pendingInEdit_ && (flags_ & kEditSuspends); }
    static void (*pendingHook)(CCircuit* design);
    // Commits a pending change (SetModifiedAndSnapshot); false when there
    // was none.
    bool CommitPendingChange();
    // Runs `write` with the design as an undo snapshot holds it (editing
    // suspension off, and running where it is paused only for a while),
    // and answers what it answered.
    template <class Write>
    auto WriteAsSnapshot(Write&& write) {
        struct Restore {
            uint32_t& flags;
            uint32_t saved;
            int& paused;
            int pausedBefore;
            ~Restore() {
                flags |= saved;
                paused = pausedBefore;
            }
        } restore{flags_, flags_ & kEditSuspends, paused_, paused_};
        flags_ &= ~kEditSuspends;
        if (pauseHeld) paused_ = 0;
        return write();
    }

    // --- Options and levels. ---
    // The option word; while animation is off the animation-only display
    // bits read as clear.
    uint32_t GetFlags() const;
    uint32_t GetStoredFlags() const { return flags_; }
    void SetStoredFlags(uint32_t flags) { flags_ = flags; }
    void ToggleFlags(uint32_t bits) { flags_ ^= bits; }
    uint32_t GetFlags2() const { return flags2_; }
    void SetFlags2(uint32_t flags) { flags2_ = flags; }
    bool IsLocked() const { return (flags_ & kFileLocked) != 0; }
    // Stores the family and supply and derives the logic levels; with
    // resetLogicParts every logic part (element kind 7) resets its state.
    void SetLogicFamily(int family, double supply, bool resetLogicParts);
    int GetLogicFamily() const { return logicFamily_; }
    double GetLogicSupply() const { return logicSupply_; }
    const LogicLevels& GetLogicLevels() const { return logic_; }
    void SetSlowMotion(int on);
    int GetSlowMotion() const { return slowMotion_; }
    // Answers the previous value; a change shows the paused or restarted
    // text in the status bar.
    int SetPaused(int on);
    int IsPaused() const { return paused_; }
    // Pauses the design only for a while (a box of a part's page being
    // typed into, a dialog shown): not an edit of the design, so its
    // snapshots hold it running until a restart.
    void HoldPause() {
        SetPaused(1);
        pauseHeld = 1;
    }
    // Set by HoldPause; any restart clears it.
    int pauseHeld = 0;
    // 1 "BASIC (Revolution)", 2 "Assembly", 0 any other name.
    void SetProgramLanguage(const std::string& name);
    int GetProgramLanguage() const { return programmingLanguage_; }
    // Puts back a language number read before (any stored number).
    void SetProgramLanguageCode(int code) { programmingLanguage_ = code; }
    void SetChipSettingText(const std::string& text) { programmer = text; }
    // Builds the programmer command for `target` (core/chip_programmer.h;
    // an export run when `exportFlag` is not 0) and starts the tool in
    // `workFolder`: 1 with its process in `process`, 0 after a message
    // that says why not.
    int RunChipProgrammer(const std::string& target, long& process, int exportFlag, const std::string& workFolder);

    // --- Nodes and probes. ---
    // The next free node, or -1 when every 16-bit node number is in use.
    int AllocateNode();
    // Releases a node; the node with the highest number takes its number.
    void FreeNode(int node);
    int GetNextFreeNode() const { return nextFreeNode_; }
    void SetNextFreeNode(int node) { nextFreeNode_ = static_cast<uint16_t>(node); }
    // The first free of the four probe colour slots, or -1 when all are used.
    int FindFreeProbeColour() const;
    // Claims the first free slot and counts it; -1 (nothing claimed) when
    // all four are used: a fifth probe is refused.
    int AllocateProbeColour();
    void MarkProbeColourUsed(int colour);
    void FreeProbeColour(int colour);
    bool IsProbeColourUsed(int colour) const;
    int GetProbeCount() const { return probeSlotsUsed_; }
    // The probe of that colour among PROBES, or the sound probe for 4.
    CPart* FindProbeByColour(int colour);
    CPart* GetFirstProbe();
    // Hands every probe to another design, which marks their colours.
    void MoveProbesTo(CCircuit* other);
    void NotifyProbes();
    // CComponent::OnSoundEvent(code) on every component.
    void NotifyComponents(int code);

    // --- Display conversions. ---
    double ConvertQuantityForDisplay(double value, uint32_t quantity) const;
    std::string GetQuantityUnitText(uint32_t quantity) const;
    void ShowStatusMessage(const std::string& text);

    // --- Groups (the group codes above). ---
    CPart* GetGroup(int code) const;
    CPart* GetGroupByName(const std::string& name) const;
    const std::map<std::string, CPart*>& GetGroupNames() const { return groupNames_; }
    // The group a part goes to.
    static int ClassifyPart(const CPart* part);
    CPart* GetFirstPart() const;
    bool IsEmpty() const;
    // The first and last part of a group, and the list primitives.
    CPart* GroupFirst(int code, CPart* subList = nullptr) const;
    CPart* GroupLast(int code, CPart* subList = nullptr) const;
    void GroupPushHead(int code, CPart* part);
    void GroupAppend(int code, CPart* part);
    CPart* GroupRemoveHead(int code);
    CPart* GroupRemoveTail(int code);
    bool GroupRemove(int code, CPart* part, CPart* subList = nullptr);
    bool GroupAdd(int code, CPart* part, CPart* subList = nullptr);
    void AddClassified(CPart* part);
    // Walks the design until the part is met and takes it out of that group.
    bool RemoveBySearch(CPart* part);
    // RemoveChild, then the part lets go of its connections and (in a
    // main design) is erased.
    void DetachPart(CPart* part, int notify);
    // Puts a part back at the head of its group (mode 2) or at its tail.
    void ReorderPart(CPart* part, int mode);
    // The number of selected parts (wires counted apart, then added). With
    // onlyWhenNonZero the answer is 0 when only wires are selected.
    int CountSelected(CPart** lastSelected, bool onlyWhenNonZero);
    CPart* GetSingleSelectedCtrlBlock();
    std::vector<CPart*> CollectCtrlBlocks() const;
    void DeleteOrphanedRails();
    void DeleteUnselected(int notify);
    void DeleteSelection(int notify);
    // Deletes every part (at any depth) whose placeholder bit differs from
    // `keep`: with false, the placeholders left by a load go.
    void DeleteTransientParts(bool keep);
    void ReplaceGroupContents(CPart* chain);
    void ResetGroups(bool forgetOnly);
    void DeleteGroups();
    // Drops the groups without their parts (a selection holder's parts
    // belong to the design).
    void ForgetGroups();
    // Binds the group pointers after a load. Groups that are not the
    // design's are deleted; while an archive is still being read pass it,
    // so that later references into them read as null.
    void BindGroupsByName(CArchive* reading = nullptr);
    void BindGroupsByPosition(CArchive* reading = nullptr);
    void FillGroupNames();
    void CreateMissingGroups();
    // A part is inside this design (in a group, at the top level).
    bool ContainsPart(const CPart* part) const;
    int GetComponentCount() const { return componentCount_; }
    int GetMechanicalCount() const { return mechanicalCount_; }
    void RecountComponents();

    // --- Page extent and component numbers. ---
    CCircuitSizeManager& GetSizeManager() { return *sizeManager_; }
    const CCircuitSizeManager& GetSizeManager() const { return *sizeManager_; }
    void SetExtent(const CRect& rect) { sizeManager_->SetExtent(rect); }
    const CRect& GetExtent() const { return sizeManager_->GetPageExtent(); }
    bool FitsDefaultWidth() const;
    // The control block the view shows (through the core context), and its
    // page; null and the empty rectangle when the view shows the sheet.
    CPart* GetActiveCtrlBlock() const;
    CRect GetActiveBlockRect() const;
    // With activeBlock and a block shown: that block's page; otherwise the
    // union of the bounds of every part except control blocks.
    CRect GetContentRect(bool activeBlock = false);
    // The extent takes the new size, and every part outside it goes (a
    // control block inside keeps its contents).
    void ResizeExtent(CSize size);
    void CropToExtent();
    // The smallest number from 1 up that no other component of the same
    // class on the same page uses.
    uint32_t FindFreeComponentNumber(const CPart* component);
    void SnapToGrid(CPoint& point) const;

    // --- Settings. ---
    const CharFormat& GetDefaultFont() const { return defaultFont_; }
    void SetDefaultFont(const CharFormat& font) { defaultFont_ = font; }
    const std::string& GetTitle() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    // The question set: its stored fields here, the whole set with the
    // question parts (defined in text/question_range.cpp).
    CQuestionSetFields& GetQuestionSet() { return *questionSet_; }
    CQuestionRange& GetQuestionRange();
    // --- Answer files (circuit_questions.cpp). ---
    // The master of the question set renumbers; nothing without a master.
    void UpdateQuestionRange();
    // Links a follower to the question set of the design its answer file
    // names. Without `other` the file is opened as a document (one already
    // open answers as it is); with `other` only that design is considered,
    // and only when its document is the answer file.
    void ResolveQuestionFile(CCircuit* other);
    // Every open design waiting for this design as its answer file links
    // to it.
    void ResolveQuestionFilesOfOpenDocuments();
    uint16_t GetProductTableEntry(int product) const;
    uint16_t GetDesignFormatVersion() const { return designFormatVersion_; }
    // The scope settings the design stores: the open scope's when one is
    // attached, else those the design was loaded with. The settings part
    // (defined in instruments/scope_toolbar.cpp), and its stored fields.
    CScopeToolbar& GetScopeSettings();
    void AttachScopeSettings(CScopeToolbar* open);
    CScopeSettings& GetScopeFields() { return openScope_ ? *openScope_ : *storedScope_; }
    void AttachScopeFields(CScopeSettings* open) { openScope_ = open; }

    // --- Run control and the simulation step (circuit_run.cpp). ---
    // Requests of RunControl.
    enum RunRequest : int {
        kRunStart = 0,
        kRunStop = 1,
        kRunIdle = 2,
        kRunResetTimeBase = 3,
        kRunStopSounds = 4,
        kRunStep = 5,
        kRunChanged = 6,
        kRunTimer = 7,
    };
    // Decides whether to step, arms or kills the step timer and paces the
    // refresh; answers whether idle steps are wanted.
    bool RunControl(int request);
    // One sample step; answers whether it was accepted (false when it was
    // abandoned, or the solver could not be had).
    bool Step();
    void ScheduleSteps(int request, int period);
    void ArmStepTimer(int period);
    void KillStepTimer(bool force);
    bool WantsIdleSteps() const;
    // 200 in slow motion, else 1000 / sample rate truncated, at least 50.
    int GetStepPeriod() const;
    // Answers whether the rate changed; a rate that is not a positive
    // number is refused.
    bool SetSampleRate(double rate);
    // The rate the parts ask for, with the strength of their demand (4:
    // the rate must be used).
    int GetRequiredSampleRate(double& rate);
    void UpdateSampleRate();
    void ResetTimeBase(bool resetScope);
    bool SetSoundSampleLength(int samples);
    void SetSoundRecording(int on);
    void SetAutoPlaySound(int on);
    void SetAutoPlayLength(int samples);
    void StopSoundOutput();
    // The sound-sampling dialog, with the design paused while it shows.
    void ShowSampleSettingsDialog();
    void StopComponentSounds();
    // The user starts editing: the run stops until ToggleEditSuspend.
    void OnCircuitEdited() override;
    void ToggleEditSuspend(bool recordSnapshot);
    // The status bar's explosion texts (the bang and the hint on replacing
    // a destroyed component) give way to the idle text once the active
    // design holds no destroyed component: after an undo brought it back,
    // a repair or a deletion. Another text the bar shows stays.
    void DropRepairHint();
    // The explosion texts give way to the idle text whatever design is
    // shown: for when no design is shown any more.
    static void ClearRepairHint();
    // Gives node 0 to the second terminal of the component that the
    // element kinds choose (a capacitor, source or battery), or to none.
    void ChooseReferenceNode();
    // Numbers the nets again so that the solver's system fills in little
    // (circuit_nodes.cpp); answers whether anything was renumbered.
    bool OrderNodes();
    // Frees the solver and deletes the parts; with reinitialise a new
    // design's state follows, the option flags kept.
    void ResetSimulation(bool reinitialise);
    // Request 3 is adding a probe.
    bool IsEditAllowed(int request, bool flag) const;
    void AnimateExplosions();
    void RecordSamples();
    // The samples the probes recorded as a tab-separated text table, put
    // on the clipboard; nothing when the user cancels (or memory fails).
    std::optional<std::string> CopyProbeDataToClipboard();
    // The table for the ticked quantity bits.
    std::string BuildProbeDataText(uint32_t ticked);
    // The quantity bits any colour probe measures.
    uint32_t MeasuredProbeQuantities();
    // The time of a recorded sample (0 the oldest held): the end of the
    // step that recorded it, so the first sample of a run, taken after one
    // step, stands at 1 / rate and not at 0. The probe-data table and the
    // scope's time axis both label samples by it.
    double SampleTime(int index) const;
    // The time at the end of step number `step` (1 the first) at the rate.
    static double StepTime(int step, double rate) { return step / (rate > 0.0 ? rate : 1.0); }
    // The ticks of the "Copy Probe Data" dialog, kept while the design is
    // open (all fifteen quantities at first).
    uint32_t copyProbeTicks = 0xFFFF & ~0x800u;
    CMatrix& GetSolver();
    // The node values of the last solve (empty before the first step).
    NodeSolution GetSolution() const;
    // Solve passes of the last step that reached the solve loop.
    int GetLastStepPasses() const { return lastStepPasses_; }
    // How the passes of a step after the first look for the next model
    // switch. By the solver's blocks (the default, core/pass_search.h):
    // a pass asks again only the parts that read a block its solve
    // changed, the part whose model switched, the parts that may read
    // anything and those whose last ask drew a random number, and keeps
    // every other part's offer; the solver solves only the blocks that
    // changed. Whole: every part in every pass, every solve whole. Both
    // switch the same models in the same order and give the same values
    // bit for bit; the whole search stays as the measure of the other.
    enum class PassScope { kChangedBlocks, kWholeDesign };
    void SetPassScope(PassScope scope) { passScope_ = scope; }
    PassScope GetPassScope() const { return passScope_; }
    // The parts asked for their next model switch, over the passes of the
    // last step that reached the solve loop.
    uint64_t GetLastStepAsks() const { return lastStepAsks_; }
    // The capacitors (element kind 1) that take part in the step, in list
    // order, and a number that changes whenever that list does, so that a
    // part that searches them can keep what it found until then.
    const std::vector<CComponent*>& GetStepCapacitors() const;
    uint32_t GetStepCapacitorsVersion() const;
    // The masses (element kind 6) that take part in the step, in list
    // order, and the number that changes whenever that list does.
    const std::vector<CComponent*>& GetStepMasses() const;
    uint32_t GetStepMassesVersion() const;

    // --- Fields the rest of the program reads and writes directly. ---
    uint16_t gridSize = 8;
    CPart* referencePart = nullptr;
    int recording = 0;
    int idleStepRequest = 0;
    int stepTimer = 0;
    int stepTimerPeriod = 0;
    int buzzerOn = 0;
    int explosionHold = 0;
    // Set while lifted parts go back where they stood: a wire joins only
    // what meets its ends, as it did before the lift.
    bool puttingBack = false;
    int samplesRecorded = 0;
    int sampleWraps = 0;
    uint16_t historyIndex = 0;
    CPart* soundProbe = nullptr;
    int soundRecording = 0;
    int soundWritePosition = 0;
    int singleList = 0;
    // The answer of the last mouse-up on the selection; cleared when a
    // mouse-up starts.
    int dragResult = 0;
    int timeCounter = 0;
    uint16_t meterSamples = 20;
    int16_t angleUnit = 0;          // 0 degrees, 1 radians
    int16_t angularSpeedUnit = 0;   // 0 rpm, 1 rad/s
    double minimumSampleRate = 20.0;
    int minimumSampleRateExponent = 0;
    int soundSampleRate = 11025;
    double sampleRate = 5.0;
    int autoPlaySound = 1;
    int soundSampleLength = 9999;
    int autoPlayLength = 552;
    int scopeRedrawRequest = 0;
    int chipSettingFirst = 255;
    double chipSettingDouble = 0.2;
    std::string chipType18;
    std::string chipType28;
    int programmerPort = 1;
    int changeMask = 0;
    int chipSetting = 255;
    std::string flowTexts[2];
    std::string programmer;
    std::string chipPackage;
    // The flowchart the export dialog chose (not stored).
    std::string exportFlowchartName;
    // Set to 1 whenever the design is stored. Only the flag: the file holds
    // no marker between the extension block and the probe slots.
    int storeMarker = 0;
    // Kept for the flowchart programming side, which owns their meaning;
    // nothing reads them yet and none of them is stored.
    void* flowReservedPointer = nullptr;
    int flowReservedInt = 1;
    int flowReservedStoredInt = 0;
    int gridMirror = 1;
    int signedCurrents = 1;
    // A pointer with no use yet, cleared by InitDefaults.
    void* reservedPointer = nullptr;
    std::string answerFileRecord;
    int answerFileFlag = 0;
    std::array<uint8_t, 16> answerFileBytes{};
    int pendingChange = 0;
    int mainDesign = 1;
    // An int with no use yet.
    int spareInt = 0;
    CCircuit* linkedCircuit = nullptr;
    CCircuit* selectionPartner = nullptr;
    double gravity = 10.0;
    int alignEnabled = 0;
    void* document = nullptr;
    // The selection copy being published while a copy is made, or null.
    CCircuit* copySource = nullptr;

    // Told of every model switch of a step, in order, after the switch
    // (comparisons of runs); null when nobody listens.
    void (*modelSwitchObserver)(void* context, const CState* model) = nullptr;
    void* modelSwitchContext = nullptr;
    // Told of every part asked for its next model switch, in the order
    // asked, pass by pass (tests of the search); null when nobody listens.
    void (*eventAskObserver)(void* context, const CComponent* part) = nullptr;
    void* eventAskContext = nullptr;

    bool IsSelectionHolder() const { return singleList && !mainDesign; }

private:
    friend class CPartIterator;

    bool pendingInEdit_ = false;

    CPart** GroupSlot(int code);
    CPart* NewGroup(const char* name);
    void ForgetGroupPointers();
    void SerializeVersionHeaderStore(CArchive& ar);
    bool SerializeVersionHeaderLoad(CArchive& ar);
    void StoreGroups(CArchive& ar);
    void LoadNamedGroups(CArchive& ar);
    void LoadPositionalGroups(CArchive& ar);
    void StoreFields(CArchive& ar);
    void LoadFields(CArchive& ar);
    void LoadScopeAfterExtension(CArchive& ar);
    void PlaceComponent(CPart* part);
    void RemarkProbeColours();
    std::string GroupNameOf(const CPart* group) const;

    std::unique_ptr<CCircuitSizeManager> sizeManager_;
    uint16_t nextFreeNode_ = 1;
    uint16_t probeSlotsUsed_ = 0;
    std::array<int, 4> probeSlots_{};
    uint32_t flags_ = kDefaultCircuitFlags;
    uint32_t flags2_ = kDefaultCircuitFlags2;
    // Version word of the design being loaded; 0 until InitDefaults (3) or
    // a version record sets it, so that a file without one binds its
    // groups in the oldest order.
    uint16_t designFormatVersion_ = 0;
    int16_t logicFamily_ = 0;
    double logicSupply_ = 5.0;
    std::string title_;
    CPart* components_ = nullptr;
    CPart* wires_ = nullptr;
    CPart* probes_ = nullptr;
    CPart* others_ = nullptr;
    CPart* flowObjects_ = nullptr;
    std::map<std::string, CPart*> groupNames_;
    uint16_t componentCount_ = 0;
    uint16_t mechanicalCount_ = 0;
    int slowMotion_ = 0;
    int paused_ = 0;
    int programmingLanguage_ = 99;
    LogicLevels logic_;
    CharFormat defaultFont_;
    std::array<uint16_t, kProductTableSize> productTable_{};
    std::unique_ptr<CQuestionSetFields> questionSet_;
    CScopeSettings* openScope_ = nullptr;
    std::unique_ptr<CScopeSettings> storedScope_;
    // Run control (circuit_run.cpp).
    bool AbortOnPendingInput();
    void DropTimerBacklog();
    void AcceptStep(const std::vector<CComponent*>& all, const std::vector<CComponent*>& active,
                    const std::vector<CComponent*>& flow);
    void AbandonStep();
    std::unique_ptr<CMatrix> solver_;
    // The parts of the last step, kept from step to step.
    struct StepParts;
    struct StepPartsDeleter {
        void operator()(StepParts* p) const;
    };
    std::unique_ptr<StepParts, StepPartsDeleter> stepParts_;
    int lastStepPasses_ = 0;
    uint64_t lastStepAsks_ = 0;
    PassScope passScope_ = PassScope::kChangedBlocks;
    bool solveCapReported_ = false;
};

// Pauses a design for its lifetime (a dialog that must not run beside the
// simulation); the design resumes at its end unless it was paused already
// or the guard was released.
class CPauseGuard {
public:
    explicit CPauseGuard(CCircuit* circuit);
    ~CPauseGuard();
    CPauseGuard(const CPauseGuard&) = delete;
    CPauseGuard& operator=(const CPauseGuard&) = delete;
    void Release() { resume_ = false; }

private:
    CCircuit* circuit_;
    bool resume_ = false;
};

// Walks every part of a design, group by group: COMPONENTS, FLOWOBJECTS,
// PROBES, WIRES, OTHERS (or OTHERS first). A selection holder walks only
// its first group that holds parts.
class CPartIterator {
public:
    explicit CPartIterator(CCircuit* circuit, bool othersFirst = false);
    void Restart();
    // The current part, then the iterator moves on; null at the end. The
    // next part is found before the current one is answered, so the
    // caller may take the answered part out of the design.
    CPart* Next();
    // The group of the part Next answered last.
    int GetGroup() const { return group_; }
    // Goes on from a part of a group, or from the start of the group when
    // no part is given. With kGroupSubList the part's children are walked.
    void SetPosition(int group, CPart* part);

private:
    void EnterGroup(int code, CPart* subListOwner);
    int GroupAfter(int code) const;

    CCircuit* circuit_;
    int group_ = kGroupEnd;
    CPart* groupArg_ = nullptr;
    CPart* current_ = nullptr;
    int currentGroup_ = kGroupEnd;
    bool othersFirst_;
    bool singleList_ = false;
};

// Process-wide pacing of run control: when the view was last refreshed
// (milliseconds of the clock service) and which explosion text the status
// bar shows.
struct RunPacing {
    uint64_t lastRefresh = 0;
    bool bangShown = false;
};
RunPacing& GetRunPacing();
void ResetRunPacing();

// Small shared routines kept with the design.
double ScaleByThousands(double x, int n, bool up);
