#include "app/vexo_doc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/app_services.h"
#include "app/open_file_dialog.h"
#include "core/circuit.h"
#include "core/class_links.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/registry.h"
#include "export/spice_netlist.h"
#include "export/xml_exporter.h"
#include "platform/archive.h"
#include "platform/display_text.h"
#include "platform/file_io.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "platform/tool_output.h"
#include "programming/flowchart/flow_transfer.h"
#include "core/design_services.h"
#include "text/rtf/text_editor_host.h"
#include "text/text_label.h"

namespace {

void ShowMessage(const std::string& text) { Ui().MessageBox(text, MessageStyle::Ok, MessageAnswer::Ok); }

// The save's message: "read-only or opened by someone else" only where the
// system said that the file or its folder may not be written; otherwise
// one line with the system's own reason ("No space left on device").
std::string DescribeSaveFailure(const std::string& path, int error, const std::string& reason) {
    const bool refused = error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY || error == EBUSY;
    if (refused || error == 0) {
        std::string text = LoadStringResource(kIdsFileReadOnly);
        if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, path);
        return reason.empty() ? text : text + "\n" + reason;
    }
    return fmt::format("Unable to write to {}: {}.", path, std::strerror(error));
}

// Every document of the process, counted from construction to destruction.
int g_documentCount = 0;

CVexoDoc* DocumentOf(CCircuit* design) { return design ? static_cast<CVexoDoc*>(design->document) : nullptr; }

// The design reaches its document's snapshot and modified flag through
// these.
int TakeDocumentSnapshot(CCircuit* design) {
    CVexoDoc* doc = DocumentOf(design);
    CVexoItem* item = doc ? doc->GetItem() : nullptr;
    return item && item->GetDesign() == design ? item->SaveUndoSnapshot() : 0;
}

void MarkDocumentModified(CCircuit* design) {
    if (CVexoDoc* doc = DocumentOf(design)) doc->SetModifiedFlag(true);
}

// The first pending change shows in the window's caption at once.
void ShowPendingChange(CCircuit* design) {
    if (CVexoDoc* doc = DocumentOf(design)) doc->UpdateFrameTitles();
}

// The design page's align buttons go to the main view of the document
// (a selection holder's: the document of the design it belongs to).
void AlignInMainView(CCircuit* design, int mode) {
    CCircuit* main = design ? design->GetMainDesign() : nullptr;
    CVexoDoc* doc = DocumentOf(main);
    if (CDocumentView* view = doc ? doc->GetMainView() : nullptr) view->AlignSelection(mode);
}

void InstallDocumentHooks() {
    CCircuit::undoSnapshotHook = &TakeDocumentSnapshot;
    CCircuit::modifiedHook = &MarkDocumentModified;
    CCircuit::pendingHook = &ShowPendingChange;
    CCircuit::alignSelectionHook = &AlignInMainView;
}

MainFrameLink* g_mainFrame = nullptr;

// The design paused for the lifetime of the guard (run-control requests 1
// and 0), whether or not it was running.
class RunPause {
public:
    explicit RunPause(CCircuit* design) : design_(design) {
        if (design_) design_->RunControl(CCircuit::kRunStop);
    }
    ~RunPause() {
        if (design_) design_->RunControl(CCircuit::kRunStart);
    }
    RunPause(const RunPause&) = delete;
    RunPause& operator=(const RunPause&) = delete;

private:
    CCircuit* design_;
};

}  // namespace

MainFrameLink& TheMainFrame() {
    static MainFrameLink headless;
    return g_mainFrame ? *g_mainFrame : headless;
}

MainFrameLink* SetMainFrameLink(MainFrameLink* link) { return std::exchange(g_mainFrame, link); }

// --- Item ---

CVexoItem::CVexoItem(CVexoDoc* document) : document_(document), design_(std::make_unique<CCircuit>()) {
    InstallDocumentHooks();
    design_->document = document_;
}

CVexoItem::~CVexoItem() = default;

void CVexoItem::Serialize(CArchive& ar) {
    if (ar.IsStoring() && IsCopyMode() && design_ && design_->copySource) {
        DesignTransferScope transfer(true);
        ar.WriteObject(design_->copySource);
        return;
    }
    SerializeCircuit(design_, ar, true);
}

int CVexoItem::SerializeCircuit(std::unique_ptr<CCircuit>& design, CArchive& ar, bool full) {
    DesignTransferScope transfer(true);
    if (ar.IsStoring()) {
        Ctx().fileVersion = kThisFileVersion;
        if (design) ar.WriteObject(design.get());
        return 1;
    }
    Ctx().fileVersion = kThisFileVersion;
    // Every class a design file can name, and the retired ones through the
    // registry, must be known before the first object is read.
    GetPartRegistry();
    LinkAllPartClasses();
    std::unique_ptr<CCircuit> loaded;
    try {
        loaded.reset(static_cast<CCircuit*>(ar.ReadOwnedObject(RUNTIME_CLASS(CCircuit))));
    } catch (...) {
        for (const std::string& w : ar.Warnings()) Ui().AddWarning(w);
        throw;
    }
    for (const std::string& w : ar.Warnings()) Ui().AddWarning(w);
    if (!loaded) throw CArchiveException(CArchiveException::badClass, "the file holds no design");
    design = std::move(loaded);
    design->document = document_;
    if (full) {
        if (document_) document_->UpdateAllViews(0);
        design->AfterLoad(design.get(), 0);
    }
    Ctx().fileVersion = kThisFileVersion;
    if (full) {
        if (document_) document_->SetModifiedFlag(false);
        // The first snapshot is the design its file holds: an undo back
        // to it leaves the document unmodified, as after a save.
        if (SaveUndoSnapshot() && design.get() == design_.get()) MarkSnapshotSaved();
    }
    return 1;
}

// --- Document ---

int GetOpenDocumentCount() { return g_documentCount; }

void CheckOpenDocumentCount() {
    if (g_documentCount > kMaxQuietDocumentCount) ShowMessage(LoadStringResource(kIdsManyDocumentsOpen));
}

CVexoDoc::CVexoDoc() { ++g_documentCount; }

CVexoDoc::~CVexoDoc() { --g_documentCount; }

CCircuit* CVexoDoc::GetDesign() const { return item_ ? item_->GetDesign() : nullptr; }

void CVexoDoc::DeleteContents() { item_.reset(); }

bool CVexoDoc::OnNewDocument() {
    DeleteContents();
    pathName_.clear();
    modified_ = false;
    CheckOpenDocumentCount();
    try {
        item_ = std::make_unique<CVexoItem>(this);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The defaults of a new design, and its first undo snapshot.
    item_->GetDesign()->InitDefaults();
    item_->MarkSavedState();
    modified_ = false;
    if (CDocumentView* view = GetMainView()) {
        TheMainFrame().ShowPartProperties(nullptr, view);
        TheMainFrame().ShowToolbar(true);
    }
    return true;
}

void CVexoDoc::Serialize(CArchive& ar) {
    if (ar.IsLoading()) item_ = std::make_unique<CVexoItem>(this);
    if (item_) item_->Serialize(ar);
}

bool CVexoDoc::OnOpenDocument(const std::string& requested) {
    // An open without a file (an embedded object with no data to read)
    // has no design to give.
    if (requested.empty()) {
        DeleteContents();
        ShowMessage(LoadStringResource(kIdsNoEmbeddedData));
        return false;
    }
    std::string path = requested;
    if (std::string resolved = ResolveShellPath(requested); !resolved.empty()) path = resolved;

    std::vector<uint8_t> bytes;
    std::string message;
    if (!ReadDesignFileBytes(path, requested, bytes, message)) {
        ShowMessage(message);
        return false;
    }
    return OpenDocumentBytes(path, requested, bytes);
}

bool CVexoDoc::OpenDocumentBytes(const std::string& path, const std::string& requested,
                                 const std::vector<uint8_t>& bytes) {
    DeleteContents();
    pathName_ = AbsoluteDocumentPath(path);
    modified_ = false;
    Ui().ClearWarnings();
    bool ok = false;
    bool laterVersion = false;
    size_t stoppedAt = 0;
    std::string reason;
    {
        // Pictures are looked for beside the design being read.
        DesignLoadPathScope designPath(path);
        CArchive ar(bytes.data(), bytes.size());
        try {
            Serialize(ar);
            ok = GetDesign() != nullptr;
        } catch (const CLaterVersionException&) {
            laterVersion = true;
        } catch (const CArchiveException& e) {
            reason = e.what();
        } catch (const std::bad_alloc&) {
            reason = "not enough memory to read the design";
        } catch (const std::exception& e) {
            reason = e.what();
        }
        stoppedAt = ar.Position();
    }
    ShowLoadWarnings(path);
    if (!ok) {
        DeleteContents();
        ShowMessage(DescribeLoadFailure(ClassifyLoadFailure(bytes.data(), bytes.size(), laterVersion), requested,
                                        stoppedAt, reason));
        return false;
    }
    // Designs already open that name this file as their answer file link
    // to it.
    GetDesign()->ResolveQuestionFilesOfOpenDocuments();
    GetDesign()->ShowIndicatorsAfterOpen();
    // The file is only read: a read-only design stays read-only.
    TheMainFrame().SelectModelsFile(path);
    CheckOpenDocumentCount();
    if (CDocumentView* view = GetMainView()) TheMainFrame().ShowPartProperties(nullptr, view);
    return true;
}

void CVexoDoc::ExportTerminalDefinitions(const std::string& folder, const std::string& name) {
    const std::string base = folder + name;
    std::ifstream in(base + ".xml");
    if (!in) ShowMessage(LoadStringResource(kIdsFailedToOpenFile));
    std::ostringstream out;
    CXmlExporter exporter(out, base, GetDesign());
    exporter.WriteTerminalDefinitions(in);
    std::string reason;
    if (!WriteFileReplacing(base + "_termdefs.txt", out.str(), reason))
        ShowMessage(LoadStringResource(kIdsFailedToOpenFile));
}

void CVexoDoc::ShowLoadWarnings(const std::string& path) {
    const std::vector<std::string>& warnings = Ui().Warnings();
    if (warnings.empty()) return;
    std::string text;
    for (const std::string& w : warnings) text += (text.empty() ? "" : "\n") + w;
    Ui().ClearWarnings();
    // Every text from the file is shown as UTF-8, also a byte that a
    // message took over from a damaged file as it stood.
    Ui().ShowLoadWarnings(RepairUtf8(path), RepairUtf8(text));
}

bool CVexoDoc::OnSaveDocument(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && IsFileReadOnly(path)) {
        std::string text = LoadStringResource(kIdsFileReadOnly);
        if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, path);
        ShowMessage(text);
        return false;
    }
    if (!item_) return false;
    // A part held lifted out of the design (a setting that did not fit
    // where it stands) is the design's still: it goes back, and the file
    // holds it. Saving commits a pending change: it is one undo step like
    // any other, and the file holds it.
    PutBackLiftedParts();
    if (CCircuit* design = GetDesign()) design->CommitPendingChange();
    std::vector<uint8_t> bytes;
    std::string reason;
    try {
        CArchive ar(bytes);
        Serialize(ar);
    } catch (const std::exception& e) {
        ShowMessage(fmt::format("Cannot save {}: {}", path, e.what()));
        return false;
    }
    int error = 0;
    if (!WriteFileReplacing(path, bytes, reason, &error)) {
        // The old file, if any, is as it was. The message leads with what
        // the system answered: a full disk or a missing folder is no
        // read-only file.
        ShowMessage(DescribeSaveFailure(path, error, reason));
        return false;
    }
    pathName_ = AbsoluteDocumentPath(path);
    SetModifiedFlag(false);
    item_->MarkSavedState();
    return true;
}

bool CVexoDoc::DoSave(const std::string& path) {
    std::string target = path;
    if (target.empty()) {
        FileDialogRequest request;
        request.save = true;
        request.filter = BuildFileDialogFilter(kFileDialogDesigns, &request.filterCount);
        request.startName = pathName_.empty() ? GetTitle() : pathName_;
        request.defaultExtension = "wzn";
        if (!Ui().RunFileDialog(request, target) || target.empty()) return false;
    }
    return OnSaveDocument(target);
}

bool CVexoDoc::DoFileSave() {
    CCircuit* design = GetDesign();
    RunPause pause(design);
    if (design && design->IsLocked()) {
        ShowMessage(LoadStringResource(kIdsFileLocked));
        return false;
    }
    // A document without a file (or whose file went away) asks for a name.
    return DoSave(FileExists() ? pathName_ : std::string());
}

bool CVexoDoc::DoFileSaveAs() {
    RunPause pause(GetDesign());
    return DoSave(std::string());
}

bool CVexoDoc::SaveWithoutLockCheck() {
    RunPause pause(GetDesign());
    return DoSave(FileExists() ? pathName_ : std::string());
}

std::string CVexoDoc::GetTitle() const {
    if (pathName_.empty()) return LoadStringResource(kIdsUntitled);
    return std::filesystem::path(pathName_).filename().string();
}

bool CVexoDoc::HasUnsavedChange() const {
    const CCircuit* design = GetDesign();
    return modified_ || (design && design->pendingChange && !design->IsLocked());
}

bool CVexoDoc::SaveModified() {
    // Asked as about any change: a text still open in the in-place editor
    // is taken first, and a value taken on a page and not yet committed is
    // no less the user's work.
    GetTextEditorHost().Close();
    PutBackLiftedParts();
    if (CCircuit* design = GetDesign()) design->CommitPendingChange();
    if (!modified_) return true;
    std::string text = LoadStringResource(kIdsAskToSave);
    if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, GetTitle());
    switch (Ui().MessageBox(text, MessageStyle::YesNoCancel, MessageAnswer::Yes)) {
        case MessageAnswer::Yes:
            return DoFileSave();
        case MessageAnswer::No:
            return true;
        default:
            return false;
    }
}

bool CVexoDoc::CanCloseFrame() {
    if (CCircuit* design = GetDesign()) design->CommitPendingChange();
    return SaveModified();
}

void CVexoDoc::OnCloseDocument() {
    MainFrameLink& frame = TheMainFrame();
    if (CDocumentView* view = GetMainView()) {
        frame.ShowPartProperties(nullptr, nullptr);
        frame.SetSpaceCircuit(nullptr);
        frame.UpdateSideBar(nullptr);
        frame.ReleasePanes(view);
    }
    // The Space page shows no design rather than this one, also when the
    // views went first.
    if (CCircuit* design = GetDesign(); design && frame.GetSpaceCircuit() == design) frame.SetSpaceCircuit(nullptr);
    DeleteContents();
    pathName_.clear();
    modified_ = false;
}

// --- Views ---

void CVexoDoc::AddView(CDocumentView* view) {
    if (view && std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void CVexoDoc::RemoveView(CDocumentView* view) { std::erase(views_, view); }

void CVexoDoc::UpdateAllViews(int hint) {
    // A view may go away while it updates: walk a copy.
    const std::vector<CDocumentView*> views = views_;
    for (CDocumentView* v : views) v->OnUpdate(hint);
}

CDocumentView* CVexoDoc::GetMainView() const { return views_.empty() ? nullptr : views_.front(); }

void CVexoDoc::PutBackLiftedParts() {
    const std::vector<CDocumentView*> views = views_;
    for (CDocumentView* v : views) v->PutBackLiftedPart();
}

CDocumentView* CVexoDoc::GetBlockView() const {
    for (CDocumentView* v : views_)
        if (v->IsBlockView()) return v;
    return nullptr;
}

bool CVexoDoc::CloseMainFrame() {
    CDocumentView* view = GetMainView();
    return view ? view->PostCloseFrame() : false;
}

void CVexoDoc::StopScopeTimer() {
    if (CDocumentView* view = GetMainView()) view->StopScopeTimers();
}

// --- Commands ---

bool CVexoDoc::OnCommand(int id) {
    CCircuit* design = GetDesign();
    switch (id) {
        case kCmdFixSymbolFonts:
        case kCmdScaleLabelFonts:
            if (!design) return true;
            {
                CPartIterator it(design);
                while (CPart* p = it.Next()) {
                    if (!p->IsKindOf(RUNTIME_CLASS(CTextLabel))) continue;
                    auto* label = static_cast<CTextLabel*>(p);
                    if (id == kCmdFixSymbolFonts) label->FixSymbolFontCharset();
                    else label->ScaleRtfFontSizes();
                }
            }
            UpdateAllViews(0);
            return true;
        case kCmdFontRescaleFactor: {
            double factor = GetTextContext().rescaleFactor;
            auto choose = GetQuestionDialogHooks().chooseRescaleFactor;
            if (choose && choose(factor)) GetTextContext().rescaleFactor = factor;
            return true;
        }
        case kCmdFileSaveAs:
            DoFileSaveAs();
            return true;
        case kCmdSaveSpiceNetlist:
            OnFileSaveSpiceNetlist();
            return true;
        default:
            return false;
    }
}

std::string CVexoDoc::GetSpiceNetlistName() const {
    const std::string& path = pathName_;
    return path.substr(0, path.size() >= 4 ? path.size() - 4 : 0) + ".cir";
}

void CVexoDoc::WriteSpiceNetlist(std::ostream& out, const std::string& fileName) {
    if (CCircuit* design = GetDesign()) ::WriteSpiceNetlist(*design, out, fileName);
}

bool CVexoDoc::SaveSpiceNetlist(const std::string& path, std::string* reason) {
    const std::filesystem::path target(path);
    std::ostringstream text;
    WriteSpiceNetlist(text, target.filename().string());
    // The model library goes beside the netlist; a library already there
    // (perhaps the user's own) stays. A netlist without its library does
    // not run, so a library that cannot be written fails the save. A
    // netlist sent to a device or a pipe has no folder beside it.
    SafeFileWriter netlist;
    bool written = netlist.Open(path);
    RaiseTestFault("netlist");
    written = written && netlist.Write(text.str()) && netlist.Commit();
    std::string why = netlist.Reason();
    const std::filesystem::path library = target.parent_path() / kSpiceModelLibraryName;
    std::error_code ec;
    if (written && (netlist.Way() == OutputWay::kStream || std::filesystem::exists(library, ec) ||
                    WriteFileReplacing(library.string(), SpiceModelLibrary(), why)))
        return true;
    if (reason) *reason = why;
    else ShowMessage(LoadStringResource(kIdsFailedToOpenFile) + "\n" + why);
    return false;
}

bool CVexoDoc::OnFileSaveSpiceNetlist() {
    FileDialogRequest request;
    request.save = true;
    request.filter = LoadStringResource(kIdsSpiceFilter);
    request.filterCount = 1;
    request.startName = GetSpiceNetlistName();
    request.defaultExtension = "cir";
    request.overwritePrompt = true;
    std::string chosen;
    if (!Ui().RunFileDialog(request, chosen) || chosen.empty()) return false;
    return SaveSpiceNetlist(chosen);
}

bool CVexoDoc::OnUpdateCommand(CmdUI& ui) {
    if (ui.Id() != kCmdSaveSpiceNetlist) return false;
    CCircuit* design = GetDesign();
    ui.Enable(!(design && design->IsLocked()));
    return true;
}

bool CVexoDoc::FileExists() const {
    if (pathName_.empty()) return false;
    std::ifstream in(pathName_, std::ios::binary);
    return static_cast<bool>(in);
}

bool CVexoDoc::Reload() {
    if (!FileExists()) return false;
    const std::string path = pathName_;
    // The design stays until the file's design has been read whole: a
    // file that went bad since it was opened loses nothing.
    std::unique_ptr<CVexoItem> kept = std::move(item_);
    const bool modified = modified_;
    if (OnOpenDocument(path)) return true;
    item_ = std::move(kept);
    pathName_ = path;
    modified_ = modified;
    return false;
}

void CVexoDoc::SetModifiedFlag(bool modified) {
    CCircuit* design = GetDesign();
    if (design && !design->IsLocked()) {
        modified_ = modified;
        design->pendingChange = 0;
    } else if (!modified) {
        modified_ = false;
    }
    UpdateFrameTitles();
}

void CVexoDoc::UpdateFrameTitles() {
    // The document's own windows, whichever is active; the active one's
    // caption too.
    for (CDocumentView* view : GetViews()) view->UpdateFrameTitle();
    CDocumentView* active = TheMainFrame().GetActiveView();
    if (active && std::find(views_.begin(), views_.end(), active) == views_.end()) active->UpdateFrameTitle();
}

// --- Programmer hand-over ---

bool CVexoDoc::WriteProgrammerSource(ProgrammerRun& run, const std::string& text, int* error) {
    return ::WriteProgrammerSource(run, text, error);
}

void CVexoDoc::DeleteProgrammerFiles(ProgrammerRun& run) { ::DeleteProgrammerFiles(run); }

int CVexoDoc::RunProgrammerTool(CCircuit* design, const std::string& target, ProgrammerRun& run) {
    return ::RunProgrammerTool(design, target, run);
}

int CVexoDoc::WriteFlowchartExport(std::ostream& out, const std::string& flowchartName) {
    return ::WriteFlowchartExport(GetDesign(), out, flowchartName);
}

bool CVexoDoc::WaitForExportResult(ProgrammerRun& run, long process, std::ostream& out) {
    return ::WaitForExportResult(run, process, out);
}

std::string CVexoDoc::GetFlowchartExportName(bool assembly) const {
    const std::string& path = pathName_;
    return path.substr(0, path.size() >= 4 ? path.size() - 4 : 0) + (assembly ? ".asm" : ".bas");
}

bool CVexoDoc::ExportFlowchartProgram(const std::string& flowchartName, bool assembly) {
    CCircuit* design = GetDesign();
    std::string target;
    if (assembly) {
        target = AssemblyExportTarget(design, flowchartName);
        if (target.empty()) {
            Ui().MessageBox(LoadStringResource(kIdsAssemblyNeedsPic), MessageStyle::Ok, MessageAnswer::Ok);
            return false;
        }
    }
    std::string chosen;
    if (!Ui().ChooseSaveFile(LoadStringResource(assembly ? kIdsAssemblyFilter : kIdsBasicFilter),
                             assembly ? "asm" : "bas",
                             LoadStringResource(assembly ? kIdsSaveAssemblyTitle : kIdsSaveBasicTitle),
                             GetFlowchartExportName(assembly), chosen))
        return false;
    // The file is opened first, so that a target that cannot be written is
    // reported before any tool runs; it counts as written once closed.
    SafeFileWriter file;
    if (!file.Open(chosen)) {
        Ui().MessageBox(LoadStringResource(kIdsFailedToOpenFile) + "\n" + file.Reason(), MessageStyle::Ok,
                        MessageAnswer::Ok);
        return false;
    }
    std::ostringstream out;
    if (!assembly) ::WriteFlowchartExport(design, out, flowchartName);
    else if (!RunAssemblyExport(design, flowchartName, target, out)) return false;
    if (!file.Write(out.str()) || !file.Commit()) {
        Ui().MessageBox(LoadStringResource(kIdsFailedToOpenFile) + "\n" + file.Reason(), MessageStyle::Ok,
                        MessageAnswer::Ok);
        return false;
    }
    return true;
}
