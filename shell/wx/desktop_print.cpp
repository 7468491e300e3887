#include "shell/wx/desktop_print.h"

#include <wx/app.h>
#include <wx/gtk/print.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/utils.h>
#include <wx/html/htmlwin.h>
#include <wx/sysopt.h>
#include <wx/mdi.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/weakref.h>

#include <fmt/format.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "shell/vexo_app.h"
#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "graphics/printer_dc.h"
#include "platform/saturate.h"
#include "platform/services.h"
#include "platform/settings_file.h"
#include "platform/string_table.h"
#include "shell/command_table.h"
#include "shell/context_help.h"
#include "shell/view_imports.h"
#include "shell/view_print.h"
#include "shell/vexo_view.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/vexo_frame.h"
#include "ui/wx/shell_dialogs.h"
#include "ui/wx/wx_bitmaps.h"
#include "ui/wx/wx_strings.h"

// The toolkit's print operation, as far as it is used here (the toolkit's
// headers are not needed for that).
extern "C" {
void gtk_print_operation_cancel(GtkPrintOperation* operation);
}

namespace {

constexpr const char* kProfileName = "vexo.ini";


wxPrintData& PrintData() {
    static wxPrintData data;
    return data;
}

// The toolkit's print operation under way, ended without printing more.
void CancelPrintOperation() {
    auto* native = dynamic_cast<wxGtkPrintNativeData*>(PrintData().GetNativeData());
    if (native && native->GetPrintJob()) gtk_print_operation_cancel(native->GetPrintJob());
}

// Where the next prints go without the print dialog (tests); empty: the
// dialog asks.
std::string g_printToFile;

// The preview's busy sign shown at once: the drawing that follows holds
// the event loop, so the status bar is painted now rather than after it.
class ShownPreviewBusyScope {
public:
    ShownPreviewBusyScope() {
        auto* frame = dynamic_cast<wxFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
        if (frame && frame->GetStatusBar()) frame->GetStatusBar()->Update();
    }

private:
    PreviewBusyScope busy_;
};

// The view printed, as long as its window lives.
class CVexoPrintout : public wxPrintout {
public:
    CVexoPrintout(CVexoView* view, bool preview) : wxPrintout("vexo"), view_(view), preview_(preview) {}
    void OnPreparePrinting() override {
        pages_ = 1;
        try {
            if (view_) pages_ = std::max(CountPrintPages(*view_, DesktopPageSetup()), 1);
        } catch (const std::exception& e) {
            failure_ = e.what();
        }
    }
    bool HasPage(int page) override { return page >= 1 && page <= pages_; }
    void GetPageInfo(int* minPage, int* maxPage, int* selFrom, int* selTo) override {
        *minPage = 1;
        *maxPage = pages_;
        *selFrom = 1;
        *selTo = pages_;
    }
    bool OnPrintPage(int page) override {
        wxDC* dc = GetDC();
        if (!dc || !view_ || !failure_.empty()) return false;
        CBitmap image;
        if (!DrawPage(page, image)) return false;
        // The page image is the paper: it fills the printer's page.
        FitThisSizeToPaper(wxSize(image.Width(), image.Height()));
        const int width = dc->LogicalToDeviceXRel(image.Width());
        const int height = dc->LogicalToDeviceYRel(image.Height());
        if (width > 0 && height > 0 && (width < image.Width() || height < image.Height())) {
            // Shown smaller than drawn (the preview): the page is scaled down
            // by averaging, so that one-pixel wires and leads stay visible
            // rather than falling between the sampled pixels.
            wxImage small = ToWxImage(image);
            small.Rescale(width, height, wxIMAGE_QUALITY_BOX_AVERAGE);
            double ux = 1, uy = 1, lx = 1, ly = 1;
            dc->GetUserScale(&ux, &uy);
            dc->GetLogicalScale(&lx, &ly);
            dc->SetUserScale(1, 1);
            dc->SetLogicalScale(1, 1);
            dc->DrawBitmap(wxBitmap(small), 0, 0);
            dc->SetUserScale(ux, uy);
            dc->SetLogicalScale(lx, ly);
            return true;
        }
        dc->DrawBitmap(wxBitmap(ToWxImage(image)), 0, 0);
        return true;
    }

    // Why a page could not be drawn; empty when every page was.
    const std::string& Failure() const { return failure_; }

    // Draws a page of the preview before it is asked for, under the busy
    // sign: the preview window then opens with the page rather than blank.
    void DrawAhead(int page) {
        if (!preview_ || !view_ || !failure_.empty()) return;
        CBitmap image;
        if (DrawPage(page, image)) ahead_ = {page, std::move(image)};
    }

private:
    // The page's image; false when it cannot be drawn. Nothing may leave
    // by an exception: this runs inside the toolkit's print operation. A
    // page that cannot be drawn ends the print, and the printer's caller
    // says why. A preview page takes a while for a large design: the busy
    // sign shows meanwhile.
    bool DrawPage(int page, CBitmap& image) {
        // The page drawn ahead serves once; later paints draw the design
        // as it is then.
        if (page == ahead_.first && !ahead_.second.IsNull()) {
            image = std::move(ahead_.second);
            ahead_ = {0, CBitmap()};
            return true;
        }
        std::optional<ShownPreviewBusyScope> busy;
        if (preview_) busy.emplace();
        try {
            if (!RenderPrintPage(*view_, DesktopPageSetup(), page, preview_, image)) return false;
        } catch (const std::exception& e) {
            failure_ = e.what();
            CancelPrintOperation();
            return false;
        }
        return true;
    }

    CVexoView* view_;
    bool preview_;
    int pages_ = 1;
    std::string failure_;
    // The preview page drawn before the window opened, for its first paint.
    std::pair<int, CBitmap> ahead_{0, CBitmap()};
};


// The preview window: closing it ends the preview for the view.
class CVexoPreviewFrame : public wxPreviewFrame {
public:
    CVexoPreviewFrame(wxPrintPreview* preview, wxWindow* parent, CVexoView* view)
        : wxPreviewFrame(preview, parent, "Print Preview", wxDefaultPosition, wxSize(800, 700)), view_(view) {
        Bind(wxEVT_CLOSE_WINDOW, &CVexoPreviewFrame::OnCloseFrame, this);
    }

private:
    void OnCloseFrame(wxCloseEvent& event) {
        if (view_) view_->OnEndPrintPreview();
        view_ = nullptr;
        event.Skip();
    }
    CVexoView* view_;
};

wxWeakRef<wxPreviewFrame> g_previewFrame;
wxPrintPreview* g_preview = nullptr;

class CDesktopPrintHost : public PrintHost {
public:
    explicit CDesktopPrintHost(CMainFrame* frame) : frame_(frame) {}
    void Print(CVexoView& view) override {
        std::string failure;
        if (!g_printToFile.empty()) {
            // Straight into a PDF file through the program's own print loop
            // (tests): the pages the toolkit's print operation would get.
            try {
                std::string reason;
                if (PrintToPdf(view, DesktopPageSetup(), g_printToFile, &reason) < 0) failure = reason;
            } catch (const std::exception& e) {
                failure = e.what();
            }
        } else {
            wxPrintDialogData data(PrintData());
            wxPrinter printer(&data);
            CVexoPrintout printout(&view, false);
            if (printer.Print(frame_, &printout, true)) PrintData() = printer.GetPrintDialogData().GetPrintData();
            failure = printout.Failure();
        }
        if (view.GetDesign()) view.GetDesign()->RunControl(CCircuit::kRunStart);
        // A print that failed says why; the desktop goes on.
        if (!failure.empty())
            Ui().MessageBox(fmt::format("Cannot print {}: {}",
                                        view.GetDocument() ? view.GetDocument()->GetTitle() : std::string("the design"),
                                        failure),
                            MessageStyle::Ok, MessageAnswer::Ok);
    }
    bool Preview(CVexoView& view) override {
        if (g_previewFrame) g_previewFrame->Close(true);
        auto* shown = new CVexoPrintout(&view, true);
        auto* preview = new wxPrintPreview(shown, new CVexoPrintout(&view, false), &PrintData());
        if (!preview->IsOk()) {
            delete preview;
            return false;
        }
        // The first page is laid out and drawn under the busy sign before
        // the window opens.
        shown->DrawAhead(1);
        auto* frame = new CVexoPreviewFrame(preview, frame_, &view);
        frame->Initialize();
        frame->SetPosition(wxPoint(40, 40));
        frame->Show(true);
        g_preview = preview;
        g_previewFrame = frame;
        return true;
    }

private:
    CMainFrame* frame_;
};

// The help pages are read as HTML whatever the system's MIME database
// says (or lacks): the toolkit's own table knows .htm and .html, and
// without it a page would be shown as its source.
void KnowHtmlPages() {
    static bool known = false;
    if (known) return;
    known = true;
    wxSystemOptions::SetOption("filesys.no-mimetypesmanager", 1);
}

// The smallest help window: the pages are laid out for a window about
// this size, and a smaller one is only scrolling.
constexpr int kHelpMinWidth = 780;
constexpr int kHelpMinHeight = 580;

// The help window: a frame with an HTML window, one per name.
class CHelpFrame : public wxFrame {
public:
    CHelpFrame(wxWindow* parent, const std::string& name, const HelpWindowOptions& o)
        : wxFrame(parent, wxID_ANY, "Help", wxDefaultPosition, wxDefaultSize,
                  (o.flags & HelpWindowOptions::kResizable) ? wxDEFAULT_FRAME_STYLE
                                                            : (wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX)),
                  FromUtf8(name)) {
        KnowHtmlPages();
        // A page longer than the window can always be scrolled: the text
        // and its links stay reachable.
        html_ = new wxHtmlWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO);
        // The frame's title follows the page's title.
        html_->SetRelatedFrame(this, "%s");
        Apply(o);
    }
    void Apply(const HelpWindowOptions& o) {
        wxSize size = GetSize();
        if (o.width > 0) size.x = o.width;
        if (o.height > 0) size.y = o.height;
        // Large enough for the pages' text, within the screen.
        const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(GetParent()) == wxNOT_FOUND
                                            ? 0u
                                            : static_cast<unsigned>(wxDisplay::GetFromWindow(GetParent())))
                                  .GetClientArea();
        size.x = std::min(std::max(size.x, kHelpMinWidth), std::max(screen.width - 20, 200));
        size.y = std::min(std::max(size.y, kHelpMinHeight), std::max(screen.height - 20, 150));
        SetSize(size);
        wxPoint at = GetPosition();
        if (o.left >= 0) at.x = o.left;
        if (o.top >= 0) at.y = o.top;
        Move(at);
        if (o.flags & HelpWindowOptions::kStatusBar) {
            if (!GetStatusBar()) CreateStatusBar();
        }
    }
    // The page's text as the window lays it out (tests).
    std::string Text() const { return ToUtf8(html_->ToText()); }
    bool Load(const std::string& address) {
        const std::string file = ResolveHelpAddress(address);
        shown_ = file;
        return html_->LoadFile(wxFileName(FromUtf8(file)));
    }
    const std::string& Shown() const { return shown_; }

private:
    wxHtmlWindow* html_;
    std::string shown_;
};

class CWxHelpWindows : public HelpWindowHost {
public:
    explicit CWxHelpWindows(wxWindow* parent) : parent_(parent) {}
    bool Show(const std::string& windowName, const std::string& address, const HelpWindowOptions& options) override {
        CHelpFrame* frame = nullptr;
        if (!windowName.empty()) {
            auto it = windows_.find(windowName);
            if (it != windows_.end() && it->second) frame = static_cast<CHelpFrame*>(it->second.get());
        }
        if (!frame) {
            frame = new CHelpFrame(parent_, windowName, options);
            if (!windowName.empty()) windows_[windowName] = frame;
        } else {
            frame->Apply(options);
        }
        const bool ok = frame->Load(address);
        frame->Show(true);
        frame->Raise();
        return ok;
    }
    wxWindow* Find(const std::string& name) {
        auto it = windows_.find(name);
        return it != windows_.end() ? it->second.get() : nullptr;
    }

private:
    wxWindow* parent_;
    std::map<std::string, wxWeakRef<wxFrame>> windows_;
};

std::unique_ptr<CDesktopPrintHost> g_printHost;
std::unique_ptr<CWxHelpWindows> g_helpWindows;
PrintHost* g_savedPrintHost = nullptr;
HelpWindowHost* g_savedHelpHost = nullptr;
bool g_contextHelpMode = false;

// Dialog 387 "New Pictures Path": the new folder of every picture.
bool AskNewPicturesPath(std::string& folder) {
    CNewAllPicturesPathDlg dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (!dialog.Ok() || dialog.ShowModal() != wxID_OK) return false;
    folder = dialog.NewPath();
    return true;
}

// The help id for F1: the highlighted menu item's command, else the
// active window's resource.
int CurrentHelpId(CMainFrame& frame) {
    return frame.GetActiveDocumentFrame() ? ResourceHelpId(kChildFrameResource) : ResourceHelpId(kMainFrameResource);
}

}  // namespace

int ReadPreviewPages() {
    SettingsFile profile(kProfileName);
    const auto text = profile.GetString("Settings", "PreviewPages");
    if (!text) return 1;
    const int pages = ParseLeadingInt(*text);
    return pages == 2 ? 2 : 1;
}

PageSetup& DesktopPageSetup() {
    static PageSetup setup;
    return setup;
}

void InstallDesktopPrintAndHelp(CMainFrame* frame) {
    g_printHost = std::make_unique<CDesktopPrintHost>(frame);
    g_helpWindows = std::make_unique<CWxHelpWindows>(frame);
    g_savedPrintHost = SetPrintHost(g_printHost.get());
    g_savedHelpHost = SetHelpWindowHost(g_helpWindows.get());
    SetPictureFolderDialog(AskNewPicturesPath);
}

void RemoveDesktopPrintAndHelp(CMainFrame* frame) {
    (void)frame;
    if (!g_printHost) return;
    SetPrintHost(g_savedPrintHost);
    SetHelpWindowHost(g_savedHelpHost);
    SetPictureFolderDialog({});
    g_printHost.reset();
    g_helpWindows.reset();
    g_contextHelpMode = false;
}

bool IsDesktopPrintHelpCommand(int id) {
    switch (id) {
        case kCmdPrintSetup:
        case kCmdHelpIndex:
        case kCmdHelpUsing:
        case kCmdContextHelp:
        case kCmdHelp:
        case kCmdDefaultHelp:
        case kCmdQuickstart:
        case kCmdTutorial: return true;
        default: return false;
    }
}

bool HandleDesktopPrintHelpCommand(CMainFrame& frame, int id) {
    switch (id) {
        case kCmdPrintSetup: {
            CCircuit* design = nullptr;
            if (CVexoFrame* f = frame.GetActiveDocumentFrame())
                design = f->GetDesignView() ? f->GetDesignView()->GetDesign() : nullptr;
            if (design) design->RunControl(CCircuit::kRunStop);
            wxPageSetupDialogData data(PrintData());
            wxPageSetupDialog dialog(&frame, &data);
            if (dialog.ShowModal() == wxID_OK) {
                PrintData() = dialog.GetPageSetupDialogData().GetPrintData();
                const wxSize mm = dialog.GetPageSetupDialogData().GetPaperSize();
                PageSetup& setup = DesktopPageSetup();
                if (mm.x > 0 && mm.y > 0) {
                    setup.paperWidth = mm.x * 10;
                    setup.paperHeight = mm.y * 10;
                }
                setup.landscape = PrintData().GetOrientation() == wxLANDSCAPE;
            }
            if (design) design->RunControl(CCircuit::kRunStart);
            return true;
        }
        case kCmdHelpIndex:
        case kCmdDefaultHelp: frame.App().WinHelp(0); return true;
        case kCmdHelpUsing: frame.App().WinHelp(CommandHelpId(kCmdHelpUsing)); return true;
        case kCmdHelp: frame.App().WinHelp(CurrentHelpId(frame)); return true;
        case kCmdContextHelp:
            g_contextHelpMode = true;
            frame.SetStatusText(SplitCommandString(LoadStringResource(kCmdContextHelp)).help);
            return true;
        case kCmdQuickstart: OpenQuickstart(); return true;
        case kCmdTutorial: OpenTutorial(); return true;
        default: return false;
    }
}

bool IsContextHelpMode() { return g_contextHelpMode; }

bool InterceptForContextHelp(CMainFrame& frame, int id) {
    if (!g_contextHelpMode || id == kCmdContextHelp) return false;
    g_contextHelpMode = false;
    frame.App().WinHelp(CommandHelpId(id));
    return true;
}

void SetDesktopPrintToFile(const std::string& path) { g_printToFile = path; }

wxPrintPreview* GetOpenPrintPreview() { return g_previewFrame ? g_preview : nullptr; }
wxWindow* GetOpenPreviewFrame() { return g_previewFrame.get(); }
wxWindow* FindHelpWindow(const std::string& name) { return g_helpWindows ? g_helpWindows->Find(name) : nullptr; }

std::string HelpWindowPage(const std::string& name) {
    auto* frame = static_cast<CHelpFrame*>(FindHelpWindow(name));
    return frame ? frame->Shown() : std::string();
}

std::string HelpWindowText(const std::string& name) {
    auto* frame = static_cast<CHelpFrame*>(FindHelpWindow(name));
    return frame ? frame->Text() : std::string();
}
