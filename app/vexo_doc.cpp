#include "app/vexo_doc.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#include <fmt/format.h>

#include "app/app_services.h"
#include "core/circuit.h"
#include "core/class_links.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/registry.h"
#include "export/xml_exporter.h"
#include "platform/archive.h"
#include "platform/file_io.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "text/design_services.h"

namespace {

void ShowMessage(const std::string& text) { Ui().MessageBox(text, MessageStyle::Ok, MessageAnswer::Ok); }

// Every document of the process, counted from construction to destruction.
int g_documentCount = 0;

// Puts the process-wide transfer state back as it is outside a transfer.
struct TransferState {
    TransferState() { Ctx().wholeDesignTransfer = true; }
    ~TransferState() {
        CoreContext& ctx = Ctx();
        ctx.fileVersion = kThisFileVersion;
        ctx.topLevelObject = false;
        ctx.wholeDesignTransfer = false;
    }
    TransferState(const TransferState&) = delete;
    TransferState& operator=(const TransferState&) = delete;
};

}  // namespace

// --- Item ---

CVexoItem::CVexoItem(CVexoDoc* document) : document_(document), design_(std::make_unique<CCircuit>()) {
    design_->document = document_;
}

CVexoItem::~CVexoItem() = default;

void CVexoItem::Serialize(CArchive& ar) { SerializeCircuit(design_, ar, true); }

int CVexoItem::SerializeCircuit(std::unique_ptr<CCircuit>& design, CArchive& ar, bool full) {
    TransferState transfer;
    if (ar.IsStoring()) {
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
    if (full) design->AfterLoad(design.get(), 0);
    Ctx().fileVersion = kThisFileVersion;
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
    CheckOpenDocumentCount();
    item_ = std::make_unique<CVexoItem>(this);
    item_->GetDesign()->InitDefaults();
    modified_ = false;
    return true;
}

void CVexoDoc::Serialize(CArchive& ar) {
    if (ar.IsLoading()) item_ = std::make_unique<CVexoItem>(this);
    if (item_) item_->Serialize(ar);
}

bool CVexoDoc::OnOpenDocument(const std::string& requested) {
    std::string path = requested;
    if (std::string resolved = ResolveShellPath(requested); !resolved.empty()) path = resolved;

    std::vector<uint8_t> bytes;
    std::string message;
    if (!ReadDesignFileBytes(path, requested, bytes, message)) {
        ShowMessage(message);
        return false;
    }
    DeleteContents();
    pathName_ = path;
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
    // The file is only read: a read-only design stays read-only.
    CheckOpenDocumentCount();
    return true;
}

void CVexoDoc::ExportTerminalDefinitions(const std::string& folder, const std::string& name) {
    const std::string base = folder + name;
    std::ifstream in(base + ".xml");
    if (!in) ShowMessage(LoadStringResource(kIdsFailedToOpenFile));
    std::ofstream out(base + "_termdefs.txt");
    if (!out) ShowMessage(LoadStringResource(kIdsFailedToOpenFile));
    CXmlExporter exporter(out, base, GetDesign());
    exporter.WriteTerminalDefinitions(in);
}

void CVexoDoc::ShowLoadWarnings(const std::string& path) {
    const std::vector<std::string>& warnings = Ui().Warnings();
    if (warnings.empty()) return;
    std::string text = "Warnings generated when opening simulation: " + path;
    for (const std::string& w : warnings) text += "\n" + w;
    Ui().ClearWarnings();
    ShowMessage(text);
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
    std::vector<uint8_t> bytes;
    std::string reason;
    try {
        CArchive ar(bytes);
        Serialize(ar);
    } catch (const std::exception& e) {
        ShowMessage(fmt::format("Cannot save {}: {}", path, e.what()));
        return false;
    }
    if (!WriteFileReplacing(path, bytes, reason)) {
        ShowMessage(fmt::format("Cannot save {}: {}", path, reason));
        return false;
    }
    pathName_ = path;
    SetModifiedFlag(false);
    return true;
}

bool CVexoDoc::DoFileSave() {
    CCircuit* design = GetDesign();
    if (design && design->IsLocked()) {
        ShowMessage(LoadStringResource(kIdsFileLocked));
        return false;
    }
    if (pathName_.empty()) return false;
    return OnSaveDocument(pathName_);
}

void CVexoDoc::OnCloseDocument() {
    DeleteContents();
    pathName_.clear();
    modified_ = false;
}

bool CVexoDoc::FileExists() const {
    if (pathName_.empty()) return false;
    std::ifstream in(pathName_, std::ios::binary);
    return static_cast<bool>(in);
}

bool CVexoDoc::Reload() {
    if (!FileExists()) return false;
    const std::string path = pathName_;
    DeleteContents();
    return OnOpenDocument(path);
}

void CVexoDoc::SetModifiedFlag(bool modified) {
    CCircuit* design = GetDesign();
    if (design && !design->IsLocked()) {
        modified_ = modified;
        design->pendingChange = 0;
    } else if (!modified) {
        modified_ = false;
    }
}
