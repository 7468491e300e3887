// The desktop's "Export Flowchart" dialog and the export it leads to.
#include <wx/app.h>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "platform/string_table.h"
#include "shell/context_help.h"
#include "shell/wx/wx_view_dialogs.h"
#include "ui/wx/flow_export_dialog.h"

namespace {

constexpr int kFlowExportDialog = 561;
constexpr int kIdsLanguageAssembly = 830;  // "Assembly"

}  // namespace

bool CWxViewDialogs::ChooseFlowExport(CCircuit& design, std::string& flowchart, std::string& language) {
    CFlowExportDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, &design, [] {
        ShowContextHelp(GetHelpFilePath(), kHelpIdResource + kFlowExportDialog, kHelpWindowName);
    });
    if (!dialog.Run()) return false;
    flowchart = dialog.ChosenFlowchart();
    language = dialog.ChosenLanguage();
    return true;
}

void CWxViewDialogs::ExportFlowProgram(CVexoDoc& document, const std::string&, const std::string& language) {
    // The document generates the program again for the flowchart the
    // dialog stored in the design, and saves it where the user chooses.
    CCircuit* design = document.GetDesign();
    if (!design) return;
    document.ExportFlowchartProgram(design->exportFlowchartName, language == LoadStringResource(kIdsLanguageAssembly));
}
