// The document of one design file and its item, which owns the design.
//
// Reading and writing go document -> item -> one archived design
// (CVexoItem::SerializeCircuit), with the file-version word and the
// whole-design switch set for the transfer. Messages and load warnings go
// through the UI service (standard error on the conversion road). Opening
// a file only reads it: its permissions and contents stay as they were.
// The desktop's frames, views and embedding come with the shell.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class CArchive;
class CCircuit;
class CmdUI;
class CPart;
class CVexoDoc;
class ProgrammerRun;

// What the document asks of a view that shows its design (the design view
// and the block view implement it). The defaults do nothing.
class CDocumentView {
public:
    virtual ~CDocumentView() = default;
    // The design changed: hint 0 a redraw, hint 1 a new design object.
    virtual void OnUpdate(int hint) { (void)hint; }
    // The view that shows one control block's contents.
    virtual bool IsBlockView() const { return false; }
    // The frame's caption follows the document's name and modified state.
    virtual void UpdateFrameTitle() {}
    // Posts a close request to the view's frame; answers the posting's
    // result.
    virtual bool PostCloseFrame() { return false; }
    // Stops the timers of the view's scope pane, when it has one.
    virtual void StopScopeTimers() {}
    // Aligns the selected parts (mode 3 left, 0 top, 1 right, 2 bottom,
    // 9 same size).
    virtual void AlignSelection(int mode) { (void)mode; }
    // A part the view lifted out of the design and still holds goes back
    // into it: what is saved or recorded next holds it.
    virtual void PutBackLiftedPart() {}
};

// What the document asks of the main frame and its side pane. The desktop
// installs the real one; the default does nothing and has no active view.
class MainFrameLink {
public:
    virtual ~MainFrameLink() = default;
    // The property bar leaves any part and remembers the view (or none).
    virtual void ShowPartProperties(CPart* part, CDocumentView* view) {
        (void)part;
        (void)view;
    }
    virtual void ShowToolbar(bool show) { (void)show; }
    // Binds the Space page to a design, or to none.
    virtual void SetSpaceCircuit(CCircuit* design) { (void)design; }
    // The design the Space page is bound to, or null.
    virtual CCircuit* GetSpaceCircuit() const { return nullptr; }
    // Refreshes the parts library for a view, or for none.
    virtual void UpdateSideBar(CDocumentView* view) { (void)view; }
    // The view's child frame gives back the panes it borrowed.
    virtual void ReleasePanes(CDocumentView* view) { (void)view; }
    // The Models pane selects the file's item.
    virtual void SelectModelsFile(const std::string& path) { (void)path; }
    // The active design view and its document, or null.
    virtual CDocumentView* GetActiveView() { return nullptr; }
    virtual CVexoDoc* GetActiveDocument() { return nullptr; }
    // Whether the main toolbar is shown.
    virtual bool IsToolbarShown() const { return true; }
    // The part the property bar shows, or null.
    virtual CPart* GetShownPart() { return nullptr; }
    // The design that part belongs to, or null.
    virtual CCircuit* GetShownDesign() { return nullptr; }
    // The property pane reads its part again (0: without rebuilding).
    virtual void RefreshPartPane(int mode) { (void)mode; }
    // A value typed into the property bar or the Space page and not taken
    // yet is taken now, as when the focus leaves its box (the bar or the
    // page is about to show something else).
    virtual void TakeTypedEntries() {}
    // The side pane goes (1) for the print preview and comes back (0).
    virtual void HideSidePaneForPreview(int hide) { (void)hide; }
};
MainFrameLink& TheMainFrame();
// Installs a main frame (null: the default again); answers the previous.
MainFrameLink* SetMainFrameLink(MainFrameLink* link);

class CVexoItem {
public:
    // With a new, empty design that belongs to the document.
    explicit CVexoItem(CVexoDoc* document);
    ~CVexoItem();
    CVexoItem(const CVexoItem&) = delete;
    CVexoItem& operator=(const CVexoItem&) = delete;

    CCircuit* GetDesign() const { return design_.get(); }
    CVexoDoc* GetDocument() const { return document_; }

    // The whole design in either direction; storing writes the design's
    // copy source instead while the copy mode is on.
    void Serialize(CArchive& ar);
    // Loading reads one design object into `design` (replacing what it
    // held) and, with `full`, redraws the views, runs its after-load,
    // clears the document's modified flag and takes an undo snapshot;
    // storing writes it. The whole-design switch is on for the transfer,
    // and the file-version word is this build's again afterwards, also
    // when the transfer fails (the exception goes on to the caller).
    // Answers 1.
    int SerializeCircuit(std::unique_ptr<CCircuit>& design, CArchive& ar, bool full);

    // --- Undo and redo: two snapshots of the whole design. ---
    // Writes the design into the buffer that does not hold the previous
    // state; 1 stored, 0 not (undo switched off, or the write failed: then
    // message 36519, undo is off for good and both buffers are emptied).
    int SaveUndoSnapshot();
    // The latest step takes in the design as it is now: what one edit
    // changed after the step it committed part way belongs to that step.
    // 1 stored, 0 not (nothing recorded since the last undo, undo off, or
    // the write failed as in SaveUndoSnapshot).
    int AmendUndoSnapshot();
    // Undo (true) reads the previous snapshot back, redo (false) the
    // current one; the design read replaces the item's and the views update
    // with hint 1. The document is modified afterwards unless the state
    // read is the one its file holds (MarkSavedState). 1 restored, 0 not
    // (a failure as in SaveUndoSnapshot; the design stays as it was).
    int RestoreSnapshot(bool undo);
    // The design as it is now is the one the document's file holds (after
    // a save, or a new design's defaults); undo and redo compare the step
    // they restore with the step that holds it.
    void MarkSavedState();
    // The latest snapshot is what the file holds (just after a load).
    void MarkSnapshotSaved();
    // Whether the design is as the step Undo or Redo last reached holds it
    // (an edit that ended where it began changed nothing); false when that
    // is not known (no step kept, undo off, the design cannot be written).
    bool IsAsLastStep() const;
    bool CanUndo() const;
    bool CanRedo() const;
    bool IsUndoDisabled() const { return undoDisabled_; }
    bool IsUndone() const { return undone_; }
    // The snapshot bytes (tests and measurements).
    const std::vector<uint8_t>& PreviousSnapshot() const { return *previous_; }
    const std::vector<uint8_t>& CurrentSnapshot() const { return *current_; }

    // --- Clipboard. ---
    // Publishes the design (the copy source in copy mode) on the clipboard
    // in the design format, with its picture as PNG; false, with the
    // clipboard left as it was, when nothing could be published.
    bool CopyToClipboard();
    // The design (the copy source in copy mode) drawn for a clipboard
    // format: the bitmap (2) as PNG bytes, true when drawn. The
    // device-independent bitmap (8) is drawn and dropped, the palette (9)
    // is never made (no display of this platform uses one): false.
    bool RenderFormat(int format, std::vector<uint8_t>& out);
    // The probe-data table as plain text on the clipboard; false when the
    // table cannot be made (cancelled).
    bool CopyProbeData();

private:
    // The snapshot buffers are reused: truncated, never freed, so that
    // steady editing does not allocate once they have grown.
    void DisableUndo();
    // The design's bytes into `out`; a write that fails switches undo off
    // (as DisableUndo) and answers false.
    bool WriteSnapshot(std::vector<uint8_t>& out);

    CVexoDoc* document_;
    std::unique_ptr<CCircuit> design_;
    std::vector<uint8_t> bufferA_;
    std::vector<uint8_t> bufferB_;
    std::vector<uint8_t>* previous_ = &bufferA_;
    std::vector<uint8_t>* current_ = &bufferA_;
    bool undone_ = false;
    bool undoDisabled_ = false;
    uint64_t savedState_ = 0;  // fingerprint of the file's snapshot bytes, 0 unknown
};

// A fingerprint of the design as an undo snapshot writes it: equal designs
// give equal fingerprints; 0 when it cannot be written.
uint64_t DesignFingerprint(CCircuit* design);

// Standard clipboard formats the item draws.
constexpr int kClipboardBitmap = 2;
constexpr int kClipboardDib = 8;
constexpr int kClipboardPalette = 9;

// The clipboard format of designs: one archived CCircuit.
constexpr const char* kDesignClipboardFormat = "Quenthrix Tamby Circuit";

// While on, whatever writes an item's design writes the design's copy
// source (the selection copy being published) instead.
bool IsCopyMode();
void SetCopyMode(bool on);

// Whether the clipboard offers a design.
bool IsDesignOnClipboard();
// Reads the design the clipboard offers, with every check of a design
// file (the bytes come from another program); null when none is offered
// or the data is damaged. The whole-design switch is off while it reads.
std::unique_ptr<CCircuit> PasteDesignFromClipboard();
// The design written to a memory archive and read back: a copy with its
// own parts; null when it cannot be made.
std::unique_ptr<CCircuit> CopyDesignThroughArchive(CCircuit* design);
// The data steps of Copy and Cut: the selected parts prepare for removal
// (for a copy they only widen the selection and change nothing), then the
// design is cloned, the clone keeps only the selected parts, its probes
// find their targets, its components are numbered from 1, and it is
// deselected. Null when nothing is selected, the design is held or the
// clone cannot be made.
std::unique_ptr<CCircuit> PrepareSelectionCopy(CCircuit* design, bool cut);
// Publishes the clone through the item (the design's copy source for the
// time): the clone runs its after-load as a copy, the item puts it on the
// clipboard; false (message 35027, clipboard unchanged) on failure.
bool PublishSelectionCopy(CVexoItem* item, CCircuit* clone);

class CVexoDoc {
public:
    CVexoDoc();
    virtual ~CVexoDoc();
    CVexoDoc(const CVexoDoc&) = delete;
    CVexoDoc& operator=(const CVexoDoc&) = delete;

    // A new design with its default state.
    bool OnNewDocument();
    // Reads the file (a symbolic link or a "file:" name through its target).
    // False, with the reason shown, when the file cannot be read or holds no
    // design this program can load; the document is then empty.
    bool OnOpenDocument(const std::string& path);
    // The same for the bytes of the file at `path` read already
    // (`requested` is the name the user gave, shown in messages).
    bool OpenDocumentBytes(const std::string& path, const std::string& requested, const std::vector<uint8_t>& bytes);
    // Writes the design to the file through a temporary file in its folder;
    // a read-only file is refused with its message and left alone.
    bool OnSaveDocument(const std::string& path);
    // Saves to the document's path (an untitled document asks for one)
    // unless the design is locked (message 36620); the design is paused
    // meanwhile.
    bool DoFileSave();
    // Save As: the save dialog, then the save, the design paused meanwhile.
    bool DoFileSaveAs();
    // Saves without the lock check (after the lock command changed it).
    bool SaveWithoutLockCheck();
    // A pending change is committed first; then, when modified, asks
    // "Save changes to ...?": Yes saves (a failed save answers false), No
    // answers true, Cancel false.
    bool SaveModified();
    // The same (a pending change is committed first; then SaveModified).
    bool CanCloseFrame();
    void OnCloseDocument();
    // Deletes the item and with it the design.
    void DeleteContents();
    // Reads the document's file again (losing changes); false, and nothing
    // changed, when the file cannot be read.
    bool Reload();
    // The document's path names a file that can be read.
    bool FileExists() const;
    void Serialize(CArchive& ar);

    // --- Views. ---
    void AddView(CDocumentView* view);
    void RemoveView(CDocumentView* view);
    const std::vector<CDocumentView*>& GetViews() const { return views_; }
    void UpdateAllViews(int hint);
    // The first view (design or block view), or null.
    CDocumentView* GetMainView() const;
    // Every view puts back the part it holds lifted out of the design.
    void PutBackLiftedParts();
    // The first block view, or null.
    CDocumentView* GetBlockView() const;
    // Posts a close request to the main view's frame; false without one.
    bool CloseMainFrame();
    void StopScopeTimer();

    // --- Document commands: 38000 (symbol fonts of the labels repaired),
    // 38001 (label font sizes scaled), 38002 (the factor they are scaled
    // by), 57604 (Save As). Answers whether
    // the command was handled. ---
    bool OnCommand(int id);
    // 34219 (Save as Spice Netlist): enabled unless the design is locked.
    bool OnUpdateCommand(CmdUI& ui);
    // The name the document shows: the file's name, or "Untitled".
    std::string GetTitle() const;

    // A locked design only takes a clear of the modified flag.
    void SetModifiedFlag(bool modified);
    bool IsModified() const { return modified_; }
    // Every window of the document shows its name and modified state.
    void UpdateFrameTitles();
    // Modified, or holding a pending change of its design: what the window
    // marks as unsaved and what saving or closing must not lose.
    bool HasUnsavedChange() const;
    const std::string& GetPathName() const { return pathName_; }
    void SetPathName(std::string path) { pathName_ = std::move(path); }

    CVexoItem* GetItem() const { return item_.get(); }
    // The design through the item; null when there is none.
    CCircuit* GetDesign() const;

    // --- SPICE netlist (command 34219). ---
    // The name the save dialog proposes: the document's path without its
    // last four characters, then ".cir".
    std::string GetSpiceNetlistName() const;
    // Writes the design's netlist, its header naming `fileName`.
    void WriteSpiceNetlist(std::ostream& out, const std::string& fileName);
    // Writes the netlist to `path` and the model library beside it unless a
    // file of that name is there (or the netlist goes to a device or a pipe,
    // with no folder beside it). When either cannot be written, false:
    // the reason (the system's error text) goes to `reason` when given,
    // else message 14003 is shown with it.
    bool SaveSpiceNetlist(const std::string& path, std::string* reason = nullptr);
    // The command: the save dialog (title 14000, filter 14001, extension
    // "cir", proposing GetSpiceNetlistName), then SaveSpiceNetlist.
    bool OnFileSaveSpiceNetlist();

    // Copies the part-definition file FOLDERNAME.xml (folder and name
    // joined as they are) into FOLDERNAME_termdefs.txt, with the definition
    // pads of this design's component of each part class put where the
    // file marks them. Each file that cannot be opened is reported and the
    // copy goes on without it. No command of the program calls this.
    void ExportTerminalDefinitions(const std::string& folder, const std::string& name);

    // --- Programmer hand-over (programming/flowchart/flow_transfer.h). ---
    static bool WriteProgrammerSource(ProgrammerRun& run, const std::string& text, int* error);
    static void DeleteProgrammerFiles(ProgrammerRun& run);
    static int RunProgrammerTool(CCircuit* design, const std::string& target, ProgrammerRun& run);
    int WriteFlowchartExport(std::ostream& out, const std::string& flowchartName);
    static bool WaitForExportResult(ProgrammerRun& run, long process, std::ostream& out);
    // The name the export's save dialog proposes: the document's path
    // without its last four characters, then ".asm" or ".bas".
    std::string GetFlowchartExportName(bool assembly) const;
    // Command 34260 (Export Flowchart): the named flowchart's program saved
    // as BASIC (no tool is started), or through the export tool as an
    // assembly listing (only for a flowchart of an on-screen 18 or 28 pin
    // PIC; message 986 otherwise). False when nothing was saved.
    bool ExportFlowchartProgram(const std::string& flowchartName, bool assembly);

private:
    void ShowLoadWarnings(const std::string& path);
    // The framework's save: to `path`, or to a name chosen in the save
    // dialog when it is empty.
    bool DoSave(const std::string& path);

    std::vector<CDocumentView*> views_;
    std::unique_ptr<CVexoItem> item_;
    std::string pathName_;
    bool modified_ = false;
};

// The number of documents that exist in the process.
int GetOpenDocumentCount();
// With more than 11 documents open, warns that they use up the computer's
// resources; the document that is opening opens all the same.
void CheckOpenDocumentCount();
constexpr int kMaxQuietDocumentCount = 11;

// String ids of the document's messages.
constexpr int kIdsFailedToOpenFile = 14003;   // "Failed to open file."
constexpr int kIdsNoEmbeddedData = 35028;     // "Error - were you using OLE to open ..."
constexpr int kIdsManyDocumentsOpen = 35101;  // "When you open a lot of simulations ..."
constexpr int kIdsFileLocked = 36620;    // "This file is locked, and cannot be saved."
constexpr int kIdsFileReadOnly = 61732;  // "Unable to write to %1, it is read-only or opened by someone else."
constexpr int kIdsUndoSwitchedOff = 36519;
constexpr int kIdsCopyFailed = 35027;
constexpr int kIdsPasteFailed = 36529;
constexpr int kIdsAskToSave = 63060;  // "Save changes to %1?"
constexpr int kIdsUntitled = 63061;

// Document command ids.
constexpr int kCmdFixSymbolFonts = 38000;
constexpr int kCmdScaleLabelFonts = 38001;
constexpr int kCmdFontRescaleFactor = 38002;
constexpr int kCmdFileSaveAs = 57604;
constexpr int kCmdSaveSpiceNetlist = 34219;
constexpr int kCmdExportFlowchart = 34260;
