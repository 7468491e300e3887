// The application object and the conversion road.
//
// Started with a design file, the program opens it like any document,
// writes the design's XML document form to standard output and ends with
// the export's result flags as its exit code. No window system is started
// on this road: the view that the desktop would create for the document
// exists here as a design view on the null window (0 x 0), which centres
// the page and is activated as the desktop's hidden view would be.
//
// Exit codes: 1 when start-up ends before the conversion, 2 when no design
// could be opened (also without an argument), 3 when writing standard
// output failed, otherwise the result flags of the export (0 or a
// combination of 0x08, 0x10, 0x20 and 0x40).
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/document_list.h"
#include "core/design_services.h"
#include "platform/geometry.h"
#include "platform/services.h"
#include "text/text_part.h"

class CCircuit;
class CVexoDoc;
class CVexoView;

constexpr int kExitStartupFailed = 1;
constexpr int kExitNoDesign = 2;
constexpr int kExitOutputFailed = 3;

constexpr int kCmdFileNew = 57600;
constexpr int kCmdFileOpen = 57601;

// Messages and load warnings as lines on a stream; every question takes
// its default answer.
class CConsoleUiService : public UiService {
public:
    explicit CConsoleUiService(std::ostream& err) : err_(err) {}
    MessageAnswer MessageBox(const std::string& text, MessageStyle style, MessageAnswer defaultAnswer) override;

private:
    std::ostream& err_;
};

// The desktop's document windows: without a factory, documents get a
// view on the null window (the converter's road).
class DocumentWindowFactory {
public:
    virtual ~DocumentWindowFactory() = default;
    // Creates the window of a newly opened document and answers its design
    // view, which the window owns; null when no window could be made.
    virtual CVexoView* CreateDocumentWindow(CVexoDoc* document) = 0;
    // Closes the document's window without asking (the window closes its
    // document through CVexoApp::CloseDocument).
    virtual void CloseDocumentWindow(CVexoDoc* document) { (void)document; }
    // Brings the document's window to the front; its view becomes active.
    virtual void ShowDocumentWindow(CVexoDoc* document) { (void)document; }
};

class CVexoApp : public DocumentList {
public:
    // The document goes to `out`, every message to `err`.
    CVexoApp(std::ostream& out, std::ostream& err);
    ~CVexoApp() override;
    CVexoApp(const CVexoApp&) = delete;
    CVexoApp& operator=(const CVexoApp&) = delete;

    // Start-up on the conversion road; answers false (the program ends
    // after it; there is no server mode to stay up for).
    bool InitInstance(const std::vector<std::string>& args);
    int ExitInstance() { return exitCode_; }

    // Opens a design file as a document with its view, which becomes the
    // active view; null when the file cannot be opened.
    CVexoDoc* OpenDocumentFile(const std::string& name);
    // Writes the design's XML document to the output; answers the result
    // flags. The name is kept by the exporter and not used.
    int RunConverter(CCircuit* design, const std::string& name);

    // New (57600): a new design document with its view, which becomes the
    // active view.
    CVexoDoc* OnFileNew();
    // File Open (57601): the active design is paused while the dialog
    // shows; Cancel leaves it paused. After an open, the remembered design
    // resumes when its view is still the active one (or no view is).
    bool OnFileOpen();

    CVexoView* GetActiveView() const { return activeView_; }
    int GetExitCode() const { return exitCode_; }

    // The open documents in the order they were opened.
    std::vector<CVexoDoc*> GetDocuments() const override;
    // Through the document's window when the desktop made one.
    void CloseDocumentNow(CVexoDoc* document) override;
    // Its window to the front (without windows: its view becomes active).
    void ShowDocument(CVexoDoc* document) override;
    // The design of the document on the file: one already open on it
    // (letter case aside), else a newly opened one, after which the view
    // that was active is active again. Null when the file cannot be
    // opened. Designs open their answer files through this.
    CCircuit* OpenAnswerDocument(const std::string& path);

    // --- The desktop's windows. ---
    void SetWindowFactory(DocumentWindowFactory* factory) { windowFactory_ = factory; }
    // The view becomes the active one: the previous view's design stops
    // and this one's starts.
    void ActivateView(CVexoView* view);
    // The document's window went away with its views: the document closes
    // and is forgotten.
    void CloseDocument(CVexoDoc* document);
    // A window's view is going away: it is no longer the active view.
    void ForgetView(CVexoView* view) {
        if (activeView_ == view) activeView_ = nullptr;
    }

    // Every help request: the help id's topic in the help window "main",
    // with the default options; the command is not used.
    void WinHelp(int data, int command = 0);

private:
    // A view for the new document: the window factory's, else one on the
    // null window; null when the factory refused.
    CVexoView* MakeView(CVexoDoc* document);

    std::ostream& out_;
    std::ostream& err_;
    int exitCode_ = kExitStartupFailed;
    std::vector<std::unique_ptr<CVexoDoc>> documents_;
    std::vector<std::unique_ptr<CVexoView>> views_;
    CVexoView* activeView_ = nullptr;
    // The design-service and text-part entries this application replaced.
    DesignServiceHooks savedDesignHooks_;
    TextPartHooks savedTextHooks_;
    CVexoApp* savedApp_ = nullptr;
    DocumentList* savedList_ = nullptr;
    DocumentWindowFactory* windowFactory_ = nullptr;
};

// The whole conversion road: start-up, conversion, the check of the output
// stream. Messages go to `err` (through the UI service while it runs).
// Answers the exit code.
int RunVexo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
