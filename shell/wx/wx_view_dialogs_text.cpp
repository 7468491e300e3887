// The default-font chooser of the view: the desktop's font dialog on the
// design's default text font, kept for the next start.
#include "shell/wx/wx_view_dialogs.h"

#include "core/circuit.h"
#include "core/profile_settings.h"
#include "text/question_dialogs.h"

bool CWxViewDialogs::ChooseDefaultFont(CCircuit& design) {
    auto choose = GetQuestionDialogHooks().chooseFont;
    CharFormat format = design.GetDefaultFont();
    if (!choose || !choose(format)) return false;
    design.SetDefaultFont(format);
    ProcessDefaultFont() = format;
    LoadOrSaveDefaultFont(false);
    return true;
}
