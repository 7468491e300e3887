// The desktop's view dialogs: "Save Sound" (dialog 306) with the save-file
// dialog after it. The other dialogs keep their defaults here.
#pragma once

#include "shell/view_dialogs.h"

class CWxViewDialogs : public ViewDialogs {
public:
    bool SaveSound(CCircuit& design, CPart& soundProbe) override;
};
