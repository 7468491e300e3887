// The view's commands on whole documents: Save All, Close All, Reload, the
// question results, the scroll position and the flowchart export.
#include <string>

#include "app/document_list.h"
#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/circuit_size_manager.h"
#include "core/view_frame_link.h"
#include "platform/file_paths.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "shell/vexo_view.h"
#include "shell/view_commands.h"
#include "shell/view_dialogs.h"
#include "shell/view_draw_scope.h"
#include "text/question_range.h"

namespace {

void Show(const std::string& text) { Ui().MessageBox(text, MessageStyle::Ok, MessageAnswer::Ok); }

bool Unlocked(CVexoView& v) { return v.GetDesign() && !v.GetDesign()->IsLocked(); }

void OnSaveAll(CVexoView&, int) {
    for (CVexoDoc* doc : TheDocumentList().GetDocuments())
        if (doc->HasUnsavedChange()) doc->DoFileSave();
}

void OnCloseAll(CVexoView&, int) { CloseAllDocuments(TheDocumentList()); }

void OnReload(CVexoView& v, int) { v.ReloadDocument(); }

void UpdateReload(CVexoView& v, CmdUI& ui) {
    CVexoDoc* doc = v.GetDocument();
    ui.Enable(doc && !doc->GetPathName().empty() && IsNonEmptyFile(doc->GetPathName(), std::string_view()));
}

void OnQuestionResults(CVexoView& v, int) {
    if (!v.GetDesign()) return;
    if (CQuestionRange* master = v.GetDesign()->GetQuestionRange().GetMaster()) master->ShowResults();
}

void OnScrollPosition(CVexoView& v, int) { v.ShowScrollPosition(); }

void OnFlowExport(CVexoView& v, int) {
    CCircuit* design = v.GetDesign();
    if (!design) return;
    ViewDialogs& dialogs = TheViewDialogs();
    std::string flowchart;
    std::string language;
    if (!dialogs.ChooseFlowExport(*design, flowchart, language)) return;
    std::string text;
    int code = 0;
    if (!dialogs.GenerateFlowProgram(*design, flowchart, text, code)) {
        Show(LoadStringResource(kIdsFlowchartNotFound));
    } else {
        // A code between 2000 and 2100 is a warning: the program is
        // exported all the same. Any other code is an error's message.
        if (code != 0) Show(LoadStringResource(code));
        const bool warning = code > 2000 && code < 2100;
        if ((code == 0 || warning) && v.GetDocument()) dialogs.ExportFlowProgram(*v.GetDocument(), text, language);
    }
    ViewDrawScope scope(v);
    design->RunControl(CCircuit::kRunChanged);
    design->SetModifiedAndSnapshot();
}

void UpdateUnlocked(CVexoView& v, CmdUI& ui) { ui.Enable(Unlocked(v)); }
void UpdateEnabled(CVexoView&, CmdUI& ui) { ui.Enable(true); }

const std::vector<ViewCommand> kDocumentCommands = {
    {kCmdSaveAll, kCmdSaveAll, OnSaveAll, UpdateEnabled},
    {kCmdCloseAll, kCmdCloseAll, OnCloseAll, UpdateEnabled},
    {kCmdReload, kCmdReload, OnReload, UpdateReload},
    {kCmdQuestionResults, kCmdQuestionResults, OnQuestionResults, UpdateEnabled},
    {kCmdScrollPosition, kCmdScrollPosition, OnScrollPosition, UpdateEnabled},
    {kCmdFlowExport, kCmdFlowExport, OnFlowExport, UpdateUnlocked},
};

// The text with each "%d" replaced by the next number.
std::string FormatNumbers(std::string text, std::initializer_list<int> numbers) {
    size_t from = 0;
    for (int n : numbers) {
        const size_t at = text.find("%d", from);
        if (at == std::string::npos) break;
        const std::string digits = std::to_string(n);
        text.replace(at, 2, digits);
        from = at + digits.size();
    }
    return text;
}

}  // namespace

const std::vector<ViewCommand>& DocumentCommandTable() { return kDocumentCommands; }

void CVexoView::ShowScrollPosition() {
    const CPoint at = GetScrollPosition();
    Show(FormatNumbers(LoadStringResource(kIdsScrollPosition), {at.x, at.y}));
}

bool CVexoView::ReloadDocument() {
    if (!design_ || !document_) return false;
    CVexoDoc* doc = document_;
    // Changes are not thrown away unasked: the same question as closing
    // (Yes saves first, Cancel keeps the design as it is).
    if (!doc->CanCloseFrame()) return false;
    auto* blockView = dynamic_cast<CVexoView*>(doc->GetBlockView());
    CRect blockRect;
    bool noted = false;
    if (blockView && ActiveFrameLink().IsBlockPaneShown() && blockView->GetShownBlock()) {
        blockRect = design_->GetSizeManager().GetBlockRect(blockView->GetShownBlock());
        blockView->SetShownBlock(nullptr);
        noted = true;
    }
    CQuestionRange& range = design_->GetQuestionRange();
    const bool wasMaster = range.GetMaster() == &range;
    ResetMouseState(true);
    {
        ViewDrawScope scope(*this);
        design_->Deselect(design_->GetFlags() | kDrawNoRedraw);
        if (GetSelection()) design_->RedrawInRect(design_->GetFlags(), 1, nullptr, nullptr);
        DropHolder(true);
    }
    CCircuit* const before = design_;
    const bool reloaded = doc->Reload();
    // The views show whichever design the document holds now, and so does
    // the Space page when it showed the design the file replaced.
    if (design_ != doc->GetDesign()) doc->UpdateAllViews(1);
    if (design_ != before && TheMainFrame().GetSpaceCircuit() == before) TheMainFrame().SetSpaceCircuit(design_);
    if (noted && design_)
        if (CPart* block = design_->GetSizeManager().FindBlockIntersecting(blockRect)) ActiveFrameLink().ShowBlock(block);
    AfterReload(wasMaster);
    return reloaded;
}
