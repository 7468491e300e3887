// The desktop's view dialogs: "Save Sound" (dialog 306) with the save-file
// dialog after it. The other dialogs keep their defaults here.
#pragma once

#include "shell/view_dialogs.h"

class CWxViewDialogs : public ViewDialogs {
public:
    bool SaveSound(CCircuit& design, CPart& soundProbe) override;
    // The font dialog on the design's default text font (wx_view_dialogs_text.cpp).
    bool ChooseDefaultFont(CCircuit& design) override;
    // "Export Flowchart" (dialog 561; wx_view_dialogs_flow.cpp), and the
    // save of the program it chose through the document.
    bool ChooseFlowExport(CCircuit& design, std::string& flowchart, std::string& language) override;
    void ExportFlowProgram(CVexoDoc& document, const std::string& text, const std::string& language) override;
};
