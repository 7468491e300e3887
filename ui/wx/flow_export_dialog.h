// The "Export Flowchart" dialog (561): which flowchart of the design and
// which language the view's export command writes. Its lists are the
// export's own (OpenFlowExportDialog); "Export" commits the choice to the
// design (CommitFlowExportDialog).
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>

#include "programming/flowchart/flow_transfer.h"

class CCircuit;
class wxComboBox;

class CFlowExportDialog : public wxDialog {
public:
    // `help` runs when the Help button is pressed.
    CFlowExportDialog(wxWindow* parent, CCircuit* design, std::function<void()> help = {});
    bool Ok() const { return loaded_; }

    // Runs it modally: true after "Export", the design's export flowchart
    // and program language then set.
    bool Run();

    // After Run: the chosen entries' texts and the assembly flag.
    const std::string& ChosenFlowchart() const { return flowchart_; }
    const std::string& ChosenLanguage() const { return language_; }
    bool Assembly() const { return assembly_ != 0; }

    wxComboBox* FlowchartList() const { return flowcharts_; }
    wxComboBox* LanguageList() const { return languages_; }

private:
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    CCircuit* design_ = nullptr;
    std::function<void()> help_;
    bool loaded_ = false;
    wxComboBox* flowcharts_ = nullptr;
    wxComboBox* languages_ = nullptr;
    FlowExportChoices choices_;
    int assembly_ = 0;
    std::string flowchart_;
    std::string language_;
};
