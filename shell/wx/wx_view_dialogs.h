// The desktop's view dialogs: "Save Sound" (dialog 306) with the save-file
// dialog after it. The other dialogs keep their defaults here.
#pragma once

#include "shell/view_dialogs.h"

class CWxViewDialogs : public ViewDialogs {
public:
    bool SaveSound(CCircuit& design, CPart& soundProbe) override;
    // The font dialog on the design's default text font (wx_view_dialogs_text.cpp).
    bool ChooseDefaultFont(CCircuit& design) override;
};
