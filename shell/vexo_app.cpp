#include "shell/vexo_app.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <utility>

#include "app/app_services.h"
#include "app/command_line.h"
#include "app/open_file_dialog.h"
#include "app/vexo_doc.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "core/circuit.h"
#include "core/profile_settings.h"
#include "export/xml_exporter.h"
#include "platform/random.h"
#include "platform/tool_output.h"
#include "core/design_services.h"
#include "text/question_range.h"

MessageAnswer CConsoleUiService::MessageBox(const std::string& text, MessageStyle, MessageAnswer defaultAnswer) {
    err_ << text << '\n';
    err_.flush();
    return defaultAnswer;
}

// --- Application ---

namespace {

// The application whose documents the design side sees.
CVexoApp* g_app = nullptr;

std::string DocumentPathOf(CCircuit* design) {
    const auto* doc = design ? static_cast<const CVexoDoc*>(design->document) : nullptr;
    return doc ? FullDesignPath(doc->GetPathName()) : std::string();
}

CCircuit* OpenDocumentForDesign(const std::string& path) { return g_app ? g_app->OpenAnswerDocument(path) : nullptr; }

CVexoDoc* DocumentOf(CCircuit* design) { return design ? static_cast<CVexoDoc*>(design->document) : nullptr; }

// The document's window is asked to close, as its close box does.
void CloseDocumentOfDesign(CCircuit* design) {
    if (CVexoDoc* doc = DocumentOf(design)) doc->CloseMainFrame();
}

// Every view of the design's document paints the design again.
void InvalidateViewsOfDesign(CCircuit* design) {
    if (CVexoDoc* doc = DocumentOf(design))
        for (CDocumentView* v : doc->GetViews())
            if (auto* view = dynamic_cast<CVexoView*>(v)) view->Redraw(true);
}

// A text change that waits is committed: the document is marked modified.
void CommitPendingChange(CCircuit* design) {
    if (design) design->SetModifiedAndSnapshot();
}

void RunDesign(CCircuit* design, int request) {
    if (design) design->RunControl(request);
}

std::vector<CCircuit*> OpenDesigns() {
    std::vector<CCircuit*> designs;
    if (g_app)
        for (CVexoDoc* doc : g_app->GetDocuments())
            if (CCircuit* design = doc->GetDesign()) designs.push_back(design);
    return designs;
}

}  // namespace

CVexoApp::CVexoApp(std::ostream& out, std::ostream& err) : out_(out), err_(err) {
    DesignServiceHooks& hooks = GetDesignServiceHooks();
    savedDesignHooks_ = hooks;
    hooks.documentPath = &DocumentPathOf;
    hooks.closeDocument = &CloseDocumentOfDesign;
    hooks.invalidateView = &InvalidateViewsOfDesign;
    hooks.openRequest = &QueueDesignOpenRequest;
    hooks.openDocument = &OpenDocumentForDesign;
    hooks.openDesigns = &OpenDesigns;
    hooks.chooseFile = &ChooseFileThroughDialog;
    TextPartHooks& text = GetTextPartHooks();
    savedTextHooks_ = text;
    text.markModified = &CommitPendingChange;
    text.runControl = &RunDesign;
    savedApp_ = std::exchange(g_app, this);
    savedList_ = SetDocumentList(this);
}

CVexoApp::~CVexoApp() {
    // Every design service is the application's: all of them go back.
    GetDesignServiceHooks() = savedDesignHooks_;
    // Of the text hooks only the two set here: the others belong to the
    // desktop's windows.
    TextPartHooks& text = GetTextPartHooks();
    text.markModified = savedTextHooks_.markModified;
    text.runControl = savedTextHooks_.runControl;
    g_app = savedApp_;
    SetDocumentList(savedList_);
    // Views refer to their documents; they go first.
    activeView_ = nullptr;
    views_.clear();
    for (auto& doc : documents_) doc->OnCloseDocument();
    documents_.clear();
}

bool CVexoApp::InitInstance(const std::vector<std::string>& args) {
    ProcessRandom().Seed(static_cast<uint32_t>(std::time(nullptr)));
    // The default text format of new text comes from the settings file,
    // which is only read here.
    LoadOrSaveDefaultFont(true);

    CVexoCommandLineInfo info;
    ParseCommandLine(info, args);
    if (info.runEmbedded || info.runAutomated) {
        // A container would keep the program up as a server; this platform
        // has none, so start-up ends here.
        err_ << "vexo: no embedding or automation server on this platform\n";
        return false;
    }
    const std::string name = info.inputName;
    if (name.empty()) err_ << "usage: vexo DESIGN.wzn > DESIGN.xml\n";
    else OpenDocumentFile(name);
    exitCode_ = kExitNoDesign;
    if (activeView_ && activeView_->GetDesign()) exitCode_ = RunConverter(activeView_->GetDesign(), name);
    return false;
}

namespace {
// Whether two names lead to one file (also through links and "..").
bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}
}  // namespace

CVexoDoc* CVexoApp::OpenDocumentFile(const std::string& name) {
    if (name.empty()) return nullptr;
    // A file already open is shown, not read a second time: two windows
    // of one file would each save over the other's changes.
    for (const auto& open : documents_)
        if (SameFile(open->GetPathName(), name)) {
            ShowDocument(open.get());
            return open.get();
        }
    auto doc = std::make_unique<CVexoDoc>();
    if (!doc->OnOpenDocument(name)) return nullptr;
    CVexoDoc* opened = doc.get();
    documents_.push_back(std::move(doc));

    CVexoView* view = MakeView(opened);
    if (!view) {
        CloseDocument(opened);
        return nullptr;
    }
    ActivateView(view);
    return opened;
}

CVexoView* CVexoApp::MakeView(CVexoDoc* document) {
    if (windowFactory_) return windowFactory_->CreateDocumentWindow(document);
    // The desktop program creates a frame and view for the document, which
    // stay hidden while converting. What they do to the design is done here
    // without a window: the hidden frame's client area is 0 by 0 when the
    // view first sizes itself, so centring puts the page at the origin.
    views_.push_back(std::make_unique<CVexoView>());
    CVexoView* view = views_.back().get();
    view->SetDocument(document);
    view->BindDesign();
    view->CentrePage();
    return view;
}

void CVexoApp::CloseDocument(CVexoDoc* document) {
    for (auto it = views_.begin(); it != views_.end();) {
        if ((*it)->GetDocument() == document) {
            if (activeView_ == it->get()) activeView_ = nullptr;
            it = views_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = documents_.begin(); it != documents_.end(); ++it)
        if (it->get() == document) {
            (*it)->OnCloseDocument();
            documents_.erase(it);
            break;
        }
}

void CVexoApp::CloseDocumentNow(CVexoDoc* document) {
    if (windowFactory_) windowFactory_->CloseDocumentWindow(document);
    else CloseDocument(document);
}

void CVexoApp::ShowDocument(CVexoDoc* document) {
    if (windowFactory_) {
        windowFactory_->ShowDocumentWindow(document);
        return;
    }
    for (const auto& view : views_)
        if (view->GetDocument() == document) {
            ActivateView(view.get());
            return;
        }
}

CVexoDoc* CVexoApp::OnFileNew() {
    auto doc = std::make_unique<CVexoDoc>();
    if (!doc->OnNewDocument()) return nullptr;
    CVexoDoc* created = doc.get();
    documents_.push_back(std::move(doc));
    CVexoView* view = windowFactory_ ? windowFactory_->CreateDocumentWindow(created) : nullptr;
    if (!windowFactory_) {
        views_.push_back(std::make_unique<CVexoView>());
        view = views_.back().get();
        view->SetDocument(created);
        view->BindDesign();
    }
    if (!view) {
        CloseDocument(created);
        return nullptr;
    }
    ActivateView(view);
    return created;
}

bool CVexoApp::OnFileOpen() {
    // The design shown stands still while the chooser shows, and runs on
    // after it unless another design took its place (a chooser cancelled
    // takes none).
    CCircuit* paused = activeView_ ? activeView_->GetDesign() : nullptr;
    if (paused) paused->RunControl(CCircuit::kRunStop);
    std::string base;
    std::string name;
    const bool chosen = ShowOpenFileDialog(kFileDialogDesigns, base, name, nullptr, false, false);
    CVexoDoc* opened = chosen ? OpenDocumentFile(name) : nullptr;
    if (paused && (!activeView_ || activeView_->GetDesign() == paused)) paused->RunControl(CCircuit::kRunStart);
    return opened != nullptr;
}

std::vector<CVexoDoc*> CVexoApp::GetDocuments() const {
    std::vector<CVexoDoc*> docs;
    for (const auto& doc : documents_) docs.push_back(doc.get());
    return docs;
}

CCircuit* CVexoApp::OpenAnswerDocument(const std::string& path) {
    if (path.empty()) return nullptr;
    const std::string wanted = FullDesignPath(ToLocalPath(path));
    for (const auto& doc : documents_)
        if (CCircuit* design = doc->GetDesign(); design && TextEqualsIgnoringCase(FullDesignPath(doc->GetPathName()), wanted))
            return design;
    // A name whose letter case differs from the file's finds it all the same.
    std::string local = FindExistingFile(path);
    if (local.empty()) local = ToLocalPath(path);
    CVexoView* active = activeView_;
    CVexoDoc* opened = OpenDocumentFile(local);
    if (active) ActivateView(active);
    return opened ? opened->GetDesign() : nullptr;
}

void CVexoApp::ActivateView(CVexoView* view) {
    if (view == activeView_ || !view) return;
    // The previous view's design stops and this one's starts. Without a
    // window the step timer never fires and no step runs before the
    // conversion; starting tells every part that its view is active.
    view->OnActivateView(true, view, activeView_);
    activeView_ = view;
}

int CVexoApp::RunConverter(CCircuit* design, const std::string& name) {
    CXmlExporter exporter(out_, name, design, &err_);
    return static_cast<int>(exporter.WriteDocument());
}

// --- The road ---

int RunVexo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CConsoleUiService ui(err);
    ServiceScope services(&ui);
    int code = kExitStartupFailed;
    try {
        CVexoApp app(out, err);
        RaiseTestFault("convert");
        app.InitInstance(args);
        code = app.ExitInstance();
    } catch (const std::bad_alloc&) {
        err << "vexo: not enough memory\n";
        code = kExitNoDesign;
    } catch (const std::exception& e) {
        err << "vexo: " << e.what() << '\n';
        code = kExitNoDesign;
    }
    // A document that did not reach its reader whole is no success.
    out.flush();
    if (!out) {
        err << "vexo: writing the document to standard output failed";
        if (const int error = StreamWriteError(out)) err << ": " << std::strerror(error);
        err << '\n';
        return kExitOutputFailed;
    }
    return code;
}
