#include "swf/viewer/flash_viewer.h"

#include <fmt/format.h>

#include "core/circuit.h"
#include "core/class_links.h"
#include "core/context.h"
#include "core/part_resize.h"
#include "core/part_view.h"
#include "graphics/dc.h"
#include "graphics/drawing_context.h"
#include "graphics/primitives.h"
#include "platform/archive.h"
#include "platform/file_paths.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "core/design_services.h"
#include "platform/stored_path.h"

// The class record names the resizable part as the base, so that class
// records and kind tests take a viewer for a resizable part.
IMPLEMENT_SERIAL(CFlashViewer, CPartResize, 1)

void LinkMovieViewerClasses() {
    static const CRuntimeClass* volatile records[] = {RUNTIME_CLASS(CFlashViewer)};
    (void)records;
}

namespace {

int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

// --- CFlashWrapperWnd ---

CFlashWrapperWnd::~CFlashWrapperWnd() {
    if (control_) control_->Release();
}

bool CFlashWrapperWnd::CreateControl(int createWindow, void* parent) {
    if (!control_) {
        control_ = CreateFlashControl();
        if (!control_) return false;
    }
    if (!createWindow) return false;
    PlayerWindow* window = nullptr;
    if (control_->CreatePlayerWindow(parent, nullptr, 0) < 0 || control_->GetPlayerWindow(&window) < 0 || !window) {
        control_->Release();
        control_ = nullptr;
        return false;
    }
    return true;
}

PlayerWindow* CFlashWrapperWnd::Window() const {
    PlayerWindow* window = nullptr;
    if (control_) control_->GetPlayerWindow(&window);
    return window;
}

// --- CFlashViewer ---

CFlashViewer::CFlashViewer() = default;

CFlashViewer::~CFlashViewer() = default;

void CFlashViewer::Serialize(CArchive& ar) {
    CPartCircuit::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteString(movieName_);
        return;
    }
    movieName_ = ReadStoredPath(ar);
}

bool CFlashViewer::MovieLoaded() const {
    IFlashControl* control = GetControl();
    MovieInfo info;
    return control && control->GetMovieInfo(&info) >= 0 && info.hasMovie;
}

bool CFlashViewer::LoadFile(const std::string& reference) {
    IFlashControl* control = GetControl();
    if (!control) return false;
    const std::string local = FindExistingFile(reference);
    if (local.empty()) return false;
    if (control->LoadMovie(FullDesignPath(local), 0) < 0) return false;
    return MovieLoaded();
}

bool CFlashViewer::CreateHostWindow() {
    if (!host_) host_ = std::make_unique<CFlashWrapperWnd>();
    host_->CreateControl(1, circuit);
    return true;
}

int CFlashViewer::LoadMovie(const std::string& designPath) {
    auto choose = GetDesignServiceHooks().chooseFile;
    if (!choose) return 0;
    std::string current = movieName_;
    std::string relative;
    if (!choose(kFileDialogMovies, designPath, current, &relative)) return 0;
    movieName_ = relative.empty() ? current : relative;
    CreateHostWindow();
    IFlashControl* control = GetControl();
    if (!control) return 1;  // no player: the part shows its name
    UpdateVisibility();
    std::string path;
    MakeAbsolutePath(movieName_, GetDesignDocumentPath(circuit), &path);
    // A file that is no movie adds no viewer; the user is told why.
    if (!LoadFile(path) && !LoadFile(current)) {
        Ui().MessageBox(LoadStringResource(kIdsViewerUnplayable) + current, MessageStyle::Ok, MessageAnswer::Ok);
        return 0;
    }
    MovieInfo info;
    control->GetMovieInfo(&info);
    bounds = CRect(info.xmin / 20, info.ymin / 20, info.xmax / 20, info.ymax / 20);
    // A new viewer is not in its design until it is put down: its movie
    // waits, hidden, and plays once the viewer lands.
    UpdateVisibility();
    return 1;
}

void CFlashViewer::AfterLoad(CCircuit* design, int pass) {
    if (!circuit) circuit = design;
    CreateHostWindow();
    const std::string designPath = GetDesignDocumentPath(design);
    bool loaded = false;
    if (!movieName_.empty() && movieName_[0] == '.') {
        std::string path;
        MakeAbsolutePath(movieName_, designPath, &path);
        loaded = IsNonEmptyFile(path, designPath) && LoadFile(path);
    }
    if (!loaded) loaded = IsNonEmptyFile(movieName_, {}) && LoadFile(movieName_);
    if (loaded) {
        MovieInfo info;
        GetControl()->GetMovieInfo(&info);
        bounds.right = bounds.left + (info.xmax - info.xmin) / 20;
        bounds.bottom = bounds.top + (info.ymax - info.ymin) / 20;
    } else {
        Ui().AddWarning(fmt::format("{} {}", LoadStringResource(kIdsViewerCannotFindFile), movieName_));
    }
    if (pass == 0 && loaded) {
        UpdateVisibility();
        UpdateWindowPosition();
    } else if (IFlashControl* control = GetControl()) {
        control->Show(kShowHide);
    }
}

void CFlashViewer::UpdateWindowPosition() {
    IFlashControl* control = GetControl();
    if (!control) return;
    CRect r = bounds;
    if (CPartViewHost* view = Ctx().view) {
        const double z = view->GetZoomFactor();
        r = CRect(Trunc(r.left * z), Trunc(r.top * z), Trunc(r.right * z), Trunc(r.bottom * z));
        const CPoint scroll = view->GetLogicalOrigin();
        r.OffsetRect(-scroll.x, -scroll.y);
    }
    control->MovePlayerWindow(r.left, r.top, r.Width(), r.Height(), 1);
}

bool CFlashViewer::IsInItsDesign() const {
    if (!circuit) return true;
    // Parts held for a design (pasted, lifted) are in a holder linked to it.
    const CCircuit* design = circuit->linkedCircuit ? circuit->linkedCircuit : circuit;
    return design->ContainsPart(this);
}

bool CFlashViewer::UpdateVisibility() {
    // A viewer that follows the pointer (new, or pasted and not put down
    // yet) is out of its design: the view draws it where it is carried,
    // and its player window, which would take the click meant to put it
    // down, stays hidden. A movie playing on the sheet is in the design.
    const bool visible =
        !Ctx().drag.sprite && MovieLoaded() && (!circuit || !circuit->IsLocked()) && IsInItsDesign();
    if (host_) {
        if (PlayerWindow* window = host_->Window()) {
            host_->Control()->Show(visible ? kShowShow : kShowHide);
            window->Enable(visible);
        }
    }
    return visible;
}

bool CFlashViewer::CanDropHere(CCircuit* design) {
    if (!design) return false;
    CRect inside;
    inside.IntersectRect(bounds, design->GetSizeManager().GetPageExtent());
    if (inside != bounds) return RefuseDrop(DropRefusal::OutsidePage);
    return !design->IntersectsRect(bounds.left, bounds.top, bounds.right, bounds.bottom) ||
           RefuseDrop(DropRefusal::Overlap);
}

void CFlashViewer::Drop(CCircuit* design) {
    CPartCircuit::Drop(design);
    // The drag hid the window: it shows again where the part landed.
    UpdateVisibility();
    UpdateWindowPosition();
}

void CFlashViewer::OnCircuitOptionChanged() { UpdateVisibility(); }

bool CFlashViewer::IsEditablePart() { return true; }

void CFlashViewer::NotifyView(int code, CVexoView* view) {
    UpdateWindowPosition();
    CPartCircuit::NotifyView(code, view);
}

void CFlashViewer::OnViewActivated(int active) {
    if (!host_) return;
    if (active) {
        UpdateVisibility();
        UpdateWindowPosition();
    } else if (IFlashControl* control = GetControl()) {
        control->Show(kShowHide);
    }
}

void CFlashViewer::Offset(CSize delta) {
    bounds.OffsetRect(delta.cx, delta.cy);
    UpdateWindowPosition();
    for (CPart* c = firstChild; c; c = c->next) c->Offset(delta);
}

void CFlashViewer::Draw(uint32_t drawFlags) {
    (void)drawFlags;
    IFlashControl* control = GetControl();
    if (!control) {
        // No player: the movie's name in an outline.
        if (!movieName_.empty()) DrawTextString(movieName_, bounds, bounds.right, bounds.top, 2, nullptr, 0, kBlack, -1, 0);
        CRect inner = bounds;
        inner.DeflateRect(1, 1);
        DrawRectOutline(inner.TopLeft(), inner.BottomRight(), kBlack, kSolidOutline, 1, kSameColour);
        return;
    }
    CDC* dc = GetDrawingContext().currentDC;
    if (!dc) return;
    double z = circuit && (circuit->GetFlags() & kZoomTwice) ? 2.0 : 1.0;
    const CSize extent = dc->GetViewportExt();
    if (dc->IsPrinting() || extent.cx < 2) z = 1.0;
    // The frame is painted at the player's own scale with its top-left at
    // the part's place.
    const CPoint origin = dc->GetWindowOrg();
    const int dx = Trunc(bounds.left * z), dy = Trunc(bounds.top * z);
    dc->SetWindowOrg(origin.x - dx, origin.y - dy);
    dc->SetViewportExt(Trunc(extent.cx / z), Trunc(extent.cy / z));
    control->Draw(dc);
    dc->SetViewportExt(extent.cx, extent.cy);
    dc->SetWindowOrg(origin.x, origin.y);
    PlayerWindow* window = host_->Window();
    if (window && window->IsVisible()) window->Validate();
}

CFlashViewer* CreateFlashViewerFor(CCircuit* design, const std::string& designPath) {
    auto viewer = std::make_unique<CFlashViewer>();
    viewer->SetCircuit(design);
    if (!viewer->LoadMovie(designPath)) return nullptr;
    return viewer.release();
}
