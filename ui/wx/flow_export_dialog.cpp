/*
 * Asks for a flowchart and a language in a modal dialog and commits them to the design. wx fills
 * the lists through TransferDataToWindow when the dialog opens and reads them through
 * TransferDataFromWindow on OK. If the resource or either list is missing, Run returns false
 * without showing anything.
 */
#include "ui/wx/flow_export_dialog.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/xrc/xmlres.h>

#include "ui/wx/xrc_templates.h"

namespace {

std::string ToUtf8(const wxString& text) { return std::string(text.utf8_str()); }

}  // namespace

CFlowExportDialog::CFlowExportDialog(wxWindow* parent, CCircuit* design, std::function<void()> help)
    : design_(design), help_(std::move(help)) {
    ui::LoadXrcTemplates();
    loaded_ = wxXmlResource::Get()->LoadDialog(this, parent, "FlowExport");
    if (!loaded_) return;
    flowcharts_ = XRCCTRL(*this, "combo_600", wxComboBox);
    languages_ = XRCCTRL(*this, "combo_601", wxComboBox);
    loaded_ = flowcharts_ && languages_;
    SetClientSize(ConvertDialogToPixels(wxSize(193, 96)));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (help_) help_();
    }, wxID_HELP);
}

bool CFlowExportDialog::TransferDataToWindow() {
    // The lists as the dialog opens: the first entry of each chosen (the
    // flowchart list sorts its entries).
    choices_ = OpenFlowExportDialog(design_);
    // Cleared first, because the same dialog object may be run again.
    languages_->Clear();
    for (const std::string& l : choices_.languages) languages_->Append(wxString::FromUTF8(l.c_str()));
    languages_->SetSelection(0);
    flowcharts_->Clear();
    for (const std::string& f : choices_.flowcharts) flowcharts_->Append(wxString::FromUTF8(f.c_str()));
    flowcharts_->SetSelection(0);
    return wxDialog::TransferDataToWindow();
}

bool CFlowExportDialog::TransferDataFromWindow() {
    choices_.language = languages_->GetSelection();
    // The third language, index 2, is the one that sets the assembly flag.
    assembly_ = choices_.language == 2 ? 1 : 0;
    // The sorted list's entry, found by its text among the flowcharts.
    flowchart_ = flowcharts_->GetSelection() == wxNOT_FOUND ? std::string() : ToUtf8(flowcharts_->GetStringSelection());
    choices_.flowchart = -1;
    // Sorting makes list positions differ from indexes: with "Main" and "Add", picking "Add" at
    // position 0 stores 1. Of equal texts the first is taken, and no match leaves -1.
    for (size_t i = 0; i < choices_.flowcharts.size(); ++i)
        if (choices_.flowcharts[i] == flowchart_) {
            choices_.flowchart = static_cast<int>(i);
            break;
        }
    language_ = choices_.language == wxNOT_FOUND ? std::string() : ToUtf8(languages_->GetStringSelection());
    CommitFlowExportDialog(design_, choices_);
    return wxDialog::TransferDataFromWindow();
}

bool CFlowExportDialog::Run() {
    if (!loaded_) return false;
    return ShowModal() == wxID_OK;
}
