/*
 * Lets the Space page act on whichever view shows a given design. CSpacePane asks the installed
 * finder, which binds the single link object to a design through For; each request then looks the
 * view up again with View and does nothing when no view shows that design any more. The link is
 * shared, so a new For call rebinds it for everyone holding the pointer.
 */
#include "shell/wx/space_view_link.h"

#include "app/open_file_dialog.h"
#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/design_services.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/view_dialogs.h"
#include "shell/view_draw_scope.h"
#include "shell/view_links.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/vexo_frame.h"
#include "ui/wx/space_pane.h"

namespace {

class CSpaceViewLink : public SpacePageView {
public:
    explicit CSpaceViewLink(CMainFrame& frame) : frame_(frame) {}

    // Binds the link to the design (null: the active view's design);
    // null when there is no such design.
    SpacePageView* For(CCircuit* design) {
        if (!design) {
            CVexoView* active = ViewCtx().activeView;
            design = active ? active->Root().GetDesign() : nullptr;
        }
        // Stored even when null, which turns the requests made through an earlier pointer into
        // no-ops instead of leaving them on the old design.
        design_ = design;
        return design ? this : nullptr;
    }

    // design_ alone proves nothing, as its window may have closed: the design is given out only
    // while a view still shows it.
    CCircuit* Design() override { return View() ? design_ : nullptr; }
    void UpdateFrameTitle() override {
        if (CVexoView* v = View()) v->UpdateFrameTitle();
    }
    void ResetMouseState(bool redraw) override {
        if (CVexoView* v = View()) v->ResetMouseState(redraw);
    }
    void RefreshRootLayout() override {
        if (CVexoView* v = View()) v->RefreshRootLayout();
    }
    void ApplyPageSize(int width, int height) override {
        if (CVexoView* v = View()) v->ApplyPageSize(width, height);
    }
    void Redraw() override {
        if (CVexoView* v = View()) v->Redraw(true);
    }
    void Invalidate() override {
        if (CVexoView* v = View()) v->Window().Invalidate(nullptr, true);
    }
    void StepOnce() override {
        CVexoView* v = View();
        if (!v || !design_) return;
        // Lives until the function returns and so spans the whole run of the design.
        ViewDrawScope scope(*v);
        design_->RunControl(CCircuit::kRunChanged);
    }
    void UpdateAxisTitles() override {
        // Goes to the active scope, whatever design the link is bound to.
        if (ScopeLink* scope = GetActiveScope()) scope->UpdateAxisTitles();
    }
    bool ChooseLinkFile(std::string& path) override {
        CVexoView* v = View();
        if (!v) return false;
        std::string base = v->GetDocument() ? v->GetDocument()->GetPathName() : std::string();
        // The dialog works on a copy, so cancelling leaves path as it was. A document with a path
        // yields the name relative to it; without one there is no base and the name is taken as
        // chosen.
        std::string name = path;
        std::string relative;
        if (!ShowOpenFileDialog(kFileDialogDesigns, base, name, &relative, false, !base.empty())) return false;
        path = base.empty() ? name : relative;
        return true;
    }
    void ChooseDefaultFont() override {
        if (design_ && View()) TheViewDialogs().ChooseDefaultFont(*design_);
    }

private:
    // The root view showing the design: the active one when it does, else
    // the first document window's.
    CVexoView* View() const {
        if (!design_) return nullptr;
        if (CVexoView* active = ViewCtx().activeView; active && active->Root().GetDesign() == design_)
            return &active->Root();
        // Frames are searched in their own order and the first match wins, so a design shown in
        // several windows gets the same one while that order holds.
        for (CVexoFrame* f : frame_.Frames())
            if (CVexoView* v = f->GetDesignView(); v && v->GetDesign() == design_) return &v->Root();
        return nullptr;
    }

    CMainFrame& frame_;
    CCircuit* design_ = nullptr;
};

CSpaceViewLink* g_link = nullptr;

}  // namespace

void InstallSpaceViewLink(CMainFrame* frame) {
    delete g_link;
    g_link = frame ? new CSpaceViewLink(*frame) : nullptr;
    // The finder captures nothing and reads g_link when called, so it follows a replaced link and
    // gives null after a removal.
    if (g_link) CSpacePane::SetViewFinder([](CCircuit* design) { return g_link ? g_link->For(design) : nullptr; });
    else CSpacePane::SetViewFinder(nullptr);
}

void RemoveSpaceViewLink(CMainFrame* frame) {
    (void)frame;
    // The finder goes first, so the page cannot reach the link while it is being deleted.
    CSpacePane::SetViewFinder(nullptr);
    delete g_link;
    g_link = nullptr;
}
